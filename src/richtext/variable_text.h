// The variable text: a text held as sections (paragraphs) of words, one word per UTF-16 code
// unit, laid out in a plate rectangle.
//
// Frames: inside a section, word and line positions are section-local (origin at the section's
// left/top corner, y downwards); section rectangles and the content rectangle are text-local
// (origin at the plate's left/top corner, y downwards). Everything handed out through
// IFX_VariableText and its iterator is in plate space unless stated otherwise.
#pragma once

#include "richtext/edit_fontmap.h"
#include "richtext/gap_array.h"
#include "richtext/vt_types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// What the variable text asks of its host: font metrics (thousandths of the em) and font choice.
class IFX_VariableText_Provider {
public:
    virtual ~IFX_VariableText_Provider() = default;
    // charCode is given for a word that stands for a character code of its font.
    virtual int GetCharWidth(int fontIndex, char16_t word, int style, int* charCode) = 0;
    virtual int GetStyleWidth(int fontIndex, char16_t word) = 0;
    virtual int GetTypeAscent(int fontIndex) = 0;
    // Negative below the baseline.
    virtual int GetTypeDescent(int fontIndex) = 0;
    // A font for a newly inserted character; -1 when none.
    virtual int GetWordFontIndex(
        char16_t word, int fontIndex, int style, int extra, int charset, int vertical) = 0;
    virtual int IsLatinWord(char16_t word) = 0;
    virtual int GetFontWritingMode(int fontIndex) = 0;
    virtual int GetDefaultFontIndex() = 0;
    virtual void SetDefaultFontIndex(int fontIndex) = 0;
    virtual IFX_Edit_FontMap* GetFontMap() = 0;
};

class IFX_VariableText_Iterator {
public:
    virtual ~IFX_VariableText_Iterator() = default;
    virtual bool NextWord() = 0;
    virtual bool PrevWord() = 0;
    virtual bool NextLine() = 0;
    virtual bool PrevLine() = 0;
    virtual bool NextSection() = 0;
    virtual bool PrevSection() = 0;
    virtual bool GetWord(CFVT_WordData& word) const = 0;
    virtual bool GetDisplayWord(CFVT_WordData& word) const = 0;
    virtual bool SetWord(const CFVT_WordData& word) = 0;
    virtual bool GetLine(CFVT_LineData& line) const = 0;
    virtual bool GetSection(CFVT_SectionData& section) const = 0;
    virtual bool SetSection(const CFVT_SectionData& section) = 0;
    virtual void SetAt(const CFVT_WordPlace& place) = 0;
    virtual void SetAtIndex(int wordIndex) = 0;
    virtual const CFVT_WordPlace& GetAt() const = 0;
};

