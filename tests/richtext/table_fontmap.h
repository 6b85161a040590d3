// A table font map and provider for the variable-text tests: font 0 has the advance widths of
// DejaVu Sans (Latin, Hebrew, Arabic; no CJK), font 1 is a CJK font of full-width ideographs.
// The shaper gives Arabic letters their positional forms (ICU's letter shaping), one glyph per
// character, and no glyph for the slot a lam-alef ligature frees.
#pragma once

#include "richtext/variable_text.h"

#include <unicode/ushape.h>

#include <QString>

#include <array>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const CFVT_WordPlace& p, std::ostream* os)
{
    *os << "(" << p.nSecIndex << ", " << p.nLineIndex << ", " << p.nWordIndex << ")";
}

namespace qx::richtext::test {

inline constexpr int kDejaVuAscent = 928;
inline constexpr int kDejaVuDescent = -236;

inline bool isCjk(int c)
{
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

class TableFontMap : public IFX_Edit_FontMap {
public:
    static int dejaVuWidth(int c)
    {
        static constexpr std::array<int, 95> ascii = {318, 401, 460, 838, 636, 950, 780, 275, 390,
            390, 500, 838, 318, 361, 318, 337, 636, 636, 636, 636, 636, 636, 636, 636, 636, 636,
            337, 337, 838, 838, 838, 531, 1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295,
            656, 557, 863, 748, 787, 603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390,
            337, 390, 838, 500, 500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278,
            974, 634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636,
            838};
        static constexpr std::array<int, 27> hebrew = {668, 578, 412, 546, 653, 272, 346, 653, 648,
            224, 537, 529, 568, 664, 679, 272, 400, 649, 626, 640, 625, 540, 593, 709, 564, 708,
            657};
        static constexpr std::array<int, 26> arabic = {470, 278, 278, 483, 278, 783, 278, 941, 524,
            941, 941, 646, 646, 646, 445, 445, 483, 483, 1221, 1221, 1209, 1209, 925, 925, 597,
            597};
        if (c >= 0x20 && c <= 0x7E)
            return ascii[std::size_t(c - 0x20)];
        if (c >= 0x5D0 && c <= 0x5EA)
            return hebrew[std::size_t(c - 0x5D0)];
        if (c >= 0x621 && c <= 0x63A)
            return arabic[std::size_t(c - 0x621)];
        if (c >= 0x641 && c <= 0x64A)
            return 600;
        if (c >= 0xFE70 && c <= 0xFEFC)
            return 500;
        if (c >= 0xA0 && c <= 0x24F)
            return 600;
        return 0;
    }
    static bool dejaVuHas(int c) { return c == 0x20 || dejaVuWidth(c) > 0; }

    bool valid(int index) const { return index == 0 || index == 1; }

    void GetFontResourceName(std::string& name, int index) override
    {
        name = valid(index) ? "FXF" + std::to_string(index) : "FXFX";
    }
    void GetFontFaceName(std::string& face, int index) override
    {
        face = index == 0 ? "DejaVu Sans" : (index == 1 ? "Table CJK" : "");
    }
    int GetFontCharset(int index) override { return valid(index) ? 1 : -1; }
    CFX_Font* GetFontProgram(int) override { return nullptr; }
    CPDF_Font* GetPDFFontObject(int, const QString&, int) override { return nullptr; }
    int GetCharWidth(int index, int code, int) override
    {
        if (index == 0)
            return dejaVuWidth(code);
        if (index == 1)
            return isCjk(code) ? 1000 : 500;
        return 0;
    }
    int CharCodeFromUnicode(int index, int codePoint) override
    {
        return valid(index) ? codePoint : -1;
    }
    int GlyphFromCharCode(int index, int code) override
    {
        if (index == 0)
            return dejaVuHas(code) ? code : -1;
        if (index == 1)
            return code > 0 ? code : -1;
        return -1;
    }
    int ShapeText(
        const QString& chars, std::vector<std::uint32_t>& glyphs, std::vector<int>& counts) override
    {
        ++shapeCalls;
        if (!valid(selected))
            return 0;
        std::vector<UChar> out(std::size_t(chars.size()));
        UErrorCode status = U_ZERO_ERROR;
        u_shapeArabic(reinterpret_cast<const UChar*>(chars.utf16()), int32_t(chars.size()),
            out.data(), int32_t(out.size()),
            U_SHAPE_LETTERS_SHAPE | U_SHAPE_LENGTH_FIXED_SPACES_NEAR |
                U_SHAPE_TEXT_DIRECTION_LOGICAL,
            &status);
        if (U_FAILURE(status))
            return 0;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            if (out[std::size_t(i)] == u' ' && chars[i] != u' ') {
                counts.push_back(0);
            } else {
                counts.push_back(1);
                glyphs.push_back(out[std::size_t(i)]);
            }
        }
        return 1;
    }
    int CharsetFromUnicode(int codePoint, int) override { return codePoint < 0x7F ? 0 : 1; }
    int GetWordFontIndex(int codePoint, const std::string&, int, int, int, int) override
    {
        return isCjk(codePoint) ? 1 : 0;
    }
    int GetFontIndex(const std::string& face, int, int, int, int, int) override
    {
        return face == "DejaVu Sans" ? 0 : (face == "Table CJK" ? 1 : -1);
    }
    int FontNeedsEmbedding(int) override { return 0; }
    int GetFontWritingMode(int) override { return 0; }
    int SelectShapingFont(int index) override
    {
        selected = index;
        return valid(index) ? 1 : 0;
    }
    int GetCachedGlyph(int index, int glyph) override { return valid(index) ? glyph : 0; }
    char16_t UnicodeFromCharCode(int index, int code) override
    {
        return valid(index) ? char16_t(code) : 0;
    }
    int CanShowChar(int index, int codePoint) override
    {
        return GlyphFromCharCode(index, CharCodeFromUnicode(index, codePoint)) > 0;
    }
    int IsFontEmbedded(int) override { return 0; }

    int selected = -1;
    int shapeCalls = 0;
};

// The provider an edit builds over its font map, over the table map.
class TableProvider : public IFX_VariableText_Provider {
public:
    explicit TableProvider(IFX_Edit_FontMap* map)
        : m_map(map)
    {}

