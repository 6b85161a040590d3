/*
 * Draws the pages of one pane and keeps a record per page in step with the document. The page
 * viewer lays out and renders; its callbacks come in through a small handler object, start the
 * timers that carry rendering on in steps, and post messages that later refresh page visibility
 * and the navigation panels. A paint takes the viewer's current bitmap, puts overlays, tool
 * drawing, caret and XOR figures over it, and brings the result to the screen. AttachView must run
 * before CreateWindowIn, because the viewer is built from the document. The record vector has one
 * slot per page in document order, so the methods that insert, remove, reorder, replace or swap
 * slots finish by reloading the viewer's pages.
 */
#include "view/page_wnd.h"
#include "view/xor_figures.h"
#include "viewer/text_select.h"

#include "document/annot.h"
#include "document/core_entry.h"
#include "document/document_impl.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "host/input_method.h"
#include "host/preferences.h"
#include "host/tool.h"
#include "pdfcore/boundary.h"
#include "pdfcore/navigation.h"
#include "platform/doc_message_ctrl.h"
#include "platform/prompts.h"
#include "view/accessibility.h"
#include "view/auto_scroll.h"
#include "view/doc_view_impl.h"
#include "view/page_container.h"
#include "view/page_num_view.h"
#include "view/page_record.h"
#include "view/page_view.h"
#include "view/page_wnd_pageops.h"
#include "view/splitter.h"
#include "view/thumb_popup.h"
#include "view/view.h"
#include "viewer/page_viewer.h"
#include "viewer/text_page.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRegion>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

using namespace qx::view;
using qx::pdfcore::IntRect;
using qx::platform::LParam;
using qx::platform::LResult;
using qx::platform::MessageId;
using qx::platform::WParam;

// The receiver of the page viewer's callbacks.
class CPE_RenderEventHandler : public IPDE_ViewerEventHandler {
public:
    explicit CPE_RenderEventHandler(CPE_Preview* window)
        : m_window(window)
    {}
    void OnBitmapCreated(QImage* bitmap) override { m_window->fillWorkspace(bitmap); }
    void OnDrawPageBackground(QImage* bitmap, IPDE_ToRenderPage* page) override
    {
        m_window->drawPageFrame(bitmap, page);
    }
    void OnPageVisibility(IPDE_ToRenderPage* page, BOOL visible) override
    {
        if (page)
            m_window->onPageShown(page->GetPageIndex(), visible);
    }
    void OnPagesQueued() override { m_window->OnRenderStarted(); }
    void OnRenderingFinished() override { m_window->OnRenderFinished(); }
    void OnFitZoomChanged(int) override { m_window->onLayoutChanged(); }
    void OnCurrentPageChanged(int page) override { m_window->onCurrentPageChanged(page); }
    void OnPageReadInPart(int page, const QString& message) override
    {
        m_window->onPageReadInPart(page, message);
    }

private:
    // Not owned. The window takes this handler off the viewer before it deletes it, so the pointer
    // outlives every callback.
    CPE_Preview* m_window;
};

namespace {

// A Windows colour value (red in the low byte) as 0xRRGGBB.
std::uint32_t fromColorRef(std::uint32_t c)
{
    // The outer bytes change places, the middle one stays and a top byte is dropped: 0x00FF8040
    // (red 0x40, green 0x80, blue 0xFF) becomes 0x4080FF.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

CPE_Preview::CPE_Preview()
    : m_input(std::make_unique<CPE_PageWndInput>(this))
{
    // Qt does not erase the window before a paint; the page picture brings its own workspace fill,
    // and erasing first would only flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends mouse moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    m_input->SetWheelLines(QApplication::wheelScrollLines());
    qx::view::InstallAccessibleFactory();
    m_inputMethod = std::make_unique<CPDE_InputMethod>(this);
    // The window is the context object, so the connection ends with it. The lambda uses
    // m_inputMethod without a check, which is why that is created first.
    connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, this,
        [this] { m_inputMethod->OnInputLanguageChange(QGuiApplication::inputMethod()->locale()); });
}

void CPE_Preview::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_inputMethod->OnInputMethodEvent(event))
        CPE_ViewWnd::inputMethodEvent(event);
}

QVariant CPE_Preview::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // An invalid QVariant means that the input method has no answer of its own; the base class
    // then gives one.
    const QVariant answer = m_inputMethod->Query(query);
    return answer.isValid() ? answer : CPE_ViewWnd::inputMethodQuery(query);
}

// The order matters. Page-operation notices stop first, so that none reaches a half-dismantled
// window; the open page is closed while its record still exists; the viewer lets go of the handler
// before it is released, and the handler is deleted last. m_ownProvider, a member, is destroyed
// only after this body and so outlives the window's use of the viewer.
CPE_Preview::~CPE_Preview()
{
    listenToPageOperations(false);
    if (GetPageCount() > 0)
        if (PageRecord* record = GetPageRecord(m_openPage))
            record->Close();
    if (IPDE_App* app = GetApp())
        if (IReader_ViewChangeListener* listener = app->GetViewChangeListener())
            listener->OnViewChange();
    freeRecords();
    ForgetTransitionSnapshot();
    if (m_viewer) {
        m_viewer->SetEventHandler(nullptr);
        m_viewer->Release();
        m_viewer = nullptr;
    }
    delete m_eventHandler;
}

// Empties the slots but keeps their number, so GetPageRecord can make a record again on the next
// request. freeRecords drops the slots as well, after which each lookup gives null.
void CPE_Preview::closeRecords()
{
    forgetTextLinks();
    // A reference to the slot, so that the vector itself gets the null and not a copy of the
    // pointer.
    for (PageRecord*& record : m_pageRecords) {
        if (record) {
            record->CloseDown();
            delete record;
            record = nullptr;
        }
    }
}

void CPE_Preview::freeRecords()
{
    closeRecords();
    m_pageRecords.clear();
}

// ---- Structure ----

