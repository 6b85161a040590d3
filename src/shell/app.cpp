#include "shell/app.h"

#include "annot/annot_module.h"
#include "annot/drawing/drawing_module.h"
#include "annot/freetext/freetext_module.h"
#include "annot/link/link_module.h"
#include "annot/markup/comment_module.h"
#include "annot/markup/markup_module.h"
#include "annot/note/clipboard_module.h"
#include "annot/textnote/text_module.h"
#include "contentedit/ce_module.h"
#include "document/doc_source.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "document/page_ops.h"
#include "editing/cmdlg_module.h"
#include "editing/format_tool_module.h"
#include "editing/property_sheet.h"
#include "editing/text_sel_module.h"
#include "editing/undo.h"
#include "editing/undo_module.h"
#include "export/export_module.h"
#include "forms/form_filler.h"
#include "forms/module.h"
#include "host/file_association.h"
#include "host/lang.h"
#include "host/preferences.h"
#include "host/reader_interform.h"
#include "host/registry_manager.h"
#include "host/string_table.h"
#include "navigation/bookmarks/bmk_panel_module.h"
#include "navigation/search/find_tool_module.h"
#include "navigation/thumbnails/pages_panel_module.h"
#include "pagedesign/pd_module.h"
#include "pages/po_module.h"
#include "pdfcore/document.h"
#include "platform/files/native_names.h"
#include "platform/mnemonic_text.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "print/portfolio_lists.h"
#include "print/print_host.h"
#include "print/print_options.h"
#include "print/print_provider.h"
#include "print/print_settings.h"
#include "print/printer_mgr.h"
#include "print/printer_store.h"
#include "security/protect/protect_module.h"
#include "security/signature/sig_module.h"
#include "shell/child_frame.h"
#include "shell/doc_properties.h"
#include "shell/doc_template.h"
#include "shell/main_frame.h"
#include "shell/message_box.h"
#include "shell/open_routines.h"
#include "shell/path_utils.h"
#include "shell/pdf_document.h"
#include "shell/progress_bar.h"
#include "shell/recent_file_list.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_document.h"
#include "shell/web_links.h"
#include "ui/progress.h"
#include "ui/ui_info.h"
#include "ui/ui_manager_impl.h"
#include "ui/visual_manager.h"
#include "view/doc_view_impl.h"
#include "view/form_submit.h"
#include "view/hand_tool.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_history.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map_factory.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>

#include <vector>

namespace {

CPE_App* g_app = nullptr;
// The bars' information hook, made by the first application object that finds none.
std::unique_ptr<CBCGUIInfo> g_uiInfo;
int g_idleAllowed = 1;
constexpr qx::platform::TimerId kIdleTimer = 1000;

const QString kRecentSection = QStringLiteral("Recent File List");
const QString kRecentFormat = QStringLiteral("File%d");
constexpr int kRecentDisplayLength = 30;

// Page operations drop the document's undo stacks.
void clearUndoOf(IPDE_PEDocument* doc)
{
    if (IPDE_Undo* undo = GetUndoInterface(CPE_AppImpl::Get()))
        undo->ClearUndo(doc);
}

// The values of the command line's switch "A", until a view has applied them.
QStringList openParameterValues()
{
    CPE_App* app = CPE_App::Get();
    if (!app || !app->GetCommandLine() || app->OpenParametersTaken())
        return {};
    QStringList values;
    const CPE_CommandLine& line = *app->GetCommandLine();
    for (int i = 0, n = line.CountSwitchValues(QStringLiteral("A")); i < n; ++i) {
        QString value;
        values.append(line.GetSwitchValue(value, QStringLiteral("A"), i, QString()));
    }
    return values;
}

IReader_RegistryManager* registry()
{
    return CPE_AppImpl::Get() ? CPE_AppImpl::Get()->GetRegistryManager() : nullptr;
}

}  // namespace

// ---- The host ----

IReader_UIMgr* CPE_AppHost::GetUIMgr()
{
    return g_app ? g_app->UIMgr() : nullptr;
}

void CPE_AppHost::GetRecentFiles(QStringList& out)
{
    out.clear();
    if (g_app && g_app->GetRecentFileList())
        out = g_app->GetRecentFileList()->Paths();
}

BOOL CPE_AppHost::RemoveRecentFile(QString path)
{
    return g_app && g_app->GetRecentFileList() && g_app->GetRecentFileList()->RemovePath(path) ? 1
                                                                                               : 0;
}

void CPE_AppHost::ResetRecentFileList(BOOL keep)
{
    if (g_app)
        g_app->ResetRecentFileList(keep != 0);
}

void CPE_AppHost::AddRecentFile(const QString& path)
{
    if (g_app)
        g_app->AddToRecentFileList(path);
}

void CPE_AppHost::RestartApp(std::uint64_t value, BOOL post)
{
    CMainFrame* frame = g_app ? g_app->MainFrame() : nullptr;
    if (!frame)
        return;
    if (post)
        frame->postMessage(kMsgRestartProgram, qx::platform::WParam(value), 0);
    else
        frame->sendMessage(kMsgRestartProgram, qx::platform::WParam(value), 0);
}

BOOL CPE_AppHost::ExecuteNamedCommand(const QByteArray& name)
{
    CPE_UIMgrImpl* ui = g_app ? g_app->UIMgr() : nullptr;
    return ui ? ui->ExecuteMenuCommandByName(name) : 0;
}

