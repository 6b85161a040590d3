/*
 * Implements a tree widget used as a flat list of files whose row texts are the data: sorting,
 * moving and duplicate checks read back what the rows display. Sorting and moving both pass a
 * comparison of row indexes to one reorder routine, which rebuilds the list and restores selection
 * and current row. Model signals keep a count of the listed paths in step with the rows. A drag is
 * told apart by a flag raised while the list's own drag runs: with it the drop moves the selected
 * rows, without it the dropped files are collected, filtered and added. Drag-enter decides whether
 * outside files are welcome, and drag-over relies on that answer.
 */
#include "editing/file_list_ctrl.h"

#include "editing/cmdlg_dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>

namespace {

constexpr int kCompareLength = 256;
constexpr std::int64_t kScrollPauseMs = 100;

// The clock starts at the first call, which therefore returns about 0. Being monotonic, it is
// unaffected by changes to the system time.
std::int64_t monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Reduces a 64-bit difference to -1, 0 or 1. A plain cast to int could lose it: a difference of
// exactly 4 GB (4294967296) would become 0.
int sign(std::int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Takes at most six values, because v has six slots and the loop does not check. Unused slots stay
// 0, and the format may only consume ints.
QString printed(const char* format, std::initializer_list<int> values)
{
    int v[6] = {};
    int i = 0;
    for (int value : values)
        v[i++] = value;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v[0], v[1], v[2], v[3], v[4], v[5]);
    return QString::fromLatin1(buffer);
}

}  // namespace

namespace vov {

xlistctrl::xlistctrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    // Must follow setSortingEnabled(false), which also switches header clicks off; without
    // clickable sections sectionClicked is not emitted. Qt's own sorting stays off so that rows
    // keep the order given by a move.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    // Selected rows keep the highlight colours while the list has no focus.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    connect(header(), &QHeaderView::sectionClicked, this,
        [this](int column) { OnColumnClick(column); });
    // Path bookkeeping hangs on the model's signals, so rows are counted whichever call inserts or
    // removes them. Just top-level rows matter, hence the test for an invalid parent.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
                noteRows(first, last, 1);
        });
    // The signal before the removal is needed, since noteRows reads the path from the row's texts
    // and the row must still be there.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
                noteRows(first, last, -1);
        });
    // A reset, as done by clear(), drops the rows without row-removal signals, so the counts are
    // emptied here.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_paths.clear(); });
    // A virtual call inside a constructor runs this class's version, even when a derived class
    // overrides it.
    if (!RegisterDropTarget())
        setAcceptDrops(false);
}

// The members, m_paths among them, are destroyed before the base class lets go of the rows. A slot
// still connected then would use a dead hash.
xlistctrl::~xlistctrl()
{
    // The rows go with the base class: they need no more bookkeeping.
    disconnect(model(), nullptr, this, nullptr);
}

BOOL xlistctrl::RegisterDropTarget()
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Qt's own indicator is off because paintEvent draws a frame around the target row instead.
    setDropIndicatorShown(false);
    m_dropTarget = 1;
    return 1;
}

// Case folding makes "/a/Clip.AVI" and "/a/clip.avi" the same file for the duplicate check. Both
// noteRows and IsFileInList must go through this key.
QString xlistctrl::pathKey(const QString& path)
{
    return path.toCaseFolded();
}

// Paths are counted rather than merely remembered, because duplicates may be allowed: with two
// rows of one path, removing one leaves a count of 1 and the path is still listed. A count that
// reaches 0 is removed, as IsFileInList tests for the key alone. The reference into the hash is
// dead after remove.
void xlistctrl::noteRows(int first, int last, int delta)
{
    for (int row = first; row <= last; ++row) {
        const QString key = pathKey(RowPath(row));
        int& count = m_paths[key];
        count += delta;
        if (count <= 0)
            m_paths.remove(key);
    }
}

// Joins the two texts that AddFile split at the last slash. As m_paths is keyed by this result,
// name and location must not change while the row is in the list, or its removal would lower the
// wrong count.
QString xlistctrl::RowPath(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return {};
    return item->text(kColLocation) + u'/' + item->text(kColName);
}

