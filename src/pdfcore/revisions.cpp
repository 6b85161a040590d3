/*
 * Looks into the revisions of a loaded PDF: which objects lie in which byte range, where each
 * cross-reference section's revision ends, and whether two objects hold the same value. Positions
 * come from MuPDF's cross-reference tables and are matched against the raw bytes that
 * loadedFileBytes() copies out. The functions take the document lock themselves, so those that
 * also need the bytes fetch them while not holding it. MuPDF errors caught by tryGuarded() turn
 * into empty, partial or false results.
 */
#include "pdfcore/revisions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "pdfcore/document_internal.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_internal.h"

namespace qx::pdfcore {

using detail::DocCore;
using detail::DocLock;

// Copies the whole file as it was loaded, without edits made in memory. Empty when the document
// has no file stream or the read fails.
QByteArray loadedFileBytes(const Document& document)
{
    DocLock l(detail::coreOf(document));
    pdf_document* doc = l.doc();
    if (!doc->file)
        return {};
    fz_buffer* buffer = nullptr;
    bool ok = detail::tryGuarded([&](fz_context* ctx) {
        // MuPDF reads objects from this same stream on demand, so the position is put back after
        // the read.
        const int64_t position = fz_tell(ctx, doc->file);
        fz_seek(ctx, doc->file, 0, SEEK_SET);
        buffer = fz_read_all(ctx, doc->file, 0);
        fz_seek(ctx, doc->file, position, SEEK_SET);
    });
    QByteArray out;
    if (ok && buffer) {
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(Context::ctx(), buffer, &data);
        // This QByteArray constructor makes a deep copy, so the buffer can be dropped below.
        out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    fz_drop_buffer(Context::ctx(), buffer);
    return out;
}

// Numbers of the objects whose definition begins in the half-open range from `begin` to `end`,
// sorted. An object redefined in several sections is considered at each of its places, not just
// the newest.
std::vector<int> objectNumbersInRegion(const Document& document, int64_t begin, int64_t end)
{
    DocLock l(detail::coreOf(document));
    pdf_document* doc = l.doc();
    std::vector<int> out;
    if (begin >= end)
        return out;
    // The offset each object number was defined at in each section, so object-stream members
    // can be placed where their stream is.
    std::vector<std::map<int, int64_t>> offsets(size_t(std::max(doc->num_xref_sections, 0)));
    for (int s = 0; s < doc->num_xref_sections; ++s) {
        for (pdf_xref_subsec* sub = doc->xref_sections[s].subsec; sub; sub = sub->next) {
            for (int i = 0; i < sub->len; ++i) {
                const pdf_xref_entry& e = sub->table[i];
                if (e.type == 'n')
                    offsets[size_t(s)][sub->start + i] = e.ofs;
            }
        }
    }
    // This needs a second pass because a member's entry may come before the entry of its object
    // stream. For type 'o', ofs holds the number of that stream, not a file offset: if object 12
    // sits in stream 40 and stream 40 lies at 9000, object 12 counts as lying at 9000.
    for (int s = 0; s < doc->num_xref_sections; ++s) {
        for (pdf_xref_subsec* sub = doc->xref_sections[s].subsec; sub; sub = sub->next) {
            for (int i = 0; i < sub->len; ++i) {
                const pdf_xref_entry& e = sub->table[i];
                // Stands for no known place, below any range that begins at 0 or later: free
                // entries and members whose stream is not defined in the same section keep it.
                int64_t at = -1;
                if (e.type == 'n') {
                    at = e.ofs;
                } else if (e.type == 'o') {
                    const auto found = offsets[size_t(s)].find(int(e.ofs));
                    if (found != offsets[size_t(s)].end())
                        at = found->second;
                }
                if (at >= begin && at < end)
                    out.push_back(sub->start + i);
            }
        }
    }
    std::sort(out.begin(), out.end());
    // An object defined in two sections within the range was added twice.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Finds the current definition of an object as text in the file. Gives false for a number out of
// range, a free object or a member of an object stream, which has no offset of its own. Both
// output pointers may be null, and they are written only on success.
bool objectInLoadedFile(const Document& document, int number, int64_t* offset, QByteArray* raw)
{
    int64_t at = -1;
    {
        // The inner block gives the lock back before loadedFileBytes() takes it.
        DocLock l(detail::coreOf(document));
        pdf_document* doc = l.doc();
        detail::tryGuarded([&](fz_context* ctx) {
            if (number <= 0 || number >= pdf_xref_len(ctx, doc))
                return;
            pdf_xref_entry* e = pdf_get_xref_entry_no_null(ctx, doc, number);
            if (e && e->type == 'n' && e->ofs > 0)
                at = e->ofs;
        });
    }
    if (at < 0)
        return false;
    const QByteArray bytes = loadedFileBytes(document);
    if (at >= bytes.size())
        return false;
    const qsizetype end = bytes.indexOf("endobj", qsizetype(at));
    if (end < 0)
        return false;
    if (offset)
        *offset = at;
    // The 6 keeps the word endobj itself: with the object at 500 and endobj at 560, raw holds 66
    // bytes.
    if (raw)
        *raw = bytes.mid(qsizetype(at), end + 6 - qsizetype(at));
    return true;
}

namespace {

// The number of the stream `obj` is (a reference to it, or its loaded dictionary); 0 otherwise.
int streamNumber(fz_context* ctx, pdf_document* doc, pdf_obj* obj)
{
    if (!doc)
        return 0;
    if (pdf_is_indirect(ctx, obj))
        return pdf_is_stream(ctx, obj) ? pdf_to_num(ctx, obj) : 0;
    // Values nested in a stream's dictionary carry the same parent number as the dictionary, so
    // the number alone is not enough. Only the object that loading the parent yields is the
    // stream's own dictionary; a /Resources dictionary inside it gives 0.
    const int parent = pdf_obj_parent_num(ctx, obj);
    if (parent <= 0 || parent >= pdf_xref_len(ctx, doc) || !pdf_obj_num_is_stream(ctx, doc, parent))
        return 0;
    pdf_obj* loaded = pdf_load_object(ctx, doc, parent);
    pdf_drop_obj(ctx, loaded);
    // After the drop the pointer is only compared, not followed.
    return loaded == obj ? parent : 0;
}

// Walks two object graphs side by side. Every `a` belongs to docA and every `b` to docB, and the
// order must be kept in each call because stream numbers are looked up in the matching document.
// MuPDF errors may leave its methods, so it has to run under tryGuarded().
struct ValueComparison {
    fz_context* ctx;
    pdf_document* docA;
    pdf_document* docB;
    double tolerance;
    std::set<std::pair<pdf_obj*, pdf_obj*>> open;  // pairs being compared further up

    // Compares decoded data first, so the same content compressed in one file and plain in the
    // other is equal. If either side fails to decode, both are compared raw, and then their
    // encoding entries must match too.
    bool streamsEqual(int a, int b, pdf_obj* da, pdf_obj* db)
    {
        // Volatile because these are set inside fz_try and read after a possible longjmp.
        fz_buffer* volatile x = nullptr;
        fz_buffer* volatile y = nullptr;
        volatile bool decoded = true;
        fz_try(ctx)
        {
            x = pdf_load_stream_number(ctx, docA, a);
            y = pdf_load_stream_number(ctx, docB, b);
        }
        fz_catch(ctx)
        {
            decoded = false;
        }
        if (!decoded) {
            fz_drop_buffer(ctx, x);
            fz_drop_buffer(ctx, y);
            x = pdf_load_raw_stream_number(ctx, docA, a);
            // Guarded, unlike the load before it, because x is now held and must be dropped if
            // this one fails.
            fz_try(ctx) y = pdf_load_raw_stream_number(ctx, docB, b);
            fz_catch(ctx)
            {
                fz_drop_buffer(ctx, x);
                fz_rethrow(ctx);
            }
        }
        unsigned char* px = nullptr;
        unsigned char* py = nullptr;
        const size_t nx = fz_buffer_storage(ctx, x, &px);
        const size_t ny = fz_buffer_storage(ctx, y, &py);
        const bool same = nx == ny && (nx == 0 || memcmp(px, py, nx) == 0);
        fz_drop_buffer(ctx, x);
        fz_drop_buffer(ctx, y);
        return same && dictsEqual(da, db, decoded);
    }

    // These entries describe how the data is stored, not what it says. They are skipped just in
    // the stream's own dictionary; nested dictionaries are compared in full.
    bool skipped(pdf_obj* key, bool encoding)
    {
        return encoding &&
            (pdf_name_eq(ctx, key, PDF_NAME(Length)) || pdf_name_eq(ctx, key, PDF_NAME(Filter)) ||
                pdf_name_eq(ctx, key, PDF_NAME(DecodeParms)) ||
                pdf_name_eq(ctx, key, PDF_NAME(DL)));
    }

    bool dictsEqual(pdf_obj* a, pdf_obj* b, bool withoutEncoding)
    {
        // The first round checks a's entries against b, the second looks for entries that b alone
        // has. With a = {/X 1} and b = {/X 1 /Y 2} the first round passes and the second fails on
        // /Y.
        for (int side = 0; side < 2; ++side) {
            pdf_obj* x = side ? b : a;
            pdf_obj* y = side ? a : b;
            for (int i = 0, n = pdf_dict_len(ctx, x); i < n; ++i) {
                pdf_obj* key = pdf_dict_get_key(ctx, x, i);
                if (skipped(key, withoutEncoding))
                    continue;
                pdf_obj* vx = pdf_dict_get_val(ctx, x, i);
                pdf_obj* vy = pdf_dict_get(ctx, y, key);
                // A null value is the same as no entry.
                if (!vy && pdf_is_null(ctx, vx))
                    continue;
                if (side == 1 && vy)
                    continue;  // compared from the first side
                // Swapped back in the second round so that a's value stays the first argument.
                if (!equal(side ? vy : vx, side ? vx : vy))
                    return false;
            }
        }
        return true;
    }

    // `top` marks the pair the caller asked about, which is compared by content even if both are
    // references with the same number. Deeper down such a pair counts as equal unseen, so a change
    // behind it shows only when that object is compared itself.
    bool equal(pdf_obj* a, pdf_obj* b, bool top = false)
    {
        if (!a || !b)
            return (!a || pdf_is_null(ctx, a)) && (!b || pdf_is_null(ctx, b));
        const bool ia = pdf_is_indirect(ctx, a);
        const bool ib = pdf_is_indirect(ctx, b);
        if (!top && ia && ib && pdf_to_num(ctx, a) == pdf_to_num(ctx, b))
            return true;  // the same object of the two parses, judged on its own
        const int sa = streamNumber(ctx, docA, a);
        const int sb = streamNumber(ctx, docB, b);
        if ((sa != 0) != (sb != 0))
            return false;
        pdf_obj* ra = pdf_resolve_indirect_chain(ctx, a);
        pdf_obj* rb = pdf_resolve_indirect_chain(ctx, b);
        // Parent links lead back to pairs still being compared, and without this set the recursion
        // would not end. The pair is erased once it is judged.
        if (!open.insert({ra, rb}).second)
            return true;  // a cycle: equal unless something else differs
        bool same = false;
        if (sa) {
            same = streamsEqual(sa, sb, ra, rb);
        } else if (pdf_is_dict(ctx, ra)) {
            same = pdf_is_dict(ctx, rb) && dictsEqual(ra, rb, false);
        } else if (pdf_is_array(ctx, ra)) {
            same = pdf_is_array(ctx, rb) && pdf_array_len(ctx, ra) == pdf_array_len(ctx, rb);
            for (int i = 0, n = pdf_array_len(ctx, ra); same && i < n; ++i)
                same = equal(pdf_array_get(ctx, ra, i), pdf_array_get(ctx, rb, i));
        } else if (pdf_is_number(ctx, ra)) {
            same = pdf_is_number(ctx, rb) &&
                std::fabs(pdf_to_real(ctx, ra) - pdf_to_real(ctx, rb)) <= tolerance;
            // pdf_to_real() returns a float, which cannot tell 16777216 from 16777217, so an exact
            // comparison of integers is repeated in 64 bits.
            if (same && tolerance == 0 && pdf_is_int(ctx, ra) && pdf_is_int(ctx, rb))
                same = pdf_to_int64(ctx, ra) == pdf_to_int64(ctx, rb);
        } else if (pdf_is_string(ctx, ra)) {
            size_t na = 0;
            size_t nb = 0;
            const char* xa = pdf_to_string(ctx, ra, &na);
            const char* xb = pdf_is_string(ctx, rb) ? pdf_to_string(ctx, rb, &nb) : nullptr;
            // Strings may contain zero bytes, hence lengths and memcmp rather than strcmp.
            same = xb && na == nb && memcmp(xa, xb, na) == 0;
        } else if (pdf_is_name(ctx, ra)) {
            same = pdf_is_name(ctx, rb) && strcmp(pdf_to_name(ctx, ra), pdf_to_name(ctx, rb)) == 0;
        } else if (pdf_is_bool(ctx, ra)) {
            same = pdf_is_bool(ctx, rb) && pdf_to_bool(ctx, ra) == pdf_to_bool(ctx, rb);
        } else {
            same = pdf_is_null(ctx, rb) || !rb;
        }
        open.erase({ra, rb});
        return same;
    }
};

}  // namespace

bool objectsDeepEqual(const Object& a, const Object& b, double tolerance)
{
    pdf_obj* x = detail::ObjectAccess::raw(a);
    pdf_obj* y = detail::ObjectAccess::raw(b);
    if (!x || !y)
        return !x && !y;
    std::shared_ptr<DocCore> core = detail::ObjectAccess::core(a);
    std::shared_ptr<DocCore> other = detail::ObjectAccess::core(b);
    std::unique_ptr<DocLock> la;
    std::unique_ptr<DocLock> lb;
    if (core)
        la = std::make_unique<DocLock>(core);
    // Two objects of one document share a single lock.
    if (other && other != core)
        lb = std::make_unique<DocLock>(other);
    bool same = false;
    // False can also mean that an object could not be read.
    if (!detail::tryGuarded([&](fz_context* ctx) {
            ValueComparison compare {
                ctx, core ? core->doc : nullptr, other ? other->doc : nullptr, tolerance, {}};
            same = compare.equal(x, y, true);
        }))
        return false;
    return same;
}

// Lists the sections that have bytes in the file, oldest first, each with the end of its revision
// and the places of its objects.
FileLayout fileLayout(const Document& document)
{
    FileLayout out;
    const QByteArray bytes = loadedFileBytes(document);
    DocLock l(detail::coreOf(document));
    pdf_document* doc = l.doc();
    out.repaired = doc->repair_attempted != 0;
    // Section 0 is the latest; sections made by edits in memory have no bytes yet. Each one
    // begins where the trailer of the next later one points (/Prev), the latest at startxref.
    std::vector<int64_t> starts(size_t(std::max(doc->num_xref_sections, 0)), -1);
    // With 3 sections of which 1 was made in memory, starts[0] stays -1, starts[1] is startxref
    // and starts[2] is the /Prev of section 1. A missing /Prev or an error leaves the older starts
    // at -1.
    detail::tryGuarded([&](fz_context* ctx) {
        int64_t at = doc->startxref;
        for (int s = doc->num_incremental_sections; s < doc->num_xref_sections; ++s) {
            starts[size_t(s)] = at;
            pdf_obj* prev = pdf_dict_get(ctx, doc->xref_sections[s].trailer, PDF_NAME(Prev));
            at = pdf_is_int(ctx, prev) ? pdf_to_int64(ctx, prev) : -1;
        }
    });
    for (int s = doc->num_xref_sections - 1; s >= doc->num_incremental_sections; --s) {
        const pdf_xref& xref = doc->xref_sections[s];
        XrefSection section;
        const int64_t start = starts[size_t(s)];
        const qsizetype eof = start < 0 ? -1 : bytes.indexOf("%%EOF", qsizetype(start));
        // The end lies past the marker and one line break: %%EOF at 1000 followed by CR LF gives
        // 1007. It is -1 when the start or the marker is not found.
        section.end = eof < 0 ? -1 : eof + 5;
        if (eof >= 0 && section.end < bytes.size() && bytes[qsizetype(section.end)] == '\r')
            ++section.end;
        if (eof >= 0 && section.end < bytes.size() && bytes[qsizetype(section.end)] == '\n')
            ++section.end;
        std::map<int, int64_t> offsets;
        for (pdf_xref_subsec* sub = xref.subsec; sub; sub = sub->next)
            for (int i = 0; i < sub->len; ++i)
                if (sub->table[i].type == 'n')
                    offsets[sub->start + i] = sub->table[i].ofs;
        for (pdf_xref_subsec* sub = xref.subsec; sub; sub = sub->next) {
            for (int i = 0; i < sub->len; ++i) {
                const pdf_xref_entry& e = sub->table[i];
                if (e.type == 'n') {
                    section.objects.emplace_back(sub->start + i, e.ofs);
                } else if (e.type == 'o') {
                    const auto found = offsets.find(int(e.ofs));
                    // A member whose object stream is not in this section is still listed, with -1
                    // as its place.
                    section.objects.emplace_back(
                        sub->start + i, found == offsets.end() ? -1 : found->second);
                }
            }
        }
        out.sections.push_back(std::move(section));
    }
    return out;
}

// The number of a reference, or of the object that `value` is when loaded; 0 for a value nested
// inside another object. The pointer comparison makes that distinction, as in streamNumber().
int indirectNumberOf(const Object& value)
{
    pdf_obj* obj = detail::ObjectAccess::raw(value);
    const std::shared_ptr<DocCore>& core = detail::ObjectAccess::core(value);
    if (!obj || !core)
        return 0;
    DocLock l(core);
    int number = 0;
    detail::tryGuarded([&](fz_context* ctx) {
        if (pdf_is_indirect(ctx, obj)) {
            number = pdf_to_num(ctx, obj);
            return;
        }
        const int parent = pdf_obj_parent_num(ctx, obj);
        if (parent <= 0 || parent >= pdf_xref_len(ctx, l.doc()))
            return;
        pdf_obj* loaded = pdf_load_object(ctx, l.doc(), parent);
        if (loaded == obj)
            number = parent;
        pdf_drop_obj(ctx, loaded);
    });
    return number;
}

bool hasUnsafeSignature(const Document& document)
{
    DocLock l(detail::coreOf(document));
    pdf_document* doc = l.doc();
    int versions = 0;
    int lastGood = 0;
    // A single version has no later changes to check, so validation is skipped. An error in MuPDF
    // gives the same false as a history without findings.
    if (!detail::tryGuarded([&](fz_context* ctx) {
            versions = pdf_count_versions(ctx, doc);
            if (versions > 1)
                lastGood = pdf_validate_change_history(ctx, doc);
        }))
        return false;
    return versions > 1 && lastGood != 0;
}

}  // namespace qx::pdfcore