class IFX_VariableText {
public:
    virtual IFX_VariableText_Provider* SetProvider(IFX_VariableText_Provider* provider) = 0;
    virtual IFX_VariableText_Iterator* GetIterator() = 0;
    virtual void SetPlateRect(const CFX_FloatRect& rect, int vertical) = 0;
    virtual int IsVerticalWriting() const = 0;
    virtual void SetAlignment(int alignment) = 0;
    virtual void SetPasswordChar(char16_t subWord) = 0;
    virtual void SetLimitChar(int limit) = 0;
    virtual void SetCharArray(int cells) = 0;
    virtual void SetCharSpace(float space) = 0;
    virtual void SetWordSpace(float space) = 0;
    virtual void SetHorzScale(float scale) = 0;
    virtual void SetMultiLine(bool multiLine) = 0;
    virtual void SetAutoReturn(bool autoReturn) = 0;
    virtual void SetAutoFontSize(bool autoSize) = 0;
    virtual void SetAutoSizeAllSteps(bool allSteps) = 0;
    // Each section keeps to the number of lines it has now: a later re-flow that would add
    // lines tightens word gaps and lets a line ended by a kept break (or the last) run past
    // the edge a little rather than add one.
    virtual void KeepLineCounts() = 0;
    virtual void SetFontSize(float size) = 0;
    virtual void SetLineLeading(float leading) = 0;
    virtual void SetRichText(bool rich) = 0;
    virtual void SetDirection(int direction, const CFVT_WordRange* range) = 0;
    virtual void Initialize() = 0;
    virtual int IsValid() const = 0;
    virtual int IsRichText() const = 0;
    virtual CFX_FloatRect RearrangeAll() = 0;
    virtual CFX_FloatRect RearrangePart(const CFVT_WordRange& range) = 0;
    virtual void ResetAll() = 0;
    virtual void SetText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, int unused) = 0;
    virtual CFVT_WordPlace InsertWord(const CFVT_WordPlace& place, char16_t word, int charset,
        const CFVT_WordProps* wordProps, int shape, int extra) = 0;
    virtual CFVT_WordPlace InsertSection(const CFVT_WordPlace& place,
        const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps) = 0;
    virtual CFVT_WordPlace InsertText(const CFVT_WordPlace& place, const QString& text, int charset,
        const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, int extra) = 0;
    virtual CFVT_WordPlace DeleteWords(const CFVT_WordRange& range) = 0;
    virtual CFVT_WordPlace DeleteWord(const CFVT_WordPlace& place) = 0;
    virtual CFVT_WordPlace DetachSectionReturn(int section) = 0;
    virtual int HasSectionReturn(int section) const = 0;
    virtual int RestoreSectionReturn(int section) = 0;
    virtual CFVT_WordPlace BackspaceWord(const CFVT_WordPlace& place) = 0;
    virtual CFX_FloatRect GetPlateRect() const = 0;
    virtual CFX_FloatRect GetContentRect() const = 0;
    virtual int GetTotalWords() const = 0;
    virtual float GetFontSize() const = 0;
    virtual int GetAlignment() const = 0;
    virtual float GetWordSpace() const = 0;
    virtual char16_t GetPasswordChar() const = 0;
    virtual int GetCharArray() const = 0;
    virtual int GetLimitChar() const = 0;
    virtual int IsMultiLine() const = 0;
    virtual int IsAutoReturn() const = 0;
    virtual float GetHorzScale() const = 0;
    virtual float GetCharSpace() const = 0;
    virtual CFVT_WordPlace GetBeginWordPlace() const = 0;
    virtual CFVT_WordPlace GetEndWordPlace() const = 0;
    virtual CFVT_WordPlace GetPrevWordPlace(const CFVT_WordPlace& place) const = 0;
    virtual CFVT_WordPlace GetNextWordPlace(const CFVT_WordPlace& place) const = 0;
    virtual CFVT_WordPlace SearchWordPlace(const CFX_FloatPoint& point) const = 0;
    virtual CFVT_WordPlace GetUpWordPlace(
        const CFVT_WordPlace& place, const CFX_FloatPoint& point) const = 0;
    virtual CFVT_WordPlace GetDownWordPlace(
        const CFVT_WordPlace& place, const CFX_FloatPoint& point) const = 0;
    virtual CFVT_WordPlace GetLineBeginPlace(const CFVT_WordPlace& place) const = 0;
    virtual CFVT_WordPlace GetLineEndPlace(const CFVT_WordPlace& place) const = 0;
    virtual CFVT_WordPlace GetSectionBeginPlace(const CFVT_WordPlace& place) const = 0;
    virtual CFVT_WordPlace GetSectionEndPlace(const CFVT_WordPlace& place) const = 0;
    virtual CFVT_WordRange GetTextRange() const = 0;
    virtual void UpdateWordPlace(CFVT_WordPlace& place) const = 0;
    virtual CFVT_WordPlace AdjustLineHeader(const CFVT_WordPlace& place, bool prev) const = 0;
    virtual int WordPlaceToWordIndex(const CFVT_WordPlace& place) const = 0;
    virtual CFVT_WordPlace WordIndexToWordPlace(int index) const = 0;
    virtual int IsSectionReordered(const CFVT_WordPlace& place) const = 0;
    virtual int GetFontWritingMode(int fontIndex) const = 0;
    virtual void SetInCombination() = 0;

protected:
    // Destroyed through CFX_EditContainer.
    ~IFX_VariableText() = default;
};

// Property records of a section; deep-copied.
class CFVT_SectionInfo {
public:
    CFVT_SectionInfo() = default;
    CFVT_SectionInfo(const CFVT_SectionInfo& other) { *this = other; }
    virtual ~CFVT_SectionInfo() = default;
    // Copies the rectangle, line count and direction; deep-copies the property records, keeping
    // the target's where the source has none.
    CFVT_SectionInfo& operator=(const CFVT_SectionInfo& other);

    CFX_FloatRect rcSection;  // text-local
    std::int32_t nTotalLine = 0;
    std::unique_ptr<CFVT_SectionProps> pSecProps;
    std::unique_ptr<CFVT_WordProps> pWordProps;
    std::int32_t nDirection = 0;
};

