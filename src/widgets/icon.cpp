/*
 * Turns an icon number and a rectangle into one flat list of move, line and curve points, then
 * sends that list to a render device or writes it as content-stream text. BuildIconPoints is the
 * one source of the shapes, so both outputs trace the same outline. Most shapes are given in
 * fractions of the rectangle, but the list holds scaled coordinates. Cut-outs such as ring holes
 * depend on the even-odd fill rule, which both outputs use. A curve is marked only by three
 * consecutive points of the curve kind, so lists must keep those in complete triples.
 */
#include "widgets/icon.h"

#include <cmath>

#include "widgets/appearance_stream.h"
#include "widgets/device_draw.h"

using qx::platform::FillRule;
using qx::platform::GraphState;
using qx::platform::PathData;
using qx::platform::RenderDevice;

namespace {

// Gathers a point list from fractions of the rectangle (x from the left, y from the bottom).
class IconPath {
public:
    // Keeps the lower left corner and the size: with x0 = 100 and x1 = 130 the fraction 0.2
    // becomes x = 106. Nothing is clamped.
    explicit IconPath(const PWL_FloatRect& r)
        : l_(r.x0)
        , b_(r.y0)
        , w_(r.x1 - r.x0)
        , h_(r.y1 - r.y0)
    {}

    PWL_FloatPoint at(float fx, float fy) const { return {l_ + w_ * fx, b_ + h_ * fy}; }
    void add(float x, float y, std::int32_t kind)
    {
        // The index is taken before the push, so it names the move point about to be stored, to
        // which closeTo() returns.
        if (kind == PWLPT_MOVETO)
            start_ = points_.size();
        points_.push_back({x, y, kind});
    }
    IconPath& M(float fx, float fy)
    {
        const PWL_FloatPoint p = at(fx, fy);
        add(p.x, p.y, PWLPT_MOVETO);
        return *this;
    }
    IconPath& L(float fx, float fy)
    {
        const PWL_FloatPoint p = at(fx, fy);
        add(p.x, p.y, PWLPT_LINETO);
        return *this;
    }
    IconPath& C(float x1, float y1, float x2, float y2, float x3, float y3)
    {
        for (const PWL_FloatPoint p : {at(x1, y1), at(x2, y2), at(x3, y3)})
            add(p.x, p.y, PWLPT_BEZIERTO);
        return *this;
    }
    // The same curve as two halves (six points).
    IconPath& C2(float x1, float y1, float x2, float y2, float x3, float y3)
    {
        // The list holds scaled points, so the curve's start is turned back into fractions before
        // the halving. At least one point must be stored already.
        const PWL_FloatPoint p0 = lastFraction();
        auto mid = [](PWL_FloatPoint a, PWL_FloatPoint b) {
            return PWL_FloatPoint {(a.x + b.x) / 2, (a.y + b.y) / 2};
        };
        const PWL_FloatPoint p1 {x1, y1}, p2 {x2, y2}, p3 {x3, y3};
        // De Casteljau's split at the middle: m lies on the curve and joins the two halves. From
        // (0.3, 0.62) with (0.3, 0.74), (0.39, 0.82) and (0.5, 0.82), a is (0.3, 0.68), b (0.345,
        // 0.78), d (0.3225, 0.73) and m about (0.359, 0.765).
        const PWL_FloatPoint a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
        const PWL_FloatPoint d = mid(a, b), e = mid(b, c), m = mid(d, e);
        C(a.x, a.y, d.x, d.y, m.x, m.y);
        return C(e.x, e.y, c.x, c.y, p3.x, p3.y);
    }
    // The ellipse inscribed in the fraction rectangle: a move and four quarter arcs.
    IconPath& E(float fl, float fb, float fr, float ft)
    {
        const float k = PWL_BEZIER;
        const float cx = (fl + fr) / 2, cy = (fb + ft) / 2;
        const float rx = (fr - fl) / 2, ry = (ft - fb) / 2;
        // Runs clockwise from the top and ends where it began, which makes 1 + 4 * 3 = 13 points;
        // the help icon's closeTo() counts on that number.
        M(cx, ft);
        C(cx + rx * k, ft, fr, cy + ry * k, fr, cy);
        C(fr, cy - ry * k, cx + rx * k, fb, cx, fb);
        C(cx - rx * k, fb, fl, cy - ry * k, fl, cy);
        return C(fl, cy + ry * k, cx - rx * k, ft, cx, ft);
    }
    // Lines back to the start of the current subpath until the list holds n points.
    IconPath& closeTo(size_t n)
    {
        // A copy, since add() may reallocate the vector. If the list already holds n points
        // nothing is added; points beyond the first closing line are zero-length lines at the
        // start.
        const CPWL_PathPoint s = points_[start_];
        while (points_.size() < n)
            add(s.x, s.y, PWLPT_LINETO);
        return *this;
    }
    void raw(float x, float y, std::int32_t kind) { add(x, y, kind); }
    std::vector<CPWL_PathPoint> take() { return std::move(points_); }

private:
    PWL_FloatPoint lastFraction() const
    {
        const CPWL_PathPoint& p = points_.back();
        // A zero width or height gives the fraction 0 instead of a division by zero; scaling by
        // the same zero size puts the point back where it was.
        return {w_ ? (p.x - l_) / w_ : 0, h_ ? (p.y - b_) / h_ : 0};
    }

