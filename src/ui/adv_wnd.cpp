/*
 * Sets up the empty host window's object name and window-class property.
 */
#include "ui/adv_wnd.h"

CAdvWnd::CAdvWnd(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvWnd"));
    setProperty("qx_window_class", QByteArrayLiteral("CAdvWnd"));
}
