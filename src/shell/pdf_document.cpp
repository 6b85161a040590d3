/*
 * Joins the document of one window to the document model and the page view, and answers what the
 * model asks of the shell: dialogs, captions, window handles and save progress. An open or attach
 * goes to the model first, and only when that yields a facade is the view-side document made.
 * Later calls test for that object before they hand out the facade, create a view or save. A
 * process-wide list of live shell documents leads from a model document back to its shell and
 * tells whether a temporary result is still shown. Close requests from a view are posted or
 * deferred, because closing a window destroys the view that asked. The last functions run view
 * commands by id and report whether they are available.
 */
#include "shell/pdf_document.h"
#include "viewer/text_select.h"

#include "document/content_provider.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "editing/undo.h"
#include "host/preferences.h"
#include "host/reader_interform.h"
#include "pdfcore/metadata.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/command_line.h"
#include "shell/doc_template.h"
#include "shell/main_frame.h"
#include "shell/open_routines.h"
#include "shell/path_utils.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_hooks.h"
#include "shell/web_links.h"
#include "ui/progress.h"
#include "ui/ui_manager_impl.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Holds plain pointers and owns nothing: the constructor adds an entry and the destructor removes
// it, so an entry never outlives its document.
std::vector<CPE_ShellPdfDocument*>& allShellDocuments()
{
    static std::vector<CPE_ShellPdfDocument*> documents;
    return documents;
}

// Null while there is no application object or it has no main frame, so callers that use the frame
// test it first.
CMainFrame* mainFrame()
{
    return CPE_App::Get() ? CPE_App::Get()->MainFrame() : nullptr;
}

// Gives the first frame that shows the document. A document can have several frames, and code that
// must reach them all loops over AllFrames itself.
CPE_ChildFrame* frameOf(const IPE_ShellDocument* document)
{
    for (CPE_ChildFrame* frame : CPE_ChildFrame::AllFrames())
        if (frame->GetDocument() == document)
            return frame;
    return nullptr;
}

// The progress of a save, shown by the UI manager's progress window.
class SaveProgressWindow : public qx::document::SaveProgress {
public:
    // Takes over the progress window: the destructor ends it and gives it back to the same UI
    // manager, which must therefore outlive this object.
    SaveProgressWindow(CPE_UIMgrImpl* ui, IReader_UIProgress* progress)
        : m_ui(ui)
        , m_progress(progress)
    {}
    ~SaveProgressWindow() override
    {
        // Finish has to come first, since the window must not be used once DestroyProgress has
        // taken it back.
        m_progress->Finish(0);
        m_ui->DestroyProgress(m_progress);
    }
    // A copy would finish and destroy the same progress window a second time.
    SaveProgressWindow(const SaveProgressWindow&) = delete;
    SaveProgressWindow& operator=(const SaveProgressWindow&) = delete;
    void SetRange(int low, int high) override { m_progress->SetRange(low, high); }
    void SetText(const QString& text) override { m_progress->SetText(text); }
    void SetPos(int pos) override { m_progress->SetPos(pos); }
    void PumpMessages() override { m_progress->PumpMessages(); }
    bool IsCancelled() override { return m_progress->IsCancelled() != 0; }

private:
    CPE_UIMgrImpl* m_ui;
    IReader_UIProgress* m_progress;
};

