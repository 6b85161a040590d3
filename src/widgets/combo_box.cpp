/*
 * Builds a combo box from three child windows: an edit, a drop button and a list. The children
 * report presses and releases through OnNotify, which opens or closes the popup or copies the
 * list's choice into the edit. To open, SetPopup asks the filler-notify object for a side and a
 * height, saves the closed rectangle and enlarges the combo's own window; RePosChildWnd uses that
 * saved rectangle to keep the edit and button in place and give the list the added room. Keys go
 * to the list or the edit depending on whether custom text is allowed.
 */
#include "widgets/combo_box.h"

#include "widgets/device_draw.h"

namespace {

// A point as a child message's lParam: x truncated to 16 bits low, y high.
std::intptr_t PackPoint(const PWL_FloatPoint& point)
{
    // The cast through 16 unsigned bits keeps a negative x from spilling into y's half: (10.7,
    // -2.3) becomes 10 and -2, packed as 0xFFFE000A. Both coordinates must fit a signed 16-bit
    // integer.
    return std::intptr_t(std::uint32_t(std::uint16_t(std::int16_t(point.x))) |
        (std::uint32_t(std::uint16_t(std::int16_t(point.y))) << 16));
}

// Base style bits of the three children. The edit and the list get further flags when they are
// created; the button uses its value unchanged.
constexpr std::uint32_t kEditStyle = 0xC4000A80;
constexpr std::uint32_t kButtonStyle = 0xE4000000;
constexpr std::uint32_t kListStyle = 0xE8000008;

}  // namespace

// ---- CPWL_CBButton

bool CPWL_CBButton::OnLButtonDown(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonDown(point);
    SetCapture();
    // The parent is told at the press, so the popup opens or closes before the mouse button is let
    // go.
    if (CPWL_Wnd* parent = GetParentWindow())
        parent->OnNotify(this, PWL_MSG_LBUTTONDOWN, 0, PackPoint(point));
    return true;
}

bool CPWL_CBButton::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonUp(point);
    ReleaseCapture();
    return true;
}

// Gives the arrow's corners to both drawing methods, so screen and stream agree. It fails for a
// hidden or empty window and for one not wider than 6 or not higher than 3, the arrow's own size.
bool CPWL_CBButton::Triangle(PWL_FloatPoint& p1, PWL_FloatPoint& p2, PWL_FloatPoint& p3) const
{
    const PWL_FloatRect window = GetWindowRect();
    if (!IsVisible() || window.isEmpty() || !IsFloatBigger(window.width(), 6) ||
        !IsFloatBigger(window.height(), 3))
        return false;
    const PWL_FloatPoint c = GetCenterPoint();
    p1 = {c.x - 3, c.y + 1.5f};
    p2 = {c.x + 3, c.y + 1.5f};
    p3 = {c.x, c.y - 1.5f};
    return true;
}

void CPWL_CBButton::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    CPWL_Wnd::DrawThisAppearance(device, user2Device);
    PWL_FloatPoint p[4];
    if (!Triangle(p[0], p[1], p[2]))
        return;
    // Repeats the first corner to close the polygon.
    p[3] = p[0];
    FillPolygonOnDevice(device, user2Device, p, 4,
        ColorToARGB(CPWL_WidgetColor(COLORTYPE_GRAY, 0), GetTransparency()));
}

void CPWL_CBButton::GetThisAppearanceStream(QByteArray& buffer)
{
    CPWL_Wnd::GetThisAppearanceStream(buffer);
    PWL_FloatPoint p1, p2, p3;
    if (!Triangle(p1, p2, p3))
        return;
    qx::widgets::StreamText out;
    out << "q\n0 g\n";
    out.point(p1.x, p1.y) << " m\n";
    out.point(p2.x, p2.y) << " l\n";
    out.point(p3.x, p3.y) << " l\n";
    out.point(p1.x, p1.y) << " l f\nQ\n";
    buffer += out.bytes();
}

