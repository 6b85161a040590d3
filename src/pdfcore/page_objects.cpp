// The page-object model: clone, transform and bounding boxes of the objects.
#include "pdfcore/page_objects.h"

#include <algorithm>
#include <cmath>

#include "pdfcore/mupdf_internal.h"
#include "pdfcore/render_internal.h"

namespace qx::pdfcore {

namespace {

// Implements geometry and copying for the objects in a page's list. Each object's bounds() carries
// its own coordinates through its matrices into the space of the list, and a form first asks its
// nested list for bounds, so the calls recurse through forms inside forms. Matrices concatenate
// with the inner one first, so the order of arguments matters throughout. Cloning goes through the
// virtual clone() and gives separate objects, while fonts and clip entries stay shared by pointer.
// Clip entries are therefore replaced and not edited when a clip moves.
Rect unitBounds(const Matrix& m)
{
    return m.map(Rect {0, 0, 1, 1});
}

// The intersection of two rectangles; empty (0,0,0,0) when they do not meet.
Rect meet(const Rect& a, const Rect& b)
{
    Rect r = a.intersected(b);
    // Drops whatever coordinates an empty intersection carries, so later steps start from the
    // plain zero rectangle.
    return r.isEmpty() ? Rect {} : r;
}

}  // namespace

// ---- Paths ----

void PathData::transform(const Matrix& m)
{
    // A Rectangle segment holds only a corner and a size, so it survives scaling and translation
    // but not rotation or skew. Even a quarter turn has b and c non-zero and takes the four-corner
    // route.
    const bool axisAligned = m.b == 0 && m.c == 0;
    std::vector<PathSegment> out;
    out.reserve(segments.size());
    for (const PathSegment& s : segments) {
        if (s.kind == PathSegment::Rectangle) {
            const Point c0 = s.p[0];
            const Point c2 {c0.x + s.p[1].x, c0.y + s.p[1].y};
            if (axisAligned) {
                PathSegment r = s;
                r.p[0] = m.map(c0);
                const Point e = m.map(c2);
                // Subtracting the mapped corners cancels the translation and keeps the sign. Under
                // a=2, d=-1, f=100, corner (10,20) with size (30,40) becomes corner (20,80) with
                // size (60,-40).
                r.p[1] = {e.x - r.p[0].x, e.y - r.p[0].y};
                out.push_back(r);
                continue;
            }
            const Point corners[4] = {c0, {c2.x, c0.y}, c2, {c0.x, c2.y}};
            for (int i = 0; i < 4; ++i) {
                PathSegment q;
                q.kind = i == 0 ? PathSegment::MoveTo : PathSegment::LineTo;
                q.p[0] = m.map(corners[i]);
                out.push_back(q);
            }
            PathSegment close;
            close.kind = PathSegment::Close;
            out.push_back(close);
            continue;
        }
        PathSegment t = s;
        const int n = s.kind == PathSegment::CurveTo ? 3 : s.kind == PathSegment::Close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            t.p[i] = m.map(s.p[i]);
        out.push_back(t);
    }
    segments = std::move(out);
}

Rect PathData::bounds() const
{
    // Lets the first point seed the box; starting from the zero rectangle would wrongly pull in
    // the origin.
    bool any = false;
    Rect r;
    auto add = [&](Point p) {
        if (!any) {
            r = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    };
    for (const PathSegment& s : segments) {
        switch (s.kind) {
        case PathSegment::MoveTo:
        case PathSegment::LineTo:
            add(s.p[0]);
            break;
        case PathSegment::CurveTo:
            // A curve lies within the hull of its end and control points, so the box can be larger
            // than the curve but does not cut it.
            add(s.p[0]);
            add(s.p[1]);
            add(s.p[2]);
            break;
        case PathSegment::Rectangle:
            add(s.p[0]);
            // Two opposite corners suffice even when the width or height is negative, since add()
            // takes minima and maxima.
            add({s.p[0].x + s.p[1].x, s.p[0].y + s.p[1].y});
            break;
        case PathSegment::Close:
            break;
        }
    }
    return r;
}

// ---- Clip path ----

void ClipPath::append(ClipEntry entry)
{
    entries_.push_back(std::make_shared<const ClipEntry>(std::move(entry)));
}

// The order matters: scaling by 2 and then translating by 10 takes x=1 to 12, while the reverse
// takes it to 22.
PreciseMatrix PreciseMatrix::concat(const PreciseMatrix& m, const PreciseMatrix& n)
{
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
        m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

bool PreciseMatrix::roundsTo(const Matrix& m) const
{
    auto near = [](double precise, float rounded) {
        // The tolerance is absolute up to magnitude 1 and relative above it: 1e-6 for 0.1, but
        // 0.0005 for 500.
        return std::abs(precise - double(rounded)) <= 1e-6 * std::max(1.0, std::abs(precise));
    };
    return near(a, m.a) && near(b, m.b) && near(c, m.c) && near(d, m.d) && near(e, m.e) &&
        near(f, m.f);
}

void ClipPath::appendPath(const PathData& path, const Matrix& ctm, bool evenOdd)
{
    ClipEntry e;
    e.path = path;
    e.ctm = ctm;
    e.evenOdd = evenOdd;
    append(std::move(e));
}

// Entries may be shared with other objects' clips, so each is copied, changed and swapped in.
// Other holders keep the unmoved entry, and afterwards this clip no longer has the same entry
// pointers as they do.
void ClipPath::transform(const Matrix& m)
{
    for (Entry& entry : entries_) {
        ClipEntry e = *entry;
        e.ctm = Matrix::concat(e.ctm, m);
        for (auto& t : e.texts) {
            // The text objects are shared as const too, so they are copied before their matrix
            // changes.
            auto moved = std::make_shared<TextObject>(*t);
            moved->ctm = Matrix::concat(moved->ctm, m);
            t = moved;
        }
        entry = std::make_shared<const ClipEntry>(std::move(e));
    }
}

Rect ClipPath::bounds() const
{
    bool first = true;
    Rect r;
    for (const Entry& entry : entries_) {
        const ClipEntry& e = *entry;
        Rect b;
        if (!e.texts.empty()) {
            for (const auto& t : e.texts)
                b = b.united(t->bounds());
        } else {
            b = e.ctm.map(e.path.bounds());
        }
        // The first box is taken as it is, because meeting it with the initial empty rectangle
        // would always give empty.
        r = first ? b : meet(r, b);
        first = false;
    }
    return r;
}

// ---- Objects ----

void PageObject::transform(const Matrix& m)
{
    // readCtm is left alone, so after a real move it no longer rounds to ctm.
    ctm = Matrix::concat(ctm, m);
}

// ctm is not among the copied members, which is why FormObject::clone assigns it itself. The
// lifted steps still point to the same LiftedForm.
void PageObject::copyStates(const PageObject& other)
{
    graph = other.graph;
    color = other.color;
    general = other.general;
    clip = other.clip;
    marks = other.marks;
    lifted = other.lifted;
}

std::unique_ptr<PageObject> TextObject::clone() const
{
    return std::make_unique<TextObject>(*this);
}

Rect TextObject::bounds() const
{
    // Text space to the list's space for a character at `origin`:
    // [size*Th 0 0 size 0 rise] x translate(origin) x Tm x CTM.
    const float th = text.horizontalScale / 100.0f;
    const Matrix tm = Matrix::concat(textMatrix, ctm);
    fz_font* font = text.font && text.font->program() ? text.font->program()->raw() : nullptr;
    Rect r;
    for (const TextObjectChar& c : chars) {
        const Matrix at =
            vertical ? Matrix::translate(0, c.origin) : Matrix::translate(c.origin, 0);
        // Size and rise apply before the origin, so the origin is not multiplied by the font size.
        const Matrix trm = Matrix::concat(
            Matrix::concat(Matrix {text.fontSize * th, 0, 0, text.fontSize, 0, text.rise}, at), tm);
        Rect g;
        if (font) {
            fz_rect box = fz_empty_rect;
            const int glyph = c.glyph;
            // The outline box counts only if the guarded call succeeds and the box is finite and
            // not empty; otherwise g stays empty and the advance box below is used.
            if (detail::tryGuarded([&](fz_context* ctx) {
                    box = fz_bound_glyph(ctx, font, glyph, detail::toFz(trm));
                }) &&
                !fz_is_empty_rect(box) && !fz_is_infinite_rect(box))
                g = {box.x0, box.y0, box.x1, box.y1};
        }
        if (g.isEmpty()) {
            // No outline (a space, or no font program): the advance box of the character.
            const float w = text.font ? text.font->widthOfCode(int(c.code)) / 1000.0f : 0.5f;
            // With a width of 500, size 12 and no other scaling, this box is 6 wide and runs from
            // -2.4 to 9.6. A negative width is clamped to zero, and the character is then skipped.
            g = trm.map(Rect {0, -0.2f, std::max(w, 0.0f), 0.8f});
            if (g.width() <= 0 || g.height() <= 0)
                continue;  // nothing to show of this one
        }
        r = r.united(g);
    }
    return r;
}

std::unique_ptr<PageObject> PathObject::clone() const
{
    return std::make_unique<PathObject>(*this);
}

Rect PathObject::bounds() const
{
    // Transforming a copy of the points and then boxing them is tighter under rotation than
    // mapping the path's own box.
    PathData p = path;
    p.transform(ctm);
    Rect r = p.bounds();
    if (stroke) {
        // Half the line width in the list's space (the larger axis of the matrix).
        const float sx = std::hypot(ctm.a, ctm.b);
        const float sy = std::hypot(ctm.c, ctm.d);
        // The floor keeps a zero-width line from adding nothing. A width of 2 under a matrix
        // scaling x by 3 and y by 1 grows each side by 3.
        const float half = std::max(graph.lineWidth, 1e-3f) * std::max(sx, sy) / 2;
        r = {r.x0 - half, r.y0 - half, r.x1 + half, r.y1 + half};
    }
    return r;
}

std::unique_ptr<PageObject> ImageObject::clone() const
{
    return std::make_unique<ImageObject>(*this);
}

Rect ImageObject::bounds() const
{
    // A matrix of [200 0 0 100 50 60] gives the box (50, 60, 250, 160).
    return unitBounds(ctm);
}

std::unique_ptr<PageObject> ShadingObject::clone() const
{
    return std::make_unique<ShadingObject>(*this);
}

Rect ShadingObject::bounds() const
{
    const Object box = shading.get("BBox");
    if (box.isArray() && box.size() == 4) {
        // The corners are sorted because the array may list any two opposite ones.
        const Rect b {float(std::min(box.at(0).toReal(), box.at(2).toReal())),
            float(std::min(box.at(1).toReal(), box.at(3).toReal())),
            float(std::max(box.at(0).toReal(), box.at(2).toReal())),
            float(std::max(box.at(1).toReal(), box.at(3).toReal()))};
        const Rect mapped = ctm.map(b);
        // A null clip means no restriction, yet its bounds() is empty, so it must be tested before
        // intersecting.
        return clip.isNull() ? mapped : meet(mapped, clip.bounds());
    }
    return clip.bounds();
}

std::unique_ptr<PageObject> FormObject::clone() const
{
    // The content list owns its objects through unique_ptr and cannot be copied, so the form is
    // built member by member; a member added to the class needs a line here as well.
    auto f = std::make_unique<FormObject>();
    f->copyStates(*this);
    f->ctm = ctm;
    f->name = name;
    f->form = form;
    f->formMatrix = formMatrix;
    f->bbox = bbox;
    f->content = content.clone();
    return f;
}

Rect FormObject::bounds() const
{
    const Matrix m = Matrix::concat(formMatrix, ctm);
    const Rect inner = content.bounds();
    // Under rotation this is the upright box around the turned /BBox, so the result may be larger
    // than the visible area.
    const Rect box = m.map(bbox);
    if (inner.isEmpty())
        return {};
    return meet(m.map(inner), box);
}

PageObjectList PageObjectList::clone() const
{
    PageObjectList copy;
    copy.resources = resources;
    copy.objects_.reserve(objects_.size());
    // Each object picks its own clone(), so nested forms copy their lists in turn.
    for (const auto& o : objects_)
        copy.objects_.push_back(o->clone());
    return copy;
}

// Clips are not applied here; among the objects' own bounds, only a shading consults its clip.
Rect PageObjectList::bounds() const
{
    Rect r;
    for (const auto& o : objects_)
        r = r.united(o->bounds());
    return r;
}

}  // namespace qx::pdfcore
