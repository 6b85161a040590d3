/*
 * Undoes and redoes property changes, creation and moves of free-text annotations, and the plate
 * changes of an open edit. The annotation steps keep the annotation's dictionary and look the
 * object up on its page each time, so a step still works after the object was deleted and made
 * again. Property and move steps take the annotation out of the selection, write the stored state,
 * rebuild the appearance, then restore the selection and refresh the views, popup and property
 * box. The plate step works on the live edit widget instead.
 */
#include "annot/freetext/freetext_undo.h"

#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_module.h"
#include "annot/markup/markup_popup.h"
#include "editing/property_box.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "widgets/widget_color.h"

#include <vector>

using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// One unit is added on every side, so 10, 20, 110, 60 becomes 9, 19, 111, 61.
Rect grown(const Rect& r)
{
    return {r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1};
}

// The annotation leaves the selection; true when it was selected.
bool deselect(IPDE_PEPage* page, CPDE_FreeTextAnnot* annot)
{
    // False also covers a missing page or document. Callers use the result to decide whether to
    // select the annotation again, so one that was not selected stays that way.
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc || !annot->IsSelected())
        return false;
    doc->RemoveSelectedAnnot(annot);
    return true;
}

// Does nothing for an annotation without a popup.
void refreshPopup(CPDE_FreeTextAnnot* annot)
{
    if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0)) {
        popup->ShowNoteRope(0, nullptr);
        popup->UpdateNote(nullptr);
        popup->ResetNoteRect(nullptr);
    }
}

void refreshPropertyBox(IPDE_App* app)
{
    // A hidden or missing property box is left alone.
    if (IPropertyBox* box = GetPropertyBox(app); box && box->IsBoxVisible())
        box->ShowType(0);
}

// Writes the geometry: "Rect", "RD" (when it existed before), the callout line and "M".
void writeGeometry(CPDE_FreeTextAnnot* annot, const PDE_FreeTextGeometry& g, int hasRD, int hasDate,
    FreeTextKind kind)
{
    annot->SetRect(g.rect);
    if (hasRD)
        annot->SetRD(g.rd);
    // Read fills the callout points for every kind, but they are written back for callouts only,
    // so other kinds get no callout line from here.
    if (kind == FreeTextKind::Callout) {
        if (g.hasKnee)
            annot->SetCalloutLine(g.start, g.knee, g.end);
        else
            annot->SetCalloutLineNoKnee(g.start, g.end);
    }
    // An annotation that had no modification date before the change loses the one the change gave
    // it, so undo brings back the absence as well as the values.
    if (hasDate)
        annot->SetModificationDate(g.date);
    else
        annot->RemoveModificationDate();
}

}  // namespace

// Takes a snapshot to be written back later. A null annotation gives a default geometry. The
// hasRD, hasKnee and hasDate flags record whether the matching value was present, since the value
// alone does not show it.
PDE_FreeTextGeometry PDE_FreeTextGeometry::Read(CPDE_FreeTextAnnot* annot)
{
    PDE_FreeTextGeometry g;
    if (!annot)
        return g;
    g.rect = annot->GetRect();
    g.hasRD = annot->HasRD();
    annot->GetRD(&g.rd);
    annot->GetCalloutStart(&g.start);
    g.hasKnee = annot->HasCalloutKnee();
    annot->GetCalloutKnee(&g.knee);
    annot->GetCalloutEnd(&g.end);
    g.hasDate = annot->GetModificationDate(g.date);
    return g;
}

CPDE_FreeTextAnnotUndo::CPDE_FreeTextAnnotUndo(IPDE_PEPage* page, const Object& annotDict)
    : m_page(page)
    , m_dict(annotDict)
{
    // The application stays null when the page or its document is missing.
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    m_app = doc ? doc->GetApp() : nullptr;
}

CPDE_FreeTextAnnotUndo::~CPDE_FreeTextAnnotUndo() = default;

CPDE_FreeTextAnnot* CPDE_FreeTextAnnotUndo::findOn(IPDE_PEPage* page)
{
    // Gives null for a null page, for a dictionary the page does not hold and for an annotation of
    // another type; apply then leaves everything as it is.
    return page ? dynamic_cast<CPDE_FreeTextAnnot*>(page->FindAnnotByDict(m_dict)) : nullptr;
}

// ---- Property items ----

