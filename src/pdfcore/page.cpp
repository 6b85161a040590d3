/*
 * Reads page attributes, boxes and rotation with inheritance along /Parent, lists the pages of a
 * document, and inserts, deletes, moves, reorders and copies them. Edits of the page tree hold the
 * document lock, run repairPageTree so that /Count and /Parent can be relied on, and make
 * core.pageTree forget what it knows before /Kids changes. Containers filled inside MuPDF error
 * frames are declared outside them, because a MuPDF error is a long jump that skips destructors.
 * Deleting ends by clearing links to the lost pages; copying leaves annotations for last, when the
 * set of copied pages is known.
 */
#include "pdfcore/page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "pdfcore/object_copier.h"
#include "pdfcore/object_internal.h"

namespace qx::pdfcore {

using detail::DocLock;
using detail::guarded;
using detail::ObjectAccess;

namespace {

const char* boxKey(PageBox box)
{
    switch (box) {
    case PageBox::Media:
        return "MediaBox";
    case PageBox::Crop:
        return "CropBox";
    case PageBox::Bleed:
        return "BleedBox";
    case PageBox::Trim:
        return "TrimBox";
    case PageBox::Art:
        return "ArtBox";
    }
    // Reached by a value outside the enumeration; the cases above cover the named boxes.
    return "MediaBox";
}

// allowEnd admits the index just past the last page, which is a place to insert but not a page to
// read. With 5 pages, reading takes 0 to 4 and inserting 0 to 5; in an empty document nothing but
// inserting at 0 passes.
void checkIndex(const Document& document, int index, bool allowEnd = false)
{
    const int n = document.pageCount();
    if (index < 0 || index > n || (index == n && !allowEnd))
        throw PdfError(Status::InvalidArgument,
            QStringLiteral("page index %1 out of range (%2 pages)").arg(index).arg(n));
}

// The four numbers of a rectangle array, under the lock the caller holds (inside guarded()).
struct RectNumbers {
    // Stays false until four numbers have been read, so a partly filled v is never taken for a
    // rectangle.
    bool ok = false;
    double v[4] = {};
};

RectNumbers rectNumbers(fz_context* ctx, pdf_obj* array)
{
    RectNumbers out;
    if (!pdf_is_array(ctx, array) || pdf_array_len(ctx, array) != 4)
        return out;
    for (int i = 0; i < 4; ++i) {
        pdf_obj* e = pdf_array_get(ctx, array, i);
        // Integers and reals need different calls. Anything else, such as a name or a null,
        // rejects the whole rectangle instead of counting as 0.
        if (pdf_is_int(ctx, e))
            out.v[i] = static_cast<double>(pdf_to_int64(ctx, e));
        else if (pdf_is_real(ctx, e))
            out.v[i] = pdf_to_real(ctx, e);
        else
            return out;
    }
    out.ok = true;
    return out;
}

// Turns the four numbers into an ordered rectangle, or into nothing when they are missing, not
// finite or enclose no area, so callers have a single test for using their fallback. A PDF
// rectangle may name any two opposite corners: [612 792 0 0] becomes 0, 0, 612, 792.
std::optional<Rect> rectOf(const RectNumbers& n)
{
    if (!n.ok)
        return std::nullopt;
    const double* v = n.v;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(v[i]))
            return std::nullopt;
    Rect r {float(std::min(v[0], v[2])), float(std::min(v[1], v[3])), float(std::max(v[0], v[2])),
        float(std::max(v[1], v[3]))};
    if (r.isEmpty())
        return std::nullopt;
    return r;
}

// The value of `key` on the page or the nearest page tree node above it that has one (a null
// value counts as none); borrowed, under the lock the caller holds (inside guarded()). The
// /Parent chain is walked however long it is; a node met twice ends it.
pdf_obj* inheritedValue(fz_context* ctx, pdf_obj* page, const char* key)
{
    pdf_obj* found = nullptr;
    int marked = 0;
    // fz_try is built on setjmp, so locals changed inside it need fz_var to hold their current
    // values in the always block and after an error.
    fz_var(found);
    fz_var(marked);
    fz_try(ctx)
    {
        // pdf_mark_obj reports a node that is already marked, which is how a loop in /Parent ends
        // the walk. Such a node is not counted in `marked`, so the clean-up takes off exactly the
        // marks set here.
        for (pdf_obj* node = page; pdf_is_dict(ctx, node) && !pdf_mark_obj(ctx, node);
             node = pdf_dict_get(ctx, node, PDF_NAME(Parent))) {
            ++marked;
            pdf_obj* v = pdf_dict_gets(ctx, node, key);
            pdf_obj* value = pdf_resolve_indirect_chain(ctx, v);
            if (value && value != PDF_NULL) {
                // The entry is returned as it stands in the node, not resolved: a /Resources given
                // by reference stays a reference, and a copier can then share its copy between
                // pages.
                found = v;
                break;
            }
        }
    }
    fz_always(ctx)
    {
        // Repeats the walk from the page for the number of nodes marked, after an error as well. A
        // mark left behind would make a later walk stop early at that node.
        pdf_obj* node = page;
        for (int i = 0; i < marked; ++i, node = pdf_dict_get(ctx, node, PDF_NAME(Parent)))
            pdf_unmark_obj(ctx, node);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return found;
}

Object rectArray(const Document& d, const Rect& r)
{
    return Object::realArray(d, {r.x0, r.y0, r.x1, r.y1});
}

// Works out a box in two stages: the raw numbers are read under the lock in one guarded call, then
// the fallbacks are applied without MuPDF. /MediaBox and /CropBox are inherited, while the bleed,
// trim and art boxes are looked up on the page alone. A null page handle skips the reading and
// ends with the default size.
Rect boxOf(const Object& page, PageBox box)
{
    struct Boxes {
        RectNumbers media, crop, own;
    };
    Boxes b;
    if (pdf_obj* p = ObjectAccess::raw(page)) {
        const detail::ObjectGuard lock(page);
        b = guarded([&](fz_context* ctx) {
            Boxes out;
            out.media = rectNumbers(ctx, inheritedValue(ctx, p, "MediaBox"));
            if (box != PageBox::Media)
                out.crop = rectNumbers(ctx, inheritedValue(ctx, p, "CropBox"));
            if (box != PageBox::Media && box != PageBox::Crop)
                out.own = rectNumbers(ctx, pdf_dict_gets(ctx, p, boxKey(box)));
            return out;
        });
    }
    // The size used when no usable /MediaBox is found, in points of 1/72 inch: 8.5 by 11 inches.
    const Rect letter {0, 0, 612, 792};
    const Rect media = rectOf(b.media).value_or(letter);
    if (box == PageBox::Media)
        return media;
    // Cuts a box down to the media box. With media 0, 0, 600, 800 a crop box of 0, 0, 700, 500
    // becomes 0, 0, 600, 500; one that lies wholly outside leaves an empty rectangle and gives way
    // to the fallback.
    auto clip = [&](const Rect& r, const Rect& fallback) {
        const Rect c = r.intersected(media);
        return c.isEmpty() ? fallback : c;
    };
    const std::optional<Rect> crop0 = rectOf(b.crop);
    const Rect crop = crop0 ? clip(*crop0, media) : media;
    if (box == PageBox::Crop)
        return crop;
    const std::optional<Rect> r = rectOf(b.own);
    // The crop box is the fallback here, not the limit: a trim box that reaches past the crop box
    // is cut at the media box.
    return r ? clip(*r, crop) : crop;
}

// The object copier of one copy operation: pages come over only as the pages copied, so a
// reference to another page of the source stays out (and is filled in when that page is
// copied later in the same operation).
class PageGraphCopier : public ObjectCopier {
public:
    using ObjectCopier::ObjectCopier;

protected:
    bool accepts(Object object) override { return !object.get("Type").isName("Page"); }
};

// Carries the state of one copy operation. copyPage() runs for each wanted page, then
// copyAnnotations() once at the end: destinations are resolved through pageMap_, so a link to a
// page that is copied later would be lost if annotations were done page by page.
class PageCopier {
public:
    PageCopier(const Document& target, const Document& source)
        : target_(target)
        , source_(source)
        , copier_(target)
    {}

    Object graft(const Object& v) { return copier_.copy(v); }

    // Copies source page `srcIndex` into the target's page tree at `at`: its contents,
    // resources and boxes (inherited ones included), not its annotations (copyAnnotations).
    void copyPage(int srcIndex, int at)
    {
        // The entries a page takes along. /Parent is absent because insertPage() sets it to the
        // node in the target, and /Annots because copyAnnotations() builds it.
        static const char* const keys[] = {"Contents", "Resources", "MediaBox", "CropBox",
            "BleedBox", "TrimBox", "ArtBox", "Rotate", "UserUnit", "Group"};
        const Object src = pageDictionary(source_, srcIndex);
        Object page = Object::newDictionary(target_);
        page.set("Type", Object::name("Page"));
        for (const char* key : keys) {
            // Inherited values are written into the new page itself, since the nodes above it in
            // the target do not carry the source's values.
            const Object v = inheritedPageAttribute(src, key);
            if (!v.isNull())
                page.set(key, copier_.copy(v));
        }
        // The page has to be an indirect object before insertPage(), which refuses a direct one,
        // and before map(), which needs its number.
        page = Object::addIndirect(target_, page);
        insertPage(target_, at, page);
        // Mapping comes after the contents were copied and fills the references to this page that
        // were left out until now. When a page is copied twice, say object 12 first as 40 and then
        // as 57, the mapping stays at 40.
        if (src.isIndirect() && !copier_.mapped(src.objectNumber()))
            copier_.map(src.objectNumber(), page.objectNumber());
        addPage(srcIndex, page);
    }

    void addPage(int srcIndex, const Object& targetPage)
    {
        pageMap_.emplace(srcIndex, targetPage);  // the first copy of a page wins
        copied_.push_back({pageDictionary(source_, srcIndex), targetPage});
    }

    void copyAnnotations()
    {
        // Reserve every target annotation first so that /Popup, /IRT and /Parent links among
        // them can be mapped.
        for (auto& [src, dst] : copied_) {
            const Object annots = src.get("Annots");
            for (int i = 0; i < annots.size(); ++i) {
                const Object a = annots.at(i);
                // A direct annotation has no object number, so no link can name it and nothing
                // needs reserving; the second pass creates its copy.
                if (a.isIndirect() && a.isDictionary() && !annotMap_.count(a.objectNumber()))
                    annotMap_.emplace(a.objectNumber(),
                        Object::addIndirect(target_, Object::newDictionary(target_)));
            }
        }
        std::set<int> done;
        for (auto& [src, dst] : copied_) {
            const Object annots = src.get("Annots");
            if (!annots.isArray())
                continue;
            Object out = Object::newArray(target_, annots.size());
            for (int i = 0; i < annots.size(); ++i) {
                const Object a = annots.at(i);
                // Entries that are no dictionaries are left out, so the new array may be shorter
                // than the source's.
                if (!a.isDictionary())
                    continue;
                Object copy;
                if (a.isIndirect()) {
                    // The first pass reserved an object for each indirect dictionary in these
                    // arrays, so at() finds one. `done` keeps an annotation listed more than once
                    // from being filled again.
                    copy = annotMap_.at(a.objectNumber());
                    if (done.insert(a.objectNumber()).second)
                        copyAnnotation(a, copy, dst);
                } else {
                    copy = Object::addIndirect(target_, Object::newDictionary(target_));
                    copyAnnotation(a, copy, dst);
                }
                out.append(copy);
            }
            dst.set("Annots", out);
        }
    }

private:
    struct CopiedPage {
        Object src, dst;
    };

    // A destination array with its page mapped; null when the page was not copied.
    Object mapDestination(const Object& dest)
    {
        // A destination given by name or string holds no page reference and is carried over
        // unchanged; other kinds that are not arrays give null.
        if (!dest.isArray())
            return dest.isName() || dest.isString() ? graft(dest) : Object();
        const Object first = dest.at(0);
        // An integer in first place is a page number rather than a page object, so there is
        // nothing to look up in pageMap_.
        if (first.isInteger())
            return graft(dest);
        const int index = pageIndexOf(source_, first);
        auto it = pageMap_.find(index);
        if (index < 0 || it == pageMap_.end())
            return {};
        Object out = Object::newArray(target_, dest.size());
        // Just the first element is replaced; the view and its coordinates follow as they are. If
        // source page 3 became object 90, [page 3, /XYZ, 0, 700, 0] turns into [90 0 R, /XYZ, 0,
        // 700, 0].
        out.append(it->second);
        for (int i = 1; i < dest.size(); ++i)
            out.append(graft(dest.at(i)));
        return out;
    }

    // Copies an action dictionary and follows its /Next actions by recursion. The depth limit ends
    // a /Next chain that leads back to itself: depths 0 to 32 are copied, the next one yields null
    // and is left out by its caller.
    Object mapAction(const Object& action, int depth = 0)
    {
        if (!action.isDictionary() || depth > 32)
            return {};
        Object out = Object::newDictionary(target_);
        for (const std::string& key : action.keys()) {
            const Object v = action.get(key);
            Object mapped;
            if (key == "D" && action.get("S").isName("GoTo")) {
                mapped = mapDestination(v);
                // A go-to action whose page did not come over yields null as a whole, including
                // any /Next it has, so the caller leaves the action out.
                if (mapped.isNull())
                    return {};
            } else if (key == "Next") {
                if (v.isArray()) {
                    mapped = Object::newArray(target_, v.size());
                    for (int i = 0; i < v.size(); ++i) {
                        // Follow-up actions in an array are judged one by one: one that maps to
                        // null is left out and the others keep their order.
                        Object n = mapAction(v.at(i), depth + 1);
                        if (!n.isNull())
                            mapped.append(n);
                    }
                } else {
                    mapped = mapAction(v, depth + 1);
                }
                if (mapped.isNull())
                    continue;
            } else {
                mapped = graft(v);
            }
            out.set(key, mapped);
        }
        return out;
    }

    // Finds the reserved copy of a linked annotation. Links to annotations outside the copied
    // pages give null, which makes copyAnnotation() leave the key out.
    Object mapAnnotationLink(const Object& v)
    {
        if (!v.isIndirect())
            return {};
        auto it = annotMap_.find(v.objectNumber());
        return it == annotMap_.end() ? Object() : it->second;
    }

    // Fills the reserved target dictionary key by key. Links to pages, annotations and actions are
    // translated with the maps of this class; the rest goes through the shared copier, so an
    // object used by several annotations is copied once.
    void copyAnnotation(const Object& src, Object& dst, const Object& page)
    {
        const bool widget = src.get("Subtype").isName("Widget");
        for (const std::string& key : src.keys()) {
            const Object v = src.get(key);
            Object mapped;
            if (key == "P") {
                mapped = page;
            } else if (key == "Popup" || key == "IRT" || (key == "Parent" && !widget)) {
                // Outside widgets, /Parent links a pop-up to its annotation, so it is treated like
                // /Popup. For a widget it leads to the form field above it.
                mapped = mapAnnotationLink(v);
            } else if (key == "Parent") {
                continue;  // field hierarchy: flattened below
            } else if (key == "Dest") {
                mapped = mapDestination(v);
            } else if (key == "A") {
                mapped = mapAction(v);
            } else if (key == "AA" && v.isDictionary()) {
                mapped = Object::newDictionary(target_);
                for (const std::string& trigger : v.keys()) {
                    Object act = mapAction(v.get(trigger));
                    // A trigger whose action maps to null is left out while the remaining triggers
                    // stay.
                    if (!act.isNull())
                        mapped.set(trigger, act);
                }
            } else {
                mapped = graft(v);
            }
            if (!mapped.isNull())
                dst.set(key, mapped);
        }
        // Runs after the widget's own entries are in place, because adoptField() takes from an
        // ancestor just what dst does not contain yet.
        if (widget)
            adoptField(src, dst);
    }

    // Makes a copied widget a top-level field of the target form: the inheritable field entries
    // and the fully qualified name of its ancestors move onto it.
    void adoptField(const Object& src, Object& dst)
    {
        static const char* const inheritable[] = {
            "FT", "Ff", "V", "DV", "DA", "Q", "Opt", "MaxLen", "TU", "TI"};
        // The name is built from the widget upwards, each ancestor's /T going in front. A widget
        // "zip" under "address" under "customer" becomes "customer.address.zip"; a level without
        // /T adds neither text nor a dot.
        QString name = src.get("T").toText();
        Object parent = src.get("Parent");
        std::set<int> seen;
        // `seen` ends the climb when an indirect ancestor comes up again, and its size caps the
        // climb at 64 indirect ancestors.
        while (parent.isDictionary() &&
            (!parent.isIndirect() || seen.insert(parent.objectNumber()).second) &&
            seen.size() < 64) {
            // The climb goes from near to far and an entry already present stays, so the nearest
            // ancestor's value wins, as in field inheritance.
            for (const char* key : inheritable)
                if (!dst.contains(key) && parent.contains(key))
                    dst.set(key, graft(parent.get(key)));
            const QString t = parent.get("T").toText();
            if (!t.isEmpty())
                name = name.isEmpty() ? t : t + QLatin1Char('.') + name;
            parent = parent.get("Parent");
        }
        // Replaces the partial name copied from the widget: as a top-level field it has no
        // ancestors left to supply the rest.
        if (!name.isEmpty())
            dst.set("T", Object::textString(name));
        if (!dst.contains("FT"))
            return;  // not a field after all
        // The target's form is created on first need, with the source form's defaults. A form that
        // exists already keeps its own, since the defaults are copied in this branch alone.
        Object root = catalog(target_);
        Object form = root.get("AcroForm");
        if (!form.isDictionary()) {
            form = Object::addIndirect(target_, Object::newDictionary(target_));
            root.set("AcroForm", form);
            const Object srcForm = catalog(source_).get("AcroForm");
            for (const char* key : {"DR", "DA", "Q", "NeedAppearances"})
                if (srcForm.contains(key))
                    form.set(key, graft(srcForm.get(key)));
        }
        Object fields = form.get("Fields");
        if (!fields.isArray()) {
            fields = Object::newArray(target_);
            form.set("Fields", fields);
        }
        fields.append(dst);
    }

    Document target_, source_;
    PageGraphCopier copier_;
    std::unordered_map<int, Object> pageMap_;   // source page index -> target page
    std::unordered_map<int, Object> annotMap_;  // source annotation number -> target annotation
    std::vector<CopiedPage> copied_;
};

}  // namespace

Object pageDictionary(const Document& document, int index)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    checkIndex(document, index);
    // The look-up lends its pointer, so a reference is taken here under the lock, and adopt()
    // hands exactly that reference to the returned Object.
    pdf_obj* page = guarded(
        [&](fz_context* ctx) {
            return pdf_keep_obj(ctx, detail::lookupPageObject(ctx, l.core(), index));
        },
        Status::Damaged);
    return ObjectAccess::adopt(page, core);
}

