/*
 * Writes PDF content-stream text for widget parts as plain operators. The path functions give path
 * operators without a colour or a paint operator, and the stream functions add those around them
 * between "q" and "Q", so that colour, line width and dash do not leak into what follows. Colours
 * come from GetColorAppStream, whose second argument is true where the path is then filled and
 * false where it is stroked; its text is empty for a transparent colour. The check-box and
 * radio-button functions choose a mark by style and size it through one shared helper.
 */
#include "widgets/appearance_stream.h"

#include <cmath>

using qx::widgets::StreamText;

namespace {

float width(const PWL_FloatRect& r)
{
    return r.x1 - r.x0;
}
float height(const PWL_FloatRect& r)
{
    return r.y1 - r.y0;
}

// "left bottom width height" of a rectangle.
void appendRectOperands(StreamText& out, float left, float bottom, float w, float h)
{
    out << left << " " << bottom << " " << w << " " << h;
}

}  // namespace

// The result is empty for a transparent colour, so a caller can append it without a test.
QByteArray GetRectFillAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color)
{
    const QByteArray colorText = GetColorAppStream(color, true);
    if (colorText.isEmpty())
        return {};
    StreamText out;
    out << "q\n" << colorText;
    appendRectOperands(out, rect.x0, rect.y0, width(rect), height(rect));
    out << " re f\nQ\n";
    return out.bytes();
}

// The whole border lies inside the rectangle. Stroked styles run along a line set in by half the
// width: with w = 2 on a rectangle from 0 to 100, the line runs from 1 to 99 and the ink covers 0
// to 2 and 98 to 100. A width of zero or less gives no text, while a transparent colour still
// leaves an empty "q" and "Q" pair.
QByteArray GetBorderAppStream(const PWL_FloatRect& rect, float w, const CPWL_WidgetColor& color,
    const CPWL_WidgetColor& leftTop, const CPWL_WidgetColor& rightBottom, int style,
    const CPWL_DashPattern& dash)
{
    if (w <= 0)
        return {};
    const float left = rect.x0, right = rect.x1, bottom = rect.y0, top = rect.y1;
    const float W = width(rect), H = height(rect);
    const float h = w / 2.0f;
    StreamText out;
    out << "q\n";
    switch (style) {
    case PBS_DASH: {
        const QByteArray colorText = GetColorAppStream(color, false);
        if (!colorText.isEmpty()) {
            // Colour, width and dash must all be set before the path starts, because PDF allows no
            // graphics-state operators between path construction and painting.
            out << colorText << w << " w"
                << " [" << dash.nDash << " " << dash.nGap << "] " << dash.nPhase << " d\n";
            out.point(left + h, bottom + h) << " m\n";
            out.point(left + h, top - h) << " l\n";
            out.point(right - h, top - h) << " l\n";
            out.point(right - h, bottom + h) << " l\n";
            out.point(left + h, bottom + h) << " l S\n";
        }
        break;
    }
    // Both styles share one geometry and differ just in the colours the caller passes. With w = 2,
    // the frame in the main colour takes the outer 1 unit and the two edge colours take the inner
    // 1 unit.
    case PBS_BEVELED:
    case PBS_INSET: {
        QByteArray colorText = GetColorAppStream(leftTop, true);
        if (!colorText.isEmpty()) {
            out << colorText;
            // An L-shaped polygon along the left and top edges, between the insets h and w. Its
            // short slanted ends at the bottom left and top right meet those of the second
            // polygon, which gives mitred corners.
            out.point(left + h, bottom + h) << " m\n";
            out.point(left + h, top - h) << " l\n";
            out.point(right - h, top - h) << " l\n";
            out.point(right - w, top - w) << " l\n";
            out.point(left + w, top - w) << " l\n";
            out.point(left + w, bottom + w) << " l f\n";
        }
        colorText = GetColorAppStream(rightBottom, true);
        if (!colorText.isEmpty()) {
            out << colorText;
            // The matching L along the right and bottom edges, sharing the two slanted ends with
            // the polygon above.
            out.point(right - h, top - h) << " m\n";
            out.point(right - h, bottom + h) << " l\n";
            out.point(left + h, bottom + h) << " l\n";
            out.point(left + w, bottom + w) << " l\n";
            out.point(right - w, bottom + w) << " l\n";
            out.point(right - w, top - w) << " l f\n";
        }
        colorText = GetColorAppStream(color, true);
        if (!colorText.isEmpty()) {
            out << colorText;
            // Two nested rectangles filled by the even-odd rule leave a ring of thickness h. Both
            // run in the same direction, so the nonzero "f" would fill the inside as well and
            // cover the widget.
            appendRectOperands(out, left, bottom, W, H);
            out << " re\n";
            appendRectOperands(out, left + h, bottom + h, W - w, H - w);
            out << " re f*\n";
        }
        break;
    }
    // One line along the bottom edge over the full width. Its centre is h above the bottom, so the
    // ink covers the lowest w units.
    case PBS_UNDERLINED: {
        const QByteArray colorText = GetColorAppStream(color, false);
        if (!colorText.isEmpty()) {
            out << colorText << w << " w\n";
            out.point(left, bottom + h) << " m\n";
            out.point(right, bottom + h) << " l S\n";
        }
        break;
    }
    // Solid, and every style code without a case of its own, PBS_SHADOW included. The frame is
    // filled, not stroked: for a rectangle of 100 by 20 at the origin and w = 2, the outer box is
    // "0 0 100 20" and the inner one "2 2 96 16", and "f*" paints what lies between them.
    default: {
        const QByteArray colorText = GetColorAppStream(color, true);
        if (!colorText.isEmpty()) {
            out << colorText;
            appendRectOperands(out, left, bottom, W, H);
            out << " re\n";
            appendRectOperands(out, left + w, bottom + w, W - w * 2.0f, H - w * 2.0f);
            out << " re\n"
                << "f*\n";
        }
        break;
    }
    }
    out << "Q\n";
    return out.bytes();
}

