// CPDE_ToolPanePage: the owner-drawn task-pane page of tool groups (ToolPaneGroup), each a header
// that expands or collapses and a list or icon grid of tool items (ToolPaneItem) made from the
// modules' button descriptions. CPE_TaskPaneEditToolHandler is the task-pane tool that owns the
// page "EditingTools" with the groups "ContentEditing" and "Link".
#pragma once

#include "shell/tool_groups.h"
#include "ui/ui_manager_services.h"
#include "ui/ui_types.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class CPDE_ToolPanePage;
class ToolPaneGroup;

class ToolPaneItem {
public:
    enum Kind { kSeparator = -1, kImage = 0, kLabelled = 1, kDropDown = 2, kLabelledDropDown = 3 };
    enum State { kNormal = 0, kHot = 1, kChecked = 2, kCheckedHot = 3, kDisabled = 4 };

    explicit ToolPaneItem(ToolPaneGroup* group);
    ~ToolPaneItem();
    ToolPaneItem(const ToolPaneItem&) = delete;
    ToolPaneItem& operator=(const ToolPaneItem&) = delete;

    // Takes the description's kind, texts, images and callbacks; a description with a
    // create-window callback makes an item that hosts that window instead.
    void InitFrom(const PDE_ToolPaneButtonInfo& info, QWidget* page);
    bool HasDropDown() const { return kind == kDropDown || kind == kLabelledDropDown; }
    bool HostsWindow() const { return window != nullptr; }

    int kind = kLabelled;
    int state = kNormal;
    QRect rect;
    QString label;
    QString tooltip;
    QByteArray name;
    QImage image;
    QImage disabledImage;
    ToolPaneGroup* group;
    void* userData = nullptr;
    PDE_ExecuteProc onExecute = nullptr;
    PDE_DropDownProc onDropDown = nullptr;
    PDE_StateProc isEnabled = nullptr;
    PDE_StateProc isChecked = nullptr;
    PDE_FreeUserDataProc freeUserData = nullptr;
    PDE_FreeUserDataProc freeWindowData = nullptr;
    bool pressed = false;
    QPointer<QWidget> window;
    int windowWidth = 0;
    int windowHeight = 0;
    void (*destroyWindow)(QWidget* window) = nullptr;
};

class ToolPaneGroup {
public:
    static constexpr int kHeaderHeight = 24;

    ToolPaneGroup(
        CPDE_ToolPanePage* page, const QByteArray& name, const QString& title, bool listLayout);
    ~ToolPaneGroup();

    ToolPaneItem* AddItem(const PDE_ToolPaneButtonInfo& info);
    // Lays the group out at width `width`, left edge `x` and top `y` of the page.
    void Layout(int width, int x, int y);
    void SetExpanded(bool expanded);
    // Height of the header and, when expanded, of the item area.
    int LaidOutHeight() const;

    std::vector<std::unique_ptr<ToolPaneItem>> items;
    QByteArray name;
    QString title;
    CPDE_ToolPanePage* page;
    bool expanded = false;
    int width = 100;
    int xOffset = 0;
    int yOffset = 0;
    bool listLayout = true;
    bool headerHover = false;
    QRect header;
    QRect itemArea;
};

class CPDE_ToolPanePage : public QWidget {
public:
    static constexpr int kControlId = 196;

    explicit CPDE_ToolPanePage(QWidget* parent = nullptr);
    ~CPDE_ToolPanePage() override;

    ToolPaneGroup* AddGroup(const QByteArray& name, const QString& title, bool listLayout);
    ToolPaneGroup* FindGroup(const QByteArray& name) const;
    int CountGroups() const { return static_cast<int>(m_groups.size()); }
    ToolPaneGroup* Group(int index) const;
    // Expands or collapses a group; windows of its items show only while it is expanded.
    void ToggleGroup(ToolPaneGroup* group);
    void LayoutGroups();
    // The enabled and checked callbacks of the expanded groups' items into their states.
    void RunIdleUpdate();
    void SetPageName(const QByteArray& name) { m_pageName = name; }
    QByteArray PageName() const { return m_pageName; }
    const QFont& ItemFont() const { return m_itemFont; }
    ToolPaneItem* ItemAt(const QPoint& pt) const;
    // As wide as the group titles and the labelled items of list groups need.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void drawItem(QPainter& painter, const ToolPaneItem& item) const;
    void drawContent(QPainter& painter, const ToolPaneItem& item) const;
    void setState(ToolPaneItem* item, int state);

    std::vector<std::unique_ptr<ToolPaneGroup>> m_groups;
    QByteArray m_pageName;
    QFont m_titleFont;
    QFont m_itemFont;
    QImage m_image546;
    QImage m_arrow;
    ToolPaneItem* m_hot = nullptr;
};

class CPE_TaskPaneEditToolHandler : public IReader_TaskPaneToolHandler, public IPE_ToolGroupPage {
public:
    // The page "EditingTools" with the groups "ContentEditing" and "Link".
    CPE_TaskPaneEditToolHandler();
    // A page of that name with these groups (name, title), in this order.
    CPE_TaskPaneEditToolHandler(
        const QByteArray& name, const std::vector<std::pair<QByteArray, QString>>& groups);
    ~CPE_TaskPaneEditToolHandler() override;

    void Release() override { delete this; }
    QByteArray GetName() override { return m_name; }
    QByteArray GetCategory() const { return QByteArrayLiteral("Tool"); }
    QString GetTitle() override { return QStringLiteral("Tool Pane"); }
    QString GetMenuText() override { return GetTitle(); }
    QString GetMenuTooltip() override { return QStringLiteral("Show/Hide Tool Pane"); }
    PDE_HWND CreatePage(PDE_HWND pane) override;
    void DestroyPage(PDE_HWND pane) override;
    void OnShow(PDE_HWND pane, BOOL show) override;
    BOOL IsAvailable() const { return 1; }
    void OnRefresh();
    // Appends an item to the group of that name; an unknown group takes nothing.
    BOOL AddButton(const QByteArray& groupName, const PDE_ToolPaneButtonInfo& info);

    // ---- IPE_ToolGroupPage ----
    bool HasToolGroup(const QByteArray& groupName) override;
    QByteArray ExpandedToolGroup() override;
    void ExpandToolGroup(const QByteArray& groupName, bool expand) override;
    void LayoutToolGroups() override;

    // The page (made with its groups on first use, shown by CreatePage).
    CPDE_ToolPanePage* Page();
    // The page when it exists, else null.
    CPDE_ToolPanePage* CurrentPage() const { return m_page; }

private:
    QByteArray m_name;
    std::vector<std::pair<QByteArray, QString>> m_groups;
    QPointer<CPDE_ToolPanePage> m_page;
};
