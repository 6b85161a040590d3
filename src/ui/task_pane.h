// CTaskPane: the docking pane at the right of a frame that shows one page of the registered
// task-pane tools at a time. Pages are made lazily on the first ShowPage; the caption carries a
// close button and, with two or more tools, a menu button that lists the pages.
#pragma once

#include "ui/ui_manager_services.h"

#include <QByteArray>
#include <QDockWidget>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <vector>

class CPE_UIMgrImpl;
class CPE_CloseButton;
class CReader_Menu;
class IReader_BarFrame;
class QLabel;

namespace qx::ui {
inline constexpr int kTaskPaneBarId = 59421;
inline constexpr int kTaskPaneMenuButtonTip = 5221;
inline constexpr int kTaskPaneMenuButtonKind = 25;
}  // namespace qx::ui

// The caption button that opens the pages menu.
class CCaptionMenuButton : public QToolButton {
public:
    explicit CCaptionMenuButton(QWidget* parent = nullptr);
    int Kind() const { return qx::ui::kTaskPaneMenuButtonKind; }
};

class CTaskPane : public QDockWidget, public IReader_TaskPane {
    Q_OBJECT

public:
    struct Page {
        QPointer<QWidget> window;
        QByteArray name;
        QString title;
        QString menuText;
        QString menuTooltip;
        int commandId = 0;
        IReader_TaskPaneToolHandler* handler = nullptr;
        CTaskPane* pane = nullptr;
    };

    CTaskPane(CPE_UIMgrImpl* uiMgr, IReader_BarFrame* frame, QWidget* parent = nullptr);
    ~CTaskPane() override;

    void AddPage(QWidget* window, const QByteArray& name, const QString& title,
        const QString& menuText, const QString& menuTooltip, int commandId,
        IReader_TaskPaneToolHandler* handler);
    void AddPageFromHandler(IReader_TaskPaneToolHandler* handler, int commandId);
    BOOL AddAllPages();
    int FindPage(const QByteArray& name) const;
    BOOL ActivatePage(int index);
    void RemoveAllPages();
    void ShowPagesMenu(QToolButton* button);
    // The caption's menu button (two or more tools registered), else null.
    CCaptionMenuButton* MenuButton() const { return m_menuButton; }
    CPE_CloseButton* CloseButton() const { return m_closeButton; }
    CReader_Menu* PagesMenu() const { return m_pagesMenu; }
    int CountPages() const { return static_cast<int>(m_pages.size()); }
    const Page* GetPage(int index) const;
    int ActivePageIndex() const { return m_active; }
    // The caption buttons again: the menu button only with two or more tools.
    void UpdateCaptionButtons();

    // ---- IReader_TaskPane ----
    QWidget* GetPaneWindow() override { return this; }
    QWidget* GetPageParentWindow() override { return m_client; }
    BOOL ShowPage(const QByteArray& pageName) override;
    QByteArray GetActivePageName() override;
    BOOL RemovePage(const QByteArray& pageName) override;
    void ShowPane(BOOL show) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tellPagesShown(BOOL show);
    void layoutActivePage();
    void removeAt(int index);

    CPE_UIMgrImpl* m_uiMgr;
    IReader_BarFrame* m_frame;
    std::vector<Page*> m_pages;
    int m_active = -1;
    CReader_Menu* m_pagesMenu = nullptr;
    int m_flag = 0;
    QWidget* m_client = nullptr;
    QWidget* m_caption = nullptr;
    QLabel* m_title = nullptr;
    CPE_CloseButton* m_closeButton = nullptr;
    CCaptionMenuButton* m_menuButton = nullptr;
};
