/*
 * Shows one document in a frame: it builds the doc view and the page container, applies the
 * opening settings, and passes pages, zoom, keys and commands on to them. Opening has two stages:
 * OnInitialUpdate builds the windows and sets the first page, then a posted message runs the
 * document's scripts, its open action and the pending form import. Page moves asked of the view go
 * through GoToPage, which checks the page and keeps m_currentPage. The hooks set from outside may
 * be empty and are tested before use. OnDestroy saves the view state and undoes the registrations,
 * at the latest from the destructor.
 */
#include "view/view.h"

#include "document/core_entry.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "host/preferences.h"
#include "pdfcore/boundary.h"
#include "pdfcore/navigation.h"
#include "view/doc_view_impl.h"
#include "view/format.h"
#include "view/page_container.h"
#include "view/page_wnd.h"
#include "viewer/page_viewer.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QScreen>

using namespace qx::view;
using qx::platform::LParam;
using qx::platform::LResult;
using qx::platform::MessageId;
using qx::platform::WParam;

namespace {

// Hooks shared by all views of the process. The frame and the history are plain pointers that are
// not owned here, so whoever sets them must reset them before the objects go away.
IPE_ViewFrame* g_mainFrame = nullptr;
std::function<QStringList()> g_openValues;
std::function<void()> g_removeOpenValues;
IPE_FileViewHistory* g_history = nullptr;
FormDataImporter g_formImporter;
ViewDialogs g_dialogs;
AcceleratorLookup g_acceleratorLookup;

}  // namespace

void qx::view::SetAcceleratorLookup(AcceleratorLookup lookup)
{
    g_acceleratorLookup = std::move(lookup);
}

void qx::view::SetMainFrame(IPE_ViewFrame* frame)
{
    g_mainFrame = frame;
}
IPE_ViewFrame* qx::view::MainFrame()
{
    return g_mainFrame;
}

void qx::view::SetOpenParameterSource(
    std::function<QStringList()> values, std::function<void()> remove)
{
    g_openValues = std::move(values);
    g_removeOpenValues = std::move(remove);
}

void qx::view::SetFileViewHistory(IPE_FileViewHistory* history)
{
    g_history = history;
}

QString qx::view::FileViewHistoryKey(const QString& path)
{
    // The absolute path makes relative and full spellings of a file share one history record.
    // Saving and restoring must build the key in the same way, or records are not found again.
    return QFileInfo(path).absoluteFilePath();
}

void qx::view::SetFormDataImporter(FormDataImporter importer)
{
    g_formImporter = std::move(importer);
}

void qx::view::SetViewDialogs(ViewDialogs dialogs)
{
    g_dialogs = std::move(dialogs);
}

void qx::view::SetActiveDocView(IPDE_PEDocument* doc, IPDE_DocView* view)
{
    // A null document, or a facade of another class, is ignored.
    if (auto* impl = dynamic_cast<CPE_DocumentImpl*>(doc))
        impl->SetActiveDocView(view);
}

