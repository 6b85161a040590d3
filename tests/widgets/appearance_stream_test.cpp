#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <QList>

#include "widgets/appearance_stream.h"

namespace {

const PWL_FloatRect kRect {0, 0, 10, 5};  // left 0, bottom 0, right 10, top 5
const CPWL_WidgetColor kBlack(COLORTYPE_GRAY, 0);
const CPWL_WidgetColor kWhite(COLORTYPE_GRAY, 1);
const CPWL_WidgetColor kHalf(COLORTYPE_GRAY, 0.5f);
const CPWL_WidgetColor kNone;
const CPWL_DashPattern kDash {3, 0, 0};

// The points of every "x y op" line of a path (the last two numbers before the operator).
std::vector<PWL_FloatPoint> endPoints(const QByteArray& path)
{
    std::vector<PWL_FloatPoint> out;
    for (const QByteArray& line : path.split('\n')) {
        const QList<QByteArray> items = line.split(' ');
        if (items.size() < 3)
            continue;
        const QByteArray& op = items.back();
        if (op != "m" && op != "l" && op != "c")
            continue;
        out.push_back({items[items.size() - 3].toFloat(), items[items.size() - 2].toFloat()});
    }
    return out;
}

}  // namespace

TEST(FillAndBorderStreams, RectangleFill)
{
    EXPECT_EQ(GetRectFillAppStream(kRect, kHalf), "q\n0.5 g\n0 0 10 5 re f\nQ\n");
    EXPECT_EQ(GetRectFillAppStream(kRect, kNone), "");
}

TEST(FillAndBorderStreams, RectangularBorderStyles)
{
    struct Case {
        int style;
        float width;
        const char* stream;
    };
    const Case cases[] = {
        {PBS_SOLID, 1, "q\n0 g\n0 0 10 5 re\n1 1 8 3 re\nf*\nQ\n"},
        {17, 1, "q\n0 g\n0 0 10 5 re\n1 1 8 3 re\nf*\nQ\n"},  // unknown codes are solid
        {PBS_DASH, 1,
            "q\n0 G\n1 w [3 0] 0 d\n0.5 0.5 m\n0.5 4.5 l\n9.5 4.5 l\n9.5 0.5 l\n0.5 0.5 l S\nQ\n"},
        {PBS_BEVELED, 2,
            "q\n1 g\n1 1 m\n1 4 l\n9 4 l\n8 3 l\n2 3 l\n2 2 l f\n"
            "0.5 g\n9 4 m\n9 1 l\n1 1 l\n2 2 l\n8 2 l\n8 3 l f\n"
            "0 g\n0 0 10 5 re\n1 1 8 3 re f*\nQ\n"},
        {PBS_UNDERLINED, 2, "q\n0 G\n2 w\n0 1 m\n10 1 l S\nQ\n"},
        {PBS_SOLID, 0, ""},
        {PBS_BEVELED, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            GetBorderAppStream(kRect, c.width, kBlack, kWhite, kHalf, c.style, kDash), c.stream)
            << c.style;
    }
    // Inset has the bevelled body; the caller chooses the colours.
    EXPECT_EQ(GetBorderAppStream(kRect, 2, kBlack, kWhite, kHalf, PBS_INSET, kDash),
        GetBorderAppStream(kRect, 2, kBlack, kWhite, kHalf, PBS_BEVELED, kDash));
    // Dash values as integers, phase included.
    EXPECT_NE(GetBorderAppStream(kRect, 1.5f, kBlack, kNone, kNone, PBS_DASH, {4, 2, 1})
                  .indexOf("1.5 w [4 2] 1 d\n"),
        -1);
    // All colours transparent: nothing but the state pair.
    for (int style = 0; style <= 4; ++style)
        EXPECT_EQ(GetBorderAppStream(kRect, 1, kNone, kNone, kNone, style, kDash), "q\nQ\n");
}

