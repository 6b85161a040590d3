/*
 * Brings the structure elements of copied pages into a copier's target, and takes replaced pages
 * out of a document's own tree. For a copy, the source's ParentTree leads from pages and
 * annotations to the elements they use; these are copied with their ancestors, keeping the kids
 * that belong to copied pages, and entered in the target's ParentTree under new keys. Pages and
 * annotations have to be copied first, because the copier's mapping is read here. A scope keeps
 * one index of long /K arrays per source alive between calls, found through a list guarded by a
 * mutex.
 */
#include "document/page_structure.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "pdfcore/navigation.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace qx::document {

// Where the kids of large /K arrays stand: by the element a kid is, and by the page its marked
// content is on. Built an element at a time, as the copies need it.
class StructureIndex {
public:
    // Positions are valid for /K as it stood when read, so a user has to check them against the
    // array, as keptPositions does.
    struct Kids {
        int size = 0;                                      // of /K when read
        std::unordered_map<int, std::vector<int>> byKid;   // element kid -> positions
        std::unordered_map<int, std::vector<int>> byPage;  // page of marked content -> positions
        std::vector<int> own;    // marked content on the element's own page (/Pg)
        std::vector<int> other;  // the rest (an object reference without /Pg): seen by every copy
    };

    // The kids of `element` (whose /K is the array `k`), read again when /K changed size.
    const Kids& kidsOf(const Object& element, const Object& k)
    {
        // A new entry has size 0 and is therefore read at once. A kid exchanged for another leaves
        // the size equal and goes unnoticed here; reread serves that case. The returned reference
        // stays good while other elements are added, since the map does not move its values.
        Kids& kids = elements_[element.objectNumber()];
        if (kids.size != k.size() || kids.size == 0)
            read(k, kids);
        return kids;
    }
    // The same, read again.
    const Kids& reread(const Object& element, const Object& k)
    {
        Kids& kids = elements_[element.objectNumber()];
        read(k, kids);
        return kids;
    }

private:
    static void read(const Object& k, Kids& kids)
    {
        kids = Kids();
        kids.size = k.size();
        for (int i = 0; i < kids.size; ++i) {
            const Object kid = k.at(i);
            // A bare integer is an MCID on the page named by the element's /Pg, so the kid itself
            // names no page.
            if (kid.isInteger()) {
                kids.own.push_back(i);
                continue;
            }
            if (!kid.isDictionary()) {
                kids.other.push_back(i);
                continue;
            }
            const Object type = kid.get("Type");
            if (type.isName("MCR") || type.isName("OBJR")) {
                const Object pg = kid.get("Pg");
                // Without /Pg a marked content reference falls back on the element's page. An
                // object reference is instead judged by the object it names, so it goes to
                // `other`, where kidCopy decides.
                if (!kid.contains("Pg"))
                    (type.isName("MCR") ? kids.own : kids.other).push_back(i);
                else if (pg.isIndirect())
                    kids.byPage[pg.objectNumber()].push_back(i);
                else
                    kids.other.push_back(i);
            } else if (kid.isIndirect()) {
                // What is left among indirect dictionaries is taken for a structure element and
                // filed by its object number, the same number that want() records for the
                // children.
                kids.byKid[kid.objectNumber()].push_back(i);
            } else {
                kids.other.push_back(i);
            }
        }
    }

    std::unordered_map<int, Kids> elements_;

public:
    // The scope's other tables, by key.
    std::mutex tablesMutex;
    std::map<std::string, std::shared_ptr<void>, std::less<>> tables;
};

