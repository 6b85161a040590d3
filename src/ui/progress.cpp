/*
 * Runs a popup that reports progress while a long operation occupies the main thread. Create
 * builds and shows the label, bar and cancel button, and BeginModal disables the owner windows.
 * The operation then alternates SetPos with PumpMessages, which processes events with an
 * application-wide filter installed, so that Escape or a click on the button ends in OnCancel.
 * Cancelling sets m_stop and hides the popup, but the owners stay disabled until DestroyWindow,
 * which the destructor runs. CReader_UIProgressEx forwards to the popup through a guarded pointer,
 * since the popup can die first with its Qt parent.
 */
#include "ui/progress.h"

#include "host/app.h"
#include "ui/theme_renderer.h"
#include "ui/visual_manager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QRegion>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLabelId = 11;
constexpr int kBarId = 12;
constexpr int kCancelId = 10;
constexpr int kEdge = 2;  // system edge width and height
constexpr int kLayoutWidth = 320;
constexpr int kMaxLabelText = 511;
constexpr int kCancelImage = 406;

qx::ui::ProgressBarFactory& barFactory()
{
    // Built on the first call, so a factory can be installed even from another file's static
    // initialisation.
    static qx::ui::ProgressBarFactory factory;
    return factory;
}

// The window that owns a window: the window of its parent.
QWidget* ownerOf(const QWidget* window)
{
    QWidget* parent = window ? window->parentWidget() : nullptr;
    return parent ? parent->window() : nullptr;
}

// The theme's text colour when it reads on the background, else white or black, whichever
// stands out more (the theme's text and background colours are both dark).
QColor readableOn(const QColor& background, const QColor& text)
{
    const auto luma = [](const QColor& c) {
        return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    };
    // Luma runs from 0 to 1. Background 0.2 with text 0.7 differs by 0.5 and keeps the text
    // colour; background 0.2 with text 0.3 differs by 0.1 and gives white.
    if (std::abs(luma(background) - luma(text)) >= 0.45)
        return text;
    return luma(background) < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
}

void setCtrlId(QWidget* w, int id)
{
    w->setProperty("qx_ctrl_id", id);
}

}  // namespace

QProgressBar* qx::ui::makeBar(QWidget* parent, bool smooth)
{
    if (const auto& factory = barFactory()) {
        // A factory may return null, which falls through to the plain bar, so callers get a bar
        // either way.
        if (QProgressBar* bar = factory(parent, smooth))
            return bar;
    }
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(true);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setAlignment(Qt::AlignCenter);
    return bar;
}

qx::ui::ProgressBarFactory qx::ui::setProgressBarFactory(ProgressBarFactory factory)
{
    // The old factory is handed back so that the caller can reinstall it later.
    ProgressBarFactory previous = std::move(barFactory());
    barFactory() = std::move(factory);
    return previous;
}

// ---------------------------------------------------------------------------------------------
// CMyStatic

CMyStatic::CMyStatic(QWidget* parent)
    : QLabel(parent)
{
    const qx::ui::ThemeProgressColors colors = qx::ui::themeProgressColors();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, readableOn(colors.background, colors.text));
    pal.setColor(QPalette::Window, colors.background);
    setPalette(pal);
    // The label paints no background of its own; the fill from the popup's paintEvent shows
    // through.
    setAutoFillBackground(false);
    // Plain text keeps markup characters in a message literal.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// ---------------------------------------------------------------------------------------------
// CPE_ProgressCtrl

CPE_ProgressCtrl::CPE_ProgressCtrl(QWidget* parent, const QString& title, BOOL smooth,
    BOOL anchorToOwner, BOOL showCancel, IPDE_App* app)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_title(title)
    , m_anchorToOwner(anchorToOwner)
    , m_app(app)
{
    Create(parent, title, smooth, showCancel);
}

CPE_ProgressCtrl::~CPE_ProgressCtrl()
{
    DestroyWindow();
}

QWidget* CPE_ProgressCtrl::Owner() const
{
    return ownerOf(this);
}