class CFVT_WordInfo {
public:
    CFVT_WordInfo() = default;
    CFVT_WordInfo(
        char16_t word, std::int32_t charset, std::int32_t fontIndex, const CFVT_WordProps* props);
    CFVT_WordInfo(const CFVT_WordInfo& other) { *this = other; }
    virtual ~CFVT_WordInfo() = default;
    // Copies the character, display character, charset and font index and the properties
    // (in place when the target has some); positions are not copied.
    CFVT_WordInfo& operator=(const CFVT_WordInfo& other);

    bool HasCharCode() const { return pWordProps && pWordProps->nCharCode != -1; }

    char16_t Word = 0;
    char16_t wDisplayWord = 0;
    std::int32_t nCharset = 0;
    float fWordX = 0;
    float fWordY = 0;
    float fWordTail = 0;
    float fJustify = 0;  // set by the layout of a justified line
    std::int32_t nFontIndex = -1;
    std::unique_ptr<CFVT_WordProps> pWordProps;
};

struct CFVT_LineInfo {
    std::int32_t nTotalWord = 0;
    std::int32_t nBeginWordIndex = -1;
    std::int32_t nEndWordIndex = -1;
    float fLineX = 0;
    float fLineY = 0;  // baseline, section-local
    float fLineWidth = 0;
    float fLineAscent = 0;
    float fLineDescent = 0;  // negative
    float fReserved = 0;
};

class CFX_Line {
public:
    virtual ~CFX_Line() = default;
    CFVT_WordPlace GetBeginWordPlace() const
    {
        return {LinePlace.nSecIndex, LinePlace.nLineIndex, -1};
    }
    CFVT_WordPlace GetEndWordPlace() const
    {
        return {LinePlace.nSecIndex, LinePlace.nLineIndex, m_LineInfo.nEndWordIndex};
    }

    CFVT_WordPlace LinePlace;
    CFVT_LineInfo m_LineInfo;
};

// The lines of a section. Layout recycles the line objects from the front.
class CFX_Lines {
public:
    virtual ~CFX_Lines() = default;
    int GetSize() const { return int(m_Lines.size()); }
    // The lines in use.
    int GetTotal() const { return m_nTotal; }
    CFX_Line* GetAt(int index) const
    {
        if (index < 0 || index >= int(m_Lines.size()))
            return nullptr;
        const std::size_t block = std::size_t(index) / kBlock;
        if (m_Pending[block] != 0)
            Settle(block);
        return &m_Lines[std::size_t(index)];
    }
    // Puts the info in the next line object, reusing one when there is one; returns its index.
    int Add(const CFVT_LineInfo& info);
    void ResetTotal()
    {
        SettleAll();
        m_nTotal = 0;
    }
    // Deletes the line objects beyond the ones in use, last first.
    void RemoveUnused();
    void RemoveAll();
    // Puts `lines` in place of lines [begin, end) of those in use; the word indexes of the lines
    // after them move by wordShift. Lines beyond those in use are dropped first.
    void Splice(int begin, int end, const std::vector<CFVT_LineInfo>& lines, int wordShift);

private:
    // Lines go in blocks: a block's word indexes may still have to move by its pending shift,
    // applied when one of its lines is asked for, so that an edit early in a long section
    // does not touch every line after it.
    static constexpr std::size_t kBlock = 256;
    void Settle(std::size_t block) const;
    void SettleAll() const;
    void Shift(std::size_t from, std::size_t to, int wordShift) const;
    // Keeps a pending shift per block of lines (all settled when lines come or go).
    void Resize();

    // A line's address holds until lines are added or removed.
    mutable std::vector<CFX_Line> m_Lines;
    mutable std::vector<int> m_Pending;
    int m_nTotal = 0;
};

// The record that the bidirectional pass reads and writes for one word.
struct CFVT_BidiChar {
    std::uint32_t wChar = 0;
    std::uint32_t dwCharProps = 0;
    std::int32_t nReserved0 = 0;
    std::int32_t nReserved1 = 0;
    std::int32_t nScaleX = 100;
    std::int32_t nScaleY = 100;
    std::int32_t nReserved2 = 0;
    std::int32_t nBidiInfo = 0;
    std::int32_t nReserved3 = 0;
    // The word's display position less its index: a reordering moves words only within their
    // line, so inserting or removing words elsewhere leaves it as it is.
    std::int32_t nDisplayShift = 0;
    std::int32_t nReserved4 = 0;
};

