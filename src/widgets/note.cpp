/*
 * Builds a popup note as a tree: an item has a caption and a contents container whose first child
 * is the text edit and whose later children are replies, themselves items. The root note adds
 * author, close, options and resize parts and a scroll bar shared by the whole tree. Content
 * changes travel up through OnNotify to the root, which decides whether the bar is needed and
 * corrects the scroll position; relayout requests travel down and mark cached item heights stale.
 * Items reach the notify interface and the subject templates through the root, so these work only
 * once an item is attached to a note.
 */
#include "widgets/note.h"

#include <algorithm>

#include "richtext/edit.h"
#include "viewer/platform_handler.h"
#include "widgets/label.h"
#include "widgets/note_parts.h"
#include "widgets/scroll_bar.h"

using qx::widgets::IPWL_NoteItem;
using qx::widgets::IPWL_NoteNotify;

namespace {

const CPWL_WidgetColor kContentsBackground(COLORTYPE_RGB, 240.0f / 255, 240.0f / 255, 240.0f / 255);
constexpr float kNoteWheelStep = 30.0f;

// Gives white text on a dark background and black on a light one, so the caption stays readable
// whatever color the note takes.
CPWL_WidgetColor CaptionColorFor(const CPWL_WidgetColor& background)
{
    return CPWL_WidgetColor(COLORTYPE_GRAY, IsDarkColor(background) ? 1.0f : 0.0f);
}

PWL_FloatRect TextRect(const CPWL_Label* label)
{
    return label ? label->GetContentRect() : PWL_FloatRect();
}

// The reply number: the reply string with the index in place of "%d" (the string comes from
// the language file, so it is never used as a printf format).
QString ReplyNumber(const QString& replyString, std::int32_t index)
{
    QString text = replyString;
    return text.replace(QStringLiteral("%d"), QString::number(index));
}

// Compares with a float tolerance, so rounding noise in a fresh layout does not count as a new
// scroll range.
bool SameScrollInfo(const CPWL_ScrollInfo& a, const CPWL_ScrollInfo& b)
{
    return IsFloatEqual(a.fContentMin, b.fContentMin) &&
        IsFloatEqual(a.fContentMax, b.fContentMax) && IsFloatEqual(a.fPlateWidth, b.fPlateWidth) &&
        IsFloatEqual(a.fBigStep, b.fBigStep) && IsFloatEqual(a.fSmallStep, b.fSmallStep);
}

// Works on a copy of the parameters, so one set can serve several parts. Without a text color the
// part keeps the one already in the parameters.
template <class W>
W* CreatePart(const PWL_CREATEPARAM& cp, CPWL_Wnd* parent, std::uint32_t flags,
    const CPWL_WidgetColor* textColor = nullptr)
{
    PWL_CREATEPARAM pcp = cp;
    pcp.pParentWnd = parent;
    pcp.dwFlags = flags;
    if (textColor)
        pcp.sTextColor = *textColor;
    auto* wnd = new W;
    wnd->Create(pcp);
    return wnd;
}

}  // namespace

CPWL_NoteItem* AsNoteItem(CPWL_Wnd* wnd)
{
    // The match is on the exact class name, and the cast relies on it. GetParentNote passes the
    // root window through here as well, so a root that reported another name would no longer be
    // found and its items would lose their notifications.
    return wnd && wnd->GetClassName() == "CPWL_NoteItem" ? static_cast<CPWL_NoteItem*>(wnd)
                                                         : nullptr;
}

// ---- CPWL_NoteItem

CPWL_NoteItem::CPWL_NoteItem() = default;
CPWL_NoteItem::~CPWL_NoteItem() = default;

QByteArray CPWL_NoteItem::GetClassName() const
{
    return QByteArrayLiteral("CPWL_NoteItem");
}

CPWL_WidgetColor CPWL_NoteItem::CaptionColor() const
{
    return CaptionColorFor(CPWL_Wnd::GetBackgroundColor());
}

// Runs while the window is being created, so the caption color comes from the creation parameters.
// The container gets its own light background and is therefore created from a separate copy.
void CPWL_NoteItem::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    const CPWL_WidgetColor caption = CaptionColorFor(cp.sBackgroundColor);
    PWL_CREATEPARAM ccp = cp;
    ccp.pParentWnd = this;
    ccp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_BACKGROUND | PWL_STYLE_VISIBLE;
    ccp.sBackgroundColor = kContentsBackground;
    m_pContents = new CPWL_Note_Contents;
    m_pContents->Create(ccp);
    m_pContents->SetItemSpace(4.0f);
    m_pContents->SetTopSpace(4.0f);
    m_pContents->SetBottomSpace(4.0f);

    m_pReviewState = CreatePart<CPWL_Note_ReviewState>(cp, this, 0x84000000);
    m_pSubject = CreatePart<CPWL_Label>(cp, this, 0x84000024, &caption);
    m_pDateTime = CreatePart<CPWL_Label>(cp, this, 0x84000028, &caption);
}

// Moves the part first, then hides it if its rectangle does not fit inside the client area, so a
// note made too small drops parts instead of drawing them over its edge.
void CPWL_NoteItem::FitChild(CPWL_Wnd* child, const PWL_FloatRect& rect)
{
    if (!child)
        return;
    child->Move(rect, true, false);
    child->SetVisible(RectContainsRect(GetClientRect(), rect));
}

