/*
 * Puts a list control into a window, with a scroll bar kept in step and a filler told of selection
 * changes. Input goes to the control, which keeps the rows and the selection; keys, characters,
 * the wheel and button release then report through OnNotifySelChanged. In the other direction the
 * control calls a notifier object, which turns its scroll and repaint events into window messages.
 * The notifier lives from OnCreated to OnDestroy, while the control lasts as long as the window
 * object.
 */
#include "widgets/list_box.h"

#include "richtext/edit.h"
#include "richtext/edit_draw.h"
#include "richtext/factories.h"
#include "widgets/device_draw.h"
#include "widgets/edit.h"
#include "widgets/edit_app_stream.h"
#include "widgets/edit_ctrl.h"
#include "widgets/font_map.h"
#include "widgets/scroll_bar.h"

using qx::widgets::StreamText;

namespace {

// Opaque ARGB. The appearance stream repeats it as fractions: 0x33 is 51, and 51/255 is 0.2; 0x71
// is 113, and 113/255 is about 0.4431373. Change both together, or the screen and the stream will
// differ.
constexpr std::uint32_t kSelectedRowColor = 0xFF003371;

// Whether the item lies at least partly inside the plate.
bool InPlate(const PWL_FloatRect& item, const PWL_FloatRect& plate)
{
    // Only the vertical extent counts, and touching edges pass: a row from 0 to 10 is kept for a
    // plate from 10 to 50.
    return !(item.y0 > plate.y1 || item.y1 < plate.y0);
}

// The text origin of a row is its left edge and vertical middle, so a row from 100 to 120 gives y
// 110.
PWL_FloatPoint ItemOffset(const PWL_FloatRect& item)
{
    return {item.x0, (item.y1 + item.y0) * 0.5f};
}

}  // namespace

// ---- CPWL_List_Notify

