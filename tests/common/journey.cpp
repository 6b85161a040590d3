/*
 * Plays a person at the program: it finds things by the text they show, checks that they can be
 * reached on screen, and sends mouse and key events to the window. A name goes through Locate,
 * which gathers the parts of the visible widgets with partsOf, compares them with matches and asks
 * Obstacle what is in the way; the point found goes to Mouse, which asks again before it sends
 * anything. Keys go to the window chosen by keyWindow. Start comes before the steps that need the
 * main window, and a window watch must be set before the action that opens the window. Keys held
 * down are kept for the whole program, and ResetInput releases them at both ends of a journey.
 */
#include "journey.h"

#include "ui/caption_tabs.h"

#include "navigation/thumbnails/thumb_view.h"
#include "shell/button_strip.h"
#include "shell/main_frame.h"
#include "shell/tool_pane_page.h"
#include "ui/goto_page_box.h"
#include "ui/panel_tab.h"
#include "ui/tool_pane.h"
#include "view/page_wnd.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <cstdlib>
#include <unistd.h>

namespace qx::test {

namespace {

// Logical sizes. With the main window at (0,0), 320 pixels remain free to its right and 100 below
// it.
constexpr QSize kScreen(1600, 1000);
constexpr QSize kMainWindow(1280, 900);

// The offscreen screen of a journey program is larger than the main window, so that "on screen"
// means something. Set before the application object exists.
const bool kScreenConfigured = [] {
    // A platform named in the environment, other than plain "offscreen", is left as it is, so a
    // run on a real display keeps that display.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return false;
    // Under QT_SCALE_FACTOR the screen has that many more device pixels, so that it holds the
    // same logical screen as at scale 1.
    bool scaled = false;
    // An unset variable fails the conversion and counts as 1, as does a value outside 0 to 8. The
    // test is written as a negation so that NaN is turned away too. A scale of 1.5 gives a screen
    // of 2400 x 1500 device pixels.
    double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&scaled);
    if (!scaled || !(scale > 0 && scale <= 8))
        scale = 1;
    // One file a user and scale, shared by the journey programs (they describe the same screen).
    const QString path = QDir::temp().filePath(scale == 1
            ? QStringLiteral("qx-journey-screen-%1.json").arg(::getuid())
            : QStringLiteral("qx-journey-screen-%1-x%2.json").arg(::getuid()).arg(scale));
    const QByteArray screen =
        QStringLiteral("{\"screens\": [{\"name\": \"journey\", \"x\": 0, \"y\": 0, "
                       "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                       "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
            .arg(qRound(kScreen.width() * scale))
            .arg(qRound(kScreen.height() * scale))
            .toUtf8();
    // A file that already holds these bytes is not written again; in the usual case programs
    // starting together just read it.
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != screen) {
        existing.close();
        QSaveFile file(path);  // written beside and renamed over: programs start side by side
        if (!file.open(QIODevice::WriteOnly) || file.write(screen) != screen.size() ||
            !file.commit())
            return false;
    }
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit().constData(), 1);
    return true;
}();