int pageIndexOf(const Document& document, const Object& page)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    // Object numbers have meaning within one document, so a page of another one could match by
    // accident; a direct object has no number to look up.
    if (ObjectAccess::core(page) != core || !page.isIndirect())
        return -1;
    // MuPDF answers 0 for a dictionary that hangs in no page tree.
    if (!page.get("Parent").isDictionary())
        return -1;
    pdf_obj* p = ObjectAccess::raw(page);
    int index = -1;
    // A failed look-up is an ordinary answer here: it gives -1, as for any object that is not in
    // the page tree, and does not throw.
    if (!detail::tryGuarded(
            [&](fz_context* ctx) { index = detail::lookupPageNumber(ctx, l.core(), p); }))
        return -1;
    return index;
}

// Gives the attribute as found on the page or above it, still a reference if the entry is one. A
// null page handle and an attribute found nowhere both give a null Object. The reference is taken
// while the lock is held, because inheritedValue() just borrows the value.
Object inheritedPageAttribute(const Object& page, std::string_view key)
{
    pdf_obj* start = ObjectAccess::raw(page);
    if (!start)
        return {};
    const detail::ObjectGuard lock(page);
    const std::string k(key);
    pdf_obj* found = guarded(
        [&](fz_context* ctx) { return pdf_keep_obj(ctx, inheritedValue(ctx, start, k.c_str())); });
    return ObjectAccess::adopt(found, ObjectAccess::core(page));
}

