/*
 * Runs the main window: it keeps the document windows as tabs, carries out commands, opens and
 * closes files, and switches full-screen and read mode. Commands from menus, messages and a
 * display hook reach OnCommand, and runCommand offers them to the handlers before the frame, the
 * active view or a module acts. Files come in through OpenPath, which sorts them into PDF, form
 * data and pictures. The active document is read from the tab widget, while m_activeFrame
 * remembers which one the host was last told of. LoadFrame follows the constructor, and
 * destroyFrame undoes the registrations of both once, from closeEvent or the destructor.
 */
#include "shell/main_frame.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/boundary.h"
#include "pdfcore/navigation.h"

#include "platform/files/native_names.h"
#include "platform/local_socket.h"

#include "document/core_entry.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "document/merge.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "editing/undo_module.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/lang.h"
#include "host/preferences.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/combine_files.h"
#include "shell/doc_template.h"
#include "shell/drop_target.h"
#include "shell/open_routines.h"
#include "shell/path_utils.h"
#include "shell/pdf_creator.h"
#include "shell/pdf_document.h"
#include "shell/recent_file_list.h"
#include "shell/reload_prompt_dlg.h"
#include "shell/shell_document.h"
#include "shell/start_page.h"
#include "shell/tool_pane_page.h"
#include "shell/tool_rebar.h"
#include "ui/accelerator.h"
#include "ui/adv_wnd.h"
#include "ui/full_screen_bar.h"
#include "ui/menu_bar.h"
#include "ui/menu_impl.h"
#include "ui/read_mode_btn.h"
#include "ui/task_pane.h"
#include "ui/tool_pane.h"
#include "ui/toolbar.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager_impl.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "viewer/page_viewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

CPE_AppImpl* host()
{
    return CPE_AppImpl::Get();
}

// Null while there is no application object, so the callers test the result before they use it.
CPE_MultiDocTemplate* pdfTemplate()
{
    return CPE_App::Get() ? CPE_App::Get()->GetPdfTemplate() : nullptr;
}

constexpr qx::platform::MessageId kWmCommand = 0x0111;

// The tab texts follow the documents' modified state.
class TabTextEvents : public IReader_DocEventHandler {
public:
    explicit TabTextEvents(CMainFrame* frame)
        : m_frame(frame)
    {}
    void OnDocumentModified(IPDE_PEDocument*) override { m_frame->UpdateDocumentTabs(); }
    void OnDocumentSaved(IPDE_PEDocument*) override { m_frame->UpdateDocumentTabs(); }

private:
    // Not owned. The frame owns this handler and unregisters it in destroyFrame, so no event
    // should reach it once the frame goes.
    CMainFrame* m_frame;
};

// The tool pane's side of a document view.
class ToolPaneViewAdapter : public IPE_ToolPaneView {
public:
    // One adapter serves every document: GetActiveView points it at the current view each time it
    // is asked.
    void SetView(CPE_View* view) { m_view = view; }
    CPE_View* View() const { return m_view; }
    void SendCommand(int commandId) override
    {
        if (m_view)
            m_view->sendMessage(kWmCommand, qx::platform::WParam(commandId), 0);
    }
    BOOL QueryPageNavigation(int commandId) override
    {
        return m_view && qx::shell::IsViewCommandEnabled(m_view, commandId) ? 1 : 0;
    }
    BOOL HasPageWindow() override { return m_view && m_view->GetPreview() ? 1 : 0; }
    int GetZoomMode() override
    {
        CPE_Preview* preview = m_view ? m_view->GetPreview() : nullptr;
        return preview && preview->GetViewer() ? preview->GetViewer()->GetZoomMode() : 0;
    }
    void GoToPage(int pageIndex) override
    {
        // Page indexes count from 0: with 5 pages, 0 to 4 are followed, while 5 or -1 is dropped
        // without a word.
        if (m_view && pageIndex >= 0 && pageIndex < m_view->GetPageCount())
            m_view->GoToPage(pageIndex, nullptr);
    }
    int PageOfLabel(const QString& label) override
    {
        IPDE_PEDocument* doc = m_view ? m_view->GetDocFacade() : nullptr;
        qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
        // Plain labels are answered with -1 before the core is asked, the same answer as for no
        // document, so a caller cannot tell the two apart.
        if (!pdf || doc->IsPageLabelsPlain())
            return -1;
        return qx::pdfcore::coreCall(-1, [&] { return qx::pdfcore::pageOfLabel(*pdf, label); });
    }

private:
    // Becomes null by itself when the view is deleted, which is why the methods above test it at
    // each call and answer 0, -1 or nothing.
    QPointer<CPE_View> m_view;
};

bool isViewMenuCommand(int id)
{
    using namespace qx::view;
    return id == kCmdZoomIn || id == kCmdZoomOut || id == kCmdActualSize || id == kCmdFitPage ||
        id == kCmdFitWidth || id == kCmdFitHeight || id == kCmdFitVisible ||
        id == kCmdPreviousView || id == kCmdNextView || (id >= kCmdFirstPage && id <= kCmdLastPage);
}

// The view's id of a File menu command (57604 is the view's Save As).
int viewFileCommand(int id)
{
    // Other ids pass through unchanged, so callers can map whatever id they hold. That includes
    // kCmdFileSaveAsAlt, which the view gets under its own number.
    return id == kCmdFileSaveAs ? qx::view::kCmdSaveAs : id;
}

// The view's page display, rotation, full-screen, read-mode and panel commands.

bool isDisplayCommand(int id)
{
    using namespace qx::view;
    // These commands belong to the active document view: without one IsCommandEnabled greys them
    // and runCommand does nothing. Both test this list before the frame's own table, so an id
    // added here no longer reaches RunFrameCommand from there.
    switch (id) {
    case kCmdSinglePage:
    case kCmdEnableScrolling:
    case kCmdTwoPageView:
    case kCmdTwoPageScrolling:
    case kCmdCoverPage:
    case kCmdReverseView:
    case kCmdRotateRight:
    case kCmdRotateLeft:
    case kCmdRulers:
    case kCmdGuides:
    case kCmdNavPanels:
    case kCmdResetPanels:
    case kCmdAutoScroll:
    case kCmdLineWeights:
    case kCmdReadMode:
    case kCmdFullScreen:
    case kCmdExitFullScreen:
        return true;
    default:
        return id >= kCmdPanelFirst && id <= kCmdPanelLast;
    }
}

// The page context menu: command and text, 0 for a separator.
struct PageMenuEntry {
    int command;
    // UTF-8, with "&" before the access key; null for a separator.
    const char* text;
};
// The entries appear in this order. ShowPageContextMenu leaves the toolbar entry out when there
// are no toolbars to show or hide, and takes the enabled state of the others from
// IsCommandEnabled.
constexpr PageMenuEntry kPageMenu[] = {{57637, "P&aste"}, {0, nullptr}, {3235, "Rea&d Mode"},
    {3236, "&Full Screen"}, {0, nullptr}, {3237, "Zoom &In"}, {3238, "Zoom &Out"},
    {3229, "Ac&tual Size"}, {3230, "Zoom to &Page Level"}, {3231, "Fit &Width"}, {0, nullptr},
    {3239, "Rotate &Right"}, {3174, "Reverse &View"}, {0, nullptr}, {57607, "Prin&t"}, {0, nullptr},
    {3177, "Rul&ers"}, {3178, "G&uides"}, {0, nullptr}, {3211, "&Menu Bar"},
    {3204, "Show Tool&Bars"}, {3179, "Show &Navigation Panel Buttons"}};

// The document area while no document is open; it keeps the start page at its place.
class StartPageArea : public QWidget {
public:
    StartPageArea(CMainFrame* frame, QWidget* parent)
        : QWidget(parent)
        , m_frame(frame)
    {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // No layout holds the start page, so it has to be placed again by hand whenever this area
        // changes size.
        QWidget::resizeEvent(event);
        m_frame->PlaceStartPage();
    }

private:
    CMainFrame* m_frame;
};

}  // namespace

namespace qx::shell {

QString& LastOpenFolder()
{
    // One folder for the whole run, empty at first. The Open dialog and the question for a form's
    // PDF both start in it and write the chosen folder back through the returned reference.
    static QString folder;
    return folder;
}

QString CannotOpenFileText(const QString& path)
{
    // With the default text, /tmp/a.txt reads: Cannot open file:"/tmp/a.txt".
    return ShellText(5328, "Cannot open file:") + u'"' + path + u'"' + u'.';
}

void TellNotAPdf(QWidget* owner)
{
    qx::platform::messageBox(ShellText(5390, "Format Error: Not a PDF or corrupted."), {},
        qx::platform::MB_OK | qx::platform::MB_ICONERROR, owner);
}

}  // namespace qx::shell

// Builds the widgets that need no modules and makes the frame known to the UI manager and the
// host. Menus, accelerators and the tool pane wait for LoadFrame. Either the manager or the host
// may be missing, so both are tested here and wherever they are used later.
CMainFrame::CMainFrame(CPE_UIMgrImpl* uiMgr)
    : m_uiMgr(uiMgr)
{
    setObjectName(QStringLiteral("classQelPDF"));
    // No system caption: the frame draws its own (main_frame_caption.cpp).
    setWindowFlag(Qt::FramelessWindowHint, true);
    setMouseTracking(true);
    setMinimumSize(400, 200);
    setAcceptDrops(true);
    // Shows one of two pages: the start page's area or the tab widget with the documents.
    // ShowStartPage switches between them.
    m_area = new QStackedWidget(this);
    m_startArea = new StartPageArea(this, m_area);
    m_startPage = new CPE_StartupWnd(this, m_startArea);
    m_startPageEvents = std::make_unique<CPE_StartupWndAppEvent>(this);
    m_tabs = new QTabWidget(m_area);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    // The tab widget is the stack of document windows; their tabs are the strip's, one row.
    m_tabs->tabBar()->hide();
    m_area->addWidget(m_startArea);
    m_area->addWidget(m_tabs);
    // The main tool pane goes above the document area once the frame's contents are made.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_column = column;
    m_tabStrip = new CPE_CaptionTabStrip(this, central);
    // The strip is first in the column and the document area second. createToolPane later inserts
    // its bar just before the area, so the final order is strip, tool bar, documents.
    column->addWidget(m_tabStrip);
    // Files dragged onto the document tabs come to this frame's drop handling.
    m_tabDropTarget = new COleDropBCGTargetExPG(this);
    // Drags over the strip thus arrive in onMessage as WM_FX_ messages, while drops on the frame
    // itself come through dragEnterEvent and dropEvent. Both ways end in OpenDroppedFiles.
    m_tabDropTarget->SetMessageTarget(this);
    m_tabDropTarget->Register(m_tabStrip);
    column->addWidget(m_area);
    setCentralWidget(central);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CMainFrame::onTabChanged);
    layoutCaption();
    // Coming back to the program: documents whose files changed meanwhile may reload.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // While a dialog of the program is the active window the check is left out, so no reload
        // question opens on top of it.
        if (s == Qt::ApplicationActive && QApplication::activeWindow() == this)
            CheckChangedFiles();
    });
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (CPE_ChildFrame* frame = TabFrame(index))
            frame->CloseFrame();
    });
    m_commandNames = std::make_unique<CPE_CommandNameTable>();
    m_accelMgr = std::make_unique<CPE_AccelMgr>(m_commandNames.get());
    if (m_uiMgr) {
        m_uiMgr->SetMainFrame(this);
        m_toolBarSet = m_uiMgr->CreateToolBarSet(this);
    }
    if (CPE_AppImpl* h = host()) {
        h->SetMainFrame(this, this, this);
        m_docEvents = std::make_unique<TabTextEvents>(this);
        // The host is handed a plain pointer; m_docEvents keeps the ownership, and destroyFrame
        // must unregister it before the frame's members go.
        h->RegisterDocEventHandler(m_docEvents.get());
        CPE_AppImpl::DisplayModeHooks hooks;
        // The hooks capture this frame. destroyFrame replaces them with empty ones, provided the
        // host still counts this frame as its main frame.
        hooks.isFullScreen = [this] { return m_fullScreen; };
        hooks.isReadMode = [this] { return m_readMode; };
        // Entering goes through OnCommand, so the handlers are offered the command and the active
        // view carries it out. Leaving calls the frame directly and works without a document view
        // too.
        hooks.enterFullScreen = [this] { OnCommand(qx::view::kCmdFullScreen); };
        hooks.exitFullScreen = [this] { ExitFullScreen(); };
        hooks.exitReadMode = [this] { RestoreToolbars(); };
        h->SetDisplayModeHooks(std::move(hooks));
    }
}