// ---- Idle ----

void SuspendIdleProcessing(qx::platform::MessageTarget* window)
{
    g_idleAllowed = 0;
    if (window)
        window->setWindowTimer(
            kIdleTimer, 100, [window](qx::platform::TimerId) { ResumeIdleProcessing(window); });
}

void ResumeIdleProcessing(qx::platform::MessageTarget* window)
{
    g_idleAllowed = 1;
    if (window)
        window->killWindowTimer(kIdleTimer);
}

bool IsIdleAllowed()
{
    return g_idleAllowed != 0;
}

namespace qx::shell {
QString RestartLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("QuorixPDF-WriteRegiter.lock"));
}
}  // namespace qx::shell

// ---- The application ----

CPE_App::CPE_App()
    : m_commandLine(std::make_unique<CPE_CommandLine>())
    , m_host(std::make_unique<CPE_AppHost>())
{
    g_app = this;
    qx::shell::InstallDocumentShell(true);
    m_host->SetViewHistoryMaker([](int maxCount, IReader_RegistryManager* registry) {
        auto history = std::make_shared<CPE_ViewHistory>();
        history->SetMaxCount(maxCount);
        history->Load(registry);
        return history;
    });
}

CPE_App::~CPE_App()
{
    if (m_host)
        ExitInstance();
    qx::shell::InstallDocumentShell(false);
    if (g_app == this)
        g_app = nullptr;
}

CPE_App* CPE_App::Get()
{
    return g_app;
}