class CFX_Section;

// The words of a section in logical order, with one bidirectional record per word. The records
// stay in logical order too: record i belongs to word i, and its display shift says where word i
// is shown. Both are kept with a gap at the last edit, so typing into a long section moves
// nothing; the words changed since the last layout are noted for the layout to resume there.
class CFVT_WordArray {
public:
    virtual ~CFVT_WordArray() = default;

    int GetSize() const { return int(m_Words.size()); }
    CFVT_WordInfo* GetAt(int index) const
    {
        return index >= 0 && index < GetSize() ? m_Words[std::size_t(index)].get() : nullptr;
    }
    const CFVT_BidiChar* GetBidiChar(int index) const
    {
        return index >= 0 && index < GetSize() ? &m_Chars[std::size_t(index)] : nullptr;
    }

    // Both take ownership; they answer false (and free the word) for a line break that became
    // the return marker.
    bool Append(std::unique_ptr<CFVT_WordInfo> word, int shape);
    bool Insert(int index, std::unique_ptr<CFVT_WordInfo> word, int shape);
    void RemoveAt(int index);
    void RemoveAll();

    void Reorder(int baseDirection);
    // Reorders lines first..last (fresh lines that cover the words), and the section's end
    // when its trailing spaces changed.
    void ReorderLines(int baseDirection, int first, int last);
    void SetDirection(int direction);
    // The word shown at display position v, or -1.
    int GetDisplayWord(int v) const;
    int GetDisplayOrder(int index) const;
    void UpdateDisplayChars(int index);
    void ShapeRun(int index);

    // Words first..last (present indexes) changed since the last layout; the notes follow
    // later insertions and removals.
    void NoteChanged(int first, int last);
    bool HasChanges() const { return m_bChanged; }
    int FirstChanged() const { return m_nChangedBegin; }
    int LastChanged() const { return m_nChangedEnd; }
    void ForgetChanges() { m_bChanged = false; }

    int bReordered = 0;
    int bHasCharCodes = 0;
    CFX_Section* pSection = nullptr;
    int nReturnMarker = 13;
    int nDirection = 1;

private:
    CFVT_BidiChar NewRecord(const CFVT_WordInfo& word) const;
    void InsertRecord(int index, std::unique_ptr<CFVT_WordInfo> word, const CFVT_BidiChar& rec);
    void SetDisplayPos(int index, int pos);
    int LineOfWord(int index) const;
    bool IsMirrorContext(int index) const;
    void ReorderRun(int begin, int end, int baseDirection);
    // The first word that keeps its place at the end of a right-to-left section: trailing
    // spaces after a left-to-right word are not reordered.
    int OrderedEnd(int baseDirection) const;
    // Reorders words begin..end of one line (those before `ordered`).
    void ReorderLine(int begin, int end, int ordered, int baseDirection);
    // Keeps the known neutral run right when a word goes in at index.
    void NoteInserted(int index, bool neutral);
    // The last word at or before j that is neither a space nor a mirror bracket, or -1; remembers
    // the neutral words passed.
    int PrevSignificant(int j);
    // Flips the mirror brackets among words begin..end.
    void MirrorBrackets(int begin, int end);

    GapArray<std::unique_ptr<CFVT_WordInfo>> m_Words;
    GapArray<CFVT_BidiChar> m_Chars;
    // Records whose display position differs from their index.
    int m_nShifted = 0;
    // Words [m_nNeutralBegin, m_nNeutralEnd) are all spaces or mirror brackets, so the scans of
    // UpdateDisplayChars pass a long run of them in one step.
    int m_nNeutralBegin = 0;
    int m_nNeutralEnd = 0;
    bool m_bChanged = false;
    int m_nChangedBegin = 0;
    int m_nChangedEnd = 0;
    // The count of words after the first that keeps its place at the end, as last reordered.
    int m_nTrailing = 0;
};

class CFX_VariableText;

// What the line breaking carries from one line into the next.
struct CFX_LineCarry {
    float lastDescent = 0;
    float depth = -1e11f;
    float standInDepth = -1e11f;
    bool breakBefore = false;
    bool openPending = false;

    // Equal bit for bit.
    bool Same(const CFX_LineCarry& other) const;
};

