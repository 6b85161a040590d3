// The format at the caret of a content edit, the font a typed character is given, text inserted
// with a format through the chain of edits, and the fonts of paragraphs that were emptied.
#include "contentedit/ce_para_rich_edit.h"

#include "contentedit/ce_utils.h"
#include "editing/format_tools.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app.h"
#include "pdfcore/font.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "richtext/edit_fontmap.h"
#include "richtext/unicode_props.h"
#include "widgets/font_map.h"

#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace {

constexpr char16_t kSpace = u' ';
constexpr char16_t kReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kBackspace = 8;
constexpr char16_t kTab = 9;

// The word style of the stand-ins that loading puts between the lines and runs of a paragraph
// (a space in Helvetica where an embedded font may have none, a kept line break).
constexpr int kLoadedStandInStyle = 0x100;

// How much the word at the caret says about the format: Strong is a word to copy from, Weak is a
// marker or narrow space with a word probably before it, None is no word or a return.
enum class WordClass { None, Weak, Strong };

// A narrow space, or a stand-in space of loading: its font is not the paragraph's.
bool isNarrowSpace(const CFVT_WordData& w)
{
    return w.Word == kSpace &&
        (w.fWidth <= 1.0f || (w.WordProps.nWordStyle & kLoadedStandInStyle) != 0);
}

WordClass classOf(bool found, const CFVT_WordData& w)
{
    if (!found || w.Word == kReturn)
        return WordClass::None;
    if (w.Word == kVT_MarkerWord || isNarrowSpace(w))
        return WordClass::Weak;
    return WordClass::Strong;
}

// Words a walk for the visible word steps over on its own line.
bool isSkipped(const CFVT_WordData& w)
{
    return w.Word == kLineFeed || w.Word == kReturn || w.Word == kVT_MarkerWord || isNarrowSpace(w);
}

// From the iterator's place to the next visible word in that direction; the iterator is left
// wherever the walk ended.
bool walkToVisible(IFX_Edit_Iterator* it, bool backwards, CFVT_WordData& out)
{
    // The starting line is remembered because a skipped word is passed over only there.
    const CFVT_WordPlace start = it->GetAt();
    while (backwards ? it->PrevWord() : it->NextWord()) {
        CFVT_WordData w;
        if (!it->GetWord(w))
            continue;
        const bool sameLine = it->GetAt().LineCmp(start) == 0;
        if (isSkipped(w)) {
            // On another line a skipped word ends the walk, whereas a visible one is still
            // accepted; out is written only in that second case.
            if (sameLine)
                continue;
            return false;
        }
        out = w;
        return true;
    }
    return false;
}

// Returns the name as it came when there is no font list, the list lacks it, or normalizing gives
// nothing, so a known name is never replaced by an empty one.
QString mappedFaceName(const QString& name, IPDE_SysFont* systemFonts)
{
    if (!systemFonts || !systemFonts->Contains(name))
        return name;
    QString face;
    systemFonts->NormalizeFontName(face, name);
    return face.isEmpty() ? name : face;
}

// The name the format gives the font of the map's index: its face name without the alias's
// object number and the writing mode an embedded CID font's name carries.
QString formatFontName(IPWL_FontMap* fontMap, int index, IPDE_SysFont* systemFonts)
{
    // Without a map or with a negative index the face stays empty, and so does the returned name.
    std::string face;
    if (fontMap && index >= 0)
        fontMap->GetFontFaceName(face, index);
    QString name = QString::fromStdString(face);
    // Drops the alias's number from the star on: "Arial*12" becomes "Arial".
    const int star = name.indexOf(u'*');
    if (star >= 0)
        name.truncate(star);
    name.remove(QStringLiteral("Vertical"));
    name.remove(QStringLiteral("Horizontal"));
    return mappedFaceName(name, systemFonts);
}

}  // namespace

// Taken from the first paragraph; null without paragraphs, which the name helpers above accept and
// answer with the unmapped name.
IPDE_SysFont* CPDE_CE_ParaRichEdit::SystemFonts() const
{
    return m_paragraphs.empty() ? nullptr : m_paragraphs.front().systemFonts;
}

