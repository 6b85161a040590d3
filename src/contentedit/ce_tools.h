// The common part of the content-editing tools: a named tool that is its own selection handler.
#pragma once

#include "host/handlers.h"
#include "host/tool.h"

#include <QByteArray>

#include <utility>

class IPDE_App;

// The two bases of a tool both have a GetName; these give each its own answer.
class CPDE_CE_ToolNamed : public IPDE_Tool {
public:
    QByteArray GetName() override { return ToolName(); }
    virtual QByteArray ToolName() = 0;
};
class CPDE_CE_SelectionNamed : public IPDE_SelectionHandler {
public:
    QByteArray GetName() override { return SelectionName(); }
    virtual QByteArray SelectionName() = 0;
};

// The common part of the three tools: a named tool that is its own selection handler.
class CPDE_CE_ToolBase : public CPDE_CE_ToolNamed, public CPDE_CE_SelectionNamed {
public:
    CPDE_CE_ToolBase(IPDE_App* app, QByteArray toolName, QByteArray selectionName)
        : m_app(app)
        , m_toolName(std::move(toolName))
        , m_selectionName(std::move(selectionName))
    {}
    QByteArray ToolName() override { return m_toolName; }
    QByteArray SelectionName() override { return m_selectionName; }
    void OnRegister(IPDE_App* app) override { m_app = app; }
    IPDE_SelectionHandler* GetSelectionHandler() override { return this; }

    // The tool that was current when this one was chosen from the task pane (the add-text
    // tool goes back to it when its new text is ended).
    IPDE_Tool* m_returnTool = nullptr;

protected:
    IPDE_App* m_app;

private:
    QByteArray m_toolName;
    QByteArray m_selectionName;
};
