// CPDE_TextAnnotTextTypeList: the window of the "Note Type" page that hosts the icon list widget:
// it paints the widget, hands it mouse and key input in widget space (y up from the window's
// bottom) and keeps its own scroll bar in step with the widget's scroll position.
#pragma once

#include "widgets/wnd.h"

#include <QWidget>

#include <cstdint>

class CPWL_IconList;
class IPDE_App;
class IPWL_IconList_Notify;
class QScrollBar;

using COLORREF = std::uint32_t;

class CPDE_TextAnnotTextTypeList : public QWidget, public IPWL_Provider {
public:
    static constexpr int kScrollBarId = 23038;
    static constexpr int kIconCount = 15;

    CPDE_TextAnnotTextTypeList(IPDE_App* app, IPWL_IconList_Notify* owner, QWidget* parent);
    ~CPDE_TextAnnotTextTypeList() override;

    // ---- IPWL_Provider ----
    PWL_Matrix GetWindowMatrix(void* attachedData) override;
    QString LoadPopupMenuString(CPWL_Wnd*, std::int32_t) override { return {}; }

    void EnableNotify(bool enable);
    void SetSelect(int index);
    // An item above the visible part comes to the top edge, one below it to the bottom edge.
    void SetTopItem(int index);
    void SetIconFillColor(COLORREF color);
    void EnableList(bool enable);

    CPWL_IconList* GetIconList() const { return m_list; }
    QScrollBar* GetScrollBar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createList();
    // The widget's width: the client less the scroll bar's.
    PWL_FloatRect listRect() const;
    PWL_FloatPoint toWidget(const QPointF& point) const;
    void onScroll(int action);
    void syncScrollBar();

    IPDE_App* m_app;
    IPWL_IconList_Notify* m_owner;
    CPWL_IconList* m_list = nullptr;
    QScrollBar* m_bar = nullptr;
};
