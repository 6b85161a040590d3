// CPE_FlatBasic: flattens pages. Each page's content becomes one form XObject and the
// appearances of its visible annotations are drawn by a second form over it, so that the page
// shows the same picture without annotation objects. The flat pages are written into another
// document (every object they need is copied along and renumbered) or in place.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IReader_UIProgress;

// Told the percentage, the progress object and the percentage again after every page.
using PE_FlattenProgressProc = std::function<void(int, IReader_UIProgress*, int)>;

// One page prepared for a run.
struct PE_FlatPageEntry {
    int pageIndex = 0;
    int passThrough = 0;  // the caller's integer, not otherwise used
    qx::pdfcore::Document document;
    // A new dictionary of the source document holding a clone of every entry of the page.
    qx::pdfcore::Object pageDict;
    std::vector<qx::pdfcore::Object> annots;  // the annotations to flatten
    std::vector<qx::pdfcore::Rect> rects;
};

// The process-wide map from source object numbers to target object numbers of a copy: two
// parallel arrays with linear lookup, room grown by 1000 pairs when one free slot is left.
class PE_ObjectNumberMap {
public:
    static PE_ObjectNumberMap& instance();
    void add(int source, int target);
    int find(int source) const;  // 0 when the number is not mapped
    int count() const { return m_count; }
    int capacity() const { return int(m_source.size()); }
    void clear();  // empties and shrinks back to 1000 pairs

private:
    PE_ObjectNumberMap();
    std::vector<int> m_source;
    std::vector<int> m_target;
    int m_count = 0;
};

class CPE_FlatBasic {
public:
    CPE_FlatBasic() = default;
    virtual ~CPE_FlatBasic();
    CPE_FlatBasic(const CPE_FlatBasic&) = delete;
    CPE_FlatBasic& operator=(const CPE_FlatBasic&) = delete;

    // Pages first..last (1-based, inclusive, either order; 0 for the whole document) into the
    // target, appended, or in place when target is null. 0 for an out-of-range page number, a
    // source without pages, or a run stopped through the progress object.
    virtual BOOL FlattenPages(
        qx::pdfcore::Document* source, qx::pdfcore::Document* target, int n, int first, int last);
    // The same range flattened into a new document written to `path` (whole, with object
    // streams) when the path is not empty.
    virtual BOOL FlattenPagesToFile(
        qx::pdfcore::Document* source, const QString& path, int n, int first, int last);
    // One page (0-based) appended to the target.
    virtual BOOL FlattenOnePage(
        int pageIndex, qx::pdfcore::Document* source, qx::pdfcore::Document* target);
    // For the next run: the callback is told the progress; the progress object is pumped and
    // asked whether to stop before every page.
    virtual void SetFlattenProgress(PE_FlattenProgressProc callback, IReader_UIProgress* progress);

    // A copy of `object` in `target`, references renumbered through the object-number map.
    // "Parent" entries are left out; streams come decoded up to a final image filter.
    qx::pdfcore::Object DeepCopyObject(
        const qx::pdfcore::Object& object, const qx::pdfcore::Document& target);

    const std::vector<std::unique_ptr<PE_FlatPageEntry>>& GetPageEntries() const
    {
        return m_entries;
    }

private:
    void PreparePageEntry(const qx::pdfcore::Document& source, int pageIndex, int n);
    BOOL RunPages(int first, int last, const qx::pdfcore::Document* target);
    void CollectAnnots(PE_FlatPageEntry& entry);
    void BuildTargetPage(PE_FlatPageEntry& entry, qx::pdfcore::Object& page);
    void FlattenPage(PE_FlatPageEntry& entry, const qx::pdfcore::Document* target);
    void FlattenAnnot(const qx::pdfcore::Object& annot, int position,
        const qx::pdfcore::Document& doc, bool inPlace, qx::pdfcore::Object& annotForm,
        QByteArray& annotContent);
    // A copy into the target (deep) or a clone within the source document (in place).
    qx::pdfcore::Object CopyFor(
        const qx::pdfcore::Object& object, const qx::pdfcore::Document& doc, bool inPlace);

    qx::pdfcore::Object CopyReference(
        const qx::pdfcore::Object& ref, const qx::pdfcore::Document& target);
    qx::pdfcore::Object CopyArray(
        const qx::pdfcore::Object& array, const qx::pdfcore::Document& target);
    void CopyDictionaryInto(const qx::pdfcore::Object& source, qx::pdfcore::Object& destination,
        const qx::pdfcore::Document& target, bool streamDictionary);
    // Fills `into` (a stream of the target, or null for a new one); answers its reference.
    qx::pdfcore::Object CopyStream(const qx::pdfcore::Object& stream,
        const qx::pdfcore::Document& target, qx::pdfcore::Object into = {});

    std::vector<std::unique_ptr<PE_FlatPageEntry>> m_entries;
    PE_FlattenProgressProc m_progressProc;
    IReader_UIProgress* m_progress = nullptr;
    // Source objects whose copy is under way, with the target number reserved for each (0 when
    // the copy becomes a direct object): a cycle back to one of them ends there.
    std::vector<std::pair<int, int>> m_inProgress;
};