// What the layout of a line leaves to resume from.
struct CFX_LineScan {
    CFX_LineCarry carry;      // the line breaking's state where the line starts
    float heightTerm = 0;     // the line's share of the section's height
    float heightAfter = 0;    // the section's height through the line
    float widest = 0;         // the widest the line measured while it was broken
    float bottomAfter = 0;    // where the line's depth ends, section-local
    float depth = 0;          // how far below its baseline the line ends
    float deepestOffset = 0;  // the vertical offset of its deepest word
    bool upright = false;     // every word sits on the baseline (none raised or lowered)
    int reach = 0;            // the last word the line's breaking looked at, from its first word
};

// The settings a section's layout was made with; another layout can resume from it only under
// the same ones.
struct CFX_LayoutKey {
    float values[8] = {};
    int flags[10] = {};

    bool Same(const CFX_LayoutKey& other) const;
};

class CFX_Section {
public:
    explicit CFX_Section(CFX_VariableText* vt);
    virtual ~CFX_Section() = default;

    // Sets the places of lines [from, to) (to -1: the last).
    void ResetLinePlace(int from = 0, int to = -1);
    CFVT_WordPlace AddWord(const CFVT_WordPlace& place, const CFVT_WordInfo& word, int shape);
    CFVT_WordPlace AddLine(const CFVT_LineInfo& info);
    void ClearWords(const CFVT_WordRange& range);
    void ClearWord(const CFVT_WordPlace& place);
    void ClearLeftWords(int index);
    void ClearRightWords(int index);
    void ClearMidWords(int begin, int end);
    CFX_FloatRect Rearrange();
    CFX_FloatPoint GetSectionSize(float fontSize);
    CFVT_WordPlace GetBeginWordPlace() const;
    CFVT_WordPlace GetEndWordPlace() const;
    CFVT_WordPlace GetPrevWordPlace(const CFVT_WordPlace& place) const;
    CFVT_WordPlace GetNextWordPlace(const CFVT_WordPlace& place) const;
    void UpdateWordPlace(CFVT_WordPlace& place) const;
    CFVT_WordPlace SearchWordPlace(const CFX_FloatPoint& point) const;
    CFVT_WordPlace SearchWordPlace(
        float x, const CFVT_WordPlace& lineBegin, const CFVT_WordPlace& lineEnd) const;
    void SetDirection(int direction);
    int GetSoftReturn() const { return SecInfo.pSecProps && SecInfo.pSecProps->bSoftReturn; }

    CFVT_WordPlace SecPlace;
    int m_lineBudget = 0;  // the most lines a re-flow may give without need; 0: any
    // One per line of the last layout, while it can be resumed; with the word count and the
    // settings it was made with.
    std::vector<CFX_LineScan> m_LineScans;
    int m_nLaidOutWords = -1;  // -1: no layout to resume
    float m_fLaidOutWidth = 0;
    int m_nWidestLines = 0;  // the lines as wide as that
    // The lines the last layout put in place: [from, to), to -1 for the last.
    int m_nLinesPlacedFrom = 0;
    int m_nLinesPlacedTo = -1;
    CFX_LayoutKey m_LayoutKey;
    CFVT_SectionInfo SecInfo;
    CFX_Lines m_LineArray;
    CFVT_WordArray m_WordArray;
    CFX_VariableText* m_pVT;
};

// Lays one section out.
class CFX_Typeset {
public:
    explicit CFX_Typeset(CFX_Section* section);
    virtual ~CFX_Typeset() = default;

    CFX_FloatRect Typeset();
    CFX_FloatRect CharArray();
    // (width, height) of the section at the font size, without storing lines.
    CFX_FloatPoint GetEditSize(float fontSize);

private:
    // fit: 0 the plate's width, 1 word gaps may tighten, 2 also the words before a kept break
    // or the section's end stay on their line past the edge. When resuming, lines are broken
    // again from m_Resume.line until one meets an old line, and put in place of the old ones.
    void SplitLines(bool typeset, float fontSize, int fit = 0);
    // Puts the lines broken again in place of the old ones; answers the section's width and
    // brings the height up to the section's end.
    float SpliceLines(float& height);
    // Whether the last layout can be resumed for the words changed since; sets m_Resume.
    bool PlanResume();
    // Places lines from `from` on: through line `through`, then on while a line's top moved.
    void OutputLines(int from = 0, int through = -1);
    // The room before each word of a justified line (by display position from the line's
    // first) that ends it at the plate's edge with equal word gaps; empty when the line keeps
    // its places: it ends within half a point of there, has no gap, or ends in a kept break.
    // squeeze: the line runs past the edge; its gaps tighten whatever ends it.
    std::vector<float> JustifyLine(CFVT_WordArray& words, const std::vector<int>& shown,
        const CFVT_LineInfo& line, bool laterLine, float room, bool squeeze = false) const;
    void SplitLinesVert(bool typeset, float fontSize);
    void OutputLinesVert();

