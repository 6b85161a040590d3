// Page-object helpers of the object tools: the page's editable object list, positions, copying
// one object onto another, and writing the page's content after a change.
#pragma once

#include "contentedit/ce_content_undo.h"

#include <QString>

#include <memory>
#include <vector>

class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

namespace qx::pdfcore {
class PageObject;
class PageObjectList;
}  // namespace qx::pdfcore

namespace qx::contentedit {

// The page's editable object list (the one the paragraph store keeps, read when first asked);
// null without a PDF-core page.
qx::pdfcore::PageObjectList* EditablePageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page);
// The object's position in the list; -1 when it is not there.
int PageObjectIndex(const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object);
// Copies everything of `from` into `to` (same kind); false when the kinds differ.
bool AssignPageObject(qx::pdfcore::PageObject& to, const qx::pdfcore::PageObject& from);
// Writes the page's content from its object list and repaints the page where a view shows it.
// After a change of text objects the page's text is read again and its paragraphs and list are
// dropped, to be built again from the new content.
void CommitPageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page, bool textChanged);

}  // namespace qx::contentedit
