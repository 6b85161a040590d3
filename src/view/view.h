// CPE_View: the window of one document view. It owns the view facade (CPE_DocViewImpl) and the
// page container with the rulers and the page display window, applies the document's saved or
// requested first view and the command-line open parameters once, routes messages to a custom
// viewer when one replaces the page display, and keeps the current page index.
#pragma once

#include "host/host_types.h"
#include "host/print_mgr.h"
#include "pdfcore/object.h"
#include "platform/messages.h"
#include "view/view_commands.h"
#include "view/view_document.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CPE_DocSource;
class CPE_DocViewImpl;
class CPE_View;
class CPE_Document;
class CPE_DocumentImpl;
class CPE_Preview;
class CPE_ShowView;
class IPDE_DocView;
class IPDE_PEDocument;
class CReader_InterForm;

// What a view uses of the frames that hold it: the document frame is the nearest parent that
// derives from this class, the main frame is the one installed with SetMainFrame (else the
// document frame).
class IPE_ViewFrame {
public:
    virtual ~IPE_ViewFrame() = default;
    // Target of the commands that the view posts to its frame (WM_COMMAND, wParam the id).
    virtual qx::platform::MessageTarget* GetCommandTarget() { return nullptr; }
    virtual void UpdatePageIndicator(int pageNumber, int pageCount)
    {
        (void)pageNumber;
        (void)pageCount;
    }
    // Document frame: the once-per-frame report of its window, its navigation panels.
    virtual void ReportFrameWindowOnce(IPDE_PEDocument* doc) { (void)doc; }
    virtual BOOL WantsNavPanels() { return 0; }
    virtual void CreateNavPanels(IPDE_PEDocument* doc, BOOL restore)
    {
        (void)doc;
        (void)restore;
    }
    virtual void ShowNavPanel(const char* name, BOOL show)
    {
        (void)name;
        (void)show;
    }
    virtual void SetPanelsVisible(BOOL visible) { (void)visible; }
    virtual void ResetPanels() {}
    virtual void CollapsePanels() {}
    virtual void ShowAllPanels(BOOL show, BOOL all)
    {
        (void)show;
        (void)all;
    }
    virtual void SetPanelMode(int mode) { (void)mode; }
    virtual int GetPanelMode() { return 0; }
    virtual void AdoptFullScreenState() {}
    // Document frame: the panel commands of the view (panels disabled means locked).
    virtual BOOL ArePanelsDisabled() { return 1; }
    virtual BOOL AreAllPanelsHidden() { return 1; }
    virtual BOOL IsPanelHidden(const QByteArray& name)
    {
        (void)name;
        return 1;
    }
    virtual BOOL IsPanelNameHidden(const QByteArray& name)
    {
        (void)name;
        return 0;
    }
    // Collapses the tabbed bar that holds the panel to its tab column.
    virtual void CollapsePanelBar(const QByteArray& name) { (void)name; }
    // Document frame: the views of its split panes, and keeping only one of them.
    virtual QList<QWidget*> GetPaneViews() { return {}; }
    virtual void KeepOnlyPane(QWidget* view) { (void)view; }
    // Main frame: full screen and read mode (EnterFullScreen answers whether it entered), and
    // whether the toolbar of a toolbar command (45051 on) is shown.
    virtual BOOL EnterFullScreen() { return 0; }
    virtual void ExitFullScreen() {}
    virtual void EnterReadMode() {}
    virtual void RestoreToolbars() {}
    // Main frame: every toolbar hidden and the frame laid out again.
    virtual void HideAllToolbars() {}
    virtual BOOL IsToolbarShown(int commandId)
    {
        (void)commandId;
        return 0;
    }
    // Main frame.
    virtual void RefreshDocumentTabs() {}
    virtual BOOL IsReadMode() { return 0; }
    virtual BOOL IsFullScreen() { return 0; }
    virtual BOOL AnyToolbarVisible() { return 1; }
    virtual void HideStartWindow() {}
    // The page context menu at a screen point.
    virtual void ShowPageContextMenu(const QPoint& screenPt) { (void)screenPt; }
    // The page-number box of the frame's "Basic" toolbar shows this page label.
    virtual void SetPageNumberBoxText(const QString& label) { (void)label; }
};

// The per-file view history as the view reads and writes it.
class IPE_FileViewHistory {
public:
    virtual ~IPE_FileViewHistory() = default;
    // The text fields of a saved view: page, layout, zoom mode, x, y, zoom, cover page.
    virtual bool Find(const QString& key, QStringList* fields) = 0;
    virtual void RecordView(const QString& key, int page, int layout, int zoomMode, float x,
        float y, double zoom, BOOL coverPage) = 0;
};