namespace {

constexpr int kMaxDepth = 64;
// A /K array longer than this is read through the index.
constexpr int kIndexedKids = 16;

// The indexes of the live scopes, by source document.
struct ScopeEntry {
    Document source;
    std::shared_ptr<StructureIndex> index;
};
std::mutex g_scopesMutex;
std::vector<ScopeEntry> g_scopes;

// The caller gets shared ownership, so an index in use outlives the scope that registered it.
std::shared_ptr<StructureIndex> scopedIndex(const Document& source)
{
    std::lock_guard<std::mutex> lock(g_scopesMutex);
    for (const ScopeEntry& e : g_scopes)
        if (e.source == source)
            return e.index;
    return nullptr;
}

// The entries of a number tree, key to value.
void collectNumbers(const Object& node, std::map<long long, Object>& out,
    std::unordered_set<int>& seen, int depth = 0)
{
    if (!node.isDictionary() || depth > kMaxDepth)
        return;
    // A node reached a second time is not read again, which ends cycles and saves work on shared
    // kids.
    if (node.isIndirect() && !seen.insert(node.objectNumber()).second)
        return;
    const Object nums = node.get("Nums");
    // Keys and values alternate, so a last key without a value is skipped. A key met twice keeps
    // the value read last.
    for (int i = 0; i + 1 < nums.size(); i += 2)
        if (nums.at(i).isInteger())
            out[nums.at(i).toInt()] = nums.at(i + 1);
    const Object kids = node.get("Kids");
    for (int i = 0; i < kids.size(); ++i)
        collectNumbers(kids.at(i), out, seen, depth + 1);
}

// The value of `key` in a number tree, down the kids whose /Limits hold it; null when that
// search misses (a tree out of order is then read whole by the caller).
Object lookupNumber(Object node, long long key)
{
    for (int depth = 0; depth <= kMaxDepth && node.isDictionary(); ++depth) {
        const Object nums = node.get("Nums");
        if (nums.isArray()) {
            // The search runs over pairs, not array slots: six slots hold three pairs, so hi
            // starts at 2, and mid 1 reads its key from slot 2 and its value from slot 3. An empty
            // array gives hi -1 and a miss.
            int lo = 0, hi = nums.size() / 2 - 1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                const long long at = nums.at(2 * mid).toInt();
                if (at == key)
                    return nums.at(2 * mid + 1);
                if (at < key)
                    lo = mid + 1;
                else
                    hi = mid - 1;
            }
            return {};
        }
        const Object kids = node.get("Kids");
        Object next;
        int lo = 0, hi = kids.size() - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const Object limits = kids.at(mid).get("Limits");
            // Without both limits the search cannot tell which way to go, so it reports a miss and
            // leaves the full reading to the caller.
            if (limits.size() < 2)
                return {};
            if (key < limits.at(0).toInt())
                hi = mid - 1;
            else if (key > limits.at(1).toInt())
                lo = mid + 1;
            else {
                next = kids.at(mid);
                break;
            }
        }
        if (next.isNull())
            return {};
        node = next;
    }
    return {};
}

std::map<long long, Object> parentTreeOf(const Object& root)
{
    std::map<long long, Object> out;
    std::unordered_set<int> seen;
    collectNumbers(root.get("ParentTree"), out, seen);
    return out;
}

// Writes the entries as one flat number tree, and the next free key.
void writeParentTree(const Document& doc, Object root, const std::map<long long, Object>& entries)
{
    // The map hands out its keys in ascending order, which the binary search in lookupNumber
    // relies on when the tree is read back.
    Object nums = Object::newArray(doc, int(entries.size() * 2));
    for (const auto& [key, value] : entries) {
        nums.append(Object::integer(key));
        nums.append(value);
    }
    Object tree = Object::newDictionary(doc, 1);
    tree.set("Nums", nums);
    root.set("ParentTree", Object::addIndirect(doc, tree));
    // One past the largest key: keys 0, 3 and 7 give 8. No entries give 0, and so does a largest
    // key below zero.
    root.set("ParentTreeNextKey",
        Object::integer(entries.empty() ? 0 : std::max(0LL, entries.rbegin()->first + 1)));
}

void setMarked(const Document& doc, bool marked)
{
    Object catalog = pdfcore::catalog(doc);
    Object info = catalog.get("MarkInfo");
    // A missing /MarkInfo already reads as unmarked in isMarked, so clearing the mark does not
    // create one.
    if (!info.isDictionary()) {
        if (!marked)
            return;
        info = Object::newDictionary(doc, 1);
        catalog.set("MarkInfo", info);
    }
    info.set("Marked", Object::boolean(marked));
}

