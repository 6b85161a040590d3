/*
 * Places, paints and hit-tests a pane of tool buttons that are plain objects rather than widgets.
 * Groups stand side by side in the upper half, and a button there may carry a sub-group, a second
 * row laid out in the lower half. LayoutGroups measures the buttons and writes their rectangles in
 * pane coordinates; painting and mouse handling read those, while tooltips work from copies of
 * them. A press records a button, and a release over the same one fires it, after which
 * SwitchCategory brings up its row. An idle message has the buttons ask their callbacks whether
 * they are enabled and checked. The current pane and the label font are file-wide state that
 * Create sets before it builds the groups.
 */
#include "ui/tool_pane.h"

#include "host/app.h"
#include "platform/mnemonic_text.h"
#include "ui/find_box.h"
#include "ui/goto_page_box.h"
#include "ui/tool_pane_host.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

// The pane whose Create ran last. Buttons go through it to request repaints, map to screen
// coordinates and reach the host, and do without when it is null.
CPE_MainToolPane* g_pane = nullptr;
QFont* g_labelFont = nullptr;

// Windows rectangle semantics: right and bottom are exclusive, an empty rectangle holds nothing.
int rightOf(const QRect& r)
{
    // QRect::right() is one less than this: for x 10 and width 5 it gives 14, while this gives 15.
    return r.x() + r.width();
}
int bottomOf(const QRect& r)
{
    return r.y() + r.height();
}
QRect fromEdges(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}
bool holds(const QRect& r, const QPoint& p)
{
    // With the far edges left out, two rectangles that touch never both claim a point, and a zero
    // or negative width claims none.
    return p.x() >= r.x() && p.x() < rightOf(r) && p.y() >= r.y() && p.y() < bottomOf(r);
}

const QColor kWhite(255, 255, 255);
const QColor kSeparator(212, 212, 212);
const QColor kHotFill(223, 223, 223);
const QColor kEditOutline(198, 204, 209);

void invalidate(const QRect& r)
{
    if (g_pane)
        g_pane->update(r);
}

}  // namespace

QRect qx::ui::MapDialogRect(const QRect& du)
{
    // Base units of Arial 10 on a 96-dpi screen: 6 x 13 pixels per 4 x 8 dialog units.
    auto x = [](int v) { return v * 6 / 4; };
    // Multiplying before dividing keeps the precision: 7 units across give 42 / 4 = 10 pixels,
    // where 7 / 4 * 6 would give 6. The remainder is dropped.
    auto y = [](int v) { return v * 13 / 8; };
    return QRect(x(du.x()), y(du.y()), x(du.width()), y(du.height()));
}

// ---------------------------------------------------------------------------------------------
// CPE_ToolBtn

CPE_ToolBtn::CPE_ToolBtn() = default;

// A button that hosts a widget. The widget is not owned: the destructor leaves it alone.
CPE_ToolBtn::CPE_ToolBtn(const QByteArray& n, QWidget* w, IPE_ToolPaneCmdUIUpdater* u)
    : name(n)
    , window(w)
    , updater(u)
{}

// Hands the user data back through its release callback. Both must be set, so a button whose data
// was detached releases nothing.
CPE_ToolBtn::~CPE_ToolBtn()
{
    if (onRelease && userData)
        onRelease(userData);
}

void CPE_ToolBtn::Setup(const QByteArray& n, const QString& l, const QString& tip, int id, BOOL sep,
    const QImage& img, const QImage& disabled, PDE_DropDownProc dropDown, PDE_ExecuteProc click,
    PDE_StateProc enabled, PDE_StateProc checked, PDE_FreeUserDataProc release, void* data)
{
    name = n;
    // The label keeps its markup and is drawn as the desktop shows it; tooltips show no marker.
    label = l;
    tooltip = qx::platform::PlainMnemonicText(tip);
    commandId = id;
    separator = sep;
    image = img;
    disabledImage = disabled;
    onDropDown = dropDown;
    onClick = click;
    isEnabled = enabled;
    isChecked = checked;
    onRelease = release;
    userData = data;
    // Set directly rather than through SetState, so neither a repaint nor the updater is
    // triggered. The arrow image below needs the current pane, so a drop-down button set up before
    // Create has none.
    state = Normal;
    if (onDropDown && g_pane && g_pane->App())
        arrowImage = g_pane->App()->LoadImageBitmap(nullptr, 547);
}

