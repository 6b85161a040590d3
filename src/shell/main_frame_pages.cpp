// The main frame's side of its start page and of the combine command (start_page.h,
// combine_files.h).
#include "document/merge.h"
#include "host/app_impl.h"
#include "platform/prompts.h"
#include "shell/combine_files.h"
#include "shell/main_frame.h"
#include "shell/pdf_creator.h"
#include "shell/shell_dialogs.h"
#include "shell/start_page.h"
#include "ui/progress.h"
#include "ui/ui_manager_impl.h"

#include <QDateTime>
#include <QDir>

using namespace qx::shell::combine;
using qx::platform::MB_ICONWARNING;

// The list passed in is not used: the start page refreshes itself, and without a frame or an open
// start page nothing happens.
void CPE_StartupWndAppEvent::OnRecentFilesChanged(CPE_RecentFileList*)
{
    if (CPE_StartupWnd* page = m_frame ? m_frame->StartPageWnd() : nullptr)
        page->RefreshRecentFiles();
}

void CPDE_CombineNotify::OnAllFilesCreated()
{
    // FinishCombine destroys m_combineNotify, which is the object running this method, so this
    // call must stay last and nothing here may touch a member after it.
    if (m_frame)
        m_frame->FinishCombine();
}

// The dialog outlives this method: its entries are the record of what is being combined, and
// FinishCombine reads them when the conversions have ended. A cancelled dialog, a busy creator or
// a missing output name leaves it in m_addMergeDlg for the next call.
void CMainFrame::CombineFiles()
{
    CPE_AppImpl* app = CPE_AppImpl::Get();
    if (!m_addMergeDlg)
        m_addMergeDlg = new CPE_AddMergeFilesDlg(app, this);
    m_addMergeDlg->SetPdfOnly(false);
    m_addMergeDlg->SetTitle(QString());
    if (m_addMergeDlg->DoModal() != QDialog::Accepted)
        return;
    CPE_PDFCreator* creator = PDFCreator();
    // A conversion run that is going keeps its queue.
    if (!creator->CheckIdle())
        return;
    creator->Clear();
    // The converted files are only parts of the combined document, so they must not open one by
    // one; FinishCombine and the failure path below both switch this back on.
    creator->SetOpenResults(false);
    m_combineNotify = std::make_unique<CPDE_CombineNotify>(this);
    creator->SetNotification(m_combineNotify.get());
    const std::vector<CPE_MergeFileEntryPtr>& entries = m_addMergeDlg->Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CPE_MergeFileEntry& entry = *entries[i];
        // A PDF needs no conversion: its convertedPath is not set here, and an empty one makes
        // FinishCombine merge the file at entry.path.
        if (lowerExtension(entry.path) == QLatin1String("pdf"))
            continue;
        _WILLBE_CREATEFILES_INFO job;
        job.source = entry.path;
        job.output = CPE_PDFCreator::NewOutputName();
        if (job.output.isEmpty()) {
            creator->Clear();
            // The creator was given a bare pointer to the notifier, so it has to let go of it
            // before reset destroys the object.
            creator->SetNotification(nullptr);
            creator->SetOpenResults(true);
            m_combineNotify.reset();
            qx::shell::ShowDialogMessage(
                CPE_PDFCreator::NoResultsFolderText(), MB_ICONWARNING, this);
            return;
        }
        job.title = baseTitle(entry.path);
        entry.convertedPath = job.output;
        entry.title = job.title;
        creator->Add(job);
    }
    creator->Start();
}

void CMainFrame::FinishCombine()
{
    if (m_pdfCreator) {
        m_pdfCreator->SetNotification(nullptr);
        m_pdfCreator->SetOpenResults(true);
    }
    if (!m_addMergeDlg)
        return;
    CPE_AppImpl* app = CPE_AppImpl::Get();
    const std::vector<CPE_MergeFileEntryPtr>& entries = m_addMergeDlg->Entries();
    IReader_UIProgress* progress = m_uiMgr ? m_uiMgr->CreateProgress(this, 0) : nullptr;
    if (progress) {
        progress->SetRange(0, int(entries.size()));
        progress->SetPos(1);
    }
    if (!m_docMerger)
        m_docMerger = std::make_unique<CPE_DocMerger>();
    QStringList titles;
    QStringList skipped;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CPE_MergeFileEntry& entry = *entries[i];
        if (progress) {
            progress->SetPos(int(i));
            progress->SetText(withName(QStringLiteral("Combining '%s'"), entry.path));
        }
        const QString source = entry.convertedPath.isEmpty() ? entry.path : entry.convertedPath;
        if (!m_docMerger->AddFile(source, entry.password, entry.title))
            skipped << QDir::toNativeSeparators(entry.path);
        titles << entry.title;
    }
    CPE_MergeDocInfo info;
    const QString name = QStringLiteral("QuorixPDF");
    info.title = info.subject = info.author = info.keywords = info.creator = info.producer = name;
    const int merged = m_docMerger->FinishMerge(QString(), titles, info);
    if (progress && m_uiMgr)
        m_uiMgr->DestroyProgress(progress);
    // With nothing merged no document is opened. The target has to be taken before the merger is
    // reset below.
    if (merged && app) {
        qx::pdfcore::Document result = m_docMerger->GetTarget();
        app->OpenDocumentFromPDFDoc(&result, QStringLiteral("Combine1.pdf"));
    }
    // The engine forgets the result: the next combine starts with an empty document.
    m_docMerger.reset();
    m_combineNotify.reset();
    CPE_AddMergeFilesDlg* dialog = m_addMergeDlg;
    // The member is cleared first, so code that runs while the dialog is being deleted finds no
    // dialog.
    m_addMergeDlg = nullptr;
    delete dialog;
    if (!skipped.isEmpty())
        qx::shell::ShowDialogMessage(
            QStringLiteral("These files could not be combined:\n") + skipped.join(u'\n'),
            MB_ICONWARNING, this);
}
