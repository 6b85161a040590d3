/*
 * Shows a document's outline as a tree and turns input on it into navigation. Rebuild resets the
 * tree and calls InsertLevel, which reads bookmarks through the panel's handler, creates the items
 * and stores a record for them; painting, hover and activation look that record up by item
 * pointer. Closed levels are filled from onItemExpanded. A click on a label takes effect on
 * release and posts a message that leads to Activate, while Enter calls Activate directly. Reset
 * deletes the items, so posted messages carry a generation count that is compared before the item
 * is used.
 */
#include "navigation/bookmarks/bmk_tree_view.h"

#include "document/core_entry.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "navigation/bookmarks/bmk_panel_handler.h"
#include "platform/prompts.h"
#include "view/doc_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

using qx::pdfcore::Destination;
using qx::pdfcore::Object;
using qx::pdfcore::PdfError;

namespace {

constexpr int kBoldRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kImageSpace = 20;  // the image (16 pixels) with its margins, left of the label
constexpr int kTextMargin = 2;
constexpr int kMaxEditedTitle = 1022;
constexpr int kMaxTitle = 1023;
// Bookmarks below this many levels are left out: the tree's items and its layout recurse once
// per level.
constexpr int kMaxBookmarkDepth = 256;
const QColor kUnfocusedSelectionBack(223, 223, 223);

// The two images of the items: a bookmark ribbon, filled for the item last activated.
QIcon ribbonImage(bool current)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ribbon;
    ribbon.moveTo(4, 1.5);
    ribbon.lineTo(12, 1.5);
    ribbon.lineTo(12, 14.5);
    ribbon.lineTo(8, 10.5);
    ribbon.lineTo(4, 14.5);
    ribbon.closeSubpath();
    p.setPen(QPen(QColor(60, 90, 150), 1));
    p.setBrush(current ? QColor(230, 150, 40) : QColor(200, 215, 240));
    p.drawPath(ribbon);
    return QIcon(pixmap);
}

// Paints the items with records over the tree's own painting: the image, then the label filled
// with its background and the title in the item's font and colour.
class BookmarkDelegate : public QStyledItemDelegate {
public:
    explicit BookmarkDelegate(CPDE_BmkTreeCtrl* tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        if (!item || !m_tree->FindRecord(item)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(
                painter, QRect(option.rect.left() + 2, option.rect.center().y() - 7, 16, 16));
        const QRect label = labelRect(option.rect, item);
        painter->save();
        painter->fillRect(label, m_tree->LabelBackground(item, selected));
        painter->setFont(m_tree->ItemFont(item));
        painter->setPen(m_tree->LabelText(item, selected));
        painter->drawText(label.adjusted(kTextMargin, 0, -kTextMargin, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->text(0));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        if (!item)
            return QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(m_tree->ItemFont(item));
        return {kImageSpace + metrics.horizontalAdvance(item->text(0)) + 2 * kTextMargin,
            std::max(18, metrics.height() + 4)};
    }

    // Uses the same arithmetic as CPDE_BmkTreeCtrl::LabelRect, which mouse input tests against;
    // change both together or clicks and hover miss the painted title.
    QRect labelRect(const QRect& cell, QTreeWidgetItem* item) const
    {
        const QFontMetrics metrics(m_tree->ItemFont(item));
        return {cell.left() + kImageSpace, cell.top(),
            metrics.horizontalAdvance(item->text(0)) + 2 * kTextMargin, cell.height()};
    }

    // The edit box reaches to the right edge of the tree.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        const int left = item ? labelRect(option.rect, item).left() : option.rect.left();
        editor->setGeometry(
            left, option.rect.top(), m_tree->viewport()->width() - left - 2, option.rect.height());
    }

    // An edit changes the item's text only: never the outline's title.
    void setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        (void)model;
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        if (!line || !item)
            return;
        const QString text = line->text().left(kMaxEditedTitle);
        if (!text.isEmpty() && text != item->text(0).left(kMaxTitle))
            item->setText(0, text);
    }

private:
    CPDE_BmkTreeCtrl* m_tree;
};

}  // namespace

// ---- CPDE_BmkTreeCtrl ----

