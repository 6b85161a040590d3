/*
 * Answers the property box's questions about the selected annotations, applies its Locked check
 * box with undo, and passes page events on to the dispatcher. The property source stores no
 * selection: its calls ask for the active document anew, so the answers follow a change of
 * document or selection. A lock change sets the flag, files an undo item and then notifies the
 * dispatcher; undo and redo repeat the flag change and the notice through one shared method. The
 * page events walk the annotations of the view's page and hand them over one by one.
 */
#include "annot/annot_props.h"

#include "annot/annot.h"
#include "annot/annot_handler_mgr.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "view/page_view.h"

namespace {

constexpr int kPropertyTypeAnnot = 0;
constexpr int kLockGroupText = 6392;
constexpr int kTitleText = 6388;

// The void pointer must have been made from a CReader_Annot*, as the cast back is unchecked. The
// dynamic_cast then yields null for null and for annotations of another class, which is why
// callers test the result.
CPDE_Annot* asAnnot(void* object)
{
    return dynamic_cast<CPDE_Annot*>(static_cast<CReader_Annot*>(object));
}

bool isLocked(CPDE_Annot* annot)
{
    return (annot->GetFlags() & kAnnotFlagLocked) != 0;
}

// Showing the current type again makes a visible box take up the changed state; a hidden one is
// left alone.
void showBoxAgain(IPropertyBox* box)
{
    if (box && box->IsBoxVisible())
        box->ShowType(box->GetCurrentType());
}

}  // namespace

// Subtype "Text" and kind "Note" give "Text Note". Since the blank is always added, an empty key
// can only mean a null annotation.
QByteArray AnnotSelectionKey(CPDE_Annot* annot)
{
    return annot ? annot->GetSubtype() + ' ' + annot->GetKindName() : QByteArray();
}

// Touches the Locked bit alone. With Locked as 128, flags 4 become 132 when locked and 4 again
// when unlocked. The annotation must not be null.
void SetAnnotLocked(CPDE_Annot* annot, bool locked)
{
    const int flags = annot->GetFlags();
    annot->SetFlags(locked ? flags | kAnnotFlagLocked : flags & ~kAnnotFlagLocked);
}

// ---- Property source ----

IPDE_PEDocument* CPDE_AnnotPropertySrc::GetDocument()
{
    return m_app ? m_app->GetActiveDocument() : nullptr;
}

int CPDE_AnnotPropertySrc::GetCount()
{
    IPDE_PEDocument* doc = GetDocument();
    return doc ? doc->CountSelectedAnnots() : 0;
}

void* CPDE_AnnotPropertySrc::GetAt(int index)
{
    IPDE_PEDocument* doc = GetDocument();
    return doc ? static_cast<void*>(doc->GetSelectedAnnot(index)) : nullptr;
}

// Adds each key once, in order of first appearance: three annotations with two equal keys add two.
// The list is not cleared first, so the returned size includes what the caller already had in it.
int CPDE_AnnotPropertySrc::GetKinds(QList<QByteArray>& out)
{
    IPDE_PEDocument* doc = GetDocument();
    if (!doc)
        return 0;
    for (int i = 0; i < doc->CountSelectedAnnots(); ++i) {
        const QByteArray key = AnnotSelectionKey(asAnnot(doc->GetSelectedAnnot(i)));
        if (!key.isEmpty() && !out.contains(key))
            out.append(key);
    }
    return int(out.size());
}

int CPDE_AnnotPropertySrc::IsLocked()
{
    IPDE_PEDocument* doc = GetDocument();
    // One match is enough for the whole selection. The mask drops the low seven bits: flags 4 give
    // 0, flags 132 give 128. It is wider than isLocked(), which tests the Locked bit alone.
    for (int i = 0; doc && i < doc->CountSelectedAnnots(); ++i)
        if (CPDE_Annot* annot = asAnnot(doc->GetSelectedAnnot(i)))
            if (annot->GetPDFAnnot() && (annot->GetFlags() & ~0x7f))
                return 1;  // Locked, ToggleNoView, LockedContents
    return 0;
}

int CPDE_AnnotPropertySrc::IsReadOnly()
{
    IPDE_PEDocument* doc = GetDocument();
    // A single annotation that cannot be edited makes the selection read-only; an empty selection
    // or no document gives 0.
    for (int i = 0; doc && i < doc->CountSelectedAnnots(); ++i)
        if (CPDE_Annot* annot = asAnnot(doc->GetSelectedAnnot(i)))
            if (annot->GetPDFAnnot() && !annot->CanEdit())
                return 1;
    return 0;
}

int CPDE_AnnotPropertySrc::CanEditKind(const QByteArray& kind)
{
    IPDE_PEDocument* doc = GetDocument();
    return doc && m_mgr ? m_mgr->CanModifyByKey(doc, kind) : 0;
}

