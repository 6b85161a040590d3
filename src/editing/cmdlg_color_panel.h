// The drop-down colour panel of the common dialogs (IGlobalWnd::PickColor and PickColorOrNone):
// a borderless pop-up with the 91-cell colour grid, in mode 1 a "no color" row above it, and an
// "other colors" row that opens the colour dialog. Also the colour swatch button.
#pragma once

#include "editing/dialog_base.h"
#include "host/host_types.h"

#include <QFont>
#include <QPushButton>
#include <QRect>

#include <cstdint>

class IPDE_App;

namespace qx::editing {

inline constexpr std::uint32_t kColorPanelTemplate = 2176;
inline constexpr int kTextNoColor = 4133;
inline constexpr int kTextOtherColors = 4122;

}  // namespace qx::editing

class CPDE_CMDlg_ColorPanel : public CPDE_DialogEx {
    Q_OBJECT
public:
    using COLORREF = std::uint32_t;
    static constexpr int kNoColorCell = 0;
    static constexpr int kOtherColorsCell = 92;

    // `anchor` is the opening control's rectangle in screen coordinates; mode 0 has no "no
    // color" row, mode 1 has it.
    CPDE_CMDlg_ColorPanel(
        IPDE_App* app, PDE_HWND parent, const QRect& anchor, int mode, COLORREF color, int none);

    COLORREF GetColor() const { return m_color; }
    int GetNone() const { return m_none; }
    int GetMode() const { return m_mode; }
    int GetHotCell() const { return m_hot; }
    int GetRowHeight() const { return m_rowHeight; }

    static COLORREF HlsToRgb(int hue, int luminosity, int saturation);
    static COLORREF GetCellColor(int index, COLORREF current);
    // Hit and highlight rectangle, and swatch, of a cell in client coordinates.
    QRect GetCellRect(int index) const;
    QRect GetSwatchRect(int index) const;
    // The cell under a client point, -1 for none (cell 0 only in mode 1).
    int CellAt(const QPoint& pt) const;
    // The hot cell after an arrow key (Qt::Key_Left, _Up, _Right, _Down) from `hot`.
    static int MoveHot(int hot, int key, int mode);
    // The panel's window rectangle moved into the desktop's area around the anchor (all in
    // screen coordinates, right and bottom exclusive as QRect's x + width).
    static QRect FitToDesktop(QRect window, const QRect& anchor, const QRect& desktop);

    BOOL OnInitDialog() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetHot(int cell);
    void Choose(int cell);

    IPDE_App* m_app;
    QRect m_anchor;
    int m_mode;
    COLORREF m_color;
    int m_none;
    int m_rowHeight = 18;
    int m_hot = -1;
    QFont m_font;
};

// A push button drawn as a colour swatch in a button frame.
class CPDE_CMDlg_ColorBtn : public QPushButton {
    Q_OBJECT
public:
    explicit CPDE_CMDlg_ColorBtn(QWidget* parent = nullptr);
    std::uint32_t m_color = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
