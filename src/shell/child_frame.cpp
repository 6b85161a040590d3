/*
 * Runs the window of one open document: its views in a splitter, the navigation panels docked
 * beside them, and its dealings with the main frame and the host's events. The frame owns the
 * document; the splitter obtains further views and gives them up through hooks set in the
 * constructor. The first view is made and updated, and the host is told of the frame once. Closing
 * saves the panel states, may ask about changes, and then takes down panels before views, with the
 * document object outliving both. Panel and display-mode calls pass to the panel manager or the
 * main frame.
 */
#include "shell/child_frame.h"

#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/context.h"
#include "platform/files/native_names.h"
#include "shell/app.h"
#include "shell/doc_template.h"
#include "shell/main_frame.h"
#include "shell/path_utils.h"
#include "shell/recent_file_list.h"
#include "shell/shell_document.h"
#include "ui/caption_bar.h"
#include "ui/nav_panel.h"
#include "ui/nav_panel_bar.h"
#include "ui/panel_bar.h"
#include "ui/ui_manager_impl.h"
#include "view/splitter.h"
#include "view/view.h"
#include "view/view_history.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The live frames, not owned by the list: the constructor adds a frame and the destructor removes
// it. A closed frame therefore stays listed until its deferred deletion has run.
QList<CPE_ChildFrame*>& frameList()
{
    static QList<CPE_ChildFrame*> frames;
    return frames;
}

// Null while there is no host, so callers check it before use.
CPE_ViewHistory* viewHistory()
{
    return CPE_AppImpl::Get() ? CPE_AppImpl::Get()->GetViewHistory() : nullptr;
}

// Together with toPanelEntry this is an exact two-way mapping under different names; dockValue1,
// for example, travels as mruWidth and dockValue2 as pinState. A field added to one function has
// to be added to the other, or it is lost between saving and restoring.
CPE_PanelState toHistoryState(const CPE_PanelStateEntry& e)
{
    CPE_PanelState s;
    s.count = e.tabCount;
    s.id = e.controlId;
    s.index = e.position;
    s.isFloating = e.floating;
    s.isTabbed = e.tabbed;
    s.isVisible = e.visible;
    s.mruWidth = e.dockValue1;
    s.parentWnd = e.groupId;
    s.pinState = e.dockValue2;
    s.recentFrameAlignment = e.alignment;
    s.recentRowIndex = e.reserved;
    s.rectRecentDocked = e.dockedRect;
    s.rectRecentFloat = e.floatingRect;
    s.name = e.name;
    s.active = e.active;
    return s;
}

CPE_PanelStateEntry toPanelEntry(const CPE_PanelState& s)
{
    CPE_PanelStateEntry e;
    e.tabCount = s.count;
    e.controlId = s.id;
    e.position = s.index;
    e.floating = s.isFloating;
    e.tabbed = s.isTabbed;
    e.visible = s.isVisible;
    e.dockValue1 = s.mruWidth;
    e.groupId = s.parentWnd;
    e.dockValue2 = s.pinState;
    e.alignment = s.recentFrameAlignment;
    e.reserved = s.recentRowIndex;
    e.dockedRect = s.rectRecentDocked;
    e.floatingRect = s.rectRecentFloat;
    e.name = s.name;
    e.active = s.active;
    return e;
}

// The navigation panels' side of the host's view history: the panels of a file's entry.
class HistoryPanelLayouts : public IPE_PanelLayoutStore {
public:
    // Null when there is no history, no entry for the path, or an entry without panels. Otherwise
    // the result points at the store's one record, which the next successful lookup overwrites, so
    // a caller has to finish with it or copy it before asking again.
    const CPE_PanelLayoutRecord* FindPanelLayout(const QString& documentPath) override
    {
        CPE_ViewHistory* history = viewHistory();
        CPE_HistoryEx* entry = nullptr;
        if (!history || !history->Find(documentPath, &entry, nullptr) || entry->panelStates.empty())
            return nullptr;
        // Emptied first, or the panels of the previously looked-up file would stay in front of
        // this one's.
        m_record = {};
        for (const CPE_PanelState& s : entry->panelStates)
            m_record.states.push_back(toPanelEntry(s));
        m_record.panelWidth = entry->leftWidth;
        m_record.panelHeight = entry->bottomHeight;
        return &m_record;
    }

private:
    CPE_PanelLayoutRecord m_record;
};

IPE_PanelLayoutStore* panelLayouts()
{
    static HistoryPanelLayouts store;
    return &store;
}
}  // namespace

// A handler's panel window in its pane: the window is shown (and made) at the pane's first
// showing and shown again at every later one.
class CPE_ChildFrame::PanelContent : public IPE_PanelContent {
public:
    PanelContent(IPDE_PanelHandler* handler, qx::pdfcore::Document* doc, QWidget* pane)
        : m_handler(handler)
        , m_doc(doc)
        , m_pane(pane)
    {}
    IPDE_PanelHandler* Handler() const { return m_handler; }
    qx::pdfcore::Document* Document() const { return m_doc; }
    QWidget* Pane() const { return m_pane; }
    // Compares addresses and never dereferences m_handler, so it can be asked about a handler that
    // no longer exists.
    bool IsHandlerRegistered(CPE_AppImpl& host) const
    {
        for (int i = 0; i < host.CountPanelHandlers(); ++i)
            if (host.GetPanelHandler(i) == m_handler)
                return true;
        return false;
    }

