/*
 * Translates Qt key codes through two stateless switches, one giving the edit's key codes and the
 * other control characters.
 */
#include "widgets/edit_keys.h"

#include "widgets/edit_ctrl.h"

#include <Qt>

// Qt's code for the percent key is 0x25, the same as PWL_VK_LEFT; unless it became 0, typing it
// would move the caret.
std::uint32_t PWL_WidgetKeyFromQt(std::uint32_t key)
{
    switch (key) {
    case Qt::Key_End:
        return PWL_VK_END;
    case Qt::Key_Home:
        return PWL_VK_HOME;
    case Qt::Key_Left:
        return PWL_VK_LEFT;
    case Qt::Key_Up:
        return PWL_VK_UP;
    case Qt::Key_Right:
        return PWL_VK_RIGHT;
    case Qt::Key_Down:
        return PWL_VK_DOWN;
    case Qt::Key_Insert:
        return PWL_VK_INSERT;
    case Qt::Key_Delete:
        return PWL_VK_DELETE;
    default:
        // Qt's codes of the punctuation from "!" to "/" are the edit's navigation and editing
        // codes; those characters arrive as characters.
        if (key >= 0x21 && key <= 0x2F)
            return 0;
        return key;
    }
}

int PWL_ControlCharFromQt(std::uint32_t key, bool ctrl)
{
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // CPWL_EditCtrl::OnChar refuses 10, so Ctrl+Return reaches its caller.
        return ctrl ? 10 : 13;
    case Qt::Key_Escape:
        return 27;
    default:
        return -1;
    }
}