BOOL CPE_App::InitInstance(const QStringList& arguments)
{
    m_arguments = arguments;
    if (m_rawCommandLine.isEmpty())
        m_rawCommandLine = arguments.mid(1).join(u' ');
    // What an ended run of the program left in its private results folder goes.
    qx::platform::removeLeftPrivateResults();

    // Settings root, language, custom profile, application name, preferences.
    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    InitUILanguage();
    if (!qx::ui::UIInfo()) {
        CBCGUIInfo::AppHooks hooks;
        hooks.recentFileList = [this]() -> void* { return GetRecentFileList(); };
        g_uiInfo = std::make_unique<CBCGUIInfo>(std::move(hooks));
        qx::ui::SetUIInfo(g_uiInfo.get());
    }
    qx::ui::ThemeProgramDialogs(true);
    // Labels, tooltips and dialog titles show mnemonic markup as the desktop does.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        qx::platform::InstallMnemonicFilter(app);
    LoadCustomProfile();
    QCoreApplication::setApplicationName(QStringLiteral("QuorixPDF"));
    thePreferences().Load();
    LoadRecentFileList(thePreferences().recListSize);

    // Message boxes: button texts from the string table, direction from the language.
    qx::shell::setMessageBoxServices(
        {[](unsigned number, unsigned) { return qx::host::LoadResourceString(number); },
            [] { return CPE_AppImpl::Get() && CPE_AppImpl::Get()->IsRightToLeftLanguage(); }});
    static CFXMessageBoxPrompter prompter;
    // A prompter that answers for tests stays.
    qx::platform::Prompter* previous = qx::platform::setPrompter(&prompter);
    if (dynamic_cast<qx::platform::ScriptedPrompter*>(previous))
        qx::platform::setPrompter(previous);

    CreateDocTemplates();

    CPE_CommandLineInfo info;
    ParseCommandLine(info);
    m_rawArgument = m_commandLine->GetRawArgument();
    m_embedded = info.runEmbedded;

    if (m_restart) {
        acquireRestartLock();
        if (thePreferences().lastSession == 0) {
            m_forcedReopen = true;
            thePreferences().restartSession = 1;
            thePreferences().LoadHistory();
        }
    }

    // The module factories that are built, then the UI manager and the main frame.
    // Documents get their font maps from the host; the program knows how to make them.
    qx::host::SetFontMapFactory(qx::widgets::fontMapFactory());
    m_host->SetModuleFactory(qx::host::kRowSysHandle, &CreateSysHandleModule);
    m_host->SetModuleFactory(qx::host::kRowPropertyBox, &CreatePropertyBoxModule);
    m_host->SetModuleFactory(qx::host::kRowUndo, &CreateUndoModule);
    m_host->SetModuleFactory(qx::host::kRowClipboard, &CreateClipboardModule);
    m_host->SetModuleFactory(qx::host::kRowFormatTool, &CreateFormatToolModule);
    m_host->SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
    m_host->SetModuleFactory(qx::host::kRowCommonDialogs, &CreateCommonDialogsModule);
    m_host->SetModuleFactory(qx::host::kRowLinkAnnot, &CreateLinkAnnotModule);
    m_host->SetModuleFactory(qx::host::kRowMarkupAnnot, &CreateMarkupAnnotModule);
    m_host->SetModuleFactory(qx::host::kRowFreeText, &CreateFreeTextAnnotModule);
    m_host->SetModuleFactory(qx::host::kRowDrawingAnnot, &CreateDrawingAnnotModule);
    m_host->SetModuleFactory(qx::host::kRowCommentAnnot, &CreateCommentAnnotModule);
    m_host->SetModuleFactory(qx::host::kRowTextAnnot, &CreateTextAnnotModule);
    m_host->SetModuleFactory(qx::host::kRowBaseForm, &CreateBaseFormModule);
    m_host->SetModuleFactory(qx::host::kRowFormFiller, &CreateFormFillerModule);
    m_host->SetModuleFactory(qx::host::kRowEditContent, &CreateContentEditModule);
    m_host->SetModuleFactory(qx::host::kRowPagesPanel, &CreatePagesPanelModule);
    m_host->SetModuleFactory(qx::host::kRowBookmarkPanel, &CreateBmkPanelModule);
    m_host->SetModuleFactory(qx::host::kRowExport, &CreateExportModule);
    m_host->SetModuleFactory(qx::host::kRowTextSelect, &CreateTextSelModule);
    m_host->SetModuleFactory(qx::host::kRowPageDesign, &CreatePageDesignModule);
    m_host->SetModuleFactory(qx::host::kRowPageOrganizer, &CreatePageOrganizerModule);
    m_host->SetModuleFactory(qx::host::kRowTextFind, &CreateFindToolModule);
    m_host->SetModuleFactory(qx::host::kRowSecurity, &CreateSecurityModule);
    m_host->SetModuleFactory(qx::host::kRowSignature, &CreateSignatureModule);
    InstallViewServices();
    InstallPrintServices();
    qx::view::UseHostViewHistory(true);
    qx::document::setPageOpsUndoReset(&clearUndoOf);
    // The document loading and the views read the "A" values of the command line.
    CPE_DocSource::SetCommandLineValues(&openParameterValues);
    qx::view::SetOpenParameterSource(&openParameterValues, [] {
        if (CPE_App::Get())
            CPE_App::Get()->m_openParametersTaken = true;
    });

    // The theme, and the progress bars in its colours.
    VIDI_ZovuDuzir::Install(new VIDI_ZovuDuzir(VIDI_ZovuDuzir::OptionsFromApp(m_host.get())));
    qx::shell::setProgressColorSource([] {
        const qx::ui::ThemeProgressColors theme = qx::ui::themeProgressColors();
        return qx::shell::ProgressColors {theme.start, theme.end, theme.text};
    });
    qx::view::SetWorkspaceColorSource([] {
        VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current();
        return theme ? theme->GetPageWorkspaceColor() : QColor();
    });
    qx::ui::setProgressBarFactory([](QWidget* parent, bool) -> QProgressBar* {
        auto* bar = new CFXGradientProgressCtrl(parent);
        bar->SetShowPercent(true);
        return bar;
    });
    m_uiMgr = std::make_unique<CPE_UIMgrImpl>(m_host.get());
    m_uiMgr->SetRecentFileList(m_recentFiles.get());
    m_host->SetUIMgrTeardown([ui = m_uiMgr.get()] { ui->Teardown(); });
    m_mainFrame = new CMainFrame(m_uiMgr.get());
    m_pdfTemplate->SetMainFrame(m_mainFrame);
    m_fdfTemplate->SetMainFrame(m_mainFrame);
    InstallDocumentOpenServices();
    if (!m_mainFrame->LoadFrame())
        return 0;

    // OLE embedding and automation have no counterpart here: their switches change nothing.
    m_host->FireFrameCreated();
    m_host->FireFrameShown();
    if (!m_mainFrame->RestoreWindowPlacement(m_host->GetRegistryManager()))
        m_mainFrame->resize(1000, 750);
    m_mainFrame->show();
    // Other processes of this user hand their command lines to this window.
    m_mainFrame->StartCommandLineServer();
    TellDamagedSettings(m_mainFrame);

    if (thePreferences().lastSession || m_restart) {
        if (m_openLastFile || thePreferences().lastSession)
            m_mainFrame->RestoreReopenTable();
        m_forcedReopen = false;
    }
    ProcessCommandLine(info);
    releaseRestartLock();

    if (CPE_ChildFrame* frame = m_mainFrame->ActiveChildFrame())
        if (frame->GetView())
            frame->GetView()->setFocus();
    // The start-up message carries whether the program is the default PDF application.
    int defaultViewer = 0;
    if (thePreferences().checkDefaultApplication) {
        int first = 0, second = 0, own = 0;
        defaultViewer = CheckDefaultPdfHandler(&first, &second, &own);
    }
    m_mainFrame->postMessage(kMsgStartupComplete, qx::platform::WParam(defaultViewer), 0);
    m_host->FireCommandLineProcessed();
    return 1;
}

void CPE_App::TellDamagedSettings(QWidget* owner)
{
    QStringList lines;
    for (const qx::platform::DamageReport& r :
        qx::platform::SettingsStore::instance().takeDamageReports()) {
        const QString text = r.keptAs.isEmpty()
            ? qx::shell::ShellText(62404,
                  "The settings file \"%s\" is damaged and was left in place (%s). Settings "
                  "changed now are not saved.")
            : qx::shell::ShellText(62403,
                  "The settings file \"%s\" was damaged. The settings read before the damage "
                  "are used; the damaged file was kept as \"%s\".");
        QString line = text;
        line.replace(line.indexOf(QLatin1String("%s")), 2, r.file);
        line.replace(
            line.indexOf(QLatin1String("%s")), 2, r.keptAs.isEmpty() ? r.reason : r.keptAs);
        lines << line;
    }
    if (!lines.isEmpty())
        qx::platform::messageBox(lines.join(QStringLiteral("\n\n")), {},
            qx::platform::MB_OK | qx::platform::MB_ICONWARNING, owner);
}