    float l_, b_, w_, h_;
    size_t start_ = 0;
    std::vector<CPWL_PathPoint> points_;
};

// Both ellipses run in the same direction, so the hole exists only under even-odd filling; a
// non-zero winding rule would fill it.
void ring(IconPath& p)
{
    p.E(1.0f / 15, 1.0f / 15, 14.0f / 15, 14.0f / 15);
    p.E(0.2f, 0.2f, 0.8f, 0.8f);
}

}  // namespace

std::vector<CPWL_PathPoint> BuildIconPoints(int icon, const PWL_FloatRect& rect)
{
    IconPath p(rect);
    const float l = rect.x0, r = rect.x1, b = rect.y0, t = rect.y1;
    const float w = r - l, h = t - b;
    switch (icon) {
    case PWL_ICONTYPE_CHECKMARK:
        p.M(0.067f, 0.4f)
            .C(0.15f, 0.3f, 0.22f, 0.12f, 0.3f, 0.0f)
            .C(0.45f, 0.35f, 0.7f, 0.72f, 0.93f, 0.94f)
            .C(0.9f, 0.96f, 0.88f, 0.97f, 0.86f, 0.95f)
            .C(0.65f, 0.75f, 0.45f, 0.45f, 0.32f, 0.22f)
            .C(0.25f, 0.3f, 0.15f, 0.42f, 0.067f, 0.4f);
        break;
    case PWL_ICONTYPE_CIRCLE:
        ring(p);
        break;
    case PWL_ICONTYPE_COMMENT: {
        // The distance left between a control point and the square corner when a corner of radius
        // 0.067 is rounded: at the corner (0.933, 0.267) the first control point is (0.933 - k,
        // 0.267).
        const float k = 0.067f * (1 - PWL_BEZIER);
        p.M(0.133f, 0.267f)
            .C(0.15f, 0.2f, 0.17f, 0.15f, 0.2f, 0.133f)
            .C(0.2f, 0.18f, 0.23f, 0.24f, 0.267f, 0.267f)
            .L(0.867f, 0.267f)
            .C(0.933f - k, 0.267f, 0.933f, 0.333f - 0.067f + k, 0.933f, 0.333f)
            .L(0.933f, 0.833f)
            .C(0.933f, 0.9f - k, 0.867f + 0.067f - k, 0.9f, 0.867f, 0.9f)
            .L(0.133f, 0.9f)
            .C(0.067f + k, 0.9f, 0.067f, 0.9f - k, 0.067f, 0.833f)
            .L(0.067f, 0.333f)
            .C(0.067f, 0.267f + k, 0.067f + k, 0.267f, 0.133f, 0.267f)
            .closeTo(24);
        // The text lines are open two-point subpaths. They enclose no area, so they need the
        // stroke to be seen.
        p.M(0.133f, 0.733f).L(0.867f, 0.733f);
        p.M(0.133f, 0.583f).L(0.867f, 0.583f);
        p.M(0.133f, 0.433f).L(0.733f, 0.433f);
        break;
    }
    case PWL_ICONTYPE_CROSS: {
        const float cx = l + w / 2, cy = b + h / 2;
        p.raw(cx, cy + h / 10, PWLPT_MOVETO);
        p.raw(cx + 0.3f * w, cy + h / 10 + 0.3f * w, PWLPT_LINETO);
        p.raw(cx + w / 10 + 0.3f * w, cy + 0.3f * h, PWLPT_LINETO);
        p.raw(cx + w / 10, cy, PWLPT_LINETO);
        p.raw(cx + w / 10 + 0.3f * w, cy - 0.3f * h, PWLPT_LINETO);
        p.raw(cx + 0.3f * w, cy - h / 10 - 0.3f * h, PWLPT_LINETO);
        p.raw(cx, cy - h / 10, PWLPT_LINETO);
        p.raw(cx - 0.3f * w, cy - h / 10 - 0.3f * h, PWLPT_LINETO);
        p.raw(cx - w / 10 - 0.3f * w, cy - 0.3f * h, PWLPT_LINETO);
        p.raw(cx - w / 10, cy, PWLPT_LINETO);
        p.raw(cx - w / 10 - 0.3f * w, cy + 0.3f * h, PWLPT_LINETO);
        p.raw(cx - 0.3f * w, cy + h / 10 + 0.3f * h, PWLPT_LINETO);
        p.raw(cx, cy + h / 10, PWLPT_LINETO);
        break;
    }
    case PWL_ICONTYPE_HELP:
        // The question mark and its dot lie inside this disc, so even-odd filling leaves them
        // open.
        p.E(1.0f / 60, 1.0f / 60, 59.0f / 60, 59.0f / 60);
        // The disc took 13 points and this outline stores 31, so closeTo(46) adds two lines: one
        // from (0.42, 0.62) back to (0.3, 0.62) and one of zero length.
        p.M(0.3f, 0.62f)
            .C2(0.3f, 0.74f, 0.39f, 0.82f, 0.5f, 0.82f)
            .C2(0.61f, 0.82f, 0.7f, 0.75f, 0.7f, 0.64f)
            .C(0.7f, 0.54f, 0.56f, 0.5f, 0.56f, 0.44f)
            .L(0.56f, 0.25f)
            .L(0.44f, 0.25f)
            .L(0.44f, 0.46f)
            .C(0.44f, 0.54f, 0.58f, 0.56f, 0.58f, 0.62f)
            .C2(0.58f, 0.67f, 0.55f, 0.7f, 0.5f, 0.7f)
            .C(0.45f, 0.7f, 0.42f, 0.67f, 0.42f, 0.62f)
            .closeTo(13 + 33);
        p.E(0.44f, 0.07f, 0.56f, 0.19f);
        break;
    case PWL_ICONTYPE_INSERTTEXT:
        p.raw(l + w / 10, b + h / 10, PWLPT_MOVETO);
        p.raw(l + w / 2, t - 2 * h / 15, PWLPT_LINETO);
        p.raw(r - w / 10, b + h / 10, PWLPT_LINETO);
        p.raw(l + w / 10, b + h / 10, PWLPT_LINETO);
        break;
    case PWL_ICONTYPE_KEY:
        // The 19 points already end on the start (0.42, 0.48), so closeTo(21) adds two zero-length
        // lines.
        p.M(0.42f, 0.48f)
            .L(0.8f, 0.1f)
            .L(0.9f, 0.2f)
            .L(0.8f, 0.3f)
            .L(0.75f, 0.25f)
            .L(0.7f, 0.3f)
            .L(0.75f, 0.35f)
            .L(0.65f, 0.45f)
            .L(0.6f, 0.4f)
            .L(0.52f, 0.58f)
            .C(0.6f, 0.78f, 0.45f, 0.95f, 0.28f, 0.9f)
            .C(0.1f, 0.85f, 0.05f, 0.65f, 0.15f, 0.52f)
            .C(0.22f, 0.44f, 0.33f, 0.42f, 0.42f, 0.48f)
            .closeTo(21);
        // The hole in the key's bow is a subpath inside the first one, left open by even-odd
        // filling.
        p.M(0.22f, 0.72f)
            .C(0.22f, 0.82f, 0.36f, 0.82f, 0.36f, 0.72f)
            .C(0.36f, 0.62f, 0.22f, 0.62f, 0.22f, 0.72f);
        break;
    case PWL_ICONTYPE_NEWPARAGRAPH:
        p.M(0.5f, 0.95f).L(0.1f, 0.5f).L(0.9f, 0.5f).L(0.5f, 0.95f);
        p.M(0.15f, 0.1f)
            .L(0.15f, 0.42f)
            .L(0.22f, 0.42f)
            .L(0.35f, 0.2f)
            .L(0.35f, 0.42f)
            .L(0.42f, 0.42f)
            .L(0.42f, 0.1f)
            .L(0.35f, 0.1f)
            .L(0.22f, 0.32f)
            .L(0.22f, 0.1f)
            .L(0.15f, 0.1f);
        p.M(0.55f, 0.1f)
            .L(0.55f, 0.42f)
            .L(0.72f, 0.42f)
            .C(0.9f, 0.42f, 0.9f, 0.2f, 0.72f, 0.2f)
            .L(0.62f, 0.2f)
            .L(0.62f, 0.1f);
        p.M(0.62f, 0.27f).C(0.8f, 0.25f, 0.8f, 0.37f, 0.62f, 0.35f).L(0.62f, 0.27f);
        break;
    case PWL_ICONTYPE_TEXTNOTE:
        p.M(0.1f, 0.067f)
            .L(0.1f, 0.933f)
            .L(0.9f, 0.933f)
            .L(0.9f, 0.3f)
            .L(0.783f, 0.183f)
            .L(0.667f, 0.067f)
            .L(0.1f, 0.067f);
        // The folded corner lies on the page side of the slanted cut, inside the outline, so
        // even-odd filling leaves this triangle empty.
        p.M(0.667f, 0.067f).L(0.667f, 0.3f).L(0.9f, 0.3f).L(0.667f, 0.067f);
        p.M(0.2f, 0.733f).L(0.8f, 0.733f);
        p.M(0.2f, 0.533f).L(0.8f, 0.533f);
        p.M(0.2f, 0.333f).L(0.567f, 0.333f);
        break;
    case PWL_ICONTYPE_PARAGRAPH:
        p.M(0.5f, 0.9f)
            .L(0.7f, 0.9f)
            .L(0.7f, 0.1f)
            .L(0.64f, 0.1f)
            .L(0.64f, 0.84f)
            .L(0.56f, 0.84f)
            .L(0.56f, 0.1f)
            .L(0.5f, 0.1f)
            .L(0.5f, 0.5f)
            .C(0.2f, 0.5f, 0.2f, 0.9f, 0.5f, 0.9f);
        break;
    case PWL_ICONTYPE_RIGHTARROW:
        p.M(0.1f, 0.4f)
            .L(0.5f, 0.4f)
            .L(0.5f, 0.2f)
            .L(0.717f, 0.35f)
            .L(0.933f, 0.5f)
            .L(0.717f, 0.65f)
            .L(0.5f, 0.8f)
            .L(0.5f, 0.6f)
            .L(0.1f, 0.6f)
            .L(0.1f, 0.4f);
        break;
    case PWL_ICONTYPE_RIGHTPOINTER:
        p.raw(r - w / 30, t - h / 2, PWLPT_MOVETO);
        p.raw(l + w / 30, b + h / 6, PWLPT_LINETO);
        p.raw(l + 4 * w / 15, t - h / 2, PWLPT_LINETO);
        p.raw(l + w / 30, t - h / 6, PWLPT_LINETO);
        p.raw(r - w / 30, t - h / 2, PWLPT_LINETO);
        break;
    case PWL_ICONTYPE_STAR: {
        // Tips on a circle of 0.387 about (0.5, 0.5); the inner corners at 0.382 of it.
        const float outer = 0.387f, inner = outer * 0.382f;
        const float pi = 3.14159265f;
        for (int i = 0; i < 10; ++i) {
            // Steps of 36 degrees clockwise from the top, with a tip for even i and an inner
            // corner for odd i: i = 0 gives (0.5, 0.887), i = 1 about (0.587, 0.620). Width and
            // height scale separately, so a rectangle that is not square stretches the star.
            const float a = pi / 2 - float(i) * pi / 5;
            const float radius = i % 2 ? inner : outer;
            const float fx = 0.5f + radius * std::cos(a), fy = 0.5f + radius * std::sin(a);
            i ? p.L(fx, fy) : p.M(fx, fy);
        }
        p.closeTo(11);
        break;
    }
    case PWL_ICONTYPE_UPARROW:
        p.M(0.5f, 0.933f)
            .L(0.9f, 0.4f)
            .L(0.6f, 0.4f)
            .L(0.6f, 0.067f)
            .L(0.4f, 0.067f)
            .L(0.4f, 0.4f)
            .L(0.1f, 0.4f)
            .L(0.5f, 0.933f);
        break;
    case PWL_ICONTYPE_UPLEFTARROW:
        p.M(0.05f, 0.95f)
            .L(0.6f, 0.85f)
            .L(0.42f, 0.67f)
            .L(0.92f, 0.17f)
            .L(0.83f, 0.08f)
            .L(0.33f, 0.58f)
            .L(0.15f, 0.4f)
            .L(0.05f, 0.95f);
        break;
    case PWL_ICONTYPE_GRAPH: {
        const float tops[4] = {0.85f, 0.55f, 0.95f, 0.65f};
        for (int i = 0; i < 4; ++i) {
            // Bars 0.16 wide at a pitch of 0.22 leave gaps of 0.06; the last one spans 0.76 to
            // 0.92.
            const float x0 = 0.1f + 0.22f * float(i), x1 = x0 + 0.16f;
            p.M(x0, 0.08f).L(x0, tops[i]).L(x1, tops[i]).L(x1, 0.08f).L(x0, 0.08f);
        }
        break;
    }
    case PWL_ICONTYPE_PAPERCLIP:
        p.M(0.62f, 0.3f)
            .L(0.62f, 0.78f)
            .C(0.62f, 0.86f, 0.56f, 0.9f, 0.5f, 0.9f)
            .C(0.44f, 0.9f, 0.38f, 0.86f, 0.38f, 0.78f)
            .L(0.38f, 0.2f)
            .C(0.38f, 0.1f, 0.45f, 0.05f, 0.55f, 0.05f)
            .C(0.65f, 0.05f, 0.72f, 0.1f, 0.72f, 0.2f)
            .L(0.72f, 0.7f)
            .L(0.66f, 0.7f)
            .L(0.66f, 0.2f)
            .C(0.66f, 0.14f, 0.61f, 0.11f, 0.55f, 0.11f)
            .C(0.49f, 0.11f, 0.44f, 0.14f, 0.44f, 0.2f)
            .L(0.44f, 0.78f)
            .C(0.44f, 0.82f, 0.47f, 0.84f, 0.5f, 0.84f)
            .C(0.53f, 0.84f, 0.56f, 0.82f, 0.56f, 0.78f)
            .L(0.56f, 0.3f)
            .L(0.62f, 0.3f);
        break;
    case PWL_ICONTYPE_ATTACHMENT:
        p.M(0.3f, 0.9f)
            .L(0.7f, 0.9f)
            .L(0.7f, 0.85f)
            .L(0.62f, 0.8f)
            .L(0.62f, 0.55f)
            .L(0.72f, 0.45f)
            .L(0.28f, 0.45f)
            .L(0.38f, 0.55f)
            .L(0.38f, 0.8f)
            .L(0.3f, 0.85f)
            .L(0.3f, 0.9f);
        p.M(0.25f, 0.45f)
            .L(0.75f, 0.45f)
            .C2(0.75f, 0.38f, 0.6f, 0.35f, 0.5f, 0.35f)
            .C(0.4f, 0.35f, 0.25f, 0.38f, 0.25f, 0.45f);
        p.M(0.5f, 0.35f).L(0.5f, 0.1f);
        break;
    case PWL_ICONTYPE_TAG:
        p.M(0.1f, 0.5f).L(0.3f, 0.8f).L(0.9f, 0.8f).L(0.9f, 0.2f).L(0.3f, 0.2f).L(0.1f, 0.5f);
        p.M(0.4f, 0.7f).L(0.8f, 0.7f);
        p.M(0.4f, 0.5f).L(0.8f, 0.5f);
        p.M(0.4f, 0.3f).L(0.8f, 0.3f);
        break;
    case PWL_ICONTYPE_CANCELLED:
        ring(p);
        // The bar's corners lie about 0.427 from the centre, just within the outer circle's 0.433.
        // Across the hole three outlines surround it, an odd count, so it is filled there.
        p.M(0.167f, 0.767f).L(0.767f, 0.167f).L(0.833f, 0.233f).L(0.233f, 0.833f).L(0.167f, 0.767f);
        break;
    case PWL_ICONTYPE_CHECKGLYPH: {
        // One start point and eight curves of three points each; the last entry repeats the first
        // and so closes the outline. Another curve needs three more rows and a larger loop count.
        static const float table[25][2] = {{0.28f, 0.52f}, {0.27f, 0.48f}, {0.29f, 0.40f},
            {0.30f, 0.33f}, {0.31f, 0.29f}, {0.31f, 0.28f}, {0.39f, 0.28f}, {0.49f, 0.29f},
            {0.77f, 0.67f}, {0.76f, 0.68f}, {0.78f, 0.69f}, {0.76f, 0.75f}, {0.76f, 0.75f},
            {0.73f, 0.80f}, {0.68f, 0.75f}, {0.68f, 0.74f}, {0.68f, 0.74f}, {0.44f, 0.47f},
            {0.43f, 0.47f}, {0.40f, 0.47f}, {0.41f, 0.58f}, {0.40f, 0.60f}, {0.28f, 0.66f},
            {0.30f, 0.56f}, {0.28f, 0.52f}};
        for (int i = 0; i < 25; ++i) {
            const PWL_FloatPoint pt = p.at(table[i][0], table[i][1]);
            p.raw(pt.x, pt.y, i ? PWLPT_BEZIERTO : PWLPT_MOVETO);
        }
        break;
    }
    default:
        break;
    }
    return p.take();
}

