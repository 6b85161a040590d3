#include "navigation/thumbnails/thumb_view.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "navigation/thumbnails/pages_panel_handler.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using qx::pdfcore::Rect;

namespace {
constexpr int kMargin = 10;       // space around each image in its cell
constexpr int kLabelHeight = 18;  // the label band under each image
constexpr int kMinMarker = 6;
constexpr int kCornerSize = 12;
const QColor kBandColor(198, 204, 209);
const QColor kMarkerColor(0, 110, 240);
}  // namespace

CPDE_ThumbView::CPDE_ThumbView(
    CPDE_PagesPanelWnd* panel, qx::pdfcore::Document* document, QWidget* parent)
    : QWidget(parent)
    , m_panel(panel)
    , m_document(document)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

IPDE_PEDocument* CPDE_ThumbView::document() const
{
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    return app && m_document ? app->GetDocumentByPDFDoc(m_document) : nullptr;
}

void CPDE_ThumbView::InitThumbnails()
{
    Refresh();
    m_zoom = CPDE_ThumbSelection::kStartZoom;
    scrollTo(m_scrollY);
    update();
}

void CPDE_ThumbView::Refresh()
{
    m_pageBoxes.clear();
    m_pageCount = 0;
    if (m_document && !m_document->isNull()) {
        try {
            m_pageCount = m_document->pageCount();
            for (int i = 0; i < m_pageCount; ++i)
                m_pageBoxes.push_back(
                    qx::pdfcore::pageBox(*m_document, i, qx::pdfcore::PageBox::Crop));
        } catch (const std::exception&) {
            m_pageCount = int(m_pageBoxes.size());
        }
    }
    if (m_currentPage >= m_pageCount)
        m_currentPage = std::max(0, m_pageCount - 1);
    scrollTo(m_scrollY);
    update();
}

void CPDE_ThumbView::SetRotation(int quarterTurns)
{
    m_rotation = ((quarterTurns % 4) + 4) % 4;
    m_marker = QRect();
    update();
}

QSize CPDE_ThumbView::imageSize() const
{
    // Every cell takes the size of a letter page at the zoom so the grid stays regular; each
    // page's image is fitted inside its cell.
    const int w = std::max(8, int(612 * m_zoom));
    const int h = std::max(8, int(792 * m_zoom));
    return (m_rotation % 2) ? QSize(h, w) : QSize(w, h);
}

int CPDE_ThumbView::Columns() const
{
    const int cell = imageSize().width() + 2 * kMargin;
    return std::max(1, width() / cell);
}

QRect CPDE_ThumbView::CellRect(int page) const
{
    if (page < 0 || page >= m_pageCount)
        return {};
    const QSize image = imageSize();
    const int cw = image.width() + 2 * kMargin;
    const int ch = image.height() + 2 * kMargin + kLabelHeight;
    const int cols = Columns();
    const int left = std::max(0, (width() - cols * cw) / 2);
    return QRect(left + (page % cols) * cw, (page / cols) * ch - m_scrollY, cw, ch);
}

QRect CPDE_ThumbView::PageRect(int page) const
{
    const QRect cell = CellRect(page);
    if (cell.isEmpty())
        return {};
    const QSize box = imageSize();
    const Rect& r = m_pageBoxes[size_t(page)];
    double pw = std::max(1.f, r.width()), ph = std::max(1.f, r.height());
    if (m_rotation % 2)
        std::swap(pw, ph);
    const double scale = std::min(box.width() / pw, box.height() / ph);
    const int w = std::max(1, int(pw * scale)), h = std::max(1, int(ph * scale));
    return QRect(cell.left() + kMargin + (box.width() - w) / 2,
        cell.top() + kMargin + (box.height() - h) / 2, w, h);
}

int CPDE_ThumbView::contentHeight() const
{
    if (m_pageCount == 0)
        return 0;
    const int rows = (m_pageCount + Columns() - 1) / Columns();
    return rows * (imageSize().height() + 2 * kMargin + kLabelHeight);
}

void CPDE_ThumbView::scrollTo(int y)
{
    m_scrollY = std::clamp(y, 0, std::max(0, contentHeight() - height()));
    update();
}

int CPDE_ThumbView::HitTestPage(const QPoint& point) const
{
    for (int i = 0; i < m_pageCount; ++i)
        if (PageRect(i).contains(point))
            return i;
    return -1;
}