int CPE_App::ExitInstance()
{
    if (!m_host)
        return 0;
    m_host->SetDocumentOpenServices({});
    if (m_mainFrame) {
        CMainFrame* frame = m_mainFrame;
        m_mainFrame = nullptr;
        delete frame;
    }
    // The converted files shown in tabs go with the program.
    qx::platform::removePrivateResultsFolder();
    if (m_commandLine && !m_commandLine->GetUnregisterFlag() && m_previewPages != 0)
        if (IReader_RegistryManager* r = registry())
            r->WriteProfileInt(
                QStringLiteral("RecentFiles"), QStringLiteral("PreviewPages"), m_previewPages);
    qx::ui::ThemeProgramDialogs(false);
    if (g_uiInfo && qx::ui::UIInfo() == g_uiInfo.get())
        qx::ui::SetUIInfo(nullptr);
    g_uiInfo.reset();
    m_fdfTemplate.reset();
    m_pdfTemplate.reset();
    qx::document::setPageOpsUndoReset(nullptr);
    CPE_DocSource::SetCommandLineValues({});
    qx::view::SetOpenParameterSource({}, {});
    qx::view::UseHostViewHistory(false);
    RemoveViewServices();
    RemovePrintServices();
    qx::ui::setProgressBarFactory({});
    qx::shell::setProgressColorSource({});
    qx::view::SetWorkspaceColorSource({});
    if (m_uiMgr)
        m_uiMgr->SetRecentFileList(nullptr);
    m_recentFiles.reset();
    m_commandLine.reset();
    if (m_host)
        m_host->SetUIMgrTeardown({});
    m_uiMgr.reset();
    m_host.reset();
    releaseRestartLock();
    return 0;
}

void CPE_App::InstallPrintServices()
{
    qx::print::SetPrintApp(m_host.get());
    qx::print::SetPrintEventHandlerSource([host = m_host.get()] {
        std::vector<IReader_PrintEventHandler*> handlers;
        for (int i = 0, n = host->CountPrintEventHandlers(); i < n; ++i)
            handlers.push_back(host->GetPrintEventHandler(i));
        return handlers;
    });
    // Portfolio members print from a private folder of the embedded files.
    static CPDE_PortfolioPrintLists portfolioLists;
    m_host->SetPrintSettingsHandler(&portfolioLists);
    qx::view::PrintServices services;
    services.createProvider = [](CPE_View* view) -> IReader_PrintProvider* {
        return new CReader_PrintProviderEx(view);
    };
    services.createPrinterMgr = [](IReader_PrintProvider* provider, void* owner,
                                    const QString& name) {
        return ::CreatePrinterMgr(provider, owner, name);
    };
    services.createPrinterMgrEx = [](const QStringList& first, const QStringList& second, int) {
        return ::CreatePrinterMgrEx(first, second, nullptr);
    };
    qx::view::SetPrintServices(std::move(services));
    CPE_DocumentImpl::SetPrintMgrFactory([](CPE_DocumentImpl* doc) -> IReader_PrintMgr* {
        for (int i = 0, n = doc->CountDocViews(); i < n; ++i)
            if (auto* impl = dynamic_cast<CPE_DocViewImpl*>(doc->GetDocView(i)))
                if (CPE_View* view = impl->GetView())
                    if (IReader_PrintProvider* provider = view->GetPrintProvider())
                        return ::CreatePrinterMgr(provider, nullptr, QString());
        return nullptr;
    });
}

void CPE_App::RemovePrintServices()
{
    if (m_host && dynamic_cast<CPDE_PortfolioPrintLists*>(m_host->GetPrintSettingsHandler()))
        m_host->SetPrintSettingsHandler(nullptr);
    CPE_DocumentImpl::SetPrintMgrFactory({});
    qx::view::SetPrintServices({});
    qx::print::SetPrintEventHandlerSource({});
    qx::print::SetPrintApp(nullptr);
}