bool isMarked(const Document& doc)
{
    return pdfcore::catalog(doc).get("MarkInfo").get("Marked").toBool();
}

// The copies lose the keys that lead into a ParentTree.
void dropKeys(const Object& copy)
{
    // The keys are numbers in the source's ParentTree; kept in the target, they could hit entries
    // that belong to other pages.
    copy.resolved().remove("StructParents");
    const Object annots = copy.get("Annots");
    for (int i = 0; i < annots.size(); ++i)
        if (annots.at(i).isDictionary() && annots.at(i).contains("StructParent"))
            annots.at(i).resolved().remove("StructParent");
}

// Works in stages that build on one another: want() gathers the elements, empty copies of them are
// made, fill() links these, and the ParentTree entries come last. copyOf() answers from the table
// of copies, so it gives null for everything until the second stage is done. One object serves one
// run.
class StructureCarrier {
public:
    // The source, copier, page list and index are held by reference and have to outlive the
    // carrier.
    StructureCarrier(const Document& source, pdfcore::ObjectCopier& copier,
        const std::vector<CopiedPage>& pages, StructureIndex& index)
        : source_(source)
        , target_(copier.target())
        , copier_(copier)
        , pages_(pages)
        , index_(index)
    {
        // A page copied twice in one run: its elements go with the first copy only.
        for (const CopiedPage& p : pages)
            pageCopy_.emplace(p.source.objectNumber(), p.copy.objectNumber());
    }