// The size a button asks for, margins included. A 32 x 32 icon without a label gives 2 + 32 + 2 +
// 2 = 38 by 36, and a drop-down adds 18 for its arrow, making 56 wide. Draw uses the same margins,
// so the two have to change together.
QSize CPE_ToolBtn::Measure() const
{
    if (separator)
        return {3, 32};
    // The 2 added here is taken off again in CPE_ToolGroup::Layout, so a 100-pixel box measures
    // 102 and is set back to 100. Repeated layouts therefore don't make it grow.
    if (window)
        return {2 + window->width(), 2 + window->height()};
    // The image's place, the same for the enabled and the grey image (which may come in
    // another size from the icon theme): a label after it is never cut.
    const QSize slot = ImageSlot();
    int w = 2;
    w += slot.width();
    w += 2;
    if (!label.isEmpty()) {
        // The width is taken from the text without its marker, the same text Draw paints. The
        // default font stands in until Create has made the label font.
        QFontMetrics fm(g_labelFont ? *g_labelFont : QFont());
        w += fm.horizontalAdvance(qx::platform::PlainMnemonicText(label));
    }
    w += 2;
    if (onDropDown)
        w += 18;
    int h = 2 + slot.height() + 2;
    // Without an image the label sets the height, else it would be clipped away.
    if (slot.isEmpty() && !label.isEmpty())
        h = 2 + QFontMetrics(g_labelFont ? *g_labelFont : QFont()).height() + 2;
    return {w, h};
}

// Both images are drawn into this one slot, so a button keeps its width and its label stays put
// when it turns grey. The enabled image sets the size, and the disabled one does so just when
// there is no other.
QSize CPE_ToolBtn::ImageSlot() const
{
    // Theme icons come at the screen's pixel ratio; the slot is in logical pixels.
    return qx::ui::logicalSize(image.isNull() ? disabledImage : image);
}

void CPE_ToolBtn::SetState(int s, BOOL repaint)
{
    // UpdateStates sets every button's state on each idle pass; leaving early when nothing changed
    // spares a repaint and a call to the updater each time.
    if (s == state)
        return;
    state = s;
    if (updater)
        updater->EnableUI(state != Disabled);
    if (repaint)
        invalidate(rect);
}

// Keeps a hosted widget in step with the flag. No repaint is requested here; that is up to the
// caller.
void CPE_ToolBtn::SetVisible(BOOL show)
{
    visible = show;
    if (window)
        window->setVisible(show != 0);
}

BOOL CPE_ToolBtn::QueryEnabled()
{
    // A button without callbacks counts as enabled and, below, as not checked.
    return isEnabled ? isEnabled(userData) : 1;
}
BOOL CPE_ToolBtn::QueryChecked()
{
    return isChecked ? isChecked(userData) : 0;
}

// One action per click, in order of precedence: drop-down, then command, then sub-row. A button
// with a drop-down procedure never runs its onClick from here.
void CPE_ToolBtn::Click()
{
    if (state == Disabled || !visible)
        return;
    if (onDropDown) {
        // The rectangle is in pane coordinates, but the drop-down procedure gets screen
        // coordinates, with exclusive right and bottom edges.
        QRect screen = rect;
        if (g_pane)
            screen.moveTopLeft(g_pane->mapToGlobal(rect.topLeft()));
        onDropDown(userData, screen.x(), screen.y(), rightOf(screen), bottomOf(screen));
    } else if (onClick) {
        onClick(userData);
        IPE_ToolPaneHost* host = g_pane ? g_pane->Host() : nullptr;
        if (host) {
            if (name == "EditTextAndImg" || name == "AddText")
                host->OpenTaskPanePage(QByteArrayLiteral("ContentEditing"));
            else
                host->ShowTaskPane(0);
        }
    } else if (subGroup) {
        // Shows the buttons without touching the group's own visible flag. SwitchCategory sets
        // that flag after the release, and hover tracking and row scrolling depend on it.
        subGroup->ShowButtons(1);
    }
}

void CPE_ToolBtn::Draw(QPainter& dc)
{
    if (!visible)
        return;
    dc.fillRect(rect, kWhite);
    if (separator) {
        // Of the 3 x 32 pixels measured for a separator this fills one column, 30 pixels high,
        // leaving a white pixel on either side.
        dc.fillRect(
            fromEdges(rect.x() + 1, rect.y() + 2, rightOf(rect) - 1, bottomOf(rect)), kSeparator);
        return;
    }
    if (state == Hot || state == Checked) {
        dc.fillRect(rect, kHotFill);
        dc.setPen(QPen(kSeparator, 1));
        // The far edges are exclusive, so one is subtracted to keep the outline on the last pixels
        // inside the rectangle.
        int l = rect.x(), t = rect.y(), r = rightOf(rect) - 1, b = bottomOf(rect) - 1;
        dc.drawPolyline(
            QPolygon({QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b), QPoint(l, t)}));
    }
    QRect content = rect.adjusted(2, 2, -2, -2);
    // A disabled button without a grey image falls back to its normal one.
    const QImage& img = state == Disabled && !disabledImage.isNull() ? disabledImage : image;
    const QSize slot = ImageSlot();
    if (!slot.isEmpty()) {
        if (!img.isNull())
            dc.drawImage(QRect(content.topLeft(), slot), img);
        // Moves the left edge just past the image and keeps the right edge, so the label takes
        // what remains. This happens even if no image was drawn, as the slot is reserved either
        // way.
        content.setLeft(content.left() + slot.width() + 2);
    }
    if (!label.isEmpty()) {
        if (g_labelFont)
            dc.setFont(*g_labelFont);
        dc.setPen(Qt::black);
        dc.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            qx::platform::PlainMnemonicText(label));
    }
    if (onDropDown && !arrowImage.isNull()) {
        int x = rightOf(content) - arrowImage.width() - 2;
        // Centres the arrow: in a content area 32 pixels high, an 8-pixel arrow starts 12 below
        // its top.
        int y = content.y() + (bottomOf(content) - arrowImage.height() - content.y()) / 2;
        dc.drawImage(QPoint(x, y), arrowImage);
    }
    // The sub-row is drawn through its parent button, so hiding the parent hides the row as well,
    // whatever the row's own flags say.
    if (subGroup)
        subGroup->Draw(dc);
}

