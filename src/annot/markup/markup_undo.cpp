/*
 * Undoes and redoes changes to markup annotations: grouping, adding and deleting with replies,
 * marked status, properties, position and note-window edits. Items keep the page and annotation
 * dictionaries, not annotation objects, since an object may be deleted and made again between two
 * steps; each step looks the object up afresh and changes nothing on an annotation it can't find.
 * The constructors read dictionary, date and replies from the live object, so an item for a
 * deletion has to be made before the annotation goes. On the way back a comment is loaded before
 * its replies; items for added or deleted comments take the replies off first.
 */
#include "annot/markup/markup_undo.h"

#include "annot/annot_handler.h"
#include "annot/annot_relations.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_annot_handler.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_utils.h"
#include "annot/note/note_window.h"
#include "document/core_annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <algorithm>
#include <cmath>
#include <functional>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;

// Answers null for a null page, for a value that is not a dictionary, for an object the page no
// longer lists and for an annotation that is not markup. Callers use that null as "nothing to do
// here".
CPDE_MarkupAnnot* FindMarkupAnnotOnPage(IPDE_PEPage* page, const Object& dict)
{
    if (!page || !dict.isDictionary())
        return nullptr;
    CReader_Annot* found = qx::document::FindAnnotOfDict(page, dict);
    if (!found || !page->IsPageAnnot(found))
        return nullptr;
    return dynamic_cast<CPDE_MarkupAnnot*>(found);
}

