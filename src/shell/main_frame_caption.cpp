// The main frame's own caption: the grey band with the program icon, the title, the document
// tabs and three caption buttons, the borders around the client area, the hit test that moves
// and sizes the window, and the buttons that act when released over them.
#include "shell/main_frame.h"

#include "host/app_impl.h"
#include "shell/child_frame.h"
#include "shell/pdf_document.h"
#include "view/view.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

using namespace qx::shell::frame_metrics;

namespace {

// Draws and runs a window caption inside the client area of a QMainWindow. layoutCaption turns the
// current size, title and window state into rectangles for the band, borders, buttons, icon and
// title, and places the tab strip. Painting and mouse handling read the same rectangles, so what
// is drawn is what reacts. A left press stores the button under it, or starts a system move or
// resize by way of FrameHitTest; the release acts if it lands on the stored button. In full screen
// the rectangles are still computed, and drawsCaption keeps them from being painted or hit.
const QColor kBandColor(204, 204, 204);
const QColor kHotButtonColor(255, 0, 0);
const QColor kOutlineColor(198, 204, 209);
constexpr int kMinimizeImage = 568;
constexpr int kRestoreImage = 567;
constexpr int kMaximizeImage = 565;
constexpr int kCloseImage = 559;
constexpr int kProgramIcon = 3249;

// Takes right and bottom as exclusive edges, while QRect's two-point constructor takes the last
// pixel inside, hence the -1. fromEdges(0, 0, 10, 5) is 10 wide and 5 high.
QRect fromEdges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QImage programImage(int id)
{
    CPE_AppImpl* host = CPE_AppImpl::Get();
    return host ? host->LoadImageBitmap(nullptr, id) : QImage();
}

// layoutCaption measures the title with this font and PaintCaption draws with it. Two different
// fonts would make the title rectangle too narrow or too wide for its text.
QFont titleFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.2);
    font.setBold(true);
    return font;
}

