// The variable text's records, sections, operations and places.
#include "richtext/variable_text.h"

#include <algorithm>
#include <bit>

// ---- records ----

namespace {

// Copies a property record into the target's own, allocating it when the target has none; a
// missing source leaves the target as it is.
template <typename T> void copyProps(std::unique_ptr<T>& target, const std::unique_ptr<T>& source)
{
    if (!source)
        return;
    if (target)
        *target = *source;
    else
        target = std::make_unique<T>(*source);
}

}  // namespace

// Goes through copyProps, so property records the source lacks survive in the target. SetText
// assigns the first section this way: with no properties given, that section keeps the ones it
// had.
CFVT_SectionInfo& CFVT_SectionInfo::operator=(const CFVT_SectionInfo& other)
{
    if (this == &other)
        return *this;
    rcSection = other.rcSection;
    nTotalLine = other.nTotalLine;
    nDirection = other.nDirection;
    copyProps(pSecProps, other.pSecProps);
    copyProps(pWordProps, other.pWordProps);
    return *this;
}

CFVT_WordInfo::CFVT_WordInfo(
    char16_t word, std::int32_t charset, std::int32_t fontIndex, const CFVT_WordProps* props)
    : Word(word)
    , wDisplayWord(word)
    , nCharset(charset)
    , nFontIndex(fontIndex)
{
    if (props)
        pWordProps = std::make_unique<CFVT_WordProps>(*props);
}

CFVT_WordInfo& CFVT_WordInfo::operator=(const CFVT_WordInfo& other)
{
    if (this == &other)
        return *this;
    Word = other.Word;
    wDisplayWord = other.wDisplayWord;
    nCharset = other.nCharset;
    nFontIndex = other.nFontIndex;
    copyProps(pWordProps, other.pWordProps);
    return *this;
}

// m_nTotal counts the lines in use, and m_Lines may hold spare ones behind them. A spare line is
// overwritten first; storage grows when none is left.
int CFX_Lines::Add(const CFVT_LineInfo& info)
{
    if (m_nTotal >= int(m_Lines.size())) {
        m_Lines.emplace_back();
        Resize();
    }
    GetAt(m_nTotal)->m_LineInfo = info;
    return m_nTotal++;
}

void CFX_Lines::RemoveUnused()
{
    while (int(m_Lines.size()) > m_nTotal)
        m_Lines.pop_back();
    Resize();
}

void CFX_Lines::RemoveAll()
{
    while (!m_Lines.empty())
        m_Lines.pop_back();
    m_Pending.clear();
    m_nTotal = 0;
}

// Covers the lines from up to but not including to, within the storage. A line with a negative
// begin index has no word range to move.
void CFX_Lines::Shift(std::size_t from, std::size_t to, int wordShift) const
{
    for (std::size_t k = from; k < to && k < m_Lines.size(); ++k) {
        CFVT_LineInfo& info = m_Lines[k].m_LineInfo;
        if (info.nBeginWordIndex >= 0) {
            info.nBeginWordIndex += wordShift;
            info.nEndWordIndex += wordShift;
        }
    }
}

// Applies the shift a block still owes and clears the debt, so a second call changes nothing.
// Until then the stored word indices of its lines are off by m_Pending[block].
void CFX_Lines::Settle(std::size_t block) const
{
    Shift(block * kBlock, (block + 1) * kBlock, m_Pending[block]);
    m_Pending[block] = 0;
}

void CFX_Lines::SettleAll() const
{
    for (std::size_t b = 0; b < m_Pending.size(); ++b) {
        if (m_Pending[b] != 0)
            Settle(b);
    }
}

void CFX_Lines::Resize()
{
    const std::size_t blocks = (m_Lines.size() + kBlock - 1) / kBlock;
    // Owed shifts are paid into the lines before entries are cut off; when the table grows, new
    // blocks start owing nothing.
    if (blocks < m_Pending.size()) {
        SettleAll();
        m_Pending.resize(blocks);
    } else {
        m_Pending.resize(blocks, 0);
    }
}