    // The parent is not used, because createPanels has already had the handler make its window for
    // the pane. Null when the handler is gone or has no window for this document and pane.
    QWidget* CreateContent(QWidget* parent) override
    {
        (void)parent;
        IPDE_PanelWnd* wnd = panelWnd();
        if (!wnd)
            return nullptr;
        wnd->Show();
        return wnd->GetHwnd();
    }
    // The handlers' panel windows take no dropped files: the frame opens them.
    bool TakeDroppedFiles(const QMimeData* data) override
    {
        (void)data;
        return false;
    }
    void ShowContent() override
    {
        if (IPDE_PanelWnd* wnd = panelWnd())
            wnd->Show();
    }

private:
    // The window is looked up at each use instead of being kept, since a handler may be
    // unregistered while the frame is open. The registration test has to come before the call
    // through m_handler.
    IPDE_PanelWnd* panelWnd() const
    {
        CPE_AppImpl* host = CPE_AppImpl::Get();
        return host && IsHandlerRegistered(*host) ? m_handler->FindPanelWnd(m_doc, m_pane)
                                                  : nullptr;
    }

    IPDE_PanelHandler* m_handler;
    qx::pdfcore::Document* m_doc;
    QWidget* m_pane;
};

CPE_ChildFrame::CPE_ChildFrame(CMainFrame* mainFrame, std::unique_ptr<IPE_ShellDocument> document)
    : m_mainFrame(mainFrame)
    , m_document(std::move(document))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The views are the centre of the dock site and the panel bars dock at its left; without
    // panels it is the views alone. QMainWindow's constructor always adds Qt::Window to its
    // flags, so only setting the flags afterwards embeds it: as a window of its own it would
    // never be laid out or shown, and neither would the views in it.
    m_dockSite = new QMainWindow(this);
    // Qt::Widget carries no window flag, so this replaces the flags and makes the dock site an
    // ordinary child that the layout can place.
    m_dockSite->setWindowFlags(Qt::Widget);
    m_dockSite->setDockOptions(QMainWindow::AnimatedDocks);
    m_splitter = new CPE_Splitter;
    CPE_Splitter::PaneHooks hooks;
    // Makes the further panes for the splitter. A pane has to be a CPE_View, so a document's
    // widget of another kind is deleted here and the splitter gets null. The view is listed before
    // its initial update, because initialUpdateViews walks m_views.
    hooks.create = [this](QWidget* parent) -> CPE_View* {
        QWidget* widget = m_document ? m_document->CreateView(parent) : nullptr;
        auto* view = dynamic_cast<CPE_View*>(widget);
        if (!view) {
            delete widget;
            return nullptr;
        }
        view->MarkAsSplitPane();
        m_views.append(view);
        // Panes made after the first one get their initial update at once.
        if (!m_updatedViews.isEmpty())
            initialUpdateViews();
        return view;
    };
    // The view leaves both lists before the document hears of it, so GetView cannot return it
    // while it is being taken down. The hook deletes the view, and the splitter must not touch it
    // afterwards.
    hooks.destroy = [this](CPE_View* view) {
        m_views.removeAll(view);
        m_updatedViews.removeAll(view);
        if (m_document)
            m_document->DestroyView(view);
        delete view;
    };
    hooks.setSplitFlag = [this](int flag) { m_splitFlag = flag; };
    hooks.isEmbedded = [this] {
        IPDE_PEDocument* facade = m_document ? m_document->GetFacade() : nullptr;
        return facade && facade->IsEmbedded();
    };
    m_splitter->SetHooks(std::move(hooks));
    m_dockSite->setCentralWidget(m_splitter);
    // Docking or resizing a panel moves the views without resizing the frame, so the splitter
    // itself is watched; eventFilter then reports the new area.
    m_splitter->installEventFilter(this);
    layout->addWidget(m_dockSite);
    m_panelMgr = std::make_unique<CPE_NavPanelMgr>(CPE_AppImpl::Get());
    m_panelMgr->SetLayoutStore(panelLayouts());
    // Panels made through this callback pass 0 for restore, so they take the last stored states
    // and not the arrangement recorded for this document.
    m_panelMgr->SetCreatePanelsCallback([this] { createPanels(0); });
    m_recentTitle = qx::shell::RecentEntryTitle();
    frameList().append(this);
}

