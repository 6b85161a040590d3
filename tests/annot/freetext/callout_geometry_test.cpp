// Callout geometry: the knee and end rules, fitting rectangles, line endings, cloud arcs, the
// line following a move and a callout pulled back onto its page.
#include "freetext_fixture.h"

#include "annot/freetext/callout_geometry.h"

namespace qx::annot::test {
namespace {

using qx::pdfcore::Matrix;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// Copies a PDF array into a vector so that a test can compare a whole entry such as /RD or /CL in
// one expectation, length included; an empty array gives an empty vector.
std::vector<double> numbers(const Object& array)
{
    std::vector<double> out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array.at(i).toReal());
    return out;
}

TEST(CalloutGeometry, KneeAndEndFollowTheFiveRules)
{
    const Rect t {100, 100, 200, 140};  // mid (150, 120)
    struct Case {
        Point start;
        Point knee;
        Point end;
        const char* rule;
    };
    // The offset passed is 10, so a knee lies 10 away from the side its line meets. (250, 300) is
    // both right of and above the box, and the right side wins. (95, 200) is left of the edge at
    // 100 but not beyond 90, so its line comes from above instead.
    const Case cases[] = {
        {{50, 120}, {90, 120}, {100, 120}, "1: left of the box"},
        {{250, 300}, {210, 120}, {200, 120}, "2: right of the box"},
        {{150, 10}, {150, 90}, {150, 100}, "3: below"},
        {{95, 200}, {150, 150}, {150, 140}, "4: above, within the offset"},
        {{120, 120}, {90, 120}, {100, 120}, "5: inside, left of the centre"},
        {{180, 135}, {210, 120}, {200, 120}, "5: inside, right of the centre"},
    };
    for (const Case& c : cases) {
        Point knee;
        Point end;
        ComputeCalloutElbow(c.start, t, &knee, &end, 10);
        EXPECT_EQ(knee, c.knee) << c.rule;
        EXPECT_EQ(end, c.end) << c.rule;
    }
}

TEST(CalloutGeometry, FittingClampingUnionsEndingsAndArcs)
{
    const Rect page {0, 0, 300, 400};
    Rect out;
    // At 50 x 30 it fits the page, so it moves right by 20 and down by 20.
    FitFloatRectInside(&out, page, {-20, 390, 30, 420}, false);
    EXPECT_EQ(out, (Rect {0, 370, 50, 400})) << "shifted, size kept";
    // A width of 370 exceeds the page, and then the height is cut as well: a shift would have
    // given y 0..30, not 0..20.
    FitFloatRectInside(&out, page, {-20, -10, 350, 20}, false);
    EXPECT_EQ(out, (Rect {0, 0, 300, 20})) << "too wide: clipped on both sides";
    FitFloatRectInside(&out, page, {-20, -10, 330, 450}, false);
    EXPECT_EQ(out, page) << "larger than the page: clipped to it";
    // With the flag set even a fitting rectangle is cut; a shift would have made it 0..50 wide.
    FitFloatRectInside(&out, page, {-20, 10, 30, 20}, true);
    EXPECT_EQ(out, (Rect {0, 10, 30, 20})) << "clip flag";

    Point p;
    ClampFloatPoint(&p, page, {-5, 500});
    EXPECT_EQ(p, (Point {0, 400}));
    UnionFloatRect(&out, {10, 10, 20, 20}, {5, 5, 5, 5});
    EXPECT_EQ(out, (Rect {5, 5, 20, 20})) << "an empty rectangle still counts";

    QByteArray path;
    Rect bounds;
    // Ending 0 adds nothing to the path and leaves the bounds collapsed on the line's point, so a
    // union with them still takes in that point.
    BuildCalloutLineEnding(&bounds, &path, {50, 50}, {1, 0}, 0, 2);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(bounds, (Rect {50, 50, 50, 50}));
    BuildCalloutLineEnding(&bounds, &path, {50, 50}, {1, 0}, 2, 2);
    EXPECT_FALSE(path.isEmpty());
    EXPECT_NEAR(bounds.x1 - bounds.x0, 12, 0.01) << "a circle of radius 3w";
    path.clear();
    BuildCalloutLineEnding(&bounds, &path, {50, 50}, {1, 0}, 1, 2);
    EXPECT_NEAR(bounds.x1 - bounds.x0, 12, 0.01) << "a square of side 6w";

    struct Arcs {
        Rect r;
        int intensity;
        int expected;
    };
    // 30 x 12 at intensity 2 and 20 x 8 at intensity 1 both give 8, for outlines of 84 and 56: the
    // higher intensity spreads the same number of arcs over a longer way. The unit square still
    // gets 2.
    for (const Arcs& c : {Arcs {{0, 0, 1, 1}, 1, 2}, Arcs {{0, 0, 10, 10}, 1, 6},
             Arcs {{0, 0, 30, 12}, 2, 8}, Arcs {{0, 0, 20, 8}, 1, 8}})
        EXPECT_EQ(CloudArcCount(c.r, c.intensity), c.expected);
}

class CalloutLayoutTest : public FreeTextTest {};

TEST_F(CalloutLayoutTest, ATranslationMovesTheLineAndKeepsTheDifferences)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [50 50 200 150] "
               "/RD [60 1 2 3] /CL [55 60 90 100 110 100] /BS << /W 1 >> /AP << /R 0 >> >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot();
    // The matrix and the two rectangles describe one move and must agree: 50 + 10 is 60 and 50 -
    // 20 is 30.
    const Rect old = a->GetRect();
    const Rect moved {60, 30, 210, 130};
    a->TransformGeometry(Matrix::translate(10, -20), old, moved);
    // /RD holds distances from the rectangle to the box, which a move leaves alone; /CL holds page
    // coordinates and shifts point by point, so (55, 60) becomes (65, 40).
    EXPECT_EQ(numbers(a->GetAnnotDict().get("RD")), (std::vector<double> {60, 1, 2, 3}));
    EXPECT_EQ(
        numbers(a->GetAnnotDict().get("CL")), (std::vector<double> {65, 40, 100, 80, 120, 80}));
}