// ---- CPWL_CBListBox

bool CPWL_CBListBox::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonUp(point);
    // A release counts only if the press began in this list.
    if (!m_bMouseDown)
        return true;
    ReleaseCapture();
    m_bMouseDown = false;
    // Letting go outside the list drops the click: the edit keeps its text and the popup stays
    // open.
    if (!ClientHitTest(point))
        return true;
    // The parent copies the choice into the edit and closes the popup first, so the selection
    // handler called next finds the new text in place. If that handler asks to exit, the result is
    // false.
    if (CPWL_Wnd* parent = GetParentWindow())
        parent->OnNotify(this, PWL_MSG_LBUTTONUP, 0, PackPoint(point));
    bool exit = false;
    OnNotifySelChanged(false, exit);
    return !exit;
}

bool CPWL_CBListBox::OnKeyDownWithExit(std::uint32_t key, bool& exit)
{
    if (!m_pList || !MoveByKey(key))
        return false;
    // The edit gets the new text before the change is announced, as with a mouse choice. The exit
    // flag goes back to the caller through the reference.
    if (auto* combo = dynamic_cast<CPWL_ComboBox*>(GetParentWindow()))
        combo->SetSelectText();
    OnNotifySelChanged(true, exit);
    return true;
}

bool CPWL_CBListBox::OnCharWithExit(std::uint32_t ch, bool& exit)
{
    if (!m_pList || !m_pList->OnChar(char16_t(ch), IsShiftKeyDown(), IsCtrlKeyDown()))
        return false;
    if (auto* combo = dynamic_cast<CPWL_ComboBox*>(GetParentWindow()))
        combo->SetSelectText();
    OnNotifySelChanged(true, exit);
    return true;
}

// ---- CPWL_ComboBox

QByteArray CPWL_ComboBox::GetClassName() const
{
    return QByteArrayLiteral("CPWL_ComboBox");
}

void CPWL_ComboBox::OnCreate(PWL_CREATEPARAM& cp)
{
    cp.dwFlags &= ~(PWL_STYLE_HSCROLL | PWL_STYLE_VSCROLL);
}

void CPWL_ComboBox::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    CreateEdit(cp);
    CreateButton(cp);
    CreateListBox(cp);
}

void CPWL_ComboBox::CreateEdit(const PWL_CREATEPARAM& cp)
{
    // A second call keeps the existing child.
    if (m_pEdit)
        return;
    PWL_CREATEPARAM ecp = cp;
    ecp.pParentWnd = this;
    // The child starts with an empty rectangle; RePosChildWnd gives it its real place.
    ecp.rcRectWnd = {};
    ecp.dwFlags = kEditStyle | (HasFlag(PWL_STYLE_RTL) ? PWL_STYLE_RTL | PES_RIGHT : PES_LEFT);
    if (HasFlag(PWL_STYLE_AUTOFONTSIZE))
        ecp.dwFlags |= PWL_STYLE_AUTOFONTSIZE;
    // Without custom text the user cannot type into the edit, and its text comes from the list's
    // choice or from SetEditText.
    if (!HasFlag(PCBS_ALLOWCUSTOMTEXT))
        ecp.dwFlags |= PWL_STYLE_READONLY;
    ecp.nBorderStyle = PBS_SOLID;
    ecp.dwBorderWidth = 0;
    m_pEdit = new CPWL_CBEdit;
    m_pEdit->Create(ecp);
}

void CPWL_ComboBox::CreateButton(const PWL_CREATEPARAM& cp)
{
    if (m_pButton)
        return;
    PWL_CREATEPARAM bcp = cp;
    bcp.pParentWnd = this;
    bcp.rcRectWnd = {};
    bcp.dwFlags = kButtonStyle;
    bcp.sBackgroundColor =
        CPWL_WidgetColor(COLORTYPE_RGB, 220.0f / 255.0f, 220.0f / 255.0f, 220.0f / 255.0f);
    bcp.sBorderColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
    bcp.nBorderStyle = PBS_BEVELED;
    bcp.dwBorderWidth = 2;
    bcp.eCursorType = PWL_CURSOR_ARROW;
    m_pButton = new CPWL_CBButton;
    m_pButton->Create(bcp);
}

