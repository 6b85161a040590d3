// Print All Tabs: every open document that may be printed, in tab order, through the view's
// Print command or silently with the stored print choices of the section "printer".
#include "shell/batch_print.h"

#include "document/content_provider.h"
#include "document/document.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "host/print_mgr.h"
#include "host/registry_manager.h"
#include "platform/prompts.h"
#include "print/print_settings.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/pdf_document.h"
#include "ui/progress.h"
#include "ui/ui_manager_impl.h"
#include "ui/ui_manager_services.h"
#include "view/view.h"
#include "view/view_commands.h"

#include <QPointer>

namespace {

constexpr int kTriggerWillPrint = 19;
constexpr int kTriggerDidPrint = 20;
constexpr std::uint32_t kPermissionPrint = 4;
// Progress units for each document: three printable tabs give a range of 0 to 300.
constexpr int kStepPerDocument = 100;

// Returns the view if its document may be printed. A null frame gives null with *refused false; a
// frame without a document view, without a facade or without the print permission gives null with
// *refused true.
CPE_View* printableView(CPE_ChildFrame* frame, bool* refused)
{
    *refused = false;
    CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
    if (!frame)
        return nullptr;
    IPDE_PEDocument* doc = view ? view->GetDocFacade() : nullptr;
    if (doc && doc->CheckPermission(kPermissionPrint))
        return view;
    *refused = true;
    return nullptr;
}

}  // namespace

namespace qx::shell {

void PrintViewWithStoredSettings(CPE_View* view)
{
    // Both the model, which runs the document's actions, and the facade, which the host's events
    // take, are needed; without either one nothing runs, not even the will-print action.
    CPE_Document* model = view && view->GetDocument() ? view->GetDocument()->GetModel() : nullptr;
    IPDE_PEDocument* doc = view ? view->GetDocFacade() : nullptr;
    if (!model || !doc)
        return;
    CPE_AppImpl* app = CPE_AppImpl::Get();
    model->RunDocumentAction(kTriggerWillPrint);
    if (app)
        app->FireWillPrint(doc);
    qx::pdfcore::Document* core = view->GetCoreDocument();
    // A portfolio is printed through the view, from the lists its handler supplies. With no
    // handler, or with both lists empty, there is nothing to print and the user is told so.
    if (app && core && app->IsPortfolio(core)) {
        IReader_PrintSettingsHandler* handler = app->GetPrintSettingsHandler();
        QStringList first;
        QStringList second;
        if (!handler || !handler->GetPrintLists(doc, first, second) ||
            (first.isEmpty() && second.isEmpty())) {
            qx::document::ShowProgramMessage(5172, qx::platform::MB_ICONINFORMATION);
            return;
        }
        view->PrintDocument(1, 0, 0);
    } else {
        IReader_PrintProvider* provider = view->GetPrintProvider();
        IReader_PrintMgr* mgr =
            provider ? qx::view::CreatePrinterMgr(provider, nullptr, QString()) : nullptr;
        if (mgr) {
            mgr->SetOwnerObject(view);
            mgr->SetPageRange(0, 0, 0);
            qx::print::ApplyStoredPrintSettings(mgr, app ? app->GetRegistryManager() : nullptr);
            mgr->Print();
            // The manager was created for this one job and is released here; it must not be used
            // afterwards.
            mgr->Release();
        }
    }
    // The printed document, which need not be the active one.
    if (app)
        app->FireDidPrint(doc);
    model->RunDocumentAction(kTriggerDidPrint);
}

}  // namespace qx::shell