// Appends one pair for each edit in chain order: the font at the iterator's place, or -1 without a
// word, and whether the edit was empty. RestoreEmptyEditFonts matches the pairs by index, so
// collect them before the text changes.
void CPDE_CE_ParaRichEdit::CollectCaretFonts(std::vector<std::pair<int, bool>>& out) const
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        int font = -1;
        if (IFX_Edit_Iterator* it = edit->GetIterator()) {
            CFVT_WordData w;
            if (it->GetWord(w))
                font = w.WordProps.nFontIndex;
        }
        out.emplace_back(font, edit->GetTotalWords() == 0);
    }
}

// Gives edits that have lost their text the font they had when CollectCaretFonts ran, so that
// typing there goes on in that font.
void CPDE_CE_ParaRichEdit::RestoreEmptyEditFonts(
    const std::vector<std::pair<int, bool>>& fonts, bool afterDelete, int focusIndex)
{
    if (!m_combination)
        return;
    // Stops at the shorter of the two, since the chain may have more edits now than when the fonts
    // were collected.
    for (int i = 0; i < m_combination->CountEdits() && size_t(i) < fonts.size(); ++i) {
        // An edit that was already empty, or had no font at its place, has nothing to restore.
        if (fonts[size_t(i)].second || fonts[size_t(i)].first < 0)
            continue;
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        const int words = edit->GetTotalWords();
        // After a delete, one remaining word in the focused edit counts as emptied too; elsewhere
        // only a count of 0 does.
        if (!(words == 0 || (afterDelete && i == focusIndex && words <= 1)))
            continue;
        IFX_VariableText* vt = edit->GetVariableText();
        IFX_VariableText_Iterator* it = vt ? vt->GetIterator() : nullptr;
        if (!it)
            continue;
        // An emptied edit keeps its section's word properties; a lone word keeps its own.
        CFVT_WordData w;
        if (it->GetWord(w)) {
            w.WordProps.nFontIndex = fonts[size_t(i)].first;
            // GetWord filled a copy, so the new font has to be written back.
            it->SetWord(w);
        }
        CFVT_SectionData section;
        if (it->GetSection(section)) {
            section.WordProps.nFontIndex = fonts[size_t(i)].first;
            it->SetSection(section);
        }
        edit->Paint();
    }
}

// Moves the caret past a narrow space at the start of its line, so that typing begins after the
// space and not before it.
void CPDE_CE_ParaRichEdit::SkipLeadingSpace(int editIndex)
{
    IFX_Edit* edit = m_combination ? m_combination->GetEdit(unsigned(editIndex)) : nullptr;
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return;
    const CFVT_WordPlace caret = edit->GetCaretWordPlace();
    // An index of -1 is the place before the line's first word; anywhere else there is no leading
    // space to skip.
    if (caret.nWordIndex != -1)
        return;
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(caret);
    CFVT_WordData w;
    const bool first = it->NextWord() && it->GetWord(w);
    const CFVT_WordPlace at = it->GetAt();
    // Callers may rely on the iterator's place, so it is put back before the caret is moved.
    it->SetAt(saved);
    // The line is compared because NextWord can run on to the next line when the caret's own line
    // is empty.
    if (first && isNarrowSpace(w) && at.LineCmp(caret) == 0)
        edit->SetCaret(edit->WordPlaceToWordIndex(at));
}

// Searches from the given edit itself towards one end of the chain, passing over empty edits, and
// takes the first visible word. out stays untouched when the result is false.
bool CPDE_CE_ParaRichEdit::FindNeighbourWordProps(
    int editIndex, bool backwards, CFVT_WordProps& out) const
{
    if (!m_combination)
        return false;
    for (int i = editIndex; i >= 0 && i < m_combination->CountEdits(); i += backwards ? -1 : 1) {
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        IFX_Edit_Iterator* it = edit->GetIterator();
        if (!it || edit->GetTotalWords() == 0)
            continue;
        const CFVT_WordPlace saved = it->GetAt();
        const CFVT_WordRange whole = edit->GetWholeWordRange();
        bool found = false;
        CFVT_WordData w;
        if (backwards) {
            // The end place already names the last word, so that word is tested before walking
            // back. The begin place lies before the first word, so walking forwards reaches it by
            // itself.
            it->SetAt(whole.EndPos);
            found = (it->GetWord(w) && !isSkipped(w)) || walkToVisible(it, true, w);
        } else {
            it->SetAt(whole.BeginPos);
            found = walkToVisible(it, false, w);
        }
        it->SetAt(saved);
        if (found) {
            out = w.WordProps;
            return true;
        }
    }
    return false;
}

