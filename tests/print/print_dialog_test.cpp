// The Print dialog's page-range text: what it prints on a 10-page document and what it refuses.
#include "print/print_dialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PrintDialogRange, TheTextGivesThePagesInOrderOrAllPagesWhenInvalid)
{
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char* text;
        bool valid;
        std::vector<int> pages;  // 0-based
    } cases[] = {
        {"1-3,5", true, {0, 1, 2, 4}},
        {"5-3", true, {4, 3, 2}},
        {"3-3", true, {2}},
        {"1 - 3", true, {0, 1, 2}},
        {"10", true, {9}},
        {"0", false, all},
        {"11", false, all},
        {"1-11", false, all},
        {",1", false, all},
        {"-1", false, all},
        {"1-", false, all},
        {"1,,2", false, all},
        {"", false, all},
        {"1a", false, all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> pages;
        EXPECT_EQ(CPDE_PrinterDlg::ParsePageRange(QString::fromLatin1(c.text), 10, pages), c.valid);
        EXPECT_EQ(pages, c.pages);
    }
}

}  // namespace
