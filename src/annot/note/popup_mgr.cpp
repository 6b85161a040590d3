/*
 * Puts a facade, CPopup_Note, before each note window and keeps the facades in one manager. Most
 * facade calls go through Frame(), which makes the window on first use and again after the page
 * window has deleted it, then forward to CPopup_Note_Frame; pure queries look at m_frame directly
 * and create nothing. CPopup_Mgr lists the notes it creates, and application and view events walk
 * that list to end drags, refresh texts and move windows after drawing. A note must leave the list
 * before it is deleted.
 */
#include "annot/note/popup_mgr.h"

#include "annot/note/popup_frame.h"
#include "host/app.h"
#include "host/doc_view.h"
#include "host/registry_manager.h"
#include "view/page_view.h"

#include <algorithm>

using qx::pdfcore::IntRect;

namespace {

PDE_PopupMgrFactory g_popupMgrFactory = nullptr;

}  // namespace

// Converts by the colour space number: 1 repeats c1, 2 copies c1 to c3, 3 adds c4 to each of the
// others and subtracts the sum from 1. In space 3, the values 0.2, 0.5, 0, 0.1 give 0.7, 0.4, 0.9.
// For other numbers it returns false and leaves the outputs untouched.
bool NoteColorToRGB(const PWL_NoteColor& color, float* red, float* green, float* blue)
{
    float r = 0, g = 0, b = 0;
    switch (color.colorSpace) {
    case 1:
        r = g = b = color.c1;
        break;
    case 2:
        r = color.c1;
        g = color.c2;
        b = color.c3;
        break;
    case 3:
        // The sum is capped at 1 so that the result cannot go negative: 0.8 + 0.5 gives 0, not
        // -0.3.
        r = 1.0f - std::min(1.0f, color.c1 + color.c4);
        g = 1.0f - std::min(1.0f, color.c2 + color.c4);
        b = 1.0f - std::min(1.0f, color.c3 + color.c4);
        break;
    default:
        return false;
    }
    *red = r;
    *green = g;
    *blue = b;
    return true;
}

void SetPopupMgrFactory(PDE_PopupMgrFactory factory)
{
    g_popupMgrFactory = factory;
}

IPopup_Mgr* CreatePopupMgr(IPDE_App* app)
{
    // A factory that was set replaces the built-in manager entirely; setting null brings it back
    // for later calls.
    if (g_popupMgrFactory)
        return g_popupMgrFactory(app);
    return new CPopup_Mgr(app);
}

int PopupRestingOpacity(IReader_RegistryManager* settings)
{
    // Equals the default of 70 percent below: 70 * 255 / 100 is 178 in integer arithmetic.
    if (!settings)
        return 178;
    const int percent =
        settings->GetProfileInt(QStringLiteral("Annotation"), QStringLiteral("PopupOpacity"), 70);
    if (percent < 0)
        return 0;
    if (percent > 100)
        return 255;
    return percent * 255 / 100;
}

// ---- CPopup_Note ----

CPopup_Note::CPopup_Note(IPDE_PageView* pageView, CPWL_FontMap* fontMap, IPWL_NoteNotify* notify)
    : m_pageView(pageView)
    , m_notify(notify)
    , m_fontMap(fontMap)
{}

CPopup_Note::~CPopup_Note()
{
    // The window must go before the facade, because the destroyed handler connected in Frame()
    // holds a pointer to this object.
    DestroyFrame();
}

CPopup_Note_Frame* CPopup_Note::GetFrame() const
{
    return m_frame;
}

// Returns the live window or makes one; null when CreateFrame fails. Nothing is stored in that
// case, so the next call tries again.
CPopup_Note_Frame* CPopup_Note::Frame()
{
    if (m_frame && m_frame->IsCreated())
        return m_frame;
    DestroyFrame();
    auto* frame = new CPopup_Note_Frame(this, m_pageView, m_fontMap, m_notify);
    if (!frame->CreateFrame()) {
        delete frame;
        return nullptr;
    }
    m_frame = frame;
    // The page window deletes its children with it; the facade makes a new window then.
    QObject::connect(frame, &QObject::destroyed, [this, frame] {
        if (m_frame == frame)
            m_frame = nullptr;
    });
    return m_frame;
}

void CPopup_Note::DestroyFrame()
{
    // m_frame is cleared before the delete, so the destroyed handler finds no match and GetFrame()
    // cannot return a window that is being torn down.
    CPopup_Note_Frame* frame = m_frame;
    m_frame = nullptr;
    delete frame;
}

