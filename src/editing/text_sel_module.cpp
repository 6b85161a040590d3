/*
 * Plugs text selection into the host. Load installs a factory through which documents get a
 * DocumentEngine, which reads its document through a DocumentAdapter. Mouse and key input reaches
 * the tool handler, which finds the engine by page view or active document and passes the event
 * on; the engine calls back through the adapter for pages, caret, cursor, menu and progress. The
 * object a document holds as its text selection is the engine itself, so the selection handler
 * casts it back to copy or clear, and the adapter's m_clearing flag stops a clear from running in
 * a circle.
 */
#include "editing/text_sel_module.h"

#include "document/document_impl.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pdfcore/bitmap_qimage.h"
#include "ui/progress.h"
#include "ui/toolbar.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_view_facade.h"
#include "viewer/text_page.h"
#include "viewer/text_select.h"

#include <QAction>
#include <QByteArray>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

#include <map>
#include <memory>

namespace {

// Names the selection both when it is set and when IsTextSelectionCurrent compares it, so the two
// cannot drift apart.
constexpr char kSelectionName[] = "Text";
constexpr std::uint32_t kPermissionCopy = 16;
constexpr int kDynamicXFA = 1;
constexpr int kButtonImage = 497;

// The engine's view of one document facade. Text pages are made here (the page facades keep
// none) and dropped when the pages change.
class DocumentAdapter : public ITextSelectDocument {
public:
    // The document is borrowed; the adapter must not be used after it is gone.
    explicit DocumentAdapter(IPDE_PEDocument* doc)
        : m_doc(doc)
    {}
    ~DocumentAdapter() override { delete m_progress; }
    DocumentAdapter(const DocumentAdapter&) = delete;
    DocumentAdapter& operator=(const DocumentAdapter&) = delete;
    // Called after construction, because the engine needs the adapter's address first. Until then
    // m_engine is null.
    void SetEngine(IReader_TextSelectTool* engine) { m_engine = engine; }
    // Destroys the stored text pages, so a pointer to one of them must not be used afterwards.
    void ResetTextPages() { m_textPages.clear(); }

    int CountPages() override { return m_doc->GetPageCount(); }
    IReader_TextPage* GetTextPage(int page) override
    {
        // The map is lent to the helper as the store for this document's text pages, and the
        // adapter owns what is in it.
        return DocumentTextPage(m_doc, page, m_textPages);
    }
    ITextSelectPageView* GetPageView(int page) override
    {
        // Picks the view as currentView does; a document without views gives null.
        IPDE_DocView* view = m_doc->GetCurrentDocView();
        if (!view && m_doc->CountDocViews() > 0)
            view = m_doc->GetDocView(0);
        return view ? TextSelectViewOf(view->GetPageView(page)) : nullptr;
    }
    void ClearSelection() override
    {
        // Clearing the document's selection calls OnDeselect, which calls the engine again. The
        // flag stays up for the whole document call, so the nested round ends here or in
        // DocumentEngine::ClearSelection.
        if (m_clearing)
            return;
        m_clearing = true;
        m_doc->ClearSelection(1);
        m_clearing = false;
    }
    bool IsTextSelectionCurrent() override
    {
        // Both parts are needed: the name tells that the selection is text, the pointer that it
        // belongs to this engine.
        return m_doc->GetSelectionHandlerName() == kSelectionName &&
            m_doc->GetSelection() == m_engine;
    }
    // The engine is handed over as an IReader_TextSelectTool pointer, the very type the selection
    // handler casts the object back to. DocumentEngine has another base in front, so passing its
    // own address instead could make that cast point at the wrong place.
    void SetTextSelection() override { m_doc->SetSelection(kSelectionName, m_engine); }
    bool CanCopy() override { return m_doc->CheckPermission(kPermissionCopy) != 0; }
    bool IsDynamicXFA() override { return m_doc->GetXFAType() == kDynamicXFA; }
    Qt::KeyboardModifiers KeyboardModifiers() override
    {
        return QGuiApplication::keyboardModifiers();
    }
    int TrackContextMenu(ITextSelectPageView* view, const QPoint& point, bool copyEnabled) override;
    // The host tells the document event handlers that text is about to be copied.
    void NotifyBeforeCopyText() override
    {
        if (IPDE_App* app = m_doc->GetApp())
            app->NotifyBeforeCopyText(m_doc);
    }
    bool IsClearing() const { return m_clearing; }

