// CPE_Preview: guide lines of the pages (adding from a ruler, hit testing, dragging, deleting,
// drawing), the XOR lines drawn over the page while a guide is pulled or dragged, and the
// page-number badge's placement.
#include "view/auto_scroll.h"
#include "view/page_container.h"
#include "view/page_num_view.h"
#include "view/page_record.h"
#include "view/page_view_facade.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_cursors.h"
#include "viewer/page_viewer.h"

#include "pdfcore/boundary.h"
#include "pdfcore/page.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace qx::view;

namespace {

constexpr int kGuideCatch = 3;                 // pixels either side of a guide
constexpr unsigned kGuideColor = 0xFA0000;     // COLORREF, blue
constexpr unsigned kSelectedColor = 0xC80064;  // COLORREF of the selected guide
constexpr unsigned kDragColor = 0x3769FF;      // COLORREF of the dragged guide's line

// The coordinates compared come from separate float conversions of two device points, so an exact
// comparison could miss a line that is straight on the page.
bool equalCoord(float a, float b)
{
    return std::fabs(a - b) < 0.001f;
}

// XORs the colour into the pixels of a horizontal or vertical line of the painter's image.
void xorLine(QPainter& dc, const QLine& line, unsigned colorRef)
{
    // Pixels are changed directly, so nothing is drawn unless the painter's device is a 32-bit
    // QImage in one of these three formats. QLine::isNull() is true when both ends coincide, which
    // skips a cleared slot's line as well as a single point.
    auto* image = dynamic_cast<QImage*>(dc.device());
    if (!image || line.isNull() ||
        (image->format() != QImage::Format_ARGB32_Premultiplied &&
            image->format() != QImage::Format_ARGB32 && image->format() != QImage::Format_RGB32))
        return;
    // A COLORREF keeps red in its low byte while QRgb keeps blue there, so the bytes are swapped:
    // 0x3769FF becomes 0x00FF6937. The top byte is cleared so that the XOR leaves a pixel's alpha
    // alone.
    const QRgb mask =
        qRgb(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF)) &
        0x00FFFFFF;
    const QRect clip = dc.hasClipping() ? dc.clipBoundingRect().toAlignedRect() : image->rect();
    const QRect bounds = clip.intersected(image->rect());
    auto apply = [&](int x, int y) {
        if (!bounds.contains(x, y))
            return;
        auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
        // Only opaque pixels are changed. In the premultiplied format a colour byte may not exceed
        // alpha, which an XOR on a translucent pixel could break.
        if (qAlpha(row[x]) == 255)
            row[x] ^= mask;
    };
    // Each pixel is visited once, because a second XOR would restore it. A line that is neither
    // horizontal nor vertical draws nothing.
    if (line.y1() == line.y2()) {
        for (int x = std::min(line.x1(), line.x2()); x <= std::max(line.x1(), line.x2()); ++x)
            apply(x, line.y1());
    } else if (line.x1() == line.x2()) {
        for (int y = std::min(line.y1(), line.y2()); y <= std::max(line.y1(), line.y2()); ++y)
            apply(line.x1(), y);
    }
}

}  // namespace

QRect CPE_Preview::CurrentPageClientRect()
{
    PageRecord* record = GetPageRecord(m_currentPage);
    if (!record)
        return {};
    IntRect r;
    record->GetPageRect(r);
    // A QRect built from two points includes both of them: x from 10 to 110 gives a width of 101.
    // That is why the callers can test against right() and bottom() inclusively. A page without a
    // record gives an empty rectangle.
    return QRect(QPoint(r.x0, r.y0), QPoint(r.x1, r.y1)).normalized();
}