Object pageResources(const Document& document, int index)
{
    return inheritedPageAttribute(pageDictionary(document, index), "Resources");
}

Rect pageBox(const Document& document, int index, PageBox box)
{
    return boxOf(pageDictionary(document, index), box);
}

void setPageBox(const Document& document, int index, PageBox box, const Rect& rect)
{
    if (rect.isEmpty() || !std::isfinite(rect.x0) || !std::isfinite(rect.y0) ||
        !std::isfinite(rect.x1) || !std::isfinite(rect.y1))
        throw PdfError(Status::InvalidArgument, std::string("empty or invalid page box"));
    // The box is written to the page's own dictionary, where it hides an inherited one; the value
    // on the tree node stays for the other pages.
    pageDictionary(document, index).set(boxKey(box), rectArray(document, rect));
}

int pageRotation(const Document& document, int index)
{
    return pageRotationOf(pageDictionary(document, index));
}

Rect pageBoxOf(const Object& page, PageBox box)
{
    return boxOf(page, box);
}

namespace {

// Page dictionaries under `node` in order, into `out` (which has room for `limit`).
void collectPages(fz_context* ctx, pdf_obj* node, pdf_cycle_list* up, std::vector<pdf_obj*>& out,
    size_t limit, int depth)
{
    // The cycle list links this call to those above it, so it detects a node that is its own
    // ancestor. The walk then returns without an error; pageDictionaries() compares the number of
    // pages found with the count afterwards.
    pdf_cycle_list here;
    if (depth > 64 || pdf_cycle(ctx, &here, up, node))
        return;
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids)) {
        // `limit` matches the space the caller reserved, so push_back does not allocate inside the
        // MuPDF error frame.
        if (out.size() < limit)
            out.push_back(node);
        return;
    }
    const int n = pdf_array_len(ctx, kids);
    for (int i = 0; i < n && out.size() < limit; ++i)
        collectPages(ctx, pdf_array_get(ctx, kids, i), &here, out, limit, depth + 1);
}

}  // namespace

TransientPageReader::TransientPageReader(const Document& document)
    : document_(document)
{
    count_ = document_.isNull() ? 0 : document_.pageCount();
}

TransientPageReader::~TransientPageReader() = default;

// Resumes a depth-first walk kept in stack_ between calls and appends up to `count` pages to
// `out`. The result is false once the end has been seen, and also after a failure, which adds
// nothing to `out` and makes later calls return false at once. With 10 pages and batches of 5, the
// first two calls return true and the third adds nothing and returns false.
bool TransientPageReader::next(int count, std::vector<Object>& out)
{
    if (failed_ || document_.isNull())
        return false;
    auto core = detail::coreOf(document_);
    DocLock l(core);
    std::vector<pdf_obj*> found;  // each held, adopted below
    found.reserve(size_t(std::max(0, count)));
    bool done = false;
    const bool ok = detail::tryGuarded([&](fz_context* ctx) {
        pdf_document* doc = l.doc();
        const int objects = pdf_xref_len(ctx, doc);
        // A kid as a held dictionary: one MuPDF holds already, else one read from the file for
        // this look alone.
        auto load = [&](pdf_obj* ref) -> pdf_obj* {
            if (!pdf_is_indirect(ctx, ref))
                return pdf_keep_obj(ctx, ref);
            const int num = pdf_to_num(ctx, ref);
            if (num <= 0 || num >= objects)
                return nullptr;
            pdf_xref_entry* e = pdf_get_xref_entry_no_null(ctx, doc, num);
            // An object stored plainly in the file and not loaded yet is read for this call, and
            // its memory goes when the reader's handles do. Others, such as those in object
            // streams, take the normal way. In each case the caller owns a reference.
            if (!e->obj && e->type == 'n' && e->ofs > 0)
                return pdf_load_unencrypted_object(ctx, doc, num);
            return pdf_keep_obj(ctx, pdf_resolve_indirect(ctx, ref));
        };
        // Opens an inner node as a new frame. It refuses a node without a /Kids array, a 65th
        // level, and a node whose number was met before anywhere in the walk, so one listed under
        // two parents is refused as well as a loop. The frame remembers the index of its first
        // page and the /Count it declares.
        auto enter = [&](pdf_obj* node, int num) {
            pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            if (!pdf_is_array(ctx, kids) || stack_.size() >= 64 ||
                (num > 0 && std::find(nodes_.begin(), nodes_.end(), num) != nodes_.end()))
                return false;
            if (num > 0)
                nodes_.push_back(num);
            const int pages = pdf_dict_get_int(ctx, node, PDF_NAME(Count));
            stack_.push_back({ObjectAccess::adopt(pdf_keep_obj(ctx, kids), core), 0,
                read_ + int(found.size()), pages});
            return true;
        };
        if (!started_) {
            // The root is opened by the first call, so constructing the reader takes no more than
            // the page count.
            started_ = true;
            pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
            if (!enter(root, pdf_to_num(ctx, root)))
                fz_throw(ctx, FZ_ERROR_GENERIC, "no page tree");
        }
        while (int(found.size()) < count) {
            if (stack_.empty()) {
                done = true;
                break;
            }
            Frame& top = stack_.back();
            pdf_obj* kids = ObjectAccess::raw(top.kids);
            if (top.position >= pdf_array_len(ctx, kids)) {
                // MuPDF numbers pages by the /Count entries: the walk agrees with it while each
                // node counts the pages under it.
                if (read_ + int(found.size()) - top.first != top.pages)
                    fz_throw(ctx, FZ_ERROR_GENERIC, "page count differs");
                stack_.pop_back();
                continue;
            }
            // The position moves on before the kid is handled, so the next call resumes behind it.
            // `top` is not used after enter(), whose push_back may move the frames.
            pdf_obj* ref = pdf_array_get(ctx, kids, top.position++);
            pdf_obj* kid = load(ref);
            if (!kid)
                fz_throw(ctx, FZ_ERROR_GENERIC, "page tree kid missing");
            pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
            // /Type decides when it is present. Without it, a kid counts as an inner node if it
            // has /Kids and no /MediaBox.
            const bool inner = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                                    : pdf_dict_get(ctx, kid, PDF_NAME(Kids)) &&
                    !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
            if (inner) {
                const bool entered = enter(kid, pdf_to_num(ctx, ref));
                // The new frame holds the /Kids array itself, so the node can be released at once,
                // whether or not it was entered.
                pdf_drop_obj(ctx, kid);
                if (!entered)
                    fz_throw(ctx, FZ_ERROR_GENERIC, "page tree too deep or cyclic");
                continue;
            }
            const int index = read_ + int(found.size());
            if (index >= count_) {
                pdf_drop_obj(ctx, kid);
                fz_throw(ctx, FZ_ERROR_GENERIC, "more pages than counted");
            }
            // The reference from load() passes to `found`, which releases it on failure and hands
            // it to an Object on success.
            found.push_back(kid);
        }
        if (done && read_ + int(found.size()) != count_)
            fz_throw(ctx, FZ_ERROR_GENERIC, "fewer pages than counted");
    });
    // The raw pointers in `found` have no destructor to release them, so the pages of this batch
    // are dropped by hand. Batches delivered earlier stay with the caller.
    if (!ok) {
        fz_context* ctx = Context::ctx();
        for (pdf_obj* o : found)
            pdf_drop_obj(ctx, o);
        failed_ = true;
        stack_.clear();
        return false;
    }
    for (pdf_obj* o : found)
        out.push_back(ObjectAccess::adopt(o, core));
    read_ += int(found.size());
    if (done)
        stack_.clear();
    return !done;
}

