/*
 * Keeps the pop-up of a comment in step between its PDF dictionary and the note windows, one per
 * page view. CPDE_MarkupAnnotPopup finds its comment by dictionary, makes windows on demand in
 * m_notes and fills them with the comment and its tree of replies. Edits come back through
 * CPDE_MarkupAnnotPopupNotify, which writes them to the annotation, records undo steps and copies
 * the result to the other views. For most methods a null view means all views of the page. A
 * window must be entered in m_notes before it is filled, and m_rebuilding must be set while items
 * are removed just to be built again.
 */
#include "annot/markup/markup_popup.h"

#include "annot/annot_module.h"
#include "annot/annot_relations.h"
#include "annot/date_time.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "document/core_annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <cmath>
#include <deque>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

constexpr std::uint32_t kModifyAnnots = 32;
// One PDF point is 1/72 inch. The same factor goes into the conversions in both directions, so a
// rectangle turned into device units and back keeps its size apart from rounding.
constexpr float kNoteScale = 1.0f / 72.0f;

PWL_NoteColor rgbColor(COLORREF color)
{
    return {2, float(color & 0xff) / 255.0f, float((color >> 8) & 0xff) / 255.0f,
        float((color >> 16) & 0xff) / 255.0f, 0};
}

CPDE_MarkupAnnot* asMarkup(CPDE_Annot* annot)
{
    return dynamic_cast<CPDE_MarkupAnnot*>(annot);
}

// The annotation's colour, yellow without one.
COLORREF colorOrYellow(CPDE_MarkupAnnot* annot)
{
    COLORREF color = MakeColorRef(255, 255, 0);
    // Set again on failure, so the result does not depend on what GetColor left in the variable.
    if (!annot->GetColor(&color))
        color = MakeColorRef(255, 255, 0);
    return color;
}

// This helper and the two below ignore the getter's result: a comment without the entry yields
// whatever the getter left in the string, which starts out empty.
QString subjectOf(CPDE_MarkupAnnot* annot)
{
    QString subject;
    annot->GetSubject(&subject);
    return subject;
}

QString authorOf(CPDE_Annot* annot)
{
    QString author;
    annot->GetAuthor(&author);
    return author;
}

QString richOf(CPDE_MarkupAnnot* annot)
{
    QString rich;
    annot->GetRichContents(&rich);
    return rich;
}

}  // namespace

// The index is the position in the table, so "Rejected" gives 2. The comparison is case-sensitive,
// and an unknown or empty state gives 0, the same as "None".
int GetReviewStateIndex(const QByteArray& state)
{
    static const char* const names[] = {"None", "Accepted", "Rejected", "Cancelled", "Completed"};
    for (int i = 0; i < 5; ++i)
        if (state == names[i])
            return i;
    return 0;
}

// ---- CPDE_MarkupAnnotPopup ----

CPDE_MarkupAnnotPopup::CPDE_MarkupAnnotPopup(
    IPDE_PEPage* page, const Object& parentDict, const Object& popupDict)
    : m_page(page)
    , m_parentDict(parentDict)
    , m_popupDict(popupDict.isDictionary() ? popupDict : Object())
{
    // Document and application are reached through the page, so all three may be null; the methods
    // below test for that before using them.
    m_document = page ? page->GetDocument() : nullptr;
    m_app = m_document ? m_document->GetApp() : nullptr;
    m_open = m_popupDict.isDictionary() && m_popupDict.get("Open").toBool(false) ? 1 : 0;
}

CPDE_MarkupAnnotPopup::~CPDE_MarkupAnnotPopup()
{
    // A note window was given its notify object when it was created, so the window is destroyed
    // first and the notify object after it.
    IPopup_Mgr* mgr = popupMgr();
    for (auto& [view, record] : m_notes) {
        if (mgr && record.note)
            mgr->DestroyNote(record.note);
        delete record.notify;
    }
    m_notes.clear();
}

// Looks the annotation up by dictionary at each call and keeps no pointer, so a deleted annotation
// shows up as null, not as a stale address.
CPDE_MarkupAnnot* CPDE_MarkupAnnotPopup::parent()
{
    return m_page ? asMarkup(dynamic_cast<CPDE_Annot*>(m_page->FindAnnotByDict(m_parentDict)))
                  : nullptr;
}

IPopup_Mgr* CPDE_MarkupAnnotPopup::popupMgr()
{
    CPDE_MarkupAnnotModule* module = GetMarkupModule(m_app);
    return module ? module->GetPopupMgr() : nullptr;
}

BOOL CPDE_MarkupAnnotPopup::canModify()
{
    return m_document && m_document->CheckPermission(kModifyAnnots) ? 1 : 0;
}

// ---- The pop-up annotation ----

void CPDE_MarkupAnnotPopup::EnsurePopupAnnot()
{
    // Creates the pop-up just once; a second call finds the dictionary set. The link check below
    // runs either way, so it also repairs a parent that does not name this pop-up.
    if (!m_popupDict.isDictionary() && m_page) {
        auto* annot = dynamic_cast<CPDE_Annot*>(m_page->CreateAnnot("Popup", GetDefaultRect()));
        if (annot) {
            Object dict = annot->GetAnnotDict();
            dict.set("Type", Object::name("Annot"));
            // A direct parent would make a cycle of direct objects.
            if (m_parentDict.isIndirect())
                dict.set("Parent", m_parentDict);
            // 28 = 4 + 8 + 16, the PDF annotation flags Print, NoZoom and NoRotate.
            dict.set("F", Object::integer(28));
            m_popupDict = dict;
        }
    }
    // Written only when it differs, so a correct link causes no change to the parent.
    if (m_popupDict.isDictionary() && m_parentDict.isDictionary() &&
        m_parentDict.get("Popup") != m_popupDict)
        m_parentDict.set("Popup", m_popupDict);
}