void CPE_App::InstallViewServices()
{
    m_host->SetBuiltinToolFactory(qx::view::ViewToolFactory());
    qx::view::SetHandToolHoverSelection(thePreferences().handToolSelection != 0);
    // Text links take the host's road: completed, resolved and opened only when safe.
    qx::view::SetUrlOpener(
        [this](const QString& address) { return m_host && m_host->OpenURL(address) != 0; });
    // The go-to-page and zoom commands ask through the shell's dialogs.
    qx::view::ViewDialogs dialogs;
    dialogs.goToPage = [](int currentPage, int pageCount, int* pageNumber) {
        CPDF_DlgGoToPage dialog(currentPage, pageCount, QApplication::activeWindow());
        if (dialog.DoModal() != QDialog::Accepted)
            return false;
        *pageNumber = dialog.GetPage();
        return true;
    };
    dialogs.zoom = [](double currentZoom, int* zoomMode, double* zoom) {
        CPDF_DlgZoomToPage dialog(currentZoom, QApplication::activeWindow());
        if (dialog.DoModal() != QDialog::Accepted)
            return false;
        *zoomMode = dialog.GetMode();
        *zoom = dialog.GetZoom();
        return true;
    };
    qx::view::SetViewDialogs(std::move(dialogs));
    // Save As shows the program's dialog; a prompter in place of the real dialogs answers itself.
    CPE_Document::SetSaveAsDialog(
        [](const QString& fileName, const QString& filter,
            QWidget* parent) -> std::optional<qx::platform::FileDialogResult> {
            if (!dynamic_cast<qx::platform::QtPrompter*>(&qx::platform::prompter()))
                return std::nullopt;
            CPDF_DlgFileSaveAs dialog(0, QStringLiteral("pdf"), fileName, filter,
                parent ? parent : QApplication::activeWindow());
            qx::platform::FileDialogResult result;
            result.accepted = dialog.DoModal() == 1;
            if (result.accepted) {
                result.files << dialog.GetPathName();
                result.filterIndex =
                    std::max(0, int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())));
            }
            return result;
        });
    qx::shell::InstallDocumentPropertiesDialog(true);
    qx::view::InstallFormSubmitTransport(m_host.get());
    // A pending form-data file goes to the form's FDF field, comment and XFDF imports.
    qx::view::SetFormDataImporter([](CReader_InterForm* form, int operation, const QString& path) {
        if (operation == 1)
            form->ImportFromFDF(path);
        else if (operation == 2)
            form->ImportComments(path);
        else if (operation == 3)
            form->ImportFromXFDF(path);
    });
    // A mail copy of a changed document is a temporary file; an unchanged one is its own file.
    m_host->SetMailCopyRoutine([](IPDE_PEDocument* doc, bool* temporary) {
        auto* facade = dynamic_cast<CPE_DocumentImpl*>(doc);
        auto* document = facade ? dynamic_cast<CPE_Document*>(facade->GetSource()) : nullptr;
        if (!document)
            return QString();
        QString path;
        QString name = doc->GetFilePath(1, 1);
        BOOL isTemporary = 0;
        if (document->SaveToTempFile(path, name, &isTemporary, nullptr) && isTemporary) {
            *temporary = true;
            return path;
        }
        return doc->GetFilePath(1, 1);
    });
}

// The host's open and activate requests take the main frame's one open road.
void CPE_App::InstallDocumentOpenServices()
{
    qx::host::DocumentOpenServices services;
    services.openDocument = [this](const QString& path, std::intptr_t a,
                                std::intptr_t b) -> IPDE_PEDocument* {
        if (!m_mainFrame)
            return nullptr;
        IPE_ShellDocument* document = nullptr;
        const int result =
            m_mainFrame->OpenPath(path, &document, 0, 1, static_cast<int>(a), static_cast<int>(b));
        if (result == kOpenActivated && m_pdfTemplate)
            document = m_pdfTemplate->FindOpenDocument(path);
        return result != kOpenFailed && document ? document->GetFacade() : nullptr;
    };
    services.activateFrame = [this](IPDE_PEDocument* doc) {
        if (!m_mainFrame || !m_pdfTemplate || !doc)
            return false;
        for (CPE_ChildFrame* frame : m_pdfTemplate->Frames()) {
            if (frame->GetDocument() && frame->GetDocument()->GetFacade() == doc) {
                m_mainFrame->ActivateChildFrame(frame);
                return true;
            }
        }
        return false;
    };
    services.closeDocument = [this](IPDE_PEDocument* doc, std::uint64_t wparam, BOOL post,
                                 std::int64_t lparam) -> BOOL {
        if (!m_pdfTemplate || !doc)
            return 0;
        std::vector<QPointer<CPE_ChildFrame>> frames;
        for (CPE_ChildFrame* frame : m_pdfTemplate->Frames()) {
            if (frame->GetDocument() && frame->GetDocument()->GetFacade() == doc)
                frames.emplace_back(frame);
        }
        BOOL result = 0;
        for (const QPointer<CPE_ChildFrame>& frame : frames) {
            if (!frame)
                continue;
            if (post)
                frame->postMessage(kMsgCloseChildFrame, wparam, lparam);
            else
                result = BOOL(frame->sendMessage(kMsgCloseChildFrame, wparam, lparam));
        }
        return post ? BOOL(!frames.empty()) : result;
    };
    // Documents without a file of their own open under a title from a core document.
    auto showShell = [this](const qx::pdfcore::Document& doc,
                         const QString& title) -> IPE_ShellDocument* {
        if (!m_mainFrame || !m_pdfTemplate || doc.isNull())
            return nullptr;
        return m_pdfTemplate->OpenCoreDocument(doc, title);
    };
    auto showCore = [showShell](const qx::pdfcore::Document& doc,
                        const QString& title) -> IPDE_PEDocument* {
        IPE_ShellDocument* document = showShell(doc, title);
        return document ? document->GetFacade() : nullptr;
    };
    services.openDocumentAs = [showShell](
                                  const QString& path, const QString& title) -> IPDE_PEDocument* {
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
        if (!opened.ok()) {
            qx::platform::messageBox(qx::shell::CannotOpenFileText(path), {},
                qx::platform::MB_OK | qx::platform::MB_ICONERROR);
            return nullptr;
        }
        IPE_ShellDocument* document = showShell(opened.document, title);
        // A temporary result goes when its tab closes.
        if (auto* shown = dynamic_cast<CPE_ShellPdfDocument*>(document))
            shown->HoldResultFile(path);
        return document ? document->GetFacade() : nullptr;
    };
    services.openFromPDFDoc = [showCore](qx::pdfcore::Document* doc, const QString& title) {
        return doc ? showCore(*doc, title) : nullptr;
    };
    services.openFromStream = [showCore](QIODevice* file, int) -> IPDE_PEDocument* {
        IPDE_PEDocument* doc = nullptr;
        if (file && (file->isOpen() || file->open(QIODevice::ReadOnly))) {
            file->seek(0);
            qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(file->readAll());
            if (opened.ok())
                doc = showCore(opened.document, CPE_Document::MakeUntitledName());
        }
        if (!doc)
            qx::platform::messageBox(
                qx::shell::ShellText(61700, "Failed to create empty document."), {},
                qx::platform::MB_OK | qx::platform::MB_ICONERROR);
        return doc;
    };
    m_host->SetDocumentOpenServices(std::move(services));
}