BOOL CPE_ProgressCtrl::Create(QWidget* parent, const QString& title, BOOL smooth, BOOL showCancel)
{
    // Taken before the popup can receive the focus, so that DestroyWindow knows where to return
    // it.
    m_previousFocus = QApplication::focusWidget();
    setCursor(Qt::BusyCursor);
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPixelSize(16);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
    if (!parent)
        parent = QApplication::activeWindow();
    // The flags are passed again because setParent without them would turn the popup into an
    // embedded child widget.
    if (parent != parentWidget())
        setParent(parent, windowFlags());
    m_parent = parent;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(title);
    setGeometry(0, 0, 20, 20);
    // Mirrored when the owner's frame is laid out right to left.
    if (parent && parent->window()->layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);

    m_label = new CMyStatic(this);
    setCtrlId(m_label, kLabelId);
    m_bar = qx::ui::makeBar(this, smooth != 0);
    setCtrlId(m_bar, kBarId);
    m_cancel = new QToolButton(this);
    setCtrlId(m_cancel, kCancelId);
    // A click on the button must not take the keyboard focus from the popup.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_cancel->setAutoRaise(true);
    // The caption is painted beside the cross; the button carries it for accessibility.
    m_cancel->setAccessibleName(m_cancelCaption.trimmed());
    m_showCancel = showCancel;
    VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current();
    const QImage cross =
        theme ? theme->ImageLoader()(kCancelImage) : qx::ui::loadThemeImage(kCancelImage);
    const QSize imageSize = cross.isNull() ? QSize(16, 16) : cross.size();
    if (!cross.isNull()) {
        m_cancel->setIcon(QIcon(QPixmap::fromImage(cross)));
        m_cancel->setIconSize(imageSize);
    }
    // Layout reads this property to size the button, so it has to be set before the Layout call
    // below. Without an image the button is laid out for 16 by 16 pixels.
    m_cancel->setProperty("qx_image_size", imageSize);
    connect(m_cancel, &QToolButton::clicked, this, [this] { OnCancel(); });

    m_label->setFont(m_font);
    Layout(m_lineCount, kLayoutWidth);
    // ShowNoActivate does nothing until this flag is set. Placement comes after Layout because it
    // needs the final size, and before showing so that the popup doesn't appear at the origin
    // first.
    m_created = true;
    PlaceNearOwner();
    ShowNoActivate();
    return 1;
}

// Computes all geometry from the text height, the caption width and the image size. With width
// 320, text height 18 and a 16-pixel image, the label spans y 1 to 19, the button 20 to 38 and the
// bar 22 to 35, in a window of 292 by 50.
void CPE_ProgressCtrl::Layout(int lineCount, int width)
{
    const QFontMetrics fm(m_font);
    QString probe = QStringLiteral("M");
    for (int i = 1; i < lineCount; ++i)
        probe += QStringLiteral("\nM");
    const int textHeight = fm.boundingRect(QRect(0, 0, 0, 0), Qt::TextDontClip, probe).height();
    // Rectangles as left, top, right, bottom with exclusive right and bottom edges.
    const int tLeft = 1, tTop = 1, tRight = tLeft + width, tBottom = tTop + textHeight;
    // The button's left edge is set back by the width of the caption, not of the image. The bar
    // ends one pixel before that edge even when the button is hidden.
    const int c = fm.horizontalAdvance(m_cancelCaption + QStringLiteral("  ")) + 4 * kEdge;
    const QSize image = m_cancel->property("qx_image_size").toSize();
    const int bLeft = tRight - c, bTop = tBottom + 1, bRight = tRight - c + image.width() + 2,
              bBottom = tBottom + image.height() + 2;
    m_cancel->setVisible(m_showCancel != 0);
    const int pLeft = tLeft, pTop = bTop + kEdge, pRight = bLeft - 1, pBottom = bBottom - kEdge;

    const int w = (tRight - tLeft + 2) - 30;
    const int h = (tBottom - tTop) + 32;
    resize(w, h);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
    // The mask cuts the rounded corners from the window's size, so it must be rebuilt whenever the
    // size changes.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    // QRect built from two points includes both corners, hence the -1 on the exclusive right and
    // bottom edges.
    m_bar->setGeometry(QRect(QPoint(pLeft, pTop), QPoint(pRight - 1, pBottom - 1)));
    if (m_showCancel)
        m_cancel->setGeometry(QRect(QPoint(bLeft, bTop), QPoint(bRight - 1, bBottom - 1)));
    m_label->setGeometry(QRect(QPoint(tLeft, tTop), QPoint(tRight - 1, tBottom - 1)));
}

void CPE_ProgressCtrl::PlaceNearOwner()
{
    QWidget* anchor = Owner();
    // Without the flag the popup is placed by the owner's owner. If no anchor is found, it stays
    // where it is.
    if (!m_anchorToOwner)
        anchor = ownerOf(anchor);
    if (!anchor)
        return;
    const QRect a = anchor->frameGeometry();
    const int cw = width(), ch = height();
    const bool rtl = m_app && m_app->IsRightToLeftLanguage();
    // The popup ends 40 pixels from the anchor's right edge and 45 above its bottom. An anchor at
    // left 100 and 1000 wide puts a 292-pixel popup at x 768, or at 165 for a right-to-left
    // language.
    const int x = rtl ? a.left() + 65 : a.left() + a.width() - cw - 40;
    const int y = a.top() + a.height() - ch - 45;
    move(x, y);
}