void CFX_Lines::Splice(int begin, int end, const std::vector<CFVT_LineInfo>& lines, int wordShift)
{
    // Spare lines go first, because the total is taken from the storage size at the end and would
    // count them.
    RemoveUnused();
    const int added = int(lines.size()) - (end - begin);
    if (added != 0) {
        // Lines move between blocks.
        SettleAll();
        if (added > 0)
            m_Lines.insert(m_Lines.begin() + end, std::size_t(added), CFX_Line());
        else
            m_Lines.erase(m_Lines.begin() + (end + added), m_Lines.begin() + end);
        Resize();
    }
    const std::size_t after = std::size_t(begin) + lines.size();
    // The blocks written to must owe nothing beforehand: the new word indices are final, and a
    // shift paid later would move them too.
    for (std::size_t b = std::size_t(begin) / kBlock; b < m_Pending.size() && b <= after / kBlock;
         ++b) {
        if (m_Pending[b] != 0)
            Settle(b);
    }
    for (std::size_t k = 0; k < lines.size(); ++k)
        m_Lines[std::size_t(begin) + k].m_LineInfo = lines[k];
    if (wordShift != 0) {
        // The rest of the block now, the blocks after it when they are asked for.
        const std::size_t blockEnd = (after / kBlock + 1) * kBlock;
        Shift(after, blockEnd, wordShift);
        for (std::size_t b = after / kBlock + 1; b < m_Pending.size(); ++b)
            m_Pending[b] += wordShift;
    }
    m_nTotal = int(m_Lines.size());
}

bool CFX_LineCarry::Same(const CFX_LineCarry& other) const
{
    // Compares bit patterns: 0.0 and -0.0 count as different, and a NaN equals itself when the
    // bits match. The float operator would decide both the other way round.
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    return bits(lastDescent) == bits(other.lastDescent) && bits(depth) == bits(other.depth) &&
        bits(standInDepth) == bits(other.standInDepth) && breakBefore == other.breakBefore &&
        openPending == other.openPending;
}

bool CFX_LayoutKey::Same(const CFX_LayoutKey& other) const
{
    for (std::size_t k = 0; k < std::size(values); ++k) {
        if (std::bit_cast<std::uint32_t>(values[k]) !=
            std::bit_cast<std::uint32_t>(other.values[k]))
            return false;
    }
    return std::equal(std::begin(flags), std::end(flags), std::begin(other.flags));
}

// ---- sections ----

CFX_Section::CFX_Section(CFX_VariableText* vt)
    : m_pVT(vt)
{
    // The word array points back at its section, so a section must keep its address. The text
    // holds sections through unique_ptr, and inserting or erasing others moves the pointers, not
    // the sections.
    m_WordArray.pSection = this;
}

void CFX_Section::ResetLinePlace(int from, int to)
{
    const int end = to < 0 ? m_LineArray.GetTotal() : std::min(to, m_LineArray.GetTotal());
    for (int i = std::max(from, 0); i < end; ++i)
        m_LineArray.GetAt(i)->LinePlace = CFVT_WordPlace(SecPlace.nSecIndex, i, -1);
}

CFVT_WordPlace CFX_Section::AddWord(
    const CFVT_WordPlace& place, const CFVT_WordInfo& word, int shape)
{
    const int index = std::clamp(place.nWordIndex, 0, m_WordArray.GetSize());
    m_WordArray.Insert(index, std::make_unique<CFVT_WordInfo>(word), shape);
    return place;
}

CFVT_WordPlace CFX_Section::AddLine(const CFVT_LineInfo& info)
{
    const int index = m_LineArray.Add(info);
    return CFVT_WordPlace(SecPlace.nSecIndex, index, -1);
}

CFVT_WordPlace CFX_Section::GetBeginWordPlace() const
{
    if (m_LineArray.GetTotal() > 0)
        return CFVT_WordPlace(SecPlace.nSecIndex, 0, -1);
    return SecPlace;
}

// The end is read from the last line's record, not from the word count. Without lines, SecPlace
// stands in for both ends of the section.
CFVT_WordPlace CFX_Section::GetEndWordPlace() const
{
    if (const CFX_Line* line = m_LineArray.GetAt(m_LineArray.GetTotal() - 1))
        return CFVT_WordPlace(
            SecPlace.nSecIndex, m_LineArray.GetTotal() - 1, line->m_LineInfo.nEndWordIndex);
    return SecPlace;
}

// On a line holding words 5 to 9, word 7 steps back to 6, word 5 to -1, the position before the
// line's first word, and -1 to the end of the line above. On the first line the last step gives
// the section's begin.
CFVT_WordPlace CFX_Section::GetPrevWordPlace(const CFVT_WordPlace& place) const
{
    if (place.nLineIndex < 0)
        return GetBeginWordPlace();
    if (place.nLineIndex >= m_LineArray.GetTotal())
        return GetEndWordPlace();
    const CFVT_LineInfo& line = m_LineArray.GetAt(place.nLineIndex)->m_LineInfo;
    if (place.nWordIndex == line.nBeginWordIndex)
        return CFVT_WordPlace(place.nSecIndex, place.nLineIndex, -1);
    if (place.nWordIndex < line.nBeginWordIndex) {
        if (const CFX_Line* prev = m_LineArray.GetAt(place.nLineIndex - 1))
            return prev->GetEndWordPlace();
        return GetBeginWordPlace();
    }
    return CFVT_WordPlace(
        place.nSecIndex, place.nLineIndex, std::min(place.nWordIndex - 1, line.nEndWordIndex));
}

