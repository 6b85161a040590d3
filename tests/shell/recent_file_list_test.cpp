// The recent-file menu and the modules' categories of recent entries.
#include "shell/recent_file_list.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace {

// `size` is the most ordinary entries the list keeps; menu ids count up from
// kRecentFileFirstCommand.
CPE_RecentFileList makeList(int size)
{
    return CPE_RecentFileList(kRecentFileFirstCommand, QStringLiteral("Recent File List"),
        QStringLiteral("File%d"), size, 200);
}

struct Item {
    int id;  // 0 for a separator
    QString text;
};

// Reduces a menu to ids and texts in display order. An action's id is read from its data, and
// separators become 0 so that the grouping can be compared too.
std::vector<Item> itemsOf(QMenu& menu)
{
    std::vector<Item> out;
    for (QAction* action : menu.actions())
        out.push_back({action->isSeparator() ? 0 : action->data().toInt(), action->text()});
    return out;
}

// Never set back to 0: the later check for exactly one call holds only while no other test runs
// the callback.
int g_calls = 0;
QString g_path;
// `data` must point to an int that is still alive when the command runs; its value becomes the
// command's result. The entry's title is checked here because it is set only during the call.
int chosen(const QString& path, void* data)
{
    ++g_calls;
    g_path = path;
    EXPECT_EQ(qx::shell::RecentEntryTitle(), QStringLiteral("Label"));
    return *static_cast<int*>(data);
}

TEST(RecentFileMenu, OrdinaryEntriesGetAccessDigitsAndDoubledAmpersands)
{
    CPE_RecentFileList list = makeList(10);
    // Added from f10 down to f1, so f1 is the newest. The next Add puts a&b first and pushes out
    // f10, which leaves f8 ninth and f9 tenth.
    for (int i = 10; i >= 1; --i)
        list.Add(QStringLiteral("/docs/f%1.pdf").arg(i));
    list.Add(QStringLiteral("/docs/a&b.pdf"));  // the oldest drops off
    QMenu menu;
    list.UpdateMenu(&menu);
    const std::vector<Item> items = itemsOf(menu);
    ASSERT_EQ(items.size(), 10u);
    // Qt takes a single ampersand as the mark of an access key, so one that belongs to the path
    // has to be doubled.
    EXPECT_EQ(items[0].text, QStringLiteral("&1 /docs/a&&b.pdf"));
    EXPECT_EQ(items[0].id, kRecentFileFirstCommand);
    EXPECT_EQ(items[8].text, QStringLiteral("&9 /docs/f8.pdf"));
    // The tenth entry gets the digit 0, as access keys are single characters.
    EXPECT_EQ(items[9].text, QStringLiteral("&0 /docs/f9.pdf"));
    EXPECT_EQ(items[9].id, kRecentFileFirstCommand + 9);
}

TEST(RecentFileMenu, NothingToShowLeavesOnlyTheDisabledPlaceholder)
{
    CPE_RecentFileList list = makeList(4);
    // A category without entries adds neither a separator nor an item, so the placeholder still
    // appears.
    list.AddCategory("Img", QStringLiteral("png"), nullptr, QStringLiteral("Images"), 3);
    QMenu menu;
    // An action already in the menu must go: UpdateMenu rebuilds the contents instead of appending
    // to them.
    menu.addAction(QStringLiteral("stale"));
    list.UpdateMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("No Recent Items"));
    EXPECT_EQ(menu.actions()[0]->data().toInt(), kRecentFileFirstCommand);
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
}

