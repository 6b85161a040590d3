/*
 * Carries out undo and redo for comments that were added, recoloured, given another opacity or
 * grouped. Undo() and Redo() of the comment item both run step() with a direction flag; it
 * branches on the kind set after construction, so an item still at kNone changes no comment.
 * Colour and opacity steps then set the modification date if SetDates() was called. The group item
 * works by itself and needs both the caret and its member on the page at redo, so the items that
 * add those two must be redone first.
 */
#include "annot/markup/comment_undo.h"

#include "annot/annot_handler.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "host/app.h"
#include "host/pe_document.h"

using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

CPDE_MarkupAnnot* findOnPage(IPDE_PEPage* page, const Object& dict)
{
    return FindMarkupAnnotOnPage(page, dict);
}

// A null page or document is passed over, so Undo() and Redo() can call this even after step()
// gave up on a null page.
void setModified(IPDE_PEPage* page)
{
    if (IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr)
        doc->SetModified();
}

IPDE_App* appOf(IPDE_PEPage* page)
{
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    return doc ? doc->GetApp() : nullptr;
}

// Appearance rebuilt and shown again after a colour or opacity step.
void refresh(IPDE_PEPage* page, CPDE_MarkupAnnot* annot)
{
    annot->ClearCachedAppearance();
    annot->UpdateAppearance();
    page->InvalidateAnnotInOtherViews(nullptr, annot);
}

}  // namespace

CPDE_CommentAnnotUndoItem::CPDE_CommentAnnotUndoItem(IPDE_PEPage* page, const Object& annotDict)
    : m_page(page)
    , m_annotDict(annotDict)
{
    // Both dates are placeholders until SetDates() is called; step() leaves them alone while
    // m_hasDates is false.
    m_oldDate.SetCurrentTime();
    m_newDate.SetCurrentTime();
    const Object popup = annotDict.isDictionary() ? annotDict.get("Popup") : Object();
    if (popup.isDictionary())
        m_popupDict = popup;
}

void CPDE_CommentAnnotUndoItem::SetColorChange(COLORREF oldColor, COLORREF newColor)
{
    m_kind = kColor;
    m_oldColor = oldColor;
    m_newColor = newColor;
}

void CPDE_CommentAnnotUndoItem::SetOpacityChange(int oldOpacity, int newOpacity)
{
    m_kind = kOpacity;
    m_oldOpacity = oldOpacity;
    m_newOpacity = newOpacity;
}

// hadOldDate tells a comment that had no modification date from one that had: with 0, undo removes
// the date instead of writing oldDate.
void CPDE_CommentAnnotUndoItem::SetDates(
    const CPDE_DateTime& oldDate, BOOL hadOldDate, const CPDE_DateTime& newDate)
{
    m_hasDates = true;
    m_hadOldDate = hadOldDate != 0;
    m_oldDate = oldDate;
    m_newDate = newDate;
}

// The noun is the comment's own subject: a colour change on a comment with the subject "Highlight"
// reads "Change 'Highlight' Color". Both arguments go into one arg() call, so a "%2" inside a
// subject is not taken for a placeholder.
QString& CPDE_CommentAnnotUndoItem::GetName(QString& out)
{
    QString noun = QStringLiteral("Annotions");
    if (m_annotDict.isDictionary())
        noun = m_annotDict.get("Subj").toText();
    switch (m_kind) {
    case kAdded:
        out = QStringLiteral("Add %1").arg(noun);
        break;
    case kColor:
        out = QStringLiteral("Change '%1' %2").arg(noun, QStringLiteral("Color"));
        break;
    case kOpacity:
        out = QStringLiteral("Change '%1' %2").arg(noun, QStringLiteral("Opacity"));
        break;
    default:
        out.clear();
    }
    return out;
}

void CPDE_CommentAnnotUndoItem::Undo()
{
    step(true);
    setModified(m_page);
}

void CPDE_CommentAnnotUndoItem::Redo()
{
    step(false);
    setModified(m_page);
}