    // False when the source has no structure tree to bring.
    bool run()
    {
        sourceRoot_ = pdfcore::catalog(source_).get("StructTreeRoot");
        if (!sourceRoot_.isDictionary())
            return false;
        // Each key looked up down the tree; a tree out of order read whole, once.
        const Object tree = sourceRoot_.get("ParentTree");
        // Being unset means "not read yet", which an empty map could not express; a tree without
        // entries is thus read once too.
        std::optional<std::map<long long, Object>> whole;
        auto entry = [&](const Object& key) -> Object {
            if (!key.isInteger())
                return {};
            Object found = lookupNumber(tree, key.toInt());
            if (!found.isNull())
                return found;
            if (!whole)
                whole = parentTreeOf(sourceRoot_);
            const auto it = whole->find(key.toInt());
            return it == whole->end() ? Object() : it->second;
        };
        // What each copy and copied annotation uses: the elements of their entries.
        struct Use {
            // What has to be renumbered later. The new values cannot be made while uses are
            // gathered, because the elements have no copies yet.
            Object copy;      // page or annotation copy
            const char* key;  // its key
            Object entry;     // the source entry
        };
        std::vector<Use> uses;
        for (const CopiedPage& p : pages_) {
            const Object page = p.source;
            // If source page 12 was copied as 40 and then as 41, the table holds 40, so page 41
            // loses its keys and is passed over.
            if (pageCopy_[page.objectNumber()] != p.copy.objectNumber()) {
                dropKeys(p.copy);
                continue;
            }
            const Object list = entry(page.get("StructParents"));
            if (list.isArray()) {
                uses.push_back({p.copy, "StructParents", list});
                // A page's entry is an array with one slot per MCID. Slots that hold no indirect
                // element are ignored by want().
                for (int i = 0; i < list.size(); ++i)
                    want(list.at(i));
            } else {
                p.copy.resolved().remove("StructParents");
            }
            const Object annots = page.get("Annots");
            for (int i = 0; i < annots.size(); ++i) {
                const Object annot = annots.at(i);
                if (!annot.isIndirect() || !annot.get("StructParent").isInteger())
                    continue;
                // A result of 0 means that the annotation did not come along, so its element is
                // not wanted on its account.
                const int copied = copier_.mapped(annot.objectNumber());
                if (!copied)
                    continue;
                const Object copy = Object::reference(target_, copied);
                // Recorded before the entry is looked up, so an object reference can still lead to
                // this annotation when its own entry turns out unusable.
                annotCopy_[annot.objectNumber()] = copied;
                const Object e = entry(annot.get("StructParent"));
                // An annotation's entry is a single element, unlike the array of a page; anything
                // else leaves the key with nothing to point to.
                if (!e.isDictionary()) {
                    copy.resolved().remove("StructParent");
                    continue;
                }
                uses.push_back({copy, "StructParent", e});
                want(e);
            }
        }
        // The source has a tree but the pages use none of it: the keys go, and the target gets no
        // structure root on their account. The result is still true, as the caller has no keys
        // left to drop.
        if (wanted_.empty()) {
            for (const Use& u : uses)
                u.copy.resolved().remove(u.key);
            return true;
        }
        Object root = targetRoot();
        // Copies first, so that kids and parents can refer to them; then their contents.
        for (const Object& e : chain_)
            copies_[e.objectNumber()] =
                Object::addIndirect(target_, Object::newDictionary(target_, e.size()));
        // The order is that of discovery, which also becomes the order of the copies appended to
        // the root's /K.
        for (const Object& e : chain_)
            fill(e, copies_[e.objectNumber()], root);
        mergeMaps(root);
        // The entries of the copies, under new keys.
        std::map<long long, Object> targetEntries = parentTreeOf(root);
        // Starts at the larger of one past the last key and the target's own /ParentTreeNextKey.
        // With a last key of 7, a recorded 12 gives 12, while a recorded 5 gives 8.
        long long next = targetEntries.empty() ? 0 : targetEntries.rbegin()->first + 1;
        const Object nextKey = root.get("ParentTreeNextKey");
        if (nextKey.isInteger() && nextKey.toInt() > next)
            next = nextKey.toInt();
        for (const Use& u : uses) {
            Object value;
            if (u.entry.isArray()) {
                value = Object::newArray(target_, u.entry.size());
                // An element without a copy adds a null instead of being skipped, because the
                // position in this array is the MCID and the later slots must not move.
                for (int i = 0; i < u.entry.size(); ++i)
                    value.append(copyOf(u.entry.at(i)));
            } else {
                value = copyOf(u.entry);
            }
            // Reached for an annotation whose element is a direct dictionary: want() passes over
            // it, so it has no copy.
            if (value.isNull()) {
                u.copy.resolved().remove(u.key);
                continue;
            }
            // A key is used up just when an entry is written, so dropped uses leave no gaps.
            targetEntries[next] = value;
            u.copy.resolved().set(u.key, Object::integer(next));
            ++next;
        }
        writeParentTree(target_, root, targetEntries);
        return true;
    }

private:
    // `e` and its ancestors up to the structure tree root.
    void want(const Object& e)
    {
        // For a paragraph inside a section inside a document element, all three are gathered, the
        // paragraph first, and the climb ends at the root. The limit of 256 steps bounds a /P
        // chain that does not get there.
        Object at = e;
        int child = 0;
        for (int depth = 0; depth < 4 * kMaxDepth; ++depth) {
            if (!at.isIndirect() || !at.isDictionary() ||
                at.objectNumber() == sourceRoot_.objectNumber() ||
                at.get("Type").isName("StructTreeRoot"))
                return;
            // Has to come before the test below: when a second paragraph reaches a section that is
            // already wanted, the climb stops there, but the section must still learn of this
            // child or keptPositions would miss it in a long /K.
            if (child)
                children_[at.objectNumber()].push_back(child);
            if (!wanted_.insert(at.objectNumber()).second)
                return;
            chain_.push_back(at);
            child = at.objectNumber();
            at = at.get("P");
        }
    }

