/*
 * Gives the object tools a common path for changing a page: fetch its live object list, find or
 * overwrite an object in it, then write the list back as the page's content. Lookup and assignment
 * work on the objects in place, so an object keeps its address and its position in the list. The
 * commit comes last, because it writes whatever the list holds at that moment.
 */
#include "contentedit/ce_page_object_commit.h"

#include "contentedit/ce_module.h"
#include "contentedit/ce_text_reparse.h"
#include "document/core_annot.h"
#include "editing/property_box.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page_objects.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QWidget>

#include <algorithm>

using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;

namespace qx::contentedit {

PageObjectList* EditablePageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    if (!doc || !page || !page->GetPDFPage())
        return nullptr;
    return PageObjectsOf(doc->GetApp(), doc, page);
}

int PageObjectIndex(const PageObjectList& list, const PageObject* object)
{
    if (!object)
        return -1;
    for (int i = 0; i < list.count(); ++i) {
        if (list.at(i) == object)
            return i;
    }
    return -1;
}

bool AssignPageObject(PageObject& to, const PageObject& from)
{
    // The check makes the casts below valid: each case treats both objects as the class that their
    // shared type names.
    if (to.type() != from.type())
        return false;
    switch (from.type()) {
    case PageObjectType::Text:
        static_cast<qx::pdfcore::TextObject&>(to) =
            static_cast<const qx::pdfcore::TextObject&>(from);
        break;
    case PageObjectType::Path:
        static_cast<qx::pdfcore::PathObject&>(to) =
            static_cast<const qx::pdfcore::PathObject&>(from);
        break;
    case PageObjectType::Image:
        static_cast<qx::pdfcore::ImageObject&>(to) =
            static_cast<const qx::pdfcore::ImageObject&>(from);
        break;
    case PageObjectType::Shading:
        static_cast<qx::pdfcore::ShadingObject&>(to) =
            static_cast<const qx::pdfcore::ShadingObject&>(from);
        break;
    // A form is copied member by member so that its content can be cloned; the two forms then
    // don't share nested objects. A member added to FormObject has to be added here as well.
    case PageObjectType::Form: {
        auto& f = static_cast<qx::pdfcore::FormObject&>(to);
        const auto& g = static_cast<const qx::pdfcore::FormObject&>(from);
        f.ctm = g.ctm;
        f.readCtm = g.readCtm;
        f.copyStates(g);
        f.name = g.name;
        f.form = g.form;
        f.formMatrix = g.formMatrix;
        f.bbox = g.bbox;
        f.content = g.content.clone();
        break;
    }
    }
    return true;
}

void CommitPageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page, bool textChanged)
{
    PageObjectList* list = EditablePageObjects(doc, page);
    if (!list)
        return;
    // The list is written out before the paragraphs are removed, since that removal drops the list
    // with them. Pointers into it must not be used after a text change.
    RegeneratePageContent(doc, page->GetPageIndex(), *list, textChanged);
    // The paragraphs point at the page's text objects: they are built again, with the list,
    // from the content just written.
    if (textChanged) {
        if (CPDE_CE_Module* module = GetContentEditModule(doc->GetApp());
            module && module->m_paraStore)
            module->m_paraStore->RemovePageParagraphs(doc, page);
    }
}

}  // namespace qx::contentedit
