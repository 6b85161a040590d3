// The content generator of the page-object list. Every object is written in a q ... Q block of
// its own with its clip path (in the list's space), its graphics-state dictionaries, its CTM and
// the parameters that differ from the defaults; marked content is opened and closed between the
// blocks as the objects' marks change.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "pdfcore/content_words.h"
#include "pdfcore/number_format.h"
#include "pdfcore/object_internal.h"
#include "pdfcore/page.h"
#include "pdfcore/page_object_lift.h"
#include "pdfcore/page_objects.h"

namespace qx::pdfcore {

namespace {

bool isIdentity(const Matrix& m)
{
    return m == Matrix {};
}

void appendName(std::string& out, const std::string& name)
{
    out += '/';
    out += encodePdfName(QByteArray::fromStdString(name)).toStdString();
}

// A direct object in content-stream syntax (inline property lists).
void appendObject(std::string& out, const Object& o)
{
    switch (o.type()) {
    case ObjectType::Null:
        out += "null";
        break;
    case ObjectType::Boolean:
        out += o.toBool() ? "true" : "false";
        break;
    case ObjectType::Integer:
        out += std::to_string(o.toInt());
        break;
    case ObjectType::Real:
        out += formatFloat(float(o.toReal()));
        break;
    case ObjectType::Name:
        appendName(out, o.toName());
        break;
    case ObjectType::String:
        appendLiteralString(out, o.toBytes());
        break;
    case ObjectType::Array:
        out += '[';
        for (int i = 0; i < o.size(); ++i) {
            if (i)
                out += ' ';
            appendObject(out, o.at(i));
        }
        out += ']';
        break;
    case ObjectType::Dictionary:
    case ObjectType::Stream:
        out += "<<";
        for (const std::string& k : o.keys()) {
            appendName(out, k);
            out += ' ';
            appendObject(out, o.get(k));
        }
        out += ">>";
        break;
    case ObjectType::Reference:
        out += std::to_string(o.objectNumber()) + ' ' + std::to_string(o.generation()) + " R";
        break;
    }
}

class Writer {
public:
    Writer(const Document& document, Object resources)
        : doc_(document)
        , resources_(std::move(resources))
    {}

    void list(const PageObjectList& l)
    {
        for (size_t i = 0; i < l.objects().size(); ++i) {
            const PageObject& o = *l.objects()[i];
            if (o.type() == PageObjectType::Text &&
                static_cast<const TextObject&>(o).text.renderMode >= 4) {
                if (static_cast<const TextObject&>(o).text.renderMode == 7 && writtenByClip(l, i))
                    continue;
            }
            object(o, i + 1 < l.objects().size() ? l.objects()[i + 1].get() : nullptr);
        }
        closeClips(0);
        closeMarks(0);
    }
    std::string take() { return std::move(out_); }
    // The XObject names the content draws, and whether a form among them has no resources of
    // its own (it then reads the page's).
    const std::unordered_set<std::string>& usedXObjects() const { return usedXObjects_; }
    bool formWithoutResources() const { return formWithoutResources_; }

private:
    void num(float v)
    {
        out_ += formatFloat(v);
        out_ += ' ';
    }
    // Nine significant digits, as many as the content's own numbers carry.
    void num(double v)
    {
        const double magnitude = std::abs(v);
        const int whole = magnitude < 1 ? 0 : int(std::floor(std::log10(magnitude))) + 1;
        out_ += formatReal(v, std::clamp(9 - whole, 0, 9));
        out_ += ' ';
    }
    // A Matrix in the core's float form, a PreciseMatrix in nine digits.
    template <class M> void matrix(const M& m)
    {
        num(m.a);
        num(m.b);
        num(m.c);
        num(m.d);
        num(m.e);
        num(m.f);
    }