CPDE_FreeTextAnnotUndo_Prop::CPDE_FreeTextAnnotUndo_Prop(IPDE_PEPage* page, const Object& annotDict,
    const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after)
    : CPDE_FreeTextAnnotUndo(page, annotDict)
    , m_old(before)
    , m_new(after)
{}

// Shared by both directions of all property steps. The subclass writes its own property through
// ApplyOld or ApplyNew, and everything around that is the same.
void CPDE_FreeTextAnnotUndo_Prop::apply(bool redo)
{
    CPDE_FreeTextAnnot* annot = findOn(m_page);
    if (!annot)
        return;
    const bool selected = deselect(m_page, annot);
    // Both rectangles are repainted in either direction, because one is the area being left and
    // the other the area being taken.
    const std::vector<Rect> repaint {grown(m_old.rect), grown(m_new.rect)};
    if (redo)
        ApplyNew(annot);
    else
        ApplyOld(annot);
    // The geometry is written after the property, so the stored rectangle has the last word should
    // a setter touch it.
    const FreeTextKind kind = GetFreeTextKindOfDict(m_dict);
    // Redo always writes the new date, while undo writes the old one or removes it. The old state
    // decides in both directions whether "RD" is written.
    if (redo)
        writeGeometry(annot, m_new, m_old.hasRD, 1, kind);
    else
        writeGeometry(annot, m_old, m_old.hasRD, m_old.hasDate, kind);
    // Must follow the property and the geometry, as the appearance has to show both.
    annot->UpdateAppearance();
    IPDE_PEDocument* doc = m_page->GetDocument();
    if (doc) {
        if (selected)
            doc->AddSelectedAnnot(annot);
        doc->SetModified();
    }
    m_page->InvalidateRectsInOtherViews(nullptr, repaint);
    refreshPopup(annot);
    refreshPropertyBox(m_app);
}

CPDE_FreeTextAnnotUndo_BorderColor::CPDE_FreeTextAnnotUndo_BorderColor(IPDE_PEPage* page,
    const Object& annotDict, const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after,
    COLORREF oldColor, COLORREF newColor)
    : CPDE_FreeTextAnnotUndo_Prop(page, annotDict, before, after)
    , m_oldColor(oldColor)
    , m_newColor(newColor)
{}

void CPDE_FreeTextAnnotUndo_BorderColor::ApplyOld(CPDE_FreeTextAnnot* annot)
{
    annot->SetBorderColor(m_oldColor);
}

void CPDE_FreeTextAnnotUndo_BorderColor::ApplyNew(CPDE_FreeTextAnnot* annot)
{
    annot->SetBorderColor(m_newColor);
}

CPDE_FreeTextAnnotUndo_FillColor::CPDE_FreeTextAnnotUndo_FillColor(IPDE_PEPage* page,
    const Object& annotDict, const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after,
    int oldHasFill, int newHasFill, COLORREF oldColor, COLORREF newColor)
    : CPDE_FreeTextAnnotUndo_Prop(page, annotDict, before, after)
    , m_oldHasFill(oldHasFill)
    , m_newHasFill(newHasFill)
    , m_oldColor(oldColor)
    , m_newColor(newColor)
{}

void CPDE_FreeTextAnnotUndo_FillColor::ApplyOld(CPDE_FreeTextAnnot* annot)
{
    // Only the flag value 1 means a fill. With any other value the stored colour is ignored and
    // the fill entry is removed, so going from no fill to red and back leaves no fill rather than
    // a colour.
    if (m_oldHasFill == 1)
        annot->SetInteriorColor(m_oldColor, 0);
    else
        annot->RemoveFillColor();
}

void CPDE_FreeTextAnnotUndo_FillColor::ApplyNew(CPDE_FreeTextAnnot* annot)
{
    if (m_newHasFill == 1)
        annot->SetInteriorColor(m_newColor, 0);
    else
        annot->RemoveFillColor();
}

CPDE_FreeTextAnnotUndo_Opacity::CPDE_FreeTextAnnotUndo_Opacity(IPDE_PEPage* page,
    const Object& annotDict, const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after,
    int oldOpacity, int newOpacity)
    : CPDE_FreeTextAnnotUndo_Prop(page, annotDict, before, after)
    , m_oldOpacity(oldOpacity)
    , m_newOpacity(newOpacity)
{}