QString describe(const QWidget* w)
{
    // Accepts null, so the failure messages can pass on whatever pointer they hold.
    if (!w)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    if (w->isWindow() && !w->windowTitle().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(w->windowTitle());
    return name;
}

// The texts a widget shows itself by (text, title, tooltip, accessible name).
QStringList ownTexts(const QWidget* w)
{
    QStringList out;
    // The text a widget draws comes first in the list. VisibleTexts and TextOf read the front
    // entry and depend on this order.
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        out << b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        out << l->text();
    else if (auto* e = qobject_cast<const QLineEdit*>(w))
        out << e->text() << e->placeholderText();
    else if (auto* c = qobject_cast<const QComboBox*>(w))
        out << c->currentText();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        out << g->title();
    out << w->toolTip() << w->accessibleName();
    // With empty texts gone, a button without a label has its tooltip or accessible name at the
    // front, and can still be found by it.
    out.removeAll(QString());
    return out;
}

// A text matches as a whole or by one of its lines (a tooltip shows "description\nname").
bool matches(const QStringList& texts, const QString& what)
{
    // The comparison is exact and minds case; a part of a text does not match. The texts go
    // through Plain but the name searched for does not, so callers pass "Open", not "&Open".
    for (const QString& t : texts) {
        if (Journey::Plain(t) == what)
            return true;
        if (t.contains(QLatin1Char('\n')))
            for (const QString& line : t.split(QLatin1Char('\n')))
                if (Journey::Plain(line) == what)
                    return true;
    }
    return false;
}

// The parts of a widget a person points at: the widget itself, and the entries of menus and menu
// bars, the tabs of tab bars, the rows of item views and the buttons the tool pane draws.
struct Part {
    QWidget* widget;
    // In the coordinates of widget, as are the points that Mouse takes.
    QRect rect;
    QStringList texts;
    // The state of the part alone; Locate also asks whether the widget is enabled.
    bool enabled;
};

// Appends the parts inside a widget before the widget itself, because Locate takes the first match
// that can be reached: the text of a tab wins over a tooltip of the whole bar. Menus and menu bars
// return early and offer just their entries. The other kinds go on to the last line, except check
// boxes and radio buttons with a visible click area, which return with that area alone.
void partsOf(QWidget* w, QList<Part>& out)
{
    if (auto* menu = qobject_cast<QMenu*>(w)) {
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                out.append({w, menu->actionGeometry(a), {a->text(), a->toolTip()}, a->isEnabled()});
        return;
    }
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        for (QAction* a : bar->actions())
            if (a->isVisible() && !a->isSeparator())
                out.append({w, bar->actionGeometry(a), {a->text()}, a->isEnabled()});
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                out.append({w, tabs->tabRect(i), {tabs->tabText(i), tabs->tabToolTip(i)},
                    tabs->isTabEnabled(i)});
    }
    // A document tab of the title bar: the part of it the row shows.
    if (auto* strip = dynamic_cast<CPE_CaptionTabStrip*>(w)) {
        const CPE_TabList& tabs = strip->Tabs();
        // A QRect made from two points includes both of them, hence RowRight() - 1: a row from 100
        // to 500 covers the columns 100 to 499. The extra line at the bottom is cut off by
        // strip->rect() below.
        const QRect row(QPoint(tabs.StartX(), 0), QPoint(tabs.RowRight() - 1, strip->height()));
        for (int i = 0; i < tabs.Count(); ++i) {
            // A tab scrolled partly out of the row is offered with the piece that shows, and one
            // wholly outside is left out, so a click cannot land beside the row.
            const CPE_Tab* tab = tabs.At(i);
            const QRect shown = tab->rect & row & strip->rect();
            if (!shown.isEmpty())
                out.append({w, shown, {tab->title, tab->window->GetTabToolTip()}, true});
        }
    }
    // A page thumbnail, by the page number under it.
    if (auto* thumbs = dynamic_cast<CPDE_ThumbView*>(w)) {
        for (int page = 0; page < thumbs->CountPages(); ++page) {
            // The cell decides whether a thumbnail is offered, but the place to click is the
            // picture of the page. Page 0 goes by the name "1".
            const QRect cell = thumbs->CellRect(page) & w->rect();
            if (!cell.isEmpty())
                out.append(
                    {w, thumbs->PageRect(page) & w->rect(), {QString::number(page + 1)}, true});
        }
    }
    if (auto* column = dynamic_cast<CPE_PanelTabWnd*>(w)) {
        for (int i = 0; i < column->GetTabsNum(); ++i) {
            const CPE_PanelTabWnd::Tab& tab = column->TabAt(i);
            if (tab.visible)
                out.append({w, tab.rect, {tab.label, tab.tooltip}, true});
        }
    }
    if (auto* pane = dynamic_cast<CPE_MainToolPane*>(w)) {
        // A std::function, because the lambda calls itself for sub-groups. The buttons of a
        // sub-group follow the button that owns them; those below a hidden button are skipped with
        // it.
        std::function<void(const CPE_ToolGroup*)> group = [&](const CPE_ToolGroup* g) {
            for (CPE_ToolBtn* b : g->buttons) {
                if (!b->visible || b->separator)
                    continue;
                out.append({w, b->rect, {b->label, b->tooltip}, b->state != CPE_ToolBtn::Disabled});
                if (b->subGroup)
                    group(b->subGroup);
            }
        };
        for (const CPE_ToolGroup* g : pane->Groups())
            group(g);
    }
    // A button of an image-and-label strip (the start page's commands and recent files).
    if (auto* strip = dynamic_cast<CPE_ToolPane*>(w)) {
        for (int i = 0; i < strip->CountButtons(); ++i) {
            const CPE_ToolPaneBtn* b = strip->Button(i);
            // Buttons scrolled or laid out beyond the pane have an empty intersection and are not
            // offered.
            const QRect shown = b->m_rect & w->rect();
            if (b->m_separator == 0 && !shown.isEmpty())
                out.append({w, shown, {b->m_label}, true});
        }
    }
    if (auto* page = dynamic_cast<CPDE_ToolPanePage*>(w)) {
        // The task pane's group headers and the items of its expanded groups.
        for (int i = 0; i < page->CountGroups(); ++i) {
            const ToolPaneGroup* g = page->Group(i);
            out.append({w, g->header, {g->title}, true});
            // The items of a closed group are not drawn, so just its header can be pointed at.
            // Items for which HostsWindow() holds get no part here.
            if (!g->expanded)
                continue;
            for (const auto& item : g->items)
                if (item->kind != ToolPaneItem::kSeparator && !item->HostsWindow())
                    out.append({w, item->rect, {item->label, item->tooltip},
                        item->state != ToolPaneItem::kDisabled});
        }
    }
    // The viewport is looked for, not the view: the rows are drawn and clicked there, and
    // visualRect gives its coordinates.
    if (auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget());
        view && view->viewport() == w && view->model()) {
        const QAbstractItemModel* model = view->model();
        // Shared by all levels of the recursion. It stops the walk after about 2000 rows, so a
        // huge model cannot stall a search; rows beyond that are not found.
        int budget = 2000;
        std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent) && budget > 0; ++r, --budget) {
                const QModelIndex index = model->index(r, 0, parent);
                // A person points at the row's text, not at the empty rest of the row.
                QRect rect = view->visualRect(index);
                // The room before the text: the icon width plus 4, or 20 when the view sets no
                // icon size. With a 16 pixel icon and a text of 50 pixels the part is 16 + 4 + 8 +
                // 50 = 78 wide, unless the row is narrower.
                const int iconWidth = index.data(Qt::DecorationRole).isNull() ? 0
                    : view->iconSize().isValid() ? view->iconSize().width() + 4
                                                 : 20;
                rect.setWidth(std::min(rect.width(),
                    iconWidth + 8 +
                        view->fontMetrics().horizontalAdvance(
                            index.data(Qt::DisplayRole).toString())));
                rect &= w->rect();
                if (!rect.isEmpty())
                    out.append({w, rect,
                        {index.data(Qt::DisplayRole).toString(),
                            index.data(Qt::ToolTipRole).toString(),
                            index.data(Qt::AccessibleTextRole).toString()},
                        (index.flags() & Qt::ItemIsEnabled) != 0});
                // Rows in a closed branch of a tree have an empty visualRect. They are therefore
                // neither offered nor searched for children of their own.
                if (model->hasChildren(index) && !view->visualRect(index).isEmpty())
                    rows(index);
            }
        };
        rows(view->rootIndex());
    }
    // A check box or radio button takes a click only on its box and label, not on the empty
    // rest of its row.
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        auto* b = static_cast<QAbstractButton*>(w);
        // The style works out the click area from the label, icon and state, so the option has to
        // carry what the button itself shows.
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        const bool box = qobject_cast<QCheckBox*>(w) != nullptr;
        const QRect hit = b->style()->subElementRect(
            box ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, b);
        // If the style reports no area inside the widget, the whole widget is offered by the last
        // line.
        if (!(hit & w->rect()).isEmpty()) {
            out.append({w, hit & w->rect(), ownTexts(w), true});
            return;
        }
    }
    // Passed as enabled because Locate asks the widget itself.
    out.append({w, w->rect(), ownTexts(w), true});
}

// Visible widgets of the scope, the scope first.
QList<QWidget*> visibleWidgets(QWidget* scope)
{
    QList<QWidget*> out;
    if (!scope || !scope->isVisible())
        return out;
    out.append(scope);
    // findChildren also enters dialogs and other windows whose parent lies in the scope. The
    // window() test keeps those out, since they are searched as scopes of their own.
    for (QWidget* w : scope->findChildren<QWidget*>())
        if (w->isVisible() && w->window() == scope->window())
            out.append(w);
    return out;
}