void CPDE_ThumbView::ScrollPageIntoView(int page)
{
    const QRect cell = CellRect(page);
    if (cell.isEmpty() || rect().contains(cell))
        return;
    if (cell.bottom() >= height() && cell.top() >= 0)
        scrollTo(m_scrollY + cell.bottom() + 1 - height());
    else
        scrollTo(m_scrollY + cell.top());
}

bool CPDE_ThumbView::CanZoomIn() const
{
    return std::abs(m_zoom - CPDE_ThumbSelection::ZoomSteps().back()) >= 0.0001;
}

bool CPDE_ThumbView::CanZoomOut() const
{
    return std::abs(m_zoom - CPDE_ThumbSelection::ZoomSteps().front()) >= 0.0001;
}

void CPDE_ThumbView::ZoomIn()
{
    m_zoom = CPDE_ThumbSelection::ZoomInFrom(m_zoom);
    m_marker = QRect();
    scrollTo(m_scrollY);
}

void CPDE_ThumbView::ZoomOut()
{
    m_zoom = CPDE_ThumbSelection::ZoomOutFrom(m_zoom);
    m_marker = QRect();
    scrollTo(m_scrollY);
}

bool CPDE_ThumbView::RunCommand(int id)
{
    switch (id) {
    case kCmdZoomIn:
        if (CanZoomIn())
            ZoomIn();
        return true;
    case kCmdZoomOut:
        if (CanZoomOut())
            ZoomOut();
        return true;
    default:
        return false;
    }
}

void CPDE_ThumbView::ClearSelection()
{
    m_selection.Clear();
    update();
}

QRect CPDE_ThumbView::pageToThumb(int page, const Rect& r) const
{
    const QRect image = PageRect(page);
    if (image.isEmpty() || r.isEmpty() || page >= int(m_pageBoxes.size()))
        return {};
    // Page space has y upward from the box's bottom; the thumbnail has y downward.
    const Rect& box = m_pageBoxes[size_t(page)];
    const double sx = image.width() / std::max(1.f, box.width());
    const double sy = image.height() / std::max(1.f, box.height());
    QRect out(image.left() + int((r.x0 - box.x0) * sx), image.top() + int((box.y1 - r.y1) * sy),
        int(r.width() * sx), int(r.height() * sy));
    out = out.intersected(image);
    out.translate(0, m_scrollY);
    return out;
}

Rect CPDE_ThumbView::markerInPage() const
{
    const QRect image = PageRect(m_currentPage);
    if (image.isEmpty() || m_marker.isEmpty())
        return {};
    const Rect& box = m_pageBoxes[size_t(m_currentPage)];
    const double sx = box.width() / image.width(), sy = box.height() / image.height();
    const QRect m = m_marker.translated(0, -m_scrollY);
    return {float(box.x0 + (m.left() - image.left()) * sx),
        float(box.y1 - (m.bottom() + 1 - image.top()) * sy),
        float(box.x0 + (m.right() + 1 - image.left()) * sx),
        float(box.y1 - (m.top() - image.top()) * sy)};
}

void CPDE_ThumbView::FollowView(int page, const Rect& visible)
{
    if (m_moving || m_resizing)
        return;
    m_currentPage = page;
    if (m_rotation == 0)
        m_marker = pageToThumb(page, visible);
    else
        m_marker = QRect();  // a rotated main view maps its visible part differently
    ScrollPageIntoView(page);
    update();
}

int CPDE_ThumbView::ShowCurrentPage(bool followView)
{
    IPDE_App* app = m_panel ? m_panel->GetApp() : nullptr;
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    if (!app || rect().isEmpty() || m_pageCount == 0 || !active ||
        active->GetPDFDocument() != m_document)
        return 0;
    int page = m_currentPage;
    if (IPDE_DocView* view = active->GetCurrentDocView())
        if (IPDE_PageView* pageView = view->GetCurrentPageView())
            if (IPDE_PEPage* p = pageView->GetPage())
                page = p->GetPageIndex();
    const QRect cell = CellRect(page);
    if (!cell.isEmpty())
        scrollTo(cell.bottom() >= height() ? m_scrollY + cell.bottom() + 1 - height()
                                           : m_scrollY + cell.top());
    if (followView && m_panel)
        m_panel->OnViewChanged(0);
    return 1;
}

void CPDE_ThumbView::goToPage(int page)
{
    IPDE_PEDocument* doc = document();
    if (IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr)
        view->GoToPage(page);
}

