// qel_pnx_agent: started with the user's session, it shows the virtual printer's status while a
// job prints and opens the finished files.
#include "fxc_printcore/fxc_data_exchange.h"
#include "printer_drv/agent/fxc_status_agent.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The settings files a killed printing program or job left go, with their passwords.
    qx::fxc::RemoveLeftSettingsFiles();
    qx::fxc::CFXC_StatusAgent agent;
    if (!agent.Listen()) {
        std::fprintf(stderr, "qel_pnx_agent: another agent listens, or no runtime folder\n");
        return 1;
    }
    return app.exec();
}