void CPE_App::RemoveViewServices()
{
    qx::view::SetViewDialogs({});
    CPE_Document::SetSaveAsDialog({});
    qx::shell::InstallDocumentPropertiesDialog(false);
    qx::view::SetUrlOpener({});
}

bool CPE_App::acquireRestartLock()
{
    m_restartLock = std::make_unique<QLockFile>(qx::shell::RestartLockPath());
    m_restartLock->setStaleLockTime(0);
    if (!m_restartLock->tryLock(0)) {
        m_restartLock.reset();
        return false;
    }
    return true;
}

void CPE_App::releaseRestartLock()
{
    if (m_restartLock)
        m_restartLock->unlock();
    m_restartLock.reset();
}

bool CPE_App::HoldsRestartLock() const
{
    return m_restartLock && m_restartLock->isLocked();
}

// ---- Command line ----

int CPE_App::ParseCommandLine(CPE_CommandLineInfo& info)
{
    CPE_CommandLine& line = *m_commandLine;
    line.Parse(m_arguments);
    QString value;
    if (line.HasSwitch(QStringLiteral("pwd")))
        PendingOpenPassword() = line.GetSwitchValue(value, QStringLiteral("pwd"), 0, QString());
    if (line.HasSwitch(QStringLiteral("p")))
        info.shellCommand = CPE_CommandLineInfo::FilePrint;
    if (line.HasSwitch(QStringLiteral("t")))
        info.shellCommand = CPE_CommandLineInfo::FilePrintTo;
    if (line.HasSwitch(QStringLiteral("register")))
        RegisterFileAssociations();
    // A restart after the OCR add-on's download: unpack it before the main window exists.
    if (line.HasSwitch(QStringLiteral("unzipocr")))
        DoUnzipOCR();
    if (line.HasSwitch(QStringLiteral("unregister")) ||
        line.HasSwitch(QStringLiteral("unregserver"))) {
        line.SetUnregisterFlag(1);
        info.shellCommand = CPE_CommandLineInfo::AppUnregister;
    }
    if (line.HasSwitch(QStringLiteral("dde"))) {
        info.oleUserControl = false;
        info.shellCommand = CPE_CommandLineInfo::FileDDE;
    }
    if (line.HasSwitch(QStringLiteral("Embedding"))) {
        info.oleUserControl = false;
        info.runEmbedded = true;
    }
    if (line.HasSwitch(QStringLiteral("Automation"))) {
        info.oleUserControl = false;
        info.runAutomated = true;
    }
    if (line.HasSwitch(QStringLiteral("restart")))
        m_restart = true;
    if (line.HasSwitch(QStringLiteral("openlastfile")))
        m_openLastFile = true;
    info.showSplash = !info.runEmbedded && !info.runAutomated;
    return 1;
}

int CPE_App::ProcessCommandLine(CPE_CommandLineInfo& info)
{
    if (info.shellCommand == CPE_CommandLineInfo::FilePrint ||
        info.shellCommand == CPE_CommandLineInfo::FilePrintTo) {
        PrintFromCommandLine(*m_commandLine);
        return 1;
    }
    const CPE_CommandLine& line = *m_commandLine;
    const QString fileSwitch = QStringLiteral("file");
    info.shellCommand = line.HasSwitch(fileSwitch) ? CPE_CommandLineInfo::FileOpen
                                                   : CPE_CommandLineInfo::FileNothing;
    const int count = line.CountSwitchValues(fileSwitch);
    for (int i = 0; i < count; ++i) {
        QString path;
        line.GetSwitchValue(path, fileSwitch, i, QString());
        // A folder, a pipe or a device is said to be one, not opened.
        if (!FileExists(path) && qx::shell::RefuseSpecialFile(path, m_mainFrame))
            continue;
        if (!FileExists(path)) {
            // A path with blanks that the shell split: the whole raw line names the file.
            const QString whole = m_rawCommandLine.trimmed();
            if (!whole.isEmpty() && FileExists(whole) && whole.contains(path)) {
                path = whole;
            } else {
                QWidget* owner = m_mainFrame;
                qx::platform::messageBox(qx::platform::displayPath(path) +
                        qx::shell::ShellText(5430,
                            "\nFile not found.\nCheck if the file was moved, renamed, or deleted."),
                    {}, qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION, owner);
                continue;
            }
        }
        bool pdfByContent = false;
        if (m_mainFrame) {
            QString kind;
            pdfByContent = qx::shell::IsPdfFile(path) || qx::shell::IsXmlFormDataFile(path, &kind);
        }
        if (m_host->OpenOwnedFile(path) == 1)
            continue;
        if (m_host->FireOpenFile(path))
            continue;
        QString extension = ::GetPathExtension(path);
        if (qx::shell::IsShortcut(path)) {
            path = qx::shell::ResolveShortcut(path);
            extension = ::GetPathExtension(path);
            QString kind;
            pdfByContent = qx::shell::IsPdfFile(path) || qx::shell::IsXmlFormDataFile(path, &kind);
        }
        if (!m_mainFrame)
            continue;
        // XFDF data opens its PDF and imports into it, as from File > Open.
        QString dataKind;
        if (qx::shell::IsXmlFormDataFile(path, &dataKind) && dataKind == QLatin1String("xfdf")) {
            m_mainFrame->OpenXfdfData(path, nullptr);
            continue;
        }
        if (extension.isEmpty() ||
            extension.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0 || pdfByContent)
            m_mainFrame->OpenOrActivate(path);
        else if (extension.compare(QLatin1String(".fdf"), Qt::CaseInsensitive) == 0)
            m_mainFrame->OpenFdfData(path, nullptr);
        else if (qx::shell::IsPictureFile(path))
            m_mainFrame->OpenPicture(path);
        else
            qx::shell::TellNotAPdf(m_mainFrame);
    }
    return 1;
}

