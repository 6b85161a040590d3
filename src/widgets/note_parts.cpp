/*
 * Builds the parts inside a note window: the text edit, the contents list that stacks it above the
 * replies, and the small drawn controls. A change in the edit's scroll range travels from the edit
 * to the contents, which lay out again from the changed child and then tell their own parent.
 * Setters and layout run with the edit's forwarding switched off, so the contents' own calls do
 * not come back as new change messages. Caret positions climb the same chain and are converted at
 * each level. The remaining classes paint themselves from their client rectangle.
 */
#include "widgets/note_parts.h"

#include "richtext/edit.h"
#include "widgets/device_draw.h"
#include "widgets/icon.h"
#include "widgets/label.h"
#include "widgets/note.h"

using qx::platform::GraphState;
using qx::platform::PathData;

namespace {

// Lines stroked with width 1 in the window's text colour and transparency.
void StrokeLines(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    const CPWL_Wnd* wnd, std::initializer_list<PWL_FloatPoint> points)
{
    PathData path;
    bool move = true;
    // Points are taken in pairs, since the flag flips between starting a segment and ending it.
    // Four points give two separate lines, not a joined path, so callers must pass an even number.
    for (const PWL_FloatPoint& p : points) {
        move ? path.moveTo(p.x, p.y) : path.lineTo(p.x, p.y);
        move = !move;
    }
    GraphState state;
    state.lineWidth = 1.0f;
    DrawPathOnDevice(device, user2Device, path, &state, 0,
        ColorToARGB(wnd->GetTextColor(), wnd->GetTransparency()), qx::platform::FillRule::Winding);
}

// Runs `op` with the edit's forwarding switch off, then puts the switch back.
template <class F> void Quietly(CPWL_Note_Edit* edit, F op)
{
    if (!edit) {
        op();
        return;
    }
    // The earlier state is restored instead of plain true, so calls can nest: SetEditText wraps
    // SetText, which wraps its own work, and the inner one leaves the switch off for the outer.
    const bool was = edit->IsNotifyEnabled();
    edit->EnableNotify(false);
    op();
    edit->EnableNotify(was);
}

}  // namespace

// Passes a caret message one level up, with both caret points converted to the parent's
// coordinates. It works on a copy because the sender's structure is const and may still be in use.
// The pointer handed on refers to that local copy, so a receiver must not keep it after the call
// returns.
void ForwardCaretToParent(CPWL_Wnd* wnd, std::intptr_t wParam)
{
    CPWL_Wnd* parent = wnd->GetParentWindow();
    if (!parent || !wParam)
        return;
    CPWL_CaretInfo info = *reinterpret_cast<const CPWL_CaretInfo*>(wParam);
    info.ptHead = wnd->ChildToParent(info.ptHead);
    info.ptFoot = wnd->ChildToParent(info.ptFoot);
    parent->OnNotify(wnd, PWL_MSG_SETCARET, reinterpret_cast<std::intptr_t>(&info), 0);
}

// ---- CPWL_Note_Edit

void CPWL_Note_Edit::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    // Only a vertical range that really differs counts as a size change. It is reported as a
    // content change and the scroll message stops here; an unchanged range goes on to the base
    // class. The contents answer by laying out with this edit's forwarding off, so range messages
    // sent during that layout do not start another round.
    if (m_bEnableNotify && msg == PWL_MSG_SETSCROLLINFO && wParam == SBT_VSCROLL && lParam) {
        const auto* info = reinterpret_cast<const CPWL_ScrollInfo*>(lParam);
        if (!IsFloatEqual(info->fContentMin, m_fOldMin) ||
            !IsFloatEqual(info->fContentMax, m_fOldMax)) {
            m_bSizeChanged = true;
            if (CPWL_Wnd* parent = GetParentWindow())
                parent->OnNotify(this, PWL_MSG_CONTENTCHANGED, 0, 0);
            m_fOldMin = info->fContentMin;
            m_fOldMax = info->fContentMax;
            return;
        }
    }
    CPWL_Edit::OnNotify(child, msg, wParam, lParam);
    if (m_bEnableNotify && msg == PWL_MSG_SETCARET)
        ForwardCaretToParent(this, wParam);
}

