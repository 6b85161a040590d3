/*
 * Runs a form's text edit: it sets up the edit engine from the window's flags, takes keys, mouse
 * and menu commands, and renders the text to a device or an appearance stream. Text, selection and
 * layout live in m_pEdit; this class adds the rules around it. With a filler present, typed
 * characters, Delete and pastes are put to it before the change and reported to it afterwards. The
 * engine reports its operations back through the notification methods, which refresh the spelling
 * marks and pass the news to m_pEditNotify. OnCreated applies the flags and registers this object
 * as the engine's listener.
 */
#include "widgets/edit.h"

#include "pdfcore/font.h"
#include "richtext/edit_draw.h"
#include "viewer/platform_handler.h"
#include "widgets/caret.h"
#include "widgets/device_draw.h"
#include "widgets/edit_app_stream.h"
#include "widgets/font_map.h"
#include "widgets/scroll_bar.h"

#include <QApplication>
#include <QDateTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

using qx::widgets::StreamText;

namespace {

std::uint32_t tickCount()
{
    // Cut to 32 bits, the count wraps after about 49.7 days. Only unsigned differences between two
    // ticks mean anything, and those stay right across a wrap.
    return std::uint32_t(QDateTime::currentMSecsSinceEpoch());
}

// The text of every p element of an XML body, a carriage return between paragraphs; false
// when the text is not well-formed XML.
bool paragraphsOf(const QString& xml, QString& out)
{
    QXmlStreamReader reader(xml);
    QStringList paragraphs;
    int depth = 0;  // inside a p element
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // Nested elements are counted so that their end tags do not close the paragraph: a p
            // holding a, then a span with b, then c, gives the single paragraph abc. A p inside
            // another p starts no new paragraph.
            if (depth > 0)
                ++depth;
            else if (reader.name().compare(QLatin1String("p"), Qt::CaseInsensitive) == 0) {
                depth = 1;
                paragraphs.append(QString());
            }
        } else if (reader.isEndElement()) {
            if (depth > 0)
                --depth;
        } else if (reader.isCharacters() && depth > 0) {
            paragraphs.back() += reader.text();
        }
    }
    // On an error out is left untouched, so that the caller can keep the text it had.
    if (reader.hasError())
        return false;
    out = paragraphs.join(QChar(13));
    return true;
}

bool isEmptyRange(const CFVT_WordRange& r)
{
    return r.BeginPos == r.EndPos;
}

}  // namespace

CPWL_Edit::CPWL_Edit() = default;

CPWL_Edit::~CPWL_Edit() = default;

QByteArray CPWL_Edit::GetClassName() const
{
    return QByteArrayLiteral("CPWL_Edit");
}

// ---- creation and layout

void CPWL_Edit::OnCreated()
{
    CPWL_EditCtrl::OnCreated();
    if (CPWL_ScrollBar* bar = GetVScrollBar()) {
        // The bar is made fully opaque and loses its automatic transparency.
        bar->RemoveFlag(PWL_STYLE_AUTOTRANSPARENT);
        bar->SetTransparency(255);
    }
    SetParamByFlag();
    // The window without its scroll bar. ShowVScrollBar returns to this rectangle and
    // RePosChildWnd places the bar beside it.
    m_rcOldWindow = GetWindowRect();
    // Registered after SetParamByFlag, so the flags are applied before this call makes the edit a
    // listener.
    m_pEdit->SetOprNotify(this);
    m_pEdit->EnableOprNotify(true);
}

void CPWL_Edit::SetParamByFlag()
{
    // The alignment bits hold; the direction decides only an edit that names none.
    const bool aligned = HasFlag(PES_LEFT | PES_RIGHT | PES_MIDDLE);
    // Alignments are 0, 1 and 2 for left, middle and right, or top, centre and bottom. If several
    // bits are set, right beats middle and bottom beats centre; with neither set the result is 0.
    m_pEdit->SetAlignmentH(HasFlag(PES_RIGHT) ? 2 : HasFlag(PES_MIDDLE) ? 1 : 0, true);
    m_pEdit->SetAlignmentV(HasFlag(PES_BOTTOM) ? 2 : HasFlag(PES_CENTER) ? 1 : 0, true);
    if (HasFlag(PES_PASSWORD))
        m_pEdit->SetPasswordChar(u'*', true);
    m_pEdit->SetRichText(HasFlag(PES_RICH), false);
    m_pEdit->SetMultiLine(HasFlag(PES_MULTILINE), false);
    m_pEdit->SetAutoReturn(HasFlag(PES_AUTORETURN), false);
    m_pEdit->SetAutoFontSize(HasFlag(PWL_STYLE_AUTOFONTSIZE), false);
    m_pEdit->SetAutoScroll(HasFlag(PES_AUTOSCROLL), false);
    m_pEdit->EnableUndo(HasFlag(PES_UNDO));
    // Here only the direction is set. The other branch goes through SetTextDirection, which would
    // also move the alignment to the side of the direction and so override the bits read above.
    if (aligned) {
        m_pEdit->SetDirectionRTL(HasFlag(PWL_STYLE_RTL) ? 1 : 0, true, true);
    } else {
        SetTextDirection(HasFlag(PWL_STYLE_RTL), true);
    }
    // Overflowing text must show outside the window, so the clip is emptied; otherwise the caret
    // is held to the client area.
    if (HasFlag(PES_TEXTOVERFLOW)) {
        SetClipRect({});
        m_pEdit->SetTextOverflow(true, false);
    } else if (m_pEditCaret) {
        m_pEditCaret->SetClipRect(GetClientRect());
    }
    if (HasFlag(PES_SPELLCHECK))
        m_pSpellCheck = GetCreationParam().pSpellCheck;
}

PWL_FloatRect CPWL_Edit::GetClientRect() const
{
    // The borders come off first, then the width of a visible bar, off the right side alone.
    // ShowVScrollBar widens the window by that same amount, so the text area keeps its width.
    PWL_FloatRect r =
        DeflateFloatRect(GetWindowRect(), float(GetBorderWidth() + GetInnerBorderWidth()));
    if (const CPWL_ScrollBar* bar = GetVScrollBar(); bar && bar->IsVisible())
        r.x1 -= PWL_SCROLLBAR_WIDTH;
    return r;
}

