/*
 * Relays between a window and the text engine it hosts, in both directions. Input handlers call
 * the engine directly; the engine answers through the notification overrides, which pack its
 * scroll and caret data into messages that this object sends to itself, and OnNotify then applies
 * them to the scroll bar or the caret child. Setup follows window creation, with the caret child
 * made in CreateChildWnd and the engine configured in OnCreated. m_bMouseDown links press, move
 * and release, and blocks keyboard input during a drag. Inserting and deleting test the read-only
 * flag here, while SetText does not, so a read-only field can still be filled.
 */
#include "widgets/edit_ctrl.h"

#include "viewer/platform_handler.h"
#include "widgets/caret.h"
#include "widgets/font_map.h"
#include "widgets/scroll_bar.h"

#include <cmath>

// The engine is made with the object and not with the window, so the forwarding methods have an
// engine to call before OnCreated configures it.
CPWL_EditCtrl::CPWL_EditCtrl()
    : m_pEdit(IFX_Edit::CreateEdit())
{}

CPWL_EditCtrl::~CPWL_EditCtrl()
{
    // The engine comes from a factory and has to go back through the matching function, not
    // through delete.
    IFX_Edit::DeleteEdit(m_pEdit);
}

// ---- creation

void CPWL_EditCtrl::OnCreate(PWL_CREATEPARAM& cp)
{
    // The parameters arrive by reference, so this replaces whatever cursor the creator asked for.
    cp.eCursorType = PWL_CURSOR_TEXT;
}

void CPWL_EditCtrl::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    // A read-only edit gets no caret child; m_pEditCaret then stays null and SetCaret returns
    // early.
    if (!IsReadOnly())
        CreateEditCaret(cp);
}

void CPWL_EditCtrl::CreateEditCaret(const PWL_CREATEPARAM& cp)
{
    if (m_pEditCaret)
        return;
    // The caret takes the parent's settings from a copy, so the changes below do not reach the
    // edit's own parameters.
    PWL_CREATEPARAM ecp = cp;
    ecp.pParentWnd = this;
    ecp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_NOREFRESHCLIP;
    ecp.nBorderStyle = PBS_SOLID;
    ecp.dwBorderWidth = 0;
    ecp.rcRectWnd = {};
    m_pEditCaret = new CPWL_Caret;
    m_pEditCaret->Create(ecp);
}

void CPWL_EditCtrl::OnCreated()
{
    // Size, rich mode, font map and notifier are set before Initialize, so whatever the engine
    // lays out or reports from there on already uses them and reaches this window.
    const PWL_CREATEPARAM cp = GetCreationParam();
    SetFontSize(cp.fFontSize);
    if (HasFlag(PES_RICH))
        m_pEdit->SetRichText(true, true);
    m_pEdit->SetFontMap(cp.pFontMap, cp.nFontIndex);
    m_pEdit->SetNotify(this);
    m_pEdit->Initialize();
}

void CPWL_EditCtrl::RePosChildWnd()
{
    // The client rectangle serves as the engine's plate, so a change of the window's place or size
    // has to be passed on here.
    if (m_bKeepLayout)
        m_pEdit->MovePlate(GetClientRect(), 0);
    else
        m_pEdit->SetPlateRect(GetClientRect(), true, 0);
}

void CPWL_EditCtrl::SetCursor()
{
    if (!IsValid())
        return;
    IPDE_PlatformHandler* handler = GetSystemHandler();
    if (!handler)
        return;
    // Maps two points that lie side by side to see whether text still runs horizontally on the
    // page. Under a quarter turn (x, y) to (-y, x) they become (-1, 0) and (-1, 1); the y values
    // differ, so cursor 4 is chosen.
    const PWL_Matrix m = GetWindowMatrix();
    const PWL_FloatPoint a = m.map(PWL_FloatPoint {0, 1});
    const PWL_FloatPoint b = m.map(PWL_FloatPoint {1, 1});
    handler->SetCursor(a.y == b.y ? PWL_CURSOR_TEXT : 4);
}

// ---- forwarding

float CPWL_EditCtrl::GetFontSize() const
{
    return m_pEdit->GetFontSize();
}

bool CPWL_EditCtrl::IsModified() const
{
    return m_pEdit->IsModified();
}