    // The name under which `object` is found in the resources' category, adding it (under
    // `name` or, when that is taken by another object, a fresh one) when missing.
    std::string resource(const char* category, const std::string& name, const Object& object)
    {
        if (object.isNull() || resources_.isNull())
            return name;
        const std::string key = std::string(category) + '/' + name;
        // A name checked for another object does not stand for this one.
        if (auto it = checked_.find(key); it != checked_.end() &&
            (it->second == object ||
                (object.objectNumber() && it->second.objectNumber() == object.objectNumber())))
            return name;
        Object cat = resources_.get(category);
        if (cat.isNull()) {
            cat = Object::newDictionary(doc_);
            resources_.set(category, cat);
        }
        const Object present = cat.get(name);
        if (present.isNull() || present == object ||
            (present.objectNumber() && present.objectNumber() == object.objectNumber())) {
            if (present.isNull())
                cat.set(name, object);
            checked_[key] = object;
            return name;
        }
        for (int i = 1;; ++i) {
            const std::string fresh = name + "_" + std::to_string(i);
            const Object there = cat.get(fresh);
            if (there.isNull())
                cat.set(fresh, object);
            if (there.isNull() || there == object) {
                checked_[std::string(category) + '/' + fresh] = object;
                return fresh;
            }
        }
    }

    std::string xobject(const std::string& name, const Object& object)
    {
        std::string used = resource("XObject", name, object);
        usedXObjects_.insert(used);
        return used;
    }

    void closeMarks(size_t keep)
    {
        while (open_.size() > keep) {
            out_ += "EMC\n";
            open_.pop_back();
        }
    }
    void openMark(const ContentMark& m)
    {
        appendName(out_, m.tag);
        if (m.properties.isNull()) {
            out_ += " BMC\n";
        } else {
            out_ += ' ';
            appendObject(out_, m.properties);
            out_ += " BDC\n";
        }
    }
    // Opens the first `count` marks of `wanted` (closing those open that differ).
    void marks(const std::vector<ContentMark>& wanted, size_t count)
    {
        size_t common = 0;
        while (common < open_.size() && common < count && open_[common] == wanted[common])
            ++common;
        closeMarks(common);
        for (size_t i = common; i < count; ++i) {
            openMark(wanted[i]);
            open_.push_back(wanted[i]);
        }
    }

    // How many of the object's marks it shares with the marks open before it or with the next
    // object: the others are its own.
    size_t sharedMarks(const PageObject& o, const PageObject* next) const
    {
        size_t before = 0;
        while (before < open_.size() && before < o.marks.size() && open_[before] == o.marks[before])
            ++before;
        size_t after = 0;
        if (next)
            while (after < next->marks.size() && after < o.marks.size() &&
                next->marks[after] == o.marks[after])
                ++after;
        return std::max(before, after);
    }

    void path(const PathData& p)
    {
        for (const PathSegment& s : p.segments) {
            switch (s.kind) {
            case PathSegment::MoveTo:
                num(s.p[0].x);
                num(s.p[0].y);
                out_ += "m\n";
                break;
            case PathSegment::LineTo:
                num(s.p[0].x);
                num(s.p[0].y);
                out_ += "l\n";
                break;
            case PathSegment::CurveTo:
                for (const Point& q : s.p) {
                    num(q.x);
                    num(q.y);
                }
                out_ += "c\n";
                break;
            case PathSegment::Close:
                out_ += "h\n";
                break;
            case PathSegment::Rectangle:
                num(s.p[0].x);
                num(s.p[0].y);
                num(s.p[1].x);
                num(s.p[1].y);
                out_ += "re\n";
                break;
            }
        }
    }

    void color(const Color& c, bool stroke)
    {
        if (c.space.empty()) {
            for (float v : c.components)
                num(v);
            const size_t n = c.components.size();
            out_ += n == 4 ? (stroke ? "K\n" : "k\n")
                : n == 3   ? (stroke ? "RG\n" : "rg\n")
                           : (stroke ? "G\n" : "g\n");
            return;
        }
        appendName(out_, c.space);
        out_ += stroke ? " CS\n" : " cs\n";
        if (!c.hasComponents)
            return;
        for (float v : c.components)
            num(v);
        if (!c.pattern.empty()) {
            appendName(out_, c.pattern);
            out_ += ' ';
        }
        out_ += stroke ? "SCN\n" : "scn\n";
    }

