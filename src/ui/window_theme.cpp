/*
 * Routes the events of themed widgets through chains of handler objects that paint backgrounds,
 * recolour controls, draw tabs or scroll tall dialogs. A map holds the newest object for a widget,
 * and each object links to the one hooked before it. One shared event filter looks up that first
 * object, which handles the event and usually passes it down the chain. A false result lets the
 * widget do its normal processing, while true stops it. The facades at the end create the handlers
 * on the heap, and the map deletes them when their widget is destroyed.
 */
#include "ui/window_theme.h"

#include "ui/ui_manager_impl.h"
#include "ui/visual_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace {

// The event being delivered, for CFX_SubClassWnd::Default.
thread_local QEvent* g_currentEvent = nullptr;

// The one event filter of every hooked widget: hands the event to the first object of its chain.
class SubClassFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        CFX_SubClassWnd* first = window ? CFX_SubClassWndMap::Instance().Lookup(window) : nullptr;
        if (!first)
            return false;
        // Handlers can cause further events to be delivered before they return, for example by
        // moving a child that is hooked too. Saving and restoring the pointer lets Default() in
        // the outer handler still find its own event afterwards.
        QEvent* saved = g_currentEvent;
        g_currentEvent = event;
        const bool taken = first->WindowProc(event);
        g_currentEvent = saved;
        return taken;
    }
};

SubClassFilter* subClassFilter()
{
    // One object can serve every widget because it keeps no state; the watched widget selects the
    // chain.
    static SubClassFilter* filter = new SubClassFilter;
    return filter;
}

QColor themedWindowColour()
{
    VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current();
    return theme ? theme->GetThemedWindowColor() : qx::ui::ThemePalette().themedWindowBackground;
}

QColor themedDialogColour()
{
    VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current();
    return theme ? theme->GetThemedDialogColor() : qx::ui::ThemePalette().themedDialog;
}

QColor themeTextColour()
{
    // The kit colour wins because a theme may have replaced it; the application palette is used
    // only if that colour is invalid.
    const QColor text = qx::ui::kitColors().windowText;
    return text.isValid() ? text : QApplication::palette().color(QPalette::WindowText);
}

// The control colour rule: static texts, edits and combo boxes, check boxes, radio buttons and
// group boxes take the theme's text colour over the dialog background; push buttons stay as
// they are.
void applyControlColours(QWidget* child)
{
    const bool text = qobject_cast<QLabel*>(child) || qobject_cast<QLineEdit*>(child) ||
        qobject_cast<QComboBox*>(child) || qobject_cast<QCheckBox*>(child) ||
        qobject_cast<QRadioButton*>(child) || qobject_cast<QGroupBox*>(child);
    // The property marks a child as done, so repeated polish events do not set its palette again.
    // It also means that the child keeps the colours it got the first time.
    if (!text || child->property("qx_themed_colours").toBool())
        return;
    child->setProperty("qx_themed_colours", true);
    // Starting from the child's own palette leaves its other roles, such as the edit background,
    // as they were.
    QPalette pal = child->palette();
    pal.setColor(QPalette::WindowText, themeTextColour());
    pal.setColor(QPalette::Window, themedDialogColour());
    child->setPalette(pal);
}

bool isDialogWindow(QWidget* window)
{
    return qobject_cast<QDialog*>(window) != nullptr;
}

