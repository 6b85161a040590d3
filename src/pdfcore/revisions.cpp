#include "pdfcore/revisions.h"

#include <algorithm>
#include <map>
#include <memory>

#include "pdfcore/document_internal.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_internal.h"

namespace qx::pdfcore {

using detail::DocCore;
using detail::DocLock;

QByteArray loadedFileBytes(const Document& document)
{
    DocLock l(detail::coreOf(document));
    pdf_document* doc = l.doc();
    if (!doc->file)
        return {};
    fz_buffer* buffer = nullptr;
    bool ok = detail::tryGuarded([&](fz_context* ctx) {
        const int64_t position = fz_tell(ctx, doc->file);
        fz_seek(ctx, doc->file, 0, SEEK_SET);
        buffer = fz_read_all(ctx, doc->file, 0);
        fz_seek(ctx, doc->file, position, SEEK_SET);
    });
    QByteArray out;
    if (ok && buffer) {
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(Context::ctx(), buffer, &data);
        out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    fz_drop_buffer(Context::ctx(), buffer);
    return out;
}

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
    for (int s = 0; s < doc->num_xref_sections; ++s) {
        for (pdf_xref_subsec* sub = doc->xref_sections[s].subsec; sub; sub = sub->next) {
            for (int i = 0; i < sub->len; ++i) {
                const pdf_xref_entry& e = sub->table[i];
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
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool objectInLoadedFile(const Document& document, int number, int64_t* offset, QByteArray* raw)
{
    int64_t at = -1;
    {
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
    if (raw)
        *raw = bytes.mid(qsizetype(at), end + 6 - qsizetype(at));
    return true;
}

bool objectsDeepEqual(const Object& a, const Object& b)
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
    if (other && other != core)
        lb = std::make_unique<DocLock>(other);
    int differs = 1;
    if (!detail::tryGuarded([&](fz_context* ctx) { differs = pdf_objcmp_deep(ctx, x, y); }))
        return false;
    return differs == 0;
}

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
    if (!detail::tryGuarded([&](fz_context* ctx) {
            versions = pdf_count_versions(ctx, doc);
            if (versions > 1)
                lastGood = pdf_validate_change_history(ctx, doc);
        }))
        return false;
    return versions > 1 && lastGood != 0;
}

}  // namespace qx::pdfcore