// Finds the word whose format typed text should take. True means a visible word was found by the
// caret; false means word and data were filled from a neighbour or the section, so they are usable
// either way. Only a missing edit or iterator leaves them unset.
bool CPDE_CE_ParaRichEdit::GetCaretWordProps(int editIndex, CFVT_WordProps& word,
    CFVT_SectionProps& section, CFVT_WordData& data, bool preferPrevious)
{
    IFX_Edit* edit = m_combination ? m_combination->GetEdit(unsigned(editIndex)) : nullptr;
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return false;
    const CFVT_WordPlace caret = edit->GetCaretWordPlace();
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(caret);
    // With a selection the format comes from inside it. For 3 to 7 with the caret at 3, the
    // iterator steps on to the first selected word; with the caret at 7 it stays, because the
    // place at 7 already names the last selected one.
    if (edit->IsSelected()) {
        int start = 0;
        int end = 0;
        edit->GetSel(&start, &end);
        const int c = edit->GetCaret();
        if (start > end)
            std::swap(start, end);
        if (start < c && end < c) {
            it->SetAt(edit->WordIndexToWordPlace(end));
        } else if (start >= c) {
            it->SetAt(edit->WordIndexToWordPlace(start));
            it->NextWord();
        }
    }
    CFVT_WordData w;
    const bool read = it->GetWord(w);
    WordClass cls = classOf(read, w);
    // Treating the weak word as none turns the search round, so the word after the caret is tried
    // first.
    if (!preferPrevious && cls == WordClass::Weak)
        cls = WordClass::None;
    bool found = cls == WordClass::Strong;
    if (!found) {
        const CFVT_WordPlace from = it->GetAt();
        // A weak word looks back first, to the text it follows; no word at all, as at the start of
        // a line, looks ahead first.
        const bool backwards = cls == WordClass::Weak;
        found = walkToVisible(it, backwards, w);
        if (!found) {
            // A failed walk leaves the iterator where it stopped, so the second one has to start
            // again from the same place.
            it->SetAt(from);
            found = walkToVisible(it, !backwards, w);
        }
    }
    // The section is read at the caret, not at the place the search ended, which may lie in
    // another section.
    it->SetAt(caret);
    CFVT_SectionData sec;
    if (it->GetSection(sec))
        section = sec.SecProps;
    it->SetAt(saved);

    if (found) {
        word = w.WordProps;
        data = w;
        return true;
    }
    CFVT_WordProps neighbour;
    // This edit and those before it come first, then the ones after it; the section's own
    // properties are the last resort.
    if (FindNeighbourWordProps(editIndex, true, neighbour) ||
        FindNeighbourWordProps(editIndex, false, neighbour))
        word = neighbour;
    else
        word = sec.WordProps;
    data = CFVT_WordData();
    // GetFormatInfo reads data.WordProps when nothing was found, so the fallback must be stored
    // there as well as in word.
    data.WordProps = word;
    data.nFontIndex = word.nFontIndex;
    data.fFontSize = word.fFontSize;
    return false;
}