IPDE_PEDocument* CPE_Preview::GetDocument()
{
    return m_document ? m_document->GetFacade() : nullptr;
}

IPDE_DocView* CPE_Preview::GetDocView()
{
    return m_view ? m_view->GetDocView() : nullptr;
}

IPDE_App* CPE_Preview::GetApp()
{
    return qx::host::ProcessApp();
}

IPDE_PEPage* CPE_Preview::GetPage(int page) const
{
    CPE_DocumentImpl* doc = m_document ? m_document->GetFacade() : nullptr;
    // Null without a document or for an index outside 0 to count - 1, so callers may pass the -1
    // of a missed hit test.
    return doc && page >= 0 && page < doc->GetPageCount() ? doc->GetPage(page) : nullptr;
}

int CPE_Preview::GetPageCount() const
{
    CPE_DocumentImpl* doc = m_document ? m_document->GetFacade() : nullptr;
    return doc ? doc->GetPageCount() : 0;
}

// A null view leaves the window without a document: the page count is 0, there are no slots, and
// page operations are no longer listened to.
void CPE_Preview::AttachView(CPE_View* view)
{
    m_view = view;
    m_document = view ? view->GetDocument() : nullptr;
    m_pageRecordCount = GetPageCount();
    // A page's record (and its page view) is made when the page is first shown or asked for.
    m_pageRecords.assign(size_t(m_pageRecordCount), nullptr);
    listenToPageOperations(m_document != nullptr);
    UpdatePageIndicator();
}

// The window must be attached to its view by now: the scroll bars are looked up through m_view,
// and CreateViewer gives up without a document. The child window is created first, as the viewer
// takes over its width and height.
void CPE_Preview::CreateWindowIn(CPE_ShowView* container, const QRect& rect, int id)
{
    m_container = container;
    CreateChild(container, QStringLiteral("QELPDEditor"), rect, id);
    SetScrollBarCtrls(CPE_Splitter::ScrollBarCtrlOf(m_view, SB_HORZ),
        CPE_Splitter::ScrollBarCtrlOf(m_view, SB_VERT));
    auto* tip = new CPE_DocMessageCtrl(this);
    tip->setObjectName(QStringLiteral("PageSizeTip"));
    tip->hide();
    m_pageSizeTip = tip;
    CreateViewer();
    m_pageNumberBadge = new CPE_PageNumView(this);
    m_pageNumberBadge->Create();
}

// Does nothing when a viewer exists. When there is no document or no content provider it returns
// quietly and m_viewer stays null, which is why other methods test it.
void CPE_Preview::CreateViewer()
{
    if (m_viewer)
        return;
    IPDE_PEDocument* doc = GetDocument();
    if (!doc)
        return;
    // The document's own provider is preferred; otherwise one is built over the PDF document and
    // kept in m_ownProvider, since the viewer is handed only a plain pointer to it.
    IPDE_ViewerContentProvider* provider = doc->GetRenderContentProvider();
    if (!provider && doc->GetPDFDocument()) {
        m_ownProvider =
            std::make_unique<qx::viewer::DocumentContentProvider>(*doc->GetPDFDocument());
        provider = m_ownProvider.get();
    }
    if (!provider)
        return;
    // Errors left from earlier work are dropped, so that the report below speaks only of what
    // creating the viewer ran into.
    qx::pdfcore::clearBoundaryError();
    m_viewer = ::CreateViewer(provider, 0, m_largeDocOption, m_largeDocThreshold);
    // A page the viewer could not read for its size is told of once, as a page the document
    // cannot load is.
    qx::document::ReportNotedCoreError(doc);
    if (!m_viewer)
        return;
    // The handler is set after the settings, so the window gets no callbacks from this first
    // setup, and before the view size, so it is listening when the viewer learns that size.
    InitViewerSettings();
    m_eventHandler = new CPE_RenderEventHandler(this);
    m_viewer->SetEventHandler(m_eventHandler);
    m_viewer->SetViewSize(width(), height());
}

void CPE_Preview::InitViewerSettings()
{
    const CPE_Preferences& prefs = thePreferences();
    m_viewer->SetDisplaySettings(0, prefs.zoomMode, prefs.displayMode, 2, 0, 8, 8, 0, 0, 8, 0, 0, 0,
        0, prefs.defaultZoom, kMaxZoom, kMinZoom, 0, 0);
    ViewerRenderOptions* options = m_viewer->GetRenderOptions();
    options->backColor = 0xFFFFFF;
    options->foreColor = 0;
    options->flags |= 1;
    options->colorMode = 1;
}

// ---- Painting ----

namespace {
// A local static is constructed on first use, so the source can be set at any time, even during
// static initialisation. All page windows share it.
std::function<QColor()>& workspaceColorSource()
{
    static std::function<QColor()> source;
    return source;
}
}  // namespace

void qx::view::SetWorkspaceColorSource(std::function<QColor()> source)
{
    workspaceColorSource() = std::move(source);
}

// The colour comes from the source if that gives a valid one, else from the palette. In full
// screen the preference overrides both, except for an embedded document.
void CPE_Preview::fillWorkspace(QImage* bitmap)
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* doc = GetDocument();
    QColor color = workspaceColorSource() ? workspaceColorSource()() : QColor();
    if (!color.isValid())
        color = QApplication::palette().color(QPalette::Dark);
    if (app && app->IsFullScreen() && !(doc && doc->IsEmbedded()))
        color = QColor::fromRgb(fromColorRef(std::uint32_t(thePreferences().fullScreenBgColor)));
    // A translucent fill would make the rendered bitmap let through what lies beneath it.
    color.setAlpha(255);
    bitmap->fill(color);
}