    void graph(const GraphState& g, bool all)
    {
        const GraphState d;
        if (all || g.lineWidth != d.lineWidth) {
            num(g.lineWidth);
            out_ += "w\n";
        }
        if (all || g.lineCap != d.lineCap)
            out_ += std::to_string(g.lineCap) + " J\n";
        if (all || g.lineJoin != d.lineJoin)
            out_ += std::to_string(g.lineJoin) + " j\n";
        if (all || g.miterLimit != d.miterLimit) {
            num(g.miterLimit);
            out_ += "M\n";
        }
        if (all || !g.dash.empty() || g.dashPhase != 0) {
            out_ += '[';
            for (size_t i = 0; i < g.dash.size(); ++i) {
                if (i)
                    out_ += ' ';
                out_ += formatFloat(g.dash[i]);
            }
            out_ += "] ";
            num(g.dashPhase);
            out_ += "d\n";
        }
        if (!g.renderingIntent.empty()) {
            appendName(out_, g.renderingIntent);
            out_ += " ri\n";
        }
        if (g.flatness != 0) {
            num(g.flatness);
            out_ += "i\n";
        }
    }

    // The text state and the shown pieces of a text object, inside BT ... ET.
    void textBody(const TextObject& t, const Matrix& tm, int renderMode)
    {
        const TextState& s = t.text;
        const Object fontDict = s.font ? s.font->dictionary() : Object();
        appendName(out_, resource("Font", s.fontName, fontDict));
        out_ += ' ';
        num(s.fontSize);
        out_ += "Tf\n";
        if (s.charSpace != 0) {
            num(s.charSpace);
            out_ += "Tc\n";
        }
        if (s.wordSpace != 0) {
            num(s.wordSpace);
            out_ += "Tw\n";
        }
        if (s.horizontalScale != 100) {
            num(s.horizontalScale);
            out_ += "Tz\n";
        }
        if (s.leading != 0) {
            num(s.leading);
            out_ += "TL\n";
        }
        if (s.rise != 0) {
            num(s.rise);
            out_ += "Ts\n";
        }
        if (renderMode != 0)
            out_ += std::to_string(renderMode) + " Tr\n";
        matrix(tm);
        out_ += "Tm\n";
        if (t.pieces.size() == 1 && !t.pieces[0].isAdjustment) {
            appendLiteralString(out_, t.pieces[0].codes);
            out_ += " Tj\n";
            return;
        }
        out_ += '[';
        for (const TextPiece& p : t.pieces) {
            if (p.isAdjustment) {
                out_ += formatFloat(p.adjustment);
                out_ += ' ';
            } else {
                appendLiteralString(out_, p.codes);
            }
        }
        out_ += "] TJ\n";
    }

    // One clip entry, inside the q of its level.
    void clipEntry(const ClipEntry& e)
    {
        if (!e.texts.empty()) {
            out_ += "BT\n";
            for (const auto& t : e.texts)
                textBody(*t, Matrix::concat(t->textMatrix, t->ctm), 7);
            out_ += "ET\n";
            return;
        }
        if (e.path.isEmpty())
            return;
        PathData p = e.path;
        p.transform(e.ctm);
        path(p);
        out_ += e.evenOdd ? "W* n\n" : "W n\n";
    }

    // Clip levels: each entry of the clip path is set once, in a q of its own, for all the
    // objects that follow under it.
    void closeClips(size_t keep)
    {
        while (clips_.size() > keep) {
            out_ += "Q\n";
            clips_.pop_back();
        }
    }
    void clips(const ClipPath& c)
    {
        const auto& wanted = c.entries();
        size_t common = 0;
        while (common < clips_.size() && common < wanted.size() &&
            clips_[common] == wanted[common].get())
            ++common;
        closeClips(common);
        for (size_t i = common; i < wanted.size(); ++i) {
            out_ += "q\n";
            clipEntry(*wanted[i]);
            clips_.push_back(wanted[i].get());
        }
    }