    int GetCharWidth(int font, char16_t word, int, int* charCode) override
    {
        const int code = charCode ? *charCode : m_map->CharCodeFromUnicode(font, word);
        return m_map->GetCharWidth(font, code, 0);
    }
    int GetStyleWidth(int, char16_t) override { return 0; }
    int GetTypeAscent(int font) override { return font == 0 || font == 1 ? kDejaVuAscent : 0; }
    int GetTypeDescent(int font) override { return font == 0 || font == 1 ? kDejaVuDescent : 0; }
    int GetWordFontIndex(
        char16_t word, int font, int style, int extra, int charset, int vertical) override
    {
        if (word == kVT_MarkerWord)
            return m_default;
        std::string face;
        m_map->GetFontFaceName(face, font);
        return m_map->GetWordFontIndex(word, face, style, charset, extra, vertical);
    }
    int IsLatinWord(char16_t word) override { return word < 0x250; }
    int GetFontWritingMode(int font) override { return m_map->GetFontWritingMode(font); }
    int GetDefaultFontIndex() override { return m_default; }
    void SetDefaultFontIndex(int font) override { m_default = font; }
    IFX_Edit_FontMap* GetFontMap() override { return m_map; }

private:
    IFX_Edit_FontMap* m_map;
    int m_default = 0;
};

// A variable text over the table provider, with the plate and switches of a form field.
struct VtSetup {
    float plateWidth = 200;
    float plateHeight = 400;
    float fontSize = 10;
    bool multiLine = true;
    bool autoReturn = true;
    bool rich = false;
    int direction = 0;
    int alignment = 0;
    float leading = 0;
};

class TestText {
public:
    explicit TestText(const VtSetup& s = {})
        : provider(&map)
    {
        vt.SetProvider(&provider);
        vt.SetPlateRect(VT_Rect(0, s.plateWidth, 0, s.plateHeight), 0);
        vt.SetFontSize(s.fontSize);
        vt.SetMultiLine(s.multiLine);
        vt.SetAutoReturn(s.autoReturn);
        vt.SetRichText(s.rich);
        vt.SetDirection(s.direction, nullptr);
        vt.SetAlignment(s.alignment);
        vt.SetLineLeading(s.leading);
        vt.GetIterator();
        vt.Initialize();
    }

    void set(const QString& text)
    {
        vt.SetText(text, 1, nullptr, nullptr, 0);
        vt.RearrangeAll();
    }

    CFX_Section& section(int i) { return *vt.GetSection(i); }

    // The stored words of each line, lines of one section joined by '|', sections by '/'.
    QString lines()
    {
        QString out;
        for (int s = 0; s < vt.GetSectionCount(); ++s) {
            const CFX_Section& sec = *vt.GetSection(s);
            if (s > 0)
                out += u'/';
            for (int l = 0; l < sec.m_LineArray.GetTotal(); ++l) {
                if (l > 0)
                    out += u'|';
                const CFVT_LineInfo& line = sec.m_LineArray.GetAt(l)->m_LineInfo;
                for (int w = line.nBeginWordIndex; w >= 0 && w <= line.nEndWordIndex; ++w)
                    out += QChar(sec.m_WordArray.GetAt(w)->Word);
            }
        }
        return out;
    }

    // The words of a section as shown, left to right (display characters in display order).
    QString shown(int s = 0)
    {
        const CFVT_WordArray& words = vt.GetSection(s)->m_WordArray;
        QString out;
        for (int v = 0; v < words.GetSize(); ++v) {
            const int i = words.GetDisplayWord(v);
            if (i >= 0 && words.GetAt(i)->wDisplayWord != kVT_HiddenWord)
                out += QChar(words.GetAt(i)->wDisplayWord);
        }
        return out;
    }

    // The stored text, sections joined by '/'.
    QString text()
    {
        QString out;
        for (int s = 0; s < vt.GetSectionCount(); ++s) {
            if (s > 0)
                out += u'/';
            const CFVT_WordArray& words = vt.GetSection(s)->m_WordArray;
            for (int i = 0; i < words.GetSize(); ++i)
                out += QChar(words.GetAt(i)->Word);
        }
        return out;
    }

    TableFontMap map;
    TableProvider provider;
    CFX_VariableText vt;
};

// Word properties in DejaVu Sans at a size.
inline CFVT_WordProps dejaVuProps(float size = 10)
{
    CFVT_WordProps props;
    props.nFontIndex = 0;
    props.fFontSize = size;
    return props;
}

// Width in points of a Latin string in DejaVu Sans at a size.
inline float dejaVuWidth(const QString& s, float size)
{
    float w = 0;
    for (QChar c : s)
        w += float(TableFontMap::dejaVuWidth(c.unicode())) * size * 0.001f;
    return w;
}

}  // namespace qx::richtext::test