// The mirror of GetPrevWordPlace. On a line of words 5 to 9, -1 steps to 5, because the line's
// first word is the lower bound, and 9 steps to -1 on the next line. On the last line it stays at
// the section's end.
CFVT_WordPlace CFX_Section::GetNextWordPlace(const CFVT_WordPlace& place) const
{
    if (place.nLineIndex < 0)
        return GetBeginWordPlace();
    if (place.nLineIndex >= m_LineArray.GetTotal())
        return GetEndWordPlace();
    const CFVT_LineInfo& line = m_LineArray.GetAt(place.nLineIndex)->m_LineInfo;
    if (place.nWordIndex < line.nEndWordIndex)
        return CFVT_WordPlace(place.nSecIndex, place.nLineIndex,
            std::max(place.nWordIndex + 1, line.nBeginWordIndex));
    if (place.nLineIndex + 1 < m_LineArray.GetTotal())
        return CFVT_WordPlace(place.nSecIndex, place.nLineIndex + 1, -1);
    return GetEndWordPlace();
}

void CFX_Section::UpdateWordPlace(CFVT_WordPlace& place) const
{
    int lo = 0, hi = m_LineArray.GetTotal() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const CFVT_LineInfo& line = m_LineArray.GetAt(mid)->m_LineInfo;
        if (place.nWordIndex < line.nBeginWordIndex) {
            hi = mid - 1;
        } else if (place.nWordIndex > line.nEndWordIndex) {
            lo = mid + 1;
        } else {
            place.nLineIndex = mid;
            return;
        }
    }
}

// Removes words 0 to index. Going from the back keeps the indices still to be removed valid, here
// and in the two methods below.
void CFX_Section::ClearLeftWords(int index)
{
    for (int i = index; i >= 0; --i)
        m_WordArray.RemoveAt(i);
}

void CFX_Section::ClearRightWords(int index)
{
    for (int i = m_WordArray.GetSize() - 1; i > index; --i)
        m_WordArray.RemoveAt(i);
}

void CFX_Section::ClearMidWords(int begin, int end)
{
    for (int i = end; i > begin; --i)
        m_WordArray.RemoveAt(i);
}

// Cuts the part of the range that falls in this section. A place names the word before the caret,
// so the begin word stays and the end word goes: from 2 to 5 removes words 3, 4 and 5. The range
// may start or end in another section, hence the comparisons with both ends of this one.
void CFX_Section::ClearWords(const CFVT_WordRange& range)
{
    const CFVT_WordPlace secBegin = GetBeginWordPlace();
    const CFVT_WordPlace secEnd = GetEndWordPlace();
    if (range.BeginPos.WordCmp(secBegin) > 0) {
        if (range.EndPos.WordCmp(secEnd) >= 0)
            ClearRightWords(range.BeginPos.nWordIndex);
        else
            ClearMidWords(range.BeginPos.nWordIndex, range.EndPos.nWordIndex);
    } else if (range.EndPos.WordCmp(secEnd) >= 0) {
        m_WordArray.RemoveAll();
    } else {
        ClearLeftWords(range.EndPos.nWordIndex);
    }
}

void CFX_Section::ClearWord(const CFVT_WordPlace& place)
{
    m_WordArray.RemoveAt(place.nWordIndex);
}

void CFX_Section::SetDirection(int direction)
{
    if (SecInfo.pSecProps)
        SecInfo.pSecProps->nDirection = direction;
    SecInfo.nDirection = direction;
    m_WordArray.SetDirection(direction);
}

// ---- the text ----

CFX_VariableText::CFX_VariableText() = default;

CFX_VariableText::~CFX_VariableText()
{
    m_pVTIterator.reset();
    ResetAll();
}

IFX_VariableText_Provider* CFX_VariableText::SetProvider(IFX_VariableText_Provider* provider)
{
    return std::exchange(m_pVTProvider, provider);
}

// Created on first request and owned by the text. Its existence matters elsewhere: InsertWord
// checks a given font for a glyph only once there is an iterator, and DetachSectionReturn gives
// its place for an unknown section.
IFX_VariableText_Iterator* CFX_VariableText::GetIterator()
{
    if (!m_pVTIterator)
        m_pVTIterator = std::make_unique<CFX_VariableText_Iterator>(this);
    return m_pVTIterator.get();
}

void CFX_VariableText::SetPlateRect(const CFX_FloatRect& rect, int vertical)
{
    rcPlate = rect;
    m_bVerticalWriting = vertical;
}