TEST(FillAndBorderStreams, CircularBordersAndFill)
{
    const PWL_FloatRect box {0, 0, 10, 10};
    const QByteArray dashed =
        GetCircleBorderAppStream(box, 1, kBlack, kNone, kNone, PBS_DASH, kDash);
    EXPECT_TRUE(dashed.startsWith("q\nq\n1 w\n[3 0] 0 d\n0 G\n0.5 5 m\n")) << dashed.constData();
    EXPECT_EQ(dashed.indexOf(" ["), -1);
    EXPECT_TRUE(dashed.endsWith(" c\n S\nQ\nQ\n"));

    const QByteArray solid =
        GetCircleBorderAppStream(box, 2, kBlack, kNone, kNone, PBS_SOLID, kDash);
    EXPECT_EQ(solid, "q\nq\n2 w\n0 G\n" + GetCirclePath(DeflateFloatRect(box, 1)) + " S\nQ\nQ\n");

    const QByteArray bevel =
        GetCircleBorderAppStream(box, 2, kBlack, kWhite, kHalf, PBS_BEVELED, kDash);
    EXPECT_EQ(bevel,
        "q\nq\n1 w\n0 G\n" + GetCirclePath(box) + " S\nQ\n" + "q\n1 w\n1 G\n" +
            GetHalfCirclePath(DeflateFloatRect(box, 0.75f), 0.7853982f) + " S\nQ\n" +
            "q\n1 w\n0.5 G\n" + GetHalfCirclePath(DeflateFloatRect(box, 0.75f), 3.926991f) +
            " S\nQ\n" + "Q\n");
    EXPECT_NE(bevel.indexOf("0.707107 0.707107 -0.707107 0.707107 5 5 cm\n"), -1);
    EXPECT_NE(bevel.indexOf("-0.707107 -0.707107 0.707107 -0.707107 5 5 cm\n"), -1);
    EXPECT_EQ(GetCircleBorderAppStream(box, 0, kBlack, kWhite, kHalf, PBS_SOLID, kDash), "");
    EXPECT_EQ(GetCircleBorderAppStream(box, 1, kNone, kNone, kNone, PBS_BEVELED, kDash), "q\nQ\n");

    EXPECT_EQ(GetCircleFillAppStream(box, kHalf), "q\n0.5 g\n" + GetCirclePath(box) + "f\nQ\n");
    EXPECT_EQ(GetCircleFillAppStream(box, kNone), "");
}

TEST(FillAndBorderStreams, DropButton)
{
    EXPECT_EQ(GetDropButtonAppStream(PWL_FloatRect {}), "");
    const QByteArray narrow = GetDropButtonAppStream(PWL_FloatRect {0, 0, 6, 20});
    EXPECT_TRUE(narrow.startsWith("q\n0.862745 0.862745 0.862745 rg\n0 0 6 20 re f\nQ\nq\nq\n"));
    EXPECT_EQ(narrow.indexOf(" 0 g\n"), -1);
    const QByteArray wide = GetDropButtonAppStream(PWL_FloatRect {0, 0, 6.001f, 20});
    EXPECT_TRUE(wide.endsWith("Q\nQ\nq\n 0 g\n0.0005 11.5 m\n6.0005 11.5 l\n3.0005 8.5 l\n"
                              "0.0005 11.5 l f\nQ\n"))
        << wide.constData();
    // Both sides must exceed 6.
    EXPECT_EQ(GetDropButtonAppStream(PWL_FloatRect {0, 0, 20, 6}).indexOf(" 0 g\n"), -1);
}

TEST(MarkStreams, CheckMarkPath)
{
    const QByteArray check = GetCheckMarkPath(PWL_FloatRect {0, 0, 100, 100});
    EXPECT_TRUE(check.startsWith("28 52 m\n27.4477 49.7909 29.4477 36.866 30 33 c\n"))
        << check.constData();
    // Eight curves, the last back at the start.
    EXPECT_EQ(check.count(" c\n"), 8);
    EXPECT_TRUE(check.endsWith(" 28 52 c\n"));
}

TEST(MarkStreams, SimplePaths)
{
    const PWL_FloatRect r {0, 0, 10, 20};
    EXPECT_EQ(GetCrossPath(r), "0 20 m\n10 0 l\n0 0 m\n10 20 l\n");
    EXPECT_EQ(GetDiamondPath(r), "0 10 m\n5 20 l\n10 10 l\n5 0 l\n0 10 l\n");
    EXPECT_EQ(GetSquarePath(r), "0 20 m\n10 20 l\n10 0 l\n0 0 l\n0 20 l\n");
    EXPECT_EQ(GetCirclePath(PWL_FloatRect {0, 0, 10, 10}),
        "0 5 m\n0 7.76142 2.23858 10 5 10 c\n7.76142 10 10 7.76142 10 5 c\n"
        "10 2.23858 7.76142 0 5 0 c\n2.23858 0 0 2.23858 0 5 c\n");
    // At angle 0 the matrix is the plain translation: -sin 0 is written as 0.
    EXPECT_EQ(GetHalfCirclePath(PWL_FloatRect {0, 0, 10, 10}, 0),
        "1 0 0 1 5 5 cm\n-5 0 m\n-5 2.76142 -2.76142 5 0 5 c\n2.76142 5 5 2.76142 5 0 c\n");
}