// Lays out one caption row with the contents below it. In a client area 200 wide and 100 high,
// without a review state, a subject text 60 wide spans 2 to 63 and a date 80 wide spans 117 to
// 198; with a date 12 high, the contents reach from 1.5 up to 85.
void CPWL_NoteItem::RePosChildWnd()
{
    if (!IsValid())
        return;
    const PWL_FloatRect c = GetClientRect();
    float x0 = c.x0;
    if (m_pReviewState) {
        if (m_pReviewState->GetState() != 0) {
            FitChild(m_pReviewState, {c.x0, c.y1 - 14, c.x0 + 14, c.y1});
            x0 = c.x0 + 14;
        } else {
            m_pReviewState->SetVisible(false);
        }
    }
    PWL_FloatRect subject;
    if (m_pSubject) {
        const PWL_FloatRect t = TextRect(m_pSubject);
        subject.x0 = x0 + 2;
        subject.x1 = std::min(subject.x0 + t.width() + 1, c.x1);
        subject.y1 = c.y1;
        subject.y0 = c.y1 - t.height();
        FitChild(m_pSubject, subject);
    }
    // Without a date label this empty rectangle at the top right corner still gives the contents a
    // top edge to hang from.
    PWL_FloatRect date {c.x1, c.y1, c.x1, c.y1};
    if (m_pDateTime) {
        const PWL_FloatRect t = TextRect(m_pDateTime);
        date.x1 = c.x1 - 2;
        // The date yields to the subject: when both do not fit, its left edge stops at the
        // subject's right edge.
        date.x0 = std::max(date.x1 - t.width() - 1, subject.x1);
        date.y1 = c.y1;
        date.y0 = c.y1 - t.height();
        FitChild(m_pDateTime, date);
    }
    if (m_pContents) {
        const PWL_FloatRect r {c.x0 + 1, c.y0 + 1.5f, c.x1 - 1, date.y0 - 3};
        m_pContents->Move(r, true, false);
        m_pContents->SetVisible(RectContainsRect(c, r));
    }
    SetClipRect(InflateFloatRect(GetWindowRect(), 1.0f));
}

// Returns the height the item needs and caches it until a relayout or content change marks it
// stale. The cache ignores the width, so a container that changes width must send PWL_MSG_RELAYOUT
// before asking again. A width of 0 or less gives 0 and leaves the stale mark set.
float CPWL_NoteItem::GetItemHeight(float width)
{
    if (width <= 0)
        return 0;
    if (!m_bSizeChanged)
        return m_fOldItemHeight;
    m_bSizeChanged = false;
    const auto border = float(GetBorderWidth());
    float height = TextRect(m_pDateTime).height();
    if (m_pContents && width > border * 2)
        height += m_pContents->GetContentsHeight(width - border * 2);
    // The 4.5 matches the gaps in RePosChildWnd: 1.5 below the contents and 3 between contents and
    // date. A date 12 high, contents of 40 and a border of 1 give 58.5. Change both places
    // together, or the contents no longer fit the item.
    height += border * 2 + 4.5f;
    m_fOldItemHeight = height;
    return height;
}

void CPWL_NoteItem::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (msg) {
    // Relayout goes down: the item forgets its height and passes the request to its contents, so
    // nested replies can be measured again.
    case PWL_MSG_RELAYOUT:
        m_bSizeChanged = true;
        if (m_pContents)
            m_pContents->OnNotify(this, PWL_MSG_RELAYOUT, 0, 0);
        break;
    // A content change goes up, with this item as the sender, so the ancestors learn that their
    // own heights are affected too.
    case PWL_MSG_CONTENTCHANGED:
        m_bSizeChanged = true;
        if (CPWL_Wnd* parent = GetParentWindow())
            parent->OnNotify(this, PWL_MSG_CONTENTCHANGED, 0, 0);
        break;
    case PWL_MSG_SETCARET:
        ForwardCaretToParent(this, wParam);
        break;
    default:
        CPWL_Wnd::OnNotify(child, msg, wParam, lParam);
        break;
    }
}

void CPWL_NoteItem::SetBackgroundColor(const CPWL_WidgetColor& color)
{
    CPWL_Wnd::SetBackgroundColor(color);
    const CPWL_WidgetColor caption = CaptionColorFor(color);
    CPWL_Wnd::SetTextColor(caption);
    if (m_pSubject)
        m_pSubject->SetTextColor(caption);
    if (m_pDateTime)
        m_pDateTime->SetTextColor(caption);
    InvalidateRect();
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnBackgroundColorChanged(this);
}

// Does not lay out the caption again, although the subject's width may have changed;
// ResetSubjectText and the root note's override do that after the call.
void CPWL_NoteItem::SetSubjectText(const QString& text)
{
    if (m_pSubject)
        m_pSubject->SetText(text);
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnSubjectChanged(this);
}