// What the loading engine sets on the view that first shows the document.
class CPE_View::SourceView : public IPDE_DocSourceView {
public:
    explicit SourceView(CPE_View* view)
        : m_view(view)
    {}
    BOOL IsEmbedded() override
    {
        IPDE_PEDocument* doc = m_view->GetDocFacade();
        return doc && doc->IsEmbedded();
    }
    // Only notes the wish in the view; nothing is hidden at this point.
    void SetHiddenToolbars(BOOL hidden) override { m_view->m_toolbarHidden = hidden; }
    void SetHiddenMenuBar(BOOL hidden) override { m_view->m_menuBarHidden = hidden; }
    void HideMainToolbars() override
    {
        if (IPE_ViewFrame* main = m_view->mainFrame())
            main->HideAllToolbars();
    }
    // The main window in the middle of its screen's work area.
    void CenterMainWindow() override
    {
        QWidget* top = m_view->window();
        QScreen* screen = top ? top->screen() : nullptr;
        // A maximized or full-screen window keeps its place.
        if (!screen || top->isMaximized() || top->isFullScreen())
            return;
        // The frame geometry includes the title bar, and move() expects the frame's corner too. A
        // 1000 x 700 frame in a 1920 x 1040 work area at the origin lands at 460, 170.
        QRect frame = top->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        top->move(frame.topLeft());
    }
    void ShowNavPanel(const char* name) override
    {
        if (IPE_ViewFrame* frame = m_view->GetChildFrame())
            frame->ShowNavPanel(name, 1);
    }
    void CollapseNavPanels() override
    {
        if (IPE_ViewFrame* frame = m_view->GetChildFrame())
            frame->CollapsePanels();
    }
    void RequestFullScreen() override
    {
        // The flag is set at once, while the command is only posted and runs from the message loop
        // after the current call has returned.
        m_view->m_pendingFullScreen = 1;
        m_view->postMessage(WM_COMMAND, 3236);
    }
    void SetLayoutMode(int mode) override
    {
        if (CPE_Preview* preview = m_view->GetPreview())
            preview->SetLayoutMode(mode);
    }
    void SetZoomMode(int mode, BOOL) override
    {
        if (CPE_Preview* preview = m_view->GetPreview())
            preview->SetZoomMode(mode);
    }
    void SetCoverPage(BOOL on) override
    {
        CPE_Preview* preview = m_view->GetPreview();
        if (preview && preview->GetViewer())
            preview->GetViewer()->SetCoverPage(on);
    }
    int GetStartPage() override { return m_view->m_currentPage; }
    void GoToPage(int page, const qx::pdfcore::Object* dest) override
    {
        m_view->GoToPage(page, dest);
    }

private:
    CPE_View* m_view;
};

CPE_View::CPE_View(CPE_ViewDocument* document, QWidget* parent)
    : MessageWindowOf<QWidget>(parent)
    , m_document(document)
    , m_sourceView(std::make_unique<SourceView>(this))
{}

CPE_View::~CPE_View()
{
    OnDestroy();
}

IPDE_PEDocument* CPE_View::GetDocFacade() const
{
    return m_document ? m_document->GetFacade() : nullptr;
}

CPE_Preview* CPE_View::GetPreview() const
{
    return m_container ? m_container->GetPreview() : nullptr;
}

qx::pdfcore::Document* CPE_View::GetCoreDocument() const
{
    IPDE_PEDocument* doc = GetDocFacade();
    return doc ? doc->GetPDFDocument() : nullptr;
}

IPE_ViewFrame* CPE_View::GetChildFrame() const
{
    // Finds the nearest enclosing frame; null when the view does not sit in one.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<IPE_ViewFrame*>(w))
            return frame;
    return nullptr;
}

BOOL CPE_View::hasCustomViewer() const
{
    IPDE_PEDocument* doc = GetDocFacade();
    return doc && doc->GetCustomViewer();
}

void CPE_View::OnInitialUpdate()
{
    IPE_ViewFrame* frame = GetChildFrame();
    CPE_DocumentImpl* facade = m_document ? m_document->GetFacade() : nullptr;
    if (!facade)
        return;
    // Without a main frame the child frame takes its part, so mainFrame is null only when both are
    // missing.
    IPE_ViewFrame* mainFrame = MainFrame() ? MainFrame() : frame;
    if (frame && mainFrame)
        mainFrame->RefreshDocumentTabs();
    IPDE_App* app = GetApp();
    if (IPE_HostDocuments* docList = qx::host::HostDocuments(app))
        docList->SetActiveDocumentQuietly(facade);
    // The doc view is attached to the document and made active before the container is built,
    // because OnFirstShow announces it to the host. The view keeps this pointer until OnDestroy
    // removes and deletes it.
    m_docView = new CPE_DocViewImpl(this);
    facade->AddDocView(m_docView);
    m_docView->SetOwnerDocument(facade);
    SetActiveDocView(facade, m_docView);
    m_container = new CPE_ShowView;
    m_container->SetOwnerView(this);
    m_container->CreateWindowIn(this, rect(), 10011);
    OnFirstShow(frame);
    // Runs after OnFirstShow so that a page or zoom given at opening wins over the restored state.
    // The first-show message posted there is handled later still.
    ApplyOpenParameters();
    if (frame && app && app->IsFullScreen())
        frame->AdoptFullScreenState();
    if (mainFrame && mainFrame->IsReadMode() && frame) {
        frame->ShowAllPanels(0, 1);
        frame->SetPanelMode(2);
    }
    if (mainFrame)
        mainFrame->HideStartWindow();
    if (!m_panelsShown && frame)
        frame->CollapsePanels();
}