CMainFrame::~CMainFrame()
{
    StopAddonDownload();
    // Does nothing after an accepted close, which already ran it. It matters for a frame that is
    // deleted without having been closed.
    destroyFrame();
    // The pane asks this frame for the active view: it goes first.
    delete m_toolPane;
    m_toolPane = nullptr;
}

void CMainFrame::destroyFrame()
{
    // closeEvent and the destructor both call this; the flag makes the second call harmless, since
    // tearing down the modules or the toolbar set twice must not happen.
    if (m_destroyed)
        return;
    m_destroyed = true;
    stopCommandLineServer();
    killWindowTimer(kTimerDeferredWork);
    // The lookup set by loadAccelerators holds a plain pointer to m_accelMgr, so it has to be
    // emptied before that manager is destroyed.
    qx::view::SetAcceleratorLookup({});
    qApp->removeEventFilter(this);
    if (m_idleUpdate)
        m_idleUpdate->stop();
    // The pages go while their tools still exist.
    if (m_taskPane)
        m_taskPane->RemoveAllPages();
    if (CPE_AppImpl* h = host()) {
        if (m_docEvents)
            h->UnregisterDocEventHandler(m_docEvents.get());
        h->UnregisterAppEventHandler(m_startPageEvents.get());
        // Modules are torn down while the host still knows this frame; its frame pointers are
        // cleared only after that.
        if (h->AreModulesLoaded())
            h->Teardown();
        // If another frame has taken this one's place in the host, its pointers and hooks are left
        // alone.
        if (h->GetMainFrame() == this) {
            h->SetMainFrame(nullptr, nullptr, nullptr);
            h->SetDisplayModeHooks({});
        }
    }
    if (m_uiMgr) {
        if (m_toolBarSet)
            m_uiMgr->DestroyToolBarSet(m_toolBarSet);
        // Later questions such as IsToolbarShown then find no toolbar set instead of a destroyed
        // one.
        m_toolBarSet = nullptr;
        if (m_uiMgr->MainFrame() == this)
            m_uiMgr->SetMainFrame(nullptr);
    }
}

// The second stage of construction. Modules load first, then the accelerators, then the menus:
// buildMenus writes shortcut texts from the accelerator table and would find it empty if it ran
// earlier. Afterwards the start page and the title are shown. The result is 1 in each case, even
// without a host.
BOOL CMainFrame::LoadFrame()
{
    m_creatingBars = true;
    if (CPE_AppImpl* h = host()) {
        // The start page follows the recent files.
        h->RegisterAppEventHandler(m_startPageEvents.get());
        m_startPage->RefreshRecentFiles();
        h->LoadModules();
        h->LoadModuleFrameUI();
        h->LoadModuleToolbars();
        // The tool of the last run, now that the modules registered theirs (the preferences
        // are read before).
        if (IReader_RegistryManager* registry = h->GetRegistryManager()) {
            // Section and key have to match, letter for letter, what closeEvent writes; otherwise
            // each start would fall back to the Hand tool.
            const QString tool = registry->GetProfileString(QStringLiteral("Settings\\Commn"),
                QStringLiteral("LastTool"), QStringLiteral("Hand"));
            IPDE_Tool* t = h->GetToolByName(tool.toUtf8());
            // A tool saved by a module that is not loaded this time is unknown here, so the Hand
            // tool takes its place.
            if (!t)
                t = h->GetToolByName(QByteArrayLiteral("Hand"));
            if (t)
                h->SetCurrentTool(t, 0, 0);
        }
    }
    loadAccelerators();
    buildMenus();
    createToolPane();
    m_creatingBars = false;
    ShowStartPage(true);
    UpdateFrameTitle();
    return 1;
}

void CMainFrame::loadAccelerators()
{
    m_accelMgr->LoadDefaults(DefaultAcceleratorResource());
    m_accelMgr->LoadCustomAccelerators();
    // Set once both tables are read. CloseAllFrames and closeEvent save the accelerators only with
    // this flag, so a frame that never loaded them does not write them back.
    m_acceleratorsLoaded = true;
    installPreTranslation();
    // The view's own key handling reads the same table.
    CPE_AccelMgr* accel = m_accelMgr.get();
    // Captures the manager and not the frame; the pointer stays good until destroyFrame takes the
    // lookup away.
    qx::view::SetAcceleratorLookup([accel](int qtKey, Qt::KeyboardModifiers modifiers) {
        qx::view::KeyCommand found;
        const PDE_KeyStroke stroke = qx::ui::KeyStrokeOf(qtKey, modifiers);
        // A key that makes no stroke gets the empty answer: no command found.
        if (!stroke.key)
            return found;
        found.command = accel->LookupKey(stroke);
        // Asked only for a key that has a command; with command 0 the flag stays 0 as well.
        found.neverPostedByFrame = found.command && accel->IsCommandDisabled(found.command);
        return found;
    });
}

BOOL CMainFrame::AllowClipboardShortcut(int, QObject* target)
{
    // Tells whether the target lies inside the active document's view, being the view itself or a
    // widget within it. An edit field in the tool pane gives 0, and so does a target that is no
    // widget or a frame without a view.
    CPE_ChildFrame* frame = ActiveChildFrame();
    auto* widget = qobject_cast<QWidget*>(target);
    QWidget* view = frame ? frame->GetView() : nullptr;
    return view && widget && (widget == view || view->isAncestorOf(widget)) ? 1 : 0;
}

void CMainFrame::ShowPageContextMenu(const QPoint& screenPt)
{
    CPE_AppImpl* h = host();
    if (!h || m_inPageContextMenu)
        return;
    // Showing the menu runs an event loop in which another request can come; it returns at the
    // test above. Each path from here must reach the reset at the end, since a return in between
    // would keep the page menu from opening again.
    m_inPageContextMenu = true;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PageContextMenu"));
    for (const PageMenuEntry& entry : kPageMenu) {
        if (!entry.command) {
            menu.addSeparator();
            continue;
        }
        // Without toolbars, or with the bars of a container in place, the entry goes.
        if (entry.command == qx::view::kCmdToggleToolbars &&
            (!m_toolBarSet || m_toolBarSet->GetCount() == 0 ||
                (m_uiMgr && m_uiMgr->IsInPlaceActive() && m_toolBarSet->AnyToolbarVisible())))
            continue;
        QAction* action = menu.addAction(QString::fromUtf8(entry.text));
        action->setData(entry.command);
        qx::host::SetMenuCommandId(action, static_cast<unsigned>(entry.command));
        action->setEnabled(IsCommandEnabled(entry.command));
    }
    h->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), &menu, 3234);
    // The show/hide toolbars entry reads as the toolbars now are.
    for (QAction* action : menu.actions()) {
        // Done after LocalizeMenu, so that the text for the present state of the toolbars has the
        // last word over the translated one.
        qx::view::PDE_CmdUI ui;
        if (action->data().toInt() == qx::view::kCmdToggleToolbars &&
            UpdateFrameCommand(qx::view::kCmdToggleToolbars, ui) && ui.textSet)
            action->setText(ui.text);
    }
    if (m_uiMgr)
        m_uiMgr->FireContextMenuAdditions(&menu, QByteArrayLiteral("Page"));
    // The host answers with the id of the chosen entry; 0 or less means that nothing was chosen,
    // and no command runs.
    const int chosen =
        h->ShowContextMenu(&menu, screenPt.x(), screenPt.y(), 1, nullptr, nullptr, 0);
    if (chosen > 0) {
        // A module's item runs its own callback; any other goes through the command table.
        CPE_MenuItemImpl* item = nullptr;
        if (m_uiMgr) {
            // Two module items may share an id: the first in the manager's order is taken.
            for (CPE_MenuItemImpl* candidate : m_uiMgr->MenuItems())
                if (!item && candidate->GetCommandId() == chosen)
                    item = candidate;
            // The click's place stays marked with the manager while the command runs and is
            // cleared right after, so a command can tell that it came from this menu.
            m_uiMgr->MarkContextMenuCommand(1, screenPt.x(), screenPt.y());
        }
        if (item && item->GetExecuteCallback())
            item->Execute();
        else
            OnCommand(chosen);
        if (m_uiMgr)
            m_uiMgr->MarkContextMenuCommand(0, 0, 0);
    }
    m_inPageContextMenu = false;
}

void CMainFrame::createToolPane()
{
    CPE_AppImpl* h = host();
    // A second call leaves the existing pane alone. Without a host there is nothing to build it
    // from, and the rest of the frame copes with a null pane.
    if (m_toolPane || !h)
        return;
    constexpr int kPaneHeight = 90;
    m_paneView = std::make_unique<ToolPaneViewAdapter>();
    m_toolPane = new CPE_MainToolPane(h, this);
    // When the pane cannot be created the frame goes on without one. The pointer is set back to
    // null, because hideBarsForMode, UpdatePageIndicator and others test it.
    if (!m_toolPane->Create(centralWidget(), QRect(0, 0, width(), kPaneHeight), 96550)) {
        delete m_toolPane;
        m_toolPane = nullptr;
        return;
    }
    m_toolPane->setFixedHeight(kPaneHeight);
    m_toolReBar = new CPE_ToolReBar(centralWidget());
    m_toolReBar->AddBar(m_toolPane);
    m_toolReBar->LoadState(h->GetRegistryManager());
    // The index of the document area is where the bar goes: with the strip at 0 and the area at 1,
    // the bar takes 1 and the area moves to 2.
    if (auto* column = qobject_cast<QVBoxLayout*>(centralWidget()->layout()))
        column->insertWidget(column->indexOf(m_area), m_toolReBar);
    // A document may already be active when the pane appears, so it is given the current page at
    // once.
    showActivePageIndicator();
}

IReader_DocFrame* CMainFrame::GetActiveViewFrame()
{
    return ActiveChildFrame();
}

QWidget* CMainFrame::GetActiveChildFrameWindow()
{
    return ActiveChildFrame();
}

QImage CMainFrame::LoadFrameImage(int id)
{
    CPE_AppImpl* h = host();
    qx::pdfcore::Bitmap* bitmap = h ? h->LoadCachedImage(nullptr, id) : nullptr;
    // copy() gives the image pixels of its own, so it does not depend on how long the host keeps
    // the bitmap. A missing image comes back as a null QImage.
    return bitmap ? qx::pdfcore::toQImage(*bitmap).copy() : QImage();
}

