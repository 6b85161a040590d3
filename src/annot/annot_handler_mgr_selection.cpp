// The dispatcher as the selection handler "Annotation": copy, cut, paste (with its cascade),
// delete, Select All, the keys of the selected annotations and keyboard focus navigation.
#include "annot/annot_handler_mgr.h"
#include "annot/annot_iterator.h"

#include "document/core_annot.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/clipboard.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "pdfcore/page.h"
#include "ui/accelerator.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QGuiApplication>

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

using qx::pdfcore::Rect;

CPDE_Annot* asAnnot(CReader_Annot* annot)
{
    return dynamic_cast<CPDE_Annot*>(annot);
}

bool isArrow(int vk)
{
    return vk >= CPDE_AnnotHandlerMgr::kVkLeft && vk <= CPDE_AnnotHandlerMgr::kVkDown;
}

// The virtual-key code of a key from the page window (Qt codes; Shift+Tab comes as Backtab).
int virtualKey(unsigned key)
{
    if (key == Qt::Key_Backtab)
        return CPDE_AnnotHandlerMgr::kVkTab;
    if (key == Qt::Key_Control)
        return CPDE_AnnotHandlerMgr::kVkControl;
    return qx::ui::VirtualKeyFromQt(int(key), false);
}

}  // namespace

// ---- Shared helpers ----

bool CPDE_AnnotHandlerMgr::selectionChangeable(IPDE_PEDocument* document)
{
    return SelectionModifiable(document) && SelectionUnlocked(document) &&
        SelectionEditable(document);
}

QString CPDE_AnnotHandlerMgr::groupName(int id)
{
    QString name;
    if (m_app)
        m_app->LoadString(name, nullptr, QByteArrayLiteral("BaseAnnot"), id);
    if (!name.isEmpty())
        return name;
    // The texts of the framework where the language files have none.
    static const struct {
        int id;
        const char* text;
    } texts[] = {{6371, "Cut"}, {6376, "Move"}, {6377, "Align Left"}, {6378, "Align Right"},
        {6379, "Align Top"}, {6380, "Align Horizontally"}, {6381, "Align Vertically"},
        {6382, "Center Vertically"}, {6383, "Align Bottom"}, {6384, "Center Horizontally"},
        {6385, "Center Both"}, {6386, "Delete"}, {6387, "Paste"}, {6391, "Change"}, {6392, "Lock"},
        {6394, "Distribute Vertically"}, {6395, "Distribute Horizontally"}};
    for (const auto& t : texts)
        if (t.id == id)
            return QString::fromLatin1(t.text);
    return name;
}

bool CPDE_AnnotHandlerMgr::beginGroup(IPDE_PEDocument* document, int id, bool keep)
{
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!undo || !document)
        return false;
    undo->BeginGroup(document, groupName(id), keep ? 1 : 0);
    return true;
}

void CPDE_AnnotHandlerMgr::endGroup(IPDE_PEDocument* document)
{
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->EndGroup(document, kUndoDocumentStack);
}

IPDE_PageView* CPDE_AnnotHandlerMgr::currentPageView(IPDE_PEDocument* document)
{
    IPDE_DocView* view = document ? document->GetCurrentDocView() : nullptr;
    return view ? view->GetCurrentPageView() : nullptr;
}

IPDE_PageView* CPDE_AnnotHandlerMgr::pageViewOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    IPDE_DocView* view = document ? document->GetCurrentDocView() : nullptr;
    return view ? page->GetPageViewOfDocView(view) : nullptr;
}

int CPDE_AnnotHandlerMgr::VisualRotation(IPDE_PageView* pageView)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    int rotation = 0;
    if (CPE_CorePage* core = page ? page->GetPDFPage() : nullptr) {
        try {
            rotation = int(
                qx::pdfcore::inheritedPageAttribute(core->dictionary(), "Rotate").toInt() % 360);
        } catch (const qx::pdfcore::PdfError&) {}
    }
    IPDE_DocView* view = pageView ? pageView->GetDocView() : nullptr;
    rotation += 90 * (view ? view->GetRotation() : 0);
    return ((rotation % 360) + 360) % 360;
}

