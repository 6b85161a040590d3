// What the printing library asks of the application: its facade (installed at start-up), the
// settings store, and message boxes through the UI manager.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class IPDE_App;
class IReader_PrintEventHandler;
class IReader_RegistryManager;

namespace qx::print {

void SetPrintApp(IPDE_App* app);
IPDE_App* PrintApp();
// The application's settings store; null without an application.
IReader_RegistryManager* PrintSettingsStore();
// The UI manager's message box with the product's name as caption (a plain message box
// without a UI manager); the button that closed it.
int ShowPrintMessage(const QString& text, unsigned style);
// The widget with its control id, by which the language file finds it.
void SetCtrlId(QWidget* widget, int id);
template <class Widget> Widget* WithCtrlId(Widget* widget, int id)
{
    SetCtrlId(widget, id);
    return widget;
}

// Text `id` of section "QelPDF": the language file's, else the program's string table.
QString PrintText(unsigned id);

// The print event handlers registered with the host, in registration order.
using PrintEventHandlerSource = std::function<std::vector<IReader_PrintEventHandler*>()>;
void SetPrintEventHandlerSource(PrintEventHandlerSource source);
std::vector<IReader_PrintEventHandler*> PrintEventHandlers();

}  // namespace qx::print