// A button without its image: a plain glyph in black.
void drawGlyph(QPainter& p, const QRect& r, int button, bool maximized)
{
    const QRect g = QRect(0, 0, 10, 10);
    QRect box = g;
    box.moveCenter(r.center());
    p.setPen(QPen(Qt::black, 1));
    switch (button) {
    case CMainFrame::kMinimizeButton:
        p.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
        break;
    case CMainFrame::kMaximizeButton:
        p.drawRect(maximized ? box.adjusted(2, 0, 0, -2) : box);
        if (maximized)
            p.drawRect(box.adjusted(0, 2, -2, 0));
        break;
    default:
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
}

// The window edges that a sizing hit-test code moves; none for the others.
Qt::Edges edgesOf(int code)
{
    switch (code) {
    case HTTOP:
        return Qt::TopEdge;
    case HTTOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case HTLEFT:
        return Qt::LeftEdge;
    case HTRIGHT:
        return Qt::RightEdge;
    case HTBOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOM:
        return Qt::BottomEdge;
    case HTBOTTOMRIGHT:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

}  // namespace

namespace qx::shell {

// Splits the window into three rows and three columns and reads the code from a table. The result
// depends on the arguments alone; mousePressEvent passes the frame's own rect() and a point
// relative to the widget.
int FrameHitTest(const QRect& window, const QPoint& pt)
{
    const int left = window.left();
    const int top = window.top();
    // One past the last pixel, since QRect::right() would be one less. A window at 0 that is 1000
    // wide gives 1000, and the tests below compare with < right.
    const int right = window.left() + window.width();
    const int bottom = window.top() + window.height();
    const int d = kDialogFrame;
    enum { First, Middle, Last };
    const int row = pt.y() >= top && pt.y() < top + kCaptionRow ? First
        : pt.y() >= bottom - d && pt.y() < bottom               ? Last
                                                                : Middle;
    const int column = pt.x() >= left && pt.x() < left + d ? First
        : pt.x() >= right - d && pt.x() < right            ? Last
                                                           : Middle;
    static constexpr int kCodes[3][3] = {
        {HTTOPLEFT, HTTOP, HTTOPRIGHT},
        {HTLEFT, HTNOWHERE, HTRIGHT},
        {HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT},
    };
    // The middle of the top row is settled before the table is read, because it is where the
    // window is dragged. The corners of that row still come from the table.
    if (row == First && column == Middle)
        return pt.y() < top - kSizingBorderTop ? HTTOP : HTCAPTION;
    return kCodes[row][column];
}

}  // namespace qx::shell

bool CMainFrame::drawsCaption() const
{
    return !m_fullScreenFrame && !isFullScreen();
}

void CMainFrame::layoutCaption()
{
    const int w = width();
    const int h = height();
    const bool caption = drawsCaption();
    // The margins keep the main window's own layout clear of the band and of the 1-pixel outline.
    // Without a caption they fall to 0 and the content takes the whole window.
    setContentsMargins(
        caption ? 1 : 0, caption ? kBandHeight : 0, caption ? 1 : 0, caption ? 1 : 0);

    m_captionBand = QRect(0, 0, w, kBandHeight);
    m_borders[0] = fromEdges(0, 0, kFrameWidth + 1, h);
    m_borders[1] = fromEdges(w - kFrameWidth - 1, 0, w + 1, h);
    m_borders[2] = fromEdges(0, h - kFrameHeight - 1, w, h + 1);
    const int t = kFrameHeight / 2 + (kCaptionHeight - 13) / 2;
    // Buttons are 32 wide with 12 between them. At w = 1000 close spans 952 to 984, maximize 908
    // to 940 and minimize 864 to 896.
    const QRect close = fromEdges(w - 48, t, w - 16, t + kButtonSize);
    m_captionButtons[kCloseButton] = close;
    m_captionButtons[kMaximizeButton] = close.translated(-44, 0);
    m_captionButtons[kMinimizeButton] = close.translated(-88, 0);
    const int iconTop = std::max(0, (kBandHeight - kSmallIcon) / 2) + kFrameHeight;
    m_captionIcon = QRect(2 * kFrameWidth + 2, iconTop, kSmallIcon, kSmallIcon);
    const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(windowTitle());
    m_captionTitle =
        QRect(m_captionIcon.right() + 1 + 4, m_captionIcon.top(), titleWidth, kSmallIcon);

    if (!m_tabStrip || !m_column)
        return;
    // The document tabs sit in the band from 14 pixels right of the title; without a caption
    // (full screen) they go back atop the client area.
    const bool hidden = m_tabStrip->isHidden();
    if (caption) {
        if (m_tabStrip->parentWidget() != this) {
            m_column->removeWidget(m_tabStrip);
            m_tabStrip->setParent(this);
        }
        const int top = isMaximized() ? 0 : kFrameHeight;
        const int left = m_captionTitle.right() + 1;
        const int right = m_captionButtons[kMinimizeButton].left() - 4;
        // Set before the geometry, because setGeometry is limited by the widget's minimum and
        // maximum size, which the other branch may have left at another height.
        m_tabStrip->setFixedHeight(kBandHeight - top);
        // At w = 1000 the right limit is 864 - 4 = 860. A long title or a narrow window can push
        // left past it, and the width is then held at 0.
        m_tabStrip->setGeometry(left, top, std::max(0, right - left), kBandHeight - top);
        m_tabStrip->raise();
    } else if (m_tabStrip->parentWidget() == this) {
        m_tabStrip->setFixedHeight(CPE_CaptionTabStrip::kCaptionHeight);
        m_column->insertWidget(0, m_tabStrip);
    }
    // setParent hides a widget, so the state read before the move is put back here. A strip that
    // was hidden before stays hidden.
    m_tabStrip->setVisible(!hidden);
}

void CMainFrame::PaintCaption(QPainter& dc)
{
    if (!drawsCaption())
        return;
    layoutCaption();
    // Straight onto the window: the widget is painted double-buffered already.
    QPainter& p = dc;
    p.save();
    for (const QRect& r : {m_captionBand, m_borders[0], m_borders[1], m_borders[2]})
        p.fillRect(r, kBandColor);
    const bool maximized = isMaximized();
    // Indexed by button number, so the order must follow kMinimizeButton, kMaximizeButton,
    // kCloseButton.
    const int images[3] = {kMinimizeImage, maximized ? kRestoreImage : kMaximizeImage, kCloseImage};
    for (int b = kMinimizeButton; b <= kCloseButton; ++b) {
        const QRect& r = m_captionButtons[b];
        p.fillRect(r, b == m_hotButton ? kHotButtonColor : kBandColor);
        const QImage picture = programImage(images[b]);
        if (picture.isNull())
            drawGlyph(p, r, b, maximized);
        else
            p.drawImage(r.topLeft(), picture);
    }
    const QImage icon = programImage(kProgramIcon);
    if (!icon.isNull())
        p.drawImage(m_captionIcon, icon);
    p.setFont(titleFont());
    p.setPen(Qt::black);
    p.drawText(m_captionTitle, Qt::AlignCenter | Qt::TextSingleLine, windowTitle());
    p.setPen(QPen(kOutlineColor, 1));
    p.drawLine(0, m_captionBand.bottom(), width() - 1, m_captionBand.bottom());
    // drawRect with a 1-pixel pen reaches one pixel past the given width and height; the -1 keeps
    // the right and bottom lines inside the window. Drawn last, so the fills above cannot cover
    // it.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.restore();
}

void CMainFrame::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    QPainter dc(this);
    PaintCaption(dc);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutCaption();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A state change alters the margins, the restore image and the top of the tabs; a title change
    // moves the tabs' left edge.
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::WindowTitleChange) {
        layoutCaption();
        update();
    }
}

