// The facade's pop-up menus: shown at a screen point, the chosen command answered or sent to the
// main window.
#include "host/app_impl.h"
#include "host/lang.h"
#include "platform/messages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace {

constexpr qx::platform::MessageId kWmCommand = 0x0111;

// The command of a menu entry: the id given with SetMenuCommandId, else the action's data.
int commandOf(const QAction* action)
{
    if (!action)
        return 0;
    if (const unsigned id = qx::host::GetMenuCommandId(action))
        return static_cast<int>(id);
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

}  // namespace

int CPE_AppImpl::ShowContextMenu(QMenu* menu, int x, int y, BOOL returnCommand, PDE_HWND owner,
    void* itemCallback, BOOL rightAlign)
{
    (void)owner;  // Qt routes the chosen command through the answer or the main window
    if (!menu || menu->isEmpty())
        return 0;
    m_menuItemCallback = itemCallback;
    QPoint at(x, y - 2);
    if (rightAlign)
        at.rx() -= menu->sizeHint().width();
    QPointer<QMenu> guarded = menu;
    QAction* chosen = menu->exec(at);
    m_menuItemCallback = nullptr;
    const int command = guarded ? commandOf(chosen) : 0;
    if (returnCommand)
        return command;
    if (command && m_mainMessages)
        m_mainMessages->postMessage(kWmCommand, static_cast<qx::platform::WParam>(command), 0);
    return 0;
}

BOOL CPE_AppImpl::CloseActivePopupMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return 0;
    menu->close();
    return 1;
}
