#include "annot/drawing/drawing_toolbar.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "view/view_commands.h"

#include <memory>
#include <vector>

BOOL CanDrawOnActiveDocument(IPDE_App* app)
{
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    if (!doc || doc->GetXFAType() == 1)
        return 0;
    return doc->CheckPermission(0x20) ? 1 : 0;
}

BOOL CPDE_DrawingAnnotToolbarHandler::UpdateButton(int command, qx::view::PDE_CmdUI* ui)
{
    (void)command;
    const BOOL enabled = CanDrawOnActiveDocument(m_app);
    if (ui)
        ui->Enable(enabled != 0);
    return enabled;
}

BOOL DrawingToolButtonEnabled(void* data)
{
    auto* d = static_cast<PDE_DrawingToolButtonData*>(data);
    return d && d->app ? CanDrawOnActiveDocument(d->app) : 0;
}

void DrawingToolButtonExecute(void* data)
{
    auto* d = static_cast<PDE_DrawingToolButtonData*>(data);
    if (d && d->app && d->tool)
        d->app->SetCurrentTool(d->tool, 1, 0);
}

BOOL DrawingToolButtonChecked(void* data)
{
    auto* d = static_cast<PDE_DrawingToolButtonData*>(data);
    return d && d->app && d->tool && d->app->GetCurrentTool() == d->tool ? 1 : 0;
}

namespace {

// The main tool pane keeps copies of the entries that may still be painted after the UI manager
// freed their data: a freed record only forgets the host and the tool and stays until the end.
std::vector<std::unique_ptr<PDE_DrawingToolButtonData>>& buttonDataPool()
{
    static std::vector<std::unique_ptr<PDE_DrawingToolButtonData>> pool;
    return pool;
}

}  // namespace

PDE_DrawingToolButtonData* NewDrawingToolButtonData(IPDE_App* app, IPDE_Tool* tool)
{
    buttonDataPool().push_back(
        std::make_unique<PDE_DrawingToolButtonData>(PDE_DrawingToolButtonData {app, tool}));
    return buttonDataPool().back().get();
}

void DrawingToolButtonFree(void* data)
{
    if (auto* d = static_cast<PDE_DrawingToolButtonData*>(data)) {
        d->app = nullptr;
        d->tool = nullptr;
    }
}