    // The positions in the long /K `k` of element `e` (on `page`) of the kids the copies may
    // keep: the wanted elements under it and marked content on the copied pages. What the index
    // says is checked against /K; where it does not hold, /K is read again.
    std::vector<int> keptPositions(const Object& e, const Object& k, const Object& page)
    {
        const StructureIndex::Kids* kids = &index_.kidsOf(e, k);
        // The first pass trusts the index and notes any mismatch; the second works on positions
        // just read from /K and is accepted as it is, so there are at most two passes.
        for (int attempt = 0;; ++attempt) {
            std::vector<int> at;
            bool holds = true;
            auto take = [&](const std::vector<int>& positions, int number, bool byPage) {
                for (int i : positions) {
                    const Object kid = k.at(i);
                    const int found = byPage ? kid.get("Pg").objectNumber() : kid.objectNumber();
                    if (found != number)
                        holds = false;
                    at.push_back(i);
                }
            };
            const auto children = children_.find(e.objectNumber());
            if (children != children_.end())
                for (int child : children->second) {
                    // After a second reading, a child still not found is really absent from /K:
                    // its /P names this element, but the element does not list it. It is then left
                    // out here.
                    const auto it = kids->byKid.find(child);
                    if (it != kids->byKid.end())
                        take(it->second, child, false);
                    else if (attempt == 0)
                        holds = false;  // perhaps a kid since the index was made
                }
            for (const auto& [source, copy] : pageCopy_) {
                const auto it = kids->byPage.find(source);
                if (it != kids->byPage.end())
                    take(it->second, source, true);
            }
            // Bare MCIDs and references without /Pg count when the element's own page was copied.
            if (copiedPage(page))
                at.insert(at.end(), kids->own.begin(), kids->own.end());
            // Nothing in the index tells whether these belong to the copy, so they are all passed
            // on and kidCopy sorts them out.
            at.insert(at.end(), kids->other.begin(), kids->other.end());
            if (!holds && attempt == 0) {
                kids = &index_.reread(e, k);
                continue;
            }
            // The positions were gathered by child and by page; sorting restores the order of /K,
            // which is the reading order, and brings duplicates together for the removal.
            std::sort(at.begin(), at.end());
            at.erase(std::unique(at.begin(), at.end()), at.end());
            return at;
        }
    }

    // Null for an element that is not wanted, which is how kids belonging to uncopied pages drop
    // out of their parent's /K.
    Object copyOf(const Object& e) const
    {
        const auto it = copies_.find(e.objectNumber());
        return it == copies_.end() || !e.isIndirect()
            ? Object()
            : Object::reference(target_, it->second.objectNumber());
    }

    // The number of the copy, or 0 when the page was not copied or is not indirect, so the result
    // also serves as a condition.
    int copiedPage(const Object& page) const
    {
        const auto it = page.isIndirect() ? pageCopy_.find(page.objectNumber()) : pageCopy_.end();
        return it == pageCopy_.end() ? 0 : it->second;
    }

    // The copied kid of element `e` (whose page is `page`), or null.
    Object kidCopy(const Object& kid, const Object& page)
    {
        // The MCID keeps its number, since it has to match the marks in the page's content; the
        // copied element's /Pg names the new page.
        if (kid.isInteger())
            return copiedPage(page) ? Object::integer(kid.toInt()) : Object();
        if (!kid.isDictionary())
            return {};
        if (kid.get("Type").isName("MCR")) {
            // The reference's own /Pg goes before the element's. With /Stm the MCID counts within
            // another stream than the page's content, and such a kid is left out.
            const Object pg = kid.contains("Pg") ? kid.get("Pg") : page;
            const int copied = copiedPage(pg);
            if (!copied || kid.contains("Stm"))
                return {};
            Object mcr = Object::newDictionary(target_, 3);
            mcr.set("Type", Object::name("MCR"));
            mcr.set("Pg", Object::reference(target_, copied));
            mcr.set("MCID", Object::integer(kid.get("MCID").toInt()));
            return mcr;
        }
        if (kid.get("Type").isName("OBJR")) {
            const Object obj = kid.get("Obj");
            // The annotation decides whether the kid is kept; its page is added when that was
            // copied and left out otherwise.
            const auto it =
                obj.isIndirect() ? annotCopy_.find(obj.objectNumber()) : annotCopy_.end();
            if (it == annotCopy_.end())
                return {};
            Object objr = Object::newDictionary(target_, 3);
            objr.set("Type", Object::name("OBJR"));
            objr.set("Obj", Object::reference(target_, it->second));
            const Object pg = kid.contains("Pg") ? kid.get("Pg") : page;
            if (const int copied = copiedPage(pg))
                objr.set("Pg", Object::reference(target_, copied));
            return objr;
        }
        return copyOf(kid);
    }