// ---------------------------------------------------------------------------------------------
// CPE_ToolGroup

CPE_ToolGroup::CPE_ToolGroup(const QByteArray& n, BOOL owns)
    : name(n)
    , ownsButtons(owns)
{}

// A group created without ownership just refers to its buttons, and somebody else has to delete
// them. Sub-groups are not deleted by the buttons that carry them; the pane's destructor does
// that.
CPE_ToolGroup::~CPE_ToolGroup()
{
    if (!ownsButtons)
        return;
    for (CPE_ToolBtn* b : buttons)
        delete b;
}

// Places the buttons in a row from (x0, y0) and sets the group's rectangle around them. Sub-groups
// are laid out in `lower`, centred, whether they are showing or not, so switching rows needs no
// new layout.
void CPE_ToolGroup::Layout(int x0, int y0, const QRect& area, const QRect& lower, BOOL centre)
{
    int x = x0, right = 0, bottom = 0;
    for (CPE_ToolBtn* b : buttons) {
        // A button out of the layout keeps its old rectangle, so it must be hidden too, or it
        // would still be drawn there.
        if (!b->inLayout)
            continue;
        QSize size = b->Measure();
        b->rect = QRect(x, y0, size.width(), size.height());
        if (b->window) {
            // The box keeps its own width; only its height follows the row.
            b->window->setGeometry(x, y0, size.width() - 2, size.height() - 2);
            b->window->show();
            b->windowShown = 1;
        }
        // The spacing is added after the last button as well and so belongs to the group's
        // rectangle: the pointer in a gap still counts as inside the group.
        x += spacing + size.width();
        right = x;
        bottom = std::max(bottom, y0 + size.height());
        if (b->subGroup)
            b->subGroup->Layout(lower.x(), lower.y() + 2, lower, QRect(), 1);
    }
    // When no button takes part, right is still 0, so a group at x0 = 50 gets a width of -50.
    // LayoutGroups relies on this to give it no room, and holds() finds no point in it.
    rect = fromEdges(x0, y0, right, bottom);
    if (centre)
        CentreIn(area);
}

void CPE_ToolGroup::CentreIn(const QRect& area)
{
    int sum = 0;
    for (CPE_ToolBtn* b : buttons)
        sum += b->rect.width();
    // A row too wide for the area stays at its left edge, where updateRowScroll can take it over.
    // Otherwise, a row of 300 in an area of 800 moves right by 250.
    if (sum >= area.width() - 4)
        return;
    int dx = (area.width() - rect.width()) / 2;
    for (CPE_ToolBtn* b : buttons)
        b->rect.translate(dx, 0);
    rect.translate(dx, 0);
}

void CPE_ToolGroup::Draw(QPainter& dc)
{
    for (CPE_ToolBtn* b : buttons)
        b->Draw(dc);
}

void CPE_ToolGroup::SetVisible(BOOL show)
{
    visible = show;
    for (CPE_ToolBtn* b : buttons)
        b->SetVisible(show);
}

void CPE_ToolGroup::ShowButtons(BOOL show)
{
    for (CPE_ToolBtn* b : buttons)
        b->SetVisible(show);
}

// Remembers the button under the pointer without firing it. The sub-row is asked first and records
// the press in its own group, so HitUp has to descend the same way to find it.
BOOL CPE_ToolGroup::HitDown(const QPoint& pt)
{
    for (CPE_ToolBtn* b : buttons) {
        if (!b->visible || b->state == CPE_ToolBtn::Disabled)
            continue;
        if (b->subGroup && b->subGroup->HitDown(pt))
            return 1;
        if (holds(b->rect, pt)) {
            pressed = b;
            return 1;
        }
    }
    return 0;
}

