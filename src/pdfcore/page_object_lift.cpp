// Lifting the objects of forms that show text into the list that draws them, and putting them
// back into their forms (or private copies of them) when the list is written.
#include "pdfcore/page_object_lift.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"

namespace qx::pdfcore {

namespace {

// Looks at the list's own level, not into forms still in it. That is enough in liftIn, which asks
// after the inner forms have been lifted: text found deeper has by then moved up into this list.
bool showsText(const PageObjectList& list)
{
    return std::any_of(list.objects().begin(), list.objects().end(),
        [](const auto& o) { return o->type() == PageObjectType::Text; });
}

// How many times the list and the forms in it draw each form.
void countForms(const PageObjectList& list, std::unordered_map<int, int>& counts)
{
    for (const auto& o : list.objects()) {
        if (o->type() != PageObjectType::Form)
            continue;
        const auto& f = static_cast<const FormObject&>(*o);
        // A form that is a direct object has number 0 and cannot be told from another, so it is
        // not counted; its content still is.
        if (const int n = f.form.objectNumber())
            ++counts[n];
        // Descends once for each time a form is drawn: a form inside one that the page draws twice
        // is counted 2.
        countForms(f.content, counts);
    }
}

// The form object without its content. liftIn keeps one as the record of how the form was drawn,
// and restoreLiftedForms starts the written form from it, so a new field of FormObject that must
// survive a lift has to be copied here.
FormObject shellOf(const FormObject& f)
{
    FormObject s;
    s.copyStates(f);
    s.ctm = f.ctm;
    s.name = f.name;
    s.form = f.form;
    s.formMatrix = f.formMatrix;
    s.bbox = f.bbox;
    return s;
}

// Lifts the forms of `list` (in its own space) that show text; `outer` is the form the list
// belongs to, if any.
int liftIn(PageObjectList& list, const std::shared_ptr<LiftedForm>& outer,
    const std::unordered_map<int, int>& counts)
{
    int lifted = 0;
    std::vector<std::unique_ptr<PageObject>> out;
    out.reserve(list.objects().size());
    for (auto& object : list.objects()) {
        if (object->type() != PageObjectType::Form) {
            out.push_back(std::move(object));
            continue;
        }
        auto& f = static_cast<FormObject&>(*object);
        auto form = std::make_shared<LiftedForm>();
        form->outer = outer;
        // Cloned before the recursion, which moves objects out of f.content. The clone serves to
        // undo the recursion when nothing is lifted and, later, to tell whether the form was
        // changed.
        PageObjectList asRead = f.content.clone();
        lifted += liftIn(f.content, form, counts);
        // Asked after the recursion, so text lifted out of an inner form makes this form count as
        // showing text too. A form without text stays whole, with the content it was read with.
        if (!showsText(f.content)) {
            f.content = std::move(asRead);
            out.push_back(std::move(object));
            continue;
        }
        ++lifted;
        form->drawn = shellOf(f);
        form->drawn.content = std::move(asRead);
        // Form matrix first, then the matrix the form was drawn with. With a form matrix scaling
        // by 2 and a ctm moving by 10, x = 3 in the form is 6 and then 16 in the list.
        form->toList = Matrix::concat(f.formMatrix, f.ctm);
        const int number = f.form.objectNumber();
        // Number 0 has no count, so a direct form is not taken as drawn twice.
        form->drawnTwice = number && counts.count(number) && counts.at(number) > 1;
        // What clips the form's objects from outside: the clip in force where the form was drawn,
        // then its bounding box.
        form->outerClip = f.clip.entries();
        ClipEntry box;
        // A rectangle segment holds a corner and a size, not two corners: a box from (10, 20) to
        // (110, 70) gives {10, 20} and {100, 50}.
        box.path.segments.push_back(
            {PathSegment::Rectangle, {{f.bbox.x0, f.bbox.y0}, {f.bbox.width(), f.bbox.height()}}});
        box.ctm = form->toList;
        // One shared entry serves each object of the form; lowered() finds this prefix again by
        // comparing the pointers.
        form->outerClip.push_back(std::make_shared<const ClipEntry>(std::move(box)));
        // Maps an entry to its transformed one, so that a clip shared by several objects of the
        // form is transformed once and is still shared after the lift.
        std::unordered_map<const ClipEntry*, ClipPath::Entry> moved;
        for (auto& inner : f.content.objects()) {
            LiftStep step;
            step.form = form;
            // The matrix before and after the lift. An object that still has the second when it is
            // written gets the first back exactly, without the rounding of an inverted matrix.
            step.inForm = inner->ctm;
            inner->transform(form->toList);
            step.lifted = inner->ctm;
            ClipPath clip;
            for (const ClipPath::Entry& e : form->outerClip)
                clip.appendEntry(e);
            for (const ClipPath::Entry& e : inner->clip.entries()) {
                auto at = moved.find(e.get());
                if (at == moved.end()) {
                    ClipPath one;
                    one.appendEntry(e);
                    one.transform(form->toList);
                    at = moved.emplace(e.get(), one.entries().front()).first;
                    // Remembers the pair so that lowered() can hand back the original entry.
                    form->liftedClips.emplace_back(at->second.get(), e);
                }
                clip.appendEntry(at->second);
            }
            inner->clip = std::move(clip);
            // The form was drawn inside its own marks, so these enclose the marks opened within
            // the form and come first.
            std::vector<ContentMark> marks = f.marks;
            marks.insert(marks.end(), inner->marks.begin(), inner->marks.end());
            inner->marks = std::move(marks);
            // The matrix in force when the graphics state was set is in form space as well and has
            // to follow the object.
            for (ExtGStateUse& u : inner->general.extGStates)
                u.ctm = Matrix::concat(u.ctm, form->toList);
            // The recursion has already added the steps of inner forms, so putting this one in
            // front keeps the outermost first: an object of form B inside form A ends with the
            // steps A, B. lowered() takes them off from the front.
            inner->lifted.insert(inner->lifted.begin(), step);
            out.push_back(std::move(inner));
        }
    }
    list.objects() = std::move(out);
    return lifted;
}

// Whether a form's resources, or those of the forms they hold, name the form `number`.
bool resourcesDraw(const Object& resources, int number, std::unordered_set<int>& seen, int depth)
{
    if (depth > 32 || !resources.isDictionary())
        return false;
    // Resources can refer to each other in a cycle or be shared by many forms; each numbered
    // dictionary is walked once.
    if (const int n = resources.objectNumber(); n && !seen.insert(n).second)
        return false;
    const Object xobjects = resources.get("XObject");
    if (!xobjects.isDictionary())
        return false;
    for (const std::string& key : xobjects.keys()) {
        const Object x = xobjects.get(key);
        const int n = x.objectNumber();
        // Compared before the `seen` test, so an earlier visit cannot hide a match. Being named is
        // enough: whether the content really draws the form is not looked at, which at worst costs
        // a private copy.
        if (n == number)
            return true;
        if (n && !seen.insert(n).second)
            continue;
        if (x.isStream() && x.get("Subtype").isName("Form") &&
            resourcesDraw(x.get("Resources"), number, seen, depth + 1))
            return true;
    }
    return false;
}

// Can walk the resources of the whole document, which is why sharedForm keeps the answer. A direct
// form (number 0) cannot be referred to from another page.
bool drawnByOtherPage(const Document& document, int pageIndex, int number)
{
    if (!number)
        return false;
    // Kept across the pages: a dictionary already searched held no match, or the search would have
    // ended there.
    std::unordered_set<int> seen;
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i == pageIndex)
            continue;
        const Object resources = pageResources(document, i);
        // Resources shared with this page are this page's too: their names are counted there.
        if (resources.objectNumber() &&
            resources.objectNumber() == pageResources(document, pageIndex).objectNumber())
            return true;
        if (resourcesDraw(resources, number, seen, 0))
            return true;
    }
    return false;
}