// Paints the tabs of a themed tab widget's bar.
class TabBarPainter : public QObject {
public:
    using QObject::QObject;
    // Returning true for a paint event replaces the bar's own painting completely, so background,
    // tabs and labels must all be drawn here. With no theme installed the bar paints itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* bar = qobject_cast<QTabBar*>(watched);
        VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current();
        if (!bar || !theme || event->type() != QEvent::Paint)
            return false;
        QPainter p(bar);
        p.fillRect(bar->rect(), theme->Palette().tabControlBackground);
        const int current = bar->currentIndex();
        const QPoint cursor = bar->mapFromGlobal(QCursor::pos());
        // The active tab last, over its neighbours.
        std::vector<int> order;
        // With four tabs and tab 1 current, the order is 0, 2, 3, 1. With no current tab the index
        // is -1, and all tabs are drawn as inactive in plain order.
        for (int i = 0; i < bar->count(); ++i)
            if (i != current)
                order.push_back(i);
        if (current >= 0)
            order.push_back(current);
        for (int i : order) {
            const QRect r = bar->tabRect(i);
            const bool active = i == current;
            theme->DrawTab(&p, r, PDE_TabKind::WindowsTabControl, active, r.contains(cursor),
                bar->shape() == QTabBar::RoundedSouth);
            p.setPen(theme->GetTabLabelColor(active));
            p.setFont(active ? theme->BoldFont() : theme->RegularFont());
            p.drawText(r, Qt::AlignCenter, bar->tabText(i));
        }
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFX_SubClassWnd and the map

CFX_SubClassWndMap& CFX_SubClassWndMap::Instance()
{
    // Never destroyed, as the filter: windows still open at exit keep their objects through it
    // (a map destroyed among the static destructors would drop the only path to them).
    static CFX_SubClassWndMap* const map = new CFX_SubClassWndMap;
    return *map;
}

// Puts the object at the head of the chain, so the last one hooked sees events first. After
// linking A and then B, the map points to B and B's next is A. The object must not be in a chain
// already, because its m_next is overwritten; HookWindow unlinks it first.
void CFX_SubClassWndMap::Link(CFX_SubClassWnd* object, QWidget* window)
{
    CFX_SubClassWnd* first = Lookup(window);
    object->m_hwnd = window;
    object->m_next = first;
    m_map.insert(window, object);
    // The filter and the destroyed connection belong to the chain as a whole, so only its first
    // object sets them up.
    if (!first) {
        window->installEventFilter(subClassFilter());
        QObject::connect(window, &QObject::destroyed, subClassFilter(),
            [](QObject* gone) { Instance().WindowDestroyed(gone); });
    }
}

// The object must be hooked, since its window is used without a check. Removing the head moves the
// map entry to the next object, and removing the last one also takes off the filter and the
// connection. In a chain C, B, A, removing B only sets C's next to A.
void CFX_SubClassWndMap::Unlink(CFX_SubClassWnd* object)
{
    QWidget* window = object->m_hwnd;
    CFX_SubClassWnd* first = Lookup(window);
    if (first == object) {
        if (object->m_next) {
            m_map.insert(window, object->m_next);
        } else {
            m_map.remove(window);
            window->removeEventFilter(subClassFilter());
            QObject::disconnect(window, &QObject::destroyed, subClassFilter(), nullptr);
        }
    } else {
        for (CFX_SubClassWnd* it = first; it; it = it->m_next) {
            if (it->m_next == object) {
                it->m_next = object->m_next;
                break;
            }
        }
    }
    object->m_hwnd = nullptr;
    object->m_next = nullptr;
}

void CFX_SubClassWndMap::WindowDestroyed(QObject* window)
{
    // The QWidget part is gone already: the key is only compared, never used.
    const auto* key = static_cast<const QWidget*>(window);
    // The entry leaves the map before anything is deleted, so no lookup can reach a half-deleted
    // chain. Hooked objects must come from new, because this loop deletes them.
    CFX_SubClassWnd* object = m_map.take(key);
    while (object) {
        CFX_SubClassWnd* next = object->m_next;
        // With m_hwnd cleared, the destructor skips HookWindow and so does not try to unlink from
        // a widget that no longer exists.
        object->m_hwnd = nullptr;
        object->m_next = nullptr;
        delete object;
        object = next;
    }
}

CFX_SubClassWnd::~CFX_SubClassWnd()
{
    // In this destructor the call runs this class's HookWindow, not an override, because the
    // derived part is already gone.
    if (m_hwnd)
        HookWindow(nullptr);
}

// A widget hooks the object, moving it if it was hooked elsewhere; null detaches it, and does
// nothing if it was not hooked. Unlinking must come before linking, or the old chain would lose
// the objects behind this one.
BOOL CFX_SubClassWnd::HookWindow(QWidget* window)
{
    if (window) {
        if (m_hwnd)
            CFX_SubClassWndMap::Instance().Unlink(this);
        CFX_SubClassWndMap::Instance().Link(this, window);
    } else if (m_hwnd) {
        CFX_SubClassWndMap::Instance().Unlink(this);
    }
    return 1;
}

// The end of the chain answers false, which hands the event to the widget itself.
bool CFX_SubClassWnd::PassOn(QEvent* event)
{
    return m_next ? m_next->WindowProc(event) : false;
}

bool CFX_SubClassWnd::WindowProc(QEvent* event)
{
    return PassOn(event);
}

// Lets a handler forward the event in delivery without holding it. It continues behind this object
// rather than at the head of the chain, and returns false when no event is being delivered.
bool CFX_SubClassWnd::Default()
{
    return g_currentEvent ? PassOn(g_currentEvent) : false;
}

// ---------------------------------------------------------------------------------------------
// Themes

bool CReader_WndTheme::WindowProc(QEvent* event)
{
    QWidget* window = Window();
    switch (event->type()) {
    case QEvent::Paint: {
        // The background under the widget's own painting.
        QPainter p(window);
        if (m_dialog)
            p.fillRect(window->rect().adjusted(-10, 0, 10, 0), themedDialogColour());
        else
            p.fillRect(window->rect(), themedWindowColour());
        // The painter must be closed before passing on, as Qt allows one active painter per widget
        // and both later handlers and the widget's own paintEvent may open theirs.
        p.end();
        return PassOn(event);
    }
    // By the time a child is polished its constructor has finished, so the casts in
    // applyControlColours see its real class. At ChildAdded they could still see a plain QObject
    // or QWidget.
    case QEvent::ChildPolished:
        if (m_dialog)
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                applyControlColours(child);
        return PassOn(event);
    default:
        return PassOn(event);
    }
}

// Tracks the maximized state and colours child controls. Paint events are just passed on, so this
// handler does not fill the dialog's background itself.
bool CReader_DialogTheme::WindowProc(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // The rest of the chain sees the resize before the state is refreshed. Its result is
        // dropped, and the false below means the dialog still handles its own resize.
        PassOn(event);
        m_maximized = Window()->isMaximized();
        return false;
    case QEvent::WindowStateChange:
        m_maximized = Window()->isMaximized();
        return PassOn(event);
    case QEvent::ChildPolished:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            applyControlColours(child);
        return PassOn(event);
    default:
        return PassOn(event);
    }
}