IReader_TaskPane* CMainFrame::GetTaskPane(BOOL create)
{
    // Made on the first call that asks for creation. hideBarsForMode and restoreBarsAfterMode pass
    // 0, so a display mode does not build a pane merely to hide it.
    if (!m_taskPane && create && m_uiMgr) {
        // The frame's own tool page comes first, with the buttons modules gave it.
        if (!m_uiMgr->AreTaskPaneToolsReleased()) {
            m_editTools = new CPE_TaskPaneEditToolHandler;
            m_uiMgr->RegisterTaskPaneTool(m_editTools);
            // Each tool group the View menu names has a page of its own.
            m_groupPages = {
                new CPE_TaskPaneEditToolHandler(QByteArrayLiteral("Comment"),
                    {{QByteArrayLiteral("Annotations"), QStringLiteral("Annotations")},
                        {QByteArrayLiteral("MarkupAnnots"), QStringLiteral("Drawing Markups")}}),
                new CPE_TaskPaneEditToolHandler(QByteArrayLiteral("Sign"),
                    {{QByteArrayLiteral("Sign"), QStringLiteral("Sign")}})};
            for (CPE_TaskPaneEditToolHandler* page : m_groupPages)
                m_uiMgr->RegisterTaskPaneTool(page);
            // The pages get their buttons before the pane is built from them; buttons registered
            // later come with further calls.
            TakeTaskPanelButtons();
        }
        m_taskPane = new CTaskPane(m_uiMgr, this, this);
        addDockWidget(Qt::RightDockWidgetArea, m_taskPane);
        // A new pane stays hidden at first, so asking for it does not change the window;
        // OpenTaskPanePage goes on to show a page.
        m_taskPane->hide();
    }
    return m_taskPane;
}

// Fills the frame's task pane pages in two passes: the tool page takes its buttons from the
// manager, while the group pages get copies and leave the buttons where they are. It may run
// repeatedly, since the second pass remembers what it has already copied.
void CMainFrame::TakeTaskPanelButtons()
{
    // Each button once: those given before the pane existed and those given since.
    if (m_editTools && m_uiMgr && !m_uiMgr->AreTaskPaneToolsReleased())
        m_uiMgr->TakeTaskPanelButtons(m_editTools->GetName(),
            [this](const QByteArray& group, const PDE_ToolPaneButtonInfo& info) {
                m_editTools->AddButton(group, info);
            });
    // The group pages show the buttons registered for their groups, under either naming of
    // page and group, without taking them from the tool band.
    if (m_groupPages.empty() || !m_uiMgr || m_uiMgr->AreTaskPaneToolsReleased())
        return;
    m_uiMgr->VisitTaskPanelButtons([this](const QByteArray& pageName, const QByteArray& groupName,
                                       const PDE_ToolPaneButtonInfo& info) {
        // A button is known again by the address of its record, so the manager has to keep the
        // records in place between calls. Buttons that create a window of their own and those of
        // negative kind are not copied.
        if (m_groupPageButtons.count(&info) || info.createWindow || info.kind < 0)
            return;
        for (CPE_TaskPaneEditToolHandler* page : m_groupPages) {
            const QByteArray name = page->GetName();
            QByteArray group;
            // A button may name page and group either way round. Page "Comment" with group
            // "Annotations" and page "Annotations" with group "Comment" both land in the group
            // "Annotations" of the page "Comment".
            if (pageName == name && page->HasToolGroup(groupName))
                group = groupName;
            else if (groupName == name && page->HasToolGroup(pageName))
                group = pageName;
            if (group.isEmpty())
                continue;
            PDE_ToolPaneButtonInfo shown = info;
            // The registered button keeps the ownership of the user data. With the free function
            // left in the copy, the same data could be freed twice.
            shown.freeUserData = nullptr;
            page->AddButton(group, shown);
            m_groupPageButtons.insert(&info);
            // The first page that fits gets the button; the remaining pages are not tried.
            return;
        }
    });
}

BOOL CMainFrame::OpenTaskPanePage(const QByteArray& pageName)
{
    IReader_TaskPane* pane = GetTaskPane(1);
    // 0 when no pane can be made, that is without a UI manager, or when the pane answers so for
    // the page name.
    return pane ? pane->ShowPage(pageName) : 0;
}

void CMainFrame::UpdateStatusBarButtons()
{
    if (m_uiMgr)
        m_uiMgr->UpdateStatusBarButtons();
}

IPE_ToolPaneView* CMainFrame::GetActiveView()
{
    // Null until createToolPane has made the adapter, and again below when the current tab holds
    // no document view.
    auto* adapter = static_cast<ToolPaneViewAdapter*>(m_paneView.get());
    if (!adapter)
        return nullptr;
    CPE_ChildFrame* frame = ActiveChildFrame();
    // The shared adapter is pointed at the current view here. A caller that keeps the returned
    // pointer sees it change over to another document at the next call.
    adapter->SetView(frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr);
    return adapter->View() ? adapter : nullptr;
}

int CMainFrame::RecentFileCapacity()
{
    CPE_RecentFileList* list = CPE_App::Get() ? CPE_App::Get()->GetRecentFileList() : nullptr;
    return list ? list->GetSize() : 0;
}

QString CMainFrame::RecentFilePathByCommand(int commandId)
{
    CPE_RecentFileList* list = CPE_App::Get() ? CPE_App::Get()->GetRecentFileList() : nullptr;
    return list ? list->GetPathByCommand(commandId) : QString();
}

QString CMainFrame::RecentFileEntry(int index)
{
    CPE_RecentFileList* list = CPE_App::Get() ? CPE_App::Get()->GetRecentFileList() : nullptr;
    // value() answers an empty string for an index outside the list, so callers may ask beyond its
    // end.
    return list ? list->Paths().value(index) : QString();
}

void CMainFrame::showActivePageIndicator()
{
    CPE_ChildFrame* frame = ActiveChildFrame();
    CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
    // The view counts pages from 0 and the indicator from 1: current page 0 of 5 is shown as 1 of
    // 5. Without a page window both numbers are 0.
    if (view && view->GetPreview())
        UpdatePageIndicator(view->GetCurrentPage() + 1, view->GetPageCount());
    else
        UpdatePageIndicator(0, 0);
}

// Builds the menu bar, the recent files menu and the corner with the read-mode button. It needs
// the accelerators loaded, as it ends up writing their texts into the entries. UpdateMenuStates
// and its helpers later adjust the entries made here.
void CMainFrame::buildMenus()
{
    m_menuBar = new CPE_MenuBar(this);
    m_menuBar->Create(this, 0, qx::ui::kMenuBarId);
    m_menuBar->SetCommandTarget(this);
    m_menuBar->SetApp(host());
    const QList<QMenu*> popups = buildMainMenu();
    for (QMenu* popup : popups) {
        menuBar()->addMenu(popup);
        if (popup == popups.front()) {
            // Creating PDF files has its own menu after File.
            QMenu* create = menuBar()->addMenu(QStringLiteral("&Create"));
            create->setObjectName(QStringLiteral("Create"));
            // The id is captured by value, so a click runs the command the entry had when the menu
            // was built.
            for (QAction* action : addCreateItems(create))
                connect(action, &QAction::triggered, this,
                    [this, id = action->data().toInt()] { OnCommand(id); });
        }
    }
    // The list is rebuilt each time the menu is about to open, so files opened since the last time
    // are in it.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateRecentFileMenu);
    connect(m_recentMenu, &QMenu::triggered, this, [](QAction* action) {
        const int id = action->data().toInt();
        // Entries whose id lies outside the recent file range are ignored.
        if (CPE_App::Get() && id >= kRecentFileFirstCommand && id <= kRecentFileLastCommand)
            CPE_App::Get()->OnOpenRecentFile(id);
    });
    UpdateRecentFileMenu();
    // Has to come after the menus are filled, because it goes through the actions that exist at
    // this moment.
    updateMenuShortcutTexts();
    // The right end of the menu bar: the modules' window (hidden until asked for) and the
    // read-mode button (read mode keeps the menu bar).
    auto* corner = new QWidget(m_menuBar);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    cornerLayout->setSpacing(0);
    m_advWnd = new CAdvWnd(corner);
    m_advWnd->hide();
    cornerLayout->addWidget(m_advWnd);
    m_readModeBtn = new CPE_ReadModeBtn;
    if (m_readModeBtn->Create(corner, qx::view::kCmdReadMode, 0, qx::ui::kReadModeImage,
            qx::ui::kReadModeExitImage)) {
        m_readModeBtn->SetNotifyTarget(this);
        m_readModeBtn->ShowReadMode(false);
        cornerLayout->addWidget(m_readModeBtn);
        m_readModeBtn->show();
    }
    m_menuBar->setCornerWidget(corner, Qt::TopRightCorner);
    // The bar returns with the visibility it had when the program closed.
    if (m_menuBar->LoadState(QString(), 0, qx::ui::kMenuBarId))
        m_menuBar->ShowControlBar(m_menuBar->GetState().recentVisible != 0, 0, 0);
}

// Takes the state of a display entry from the active view. An entry the view does not answer for
// is greyed and keeps its text and check mark.
void CMainFrame::updateDisplayAction(QAction* action)
{
    const int id = action->data().toInt();
    CPE_ChildFrame* frame = ActiveChildFrame();
    CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
    qx::view::PDE_CmdUI ui;
    if (!view || !view->UpdateCommand(id, ui)) {
        action->setEnabled(false);
        return;
    }
    action->setEnabled(ui.enabled);
    // Set both ways: an entry the view gives no check state for loses its check box, unlike in
    // UpdateMenuStates, which only adds one.
    action->setCheckable(ui.checkSet);
    if (ui.checkSet)
        action->setChecked(ui.checked);
    if (ui.textSet) {
        // The property is the text without its shortcut, from which updateMenuShortcutTexts
        // starts; left unchanged, the next run of it would bring the former text back.
        action->setProperty("qx_menu_text", ui.text);
        action->setText(ui.text);
    }
}

void CMainFrame::UpdateMenuStates(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->menu() || action->isSeparator())
            continue;
        const int id = CommandIdOf(action);
        qx::view::PDE_CmdUI ui;
        // The sources are asked in turn. UpdateCommandUI comes first, then the frame's table
        // except for display commands, then the active view for those. What is left gets only an
        // enabled state from IsCommandEnabled, and only if it carries a command id in its data.
        if (id &&
            (UpdateCommandUI(id, ui) || (!isDisplayCommand(id) && UpdateFrameCommand(id, ui)))) {
            action->setEnabled(ui.enabled);
            if (ui.checkSet) {
                action->setCheckable(true);
                action->setChecked(ui.checked);
            }
            if (ui.textSet)
                action->setText(ui.text);
        } else if (isDisplayCommand(id))
            updateDisplayAction(action);
        else if (action->data().isValid())
            action->setEnabled(IsCommandEnabled(id));
        // Runs last, after whichever branch set the state, so that the step's name is not
        // overwritten by a plain text.
        if (id == kCmdEditUndo || id == kCmdEditRedo)
            updateUndoActionText(action, id == kCmdEditRedo);
    }
}

void CMainFrame::updateUndoActionText(QAction* action, bool redo)
{
    // "&Undo Typing": the entry's own text followed by the name of the step it would take.
    const QString base = action->property("qx_menu_text").toString();
    // Without the stored text there is nothing to build on, and reading the shown text instead
    // would add the step name again at each call.
    if (base.isEmpty())
        return;
    CPE_ChildFrame* frame = ActiveChildFrame();
    CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
    IPDE_PEDocument* doc = view ? view->GetDocFacade() : nullptr;
    // Step names are asked of CPDE_UndoImpl, hence the cast. If it fails, or there is no document,
    // the entry shows its bare text.
    auto* undo = doc ? dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(CPE_AppImpl::Get())) : nullptr;
    const QString step = undo ? undo->NextStepName(doc, redo) : QString();
    // A lone "&" of the name is shown as itself; a name's "&&" (a label's "&", as in
    // "Update 'Header&&Footer'") already is.
    QString name;
    for (qsizetype i = 0; i < step.size(); ++i) {
        name += step[i];
        if (step[i] != u'&')
            continue;
        // The second "&" of a pair is stepped over, as the line below writes it in either case:
        // "A&B" becomes "A&&B", and "A&&B" stays as it is.
        if (i + 1 < step.size() && step[i + 1] == u'&')
            ++i;
        name += u'&';
    }
    // With the base "&Undo" and the step "Typing" this gives "&Undo Typing", then a tab and the
    // shortcut if the command has one. An empty step name leaves "&Undo".
    action->setText(withShortcutText(action, name.isEmpty() ? base : base + u' ' + name));
}