    void ShowCaret(int page, const CPDE_TextCaret& caret) override
    {
        // The arguments go in the order left, right, bottom, top; with four plain numbers a swap
        // would go unnoticed.
        if (IPDE_DocView* view = currentView())
            view->ShowCaret(page, caret.left, caret.right, caret.bottom, caret.top);
    }
    void HideCaret() override
    {
        if (IPDE_DocView* view = currentView())
            view->HideCaret();
    }
    QPoint ScrollBy(int dx, int dy) override
    {
        // Starts as (0, 0), so without a view the engine learns that nothing moved.
        QPoint moved;
        if (IPDE_DocView* view = currentView())
            view->ScrollBy(moved, dx, dy);
        return moved;
    }
    void InvalidateRectsInOtherViews(int page, const CFX_RectArray& rects) override
    {
        IPDE_PEPage* pageFacade = m_doc->GetPage(page);
        if (!pageFacade)
            return;
        IPDE_DocView* view = currentView();
        pageFacade->InvalidateRectsInOtherViews(view ? view->GetPageView(page) : nullptr, rects);
    }
    void RepaintPages() override
    {
        IPDE_DocView* view = currentView();
        // update() only schedules the painting, so several calls in a row end in one repaint.
        if (QWidget* window = view ? view->GetHwnd() : nullptr)
            window->update();
    }
    void SetCursor(int kind) override;
    void BeginProgress(int range) override;
    void SetProgressText(const QString& text) override
    {
        // Kept even when no window is up yet, because ProgressStep may create one later and then
        // needs the latest text.
        m_progressText = text;
        if (m_progress)
            m_progress->SetText(text);
    }
    bool ProgressStep(int position) override;
    void EndProgress() override;

private:
    IPDE_DocView* currentView()
    {
        // Falls back to the first view when none is current, so caret, scrolling and cursor still
        // have a target; null when the document has no views.
        IPDE_DocView* view = m_doc->GetCurrentDocView();
        if (!view && m_doc->CountDocViews() > 0)
            view = m_doc->GetDocView(0);
        return view;
    }

    IPDE_PEDocument* m_doc;
    IReader_UIProgress* m_progress = nullptr;
    QElapsedTimer m_progressClock;  // runs from BeginProgress until the window is shown
    int m_progressRange = 0;
    QString m_progressText;
    IReader_TextSelectTool* m_engine = nullptr;
    std::map<int, std::unique_ptr<IReader_TextPage>> m_textPages;
    bool m_clearing = false;
};

// Menu 3111: Copy and Select All, re-texted from the language file, with the modules' "Select"
// additions; their own items run their handlers while the menu is open.
int DocumentAdapter::TrackContextMenu(
    ITextSelectPageView* view, const QPoint& point, bool copyEnabled)
{
    IPDE_App* app = m_doc->GetApp();
    // A cast across to the host's page view interface, which supplies the window. A view that does
    // not implement it gets no menu, and the answer is 0.
    auto* pv = dynamic_cast<IPDE_PageView*>(view);
    QWidget* window = pv ? pv->GetWindow() : nullptr;
    if (!app || !window)
        return 0;
    // The menu lives on the stack, so neither it nor its actions may be kept beyond this call.
    QMenu menu(window);
    menu.setObjectName(QStringLiteral("CopyText"));
    const struct {
        unsigned id;
        const char* text;
    } items[] = {{3112, "Cop&y\tCtrl+C"}, {3113, "Se&lect All\tCtrl+A"}};
    // The English texts are what the items start with; the id goes on each action before
    // LocalizeMenu is called.
    for (const auto& item : items) {
        QAction* action = menu.addAction(QString::fromLatin1(item.text));
        action->setData(int(item.id));
        qx::host::SetMenuCommandId(action, item.id);
    }
    app->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), &menu, 3111);
    // Copy is found by its position, so this comes before the modules add items, after which index
    // 0 may be something else.
    menu.actions().at(0)->setEnabled(copyEnabled);
    if (IReader_UIMgr* ui = app->GetUIMgr())
        ui->FireContextMenuAdditions(&menu, QByteArrayLiteral("Select"));
    // The engine's point is relative to the window, while the menu is placed in screen
    // coordinates.
    const QPoint global = window->mapToGlobal(point);
    return app->ShowContextMenu(&menu, global.x(), global.y(), 1, window, nullptr, 0);
}

