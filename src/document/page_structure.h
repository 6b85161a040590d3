// The structure tree (tags) of copied pages: the copies' structure elements and ParentTree
// entries are brought into the target and renumbered, so that every page's entry names
// elements on that page.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "pdfcore/object_copier.h"

namespace qx::document {

class StructureIndex;

// While one lives, the copies of pages of `source` share one index of its structure elements'
// kids (which kid of an element is on which page, where an element stands among its parent's
// kids), so that the parts of a split each cost what their own pages hold. `source` must not be
// changed meanwhile (what the index finds is checked against the elements before it is used).
// Other document-wide tables the copies read (the form's fields, the page labels) are kept in
// the scope too, read once (scopedTable).
class StructureIndexScope {
public:
    explicit StructureIndexScope(const pdfcore::Document& source);
    ~StructureIndexScope();
    StructureIndexScope(const StructureIndexScope&) = delete;
    StructureIndexScope& operator=(const StructureIndexScope&) = delete;

private:
    pdfcore::Document source_;
    std::shared_ptr<StructureIndex> index_;
    bool registered_ = false;  // false inside an outer scope of the same source
};

// The table `key` of `source` kept by the live scope of `source` (made by `make` on its first
// use in the scope), or one made by `make` for this use alone when no scope lives.
std::shared_ptr<void> scopedTable(const pdfcore::Document& source, const char* key,
    const std::function<std::shared_ptr<void>()>& make);
template <class T, class Make>
std::shared_ptr<T> scopedTable(const pdfcore::Document& source, const char* key, Make make)
{
    return std::static_pointer_cast<T>(
        scopedTable(source, key, [&]() -> std::shared_ptr<void> { return make(); }));
}

struct CopiedPage {
    pdfcore::Object source;  // the page copied
    pdfcore::Object copy;    // its copy in the copier's target
};

// Brings into the copier's target the structure elements the copied pages and annotations use
// (with their ancestors), with /Pg at the copies and kids limited to what was copied, and gives
// the copies new /StructParents and /StructParent keys in the target's ParentTree. Without a
// structure tree in `source` the copies lose those keys. `targetHadPages`: whether the target
// had pages of its own before the copies; /MarkInfo says the target is tagged only when it and
// the source were (or the target had no pages) and a structure tree is there.
void carryStructure(const pdfcore::Document& source, pdfcore::ObjectCopier& copier,
    const std::vector<CopiedPage>& pages, bool targetHadPages);

// The ParentTree keys of `page` and of its annotations, taken before its contents are replaced.
std::vector<long long> structureKeysOf(const pdfcore::Object& page);

struct ReplacedPage {
    pdfcore::Object page;
    std::vector<long long> keys;  // structureKeysOf the page before
};

// Takes out of the document's ParentTree the entries of the replaced pages, and their marked
// content out of the elements those named, so that the pages' new contents are not claimed
// by them.
void forgetStructure(const pdfcore::Document& doc, const std::vector<ReplacedPage>& pages);

// The value of `key` in the structure tree's ParentTree (for a page's /StructParents, the array
// of the elements of its marked content by MCID); null when there is none.
pdfcore::Object parentTreeEntry(const pdfcore::Document& doc, long long key);

}  // namespace qx::document