void CPWL_NoteItem::SetAuthorText(const QString& text)
{
    m_sAuthor = text;
    ResetSubjectText(-1);
    // A reply's subject may name the author it answers, so the direct replies are rebuilt as well.
    // Deeper replies name their own parent and are unaffected.
    for (std::int32_t i = 0; i < CountReplies(); ++i) {
        if (CPWL_NoteItem* reply = GetReplyItem(i))
            reply->ResetSubjectText(-1);
    }
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnAuthorChanged(this);
}

void CPWL_NoteItem::SetDateTime(const CPWL_NoteDateTime& time, const QString& text)
{
    m_dtNote = time;
    // A supplied text replaces the built one. Otherwise the month comes first and the year is cut
    // to its last two digits without padding: 5 March 2024, 09:07:02 becomes "3/5/24 09:07:02",
    // and 2005 would show as 5.
    const QString shown = text.isEmpty()
        ? QString::asprintf("%d/%d/%d %02d:%02d:%02d", time.wMonth, time.wDay, time.wYear % 100,
              time.wHour, time.wMinute, time.wSecond)
        : text;
    if (m_pDateTime) {
        const float oldWidth = TextRect(m_pDateTime).width();
        m_pDateTime->SetText(shown);
        // The date is right-aligned and may limit its neighbors, so a new text width needs a new
        // layout; at equal width the old positions still hold.
        if (!IsFloatEqual(oldWidth, TextRect(m_pDateTime).width()))
            RePosChildWnd();
    }
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnDateTimeChanged(this);
}

void CPWL_NoteItem::SetContents(const QString& text)
{
    if (m_pContents)
        m_pContents->SetEditText(text);
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnContentsChanged(this);
}

void CPWL_NoteItem::SetRichContents(const QString& xhtml)
{
    if (m_pContents)
        m_pContents->SetEditRichText(xhtml);
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnContentsChanged(this);
}

void CPWL_NoteItem::SetReviewState(int state)
{
    if (!m_pReviewState)
        return;
    m_pReviewState->SetState(state);
    // A nonzero state takes 14 units at the left of an item's caption and moves the subject, so
    // setting it needs a full layout and not just a repaint.
    RePosChildWnd();
    InvalidateRect();
}

IPWL_NoteItem* CPWL_NoteItem::CreateReply()
{
    return CreateNoteItem();
}

std::int32_t CPWL_NoteItem::CountReplies() const
{
    // The edit is the first child and is not counted. The lower bound of 0 covers a container that
    // has no children yet.
    return m_pContents
        ? std::max<std::int32_t>(std::int32_t(m_pContents->GetChildren().size()) - 1, 0)
        : 0;
}

CPWL_NoteItem* CPWL_NoteItem::GetReplyItem(std::int32_t index) const
{
    // Reply 0 is child 1, behind the edit. With three children the valid indexes are 0 and 1;
    // others give null.
    if (!m_pContents || index < 0 || index + 1 >= std::int32_t(m_pContents->GetChildren().size()))
        return nullptr;
    return AsNoteItem(m_pContents->GetChildren()[size_t(index) + 1]);
}

IPWL_NoteItem* CPWL_NoteItem::GetReply(std::int32_t index) const
{
    return GetReplyItem(index);
}

// Accepts only a direct reply of this item: the pointer is compared with the existing replies, and
// an unknown or null one is ignored without being dereferenced.
void CPWL_NoteItem::DeleteReply(IPWL_NoteItem* reply)
{
    CPWL_NoteItem* found = nullptr;
    for (std::int32_t i = 0; reply && i < CountReplies(); ++i) {
        if (CPWL_NoteItem* item = GetReplyItem(i); item && item == reply)
            found = item;
    }
    if (!found || !m_pContents)
        return;
    // The order matters: focus is released first because it may lie inside the reply, then the
    // listener is told while the reply still exists, and only then is its window deleted.
    CPWL_Wnd::KillFocus();
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnReplyDeleting(found);
    m_pContents->DeleteReplyWindow(found);
}

void CPWL_NoteItem::SetFocus()
{
    SetNoteFocus(false);
}

void CPWL_NoteItem::SetSelection(std::int32_t start, std::int32_t end)
{
    if (CPWL_Note_Edit* edit = GetEdit())
        edit->SetSel(start, end);
}

// Without an edit both outputs keep the values the caller put in.
void CPWL_NoteItem::GetSelection(std::int32_t& start, std::int32_t& end) const
{
    if (CPWL_Note_Edit* edit = GetEdit())
        edit->GetSel(start, end);
}

// The window parent of a reply is the contents container, so the owning item is two levels up. The
// result is null for an item that is not nested in another.
IPWL_NoteItem* CPWL_NoteItem::GetParentItem() const
{
    CPWL_Wnd* parent = GetParentWindow();
    return parent ? AsNoteItem(parent->GetParentWindow()) : nullptr;
}

QString CPWL_NoteItem::GetAuthorText() const
{
    return m_sAuthor;
}

void CPWL_NoteItem::GetBackgroundColor(CPWL_WidgetColor& color) const
{
    color = CPWL_Wnd::GetBackgroundColor();
}

QString CPWL_NoteItem::GetContents() const
{
    return m_pContents ? m_pContents->GetEditText() : QString();
}

