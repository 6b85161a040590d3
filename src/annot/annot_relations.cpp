/*
 * Keeps one process-wide index that leads from a page and a dictionary to the annotations whose
 * "IRT" names that dictionary. Two maps mirror each other: one finds the replies, the other
 * remembers where an annotation was filed so that it can be taken out again. Filing and forgetting
 * change both under one mutex. A lookup copies its candidates under the lock, then checks them
 * against the live dictionaries and sorts them after letting go, so the annotations must stay
 * alive during the call. The scanning variant does not touch the index.
 */
#include "annot/annot_relations.h"

#include "annot/annot.h"
#include "host/pe_document.h"
#include "pdfcore/object_identity.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

using qx::pdfcore::Object;

namespace qx::annot {

namespace {

using Key = qx::pdfcore::IdentityKey;

// The place an annotation was filed under. It is stored because the "IRT" may have changed by the
// time the entry has to be removed, and the old key could no longer be worked out.
struct Filed {
    IPDE_PEPage* page = nullptr;
    Key key;
};

// Only annotations that name another one are filed: most of a page's are not.
struct Index {
    std::mutex mutex;
    std::unordered_map<CPDE_Annot*, Filed> filed;
    std::unordered_map<IPDE_PEPage*,
        std::unordered_map<Key, std::vector<CPDE_Annot*>, qx::pdfcore::IdentityKeyHash>>
        pages;

    // The caller must hold the mutex, which is not recursive, so this must not lock it itself. An
    // annotation that was not filed is ignored.
    void unfile(CPDE_Annot* annot)
    {
        const auto at = filed.find(annot);
        if (at == filed.end())
            return;
        const auto page = pages.find(at->second.page);
        if (page != pages.end()) {
            const auto list = page->second.find(at->second.key);
            if (list != page->second.end()) {
                std::vector<CPDE_Annot*>& v = list->second;
                v.erase(std::remove(v.begin(), v.end(), annot), v.end());
                // Emptied lists and page maps are dropped, so a page without replies leaves no
                // entry behind.
                if (v.empty())
                    page->second.erase(list);
            }
            if (page->second.empty())
                pages.erase(page);
        }
        // Comes last because both lookups above read the page and key through this iterator.
        filed.erase(at);
    }
};

// Never freed: annotations may go after static objects do, at exit.
Index& index()
{
    static Index* const it = new Index;
    return *it;
}

// `found` (annotations of `page`) in the page's order; those not on the page left out.
std::vector<CPDE_Annot*> inPageOrder(IPDE_PEPage* page, const std::vector<CPDE_Annot*>& found)
{
    std::vector<CPDE_Annot*> out;
    // None or one has no order to restore and comes back without a look at the page.
    if (found.size() < 2)
        return found;
    // Runs parallel to `found`, slot for slot, but as base pointers that compare directly with
    // what the page returns. With found {B, A} and page order A, X, B the result is {A, B}.
    std::vector<CReader_Annot*> wanted(found.begin(), found.end());
    const auto take = [&](CReader_Annot* a) {
        const auto at = std::find(wanted.begin(), wanted.end(), a);
        if (at == wanted.end())
            return;
        // The same slot in `found` gives the pointer in its derived type; clearing the slot in
        // `wanted` keeps an annotation from being taken twice.
        out.push_back(found[size_t(at - wanted.begin())]);
        *at = nullptr;
    };
    if (std::vector<CReader_Annot*>* all = page->GetAnnotArray()) {
        for (CReader_Annot* a : *all)
            if (a && out.size() < found.size())
                take(a);
    } else {
        for (int i = 0; i < page->CountAnnots() && out.size() < found.size(); ++i)
            if (CReader_Annot* a = page->GetAnnot(i))
                take(a);
    }
    return out;
}

}  // namespace

void FileReplyLink(CPDE_Annot* annot)
{
    if (!annot)
        return;
    IPDE_PEPage* page = annot->GetPage();
    const Object dict = annot->GetAnnotDict();
    const Object irt = dict.isDictionary() ? dict.get("IRT") : Object();
    // An empty key stands for "names no other annotation". It is worked out before the lock is
    // taken, so the dictionary is not read under the mutex.
    const Key key = irt.isNull() ? Key {} : qx::pdfcore::identityKey(irt);
    Index& idx = index();
    const std::lock_guard<std::mutex> lock(idx.mutex);
    const auto at = idx.filed.find(annot);
    // Nothing changed, so filing the same link repeatedly neither duplicates nor moves the entry.
    if (at != idx.filed.end() && at->second.page == page && at->second.key == key)
        return;
    // The old entry goes before the new one is made, which keeps an annotation under one key at
    // most. If the "IRT" is gone, the work ends after this removal.
    idx.unfile(annot);
    if (!page || key == Key {})
        return;
    idx.filed[annot] = Filed {page, key};
    idx.pages[page][key].push_back(annot);
}

// The pointer is just hashed and compared, not followed, so this also works for an annotation that
// is being destroyed.
void ForgetReplyLink(CPDE_Annot* annot)
{
    Index& idx = index();
    const std::lock_guard<std::mutex> lock(idx.mutex);
    idx.unfile(annot);
}

std::vector<CPDE_Annot*> IndexedReplies(IPDE_PEPage* page, const Object& dict)
{
    if (!page || dict.isNull())
        return {};
    std::vector<CPDE_Annot*> candidates;
    {
        Index& idx = index();
        const std::lock_guard<std::mutex> lock(idx.mutex);
        const auto p = idx.pages.find(page);
        if (p == idx.pages.end())
            return {};
        const auto list = p->second.find(qx::pdfcore::identityKey(dict));
        if (list == p->second.end())
            return {};
        // Copied so that the calls on annotations below run without the lock; a call from there
        // into FileReplyLink would otherwise deadlock.
        candidates = list->second;
    }
    // What the index holds is checked against the dictionaries as they are now.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                         [&](CPDE_Annot* c) {
                             const Object d = c->GetAnnotDict();
                             // Drops entries whose page or "IRT" changed without a new
                             // FileReplyLink. The reverse is not covered: a reply is not found
                             // under its new target until it is filed again.
                             return c->GetPage() != page || d == dict || !(d.get("IRT") == dict);
                         }),
        candidates.end());
    return inPageOrder(page, candidates);
}

// Goes by the page's own index, so the result is in page order without sorting. Null entries and
// annotations of other classes fail the cast and are passed over.
std::vector<CPDE_Annot*> ScannedReplies(IPDE_PEPage* page, const Object& dict)
{
    std::vector<CPDE_Annot*> out;
    if (!page || dict.isNull())
        return out;
    for (int i = 0; i < page->CountAnnots(); ++i) {
        auto* child = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
        if (!child)
            continue;
        const Object d = child->GetAnnotDict();
        if (d != dict && d.get("IRT") == dict)
            out.push_back(child);
    }
    return out;
}

}  // namespace qx::annot
