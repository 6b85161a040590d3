// The clipboard, selection, file and document commands of a document view: copy, cut, paste,
// delete, select and deselect all through the document's selection handler; save, save as,
// save a copy, close, reload, e-mail and properties (printing is view_print.cpp).
#include "document/content_provider.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "host/app.h"
#include "host/host_services.h"
#include "platform/prompts.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/text_select.h"

#include <QDir>

using namespace qx::view;

namespace {

// Sends each command to one of the objects behind m_document: the facade does the selection and
// clipboard work, the model does saving, mailing and printing. A command whose objects are missing
// does nothing but still counts as handled; false is returned only for foreign ids. OnFileSave
// picks one of several save routes under a counter that blocks a second save, and OnReload
// compares file times and asks before the document is replaced.
constexpr unsigned kTextChangedOnDiskModified = 5173;
constexpr unsigned kTextChangedOnDisk = 5543;
// The document permission bit that allows copying text.
constexpr std::uint32_t kPermissionCopy = 16;

// Raises the view's save counter for the duration of a save.
class SaveGuard {
public:
    // Holds a reference, so the destructor lowers the view's own counter on each way out of
    // OnFileSave, early returns included.
    explicit SaveGuard(int& counter)
        : m_counter(counter)
    {
        ++m_counter;
    }
    ~SaveGuard() { --m_counter; }
    // A copy would lower the counter twice for a single raise.
    SaveGuard(const SaveGuard&) = delete;
    SaveGuard& operator=(const SaveGuard&) = delete;

private:
    int& m_counter;
};

}  // namespace

void CPE_View::OnFileSave()
{
    CPE_Document* doc = m_document ? m_document->GetModel() : nullptr;
    CPE_DocumentImpl* facade = doc ? doc->GetFacade() : nullptr;
    // A facade implies a model here, so doc needs no test of its own. A counter above 0 means a
    // save is still running; a Save command arriving during its dialog would otherwise start a
    // second one.
    if (!facade || doc->IsEmbedded() || m_saveInProgress > 0)
        return;
    SaveGuard guard(m_saveInProgress);
    // The routes are tried in order and the first match ends the save. A document flagged as
    // modified on open goes to "save as" and is not written over its own file.
    if (facade->IsModifiedOnOpen()) {
        doc->DoSaveAs(1);
        return;
    }
    // This route asks for a path first; an empty answer ends the save with nothing written.
    if (facade->GetModuleValueA() == 4) {
        const QString path = doc->AskPdfSavePath();
        if (!path.isEmpty())
            doc->SaveToPath(path, 1, nullptr, 0, 1, 1);
        return;
    }
    // A document without a path, or with a read-only file, cannot be written in place. Only what
    // passes this last test reaches SaveInPlace.
    const QString path = doc->GetMfcPathName();
    if (path.isEmpty() || CPE_Document::IsReadOnlyFile(path)) {
        doc->SaveReadOnlyFileAs(1);
        return;
    }
    doc->SaveInPlace(nullptr, 1, 1);
}

void CPE_View::OnReload()
{
    CPE_Document* doc = m_document ? m_document->GetModel() : nullptr;
    CPE_DocumentImpl* facade = doc ? doc->GetFacade() : nullptr;
    if (!facade)
        return;
    // The same path goes into the question and, after a yes, into the reload.
    const QString path = doc->GetDisplayPath(1, 0);
    const QByteArray now = facade->GetFileTimeText();
    // The texts compare as they sort: only a later file time means a change on disk.
    if (now.isEmpty() || !(facade->GetLoadFileTimeText() < now))
        return;
    QString text;
    // A change recorded by either the facade or the model is enough to choose the text for unsaved
    // changes.
    if (facade->IsModified() || doc->IsModified()) {
        QString product;
        if (IPDE_App* app = GetApp())
            app->GetProductDisplayName(product);
        text = qx::document::ProgramText(kTextChangedOnDiskModified);
        // This text has two markers, filled by position: the path, then the product name. A single
        // replace-all would put the path into both.
        const qsizetype first = text.indexOf(QLatin1String("%s"));
        if (first >= 0) {
            text.replace(first, 2, QDir::toNativeSeparators(path));
            // The search starts behind the inserted path, so a "%s" inside a file name is not
            // taken for the second marker. With the first marker at 0 and a path of 8 characters,
            // it starts at 8.
            const qsizetype second =
                text.indexOf(QLatin1String("%s"), first + QDir::toNativeSeparators(path).size());
            if (second >= 0)
                text.replace(second, 2, product);
        }
    } else {
        // Here the path is the only value, so replacing every marker at once is enough.
        text = qx::document::ProgramText(kTextChangedOnDisk)
                   .replace(QLatin1String("%s"), QDir::toNativeSeparators(path));
    }
    // Any answer other than yes leaves the open document as it is.
    if (qx::document::ShowMessageText(
            text, qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION) != qx::platform::IDYES)
        return;
    // The user chose the file's new content: the close does not offer to save the old one.
    m_document->ReloadFrom(path);
}