void CPWL_ComboBox::CreateListBox(const PWL_CREATEPARAM& cp)
{
    if (m_pList)
        return;
    PWL_CREATEPARAM lcp = cp;
    lcp.pParentWnd = this;
    lcp.rcRectWnd = {};
    lcp.dwFlags = kListStyle | (HasFlag(PWL_STYLE_RTL) ? PWL_STYLE_RTL : 0);
    lcp.nBorderStyle = PBS_SOLID;
    lcp.dwBorderWidth = 1;
    lcp.eCursorType = PWL_CURSOR_ARROW;
    // The edit keeps the automatic font size, while the list takes a fixed size of 12.
    if (HasFlag(PWL_STYLE_AUTOFONTSIZE))
        lcp.fFontSize = 12.0f;
    // The open list lies over other page content, so transparent colours are replaced with a black
    // border and a white background to keep it readable.
    if (cp.sBorderColor.nColorType == COLORTYPE_TRANSPARENT)
        lcp.sBorderColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
    if (cp.sBackgroundColor.nColorType == COLORTYPE_TRANSPARENT)
        lcp.sBackgroundColor = CPWL_WidgetColor(COLORTYPE_GRAY, 1);
    m_pList = new CPWL_CBListBox;
    m_pList->Create(lcp);
}

// Splits the client area into edit, button and list. The button is on the right, or on the left
// for right-to-left text, with a gap of 1 to the edit. The min and max calls keep the rectangles
// from turning inside out when the client is narrower than the button.
void CPWL_ComboBox::RePosChildWnd()
{
    const PWL_FloatRect client = GetClientRect();
    PWL_FloatRect button = client;
    PWL_FloatRect edit = client;
    PWL_FloatRect list = client;
    if (HasFlag(PWL_STYLE_RTL)) {
        button.x1 = std::min(client.x0 + PWL_COMBOBOX_BUTTON_WIDTH, client.x1);
        edit.x0 = std::min(button.x1 + 1, client.x1);
    } else {
        button.x0 = std::max(client.x1 - PWL_COMBOBOX_BUTTON_WIDTH, client.x0);
        edit.x1 = std::max(button.x0 - 1, edit.x0);
    }
    // The window now includes the list, so the closed height is used to find the edit's row. With
    // a closed window from 0 to 20, a border of 1 and 60 added on top, the client runs from 1 to
    // 79: edit and button take 1 to 19 and the list 21 to 79. With 60 added below, they stay at 1
    // to 19 and the list takes -59 to -1.
    if (m_bPopup) {
        const float oldHeight = m_rcOldWindow.y1 - m_rcOldWindow.y0;
        const float oldClientHeight = oldHeight - 2.0f * float(GetBorderWidth());
        if (m_nPopupWhere == 1) {
            button.y1 = button.y0 + oldClientHeight;
            edit.y1 = edit.y0 + oldClientHeight;
            list.y0 = client.y0 + oldHeight;
        } else {
            button.y0 = button.y1 - oldClientHeight;
            edit.y0 = edit.y1 - oldClientHeight;
            list.y1 = client.y1 - oldHeight;
        }
    } else {
        list = {client.x0, client.y0, client.x1, edit.y0 - 1};
    }
    if (m_pButton)
        m_pButton->Move(button, true, false);
    if (m_pEdit)
        m_pEdit->Move(edit, true, false);
    if (!m_pList)
        return;
    if (m_bPopup) {
        m_pList->SetVisible(true);
        m_pList->Move(list, true, false);
        // Scrolling comes last, once the list has its popup size.
        m_pList->ScrollToListItem(m_nSelectItem);
    } else {
        m_pList->SetVisible(false);
        m_pList->Move(list, true, false);
    }
}

