// IPE_ToolGroupPage: what the frame needs of a task-pane tool whose page holds named tool groups
// that expand and collapse (the frame's ShowToolGroup). A task-pane tool handler offers it by
// deriving from it as well.
#pragma once

#include <QByteArray>

class IPE_ToolGroupPage {
public:
    virtual ~IPE_ToolGroupPage() = default;
    virtual bool HasToolGroup(const QByteArray& groupName) = 0;
    // The expanded group of the page; empty when none is.
    virtual QByteArray ExpandedToolGroup() = 0;
    virtual void ExpandToolGroup(const QByteArray& groupName, bool expand) = 0;
    // Lays the page's groups out again.
    virtual void LayoutToolGroups() = 0;
};
