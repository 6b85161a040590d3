/*
 * Pins the lengths and contents of the host's constant tables and checks how the AltGr keyboard
 * answer is cached. The table tests compare entries at fixed indexes, so inserting or reordering a
 * row breaks them. The AltGr test installs its own query functions and counts how often they are
 * asked. That query outlives the call that sets it, so the test puts an empty one back at the end.
 */
#include "host/global_tables.h"

#include <QString>

#include <gtest/gtest.h>

using namespace qx::host;

namespace {

QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

TEST(GlobalTablesTest, PageElementKeyTables)
{
    EXPECT_EQ(CountPageElementKeys(g_headerFooterKeys), 21);
    EXPECT_EQ(CountPageElementKeys(g_backgroundKeys), 21);
    EXPECT_EQ(CountPageElementKeys(g_watermarkKeys), 19);
    EXPECT_EQ(s(g_backgroundKeys[0]), QStringLiteral("PageFormat_Background"));
    EXPECT_EQ(s(g_headerFooterKeys[0]), QStringLiteral("headerFooter"));
    EXPECT_EQ(s(g_watermarkKeys[0]), QStringLiteral("WaterMark"));
    // The count stops before the end marker: 21 keys fill indexes 0 to 20, nEnd sits at 21 and an
    // empty string follows at 22.
    EXPECT_EQ(s(g_backgroundKeys[21]), QStringLiteral("nEnd"));
    EXPECT_TRUE(s(g_backgroundKeys[22]).isEmpty());
    EXPECT_EQ(s(g_watermarkKeys[19]), QStringLiteral("nEnd"));
    EXPECT_TRUE(s(g_watermarkKeys[20]).isEmpty());
    EXPECT_EQ(s(g_headerFooterKeys[21]), QStringLiteral("OddEven"));
}

TEST(GlobalTablesTest, DateAndPageNumberFormats)
{
    EXPECT_EQ(s(g_dateFormats[0]), QStringLiteral("m/d"));
    EXPECT_EQ(s(g_dateTemplates[0]),
        QStringLiteral(
            "<Date><Month format=\"1\" />/<Day format=\"1\" /><Year format=\"0\" /></Date>"));
    EXPECT_EQ(s(g_dateFormats[20]), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(s(g_dateTemplates[20]),
        QStringLiteral(
            "<Date><Year format=\"4\" />-<Month format=\"2\" />-<Day format=\"2\" /></Date>"));
    EXPECT_EQ(s(g_dateFormats[16]), QStringLiteral("d.m.yyyy"));
    EXPECT_EQ(s(g_pageNumberFormats[5]), QStringLiteral("Bates Number"));
    EXPECT_EQ(g_pageNumberTemplates.size(), 5u);
    EXPECT_EQ(s(g_pageNumberTemplates[4]),
        QStringLiteral("<Page offset=\"%d\">Page<PageIndex format=\"1\" />of<PageTotalNum "
                       "format=\"n\"/></Page>"));
    EXPECT_EQ(FlattenObjects().capacity, 1000);
    EXPECT_EQ(FlattenObjects().count, 0);
}

TEST(GlobalTablesTest, AltGrAnswerIsKeptPerLayout)
{
    std::uintptr_t layout = 1;
    int asked = 0;
    SetKeyboardLayoutQuery({[&] { return layout; },
        [&](std::uintptr_t l, char16_t ch) {
            ++asked;
            return l == 2 && ch == u'@';
        }});
    EXPECT_EQ(IsAltGrKeyboardLayout(), 0);
    // No character matches under layout 1, so the search runs through its whole range. The second
    // call adds nothing to the 224, which shows that the answer was kept.
    EXPECT_EQ(asked, 224);
    EXPECT_EQ(IsAltGrKeyboardLayout(), 0);
    EXPECT_EQ(asked, 224);
    layout = 2;
    EXPECT_EQ(IsAltGrKeyboardLayout(), 1);
    // The count for layout 2 is not pinned to a number; what matters is that repeating the call
    // does not raise it.
    const int afterSecond = asked;
    EXPECT_EQ(IsAltGrKeyboardLayout(), 1);
    EXPECT_EQ(asked, afterSecond);
    // The installed lambdas refer to this test's locals, so they must be replaced before those go
    // out of scope.
    SetKeyboardLayoutQuery({});
    EXPECT_EQ(IsAltGrKeyboardLayout(), 0);
}

}  // namespace