// Runs after destroyFrame as well as for a frame that was never closed. The steps can be repeated:
// the announcement is cleared once sent, and the panel and view lists are empty the second time.
CPE_ChildFrame::~CPE_ChildFrame()
{
    // The panel windows and the views go while their document still exists.
    announceFrameDestroyed();
    destroyPanels();
    destroyViews();
    frameList().removeAll(this);
    if (CPE_App* app = CPE_App::Get()) {
        if (app->GetPdfTemplate())
            app->GetPdfTemplate()->RemoveFrame(this);
        if (app->GetFdfTemplate())
            app->GetFdfTemplate()->RemoveFrame(this);
    }
}

const QList<CPE_ChildFrame*>& CPE_ChildFrame::AllFrames()
{
    return frameList();
}

// The view that holds the keyboard focus, else the first one. With no views the result is null, as
// QList::value gives a default for an index out of range.
QWidget* CPE_ChildFrame::GetView() const
{
    for (QWidget* view : m_views)
        if (view->isAncestorOf(QApplication::focusWidget()))
            return view;
    return m_views.value(0);
}

// May be called again for the same frame: the first view is made only when there is none, views
// already updated are skipped, and the host is not told twice.
void CPE_ChildFrame::InitialUpdateFrameEx(BOOL visible)
{
    m_visible = visible;
    if (m_views.isEmpty())
        createFirstView();
    if (visible && m_mainFrame) {
        m_mainFrame->AddChildFrame(this);
        m_mainFrame->ActivateChildFrame(this);
    }
    initialUpdateViews();
    IPDE_PEDocument* facade = m_document ? m_document->GetFacade() : nullptr;
    if (facade && !m_announced)
        if (CPE_AppImpl* host = CPE_AppImpl::Get()) {
            // Set before the event is fired, so a handler that leads to ReportFrameWindowOnce
            // finds the frame already announced. The pointer is also what announceFrameDestroyed
            // passes on later.
            m_announced = facade;
            host->FireFrameWindowCreated(facade, this);
        }
}

// The frame-created event, once, when the view is first shown before the frame announced itself.
void CPE_ChildFrame::ReportFrameWindowOnce(IPDE_PEDocument* doc)
{
    if (m_announced || !doc)
        return;
    if (CPE_AppImpl* host = CPE_AppImpl::Get()) {
        m_announced = doc;
        host->FireFrameWindowCreated(doc, this);
    }
}

// The remembered facade is cleared before the event goes out. Both destroyFrame and the destructor
// call this, and the second call sends nothing; a frame that was never announced sends nothing
// either.
void CPE_ChildFrame::announceFrameDestroyed()
{
    IPDE_PEDocument* facade = m_announced;
    m_announced = nullptr;
    if (facade)
        if (CPE_AppImpl* host = CPE_AppImpl::Get())
            host->FireFrameWindowDestroyed(facade, this);
}

void CPE_ChildFrame::initialUpdateViews()
{
    if (!m_document)
        return;
    for (QWidget* view : m_views) {
        if (m_updatedViews.contains(view))
            continue;
        // Marked before the update runs, so a nested call made during it does not update the same
        // view again.
        m_updatedViews.append(view);
        m_document->InitialUpdateView(view);
    }
}

void CPE_ChildFrame::destroyViews()
{
    // The document lets go of all the views while they all still exist. Then the splitter drops
    // its panes, and only after that are the views deleted, which keeps the splitter from being
    // left with pointers to them.
    for (QWidget* view : std::as_const(m_views))
        if (m_document)
            m_document->DestroyView(view);
    m_splitter->ForgetPanes();
    qDeleteAll(m_views);
    m_views.clear();
    m_updatedViews.clear();
}

// The first view does not come through the create hook, so it is not marked as a split pane here
// and waits for InitialUpdateFrameEx to update it. A widget that is not a CPE_View is kept too, as
// a plain pane.
void CPE_ChildFrame::createFirstView()
{
    QWidget* widget = m_document ? m_document->CreateView(m_splitter) : nullptr;
    if (!widget)
        return;
    m_views.append(widget);
    if (auto* view = dynamic_cast<CPE_View*>(widget))
        m_splitter->SetFirstPane(view);
    else
        m_splitter->SetPlainPane(widget);
}

// The split mode is tested as well as the rows, so the two menu checks are never both on: a
// nonzero mode counts as four views whatever the row count.
bool CPE_ChildFrame::IsSplitChecked() const
{
    return m_splitter->GetRowCount() >= 2 && !m_splitter->GetSplitMode();
}

bool CPE_ChildFrame::IsFourViewsChecked() const
{
    return m_splitter->GetSplitMode() != 0;
}

int CPE_ChildFrame::Rows() const
{
    return m_splitter->GetRowCount();
}

int CPE_ChildFrame::Columns() const
{
    return m_splitter->GetColumnCount();
}

void CPE_ChildFrame::OnSplitView()
{
    if (m_document)
        m_document->ClearSelection();
    // Four-view mode is left first, and the row count is read after that, so the choice below goes
    // by the layout that remains.
    if (m_splitter->GetSplitMode())
        m_splitter->SetSplitMode(0);
    if (m_splitter->GetRowCount() > 1) {
        m_splitter->Unsplit();
        m_splitFlag = 0;
    } else {
        // A single row is halved: one 600 pixels high is split at 300.
        m_splitFlag = 1;
        m_splitter->SplitRow(m_splitter->RowHeight(0) / 2);
    }
}