// Whether `top` lies over `win` on screen.
bool isAbove(const QWidget* top, const QWidget* win)
{
    // The order of the windows is derived from their types, modality and parents. Two windows that
    // these rules do not relate count as not covering each other.
    if (top == win || !top->isVisible() || top->isMinimized())
        return false;
    const Qt::WindowType type = top->windowType();
    if (type == Qt::ToolTip || type == Qt::Desktop)
        return false;
    // A pop-up lies over every window that is not one. Between two pop-ups just the active one
    // counts as the upper, so an open submenu covers its parent menu but not the other way round.
    if (type == Qt::Popup)
        return win->windowType() != Qt::Popup || top == QApplication::activePopupWidget();
    // A pop-up (a menu, a list opened from a dialog's box) lies above every other window.
    if (win->windowType() == Qt::Popup)
        return false;
    if (top->isModal() && !win->isModal())
        return true;
    // A tool window or dialog of `win` stays above it.
    for (QWidget* p = top->parentWidget(); p; p = p->parentWidget())
        if (p->window() == win)
            return true;
    return false;
}

QWindow* keyWindow(const Journey& j)
{
    // An open pop-up takes the keyboard in Qt although another window may keep the focus, so it is
    // asked for first. The top window is the last resort, for when no window has the focus.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWindow* focus = QGuiApplication::focusWindow())
        return focus;
    QWidget* top = j.TopWindow();
    return top ? top->windowHandle() : nullptr;
}

// Waits for the next window of the wanted kind and hands it to a step, once. The filter sits on
// the application and so sees the Show event of every widget. The step runs later, from the event
// loop; with a dialog run by exec() that is the dialog's own loop, so the step can use the dialog
// while the code that opened it is still blocked.
class WindowWatch : public QObject {
public:
    WindowWatch(std::function<void(QWidget*)> step, bool menus, bool dialogsOnly = false)
        : m_step(std::move(step))
        , m_menus(menus)
        , m_dialogsOnly(dialogsOnly)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        // m_step is empty once the watch has fired, and child widgets get Show events too; neither
        // may start a step.
        if (!m_step || event->type() != QEvent::Show || !w || !w->isWindow())
            return false;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || qobject_cast<CMainFrame*>(w))
            return false;
        auto* menu = qobject_cast<QMenu*>(w);
        // A watch for menus passes over other windows, and a watch for windows passes over menus.
        if (m_menus != (menu != nullptr))
            return false;
        // A menu bar's menus are opened by ChooseMenu, not watched for.
        if (menu)
            for (QWidget* p = menu->parentWidget(); p; p = p->parentWidget())
                if (qobject_cast<QMenuBar*>(p))
                    return false;
        // Lists of combo boxes and similar pop-ups do not use up a watch that waits for a real
        // window.
        if (!m_menus && type == Qt::Popup)
            return false;
        if (m_dialogsOnly && !qobject_cast<QDialog*>(w))
            return false;
        qApp->removeEventFilter(this);
        // The window may be closed and deleted before the timer fires.
        QPointer<QWidget> shown = w;
        // The step is moved out and the lambda holds no pointer to the watch, because the step may
        // set a new watch and so delete this one. A std::function that was moved from has no
        // defined content, hence the explicit nullptr.
        auto step = std::move(m_step);
        m_step = nullptr;
        // The Show event comes while the window is still being shown. A timer of 0 ms puts the
        // step off until control is back in an event loop.
        QTimer::singleShot(0, qApp, [shown, step] {
            ProgramFixture::ProcessEvents();
            if (shown && shown->isVisible())
                step(shown);
            else
                ADD_FAILURE() << "the window shown closed before the journey could act on it";
        });
        // The event is passed on; the watch looks but does not interfere.
        return false;
    }

private:
    std::function<void(QWidget*)> m_step;
    bool m_menus;
    bool m_dialogsOnly;
};

// Keys pressed through KeyDown and not yet released, for every journey of the program.
QList<std::pair<int, QPointer<QWindow>>>& heldKeys()
{
    // Outlives each Journey, so that a key which one journey left down can be released by the next
    // one's constructor. The window is a QPointer because it may be gone by then.
    static QList<std::pair<int, QPointer<QWindow>>> keys;
    return keys;
}

// The values of the kind argument of Journey::Mouse. kMove has no case of its own there, since
// each kind begins with a move.
enum MouseKind { kClick, kDoubleClick, kMove, kPress, kRelease };

}  // namespace

Journey::Journey(ProgramFixture& program)
    : m_program(program)
{
    (void)kScreenConfigured;
    // An earlier test in the same program may have left a menu open or a button down.
    ResetInput();
}

Journey::~Journey()
{
    // Dropped first: ResetInput processes events, and a watch still waiting could otherwise call a
    // step that refers to locals of a test already over.
    m_windowWatch.reset();
    ResetInput();
}

bool Journey::Start(const QStringList& arguments)
{
    if (!m_program.Start(arguments))
        return false;
    CMainFrame* frame = m_program.MainFrame();
    if (!frame)
        return false;
    // A maximised or full-screen window would not keep the geometry set next.
    if (frame->isMaximized() || frame->isFullScreen())
        frame->showNormal();
    frame->setGeometry(QRect(QPoint(0, 0), kMainWindow));
    frame->show();
    frame->activateWindow();
    // Exposed is not enough: keys go to the focus window, so the frame also has to be active
    // before the first step.
    if (!QTest::qWaitForWindowExposed(frame) || !QTest::qWaitForWindowActive(frame))
        return false;
    Settle();
    return true;
}

QString Journey::WriteFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = QDir(m_program.Folder()).filePath(name);
    QFile file(path);
    // Comparing the length catches a short write. The path is returned even after a failure, which
    // is recorded in the test. The file is closed when the method returns, so the program can open
    // it at once.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QString Journey::Plain(const QString& text)
{
    QString out;
    // Cuts off the shortcut after the tab: "&Save\tCtrl+S" becomes "Save". In the loop "A && B"
    // becomes "A & B", and a single "&" at the very end stays.
    const QString head = text.section(QLatin1Char('\t'), 0, 0);
    for (int i = 0; i < head.size(); ++i) {
        if (head.at(i) == QLatin1Char('&') && i + 1 < head.size()) {
            ++i;  // "&&" is one "&"; "&x" is "x"
        }
        out.append(head.at(i));
    }
    return out.trimmed();
}

QWidget* Journey::TopWindow() const
{
    // What a person could act on now: a pop-up before a modal dialog, and that before the main
    // window. Modeless windows are not returned; WindowWith finds them.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return m_program.MainFrame();
}