bool CPWL_Edit::WndHitTest(const PWL_FloatPoint& point) const
{
    if (!HasFlag(PES_TEXTOVERFLOW))
        return CPWL_Wnd::WndHitTest(point);
    // This path does not go through the base hit test, so validity and visibility are checked
    // here.
    if (!IsValid() || !IsVisible())
        return false;
    const PWL_FloatRect w = GetWindowRect();
    const PWL_FloatRect c = GetContentRect();
    // The box around window and text together: a window from 0 to 100 with text from -20 to 150 is
    // hit from -20 to 150.
    const PWL_FloatRect all {
        std::min(w.x0, c.x0), std::min(w.y0, c.y0), std::max(w.x1, c.x1), std::max(w.y1, c.y1)};
    return point.x >= all.x0 && point.x <= all.x1 && point.y >= all.y0 && point.y <= all.y1;
}

void CPWL_Edit::RePosChildWnd()
{
    if (CPWL_ScrollBar* bar = GetVScrollBar()) {
        // The bar stands to the right of the remembered rectangle, in the strip that
        // ShowVScrollBar adds: with an old right edge of 100 it starts at 100. This is why
        // m_rcOldWindow must be set before the window is widened.
        const PWL_FloatRect old = m_rcOldWindow;
        bar->Move({old.x1, old.y0, old.x1 + PWL_SCROLLBAR_WIDTH, old.y1}, true, false);
    }
    if (m_pEditCaret && !HasFlag(PES_TEXTOVERFLOW))
        m_pEditCaret->SetClipRect(GetClientRect());
    CPWL_EditCtrl::RePosChildWnd();
}

void CPWL_Edit::ShowVScrollBar(bool show)
{
    CPWL_ScrollBar* bar = GetVScrollBar();
    if (!bar)
        return;
    // The window widens by the bar, which takes that room back: the text keeps its width and
    // its layout.
    const bool keep = std::exchange(m_bKeepLayout, true);
    if (show) {
        // Asking again for a bar that is already shown must do nothing, or the window would widen
        // a second time and the remembered rectangle would be lost.
        if (!bar->IsVisible()) {
            // Made visible before the move, so that GetClientRect already leaves out the bar's
            // width while the window is laid out.
            bar->SetVisible(true);
            m_rcOldWindow = GetWindowRect();
            PWL_FloatRect wider = m_rcOldWindow;
            wider.x1 += PWL_SCROLLBAR_WIDTH;
            Move(wider, true, true);
        }
    } else if (bar->IsVisible()) {
        bar->SetVisible(false);
        Move(m_rcOldWindow, true, true);
    }
    // The earlier value goes back rather than false, so a call made while the layout is already
    // being kept does not end that state.
    m_bKeepLayout = keep;
}

// ---- text

void CPWL_Edit::SetText(const QString& text)
{
    QString plain = text;
    if (HasFlag(PES_RICH)) {
        QString joined;
        // A rich edit takes the paragraphs' text out of the XML body; text that is not well-formed
        // goes in as it stands.
        if (paragraphsOf(text, joined))
            plain = joined;
    }
    m_pEdit->SetText(plain, 1, nullptr, nullptr, 0);
}

void SetEditTextDirection(IFX_Edit* edit, bool rtl, bool wholeText, bool selectAllRich)
{
    if (!edit)
        return;
    // Direction and alignment are grouped so that one undo takes back both.
    edit->BeginGroupUndo(QString());
    edit->SetDirectionRTL(rtl ? 1 : 0, wholeText, true);
    const int alignment = rtl ? 2 : 0;
    IFX_VariableText* vt = edit->GetVariableText();
    if (edit->IsRichText()) {
        IFX_Edit_Iterator* it = edit->GetIterator();
        CFVT_SectionData section;
        // Centred text keeps its alignment whatever the direction. Rich text is judged by the
        // section the iterator stands in, or by the general alignment if there is none.
        const bool centred =
            it->GetSection(section) ? section.SecProps.nAlignment == 1 : vt->GetAlignment() == 1;
        if (!centred) {
            // Rich alignment works on the selection, so everything is selected for a moment to
            // reach all paragraphs; the user's selection is then put back.
            if (selectAllRich) {
                std::int32_t start = 0;
                std::int32_t end = 0;
                edit->GetSel(&start, &end);
                edit->SelectAll();
                edit->SetRichTextAlignment(alignment);
                edit->SetSel(start, end);
            } else {
                edit->SetRichTextAlignment(alignment);
            }
        }
    } else if (vt->GetAlignment() != 1) {
        edit->SetAlignmentH(alignment, true);
    }
    edit->EndGroupUndo();
}

void CPWL_Edit::SetTextDirection(bool rtl, bool wholeText)
{
    // The flag is passed twice: for the whole text, the direction and the rich alignment both
    // cover everything.
    SetEditTextDirection(m_pEdit, rtl, wholeText, wholeText);
}

bool CPWL_Edit::CanClear() const
{
    return !IsReadOnly() && m_pEdit->IsSelected();
}

bool CPWL_Edit::CanCopy() const
{
    // Password and no-read edits never give out their text. CutText relies on this too, through
    // CanCut.
    return !HasFlag(PES_PASSWORD) && !HasFlag(PES_NOREAD) && m_pEdit->IsSelected();
}

bool CPWL_Edit::CanCut() const
{
    return CanCopy() && !IsReadOnly();
}

bool CPWL_Edit::CanPaste() const
{
    if (IsReadOnly())
        return false;
    // With no platform handler, or with a clipboard that holds no text, there is nothing to paste.
    IPDE_PlatformHandler* handler = GetSystemHandler();
    return handler && !handler->GetClipboardText(GetAttachedHWnd()).isEmpty();
}