void CPE_ProgressCtrl::ShowNoActivate()
{
    if (!m_created || isVisible())
        return;
    show();
    // Paints at once, since the running operation may not return to the event loop for a while.
    repaint();
}

BOOL CPE_ProgressCtrl::BeginModal(const QString& title, BOOL smooth)
{
    // Title and smoothness count only when the popup still has to be created.
    if (!m_created)
        Create(QApplication::activeWindow(), title, smooth, 1);
    QWidget* last = this;
    // Climbs to the outermost owner reachable through enabled windows. Disabling that one also
    // disables the windows parented below it, and a window that was already disabled is left
    // alone, so DestroyWindow won't enable it by mistake.
    for (QWidget* next = ownerOf(last); next && next->isEnabled(); next = ownerOf(last))
        last = next;
    m_disabledWindow = last;
    last->setEnabled(false);
    // Has to follow the disabling, which reaches the popup as a descendant; Qt lets a child window
    // be enabled while its parent stays disabled.
    setEnabled(true);
    m_modal = 1;
    return 1;
}

void CPE_ProgressCtrl::SetText(const QString& text)
{
    if (!m_created)
        return;
    const int current = m_label->text().trimmed().length();
    const int d = current - static_cast<int>(text.length());
    QString shown = text;
    // A shorter text is padded with blanks. Going from 30 characters to 10 gives d = 20 and 82
    // trailing spaces. The current length is taken trimmed, so earlier padding doesn't add up.
    if (d > 0)
        shown += QString(2 * (d + 21), QLatin1Char(' '));
    m_label->setText(shown.left(kMaxLabelText));
}

void CPE_ProgressCtrl::SetRange(int min, int max, int step)
{
    if (!m_created)
        return;
    m_bar->setRange(min, max);
    // The limits are kept here as well because SetPos derives the percentage from them.
    m_max = max;
    m_min = min;
    m_step = step;
}

int CPE_ProgressCtrl::SetPos(int pos)
{
    if (!m_created)
        return m_pos;
    ShowNoActivate();
    m_pos = pos;
    // Rounds to the nearest percent: position 33 in 0 to 200 gives 16.5 + 0.5 = 17. An empty or
    // reversed range gives 0 instead of dividing by zero.
    const int percent =
        m_max > m_min ? static_cast<int>((pos - m_min) * 100.0 / (m_max - m_min) + 0.5) : 0;
    // The title changes only with the whole percentage. m_lastPercent starts at 0, so the bare
    // title stays until another percentage is reached.
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        setWindowTitle(QStringLiteral("%1 [%2%]").arg(m_title).arg(percent));
    }
    // The bar keeps the position within its range. It repaints itself at once on a change, so
    // a loop of many steps moves it at most every 40 ms; the next pump shows the last position.
    if (!m_lastBar.isValid() || m_lastBar.elapsed() >= 40 || pos <= m_bar->minimum() ||
        pos >= m_bar->maximum())
        showPos();
    return 0;
}

void CPE_ProgressCtrl::showPos()
{
    // The clamped value is needed because QProgressBar ignores a value outside its range.
    m_bar->setValue(GetPos());
    m_bar->update();
    m_lastBar.start();
}

int CPE_ProgressCtrl::GetPos() const
{
    // QProgressBar keeps its maximum at or above its minimum, as std::clamp requires.
    return m_created ? std::clamp(m_pos, m_bar->minimum(), m_bar->maximum()) : 0;
}

void CPE_ProgressCtrl::PumpMessages(BOOL escAllowed)
{
    // Handlers run by the event loop may call back into this method; the nested call returns at
    // once.
    if (!m_created || m_pumping)
        return;
    // Escape is a key event, so a modal popup claims the focus before events are processed.
    if (m_modal && !hasFocus())
        setFocus();
    if (m_stop)
        return;
    m_escAllowed = escAllowed != 0;
    m_pumping = true;
    // Event handlers can delete the popup. After each dispatch the guarded pointer is tested
    // before any member is touched; Qt drops the filter of a deleted object by itself.
    QPointer<CPE_ProgressCtrl> self(this);
    qApp->installEventFilter(this);
    // A loop that pumps once per item would spend its time repainting: with an interval the
    // event loop runs in full at most that often, keys posted meanwhile are still seen at once.
    if (m_pumpInterval <= 0 || !m_lastPump.isValid() || m_lastPump.elapsed() >= m_pumpInterval) {
        // Catches up with a position that SetPos held back under its 40 ms limit.
        if (m_bar->value() != GetPos())
            showPos();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!self)
            return;
        m_lastPump.start();
    } else {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::KeyPress);
        if (!self)
            return;
    }
    qApp->removeEventFilter(this);
    m_pumping = false;
}