QWidget* Journey::MainWindow() const
{
    return m_program.MainFrame();
}

// Tells why a person could not click this part of a widget, or returns an empty string if nothing
// is in the way. The answers are worded to follow a name, as in "is hidden", so callers can put
// them straight into a message. The area is cut to what the parents show, checked against the
// screen, and probed at its centre for other widgets and windows.
QString Journey::Obstacle(QWidget* w, const QRect& rect) const
{
    if (!w)
        return QStringLiteral("is gone");
    if (!w->isVisible())
        return QStringLiteral("is hidden");
    QWidget* win = w->window();
    if (win->isMinimized())
        return QStringLiteral("is in a minimised window");
    // What of it the widget and its parents leave visible, in window coordinates.
    QRect seen(w->mapTo(win, (rect & w->rect()).topLeft()), (rect & w->rect()).size());
    // Each parent up to the window cuts the area further. A button from 180 to 219 in a scroll
    // area 200 high keeps 180 to 199, and the probe is made at 189, not at a centre that is
    // scrolled away.
    for (QWidget* c = w; !c->isWindow() && c->parentWidget();) {
        c = c->parentWidget();
        seen &= QRect(c->mapTo(win, QPoint(0, 0)), c->size());
    }
    if (rect.isEmpty() || seen.isEmpty())
        return QStringLiteral("has no visible area");
    const QRect global(win->mapToGlobal(seen.topLeft()), seen.size());
    QScreen* screen = win->screen();
    // The whole visible area must lie on the screen, not just its centre.
    if (!screen || !screen->geometry().contains(global))
        return QStringLiteral("is (partly) off screen at (%1,%2 %3x%4)")
            .arg(global.x())
            .arg(global.y())
            .arg(global.width())
            .arg(global.height());
    // childAt gives null where the window shows its own surface, which then counts as the window
    // itself.
    QWidget* hit = win->childAt(seen.center());
    if (!hit)
        hit = win;
    // A child of the widget may lie at the point, such as the line edit within a combo box; that
    // is no cover.
    if (hit != w && !w->isAncestorOf(hit))
        return QStringLiteral("is covered by ") + describe(hit);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != win && isAbove(top, win) && top->frameGeometry().contains(global.center()))
            return QStringLiteral("is covered by the window ") + describe(top);
    return {};
}

// Finds the first part with this text that can be reached, going on past covered or hidden ones.
// Need::Enabled also demands that it is enabled, Need::Shown accepts a disabled one, and
// Need::Quiet does the same but records no failure. A null scope stands for the top window.
// Without a match the result is an empty OnScreen, which tests as false.
OnScreen Journey::Locate(QWidget* scope, const QString& what, Need need)
{
    ProgramFixture::ProcessEvents();
    if (!scope)
        scope = TopWindow();
    QString problem = QStringLiteral("is not shown");
    QList<Part> parts;
    for (QWidget* w : visibleWidgets(scope))
        partsOf(w, parts);
    bool firstProblem = true;
    for (const Part& part : parts) {
        if (!matches(part.texts, what))
            continue;
        QString why = Obstacle(part.widget, part.rect);
        if (why.isEmpty() && need == Need::Enabled && (!part.enabled || !part.widget->isEnabled()))
            why = QStringLiteral("is disabled");
        if (why.isEmpty()) {
            OnScreen found;
            found.widget = part.widget;
            found.rect = part.rect & part.widget->rect();
            found.text = what;
            found.enabled = part.enabled && part.widget->isEnabled();
            return found;
        }
        // Keeps the reason of the first match that was turned down; if no part has the text at
        // all, the message stays "is not shown".
        if (firstProblem)
            problem = why + QStringLiteral(" (") + describe(part.widget) + QLatin1Char(')');
        firstProblem = false;
    }
    if (need != Need::Quiet)
        ADD_FAILURE() << "\"" << what.toStdString() << "\" " << problem.toStdString() << " in "
                      << describe(scope).toStdString();
    return {};
}

QWidget* Journey::WindowWith(const QString& what)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == MainWindow() || !top->isVisible() || top->windowType() == Qt::ToolTip)
            continue;
        // Quiet, because a window without the text is expected here and must not fail the test.
        if (Locate(top, what, Need::Quiet))
            return top;
    }
    return nullptr;
}

OnScreen Journey::Find(const QString& what)
{
    return Locate(nullptr, what, Need::Enabled);
}

OnScreen Journey::FindIn(QWidget* scope, const QString& what)
{
    return Locate(scope, what, Need::Enabled);
}

OnScreen Journey::FindShown(const QString& what)
{
    return Locate(nullptr, what, Need::Shown);
}

bool Journey::IsShown(const QString& what)
{
    return static_cast<bool>(Locate(nullptr, what, Need::Quiet));
}

QWidget* Journey::FindWidgetOf(const QMetaObject& type, const QString& what)
{
    ProgramFixture::ProcessEvents();
    for (QWidget* w : visibleWidgets(TopWindow())) {
        // Subclasses count as the type asked for.
        if (!w->metaObject()->inherits(&type))
            continue;
        // An empty name accepts the first widget of the type that can be reached. Names are
        // compared with the widget's own texts, not with entries or rows inside it.
        if (!what.isEmpty() && !matches(ownTexts(w), what))
            continue;
        if (Obstacle(w, w->rect()).isEmpty())
            return w;
    }
    ADD_FAILURE() << "no " << type.className() << " \"" << what.toStdString() << "\" on screen in "
                  << describe(TopWindow()).toStdString();
    return nullptr;
}

QWidget* Journey::FieldBeside(const QString& label, QWidget* scope)
{
    const OnScreen found = Locate(scope, label, Need::Shown);
    if (!found)
        return nullptr;
    // Screen coordinates, because the label and the field may have different parents.
    const QRect at(found.widget->mapToGlobal(found.rect.topLeft()), found.rect.size());
    QWidget* best = nullptr;
    int bestDistance = 0;
    for (QWidget* w : visibleWidgets(scope ? scope : TopWindow())) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w) &&
            !qobject_cast<QComboBox*>(w))
            continue;
        // A combo box's own line edit counts as the combo box.
        if (qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        const int middle = r.center().y();
        // The field's middle must lie level with the label, give or take 4 pixels, and the field
        // must start at its right edge or beyond, with 2 pixels of overlap allowed. For a label
        // over x 10 to 80 and y 100 to 119, the middle may be from 96 to 123 and the left edge
        // from 78.
        if (!w->isEnabled() || middle < at.top() - 4 || middle > at.bottom() + 4 ||
            r.left() < at.right() - 2 || !Obstacle(w, w->rect()).isEmpty())
            continue;
        const int distance = r.left() - at.right();
        // The nearest field wins: with the label ending at 80, a field at 90 is 10 away and beats
        // one at 200, 120 away. The comparison is strict, so a spin box, visited before its inner
        // line edit, is not replaced by it at an equal distance.
        if (!best || distance < bestDistance) {
            best = w;
            bestDistance = distance;
        }
    }
    if (!best)
        ADD_FAILURE() << "no field to type into beside \"" << label.toStdString() << "\" in "
                      << describe(scope ? scope : TopWindow()).toStdString();
    return best;
}

