// The program QuorixPDF.
//
// QX_TEST_SNAPSHOT=<png path>: once the first page of the first document has been drawn, the
// main window's picture is written there and the program ends (for the end-to-end test).
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/shell_hooks.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuorixSoft"));
    QApplication::setApplicationName(QStringLiteral("QuorixPDF"));

    CPE_App app;
    const QString snapshot = qEnvironmentVariable("QX_TEST_SNAPSHOT");
    if (!snapshot.isEmpty()) {
        qx::shell::SetFirstPageRenderedListener([snapshot](QWidget*) {
            QTimer::singleShot(0, [snapshot] {
                CMainFrame* frame = CPE_App::Get() ? CPE_App::Get()->MainFrame() : nullptr;
                const bool saved = frame && frame->grab().save(snapshot, "PNG");
                QApplication::exit(saved ? 0 : 3);
            });
        });
    }
    // A session end is refused while a document refuses to close.
    QObject::connect(
        &application, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
            CMainFrame* frame = CPE_App::Get() ? CPE_App::Get()->MainFrame() : nullptr;
            if (frame && manager.allowsInteraction() && !frame->QueryEndSession())
                manager.cancel();
            manager.release();
        });

    if (!app.InitInstance(QApplication::arguments()))
        return 1;
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
