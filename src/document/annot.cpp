/*
 * Keeps two process-wide records of annotation objects: an index from page and dictionary identity
 * to object, and a ring of box changes. The constructor files an object in the index, SetPage
 * moves it, and the destructor takes it out and notes a last change, so the index keeps no pointer
 * to a destroyed object. A mutex guards the index; the ring has none and relies on its callers
 * staying on one thread.
 */
#include "document/annot.h"

#include "document/core_annot.h"
#include "host/pe_document.h"
#include "pdfcore/object_identity.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

namespace qx::document {

namespace {

// The last changes told, in a ring; older ones are forgotten (an index that missed them
// computes every box again).
constexpr std::uint64_t kKeptChanges = 4096;

struct ChangeRecord {
    std::array<const CReader_Annot*, kKeptChanges> ring {};
    // The total ever told, not the fill of the ring; callers keep it as their mark for the next
    // query.
    std::uint64_t count = 0;
};

ChangeRecord& changeRecord()
{
    static ChangeRecord record;
    return record;
}

using DictKey = qx::pdfcore::IdentityKey;

// Each page's annotation objects by the identity of their dictionaries: a page's entry is made
// at its first look-up and kept as objects come and go; a page without one has none made.
struct DictIndex {
    std::mutex mutex;
    std::unordered_map<const IPDE_PEPage*,
        std::unordered_multimap<DictKey, CReader_Annot*, qx::pdfcore::IdentityKeyHash>>
        pages;
};

// Never freed: annotation objects may go after static objects do, at exit.
DictIndex& dictIndex()
{
    static DictIndex* const index = new DictIndex;
    return *index;
}

}  // namespace

static void fileAnnotDict(CReader_Annot* annot, const IPDE_PEPage* page, const DictKey& key)
{
    // The (0, 0) key means no dictionary; such objects are never indexed, as they would all share
    // one key.
    if (!page || key == DictKey {})
        return;
    DictIndex& index = dictIndex();
    const std::lock_guard<std::mutex> lock(index.mutex);
    const auto at = index.pages.find(page);
    // A page without an entry is left alone: an entry holding just this object would pass for
    // complete and hide the page's others.
    if (at != index.pages.end())
        at->second.emplace(key, annot);
}

static void unfileAnnotDict(CReader_Annot* annot, const IPDE_PEPage* page, const DictKey& key)
{
    if (!page || key == DictKey {})
        return;
    DictIndex& index = dictIndex();
    const std::lock_guard<std::mutex> lock(index.mutex);
    const auto at = index.pages.find(page);
    if (at == index.pages.end())
        return;
    // Several objects may share a key, so the pointer decides which one goes.
    auto [first, last] = at->second.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == annot) {
            at->second.erase(it);
            break;
        }
    // Made again from the page at the next look-up.
    if (at->second.empty())
        index.pages.erase(at);
}

CReader_Annot* FindAnnotOfDict(IPDE_PEPage* page, const qx::pdfcore::Object& dict)
{
    const DictKey key = page ? qx::pdfcore::identityKey(dict) : DictKey {};
    if (key == DictKey {})
        return nullptr;
    CReader_Annot* found[2] = {nullptr, nullptr};
    {
        DictIndex& index = dictIndex();
        // Held from the search to the insertion, so an object filed by another thread cannot fall
        // between collecting the page and storing its entry.
        const std::lock_guard<std::mutex> lock(index.mutex);
        auto at = index.pages.find(page);
        if (at == index.pages.end()) {
            std::unordered_multimap<DictKey, CReader_Annot*, qx::pdfcore::IdentityKeyHash> made;
            const int count = page->CountAnnots();
            made.reserve(size_t(std::max(count, 0)));
            // Objects naming another page are left out: unfiling goes by the object's own page and
            // would never remove them from this entry.
            for (int i = 0; i < count; ++i)
                if (CReader_Annot* each = page->GetAnnot(i);
                    each && each->GetPage() == page && each->DictIdentity() != DictKey {})
                    made.emplace(each->DictIdentity(), each);
            if (made.empty())
                return nullptr;
            at = index.pages.emplace(page, std::move(made)).first;
        }
        auto [first, last] = at->second.equal_range(key);
        // Two matches are enough to know that the key alone cannot decide.
        int n = 0;
        for (auto it = first; it != last && n < 2; ++it)
            found[n++] = it->second;
    }
    // An object number of another document, or a second object of the same dictionary.
    if (found[1])
        return page->FindAnnotByDict(dict);
    // Equal keys do not prove equal dictionaries, so a single match is still compared before it is
    // returned.
    CPE_CoreAnnot* core = found[0] ? found[0]->GetPDFAnnot() : nullptr;
    return core && core->dictionary() == dict ? found[0] : nullptr;
}

void NoteAnnotBoxChanged(const CReader_Annot* annot)
{
    ChangeRecord& record = changeRecord();
    record.ring[record.count % kKeptChanges] = annot;
    ++record.count;
}

std::uint64_t AnnotBoxChangeCount()
{
    return changeRecord().count;
}

bool ForEachAnnotBoxChangeSince(
    std::uint64_t since, const std::function<void(const CReader_Annot*)>& each)
{
    const ChangeRecord& record = changeRecord();
    // With since 100 and count 4196 all 4096 changes are still there; one more overwrites slot 100
    // and the answer is false. A mark above the count is refused first, as the unsigned difference
    // would wrap.
    if (since > record.count || record.count - since > kKeptChanges)
        return false;
    // The destructor notes changes too, so a pointer may belong to a destroyed annotation: `each`
    // may compare it but must not dereference it unchecked.
    for (std::uint64_t i = since; i < record.count; ++i)
        each(record.ring[i % kKeptChanges]);
    return true;
}

}  // namespace qx::document

CReader_Annot::CReader_Annot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    : m_coreAnnot(coreAnnot)
    , m_page(page)
{
    // Stored once, so that unfiling later uses the same key without touching the core annotation.
    if (m_coreAnnot)
        m_dictKey = qx::pdfcore::identityKey(m_coreAnnot->dictionary());
    qx::document::fileAnnotDict(this, m_page, m_dictKey);
}

CReader_Annot::~CReader_Annot()
{
    qx::document::unfileAnnotDict(this, m_page, m_dictKey);
    qx::document::NoteAnnotBoxChanged(this);
}

int CReader_Annot::SetPage(IPDE_PEPage* page)
{
    // Unfiling needs the old page, so m_page changes only afterwards; a null page just takes the
    // object out of the index.
    if (page != m_page) {
        qx::document::unfileAnnotDict(this, m_page, m_dictKey);
        qx::document::fileAnnotDict(this, page, m_dictKey);
    }
    m_page = page;
    return 0;
}

int CReader_Annot::GetFlags()
{
    CPE_CoreAnnot* core = GetPDFAnnot();
    return core ? int(core->dictionary().get("F").toInt()) : 0;
}

QByteArray CReader_Annot::GetSubtype()
{
    CPE_CoreAnnot* core = GetPDFAnnot();
    return core ? core->subtype() : QByteArray();
}