bool CPWL_Edit::CanSelectAll() const
{
    const CFVT_WordRange sel = GetSelectWordRange();
    const CFVT_WordRange all = m_pEdit->GetWholeWordRange();
    // False only when the selection already covers the whole text.
    return !(sel.BeginPos == all.BeginPos && sel.EndPos == all.EndPos);
}

bool CPWL_Edit::IsTextFull() const
{
    return m_pEdit->IsTextFull();
}

void CPWL_Edit::CopyText()
{
    if (!CanCopy())
        return;
    QString text = m_pEdit->GetSelText();
    // No-break spaces reach the clipboard as ordinary spaces.
    text.replace(QChar(0x00A0), QChar(0x20));
    if (IPDE_PlatformHandler* handler = GetSystemHandler())
        handler->SetClipboardText(GetAttachedHWnd(), text);
}

void CPWL_Edit::CutText()
{
    if (!CanCut())
        return;
    if (IPDE_PlatformHandler* handler = GetSystemHandler())
        handler->SetClipboardText(GetAttachedHWnd(), m_pEdit->GetSelText());
    m_pEdit->Clear();
}

bool CPWL_Edit::BeforeKeyStroke(
    std::int32_t keyCode, QString& change, std::int32_t start, std::int32_t end, bool& exit)
{
    // Puts a planned change to the filler, which may rewrite the change text. The caller must have
    // checked m_pFillerNotify, which is used here without a test. Refusal and exit both give
    // false; OnChar has to tell the two apart and so asks the filler itself.
    bool accept = true;
    exit = false;
    QString extra;
    m_pFillerNotify->OnBeforeKeyStroke(
        true, GetAttachedData(), keyCode, change, extra, start, end, true, accept, exit);
    return accept && !exit;
}

void CPWL_Edit::PasteText()
{
    if (!CanPaste())
        return;
    // CanPaste has just shown that the handler exists, so it is used without another check.
    QString text = GetSystemHandler()->GetClipboardText(GetAttachedHWnd());
    if (m_pFillerNotify) {
        std::int32_t start = 0;
        std::int32_t end = 0;
        GetSel(start, end);
        bool exit = false;
        // Key code 0 goes with a paste, as no single key is behind it. The text may come back
        // changed, and it is the changed text that is inserted.
        if (!BeforeKeyStroke(0, text, start, end, exit))
            return;
    }
    // If the filler emptied the text, the selection is left alone instead of being deleted.
    if (!text.isEmpty()) {
        Clear();
        InsertText(text);
    }
    if (m_pFillerNotify) {
        bool exit = false;
        m_pFillerNotify->OnAfterKeyStroke(true, GetAttachedData(), exit);
    }
}

void CPWL_Edit::ReplaceSel(const QString& text)
{
    CFVT_WordProps props;
    const bool rich = m_pEdit->IsRichText();
    // The format at the caret is read while the words to be replaced are still there, and the new
    // text is inserted with it.
    if (rich)
        props = CaretWordProps();
    // The removal and the insertion form one undo group for the listener.
    if (m_pEditNotify)
        m_pEditNotify->OnBeginUndoGroup(this);
    m_pEdit->Clear();
    m_pEdit->InsertText(text, 1, nullptr, rich ? &props : nullptr, true, 1, 0);
    if (m_pEditNotify)
        m_pEditNotify->OnEndUndoGroup(this);
}

void CPWL_Edit::SetAlignFormatH(std::int32_t alignment, bool paint)
{
    // The engine and the flags are kept in step, because SetParamByFlag works from the flags. Each
    // case clears the other two bits, so just one alignment is named; a value outside 0 to 2 goes
    // to the engine but leaves the flags as they were.
    m_pEdit->SetAlignmentH(alignment, paint);
    switch (alignment) {
    case 0:
        RemoveFlag(PES_RIGHT | PES_MIDDLE);
        AddFlag(PES_LEFT);
        break;
    case 1:
        RemoveFlag(PES_RIGHT | PES_LEFT);
        AddFlag(PES_MIDDLE);
        break;
    case 2:
        RemoveFlag(PES_MIDDLE | PES_LEFT);
        AddFlag(PES_RIGHT);
        break;
    default:
        break;
    }
}

void CPWL_Edit::SetAlignFormatV(std::int32_t alignment, bool paint)
{
    // The same pairing of engine and flags as in SetAlignFormatH, for the vertical bits.
    m_pEdit->SetAlignmentV(alignment, paint);
    switch (alignment) {
    case 0:
        RemoveFlag(PES_BOTTOM | PES_CENTER);
        AddFlag(PES_TOP);
        break;
    case 1:
        RemoveFlag(PES_BOTTOM | PES_TOP);
        AddFlag(PES_CENTER);
        break;
    case 2:
        RemoveFlag(PES_CENTER | PES_TOP);
        AddFlag(PES_BOTTOM);
        break;
    default:
        break;
    }
}

void CPWL_Edit::SetCharArray(std::int32_t cells)
{
    // Only an edit with the comb flag can be split into cells, and at least one cell is needed.
    if (!HasFlag(PES_CHARARRAY) || cells <= 0)
        return;
    m_pEdit->SetCharArray(cells, true);
    m_pEdit->SetTextOverflow(true, true);
    if (!HasFlag(PWL_STYLE_AUTOFONTSIZE))
        return;
    IPWL_FontMap* map = GetFontMap();
    if (!map)
        return;
    // Automatic sizing gives way to one fixed size worked out from the font, the client area and
    // the number of cells. If that yields no positive size, automatic sizing stays on.
    const float size = CalcCombFontSize(map->GetPDFFontObject(0, {}, 0), GetClientRect(), cells);
    if (size > 0) {
        m_pEdit->SetAutoFontSize(false, true);
        m_pEdit->SetFontSize(size, true);
    }
}

void CPWL_Edit::SetCharSpace(float space, bool paint)
{
    m_pEdit->SetCharSpace(space, paint);
}

void CPWL_Edit::SetHorzScale(std::int32_t percent, bool paint)
{
    m_pEdit->SetHorzScale(float(percent), paint);
}