void CPE_ChildFrame::OnFourViews()
{
    if (auto* view = dynamic_cast<CPE_View*>(GetView()))
        view->StopAutoScroll();
    if (m_document)
        m_document->ClearSelection();
    if (!m_splitter->GetSplitMode()) {
        m_splitter->SetSplitMode(1);
    } else {
        m_splitter->SetSplitMode(0);
        m_splitFlag = 0;
    }
}

void CPE_ChildFrame::ShowViewScrollBars(BOOL show)
{
    m_splitter->SetScrollBarsSuppressed(!show);
}

// Returns 1 when the frame is closed, including a repeated call on a frame already closed, and 0
// when the close is refused. Every refusal happens before destroyFrame, so the frame stays whole
// and usable.
BOOL CPE_ChildFrame::CloseFrame()
{
    if (m_closed)
        return 1;
    savePanelLayout();
    // A question below may run its own event loop, in which another close can arrive; that one is
    // refused while the first is undecided. Each return between the increment and the decrement
    // has to lower the count itself, or the frame could never be closed again.
    if (m_closeNesting > 0)
        return 0;
    ++m_closeNesting;
    if (!m_views.isEmpty()) {
        // Every modified document is asked about, however it was loaded (a blank document made
        // from a stream too).
        if (m_document && m_askBeforeClose != 0) {
            m_document->ClearSelection();
            IPDE_PEDocument* facade = m_document->GetFacade();
            int refuse = 0;
            // The host's handlers are asked first. If one answers, its refuse value decides and
            // the save question is skipped; otherwise SaveModifiedEx asks, and a result of 2 keeps
            // the frame open.
            CPE_AppImpl* host = CPE_AppImpl::Get();
            if (host && facade &&
                host->FireQueryCloseDocument(facade, reinterpret_cast<std::intptr_t>(&refuse))) {
                if (refuse) {
                    --m_closeNesting;
                    return 0;
                }
            } else if (m_document->SaveModifiedEx(0, m_closeOption) == 2) {
                --m_closeNesting;
                return 0;
            }
        }
        // Skipping the question holds for one close; the value goes back to asking.
        m_askBeforeClose = 1;
        // Full screen is left while the frame still has its panels to give back.
        if (m_mainFrame && m_mainFrame->IsFullScreen() && isVisible()) {
            if (auto* view = dynamic_cast<CPE_View*>(GetView()))
                view->ExitFullScreen();
            else
                m_mainFrame->ExitFullScreen();
        }
    }
    --m_closeNesting;
    destroyFrame();
    // The frame has left the main frame by now, so the count covers the remaining tabs. The object
    // itself still exists, because destroyFrame only schedules its deletion.
    if (m_mainFrame && m_mainFrame->CountTabs() == 0) {
        m_mainFrame->ShowStartPage(true);
        m_mainFrame->UpdatePageIndicator(0, 0);
    }
    return 1;
}

void CPE_ChildFrame::destroyFrame()
{
    // Set first, so that a CloseFrame call caused by any step below returns at once.
    m_closed = true;
    // The path is read before the document is closed, because the panel layout is recorded under
    // it at the end.
    const QString path = m_document ? m_document->GetPathName() : QString();
    announceFrameDestroyed();
    // The handlers are given the document's pointer when they destroy their windows, so this comes
    // before OnCloseDocument.
    destroyPanels();
    if (m_document)
        m_document->OnCloseDocument();
    destroyViews();
    // The views recorded their state; the panels join it.
    recordPanelLayout(path);
    if (CPE_App* app = CPE_App::Get()) {
        if (app->GetPdfTemplate())
            app->GetPdfTemplate()->RemoveFrame(this);
        if (app->GetFdfTemplate())
            app->GetFdfTemplate()->RemoveFrame(this);
    }
    if (m_mainFrame)
        m_mainFrame->RemoveChildFrame(this);
    hide();
    // A moment after the last of a run of closes, once the frames, their documents and the
    // pages still being drawn for them are gone, what they held goes back to the system; the
    // PDF core's whole store when no document is left open.
    static QPointer<QTimer> release;
    // One timer serves all frames. Starting it again restarts the second: closes at 0, 0.4 and 0.8
    // seconds lead to a single release at 1.8. It belongs to the application object, and QPointer
    // turns null if it is deleted with it.
    if (!release) {
        release = new QTimer(qApp);
        release->setSingleShot(true);
        release->setInterval(1000);
        QObject::connect(release, &QTimer::timeout, [] {
            // The application and host are looked up when the timer fires, not captured, since
            // either may be gone by then. No host counts as no open document.
            CPE_App* app = CPE_App::Get();
            CPE_AppImpl* host = app ? app->Host() : nullptr;
            qx::pdfcore::Context::releaseMemory(!host || host->CountDocuments() == 0);
        });
    }
    release->start();
    // CloseFrame and closeEvent are still running on this object, so it is deleted later from the
    // event loop.
    deleteLater();
}

