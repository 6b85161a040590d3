/*
 * Draws and runs a page of collapsible button groups in which buttons are rectangles the page
 * paints and hit-tests itself, while hosted windows are real widgets. LayoutGroups() stacks the
 * groups and ToolPaneGroup::Layout() places their items; painting and mouse handling share the
 * resulting rectangles, so a change of groups, items, width or expansion needs a new layout. Item
 * states come from two sides: the mouse handlers set and clear hot, RunIdleUpdate() polls enabled
 * and checked. The task-pane handler creates the page on demand and passes the pane's calls on to
 * it.
 */
#include "shell/tool_pane_page.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "platform/mnemonic_text.h"
#include "shell/shell_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kItemLeft = 12;
constexpr int kItemTop = 4;
constexpr int kListItemHeight = 32;
constexpr int kGridItemWidth = 32;
constexpr int kGridDropDownWidth = 40;
// The 32-pixel item height plus the 2-pixel gap.
constexpr int kGridRowStep = 34;
constexpr int kItemGap = 2;
constexpr int kPageImageId = 546;
constexpr int kArrowImageId = 547;

const QColor kPageBackground(250, 250, 250);
const QColor kHotFill(250, 250, 250);
const QColor kCheckedFill(250, 220, 190);
const QColor kItemBorder(203, 203, 203);
const QColor kLabelColour(77, 77, 109);
const QColor kDisabledLabelColour(128, 128, 128);
const QColor kSeparatorLine(200, 200, 200);

QFont arialFont(int pixelHeight, int weight)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    // The cast needs no conversion because the weights used here, 400 and 900, are on Qt 6's own
    // scale (Normal and Black).
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QImage pngImage(int id)
{
    CPE_AppImpl* h = CPE_AppImpl::Get();
    return h ? h->LoadImageBitmap(nullptr, id) : QImage();
}

// Takes a state number, unlike the item's member of the same name, which is the callback that asks
// whether the command is checked.
bool isChecked(int state)
{
    return state == ToolPaneItem::kChecked || state == ToolPaneItem::kCheckedHot;
}

}  // namespace

// ---- ToolPaneItem ----

ToolPaneItem::ToolPaneItem(ToolPaneGroup* owner)
    : group(owner)
{}

ToolPaneItem::~ToolPaneItem()
{
    if (freeUserData)
        freeUserData(userData);
    if (freeWindowData)
        freeWindowData(userData);
    // A destroy function handed over by the window's creator takes precedence over delete. The
    // user data has been released by now, so that function cannot count on it.
    if (window) {
        if (destroyWindow)
            destroyWindow(window);
        else
            delete window.data();
    }
}

// Sets the item up in one of two ways. With createWindow the item hosts a window and returns
// early, leaving label, images, kind and button callbacks at their defaults; otherwise it is a
// button or separator the page draws.
void ToolPaneItem::InitFrom(const PDE_ToolPaneButtonInfo& info, QWidget* page)
{
    name = info.name;
    userData = info.userData;
    if (info.createWindow) {
        // Carries both directions of the call: the callback reads parent and user data from it and
        // leaves the window, its size and its destroy function in it.
        PDE_TaskPaneItem hosted;
        hosted.parent = page;
        hosted.userData = info.userData;
        info.createWindow(&hosted);
        window = hosted.window;
        windowWidth = hosted.width;
        windowHeight = hosted.height;
        destroyWindow = hosted.destroy;
        freeUserData = info.freeUserData;
        // The group may be collapsed, so the window stays hidden until Layout() or SetExpanded()
        // shows it.
        if (window)
            window->hide();
        return;
    }
    label = info.label;
    tooltip = info.tooltip;
    image = info.image;
    disabledImage = info.image2;
    onExecute = info.onExecute;
    onDropDown = info.onDropDown;
    isEnabled = info.isEnabled;
    isChecked = info.isChecked;
    freeUserData = info.freeUserData;
    // A negative kind marks a separator. The sum relies on each drop-down kind being two above its
    // plain kind: a label with onDropDown gives kLabelled + 2, which has to equal
    // kLabelledDropDown for sizeHint() and drawContent() to allow for the arrow.
    if (info.kind < 0)
        kind = kSeparator;
    else
        kind = (label.isEmpty() ? kImage : kLabelled) + (onDropDown ? 2 : 0);
}