CPDE_BmkTreeCtrl::CPDE_BmkTreeCtrl(CPDE_BmkPanelTreeView* view)
    : qx::platform::MessageWindowOf<QTreeWidget>(view)
    , m_view(view)
{
    // Arial of 16 pixels' cell height (an em of 14 pixels), normal weight, a swiss face.
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPixelSize(14);
    m_font.setWeight(QFont::Normal);
    setFont(m_font);
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Moves are reported without a pressed button too, which the hover underline in mouseMoveEvent
    // depends on.
    setMouseTracking(true);
    setItemDelegate(new BookmarkDelegate(this));
    setBackgroundRole(QPalette::Base);
    m_images[0] = ribbonImage(false);
    m_images[1] = ribbonImage(true);
    connect(this, &QTreeWidget::itemExpanded, this, &CPDE_BmkTreeCtrl::onItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CPDE_BmkTreeCtrl::onItemCollapsed);
}

// The pointer leads into m_records: adding a record may move the values and Reset destroys them,
// so look it up again after either.
CPDE_BmkTreeCtrl::ColorFont_BMDict* CPDE_BmkTreeCtrl::FindRecord(QTreeWidgetItem* item)
{
    auto it = m_records.find(item);
    return it == m_records.end() ? nullptr : &it.value();
}

void CPDE_BmkTreeCtrl::AddRecord(QTreeWidgetItem* item, const ColorFont_BMDict& record)
{
    m_records.insert(item, record);
    item->setData(0, kImageRole, kImageNormal);
    item->setIcon(0, m_images[0]);
}

// Bumping the generation voids activation messages still in the queue. Their item pointers would
// dangle after clear(), and a new item could even get the same address, so a lookup in m_records
// would not be enough.
void CPDE_BmkTreeCtrl::Reset()
{
    m_records.clear();
    clear();
    m_current = nullptr;
    m_hover = nullptr;
    m_pressRect = QRect();
    ++m_generation;
}

void CPDE_BmkTreeCtrl::SetItemBold(QTreeWidgetItem* item, bool bold)
{
    item->setData(0, kBoldRole, bold);
}

bool CPDE_BmkTreeCtrl::IsItemBold(const QTreeWidgetItem* item)
{
    return item && item->data(0, kBoldRole).toBool();
}

int CPDE_BmkTreeCtrl::ItemImage(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kImageRole).toInt() : 0;
}

// Returns a copy, so the bold weight is added without touching the record. Italic and the hover
// underline are already part of the record's font, and a bold title is measured with the same font
// it is drawn in.
QFont CPDE_BmkTreeCtrl::ItemFont(QTreeWidgetItem* item)
{
    const ColorFont_BMDict* record = FindRecord(item);
    QFont font = record && record->hasFont ? record->font : m_font;
    if (IsItemBold(item))
        font.setWeight(QFont::Bold);
    return font;
}

QRect CPDE_BmkTreeCtrl::LabelRect(QTreeWidgetItem* item)
{
    if (!item)
        return {};
    const QRect cell = visualItemRect(item);
    // visualItemRect is empty for an item hidden under a collapsed parent; the label is then empty
    // too and contains no point.
    if (cell.isEmpty())
        return {};
    const QFontMetrics metrics(ItemFont(item));
    return {cell.left() + kImageSpace, cell.top(),
        metrics.horizontalAdvance(item->text(0)) + 2 * kTextMargin, cell.height()};
}

QColor CPDE_BmkTreeCtrl::LabelBackground(QTreeWidgetItem* item, bool selected)
{
    (void)item;
    if (!selected)
        return palette().color(QPalette::Base);
    return hasFocus() ? palette().color(QPalette::Highlight) : kUnfocusedSelectionBack;
}

QColor CPDE_BmkTreeCtrl::LabelText(QTreeWidgetItem* item, bool selected)
{
    const ColorFont_BMDict* record = FindRecord(item);
    const bool coloured = record && record->color != qx::navigation::kNoColor;
    const QColor own = coloured ? QColor(QRgb(record->color)) : QColor();
    // Selected with focus takes the palette's highlighted text and drops the bookmark's own
    // colour. Selected without focus sits on light grey and uses the own colour or black.
    // Otherwise it is the own colour or the palette's text.
    if (selected) {
        if (hasFocus())
            return palette().color(QPalette::HighlightedText);
        return coloured ? own : QColor(Qt::black);
    }
    return coloured ? own : palette().color(QPalette::Text);
}

