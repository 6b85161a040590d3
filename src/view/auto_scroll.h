// Automatic scrolling of a page window: AutoScrollController moves the pages every 50 ms (timer
// 0 of the window) until the end of the document, Esc or a click; Up and Down change the speed.
// CPE_TransparentWnd is the indicator the middle button shows: while it is shown the pages also
// move sideways.
#pragma once

#include "host/host_types.h"

#include <QImage>
#include <QRect>

class CPE_PageWindow;
class QPainter;

// The side of the indicator's square, in pixels.
inline constexpr int kAutoScrollIndicatorSize = 30;

class AutoScrollController {
public:
    explicit AutoScrollController(CPE_PageWindow* owner);

    // 0 when running; else sends the start event, picks the directions (unless kept) and starts
    // the timer.
    BOOL Start(BOOL keepDirections);
    BOOL Stop();
    BOOL Pause();
    // Esc stops, Up and Down change the speed; only while running. True when taken.
    BOOL HandleKey(int qtKey);
    // Up (1) slows a downward scroll and at last turns it upwards; Down (0) the other way.
    void ChangeSpeed(BOOL up);
    // The vertical direction turns around.
    BOOL Reverse();
    void ChooseDirection(BOOL horizontal);
    // The direction for scroll position p, laid-out size d and client size c of an axis.
    static int DirectionFor(BOOL horizontal, int p, int d, int c, int current);
    void ApplyDirections();
    // One timer tick.
    void Tick();

    CPE_PageWindow* owner = nullptr;
    int stepX = 2;
    int stepY = 2;
    int dirX = 0;   // 0 right, 1 left
    int dirY = 2;   // 2 down, 3 up
    int state = 0;  // 0 stopped, 1 paused, 2 running
};

class CPE_TransparentWnd {
public:
    virtual ~CPE_TransparentWnd() = default;
    // Draws the symbol at the square, white left transparent; nothing while hidden.
    virtual void Draw(QPainter& dc);
    virtual void Reserved(void*, int, int) {}
    // Places the square and notes the scroll positions.
    virtual void Init(const QRect& square, int scrollX, int scrollY);
    virtual BOOL HitTest(int x, int y) const;
    virtual int Reserved2() { return 0; }

    QRect GetRect() const { return m_rect; }
    // Empties the square (hidden).
    void Hide() { m_rect = QRect(); }
    BOOL IsShown() const { return !m_rect.isEmpty(); }
    // The 30 by 30 symbol on white.
    static QImage Symbol();
    // Copies src at the point with the pixels of the transparent colour left out.
    static void DrawTransparent(
        QPainter& dc, const QPoint& at, const QImage& src, QRgb transparent);

private:
    QRect m_rect;
    int m_scrollX = 0;
    int m_scrollY = 0;
    QImage m_bitmap;
};