void CPE_Preview::SetXorLine(int slot, const QLine& line, unsigned colorRef)
{
    // Only the low bit picks the entry, so slot 2, which guide dragging passes, means entry 0.
    XorLine& target = m_xorLines[slot & 1];
    const auto area = [](const QLine& l) {
        return QRect(l.p1(), l.p2()).normalized().adjusted(-1, -1, 1, 1);
    };
    // Both the old and the new place are invalidated, or the old line would stay on the screen.
    // The area is one pixel wider on each side than the line.
    if (!target.line.isNull())
        update(area(target.line));
    target = {line, colorRef};
    if (!line.isNull())
        update(area(line));
}

void CPE_Preview::SetDragFrame(const QRect& rect)
{
    if (rect == m_dragFrame)
        return;
    if (!m_dragFrame.isEmpty())
        update(m_dragFrame.adjusted(-1, -1, 1, 1));
    m_dragFrame = rect.normalized();
    if (!m_dragFrame.isEmpty())
        update(m_dragFrame.adjusted(-1, -1, 1, 1));
}

void CPE_Preview::drawXorLines(QPainter& dc)
{
    for (const XorLine& l : m_xorLines)
        xorLine(dc, l.line, l.color);
    // The frame's sides meet without overlapping, so no corner is inverted twice.
    if (const QRect& f = m_dragFrame; !f.isEmpty()) {
        // XOR with all colour bits set inverts a pixel, so white 0xFFFFFF turns black 0x000000 and
        // the frame shows on light and dark pages alike.
        constexpr unsigned kInvert = 0xFFFFFF;
        xorLine(dc, QLine(f.left(), f.top(), f.right(), f.top()), kInvert);
        // In a frame one pixel high, top and bottom are the same row, and drawing it twice would
        // undo the inversion. The width test below does the same for the columns.
        if (f.height() > 1)
            xorLine(dc, QLine(f.left(), f.bottom(), f.right(), f.bottom()), kInvert);
        // The sides leave out the rows already drawn: with top 0 and bottom 3 they cover rows 1
        // and 2.
        if (f.height() > 2) {
            xorLine(dc, QLine(f.left(), f.top() + 1, f.left(), f.bottom() - 1), kInvert);
            if (f.width() > 1)
                xorLine(dc, QLine(f.right(), f.top() + 1, f.right(), f.bottom() - 1), kInvert);
        }
    }
}

// Turns a horizontal client line into a guide of the current page and returns what the page view's
// add call gives, or -1 when the line is off the page or matches neither page axis. DropGuide
// keeps the result as the guide's index.
int CPE_Preview::AddGuideAtY(int clientY)
{
    const QRect page = CurrentPageClientRect();
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(m_currentPage));
    if (!pv || page.isEmpty() || clientY < page.top() || clientY > page.bottom())
        return -1;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both ends of the line are converted to find out which page coordinate stays constant along
    // it. On a page shown upright that is y; on one turned by a quarter it is x, and the
    // horizontal line becomes an X guide.
    pv->DevicePointToPage(page.left(), clientY, &x0, &y0);
    pv->DevicePointToPage(page.right(), clientY, &x1, &y1);
    // With guides hidden, DrawPageGuides draws nothing and hitGuide finds nothing, so the new
    // guide could be neither seen nor grabbed.
    if (m_container && !m_container->AreGuidesShown())
        m_container->ShowGuides();
    update(QRect(page.left(), clientY, page.width(), 1));
    if (equalCoord(y0, y1))
        return pv->AddGuideY(y0);
    if (equalCoord(x0, x1))
        return pv->AddGuideX(x0);
    return -1;
}

int CPE_Preview::AddGuideAtX(int clientX)
{
    const QRect page = CurrentPageClientRect();
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(m_currentPage));
    if (!pv || page.isEmpty() || clientX < page.left() || clientX > page.right())
        return -1;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    pv->DevicePointToPage(clientX, page.top(), &x0, &y0);
    pv->DevicePointToPage(clientX, page.bottom(), &x1, &y1);
    if (m_container && !m_container->AreGuidesShown())
        m_container->ShowGuides();
    update(QRect(clientX, page.top(), 1, page.height()));
    if (equalCoord(x0, x1))
        return pv->AddGuideX(x0);
    if (equalCoord(y0, y1))
        return pv->AddGuideY(y0);
    return -1;
}

