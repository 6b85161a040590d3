// IFX_Edit_FontMap: the numbered font table of a document, as the edit engine uses it. Fonts
// are named by their index; an index the map does not know gives 0, -1, null or an empty name.
// The widgets' font map implements it.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The PDF core's font program and PDF font objects (pdfcore/font.h).
namespace qx::pdfcore {
class FontProgram;
class PdfFont;
}  // namespace qx::pdfcore
using CFX_Font = qx::pdfcore::FontProgram;
using CPDF_Font = qx::pdfcore::PdfFont;

class IFX_Edit_FontMap {
public:
    virtual ~IFX_Edit_FontMap() = default;

    // "FXF<index>", the name under which content streams refer to the font.
    virtual void GetFontResourceName(std::string& name, int fontIndex) = 0;
    virtual void GetFontFaceName(std::string& faceName, int fontIndex) = 0;
    // A Windows charset number; -1 for an unknown index.
    virtual int GetFontCharset(int fontIndex) = 0;
    virtual CFX_Font* GetFontProgram(int fontIndex) = 0;
    // The PDF font of the index; the other two arguments are not read.
    virtual CPDF_Font* GetPDFFontObject(int fontIndex, const QString& chars, int reserved) = 0;
    // Width of a character code in thousandths of the em.
    virtual int GetCharWidth(int fontIndex, int charCode, int level) = 0;
    virtual int CharCodeFromUnicode(int fontIndex, int codePoint) = 0;
    // Shapes chars with the font chosen by SelectShapingFont: glyphs receives the glyphs in
    // order, glyphCounts how many of them each character gave. 0 when nothing was shaped.
    virtual int ShapeText(const QString& chars, std::vector<std::uint32_t>& glyphs,
        std::vector<int>& glyphCounts) = 0;
    // A glyph index; below 1 when the font lacks the code.
    virtual int GlyphFromCharCode(int fontIndex, int charCode) = 0;
    virtual int CharsetFromUnicode(int codePoint, int reserved) = 0;
    // Index of a font that shows the character, -1 when none.
    virtual int GetWordFontIndex(int codePoint, const std::string& faceName, int style, int charset,
        int embedding, int vertical) = 0;
    virtual int GetFontIndex(const std::string& faceName, int charset, int style, int add,
        int embedding, int vertical) = 0;
    virtual int FontNeedsEmbedding(int fontIndex) = 0;
    // 1 for a font that writes vertically.
    virtual int GetFontWritingMode(int fontIndex) = 0;
    // 1 when the font was handed to the shaper.
    virtual int SelectShapingFont(int fontIndex) = 0;
    // The character code of a glyph in the font's own encoding; 0 when there is none.
    virtual int GetCachedGlyph(int fontIndex, int glyph) = 0;
    // First UTF-16 unit of the code's Unicode text, 0 when it has none.
    virtual char16_t UnicodeFromCharCode(int fontIndex, int charCode) = 0;
    virtual int CanShowChar(int fontIndex, int codePoint) = 0;
    virtual int IsFontEmbedded(int fontIndex) = 0;
};
