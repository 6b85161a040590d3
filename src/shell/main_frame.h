// CMainFrame: the program's main window. Document windows are tabs of its document area; the
// start page shows while none is open. It has the host load the modules while it is created,
// offers the File menu with the recent files, opens every path through OpenPath, and on closing
// records the open documents and closes them, asking to save modified ones.
#pragma once

#include "host/host_types.h"
#include "platform/messages.h"
#include "shell/command_line.h"
#include "shell/shell_commands.h"
#include "shell/shell_text.h"
#include "ui/bar_frame.h"
#include "ui/caption_tabs.h"
#include "ui/tool_pane_host.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <set>

#include <functional>
#include <memory>
#include <vector>

class CPE_ChildFrame;
class IReader_RegistryManager;
class CPE_StartupWnd;
class IReader_AppEventHandler;
class CPE_InstallOCRDlg;
namespace qx::platform {
class LocalServer;
}  // namespace qx::platform
namespace qx::shell {
class OcrDialogRelay;
class OcrDownloadWorker;
}  // namespace qx::shell
class CPE_PDFCreator;
class CPE_AddMergeFilesDlg;
class CPE_DocMerger;
class CPDE_CreateFileNotify;
class CPE_FullScreenBar;
class CPE_ReadModeBtn;
class CPE_MenuBar;
class CAdvWnd;
class CPE_MainToolPane;
class CPE_ToolReBar;
class CPE_ToolsUIMgr;
class CPE_ToolBarImpl;
class CPE_AccelMgr;
class CPE_CommandNameTable;
class CPE_UIMgrImpl;
class CTaskPane;
class CPE_TaskPaneEditToolHandler;
class IPE_ShellDocument;
class IReader_DocEventHandler;
class QKeyEvent;
class QMenu;
class QAction;
class QTimer;
class QStackedWidget;
struct PDE_KeyStroke;
namespace qx::view {
struct PDE_CmdUI;
}
class QTabWidget;
class QPainter;
class QVBoxLayout;
class QMimeData;
class COleDropBCGTargetExPG;

inline constexpr unsigned kMsgStartupComplete = 1024 + 21;  // 1045
inline constexpr unsigned kMsgDelayedLayout = 1024 + 22;    // 1046
inline constexpr unsigned kMsgSwitchToolLater = 1024 + 32;  // 1056
inline constexpr unsigned kMsgRestartProgram = 1024 + 38;   // 1062
inline constexpr unsigned kMsgActivateByPath = 1024 + 46;   // 1070
// The timer that opens received files and runs received print requests.
inline constexpr unsigned kTimerDeferredWork = 2;

// The window metrics the frame's own caption is built on (the system's values of a desktop with
// the default look), and the hit-test codes of the caption.
namespace qx::shell::frame_metrics {
inline constexpr int kCaptionHeight = 23;  // caption height
inline constexpr int kFrameWidth = 8;      // sizing frame, horizontal
inline constexpr int kFrameHeight = 8;     // sizing frame, vertical
inline constexpr int kDialogFrame = 3;     // dialog frame: the sizing edges of the hit test
inline constexpr int kSmallIcon = 16;      // small-icon size
// The top of the sizing border that a sizing window without caption has (negative).
inline constexpr int kSizingBorderTop = -kFrameHeight;
inline constexpr int kBandExtra = 20;  // the band is that much taller than a caption
inline constexpr int kBandHeight = kCaptionHeight + kBandExtra;
inline constexpr int kCaptionRow = 40;  // the top row of the hit test
inline constexpr int kButtonSize = 32;
inline constexpr int kCaptionTabWidth = 168;
}  // namespace qx::shell::frame_metrics

inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;

// Results of OpenPath.
inline constexpr int kOpenFailed = 0;
inline constexpr int kOpenDone = 1;
inline constexpr int kOpenActivated = 2;

