/*
 * Paints the page number badge: the current page large, a thin vertical bar, then the page count
 * small. Create prepares the two fonts and leaves the widget hidden, so it has to run before the
 * first paint. Each paint reads the numbers from the owner afresh, and nothing is cached here.
 */
#include "view/page_num_view.h"

#include "view/page_window.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

QFont badgeFont(int pixelHeight)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Bold);
    return font;
}

}  // namespace

CPE_PageNumView::CPE_PageNumView(CPE_PageWindow* owner)
    : QWidget(owner)
    , m_owner(owner)
{}

void CPE_PageNumView::Create()
{
    setObjectName(QStringLiteral("PageNumberBadge"));
    setProperty("ctrlId", kId);
    m_large = badgeFont(20);
    m_small = badgeFont(12);
    hide();
}

void CPE_PageNumView::paintEvent(QPaintEvent*)
{
    QImage memory(size(), QImage::Format_RGB32);
    memory.fill(QColor(0xD7, 0xD7, 0xD7));
    {
        // The inner block ends this painter before the finished image is copied to the widget.
        QPainter dc(&memory);
        dc.setPen(QPen(QColor(0x5E, 0x5E, 0x5E), 2));
        dc.setFont(m_large);
        // The owner counts pages from 0, so index 0 shows as 1.
        const QString page = QString::number(m_owner ? m_owner->GetCurrentPage() + 1 : 0);
        QRect r = QFontMetrics(m_large).boundingRect(QRect(), Qt::TextSingleLine, page);
        r.moveTopLeft(QPoint(5, 5));
        dc.drawText(r, Qt::AlignHCenter, page);
        const int pageWidth = r.width();
        dc.fillRect(QRect(r.right() + 4, 5, 2, height() - 10), QColor(0x64, 0x64, 0x64));
        dc.setFont(m_small);
        const QString count = QString::number(m_owner ? m_owner->GetPageCount() : 0);
        QRect c = QFontMetrics(m_small).boundingRect(QRect(), Qt::TextSingleLine, count);
        // Positions follow the width of the large number: if it is 20 pixels wide, the bar covers
        // x 28 to 29 and the count starts at x 37, y 9.
        c.moveTopLeft(r.topLeft() + QPoint(pageWidth + 12, 4));
        dc.drawText(c, Qt::AlignHCenter, count);
    }
    QPainter(this).drawImage(0, 0, memory);
}