void CPDE_MarkupAnnotPopup::DeletePopupAnnot()
{
    if (!m_popupDict.isDictionary())
        return;
    if (m_page) {
        if (CReader_Annot* annot = m_page->FindAnnotByDict(m_popupDict))
            m_page->DeleteAnnot(annot);
    }
    m_popupDict = Object();
}

// A missing or short array gives an empty rectangle, which GetShownRect takes as the sign to work
// out a default place.
Rect CPDE_MarkupAnnotPopup::GetPopupRect()
{
    const Object r = m_popupDict.isDictionary() ? m_popupDict.get("Rect") : Object();
    if (r.size() < 4)
        return {};
    // As stored: an inverted rectangle stays inverted, so that callers can see it.
    return {float(r.at(0).toReal()), float(r.at(1).toReal()), float(r.at(2).toReal()),
        float(r.at(3).toReal())};
}

// Does nothing without a pop-up dictionary or without the permission, and gives the caller no sign
// of it.
void CPDE_MarkupAnnotPopup::SetPopupRect(const Rect& rect)
{
    if (!m_popupDict.isDictionary() || !canModify())
        return;
    Object array = Object::newArray(m_popupDict.document(), 4);
    for (float v : {rect.x0, rect.y0, rect.x1, rect.y1})
        array.append(Object::real(v));
    m_popupDict.set("Rect", array);
    // The entry was changed in the dictionary directly, so the document layer has to be told that
    // the box of this annotation has moved.
    if (CReader_Annot* annot = m_page ? m_page->FindAnnotByDict(m_popupDict) : nullptr)
        qx::document::NoteAnnotBoxChanged(annot);
}

// The state in memory changes in any case; the dictionary follows only with the permission, and 0
// means that it did not.
BOOL CPDE_MarkupAnnotPopup::SetOpen(BOOL open)
{
    m_open = open ? 1 : 0;
    if (!canModify() || !m_popupDict.isDictionary())
        return 0;
    m_popupDict.set("Open", Object::boolean(m_open != 0));
    return 1;
}

void CPDE_MarkupAnnotPopup::MoveToPage(IPDE_PEPage* source, IPDE_PEPage* target)
{
    if (!source || !target || source == target || !m_popupDict.isDictionary())
        return;
    // If the source page has an annotation object for the dictionary, that object is moved;
    // otherwise the dictionary alone is added to the target.
    if (CReader_Annot* annot = source->FindAnnotByDict(m_popupDict))
        source->MoveAnnotToPage(target, annot);
    else
        target->AddAnnotDict(m_popupDict, -1);
    // Later lookups, parent() among them, search this page.
    m_page = target;
}

// Places a note 240 by 160 device units in size against the right edge of the page, level with the
// annotation. A page ending at x 800 and an annotation at y 300 give x 560 to 800 and y 300 to
// 460. Returns false without a view and then leaves the output untouched.
bool CPDE_MarkupAnnotPopup::defaultDeviceRect(IPDE_PageView* view, IntRect* out)
{
    if (!view)
        return false;
    IntRect page;
    view->GetPageRect(page);
    Rect annotRect;
    if (CPDE_MarkupAnnot* annot = parent())
        annotRect = annot->GetRect();
    IntRect mapped;
    PageRectToScreenRect(
        view, annotRect.x0, annotRect.x1, annotRect.y0, annotRect.y1, &mapped, kNoteScale);
    out->x1 = page.x1;
    out->x0 = out->x1 - 240;
    out->y0 = mapped.y0;
    out->y1 = out->y0 + 160;
    return true;
}

// Stores the default place in the dictionary, measured in the current document view. ResetNoteRect
// further down moves just the windows.
void CPDE_MarkupAnnotPopup::ResetRect()
{
    IPDE_DocView* docView = m_document ? m_document->GetCurrentDocView() : nullptr;
    IPDE_PageView* view =
        docView && m_page ? docView->GetPageView(m_page->GetPageIndex()) : nullptr;
    IntRect device;
    if (!defaultDeviceRect(view, &device))
        return;
    Rect rect;
    ScreenRectToPageRect(view, device.x0, device.y0, device.x1, device.y1, &rect, kNoteScale);
    SetPopupRect(rect);
}

Rect CPDE_MarkupAnnotPopup::GetShownRect(IPDE_PageView* view)
{
    const Rect stored = GetPopupRect();
    // fabs is needed because a stored rectangle may be inverted: x from 300 to 100 still counts as
    // 200 wide. Anything thinner than 1 unit either way is treated as no place at all.
    if (std::fabs(stored.x1 - stored.x0) >= 1 && std::fabs(stored.y1 - stored.y0) >= 1)
        return stored;
    if (!view) {
        IPDE_DocView* docView = m_document ? m_document->GetCurrentDocView() : nullptr;
        view = docView && m_page ? docView->GetPageView(m_page->GetPageIndex()) : nullptr;
    }
    IntRect device;
    if (!defaultDeviceRect(view, &device))
        return stored;
    Rect rect;
    ScreenRectToPageRect(view, device.x0, device.y0, device.x1, device.y1, &rect, kNoteScale);
    // The computed place is returned but not stored, so merely showing a note does not change the
    // document.
    return rect;
}