// What the document model asks of the shell.
class ShellHooks : public qx::document::DocumentShell {
    // Null without a main frame or an active child, and also when the active child shows a widget
    // that is no document view.
    static CPE_View* activeView()
    {
        CMainFrame* frame = mainFrame();
        CPE_ChildFrame* child = frame ? frame->ActiveChildFrame() : nullptr;
        return child ? qx::shell::AsDocumentView(child->GetView()) : nullptr;
    }

public:
    bool AskOpenPassword(const QString& displayName, QString* password) override
    {
        return qx::shell::AskOpenPassword(displayName, password);
    }
    PDE_HWND ActiveViewWindow() override
    {
        CMainFrame* frame = mainFrame();
        CPE_ChildFrame* child = frame ? frame->ActiveChildFrame() : nullptr;
        return child ? child->GetView() : nullptr;
    }
    PDE_HWND FirstViewWindow(CPE_Document* doc) override
    {
        CPE_ChildFrame* frame = frameOf(CPE_ShellPdfDocument::Of(doc));
        // The default of value(0) gives null for a frame that has no view yet.
        return frame ? frame->Views().value(0) : nullptr;
    }
    PDE_HWND ActiveChildFrame() override
    {
        CMainFrame* frame = mainFrame();
        return frame ? frame->ActiveChildFrame() : nullptr;
    }
    bool IsFullScreen() override
    {
        CMainFrame* frame = mainFrame();
        return frame && frame->IsFullScreen();
    }
    // The active view leaves full screen, and the main frame with it.
    void LeaveFullScreen() override
    {
        CMainFrame* frame = mainFrame();
        if (!frame)
            return;
        if (CPE_View* view = activeView())
            view->ExitFullScreen();
        else
            frame->ExitFullScreen();
    }
    void StopAutoScroll() override
    {
        if (CPE_View* view = activeView())
            view->StopAutoScroll();
    }
    void SetPathName(CPE_Document* doc, const QString& path, bool addToRecent) override
    {
        // The call is qualified to reach the base class. The override in CPE_ShellPdfDocument
        // would hand the path on to the model, which is the side that made this request.
        if (CPE_ShellPdfDocument* shell = CPE_ShellPdfDocument::Of(doc))
            shell->IPE_ShellDocument::SetPathName(path);
        if (addToRecent && CPE_App::Get())
            CPE_App::Get()->AddToRecentFileList(path);
        RefreshCaptions(false);
    }
    void RefreshCaptions(bool) override
    {
        if (CMainFrame* frame = mainFrame())
            frame->UpdateDocumentTabs();
    }
    QString ChoosePdfFile(const QString& proposedName) override
    {
        qx::platform::FileDialogRequest request;
        // The filter is put together in the Windows form of text and pattern separated by bars,
        // then converted for Qt. With the text "Files" it reads "PDF Files (*.pdf)|*.PDF|" before
        // the conversion.
        request.filter = qx::platform::qtFilterFromWindows(
            QStringLiteral("PDF %1 (*.pdf)|*.PDF|").arg(qx::shell::ShellText(5435, "Files")));
        request.folder = qx::shell::LastOpenFolder();
        request.fileName = proposedName;
        request.defaultSuffix = QStringLiteral("pdf");
        const qx::platform::FileDialogResult result =
            qx::platform::openFileDialog(request, mainFrame());
        // A cancelled dialog gives an empty string, and so does an accepted one without a file.
        return result.accepted ? result.files.value(0) : QString();
    }
    QString ReadXfdfTarget(const QString& xfdfPath) override
    {
        bool readable = false;
        const QString target = qx::shell::ReadXfdfTarget(xfdfPath, &readable);
        // An unreadable file, a missing target and a web address all give an empty string. What
        // remains is a file name, resolved with the help of the XFDF file's own path.
        if (!readable || target.isEmpty() || qx::shell::IsUrl(target))
            return {};
        return qx::shell::ResolveFormDataTarget(target, xfdfPath);
    }
    bool StartMailProgram() override { return qx::shell::StartMailProgram(); }
    bool ShowsFile(const QString& path) override
    {
        return CPE_ShellPdfDocument::ShowsResultFile(path);
    }
    std::unique_ptr<qx::document::SaveProgress> CreateSaveProgress() override
    {
        CPE_UIMgrImpl* ui = CPE_App::Get() ? CPE_App::Get()->UIMgr() : nullptr;
        // Without an application, a UI manager or a progress window the hook returns null, so the
        // save gets no progress object.
        IReader_UIProgress* progress = ui ? ui->CreateProgress(mainFrame(), 1) : nullptr;
        if (!progress)
            return nullptr;
        return std::make_unique<SaveProgressWindow>(ui, progress);
    }
};