CFX_FloatRect CFX_VariableText::GetContentRect() const
{
    // Content y runs down from the top of the plate, plate y runs up. With plate y1 at 700,
    // content from 10 to 50 lands at 690 and 650.
    return VT_Rect(rcPlate.x0 + rcContent.x0, rcPlate.x0 + rcContent.x1, rcPlate.y1 - rcContent.y0,
        rcPlate.y1 - rcContent.y1);
}

void CFX_VariableText::SetDirection(int direction, const CFVT_WordRange* range)
{
    m_nDirection = direction;
    int first = 0, last = GetSectionCount() - 1;
    // A range counts only in rich text and when it starts in an existing section; otherwise the
    // whole text takes the direction. An end before the begin still covers the begin section.
    if (m_bRichText && range) {
        const int begin = std::max(range->BeginPos.nSecIndex, 0);
        if (GetSection(begin)) {
            first = begin;
            last = std::min(std::max(range->EndPos.nSecIndex, begin), GetSectionCount() - 1);
        }
    }
    for (int i = first; i <= last; ++i)
        m_SectionArray[std::size_t(i)]->SetDirection(direction);
}

CFVT_WordPlace CFX_VariableText::AddSection(
    const CFVT_WordPlace& place, const CFVT_SectionInfo& info)
{
    const int index = std::clamp(place.nSecIndex, 0, GetSectionCount());
    auto section = std::make_unique<CFX_Section>(this);
    section->SecPlace = CFVT_WordPlace(index, -1, -1);
    section->SecInfo = info;
    if (index >= 2)
        section->SecInfo.nDirection = m_SectionArray[std::size_t(index - 1)]->SecInfo.nDirection;
    section->m_WordArray.nDirection = info.pSecProps ? info.pSecProps->nDirection : info.nDirection;
    m_SectionArray.insert(m_SectionArray.begin() + index, std::move(section));
    return CFVT_WordPlace(index, -1, -1);
}

CFVT_WordPlace CFX_VariableText::AddWord(
    const CFVT_WordPlace& place, const CFVT_WordInfo& word, int shape)
{
    CFX_Section* section = GetSection(place.nSecIndex);
    if (!section)
        return place;
    return section->AddWord(place, word, shape);
}

CFVT_WordPlace CFX_VariableText::AddLine(const CFVT_WordPlace& place, const CFVT_LineInfo& info)
{
    CFX_Section* section = GetSection(place.nSecIndex);
    if (!section)
        return place;
    return section->AddLine(info);
}

void CFX_VariableText::DeleteSection(int index)
{
    if (GetSection(index))
        m_SectionArray.erase(m_SectionArray.begin() + index);
}

// The next section's words are copied before DeleteSection destroys their owner. The joined
// section keeps its own properties, and those of the next one are lost.
void CFX_VariableText::LinkLatterSection(const CFVT_WordPlace& place)
{
    CFX_Section* section = GetSection(place.nSecIndex);
    CFX_Section* next = GetSection(place.nSecIndex + 1);
    if (!section || !next)
        return;
    for (int i = 0; i < next->m_WordArray.GetSize(); ++i)
        section->m_WordArray.Append(
            std::make_unique<CFVT_WordInfo>(*next->m_WordArray.GetAt(i)), 1);
    DeleteSection(place.nSecIndex + 1);
}

void CFX_VariableText::ClearSectionRightWords(const CFVT_WordPlace& place)
{
    if (CFX_Section* section = GetSection(place.nSecIndex))
        section->ClearRightWords(place.nWordIndex);
}

// Gives the text its first section and one line, so that places and a line height exist before a
// layout. Further calls do nothing until ResetAll clears m_bInitial.
void CFX_VariableText::Initialize()
{
    if (m_bInitial)
        return;
    CFVT_SectionInfo info;
    info.nDirection = m_nDirection;
    if (m_bRichText) {
        info.pSecProps = std::make_unique<CFVT_SectionProps>();
        info.pSecProps->nDirection = m_nDirection;
        info.pWordProps = std::make_unique<CFVT_WordProps>();
        info.pWordProps->nFontIndex = GetDefaultFontIndex();
        info.pWordProps->fFontSize = m_fFontSize > 0 ? m_fFontSize : 18.0f;
    }
    const CFVT_WordPlace place = AddSection(CFVT_WordPlace(0, -1, -1), info);
    CFVT_LineInfo line;
    line.fLineAscent = GetFontAscent(GetDefaultFontIndex(), m_fFontSize);
    line.fLineDescent = GetFontDescent(GetDefaultFontIndex(), m_fFontSize);
    AddLine(place, line);
    GetSection(0)->ResetLinePlace();
    m_bInitial = 1;
}

void CFX_VariableText::ResetAll()
{
    m_bInitial = 0;
    while (!m_SectionArray.empty())
        m_SectionArray.pop_back();
}