// Each view overwrites the result, so the last usable one decides. Without any view nothing is
// computed, and a pop-up created then gets its place later from GetShownRect.
Rect CPDE_MarkupAnnotPopup::GetDefaultRect()
{
    Rect result;
    const int count = m_page ? m_page->CountPageViews() : 0;
    for (int i = 0; i < count; ++i) {
        IPDE_PageView* view = m_page->GetPageView(i);
        IntRect device;
        if (defaultDeviceRect(view, &device))
            ScreenRectToPageRect(
                view, device.x0, device.y0, device.x1, device.y1, &result, kNoteScale);
    }
    return result;
}

// Adds the dictionary to the page when no annotation object stands for it yet, so this getter can
// change the page.
CPDE_Annot* CPDE_MarkupAnnotPopup::GetPopupAnnot()
{
    if (!m_page || !m_popupDict.isDictionary())
        return nullptr;
    CReader_Annot* annot = qx::document::FindAnnotOfDict(m_page, m_popupDict);
    if (!annot)
        annot = m_page->AddAnnotDict(m_popupDict, -1);
    return dynamic_cast<CPDE_Annot*>(annot);
}

// ---- Note windows ----

IPopup_Note* CPDE_MarkupAnnotPopup::FindNoteWindow(IPDE_PageView* view)
{
    const auto it = m_notes.find(view);
    return it == m_notes.end() ? nullptr : it->second.note;
}

// Returns the window of the view and makes it if needed. Null means that the view, the comment or
// the note manager is missing, or that the manager refused.
IPopup_Note* CPDE_MarkupAnnotPopup::GetNoteWindow(IPDE_PageView* view)
{
    if (IPopup_Note* note = FindNoteWindow(view))
        return note;
    CPDE_MarkupAnnot* annot = parent();
    IPopup_Mgr* mgr = popupMgr();
    if (!view || !annot || !mgr)
        return nullptr;
    // The font map is fetched for the first window and shared by the later ones.
    if (m_notes.empty() && !m_fontMap && m_app && m_document)
        m_fontMap = m_app->GetFontMap(m_document->GetPDFDocument());
    // Has to exist before the window, which receives it on creation; if no window comes back, it
    // is deleted again here.
    auto* notify = new CPDE_MarkupAnnotPopupNotify(annot, view, m_app);
    IPopup_Note* note = mgr->CreateNote(view, m_fontMap, notify);
    if (!note) {
        delete notify;
        return nullptr;
    }
    // Must come before FillNoteWindow, which looks the window up in m_notes and would return
    // without filling it. The setters it calls find this entry too, so they do not create a second
    // window.
    m_notes[view] = NoteRecord {note, notify};
    if (IPWL_NoteItem* root = note->GetRootItem())
        root->SetAnnot(annot);
    FillNoteWindow(view);
    return note;
}

BOOL CPDE_MarkupAnnotPopup::DestroyNoteWindow(IPDE_PageView* view)
{
    const auto it = m_notes.find(view);
    if (it == m_notes.end())
        return 0;
    const NoteRecord record = it->second;
    // The entry is erased before the window is destroyed, so a callback during destruction cannot
    // find a dying window in m_notes.
    m_notes.erase(it);
    if (IPopup_Mgr* mgr = popupMgr(); mgr && record.note)
        mgr->DestroyNote(record.note);
    delete record.notify;
    return 1;
}

// Without a view the answer is 1 only if the note is visible in all views of the page. One visible
// and one hidden give 0, as does a page without views.
BOOL CPDE_MarkupAnnotPopup::IsNoteVisible(IPDE_PageView* view)
{
    if (view) {
        IPopup_Note* note = FindNoteWindow(view);
        return note && note->IsVisible() ? 1 : 0;
    }
    const int count = m_page ? m_page->CountPageViews() : 0;
    if (count == 0)
        return 0;
    const BOOL first = IsNoteVisible(m_page->GetPageView(0));
    for (int i = 1; i < count; ++i)
        if (IsNoteVisible(m_page->GetPageView(i)) != first)
            return 0;
    return first;
}

// The argument goes straight to EnableUpdates: 0 holds the updates and nonzero lets them run
// again, whatever the method's name suggests. Windows that do not exist yet are created.
void CPDE_MarkupAnnotPopup::SuspendNoteUpdates(BOOL enable, IPDE_PageView* view)
{
    if (view) {
        if (IPopup_Note* note = GetNoteWindow(view))
            note->EnableUpdates(enable);
        return;
    }
    const int count = m_page ? m_page->CountPageViews() : 0;
    for (int i = 0; i < count; ++i)
        SuspendNoteUpdates(enable, m_page->GetPageView(i));
}

// The common path of the setters below. It creates missing windows, and it holds updates while the
// change is applied so that the window is not redrawn halfway. For a null view it calls itself
// once per view.
void CPDE_MarkupAnnotPopup::forViews(
    IPDE_PageView* view, const std::function<void(IPopup_Note*, IPDE_PageView*)>& apply)
{
    if (view) {
        IPopup_Note* note = GetNoteWindow(view);
        if (!note)
            return;
        note->EnableUpdates(0);
        apply(note, view);
        note->EnableUpdates(1);
        return;
    }
    const int count = m_page ? m_page->CountPageViews() : 0;
    for (int i = 0; i < count; ++i)
        if (IPDE_PageView* each = m_page->GetPageView(i))
            forViews(each, apply);
}

