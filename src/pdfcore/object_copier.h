// Copies PDF objects from one document into another through a map from source object numbers
// to target object numbers, so that an object reached several times is copied once. The one
// object-graph copier: copyPages, the page organizer and the merge build on it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

class ObjectCopier {
public:
    explicit ObjectCopier(Document target);
    virtual ~ObjectCopier() = default;

    const Document& target() const { return target_; }

    // A copy of `value` in the target; references lead to the copies of the objects they refer
    // to (null where the referenced object is not copied).
    Object copy(Object value);
    // The target object number of the copy of the indirect object `ref` refers to, copying it on
    // first use; 0 when it is not copied.
    int copyIndirect(Object ref);

    // Also completes the references to that source page that were copied before it was mapped.
    void map(int sourceNumber, int targetNumber);
    void unmap(int sourceNumber) { map_.erase(sourceNumber); }
    int mapped(int sourceNumber) const;  // 0 when unknown
    bool isMapped(int sourceNumber) const { return map_.count(sourceNumber) != 0; }
    size_t mapSize() const { return map_.size(); }
    void clear()
    {
        map_.clear();
        pendingPages_.clear();
    }

protected:
    // Whether an unmapped indirect object, or a direct dictionary, is copied at all.
    virtual bool accepts(Object object)
    {
        (void)object;
        return true;
    }
    // The copy of one dictionary entry; null drops the entry.
    virtual Object copyEntry(Object dictionary, std::string_view key, Object value);
    // Copies the entries of `source` into `destination` (a dictionary of the target).
    void copyEntries(Object source, Object destination, bool streamDictionary);

private:
    // Where a reference to a page not copied (yet) was left out.
    struct PendingSlot {
        Object container;
        std::string key;  // empty for an array element
        int index = 0;
    };
    Object copyArrayInto(Object source, Object destination);
    void notePendingPage(Object sourceValue, Object container, const std::string& key, int index);
    Document target_;
    std::unordered_map<int, int> map_;
    std::unordered_multimap<int, PendingSlot> pendingPages_;
};

// A copy of a value within its own document: direct containers are copied, references stay.
Object cloneDirect(const Document& document, Object value);

}  // namespace qx::pdfcore