// ---- Selection handler ----

BOOL CPDE_AnnotHandlerMgr::CanCopy(IPDE_PEDocument* doc, void*)
{
    if (!doc || doc->CountSelectedAnnots() < 1 || !SelectionModifiable(doc))
        return 0;
    for (CPDE_Annot* each : selectedAnnots(doc)) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler || !handler->CanCopyAnnot(each->GetKindName()))
            return 0;
    }
    return 1;
}

void CPDE_AnnotHandlerMgr::DoCopy(IPDE_PEDocument* doc, void*)
{
    CopySelection(doc);
}

BOOL CPDE_AnnotHandlerMgr::CanDelete(IPDE_PEDocument* doc, void*)
{
    if (!doc || doc->CountSelectedAnnots() < 1 || !selectionChangeable(doc))
        return 0;
    for (CPDE_Annot* each : selectedAnnots(doc)) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler || !handler->CanDelete(each))
            return 0;
    }
    return 1;
}

void CPDE_AnnotHandlerMgr::DoDelete(IPDE_PEDocument* doc, void*)
{
    DeleteSelection(doc, false);
}

BOOL CPDE_AnnotHandlerMgr::CanCut(IPDE_PEDocument* doc, void*)
{
    if (!doc || doc->CountSelectedAnnots() < 1 || !selectionChangeable(doc))
        return 0;
    for (CPDE_Annot* each : selectedAnnots(doc)) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler || !handler->CanCutAnnot(each->GetKindName()) || !handler->CanDelete(each))
            return 0;
    }
    return 1;
}

void CPDE_AnnotHandlerMgr::DoCut(IPDE_PEDocument* doc, void*)
{
    CopySelection(doc);
    DeleteSelection(doc, true);
}

BOOL CPDE_AnnotHandlerMgr::CanPaste(IPDE_PEDocument* doc)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (tool && tool->GetName() == "PageEditor_SelectTool")
        return 0;
    IPDE_PageView* pageView = currentPageView(doc);
    return pageView ? CanPasteOnPage(doc, pageView->GetPage()) : 0;
}

void CPDE_AnnotHandlerMgr::DoPaste(IPDE_PEDocument* doc)
{
    if (IPDE_PageView* pageView = currentPageView(doc))
        PasteCommand(doc, pageView->GetPage());
}

BOOL CPDE_AnnotHandlerMgr::RefusePaste(IPDE_PEDocument*)
{
    return 0;
}

BOOL CPDE_AnnotHandlerMgr::CanDeselectAll(IPDE_PEDocument*, void*)
{
    return 1;
}

void CPDE_AnnotHandlerMgr::DoDeselectAll(IPDE_PEDocument* doc, void*)
{
    if (doc)
        doc->ClearSelectedAnnots();
}

BOOL CPDE_AnnotHandlerMgr::CanSelectAll(IPDE_PEDocument* doc, void*)
{
    IPDE_PageView* pageView = currentPageView(doc);
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    for (int i = 0; page && i < page->CountAnnots(); ++i) {
        CPDE_Annot* each = asAnnot(page->GetAnnot(i));
        IPDE_AnnotHandler* handler = GetEditHandler(each);
        if (handler && handler->IsToolSupported(each->GetKindName()))
            return 1;
    }
    return 0;
}

void CPDE_AnnotHandlerMgr::DoSelectAll(IPDE_PEDocument* doc, void*)
{
    SelectAllOnPage(doc);
}

void CPDE_AnnotHandlerMgr::OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL)
{
    // A focus change from one annotation to another keeps the selection.
    if (!doc || m_focusChanging)
        return;
    doc->ClearSelectedAnnots();
    // An annotation that takes the focus while the selection passes elsewhere keeps it.
    if (obj && doc->GetFocusAnnot() == obj)
        doc->KillFocusAnnot();
}