void CPWL_EditCtrl::SetFontSize(float size)
{
    m_pEdit->SetFontSize(size, true);
}

void CPWL_EditCtrl::Backspace()
{
    if (!IsReadOnly())
        m_pEdit->Backspace();
}

void CPWL_EditCtrl::Delete()
{
    if (!IsReadOnly())
        m_pEdit->Delete();
}

void CPWL_EditCtrl::Clear()
{
    if (!IsReadOnly())
        m_pEdit->Clear();
}

bool CPWL_EditCtrl::CanUndo() const
{
    // Undo and Redo rely on this pair for the read-only test and make none of their own.
    return !IsReadOnly() && m_pEdit->CanUndo();
}

bool CPWL_EditCtrl::CanRedo() const
{
    return !IsReadOnly() && m_pEdit->CanRedo();
}

void CPWL_EditCtrl::Undo()
{
    if (CanUndo())
        m_pEdit->Undo();
}

void CPWL_EditCtrl::Redo()
{
    if (CanRedo())
        m_pEdit->Redo();
}

void CPWL_EditCtrl::SelectAll()
{
    m_pEdit->SelectAll();
}

void CPWL_EditCtrl::SetSel(std::int32_t start, std::int32_t end)
{
    m_pEdit->SetSel(start, end);
}

void CPWL_EditCtrl::GetSel(std::int32_t& start, std::int32_t& end) const
{
    // Cleared first, so the caller reads an empty range at 0 if the engine leaves the values
    // alone.
    start = 0;
    end = 0;
    m_pEdit->GetSel(&start, &end);
}

QString CPWL_EditCtrl::GetText() const
{
    return m_pEdit->GetText();
}

std::int32_t CPWL_EditCtrl::GetTotalWords() const
{
    return m_pEdit->GetTotalWords();
}

PWL_FloatRect CPWL_EditCtrl::GetContentRect() const
{
    return m_pEdit->GetContentRect();
}

PWL_FloatPoint CPWL_EditCtrl::GetScrollPos() const
{
    return m_pEdit->GetScrollPos();
}

void CPWL_EditCtrl::SetScrollPos(const PWL_FloatPoint& point)
{
    m_pEdit->SetScrollPos(point);
}

std::int32_t CPWL_EditCtrl::GetCaret() const
{
    return m_pEdit->GetCaret();
}

void CPWL_EditCtrl::SetCaret(std::int32_t index)
{
    m_pEdit->SetCaret(index);
}

void CPWL_EditCtrl::EnableEditRefresh(bool enable)
{
    m_pEdit->EnableRefresh(enable);
}

std::int32_t CPWL_EditCtrl::GetCharSet() const
{
    // Negative values are reported as 1, the value the member starts with; 0 is a valid charset
    // and is kept.
    return m_nCharSet < 0 ? 1 : m_nCharSet;
}

void CPWL_EditCtrl::SetText(const QString& text)
{
    m_pEdit->SetText(text, 1, nullptr, nullptr, 0);
}

// ---- input

bool CPWL_EditCtrl::OnKeyDown(std::uint32_t key)
{
    // Keys are swallowed during a drag, so they cannot move the caret while the mouse is extending
    // a selection.
    if (m_bMouseDown)
        return true;
    CPWL_Wnd::OnKeyDown(key);
    const bool shift = IsShiftKeyDown();
    const bool ctrl = IsCtrlKeyDown();
    switch (key) {
    case PWL_VK_END:
        m_pEdit->OnVK_End(shift, ctrl);
        return true;
    case PWL_VK_HOME:
        m_pEdit->OnVK_Home(shift, ctrl);
        return true;
    case PWL_VK_LEFT:
        m_pEdit->OnVK_Left(shift, ctrl);
        return true;
    // Ctrl is not passed on for Up and Down, so Ctrl+Up moves exactly like Up.
    case PWL_VK_UP:
        m_pEdit->OnVK_Up(shift, false);
        return true;
    case PWL_VK_RIGHT:
        m_pEdit->OnVK_Right(shift, ctrl);
        return true;
    case PWL_VK_DOWN:
        m_pEdit->OnVK_Down(shift, false);
        return true;
    // Insert alone is consumed without effect here; the overwrite state is read in OnChar.
    case PWL_VK_INSERT:
        if (shift)
            PasteText();
        return true;
    case PWL_VK_DELETE:
        // With a selection, Shift decides between cutting and clearing; without one, Shift is
        // ignored and a single character goes.
        if (m_pEdit->IsSelected()) {
            if (shift)
                CutText();
            else
                Clear();
        } else {
            Delete();
        }
        return true;
    // The letters A, C, V, X and Z in both cases are claimed even with Ctrl held, because their
    // shortcuts run in OnChar when the matching control character arrives.
    case 0x41:
    case 0x43:
    case 0x56:
    case 0x58:
    case 0x5A:
    case 0x61:
    case 0x63:
    case 0x76:
    case 0x78:
    case 0x7A:
        return true;
    default:
        // Other Ctrl combinations are reported as unhandled, which leaves them to the caller as
        // shortcuts.
        return !ctrl;
    }
}

