// A page as a Qt program prints it through QPdfWriter: a rectangle filled with a linear gradient
// whose end colour has alpha (a shading under a soft mask), then `lines` crossing lines drawn
// with that brush still set, so that Qt writes the soft mask again for every stroke.
#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QString>

#include <algorithm>

namespace qx::fxc::test {

inline bool writeQtGradientPage(const QString& path, int lines = 50)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const int w = writer.width(), h = writer.height();
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor(220, 30, 30));
    gradient.setColorAt(1, QColor(30, 30, 220, 40));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawRect(0, 0, w, h);
    painter.setPen(QPen(QColor(0, 100, 0), 3));
    for (int i = 0; i < lines; ++i) {
        const int x = 20 + (w - 40) * i / std::max(1, lines - 1);
        painter.drawLine(x, 20, w - x, h - 20);
    }
    return painter.end();
}

}  // namespace qx::fxc::test