// Cursor kinds: 0 arrow, 1 I-beam over text, 2 over the selection, 3 rectangle selection,
// 4 text dragged out of the window. Another tool lent the engine (a previous tool other than
// this one or the hand) keeps its own cursor.
void DocumentAdapter::SetCursor(int kind)
{
    IPDE_App* app = m_doc->GetApp();
    // Without a previous tool the cursor is set as usual.
    if (IPDE_Tool* previous = app ? app->GetPreviousTool() : nullptr) {
        const QByteArray name = previous->GetName();
        if (name != "Select Text" && name != "Hand")
            return;
    }
    IPDE_DocView* view = currentView();
    QWidget* window = view ? view->GetHwnd() : nullptr;
    if (!window)
        return;
    // Indexed by kind, so the order must follow the list above; a kind outside 0 to 4 leaves the
    // cursor alone.
    static constexpr Qt::CursorShape kShapes[] = {
        Qt::ArrowCursor, Qt::IBeamCursor, Qt::ArrowCursor, Qt::CrossCursor, Qt::DragCopyCursor};
    if (kind < 0 || kind >= int(std::size(kShapes)))
        return;
    // Setting the cursor is skipped when it would change nothing, as this may run on each mouse
    // move. The attribute is tested too because cursor() also reports an inherited shape: a window
    // that merely inherits the arrow still needs its own.
    if (!window->testAttribute(Qt::WA_SetCursor) || window->cursor().shape() != kShapes[kind])
        window->setCursor(kShapes[kind]);
}

// Copying: a progress window with a cancel button over the document's window once the work has
// taken a second; what is done sooner shows none.
void DocumentAdapter::BeginProgress(int range)
{
    // Ends a run that was never closed, so its window is not lost. It has to come before start(),
    // since it also invalidates the clock.
    EndProgress();
    m_progressRange = range;
    m_progressText.clear();
    m_progressClock.start();
}

// Called between pieces of work; true means carry on, false that the user cancelled. Before the
// window exists the answer is true, as there is no button to press yet.
bool DocumentAdapter::ProgressStep(int position)
{
    constexpr qint64 kShowAfterMs = 1000;
    constexpr int kPumpIntervalMs = 50;
    if (!m_progress) {
        // A step after 400 ms returns here, one after 1000 ms goes on to create the window. An
        // invalid clock means that no run was begun or that creation was already tried.
        if (!m_progressClock.isValid() || m_progressClock.elapsed() < kShowAfterMs)
            return true;
        // Invalidated before the attempt, so a missing UI manager or a failed CreateProgress is
        // not tried again at each step; the work then runs on without a window.
        m_progressClock.invalidate();
        IPDE_App* app = m_doc->GetApp();
        IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
        if (!ui)
            return true;
        IPDE_DocView* view = currentView();
        m_progress = ui->CreateProgress(view ? view->GetHwnd() : nullptr, 1);
        if (!m_progress)
            return true;
        m_progress->SetRange(0, m_progressRange);
        m_progress->SetPumpInterval(kPumpIntervalMs);
        // Hands over the text that arrived before there was a window.
        if (!m_progressText.isEmpty())
            m_progress->SetText(m_progressText);
    }
    m_progress->SetPos(position);
    // Messages are pumped before the cancel state is read, so that a click made during the last
    // piece of work counts in this step.
    m_progress->PumpMessages();
    return m_progress->IsCancelled() == 0;
}

void DocumentAdapter::EndProgress()
{
    // Stops the clock even when no window was shown, so a late ProgressStep cannot open one after
    // the end.
    m_progressClock.invalidate();
    if (!m_progress)
        return;
    // The window goes back through the UI manager that created it and is deleted directly only
    // when there is none. Clearing the pointer makes a second call harmless, which BeginProgress
    // relies on.
    IPDE_App* app = m_doc->GetApp();
    if (IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr)
        ui->DestroyProgress(m_progress);
    else
        delete m_progress;
    m_progress = nullptr;
}

