// Measurement texts: the scaled length of lines and polylines and the area of polygons as the
// second line of "Contents", the first line and the unit kept.
#include "../annot_fixture.h"

#include "annot/drawing/measure_text.h"
#include "host/lang.h"

namespace {

using namespace qx::annot::test;

class MeasureTextTest : public AnnotTestBase {
protected:
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        module->RegisterAnnotHandler(&lines);
        module->RegisterAnnotHandler(&polylines);
        module->RegisterAnnotHandler(&polygons);
    }
    CPDE_Annot* single(const std::string& entries)
    {
        open({pageWithAnnots("<< /Type /Annot /Rect [0 0 200 200] " + entries + " >>")});
        return annot(0);
    }
    static std::string measure(const char* ratio, const char* unit)
    {
        return std::string("/Measure << /R (") + ratio + ") /D [<< /U (" + unit + ") >>] >> ";
    }

    TestHandler lines {"Line"};
    TestHandler polylines {"PolyLine"};
    TestHandler polygons {"Polygon"};
};

TEST_F(MeasureTextTest, LengthsKeepTheFirstLineAndTheUnit)
{
    const struct {
        const char* entries;
        const char* contents;
        float value;
        const char* text;
    } cases[] = {
        // 2 in at 1 in = 2.54 cm.
        {"/Subtype /Line /L [0 0 144 0] ", "Distance\n1.00 cm", 5.08f, "Distance\n5.08 cm"},
        // No line feed: the old text stays the first line; no unit after it: the unit.
        {"/Subtype /Line /L [0 0 144 0] ", "Distance", 5.08f, "Distance\n5.08 cm"},
        {"/Subtype /Line /L [0 0 144 0] ", "Distance\n1.00", 5.08f, "Distance\n5.08 cm"},
        // A polyline measures its open outline.
        {"/Subtype /PolyLine /Vertices [0 0 72 0 72 72] ", "\n9 cm", 5.08f, "\n5.08 cm"},
    };
    for (const auto& c : cases) {
        CPDE_Annot* a = single(std::string(c.entries) + measure("1 in = 2.54 cm", "cm") +
            "/Contents (" + c.contents + ")");
        ASSERT_NE(a, nullptr);
        EXPECT_NEAR(UpdateLengthMeasureContents(app.get(), a), c.value, 1e-3) << c.entries;
        EXPECT_EQ(a->GetContents(), QString::fromLatin1(c.text)) << c.contents;
    }
    // A ratio of 0: the plain length, "0.00 " and the unit once.
    CPDE_Annot* zero = single("/Subtype /Line /L [0 0 30 40] " + measure("0 in = 1 in", "in") +
        "/Contents (Line\n7.00 in)");
    EXPECT_NEAR(UpdateLengthMeasureContents(app.get(), zero), 50, 1e-3);
    EXPECT_EQ(zero->GetContents(), QStringLiteral("Line\n0.00 in"));
    // Without "Measure" nothing is written.
    CPDE_Annot* plain = single("/Subtype /Line /L [0 0 30 40] /Contents (keep)");
    EXPECT_NEAR(UpdateLengthMeasureContents(app.get(), plain), 50, 1e-3);
    EXPECT_EQ(plain->GetContents(), QStringLiteral("keep"));
}

TEST_F(MeasureTextTest, AreasAreExactForFractionalVertices)
{
    // One square inch at 1 in = 1 in.
    CPDE_Annot* a = single("/Subtype /Polygon /Vertices [0 0 72 0 72 72 0 72] " +
        measure("1 in = 1 in", "in") + "/Contents (Area\n0.50 sq in)");
    EXPECT_NEAR(UpdateAreaMeasureContents(app.get(), a), 1, 1e-4);
    EXPECT_EQ(a->GetContents(), QStringLiteral("Area\n1.00  sq in")) << "on the second line";
    // Fractional coordinates are not truncated.
    CPDE_Annot* b = single("/Subtype /Polygon /Vertices [0.5 0.5 10.5 0.5 0.5 10.5] " +
        measure("1 in = 1 in", "in") + "/Contents (A\n1 sq in)");
    EXPECT_NEAR(UpdateAreaMeasureContents(app.get(), b), 50.0f / (72 * 72), 1e-7);
    // A ratio of 0: "0.00 sq" and the unit, none for "custom".
    CPDE_Annot* c = single("/Subtype /Polygon /Vertices [0 0 10 0 0 10] " +
        measure("0 in = 1 in", "custom") + "/Contents (A)");
    EXPECT_NEAR(UpdateAreaMeasureContents(app.get(), c), 50, 1e-4);
    EXPECT_EQ(c->GetContents(), QStringLiteral("A\n0.00 sq"));
    CPDE_Annot* none = single("/Subtype /Polygon /Contents (x)");
    EXPECT_EQ(UpdateAreaMeasureContents(app.get(), none), 0);
    EXPECT_EQ(none->GetContents(), QStringLiteral("x"));
}

TEST_F(MeasureTextTest, DecimalCommaLanguagesWriteACommaInTheNumber)
{
    // A decimal-comma language for this test only.
    struct LanguageScope {
        std::uint16_t saved = GetCurrentLanguageId();
        LanguageScope() { SetUILanguageId(15); }
        ~LanguageScope() { SetUILanguageId(saved); }
    } language;
    const struct {
        const char* entries;
        const char* contents;
        bool area;
        const char* text;
    } cases[] = {
        {"/Subtype /Line /L [0 0 144 0] ", "Distance\n1,00 cm", false, "Distance\n5,08 cm"},
        {"/Subtype /Line /L [0 0 144 0] ", "Distance", false, "Distance\n5,08 cm"},
        {"/Subtype /PolyLine /Vertices [0 0 72 0 72 72] ", "\n9 cm", false, "\n5,08 cm"},
        {"/Subtype /Polygon /Vertices [0 0 72 0 72 72 0 72] ", "Area\n0,50 sq cm", true,
            "Area\n6,45  sq cm"},
    };
    for (const auto& c : cases) {
        CPDE_Annot* a = single(std::string(c.entries) + measure("1 in = 2.54 cm", "cm") +
            "/Contents (" + c.contents + ")");
        ASSERT_NE(a, nullptr);
        if (c.area)
            UpdateAreaMeasureContents(app.get(), a);
        else
            UpdateLengthMeasureContents(app.get(), a);
        EXPECT_EQ(a->GetContents(), QString::fromLatin1(c.text)) << c.contents;
    }
    // A ratio of 0 writes "0,00 " before the unit.
    CPDE_Annot* zero = single("/Subtype /Line /L [0 0 30 40] " + measure("0 in = 1 in", "in") +
        "/Contents (Line\n7,00 in)");
    EXPECT_NEAR(UpdateLengthMeasureContents(app.get(), zero), 50, 1e-3);
    EXPECT_EQ(zero->GetContents(), QStringLiteral("Line\n0,00 in"));
}

}  // namespace