void CPDE_FreeTextAnnotUndo_Opacity::ApplyOld(CPDE_FreeTextAnnot* annot)
{
    annot->SetOpacity(m_oldOpacity);
}

void CPDE_FreeTextAnnotUndo_Opacity::ApplyNew(CPDE_FreeTextAnnot* annot)
{
    annot->SetOpacity(m_newOpacity);
}

CPDE_FreeTextAnnotUndo_Contents::CPDE_FreeTextAnnotUndo_Contents(IPDE_PEPage* page,
    const Object& annotDict, const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after,
    const QString& oldRich, const QString& newRich, const QString& oldPlain,
    const QString& newPlain)
    : CPDE_FreeTextAnnotUndo_Prop(page, annotDict, before, after)
    , m_oldRich(oldRich)
    , m_newRich(newRich)
    , m_oldPlain(oldPlain)
    , m_newPlain(newPlain)
{}

void CPDE_FreeTextAnnotUndo_Contents::ApplyOld(CPDE_FreeTextAnnot* annot)
{
    // The rich and the plain text are restored as a pair, so that the two describe the same
    // contents after either direction.
    annot->SetRichContents(m_oldRich);
    annot->SetContentsText(m_oldPlain);
}

void CPDE_FreeTextAnnotUndo_Contents::ApplyNew(CPDE_FreeTextAnnot* annot)
{
    annot->SetRichContents(m_newRich);
    annot->SetContentsText(m_newPlain);
}

// ---- Creation ----

CPDE_FreeTextAnnotUndo_Create::CPDE_FreeTextAnnotUndo_Create(
    IPDE_PEPage* page, const Object& annotDict, const Object& popup)
    : CPDE_FreeTextAnnotUndo(page, annotDict)
    , m_popup(popup)
{}

// Fills the caller's string and returns a reference to it. Any kind other than typewriter and
// callout is named a text box.
QString& CPDE_FreeTextAnnotUndo_Create::GetName(QString& out)
{
    switch (GetFreeTextKindOfDict(m_dict)) {
    case FreeTextKind::Typewriter:
        return out = QStringLiteral("Add text");
    case FreeTextKind::Callout:
        return out = QStringLiteral("Add text callout");
    default:
        return out = QStringLiteral("Add text box");
    }
}

void CPDE_FreeTextAnnotUndo_Create::Undo()
{
    if (!m_page)
        return;
    std::vector<Rect> repaint;
    if (CReader_Annot* found = m_page->FindAnnotByDict(m_dict)) {
        if (auto* annot = dynamic_cast<CPDE_Annot*>(found)) {
            // The rectangles are read before the deletion, since the annotation must not be used
            // afterwards.
            repaint.push_back(grown(annot->GetRect()));
            repaint.push_back(annot->GetRect());
        }
        m_page->DeleteAnnot(found);
    }
    // The popup has its own dictionary on the page and is removed separately; a step made without
    // a popup skips this.
    if (m_popup.isDictionary())
        if (CReader_Annot* popup = m_page->FindAnnotByDict(m_popup))
            m_page->DeleteAnnot(popup);
    m_page->InvalidateRectsInOtherViews(nullptr, repaint);
    if (IPDE_PEDocument* doc = m_page->GetDocument())
        doc->SetModified();
}

void CPDE_FreeTextAnnotUndo_Create::Redo()
{
    if (!m_page)
        return;
    // Adds the kept dictionary again, so later steps that hold the same dictionary can find the
    // annotation. If adding fails, the popup and the modified state are not touched.
    CReader_Annot* added = m_page->AddAnnotDict(m_dict, -1);
    if (!added)
        return;
    m_page->InvalidateAnnotInOtherViews(nullptr, added);
    if (m_popup.isDictionary()) {
        // The popup dictionary may already be on the page; the check keeps it from being added
        // twice.
        if (!m_page->FindAnnotByDict(m_popup))
            m_page->AddAnnotDict(m_popup, -1);
        if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(added)) {
            // The popup is tied to the new annotation object before its note is updated, because
            // GetPopup is asked on that object.
            markup->CreatePopup(m_popup);
            if (CPDE_MarkupAnnotPopup* popup = markup->GetPopup(0)) {
                popup->UpdateNote(nullptr);
                popup->ResetNoteRect(nullptr);
            }
        }
    }
    if (IPDE_PEDocument* doc = m_page->GetDocument())
        doc->SetModified();
}