// Returns the kind of the guide near a client point, or 0, with its index in the matching list.
// The kind follows the page's own axes, so on a turned page a "horizontal" guide can run
// vertically on the screen.
int CPE_Preview::hitGuide(int x, int y, int* index)
{
    *index = -1;
    if (!m_container || !m_container->AreGuidesShown())
        return 0;
    if (!CurrentPageClientRect().contains(x, y))
        return 0;
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(m_currentPage));
    if (!pv)
        return 0;
    float px = 0, py = 0, ax = 0, ay = 0, bx = 0, by = 0;
    pv->DevicePointToPage(x, y, &px, &py);
    // Two opposite corners around the pointer give the catch range in page units, so it stays
    // three pixels at any zoom. For (100, 200) they are (97, 203) and (103, 197); taking the lower
    // left corner first gives ascending bounds on an upright page whose y grows upwards.
    pv->DevicePointToPage(x - kGuideCatch, y + kGuideCatch, &ax, &ay);
    pv->DevicePointToPage(x + kGuideCatch, y - kGuideCatch, &bx, &by);
    // Where two guides cross, the one at constant y is taken, since that list is searched first.
    if ((*index = pv->FindGuideY(py, ay, by)) >= 0)
        return kGuideHorizontal;
    if ((*index = pv->FindGuideX(px, ax, bx)) >= 0)
        return kGuideVertical;
    return 0;
}

int CPE_Preview::HitTestGuide(int x, int y)
{
    int index = -1;
    return hitGuide(x, y, &index);
}

// Tells whether the selected guide runs vertically on the screen. The kind is in page terms, so
// quarter turns of the view and of the page are added up and an odd sum swaps the direction. A
// vertical guide in a view turned once shows as horizontal; if the page itself is turned by 90 as
// well, the sum is 2 and it is vertical again.
bool CPE_Preview::selectedGuideVertical() const
{
    const int quarter = m_viewer ? m_viewer->GetRotation() & 3 : 0;
    const bool upright = ((quarter + (m_guideSel.rotated ? 1 : 0)) & 1) == 0;
    return (m_guideSel.kind == kGuideVertical) == upright;
}

int CPE_Preview::BeginGuideDrag(int x, int y)
{
    // The previous selection is dropped even if the new press hits no guide, so a click elsewhere
    // deselects.
    ClearGuideSelection();
    int index = -1;
    const int kind = hitGuide(x, y, &index);
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(m_currentPage));
    if (!kind || !pv)
        return 0;
    m_guideSel = {};
    m_guideSel.kind = kind;
    m_guideSel.page = m_currentPage;
    m_guideSel.index = index;
    m_guideSel.coord =
        kind == kGuideHorizontal ? pv->GuidesY()[size_t(index)] : pv->GuidesX()[size_t(index)];
    m_guideSel.dragStarted = 1;
    m_guideSel.last = QPoint(x, y);
    if (qx::pdfcore::Document* core = m_view ? m_view->GetCoreDocument() : nullptr) {
        const int rotate = qx::pdfcore::coreCall(
            0, [&] { return qx::pdfcore::pageRotation(*core, m_currentPage); });
        // Only 90 and 270 exchange the axes; a page turned by 180 keeps its guides' directions.
        m_guideSel.rotated = rotate == 90 || rotate == 270;
    }
    update();
    // The cursor must be chosen after kind and rotated are set, because selectedGuideVertical()
    // reads both.
    SetWindowCursor(selectedGuideVertical() ? kCursorGuideAcross : kCursorGuideAlong);
    return kind;
}