void CPE_View::OnFirstShow(IPE_ViewFrame* frame)
{
    CPE_DocumentImpl* facade = m_document->GetFacade();
    if (frame)
        frame->ReportFrameWindowOnce(facade);
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FireViewCreated(m_docView);
    // A copied pane does not read the history. The result decides whether the start page is set
    // below, and travels with the posted message to the open action.
    const BOOL restored = m_copiedPane ? 0 : RestoreFileViewState();
    if (frame && frame->WantsNavPanels())
        frame->CreateNavPanels(facade, 1);
    if (!m_splitPane && !m_copiedPane)
        if (CPE_DocSource* source = m_document->GetSource()) {
            // Clears errors noted earlier, so that the report after the call concerns this step
            // only.
            qx::pdfcore::clearBoundaryError();
            qx::pdfcore::coreCall(
                0, [&] { return source->ApplyViewerPreferences(m_sourceView.get(), 0); });
            // A first page the core cannot read is told of once, as a page the document cannot
            // load is.
            qx::document::ReportNotedCoreError(facade);
        }
    // Posted, not called, so that scripts and the open action run after OnInitialUpdate has
    // finished, open parameters included.
    postMessage(kMsgFirstShow, WParam(restored));
    // m_currentPage may have been moved meanwhile by the document source, which can call GoToPage
    // through the source view.
    if (!restored)
        GoToPage(m_currentPage, nullptr);
}

void CPE_View::OnFirstShowMessage(BOOL restored)
{
    // The message arrives later, so the document is looked up anew and may be gone.
    IPDE_PEDocument* doc = GetDocFacade();
    if (!doc)
        return;
    // XFA type 1 documents and copied panes skip the scripts and the open action, but the form
    // import below still runs for them.
    if (doc->GetXFAType() != 1 && !m_copiedPane)
        if (CPE_DocSource* source = m_document->GetSource()) {
            source->RunDocumentJavaScripts();
            source->RunOpenAction(m_sourceView.get(), restored);
        }
    ImportPendingFormData();
    m_document->shown = 1;
}

