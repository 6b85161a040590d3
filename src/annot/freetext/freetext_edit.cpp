/*
 * Runs a text-edit widget over a FreeText annotation. The host creates the widget, works out the
 * edit space that ties it to the page and loads the annotation's contents; the widget turns typed
 * and pasted characters into words that carry the module's current format. Page points are mapped
 * into edit space on their way in, while the caret's format travels out to the format tools. Host,
 * widget and tools work on that one current format, whose alignment also decides where a
 * typewriter's edit space lies. The finished text is read back as rich text, plain text or
 * appearance content.
 */
#include "annot/freetext/freetext_edit.h"

#include "annot/annot_module.h"
#include "annot/edit_input.h"
#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_module.h"
#include "annot/spell_check.h"
#include "editing/format_tools.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/input_method.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/number_format.h"
#include "pdfcore/page.h"
#include "richtext/edit_appstream.h"
#include "richtext/unicode_props.h"
#include "richtext/variable_text.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map.h"

#include <algorithm>
#include <cmath>

using qx::pdfcore::Matrix;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

constexpr std::uint32_t kStyleVisible = 0x4000000;
constexpr std::uint32_t kStyleBase = 0x4000421;  // visible, multi-line, top, line wrap
constexpr std::uint32_t kStyleAutoScroll = 0x200;
constexpr std::uint32_t kStyleRich = 0x1000;
constexpr std::uint32_t kStyleInPlace = 0x2800;  // undo, spell checking

// The remainder keeps the sign of its operand in C++, so -90 is lifted to 270 to match the cases
// tested elsewhere.
int rotationOf(CPDE_FreeTextAnnot* annot)
{
    const int r = annot ? annot->GetRotate() % 360 : 0;
    return r < 0 ? r + 360 : r;
}

Rect normalized(const Rect& r)
{
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

// Plain text as rich contents, one paragraph per line.
QString richOfPlain(const QString& text)
{
    QString body;
    // CR LF is folded first, otherwise one such break would give an extra empty paragraph. Two
    // breaks in a row still leave one empty paragraph between the lines.
    const QStringList lines = QString(text)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\r"))
                                  .replace(QLatin1Char('\n'), QLatin1Char('\r'))
                                  .split(QLatin1Char('\r'));
    // Escaping keeps a less-than sign or an ampersand in the text from being read as markup when
    // the body is parsed.
    for (const QString& line : lines)
        body += QStringLiteral("<p>") + line.toHtmlEscaped() + QStringLiteral("</p>");
    return QStringLiteral("<body xmlns=\"http://www.w3.org/1999/xhtml\">") + body +
        QStringLiteral("</body>");
}

void clearSelection(std::uintptr_t value)
{
    if (auto* doc = reinterpret_cast<IPDE_PEDocument*>(value))
        doc->ClearSelection(0);
}

}  // namespace

// Turns edit space counter-clockwise about its origin. At 90 a point (x, y) goes to (-y, x), so
// text that runs right in edit space runs up the page; an angle that is not a quarter turn gets
// the default matrix.
Matrix FreeTextRotationMatrix(int rotate)
{
    switch (rotate) {
    case 90:
        return {0, 1, -1, 0, 0, 0};
    case 180:
        return {-1, 0, 0, -1, 0, 0};
    case 270:
        return {0, -1, 1, 0, 0, 0};
    default:
        return {};
    }
}

// ---- The widget ----------------------------------------------------------------------------

CPDE_FreeTextAnnotEditEx::CPDE_FreeTextAnnotEditEx(
    CPDE_FreeTextAnnotModule* module, CPDE_FreeTextAnnot* annot)
    : m_module(module)
    , m_annot(annot)
{}

CPDE_FreeTextAnnotEditEx::~CPDE_FreeTextAnnotEditEx() = default;

FreeTextFormat* CPDE_FreeTextAnnotEditEx::format()
{
    static FreeTextFormat fallback;
    return m_module ? m_module->GetCurrentFormat() : &fallback;
}

// Asks the font map for each character, so a character can get another font than the format's;
// without a map, or with a negative answer, the format's own index serves.
int CPDE_FreeTextAnnotEditEx::fontIndexFor(char16_t ch, const FreeTextFormat& f)
{
    IPWL_FontMap* map = GetFontMap();
    if (!map)
        return f.fontIndex;
    int style = 0;
    if (f.italic)
        style |= kVT_StyleItalic;
    if (f.bold)
        style |= kVT_StyleBold;
    const int index =
        map->GetWordFontIndex(ch, f.fontName.toLocal8Bit().toStdString(), style, f.charset, 0, 0);
    return index < 0 ? f.fontIndex : index;
}

void CPDE_FreeTextAnnotEditEx::insertReturn(const FreeTextFormat& f, bool addUndo)
{
    CFVT_SectionProps section;
    FreeTextFormatToSectionProps(f, section);
    CFVT_WordProps word;
    FreeTextFormatToWordProps(f, f.fontIndex, word);
    m_pEdit->InsertReturn(&section, &word, addUndo);
}