QString xlistctrl::ExtensionOf(const QString& path)
{
    const int dot = path.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: "/a.b/readme" has no extension, while
    // "/a.b/x.tar.gz" gives "gz".
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return {};
    return path.mid(dot + 1);
}

bool xlistctrl::HasExtensionWord(const QString& text, const QString& extension)
{
    if (extension.isEmpty())
        return false;
    // With "jpeg png" as text, "png" matches and "jp" does not. Look-arounds are used instead of
    // \b so that an extension ending in a symbol, such as "c++", can match too; escape() keeps its
    // characters literal.
    const QRegularExpression word(QStringLiteral("(?<!\\w)") +
            QRegularExpression::escape(extension) + QStringLiteral("(?!\\w)"),
        QRegularExpression::CaseInsensitiveOption);
    return text.contains(word);
}

// Exclusion wins over acceptance. An empty accepted text lets through whatever is not excluded.
bool xlistctrl::ExtensionAllowed(const QString& extension) const
{
    if (!m_excluded.isEmpty() && HasExtensionWord(m_excluded, extension))
        return false;
    return m_accepted.isEmpty() || HasExtensionWord(m_accepted, extension);
}

// The first file seen with an extension supplies the icon for later ones; lower case lets "JPG"
// and "jpg" share an entry.
QIcon xlistctrl::iconFor(const QString& path)
{
    // Icons by file type only: one look-up per extension.
    const QString extension = ExtensionOf(path).toLower();
    auto found = m_icons.constFind(extension);
    if (found != m_icons.constEnd())
        return *found;
    static QFileIconProvider provider;
    const QIcon icon = provider.icon(QFileInfo(path));
    m_icons.insert(extension, icon);
    return icon;
}

// Refuses a file without extension, one that fails the filters and, if so set, one already listed.
// A path that does not exist is still added, with empty size and time.
int xlistctrl::AddFile(const QString& path)
{
    const QString extension = ExtensionOf(path);
    if (extension.isEmpty() || !ExtensionAllowed(extension))
        return -1;
    if (m_rejectDuplicates && IsFileInList(path))
        return -1;
    const int slash = path.lastIndexOf(u'/');
    auto* item = new QTreeWidgetItem;
    item->setText(kColName, path.mid(slash + 1));
    item->setText(kColLocation, slash >= 0 ? path.left(slash) : QString());
    item->setIcon(kColName, iconFor(path));
    const QFileInfo info(path);
    if (info.exists()) {
        item->setText(kColSize, FormatByteSize(info.size()));
        item->setText(
            kColModified, ModifiedTimeText(info.lastModified().toLocalTime(), m_languageId));
    }
    // Insert last: the insertion signal makes noteRows read name and location at once, so both
    // texts must be set by now. The row goes to the end whatever the current sort, hence the index
    // returned.
    addTopLevelItem(item);
    return topLevelItemCount() - 1;
}

BOOL xlistctrl::IsFileInList(const QString& path) const
{
    return m_paths.contains(pathKey(path)) ? 1 : 0;
}

// Walks the rows in list order, so the result is ascending; the move methods rely on first() and
// last() being the lowest and highest selected rows.
QList<int> xlistctrl::SelectedRows() const
{
    QList<int> rows;
    for (int i = 0, n = topLevelItemCount(); i < n; ++i)
        if (topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

void xlistctrl::SelectOnlyRow(int row)
{
    clearSelection();
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setSelected(true);
        // NoUpdate changes the current row without letting that change touch the selection.
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

// The target is the row just above the first selected one, and a scattered selection closes up
// there: with B and D selected, A B C D becomes B D A C. Returns 0 when nothing is selected or the
// first selected row is already at the top.
BOOL xlistctrl::MoveSelectionUp()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || rows.first() <= 0)
        return 0;
    setFocus();
    MoveSelectedItems(rows.first() - 1);
    const QList<int> moved = SelectedRows();
    if (!moved.isEmpty())
        scrollToItem(topLevelItem(moved.first()));
    return 1;
}

// Mirror of MoveSelectionUp: the target is the row below the last selected one. With A and C
// selected, A B C D becomes B D A C.
BOOL xlistctrl::MoveSelectionDown()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || rows.last() >= topLevelItemCount() - 1)
        return 0;
    setFocus();
    MoveSelectedItems(rows.last() + 1);
    const QList<int> moved = SelectedRows();
    if (!moved.isEmpty())
        scrollToItem(topLevelItem(moved.last()));
    return 1;
}

