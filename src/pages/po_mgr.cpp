/*
 * Carries out the page operations on the active document, in most cases by running a modal dialog
 * and then emptying the document's undo history. A result of 1 means that the dialog was confirmed
 * or the direct operation was run; 0 covers a cancelled dialog, a missing document, a refusal or a
 * source that cannot be read. Some operations also have a direct form without a dialog, and there
 * this code or the dialog object does the work itself. Insertion from a file or from the clipboard
 * happens here, after the dialog has supplied the position.
 */
#include "pages/po_mgr.h"

#include "document/clipboard_documents.h"
#include "document/content_provider.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pages/dialogs/po_arrange_dlg.h"
#include "pages/dialogs/po_crop_dlg.h"
#include "pages/dialogs/po_insert_dlg.h"
#include "pages/dialogs/po_replace_dlg.h"
#include "pages/dialogs/po_rotate_dlg.h"
#include "pages/po_delete_dlg.h"
#include "pages/po_dlg.h"
#include "pages/po_preview.h"
#include "pages/split/po_split_dlg.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"

using qx::pdfcore::Document;
using qx::pdfcore::Status;
using namespace qx::platform;

namespace {

constexpr int kTextConfirmDelete = 6565;
constexpr int kTextCannotDeleteAll = 6449;
constexpr int kTextNoSplitPermission = 5490;
constexpr int kTextSecurityRemoved = 5492;
constexpr int kMaxPasswordAttempts = 4;

// PDF permission flags: bit 4 (1 << 3) for modifying and bit 11 (1 << 10) for assembling the
// document.
constexpr std::uint32_t kPermModify = 8;
constexpr std::uint32_t kPermAssemble = 1024;

// Runs the dialog, or without it its direct operation; false when the dialog was cancelled.
template <class Dialog, class Direct> bool runOrDirect(Dialog& dlg, BOOL withDialog, Direct direct)
{
    // With the dialog shown, `direct` is not called. The direct route reports true whatever the
    // operation achieved, so its callers go on to clear the history and return 1.
    if (withDialog)
        return dlg.DoModal() == IDOK;
    direct();
    return true;
}

}  // namespace

// Call it after the change, so that steps recorded while the change was being made are dropped as
// well. A null document or a missing undo interface makes it do nothing.
void CPDE_POMgr::clearHistory(IPDE_PEDocument* doc)
{
    if (!doc)
        return;
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->ClearUndo(doc);
}

BOOL CPDE_POMgr::InsertPagesFromFile(int pageIndex)
{
    FileDialogRequest request;
    request.filter = qtFilterFromWindows(QStringLiteral("PDF Files(*.pdf)|*.pdf||"));
    request.defaultSuffix = QStringLiteral("pdf");
    const FileDialogResult chosen = openFileDialog(request);
    if (!chosen.accepted || chosen.file().isEmpty())
        return 0;
    qx::pdfcore::OpenResult opened = Document::open(chosen.file());
    int attempts = 0;
    // The first open without a password is not counted. Four prompts are possible: after the
    // fourth wrong password attempts is 4 and the message ends the loop. Cancelling a prompt
    // returns without a message.
    while (opened.status == Status::NeedsPassword || opened.status == Status::WrongPassword) {
        if (attempts >= kMaxPasswordAttempts) {
            messageBox(QStringLiteral("The password is invalidate!"));
            return 0;
        }
        QString password;
        if (!qx::document::AskOpenPassword(chosen.file(), &password))
            return 0;
        opened = Document::open(chosen.file(), password);
        ++attempts;
    }
    if (!opened.ok()) {
        messageBox(QStringLiteral("QuorixPDF can not open this file!"));
        return 0;
    }
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return 0;
    CPDE_POInsertFileDlg dlg(m_app, pageIndex, 1);
    // The dialog and the insertion below work through a pointer to this local document, so
    // `opened` has to outlive both.
    dlg.SetSource(&opened.document, chosen.file());
    if (dlg.DoModal() != IDOK)
        return 0;
    PDE_PageList all;
    int count = 0;
    try {
        count = opened.document.pageCount();
    } catch (const qx::pdfcore::PdfError&) {
        count = 0;
    }
    for (int i = 0; i < count; ++i)
        all.push_back(i);
    // The position is read after the dialog has closed, since the user may have chosen another one
    // than pageIndex. The list names the whole source, so 3 pages give 0, 1, 2.
    doc->InsertPagesFromDocument(dlg.InsertIndex(), &opened.document, all, 1, 0, QString());
    doc->SetModified();
    doc->ClearSelectedAnnots();
    return 1;
}

BOOL CPDE_POMgr::ShowInsertPagesDialog(int pageIndex)
{
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    // The insert dialog serves three entry points that differ in the last argument: 2 here, 0 for
    // blank pages and 1 for the clipboard.
    CPDE_POInsertDlg dlg(m_app, pageIndex, 2);
    return dlg.DoModal() == IDOK ? 1 : 0;
}