// Pulls the toolbar's state into f. Without tools f stays as it is, and an empty font name or
// unavailable colour leaves its field alone. Script type is 2 for subscript, 1 for superscript and
// 0 for neither.
void CPDE_FreeTextAnnotEditEx::readFormatTools(FreeTextFormat* f)
{
    IPDE_FormatTools* tools = GetFormatTools(m_module ? m_module->GetApp() : nullptr);
    if (!tools)
        return;
    QString name;
    tools->GetFontName(name);
    if (!name.isEmpty())
        f->fontName = name;
    f->fontSize = tools->GetFontSize();
    COLORREF color = 0;
    if (tools->GetTextColor(&color))
        f->textColor = color;
    f->alignment = tools->GetAlignment();
    f->lineLeading = tools->GetLineLeading();
    f->bold = tools->IsBold();
    f->italic = tools->IsItalic();
    if (tools->IsStrikeOut())
        f->strikeOut = 1;
    if (tools->IsUnderline())
        f->underline = 1;
    f->scriptType = tools->IsSubscript() ? 2 : tools->IsSuperscript() ? 1 : 0;
}

// Returns false for a character the widget does not take. Commit keys, Ctrl shortcuts and unwanted
// control codes are sorted out before the selection is cleared, so a refused key does not delete
// the selected text.
bool CPDE_FreeTextAnnotEditEx::OnChar(std::uint32_t ch)
{
    if (!m_pEdit)
        return false;
    FreeTextFormat* f = format();
    // With no text yet, the alignment chosen in the format is applied before the first character
    // goes in. For a typewriter alignment also moves the anchor, hence the new plate.
    if (m_pEdit->GetTotalWords() == 0) {
        m_pEdit->SetRichTextAlignment(f->alignment);
        if (m_host) {
            if (m_annot && m_annot->GetKind() == FreeTextKind::Typewriter)
                m_annot->SetAlignment(f->alignment);
            m_host->ApplyPlate();
        }
    }
    if (ch == 10 || ch == 27)
        return false;
    // With Ctrl held, a letter arrives as its place in the alphabet: 1 is A, 3 is C, 22 is V, 24
    // is X and 26 is Z. Alt is excluded because AltGr can be reported as Ctrl with Alt.
    if (IsCtrlKeyDown() && !IsAltKeyDown()) {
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
            break;
        }
    }
    if (ch < 32 && ch != 8 && ch != 13)
        return false;
    // Backspace on a selection removes just the selection; falling through would go on to delete
    // the character before it.
    if (m_pEdit->IsSelected() && ch == 8) {
        m_pEdit->Clear();
        return true;
    }
    m_pEdit->Clear();
    if (ch == 0)
        return true;
    if (ch == 8) {
        m_pEdit->Backspace();
        SyncFormatAtCaret();
        return true;
    }
    if (ch == 13) {
        insertReturn(*f, true);
        return true;
    }
    if (IsInsertKeyToggled())
        m_pEdit->Delete();
    // Read this late so that a change made in the toolbar since the last key applies to this
    // character.
    readFormatTools(f);
    CFVT_WordProps word;
    FreeTextFormatToWordProps(*f, fontIndexFor(char16_t(ch), *f), word);
    return m_pEdit->InsertWord(char16_t(ch), f->charset, &word, true, 1, 0);
}

// Puts the whole paste in one undo group, as the words are inserted with undo recording on. The
// group is closed even when the clipboard is empty or pasting is not possible.
void CPDE_FreeTextAnnotEditEx::PasteText()
{
    IPDE_PEDocument* doc = m_host ? m_host->GetDocument() : nullptr;
    IPDE_Undo* undo = doc ? GetUndoInterface(doc->GetApp()) : nullptr;
    if (undo)
        undo->BeginGroup(doc, QStringLiteral("Typing"), 1);
    if (CanPaste()) {
        IPDE_PlatformHandler* handler = GetSystemHandler();
        const QString text = handler ? handler->GetClipboardText(GetAttachedHWnd()) : QString();
        if (!text.isEmpty()) {
            IFX_Edit_Iterator* it = m_pEdit->GetIterator();
            const CFVT_WordPlace old = it->GetAt();
            it->SetAt(m_pEdit->GetCaretWordPlace());
            InsertFormattedText(text, *format());
            it->SetAt(old);
        }
    }
    if (undo)
        undo->EndGroup(doc, 1);
}

void CPDE_FreeTextAnnotEditEx::InsertFormattedText(
    const QString& text, const FreeTextFormat& source, const CFVT_WordRange* range)
{
    if (!m_pEdit)
        return;
    if (range)
        m_pEdit->SetSelByPlaces(range->BeginPos, range->EndPos);
    m_pEdit->Clear();
    // Works on a copy, since source may be the current format itself, as it is in PasteText, and
    // that one is rewritten when the caret's format is synced.
    FreeTextFormat f;
    CopyFreeTextFormat(f, source);
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
        // A two-character break, in either order, makes one paragraph; its second half is skipped.
        if ((c == u'\r' && next == u'\n') || (c == u'\n' && next == u'\r')) {
            insertReturn(f, false);
            ++i;
            continue;
        }
        if (c == u'\r' || c == u'\n' || c == u'\t' || IsSkippedControlChar(c))
            continue;
        CFVT_WordProps word;
        FreeTextFormatToWordProps(f, fontIndexFor(c, f), word);
        m_pEdit->InsertWord(c, f.charset, &word, true, 1, 0);
    }
    m_pEdit->Paint();
    SyncFormatAtCaret();
}