namespace {

CPDE_MarkupAnnot* findOnPage(IPDE_PEPage* page, const Object& dict)
{
    return FindMarkupAnnotOnPage(page, dict);
}

IPDE_PEDocument* documentOf(IPDE_PEPage* page)
{
    return page ? page->GetDocument() : nullptr;
}

IPDE_App* appOf(IPDE_PEPage* page)
{
    IPDE_PEDocument* doc = documentOf(page);
    return doc ? doc->GetApp() : nullptr;
}

void setModified(IPDE_PEPage* page)
{
    if (IPDE_PEDocument* doc = documentOf(page))
        doc->SetModified();
}

// Widens the rectangle by `by` on all four sides: {10, 10, 20, 20} with 5 becomes {5, 5, 25, 25}.
// Used for repaints that should also reach a little beyond the annotation's own rectangle.
Rect grown(const Rect& r, float by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

// Works from a rectangle, not an annotation, so it can still repaint the place of one that has
// been deleted or moved away.
void repaintRect(IPDE_PEPage* page, const Rect& rect)
{
    if (page)
        page->InvalidateRectsInOtherViews(nullptr, {rect});
}

// The annotation that `dict`'s "IRT" names on the page, or null.
CPDE_MarkupAnnot* inReplyToOf(IPDE_PEPage* page, const Object& dict)
{
    const Object irt = dict.isDictionary() ? dict.get("IRT") : Object();
    return irt.isDictionary() ? findOnPage(page, irt) : nullptr;
}

QString subjectOf(CPDE_MarkupAnnot* annot)
{
    QString subject;
    if (annot)
        annot->GetSubject(&subject);
    return subject;
}

}  // namespace

// Takes its answer from the "IRT" index, so the result holds everything that names this annotation
// there: group members and review states as well as plain replies. A null annotation, or one
// without a page, gives an empty list.
std::vector<CPDE_MarkupAnnot*> GetReplyChildren(CPDE_Annot* annot)
{
    std::vector<CPDE_MarkupAnnot*> children;
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    if (page)
        for (CPDE_Annot* each : qx::annot::IndexedReplies(page, annot->GetAnnotDict()))
            if (auto* child = dynamic_cast<CPDE_MarkupAnnot*>(each))
                children.push_back(child);
    return children;
}

// Answers null while an undo or redo is running in the document, so that the changes made by that
// step are not recorded as new steps. Callers take null to mean "do not record".
IPDE_Undo* GetRecordingUndo(IPDE_App* app, CPDE_Annot* annot)
{
    IPDE_Undo* undo = GetUndoInterface(app);
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* doc = documentOf(page);
    if (!undo || !doc || undo->IsUndoRedoRunning(doc))
        return nullptr;
    return undo;
}

// ---- Group ----

CPDE_MarkupAnnotGroupAnnotUndoItem::CPDE_MarkupAnnotGroupAnnotUndoItem(
    CPDE_Annot* head, const std::vector<CPDE_Annot*>& members, int kind)
    : m_kind(kind)
{
    if (head) {
        m_page = head->GetPage();
        m_app = appOf(m_page);
        m_headDict = head->GetAnnotDict();
    }
    // Null members are dropped here, so the loops in Apply meet only dictionaries taken from real
    // annotations.
    for (CPDE_Annot* member : members)
        if (member)
            m_members.push_back(member->GetAnnotDict());
}

QString& CPDE_MarkupAnnotGroupAnnotUndoItem::GetName(QString& out)
{
    out = m_kind == 0 ? QStringLiteral("Group")
        : m_kind == 1 ? QStringLiteral("Ungroup")
                      : QString();
    return out;
}

// The item deletes itself, so it must have been made with new and must not be touched after this
// call.
void CPDE_MarkupAnnotGroupAnnotUndoItem::Release()
{
    m_members.clear();
    delete this;
}

void CPDE_MarkupAnnotGroupAnnotUndoItem::Apply(int undo)
{
    CPDE_MarkupAnnot* head = findOnPage(m_page, m_headDict);
    if (!head)
        return;
    // One date value serves the members and the head, so the whole group ends with the same
    // modification date. The dates from before the step are not brought back.
    const CPDE_DateTime now;
    // True when this step has to form the group. Kind 0 redone gives true != false, so it groups;
    // kind 0 undone gives true != true, so it ungroups; kind 1 undone gives false != true and
    // groups again.
    const bool grouping = (m_kind == 0) != (undo != 0);
    IPDE_PEDocument* doc = documentOf(m_page);
    if (grouping) {
        // A direct object has no number that another dictionary could refer to, so a member could
        // not point at such a head. Leaves before any member, date or selection is touched.
        if (!m_headDict.isIndirect())
            return;
        // Read once before the loop, so that each member follows the state the head had at the
        // start, whatever the focus and selection calls below do to it.
        const bool headSelected = head->IsSelected() != 0;
        for (const Object& dict : m_members) {
            CPDE_MarkupAnnot* member = findOnPage(m_page, dict);
            if (!member)
                continue;
            // A member gives up the focus to the head, which stands for the group from here on.
            if (m_page->GetFocusAnnot() == member)
                m_page->SetFocusAnnot(head);
            if (doc) {
                // Members take over the head's selection state, so the group is not left half
                // selected.
                if (headSelected)
                    doc->AddSelectedAnnot(member);
                else
                    doc->RemoveSelectedAnnot(member);
            }
            member->JoinGroup(head);
            member->SetModificationDate(now);
            member->NotifyCommentsService();
            // Hides the member's note in every view of the page; the null view stands for all of
            // them.
            if (CPDE_MarkupAnnotPopup* popup = member->GetPopup(0))
                popup->ShowNote(0, nullptr);
        }
    } else {
        for (const Object& dict : m_members) {
            CPDE_MarkupAnnot* member = findOnPage(m_page, dict);
            if (!member)
                continue;
            member->RemoveFromGroup();
            member->SetModificationDate(now);
            member->NotifyCommentsService();
        }
    }
    head->SetModificationDate(now);
    head->NotifyCommentsService();
    // Done once, after the last member was linked or unlinked, so the relations are built from the
    // finished group and not from a state in between.
    RebuildAnnotRelations(head);
    setModified(m_page);
}

// ---- Thread ----

CPDE_MarkupAnnotIRTUndoItem::CPDE_MarkupAnnotIRTUndoItem(CPDE_Annot* annot, int kind)
    : m_kind(kind)
{
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    if (!markup)
        return;
    m_page = markup->GetPage();
    m_annotDict = markup->GetAnnotDict();
    m_hasDate = markup->GetModificationDate(m_date) != 0;
    // Each reply gets an item of the same kind, whose constructor does the same for its own
    // replies, so the tree under the annotation is recorded as the index has it now. Replies added
    // later are not part of it.
    for (CPDE_MarkupAnnot* child : GetReplyChildren(markup))
        m_children.push_back(new CPDE_MarkupAnnotIRTUndoItem(child, kind));
}

// The child items belong to this one; releasing them runs their destructors, which frees the rest
// of the tree.
CPDE_MarkupAnnotIRTUndoItem::~CPDE_MarkupAnnotIRTUndoItem()
{
    for (CPDE_MarkupAnnotIRTUndoItem* child : m_children)
        child->Release();
}

void CPDE_MarkupAnnotIRTUndoItem::Release()
{
    delete this;
}

// Can be true only in the direction that puts the annotation back, which is undo for kind 1 and
// redo for kind 0. A single child that answers false makes the whole tree answer false.
bool CPDE_MarkupAnnotIRTUndoItem::MarksItsOwnAreas(bool undo) const
{
    if (undo ? m_kind != 1 : m_kind != 0)
        return false;
    for (const CPDE_MarkupAnnotIRTUndoItem* child : m_children)
        if (!child->MarksItsOwnAreas(undo))
            return false;
    return true;
}

// Kind 0 stands for a created reply, so undo takes it off the page and redo puts it back; other
// kinds run the opposite way. Children are run in the same direction as their parent.
void CPDE_MarkupAnnotIRTUndoItem::Undo()
{
    if (!m_page || !m_annotDict.isDictionary())
        return;
    if (m_kind == 0)
        remove(true);
    else
        restore(true);
}

void CPDE_MarkupAnnotIRTUndoItem::Redo()
{
    if (!m_page || !m_annotDict.isDictionary())
        return;
    if (m_kind == 0)
        restore(false);
    else
        remove(false);
}

void CPDE_MarkupAnnotIRTUndoItem::restore(bool undo)
{
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    // An annotation still on the page is used as it is; adding its dictionary again would list it
    // twice.
    if (!annot)
        annot = dynamic_cast<CPDE_MarkupAnnot*>(m_page->AddAnnotDict(m_annotDict, -1));
    if (!annot)
        return;
    if (m_hasDate)
        annot->SetModificationDate(m_date);
    // The parent is on the page by now, so a child that comes back finds the annotation its "IRT"
    // names.
    for (CPDE_MarkupAnnotIRTUndoItem* child : m_children) {
        if (undo)
            child->Undo();
        else
            child->Redo();
    }
    // The child items may have made the page's objects again.
    annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        return;
    m_page->InvalidateAnnotInOtherViews(nullptr, annot);
    RebuildAnnotRelations(annot);
    setModified(m_page);
}

void CPDE_MarkupAnnotIRTUndoItem::remove(bool undo)
{
    // Without the annotation the children are left alone too: the check stands before the loop,
    // not only after it.
    if (!findOnPage(m_page, m_annotDict))
        return;
    for (CPDE_MarkupAnnotIRTUndoItem* child : m_children) {
        if (undo)
            child->Undo();
        else
            child->Redo();
    }
    // Fetched only after the children ran, since their removal changes the page's annotations and
    // an earlier pointer might not hold.
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        return;
    CPDE_MarkupAnnot* answered = inReplyToOf(m_page, m_annotDict);
    // The rectangle and the answered comment are read while the annotation exists; after
    // DeleteAnnot the pointer must not be used, and the repaint relies on this copy.
    const Rect rect = annot->GetRect();
    IPDE_App* app = appOf(m_page);
    // The service hears of the removal first, while it can still look at the annotation. The
    // pop-up and the entry in the answered comment's state list go next, the annotation last.
    if (IPDE_CommentsAnnot* service = app ? app->GetCommentsService() : nullptr)
        service->NotifyAnnotRemoving(annot);
    annot->DeletePopup();
    if (answered)
        answered->RemoveStateAnnot(annot);
    m_page->DeleteAnnot(annot);
    RefreshPropertyBox(app);
    repaintRect(m_page, grown(rect, 5));
    setModified(m_page);
}

// ---- Status ----

QString& CPDE_MarkupAnnotMarkUndoItem::GetName(QString& out)
{
    out = QStringLiteral("Set Status");
    return out;
}

void CPDE_MarkupAnnotMarkUndoItem::apply(BOOL marked)
{
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        return;
    // The mark is kept as a review state in an annotation of its own, so that annotation, not the
    // comment, is reported to the service. A null answer leaves nothing to report.
    if (CPDE_MarkupAnnot* state = annot->SetReviewState(
            "Marked", marked ? QByteArrayLiteral("Marked") : QByteArrayLiteral("Unmarked")))
        state->NotifyCommentsService();
}

// ---- Property ----

CPDE_MarkupAnnotProPageUndoItem::CPDE_MarkupAnnotProPageUndoItem(CPDE_Annot* annot)
{
    if (annot) {
        m_annotDict = annot->GetAnnotDict();
        m_page = annot->GetPage();
    }
}

// What a value means depends on `kind`, as the switch in apply reads it. The flags matter for the
// two colour kinds only: for kCommentPropColor 1 means "has this colour" and anything else "has
// none", while the fill colour hands its flag on to the setter.
void CPDE_MarkupAnnotProPageUndoItem::SetValues(
    int kind, int oldValue, int oldFlag, int newValue, int newFlag)
{
    m_kind = kind;
    m_oldValue = oldValue;
    m_oldFlag = oldFlag;
    m_newValue = newValue;
    m_newFlag = newFlag;
}

// Sets the kind itself, so SetValues is not needed for a dash change. The preset numbers are
// stored too, but apply uses the full patterns once m_hasPatterns is set, which keeps a custom
// pattern exact.
void CPDE_MarkupAnnotProPageUndoItem::SetDashPatterns(
    const CPDE_MarkupAnnotDashPattern& oldPattern, const CPDE_MarkupAnnotDashPattern& newPattern)
{
    m_kind = kCommentPropDashPattern;
    m_oldPattern = oldPattern;
    m_newPattern = newPattern;
    m_oldValue = GetDashPresetNumber(oldPattern);
    m_newValue = GetDashPresetNumber(newPattern);
    m_hasPatterns = true;
}

// Optional: without this call apply sets no modification date.
void CPDE_MarkupAnnotProPageUndoItem::SetDates(
    const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate)
{
    m_oldDate = oldDate;
    m_newDate = newDate;
    m_hasDates = 1;
}

QString& CPDE_MarkupAnnotProPageUndoItem::GetName(QString& out)
{
    // The subject is read when the name is asked for, so it follows later edits. If the annotation
    // is not on the page the subject is empty and the name reads "Change '' Property".
    out = QStringLiteral("Change '%1' Property").arg(subjectOf(findOnPage(m_page, m_annotDict)));
    return out;
}

void CPDE_MarkupAnnotProPageUndoItem::apply(bool undo)
{
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        return;
    // Invalidated here and again at the end, because a new border width or line ending can change
    // the area the annotation covers; both the old and the new area need painting.
    m_page->InvalidateAnnotInOtherViews(nullptr, annot);
    const int value = undo ? m_oldValue : m_newValue;
    const int flag = undo ? m_oldFlag : m_newFlag;
    switch (m_kind) {
    case kCommentPropOpacity:
        annot->SetOpacity(value);
        break;
    case kCommentPropColor:
        if (flag == 1)
            annot->SetColor(COLORREF(value), 0);
        else
            annot->RemoveColor();
        if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0)) {
            // The third state of the flag does not exist here: 1 passes `keep` as 0 together with
            // the colour, anything else passes 1, matching RemoveColor above.
            popup->SetNoteColor(COLORREF(value), flag == 1 ? 0 : 1, nullptr);
            popup->RefreshNote(nullptr);
        }
        break;
    case kCommentPropFillColor:
        annot->SetInteriorColor(COLORREF(value), flag);
        break;
    case kCommentPropBorderWidth:
        annot->SetBorderWidth(value);
        break;
    case kCommentPropBorderEffect:
        annot->SetBorderEffect(value);
        break;
    case kCommentPropBorderStyle:
        annot->SetBorderStyle(value);
        break;
    case kCommentPropDashPattern:
        // An item filled through SetValues alone holds just a preset number, and the pattern is
        // built from it here.
        if (m_hasPatterns) {
            annot->SetDashPattern(undo ? m_oldPattern : m_newPattern);
        } else {
            CPDE_MarkupAnnotDashPattern preset;
            annot->SetDashPattern(MakeDashPreset(preset, value));
        }
        break;
    case kCommentPropCloudIntensity:
        annot->SetBorderEffectIntensity(float(value));
        break;
    case kCommentPropLineStart:
        annot->SetLineEndingStart(value);
        break;
    case kCommentPropLineEnd:
        annot->SetLineEndingEnd(value);
        break;
    // An unknown kind changes no property, yet the date, appearance and refresh steps below still
    // run.
    default:
        break;
    }
    if (m_hasDates) {
        const CPDE_DateTime& date = undo ? m_oldDate : m_newDate;
        annot->SetModificationDate(date);
        if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1))
            popup->SetNoteDate(date, nullptr);
    }
    // The order matters: the appearance is rebuilt when the values are all set, then the cached
    // drawing is dropped, and only then are views asked to repaint. Otherwise they could draw the
    // old look again.
    annot->UpdateAppearance();
    annot->ClearCachedAppearance();
    annot->NotifyCommentsService();
    m_page->InvalidateAnnotInOtherViews(nullptr, annot);
    setModified(m_page);
    RefreshPropertyBox(appOf(m_page));
}

