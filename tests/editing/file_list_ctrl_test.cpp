// The batch dialogs' file list: sorting by size and by text with the header arrow, moving the
// selected rows as a block (buttons and dropping inside the list), dropped files and folders
// with their extension rules, duplicates, and the owner's callbacks.
#include "editing/file_list_ctrl.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using vov::xlistctrl;

// Returns the texts of one column from top to bottom, so a test can compare the whole row order in
// one check.
QStringList names(const xlistctrl& list, int column = xlistctrl::kColName)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.topLevelItem(i)->text(column);
    return out;
}

// The rows are paths under a folder that the helper doesn't create, and `AddFile` must still take
// each of them with a result of 0 or more. A failing `ASSERT_GE` leaves only this function; the
// calling test runs on with fewer rows.
void fill(xlistctrl& list, const QStringList& rows)
{
    list.setColumnCount(4);
    for (const QString& row : rows)
        ASSERT_GE(list.AddFile(QStringLiteral("/nowhere/") + row + QStringLiteral(".pdf")), 0);
}

// `setSelected` adds to the selection, so the old one is cleared first. The rows must exist,
// because `topLevelItem` gives null for an index out of range.
void select(xlistctrl& list, std::initializer_list<int> rows)
{
    list.clearSelection();
    for (int row : rows)
        list.topLevelItem(row)->setSelected(true);
}