    // Records the settings of this layout for a later one to resume from.
    void KeepLayout(bool resumable, float width);
    CFX_LayoutKey LayoutKey() const;

    CFX_FloatRect rcRet;  // section-local: x0 left, x1 right, y0 bottom, y1 top
    CFX_VariableText* m_pVT;
    CFX_Section* pSection;
    struct {
        bool on = false;
        int line = 0;      // the first line broken again
        int sameFrom = 0;  // from the word before this one on, the words are the old ones
        int shift = 0;     // the words added since (negative: taken away)
    } m_Resume;
    std::vector<CFVT_LineInfo> m_NewLines;
    std::vector<CFX_LineScan> m_NewScans;
    int m_nReusedFrom = 0;  // the first old line kept
    int m_nVisited = -1;    // the last word the breaking looked at
};

class CFX_EditContainer {
public:
    virtual ~CFX_EditContainer() = default;
    virtual void SetPlateRect(const CFX_FloatRect& rect) { rcPlate = rect; }
    virtual CFX_FloatRect GetPlateRect() const { return rcPlate; }
    virtual void SetContentRect(const CFX_FloatRect& rect) { rcContent = rect; }
    virtual CFX_FloatRect GetContentRect() const { return rcContent; }

protected:
    CFX_FloatRect rcPlate;
    CFX_FloatRect rcContent;  // text-local
};

class CFX_VariableText;

class CFX_VariableText_Iterator final : public IFX_VariableText_Iterator {
public:
    explicit CFX_VariableText_Iterator(CFX_VariableText* vt)
        : m_pVT(vt)
    {}

    bool NextWord() override;
    bool PrevWord() override;
    bool NextLine() override;
    bool PrevLine() override;
    bool NextSection() override;
    bool PrevSection() override;
    bool GetWord(CFVT_WordData& word) const override;
    bool GetDisplayWord(CFVT_WordData& word) const override;
    bool SetWord(const CFVT_WordData& word) override;
    bool GetLine(CFVT_LineData& line) const override;
    bool GetSection(CFVT_SectionData& section) const override;
    bool SetSection(const CFVT_SectionData& section) override;
    void SetAt(const CFVT_WordPlace& place) override { m_CurPos = place; }
    void SetAtIndex(int wordIndex) override;
    const CFVT_WordPlace& GetAt() const override { return m_CurPos; }

private:
    bool FillWord(CFVT_WordData& data, int wordIndex) const;

    CFVT_WordPlace m_CurPos;
    CFX_VariableText* m_pVT;
};

class CFX_VariableText final : public IFX_VariableText, public CFX_EditContainer {
public:
    CFX_VariableText();
    ~CFX_VariableText() override;