bool CPWL_EditCtrl::OnChar(std::uint32_t ch)
{
    if (m_bMouseDown)
        return true;
    CPWL_Wnd::OnChar(ch);
    // Line feed and Escape are handed back; PWL_ControlCharFromQt gives 10 for Ctrl+Return and 27
    // for Escape.
    if (ch == 10 || ch == 27)
        return false;
    // Ctrl together with Alt is how AltGr appears on many keyboards, and it types ordinary
    // characters, so it must not reach the shortcuts.
    if (IsCtrlKeyDown() && !IsAltKeyDown()) {
        // A control character is the letter's place in the alphabet: Ctrl+A is 1, Ctrl+C is 3,
        // Ctrl+V is 22.
        switch (ch) {
        case 1:
            SelectAll();
            return true;
        case 3:
            CopyText();
            return true;
        case 22:
            PasteText();
            return true;
        case 24:
            CutText();
            return true;
        case 26:
            if (IsShiftKeyDown())
                Redo();
            else
                Undo();
            return true;
        default:
            // Refuses the remaining control codes, 8 and 13 among them; codes from 32 up go on and
            // are typed.
            if (ch < 32)
                return false;
        }
    }
    // Tested after the shortcuts, so select all and copy still work in a read-only edit; typed
    // characters are consumed.
    if (IsReadOnly())
        return true;
    if (m_pEdit->IsSelected()) {
        // Backspace on a selection only clears it. Turned into 0 it does nothing in the switch
        // below, which would otherwise remove one more character.
        if (ch == 8)
            ch = 0;
        // Return over a selection clears it here and then goes on to the switch, which inserts the
        // break.
        Clear();
        // Typing over a selection replaces it: nothing more is overwritten.
        if (ch != 0 && ch != 8 && ch != 13) {
            InsertWord(char16_t(ch), GetCharSet());
            return true;
        }
    }
    switch (ch) {
    case 0:
        return true;
    case 8:
        Backspace();
        break;
    case 13:
        InsertReturn();
        break;
    default:
        // In overwrite mode the character after the caret goes first, then the new one takes its
        // place.
        if (IsInsertKeyToggled())
            Delete();
        InsertWord(char16_t(ch), GetCharSet());
        break;
    }
    return true;
}

void CPWL_EditCtrl::PressInClient(const PWL_FloatPoint& point)
{
    if (m_bMouseDown)
        InvalidateRect();
    m_bMouseDown = true;
    // Capture keeps the moves and the release coming to this window when the pointer leaves it
    // during a drag.
    SetCapture();
    m_pEdit->OnMouseDown(point, IsShiftKeyDown(), IsCtrlKeyDown());
}

bool CPWL_EditCtrl::OnLButtonDown(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonDown(point);
    if (ClientHitTest(point))
        PressInClient(point);
    return true;
}

bool CPWL_EditCtrl::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonUp(point);
    // A release without a press that began in the client area is ignored. Focus is taken only if
    // the release is inside too, and the qualified call runs the base class version, not an
    // override.
    if (m_bMouseDown) {
        if (ClientHitTest(point) && !IsFocused())
            CPWL_Wnd::SetFocus();
        ReleaseCapture();
        m_bMouseDown = false;
    }
    return true;
}

bool CPWL_EditCtrl::OnMouseMove(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnMouseMove(point);
    if (m_bMouseDown)
        m_pEdit->OnMouseMove(point, false, false);
    return true;
}

// ---- insertion