void CPWL_Edit::SetLimitChar(std::int32_t limit)
{
    m_pEdit->SetLimitChar(limit, true);
}

void CPWL_Edit::SetSpellCheck(bool on)
{
    if (on)
        AddFlag(PES_SPELLCHECK);
    else
        RemoveFlag(PES_SPELLCHECK);
}

// ---- keys

bool CPWL_Edit::OnKeyDown(std::uint32_t key)
{
    // While the mouse button is held the key is swallowed, so the text does not change in the
    // middle of a drag.
    if (m_bMouseDown)
        return true;
    // Of the keys that arrive here only Delete is put to the filler; typed characters and
    // backspace are handled in OnChar.
    const bool vetted = key == PWL_VK_DELETE && m_pFillerNotify;
    if (vetted) {
        std::int32_t start = 0;
        std::int32_t end = 0;
        GetSel(start, end);
        // With no selection, Delete takes the character after the caret: a caret at 4 is reported
        // as the range 4 to 5.
        if (start == end)
            end = start + 1;
        QString change;
        bool exit = false;
        if (!BeforeKeyStroke(PWL_VK_DELETE, change, start, end, exit))
            return false;
    }
    bool answer = CPWL_EditCtrl::OnKeyDown(key);
    // The filler is told after the base class has handled the key, whatever its answer was; a wish
    // to exit overrides that answer.
    if (vetted) {
        bool exit = false;
        m_pFillerNotify->OnAfterKeyStroke(true, GetAttachedData(), exit);
        if (exit)
            return false;
    }
    return answer;
}

bool CPWL_Edit::OnChar(std::uint32_t ch)
{
    if (m_bMouseDown)
        return true;
    // Characters typed with Ctrl held are not put to the filler and go straight to the base class.
    const bool vetted = !IsCtrlKeyDown() && m_pFillerNotify;
    QString change;
    if (vetted) {
        std::int32_t start = 0;
        std::int32_t end = 0;
        GetSel(start, end);
        std::int32_t keyCode = 0;
        // Backspace removes the character before the caret, so with no selection a caret at 4 is
        // reported as the range 3 to 4. Backspace and return carry a key code and an empty change
        // text.
        if (ch == 8) {
            keyCode = 8;
            if (start == end)
                start = end - 1;
        } else if (ch == 13) {
            keyCode = 13;
        } else {
            change = QString(QChar(char16_t(ch)));
        }
        bool accept = true;
        bool exit = false;
        QString extra;
        m_pFillerNotify->OnBeforeKeyStroke(
            true, GetAttachedData(), keyCode, change, extra, start, end, true, accept, exit);
        // A refused character counts as handled, hence true. False is kept for the filler's wish
        // to exit, so refusal must be tested first.
        if (!accept)
            return true;
        if (exit)
            return false;
    }
    bool answer = true;
    // A character the filler rewrote goes in as rewritten.
    if (vetted && ch != 8 && ch != 13 && change != QString(QChar(char16_t(ch)))) {
        // The base class is bypassed here, so its duties are repeated: the read-only check,
        // removing the selection and overwriting. In overwrite mode, with the caret after the a of
        // abc, a rewritten X gives aXc. A change rewritten to nothing only removes the selection.
        if (!IsReadOnly()) {
            Clear();
            if (IsInsertKeyToggled() && !change.isEmpty())
                Delete();
            if (!change.isEmpty())
                InsertText(change);
        }
    } else {
        answer = CPWL_EditCtrl::OnChar(ch);
    }
    if (vetted) {
        bool exit = false;
        m_pFillerNotify->OnAfterKeyStroke(true, GetAttachedData(), exit);
        if (exit)
            return false;
    }
    return answer;
}

// ---- mouse

bool CPWL_Edit::OnLButtonDblClk(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonDblClk(point);
    if (HasFlag(PES_TEXTOVERFLOW) || ClientHitTest(point)) {
        // Time and interval are kept so that OnLButtonDown can recognise a third press.
        m_nLastDblClick = tickCount();
        m_nDblClickInterval = std::uint32_t(QApplication::doubleClickInterval());
        const CFVT_WordPlace place = m_pEdit->SearchWordPlace(point);
        CFVT_WordRange range = GetWordRangeAtPlace(m_pEdit, place, true, false);
        // When no word is found at the place, the range is stretched back by one character: an
        // empty range at index 3 becomes 2 to 3.
        if (isEmptyRange(range) && range.BeginPos.nWordIndex >= 0)
            range.BeginPos.nWordIndex -= 1;
        m_pEdit->SetSel(m_pEdit->WordPlaceToWordIndex(range.BeginPos),
            m_pEdit->WordPlaceToWordIndex(range.EndPos));
    }
    return true;
}

bool CPWL_Edit::OnLButtonDown(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonDown(point);
    if (HasFlag(PES_TEXTOVERFLOW) || ClientHitTest(point)) {
        m_nLastPress = tickCount();
        // A press soon after a double click selects the whole section. The subtraction is
        // unsigned, so it holds when the tick count wraps, and a stored tick of 0 means that no
        // double click is pending.
        if (m_nLastDblClick && m_nLastPress - m_nLastDblClick < m_nDblClickInterval) {
            const CFVT_WordPlace place = m_pEdit->SearchWordPlace(point);
            m_pEdit->SetSelByPlaces(
                m_pEdit->GetSectionBeginPlace(place), m_pEdit->GetSectionEndPlace(place));
            // Cleared so that the next press is an ordinary one again.
            m_nLastDblClick = 0;
            m_nLastPress = 0;
            m_nDblClickInterval = 0;
            return true;
        }
        PressInClient(point);
    }
    if (IsReadOnly())
        if (CPWL_Wnd* parent = GetParentWindow()) {
            // The parent gets the point in one integer, x in the low 16 bits and y in the next 16,
            // with fractions dropped: (10.7, 5) becomes 10 + 5 * 65536 = 327690. Each coordinate
            // must fit a signed 16-bit number.
            const std::intptr_t packed =
                std::intptr_t((std::uint32_t(std::uint16_t(std::int16_t(point.x)))) |
                    (std::uint32_t(std::uint16_t(std::int16_t(point.y))) << 16));
            parent->OnNotify(this, PWL_MSG_LBUTTONDOWN, 0, packed);
        }
    return true;
}