// ---- ToolPaneGroup ----

ToolPaneGroup::ToolPaneGroup(
    CPDE_ToolPanePage* owner, const QByteArray& groupName, const QString& groupTitle, bool list)
    : name(groupName)
    , title(groupTitle)
    , page(owner)
    , listLayout(list)
{}

ToolPaneGroup::~ToolPaneGroup() = default;

// The returned pointer survives later additions, since a growing vector moves the unique_ptrs and
// not the items. The new item has no place until the next layout.
ToolPaneItem* ToolPaneGroup::AddItem(const PDE_ToolPaneButtonInfo& info)
{
    auto item = std::make_unique<ToolPaneItem>(this);
    item->InitFrom(info, page);
    items.push_back(std::move(item));
    return items.back().get();
}

// Places the header and then the items below it, in page coordinates. Item rectangles are computed
// for a collapsed group too, so whoever uses them must check expanded first.
void ToolPaneGroup::Layout(int groupWidth, int x, int y)
{
    width = groupWidth;
    xOffset = x;
    yOffset = y;
    // A QRect made from two points includes both, so the header is kHeaderHeight + 1 rows high.
    header = QRect(QPoint(x, y), QPoint(x + groupWidth, y + kHeaderHeight));
    const int top = header.bottom() + 1;
    int itemX = kItemLeft;
    int itemY = top + kItemTop;
    for (const std::unique_ptr<ToolPaneItem>& item : items) {
        if (listLayout) {
            if (item->HostsWindow()) {
                item->rect = QRect(itemX, itemY, item->windowWidth, item->windowHeight);
                item->window->setGeometry(item->rect);
                item->window->setVisible(expanded);
                itemY += item->windowHeight + kItemGap;
            } else {
                // Both corners are inside: in a group 300 wide the item runs from 12 to 287,
                // leaving 12 pixels free on either side, and is 32 rows high.
                item->rect = QRect(QPoint(itemX, itemY),
                    QPoint(groupWidth - kItemLeft - 1, itemY + kListItemHeight - 1));
                itemY += kListItemHeight + kItemGap;
            }
            continue;
        }
        const int itemWidth = item->onDropDown ? kGridDropDownWidth : kGridItemWidth;
        // Wraps when the item and a right margin no longer fit. At width 200 plain items start at
        // 12, 46, 80, 114 and 148 (148 + 12 + 32 = 192); a sixth at 182 would need 226, so it
        // starts the next row at 12.
        if (itemX + kItemLeft + itemWidth > header.right()) {
            itemX = kItemLeft;
            itemY += kGridRowStep;
        }
        item->rect = QRect(itemX, itemY, itemWidth, kListItemHeight);
        itemX += itemWidth + kItemGap;
    }
    // In a list itemY is already past the last item and its gap, so 4 pixels of margin are enough.
    // In a grid it is still the top of the last row, so the 32-pixel row is added as well.
    const int bottom = listLayout ? itemY + 4 : itemY + 36;
    itemArea = QRect(QPoint(header.left(), top), QPoint(header.right(), bottom));
}

// Shows or hides the hosted windows but moves nothing; the groups below keep their old places
// until the page is laid out again.
void ToolPaneGroup::SetExpanded(bool on)
{
    expanded = on;
    for (const std::unique_ptr<ToolPaneItem>& item : items)
        if (item->window)
            item->window->setVisible(on);
}

// Leaves out the header's extra inclusive row, which LayoutGroups() adds back with its + 1.
int ToolPaneGroup::LaidOutHeight() const
{
    return kHeaderHeight + (expanded ? itemArea.height() : 0);
}

// ---- CPDE_ToolPanePage ----

CPDE_ToolPanePage::CPDE_ToolPanePage(QWidget* parent)
    : QWidget(parent)
    , m_titleFont(arialFont(18, 900))
    , m_itemFont(arialFont(14, 400))
    , m_image546(pngImage(kPageImageId))
    , m_arrow(pngImage(kArrowImageId))
{
    setObjectName(QStringLiteral("Tool Pane"));
    qx::host::SetDlgCtrlID(this, kControlId);
    // Without tracking, Qt sends move events only while a button is down and items could not turn
    // hot.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent() has to cover the whole page itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, 500, 500);
}

