// Points, rectangles and affine matrices of the PDF core.
//
// Matrices follow the PDF convention: [a b c d e f] maps (x, y) to
// (a*x + c*y + e, b*x + d*y + f), and `concat(m, n)` applies m first, then n.
#pragma once

#include <algorithm>
#include <cmath>

namespace qx::pdfcore {

struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// An axis-aligned rectangle; empty when x1 <= x0 or y1 <= y0.
struct Rect {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;

    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool isEmpty() const { return !(x1 > x0 && y1 > y0); }
    bool contains(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }

    // Smallest rectangle holding both; an empty operand is ignored.
    Rect united(const Rect& r) const
    {
        if (r.isEmpty())
            return *this;
        if (isEmpty())
            return r;
        return {std::min(x0, r.x0), std::min(y0, r.y0), std::max(x1, r.x1), std::max(y1, r.y1)};
    }
    Rect intersected(const Rect& r) const
    {
        return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A rectangle of whole device pixels; x1 and y1 are exclusive.
struct IntRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    IntRect intersected(const IntRect& r) const
    {
        return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
    }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Matrix identity() { return {}; }
    static Matrix scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Matrix translate(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }

    // Counter-clockwise in a y-up space; quarter turns are exact.
    static Matrix rotate(float degrees)
    {
        float r = std::fmod(degrees, 360.0f);
        if (r < 0)
            r += 360.0f;
        if (r == 0)
            return {};
        if (r == 90)
            return {0, 1, -1, 0, 0, 0};
        if (r == 180)
            return {-1, 0, 0, -1, 0, 0};
        if (r == 270)
            return {0, -1, 1, 0, 0, 0};
        const double rad = r * 3.14159265358979323846 / 180.0;
        const auto s = float(std::sin(rad));
        const auto co = float(std::cos(rad));
        return {co, s, -s, co, 0, 0};
    }

    // m first, then n.
    static Matrix concat(const Matrix& m, const Matrix& n)
    {
        return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
    }

    // The inverse, or identity when the matrix is degenerate.
    Matrix inverted() const
    {
        const double det = double(a) * d - double(b) * c;
        if (det == 0 || !std::isfinite(det))
            return {};
        const double r = 1.0 / det;
        const double ia = d * r, ib = -b * r, ic = -c * r, id = a * r;
        return {float(ia), float(ib), float(ic), float(id), float(-e * ia - f * ic),
            float(-e * ib - f * id)};
    }

    Point map(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

    // Bounding box of the mapped corners.
    Rect map(const Rect& r) const
    {
        const Point p[4] = {map(Point {r.x0, r.y0}), map(Point {r.x1, r.y0}),
            map(Point {r.x0, r.y1}), map(Point {r.x1, r.y1})};
        Rect out {p[0].x, p[0].y, p[0].x, p[0].y};
        for (const Point& q : p) {
            out.x0 = std::min(out.x0, q.x);
            out.y0 = std::min(out.y0, q.y);
            out.x1 = std::max(out.x1, q.x);
            out.y1 = std::max(out.y1, q.y);
        }
        return out;
    }
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

}  // namespace qx::pdfcore