// Initialize has to come first: InsertWord refuses a section that does not exist, so without
// section 0 the first paragraph's words are not stored. A line break opens a new section in
// multi-line text; in single-line text it is skipped and reading goes on.
void CFX_VariableText::SetText(const QString& text, int charset, const CFVT_SectionProps* secProps,
    const CFVT_WordProps* wordProps, int)
{
    DeleteWords(CFVT_WordRange(GetBeginWordPlace(), GetEndWordPlace()));
    CFVT_SectionInfo info;
    if (m_bRichText) {
        if (secProps)
            info.pSecProps = std::make_unique<CFVT_SectionProps>(*secProps);
        if (wordProps)
            info.pWordProps = std::make_unique<CFVT_WordProps>(*wordProps);
    }
    if (CFX_Section* first = GetSection(0))
        first->SecInfo = info;

    CFVT_WordPlace place(0, 0, -1);
    int read = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // read counts characters taken from the text, skipped line breaks included and a CR LF
        // pair as one, so a, CR, LF, b counts 3. InsertWord checks the limits again against the
        // stored words.
        if ((m_nLimitChar > 0 && read >= m_nLimitChar) ||
            (m_nCharArray > 0 && read >= m_nCharArray))
            break;
        ++read;
        char16_t c = text[i].unicode();
        if (c == 0x09)
            c = 0x20;
        if (c == 0x0A || c == 0x0D) {
            if (!m_bMultiLine)
                continue;
            const char16_t partner = c == 0x0A ? 0x0D : 0x0A;
            if (i + 1 < size && text[i + 1].unicode() == partner)
                ++i;
            place = CFVT_WordPlace(place.nSecIndex + 1, 0, -1);
            AddSection(place, info);
            continue;
        }
        place = InsertWord(place, c, charset, wordProps, 1, 0);
    }
}

// Inserts behind the place and returns the place of the new word. If a limit is reached, or the
// section or a needed font map is missing, the given place comes back unchanged, which InsertText
// takes as the sign to stop.
CFVT_WordPlace CFX_VariableText::InsertWord(const CFVT_WordPlace& place, char16_t word, int charset,
    const CFVT_WordProps* wordProps, int shape, int extra)
{
    // Counting walks every section: only with a limit to check.
    const int total = m_nLimitChar > 0 || m_nCharArray > 0 ? GetTotalWords() : 0;
    if ((m_nLimitChar > 0 && total >= m_nLimitChar) || (m_nCharArray > 0 && total >= m_nCharArray))
        return place;
    if (!GetSection(place.nSecIndex))
        return place;
    const CFVT_WordPlace newPlace(place.nSecIndex, place.nLineIndex, place.nWordIndex + 1);
    const int defaultFont = GetDefaultFontIndex();
    if (!m_bRichText) {
        const int style = wordProps ? (wordProps->nWordStyle & 0xFFFF) : 0;
        int font = defaultFont;
        if (!m_wSubWord)
            font = GetProviderWordFontIndex(word, font, style, extra, charset);
        // The provider's font is the first choice, then the caller's, then the default. If that is
        // -1 as well, the word gets font 0.
        if (font < 0)
            font = wordProps && wordProps->nFontIndex != -1 ? wordProps->nFontIndex : defaultFont;
        const CFVT_WordInfo info(word, charset, font == -1 ? 0 : font, nullptr);
        return AddWord(newPlace, info, shape);
    }
    CFVT_WordProps props = wordProps ? *wordProps : CFVT_WordProps();
    const int given = wordProps ? wordProps->nFontIndex : -1;
    if (props.nFontIndex < 0) {
        int font = GetProviderWordFontIndex(word, defaultFont, props.nWordStyle, extra, charset);
        if (font < 0)
            font = given != -1 ? given : defaultFont;
        // A font the caller chose stays unless it has no glyph for the word. Glyph 0 is a font's
        // missing-glyph entry, so a result below 1 sends the choice to the provider. An explicit
        // nCharCode skips the test.
        props.nFontIndex = font < 0 ? 0 : font;
    } else if (!m_bInCombination && m_pVTIterator) {
        IFX_Edit_FontMap* map = GetFontMap();
        if (!map)
            return place;
        if (props.nCharCode == -1 &&
            map->GlyphFromCharCode(
                props.nFontIndex, map->CharCodeFromUnicode(props.nFontIndex, word)) < 1) {
            const int font = GetProviderWordFontIndex(
                word, given == -1 ? 0 : given, props.nWordStyle, extra, charset);
            props.nFontIndex = font >= 0 ? font : (given == -1 ? 0 : given);
        }
    }
    const CFVT_WordInfo info(word, charset, props.nFontIndex, &props);
    return AddWord(newPlace, info, shape);
}