void CPE_View::ApplyOpenParameters()
{
    if (!g_openValues)
        return;
    // Entries have the form name=value and are applied in order. Names are compared without case,
    // values with case. "page=3" followed by "zoom=150" goes to page index 2 and then sets zoom
    // mode 1 with factor 1.5.
    const QStringList values = g_openValues();
    bool panesHidden = false;
    IPE_ViewFrame* frame = GetChildFrame();
    IPE_ViewFrame* mainFrame = MainFrame() ? MainFrame() : frame;
    for (const QString& entry : values) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // The first entry without "=", or with an empty name or value, ends the whole loop: after
        // "page=3", "zoom=", a later "toolbar=0" is not applied. Only the first "=" separates, so
        // a value may contain more of them.
        if (eq < 0)
            break;
        const QString name = entry.left(eq).toLower();
        const QString value = entry.mid(eq + 1);
        if (name.isEmpty() || value.isEmpty())
            break;
        if (name == QLatin1String("nameddest")) {
            qx::pdfcore::Document* doc = GetCoreDocument();
            if (doc)
                qx::pdfcore::coreRun([&] {
                    // A name that does not lead to a valid destination leaves the view where it
                    // is. The destination is passed on as an object, so its place on the page is
                    // kept as well as its page.
                    if (auto dest = qx::pdfcore::namedDestination(*doc, value.toUtf8());
                        dest && dest->isValid()) {
                        const qx::pdfcore::Object array =
                            qx::pdfcore::destinationObject(*doc, *dest);
                        GoToPage(dest->pageIndex, &array);
                    }
                });
        } else if (name == QLatin1String("zoom")) {
            SetZoom(1, qx::host::PreferenceReal(value) / 100.0);
        } else if (name == QLatin1String("page")) {
            const int n = qx::host::PreferenceInt(value);
            // Page numbers count from 1 here and from 0 in GoToPage: "page=7" gives index 6, and
            // "page=0" falls back to the first page.
            GoToPage(n < 1 ? 0 : n - 1, nullptr);
        } else if (name == QLatin1String("navpanes")) {
            if (value == QLatin1String("1") && !m_panelsShown) {
                if (frame)
                    frame->SetPanelsVisible(1);
                m_panelsShown = 1;
            } else if (value == QLatin1String("0")) {
                if (frame) {
                    frame->ResetPanels();
                    frame->SetPanelsVisible(0);
                }
                m_panelsShown = 0;
                // Makes a pagemode entry that comes later have no effect; one that came earlier
                // has already been carried out.
                panesHidden = true;
            }
        } else if (name == QLatin1String("pagemode")) {
            if (panesHidden || !frame)
                continue;
            if (value == QLatin1String("bookmarks"))
                frame->ShowNavPanel("Bookmark", 1);
            else if (value == QLatin1String("thumbs"))
                frame->ShowNavPanel("Pages", 1);
            else if (value == QLatin1String("layers"))
                frame->ShowNavPanel("ShowHideOptCont", 1);
            else if (value == QLatin1String("none"))
                frame->CollapsePanels();
        } else if (name == QLatin1String("toolbar")) {
            // The command toggles, so it is posted only when the present state differs from the
            // wanted one: "toolbar=0" with no toolbar visible does nothing. Without a frame the
            // toolbars count as visible.
            const BOOL any = mainFrame ? mainFrame->AnyToolbarVisible() : 1;
            if ((value == QLatin1String("0") && any) || (value == QLatin1String("1") && !any))
                PostFrameCommand(kCmdToggleToolbars);
        } else if (name == QLatin1String("fdf")) {
            // The path stays in the document, where the import after the first-show message reads
            // it too.
            m_document->pendingFormDataPath = value;
            ImportPendingFormData();
        }
    }
    // Reached after a broken entry as well, so the values are removed even when only part of them
    // was applied.
    if (g_removeOpenValues)
        g_removeOpenValues();
}

// The pending form data goes to the form of this view's own document, whichever document is
// active in the host at the time.
void CPE_View::ImportPendingFormData()
{
    IPDE_PEDocument* doc = GetDocFacade();
    if (!doc || m_document->pendingFormDataPath.isEmpty())
        return;
    // Both the form and the importer are needed; if one is missing the path is left in place and
    // nothing is imported. The importer is called with 1 and then with 2, in that order.
    CReader_InterForm* form = doc->GetReaderInterForm();
    if (!form || !g_formImporter)
        return;
    g_formImporter(form, 1, m_document->pendingFormDataPath);
    g_formImporter(form, 2, m_document->pendingFormDataPath);
}

// Makes a single importer call with 3, where ImportPendingFormData makes two; the conditions are
// the same.
void CPE_View::ImportPendingFormDataSingle()
{
    IPDE_PEDocument* doc = GetDocFacade();
    if (!doc || m_document->pendingFormDataPath.isEmpty())
        return;
    CReader_InterForm* form = doc->GetReaderInterForm();
    if (form && g_formImporter)
        g_formImporter(form, 3, m_document->pendingFormDataPath);
}

