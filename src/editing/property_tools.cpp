/*
 * Shows or hides the "Property" toolbar, reports whether it is visible, and keeps its command
 * state in step with the tools' enabled switch. Callers start at GetPropertyTools, which goes from
 * the app's "Toolbar" module to its toolbar handler and on to the tools; a missing link on the way
 * gives null.
 */
#include "editing/property_tools.h"

#include "editing/format_tool_module.h"
#include "host/app.h"
#include "ui/ui_manager.h"
#include "view/view_commands.h"

namespace {

CReader_Toolbar* propertyToolbar(IPDE_App* app)
{
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    return ui ? ui->FindToolBar(QByteArrayLiteral("Property"), nullptr, 0) : nullptr;
}

}  // namespace

int CPDE_PropertyToolImpl::GetColor(COLORREF* color)
{
    // A null color asks for the flag alone.
    if (color)
        *color = m_color;
    return m_colorFlag;
}

int CPDE_PropertyToolImpl::IsPropertyToolbarVisible()
{
    auto* module = m_app
        ? dynamic_cast<CPDE_FormatToolModule*>(m_app->GetModuleByName(QByteArrayLiteral("Toolbar")))
        : nullptr;
    CPDE_PropertyToolbarHandler* handler = module ? module->GetPropertyToolbarHandler() : nullptr;
    CReader_Toolbar* bar = handler ? handler->GetToolbar() : nullptr;
    return bar ? bar->IsVisible() : 0;
}

void CPDE_PropertyToolImpl::ShowPropertyToolbar(int show, int)
{
    CReader_Toolbar* bar = propertyToolbar(m_app);
    // Both ints are compared as booleans, so show 2 on a bar already visible as 1 changes nothing.
    if (!bar || (bar->IsVisible() != 0) == (show != 0))
        return;
    // Finding a bar proves m_app non-null.
    IReader_UIMgr* ui = m_app->GetUIMgr();
    ui->ShowToolBar(bar, show);
    if (show)
        ui->ActivateToolBar(bar);
}

int CPDE_PropertyToolbarHandler::Update(int, qx::view::PDE_CmdUI* ui)
{
    // Takes the place of a null ui, so the calls below need no checks.
    qx::view::PDE_CmdUI scratch;
    if (!ui)
        ui = &scratch;
    ui->SetCheck(false);
    if (!m_tools || !m_tools->IsEnabled()) {
        ui->Enable(false);
        return 0;
    }
    return 1;
}

IPDE_PropertyTools* GetPropertyTools(IPDE_App* app)
{
    auto* module = app
        ? dynamic_cast<CPDE_FormatToolModule*>(app->GetModuleByName(QByteArrayLiteral("Toolbar")))
        : nullptr;
    CPDE_PropertyToolbarHandler* handler = module ? module->GetPropertyToolbarHandler() : nullptr;
    return handler ? handler->GetPropertyTools() : nullptr;
}