// ---- Position ----

CPDE_MarkupAnnotPositionUndoItem::CPDE_MarkupAnnotPositionUndoItem(CPDE_Annot* annot)
{
    if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot)) {
        m_annotDict = markup->GetAnnotDict();
        m_page = markup->GetPage();
        // Copied now, so the step keeps its name even while the annotation is off the page or
        // after its subject was edited.
        m_subject = subjectOf(markup);
    }
}

void CPDE_MarkupAnnotPositionUndoItem::SetRects(const Rect& oldRect, const Rect& newRect)
{
    m_oldRect = oldRect;
    m_newRect = newRect;
}

void CPDE_MarkupAnnotPositionUndoItem::SetDates(
    const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate)
{
    m_oldDate = oldDate;
    m_newDate = newDate;
    m_hasDates = true;
}

QString& CPDE_MarkupAnnotPositionUndoItem::GetName(QString& out)
{
    out = QStringLiteral("Move %1").arg(m_subject);
    return out;
}

void CPDE_MarkupAnnotPositionUndoItem::apply(bool undo)
{
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        return;
    // The rectangle the annotation has at this moment, not the recorded one. The move matrix and
    // the repaint of the old place both start from where it really is.
    const Rect before = annot->GetRect();
    const Rect target = undo ? m_oldRect : m_newRect;
    annot->SetRect(target);
    // For annotations with geometry of their own besides the rectangle, the same move is passed on
    // to that geometry. When the flag is off, the rectangle alone changes.
    if (m_movesGeometry) {
        qx::pdfcore::Matrix matrix;
        GetPageMoveMatrix(matrix, {}, {}, before, target);
        annot->OnRectChanged(matrix, before, target);
    }
    if (m_hasDates)
        annot->SetModificationDate(undo ? m_oldDate : m_newDate);
    annot->UpdateAppearance();
    annot->ClearCachedAppearance();
    if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0)) {
        // The centre is taken after the move, so the notes in all views are placed by the
        // annotation's new position.
        qx::pdfcore::Point center;
        annot->GetCenter(&center);
        popup->UpdateNoteRect(center.x, center.y, nullptr);
    }
    RefreshPropertyBox(appOf(m_page));
    // The place left behind is repainted by its saved rectangle, since the annotation now answers
    // with the new one; the next call covers the new place.
    repaintRect(m_page, grown(before, 5));
    m_page->InvalidateAnnotInOtherViews(nullptr, annot);
    setModified(m_page);
}