// With keep set the colour stays as it is, though the window is still created if it was missing.
void CPDE_MarkupAnnotPopup::SetNoteColor(COLORREF color, BOOL keep, IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) {
        IPWL_NoteItem* root = note->GetRootItem();
        if (root && !keep)
            root->SetColor(rgbColor(color));
    });
}

void CPDE_MarkupAnnotPopup::SetNoteSubject(const QString& subject, IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) {
        if (IPWL_NoteItem* root = note->GetRootItem())
            root->SetSubject(subject);
    });
}

void CPDE_MarkupAnnotPopup::SetNoteAuthor(const QString& author, IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) {
        if (IPWL_NoteItem* root = note->GetRootItem())
            root->SetAuthor(author);
    });
}

void CPDE_MarkupAnnotPopup::SetNoteContents(const QString& richContents, IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) {
        if (IPWL_NoteItem* root = note->GetRootItem())
            root->SetContents(richContents);
    });
}

void CPDE_MarkupAnnotPopup::SetNoteDate(const CPDE_DateTime& date, IPDE_PageView* view)
{
    PDE_SystemTime time;
    // Converted to local time once, before the loop, so the views show the same text.
    date.ToLocal().ToSystemTime(time);
    const QString text = FormatSystemTime(m_app, time);
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) {
        if (IPWL_NoteItem* root = note->GetRootItem())
            root->SetDate(time, text);
    });
}

void CPDE_MarkupAnnotPopup::SetNoteState(const QByteArray& state, IPDE_PageView* view)
{
    const auto set = [&](IPopup_Note* note, IPDE_PageView*) {
        if (IPWL_NoteItem* root = note->GetRootItem())
            root->SetReviewState(GetReviewStateIndex(state));
    };
    // With a view the window is created if needed. The loop further down must not create any,
    // because FillNoteWindow calls this with a null view while it is filling a new window.
    if (view) {
        forViews(view, set);
        return;
    }
    // Without a view, the windows there are: one made later is filled with the state.
    for (const auto& [each, record] : m_notes)
        if (record.note)
            set(record.note, each);
}

void CPDE_MarkupAnnotPopup::UpdateNoteRect(float x, float y, IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView* each) {
        int dx = 0;
        int dy = 0;
        // The same page point lies at different device coordinates in each view, depending on zoom
        // and scroll position, so it is converted inside the loop.
        each->PagePointToDevice(x, y, &dx, &dy);
        note->SetAnchor(QPoint(dx, dy));
    });
}

void CPDE_MarkupAnnotPopup::SetNoteRect(const Rect& rect, IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView* each) {
        IntRect device;
        // Both x values go first and then both y values, unlike the member order of Rect.
        PageRectToScreenRect(each, rect.x0, rect.x1, rect.y0, rect.y1, &device, kNoteScale);
        note->SetRect(device, 1);
    });
}

void CPDE_MarkupAnnotPopup::SetNoteIcon(int iconType, IPDE_PageView* view)
{
    // Remembered even if no window is open: FillNoteWindow and UpdateNote apply it to windows made
    // later. Existing windows are changed here, and none is created.
    m_noteIcon = iconType;
    if (view) {
        if (IPopup_Note* note = FindNoteWindow(view))
            note->SetIcon(iconType);
        return;
    }
    for (const auto& [each, record] : m_notes)
        if (record.note)
            record.note->SetIcon(iconType);
}

void CPDE_MarkupAnnotPopup::ShowNote(BOOL show, IPDE_PageView* view)
{
    // Read mode blocks showing but not hiding, so open notes can still be closed in it.
    if (show && m_app && m_app->IsReadMode())
        return;
    // A new window is filled without its replies. The full update before the first showing adds
    // them.
    if (show && !m_initialised)
        UpdateNote(view);
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) { note->Show(show); });
}

void CPDE_MarkupAnnotPopup::ShowNoteRope(BOOL show, IPDE_PageView* view)
{
    if (show && m_app && m_app->IsReadMode())
        return;
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) { note->ShowRope(show); });
}

// Begins or ends editing in the note; it does not change whether the window is shown.
void CPDE_MarkupAnnotPopup::ShowPopupWnd(int edit, IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) {
        if (edit)
            note->BeginEdit(edit);
        else
            note->EndEdit();
    });
}

void CPDE_MarkupAnnotPopup::RefreshNote(IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) {
        if (note->IsVisible())
            note->Refresh();
    });
}

void CPDE_MarkupAnnotPopup::BringNoteToTop(IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) { note->BringToTop(); });
}

void CPDE_MarkupAnnotPopup::RefreshNoteItems(IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView*) { note->UpdateEditState(); });
}

// Takes the date from the annotation itself. Without a readable date the old text stays, and the
// window is repainted all the same.
void CPDE_MarkupAnnotPopup::UpdateNoteDate(IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView* each) {
        CPDE_MarkupAnnot* annot = parent();
        CPDE_DateTime date;
        if (annot && annot->GetModificationDate(date))
            SetNoteDate(date, each);
        note->Repaint();
    });
}

// Moves the windows to the default place of their own view and leaves the stored rectangle alone.
void CPDE_MarkupAnnotPopup::ResetNoteRect(IPDE_PageView* view)
{
    forViews(view, [&](IPopup_Note* note, IPDE_PageView* each) {
        IntRect device;
        if (defaultDeviceRect(each, &device))
            note->SetRect(device, 1);
    });
}

// ---- Filling ----