// Returns the cached height unless a range change has marked it stale. Otherwise the edit is moved
// to a rectangle of the requested width and zero height, and the height of the resulting content
// is measured. A width of zero or less returns 0 and leaves the stale mark in place for a later
// call.
float CPWL_Note_Edit::GetItemHeight(float width)
{
    if (width <= 0)
        return 0;
    if (!m_bSizeChanged)
        return m_fOldItemHeight;
    m_bSizeChanged = false;
    const bool was = m_bEnableNotify;
    // Both switches are needed: this one stops the widget forwarding messages, while those on the
    // inner edit stop its notifications and repaints during the trial move.
    m_bEnableNotify = false;
    m_pEdit->EnableRefresh(false);
    m_pEdit->EnableNotify(false);
    Move({0, 0, width, 0}, true, false);
    const CFX_FloatRect content = m_pEdit->GetContentRect();
    m_pEdit->EnableNotify(true);
    m_bEnableNotify = was;
    m_pEdit->EnableRefresh(true);
    return content.y1 - content.y0;
}

void CPWL_Note_Edit::RePosChildWnd()
{
    // Forwarding is off here, so a range change caused by the move does not set the stale mark.
    // The cached height is therefore refreshed by hand just below, as it is in SetText and
    // SetRichText.
    Quietly(this, [this] { CPWL_Edit::RePosChildWnd(); });
    const CFX_FloatRect content = m_pEdit->GetContentRect();
    m_fOldItemHeight = content.y1 - content.y0;
}

void CPWL_Note_Edit::SetText(const QString& text)
{
    Quietly(this, [&] {
        if (!HasFlag(PES_RICH)) {
            CPWL_Edit::SetText(text);
            return;
        }
        // Plain text in the rich edit takes the default font, size and colour; without them
        // its words would have no size.
        m_pEdit->SetText(QString(), 1, nullptr, nullptr, 0);
        // Read after the text has been emptied, so the properties describe the caret in an empty
        // edit and not the formatting of the old words.
        const CFVT_WordProps props = CaretWordProps();
        m_pEdit->SetText(text, 1, nullptr, &props, 0);
    });
    const CFX_FloatRect content = m_pEdit->GetContentRect();
    m_fOldItemHeight = content.y1 - content.y0;
}

void CPWL_Note_Edit::SetRichText(const QString& xhtml)
{
    // The old content is selected and cleared before the XHTML is put in, so the new text replaces
    // it.
    Quietly(this, [&] {
        SelectAll();
        Clear();
        m_pEdit->SetRichTextXML(xhtml, nullptr, 0, true);
    });
    const CFX_FloatRect content = m_pEdit->GetContentRect();
    m_fOldItemHeight = content.y1 - content.y0;
}

void CPWL_Note_Edit::OnSetFocus()
{
    Quietly(this, [this] { CPWL_Edit::OnSetFocus(); });
    AddFlag(PES_SPELLCHECK);
}

void CPWL_Note_Edit::OnKillFocus()
{
    RemoveFlag(PES_SPELLCHECK);
    // Leaving the edit is the moment the owning item hears of its contents. The edit's parent is
    // the contents window, and that window's parent is the item, hence the two steps up.
    if (CPWL_Wnd* parent = GetParentWindow()) {
        if (CPWL_NoteItem* item = AsNoteItem(parent->GetParentWindow()))
            item->OnContentsChanged();
    }
    CPWL_Edit::OnKillFocus();
}

// ---- CPWL_Note_Contents

QByteArray CPWL_Note_Contents::GetClassName() const
{
    return QByteArrayLiteral("CPWL_Note_Contents");
}