QString CPE_ChildFrame::GetTabToolTip()
{
    return m_document ? m_document->GetPathName() : QString();
}

// The tab text comes from the first source that has one: the display title, the recent title, then
// the file name or the document's shown title. The first two are returned without marks. The last
// collects them in order, so a secured, modified copy reads "report.pdf [Copy] (SECURED) *" with
// the English texts.
QString CPE_ChildFrame::GetFrameText() const
{
    if (!m_document)
        return {};
    // A name's bytes that are not UTF-8 show as U+FFFD.
    QString text = m_document->GetDisplayTitle();
    if (!text.isEmpty())
        return qx::platform::displayPath(text);
    if (!m_recentTitle.isEmpty())
        return qx::platform::displayPath(m_recentTitle);
    const bool option1 = m_document->documentOption == 1;
    text =
        ::GetPathFileName(option1 && !m_document->realPath.isEmpty() ? m_document->realPath
                                                                     : m_document->GetPathName());
    // An empty title, or one longer than 1024 characters, leaves the file name in place.
    const QString title = m_document->GetShownTitle();
    if (!title.isEmpty() && title.size() <= 1024)
        text = title;
    if (option1)
        text += QStringLiteral(" [") + qx::shell::ShellText(6031, "Copy") + QStringLiteral("]");
    if (m_document->IsSecured())
        text += QStringLiteral(" (") + qx::shell::ShellText(6068, "SECURED") + QStringLiteral(")");
    if (m_document->IsModified())
        text += QStringLiteral(" *");
    return qx::platform::displayPath(text);
}

qx::platform::LResult CPE_ChildFrame::onMessage(
    qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l)
{
    // w says whether to ask about changes (0 closes without asking) and l is handed on to
    // SaveModifiedEx. The sender gets CloseFrame's answer, 0 for a refused close.
    if (msg == kMsgCloseChildFrame) {
        m_askBeforeClose = static_cast<int>(w);
        m_closeOption = static_cast<int>(l);
        return CloseFrame();
    }
    auto* uiMgr =
        dynamic_cast<CPE_UIMgrImpl*>(CPE_AppImpl::Get() ? CPE_AppImpl::Get()->GetUIMgr() : nullptr);
    if (msg == WM_COMMAND) {
        // The command id is the low 16 bits of w; the high word can carry a notification code. A w
        // of 0x00010064 gives id 100. Ids outside the caption button range go on to the base
        // class.
        const int id = static_cast<int>(w & 0xFFFF);
        if (id >= QX_CAPTION_BUTTON_FIRST_ID && id <= QX_CAPTION_BUTTON_LAST_ID)
            return uiMgr ? uiMgr->RouteCaptionButtonCommand(id) : 0;
    }
    if (msg == QX_MSG_HIDE_CAPTION_BAR) {
        // The bar hides after l milliseconds (one timer per bar, set again by a new request).
        const void* bar = qx::platform::fromWParam<CReader_CaptionBar>(w);
        auto it = std::find_if(m_captionBarHides.begin(), m_captionBarHides.end(),
            [bar](const CaptionBarHide& h) { return h.bar == bar; });
        if (it == m_captionBarHides.end()) {
            // The counter is shared by all frames and raised before use, so the first timer is
            // 51001 and no two bars get the same id.
            static qx::platform::TimerId nextTimer = 51000;
            m_captionBarHides.push_back({bar, ++nextTimer, 0});
            // push_back may move the vector's storage, so the iterator is taken afresh.
            it = m_captionBarHides.end() - 1;
        }
        it->delay = static_cast<int>(l);
        setWindowTimer(
            it->timer, it->delay, [this, bar](qx::platform::TimerId) { HideCaptionBarNow(bar); });
        return 0;
    }
    return MessageTarget::onMessage(msg, w, l);
}

// The delay in milliseconds of a waiting hide. The result 0 means none is waiting, or one with no
// delay.
int CPE_ChildFrame::PendingCaptionBarHide(const void* bar) const
{
    for (const CaptionBarHide& h : m_captionBarHides)
        if (h.bar == bar)
            return h.delay;
    return 0;
}

void CPE_ChildFrame::HideCaptionBarNow(const void* bar)
{
    auto it = std::find_if(m_captionBarHides.begin(), m_captionBarHides.end(),
        [bar](const CaptionBarHide& h) { return h.bar == bar; });
    if (it == m_captionBarHides.end())
        return;
    // The timer id is read before the entry is erased. The entry is gone before Show is called, so
    // a new hide request made from there starts its own entry and timer.
    killWindowTimer(it->timer);
    m_captionBarHides.erase(it);
    // The bar may have been destroyed meanwhile: only a listed bar is touched.
    auto* uiMgr =
        dynamic_cast<CPE_UIMgrImpl*>(CPE_AppImpl::Get() ? CPE_AppImpl::Get()->GetUIMgr() : nullptr);
    // The stored address is that of the CReader_CaptionBar part, so each listed bar is cast to
    // that base before comparing; with several bases the address of the whole object could differ.
    if (uiMgr)
        for (CPE_CaptionBarImpl* listed : uiMgr->CaptionBars())
            if (static_cast<const CReader_CaptionBar*>(listed) == bar)
                listed->Show(0, 0, 0);
}

