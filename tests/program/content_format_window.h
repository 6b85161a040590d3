// The format window of the task pane's content-editing group in the running program.
#pragma once

#include "program_fixture.h"

#include "contentedit/ce_format_dlg.h"
#include "shell/main_frame.h"
#include "shell/tool_pane_page.h"

namespace qx::test {

// Shows the group and answers its "FormatWnd" entry's window (null when there is none).
inline CFormatDlg* ContentFormatWindow(ProgramFixture& program)
{
    CMainFrame* frame = program.MainFrame();
    if (!frame->ShowToolGroup("ContentEditing"))
        return nullptr;
    ProgramFixture::ProcessEvents();
    CPDE_ToolPanePage* page = frame->EditToolHandler()->CurrentPage();
    ToolPaneGroup* group = page ? page->FindGroup("ContentEditing") : nullptr;
    if (!group)
        return nullptr;
    for (const auto& item : group->items) {
        if (item->name == "FormatWnd")
            return dynamic_cast<CFormatDlg*>(item->window.data());
    }
    return nullptr;
}

}  // namespace qx::test