QString CMainFrame::withShortcutText(const QAction* action, const QString& text) const
{
    // Qt shows what follows a tab in a separate column at the right of the menu. Only the text is
    // made here; no shortcut is set on the action itself.
    const CPE_AccelTable::Record* record = m_accelMgr->m_effective.Lookup(action->data().toInt());
    return record ? text + u'\t' + qx::ui::AcceleratorText(record->flags, record->key) : text;
}

void CMainFrame::updateMenuShortcutTexts()
{
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            // Starting from the stored text and not from the shown one keeps a repeated run from
            // adding the shortcut twice. Entries without the property, such as separators, are
            // passed over.
            const QString text = action->property("qx_menu_text").toString();
            if (text.isEmpty())
                continue;
            action->setText(withShortcutText(action, text));
        }
    }
}

void CMainFrame::UpdateRecentFileMenu()
{
    CPE_RecentFileList* list = CPE_App::Get() ? CPE_App::Get()->GetRecentFileList() : nullptr;
    // Without a list the menu is emptied and greyed, and comes back to life at the next call that
    // finds one.
    if (!list) {
        m_recentMenu->clear();
        m_recentMenu->setEnabled(false);
        return;
    }
    m_recentMenu->setEnabled(true);
    list->UpdateMenu(m_recentMenu);
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    CPE_ChildFrame* frame = ActiveChildFrame();
    // Decides by groups: window commands need a tab, undo and redo a document with a step to take,
    // file and edit commands the active view's consent. The default branch asks the view for zoom,
    // navigation and display ids and the frame's table for the rest.
    switch (id) {
    case kCmdFileClose:
    case kCmdSplitView:
    case kCmdFourViews:
        return frame != nullptr;
    case kCmdEditUndo:
    case kCmdEditRedo: {
        CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
        IPDE_PEDocument* doc = view ? view->GetDocFacade() : nullptr;
        IPDE_Undo* undo = doc ? GetUndoInterface(CPE_AppImpl::Get()) : nullptr;
        return undo && (id == kCmdEditUndo ? undo->CanUndo(doc) : undo->CanRedo(doc));
    }
    case kCmdFileSave:
    case kCmdFilePrint:
    case qx::view::kCmdCopy:
    case qx::view::kCmdCut:
    case qx::view::kCmdPaste:
    case qx::view::kCmdSelectAll:
    case qx::view::kCmdDeselectAll:
    case qx::view::kCmdProperties:
    case kCmdFileSaveAs:
    case kCmdFileSaveAsAlt:
    case qx::view::kCmdSaveCopy:
    case qx::view::kCmdReload:
    case qx::view::kCmdEmail: {
        // The active view decides.
        CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
        qx::view::PDE_CmdUI ui;
        // An id the view does not know, for which UpdateCommand is false, counts as enabled as
        // long as there is a document; the view can only switch off what it answers for.
        return view && view->GetDocFacade() &&
            (!view->UpdateCommand(viewFileCommand(id), ui) || ui.enabled);
    }
    default:
        if (isViewMenuCommand(id))
            return frame && qx::shell::IsViewCommandEnabled(frame->GetView(), id);
        if (isDisplayCommand(id)) {
            CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
            qx::view::PDE_CmdUI ui;
            return view && (!view->UpdateCommand(id, ui) || ui.enabled);
        }
        qx::view::PDE_CmdUI ui;
        if (UpdateFrameCommand(id, ui))
            return ui.enabled;
        // Ids that neither the view nor the frame knows stay enabled, as the commands of modules
        // do, which runCommand passes on at its end.
        return true;
    }
}

void CMainFrame::OnCommand(int id)
{
    CPE_ChildFrame* active = ActiveChildFrame();
    CPE_View* view = active ? qx::shell::AsDocumentView(active->GetView()) : nullptr;
    // The document is looked up before the command starts. A command that switches tabs or closes
    // its document therefore still runs at the entry of the one it began with; without a document
    // the entry gets null.
    qx::document::RunAtEntry(view ? view->GetDocFacade() : nullptr, [&] { runCommand(id); });
}

void CMainFrame::runCommand(int id)
{
    // Handlers come first and can take over a command completely, even one the frame knows, such
    // as Open.
    if (OfferCommandToHandlers(id))
        return;
    // Read only now, because a handler that declined the command may still have changed the active
    // tab.
    CPE_ChildFrame* active = ActiveChildFrame();
    switch (id) {
    case kCmdFileOpen:
        OnFileOpen();
        break;
    case kCmdEditUndo:
    case kCmdEditRedo:
        // IsCommandEnabled proves that the frame, its view, the document and the undo interface
        // all exist, so the lines below use them without further tests.
        if (IsCommandEnabled(id)) {
            IPDE_PEDocument* doc = qx::shell::AsDocumentView(active->GetView())->GetDocFacade();
            IPDE_Undo* undo = GetUndoInterface(CPE_AppImpl::Get());
            if (id == kCmdEditUndo)
                undo->Undo(doc);
            else
                undo->Redo(doc);
        }
        break;
    case kCmdFileClose:
    case kCmdFileSave:
    case kCmdFileSaveAs:
    case kCmdFileSaveAsAlt:
    case kCmdFilePrint:
    case qx::view::kCmdCopy:
    case qx::view::kCmdCut:
    case qx::view::kCmdPaste:
    case qx::view::kCmdSelectAll:
    case qx::view::kCmdDeselectAll:
    case qx::view::kCmdProperties:
    case qx::view::kCmdSaveCopy:
    case qx::view::kCmdReload:
    case qx::view::kCmdEmail:
        // The file and edit commands of a document are the active view's.
        if (CPE_View* view = active ? qx::shell::AsDocumentView(active->GetView()) : nullptr) {
            // The command may close the document and take the view with it; after it nothing but
            // the tab refresh follows, and that reads the tabs afresh.
            view->ExecuteCommand(viewFileCommand(id));
            UpdateDocumentTabs();
        } else if (active && id == kCmdFileClose) {
            // A tab without a document view still has to close, and no view is there to do it.
            active->CloseFrame();
        }
        break;
    case kCmdCreateFromFiles:
    case kCmdCreateFromFile:
        PDFCreator()->CreateFromFiles();
        break;
    case kCmdCreateBlank:
        PDFCreator()->CreateBlankDocument();
        break;
    case qx::view::kCmdZoomTo:
    case qx::view::kCmdGoToPage:
        // The view asks through the shell's Zoom To and Go to Page dialogs.
        if (CPE_View* view = active ? qx::shell::AsDocumentView(active->GetView()) : nullptr)
            view->ExecuteCommand(id);
        break;
    case kCmdAppExit:
        // Goes through closeEvent, where a document can still refuse, so the program may go on
        // running.
        close();
        break;
    case kCmdAppAbout:
        OnAppAbout();
        break;
    case kCmdOcrAddon:
        OnOCR();
        break;
    case kCmdSplitView:
        if (CPE_ChildFrame* frame = ActiveChildFrame())
            frame->OnSplitView();
        break;
    case kCmdFourViews:
        if (CPE_ChildFrame* frame = ActiveChildFrame())
            frame->OnFourViews();
        break;
    default:
        // The order matters: view commands, display commands, the frame's table, and finally the
        // modules. The first group that claims an id ends the search, even when it has no document
        // to act on.
        if (isViewMenuCommand(id)) {
            if (active)
                qx::shell::RunViewCommand(active->GetView(), id);
        } else if (isDisplayCommand(id)) {
            if (CPE_View* view = active ? qx::shell::AsDocumentView(active->GetView()) : nullptr)
                view->ExecuteCommand(id);
        } else if (RunFrameCommand(id)) {
            // The frame's own table (main_frame_commands.cpp).
        } else if (m_uiMgr) {
            m_uiMgr->RunModuleCommand(id);
        }
        break;
    }
}

// ---- Tabs ----

void CMainFrame::AddChildFrame(CPE_ChildFrame* frame)
{
    // A frame that already has a tab is ignored, so adding twice makes neither a second tab nor a
    // second entry in the strip.
    if (!frame || m_tabs->indexOf(frame) >= 0)
        return;
    // The first tab put into an empty tab widget becomes current at once, so onTabChanged can run
    // inside this call, before the strip has its entry.
    m_tabs->addTab(frame, frame->GetFrameText());
    m_tabs->setTabToolTip(m_tabs->indexOf(frame),
        frame->GetDocument() ? frame->GetDocument()->GetPathName() : QString());
    AddCaptionTab(frame);
    ShowStartPage(false);
    UpdateFrameTitle();
}

void CMainFrame::RemoveChildFrame(CPE_ChildFrame* frame)
{
    const int index = m_tabs->indexOf(frame);
    // The tab widget drops the page without deleting it. If it was the current one, onTabChanged
    // runs from here with the tab that takes its place, or with none.
    if (index >= 0)
        m_tabs->removeTab(index);
    m_tabStrip->Tabs().RemoveTab(frame);
    RedrawTabs();
    // Covers the case where removing the tab brought no change signal. Without it m_activeFrame
    // could go on pointing to a frame that is about to be deleted.
    if (m_activeFrame == frame) {
        m_activeFrame = nullptr;
        if (CPE_AppImpl* h = host())
            h->SetActiveDocument(nullptr);
    }
    // removeTab leaves the page a child of the tab widget; cutting the tie keeps the widget from
    // deleting it later, so its life is the caller's affair.
    frame->setParent(nullptr);
    UpdateFrameTitle();
}

void CMainFrame::UpdateFrameText(CPE_ChildFrame* frame)
{
    const int index = m_tabs->indexOf(frame);
    // The tab may not exist yet or any more; the strip and the title are refreshed all the same.
    if (index >= 0)
        m_tabs->setTabText(index, frame->GetFrameText());
    m_tabStrip->Tabs().UpdateTitles();
    m_tabStrip->update();
    UpdateFrameTitle();
}

