// One page's object list as page design reads and rewrites it: parsed from the page content on
// first need, changed by the element flows and the undo records, and written back as one
// content stream. On a document open in the editor, a rewritten page also gets its text read
// again and the content editor's cached paragraphs dropped.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"

#include <memory>

class IPDE_PEDocument;

class CPDE_PDPageContent {
public:
    CPDE_PDPageContent(const qx::pdfcore::Document& document, int pageIndex);

    // Reads the page's objects unless already read; false when the page cannot be read.
    bool Parse();
    bool IsParsed() const { return m_parsed; }
    int Index() const { return m_index; }
    const qx::pdfcore::Document& Document() const { return m_document; }
    qx::pdfcore::Object Dictionary() const;
    qx::pdfcore::PageObjectList& Objects() { return m_objects; }

    // Writes the objects as the page's content; false when the page cannot be written.
    bool Regenerate();

    // Set by whoever changed the objects; the flows write changed pages once.
    bool changed = false;

private:
    qx::pdfcore::Document m_document;
    int m_index;
    bool m_parsed = false;
    qx::pdfcore::PageObjectList m_objects;
};

namespace qx::pagedesign {

// Regenerates the page of an open document, reads its text again, drops the content editor's
// paragraphs of the page and repaints the views that show it; `views` false leaves the views to
// the caller (a loop over many pages refreshes them once at its end).
bool FinishOpenPage(IPDE_PEDocument* document, CPDE_PDPageContent& content, bool views = true);
// The object's index in the list; -1 when it is not there.
int IndexOfObject(const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object);
// A copy of the object with its marks (an Artifact mark keeps its property dictionary).
std::unique_ptr<qx::pdfcore::PageObject> CloneWithArtifactMark(
    const qx::pdfcore::PageObject& object);
// Takes the form object at `index` out of the page, with the page's XObject resource entry of
// its form; its clone, or null when there is no form object with a form stream there.
std::unique_ptr<qx::pdfcore::PageObject> DetachFormObject(CPDE_PDPageContent& content, int index);
// Puts the object in at `index` (after the object at index - 1, at the head for 0).
void AttachObject(
    CPDE_PDPageContent& content, int index, std::unique_ptr<qx::pdfcore::PageObject> object);

}  // namespace qx::pagedesign