TEST(MarkStreams, StarVisitsEveryOtherPoint)
{
    const PWL_FloatRect r {0, 0, 100, 100};
    const std::vector<PWL_FloatPoint> pts = endPoints(GetStarPath(r));
    ASSERT_EQ(pts.size(), 6u);
    // Points i lie at 18 + 72 i degrees; the path goes 0, 2, 4, 1, 3, 0.
    const int order[6] = {0, 2, 4, 1, 3, 0};
    const double radius = 100 / (1 + std::cos(0.6283185));
    for (int i = 0; i < 6; ++i) {
        const double angle = (18.0 + 72.0 * order[i]) * std::numbers::pi / 180.0;
        EXPECT_NEAR(pts[size_t(i)].x, 50 + radius * std::cos(angle), 0.001) << i;
        EXPECT_NEAR(pts[size_t(i)].y, 50 + radius * std::sin(angle), 0.001) << i;
    }
    EXPECT_NEAR(pts[3].x, 50, 0.001);  // P1 straight above the centre
}

TEST(MarkStreams, MarkStreamsColourAndPaint)
{
    const PWL_FloatRect r {0, 0, 10, 10};
    EXPECT_EQ(GetCheckMarkAppStream(r, kBlack), "q\n0 g\n" + GetCheckMarkPath(r) + "f\nQ\n");
    EXPECT_EQ(GetCircleMarkAppStream(r, kBlack), "q\n0 g\n" + GetCirclePath(r) + "f\nQ\n");
    EXPECT_EQ(GetSquareMarkAppStream(r, kBlack), "q\n0 g\n" + GetSquarePath(r) + "f\nQ\n");
    EXPECT_EQ(GetStarMarkAppStream(r, kBlack), "q\n0 g\n" + GetStarPath(r) + "f\nQ\n");
    EXPECT_EQ(GetCrossMarkAppStream(r, kBlack), "q\n0 G\n" + GetCrossPath(r) + "S\nQ\n");
    EXPECT_EQ(GetDiamondMarkAppStream(r, kBlack), "q\n1 w\n0 g\n" + GetDiamondPath(r) + "f\nQ\n");
    // Transparent: painted in the current colour, without an operator.
    EXPECT_EQ(GetCheckMarkAppStream(r, kNone), "q\n" + GetCheckMarkPath(r) + "f\nQ\n");
}

TEST(MarkStreams, MarksPlacedInButtons)
{
    const PWL_FloatRect box {0, 0, 30, 10};
    const PWL_FloatRect square {10, 0, 20, 10};
    struct Case {
        int style;
        float scale;  // of the centred square; 0 for the cross
    };
    const Case cases[] = {
        {PCS_DIAMOND, 2.0f / 3.0f}, {PCS_SQUARE, 2.0f / 3.0f}, {PCS_STAR, 2.0f / 3.0f}};
    for (const Case& c : cases) {
        const QByteArray box3 = GetCheckBoxAppStream(box, c.style, kBlack);
        EXPECT_EQ(box3, GetRadioButtonAppStream(box, c.style, kBlack)) << c.style;
    }
    EXPECT_EQ(GetCheckBoxAppStream(box, PCS_CROSS, kBlack), GetCrossMarkAppStream(square, kBlack));
    EXPECT_EQ(GetCheckBoxAppStream(box, PCS_SQUARE, kBlack),
        GetSquareMarkAppStream(ScaleFloatRect(square, 0.6666667f), kBlack));
    for (int style : {PCS_CHECK, 7, -1}) {
        EXPECT_EQ(GetCheckBoxAppStream(box, style, kBlack), GetCheckMarkAppStream(square, kBlack));
        EXPECT_EQ(
            GetRadioButtonAppStream(box, style, kBlack), GetCheckMarkAppStream(square, kBlack));
    }

    // Circle diameters: 10 x 2/3 in a check box, 5 in a radio button, centred on (15, 5).
    auto diameter = [](const QByteArray& stream) {
        const std::vector<PWL_FloatPoint> pts = endPoints(stream);
        EXPECT_EQ(pts.size(), 5u);
        EXPECT_NEAR((pts[0].x + pts[2].x) / 2, 15, 1e-4);
        EXPECT_NEAR(pts[0].y, 5, 1e-4);
        return pts[2].x - pts[0].x;
    };
    EXPECT_NEAR(diameter(GetCheckBoxAppStream(box, PCS_CIRCLE, kBlack)), 10.0f * 2 / 3, 1e-4);
    EXPECT_NEAR(diameter(GetRadioButtonAppStream(box, PCS_CIRCLE, kBlack)), 5, 1e-4);
}