BOOL CReader_TabCtrlTheme::HookWindow(QWidget* window)
{
    const BOOL result = CFX_SubClassWnd::HookWindow(window);
    // The tab bar is a separate widget whose paint events do not reach this chain, so it needs its
    // own filter. m_barPainter keeps a second hook from adding another, and the bar, as parent,
    // deletes the painter.
    if (auto* tabs = qobject_cast<QTabWidget*>(window); tabs && !m_barPainter) {
        if (QTabBar* bar = tabs->tabBar()) {
            auto* painter = new TabBarPainter(bar);
            bar->installEventFilter(painter);
            m_barPainter = painter;
        }
    }
    return result;
}

bool CReader_TabCtrlTheme::WindowProc(QEvent* event)
{
    QWidget* window = Window();
    VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current();
    if (event->type() != QEvent::Paint || !theme)
        return PassOn(event);
    // The theme paints the whole control; its own painting does not run.
    (void)m_value1;
    (void)m_value2;
    QPainter p(window);
    p.fillRect(window->rect(), theme->Palette().tabControlBackground);
    if (auto* tabs = qobject_cast<QTabWidget*>(window)) {
        // The frame starts at the bar's last pixel row: a bar at y 0 and 25 high puts the top at
        // 24. drawRect paints one pixel beyond the given width and height, so without the -1
        // adjustments the right and bottom lines would fall outside the widget.
        QRect pane = tabs->rect();
        if (QTabBar* bar = tabs->tabBar(); bar && bar->isVisible())
            pane.setTop(bar->geometry().bottom());
        p.setPen(theme->Palette().themePen);
        p.drawRect(pane.adjusted(0, 0, -1, -1));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The dialog scroll bar

int CReader_SubDialogScrollBarEx::NextPosition(int code, int pos, int page, int limit, int track)
{
    int next = pos;
    switch (code) {
    case qx::ui::kSbLineUp:
        next = pos - 1;
        break;
    case qx::ui::kSbLineDown:
        next = pos + 1;
        break;
    case qx::ui::kSbPageUp:
        next = pos - page;
        break;
    case qx::ui::kSbPageDown:
        next = pos + page;
        break;
    case qx::ui::kSbThumbPosition:
    case qx::ui::kSbThumbTrack:
        next = track;
        break;
    case qx::ui::kSbTop:
        next = 0;
        break;
    case qx::ui::kSbBottom:
        next = limit;
        break;
    default:
        break;
    }
    // With limit 80 and page 100, a page down from 30 gives 130 and is cut to 80, while a page up
    // gives -70 and becomes 0. The inner max keeps the upper bound from dropping below the lower
    // one, which std::clamp does not permit. Unknown codes keep the position.
    return std::clamp(next, 0, std::max(limit, 0));
}

CReader_SubDialogScrollBarEx::~CReader_SubDialogScrollBarEx()
{
    // The bar's handler captures this object, so the bar must not outlive it.
    delete m_bar.data();
}

// Needs a hooked dialog, and does nothing if the dialog with its frame fits the screen's available
// height. For a frame 1300 high on a work area of 1040, m_max becomes 1300 and m_page 1041.
void CReader_SubDialogScrollBarEx::Fit()
{
    QWidget* dialog = Window();
    if (!dialog)
        return;
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    const int workHeight = screen ? screen->availableGeometry().height() : 0;
    const int height = dialog->frameGeometry().height();
    if (workHeight <= 0 || height <= workHeight)
        return;
    m_max = height;
    m_page = workHeight + 1;
    m_pos = 0;
    auto* bar = new QScrollBar(Qt::Vertical, dialog);
    bar->setRange(0, Limit());
    bar->setPageStep(m_page);
    bar->setSingleStep(1);
    const int width = bar->sizeHint().width();
    bar->setGeometry(dialog->width() - width, 0, width, std::min(dialog->height(), workHeight));
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [this](int action) {
        // Actions not listed below keep this code, which Scroll ignores.
        int code = qx::ui::kSbEndScroll;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = qx::ui::kSbLineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = qx::ui::kSbLineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = qx::ui::kSbPageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = qx::ui::kSbPageUp;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = qx::ui::kSbTop;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = qx::ui::kSbBottom;
            break;
        case QAbstractSlider::SliderMove:
            code = qx::ui::kSbThumbTrack;
            break;
        default:
            break;
        }
        // When actionTriggered is emitted, sliderPosition already holds the new place but value
        // does not, so a drag must read sliderPosition.
        Scroll(code, m_bar ? m_bar->sliderPosition() : m_pos);
    });
    bar->show();
    bar->raise();
    m_bar = bar;
}