bool Journey::TypeBeside(const QString& label, const QString& text, QWidget* scope)
{
    QWidget* field = FieldBeside(label, scope);
    if (!field || !ClickAt(field, field->rect().center()))
        return false;
    // Selects the old content, so that the typed text replaces it instead of being added.
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(text);
    return true;
}

// The way for clicks, hovering and drags. It sends events to the native window, not to the widget,
// so that Qt itself picks the receiver, closes pop-ups and tracks the grab as for a real mouse. A
// point that cannot be reached fails the test and sends nothing.
bool Journey::Mouse(QWidget* widget, const QPoint& pt, int kind, Qt::MouseButton button,
    Qt::KeyboardModifiers modifiers)
{
    // Asks about the exact pixel: a widget found by its centre may still be covered at the point
    // given, or the layout may have changed since.
    const QString why = Obstacle(widget, QRect(pt, QSize(1, 1)));
    if (!why.isEmpty()) {
        ADD_FAILURE() << "the point (" << pt.x() << "," << pt.y() << ") of "
                      << describe(widget).toStdString() << " " << why.toStdString();
        return false;
    }
    // A QPointer, because the press below may close and delete the window.
    QPointer<QWindow> handle = widget->window()->windowHandle();
    if (!handle) {
        ADD_FAILURE() << describe(widget).toStdString() << " has no window";
        return false;
    }
    const QPoint local = handle->mapFromGlobal(widget->mapToGlobal(pt));
    // The pointer arrives before the button goes down, so hover states are up to date at the
    // press.
    QTest::mouseMove(handle, local);
    // A press into a window that lost activation (a dialog or progress window closed) activates
    // it, as the window manager does; the offscreen platform gives activation back to no window.
    if (kind != kMove && !QGuiApplication::focusWindow() && !QApplication::activePopupWidget() &&
        !QApplication::activeModalWidget()) {
        widget->window()->activateWindow();
        QTest::qWaitForWindowActive(widget->window(), 1000);
    }
    switch (kind) {
    case kClick:
        // Press and release are sent apart so that the window can be looked at in between. If it
        // is gone, the release goes to the window that now takes keys, at the same screen
        // position; without a release Qt would go on treating the button as held.
        QTest::mousePress(handle, button, modifiers, local);
        // The press may have closed the window (a menu bar entry's menu, a pop-up).
        if (handle && handle->isVisible())
            QTest::mouseRelease(handle, button, modifiers, local);
        else if (QWindow* other = keyWindow(*this))
            QTest::mouseRelease(other, button, modifiers,
                other->mapFromGlobal(handle ? handle->mapToGlobal(local) : local));
        break;
    case kDoubleClick:
        QTest::mouseDClick(handle, button, modifiers, local);
        break;
    case kPress:
        QTest::mousePress(handle, button, modifiers, local);
        break;
    case kRelease:
        QTest::mouseRelease(handle, button, modifiers, local);
        break;
    default:
        break;
    }
    ProgramFixture::ProcessEvents();
    return true;
}

bool Journey::Click(const QString& what, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return ClickOn(Find(what), button, modifiers);
}

bool Journey::DoubleClick(const QString& what)
{
    const OnScreen target = Find(what);
    return target && DoubleClickAt(target.widget, target.Centre());
}

bool Journey::Hover(const QString& what)
{
    // Uses FindShown, so a disabled thing can be hovered over too, for instance to see its
    // tooltip.
    const OnScreen target = FindShown(what);
    return target && HoverAt(target.widget, target.Centre());
}

bool Journey::ClickOn(
    const OnScreen& target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return target && Mouse(target.widget, target.Centre(), kClick, button, modifiers);
}

bool Journey::ClickAt(
    QWidget* widget, const QPoint& pt, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return Mouse(widget, pt, kClick, button, modifiers);
}

bool Journey::DoubleClickAt(QWidget* widget, const QPoint& pt)
{
    return Mouse(widget, pt, kDoubleClick, Qt::LeftButton, Qt::NoModifier);
}

bool Journey::HoverAt(QWidget* widget, const QPoint& pt)
{
    return Mouse(widget, pt, kMove, Qt::NoButton, Qt::NoModifier);
}

bool Journey::DragAt(
    QWidget* widget, const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers)
{
    if (!Mouse(widget, from, kPress, Qt::LeftButton, modifiers))
        return false;
    // A drag usually starts after the pointer has gone some distance, so the way is split up. From
    // (0,0) to (80,40) the moves go to (10,5), (20,10) and so on, the eighth one being the end
    // point itself.
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint pt = from + (to - from) * i / kSteps;
        // Each stop is checked by Mouse, so the way has to stay on the widget. Drags that leave it
        // are made with PressAt, MoveHeldTo and ReleaseAt.
        if (!Mouse(widget, pt, kMove, Qt::LeftButton, modifiers)) {
            // Lets go of the button; otherwise it would stay down for the steps that follow.
            ResetInput();
            return false;
        }
    }
    return Mouse(widget, to, kRelease, Qt::LeftButton, modifiers);
}

bool Journey::PressAt(QWidget* widget, const QPoint& pt, Qt::KeyboardModifiers modifiers)
{
    return Mouse(widget, pt, kPress, Qt::LeftButton, modifiers);
}

// The held pointer beyond the widget: the window that took the press gets the move.
bool Journey::MoveHeldTo(QWidget* widget, const QPoint& pt, Qt::KeyboardModifiers modifiers)
{
    QWindow* handle = widget ? widget->window()->windowHandle() : nullptr;
    if (!handle) {
        ADD_FAILURE() << "a held move over no window";
        return false;
    }
    // No Obstacle check here: the window that took the press keeps getting the moves, and the
    // point may lie outside the widget, even at negative coordinates.
    const QPoint local = handle->mapFromGlobal(widget->mapToGlobal(pt));
    (void)modifiers;
    QTest::mouseMove(handle, local);
    ProgramFixture::ProcessEvents();
    return true;
}