// The order matters: the service is notified while the annotation still exists, the rectangle is
// copied before the deletion, and the pop-up goes before its parent. After DeleteAnnot() the code
// no longer touches annot.
void CPDE_CommentAnnotUndoItem::remove()
{
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        return;
    // The tools give a comment its pop-up after recording it: take the pop-up along here so
    // that redo brings it back.
    const Object popup = m_annotDict.get("Popup");
    if (popup.isDictionary())
        m_popupDict = popup;
    IPDE_App* app = appOf(m_page);
    if (IPDE_CommentsAnnot* service = app ? app->GetCommentsService() : nullptr)
        service->NotifyAnnotRemoving(annot);
    const Rect r = annot->GetRect();
    annot->DeletePopup();
    m_page->DeleteAnnot(annot);
    // Repaints 5 units beyond the old rectangle on all sides: (100, 200, 150, 212) becomes (95,
    // 195, 155, 217).
    m_page->InvalidateRectsInOtherViews(nullptr, {{r.x0 - 5, r.y0 - 5, r.x1 + 5, r.y1 + 5}});
    RefreshPropertyBox(app);
}

// An annotation already on the page is reused, so the dictionary is not added a second time. The
// pop-up is then rebuilt from m_popupDict, which remove() refreshed at undo.
void CPDE_CommentAnnotUndoItem::readd()
{
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        annot = dynamic_cast<CPDE_MarkupAnnot*>(m_page->AddAnnotDict(m_annotDict, -1));
    if (!annot)
        return;
    // Read before the pop-up is rebuilt; the note opens only if this holds and the pop-up's
    // dictionary says it was open.
    const BOOL shown = CanShowNote(annot);
    if (m_popupDict.isDictionary()) {
        annot->CreatePopup(m_popupDict);
        if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1)) {
            popup->GetPopupAnnot();  // loads the pop-up annotation onto the page
            popup->UpdateNote(nullptr);
            popup->ResetNoteRect(nullptr);
            if (m_popupDict.get("Open").toBool() && shown)
                popup->ShowNote(1, nullptr);
        }
    }
    // Looked up afresh instead of trusting the pointer held from before the pop-up was loaded onto
    // the page.
    if ((annot = findOnPage(m_page, m_annotDict)))
        m_page->InvalidateAnnotInOtherViews(nullptr, annot);
}

void CPDE_CommentAnnotUndoItem::step(bool backwards)
{
    if (!m_page || !m_annotDict.isDictionary())
        return;
    switch (m_kind) {
    case kAdded:
        if (backwards)
            remove();
        else
            readd();
        return;  // an added comment records no dates
    case kColor:
        if (CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict)) {
            const COLORREF color = backwards ? m_oldColor : m_newColor;
            annot->SetColor(color, 0);
            refresh(m_page, annot);
            if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0)) {
                popup->SetNoteColor(color, 0, nullptr);
                popup->RefreshNote(nullptr);
            }
        }
        break;
    case kOpacity:
        if (CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict)) {
            annot->SetOpacity(backwards ? m_oldOpacity : m_newOpacity);
            refresh(m_page, annot);
        }
        break;
    default:
        return;
    }
    if (!m_hasDates)
        return;
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        return;
    // A comment first dated by this change loses its date again on undo, while redo writes
    // m_newDate.
    if (backwards && !m_hadOldDate)
        annot->RemoveModificationDate();
    else
        annot->SetModificationDate(backwards ? m_oldDate : m_newDate);
}

// ---- Group ----

CPDE_CommentUndoItemGroup::CPDE_CommentUndoItemGroup(CPDE_Annot* caret)
{
    if (caret) {
        m_page = caret->GetPage();
        m_caretDict = caret->GetAnnotDict();
    }
}

void CPDE_CommentUndoItemGroup::SetMember(CPDE_Annot* strikeOut)
{
    if (strikeOut)
        m_memberDict = strikeOut->GetAnnotDict();
}

// Only the member leaves the group; the caret stays as it is, and a member no longer on the page
// is passed over.
void CPDE_CommentUndoItemGroup::Undo()
{
    if (!m_page || !m_caretDict.isDictionary())
        return;
    if (CPDE_MarkupAnnot* member = findOnPage(m_page, m_memberDict))
        member->RemoveFromGroup();
}

// The relations are rebuilt from the caret after the join, so that they take in the new member.
void CPDE_CommentUndoItemGroup::Redo()
{
    CPDE_MarkupAnnot* caret = findOnPage(m_page, m_caretDict);
    CPDE_MarkupAnnot* member = findOnPage(m_page, m_memberDict);
    if (!caret || !member)
        return;
    member->JoinGroup(caret);
    RebuildAnnotRelations(caret);
}