void CPWL_Note_Contents::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    PWL_CREATEPARAM ecp = cp;
    ecp.pParentWnd = this;
    ecp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE | PES_MULTILINE | PES_AUTORETURN | PES_UNDO |
        PES_RICH | PES_SPELLCHECK | PES_TEXTOVERFLOW;
    // The edit is made here, ahead of any reply, and takes index 0 among the children. The loops
    // that start at 1 and the index check in DeleteReplyWindow rely on that order.
    m_pEdit = new CPWL_Note_Edit;
    m_pEdit->EnableNotify(false);
    m_pEdit->Create(ecp);
    m_pEdit->EnableNotify(true);
}

void CPWL_Note_Contents::SetEditText(const QString& text)
{
    if (!m_pEdit)
        return;
    Quietly(m_pEdit, [&] { m_pEdit->SetText(text); });
    // The edit was silent while its text was set, so the change is announced once here. Naming the
    // edit as the child makes the layout start at index 0 and reach every reply.
    OnNotify(m_pEdit, PWL_MSG_CONTENTCHANGED, 0, 0);
}

void CPWL_Note_Contents::SetEditRichText(const QString& xhtml)
{
    if (!m_pEdit)
        return;
    m_pEdit->SetRichText(xhtml);
    OnNotify(m_pEdit, PWL_MSG_CONTENTCHANGED, 0, 0);
}

QString CPWL_Note_Contents::GetEditText() const
{
    return m_pEdit ? m_pEdit->GetText() : QString();
}

void CPWL_Note_Contents::SetEditFocus(bool caretAtEnd)
{
    if (!m_pEdit)
        return;
    if (!m_pEdit->IsFocused())
        m_pEdit->SetFocus();
    // The caret is placed even if the edit already had the focus, so a repeated call still moves
    // it to the start or the end.
    m_pEdit->SetCaret(caretAtEnd ? m_pEdit->GetTotalWords() : 0);
}

void CPWL_Note_Contents::EnableModify(bool enable)
{
    if (m_pEdit) {
        if (enable)
            m_pEdit->RemoveFlag(PWL_STYLE_READONLY);
        else
            m_pEdit->AddFlag(PWL_STYLE_READONLY);
    }
    // Replies sit in this same list, so each one is told to work out its own state again, which
    // carries the change down the tree.
    for (CPWL_Wnd* child : GetChildren()) {
        if (CPWL_NoteItem* item = AsNoteItem(child))
            item->UpdateModifiable();
    }
}

void CPWL_Note_Contents::DeleteReplyWindow(CPWL_NoteItem* reply)
{
    const std::int32_t index = GetItemIndex(reply);
    // Index 0 is the edit, which must not be deleted this way, and a window that is not in the
    // list is ignored too.
    if (index <= 0)
        return;
    // Focus goes first, while the reply and its parents still exist, because the edit's focus
    // handler walks up to its item and reports the contents.
    reply->KillFocus();
    reply->Destroy();
    delete reply;
    const std::vector<CPWL_Wnd*>& children = GetChildren();
    // Replies after the deleted one have moved down by one, so their subjects are renumbered. With
    // children 0 to 3 and reply 2 deleted, the former 3 now stands at 2 and gets index 2.
    for (std::int32_t i = index; i < std::int32_t(children.size()); ++i) {
        if (CPWL_NoteItem* item = AsNoteItem(children[size_t(i)]))
            item->ResetSubjectText(i);
    }
    OnNotify(this, PWL_MSG_CONTENTCHANGED, 0, 0);
}

// Takes a point in the parent's coordinates and converts it once, then asks the items in child
// order. Each item searches its own replies through its own override or base method, and the first
// hit wins.
CPWL_NoteItem* CPWL_Note_Contents::GetHitNoteItem(const PWL_FloatPoint& point)
{
    const PWL_FloatPoint p = ParentToChild(point);
    for (CPWL_Wnd* child : GetChildren()) {
        if (CPWL_NoteItem* item = AsNoteItem(child)) {
            if (CPWL_NoteItem* hit = item->GetHitNoteItem(p))
                return hit;
        }
    }
    return nullptr;
}

bool CPWL_Note_Contents::OnLButtonDown(const PWL_FloatPoint& point)
{
    // A click that no base handling took, such as one on empty space, puts the focus in the edit.
    // The click is reported as handled in either case.
    if (!CPWL_Wnd::OnLButtonDown(point) && m_pEdit && !m_pEdit->IsFocused())
        m_pEdit->SetFocus();
    return true;
}

