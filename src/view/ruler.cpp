#include "view/ruler.h"

#include <QPainter>

int CPE_RulerView::UnitCommandOfPreference(int unitType)
{
    switch (unitType) {
    case 1:
        return 3281;  // inches
    case 2:
        return 3280;  // centimetres
    case 3:
        return 3278;  // picas
    case 4:
        return 3279;  // millimetres
    default:
        return 3277;  // points
    }
}

void CPE_RulerView::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    dc.setPen(QColor(0x96, 0x96, 0x96));
    if (m_orientation == 1)
        dc.drawLine(0, height() - 1, width(), height() - 1);
    else
        dc.drawLine(width() - 1, 0, width() - 1, height());
}
