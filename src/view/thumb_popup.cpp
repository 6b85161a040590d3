/*
 * Draws a page preview with its own viewer and renders it step by step from timers.
 * CPE_PageThumbPopup creates and deletes the window, the viewer and the event handler; Prepare has
 * to run first, because the other calls do nothing until the window exists. When the viewer queues
 * pages, the handler starts the window's timers, and each render tick continues the work and
 * repaints until the viewer reports the end. The pixel offsets in Place and paintEvent depend on
 * each other and must be changed together.
 */
#include "view/thumb_popup.h"

#include "host/pe_document.h"
#include "view/render_viewer.h"
#include "viewer/page_viewer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace {

const QColor kBandColor(215, 215, 215);
const QColor kLabelColor(94, 94, 94);
// Render-state key of the popup: it renders only while the page windows' keys are clear.
constexpr int kRenderStateKey = 3;
constexpr int kControlId = 13500;

}  // namespace

CPE_ThumbViewer::CPE_ThumbViewer(QWidget* parent, IPDE_PEDocument* doc)
    : QWidget(parent)
    , m_document(doc)
    , m_font(QStringLiteral("Arial"))
    , m_renderTimer(new QTimer(this))
    , m_historyTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("classPageThumbViewer"));
    setProperty("controlId", kControlId);
    m_font.setPixelSize(16);
    m_font.setWeight(QFont::Normal);
    setFont(m_font);
    // Both timers are children of the widget, so Qt deletes them with it. Each passes its own id,
    // which keeps the handling in OnTimer.
    connect(m_renderTimer, &QTimer::timeout, this, [this] { OnTimer(kTimerRender); });
    connect(m_historyTimer, &QTimer::timeout, this, [this] { OnTimer(kTimerHistory); });
    hide();
}

// An unknown id gives null, which turns StartTimer and StopTimer into no-ops and makes
// IsTimerActive false.
QTimer* CPE_ThumbViewer::timerOf(int id) const
{
    return id == kTimerRender ? m_renderTimer : id == kTimerHistory ? m_historyTimer : nullptr;
}

void CPE_ThumbViewer::StartTimer(int id, int ms)
{
    if (QTimer* t = timerOf(id))
        t->start(ms);
}

void CPE_ThumbViewer::StopTimer(int id)
{
    if (QTimer* t = timerOf(id))
        t->stop();
}

bool CPE_ThumbViewer::IsTimerActive(int id) const
{
    QTimer* t = timerOf(id);
    return t && t->isActive();
}

void CPE_ThumbViewer::OnTimer(int id)
{
    if (!m_viewer)
        return;
    if (id == kTimerRender) {
        // If the document reports a page state below the popup's key as not clear, this tick skips
        // the render step but still repaints. The timer keeps running, so the next tick tries
        // again.
        if (!m_document || m_document->IsPageStateClearBelow(kRenderStateKey))
            m_viewer->ContinueRendering();
        repaint();
    } else if (id == kTimerHistory) {
        m_viewer->PushViewHistory();
        // Makes the repeating QTimer fire once per start.
        StopTimer(kTimerHistory);
    }
}

QString CPE_ThumbViewer::LabelText() const
{
    if (m_page < 0 || !m_viewer)
        return {};
    // The page index counts from zero: index 4 in a 12-page document gives "5/12".
    return QStringLiteral("%1/%2").arg(m_page + 1).arg(m_viewer->GetPageCount());
}

void CPE_ThumbViewer::paintEvent(QPaintEvent* event)
{
    const QRect client = rect();
    if (client.isEmpty() || m_page < 0 || !m_viewer)
        return;
    QPainter dc(this);
    // The popup sits 5 pixels higher than its place, so its content comes 5 pixels lower.
    QImage offscreen(client.size(), QImage::Format_ARGB32_Premultiplied);
    offscreen.fill(kBandColor);
    if (QImage* bitmap = m_viewer->GetRenderedBitmap(1)) {
        QPainter p(&offscreen);
        p.setClipRect(event->rect());
        p.drawImage(0, 0, *bitmap);
    }
    dc.drawImage(0, 5, offscreen);
    dc.fillRect(0, 0, client.width(), 15, kBandColor);
    dc.fillRect(0, client.height() - 20, client.width(), 20, kBandColor);

    // Without a page the bands are painted already, but the label is left out.
    IPDE_ToRenderPage* page = m_viewer->GetPage(m_page);
    if (!page)
        return;
    qx::pdfcore::IntRect r, cell;
    page->GetPageRect(r, 0);
    page->GetCellRect(cell);
    const QString label = LabelText();
    dc.setFont(m_font);
    const QRect measured = dc.boundingRect(
        QRect(r.x0, r.y0, r.width(), cell.y1 - r.y0), Qt::AlignLeft | Qt::AlignTop, label);
    // Centres the label across the page and 12 pixels below the middle between page top and cell
    // bottom. With a page from x 10 to 110 and a label 30 wide, the shift is 50 - 15 = 35, so the
    // text runs from 45 to 75. With page top 20, cell bottom 200 and text height 18, it is 205 / 2
    // - 9 = 93, so the text starts at 113.
    const QRect text = measured.translated(
        r.width() / 2 - measured.width() / 2, (cell.y1 - r.y0 + 25) / 2 - measured.height() / 2);
    dc.setPen(kLabelColor);
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.drawText(text, Qt::AlignCenter, label);
}