// ---- Added or deleted comment ----

CPDE_MarkupAnnotUndoItem::CPDE_MarkupAnnotUndoItem(CPDE_Annot* annot, int kind)
    : m_kind(kind)
{
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    if (!markup)
        return;
    m_page = markup->GetPage();
    m_app = appOf(m_page);
    m_annotDict = markup->GetAnnotDict();
    // Held separately because Remove deletes the pop-up before the annotation, and Restore needs
    // this dictionary to create it again. A comment without a pop-up leaves it unset.
    const Object popup = m_annotDict.get("Popup");
    if (popup.isDictionary())
        m_popupDict = popup;
    m_hasDate = markup->GetModificationDate(m_date) != 0;
    m_typeName = GetAnnotTypeDisplayName(m_annotDict);
    for (CPDE_MarkupAnnot* child : GetReplyChildren(markup))
        m_replyItems.push_back(new CPDE_MarkupAnnotIRTUndoItem(child, kind));
}

CPDE_MarkupAnnotUndoItem::~CPDE_MarkupAnnotUndoItem()
{
    for (CPDE_MarkupAnnotIRTUndoItem* item : m_replyItems)
        item->Release();
}

void CPDE_MarkupAnnotUndoItem::Release()
{
    delete this;
}

QString& CPDE_MarkupAnnotUndoItem::GetName(QString& out)
{
    out.clear();
    if (m_kind == 0) {
        out = QStringLiteral("Create %1").arg(m_typeName);
    } else if (m_kind == 1) {
        // The loaded text may or may not have a place for the type name. With the type "Note", a
        // text such as "Remove %s" becomes "Remove Note", and plain "Remove" gets the name
        // appended after a space, with the same result.
        QString text;
        CPDE_MarkupAnnotUtils::LoadString(text, m_app, 6386);
        out = text.contains(QLatin1String("%s"))
            ? QString(text).replace(QLatin1String("%s"), m_typeName)
            : text + QLatin1Char(' ') + m_typeName;
    }
    return out;
}

