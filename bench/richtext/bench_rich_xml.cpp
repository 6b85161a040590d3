// Loads XHTML rich text of 50,000 paragraphs (a styled span each) into a rich-text edit, as a
// field value or comment text is loaded, and prints the time and the font map's look-ups; the
// target is under 1 s. Exits 1 when it is missed.
// Usage: qx_bench_rich_xml [paragraphs]
#include "../bench_help.h"
#include "richtext/edit.h"
#include "richtext/edit_fontmap.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Fixed widths, one font that shows everything; counts the look-ups of a font for a word.
class BenchFontMap : public IFX_Edit_FontMap {
public:
    // Counts the calls of GetWordFontIndex alone; the other methods leave it as it is. main prints
    // it after the load, so extra font requests show up even when the time barely moves.
    long lookups = 0;
    void GetFontResourceName(std::string& name, int) override { name = "FXF0"; }
    void GetFontFaceName(std::string& face, int) override { face = "Helvetica"; }
    int GetFontCharset(int) override { return 0; }
    CFX_Font* GetFontProgram(int) override { return nullptr; }
    CPDF_Font* GetPDFFontObject(int, const QString&, int) override { return nullptr; }
    // A space is half as wide as any other character, so where lines wrap depends on the text
    // alone and not on the fonts installed on the machine.
    int GetCharWidth(int, int code, int) override { return code == ' ' ? 278 : 556; }
    // The code point serves as character code and as glyph too, since GlyphFromCharCode hands it
    // back unchanged, so no table search adds to the measured time.
    int CharCodeFromUnicode(int, int codePoint) override { return codePoint; }
    int ShapeText(const QString&, std::vector<std::uint32_t>&, std::vector<int>&) override
    {
        return 0;
    }
    int GlyphFromCharCode(int, int code) override { return code; }
    int CharsetFromUnicode(int, int) override { return 0; }
    int GetWordFontIndex(int, const std::string&, int, int, int, int) override
    {
        ++lookups;
        return 0;
    }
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

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Loads XHTML rich text of 50,000 paragraphs (a styled span each) into a rich-text edit, as a
field value or comment text is loaded, and prints the time and the font map's look-ups; the
target is under 1 s. Exits 1 when it is missed.
Usage: qx_bench_rich_xml [paragraphs]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    // atoi gives 0 for text that is not a number, and max lifts that and negative values to 1, so
    // the body has at least one paragraph.
    const int paragraphs = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 50000;
    QString xhtml =
        QStringLiteral("<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/"
                       "xhtml\" xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">");
    for (int i = 0; i < paragraphs; ++i)
        xhtml += QStringLiteral("<p><span style=\"font-size:10pt;font-weight:%1\">line %2</span>"
                                "</p>")
                     .arg(i % 2 ? QStringLiteral("bold") : QStringLiteral("normal"))
                     .arg(i);
    xhtml += QStringLiteral("</body>");

    // The edit is given this object's address, so the map has to outlive it; DeleteEdit runs
    // before main returns.
    BenchFontMap map;
    IFX_Edit* edit = IFX_Edit::CreateEdit();
    edit->SetFontMap(&map, 0);
    edit->SetPlateRect(VT_Rect(0, 400, 0, 300), false, 0);
    edit->SetFontSize(12, false);
    edit->SetMultiLine(true, false);
    edit->SetAutoReturn(true, false);
    edit->SetRichText(true, false);
    edit->Initialize();
    // The clock starts once the string is built and the edit is set up, so the time covers the
    // SetRichTextXML call alone.
    const auto start = std::chrono::steady_clock::now();
    edit->SetRichTextXML(xhtml, nullptr, 0, false);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The word total is read from the edit, so this has to come before DeleteEdit.
    std::printf("XHTML of %d paragraphs (%lld characters): loaded in %.1f ms, %ld font look-ups, "
                "%d words (target < 1000 ms)\n",
        paragraphs, static_cast<long long>(xhtml.size()), ms, map.lookups, edit->GetTotalWords());
    IFX_Edit::DeleteEdit(edit);
    // The limit stays at one second whatever paragraph count was asked for, and exactly 1000 ms
    // counts as missed.
    const bool ok = ms < 1000.0;
    std::printf("%s\n", ok ? "target met" : "target missed");
    return ok ? 0 : 1;
}