BOOL CPDE_POMgr::InsertBlankPages(int pageIndex)
{
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    CPDE_POInsertDlg dlg(m_app, pageIndex, 0);
    if (dlg.DoModal() != IDOK)
        return 0;
    // Unlike the clipboard route, nothing is inserted here after the dialog; what is left to do is
    // to drop the undo steps.
    clearHistory(dlg.GetDocument());
    return 1;
}

BOOL CPDE_POMgr::InsertPagesFromClipboard(int pageIndex)
{
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    // Read once before the dialog opens, which also avoids showing a dialog when there is nothing
    // to insert. The same documents are used after it closes.
    std::vector<Document> sources = qx::document::ClipboardDocuments();
    if (sources.empty())
        return 0;
    CPDE_POInsertDlg dlg(m_app, pageIndex, 1);
    if (dlg.DoModal() != IDOK)
        return 0;
    IPDE_PEDocument* doc = dlg.GetDocument();
    if (!doc)
        return 0;
    // The documents one after another at the place chosen.
    int at = dlg.InsertIndex();
    // The position moves on by the page count after a successful insertion. Starting at 2 with
    // documents of 3 and 2 pages, the second goes in at 5; without the advance it would land in
    // front of the first. A document that yields no pages or fails leaves the position for the
    // next one.
    for (Document& source : sources) {
        PDE_PageList all;
        int count = 0;
        try {
            count = source.pageCount();
        } catch (const qx::pdfcore::PdfError&) {
            count = 0;
        }
        for (int i = 0; i < count; ++i)
            all.push_back(i);
        if (count > 0 && doc->InsertPagesFromDocument(at, &source, all, 1, 0, QString()))
            at += count;
    }
    doc->SetModified();
    doc->ClearSelectedAnnots();
    return 1;
}

// Performs no permission check, asks nothing and leaves the undo history alone; DeletePages takes
// care of these around the call.
void CPDE_POMgr::DeletePagesDirect(IPDE_PEDocument* doc, const PageList& pages)
{
    if (!doc)
        return;
    DeletePageRuns(doc, pages);
    doc->SetModified();
}

BOOL CPDE_POMgr::DeletePages(const PageList* pages, BOOL withDialog)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return 0;
    // The dialog route accepts a null list and leaves the checks below to the direct route. It
    // returns 1 on confirmation even if nothing was deleted.
    if (withDialog) {
        CPDE_PODeleteDlg dlg(m_app, pages);
        if (dlg.DoModal() != IDOK)
            return 0;
        // Only the dialog's own document, and only when it changed.
        if (dlg.Changed())
            clearHistory(dlg.GetDocument());
        return 1;
    }
    if (!pages || pages->empty())
        return 0;
    // Deleting needs the right to modify or to assemble, as the tool-pane button does.
    if (!doc->CheckPermission(kPermModify) && !doc->CheckPermission(kPermAssemble))
        return 0;
    if (POMessage(m_app, POString(m_app, kTextConfirmDelete), MB_YESNO | MB_ICONEXCLAMATION) !=
        IDYES)
        return 0;
    // A PDF document needs at least one page. The test compares counts, so the list must name a
    // page no more than once: {0, 0, 1} would be refused for a three-page document although one
    // page would remain.
    if (doc->GetPageCount() == static_cast<int>(pages->size())) {
        POMessage(m_app, POString(m_app, kTextCannotDeleteAll), MB_OK);
        return 0;
    }
    DeletePagesDirect(doc, *pages);
    clearHistory(doc);
    return 1;
}

BOOL CPDE_POMgr::ExtractPages(const PageList* pages)
{
    CPDE_POExtractDlg dlg(m_app, pages);
    if (dlg.DoModal() != IDOK)
        return 0;
    // Confirming does not imply a change to the document, so the history goes only when the dialog
    // reports one.
    if (dlg.Changed())
        clearHistory(dlg.GetDocument());
    return 1;
}

BOOL CPDE_POMgr::ReplacePages(const PageList* pages)
{
    // The destructor runs on each return below. Being declared first, the object is destroyed
    // last, after the dialog and the source record.
    struct ResetOnExit {
        ~ResetOnExit() { ResetPortfolioWarning(0); }
    } reset;
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    FileInfo info;
    if (!ChooseSourceFile(m_app->GetMainWindowHandle(), m_app, info))
        return 0;
    // Passwords are asked and damaged files refused before the dialog shows the file.
    if (!OpenSourceDocument(m_app, info, 1))
        return 0;
    CPDE_POReplaceDlg dlg(m_app, info, pages);
    if (dlg.DoModal() != IDOK)
        return 0;
    clearHistory(dlg.GetDocument());
    return 1;
}