void CReader_SubDialogScrollBarEx::Scroll(int code, int trackPos)
{
    QWidget* dialog = Window();
    if (!dialog || code == qx::ui::kSbEndScroll || !HasScrollRange())
        return;
    const int next = NextPosition(code, m_pos, m_page, Limit(), trackPos);
    // Scrolling down makes delta negative and moves the content up: from 10 to 11, delta is -1 and
    // each child rises by one pixel.
    const int delta = m_pos - next;
    m_pos = next;
    if (m_bar) {
        // The bar is set even when the position did not change, so a slider pulled past the range
        // returns to it. Blocking signals keeps this correction from being announced as a value
        // change.
        const QSignalBlocker block(m_bar.data());
        m_bar->setValue(next);
    }
    if (delta == 0)
        return;
    // The content moves; the scroll bar stays in place.
    for (QObject* object : dialog->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Only direct children are moved, since deeper widgets travel with their parents. Children
        // that are windows have screen positions of their own and stay put.
        if (child && child != m_bar && !child->isWindow())
            child->move(child->x(), child->y() + delta);
    }
    dialog->update();
}

bool CReader_SubDialogScrollBarEx::WindowProc(QEvent* event)
{
    if (event->type() == QEvent::Wheel && HasScrollRange()) {
        // A usual wheel notch is 120, so 240 gives two line-ups of one pixel each, and 60 gives
        // none because the division drops the rest.
        const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        for (int i = 0; i < std::abs(steps); ++i)
            Scroll(steps > 0 ? qx::ui::kSbLineUp : qx::ui::kSbLineDown, m_pos);
        return PassOn(event);
    }
    return PassOn(event);
}