namespace qx::view {
void SetMainFrame(IPE_ViewFrame* frame);
IPE_ViewFrame* MainFrame();
// The values of the command line's switch "A" and the removal of them.
void SetOpenParameterSource(std::function<QStringList()> values, std::function<void()> remove);
void SetFileViewHistory(IPE_FileViewHistory* history);
// The key of a file in the view history (its path).
QString FileViewHistoryKey(const QString& path);
// Makes the view the document's active view.
void SetActiveDocView(IPDE_PEDocument* doc, IPDE_DocView* view);
// Imports a form-data file into a form object (operation 1, 2 or 3); installed by the forms module.
using FormDataImporter =
    std::function<void(CReader_InterForm* form, int operation, const QString& path)>;
void SetFormDataImporter(FormDataImporter importer);
// The dialogs of the go-to-page and zoom commands (see IPE_ViewCommandTarget); an empty one
// shows a plain Qt input dialog.
struct ViewDialogs {
    std::function<bool(int currentPage, int pageCount, int* pageNumber)> goToPage;
    std::function<bool(double currentZoom, int* zoomMode, double* zoom)> zoom;
};
void SetViewDialogs(ViewDialogs dialogs);
// The main frame's accelerator table as the view's key handling reads it: the command of a key
// stroke (0 when none) and whether it is one the frame's own key translation never posts.
struct KeyCommand {
    int command = 0;
    bool neverPostedByFrame = false;
};
using AcceleratorLookup = std::function<KeyCommand(int qtKey, Qt::KeyboardModifiers modifiers)>;
void SetAcceleratorLookup(AcceleratorLookup lookup);
// What the printing module installs: the view's print provider (made on the view's first print
// request, owned by the view) and the two factories of print managers. While none is installed
// the view's Print is disabled.
struct PrintServices {
    std::function<IReader_PrintProvider*(CPE_View* view)> createProvider;
    // (provider, owner, name): a manager for the provider's document.
    std::function<IReader_PrintMgr*(
        IReader_PrintProvider* provider, void* owner, const QString& name)>
        createPrinterMgr;
    // (member list, second list, flag): a manager over portfolio members.
    std::function<IReader_PrintMgr*(const QStringList& first, const QStringList& second, int flag)>
        createPrinterMgrEx;
    // False while the managers cannot show their Print dialog: Print stays disabled.
    bool printDialog = true;
};
void SetPrintServices(PrintServices services);
// Whether a printing module with its Print dialog is installed.
bool HasPrintServices();
// Null while no printing module is installed.
IReader_PrintMgr* CreatePrinterMgr(
    IReader_PrintProvider* provider, void* owner, const QString& name);
IReader_PrintMgr* CreatePrinterMgrEx(const QStringList& first, const QStringList& second, int flag);
// The document properties dialog of a view (modal); while none is installed Properties is
// disabled.
using PropertiesDialog = std::function<void(CPE_View* view)>;
void SetDocumentPropertiesDialog(PropertiesDialog dialog);
bool HasDocumentPropertiesDialog();
void RunDocumentPropertiesDialog(CPE_View* view);
}  // namespace qx::view