bool Journey::ReleaseAt(QWidget* widget, const QPoint& pt, Qt::KeyboardModifiers modifiers)
{
    QWindow* handle = widget ? widget->window()->windowHandle() : nullptr;
    if (!handle) {
        ADD_FAILURE() << "a release over no window";
        return false;
    }
    // Not checked for obstacles either, since a held drag may end anywhere.
    const QPoint local = handle->mapFromGlobal(widget->mapToGlobal(pt));
    QTest::mouseRelease(handle, Qt::LeftButton, modifiers, local);
    ProgramFixture::ProcessEvents();
    return true;
}

bool Journey::WheelAt(QWidget* widget, const QPoint& pt, int steps, Qt::KeyboardModifiers modifiers)
{
    const QString why = Obstacle(widget, QRect(pt, QSize(1, 1)));
    if (!why.isEmpty()) {
        ADD_FAILURE() << "wheel at " << describe(widget).toStdString() << ": " << why.toStdString();
        return false;
    }
    QWidget* win = widget->window();
    const QPoint inWin = widget->mapTo(win, pt);
    // The wheel event is sent to the innermost widget at the point, as Qt does; if that ignores
    // it, QApplication passes it on to the parents.
    QWidget* under = win->childAt(inWin);
    if (!under)
        under = win;
    QTest::mouseMove(
        win->windowHandle(), win->windowHandle()->mapFromGlobal(win->mapToGlobal(inWin)));
    const QPoint local = under->mapFrom(win, inWin);
    for (int i = 0; i < std::abs(steps); ++i) {
        // 120 is one notch of a wheel in Qt, positive when turned away from the user. Steps of -3
        // send three events of -120, with events processed after each so that the view can follow.
        QWheelEvent wheel(QPointF(local), QPointF(under->mapToGlobal(local)), QPoint(),
            QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &wheel);
        ProgramFixture::ProcessEvents();
    }
    return true;
}

bool Journey::DropFiles(const QStringList& paths, QWidget* widget, QPoint pt)
{
    if (!widget) {
        // Without a widget the files go to the middle of the page window, or of the main window if
        // no page is shown; the point passed in is then ignored.
        widget = PageWindow() ? PageWindow() : MainWindow();
        pt = widget ? widget->rect().center() : QPoint();
    }
    const QString why = Obstacle(widget, QRect(pt, QSize(1, 1)));
    if (!why.isEmpty()) {
        ADD_FAILURE() << "drop on " << describe(widget).toStdString() << ": " << why.toStdString();
        return false;
    }
    QWidget* win = widget->window();
    const QPoint inWin = widget->mapTo(win, pt);
    QWidget* target = win->childAt(inWin);
    if (!target)
        target = win;
    // Qt offers a drop to the nearest parent that accepts drops, so the same climb is made here,
    // up to the window at most.
    while (target && !target->acceptDrops() && !target->isWindow())
        target = target->parentWidget();
    if (!target || !target->acceptDrops()) {
        ADD_FAILURE() << "nothing takes drops at that point of " << describe(widget).toStdString();
        return false;
    }
    // Lives on the stack, which is enough because sendEvent returns after the event is handled;
    // the enter, move and drop events all point to it.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // In the coordinates of the widget that takes the drop, which may be a parent of the one
    // given.
    const QPointF local = target->mapFrom(win, inWin);
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the enter event would get no drop from Qt, so the drop is not forced
    // on it. A true result means the drop was delivered, not that the files were opened.
    if (!enter.isAccepted()) {
        ADD_FAILURE() << describe(target).toStdString() << " refuses the files";
        return false;
    }
    QDragMoveEvent move(local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    Settle();
    return true;
}

QWidget* Journey::PageWindow() const
{
    return m_program.PageWindow();
}

bool Journey::ClickPage(
    int page, float x, float y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QWidget* window = PageWindow();
    if (!window) {
        ADD_FAILURE() << "no page window shown";
        return false;
    }
    // The point is given in coordinates of the page and converted to the window. If it falls
    // outside the visible part, Mouse refuses it and the test fails.
    return ClickAt(window, m_program.ClientPoint(page, x, y), button, modifiers);
}

bool Journey::DragPage(
    int page, float x0, float y0, float x1, float y1, Qt::KeyboardModifiers modifiers)
{
    QWidget* window = PageWindow();
    if (!window) {
        ADD_FAILURE() << "no page window shown";
        return false;
    }
    // Both ends are converted before the press, so scrolling during the drag does not shift the
    // goal.
    return DragAt(window, m_program.ClientPoint(page, x0, y0), m_program.ClientPoint(page, x1, y1),
        modifiers);
}

bool Journey::WheelPage(int steps, Qt::KeyboardModifiers modifiers)
{
    QWidget* window = PageWindow();
    if (!window) {
        ADD_FAILURE() << "no page window shown";
        return false;
    }
    return WheelAt(window, window->rect().center(), steps, modifiers);
}

void Journey::Key(int key, Qt::KeyboardModifiers modifiers)
{
    // Sent to the window, which lets Qt try shortcuts and then the focus widget, as for a real
    // key.
    if (QWindow* w = keyWindow(*this))
        QTest::keyClick(w, Qt::Key(key), modifiers);
    else
        ADD_FAILURE() << "no window takes keys";
    ProgramFixture::ProcessEvents();
}

void Journey::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (QWindow* w = keyWindow(*this)) {
        // Noted before the press is sent, because the press runs program code; a ResetInput from
        // within it already finds the key in the list.
        heldKeys().append({key, w});
        QTest::keyPress(w, Qt::Key(key), modifiers);
    }
    ProgramFixture::ProcessEvents();
}

void Journey::KeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Removed first, so that ResetInput does not release the key a second time.
    heldKeys().removeIf([key](const auto& held) { return held.first == key; });
    if (QWindow* w = keyWindow(*this))
        QTest::keyRelease(w, Qt::Key(key), modifiers);
    ProgramFixture::ProcessEvents();
}

