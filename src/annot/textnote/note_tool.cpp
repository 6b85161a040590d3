/*
 * Turns a press and release on a page into a sticky note and replays note changes for undo and
 * redo. The press stores the view and the point, moves only redraw a band, and the release
 * converts the stored point to page space for CreateNoteAt, which fills the note from the
 * defaults, opens its pop-up and records an undo item. That item keeps the dictionaries of the
 * note and its pop-up, not the note object, and finds the note again through its dictionary on
 * each step, because undoing and redoing a creation removes the note and adds it anew.
 */
#include "annot/textnote/note_tool.h"

#include "annot/annot_module.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "annot/textnote/note_icons.h"
#include "annot/textnote/text_annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QWidget>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

constexpr std::uint32_t kPermissionAnnots = 32;
constexpr int kNoteSize = int(CPDE_TextAnnot::kIconSize);
constexpr int kNoteFlags = 28;  // Print, NoZoom, NoRotate
constexpr unsigned kCtrlZ = 26;
constexpr unsigned kFlagShift = 0x4;
constexpr unsigned kFlagControl = 0x8;
constexpr unsigned kFlagAlt = 0x20;

// Moves the 20 x 20 rectangle inside the page box, keeping its size.
Rect shiftInside(Rect r, const Rect& box)
{
    // The opposite edge moves before the near edge is overwritten, since the shift is computed
    // from the old value. With a box of 0 to 612, a note at 600 to 620 is 8 over and ends at 592
    // to 612. One side per axis is corrected, and the left and top edges are tested first.
    if (box.x0 > r.x0) {
        r.x1 += box.x0 - r.x0;
        r.x0 = box.x0;
    } else if (r.x1 > box.x1) {
        r.x0 -= r.x1 - box.x1;
        r.x1 = box.x1;
    }
    if (r.y1 > box.y1) {
        r.y0 -= r.y1 - box.y1;
        r.y1 = box.y1;
    } else if (box.y0 > r.y0) {
        r.y1 += box.y0 - r.y0;
        r.y0 = box.y0;
    }
    return r;
}

void openPopup(CPDE_TextAnnot* note, IPDE_PEPage* page, IPDE_PageView* view, BOOL open)
{
    CPDE_MarkupAnnotPopup* popup = note->GetPopup(1);
    if (!popup)
        return;
    // With `open` 0 the pop-up keeps the open state it already has, which is what redo wants. A
    // null view still lets ShowNote run but shows no pop-up window.
    popup->UpdateNote(nullptr);
    if (open)
        popup->SetOpen(1);
    popup->SetNoteIcon(note->GetIconType(), nullptr);
    popup->ResetNoteRect(nullptr);
    if (popup->IsOpen() && CanShowNote(note)) {
        popup->ShowNote(1, nullptr);
        if (view)
            popup->ShowPopupWnd(1, view);
    }
    // The lookup keeps the pop-up from being listed twice when its dictionary is already among the
    // page's annotations.
    const Object popupDict = popup->GetPopupDict();
    if (popupDict.isDictionary() && !page->FindAnnotByDict(popupDict))
        page->AddAnnotDict(popupDict, -1);
}

}  // namespace

void CPDE_TextAnnotToolHandler::resetSelection()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    doc->ClearSelectedAnnots();
    doc->SetFocusAnnot(nullptr, 0);
    doc->InvalidateOtherViews(nullptr);
}

void CPDE_TextAnnotToolHandler::OnActivate(int)
{
    resetSelection();
}

void CPDE_TextAnnotToolHandler::OnDeactivate()
{
    resetSelection();
    // QRect's right() and bottom() are inclusive while IntRect ends one past the last pixel, hence
    // the + 1: a band with left 10 and width 5 has right() 14 and x1 15. The empty second
    // rectangle removes the frame.
    if (m_view && !m_band.isEmpty())
        DrawDragFrame(
            m_view, {m_band.left(), m_band.top(), m_band.right() + 1, m_band.bottom() + 1}, {});
    m_band = {};
}

BOOL CPDE_TextAnnotToolHandler::OnChar(unsigned key, unsigned flags)
{
    // Ctrl+Z arrives as control character 26, with or without Shift, so Shift is what picks redo.
    // Combinations with Alt are left unhandled.
    if (key != kCtrlZ || !(flags & kFlagControl) || (flags & kFlagAlt))
        return 0;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!undo || !doc)
        return 0;
    if (flags & kFlagShift)
        undo->Redo(doc);
    else
        undo->Undo(doc);
    return 1;
}

BOOL CPDE_TextAnnotToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // With no document open there is nothing to check, so the tool stays.
    if (!doc)
        return 1;
    return doc->GetXFAType() != 1 && doc->CheckPermission(kPermissionAnnots) ? 1 : 0;
}