bool CPE_ProgressCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // One key press can pass an application filter several times on its way through window and
    // widgets; the m_stop test lets only the first pass cancel.
    if (m_pumping && !m_stop) {
        if (event->type() == QEvent::KeyPress && m_escAllowed &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            OnCancel();
        } else if (event->type() == QEvent::MouseButtonRelease && m_modal &&
            m_cancel->isVisible()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Compared in global coordinates because the release may be addressed to another
            // widget.
            const QRect button(m_cancel->mapToGlobal(QPoint(0, 0)), m_cancel->size());
            if (mouse->button() == Qt::LeftButton &&
                button.contains(mouse->globalPosition().toPoint()))
                OnCancel();
        }
    }
    // The event isn't consumed, so its receiver still gets it after a cancel.
    return QWidget::eventFilter(watched, event);
}

void CPE_ProgressCtrl::OnCancel()
{
    m_stop = 1;
    if (isVisible())
        hide();
    if (QWidget* owner = Owner()) {
        owner->raise();
        owner->activateWindow();
    }
}

int CPE_ProgressCtrl::Stop(int cancel)
{
    // With 0 only the flag is set: the popup stays visible, and PumpMessages stops processing
    // events.
    if (cancel)
        OnCancel();
    else
        m_stop = 1;
    return 1;
}

void CPE_ProgressCtrl::DestroyWindow()
{
    // Makes a repeated call harmless, such as an explicit one followed by the destructor's.
    if (!m_created)
        return;
    if (m_pumping)
        qApp->removeEventFilter(this);
    m_pumping = false;
    // Enabling comes before the focus is returned below, because Qt ignores setFocus on a disabled
    // widget.
    if (m_modal) {
        m_modal = 0;
        if (m_disabledWindow)
            m_disabledWindow->setEnabled(true);
    }
    hide();
    m_created = false;
    // The window that had the keys gets them back, also where no window manager hands them on
    // when this window goes.
    if (m_previousFocus) {
        QWidget* window = m_previousFocus->window();
        if (window && window->isVisible() && !window->isActiveWindow())
            window->activateWindow();
        m_previousFocus->setFocus();
    }
}

void CPE_ProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), qx::ui::themeProgressColors().background);
}

// ---------------------------------------------------------------------------------------------
// CReader_UIProgressEx

CReader_UIProgressEx::CReader_UIProgressEx(PDE_HWND parent, int showCancel, IPDE_App* app)
{
    QWidget* owner = parent;
    // With neither a parent nor an application, Create falls back to the active window.
    if (!owner && app)
        owner = app->GetMainWindowHandle();
    m_window = new CPE_ProgressCtrl(owner, QStringLiteral("Progress"), 0, 1, showCancel, app);
    m_window->BeginModal(QStringLiteral("Progress"), 0);
}

CReader_UIProgressEx::~CReader_UIProgressEx()
{
    // Deleting runs DestroyWindow, which enables the owners. The pointer is null if the popup went
    // with its parent, and deleting null does nothing.
    delete m_window.data();
}

void CReader_UIProgressEx::SetText(const QString& text)
{
    if (m_window)
        m_window->SetText(text);
}

void CReader_UIProgressEx::SetRange(int min, int max)
{
    if (m_window)
        m_window->SetRange(min, max, 1);
}

void CReader_UIProgressEx::SetPos(int pos)
{
    if (m_window)
        m_window->SetPos(pos);
}

void CReader_UIProgressEx::PumpMessages()
{
    // Escape is allowed here even when the cancel button is hidden.
    if (m_window)
        m_window->PumpMessages(1);
}

void CReader_UIProgressEx::SetPumpInterval(int ms)
{
    if (m_window)
        m_window->SetPumpInterval(ms);
}

int CReader_UIProgressEx::IsCancelled()
{
    // A vanished popup counts as cancelled, so a loop that polls this ends. The result is also 1
    // after Finish, whichever argument it had.
    return m_window ? m_window->IsStopped() : 1;
}

int CReader_UIProgressEx::GetPos()
{
    return m_window ? m_window->GetPos() : 0;
}

int CReader_UIProgressEx::Finish(int cancel)
{
    if (m_window)
        m_window->Stop(cancel);
    return 1;
}
