/*
 * Builds a small always-on-top window with a single button that asks for full screen to end.
 * FullScreenBarRect works out its place, Create adds the button and FloatAt moves the window. A
 * press is posted as a command message to the target given to Create, so the bar itself changes no
 * screen state.
 */
#include "ui/full_screen_bar.h"

#include "host/lang.h"
#include "host/shell_routines.h"
#include "platform/messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>

namespace {
constexpr qx::platform::MessageId kWmCommand = 0x0111;
}

// The width is 40 on any screen, because the 5 * w margin cancels out. At 1920x1080 from the
// origin, w is 19 and h is 10, so the bar spans x 1795 to 1835 and starts at y 10, or 38 with the
// menu bar kept.
QRect qx::ui::FullScreenBarRect(const QRect& screen, bool menuBarKept)
{
    const int right = screen.x() + screen.width();
    const int w = screen.width() / 100;
    const int h = screen.height() / 100;
    const int left = right - (5 * w + 30);
    const int barRight = right - 5 * w + 10;
    const int top = screen.y() + h + (menuBarKept ? 28 : 0);
    return QRect(left, top, barRight - left, 40);
}

CPE_FullScreenBar::CPE_FullScreenBar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("FullScreenBar"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::NoToolBarArea);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setContentsMargins(1, 1, 1, 1);
    setWindowOpacity(qx::ui::kFullScreenBarAlpha / 255.0);
}

BOOL CPE_FullScreenBar::Create(QWidget* parent, qx::platform::MessageTarget* target)
{
    // The flags are passed again because setParent with a parent alone drops the window type,
    // which would embed the bar in its parent.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setProperty("qx_control_id", qx::ui::kFullScreenBarId);
    setIconSize(QSize(24, 24));
    QString label;
    LoadLangString(label, qx::host::kProgramSection, qx::ui::kExitFullScreenText);
    const QImage image = LoadPngAsBitmapHandle(nullptr, qx::ui::kExitFullScreenImage);
    m_exit = addAction(image.isNull() ? QIcon()
                                      : QIcon(QPixmap::fromImage(image.scaled(24, 24,
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation))),
        label);
    m_exit->setData(qx::ui::kExitFullScreenCommand);
    m_exit->setToolTip(label);
    if (QWidget* button = widgetForAction(m_exit))
        button->setFixedSize(30, 30);
    // The raw pointer is captured, so the target must outlive the button; with a null target a
    // press does nothing.
    connect(m_exit, &QAction::triggered, this, [target] {
        if (target)
            target->postMessage(kWmCommand, qx::platform::WParam(qx::ui::kExitFullScreenCommand));
    });
    return 1;
}

void CPE_FullScreenBar::FloatAt(const QRect& rect)
{
    setGeometry(rect);
}

void CPE_FullScreenBar::closeEvent(QCloseEvent* event)
{
    event->ignore();
}