// Splits a section at the place and returns the start of the new one. The break uses up one of the
// limit, since GetTotalWords counts it. Single-line text or a reached limit gives back the given
// place.
CFVT_WordPlace CFX_VariableText::InsertSection(
    const CFVT_WordPlace& place, const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps)
{
    const int total = m_nLimitChar > 0 || m_nCharArray > 0 ? GetTotalWords() : 0;
    if ((m_nLimitChar > 0 && total >= m_nLimitChar) ||
        (m_nCharArray > 0 && total >= m_nCharArray) || !m_bMultiLine)
        return place;
    CFX_Section* section = GetSection(place.nSecIndex);
    if (!section)
        return place;
    CFVT_WordPlace at = place;
    // A marker word right behind the caret stays in the first section, so the split moves behind
    // it.
    if (const CFVT_WordInfo* next = section->m_WordArray.GetAt(at.nWordIndex + 1);
        next && next->Word == kVT_MarkerWord)
        ++at.nWordIndex;
    UpdateWordPlace(at);
    section = GetSection(at.nSecIndex);
    if (!section)
        return place;
    const int index = at.nSecIndex + 1;

    CFVT_SectionInfo info;
    info.nDirection = section->SecInfo.nDirection;
    if (m_bRichText) {
        if (secProps)
            info.pSecProps = std::make_unique<CFVT_SectionProps>(*secProps);
        else if (section->SecInfo.pSecProps)
            info.pSecProps = std::make_unique<CFVT_SectionProps>(*section->SecInfo.pSecProps);
        if (wordProps)
            info.pWordProps = std::make_unique<CFVT_WordProps>(*wordProps);
    }
    AddSection(CFVT_WordPlace(index, 0, -1), info);
    CFX_Section* added = GetSection(index);
    section = GetSection(at.nSecIndex);
    // The copy has to come before the clearing. Splitting abcd behind word 1 puts c and d in the
    // new section, then ClearSectionRightWords keeps words 0 and 1 here.
    for (int w = at.nWordIndex + 1; w < section->m_WordArray.GetSize(); ++w)
        added->m_WordArray.Append(
            std::make_unique<CFVT_WordInfo>(*section->m_WordArray.GetAt(w)), 1);
    ClearSectionRightWords(at);
    return CFVT_WordPlace(index, 0, -1);
}

CFVT_WordPlace CFX_VariableText::InsertText(const CFVT_WordPlace& place, const QString& text,
    int charset, const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, int extra)
{
    CFVT_WordPlace at = place;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const CFVT_WordPlace before = at;
        char16_t c = text[i].unicode();
        if (c == 0x09)
            c = 0x20;
        if (c == 0x0A || c == 0x0D) {
            if (m_bMultiLine) {
                at = InsertSection(at, secProps, wordProps);
                const char16_t partner = c == 0x0A ? 0x0D : 0x0A;
                if (i + 1 < size && text[i + 1].unicode() == partner)
                    ++i;
            }
        } else {
            at = InsertWord(at, c, charset, wordProps, 1, extra);
        }
        // An unchanged place means nothing went in: a limit is reached, a section or font map is
        // missing, or a line break met single-line text. The rest is not inserted, whereas SetText
        // reads on past such a break.
        if (at == before)
            break;
    }
    return at;
}

CFVT_WordPlace CFX_VariableText::DeleteWords(const CFVT_WordRange& range)
{
    // Taken up front, since the end section may be deleted below and its index would then name
    // another one.
    const bool atSectionEnd = range.EndPos == GetSectionEndPlace(range.EndPos);
    const int last = std::min(range.EndPos.nSecIndex, GetSectionCount() - 1);
    for (int s = last; s >= range.BeginPos.nSecIndex && s >= 0; --s)
        m_SectionArray[std::size_t(s)]->ClearWords(range);
    if (range.BeginPos.nSecIndex != range.EndPos.nSecIndex) {
        // Going from the back, a deletion leaves the indices still to visit unchanged. The count
        // check keeps at least one section, which InsertWord needs.
        for (int s = last; s > range.BeginPos.nSecIndex; --s) {
            if (GetSectionCount() > 1 && GetSection(s)->m_WordArray.GetSize() == 0)
                DeleteSection(s);
        }
        // Words left behind the range's end now sit in the section right after the begin and are
        // joined to it. If the range ran to the section's end, that section is already emptied and
        // deleted, and joining would pull in a paragraph outside the range.
        if (!atSectionEnd)
            LinkLatterSection(range.BeginPos);
    }
    return range.BeginPos;
}