// Holds the adapter in a base class because bases are built before members. Listed first in
// DocumentEngine, it exists before the engine base receives its address and is destroyed after
// that base.
struct AdapterHolder {
    explicit AdapterHolder(IPDE_PEDocument* doc)
        : adapter(doc)
    {}
    DocumentAdapter adapter;
};

// The engine of one document with the adapter it reads the document through.
class DocumentEngine : private AdapterHolder, public CPDE_TextSelectTool {
public:
    explicit DocumentEngine(IPDE_PEDocument* doc)
        : AdapterHolder(doc)
        , CPDE_TextSelectTool(&adapter)
    {
        // Completes the two-way link, since the adapter could not know the engine when it was
        // built.
        adapter.SetEngine(this);
    }
    int OnPagesChanged() override
    {
        // The base runs first, while the text pages it may still refer to exist; only then are
        // they dropped.
        const int result = CPDE_TextSelectTool::OnPagesChanged();
        adapter.ResetTextPages();
        return result;
    }
    void ClearSelection() override
    {
        // The document's deselection comes back here through OnDeselect; clear once.
        if (!adapter.IsClearing())
            CPDE_TextSelectTool::ClearSelection();
    }
};

IReader_TextSelectTool* engineOf(IPDE_PEDocument* doc)
{
    // May be null even for a document, so the callers test the result.
    return doc ? doc->GetTextSelectTool() : nullptr;
}

IPDE_PEDocument* documentOf(IPDE_PageView* pv)
{
    IPDE_DocView* view = pv ? pv->GetDocView() : nullptr;
    return view ? view->GetDocument() : nullptr;
}

IPDE_PEDocument* activeDocument(IPDE_App* app)
{
    return app ? app->GetActiveDocument() : nullptr;
}

// The engine of the page view's document, else of the active document.
IReader_TextSelectTool* engineFor(IPDE_App* app, IPDE_PageView* pv)
{
    // A page view whose document is missing gives null; it does not fall back to the active
    // document, whose engine would be the wrong one for that page.
    return engineOf(pv ? documentOf(pv) : activeDocument(app));
}

// The current page view of the active document's current view, for input outside every page.
IPDE_PageView* currentPageView(IPDE_App* app)
{
    IPDE_PEDocument* doc = activeDocument(app);
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    return view ? view->GetCurrentPageView() : nullptr;
}

// The page view under a point of the window: the one the input found, else the shown page whose
// cell holds the point (a held pointer beyond the window's edge is over the page running out of
// sight there), else the current one.
IPDE_PageView* pageViewFor(IPDE_App* app, IPDE_PageView* pv, const QPoint& pt)
{
    if (pv)
        return pv;
    IPDE_PEDocument* doc = activeDocument(app);
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    if (!view)
        return nullptr;
    if (IPDE_PageView* under = view->GetPageViewAtPoint(pt.x(), pt.y()))
        return under;
    return view->GetCurrentPageView();
}

bool isDynamicXFA(IPDE_PEDocument* doc)
{
    // No document counts as not dynamic, so callers that need one must test for it themselves, as
    // isButtonEnabled does.
    return doc && doc->GetXFAType() == kDynamicXFA;
}

IPDE_App* appOf(void* userData)
{
    // The button's user data is the tool that LoadToolbarUI stored. With a null tool the three
    // callbacks stay harmless: no click action, disabled, unchecked.
    auto* tool = static_cast<CPDE_TextSelToolHandler*>(userData);
    return tool ? tool->App() : nullptr;
}

void executeButton(void* userData)
{
    if (IPDE_App* app = appOf(userData))
        app->SetCurrentTool(static_cast<CPDE_TextSelToolHandler*>(userData), 1, 0);
}

BOOL isButtonEnabled(void* userData)
{
    IPDE_PEDocument* doc = activeDocument(appOf(userData));
    // Text selection is offered only with a document open that is not a dynamic XFA form.
    return doc && !isDynamicXFA(doc) ? 1 : 0;
}

BOOL isButtonChecked(void* userData)
{
    IPDE_App* app = appOf(userData);
    return app && app->GetCurrentTool() == static_cast<CPDE_TextSelToolHandler*>(userData) ? 1 : 0;
}

}  // namespace

// ---- Painting ----