// ---------------------------------------------------------------------------------------------
// Facades

std::uint32_t CPDE_SkinTemeImpl::GetWindowBackground(QWidget* window)
{
    // Only the head of the chain is examined. With the default palette a general theme there gives
    // 0x00FBFBFB and a dialog theme 0x00FEFEFE; any other object, or none, gives 0.
    CFX_SubClassWnd* first = window ? CFX_SubClassWndMap::Instance().Lookup(window) : nullptr;
    if (dynamic_cast<CReader_WndTheme*>(first))
        return qx::ui::colorRef(themedWindowColour());
    if (dynamic_cast<CReader_DialogTheme*>(first))
        return qx::ui::colorRef(themedDialogColour());
    return 0;
}

int CPDE_SkinTemeImpl::ApplyTheme(QWidget* window)
{
    if (!window)
        return 0;
    CFX_SubClassWnd* theme = nullptr;
    // The order of the tests matters: dialogs come first, then tab widgets inside another window.
    // A tab widget that is itself a window gets the general theme.
    if (isDialogWindow(window))
        theme = new CReader_DialogTheme;
    else if (!window->isWindow() && qobject_cast<QTabWidget*>(window))
        theme = new CReader_TabCtrlTheme;
    else
        theme = new CReader_WndTheme(isDialogWindow(window));
    theme->SubclassWindow(window);
    window->update();
    return 1;
}

BOOL CReader_DialogScrollBar::AttachToDialog(QWidget* window)
{
    if (!window || !isDialogWindow(window))
        return 0;
    auto* scroller = new CReader_SubDialogScrollBarEx;
    // Hooking must come before Fit, which returns at once without a window. The result is 1 even
    // when the dialog fits and gets no bar.
    scroller->SubclassWindow(window);
    scroller->Fit();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The UI manager's theming objects, made once.

IReader_Theme* CPE_UIMgrImpl::GetTheme()
{
    // The manager keeps ownership of the object it returns, so callers must not delete it.
    if (!m_theme)
        m_theme = new CPDE_SkinTemeImpl;
    return m_theme;
}

IReader_DialogScrollBar* CPE_UIMgrImpl::GetDialogScrollBar()
{
    if (!m_dialogScrollBar)
        m_dialogScrollBar = new CReader_DialogScrollBar;
    return m_dialogScrollBar;
}

void CPE_UIMgrImpl::DestroyThemeObjects()
{
    // The casts go back to the concrete types created above. Clearing the pointers lets a later
    // request create new objects; handlers already hooked to windows are not touched, since the
    // map owns them.
    delete static_cast<CPDE_SkinTemeImpl*>(m_theme);
    m_theme = nullptr;
    delete static_cast<CReader_DialogScrollBar*>(m_dialogScrollBar);
    m_dialogScrollBar = nullptr;
}