void CPE_Preview::drawPageFrame(QImage* bitmap, IPDE_ToRenderPage* page)
{
    if (!bitmap || !page)
        return;
    IntRect r;
    page->GetPageRect(r, 0);
    // The bitmap is drawn at the window's origin, so its coordinates are the window's own and the
    // client area starts at 0, 0.
    const IntRect client {0, 0, width(), height()};
    QPainter dc(bitmap);
    for (int kind = 1; kind <= 4; ++kind)
        DrawPageBorderEdge(dc, r, client, kind);
}

// The number is registered once and kept. Registering on each call would give a new number every
// time, and event() would never recognise the posted event.
QEvent::Type CPE_Preview::recalcSizesEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Gives an image that shares the pixels of the window's backing image, without a copy, or a null
// image when direct drawing is not possible. The result points into memory owned by Qt and may be
// used only during the current paint.
QImage CPE_Preview::windowPixels(const QRegion& region)
{
    // A painter of this window draws into the window's image at its place there.
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    // Several rectangles are refused because Paint clips to their bounding box only, and a painter
    // on the raw pixels would not have Qt's clipping to the exact region.
    if (!device || device->devType() != QInternal::Image || region.rectCount() != 1)
        return {};
    auto* image = static_cast<QImage*>(device);
    // The offset is the negated position of the window in the image: with (-10, -20) the area
    // starts at (10, 20), and the first pixel lies 20 lines and 40 bytes into the buffer.
    const QRect area(-offset, size());
    // Each condition protects the pointer arithmetic below: four bytes a pixel, one image pixel
    // per window pixel, and the area wholly inside the image. The image must also be unshared,
    // because bits() on a shared one makes a copy and the drawing would never reach the window.
    if ((image->format() != QImage::Format_RGB32 &&
            image->format() != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1 || devicePixelRatio() != 1 || !image->isDetached() ||
        !image->rect().contains(area))
        return {};
    // Opaque pixels of either format read alike as premultiplied ones.
    return QImage(image->bits() + area.y() * image->bytesPerLine() + area.x() * 4, area.width(),
        area.height(), image->bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
}

void CPE_Preview::paintEvent(QPaintEvent* event)
{
    // Tells OnRenderFinished that it runs inside a paint, so that it holds the page-size reading
    // back until this paint has ended.
    m_inPaintEvent = true;
    m_windowPixels = windowPixels(event->region());
    Paint(this, event->rect());
    // The shared pixels belong to this paint alone; a later call of Paint for another target must
    // not find them.
    m_windowPixels = QImage();
    m_inPaintEvent = false;
    // The page-size reading held back for this paint starts once the paint is flushed, after
    // the events waiting then.
    if (std::exchange(m_recalcAfterPaint, false))
        QCoreApplication::postEvent(this, new QEvent(recalcSizesEvent()), Qt::LowEventPriority);
}

// The text caret of the view (a vertical bar at its page rectangle), placed anew each paint so
// that it follows scrolling and zooming.
void CPE_Preview::paintCaret(QPainter& dc, CPE_DocViewImpl* view)
{
    const PDE_CaretInfo* caret = view ? view->GetCaretInfo() : nullptr;
    if (!caret || !caret->visible)
        return;
    IPDE_PageView* pv = GetPageView(caret->pageIndex);
    qx::pdfcore::IntRect r;
    if (!pv ||
        !pv->PageRectToDevice(
            qx::pdfcore::Rect {caret->left, caret->bottom, caret->right, caret->top}, &r))
        return;
    // Page y runs upwards and device y downwards, so the corners can arrive swapped. At a small
    // zoom the bar may round to nothing, hence the minimum of 1: x 50 to 50 and y 120 to 108 give
    // a bar at (50, 108), 1 wide and 12 high.
    const int x = std::min(r.x0, r.x1);
    const int top = std::min(r.y0, r.y1);
    const int height = std::max(1, std::abs(r.y1 - r.y0));
    const int width = std::max(1, std::abs(r.x1 - r.x0));
    dc.fillRect(QRect(x, top, width, height), Qt::black);
}

// Null as soon as the application no longer counts the document as open, so that painting and
// rendering ahead stop while it is being closed.
IPDE_PEDocument* CPE_Preview::openDocument()
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* doc = documentOrNull();
    return app && doc && app->IsDocumentOpen(doc) ? doc : nullptr;
}

// Draws the clip either straight into the window's pixels or through the back buffer, with the
// same sequence of steps in both cases. Without an open document, a viewer or a position in the
// document it leaves the target untouched.
void CPE_Preview::Paint(QPaintDevice* target, const QRect& clipBox)
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* doc = openDocument();
    IPE_HostEvents* events = qx::host::HostEvents(app);
    if (!events || !doc || !m_viewer)
        return;
    if (rect().isEmpty() || !m_positioned)
        return;
    if (m_transitionState == 2) {
        // A transition draws: the screen shows its picture.
        if (m_screenImage) {
            QPainter screen(target);
            screen.drawImage(clipBox.topLeft(), *m_screenImage, clipBox);
        }
        return;
    }
    const QRect clip = clipBox.intersected(rect());
    if (clip.isEmpty())
        return;
    IPDE_DocView* docView = GetDocView();
    auto* viewImpl = dynamic_cast<CPE_DocViewImpl*>(docView);
    // Asking for the bitmap can complete the page, in which case OnRenderFinished runs inside this
    // paint. It may also give null; the overlays are then drawn alone.
    QImage* bitmap = m_viewer->GetRenderedBitmap(viewImpl ? viewImpl->GetViewValue() : 1);
    const bool opaque = bitmap && !bitmap->hasAlphaChannel();
    // Both paths below use this sequence. The caret and the XOR figures come after the end-draw
    // event, so that nothing drawn by its listeners covers them.
    auto draw = [&](QPainter& dc) {
        events->FireBeginDraw(docView, &dc);
        if (bitmap)
            dc.drawImage(0, 0, *bitmap);
        DrawOverlays(dc);
        if (IPDE_Tool* tool = app->GetCurrentTool())
            tool->Draw(GetPageView(m_currentPage), &dc, &dc, 0);
        events->FireEndDraw(docView, &dc);
        paintCaret(dc, viewImpl);
        qx::view::PaintXorFigures(dc, this);
    };
    // An opaque page picture that covers the clip leaves nothing of the back buffer to show: the
    // page and what goes over it are drawn straight into the window's pixels, one copy of the
    // page. The full-screen view keeps its picture of the screen from the back buffer.
    if (target == this && !m_windowPixels.isNull() && opaque && bitmap->rect().contains(clip) &&
        !inFullScreenView()) {
        {
            QPainter dc(&m_windowPixels);
            dc.setClipRect(clip);
            draw(dc);
        }
        // This path does not update the kept screen picture, which would now be out of date.
        m_screenImage.reset();
        return;
    }
    // One back buffer of the window's size; a paint rewrites only its clip box.
    if (m_backBuffer.size() != size())
        m_backBuffer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // A newly made QImage has undefined pixels. Only the clip is copied out below, and by then
    // each pixel of it has been cleared or covered by the page.
    QImage& memory = m_backBuffer;
    {
        QPainter dc(&memory);
        dc.setClipRect(clip);
        // An opaque rendered bitmap hides what it covers; only the rest of the clip is cleared.
        const QRect covered = opaque ? clip.intersected(bitmap->rect()) : QRect();
        // Filling with transparent in the usual SourceOver mode changes nothing; Source replaces
        // the pixels. With a clip of 100 by 50 and an opaque bitmap of 80 by 50, only the strip of
        // 20 by 50 beside it is cleared.
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : QRegion(clip).subtracted(QRegion(covered)))
            dc.fillRect(r, Qt::transparent);
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
        draw(dc);
    }
    // The painter on the back buffer has gone out of scope here, so its drawing is complete before
    // the image is read.
    QPainter screen(target);
    screen.drawImage(clip.topLeft(), memory, clip);
    keepScreenImage(memory, clip);
}