// Orders two old row indexes for the move, using the target and flag that MoveSelectedItems
// stored. Unselected rows above the target go before the block and those below it after. The
// target row goes before the block if the block comes from above, after it if it comes from below.
// Moving B onto D turns A B C D into A C D B; moving D onto B gives A D B C.
int xlistctrl::CompareForMove(int i1, int i2) const
{
    const bool first = topLevelItem(i1) && topLevelItem(i1)->isSelected();
    const bool second = topLevelItem(i2) && topLevelItem(i2)->isSelected();
    const int target = m_moveTarget;
    if (first && !second) {
        if (i2 != target)
            return target >= i2 ? 1 : -1;
        return m_afterTarget || i1 < target ? 1 : -1;
    }
    if (second && !first) {
        if (i1 != target)
            return target >= i1 ? -1 : 1;
        return m_afterTarget || target >= i2 ? -1 : 1;
    }
    // Within the block and among the other rows the old order is kept.
    return i1 - i2;
}

BOOL xlistctrl::MoveSelectedItems(int target)
{
    const QList<int> rows = SelectedRows();
    // Dropping one row on itself changes nothing. Several selected rows may still be dropped on
    // one of their own, which gathers them there.
    if (rows.isEmpty() || (rows.size() == 1 && rows.first() == target))
        return 0;
    // One past the last index: as the unselected rows all lie above it, the block ends up behind
    // them.
    if (target == -1)
        target = topLevelItemCount();
    m_moveTarget = target;
    // When the selection lies on both sides of the target, comparing with the target by index
    // would give selected rows different answers and split the block. The flag makes all of them
    // go after it: with A and E selected and C as target, A B C D E becomes B C A E D.
    m_afterTarget = rows.size() > 1 && rows.first() < target && rows.last() > target;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reorder([this](int a, int b) { return CompareForMove(a, b) < 0; });
    QApplication::restoreOverrideCursor();
    emit rowsChanged();
    return 1;
}

// Sorts indexes first and touches the rows afterwards, since the comparisons look items up by
// their old index. The sort is stable, so rows that compare equal keep their order.
void xlistctrl::reorder(const std::function<bool(int, int)>& less)
{
    const int count = topLevelItemCount();
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    // Taking items out of the tree loses the current row and the selection, so both are remembered
    // as item pointers, which survive the move where indexes would not.
    QTreeWidgetItem* current = currentItem();
    QList<QTreeWidgetItem*> selected;
    for (int i = 0; i < count; ++i)
        if (topLevelItem(i)->isSelected())
            selected << topLevelItem(i);
    QList<QTreeWidgetItem*> items;
    items.reserve(count);
    for (int index : order)
        items << topLevelItem(index);
    // Silences selection signals during the rebuild, so listeners do not see the selection vanish
    // and return. The model's signals stay on: m_paths counts fall to nothing and are built up
    // again.
    const QSignalBlocker block(selectionModel());
    // The items now belong to nobody but the items list; it holds each of them once and must be
    // put back whole.
    invisibleRootItem()->takeChildren();
    addTopLevelItems(items);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    // Needed because the view was not told of the selection changes while signals were blocked.
    viewport()->update();
}

// Turns displayed text back into bytes: "1.50 KB" gives 1.5 * 1024 = 1536. Text without a leading
// number, such as the empty size of a missing file, gives 0.
std::int64_t xlistctrl::ParseSizeText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // The C library reads the leading number in the "C" locale the program runs in.
    const double number = std::strtod(bytes.constData(), nullptr);
    const auto has = [&text](const char* unit) {
        return text.contains(
            QRegularExpression(QStringLiteral("[ ]*") + QLatin1String(unit) + QStringLiteral("\\b"),
                QRegularExpression::CaseInsensitiveOption));
    };
    double factor = 1;
    if (has("GB"))
        factor = 1073741824.0;
    else if (has("MB"))
        factor = 1048576.0;
    else if (has("KB"))
        factor = 1024.0;
    return static_cast<std::int64_t>(number * factor);
}

