/*
 * Checks the drawing helpers in two ways: by the exact path calls they issue and by the pixels
 * they leave. Most tests pass a recording device that stores each path with its matrix, line
 * state, colours and fill rule, then compare the stored calls in the order they were made. A test
 * that draws several groups clears the record between them, because the checks go by index. The
 * last test paints a bevelled border through a real painter and samples gray levels across it.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QImage>
#include <QPainter>

#include "widgets/appearance_stream.h"
#include "widgets/device_draw.h"

using qx::platform::FillRule;
using qx::platform::GraphState;
using qx::platform::PathData;
using qx::platform::PathPoint;
using qx::platform::PathPointKind;

namespace {

// Keeps every draw-path call instead of painting.
class RecordingDevice : public qx::platform::RenderDevice {
public:
    // One `drawPath` call. The matrix and the line state may be null, so a flag beside each tells
    // "not given" from a default value.
    struct Call {
        std::vector<PathPoint> points;
        bool hasMatrix = false;
        QTransform matrix;
        bool hasState = false;
        GraphState state;
        std::uint32_t fill = 0;
        std::uint32_t stroke = 0;
        FillRule rule = FillRule::Winding;
    };
    // No painter is needed, since the override below keeps path drawing from reaching one.
    RecordingDevice()
        : RenderDevice(nullptr)
    {}
    bool drawPath(const PathData& path, const QTransform* matrix, const GraphState* state,
        std::uint32_t fill, std::uint32_t stroke, FillRule rule) override
    {
        // Matrix and state arrive as pointers to the caller's objects, so their contents are
        // copied; the pointers may not outlive the call.
        Call c;
        c.points = path.points();
        c.hasMatrix = matrix != nullptr;
        if (matrix)
            c.matrix = *matrix;
        c.hasState = state != nullptr;
        if (state)
            c.state = *state;
        c.fill = fill;
        c.stroke = stroke;
        c.rule = rule;
        calls.push_back(c);
        // Reports success, so a helper that looks at the result carries on as if the path had been
        // painted.
        return true;
    }
    std::vector<Call> calls;
};

const CPWL_WidgetColor kBlack(COLORTYPE_GRAY, 0);
const CPWL_WidgetColor kWhite(COLORTYPE_GRAY, 1);
const CPWL_WidgetColor kHalf(COLORTYPE_GRAY, 0.5f);
// Width and height differ, so swapped axes would show in the expected points.
const PWL_FloatRect kRect {0, 0, 10, 5};

// Drops the point kinds and keeps the coordinates, for comparing a whole outline at once.
std::vector<PWL_FloatPoint> xy(const RecordingDevice::Call& c)
{
    std::vector<PWL_FloatPoint> out;
    for (const PathPoint& p : c.points)
        out.push_back({p.x, p.y});
    return out;
}

}  // namespace

TEST(DeviceDraw, FillsStrokesAndRules)
{
    RecordingDevice dev;
    const PWL_Matrix m = PWL_Matrix::scale(2, 3);
    DrawFillRect(&dev, &m, kRect, 0xFF112233);
    DrawFillRectColor(&dev, nullptr, kRect, CPWL_WidgetColor(COLORTYPE_RGB, 1, 0.5f, 0), 255);
    StrokeRectOnDevice(&dev, nullptr, kRect, 0xFF000000, 0);
    StrokeLineOnDevice(&dev, nullptr, {1, 2}, {3, 4}, 0x80FFFFFF, 1.5f);
    const PWL_FloatPoint tri[3] = {{0, 0}, {4, 0}, {2, 3}};
    FillPolygonOnDevice(&dev, nullptr, tri, 3, 0xFF000000);
    FillPolygonOnDevice(&dev, nullptr, tri, 0, 0xFF000000);  // nothing
    // Six helper calls but five paths: the polygon with a count of 0 issues none.
    ASSERT_EQ(dev.calls.size(), 5u);

    const auto& fill = dev.calls[0];
    EXPECT_TRUE(fill.hasMatrix);
    EXPECT_EQ(fill.matrix, QTransform::fromScale(2, 3));
    EXPECT_FALSE(fill.hasState);
    EXPECT_EQ(fill.fill, 0xFF112233u);
    EXPECT_EQ(fill.stroke, 0u);
    EXPECT_EQ(fill.rule, FillRule::Winding);  // rectangles fill winding
    EXPECT_EQ(fill.points.front().kind, PathPointKind::MoveTo);

    // Colour parts are cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7F.
    EXPECT_EQ(dev.calls[1].fill, 0xFFFF7F00u);
    EXPECT_FALSE(dev.calls[1].hasMatrix);

    // A stroke carries a line state even at width 0, and the width is passed on unchanged.
    EXPECT_TRUE(dev.calls[2].hasState);
    EXPECT_EQ(dev.calls[2].state.lineWidth, 0);
    EXPECT_EQ(dev.calls[2].fill, 0u);
    EXPECT_EQ(dev.calls[2].stroke, 0xFF000000u);

    const auto& line = dev.calls[3];
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_EQ(line.points[1], (PathPoint {3, 4, PathPointKind::LineTo, false}));
    EXPECT_EQ(line.state.lineWidth, 1.5f);
    EXPECT_EQ(line.stroke, 0x80FFFFFFu);

    const auto& poly = dev.calls[4];
    EXPECT_EQ(poly.rule, FillRule::EvenOdd);  // polygons fill even-odd
    ASSERT_EQ(poly.points.size(), 3u);
    EXPECT_EQ(poly.points[0].kind, PathPointKind::MoveTo);
    EXPECT_EQ(poly.points[2].kind, PathPointKind::LineTo);
}

// The gradient is a row of parallel lines, one per unit, each through the middle of its unit. For
// a height of 4 from gray 0 to 255 the first is 0.5 / 4 * 255 = 31.875, cut to 31, and the last
// 3.5 / 4 * 255 = 223.125, cut to 223.
TEST(DeviceDraw, GrayGradient)
{
    RecordingDevice dev;
    DrawGrayGradient(&dev, nullptr, true, false, PWL_FloatRect {0, 10, 6, 14}, 200, 0, 255);
    ASSERT_EQ(dev.calls.size(), 4u);
    const float ys[4] = {10.5f, 11.5f, 12.5f, 13.5f};
    const std::uint32_t grays[4] = {31, 95, 159, 223};
    for (int i = 0; i < 4; ++i) {
        const auto& c = dev.calls[size_t(i)];
        EXPECT_EQ(c.points[0], (PathPoint {0, ys[i], PathPointKind::MoveTo, false}));
        EXPECT_EQ(c.points[1], (PathPoint {6, ys[i], PathPointKind::LineTo, false}));
        EXPECT_EQ(c.stroke, 200u << 24 | grays[i] << 16 | grays[i] << 8 | grays[i]);
        // Wider than the step of 1, so neighbouring lines overlap and leave no gaps.
        EXPECT_EQ(c.state.lineWidth, 1.5f);
    }

    // Vertical first, then horizontal columns; less than a unit draws nothing that way.
    dev.calls.clear();
    DrawGrayGradient(&dev, nullptr, true, true, PWL_FloatRect {0, 0, 2, 0.9f}, 255, 100, 0);
    // Both directions are on, but the height of 0.9 holds no whole unit, so the two calls are the
    // columns at x 0.5 and 1.5.
    ASSERT_EQ(dev.calls.size(), 2u);
    EXPECT_EQ(dev.calls[0].points[0], (PathPoint {0.5f, 0, PathPointKind::MoveTo, false}));
    EXPECT_EQ(dev.calls[0].stroke, 0xFF4B4B4Bu);  // 100 + trunc(0.5 * -50)
    // 100 + 1.5 * -50 = 25, which is 0x19.
    EXPECT_EQ(dev.calls[1].stroke, 0xFF191919u);
}

TEST(DeviceDraw, BorderStyles)
{
    RecordingDevice dev;
    // Dashed: 3 on, 3 off whatever the dash record says.
    DrawBorderOnDevice(&dev, nullptr, kRect, 2, kBlack, kWhite, kHalf, PBS_DASH, {5, 1, 2}, 255);
    ASSERT_EQ(dev.calls.size(), 1u);
    EXPECT_EQ(dev.calls[0].state.dashArray, (std::vector<float> {3, 3}));
    EXPECT_EQ(dev.calls[0].state.dashPhase, 0);
    EXPECT_EQ(dev.calls[0].state.lineWidth, 2);
    EXPECT_EQ(dev.calls[0].stroke, 0xFF000000u);
    EXPECT_EQ(dev.calls[0].fill, 0u);
    // A stroke spreads to both sides of its path, so the path is inset by half the width, 1, to
    // keep the 2 units inside the rectangle. Five points: four corners and the return to the
    // first.
    EXPECT_EQ(dev.calls[0].points.front(), (PathPoint {1, 1, PathPointKind::MoveTo, false}));
    EXPECT_EQ(dev.calls[0].points.size(), 5u);

    // Style 5 at alpha 255 fills with 127; solid keeps the alpha; both even-odd frames.
    dev.calls.clear();
    DrawBorderOnDevice(&dev, nullptr, kRect, 1, kBlack, kWhite, kHalf, PBS_SHADOW, {}, 255);
    DrawBorderOnDevice(&dev, nullptr, kRect, 1, kBlack, kWhite, kHalf, PBS_SOLID, {}, 255);
    // A style number that none of the named styles has gets the same frame outline as solid.
    DrawBorderOnDevice(&dev, nullptr, kRect, 1, kBlack, kWhite, kHalf, 42, {}, 255);
    ASSERT_EQ(dev.calls.size(), 3u);
    EXPECT_EQ(dev.calls[0].fill, 0x7F000000u);
    EXPECT_EQ(dev.calls[1].fill, 0xFF000000u);
    for (const auto& c : dev.calls) {
        EXPECT_EQ(c.rule, FillRule::EvenOdd);
        // Two closed rectangles of five points each. The even-odd rule leaves the inner one, from
        // (1, 1) to (9, 4), unfilled, which makes the frame.
        ASSERT_EQ(c.points.size(), 10u);
        EXPECT_EQ(c.points[5], (PathPoint {1, 1, PathPointKind::MoveTo, false}));
        EXPECT_EQ(c.points[7], (PathPoint {9, 4, PathPointKind::LineTo, false}));
    }

    // Bevelled: left-top, right-bottom, then a frame half the width thick.
    dev.calls.clear();
    DrawBorderOnDevice(&dev, nullptr, kRect, 2, kBlack, kWhite, kHalf, PBS_BEVELED, {}, 255);
    ASSERT_EQ(dev.calls.size(), 3u);
    EXPECT_EQ(dev.calls[0].fill, 0xFFFFFFFFu);
    EXPECT_EQ(dev.calls[1].fill, 0xFF7F7F7Fu);
    EXPECT_EQ(dev.calls[2].fill, 0xFF000000u);
    const std::vector<PWL_FloatPoint> leftTop = xy(dev.calls[0]);
    // At width 2 the outer edge of the bevel lies 1 unit in and the inner edge 2 units in; the
    // ends are cut diagonally where the other colour meets it.
    const std::vector<PWL_FloatPoint> expected = {
        {1, 1}, {1, 4}, {9, 4}, {8, 3}, {2, 3}, {2, 2}, {1, 1}};
    EXPECT_EQ(leftTop, expected);
    // The inner rectangle starts at 1, so the frame fills the outer unit and the bevel the next
    // one.
    EXPECT_EQ(dev.calls[2].points[5], (PathPoint {1, 1, PathPointKind::MoveTo, false}));
    for (const auto& c : dev.calls)
        EXPECT_EQ(c.rule, FillRule::EvenOdd);

    // Underline: one stroke along the bottom.
    dev.calls.clear();
    DrawBorderOnDevice(&dev, nullptr, kRect, 2, kBlack, kWhite, kHalf, PBS_UNDERLINED, {}, 100);
    ASSERT_EQ(dev.calls.size(), 1u);
    // Half the width above the bottom, so the stroke covers y 0 to 2. Alpha 100 is the 0x64 on the
    // colour.
    EXPECT_EQ(xy(dev.calls[0]), (std::vector<PWL_FloatPoint> {{0, 1}, {10, 1}}));
    EXPECT_EQ(dev.calls[0].stroke, 0x64000000u);

    dev.calls.clear();
    // At width 0 not even a hairline is issued.
    DrawBorderOnDevice(&dev, nullptr, kRect, 0, kBlack, kWhite, kHalf, PBS_SOLID, {}, 255);
    EXPECT_TRUE(dev.calls.empty());
}

TEST(DeviceDraw, BevelledBorderOnAnImage)
{
    // A 40 x 20 box at 4 pixels a unit, y flipped as on a page.
    QImage image(40, 20, QImage::Format_ARGB32);
    // The box is drawn in grays alone, so green left behind marks a pixel that was not covered.
    image.fill(0xFF00FF00);
    {
        QPainter painter(&image);
        qx::platform::RenderDevice device(&painter);
        // Maps x to 4x and y to 20 - 4y, so the box's bottom edge falls on the image's last row.
        const PWL_Matrix toDevice {4, 0, 0, -4, 0, 20};
        const PWL_FloatRect box {0, 0, 10, 5};
        // The background stops 2 units in, leaving the ring outside it to the border alone.
        DrawFillRectColor(&device, &toDevice, DeflateFloatRect(box, 2), kHalf, 255);
        DrawBorderOnDevice(&device, &toDevice, box, 2, kBlack, kWhite, kHalf, PBS_BEVELED, {}, 255);
    }
    auto gray = [&](int x, int y) { return qGray(image.pixel(x, y)); };
    // Four pixels make a unit, so column 1 is in the frame (0 to 1) and column 6, at about 1.5
    // units, in the bevel (1 to 2). Row 14 is likewise about 1.5 units above the bottom.
    EXPECT_LT(gray(1, 10), 20);                              // the black frame at the left edge
    EXPECT_GT(gray(6, 10), 235);                             // the white left side
    EXPECT_GT(gray(20, 6), 235);                             // the white top
    EXPECT_NEAR(gray(20, 14), 127, 3);                       // the gray bottom
    EXPECT_NEAR(gray(33, 10), 127, 3);                       // the gray right side
    EXPECT_NEAR(gray(20, 10), 127, 3);                       // the background inside
    // The mask keeps alpha and green: the corner must be opaque with no green left.
    EXPECT_EQ(image.pixel(0, 0) & 0xFF00FF00, 0xFF000000u);  // covered (not green)
}