bool CPE_View::ExecuteFileCommand(int id)
{
    CPE_Document* doc = m_document ? m_document->GetModel() : nullptr;
    CPE_DocumentImpl* facade = m_document ? m_document->GetFacade() : nullptr;
    switch (id) {
    case kCmdCopy:
        // The selection handler goes first; the text tool's selection is copied only when
        // SelectionActionB returns zero.
        if (facade && !facade->SelectionActionB()) {
            // The text selection of the text tool is no selection of a handler.
            IReader_TextSelectTool* tool = facade->GetTextSelectTool();
            if (tool && tool->HasSelection() && facade->CheckPermission(kPermissionCopy))
                tool->CopySelection(0);
        }
        return true;
    case kCmdCut:
        // The same test as in the update rule, so a cut that arrives while the entry is greyed
        // does nothing.
        if (facade && facade->CanCut())
            facade->Cut();
        return true;
    case kCmdPaste:
        if (facade)
            facade->Paste();
        return true;
    case kCmdDelete:
        if (facade)
            facade->SelectionActionA();
        return true;
    case kCmdSelectAll:
        if (facade)
            facade->SelectAll();
        return true;
    case kCmdDeselectAll:
        if (facade)
            facade->DeselectAll();
        return true;
    case kCmdOcr:
        // No document converter is registered in this program.
        if (IPDE_App* app = GetApp(); !app || !app->GetConvertEngine())
            qx::document::ShowMessageText(QStringLiteral("OCR is NULL"), qx::platform::MB_OK);
        return true;
    // Claimed as handled although they do nothing, so the caller does not see them as unknown ids.
    case kCmdOcr + 1:
    case kCmdOcr + 2:
    case kCmdOcr + 3:
        return true;
    case kCmdSave:
        OnFileSave();
        return true;
    case kCmdSaveAs:
        if (doc && doc->GetFacade()) {
            // Makes the same distinction as OnFileSave: a document modified on open takes the
            // DoSaveAs route.
            if (doc->GetFacade()->IsModifiedOnOpen())
                doc->DoSaveAs(1);
            else
                doc->OnFileSaveAs(1);
        }
        return true;
    case kCmdSaveCopy:
        if (doc && doc->GetFacade())
            doc->OnFileSaveCopy(1);
        return true;
    case kCmdClose:
        // Closes every frame of the document, but not for an embedded one, whose Close entry is
        // greyed as well.
        if (m_document && !(doc && doc->IsEmbedded()))
            m_document->CloseAllFrames();
        return true;
    case kCmdCloseWindow:
        // Closes only the frame that holds this view, so other frames of the document can stay
        // open.
        if (m_document)
            m_document->CloseViewFrame(this);
        return true;
    case kCmdReload:
        OnReload();
        return true;
    case kCmdPrint:
        // A document without the print permission, or no printing module: Print is grey.
        if (doc && doc->CanPrint() && qx::view::HasPrintServices())
            OnFilePrint();
        return true;
    case kCmdProperties:
        if (doc && doc->GetFacade())
            qx::view::RunDocumentPropertiesDialog(this);
        return true;
    case kCmdEmail:
        if (doc && doc->GetFacade()) {
            const QString path = doc->GetDisplayPath(1, 0);
            IPDE_App* app = GetApp();
            // Only a result of 1 means the owner took the mail. No document list, no main window
            // or any other result falls through to the document's own sending.
            IPE_HostDocuments* docList = qx::host::HostDocuments(app);
            // A registered owner of the file type mails it its own way.
            if (!(docList && app->GetMainWindowHandle() && docList->SendOwnedFileByMail(path) == 1))
                doc->OnFileSendMail(path);
        }
        return true;
    default:
        return false;
    }
}

// Enabled states are set from the current selection, permissions and document state; no entry here
// gets a check mark or a text.
bool CPE_View::UpdateFileCommand(int id, PDE_CmdUI& ui)
{
    CPE_Document* doc = m_document ? m_document->GetModel() : nullptr;
    CPE_DocumentImpl* facade = m_document ? m_document->GetFacade() : nullptr;
    switch (id) {
    case kCmdCopy: {
        // Copy is enabled by either source, the handler's selection or the text tool's, matching
        // the fallback in ExecuteFileCommand.
        IReader_TextSelectTool* tool = facade ? facade->GetTextSelectTool() : nullptr;
        ui.Enable(facade &&
            (facade->CanCopy() ||
                (tool && tool->HasSelection() && facade->CheckPermission(kPermissionCopy))));
        return true;
    }
    case kCmdCut:
        ui.Enable(facade && facade->CanCut());
        return true;
    case kCmdPaste:
        ui.Enable(facade && facade->CanPaste());
        return true;
    case kCmdDelete:
        ui.Enable(facade && facade->CanDelete());
        return true;
    case kCmdSelectAll:
        ui.Enable(facade && facade->CanSelectAll());
        return true;
    case kCmdDeselectAll:
        ui.Enable(facade && facade->CanDeselectAll());
        return true;
    case kCmdSave:
        ui.Enable(facade && !doc->IsEmbedded() && (facade->IsModified() || doc->IsModified()));
        return true;
    case kCmdSaveAs:
        // Without a facade, Save As is greyed.
        ui.Enable(facade && facade->GetCommandFlag(QByteArrayLiteral("SaveAs")) != 0);
        return true;
    case kCmdEmail:
        // Works the other way round from Save As: only a flag of 0 greys the entry, and without a
        // facade it is left untouched.
        if (facade && facade->GetCommandFlag(QByteArrayLiteral("Email")) == 0)
            ui.Enable(false);
        return true;
    case kCmdPrint:
        ui.Enable(doc && doc->CanPrint() && qx::view::HasPrintServices());
        return true;
    case kCmdProperties:
        ui.Enable(facade && qx::view::HasDocumentPropertiesDialog());
        return true;
    case kCmdCloseAll:
        ui.Enable(true);
        return true;
    case kCmdExit: {
        // Without an application the entry stays enabled; only an active in-place session greys
        // it.
        IPDE_App* app = GetApp();
        ui.Enable(!(app && app->IsInPlaceActive()));
        return true;
    }
    case kCmdClose:
        ui.Enable(!(doc && doc->IsEmbedded()));
        return true;
    case kCmdReload:
        ui.Enable(true);
        return true;
    // Nothing is set, so both entries keep the request's default and stay enabled.
    case kCmdSaveCopy:
    case kCmdCloseWindow:
        return true;
    default:
        return false;
    }
}