QString CPWL_NoteItem::GetRichContents() const
{
    CPWL_Note_Edit* edit = GetEdit();
    if (!edit || !edit->GetEditEngine())
        return {};
    QString xml;
    return edit->GetEditEngine()->GetRichTextXML(xml, nullptr, true);
}

QString CPWL_NoteItem::GetSubjectText() const
{
    return m_pSubject ? m_pSubject->GetText() : QString();
}

CPWL_Note_Edit* CPWL_NoteItem::GetEdit() const
{
    return m_pContents ? m_pContents->GetEdit() : nullptr;
}

bool CPWL_NoteItem::OnLButtonDown(const PWL_FloatPoint& point)
{
    // A press on the caption or border puts the focus in this item's edit. A press inside the
    // contents is left to the edit or reply under it, which would otherwise lose the focus to this
    // item.
    if (!m_pContents || !m_pContents->WndHitTest(m_pContents->ParentToChild(point)))
        SetNoteFocus(false);
    CPWL_Wnd::OnLButtonDown(point);
    return true;
}

bool CPWL_NoteItem::OnRButtonUp(const PWL_FloatPoint& point)
{
    // Inside the contents the click goes to the children, so a nested reply can open its own menu;
    // elsewhere the menu opens for this item.
    if (m_pContents && m_pContents->WndHitTest(m_pContents->ParentToChild(point)))
        return CPWL_Wnd::OnRButtonUp(point);
    SetNoteFocus(false);
    PopupNoteItemMenu(point);
    return true;
}

void CPWL_NoteItem::ToScreenPoint(
    const PWL_FloatPoint& point, std::int32_t& x, std::int32_t& y) const
{
    // Without a platform handler the result stays in device coordinates.
    ToDevicePoint(point, x, y);
    if (IPDE_PlatformHandler* handler = GetSystemHandler()) {
        int sx = x, sy = y;
        handler->ClientToScreen(GetAttachedHWnd(), sx, sy);
        x = sx;
        y = sy;
    }
}

void CPWL_NoteItem::PopupNoteItemMenu(const PWL_FloatPoint& point)
{
    IPWL_NoteNotify* notify = GetNoteNotify();
    if (!notify)
        return;
    std::int32_t x = 0, y = 0;
    ToScreenPoint(point, x, y);
    notify->OnItemMenu(this, x, y);
}

// Takes a point in the parent's coordinates and returns the deepest item under it: the contents
// are asked first, and this item answers only if no reply there was hit.
CPWL_NoteItem* CPWL_NoteItem::GetHitNoteItem(const PWL_FloatPoint& point)
{
    const PWL_FloatPoint p = ParentToChild(point);
    if (!WndHitTest(p))
        return nullptr;
    if (m_pContents) {
        if (CPWL_NoteItem* hit = m_pContents->GetHitNoteItem(p))
            return hit;
    }
    return this;
}

CPWL_NoteItem* CPWL_NoteItem::GetFocusedNoteItem() const
{
    CPWL_Wnd* focused = GetFocused();
    // Goes from the focused edit to its container and then to the item. The result depends on the
    // global focus, not on the item this is called on.
    if (!focused || focused->GetClassName() != "CPWL_Edit" || !focused->GetParentWindow())
        return nullptr;
    return AsNoteItem(focused->GetParentWindow()->GetParentWindow());
}

// Builds the subject from the root note's template. An index of -1 means the item's own position
// in its container; since the edit holds position 0, the first reply gets number 1.
void CPWL_NoteItem::ResetSubjectText(std::int32_t index)
{
    CPWL_Note* note = GetParentNote();
    if (!note)
        return;
    if (index == -1) {
        if (auto* list = dynamic_cast<CPWL_ListCtrl*>(GetParentWindow()))
            index = list->GetItemIndex(this);
    }
    const QString num = ReplyNumber(note->GetReplyString(), index);
    auto* parent = static_cast<CPWL_NoteItem*>(GetParentItem());
    QString parentAuthor;
    QString subject;
    // A reply to a reply uses the reply template and names its parent's author. An item directly
    // under the root uses the top-level template, with the parent author left empty.
    if (parent && parent->GetParentItem()) {
        subject = note->GetSubjectTemplate(false);
        parentAuthor = parent->GetAuthorText();
    } else {
        subject = note->GetSubjectTemplate(true);
    }
    subject.replace(QStringLiteral("<AUTHOR_NAME>"), GetAuthorText());
    subject.replace(QStringLiteral("<PARENT_AUTHOR_NAME>"), parentAuthor);
    subject.replace(QStringLiteral("<REPLY_NUM>"), num);
    // An empty result falls back to the bare number, so the caption is not left blank just because
    // no template is set.
    if (subject.isEmpty())
        subject = num;
    SetSubjectText(subject);
    RePosChildWnd();
}

CPWL_Note* CPWL_NoteItem::GetParentNote() const
{
    CPWL_NoteItem* root = AsNoteItem(const_cast<CPWL_NoteItem*>(this)->GetRootWnd());
    // The top-item test must come before the downcast, since a detached reply can be the root of
    // its own window tree without being a note.
    return root && root->IsTopItem() ? static_cast<CPWL_Note*>(root) : nullptr;
}