BOOL CPE_View::RestoreFileViewState()
{
    if (!thePreferences().useHistoryWhenOpen || !g_history)
        return 0;
    IPDE_PEDocument* doc = GetDocFacade();
    if (!doc)
        return 0;
    QStringList fields;
    // A record with fewer than seven fields counts as not found. The fields are read in the order
    // in which OnDestroy hands the values to RecordView: page, layout, zoom mode, x, y, zoom,
    // cover page.
    if (!g_history->Find(FileViewHistoryKey(doc->GetFilePath(1, 1)), &fields) || fields.size() < 7)
        return 0;
    const int page = qx::host::PreferenceInt(fields[0]);
    const int layout = qx::host::PreferenceInt(fields[1]);
    const int zoomMode = qx::host::PreferenceInt(fields[2]);
    const double x = qx::host::PreferenceReal(fields[3]);
    const double y = qx::host::PreferenceReal(fields[4]);
    const double zoom = qx::host::PreferenceReal(fields[5]);
    const int cover = qx::host::PreferenceInt(fields[6]);
    // The file may have changed since it was recorded: page index 9 in a document that now has 5
    // pages opens the first page. This still counts as restored, so the function returns 1.
    if (page < 0 || page >= doc->GetPageCount()) {
        GoToPage(0, nullptr);
    } else if (hasCustomViewer()) {
        // With a custom viewer only the page is restored; layout, position and zoom belong to the
        // preview.
        GoToPage(page, nullptr);
    } else if (CPE_Preview* preview = GetPreview(); preview && GetCoreDocument()) {
        // An XYZ destination carries the left and top position and the zoom factor, so a single
        // GoToPage call can restore all three.
        qx::pdfcore::Destination dest;
        dest.pageIndex = page;
        dest.kind = "XYZ";
        dest.params = {x, y, zoom};
        // A page the core cannot reach is restored without its place on the page.
        const qx::pdfcore::Object array = qx::pdfcore::coreCall(qx::pdfcore::Object(),
            [&] { return qx::pdfcore::destinationObject(*GetCoreDocument(), dest); });
        // Layout and cover page come before the move, so that the stored position is applied to
        // the pages in their final arrangement.
        preview->SetLayoutMode(layout);
        if (preview->GetViewer())
            preview->GetViewer()->SetCoverPage(cover);
        GoToPage(page, array.isNull() ? nullptr : &array);
        // These modes are set after the move because the destination has just applied a plain zoom
        // factor. For other modes that factor stands.
        if (zoomMode == 2 || zoomMode == 3 || zoomMode == 4 || zoomMode == 7)
            SetZoom(zoomMode, zoom);
    }
    return 1;
}

void CPE_View::GoToPage(int page, const qx::pdfcore::Object* dest)
{
    // A negative page without a destination means the first page.
    if (page < 0)
        page = 0;
    // A destination overrides the page argument. If it cannot be resolved the page becomes -1 and
    // the check below drops the move, unlike a negative argument, which was raised to 0 before.
    if (dest && GetCoreDocument())
        page = qx::pdfcore::coreCall(-1,
            [&] { return qx::pdfcore::resolveDestination(*GetCoreDocument(), *dest).pageIndex; });
    IPDE_PEDocument* doc = GetDocFacade();
    if (!doc || page < 0 || page >= doc->GetPageCount() || !m_container)
        return;
    m_container->GoToPage(page, dest);
    // The container is told the page in both cases, but stays hidden while a custom viewer shows
    // the document.
    if (hasCustomViewer()) {
        m_container->hide();
    } else {
        m_container->show();
    }
    // Reached only for an accepted move, so a refused page leaves the current one unchanged.
    m_currentPage = page;
}

void CPE_View::SetZoom(int mode, double zoom)
{
    if (m_container)
        m_container->SetZoom(mode, zoom);
}

