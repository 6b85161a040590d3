// CPE_ChildFrame: the window of one document, shown as a tab of the main frame. It owns the
// document and shows one, two (split) or four views of it; it builds the tab text and
// negotiates closing with the document event handlers and the user.
#pragma once

#include "host/host_types.h"
#include "platform/messages.h"
#include "ui/caption_tabs.h"
#include "ui/ui_manager_services.h"
#include "view/view.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class CMainFrame;
class CPE_NavPanelMgr;
class IPE_ShellDocument;
class QMainWindow;
class QToolBar;
class CPE_Splitter;

inline constexpr unsigned kMsgCloseChildFrame =
    1024 + 31;  // 1055: wParam ask first, lParam close option
inline constexpr int kCmdSplitView = 3175;
inline constexpr int kCmdFourViews = 3176;

// The document frame of its views (IPE_ViewFrame): commands go to the main frame, which also
// shows the page number and the tabs. Its navigation panels dock at the left of its dock site,
// beside the views.
class CPE_ChildFrame : public qx::platform::MessageWindowOf<QWidget>,
                       public IPE_ViewFrame,
                       public IReader_DocFrame,
                       public IPE_TabDocWindow {
    Q_OBJECT

public:
    CPE_ChildFrame(CMainFrame* mainFrame, std::unique_ptr<IPE_ShellDocument> document);
    ~CPE_ChildFrame() override;

    IPE_ShellDocument* GetDocument() const { return m_document.get(); }
    // The active (or first) view; null before the initial update.
    QWidget* GetView() const;
    QList<QWidget*> Views() const { return m_views; }

    // Creates the first view; a visible frame joins the main frame's tabs and is activated.
    void InitialUpdateFrameEx(BOOL visible);
    BOOL IsVisibleFrame() const { return m_visible; }

    // The close routine: 0 when the close was refused (a handler or the user) or is running.
    BOOL CloseFrame();
    // The text of the tab: display title, or file name (or title), then " [6031]", " (SECURED)"
    // and " *" as the document asks.
    QString GetFrameText() const;

    // Commands 3175 (two views) and 3176 (four views) and their check states.
    void OnSplitView();
    void OnFourViews();
    bool IsSplitChecked() const;
    bool IsFourViewsChecked() const;
    int Rows() const;
    int Columns() const;
    // Set while the frame is split.
    int GetSplitFlag() const { return m_splitFlag; }
    CPE_Splitter* GetSplitter() const { return m_splitter; }

    int AskBeforeClose() const { return m_askBeforeClose; }

    CPE_NavPanelMgr* GetNavPanelMgr() const { return m_panelMgr.get(); }
    // The window that docks the panels around the views.
    QMainWindow* DockSite() const { return m_dockSite; }
    BOOL PanelsCreated() const { return m_panelsCreated; }
    int PanelMode() const { return m_panelMode; }
    // On activation: every registered panel handler with a panel in this frame takes the
    // frame's panel window as the document's current one.
    void UpdatePanelsForDocument();
    // The views' place in the frame after a layout change, told to the document event handlers
    // (OnFrameMoved with the document, the frame and the rectangle in frame coordinates).
    void AdjustClientArea();

    // Every child frame of the process, in creation order.
    static const QList<CPE_ChildFrame*>& AllFrames();

    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;

    // ---- IPE_ViewFrame ----
    qx::platform::MessageTarget* GetCommandTarget() override;
    void UpdatePageIndicator(int pageNumber, int pageCount) override;
    void RefreshDocumentTabs() override;
    void HideStartWindow() override;
    void ShowPageContextMenu(const QPoint& screenPt) override;
    void SetPageNumberBoxText(const QString& label) override;
    BOOL WantsNavPanels() override { return 1; }
    // One panel per registered panel handler, once; the saved arrangement of the document when
    // `restore` is set.
    void CreateNavPanels(IPDE_PEDocument* doc, BOOL restore) override;
    void ShowNavPanel(const char* name, BOOL show) override;
    void SetPanelsVisible(BOOL visible) override;
    void ResetPanels() override;
    void CollapsePanels() override;
    void ShowAllPanels(BOOL show, BOOL all) override;
    void SetPanelMode(int mode) override { m_panelMode = mode; }
    int GetPanelMode() override { return m_panelMode; }
    BOOL ArePanelsDisabled() override;
    BOOL AreAllPanelsHidden() override;
    BOOL IsPanelHidden(const QByteArray& name) override;
    BOOL IsPanelNameHidden(const QByteArray& name) override;
    void CollapsePanelBar(const QByteArray& name) override;
    QList<QWidget*> GetPaneViews() override { return m_views; }
    // Leaves one pane, the given view, when the frame is split.
    void KeepOnlyPane(QWidget* view) override;
    // The main frame's display modes.
    BOOL EnterFullScreen() override;
    void ExitFullScreen() override;
    void EnterReadMode() override;
    void RestoreToolbars() override;
    BOOL IsReadMode() override;
    BOOL IsFullScreen() override;
    void AdoptFullScreenState() override { SetDisplayState(1); }
    void HideAllToolbars() override;
    void ReportFrameWindowOnce(IPDE_PEDocument* doc) override;
    BOOL IsToolbarShown(int commandId) override;
    // 0 normal, 1 full screen, 2 read mode.
    int DisplayState() const { return m_displayState; }
    void SetDisplayState(int state) { m_displayState = state; }

    // ---- IPE_TabDocWindow ----
    QString GetTabTitle() override { return GetFrameText(); }
    // The document's path.
    QString GetTabToolTip() override;

    // ---- IReader_DocFrame ----
    BOOL HasNavPanelMgr() override { return 1; }
    BOOL AreNavPanelsLocked() override;
    void ShowNavPanel(const QByteArray& panelName, BOOL show) override;
    BOOL IsNavPanelHidden(const QByteArray& panelName) override;
    void SetNavPanelTabVisible(const QByteArray& panelName, BOOL visible) override;
    void AddReBarBand(QWidget* band, int style) override;
    void HideAndLockNavPanels() override;
    void UnlockAndRestoreNavPanels() override;
    void ShowViewScrollBars(BOOL show) override;
    QMainWindow* GetBarDockSite() override { return m_dockSite; }

    // Caption bars waiting to be hidden (message 1066): the delay in milliseconds, 0 for none.
    int PendingCaptionBarHide(const void* bar) const;
    // What the hide timer of that bar does when it fires.
    void HideCaptionBarNow(const void* bar);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createFirstView();
    void initialUpdateViews();
    void destroyViews();
    void destroyFrame();
    class PanelContent;
    void createPanels(BOOL restore);
    void destroyPanels();
    void savePanelLayout();
    // The panel states saved at the close go into the view history with the file's entry.
    void recordPanelLayout(const QString& path);

    CMainFrame* m_mainFrame;
    std::unique_ptr<IPE_ShellDocument> m_document;
    QMainWindow* m_dockSite = nullptr;
    QToolBar* m_reBar = nullptr;  // the top bar of the bands modules add, made on first use
    std::unique_ptr<CPE_NavPanelMgr> m_panelMgr;
    std::vector<std::unique_ptr<PanelContent>> m_panelContents;
    QRect m_clientArea;  // the views' rectangle last told
    BOOL m_panelsCreated = 0;
    int m_panelMode = 0;
    int m_displayState = 0;
    CPE_Splitter* m_splitter = nullptr;
    QList<QWidget*> m_views;
    QList<QWidget*> m_updatedViews;
    int m_splitFlag = 0;
    int m_closeNesting = 0;
    int m_askBeforeClose = 1;
    int m_closeOption = 1;
    BOOL m_visible = 1;
    bool m_closed = false;
    // The document the frame was announced for to the document event handlers, if any.
    IPDE_PEDocument* m_announced = nullptr;
    void announceFrameDestroyed();
    // The label of the recent-file category entry whose callback opened the document.
    QString m_recentTitle;
    struct CaptionBarHide {
        const void* bar = nullptr;
        qx::platform::TimerId timer = 0;
        int delay = 0;
    };
    std::vector<CaptionBarHide> m_captionBarHides;
};
