// The bar window of a module toolbar (CPE_ToolBar) and its split button (CPE_TBMenuBtn): an image
// part that runs the button's command and an arrow part that opens the module's menu or, without
// one, asks the module to show its own drop-down.
#pragma once

#include "host/host_types.h"

#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

class QMainWindow;
class QMenu;
class CPE_MiniFrame;
class CPE_UIMgrImpl;

namespace qx::ui {
inline constexpr int kSplitArrowWidth = 12;
inline constexpr int kSplitButtonBorder = 1;
}  // namespace qx::ui

class CPE_ToolBar : public QToolBar {
public:
    explicit CPE_ToolBar(QMainWindow* frame);
    ~CPE_ToolBar() override;

    // Takes the bar out of the frame's dock areas into a CPE_MiniFrame at that screen point.
    CPE_MiniFrame* FloatInMiniFrame(const QPoint& topLeft);
    // Back into the frame's top dock area; the floating frame goes.
    void DockInFrame();
    CPE_MiniFrame* MiniFrame() const;
    void setVisible(bool visible) override;

protected:
    // The frame offers the toolbars menu; the bar shows none of its own.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMainWindow> m_frame;
    QPointer<CPE_MiniFrame> m_miniFrame;
    bool m_floatPending = false;
};

class CPE_TBMenuBtn : public QToolButton {
public:
    // The module menu (null: the module serves the drop-down); `userButton` as the bar keeps it.
    CPE_TBMenuBtn(int commandId, int imageIndex, QMenu* moduleMenu, const QString& label,
        BOOL userButton, QWidget* parent = nullptr);

    void CopyFrom(const CPE_TBMenuBtn& source);
    // A click on the arrow part; 0 while a click is being handled.
    BOOL OnClick(QWidget* parentBar, BOOL delay);
    BOOL IsDropDownPressed() const { return m_dropDownPressed; }
    BOOL IsBusy() const { return m_busy; }
    // Runs the module's drop-down for this command on that bar window: 1 when the module was
    // called or the bar does not carry the button, 0 when there is no such button or nothing to
    // call.
    BOOL NotifyDropDown(QWidget* barWindow);

    int CommandId() const { return m_commandId; }
    int ImageIndex() const { return m_imageIndex; }
    QMenu* ModuleMenu() const { return m_menu; }
    void SetUIMgr(CPE_UIMgrImpl* mgr) { m_uiMgr = mgr; }
    bool IsHorizontalBar() const;
    QRect ArrowRect() const;
    QRect ImageRect() const;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_commandId;
    int m_imageIndex;
    BOOL m_userButton;
    BOOL m_busy;
    BOOL m_dropDownPressed = 0;
    QPointer<QMenu> m_menu;
    CPE_UIMgrImpl* m_uiMgr = nullptr;
};

// The bar action of a split button: the toolbar makes a CPE_TBMenuBtn for it and the action keeps
// the text, image, tooltip and state that the button shows.
class CPE_TBMenuBtnAction : public QWidgetAction {
public:
    CPE_TBMenuBtnAction(
        QObject* parent, int commandId, int imageIndex, QMenu* moduleMenu, CPE_UIMgrImpl* mgr);
    QMenu* ModuleMenu() const { return m_menu; }

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    int m_commandId;
    int m_imageIndex;
    QPointer<QMenu> m_menu;
    CPE_UIMgrImpl* m_uiMgr;
};