// Works in two passes over the tabs. The first counts the printable and refused documents, the
// second prints. The confirmation comes between them, and the refused documents are reported in a
// single message at the end.
void CMainFrame::PrintAllTabs()
{
    CPE_AppImpl* app = CPE_AppImpl::Get();
    int printable = 0;
    int refused = 0;
    for (int i = 0; i < CountTabs(); ++i) {
        bool denied = false;
        if (printableView(TabFrame(i), &denied))
            ++printable;
        else if (denied)
            ++refused;
    }
    CPE_Preferences& prefs = thePreferences();
    if (prefs.showBatchJobPrompt) {
        PDE_MessageBoxCheckBox check;
        check.showCheckBox = 1;
        check.checkBoxLabel = 6154;
        // Without a UI manager the answer is 0, which is not IDYES, so nothing is printed
        // unconfirmed.
        const int answer = m_uiMgr
            ? m_uiMgr->MessageBox(
                  qx::shell::ShellText(6150, "Are you sure you want to print all open tabs?"),
                  qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION,
                  qx::shell::ShellText(6151, "Batch Printing"), &check, 0, this)
            : 0;
        if (answer != qx::platform::IDYES)
            return;
        // Stored only after Yes; a tick in the box is dropped when the user answers No. A ticked
        // box stores 0, which turns the question off for later runs.
        prefs.showBatchJobPrompt = check.checked ? 0 : 1;
        if (IReader_RegistryManager* registry = app ? app->GetRegistryManager() : nullptr) {
            const QString value = QString::asprintf("%d", prefs.showBatchJobPrompt);
            registry->WriteProfileString(
                QStringLiteral("CmnSettings\\Print"), QStringLiteral("bShowBatchPrintMsg"), &value);
        }
    }
    IReader_UIProgress* progress = m_uiMgr ? m_uiMgr->CreateProgress(this, 1) : nullptr;
    if (progress)
        progress->SetRange(0, kStepPerDocument * printable);
    // Taken first: a document's print actions may close tabs.
    QList<QPointer<CPE_ChildFrame>> frames;
    // A QPointer becomes null when its frame is destroyed, so the loop below skips a tab that
    // closed meanwhile. Indexes would shift at that point and could skip or repeat a document.
    for (int i = 0; i < CountTabs(); ++i)
        frames << TabFrame(i);
    int number = 1;
    int position = kStepPerDocument;
    for (const QPointer<CPE_ChildFrame>& frame : frames) {
        bool denied = false;
        // Permission is checked again because the document may have changed since the count. The
        // denied flag is ignored here, as refused already holds the total of the first pass.
        CPE_View* view = frame ? printableView(frame, &denied) : nullptr;
        if (!view)
            continue;
        // Cancel is looked at between documents, so one that is already printing is finished. The
        // code after the loop still removes the progress window and reports refusals.
        if (progress && progress->IsCancelled())
            break;
        if (progress) {
            progress->SetText(
                frame->GetFrameText() + QString::asprintf("(%d/%d)", number, printable));
            progress->PumpMessages();
        }
        // The preference chooses between the view's Print command for each document and the silent
        // print with the stored settings.
        if (prefs.showBatchPrintSettingPrompt)
            view->ExecuteCommand(kCmdFilePrint);
        else
            qx::shell::PrintViewWithStoredSettings(view);
        // Set after the document is done: after the second of three the bar stands at 200 of 300.
        // Skipped frames do not advance it.
        if (progress)
            progress->SetPos(position);
        ++number;
        position += kStepPerDocument;
    }
    if (progress && m_uiMgr)
        m_uiMgr->DestroyProgress(progress);
    if (refused > 0) {
        const QString text = refused == 1
            ? qx::shell::ShellText(5210, "There is %d document with no printing permissions. ")
            : qx::shell::ShellText(5459, "There are %d documents with no printing permissions. ");
        // The number is put in by text replacement, not by a printf call, so a translated text
        // with other percent signs, or without %d, does no harm.
        if (m_uiMgr)
            m_uiMgr->MessageBox(
                QString(text).replace(QLatin1String("%d"), QString::number(refused)),
                qx::platform::MB_ICONINFORMATION, QString(), nullptr, 0, this);
    }
}