// Copies word properties into a format. With keepFont the name, script, style flags and stroke
// width stay as the caller set them, but the font index, size, colours and spacing are still
// overwritten.
void CPDE_CE_ParaRichEdit::GetFormatInfo(FormatInfo& format, const CFVT_WordProps& word,
    const CFVT_WordData& data, bool found, bool keepFont) const
{
    const CFVT_WordProps& p = found ? word : data.WordProps;
    format.fontIndex = p.nFontIndex;
    format.fontSize = p.fFontSize;
    if (!keepFont) {
        format.fontName = formatFontName(m_fontMap, p.nFontIndex, SystemFonts());
        format.script = p.nScriptType;
        // Only these four flags are taken from the word; any other flag in the format survives.
        int style = format.styleFlags &
            ~(FormatInfo::kUnderline | FormatInfo::kStrikeOut | FormatInfo::kBold |
                FormatInfo::kItalic);
        style |= p.nWordStyle & (FormatInfo::kUnderline | FormatInfo::kStrikeOut);
        // Bold may come from the style flag or from the render mode that imitates it; both are
        // shown as bold.
        const bool bold =
            (p.nWordStyle & FormatInfo::kBold) || p.nProperty14 == FormatInfo::kSyntheticBold;
        if (bold)
            style |= FormatInfo::kBold;
        style |= p.nWordStyle & FormatInfo::kItalic;
        format.styleFlags = style;
        format.bold = bold ? 1 : 0;
        format.italic = (p.nWordStyle & FormatInfo::kItalic) ? 1 : 0;
        format.strokeWidth = p.fCarriedValue;
    }
    format.color = std::uint32_t(p.dwWordColor);
    format.strokeColor = std::uint32_t(p.dwStrokeColor);
    // The format holds whole percents: a scale of 99.6 becomes 100.
    format.horzScale = int(std::lround(p.fHorzScale));
    format.charSpace = p.fCharSpace;
    format.rise = p.fVertOffset;
    format.renderMode = p.nProperty14;
    format.wordValue = p.fExtraSpace;
    format.markGroup = p.nMarkGroup;
}

void CPDE_CE_ParaRichEdit::MarkStandInMetrics(CFVT_WordProps& props, char16_t ch) const
{
    // Cleared first, so that properties copied from another word do not bring its flag along; it
    // is set again only if the font is none of the object fonts.
    props.nWordStyle &= ~kVT_StyleFallbackMetrics;
    if (props.nFontIndex < 0 || VT_IsSpaceWord(ch) || ch == kVT_MarkerWord)
        return;
    for (const auto& [object, use] : m_objectFonts)
        if (use.fontIndex == props.nFontIndex)
            return;
    props.nWordStyle |= kVT_StyleFallbackMetrics;
}

bool CPDE_CE_ParaRichEdit::IsObjectFont(int fontIndex) const
{
    for (const auto& [object, use] : m_objectFonts)
        if (use.fontIndex == fontIndex)
            return true;
    return false;
}

FormatInfo CPDE_CE_ParaRichEdit::ChooseFontForChar(const FormatInfo& current, char16_t ch,
    IPWL_FontMap* fontMap, IPDE_SysFont* systemFonts, int wantedStyle) const
{
    FormatInfo from = current;
    // The way back is taken only for plain typing: a backspace or a change of style keeps the font
    // it was given.
    if (const auto own = m_standInFor.find(current.fontIndex); fontMap && current.fontIndex >= 0 &&
        own != m_standInFor.end() && ch != kBackspace && wantedStyle == current.styleFlags) {
        from.fontIndex = own->second;
        from.fontName = formatFontName(fontMap, own->second, systemFonts);
        from.charset = fontMap->GetFontCharset(own->second);
    }
    const FormatInfo result = ChooseFontForCharOf(from, ch, fontMap, systemFonts, wantedStyle);
    // Noted only when the choice goes from an object font to one that is not, so an ordinary
    // change of font leaves no entry.
    if (result.fontIndex >= 0 && from.fontIndex >= 0 && result.fontIndex != from.fontIndex &&
        IsObjectFont(from.fontIndex) && !IsObjectFont(result.fontIndex))
        m_standInFor[result.fontIndex] = from.fontIndex;
    return result;
}