void CPDE_TextAnnotToolHandler::reset()
{
    // The frame has to go while m_view and m_band are still set, as both are needed to remove it.
    if (m_view && !m_band.isEmpty())
        DrawDragFrame(
            m_view, {m_band.left(), m_band.top(), m_band.right() + 1, m_band.bottom() + 1}, {});
    m_tracking = 0;
    m_pressed = 0;
    m_start = {};
    m_view = nullptr;
    m_band = {};
}

BOOL CPDE_TextAnnotToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    qx::pdfcore::IntRect page;
    pv->GetPageRect(page);
    // The right and bottom edges are exclusive, so a press at x equal to page.x1 is refused and
    // leaves the tracking state as it was.
    if (pt.x() < page.x0 || pt.x() >= page.x1 || pt.y() < page.y0 || pt.y() >= page.y1)
        return 0;
    m_tracking = 1;
    m_pressed = 1;
    m_start = pt;
    m_view = pv;
    m_band = {};
    return 1;
}

BOOL CPDE_TextAnnotToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (IPDE_Annot* annot = GetBaseAnnotInterface(m_app))
        if (const QCursor* cursor = annot->GetCursor(2); cursor && pv && pv->GetWindow())
            pv->GetWindow()->setCursor(*cursor);
    // The band follows the view that took the press, not `pv`, so a drag across another page stays
    // clipped to the first one.
    if (m_tracking && m_view) {
        const QRect band = QRect(m_start, pt).normalized();
        const qx::pdfcore::IntRect clipped =
            ClipRectToView(m_view, {band.left(), band.top(), band.right() + 1, band.bottom() + 1});
        // Back to inclusive corners for QRect: a clipped x1 of 31 becomes a right edge of 30. The
        // frame is set again only when this rectangle differs from the last.
        const QRect next(QPoint(clipped.x0, clipped.y0), QPoint(clipped.x1 - 1, clipped.y1 - 1));
        if (next != m_band) {
            DrawDragFrame(m_view,
                {m_band.left(), m_band.top(), m_band.right() + 1, m_band.bottom() + 1}, clipped);
            m_band = next;
        }
    }
    return 1;
}

BOOL CPDE_TextAnnotToolHandler::OnLButtonUp(IPDE_PageView*, unsigned, const QPoint&)
{
    if (m_pressed && m_view) {
        float x = 0, y = 0;
        // The note goes where the button went down; the size of the band and the release point
        // play no part.
        m_view->DevicePointToPage(m_start.x(), m_start.y(), &x, &y);
        // reset() clears m_view, so the view is kept aside first. Resetting before the creation
        // means the band and the tracking flags are already cleared if CreateNoteAt switches to
        // another tool.
        IPDE_PageView* view = m_view;
        reset();
        CreateNoteAt(view, x, y, 0);
    }
    // Covers a release without a matching press; after a creation it finds the state already
    // cleared.
    reset();
    return 1;
}