void CPDE_BmkTreeCtrl::SetCurrentBookmarkItem(QTreeWidgetItem* item)
{
    // The record lookup keeps a pointer that is no longer in the tree from being dereferenced.
    if (m_current && m_records.contains(m_current)) {
        m_current->setData(0, kImageRole, kImageNormal);
        m_current->setIcon(0, m_images[0]);
    }
    m_current = item;
    if (item) {
        item->setData(0, kImageRole, kImageCurrent);
        item->setIcon(0, m_images[1]);
    }
}

void CPDE_BmkTreeCtrl::ExpandQuietly(QTreeWidgetItem* item, bool expand)
{
    if (!item || item == invisibleRootItem())
        return;
    // The former value is restored rather than false, so a quiet expansion inside another quiet
    // stretch leaves the outer one quiet. setExpanded emits its signal before it returns, while
    // the flag is still up.
    const bool quiet = m_quiet;
    m_quiet = true;
    item->setExpanded(expand);
    m_quiet = quiet;
}

void CPDE_BmkTreeCtrl::onItemExpanded(QTreeWidgetItem* item)
{
    if (m_quiet)
        return;
    // A closed bookmark's children come with its first expansion.
    ColorFont_BMDict* record = FindRecord(item);
    // An item that has children is left alone, so its level is not read twice; one whose bookmark
    // has First but yielded no child is tried again at the next expansion.
    if (record && item->childCount() == 0 && record->bookmark.contains("First")) {
        try {
            int depth = 0;
            // The item counts itself: a top-level item gives 1, the same depth InsertLevel passes
            // on when it recurses into such an item.
            for (QTreeWidgetItem* up = item; up; up = up->parent())
                ++depth;
            // False matters twice: the item is already being expanded, and InsertLevel then leaves
            // parentBookmark unread after its insertion loop. The reference leads into m_records,
            // whose values may move when the loop adds records.
            m_view->InsertLevel(item, record->bookmark, false, depth);
        } catch (const PdfError&) {
            // A closed document shows no more bookmarks.
        }
    }
    // Runs after the insertion, because writeOpenState writes nothing for an item without
    // children.
    writeOpenState(item, true);
}

void CPDE_BmkTreeCtrl::onItemCollapsed(QTreeWidgetItem* item)
{
    if (!m_quiet)
        writeOpenState(item, false);
}

void CPDE_BmkTreeCtrl::writeOpenState(QTreeWidgetItem* item, bool expanded)
{
    ColorFont_BMDict* record = FindRecord(item);
    if (!record || item->childCount() == 0)
        return;
    try {
        std::int64_t count = record->bookmark.get("Count").toInt();
        // The sign of Count holds the state, its size stays. Expanding turns -3 into 3, collapsing
        // turns 3 into -3, a value whose sign already fits is written back as it is, and 0 remains
        // 0.
        if ((expanded && count <= 0) || (!expanded && count > 0))
            count = -count;
        // The outline remembers the state; the document does not count as modified.
        record->bookmark.set("Count", Object::integer(count));
    } catch (const PdfError&) {}
}

void CPDE_BmkTreeCtrl::takeSelection()
{
    CPDE_BmkPanelWnd* wnd = m_view->PanelWnd();
    CBmkPanelHandler* handler = wnd ? wnd->GetHandler() : nullptr;
    IPDE_App* app = handler ? handler->GetApp() : nullptr;
    if (!app || !wnd->GetDocument())
        return;
    if (IPDE_PEDocument* doc = app->GetDocumentByPDFDoc(wnd->GetDocument()))
        doc->SetSelection(QByteArrayLiteral("Bookmark"), nullptr);
}

void CPDE_BmkTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // Mouse events come from the viewport, in its coordinates.
    QTreeWidgetItem* item =
        event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : currentItem();
    CPDE_BmkPanelWnd* wnd = m_view->PanelWnd();
    CBmkPanelHandler* handler = wnd ? wnd->GetHandler() : nullptr;
    if (!item || !m_records.contains(item) || !handler)
        return;
    setCurrentItem(item);
    takeSelection();
    QPoint global = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse)
        global = viewport()->mapToGlobal(visualItemRect(item).center());
    handler->ShowPropertiesMenu(wnd, global);
}