void CPDE_TextSelDocEventHandler::OnEndDraw(IPDE_DocView* view, QPainter*)
{
    // Runs once the view has been drawn, for the engine of the document in that view, which need
    // not be the active one.
    if (IReader_TextSelectTool* engine = engineOf(view ? view->GetDocument() : nullptr))
        engine->OnDraw();
}

// ---- Selection handler ----

CPDE_TextSelSelectionHandler::CPDE_TextSelSelectionHandler(IPDE_App* app)
    : m_app(app)
    , m_docEvents(new CPDE_TextSelDocEventHandler)
{
    // The event handler is created even without an app, so the destructor can delete it in either
    // case.
    if (m_app)
        m_app->RegisterDocEventHandler(m_docEvents);
}

CPDE_TextSelSelectionHandler::~CPDE_TextSelSelectionHandler()
{
    // Unregistered before it is deleted, so the app is not left with a dangling pointer.
    if (m_app)
        m_app->UnregisterDocEventHandler(m_docEvents);
    delete m_docEvents;
}

BOOL CPDE_TextSelSelectionHandler::CanCopy(IPDE_PEDocument* doc, void* obj)
{
    // obj is the engine that SetTextSelection stored in the document.
    auto* engine = static_cast<IReader_TextSelectTool*>(obj);
    return engine && doc && engine->HasSelection() && doc->CheckPermission(kPermissionCopy) ? 1 : 0;
}

void CPDE_TextSelSelectionHandler::DoCopy(IPDE_PEDocument* doc, void* obj)
{
    auto* engine = static_cast<IReader_TextSelectTool*>(obj);
    // The permission is tested again here, so copying does not depend on the caller having asked
    // CanCopy.
    if (engine && doc && doc->CheckPermission(kPermissionCopy))
        engine->CopySelection(0);
}

BOOL CPDE_TextSelSelectionHandler::CanDeselectAll(IPDE_PEDocument* doc, void*)
{
    // A null document answers 1, because isDynamicXFA is false for it.
    return isDynamicXFA(doc) ? 0 : 1;
}

BOOL CPDE_TextSelSelectionHandler::CanSelectAll(IPDE_PEDocument* doc, void*)
{
    return isDynamicXFA(doc) ? 0 : 1;
}

void CPDE_TextSelSelectionHandler::DoDeselectAll(IPDE_PEDocument* doc, void*)
{
    if (IReader_TextSelectTool* engine = engineOf(doc))
        engine->ClearSelection();
}

void CPDE_TextSelSelectionHandler::DoSelectAll(IPDE_PEDocument* doc, void*)
{
    // Uses the document's engine rather than obj, so selecting all does not depend on obj being an
    // engine.
    if (IReader_TextSelectTool* engine = engineOf(doc))
        engine->SelectAll();
}

void CPDE_TextSelSelectionHandler::OnDeselect(IPDE_PEDocument*, void* obj, BOOL)
{
    // The return leg of a clear: when the engine started it through the adapter, DocumentEngine
    // sees the flag and does nothing more.
    if (auto* engine = static_cast<IReader_TextSelectTool*>(obj))
        engine->ClearSelection();
}

// Brings the selection back into sight. It compares the first selected rectangle with the visible
// part of the current page, both in device coordinates, and scrolls only when they do not overlap.
void CPDE_TextSelSelectionHandler::OnRefreshSelection(IPDE_PEDocument* doc, void* obj)
{
    auto* engine = static_cast<IReader_TextSelectTool*>(obj);
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    if (!engine || !view)
        return;
    int page = -1;
    CFX_FloatRect first;
    if (!engine->GetFirstSelectionRect(page, first))
        return;
    IPDE_PageView* selectedView = view->GetPageView(page);
    qx::pdfcore::IntRect shown;
    qx::pdfcore::IntRect selected;
    if (IPDE_PageView* current = view->GetCurrentPageView()) {
        qx::pdfcore::Rect visible;
        current->GetVisiblePageRect(visible);
        current->PageRectToDevice(visible, &shown);
    }
    if (selectedView)
        selectedView->PageRectToDevice(first, &selected);
    // An empty rectangle counts as no overlap, and so do edges that merely touch: an area shown
    // from y 0 to 600 and a selection from 600 to 620 fail at 600 < 600, and the view is centred.
    // A selection with x 100 to 300 and y 500 to 520 on the page is centred at (200, 510).
    const bool overlap = !shown.isEmpty() && !selected.isEmpty() && shown.x0 < selected.x1 &&
        selected.x0 < shown.x1 && shown.y0 < selected.y1 && selected.y0 < shown.y1;
    if (overlap)
        return;
    // Page rectangles run from x0 (left) to x1 (right) and y0 (bottom) to y1 (top).
    view->CenterOnPagePoint(
        page, first.x0 + (first.x1 - first.x0) * 0.5f, first.y1 - (first.y1 - first.y0) * 0.5f);
}