void CMainFrame::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    // The frame passes keyboard focus on to the active view and keeps the reason. Calling setFocus
    // on the frame, as ShowTaskPane(0) does, therefore ends in a view that is visible and enabled.
    if (CPE_ChildFrame* frame = ActiveChildFrame())
        if (QWidget* view = frame->GetView(); view && view->isVisible() && view->isEnabled())
            view->setFocus(event->reason());
}

QRect CMainFrame::CaptionButtonRect(int button) const
{
    return button >= kMinimizeButton && button <= kCloseButton ? m_captionButtons[button] : QRect();
}

int CMainFrame::CaptionButtonAt(const QPoint& pt) const
{
    // The rectangles exist in full screen too, so without this test a button that is not drawn
    // would react.
    if (!drawsCaption())
        return kNoCaptionButton;
    for (int b = kMinimizeButton; b <= kCloseButton; ++b)
        if (m_captionButtons[b].contains(pt))
            return b;
    return kNoCaptionButton;
}

void CMainFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !drawsCaption()) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    const QPoint pt = event->position().toPoint();
    // A press in the caption stops the active page window's auto-scroll.
    if (pt.y() < kCaptionHeight + kFrameWidth)
        if (CPE_ChildFrame* child = ActiveChildFrame())
            if (CPE_View* view = qx::shell::AsDocumentView(child->GetView()))
                view->StopAutoScroll();
    // Buttons are tested before the frame hit test, so a press on a button never starts a move or
    // a resize.
    m_pressedButton = CaptionButtonAt(pt);
    if (m_pressedButton != kNoCaptionButton)
        return;  // the button acts when released over it
    QWindow* window = windowHandle();
    const int code = qx::shell::FrameHitTest(rect(), pt);
    const Qt::Edges edges = edgesOf(code);
    if (code == HTCAPTION) {
        if (window)
            window->startSystemMove();
    } else if (edges) {
        if (window)
            window->startSystemResize(edges);
    } else {
        QMainWindow::mousePressEvent(event);
    }
}

void CMainFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared on any release, so a press that ends elsewhere cannot trigger a button later. Moving
    // off the button before letting go thus cancels it.
    const int pressed = std::exchange(m_pressedButton, kNoCaptionButton);
    if (event->button() != Qt::LeftButton || pressed == kNoCaptionButton ||
        CaptionButtonAt(event->position().toPoint()) != pressed) {
        QMainWindow::mouseReleaseEvent(event);
        return;
    }
    switch (pressed) {
    case kMinimizeButton:
        showMinimized();
        break;
    case kMaximizeButton:
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        break;
    default:
        close();
        break;
    }
}

void CMainFrame::mouseMoveEvent(QMouseEvent* event)
{
    const int hot = CaptionButtonAt(event->position().toPoint());
    // Repaints when the hot button changes, not on each move. Qt sends moves without a held button
    // only while mouse tracking is on.
    if (hot != m_hotButton) {
        m_hotButton = hot;
        update(m_captionBand);
    }
    QMainWindow::mouseMoveEvent(event);
}

void CMainFrame::leaveEvent(QEvent* event)
{
    // No further move arrives once the pointer is outside, so the highlight is cleared here.
    if (m_hotButton != kNoCaptionButton) {
        m_hotButton = kNoCaptionButton;
        update(m_captionBand);
    }
    QMainWindow::leaveEvent(event);
}

void CMainFrame::AddCaptionTab(CPE_ChildFrame* frame)
{
    if (!frame || !m_tabStrip)
        return;
    if (!m_tabStrip->Tabs().FindTab(frame))
        m_tabStrip->Tabs().AddTab(frame);
    RedrawTabs();
    update(m_captionBand);
}

void CMainFrame::OnChildActivated(CPE_ChildFrame* frame)
{
    if (!frame || !m_tabStrip)
        return;
    m_tabStrip->Tabs().Activate(frame);
    RedrawTabs();
    update(m_captionBand);
}