// Goes through the record slots directly, not through GetPageRecord, so that a paint makes no
// records for pages that were never shown. On each page the highlights lie lowest, then the text
// selection, then the annotations. The ruler part reads the zoom from m_viewer, which must exist;
// Paint returns earlier without one.
void CPE_Preview::DrawOverlays(QPainter& dc)
{
    IPDE_PEDocument* doc = GetDocument();
    IReader_TextSelectTool* selection = doc ? doc->GetTextSelectTool() : nullptr;
    for (int i = 0; i < int(m_pageRecords.size()); ++i) {
        PageRecord* record = m_pageRecords[size_t(i)];
        if (!record || !record->shown)
            continue;
        if (IPDE_PEPage* page = record->GetPage(); page && !page->IsParsed())
            page->ParsePage();
        record->DrawHighlights(dc);
        CFX_RectArray selected;
        if (selection && selection->GetPageSelectionRects(i, selected) && !selected.empty()) {
            // The selection rectangles are joined into one region first; blended one by one,
            // overlapping ones would darken twice where they meet.
            QRegion region;
            record->AddRectsToRegion(selected, region);
            record->BlendRegion(dc, region);
        }
        record->DrawAnnots(dc);
    }
    if (m_container && m_container->GetRulerVisible()) {
        // The rulers count from the top left corner of the current page, so their origins are set
        // anew at each paint to follow scrolling.
        IntRect r;
        if (PageRecord* record = GetPageRecord(m_currentPage))
            record->GetPageRect(r);
        m_container->SetRulerOrigins(r.x0, r.y0);
        m_container->SetRulerZoom(m_viewer->GetZoom());
        m_container->PaintRulerCorner();
    }
    if (m_container)
        m_container->ResetRulerMarks();
    drawViewOverlays(dc);
}

// ---- Progressive rendering ----

void CPE_Preview::startTimerOnce(int id, int ms)
{
    // Ticks arrive in OnTimerTick, where the cases that do one-time work stop their own timer.
    setWindowTimer(qx::platform::TimerId(id), ms,
        [this](qx::platform::TimerId timer) { OnTimerTick(int(timer)); });
}

void CPE_Preview::stopTimer(int id)
{
    killWindowTimer(qx::platform::TimerId(id));
}

// Called when the viewer has pages waiting. The render timer has no delay, so drawing begins once
// the event loop runs; the view history is pushed half a second later, and only if an entry is
// pending by then.
void CPE_Preview::OnRenderStarted()
{
    startTimerOnce(kTimerRender, 0);
    startTimerOnce(kTimerHistory, 500);
    IPDE_App* app = GetApp();
    if (IReader_ViewChangeListener* listener = app ? app->GetViewChangeListener() : nullptr)
        listener->OnViewChange();
    m_rendering = 1;
    if (IPDE_PEDocument* doc = GetDocument())
        doc->SetPageState(0, 1);
    if (m_document)
        m_document->renderedOnce = 1;
}

void CPE_Preview::OnRenderFinished()
{
    stopTimer(kTimerRender);
    // Posted, not called: this can run inside a rendering step or a paint, where opening and
    // closing pages or telling the panels would interfere with it.
    postMessage(kMsgPageVisibility);
    postMessage(kMsgNavigationPanels);
    m_rendering = 0;
    // The state is taken from the document and not simply cleared, as it may still report
    // rendering after this window has finished.
    if (IPDE_PEDocument* doc = GetDocument())
        doc->SetPageState(0, doc->IsRendering());
    if (!m_firstRenderDone) {
        m_firstRenderDone = true;
        // The callback is taken out before it is called, so it runs once even if it sets off
        // another rendering.
        if (std::function<void()> callback = std::exchange(m_firstRenderCallback, nullptr))
            callback();
    }
    // After the first page's news: reading every page's size waits until the page is shown,
    // painted on the screen when the window is (a hidden one starts at once). A page finished
    // inside a paint waits for that paint's end.
    if (m_largeDocOption && GetPageCount() >= m_largeDocThreshold && !m_sizesRecalculated) {
        if (m_inPaintEvent) {
            m_recalcAfterPaint = true;
        } else if (isVisible()) {
            // The flag is set before update(), so that the paint requested here finds it and posts
            // the reading at its end.
            m_recalcAfterPaint = true;
            update();
        } else {
            startTimerOnce(kTimerRecalcSizes, 0);
        }
    }
}