// Finds the word whose format the tools should show, and returns false when there is none. As a
// side effect the paragraph's properties at that place go into the current format, even when no
// word is found.
bool CPDE_FreeTextAnnotEditEx::readWordAtCaret(CFVT_WordData* word, bool nextAfterSelection)
{
    IFX_Edit_Iterator* it = m_pEdit ? m_pEdit->GetIterator() : nullptr;
    IFX_VariableText* vt = m_pEdit ? m_pEdit->GetVariableText() : nullptr;
    if (!it || !vt)
        return false;
    CFVT_WordPlace place = m_pEdit->GetCaretWordPlace();
    int start = 0;
    int end = 0;
    m_pEdit->GetSel(&start, &end);
    // With the caret at the start of the selection, the word at the caret's place lies before it,
    // so the first selected word is read instead.
    if (nextAfterSelection && m_pEdit->IsSelected() && start == m_pEdit->GetCaret())
        place = vt->GetNextWordPlace(place);
    it->SetAt(place);
    CFVT_SectionData section;
    if (it->GetSection(section)) {
        SectionPropsToFreeTextFormat(section.SecProps, *format());
    }
    bool found = it->GetWord(*word);
    // Index -1 is a place ahead of the first word, where there may be nothing to read. The next
    // word is tried, then the very start of the text.
    if (!found && place.nWordIndex == -1) {
        if (it->NextWord())
            found = it->GetWord(*word);
        if (!found) {
            it->PrevWord();
            it->SetAt(CFVT_WordPlace(0, 0, 0));
            found = it->GetWord(*word);
        }
    }
    // A space with horizontal scale 0 gives way to the word after it, so its properties do not
    // reach the tools; PrevWord takes back the step once the peek is over.
    if (found && word->Word == 32 && word->WordProps.fHorzScale == 0) {
        if (it->NextWord()) {
            CFVT_WordData following;
            if (it->GetWord(following))
                *word = following;
            it->PrevWord();
        }
    }
    return found;
}

// Empty text is left out, so a format chosen before typing starts is not overwritten.
void CPDE_FreeTextAnnotEditEx::SyncFormatAtCaret()
{
    CFVT_WordData word;
    if (m_pEdit && m_pEdit->GetTotalWords() > 0 && readWordAtCaret(&word, true))
        ShowWordProps(format(), word);
}

// Copies the word's properties into f and then shows f in the format tools. Border and fill are
// taken from the annotation, not the word; with no fill, f keeps its former fill colour.
void CPDE_FreeTextAnnotEditEx::ShowWordProps(FreeTextFormat* f, const CFVT_WordData& word)
{
    IPWL_FontMap* map = GetFontMap();
    const CFVT_WordProps& p = word.WordProps;
    QString name;
    if (p.nFontIndex != -1 && map) {
        std::string face;
        map->GetFontFaceName(face, p.nFontIndex);
        name = QString::fromStdString(face);
        if (IPDE_Toolbar* toolbar = GetToolbarInterface(m_module ? m_module->GetApp() : nullptr))
            if (IPDE_SysFont* fonts = toolbar->GetSysFont()) {
                QString display;
                fonts->NormalizeFontName(display, name);
                name = display;
            }
    }
    WordPropsToFreeTextFormat(
        p, map && p.nFontIndex != -1 ? map->GetFontCharset(p.nFontIndex) : 0, name, *f);
    if (m_annot) {
        f->borderColor = m_annot->GetBorderColor();
        COLORREF fill = 0;
        f->noFill = m_annot->GetFillColor(&fill) ? 0 : 1;
        if (!f->noFill)
            f->fillColor = fill;
    }
    IPDE_FormatTools* tools = GetFormatTools(m_module ? m_module->GetApp() : nullptr);
    if (!tools)
        return;
    if (!f->fontName.isEmpty())
        tools->SetFontName(f->fontName);
    tools->SetFontSize(f->fontSize);
    tools->SetFontNameFlag(1);
    tools->SetFontSizeFlag(1);
    tools->SetBold(f->bold, f->bold);
    tools->SetItalic(f->italic, f->italic);
    tools->SetTextColor(f->textColor);
    tools->SetBorderColor(f->borderColor, 0);
    tools->SetFillColor(f->fillColor, f->noFill);
    tools->SetAlignment(f->alignment);
    tools->SetLineLeading(f->lineLeading);
    tools->SetCharSpacing(f->charSpace);
    tools->SetHorzScale(f->horzScale);
    tools->SetSubscript(f->scriptType == 2);
    tools->SetSuperscript(f->scriptType == 1);
    tools->SetUnderline(f->underline);
    tools->SetStrikeOut(f->strikeOut);
}