TEST(RecentFileMenu, CategoriesFollowTheDocumentsWithIdsCountingOn)
{
    CPE_RecentFileList list = makeList(5);
    // The newest entry comes first, so adding c, b, a shows a, b, c.
    for (const char* path : {"/c.pdf", "/b.pdf", "/a.pdf"})
        list.Add(QString::fromLatin1(path));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    ASSERT_EQ(
        list.AddCategory("Img", QStringLiteral("png"), &icon, QStringLiteral("Images"), 5), 1);
    ASSERT_EQ(list.AddCategory("Txt", QStringLiteral("txt"), nullptr, QString(), 5), 1);
    int result = 7;
    // Category entries appear in the order they were added, unlike the documents: x.png stays
    // ahead of y.png. An entry with an empty label, such as y.png, shows its path.
    list.AddCategoryEntry(
        "Img", QStringLiteral("/x.png"), chosen, &result, QStringLiteral("Label"), {});
    list.AddCategoryEntry("Img", QStringLiteral("/y.png"), chosen, &result, {}, {});
    // The line feed splits the label: "Notes" becomes the menu text and "tip" the tooltip.
    list.AddCategoryEntry(
        "Txt", QStringLiteral("/n.txt"), nullptr, nullptr, QStringLiteral("Notes\ntip"), {});
    QMenu menu;
    list.UpdateMenu(&menu);
    const std::vector<Item> items = itemsOf(menu);
    const int base = kRecentFileFirstCommand;
    // Separators use up no id. Three documents take base to base + 2, the two images base + 3 and
    // base + 4, and the text file base + 5, although it is the eighth action.
    const std::vector<std::pair<int, QString>> expected = {{base, "&1 /a.pdf"},
        {base + 1, "&2 /b.pdf"}, {base + 2, "&3 /c.pdf"}, {0, ""}, {base + 3, "Label"},
        {base + 4, "/y.png"}, {0, ""}, {base + 5, "Notes"}};
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i].first) << i;
        if (expected[i].first)
            EXPECT_EQ(items[i].text, expected[i].second) << i;
    }
    // Action 4 is the first image entry, after three documents and a separator; it carries its
    // category's icon.
    EXPECT_FALSE(menu.actions()[4]->icon().isNull());
    EXPECT_EQ(menu.actions()[7]->toolTip(), QStringLiteral("tip"));

    // The ids lead back to the entries; a category entry runs its callback with the title set.
    EXPECT_EQ(list.GetPathByCommand(base + 4), QStringLiteral("/y.png"));
    EXPECT_EQ(list.GetPathByCommand(base + 1), QString());  // an ordinary entry
    EXPECT_EQ(list.ExecuteCategoryCommand(base + 3), 7);
    EXPECT_EQ(g_path, QStringLiteral("/x.png"));
    // The title is empty again once the callback has returned.
    EXPECT_EQ(qx::shell::RecentEntryTitle(), QString());
    EXPECT_EQ(list.ExecuteCategoryCommand(base + 5), 0);  // no callback
    EXPECT_EQ(list.ExecuteCategoryCommand(base + 9), 0);
    EXPECT_EQ(g_calls, 1);
}