void CPE_Preview::DragGuide(int x, int y)
{
    if (!m_guideSel.kind)
        return;
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(m_guideSel.page));
    // The guide leaves the page's list on the first move, not on the press, so a plain click
    // selects without changing anything. From then on index is -1, which keeps DrawDraggedGuide
    // and DeleteSelectedGuide away from a guide that is no longer in the list; only the XOR line
    // shows it.
    if (!m_guideSel.moved) {
        if (pv && m_guideSel.index >= 0) {
            if (m_guideSel.kind == kGuideHorizontal)
                pv->RemoveGuideY(m_guideSel.index);
            else
                pv->RemoveGuideX(m_guideSel.index);
            update();
        }
        m_guideSel.index = -1;
        m_guideSel.moved = 1;
    }
    QRect page;
    if (PageRecord* record = GetPageRecord(m_guideSel.page)) {
        IntRect r;
        record->GetPageRect(r);
        page = QRect(QPoint(r.x0, r.y0), QPoint(r.x1, r.y1)).normalized();
    }
    const QLine line = selectedGuideVertical() ? QLine(x, page.top(), x, page.bottom())
                                               : QLine(page.left(), y, page.right(), y);
    // An empty page rectangle passes a null line, which erases the one drawn before.
    SetXorLine(2, page.isEmpty() ? QLine() : line, kDragColor);
    m_guideSel.last = QPoint(x, y);
}

void CPE_Preview::DropGuide(int x, int y)
{
    // Without a move the guide was never taken out of its list, and adding it here would double
    // it.
    if (!m_guideSel.kind || !m_guideSel.moved)
        return;
    SetXorLine(2, QLine(), 0);
    // The guide is added to the page that is current now, which may differ from the one it came
    // from. Dropped outside that page, it gets index -1 and is gone, since DragGuide has already
    // removed it.
    const int index = selectedGuideVertical() ? AddGuideAtX(x) : AddGuideAtY(y);
    m_guideSel.page = m_currentPage;
    m_guideSel.index = index;
    m_guideSel.moved = 0;
    update();
}

bool CPE_Preview::DeleteSelectedGuide()
{
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(m_guideSel.page));
    // A negative index means that no guide in the list is selected, for instance after a drop
    // outside the page.
    if (!m_guideSel.kind || m_guideSel.index < 0 || !pv)
        return false;
    if (m_guideSel.kind == kGuideHorizontal)
        pv->RemoveGuideY(m_guideSel.index);
    else
        pv->RemoveGuideX(m_guideSel.index);
    update();
    m_guideSel = {};
    return true;
}

void CPE_Preview::ClearGuideSelection()
{
    // The test must come before the reset, which clears kind.
    if (m_guideSel.kind)
        update();
    ResetGuideState();
}

void CPE_Preview::ResetGuideState()
{
    m_guideSel = {};
    m_xorLines[1] = {};
}

// The hand tool's guide handler.

bool CPE_Preview::BeginGuideDrag(IPDE_PageView*, const QPoint& pt)
{
    if (!BeginGuideDrag(pt.x(), pt.y()))
        return false;
    // Capture keeps the moves and the release coming when the pointer leaves the window during the
    // drag.
    SetMouseCapture(true);
    return true;
}

bool CPE_Preview::IsGuideNear(IPDE_PageView*, const QPoint& pt)
{
    return HitTestGuide(pt.x(), pt.y()) != 0;
}

void CPE_Preview::MoveGuideTo(IPDE_PageView*, const QPoint& pt)
{
    DragGuide(pt.x(), pt.y());
}

void CPE_Preview::DropGuide(IPDE_PageView*, const QPoint& pt)
{
    DropGuide(pt.x(), pt.y());
    // The guide stays selected (Delete removes it); the drag is over.
    m_guideSel.dragStarted = 0;
}

// ---- Drawing ----

