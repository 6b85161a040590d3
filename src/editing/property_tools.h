// The property tools (a colour, a value and an enabled switch for the selected comments) and the
// handler of a toolbar named "Property" when the UI manager has one.
#pragma once

#include "editing/format_tools.h"
#include "ui/toolbar.h"

namespace qx::view {
struct PDE_CmdUI;
}

class CPDE_PropertyToolImpl final : public IPDE_PropertyTools {
public:
    explicit CPDE_PropertyToolImpl(IPDE_App* app)
        : m_app(app)
    {}

    void SetNotify(IPDE_PropertyToolsNotify* notify) override { m_notify = notify; }
    IPDE_PropertyToolsNotify* GetNotify() override { return m_notify; }
    void SetColor(COLORREF color) override { m_color = color; }
    int GetColor(COLORREF* color) override;
    void SetValue(int value) override { m_value = value; }
    int GetValue() override { return m_value; }
    int IsPropertyToolbarVisible() override;
    void ShowPropertyToolbar(int show, int forComments) override;
    void Reserved8(int, int) override {}
    void Reserved9(int) override {}
    int IsEnabled() override { return m_enabled; }
    void SetEnabled(int on) override { m_enabled = on; }

private:
    IPDE_App* m_app;
    IPDE_PropertyToolsNotify* m_notify = nullptr;
    COLORREF m_color = 0x00FFAD;
    int m_value = 100;
    int m_colorFlag = 0;
    int m_enabled = 0;
};

class CPDE_PropertyToolbarHandler final : public CReader_ToolbarHandler {
public:
    explicit CPDE_PropertyToolbarHandler(IPDE_App* app)
        : m_app(app)
    {}

    void OnToolBarCreated(CReader_Toolbar* toolbar) override { m_toolbar = toolbar; }
    void OnButtonClick(int) override {}
    void OnButtonUpdate(int command, void* cmdUi) override
    {
        Update(command, static_cast<qx::view::PDE_CmdUI*>(cmdUi));
    }
    // Unchecks; disables and answers 0 while the tools are not enabled, else 1.
    int Update(int command, qx::view::PDE_CmdUI* ui);

    void SetPropertyTools(CPDE_PropertyToolImpl* tools) { m_tools = tools; }
    CPDE_PropertyToolImpl* GetPropertyTools() const { return m_tools; }
    CReader_Toolbar* GetToolbar() const { return m_toolbar; }

private:
    IPDE_App* m_app;
    CReader_Toolbar* m_toolbar = nullptr;
    CPDE_PropertyToolImpl* m_tools = nullptr;
};