void CPDE_AnnotHandlerMgr::OnSelect(IPDE_PEDocument*, void*) {}

void* CPDE_AnnotHandlerMgr::OnSelectionObjectReleased(IPDE_PEDocument*, void*, void*)
{
    return nullptr;
}

void* CPDE_AnnotHandlerMgr::OnSelectionObjectChanged(IPDE_PEDocument*, void*, void*)
{
    return nullptr;
}

void CPDE_AnnotHandlerMgr::OnRefreshSelection(IPDE_PEDocument*, void*) {}

BOOL CPDE_AnnotHandlerMgr::OnMouseWheel(IPDE_PageView*, void*, unsigned, const QPoint&)
{
    return m_leftTracking || m_rightTracking || m_nudging ? 1 : 0;
}

// ---- Copy, delete, paste ----

void CPDE_AnnotHandlerMgr::CopySelection(IPDE_PEDocument* document)
{
    IPDE_Clipboard* clipboard = GetClipboardInterface(m_app);
    if (!document || !clipboard || !clipboard->Open(1))
        return;
    for (CPDE_Annot* each : selectedAnnots(document))
        if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(each))
            if (pugi::xml_node item = handler->CopyToClipboard(each))
                clipboard->AddItem(item);
    clipboard->Close();
}

void CPDE_AnnotHandlerMgr::DeleteSelection(IPDE_PEDocument* document, bool cut)
{
    if (!document)
        return;
    BeginSelectionOperation(document, 0);
    std::vector<CPDE_Annot*> doomed;
    int count = 0;
    {
        for (CPDE_Annot* each : selectedAnnots(document)) {
            CPDE_Annot* target = each;
            if (isMarkup(each)) {
                target = m_markupHandler->GetThreadOwner(each);
                if (!target)
                    continue;
            }
            if (std::find(doomed.begin(), doomed.end(), target) != doomed.end())
                continue;
            doomed.push_back(target);
            count += isMarkup(target) ? int(groupOf(target).size()) : 1;
        }
    }
    // A cut is always its own step, also with a single item.
    const bool group = (cut || count > 1) && beginGroup(document, cut ? 6371 : 6386, cut);
    for (CPDE_Annot* each : doomed) {
        // Deleting one may have taken another with it.
        if (!document->IsValidAnnot(each))
            continue;
        if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(each)) {
            handler->OnBeforeDelete(each);
            handler->DeleteAnnot(each);
        }
    }
    if (group)
        endGroup(document);
    EndSelectionOperation();
}

BOOL CPDE_AnnotHandlerMgr::CanPasteOnPage(IPDE_PEDocument* document, IPDE_PEPage* page)
{
    if (!document || !page || document->GetXFAType() == 1)
        return 0;
    IPDE_Clipboard* clipboard = GetClipboardInterface(m_app);
    if (!clipboard || !clipboard->Open(0))
        return 0;
    BOOL ok = clipboard->CountItems() > 0 ? 1 : 0;
    for (int i = 0; ok && i < clipboard->CountItems(); ++i) {
        const pugi::xml_node item = clipboard->GetItem(i);
        const QByteArray kind = clipboard->GetItemKind(item);
        IPDE_AnnotHandler* handler = FindHandlerByType(clipboard->GetItemSubtype(item));
        if (!handler || !handler->CanModify(document, kind) || !handler->CanPasteAnnot(kind))
            ok = 0;
    }
    clipboard->Close();
    return ok;
}