bool CPWL_Edit::OnMouseWheel(short delta, const PWL_FloatPoint& point)
{
    (void)point;
    if (!HasFlag(PES_MULTILINE))
        return false;
    PWL_FloatPoint pos = GetScrollPos();
    const PWL_FloatPoint old = pos;
    // One wheel event scrolls by one font size; a positive delta raises y.
    pos.y += delta > 0 ? GetFontSize() : -GetFontSize();
    SetScrollPos(pos);
    // True only if the position really moved, so at either end of the text the answer is false.
    return !(GetScrollPos() == old);
}

// ---- context menu

namespace {

// The suggestions a word's context menu offers (commands PWL_COMMAND_SUGGEST on).
constexpr size_t kMenuSuggestions = 5;

}  // namespace

bool CPWL_Edit::OnRButtonUp(const PWL_FloatPoint& point)
{
    if (m_bMouseDown)
        return false;
    CPWL_Wnd::OnRButtonUp(point);
    if (!HasFlag(PES_TEXTOVERFLOW) && !ClientHitTest(point))
        return true;
    IPDE_PlatformHandler* handler = GetSystemHandler();
    if (!handler)
        return false;
    CPWL_Wnd::SetFocus();
    // The word is found before the menu opens. Its range serves again at the end, when a chosen
    // suggestion replaces it.
    const CFVT_WordRange word = GetLatinWordsRangeAtPoint(point);
    const QString wordText = m_pEdit->GetRangeText(word);
    PDE_HMENU menu = handler->CreatePopupMenu();
    if (!menu)
        return false;
    PWL_FloatPoint at = point;
    std::vector<QByteArray> suggestions;
    // Suggestions are offered only where one could be applied: in an editable edit with spell
    // checking on, a checker present and a word under the pointer.
    if (!IsReadOnly() && HasFlag(PES_SPELLCHECK) && !wordText.isEmpty() && m_pSpellCheck) {
        const QByteArray bytes = wordText.toUtf8();
        if (!m_pSpellCheck->CheckWord(bytes)) {
            m_pSpellCheck->SuggestWords(bytes, suggestions);
            // The menu has commands for the first five; more would be entries that do nothing.
            if (suggestions.size() > kMenuSuggestions)
                suggestions.resize(kMenuSuggestions);
            for (size_t i = 0; i < suggestions.size(); ++i)
                handler->AppendMenuItem(
                    menu, PWL_COMMAND_SUGGEST + int(i), QString::fromUtf8(suggestions[i]));
            if (!suggestions.empty())
                handler->AppendMenuItem(menu, 0, QString());
            // The menu opens at the end of the misspelled word instead of at the pointer.
            at = GetWordPlacePoint(m_pEdit, word.EndPos);
        }
    }
    IPWL_Provider* provider = GetProvider();
    // Labels come from the provider, or are the built-in English ones when there is none.
    auto text = [&](int index, const char* fallback) {
        return provider ? provider->LoadPopupMenuString(this, index) : QString::fromUtf8(fallback);
    };
    // Unlike the clipboard commands below, which are greyed when they do not apply, undo and redo
    // are left out, along with their separator.
    if (HasFlag(PES_UNDO)) {
        const bool canUndo = provider ? provider->CanUndo(this) : CanUndo();
        const bool canRedo = provider ? provider->CanRedo(this) : CanRedo();
        if (canUndo)
            handler->AppendMenuItem(menu, PWL_COMMAND_UNDO, text(0, "&Undo"));
        if (canRedo)
            handler->AppendMenuItem(menu, PWL_COMMAND_REDO, text(1, "&Redo"));
        if (canUndo || canRedo)
            handler->AppendMenuItem(menu, 0, QString());
    }
    handler->AppendMenuItem(menu, PWL_COMMAND_CUT, text(2, "Cu&t"));
    handler->AppendMenuItem(menu, PWL_COMMAND_COPY, text(3, "&Copy"));
    handler->AppendMenuItem(menu, PWL_COMMAND_PASTE, text(4, "&Paste"));
    handler->AppendMenuItem(menu, PWL_COMMAND_DELETE, text(5, "&Delete"));
    if (handler->GetClipboardText(GetAttachedHWnd()).isEmpty())
        handler->EnableMenuItem(menu, PWL_COMMAND_PASTE, 0);
    if (!m_pEdit->IsSelected()) {
        handler->EnableMenuItem(menu, PWL_COMMAND_CUT, 0);
        handler->EnableMenuItem(menu, PWL_COMMAND_COPY, 0);
        handler->EnableMenuItem(menu, PWL_COMMAND_DELETE, 0);
    }
    if (IsReadOnly()) {
        handler->EnableMenuItem(menu, PWL_COMMAND_CUT, 0);
        handler->EnableMenuItem(menu, PWL_COMMAND_DELETE, 0);
        handler->EnableMenuItem(menu, PWL_COMMAND_PASTE, 0);
    }
    if (HasFlag(PES_PASSWORD) || HasFlag(PES_NOREAD)) {
        handler->EnableMenuItem(menu, PWL_COMMAND_CUT, 0);
        handler->EnableMenuItem(menu, PWL_COMMAND_COPY, 0);
    }
    handler->AppendMenuItem(menu, 0, QString());
    handler->AppendMenuItem(menu, PWL_COMMAND_SELECTALL, text(6, "&Select All"));
    // Nothing to select, or all of it selected already.
    int selStart = 0;
    int selEnd = 0;
    m_pEdit->GetSel(&selStart, &selEnd);
    if (m_pEdit->GetTotalWords() == 0 ||
        (m_pEdit->IsSelected() && std::min(selStart, selEnd) <= 0 &&
            std::max(selStart, selEnd) >= m_pEdit->GetTotalWords()))
        handler->EnableMenuItem(menu, PWL_COMMAND_SELECTALL, 0);
    if (provider)
        provider->AddExtraMenuItems(menu, this);

    std::int32_t x = 0;
    std::int32_t y = 0;
    // The place goes from user space to the window and then to the screen, where the menu is
    // tracked.
    ToDevicePoint(at, x, y);
    handler->ClientToScreen(GetAttachedHWnd(), x, y);
    handler->SetCursor(PWL_CURSOR_ARROW);
    // The handler returns the chosen command, which is carried out here; a number that matches no
    // case changes nothing.
    const int command = handler->TrackPopupMenu(menu, x, y, GetAttachedHWnd());
    switch (command) {
    case PWL_COMMAND_UNDO:
        if (provider)
            provider->Undo(this);
        else
            Undo();
        break;
    case PWL_COMMAND_REDO:
        if (provider)
            provider->Redo(this);
        else
            Redo();
        break;
    case PWL_COMMAND_CUT:
        CutText();
        break;
    case PWL_COMMAND_COPY:
        CopyText();
        break;
    case PWL_COMMAND_PASTE:
        PasteText();
        break;
    case PWL_COMMAND_DELETE:
        Clear();
        break;
    case PWL_COMMAND_SELECTALL:
        SelectAll();
        break;
    // Neither direction command is appended above; a provider can add them in AddExtraMenuItems.
    case PWL_COMMAND_RTL:
        SetTextDirection(true, m_bDirectionWhole);
        break;
    case PWL_COMMAND_LTR:
        SetTextDirection(false, m_bDirectionWhole);
        break;
    default:
        // The number is checked against the suggestions really offered: with three of them,
        // PWL_COMMAND_SUGGEST + 3 is ignored.
        if (command >= PWL_COMMAND_SUGGEST &&
            command < PWL_COMMAND_SUGGEST + int(kMenuSuggestions) &&
            size_t(command - PWL_COMMAND_SUGGEST) < suggestions.size()) {
            // ReplaceSel works on the selection, so the word is selected first.
            m_pEdit->SetSel(m_pEdit->WordPlaceToWordIndex(word.BeginPos),
                m_pEdit->WordPlaceToWordIndex(word.EndPos));
            ReplaceSel(QString::fromUtf8(suggestions[size_t(command - PWL_COMMAND_SUGGEST)]));
        }
        break;
    }
    handler->DestroyMenu(menu);
    return true;
}