// Settles which font index the format means, then decides whether the character needs another.
// With equal styles the font is kept if it can encode the character; with different styles a font
// for current.styleFlags is looked up. The result is a changed copy of current.
FormatInfo CPDE_CE_ParaRichEdit::ChooseFontForCharOf(const FormatInfo& current, char16_t ch,
    IPWL_FontMap* fontMap, IPDE_SysFont* systemFonts, int wantedStyle) const
{
    FormatInfo result = current;
    if (!fontMap)
        return result;
    const std::string name = current.fontName.toStdString();
    int index = current.fontIndex;
    if (index < 0) {
        index = fontMap->GetFontIndex(name, 1, current.styleFlags, 1, 0, 0);
    } else {
        // The font lists name a document's font by its display name ("...(Embedded)").
        std::string mapped;
        // The index is kept if the format's name equals its face name, display name or cleaned
        // name. If none matches, another font has been named since, so the name wins and is looked
        // up.
        fontMap->GetFontFaceName(mapped, index);
        const QByteArray shown =
            qx::contentedit::FontDisplayName(fontMap->GetPDFFontObject(index, QString(), 0));
        // The format names the font of its index as reading the caret's word named it.
        if (QString::fromStdString(mapped) != current.fontName &&
            (shown.isEmpty() || QString::fromUtf8(shown) != current.fontName) &&
            formatFontName(fontMap, index, systemFonts) != current.fontName)
            index = fontMap->GetFontIndex(name, 1, current.styleFlags, 1, 0, 0);
    }
    result.fontIndex = index;
    result.charset = fontMap->GetFontCharset(index);

    // Name, charset and index change together here; render mode and style flags are left to the
    // caller.
    auto switchTo = [&](int to) {
        std::string face;
        fontMap->GetFontFaceName(face, to);
        result.fontName = mappedFaceName(QString::fromStdString(face), systemFonts);
        result.charset = fontMap->GetFontCharset(to);
        result.fontIndex = to;
    };
    auto family = [&] {
        const qx::pdfcore::PdfFont* font = fontMap->GetPDFFontObject(index, QString(), 0);
        QByteArray base = font ? QByteArray::fromStdString(font->baseFont()) : QByteArray();
        // An embedded subset ("BAAAAA+DejaVuSerif"): a character it lacks comes from the
        // installed family of that name ("DejaVu Serif").
        if (font && font->hasEmbeddedProgram()) {
            // A subset tag is six capitals and a plus, so the plus must be at index 6 and the name
            // proper starts at 7.
            const int plus = base.indexOf('+');
            bool tag = plus == 6;
            for (int i = 0; tag && i < 6; ++i)
                tag = base[i] >= 'A' && base[i] <= 'Z';
            if (tag)
                base = base.mid(7);
            if (systemFonts) {
                // The family of a PostScript name with its style ("DejaVuSerif-Bold",
                // "Arial,Italic"): the style comes from the format's flags.
                QString name = QString::fromLatin1(base);
                QString face;
                systemFonts->NormalizeFontName(face, name);
                const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[-,]")));
                // Tried only if the full name is unknown to the list: "DejaVuSerif-Bold" is cut to
                // "DejaVuSerif", and its face is used only if normalizing changed that too. cut >
                // 0 rules out a missing or leading separator.
                if (face == name && cut > 0) {
                    QString family;
                    systemFonts->NormalizeFontName(family, name.left(cut));
                    if (family != name.left(cut))
                        face = family;
                }
                if (!face.isEmpty())
                    return face.toStdString();
            }
        }
        // Reached without an embedded program, without a font list or with an empty face: a
        // base-14 alias is then used if there is one, else the base name.
        QByteArray alias;
        if (qx::contentedit::GetBase14Alias(base, alias))
            base = alias;
        return base.toStdString();
    };
    // A standard font is written with its program, as the installed face of its name.
    auto finish = [&] {
        const int embedded = EmbeddedFontIndex(fontMap, result.fontIndex, ch);
        if (embedded != result.fontIndex) {
            // The format's name is kept although the index changes, so the user still sees the
            // font that was chosen.
            result.fontIndex = embedded;
            result.charset = fontMap->GetFontCharset(embedded);
        }
        return result;
    };
    // A font counts only if it shows the character and gives it a width above 0; a glyph without
    // width would leave the typed character invisible.
    auto encodes = [&](int at) {
        if (at < 0 || !fontMap->CanShowChar(at, ch))
            return false;
        const int code = fontMap->CharCodeFromUnicode(at, ch);
        return fontMap->GetCharWidth(at, code, 0) > 0;
    };

    const bool italicSame =
        (current.styleFlags & FormatInfo::kItalic) == (wantedStyle & FormatInfo::kItalic);
    const bool formatBold = (current.styleFlags & FormatInfo::kBold) != 0;
    const bool boldWanted = (wantedStyle & FormatInfo::kBold) != 0;
    // The bold came from the render mode alone and the format has dropped it: clearing the mode is
    // enough, and the font goes through the ordinary check below.
    const bool excepted =
        italicSame && !formatBold && boldWanted && current.renderMode == FormatInfo::kSyntheticBold;
    if (excepted) {
        result.renderMode = 0;
    } else {
        if (ch == kBackspace)
            return result;
        if (wantedStyle != current.styleFlags) {
            // The lookup uses current.styleFlags, the style the text is to have; wantedStyle
            // serves only to tell which part of the style differs.
            const int found = fontMap->GetWordFontIndex(ch, family(), current.styleFlags, 1, 0, 0);
            if (found >= 0 && found != index && fontMap->CanShowChar(found, ch)) {
                const qx::pdfcore::PdfFont* font = fontMap->GetPDFFontObject(found, QString(), 0);
                const bool fontBold = qx::contentedit::IsBoldFont(font);
                const bool namedBold =
                    font && QByteArray::fromStdString(font->baseFont()).contains(" Bold");
                bool take = false;
                // Bold is being added. A bold font is simply taken; if the one found is not bold
                // by program or name, bold is imitated by the render mode, and the font changes
                // only when italic differs as well.
                if (formatBold) {
                    if (boldWanted || !font || fontBold) {
                        take = true;
                    } else if (!namedBold) {
                        result.renderMode = FormatInfo::kSyntheticBold;
                        take = !italicSame;
                    } else {
                        take = true;
                    }
                } else {
                    // Bold is absent from the format. If wantedStyle has it, a font that is still
                    // bold is refused, and the imitated bold is switched off in either case.
                    if (!boldWanted) {
                        take = true;
                    } else if (!fontBold) {
                        take = !namedBold || !italicSame;
                    }
                    if (boldWanted && result.renderMode == FormatInfo::kSyntheticBold)
                        result.renderMode = 0;
                }
                const int code = fontMap->CharCodeFromUnicode(index, ch);
                // Overrides the style rules: the present font cannot show the character although
                // its code has a width, so the found one is needed.
                if (!fontMap->CanShowChar(index, ch) && fontMap->GetCharWidth(index, code, 0) > 0)
                    take = true;
                if (take)
                    switchTo(found);
            }
            return finish();
        }
    }
    // Reached with equal styles or after clearing imitated bold: the font stays unless it cannot
    // encode the character.
    if (ch != kBackspace && !encodes(index)) {
        const int found = fontMap->GetWordFontIndex(ch, family(), current.styleFlags, 1, 0, 0);
        if (found != index) {
            if (found >= 0) {
                switchTo(found);
            } else {
                result.fontIndex = found;
            }
        }
    }
    return finish();
}

