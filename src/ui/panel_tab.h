// The tab strip of a tabbed panel bar: a 45-pixel column of tabs on the left side, one tab per
// panel showing its image; the active panel fills the area right of the column. A click on a
// tab activates its panel; a click on the active tab collapses or expands the bar.
#pragma once

#include "host/host_types.h"

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class CPE_DockControlBar;
class CPE_TabControlBar;

class CPE_PanelTabWnd : public QWidget {
public:
    static constexpr int kColumnWidth = 45;
    static constexpr int kTabHeight = 44;
    static constexpr int kTabLeft = 5;

    struct Tab {
        QString label;
        QString tooltip;
        int toolId = 0;
        int imageIndex = -1;
        QIcon icon;
        QRect rect;
        bool visible = true;
        CPE_DockControlBar* window = nullptr;
        bool detachable = false;
    };

    explicit CPE_PanelTabWnd(CPE_TabControlBar* bar);
    ~CPE_PanelTabWnd() override;

    void RecalcLayout();
    void InsertTab(
        CPE_DockControlBar* window, const QString& label, int position, int image, BOOL detachable);
    // Removes one tab without destroying its window.
    void RemoveTab(int index);
    void RemoveAllTabs();
    BOOL ShowTab(int index, BOOL show, BOOL recalc, BOOL activate);
    BOOL SetTabLabel(int index, const QString& label);
    BOOL SetTabIcon(int index, const QIcon& icon);
    BOOL SetTabImageIndex(int index, int imageIndex);
    BOOL SetActiveTab(int index);
    void SwapTabs(int first, int second);
    BOOL IsBottomTab(int index) const;
    void OnTabClick(int index, int* outFlag);
    void RecalcTabs();
    // Tears the tab's panel off into a floating bar of its own at the pointer; 0 (nothing
    // happens) for a strip with one tab or a tab that cannot be detached.
    BOOL StartTabDrag(int index, const QPoint& globalPos);
    // A single tab is always kept visible, whatever the flag.
    void HideSingleTab(BOOL flag);
    // Empties the tab list (the panels belong to their manager); the active index becomes -1.
    void CleanUp();
    // Keeps the scroll offset of the tab column within the tabs' height.
    void AdjustScroll();

    int GetTabsNum() const { return static_cast<int>(m_tabs.size()); }
    int GetVisibleTabsNum() const;
    int GetActiveTab() const { return m_active; }
    int FindTab(const CPE_DockControlBar* window) const;
    const Tab& TabAt(int index) const { return m_tabs.at(static_cast<std::size_t>(index)); }
    CPE_DockControlBar* GetTabWnd(int index) const;
    int TabAtPoint(const QPoint& pt) const;
    QRect ContentArea() const;
    int SavedActiveTab() const { return m_savedActive; }
    void SetSavedActiveTab(int index) { m_savedActive = index; }
    // The panel images (by image index), owned by the navigation panel manager.
    void SetImageList(const std::vector<QImage>* images) { m_images = images; }
    void SetPaneContainer(QWidget* container) { m_paneContainer = container; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void PlacePage(CPE_DockControlBar* window);
    QString TooltipOf(const QString& label, const CPE_DockControlBar* window) const;

    CPE_TabControlBar* m_bar;
    std::vector<Tab> m_tabs;
    int m_active = -1;
    QWidget* m_paneContainer = nullptr;
    int m_scrollOffset = 0;
    int m_totalHeight = 0;
    int m_pressed = -1;
    int m_dragged = -1;
    int m_savedActive = -1;
    int m_highlighted = -1;
    int m_nextToolId = 1;
    const std::vector<QImage>* m_images = nullptr;
};