CPDE_ToolPanePage::~CPDE_ToolPanePage()
{
    // m_hot points at an item owned by the groups, so it is dropped first. Clearing the groups
    // here ends the hosted windows through their own destroy functions, before QWidget's
    // destructor deletes the children that are left.
    m_hot = nullptr;
    m_groups.clear();
}

ToolPaneGroup* CPDE_ToolPanePage::AddGroup(
    const QByteArray& name, const QString& title, bool listLayout)
{
    m_groups.push_back(std::make_unique<ToolPaneGroup>(this, name, title, listLayout));
    LayoutGroups();
    return m_groups.back().get();
}

// With duplicate names the first group added wins, as AddGroup() does not check for them.
ToolPaneGroup* CPDE_ToolPanePage::FindGroup(const QByteArray& name) const
{
    for (const std::unique_ptr<ToolPaneGroup>& group : m_groups)
        if (group->name == name)
            return group.get();
    return nullptr;
}

ToolPaneGroup* CPDE_ToolPanePage::Group(int index) const
{
    return index >= 0 && index < CountGroups() ? m_groups[static_cast<std::size_t>(index)].get()
                                               : nullptr;
}

// Opening a group collapses the others, so a click leaves at most one open; closing the open one
// leaves none.
void CPDE_ToolPanePage::ToggleGroup(ToolPaneGroup* group)
{
    if (!group)
        return;
    const bool expand = !group->expanded;
    if (expand)
        for (const std::unique_ptr<ToolPaneGroup>& other : m_groups)
            if (other.get() != group && other->expanded)
                other->SetExpanded(false);
    group->SetExpanded(expand);
    LayoutGroups();
    update();
}

// Computes the width the titles and list items need, counting collapsed groups too so that
// expanding one does not change it. Grid groups add just their title because their items wrap, and
// the height is QWidget's own.
QSize CPDE_ToolPanePage::sizeHint() const
{
    const QFontMetrics titles(m_titleFont);
    const QFontMetrics labels(m_itemFont);
    int wide = 0;
    for (const std::unique_ptr<ToolPaneGroup>& group : m_groups) {
        wide = std::max(wide, 8 + titles.horizontalAdvance(group->title) + 8);
        if (!group->listLayout)
            continue;
        for (const std::unique_ptr<ToolPaneItem>& item : group->items) {
            if (item->HostsWindow()) {
                wide = std::max(wide, 2 * kItemLeft + item->windowWidth);
                continue;
            }
            if (item->kind != ToolPaneItem::kLabelled &&
                item->kind != ToolPaneItem::kLabelledDropDown)
                continue;
            // As drawContent places them: margin, image, gap, label, then the drop-down arrow.
            const int arrow = item->kind == ToolPaneItem::kLabelledDropDown ? 24 : 0;
            // With an image 24 wide and a label 80 wide this is 24 + 8 + 24 + 6 + 80 + 8 = 150, or
            // 174 with the arrow.
            wide = std::max(wide,
                2 * kItemLeft + 8 + item->image.width() + 6 +
                    labels.horizontalAdvance(qx::platform::PlainMnemonicText(item->label)) + 8 +
                    arrow);
        }
    }
    return QSize(wide, QWidget::sizeHint().height());
}

void CPDE_ToolPanePage::LayoutGroups()
{
    int y = 0;
    for (const std::unique_ptr<ToolPaneGroup>& group : m_groups) {
        group->Layout(width(), 0, y);
        // The next group starts on the row after this one's last: the + 1 stands for the header's
        // inclusive bottom row, whether the group is expanded or not.
        y += group->LaidOutHeight() + 1;
    }
}

