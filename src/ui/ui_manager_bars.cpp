// The UI manager's caption-bar and status-bar button slots.
#include "ui/bar_frame.h"
#include "ui/caption_bar.h"
#include "ui/status_bar_btn.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager_impl.h"
#include "ui/ui_manager_services.h"

#include <QMainWindow>
#include <QToolButton>

#include <algorithm>

CReader_CaptionBar* CPE_UIMgrImpl::CreateCaptionBar(PDE_HWND parent, int iconKind, int height)
{
    // Without a parent the bar goes to the main frame's active view frame; the parent can still be
    // null if there is none.
    if (!parent && m_mainFrame)
        parent = dynamic_cast<QWidget*>(m_mainFrame->GetActiveViewFrame());
    auto* bar = new CPE_CaptionBarImpl(this);
    bar->Create(parent, iconKind, height);
    // The list owns the bar until DestroyCaptionBar or DestroyBarObjects deletes it.
    m_captionBars.push_back(bar);
    return bar;
}

void CPE_UIMgrImpl::DestroyCaptionBar(CReader_CaptionBar* bar)
{
    // Only addresses are compared, so a bar that has already gone is simply not found and the call
    // does nothing.
    auto it = std::find(m_captionBars.begin(), m_captionBars.end(), bar);
    if (it == m_captionBars.end())
        return;
    CPE_CaptionBarImpl* impl = *it;
    // Leaves the list before it is detached and deleted, so IsCaptionBar already denies it if
    // either step calls back.
    m_captionBars.erase(it);
    impl->DetachFromFrame();
    delete impl;
}

// Appends to the caller's list without clearing it.
void CPE_UIMgrImpl::GetVisibleCaptionBars(std::vector<CReader_CaptionBar*>& out)
{
    for (CPE_CaptionBarImpl* bar : m_captionBars)
        if (bar->IsVisible())
            out.push_back(bar);
}

bool CPE_UIMgrImpl::IsCaptionBar(const CReader_CaptionBar* bar) const
{
    return std::find(m_captionBars.begin(), m_captionBars.end(), bar) != m_captionBars.end();
}

// Gives the lowest free id: with slots 0 and 1 held and 2 free, the first id plus 2. 0 means that
// all slots are held.
int CPE_UIMgrImpl::TakeCaptionButtonId()
{
    for (std::size_t i = 0; i < m_captionIdsHeld.size(); ++i) {
        if (!m_captionIdsHeld[i]) {
            m_captionIdsHeld[i] = true;
            return QX_CAPTION_BUTTON_FIRST_ID + static_cast<int>(i);
        }
    }
    return 0;
}

void CPE_UIMgrImpl::ReleaseCaptionButtonId(int id)
{
    const int index = id - QX_CAPTION_BUTTON_FIRST_ID;
    if (index >= 0 && index < static_cast<int>(m_captionIdsHeld.size()))
        m_captionIdsHeld[static_cast<std::size_t>(index)] = false;
}

BOOL CPE_UIMgrImpl::RouteCaptionButtonCommand(int commandId)
{
    if (commandId < QX_CAPTION_BUTTON_FIRST_ID || commandId > QX_CAPTION_BUTTON_LAST_ID)
        return 0;
    // A callback may destroy bars: walk a copy and skip bars that went.
    const std::vector<CPE_CaptionBarImpl*> bars = m_captionBars;
    // The membership test has to come first in the condition, as it keeps OnButtonCommand from
    // being called on a deleted bar. The first bar that handles the command ends the walk.
    for (CPE_CaptionBarImpl* bar : bars)
        if (IsCaptionBar(bar) && bar->OnButtonCommand(commandId))
            return 1;
    return 0;
}

CReader_StatusBarBtn* CPE_UIMgrImpl::CreateStatusBarButton(
    PDE_HWND frame, const PDE_StatusBarBtnInfo& info)
{
    // An unknown frame handle falls back to the main frame's set, so null here means that no set
    // is available.
    CPE_ToolsUIMgr* set = GetToolBarSetOfFrame(frame);
    if (!set)
        return nullptr;
    auto* button = new CPE_StatusBarBtnImpl(info);
    set->AddStatusBarButton(button);
    // A set without a frame still keeps the button, just not attached to a status bar.
    if (IReader_BarFrame* owner = set->Frame())
        button->AttachToStatusBar(owner->GetFrameWindow());
    return button;
}

BOOL CPE_UIMgrImpl::UpdateStatusBarCommand(int commandId, PDE_CommandState& state) const
{
    if (!qx::ui::IsStatusBarCommand(commandId))
        return 0;
    CPE_ToolsUIMgr* set = m_mainFrame ? m_mainFrame->GetToolBarSet() : nullptr;
    if (!set)
        return 0;
    BOOL found = 0;
    // Does not stop at the first match: buttons sharing the id all update the same state object in
    // turn.
    for (int i = 0; i < set->CountStatusBarButtons(); ++i) {
        auto* button = dynamic_cast<CPE_StatusBarBtnImpl*>(set->GetStatusBarButton(i));
        if (button && button->GetCommandId() == commandId) {
            button->UpdateState(state);
            found = 1;
        }
    }
    return found;
}

void CPE_UIMgrImpl::UpdateStatusBarButtons()
{
    CPE_ToolsUIMgr* set = m_mainFrame ? m_mainFrame->GetToolBarSet() : nullptr;
    if (!set)
        return;
    for (int i = 0; i < set->CountStatusBarButtons(); ++i) {
        auto* button = dynamic_cast<CPE_StatusBarBtnImpl*>(set->GetStatusBarButton(i));
        QToolButton* widget = button ? button->Button() : nullptr;
        if (!widget)
            continue;
        const int id = button->GetCommandId();
        // Toolbar buttons and module menu items with the id come first.
        if (set->FindButtonByCommandAll(id) || FindVisibleMenuItem(id))
            continue;
        PDE_CommandState state;
        if (!UpdateStatusBarCommand(id, state))
            continue;
        // What the update did not set stays as the widget has it.
        if (state.enableSet)
            widget->setEnabled(state.enabled);
        if (state.checkSet) {
            // Has to precede setChecked, which Qt ignores on a button that is not checkable.
            widget->setCheckable(true);
            widget->setChecked(state.checked);
        }
    }
}

// Deletes the bars newest first and the theme objects after them.
void CPE_UIMgrImpl::DestroyBarObjects()
{
    for (auto it = m_captionBars.rbegin(); it != m_captionBars.rend(); ++it)
        delete *it;
    m_captionBars.clear();
    DestroyThemeObjects();
}