void CPE_Preview::RenderAhead()
{
    // A window not shown paints nothing that would take the pictures up.
    if (m_firstRenderDone || m_rendering || !m_viewer || !isVisible() || rect().isEmpty() ||
        !m_positioned || m_transitionState == 2)
        return;
    if (!openDocument())
        return;
    // Only a progressive picture: the tiles draw on their threads and the paint takes them up.
    auto* viewImpl = dynamic_cast<CPE_DocViewImpl*>(GetDocView());
    const int progressive = viewImpl ? viewImpl->GetViewValue() : 1;
    // The returned bitmap is ignored; the request itself gets the rendering going, and the next
    // paint asks for the picture again. A value of 0 is skipped.
    if (progressive)
        m_viewer->GetRenderedBitmap(progressive);
}

// Runs the callback at once when the first rendering is already over. Otherwise it waits, and a
// later call replaces the one that was waiting.
void CPE_Preview::SetFirstRenderCallback(std::function<void()> callback)
{
    if (m_firstRenderDone) {
        if (callback)
            callback();
        return;
    }
    m_firstRenderCallback = std::move(callback);
}

void CPE_Preview::OnTimerTick(int id)
{
    switch (id) {
    case kTimerHistory:
        // The timer stops after one tick whether or not an entry was pending, so an idle window
        // does not keep waking up.
        if (m_historyPending && m_viewer) {
            m_viewer->PushViewHistory();
            m_historyPending = 0;
        }
        stopTimer(id);
        break;
    case kTimerAutoScroll:
        if (m_autoScroll)
            m_autoScroll->Tick();
        break;
    // This case does not stop its timer, also when the pane gives way to an earlier one;
    // OnRenderFinished does that.
    case kTimerRender:
        // The panes of a split window render one after another.
        if (const CPE_Splitter* splitter = CPE_Splitter::Of(this);
            splitter && splitter->IsEarlierPaneRendering(this))
            break;
        if (m_viewer)
            m_viewer->ContinueRendering();
        // repaint() draws now instead of queuing a paint, so each step's progress is visible
        // before the next tick adds to it.
        update();
        repaint();
        break;
    case kTimerTransition:
        stopTimer(id);
        m_advanceMs = 0;
        postCommandToView(kCmdNextPage);
        break;
    case kTimerHandNext:
    case kTimerHandPrev:
        stopTimer(id);
        if (IPE_ViewFrame* frame = MainFrame())
            if (qx::platform::MessageTarget* target = frame->GetCommandTarget())
                target->sendMessage(
                    WM_COMMAND, WParam(id == kTimerHandNext ? kCmdNextPage : kCmdPreviousPage));
        break;
    case kTimerRecalcSizes:
        stopTimer(id);
        recalcSizesStep();
        break;
    case kTimerDragScroll:
        // Ends by itself: once the tool lets go or the pointer is back inside, the next tick stops
        // the timer.
        if (m_input && m_input->IsToolTracking() && !ClientRect().contains(m_lastPointer))
            m_input->RepeatLastMove();
        else
            stopTimer(id);
        break;
    case kTimerHover:
        stopTimer(id);
        if (IPDE_App* app = GetApp())
            if (IPDE_Tool* tool = app->GetCurrentTool())
                if (IPDE_PageView* pv = PageViewAtPoint(m_lastPointer))
                    tool->OnHover(pv, m_lastPointer);
        break;
    default:
        break;
    }
}

// Reads page sizes for a few milliseconds at a time and starts its own timer again until the
// viewer is done. Errors of all slices are gathered in m_recalcError and reported once at the end.
// A missing viewer counts as done, so the run cannot go on for ever.
void CPE_Preview::recalcSizesStep()
{
    // Slices keep the window answering: the first page reaches the screen before the rest of
    // the sizes are read.
    constexpr int kSliceMs = 5;
    if (!m_recalcStarted) {
        m_recalcStarted = true;
        m_recalcError = false;
    }
    // Cleared before each slice, so that an error found afterwards belongs to this slice and not
    // to other work done between two ticks.
    qx::pdfcore::clearBoundaryError();
    const bool done = !m_viewer || m_viewer->RecalcPageSizesFor(kSliceMs);
    if (!qx::pdfcore::lastBoundaryError().isEmpty()) {
        qx::pdfcore::clearBoundaryError();
        m_recalcError = true;
    }
    if (!done) {
        startTimerOnce(kTimerRecalcSizes, 0);
        return;
    }
    m_recalcStarted = false;
    if (std::exchange(m_recalcError, false))
        qx::document::ReportCoreError(GetDocument());
    // Pages found at the sizes they were laid out with stay where they are.
    if (m_viewer && m_viewer->PageSizesChanged())
        postMessage(kMsgRelayout);
    // Together with m_recalcStarted this stops event() and OnRenderFinished from beginning the
    // reading a second time.
    m_sizesRecalculated = 1;
}

void CPE_Preview::relayoutKeepingPoint()
{
    if (!m_viewer)
        return;
    m_viewer->ReloadPages(0);
    const ViewState state = GetViewState();
    GoToPage(state.page, state.x, state.y);
}