void CPDE_AnnotHandlerMgr::PasteCommand(IPDE_PEDocument* document, IPDE_PEPage* page)
{
    IPDE_Clipboard* clipboard = GetClipboardInterface(m_app);
    if (!document || !page || !clipboard || !clipboard->Open(0))
        return;
    Rect content;
    for (int i = 0; i < clipboard->CountItems(); ++i) {
        const Rect r = clipboard->GetItemRect(clipboard->GetItem(i));
        content = i == 0 ? r : UniteRects(content, r);
    }
    const QByteArray key = clipboard->GetContentDigest();
    // The paste at a point reads the clipboard again.
    clipboard->Close();

    IPDE_DocView* docView = document->GetCurrentDocView();
    IPDE_PageView* pageView = docView ? page->GetPageViewOfDocView(docView) : nullptr;
    if (!pageView)
        return;
    QPoint menuPoint;
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (ui && ui->GetContextMenuPoint(&menuPoint)) {
        int cx = 0;
        int cy = 0;
        pageView->ScreenToClient(menuPoint.x(), menuPoint.y(), &cx, &cy);
        if (IPDE_PageView* under = docView->GetPageViewAtPoint(cx, cy)) {
            float px = 0;
            float py = 0;
            under->DevicePointToPage(cx, cy, &px, &py);
            PasteAtPoint(document, under->GetPage(), px, py);
            return;
        }
    }
    Rect visible;
    pageView->GetVisiblePageRect(visible);
    const float centreX = (visible.x0 + visible.x1) / 2;
    const float centreY = (visible.y0 + visible.y1) / 2;
    const bool repeat = key == m_pasteKey && page == m_pastePage &&
        visible.x0 == m_pasteVisible.x0 && visible.y0 == m_pasteVisible.y0 &&
        visible.x1 == m_pasteVisible.x1 && visible.y1 == m_pasteVisible.y1;
    float x = centreX;
    float y = centreY;
    if (repeat) {
        static const float steps[4][2] = {{10, -10}, {10, 10}, {-10, 10}, {-10, -10}};
        const int turn = VisualRotation(pageView) / 90;
        x = m_pasteX + steps[turn][0];
        y = m_pasteY + steps[turn][1];
        // Cascade while the content stays inside the visible area's right and bottom edges.
        if (x + content.width() > visible.x1 || y - content.height() < visible.y0) {
            x = centreX;
            y = centreY;
        }
    } else {
        m_pasteKey = key;
        m_pastePage = page;
        m_pasteVisible = visible;
    }
    m_pasteX = x;
    m_pasteY = y;
    PasteAtPoint(document, page, x, y);
}

namespace {

// Pushes the rectangle inside the box keeping its size: left edge first, then right; top edge
// first, then bottom.
Rect clampedInto(Rect r, const Rect& box)
{
    float dx = 0;
    float dy = 0;
    if (r.x0 < box.x0)
        dx = box.x0 - r.x0;
    else if (r.x1 > box.x1)
        dx = box.x1 - r.x1;
    if (r.y1 > box.y1)
        dy = box.y1 - r.y1;
    else if (r.y0 < box.y0)
        dy = box.y0 - r.y0;
    return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}

}  // namespace

Rect ClampRectIntoPage(const Rect& rect, IPDE_PEPage* page)
{
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return rect;
    try {
        return clampedInto(
            rect, qx::pdfcore::pageBox(*pdf, page->GetPageIndex(), qx::pdfcore::PageBox::Crop));
    } catch (const qx::pdfcore::PdfError&) {
        return rect;
    }
}

void CPDE_AnnotHandlerMgr::PasteAtPoint(
    IPDE_PEDocument* document, IPDE_PEPage* page, float x, float y)
{
    IPDE_Clipboard* clipboard = GetClipboardInterface(m_app);
    if (!document || !page || !clipboard || !clipboard->Open(0))
        return;
    Rect content;
    bool any = false;
    for (int i = 0; i < clipboard->CountItems(); ++i) {
        const pugi::xml_node item = clipboard->GetItem(i);
        if (!FindHandlerByType(clipboard->GetItemSubtype(item)))
            continue;
        const Rect r = clipboard->GetItemRect(item);
        content = any ? UniteRects(content, r) : r;
        any = true;
    }
    const Rect target = ClampRectIntoPage({x, y - content.height(), x + content.width(), y}, page);
    const float dx = target.x0 - content.x0;
    const float dy = target.y1 - content.y1;

    BeginSelectionOperation(document, 7);
    document->ClearSelectedAnnots();
    const bool group = beginGroup(document, 6387);
    std::vector<pugi::xml_node> items;
    std::vector<CPDE_Annot*> pasted;
    for (int i = 0; i < clipboard->CountItems(); ++i) {
        const pugi::xml_node item = clipboard->GetItem(i);
        IPDE_AnnotHandler* handler = FindHandlerByType(clipboard->GetItemSubtype(item));
        if (!handler)
            continue;
        const Rect r = clipboard->GetItemRect(item);
        CPDE_Annot* annot =
            handler->PasteFromClipboard(item, page, {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy});
        if (!annot)
            continue;
        AddToSelection(document, annot);
        if (isMarkup(annot)) {
            items.push_back(item);
            pasted.push_back(annot);
        }
    }
    if (pasted.size() > 1)
        m_markupHandler->RelinkPastedAnnots(items, pasted);
    if (group)
        endGroup(document);
    m_pasteKey = clipboard->GetContentDigest();
    clipboard->Close();
    EndSelectionOperation();
}