void CPWL_List_Notify::OnSetScrollInfoY(float plateMin, float plateMax, float contentMin,
    float contentMax, float smallStep, float bigStep)
{
    // The record takes the big step before the small one, the reverse of the parameters. It lives
    // on the stack and travels as an integer, so a receiver must read it during the call and not
    // keep the pointer.
    CPWL_ScrollInfo info {contentMin, contentMax, plateMax - plateMin, bigStep, smallStep};
    m_pList->OnNotify(
        m_pList, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
    CPWL_ScrollBar* bar = m_pList->GetVScrollBar();
    if (!bar)
        return;
    // The bar shows only when the content is taller than the plate: 200 over 150 shows it, 150
    // over 150 does not.
    const bool show = IsFloatBigger(contentMax - contentMin, info.fPlateWidth);
    // Showing or hiding the bar changes the room for the rows, hence the new layout. Testing for a
    // real change keeps the layout from running again on every scroll update.
    if (bar->IsVisible() != show) {
        bar->SetVisible(show);
        m_pList->RePosChildWnd();
    }
}

void CPWL_List_Notify::OnSetScrollPosY(float y)
{
    // The message carries the address of the parameter, valid only until this call returns.
    m_pList->OnNotify(
        m_pList, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
}

void CPWL_List_Notify::OnInvalidateRect(const CFX_FloatRect* rect)
{
    m_pList->InvalidateRect(rect);
}

// ---- CPWL_ListBox

CPWL_ListBox::CPWL_ListBox()
    : m_pList(CreateListCtrl())
{}

CPWL_ListBox::~CPWL_ListBox()
{
    // The control must let go of the notifier before it is deleted, or it could call a dead
    // object. After OnDestroy the pointer is already null and the delete does nothing.
    if (m_pList)
        m_pList->SetNotify(nullptr);
    delete m_pListNotify;
    DeleteListCtrl(m_pList);
}

QByteArray CPWL_ListBox::GetClassName() const
{
    return QByteArrayLiteral("CPWL_ListBox");
}

void CPWL_ListBox::OnCreated()
{
    if (!m_pList)
        return;
    // Frees the notifier of an earlier creation, so creating the window twice does not leak one.
    delete m_pListNotify;
    const PWL_CREATEPARAM cp = GetCreationParam();
    m_pList->SetFontMap(cp.pFontMap, cp.nFontIndex);
    m_pListNotify = new CPWL_List_Notify(this);
    m_pList->SetNotify(m_pListNotify);
    m_bHoverSel = HasFlag(PLBS_HOVERSEL);
    m_pList->SetMultipleSel(HasFlag(PLBS_MULTIPLESEL));
    m_pList->SetFontSize(cp.fFontSize);
    const bool rtl = HasFlag(PWL_STYLE_RTL);
    m_pList->SetItemsAlignment(rtl ? 2 : 0);
    m_pList->SetItemsDirectionRTL(rtl ? 1 : 0, true, false);
}

void CPWL_ListBox::OnDestroy()
{
    if (m_pList)
        m_pList->SetNotify(nullptr);
    delete m_pListNotify;
    // Cleared because the destructor deletes the same pointer again.
    m_pListNotify = nullptr;
}

void CPWL_ListBox::RePosChildWnd()
{
    CPWL_Wnd::RePosChildWnd();
    // The plate is the area within the borders, not the client rectangle, so wide rows can reach
    // under the scroll bar.
    if (m_pList)
        m_pList->SetPlateRect(GetListRect());
}

// Vertical scroll messages run both ways: range and position go from the list to the bar, and
// SCROLLWINDOW brings the bar's new position back to the list. For that one lParam is the address
// of a float, and zero is ignored. Messages with another wParam get the base handling only.
void CPWL_ListBox::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    CPWL_Wnd::OnNotify(child, msg, wParam, lParam);
    if (wParam != SBT_VSCROLL)
        return;
    switch (msg) {
    case PWL_MSG_SETSCROLLINFO:
    case PWL_MSG_SETSCROLLPOS:
        if (CPWL_ScrollBar* bar = GetVScrollBar())
            bar->OnNotify(child, msg, wParam, lParam);
        break;
    case PWL_MSG_SCROLLWINDOW:
        if (m_pList && lParam)
            m_pList->SetScrollPos({0, *reinterpret_cast<const float*>(lParam)});
        break;
    default:
        break;
    }
}

// Needs a list control: there is no null test here, and OnKeyDown makes it before calling. A false
// result means the key is not a navigation key and nothing moved.
bool CPWL_ListBox::MoveByKey(std::uint32_t key)
{
    const bool shift = IsShiftKeyDown();
    const bool ctrl = IsCtrlKeyDown();
    switch (key) {
    case PWL_VK_END:
        m_pList->OnVK_End(shift, ctrl);
        return true;
    case PWL_VK_HOME:
        m_pList->OnVK_Home(shift, ctrl);
        return true;
    case PWL_VK_LEFT:
        m_pList->OnVK_Left(shift, ctrl);
        return true;
    case PWL_VK_UP:
        m_pList->OnVK_Up(shift, ctrl);
        return true;
    case PWL_VK_RIGHT:
        m_pList->OnVK_Right(shift, ctrl);
        return true;
    case PWL_VK_DOWN:
        m_pList->OnVK_Down(shift, ctrl);
        return true;
    default:
        return false;
    }
}

bool CPWL_ListBox::OnKeyDown(std::uint32_t key)
{
    CPWL_Wnd::OnKeyDown(key);
    // Keys that move nothing are left unhandled, and the filler hears nothing of them.
    if (!m_pList || !MoveByKey(key))
        return false;
    bool exit = false;
    OnNotifySelChanged(true, exit);
    return true;
}

bool CPWL_ListBox::OnChar(std::uint32_t ch)
{
    CPWL_Wnd::OnChar(ch);
    if (!m_pList || !m_pList->OnChar(char16_t(ch), IsShiftKeyDown(), IsCtrlKeyDown()))
        return false;
    bool exit = false;
    OnNotifySelChanged(true, exit);
    return true;
}

bool CPWL_ListBox::OnLButtonDown(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonDown(point);
    if (m_pList && ClientHitTest(point)) {
        m_bMouseDown = true;
        SetFocus();
        // Capture keeps the moves and the release coming here when the pointer leaves the window
        // during a drag.
        SetCapture();
        m_pList->OnMouseDown(point, IsShiftKeyDown(), IsCtrlKeyDown());
    }
    return true;
}

bool CPWL_ListBox::OnMouseMove(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnMouseMove(point);
    if (!m_pList)
        return true;
    // Hover selection works without a pressed button and selects only inside the client.
    if (m_bHoverSel && !IsOnMousePath(this) && ClientHitTest(point))
        m_pList->Select(m_pList->GetItemIndex(point));
    // A drag has no hit test, so the list also gets points outside the client.
    if (m_bMouseDown)
        m_pList->OnMouseMove(point, IsShiftKeyDown(), IsCtrlKeyDown());
    return true;
}

bool CPWL_ListBox::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonUp(point);
    // The drag is ended before the filler is told, so its handlers find capture released and the
    // flag cleared.
    if (m_bMouseDown) {
        ReleaseCapture();
        m_bMouseDown = false;
    }
    bool exit = false;
    OnNotifySelChanged(false, exit);
    return true;
}