CFVT_WordProps CPWL_EditCtrl::CaretWordProps() const
{
    CFVT_WordProps props;
    IFX_Edit_Iterator* it = m_pEdit->GetIterator();
    // The iterator's place is noted and put back at the end, so this lookup leaves no trace for
    // its next user.
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(m_pEdit->GetCaretWordPlace());
    CFVT_WordData word;
    if (it->GetWord(word)) {
        props = word.WordProps;
        // The font that shows the caret word may not hold the character about to be typed, so its
        // index is not carried over.
        props.nFontIndex = -1;
    } else {
        props.nFontIndex = GetCreationParam().nFontIndex;
        props.fFontSize = m_pEdit->GetFontSize();
        int type = 0;
        float r = 0;
        float g = 0;
        float b = 0;
        ConvertColorToRGB(GetTextColor(), type, r, g, b);
        // Red sits in the low byte, then green, then blue: (1, 0.5, 0) gives 255 + 127 * 256 =
        // 32767.
        props.dwWordColor =
            std::int32_t(r * 255) + std::int32_t(g * 255) * 256 + std::int32_t(b * 255) * 65536;
    }
    it->SetAt(saved);
    return props;
}

void CPWL_EditCtrl::InsertWord(char16_t word, std::int32_t charset)
{
    if (IsReadOnly())
        return;
    if (!HasFlag(PES_RICH)) {
        m_pEdit->InsertWord(word, charset, nullptr, true, 1, 0);
        return;
    }
    const CFVT_WordProps props = CaretWordProps();
    m_pEdit->InsertWord(word, charset, &props, true, 1, 0);
}

void CPWL_EditCtrl::InsertReturn()
{
    if (!IsReadOnly())
        m_pEdit->InsertReturn(nullptr, nullptr, true);
}

void CPWL_EditCtrl::InsertText(const QString& text)
{
    if (IsReadOnly())
        return;
    if (!HasFlag(PES_RICH)) {
        m_pEdit->InsertText(text, 1, nullptr, nullptr, true, 1, 0);
        return;
    }
    const CFVT_WordProps props = CaretWordProps();
    m_pEdit->InsertText(text, 1, nullptr, &props, true, 1, 0);
}

// ---- caret

void CPWL_EditCtrl::GetCaretInfo(PWL_FloatPoint& head, PWL_FloatPoint& foot) const
{
    // The caret stands at the right edge of the word at its place, or at the left end of the line
    // if there is no word. A word at x 10, y 100 with width 6, ascent 8 and descent -2 gives head
    // (16, 108) and foot (16, 98). If neither is found, both outputs keep the caller's values.
    IFX_Edit_Iterator* it = m_pEdit->GetIterator();
    it->SetAt(m_pEdit->GetCaretWordPlace());
    CFVT_WordData word;
    CFVT_LineData line;
    if (it->GetWord(word)) {
        head = {word.ptWord.x + word.fWidth, word.ptWord.y + word.fAscent};
        foot = {word.ptWord.x + word.fWidth, word.ptWord.y + word.fDescent};
    } else if (it->GetLine(line)) {
        head = {line.ptLine.x, line.ptLine.y + line.fLineAscent};
        foot = {line.ptLine.x, line.ptLine.y + line.fLineDescent};
    }
}

void CPWL_EditCtrl::SetEditCaret(bool visible)
{
    PWL_FloatPoint head;
    PWL_FloatPoint foot;
    if (visible)
        GetCaretInfo(head, foot);
    // Goes through the same notification the engine uses, so both end in SetCaret and its
    // visibility rules.
    OnSetCaret(visible, head, foot, m_pEdit->GetCaretWordPlace());
}

void CPWL_EditCtrl::SetCaret(bool visible, const PWL_FloatPoint& head, const PWL_FloatPoint& foot)
{
    if (!m_pEditCaret)
        return;
    // Overrides the engine's wish: no caret is shown without focus or while text is selected.
    if (!IsFocused() || m_pEdit->IsSelected())
        visible = false;
    PWL_FloatPoint h = head;
    PWL_FloatPoint f = foot;
    // Right-aligned text puts the caret on the plate's right edge, so it is moved one unit
    // inwards.
    if (HasFlag(PES_RIGHT)) {
        h.x -= 1;
        f.x -= 1;
    }
    m_pEditCaret->SetCaret(visible, h, f);
}