// The elliptical counterpart of GetBorderAppStream, stroked in every style. Each stroke has its
// own inner "q" and "Q", so one part's width, dash or rotation does not reach the next.
QByteArray GetCircleBorderAppStream(const PWL_FloatRect& rect, float w,
    const CPWL_WidgetColor& color, const CPWL_WidgetColor& leftTop,
    const CPWL_WidgetColor& rightBottom, int style, const CPWL_DashPattern& dash)
{
    if (w <= 0)
        return {};
    const float h = w / 2.0f;
    StreamText out;
    out << "q\n";
    switch (style) {
    case PBS_DASH: {
        const QByteArray colorText = GetColorAppStream(color, false);
        if (!colorText.isEmpty()) {
            // The ellipse is drawn in a rectangle smaller by half the line width, so the outer
            // edge of the stroke touches the given rectangle.
            out << "q\n"
                << w << " w\n"
                << "[" << dash.nDash << " " << dash.nGap << "] " << dash.nPhase << " d\n"
                << colorText << GetCirclePath(DeflateFloatRect(rect, w / 2.0f)) << " S\nQ\n";
        }
        break;
    }
    case PBS_BEVELED:
    case PBS_INSET: {
        QByteArray colorText = GetColorAppStream(color, false);
        if (!colorText.isEmpty())
            out << "q\n" << h << " w\n" << colorText << GetCirclePath(rect) << " S\nQ\n";
        // The shading arcs sit just inside the outline and are painted over it. With w = 2, both
        // strokes are 1 wide and their centre lines are 0.75 apart, so they overlap by 0.25 and no
        // gap shows between them.
        const PWL_FloatRect inner = DeflateFloatRect(rect, h * 0.75f);
        colorText = GetColorAppStream(leftTop, false);
        if (!colorText.isEmpty()) {
            // The angle is 45 degrees, which turns the upper half counter-clockwise onto the upper
            // left. The inner "q" and "Q" are required here because the path text begins with a
            // "cm" that would otherwise rotate the second arc too.
            out << "q\n"
                << h << " w\n"
                << colorText << GetHalfCirclePath(inner, 0.7853982f) << " S\nQ\n";
        }
        colorText = GetColorAppStream(rightBottom, false);
        if (!colorText.isEmpty()) {
            // The angle is 225 degrees, which puts the half on the lower right, opposite the first
            // arc.
            out << "q\n"
                << h << " w\n"
                << colorText << GetHalfCirclePath(inner, 3.926991f) << " S\nQ\n";
        }
        break;
    }
    default: {
        const QByteArray colorText = GetColorAppStream(color, false);
        if (!colorText.isEmpty()) {
            out << "q\n"
                << w << " w\n"
                << colorText << GetCirclePath(DeflateFloatRect(rect, w / 2.0f)) << " S\nQ\n";
        }
        break;
    }
    }
    out << "Q\n";
    return out.bytes();
}

