// CPE_MiniFrame: the floating frame of a module toolbar: a frameless tool window that paints its
// own caption (the theme's caption, the title with an ellipsis before the close button) above
// the floated bar, with a close button, and turns translucent while it is dragged.
#pragma once

#include "host/host_types.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace qx::ui {
inline constexpr int kMiniFrameDragAlpha = 150;
inline constexpr int kMiniFrameCaptionHeight = 18;
inline constexpr int kMiniFrameBorder = 3;
inline constexpr int kCloseButtonTip = 6091;
// Whether a screen of that colour depth shows a dragged frame translucent.
bool TranslucentDragOnDepth(int bitsPerPixel);
}  // namespace qx::ui

// The close button of the frame's caption.
class CPE_CloseButton : public QToolButton {
public:
    explicit CPE_CloseButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CPE_MiniFrame : public QWidget {
public:
    explicit CPE_MiniFrame(QWidget* parent = nullptr);

    // The floated window (a toolbar) goes under the caption; the frame takes its title.
    void SetContent(QWidget* content);
    QWidget* Content() const { return m_content; }
    CPE_CloseButton* CloseButton() const { return m_close; }

    QRect CaptionRect() const;
    // The caption left for the title: from the left border to the close button, 2 pixels in on
    // each side and 3 pixels off the bottom.
    QRect CaptionTextRect() const;
    // The title as the caption shows it in that width (an ellipsis at the end when too long).
    QString ShownTitle() const;

    // The frame's drag started (true) or ended: translucent while dragged on screens deeper than
    // 8 bits per pixel, opaque otherwise.
    void SetDragMode(bool dragging);
    bool IsDragging() const { return m_dragging; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void layoutChildren();

    QPointer<QWidget> m_content;  // cleared when it is deleted or leaves the frame
    CPE_CloseButton* m_close = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
