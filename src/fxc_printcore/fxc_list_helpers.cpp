/*
 * Maps the row and column numbers of a list view onto the top-level items of a QTreeWidget. Access
 * to a single item goes through itemAt, so a null list or an index out of range yields 0, false or
 * an empty text. Two dynamic properties on the widget carry state between calls: fxcColumns, set
 * by the first column insertion, and fxcCheckBoxes, set by ListViewSetExtendedStyle and read when
 * items are inserted or their state is reported.
 */
#include "fxc_printcore/fxc_list_helpers.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>

namespace qx::fxc {

namespace {

// One above Qt::UserRole, so the datum does not collide with data stored under UserRole itself. It
// is kept in column 0.
constexpr int kDataRole = Qt::UserRole + 1;

QTreeWidgetItem* itemAt(QTreeWidget* list, int index)
{
    // topLevelItem itself returns null for an index past the end.
    return list && index >= 0 ? list->topLevelItem(index) : nullptr;
}

bool hasCheckBoxes(QTreeWidget* list)
{
    return list->property("fxcCheckBoxes").toBool();
}

}  // namespace

int ListViewInsertColumn(QTreeWidget* list, int index, const QString& text, int format, int width)
{
    if (!list || index < 0)
        return -1;
    // A new list has one unnamed column of Qt's: the first column inserted replaces it.
    const int count = list->property("fxcColumns").toBool() ? list->columnCount() : 0;
    // An index past the end is clamped: 7 in a list of two columns becomes 2, and that is the
    // value returned.
    const int at = std::min(index, count);
    QStringList labels;
    // setHeaderLabels writes from the first column on, so the existing labels are collected and
    // set again with the new one between them. Texts of existing items do not move along, so
    // columns belong in the list before its items.
    for (int i = 0; i < count; ++i)
        labels << list->headerItem()->text(i);
    labels.insert(at, text);
    list->setColumnCount(int(labels.size()));
    list->setHeaderLabels(labels);
    list->setProperty("fxcColumns", true);
    const Qt::Alignment align = format == 1 ? Qt::AlignRight
        : format == 2                       ? Qt::AlignHCenter
                                            : Qt::AlignLeft;
    list->headerItem()->setTextAlignment(at, align | Qt::AlignVCenter);
    // With -1 a list 500 pixels wide gives a column of 400, measured at the time of the call.
    // Other negative widths become 0.
    list->setColumnWidth(at, width == -1 ? list->width() * 4 / 5 : std::max(0, width));
    return at;
}

int ListViewSelectedCount(QTreeWidget* list)
{
    return list ? int(list->selectedItems().size()) : 0;
}

int ListViewFirstSelected(QTreeWidget* list)
{
    if (!list)
        return 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            return i + 1;
    return 0;
}

int ListViewInsertItem(QTreeWidget* list, int index, const QString& text)
{
    if (!list || index < 0)
        return -1;
    const int at = std::min(index, list->topLevelItemCount());
    auto* item = new QTreeWidgetItem(QStringList {text});
    // Qt draws a check box just for an item that has a check state, hence the explicit Unchecked.
    if (hasCheckBoxes(list))
        item->setCheckState(0, Qt::Unchecked);
    list->insertTopLevelItem(at, item);
    return at;
}

bool ListViewDeleteItem(QTreeWidget* list, int index)
{
    QTreeWidgetItem* item = itemAt(list, index);
    // Deleting the item also takes it out of its tree, and deleting null does nothing.
    delete item;
    return item != nullptr;
}

void ListViewDeleteAll(QTreeWidget* list)
{
    if (list)
        list->clear();
}

int ListViewItemCount(QTreeWidget* list)
{
    return list ? list->topLevelItemCount() : 0;
}

QString ListViewItemText(QTreeWidget* list, int index, int subItem)
{
    QTreeWidgetItem* item = itemAt(list, index);
    return item && subItem >= 0 ? item->text(subItem) : QString();
}

bool ListViewSetItemText(QTreeWidget* list, int index, int subItem, const QString& text)
{
    QTreeWidgetItem* item = itemAt(list, index);
    if (!item || subItem < 0)
        return false;
    item->setText(subItem, text);
    return true;
}

std::uintptr_t ListViewItemData(QTreeWidget* list, int index)
{
    QTreeWidgetItem* item = itemAt(list, index);
    return item ? std::uintptr_t(item->data(0, kDataRole).toULongLong()) : 0;
}

bool ListViewSetItemData(QTreeWidget* list, int index, std::uintptr_t data)
{
    QTreeWidgetItem* item = itemAt(list, index);
    if (!item)
        return false;
    item->setData(0, kDataRole, qulonglong(data));
    return true;
}

int ListViewItemCheckState(QTreeWidget* list, int index)
{
    QTreeWidgetItem* item = itemAt(list, index);
    if (!item)
        return 0;
    // A partially checked item, or one without a check state, reports 1.
    return item->checkState(0) == Qt::Checked ? 2 : 1;
}

bool ListViewSetItemCheck(QTreeWidget* list, int index, bool checked)
{
    QTreeWidgetItem* item = itemAt(list, index);
    if (!item)
        return false;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

std::uint32_t ListViewItemState(QTreeWidget* list, int index)
{
    QTreeWidgetItem* item = itemAt(list, index);
    if (!item)
        return 0;
    std::uint32_t state = 0;
    if (item->isSelected())
        state |= 2;
    if (list->currentItem() == item)
        state |= 1;
    if (hasCheckBoxes(list))
        state |= std::uint32_t(ListViewItemCheckState(list, index)) << 12;
    return state;
}

void ListViewSetExtendedStyle(QTreeWidget* list, std::uint32_t styles)
{
    if (!list)
        return;
    list->setRootIsDecorated(false);
    // The styles are not merged with earlier ones: a bit left out of this call switches its
    // feature off. 0x25 asks for all three.
    list->setSelectionBehavior(
        styles & 0x20 ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    list->setProperty("fxcCheckBoxes", bool(styles & 4));
    if (styles & 4)
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::CheckStateRole).isNull())
                list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    list->setStyleSheet(
        styles & 1 ? QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }") : QString());
}

int ListBoxSortedPosition(QWidget* listBox, const QString& text)
{
    QStringList items;
    if (auto* list = qobject_cast<QListWidget*>(listBox)) {
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(listBox)) {
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
    }
    // Equal texts do not stop the search, so a duplicate goes after its equals. For Letter in A4,
    // Legal, Tabloid the result is 2. A null or other widget leaves items empty and gives -1.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) > 0)
            return i;
    return -1;
}

}  // namespace qx::fxc
