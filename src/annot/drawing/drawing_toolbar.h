// CPDE_DrawingAnnotToolbarHandler: the drawing module's toolbar callbacks; its buttons are enabled
// while the active document lets annotations be changed.
#pragma once

#include "host/host_types.h"
#include "ui/toolbar.h"

class IPDE_App;
class IPDE_Tool;

namespace qx::view {
struct PDE_CmdUI;
}

class CPDE_DrawingAnnotToolbarHandler : public CReader_ToolbarHandler {
public:
    explicit CPDE_DrawingAnnotToolbarHandler(IPDE_App* app)
        : m_app(app)
    {}

    void OnToolBarCreated(CReader_Toolbar* toolbar) override { m_toolbar = toolbar; }
    void OnButtonClick(int command) override { (void)command; }
    void OnButtonUpdate(int command, void* cmdUi) override
    {
        UpdateButton(command, static_cast<qx::view::PDE_CmdUI*>(cmdUi));
    }
    BOOL OnButtonDropDown(int command, const QRect& rect) override
    {
        (void)command;
        (void)rect;
        return 1;
    }

    // Enables the command while the active document allows annotation changes and is no dynamic
    // XFA form (1), else disables it (0).
    BOOL UpdateButton(int command, qx::view::PDE_CmdUI* ui);
    CReader_Toolbar* GetToolbar() const { return m_toolbar; }

private:
    IPDE_App* m_app;
    CReader_Toolbar* m_toolbar = nullptr;
};

// The record each drawing tool button hands to its callbacks.
struct PDE_DrawingToolButtonData {
    IPDE_App* app = nullptr;
    IPDE_Tool* tool = nullptr;
};

// Whether drawing tools may work on the active document: there is one, it is no dynamic XFA form
// and it allows annotation changes.
BOOL CanDrawOnActiveDocument(IPDE_App* app);

// The callbacks of the drawing tool buttons (user data: PDE_DrawingToolButtonData).
BOOL DrawingToolButtonEnabled(void* data);
void DrawingToolButtonExecute(void* data);
BOOL DrawingToolButtonChecked(void* data);
// A record kept for the buttons; freeing it only makes its callbacks do nothing.
PDE_DrawingToolButtonData* NewDrawingToolButtonData(IPDE_App* app, IPDE_Tool* tool);
void DrawingToolButtonFree(void* data);