void CPDE_MarkupAnnotPopup::clearChildItems(IPWL_NoteItem* root)
{
    // Removing an item reports it deleted; these items are only being rebuilt.
    m_rebuilding = 1;
    // Runs from the last item to the first, because removing one shifts those behind it. With
    // m_rebuilding set, OnItemDeleted returns early; otherwise clearing the window would delete
    // the replies from the document.
    for (int i = root->CountChildren() - 1; i >= 0; --i)
        root->RemoveChild(i);
    m_rebuilding = 0;
}

// Fills the top item, the anchor and the window's place, but no replies. The view must not be
// null, or each setter would spread to all views while GetShownRect measured just one.
void CPDE_MarkupAnnotPopup::fillRootItem(IPDE_PageView* view, CPDE_MarkupAnnot* annot)
{
    SetNoteColor(colorOrYellow(annot), 0, view);
    SetNoteSubject(subjectOf(annot), view);
    SetNoteAuthor(authorOf(annot), view);
    SetNoteContents(richOf(annot), view);
    qx::pdfcore::Point center;
    annot->GetCenter(&center);
    UpdateNoteRect(center.x, center.y, view);
    SetNoteRect(GetShownRect(view), view);
    UpdateNoteDate(view);
}

void CPDE_MarkupAnnotPopup::FillNoteWindow(IPDE_PageView* view)
{
    // With a null view the helper has already called this method for each view, so there is
    // nothing left to do.
    if (forEachView(view, &CPDE_MarkupAnnotPopup::FillNoteWindow))
        return;
    CPDE_MarkupAnnot* annot = parent();
    if (!annot || !FindNoteWindow(view))
        return;
    fillRootItem(view, annot);
    SetNoteIcon(m_noteIcon, view);
    // A null view reaches all views of the page and creates their windows as well. Those fill
    // themselves in turn, and it ends because each window is in m_notes before it is filled.
    RefreshNoteItems(nullptr);
    const QByteArray state = annot->GetCurrentStateName("Review");
    if (!state.isEmpty())
        SetNoteState(state, nullptr);
    RefreshNote(view);
}

// The full update: the top item and a fresh tree of replies. It sets m_initialised, so ShowNote
// does not repeat the work.
void CPDE_MarkupAnnotPopup::UpdateNote(IPDE_PageView* view)
{
    if (forEachView(view, &CPDE_MarkupAnnotPopup::UpdateNote)) {
        m_initialised = 1;
        return;
    }
    CPDE_MarkupAnnot* annot = parent();
    if (annot && GetNoteWindow(view)) {
        fillRootItem(view, annot);
        RebuildReplyItems(view);
        SetNoteIcon(m_noteIcon, view);
        RefreshNoteItems(nullptr);
        RefreshNote(view);
    }
    m_initialised = 1;
}

// Replaces the replies and leaves the top item untouched; RebuildNoteItems fills the top item
// again too.
void CPDE_MarkupAnnotPopup::RebuildReplyItems(IPDE_PageView* view)
{
    if (forEachView(view, &CPDE_MarkupAnnotPopup::RebuildReplyItems))
        return;
    CPDE_MarkupAnnot* annot = parent();
    IPopup_Note* note = GetNoteWindow(view);
    IPWL_NoteItem* root = note ? note->GetRootItem() : nullptr;
    if (!annot || !root)
        return;
    // Updates stay off from clearing to refilling, so the note is not drawn with its replies gone.
    note->EnableUpdates(0);
    clearChildItems(root);
    addReplyItems(note, root, annot);
    note->EnableUpdates(1);
}

void CPDE_MarkupAnnotPopup::RebuildNoteItems(IPDE_PageView* view)
{
    if (forEachView(view, &CPDE_MarkupAnnotPopup::RebuildNoteItems))
        return;
    CPDE_MarkupAnnot* annot = parent();
    IPopup_Note* note = GetNoteWindow(view);
    IPWL_NoteItem* root = note ? note->GetRootItem() : nullptr;
    if (!annot || !root)
        return;
    note->EnableUpdates(0);
    clearChildItems(root);
    FillNoteItem(note, root, annot);
    note->EnableUpdates(1);
    note->UpdateEditState();
}

// Fills one item and then, through addReplyItems, the replies below it. The two call each other
// down the thread, so the items take on the shape of the reply tree.
void CPDE_MarkupAnnotPopup::FillNoteItem(
    IPopup_Note* note, IPWL_NoteItem* item, CPDE_MarkupAnnot* annot)
{
    if (!note || !item || !annot)
        return;
    item->SetAnnot(annot);
    item->SetColor(rgbColor(colorOrYellow(annot)));
    item->SetSubject(subjectOf(annot));
    item->SetAuthor(authorOf(annot));
    item->SetContents(richOf(annot));
    CPDE_DateTime date;
    PDE_SystemTime time;
    if (annot->GetModificationDate(date)) {
        date.ToSystemTime(time);
        item->SetDate(time, FormatSystemTime(m_app, time));
    } else if (annot->GetAnnotDict().contains("M")) {
        item->SetDate(time, QString());  // a date that names no day shows none
    } else {
        // Without a date entry the current time is shown; it is not written to the annotation.
        date.SetCurrentTime();
        date.ToSystemTime(time);
        item->SetDate(time, FormatSystemTime(m_app, time));
    }
    item->SetReviewState(GetReviewStateIndex(annot->GetCurrentStateName("Review")));
    addReplyItems(note, item, annot);
}