QString xlistctrl::FormatByteSize(std::int64_t bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" bytes");
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    double value = double(bytes) / 1024.0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    // Three significant digits, cut rather than rounded.
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    const double scale = std::pow(10.0, decimals);
    // Cutting keeps the text within its unit and digit count: 1048575 bytes are 1023.999 KB and
    // show as "1023 KB", and 10239 bytes show as "9.99 KB", not "10.00 KB".
    value = std::floor(value * scale) / scale;
    return QString::number(value, 'f', decimals) + u' ' + QLatin1String(kUnits[unit]);
}

QString xlistctrl::ModifiedTimeText(const QDateTime& local, int languageId)
{
    const QDate d = local.date();
    const QTime t = local.time();
    const int year = d.year(), month = d.month(), day = d.day();
    const int hour = t.hour(), minute = t.minute(), second = t.second();
    switch (languageId) {
    case 49008:
    case 49019:
        // These ids use a 12-hour clock with the suffix chosen by hour: 15:04:05 prints as
        // "03:04:05 pm".
        return printed(
            hour < 12 ? "%04d-%02d-%02d %02d:%02d:%02d am" : "%04d-%02d-%02d %02d:%02d:%02d pm",
            {year, month, day, hour % 12, minute, second});
    case 49010:
        return printed("%d-%d-%04d %d:%02d:%02d", {day, month, year, hour, minute, second});
    case 49014:
    case 49016:
        return printed("%02d-%02d-%04d %02d:%02d:%02d", {day, month, year, hour, minute, second});
    case 49018:
        return printed("%02d/%02d/%04d %02d:%02d:%02d ", {day, month, year, hour, minute, second});
    case 49033:
        return printed("%04d/%02d/%02d %02d:%02d:%02d ", {year, month, day, hour, minute, second});
    case 49037:
        return printed("%d/%d/%04d %d:%02d:%02d", {day, month, year, hour, minute, second});
    default:
        return printed("%04d-%02d-%02d %02d:%02d:%02d", {year, month, day, hour, minute, second});
    }
}