// Does nothing if the state is already the wanted one or the list has no content height, so an
// empty list does not open.
void CPWL_ComboBox::SetPopup(bool popup)
{
    if (!m_pList || popup == m_bPopup)
        return;
    const PWL_FloatRect content = m_pList->GetContentRect();
    const float contentHeight = content.y1 - content.y0;
    if (!IsFloatBigger(contentHeight, 0))
        return;
    // Closing restores the rectangle saved at opening and asks nobody.
    if (!popup) {
        m_bPopup = false;
        Move(m_rcOldWindow, true, true);
        return;
    }
    if (!m_pFillerNotify)
        return;
    bool exit = false;
    // The owner can refuse here, before anything has changed.
    m_pFillerNotify->OnPopupPreOpen(GetAttachedData(), exit);
    if (exit)
        return;
    // The least useful height is three rows plus both borders when there are more than three
    // items, otherwise 0; the greatest shows the whole content. Ten rows of 12 with a border of 1
    // give 38 and 122.
    const auto border = float(m_pList->GetBorderWidth());
    const float minHeight =
        m_pList->GetCount() > 3 ? 2 * border + 3 * m_pList->GetFirstHeight() : 0.0f;
    const float maxHeight = 2 * border + contentHeight;
    std::int32_t where = 0;
    float height = 0;
    m_pFillerNotify->QueryWherePopup(GetAttachedData(), minHeight, maxHeight, where, height);
    // No height granted means the popup stays closed, and OnPopupPostOpen is not called.
    if (!IsFloatBigger(height, 0))
        return;
    // The flag, the old rectangle and the side must be set before Move, because RePosChildWnd
    // reads all three. The old rectangle has to be taken while the window is still closed.
    m_bPopup = true;
    m_rcOldWindow = GetWindowRect();
    PWL_FloatRect rect = m_rcOldWindow;
    // Side 1 opens upwards, and any other value downwards.
    if (where == 1)
        rect.y1 += height;
    else
        rect.y0 -= height;
    m_nPopupWhere = where;
    Move(rect, true, true);
    m_pFillerNotify->OnPopupPostOpen(GetAttachedData(), exit);
}

void CPWL_ComboBox::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (msg) {
    case PWL_MSG_LBUTTONDOWN:
        // A press on the edit toggles the popup just like one on the button.
        if (child && (child == m_pButton || child == m_pEdit))
            SetPopup(!m_bPopup);
        return;
    case PWL_MSG_LBUTTONUP:
        // The focus goes to the edit before the popup closes, so it is not left on a list about to
        // be hidden.
        if (m_pEdit && m_pList && child == m_pList) {
            SetSelectText();
            SelectAll();
            m_pEdit->SetFocus();
            SetPopup(false);
        }
        return;
    default:
        CPWL_Wnd::OnNotify(child, msg, wParam, lParam);
        return;
    }
}

void CPWL_ComboBox::SetSelectText()
{
    if (!m_pEdit || !m_pList)
        return;
    // Selecting everything first makes ReplaceSel swap the whole text. The second selection leaves
    // the new text marked, so that typing replaces it.
    m_pEdit->SelectAll();
    m_pEdit->ReplaceSel(m_pList->GetText());
    m_pEdit->SelectAll();
    m_nSelectItem = m_pList->GetCurSel();
}

// Runs the owner's two popup callbacks around a change made from the keyboard, without opening
// anything. True means the caller must stop; with no filler-notify object the answer is false.
bool CPWL_ComboBox::AskPopupExit()
{
    if (!m_pFillerNotify)
        return false;
    bool exit = false;
    m_pFillerNotify->OnPopupPreOpen(GetAttachedData(), exit);
    if (exit)
        return true;
    m_pFillerNotify->OnPopupPostOpen(GetAttachedData(), exit);
    return exit;
}