void CMainFrame::UpdateFrameTitle()
{
    QString product;
    if (CPE_AppImpl* h = host())
        h->GetProductDisplayName(product);
    if (product.isEmpty())
        product = QStringLiteral("QuorixPDF");
    CPE_ChildFrame* frame = ActiveChildFrame();
    QString title = product;
    if (frame && CountTabs() > 0) {
        QString text = frame->GetFrameText();
        // Blanks at the end of the frame's text would widen the gap before the dash: "report.pdf
        // " becomes "report.pdf - QuorixPDF" when that is the product name.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        title = text + QStringLiteral(" - ") + product;
    }
    // This runs after many small events, so the title is set only when it really differs.
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CMainFrame::UpdateDocumentTabs()
{
    UpdateFrameTitle();
    // The tab widget's own texts are kept in step although its tab bar is hidden; what the user
    // sees is the strip refreshed below.
    for (int i = 0; i < CountTabs(); ++i)
        if (CPE_ChildFrame* frame = TabFrame(i)) {
            m_tabs->setTabText(i, frame->GetFrameText());
            m_tabs->setTabToolTip(
                i, frame->GetDocument() ? frame->GetDocument()->GetPathName() : QString());
        }
    m_tabStrip->Tabs().UpdateTitles();
    m_tabStrip->update();
}

int CMainFrame::CountTabs() const
{
    return m_tabs->count();
}

CPE_ChildFrame* CMainFrame::TabFrame(int index) const
{
    // Null for an index outside the tabs, -1 included, which onTabChanged relies on when the last
    // tab has gone.
    return qobject_cast<CPE_ChildFrame*>(m_tabs->widget(index));
}

CPE_ChildFrame* CMainFrame::ActiveChildFrame() const
{
    // Null while no document is open. The tab widget is the one source for this, so it may already
    // differ from m_activeFrame while a change is under way.
    return qobject_cast<CPE_ChildFrame*>(m_tabs->currentWidget());
}

void CMainFrame::ActivateChildFrame(CPE_ChildFrame* frame)
{
    const int index = m_tabs->indexOf(frame);
    if (index < 0)
        return;
    m_tabs->setCurrentIndex(index);
    // Setting an index that is already current sends no signal, so the change is reported by hand.
    // If the signal did come, the test at the start of onTabChanged makes this second call do
    // nothing.
    onTabChanged(index);
}

void CMainFrame::onTabChanged(int index)
{
    CPE_ChildFrame* frame = TabFrame(index);
    // Moving a tab or a repeated report changes nothing about the active document and ends here.
    if (frame == m_activeFrame)
        return;
    CPE_AppImpl* h = host();
    // The old document is told first, while m_activeFrame still points to it.
    if (m_activeFrame && h && m_activeFrame->GetDocument() &&
        m_activeFrame->GetDocument()->GetFacade())
        h->FireDocumentDeactivated(m_activeFrame->GetDocument()->GetFacade());
    // Stored before anyone else is called, so that a call coming back here for the same frame
    // returns at the test above.
    m_activeFrame = frame;
    OnChildActivated(frame);
    if (!h)
        return;
    IPDE_PEDocument* facade =
        frame && frame->GetDocument() ? frame->GetDocument()->GetFacade() : nullptr;
    // Null when no tab is left or the tab has no document. It is set before the activation event,
    // so that handlers asking the host for the active document get the new one.
    h->SetActiveDocument(facade);
    if (auto* pdf = frame ? dynamic_cast<CPE_ShellPdfDocument*>(frame->GetDocument()) : nullptr;
        pdf && facade)
        h->FireDocumentActivated(pdf->GetDocument());
    if (frame)
        frame->UpdatePanelsForDocument();
    if (frame && frame->GetView())
        frame->GetView()->setFocus();
    showActivePageIndicator();
    UpdateFrameTitle();
}

void CMainFrame::ShowTabWindow(IPE_TabDocWindow* window)
{
    if (auto* frame = dynamic_cast<CPE_ChildFrame*>(window))
        ActivateChildFrame(frame);
}

void CMainFrame::CloseTabWindow(IPE_TabDocWindow* window)
{
    // As a close message: the frame may refuse (the save question's Cancel).
    if (auto* frame = dynamic_cast<CPE_ChildFrame*>(window))
        frame->close();
}

void CMainFrame::RedrawTabs()
{
    // repaint() draws before it returns, where update() would wait for the event loop. The strip
    // thus loses a closed tab at once.
    if (m_tabStrip)
        m_tabStrip->repaint();
}

QWidget* CMainFrame::StartPage() const
{
    return m_startPage;
}

void CMainFrame::ShowStartPage(bool show)
{
    m_area->setCurrentWidget(show ? m_startArea : static_cast<QWidget*>(m_tabs));
    // The frame may have changed size while the documents were in front, so the start page is
    // placed anew when it comes back.
    if (show)
        PlaceStartPage();
}

void CMainFrame::PlaceStartPage()
{
    // 640 x 360, centred across the frame and 222 pixels above its middle.
    m_startPage->setGeometry(width() / 2 - 320, height() / 2 - 222, 640, 360);
    // The place is computed from the frame's size, not the area's: a frame of 1000 x 800 puts the
    // page at 500 - 320 = 180 and 400 - 222 = 178.
    m_startArea->update();
}

void CMainFrame::UpdatePageIndicator(int page, int count)
{
    if (m_toolPane) {
        // The page's label, when the document's labels are other than the page numbers.
        QString label;
        CPE_ChildFrame* frame = ActiveChildFrame();
        CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
        IPDE_PEDocument* doc = view ? view->GetDocFacade() : nullptr;
        qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
        // The indicator counts from 1 and the core from 0, so page 3 asks for the label of index
        // 2. The range test leaves out the pair 0, 0, which stands for no document.
        if (pdf && page > 0 && page <= count && !doc->IsPageLabelsPlain())
            label = qx::pdfcore::coreCall(
                QString(), [&] { return qx::pdfcore::pageLabel(*pdf, page - 1); });
        // An empty label means that the plain number is to be shown.
        m_toolPane->SetPageIndicator(page, count, label);
        m_toolPane->UpdateStates();
    }
}

void CMainFrame::SetPageNumberBoxText(const QString& label)
{
    CReader_Toolbar* basic =
        m_uiMgr ? m_uiMgr->FindToolBar(QByteArrayLiteral("Basic"), nullptr, 0) : nullptr;
    CReader_ToolbarButton* button =
        basic ? basic->FindButton(QByteArrayLiteral("GoToPage")) : nullptr;
    // Each link may be missing: the manager, the toolbar, the button or its edit field. In that
    // case nothing is changed.
    if (auto* edit = qobject_cast<QLineEdit*>(button ? button->GetEditWnd() : nullptr))
        edit->setText(label);
}

// ---- Opening ----

int CMainFrame::OpenPath(
    const QString& pathIn, IPE_ShellDocument** out, BOOL quiet, BOOL focus, int valueA, int valueB)
{
    // Cleared first, so that early returns leave null. It also stays null after some successes: a
    // file taken by an owner or a handler, a picture, and a document that was already open.
    // Callers should go by the returned code.
    if (out)
        *out = nullptr;
    CPE_AppImpl* h = host();
    // Owners and handlers see the path as it was given, before a shortcut is followed, and can
    // take the file over without the frame examining it.
    if (h && h->OpenOwnedFile(pathIn) == 1)
        return kOpenDone;
    if (h && h->FireOpenFile(pathIn))
        return kOpenDone;
    if (pathIn.isEmpty())
        return kOpenFailed;
    // A shortcut is a symbolic link: its target decides (an unreadable one leaves no path).
    QString path = pathIn;
    const bool shortcut = qx::shell::IsShortcut(path);
    if (shortcut)
        path = qx::shell::ResolveShortcut(path);
    if (qx::shell::RefuseSpecialFile(path, this))
        return kOpenFailed;
    const QString extension = ::GetPathExtension(path);
    QString kind;
    qx::shell::IsXmlFormDataFile(path, &kind);
    // One sign is enough to send the file to the PDF template: the extension in either case, an
    // owned type, PDF content or xdp form data. A shortcut that led nowhere goes there too, with
    // its empty path.
    const bool toPdf = extension.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0 ||
        (h && h->IsOwnedFileType(path)) || qx::shell::IsPdfFile(path) ||
        kind == QLatin1String("xdp") || (shortcut && path.isEmpty());
    IPE_ShellDocument* document = nullptr;
    if (!toPdf) {
        // XFDF is known by content and FDF by extension, and the content is asked first: an .fdf
        // file that holds XFDF goes to OpenXfdfData.
        int result = 0;
        if (kind == QLatin1String("xfdf"))
            result = OpenXfdfData(path, &document);
        else if (extension.compare(QLatin1String(".fdf"), Qt::CaseInsensitive) == 0)
            result = OpenFdfData(path, &document);
        else if (qx::shell::IsPictureFile(path)) {
            // Pictures are turned into a document by the creator, whose outcome is not reported
            // back; the caller gets kOpenDone with no document.
            OpenPicture(path);
            return kOpenDone;
        } else {
            // A quiet open (the Open dialog, a drop) still says that the file is no PDF.
            if (!quiet)
                qx::platform::messageBox(qx::shell::CannotOpenFileText(path), {},
                    qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION, this);
            else
                qx::shell::TellNotAPdf(this);
            return kOpenFailed;
        }
        if (out)
            *out = document;
        if (!result)
            return kOpenFailed;
    } else {
        CPE_MultiDocTemplate* t = pdfTemplate();
        if (!t)
            return kOpenFailed;
        // A file that is already open is brought to the front and not opened a second time. The
        // separate code lets callers tell this from a new document.
        if (t->FindOpenDocument(path)) {
            ActivateOpenDocument(path, 1, 0);
            return kOpenActivated;
        }
        document = t->OpenDocumentFileEx(path, focus, valueA, 0, QString(), valueB, 0);
        if (out)
            *out = document;
        if (!document)
            return kOpenFailed;
    }
    // Form data and PDF files meet here. The active frame is looked up anew, since opening has
    // normally made the document's tab current.
    if (focus)
        if (CPE_ChildFrame* frame = ActiveChildFrame())
            if (frame->GetView())
                frame->GetView()->setFocus();
    return kOpenDone;
}

void CMainFrame::OpenPicture(const QString& path)
{
    if (CPE_PDFCreator* creator = PDFCreator())
        creator->OpenFile(path);
}

IPE_ShellDocument* CMainFrame::OpenOrActivate(const QString& path)
{
    CPE_MultiDocTemplate* t = pdfTemplate();
    if (!t)
        return nullptr;
    // Form data is thus filled into the copy already on screen; null means that there is no
    // template or the file did not open.
    if (IPE_ShellDocument* open = t->FindOpenDocument(path)) {
        ActivateOpenDocument(path, 1, 0);
        return open;
    }
    return t->OpenDocumentFile(path, 1);
}

// With activate at 0 this does not merely look: it closes the document's window. The answer is
// false only when the path is not open or has no frame; a refused close still answers true.
bool CMainFrame::ActivateOpenDocument(const QString& path, BOOL activate, BOOL redraw)
{
    CPE_MultiDocTemplate* t = pdfTemplate();
    IPE_ShellDocument* document = t ? t->FindOpenDocument(path) : nullptr;
    CPE_ChildFrame* frame = document ? t->FrameOf(document) : nullptr;
    if (!frame)
        return false;
    if (activate) {
        ActivateChildFrame(frame);
        if (redraw)
            frame->update();
    } else {
        frame->CloseFrame();
    }
    return true;
}

namespace {

// Asks for the PDF that the form data of `dataPath` belongs to, saying why first; empty when
// cancelled.
QString locateFormTarget(QWidget* parent, const QString& dataPath, const QString& initialName)
{
    const QString dataName = QFileInfo(dataPath).fileName();
    QString text = qx::shell::ShellText(62410,
        "The form data file \"%1\" does not say which PDF form it belongs to, and no open "
        "document has its fields.\n\nChoose the PDF form to fill with its data.");
    // A translated text can hold a backslash and an "n" as two characters, which become a line
    // break here. The file name goes in after that, so the same characters inside a name are left
    // as they are.
    text.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("%1"), dataName);
    if (qx::platform::messageBox(text, qx::shell::ShellText(62411, "Import Form Data"),
            qx::platform::MB_OKCANCEL | qx::platform::MB_ICONQUESTION,
            parent) != qx::platform::IDOK)
        return {};
    qx::platform::FileDialogRequest request;
    request.caption = qx::shell::ShellText(62412, "Choose the PDF Form for \"%1\"")
                          .replace(QLatin1String("%1"), dataName);
    request.filter = qx::platform::qtFilterFromWindows(
        QStringLiteral("PDF %1 (*.pdf)|*.PDF|").arg(qx::shell::ShellText(5435, "Files")));
    // Starts in the folder shared with the Open dialog, which is changed only after a file was
    // really chosen.
    request.folder = qx::shell::LastOpenFolder();
    request.fileName = initialName;
    request.defaultSuffix = QStringLiteral("pdf");
    const qx::platform::FileDialogResult result = qx::platform::openFileDialog(request, parent);
    if (!result.accepted || result.files.isEmpty())
        return {};
    qx::shell::LastOpenFolder() = ::GetPathDirectory(result.files.first());
    return result.files.first();
}

}  // namespace

