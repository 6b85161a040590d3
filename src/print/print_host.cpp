/*
 * Keeps two process-wide values, the host application pointer and the source of print event
 * handlers, and answers the printing library's requests through them. Both start empty, so until
 * the setters have run the getters give null or an empty list, and message boxes come from the
 * platform instead of the UI manager.
 */
#include "print/print_host.h"

#include "host/app.h"
#include "host/lang.h"
#include "host/ui_manager.h"
#include "platform/prompts.h"

namespace qx::print {

namespace {

IPDE_App*& app()
{
    static IPDE_App* instance = nullptr;
    return instance;
}

// The function-local static is built on first use, whichever of setter or getter comes first.
PrintEventHandlerSource& handlerSource()
{
    static PrintEventHandlerSource source;
    return source;
}

}  // namespace

void SetPrintEventHandlerSource(PrintEventHandlerSource source)
{
    handlerSource() = std::move(source);
}

std::vector<IReader_PrintEventHandler*> PrintEventHandlers()
{
    return handlerSource() ? handlerSource()() : std::vector<IReader_PrintEventHandler*>();
}

void SetPrintApp(IPDE_App* host)
{
    app() = host;
}

IPDE_App* PrintApp()
{
    return app();
}

IReader_RegistryManager* PrintSettingsStore()
{
    return app() ? app()->GetRegistryManager() : nullptr;
}

int ShowPrintMessage(const QString& text, unsigned style)
{
    if (IReader_UIMgr* ui = app() ? app()->GetUIMgr() : nullptr)
        return ui->MessageBox(text, style, QString(), nullptr, 0, nullptr);
    return qx::platform::messageBox(text, QString(), style);
}

void SetCtrlId(QWidget* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
}

QString PrintText(unsigned id)
{
    QString text;
    return LoadLangString(text, QByteArrayLiteral("QelPDF"), id);
}

}  // namespace qx::print