bool CPWL_ComboBox::OnKeyDown(std::uint32_t key)
{
    if (!m_pList || !m_pEdit)
        return false;
    // Typed text leaves the list's choice; a key that moves nothing keeps it.
    if (HasFlag(PCBS_ALLOWCUSTOMTEXT))
        m_nSelectItem = -1;
    if (key == PWL_VK_UP || key == PWL_VK_DOWN) {
        const std::int32_t sel = m_pList->GetCurSel();
        // At either end of the list there is nothing to move, so the owner is not asked, yet the
        // key still counts as handled. With five items, Down works from -1 to 3 and Up from 1 to
        // 4.
        const bool moves = key == PWL_VK_UP ? sel > 0 : sel < m_pList->GetCount() - 1;
        if (moves) {
            if (AskPopupExit())
                return false;
            bool exit = false;
            if (m_pList->OnKeyDownWithExit(key, exit) && exit)
                return false;
        }
        return true;
    }
    // Other keys matter only to an editable text; otherwise they are reported as not handled.
    return HasFlag(PCBS_ALLOWCUSTOMTEXT) && m_pEdit->OnKeyDown(key);
}

bool CPWL_ComboBox::OnChar(std::uint32_t ch)
{
    if (!m_pList || !m_pEdit)
        return false;
    // Typed text no longer matches a list item, so the remembered item is cleared. Without custom
    // text the character goes to the list and may change its selection.
    if (HasFlag(PCBS_ALLOWCUSTOMTEXT)) {
        m_nSelectItem = -1;
        return m_pEdit->OnChar(ch);
    }
    if (AskPopupExit())
        return false;
    bool exit = false;
    return m_pList->OnCharWithExit(ch, exit) && !exit;
}

void CPWL_ComboBox::SetFocus()
{
    if (m_pEdit)
        m_pEdit->SetFocus();
}

void CPWL_ComboBox::KillFocus()
{
    // The popup is closed before the base class handles the loss of focus.
    SetPopup(false);
    CPWL_Wnd::KillFocus();
}

bool CPWL_ComboBox::IsModified() const
{
    return m_pEdit && m_pEdit->IsModified();
}

QString CPWL_ComboBox::GetHintText(const PWL_FloatPoint& point)
{
    if (m_pList && m_pList->GetWindowRect().contains(point))
        return m_pList->GetHintText(point);
    return {};
}

void CPWL_ComboBox::AddString(const QString& text)
{
    if (m_pList)
        m_pList->AddString(text);
}

void CPWL_ComboBox::SetSelect(std::int32_t index)
{
    if (!m_pList)
        return;
    m_pList->Select(index);
    if (m_pEdit)
        m_pEdit->SetText(m_pList->GetText());
    // Stores the index as given, whereas SetSelectText reads it back from the list. RePosChildWnd
    // scrolls to this item when the popup opens.
    m_nSelectItem = index;
}

std::int32_t CPWL_ComboBox::GetListSelect() const
{
    return m_pList ? m_pList->GetLastSelected() : -1;
}

QString CPWL_ComboBox::GetText() const
{
    return m_pEdit ? m_pEdit->GetText() : QString();
}

void CPWL_ComboBox::SetEditText(const QString& text)
{
    if (m_pEdit)
        m_pEdit->SetText(text);
}

void CPWL_ComboBox::SelectAll()
{
    if (m_pEdit && HasFlag(PCBS_ALLOWCUSTOMTEXT))
        m_pEdit->SelectAll();
}

// Passes the object on to the edit and list that exist at this moment, so call it once they have
// been created. Without it the popup cannot open.
void CPWL_ComboBox::SetFillerNotify(IPWL_Filler_Notify* notify)
{
    m_pFillerNotify = notify;
    if (m_pEdit)
        m_pEdit->SetFillerNotify(notify);
    if (m_pList)
        m_pList->SetFillerNotify(notify);
}