IPWL_NoteNotify* CPWL_NoteItem::GetNoteNotify() const
{
    CPWL_Note* note = GetParentNote();
    return note ? note->GetNotify(true) : nullptr;
}

// Adds a reply at the end of the contents. The listener hears of the creation before the subject
// and text are set, so it knows the item by the time their change notifications arrive.
CPWL_NoteItem* CPWL_NoteItem::CreateNoteItem()
{
    if (!m_pContents)
        return nullptr;
    PWL_CREATEPARAM cp = m_pContents->GetCreationParam();
    cp.pParentWnd = m_pContents;
    cp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_BACKGROUND | PWL_STYLE_VISIBLE;
    auto* item = new CPWL_NoteItem;
    item->Create(cp);
    if (IPWL_NoteNotify* notify = item->GetNoteNotify())
        notify->OnReplyCreated(item);
    // The new item is already among the children here, so the count less one is its position: with
    // the edit and one reply that is 1, the number a later lookup by -1 would give.
    item->ResetSubjectText(std::int32_t(m_pContents->GetChildren().size()) - 1);
    item->SetContents(QString());
    // Starts the upward path that stacks the new item and lets the root update its scroll range.
    m_pContents->OnNotify(item, PWL_MSG_CONTENTCHANGED, 0, 0);
    return item;
}

void CPWL_NoteItem::SetNoteFocus(bool caretAtEnd)
{
    if (m_pContents)
        m_pContents->SetEditFocus(caretAtEnd);
}

PWL_FloatRect CPWL_NoteItem::GetDateRect() const
{
    return m_pDateTime ? m_pDateTime->GetWindowRect() : PWL_FloatRect();
}

// Reading is on when PES_NOREAD is absent. The setting is applied to this item's edit and then to
// all nested replies.
void CPWL_NoteItem::EnableRead(bool enable)
{
    if (CPWL_Note_Edit* edit = GetEdit()) {
        if (enable)
            edit->RemoveFlag(PES_NOREAD);
        else
            edit->AddFlag(PES_NOREAD);
    }
    if (!m_pContents)
        return;
    for (CPWL_Wnd* child : m_pContents->GetChildren()) {
        if (CPWL_NoteItem* item = AsNoteItem(child))
            item->EnableRead(enable);
    }
}

void CPWL_NoteItem::UpdateModifiable()
{
    CPWL_Note* note = GetParentNote();
    // Asks for the interface even while notifications are switched off, because this is a
    // permission query and not an event. With no interface the item cannot be modified.
    IPWL_NoteNotify* notify = note ? note->GetNotify(false) : nullptr;
    m_bAllowModify = notify && notify->CanModify(this) != 0;
    if (m_pContents)
        m_pContents->EnableModify(m_bAllowModify);
}

void CPWL_NoteItem::OnContentsChanged()
{
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnContentsChanged(this);
}

// ---- CPWL_Note

CPWL_Note::CPWL_Note(void* popupNote, IPWL_NoteNotify* notify, IPWL_NoteHandler* handler)
    : m_pNoteNotify(notify)
    , m_pPopupNote(popupNote)
    , m_pNoteHandler(handler)
{}

CPWL_Note::~CPWL_Note() = default;

// The base call comes first and creates the contents, subject and date, which the note's own
// layout also places.
void CPWL_Note::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    CPWL_NoteItem::CreateChildWnd(cp);
    const CPWL_WidgetColor caption = CaptionColorFor(cp.sBackgroundColor);
    m_pAuthor = CreatePart<CPWL_Label>(cp, this, 0x84000024, &caption);

    PWL_CREATEPARAM bcp = cp;
    bcp.pParentWnd = this;
    bcp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_BORDER | PWL_STYLE_VISIBLE;
    bcp.nBorderStyle = PBS_BEVELED;
    bcp.dwBorderWidth = 2;
    bcp.sTextColor = caption;
    m_pCloseBox = new CPWL_Note_CloseBox;
    m_pCloseBox->Create(bcp);

    m_pIcon = CreatePart<CPWL_Note_Icon>(cp, this, 0x84000000);
    m_pOptions = CreatePart<CPWL_Note_Options>(cp, this, 0x84000000, &caption);

    PWL_CREATEPARAM gcp = cp;
    gcp.eCursorType = 1;
    m_pLBBox = CreatePart<CPWL_Note_LBBox>(gcp, this, 0x84000000, &caption);
    gcp.eCursorType = 2;
    m_pRBBox = CreatePart<CPWL_Note_RBBox>(gcp, this, 0x84000000, &caption);

    PWL_CREATEPARAM scp = cp;
    scp.pParentWnd = this;
    scp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_BACKGROUND | PWL_STYLE_VISIBLE;
    scp.sBackgroundColor = kContentsBackground;
    // The bar belongs to the note and not to the contents container, so it stays in place while
    // the contents scroll.
    m_pContentsBar = new CPWL_ScrollBar(SBT_VSCROLL);
    m_pContentsBar->Create(scp);
}