// Gives a new bitmap the colour of the bands, so parts not rendered yet blend in with them.
void CPE_ThumbViewerEventHandler::OnBitmapCreated(QImage* bitmap)
{
    if (bitmap)
        bitmap->fill(kBandColor);
}

void CPE_ThumbViewerEventHandler::OnPagesQueued()
{
    // Marks the popup as rendering; OnRenderingFinished sets the same key back to 0, so the two
    // calls must stay paired.
    if (m_document)
        m_document->SetPageState(kRenderStateKey, 1);
    // A zero interval makes Qt fire the timer whenever the event loop has handled its pending
    // events, so rendering advances without blocking input.
    m_window->StartTimer(CPE_ThumbViewer::kTimerRender, 0);
    // Starting a running QTimer restarts it, so the view is put into the history 500 ms after the
    // last batch of pages was queued, not once for each batch.
    m_window->StartTimer(CPE_ThumbViewer::kTimerHistory, 500);
}

void CPE_ThumbViewerEventHandler::OnRenderingFinished()
{
    if (m_document)
        m_document->SetPageState(kRenderStateKey, 0);
    m_window->StopTimer(CPE_ThumbViewer::kTimerRender);
}

CPE_PageThumbPopup::CPE_PageThumbPopup(QWidget* parent, IPDE_PEDocument* doc)
    : m_document(doc)
    , m_parent(parent)
{}

CPE_PageThumbPopup::~CPE_PageThumbPopup()
{
    if (m_viewer) {
        // The handler is detached before the viewer is released, so that the viewer cannot call an
        // object that is deleted next. m_ownProvider is a member and is destroyed after this body,
        // so it outlives the viewer's release.
        m_viewer->SetEventHandler(nullptr);
        m_viewer->Release();
    }
    delete m_handler;
    delete m_window;
}

void CPE_PageThumbPopup::Prepare()
{
    // The window also marks that the first call has been made. If no content provider is found
    // then, the viewer stays null and later calls do not try again.
    if (!m_window) {
        if (IPDE_ViewerContentProvider* provider =
                qx::view::ContentProviderOf(m_document, m_ownProvider))
            m_viewer = ::CreateViewer(provider, 0, 0, 0);
        m_window = new CPE_ThumbViewer(m_parent, m_document);
        m_handler = new CPE_ThumbViewerEventHandler(m_window, m_document);
        if (m_viewer) {
            m_viewer->SetEventHandler(m_handler);
            m_viewer->SetRenderAnnots(1);
        }
        m_window->SetViewer(m_viewer);
    }
    if (!m_viewer)
        return;
    m_viewer->SetResolution(m_window->logicalDpiX(), m_window->logicalDpiY());
    m_viewer->SetViewSize(m_window->width(), m_window->height());
    m_viewer->SetLayoutMode(0, 1);
}

void CPE_PageThumbPopup::SetPage(int page)
{
    // Skips the work when the page is already shown. Hiding the popup sets the shown page to -1,
    // so the same page is set up anew the next time.
    if (!m_window || !m_viewer || page == m_window->GetShownPage())
        return;
    m_window->SetShownPage(page);
    m_viewer->GoToPage(page, 1);
    m_viewer->SetZoom(3, 1.0, -1, -1, 1);
    m_window->repaint();
}

void CPE_PageThumbPopup::Place(const QRect& rect)
{
    // An empty m_lastRect means not placed since the last hide, so the first Place after that acts
    // even for an unchanged rectangle.
    if (!m_window || (!m_lastRect.isEmpty() && rect == m_lastRect))
        return;
    m_lastRect = rect;
    ++m_placeCount;
    m_window->setGeometry(rect.left(), rect.top() - 5, rect.width(), rect.height());
    if (!m_regionMade) {
        QPainterPath path;
        // The mask is made once, from the first rectangle, and cuts off the top 10 rows. For a
        // height of 200 it keeps rows 10 to 200; as the window sits 5 pixels higher, the visible
        // part runs from 5 to 195 below the rectangle's top.
        path.addRoundedRect(QRectF(0, 10, rect.width(), rect.height() - 10), 2.5, 2.5);
        m_window->setMask(QRegion(path.toFillPolygon().toPolygon()));
        m_regionMade = true;
    }
    // The pages get 25 pixels less than the window. At height 200 the view is 175 high, is painted
    // from row 5 and ends at row 180, exactly where the lower 20-pixel band begins.
    if (m_viewer)
        m_viewer->SetViewSize(m_window->width(), m_window->height() - 25);
}

void CPE_PageThumbPopup::Show(BOOL show)
{
    if (!m_window)
        return;
    if (show) {
        m_window->show();
        m_window->raise();
        m_window->update();
        return;
    }
    m_window->hide();
    // Forgets the page and the place, which the early returns in SetPage and Place compare
    // against.
    m_window->SetShownPage(-1);
    m_lastRect = QRect();
}