// Sizes compare as numbers, so "900 bytes" comes before "1.50 KB"; other columns compare as
// case-sensitive text, up to 256 characters. Sizes that display alike are equal: 1536 and 1540
// bytes both read "1.50 KB". Descending swaps the operands, so equal rows keep their order in both
// directions.
int xlistctrl::CompareByColumn(int first, int second) const
{
    const QTreeWidgetItem* a = topLevelItem(first);
    const QTreeWidgetItem* b = topLevelItem(second);
    if (!a || !b)
        return 0;
    const QString left = a->text(m_sortColumn).left(kCompareLength);
    const QString right = b->text(m_sortColumn).left(kCompareLength);
    if (m_sortColumn == kColSize) {
        const std::int64_t x = ParseSizeText(left);
        const std::int64_t y = ParseSizeText(right);
        return m_sortAscending ? sign(x - y) : sign(y - x);
    }
    const int order = m_sortAscending ? QString::compare(left, right, Qt::CaseSensitive)
                                      : QString::compare(right, left, Qt::CaseSensitive);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Sorts once; rows added later are appended unsorted. On an empty list it succeeds without storing
// column or direction. Unlike a move, it does not emit rowsChanged.
BOOL xlistctrl::SortByColumn(int column, BOOL ascending)
{
    if (topLevelItemCount() == 0)
        return 1;
    m_sortColumn = column;
    m_sortAscending = ascending;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reorder([this](int a, int b) { return CompareByColumn(a, b) < 0; });
    QApplication::restoreOverrideCursor();
    return 1;
}

int xlistctrl::SetSortArrow(int column, BOOL ascending)
{
    QHeaderView* bar = header();
    bar->setSortIndicatorShown(true);
    bar->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    return bar->count();
}

void xlistctrl::OnColumnClick(int column)
{
    if (!hasFocus())
        setFocus();
    // The stored column starts at -1, so the first click on a column sorts ascending. The state is
    // set before sorting, so it also toggles on an empty list.
    if (column == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = column;
        m_sortAscending = 1;
    }
    if (SortByColumn(m_sortColumn, m_sortAscending))
        SetSortArrow(m_sortColumn, m_sortAscending);
}

// ---- Dragging inside the list ----

void xlistctrl::startDrag(Qt::DropActions supportedActions)
{
    (void)supportedActions;
    // exec() in StartDrag does not return until the drag ends, so the flag is up for the enter,
    // move and drop events in between. The base version is not called, as it would remove the
    // dragged rows after a move.
    m_internalDrag = 1;
    StartDrag();
    m_internalDrag = 0;
}

void xlistctrl::StartDrag()
{
    if (SelectedRows().isEmpty())
        return;
    auto* data = new QMimeData;
    // The text is mere filler: the list knows its own drag by the flag, and the rows to move are
    // the selected ones. Having no file URLs, it is refused by a list that did not start the drag.
    data->setText(QStringLiteral("put something useful into the clipboard"));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

void xlistctrl::clearIndicator()
{
    if (m_dropIndicator) {
        m_dropIndicator = 0;
        viewport()->update();
    }
}

Qt::DropAction xlistctrl::OnDragEnter(const QMimeData* data, const QPoint& pt)
{
    (void)pt;
    // Tested first, because the list's own drag carries no files and would be refused below.
    if (m_internalDrag)
        return Qt::MoveAction;
    // Examines without adding. The outcome is kept in m_acceptFiles, so OnDragOver need not look
    // at the files again on each mouse move.
    if (ProcessDroppedFiles(data, 0) <= 0) {
        m_acceptFiles = 0;
        return Qt::IgnoreAction;
    }
    m_acceptFiles = 1;
    return data && data->hasUrls() ? Qt::CopyAction : Qt::IgnoreAction;
}

Qt::DropAction xlistctrl::OnDragOver(const QMimeData* data, const QPoint& pt)
{
    if (!m_internalDrag) {
        if (!m_acceptFiles)
            return Qt::IgnoreAction;
        return data && data->hasUrls() ? Qt::CopyAction : Qt::IgnoreAction;
    }
    if (topLevelItemCount() > 0) {
        if (pt.y() < 0)
            return Qt::IgnoreAction;  // over the header
        // One row's height serves as the scroll zone at both edges; row heights are uniform, so
        // the first row stands for the rest.
        const int rowHeight = std::max(1, visualItemRect(topLevelItem(0)).height());
        QScrollBar* bar = verticalScrollBar();
        const bool nearTop = pt.y() < rowHeight && bar->value() > 0;
        const bool nearBottom = pt.y() > viewport()->height() - rowHeight;
        if (nearTop || nearBottom) {
            // Scrolls one row at a time, pausing between steps.
            const std::int64_t now = monotonicMs();
            if (now - m_lastScroll >= kScrollPauseMs) {
                m_lastScroll = now;
                clearIndicator();
                const int before = bar->value();
                bar->setValue(before + (nearTop ? -bar->singleStep() : bar->singleStep()));
                // At the very bottom the scroll bar does not move. The code then falls through and
                // marks the row under the pointer, so the last rows can still be targets.
                if (nearTop || bar->value() != before) {
                    viewport()->update();
                    return Qt::MoveAction;
                }
            } else if (nearTop || bar->value() < bar->maximum()) {
                return Qt::MoveAction;
            }
        }
        const QModelIndex hit = indexAt(pt);
        m_dropIndicator = 1;
        // Below the last row there is no hit and the rectangle is null, so no frame is painted; a
        // drop there moves the rows to the end.
        m_indicatorRect = hit.isValid() ? visualRect(hit.siblingAtColumn(0)) : QRect();
        if (hit.isValid())
            m_indicatorRect.setRight(viewport()->width() - 1);
        viewport()->update();
    }
    return Qt::MoveAction;
}

void xlistctrl::OnDragLeave()
{
    clearIndicator();
}

BOOL xlistctrl::OnDropMove(const QPoint& pt)
{
    const QModelIndex hit = indexAt(pt);
    const int target = hit.isValid() ? hit.row() : -1;
    if (MoveSelectedItems(target)) {
        // The row now at the target index belongs to the moved block, whether it came from above,
        // below or both sides, so it can be made current. After a drop below the rows it is the
        // last row.
        const int row = target < 0 ? topLevelItemCount() - 1 : target;
        if (QTreeWidgetItem* item = topLevelItem(row)) {
            scrollToItem(item);
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        }
        clearIndicator();
        return 1;
    }
    clearIndicator();
    return 0;
}

BOOL xlistctrl::OnDrop(const QMimeData* data, const QPoint& pt)
{
    if (m_internalDrag)
        return OnDropMove(pt);
    clearIndicator();
    return OnDropFiles(data);
}

BOOL xlistctrl::OnDropFiles(const QMimeData* data)
{
    return ProcessDroppedFiles(data, 1) > 0 ? 1 : 0;
}

// Result is 1 with the usable paths, 0 when none are left and -1 when a path has no extension.
// URLs that are not local files are passed over.
QStringList xlistctrl::CollectDroppedFiles(const QMimeData* data, BOOL add, int* result) const
{
    *result = 0;
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir()) {
            // When just examining, a folder is accepted without searching it, which keeps
            // drag-enter quick. The later add can therefore still find nothing or refuse the drop.
            if (!add) {
                *result = 1;
                return {};
            }
            ::FindFilesWithExtensions(path, m_accepted, paths);
        } else {
            paths << path;
        }
    }
    // Runs backwards so that removeAt does not shift entries still to be checked.
    for (int i = int(paths.size()) - 1; i >= 0; --i) {
        const QString extension = ExtensionOf(paths[i]);
        if (extension.isEmpty()) {
            *result = -1;
            return {};
        }
        if (!ExtensionAllowed(extension))
            paths.removeAt(i);
    }
    *result = paths.isEmpty() ? 0 : 1;
    return paths;
}

