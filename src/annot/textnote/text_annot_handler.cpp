/*
 * Adds to the common markup handler what sticky notes need when they are drawn, moved or shown
 * with a pop-up. Both move paths work in the same order: they read the old rectangle and date,
 * move the note, set a new date, rebuild the appearance, update the pop-up and record an undo
 * item. A drag within a page computes the new rectangle here, while a move to another page leaves
 * that to the base class. Drawing can also change the note, since a rectangle that is too small is
 * enlarged first.
 */
#include "annot/textnote/text_annot_handler.h"

#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/textnote/note_tool.h"
#include "annot/textnote/text_annot.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_view.h"

CPDE_TextAnnotAnnotHandler::CPDE_TextAnnotAnnotHandler(IPDE_App* app)
    : CPDE_MarkupAnnotHandler(app)
{}

// ReleaseAnnotObject frees the object with delete, so it has to be created with plain new.
CPDE_Annot* CPDE_TextAnnotAnnotHandler::CreateAnnotObject(
    CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    return new CPDE_TextAnnot(pdfAnnot, page);
}

void CPDE_TextAnnotAnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    // A note of (almost) no width or height, as office suites write them, takes the icon's
    // size from its top left corner, as other readers draw it; its appearance is built at that
    // size, so that a save keeps what is drawn.
    if (auto* note = dynamic_cast<CPDE_TextAnnot*>(args.annot)) {
        constexpr float kIcon = CPDE_TextAnnot::kIconSize;
        CPDE_Annot::Rect r = note->GetRect();
        const float w = r.x1 - r.x0;
        const float h = r.y1 - r.y0;
        const bool degenerate = w < 1 || h < 1;
        // A note of 20 by 0.5 is enlarged even if it has an appearance; one of 8 by 8 only if it
        // has none; one of 12 by 12 is left alone. The enlarged sides are at least 20, so the next
        // draw does not repeat this.
        if ((w < kIcon / 2 || h < kIcon / 2) && (degenerate || !note->HasAppearance())) {
            // x0 and y1 stay fixed because y grows upwards and they form the top left corner: an
            // empty rectangle at (100, 700) becomes 100, 680, 120, 700.
            if (w < kIcon)
                r.x1 = r.x0 + kIcon;
            if (h < kIcon)
                r.y0 = r.y1 - kIcon;
            note->SetRect(r);
            note->UpdateAppearance();
        }
    }
    CPDE_MarkupAnnotHandler::DrawInCurrentView(args);
}

BOOL CPDE_TextAnnotAnnotHandler::IsInteractive(CPDE_Annot*)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    // Under any other tool, or with none current, the note does not respond.
    const QByteArray name = tool->GetName();
    return name == "Note" || name == "Hand" || name == "Annot" ? 1 : 0;
}

void CPDE_TextAnnotAnnotHandler::OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    // The base class deals with the pop-up first; the note's icon is then put on whatever pop-up
    // the note has.
    CPDE_MarkupAnnotHandler::OnShowPopup(pageView, annot);
    if (auto* note = dynamic_cast<CPDE_TextAnnot*>(annot))
        if (CPDE_MarkupAnnotPopup* popup = note->GetPopup(0))
            popup->SetNoteIcon(note->GetIconType(), nullptr);
}

