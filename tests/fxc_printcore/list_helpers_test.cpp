// The list helpers of the printer's pages on Qt list views and list boxes.
#include "fxc_printcore/fxc_list_helpers.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>

namespace qx::fxc::test {
namespace {

// Drives the list helpers on real Qt widgets and compares their return values with the state of
// the widget. The list view test is one long sequence in which each check builds on the rows,
// selection and check marks left by the steps before, so lines cannot be reordered freely. The
// sorted position test asks the same questions of a list box and a combo box. The application
// object must exist before the first widget is made.
TEST(ListHelpers, AListViewKeepsColumnsItemsDataAndCheckBoxes)
{
    qx::test::ensureApp();
    QTreeWidget list;
    list.resize(500, 200);
    EXPECT_EQ(ListViewInsertColumn(&list, 0, QStringLiteral("Name"), 0, -1), 0);
    // An index past the end appends, so 5 becomes column 1.
    EXPECT_EQ(ListViewInsertColumn(&list, 5, QStringLiteral("Size"), 1, 60), 1);
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Size"));
    // A width of -1 asks for a share of the control: 500 * 4 / 5 is 400.
    EXPECT_EQ(list.columnWidth(0), 400) << "four fifths of the control";
    ListViewSetExtendedStyle(&list, 4 | 0x20);
    // The second insert at 0 pushes "b" down and index 9 is cut to the end, which leaves a, b, c.
    EXPECT_EQ(ListViewInsertItem(&list, 0, QStringLiteral("b")), 0);
    EXPECT_EQ(ListViewInsertItem(&list, 0, QStringLiteral("a")), 0);
    EXPECT_EQ(ListViewInsertItem(&list, 9, QStringLiteral("c")), 2);
    EXPECT_EQ(ListViewItemCount(&list), 3);
    EXPECT_TRUE(ListViewSetItemText(&list, 1, 1, QStringLiteral("12 KB")));
    EXPECT_EQ(ListViewItemText(&list, 1, 1), QStringLiteral("12 KB"));
    EXPECT_EQ(ListViewItemText(&list, 0), QStringLiteral("a"));
    // The top bit is set, so data squeezed through a signed number would show.
    EXPECT_TRUE(ListViewSetItemData(&list, 2, 0xDEADBEEFu));
    EXPECT_EQ(ListViewItemData(&list, 2), 0xDEADBEEFu);
    // 1 means unchecked and 2 checked; a row that does not exist gives 0, as the last check shows.
    EXPECT_EQ(ListViewItemCheckState(&list, 1), 1);
    EXPECT_TRUE(ListViewSetItemCheck(&list, 1, true));
    EXPECT_EQ(ListViewItemCheckState(&list, 1), 2);
    EXPECT_EQ(ListViewFirstSelected(&list), 0);
    list.topLevelItem(2)->setSelected(true);
    list.topLevelItem(1)->setSelected(true);
    EXPECT_EQ(ListViewSelectedCount(&list), 2);
    // The result counts from one, with 0 for no selection. Rows 1 and 2 are selected, the lower
    // one last, and the answer is row 1 plus one.
    EXPECT_EQ(ListViewFirstSelected(&list), 2);
    EXPECT_EQ(ListViewItemState(&list, 1) & 2u, 2u);
    // The state packs the selection as bit value 2 and the check state from bit 12 upwards.
    EXPECT_EQ(ListViewItemState(&list, 1) >> 12, 2u);
    EXPECT_TRUE(ListViewDeleteItem(&list, 0));
    EXPECT_FALSE(ListViewDeleteItem(&list, 7));
    EXPECT_EQ(ListViewItemText(&list, 0), QStringLiteral("b"));
    ListViewDeleteAll(&list);
    EXPECT_EQ(ListViewItemCount(&list), 0);
    EXPECT_EQ(ListViewItemCheckState(&list, 0), 0);
}

// The result is the index before which the text belongs. "arial" equals the first entry and goes
// after it, at 1, and "Dejavu" falls between courier and Times, at 2. A text that belongs at the
// end gives -1 rather than the count, and so does an empty list.
TEST(ListHelpers, ASortedPositionComparesIgnoringCase)
{
    qx::test::ensureApp();
    QListWidget list;
    list.addItems({QStringLiteral("Arial"), QStringLiteral("courier"), QStringLiteral("Times")});
    QComboBox combo;
    combo.addItems({QStringLiteral("Arial"), QStringLiteral("courier"), QStringLiteral("Times")});
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"Bookman", 1}, {"arial", 1}, {"ARIAL BLACK", 1}, {"Dejavu", 2}, {"Zapf", -1}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ListBoxSortedPosition(&list, QString::fromLatin1(c.text)), c.expected);
        EXPECT_EQ(ListBoxSortedPosition(&combo, QString::fromLatin1(c.text)), c.expected);
    }
    QListWidget empty;
    EXPECT_EQ(ListBoxSortedPosition(&empty, QStringLiteral("x")), -1);
}

}  // namespace
}  // namespace qx::fxc::test
