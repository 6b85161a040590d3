// qel_pnx_agent: started with the user's session, it shows the virtual printer's status while a
// job prints and opens the finished files.
#include "printer_drv/agent/fxc_status_agent.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    qx::fxc::CFXC_StatusAgent agent;
    if (!agent.Listen()) {
        std::fprintf(stderr, "qel_pnx_agent: another agent listens, or no runtime folder\n");
        return 1;
    }
    return app.exec();
}