void CPWL_Note::SetBackgroundColor(const CPWL_WidgetColor& color)
{
    CPWL_NoteItem::SetBackgroundColor(color);
    const CPWL_WidgetColor caption = CaptionColorFor(color);
    for (CPWL_Wnd* wnd :
        std::initializer_list<CPWL_Wnd*> {m_pCloseBox, m_pAuthor, m_pOptions, m_pLBBox, m_pRBBox}) {
        if (wnd)
            wnd->SetTextColor(caption);
    }
}

void CPWL_Note::SetSubjectText(const QString& text)
{
    CPWL_NoteItem::SetSubjectText(text);
    RePosNoteChildren();
}

// The root shows its author in a separate label. Its direct replies need no new subject, because
// the top-level template gets an empty parent author.
void CPWL_Note::SetAuthorText(const QString& text)
{
    if (m_pAuthor) {
        m_pAuthor->SetText(text);
        RePosNoteChildren();
    }
    if (IPWL_NoteNotify* notify = GetNoteNotify())
        notify->OnAuthorChanged(this);
}

QString CPWL_Note::GetAuthorText() const
{
    return m_pAuthor ? m_pAuthor->GetText() : QString();
}

// Event senders pass true and get null while notifications are disabled; passing false returns the
// interface regardless of that switch.
IPWL_NoteNotify* CPWL_Note::GetNotify(bool onlyEnabled) const
{
    return onlyEnabled && !m_bEnableNotify ? nullptr : m_pNoteNotify;
}

// The top-level template serves direct replies to the note, the other one deeper replies. Existing
// subjects change only when ResetSubjectText next runs for them.
void CPWL_Note::SetSubjectTemplate(const QString& text, bool topLevel)
{
    (topLevel ? m_sTopSubjectTemplate : m_sReplySubjectTemplate) = text;
}

QString CPWL_Note::GetSubjectTemplate(bool topLevel) const
{
    return topLevel ? m_sTopSubjectTemplate : m_sReplySubjectTemplate;
}

void CPWL_Note::SetIconType(std::int32_t icon)
{
    if (m_pIcon)
        m_pIcon->SetIconType(icon);
}

void CPWL_Note::SetOptionsText(const QString& text)
{
    if (m_pOptions)
        m_pOptions->SetText(text);
    RePosNoteChildren();
}

void CPWL_Note::UpdateModifiable()
{
    IPWL_NoteNotify* notify = GetNotify(true);
    const bool allow = notify && notify->CanModify(this) != 0;
    if (m_pContents)
        m_pContents->EnableModify(allow);
}

// Walks the whole reply tree with an explicit stack instead of recursion and compares addresses
// only, so the pointer passed in is not dereferenced. The note itself counts as contained.
bool CPWL_Note::ContainsNoteItem(const IPWL_NoteItem* item) const
{
    if (!item)
        return false;
    std::vector<const CPWL_NoteItem*> stack {this};
    while (!stack.empty()) {
        const CPWL_NoteItem* current = stack.back();
        stack.pop_back();
        if (current == item)
            return true;
        for (std::int32_t i = 0; i < current->CountReplies(); ++i)
            if (const IPWL_NoteItem* reply = current->GetReply(i))
                stack.push_back(static_cast<const CPWL_NoteItem*>(reply));
    }
    return false;
}

IPWL_NoteItem* CPWL_Note::CreateNoteItemAsReply()
{
    return CreateNoteItem();
}

int CPWL_Note::NoteHitTest(const PWL_FloatPoint& point) const
{
    auto hit = [&point](const CPWL_Wnd* wnd) {
        return wnd && wnd->WndHitTest(wnd->ParentToChild(point));
    };
    if (hit(m_pSubject) || hit(m_pDateTime) || hit(m_pAuthor) || hit(m_pIcon))
        return PWL_NOTE_HIT_CAPTION;
    if (hit(m_pContents) || hit(m_pContentsBar))
        return PWL_NOTE_HIT_TEXT;
    if (hit(m_pCloseBox))
        return PWL_NOTE_HIT_CLOSE;
    if (hit(m_pLBBox))
        return PWL_NOTE_HIT_LBBOX;
    if (hit(m_pRBBox))
        return PWL_NOTE_HIT_RBBOX;
    if (hit(m_pOptions))
        return PWL_NOTE_HIT_OPTIONS;
    // Points over no listed part, such as the gaps between parts or the review state, count as
    // caption.
    return PWL_NOTE_HIT_CAPTION;
}