// Fires the button if the press began on it; released elsewhere, the click is dropped. The result
// tells whether a button lies under the pointer, not whether one was fired, and the remembered
// press is forgotten once this group has handled the release.
BOOL CPE_ToolGroup::HitUp(const QPoint& pt)
{
    for (CPE_ToolBtn* b : buttons) {
        if (!b->visible || b->state == CPE_ToolBtn::Disabled)
            continue;
        if (b->subGroup && b->subGroup->HitUp(pt))
            return 1;
        if (holds(b->rect, pt)) {
            if (b == pressed)
                b->Click();
            pressed = nullptr;
            return 1;
        }
    }
    pressed = nullptr;
    return 0;
}

// Looks at this group's own buttons and not at sub-rows, so after a click in a sub-row
// SwitchCategory gets null here and leaves the rows as they are.
CPE_ToolBtn* CPE_ToolGroup::ButtonAt(const QPoint& pt) const
{
    for (CPE_ToolBtn* b : buttons)
        if (b->state != CPE_ToolBtn::Disabled && holds(b->rect, pt))
            return b;
    return nullptr;
}

// Moves the highlight to the button under the pointer. Returns 1 when the pointer is within the
// group or one of its visible sub-rows, and `sub` then names the sub-row, or stays null for the
// group itself. The caller uses this to know whose highlight to clear later.
BOOL CPE_ToolGroup::TrackHover(const QPoint& pt, CPE_ToolGroup** sub)
{
    *sub = nullptr;
    if (!visible)
        return 0;
    if (!holds(rect, pt)) {
        for (CPE_ToolBtn* b : buttons) {
            if (!b->visible || !b->subGroup || !b->subGroup->visible)
                continue;
            CPE_ToolGroup* inner = nullptr;
            if (b->subGroup->TrackHover(pt, &inner)) {
                *sub = inner ? inner : b->subGroup;
                return 1;
            }
        }
        return 0;
    }
    // The old highlight is looked up first, so it can be cleared before another is set and a group
    // holds one hot button at most. Over a gap between buttons it stays as it was.
    CPE_ToolBtn* hot = nullptr;
    for (CPE_ToolBtn* b : buttons)
        if (!b->window && b->state == CPE_ToolBtn::Hot) {
            hot = b;
            break;
        }
    for (CPE_ToolBtn* b : buttons) {
        if (!b->visible || b->window || !holds(b->rect, pt))
            continue;
        // Checked and disabled buttons keep their look under the pointer; they just end the
        // highlight of the button left behind.
        if (b->state == CPE_ToolBtn::Checked || b->state == CPE_ToolBtn::Disabled) {
            if (hot)
                hot->SetState(CPE_ToolBtn::Normal, 1);
        } else if (b != hot) {
            if (hot)
                hot->SetState(CPE_ToolBtn::Normal, 1);
            b->SetState(CPE_ToolBtn::Hot, 1);
        }
        break;
    }
    return 1;
}

void CPE_ToolGroup::ClearHot()
{
    for (CPE_ToolBtn* b : buttons) {
        if (b->state == CPE_ToolBtn::Disabled)
            continue;
        if (b->state == CPE_ToolBtn::Hot) {
            b->SetState(CPE_ToolBtn::Normal, 1);
            // Stopping at the first is enough, since TrackHover leaves at most one hot button in a
            // group.
            return;
        }
        if (b->subGroup)
            b->subGroup->ClearHot();
    }
}