    // A text object drawn only to clip (render mode 7) that a later object's clip holds: the
    // clip level writes it.
    static bool sameText(const TextObject& a, const TextObject& b)
    {
        if (!(a.textMatrix == b.textMatrix) || !(a.ctm == b.ctm) ||
            a.text.fontName != b.text.fontName || a.text.fontSize != b.text.fontSize ||
            a.pieces.size() != b.pieces.size())
            return false;
        for (size_t i = 0; i < a.pieces.size(); ++i)
            if (a.pieces[i].codes != b.pieces[i].codes ||
                a.pieces[i].adjustment != b.pieces[i].adjustment ||
                a.pieces[i].isAdjustment != b.pieces[i].isAdjustment)
                return false;
        return true;
    }
    bool writtenByClip(const PageObjectList& l, size_t index) const
    {
        const auto& t = static_cast<const TextObject&>(*l.objects()[index]);
        const std::vector<ClipPath::Entry>* last = nullptr;
        for (size_t j = index + 1; j < l.objects().size(); ++j) {
            const auto& entries = l.objects()[j]->clip.entries();
            if (last && entries == *last)
                continue;
            last = &entries;
            for (const auto& e : entries)
                for (const auto& ct : e->texts)
                    if (sameText(*ct, t))
                        return true;
        }
        return false;
    }

    void object(const PageObject& o, const PageObject* next)
    {
        // The marks a text object alone has (an /ActualText span) go inside its BT ... ET, where
        // the text state they read is set.
        const size_t shared =
            o.type() == PageObjectType::Text ? sharedMarks(o, next) : o.marks.size();
        marks(o.marks, shared);
        clips(o.clip);
        out_ += "q\n";
        Matrix current;
        for (const ExtGStateUse& u : o.general.extGStates) {
            if (u.hasSoftMask && !(u.ctm == current)) {
                matrix(Matrix::concat(u.ctm, current.inverted()));
                out_ += "cm\n";
                current = u.ctm;
            }
            appendName(out_, resource("ExtGState", u.name, u.dictionary));
            out_ += " gs\n";
        }
        if (isIdentity(current) && o.readCtm.roundsTo(o.ctm)) {
            if (!isIdentity(o.ctm)) {
                matrix(o.readCtm);
                out_ += "cm\n";
            }
        } else if (!(o.ctm == current)) {
            matrix(isIdentity(current) ? o.ctm : Matrix::concat(o.ctm, current.inverted()));
            out_ += "cm\n";
        }
        graph(o.graph, !o.general.extGStates.empty());
        const Color defaultColor;
        if (!(o.color.fill == defaultColor))
            color(o.color.fill, false);
        if (!(o.color.stroke == defaultColor))
            color(o.color.stroke, true);
        switch (o.type()) {
        case PageObjectType::Text: {
            const auto& t = static_cast<const TextObject&>(o);
            out_ += "BT\n";
            for (size_t m = shared; m < o.marks.size(); ++m)
                openMark(o.marks[m]);
            // A clipping mode draws as its painting mode; the clip it sets is a level of its own.
            textBody(t, t.textMatrix,
                t.text.renderMode >= 4 && t.text.renderMode < 7 ? t.text.renderMode - 4
                                                                : t.text.renderMode);
            for (size_t m = shared; m < o.marks.size(); ++m)
                out_ += "EMC\n";
            out_ += "ET\n";
            break;
        }
        case PageObjectType::Path: {
            const auto& p = static_cast<const PathObject&>(o);
            path(p.path);
            if (p.fill == PathObject::NonZero)
                out_ += p.stroke ? "B\n" : "f\n";
            else if (p.fill == PathObject::EvenOdd)
                out_ += p.stroke ? "B*\n" : "f*\n";
            else
                out_ += p.stroke ? "S\n" : "n\n";
            break;
        }
        case PageObjectType::Image: {
            const auto& i = static_cast<const ImageObject&>(o);
            if (i.inlineImage && !i.inlineImage->image) {
                out_ += "BI ";
                out_ += i.inlineImage->dictionary.toStdString();
                out_ += " ID ";
                out_.append(i.inlineImage->data.constData(), size_t(i.inlineImage->data.size()));
                out_ += "\nEI\n";
            } else if (i.inlineImage) {
                appendName(out_, xobject("Im", imageXObject(*i.inlineImage)));
                out_ += " Do\n";
            } else {
                appendName(out_, xobject(i.name, i.xobject));
                out_ += " Do\n";
            }
            break;
        }
        case PageObjectType::Shading: {
            const auto& s = static_cast<const ShadingObject&>(o);
            appendName(out_, resource("Shading", s.name, s.shading));
            out_ += " sh\n";
            break;
        }
        case PageObjectType::Form: {
            const auto& f = static_cast<const FormObject&>(o);
            if (!f.form.get("Resources").isDictionary())
                formWithoutResources_ = true;
            appendName(out_, xobject(f.name, f.form));
            out_ += " Do\n";
            break;
        }
        }
        out_ += "Q\n";
    }