qx::pdfcore::PdfFont* CPWL_EditCtrl::GetCaretFont() const
{
    IPWL_FontMap* map = GetFontMap();
    if (!map)
        return nullptr;
    IFX_Edit_Iterator* it = m_pEdit->GetIterator();
    it->SetAtIndex(m_pEdit->GetCaret());
    std::int32_t index = -1;
    CFVT_WordData word;
    CFVT_SectionData section;
    if (it->GetWord(word))
        index = word.WordProps.nFontIndex;
    else if (HasFlag(PES_RICH) && it->GetSection(section))
        index = section.WordProps.nFontIndex;
    // An unset index falls back to the first font of the map. In a rich edit the section's font is
    // tried before that, which covers an empty paragraph.
    return map->GetPDFFontObject(index < 0 ? 0 : index, {}, 0);
}

float CPWL_EditCtrl::GetCaretFontSize() const
{
    IFX_Edit_Iterator* it = m_pEdit->GetIterator();
    it->SetAtIndex(m_pEdit->GetCaret());
    CFVT_WordData word;
    CFVT_SectionData section;
    if (it->GetWord(word))
        return word.WordProps.fFontSize;
    if (HasFlag(PES_RICH) && it->GetSection(section))
        return section.WordProps.fFontSize;
    return GetFontSize();
}

void CPWL_EditCtrl::GetCaretPoint(std::int32_t& x, std::int32_t& y) const
{
    PWL_FloatPoint head;
    PWL_FloatPoint foot;
    GetCaretInfo(head, foot);
    ToDevicePoint(head, x, y);
}

// ---- engine notifications

void CPWL_EditCtrl::OnSetScrollInfoY(float plateMin, float plateMax, float contentMin,
    float contentMax, float smallStep, float bigStep)
{
    // The engine passes the small step before the big one, while the scroll info takes the big one
    // first. The struct lives on this stack frame and travels as an address, so a receiver must
    // not keep the pointer.
    CPWL_ScrollInfo info {contentMin, contentMax, plateMax - plateMin, bigStep, smallStep};
    OnNotify(this, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
    // The bar appears once the content exceeds the plate by 0.0001: content 120 in a plate of 100
    // shows it, equal heights hide it.
    ShowVScrollBar((contentMax - contentMin) - (plateMax - plateMin) >= 0.0001f);
}

void CPWL_EditCtrl::OnSetScrollPosY(float y)
{
    OnNotify(this, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
}

void CPWL_EditCtrl::OnSetCaret(bool visible, const CFX_FloatPoint& head, const CFX_FloatPoint& foot,
    const CFVT_WordPlace& place)
{
    (void)place;
    CPWL_CaretInfo info {visible ? 1 : 0, head, foot};
    OnNotify(this, PWL_MSG_SETCARET, reinterpret_cast<std::intptr_t>(&info), 0);
}

void CPWL_EditCtrl::OnContentChange(const CFX_FloatRect& content)
{
    if (IsValid() && m_pEditNotify)
        m_pEditNotify->OnContentChange(content);
}

void CPWL_EditCtrl::OnInvalidateRect(const CFX_FloatRect* rect)
{
    InvalidateRect(rect);
}

void CPWL_EditCtrl::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    CPWL_Wnd::OnNotify(child, msg, wParam, lParam);
    switch (msg) {
    case PWL_MSG_SETSCROLLINFO:
    case PWL_MSG_SETSCROLLPOS:
        if (wParam == SBT_VSCROLL && HasFlag(PWL_STYLE_VSCROLL))
            if (CPWL_ScrollBar* bar = GetVScrollBar())
                bar->OnNotify(child, msg, SBT_VSCROLL, lParam);
        break;
    case PWL_MSG_SCROLLWINDOW:
        // The message carries the address of the new vertical position; the horizontal one is
        // kept.
        if (wParam == SBT_VSCROLL && lParam)
            m_pEdit->SetScrollPos(
                {m_pEdit->GetScrollPos().x, *reinterpret_cast<const float*>(lParam)});
        break;
    case PWL_MSG_SETCARET:
        if (wParam) {
            const auto* info = reinterpret_cast<const CPWL_CaretInfo*>(wParam);
            SetCaret(info->bVisible != 0, info->ptHead, info->ptFoot);
        }
        break;
    default:
        break;
    }
}