QByteArray GetCircleFillAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color)
{
    const QByteArray colorText = GetColorAppStream(color, true);
    if (colorText.isEmpty())
        return {};
    StreamText out;
    out << "q\n" << colorText << GetCirclePath(rect) << "f\nQ\n";
    return out.bytes();
}

// Paints in order the grey face, the bevelled border over it and the arrow on top; changing the
// order would hide the later parts. An empty rectangle gives no text.
QByteArray GetDropButtonAppStream(const PWL_FloatRect& rect)
{
    if (rect.isEmpty())
        return {};
    const float W = width(rect), H = height(rect);
    StreamText out;
    out << "q\n"
        << GetColorAppStream(
               CPWL_WidgetColor(COLORTYPE_RGB, 0.8627451f, 0.8627451f, 0.8627451f), true);
    appendRectOperands(out, rect.x0, rect.y0, W, H);
    out << " re f\n"
        << "Q\n";
    // White on the left and top, mid-grey on the right and bottom and a black outer frame make the
    // button look raised. The dash pattern is only there to fill the parameter, since the bevelled
    // style does not read it.
    out << "q\n"
        << GetBorderAppStream(rect, 2, CPWL_WidgetColor(COLORTYPE_GRAY, 0),
               CPWL_WidgetColor(COLORTYPE_GRAY, 1), CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f),
               PBS_BEVELED, CPWL_DashPattern {3, 0, 0})
        << "Q\n";
    // The arrow is 6 wide and 3 high with its tip down, and is left out unless both sides are
    // bigger than 6. In a rectangle from (0, 0) to (13, 20) the centre is (6.5, 10), so the
    // corners are (3.5, 11.5), (9.5, 11.5) and (6.5, 8.5).
    if (IsFloatBigger(W, 6) && IsFloatBigger(H, 6)) {
        const float cx = (rect.x0 + rect.x1) / 2, cy = (rect.y0 + rect.y1) / 2;
        out << "q\n"
            << " 0 g\n";
        out.point(cx - 3, cy + 1.5f) << " m\n";
        out.point(cx + 3, cy + 1.5f) << " l\n";
        out.point(cx, cy - 1.5f) << " l\n";
        out.point(cx - 3, cy + 1.5f) << " l f\n";
        out << "Q\n";
    }
    return out.bytes();
}

// Builds a closed outline of eight cubic curves from the table, stretched to the rectangle's width
// and height separately, so a rectangle that is not square distorts the mark.
QByteArray GetCheckMarkPath(const PWL_FloatRect& rect)
{
    // Eight triples (anchor, control after it, control before the next anchor) as fractions of
    // the width from the left and of the height from the bottom.
    static constexpr float table[8][3][2] = {
        {{0.28f, 0.52f}, {0.27f, 0.48f}, {0.29f, 0.40f}},
        {{0.30f, 0.33f}, {0.31f, 0.29f}, {0.31f, 0.28f}},
        {{0.39f, 0.28f}, {0.49f, 0.29f}, {0.77f, 0.67f}},
        {{0.76f, 0.68f}, {0.78f, 0.69f}, {0.76f, 0.75f}},
        {{0.76f, 0.75f}, {0.73f, 0.80f}, {0.68f, 0.75f}},
        {{0.68f, 0.74f}, {0.68f, 0.74f}, {0.44f, 0.47f}},
        {{0.43f, 0.47f}, {0.40f, 0.47f}, {0.41f, 0.58f}},
        {{0.40f, 0.60f}, {0.28f, 0.66f}, {0.30f, 0.56f}},
    };
    const float W = width(rect), H = height(rect);
    PWL_FloatPoint pts[8][3];
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 3; ++j)
            pts[i][j] = {rect.x0 + table[i][j][0] * W, rect.y0 + table[i][j][1] * H};
    }
    StreamText out;
    out.point(pts[0][0].x, pts[0][0].y) << " m\n";
    for (int i = 0; i < 8; ++i) {
        const PWL_FloatPoint& p0 = pts[i][0];
        const PWL_FloatPoint& p1 = pts[i][1];
        const PWL_FloatPoint& next = pts[(i + 1) % 8][0];
        const PWL_FloatPoint& p2 = pts[i][2];
        // The table's control points are not written as they stand: each is pulled towards its
        // anchor, keeping 0.5522848 of the distance. In a 100 by 100 rectangle at the origin, the
        // first curve starts at (28, 52), has controls near (27.45, 49.79) and (29.45, 36.87), and
        // ends at (30, 33). The index modulo 8 makes the last curve end at the first anchor.
        out.point(p0.x + (p1.x - p0.x) * PWL_BEZIER, p0.y + (p1.y - p0.y) * PWL_BEZIER) << " ";
        out.point(next.x + (p2.x - next.x) * PWL_BEZIER, next.y + (p2.y - next.y) * PWL_BEZIER)
            << " ";
        out.point(next.x, next.y) << " c\n";
    }
    return out.bytes();
}