void CPDE_MarkupAnnotPopup::addReplyItems(
    IPopup_Note* note, IPWL_NoteItem* item, CPDE_MarkupAnnot* annot)
{
    const int replies = annot->CountReplies();
    // Replies are numbered from 1. One that is not a markup annotation is skipped and gets no
    // item.
    for (int i = 1; i <= replies; ++i) {
        auto* reply = asMarkup(annot->GetReply(i));
        if (!reply)
            continue;
        if (IPWL_NoteItem* child = note->AddChildItem(item))
            FillNoteItem(note, child, reply);
    }
}

// Lets a method handle a null view in one line: true means that it has been called for each view
// and is done, false that a view was given and the caller must do the work itself.
bool CPDE_MarkupAnnotPopup::forEachView(
    IPDE_PageView* view, void (CPDE_MarkupAnnotPopup::*each)(IPDE_PageView*))
{
    if (view)
        return false;
    const int count = m_page ? m_page->CountPageViews() : 0;
    for (int i = 0; i < count; ++i)
        if (IPDE_PageView* pv = m_page->GetPageView(i))
            (this->*each)(pv);
    return true;
}

// Takes the window of the given view as the model and copies it to the page's other views,
// creating their windows if needed. Nothing happens if the given view has no window. Returns this
// object so that calls can be chained.
CPDE_MarkupAnnotPopup* CPDE_MarkupAnnotPopup::SyncNoteWindows(IPDE_PageView* view)
{
    IPopup_Note* source = FindNoteWindow(view);
    const int count = m_page ? m_page->CountPageViews() : 0;
    for (int i = 0; source && i < count; ++i) {
        IPDE_PageView* other = m_page->GetPageView(i);
        if (!other || other == view)
            continue;
        IPopup_Note* target = GetNoteWindow(other);
        if (!target)
            continue;
        // Updates are held on both windows while the items are copied.
        source->EnableUpdates(0);
        target->EnableUpdates(0);
        CopyNoteWindow(source, target);
        target->EnableUpdates(1);
        source->EnableUpdates(1);
    }
    return this;
}

void CPDE_MarkupAnnotPopup::CopyNoteWindow(IPopup_Note* source, IPopup_Note* target)
{
    if (source && target)
        CopyNoteItem(source->GetRootItem(), target->GetRootItem());
}

// Items are paired by position, and no child is added or removed, so both windows should already
// hold the same reply tree. The bound annotations are not copied.
void CPDE_MarkupAnnotPopup::CopyNoteItem(IPWL_NoteItem* source, IPWL_NoteItem* target)
{
    if (!source || !target)
        return;
    target->SetColor(source->GetColor());
    target->SetSubject(source->GetSubjectText());
    target->SetAuthor(source->GetAuthor());
    // An item gives out its date as text only, so the text is copied beside an empty time.
    target->SetDate(PDE_SystemTime {}, source->GetDateText());
    target->SetContents(source->GetRichText());
    const int children = target->CountChildren();
    for (int i = 0; i < children; ++i)
        CopyNoteItem(source->GetChild(i), target->GetChild(i));
}

// ---- CPDE_MarkupAnnotPopupNotify ----

CPDE_MarkupAnnot* CPDE_MarkupAnnotPopupNotify::markup()
{
    return asMarkup(m_annot);
}

// An item can outlive its annotation. IsValidAnnot has to be asked before the cast, since a
// dynamic_cast on a deleted object is undefined behaviour.
CPDE_MarkupAnnot* CPDE_MarkupAnnotPopupNotify::boundAnnot(IPWL_NoteItem* item)
{
    CPDE_Annot* annot = item ? item->GetAnnot() : nullptr;
    IPDE_PEDocument* doc = document();
    return annot && doc && doc->IsValidAnnot(annot) ? asMarkup(annot) : nullptr;
}

// Falls back to the comment that owns the note. Where writing to the wrong comment would do
// damage, boundAnnot is used by itself.
CPDE_MarkupAnnot* CPDE_MarkupAnnotPopupNotify::itemAnnot(IPWL_NoteItem* item)
{
    CPDE_MarkupAnnot* annot = boundAnnot(item);
    return annot ? annot : markup();
}