// Whether writing the form's stream would show elsewhere too. The answer is worked out once, while
// `shared` is negative, and then kept as 1 or 0. The page walk comes after the cheap test, and a
// form inside a shared form counts as shared, since it is drawn wherever the outer one is.
bool sharedForm(const Document& document, int pageIndex, LiftedForm& form)
{
    if (form.shared < 0)
        form.shared = form.drawnTwice ||
                drawnByOtherPage(document, pageIndex, form.drawn.form.objectNumber()) ||
                (form.outer && sharedForm(document, pageIndex, *form.outer))
            ? 1
            : 0;
    return form.shared == 1;
}

// The object as it was in its form: the first lift step undone.
std::unique_ptr<PageObject> lowered(
    const PageObject& object, std::unordered_map<const ClipEntry*, ClipPath::Entry>& entries)
{
    std::unique_ptr<PageObject> o = object.clone();
    const LiftStep step = o->lifted.front();
    const LiftedForm& form = *step.form;
    o->lifted.erase(o->lifted.begin());
    const Matrix back = form.toList.inverted();
    // An object moved since the lift goes through the inverse: if the form scales by 2 and the
    // object was moved to x = 14 in the list, it lands at 7 in the form.
    o->ctm = o->ctm == step.lifted ? step.inForm : Matrix::concat(o->ctm, back);
    const auto& all = o->clip.entries();
    size_t from = 0;
    // The form's outer clip is dropped only if it still stands complete at the front. After an
    // edit to the clip every entry is kept and mapped back instead.
    if (all.size() >= form.outerClip.size() &&
        std::equal(form.outerClip.begin(), form.outerClip.end(), all.begin()))
        from = form.outerClip.size();
    ClipPath clip;
    for (size_t i = from; i < all.size(); ++i) {
        const ClipPath::Entry& e = all[i];
        // `entries` is shared by the form's members, so objects that shared a clip entry share the
        // restored one too.
        auto at = entries.find(e.get());
        if (at == entries.end()) {
            // An entry made by the lift goes back to the very entry it came from; one added since
            // is transformed into form space.
            auto known = std::find_if(form.liftedClips.begin(), form.liftedClips.end(),
                [&](const auto& p) { return p.first == e.get(); });
            ClipPath::Entry restored;
            if (known != form.liftedClips.end()) {
                restored = known->second;
            } else {
                ClipPath one;
                one.appendEntry(e);
                one.transform(back);
                restored = one.entries().front();
            }
            at = entries.emplace(e.get(), restored).first;
        }
        clip.appendEntry(at->second);
    }
    o->clip = std::move(clip);
    const auto& outerMarks = form.drawn.marks;
    if (o->marks.size() >= outerMarks.size() &&
        std::equal(outerMarks.begin(), outerMarks.end(), o->marks.begin()))
        o->marks.erase(o->marks.begin(), o->marks.begin() + std::ptrdiff_t(outerMarks.size()));
    for (ExtGStateUse& u : o->general.extGStates)
        u.ctm = Matrix::concat(u.ctm, back);
    return o;
}

}  // namespace