// Asks each button's callbacks and turns the answers into states, sub-rows included. Disabled wins
// over checked, and checked wins over hot.
void CPE_ToolGroup::UpdateStates()
{
    for (CPE_ToolBtn* b : buttons) {
        if (b->subGroup)
            b->subGroup->UpdateStates();
        if (b->QueryEnabled()) {
            // A hot button that is enabled and unchecked is left alone; resetting it would put out
            // the highlight under a resting pointer at the next idle pass.
            if (b->QueryChecked())
                b->SetState(CPE_ToolBtn::Checked, 1);
            else if (b->state != CPE_ToolBtn::Hot)
                b->SetState(CPE_ToolBtn::Normal, 1);
        } else {
            b->SetState(CPE_ToolBtn::Disabled, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// CPE_MainToolPane

CPE_MainToolPane::CPE_MainToolPane(IPDE_App* app, IPE_ToolPaneHost* host)
    : m_app(app)
    , m_host(host)
{}

CPE_MainToolPane::~CPE_MainToolPane()
{
    if (m_created) {
        delete g_labelFont;
        g_labelFont = nullptr;
    }
    delete m_gotoBox;
    m_gotoBox = nullptr;
    delete m_findBox;
    m_findBox = nullptr;
    // Sub-groups have to go while the buttons pointing to them still exist, as the groups deleted
    // next may take those buttons along.
    for (CPE_ToolGroup* g : m_groups)
        for (CPE_ToolBtn* b : g->buttons) {
            delete b->subGroup;
            b->subGroup = nullptr;
        }
    for (CPE_ToolGroup* g : m_groups)
        delete g;
    m_groups.clear();
    // Cleared just when it still points here, so that destroying an older pane doesn't unregister
    // a newer one.
    if (g_pane == this)
        g_pane = nullptr;
}

// Cuts every button, sub-rows included, loose from data that is about to go away. No callback gets
// the old pointer afterwards, and the release callback doesn't run for it either.
void CPE_MainToolPane::DetachUserData(void* data)
{
    if (!data)
        return;
    auto detach = [data](CPE_ToolBtn* b) {
        if (!b || b->userData != data)
            return;
        b->userData = nullptr;
        b->onClick = nullptr;
        b->onDropDown = nullptr;
        b->isChecked = nullptr;
        // Clearing this callback would make QueryEnabled answer 1. The one that answers 0 turns
        // the button grey at the next UpdateStates.
        b->isEnabled = [](void*) -> BOOL { return 0; };
    };
    for (CPE_ToolGroup* g : m_groups)
        for (CPE_ToolBtn* b : g->buttons) {
            detach(b);
            if (b->subGroup)
                for (CPE_ToolBtn* s : b->subGroup->buttons)
                    detach(s);
        }
}

CPE_MainToolPane* CPE_MainToolPane::Instance()
{
    return g_pane;
}
const QFont* CPE_MainToolPane::LabelFont()
{
    return g_labelFont;
}

BOOL CPE_MainToolPane::Create(QWidget* parent, const QRect& r, int id)
{
    setParent(parent);
    setGeometry(r);
    setProperty("qx_ctrl_id", id);
    // Without tracking, Qt sends move events just while a mouse button is held, and hovering would
    // highlight nothing.
    setMouseTracking(true);
    // Qt no longer erases the background, so paintEvent has to fill the whole pane.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!g_labelFont) {
        g_labelFont = new QFont(QStringLiteral("Arial"));
        g_labelFont->setPixelSize(14);
        g_labelFont->setBold(true);
        g_labelFont->setItalic(false);
        g_labelFont->setUnderline(false);
        g_labelFont->setStyleHint(QFont::SansSerif);
    }
    // Set before the groups are built because CPE_ToolBtn::Setup takes the arrow image from this
    // pane.
    g_pane = this;
    m_created = 1;
    BuildGroups();
    show();
    return 1;
}

CPE_ToolGroup* CPE_MainToolPane::FindGroup(const QByteArray& name) const
{
    for (CPE_ToolGroup* g : m_groups)
        if (g->name == name)
            return g;
    return nullptr;
}

// Searches the groups and one level of sub-rows. The first match wins, and a button comes before
// the row beneath it. Null when there is none.
CPE_ToolBtn* CPE_MainToolPane::FindButton(const QByteArray& name) const
{
    for (CPE_ToolGroup* g : m_groups)
        for (CPE_ToolBtn* b : g->buttons) {
            if (b->name == name)
                return b;
            if (b->subGroup)
                for (CPE_ToolBtn* s : b->subGroup->buttons)
                    if (s->name == name)
                        return s;
        }
    return nullptr;
}

// Lays out all groups, and while they don't fit, collapses the narrow buttons, then the view
// groups, then the find group. It never brings anything back; resizeEvent does that before calling
// it.
void CPE_MainToolPane::LayoutGroups()
{
    m_shiftedRow = nullptr;  // the layout places every row afresh
    m_rowShift = 0;
    QRect client = rect();
    // With a height of 100 the upper half ends at 50 and the lower row's area runs from 56 to 100.
    // The gap between them holds the line that paintEvent draws.
    int mid = client.y() + client.height() / 2;
    QRect upper = fromEdges(client.x(), client.y(), rightOf(client), mid);
    QRect lower = fromEdges(client.x(), mid + 6, rightOf(client), bottomOf(client));
    int x = 4;
    for (CPE_ToolGroup* g : m_groups) {
        bool edit = g->name == "Edit";
        // The extra 8 pixels on either side leave room for the outline that paintEvent draws 2
        // pixels outside this group.
        if (edit)
            x += 8;
        g->Layout(x, 4, upper, lower, 0);
        int w = rightOf(g->rect) - g->rect.x();
        // Skips groups with nothing laid out, whose width is zero or negative, so that they don't
        // pull x back to the left.
        if (w > 1) {
            // This adds to the old sum, so m_totalWidth must be 0 on entry. resizeEvent and the
            // repeated layouts below reset it first.
            m_totalWidth += w;
            x = rightOf(g->rect) + 1;
        }
        if (edit)
            x += 8;
    }
    // The nested call leaves the new sum in m_totalWidth, so the checks that follow it judge the
    // narrower layout. Each flag lets its step run once, which ends the recursion.
    if (client.width() < m_totalWidth && !m_narrowCollapsed) {
        CollapseNarrowButtons(1);
        m_totalWidth = 0;
        LayoutGroups();
    }
    if (client.width() < m_totalWidth && !m_viewCollapsed) {
        CollapseViewGroups(1);
        m_totalWidth = 0;
        LayoutGroups();
    }
    if (client.width() < m_totalWidth && !m_findCollapsed) {
        CollapseFindGroup(1);
        m_totalWidth = 0;
        LayoutGroups();
    }
    updateOverflow();
    // After a nested layout this runs a second time on the same rectangles, which works because it
    // first takes back the shift it made before.
    updateRowScroll();
}

// Gives a sub-row too wide for the pane two arrows and moves its rectangles by the scroll offset.
// In a pane 600 wide, a row from 0 to 900 has 600 - 40 = 560 of room and so 340 to scroll. The
// shift runs from 20 at the start to -320 at the end, where the row's right edge stands at 580,
// just short of the arrow.
void CPE_MainToolPane::updateRowScroll()
{
    if (m_shiftedRow) {
        for (CPE_ToolBtn* b : m_shiftedRow->buttons)
            b->rect.translate(-m_rowShift, 0);
        m_shiftedRow->rect.translate(-m_rowShift, 0);
        m_shiftedRow = nullptr;
        m_rowShift = 0;
    }
    CPE_ToolGroup* row = nullptr;
    for (CPE_ToolGroup* g : m_groups)
        for (CPE_ToolBtn* b : g->buttons)
            if (b->subGroup && b->subGroup->visible && !b->subGroup->buttons.empty())
                row = b->subGroup;
    constexpr int kArrow = 18;
    int left = 0, right = 0;
    if (row) {
        left = row->rect.x();
        for (CPE_ToolBtn* b : row->buttons)
            if (b->inLayout)
                right = std::max(right, rightOf(b->rect));
    }
    const int room = width() - 2 * kArrow - 4;
    // Arrows only for a row that does not fit the pane without them.
    const int excess = row && right > width() ? right - left - room : 0;
    if (excess <= 0) {
        m_rowScroll = 0;
        for (QToolButton* arrow : {m_rowBack, m_rowOn})
            if (arrow)
                arrow->hide();
        return;
    }
    // scrollRow adds its step without looking at the limits; they are applied here, as is a range
    // that has changed with the pane's width.
    m_rowScroll = std::clamp(m_rowScroll, 0, excess);
    m_rowShift = kArrow + 2 - left - m_rowScroll;
    for (CPE_ToolBtn* b : row->buttons)
        b->rect.translate(m_rowShift, 0);
    row->rect.translate(m_rowShift, 0);
    m_shiftedRow = row;
    // Tooltips hold a copy of the rectangle, so those already registered are renewed at the
    // shifted place. The others are left out, which keeps hidden buttons from gaining one.
    for (CPE_ToolBtn* b : row->buttons)
        if (m_tooltips.contains(b->toolId))
            AddTooltip(b);
    // The arrows are made the first time a row needs them and are then just shown and hidden. As
    // children of the pane they are deleted with it.
    auto make = [this](QToolButton*& arrow, bool forward) {
        if (arrow)
            return;
        arrow = new QToolButton(this);
        arrow->setObjectName(
            forward ? QStringLiteral("ToolPaneRowOn") : QStringLiteral("ToolPaneRowBack"));
        arrow->setText(forward ? QStringLiteral("\u203A") : QStringLiteral("\u2039"));
        arrow->setToolTip(forward ? QStringLiteral("More tools to the right")
                                  : QStringLiteral("More tools to the left"));
        arrow->setAutoRaise(true);
        arrow->setAutoFillBackground(true);
        connect(
            arrow, &QToolButton::clicked, this, [this, forward] { scrollRow(forward ? 1 : -1); });
    };
    make(m_rowBack, false);
    make(m_rowOn, true);
    const int top = rect().y() + rect().height() / 2 + 6;
    const int h = std::max(8, row->rect.height() + 2);
    m_rowBack->setGeometry(0, top, kArrow, h);
    m_rowOn->setGeometry(width() - kArrow, top, kArrow, h);
    m_rowBack->setEnabled(m_rowScroll > 0);
    m_rowOn->setEnabled(m_rowScroll < excess);
    for (QToolButton* arrow : {m_rowBack, m_rowOn}) {
        arrow->show();
        arrow->raise();
    }
}

void CPE_MainToolPane::scrollRow(int direction)
{
    // One step is half the visible room: 280 in a pane 600 wide, so a row with 340 to scroll takes
    // two clicks. At least one pixel is moved, even in a pane narrower than the arrows need.
    m_rowScroll += direction * std::max(1, (width() - 40) / 2);
    updateRowScroll();
    update();
}

void CPE_MainToolPane::updateOverflow()
{
    const bool needed = m_narrowCollapsed || m_viewCollapsed || m_findCollapsed;
    if (!needed) {
        if (m_overflow)
            m_overflow->hide();
        return;
    }
    if (!m_overflow) {
        m_overflow = new QToolButton(this);
        m_overflow->setObjectName(QStringLiteral("ToolPaneOverflow"));
        m_overflow->setText(QStringLiteral("\u00BB"));
        m_overflow->setToolTip(QStringLiteral("More tools"));
        m_overflow->setAutoRaise(true);
        m_overflow->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(m_overflow);
        // Filled each time it opens, so the entries follow what is collapsed and enabled at that
        // moment.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillOverflowMenu(menu); });
        m_overflow->setMenu(menu);
    }
    constexpr int kWidth = 18;
    m_overflow->setGeometry(width() - kWidth - 2, 4, kWidth, height() / 2 - 8);
    m_overflow->show();
    m_overflow->raise();
}

void CPE_MainToolPane::fillOverflowMenu(QMenu* menu)
{
    menu->clear();
    for (CPE_ToolGroup* g : m_groups) {
        for (CPE_ToolBtn* b : g->buttons) {
            if (b->visible || b->separator)
                continue;
            // The go-to-page box gives way to the go-to-page dialog; the find box has no
            // stand-in here.
            const bool gotoBox = b->name == "GotoPageBtn";
            if (b->window && !gotoBox)
                continue;
            // The last line of the tooltip becomes the entry's text; when that is empty, the
            // button's name is used instead.
            const QString text = gotoBox ? QStringLiteral("Go to Page...")
                                         : b->tooltip.section(QLatin1Char('\n'), -1).trimmed();
            QAction* action = menu->addAction(text.isEmpty() ? QString::fromUtf8(b->name) : text);
            if (!b->image.isNull())
                action->setIcon(QIcon(QPixmap::fromImage(b->image)));
            const bool enabled = !b->isEnabled || b->isEnabled(b->userData);
            action->setEnabled(enabled);
            connect(action, &QAction::triggered, this, [this, b, gotoBox] {
                if (gotoBox) {
                    if (IPE_ToolPaneView* view = m_host ? m_host->GetActiveView() : nullptr)
                        view->SendCommand(3256);
                } else if (b->onClick) {
                    // Called directly because Click() does nothing for a hidden button. The task
                    // pane changes that Click() makes afterwards don't happen here.
                    b->onClick(b->userData);
                }
                UpdateStates();
            });
        }
    }
}

void CPE_MainToolPane::CollapseNarrowButtons(BOOL collapse)
{
    // Both flags have to change: `visible` stops drawing and clicks, while `inLayout` frees the
    // space and keeps Layout from showing a hosted widget again.
    BOOL shown = !collapse;
    for (CPE_ToolBtn* b : m_narrowButtons) {
        b->SetVisible(shown);
        b->inLayout = shown;
    }
    m_narrowCollapsed = collapse;
}

void CPE_MainToolPane::CollapseViewGroups(BOOL collapse)
{
    BOOL shown = !collapse;
    for (const char* name : {"Zoom", "Rotation", "Navigation"}) {
        CPE_ToolGroup* g = FindGroup(name);
        if (!g)
            continue;
        g->SetVisible(shown);
        for (CPE_ToolBtn* b : g->buttons)
            b->inLayout = shown;
    }
    m_viewCollapsed = collapse;
}

void CPE_MainToolPane::CollapseFindGroup(BOOL collapse)
{
    BOOL shown = !collapse;
    if (CPE_ToolGroup* g = FindGroup("Find")) {
        g->SetVisible(shown);
        for (CPE_ToolBtn* b : g->buttons)
            b->inLayout = shown;
    }
    m_findCollapsed = collapse;
}

void CPE_MainToolPane::ShowToolButton(
    const QByteArray& groupName, const QByteArray& buttonName, BOOL show)
{
    CPE_ToolGroup* g = FindGroup(groupName);
    if (!g)
        return;
    for (CPE_ToolBtn* b : g->buttons)
        if (b->name == buttonName) {
            b->SetVisible(show);
            update(b->rect);
            return;
        }
}

void CPE_MainToolPane::AddTooltip(CPE_ToolBtn* b)
{
    m_tooltips.insert(b->toolId, {b->tooltip, b->rect});
}
void CPE_MainToolPane::RemoveTooltip(CPE_ToolBtn* b)
{
    m_tooltips.remove(b->toolId);
}

// Numbers the buttons and records their tooltips. An id of 0 means not numbered yet; a button
// keeps its id, so a later call replaces its entry rather than adding another. Sub-row buttons
// just get an id here, and their tooltips come when SwitchCategory shows the row.
void CPE_MainToolPane::RegisterTooltips()
{
    int next = 1;
    for (CPE_ToolGroup* g : m_groups)
        for (CPE_ToolBtn* b : g->buttons) {
            if (!b->toolId)
                b->toolId = next++;
            AddTooltip(b);
            if (b->subGroup)
                for (CPE_ToolBtn* s : b->subGroup->buttons)
                    if (!s->toolId)
                        s->toolId = next++;
        }
}

void CPE_MainToolPane::UpdateStates()
{
    for (CPE_ToolGroup* g : m_groups)
        g->UpdateStates();
}

qx::platform::LResult CPE_MainToolPane::onMessage(
    qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l)
{
    if (msg == WM_IDLEUPDATECMDUI) {
        UpdateStates();
        return 0;
    }
    return MessageTarget::onMessage(msg, w, l);
}

// Qt can't find tooltips for buttons that aren't widgets, so the pointer is looked up in the
// recorded rectangles. Away from all of them, a tooltip still on screen is hidden.
bool CPE_MainToolPane::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        for (const TooltipTool& tool : m_tooltips)
            if (holds(tool.rect, help->pos())) {
                QToolTip::showText(help->globalPos(), tool.text, this, tool.rect);
                return true;
            }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return MessageWindowOf<QWidget>::event(e);
}

void CPE_MainToolPane::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Starts over from the full layout, with everything uncollapsed, so that a pane made wider
    // gets its buttons back. Tooltips come last because the layout has moved the rectangles they
    // copy.
    m_totalWidth = 0;
    CollapseNarrowButtons(0);
    CollapseViewGroups(0);
    CollapseFindGroup(0);
    LayoutGroups();
    RegisterTooltips();
}

void CPE_MainToolPane::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    QRect client = rect();
    dc.fillRect(client, kWhite);
    for (CPE_ToolGroup* g : m_groups)
        g->Draw(dc);
    // Outlines the Edit group like a tab, after the groups so that their white fill can't cover
    // it. In a pane 100 high with the group from x 200 to 300 and y 4, the line runs at 52 to x
    // 198, up to 2, across to 302, back down to 52 and on to the right.
    if (CPE_ToolGroup* edit = FindGroup("Edit")) {
        const QRect& E = edit->rect;
        int y0 = client.y() + client.height() / 2 + 2;
        dc.setPen(QPen(kEditOutline, 1));
        dc.drawPolyline(QPolygon({QPoint(client.x(), y0), QPoint(E.x() - 2, y0),
            QPoint(E.x() - 2, E.y() - 2), QPoint(rightOf(E) + 2, E.y() - 2),
            QPoint(rightOf(E) + 2, y0), QPoint(rightOf(client) - 4, y0)}));
    }
}

