// CPE_UIMgrImpl: task pane and its tools, task-panel buttons, context-menu additions, navigation
// panels, frame services, recent-file categories, command-message handlers and progress objects.
#include "ui/ui_manager_impl.h"

#include "host/app.h"
#include "platform/messages.h"
#include "ui/bar_frame.h"
#include "ui/progress.h"
#include "ui/tool_pane.h"
#include "ui/ui_manager_services.h"
#include "ui/ui_types.h"
#include "ui/visual_manager.h"

#include <QMainWindow>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int kFirstTaskPaneToolCommand = 45701;
}

// ---------------------------------------------------------------------------------------------
// Progress objects

IReader_UIProgress* CPE_UIMgrImpl::CreateProgress(PDE_HWND parent, int showCancel)
{
    return new CReader_UIProgressEx(parent, showCancel, m_app);
}

void CPE_UIMgrImpl::DestroyProgress(IReader_UIProgress* progress)
{
    delete progress;
}

// ---------------------------------------------------------------------------------------------
// Preference pages: not kept by the manager.

int CPE_UIMgrImpl::AddPreferencePage(PDE_HWND parent, QString title, QWidget* page)
{
    (void)parent;
    (void)title;
    (void)page;
    return 0;
}

int CPE_UIMgrImpl::RemovePreferencePage(QString title)
{
    (void)title;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Task pane

BOOL CPE_UIMgrImpl::RegisterTaskPaneTool(IReader_TaskPaneToolHandler* handler)
{
    auto* info = new TaskPaneToolInfo;
    info->handler = handler;
    // The id is computed before the push, so the first tool gets 45701 and the third 45703. Ids
    // stay unique only while the list never loses a single entry: dropping one of three would give
    // the next tool 45703 a second time.
    info->commandId = kFirstTaskPaneToolCommand + static_cast<int>(m_taskPaneTools.size());
    m_taskPaneTools.push_back(info);
    return 1;
}

IReader_TaskPaneToolHandler* CPE_UIMgrImpl::FindToolPaneByCommand(int commandId) const
{
    for (const TaskPaneToolInfo* info : m_taskPaneTools)
        if (info->commandId == commandId)
            return info->handler;
    return nullptr;
}

// An index outside the list gives null, so callers may probe without checking the count first.
IReader_TaskPaneToolHandler* CPE_UIMgrImpl::GetTaskPaneTool(int index) const
{
    if (index < 0 || index >= CountTaskPaneTools())
        return nullptr;
    return m_taskPaneTools[static_cast<std::size_t>(index)]->handler;
}

void CPE_UIMgrImpl::ReleaseTaskPaneTools()
{
    while (!m_taskPaneTools.empty()) {
        TaskPaneToolInfo* info = m_taskPaneTools.back();
        // The record is still listed while its handler is told, so lookups made from inside
        // Release still find it. It is deleted and popped only afterwards.
        if (info->handler)
            info->handler->Release();
        delete info;
        m_taskPaneTools.pop_back();
    }
    // Set after the loop, also when the list was already empty. While the handlers are being
    // released, AreTaskPaneToolsReleased still answers false.
    m_taskPaneToolsReleased = 1;
}

BOOL CPE_UIMgrImpl::ShowTaskPaneTool(const QByteArray& pageName, BOOL show)
{
    // An active in-place frame takes precedence over the main frame, for showing and for hiding.
    // The show branch returns 0 whatever happens; 1 is returned only when a pane was told to hide.
    if (show) {
        if (IsInPlaceActive()) {
            if (IReader_TaskPane* pane = m_inPlaceFrame->GetTaskPane(1)) {
                pane->ShowPage(pageName);
                pane->ShowPane(1);
            }
        } else if (m_mainFrame) {
            IReader_TaskPane* pane = m_mainFrame->GetTaskPane(1);
            // In the main frame the pane is brought up only if ShowPage accepts the page name.
            if (pane && pane->ShowPage(pageName))
                pane->ShowPane(1);
        }
        return 0;
    }
    IReader_BarFrame* frame = IsInPlaceActive() ? m_inPlaceFrame : m_mainFrame;
    IReader_TaskPane* pane = frame ? frame->GetTaskPane(0) : nullptr;
    // Hiding applies only to the page in front: a request to hide page B while page A is active
    // leaves the pane as it is and returns 0.
    if (!pane || !pane->GetPaneWindow() || pane->GetActivePageName() != pageName)
        return 0;
    pane->ShowPane(0);
    return 1;
}

PDE_HWND CPE_UIMgrImpl::GetTaskPaneWnd(IPDE_PEDocument* doc)
{
    (void)doc;
    if (IsInPlaceActive()) {
        // When the in-place frame has no pane, control falls through to the main frame's pane.
        if (IReader_TaskPane* pane = m_inPlaceFrame->GetTaskPane(0))
            return pane->GetPaneWindow();
    }
    IReader_TaskPane* pane = m_mainFrame ? m_mainFrame->GetTaskPane(0) : nullptr;
    return pane ? pane->GetPaneWindow() : nullptr;
}

PDE_HWND CPE_UIMgrImpl::GetTaskPaneClientWnd(PDE_HWND taskPane)
{
    // Casts across from the window class to the pane interface. Null, or a window that is not a
    // task pane, yields null.
    auto* pane = dynamic_cast<IReader_TaskPane*>(taskPane);
    return pane ? pane->GetPageParentWindow() : nullptr;
}

BOOL CPE_UIMgrImpl::CloseTaskPaneTool(const QByteArray& pageName)
{
    IReader_BarFrame* frame = IsInPlaceActive() ? m_inPlaceFrame : m_mainFrame;
    IReader_TaskPane* pane = frame ? frame->GetTaskPane(0) : nullptr;
    // The page is removed only where a pane with a window exists. The result is 1 either way, so
    // it does not tell whether a page was there.
    if (pane && pane->GetPaneWindow())
        pane->RemovePage(pageName);
    return 1;
}

BOOL CPE_UIMgrImpl::AddTaskPanelButton(
    QByteArray pageName, QByteArray groupName, const PDE_ToolPaneButtonInfo& info)
{
    // The manager owns this record and its copy of the info, but the user data pointer inside is
    // shared with the caller's struct. ClearTaskPanelButtons frees that data through freeUserData
    // unless TakeTaskPanelButtons has handed it on.
    auto* record = new TaskPanelPageGroupButtonInfo;
    record->pageName = pageName;
    record->groupName = groupName;
    record->button = info;
    // These three fields go back to their default values, so whatever the caller put there is not
    // kept.
    const PDE_ToolPaneButtonInfo defaults;
    record->button.reserved3 = defaults.reserved3;
    record->button.reserved5 = defaults.reserved5;
    record->button.extraName = defaults.extraName;
    m_taskPanelButtons.push_back(record);
    return 1;
}

PDE_ToolPaneButtonInfo* CPE_UIMgrImpl::FindTaskPanelButton(
    QByteArray pageName, QByteArray groupName, QByteArray buttonName)
{
    // The first match in the order of adding wins. The returned pointer leads into the manager's
    // record, so it must not be used once ClearTaskPanelButtons has deleted that record.
    for (TaskPanelPageGroupButtonInfo* record : m_taskPanelButtons)
        if (record->pageName == pageName && record->groupName == groupName &&
            record->button.name == buttonName)
            return &record->button;
    return nullptr;
}

void CPE_UIMgrImpl::ClearTaskPanelButtons()
{
    for (TaskPanelPageGroupButtonInfo* record : m_taskPanelButtons) {
        // A set keepUserData means a taker now frees the data; freeing it here too would free it
        // twice. A button without a freeUserData function leaves its data untouched.
        if (!record->keepUserData && record->button.freeUserData) {
            // The tool pane's copies of the button hold the same user data.
            if (CPE_MainToolPane* pane = CPE_MainToolPane::Instance())
                pane->DetachUserData(record->button.userData);
            // Must come after the detach, or a copy in the pane would be left pointing at freed
            // data.
            record->button.freeUserData(record->button.userData);
        }
        delete record;
    }
    m_taskPanelButtons.clear();
}

// ---------------------------------------------------------------------------------------------
// Context-menu additions

BOOL CPE_UIMgrImpl::AddContextMenuAddition(
    QByteArray context, PDE_ContextMenuAdditionProc callback, void* userData)
{
    // Duplicates are accepted: the same context and callback added twice fire twice and need two
    // removals.
    m_contextMenuAdditions.push_back(new ContextMenuAddition {context, callback, userData});
    return 1;
}

BOOL CPE_UIMgrImpl::RemoveContextMenuAddition(
    QByteArray context, PDE_ContextMenuAdditionProc callback)
{
    // Searches from the newest entry and removes one match at most. Finding none is no error; the
    // result is 1 in both cases.
    for (auto it = m_contextMenuAdditions.rbegin(); it != m_contextMenuAdditions.rend(); ++it) {
        if ((*it)->contextName == context && (*it)->callback == callback) {
            delete *it;
            // A reverse iterator's base() lies one element further on, so it is advanced first. In
            // a list of three, the newest entry has base() at index 3, while next(it).base() is at
            // index 2, the entry itself. The loop has to end here because erase invalidates the
            // iterator.
            m_contextMenuAdditions.erase(std::next(it).base());
            break;
        }
    }
    return 1;
}

void CPE_UIMgrImpl::FireContextMenuAdditions(QMenu* menu, QByteArray context)
{
    // A callback may add or remove additions; walk by index over the list as it stands.
    for (std::size_t i = 0; i < m_contextMenuAdditions.size(); ++i) {
        // The size is read again on every pass, so an addition made by a callback for the same
        // context also runs in this pass. The record is not touched after its callback returns,
        // which lets a callback remove its own entry.
        const ContextMenuAddition* addition = m_contextMenuAdditions[i];
        if (addition->contextName == context && addition->callback)
            addition->callback(addition->userData, menu, context);
    }
}

void CPE_UIMgrImpl::ClearContextMenuAdditions()
{
    while (!m_contextMenuAdditions.empty()) {
        delete m_contextMenuAdditions.back();
        m_contextMenuAdditions.pop_back();
    }
}

BOOL CPE_UIMgrImpl::GetContextMenuPoint(QPoint* out)
{
    // The return value tells a real point of (0, 0) from none: it is 0 when no context-menu
    // command is running. A null `out` asks only for that flag.
    if (out)
        *out = m_contextMenuFlag ? QPoint(m_contextMenuX, m_contextMenuY) : QPoint(0, 0);
    return m_contextMenuFlag;
}

// ---------------------------------------------------------------------------------------------
// Frames and navigation panels

void CPE_UIMgrImpl::UpdateDocumentTabs()
{
    if (m_mainFrame)
        m_mainFrame->UpdateDocumentTabs();
}

IReader_DocFrame* CPE_UIMgrImpl::DocFrameOf(PDE_HWND frame) const
{
    // A null window, or one that is not a document frame, gives null, and the callers test for
    // that.
    return dynamic_cast<IReader_DocFrame*>(frame);
}

IReader_DocFrame* CPE_UIMgrImpl::ActiveViewFrame() const
{
    return m_mainFrame ? m_mainFrame->GetActiveViewFrame() : nullptr;
}

void CPE_UIMgrImpl::ShowNavPanel(const QByteArray& panelName, BOOL show)
{
    IReader_DocFrame* frame = ActiveViewFrame();
    // While the panels are locked, as after SetNavPanelsHidden(1), the request is dropped and not
    // remembered here for the unlock.
    if (frame && frame->HasNavPanelMgr() && !frame->AreNavPanelsLocked())
        frame->ShowNavPanel(panelName, show);
}

void CPE_UIMgrImpl::SetNavPanelTabVisible(const QByteArray& panelName, BOOL visible)
{
    IReader_DocFrame* frame = ActiveViewFrame();
    if (frame && frame->HasNavPanelMgr() && !frame->AreNavPanelsLocked())
        frame->SetNavPanelTabVisible(panelName, visible);
}

void CPE_UIMgrImpl::SetNavPanelsHidden(BOOL hide, PDE_HWND frameWindow)
{
    // With an in-place frame active the window passed in is ignored and the in-place frame is
    // used.
    IReader_DocFrame* frame = IsInPlaceActive() ? dynamic_cast<IReader_DocFrame*>(m_inPlaceFrame)
                                                : DocFrameOf(frameWindow);
    if (!frame || !frame->HasNavPanelMgr())
        return;
    // The two calls form a pair: hiding also locks the panels, which makes ShowNavPanel and
    // SetNavPanelTabVisible do nothing until the unlock.
    if (hide)
        frame->HideAndLockNavPanels();
    else
        frame->UnlockAndRestoreNavPanels();
}

BOOL CPE_UIMgrImpl::IsNavPanelHidden(const QByteArray& panelName)
{
    IReader_DocFrame* frame = ActiveViewFrame();
    // Without an active view frame or a panel manager a panel counts as hidden.
    if (!frame || !frame->HasNavPanelMgr())
        return 1;
    return frame->IsNavPanelHidden(panelName);
}

BOOL CPE_UIMgrImpl::AreNavPanelsHidden(PDE_HWND frameWindow)
{
    IReader_DocFrame* frame = IsInPlaceActive() ? dynamic_cast<IReader_DocFrame*>(m_inPlaceFrame)
                                                : DocFrameOf(frameWindow);
    // Here a missing frame or panel manager answers 0, unlike IsNavPanelHidden, which answers 1.
    // The result otherwise reports the lock, not the state of single panels.
    if (!frame || !frame->HasNavPanelMgr())
        return 0;
    return frame->AreNavPanelsLocked();
}

PDE_HWND CPE_UIMgrImpl::GetActiveFrameWnd()
{
    if (!m_mainFrame)
        return nullptr;
    QWidget* child = m_mainFrame->GetActiveChildFrameWindow();
    // If the main frame names its own window as the active child, there is no separate child
    // frame, and the result is null.
    return child && child != m_mainFrame->GetFrameWindow() ? child : nullptr;
}

void CPE_UIMgrImpl::AddFrameReBarBand(PDE_HWND childFrame, PDE_HWND band, int style)
{
    // Windows that are not document frames are silently ignored.
    if (IReader_DocFrame* frame = DocFrameOf(childFrame))
        frame->AddReBarBand(band, style);
}

void CPE_UIMgrImpl::ShowViewScrollBars(BOOL show, PDE_HWND childFrame)
{
    if (IReader_DocFrame* frame = DocFrameOf(childFrame))
        frame->ShowViewScrollBars(show);
}

// ---------------------------------------------------------------------------------------------
// Theme colours

std::uint32_t CPE_UIMgrImpl::GetThemeTextColor()
{
    return qx::ui::colorRef(qx::ui::kitColors().barText);
}

std::uint32_t CPE_UIMgrImpl::GetThemeStateTextColor(BOOL a, BOOL b)
{
    const qx::ui::KitColors& k = qx::ui::kitColors();
    // Either flag selects the highlight colour. With both 0 the result equals GetThemeTextColor.
    return qx::ui::colorRef(a || b ? k.highlight : k.barText);
}

// ---------------------------------------------------------------------------------------------
// Recent-file categories: forwarded to the application's list.

BOOL CPE_UIMgrImpl::AddRecentFileCategory(
    QByteArray category, QString extension, const QIcon* icon, QString title, int maxCount)
{
    // The result is 1 even when no list has been set, so it does not prove that the category was
    // stored. RemoveRecentFile and AddRecentFile behave the same way.
    if (m_recentFiles)
        m_recentFiles->AddCategory(category, extension, icon, title, maxCount);
    return 1;
}

BOOL CPE_UIMgrImpl::RemoveRecentFile(QByteArray category, QString path)
{
    if (m_recentFiles)
        m_recentFiles->RemoveFile(category, path);
    return 1;
}

void CPE_UIMgrImpl::ClearRecentFiles(QByteArray category)
{
    if (m_recentFiles)
        m_recentFiles->Clear(category);
}

BOOL CPE_UIMgrImpl::SetRecentFileCategoryTitle(QByteArray category, QString title)
{
    // Unlike AddRecentFileCategory, the setters pass on the list's own answer, and 0 when no list
    // is set.
    return m_recentFiles ? m_recentFiles->SetCategoryTitle(category, title) : 0;
}

BOOL CPE_UIMgrImpl::SetRecentFileCategoryIcon(QByteArray category, const QIcon* icon)
{
    return m_recentFiles ? m_recentFiles->SetCategoryIcon(category, icon) : 0;
}

BOOL CPE_UIMgrImpl::SetRecentFileCategoryMaxCount(QByteArray category, int count)
{
    return m_recentFiles ? m_recentFiles->SetCategoryMaxCount(category, count) : 0;
}

int CPE_UIMgrImpl::CountRecentFiles(QByteArray category)
{
    return m_recentFiles ? m_recentFiles->CountFiles(category) : 0;
}

BOOL CPE_UIMgrImpl::SetRecentFileText(QByteArray category, int index, QString text)
{
    return m_recentFiles ? m_recentFiles->SetFileText(category, index, text) : 0;
}

BOOL CPE_UIMgrImpl::SetRecentFileSubText(QByteArray category, int index, QString text)
{
    return m_recentFiles ? m_recentFiles->SetFileSubText(category, index, text) : 0;
}

BOOL CPE_UIMgrImpl::AddRecentFile(const QByteArray& category, const QString& path,
    PDE_RecentFileProc callback, void* userData, const QString& label, const QString& subText)
{
    if (m_recentFiles)
        m_recentFiles->AddFile(category, path, callback, userData, label, subText);
    return 1;
}

BOOL CPE_UIMgrImpl::SetRecentFileCategoryExtension(
    const QByteArray& category, const QString& extension)
{
    return m_recentFiles ? m_recentFiles->SetCategoryExtension(category, extension) : 0;
}

// ---------------------------------------------------------------------------------------------
// Command-message handlers

BOOL CPE_UIMgrImpl::RegisterCmdMsgEventHandler(IReader_CmdMsgEventHandler* handler)
{
    // The handler is not owned and must stay alive until it is unregistered. Neither null nor a
    // repeat is filtered: a handler registered twice can be called twice for one event.
    m_cmdMsgHandlers.push_back(handler);
    return 1;
}

BOOL CPE_UIMgrImpl::UnregisterCmdMsgEventHandler(IReader_CmdMsgEventHandler* handler)
{
    // Takes out the latest registration of the handler only, so an earlier one stays in force. The
    // handler object is not deleted.
    for (auto it = m_cmdMsgHandlers.rbegin(); it != m_cmdMsgHandlers.rend(); ++it) {
        if (*it == handler) {
            m_cmdMsgHandlers.erase(std::next(it).base());
            break;
        }
    }
    return 1;
}

BOOL CPE_UIMgrImpl::FireCmdMsgEvent(
    QByteArray commandName, int code, void* extra, void* handlerInfo)
{
    // Handlers may register or unregister while they run: walk the list as it stands.
    for (std::size_t i = 0; i < m_cmdMsgHandlers.size(); ++i) {
        IReader_CmdMsgEventHandler* handler = m_cmdMsgHandlers[i];
        // Handlers are asked in the order of registration, and the first non-zero answer ends the
        // walk; later handlers then do not see the event. Null entries are skipped.
        if (handler && handler->OnCmdMsg(QByteArray(commandName), code, extra, handlerInfo))
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Document properties.

BOOL CPE_UIMgrImpl::AddDocPropertyPage(
    PDE_HWND sheet, const QString& title, QWidget* page, int order)
{
    auto* tabs = dynamic_cast<IReader_DocPropertySheet*>(sheet);
    // A null page is refused with 0, as is a window that is not a property sheet.
    return tabs && page ? tabs->AddPage(title, page, order) : 0;
}

int CPE_UIMgrImpl::CountDocPropertyPages(PDE_HWND sheet)
{
    auto* tabs = dynamic_cast<IReader_DocPropertySheet*>(sheet);
    return tabs ? tabs->CountPages() : 0;
}

int CPE_UIMgrImpl::ShowDocumentProperties(const QString& tabTitle)
{
    // Stored before the command goes out, so that code handling it can read the title through
    // DocPropertiesTitle. It is kept even when there is no target and the method returns 0.
    m_docPropertiesTitle = tabTitle;
    qx::platform::MessageTarget* target = m_mainFrame ? m_mainFrame->GetCommandTarget() : nullptr;
    if (!target)
        return 0;
    target->sendMessage(WM_COMMAND, 3185, 0);
    // Means that the command was sent; the target's own answer is not looked at.
    return 1;
}