// BeforeDrop may edit the list, and AddFile, being virtual, checks every path again. The result is
// 1 even if AddFile refused them all, for instance as duplicates; AfterDrop gets the true number
// added.
int xlistctrl::ProcessDroppedFiles(const QMimeData* data, BOOL add)
{
    int result = 0;
    QStringList paths = CollectDroppedFiles(data, add, &result);
    if (result != 1 || !add)
        return result;
    BeforeDrop(paths);
    int added = 0;
    for (const QString& path : paths)
        if (AddFile(path) >= 0)
            ++added;
    AfterDrop(added);
    if (QTreeWidgetItem* last = topLevelItem(topLevelItemCount() - 1))
        scrollToItem(last);
    emit rowsChanged();
    return 1;
}

// ---- Qt's drag events ----

void xlistctrl::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction action = OnDragEnter(event->mimeData(), event->position().toPoint());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The action is set explicitly because the answer may differ from the one the drag source
    // proposed.
    event->setDropAction(action);
    event->accept();
}

// The base handler is not called, so scrolling and marking during a drag come from OnDragOver
// alone.
void xlistctrl::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = OnDragOver(event->mimeData(), event->position().toPoint());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void xlistctrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    OnDragLeave();
    event->accept();
}

// An outside drop is answered with Copy whatever OnDrop returned, which tells the source to keep
// its files.
void xlistctrl::dropEvent(QDropEvent* event)
{
    const bool internal = m_internalDrag;
    OnDrop(event->mimeData(), event->position().toPoint());
    // The rows were moved here; the view must not move them again.
    event->setDropAction(internal ? Qt::IgnoreAction : Qt::CopyAction);
    event->accept();
}

void xlistctrl::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    QPainter painter(viewport());
    // Grid lines below the visible rows and between the columns.
    painter.setPen(palette().color(QPalette::Midlight));
    const int height = viewport()->height();
    int bottom = 0;
    // Starts at the topmost visible row and stops at the first one below the viewport, so the cost
    // depends on the visible rows and not on the length of the list.
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        const QRect row = visualRect(index);
        if (row.top() >= height)
            break;
        bottom = row.bottom();
        painter.drawLine(0, bottom, viewport()->width(), bottom);
    }
    for (int i = 0; i < header()->count(); ++i) {
        const int x = header()->sectionViewportPosition(i) + header()->sectionSize(i) - 1;
        painter.drawLine(x, 0, x, bottom);
    }
    if (!m_dropIndicator || m_indicatorRect.isNull())
        return;
    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(Qt::NoBrush);
    // Inset by a pixel because the three-pixel pen is centred on the outline and also paints
    // outside it.
    painter.drawRect(m_indicatorRect.adjusted(1, 1, -1, -1));
}

void xlistctrl::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace vov