void CPE_MainToolPane::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    QPoint pt = e->position().toPoint();
    for (CPE_ToolGroup* g : m_groups)
        if (g->HitDown(pt))
            break;
}

void CPE_MainToolPane::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    QPoint pt = e->position().toPoint();
    for (CPE_ToolGroup* g : m_groups)
        if (g->HitUp(pt)) {
            SwitchCategory(g, pt);
            return;
        }
}

// Shows the sub-row of the clicked button and hides the other rows of its group, along with their
// tooltips. A button without a sub-row leaves the current row in place.
void CPE_MainToolPane::SwitchCategory(CPE_ToolGroup* g, const QPoint& pt)
{
    CPE_ToolBtn* b = g->ButtonAt(pt);
    if (!b || !b->subGroup)
        return;
    for (CPE_ToolBtn* other : g->buttons) {
        if (other == b || !other->subGroup)
            continue;
        other->subGroup->SetVisible(0);
        for (CPE_ToolBtn* s : other->subGroup->buttons)
            RemoveTooltip(s);
    }
    // The order matters: updateRowScroll finds the row by its visible flag, and the tooltips added
    // last must copy the rectangles after any shift. The scroll is reset so that the new row
    // begins at its left end.
    b->subGroup->SetVisible(1);
    m_rowScroll = 0;
    updateRowScroll();
    update();
    for (CPE_ToolBtn* s : b->subGroup->buttons)
        AddTooltip(s);
}

