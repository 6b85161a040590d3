// The page-range field's text: parsing into page indexes, writing a list as ranges, and the
// check of pasted text.
#include "editing/page_input_edit.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

namespace {

using PageList = CGW_PageInputEdit::PageList;

PageList parse(CGW_PageInputEdit& edit, const QString& text)
{
    edit.setText(text);
    PageList pages {-99};
    edit.GetPageList(pages);
    return pages;
}

TEST(PageInputEdit, ParsesNumbersAndRangesIntoSortedIndexes)
{
    qx::test::ensureApp();
    CGW_PageInputEdit edit;
    const struct {
        const char* text;
        PageList pages;
    } cases[] = {
        {"1,3-5, 7", {0, 2, 3, 4, 6}},
        {"7,3,5", {2, 4, 6}},
        {"2,2", {1}},
        {"0", {}},
        {"0-0", {}},
        {"4-2", {1, 2, 3}},
        {"5-", {0, 1, 2, 3, 4}},
        {"-3", {0, 1, 2}},
        {"1-2-3", {0, 1}},
        {"", {}},
        {",,3,", {2}},
        {"2-4,3-6", {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(edit, QString::fromLatin1(c.text)), c.pages) << c.text;
}

TEST(PageInputEdit, HugeRangesStopAtTheLastPage)
{
    qx::test::ensureApp();
    CGW_PageInputEdit edit;
    // Without a document a range still ends at the largest page a list can name.
    const PageList unbound = parse(edit, QStringLiteral("3-99999999999"));
    ASSERT_FALSE(unbound.empty());
    EXPECT_EQ(unbound.front(), 2);
    EXPECT_EQ(unbound.back(), 65535);
    EXPECT_EQ(unbound.size(), 65534u);
    // Single numbers are read as they stand.
    EXPECT_EQ(parse(edit, QStringLiteral("70000")), PageList {69999});
}

TEST(PageInputEdit, WritesRunsOfConsecutivePages)
{
    qx::test::ensureApp();
    const struct {
        PageList pages;
        const char* text;
    } cases[] = {
        {{0, 1, 2, 4, 6, 7, 8}, "1-3,5,7-9"},
        {{8, 6, 7, 0}, "1,7-9"},
        {{3}, "4"},
        {{1, 1, 2}, "2,2-3"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGW_PageInputEdit::FormatPageRanges(c.pages), QString::fromLatin1(c.text))
            << c.text;

    CGW_PageInputEdit edit;
    edit.SetPageList({0, 1, 2, 4, 6, 7, 8});
    EXPECT_EQ(edit.text(), QStringLiteral("1-3,5,7-9,"));
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());
    EXPECT_FALSE(edit.hasSelectedText());
    // The text reads back as the same list.
    PageList back;
    edit.GetPageList(back);
    EXPECT_EQ(back, (PageList {0, 1, 2, 4, 6, 7, 8}));
    edit.SetPageList({});
    EXPECT_EQ(edit.text(), QString());
}

TEST(PageInputEdit, PageListTextAllowsOnlyDigitsAndSingleSeparators)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},
        {"1-3,5", true},
        {"-5,", true},
        {"1,-2", true},
        {"1,,2", false},
        {"1--2", false},
        {"1 ,2", false},
        {"a,b", false},
        {"1;2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGW_PageInputEdit::IsPageListText(QString::fromLatin1(c.text)), c.ok) << c.text;
    // Digits of other scripts are not page numbers.
    EXPECT_FALSE(CGW_PageInputEdit::IsPageListText(QString::fromUtf8("\xEF\xBC\x91")));
}

}  // namespace