void CPE_App::PrintFromCommandLine(const CPE_CommandLine& line)
{
    QString password;
    line.GetSwitchValue(password, QStringLiteral("pwd"), 0, QString());
    QString path;
    QString printer;
    if (line.HasSwitch(QStringLiteral("p"))) {
        if (line.HasSwitch(QStringLiteral("h")))
            line.GetSwitchValue(path, QStringLiteral("h"), 0, QString());
        else
            line.GetSwitchValue(path, QStringLiteral("p"), 0, QString());
    } else if (line.CountSwitchValues(QStringLiteral("t")) > 0) {
        // Path, printer, driver and port; the last two are not used.
        line.GetSwitchValue(path, QStringLiteral("t"), 0, QString());
        line.GetSwitchValue(printer, QStringLiteral("t"), 1, QString());
    }
    if (path.isEmpty() || !m_host)
        return;
    IPDE_PEDocument* document = m_host->OpenDocumentFile(path, 0, 0, password, 1);
    qx::pdfcore::Document* core = document ? document->GetPDFDocument() : nullptr;
    if (!core)
        return;
    // A quiet job: the manager's owner is the application.
    IReader_PrintMgr* mgr = ::CreatePrinterMgrForDocument(path, core, this);
    if (!mgr)
        return;
    if (!printer.isEmpty())
        mgr->SetPrinterName(printer);
    mgr->SetPageRange(0, 0, 0);
    qx::print::ApplyStoredPrintSettings(mgr, registry(), true);
    mgr->Print();
    mgr->Release();
}

// ---- Default viewer and the maker's pages ----

int CPE_App::EnsureDefaultViewerRegistration()
{
    if (!IsDefaultViewer())
        return 0;
    const QString product = qx::shell::ShellText(5238, "QuorixPDF");
    const QString text = qx::shell::ShellText(5130, "%s is already your default PDF viewer.")
                             .replace(QLatin1String("%s"), product);
    qx::platform::messageBox(
        text, product, qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION, m_mainFrame);
    return 1;
}

bool CPE_App::IsDefaultViewer() const
{
    int first = 0, second = 0, own = 0;
    return CheckDefaultPdfHandler(&first, &second, &own) != 0;
}

void CPE_App::OnSetDefaultViewer()
{
    const int answer = EnsureDefaultViewerRegistration();
    if (m_host && m_host->IsInPlaceActive())
        return;
    if (answer == 0) {
        const QString exts =
            QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\");
        DeleteUserSubKey(exts + QStringLiteral(".pdf"), QStringLiteral("UserChoice"));
        DeleteUserSubKey(exts + QStringLiteral(".fdf"), QStringLiteral("UserChoice"));
    }
    RegisterIfNotDefault(answer);
}

void CPE_App::RegisterIfNotDefault(int /*answer*/)
{
    if (!IsDefaultViewer())
        RegisterFileAssociations();
}

void CPE_App::OnSupportPage()
{
    OpenURLInBrowser(
        m_mainFrame, qx::shell::MakerSiteHost() + QStringLiteral("/support"), 1, false);
}

void CPE_App::OnHomePage()
{
    OpenURLInBrowser(m_mainFrame, qx::shell::MakerSiteHost() + QStringLiteral("/"), 1, false);
}

void CPE_App::OnFilePrintSetup()
{
    CPDE_PrinterStore store(m_host ? m_host->GetRegistryManager() : nullptr);
    store.Refresh();
    qx::print::AppPrintSetup& setup = qx::print::appPrintSetup();
    QString printer = setup.printer.isEmpty() ? QString() : store.NormalizeName(setup.printer);
    if (printer.isEmpty() || !store.Find(printer))
        printer = store.DefaultPrinterName();
    PrinterEntry* entry = store.Find(printer);
    if (!entry || !entry->info) {
        qx::platform::messageBox(QStringLiteral("No printer is installed."), {},
            qx::platform::MB_OK | qx::platform::MB_ICONWARNING, m_mainFrame);
        return;
    }
    QByteArray devMode = setup.printer == printer && !setup.devMode.isEmpty()
        ? QByteArray(setup.devMode.constData(), setup.devMode.size())
        : QByteArray();
    if (devMode.isEmpty() && !store.GetDevModeFor(entry->info->driver, printer, devMode))
        devMode = entry->info->devMode;
    devMode = qx::platform::copyDevMode(devMode);
    if (qx::print::DocumentProperties(m_mainFrame, printer, entry->info->driver, devMode) ==
        qx::platform::IDOK)
        setup = {printer, devMode};
}