// Tries one walk over the whole tree first, which costs far less than a look-up per page, and
// accepts it if it agrees with MuPDF's numbering. Otherwise each page is looked up by its index.
// Either way the result has one entry per page, at that page's index.
std::vector<Object> pageDictionaries(const Document& document)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    const int count = document.pageCount();
    std::vector<pdf_obj*> found;
    // One more than the count, so that a tree holding more pages is noticed; pushing never
    // allocates inside MuPDF's error frames.
    found.reserve(size_t(count) + 1);
    bool same = false;
    const bool walked = detail::tryGuarded([&](fz_context* ctx) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, l.doc()), "Root/Pages");
        collectPages(ctx, root, nullptr, found, size_t(count) + 1, 0);
        // Wrong /Count entries make MuPDF's numbering differ from the tree's order.
        same = found.size() == size_t(count);
        // Samples the first, middle and last page, for 9 pages the indexes 0, 4 and 8, rather than
        // comparing them all.
        for (int i : {0, count / 2, count - 1}) {
            if (!same || i < 0)
                break;
            pdf_obj* a = detail::lookupPageObject(ctx, l.core(), i);
            pdf_obj* b = found[size_t(i)];
            // A page reached by two routes may come as two reference objects, so equal numbers
            // count as the same page. Number 0 belongs to direct objects, where just the same
            // pointer will do.
            same = a == b || (pdf_to_num(ctx, a) != 0 && pdf_to_num(ctx, a) == pdf_to_num(ctx, b));
        }
    });
    std::vector<Object> pages;
    pages.reserve(size_t(count));
    if (walked && same) {
        fz_context* ctx = Context::ctx();
        // `found` holds borrowed pointers, so each page gets a reference of its own before an
        // Object takes it over.
        for (pdf_obj* page : found)
            pages.push_back(ObjectAccess::adopt(pdf_keep_obj(ctx, page), core));
        return pages;
    }
    for (int i = 0; i < count; ++i) {
        try {
            pages.push_back(pageDictionary(document, i));
        } catch (const PdfError& e) {
            // These two conditions concern the whole document and are passed on. Any other error
            // concerns one page, which becomes a null Object so that the following pages keep
            // their indexes.
            if (e.code() == Status::DocumentClosed || e.code() == Status::OutOfMemory)
                throw;
            pages.push_back(Object());
        }
    }
    return pages;
}

// Gives the rotation as 0, 90, 180 or 270; a missing value, one that is no number and one that is
// no multiple of 90 count as 0.
int pageRotationOf(const Object& page)
{
    const Object r = inheritedPageAttribute(page, "Rotate");
    if (!r.isNumber())
        return 0;
    const double v = r.toReal();
    if (!std::isfinite(v) || std::fmod(v, 90.0) != 0)
        return 0;
    // The remainder keeps the sign in C++, hence the second step: -90 gives -1, then 3, so 270;
    // 450 gives 5, then 1, so 90.
    const int64_t q = (static_cast<int64_t>(v) / 90) % 4;
    return static_cast<int>((q + 4) % 4) * 90;
}

namespace {

// Whether a kid of the page tree is an inner node, as MuPDF's page look-up tells them apart.
bool isPagesNode(fz_context* ctx, pdf_obj* kid)
{
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    return type ? pdf_name_eq(ctx, type, PDF_NAME(Pages)) != 0
                : pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids))) &&
            !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

// One inner node of the page tree met by the walk of repairPageTree.
struct RepairedNode {
    // Borrowed, and the very pointer that the parent's /Kids returned; repairPageTree finds nodes
    // again by comparing these pointers.
    pdf_obj* node;
    int depth;
    // Wider than an int, because the sum is tested against the int range after it has been formed.
    int64_t count;  // the pages under it
    bool oddKids;   // kids that are no dictionaries
};

// The root has depth 0. The same limit bounds the climbs along /Parent that adjust /Count when
// pages are inserted or removed.
constexpr int kMaxPageTreeNesting = 64;