void CPopup_Note::UpdateEditState()
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->UpdateReadOnly();
}

void CPopup_Note::EnableUpdates(BOOL enable)
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->SetEditable(enable != 0);
}

void CPopup_Note::Show(BOOL show)
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->ShowNote(show != 0);
}

void CPopup_Note::SetAnchor(const QPoint& point)
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->SetAnchor(point);
}

IPWL_NoteItem* CPopup_Note::AddChildItem(IPWL_NoteItem* parent)
{
    // The cast gives null for a null parent or an item of another class. m_frame is used instead
    // of Frame(), since the parent item belongs to a window that already exists and a new one
    // would not hold it.
    auto* item = dynamic_cast<CPopup_NoteItem*>(parent);
    if (!item || !m_frame)
        return nullptr;
    auto* reply = static_cast<CPWL_NoteItem*>(item->GetWidgetItem()->CreateReply());
    return m_frame->ItemOf(reply);
}

// Unlike MoveTo, this can place the note without clamping it: with clamp 0 the rectangle is passed
// on without kClamp.
void CPopup_Note::SetRect(const IntRect& rect, BOOL clamp)
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->MoveTo(rect,
            CPopup_Note_Frame::kUpdateCorner | CPopup_Note_Frame::kInvalidate |
                CPopup_Note_Frame::kNotify | (clamp ? CPopup_Note_Frame::kClamp : 0));
}

BOOL CPopup_Note::MoveTo(const IntRect& rect)
{
    CPopup_Note_Frame* frame = Frame();
    if (!frame)
        return 0;
    frame->MoveTo(rect,
        CPopup_Note_Frame::kUpdateCorner | CPopup_Note_Frame::kInvalidate |
            CPopup_Note_Frame::kNotify | CPopup_Note_Frame::kClamp);
    return 1;
}

void CPopup_Note::ShowRope(BOOL show)
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->ShowNoteRope(show != 0);
}

void CPopup_Note::SetIcon(int iconType)
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->SetIconType(iconType);
}

void CPopup_Note::Refresh()
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->InvalidateUnder();
}

void CPopup_Note::BeginEdit(int how)
{
    CPopup_Note_Frame* frame = Frame();
    // A hidden note is left alone, so callers show it first.
    if (!frame || !frame->isVisible())
        return;
    frame->setFocus(Qt::OtherFocusReason);
    // Asked after setFocus, so that editing already begun by then is not entered a second time.
    if (!frame->IsEditing())
        frame->EnterEditing();
    if (CPWL_Note* note = frame->GetNote())
        note->SetNoteFocus(how != 0);
}

void CPopup_Note::BringToTop()
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->raise();
}

void CPopup_Note::EndEdit()
{
    CPopup_Note_Frame* frame = Frame();
    if (frame && frame->IsEditing())
        frame->LeaveEditing(true);
}

BOOL CPopup_Note::IsVisible()
{
    // Reads m_frame so that asking does not create a window. Qt also reports a child as not
    // visible while its parent is hidden.
    return m_frame && m_frame->IsCreated() && m_frame->isVisible() ? 1 : 0;
}

IPWL_NoteItem* CPopup_Note::GetRootItem()
{
    CPopup_Note_Frame* frame = Frame();
    return frame ? frame->GetContentsItem() : nullptr;
}

void CPopup_Note::Repaint()
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->InvalidateDateArea();
}

QImage CPopup_Note::CreateSnapshot()
{
    CPopup_Note_Frame* frame = Frame();
    return frame ? frame->CreateSnapshot() : QImage();
}

void CPopup_Note::SetNoCopy(BOOL noCopy)
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->SetNoCopy(noCopy != 0);
}

void CPopup_Note::SetTranslucent(BOOL translucent)
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->SetTranslucent(translucent != 0);
}

IPWL_NoteItem* CPopup_Note::GetFocusedItem()
{
    CPopup_Note_Frame* frame = Frame();
    return frame ? frame->GetFocusedItem() : nullptr;
}

void CPopup_Note::LoadStrings()
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->LoadStrings();
}

BOOL CPopup_Note::IsCreated()
{
    return m_frame && m_frame->IsCreated() ? 1 : 0;
}

IntRect CPopup_Note::GetWindowRect()
{
    CPopup_Note_Frame* frame = Frame();
    return frame ? frame->GetWindowRect() : IntRect {};
}

QPoint CPopup_Note::GetAnchor()
{
    CPopup_Note_Frame* frame = Frame();
    return frame ? frame->GetAnchor() : QPoint();
}