void Journey::Type(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Asked anew for each character, since a typed one may open a pop-up or move the focus.
        QWindow* w = keyWindow(*this);
        if (!w) {
            ADD_FAILURE() << "no window takes keys";
            return;
        }
        // Printable ASCII is sent with its key code, and capitals with Shift. Everything else goes
        // as bare text with an unknown key. That includes a line break, so Return has to be
        // pressed through Key.
        if (c.unicode() < 128 && c.isPrint()) {
            const char ch = static_cast<char>(c.unicode());
            QTest::keyClick(w, ch, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        } else {
            // A character outside the BMP is one key: both its surrogates.
            const qsizetype n =
                c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
            // The loop adds 1 itself. For a surrogate pair n is 2, so this adds the other 1 and
            // the low half is not sent again.
            i += n - 1;
        }
    }
    ProgramFixture::ProcessEvents();
}

// Opens the menus of the path one after another, from the menu bar down, and leaves the last one
// open for the caller. An empty path succeeds with a null menu, so callers check for that as well.
bool Journey::OpenMenuPath(const QStringList& path, QWidget** lastMenu)
{
    // Menus left open by an earlier step would cover the bar or take the clicks.
    ResetInput();
    QMenuBar* bar = nullptr;
    for (QWidget* w : visibleWidgets(m_program.MainFrame()))
        if ((bar = qobject_cast<QMenuBar*>(w)))
            break;
    if (!bar) {
        ADD_FAILURE() << "no menu bar shown";
        return false;
    }
    QWidget* scope = bar;
    QMenu* open = nullptr;
    for (const QString& name : path) {
        QAction* entry = nullptr;
        const QList<QAction*> actions = scope->actions();
        for (QAction* a : actions)
            if (a->isVisible() && Plain(a->text()) == name)
                entry = a;
        if (!entry || !entry->menu()) {
            ADD_FAILURE() << "no menu \"" << name.toStdString() << "\" in "
                          << describe(scope).toStdString();
            return false;
        }
        OnScreen target = Locate(scope, name, Need::Enabled);
        if (!target)
            return false;
        // In an open menu the pointer goes to the entry first, which may already open its submenu.
        // The click follows only if it did not, since the submenu is then still closed.
        if (scope != bar && !HoverAt(target.widget, target.Centre()))
            return false;
        if (!entry->menu()->isVisible() && !ClickOn(target))
            return false;
        open = entry->menu();
        // A submenu may appear with a delay, so its visibility is waited for, 5 seconds at most.
        if (!WaitUntil([open] { return open->isVisible(); }, 5000)) {
            ADD_FAILURE() << "the menu \"" << name.toStdString() << "\" did not open";
            return false;
        }
        scope = open;
    }
    *lastMenu = open;
    return true;
}

bool Journey::ChooseMenu(const QStringList& path)
{
    if (path.isEmpty())
        return false;
    QWidget* menu = nullptr;
    // For {"File", "Open"} this opens File, and Open is clicked below. A path of one name leaves
    // no menu to open and ends here with false.
    if (!OpenMenuPath(path.mid(0, path.size() - 1), &menu) || !menu)
        return false;
    const OnScreen entry = Locate(menu, path.back(), Need::Enabled);
    if (!entry) {
        ResetInput();
        return false;
    }
    // If the entry runs a modal dialog with exec(), the click returns after that dialog has
    // closed. The step that handles the dialog must therefore be set beforehand, with
    // WhenDialogShown or WhenWindowShown.
    const bool clicked = HoverAt(entry.widget, entry.Centre()) && ClickOn(entry);
    Settle();
    return clicked;
}

QStringList Journey::MenuEntries(const QStringList& path)
{
    QStringList out;
    QWidget* menu = nullptr;
    if (OpenMenuPath(path, &menu) && menu)
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                out.append(Plain(a->text()));
    // Closes the menus with Escape, so reading the entries chooses none of them. Disabled entries
    // are in the list too.
    ResetInput();
    return out;
}

void Journey::WhenWindowShown(std::function<void(QWidget*)> step)
{
    // There is one watch at a time: setting another deletes the one before, fired or not, and Qt
    // drops the event filter of a deleted object.
    m_windowWatch = std::make_unique<WindowWatch>(std::move(step), false);
}

void Journey::WhenDialogShown(std::function<void(QWidget*)> step)
{
    // Passes over windows that are no QDialog and goes on waiting, where WhenWindowShown would
    // take the first one.
    m_windowWatch = std::make_unique<WindowWatch>(std::move(step), false, true);
}

void Journey::WhenMenuShown(std::function<void(QMenu*)> step)
{
    // The watch lets nothing but a QMenu through, so the cast does not give null.
    m_windowWatch = std::make_unique<WindowWatch>(
        [step = std::move(step)](QWidget* w) { step(qobject_cast<QMenu*>(w)); }, true);
}

bool Journey::WaitUntil(const std::function<bool()>& condition, int maxMs)
{
    return ProgramFixture::WaitFor(condition, maxMs);
}

void Journey::Settle()
{
    ProgramFixture::ProcessEvents();
    // Without a page window there is no rendering to wait for.
    if (m_program.PageWindow())
        m_program.WaitForRendering();
}

void Journey::Idle()
{
    Settle();
    QEventLoop loop;
    // Keeps an event loop running for 50 ms, so that short timers can fire; processing events once
    // handles just those already due.
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    ProgramFixture::ProcessEvents();
}

void Journey::Pause()
{
    Settle();
    auto* window = dynamic_cast<CPE_Preview*>(PageWindow());
    // The view counts as recorded when the history timer no longer runs. A page window of another
    // type has no such timer to ask for and is not waited for.
    if (window &&
        !WaitUntil(
            [window] {
                return !window->hasWindowTimer(qx::platform::TimerId(qx::view::kTimerHistory));
            },
            5000))
        ADD_FAILURE() << "the view was not recorded in the view history";
    ProgramFixture::ProcessEvents();
}

