// CAdvWnd: a plain child window of the main frame that the UI manager shows at the right end of
// the menu bar on request, for modules to host their own content in; it carries one flag that
// the UI manager sets and reads.
#pragma once

#include <QWidget>

namespace qx::ui {
// The size the window takes when shown at the menu bar's right end.
inline constexpr int kAdvWndWidth = 160;
inline constexpr int kAdvWndHeight = 25;
}  // namespace qx::ui

class CAdvWnd : public QWidget {
public:
    explicit CAdvWnd(QWidget* parent = nullptr);
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }

private:
    int m_flag = 0;
};