// Follows the rule of the reply items: kind 1 for undo, kind 0 for redo, and each recorded reply
// has to agree.
bool CPDE_MarkupAnnotUndoItem::MarksItsOwnAreas(bool undo) const
{
    if (undo ? m_kind != 1 : m_kind != 0)
        return false;
    for (const CPDE_MarkupAnnotIRTUndoItem* item : m_replyItems)
        if (!item->MarksItsOwnAreas(undo))
            return false;
    return true;
}

// Kind 0 is an added comment and kind 1 a deleted one. Other kinds do nothing here, unlike in the
// reply items, where any kind but 0 is handled as a deletion.
void CPDE_MarkupAnnotUndoItem::Undo()
{
    if (!m_page || !m_annotDict.isDictionary())
        return;
    if (m_kind == 0)
        Remove(1);
    else if (m_kind == 1)
        Restore(1);
}

void CPDE_MarkupAnnotUndoItem::Redo()
{
    if (!m_page || !m_annotDict.isDictionary())
        return;
    if (m_kind == 0)
        Restore(0);
    else if (m_kind == 1)
        Remove(0);
}

// After Remove the lookup finds nothing, so that path only marks the document as modified.
void CPDE_MarkupAnnotUndoItem::refreshReviewState()
{
    if (CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict))
        annot->UpdateReviewStateDisplay();
    setModified(m_page);
}