// Creates the missing parent folders first, since opening a `QFile` for writing doesn't do that.
// The file closes when the function returns, so its bytes are written before a test lets the list
// read its size.
QString touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Packs the paths as local-file URLs, the form in which a file manager hands them over. In
// `drop(...).get()` the temporary owner lives until the whole call has finished, so the raw
// pointer stays valid for that call.
std::unique_ptr<QMimeData> drop(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

TEST(FileListCtrl, SizesSortByTheirUnitsAndASecondClickReverses)
{
    qx::test::ensureApp();
    xlistctrl list;
    fill(list, {"a", "b", "c", "d", "e"});
    // These sizes tell the possible sort rules apart. Sorting as text would put "1.5 KB" first and
    // "900 bytes" last, and so would comparing the numbers without their units.
    const QStringList sizes = {"2.5 GB", "900 bytes", "3 MB", "1.5 KB", "5 GB"};
    for (int i = 0; i < sizes.size(); ++i)
        list.topLevelItem(i)->setText(xlistctrl::kColSize, sizes[i]);
    list.OnColumnClick(xlistctrl::kColSize);
    EXPECT_EQ(names(list, xlistctrl::kColSize),
        QStringList({"900 bytes", "1.5 KB", "3 MB", "2.5 GB", "5 GB"}));
    EXPECT_EQ(list.header()->sortIndicatorSection(), int(xlistctrl::kColSize));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    list.OnColumnClick(xlistctrl::kColSize);
    EXPECT_EQ(names(list, xlistctrl::kColSize),
        QStringList({"5 GB", "2.5 GB", "3 MB", "1.5 KB", "900 bytes"}));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column starts ascending; the arrow moves to it.
    list.OnColumnClick(xlistctrl::kColName);
    // The descending size sort left the rows as e, a, c, d, b, so this order proves that the click
    // really moved them.
    EXPECT_EQ(names(list), QStringList({"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}));
    EXPECT_EQ(list.header()->sortIndicatorSection(), int(xlistctrl::kColName));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(list.SetSortArrow(1, 1), 4);
}

TEST(FileListCtrl, SizeTextsAndDates)
{
    // The number is multiplied by a power of 1024: 1.5 KB is 1.5 * 1024 = 1536. The space before
    // the unit is optional and its case doesn't matter. 2.5 * 1073741824 = 2684354560 no longer
    // fits a 32-bit int, so the result has to be wider.
    EXPECT_EQ(xlistctrl::ParseSizeText(QStringLiteral("900 bytes")), 900);
    EXPECT_EQ(xlistctrl::ParseSizeText(QStringLiteral("1.5 KB")), 1536);
    EXPECT_EQ(xlistctrl::ParseSizeText(QStringLiteral("3MB")), 3 * 1048576);
    EXPECT_EQ(xlistctrl::ParseSizeText(QStringLiteral("2.5 gb")), 2684354560LL);
    EXPECT_EQ(xlistctrl::ParseSizeText(QStringLiteral("7 KBytes")), 7);  // "KB" not a word
    EXPECT_EQ(xlistctrl::FormatByteSize(900), QStringLiteral("900 bytes"));
    // Three significant digits are written: 1536 / 1024 gives "1.50" and 153600 / 1024 gives
    // "150". The one byte above 3 MB is lost in the rounding.
    EXPECT_EQ(xlistctrl::FormatByteSize(1536), QStringLiteral("1.50 KB"));
    EXPECT_EQ(xlistctrl::FormatByteSize(3 * 1048576 + 1), QStringLiteral("3.00 MB"));
    EXPECT_EQ(xlistctrl::FormatByteSize(153600), QStringLiteral("150 KB"));
    // Every text the list writes reads back within its unit.
    EXPECT_EQ(xlistctrl::ParseSizeText(xlistctrl::FormatByteSize(1536)), 1536);

    // The month, day, minute and second have one digit each and the hour is past noon, so padding,
    // field order and the 12-hour clock all show in the texts.
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9));
    // The language number picks the layout. Two of the expected texts end in a space, which is
    // part of the result and must not be trimmed.
    const struct {
        int language;
        const char* text;
    } cases[] = {
        {49008, "2024-03-07 02:05:09 pm"},
        {49010, "7-3-2024 14:05:09"},
        {49014, "07-03-2024 14:05:09"},
        {49018, "07/03/2024 14:05:09 "},
        {49033, "2024/03/07 14:05:09 "},
        {49037, "7/3/2024 14:05:09"},
        {0, "2024-03-07 14:05:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xlistctrl::ModifiedTimeText(t, c.language), QString::fromLatin1(c.text))
            << c.language;
    EXPECT_EQ(xlistctrl::ModifiedTimeText(QDateTime(QDate(2024, 3, 7), QTime(9, 1, 2)), 49019),
        QStringLiteral("2024-03-07 09:01:02 am"));
}

TEST(FileListCtrl, SelectedRowsMoveAsOneBlock)
{
    qx::test::ensureApp();
    // Expands a short form such as "ACB" to the names that `names()` returns: "A.pdf", "C.pdf",
    // "B.pdf".
    const auto order = [](const char* text) {
        QStringList out;
        for (QChar c : QString::fromLatin1(text))
            out << QString(c) + QStringLiteral(".pdf");
        return out;
    };
    // Scattered rows are gathered into one block that keeps its inner order. With B and D
    // selected, down puts the block after E, giving A C E B D; up puts it before A, giving B D A C
    // E. A block already at the edge doesn't move, and the call returns 0.
    const struct {
        std::initializer_list<int> selected;
        bool down;
        const char* result;
        bool moved;
    } cases[] = {
        {{1}, true, "ACBDE", true},
        {{2}, false, "ACBDE", true},
        {{1, 3}, true, "ACEBD", true},
        {{1, 3}, false, "BDACE", true},
        {{0}, false, "ABCDE", false},
        {{4}, true, "ABCDE", false},
    };
    for (const auto& c : cases) {
        xlistctrl list;
        fill(list, {"A", "B", "C", "D", "E"});
        select(list, c.selected);
        EXPECT_EQ(c.down ? list.MoveSelectionDown() : list.MoveSelectionUp(), c.moved ? 1 : 0);
        EXPECT_EQ(names(list), order(c.result)) << c.result;
        // The moved rows stay selected, so a user can press the button again and go on with the
        // same block.
        EXPECT_EQ(list.SelectedRows().size(), int(c.selected.size()));
    }

    // Dropping the block on a row below places it after that row; below the last row, at the end.
    xlistctrl list;
    fill(list, {"A", "B", "C", "D", "E"});
    // The drop position is given in pixels, so the list needs a size and a finished layout before
    // `visualItemRect` and the viewport height mean anything.
    list.resize(300, 400);
    list.show();
    QApplication::processEvents();
    select(list, {0, 1});
    // A and B are taken out, which leaves C D E, and go back in after D: C D A B E. The target is
    // the row itself, not its old index 3.
    const QPoint onD = list.visualItemRect(list.topLevelItem(3)).center();
    EXPECT_EQ(list.OnDropMove(onD), 1);
    EXPECT_EQ(names(list), order("CDABE"));
    // Row 0 is C by now. The point two pixels above the viewport's bottom edge lies below all five
    // rows, so C goes to the end.
    select(list, {0});
    EXPECT_EQ(list.OnDropMove(QPoint(10, list.viewport()->height() - 2)), 1);
    EXPECT_EQ(names(list), order("DABEC"));
    EXPECT_FALSE(list.DropIndicatorShown());
    // The only selected row onto itself moves nothing.
    select(list, {2});
    EXPECT_EQ(list.MoveSelectedItems(2), 0);
}

TEST(FileListCtrl, DroppedFoldersAddTheirSupportedFilesOnce)
{
    qx::test::ensureApp();
    QTemporaryDir dir;
    const QString a = touch(dir.filePath("docs/a.pdf"));
    // This file covers three rules at once: folders are searched more than one level deep, the
    // extension matches in either case, and 1536 bytes show as "1.50 KB".
    const QString b = touch(dir.filePath("docs/sub/deeper/b.TXT"), QByteArray(1536, 'b'));
    touch(dir.filePath("docs/sub/c.xyz"));
    xlistctrl list;
    list.setColumnCount(4);
    // The space after the second semicolon is deliberate input for the pattern list.
    list.SetAcceptedExtensions(QStringLiteral("*.pdf;*.txt; *.htm"));

    const auto folder = drop({dir.filePath("docs")});
    EXPECT_EQ(list.OnDragEnter(folder.get(), {}), Qt::CopyAction);
    EXPECT_EQ(list.OnDrop(folder.get(), {}), 1);
    QStringList added;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        added << list.RowPath(i);
    // Sorted before comparing, so the test doesn't depend on the order in which the folder is
    // read. The row of `b` is looked up below for the same reason.
    added.sort();
    EXPECT_EQ(added, QStringList({a, b}));
    const int rowB = list.RowPath(0) == b ? 0 : 1;
    EXPECT_EQ(list.topLevelItem(rowB)->text(xlistctrl::kColSize), QStringLiteral("1.50 KB"));
    EXPECT_FALSE(list.topLevelItem(rowB)->text(xlistctrl::kColModified).isEmpty());

    // The same files again, and one file twice in a drop: nothing new.
    EXPECT_EQ(list.ProcessDroppedFiles(drop({a, a, dir.filePath("docs")}).get(), 1), 1);
    // The call above returned 1 although no row was added: the result says that the drop was
    // taken, not how many files were new.
    EXPECT_EQ(list.topLevelItemCount(), 2);
    // The lookup ignores case, so the upper-case path counts as the same file.
    EXPECT_TRUE(list.IsFileInList(a.toUpper()));
    // A removed row can be added again.
    delete list.topLevelItem(0);
    // Deleting a `QTreeWidgetItem` takes it out of its tree. The list must then no longer count
    // that path as present, or the next drop would skip it as a duplicate.
    EXPECT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.ProcessDroppedFiles(drop({a, b}).get(), 1), 1);
    EXPECT_EQ(list.topLevelItemCount(), 2);
}

TEST(FileListCtrl, AFileWithoutExtensionRefusesTheWholeDrop)
{
    qx::test::ensureApp();
    QTemporaryDir dir;
    const QString good = touch(dir.filePath("good.pdf"));
    // The dot is in the folder name. A search for the last dot in the whole path would wrongly
    // find an extension here.
    const QString bare = touch(dir.filePath("v1.0/README"));
    const QString other = touch(dir.filePath("notes.doc"));
    xlistctrl list;
    list.setColumnCount(4);
    list.SetAcceptedExtensions(QStringLiteral("*.pdf"));
    const auto data = drop({good, bare});
    EXPECT_EQ(list.OnDragEnter(data.get(), {}), Qt::IgnoreAction);
    EXPECT_FALSE(list.AcceptFiles());
    // The refusal covers the whole drop: `good.pdf` has an accepted extension but isn't added
    // either.
    EXPECT_EQ(list.ProcessDroppedFiles(data.get(), 1), -1);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    // Only unsupported files: refused without -1.
    EXPECT_EQ(list.ProcessDroppedFiles(drop({other}).get(), 1), 0);
    // Excluded wins over accepted; a single file obeys the same rules.
    list.SetExcludedExtensions(QStringLiteral("*.pdf"));
    // `good.pdf` now matches both lists, and the excluded one decides.
    EXPECT_EQ(list.AddFile(good), -1);
    EXPECT_EQ(list.AddFile(bare), -1);
}

struct Owner {
    QStringList log;
    QString veto;
};

TEST(FileListCtrl, TheOwnerHearsOfEveryAdditionAndDrop)
{
    qx::test::ensureApp();
    QTemporaryDir dir;
    const QString a = touch(dir.filePath("a.pdf"));
    const QString b = touch(dir.filePath("b.pdf"));
    const QString c = touch(dir.filePath("c.pdf"));
    Owner owner;
    owner.veto = b;
    // The list keeps only a pointer to the owner. `owner` is declared first, so it is destroyed
    // after the list.
    vov::CGW_ListCtrl<Owner> list;
    list.setColumnCount(4);
    list.m_owner = &owner;
    // Returning 0 refuses this one file and the others go on. The return type is written out
    // because the comparison alone would give a `bool`.
    list.m_beforeAdd = [](Owner* o, const QString& path) -> BOOL { return path != o->veto; };
    list.m_afterAdd = [](Owner* o, int row, const QString& path) {
        o->log << QStringLiteral("added %1 %2").arg(row).arg(QFileInfo(path).fileName());
    };
    // The paths come by reference, so whatever the owner removes here is not added.
    list.m_beforeDrop = [](Owner* o, QStringList& paths) {
        o->log << QStringLiteral("drop %1").arg(paths.size());
        paths.removeLast();
    };
    list.m_afterDrop = [](Owner* o, int added) {
        o->log << QStringLiteral("dropped %1").arg(added);
    };
    // Four paths arrive. The drop callback removes `d.pdf`, which was never created, and the veto
    // stops `b.pdf`. So `a.pdf` gets row 0, `c.pdf` gets row 1, and the final count is 2.
    EXPECT_EQ(list.ProcessDroppedFiles(drop({a, b, c, dir.filePath("d.pdf")}).get(), 1), 1);
    EXPECT_EQ(owner.log, QStringList({"drop 4", "added 0 a.pdf", "added 1 c.pdf", "dropped 2"}));
    // The veto also holds for a single file added without a drop.
    EXPECT_EQ(list.AddFile(b), -1);
}

}  // namespace