// Readies the page tree for a change, before anything is changed: what can be repaired is (kids
// that are no dictionaries leave /Kids, every /Count becomes the number of pages under its node,
// every kid's /Parent its node); a tree with a node met twice (a loop) or nested deeper than
// kMaxPageTreeNesting is refused unchanged with Damaged. Caller holds the lock.
void repairPageTree(detail::DocCore& core)
{
    // Once the flag is set, later edits skip the walk. Code that changes the tree therefore has to
    // leave /Count and /Parent correct itself.
    if (core.pageTreeChecked)
        return;
    pdf_document* doc = core.doc;
    std::vector<RepairedNode> nodes;
    std::unordered_set<int> seen;
    const char* problem = nullptr;
    // Read only: the nodes, breadth first (a node's kids after it).
    guarded(
        [&](fz_context* ctx) {
            pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
            if (!pdf_is_dict(ctx, root)) {
                problem = "the document has no page tree";
                return;
            }
            seen.insert(pdf_to_num(ctx, root));
            nodes.push_back({root, 0, 0, false});
            // The vector grows while it is walked, so nodes are addressed by index: a reference or
            // iterator into it would not survive push_back.
            for (size_t i = 0; i < nodes.size() && !problem; ++i) {
                pdf_obj* kids = pdf_dict_get(ctx, nodes[i].node, PDF_NAME(Kids));
                const int n = pdf_array_len(ctx, kids);
                for (int k = 0; k < n && !problem; ++k) {
                    pdf_obj* kid = pdf_array_get(ctx, kids, k);
                    if (!pdf_is_dict(ctx, kid)) {
                        nodes[i].oddKids = true;
                        continue;
                    }
                    if (!isPagesNode(ctx, kid)) {
                        ++nodes[i].count;
                        continue;
                    }
                    const int num = pdf_to_num(ctx, kid);
                    // Numbers identify indirect nodes. A direct node has number 0 and is held by
                    // its one parent, so it needs no test for a second visit.
                    if (num > 0 && !seen.insert(num).second)
                        problem = "the page tree holds a node twice";
                    else if (nodes[i].depth + 1 > kMaxPageTreeNesting)
                        problem = "the page tree is nested too deeply";
                    else
                        nodes.push_back({kid, nodes[i].depth + 1, 0, false});
                }
            }
        },
        Status::Damaged);
    // The message is carried out of the lambda and thrown here, so that no C++ exception crosses
    // the MuPDF error frame; nothing has been written yet.
    if (problem)
        throw PdfError(Status::Damaged, std::string(problem));
    // The counts, from the deepest nodes up.
    std::unordered_map<pdf_obj*, size_t> indexOf;
    for (size_t i = 0; i < nodes.size(); ++i)
        indexOf.emplace(nodes[i].node, i);
    bool sound = true;
    for (size_t i = 0; i < nodes.size() && sound; ++i)
        sound = !nodes[i].oddKids;
    // Each node's parent is the node whose /Kids hold it: found again by walking the kids.
    std::vector<size_t> parentOf(nodes.size(), 0);
    guarded([&](fz_context* ctx) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            pdf_obj* kids = pdf_dict_get(ctx, nodes[i].node, PDF_NAME(Kids));
            for (int k = 0, n = pdf_array_len(ctx, kids); k < n; ++k) {
                // Works because the array returns the same pointers that were stored in `nodes`.
                // Pages are not in the map and are passed over, and index 0 is left out because
                // the root has no parent.
                auto it = indexOf.find(pdf_array_get(ctx, kids, k));
                if (it != indexOf.end() && it->second != 0)
                    parentOf[it->second] = i;
            }
        }
    });
    // Parents come before their kids in `nodes`, so going backwards each count is complete before
    // it is added above. A root with 1 page of its own and two nodes holding 2 and 3 pages ends
    // with 6.
    for (size_t i = nodes.size(); i-- > 1;)
        nodes[parentOf[i]].count += nodes[i].count;
    guarded([&](fz_context* ctx) {
        // Compares the tree with what the walk worked out, still without writing. A tree that is
        // already right is marked as checked and left untouched, so it gains no changes from being
        // examined.
        for (size_t i = 0; i < nodes.size() && sound; ++i) {
            pdf_obj* node = nodes[i].node;
            if (pdf_dict_get_int(ctx, node, PDF_NAME(Count)) != nodes[i].count)
                sound = false;
            pdf_obj* parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
            // The root must have no /Parent at all; any other node must name the node whose /Kids
            // hold it.
            if (i == 0 ? parent != nullptr
                       : pdf_to_num(ctx, parent) != pdf_to_num(ctx, nodes[parentOf[i]].node))
                sound = false;
            pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            for (int k = 0, n = pdf_array_len(ctx, kids); k < n && sound; ++k)
                if (pdf_to_num(
                        ctx, pdf_dict_get(ctx, pdf_array_get(ctx, kids, k), PDF_NAME(Parent))) !=
                    pdf_to_num(ctx, node))
                    sound = false;
        }
    });
    if (sound) {
        core.pageTreeChecked = true;
        return;
    }
    // /Count is handled as an int, so a larger total is refused before the first write.
    if (nodes.front().count > std::numeric_limits<int>::max())
        throw PdfError(Status::Damaged, std::string("the page tree holds too many pages"));
    guarded(
        [&](fz_context* ctx) {
            core.pageTree.forget(ctx);
            for (size_t i = 0; i < nodes.size(); ++i) {
                pdf_obj* node = nodes[i].node;
                pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
                // Backwards, because deleting an entry shifts those behind it, which have been
                // handled by then.
                for (int k = pdf_array_len(ctx, kids); k-- > 0;) {
                    pdf_obj* kid = pdf_array_get(ctx, kids, k);
                    if (!pdf_is_dict(ctx, kid))
                        pdf_array_delete(ctx, kids, k);
                    else if (pdf_to_num(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Parent))) !=
                        pdf_to_num(ctx, node))
                        pdf_dict_put(ctx, kid, PDF_NAME(Parent), node);
                }
                if (pdf_dict_get_int(ctx, node, PDF_NAME(Count)) != nodes[i].count)
                    pdf_dict_put_int(ctx, node, PDF_NAME(Count), nodes[i].count);
                if (i == 0 && pdf_dict_get(ctx, node, PDF_NAME(Parent)))
                    pdf_dict_del(ctx, node, PDF_NAME(Parent));
            }
        },
        Status::Damaged);
    // Reached when all writes went through. If one throws, the flag stays false and the next edit
    // examines the tree again.
    core.pageTreeChecked = true;
}

}  // namespace

void setPageRotation(const Document& document, int index, int degrees)
{
    if (degrees % 90 != 0)
        throw PdfError(Status::InvalidArgument, std::string("rotation must be a multiple of 90"));
    auto core = detail::coreOf(document);
    DocLock l(core);
    // Changing the rotation leaves the tree as it is, but the index has to name the right page, so
    // the counts are put right first. A tree that cannot be repaired is refused here as well.
    repairPageTree(l.core());
    // Brings any multiple of 90 into 0 to 270: -90 becomes 270 and 450 becomes 90. The value goes
    // on the page itself and hides an inherited one.
    pageDictionary(document, index).set("Rotate", Object::integer(((degrees % 360) + 360) % 360));
}

void insertBlankPage(const Document& document, int index, const Rect& mediaBox)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    repairPageTree(l.core());
    checkIndex(document, index, true);
    if (mediaBox.isEmpty())
        throw PdfError(Status::InvalidArgument, std::string("empty media box"));
    const fz_rect box {mediaBox.x0, mediaBox.y0, mediaBox.x1, mediaBox.y1};
    guarded([&](fz_context* ctx) {
        // Creates the page object with rotation 0 and neither resources nor contents; it belongs
        // to no tree until pdf_insert_page links it. `page` is set before fz_try and not changed
        // inside, so the always block can rely on it without fz_var.
        pdf_obj* page = pdf_add_page(ctx, l.doc(), box, 0, nullptr, nullptr);
        fz_try(ctx)
        {
            l.core().pageTree.forget(ctx);
            pdf_insert_page(ctx, l.doc(), index, page);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, page);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

void insertPage(const Document& document, int index, const Object& page)
{
    insertPages(document, index, {page});
}

namespace {

// The object numbers of the pages in the page tree, of their content streams and of their
// annotations (`seen` guards against loops).
struct TreeMembers {
    std::set<int> pages, parts;  // parts: contents and annotations
    std::vector<int> annots;
};

void collectMembers(
    fz_context* ctx, pdf_obj* node, TreeMembers& out, std::set<int>& seen, int depth)
{
    if (depth > 64 || !pdf_is_dict(ctx, node))
        return;
    // Stops at an indirect node met before. Direct nodes cannot be recorded by number, so the
    // depth limit bounds those.
    if (pdf_is_indirect(ctx, node) && !seen.insert(pdf_to_num(ctx, node)).second)
        return;
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (pdf_is_array(ctx, kids)) {
        for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
            collectMembers(ctx, pdf_array_get(ctx, kids, i), out, seen, depth + 1);
        return;
    }
    if (pdf_is_indirect(ctx, node))
        out.pages.insert(pdf_to_num(ctx, node));
    for (pdf_obj* key : {PDF_NAME(Contents), PDF_NAME(Annots)}) {
        pdf_obj* v = pdf_dict_get(ctx, node, key);
        // Both the number of an indirect array and the numbers of its elements are noted, as
        // either may be an object of its own. For a single content stream the loop below has
        // nothing to do, because its array length is 0.
        if (pdf_is_indirect(ctx, v))
            out.parts.insert(pdf_to_num(ctx, v));
        for (int i = 0, n = pdf_array_len(ctx, v); i < n; ++i)
            if (pdf_obj* e = pdf_array_get(ctx, v, i); pdf_is_indirect(ctx, e)) {
                out.parts.insert(pdf_to_num(ctx, e));
                if (key == PDF_NAME(Annots))
                    out.annots.push_back(pdf_to_num(ctx, e));
            }
    }
}

// The pages gone, and the named destinations that led to them.
struct GoneTargets {
    std::set<int> pages;
    std::set<std::string> names;
};

std::string destinationName(fz_context* ctx, pdf_obj* dest)
{
    if (pdf_is_name(ctx, dest))
        return pdf_to_name(ctx, dest);
    // Taken with its length, since a PDF string may contain zero bytes. Names and strings with the
    // same bytes give the same key, so an entry of /Dests and a reference to it by string match.
    if (pdf_is_string(ctx, dest))
        return std::string(pdf_to_str_buf(ctx, dest), pdf_to_str_len(ctx, dest));
    return {};
}

// Whether the destination `dest` (an explicit array, a dictionary with /D, or a name of one
// removed) leads to one of the pages gone.
bool destinationInto(fz_context* ctx, pdf_obj* dest, const GoneTargets& gone)
{
    // A named destination is matched against the names collected so far, so the destination tables
    // have to be cleaned before outlines and links are examined.
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
        return gone.names.count(destinationName(ctx, dest)) != 0;
    if (pdf_is_dict(ctx, dest))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    // An element that is no reference, such as a page number, matches nothing.
    pdf_obj* page = pdf_array_get(ctx, dest, 0);
    return pdf_is_indirect(ctx, page) && gone.pages.count(pdf_to_num(ctx, page));
}

// Drops the destination or go-to action of `dict` (an outline item or a link) that leads to
// one of the pages gone.
void dropLinkInto(fz_context* ctx, pdf_obj* dict, const GoneTargets& gone)
{
    // /Dest and /A are tested separately, so one may go while the other stays. The item or link
    // itself is kept in either case.
    if (destinationInto(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Dest)), gone))
        pdf_dict_del(ctx, dict, PDF_NAME(Dest));
    pdf_obj* action = pdf_dict_get(ctx, dict, PDF_NAME(A));
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)) &&
        destinationInto(ctx, pdf_dict_get(ctx, action, PDF_NAME(D)), gone))
        pdf_dict_del(ctx, dict, PDF_NAME(A));
}