// Answers 0 if the comment could not be put on the page, in which case its replies are not tried.
// The order is comment, pop-up, replies, relations and finally the note, which is filled from what
// the earlier steps put back.
BOOL CPDE_MarkupAnnotUndoItem::Restore(BOOL undo)
{
    // Loaded once: a comment that is still on the page is not added a second time.
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        annot = dynamic_cast<CPDE_MarkupAnnot*>(m_page->AddAnnotDict(m_annotDict, -1));
    if (!annot)
        return 0;
    const BOOL showNote = CanShowNote(annot);
    if (m_hasDate)
        annot->SetModificationDate(m_date);
    if (m_popupDict.isDictionary()) {
        annot->CreatePopup(m_popupDict);
        if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1)) {
            popup->GetPopupAnnot();  // loads the pop-up annotation onto the page
            popup->SetNoteIcon(annot->GetIconType(), nullptr);
        }
    }
    for (CPDE_MarkupAnnotIRTUndoItem* item : m_replyItems) {
        if (undo)
            item->Undo();
        else
            item->Redo();
    }
    annot = findOnPage(m_page, m_annotDict);
    if (annot) {
        m_page->InvalidateAnnotInOtherViews(nullptr, annot);
        RebuildAnnotRelations(annot);
        // The comment this one answers has a reply again, so its lists are rebuilt as well.
        if (CPDE_MarkupAnnot* answered = inReplyToOf(m_page, m_annotDict))
            RebuildAnnotRelations(answered);
        // A closed note that never had a window gets one when first shown, as after loading.
        CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0);
        // An open note that may be shown is filled and shown. One that is closed, or may not be
        // shown, is filled and hidden if it was initialised before; otherwise it is left alone.
        if (popup && ((popup->IsOpen() && showNote) || popup->IsInitialised())) {
            popup->UpdateNote(nullptr);
            popup->ShowNote(popup->IsOpen() && showNote ? 1 : 0, nullptr);
        }
    }
    refreshReviewState();
    return 1;
}

// Answers 0, with the replies untouched, if the comment is not on the page. Replies go before the
// comment, so none of them is left pointing at a deleted annotation while the loop runs.
BOOL CPDE_MarkupAnnotUndoItem::Remove(BOOL undo)
{
    if (!findOnPage(m_page, m_annotDict))
        return 0;
    for (CPDE_MarkupAnnotIRTUndoItem* item : m_replyItems) {
        if (undo)
            item->Undo();
        else
            item->Redo();
    }
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    if (!annot)
        return 0;
    CPDE_MarkupAnnot* answered = inReplyToOf(m_page, m_annotDict);
    const Rect rect = annot->GetRect();
    if (IPDE_CommentsAnnot* service = m_app ? m_app->GetCommentsService() : nullptr)
        service->NotifyAnnotRemoving(annot);
    annot->DeletePopup();
    if (answered)
        answered->RemoveStateAnnot(annot);
    m_page->DeleteAnnot(annot);
    // The comment it answered must not keep it in its lists.
    if (answered)
        RebuildAnnotRelations(answered);
    RefreshPropertyBox(m_app);
    repaintRect(m_page, grown(rect, 5));
    refreshReviewState();
    return 1;
}

// ---- Note-window edits ----

CPDE_MarkupAnnotPopupReplyUndoItem::CPDE_MarkupAnnotPopupReplyUndoItem(CPDE_Annot* annot)
{
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    if (!markup)
        return;
    m_page = markup->GetPage();
    m_annotDict = markup->GetAnnotDict();
    m_flags = markup->GetFlags();
    // The thread's relations are rebuilt first, because the parent, the reply count and the reply
    // order read below come from them.
    if (CPDE_MarkupAnnot* top = FindThreadAnnot(m_annotDict))
        RebuildAnnotRelations(top);
    if (auto* parent = dynamic_cast<CPDE_MarkupAnnot*>(markup->GetReplyParent())) {
        m_parentDict = parent->GetAnnotDict();
        // Replies are numbered from 1. For the third reply, GetReply(2) is remembered as the one
        // before it; a first reply leaves m_previousSibling unset. RestoreReply uses this to find
        // the old place.
        for (int i = 1; i <= parent->CountReplies(); ++i) {
            if (parent->GetReply(i) != markup)
                continue;
            if (CPDE_Annot* previous = i > 1 ? parent->GetReply(i - 1) : nullptr)
                m_previousSibling = previous->GetAnnotDict();
            break;
        }
    }
    recordChildren(m_record, markup);
}

void CPDE_MarkupAnnotPopupReplyUndoItem::recordChildren(Record& record, CPDE_MarkupAnnot* annot)
{
    record.dict = annot->GetAnnotDict();
    for (int i = 1; i <= annot->CountReplies(); ++i) {
        auto* reply = dynamic_cast<CPDE_MarkupAnnot*>(annot->GetReply(i));
        if (!reply)
            continue;
        // The reference to the new element stays valid during the recursion, which grows only that
        // element's own list. The next emplace_back on this list comes after the recursion has
        // returned.
        record.children.emplace_back();
        recordChildren(record.children.back(), reply);
    }
}

void CPDE_MarkupAnnotPopupReplyUndoItem::SetColors(COLORREF oldColor, COLORREF newColor)
{
    m_type = 3;
    m_oldColor = oldColor;
    m_newColor = newColor;
}