// Finds the PDF that FDF data belongs to and imports the data into it. It tries the form the data
// names, then an open document with the same fields, and at last asks the user. 1 means that a
// document was found and given the data, 0 that there was none.
int CMainFrame::OpenFdfData(const QString& path, IPE_ShellDocument** out)
{
    bool readable = false;
    const QString target = qx::shell::ReadFdfTarget(path, &readable);
    if (!readable) {
        qx::platform::messageBox(
            qx::shell::ShellText(5405, "file error: not found or could not be opened."), {},
            qx::platform::MB_OK | qx::platform::MB_ICONERROR, this);
        return 0;
    }
    if (qx::shell::IsUrl(target)) {
        QString text = qx::shell::ShellText(5395,
            "The document is trying to connect to the site:\n\n%s\n\nIf you "
            "trust the site, click \"Yes\", otherwise click \"No\". \n");
        text.replace(QLatin1String("%s"), QString(target).replace(u'\\', u'/'));
        qx::platform::messageBox(text, qx::shell::ShellText(5396, "Security Warning"),
            qx::platform::MB_YESNO | qx::platform::MB_ICONWARNING, this);
        return 0;
    }
    // A target can be relative, so it is resolved with the data file's path. A name that leads to
    // no existing file falls through to the next attempt and is not an error.
    QString pdf = target.isEmpty() ? QString() : qx::shell::ResolveFormDataTarget(target, path);
    IPE_ShellDocument* document =
        !pdf.isEmpty() && QFileInfo(pdf).isFile() ? OpenOrActivate(pdf) : nullptr;
    // Data that does not name its form goes to the open document whose form has its fields.
    if (!document)
        document = openFormWithFields(qx::shell::ReadFdfFieldNames(path));
    if (!document) {
        const QString title =
            ::GetPathTitle(target.isEmpty() ? path : qx::shell::FileSpecToPath(target));
        // The suggested name comes from the form the data names, or from the data file itself when
        // it names none.
        pdf = locateFormTarget(this, path, title + QStringLiteral(".pdf"));
        if (pdf.isEmpty())
            return 0;
        document = OpenOrActivate(pdf);
        if (!document)
            return 0;
    }
    // The second argument tells the two kinds of data apart: 0 here, 1 in OpenXfdfData.
    document->ImportFormData(path, 0);
    if (out)
        *out = document;
    return 1;
}

IPE_ShellDocument* CMainFrame::openFormWithFields(const QStringList& names)
{
    CPE_MultiDocTemplate* t = pdfTemplate();
    // With no field names there is nothing to compare, so no open document is picked.
    if (!t || names.isEmpty())
        return nullptr;
    // Each step down to the core document may be missing, for instance in a window without a
    // document; such a frame simply does not match.
    auto matches = [&names](CPE_ChildFrame* frame) {
        IPE_ShellDocument* document = frame ? frame->GetDocument() : nullptr;
        IPDE_PEDocument* facade = document ? document->GetFacade() : nullptr;
        const qx::pdfcore::Document* core = facade ? facade->GetPDFDocument() : nullptr;
        return core && qx::shell::FormHasFields(*core, names);
    };
    // The active document first, then the others in the order they opened.
    CPE_ChildFrame* found = matches(ActiveChildFrame()) ? ActiveChildFrame() : nullptr;
    // The loop runs to its end, but once a frame is found the short test keeps the remaining forms
    // from being searched.
    for (CPE_ChildFrame* frame : t->Frames())
        if (!found && matches(frame))
            found = frame;
    if (!found)
        return nullptr;
    // The form comes to the front before it is filled, so the user sees where the data went.
    ActivateChildFrame(found);
    return found->GetDocument();
}

int CMainFrame::OpenXfdfData(const QString& path, IPE_ShellDocument** out)
{
    bool readable = false;
    const QString target = qx::shell::ReadXfdfTarget(path, &readable);
    // Unlike OpenFdfData, this leaves without a message, both here and for a web address; the
    // caller only gets 0.
    if (!readable)
        return 0;
    if (qx::shell::IsUrl(target))
        return 0;
    QString pdf = target.isEmpty() ? QString() : qx::shell::ResolveFormDataTarget(target, path);
    // The same three attempts as for FDF: the named form, an open one with these fields, then the
    // user's choice.
    IPE_ShellDocument* document =
        !pdf.isEmpty() && QFileInfo(pdf).isFile() ? OpenOrActivate(pdf) : nullptr;
    // Data that does not name its form goes to the open document whose form has its fields.
    if (!document)
        document = openFormWithFields(qx::shell::ReadXfdfFieldNames(path));
    if (!document) {
        const QString title =
            ::GetPathTitle(target.isEmpty() ? path : qx::shell::FileSpecToPath(target));
        pdf = locateFormTarget(this, path, title + QStringLiteral(".pdf"));
        if (pdf.isEmpty() || !(document = OpenOrActivate(pdf)))
            return 0;
    }
    document->ImportFormData(path, 1);
    if (out)
        *out = document;
    return 1;
}

void CMainFrame::OnFileOpen()
{
    qx::platform::FileDialogRequest request;
    // Written as pairs of text and pattern divided by bars, then turned into Qt's form below. %1
    // stands in two of them, so the word "Files" serves both PDF and XFDF.
    QString filter =
        QStringLiteral(
            "PDF %1 (*.pdf)|*.PDF|%2 (*.fdf)|*.FDF|XFDF %1 (*.xfdf)|*.XFDF|%3 (*.*)|*.*|")
            .arg(qx::shell::ShellText(5435, "Files"), qx::shell::ShellText(5201, "Form Data Files"),
                qx::shell::ShellText(5192, "All Files"));
    request.filter = qx::platform::qtFilterFromWindows(filter);
    request.folder = qx::shell::LastOpenFolder();
    request.defaultSuffix = QStringLiteral("pdf");
    request.multiple = true;
    const qx::platform::FileDialogResult result = qx::platform::openFileDialog(request, this);
    if (!result.accepted)
        return;
    bool first = true;
    for (const QString& path : result.files) {
        if (path.isEmpty())
            continue;
        // The folder of the first chosen file is remembered even if that file then fails to open.
        if (first) {
            qx::shell::LastOpenFolder() = ::GetPathDirectory(path);
            first = false;
        }
        // A document that was already open counts as well: only kOpenFailed keeps a path from
        // being reported as recent.
        if (OpenPath(path, nullptr, 1, 1, 0, 1) != kOpenFailed)
            NotifyRecentFile(true, path);
    }
}

void CMainFrame::NotifyRecentFile(bool opened, const QString& path)
{
    CPE_AppImpl* h = host();
    if (!h)
        return;
    QStringList recent;
    h->GetRecentFiles(recent);
    if (opened && !recent.contains(path))
        recent.append(path);
    else if (!opened)
        h->RemoveRecentFile(path);
    // Fired for opening and removal alike, as the start page follows the recent files through such
    // events.
    h->FireRecentFilesChanged(nullptr);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Text is let in besides addresses for the sake of the handlers that OpenDroppedFiles asks;
    // the frame itself opens local files only.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // The program the drag came from is usually in front, so this window is raised before a
    // message or a document appears.
    activateWindow();
    OpenDroppedFiles(event->mimeData());
    event->acceptProposedAction();
}

bool CMainFrame::OpenDroppedFiles(const QMimeData* data)
{
    // The answer says whether the data named a local file, not whether one opened. The WM_FX_DROP
    // message passes it on as its result.
    bool named = false;
    if (!data)
        return false;
    for (const QUrl& url : data->urls())
        named = named || url.isLocalFile();
    CPE_AppImpl* h = host();
    // A handler that takes the drop as a whole ends it here; otherwise the files are offered one
    // at a time.
    if (h && h->FireDropFiles(data))
        return named;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            OpenDroppedFile(qx::platform::pathFromFileUrl(url));
    return named;
}

void CMainFrame::OpenDroppedFile(const QString& dropped)
{
    QString path = dropped;
    if (qx::shell::IsShortcut(path)) {
        const QString target = qx::shell::ResolveShortcut(path);
        // A shortcut that cannot be followed keeps its own path, so a later message can name the
        // file that was dropped.
        if (!target.isEmpty())
            path = target;
    }
    // Handlers get the target of a shortcut here, whereas OpenPath shows them the path it was
    // given.
    if (CPE_AppImpl* h = host(); h && h->FireDropFile(path))
        return;
    OpenPath(path, nullptr, 1, 1, 0, 1);
}

// ---- Closing ----

bool CMainFrame::CloseAllFrames()
{
    // Collected beforehand, because each close takes a tab out and would shift the indexes of a
    // running loop.
    QList<CPE_ChildFrame*> frames;
    for (int i = 0; i < CountTabs(); ++i)
        if (CPE_ChildFrame* frame = TabFrame(i))
            frames.append(frame);
    CPE_AppImpl* h = host();
    if (m_accelMgr && m_acceleratorsLoaded)
        m_accelMgr->SaveAccelerators();
    for (qsizetype i = frames.size() - 1; i >= 0; --i) {
        CPE_ChildFrame* frame = frames.at(i);
        // Closing one window can take others with it. A frame is therefore looked up among the
        // living ones before the pointer is used.
        if (!CPE_ChildFrame::AllFrames().contains(frame) || m_tabs->indexOf(frame) < 0)
            continue;
        // One refusal stops everything. Windows closed before it stay closed, and the settings
        // below are not touched.
        if (!frame->CloseFrame())
            return false;
    }
    // Only now that every window closed are the settings replaced by the preferences.
    if (h && h->GetRegistryManager()) {
        // Whatever else belongs under these sections has to be written after this point, which is
        // why closeEvent stores the last tool only once this method has returned.
        h->GetRegistryManager()->DeleteSection(QStringLiteral("Settings"));
        h->GetRegistryManager()->DeleteSection(QStringLiteral("Windows\\ControlBars-Summary"));
        thePreferences().Save();
    }
    if (h)
        h->SetActiveDocument(nullptr);
    return true;
}

void CMainFrame::SaveWindowPlacement(IReader_RegistryManager* registry)
{
    // Full screen is no placement to come back to, so the one stored earlier is kept.
    if (!registry || isFullScreen())
        return;
    // For a maximized or minimized window the rectangle it would return to is stored; its present
    // one would be the whole screen or of no use.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (!normal.isValid())
        return;
    // A window of 1200 x 800 at 100, 80 that is not maximized gives "100,80,1200,800,0".
    // RestoreWindowPlacement expects these five parts in this order.
    const QString placement = QStringLiteral("%1,%2,%3,%4,%5")
                                  .arg(normal.x())
                                  .arg(normal.y())
                                  .arg(normal.width())
                                  .arg(normal.height())
                                  .arg(isMaximized() ? 1 : 0);
    registry->WriteProfileString(
        QStringLiteral("Windows"), QStringLiteral("WindowPlacement"), &placement);
}

