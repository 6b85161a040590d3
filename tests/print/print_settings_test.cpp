// The print settings record: its operations and its load and save through the section
// "printer" of a real settings store.
#include "print/print_settings.h"

#include "print_fixture.h"

namespace {

using qx::print::PrintDialogChoices;
using qx::print::PrintSettings;

class PrintSettingsRecord : public qx::test::PrintFixture {};

TEST_F(PrintSettingsRecord, AnEmptySectionKeepsTheDefaultsAndFitsToThePage)
{
    PrintSettings record;
    PrintDialogChoices choices;
    qx::print::LoadPrintSettings(m_reg.get(), record, choices);
    EXPECT_EQ(record.ZoomMode, 1);
    EXPECT_EQ(record.EffectiveZoomMode, 1);
    EXPECT_EQ(record.Copies, 1);
    EXPECT_EQ(record.AutoCenter, 1);
    EXPECT_EQ(record.AutoRotate, 1);
    EXPECT_EQ(record.PrintAsImage, 0);
    EXPECT_EQ(record.ImageResolution, 300);
    EXPECT_EQ(record.PrinterPaperSize, 9);
    EXPECT_EQ(record.HorzFacingCount, 2);
    EXPECT_EQ(record.VertFacingCount, 2);
    EXPECT_EQ(record.PagesPerSheetMode, 5);
    EXPECT_EQ(record.PaperSizeByPage, 0) << "the missing value reads as its default \"0\"";
    EXPECT_FLOAT_EQ(record.Margins, 0.2f);
    EXPECT_DOUBLE_EQ(choices.CustomScalePercent, 100);
    EXPECT_DOUBLE_EQ(choices.PosterScalePercent, 100);
}

TEST_F(PrintSettingsRecord, LoadCasesOfTheSection)
{
    const struct {
        std::vector<std::pair<const char*, const char*>> values;
        std::function<void(const PrintSettings&, const PrintDialogChoices&)> check;
        const char* what;
    } cases[] = {
        {{{"CustomScale", "1500"}},
            [](const PrintSettings&, const PrintDialogChoices& c) {
                EXPECT_DOUBLE_EQ(c.CustomScalePercent, 800);
            },
            "a custom scale is capped at 800"},
        {{{"PageZoom", "abc"}},
            [](const PrintSettings&, const PrintDialogChoices& c) {
                EXPECT_DOUBLE_EQ(c.PosterScalePercent, 0);
            },
            "a poster scale that is not a number reads as 0"},
        {{{"PrintAsImage", "200"}},
            [](const PrintSettings& r, const PrintDialogChoices& c) {
                EXPECT_EQ(r.PrintAsImage, 0);
                EXPECT_EQ(c.PrintAsImageFlag, 0);
                EXPECT_EQ(r.ImageResolution, 300);
            },
            "200 dpi is no print-as-image resolution"},
        {{{"PrintAsImage", "600"}},
            [](const PrintSettings& r, const PrintDialogChoices&) {
                EXPECT_EQ(r.PrintAsImage, 1);
                EXPECT_EQ(r.ImageResolution, 600);
            },
            "600 dpi turns print as image on"},
        {{{"PrintBorder", "1"}, {"ZoomMode", "4"}},
            [](const PrintSettings& r, const PrintDialogChoices&) {
                EXPECT_EQ(r.PrintBorder, 0);
                EXPECT_EQ(r.ZoomMode, 4);
            },
            "a border only with several pages per sheet"},
        {{{"PrintBorder", "1"}, {"ZoomMode", "3"}},
            [](const PrintSettings& r, const PrintDialogChoices&) {
                EXPECT_EQ(r.PrintBorder, 1);
                EXPECT_EQ(r.Arrange, 1);
                EXPECT_EQ(r.EffectiveZoomMode, 1);
            },
            "several pages per sheet arrange and fit"},
        {{{"PageOrder", "2"}, {"ZoomMode", "6"}},
            [](const PrintSettings& r, const PrintDialogChoices& c) {
                EXPECT_EQ(r.PageOrder, 0);
                EXPECT_EQ(c.PageOrderChoice, 2);
            },
            "a booklet keeps its page order while the choice shows the stored one"},
        {{{"ZoomMode", "6"}, {"Margins", "0.5"}},
            [](const PrintSettings& r, const PrintDialogChoices&) {
                EXPECT_FLOAT_EQ(r.Margins, 0.2f);
            },
            "a booklet reads its own margin, 0.2 when missing"},
        {{{"ZoomMode", "6"}, {"BookletMargins", "0.75"}},
            [](const PrintSettings& r, const PrintDialogChoices&) {
                EXPECT_FLOAT_EQ(r.Margins, 0.75f);
            },
            "the booklet margin"},
        {{{"Gray", "1"}, {"ReversePages", "1"}, {"PrintWhat", "3"}, {"PageScale", "2"}},
            [](const PrintSettings& r, const PrintDialogChoices& c) {
                EXPECT_EQ(r.Gray, 1);
                EXPECT_EQ(c.GrayBox, 1);
                EXPECT_EQ(r.ReversePages, 1);
                EXPECT_EQ(r.PrintWhat, 3);
                EXPECT_EQ(r.PageScale, 2);
            },
            "plain values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_reg->DeleteSection(QStringLiteral("printer"));
        for (const auto& [name, value] : c.values)
            write(name, QString::fromLatin1(value));
        PrintSettings record;
        PrintDialogChoices choices;
        qx::print::LoadPrintSettings(m_reg.get(), record, choices);
        c.check(record, choices);
    }
}

TEST_F(PrintSettingsRecord, SavingWritesTheResolutionOrZeroAndOnlyThePanelsShown)
{
    write("PrintAsImage", QStringLiteral("600"));
    PrintSettings record;
    PrintDialogChoices choices;
    qx::print::LoadPrintSettings(m_reg.get(), record, choices);
    m_reg->DeleteSection(QStringLiteral("printer"));
    qx::print::SavePrintSettings(m_reg.get(), record, choices);
    EXPECT_EQ(read("PrintAsImage"), QStringLiteral("600"));
    EXPECT_EQ(read("ZoomMode"), QStringLiteral("1"));
    EXPECT_EQ(read("LayoutScale"), QStringLiteral("1.000000"));
    // Panels never shown, neither custom scale nor poster: none of their values.
    for (const char* name : {"PageZoom", "CustomScale", "Margins", "PrintBorder", "PaperSizeByPage",
             "BookletMargins", "Arrange"})
        EXPECT_EQ(read(name), QStringLiteral("<none>")) << name;

    choices.PrintAsImageFlag = 0;
    record.SetZoomMode(5);
    choices.PosterScalePercent = 150;
    choices.MultiplePanel = true;
    qx::print::SavePrintSettings(m_reg.get(), record, choices);
    EXPECT_EQ(read("PrintAsImage"), QStringLiteral("0"));
    EXPECT_EQ(read("PageZoom"), QStringLiteral("150.000000"));
    EXPECT_EQ(read("Margins"), QStringLiteral("0.200000"));
    EXPECT_EQ(read("PrintBorder"), QStringLiteral("0"));
}

TEST_F(PrintSettingsRecord, SheetCountsGridsAndQuarterTurns)
{
    PrintSettings record;
    EXPECT_EQ(record.ComputeSheetCount(7), 7) << "one page per sheet without Arrange";
    record.Arrange = 1;
    EXPECT_EQ(record.ComputeSheetCount(7), 2);
    EXPECT_EQ(record.SheetCount, 2);
    record.Arrange = 2;
    EXPECT_EQ(record.PagesPerSheet(2), 0);

    const struct {
        int turns, command, result;
    } turns[] = {{3, 1, 0}, {0, 2, 3}, {2, 0, 0}, {1, 1, 2}, {1, 2, 0}, {2, 7, 2}, {5, 1, 5}};
    for (const auto& t : turns)
        EXPECT_EQ(PrintSettings::NextQuarterTurns(t.turns, t.command), t.result)
            << t.turns << " " << t.command;

    const struct {
        int choice, flipped, orientation, across, down;
    } grids[] = {{0, 0, 1, 2, 1}, {0, 1, 1, 1, 2}, {1, 0, 1, 2, 2}, {2, 0, 2, 3, 2},
        {2, 0, 1, 2, 3}, {3, 0, 1, 3, 3}, {4, 0, 1, 4, 4}, {5, 0, 1, 2, 2}, {9, 0, 1, -7, -7}};
    for (const auto& g : grids) {
        record.OrientationFlipped = g.flipped;
        record.PrinterOrientation = g.orientation;
        int across = -7, down = -7;
        record.GridForChoice(1, g.choice, across, down);
        EXPECT_EQ(across, g.across) << g.choice;
        EXPECT_EQ(down, g.down) << g.choice;
    }
    int across = 0, down = 0;
    record.GridForChoice(0, 4, across, down);
    EXPECT_EQ(across * 10 + down, 11);

    record.ZoomMode = 3;
    EXPECT_EQ(record.PaperSizeByPageActive(), 0);
    record.ZoomMode = 2;
    EXPECT_EQ(record.PaperSizeByPageActive(), 1);
}

}  // namespace
