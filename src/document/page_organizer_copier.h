// Copies PDF objects from one document into another through a map from source object numbers
// to target object numbers, so that an object reached several times is copied once.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::document {

class ObjectCopier {
public:
    explicit ObjectCopier(pdfcore::Document target);
    virtual ~ObjectCopier() = default;

    const pdfcore::Document& target() const { return target_; }

    // A copy of `value` in the target; references lead to the copies of the objects they refer
    // to (null where the referenced object is not copied).
    pdfcore::Object copy(pdfcore::Object value);
    // The target object number of the copy of the indirect object `ref` refers to, copying it on
    // first use; 0 when it is not copied.
    int copyIndirect(pdfcore::Object ref);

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
    virtual bool accepts(pdfcore::Object object)
    {
        (void)object;
        return true;
    }
    // The copy of one dictionary entry; null drops the entry.
    virtual pdfcore::Object copyEntry(
        pdfcore::Object dictionary, std::string_view key, pdfcore::Object value);
    // Copies the entries of `source` into `destination` (a dictionary of the target).
    void copyEntries(pdfcore::Object source, pdfcore::Object destination, bool streamDictionary);

private:
    // Where a reference to a page not copied (yet) was left out.
    struct PendingSlot {
        pdfcore::Object container;
        std::string key;  // empty for an array element
        int index = 0;
    };
    pdfcore::Object copyArrayInto(pdfcore::Object source, pdfcore::Object destination);
    void notePendingPage(
        pdfcore::Object sourceValue, pdfcore::Object container, const std::string& key, int index);
    pdfcore::Document target_;
    std::unordered_map<int, int> map_;
    std::unordered_multimap<int, PendingSlot> pendingPages_;
};

// A copy of a value within its own document: direct containers are copied, references stay.
pdfcore::Object cloneDirect(const pdfcore::Document& document, pdfcore::Object value);

// Appends an outline item (indirect) as the last top-level item of the document's outline,
// creating the outline root when missing; the root's /Count grows by one.
void appendTopLevelOutline(const pdfcore::Document& document, pdfcore::Object item);

}  // namespace qx::document