// ---- Tool ----

CPDE_TextSelToolHandler::~CPDE_TextSelToolHandler()
{
    // Runs whether or not the host released the tool before; Release does nothing the second time.
    Release();
}

void CPDE_TextSelToolHandler::OnRegister(IPDE_App* app)
{
    // The app is taken over on each call, while the selection handler is created and registered
    // only once.
    m_app = app;
    if (m_selection)
        return;
    m_selection = new CPDE_TextSelSelectionHandler(app);
    if (app)
        app->RegisterSelectionHandler(m_selection);
}

void CPDE_TextSelToolHandler::Release()
{
    // Unregisters before deleting, and clears the pointer so that a repeated call finds nothing.
    // The tool itself is not deleted here; the module does that.
    if (m_selection && m_app)
        m_app->UnregisterSelectionHandler(m_selection);
    delete m_selection;
    m_selection = nullptr;
}

void CPDE_TextSelToolHandler::OnActivate(int)
{
    // Starts with the arrow; later the engine chooses the shape through the adapter's SetCursor.
    if (IPDE_PEDocument* doc = activeDocument(m_app))
        if (IPDE_DocView* view = doc->GetCurrentDocView())
            if (QWidget* window = view->GetHwnd())
                window->setCursor(Qt::ArrowCursor);
}

void CPDE_TextSelToolHandler::OnDeactivate()
{
    // Reaches the active document's engine only.
    if (IReader_TextSelectTool* engine = engineOf(activeDocument(m_app)))
        engine->ClearSelection();
}

BOOL CPDE_TextSelToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    IReader_TextSelectTool* engine = engineOf(activeDocument(m_app));
    // Without a document the key is reported as not handled.
    return engine ? engine->OnKeyDown(int(key), flags, true) : 0;
}

BOOL CPDE_TextSelToolHandler::KeepOnDocumentSwitch()
{
    // A dynamic XFA document does not keep the tool, in line with the button being disabled for
    // it.
    return isDynamicXFA(activeDocument(m_app)) ? 0 : 1;
}

BOOL CPDE_TextSelToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    // Set even when the press lands outside every page, where no selection is started. The press
    // is claimed in both cases.
    m_tracking = 1;
    if (pv)
        if (IReader_TextSelectTool* engine = engineFor(m_app, pv))
            engine->OnLButtonDown(TextSelectViewOf(pv), pt.x(), pt.y(), false);
    return 1;
}

BOOL CPDE_TextSelToolHandler::OnLButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    m_tracking = 0;
    IReader_TextSelectTool* engine = engineFor(m_app, pv);
    // A drag may end outside every page, so a page view is looked up for the point; otherwise the
    // engine would miss the release and go on selecting.
    IPDE_PageView* target = pageViewFor(m_app, pv, pt);
    if (engine && target)
        engine->OnLButtonUp(TextSelectViewOf(target), pt.x(), pt.y());
    return 1;
}

BOOL CPDE_TextSelToolHandler::OnLButtonDblClk(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    // A double click outside the pages has no word to select, so it is claimed and ignored.
    if (pv)
        if (IReader_TextSelectTool* engine = engineFor(m_app, pv))
            engine->OnLButtonDblClk(TextSelectViewOf(pv), pt.x(), pt.y());
    return 1;
}

BOOL CPDE_TextSelToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    IReader_TextSelectTool* engine = engineFor(m_app, pv);
    // Found in the same way as for the release, which lets a selection grow while the pointer is
    // held beyond a page or the window.
    IPDE_PageView* target = pageViewFor(m_app, pv, pt);
    if (engine && target)
        engine->OnMouseMove(TextSelectViewOf(target), pt.x(), pt.y());
    return 1;
}