// Polls the callbacks of the visible buttons. Items of a collapsed group keep their last state
// until the first idle update after it is expanded.
void CPDE_ToolPanePage::RunIdleUpdate()
{
    for (const std::unique_ptr<ToolPaneGroup>& group : m_groups) {
        if (!group->expanded)
            continue;
        for (const std::unique_ptr<ToolPaneItem>& item : group->items) {
            if (item->kind == ToolPaneItem::kSeparator || item->HostsWindow())
                continue;
            // A button without an isEnabled callback counts as disabled.
            const bool enabled = item->isEnabled && item->isEnabled(item->userData);
            const bool checked = item->isChecked && item->isChecked(item->userData);
            int state = item->state;
            // Disabled overrides every other state. A hot item stays hot while it is enabled, even
            // if its command has become checked; once the pointer leaves it turns normal, and the
            // next idle update makes it checked.
            if (!enabled)
                state = ToolPaneItem::kDisabled;
            else if (state == ToolPaneItem::kNormal || state == ToolPaneItem::kDisabled)
                state = checked ? ToolPaneItem::kChecked : ToolPaneItem::kNormal;
            else if (state == ToolPaneItem::kChecked && !checked)
                state = ToolPaneItem::kNormal;
            setState(item.get(), state);
        }
    }
}

ToolPaneItem* CPDE_ToolPanePage::ItemAt(const QPoint& pt) const
{
    for (const std::unique_ptr<ToolPaneGroup>& group : m_groups) {
        // Items of a collapsed group still have rectangles from the last layout, which can overlap
        // the groups below.
        if (!group->expanded)
            continue;
        for (const std::unique_ptr<ToolPaneItem>& item : group->items)
            if (item->rect.contains(pt))
                return item.get();
    }
    return nullptr;
}

void CPDE_ToolPanePage::setState(ToolPaneItem* item, int state)
{
    if (item->state == state)
        return;
    item->state = state;
    // One pixel larger on each side, because the fill of a checked item is drawn shifted up and
    // left by one pixel and would leave traces.
    update(item->rect.adjusted(-1, -1, 1, 1));
}

void CPDE_ToolPanePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutGroups();
}

void CPDE_ToolPanePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPageBackground);
    painter.setFont(m_itemFont);
    for (const std::unique_ptr<ToolPaneGroup>& group : m_groups) {
        painter.setFont(m_titleFont);
        painter.setPen(Qt::black);
        painter.drawText(group->header.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine,
            group->title);
        painter.setFont(m_itemFont);
        if (!group->expanded)
            continue;
        painter.fillRect(group->itemArea, Qt::white);
        for (const std::unique_ptr<ToolPaneItem>& item : group->items)
            drawItem(painter, *item);
    }
}

void CPDE_ToolPanePage::drawItem(QPainter& painter, const ToolPaneItem& item) const
{
    if (item.kind == ToolPaneItem::kSeparator) {
        const QFontMetrics metrics(m_itemFont);
        const QString caption = qx::platform::PlainMnemonicText(item.label);
        const int captionWidth = metrics.horizontalAdvance(caption);
        painter.setPen(Qt::black);
        painter.drawText(QRect(8, item.rect.top(), captionWidth + 1, item.rect.height()),
            Qt::AlignVCenter | Qt::TextSingleLine, caption);
        painter.setPen(kSeparatorLine);
        const int middle = item.rect.center().y();
        // The line starts 4 pixels after the caption's width and ends 4 before the right edge, at
        // mid-height.
        painter.drawLine(
            item.rect.left() + captionWidth + 4, middle, item.rect.right() - 4, middle);
        return;
    }
    if (item.state == ToolPaneItem::kHot) {
        const QRect box = item.rect.adjusted(0, 0, -1, -1);
        painter.fillRect(box, kHotFill);
        drawContent(painter, item);
        // The border comes after the content because an image without a label starts at the item's
        // corner and would cover it.
        painter.setPen(kItemBorder);
        painter.drawRect(box);
    } else if (isChecked(item.state)) {
        const QRect box = item.rect.translated(-1, -1);
        painter.fillRect(box, kCheckedFill);
        drawContent(painter, item);
        painter.setPen(kItemBorder);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    } else {
        drawContent(painter, item);
    }
}