TEST_F(CalloutLayoutTest, AnOffPageStartIsPulledOnWithTheBoxOnTheLeft)
{
    // The start lies right of the 612 x 792 page.
    openAnnots("<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [300 300 400 350] "
               "/RD [0 0 0 0] /CL [700 320 400 320] /BS << /W 1 >> /AP << /R 0 >> >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot();
    Rect rd;
    a->GetRD(&rd);
    EXPECT_TRUE(a->KeepCalloutOnPage(a->GetRect(), rd));
    Point start;
    a->GetCalloutStart(&start);
    // Clamped to the right edge, then moved 1 left with the box so that the knee's box fits.
    EXPECT_EQ(start, (Point {611, 320}));
    // /CL came with two points, so the knee was made by the call.
    EXPECT_TRUE(a->HasCalloutKnee());
    Rect t;
    a->GetTextRect(&t);
    // No room right of the start: the box goes left of it, the knee offset away.
    EXPECT_NEAR(t.x1, 611 - 12 - 1, 0.01);
    EXPECT_NEAR(t.x1 - t.x0, 100 - 2, 0.01) << "the text keeps its width";
    const Rect page = a->GetPageBox();
    const Rect r = a->GetRect();
    EXPECT_GE(r.x0, page.x0);
    EXPECT_LE(r.x1, page.x1 + 0.001f);
    // Nothing to do the second time.
    a->GetRD(&rd);
    // The rectangle and its differences are passed as the first call left them; false says that
    // they needed no further change.
    EXPECT_FALSE(a->KeepCalloutOnPage(a->GetRect(), rd));
}

TEST_F(CalloutLayoutTest, WithRoomOnBothSidesTheBoxGoesUpperLeft)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [280 380 340 420] "
               "/RD [0 0 0 0] /CL [300 400 280 400] /BS << /W 1 >> /AP << /R 0 >> >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot();
    Rect rd;
    a->GetRD(&rd);
    ASSERT_TRUE(a->KeepCalloutOnPage(a->GetRect(), rd)) << "the start lies inside the box";
    Rect t;
    a->GetTextRect(&t);
    // J = 12 and the box 60 x 40: its left edge at 300 - 12 - 60, its top at 400 + 12 + 40;
    // the text lies the border width inside.
    EXPECT_NEAR(t.x0, 229, 0.01);
    EXPECT_NEAR(t.y1, 451, 0.01);
    Point knee;
    Point end;
    a->GetCalloutKnee(&knee);
    a->GetCalloutEnd(&end);
    // The box spans 228..288 x 412..452. The knee stands 12 to the right of its edge, which puts
    // it straight above the start at x 300.
    EXPECT_EQ(end, (Point {288, 432})) << "the middle of the box's right edge";
    EXPECT_EQ(knee, (Point {300, 432}));
}

TEST_F(CalloutLayoutTest, LayoutKeepsTheEndingInsideTheRectangle)
{
    // With /RD zero the rectangle equals the box, and the line reaching out to x 50 lies outside
    // it, so the layout has to widen the rectangle.
    openAnnots("<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [100 100 300 200] "
               "/RD [0 0 0 0] /CL [50 150 80 150 100 150] /LE [/ClosedArrow /None] "
               "/BS << /W 2 >> /AP << /R 0 >> >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot();
    a->LayoutCallout(0, nullptr);
    const Rect r = a->GetRect();
    // The left edge has to clear the start point by at least the line width.
    EXPECT_LE(r.x0, 50 - 2);
    Rect rd;
    a->GetRD(&rd);
    // With the edge at 48 or less and the box still at 100, the difference comes to at least 52.
    EXPECT_GT(rd.x0, 40) << "the line and its ending lie in the left difference";
    Rect t;
    a->GetTextRect(&t);
    // The box stays at 100..300 while the rectangle grows around it; the text lies the border
    // width of 2 inside.
    EXPECT_NEAR(t.x0, 102, 0.01);
    EXPECT_NEAR(t.x1, 298, 0.01);
}

}  // namespace
}  // namespace qx::annot::test
