// List helpers of the printer's pages: a list view is a QTreeWidget (columns, items with
// sub-item texts, a pointer-sized datum and a check box), a list box a QListWidget or QComboBox.
#pragma once

#include <QString>

#include <cstdint>

class QTreeWidget;
class QWidget;

namespace qx::fxc {

// Column `index` with its text, alignment (0 left, 1 right, 2 centre) and width in pixels; a
// width of -1 takes four fifths of the control's width. The column's index, -1 on failure.
int ListViewInsertColumn(QTreeWidget* list, int index, const QString& text, int format, int width);
int ListViewSelectedCount(QTreeWidget* list);
// The index of the first selected item plus one; 0 when none is selected.
int ListViewFirstSelected(QTreeWidget* list);
// An item with its text at `index` (appended past the end); its index, -1 on failure.
int ListViewInsertItem(QTreeWidget* list, int index, const QString& text);
bool ListViewDeleteItem(QTreeWidget* list, int index);
void ListViewDeleteAll(QTreeWidget* list);
int ListViewItemCount(QTreeWidget* list);
QString ListViewItemText(QTreeWidget* list, int index, int subItem = 0);
bool ListViewSetItemText(QTreeWidget* list, int index, int subItem, const QString& text);
std::uintptr_t ListViewItemData(QTreeWidget* list, int index);
bool ListViewSetItemData(QTreeWidget* list, int index, std::uintptr_t data);
// The check box as a state image: 2 checked, 1 unchecked (0 for no item).
int ListViewItemCheckState(QTreeWidget* list, int index);
bool ListViewSetItemCheck(QTreeWidget* list, int index, bool checked);
// LVIS_SELECTED (2) and LVIS_FOCUSED (1) of the item, with the state image in bits 12 to 15.
std::uint32_t ListViewItemState(QTreeWidget* list, int index);
// LVS_EX_CHECKBOXES (4), LVS_EX_FULLROWSELECT (0x20) and LVS_EX_GRIDLINES (1).
void ListViewSetExtendedStyle(QTreeWidget* list, std::uint32_t styles);

// The position at which `text` keeps a list box sorted: the first item that compares greater
// ignoring case; -1 to append.
int ListBoxSortedPosition(QWidget* listBox, const QString& text);

}  // namespace qx::fxc