    void fill(const Object& e, Object copy, const Object& root)
    {
        for (const std::string& key : e.keys()) {
            // /P, /K and /Pg tie the element to the source's tree and pages, so they are made anew
            // below from the tables of copies. /ID is not carried over.
            if (key.empty() || key == "P" || key == "K" || key == "Pg" || key == "ID")
                continue;
            const Object value = copier_.copy(e.get(key));
            if (!value.isNull())
                copy.set(key, value);
        }
        Object page = e.get("Pg");
        if (const int copied = copiedPage(page))
            copy.set("Pg", Object::reference(target_, copied));
        const Object parent = e.get("P");
        const Object parentCopy = copyOf(parent);
        // An element whose parent has no copy, as when the parent is the source's root, becomes a
        // top-level element and has to be entered in the root's /K as well, so that both
        // directions agree.
        if (!parentCopy.isNull()) {
            copy.set("P", parentCopy);
        } else {
            copy.set("P", Object::reference(target_, root.objectNumber()));
            appendKid(root, Object::reference(target_, copy.objectNumber()));
        }
        const Object k = e.get("K");
        Object kids = Object::newArray(target_, k.isArray() ? std::min(k.size(), 64) : 1);
        // Both ways end in kidCopy, which makes the final choice; the index just saves visiting
        // the kids of uncopied pages. An array of 16 is walked whole, one of 17 goes through the
        // index.
        if (k.isArray() && k.size() > kIndexedKids) {
            for (int i : keptPositions(e, k, page)) {
                Object c = kidCopy(k.at(i), page);
                if (!c.isNull())
                    kids.append(c);
            }
        } else if (k.isArray()) {
            for (int i = 0; i < k.size(); ++i) {
                Object c = kidCopy(k.at(i), page);
                if (!c.isNull())
                    kids.append(c);
            }
        } else if (!k.isNull()) {
            Object c = kidCopy(k, page);
            if (!c.isNull())
                kids.append(c);
        }
        // An element that lost all its kids stays in the tree without /K.
        if (kids.size() > 0)
            copy.set("K", kids);
    }

    static void appendKid(Object root, const Object& kid)
    {
        Object k = root.get("K");
        // The root's /K may be missing, a single element or an array. A single one becomes the
        // first entry of a new array, so existing elements stay ahead of the added kid.
        if (!k.isArray()) {
            Object array = Object::newArray(root.document(), 4);
            if (!k.isNull())
                array.append(root.get("K"));
            root.set("K", array);
            k = root.get("K");
        }
        k.append(kid);
    }

    Object targetRoot()
    {
        Object catalog = pdfcore::catalog(target_);
        Object root = catalog.get("StructTreeRoot");
        // Top-level copies name the root by object number in /P, so a direct dictionary will not
        // do.
        if (root.isDictionary() && root.isIndirect())
            return root;
        Object fresh = Object::newDictionary(target_, 4);
        fresh.set("Type", Object::name("StructTreeRoot"));
        fresh = Object::addIndirect(target_, fresh);
        catalog.set("StructTreeRoot", fresh);
        return fresh;
    }

