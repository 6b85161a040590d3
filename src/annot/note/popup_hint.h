// The hover hint of comments and form fields: a small box with a title line and a text, shown
// beside the cursor as a child window of the page window. IPopup_Hint is what callers drive;
// CreatePopupHint makes one and DestroyPopupHint frees it.
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CPWL_Label;
class IPDE_App;

class IPopup_Hint {
public:
    virtual ~IPopup_Hint() = default;
    // Lays the hint out and shows it (1) or hides it (0).
    virtual void Show(BOOL show) = 0;
    // The parent's client point where the next show puts the hint's top-left corner.
    virtual void SetPosition(const QPoint& point) = 0;
    // Trailing white space is dropped.
    virtual void SetText(const QString& text) = 0;
    // A title longer than 30 characters keeps its first 30 and "...".
    virtual void SetTitle(const QString& title) = 0;
    virtual void Reserved() {}
    virtual void SetRightToLeft(BOOL rtl) = 0;
};

// Where a hint's parts go, in the hint window's pixels (x0 left, y0 top, x1 right, y1 bottom);
// an empty window size when there is nothing to show.
struct PopupHintLayout {
    qx::pdfcore::IntRect titleBox;
    qx::pdfcore::IntRect textBox;
    QPoint origin;  // the window's top-left corner in the parent's client pixels
    int width = 0;
    int height = 0;
};

// The window of a title of `titleSize` and a text of `textSize` (content sizes, zero for an empty
// part), shown at `position` inside a parent client area `client` wide and high.
PopupHintLayout LayoutPopupHint(
    const QSize& titleSize, const QSize& textSize, const QPoint& position, const QSize& client);

class CPopup_Hint_Wnd : public QWidget {
public:
    CPopup_Hint_Wnd(IPDE_App* app, QWidget* parent);
    ~CPopup_Hint_Wnd() override;

    void SetTitle(const QString& title);
    void SetText(const QString& text);
    void SetRightToLeft(bool rtl);
    void SetShowPosition(const QPoint& point) { m_position = point; }
    // False (and hidden) when neither label has words.
    bool ShowHint();
    void HideHint();

    const PopupHintLayout& GetLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CPWL_Label* makeLabel(bool multiLine);

    IPDE_App* m_app;
    std::unique_ptr<CPWL_Label> m_title;
    std::unique_ptr<CPWL_Label> m_text;
    PopupHintLayout m_layout;
    QPoint m_position;
    QPoint m_lastMove;
};

class CPopup_Hint final : public IPopup_Hint {
public:
    CPopup_Hint(IPDE_App* app, PDE_HWND parent);
    ~CPopup_Hint() override;

    void Show(BOOL show) override;
    void SetPosition(const QPoint& point) override;
    void SetText(const QString& text) override;
    void SetTitle(const QString& title) override;
    void SetRightToLeft(BOOL rtl) override { m_rtl = rtl != 0; }

    QString GetTitle() const { return m_title; }
    QString GetText() const { return m_text; }
    QPoint GetPosition() const { return m_position; }
    bool IsRightToLeft() const { return m_rtl; }
    bool IsVisible() const;
    // The hint window; null until first needed or when it cannot be made.
    CPopup_Hint_Wnd* GetWindow() const { return m_wnd; }

private:
    CPopup_Hint_Wnd* window();

    PDE_HWND m_parent;
    QPointer<CPopup_Hint_Wnd> m_wnd;  // owned; a child of the parent window
    IPDE_App* m_app;
    QString m_title;
    QString m_text;
    QPoint m_position;
    bool m_rtl = false;
};

// A hint over the page window `parent`; null when it cannot be made.
CPopup_Hint* CreatePopupHint(IPDE_App* app, PDE_HWND parent);
// Destroys the hint's window and the hint; null is ignored.
void DestroyPopupHint(CPopup_Hint* hint);
