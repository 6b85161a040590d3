// Small types shared by the UI manager and the bars, buttons and menus it hands out.
#pragma once

#include "host/host_types.h"

#include <QAction>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

class QWidget;

#include <cstdint>

// Callbacks that modules attach to buttons and menu items; every one gets the user data.
using PDE_ExecuteProc = void (*)(void* userData);
using PDE_StateProc = BOOL (*)(void* userData);  // enabled or checked state
using PDE_DropDownProc = int (*)(void* userData, int left, int top, int right, int bottom);
using PDE_FreeUserDataProc = void (*)(void* userData);

// The command message that buttons, menu items and shortcuts deliver to a frame
// (wParam: the command id in the low word, lParam 0).
inline constexpr std::uint32_t WM_COMMAND = 0x0111;

// The task-pane item of an entry that has a window of its own: the pane window to use as parent
// and the entry's user data; the create-window callback fills in the window, its size in pixels
// and the callback that destroys it when the item goes.
struct PDE_TaskPaneItem {
    QWidget* parent = nullptr;
    void* userData = nullptr;
    QWidget* window = nullptr;
    int width = 0;
    int height = 0;
    void (*destroy)(QWidget* window) = nullptr;
};
using PDE_CreateWindowProc = void (*)(PDE_TaskPaneItem* item);

// Description of a module tool button (tool pane and task panels).
struct PDE_ToolPaneButtonInfo {
    QByteArray name;
    QString tooltip;
    QString label;
    int reserved1 = 0;
    QImage image;
    QImage image2;
    int reserved2 = 0;
    int reserved3 = 0;
    int reserved4 = 0;
    int reserved5 = 0;
    int enabledFlag = 1;
    QByteArray extraName;
    void* userData = nullptr;
    void* reserved6 = nullptr;
    PDE_ExecuteProc onExecute = nullptr;
    PDE_DropDownProc onDropDown = nullptr;
    PDE_StateProc isEnabled = nullptr;
    PDE_StateProc isChecked = nullptr;
    PDE_FreeUserDataProc freeUserData = nullptr;
    // 1 for an ordinary entry, -1 for an entry that carries a label only.
    int kind = 1;
    // Builds the entry's own window when the pane builds the item; an entry with one uses
    // neither its texts nor its other callbacks.
    PDE_CreateWindowProc createWindow = nullptr;
};

// Description of a module menu item (IReader_UIMgr::CreateMenuItem).
struct PDE_MenuItemInfo {
    QByteArray name;
    QString caption;
    QString description;
    int separator = 0;
    const QImage* bitmap = nullptr;  // 16 x 16, or null
    int userValue = 0;
};

namespace qx::ui {

// Command ids of menu entries and toolbar actions live in QAction::data().
inline int commandIdOf(const QAction* action)
{
    if (!action)
        return 0;
    bool ok = false;
    int id = action->data().toInt(&ok);
    return ok ? id : 0;
}
inline void setCommandIdOf(QAction* action, int id)
{
    if (action)
        action->setData(id);
}

// Settings root of the program (HKEY_CURRENT_USER) and a key below it.
inline QString settingsKey(const QString& sub)
{
    QString key = QStringLiteral("Software\\QuorixSoft\\QuorixPDF");
    if (!sub.isEmpty())
        key += QLatin1Char('\\') + sub;
    return key;
}

// A 16 x 16 (or any size) copy scaled from an image; a null image stays null.
QImage scaledIcon(const QImage& image, int size);

}  // namespace qx::ui
