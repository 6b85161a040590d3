/*
 * Runs a page window's automatic scrolling as a small state machine and draws its marker. Start
 * picks a direction for each axis, turns it into the sign of that axis's step and starts the
 * window timer; a tick then scrolls by the steps and ends the run once neither position changes.
 * Direction and step are stored separately, so code that changes a direction must call
 * ApplyDirections or set both, as ChangeSpeed does. The marker is drawn once on white, kept, and
 * painted with the white left out.
 */
#include "view/auto_scroll.h"

#include "host/app.h"
#include "host/host_services.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_window.h"
#include "viewer/page_viewer.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

using namespace qx::view;

namespace {

constexpr int kTickMs = 50;

}  // namespace

AutoScrollController::AutoScrollController(CPE_PageWindow* ownerWnd)
    : owner(ownerWnd)
{}

// The last scroll position is d - c: with d 1000 and c 400, a vertical p of 600 gives 3 (up). At 0
// the answer is right or down, and in between the current direction stays. The end is tested
// first, so an axis that fits its window (d - c of 0 or less) gives 1 or 3 even at 0.
int AutoScrollController::DirectionFor(BOOL horizontal, int p, int d, int c, int current)
{
    if (std::abs(p) >= d - c)
        return horizontal ? 1 : 3;
    if (p != 0)
        return current;
    return horizontal ? 0 : 2;
}

void AutoScrollController::ChooseDirection(BOOL horizontal)
{
    IPDE_PDViewer* viewer = owner ? owner->GetViewer() : nullptr;
    if (!viewer)
        return;
    if (horizontal)
        dirX = DirectionFor(1, viewer->GetScrollX(), viewer->GetDocWidth(), owner->width(), dirX);
    else
        dirY = DirectionFor(0, viewer->GetScrollY(), viewer->GetDocHeight(), owner->height(), dirY);
}

void AutoScrollController::ApplyDirections()
{
    // abs keeps the speed and the direction supplies only the sign, so repeated calls are
    // harmless: a stepY of 5 with dirY 3 gives -5, then -5 again.
    stepX = dirX == 0 ? std::abs(stepX) : -std::abs(stepX);
    stepY = dirY == 2 ? std::abs(stepY) : -std::abs(stepY);
}

BOOL AutoScrollController::Start(BOOL keepDirections)
{
    if (state == 2 || !owner)
        return 0;
    if (IPDE_PEDocument* doc = owner->GetDocument())
        doc->ClearSelectedAnnots();
    if (IPE_HostEvents* events = qx::host::HostEvents(owner->GetApp()))
        events->FireAutoScrollStart(owner->GetDocView());
    if (!keepDirections) {
        ChooseDirection(1);
        ChooseDirection(0);
    }
    ApplyDirections();
    owner->StartWindowTimer(kTimerAutoScroll, kTickMs);
    state = 2;
    return 1;
}

BOOL AutoScrollController::Stop()
{
    if (state == 0 || !owner)
        return 0;
    if (IPE_HostEvents* events = qx::host::HostEvents(owner->GetApp()))
        events->FireAutoScrollStop(owner->GetDocView());
    owner->StopWindowTimer(kTimerAutoScroll);
    state = 0;
    return 1;
}

BOOL AutoScrollController::Pause()
{
    if (state != 2)
        return 0;
    // Stop sends the stop event, ends the timer and leaves state at 0, so 1 has to be set after
    // it. Start accepts a paused controller because it refuses only state 2.
    Stop();
    state = 1;
    return 1;
}

BOOL AutoScrollController::Reverse()
{
    if (state != 2)
        return 0;
    dirY = dirY == 2 ? 3 : 2;
    ApplyDirections();
    return 1;
}

void AutoScrollController::ChangeSpeed(BOOL up)
{
    if (dirY == 2) {
        if (!up) {
            ++stepY;
        } else if (stepY <= 1) {
            // The step jumps from 1 to -1, past 0, at which the pages would stand still. Direction
            // and sign change together here.
            dirY = 3;
            stepY = -1;
        } else {
            --stepY;
        }
        return;
    }
    if (up) {
        --stepY;
    } else if (stepY >= -1) {
        dirY = 2;
        stepY = 1;
    } else {
        ++stepY;
    }
}

