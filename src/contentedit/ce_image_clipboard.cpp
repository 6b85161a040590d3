// Copy and paste of page objects through the "Clipboard" service: one "TC_IMAGE" item per object.
#include "contentedit/ce_image_tool.h"

#include "contentedit/ce_image_tool_internal.h"
#include "contentedit/ce_object_archive.h"
#include "contentedit/ce_page_object_commit.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/clipboard.h"
#include "host/pe_document.h"
#include "pdfcore/page_objects.h"
#include "view/doc_view.h"
#include "view/page_view.h"

using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectType;
using namespace qx::contentedit::image;

// Both arguments are ignored: what is copied is the selection of the current page view.
void CPDE_CE_ImageEditToolHandler::DoCopy(IPDE_PEDocument* doc, void* selection)
{
    (void)doc;
    (void)selection;
    DropStaleNodes();
    const std::vector<PageObject*> objects = SelectedObjects(m_pageView);
    if (objects.empty())
        return;
    Log(QStringLiteral("DoCopy "));
    qx::pdfcore::PageObjectList* list = ObjectsOf(m_pageView);
    IPDE_Clipboard* clipboard = GetClipboardInterface(m_app);
    // The clipboard is opened after the test for an empty selection, so copying nothing leaves its
    // contents alone.
    if (!list || !clipboard || !clipboard->Open(1))
        return;
    pugi::xml_document scratch;
    for (PageObject* o : objects) {
        pugi::xml_node item = scratch.append_child("TC_IMAGE");
        // An object that cannot be written loses its half-made node and is skipped; the others are
        // still copied.
        if (qx::contentedit::WritePageObjectItem(*o, *list, item))
            clipboard->AddItem(item);
        else
            scratch.remove_child(item);
    }
    clipboard->Close();
    Log(QStringLiteral("DoCopy [Exit]"));
}

void CPDE_CE_ImageEditToolHandler::DoPaste(IPDE_PEDocument* doc)
{
    IPDE_PageView* pv = PageViewForDocument(doc);
    if (!pv || !doc)
        return;
    Log(QStringLiteral("DoPaste "));
    IPDE_Clipboard* clipboard = GetClipboardInterface(m_app);
    qx::pdfcore::PageObjectList* list = ObjectsOf(pv);
    qx::pdfcore::Document* pdf = doc->GetPDFDocument();
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!clipboard || !list || !pdf || !undo)
        return;
    DoDeselectAll(doc, nullptr);
    SetPageView(pv);
    // All checks come before the group is opened, so no early return can leave it open. The pasted
    // objects share one undo item and are undone together.
    undo->BeginGroup(doc, QStringLiteral("PastePageObjs"), 1);
    std::vector<int> indices;
    CFX_PageObjectCopies clones;
    bool text = false;
    const bool open = clipboard->Open(0) != 0;
    for (int i = 0; open && i < clipboard->CountItems(); ++i) {
        std::unique_ptr<PageObject> object =
            qx::contentedit::ReadPageObjectItem(clipboard->GetItem(i), *pdf, *list);
        // An item that yields no object is skipped and leaves no gap in the three parallel records
        // below.
        if (!object)
            continue;
        PageObject* placed = object.get();
        text = text || placed->type() == PageObjectType::Text;
        list->objects().push_back(std::move(object));
        // New objects go to the end of the list, so the index is the new count less one: pasting
        // two objects into a list of 5 records 5 and 6.
        indices.push_back(list->count() - 1);
        // The page's list owns the placed object and later edits may change it, so the undo item
        // is given a clone of its state at the paste.
        clones.push_back(placed->clone());
        m_selection.push_back(NewNode(pv, placed));
    }
    undo->AddItem(doc,
        new CFX_TCUndoItem(this, 11, nullptr, &indices, nullptr, &clones, pv->GetPage(), doc), 0);
    undo->EndGroup(doc, 0);
    if (open)
        clipboard->Close();
    Finish(pv, PageRect(pv), true, text);
    Log(QStringLiteral("DoPaste [Exit]"));
}