void CPE_Preview::notifyNavigationPanels()
{
    // The navigation panels follow the current page; the first-shown event goes out once per
    // document.
    if (IPE_HostLists* lists = qx::host::HostLists(GetApp())) {
        IPDE_PEDocument* doc = GetDocument();
        qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
        // Without a PDF document the loop does not run at all. A panel that has no window for this
        // document is skipped.
        for (int i = 0; pdf && i < lists->CountPanelHandlers(); ++i)
            if (IPDE_PanelHandler* handler = lists->GetPanelHandler(i))
                if (IPDE_PanelWnd* wnd = handler->GetCurrentPanelWnd(pdf))
                    wnd->OnViewChanged(m_currentPage);
    }
    if (m_document && !m_document->firstShownSent) {
        // Set before the event is fired, so that a listener that causes this message again does
        // not get the event twice. The flag lives in the document, so a second pane on it stays
        // quiet too.
        m_document->firstShownSent = 1;
        if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
            events->FireDocumentFirstShown(GetDocView());
    }
}

LResult CPE_Preview::onMessage(MessageId msg, WParam w, LParam l)
{
    switch (msg) {
    case kMsgPageVisibility:
        UpdatePageVisibility();
        return 1;
    case kMsgNavigationPanels:
        notifyNavigationPanels();
        return 1;
    case kMsgRelayout:
        relayoutKeepingPoint();
        return 1;
    case kMsgPageLoaded: {
        auto* page = qx::platform::fromWParam<IPDE_PEPage>(w);
        PageRecord* record = page ? GetPageRecord(page->GetPageIndex()) : nullptr;
        // The event goes out for a null page as well, then with 0 as its shown state.
        if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
            events->FirePageLoaded(page, record ? record->shown : 0);
        return 1;
    }
    case qx::platform::WM_TIMER:
        OnTimerTick(int(w));
        return 0;
    default:
        return CPE_ViewWnd::onMessage(msg, w, l);
    }
}

// ---- Viewer callbacks ----

void CPE_Preview::onPageShown(int page, BOOL shown)
{
    // GetPageRecord makes the record when the page is shown for the first time.
    if (PageRecord* record = GetPageRecord(page))
        record->SetShown(shown);
}

void CPE_Preview::onLayoutChanged()
{
    UpdateScrollBars();
    update();
}

void CPE_Preview::onCurrentPageChanged(int page)
{
    SyncLinkedPane(page, 0, 0);
    UpdateScrollBars();
    update();
    // Draws the new page at once, so that it has been painted before the transition starts.
    repaint();
    PlayPageTransition(page);
}

void CPE_Preview::onPageReadInPart(int page, const QString& message)
{
    // Told once per page while the window lives, not at every rendering of it; after the
    // rendering step, so that no dialog runs inside it.
    if (!m_pagesTold.insert(page).second)
        return;
    // The page index counts from 0, so index 0 is told as page 1. The message is put in last, so
    // that percent signs in it are not taken for places to fill.
    const QString text =
        QStringLiteral("Page %1 could be read only in part; it shows what could be read.\n\n%2")
            .arg(page + 1)
            .arg(message);
    // The window is also the timer's context object: if it is destroyed before the event loop runs
    // again, the call is dropped.
    QTimer::singleShot(0, this, [window = QPointer<CPE_Preview>(this), text] {
        if (window)
            qx::platform::messageBox(
                text, QString(), qx::platform::MB_OK | qx::platform::MB_ICONWARNING, window.data());
    });
}

// ---- Window events ----

void CPE_Preview::resizeEvent(QResizeEvent* event)
{
    QAccessibleEvent moved(this, QAccessible::LocationChanged);
    QAccessible::updateAccessibility(&moved);
    if (!m_viewer)
        return;
    const int top = mapTo(window(), QPoint(0, 0)).y();
    m_viewer->SetViewSize(width(), height());
    if (m_positioned)
        UpdateScrollBars();
    // A bar shown or hidden above the window moves its top edge and keeps its bottom: the
    // pages scroll along, so that they stay where they are on screen, on the page they showed
    // (a page of a single-page layout is not turned by it).
    const QSize old = event ? event->oldSize() : QSize();
    // Example: a bar of 30 pixels above the window goes away, its top moves from 80 to 50 and its
    // height grows from 600 to 630. Both differences are -30, so the bottom edge stood still and
    // the view scrolls by -30. An ordinary resize changes the height without moving the top, and a
    // null event has no valid old size; neither scrolls.
    const int dy = top - m_topInWindow;
    if (m_positioned && m_comeBackPlace.page >= 0)
        showComeBackPlace();
    else if (m_positioned && old.isValid() && old.width() == width() && dy != 0 &&
        old.height() - height() == dy)
        ScrollBy(0, dy, 1);
    m_topInWindow = top;
}

void CPE_Preview::focusInEvent(QFocusEvent* event)
{
    CPE_ViewWnd::focusInEvent(event);
    SetActiveDocView();
}

bool CPE_Preview::event(QEvent* e)
{
    // Every event of the page window (painting, input, its timers) enters here: a core error
    // ends the event, and the document reports itself damaged once.
    bool handled = true;
    qx::document::RunAtEntry(documentOrNull(), [&] {
        if (e->type() == recalcSizesEvent()) {
            // The posted event may arrive when a timer has already begun or finished the reading;
            // it must not start it again.
            if (!m_sizesRecalculated && !m_recalcStarted)
                recalcSizesStep();
            return;
        }
        noteInputState(e);
        // The middle button is only noted here; the press still goes on to the input handler
        // below.
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton)
            OnMiddleButtonDown(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (m_input && m_input->HandleEvent(e))
            return;
        handled = CPE_ViewWnd::event(e);
    });
    // True when the input handler took the event or a core error cut the work short, so that Qt
    // does not pass it on to the parent. Only the base class can make it false.
    return handled;
}

IPDE_PEDocument* CPE_Preview::documentOrNull()
{
    // Even looking up the document can raise a core error. It then counts as no document, since
    // event() asks for it before its own guard is in place.
    return qx::pdfcore::coreCall<IPDE_PEDocument*>(nullptr, [this] { return GetDocument(); });
}

// ---- Input host ----

IPDE_PageView* CPE_Preview::PageViewAtPoint(const QPoint& pt)
{
    // A point beside all pages has index -1, for which GetPageView gives null.
    return GetPageView(PageIndexAtPoint(pt.x(), pt.y()));
}

