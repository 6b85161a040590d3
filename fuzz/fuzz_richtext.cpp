// XHTML rich text (comment /RC, rich field /RV, free text): read to plain text and loaded into
// a rich-text edit through a font map, then written back and read again, without harm.
#include "fuzz_common.h"
#include "richtext/edit.h"
#include "richtext/edit_fontmap.h"
#include "richtext/rich_text_xml.h"

namespace {

// One font for everything, fixed widths.
class FuzzFontMap : public IFX_Edit_FontMap {
public:
    void GetFontResourceName(std::string& name, int) override { name = "FXF0"; }
    void GetFontFaceName(std::string& face, int) override { face = "Helvetica"; }
    int GetFontCharset(int) override { return 0; }
    // With no font program and no PDF font object to offer, widths and glyphs come from the fixed
    // answers below, and no font file is needed.
    CFX_Font* GetFontProgram(int) override { return nullptr; }
    CPDF_Font* GetPDFFontObject(int, const QString&, int) override { return nullptr; }
    int GetCharWidth(int, int code, int) override { return code == ' ' ? 278 : 556; }
    // Character, code and glyph are one number throughout: U+0041 gives code 65, glyph 65, and
    // UnicodeFromCharCode turns 65 back into the same letter.
    int CharCodeFromUnicode(int, int codePoint) override { return codePoint; }
    int ShapeText(const QString&, std::vector<std::uint32_t>&, std::vector<int>&) override
    {
        // No shaped glyphs are reported, and both output vectors stay as they were passed.
        return 0;
    }
    int GlyphFromCharCode(int, int code) override { return code; }
    int CharsetFromUnicode(int, int) override { return 0; }
    // Whatever face, charset or style is asked for, the answer is index 0, the single font of this
    // map.
    int GetWordFontIndex(int, const std::string&, int, int, int, int) override { return 0; }
    int GetFontIndex(const std::string&, int, int, int, int, int) override { return 0; }
    int FontNeedsEmbedding(int) override { return 0; }
    int GetFontWritingMode(int) override { return 0; }
    int SelectShapingFont(int) override { return 0; }
    int GetCachedGlyph(int, int glyph) override { return glyph; }
    char16_t UnicodeFromCharCode(int, int code) override { return char16_t(code); }
    int CanShowChar(int, int) override { return 1; }
    int IsFontEmbedded(int) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Bounds the layout work: 200000 bytes still run, 200001 are skipped.
    if (size > 200000)
        return 0;
    // Invalid UTF-8 does not stop the run; Qt puts replacement characters in its place.
    const QString xhtml = QString::fromUtf8(qx::fuzz::bytesOf(data, size));
    QString plain;
    RichTextToPlainText(plain, xhtml);
    // Both edits are handed a pointer to this one local map, so it has to outlive them; they are
    // deleted at the end of the function, before it goes out of scope.
    FuzzFontMap map;
    IFX_Edit* edit = IFX_Edit::CreateEdit();
    edit->SetFontMap(&map, 0);
    edit->SetPlateRect(VT_Rect(0, 400, 0, 300), false, 0);
    edit->SetFontSize(12, false);
    edit->SetMultiLine(true, false);
    edit->SetAutoReturn(true, false);
    edit->SetRichText(true, false);
    edit->Initialize();
    edit->SetRichTextXML(xhtml, nullptr, 0, false);
    QString written;
    edit->GetRichTextXML(written, nullptr, false);
    // A fresh edit reads the written XML, so nothing the first one holds can help it. It is given
    // no font size and no auto-return, unlike the first.
    IFX_Edit* again = IFX_Edit::CreateEdit();
    again->SetFontMap(&map, 0);
    again->SetPlateRect(VT_Rect(0, 400, 0, 300), false, 0);
    again->SetMultiLine(true, false);
    again->SetRichText(true, false);
    again->Initialize();
    // The result is not compared with the first text; the second reading only has to get through.
    again->SetRichTextXML(written, nullptr, 0, false);
    IFX_Edit::DeleteEdit(again);
    IFX_Edit::DeleteEdit(edit);
    return 0;
}