void CPWL_Note::RePosNoteChildren()
{
    // The flag stops a nested call from starting a second layout while parts are still being
    // moved. It must be cleared on every way out after it is set.
    if (m_bResizing || !IsValid())
        return;
    m_bResizing = true;
    const PWL_FloatRect c = GetClientRect();

    const PWL_FloatRect icon {c.x0, c.y1 - 2 - 14, c.x0 + 14, c.y1 - 2};
    FitChild(m_pIcon, icon);

    const PWL_FloatRect close {c.x1 - 1 - 14, c.y1 - 1 - 14, c.x1 - 1, c.y1 - 1};
    FitChild(m_pCloseBox, close);

    const PWL_FloatRect dateText = TextRect(m_pDateTime);
    PWL_FloatRect date;
    date.x1 = close.x0 - 2;
    // The date gets its space first, between icon and close box, and the subject is cut to end 1
    // unit before it. In a client area 200 wide, a date text 80 wide spans 102 to 183, and a
    // subject text 60 wide spans 16 to 77.
    date.x0 = std::max(date.x1 - (dateText.width() + 1), icon.x1 + 1);
    date.y1 = c.y1 - 2;
    date.y0 = date.y1 - dateText.height();
    FitChild(m_pDateTime, date);

    const PWL_FloatRect subjectText = TextRect(m_pSubject);
    PWL_FloatRect subject;
    subject.x0 = icon.x1 + 2;
    subject.x1 = std::min(subject.x0 + subjectText.width() + 1, date.x0 - 1);
    subject.y1 = c.y1 - 2;
    subject.y0 = subject.y1 - subjectText.height();
    FitChild(m_pSubject, subject);

    const PWL_FloatRect optionsContent =
        m_pOptions ? m_pOptions->GetContentRect() : PWL_FloatRect();
    PWL_FloatRect options;
    options.x1 = c.x1;
    // Options and author share the second row. The options are placed first from the right edge,
    // and the author gets what remains.
    options.x0 = std::max(c.x1 - optionsContent.width(), icon.x1 + 1);
    options.y1 = subject.y0 - 4;
    options.y0 = options.y1 - optionsContent.height();
    FitChild(m_pOptions, options);

    if (m_pReviewState) {
        if (m_pReviewState->GetState() != 0) {
            const float top = icon.y0 - 4;
            FitChild(m_pReviewState, {c.x0, top - 14, c.x0 + 14, top});
        } else {
            m_pReviewState->SetVisible(false);
        }
    }

    const PWL_FloatRect authorText = TextRect(m_pAuthor);
    PWL_FloatRect author;
    author.x0 = subject.x0;
    author.x1 = std::min(author.x0 + authorText.width() + 1, options.x0 - 1);
    author.y1 = subject.y0 - 4;
    author.y0 = author.y1 - authorText.height();
    FitChild(m_pAuthor, author);

    FitChild(m_pLBBox, {c.x0, c.y0, c.x0 + 7, c.y0 + 7});
    FitChild(m_pRBBox, {c.x1 - 7, c.y0, c.x1, c.y0 + 7});

    const bool barShown = m_pContentsBar && m_pContentsBar->IsVisible();
    // The top follows the author's lower edge, so a taller caption shrinks the contents. A visible
    // bar takes 12 units at the right: in a client area 200 wide the contents end at 185 instead
    // of 197.
    const PWL_FloatRect contents {
        c.x0 + 3, c.y0 + 14, c.x1 - 3 - (barShown ? 12.0f : 0.0f), author.y0 - 3};
    if (m_pContents) {
        m_pContents->Move(contents, false, false);
        m_pContents->SetVisible(RectContainsRect(c, contents));
    }
    if (m_pContentsBar)
        m_pContentsBar->Move({c.x1 - 3 - 12, contents.y0, c.x1 - 3, contents.y1}, true, false);

    m_rcCaption = {c.x0, contents.y1, c.x1, c.y1};
    m_bResizing = false;
}

void CPWL_Note::RePosChildWnd()
{
    RePosNoteChildren();
    if (!m_pContents)
        return;
    // The contents are laid out before ResetScrollBar so that it compares current heights, and
    // again afterwards because the bar changes their width. The content change that follows then
    // sends the final range to the bar.
    m_pContents->OnNotify(this, PWL_MSG_RELAYOUT, 0, 0);
    ResetScrollBar();
    m_pContents->OnNotify(this, PWL_MSG_RELAYOUT, 0, 0);
    OnNotify(this, PWL_MSG_CONTENTCHANGED, 0, 0);
    if (CPWL_Wnd* focused = GetFocused(); focused && focused->GetClassName() == "CPWL_Edit") {
        auto* edit = static_cast<CPWL_EditCtrl*>(focused);
        // Setting the caret to its present place makes the edit work out its position again after
        // the layout has moved it.
        edit->SetCaret(edit->GetCaret());
    }
}

bool CPWL_Note::IsContentTooTall() const
{
    if (!m_pContents)
        return false;
    return m_pContents->GetContentRect().height() > m_pContents->GetClientRect().height();
}

// Returns true only if the bar's visibility really changed. The contents then have a new width and
// a scroll position of 0, which SetScrollPos only stores, so the caller must send a relayout.
bool CPWL_Note::ResetScrollBar()
{
    if (!m_pContentsBar || !m_pContents)
        return false;
    const bool show = IsContentTooTall();
    if (m_pContentsBar->IsVisible() == show)
        return false;
    m_pContentsBar->SetVisible(show);
    // Visibility is read back because the request to show the bar may not take effect; the
    // contents then keep their full width.
    if (show && !m_pContentsBar->IsVisible())
        return false;
    m_pContentsBar->InvalidateRect();
    const PWL_FloatRect c = GetClientRect();
    PWL_FloatRect r = m_pContents->GetWindowRect();
    r.x1 = c.x1 - 3 - (show ? 12.0f : 0.0f);
    m_pContents->Move(r, true, true);
    m_pContents->SetScrollPos({0, 0});
    m_pContents->InvalidateRect();
    return true;
}