void CPE_View::UpdatePageNumberBox(int page)
{
    IPDE_PEDocument* doc = GetDocFacade();
    // Only the document's current doc view may write to the box; otherwise another pane of the
    // same document could overwrite its number.
    if (!doc || doc->GetCurrentDocView() != m_docView)
        return;
    IPE_ViewFrame* frame = MainFrame() ? MainFrame() : GetChildFrame();
    if (!frame)
        return;
    // The page's label ("%s"); the number when the document has none for it.
    qx::pdfcore::Document* pdf = doc->GetPDFDocument();
    QString label = pdf
        ? qx::pdfcore::coreCall(QString(), [&] { return qx::pdfcore::pageLabel(*pdf, page); })
        : QString();
    if (label.isEmpty())
        label = QString::number(page + 1);
    frame->SetPageNumberBoxText(QString::asprintf("%s", label.toUtf8().constData()));
}

BOOL CPE_View::HandleKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // Without a lookup the default KeyCommand is used, and keys take the built-in path below. The
    // return value tells whether the key was used up.
    const KeyCommand found =
        g_acceleratorLookup ? g_acceleratorLookup(qtKey, modifiers) : KeyCommand();
    if (!found.command) {
        // The minus key turns a running automatic scroll around.
        if (qtKey == Qt::Key_Minus && !ctrl) {
            if (CPE_Preview* preview = GetPreview())
                preview->ReverseAutoScroll();
            return 0;
        }
        // Copy and paste are posted to this view, not to the frame, and the key is still reported
        // as unhandled. With Ctrl and Shift both held, this test comes first and the key copies.
        if (qtKey == Qt::Key_Insert && ctrl) {
            postMessage(WM_COMMAND, WParam(kCmdCopy));
            return 0;
        }
        if (qtKey == Qt::Key_Insert && shift) {
            postMessage(WM_COMMAND, WParam(kCmdPaste));
            return 0;
        }
        // Arrows turn pages only without Ctrl, Shift and Alt; with one of them the key is left
        // unhandled.
        if ((qtKey == Qt::Key_Left || qtKey == Qt::Key_Right) && !ctrl && !shift && !alt) {
            PostFrameCommand(qtKey == Qt::Key_Left ? kCmdPreviousPage : kCmdNextPage);
            return 1;
        }
        return 0;
    }
    // A command found for a key with Ctrl or Alt is posted from here only if the lookup marks it
    // neverPostedByFrame; otherwise the key is returned unhandled. Without these modifiers the
    // command is posted in either case.
    if (!found.neverPostedByFrame && (ctrl || alt))
        return 0;
    PostFrameCommand(found.command);
    return 1;
}

void CPE_View::PostFrameCommand(int id)
{
    IPE_ViewFrame* frame = MainFrame() ? MainFrame() : GetChildFrame();
    // The command runs later from the message loop. Without a frame or a command target it is
    // dropped silently.
    if (qx::platform::MessageTarget* target = frame ? frame->GetCommandTarget() : nullptr)
        target->postMessage(WM_COMMAND, WParam(id));
}

void CPE_View::OnUpdate()
{
    if (m_container)
        GoToPage(m_currentPage, nullptr);
}

void CPE_View::OnActivateView(BOOL activate)
{
    if (!activate)
        return;
    // Takes the focus only inside a window that is already active, so that activating a view does
    // not pull the focus from another window.
    if (window() && window()->isActiveWindow())
        setFocus();
    IPDE_App* app = GetApp();
    IPE_HostDocuments* docList = qx::host::HostDocuments(app);
    IPDE_PEDocument* doc = GetDocFacade();
    // The comparison keeps a document that is already active from being activated again.
    if (docList && doc && app->GetActiveDocument() != doc)
        docList->SetActiveDocument(doc);
}