// ---- Templates and documents ----

void CPE_App::CreateDocTemplates()
{
    m_pdfTemplate = std::make_unique<CPE_MultiDocTemplate>(kPdfTemplateId,
        QStringLiteral(
            "\nPDF\nPDF\nPDF Files(*.pdf)\n.pdf\nKavroPDF.Document\nBrevik PDF Document"));
    m_fdfTemplate = std::make_unique<CPE_MultiDocTemplate>(kFdfTemplateId,
        QStringLiteral("\nFDF\nFDF\nFDF Files(*.fdf)\n.fdf\nKavroPDF.FDFDoc\nBrevik FDF Document"));
    m_pdfTemplate->SetMainFrame(m_mainFrame);
    m_fdfTemplate->SetMainFrame(m_mainFrame);
}

IPE_ShellDocument* CPE_App::OpenDocumentFile(const QString& path)
{
    if (!m_pdfTemplate)
        return nullptr;
    m_openFailureFlag = 1;
    IPE_ShellDocument* document = m_pdfTemplate->OpenDocumentFile(path, 1);
    if (m_mainFrame) {
        if (m_openFailureFlag)
            m_mainFrame->NotifyRecentFile(document != nullptr, path);
        else
            m_openFailureFlag = 1;
        if (CPE_ChildFrame* frame = m_mainFrame->ActiveChildFrame())
            if (frame->GetView())
                frame->GetView()->setFocus();
    }
    return document;
}

bool CPE_App::CloseAllDocuments(bool endSession)
{
    (void)endSession;
    if (!m_mainFrame)
        return true;
    if (thePreferences().lastSession || m_forcedReopen)
        m_mainFrame->SaveReopenTable();
    return m_mainFrame->CloseAllFrames();
}

// ---- Recent files ----

void CPE_App::LoadRecentFileList(int count)
{
    if (count != 0) {
        if (!m_recentFiles) {
            m_recentFiles = std::make_unique<CPE_RecentFileList>(kRecentFileFirstCommand,
                kRecentSection, kRecentFormat, count, kRecentDisplayLength);
            if (m_uiMgr)
                m_uiMgr->SetRecentFileList(m_recentFiles.get());
        } else {
            m_recentFiles->Resize(count);
        }
        m_recentFiles->ReadList(registry());
    }
    if (IReader_RegistryManager* r = registry())
        m_previewPages =
            r->GetProfileInt(QStringLiteral("RecentFiles"), QStringLiteral("PreviewPages"), 0);
}

void CPE_App::ResetRecentFileList(bool keepObject)
{
    if (!m_recentFiles)
        return;
    const QString section = m_recentFiles->GetSection();
    const QString format = m_recentFiles->GetEntryFormat();
    const int size = m_recentFiles->GetSize();
    if (keepObject) {
        for (int i = size - 1; i >= 0; --i)
            m_recentFiles->Remove(i);
    } else {
        m_recentFiles = std::make_unique<CPE_RecentFileList>(
            kRecentFileFirstCommand, section, format, size, kRecentDisplayLength);
        if (m_uiMgr)
            m_uiMgr->SetRecentFileList(m_recentFiles.get());
    }
    SetRecentFileCount(0);
}

void CPE_App::SetRecentFileCount(int count)
{
    if (m_recentFiles) {
        m_recentFiles->WriteList(registry());
        if (m_mainFrame && count == 0 && m_mainFrame->RecentFileMenu())
            m_recentFiles->ShowNoRecentItems(m_mainFrame->RecentFileMenu());
    }
    if (count != 0)
        LoadRecentFileList(count);
    if (m_host)
        m_host->FireRecentFilesChanged(nullptr);
}

void CPE_App::AddToRecentFileList(const QString& path)
{
    if (m_recentFiles)
        m_recentFiles->Add(path);
}

void CPE_App::WriteRecentFileList()
{
    if (m_recentFiles && !(m_commandLine && m_commandLine->GetUnregisterFlag()))
        m_recentFiles->WriteList(registry());
}

void CPE_App::OnOpenRecentFile(int commandId)
{
    if (!m_recentFiles || commandId < kRecentFileFirstCommand || commandId > kRecentFileLastCommand)
        return;
    // A category entry runs its module's callback.
    if (!m_recentFiles->GetPathByCommand(commandId).isEmpty()) {
        m_recentFiles->ExecuteCategoryCommand(commandId);
        return;
    }
    const int index = commandId - kRecentFileFirstCommand;
    const QString path = m_recentFiles->GetEntryByCommand(commandId);
    if (path.isEmpty())
        return;
    if (m_host->OpenOwnedFile(path) == 1)
        return;
    m_openFailureFlag = 1;
    IPE_ShellDocument* document =
        m_pdfTemplate ? m_pdfTemplate->OpenDocumentFile(path, 1) : nullptr;
    if (document)
        return;
    if (m_openFailureFlag) {
        if ((*m_recentFiles)[index] == path)
            m_recentFiles->Remove(index);
        else
            m_recentFiles->RemovePath(path);
    } else {
        m_openFailureFlag = 1;
    }
}