// ---- focus

void CPWL_Edit::OnSetFocus()
{
    // The caret is switched on before the focus handler is told; m_bFocus follows last.
    SetEditCaret(true);
    if (IPWL_FocusHandler* focus = GetFocusHandler())
        focus->OnSetFocus(this);
    m_bFocus = true;
}

void CPWL_Edit::OnKillFocus()
{
    // Leaving the edit hides the bar, which gives the window its old size back, and drops the undo
    // history and the selection. Undo therefore does not reach back past a loss of focus.
    ShowVScrollBar(false);
    m_pEdit->ResetUndo();
    m_pEdit->SelectNone();
    CPWL_EditCtrl::SetCaret(false, {}, {});
    SetCharSet(0);
    if (IPWL_FocusHandler* focus = GetFocusHandler())
        focus->OnKillFocus(this);
    // Cleared only after the handler has been told, so the flag still has its old value during
    // that call.
    m_bFocus = false;
}

// ---- word ranges

CFVT_WordRange CPWL_Edit::GetLatinWordsRange(const CFVT_WordPlace& place) const
{
    IFX_Edit_Iterator* it = m_pEdit->GetIterator();
    if (!it)
        return {};
    CFVT_WordPlace begin = place;
    CFVT_WordPlace end = place;
    it->SetAt(place);
    CFVT_WordData word;
    // Walks forward while the next character is a Latin word letter; end stays on the last one
    // accepted.
    while (it->NextWord()) {
        if (!it->GetWord(word) || !IsLatinWordLetter(word.Word))
            break;
        end = it->GetAt();
    }
    // The first walk has moved the iterator, so it goes back to the start for the second.
    it->SetAt(place);
    // Walks back until begin rests on the character before the word. In "an ox", starting from the
    // o at index 3, end becomes 4 and begin becomes 2, the space: the word starts after begin.
    while (it->GetWord(word) && IsLatinWordLetter(word.Word)) {
        const CFVT_WordPlace at = it->GetAt();
        if (!it->PrevWord())
            break;
        begin = it->GetAt();
        // A step back that does not move would repeat without end, so it stops the walk.
        if (begin == at)
            break;
    }
    return {begin, end};
}

CFVT_WordRange CPWL_Edit::GetLatinWordsRangeAtPoint(const PWL_FloatPoint& point) const
{
    return GetLatinWordsRange(m_pEdit->SearchWordPlace(point));
}

CFVT_WordRange CPWL_Edit::GetSelectWordRange() const
{
    // Without a selection the result is a default range.
    if (!m_pEdit->IsSelected())
        return {};
    std::int32_t start = -1;
    std::int32_t end = -1;
    m_pEdit->GetSel(&start, &end);
    CFVT_WordPlace a = m_pEdit->WordIndexToWordPlace(start);
    CFVT_WordPlace b = m_pEdit->WordIndexToWordPlace(end);
    // The two ends may come in either order, so they are sorted; callers can count on BeginPos not
    // lying after EndPos.
    if (a.WordCmp(b) > 0)
        std::swap(a, b);
    return {a, b};
}

CFVT_WordRange CPWL_Edit::CombineWordRange(const CFVT_WordRange& a, const CFVT_WordRange& b)
{
    // The smallest range that covers both, including any gap: 2 to 4 with 7 to 9 gives 2 to 9.
    CFVT_WordRange r;
    r.BeginPos = a.BeginPos.WordCmp(b.BeginPos) <= 0 ? a.BeginPos : b.BeginPos;
    r.EndPos = a.EndPos.WordCmp(b.EndPos) >= 0 ? a.EndPos : b.EndPos;
    return r;
}