bool CPWL_ListBox::OnMouseWheel(short delta, const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnMouseWheel(delta, point);
    if (!m_pList)
        return false;
    // The wheel moves the selection by one row per event instead of scrolling the view; the size
    // of delta plays no part, only its sign.
    if (delta < 0)
        m_pList->OnVK_Down(IsShiftKeyDown(), IsCtrlKeyDown());
    else
        m_pList->OnVK_Up(IsShiftKeyDown(), IsCtrlKeyDown());
    bool exit = false;
    OnNotifySelChanged(false, exit);
    return true;
}

// Tells the filler in two steps around the update of m_nSelectIndex, so during the first step that
// field still holds the previous selection. If the first step sets exit, the method returns
// without touching a member, and the second step is skipped.
void CPWL_ListBox::OnNotifySelChanged(bool keyDown, bool& exit)
{
    if (!m_pFillerNotify)
        return;
    QString change = GetText();
    QString changeEx;
    bool accept = true;
    m_pFillerNotify->OnBeforeKeyStroke(false, GetAttachedData(), 0, change, changeEx, 0,
        std::int32_t(change.size()), keyDown, accept, exit);
    if (exit)
        return;
    m_nSelectIndex = m_pList ? m_pList->GetSelect() : -1;
    m_pFillerNotify->OnAfterKeyStroke(false, GetAttachedData(), exit);
}

PWL_FloatRect CPWL_ListBox::GetFocusRect() const
{
    // With multiple selection the focus belongs to the caret row, which need not be selected, so
    // that row's visible part is framed instead of the base rectangle.
    if (m_pList && m_pList->IsMultipleSel())
        return m_pList->GetItemRect(m_pList->GetCaret()).intersected(GetClientRect());
    return CPWL_Wnd::GetFocusRect();
}

float CPWL_ListBox::GetFontSize() const
{
    return m_pList ? m_pList->GetFontSize() : 0.0f;
}

void CPWL_ListBox::SetFontSize(float size)
{
    if (m_pList)
        m_pList->SetFontSize(size);
}

QString CPWL_ListBox::GetHintText(const PWL_FloatPoint& point)
{
    if (!m_pList)
        return {};
    IFX_Edit* edit = m_pList->GetItemEdit(m_pList->GetItemIndex(point));
    // A hint appears only for text too wide to be read in full: 120 wide in a client of 100 gives
    // the text, 80 gives nothing.
    if (edit && edit->GetContentRect().width() > GetClientRect().width())
        return edit->GetText();
    return {};
}

QString CPWL_ListBox::GetText() const
{
    return m_pList ? m_pList->GetText() : QString();
}

void CPWL_ListBox::AddString(const QString& text)
{
    if (m_pList)
        m_pList->AddString(text);
}

std::int32_t CPWL_ListBox::GetCount() const
{
    return m_pList ? m_pList->GetCount() : 0;
}

std::int32_t CPWL_ListBox::GetCurSel() const
{
    return m_pList ? m_pList->GetSelect() : -1;
}

bool CPWL_ListBox::IsItemSelected(std::int32_t index) const
{
    return m_pList && m_pList->IsItemSelected(index);
}

void CPWL_ListBox::Select(std::int32_t index)
{
    if (!m_pList)
        return;
    m_pList->Select(index);
    // The index is stored as given, and the filler is not told; only user input reports a change.
    m_nSelectIndex = index;
}

void CPWL_ListBox::SetCaret(std::int32_t index)
{
    if (m_pList)
        m_pList->SetCaret(index);
}

void CPWL_ListBox::ScrollToListItem(std::int32_t index)
{
    if (m_pList)
        m_pList->ScrollToListItem(index);
}

void CPWL_ListBox::SetTopVisibleIndex(std::int32_t index)
{
    if (m_pList)
        m_pList->SetTopItem(index);
}