// Leaves the type alone: the plain text goes along with SetRichTexts, which makes the item a text
// edit. Both are needed, as Apply writes the two forms from their own records.
void CPDE_MarkupAnnotPopupReplyUndoItem::SetTexts(const QString& oldText, const QString& newText)
{
    m_oldText = oldText;
    m_newText = newText;
}

void CPDE_MarkupAnnotPopupReplyUndoItem::SetRichTexts(
    const QString& oldText, const QString& newText)
{
    m_type = 2;
    m_oldRichText = oldText;
    m_newRichText = newText;
}

void CPDE_MarkupAnnotPopupReplyUndoItem::SetDates(
    const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate)
{
    m_oldDate = oldDate;
    m_newDate = newDate;
    m_hasDates = 1;
}

QString& CPDE_MarkupAnnotPopupReplyUndoItem::GetName(QString& out)
{
    switch (m_type) {
    case 0:
        out = QStringLiteral("Create Reply");
        break;
    case 1:
        out = QStringLiteral("Delete Reply");
        break;
    case 2:
        // The parent is recorded only for a reply, so an edit of the top comment's own text is
        // named "Edit Popup".
        out = m_parentDict.isDictionary() ? QStringLiteral("Edit Reply")
                                          : QStringLiteral("Edit Popup");
        break;
    case 3:
        out = QStringLiteral("Reset reply color");
        break;
    default:
        out.clear();
        break;
    }
    return out;
}

// Climbs the "IRT" links to the comment that heads the thread: for C answering B answering A it
// gives A. The climb stops at a review state or at a link whose "RT" is not "R", such as a group
// member, and a missing "RT" counts as a reply. It reads dictionaries only, so just the last one
// must be on the page; if it isn't, the answer is null.
CPDE_MarkupAnnot* CPDE_MarkupAnnotPopupReplyUndoItem::FindThreadAnnot(const Object& dict)
{
    Object at = dict;
    std::vector<Object> seen;
    while (at.isDictionary() && at.get("IRT").isDictionary() && !at.contains("State") &&
        (!at.contains("RT") || at.get("RT").isName("R"))) {
        // With A answering B and B answering A, the walk from A notes A and B, meets A again and
        // ends there.
        if (std::find(seen.begin(), seen.end(), at) != seen.end())
            break;  // a cycle of answers
        seen.push_back(at);
        at = at.get("IRT");
    }
    return findOnPage(m_page, at);
}

void CPDE_MarkupAnnotPopupReplyUndoItem::refreshThread(CPDE_MarkupAnnot* top)
{
    if (!top)
        return;
    // Relations come before note items, so the items are rebuilt from current replies. The note is
    // then shown only if it is open and the comment may show one.
    RebuildAnnotRelations(top);
    CPDE_MarkupAnnotPopup* popup = top->GetPopup(1);
    if (!popup)
        return;
    popup->RebuildNoteItems(nullptr);
    popup->ShowNote(popup->IsOpen() && CanShowNote(top) ? 1 : 0, nullptr);
}

void CPDE_MarkupAnnotPopupReplyUndoItem::DeleteReply()
{
    CPDE_MarkupAnnot* reply = findOnPage(m_page, m_annotDict);
    if (!reply)
        return;
    // Found before the reply is unlinked from its parent, as the search depends on that link.
    CPDE_MarkupAnnot* top = FindThreadAnnot(m_annotDict);
    if (auto* parent = findOnPage(m_page, m_parentDict))
        parent->RemoveReply(reply);
    IPDE_App* app = appOf(m_page);
    IPDE_CommentsAnnot* service = app ? app->GetCommentsService() : nullptr;
    // Gathers the reply and everything below it before the first deletion, since children are
    // looked up through annotations still on the page. A reply R with R1 and R2, and R3 under R1,
    // gives R, R1, R2, R3. The search for duplicates keeps an annotation from being deleted twice
    // and ends the loop on circular links.
    std::vector<CPDE_MarkupAnnot*> queue {reply};
    for (size_t i = 0; i < queue.size(); ++i) {
        for (CPDE_MarkupAnnot* child : GetReplyChildren(queue[i]))
            if (std::find(queue.begin(), queue.end(), child) == queue.end())
                queue.push_back(child);
    }
    for (CPDE_MarkupAnnot* each : queue) {
        if (service)
            service->NotifyAnnotRemoving(each);
        each->DeletePopup();
        m_page->DeleteAnnot(each);
    }
    // If the reply was its own top, the pointer refers to a deleted annotation; it is compared
    // here but not used.
    if (top != reply)
        refreshThread(top);
}