void CPE_Preview::SetMouseCapture(bool capture)
{
    // Qt lets only a visible widget grab the mouse.
    if (!isVisible())
        return;
    if (capture)
        grabMouse();
    else
        releaseMouse();
}

// Joins the buttons Qt reports with those noted from the input events. One button is answered per
// call, the left before the right: asked for both, it tells only of the left.
bool CPE_Preview::IsButtonDown(unsigned mkButton)
{
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons() | m_inputButtons;
    if (mkButton & MK_LBUTTON)
        return buttons & Qt::LeftButton;
    if (mkButton & MK_RBUTTON)
        return buttons & Qt::RightButton;
    return false;
}

void CPE_Preview::SetActiveDocView()
{
    if (m_view)
        qx::view::SetActiveDocView(GetDocument(), m_view->GetDocView());
}

// Posted messages reach the view once the event loop runs; sendToView waits for the answer.
// Without a view, both do nothing.
void CPE_Preview::postToView(MessageId msg, WParam w)
{
    if (m_view)
        m_view->postMessage(msg, w);
}

void CPE_Preview::sendToView(MessageId msg, WParam w)
{
    if (m_view)
        m_view->sendMessage(msg, w);
}

void CPE_Preview::postCommandToView(int id)
{
    postToView(WM_COMMAND, WParam(id));
}

void CPE_Preview::UpdatePageIndicator()
{
    // The main frame is preferred, with the view's child frame as a fallback. Page index 0 of 12
    // pages is shown as 1 of 12.
    IPE_ViewFrame* frame = MainFrame();
    if (!frame && m_view)
        frame = m_view->GetChildFrame();
    if (frame)
        frame->UpdatePageIndicator(m_currentPage + 1, GetPageCount());
}

// ---- Page records ----

PageRecord* CPE_Preview::GetPageRecord(int page)
{
    if (m_pageRecords.empty() || page < 0 || page >= int(m_pageRecords.size()))
        return nullptr;
    // A reference, so that the new record is stored in the vector. When the document gives no page
    // the slot stays null, and the next request tries again.
    PageRecord*& slot = m_pageRecords[size_t(page)];
    if (!slot)
        if (IPDE_PEPage* facade = GetPage(page))
            slot = new PageRecord(this, facade);
    return slot;
}

IPDE_PageView* CPE_Preview::GetPageView(int page)
{
    PageRecord* record = GetPageRecord(page);
    return record ? record->pageView : nullptr;
}

int CPE_Preview::PageIndexAtPoint(int x, int y)
{
    // Only pages that already have a record can be hit. Where two overlap, the lower index wins.
    for (int i = 0; i < int(m_pageRecords.size()); ++i)
        if (PageRecord* record = m_pageRecords[size_t(i)]; record && record->HitTest(x, y, 1))
            return i;
    return -1;
}

void CPE_Preview::ResetPages()
{
    // The popup may show a page that has moved or gone, so it is closed before the pages are laid
    // out again.
    m_thumbPopup.reset();
    if (m_viewer)
        m_viewer->ReloadPages(1);
}

// The window takes over the records passed in; they must already carry their own page index,
// because only those behind them are renumbered. The document must hold the new pages by now, as
// the count is read from it. Inserting 2 records at 1 among 5 moves the old indexes 1 to 4 to 3 to
// 6. An index equal to the size appends.
void CPE_Preview::InsertPageRecords(int at, const std::vector<PageRecord*>& records)
{
    forgetTextLinks();
    m_pageRecordCount = GetPageCount();
    if (at < 0 || at > int(m_pageRecords.size()))
        throw std::invalid_argument("page record index");
    m_pageRecords.insert(m_pageRecords.begin() + at, records.begin(), records.end());
    for (size_t i = size_t(at) + records.size(); i < m_pageRecords.size(); ++i)
        if (m_pageRecords[i])
            m_pageRecords[i]->pageIndex += int(records.size());
    ResetPages();
}

// Renumbers what lies behind the gap before making it. Removing 2 of 5 pages from index 1 turns
// the indexes 3 and 4 into 1 and 2, then slots 2 and 1 are erased. With reload false the caller
// has to reload the viewer's pages.
void CPE_Preview::RemovePageRecords(int first, int count, BOOL reload)
{
    forgetTextLinks();
    if (first < 0 || count < 0 || first + count > int(m_pageRecords.size()))
        throw std::invalid_argument("page record index");
    for (int i = first + count; i < m_pageRecordCount && i < int(m_pageRecords.size()); ++i)
        if (m_pageRecords[size_t(i)])
            m_pageRecords[size_t(i)]->pageIndex -= count;
    m_pageRecordCount = GetPageCount();
    // From the back, so that erasing a slot does not shift those still to be erased.
    for (int i = first + count - 1; i >= first; --i) {
        if (PageRecord* record = m_pageRecords[size_t(i)]) {
            record->CloseDown();
            delete record;
        }
        m_pageRecords.erase(m_pageRecords.begin() + i);
    }
    if (reload)
        ResetPages();
}

// The position counts in the order before the move, and the page indexes must be ascending, since
// they are taken out from the last to the first. With A B C D E, pages 0 and 1 and position 4,
// taking out B and then A lowers the position to 2, and the result is C D A B E.
void CPE_Preview::ReorderPageRecords(int at, const std::vector<int>& pages)
{
    forgetTextLinks();
    if (at < 0 || at > int(m_pageRecords.size()))
        return;
    std::vector<PageRecord*> moved(pages.size(), nullptr);
    for (int k = int(pages.size()) - 1; k >= 0; --k) {
        const int index = pages[size_t(k)];
        if (index < 0 || index >= int(m_pageRecords.size()))
            throw std::invalid_argument("page record index");
        moved[size_t(k)] = m_pageRecords[size_t(index)];
        m_pageRecords.erase(m_pageRecords.begin() + index);
        if (index < at)
            --at;
    }
    m_pageRecords.insert(m_pageRecords.begin() + at, moved.begin(), moved.end());
    // A move can shift records on both sides of the gap, so all are numbered anew.
    for (size_t i = 0; i < m_pageRecords.size(); ++i)
        if (m_pageRecords[i])
            m_pageRecords[i]->pageIndex = int(i);
    ResetPages();
}