// A left press on a label or its image is withheld from QTreeWidget: nothing is selected until the
// release. Presses elsewhere in a row go to the tree, and m_pressToTree makes the matching release
// follow them, so the base class sees both halves or neither. Other buttons are dropped here; the
// context menu has its own event.
void CPDE_BmkTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    m_pressToTree = false;
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return;
    // The slack of 20 equals kImageSpace, so the area runs from the cell's left edge to the end of
    // the title: a cell starting at 40 with a 64 pixel label covers 40 to 123.
    const QRect wide = WideLabelRect(item);
    if (wide.contains(pos)) {
        m_pressRect = wide;
        return;
    }
    // Buttons and the rest of the row keep the tree's own handling.
    m_pressToTree = true;
    QTreeWidget::mousePressEvent(event);
}

void CPDE_BmkTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pressToTree) {
        m_pressToTree = false;
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_pressRect.isNull()) {
        setFocus(Qt::MouseFocusReason);
    } else if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
        // Taken before SetCurrentBookmarkItem replaces m_current, since the old item's label has
        // to be repainted too.
        QTreeWidgetItem* previous = m_current;
        setCurrentItem(item);
        setFocus(Qt::MouseFocusReason);
        if (previous && m_records.contains(previous))
            viewport()->update(WideLabelRect(previous));
        SetCurrentBookmarkItem(item);
        // Posted instead of called, so that the mouse event is finished before navigation or an
        // action runs. A Reset in between is caught by the checks in onMessage.
        postMessage(kMsgActivateBookmark, qx::platform::toWParam(item), m_generation);
    }
    if (!selectedItems().isEmpty())
        takeSelection();
}

void CPDE_BmkTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_hover && WideLabelRect(m_hover).contains(pos))
        return;
    if (m_hover) {
        // The underline is a change to the record's own font, so it has to be taken off here
        // before another item gets it; otherwise both titles stay underlined.
        if (ColorFont_BMDict* record = FindRecord(m_hover))
            record->font.setUnderline(false);
        viewport()->update(WideLabelRect(m_hover));
    }
    QTreeWidgetItem* item = itemAt(pos);
    if (item && !WideLabelRect(item).contains(pos))
        item = nullptr;
    if (!item) {
        m_hover = nullptr;
        return;
    }
    if (item->isSelected())
        return;
    if (ColorFont_BMDict* record = FindRecord(item))
        record->font.setUnderline(true);
    m_hover = item;
    viewport()->update(WideLabelRect(item));
}

void CPDE_BmkTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // Accepting even the keys that do nothing is needed: an unaccepted key event goes on to the
    // parent widget, and CPDE_BmkPanelTreeView sends Enter and Escape back here, which would go
    // round without end.
    event->accept();
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;  // arrows and every other key move nothing
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    SetCurrentBookmarkItem(selected.first());
    m_view->Activate(selected.first());
}

void CPDE_BmkTreeCtrl::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    // LabelBackground and LabelText depend on hasFocus(), so the selected label needs new paint;
    // focusOutEvent does the same.
    viewport()->update();
}

void CPDE_BmkTreeCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

qx::platform::LResult CPDE_BmkTreeCtrl::onMessage(
    qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l)
{
    if (msg != kMsgActivateBookmark)
        return MessageTarget::onMessage(msg, w, l);
    // An item of an earlier build is gone.
    auto* item = qx::platform::fromWParam<QTreeWidgetItem>(w);
    // The generation is compared first and the pointer is then looked up as a mere key, so a
    // deleted item is not dereferenced here.
    if (l == m_generation && m_records.contains(item))
        m_view->Activate(item);
    return 1;
}

// ---- CPDE_BmkPanelTreeView ----

CPDE_BmkPanelTreeView::CPDE_BmkPanelTreeView(CPDE_BmkPanelWnd* owner, QWidget* parent)
    : QWidget(parent)
    , m_owner(owner)
{
    m_tree = new CPDE_BmkTreeCtrl(this);
    placeTree();
}

void CPDE_BmkPanelTreeView::placeTree()
{
    m_tree->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void CPDE_BmkPanelTreeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTree();
}

void CPDE_BmkPanelTreeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeTree();
}

void CPDE_BmkPanelTreeView::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // With a widget of 200 by 100 the tree is 198 by 98 at (1, 1). The adjusted rectangle is 199
    // by 99 at (0, 0), and drawRect with a one pixel pen covers one pixel more each way, which
    // meets the widget's edge.
    painter.drawRect(m_tree->geometry().adjusted(-1, -1, 0, 0));
}