CPDE_TextAnnot* CPDE_TextAnnotToolHandler::CreateNoteAt(
    IPDE_PageView* view, float x, float y, BOOL moved)
{
    (void)moved;
    IPDE_PEPage* page = view ? view->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return nullptr;
    const int index = page->GetPageIndex();
    // Page y grows upward, so the clicked point is the top-left corner: (100, 700) gives x 100 to
    // 120 and y 680 to 700.
    Rect rect {x, y - kNoteSize, x + kNoteSize, y};
    rect = shiftInside(rect, qx::pdfcore::pageBox(*pdf, index, qx::pdfcore::PageBox::Crop));
    auto* note = dynamic_cast<CPDE_TextAnnot*>(page->CreateAnnot("Text", rect));
    if (!note)
        return nullptr;

    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    const QString& section = kNoteDefaultsSection;
    IPDE_Markup* markup = GetMarkupInterface(m_app);
    QString author = markup ? markup->GetDefaultAuthor() : QString();
    QString subject = QStringLiteral("Note");
    // These values hold when there is no registry store, and each one is also the fallback for a
    // missing entry. Icon 2 is "Comment" in the name table, and 0xFFFF is yellow, as a COLORREF
    // keeps red in its low byte and green in the next.
    int icon = 2;
    COLORREF color = 0xFFFF;
    int opacity = 100;
    if (store) {
        author = store->GetProfileString(section, QStringLiteral("Author"), author);
        subject = store->GetProfileString(section, QStringLiteral("Subject"), subject);
        icon = ReadDefaultNoteIcon(store, section, icon);
        color = COLORREF(store->GetProfileInt(section, QStringLiteral("Color"), int(color)));
        opacity = store->GetProfileInt(section, QStringLiteral("Opacity"), opacity);
    }
    CPDE_DateTime now;
    now.SetCurrentTime();

    int rotation =
        int(qx::pdfcore::inheritedPageAttribute(qx::pdfcore::pageDictionary(*pdf, index), "Rotate")
                .toInt());
    // A negative Rotate is brought into positive range, so -90 becomes 270. The view's quarter
    // turns are then added: a page at 90 in a view turned once gives 180.
    if (rotation < 0)
        rotation = rotation % 360 + 360;
    if (IPDE_DocView* docView = doc->GetCurrentDocView())
        rotation += 90 * docView->GetRotation();
    note->GetAnnotDict().set("Rotate", Object::integer(rotation));
    note->SetFlags(kNoteFlags);
    note->SetAuthor(author);
    note->SetSubject(subject);
    note->SetIconName(GetIconNameByIndex(icon));
    note->SetColor(color, 0);
    note->SetOpacity(opacity);
    note->SetCreationDate(now);
    // Comes after the setters so that the appearance is built from the final icon, colour, opacity
    // and rotation.
    note->UpdateAppearance();

    doc->SetModified();
    doc->ClearSelectedAnnots();
    page->InvalidateAnnotInOtherViews(nullptr, note);

    IReader_RegistryManager* keep = store;
    // Without a store, or without an entry, the tool stays selected; any stored value but 1 goes
    // back to "Annot". A non-null store implies a non-null m_app, so it needs no check of its own
    // here.
    if (keep &&
        keep->GetProfileInt(QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 1) !=
            1)
        if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
            m_app->SetCurrentTool(annotTool, 0, 0);

    // Has to precede the undo item, whose constructor picks up the pop-up's dictionary from the
    // note.
    openPopup(note, page, view, 1);

    CPDE_DateTime date;
    if (!note->GetModificationDate(date))
        date = now;
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, note)) {
        auto* item = new CPDE_TextAnnotUndoItem(page, note, CPDE_TextAnnotUndoItem::kCreate);
        item->SetName(QStringLiteral("Create Note"));
        // A creation has no earlier date, so both are the same; redo puts the old one back on the
        // note.
        item->SetDates(date, date);
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
    if (markup)
        markup->RegisterKnownAnnot(note);
    return note;
}

IPDE_SelectionHandler* CPDE_TextAnnotToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_TextAnnotToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}

// ---- Undo ----

CPDE_TextAnnotUndoItem::CPDE_TextAnnotUndoItem(IPDE_PEPage* page, CPDE_TextAnnot* note, int kind)
    : m_page(page)
    , m_kind(kind)
{
    if (note) {
        m_noteDict = note->GetAnnotDict();
        if (CPDE_MarkupAnnotPopup* popup = note->GetPopup(0))
            m_popupDict = popup->GetPopupDict();
    }
    // Both dates start at the current time, so an item that never gets SetDates still writes a
    // valid date.
    m_oldDate.SetCurrentTime();
    m_newDate = m_oldDate;
}

void CPDE_TextAnnotUndoItem::moveBetweenPages(bool undo)
{
    // One routine serves both directions: undo swaps source and destination and picks the old
    // values instead of the new.
    IPDE_PEPage* from = undo ? m_target : m_page;
    IPDE_PEPage* to = undo ? m_page : m_target;
    auto* note = from ? dynamic_cast<CPDE_TextAnnot*>(from->FindAnnotByDict(m_noteDict)) : nullptr;
    if (!note || !to)
        return;
    const Rect before = note->GetRect();
    const bool withPopup = m_popupDict.isDictionary();
    // The pop-up is taken off before the move and rebuilt on the other page from the saved
    // dictionary, so it does not stay behind on the source page.
    if (withPopup && note->GetPopup(0))
        note->DeletePopup();
    from->MoveAnnotToPage(to, note);
    // The note's own page tells whether the move took place; if it did not, its rectangle,
    // rotation and date stay untouched.
    if (note->GetPage() != to)
        return;
    note->MoveRelatedToPage(from, to);
    note->SetRotate(undo ? m_oldRotation : m_newRotation);
    note->SetRect(undo ? m_oldRect : m_newRect);
    note->SetModificationDate(undo ? m_oldDate : m_newDate);
    note->UpdateAppearance();
    if (withPopup) {
        note->CreatePopup(m_popupDict);
        if (CPDE_MarkupAnnotPopup* popup = note->GetPopup(1)) {
            popup->MoveToPage(from, to);
            // "P" is the page entry of an annotation. It is redirected only if the pop-up already
            // has one, so none is added.
            if (const Object pageDict = PageDictOf(to);
                m_popupDict.contains("P") && pageDict.isDictionary())
                Object(m_popupDict).set("P", pageDict);
            popup->UpdateNote(nullptr);
            popup->SetNoteIcon(note->GetIconIndexOfNote(), nullptr);
            // The flag is set by SetPopupRects alone; without it the rebuilt pop-up keeps its own
            // rectangle.
            if (m_popupRects) {
                popup->SetPopupRect(undo ? m_oldPopupRect : m_newPopupRect);
                popup->SetNoteRect(popup->GetPopupRect(), nullptr);
            }
            if (popup->IsOpen())
                popup->ShowNote(1, nullptr);
        }
    }
    IPDE_PEDocument* doc = to->GetDocument();
    RefreshPropertyBox(doc ? doc->GetApp() : nullptr);
    // The source page no longer holds the note, so its old area is repainted by rectangle, 5 units
    // wider on each side: 100 to 120 becomes 95 to 125.
    from->InvalidateRectsInOtherViews(
        nullptr, {{before.x0 - 5, before.y0 - 5, before.x1 + 5, before.y1 + 5}});
    to->InvalidateAnnotInOtherViews(nullptr, note);
    if (doc)
        doc->SetModified();
}