    // The role and class maps give the copied types and classes their meaning in the target.
    void mergeMaps(Object root)
    {
        for (const char* map : {"RoleMap", "ClassMap"}) {
            const Object from = sourceRoot_.get(map);
            if (!from.isDictionary())
                continue;
            Object to = root.get(map);
            if (!to.isDictionary()) {
                root.set(map, Object::newDictionary(target_, from.size()));
                to = root.get(map);
            }
            // A name that the target maps already keeps its meaning there, because the target's
            // own elements depend on it: if both documents map "Head", the target's mapping stays.
            for (const std::string& key : from.keys()) {
                if (key.empty() || to.contains(key))
                    continue;
                const Object value = copier_.copy(from.get(key));
                if (!value.isNull())
                    to.set(key, value);
            }
        }
    }

    const Document& source_;
    Document target_;
    pdfcore::ObjectCopier& copier_;
    const std::vector<CopiedPage>& pages_;
    StructureIndex& index_;
    Object sourceRoot_;
    std::unordered_map<int, std::vector<int>> children_;  // wanted element -> wanted kids
    std::unordered_map<int, int> pageCopy_;               // source page -> copy
    std::unordered_map<int, int> annotCopy_;              // source annotation -> copy
    // The object numbers of the elements in chain_, kept as a set for the membership test in
    // want().
    std::unordered_set<int> wanted_;
    std::vector<Object> chain_;               // the wanted elements, as found
    std::unordered_map<int, Object> copies_;  // source element -> its copy
};

}  // namespace

// Nested scopes on one source share the index of the outermost, and just the scope that made it
// registers it. The outer scope therefore has to live longer than the inner ones for the index to
// be found throughout.
StructureIndexScope::StructureIndexScope(const Document& source)
    : source_(source)
{
    index_ = scopedIndex(source);
    if (index_)
        return;  // an outer scope's index serves
    index_ = std::make_shared<StructureIndex>();
    registered_ = true;
    std::lock_guard<std::mutex> lock(g_scopesMutex);
    g_scopes.push_back({source_, index_});
}

// The entry is found by its index, not by document, so a scope takes out exactly what it
// registered.
StructureIndexScope::~StructureIndexScope()
{
    if (!registered_)
        return;
    std::lock_guard<std::mutex> lock(g_scopesMutex);
    for (auto it = g_scopes.begin(); it != g_scopes.end(); ++it)
        if (it->index == index_) {
            g_scopes.erase(it);
            break;
        }
}

std::shared_ptr<void> scopedTable(
    const Document& source, const char* key, const std::function<std::shared_ptr<void>()>& make)
{
    const std::shared_ptr<StructureIndex> index = scopedIndex(source);
    if (!index)
        return make();
    // The lock is held while `make` runs, so callers at the same time get one table per key.
    // `make` must therefore not ask for a table of the same source, as the mutex is not recursive.
    // The table is untyped: all users of a key have to agree on its type. A null result is not
    // remembered, and the next call tries again.
    std::lock_guard<std::mutex> lock(index->tablesMutex);
    std::shared_ptr<void>& table = index->tables[key];
    if (!table)
        table = make();
    return table;
}

void carryStructure(const Document& source, pdfcore::ObjectCopier& copier,
    const std::vector<CopiedPage>& pages, bool targetHadPages)
{
    if (pages.empty())
        return;
    const Document& target = copier.target();
    // Read before the mark is touched, since the choice at the end depends on what the target
    // claimed on entry.
    const bool targetMarked = isMarked(target);
    // The scope's index, or one for this copy alone.
    std::shared_ptr<StructureIndex> index = scopedIndex(source);
    if (!index)
        index = std::make_shared<StructureIndex>();
    StructureCarrier carrier(source, copier, pages, *index);
    if (!carrier.run()) {
        for (const CopiedPage& p : pages)
            dropKeys(p.copy);
    }
    // The target ends up marked when the source is marked and the target was marked too or had no
    // pages. An unmarked source clears the mark of a marked target, because part of the content is
    // now untagged. Marked pages added to an unmarked target that had pages leave it unmarked.
    const bool tree = pdfcore::catalog(target).get("StructTreeRoot").isDictionary();
    if (!tree)
        setMarked(target, false);
    else if ((targetMarked || !targetHadPages) && isMarked(source))
        setMarked(target, true);
    else if (!isMarked(source) && targetMarked)
        setMarked(target, false);
}