// Deletes the word behind the place, which is the one the next place names. If that place lies in
// the next section, the break is what goes and the two sections are joined. At the end of the text
// both places are equal and nothing happens.
CFVT_WordPlace CFX_VariableText::DeleteWord(const CFVT_WordPlace& place)
{
    const CFVT_WordPlace at = AdjustLineHeader(place, true);
    const CFVT_WordPlace next = AdjustLineHeader(GetNextWordPlace(at), false);
    if (next.nSecIndex != at.nSecIndex) {
        LinkLatterSection(at);
    } else if (next.WordCmp(at) != 0) {
        if (CFX_Section* section = GetSection(at.nSecIndex))
            section->ClearWord(next);
    }
    return at;
}

// Deletes the word the place names. At a section's start the previous place lies in the section
// before: an empty section is dropped, otherwise its words are joined to the previous one. At the
// start of the text both places are equal and nothing is removed.
CFVT_WordPlace CFX_VariableText::BackspaceWord(const CFVT_WordPlace& place)
{
    const CFVT_WordPlace at = AdjustLineHeader(place, true);
    const CFVT_WordPlace prev = GetPrevWordPlace(at);
    CFX_Section* section = GetSection(at.nSecIndex);
    if (!section)
        return prev;
    if (prev.nSecIndex == at.nSecIndex) {
        if (prev.WordCmp(at) != 0)
            section->ClearWord(at);
    } else if (section->m_WordArray.GetSize() > 0) {
        LinkLatterSection(prev);
    } else {
        DeleteSection(at.nSecIndex);
    }
    return prev;
}

// Outside the sections: the iterator's place, or none before an iterator exists.
CFVT_WordPlace CFX_VariableText::DetachSectionReturn(int section)
{
    CFX_Section* sec = GetSection(section);
    if (!sec)
        return m_pVTIterator ? m_pVTIterator->GetAt() : CFVT_WordPlace();
    // -1 stands for no return; HasSectionReturn reports other values as present, such as the 13
    // that RestoreSectionReturn writes.
    sec->m_WordArray.nReturnMarker = -1;
    return sec->GetEndWordPlace();
}

int CFX_VariableText::HasSectionReturn(int section) const
{
    const CFX_Section* sec = GetSection(section);
    return sec && sec->m_WordArray.nReturnMarker != -1 ? 1 : 0;
}

int CFX_VariableText::RestoreSectionReturn(int section)
{
    CFX_Section* sec = GetSection(section);
    if (!sec)
        return 0;
    sec->m_WordArray.nReturnMarker = 13;
    return 1;
}

// Counts the words plus one for the break between neighbouring sections: 3 and 2 words give 4 + 3
// - 1 = 6. Without sections the result is -1, which WordPlaceToWordIndex raises to 0.
int CFX_VariableText::GetTotalWords() const
{
    int total = 0;
    for (const auto& sec : m_SectionArray)
        total += sec->m_WordArray.GetSize() + 1;
    return total - 1;
}

// ---- places ----

CFVT_WordPlace CFX_VariableText::GetBeginWordPlace() const
{
    return m_bInitial ? CFVT_WordPlace(0, 0, -1) : CFVT_WordPlace();
}

CFVT_WordPlace CFX_VariableText::GetEndWordPlace() const
{
    if (m_SectionArray.empty())
        return CFVT_WordPlace();
    return m_SectionArray.back()->GetEndWordPlace();
}

// Inside a section the section itself takes the step; from its begin the step leads to the end of
// the section before. Crossing a break is thus one step, matching the count in GetTotalWords.
CFVT_WordPlace CFX_VariableText::GetPrevWordPlace(const CFVT_WordPlace& place) const
{
    if (place.nSecIndex < 0)
        return GetBeginWordPlace();
    if (place.nSecIndex >= GetSectionCount())
        return GetEndWordPlace();
    const CFX_Section* section = GetSection(place.nSecIndex);
    if (place.WordCmp(section->GetBeginWordPlace()) > 0)
        return section->GetPrevWordPlace(place);
    if (const CFX_Section* prev = GetSection(place.nSecIndex - 1))
        return prev->GetEndWordPlace();
    return GetBeginWordPlace();
}

CFVT_WordPlace CFX_VariableText::GetNextWordPlace(const CFVT_WordPlace& place) const
{
    if (place.nSecIndex < 0)
        return GetBeginWordPlace();
    if (place.nSecIndex >= GetSectionCount())
        return GetEndWordPlace();
    const CFX_Section* section = GetSection(place.nSecIndex);
    if (place.WordCmp(section->GetEndWordPlace()) < 0)
        return section->GetNextWordPlace(place);
    if (const CFX_Section* next = GetSection(place.nSecIndex + 1))
        return next->GetBeginWordPlace();
    return GetEndWordPlace();
}

// A place before the first word of a later line carries word index -1, which code that looks at
// the word index alone, such as ClearRightWords, would take for the section's start. It is traded
// for the neighbouring place in the wanted direction.
CFVT_WordPlace CFX_VariableText::AdjustLineHeader(const CFVT_WordPlace& place, bool prev) const
{
    if (place.nWordIndex < 0 && place.nLineIndex > 0)
        return prev ? GetPrevWordPlace(place) : GetNextWordPlace(place);
    return place;
}