// Replaces the selection with text as one undo step, character by character through the chain.
// format is both input and output: it ends up holding the format last used.
void CPDE_CE_ParaRichEdit::InsertFormattedText(
    const QString& text, FormatInfo& format, bool setSelection, int start, int end)
{
    if (!m_combination)
        return;
    m_combination->BeginGroupUndo(QString());
    for (int i = 0; i < m_combination->CountEdits(); ++i)
        m_combination->GetEdit(unsigned(i))->SetRichTextSectionAttr(0);
    const int focus = m_combination->GetFocusIndex();
    // The focus index is read anew each time, because a return or a full edit may have moved the
    // focus along the chain.
    auto refresh = [&](bool keepFont) {
        CFVT_WordProps word;
        CFVT_SectionProps section;
        CFVT_WordData data;
        const bool found =
            GetCaretWordProps(m_combination->GetFocusIndex(), word, section, data, true);
        GetFormatInfo(format, word, data, found, keepFont);
    };
    // Read before the selection is set and cleared, while the words that supply the format still
    // exist. Without setSelection the caller's font name and style are kept.
    refresh(!setSelection);
    if (setSelection) {
        if (IFX_Edit* edit = m_combination->GetEdit(unsigned(focus)))
            edit->SetSel(start, end);
    }
    // The batch's end records the clear and the insertion as one step of the chain: one more
    // record would undo a step of the chain before this one.
    m_combination->Clear(false);
    m_combination->BeginBatch(1);
    // Built from the current format on each call, so format must be updated first. A section break
    // takes a plain scale of 100 and no stroke colour or render mode.
    auto wordProps = [&](bool sectionBreak) {
        CFVT_WordProps p;
        p.nFontIndex = format.fontIndex;
        p.fFontSize = format.fontSize;
        p.dwWordColor = std::int32_t(format.color);
        p.nScriptType = format.script;
        p.nWordStyle = format.styleFlags;
        p.fVertOffset = format.rise;
        if (sectionBreak) {
            p.fHorzScale = 100;
        } else {
            p.dwStrokeColor = std::int32_t(format.strokeColor);
            p.fHorzScale = float(format.horzScale);
            p.nProperty14 = format.renderMode;
        }
        p.nCharCode = -1;
        p.nCarriedIndex = -1;
        p.wAlpha = 255;
        p.nMarkGroup = format.markGroup;
        return p;
    };
    // Each character in the caret's font when that font shows it: a stand-in taken for one
    // character does not carry over to the next.
    FormatInfo run = format;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == kTab)
            continue;
        const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
        // Only a return and line feed side by side, in either order, start a new section, and the
        // second is consumed: in "a", return, line feed, "b", the break is made at index 1 and the
        // loop goes on at 3.
        if ((c == kReturn && next == kLineFeed) || (c == kLineFeed && next == kReturn)) {
            const CFVT_WordProps p = wordProps(true);
            CFVT_SectionProps section;
            m_combination->InsertReturn(&section, &p, true);
            ++i;
            format.fontName = QStringLiteral("Helvetica");
            format.fontSize = 9;
            format.horzScale = 100;
            // The caret is now in the new section, so the format is read there, and run follows it
            // for the characters to come.
            refresh(false);
            run = format;
            continue;
        }
        if (IsSkippedControlChar(c))
            continue;
        // The choice starts from run, not from the previous result, and run is left unchanged.
        format = ChooseFontForChar(run, c, m_fontMap, SystemFonts(), run.styleFlags);
        CFVT_WordProps p = wordProps(false);
        // Must follow the choice of font, since the flag depends on the index just chosen.
        MarkStandInMetrics(p, c);
        m_combination->InsertWord(c, format.charset, &p, true, 1);
    }
    // Closed in the reverse order of opening; nothing between may return early, or the chain would
    // be left with an open batch and group.
    m_combination->EndBatch();
    m_combination->EndGroupUndo();
}