// Restores the password dialog of before the open.
class PasswordDialogScope {
public:
    explicit PasswordDialogScope(BOOL* cancelled)
    {
        // Setting an empty dialog serves to fetch the one in force, which the wrapper calls and
        // the destructor puts back.
        m_outer = qx::document::SetPasswordDialog({});
        qx::document::PasswordDialog outer = m_outer;
        // The wrapper writes through the caller's pointer, so that variable must outlive the
        // scope. Each prompt overwrites the flag and the last answer counts: a first password
        // entered sets 0, and a cancel at a second prompt sets 1.
        qx::document::SetPasswordDialog([outer, cancelled](const QString& name, QString* password) {
            const bool ok =
                outer ? outer(name, password) : qx::shell::AskOpenPassword(name, password);
            *cancelled = ok ? 0 : 1;
            return ok;
        });
    }
    // Without this the wrapper would stay installed and write to a local variable of an open that
    // has already returned.
    ~PasswordDialogScope() { qx::document::SetPasswordDialog(m_outer); }
    PasswordDialogScope(const PasswordDialogScope&) = delete;
    PasswordDialogScope& operator=(const PasswordDialogScope&) = delete;

private:
    qx::document::PasswordDialog m_outer;
};

// Gate for both RunViewCommand and IsViewCommandEnabled: an id left out here is refused by both,
// even if the view itself could handle it.
bool isViewCommand(int id)
{
    using namespace qx::view;
    switch (id) {
    case kCmdZoomIn:
    case kCmdZoomOut:
    case kCmdActualSize:
    case kCmdFitPage:
    case kCmdFitWidth:
    case kCmdFitHeight:
    case kCmdFirstPage:
    case kCmdPreviousPage:
    case kCmdNextPage:
    case kCmdLastPage:
    case kCmdPreviousView:
    case kCmdNextView:
    case kCmdFitVisible:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The view's side of the document: closing it from a view closes its window.
class CPE_ShellPdfDocument::ViewDocument : public CPE_ViewDocument {
public:
    // The base class is built from the model's facade, so this object can be made only after the
    // model has loaded. The owner pointer stays valid because the owner holds this object.
    ViewDocument(CPE_ShellPdfDocument* owner, CPE_Document* document)
        : CPE_ViewDocument(document->GetFacade(), document)
        , m_owner(owner)
    {}
    void OnCloseDocument() override
    {
        // The message is posted, so this call returns to the view before its window closes.
        if (CPE_ChildFrame* frame = frameOf(m_owner))
            frame->postMessage(kMsgCloseChildFrame, 1, 1);
    }
    CPE_Document* GetModel() const override { return m_owner->GetDocument(); }
    void CloseAllFrames() override
    {
        // Posting also leaves the list of frames unchanged while the loop runs over it.
        for (CPE_ChildFrame* frame : CPE_ChildFrame::AllFrames())
            if (frame->GetDocument() == m_owner)
                frame->postMessage(kMsgCloseChildFrame, 1, 1);
    }
    void CloseViewFrame(QWidget* view) override
    {
        // Other frames of the same document stay open; only the one whose widget tree contains the
        // view is closed.
        for (CPE_ChildFrame* frame : CPE_ChildFrame::AllFrames())
            if (frame->GetDocument() == m_owner && frame->isAncestorOf(view))
                frame->postMessage(kMsgCloseChildFrame, 1, 1);
    }
    void ReloadFrom(const QString& path) override
    {
        // The deferred step captures the guarded frame and the path but not this object, since the
        // frame may go away before the timer fires and the close can destroy this object too.
        QPointer<CPE_ChildFrame> frame = frameOf(m_owner);
        if (!frame)
            return;
        // Runs once the command has returned: the close destroys the view that asked.
        QTimer::singleShot(0, qApp, [frame, path] {
            // The message is handled directly here rather than posted, because its result is
            // needed: on zero the path is not opened again.
            if (!frame || !frame->onMessage(kMsgCloseChildFrame, 0, 1))
                return;
            if (CPE_App* app = CPE_App::Get())
                app->OpenDocumentFile(path);
        });
    }

private:
    CPE_ShellPdfDocument* m_owner;
};

CPE_ShellPdfDocument::CPE_ShellPdfDocument()
    : m_document(std::make_unique<CPE_Document>())
{
    // Registered before any open, so that hooks the model calls while it loads can already find
    // this shell through Of.
    allShellDocuments().push_back(this);
}

CPE_ShellPdfDocument::~CPE_ShellPdfDocument()
{
    releaseResultFile();
    std::erase(allShellDocuments(), this);
    // The view document was built on the model's facade, so it goes before the model.
    m_viewDocument.reset();
    m_document.reset();
}

// Compares addresses only. A null argument finds nothing, because each listed shell has a model
// from its construction until after it has left the list.
CPE_ShellPdfDocument* CPE_ShellPdfDocument::Of(const CPE_Document* document)
{
    for (CPE_ShellPdfDocument* shell : allShellDocuments())
        if (shell->m_document.get() == document)
            return shell;
    return nullptr;
}

BOOL CPE_ShellPdfDocument::OnOpenDocument(const QString& path)
{
    m_passwordCancelled = 0;
    // The old view document goes first, so that after a failed open GetFacade returns null and
    // CreateView makes no view.
    m_viewDocument.reset();
    // The "pwd" switch's password (PendingOpenPassword) is the session's open password, which
    // the document takes and clears as it loads.
    BOOL cancelled = 0;
    BOOL opened = 0;
    {
        // The scope covers the load alone; the former password dialog is back before form data is
        // imported or a failure is reported.
        PasswordDialogScope scope(&cancelled);
        opened = m_document->OnOpenDocument(path);
    }
    // A load that reports success but has no facade counts as failed. The cancel flag is passed on
    // only in this branch, so after a successful open WasPasswordCancelled gives 0 whatever the
    // prompts did.
    if (!opened || !m_document->GetFacade()) {
        m_passwordCancelled = cancelled;
        return 0;
    }
    // Must come before the import below: ImportFormData goes through GetFacade, which returns null
    // without a view document, and the data would be dropped silently.
    m_viewDocument = std::make_unique<ViewDocument>(this, m_document.get());
    // An FDF or XFDF file opened in place of its PDF brings its data along.
    const QString formData = m_document->GetFormDataPath();
    if (!formData.isEmpty())
        ImportFormData(
            formData, m_document->GetFacade()->GetModuleValueA() == qx::document::kOpenXfdf);
    return 1;
}

void CPE_ShellPdfDocument::ImportFormData(const QString& path, BOOL xfdf)
{
    // With no open document, no form object or an empty path nothing changes, not even the form
    // data path the model keeps.
    IPDE_PEDocument* facade = GetFacade();
    CReader_InterForm* form = facade ? facade->GetReaderInterForm() : nullptr;
    if (path.isEmpty() || !form)
        return;
    m_document->SetFormDataPath(path);
    const bool values = (xfdf ? form->ImportFromXFDF(path) : form->ImportFromFDF(path)) != 0;
    // A statement of its own, so that comments are imported whatever the values gave. Joined to
    // the line above by a logical or, a successful value import would skip it.
    const bool comments = form->ImportComments(path) > 0;
    // What came in is not in the file yet: the document is modified, so that closing asks, and
    // the steps before the import are no longer undone (as the import-data action does).
    if (values || comments) {
        facade->SetModified();
        // The undo interface is fetched from the application, and the facade passed to ClearUndo
        // names the document whose steps are dropped.
        if (IPDE_Undo* undo = GetUndoInterface(facade->GetApp()))
            undo->ClearUndo(facade);
    }
}

// Follows the same order as OnOpenDocument: old view document dropped, model filled, new view
// document made. On failure it returns 0 and the shell title stays as it was.
BOOL CPE_ShellPdfDocument::OnAttachCoreDocument(
    const qx::pdfcore::Document& doc, const QString& title)
{
    m_passwordCancelled = 0;
    m_viewDocument.reset();
    if (!m_document->AttachCoreDocument(doc, title) || !m_document->GetFacade())
        return 0;
    m_viewDocument = std::make_unique<ViewDocument>(this, m_document.get());
    // The tab shows the title; the document keeps no path, so a save asks for one.
    IPE_ShellDocument::SetPathName(title);
    return 1;
}

// Answers null until an open or attach has completed, even if the model already has a facade while
// it loads.
IPDE_PEDocument* CPE_ShellPdfDocument::GetFacade()
{
    return m_viewDocument ? m_document->GetFacade() : nullptr;
}

// The shell's base class and the model are each told the path; setting just one would leave them
// with different names for the same document.
void CPE_ShellPdfDocument::SetPathName(const QString& path)
{
    IPE_ShellDocument::SetPathName(path);
    m_document->SetPathName(path, false);
}

// The model and its facade are asked separately, and either one is enough. An import of form data,
// for example, marks only the facade here. The conditional applies to the whole expression, since
// it binds more loosely than the logical or.
BOOL CPE_ShellPdfDocument::IsModified()
{
    CPE_DocumentImpl* facade = m_document->GetFacade();
    return m_document->IsModified() || (facade && facade->IsModified()) ? 1 : 0;
}

// Returns 2 when the user cancels, which keeps the document open, and 1 for any other answer. Both
// arguments are ignored.
int CPE_ShellPdfDocument::SaveModifiedEx(int, int)
{
    return m_document->AskSaveBeforeClose(1) == qx::platform::IDCANCEL ? 2 : 1;
}

void CPE_ShellPdfDocument::OnCloseDocument()
{
    // The model closes before the result file is released, because deleting a file that is still
    // held open can fail.
    m_document->OnCloseDocument();
    releaseResultFile();
}

void CPE_ShellPdfDocument::HoldResultFile(const QString& path)
{
    // A document holds at most one result, so the former one is released first. A path outside the
    // private results folder is not held, and closing the tab then leaves that file alone.
    releaseResultFile();
    if (qx::platform::isInPrivateResultsFolder(path))
        m_resultFile = path;
}

bool CPE_ShellPdfDocument::ShowsResultFile(const QString& path)
{
    return std::any_of(allShellDocuments().begin(), allShellDocuments().end(),
        [&](const CPE_ShellPdfDocument* doc) {
            return qx::shell::SamePath(doc->m_resultFile, path);
        });
}

void CPE_ShellPdfDocument::releaseResultFile()
{
    // Lets both OnCloseDocument and the destructor call this: the second call finds an empty name
    // and does nothing.
    if (m_resultFile.isEmpty())
        return;
    // The member is emptied before the question is asked, because this document is still in the
    // list and would find itself. With two tabs on one result, the first close finds the other tab
    // and keeps the file; the second finds none and removes it.
    const QString path = std::exchange(m_resultFile, QString());
    // Another tab may show the same result; the last one to close removes it.
    if (!ShowsResultFile(path) && qx::platform::isInPrivateResultsFolder(path))
        QFile::remove(path);
}

void CPE_ShellPdfDocument::ClearSelection()
{
    if (CPE_DocumentImpl* facade = m_document->GetFacade())
        facade->ClearSelection(1);
}

QWidget* CPE_ShellPdfDocument::CreateView(QWidget* parent)
{
    if (!m_viewDocument)
        return nullptr;
    // The view gets a plain pointer to the view document, so it must be gone before this object
    // is. A non-null parent owns the view in the usual Qt way.
    return new CPE_View(m_viewDocument.get(), parent);
}

void CPE_ShellPdfDocument::InitialUpdateView(QWidget* widget)
{
    CPE_View* view = qx::shell::AsDocumentView(widget);
    if (!view)
        return;
    // The view lays its pages out for the size it has now.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view->OnInitialUpdate();
    // The shell hears of the first page once the first rendering pass has been shown.
    if (CPE_Preview* preview = view->GetPreview()) {
        // The preview keeps the callback, so the view is held by a guarded pointer that turns null
        // when the view is destroyed.
        QPointer<CPE_View> guarded = view;
        preview->SetFirstRenderCallback([guarded] {
            if (!guarded)
                return;
            // The zero timer waits for the event loop, so the notice is sent after the rendering
            // code has returned. With the view as its context the timer is dropped if the view
            // dies first, and the inner test covers the rest.
            QTimer::singleShot(0, guarded.data(), [guarded] {
                if (guarded)
                    qx::shell::NotifyFirstPageRendered(guarded);
            });
        });
        // Called after the callback is set; the other way round, a first pass could end with
        // nobody told.
        preview->RenderAhead();
    }
}

void CPE_ShellPdfDocument::DestroyView(QWidget* widget)
{
    if (CPE_View* view = qx::shell::AsDocumentView(widget))
        view->OnDestroy();
}

QString CPE_ShellPdfDocument::GetDisplayTitle()
{
    // Only an embedded document has a title of its own to display; an empty string tells the
    // caller there is none.
    return m_document->IsEmbedded() ? m_document->GetTitle() : QString();
}

BOOL CPE_ShellPdfDocument::IsSecured()
{
    // A document that did not open counts as not secured, whatever its file contains.
    return m_viewDocument && m_document->IsEncrypted() ? 1 : 0;
}

QString CPE_ShellPdfDocument::GetShownTitle()
{
    qx::pdfcore::Document* core = m_viewDocument ? m_document->GetDocument() : nullptr;
    // The title from the file's information is used only when the document asks for it to be
    // displayed; otherwise the result is empty.
    if (!core || !m_document->GetDisplayTitleFlag())
        return {};
    try {
        // Reading the title can throw on a damaged file, and a caption must not bring the caller
        // down, so such a title counts as absent.
        return qx::pdfcore::infoText(*core, "Title");
    } catch (...) {
        return {};
    }
}

BOOL CPE_ShellPdfDocument::Save()
{
    return m_viewDocument ? m_document->SaveInPlace(nullptr, 1, 1) : 0;
}

BOOL CPE_ShellPdfDocument::SaveAs()
{
    if (!m_viewDocument)
        return 0;
    m_document->OnFileSaveAs(1);
    // OnFileSaveAs gives no result here, so the answer is taken from the modified state
    // afterwards: 0 while changes remain unsaved.
    return IsModified() ? 0 : 1;
}

namespace qx::shell {

namespace {
// Empty until a factory is set, and created on first use, so it does not depend on the order in
// which static objects are initialised.
ShellDocumentFactory& factorySlot()
{
    static ShellDocumentFactory factory;
    return factory;
}
}  // namespace

// Returns the former factory so that the caller can put it back. Setting an empty one brings back
// CPE_ShellPdfDocument as the default.
ShellDocumentFactory SetShellDocumentFactory(ShellDocumentFactory factory)
{
    return std::exchange(factorySlot(), std::move(factory));
}

std::unique_ptr<IPE_ShellDocument> CreateShellDocument()
{
    if (factorySlot())
        return factorySlot()();
    return std::make_unique<CPE_ShellPdfDocument>();
}

// A null widget gives null as well, so callers can pass on what they have without a test.
CPE_View* AsDocumentView(QWidget* view)
{
    return dynamic_cast<CPE_View*>(view);
}

// The hooks object is static because the model keeps its address. Removal takes effect only while
// these hooks are the ones in force, so a shell installed in their place stays.
void InstallDocumentShell(bool install)
{
    static ShellHooks hooks;
    if (install)
        qx::document::SetDocumentShell(&hooks);
    else if (&qx::document::documentShell() == &hooks)
        qx::document::SetDocumentShell(nullptr);
}

bool AskOpenPassword(const QString& displayName, QString* password)
{
    // A widget dialog needs a QApplication. With no application object, or one without widgets,
    // the result is false, which callers cannot tell from Cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    CPDF_DlgPassword dialog(mainFrame());
    dialog.SetDocumentName(displayName);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    // The caller's string is written only on acceptance; after Cancel it keeps what it held.
    if (password)
        *password = dialog.GetPassword();
    return true;
}

bool RunViewCommand(QWidget* widget, int id)
{
    using namespace qx::view;
    CPE_View* view = AsDocumentView(widget);
    // False means that the command is not for this function. Once past this test the result is
    // true even if nothing moves, for example when there is no preview or the page limit is
    // reached.
    if (!view || !isViewCommand(id))
        return false;
    // A view that implements the command interface handles all the ids itself; the switch below
    // serves views that do not.
    if (auto* target = dynamic_cast<IPE_ViewCommandTarget*>(view))
        return ExecuteViewCommand(*target, id);
    CPE_Preview* preview = view->GetPreview();
    IPDE_PEDocument* doc = view->GetDocFacade();
    if (!preview || !doc)
        return true;
    const int count = doc->GetPageCount();
    const int current = view->GetCurrentPage();
    switch (id) {
    case kCmdZoomIn:
        preview->ZoomIn(0, 1);
        break;
    case kCmdZoomOut:
        preview->ZoomOut(0, 1);
        break;
    case kCmdActualSize:
        view->SetZoom(2, 1.0);
        break;
    case kCmdFitPage:
        view->SetZoom(3, 1.0);
        break;
    case kCmdFitWidth:
        view->SetZoom(4, 1.0);
        break;
    case kCmdFitHeight:
        view->SetZoom(5, 1.0);
        break;
    case kCmdFirstPage:
    case kCmdPreviousPage:
    case kCmdNextPage:
    case kCmdLastPage: {
        // Pages count from 0. On page 4 of 10 the targets are 0, 3, 5 and 9 for first, previous,
        // next and last. Without this query, previous on page 0 would ask for page -1 and next on
        // page 9 for page 10.
        if (!QueryPageNavigation(id, current, count))
            break;
        const int target = id == kCmdFirstPage ? 0
            : id == kCmdPreviousPage           ? current - 1
            : id == kCmdNextPage               ? current + 1
                                               : count - 1;
        view->GoToPage(target, nullptr);
        break;
    }
    default:
        break;
    }
    return true;
}

bool CopyViewSelection(QWidget* widget)
{
    CPE_View* view = AsDocumentView(widget);
    IPDE_PEDocument* doc = view ? view->GetDocFacade() : nullptr;
    IReader_TextSelectTool* tool = doc ? doc->GetTextSelectTool() : nullptr;
    // Permission bit 16: the file allows copying its text.
    if (!tool || !tool->HasSelection() || !doc->CheckPermission(16))
        return false;
    tool->CopySelection(0);
    return true;
}

bool IsViewCommandEnabled(QWidget* widget, int id)
{
    using namespace qx::view;
    CPE_View* view = AsDocumentView(widget);
    if (!view || !isViewCommand(id) || !view->GetPreview() || !view->GetDocFacade())
        return false;
    if (auto* target = dynamic_cast<IPE_ViewCommandTarget*>(view)) {
        PDE_CmdUI ui;
        // The target's answer counts only if it actually set the enabled state; when it leaves
        // that open, the command is taken as available.
        if (UpdateViewCommand(*target, id, ui) && ui.enableSet)
            return ui.enabled;
        return true;
    }
    // The range test relies on the ids for previous and next page lying between those for first
    // and last. Zoom and fit commands fall through and are available whenever there is a preview
    // and a document.
    if (id >= kCmdFirstPage && id <= kCmdLastPage)
        return QueryPageNavigation(
                   id, view->GetCurrentPage(), view->GetDocFacade()->GetPageCount()) != 0;
    return true;
}

}  // namespace qx::shell