void CPE_View::OnDestroy()
{
    if (m_destroyed)
        return;
    // Set before the teardown starts, so that a repeated or nested call, such as the one from the
    // destructor, returns at once.
    m_destroyed = 1;
    CPE_DocumentImpl* facade = m_document ? m_document->GetFacade() : nullptr;
    const CPE_Preferences& prefs = thePreferences();
    CPE_Preview* preview = GetPreview();
    if (prefs.useHistoryWhenOpen && prefs.maxItemSize > 0 && facade && facade->GetPageCount() > 0 &&
        preview && g_history) {
        // Has to be read before the container is deleted below, since the preview is reached
        // through it. Nothing is recorded for an empty document or when the size setting is 0.
        const CPE_Preview::ViewState s = preview->GetViewState();
        g_history->RecordView(FileViewHistoryKey(facade->GetFilePath(1, 1)), s.page, s.layout,
            s.zoomMode, s.x, s.y, s.zoom, s.coverPage);
    }
    if (!facade)
        return;
    // The order matters: the document first stops using the doc view as its active one, then
    // listeners are told while the object still exists. The container goes next, and last the doc
    // view is removed from the document and deleted.
    SetActiveDocView(facade, nullptr);
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FireViewDestroyed(m_docView);
    delete m_container;
    m_container = nullptr;
    if (m_docView) {
        facade->RemoveDocView(m_docView);
        delete m_docView;
        m_docView = nullptr;
    }
}

void CPE_View::reopenAfterSave(int flag, QString* path)
{
    // Reopening goes through the document template of the shell; the path is freed here.
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FireWillChangeView(m_docView, flag);
    delete path;
}

// ---- Commands ----

bool CPE_View::ExecuteCommand(int id)
{
    // The first group that accepts the id ends the search. UpdateCommand asks the groups in the
    // same order, so an id's state and its action come from the same group as long as both orders
    // agree.
    return ExecuteViewCommand(*this, id) || ExecuteDisplayCommand(id) || ExecuteFileCommand(id);
}

bool CPE_View::UpdateCommand(int id, PDE_CmdUI& ui)
{
    return UpdateViewCommand(*this, id, ui) || UpdateDisplayCommand(id, ui) ||
        UpdateFileCommand(id, ui);
}

IPDE_PDViewer* CPE_View::GetViewer()
{
    CPE_Preview* preview = GetPreview();
    return preview ? preview->GetViewer() : nullptr;
}

IPDE_App* CPE_View::GetApp()
{
    return qx::host::ProcessApp();
}

int CPE_View::GetPageCount()
{
    IPDE_PEDocument* doc = GetDocFacade();
    return doc ? doc->GetPageCount() : 0;
}

int CPE_View::GetFirstVisiblePage()
{
    // The result -1 means unknown, not the first page, so callers must test for it before using it
    // as an index.
    if (hasCustomViewer() || !m_docView)
        return -1;
    // The pages in sight are those of the last picture: after a move not drawn yet, unknown.
    if (auto* impl = dynamic_cast<CPDE_ViewerImpl*>(GetViewer()); impl && impl->IsDirty())
        return -1;
    IPDE_PageView* pv = m_docView->GetVisiblePageView(0);
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    return page ? page->GetPageIndex() : -1;
}

bool CPE_View::IsFacingLayout()
{
    IPDE_PDViewer* viewer = GetViewer();
    // Without a viewer the layout counts as 0, which gives false.
    const int layout = viewer ? viewer->GetLayoutMode() : 0;
    return layout == 2 || layout == 3;
}

void CPE_View::ZoomIn()
{
    if (CPE_Preview* preview = GetPreview())
        preview->ZoomIn(0, 1);
}

void CPE_View::ZoomOut()
{
    if (CPE_Preview* preview = GetPreview())
        preview->ZoomOut(0, 1);
}

void CPE_View::GoBackView()
{
    if (CPE_Preview* preview = GetPreview())
        preview->GoBackView();
}

void CPE_View::GoForwardView()
{
    if (CPE_Preview* preview = GetPreview())
        preview->GoForwardView();
}