IPDE_PEDocument* CPDE_MarkupAnnotPopupNotify::document()
{
    IPDE_PEPage* page = m_annot ? m_annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

int CPDE_MarkupAnnotPopupNotify::OnNoteRectChanged(const IntRect& rect)
{
    CPDE_MarkupAnnot* annot = markup();
    CPDE_MarkupAnnotPopup* popup = annot ? annot->GetPopup(0) : nullptr;
    IPDE_PEDocument* doc = document();
    if (!popup || !doc || !doc->CheckPermission(kModifyAnnots))
        return 0;
    IPDE_DocView* docView = doc->GetCurrentDocView();
    IPDE_PEPage* page = annot->GetPage();
    // Prefers the page's view in the current document view and falls back to the one this object
    // was made for.
    IPDE_PageView* view = docView && page ? page->GetPageViewOfDocView(docView) : nullptr;
    if (!view)
        view = m_pageView;
    Rect pageRect;
    ScreenRectToPageRect(view, rect.x0, rect.y0, rect.x1, rect.y1, &pageRect, kNoteScale);
    // Stored first, then applied to all views, so the note sits at the same place on the page in
    // each of them.
    popup->SetPopupRect(pageRect);
    popup->SetNoteRect(pageRect, nullptr);
    doc->SetModified();
    return 1;
}

void CPDE_MarkupAnnotPopupNotify::OnNoteOpenChanged(BOOL open)
{
    CPDE_MarkupAnnot* annot = markup();
    CPDE_MarkupAnnotPopup* popup = annot ? annot->GetPopup(0) : nullptr;
    if (!popup)
        return;
    popup->SetOpen(open);
    // Closing the note in one view hides it in all. Opening is merely recorded here.
    if (!open)
        popup->ShowNote(0, nullptr);
}

void CPDE_MarkupAnnotPopupNotify::OnItemAdded(IPWL_NoteItem* item)
{
    // An item without a parent is the top item, which stands for the comment itself and not for a
    // reply.
    IPWL_NoteItem* parentItem = item ? item->GetParent() : nullptr;
    if (!parentItem)
        return;
    CPDE_MarkupAnnot* target = boundAnnot(parentItem);
    if (!target)
        target = markup();
    if (!target)
        return;
    // The new reply is bound to its item, so later edits of the item reach the reply and not the
    // main comment.
    if (CPDE_Annot* reply = target->CreateReply())
        item->SetAnnot(reply);
}

void CPDE_MarkupAnnotPopupNotify::OnItemDeleted(IPWL_NoteItem* item)
{
    if (!item || !m_annot)
        return;
    CPDE_MarkupAnnot* owner = markup();
    if (CPDE_MarkupAnnotPopup* popup = owner ? owner->GetPopup(0) : nullptr;
        popup && popup->IsRebuilding())
        return;
    IPDE_PEDocument* doc = document();
    // An item of another view may still name a reply that an earlier removal deleted.
    CPDE_Annot* annot = boundAnnot(item);
    if (annot) {
        CPDE_MarkupAnnot* parentAnnot = boundAnnot(item->GetParent());
        IPDE_PEPage* page = annot->GetPage();
        if (parentAnnot && page) {
            IPDE_Undo* undo = GetRecordingUndo(m_app, annot);
            CPDE_MarkupAnnotPopupReplyUndoItem* record = nullptr;
            if (undo) {
                // The undo record is made while the annotation still exists; further down it is
                // deleted.
                record = new CPDE_MarkupAnnotPopupReplyUndoItem(annot);
                record->SetDelete();
            }
            parentAnnot->RemoveReply(annot);
            parentAnnot->NotifyCommentsService();
            IPDE_CommentsAnnot* service = m_app ? m_app->GetCommentsService() : nullptr;
            // Works through the reply and all below it, level by level. If R1 has the replies R2
            // and R3, and R2 has R4, they go in the order R1, R2, R3, R4.
            std::deque<CPDE_Annot*> queue {annot};
            while (!queue.empty()) {
                CPDE_Annot* next = queue.front();
                queue.pop_front();
                // Told before the deletion, while the annotation can still be read.
                if (service)
                    service->NotifyAnnotRemoving(next);
                // The replies are collected before their parent is deleted, because the lookup
                // needs its dictionary. The test against next keeps an annotation that answers
                // itself from being queued twice.
                for (CPDE_Annot* other : qx::annot::IndexedReplies(page, next->GetAnnotDict()))
                    if (other != next)
                        queue.push_back(other);
                page->DeleteAnnot(next);
            }
            if (record)
                undo->AddItem(doc, record, kUndoDocumentStack);
        }
    }
    // Unbound in any case, so the item does not keep a pointer to a deleted annotation.
    item->SetAnnot(nullptr);
    if (doc)
        doc->SetModified();
}

void CPDE_MarkupAnnotPopupNotify::OnAuthorChanged(IPWL_NoteItem* item)
{
    // An item bound to no valid annotation changes the comment that owns the note.
    CPDE_MarkupAnnot* annot = item ? itemAnnot(item) : nullptr;
    if (annot)
        annot->SetAuthor(item->GetAuthor());
}

void CPDE_MarkupAnnotPopupNotify::OnColorChanged(IPWL_NoteItem* item)
{
    if (!item)
        return;
    if (CPDE_MarkupAnnot* annot = itemAnnot(item)) {
        float r = 0, g = 0, b = 0;
        if (NoteColorToRGB(item->GetColor(), &r, &g, &b)) {
            COLORREF oldColor = 0;
            // The old colour and date are read before anything is written, as the undo record
            // needs both.
            annot->GetColor(&oldColor);
            CPDE_DateTime oldDate;
            annot->GetModificationDate(oldDate);
            const COLORREF color = MakeColorRef(int(r * 255), int(g * 255), int(b * 255));
            annot->SetColor(color, 0);
            annot->NotifyCommentsService();
            // One value serves both the annotation and the undo record, so the two agree exactly.
            const CPDE_DateTime now;
            annot->SetModificationDate(now);
            if (IPDE_Undo* undo = GetRecordingUndo(m_app, annot)) {
                auto* record = new CPDE_MarkupAnnotPopupReplyUndoItem(annot);
                record->SetColors(oldColor, color);
                record->SetDates(oldDate, now);
                undo->AddItem(annot->GetPage()->GetDocument(), record, kUndoDocumentStack);
            }
        }
    }
    CPDE_MarkupAnnot* owner = markup();
    if (CPDE_MarkupAnnotPopup* popup = owner ? owner->GetPopup(1) : nullptr)
        popup->SyncNoteWindows(m_pageView);
}

void CPDE_MarkupAnnotPopupNotify::OnContentsChanged(IPWL_NoteItem* item)
{
    if (!item)
        return;
    const QString rich = item->GetRichText();
    const QString plain = item->GetPlainText();
    const bool isReply = item->GetParent() != nullptr;
    // A reply must be bound to a valid annotation. Falling back to the main comment here would
    // overwrite its text with that of the reply.
    CPDE_MarkupAnnot* annot = isReply ? boundAnnot(item) : markup();
    if (!annot)
        return;
    QString oldRich;
    annot->GetRichContents(&oldRich);
    const QString oldPlain = annot->GetContents();
    // An empty comment left empty is no edit, even if the editor returns rich text markup around
    // nothing.
    if (plain.isEmpty() && oldPlain.isEmpty())
        return;
    if (rich == oldRich)
        return;
    // The same text in a comment without rich text: nothing was edited, nothing is written.
    if (plain == oldPlain && !annot->GetAnnotDict().get("RC").isString() &&
        !annot->GetAnnotDict().get("RC").isStream())
        return;
    CPDE_DateTime oldDate;
    // Read before the texts are set, so that undo can bring back the old date together with the
    // old text.
    annot->GetModificationDate(oldDate);
    annot->SetRichContents(rich);
    annot->SetContents(plain);
    const CPDE_DateTime now;
    annot->SetModificationDate(now);
    annot->NotifyCommentsService();
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, annot)) {
        auto* record = new CPDE_MarkupAnnotPopupReplyUndoItem(annot);
        record->SetRichTexts(oldRich, rich);
        record->SetTexts(oldPlain, plain);
        record->SetDates(oldDate, now);
        undo->AddItem(annot->GetPage()->GetDocument(), record, kUndoDocumentStack);
    }
    if (isReply) {
        CPDE_DateTime now;
        PDE_SystemTime time;
        now.ToSystemTime(time);
        item->SetDate(time, FormatSystemTime(m_app, time));
    } else {
        // Just the main comment is drawn on the page, so its cached appearance is dropped, rebuilt
        // and redrawn in the other views. A reply needs nothing but a new date in its item.
        annot->ClearCachedAppearance();
        annot->UpdateAppearance();
        if (IPDE_PEPage* page = annot->GetPage())
            page->InvalidateAnnotInOtherViews(nullptr, annot);
    }
    CPDE_MarkupAnnot* owner = markup();
    CPDE_MarkupAnnotPopup* popup = owner ? owner->GetPopup(1) : nullptr;
    if (popup) {
        CPDE_DateTime date;
        // The date goes into this window before the copying below, so the other views receive it
        // too.
        if (owner->GetModificationDate(date))
            popup->SetNoteDate(date, m_pageView);
        popup->SyncNoteWindows(m_pageView);
    }
    if (IPDE_PEDocument* doc = document())
        doc->SetModified();
}