// Left and right alignment follow the direction: right-to-left gives 2 and left-to-right gives 0,
// while centred text, 1, stays centred. The tools' receiver is told first and the tools themselves
// after it; without tools the engine gets the alignment directly.
void CPDE_FreeTextAnnotEditEx::SetTextDirection(bool rtl, bool wholeText)
{
    if (!m_pEdit)
        return;
    // The widget's own creation sets its first direction before any content is loaded.
    if (!m_host) {
        CPWL_Edit::SetTextDirection(rtl, wholeText);
        return;
    }
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    IPDE_FormatTools* tools = GetFormatTools(app);
    int alignment = tools ? tools->GetAlignment() : format()->alignment;
    // A new annotation counts as left-aligned, so a centred setting still in the tools does not
    // stop it from following the direction.
    if (m_annot && m_annot->m_bNewAnnot)
        alignment = 0;
    if (m_annot && m_annot->GetKind() == FreeTextKind::Typewriter)
        wholeText = true;
    if (alignment == 1) {
        m_pEdit->SetDirectionRTL(rtl ? 1 : 0, wholeText, true);
    } else if (alignment == 0 || alignment == 2) {
        m_pEdit->SetDirectionRTL(rtl ? 1 : 0, wholeText, false);
        const int next = rtl ? 2 : 0;
        format()->alignment = next;
        if (tools) {
            if (IPDE_FormatToolsNotify* notify = tools->GetNotify())
                notify->SetAlignment(next);
            tools->SetAlignment(next);
        } else {
            m_pEdit->SetRichTextAlignment(next);
        }
    }
    if (IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr)
        doc->InvalidateOtherViews(nullptr);
}

// ---- The host ------------------------------------------------------------------------------

CPDE_FreeTextAnnotEdit::CPDE_FreeTextAnnotEdit(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, bool growable)
    : m_pageView(pageView)
    , m_annot(annot)
{
    construct(growable);
}

// Without a page view the edit has no window: construct then leaves out the focus handler, the
// in-place style, spell checking and the input method.
CPDE_FreeTextAnnotEdit::CPDE_FreeTextAnnotEdit(CPDE_FreeTextAnnot* annot, bool growable)
    : m_annot(annot)
{
    construct(growable);
}

// The input method lets go of its handler first, because the bridge it may hold was made for the
// widget destroyed next. The host owns the widget.
CPDE_FreeTextAnnotEdit::~CPDE_FreeTextAnnotEdit()
{
    if (m_inputMethod && m_inputBridge)
        m_inputMethod->ClearHandler();
    if (m_widget) {
        m_widget->Destroy();
        delete m_widget;
    }
}

