/*
 * Chooses an annotation's appearance stream, draws forms or loose content onto the caller's
 * pixels, finds replies and positions in an annotation array, and decides whether optional content
 * is shown. Both drawing functions supply a callback to runOnPixels, which builds the pixmap,
 * devices and processor and cleans them up. The reply queries share forEachReply, and OCContext
 * hands its question to two functions that recurse into each other. Work on raw MuPDF objects is
 * done under a document lock or object guard and inside a MuPDF error frame.
 */
#include "pdfcore/appearance.h"
#include "pdfcore/draw_bound.h"

#include "pdfcore/object_internal.h"
#include "pdfcore/render_internal.h"
#include "pdfcore/textpage.h"

#include <cstring>
#include <optional>
#include <string>

namespace qx::pdfcore {

// Runs content with fresh default colour spaces instead of a page's. The processor keeps its own
// reference to them, so the local one is dropped on success too. The caller owns the processor
// returned and has to close and drop it.
pdf_processor* detail::newFormRunProcessor(
    fz_context* ctx, fz_device* dev, fz_matrix ctm, const char* usage)
{
    fz_default_colorspaces* defaults = fz_new_default_colorspaces(ctx);
    pdf_processor* proc = nullptr;
    fz_try(ctx)
    {
        proc = pdf_new_run_processor(ctx, dev, ctm, usage, nullptr, defaults, nullptr);
    }
    fz_always(ctx)
    {
        fz_drop_default_colorspaces(ctx, defaults);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return proc;
}

Object appearanceStream(const Object& annot, AppearanceMode mode)
{
    const Object ap = annot.get("AP");
    if (!ap.isDictionary())
        return {};
    Object entry;
    if (mode == AppearanceMode::Rollover)
        entry = ap.get("R");
    else if (mode == AppearanceMode::Down)
        entry = ap.get("D");
    // Only a missing /R or /D falls back to /N. A /D dictionary without a stream for the current
    // state gives an empty result, not the normal appearance.
    if (entry.isNull())
        entry = ap.get("N");
    if (entry.isStream())
        return entry;
    if (entry.isDictionary()) {
        // A dictionary holds one stream per state: with /N << /On 5 0 R /Off 6 0 R >> and /AS /On,
        // object 5 is the answer.
        const Object state = entry.get(annot.get("AS").toName());
        if (state.isStream())
            return state;
    }
    return {};
}

namespace {

// A run processor over the pixels for `run`, which feeds it the content inside the core's
// error frame (it must not throw).
template <class Run>
void runOnPixels(const Document& document, const Matrix& toDevice, const PixelTarget& target,
    const IntRect& clip, Run&& run)
{
    // A row must hold 3 bytes a pixel for rgb and 4 otherwise, so a width of 100 needs a stride of
    // at least 300 or 400. This also rules out a negative stride.
    if (!target.samples || target.width <= 0 || target.height <= 0 ||
        target.stride < target.width * (target.rgb ? 3 : 4))
        throw PdfError(Status::InvalidArgument, std::string("no pixels to draw on"));
    // A clip wholly outside the pixels draws nothing and is no error.
    const IntRect area = clip.intersected({0, 0, target.width, target.height});
    if (area.isEmpty())
        return;
    fz_context* ctx = Context::ctx();
    detail::DocLock lock(detail::coreOf(document));

    fz_pixmap* pixmap = nullptr;
    fz_device* draw = nullptr;
    fz_device* dev = nullptr;
    pdf_processor* proc = nullptr;
    fz_var(pixmap);
    fz_var(draw);
    fz_var(dev);
    fz_var(proc);
    detail::DrawBudget budget;
    std::optional<MemoryBound> bound;
    bound.emplace();
    fz_try(ctx)
    {
        // The pixmap wraps the caller's memory without owning it: drawing lands there directly,
        // over what it already holds, and dropping the pixmap leaves it alone. The layout is RGB
        // without alpha or BGR with alpha.
        pixmap = fz_new_pixmap_with_data(ctx, target.rgb ? fz_device_rgb(ctx) : fz_device_bgr(ctx),
            target.width, target.height, nullptr, target.rgb ? 0 : 1, target.stride,
            target.samples);
        const fz_irect box {area.x0, area.y0, area.x1, area.y1};
        draw = fz_new_draw_device_with_bbox(ctx, fz_identity, pixmap, &box);
        dev = detail::newBoundedDevice(ctx, draw, &budget, nullptr, fz_rect_from_irect(box));
        proc = detail::newFormRunProcessor(ctx, dev, detail::toFz(toDevice), "View");
        run(ctx, lock.doc(), proc);
        // Closed from the content down to the pixels, so what the processor or the outer device
        // still holds reaches a device that is open. After an error nothing is closed, only
        // dropped.
        pdf_close_processor(ctx, proc);
        fz_close_device(ctx, dev);
        fz_close_device(ctx, draw);
    }
    fz_always(ctx)
    {
        pdf_drop_processor(ctx, proc);
        fz_drop_device(ctx, dev);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx)
    {
        bound.reset();
        detail::throwCaught(ctx, Status::Damaged);
    }
}

}  // namespace

void drawAppearance(const Document& document, const Object& form, const Matrix& formToDevice,
    const PixelTarget& target, const IntRect& clip)
{
    // Held from before the raw form is fetched until it has been drawn. runOnPixels locks the same
    // document again, so DocLock has to allow nesting on one thread.
    detail::DocLock lock(detail::coreOf(document));
    pdf_obj* xobj = detail::formStreamOf(document, form);
    runOnPixels(document, formToDevice, target, clip,
        [&](fz_context* ctx, pdf_document*, pdf_processor* proc) {
            // As drawn by "Do": the run processor takes the form's Matrix, BBox clip,
            // Resources and transparency group, and runs its content through
            // pdf_process_contents.
            proc->op_Do_form(ctx, proc, "Fm", xobj, nullptr);
        });
}

void drawContent(const Document& document, const QByteArray& content, const Object& resources,
    const Matrix& userToDevice, const PixelTarget& target, const IntRect& clip)
{
    // Empty content returns before the target is checked, so unusable pixels raise no error here.
    if (content.isEmpty())
        return;
    detail::DocLock lock(detail::coreOf(document));
    pdf_obj* res = nullptr;
    if (!resources.isNull()) {
        // A raw object's references are resolved in its own document, so resources from another
        // one would name the wrong objects.
        if (detail::ObjectAccess::core(resources) != detail::coreOf(document))
            throw PdfError(
                Status::InvalidArgument, std::string("the resources belong to another document"));
        res = detail::ObjectAccess::raw(resources);
    }
    runOnPixels(document, userToDevice, target, clip,
        [&](fz_context* ctx, pdf_document* doc, pdf_processor* proc) {
            // Made before the inner fz_try: if this throws there is no buffer to drop yet.
            fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx,
                reinterpret_cast<const unsigned char*>(content.constData()),
                size_t(content.size()));
            fz_try(ctx)
            {
                // The content is run as a stream of its own, outside any object.
                pdf_process_glyph(ctx, proc, doc, res, buffer);
            }
            fz_always(ctx)
            {
                fz_drop_buffer(ctx, buffer);
            }
            fz_catch(ctx)
            {
                // Passes the error on to the frame in runOnPixels, which drops the processor and
                // devices.
                fz_rethrow(ctx);
            }
        });
}

namespace {

// Runs `each(index, entry)` for the entries of `annots`, other than `annot`, whose /IRT names
// `annot` (equal as Object::operator== has it: the same handle or the same indirect object), until
// it answers true; whether one did.
template <class Each> bool forEachReply(const Object& annots, const Object& annot, const Each& each)
{
    pdf_obj* target = detail::ObjectAccess::raw(annot);
    // Raw handles and object numbers compare only within one document, so a null handle or
    // differing cores mean no match.
    if (!target || !detail::ObjectAccess::raw(annots) ||
        detail::ObjectAccess::core(annots) != detail::ObjectAccess::core(annot))
        return false;
    detail::ObjectGuard g(annots);
    pdf_obj* array = detail::ObjectAccess::raw(annots);
    return detail::guarded([&](fz_context* c) {
        // 0 stands for a direct object, as no usable PDF object has that number; then only the
        // same handle matches. For 12 0 R, another handle to 12 0 R matches by its number.
        const int number = pdf_is_indirect(c, target) ? pdf_to_num(c, target) : 0;
        pdf_obj* resolved = pdf_resolve_indirect(c, target);
        const int n = pdf_array_len(c, array);
        for (int i = 0; i < n; ++i) {
            pdf_obj* entry = pdf_array_get(c, array, i);
            pdf_obj* dict = pdf_resolve_indirect(c, entry);
            // Comparing resolved objects skips the annotation itself, even where it is reached
            // through another reference.
            if (!pdf_is_dict(c, dict) || dict == resolved)
                continue;
            // pdf_dict_get leaves a reference unresolved, which the comparison by object number
            // depends on.
            pdf_obj* irt = pdf_dict_get(c, dict, PDF_NAME(IRT));
            if (irt &&
                (irt == target ||
                    (number && pdf_is_indirect(c, irt) && pdf_to_num(c, irt) == number)) &&
                each(c, i, dict))
                return true;
        }
        return false;
    });
}

}  // namespace

bool hasReplyOfType(const Object& annots, const Object& annot, const char* replyType)
{
    // The walk stops at the first match. A reply with no /RT matches no type here, not even "R",
    // which PDF takes as the default.
    return forEachReply(annots, annot, [&](fz_context* c, int, pdf_obj* dict) {
        pdf_obj* rt = pdf_dict_gets(c, dict, "RT");
        return pdf_is_name(c, rt) && !std::strcmp(pdf_to_name(c, rt), replyType);
    });
}

std::vector<Object> repliesOf(const Object& annots, const Object& annot)
{
    std::vector<int> found;
    // Answering false keeps the walk going to the end, so all replies are gathered, in array
    // order. The handles are made afterwards from the indices, so the array has to stay unchanged
    // in between.
    forEachReply(annots, annot, [&](fz_context*, int i, pdf_obj*) {
        found.push_back(i);
        return false;
    });
    std::vector<Object> out;
    out.reserve(found.size());
    for (int i : found)
        out.push_back(annots.at(i));
    return out;
}

// Gives the first position when the annotation is listed twice, and -1 when it is absent, null or
// of another document. In [10 0 R 12 0 R], the annotation 12 0 R is at 1.
int indexInArray(const Object& annots, const Object& annot)
{
    pdf_obj* target = detail::ObjectAccess::raw(annot);
    if (!target || !detail::ObjectAccess::raw(annots) ||
        detail::ObjectAccess::core(annots) != detail::ObjectAccess::core(annot))
        return -1;
    detail::ObjectGuard g(annots);
    pdf_obj* array = detail::ObjectAccess::raw(annots);
    return detail::guarded([&](fz_context* c) {
        const int number = pdf_is_indirect(c, target) ? pdf_to_num(c, target) : 0;
        const int n = pdf_array_len(c, array);
        for (int i = 0; i < n; ++i) {
            pdf_obj* entry = pdf_array_get(c, array, i);
            if (entry == target ||
                (number && pdf_is_indirect(c, entry) && pdf_to_num(c, entry) == number))
                return i;
        }
        return -1;
    });
}

namespace {

bool nameIs(fz_context* c, pdf_obj* obj, const char* name)
{
    // pdf_to_name gives an empty string for a null or a non-name, so a missing entry simply
    // matches none of the names asked for.
    return std::strcmp(pdf_to_name(c, obj), name) == 0;
}

// Declared ahead because expressions and membership dictionaries lead into each other. Both pass
// depth + 1 and give up at a depth over 32, which ends expressions that contain themselves.
bool ocShown(fz_context* c, pdf_document* doc, const char* usage, pdf_obj* oc, int depth);

// A visibility expression (/VE): a name And, Or or Not, then groups or expressions.
bool expressionShown(fz_context* c, pdf_document* doc, const char* usage, pdf_obj* ve, int depth)
{
    const int n = pdf_array_len(c, ve);
    // Malformed or too deeply nested expressions count as shown, as does an unknown operator
    // below.
    if (n < 2 || depth > 32)
        return true;
    pdf_obj* op = pdf_array_get(c, ve, 0);
    auto operand = [&](int i) {
        pdf_obj* item = pdf_array_get(c, ve, i);
        return pdf_is_array(c, item) ? expressionShown(c, doc, usage, item, depth + 1)
                                     : ocShown(c, doc, usage, item, depth + 1);
    };
    // Not looks at its first operand only.
    if (nameIs(c, op, "Not"))
        return !operand(1);
    const bool all = nameIs(c, op, "And");
    if (!all && !nameIs(c, op, "Or"))
        return true;
    // One loop serves both operators by stopping at the first operand that settles the result. For
    // Or, all is false: with A hidden and B shown, A equals all and is passed over, B differs and
    // the answer is true. For And, the first hidden operand gives false.
    for (int i = 1; i < n; ++i)
        if (operand(i) != all)
            return !all;
    return all;
}

// Membership dictionaries are combined here: MuPDF's own combination answers AllOn and AnyOff
// wrongly when the groups disagree. Groups go to MuPDF, which knows the configuration.
bool ocShown(fz_context* c, pdf_document* doc, const char* usage, pdf_obj* oc, int depth)
{
    if (!pdf_is_dict(c, oc) || depth > 32)
        return true;
    if (!pdf_name_eq(c, pdf_dict_get(c, oc, PDF_NAME(Type)), PDF_NAME(OCMD)))
        return pdf_is_ocg_hidden(c, doc, nullptr, usage, oc) == 0;
    pdf_obj* ve = pdf_dict_get(c, oc, PDF_NAME(VE));
    // An expression takes precedence: /OCGs and /P are not looked at when /VE is an array.
    if (pdf_is_array(c, ve))
        return expressionShown(c, doc, usage, ve, depth + 1);
    // Null entries (groups since deleted) do not count.
    pdf_obj* groups = pdf_dict_get(c, oc, PDF_NAME(OCGs));
    int count = 0;
    int shown = 0;
    auto consider = [&](pdf_obj* group) {
        if (!pdf_is_dict(c, group))
            return;
        ++count;
        shown += pdf_is_ocg_hidden(c, doc, nullptr, usage, group) == 0 ? 1 : 0;
    };
    // /OCGs may be an array or a single group.
    if (pdf_is_array(c, groups)) {
        for (int i = 0; i < pdf_array_len(c, groups); ++i)
            consider(pdf_array_get(c, groups, i));
    } else {
        consider(groups);
    }
    // With no group left to ask, the policy has nothing to decide and the content is shown.
    if (count == 0)
        return true;
    // With 2 of 3 groups shown, AllOn and AllOff answer false, AnyOff and AnyOn true.
    pdf_obj* policy = pdf_dict_get(c, oc, PDF_NAME(P));
    if (nameIs(c, policy, "AllOn"))
        return shown == count;
    if (nameIs(c, policy, "AnyOff"))
        return shown < count;
    if (nameIs(c, policy, "AllOff"))
        return shown == 0;
    return shown > 0;  // AnyOn, the default
}

}  // namespace

OCContext::OCContext(Document document, std::string usage)
    : m_document(std::move(document))
    , m_usage(std::move(usage))
{}

bool OCContext::isVisible(const Object& oc) const
{
    // A null object means there is no /OC entry to restrict the content.
    if (oc.isNull())
        return true;
    detail::DocLock lock(detail::coreOf(m_document));
    pdf_document* doc = lock.doc();
    pdf_obj* raw = detail::ObjectAccess::raw(oc);
    return detail::guarded([&](fz_context* c) {
        // Without optional-content properties every entry is shown.
        if (!pdf_dict_getp(c, pdf_trailer(c, doc), "Root/OCProperties"))
            return true;
        return ocShown(c, doc, m_usage.c_str(), raw, 0);
    });
}

}  // namespace qx::pdfcore