bool CMainFrame::RestoreWindowPlacement(IReader_RegistryManager* registry)
{
    const QStringList parts = registry
        ? registry
              ->GetProfileString(QStringLiteral("Windows"), QStringLiteral("WindowPlacement"), {})
              .split(u',')
        : QStringList();
    // A missing value splits into a single empty part and is refused here, as is a text with more
    // or fewer than five parts. The caller then has to place the window itself.
    if (parts.size() != 5)
        return false;
    int v[5] = {};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toInt(&ok);
        // All five numbers are read before the window is touched, so a damaged value changes
        // nothing.
        if (!ok)
            return false;
    }
    QRect normal(v[0], v[1], v[2], v[3]);
    if (normal.width() < 200 || normal.height() < 150)
        return false;
    // A rectangle whose middle no screen shows any more comes back on the primary screen.
    if (!QGuiApplication::screenAt(normal.center()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            normal.moveCenter(screen->availableGeometry().center());
    // The geometry is set before the maximized state, so that leaving that state later brings back
    // this rectangle.
    setGeometry(normal);
    if (v[4] == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void CMainFrame::SaveReopenTable()
{
    CPE_Preferences& prefs = thePreferences();
    // Cleared before anything else: the table describes this session alone, and a session without
    // tabs has to leave an empty one.
    prefs.lastSessionEntries.clear();
    prefs.lastSessionActive.clear();
    if (CountTabs() == 0) {
        prefs.lastSessionCount = 0;
        m_reopenTableSaved = true;
        return;
    }
    if (CPE_ChildFrame* active = ActiveChildFrame())
        if (active->GetDocument())
            prefs.lastSessionActive = active->GetDocument()->GetPathName();
    int number = 0;
    for (int i = 0; i < CountTabs(); ++i) {
        CPE_ChildFrame* frame = TabFrame(i);
        // Documents that have no path yet cannot be opened again and take no number: the tabs A,
        // unnamed, B are stored as 1 and 2, with a count of 2.
        if (!frame || !frame->GetDocument() || frame->GetDocument()->GetPathName().isEmpty())
            continue;
        CPE_LastSessionEntry entry;
        entry.number = ++number;
        entry.fileName = frame->GetDocument()->GetPathName();
        prefs.lastSessionEntries.push_back(entry);
    }
    prefs.lastSessionCount = number;
    m_reopenTableSaved = true;
}

void CMainFrame::RestoreReopenTable()
{
    CPE_Preferences& prefs = thePreferences();
    QString previouslyActive;
    // Remembers a document that was open before the restore, so that it and not the last session's
    // one ends up in front.
    if (CPE_ChildFrame* active = ActiveChildFrame())
        if (active->GetDocument())
            previouslyActive = active->GetDocument()->GetPathName();
    // Copied out at the start, since the opening of documents in between makes other ones active.
    const QString pending = prefs.lastSessionActive;
    CPE_AppImpl* h = host();
    CPE_MultiDocTemplate* t = pdfTemplate();
    for (const CPE_LastSessionEntry& entry : prefs.lastSessionEntries) {
        if (entry.fileName.isEmpty() || !t)
            continue;
        if (h)
            h->OpenOwnedFile(entry.fileName);
        // The owners were asked just before. This test keeps a file that is open by now from being
        // opened again.
        if (!t->FindOpenDocument(entry.fileName))
            t->OpenDocumentFile(entry.fileName, 1);
    }
    prefs.lastSessionEntries.clear();
    // A document open beforehand wins; the last session's active one comes to the front only if
    // there was none.
    if (!previouslyActive.isEmpty())
        ActivateOpenDocument(previouslyActive, 1, 1);
    else if (!pending.isEmpty())
        ActivateOpenDocument(pending, 1, 1);
}

bool CMainFrame::QueryEndSession()
{
    CPE_App* app = CPE_App::Get();
    // False when a document refuses to close. Without an application object the frame closes its
    // own windows.
    return app ? app->CloseAllDocuments(true) : CloseAllFrames();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Keeps CheckChangedFiles from asking about reloads while windows close, for instance when a
    // save question gives the activation back. It is taken back if the close is refused.
    m_closing = true;
    CPE_App* app = CPE_App::Get();
    // Has to happen while the tabs are still there; after CloseAllFrames the table would come out
    // empty.
    if (thePreferences().lastSession || (app && app->RestartFlag()))
        SaveReopenTable();
    if (m_accelMgr && m_acceleratorsLoaded)
        m_accelMgr->SaveAccelerators();
    // A menu bar hidden by full screen keeps the state it had before.
    if (m_menuBar && !m_menuBarHiddenByMode)
        m_menuBar->SaveState(QString(), 0, qx::ui::kMenuBarId);
    // A band that a display mode hid keeps the state saved before.
    if (m_toolReBar && host() && !m_toolPaneHiddenByMode)
        m_toolReBar->SaveState(host()->GetRegistryManager());
    // The tool current now is the one the next start begins with.
    IPDE_Tool* lastTool = host() ? host()->GetCurrentTool() : nullptr;
    // The name is copied now, as closing the documents may switch tools and the tool itself goes
    // with its module.
    const QByteArray lastToolName = lastTool ? lastTool->GetName() : QByteArray();
    // A refusal leaves the frame running with the documents that remain. Bars, accelerators and
    // the session table were already saved, which does no harm, as the next close writes them
    // again.
    if (!CloseAllFrames()) {
        m_closing = false;
        event->ignore();
        return;
    }
    // Placed after CloseAllFrames, which empties the "Settings" section; a value written earlier
    // could be lost.
    if (IReader_RegistryManager* registry = host() ? host()->GetRegistryManager() : nullptr) {
        const QString toolName = QString::fromUtf8(lastToolName);
        if (!toolName.isEmpty())
            registry->WriteProfileString(
                QStringLiteral("Settings\\Commn"), QStringLiteral("LastTool"), &toolName);
        SaveWindowPlacement(registry);
    }
    if (app)
        app->WriteRecentFileList();
    event->accept();
    // Taken down here and not only in the destructor, so the modules go while the window and its
    // widgets still exist.
    destroyFrame();
}

qx::platform::LResult CMainFrame::onMessage(
    qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l)
{
    // Takes the window's messages: start-up and restart notices, drags from the tab strip,
    // commands, timers and the creator's own messages. What is not finished here goes on to
    // MessageTarget.
    switch (msg) {
    case kMsgStartupComplete:
        emit startupCompleted(w, l);
        return onStartupComplete(w);
    case kMsgRestartProgram:
        return onRestartProgram(w);
    case qx::shell::WM_FX_DRAGENTER:
    case qx::shell::WM_FX_DRAGOVER: {
        // Any address makes the drag look welcome; whether it names a local file is settled at the
        // drop. The record may be null and is read only during this call.
        const auto* info = qx::platform::fromWParam<CFX_OleDropInfo>(w);
        return info && info->dataObject && info->dataObject->hasUrls() ? qx::shell::DROPEFFECT_COPY
                                                                       : qx::shell::DROPEFFECT_NONE;
    }
    case qx::shell::WM_FX_DROPEX:
        return -1;  // the plain drop opens the files
    case qx::shell::WM_FX_DROP: {
        const auto* info = qx::platform::fromWParam<CFX_OleDropInfo>(w);
        return info && OpenDroppedFiles(info->dataObject) ? 1 : 0;
    }
    case qx::shell::WM_FX_DRAGLEAVE:
    case qx::shell::WM_FX_TABDRAGLEAVE:
        return 0;
    case kMsgActivateByPath:
        return onActivateByPath(l);
    case kMsgDelayedLayout:
        if (centralWidget())
            centralWidget()->updateGeometry();
        return 0;
    case kMsgSwitchToolLater:
        if (CPE_AppImpl* h = host())
            h->SwitchTool(qx::platform::fromWParam<IPDE_Tool>(w), static_cast<int>(l));
        return 0;
    case 1069:
        // The message hands its text over: the sender must allocate it with new[] and must not use
        // it after sending.
        delete[] qx::platform::fromLParam<char16_t>(l);
        return 0;
    case 1154:
        return 1;
    case kWmCommand:
        OnCommand(static_cast<int>(w));
        return 0;
    case qx::platform::WM_TIMER:
        // These timers belong to the PDF creator. Without one the timer is stopped, as it would go
        // on firing for nobody; other timers leave the switch for the base class.
        if (w == 5 || w == kTimerCreateWait || w == kTimerCreateNext) {
            if (m_pdfCreator)
                m_pdfCreator->OnTimer(static_cast<int>(w));
            else
                killWindowTimer(w);
            return 0;
        }
        break;
    case kMsgCreatorOpenEntry:
    case kMsgCreatorClear:
        // Answered with 0 when no creator exists. It is not made here, because a message meant for
        // it has no sense before its first use.
        return m_pdfCreator ? m_pdfCreator->OnMessage(msg, l) : 0;
    default:
        break;
    }
    return MessageTarget::onMessage(msg, w, l);
}

// ---- Display modes ----

BOOL CMainFrame::IsToolbarShown(int commandId) const
{
    CPE_ToolBarImpl* bar = m_toolBarSet ? m_toolBarSet->FindToolbarById(commandId) : nullptr;
    QToolBar* window = bar ? bar->GetToolBarWnd() : nullptr;
    // isHidden() looks at the bar itself. isVisible() would also be false while the frame has not
    // been shown yet.
    return window && !window->isHidden() ? 1 : 0;
}

void CMainFrame::hideBarsForMode()
{
    IReader_TaskPane* taskPane = GetTaskPane(0);
    QWidget* paneWindow = taskPane ? taskPane->GetPaneWindow() : nullptr;
    // The flags record what this method really hid. A pane the user had closed before stays closed
    // afterwards, and a second mode on top of the first finds nothing more to hide.
    if (paneWindow && !paneWindow->isHidden()) {
        paneWindow->hide();
        m_taskPaneHiddenByMode = true;
    }
    // The set of visible bars is saved only if there is one. Going from read mode to full screen
    // would otherwise replace it with an empty set, and no bar would come back.
    if (m_toolBarSet && m_toolBarSet->AnyToolbarVisible()) {
        m_toolBarSet->SaveVisibleToolBars();
        m_toolBarSet->ShowToolBars(nullptr, 0);
    }
    if (m_toolPane && !m_toolPane->isHidden()) {
        m_toolPane->hide();
        if (m_toolReBar)
            m_toolReBar->hide();
        // Also tells closeEvent not to save the bar's state while it is hidden for a mode.
        m_toolPaneHiddenByMode = true;
    }
}

void CMainFrame::restoreBarsAfterMode()
{
    if (m_taskPaneHiddenByMode) {
        IReader_TaskPane* taskPane = GetTaskPane(0);
        if (QWidget* paneWindow = taskPane ? taskPane->GetPaneWindow() : nullptr)
            paneWindow->show();
        m_taskPaneHiddenByMode = false;
    }
    // After HideAllToolbars the toolbars and the tool pane stay away. The task pane above is not
    // covered by that wish and has already come back.
    if (m_keepToolbarsHidden)
        return;
    if (m_toolBarSet)
        m_toolBarSet->RestoreVisibleToolBars();
    if (m_toolPane && m_toolPaneHiddenByMode) {
        m_toolPane->show();
        if (m_toolReBar)
            m_toolReBar->show();
    }
    m_toolPaneHiddenByMode = false;
}

void CMainFrame::tellActiveViewItsPage()
{
    CPE_ChildFrame* frame = ActiveChildFrame();
    // The page has not changed, but the message makes the view's followers show it again after the
    // bars were switched.
    if (CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr)
        view->sendMessage(qx::view::kMsgPageChanged, qx::platform::WParam(view->GetCurrentPage()));
}

CMainFrame::ModePlace CMainFrame::activePlace()
{
    CPE_ChildFrame* frame = ActiveChildFrame();
    CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
    CPE_Preview* preview = view ? view->GetPreview() : nullptr;
    // Without a page window the place is left at its defaults, which comeBackToPlace has to be
    // able to refuse.
    if (!preview)
        return {};
    const CPE_Preview::Place place = preview->GetPlace();
    return {place.page, place.x, place.y};
}

void CMainFrame::comeBackToPlace(const ModePlace& place, const ModePlace& onLeaving)
{
    // The stored place is used only if the user is still on the page where the mode began. Entered
    // on page 4 and left on page 4, the view returns to its former spot; left on page 7, it stays
    // there.
    if (place.page < 0 || place.page != onLeaving.page)
        return;
    CPE_ChildFrame* frame = ActiveChildFrame();
    CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
    if (CPE_Preview* preview = view ? view->GetPreview() : nullptr)
        preview->ComeBackToPlace({place.page, place.x, place.y});
}

void CMainFrame::showFullScreenBar()
{
    // Made on the first need and kept until full screen ends. If it cannot be created the pointer
    // stays null, and full screen goes on without it.
    if (!m_fullScreenBar) {
        auto* bar = new CPE_FullScreenBar(this);
        if (!bar->Create(this, this)) {
            delete bar;
            return;
        }
        m_fullScreenBar = bar;
    }
    const QRect screenRect = screen() ? screen()->geometry() : geometry();
    m_fullScreenBar->FloatAt(
        qx::ui::FullScreenBarRect(screenRect, thePreferences().fullScreenDisplayTabBar != 0));
    m_fullScreenBar->show();
    m_fullScreenBar->raise();
}

BOOL CMainFrame::EnterFullScreen()
{
    const CPE_Preferences& prefs = thePreferences();
    // Kept from the first entry alone: a repeated call while in full screen would store a place
    // inside the mode.
    if (!m_fullScreenFrame)
        m_placeBeforeFullScreen = activePlace();
    m_fullScreen = 1;
    // Two flags, because they end at different times: ExitFullScreen clears m_fullScreen at its
    // start and this one near its end, so the steps in between still know that the window is
    // changing.
    m_fullScreenFrame = 1;
    // An open popup would stay on top of the changed window with its old position.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (!prefs.fullScreenDisplayTabBar)
        m_tabStrip->hide();
    else
        m_tabStrip->show();
    CPE_AppImpl* h = host();
    if (h)
        h->FireEnterFullScreen();
    hideBarsForMode();
    if (!prefs.fullScreenShowMenuBar && !menuBar()->isHidden()) {
        menuBar()->hide();
        // Marks that the mode hid the menu bar, so ExitFullScreen does not show one the user had
        // hidden, and closeEvent does not save the hidden state.
        m_menuBarHiddenByMode = true;
    }
    // Has to be read before the window changes, as ExitFullScreen decides by it between maximized
    // and normal.
    m_wasMaximized = isMaximized();
    showFullScreen();
    // The frame's display states are 0 for normal, 1 for full screen and 2 for read mode.
    if (CPE_ChildFrame* frame = ActiveChildFrame())
        frame->SetDisplayState(1);
    layoutCaption();
    if (prefs.fullScreenShowExitBtn)
        showFullScreenBar();
    if (h)
        if (IPDE_Tool* hand = h->GetToolByName(QByteArrayLiteral("Hand")))
            h->SwitchTool(hand, 1);
    return 1;
}

BOOL CMainFrame::ExitFullScreen()
{
    // Answers 1 as well when there is nothing to leave, so a caller may ask without checking.
    if (!m_fullScreenFrame)
        return 1;
    // Read before the view and window are resized, since the layout that follows can move the
    // page.
    const ModePlace onLeaving = activePlace();
    // Cleared before the others are called, so that the isFullScreen hook already answers no while
    // they restore themselves.
    m_fullScreen = 0;
    CPE_ChildFrame* frame = ActiveChildFrame();
    if (CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr)
        view->RestoreViewAfterFullScreen();
    restoreBarsAfterMode();
    if (m_menuBarHiddenByMode)
        menuBar()->show();
    m_menuBarHiddenByMode = false;
    if (m_fullScreenBar) {
        m_fullScreenBar->hide();
        // The call may have come from the bar's own button; deleting it later lets that call
        // finish first.
        m_fullScreenBar->deleteLater();
        m_fullScreenBar = nullptr;
    }
    if (CPE_AppImpl* h = host())
        h->FireExitFullScreen();
    // Full screen can be entered from read mode, and then leads back to it.
    if (frame)
        frame->SetDisplayState(m_readMode ? 2 : 0);
    if (!thePreferences().fullScreenDisplayTabBar)
        m_tabStrip->show();
    if (m_wasMaximized)
        showMaximized();
    else
        showNormal();
    // Restoring the bars above also brought back those that read mode hides. Entering it again
    // hides them, and as m_readMode is still set, the place stored on its first entry is kept.
    if (m_readMode)
        EnterReadMode();
    m_fullScreenFrame = 0;
    layoutCaption();
    update();
    // Comes after the window has its new state and layout, which would otherwise move the page
    // again.
    comeBackToPlace(m_placeBeforeFullScreen, onLeaving);
    m_placeBeforeFullScreen = {};
    return 1;
}

void CMainFrame::EnterReadMode()
{
    // Stored only when coming from the normal display: neither a repeated entry nor one during
    // full screen replaces the place.
    if (!m_readMode && !m_fullScreenFrame)
        m_placeBeforeReadMode = activePlace();
    m_readMode = 1;
    if (CPE_AppImpl* h = host())
        h->FireEnterReadMode();
    if (CPE_ChildFrame* frame = ActiveChildFrame()) {
        frame->ShowAllPanels(0, 1);
        frame->SetPanelMode(2);
        frame->SetDisplayState(2);
    }
    // Runs after the panels were switched, and remembers what it hid for restoreBarsAfterMode.
    hideBarsForMode();
    tellActiveViewItsPage();
    m_tabStrip->hide();
    if (m_readModeBtn)
        m_readModeBtn->ShowReadMode(true);
}

void CMainFrame::RestoreToolbars()
{
    // Taken before panels and bars return and change the space the page has.
    const ModePlace onLeaving = activePlace();
    m_readMode = 0;
    if (CPE_AppImpl* h = host())
        h->FireExitReadMode();
    restoreBarsAfterMode();
    if (CPE_ChildFrame* frame = ActiveChildFrame()) {
        // The panel mode goes back to normal before the panels are shown, the reverse of the order
        // in EnterReadMode.
        frame->SetPanelMode(0);
        frame->ShowAllPanels(1, 0);
        frame->SetDisplayState(0);
    }
    m_tabStrip->show();
    tellActiveViewItsPage();
    if (m_readModeBtn)
        m_readModeBtn->ShowReadMode(false);
    // As in full screen, the former spot is taken up only if the page is still the same. The
    // stored place is then dropped, so it cannot serve a later mode.
    comeBackToPlace(m_placeBeforeReadMode, onLeaving);
    m_placeBeforeReadMode = {};
}

// ---- Creating PDF files ----

CPE_PDFCreator* CMainFrame::PDFCreator()
{
    // Made on first use. onMessage reads m_pdfCreator directly and therefore has to allow for
    // null.
    if (!m_pdfCreator)
        m_pdfCreator = std::make_unique<CPE_PDFCreator>(host(), this);
    return m_pdfCreator.get();
}

void CMainFrame::ShowCreatePdfMenu(int left, int top, int right, int bottom)
{
    (void)top;
    (void)right;
    // The menu hangs from the lower left corner of the given rectangle, so the top and right sides
    // are not needed.
    ShowCreateMenu(left, bottom);
}

QList<QAction*> CMainFrame::addCreateItems(QMenu* menu)
{
    QList<QAction*> added;
    for (const auto& [id, text] : {std::pair {kCmdCreateBlank, "&Blank Document..."},
             std::pair {kCmdCreateFromFile, "&From File..."}}) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        // buildMenus reads this id to connect the entry, while ShowCreateMenu connects nothing and
        // compares the id the host's menu answers with.
        action->setData(id);
        qx::host::SetMenuCommandId(action, static_cast<unsigned>(id));
        added.append(action);
    }
    return added;
}

void CMainFrame::ShowCreateMenu(int x, int y)
{
    QMenu menu(this);
    addCreateItems(&menu);
    CPE_AppImpl* h = host();
    if (!h)
        return;
    h->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), &menu, 6680);
    const int command =
        h->ShowContextMenu(&menu, x, y, 1, this, nullptr, ::GetUILanguageId() == 1 ? 1 : 0);
    // Makes sure that the creator exists, as the lines below use the member without a test. An id
    // that is neither of the two, as when the menu is dismissed, does nothing.
    PDFCreator();
    if (command == kCmdCreateBlank)
        m_pdfCreator->CreateBlankDocument();
    else if (command == kCmdCreateFromFile)
        m_pdfCreator->CreateFromFiles();
}

