// The document tabs of the main frame's title bar: one CPE_Tab per document window, laid out in
// one row, with the tab under the mouse and the active tab drawn apart; a press switches
// documents, a press on the active tab's close box asks its window to close. A tab goes only
// when its window is gone (a window may refuse to close).
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;
class QToolButton;

// A document window as its tab sees it.
class IPE_TabDocWindow {
public:
    virtual ~IPE_TabDocWindow() = default;
    // The text its tab shows, and the tooltip of the tab.
    virtual QString GetTabTitle() = 0;
    virtual QString GetTabToolTip() = 0;
};

// What the tabs ask of the frame that shows them.
class IPE_CaptionTabsHost {
public:
    virtual ~IPE_CaptionTabsHost() = default;
    // Shows the window and brings it to the top: the user switched to its tab.
    virtual void ShowTabWindow(IPE_TabDocWindow* window) = 0;
    // Asks the window to close (it may refuse).
    virtual void CloseTabWindow(IPE_TabDocWindow* window) = 0;
    // Draws the tabs again at once.
    virtual void RedrawTabs() = 0;
    // The tab's context menu at a screen point (right click on the tab).
    virtual void ShowTabMenu(IPE_TabDocWindow* window, const QPoint& screenPt)
    {
        (void)window;
        (void)screenPt;
    }
};

class CPE_Tab {
public:
    enum State { Normal = 0, Hot = 1, Active = 2 };

    QRect rect;       // in the host's coordinates
    QRect closeRect;  // the right part that acts as the close box
    int state = Active;
    IPE_TabDocWindow* window = nullptr;
    QString title;
};

class CPE_TabList {
public:
    explicit CPE_TabList(IPE_CaptionTabsHost* host);
    ~CPE_TabList();
    CPE_TabList(const CPE_TabList&) = delete;
    CPE_TabList& operator=(const CPE_TabList&) = delete;

    // Tab width and height, start x, top y, the frame's width and its caption height.
    void SetLayoutValues(
        int width, int height, int startX, int top, int frameWidth, int captionHeight);
    // Where the row must end (exclusive); a row that does not fit narrows its tabs down to
    // kMinTabWidth, then scrolls so that the active tab is whole. No limit by default.
    void SetRowRight(int right) { m_rowRight = right; }
    int RowRight() const { return m_rowRight; }
    // Scrolls the row by `dx` pixels (kept within the row), as the wheel does.
    void Scroll(int dx);
    int Offset() const { return m_offset; }
    // Whether the row is wider than its room, and whether it can scroll towards its start
    // (left) or its end.
    bool Overflows() const;
    bool CanScrollLeft() const { return m_offset < 0; }
    bool CanScrollRight() const;
    int TabWidth() const { return m_tabWidth; }
    static constexpr int kMinTabWidth = 96;
    // A new active tab for the window, titled by it; the previously active tab becomes normal.
    void AddTab(IPE_TabDocWindow* window);
    // The window's tab becomes the active one.
    void Activate(IPE_TabDocWindow* window);
    // The window is gone: its tab too, and the row is laid out again.
    void RemoveTab(IPE_TabDocWindow* window);
    // Every tab takes its window's title again.
    void UpdateTitles();
    void Layout();
    // Every tab in list order; nothing for an empty list.
    void DrawAll(QPainter& painter) const;
    // True when a hover state changed (the host then redraws).
    bool OnMouseMove(const QPoint& pt);
    void OnMouseLeave();
    void OnLButtonDown(const QPoint& pt);

    int Count() const { return int(m_tabs.size()); }
    CPE_Tab* At(int index) const;
    CPE_Tab* FindTab(const IPE_TabDocWindow* window) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int StartX() const { return m_startX; }
    int Top() const { return m_top; }
    int FrameWidth() const { return m_frameWidth; }
    int CaptionHeight() const { return m_captionHeight; }

private:
    void drawTab(QPainter& painter, const CPE_Tab& tab) const;
    // The offset kept within the row, moved when needed so that the tab at `index` is whole.
    void clampOffset(int index);
    void placeTabs();

    IPE_CaptionTabsHost* m_host;
    std::vector<std::unique_ptr<CPE_Tab>> m_tabs;
    int m_width = 248;
    int m_height = 32;
    int m_startX = 140;
    int m_top = 1;
    int m_frameWidth = 1200;
    int m_captionHeight = 33;
    int m_offset = 0;
    int m_rowRight = 1 << 30;
    int m_tabWidth = 248;  // the width in use: m_width, or less in a narrow row
    QImage m_closeGlyph;   // 14 x 14
    QFont m_font;
};

// The strip across the top of the frame's client area that shows the tabs for as long as the
// frame does not draw its own caption.
class CPE_CaptionTabStrip : public QWidget {
public:
    static constexpr int kCaptionHeight = 33;
    static constexpr int kTabWidth = 168;

    CPE_CaptionTabStrip(IPE_CaptionTabsHost* host, QWidget* parent = nullptr);
    CPE_TabList& Tabs() { return m_tabs; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void setLayoutValues();
    // A row wider than the strip gets two arrows at its right end that scroll it a tab at a
    // time; they go when the row fits again.
    void placeArrows();

    IPE_CaptionTabsHost* m_host;
    CPE_TabList m_tabs;
    QToolButton* m_scrollLeft = nullptr;
    QToolButton* m_scrollRight = nullptr;
};