void CPDE_ToolPanePage::drawContent(QPainter& painter, const ToolPaneItem& item) const
{
    if (item.HostsWindow())
        return;
    const bool labelled =
        item.kind == ToolPaneItem::kLabelled || item.kind == ToolPaneItem::kLabelledDropDown;
    // A disabled item without a picture of its own for that state keeps the normal one.
    const QImage& image = item.state == ToolPaneItem::kDisabled && !item.disabledImage.isNull()
        ? item.disabledImage
        : item.image;
    QPoint at = item.rect.topLeft();
    if (labelled)
        at.rx() += 8;
    if (!image.isNull())
        painter.drawImage(at, image);
    if (labelled) {
        // A null image has width 0, so the label then starts 14 pixels into the item. With an
        // image 24 wide in an item at 12, the image is at 20 and the label at 50. sizeHint() adds
        // up the same distances and has to change with them.
        const int textLeft = at.x() + image.width() + 6;
        painter.setPen(item.state == ToolPaneItem::kDisabled ? kDisabledLabelColour : kLabelColour);
        painter.drawText(QRect(QPoint(textLeft, item.rect.top()), item.rect.bottomRight()),
            Qt::AlignVCenter | Qt::TextSingleLine, qx::platform::PlainMnemonicText(item.label));
    }
    // The arrow takes the item's last 24 pixels; right() is the last pixel inside, hence the + 1.
    if (item.kind == ToolPaneItem::kLabelledDropDown && !m_arrow.isNull())
        painter.drawImage(QPoint(item.rect.right() + 1 - 24, item.rect.center().y() - 8), m_arrow);
}

// Headers and drop-down buttons act on the press. Other buttons are merely marked here and run in
// mouseReleaseEvent().
void CPDE_ToolPanePage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pt = event->position().toPoint();
    for (const std::unique_ptr<ToolPaneGroup>& group : m_groups)
        if (group->header.contains(pt)) {
            ToggleGroup(group.get());
            return;
        }
    ToolPaneItem* item = ItemAt(pt);
    // A checked item runs as well as a normal or hot one; only a disabled one does not.
    if (!item || item->kind == ToolPaneItem::kSeparator || item->state == ToolPaneItem::kDisabled)
        return;
    if (item->HasDropDown()) {
        if (item->onDropDown) {
            const QRect screen(mapToGlobal(item->rect.topLeft()), item->rect.size());
            // The callback gets screen coordinates with right and bottom just past the item, as in
            // a Windows rectangle: an item 32 wide at 100 is passed as 100 and 132.
            item->onDropDown(item->userData, screen.left(), screen.top(), screen.right() + 1,
                screen.bottom() + 1);
        }
        return;
    }
    item->pressed = true;
}

void CPDE_ToolPanePage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ToolPaneItem* item = ItemAt(event->position().toPoint());
    // The release must land on an item that was marked by a press and has not been disabled since.
    if (!item || !item->pressed || item->state == ToolPaneItem::kDisabled)
        return;
    // Cleared first, so the mark is already gone while the command runs.
    item->pressed = false;
    if (item->onExecute)
        item->onExecute(item->userData);
}

void CPDE_ToolPanePage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    for (const std::unique_ptr<ToolPaneGroup>& group : m_groups) {
        const bool hover = group->header.contains(pt);
        if (hover != group->headerHover) {
            group->headerHover = hover;
            update(group->header);
        }
    }
    ToolPaneItem* item = ItemAt(pt);
    if (item && item->kind == ToolPaneItem::kSeparator)
        return;
    // A checked item counts as no item here, otherwise turning hot would replace its checked
    // state.
    if (item && isChecked(item->state))
        item = nullptr;
    if (item == m_hot)
        return;
    // An idle update may have disabled the item since it became hot, and that state must not be
    // overwritten with normal.
    if (m_hot && m_hot->state == ToolPaneItem::kHot)
        setState(m_hot, ToolPaneItem::kNormal);
    m_hot = item;
    // A disabled item is remembered as m_hot but keeps its disabled look.
    if (m_hot && m_hot->state != ToolPaneItem::kDisabled)
        setState(m_hot, ToolPaneItem::kHot);
}

// QWidget's default would treat the second click as another press. Swallowing it means a double
// click on a header toggles the group once.
void CPDE_ToolPanePage::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// Accepting the event keeps it from going on to the parent widget, and likewise for keys below.
void CPDE_ToolPanePage::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void CPDE_ToolPanePage::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

bool CPDE_ToolPanePage::event(QEvent* event)
{
    // No move event arrives once the pointer is outside the page, so the hot item is reset here.
    if (event->type() == QEvent::Leave && m_hot) {
        if (m_hot->state == ToolPaneItem::kHot)
            setState(m_hot, ToolPaneItem::kNormal);
        m_hot = nullptr;
    }
    return QWidget::event(event);
}