void CMainFrame::CheckChangedFiles()
{
    // The prompt runs an event loop of its own, in which the user can leave the program and come
    // back. The flag keeps that second return from asking the same questions again.
    if (m_checkingFiles || m_closing)
        return;
    m_checkingFiles = true;
    for (int i = 0; i < CountTabs(); ++i) {
        CPE_ChildFrame* frame = TabFrame(i);
        auto* document =
            frame ? dynamic_cast<CPE_ShellPdfDocument*>(frame->GetDocument()) : nullptr;
        CPE_DocumentImpl* facade = document ? document->GetDocument()->GetFacade() : nullptr;
        CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
        if (!facade || !view || !view->GetDocument())
            continue;
        const QByteArray now = facade->GetFileTimeText();
        // The times are texts compared byte by byte, and only a later one counts as a change. An
        // empty text, as for a file whose time cannot be had, leaves the document alone.
        if (now.isEmpty() || !(facade->GetLoadFileTimeText() < now))
            continue;
        // Once the user has let the choice be remembered, no prompt appears: 1 reloads, another
        // value skips the document.
        if (!document->reloadRemember) {
            CReLoadPromptDlg prompt(document, this);
            // The file's time is not recorded on refusal, so the question comes again at the next
            // return unless the choice was remembered.
            if (prompt.DoModal() != QDialog::Accepted)
                continue;
        } else if (document->reloadChoice != 1) {
            continue;
        }
        // Recorded before the reload, so that the same change is not found once more at the next
        // check.
        facade->RecordFileTime();
        view->GetDocument()->ReloadFrom(facade->GetFilePath(1, 1));
    }
    m_checkingFiles = false;
}

void CMainFrame::HideAllToolbars()
{
    // The bars and the tool pane go, and stay hidden after a display mode until shown again. A
    // frame not shown yet (a document opened at start-up) has no bar visible: its bars are
    // hidden all the same.
    if (m_toolBarSet && (!isVisible() || m_toolBarSet->AnyToolbarVisible())) {
        // The visible set is saved before the bars go, so that it is known when they are shown
        // again.
        m_toolBarSet->SaveVisibleToolBars();
        m_toolBarSet->ShowToolBars(nullptr, 0);
    }
    if (m_toolPane && !m_toolPane->isHidden()) {
        m_toolPane->hide();
        if (m_toolReBar)
            m_toolReBar->hide();
        m_toolPaneHiddenByMode = true;
    }
    // Makes restoreBarsAfterMode stop before the toolbars, so leaving full screen or read mode
    // does not undo this.
    m_keepToolbarsHidden = 1;
    if (centralWidget())
        centralWidget()->updateGeometry();
}

void CMainFrame::ApplyOpenDisplayMode()
{
    // The preference picks the mode for an opened document: 2 is full screen, 1 is read mode, and
    // other values leave the window as it is. A mode already in force is not entered twice.
    switch (thePreferences().openMode) {
    case 2:
        if (!m_fullScreen) {
            CPE_ChildFrame* frame = ActiveChildFrame();
            // Full screen is asked of the view and not of the frame, so nothing happens if the
            // active tab has no document view.
            if (CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr)
                view->EnterFullScreen();
        }
        break;
    case 1:
        // Full screen comes first: read mode is not laid over it.
        if (!m_readMode && !m_fullScreenFrame)
            EnterReadMode();
        break;
    default:
        break;
    }
}