void CPE_MainToolPane::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    setCursor(Qt::ArrowCursor);
    m_trackFlags |= 8;
    QPoint pt = e->position().toPoint();
    for (CPE_ToolGroup* g : m_groups) {
        CPE_ToolGroup* sub = nullptr;
        if (g->TrackHover(pt, &sub)) {
            CPE_ToolGroup* hot = sub ? sub : g;
            if (m_hotGroup && m_hotGroup != hot)
                m_hotGroup->ClearHot();
            m_hotGroup = hot;
            return;
        }
        // A group the pointer misses ends the current highlight, even when a later group holds the
        // pointer; that one then sets its own again in the same pass.
        if (m_hotGroup) {
            m_hotGroup->ClearHot();
            m_hotGroup = nullptr;
        }
    }
}

void CPE_MainToolPane::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    m_trackFlags &= ~(1 | 8);
    // Clears every group, as no further move event will come to do it once the pointer is outside.
    for (CPE_ToolGroup* g : m_groups)
        g->ClearHot();
}

// Leaves `out` untouched when there is no find box.
void CPE_MainToolPane::GetFindText(QString& out)
{
    if (m_findBox)
        m_findBox->GetText(out);
}

void CPE_MainToolPane::SetPageIndicator(int current, int count, const QString& pageLabel)
{
    if (m_gotoBox)
        m_gotoBox->SetPageText(current, count, pageLabel);
}