void CPDE_MarkupAnnotPopupNotify::OnSubjectChanged(IPWL_NoteItem* item)
{
    CPDE_MarkupAnnot* annot = item ? itemAnnot(item) : nullptr;
    if (annot)
        annot->SetSubject(item->GetSubjectText());
}

void CPDE_MarkupAnnotPopupNotify::OnContextMenu(int screenX, int screenY)
{
    CPDE_MarkupAnnot* annot = markup();
    IPDE_PEDocument* doc = document();
    if (!annot || !doc)
        return;
    // Ends any editing in the notes before the selection changes and the menu opens.
    if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0))
        popup->ShowPopupWnd(0, nullptr);
    // The selection is replaced, not extended: the comment comes first, then the members of its
    // group if it leads one. They are numbered from 1.
    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(annot);
    if (annot->IsGroupHead())
        for (int i = 1; i <= annot->CountGroupMembers(); ++i)
            if (CPDE_Annot* member = annot->GetGroupMember(i))
                doc->AddSelectedAnnot(member);
    doc->SetFocusAnnot(annot, 0);
    if (!m_pageView)
        return;
    // The position arrives in screen coordinates, but the menu is placed relative to the page
    // view.
    int x = screenX;
    int y = screenY;
    m_pageView->ScreenToClient(screenX, screenY, &x, &y);
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ShowContextMenu(m_pageView, QPoint(x, y));
}

BOOL CPDE_MarkupAnnotPopupNotify::CanEditItem(IPWL_NoteItem* item)
{
    IPDE_PEDocument* doc = document();
    CPDE_MarkupAnnot* annot = markup();
    // A lock on the main comment also closes its replies to editing. After that the target's own
    // CanEdit() decides, with an unbound item standing for the main comment.
    if (!doc || !annot || !doc->CheckPermission(kModifyAnnots) || annot->IsLocked())
        return 0;
    CPDE_MarkupAnnot* target = itemAnnot(item);
    return target && target->CanEdit() ? 1 : 0;
}

void CPDE_MarkupAnnotPopupNotify::UpdateAnchor(IPDE_PageView* pageView, IPopup_Note* note)
{
    CPDE_MarkupAnnot* annot = markup();
    // Concerns just comments with the NoZoom flag. They keep their size while the page is scaled,
    // so the plain page-to-device conversion used in UpdateNoteRect would miss their centre as
    // drawn.
    if (!annot || !pageView || !note || !(annot->GetFlags() & kAnnotFlagNoZoom))
        return;
    qx::pdfcore::Matrix matrix;
    if (!annot->GetAnnotDisplayMatrix(pageView, matrix))
        return;
    qx::pdfcore::Point center;
    annot->GetCenter(&center);
    const qx::pdfcore::Point p = matrix.map(center);
    // Adding 0.5 before the cast rounds to the nearest pixel for positive values: 10.6 becomes
    // 11.1 and then 11, where the cast alone would give 10.
    note->SetAnchor(QPoint(int(p.x + 0.5f), int(p.y + 0.5f)));
}