// Inserts into the focused edit and wraps the step in a group on the document's undo stack. result
// stays at its default when no place is given or there is no edit.
CFVT_WordPlace CPDE_CE_ParaRichEdit::InsertTextAtPlace(
    CFVT_WordPlace& result, const QString& text, int start, int end, const CFVT_WordPlace* place)
{
    result = CFVT_WordPlace();
    IFX_Edit* edit = GetFocusedEdit();
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return result;
    IPDE_PEDocument* doc = m_paragraphs.empty() ? nullptr : m_paragraphs.front().document;
    IPDE_Undo* undo = doc ? GetUndoInterface(m_app) : nullptr;
    CPDE_GroupUndoItem* group = undo ? undo->BeginGroup(doc, m_undoName, 1) : nullptr;
    const CFVT_WordPlace saved = it->GetAt();
    if (place) {
        // The iterator, not the caret, is put at the given place and one word on, as the starting
        // point for finding the result.
        it->SetAt(*place);
        it->NextWord();
    } else {
        it->SetAt(edit->GetCaretWordPlace());
    }
    // May start out empty: with setSelection true, InsertFormattedText fills it from the caret
    // before using it.
    FormatInfo format;
    InsertFormattedText(text, format, true, start, end);
    if (place) {
        // Walks one step more than the text has characters, four for a text of three, to the place
        // reported as the result.
        for (int i = 0; i < text.size() + 1; ++i)
            it->NextWord();
        result = it->GetAt();
    }
    it->SetAt(saved);
    if (undo) {
        // An empty group is freed when it closes.
        const bool kept = group && group->CountItems() > 0;
        // The count had to be taken before this call, and the pointer is used afterwards only for
        // a group that had items.
        undo->EndGroup(doc, 0);
        if (kept)
            m_undoItems.push_back(group);
    }
    return result;
}