class CMainFrame : public qx::platform::MessageWindowOf<QMainWindow>,
                   public IReader_BarFrame,
                   public IPE_ToolPaneHost,
                   public IPE_CaptionTabsHost {
    Q_OBJECT

public:
    explicit CMainFrame(CPE_UIMgrImpl* uiMgr = nullptr);
    ~CMainFrame() override;

    // Creates the frame's contents: the host loads the modules, the bars and menus are built.
    BOOL LoadFrame();

    // ---- Documents ----
    // 0 failed, 1 opened (or taken by a module), 2 already open and activated.
    int OpenPath(const QString& path, IPE_ShellDocument** out, BOOL quiet, BOOL focus, int valueA,
        int valueB);
    // The open document of that path activated, or the path opened; null when it fails.
    IPE_ShellDocument* OpenOrActivate(const QString& path);
    // A picture opens as a new document made by the program's image route (Create PDFs).
    void OpenPicture(const QString& path);
    // Form data: opens the PDF the data names (asking for it when missing); 1 when opened.
    int OpenFdfData(const QString& path, IPE_ShellDocument** out);
    int OpenXfdfData(const QString& path, IPE_ShellDocument** out);
    // The open document whose form has every one of these fields (the names a form data file
    // gives values to; the active one first), activated; null when none.
    IPE_ShellDocument* openFormWithFields(const QStringList& names);
    // Activates (or, without activate, closes) the document window of the path.
    bool ActivateOpenDocument(const QString& path, BOOL activate, BOOL redraw);
    // Command 57601.
    void OnFileOpen();
    // The recent-file notification after an open: the list gains a path that opened, loses one
    // that did not.
    void NotifyRecentFile(bool opened, const QString& path);
    // Command 57664: the About box, modal.
    void OnAppAbout();

    // ---- The OCR add-on ----
    // Non-zero when the add-on is installed.
    BOOL CheckOCRAddons();
    // Command 21424: the OCR tools when installed, else the install dialog (one at a time).
    void OnOCR();
    // The install dialog's download worker: at most one; stopping also ends the dialog.
    void StartAddonDownload();
    void StopAddonDownload();
    // Message 2130: the program starts again to unpack the add-on.
    int OnUnzipAddon();
    CPE_InstallOCRDlg* InstallOcrDialog() const { return m_installOcrDlg; }
    qx::shell::OcrDownloadWorker* OcrWorker() const { return m_ocrWorker; }

    // ---- Tabs ----
    void AddChildFrame(CPE_ChildFrame* frame);
    void RemoveChildFrame(CPE_ChildFrame* frame);
    void UpdateFrameText(CPE_ChildFrame* frame);
    // The window title: the active document's title and the product name.
    void UpdateFrameTitle();
    // The text of every tab again (titles and modified marks).
    void UpdateDocumentTabs() override;
    int CountTabs() const;
    CPE_ChildFrame* TabFrame(int index) const;
    CPE_ChildFrame* ActiveChildFrame() const;
    void ActivateChildFrame(CPE_ChildFrame* frame);
    QTabWidget* TabWidget() const { return m_tabs; }
    // The document tabs across the top (the tab widget's own bar is hidden).
    CPE_CaptionTabStrip* TabStrip() const { return m_tabStrip; }
    // ---- IPE_CaptionTabsHost ----
    void ShowTabWindow(IPE_TabDocWindow* window) override;
    void CloseTabWindow(IPE_TabDocWindow* window) override;
    void RedrawTabs() override;
    // The tab menu (3286) of the tab's document, which becomes the active one.
    void ShowTabMenu(IPE_TabDocWindow* window, const QPoint& screenPt) override;
    QWidget* StartPage() const;
    CPE_StartupWnd* StartPageWnd() const { return m_startPage; }
    void ShowStartPage(bool show);
    // The layout hook of the document area: the start page's place for the frame's size.
    void PlaceStartPage();
    void UpdatePageIndicator(int page, int count);
    // The edit window of the "GoToPage" button on the "Basic" toolbar, when a module made one.
    void SetPageNumberBoxText(const QString& label);

    // ---- Commands ----
    // A menu or posted command (WM_COMMAND): file, view and split commands, else the modules'.
    // A core error ends the command, and the active document reports itself damaged once.
    void OnCommand(int id);
    // Whether a command of the menus is available now.
    bool IsCommandEnabled(int id) const;

    // ---- Frame commands (main_frame_commands.cpp) ----
    // The frame's own handling of a command of its table; false when the id is none of them.
    bool RunFrameCommand(int id);
    // The frame's state of a command of its table; false when the id is none of them.
    bool UpdateFrameCommand(int id, qx::view::PDE_CmdUI& ui) const;
    // The task pane on the page that holds the named tool group, with only that group of the
    // page expanded; 0 when there is no task pane.
    BOOL ShowToolGroup(const QByteArray& groupName);
    // Command 3204: hides the visible toolbars, or shows the hidden ones again.
    void ToggleAllToolbars();
    void ToggleAllToolBars() override { ToggleAllToolbars(); }
    BOOL AreAllToolBarsHidden() override { return m_toolbarsHidden ? 1 : 0; }
    // Command 3203: the toolbars in their default arrangement.
    void ResetToolbars();
    // The page name of the task pane when it was last shown by a frame command.
    QByteArray LastTaskPanePage() const { return m_lastTaskPanePage; }

    // ---- Closing ----
    // Closes every document window from the last tab to the first; false when one refused.
    // The preferences are written back only once every window closed.
    bool CloseAllFrames();
    // The open documents into the reopen table (the last session of the preferences).
    void SaveReopenTable();
    // The main window's normal rectangle and whether it is maximized, under "Windows"
    // "WindowPlacement"; restored before the window is shown (false when none is stored).
    void SaveWindowPlacement(IReader_RegistryManager* registry);
    bool RestoreWindowPlacement(IReader_RegistryManager* registry);
    // Reopens the documents of the reopen table and activates the one that was active.
    void RestoreReopenTable();
    // A session end: true when every document closed.
    bool QueryEndSession();
    bool IsClosing() const { return m_closing; }
    bool IsReopenTableSaved() const { return m_reopenTableSaved; }

    // ---- Display modes ----
    // Full screen: the window covers the screen with the document alone (and the full-screen bar
    // when the preferences ask for it); leaving restores the window, its bars and the view.
    BOOL EnterFullScreen();
    BOOL ExitFullScreen();
    // Read mode: the toolbars, panels and document tabs hidden in the normal window.
    void EnterReadMode();
    void RestoreToolbars();
    BOOL IsFullScreen() const { return m_fullScreen; }
    BOOL IsReadMode() override { return m_readMode; }
    // Hides the visible toolbars and keeps them hidden when a display mode ends.
    void HideAllToolbars();
    BOOL AreToolbarsKeptHidden() const { return m_keepToolbarsHidden; }
    // The document just shown enters the display mode of the preference "OpenMode".
    void ApplyOpenDisplayMode();
    // Whether the toolbar of a toolbar command (45051 on) is shown.
    BOOL IsToolbarShown(int commandId) const;
    CPE_FullScreenBar* FullScreenBar() const { return m_fullScreenBar; }
    CPE_ReadModeBtn* ReadModeButton() const { return m_readModeBtn; }
    CPE_MenuBar* GetMenuBarWnd() override { return m_menuBar; }
    CAdvWnd* GetAdvWnd() override { return m_advWnd; }
    // A dropped file: a shortcut's target, offered to the application's event handlers, else
    // opened.
    void OpenDroppedFile(const QString& path) override;
    // Every local file of a drop, after the handlers were offered the whole drop; false when it
    // named no local file.
    bool OpenDroppedFiles(const QMimeData* data);
    // The drop target of the document tab strip (its messages come to this frame).
    COleDropBCGTargetExPG* TabDropTarget() const { return m_tabDropTarget; }

    // ---- Creating PDF files ----
    // The conversion queue, made on first use.
    CPE_PDFCreator* PDFCreator();
    // Combine PDF (6715): the Add Files dialog, then the conversions, then FinishCombine.
    void CombineFiles();
    // Merges the files of the Add Files dialog in list order and opens "Combine1.pdf".
    void FinishCombine();
    CPE_AddMergeFilesDlg* AddMergeFilesDlg() const { return m_addMergeDlg; }
    // Print All Tabs (3293): every document that may be printed, one after the other.
    void PrintAllTabs();
    // The Create PDFs menu at a screen point; the chosen command runs.
    void ShowCreateMenu(int x, int y);
    void ShowCreatePdfMenu(int left, int top, int right, int bottom) override;
    // A program image by id (the tool pane's editing head buttons); null when there is none.
    QImage LoadFrameImage(int id) override;
    // The Convert To menu under the button (convert_dropdown.cpp).
    void ShowConvertDropDown(int left, int top, int right, int bottom) override;
    // The documents whose files changed on disk are offered for reloading.
    void CheckChangedFiles();

    QMenu* RecentFileMenu() const { return m_recentMenu; }
    void UpdateRecentFileMenu();

    // ---- IReader_BarFrame ----
    QMainWindow* GetFrameWindow() override { return this; }
    qx::platform::MessageTarget* GetCommandTarget() override { return this; }
    CPE_ToolsUIMgr* GetToolBarSet() override { return m_toolBarSet; }
    CPE_AccelMgr* GetAccelMgr() override { return m_accelMgr.get(); }
    CPE_CommandNameTable* GetCommandNameTable() override { return m_commandNames.get(); }
    // Copy, Cut, Paste and Select All by shortcut only for keys aimed at the active view.
    BOOL AllowClipboardShortcut(int command, QObject* target) override;
    // The page context menu of the views at a screen point; the chosen command runs.
    void ShowPageContextMenu(const QPoint& screenPt);
    bool IsInPageContextMenu() const { return m_inPageContextMenu; }
    // The active document frame, with its navigation panels.
    IReader_DocFrame* GetActiveViewFrame() override;
    QWidget* GetActiveChildFrameWindow() override;
    // The task pane at the right, made on first request with create.
    IReader_TaskPane* GetTaskPane(BOOL create) override;
    CTaskPane* TaskPane() const { return m_taskPane; }
    // The frame's tool page provider, made with the task pane (owned by the UI manager).
    CPE_TaskPaneEditToolHandler* EditToolHandler() const { return m_editTools; }
    // Hands the frame's tool page the task-pane buttons modules gave it and it has not yet.
    void TakeTaskPanelButtons();
    // The update pass of the module commands on the status bar.
    void UpdateStatusBarButtons();

    // ---- The main tool pane (made with the frame's contents) ----
    CPE_MainToolPane* ToolPane() const { return m_toolPane; }
    // The band below the menu bar that holds the main tool pane.
    CPE_ToolReBar* ToolReBar() const { return m_toolReBar; }
    // IPE_ToolPaneHost: the active document view, and this window for the file commands.
    IPE_ToolPaneView* GetActiveView() override;
    qx::platform::MessageTarget* GetMainWindow() override { return this; }
    int RecentFileCapacity() override;
    QString RecentFilePathByCommand(int commandId) override;
    QString RecentFileEntry(int index) override;
    int QueryCommandEnabled(int commandId) override { return IsCommandEnabled(commandId) ? 1 : 0; }
    // The task pane opened on a page, or hidden.
    BOOL OpenTaskPanePage(const QByteArray& pageName) override;
    BOOL ShowTaskPane(BOOL show) override;

    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;

    // ---- Command routing (main_frame_routing.cpp) ----
    // The command name of the module toolbar button with that id; empty when there is none.
    QByteArray GetCommandName(int id) const;
    // The modules' state of a command: their toolbar buttons' and menu items' update callbacks,
    // then the command-message handlers. False when none of them decided it.
    bool UpdateCommandUI(int id, qx::view::PDE_CmdUI& ui);
    // Offers a command to the command-message handlers; true when one took it.
    bool OfferCommandToHandlers(int id);
    // The states of the module toolbars' buttons (the idle pass) and of a menu's entries.
    void RunIdleUpdate();
    void UpdateMenuStates(QMenu* menu);
    // Status-bar text and tooltip of a command id; GetToolTipText is false when there is none.
    QString GetMessageString(int id) const;
    bool GetToolTipText(int id, QString* text) const;
    // The command id of a menu entry or module toolbar button; 0 when it has none.
    int CommandIdOf(QAction* action) const;
    // Posts the command of a key stroke aimed at `target`; false when the key is no shortcut.
    bool TranslateShortcut(QObject* target, const PDE_KeyStroke& stroke);
    // The frame's look at every event of the application before its receiver.
    bool PreTranslateEvent(QObject* watched, QEvent* event);
    // Ctrl+Tab / Ctrl+Shift+Tab: the next or previous document; false for other keys.
    bool cycleTabs(const QKeyEvent* key);

    // ---- The caption (main_frame_caption.cpp) ----
    // The frame has no system caption: it draws its caption band (icon, title, document tabs,
    // minimise, maximise-or-restore and close) and its borders itself, in one image.
    void PaintCaption(QPainter& dc);
    // The caption tab of a child frame once its view is ready; the caption is drawn again.
    void AddCaptionTab(CPE_ChildFrame* frame);
    // The child frame became the active one: its tab, the page indicator, the caption.
    void OnChildActivated(CPE_ChildFrame* frame);
    void OnUpdateFrameTitle() { UpdateFrameTitle(); }
    enum CaptionButton { kNoCaptionButton = -1, kMinimizeButton, kMaximizeButton, kCloseButton };
    // Where the buttons were last drawn (window coordinates), and which is under a point.
    QRect CaptionButtonRect(int button) const;
    int CaptionButtonAt(const QPoint& pt) const;
    int HotCaptionButton() const { return m_hotButton; }
    QRect CaptionBandRect() const { return m_captionBand; }
    // The title as the caption draws it, and where.
    QRect CaptionTitleRect() const { return m_captionTitle; }

    // ---- Messages from other processes (main_frame_ipc.cpp) ----
    // Listens for the texts that other processes of this user send; false when it cannot (no
    // private runtime folder, or another instance already listens there).
    bool StartCommandLineServer();
    bool IsCommandLineServerListening() const;
    // One received message: the bytes of a null-terminated UTF-16 text. Odd lengths and texts
    // over 64 KiB are dropped. Answers 0 in every case.
    qx::platform::LResult OnCopyData(const QByteArray& data);
    qx::platform::LResult OnCopyDataText(const QString& text);
    // False while a modal dialog is open (received work then waits).
    bool IsFrameEnabled() const;
    // Timer 2: opens the queued paths and runs the queued print requests once enabled.
    void OnDeferredWork();
    const QStringList& DeferredPaths() const { return m_deferredPaths; }
    int CountDeferredCommandLines() const { return int(m_deferredLines.size()); }
    bool IsDeferredWorkPending() const { return m_deferredPending; }
    // The document to activate when message 1070 carries an empty path.
    void SetPendingActivationPath(const QString& path) { m_pendingActivationPath = path; }

signals:
    // Message 1045 arrived: start-up is complete.
    void startupCompleted(qx::platform::WParam w, qx::platform::LParam l);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The window keeps no keyboard of its own: focus given to it (a toolbar click whose
    // command hid the focused widget, a pane closed) goes on to the active document.
    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runCommand(int id);
    void buildMenus();
    // Messages 1045, 1062 and 1070.
    qx::platform::LResult onStartupComplete(qx::platform::WParam w);
    qx::platform::LResult onRestartProgram(qx::platform::WParam w);
    qx::platform::LResult onActivateByPath(qx::platform::LParam l);
    void queueDeferredPath(const QString& path);
    void queueDeferredCommandLine(const CPE_CommandLine& line);
    void startDeferredTimer();
    void bringToFront();
    void stopCommandLineServer();
    // The caption's geometry for the frame's size and state, the margins around the client
    // area, and the document tabs' place (in the band, or atop the client area while the
    // frame shows no caption).
    void layoutCaption();
    bool drawsCaption() const;
    void onTabChanged(int index);
    void destroyFrame();
    void createToolPane();
    void showActivePageIndicator();
    void loadAccelerators();
    // The menu entry's text with the shortcut of its command in the accelerator table.
    void updateMenuShortcutTexts();
    void updateUndoActionText(QAction* action, bool redo);
    // The text with the command's accelerator after a tab, when it has one.
    QString withShortcutText(const QAction* action, const QString& text) const;
    // The active document view's state of a display command on its menu entry.
    void updateDisplayAction(QAction* action);
    // Hides or shows the toolbars, the main tool pane and the document tabs for a display mode.
    void hideBarsForMode();
    void restoreBarsAfterMode();
    void showFullScreenBar();
    void tellActiveViewItsPage();
    // The place of the active page window (its page and the page point at its top-left), kept
    // before a mode and shown again on leaving it.
    struct ModePlace {
        int page = -1;
        float x = 0, y = 0;
    };
    ModePlace activePlace();
    // Shows `place` again when the mode is left on its page (a page turned to in the mode stays).
    void comeBackToPlace(const ModePlace& place, const ModePlace& onLeaving);
    void installPreTranslation();
    bool isFrameWidget(QObject* object) const;
    bool showCommandToolTip(QWidget* widget, QAction* action, const QPoint& globalPos);
    void showCommandStatus(QAction* action);
    // Frame commands.
    void closeTabs(int from, int to);
    // Shows or hides a toolbar; `commandRange` for the toolbar commands 45051 on.
    void toggleToolbar(CPE_ToolBarImpl* bar, bool commandRange, bool floatMarked);
    void rememberTaskPane();
    void openMakerPage(const char* path);
    // The popups of the main menu 3249, localised; the recent-file submenu is m_recentMenu.
    QList<QMenu*> buildMainMenu();
    // The items of the Create menu 6680 (Blank Document, From File) appended to `menu`.
    static QList<QAction*> addCreateItems(QMenu* menu);

    CPE_UIMgrImpl* m_uiMgr;
    CPE_ToolsUIMgr* m_toolBarSet = nullptr;
    std::unique_ptr<CPE_AccelMgr> m_accelMgr;
    std::unique_ptr<CPE_CommandNameTable> m_commandNames;
    bool m_acceleratorsLoaded = false;
    bool m_inPageContextMenu = false;
    QStackedWidget* m_area = nullptr;
    QWidget* m_startArea = nullptr;  // holds the start page
    QTabWidget* m_tabs = nullptr;
    CPE_CaptionTabStrip* m_tabStrip = nullptr;
    CPE_StartupWnd* m_startPage = nullptr;
    std::unique_ptr<IReader_AppEventHandler> m_startPageEvents;
    QMenu* m_recentMenu = nullptr;
    std::unique_ptr<IReader_DocEventHandler> m_docEvents;
    bool m_closing = false;
    bool m_reopenTableSaved = false;
    bool m_destroyed = false;
    CPE_ChildFrame* m_activeFrame = nullptr;
    CPE_MainToolPane* m_toolPane = nullptr;
    CPE_ToolReBar* m_toolReBar = nullptr;
    std::unique_ptr<IPE_ToolPaneView> m_paneView;
    BOOL m_fullScreen = 0;       // the application's flag, cleared first when leaving
    BOOL m_fullScreenFrame = 0;  // the frame's own flag, cleared last
    BOOL m_readMode = 0;
    ModePlace m_placeBeforeFullScreen, m_placeBeforeReadMode;
    BOOL m_keepToolbarsHidden = 0;
    bool m_toolPaneHiddenByMode = false;
    bool m_taskPaneHiddenByMode = false;
    bool m_creatingBars = false;
    bool m_inWheelForward = false;
    const QEvent* m_translatedKey = nullptr;  // the key press already seen on its way up
    int m_translatedKeyCode = 0;
    QPointer<QWidget> m_translatedKeyAt;  // the receiver it was seen at
    QTimer* m_idleUpdate = nullptr;
    bool m_menuBarHiddenByMode = false;
    bool m_wasMaximized = false;
    CPE_FullScreenBar* m_fullScreenBar = nullptr;
    CPE_ReadModeBtn* m_readModeBtn = nullptr;
    CPE_MenuBar* m_menuBar = nullptr;
    CAdvWnd* m_advWnd = nullptr;
    CTaskPane* m_taskPane = nullptr;
    CPE_TaskPaneEditToolHandler* m_editTools = nullptr;
    // The task-pane pages of the comment and signature tool groups, and the registered buttons
    // they show (the UI manager keeps owning those).
    std::vector<CPE_TaskPaneEditToolHandler*> m_groupPages;
    std::set<const void*> m_groupPageButtons;
    // Frame commands.
    bool m_toolbarsHidden = false;  // set by Hide Toolbars, cleared when they show again
    QByteArray m_lastTaskPanePage;
    std::unique_ptr<CPE_PDFCreator> m_pdfCreator;
    CPE_AddMergeFilesDlg* m_addMergeDlg = nullptr;
    std::unique_ptr<CPE_DocMerger> m_docMerger;
    std::unique_ptr<CPDE_CreateFileNotify> m_combineNotify;
    bool m_checkingFiles = false;
    CPE_InstallOCRDlg* m_installOcrDlg = nullptr;
    qx::shell::OcrDownloadWorker* m_ocrWorker = nullptr;
    std::shared_ptr<qx::shell::OcrDialogRelay> m_ocrRelay;
    COleDropBCGTargetExPG* m_tabDropTarget = nullptr;
    QVBoxLayout* m_column = nullptr;
    // The caption, as last laid out.
    QRect m_captionBand;
    QRect m_captionButtons[3];
    QRect m_captionIcon;
    QRect m_captionTitle;
    QRect m_borders[3];  // left, right, bottom
    int m_hotButton = kNoCaptionButton;
    int m_pressedButton = kNoCaptionButton;
    // Messages from other processes.
    std::unique_ptr<qx::platform::LocalServer> m_commandServer;
    QStringList m_deferredPaths;
    std::vector<std::unique_ptr<CPE_CommandLine>> m_deferredLines;
    bool m_deferredPending = false;
    QString m_pendingActivationPath;
};

namespace qx::shell {
// The folder of the first file chosen in the last File Open dialog.
QString& LastOpenFolder();
// "Cannot open file:" + quoted path + ".".
QString CannotOpenFileText(const QString& path);
// The error box that tells that a file is not a PDF.
void TellNotAPdf(QWidget* owner);
// The user-interface language id of a language command; -1 for any other id.
int LanguageIdOfCommand(int command);
// The hit-test code of a point for a frame whose window rectangle is `window` (the same
// coordinates): the sizing edges and corners, the caption row, else HTNOWHERE.
int FrameHitTest(const QRect& window, const QPoint& pt);
// The arguments of a received command-line text: every argument is ended by "|", so text after
// the last "|" is no argument; a text that begins with "|" has none.
QStringList SplitCommandLineText(const QString& text);
// The text that carries these arguments (each followed by "|").
QString JoinCommandLineText(const QStringList& arguments);
// The socket of the running instance: "QuorixPDF-<uid>" in the user's runtime folder; empty
// when that folder is not a folder of this user that only the user can enter.
QString CommandLineServerPath();
// Hands a command line (argument 0 the program) to the running instance; false when none
// listens.
bool SendCommandLine(const QStringList& arguments);
// Starts a program detached (the restart); tests put their own in place.
using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetProcessStarter(ProcessStarter starter);
// Where the maker's web pages are: the setting "SiteHost" of "Settings\\Web", or the default.
QString MakerSiteHost();
}  // namespace qx::shell
