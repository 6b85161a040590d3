/*
 * Carries out undo and redo of link edits on a page's live annotations. Each item keeps the link's
 * dictionary rather than a pointer and looks the annotation up again on every run, since deleting,
 * re-adding or moving may replace the object. A run then changes the link, reports the touched
 * areas to the other views and marks the document modified. Undo and Redo share one helper per
 * item, called with the old or the new state.
 */
#include "annot/link/link_undo.h"

#include "annot/link/link_annot.h"
#include "host/pe_document.h"

#include <algorithm>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

Rect grown(const Rect& r, float by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

CPDE_LinkAnnot* findLink(IPDE_PEPage* page, const Object& dict)
{
    // The cast also gives null when the dictionary belongs to an annotation of another class, so
    // callers need just one check.
    return page ? dynamic_cast<CPDE_LinkAnnot*>(page->FindAnnotByDict(dict)) : nullptr;
}

void markModified(IPDE_PEPage* page)
{
    if (IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr)
        doc->SetModified();
}

}  // namespace

std::vector<QPointF> QuadArrayToPoints(const Object& quads)
{
    std::vector<QPointF> points;
    // Testing i + 1 drops an unpaired last number: 9 numbers give 4 points.
    for (int i = 0; i + 1 < quads.size(); i += 2)
        points.emplace_back(quads.at(i).toReal(), quads.at(i + 1).toReal());
    return points;
}

Object CopyQuadArray(const Object& quads)
{
    if (!quads.isArray())
        return {};
    Object copy = Object::newArray(quads.document(), quads.size());
    for (int i = 0; i < quads.size(); ++i)
        copy.append(Object::real(quads.at(i).toReal()));
    return copy;
}

// ---- Create / delete ----

void CPDE_LinkAnnotUndoCreate::remove()
{
    CPDE_LinkAnnot* link = findLink(m_page, m_dict);
    if (!link)
        return;
    // The rectangle is read first because the link is not to be used once it is deleted.
    const Rect rect = link->GetRect();
    m_page->DeleteAnnot(link);
    m_page->InvalidateRectsInOtherViews(nullptr, {grown(rect, 5)});
    markModified(m_page);
}

void CPDE_LinkAnnotUndoCreate::add()
{
    auto* link = dynamic_cast<CPDE_Annot*>(m_page->AddAnnotDict(m_dict, -1));
    const Rect rect = link ? link->GetRect() : Rect();
    m_page->InvalidateRectsInOtherViews(nullptr, {grown(rect, 5)});
    markModified(m_page);
}

void CPDE_LinkAnnotUndoCreate::Undo()
{
    if (!m_page || m_dict.isNull())
        return;
    m_kind == kCreated ? remove() : add();
}

void CPDE_LinkAnnotUndoCreate::Redo()
{
    if (!m_page || m_dict.isNull())
        return;
    m_kind == kCreated ? add() : remove();
}

// ---- Move to another page ----

void CPDE_LinkAnnotUndoMoveToPage::apply(
    IPDE_PEPage* from, IPDE_PEPage* to, const Object& quads, const Rect& rect)
{
    if (!from || !to || m_dict.isNull())
        return;
    CPDE_LinkAnnot* link = findLink(from, m_dict);
    if (!link)
        return;
    const Rect before = link->GetRect();
    from->MoveAnnotToPage(to, link);
    // The old pointer belongs to the source page, so the link is looked up again on the target
    // before its geometry is set.
    link = findLink(to, m_dict);
    if (!link)
        return;
    if (m_quad)
        link->SetQuadPoints(QuadArrayToPoints(quads));
    else
        link->SetRect(rect);
    link->ResetAppearance();
    to->InvalidateAnnotInOtherViews(nullptr, link);
    from->InvalidateRectsInOtherViews(nullptr, {grown(before, 5)});
    to->InvalidateRectsInOtherViews(nullptr, {grown(before, 5)});
    markModified(from);
}

void CPDE_LinkAnnotUndoMoveToPage::Undo()
{
    apply(m_target, m_source, m_oldQuads, m_oldRect);
}

void CPDE_LinkAnnotUndoMoveToPage::Redo()
{
    apply(m_source, m_target, m_newQuads, m_newRect);
}

// ---- Resize ----

void CPDE_LinkAnnotUndoResize::apply(bool undo)
{
    if (!m_page || m_dict.isNull())
        return;
    CPDE_LinkAnnot* link = findLink(m_page, m_dict);
    if (!link)
        return;
    const Rect before = link->GetRect();
    if (m_quad) {
        link->SetQuadPoints(QuadArrayToPoints(undo ? m_oldQuads : m_newQuads));
    } else if (undo) {
        // The rectangle being left is saved for the opposite step, so m_endRect needs no value
        // before the first Undo, while m_beginRect does. In quad mode nothing is saved here, and
        // both arrays must be filled beforehand.
        m_endRect = before;
        link->SetRect(m_beginRect);
    } else {
        m_beginRect = before;
        link->SetRect(m_endRect);
    }
    link->ResetAppearance();
    markModified(m_page);
    const Rect after = link->GetRect();
    // The union covers both the area the link left and the one it now takes.
    const Rect both {std::min(before.x0, after.x0), std::min(before.y0, after.y0),
        std::max(before.x1, after.x1), std::max(before.y1, after.y1)};
    m_page->InvalidateAnnotInOtherViews(nullptr, link);
    m_page->InvalidateRectsInOtherViews(nullptr, {grown(both, 5)});
}

void CPDE_LinkAnnotUndoResize::Undo()
{
    apply(true);
}

void CPDE_LinkAnnotUndoResize::Redo()
{
    apply(false);
}