// The inscribed ellipse as four quarter curves, clockwise from the leftmost point and back to it.
// Each control point lies k times the half axis from its end point. For a 100 by 100 rectangle at
// the origin, the first curve goes from (0, 50) by about (0, 77.6) and (22.4, 100) to (50, 100).
QByteArray GetCirclePath(const PWL_FloatRect& rect)
{
    const float left = rect.x0, right = rect.x1, bottom = rect.y0, top = rect.y1;
    const float cx = left + width(rect) / 2.0f, cy = bottom + height(rect) / 2.0f;
    const float k = PWL_BEZIER;
    StreamText out;
    out.point(left, cy) << " m\n";
    out.point(left, cy + (top - cy) * k) << " ";
    out.point(cx - (cx - left) * k, top) << " ";
    out.point(cx, top) << " c\n";
    out.point(cx + (right - cx) * k, top) << " ";
    out.point(right, cy + (top - cy) * k) << " ";
    out.point(right, cy) << " c\n";
    out.point(right, cy - (cy - bottom) * k) << " ";
    out.point(cx + (right - cx) * k, bottom) << " ";
    out.point(cx, bottom) << " c\n";
    out.point(cx - (cx - left) * k, bottom) << " ";
    out.point(left, cy - (cy - bottom) * k) << " ";
    out.point(left, cy) << " c\n";
    return out.bytes();
}

QByteArray GetHalfCirclePath(const PWL_FloatRect& rect, float angle)
{
    const float W = width(rect), H = height(rect);
    const float cx = rect.x0 + W / 2.0f, cy = rect.y0 + H / 2.0f;
    const float k = PWL_BEZIER;
    const auto c = float(std::cos(double(angle)));
    const auto s = float(std::sin(double(angle)));
    StreamText out;
    // The matrix moves the origin to the centre and rotates counter-clockwise, so the points below
    // are relative to the centre. It stays in force after the path, for the stroke and anything
    // else up to the next "Q".
    out << c << " " << s << " " << -s << " " << c << " " << cx << " " << cy << " cm\n";
    out.point(-W / 2.0f, 0) << " m\n";
    out.point(-W / 2.0f, k * H / 2.0f) << " ";
    out.point(-k * W / 2.0f, H / 2.0f) << " ";
    out.point(0, H / 2.0f) << " c\n";
    out.point(k * W / 2.0f, H / 2.0f) << " ";
    out.point(W / 2.0f, k * H / 2.0f) << " ";
    out.point(W / 2.0f, 0) << " c\n";
    return out.bytes();
}

// Two separate diagonals that enclose no area, so this path has to be stroked; a fill would not
// show the cross.
QByteArray GetCrossPath(const PWL_FloatRect& rect)
{
    StreamText out;
    out.point(rect.x0, rect.y1) << " m\n";
    out.point(rect.x1, rect.y0) << " l\n";
    out.point(rect.x0, rect.y0) << " m\n";
    out.point(rect.x1, rect.y1) << " l\n";
    return out.bytes();
}

QByteArray GetDiamondPath(const PWL_FloatRect& rect)
{
    const float cx = rect.x0 + width(rect) / 2.0f, cy = rect.y0 + height(rect) / 2.0f;
    StreamText out;
    out.point(rect.x0, cy) << " m\n";
    out.point(cx, rect.y1) << " l\n";
    out.point(rect.x1, cy) << " l\n";
    out.point(cx, rect.y0) << " l\n";
    out.point(rect.x0, cy) << " l\n";
    return out.bytes();
}

// The first corner is repeated at the end, which closes the outline without a close-path operator.
QByteArray GetSquarePath(const PWL_FloatRect& rect)
{
    StreamText out;
    out.point(rect.x0, rect.y1) << " m\n";
    out.point(rect.x1, rect.y1) << " l\n";
    out.point(rect.x1, rect.y0) << " l\n";
    out.point(rect.x0, rect.y0) << " l\n";
    out.point(rect.x0, rect.y1) << " l\n";
    return out.bytes();
}