// Reads the page as it stands, so the keys of a page about to be replaced have to be taken
// beforehand.
std::vector<long long> structureKeysOf(const Object& page)
{
    std::vector<long long> keys;
    if (page.get("StructParents").isInteger())
        keys.push_back(page.get("StructParents").toInt());
    const Object annots = page.get("Annots");
    for (int i = 0; i < annots.size(); ++i)
        if (annots.at(i).get("StructParent").isInteger())
            keys.push_back(annots.at(i).get("StructParent").toInt());
    return keys;
}

void forgetStructure(const Document& doc, const std::vector<ReplacedPage>& pages)
{
    Object root = pdfcore::catalog(doc).get("StructTreeRoot");
    if (pages.empty() || !root.isDictionary())
        return;
    // Read whole rather than looked up, because the remaining entries are written back as a new
    // flat tree.
    std::map<long long, Object> entries = parentTreeOf(root);
    std::unordered_set<int> done;
    bool changed = false;
    for (const ReplacedPage& replaced : pages) {
        const int number = replaced.page.objectNumber();
        auto onPage = [&](const Object& pg) {
            return pg.isIndirect() && pg.objectNumber() == number;
        };
        // Marked content on the page: an MCID of an element whose page it is, or a reference
        // naming it.
        auto onIt = [&](const Object& kid, bool own) {
            if (kid.isInteger())
                return own;
            // Child elements are not content of the page themselves, so they stay under their
            // parent.
            if (!kid.isDictionary() ||
                !(kid.get("Type").isName("MCR") || kid.get("Type").isName("OBJR")))
                return false;
            return kid.contains("Pg") ? onPage(kid.get("Pg")) : own;
        };
        auto prune = [&](const Object& e) {
            if (!e.isIndirect() || !e.isDictionary() || !done.insert(e.objectNumber()).second)
                return;
            const bool own = onPage(e.get("Pg"));
            Object k = e.get("K");
            if (k.isArray()) {
                // Backwards, because removing a kid shifts the ones behind it.
                for (int i = k.size() - 1; i >= 0; --i)
                    if (onIt(k.at(i), own))
                        k.removeAt(i);
            } else if (onIt(k, own)) {
                e.resolved().remove("K");
            }
            // Comes after the kids: those that relied on this /Pg for their page have just been
            // removed.
            if (own)
                e.resolved().remove("Pg");
        };
        for (long long key : replaced.keys) {
            const auto it = entries.find(key);
            if (it == entries.end())
                continue;
            const Object value = it->second;
            // A page's key leads to an array of elements, an annotation's key to a single one.
            if (value.isArray())
                for (int i = 0; i < value.size(); ++i)
                    prune(value.at(i));
            else
                prune(value);
            entries.erase(it);
            changed = true;
        }
    }
    if (changed) {
        // Taken before the tree is written, which sets the key anew from what is left. With keys 0
        // to 4 and a next key of 5, losing entry 4 would lower it to 4; putting 5 back keeps a
        // used number from being given out again.
        const Object next = root.get("ParentTreeNextKey");
        writeParentTree(doc, root, entries);
        if (next.isInteger() && next.toInt() > root.get("ParentTreeNextKey").toInt())
            root.set("ParentTreeNextKey", next);
    }
}

Object parentTreeEntry(const Document& doc, long long key)
{
    const Object tree = pdfcore::catalog(doc).get("StructTreeRoot").get("ParentTree");
    if (!tree.isDictionary())
        return {};
    Object value = lookupNumber(tree, key);
    // The quick search misses both for an absent key and for a tree out of order, so a miss is
    // settled by reading the whole tree. That map is not kept, so a further miss reads it again.
    if (value.isNull()) {
        std::map<long long, Object> all;
        std::unordered_set<int> seen;
        collectNumbers(tree, all, seen);
        const auto it = all.find(key);
        if (it != all.end())
            value = it->second;
    }
    return value;
}

}  // namespace qx::document