void CPE_Preview::DrawPageGuides(QPainter& dc, int page)
{
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(page));
    if (!pv || !m_container || !m_container->AreGuidesShown())
        return;
    qx::pdfcore::Rect visible;
    pv->GetVisiblePageRect(visible);
    dc.save();
    dc.setPen(QPen(ColorOfRef(kGuideColor), 1));
    dc.setRenderHint(QPainter::Antialiasing, false);
    // Each guide spans just the visible part of the page. Both ends go through PageToClientPoint,
    // so the view's rotation needs no special case here.
    for (float x : pv->GuidesX())
        dc.drawLine(PageToClientPoint(page, x, visible.y0), PageToClientPoint(page, x, visible.y1));
    for (float y : pv->GuidesY())
        dc.drawLine(PageToClientPoint(page, visible.x0, y), PageToClientPoint(page, visible.x1, y));
    dc.restore();
}

void CPE_Preview::DrawDraggedGuide(QPainter& dc)
{
    PageRecord* record = GetPageRecord(m_guideSel.page);
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(m_guideSel.page));
    if (!m_guideSel.kind || m_guideSel.index < 0 || !record || !record->shown || !pv)
        return;
    const std::vector<float>& list =
        m_guideSel.kind == kGuideHorizontal ? pv->GuidesY() : pv->GuidesX();
    // The list can have become shorter since the index was stored.
    if (m_guideSel.index >= int(list.size()))
        return;
    const float v = list[size_t(m_guideSel.index)];
    qx::pdfcore::Rect visible;
    pv->GetVisiblePageRect(visible);
    const QPoint a = m_guideSel.kind == kGuideHorizontal
        ? PageToClientPoint(m_guideSel.page, visible.x0, v)
        : PageToClientPoint(m_guideSel.page, v, visible.y0);
    const QPoint b = m_guideSel.kind == kGuideHorizontal
        ? PageToClientPoint(m_guideSel.page, visible.x1, v)
        : PageToClientPoint(m_guideSel.page, v, visible.y1);
    // One coordinate of the first end is used for both ends. Rounding could otherwise put them a
    // pixel apart, and xorLine draws nothing for a slanted line.
    const QLine line = selectedGuideVertical() ? QLine(a.x(), a.y(), a.x(), b.y())
                                               : QLine(a.x(), a.y(), b.x(), a.y());
    xorLine(dc, line, kSelectedColor);
}

// The order matters: the XOR lines invert what is already painted, so the guides come first, and
// the scroll indicator is drawn over both.
void CPE_Preview::drawViewOverlays(QPainter& dc)
{
    for (int i = 0; i < int(m_pageRecords.size()); ++i)
        if (PageRecord* record = m_pageRecords[size_t(i)]; record && record->shown)
            DrawPageGuides(dc, i);
    DrawDraggedGuide(dc);
    drawXorLines(dc);
    if (m_indicator)
        m_indicator->Draw(dc);
    PlacePageNumberBadge();
}

// ---- Page-number badge ----

void CPE_Preview::MeasurePageNumberBadge(int* width, int* height)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setWeight(QFont::Black);
    font.setStyleHint(QFont::SansSerif);
    const QFontMetrics metrics(font);
    // Page indexes start at 0, so index 4 in a document of 12 pages is measured as "5 12".
    const QString text = QStringLiteral("%1 %2").arg(m_currentPage + 1).arg(GetPageCount());
    const QRect r = metrics.boundingRect(QRect(), Qt::TextSingleLine, text);
    *width = r.width() + 20;
    *height = r.height() + 10;
}

void CPE_Preview::PlacePageNumberBadge()
{
    if (!m_pageNumberBadge || !GetPageRecord(0))
        return;
    // Shown in full screen only, where no page-number box is in sight.
    m_pageNumberBadge->setVisible(inFullScreenView());
    int w = 0, h = 0;
    MeasurePageNumberBadge(&w, &h);
    const QRect target(width() - w - 10, 30, w, h);
    // This runs at the end of each overlay paint. Setting the geometry only when it differs keeps
    // a paint from causing the next one. With a window 800 wide and a badge 60 wide, the left edge
    // is at 730, which leaves a margin of 10.
    if (m_pageNumberBadge->geometry() != target) {
        m_pageNumberBadge->setGeometry(target);
        m_pageNumberBadge->update();
    }
}