qx::platform::MessageTarget* CPE_ChildFrame::GetCommandTarget()
{
    return m_mainFrame;
}

// Frames in the background keep their page changes to themselves, or they would overwrite the
// active document's number.
void CPE_ChildFrame::UpdatePageIndicator(int pageNumber, int pageCount)
{
    if (m_mainFrame && m_mainFrame->ActiveChildFrame() == this)
        m_mainFrame->UpdatePageIndicator(pageNumber, pageCount);
}

void CPE_ChildFrame::ShowPageContextMenu(const QPoint& screenPt)
{
    if (m_mainFrame)
        m_mainFrame->ShowPageContextMenu(screenPt);
}

void CPE_ChildFrame::SetPageNumberBoxText(const QString& label)
{
    if (m_mainFrame)
        m_mainFrame->SetPageNumberBoxText(label);
}

void CPE_ChildFrame::RefreshDocumentTabs()
{
    if (m_mainFrame)
        m_mainFrame->UpdateDocumentTabs();
}

void CPE_ChildFrame::HideStartWindow()
{
    if (m_mainFrame && m_visible) {
        m_mainFrame->ShowStartPage(false);
        // The document shows: it takes the display mode the preferences open documents in.
        m_mainFrame->ApplyOpenDisplayMode();
    }
}

// A refused close ignores the event, which keeps the window open.
void CPE_ChildFrame::closeEvent(QCloseEvent* event)
{
    event->setAccepted(CloseFrame() != 0);
}

bool CPE_ChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitter && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        AdjustClientArea();
    return qx::platform::MessageWindowOf<QWidget>::eventFilter(watched, event);
}

void CPE_ChildFrame::AdjustClientArea()
{
    if (!m_splitter || !m_splitter->isVisible())
        return;
    // The area is in the frame's coordinates. An unchanged area is not reported again, so a move
    // and a resize that end in the same place cause one event at most.
    const QRect area(m_splitter->mapTo(this, QPoint(0, 0)), m_splitter->size());
    if (area == m_clientArea)
        return;
    m_clientArea = area;
    IPDE_PEDocument* facade = m_document ? m_document->GetFacade() : nullptr;
    // The right and bottom passed on lie one past the last pixel: left 200 and width 600 give 800,
    // where QRect::right() would give 799.
    if (CPE_AppImpl* host = CPE_AppImpl::Get(); host && facade)
        host->FireFrameMoved(reinterpret_cast<std::intptr_t>(facade),
            reinterpret_cast<std::intptr_t>(static_cast<QWidget*>(this)), area.left(), area.top(),
            area.left() + area.width(), area.top() + area.height());
}

// Points each handler at this document's panel window, finding the pane by the handler's name. It
// does nothing without a PDF document; a handler without a pane here is passed over.
void CPE_ChildFrame::UpdatePanelsForDocument()
{
    CPE_AppImpl* host = CPE_AppImpl::Get();
    IPDE_PEDocument* facade = m_document ? m_document->GetFacade() : nullptr;
    qx::pdfcore::Document* pdf = facade ? facade->GetPDFDocument() : nullptr;
    if (!host || !pdf || !m_panelMgr)
        return;
    for (int i = 0; i < host->CountPanelHandlers(); ++i)
        if (IPDE_PanelHandler* handler = host->GetPanelHandler(i))
            if (CPE_DockControlBar* pane = m_panelMgr->FindPanel(handler->GetName()))
                handler->SetCurrentPanelWnd(pdf, pane);
    // The panels stand where the person last put them, in whichever document.
    if (m_panelsCreated)
        m_panelMgr->FollowArrangedSides();
}

// ---- Navigation panels ----

void CPE_ChildFrame::savePanelLayout()
{
    if (m_panelMgr && m_panelsCreated)
        m_panelMgr->SavePanelStates(1);
}

void CPE_ChildFrame::recordPanelLayout(const QString& path)
{
    // If the panels were never made there is nothing to record, and the history is left untouched.
    CPE_ViewHistory* history = m_panelMgr && m_panelsCreated ? viewHistory() : nullptr;
    if (!history)
        return;
    std::vector<CPE_PanelState> states;
    for (const CPE_PanelStateEntry& e : m_panelMgr->SavedStates())
        states.push_back(toHistoryState(e));
    history->RecordFramePanels(path, states, m_panelMgr->PanelWidth(), m_panelMgr->PanelHeight());
}