void CPDE_AnnotHandlerMgr::SelectAllOnPage(IPDE_PEDocument* document)
{
    IPDE_PageView* pageView = currentPageView(document);
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    if (!page)
        return;
    CPDE_Annot* last = nullptr;
    for (int i = 0; i < page->CountAnnots(); ++i) {
        CPDE_Annot* each = asAnnot(page->GetAnnot(i));
        if (!each || each->IsSelected())
            continue;
        IPDE_AnnotHandler* handler = GetEditHandler(each);
        if (!handler || !handler->IsToolSupported(each->GetKindName()))
            continue;
        AddToSelection(document, each);
        last = each;
    }
    if (last)
        SetFocusAnnot(document, last);
}

// ---- Keys ----

BOOL CPDE_AnnotHandlerMgr::OnKeyDown(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags)
{
    const int vk = virtualKey(key);
    if (m_leftTracking) {
        if (vk == kVkControl && m_pressView)
            showCursor(m_pressView, 9);
        return 1;
    }
    if (m_rightTracking)
        return 1;
    if (isArrow(vk))
        return nudgeKeyDown(doc, vk);
    // The page window passes no character for Enter.
    if (vk == kVkReturn && !m_nudging)
        return OnChar(doc, obj, 13, flags);
    if (vk == kVkDelete) {
        if (!m_nudging && CanDelete(doc, nullptr))
            DeleteSelection(doc, false);
        return 1;
    }
    return m_nudging ? 1 : 0;
}

BOOL CPDE_AnnotHandlerMgr::OnKeyUp(IPDE_PEDocument* doc, void*, unsigned key, unsigned)
{
    const int vk = virtualKey(key);
    if (m_leftTracking) {
        if (vk == kVkControl && m_pressView)
            showCursor(m_pressView, 10);
        return 1;
    }
    if (m_rightTracking)
        return 1;
    if (m_nudging && (vk == m_nudgeKey || (vk == kVkControl && m_nudgeResize))) {
        endNudge(doc);
        return 1;
    }
    if (vk == kVkDelete)
        return 1;
    return m_nudging ? 1 : 0;
}

BOOL CPDE_AnnotHandlerMgr::OnChar(IPDE_PEDocument* doc, void*, unsigned ch, unsigned)
{
    if (m_leftTracking || m_rightTracking)
        return 1;
    if (ch != 13 || !doc)
        return 0;
    CPDE_Annot* focused = asAnnot(doc->GetFocusAnnot());
    IPDE_AnnotHandler* handler = GetEditHandler(focused);
    return handler ? handler->OnEnterKey(pageViewOf(focused), focused) : 0;
}

// ---- Keyboard focus navigation ----