// `seen` and `stack` belong to the caller: this runs inside a MuPDF error boundary.
void cleanOutline(fz_context* ctx, pdf_obj* first, const GoneTargets& gone, std::set<int>& seen,
    std::vector<std::pair<pdf_obj*, int>>& stack)
{
    // Siblings are followed by the inner loop and first children go on the explicit stack, so a
    // long outline does not deepen the call stack. `seen` ends a /Next chain that loops, and its
    // size limits the number of indirect items visited.
    stack.push_back({first, 0});
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        for (; pdf_is_dict(ctx, item) && seen.size() < 1000000;
             item = pdf_dict_get(ctx, item, PDF_NAME(Next))) {
            if (pdf_is_indirect(ctx, item) && !seen.insert(pdf_to_num(ctx, item)).second)
                break;
            dropLinkInto(ctx, item, gone);
            if (depth < 64)
                stack.push_back({pdf_dict_get(ctx, item, PDF_NAME(First)), depth + 1});
        }
    }
}

// Removes the entries of a name tree of destinations that lead to the pages gone, noting
// their names.
void cleanDestinationTree(
    fz_context* ctx, pdf_obj* node, GoneTargets& gone, std::set<int>& seen, int depth)
{
    if (depth > 64 || !pdf_is_dict(ctx, node))
        return;
    if (pdf_is_indirect(ctx, node) && !seen.insert(pdf_to_num(ctx, node)).second)
        return;
    pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
    // /Names is a flat list of name and value pairs, so the loop starts at the last pair: a length
    // of 6 gives 4, 2, 0. Going backwards keeps the positions of the pairs still to come.
    for (int i = pdf_array_len(ctx, names) - 2; i >= 0; i -= 2)
        if (destinationInto(ctx, pdf_array_get(ctx, names, i + 1), gone)) {
            // The name is noted before its entry goes, because outline items and links may use it.
            // The value is then deleted before the name, since removing the name first would move
            // the value down to position i.
            gone.names.insert(destinationName(ctx, pdf_array_get(ctx, names, i)));
            pdf_array_delete(ctx, names, i + 1);
            pdf_array_delete(ctx, names, i);
        }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
        cleanDestinationTree(ctx, pdf_array_get(ctx, kids, i), gone, seen, depth + 1);
}

// After the pages `gone` (objects `parts` of theirs: contents, annotations) have left the page
// tree: what leads to them goes (outline destinations, named destinations, links of the other
// pages), and they leave the file, unless the page tree still holds them.
void forgetDeletedPages(pdf_document* doc, std::set<int> pages, std::set<int> parts)
{
    pdf_obj* root = guarded(
        [&](fz_context* ctx) { return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)); });
    // Collected from the tree as it is after the removal, so that whatever the remaining pages use
    // is known before any object is deleted.
    TreeMembers kept;
    std::set<int> seen;
    guarded([&](fz_context* ctx) {
        collectMembers(ctx, pdf_dict_get(ctx, root, PDF_NAME(Pages)), kept, seen, 0);
    });
    GoneTargets gone;
    gone.pages = std::move(pages);
    // A page that was listed twice may still be in the tree, and a content stream may serve
    // several pages; such objects are taken off the lists and survive.
    for (int num : kept.pages)
        gone.pages.erase(num);
    for (int num : kept.parts)
        parts.erase(num);
    if (gone.pages.empty())
        return;
    std::set<int> treeSeen, outlineSeen;
    std::vector<std::pair<pdf_obj*, int>> outlineStack;
    // The order matters: /Dests and the name tree fill gone.names, which the outline, /OpenAction
    // and, further down, the link annotations are then matched against.
    guarded([&](fz_context* ctx) {
        pdf_obj* dests = pdf_dict_get(ctx, root, PDF_NAME(Dests));
        for (int i = pdf_dict_len(ctx, dests) - 1; i >= 0; --i)
            if (destinationInto(ctx, pdf_dict_get_val(ctx, dests, i), gone)) {
                // The name is copied out before the entry is deleted, because it is read from the
                // key that goes with the entry.
                gone.names.insert(pdf_to_name(ctx, pdf_dict_get_key(ctx, dests, i)));
                pdf_dict_del(ctx, dests, pdf_dict_get_key(ctx, dests, i));
            }
        cleanDestinationTree(ctx, pdf_dict_getp(ctx, root, "Names/Dests"), gone, treeSeen, 0);
        cleanOutline(
            ctx, pdf_dict_getp(ctx, root, "Outlines/First"), gone, outlineSeen, outlineStack);
        if (pdf_obj* open = pdf_dict_gets(ctx, root, "OpenAction");
            pdf_is_array(ctx, open) && destinationInto(ctx, open, gone))
            pdf_dict_dels(ctx, root, "OpenAction");
    });
    for (int num : kept.annots)
        detail::tryGuarded([&](fz_context* ctx) {
            pdf_obj* annot = pdf_load_object(ctx, doc, num);
            fz_try(ctx)
            {
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
                    dropLinkInto(ctx, annot, gone);
            }
            fz_always(ctx)
            {
                pdf_drop_obj(ctx, annot);
            }
            fz_catch(ctx)
            {
                fz_rethrow(ctx);
            }
        });
    // The objects go last, after the destinations found above have been taken out.
    guarded([&](fz_context* ctx) {
        for (int num : gone.pages)
            pdf_delete_object(ctx, doc, num);
        for (int num : parts)
            pdf_delete_object(ctx, doc, num);
    });
}

// A place for a page in the page tree: the node, its /Kids and the position there.
struct PageSlot {
    pdf_obj* node;
    pdf_obj* kids;
    // The pointers are borrowed and the position counts entries of /Kids as they were when
    // collected, so a slot describes the tree until that array changes.
    int position;
    pdf_obj* page;  // the kid there (a reference)
};

// The page slots under `node` in order, into `out` (which has room for `limit`).
void collectSlots(fz_context* ctx, pdf_obj* node, pdf_cycle_list* up, std::vector<PageSlot>& out,
    size_t limit, int depth)
{
    pdf_cycle_list here;
    // Unlike collectPages(), this throws on a loop or too deep a tree: its callers change the tree
    // through these slots and must not work from a partial list.
    if (depth > 64 || pdf_cycle(ctx, &here, up, node))
        fz_throw(ctx, FZ_ERROR_GENERIC, "page tree too deep or cyclic");
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int n = pdf_array_len(ctx, kids);
    for (int i = 0; i < n; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids)))) {
            collectSlots(ctx, kid, &here, out, limit, depth + 1);
        } else {
            if (out.size() >= limit)
                fz_throw(ctx, FZ_ERROR_GENERIC, "more pages than counted");
            out.push_back({node, kids, i, kid});
        }
    }
}

