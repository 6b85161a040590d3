// CPE_FullScreenBar: the small floating bar with one "Exit Full Screen" button that the main
// frame shows in full screen. It is its own frameless floating window: no caption, no border,
// translucent, never dragged, never closed, and its placement is never saved.
#pragma once

#include "host/host_types.h"

#include <QRect>
#include <QToolBar>

namespace qx::platform {
class MessageTarget;
}

namespace qx::ui {
inline constexpr int kFullScreenBarId = 0xE800;
inline constexpr int kExitFullScreenCommand = 3382;
inline constexpr int kExitFullScreenImage = 1632;
inline constexpr int kExitFullScreenText = 5218;
inline constexpr int kFullScreenBarAlpha = 180;
// Where the bar floats in the full-screen rectangle: near its top-right corner, 28 pixels lower
// when the menu bar stays in full screen.
QRect FullScreenBarRect(const QRect& screen, bool menuBarKept);
}  // namespace qx::ui

class CPE_FullScreenBar : public QToolBar {
public:
    explicit CPE_FullScreenBar(QWidget* parent = nullptr);

    // Makes the bar's one button: `target` receives WM_COMMAND 3382 when it is pressed.
    BOOL Create(QWidget* parent, qx::platform::MessageTarget* target);
    // Floats the bar at the rectangle (the frame then shows it).
    void FloatAt(const QRect& rect);
    QAction* ExitAction() const { return m_exit; }
    // The bar offers no close, and keeps no state.
    BOOL CanBeClosed() const { return 0; }
    BOOL LoadState() { return 0; }
    BOOL SaveState() { return 0; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* m_exit = nullptr;
};