// Brings the input back to rest: pop-ups closed, then held keys, mouse buttons and modifiers
// released. Pop-ups go first, because they would otherwise receive the releases that follow.
void Journey::ResetInput()
{
    // Open menus close as a person closes them.
    for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i) {
        // One Escape closes one level, so nested menus take several rounds. The loop ends after
        // 10, so that a pop-up which ignores Escape cannot hang the test.
        if (QWindow* w = QApplication::activePopupWidget()->windowHandle())
            QTest::keyClick(w, Qt::Key_Escape);
        ProgramFixture::ProcessEvents();
    }
    // A menu bar closed by Escape keeps the keyboard; a second Escape gives it back.
    if (auto* bar = qobject_cast<QMenuBar*>(QApplication::focusWidget()))
        if (QWindow* w = bar->window()->windowHandle()) {
            QTest::keyClick(w, Qt::Key_Escape);
            ProgramFixture::ProcessEvents();
        }
    QWindow* target = QGuiApplication::focusWindow();
    if (!target && m_program.MainFrame())
        target = m_program.MainFrame()->windowHandle();
    // The constructor calls this before Start, when there may be no window at all to send to.
    if (!target)
        return;
    // Keys held are released where they were pressed, the last first.
    while (!heldKeys().isEmpty()) {
        // Taken off the list before the release is sent, so the loop ends even if the window is
        // gone.
        const auto [key, window] = heldKeys().takeLast();
        if (window)
            QTest::keyRelease(window, Qt::Key(key), Qt::NoModifier);
    }
    // Qt's own record is asked, so just the buttons that are really down get a release.
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (buttons & b)
            QTest::mouseRelease(target, b, Qt::NoModifier, QPoint(1, 1));
    // Read after the held keys were released. What is left comes from events sent with a modifier
    // but without the key press that belongs to it.
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    const std::pair<Qt::KeyboardModifier, Qt::Key> keys[] = {{Qt::ShiftModifier, Qt::Key_Shift},
        {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt},
        {Qt::MetaModifier, Qt::Key_Meta}};
    for (const auto& [mod, key] : keys)
        if (mods & mod)
            QTest::keyRelease(target, key, Qt::NoModifier);
    ProgramFixture::ProcessEvents();
}

QStringList Journey::VisibleTexts(QWidget* scope) const
{
    ProgramFixture::ProcessEvents();
    if (!scope)
        scope = TopWindow();
    QStringList out;
    QList<Part> parts;
    for (QWidget* w : visibleWidgets(scope))
        partsOf(w, parts);
    for (const Part& part : parts) {
        // Texts that are covered, cut off or off screen are left out, since a person could not
        // read them.
        if (!Obstacle(part.widget, part.rect).isEmpty() || part.texts.isEmpty())
            continue;
        // A part as large as its widget is taken for the widget itself, a smaller one for an
        // entry, tab or row. A button showing just an icon has its tooltip "Zoom in" at the front,
        // which equals toolTip() and is skipped.
        const QString& shown = part.texts.front();
        // Tooltips and accessible names are not shown; a widget's own text is its first.
        if (part.rect == part.widget->rect() && !ownTexts(part.widget).isEmpty() &&
            shown != part.widget->toolTip() && shown != part.widget->accessibleName())
            out.append(Plain(shown));
        else if (part.rect != part.widget->rect() && !shown.isEmpty())
            out.append(Plain(shown));
    }
    // Drops texts that held nothing but blanks, which Plain trims to nothing.
    out.removeAll(QString());
    return out;
}

QWidget* Journey::Focused() const
{
    ProgramFixture::ProcessEvents();
    return QApplication::focusWidget();
}

bool Journey::HasFocus(const QString& what)
{
    const OnScreen target = FindShown(what);
    QWidget* focus = Focused();
    // The focus may be on a child of the widget named, such as the line edit of a combo box. The
    // window must be active too, because a widget can be its window's focus widget without
    // receiving keys.
    return target && focus && (focus == target.widget || target.widget->isAncestorOf(focus)) &&
        focus->window()->isActiveWindow();
}

QString Journey::TextOf(const QString& what)
{
    const OnScreen target = FindShown(what);
    if (!target)
        return {};
    // Returned as it stands: Plain would remove a typed "&", and ownTexts drops empty texts, so an
    // empty field would give its placeholder instead.
    if (auto* e = qobject_cast<QLineEdit*>(target.widget.data()))
        return e->text();
    const QStringList texts = ownTexts(target.widget);
    return texts.isEmpty() ? QString() : Plain(texts.front());
}

QString Journey::PageBox()
{
    ProgramFixture::ProcessEvents();
    CMainFrame* frame = m_program.MainFrame();
    CPE_MainToolPane* pane = frame ? frame->ToolPane() : nullptr;
    CPE_MainToolPaneGotoPageDlg* box = pane ? pane->GotoPageBox() : nullptr;
    if (!box || !box->Edit() || !box->CountLabel()) {
        ADD_FAILURE() << "no page box";
        return {};
    }
    // The box has to be visible to a person; reading a hidden one would let the test pass on
    // something not shown.
    const QString why = Obstacle(box->Edit(), box->Edit()->rect());
    if (!why.isEmpty()) {
        ADD_FAILURE() << "the page box " << why.toStdString();
        return {};
    }
    // With "3" in the edit and " / 12" in the label the result is "3 / 12".
    return (box->Edit()->text() + box->CountLabel()->text()).simplified();
}

int Journey::PageBoxNumber()
{
    bool ok = false;
    // Takes what stands before the slash: 3 for "3 / 12". A page box that is missing, or shows
    // something other than a whole number, gives -1.
    const int n = PageBox().section(QLatin1Char('/'), 0, 0).trimmed().toInt(&ok);
    return ok ? n : -1;
}

QStringList Journey::TabTitles() const
{
    QStringList out;
    // Goes over every visible tab bar of the main window, not just the document tabs. Titles of a
    // QTabBar go through Plain, because "&" marks a shortcut letter there; those of the title bar
    // strip are taken unchanged.
    for (QWidget* w : visibleWidgets(m_program.MainFrame()))
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    out.append(Plain(tabs->tabText(i)));
        } else if (auto* strip = dynamic_cast<CPE_CaptionTabStrip*>(w)) {
            for (int i = 0; i < strip->Tabs().Count(); ++i)
                out.append(strip->Tabs().At(i)->title);
        }
    return out;
}

QImage Journey::GrabPage() const
{
    QWidget* window = PageWindow();
    // grab() has the widget paint itself into a picture, so the result does not depend on what
    // lies over it or on whether the screen was updated. ShownPage reads the screen instead.
    return window ? window->grab().toImage() : QImage();
}

QImage Journey::ShownPage() const
{
    QWidget* window = PageWindow();
    if (!window || !window->screen())
        return QImage();
    ProgramFixture::ProcessEvents();
    // The window at the top is grabbed and the page's part cut out of it, because winId() on a
    // child widget would turn it into a native window of its own.
    QWidget* top = window->window();
    const QPoint at = window->mapTo(top, QPoint(0, 0));
    return window->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), window->width(), window->height())
        .toImage();
}

}  // namespace qx::test