void CPWL_Note::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (msg) {
    // The note links bar and contents: position changes go to the bar, scroll requests go to the
    // contents.
    case PWL_MSG_SETSCROLLPOS:
        if (m_pContentsBar)
            m_pContentsBar->OnNotify(this, msg, wParam, lParam);
        break;
    case PWL_MSG_SCROLLWINDOW:
        if (m_pContents)
            m_pContents->OnNotify(this, msg, wParam, lParam);
        break;
    case PWL_MSG_SETCARET: {
        if (!IsValid() || !wParam || !m_pContents)
            break;
        const auto* info = reinterpret_cast<const CPWL_CaretInfo*>(wParam);
        const PWL_FloatRect client = m_pContents->GetClientRect();
        float y = 0;
        // Scrolls just far enough to show the caret. Above the view, its head becomes the new top;
        // below it, its foot becomes the new bottom: with a client height of 80 and the foot at
        // content -150, the position becomes -70. A caret within the view changes nothing.
        if (info->ptHead.y > client.y1)
            y = m_pContents->ClientToContent(info->ptHead).y;
        else if (info->ptFoot.y < client.y0)
            y = m_pContents->ClientToContent(info->ptFoot).y + client.height();
        else
            break;
        m_pContents->OnNotify(
            this, PWL_MSG_SCROLLWINDOW, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
        if (m_pContentsBar)
            m_pContentsBar->OnNotify(
                this, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
        break;
    }
    case PWL_MSG_CONTENTCHANGED: {
        if (!m_pContents)
            break;
        const PWL_FloatRect content = m_pContents->GetContentRect();
        const float plate = m_pContents->GetClientRect().height();
        const CPWL_ScrollInfo info {content.y0, content.y1, plate, plate, 13.0f};
        // A range equal to the one last sent to the bar needs no scroll work, only a repaint.
        if (SameScrollInfo(info, m_OldScrollInfo)) {
            m_pContents->InvalidateRect();
            break;
        }
        // Showing the bar narrows the text and can make it taller, while hiding it does the
        // reverse, so a borderline note could switch back and forth without end. lParam counts the
        // repeats, and after three the bar is left as it is.
        if (lParam < 3 && ResetScrollBar()) {
            m_pContents->OnNotify(this, PWL_MSG_RELAYOUT, 0, 0);
            OnNotify(this, PWL_MSG_CONTENTCHANGED, 0, lParam + 1);
            m_pContents->InvalidateRect();
            break;
        }
        if (m_pContentsBar && m_pContentsBar->IsVisible()) {
            m_pContentsBar->OnNotify(
                this, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
            m_OldScrollInfo = info;
            const float old = m_pContents->GetScrollPos().y;
            // Shrinking content can leave the position past the new end. With content from -200 to
            // 0 and a plate of 80, an old position of -220 moves to -120. Bar and contents both
            // get the new value so that they stay in step.
            float y = std::min(old, info.fContentMax);
            y = std::max(y, info.fContentMin + info.fPlateWidth);
            y = std::max(y, info.fContentMin);
            if (y != old) {
                m_pContentsBar->OnNotify(
                    this, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
                m_pContentsBar->InvalidateRect();
                m_pContents->OnNotify(
                    this, PWL_MSG_SCROLLWINDOW, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
            }
        }
        m_pContents->InvalidateRect();
        break;
    }
    default:
        CPWL_NoteItem::OnNotify(child, msg, wParam, lParam);
        break;
    }
}

bool CPWL_Note::OnLButtonDown(const PWL_FloatPoint& point)
{
    IPWL_NoteNotify* notify = GetNotify(true);
    if (m_pOptions && notify && m_pOptions->WndHitTest(m_pOptions->ParentToChild(point))) {
        std::int32_t x = 0, y = 0;
        ToScreenPoint(point, x, y);
        // Focus is released before the menu opens, so no edit in the note still holds it while the
        // listener handles the menu.
        CPWL_Wnd::KillFocus();
        notify->OnOptionsMenu(x, y);
        return true;
    }
    // Goes straight to the window base and skips the item's version, so a press on the note's
    // caption does not move the focus into its text.
    return CPWL_Wnd::OnLButtonDown(point);
}

bool CPWL_Note::OnRButtonUp(const PWL_FloatPoint& point)
{
    // Also skips the item's version, so a right click on the note's caption does not open the item
    // menu.
    return CPWL_Wnd::OnRButtonUp(point);
}

// Moves a fixed 30 units per event; only the sign of the delta counts. Returns false when all the
// content fits or the position is already at its limit, so the caller can tell that nothing
// scrolled.
bool CPWL_Note::OnMouseWheel(short delta, const PWL_FloatPoint& point)
{
    (void)point;
    if (!m_pContents || !IsContentTooTall())
        return false;
    const float old = m_pContents->GetScrollPos().y;
    float y = m_pContents->WheelScrollPos(delta, kNoteWheelStep);
    if (y == old)
        return false;
    m_pContents->OnNotify(this, PWL_MSG_RELAYOUT, 0, 0);
    m_pContents->OnNotify(
        this, PWL_MSG_SCROLLWINDOW, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
    if (m_pContentsBar)
        m_pContentsBar->OnNotify(
            this, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
    return true;
}
