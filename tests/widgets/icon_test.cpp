// The standard icons: their point lists, the path text and device path made of them, and the
// icon stream with its colours and painting operator.
#include "widget_fixture.h"

#include "widgets/icon.h"

#include <gtest/gtest.h>

namespace {

using qx::widgets::test::RecordingDevice;

// A default-constructed colour is transparent. Used as the stroke colour it writes no colour
// operator and selects f* instead of B*.
const CPWL_WidgetColor kTransparent;
const CPWL_WidgetColor kBlack(COLORTYPE_GRAY, 0);
const CPWL_WidgetColor kRed(COLORTYPE_RGB, 1, 0, 0);

TEST(Icons, EveryIconHasItsPointCountInsideItsRectangleWithCurvesInThrees)
{
    // Indexed by icon number. Icon 19 has no points, which is why the loop skips an empty list
    // before it looks at the first point.
    const int counts[22] = {
        16, 26, 30, 13, 59, 4, 28, 28, 17, 12, 10, 5, 11, 8, 8, 20, 33, 24, 12, 0, 31, 25};
    // The rectangle lies away from the origin, so an icon that used only the width and height and
    // forgot the corner would fall outside it.
    const PWL_FloatRect rect {10, 20, 40, 50};
    for (int icon = 0; icon < 22; ++icon) {
        SCOPED_TRACE(icon);
        const std::vector<CPWL_PathPoint> points = BuildIconPoints(icon, rect);
        ASSERT_EQ(int(points.size()), counts[icon]);
        if (points.empty())
            continue;
        EXPECT_EQ(points[0].kind, PWLPT_MOVETO);
        // Counts the curve points in a row. A cubic curve takes two control points and an end
        // point, so a run must be a multiple of three whenever another kind follows.
        int run = 0;
        for (const CPWL_PathPoint& p : points) {
            EXPECT_GE(p.x, rect.x0 - 0.01f);
            EXPECT_LE(p.x, rect.x1 + 0.01f);
            EXPECT_GE(p.y, rect.y0 - 0.01f);
            EXPECT_LE(p.y, rect.y1 + 0.01f);
            if (p.kind == PWLPT_BEZIERTO) {
                ++run;
            } else {
                EXPECT_EQ(run % 3, 0);
                run = 0;
            }
        }
        // A run that reaches the end of the list has no later point to trigger the check in the
        // loop.
        EXPECT_EQ(run % 3, 0);
    }
    // The valid numbers are 0 to 21, and the first number beyond either end gives an empty list.
    EXPECT_TRUE(BuildIconPoints(22, rect).empty());
    EXPECT_TRUE(BuildIconPoints(-1, rect).empty());
}

TEST(Icons, PathTextWritesMovesLinesAndCurvesAndSkipsOtherKinds)
{
    const std::vector<CPWL_PathPoint> caret =
        BuildIconPoints(PWL_ICONTYPE_INSERTTEXT, {0, 0, 30, 30});
    EXPECT_EQ(GetPathTextFromPoints(caret.data(), int(caret.size())),
        QByteArray("3 3 m\n15 26 l\n27 3 l\n3 3 l\n"));

    // The point of kind 7 is dropped, and the three curve points become a single c line. Six
    // points therefore leave five in the device path, which keeps curve points separate.
    const CPWL_PathPoint mixed[] = {{1, 2, PWLPT_MOVETO}, {9, 9, 7}, {3, 4, PWLPT_BEZIERTO},
        {5, 6, PWLPT_BEZIERTO}, {7, 8, PWLPT_BEZIERTO}, {2, 2, PWLPT_LINETO}};
    EXPECT_EQ(GetPathTextFromPoints(mixed, 6), QByteArray("1 2 m\n3 4 5 6 7 8 c\n2 2 l\n"));

    qx::platform::PathData path;
    AddPointsToPath(path, mixed, 6);
    ASSERT_EQ(path.points().size(), 5u);
    EXPECT_EQ(path.points()[1].kind, qx::platform::PathPointKind::BezierTo);
    EXPECT_EQ(path.points()[4].kind, qx::platform::PathPointKind::LineTo);
}

TEST(Icons, TheCrossUsesTheWidthForItsSecondPointAndTheHeightForItsTwelfth)
{
    // The sides differ on purpose, because in a square both offsets would be 6 and the test could
    // not tell which side each one uses.
    const std::vector<CPWL_PathPoint> cross = BuildIconPoints(PWL_ICONTYPE_CROSS, {0, 0, 20, 10});
    ASSERT_EQ(cross.size(), 13u);
    EXPECT_FLOAT_EQ(cross[1].y - cross[0].y, 6.0f);   // 0.3 x 20
    EXPECT_FLOAT_EQ(cross[11].y - cross[0].y, 3.0f);  // 0.3 x 10
    EXPECT_FLOAT_EQ(cross[12].y, cross[0].y);
}

TEST(Icons, TheStreamHasTheColoursThePathAndTheFillOrFillAndStrokeOperator)
{
    const PWL_FloatRect rect {0, 0, 30, 30};
    const std::vector<CPWL_PathPoint> pointer = BuildIconPoints(PWL_ICONTYPE_RIGHTPOINTER, rect);
    // The pointer has five points, one move and four lines, and the literal 5 has to follow its
    // entry in the count table.
    const QByteArray path = GetPathTextFromPoints(pointer.data(), 5);
    EXPECT_EQ(path.count(" l\n"), 4);
    EXPECT_EQ(GetIconAppStream(PWL_ICONTYPE_RIGHTPOINTER, rect, kBlack, kTransparent),
        "0 g\n" + path + "f*\n");
    // With a visible stroke colour, its operator comes before the fill colour.
    const QByteArray stroked = GetIconAppStream(PWL_ICONTYPE_RIGHTPOINTER, rect, kBlack, kRed);
    EXPECT_TRUE(stroked.startsWith("1 0 0 RG\n0 g\n")) << stroked.constData();
    EXPECT_TRUE(stroked.endsWith(path + "B*\n"));

    // Icon 19 closes and reopens the caller's state and nothing else; the cancelled mark
    // writes the slashed circle the device draws.
    EXPECT_EQ(GetIconAppStream(PWL_ICONTYPE_FOXIT, rect, kBlack, kRed), QByteArray("Q\nq\n"));
    const QByteArray cancelled = GetIconAppStream(PWL_ICONTYPE_CANCELLED, rect, kRed, kBlack);
    EXPECT_EQ(cancelled.count(" m\n"), 3);
    EXPECT_EQ(cancelled.count(" c\n"), 8);
    // An unknown icon number still writes the colour and the painting operator, with no path
    // between them.
    EXPECT_EQ(GetIconAppStream(40, rect, kBlack, kTransparent), QByteArray("0 g\nf*\n"));
}

TEST(Icons, TheDeviceGetsOnePathWithTheColoursAndLineWidthOne)
{
    RecordingDevice device;
    const PWL_Matrix m = PWL_Matrix::translate(5, 5);
    DrawIconOnDevice(&device, &m, PWL_ICONTYPE_TEXTNOTE, {0, 0, 20, 20}, kRed, kBlack, 128);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].points.size(), 17u);
    // The alpha of 128 becomes the top byte, 0x80, of both colours, with red or black in the lower
    // three bytes.
    EXPECT_EQ(device.calls[0].fill, 0x80FF0000u);
    EXPECT_EQ(device.calls[0].stroke, 0x80000000u);
    EXPECT_FLOAT_EQ(device.calls[0].state.lineWidth, 1.0f);
    EXPECT_EQ(device.calls[0].matrix, QTransform::fromTranslate(5, 5));

    DrawIconOnDevice(&device, &m, PWL_ICONTYPE_FOXIT, {0, 0, 20, 20}, kRed, kBlack, 255);
    DrawIconOnDevice(&device, &m, 22, {0, 0, 20, 20}, kRed, kBlack, 255);
    // The count is still one because an icon without points and an unknown number draw nothing.
    EXPECT_EQ(device.calls.size(), 1u);
}

}  // namespace
