/*
 * Gives the advanced search page its life: the task-pane handler turns a pane into a search
 * record, the record owns the page object, and the page writes its options to the registry when it
 * is destroyed. Creating, destroying and showing a page go through recordOf, and a missing record
 * makes them do nothing.
 */
#include "navigation/search/find_adv_page.h"

#include "host/app.h"
#include "host/registry_manager.h"
#include "navigation/search/find_tool_module.h"
#include "navigation/search/find_tool_state.h"
#include "ui/ui_manager.h"

CFindToolDlgAdv::CFindToolDlgAdv(IPDE_App* app, CFindToolState* state)
    : m_app(app)
    , m_state(state)
{}

CFindToolDlgAdv::~CFindToolDlgAdv()
{
    IReader_RegistryManager* reg = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!reg)
        return;
    const QString section = QStringLiteral("Find");
    reg->WriteProfileInt(section, QStringLiteral("AdvOpt_Case"), matchCase);
    reg->WriteProfileInt(section, QStringLiteral("AdvOpt_WholeWord"), wholeWords);
    reg->WriteProfileInt(section, QStringLiteral("AdvOpt_IncBmark"), includeBookmarks);
    reg->WriteProfileInt(section, QStringLiteral("AdvOpt_IncCom"), includeComments);
    reg->WriteProfileInt(section, QStringLiteral("AdvOpt_IncForm"), includeFormFields);
    // Written only when set, so a stored value stays untouched while the flag is 0.
    if (skippedDocWarning)
        reg->WriteProfileInt(section, QStringLiteral("bSkippedDocWarning"), skippedDocWarning);
    // Only the switched-off state is stored, as 0; a missing value stands for on.
    if (showReSearchDialog)
        reg->DeleteValue(section, QStringLiteral("bShowReSearchDlg"));
    else
        reg->WriteProfileInt(section, QStringLiteral("bShowReSearchDlg"), 0);
}

void CReader_SCHTaskPaneHandler::Release()
{
    // Null after Detach. A module that is still there has to forget its pointer before the handler
    // is deleted.
    if (m_module)
        m_module->OnTaskPaneHandlerReleased();
    delete this;
}

CFindToolState* CReader_SCHTaskPaneHandler::recordOf(PDE_HWND pane) const
{
    // Without a UI manager the client window is null and the find box's record answers.
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    PDE_HWND client = ui ? ui->GetTaskPaneClientWnd(pane) : nullptr;
    if (!m_module)
        return nullptr;
    // The pane's own record, else the find box's: the page belongs to the find box's search.
    CFindToolState* state = client ? m_module->FindRecord(client) : nullptr;
    return state ? state : m_module->FindRecord(nullptr);
}

PDE_HWND CReader_SCHTaskPaneHandler::CreatePage(PDE_HWND pane)
{
    CFindToolState* state = recordOf(pane);
    if (!state)
        return nullptr;
    state->CreateAdvPage();
    return state->GetAdvPage()->GetSafeHwnd();
}

void CReader_SCHTaskPaneHandler::DestroyPage(PDE_HWND pane)
{
    if (CFindToolState* state = recordOf(pane))
        state->DestroyAdvPage();
}

void CReader_SCHTaskPaneHandler::OnShow(PDE_HWND pane, BOOL show)
{
    (void)show;
    CFindToolState* state = recordOf(pane);
    if (!state)
        return;
    // An existing page only has its mode taken from 2 back to 0; pageShown is set just when the
    // page is made here.
    if (state->GetAdvPage()) {
        if (state->advPageMode == 2)
            state->advPageMode = 0;
        return;
    }
    state->pageShown = 1;
    state->advPageMode = 0;
    state->CreateAdvPage();
}