void CPWL_Note_Contents::Relayout(std::int32_t start)
{
    Quietly(m_pEdit, [&] { ResetContent(start); });
}

void CPWL_Note_Contents::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (msg) {
    case PWL_MSG_SCROLLWINDOW:
        if (lParam) {
            SetScrollPos({0, *reinterpret_cast<const float*>(lParam)});
            ResetAll();
            InvalidateRect();
        }
        break;
    case PWL_MSG_RELAYOUT: {
        Relayout(0);
        // A copy of the list is walked, so the loop stays valid if a child's handler alters the
        // real one. The edit at index 0 is skipped. The second layout afterwards picks up heights
        // that the replies changed while laying themselves out.
        const std::vector<CPWL_Wnd*> children = GetChildren();
        for (size_t i = 1; i < children.size(); ++i) {
            if (children[i])
                children[i]->OnNotify(this, PWL_MSG_RELAYOUT, 0, 0);
        }
        Relayout(0);
        break;
    }
    case PWL_MSG_SETCARET:
        ForwardCaretToParent(this, wParam);
        break;
    case PWL_MSG_CONTENTCHANGED: {
        // A sender that is not a child, as when DeleteReplyWindow passes this window itself, falls
        // back to 0 and lays out everything. A change in child 2 of 5 lays out from 2, then tells
        // children 3 and 4 to do the same inside.
        const std::int32_t index = std::max(GetItemIndex(child), 0);
        Relayout(index);
        const std::vector<CPWL_Wnd*> children = GetChildren();
        for (size_t i = size_t(index) + 1; i < children.size(); ++i) {
            if (children[i])
                children[i]->OnNotify(this, PWL_MSG_RELAYOUT, 0, 0);
        }
        // The parent is told last, when the positions here are up to date.
        if (CPWL_Wnd* parent = GetParentWindow())
            parent->OnNotify(this, PWL_MSG_CONTENTCHANGED, 0, 0);
        break;
    }
    default:
        CPWL_ListCtrl::OnNotify(child, msg, wParam, lParam);
        break;
    }
}

// ---- CPWL_Note_CloseBox

bool CPWL_Note_CloseBox::OnLButtonDown(const PWL_FloatPoint& point)
{
    SetBorderStyle(PBS_INSET);
    InvalidateRect();
    m_bPressed = true;
    return CPWL_Button::OnLButtonDown(point);
}

bool CPWL_Note_CloseBox::OnLButtonUp(const PWL_FloatPoint& point)
{
    m_bPressed = false;
    SetBorderStyle(PBS_BEVELED);
    InvalidateRect();
    return CPWL_Button::OnLButtonUp(point);
}

void CPWL_Note_CloseBox::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    CPWL_Button::DrawThisAppearance(device, user2Device);
    PWL_FloatRect r = DeflateFloatRect(GetClientRect(), 2.0f);
    // The cross shifts by half a unit while pressed, to go with the inset border.
    if (m_bPressed)
        r = OffsetFloatRect(r, 0.5f, -0.5f);
    StrokeLines(
        device, user2Device, this, {{r.x0, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x1, r.y0}});
}

// ---- Icon, grips, options, review state

void CPWL_Note_Icon::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    DrawIconOnDevice(device, user2Device, m_nType, GetClientRect(), GetBackgroundColor(),
        CPWL_WidgetColor(COLORTYPE_GRAY, 0.0f), GetTransparency());
}

void CPWL_Note_LBBox::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    const PWL_FloatRect c = GetClientRect();
    const float midX = (c.x0 + c.x1) / 2, midY = (c.y0 + c.y1) / 2;
    // One full diagonal and one shorter line parallel to it. For a client rectangle from 0,0 to
    // 10,10 they run from 0,10 to 10,0 and from 0,5 to 5,0. The other grip is the mirror image.
    StrokeLines(
        device, user2Device, this, {{c.x0, c.y1}, {c.x1, c.y0}, {c.x0, midY}, {midX, c.y0}});
}

