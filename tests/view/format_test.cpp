// Zoom and page-number texts: percentages, page texts, the zoom combo and typed zoom values.
#include "view/format.h"

#include "host/app_impl.h"
#include "platform/prompts.h"

#include "../viewer/viewer_fixture.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

// Turns points into commas and back, as a decimal-comma language does.
class CommaApp : public CPE_AppImpl {
public:
    // A nonzero toPointOnly serves reading typed text, "12,5%" to "12.5%"; zero serves display,
    // "8.33%" to "8,33%". The string is changed in place.
    void LocalizeDecimalSeparator(QString* text, BOOL toPointOnly) override
    {
        if (toPointOnly)
            text->replace(QLatin1Char(','), QLatin1Char('.'));
        else
            text->replace(QLatin1Char('.'), QLatin1Char(','));
    }
};

TEST(FormatTest, ZoomPercentagesAndNumbers)
{
    const CReader_Format format;
    const char* const presets[] = {"8.33%", "12.5%", "25%", "33.33%", "50%", "66.67%", "75%",
        "100%", "125%", "150%", "200%", "300%", "400%", "600%", "800%", "1200%", "1600%", "3200%",
        "6400%"};
    // Matched with presets by index, and the loop's length comes from this array, so a new zoom
    // needs its text at the same position.
    const double zooms[] = {0.0833, 0.125, 0.25, 0.3333, 0.5, 0.6667, 0.75, 1.0, 1.25, 1.5, 2.0,
        3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 32.0, 64.0};
    for (size_t i = 0; i < std::size(zooms); ++i)
        EXPECT_EQ(format.FormatZoomPercent(zooms[i]), QLatin1String(presets[i])) << zooms[i];
    // The fifth decimal rounds the fourth.
    EXPECT_EQ(format.FormatZoomPercent(0.08333), QStringLiteral("8.33%"));
    // 8.336 percent rounds up at two decimals, where 8.333 above rounds down.
    EXPECT_EQ(format.FormatZoomPercent(0.08336), QStringLiteral("8.34%"));
    EXPECT_EQ(format.FormatNumber(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(format.FormatNumber(100), QStringLiteral("100"));
    EXPECT_EQ(format.FormatNumber(0), QStringLiteral("0"));
    // The count comes first and the page index is zero-based, so index 2 reads as page 3.
    EXPECT_EQ(format.FormatPageOfCount(12, 2), QStringLiteral("3 / 12"));
    EXPECT_EQ(format.FormatPageOfText(QStringLiteral("iv"), 0), QStringLiteral("1 / iv"));
}

TEST(FormatTest, TypedZoomTexts)
{
    qx::viewer::test::ensureApp();
    CPE_AppImpl app;
    qx::platform::ScriptedPrompter prompts;
    qx::platform::ScopedPrompter scope(&prompts);
    const CReader_Format format;
    // Mode 1 keeps the whole part, so 12.5 gives 12. Mode 2 holds the number to the zoom range: 0
    // becomes 8.3 and 9000 becomes 6400. Mode 3 leaves 9000 as typed. Text without a usable number
    // gives an empty result.
    const struct {
        const char* text;
        int mode;
        const char* result;
    } cases[] = {
        {"125%", 2, "125"},
        {"12.5.", 2, "12.5"},
        {"12.5", 1, "12"},
        {"0", 2, "8.3"},
        {"9000", 2, "6400"},
        {"9000", 3, "9000"},
        {"9000", 1, "9000"},
        {".5", 2, "5"},  // a leading point is passed over
        {"50 %", 0, ""},
        {"Fit Page", 2, ""},
        {"abc", 2, ""},
        {"33.33%", 3, "33.33"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            format.NormalizeZoomText(QString::fromLatin1(c.text), c.mode), QLatin1String(c.result))
            << c.text << " mode " << c.mode;
    // Even the cases with an empty result stay silent, so the single prompt counted below belongs
    // to the mode 3 call.
    EXPECT_EQ(prompts.count(), 0);

    // Mode 3 without a number tells the range.
    EXPECT_EQ(format.NormalizeZoomText(QString(), 3), QString());
    // Stops the test here if nothing was recorded, since last() needs an entry.
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.last().text.contains(QStringLiteral("8.33%")))
        << prompts.last().text.toStdString();
    EXPECT_TRUE(prompts.last().text.contains(QStringLiteral("6400%")));
    // Only bits 4 to 7 of the flags are compared; the others may differ.
    EXPECT_EQ(prompts.last().flags & 0xF0, 0x40u);
}

TEST(FormatTest, ZoomComboHoldsNamesThenPresets)
{
    qx::viewer::test::ensureApp();
    // It is handed to no call below, yet the comma texts depend on it, so it has to exist before
    // the combo is filled.
    CommaApp app;
    QComboBox combo;
    // A leftover item shows that filling replaces the list: were it kept, the count would be 24.
    combo.addItem(QStringLiteral("old"));
    const CReader_Format format;
    format.FillZoomComboBox(&combo, 1);
    // The names take rows 0 to 3, so the 19 presets run from row 4 to row 22. With 0 as the
    // argument they start at row 0.
    ASSERT_EQ(combo.count(), 4 + 19);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Actual Size"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Fit Page"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("Fit Width"));
    EXPECT_EQ(combo.itemText(4), QStringLiteral("8,33%"));
    EXPECT_EQ(combo.itemText(22), QStringLiteral("6400%"));
    format.FillZoomComboBox(&combo, 0);
    ASSERT_EQ(combo.count(), 19);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("8,33%"));

    // The dialog's reading of a choice: names give their fit modes, typed values their factor.
    int mode = 0;
    double zoom = 0;
    // 2 is the row "Fit Width" has in the combo with names; the typed values below pass -1.
    ASSERT_TRUE(qx::view::ZoomChoiceOfText(QStringLiteral("Fit Width"), 2, &mode, &zoom));
    EXPECT_EQ(mode, 4);
    ASSERT_TRUE(qx::view::ZoomChoiceOfText(QStringLiteral("12,5%"), -1, &mode, &zoom));
    EXPECT_EQ(mode, 1);
    EXPECT_DOUBLE_EQ(zoom, 0.125);
    // 9000% would be a factor of 90, which is held to the upper limit of 64.
    ASSERT_TRUE(qx::view::ZoomChoiceOfText(QStringLiteral("9000"), -1, &mode, &zoom));
    EXPECT_DOUBLE_EQ(zoom, 64.0);
    qx::platform::ScriptedPrompter prompts;
    qx::platform::ScopedPrompter scope(&prompts);
    EXPECT_FALSE(qx::view::ZoomChoiceOfText(QStringLiteral("%"), -1, &mode, &zoom));
    EXPECT_EQ(prompts.count(), 1);
}

}  // namespace