void CPE_ChildFrame::CreateNavPanels(IPDE_PEDocument* doc, BOOL restore)
{
    (void)doc;
    createPanels(restore);
}

void CPE_ChildFrame::createPanels(BOOL restore)
{
    if (m_panelsCreated || !m_panelMgr)
        return;
    // Set before any panel is made, so the manager's create callback returns at once if it is
    // called from the steps below.
    m_panelsCreated = 1;
    m_panelMgr->SavePanelStates(0);
    IPDE_PEDocument* facade = m_document ? m_document->GetFacade() : nullptr;
    qx::pdfcore::Document* pdf = facade ? facade->GetPDFDocument() : nullptr;
    // One panel per registered handler, in registration order, each with the handler's panel
    // window of the document in its pane.
    if (CPE_AppImpl* host = CPE_AppImpl::Get())
        for (int i = 0; i < host->CountPanelHandlers(); ++i) {
            IPDE_PanelHandler* handler = host->GetPanelHandler(i);
            if (!handler)
                continue;
            QString title;
            handler->GetTitle(title);
            m_panelMgr->CreatePanelBar(m_dockSite, title);
            // The new bar's place in the manager can differ from i, because null handlers are
            // skipped. If handler 0 is null and the manager was empty, handler 1 gets pane 0,
            // while info.index keeps the registration number 1.
            const int index = m_panelMgr->CountPanels() - 1;
            CPE_DockControlBar* pane = m_panelMgr->GetPanelAt(index);
            if (!pane || !handler->CreatePanelWnd(pdf, pane))
                continue;
            auto content = std::make_unique<PanelContent>(handler, pdf, pane);
            PE_PanelInfo info;
            info.name = handler->GetName();
            handler->GetTitle(info.title);
            handler->GetTooltip(info.tooltip);
            if (qx::pdfcore::Bitmap* icon = handler->GetIcon())
                info.image = qx::pdfcore::toQImage(*icon);
            info.index = i;
            // The pane holds a plain pointer; m_panelContents owns the object. Moving the
            // unique_ptr below does not move the object, so the pointer stays good until
            // destroyPanels clears it.
            info.content = content.get();
            handler->SetCurrentPanelWnd(pdf, pane);
            m_panelMgr->SetPanelInfo(info, index);
            m_panelContents.push_back(std::move(content));
        }
    // Tells DockPanels whether a saved arrangement is loaded. The document's own is tried first,
    // when asked for, then the last stored states; if both fail it stays 0 and the default
    // arrangement is used.
    BOOL restored = 0;
    if (restore && m_document)
        restored = m_panelMgr->RestoreLayout(m_document->GetPathName());
    // Without an arrangement of its own the document gets the panels' last stored states.
    if (!restored)
        restored = m_panelMgr->LoadPanelStates();
    // The second attempt is made only after a saved arrangement failed; a failed default is not
    // tried again.
    if (!m_panelMgr->DockPanels(m_dockSite, restored) && restored) {
        // A saved arrangement that cannot be rebuilt gives way to the default one.
        m_panelMgr->DockPanels(m_dockSite, 0);
    }
}

void CPE_ChildFrame::destroyPanels()
{
    // Handlers that are no longer registered have taken their panel windows with them.
    CPE_AppImpl* host = CPE_AppImpl::Get();
    for (const std::unique_ptr<PanelContent>& content : m_panelContents)
        if (host && content->IsHandlerRegistered(*host))
            content->Handler()->DestroyPanelWnd(content->Document(), content->Pane());
    // The panes outlive their contents, so their pointers are cleared before the contents are
    // freed.
    for (int i = 0; m_panelMgr && i < m_panelMgr->CountPanels(); ++i)
        m_panelMgr->GetPanelAt(i)->Info().content = nullptr;
    m_panelContents.clear();
}

void CPE_ChildFrame::ShowNavPanel(const char* name, BOOL show)
{
    ShowNavPanel(QByteArray(name), show);
}

void CPE_ChildFrame::ShowNavPanel(const QByteArray& panelName, BOOL show)
{
    // The page modes ask for the bookmarks and thumbnails by the names of their commands.
    QByteArray name = panelName;
    if (name == "ShowHideBookmarks")
        name = QByteArrayLiteral("Bookmark");
    else if (name == "ShowHideThumbnails")
        name = QByteArrayLiteral("Pages");
    if (m_panelMgr)
        m_panelMgr->ShowPanel(name, show);
}

void CPE_ChildFrame::SetPanelsVisible(BOOL visible)
{
    if (m_panelMgr)
        m_panelMgr->SetPanelsVisible(visible);
}

void CPE_ChildFrame::ResetPanels()
{
    if (m_panelMgr)
        m_panelMgr->ResetPanels();
}

void CPE_ChildFrame::CollapsePanels()
{
    if (m_panelMgr)
        m_panelMgr->CollapsePanels();
}

void CPE_ChildFrame::ShowAllPanels(BOOL show, BOOL all)
{
    if (m_panelMgr)
        m_panelMgr->ShowAllPanels(show, all);
}