    // IFX_VariableText
    IFX_VariableText_Provider* SetProvider(IFX_VariableText_Provider* provider) override;
    IFX_VariableText_Iterator* GetIterator() override;
    void SetPlateRect(const CFX_FloatRect& rect, int vertical) override;
    int IsVerticalWriting() const override { return m_bVerticalWriting; }
    void SetAlignment(int alignment) override { m_nAlignment = alignment; }
    void SetPasswordChar(char16_t subWord) override { m_wSubWord = subWord; }
    void SetLimitChar(int limit) override { m_nLimitChar = limit; }
    void SetCharArray(int cells) override { m_nCharArray = cells; }
    void SetCharSpace(float space) override { m_fCharSpace = space; }
    void SetWordSpace(float space) override { m_fWordSpace = space; }
    void SetHorzScale(float scale) override { m_fHorzScale = scale; }
    void SetMultiLine(bool multiLine) override { m_bMultiLine = multiLine; }
    void SetAutoReturn(bool autoReturn) override { m_bAutoReturn = autoReturn; }
    void SetAutoFontSize(bool autoSize) override { m_bAutoFontSize = autoSize; }
    void SetAutoSizeAllSteps(bool allSteps) override { m_bAutoSizeAllSteps = allSteps; }
    void KeepLineCounts() override;
    void SetFontSize(float size) override { m_fFontSize = size; }
    void SetLineLeading(float leading) override { m_fLineLeading = leading; }
    void SetRichText(bool rich) override { m_bRichText = rich; }
    void SetDirection(int direction, const CFVT_WordRange* range) override;
    void Initialize() override;
    int IsValid() const override { return m_bInitial; }
    int IsRichText() const override { return m_bRichText; }
    CFX_FloatRect RearrangeAll() override;
    CFX_FloatRect RearrangePart(const CFVT_WordRange& range) override;
    void ResetAll() override;
    void SetText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, int unused) override;
    CFVT_WordPlace InsertWord(const CFVT_WordPlace& place, char16_t word, int charset,
        const CFVT_WordProps* wordProps, int shape, int extra) override;
    CFVT_WordPlace InsertSection(const CFVT_WordPlace& place, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps) override;
    CFVT_WordPlace InsertText(const CFVT_WordPlace& place, const QString& text, int charset,
        const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, int extra) override;
    CFVT_WordPlace DeleteWords(const CFVT_WordRange& range) override;
    CFVT_WordPlace DeleteWord(const CFVT_WordPlace& place) override;
    CFVT_WordPlace DetachSectionReturn(int section) override;
    int HasSectionReturn(int section) const override;
    int RestoreSectionReturn(int section) override;
    CFVT_WordPlace BackspaceWord(const CFVT_WordPlace& place) override;
    CFX_FloatRect GetPlateRect() const override { return rcPlate; }
    CFX_FloatRect GetContentRect() const override;
    int GetTotalWords() const override;
    float GetFontSize() const override { return m_fFontSize; }
    int GetAlignment() const override { return m_nAlignment; }
    float GetWordSpace() const override { return m_fWordSpace; }
    char16_t GetPasswordChar() const override { return m_wSubWord; }
    int GetCharArray() const override { return m_nCharArray; }
    int GetLimitChar() const override { return m_nLimitChar; }
    int IsMultiLine() const override { return m_bMultiLine; }
    int IsAutoReturn() const override { return m_bAutoReturn; }
    float GetHorzScale() const override { return m_fHorzScale; }
    float GetCharSpace() const override { return m_fCharSpace; }
    CFVT_WordPlace GetBeginWordPlace() const override;
    CFVT_WordPlace GetEndWordPlace() const override;
    CFVT_WordPlace GetPrevWordPlace(const CFVT_WordPlace& place) const override;
    CFVT_WordPlace GetNextWordPlace(const CFVT_WordPlace& place) const override;
    CFVT_WordPlace SearchWordPlace(const CFX_FloatPoint& point) const override;
    CFVT_WordPlace GetUpWordPlace(
        const CFVT_WordPlace& place, const CFX_FloatPoint& point) const override;
    CFVT_WordPlace GetDownWordPlace(
        const CFVT_WordPlace& place, const CFX_FloatPoint& point) const override;
    CFVT_WordPlace GetLineBeginPlace(const CFVT_WordPlace& place) const override;
    CFVT_WordPlace GetLineEndPlace(const CFVT_WordPlace& place) const override;
    CFVT_WordPlace GetSectionBeginPlace(const CFVT_WordPlace& place) const override;
    CFVT_WordPlace GetSectionEndPlace(const CFVT_WordPlace& place) const override;
    CFVT_WordRange GetTextRange() const override;
    void UpdateWordPlace(CFVT_WordPlace& place) const override;
    CFVT_WordPlace AdjustLineHeader(const CFVT_WordPlace& place, bool prev) const override;
    int WordPlaceToWordIndex(const CFVT_WordPlace& place) const override;
    CFVT_WordPlace WordIndexToWordPlace(int index) const override;
    int IsSectionReordered(const CFVT_WordPlace& place) const override;
    int GetFontWritingMode(int fontIndex) const override;
    void SetInCombination() override { m_bInCombination = 1; }

    // CFX_EditContainer
    void SetPlateRect(const CFX_FloatRect& rect) override { rcPlate = rect; }

    // Used by the sections, the typesetter, the word arrays and the iterator.
    int GetSectionCount() const { return int(m_SectionArray.size()); }
    CFX_Section* GetSection(int index) const
    {
        return index >= 0 && index < GetSectionCount() ? m_SectionArray[std::size_t(index)].get()
                                                       : nullptr;
    }
    IFX_VariableText_Provider* GetProvider() const { return m_pVTProvider; }
    IFX_Edit_FontMap* GetFontMap() const
    {
        return m_pVTProvider ? m_pVTProvider->GetFontMap() : nullptr;
    }
    float GetPlateWidth() const { return rcPlate.x1 - rcPlate.x0; }
    float GetPlateHeight() const { return rcPlate.y1 - rcPlate.y0; }
    int IsRich() const { return m_bRichText; }
    int IsAutoReturnOn() const { return m_bAutoReturn; }

    CFVT_WordPlace AddSection(const CFVT_WordPlace& place, const CFVT_SectionInfo& info);
    CFVT_WordPlace AddWord(const CFVT_WordPlace& place, const CFVT_WordInfo& word, int shape);
    CFVT_WordPlace AddLine(const CFVT_WordPlace& place, const CFVT_LineInfo& info);
    void LinkLatterSection(const CFVT_WordPlace& place);
    void ClearSectionRightWords(const CFVT_WordPlace& place);
    void DeleteSection(int index);

    CFX_FloatRect RearrangeRange(const CFVT_WordRange& range);
    CFX_FloatRect Rearrange(const CFVT_WordRange& range);
    float GetAutoFontSize();
    bool IsBigger(float fontSize);

    // Measures in points (the value getters: rich properties override the text-wide values).
    int GetWordFontIndex(const CFVT_WordInfo& word) const;
    float GetWordFontSize(const CFVT_WordInfo& word, bool actual = false) const;
    float GetCharSpace(const CFVT_WordInfo& word) const;
    float GetHorzScale(const CFVT_WordInfo& word) const;
    float GetWordSpace(const CFVT_WordInfo& word) const;
    float GetWordWidth(const CFVT_WordInfo& word) const;
    float GetWordWidth(int fontIndex, char16_t word, char16_t subWord, int style,
        const int* charCode, float charSpace, float wordSpace, float fontSize, float horzScale,
        float tail) const;
    float GetWordAscent(const CFVT_WordInfo& word, bool actual = false) const;
    float GetWordDescent(const CFVT_WordInfo& word, bool actual = false) const;
    float GetWordAscent(const CFVT_WordInfo& word, float fontSize) const;
    float GetWordDescent(const CFVT_WordInfo& word, float fontSize) const;
    float GetFontAscent(int fontIndex, float fontSize) const;
    float GetFontDescent(int fontIndex, float fontSize) const;
    float GetStyleWidth(const CFVT_WordInfo& word) const;
    float GetVertAdvance(const CFVT_WordInfo& word) const;
    float GetLineLeading(const CFVT_SectionInfo& info) const;
    float GetLineIndent(const CFVT_SectionInfo& info) const;
    int GetAlignment(const CFVT_SectionInfo& info) const;
    int GetDefaultFontIndex() const;
    int GetProviderWordFontIndex(
        char16_t word, int fontIndex, int style, int extra, int charset) const;