// The forms must be counted before liftIn, which takes them apart.
int liftFormText(PageObjectList& list)
{
    std::unordered_map<int, int> counts;
    countForms(list, counts);
    return liftIn(list, nullptr, counts);
}

namespace detail {

bool holdsLiftedObjects(const PageObjectList& list)
{
    return std::any_of(list.objects().begin(), list.objects().end(),
        [](const auto& o) { return !o->lifted.empty(); });
}

PageObjectList restoreLiftedForms(
    const Document& document, int pageIndex, const PageObjectList& list)
{
    PageObjectList out;
    out.resources = list.resources;
    // Each form's objects, in order, at the place of the first of them.
    std::map<const LiftedForm*, std::vector<const PageObject*>> members;
    std::vector<const LiftedForm*> order;
    for (const auto& o : list.objects()) {
        if (o->lifted.empty())
            continue;
        // The front step is the outermost form, the one that belongs at this level; inner ones are
        // left to the recursion.
        const LiftedForm* form = o->lifted.front().form.get();
        auto& m = members[form];
        if (m.empty())
            order.push_back(form);
        m.push_back(o.get());
    }
    // Forms already put back. A form is reached through its objects, so one whose objects were all
    // removed from the list is not written at all.
    std::unordered_set<const LiftedForm*> written;
    for (const auto& o : list.objects()) {
        if (o->lifted.empty()) {
            out.objects().push_back(o->clone());
            continue;
        }
        const std::shared_ptr<LiftedForm>& shared = o->lifted.front().form;
        LiftedForm& form = *shared;
        if (!written.insert(&form).second)
            continue;
        PageObjectList content;
        content.resources = form.drawn.content.resources;
        std::unordered_map<const ClipEntry*, ClipPath::Entry> entries;
        for (const PageObject* member : members[&form])
            content.objects().push_back(lowered(*member, entries));
        // lowered() undid one step; objects from a form inside this one still carry theirs, so the
        // inner form is rebuilt, and its stream written if changed, before this content is
        // compared.
        if (holdsLiftedObjects(content))
            content = restoreLiftedForms(document, pageIndex, content);
        auto f = std::make_unique<FormObject>(shellOf(form.drawn));
        // Compared as generated content on both sides, not with the stream's bytes, so that mere
        // differences in how the stream was formatted do not count as a change.
        const bool same =
            generateContent(content, document) == generateContent(form.drawn.content, document);
        if (same) {
            // Back as read: the form's own stream again, rewritten if a change went there.
            if (form.rewritten) {
                Object stream = form.drawn.form;
                stream.writeStream(form.asRead);
            }
            form.rewritten = false;
            f->content = form.drawn.content.clone();
        } else {
            // Chooses the stream to write: a private copy made earlier, a new one when the form is
            // also drawn elsewhere, otherwise the form's own. The copy is kept in the form, so
            // later writes reuse it instead of adding another stream.
            Object target = form.drawn.form;
            if (!form.copy.isNull())
                target = form.copy;
            else if (sharedForm(document, pageIndex, form))
                target = form.copy = Object::newStream(document, {}, StreamEncoding::Flate, target);
            // Saves the form's own stream once, before the first overwrite; a second save would
            // store changed content as the original. A stream that cannot be decoded is saved as
            // content generated from the objects as read.
            if (form.copy.isNull() && !form.rewritten) {
                try {
                    form.asRead = target.readDecoded();
                } catch (const PdfError&) {
                    form.asRead = generateContent(form.drawn.content, document);
                }
                form.rewritten = true;
            }
            writeFormObjects(document, target, content);
            f->form = target;
            f->content = std::move(content);
        }
        out.objects().push_back(std::move(f));
    }
    return out;
}

}  // namespace detail

}  // namespace qx::pdfcore
