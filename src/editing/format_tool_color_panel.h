// The popup colour grid of the text-colour command: an optional "no color" row, 91 colour cells
// (thirteen columns of seven) and a "More color..." row that opens the colour dialog.
#pragma once

#include "editing/dialog_base.h"
#include "editing/format_tools.h"

#include <QFont>
#include <QRect>

class CPDE_FormatToolColorPanel : public CPDE_DialogEx {
    Q_OBJECT
public:
    static constexpr int kNoColorCell = 0;
    static constexpr int kMoreColorCell = 92;

    // The panel's top-left corner is the rectangle's left and bottom (screen coordinates).
    CPDE_FormatToolColorPanel(IPDE_App* app, const QRect& anchor, QWidget* parent, int allowNone);

    void SetColor(COLORREF color) { m_color = color; }
    COLORREF GetColor() const { return m_color; }
    void SetNoneChosen(int none) { m_noneChosen = none; }
    int IsNoneChosen() const { return m_noneChosen; }
    int HotCell() const { return m_hot; }
    int HeaderHeight() const { return m_headerHeight; }

    // The colour of a cell: 0 white, 1 to 91 the grid, any other the current colour.
    static COLORREF CellColor(int index, COLORREF current);
    // Hue, luminosity and saturation on the 0 to 240 scale to a COLORREF.
    static COLORREF ColorFromHls(int hue, int luminosity, int saturation);
    // The cell under a client point, -1 for none.
    int CellAt(const QPoint& pt) const;
    // The hit square of a cell in client coordinates.
    QRect CellRect(int index) const;

    // Font, header height, hot cell, size and place; the first show runs it.
    BOOL OnInitDialog() override;
    // Escape, a click outside: IDCANCEL.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int GridTop() const;
    void Choose(int cell);

    IPDE_App* m_app;
    QPoint m_position;
    COLORREF m_color = 0;
    int m_allowNone;
    int m_noneChosen = 0;
    int m_hot = -1;
    QFont m_font;
    int m_headerHeight = 18;
};