void CPWL_Note_RBBox::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    const PWL_FloatRect c = GetClientRect();
    const float midX = (c.x0 + c.x1) / 2, midY = (c.y0 + c.y1) / 2;
    StrokeLines(
        device, user2Device, this, {{c.x1, c.y1}, {c.x0, c.y0}, {c.x1, midY}, {midX, c.y0}});
}

void CPWL_Note_Options::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    PWL_CREATEPARAM lcp = cp;
    lcp.pParentWnd = this;
    lcp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE;
    m_pText = new CPWL_Label;
    m_pText->Create(lcp);
}

void CPWL_Note_Options::SetTextColor(const CPWL_WidgetColor& color)
{
    CPWL_Wnd::SetTextColor(color);
    if (m_pText)
        m_pText->SetTextColor(color);
}

void CPWL_Note_Options::SetText(const QString& text)
{
    if (m_pText)
        m_pText->SetText(text);
}

PWL_FloatRect CPWL_Note_Options::GetContentRect() const
{
    if (!m_pText)
        return {};
    PWL_FloatRect r = m_pText->GetContentRect();
    // Reserves a strip 15 wide for the arrow, the same width RePosChildWnd keeps free and whose
    // middle DrawThisAppearance uses. Change all three together. A client 60 wide gives the label
    // 45 and centres the arrow at 52.5.
    r.x1 += 15.0f;
    return r;
}

void CPWL_Note_Options::RePosChildWnd()
{
    if (!IsValid() || !m_pText)
        return;
    const PWL_FloatRect c = GetClientRect();
    if (c.width() > 15.0f) {
        m_pText->Move({c.x0, c.y0, c.x1 - 15.0f, c.y1}, true, false);
        m_pText->SetVisible(true);
    } else {
        // With no room beyond the arrow strip, the label gets an empty rectangle and is hidden, so
        // it cannot cover the arrow.
        m_pText->Move({}, true, false);
        m_pText->SetVisible(false);
    }
}

void CPWL_Note_Options::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    CPWL_Wnd::DrawThisAppearance(device, user2Device);
    const PWL_FloatRect c = GetClientRect();
    const float x = c.x1 - 7.5f, y = (c.y0 + c.y1) / 2;
    const PWL_FloatPoint points[3] = {{x - 2, y + 1}, {x + 2, y + 1}, {x, y - 1.5f}};
    FillPolygonOnDevice(
        device, user2Device, points, 3, ColorToARGB(GetTextColor(), GetTransparency()));
}

void DrawReviewStateIcon(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    std::int32_t state, const PWL_FloatRect& rect, std::int32_t alpha)
{
    const float dark = 150.0f / 255.0f;
    const CPWL_WidgetColor red(COLORTYPE_RGB, 1, 0, 0), darkRed(COLORTYPE_RGB, dark, 0, 0);
    switch (state) {
    case 1:
        DrawIconOnDevice(device, user2Device, PWL_ICONTYPE_CHECKMARK, rect,
            CPWL_WidgetColor(COLORTYPE_RGB, 0, 1, 0), CPWL_WidgetColor(COLORTYPE_RGB, 0, dark, 0),
            alpha);
        break;
    case 2:
        DrawIconOnDevice(device, user2Device, PWL_ICONTYPE_CROSS, rect, red, darkRed, alpha);
        break;
    case 3:
        DrawIconOnDevice(device, user2Device, PWL_ICONTYPE_CANCELLED, rect, red, darkRed, alpha);
        break;
    case 4:
        DrawIconOnDevice(device, user2Device, PWL_ICONTYPE_CHECKMARK, rect,
            CPWL_WidgetColor(COLORTYPE_GRAY, 0.75f), CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f), alpha);
        break;
    // State 0 and unknown values draw nothing. States 1 and 4 share the check mark and differ only
    // in colour, green against grey.
    default:
        break;
    }
}

void CPWL_Note_ReviewState::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    DrawReviewStateIcon(device, user2Device, m_nState, GetClientRect(), GetTransparency());
}