QByteArray GetStarPath(const PWL_FloatRect& rect)
{
    // The angle is 36 degrees. A five-pointed star reaches one radius above its centre and radius
    // times cos 36 below it, so this radius makes the star as tall as the rectangle: a height of
    // 100 gives about 55.3 + 44.7. The width plays no part.
    const auto radius = float(height(rect) / (1.0 + std::cos(double(0.6283185f))));
    const float cx = (rect.x0 + rect.x1) / 2.0f, cy = (rect.y0 + rect.y1) / 2.0f;
    PWL_FloatPoint pts[5];
    // The points start at 18 degrees and are 72 degrees apart, so the second one, at 90 degrees,
    // is the tip pointing straight up.
    float angle = 0.31415927f;
    for (auto& p : pts) {
        p = {cx + radius * float(std::cos(double(angle))),
            cy + radius * float(std::sin(double(angle)))};
        angle += 1.2566371f;
    }
    StreamText out;
    out.point(pts[0].x, pts[0].y) << " m\n";
    int next = 0;
    for (int i = 0; i < 5; ++i) {
        // Steps of two visit the points in the order 2, 4, 1, 3, 0, which draws the crossing lines
        // of the star and ends where it began. With the nonzero rule of "f" the middle pentagon is
        // filled too.
        next = (next + 2) % 5;
        out.point(pts[next].x, pts[next].y) << " l\n";
    }
    return out.bytes();
}

namespace {

// The path text must end with white space, since "f" follows it directly. With a transparent
// colour the mark is still filled, in whatever fill colour is current in the surrounding stream.
QByteArray filledMark(const QByteArray& path, const CPWL_WidgetColor& color)
{
    StreamText out;
    out << "q\n" << GetColorAppStream(color, true) << path << "f\nQ\n";
    return out.bytes();
}

}  // namespace

QByteArray GetCheckMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color)
{
    return filledMark(GetCheckMarkPath(rect), color);
}

QByteArray GetCircleMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color)
{
    return filledMark(GetCirclePath(rect), color);
}

// Sets no line width, so the strokes take the width current in the surrounding stream.
QByteArray GetCrossMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color)
{
    StreamText out;
    out << "q\n" << GetColorAppStream(color, false) << GetCrossPath(rect) << "S\nQ\n";
    return out.bytes();
}

QByteArray GetDiamondMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color)
{
    StreamText out;
    out << "q\n1 w\n" << GetColorAppStream(color, true) << GetDiamondPath(rect) << "f\nQ\n";
    return out.bytes();
}

QByteArray GetSquareMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color)
{
    return filledMark(GetSquarePath(rect), color);
}

QByteArray GetStarMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color)
{
    return filledMark(GetStarPath(rect), color);
}

namespace {

// Marks are placed in a centred square, so they keep their proportions in an oblong button. The
// check and the cross use the full square and the others a part of it: with a side of 18, the
// diamond, square and star get 12, and the circle gets 18 times circleScale.
QByteArray markInButton(
    const PWL_FloatRect& rect, int style, const CPWL_WidgetColor& color, float circleScale)
{
    constexpr float twoThirds = 2.0f / 3.0f;
    const PWL_FloatRect square = GetCenteredSquare(rect);
    switch (style) {
    case PCS_CIRCLE:
        return GetCircleMarkAppStream(ScaleFloatRect(square, circleScale), color);
    case PCS_CROSS:
        return GetCrossMarkAppStream(square, color);
    case PCS_DIAMOND:
        return GetDiamondMarkAppStream(ScaleFloatRect(square, twoThirds), color);
    case PCS_SQUARE:
        return GetSquareMarkAppStream(ScaleFloatRect(square, twoThirds), color);
    case PCS_STAR:
        return GetStarMarkAppStream(ScaleFloatRect(square, twoThirds), color);
    default:
        return GetCheckMarkAppStream(square, color);
    }
}

}  // namespace

QByteArray GetCheckBoxAppStream(const PWL_FloatRect& rect, int style, const CPWL_WidgetColor& color)
{
    // A circle in a check box gets the same two thirds as the other reduced marks.
    return markInButton(rect, style, color, 2.0f / 3.0f);
}

QByteArray GetRadioButtonAppStream(
    const PWL_FloatRect& rect, int style, const CPWL_WidgetColor& color)
{
    // A radio button's circle is smaller, half the square's side, and the other styles look as
    // they do in a check box.
    return markInButton(rect, style, color, 0.5f);
}