private:
    friend class CFX_VariableText_Iterator;

    std::vector<std::unique_ptr<CFX_Section>> m_SectionArray;
    int m_nLimitChar = 0;
    int m_nCharArray = 0;
    int m_bMultiLine = 0;
    int m_bAutoReturn = 0;
    int m_bAutoFontSize = 0;
    int m_bAutoSizeAllSteps = 0;
    int m_nAlignment = 0;
    float m_fLineLeading = 0;
    float m_fCharSpace = 0;
    float m_fHorzScale = 100.0f;
    char16_t m_wSubWord = 0;
    float m_fWordSpace = 0;
    float m_fFontSize = 0;
    int m_bInitial = 0;
    int m_bRichText = 0;
    int m_bVerticalWriting = 0;
    IFX_VariableText_Provider* m_pVTProvider = nullptr;
    std::unique_ptr<CFX_VariableText_Iterator> m_pVTIterator;
    int m_nDirection = 0;
    int m_bInCombination = 0;
};

// Character classes of line breaking.
bool VT_IsSpaceWord(char16_t c);
bool IsCJKCharacter(char16_t c);
bool IsOpenPunctuation(char16_t c);
bool IsPunctuationChar(char16_t c);
bool IsJoinPunctuation(char16_t c);
bool IsPrefixSymbol(char16_t c);
// 1 when a line may break between prev and cur.
int IsWordBreakBetween(char16_t prev, char16_t cur);

// Right-to-left characters and the mirrored brackets of the display order.
bool IsRTLChar(char16_t c);
bool IsMirrorBracket(char16_t c);
char16_t GetMirrorChar(char16_t c);
