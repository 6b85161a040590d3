// The structure tree as one page's marked content meets it: the MCID and the structure element
// of content drawn under a chain of marks, and the removal of MCIDs whose content is gone.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"

namespace qx::document {

// A change of the structure tree as the values it replaced: undone and redone by putting the
// old or the new values back, last change first on undo.
class StructureChange {
public:
    bool empty() const { return steps_.empty(); }
    void undo() const;
    void redo() const;

private:
    friend class PageMarkedContent;
    // `container`'s entry `key` (an array's item `index` when the key is empty); a null value
    // is no entry.
    struct Step {
        pdfcore::Object container;
        std::string key;
        int index = -1;
        pdfcore::Object before;
        pdfcore::Object after;
    };
    static void put(const Step& step, const pdfcore::Object& value);
    std::vector<Step> steps_;
};

class PageMarkedContent {
public:
    PageMarkedContent(const pdfcore::Document& doc, const pdfcore::Object& page);

    // Whether the document has a structure tree and the page an entry in its ParentTree.
    bool tagged() const { return entry_.isArray() || entry_.isDictionary(); }
    // The MCID of the innermost mark that has one (inline or in the page's /Properties);
    // -1 when none.
    int mcidOf(const std::vector<pdfcore::ContentMark>& marks) const;
    // The block-level structure element the content belongs to (inline elements such as Span,
    // Link or Note count as their parent's): its object number; 0 for content of no element,
    // -1 for an artifact.
    long long blockOf(const std::vector<pdfcore::ContentMark>& marks) const;
    // Takes the MCIDs out of the elements that hold them and out of the page's ParentTree
    // entry; an element left without kids leaves its parent too. Answers what it changed.
    StructureChange forget(const std::set<int>& mcids);

    static bool isArtifact(const std::vector<pdfcore::ContentMark>& marks);
    // The marks without the inner ones that only give a replacement text (an /ActualText or
    // /Alt span of no MCID), which an editor writes anew for the text it makes.
    static std::vector<pdfcore::ContentMark> structureMarks(
        const std::vector<pdfcore::ContentMark>& marks);
    // The mark of an artifact (BMC).
    static pdfcore::ContentMark artifactMark();

private:
    pdfcore::Object propertiesOf(const pdfcore::ContentMark& mark) const;
    pdfcore::Object elementOf(int mcid) const;
    bool onPage(const pdfcore::Object& pg) const;

    pdfcore::Document doc_;
    pdfcore::Object page_;
    pdfcore::Object root_;
    pdfcore::Object entry_;
};

}  // namespace qx::document