// A reply already on the page is not added again, but its recorded children are still checked. If
// one can't be added, the records below it are skipped.
void CPDE_MarkupAnnotPopupReplyUndoItem::rebuildSubtree(
    CPDE_MarkupAnnot* annot, const Record& record)
{
    for (const Record& child : record.children) {
        auto* reply = dynamic_cast<CPDE_MarkupAnnot*>(findOnPage(m_page, child.dict));
        if (!reply)
            reply = dynamic_cast<CPDE_MarkupAnnot*>(annot->AddReplyFromDict(child.dict));
        if (reply)
            rebuildSubtree(reply, child);
    }
}

// Does nothing if the parent is missing or the reply is already on the page, so running it twice
// adds no second copy.
void CPDE_MarkupAnnotPopupReplyUndoItem::RestoreReply()
{
    CPDE_MarkupAnnot* parent = findOnPage(m_page, m_parentDict);
    if (!parent || findOnPage(m_page, m_annotDict))
        return;
    auto* reply =
        dynamic_cast<CPDE_MarkupAnnot*>(parent->InsertReplyDict(m_annotDict, m_previousSibling));
    if (!reply)
        return;
    // Taking a reply out hid it; it comes back as it was.
    reply->SetFlags(m_flags);
    // The replies below come back after the reply itself, because each is added through its
    // parent's object.
    rebuildSubtree(reply, m_record);
    if (m_hasDates && m_oldDate != m_newDate)
        reply->SetModificationDate(m_oldDate);
    refreshThread(FindThreadAnnot(m_parentDict));
}

void CPDE_MarkupAnnotPopupReplyUndoItem::Undo()
{
    Apply(1);
    RefreshPropertyBox(appOf(m_page));
}

void CPDE_MarkupAnnotPopupReplyUndoItem::Redo()
{
    Apply(0);
    RefreshPropertyBox(appOf(m_page));
}

void CPDE_MarkupAnnotPopupReplyUndoItem::Apply(BOOL undo)
{
    if (!m_page)
        return;
    if (m_type == 0 || m_type == 1) {
        // Restores when type and direction agree: type 1 undone (true == true) and type 0 redone
        // (false == false). Type 0 undone and type 1 redone delete the reply.
        if ((m_type == 1) == (undo != 0))
            RestoreReply();
        else
            DeleteReply();
        setModified(m_page);
        return;
    }
    CPDE_MarkupAnnot* annot = findOnPage(m_page, m_annotDict);
    const CPDE_DateTime& date = undo ? m_oldDate : m_newDate;
    PDE_SystemTime time;
    date.ToSystemTime(time);
    const QString dateText = FormatSystemTime(appOf(m_page), time);
    CPDE_MarkupAnnot* top = FindThreadAnnot(m_annotDict);
    // A reply is shown as an item inside the note of the thread's top comment, so that comment's
    // pop-up is the one to search.
    CPDE_MarkupAnnotPopup* popup = top ? top->GetPopup(1) : nullptr;
    // Every note item that shows the annotation.
    auto forItems = [&](const std::function<void(IPWL_NoteItem*)>& apply) {
        for (int i = 0; popup && annot && i < m_page->CountPageViews(); ++i) {
            // FindNoteWindow creates nothing, so views without a note window are passed over.
            IPopup_Note* note = popup->FindNoteWindow(m_page->GetPageView(i));
            if (IPWL_NoteItem* item =
                    note ? FindNoteItemOfAnnot(note->GetRootItem(), annot) : nullptr)
                apply(item);
        }
    };
    if (annot && m_type == 2) {
        const QString& rich = undo ? m_oldRichText : m_newRichText;
        annot->SetRichContents(rich);
        annot->SetContents(undo ? m_oldText : m_newText);
        if (m_hasDates)
            annot->SetModificationDate(date);
        annot->UpdateAppearance();
        m_page->InvalidateAnnotInOtherViews(nullptr, annot);
        forItems([&](IPWL_NoteItem* item) {
            item->SetContents(rich);
            if (m_hasDates)
                item->SetDate(time, dateText);
        });
    } else if (annot && m_type == 3) {
        const COLORREF color = undo ? m_oldColor : m_newColor;
        annot->SetColor(color, 0);
        if (m_hasDates)
            annot->SetModificationDate(date);
        // COLORREF has red in its lowest byte, then green, then blue; each is scaled to 0..1. For
        // 0xFF8000 that gives c1 = 0, c2 = 128/255, about 0.5, and c3 = 1.
        PWL_NoteColor noteColor;
        noteColor.colorSpace = 2;
        noteColor.c1 = float(color & 0xff) / 255;
        noteColor.c2 = float((color >> 8) & 0xff) / 255;
        noteColor.c3 = float((color >> 16) & 0xff) / 255;
        forItems([&](IPWL_NoteItem* item) {
            item->SetColor(noteColor);
            if (m_hasDates)
                item->SetDate(time, dateText);
        });
    }
    // Reported after the text or colour and the date are set, so the service reads the finished
    // state.
    if (annot)
        annot->NotifyCommentsService();
    setModified(m_page);
}