BOOL CPDE_TextSelToolHandler::OnRButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    // Outside the pages the click is claimed without reaching the engine; on a page the engine's
    // own answer is passed on.
    if (!pv)
        return 1;
    IReader_TextSelectTool* engine = engineFor(m_app, pv);
    return engine ? engine->OnRButtonUp(TextSelectViewOf(pv), pt.x(), pt.y()) : 1;
}

BOOL CPDE_TextSelToolHandler::OnMouseWheel(IPDE_PageView* pv, unsigned, short, const QPoint&)
{
    IReader_TextSelectTool* engine = engineFor(m_app, pv);
    IPDE_PageView* target = pv ? pv : currentPageView(m_app);
    // Nonzero only while a rectangle is being selected; otherwise 0, as for a missing engine or
    // page.
    return engine && target ? engine->IsRectSelecting() : 0;
}

// ---- Texts ----

void CPDE_TextSelAppEventHandler::OnUpdateUIText()
{
    // Does nothing unless UI manager, toolbar and button are all found, so it may run before the
    // toolbar is built.
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    CReader_Toolbar* basic = ui ? ui->FindToolBar("Basic", nullptr, 0) : nullptr;
    if (CReader_ToolbarButton* button = basic ? basic->FindButton("Select Text") : nullptr) {
        button->SetTooltip(QStringLiteral("Select text"));
        button->SetLabel(QStringLiteral("Select Text"));
    }
}

// ---- Module ----

CPDE_TextSelModule::~CPDE_TextSelModule()
{
    // The module owns the tool, so pointers to it held by the app or the button are valid only as
    // long as the module.
    delete m_tool;
}

BOOL CPDE_TextSelModule::Load(PDE_HINSTANCE, IPDE_App* app)
{
    m_app = app;
    // The factory is static, so it serves all documents rather than one app's. The two functions
    // belong together: an engine made by the first is given back through Release by the second.
    // Neither captures the module.
    CPE_DocumentImpl::SetTextSelectToolFactory(
        {[](IPDE_PEDocument* doc) -> IReader_TextSelectTool* { return new DocumentEngine(doc); },
            [](IReader_TextSelectTool* engine) { engine->Release(); }});
    return 1;
}

void CPDE_TextSelModule::Release()
{
    // The factory is withdrawn before the module goes. The module must have been created with new,
    // and the caller must not touch it after this call.
    CPE_DocumentImpl::SetTextSelectToolFactory({});
    delete this;
}

BOOL CPDE_TextSelModule::LoadFrameUI()
{
    // The UI manager offers no menu bar to add an item to.
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (ui)
        ui->GetMenuBar();
    return 0;
}

BOOL CPDE_TextSelModule::LoadToolbarUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui)
        return 1;
    PDE_ToolPaneButtonInfo info;
    info.name = "Select Text";
    info.label = QStringLiteral("Select Text");
    // copy() gives the button its own pixels, so it does not depend on the cached bitmap. Without
    // a bitmap the button is added with no image set here.
    if (qx::pdfcore::Bitmap* bitmap = m_app->LoadCachedImage(nullptr, kButtonImage))
        info.image = qx::pdfcore::toQImage(*bitmap).copy();
    // Read now, not at click time, so SetToolHandler must have run before this. The raw pointer
    // must stay valid as long as the button can call back.
    info.userData = m_tool;
    info.onExecute = executeButton;
    info.isEnabled = isButtonEnabled;
    info.isChecked = isButtonChecked;
    ui->AddToolPaneButton(info);
    return 1;
}

IPDE_Module* CreateTextSelModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    // The module comes back loaded and with its tool set, which LoadToolbarUI needs. A null app is
    // accepted: the tool still exists, but nothing is registered. The caller ends the module
    // through Release, which deletes it and the tool with it.
    auto* module = new CPDE_TextSelModule;
    module->Load(instance, app);
    auto* tool = new CPDE_TextSelToolHandler(app);
    module->SetToolHandler(tool);
    if (app) {
        app->RegisterTool(tool);
        app->RegisterAppEventHandler(new CPDE_TextSelAppEventHandler(app));
    }
    return module;
}