class CPE_View : public qx::platform::MessageWindowOf<QWidget>,
                 public qx::view::IPE_ViewCommandTarget {
public:
    explicit CPE_View(CPE_ViewDocument* document, QWidget* parent = nullptr);
    ~CPE_View() override;

    CPE_ViewDocument* GetDocument() const { return m_document; }
    IPDE_PEDocument* GetDocFacade() const;
    CPE_DocViewImpl* GetDocView() const { return m_docView; }
    CPE_ShowView* GetContainer() const { return m_container; }
    CPE_Preview* GetPreview() const;
    qx::pdfcore::Document* GetCoreDocument() const;
    IPE_ViewFrame* GetChildFrame() const;

    void OnInitialUpdate();
    void OnFirstShow(IPE_ViewFrame* childFrame);
    void OnFirstShowMessage(BOOL restored);
    void OnUpdate();
    void OnActivateView(BOOL activate);
    // Ends the view: records the view state, detaches from the document, destroys the children.
    void OnDestroy();

    void GoToPage(int page, const qx::pdfcore::Object* dest);
    void SetZoom(int mode, double zoom) override;
    void ApplyOpenParameters();
    BOOL RestoreFileViewState();
    void ImportPendingFormData();
    void ImportPendingFormDataSingle();
    void UpdatePageNumberBox(int page);
    void OnZoomChanged(double zoom) { (void)zoom; }
    void NotifyZoomChanged(double zoom) { (void)zoom; }
    // Posts a command to the frame (the main window).
    void PostFrameCommand(int id);
    // A key the page window's own handling left: the frame's accelerators that the view posts,
    // Ctrl/Shift+Insert, and Left/Right for the previous/next page. True when taken.
    BOOL HandleKey(int qtKey, Qt::KeyboardModifiers modifiers);

    int GetCurrentPage() const { return m_currentPage; }

    // The view's commands (page navigation, view history, zoom, tools), also reached by
    // WM_COMMAND: true when the id is one of them.
    bool ExecuteCommand(int id);
    bool UpdateCommand(int id, qx::view::PDE_CmdUI& ui);

    // ---- IPE_ViewCommandTarget ----
    IPDE_PDViewer* GetViewer() override;
    IPDE_App* GetApp() override;
    int GetCurrentPage() override { return m_currentPage; }
    int GetPageCount() override;
    int GetFirstVisiblePage() override;
    bool HasCustomViewer() override { return hasCustomViewer(); }
    bool IsFourPaneMode() override { return m_splitPane; }
    bool IsFacingLayout() override;
    void GoToPage(int pageIndex) override { GoToPage(pageIndex, nullptr); }
    void ZoomIn() override;
    void ZoomOut() override;
    void GoBackView() override;
    void GoForwardView() override;
    void NotifyPanelsOfRotation() override;
    bool RunGoToPageDialog(int currentPage, int pageCount, int* pageNumber) override;
    bool RunZoomDialog(double currentZoom, int* zoomMode, double* zoom) override;
    void SetSplitPane(BOOL split) { m_splitPane = split; }
    // A pane made by splitting the frame: it copies its source's view instead of applying the
    // document's first view.
    void MarkAsSplitPane() { m_copiedPane = 1; }
    BOOL IsCopiedPane() const { return m_copiedPane; }
    BOOL IsPanelsShown() const { return m_panelsShown; }
    void SetPanelsShown(BOOL shown) { m_panelsShown = shown; }
    int GetPendingFullScreen() const { return m_pendingFullScreen; }
    void SetPendingFullScreen(int value) { m_pendingFullScreen = value; }
    BOOL IsToolbarHiddenByDocument() const { return m_toolbarHidden; }
    BOOL IsMenuBarHiddenByDocument() const { return m_menuBarHidden; }

    // ---- Edit, file and document commands (view_file_commands.cpp) ----
    bool ExecuteFileCommand(int id);
    bool UpdateFileCommand(int id, qx::view::PDE_CmdUI& ui);
    void OnFileSave();
    void OnReload();
    // Print: the document's will-print action and events around PrintDocument of its first view.
    void OnFilePrint();
    // Prints the document; a page range (indices from 0) applies only when both ends are set.
    void PrintDocument(BOOL silent, int firstPage, int lastPage);
    // The manager of a further job: the active document's prepared one (with its temporary
    // file), else a new one for this view that prints at once.
    IReader_PrintMgr* CreateNextPrintJob(QString& tempPath);
    // Made on the first request through the installed print services; null without them.
    IReader_PrintProvider* GetPrintProvider();

    // ---- Page display, rotation, full screen, read mode and panels (view_display.cpp) ----
    bool ExecuteDisplayCommand(int id);
    bool UpdateDisplayCommand(int id, qx::view::PDE_CmdUI& ui);
    // Commands 3236 and 3382: a pending request of the document, leaving or entering.
    void OnFullScreenCommand();
    // The main frame enters full screen, then the view's full-screen layout; the frame's answer.
    BOOL EnterFullScreen();
    void ApplyFullScreenLayout();
    void ExitFullScreen();
    // Run by the main frame when it left full screen.
    void RestoreViewAfterFullScreen();
    BOOL IsFullScreen() const { return m_fullScreen; }
    BOOL IsFullScreenLayoutApplied() const { return m_fullScreenLayoutApplied; }
    void StopAutoScroll();

    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    class SourceView;
    BOOL hasCustomViewer() const;
    void reopenAfterSave(int flag, QString* path);
    // The frame of the main-frame operations: the installed main frame, else the document frame.
    IPE_ViewFrame* mainFrame() const;
    // The other views of the document frame's split panes.
    QList<CPE_View*> otherPanes() const;
    void onReadModeCommand();
    void onPanelsCommand();
    void onPanelToggle(int id);
    void updatePanelToggle(int id, qx::view::PDE_CmdUI& ui);
    void showScrollBars(BOOL show);
    void killFocusAnnot();
    void runPrintJobs(IReader_PrintMgr* mgr);
    void printPortfolio(BOOL silent);
    // Opens a portfolio member to print it: false (with the message of a load error) when it
    // does not open, may not be printed or needs XFA rendering. A member name's password is
    // asked once and kept in `passwords`; `*password` is the one it opened with.
    bool OpenPortfolioMemberForPrint(
        const QString& path, QHash<QString, QString>& passwords, QString* password);

    BOOL m_toolbarHidden = 0;
    BOOL m_menuBarHidden = 0;
    BOOL m_panelsShown = 1;
    BOOL m_fullScreen = 0;
    BOOL m_fullScreenLayoutApplied = 0;
    int m_pendingFullScreen = 0;
    BOOL m_splitPane = 0;
    BOOL m_copiedPane = 0;
    int m_currentPage = 0;
    double m_fullScreenZoom = 1.0;
    int m_fullScreenZoomMode = 3;
    int m_fullScreenLayout = 0;
    CPE_ShowView* m_container = nullptr;
    int m_saveInProgress = 0;
    std::unique_ptr<IReader_PrintProvider> m_printProvider;
    CPE_DocViewImpl* m_docView = nullptr;
    CPE_ViewDocument* m_document;
    std::unique_ptr<SourceView> m_sourceView;
    BOOL m_destroyed = 0;
};