IPDE_PEDocument* CPDE_FreeTextAnnotEdit::GetDocument()
{
    IPDE_PEPage* page = m_annot ? m_annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

IPDE_App* CPDE_FreeTextAnnotEdit::app()
{
    IPDE_PEDocument* doc = GetDocument();
    return doc ? doc->GetApp() : nullptr;
}

// The order is fixed by what each step reads: the plate needs the module's current alignment,
// Create needs the plate and font map, and LoadContent needs the created widget's engine.
void CPDE_FreeTextAnnotEdit::construct(bool growable)
{
    IPDE_App* host = app();
    m_module = GetFreeTextModule(host);
    if (m_pageView && m_module)
        m_module->GetCurrentFormat();
    if (m_pageView)
        m_attachedWnd = m_pageView->GetWindow();
    m_widget = new CPDE_FreeTextAnnotEditEx(m_module, m_annot);
    IPDE_PEDocument* doc = GetDocument();
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    CPWL_FontMap* map = host && pdf ? host->GetFontMap(pdf) : nullptr;
    PWL_CREATEPARAM cp;
    cp.rcRectWnd = GetPlateRect(growable);
    cp.pSystemHandler = GetSystemHandler(host);
    cp.pFontMap = map;
    cp.pProvider = this;
    cp.pFocusHandler = m_pageView ? this : nullptr;
    std::uint32_t flags = kStyleBase | (growable ? kStyleAutoScroll : 0);
    flags |= kStyleRich;
    if (m_pageView)
        flags |= kStyleInPlace;
    cp.dwFlags = flags | kStyleVisible;
    cp.hAttachedWnd = m_attachedWnd;
    if (m_pageView) {
        m_spellCheck = std::make_unique<CPDE_AnnotSpellCheck>(host, QStringLiteral("ANNOT"));
        cp.pSpellCheck = m_spellCheck.get();
    }
    cp.nBorderStyle = 0;
    cp.dwBorderWidth = 1;
    const COLORREF text = m_annot ? m_annot->GetTextColor() : 0;
    // COLORREF keeps red in the low byte, so 0x0000FF becomes 1, 0, 0.
    cp.sTextColor = CPWL_WidgetColor(COLORTYPE_RGB, float(text & 0xff) / 255,
        float((text >> 8) & 0xff) / 255, float((text >> 16) & 0xff) / 255);
    cp.nTransparency = 255;
    const float size = m_annot ? m_annot->GetFontSize() : 0;
    cp.fFontSize = size > 0 ? size : 9.0f;
    cp.sDash = CPWL_DashPattern {0, 3, 0};
    if (map && m_annot) {
        const int index = map->GetAnnotFontIndex(nullptr, m_annot->GetAnnotDict(), "N", nullptr);
        cp.nFontIndex = index < 0 ? 0 : index;
    }
    m_widget->Create(cp);
    LoadContent(host);
    if (m_pageView) {
        m_inputMethod = m_pageView->GetInputMethod();
        m_inputBridge = std::make_unique<CPDE_AnnotEditInputMethod>(m_widget);
    }
}

// Maps edit space to the page. The origin is the anchor, x runs along the line and y is negative
// below the top of the text. With the anchor at (100, 500) and rotation 90, edit point (10, 0)
// lands at page point (100, 510).
Matrix CPDE_FreeTextAnnotEdit::GetEditMatrix()
{
    Matrix m = FreeTextRotationMatrix(rotationOf(m_annot));
    const Point a = GetAnchor();
    m.e = a.x;
    m.f = a.y;
    return m;
}

// Picks the point on the text's top edge that edit space starts from. Boxes and callouts use the
// start of that edge; a typewriter uses its start, middle or end by alignment, so text grows away
// from a fixed point. At rotation 0, a typewriter spanning 100 to 200 by 500 to 520 with alignment
// 2 is anchored at (200, 520).
Point CPDE_FreeTextAnnotEdit::GetAnchor()
{
    if (!m_annot)
        return {};
    Rect t;
    m_annot->GetTextRect(&t);
    int alignment = 0;
    if (m_annot->GetKind() == FreeTextKind::Typewriter)
        alignment = m_module ? m_module->GetCurrentFormat()->alignment : 0;
    const float l = t.x0, r = t.x1, b = t.y0, top = t.y1;
    // The value indexes the three-point tables below, so anything out of range counts as 0.
    if (alignment < 0 || alignment > 2)
        alignment = 0;
    switch (rotationOf(m_annot)) {
    case 0: {
        const Point p[3] = {{l, top}, {(l + r) / 2, top}, {r, top}};
        return p[alignment];
    }
    case 90: {
        const Point p[3] = {{l, b}, {l, (b + top) / 2}, {l, top}};
        return p[alignment];
    }
    case 180: {
        const Point p[3] = {{r, b}, {(l + r) / 2, b}, {l, b}};
        return p[alignment];
    }
    case 270: {
        const Point p[3] = {{r, top}, {r, (b + top) / 2}, {r, b}};
        return p[alignment];
    }
    default:
        return {};
    }
}

// Gives the widget's area in edit space, with its top at y 0 and the rest below. A fixed plate
// follows the size of the text rectangle; a growable one takes the room the page offers, so the
// text can extend while it is typed.
Rect CPDE_FreeTextAnnotEdit::GetPlateRect(bool growable)
{
    if (!m_annot)
        return {};
    Rect t;
    m_annot->GetTextRect(&t);
    const float w = t.x1 - t.x0;
    const float h = t.y1 - t.y0;
    const int rot = rotationOf(m_annot);
    const bool upright = rot == 0 || rot == 180;
    const bool turned = rot == 90 || rot == 270;
    IPDE_PEPage* page = m_annot->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    const int index = page ? page->GetPageIndex() : -1;
    const bool hasPage = pdf && index >= 0 && index < pdf->pageCount();
    Rect media {0, 0, 612, 792};
    if (hasPage && qx::pdfcore::pageDictionary(*pdf, index).contains("MediaBox"))
        media = qx::pdfcore::pageBox(*pdf, index, qx::pdfcore::PageBox::Media);
    const float big = std::max(media.x1 - media.x0, media.y1 - media.y0);
    const Rect pageBox = m_annot->GetPageBox();
    // The page box is taken into edit space by the inverse matrix, because the plate is measured
    // there.
    auto insidePage = [&](Rect r) {
        const Rect bounds = GetEditMatrix().inverted().map(pageBox);
        Rect out;
        FitFloatRectInside(&out, bounds, r, true);
        return out;
    };
    if (m_annot->GetKind() != FreeTextKind::Typewriter) {
        if (!upright && !turned)
            return {};
        // Lines run along the rectangle's height at a quarter turn: one 200 wide and 50 high gives
        // a fixed plate 200 wide and 50 deep when upright, and 50 wide and 200 deep when turned.
        const float c = upright ? w : h;
        if (!growable)
            return {0, -(upright ? h : w), c, 0};
        Rect r = insidePage({0, -big, c, 0});
        Rect rd;
        m_annot->GetRD(&rd);
        // The RD side that lies under the last line depends on the rotation: bottom at 0, right at
        // 90, top at 180, left at 270. The plate stops short by that margin and the border width,
        // which leaves room for both on the page.
        const float rdAtBottom[4] = {rd.y0, rd.x1, rd.y1, rd.x0};
        int width = 1;
        m_annot->GetBorderWidth(&width);
        r.y0 += float(width) + rdAtBottom[(rot / 90) % 4];
        return r;
    }
    int alignment = m_annot->m_bNewAnnot ? 0
        : m_module                       ? m_module->GetCurrentFormat()->alignment
                                         : 0;
    if (!growable) {
        // One unit of slack on both axes: centred text 60 by 12 gives -30.5 to 30.5 across and 13
        // down.
        float ww = w + 1;
        float hh = h + 1;
        if (turned)
            std::swap(ww, hh);
        else if (!upright)
            return {};
        switch (alignment) {
        case 0:
            return {0, -hh, ww, 0};
        case 1:
            return {-ww / 2, -hh, ww / 2, 0};
        case 2:
            return {-ww, -hh, 0, 0};
        default:
            return {};
        }
    }
    Rect r;
    switch (alignment) {
    case 0:
        r = {0, -big, big, 0};
        break;
    case 2:
        r = {-big, -big, 0, 0};
        break;
    case 1: {
        // A centred plate has to be symmetrical about the anchor, so its half width is the
        // distance to the nearer page edge. With the centre at 200 on a page from 0 to 612, k is
        // 200 and the plate spans -200 to 200.
        float k = 0;
        if (turned) {
            const float c = (t.y0 + t.y1 + 1) / 2;
            k = (pageBox.y0 + pageBox.y1) / 2 > c ? c - pageBox.y0 : pageBox.y1 - c;
        } else {
            const float c = (t.x0 + t.x1 + 1) / 2;
            k = (pageBox.x0 + pageBox.x1) / 2 > c ? c - pageBox.x0 : pageBox.x1 - c;
        }
        r = {-k, -big, k, 0};
        break;
    }
    default:
        return {};
    }
    return insidePage(r);
}

// The live box in page space, measured from the text as laid out now. Minimum sizes keep an empty
// edit from shrinking to nothing, and height is added at y0 because the top stays put. Boxes and
// callouts take the widget's full width.
Rect CPDE_FreeTextAnnotEdit::GetContentPageRect()
{
    if (!m_widget || !m_annot)
        return {};
    Rect c = m_widget->GetContentRect();
    if (m_annot->GetKind() == FreeTextKind::Typewriter) {
        if (c.x1 - c.x0 < 1)
            c.x1 = c.x0 + 1;
        if (c.y1 - c.y0 < 10)
            c.y0 = c.y1 - 10;
    } else {
        const Rect window = m_widget->GetWindowRect();
        c.x0 = window.x0;
        c.x1 = window.x1;
        if (c.x1 - c.x0 < 1)
            c.x1 = c.x0 + 1;
        // The box never gets lower than the text rectangle it had when the edit started; at a
        // quarter turn that height runs along the page's x axis.
        Rect t;
        m_annot->GetTextRect(&t);
        const int rot = rotationOf(m_annot);
        const float height = rot == 90 || rot == 270 ? t.x1 - t.x0 : t.y1 - t.y0;
        if (height > c.y1 - c.y0)
            c.y0 = c.y1 - height;
    }
    return GetEditMatrix().map(c);
}

Rect CPDE_FreeTextAnnotEdit::GetWindowPageRect()
{
    return m_widget ? GetEditMatrix().map(m_widget->GetWindowRect()) : Rect {};
}

// Fills the engine from the rich contents, else from the plain contents turned into paragraphs,
// else with empty text in a default style. Direction and alignment are settled next, and the plate
// after them, since it depends on the alignment.
void CPDE_FreeTextAnnotEdit::LoadContent(IPDE_App* host)
{
    if (!m_widget || !m_annot)
        return;
    IFX_Edit* engine = m_widget->GetEdit();
    if (!engine)
        return;
    const bool typewriter = m_annot->GetKind() == FreeTextKind::Typewriter;
    // Reading-order commands of boxes and callouts act on the selected paragraphs only.
    m_widget->SetDirectionWhole(typewriter);
    QString rich;
    m_annot->GetRichContents(&rich);
    if (rich.isEmpty()) {
        const QString contents = m_annot->GetContents();
        if (!contents.isEmpty())
            rich = richOfPlain(contents);
    }
    if (!rich.isEmpty()) {
        // The size of /DA comes first, so that spans and /DS without a size of their own
        // (the rich text built from /Contents among them) take it; /DS overrides it.
        QString style = QString::fromLocal8Bit(m_annot->GetDefaultStyle());
        const float daSize = m_annot->GetFontSize();
        if (daSize > 0)
            style = QStringLiteral("font-size:") +
                QString::fromStdString(qx::pdfcore::formatG(daSize)) + QStringLiteral("pt;") +
                style;
        engine->SetRichTextXML(rich, &style, 0, !typewriter);
    } else {
        const QString style = QString::fromLocal8Bit(m_annot->MakeDefaultStyle());
        engine->SetRichTextXML(QString(), &style, 0, !typewriter);
    }
    FreeTextFormat fallback;
    FreeTextFormat* f = m_module ? m_module->GetCurrentFormat() : &fallback;
    engine->SetRichTextColor(std::int32_t(f->textColor));
    engine->SetRichTextCrossout(f->strikeOut != 0);
    engine->SetRichTextUnderline(f->underline != 0);
    engine->SetRichTextScript(f->scriptType);
    engine->SetRichTextHorzScale(float(f->horzScale));
    engine->SetRichTextCharSpace(f->charSpace * 100 / 100);
    engine->SetRichTextLineLeading(f->lineLeading * 100 / 100);
    engine->SetTextOverflow(true, true);
    if (m_annot->m_bNewAnnot) {
        const bool rtlLanguage = host && host->IsRightToLeftLanguage();
        IReader_RegistryManager* store = host ? host->GetRegistryManager() : nullptr;
        const QString section = QStringLiteral("ContentEditor\\Editing");
        // Both settings have to be on for right-to-left, and each falls back to the application's
        // language, so with nothing stored a right-to-left language yields alignment 2 and
        // direction 1.
        const bool rtl = store &&
            store->GetProfileInt(section, QStringLiteral("MPDirection"), rtlLanguage ? 1 : 0) &&
            store->GetProfileInt(
                section, QStringLiteral("MPDirectionEnabled"), rtlLanguage ? 1 : 0);
        // The host is set first, because without one SetTextDirection takes the base-class route
        // and leaves alignment and tools alone.
        m_widget->SetHost(this);
        m_widget->SetTextDirection(rtl, false);
        f->alignment = rtl ? 2 : 0;
        f->direction = rtl ? 1 : 0;
        ApplyPlate();
        if (IPDE_FormatTools* tools = GetFormatTools(host))
            tools->SetAlignment(f->alignment);
    } else {
        // The paragraph at the caret replaces whatever paragraph settings the shared format still
        // held from earlier work; this comes before ApplyPlate, which reads the alignment.
        if (engine->GetTotalWords() > 0) {
            IFX_Edit_Iterator* it = engine->GetIterator();
            const CFVT_WordPlace old = it->GetAt();
            it->SetAt(engine->GetCaretWordPlace());
            CFVT_SectionData section;
            if (it->GetSection(section))
                SectionPropsToFreeTextFormat(section.SecProps, *f);
            it->SetAt(old);
        }
        m_widget->SetHost(this);
        ApplyPlate();
    }
}

// Uses the growable plate and gives the same rectangle to the widget and its engine, with a clip
// one unit larger on each side. It has to run again after a typewriter's alignment changes.
void CPDE_FreeTextAnnotEdit::ApplyPlate()
{
    if (!m_widget)
        return;
    // Raising the lower edge for border and RD can carry it past the top where the page has little
    // room, so the corners are put in order.
    const Rect plate = normalized(GetPlateRect(true));
    m_widget->Move(plate, true, true);
    m_widget->SetClipRect({plate.x0 - 1, plate.y0 - 1, plate.x1 + 1, plate.y1 + 1});
    if (IFX_Edit* engine = m_widget->GetEdit())
        engine->SetPlateRect(plate, true, 0);
}

void CPDE_FreeTextAnnotEdit::DrawEdit(qx::platform::RenderDevice* device, const Matrix& user2Device)
{
    if (!m_widget)
        return;
    // Edit space goes to the page first and then to the device; swapping the factors would apply
    // the anchor in device units.
    const Matrix m = Matrix::concat(GetEditMatrix(), user2Device);
    m_widget->DrawAppearance(device, &m);
}

// The font cache is filled while the stream is built. A caller that stores the stream needs those
// fonts in its resources under the same names, which is what fonts receives.
QByteArray CPDE_FreeTextAnnotEdit::BuildAppearanceText(const Point& offset, FontAliasArray* fonts)
{
    IFX_Edit* engine = m_widget ? m_widget->GetEdit() : nullptr;
    if (!engine)
        return {};
    CFX_Edit_FontCache cache;
    const std::string text = engine->IsRichText()
        ? GetRichEditAppStream(engine, offset, nullptr, 1, 0, &cache)
        : GetEditAppStream(engine, offset, nullptr, 1, 0, &cache);
    if (fonts)
        for (const auto& [font, name] : cache)
            fonts->Add(font, QByteArray::fromStdString(name));
    return QByteArray::fromStdString(text);
}

QString CPDE_FreeTextAnnotEdit::GetRichText()
{
    IFX_Edit* engine = m_widget ? m_widget->GetEdit() : nullptr;
    QString out;
    if (engine)
        engine->GetRichTextXML(out, nullptr, true);
    return out;
}

QString CPDE_FreeTextAnnotEdit::GetPlainText()
{
    return m_widget ? m_widget->GetText() : QString();
}

// Stores the live box as the annotation's rectangle. Anchor and minimum height are read from the
// annotation's text rectangle, so this can shift edit space for later calls.
void CPDE_FreeTextAnnotEdit::FitAnnotRect()
{
    if (!m_annot)
        return;
    Rect r;
    FitFloatRectInside(&r, m_annot->GetPageBox(), GetContentPageRect(), false);
    m_annot->SetRect(r);
}

void CPDE_FreeTextAnnotEdit::SyncFormatToolsAtCaret()
{
    if (m_widget)
        m_widget->SyncFormatAtCaret();
}

void CPDE_FreeTextAnnotEdit::Paste()
{
    if (m_widget)
        m_widget->PasteText();
}

// With no rotation and the anchor at (100, 500), page point (110, 490) becomes (10, -10): ten
// units in and ten below the top.
Point CPDE_FreeTextAnnotEdit::toEdit(const Point& pagePoint)
{
    return GetEditMatrix().inverted().map(pagePoint);
}

bool CPDE_FreeTextAnnotEdit::OnLButtonDown(const Point& pagePoint)
{
    if (IPDE_FormatTools* tools = GetFormatTools(app()))
        tools->SetBusy();
    return m_widget && m_widget->OnLButtonDown(toEdit(pagePoint));
}

bool CPDE_FreeTextAnnotEdit::OnLButtonUp(const Point& pagePoint)
{
    // Ends the busy state OnLButtonDown began, ahead of the widget test, so the tools are released
    // even without a widget.
    if (IPDE_FormatTools* tools = GetFormatTools(app()))
        tools->ClearBusy();
    if (!m_widget)
        return false;
    const bool handled = m_widget->OnLButtonUp(toEdit(pagePoint));
    // The release settles the caret or selection, so the tools can now take its format.
    if (m_widget->GetTotalWords() > 0)
        m_widget->SyncFormatAtCaret();
    return handled;
}

bool CPDE_FreeTextAnnotEdit::OnLButtonDblClk(const Point& pagePoint)
{
    return m_widget && m_widget->OnLButtonDblClk(toEdit(pagePoint));
}

bool CPDE_FreeTextAnnotEdit::OnMouseMove(const Point& pagePoint)
{
    return m_widget && m_widget->OnMouseMove(toEdit(pagePoint));
}

bool CPDE_FreeTextAnnotEdit::OnMouseWheel(short delta, const Point& pagePoint)
{
    return m_widget && m_widget->OnMouseWheel(delta, toEdit(pagePoint));
}

bool CPDE_FreeTextAnnotEdit::OnRButtonDown(const Point& pagePoint)
{
    return m_widget && m_widget->OnRButtonDown(toEdit(pagePoint));
}

bool CPDE_FreeTextAnnotEdit::OnRButtonUp(const Point& pagePoint)
{
    return m_widget && m_widget->OnRButtonUp(toEdit(pagePoint));
}

bool CPDE_FreeTextAnnotEdit::OnKeyDown(std::uint32_t key)
{
    return m_widget && m_widget->OnKeyDown(key);
}

bool CPDE_FreeTextAnnotEdit::OnKeyUp(std::uint32_t key)
{
    if (!m_widget)
        return false;
    // 37 to 40 are the arrow keys; the caret has moved by the time the key comes up, so the tools
    // catch up here.
    if (key >= 37 && key <= 40)
        SyncFormatToolsAtCaret();
    return m_widget->OnKeyUp(key);
}

bool CPDE_FreeTextAnnotEdit::OnChar(std::uint32_t ch)
{
    return m_widget && m_widget->OnChar(ch);
}

int CPDE_FreeTextAnnotEdit::GetCaret()
{
    return m_widget ? m_widget->GetCaret() : -1;
}

// Without a widget start and end are left untouched, so callers need to initialise them.
void CPDE_FreeTextAnnotEdit::GetSel(int* start, int* end)
{
    if (m_widget)
        m_widget->GetSel(*start, *end);
}

void CPDE_FreeTextAnnotEdit::SetSel(int start, int end)
{
    if (m_widget)
        m_widget->SetSel(start, end);
}

void CPDE_FreeTextAnnotEdit::SelectAll()
{
    if (m_widget)
        m_widget->SelectAll();
}

// ---- Provider and focus ----

PWL_Matrix CPDE_FreeTextAnnotEdit::GetWindowMatrix(void* attachedData)
{
    (void)attachedData;
    // With a display matrix the result leads on to window pixels; otherwise it stops at page
    // space.
    Matrix display;
    if (m_pageView && m_pageView->GetDisplayMatrix(display))
        return Matrix::concat(GetEditMatrix(), display);
    return GetEditMatrix();
}

QString CPDE_FreeTextAnnotEdit::LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index)
{
    (void)edit;
    return LoadPopupMenuText(app(), index);
}