// Takes pages first..first+count-1 out of the page tree in one pass: each node holding some
// loses them from its /Kids, the counts above it drop, and nodes left empty go. False (nothing
// changed) when the tree is not as MuPDF numbers it; then MuPDF's own removal is to be used.
// The containers live here, outside the MuPDF error boundaries.
bool removePageRange(detail::DocCore& core, int first, int count)
{
    pdf_document* doc = core.doc;
    const int total = guarded([&](fz_context* ctx) { return pdf_count_pages(ctx, doc); });
    const int objects = guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, doc); });
    // Refuses a range beyond the pages, and a page count larger than the number of objects in the
    // file, before memory is reserved for that many slots.
    if (total < first + count || total > objects)
        return false;
    std::vector<PageSlot> places;
    places.reserve(size_t(total));
    const bool collected = detail::tryGuarded([&](fz_context* ctx) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        collectSlots(ctx, root, nullptr, places, size_t(total), 0);
    });
    if (!collected || places.size() != size_t(total))
        return false;
    // Every page is compared with MuPDF's numbering, not just a sample, because a single
    // difference would take out the wrong page. The comparison changes nothing, so returning false
    // still leaves the other way of removing open.
    const bool numbered = guarded([&](fz_context* ctx) {
        for (int i = 0; i < total; ++i)
            if (pdf_to_num(ctx, detail::lookupPageObject(ctx, core, i)) !=
                    pdf_to_num(ctx, places[size_t(i)].page) ||
                !pdf_is_indirect(ctx, places[size_t(i)].node))
                return false;
        return true;
    });
    if (!numbered)
        return false;
    // The nodes that lose kids, each with the positions it loses (ascending).
    std::vector<std::pair<pdf_obj*, std::vector<int>>> nodes;
    for (int i = first; i < first + count; ++i) {
        const PageSlot& p = places[size_t(i)];
        if (nodes.empty() || nodes.back().first != p.node)
            nodes.push_back({p.node, {}});
        nodes.back().second.push_back(p.position);
    }
    std::vector<pdf_obj*> kept;
    guarded([&](fz_context* ctx) { core.pageTree.forget(ctx); });
    for (auto& [node, gone] : nodes) {
        const int length = guarded([&, n = node](fz_context* ctx) {
            return pdf_array_len(ctx, pdf_dict_get(ctx, n, PDF_NAME(Kids)));
        });
        kept.clear();
        kept.reserve(size_t(length));
        const int removed = static_cast<int>(gone.size());
        guarded([&, node = node, gone = &gone](fz_context* ctx) {
            pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            size_t g = 0;
            for (int k = 0; k < length; ++k) {
                if (g < gone->size() && (*gone)[g] == k)
                    ++g;
                else
                    kept.push_back(pdf_keep_obj(ctx, pdf_array_get(ctx, kids, k)));
            }
            // The array is emptied from its end and filled again with the kids that stay. The
            // references taken into `kept` carry them through the moment when no array holds them,
            // and the always block gives those references back after an error too.
            fz_try(ctx)
            {
                for (int k = length - 1; k >= 0; --k)
                    pdf_array_delete(ctx, kids, k);
                for (pdf_obj* kid : kept)
                    pdf_array_push(ctx, kids, kid);
            }
            fz_always(ctx)
            {
                for (pdf_obj* kid : kept)
                    pdf_drop_obj(ctx, kid);
            }
            fz_catch(ctx)
            {
                fz_rethrow(ctx);
            }
            // The tree was checked (repairPageTree): its /Parent chains end, its counts hold.
            int steps = 0;
            for (pdf_obj* n = node; pdf_is_dict(ctx, n) && steps++ <= kMaxPageTreeNesting;
                 n = pdf_dict_get(ctx, n, PDF_NAME(Parent)))
                pdf_dict_put_int(ctx, n, PDF_NAME(Count),
                    std::max(0, pdf_dict_get_int(ctx, n, PDF_NAME(Count)) - removed));
            // A node left without kids leaves its parent, and so on up.
            steps = 0;
            // Climbs while the node at hand has no kids. The root has no /Parent to leave, so it
            // stays as an empty node when the last page of the document goes.
            for (pdf_obj* n = node; steps++ <= kMaxPageTreeNesting &&
                 pdf_array_len(ctx, pdf_dict_get(ctx, n, PDF_NAME(Kids))) == 0;) {
                pdf_obj* parent = pdf_dict_get(ctx, n, PDF_NAME(Parent));
                if (!pdf_is_dict(ctx, parent))
                    break;
                pdf_obj* up = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
                const int num = pdf_to_num(ctx, n);
                for (int k = pdf_array_len(ctx, up) - 1; k >= 0; --k)
                    if (pdf_to_num(ctx, pdf_array_get(ctx, up, k)) == num)
                        pdf_array_delete(ctx, up, k);
                n = parent;
            }
        });
    }
    return true;
}
}  // namespace

void deletePage(const Document& document, int index)
{
    deletePages(document, index, 1);
}

void deletePages(const Document& document, int first, int count)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    repairPageTree(l.core());
    const int n = document.pageCount();
    // Written as first > n - count because first + count could overflow for large arguments. With
    // 10 pages, first 8 and count 3, 8 > 7 refuses the range.
    if (first < 0 || count < 0 || first > n - count)
        throw PdfError(Status::InvalidArgument, std::string("page range out of range"));
    if (count == 0)
        return;
    // Pages, contents and annotations are noted while the pages can still be looked up by index;
    // after the removal these numbers are all that is left to clean up with.
    std::set<int> gone, parts;
    for (int i = first; i < first + count; ++i) {
        TreeMembers page;
        std::set<int> seen;
        guarded(
            [&](fz_context* ctx) {
                collectMembers(ctx, detail::lookupPageObject(ctx, l.core(), i), page, seen, 0);
            },
            Status::Damaged);
        gone.insert(page.pages.begin(), page.pages.end());
        parts.insert(page.parts.begin(), page.parts.end());
    }
    // When the tree is not numbered as MuPDF sees it, MuPDF removes the range itself. Its end is
    // exclusive, hence first + count.
    if (!removePageRange(l.core(), first, count))
        guarded(
            [&](fz_context* ctx) {
                l.core().pageTree.forget(ctx);
                pdf_delete_page_range(ctx, l.doc(), first, first + count);
            },
            Status::Damaged);
    forgetDeletedPages(l.doc(), std::move(gone), std::move(parts));
}

void movePage(const Document& document, int from, int to)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    repairPageTree(l.core());
    checkIndex(document, from);
    // `to` is the index the page has afterwards, so the end position is not allowed. Moving page 0
    // of A B C D to 2 first leaves B C D and then gives B C A D.
    checkIndex(document, to);
    if (from == to)
        return;
    // This handle keeps the page alive between its removal from the tree and its insertion at the
    // new place.
    const Object page = pageDictionary(document, from);
    pdf_obj* p = ObjectAccess::raw(page);
    guarded(
        [&](fz_context* ctx) {
            // Done before the removal, while /Parent still leads to the nodes with the inherited
            // values; under another node the page would otherwise pick up different ones.
            pdf_flatten_inheritable_page_items(ctx, p);
            l.core().pageTree.forget(ctx);
            pdf_delete_page(ctx, l.doc(), from);
            pdf_insert_page(ctx, l.doc(), to, p);
        },
        Status::Damaged);
}