TEST(RecentFileCategories, AddingRemovingAndClearingFollowTheRules)
{
    CPE_RecentFileList list = makeList(4);
    struct AddCase {
        const char* name;
        const char* extension;
        int max;
        BOOL result;
    } adds[] = {{"", "pdf", 3, 0}, {"Pdf", "", 3, 0}, {"Pdf", "pdf", 0, 0}, {"Pdf", "pdf", 3, 1},
        {"Pdf", "txt", 3, 0}};
    // The cases share one list, so their order matters: the last is refused because "Pdf" was
    // registered by the one before, even though its extension differs.
    for (const AddCase& c : adds)
        EXPECT_EQ(list.AddCategory(c.name, QString::fromLatin1(c.extension), nullptr, {}, c.max),
            c.result)
            << c.name << c.extension << c.max;

    struct EntryCase {
        const char* category;
        const char* path;
        BOOL result;
        int count;  // entries of "Pdf" afterwards
    } entries[] = {
        {"", "/a.pdf", 0, 0}, {"Pdf", "", 0, 0},
        {"None", "/a.pdf", 1, 0},  // no such category: nothing added
        {"Pdf", "/a.txt", 0, 0}, {"Pdf", "/a.pdf", 1, 1},
        {"Pdf", "/B.PDF", 1, 2},                           // the extension without regard to case
        {"Pdf", "/a.pdf", 1, 2},                           // present: unchanged
        {"Pdf", "/c.pdf", 1, 3}, {"Pdf", "/d.pdf", 1, 3},  // the maximum: the oldest goes
    };
    // These cases build on each other as well. Adding a.pdf again does not move it to the end, so
    // it is still the oldest when d.pdf exceeds the maximum of 3, and B, c and d remain.
    for (const EntryCase& c : entries) {
        // A result of 1 does not prove that an entry was stored: an unknown category also gives 1.
        EXPECT_EQ(list.AddCategoryEntry(
                      c.category, QString::fromLatin1(c.path), nullptr, nullptr, {}, {}),
            c.result)
            << c.category << c.path;
        EXPECT_EQ(list.CountCategoryEntries("Pdf"), c.count) << c.path;
    }
    const _customrecentfilelist* pdf = list.FindCategory("Pdf");
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->entries.front()->path, QStringLiteral("/B.PDF"));
    EXPECT_EQ(pdf->entries.back()->path, QStringLiteral("/d.pdf"));

    // A path missing from an existing category gives 0, while a missing category gives 1.
    EXPECT_EQ(list.RemoveCategoryEntry("Pdf", QStringLiteral("/none.pdf")), 0);
    EXPECT_EQ(list.RemoveCategoryEntry("None", QStringLiteral("/c.pdf")), 1);
    EXPECT_EQ(list.RemoveCategoryEntry("Pdf", QStringLiteral("/c.pdf")), 1);
    EXPECT_EQ(list.CountCategoryEntries("Pdf"), 2);
    // The extension may be given with its leading dot, and it still matches without regard to
    // case.
    ASSERT_EQ(list.AddCategory("Txt", QStringLiteral(".txt"), nullptr, {}, 2), 1);
    EXPECT_EQ(list.AddCategoryEntry("Txt", QStringLiteral("/n.TXT"), nullptr, nullptr, {}, {}), 1);
    EXPECT_EQ(list.CountAllCategoryEntries(), 3);
    EXPECT_EQ(list.SetCategoryMaxCount("None", 4), 0);
    EXPECT_EQ(list.SetCategoryTitle("Txt", QStringLiteral("Notes")), 1);
    list.ClearCategory("Txt");
    EXPECT_EQ(list.CountAllCategoryEntries(), 2);
    // An empty name clears every category; here the two "Pdf" entries were left.
    list.ClearCategory("");
    EXPECT_EQ(list.CountAllCategoryEntries(), 0);
}

TEST(RecentFileCategories, EntryTextReplacesLabelAndTooltipParts)
{
    // Text that starts with a line feed replaces only the tooltip and keeps the label. Other text
    // replaces both parts, so "New" alone drops the old tooltip. A stored text that itself starts
    // with a line feed stays unchanged.
    struct Case {
        const char* stored;
        const char* text;
        const char* result;
    } cases[] = {
        {"Label\nold tip", "\ntip", "Label\ntip"},
        {"Label\nold tip", "New\nnew tip", "New\nnew tip"},
        {"Label\nold tip", "New", "New"},
        {"\nonly tip", "New\nx", "\nonly tip"},  // a stored label that starts with a line feed
        {"Plain", "\ntip", "Plain\ntip"},
    };
    for (const Case& c : cases) {
        CPE_RecentFileList list = makeList(2);
        list.AddCategory("Pdf", QStringLiteral("pdf"), nullptr, {}, 3);
        list.AddCategoryEntry(
            "Pdf", QStringLiteral("/a.pdf"), nullptr, nullptr, QString::fromUtf8(c.stored), {});
        // The result is 1 even where the stored text stays as it was, so the label is compared
        // separately.
        EXPECT_EQ(list.SetEntryText("Pdf", 0, QString::fromUtf8(c.text)), 1);
        EXPECT_EQ(list.FindCategory("Pdf")->entries[0]->label, QString::fromUtf8(c.result))
            << c.stored << " + " << c.text;
    }
    CPE_RecentFileList list = makeList(2);
    // Three refusals follow: no such category, a category without entries, and a negative index.
    EXPECT_EQ(list.SetEntryText("Pdf", 0, QStringLiteral("x")), 0);
    list.AddCategory("Pdf", QStringLiteral("pdf"), nullptr, {}, 3);
    EXPECT_EQ(list.SetEntryText("Pdf", 0, QStringLiteral("x")), 0);  // no entry 0
    EXPECT_EQ(list.SetEntrySubText("Pdf", -1, QStringLiteral("x")), 0);
}

}  // namespace