BOOL CPDE_POMgr::SwapPages(int first, int second, BOOL withDialog)
{
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    // The dialog object is built even when it is not shown, because it holds the swap operation
    // and the document it applies to.
    CPDE_POSwapDlg dlg(m_app, first, second);
    if (!runOrDirect(dlg, withDialog, [&] { dlg.SwapPages(first, second); }))
        return 0;
    clearHistory(dlg.GetDocument());
    return 1;
}

BOOL CPDE_POMgr::DuplicatePages(int position, const PageList* pages, BOOL withDialog)
{
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    // The direct call takes the list from dlg.Pages() and not the `pages` argument, which may be
    // null.
    CPDE_PODuplicateDlg dlg(m_app, position, pages);
    // Without the dialog there is no copies box: one copy.
    if (!runOrDirect(dlg, withDialog, [&] { dlg.DuplicatePages(position, dlg.Pages()); }))
        return 0;
    clearHistory(dlg.GetDocument());
    return 1;
}

BOOL CPDE_POMgr::MovePages(int position, const PageList* pages, BOOL withDialog)
{
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    CPDE_POMovePageDlg dlg(m_app, position, pages);
    if (!runOrDirect(dlg, withDialog, [&] { dlg.MovePages(position, dlg.Pages()); }))
        return 0;
    clearHistory(dlg.GetDocument());
    return 1;
}

BOOL CPDE_POMgr::SplitDocument()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // Without an active document the checks are skipped and the split dialog still opens.
    if (doc) {
        const Document* core = doc->GetPDFDocument();
        if (core && HasEmbeddedFiles(*core)) {
            IReader_RegistryManager* settings = m_app->GetRegistryManager();
            const QString show = settings
                ? settings->GetProfileString(
                      QStringLiteral("PageOrganizer"), QStringLiteral("ShowWarning"), QString())
                : QString();
            // A missing setting, or no settings manager at all, gives an empty text and counts as
            // "Yes"; another value such as "No" suppresses the prompt.
            if (show.isEmpty() || show == QLatin1String("Yes")) {
                CPDE_POPromptDlg prompt(m_app->GetMainWindowHandle(), m_app);
                if (prompt.DoModal() != IDOK)
                    return 0;
            }
        }
        const Document* parser = doc->GetParser();
        const QByteArray filter = parser ? EncryptFilterOf(*parser) : QByteArray();
        // Certificate security rules out splitting. Another filter, such as "Standard", leads to a
        // question that must be confirmed, and an empty one means an unencrypted document and no
        // question.
        if (filter == "Adobe.PubSec") {
            POMessage(m_app, POString(m_app, kTextNoSplitPermission), MB_ICONEXCLAMATION);
            return 0;
        }
        if (!filter.isEmpty() &&
            POMessage(m_app, POString(m_app, kTextSecurityRemoved),
                MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return 0;
    }
    {
        // The inner block destroys the dialog before the history is cleared. The active document
        // is then fetched anew, as it may differ from the one checked above.
        CPDE_POSplitDlg dlg(m_app);
        if (dlg.DoModal() != IDOK)
            return 0;
    }
    if (IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr)
        clearHistory(active);
    return 1;
}

BOOL CPDE_POMgr::CropPages(const PageList* pages)
{
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    CPDE_POCropDlg dlg(m_app, pages);
    if (dlg.DoModal() != IDOK)
        return 0;
    clearHistory(m_app->GetActiveDocument());
    return 1;
}

BOOL CPDE_POMgr::ShowRotatePagesDialog(const PageList* pages)
{
    if (!m_app || !m_app->GetActiveDocument())
        return 0;
    CPDE_PORotateDlg dlg(m_app, pages);
    if (dlg.DoModal() != IDOK)
        return 0;
    clearHistory(m_app->GetActiveDocument());
    return 1;
}

BOOL CPDE_POMgr::RotatePages(IPDE_PEDocument* doc, const PageList* pages, int direction)
{
    if (!doc && m_app)
        doc = m_app->GetActiveDocument();
    if (!doc || !pages || pages->empty())
        return 0;
    // Quarter turns: direction 0 adds one, 1 adds two, and other values take one back.
    const int turns = direction == 0 ? 1 : direction == 1 ? 2 : -1;
    const Document* core = doc->GetPDFDocument();
    for (int index : *pages) {
        int old = 0;
        // Caught page by page, so a page whose rotation cannot be read is treated as unrotated and
        // the rest are still turned.
        try {
            // The rotation the page shows, inherited from the page tree when it has none.
            if (core)
                old = qx::pdfcore::pageRotation(*core, index) / 90;
        } catch (const qx::pdfcore::PdfError&) {
            old = 0;
        }
        // In C++ the remainder keeps the sign, hence the added 4. From 0 with -1 turn: -1 + 4 = 3,
        // or 270 degrees; from 270 degrees with two turns: 5 % 4 = 1, or 90 degrees.
        doc->RotatePage(index, ((old + turns) % 4 + 4) % 4);
    }
    doc->SetModified();
    clearHistory(doc);
    return 1;
}