void CPDE_ThumbView::goToFocusPage()
{
    const int focus = m_selection.Focus();
    if (focus < 0)
        return;
    if (focus != m_currentPage)
        goToPage(focus);
    m_currentPage = focus;
}

void CPDE_ThumbView::selectInBand(const QRect& band, const QPoint& release)
{
    if (band.isEmpty())
        return;
    int nearest = -1;
    double nearestDistance = 0;
    for (int i = 0; i < m_pageCount; ++i) {
        const QRect image = PageRect(i);
        if (!image.intersects(band))
            continue;
        m_selection.Add(i);
        if (image.contains(release))
            m_selection.SetFocus(i);
        if (m_selection.Focus() == -1) {
            const QPoint centre(
                (image.left() + image.right() + 1) / 2, (image.top() + image.bottom() + 1) / 2);
            const QPoint d = centre - release;
            const double distance = std::floor(std::hypot(d.x(), d.y()));
            if (nearest == -1 || distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        }
    }
    if (!m_selection.IsEmpty() && m_selection.Focus() == -1)
        m_selection.SetFocus(nearest);
}

void CPDE_ThumbView::moveMarker(const QPoint& delta)
{
    const QRect image = PageRect(m_currentPage).translated(0, m_scrollY);
    QRect moved = m_marker.translated(delta.x(), 0);
    if (moved.left() > image.left() && moved.right() < image.right())
        m_marker = moved;
    moved = m_marker.translated(0, delta.y());
    if (moved.top() > image.top() && moved.bottom() < image.bottom())
        m_marker = moved;
    const Rect r = markerInPage();
    IPDE_PEDocument* doc = document();
    if (IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr)
        view->CenterOnPagePoint(m_currentPage, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
}

void CPDE_ThumbView::resizeMarker(const QPoint& delta)
{
    const QRect image = PageRect(m_currentPage).translated(0, m_scrollY);
    int right = m_marker.left() + m_marker.width() + delta.x();
    int bottom = m_marker.top() + m_marker.height() + delta.y();
    if (right <= m_marker.left())
        right = m_marker.left() + kMinMarker;
    if (bottom <= m_marker.top())
        bottom = m_marker.top() + kMinMarker;
    right = std::min(right, image.left() + image.width());
    bottom = std::min(bottom, image.top() + image.height());
    // Never narrower or lower than the minimum, even against the page's edge.
    right = std::max(right, m_marker.left() + kMinMarker);
    bottom = std::max(bottom, m_marker.top() + kMinMarker);
    m_marker.setRight(right - 1);
    m_marker.setBottom(bottom - 1);
}

void CPDE_ThumbView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        m_pressPage = HitTestPage(event->position().toPoint());
        return;
    }
    const QPoint point = event->position().toPoint();
    m_tracking = true;
    m_pressPage = HitTestPage(point);
    const QRect marker = m_marker.translated(0, -m_scrollY);
    if (m_pressPage == -1) {
        m_band = true;
        if (!m_selection.IsEmpty())
            ClearSelection();
    } else if (!marker.isEmpty()) {
        const QRect corner(marker.right() + 1 - kCornerSize, marker.bottom() + 1 - kCornerSize,
            kCornerSize, kCornerSize);
        const QRect outer = marker.adjusted(0, -kCornerSize, 0, kCornerSize);
        const QRect inner = marker.adjusted(kCornerSize, kCornerSize, -kCornerSize, -kCornerSize);
        if (corner.contains(point))
            m_resizing = true;
        else if (outer.contains(point) && !inner.contains(point))
            m_moving = true;
    }
    m_anchor = m_last = point;
}

void CPDE_ThumbView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && !m_tracking)
        return;
    if (m_band) {
        if (m_last != m_anchor && !m_selection.IsEmpty())
            m_selection.Clear();
        update();
    } else if (point != m_anchor && !m_marker.isEmpty() && m_currentPage < m_pageCount) {
        if (m_resizing)
            resizeMarker(point - m_last);
        else if (m_moving)
            moveMarker(point - m_last);
        update();
    }
    m_last = point;
}