// The order matters: the section is brought into range, a line-start place moves to the line
// above, and then the line is looked up from the word index, which by now has to name a word.
void CFX_VariableText::UpdateWordPlace(CFVT_WordPlace& place) const
{
    if (place.nSecIndex < 0)
        place = GetBeginWordPlace();
    if (place.nSecIndex >= GetSectionCount())
        place = GetEndWordPlace();
    place = AdjustLineHeader(place, true);
    if (const CFX_Section* section = GetSection(place.nSecIndex))
        section->UpdateWordPlace(place);
}

// With sections of 3 and 2 words, word 0 of section 1 gives 3 + 1 for the first section and its
// break, then 0 + 1, so 5.
int CFX_VariableText::WordPlaceToWordIndex(const CFVT_WordPlace& place) const
{
    CFVT_WordPlace at = place;
    UpdateWordPlace(at);
    int index = 0;
    int s = 0;
    for (; s < at.nSecIndex && s < GetSectionCount(); ++s)
        index += m_SectionArray[std::size_t(s)]->m_WordArray.GetSize() + 1;
    if (s == at.nSecIndex && s < GetSectionCount())
        index += at.nWordIndex + 1;
    else
        index = std::max(GetTotalWords(), 0);
    return index;
}

// The inverse of WordPlaceToWordIndex. With sections of 3 and 2 words, 5 lies past section 0, so
// counting goes on from 4 and gives word 5 - 4 - 1 = 0 of section 1. Index 3 is the end of section
// 0, and 4 the start of section 1. An index beyond the text gives its end.
CFVT_WordPlace CFX_VariableText::WordIndexToWordPlace(int index) const
{
    int counted = 0;
    for (int s = 0; s < GetSectionCount(); ++s) {
        const CFX_Section& section = *m_SectionArray[std::size_t(s)];
        const int through = counted + section.m_WordArray.GetSize();
        if (index == through)
            return section.GetEndWordPlace();
        if (index < through) {
            CFVT_WordPlace place(s, 0, index - counted - 1);
            section.UpdateWordPlace(place);
            return place;
        }
        counted = through + (s != GetSectionCount() - 1 ? 1 : 0);
    }
    return GetEndWordPlace();
}

CFVT_WordPlace CFX_VariableText::GetLineBeginPlace(const CFVT_WordPlace& place) const
{
    return CFVT_WordPlace(place.nSecIndex, place.nLineIndex, -1);
}

CFVT_WordPlace CFX_VariableText::GetLineEndPlace(const CFVT_WordPlace& place) const
{
    if (const CFX_Section* section = GetSection(place.nSecIndex)) {
        if (const CFX_Line* line = section->m_LineArray.GetAt(place.nLineIndex))
            return line->GetEndWordPlace();
    }
    return place;
}

CFVT_WordPlace CFX_VariableText::GetSectionBeginPlace(const CFVT_WordPlace& place) const
{
    return CFVT_WordPlace(place.nSecIndex, 0, -1);
}

CFVT_WordPlace CFX_VariableText::GetSectionEndPlace(const CFVT_WordPlace& place) const
{
    if (const CFX_Section* section = GetSection(place.nSecIndex))
        return section->GetEndWordPlace();
    return place;
}

// Finds the last word of the last section. Going back, trailing spaces are passed over until a
// non-space is seen; the next space before it becomes the begin and, as a begin place, stays
// outside the range. For "ab cd " the begin is word 2 and the range holds "cd ". The scan stops
// before index 0; with no space found, the range starts at the section's begin.
CFVT_WordRange CFX_VariableText::GetTextRange() const
{
    if (m_SectionArray.empty())
        return CFVT_WordRange();
    const CFX_Section& last = *m_SectionArray.back();
    const CFVT_WordArray& words = last.m_WordArray;
    CFVT_WordRange range(last.GetBeginWordPlace(), GetEndWordPlace());
    bool seenWord = false;
    for (int i = words.GetSize() - 1; i > 0; --i) {
        if (VT_IsSpaceWord(words.GetAt(i)->Word)) {
            if (seenWord) {
                range.BeginPos = CFVT_WordPlace(
                    last.SecPlace.nSecIndex, std::max(last.m_LineArray.GetTotal() - 1, 0), i);
                break;
            }
        } else {
            seenWord = true;
        }
    }
    return range;
}

int CFX_VariableText::IsSectionReordered(const CFVT_WordPlace& place) const
{
    const CFX_Section* section = GetSection(place.nSecIndex);
    return section ? section->m_WordArray.bReordered : 0;
}