void CPDE_AnnotPropertySrc::GetCaption(QString& out, const QByteArray& kind)
{
    out.clear();
    // A named kind gets its title from the dispatcher alone; the fallback text below serves just
    // the empty kind.
    if (!kind.isEmpty()) {
        if (m_mgr)
            m_mgr->GetPropertiesTitle(&out, kind);
        return;
    }
    if (m_app)
        m_app->LoadString(out, nullptr, QByteArrayLiteral("BaseAnnot"), kTitleText);
    if (out.isEmpty())
        out = QStringLiteral("Annotation Properties");
}

int CPDE_AnnotPropertySrc::CanSetDefault()
{
    IPDE_PEDocument* doc = GetDocument();
    return doc && m_mgr ? m_mgr->QueryGroupedSelection(doc) : 0;
}

void CPDE_AnnotPropertySrc::SetAsDefault(int a, int b)
{
    if (GetDocument() && m_mgr)
        m_mgr->ForwardMarkupCommand(a, b);
}

// ---- Locked check box ----

void CPDE_AnnotPropertyNotify::OnLockChanged(int locked)
{
    // The source registered with the box for this type goes first; the module's own one steps in
    // when there is no box or no such source.
    IPropertyBox* box = GetPropertyBox(m_app);
    IRP_PropertySource* source = box ? box->GetSourceForType(kPropertyTypeAnnot) : nullptr;
    if (!source)
        source = m_ownSource;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // Leaving before BeginGroup matters: past this point an opened group is closed by the EndGroup
    // below.
    if (!source || !doc)
        return;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (undo)
        undo->BeginGroup(doc, m_mgr->groupName(kLockGroupText), 1);
    // Read once, so the loop counts on the selection keeping its length while handlers are
    // notified.
    const int count = source->GetCount();
    for (int i = 0; i < count; ++i) {
        CPDE_Annot* annot = asAnnot(source->GetAt(i));
        // Annotations already in the wanted state get no undo item, so undo will not alter them.
        // Locking one locked and one unlocked annotation files one item.
        if (!annot || isLocked(annot) == (locked != 0))
            continue;
        // Must be read before the flag changes, or undo would restore the new state.
        const int old = isLocked(annot) ? 1 : 0;
        SetAnnotLocked(annot, locked != 0);
        if (undo)
            undo->AddItem(doc,
                new CPDE_AnnotUndoItemLock(
                    m_mgr, doc, box, annot->GetPage(), annot->GetAnnotDict(), old, locked ? 1 : 0),
                kUndoDocumentStack);
        m_mgr->NotifyLockChanged(annot, locked);
    }
    if (undo)
        undo->EndGroup(doc, kUndoDocumentStack);
    doc->SetModified();
}

// Works on the flag directly instead of going through OnLockChanged, so undo and redo file no new
// undo items. If the dictionary no longer leads to an annotation, the flag step is skipped.
void CPDE_AnnotUndoItemLock::apply(int locked)
{
    CReader_Annot* found = m_page ? m_page->FindAnnotByDict(m_dict) : nullptr;
    if (auto* annot = dynamic_cast<CPDE_Annot*>(found)) {
        SetAnnotLocked(annot, locked != 0);
        if (m_mgr)
            m_mgr->NotifyLockChanged(annot, locked);
    }
    if (m_doc)
        m_doc->SetModified();
    showBoxAgain(m_box);
}

// ---- Page events ----

template <typename Fn> void CPDE_AnnotPageEventHandler::forEachAnnot(IPDE_PageView* pv, Fn fn)
{
    // The callbacks use m_mgr without a check of their own and rely on this one.
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    if (!page || !m_mgr)
        return;
    // The count is asked for again in each round, so the bound follows if a handler adds or
    // removes annotations.
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (CReader_Annot* annot = page->GetAnnot(i))
            fn(annot);
}

void CPDE_AnnotPageEventHandler::OnPageOpen(IPDE_PageView* pv)
{
    forEachAnnot(pv, [&](CReader_Annot* annot) {
        if (auto* a = dynamic_cast<CPDE_Annot*>(annot))
            m_mgr->RunPageOpen(pv, a);
    });
}

void CPDE_AnnotPageEventHandler::OnPageClose(IPDE_PageView* pv)
{
    forEachAnnot(pv, [&](CReader_Annot* annot) {
        if (auto* a = dynamic_cast<CPDE_Annot*>(annot))
            m_mgr->RunPageClose(pv, a);
    });
}

// No cast here, unlike opening and closing: ShowPopup is called for annotations of other classes
// too.
void CPDE_AnnotPageEventHandler::OnPageVisible(IPDE_PageView* pv)
{
    forEachAnnot(pv, [&](CReader_Annot* annot) { m_mgr->ShowPopup(pv, annot); });
}

void CPDE_AnnotPageEventHandler::OnPageInvisible(IPDE_PageView* pv)
{
    forEachAnnot(pv, [&](CReader_Annot* annot) { m_mgr->HidePopup(pv, annot); });
}