void CPDE_BmkPanelTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        QKeyEvent copy(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
        QCoreApplication::sendEvent(m_tree, &copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CPDE_BmkPanelTreeView::isLoaded(const Object& bookmark) const
{
    // Indirect bookmarks are matched by object number through the set, which stays quick in large
    // outlines; direct ones are looked for by a walk through m_loaded.
    if (bookmark.isIndirect())
        return m_loadedNumbers.count(bookmark.objectNumber()) != 0;
    return loadedIndex(bookmark) >= 0;
}

int CPDE_BmkPanelTreeView::loadedIndex(const Object& bookmark) const
{
    for (std::size_t i = 0; i < m_loaded.size(); ++i)
        if (m_loaded[i] == bookmark)
            return static_cast<int>(i);
    return -1;
}

IPDE_PEDocument* CPDE_BmkPanelTreeView::Document() const
{
    CBmkPanelHandler* handler = m_owner ? m_owner->GetHandler() : nullptr;
    IPDE_App* app = handler ? handler->GetApp() : nullptr;
    qx::pdfcore::Document* doc = m_owner ? m_owner->GetDocument() : nullptr;
    return app && doc ? qx::pdfcore::coreCall<IPDE_PEDocument*>(
                            nullptr, [&] { return app->GetDocumentByPDFDoc(doc); })
                      : nullptr;
}

bool CPDE_BmkPanelTreeView::event(QEvent* event)
{
    bool handled = true;
    qx::document::RunAtEntry(Document(), [&] { handled = QWidget::event(event); });
    return handled;
}

bool CPDE_BmkTreeCtrl::event(QEvent* event)
{
    bool handled = true;
    qx::document::RunAtEntry(m_view ? m_view->Document() : nullptr,
        [&] { handled = qx::platform::MessageWindowOf<QTreeWidget>::event(event); });
    return handled;
}

bool CPDE_BmkTreeCtrl::viewportEvent(QEvent* event)
{
    bool handled = true;
    qx::document::RunAtEntry(m_view ? m_view->Document() : nullptr,
        [&] { handled = qx::platform::MessageWindowOf<QTreeWidget>::viewportEvent(event); });
    return handled;
}

void CPDE_BmkPanelTreeView::Rebuild()
{
    // The tree and both collections are emptied before the first insertion. A bookmark left in
    // m_loadedNumbers or m_loaded would count as loaded and end its level at once.
    m_tree->Reset();
    m_loaded.clear();
    m_loadedNumbers.clear();
    try {
        InsertLevel(m_tree->invisibleRootItem(), Object(), true, 0);
    } catch (const PdfError&) {
        // A damaged or closed document keeps what was inserted.
    }
    m_tree->verticalScrollBar()->setValue(0);
}

// Follows the first child and its siblings through the handler, adds an item with its record per
// bookmark, and recurses into those whose Count is at least 1. Closed ones get no children here;
// onItemExpanded calls again for them. A bookmark already loaded stops the walk, so an outline
// that leads back into itself does not loop.
void CPDE_BmkPanelTreeView::InsertLevel(
    QTreeWidgetItem* parentItem, const Object& parentBookmark, bool applyOpenState, int depth)
{
    CBmkPanelHandler* handler = m_owner ? m_owner->GetHandler() : nullptr;
    if (!handler)
        return;
    qx::pdfcore::Document* doc = m_owner->GetDocument();
    Object child = handler->GetFirstChild(doc, parentBookmark);
    if (child.isNull() || isLoaded(child))
        return;
    const int parentIndex = parentBookmark.isNull() ? -1 : loadedIndex(parentBookmark);
    // Children go into m_loaded behind their parent: a parent at index 4 gives 5. A parent that is
    // null or not found appends at the end.
    std::size_t at = parentIndex >= 0 ? std::size_t(parentIndex) + 1 : m_loaded.size();
    // Siblings that lead back to a bookmark already in the tree end the level.
    for (; !child.isNull() && !isLoaded(child); child = handler->GetNextSibling(doc, child)) {
        auto* item = new QTreeWidgetItem(parentItem);
        item->setText(0, qx::navigation::bookmarkTitle(child));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // With a depth of 255 the new items are on level 256, the last one shown: they get no
        // expander and no recursion.
        const bool deepest = depth + 1 >= kMaxBookmarkDepth;
        if (deepest && child.contains("First"))
            tellTooDeep();
        // A closed bookmark has no child items yet, so the indicator is forced; without it the
        // user would have nothing to click and the level would not be loaded.
        item->setChildIndicatorPolicy(child.contains("First") && !deepest
                ? QTreeWidgetItem::ShowIndicator
                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        // Registered before the recursion below, so a descendant that points back to this bookmark
        // is recognised.
        m_loaded.insert(m_loaded.begin() + std::ptrdiff_t(at), child);
        if (child.isIndirect())
            m_loadedNumbers.insert(child.objectNumber());
        ++at;
        const int style = qx::navigation::bookmarkStyle(child);
        CPDE_BmkTreeCtrl::ColorFont_BMDict record;
        record.bookmark = child;
        record.color = qx::navigation::bookmarkColor(child);
        // Each record owns a font copy, so the hover underline touches one title. Style 1 is
        // italic, 2 bold and 3 both; bold goes to the item's role and is added by ItemFont.
        record.font = m_tree->TreeFont();
        record.font.setItalic(style & 1);
        record.hasFont = true;
        m_tree->AddRecord(item, record);
        CPDE_BmkTreeCtrl::SetItemBold(item, style & 2);
        if (!deepest && child.get("Count").toInt() >= 1)
            InsertLevel(item, child, true, depth + 1);
    }
    if (!applyOpenState || parentBookmark.isNull())
        return;
    // The quiet calls matter: Count is being read here, and an ordinary expansion would have
    // writeOpenState write it back. A Count of 0 leaves the item as it is.
    const std::int64_t count = parentBookmark.get("Count").toInt();
    if (count > 0)
        m_tree->ExpandQuietly(parentItem, true);
    else if (count < 0)
        m_tree->ExpandQuietly(parentItem, false);
}

void CPDE_BmkPanelTreeView::tellTooDeep()
{
    if (m_toldTooDeep)
        return;
    m_toldTooDeep = true;
    // After the insertion, so that no dialog runs inside it.
    QTimer::singleShot(0, this, [view = QPointer<CPDE_BmkPanelTreeView>(this)] {
        if (view)
            qx::platform::messageBox(QStringLiteral("The bookmarks nest deeper than %1 levels; "
                                                    "the deeper ones are not shown.")
                                         .arg(kMaxBookmarkDepth),
                QString(), qx::platform::MB_OK | qx::platform::MB_ICONWARNING, view.data());
    });
}

// A valid destination wins and the action does not run. With a nonzero highlight type the present
// zoom is kept: both a direct destination and a GoTo action's target are rewritten by
// zoomKeepingDestination. Any other action, or a GoTo whose target does not resolve, is handed to
// DoAction unchanged.
void CPDE_BmkPanelTreeView::Activate(QTreeWidgetItem* item)
{
    CBmkPanelHandler* handler = m_owner ? m_owner->GetHandler() : nullptr;
    qx::pdfcore::Document* doc = m_owner ? m_owner->GetDocument() : nullptr;
    if (!handler || !doc)
        return;
    const CPDE_BmkTreeCtrl::ColorFont_BMDict* record = m_tree->FindRecord(item);
    IPDE_App* app = handler->GetApp();
    IPDE_PEDocument* facade = app ? app->GetDocumentByPDFDoc(doc) : nullptr;
    IPDE_DocView* view = facade ? facade->GetCurrentDocView() : nullptr;
    if (!record || !view)
        return;
    try {
        const bool keepZoom = app->GetHighlightType() != 0;
        const Destination dest = qx::navigation::bookmarkDestination(*doc, record->bookmark);
        const Object action = qx::navigation::bookmarkAction(record->bookmark);
        if (dest.isValid()) {
            view->GoToDest(qx::pdfcore::destinationObject(*doc,
                keepZoom ? qx::navigation::zoomKeepingDestination(dest, view->GetZoom()) : dest));
            return;
        }
        if (action.isNull())
            return;
        const Destination target = qx::navigation::actionDestination(*doc, action);
        if (!keepZoom || !target.isValid())
            view->DoAction(action);
        else
            view->GoToDest(qx::pdfcore::destinationObject(
                *doc, qx::navigation::zoomKeepingDestination(target, view->GetZoom())));
    } catch (const PdfError&) {
        // A closed document goes nowhere.
    }
}