void insertPages(const Document& document, int index, const std::vector<Object>& pages)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    repairPageTree(l.core());
    checkIndex(document, index, true);
    std::set<int> numbers;
    // All pages are checked before the tree is touched, so one unsuitable page leaves the others
    // out as well.
    for (const Object& page : pages) {
        if (ObjectAccess::core(page) != core || !page.isIndirect() ||
            !page.get("Type").isName("Page"))
            throw PdfError(Status::InvalidArgument,
                std::string("not an indirect page dictionary of this document"));
        // In a checked tree every kid names its node: a page without /Parent is in none.
        const bool detached = l.core().pageTreeChecked && !page.contains("Parent");
        // The first test catches a page given twice in the list, the second one that is already in
        // the tree. A second entry for the same page would leave its single /Parent wrong for one
        // of them.
        if (!numbers.insert(page.objectNumber()).second ||
            (!detached && pageIndexOf(document, page) >= 0))
            throw PdfError(
                Status::InvalidArgument, std::string("the page is already in the page tree"));
    }
    if (pages.empty())
        return;
    // The counts were made true by repairPageTree: none is beyond the objects of the file.
    if (pages.size() > size_t(std::numeric_limits<int>::max() - document.pageCount()))
        throw PdfError(Status::InvalidArgument, std::string("too many pages"));
    // Where the pages go: the node and the position in its /Kids.
    pdf_obj* parent = nullptr;
    int at = 0;
    int length = 0;
    guarded(
        [&](fz_context* ctx) {
            const int count = pdf_count_pages(ctx, l.doc());
            // With no page to take a neighbour from, the root receives the pages at position 0,
            // and gets a /Kids array if it lacks one.
            if (count == 0) {
                parent = pdf_dict_getp(ctx, pdf_trailer(ctx, l.doc()), "Root/Pages");
                if (!pdf_is_dict(ctx, parent))
                    fz_throw(ctx, FZ_ERROR_GENERIC, "no page tree");
                if (!pdf_is_array(ctx, pdf_dict_get(ctx, parent, PDF_NAME(Kids))))
                    pdf_dict_put_array(ctx, parent, PDF_NAME(Kids), 1);
            } else if (index == count && l.core().pageTreeChecked) {
                // At the end: the last node down the last kids, its kids' end.
                parent = pdf_dict_getp(ctx, pdf_trailer(ctx, l.doc()), "Root/Pages");
                for (int depth = 0; depth <= kMaxPageTreeNesting; ++depth) {
                    pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
                    const int n = pdf_array_len(ctx, kids);
                    pdf_obj* last = n > 0 ? pdf_array_get(ctx, kids, n - 1) : nullptr;
                    if (!last || !isPagesNode(ctx, last))
                        break;
                    parent = last;
                }
                at = pdf_array_len(ctx, pdf_dict_get(ctx, parent, PDF_NAME(Kids)));
            } else {
                const bool end = index == count;
                // The place is found through a neighbour: the page now at `index`, whose position
                // the new pages take over, or the last page, behind which they go. Inserting at 3
                // puts them in front of the present page 3, inside the same node.
                pdf_obj* next = detail::lookupPageObject(ctx, l.core(), end ? count - 1 : index);
                parent = pdf_dict_get(ctx, next, PDF_NAME(Parent));
                pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
                const int num = pdf_to_num(ctx, next);
                at = -1;
                for (int k = pdf_array_len(ctx, kids) - 1; k >= 0 && at < 0; --k)
                    if (pdf_to_num(ctx, pdf_array_get(ctx, kids, k)) == num)
                        at = end ? k + 1 : k;
                if (at < 0)
                    fz_throw(ctx, FZ_ERROR_GENERIC, "kid not found in parent's kids array");
            }
            // Each new page gets this node as /Parent, which has to be a reference, so a direct
            // node is refused before anything changes.
            if (!pdf_is_indirect(ctx, parent))
                fz_throw(ctx, FZ_ERROR_GENERIC, "page tree node is not indirect");
            length = pdf_array_len(ctx, pdf_dict_get(ctx, parent, PDF_NAME(Kids)));
        },
        Status::Damaged);
    std::vector<pdf_obj*> tail;  // the kids after the insertion point, held meanwhile
    // Reserved here so that filling it inside the error frame does not allocate.
    tail.reserve(size_t(length - at));
    guarded(
        [&](fz_context* ctx) {
            l.core().pageTree.forget(ctx);
            pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
            fz_try(ctx)
            {
                // These entries are about to be overwritten, and the references in `tail` keep
                // them alive until they are placed again.
                for (int k = at; k < length; ++k)
                    tail.push_back(pdf_keep_obj(ctx, pdf_array_get(ctx, kids, k)));
                int position = at;
                auto place = [&](pdf_obj* kid) {
                    // Overwrites while there are old positions left, then appends. With kids A B
                    // C, at 1 and new pages X Y, the tail is B C: X and Y replace B and C, then B
                    // and C are appended, giving A X Y B C.
                    if (position < pdf_array_len(ctx, kids))
                        pdf_array_put(ctx, kids, position, kid);
                    else
                        pdf_array_push(ctx, kids, kid);
                    ++position;
                };
                for (const Object& page : pages) {
                    pdf_obj* p = ObjectAccess::raw(page);
                    place(p);
                    pdf_dict_put(ctx, p, PDF_NAME(Parent), parent);
                }
                for (pdf_obj* kid : tail)
                    place(kid);
                const int added = static_cast<int>(pages.size());
                int steps = 0;
                // Each node from the parent up to the root now has that many more pages below it,
                // so each /Count grows by the same number; the step limit ends the climb if
                // /Parent should loop.
                for (pdf_obj* node = parent;
                     pdf_is_dict(ctx, node) && steps++ <= kMaxPageTreeNesting;
                     node = pdf_dict_get(ctx, node, PDF_NAME(Parent)))
                    pdf_dict_put_int(ctx, node, PDF_NAME(Count),
                        pdf_dict_get_int(ctx, node, PDF_NAME(Count)) + added);
            }
            fz_always(ctx)
            {
                for (pdf_obj* kid : tail)
                    pdf_drop_obj(ctx, kid);
            }
            fz_catch(ctx)
            {
                fz_rethrow(ctx);
            }
        },
        Status::Damaged);
}

void reorderPages(const Document& document, const std::vector<int>& order)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    repairPageTree(l.core());
    const int count = document.pageCount();
    // order[i] is the old index of the page that ends up at i: {2, 0, 1} turns A B C into C A B.
    // The right length, indexes in range and no repeats together mean that each page occurs
    // exactly once.
    if (order.size() != size_t(count))
        throw PdfError(Status::InvalidArgument, std::string("not an order of every page"));
    std::vector<char> seen(size_t(count), 0);
    for (int i : order) {
        if (i < 0 || i >= count || seen[size_t(i)])
            throw PdfError(Status::InvalidArgument, std::string("not an order of every page"));
        seen[size_t(i)] = 1;
    }
    std::vector<PageSlot> places;
    places.reserve(size_t(count));
    std::vector<pdf_obj*> held;  // the pages, kept while they move
    held.reserve(size_t(count));
    guarded(
        [&](fz_context* ctx) {
            pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, l.doc()), "Root/Pages");
            collectSlots(ctx, root, nullptr, places, size_t(count), 0);
            if (places.size() != size_t(count))
                fz_throw(ctx, FZ_ERROR_GENERIC, "fewer pages than counted");
            for (int i = 0; i < count; ++i) {
                const PageSlot& s = places[size_t(i)];
                // Checks, still without writing, that the slots agree with MuPDF's numbering and
                // that pages and nodes are indirect: pages and nodes are compared by number
                // further down, and a direct object has none.
                pdf_obj* known = detail::lookupPageObject(ctx, l.core(), i);
                if (pdf_to_num(ctx, known) != pdf_to_num(ctx, s.page) ||
                    pdf_to_num(ctx, s.page) <= 0 || !pdf_is_indirect(ctx, s.node))
                    fz_throw(ctx, FZ_ERROR_GENERIC, "page tree numbered otherwise");
            }
        },
        Status::Damaged);
    guarded(
        [&](fz_context* ctx) {
            l.core().pageTree.forget(ctx);
            fz_try(ctx)
            {
                // Putting a page into a slot releases the one that was there, so all pages are
                // held until the last slot is filled.
                for (const PageSlot& s : places)
                    held.push_back(pdf_keep_obj(ctx, s.page));
                // Inherited attributes are written into the pages first, while their /Parent
                // still leads to them.
                for (int i = 0; i < count; ++i) {
                    const PageSlot& from = places[size_t(order[size_t(i)])];
                    // A page that stays under its node goes on inheriting the same values, so just
                    // those that change nodes are flattened.
                    if (pdf_to_num(ctx, from.node) != pdf_to_num(ctx, places[size_t(i)].node))
                        pdf_flatten_inheritable_page_items(ctx, from.page);
                }
                for (int i = 0; i < count; ++i) {
                    if (order[size_t(i)] == i)
                        continue;
                    // The slots keep their nodes and positions and simply receive other pages, so
                    // each node holds as many pages as before and no /Count changes.
                    const PageSlot& to = places[size_t(i)];
                    pdf_obj* page = held[size_t(order[size_t(i)])];
                    pdf_array_put(ctx, to.kids, to.position, page);
                    if (pdf_to_num(ctx, pdf_dict_get(ctx, page, PDF_NAME(Parent))) !=
                        pdf_to_num(ctx, to.node))
                        pdf_dict_put(ctx, page, PDF_NAME(Parent), to.node);
                }
            }
            fz_always(ctx)
            {
                for (pdf_obj* page : held)
                    pdf_drop_obj(ctx, page);
            }
            fz_catch(ctx)
            {
                fz_rethrow(ctx);
            }
        },
        Status::Damaged);
}

void copyPages(
    const Document& target, int at, const Document& source, const std::vector<int>& pages)
{
    auto tcore = detail::coreOf(target);
    auto score = detail::coreOf(source);
    if (!tcore || !score)
        throw PdfError(Status::DocumentClosed, std::string("no document"));
    // Both mutexes are taken in one step; locking them one after the other could block against a
    // thread that copies in the opposite direction.
    std::scoped_lock both(tcore->mutex, score->mutex);  // deadlock-free order
    DocLock lt(tcore), ls(score);
    repairPageTree(lt.core());
    checkIndex(target, at, true);
    if (source.needsPassword())
        throw PdfError(Status::NeedsPassword, std::string("the source document is locked"));
    // All source indexes are checked before the first page is copied, so a wrong one does not
    // leave the target with part of the pages.
    for (int p : pages)
        checkIndex(source, p);

    PageCopier copier(target, source);
    // The pages arrive in the order of the list, one behind the other: with `at` 2 and pages {5,
    // 1}, source page 5 becomes page 2 and source page 1 becomes page 3.
    int dst = at;
    for (int p : pages)
        copier.copyPage(p, dst++);
    copier.copyAnnotations();
}

}  // namespace qx::pdfcore