void CPDE_TextAnnotUndoItem::step(bool undo)
{
    if (!m_page || !m_noteDict.isDictionary())
        return;
    // Handled before the lookup below because, when such a move is undone, the note is on the
    // target page and m_page would not find it.
    if (m_kind == kMoveToPage) {
        moveBetweenPages(undo);
        return;
    }
    IPDE_PEDocument* doc = m_page->GetDocument();
    IPDE_App* app = doc ? doc->GetApp() : nullptr;
    auto* note = dynamic_cast<CPDE_TextAnnot*>(m_page->FindAnnotByDict(m_noteDict));
    // Redo of a creation: the note is absent after the undo, so it is added again from its saved
    // dictionary together with its pop-up.
    if (m_kind == kCreate && !undo && !note) {
        note = dynamic_cast<CPDE_TextAnnot*>(m_page->AddAnnotDict(m_noteDict, -1));
        if (!note)
            return;
        note->SetModificationDate(m_oldDate);
        if (m_popupDict.isDictionary()) {
            note->CreatePopup(m_popupDict);
            openPopup(note, m_page, nullptr, 0);
        }
        m_page->InvalidateAnnotInOtherViews(nullptr, note);
        RefreshPropertyBox(app);
        if (doc)
            doc->SetModified();
        return;
    }
    if (!note)
        return;
    // Read now, because the creation case deletes the note before this area is repainted.
    const Rect before = note->GetRect();
    switch (m_kind) {
    case kCreate:
        RefreshPropertyBox(app);
        if (note->GetPopup(0) || note->GetAnnotDict().get("Popup").isDictionary()) {
            // A pop-up that was not known when the item was made is captured before it is deleted,
            // so that redo can build it again.
            if (!m_popupDict.isDictionary())
                m_popupDict = note->GetAnnotDict().get("Popup");
            note->DeletePopup();
        }
        m_page->DeleteAnnot(note);
        m_page->InvalidateRectsInOtherViews(
            nullptr, {{before.x0 - 5, before.y0 - 5, before.x1 + 5, before.y1 + 5}});
        if (doc)
            doc->SetModified();
        return;
    case kMove:
        note->SetRect(undo ? m_oldRect : m_newRect);
        note->SetModificationDate(undo ? m_oldDate : m_newDate);
        note->UpdateAppearance();
        break;
    case kIcon:
        note->SetIconByIndex(undo ? m_oldIcon : m_newIcon);
        note->SetModificationDate(undo ? m_oldDate : m_newDate);
        note->UpdateAppearance();
        // The pop-up shows the note's icon too, so it has to change along with the note.
        if (CPDE_MarkupAnnotPopup* popup = note->GetPopup(0))
            popup->SetNoteIcon(undo ? m_oldIcon : m_newIcon, nullptr);
        break;
    default:
        return;
    }
    RefreshPropertyBox(app);
    const Rect after = note->GetRect();
    m_page->InvalidateAnnotInOtherViews(nullptr, note);
    // Both the old and the new area are repainted, so a moved note leaves no trace; after an icon
    // change they normally coincide.
    m_page->InvalidateRectsInOtherViews(nullptr,
        {{before.x0 - 5, before.y0 - 5, before.x1 + 5, before.y1 + 5},
            {after.x0 - 5, after.y0 - 5, after.x1 + 5, after.y1 + 5}});
    if (doc)
        doc->SetModified();
}