// The number of slots stays the same and nothing is renumbered, so each new record must carry the
// index of its slot. The window owns the new records from here on; the old ones are closed down
// and deleted.
void CPE_Preview::ReplacePageRecords(int first, const std::vector<PageRecord*>& records)
{
    forgetTextLinks();
    for (size_t k = 0; k < records.size(); ++k) {
        const size_t i = size_t(first) + k;
        if (i >= m_pageRecords.size())
            throw std::invalid_argument("page record index");
        if (PageRecord* old = m_pageRecords[i]) {
            old->CloseDown();
            delete old;
        }
        m_pageRecords[i] = records[k];
    }
    ResetPages();
}

void CPE_Preview::SwapPageRecords(int a, int b)
{
    forgetTextLinks();
    const int n = int(m_pageRecords.size());
    if (a < 0 || b < 0 || a >= n || b >= n)
        return;
    PageRecord* ra = m_pageRecords[size_t(a)];
    PageRecord* rb = m_pageRecords[size_t(b)];
    if (ra && rb)
        std::swap(ra->pageIndex, rb->pageIndex);
    std::swap(m_pageRecords[size_t(a)], m_pageRecords[size_t(b)]);
    ResetPages();
    const qx::pdfcore::Rect visible = GetVisiblePageRect(0);
    IPDE_PEDocument* doc = GetDocument();
    // When neither swapped page is the first, the view goes back to the part of page 0 that was
    // visible, as an XYZ destination of left, top and zoom. Page y runs upwards, so the top is y1:
    // a visible area from (0, 300) to (600, 800) at zoom 1.5 gives 0, 800, 1.5. In other cases
    // page 0 is simply shown.
    if (a != 0 && b != 0 && !visible.isEmpty() && doc && doc->GetPDFDocument() && m_viewer) {
        qx::pdfcore::Destination dest;
        dest.pageIndex = 0;
        dest.kind = "XYZ";
        dest.params = {visible.x0, visible.y1, m_viewer->GetZoom()};
        // A core error while building the destination gives a null object, and page 0 is shown
        // without one.
        const qx::pdfcore::Object array = qx::pdfcore::coreCall(qx::pdfcore::Object(),
            [&] { return qx::pdfcore::destinationObject(*doc->GetPDFDocument(), dest); });
        if (array.isNull())
            ShowPage(0, 1);
        else
            GoToDestination(array);
    } else {
        ShowPage(0, 1);
    }
}

void CPE_Preview::SetCurrentPage(int page)
{
    // Closing or opening a page can lead back here; such a nested call is ignored until the change
    // is complete.
    if (m_pageChanging)
        return;
    const int previous = m_currentPage;
    // m_openPage is the page whose record was last opened, kept apart from the current page so
    // that each Open is matched by one Close. The old page is closed while it is still the current
    // one.
    if (page != m_openPage) {
        m_pageChanging = 1;
        if (PageRecord* old = GetPageRecord(m_openPage))
            old->Close();
        m_currentPage = page;
        if (PageRecord* record = GetPageRecord(page))
            record->Open();
        m_openPage = page;
        m_pageChanging = 0;
    } else {
        m_currentPage = page;
    }
    IPDE_PEDocument* doc = GetDocument();
    // Only the document's active view tells of the change, and only of a real one, so a second
    // pane does not send the page box to its own page.
    if (doc && m_view && doc->GetCurrentDocView() == GetDocView() && page != previous) {
        postToView(kMsgPageChanged, WParam(page));
        // The page box of a shown document follows every change of its current page.
        if (isVisible())
            UpdatePageIndicator();
    }
}

void CPE_Preview::UpdatePageVisibility()
{
    // Without a viewer the page is -1, which no record matches, so the current page stays as it
    // is.
    const int current = m_viewer ? m_viewer->GetCurrentPage() : -1;
    for (int i = 0; i < m_pageRecordCount && i < int(m_pageRecords.size()); ++i) {
        PageRecord* record = m_pageRecords[size_t(i)];
        if (!record)
            continue;
        record->UpdateVisibility();
        // The viewer's current page is taken over only while its record is shown; until then the
        // former one stays open.
        if (record->shown && record->pageIndex == current)
            SetCurrentPage(current);
    }
    if (m_document)
        m_document->visibilityUpdated = 1;
}

// A null subtype stands for annotations of every kind. Only pages now shown are looked at, as
// nothing of the others is on the screen.
void CPE_Preview::InvalidateAnnotsOfSubtype(const QByteArray* subtype)
{
    IPDE_App* app = GetApp();
    auto* drawer = dynamic_cast<IPE_AnnotViewDrawer*>(app ? app->GetAnnotHandlerMgr() : nullptr);
    if (!drawer)
        return;
    for (PageRecord* record : m_pageRecords) {
        IPDE_PEPage* page = record && record->shown ? record->GetPage() : nullptr;
        if (!page)
            continue;
        // This takes no subtype: the boxes of the whole page are invalidated, even when only one
        // kind is repainted below.
        record->InvalidateAnnotBoxes();
        for (int i = 0; i < page->CountAnnots(); ++i) {
            CReader_Annot* annot = page->GetAnnot(i);
            if (!annot || (subtype && annot->GetSubtype() != *subtype))
                continue;
            IntRect box;
            drawer->GetViewBBox(box, record->pageView, annot);
            // Queues just the annotation's box; Qt gathers the boxes of one run into a single
            // paint.
            update(QRect(box.x0, box.y0, box.width(), box.height()));
        }
    }
}