void CPE_View::NotifyPanelsOfRotation()
{
    CPE_Preview* preview = GetPreview();
    IPE_HostLists* lists = qx::host::HostLists(GetApp());
    CPE_DocumentImpl* facade = m_document ? m_document->GetFacade() : nullptr;
    if (!preview || !preview->GetViewer() || !lists || !facade)
        return;
    const int rotation = preview->GetViewer()->GetRotation();
    qx::pdfcore::Document* pdf = facade->GetPDFDocument();
    // Each handler is asked for its panel window belonging to this document; handlers without one
    // are skipped, so panels of other documents keep their rotation.
    for (int i = 0; i < lists->CountPanelHandlers(); ++i)
        if (IPDE_PanelHandler* handler = lists->GetPanelHandler(i))
            if (IPDE_PanelWnd* wnd = handler->GetCurrentPanelWnd(pdf))
                wnd->SetRotation(rotation);
}

bool CPE_View::RunGoToPageDialog(int currentPage, int pageCount, int* pageNumber)
{
    if (g_dialogs.goToPage)
        return g_dialogs.goToPage(currentPage, pageCount, pageNumber);
    bool ok = false;
    // currentPage counts from zero, while the dialog and *pageNumber count from one: index 4 of 12
    // pages offers 5 in the range 1 to 12. The lower bound of 1 on the count keeps the range valid
    // for an empty document. On cancel *pageNumber is not changed.
    const int n = QInputDialog::getInt(
        this, QString(), QString(), currentPage + 1, 1, std::max(1, pageCount), 1, &ok);
    if (ok)
        *pageNumber = n;
    return ok;
}

bool CPE_View::RunZoomDialog(double currentZoom, int* zoomMode, double* zoom)
{
    // An installed dialog replaces the built-in one completely, its result included.
    if (g_dialogs.zoom)
        return g_dialogs.zoom(currentZoom, zoomMode, zoom);
    return qx::view::RunZoomComboDialog(this, currentZoom, zoomMode, zoom);
}

LResult CPE_View::onMessage(MessageId msg, WParam w, LParam l)
{
    switch (msg) {
    case WM_COMMAND:
        // Commands that no group accepts go on to the base class.
        if (ExecuteCommand(int(w)))
            return 1;
        return MessageTarget::onMessage(msg, w, l);
    case kMsgPageChanged:
        // Stored directly and not through GoToPage: the message reports a page already reached,
        // and another move is not wanted. The size text and the number box then follow.
        m_currentPage = int(w);
        if (CPE_Preview* preview = GetPreview())
            preview->SetPageSizeText(m_currentPage);
        UpdatePageNumberBox(m_currentPage);
        return 1;
    case WM_USER + 36:
    case WM_USER + 37:
        return 1;
    case kMsgSetFocusAnnot:
        // The message carries a bare pointer, so the annotation must still exist when the message
        // is handled, not only when it is sent.
        if (IPDE_PEDocument* doc = GetDocFacade())
            doc->SetFocusAnnot(qx::platform::fromWParam<CReader_Annot>(w), 0);
        return 0;
    case kMsgFirstShow:
        OnFirstShowMessage(BOOL(w));
        return 1;
    case WM_USER + 47:
        return 0;
    case kMsgReopenAfterSave:
        // The message must carry a QString made with new, because reopenAfterSave deletes it; the
        // sender must not use it afterwards.
        reopenAfterSave(int(w), qx::platform::fromLParam<QString>(l));
        return 0;
    case kMsgCloseDocument:
        if (m_document)
            m_document->OnCloseDocument();
        return 0;
    default:
        return MessageTarget::onMessage(msg, w, l);
    }
}

void CPE_View::resizeEvent(QResizeEvent*)
{
    // While a custom viewer is in use the container is hidden and is not resized here.
    if (m_container && !hasCustomViewer())
        m_container->setGeometry(0, 0, width(), height());
}

void CPE_View::focusInEvent(QFocusEvent*)
{
    // Hands the focus on to the container, so that keys go to the pages and not to this outer
    // widget.
    if (m_container && !hasCustomViewer())
        m_container->setFocus();
}