void CPDE_ThumbView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // No menu; a right-click only moves the focus.
        const int page = HitTestPage(event->position().toPoint());
        if (page == -1) {
            m_selection.SetFocus(-1);
        } else {
            if (!m_selection.Contains(page) && page == m_pressPage) {
                m_selection.Clear();
                m_selection.Add(page);
            }
            m_selection.SetFocus(page);
        }
        update();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    m_tracking = false;
    setFocus();
    if (IPDE_PEDocument* doc = document())
        doc->SetSelection(QByteArrayLiteral("Thumbnail"), nullptr);
    const QPoint point = event->position().toPoint();
    if (m_band) {
        m_band = false;
        selectInBand(QRect(m_anchor, m_last).normalized(), m_last);
        goToFocusPage();
    } else if (m_moving) {
        m_moving = false;
    } else if (m_resizing) {
        m_resizing = false;
        const Rect r = markerInPage();
        IPDE_PEDocument* doc = document();
        if (IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr)
            view->ZoomToRect(m_currentPage, r.x0, r.x1, r.y0, r.y1);
    } else {
        CPDE_ThumbSelection::Modifier modifier = CPDE_ThumbSelection::kPlain;
        if (event->modifiers() & Qt::ControlModifier)
            modifier = CPDE_ThumbSelection::kCtrl;
        else if (event->modifiers() & Qt::ShiftModifier)
            modifier = CPDE_ThumbSelection::kShift;
        m_selection.Click(HitTestPage(point), m_pressPage, modifier);
        goToFocusPage();
    }
    update();
}

void CPDE_ThumbView::keyPressEvent(QKeyEvent* event)
{
    const int start = m_selection.IsEmpty() ? m_currentPage : m_selection.Focus();
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        goToPage(start);
        return;
    case Qt::Key_Home:
        target = m_pageCount > 0 ? 0 : -1;
        break;
    case Qt::Key_End:
        target = m_pageCount - 1;
        break;
    case Qt::Key_Left:
        target = start > 0 ? start - 1 : start;
        break;
    case Qt::Key_Right:
        target = start < m_pageCount - 1 ? start + 1 : start;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (start < 0 || start >= m_pageCount)
            return;
        const QRect from = CellRect(start);
        const bool up = event->key() == Qt::Key_Up;
        target = up ? 0 : m_pageCount - 1;
        for (int i = start + (up ? -1 : 1); i >= 0 && i < m_pageCount; i += up ? -1 : 1) {
            const QRect cell = CellRect(i);
            if (cell.top() != from.top() && cell.left() == from.left()) {
                target = i;
                break;
            }
        }
        break;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (target < 0 || target >= m_pageCount)
        return;
    if (!m_selection.IsEmpty() && target != m_selection.Focus()) {
        m_selection.Clear();
        m_selection.Add(target);
        m_selection.SetFocus(target);
    } else if (m_selection.IsEmpty()) {
        m_currentPage = target;
    }
    ScrollPageIntoView(target);
    update();
}

void CPDE_ThumbView::wheelEvent(QWheelEvent* event)
{
    // Three lines of 20 pixels per notch of 120.
    scrollTo(m_scrollY - event->angleDelta().y() / 2);
}

void CPDE_ThumbView::contextMenuEvent(QContextMenuEvent* event)
{
    (void)event;  // the thumbnails offer no menu
}

void CPDE_ThumbView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scrollTo(m_scrollY);
}

void CPDE_ThumbView::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < m_pageCount; ++i) {
        const QRect cell = CellRect(i);
        if (!cell.intersects(rect()))
            continue;
        const QRect image = PageRect(i);
        if (m_selection.Contains(i)) {
            QColor band = kBandColor;
            band.setAlpha(i == m_selection.Focus() ? 143 : 79);
            painter.fillRect(cell.adjusted(2, 2, -2, -2), band);
        }
        painter.fillRect(image, Qt::white);
        painter.setPen(palette().color(QPalette::Button));
        painter.drawRect(image.adjusted(-1, -1, 0, 0));
        painter.setPen(QColor(0, 0, 0, 79));
        painter.drawRect(image.adjusted(-2, -2, 1, 1));
        if (i == m_selection.Focus() && hasFocus()) {
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.drawRect(cell.adjusted(1, 1, -2, -2));
        }
        const QString label = QString::number(i + 1);
        const QRect labelBox(
            image.left(), image.bottom() + 1, image.width(), cell.bottom() - image.bottom());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(labelBox, Qt::AlignCenter,
            fontMetrics().elidedText(label, Qt::ElideRight, labelBox.width()));
    }
    if (!m_marker.isEmpty() && m_currentPage < m_pageCount) {
        painter.setPen(QPen(kMarkerColor, 2));
        painter.drawRect(m_marker.translated(0, -m_scrollY).adjusted(1, 1, -1, -1));
    }
    if (m_band && m_last != m_anchor) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(QRect(m_anchor, m_last).normalized());
    }
}