BOOL CPDE_AnnotHandlerMgr::OnKeyDown(IPDE_DocView* view, unsigned key, unsigned flags)
{
    const int vk = virtualKey(key);
    if (vk != kVkTab && vk != kVkHome && vk != kVkEnd && !isArrow(vk))
        return 0;
    // A selection that another module owns keeps its keys; Tab still leaves a form field for
    // the next one.
    IPDE_PEDocument* doc = view ? view->GetDocument() : nullptr;
    const QByteArray owner = doc ? doc->GetSelectionHandlerName() : QByteArray();
    if (!owner.isEmpty() && owner != "Annotation" && !(vk == kVkTab && owner == "FormFiller"))
        return 0;
    return OnNavigationKey(view, unsigned(vk), flags);
}

CPDE_Annot* CPDE_AnnotHandlerMgr::searchTabOrder(
    IPDE_PEDocument* document, CPDE_Annot* focused, IPDE_PEPage* start, bool forward, int mode)
{
    const int count = document->GetPageCount();
    if (!start || count <= 0 || document->GetXFAType() == 1)
        return nullptr;
    std::unordered_set<int> entered;
    IPDE_PEPage* page = start;
    CPDE_Annot* from = focused && focused->GetPage() == start ? focused : nullptr;
    while (page) {
        if (!page->IsParsed())
            page->ParsePage();
        CPDE_AnnotIterator order(page, {}, {});
        CPDE_Annot* each = from ? (forward ? order.GetNext(from, 0) : order.GetPrev(from, 0))
                                : (forward ? order.GetFirst() : order.GetLast());
        for (; each; each = forward ? order.GetNext(each, 0) : order.GetPrev(each, 0)) {
            if (!GetEditHandler(each))
                continue;
            if (mode == 2)
                return each;
            const bool same = focused && focused->IsSameGroup(each);
            if ((mode == 0 && !same) || (mode == 1 && same))
                return each;
        }
        const int index = page->GetPageIndex();
        const int next = forward ? (index + 1) % count : (index - 1 + count) % count;
        // The start page counts as entered only when the search comes back to it.
        if (!entered.insert(next).second)
            break;
        page = document->GetPage(next);
        from = nullptr;
    }
    return nullptr;
}

BOOL CPDE_AnnotHandlerMgr::OnNavigationKey(IPDE_DocView* view, unsigned nChar, unsigned nFlags)
{
    (void)nFlags;
    if (m_rightTracking || (m_leftTracking && nChar != unsigned(kVkControl)))
        return 1;
    IPDE_PEDocument* document = view ? view->GetDocument() : nullptr;
    if (!document)
        return 0;
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int vk = int(nChar);
    CPDE_Annot* focused = asAnnot(document->GetFocusAnnot());
    CPDE_Annot* found = nullptr;
    if (!ctrl && !alt) {
        if (vk != kVkTab && !isArrow(vk))
            return 0;
        const bool arrow = vk != kVkTab;
        IPDE_PEPage* start = nullptr;
        if (focused) {
            IPDE_AnnotHandler* handler = GetHandlerForAnnot(focused);
            if (!handler)
                return 0;
            if (arrow && handler->IsToolSupported(focused->GetKindName()))
                return 0;
            if (!handler->IsInteractive(focused))
                return 0;
            start = focused->GetPage();
        } else {
            if (arrow)
                return 0;
            IPDE_PageView* current = view->GetCurrentPageView();
            start = current ? current->GetPage() : nullptr;
            if (!start)
                return 0;
        }
        const bool forward = arrow ? (vk == kVkRight || vk == kVkDown) : !shift;
        found = searchTabOrder(document, focused, start, forward, arrow ? 1 : 0);
    } else if (ctrl && !alt && !focused) {
        if (vk == kVkEnd) {
            view->GoToPage(document->GetPageCount() - 1);
            return 0;
        }
        if (vk != kVkHome)
            return 0;
        found = searchTabOrder(document, nullptr, document->GetPage(0), true, 2);
    } else {
        return 0;
    }
    if (!found || found == focused)
        return 0;
    IPDE_PEPage* page = found->GetPage();
    found->ScrollIntoView(page ? page->GetPageViewOfDocView(view) : nullptr);
    document->SetFocusAnnot(found, 0);
    document->ClearSelectedAnnots();
    AddToSelection(document, found);
    return 1;
}