QByteArray GetPathTextFromPoints(const CPWL_PathPoint* points, int count)
{
    qx::widgets::StreamText text;
    for (int i = 0; points && i < count; ++i) {
        const CPWL_PathPoint& pt = points[i];
        switch (pt.kind) {
        case PWLPT_MOVETO:
            text.point(pt.x, pt.y) << " m\n";
            break;
        case PWLPT_LINETO:
            text.point(pt.x, pt.y) << " l\n";
            break;
        case PWLPT_BEZIERTO:
            // A curve cut off by the end of the list stops the output and keeps the text written
            // so far. A curve starting at i = 1 is complete with count 4, but not with count 3.
            if (i + 2 >= count)
                return text.bytes();
            text.point(pt.x, pt.y) << " ";
            text.point(points[i + 1].x, points[i + 1].y) << " ";
            text.point(points[i + 2].x, points[i + 2].y) << " c\n";
            // Skips the second and third points of the curve together with the loop's own step;
            // their kinds are not checked.
            i += 2;
            break;
        default:
            break;
        }
    }
    return text.bytes();
}

// Reads the list as GetPathTextFromPoints does, except that an incomplete curve is passed over
// point by point and the loop goes on. A null list adds nothing.
void AddPointsToPath(PathData& path, const CPWL_PathPoint* points, int count)
{
    for (int i = 0; points && i < count; ++i) {
        const CPWL_PathPoint& pt = points[i];
        if (pt.kind == PWLPT_MOVETO) {
            path.moveTo(pt.x, pt.y);
        } else if (pt.kind == PWLPT_LINETO) {
            path.lineTo(pt.x, pt.y);
        } else if (pt.kind == PWLPT_BEZIERTO && i + 2 < count) {
            path.bezierTo(
                pt.x, pt.y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
            i += 2;
        }
    }
}

void DrawIconOnDevice(RenderDevice* device, const PWL_Matrix* user2Device, int icon,
    const PWL_FloatRect& rect, const CPWL_WidgetColor& fill, const CPWL_WidgetColor& stroke,
    int alpha)
{
    if (icon < 0 || icon > PWL_ICONTYPE_CHECKGLYPH || icon == PWL_ICONTYPE_FOXIT)
        return;
    const std::vector<CPWL_PathPoint> points = BuildIconPoints(icon, rect);
    PathData path;
    AddPointsToPath(path, points.data(), int(points.size()));
    GraphState state;
    state.lineWidth = 1.0f;
    DrawPathOnDevice(device, user2Device, path, &state, ColorToARGB(fill, alpha),
        ColorToARGB(stroke, alpha), FillRule::EvenOdd);
}

QByteArray GetIconAppStream(int icon, const PWL_FloatRect& rect, const CPWL_WidgetColor& fill,
    const CPWL_WidgetColor& stroke)
{
    // Icon 19 has no path: its text restores the enclosing graphics state and saves it again. The
    // nesting depth stays the same, but the surrounding stream must already have a q open.
    if (icon == PWL_ICONTYPE_FOXIT)
        return "Q\nq\n";
    // The colour operators come first because PDF does not allow them between the construction of
    // a path and its painting.
    QByteArray s = GetColorAppStream(stroke, false) + GetColorAppStream(fill, true);
    // The cancelled mark writes its path too, so a saved mark shows what the device drew.
    if (icon >= 0 && icon <= PWL_ICONTYPE_CHECKGLYPH) {
        const std::vector<CPWL_PathPoint> points = BuildIconPoints(icon, rect);
        s += GetPathTextFromPoints(points.data(), int(points.size()));
    }
    // Both operators fill even-odd, as the device drawing does, and B* strokes too. No line width
    // is written, so the one in the current graphics state applies.
    s += stroke.nColorType != COLORTYPE_TRANSPARENT ? "B*\n" : "f*\n";
    return s;
}