// ---- Moves ----

CPDE_FreeTextAnnotUndo_Move::CPDE_FreeTextAnnotUndo_Move(IPDE_PEPage* source,
    const Object& annotDict, const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after,
    IPDE_PEPage* target, int plainMove)
    : CPDE_FreeTextAnnotUndo(source, annotDict)
    , m_old(before)
    , m_new(after)
    , m_target(target ? target : source)
    , m_plainMove(plainMove)
{}

QString& CPDE_FreeTextAnnotUndo_Move::GetName(QString& out)
{
    const char* kind = "text box";
    switch (GetFreeTextKindOfDict(m_dict)) {
    case FreeTextKind::Typewriter:
        kind = "typewritter";
        break;
    case FreeTextKind::Callout:
        kind = "text callout";
        break;
    default:
        break;
    }
    // A plain move of a callout reads "Move text callout"; without the flag a text box reads
    // "Change text box".
    out = QString::fromLatin1(m_plainMove ? "Move " : "Change ") + QString::fromLatin1(kind);
    return out;
}

void CPDE_FreeTextAnnotUndo_Move::apply(bool redo)
{
    // Undo runs the move backwards, so the annotation is looked up on the target page, where redo
    // left it. A step made without a target has the source page in both places.
    IPDE_PEPage* from = redo ? m_page : m_target;
    IPDE_PEPage* to = redo ? m_target : m_page;
    CPDE_FreeTextAnnot* annot = findOn(from);
    if (!annot)
        return;
    const bool selected = deselect(m_page, annot);
    const FreeTextKind kind = GetFreeTextKindOfDict(m_dict);
    if (redo)
        writeGeometry(annot, m_new, m_old.hasRD, 1, kind);
    else
        writeGeometry(annot, m_old, m_old.hasRD, m_old.hasDate, kind);
    // Within one page only the geometry changes. Across pages the annotation moves first and its
    // related objects follow.
    if (from != to) {
        from->MoveAnnotToPage(to, annot);
        annot->MoveRelatedToPage(from, to);
    }
    annot->UpdateAppearance();
    if (IPDE_PEDocument* doc = m_page->GetDocument()) {
        if (selected)
            doc->AddSelectedAnnot(annot);
        doc->SetModified();
    }
    // The old rectangle belongs to the source page and the new one to the target page, in both
    // directions, so each page repaints its own area.
    m_page->InvalidateRectsInOtherViews(nullptr, {grown(m_old.rect)});
    m_target->InvalidateRectsInOtherViews(nullptr, {grown(m_new.rect)});
    refreshPopup(annot);
    refreshPropertyBox(m_app);
}

// ---- The plate step of an open edit ----

CPDE_FreeTextAnnotUndo_PlateRect::CPDE_FreeTextAnnotUndo_PlateRect(CPDE_FreeTextAnnotEdit* host,
    CPDE_FreeTextAnnotModule* module, const Rect& oldPlate, const Rect& newPlate, int oldAlignment,
    int newAlignment)
    : m_host(host)
    , m_module(module)
    , m_oldPlate(oldPlate)
    , m_newPlate(newPlate)
    , m_oldAlignment(oldAlignment)
    , m_newAlignment(newAlignment)
{}

// Sets the plate and alignment for either direction. Each missing part ends the work at its level:
// without a host only the current format changes, without a widget the annotation's alignment
// still does.
void CPDE_FreeTextAnnotUndo_PlateRect::apply(const Rect& plate, int alignment)
{
    // The current format follows the step too, so it agrees with the alignment of the annotation.
    if (m_module)
        m_module->GetCurrentFormat()->alignment = alignment;
    if (!m_host)
        return;
    if (CPDE_FreeTextAnnot* annot = m_host->GetAnnot())
        annot->SetAlignment(alignment);
    CPDE_FreeTextAnnotEditEx* widget = m_host->GetWidget();
    if (!widget)
        return;
    widget->Move(plate, true, true);
    // The clip and the engine's plate both come from the normalized rectangle, while the widget
    // gets the plate as stored. The clip is one unit larger on each side than the plate.
    const Rect r = NormalizeFloatRect(plate);
    widget->SetClipRect(InflateFloatRect(r, 1.0f));
    if (IFX_Edit* engine = widget->GetEdit())
        engine->SetPlateRect(r, true, 0);
}