BOOL AutoScrollController::HandleKey(int qtKey)
{
    if (state != 2)
        return 0;
    switch (qtKey) {
    case Qt::Key_Escape:
        Stop();
        return 1;
    case Qt::Key_Up:
        ChangeSpeed(1);
        return 1;
    case Qt::Key_Down:
        ChangeSpeed(0);
        return 1;
    default:
        return 0;
    }
}

void AutoScrollController::Tick()
{
    IPDE_PDViewer* viewer = owner ? owner->GetViewer() : nullptr;
    if (!viewer)
        return;
    const IPE_PaneFrame* frame = IPE_PaneFrame::Of(owner);
    // With one pane, layouts 0 and 2 become 1 and 3 before any position is read; later ticks find
    // 1 or 3 and skip this.
    if (owner->GetPageCount() >= 2 && !(frame && frame->PaneCount() > 1)) {
        const int layout = viewer->GetLayoutMode();
        if (layout == 0 || layout == 2) {
            owner->SetLayoutMode(layout + 1);
            owner->ShowPage(owner->GetCurrentPage(), 1);
        }
    }
    bool moved = false;
    if (CPE_TransparentWnd* indicator = owner->GetAutoScrollIndicator();
        indicator && indicator->IsShown()) {
        const int x = viewer->GetScrollX();
        owner->ScrollBy(stepX, 0, 0);
        moved = viewer->GetScrollX() != x;
    }
    if (stepY == 0)
        stepY = 2;
    const int y = viewer->GetScrollY();
    owner->ScrollBy(0, stepY, 0);
    moved = moved || viewer->GetScrollY() != y;
    // Movement on either axis keeps the run going; it ends when both are stuck.
    if (!moved)
        Stop();
}

// ---- The indicator ----

QImage CPE_TransparentWnd::Symbol()
{
    QImage image(kAutoScrollIndicatorSize, kAutoScrollIndicatorSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter dc(&image);
    // Smoothed edges would blend with the white ground into shades that the exact colour match in
    // DrawTransparent does not remove.
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    dc.setBrush(QColor(0xF0, 0xF0, 0xF0));
    dc.drawEllipse(1, 1, kAutoScrollIndicatorSize - 3, kAutoScrollIndicatorSize - 3);
    dc.setBrush(QColor(0x20, 0x20, 0x20));
    const int c = kAutoScrollIndicatorSize / 2;
    const QPolygon up({QPoint(c, 4), QPoint(c - 5, 10), QPoint(c + 5, 10)});
    const QPolygon down(
        {QPoint(c, kAutoScrollIndicatorSize - 5), QPoint(c - 5, kAutoScrollIndicatorSize - 11),
            QPoint(c + 5, kAutoScrollIndicatorSize - 11)});
    const QPolygon left({QPoint(4, c), QPoint(10, c - 5), QPoint(10, c + 5)});
    const QPolygon right(
        {QPoint(kAutoScrollIndicatorSize - 5, c), QPoint(kAutoScrollIndicatorSize - 11, c - 5),
            QPoint(kAutoScrollIndicatorSize - 11, c + 5)});
    for (const QPolygon& p : {up, down, left, right})
        dc.drawPolygon(p);
    dc.drawEllipse(QPoint(c, c), 2, 2);
    return image;
}

void CPE_TransparentWnd::DrawTransparent(
    QPainter& dc, const QPoint& at, const QImage& src, QRgb transparent)
{
    // The cleared pixels need an alpha channel to let the page show through. The match itself
    // compares only the low 24 bits.
    QImage copy = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < copy.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == (transparent & 0x00FFFFFF))
                row[x] = 0;
    }
    dc.drawImage(at, copy);
}

void CPE_TransparentWnd::Draw(QPainter& dc)
{
    if (m_rect.isEmpty())
        return;
    if (m_bitmap.isNull())
        m_bitmap = Symbol();
    // Scaling without a given mode repeats or drops whole pixels, so white stays exactly white and
    // is still removed.
    DrawTransparent(dc, m_rect.topLeft(), m_bitmap.scaled(m_rect.size()), qRgb(255, 255, 255));
}

void CPE_TransparentWnd::Init(const QRect& square, int scrollX, int scrollY)
{
    m_rect = square;
    m_scrollX = scrollX;
    m_scrollY = scrollY;
}

BOOL CPE_TransparentWnd::HitTest(int x, int y) const
{
    return !m_rect.isEmpty() && m_rect.contains(x, y);
}