PDE_HWND CPopup_Note::GetWindowHandle()
{
    // Makes the window if there is none yet; null when that fails.
    return Frame();
}

void CPopup_Note::UpdatePosition()
{
    if (CPopup_Note_Frame* frame = Frame())
        frame->UpdatePosition();
}

// ---- CPopup_Mgr ----

CPopup_Mgr::CPopup_Mgr(IPDE_App* app)
    : m_app(app)
{
    if (m_app) {
        m_app->RegisterAppEventHandler(&m_appEvents);
        m_app->RegisterDocEventHandler(&m_docEvents);
    }
}

CPopup_Mgr::~CPopup_Mgr()
{
    // The handlers are withdrawn before the notes go, so no event can walk the list while it is
    // being taken down.
    if (m_app) {
        m_app->UnregisterAppEventHandler(&m_appEvents);
        m_app->UnregisterDocEventHandler(&m_docEvents);
    }
    // Notes their comments could not give back (the comments outlive this manager at the end)
    // go with it; one with a window is left to its page window, which deletes that window.
    for (CPopup_Note* note : m_notes)
        if (!note->GetFrame())
            delete note;
}

IPopup_Note* CPopup_Mgr::CreateNote(
    IPDE_PageView* pageView, CPWL_FontMap* fontMap, IPWL_NoteNotify* notify)
{
    auto* note = new CPopup_Note(pageView, fontMap, notify);
    m_notes.push_back(note);
    return note;
}

void CPopup_Mgr::DestroyNote(IPopup_Note* note)
{
    if (!note)
        return;
    // Off the list first, so no later walk meets a deleted note. A note that is not listed is
    // still deleted, and the cast below requires that it is a CPopup_Note.
    const auto it = std::find(m_notes.begin(), m_notes.end(), note);
    if (it != m_notes.end())
        m_notes.erase(it);
    delete static_cast<CPopup_Note*>(note);
}

void CPopup_Mgr::Release()
{
    delete this;
}

// A null page view means the notes of all views. GetFrame() is used so that notes without a window
// do not get one merely for a change of opacity.
void CPopup_Mgr::RefreshOpacity(IPDE_PageView* pageView)
{
    for (CPopup_Note* note : m_notes) {
        if (pageView && note->GetPageView() != pageView)
            continue;
        CPopup_Note_Frame* frame = note->GetFrame();
        if (!frame || !note->IsVisible())
            continue;
        frame->SetOpacity(frame->CurrentOpacity());
        frame->InvalidateUnder();
    }
}

void CPopup_Mgr::DestroyNotesOfView(IPDE_DocView* docView)
{
    // Runs from the end so that erasing does not shift notes still to be visited: with five notes,
    // erasing index 3 moves the last one, already seen, into its place, and the loop goes on with
    // 2. Notes of other views stay, and a null doc view removes nothing.
    for (std::size_t i = m_notes.size(); i-- > 0;) {
        CPopup_Note* note = m_notes[i];
        // A page view the doc view no longer holds may be gone: it is not asked anything.
        if (docView && docView->IsValidPageView(note->GetPageView())) {
            m_notes.erase(m_notes.begin() + std::ptrdiff_t(i));
            delete note;
        }
    }
}

void CPopup_Mgr::OnActivateApp(BOOL active)
{
    // Only losing activation matters: a drag still in progress is ended at the cursor, so it does
    // not depend on a button release arriving afterwards.
    if (active)
        return;
    for (CPopup_Note* note : m_notes)
        if (CPopup_Note_Frame* frame = note->Frame())
            frame->FinishDrag();
}

void CPopup_Mgr::OnUpdateUIText()
{
    for (CPopup_Note* note : m_notes) {
        CPopup_Note_Frame* frame = note->Frame();
        if (CPWL_Note* widget = frame ? frame->GetNote() : nullptr)
            widget->SetOptionsText(QStringLiteral("Options"));
    }
}

void CPopup_Mgr::OnEndDraw(IPDE_DocView* view)
{
    for (CPopup_Note* note : m_notes) {
        IPDE_PageView* pageView = note->GetPageView();
        // The order counts: IsValidPageView must accept the pointer before IsVisible is called on
        // it, as the page view may already be gone.
        if (!view || !view->IsValidPageView(pageView) || !pageView->IsVisible())
            continue;
        // A frame keeps its corner in page space, so after a scroll or zoom its window has to be
        // placed anew; hidden notes are skipped.
        if (note->IsVisible())
            note->UpdatePosition();
    }
}