// Typing steps are kept in the engine and undone through the document's undo, so both have to
// agree before undo is offered.
bool CPDE_FreeTextAnnotEdit::CanUndo(CPWL_Wnd* edit)
{
    (void)edit;
    IPDE_Undo* undo = GetUndoInterface(app());
    return m_widget && m_widget->CanUndo() && undo && undo->CanUndo(GetDocument());
}

bool CPDE_FreeTextAnnotEdit::CanRedo(CPWL_Wnd* edit)
{
    (void)edit;
    IPDE_Undo* undo = GetUndoInterface(app());
    return m_widget && m_widget->CanRedo() && undo && undo->CanRedo(GetDocument());
}

void CPDE_FreeTextAnnotEdit::Undo(CPWL_Wnd* edit)
{
    (void)edit;
    if (IPDE_Undo* undo = GetUndoInterface(app()); undo && m_widget && m_widget->CanUndo())
        undo->Undo(GetDocument());
}

void CPDE_FreeTextAnnotEdit::Redo(CPWL_Wnd* edit)
{
    (void)edit;
    if (IPDE_Undo* undo = GetUndoInterface(app()); undo && m_widget && m_widget->CanRedo())
        undo->Redo(GetDocument());
}

// Pushes an undo context for as long as the edit has focus; OnKillFocus pops it, and the two must
// balance. The document's address goes along for clearSelection, so the document has to outlive
// the context.
void CPDE_FreeTextAnnotEdit::OnSetFocus(CPWL_Wnd* wnd)
{
    (void)wnd;
    if (m_inputMethod && m_inputBridge) {
        m_inputMethod->SetHandler(m_inputBridge.get());
        m_inputMethod->Activate();
    }
    IPDE_PEDocument* doc = GetDocument();
    if (IPDE_Undo* undo = GetUndoInterface(app()); undo && doc)
        undo->PushUndoContext(doc, &clearSelection, reinterpret_cast<std::uintptr_t>(doc));
}

// Reverses OnSetFocus: the input method drops its handler, so it no longer reaches this edit's
// bridge, and the undo context pushed for typing is removed.
void CPDE_FreeTextAnnotEdit::OnKillFocus(CPWL_Wnd* wnd)
{
    (void)wnd;
    if (m_inputMethod) {
        m_inputMethod->ShowPenPanel(0);
        m_inputMethod->ClearHandler();
    }
    IPDE_PEDocument* doc = GetDocument();
    if (IPDE_Undo* undo = GetUndoInterface(app()); undo && doc)
        undo->PopUndoContext(doc);
}