// ---- CPE_TaskPaneEditToolHandler ----

CPE_TaskPaneEditToolHandler::CPE_TaskPaneEditToolHandler()
    : CPE_TaskPaneEditToolHandler(QByteArrayLiteral("EditingTools"),
          {{QByteArrayLiteral("ContentEditing"), qx::shell::ShellText(19884, "Content Editing")},
              {QByteArrayLiteral("Link"), qx::shell::ShellText(19885, "Links")}})
{}

CPE_TaskPaneEditToolHandler::CPE_TaskPaneEditToolHandler(
    const QByteArray& name, const std::vector<std::pair<QByteArray, QString>>& groups)
    : m_name(name)
    , m_groups(groups)
{}

CPE_TaskPaneEditToolHandler::~CPE_TaskPaneEditToolHandler()
{
    delete m_page.data();
}

// Creates the page, with its empty groups, on first use. Buttons can therefore be added before the
// pane asks for the page, which stays hidden and without a parent until CreatePage().
CPDE_ToolPanePage* CPE_TaskPaneEditToolHandler::Page()
{
    if (!m_page) {
        m_page = new CPDE_ToolPanePage;
        m_page->hide();
        for (const auto& [group, title] : m_groups)
            m_page->AddGroup(group, title, true);
        m_page->SetPageName(GetName());
    }
    return m_page;
}

PDE_HWND CPE_TaskPaneEditToolHandler::CreatePage(PDE_HWND pane)
{
    CPDE_ToolPanePage* page = Page();
    // A page already in this pane is kept as it is, so repeated calls just show it again.
    if (page->parentWidget() != pane) {
        page->setParent(pane);
        page->LayoutGroups();
    }
    // Needed after a change of parent, since setParent() hides the widget.
    page->show();
    return page;
}

void CPE_TaskPaneEditToolHandler::DestroyPage(PDE_HWND)
{
    // The next call of Page() builds a new page with the groups from m_groups; buttons added to
    // the old one went with it.
    delete m_page.data();
}

void CPE_TaskPaneEditToolHandler::OnShow(PDE_HWND pane, BOOL show)
{
    if (!m_page)
        return;
    // The pane tells all its pages; of them only the active one shows.
    auto* taskPane = dynamic_cast<IReader_TaskPane*>(static_cast<QWidget*>(pane));
    // Hiding is carried out for an inactive page as well; showing is refused unless the pane names
    // this page, or the parent is no task pane.
    if (show && taskPane && taskPane->GetActivePageName() != GetName())
        return;
    m_page->setVisible(show != 0);
    m_page->repaint();
}

void CPE_TaskPaneEditToolHandler::OnRefresh()
{
    if (m_page)
        m_page->repaint();
}

// Returns 0 and adds nothing when the group is unknown. The layout afterwards gives the new item
// its place and moves the groups below it.
BOOL CPE_TaskPaneEditToolHandler::AddButton(
    const QByteArray& groupName, const PDE_ToolPaneButtonInfo& info)
{
    ToolPaneGroup* group = Page()->FindGroup(groupName);
    if (!group)
        return 0;
    group->AddItem(info);
    m_page->LayoutGroups();
    m_page->update();
    return 1;
}

bool CPE_TaskPaneEditToolHandler::HasToolGroup(const QByteArray& groupName)
{
    return Page()->FindGroup(groupName) != nullptr;
}

// Names the first expanded group in page order, as ExpandToolGroup() can leave several open.
QByteArray CPE_TaskPaneEditToolHandler::ExpandedToolGroup()
{
    for (int i = 0; i < Page()->CountGroups(); ++i)
        if (m_page->Group(i)->expanded)
            return m_page->Group(i)->name;
    return {};
}

// Changes this group alone: unlike ToggleGroup() it neither collapses the others nor lays the page
// out, so LayoutToolGroups() has to follow. An unknown name is ignored.
void CPE_TaskPaneEditToolHandler::ExpandToolGroup(const QByteArray& groupName, bool expand)
{
    if (ToolPaneGroup* group = Page()->FindGroup(groupName))
        group->SetExpanded(expand);
}

void CPE_TaskPaneEditToolHandler::LayoutToolGroups()
{
    Page()->LayoutGroups();
    m_page->update();
}
