/*
 * Paints a short message through one painter shared by all strips, or as white text on grey while
 * none is set. Resizing masks the widget to the same rounded outline that drawing clips to.
 */
#include "platform/doc_message_ctrl.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace {
CPE_DocMessageCtrl::Painter& painterSlot()
{
    // Built on first call, so a painter can be installed even during another source file's static
    // initialisation.
    static CPE_DocMessageCtrl::Painter painter;
    return painter;
}
}  // namespace

CPE_DocMessageCtrl::CPE_DocMessageCtrl(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DocMessageCtrl"));
    setProperty("qx_window_class", QByteArrayLiteral("Static"));
    // Every pixel is painted in paintEvent; nothing is erased before.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

bool CPE_DocMessageCtrl::OnEraseBkgnd(QPainter*)
{
    return true;
}

// An empty function brings back the plain look; strips already showing change only at their next
// repaint.
void CPE_DocMessageCtrl::SetPainter(Painter painter)
{
    painterSlot() = std::move(painter);
}

const CPE_DocMessageCtrl::Painter& CPE_DocMessageCtrl::CurrentPainter()
{
    return painterSlot();
}

void CPE_DocMessageCtrl::Draw(QPainter* p)
{
    if (!p)
        return;
    p->save();
    p->setClipPath(Outline());
    const QRect client = rect();
    if (const Painter& painter = painterSlot()) {
        painter(p, client, m_message);
    } else {
        p->fillRect(client, QColor(0xC8, 0xC8, 0xC8));
        p->setPen(Qt::white);
        p->drawText(client, Qt::AlignCenter | Qt::TextSingleLine, m_message);
    }
    p->restore();
}

QPainterPath CPE_DocMessageCtrl::Outline() const
{
    QPainterPath rounded;
    // At width 100 the right-hand curves run from x = 98 to 102, so the right corners look less
    // rounded than the top left one.
    rounded.addRoundedRect(QRectF(0, 0, width() + 2, height() + 2), 4, 4);
    return rounded;
}

void CPE_DocMessageCtrl::resizeEvent(QResizeEvent*)
{
    // The corners outside the outline show what lies beneath.
    setMask(QRegion(Outline().toFillPolygon().toPolygon()));
}

void CPE_DocMessageCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Draw(&p);
}