BOOL CPE_ChildFrame::AreNavPanelsLocked()
{
    return m_panelMgr ? m_panelMgr->IsLocked() : 0;
}

BOOL CPE_ChildFrame::IsNavPanelHidden(const QByteArray& panelName)
{
    return m_panelMgr ? m_panelMgr->IsPanelHidden(panelName) : 1;
}

void CPE_ChildFrame::SetNavPanelTabVisible(const QByteArray& panelName, BOOL visible)
{
    if (m_panelMgr)
        m_panelMgr->SetPanelTabVisible(panelName, visible);
}

// A band is a window of a module on the frame's top bar, above the views, in the order given.
void CPE_ChildFrame::AddReBarBand(QWidget* band, int style)
{
    (void)style;
    if (!band || !m_dockSite)
        return;
    if (!m_reBar) {
        m_reBar = new QToolBar(m_dockSite);
        m_reBar->setObjectName(QStringLiteral("ReBar"));
        m_reBar->setMovable(false);
        m_reBar->setFloatable(false);
        m_dockSite->addToolBar(Qt::TopToolBarArea, m_reBar);
    }
    // The toolbar takes ownership of the band and deletes it along with itself.
    m_reBar->addWidget(band);
    band->show();
    m_reBar->show();
}

void CPE_ChildFrame::HideAndLockNavPanels()
{
    if (!m_panelMgr)
        return;
    // Hidden first and locked second; UnlockAndRestoreNavPanels goes the other way round, so
    // neither ShowAllPanels call runs under the lock.
    m_panelMgr->ShowAllPanels(0, 1);
    m_panelMgr->SetPanelsLocked(1);
}

void CPE_ChildFrame::UnlockAndRestoreNavPanels()
{
    if (!m_panelMgr)
        return;
    m_panelMgr->SetPanelsLocked(0);
    m_panelMgr->ShowAllPanels(1, 1);
}

// Asks the same question as AreNavPanelsLocked but answers 1 without a panel manager, where that
// one answers 0.
BOOL CPE_ChildFrame::ArePanelsDisabled()
{
    return m_panelMgr ? m_panelMgr->IsLocked() : 1;
}

BOOL CPE_ChildFrame::AreAllPanelsHidden()
{
    return m_panelMgr ? m_panelMgr->AreAllPanelsHidden() : 1;
}

BOOL CPE_ChildFrame::IsPanelHidden(const QByteArray& name)
{
    return m_panelMgr ? m_panelMgr->IsPanelHidden(name) : 1;
}

BOOL CPE_ChildFrame::IsPanelNameHidden(const QByteArray& name)
{
    return m_panelMgr ? m_panelMgr->IsNameHidden(name) : 0;
}

void CPE_ChildFrame::CollapsePanelBar(const QByteArray& name)
{
    // It is the tabbed bar holding the panel that collapses, not the panel alone. An unknown name,
    // a panel outside a tabbed bar and a bar already collapsed are left as they are.
    CPE_DockControlBar* panel = m_panelMgr ? m_panelMgr->FindPanel(name) : nullptr;
    CPE_TabControlBar* bar = panel ? panel->TabbedBar() : nullptr;
    if (bar && !bar->IsCollapsed())
        bar->Collapse(bar, bar->IsHorizontal());
}

void CPE_ChildFrame::KeepOnlyPane(QWidget* view)
{
    // A frame with one view has nothing to drop, and a view of another frame is ignored.
    if (m_views.size() <= 1 || !m_views.contains(view))
        return;
    m_splitter->KeepOnlyPane(dynamic_cast<CPE_View*>(view));
    m_splitFlag = 0;
}

// ---- The main frame's display modes ----

BOOL CPE_ChildFrame::EnterFullScreen()
{
    // Without a main frame there are no display modes: entering reports failure and the queries
    // below answer no.
    return m_mainFrame ? m_mainFrame->EnterFullScreen() : 0;
}

void CPE_ChildFrame::ExitFullScreen()
{
    if (m_mainFrame)
        m_mainFrame->ExitFullScreen();
}

void CPE_ChildFrame::EnterReadMode()
{
    if (m_mainFrame)
        m_mainFrame->EnterReadMode();
}

void CPE_ChildFrame::RestoreToolbars()
{
    if (m_mainFrame)
        m_mainFrame->RestoreToolbars();
}

BOOL CPE_ChildFrame::IsReadMode()
{
    return m_mainFrame ? m_mainFrame->IsReadMode() : 0;
}

void CPE_ChildFrame::HideAllToolbars()
{
    if (m_mainFrame)
        m_mainFrame->HideAllToolbars();
}

BOOL CPE_ChildFrame::IsFullScreen()
{
    return m_mainFrame ? m_mainFrame->IsFullScreen() : 0;
}

BOOL CPE_ChildFrame::IsToolbarShown(int commandId)
{
    return m_mainFrame ? m_mainFrame->IsToolbarShown(commandId) : 0;
}