void CPDE_TextAnnotAnnotHandler::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    auto* note = dynamic_cast<CPDE_TextAnnot*>(annot);
    IPDE_PEPage* sourcePage = source ? source->GetPage() : nullptr;
    IPDE_PEPage* targetPage = target ? target->GetPage() : nullptr;
    // Without a note or one of the pages only the common move runs, with no new date, pop-up icon
    // or undo item from here.
    if (!note || !sourcePage || !targetPage) {
        CPDE_MarkupAnnotHandler::MoveAnnotToPage(source, target, annot, oldRect, newRect);
        return;
    }
    // The pop-up rectangle, note rectangle, date and rotation are saved before the base move,
    // which can change them; the undo item needs the old values.
    CPDE_MarkupAnnotPopup* popupBefore = note->GetPopup(0);
    const bool hadPopup = popupBefore != nullptr;
    const Rect oldPopupRect = hadPopup ? popupBefore->GetPopupRect() : Rect();
    const Rect before = note->GetRect();
    CPDE_DateTime oldDate;
    if (!note->GetModificationDate(oldDate))
        oldDate.SetCurrentTime();
    int oldRotation = 0;
    note->GetRotate(&oldRotation);
    CPDE_MarkupAnnotHandler::MoveAnnotToPage(source, target, annot, oldRect, newRect);
    // The note's page tells whether the move took place. If it did not, the date stays and no undo
    // step is recorded.
    if (note->GetPage() != targetPage)
        return;
    CPDE_DateTime now;
    now.SetCurrentTime();
    note->SetModificationDate(now);
    // Rebuilt after the move because the box and matrix depend on the rectangle and rotation the
    // note now has.
    note->UpdateAppearance();
    CPDE_MarkupAnnotPopup* popup = note->GetPopup(1);
    if (popup)
        popup->SetNoteIcon(note->GetIconIndexOfNote(), nullptr);
    IPDE_PEDocument* doc = sourcePage->GetDocument();
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, note); undo && doc) {
        QString subject;
        note->GetSubject(&subject);
        int newRotation = 0;
        note->GetRotate(&newRotation);
        auto* item =
            new CPDE_TextAnnotUndoItem(sourcePage, note, CPDE_TextAnnotUndoItem::kMoveToPage);
        item->SetName(QStringLiteral("Move ") + subject);
        item->SetRects(before, note->GetRect());
        item->SetDates(oldDate, now);
        item->SetTargetPage(targetPage, oldRotation, newRotation);
        // Pop-up rectangles are recorded only when a pop-up existed before and after the move, as
        // the item takes them in pairs.
        if (hadPopup && note->GetPopup(0))
            item->SetPopupRects(oldPopupRect, note->GetPopup(0)->GetPopupRect());
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
}

void CPDE_TextAnnotAnnotHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    auto* note = dynamic_cast<CPDE_TextAnnot*>(annot);
    IPDE_PEPage* page = note ? note->GetPage() : nullptr;
    // Only the top left corners are compared: a frame that changed size but kept its corner is not
    // a move.
    if (!pageView || !page || (oldRect.x0 == newRect.x0 && oldRect.y0 == newRect.y0))
        return;
    const Rect before = note->GetRect();
    float x = 0, y = 0;
    pageView->DevicePointToPage(newRect.x0, newRect.y0, &x, &y);
    // The converted point is the top left corner in page space, so the height is taken off y: a 20
    // by 20 note dropped at (300, 500) gets 300, 480, 320, 500.
    const Rect after {x, y - before.height(), x + before.width(), y};
    CPDE_DateTime oldDate;
    if (!note->GetModificationDate(oldDate))
        oldDate.SetCurrentTime();
    CPDE_DateTime now;
    now.SetCurrentTime();
    note->SetRect(after);
    note->SetModificationDate(now);
    note->UpdateAppearance();
    if (CPDE_MarkupAnnotPopup* popup = note->GetPopup(0))
        popup->UpdateNoteRect((after.x0 + after.x1) / 2, (after.y0 + after.y1) / 2, nullptr);
    page->InvalidateAnnotInOtherViews(nullptr, note);
    // Both places are repainted, the old one to remove the note and the new one to show it, each
    // with a margin of 5 units.
    page->InvalidateRectsInOtherViews(nullptr,
        {{before.x0 - 5, before.y0 - 5, before.x1 + 5, before.y1 + 5},
            {after.x0 - 5, after.y0 - 5, after.x1 + 5, after.y1 + 5}});
    IPDE_PEDocument* doc = page->GetDocument();
    if (doc)
        doc->SetModified();
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, note)) {
        QString subject;
        note->GetSubject(&subject);
        auto* item = new CPDE_TextAnnotUndoItem(page, note, CPDE_TextAnnotUndoItem::kMove);
        item->SetName(QStringLiteral("Move ") + subject);
        item->SetRects(before, after);
        item->SetDates(oldDate, now);
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
}