// Not a plain getter: it first scrolls the first selected row into view, so the answer can differ
// from the top row before the call.
std::int32_t CPWL_ListBox::GetTopVisibleIndex()
{
    if (!m_pList)
        return -1;
    m_pList->ScrollToListItem(m_pList->GetFirstSelected());
    return m_pList->GetTopItem();
}

PWL_FloatRect CPWL_ListBox::GetContentRect() const
{
    return m_pList ? m_pList->GetContentRect() : PWL_FloatRect();
}

float CPWL_ListBox::GetFirstHeight() const
{
    return m_pList ? m_pList->GetFirstHeight() : 0.0f;
}

PWL_FloatRect CPWL_ListBox::GetListRect() const
{
    // Both borders come off: widths 1 and 1 deflate the window by 2. The scroll bar's width is not
    // taken off.
    return DeflateFloatRect(GetWindowRect(), float(GetBorderWidth() + GetInnerBorderWidth()));
}

// ---- drawing

void CPWL_ListBox::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    CPWL_Wnd::DrawThisAppearance(device, user2Device);
    if (!m_pList)
        return;
    const PWL_FloatRect plate = m_pList->GetPlateRect();
    const PWL_FloatRect list = GetListRect();
    const PWL_FloatRect client = GetClientRect();
    for (std::int32_t i = 0, n = m_pList->GetCount(); i < n; ++i) {
        PWL_FloatRect item = m_pList->GetItemRect(i);
        if (!InPlate(item, plate))
            continue;
        // Must be taken before the row is clipped below. A row from 90 to 110 has its middle at
        // 100; cut to 90 to 100 it would give 95 and shift the text.
        const PWL_FloatPoint offset = ItemOffset(item);
        IFX_Edit* edit = m_pList->GetItemEdit(i);
        if (!edit)
            continue;
        // An item wider than the client may run under the scroll bar.
        item = item.intersected(edit->GetContentRect().width() > client.width() ? list : client);
        // The clipped rectangle limits only the highlight; the text is clipped to the list area in
        // both branches. Selected text is white with a fully transparent stroke.
        if (m_pList->IsItemSelected(i)) {
            DrawFillRect(device, user2Device, item, kSelectedRowColor);
            DrawEditContent(device, user2Device, edit, 0xFFFFFFFF, 0, list, offset, nullptr);
        } else {
            DrawEditContent(device, user2Device, edit, ColorToARGB(GetTextColor(), 255),
                ColorToARGB(GetTextStrokeColor(), 255), list, offset, nullptr);
        }
    }
}

void CPWL_ListBox::GetThisAppearanceStream(QByteArray& buffer)
{
    CPWL_Wnd::GetThisAppearanceStream(buffer);
    if (!m_pList)
        return;
    const PWL_FloatRect plate = m_pList->GetPlateRect();
    // Rows are gathered apart, so that a list with no row to show adds no empty marked-content
    // block.
    QByteArray items;
    for (std::int32_t i = 0, n = m_pList->GetCount(); i < n; ++i) {
        const PWL_FloatRect item = m_pList->GetItemRect(i);
        if (!InPlate(item, plate))
            continue;
        IFX_Edit* edit = m_pList->GetItemEdit(i);
        if (!edit)
            continue;
        if (m_pList->IsItemSelected(i)) {
            // The fill comes before the text, which would otherwise be covered. The row is not
            // clipped here, because the clip written below covers all rows at once.
            items +=
                GetRectFillAppStream(item, CPWL_WidgetColor(COLORTYPE_RGB, 0, 0.2f, 0.4431373f));
            items +=
                GetEditTextBlock(edit, ItemOffset(item), CPWL_WidgetColor(COLORTYPE_RGB, 1, 1, 1));
        } else {
            items += GetEditTextBlock(edit, ItemOffset(item), GetTextColor());
        }
    }
    if (items.isEmpty())
        return;
    const PWL_FloatRect client = GetClientRect();
    StreamText out;
    // The /Tx marks enclose the field's variable text, and q and Q confine the clip to it, so
    // whatever is appended to the buffer later is not cut.
    out << "/Tx BMC\nq\n"
        << client.x0 << " " << client.y0 << " " << client.width() << " " << client.height()
        << " re W n\n"
        << items << "Q\nEMC\n";
    buffer += out.bytes();
}