// ---- operation notifications

void CPWL_Edit::RefreshSpelling(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
{
    // An edit can split a word or join two, so the words around both the old and the new place are
    // redrawn, with everything between them.
    if (HasFlag(PES_SPELLCHECK))
        m_pEdit->RefreshWordRange(
            CombineWordRange(GetLatinWordsRange(oldPlace), GetLatinWordsRange(place)));
}

void CPWL_Edit::OnInsertWord(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
{
    // This and the five handlers after it follow one pattern: refresh the spelling marks first,
    // then pass both places on to the listener, if there is one.
    RefreshSpelling(place, oldPlace);
    if (m_pEditNotify)
        m_pEditNotify->OnInsertWord(place, oldPlace);
}

void CPWL_Edit::OnInsertReturn(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
{
    RefreshSpelling(place, oldPlace);
    if (m_pEditNotify)
        m_pEditNotify->OnInsertReturn(place, oldPlace);
}

void CPWL_Edit::OnBackSpace(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
{
    RefreshSpelling(place, oldPlace);
    if (m_pEditNotify)
        m_pEditNotify->OnBackSpace(place, oldPlace);
}

void CPWL_Edit::OnDelete(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
{
    RefreshSpelling(place, oldPlace);
    if (m_pEditNotify)
        m_pEditNotify->OnDelete(place, oldPlace);
}

void CPWL_Edit::OnClear(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
{
    RefreshSpelling(place, oldPlace);
    if (m_pEditNotify)
        m_pEditNotify->OnClear(place, oldPlace);
}

void CPWL_Edit::OnInsertText(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
{
    RefreshSpelling(place, oldPlace);
    if (m_pEditNotify)
        m_pEditNotify->OnInsertText(place, oldPlace);
}

void CPWL_Edit::OnAddUndo(IFX_Edit_UndoItem* item)
{
    (void)item;
    // The listener is given the edit, not the undo item.
    if (m_pEditNotify)
        m_pEditNotify->OnAddUndo(this);
}

// ---- drawing and streams

std::vector<float> CPWL_Edit::CombDividers() const
{
    std::vector<float> xs;
    const std::int32_t cells = m_pEdit->GetCharArray();
    const std::int32_t style = GetBorderStyle();
    // Dividers belong to comb edits with a solid or dashed border; in other cases the list is
    // empty and both renderers skip this step.
    if (cells <= 0 || (style != PBS_SOLID && style != PBS_DASH))
        return xs;
    const PWL_FloatRect client = GetClientRect();
    // Only the inner boundaries count, one fewer than there are cells: a client area from 0 to 100
    // with 4 cells gives 25, 50 and 75.
    for (std::int32_t i = 1; i < cells; ++i)
        xs.push_back(client.x0 + (client.x1 - client.x0) / float(cells) * float(i));
    return xs;
}

// The whole lines an overflowing edit has within the device's clip box (with a margin of that
// box's height above and below for glyphs that reach past their line): the others cannot show.
CFVT_WordRange CPWL_Edit::OverflowWordRange(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) const
{
    const CFVT_WordRange whole = m_pEdit->GetWholeWordRange();
    const QRect box = device ? device->clipBox() : QRect();
    const QTransform t = user2Device ? ToDeviceTransform(*user2Device) : QTransform();
    // The whole text is the fallback when the visible part cannot be worked out: no device, an
    // empty clip box or a matrix without an inverse. Vertical writing takes it too, since the
    // search below goes by height.
    if (box.isEmpty() || !t.isInvertible() || m_pEdit->IsVerticalWriting())
        return whole;
    const QRectF user = t.inverted().mapRect(QRectF(box));
    const qreal margin = user.height() + 72;
    const float x = float(user.center().x());
    // In user space y grows upwards, so the rectangle's bottom(), its larger y, is the upper edge
    // on the page. A box from 200 to 300 has a margin of 172 and is searched at 472 and at 28.
    CFVT_WordPlace first = m_pEdit->SearchWordPlace({x, float(user.bottom() + margin)});
    CFVT_WordPlace last = m_pEdit->SearchWordPlace({x, float(user.top() - margin)});
    if (first.WordCmp(last) > 0)
        std::swap(first, last);
    // Widened to full lines, because the two places were searched at the box's middle x and may
    // fall inside a line; the result is then held within the whole text.
    CFVT_WordRange range {m_pEdit->GetLineBeginPlace(first), m_pEdit->GetLineEndPlace(last)};
    if (range.BeginPos.WordCmp(whole.BeginPos) < 0)
        range.BeginPos = whole.BeginPos;
    if (range.EndPos.WordCmp(whole.EndPos) > 0)
        range.EndPos = whole.EndPos;
    return range;
}

void CPWL_Edit::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    // The base appearance goes first, so that the dividers and the text lie on top of it.
    CPWL_Wnd::DrawThisAppearance(device, user2Device);
    const std::vector<float> dividers = CombDividers();
    if (!dividers.empty()) {
        const PWL_FloatRect client = GetClientRect();
        // The dividers share one path, so a single draw call paints them all.
        qx::platform::PathData path;
        for (float x : dividers) {
            path.moveTo(x, client.y0);
            path.lineTo(x, client.y1);
        }
        qx::platform::GraphState state;
        state.lineWidth = float(GetBorderWidth());
        if (GetBorderStyle() == PBS_DASH) {
            const CPWL_DashPattern dash = GetBorderDash();
            // Unlike DrawBorderOnDevice, the dividers follow the border's own dash pattern.
            state.dashArray = {float(dash.nDash), float(dash.nGap)};
            state.dashPhase = float(dash.nPhase);
        }
        const QTransform t = user2Device ? ToDeviceTransform(*user2Device) : QTransform();
        device->drawPath(path, &t, &state, 0, ColorToARGB(GetBorderColor(), 255),
            qx::platform::FillRule::EvenOdd);
    }
    const bool overflow = HasFlag(PES_TEXTOVERFLOW);
    const PWL_FloatRect clip = overflow ? PWL_FloatRect() : GetClientRect();
    const CFVT_WordRange visible =
        overflow ? OverflowWordRange(device, user2Device) : m_pEdit->GetVisibleWordRange();
    const CFVT_WordRange* range = &visible;
    // Plain text is given the widget's fill and stroke colours, with its transparency as their
    // alpha. Rich text is drawn without any colour being passed in.
    if (HasFlag(PES_RICH)) {
        DrawEdit(device, user2Device, m_pEdit, clip, {0, 0}, range, nullptr);
    } else {
        const std::int32_t alpha = GetTransparency();
        DrawEditContent(device, user2Device, m_pEdit, ColorToARGB(GetTextColor(), alpha),
            ColorToARGB(GetTextStrokeColor(), alpha), clip, {0, 0}, range);
    }
    if (HasFlag(PES_SPELLCHECK))
        DrawSpellCheckMarks(device, user2Device, m_pEdit, clip, {0, 0}, range, m_pSpellCheck);
}

QByteArray CPWL_Edit::GetTextAppearanceStream(const PWL_FloatPoint& offset) const
{
    // The whole text in the normal colour: no range is given, and neither selection nor spelling
    // marks are added.
    return GetEditTextBlock(m_pEdit, offset, GetTextColor());
}

void CPWL_Edit::GetThisAppearanceStream(QByteArray& buffer)
{
    CPWL_Wnd::GetThisAppearanceStream(buffer);
    const PWL_FloatRect client = GetClientRect();
    StreamText out;
    const std::vector<float> dividers = CombDividers();
    if (!dividers.empty()) {
        // The q and Q around the dividers keep their width, colour, caps and dash from reaching
        // the text that follows.
        out << "q\n"
            << GetBorderWidth() << " w\n"
            << GetColorAppStream(GetBorderColor(), false) << " 2 J 0 j\n";
        if (GetBorderStyle() == PBS_DASH) {
            const CPWL_DashPattern dash = GetBorderDash();
            out << "[" << dash.nDash << " " << dash.nGap << "] " << dash.nPhase << " d\n";
        }
        // Each divider is a path of its own: for x = 25 and a client height from 0 to 20 the
        // stream moves to 25 0, draws to 25 20 and strokes.
        for (float x : dividers)
            out << x << " " << client.y0 << " m\n" << x << " " << client.y1 << " l S\n";
        out << "Q\n";
    }
    // The text over the visible words: the selection's fill, the text before, in and after the
    // selection (white inside it), the spelling marks.
    const CFVT_WordRange visible =
        HasFlag(PES_TEXTOVERFLOW) ? m_pEdit->GetWholeWordRange() : m_pEdit->GetVisibleWordRange();
    const bool continuous = !HasFlag(PES_CHARARRAY);
    const char16_t password = m_pEdit->GetPasswordChar();
    QByteArray block;
    auto addText = [&](const CFVT_WordRange& range, const CPWL_WidgetColor& color) {
        // Empty or reversed ranges are skipped, so the callers below need not check whether their
        // part exists.
        if (range.BeginPos.WordCmp(range.EndPos) < 0)
            block += GetEditTextBlock(m_pEdit, {0, 0}, color, &range, continuous, password);
    };
    const CFVT_WordRange selected = GetSelectWordRange();
    if (m_pEdit->IsSelected()) {
        const CFVT_WordRange shown = IntersectWordRanges(visible, selected);
        // The fill is added before any text, because later operators paint over earlier ones.
        const QByteArray fill = BuildEditSelAppStream(m_pEdit, {0, 0}, &shown);
        if (!fill.isEmpty())
            block += GetColorAppStream(
                         CPWL_WidgetColor(COLORTYPE_RGB, 0, 51.0f / 255, 113.0f / 255), true) +
                fill;
        const auto earlier = [](const CFVT_WordPlace& a, const CFVT_WordPlace& b) {
            return a.WordCmp(b) <= 0 ? a : b;
        };
        const auto later = [](const CFVT_WordPlace& a, const CFVT_WordPlace& b) {
            return a.WordCmp(b) >= 0 ? a : b;
        };
        // The visible text falls into three parts: 0 to 10 with 4 to 6 selected gives 0 to 4, 4 to
        // 6 and 6 to 10. Limiting each end to the visible range covers a selection out of view:
        // with 5 to 10 visible and 1 to 3 selected, the first part is reversed and skipped, and
        // the last is all of 5 to 10.
        addText({visible.BeginPos, earlier(selected.BeginPos, visible.EndPos)}, GetTextColor());
        // A negative section index means that nothing of the selection is visible.
        if (shown.BeginPos.nSecIndex >= 0)
            addText(shown, CPWL_WidgetColor(COLORTYPE_GRAY, 1));
        addText({later(selected.EndPos, visible.BeginPos), visible.EndPos}, GetTextColor());
    } else {
        addText(visible, GetTextColor());
    }
    if (HasFlag(PES_SPELLCHECK) && m_pSpellCheck) {
        const QByteArray marks = GetSpellCheckAppStream(m_pEdit, m_pSpellCheck, {0, 0}, &visible);
        if (!marks.isEmpty())
            block += GetColorAppStream(CPWL_WidgetColor(COLORTYPE_RGB, 1, 0, 0), false) + marks;
    }
    // Without text, selection or marks no marked section is written at all.
    if (!block.isEmpty()) {
        // The Tx marked content is the part of a field's appearance that holds its variable text,
        // so everything that depends on the text stays between BMC and EMC.
        out << "q\n/Tx BMC\n";
        // Text is clipped to the client area unless it may overflow; the clip ends with the
        // closing Q.
        if (!HasFlag(PES_TEXTOVERFLOW))
            out << client.x0 << " " << client.y0 << " " << (client.x1 - client.x0) << " "
                << (client.y1 - client.y0) << " re W n\n";
        out << block << "EMC\nQ\n";
    }
    buffer += out.bytes();
}