    // An image XObject for an inline image the inline syntax cannot hold, made once per image.
    Object imageXObject(const InlineImage& image)
    {
        auto it = images_.find(image.image.get());
        if (it != images_.end())
            return it->second;
        auto core = detail::coreOf(doc_);
        detail::DocLock lock(core);
        fz_image* raw = image.image.get();
        pdf_obj* ref =
            detail::guarded([&](fz_context* ctx) { return pdf_add_image(ctx, lock.doc(), raw); });
        Object o = detail::ObjectAccess::adopt(ref, core);
        images_.emplace(raw, o);
        return o;
    }

    Document doc_;
    Object resources_;
    std::string out_;
    std::vector<ContentMark> open_;
    std::vector<const ClipEntry*> clips_;
    std::unordered_map<std::string, Object> checked_;
    std::unordered_set<std::string> usedXObjects_;
    bool formWithoutResources_ = false;
    std::unordered_map<const fz_image*, Object> images_;
};

}  // namespace

QByteArray generateContent(const PageObjectList& list, const Document& document)
{
    Writer w(document, list.resources);
    w.list(list);
    return QByteArray::fromStdString(w.take());
}

namespace {

// Whether another page's resources are, or hold, these dictionaries.
bool sharedWithOtherPage(
    const Document& document, int pageIndex, const Object& resources, const Object& xobjects)
{
    const int resourcesNumber = resources.objectNumber();
    const int xobjectsNumber = xobjects.objectNumber();
    if (!resourcesNumber && !xobjectsNumber)
        return false;
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i == pageIndex)
            continue;
        const Object other = pageDictionary(document, i).get("Resources");
        if (resourcesNumber && other.objectNumber() == resourcesNumber)
            return true;
        const Object otherX = other.get("XObject");
        if (xobjectsNumber && otherX.objectNumber() == xobjectsNumber)
            return true;
    }
    return false;
}

// Takes out of the page's own resources the XObjects its content no longer draws; resources
// another page shares, inherited ones and those a form without resources may read stay.
void dropUnusedXObjects(const Document& document, int pageIndex, const Object& page,
    const Object& resources, const std::unordered_set<std::string>& used, bool formWithoutResources)
{
    if (formWithoutResources || !page.contains("Resources"))
        return;
    const Object own = page.get("Resources");
    if (!(own == resources) || !own.isDictionary())
        return;
    Object xobjects = own.get("XObject");
    if (!xobjects.isDictionary() || sharedWithOtherPage(document, pageIndex, own, xobjects))
        return;
    for (const std::string& key : xobjects.keys())
        if (!used.count(key))
            xobjects.remove(key);
}

}  // namespace

void writePageObjects(const Document& document, int pageIndex, const PageObjectList& lifted)
{
    PageObjectList restored;
    if (detail::holdsLiftedObjects(lifted))
        restored = detail::restoreLiftedForms(document, pageIndex, lifted);
    const PageObjectList& list = detail::holdsLiftedObjects(lifted) ? restored : lifted;
    Object page = pageDictionary(document, pageIndex);
    Object resources = list.resources;
    if (resources.isNull()) {
        resources = Object::newDictionary(document);
        page.set("Resources", resources);
    }
    Writer w(document, resources);
    w.list(list);
    page.set("Contents", Object::newStream(document, QByteArray::fromStdString(w.take())));
    dropUnusedXObjects(
        document, pageIndex, page, resources, w.usedXObjects(), w.formWithoutResources());
}

void writeFormObjects(const Document& document, const Object& form, const PageObjectList& list)
{
    Object stream = form;
    stream.writeStream(generateContent(list, document));
}

}  // namespace qx::pdfcore
