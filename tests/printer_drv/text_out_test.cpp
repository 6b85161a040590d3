// Text through the backend's sink as the engine hands it to a driver: one DrvTextOut per span
// over a font object with the font's program (a bare Type 1 rewrapped as PFB), metrics from
// FreeType and OS/2, the glyph set of the cmap and the transform of the span; glyph handles
// are glyph ids, the call's text the characters (a glyph-index call when one has none); the
// glyph mode is asked once per realisation, and a font the driver wants as paths, or a driver
// without a text hook, gets the outlines as fills.
#include "platform/ddi/ddi_font.h"
#include "printer_drv/backend/hook_sink.h"
#include "text_job.h"

#include "pdfcore/document.h"
#include "pdfcore/draw_sink.h"
#include "pdfcore/font.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>
#include <string>
#include <vector>

namespace qx::fxc::test {
namespace {

using namespace qx::fxc::test::textjob;

using namespace qx::ddi;
using qx::pdfcore::DrawFont;

// One text call, copied out while the hook runs, because the metrics, glyph batches and strings it
// is given belong to the engine. The exception is fo, kept as a raw pointer: the tests compare it
// between calls and pass it to FONTOBJ_pfdg after the run, while the CFXC_EngineFonts of that run
// is still in scope.
struct TextCall {
    FONTOBJ* fo = nullptr;
    std::u16string face, unique, family;
    int unitsPerEm = 0;
    BYTE charset = 0;
    std::vector<BYTE> charsets;
    XFORML xform {};
    std::string file;
    std::vector<GLYPHPOS> glyphs;
    std::u16string text;
    bool hasText = false;
    FLONG accel = 0;
    ULONG color = 0;
    MIX mix = 0;
};
// The hooks capture nothing, so they leave their results in these globals. The fixture's SetUp
// resets them before each of its tests; a test that runs several pages clears what it counts
// itself, or relies on the calls piling up.
std::vector<TextCall> g_texts;
int g_fills = 0;
int g_modeAsks = 0;
// The answer getGlyphMode gives. It has to be set before a run, since it is read while the page is
// drawn.
ULONG g_mode = FO_HGLYPHS;

// Builds the driver's side of the sink. With withText false, getGlyphMode and textOut keep the
// values FXC_DrawHooks starts with, which stands for a driver that draws paths only.
FXC_DrawHooks textHooks(bool withText = true)
{
    FXC_DrawHooks h;
    // Counts Type 3 glyphs as well as text turned into outlines, as both reach the driver as
    // fills.
    h.fillPath = [](SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) -> BOOL {
        ++g_fills;
        return 1;
    };
    // Reports success without counting, so g_fills holds fills alone.
    h.strokePath = [](SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                       MIX) -> BOOL { return 1; };
    if (!withText)
        return h;
    h.getGlyphMode = [](DHPDEV, FONTOBJ*) -> ULONG {
        ++g_modeAsks;
        return g_mode;
    };
    h.textOut = [](SURFOBJ*, STROBJ* so, FONTOBJ* fo, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ* fore,
                    BRUSHOBJ*, POINTL*, MIX mix) -> BOOL {
        TextCall c;
        c.fo = fo;
        // The dpwsz members are offsets into the metrics block, not pointers, so each string is
        // resolved against ifi.
        IFIMETRICS* ifi = FONTOBJ_pifi(fo);
        c.face = IFIMETRICS_String(ifi, ifi->dpwszFaceName);
        c.unique = IFIMETRICS_String(ifi, ifi->dpwszUniqueName);
        c.family = IFIMETRICS_String(ifi, ifi->dpwszFamilyName);
        c.unitsPerEm = ifi->fwdUnitsPerEm;
        c.charset = ifi->jWinCharSet;
        // The list holds at most 16 charsets and DEFAULT_CHARSET ends it early. The end mark
        // itself is not recorded, and without a list the vector stays empty.
        if (const BYTE* list = IFIMETRICS_CharSets(ifi))
            for (int i = 0; i < 16 && list[i] != DEFAULT_CHARSET; ++i)
                c.charsets.push_back(list[i]);
        XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(fo), &c.xform);
        ULONG size = 0;
        // The size comes back through the second argument and the program is binary, so the copy
        // goes by length. With no file the string stays empty, which the span test checks for.
        if (void* file = FONTOBJ_pvTrueTypeFontFile(fo, &size))
            c.file.assign(static_cast<const char*>(file), size);
        // Rewinds the enumeration, so the batches below start at the first glyph.
        STROBJ_vEnumStart(so);
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        bool more = true;
        while (more) {
            // The result says whether more glyphs follow, not whether this batch has some. The
            // last batch arrives together with a zero result, so it is appended before the loop
            // condition is tested again.
            more = STROBJ_bEnumPositionsOnly(so, &count, &glyphs);
            c.glyphs.insert(c.glyphs.end(), glyphs, glyphs + count);
        }
        // Kept beside the text because an empty string alone would not tell a call without
        // characters from one with none recorded.
        c.hasText = so->pwszOrg != nullptr;
        // The text has one character for each glyph and is taken by count, not up to a terminator:
        // a glyph without a character appears as U+0000 in the middle, as in
        // GlyphsWithoutCharactersKeepNone.
        if (so->pwszOrg)
            c.text.assign(so->pwszOrg, so->cGlyphs);
        c.accel = so->flAccel;
        c.color = BRUSHOBJ_ulGetBrushColor(fore);
        c.mix = mix;
        g_texts.push_back(c);
        return 1;
    };
    return h;
}

// Cuts each character to one UTF-16 unit and makes no surrogate pairs. That is enough for the
// job's lines, whose characters all lie below U+10000; text beyond that would need real conversion
// before it could be compared.
std::u16string utf16(const std::u32string& text)
{
    std::u16string out;
    for (const char32_t c : text)
        out.push_back(char16_t(c));
    return out;
}

// Gives each test a page-sized surface to draw on and cleared counters. What the tests check is
// the recorded calls, not the pixels.
class TextOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_texts.clear();
        g_fills = 0;
        g_modeAsks = 0;
        g_mode = FO_HGLYPHS;
        // An A4 page at the 300 dpi that run() uses: 595 × 300 / 72 is about 2479 pixels and 842 ×
        // 300 / 72 about 3508. With null bits the engine allocates the pixel memory.
        HBITMAP bitmap = EngCreateBitmap(SIZEL {2480, 3508}, 0, BMF_24BPP, 0, nullptr);
        ASSERT_TRUE(bitmap);
        m_surface = EngLockSurface(bitmap);
    }
    void TearDown() override { EngDeleteSurface(m_surface->hsurf); }
    // The expectation does not stop the test, so a PDF that fails to open is reported here and the
    // document is still returned to the caller.
    static qx::pdfcore::Document open(const QByteArray& pdf)
    {
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(pdf);
        EXPECT_TRUE(opened);
        return std::move(opened.document);
    }
    // Draws the first page. The sink is new for each run while the font cache is the caller's, so
    // a caller that passes the same cache twice can see whether fonts are reused. The resolution
    // goes to both the sink and the page run, and the tests' 300 / 72 scale depends on it.
    void run(
        const qx::pdfcore::Document& document, const FXC_DrawHooks& hooks, CFXC_EngineFonts& fonts)
    {
        CFXC_HookSink sink(hooks, m_surface, &fonts, 300);
        qx::pdfcore::runPageToSink(document, 0, 300, sink);
    }
    // The opened document is a temporary that lives until the inner call returns. A test that
    // draws the same document again opens it once and uses the other overload.
    void run(const QByteArray& pdf, const FXC_DrawHooks& hooks, CFXC_EngineFonts& fonts)
    {
        run(open(pdf), hooks, fonts);
    }
    SURFOBJ* m_surface = nullptr;
};

TEST_F(TextOut, EachSpanIsOneTextOutOverItsFontObject)
{
    const QByteArray pdf = textJobPdf(1);
    ASSERT_FALSE(pdf.isEmpty()) << "DejaVu or URW fonts missing (scripts/setup.sh)";
    // Has to come to the same answer as textJobPdf, which adds the CJK line when it can read the
    // face; otherwise the expected spans and the page would differ by one.
    const bool cjk = QFile::exists(QString::fromLatin1(kMicroHei));
    // The two FT0 lines merge, so the seven basic lines make six spans, or seven with the CJK
    // line. Their order is FTT, FT0, FT1, FC, FO, F3, FJ, and the fixed indices into g_texts below
    // rely on it.
    const std::vector<TextJobSpan> lines = textJobSpans(textJobLines(cjk));
    CFXC_EngineFonts fonts;
    const qx::pdfcore::Document document = open(pdf);
    run(document, textHooks(), fonts);
    // The Type 3 line is drawn as its glyphs' fills; the characters of their names come after
    // as invisible text, one call for each run of one face: the squares' "□" in the standard
    // font, the triangles' "△" (which it lacks) in an installed face that has it.
    const bool triangles = qx::pdfcore::FontProgram::userSansSerif(U"\u25B3") != nullptr &&
        qx::pdfcore::FontProgram::userSansSerif(U"\u25B3")->glyphOfUnicode(U'\u25B3') > 0;
    // ABBA reads "□△△□", which splits by face into "□", "△△" and "□": three calls, one of them
    // already counted in lines.size(). Without a face for the triangle a single call carries "□□".
    // With both faces installed that makes 7 + 2 = 9 calls.
    ASSERT_EQ(g_texts.size(), lines.size() + (triangles ? 2 : 0));
    // One fill for each glyph of ABBA. Any more would mean that a span of another font had fallen
    // back to outlines.
    EXPECT_EQ(g_fills, 4);
    const double scale = 300.0 / 72.0;
    // Runs over the calls apart from the spans, because the Type 3 span may take three calls.
    std::size_t n = 0;
    for (const TextJobSpan& line : lines) {
        const double y = line.y;
        SCOPED_TRACE(line.font);
        const TextCall& c = g_texts[n++];
        if (line.type3) {
            std::u16string text = c.text;
            // The invisible calls differ from the visible spans in their mix, which is 0x0D0D for
            // the latter.
            EXPECT_EQ(c.mix, 0x0B0Bu);
            // Joins the two further calls to the first, so the text is compared in reading order
            // however it was split.
            for (int more = 0; more < (triangles ? 2 : 0); ++more) {
                EXPECT_EQ(g_texts[n].mix, 0x0B0Bu);
                text += g_texts[n++].text;
            }
            EXPECT_TRUE(text == (triangles ? u"\u25A1\u25B3\u25B3\u25A1" : u"\u25A1\u25A1"));
            continue;
        }
        EXPECT_EQ(c.mix, 0x0D0Du);
        EXPECT_EQ(c.color, 0u);
        EXPECT_FALSE(c.file.empty());
        ASSERT_TRUE(c.hasText);
        EXPECT_TRUE(c.text == utf16(line.text));
        EXPECT_EQ(c.accel & SO_GLYPHINDEX_TEXTOUT, 0u);
        // One glyph for each character, spaces included. The loop below pairs glyphs and
        // characters by index and needs this.
        ASSERT_EQ(c.glyphs.size(), line.text.size());
        // Positions are whole device pixels, hence the tolerance of one. The first span starts at
        // x = 56 × 300 / 72 = 233.3.
        EXPECT_NEAR(c.glyphs[0].ptl.x, 56 * scale, 1);
        // PDF measures y from the bottom and the device from the top. The first baseline at 801
        // gives (842 − 801) × 300 / 72 = 170.8.
        EXPECT_NEAR(c.glyphs[0].ptl.y, (842 - y) * scale, 1);
        // The job's size at 300 dpi over the em, y down in notional space as in device space.
        ASSERT_GT(c.unitsPerEm, 0);
        // 12 points are 50 pixels at 300 dpi, so DejaVu Sans with its em of 2048 gives 50 / 2048 =
        // 0.0244.
        EXPECT_NEAR(c.xform.eM11, kTextJobSize * scale / c.unitsPerEm, 1e-5);
        EXPECT_NEAR(c.xform.eM22, kTextJobSize * scale / c.unitsPerEm, 1e-5);
        EXPECT_NEAR(c.xform.eM12, 0, 1e-6);
        EXPECT_NEAR(c.xform.eM21, 0, 1e-6);
        // The glyph handles are the program's glyph ids.
        const qx::pdfcore::FontFace face = qx::pdfcore::readFontFace(c.file);
        ASSERT_TRUE(face.valid);
        for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
            // Takes the first cmap entry for the character, as cmapGlyph does when the job writes
            // its glyph codes, so both sides settle on the same glyph if a character is listed
            // twice.
            const auto it = std::find_if(face.cmap.begin(), face.cmap.end(),
                [&](const auto& e) { return e.first == line.text[i]; });
            // Stops the test here, since the iterator is dereferenced next.
            ASSERT_NE(it, face.cmap.end());
            EXPECT_EQ(c.glyphs[i].hg, HGLYPH(it->second));
            // The glyph set maps the character to the same handle.
            EXPECT_EQ(
                FD_GLYPHSET_Handle(FONTOBJ_pfdg(c.fo), WCHAR(line.text[i])), HGLYPH(it->second));
        }
    }
    // Names and charsets.
    EXPECT_TRUE(g_texts[0].face == u"DejaVu Sans");
    EXPECT_TRUE(g_texts[0].family == u"DejaVu Sans");
    EXPECT_EQ(g_texts[0].unitsPerEm, 2048);
    EXPECT_EQ(g_texts[0].charset, 0);
    EXPECT_NE(std::find(g_texts[0].charsets.begin(), g_texts[0].charsets.end(), 204),
        g_texts[0].charsets.end());
    EXPECT_NE(std::find(g_texts[0].charsets.begin(), g_texts[0].charsets.end(), 161),
        g_texts[0].charsets.end());
    // The Type 1 program is handed over as PFB.
    ASSERT_GE(g_texts[2].file.size(), 2u);
    // Index 2 is the FT1 span, as FT0 fills only one call. The bytes 0x80 and 1 open a clear-text
    // PFB segment.
    EXPECT_EQ(std::uint8_t(g_texts[2].file[0]), 0x80);
    EXPECT_EQ(g_texts[2].file[1], 1);
    EXPECT_TRUE(g_texts[2].face == u"Nimbus Roman Regular");
    // The CJK line is the last of the page, after the Type 3 line's calls, so its call is the last
    // one recorded.
    if (cjk) {
        const TextCall& c = g_texts.back();
        EXPECT_NE(std::find(c.charsets.begin(), c.charsets.end(), 134), c.charsets.end());
    }
    // Different programs, different unique names; one font object per font and size.
    std::set<std::u16string> unique;
    // FTT and FT0 embed the same file, so they add one program and must add only one unique name.
    std::set<std::string> programs;
    std::set<FONTOBJ*> objects;
    for (const TextCall& c : g_texts) {
        unique.insert(c.unique);
        programs.insert(c.file);
        objects.insert(c.fo);
    }
    EXPECT_EQ(unique.size(), programs.size());
    EXPECT_EQ(g_modeAsks, int(objects.size()));

    // The next page with the same fonts asks nothing more and uses the same objects.
    const std::size_t first = g_texts.size();
    // The calls are not cleared, so the second page's follow the first's and call i pairs with
    // call first + i. The mode count has to stay where it was.
    run(document, textHooks(), fonts);
    ASSERT_EQ(g_texts.size(), 2 * first);
    EXPECT_EQ(g_modeAsks, int(objects.size()));
    for (std::size_t i = 0; i < first; ++i)
        EXPECT_EQ(g_texts[i].fo, g_texts[first + i].fo);
}

TEST_F(TextOut, PathGlyphModeAndDriversWithoutTextGetOutlines)
{
    // The stream's /Length is computed from this string, so the text can change without touching
    // the PDF around it.
    const std::string content = "BT /F 20 Tf 10 40 Td (Hi) Tj ET";
    const QByteArray pdf = [&] {
        const std::string body =
            "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font "
            "<< /F 4 0 R >> >> /Contents 5 0 R >> endobj\n"
            "4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
            "5 0 obj << /Length " +
            std::to_string(content.size()) + " >> stream\n" + content +
            "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
        return QByteArray(body.data(), qsizetype(body.size()));
    }();
    struct Case {
        bool textHook;
        ULONG mode;
        int texts;
        int fills;
    };
    // With outlines, both glyphs of "Hi" come as one fill. The mode of the last case is never
    // asked for, because without the text hook getGlyphMode is not set.
    const Case cases[] = {{true, FO_HGLYPHS, 1, 0}, {true, FO_PATHOBJ, 0, 1}, {false, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        g_texts.clear();
        g_fills = 0;
        g_mode = c.mode;
        // A new cache for each case: the mode is asked once per realisation, so a shared cache
        // would keep the answer of the case before.
        CFXC_EngineFonts fonts;
        run(pdf, textHooks(c.textHook), fonts);
        EXPECT_EQ(int(g_texts.size()), c.texts);
        EXPECT_EQ(g_fills, c.fills);
    }
    // The font that stands in for Helvetica is named as the PDF names it.
    g_texts.clear();
    // The last case left the mode at 0, so glyph handles have to be asked for again.
    g_mode = FO_HGLYPHS;
    CFXC_EngineFonts fonts;
    run(pdf, textHooks(), fonts);
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_TRUE(g_texts[0].face == u"Helvetica");
    EXPECT_TRUE(g_texts[0].text == u"Hi");
}

// Calls MakeFontMetrics directly on font files, so it needs neither a surface nor a page.
TEST(TextFonts, MetricsComeFromTheProgram)
{
    struct Case {
        const char* path;
        DrawFont::Kind kind;
        const char16_t* face;
        BYTE charset;
        BYTE alsoListed;
        BYTE family;
        BYTE pitch;
        int weight;
    };
    const Case cases[] = {
        {kDejaVu, DrawFont::TrueType, u"DejaVu Sans", 0, 204, FF_SWISS, VARIABLE_PITCH, 400},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", DrawFont::TrueType,
            u"DejaVu Sans Mono Bold", 0, 161, FF_MODERN, FIXED_PITCH, 700},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", DrawFont::TrueType, u"DejaVu Serif", 0,
            238, FF_ROMAN, VARIABLE_PITCH, 400},
        {kNimbusRoman, DrawFont::Type1, u"Nimbus Roman Regular", 0, 204, FF_ROMAN, VARIABLE_PITCH,
            400},
        {kC059, DrawFont::Cff, u"C059-Roman", 0, 238, FF_ROMAN, VARIABLE_PITCH, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DrawFont font;
        font.kind = c.kind;
        font.program = textjob::readFontFile(c.path);
        ASSERT_FALSE(font.program.empty());
        font.face = qx::pdfcore::readFontFace(font.program);
        ASSERT_TRUE(font.face.valid);
        // The serif flag is an input beside the program, set here from the expected family. The
        // FF_ROMAN cases therefore test that flag and program together give the family.
        font.serif = c.family == FF_ROMAN;
        // Shows up in the unique name as 16 hexadecimal digits: 42 is 2a.
        font.digest = 42;
        const IfiMetricsBlock block = MakeFontMetrics(font);
        const IFIMETRICS* ifi = block.get();
        ASSERT_TRUE(ifi);
        EXPECT_TRUE(std::u16string(IFIMETRICS_String(ifi, ifi->dpwszFaceName)) == c.face);
        EXPECT_EQ(ifi->fwdUnitsPerEm, font.face.unitsPerEm);
        EXPECT_EQ(ifi->fwdTypoAscender, font.face.ascender);
        EXPECT_EQ(ifi->fwdTypoDescender, font.face.descender);
        EXPECT_LT(ifi->fwdTypoDescender, 0);
        EXPECT_GT(ifi->fwdCapHeight, ifi->fwdUnitsPerEm / 2);
        EXPECT_EQ(ifi->usWinWeight, c.weight);
        EXPECT_EQ(ifi->fsType, font.face.fsType);
        EXPECT_EQ(ifi->jWinCharSet, c.charset);
        // One byte holds both values: the family in the high four bits, the pitch in the low two.
        EXPECT_EQ(ifi->jWinPitchAndFamily & 0xF0, c.family);
        EXPECT_EQ(ifi->jWinPitchAndFamily & 0x03, c.pitch);
        // Checked both ways: the bold face must have the bit and the regular ones must not.
        EXPECT_EQ((ifi->fsSelection & FM_SEL_BOLD) != 0, c.weight >= 700);
        // The font box is in notional space with y up, so its top is the larger number, unlike in
        // a device rectangle.
        EXPECT_GT(ifi->rclFontBox.top, ifi->rclFontBox.bottom);
        const BYTE* list = IFIMETRICS_CharSets(ifi);
        ASSERT_TRUE(list);
        EXPECT_EQ(list[0], c.charset);
        bool listed = false, ended = false;
        // Reads all 16 entries whatever they hold, so the metrics block has to provide the full 16
        // bytes even when the list ends early.
        for (int i = 0; i < 16; ++i) {
            listed |= list[i] == c.alsoListed;
            ended |= list[i] == DEFAULT_CHARSET;
        }
        EXPECT_TRUE(listed);
        EXPECT_TRUE(ended);
        const std::u16string unique = IFIMETRICS_String(ifi, ifi->dpwszUniqueName);
        EXPECT_NE(unique.find(u"#000000000000002a"), std::u16string::npos);
    }
}

// Takes the font apart with type1Sections, feeds EngineFontProgram the same program in several
// forms and walks the segments of the PFB that comes out.
TEST(TextFonts, BareType1ProgramsBecomePfb)
{
    const std::string pfa = textjob::readFontFile(kNimbusRoman);
    ASSERT_FALSE(pfa.empty());
    int l1 = 0, l2 = 0, l3 = 0;
    const std::string sections = type1Sections(pfa, l1, l2, l3);
    const qx::pdfcore::FontFace original = qx::pdfcore::readFontFace(pfa);
    ASSERT_TRUE(original.valid);
    DrawFont font;
    font.kind = DrawFont::Type1;
    font.face = original;
    // Hexadecimal and binary eexec parts give the same PFB.
    std::string hexProgram = sections.substr(0, std::size_t(l1));
    static const char* const kDigits = "0123456789abcdef";
    // Writes each byte of the binary part as two digits, with a line end after every 32 bytes. The
    // line ends matter to the test, as a reader of hexadecimal eexec text has to skip them.
    for (int i = 0; i < l2; ++i) {
        const auto b = std::uint8_t(sections[std::size_t(l1 + i)]);
        hexProgram += kDigits[b >> 4];
        hexProgram += kDigits[b & 15];
        if (i % 32 == 31)
            hexProgram += '\n';
    }
    hexProgram += "\n" + sections.substr(std::size_t(l1 + l2));
    font.program = hexProgram;
    const std::string fromHex = EngineFontProgram(font);
    font.program = sections;
    const std::string fromBinary = EngineFontProgram(font);
    // Three segment headers of 6 bytes each; a shorter result could not be walked below.
    ASSERT_GT(fromBinary.size(), 18u);
    // The clear and the binary segments agree (the trailer may keep a line end more).
    const std::size_t firstTwo = 12 + std::size_t(l1 + l2);
    // Covers two headers of 6 bytes, the clear text and the binary part, and stops before the
    // trailer's header.
    EXPECT_TRUE(fromHex.compare(0, firstTwo, fromBinary, 0, firstTwo) == 0);
    // Reads the segment header at the given offset: 0x80, the type, then the length in four bytes,
    // lowest first. The casts to an unsigned byte keep values from 0x80 up from turning negative
    // and spoiling the sum.
    auto segment = [&](std::size_t at, int* type) {
        *type = fromBinary[at + 1];
        return std::size_t(std::uint8_t(fromBinary[at + 2])) |
            std::size_t(std::uint8_t(fromBinary[at + 3])) << 8 |
            std::size_t(std::uint8_t(fromBinary[at + 4])) << 16 |
            std::size_t(std::uint8_t(fromBinary[at + 5])) << 24;
    };
    int type = 0;
    const std::size_t s1 = segment(0, &type);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(s1, std::size_t(l1));
    // Each segment starts after the headers and data before it: the second at 6 + s1, the third at
    // 12 + s1 + s2.
    const std::size_t s2 = segment(6 + s1, &type);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(s2, std::size_t(l2));
    const std::size_t s3 = segment(12 + s1 + s2, &type);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(s3, std::size_t(l3));
    // The substring runs to the end of the file, so this also proves that nothing follows the end
    // mark.
    EXPECT_TRUE(fromBinary.substr(18 + s1 + s2 + s3) == std::string("\x80\x03", 2));
    const qx::pdfcore::FontFace pfb = qx::pdfcore::readFontFace(fromBinary);
    ASSERT_TRUE(pfb.valid);
    EXPECT_EQ(pfb.glyphCount, original.glyphCount);
    // A program without its zeros gets them; PFB, TrueType and CFF programs stay as they are.
    font.program = sections.substr(0, std::size_t(l1 + l2));
    // The input stops right after the encrypted part, so "cleartomark" can only come from the
    // trailer EngineFontProgram adds.
    const std::string completed = EngineFontProgram(font);
    EXPECT_NE(completed.find("cleartomark"), std::string::npos);
    EXPECT_TRUE(qx::pdfcore::readFontFace(completed).valid);
    // Wrapping is stable: a program that is already a PFB comes back byte for byte.
    font.program = fromBinary;
    EXPECT_TRUE(EngineFontProgram(font) == fromBinary);
    font.kind = DrawFont::TrueType;
    font.program = textjob::readFontFile(kDejaVu);
    font.face = qx::pdfcore::readFontFace(font.program);
    EXPECT_TRUE(EngineFontProgram(font) == font.program);
}

TEST(TextFonts, BareCffProgramsBecomeOpenType)
{
    const std::string otf = textjob::readFontFile(kNimbusSans);
    ASSERT_FALSE(otf.empty());
    DrawFont font;
    font.kind = DrawFont::Cff;
    font.name = "NimbusSans-Regular";
    // The tag is four characters long, trailing space included, as sfntTable compares four bytes.
    font.program = sfntTable(otf, "CFF ");
    font.face = qx::pdfcore::readFontFace(font.program);
    ASSERT_TRUE(font.face.valid);
    ASSERT_EQ(font.face.format, "CFF");
    // A bare CFF program has no hmtx table, so the face's advances must cover each glyph for the
    // widths to be compared at the end.
    ASSERT_EQ(font.face.advances.size(), std::size_t(font.face.glyphCount));
    const std::string wrapped = EngineFontProgram(font);
    // The sfnt version tag of OpenType fonts with CFF outlines.
    ASSERT_EQ(wrapped.compare(0, 4, "OTTO"), 0);
    // The CFF table is the program; the file sums to the sfnt constant.
    EXPECT_TRUE(sfntTable(wrapped, "CFF ") == font.program);
    // The head table's checksum adjustment is chosen so that all big-endian 32-bit words of the
    // file add up to this constant. The sum is meant to wrap at 32 bits.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 3 < wrapped.size(); i += 4)
        sum += be32(wrapped, i);
    // The loop adds whole words only; a size divisible by four shows that no bytes at the end were
    // left out.
    EXPECT_EQ(wrapped.size() % 4, 0u);
    EXPECT_EQ(sum, 0xB1B0AFBAu);
    // FreeType reads the same glyphs, characters and widths.
    const qx::pdfcore::FontFace face = qx::pdfcore::readFontFace(wrapped);
    ASSERT_TRUE(face.valid);
    EXPECT_TRUE(face.hasOs2);
    EXPECT_EQ(face.fsType, 0);
    EXPECT_EQ(face.glyphCount, font.face.glyphCount);
    EXPECT_EQ(face.unitsPerEm, font.face.unitsPerEm);
    EXPECT_TRUE(face.cmap == font.face.cmap);
    const std::vector<int> widths = sfntAdvances(wrapped), original = sfntAdvances(otf);
    // sfntAdvances returns as many widths as hhea declares, so equal sizes mean the wrapper writes
    // the same number of metrics as the original font.
    ASSERT_EQ(widths.size(), original.size());
    EXPECT_TRUE(widths == original);
    // An OpenType program stays as it is.
    font.program = otf;
    font.face = qx::pdfcore::readFontFace(otf);
    EXPECT_TRUE(EngineFontProgram(font) == otf);
}

TEST_F(TextOut, TurnedAndSlantedTextKeepsItsMatrix)
{
    // GDI's notional-to-device transform (notional y down, device y down) of a PDF text
    // matrix [a b c d] (page y up) is (a, -b, -c, d) × 300 / 72 / em.
    struct Case {
        const char* tm;
        double a, b, c, d;
    } cases[] = {{"20 0 0 20", 20, 0, 0, 20}, {"0 20 -20 0", 0, 20, -20, 0},
        {"20 0 5 20", 20, 0, 5, 20}, {"14.14 14.14 -14.14 14.14", 14.14, 14.14, -14.14, 14.14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tm);
        // The font size is 1, so the text matrix alone sets size, turn and slant.
        const std::string content = std::string("BT /F 1 Tf ") + c.tm + " 50 50 Tm (Hi) Tj ET";
        const std::string body =
            "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font "
            "<< /F 4 0 R >> >> /Contents 5 0 R >> endobj\n"
            "4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
            "5 0 obj << /Length " +
            std::to_string(content.size()) + " >> stream\n" + content +
            "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
        g_texts.clear();
        CFXC_EngineFonts fonts;
        run(QByteArray(body.data(), qsizetype(body.size())), textHooks(), fonts);
        ASSERT_EQ(g_texts.size(), 1u);
        const TextCall& t = g_texts[0];
        // Undoes the scale to the device and the em, so the entries can be compared with the PDF's
        // numbers: for "20 0 0 20", eM11 is 20 × 300 / 72 / em, and times k it is 20 again.
        const double k = t.unitsPerEm * 72.0 / 300.0;
        EXPECT_NEAR(t.xform.eM11 * k, c.a, 0.01);
        // The off-diagonal signs flip with the y axis. For the quarter turn "0 20 -20 0", eM12 × k
        // is −20 and eM21 × k is 20.
        EXPECT_NEAR(t.xform.eM12 * k, -c.b, 0.01);
        EXPECT_NEAR(t.xform.eM21 * k, -c.c, 0.01);
        EXPECT_NEAR(t.xform.eM22 * k, c.d, 0.01);
    }
}

// A glyph the PDF gives no character (A drawn as /g17x) keeps none, beside glyphs that keep
// theirs; a run of such glyphs only is a glyph-index call without text.
TEST_F(TextOut, GlyphsWithoutCharactersKeepNone)
{
    struct Case {
        const char* shown;
        bool glyphIndex;
        std::u16string text;
    };
    // The expected text of the first case is built with its length, since a constructor that looks
    // for a terminator would stop at the leading U+0000 and lose the B.
    const Case cases[] = {
        {"(AB)", false, std::u16string(u"\0B", 2)},
        {"(AA)", true, {}},
    };
    for (const Case& c : cases) {
        const std::string content = std::string("BT /F 20 Tf 10 40 Td ") + c.shown + " Tj ET";
        // The /Differences array renames code 65 only, so A loses its character while B keeps the
        // name from the base encoding.
        const std::string body =
            "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font "
            "<< /F 4 0 R >> >> /Contents 5 0 R >> endobj\n"
            "4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
            "[65 /g17x] >> >> endobj\n"
            "5 0 obj << /Length " +
            std::to_string(content.size()) + " >> stream\n" + content +
            "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
        CFXC_EngineFonts fonts;
        g_texts.clear();
        run(QByteArray(body.data(), qsizetype(body.size())), textHooks(), fonts);
        ASSERT_EQ(g_texts.size(), 1u) << c.shown;
        EXPECT_EQ((g_texts[0].accel & SO_GLYPHINDEX_TEXTOUT) != 0, c.glyphIndex) << c.shown;
        // With no character at all the text pointer is null, not a string of zeros; one known
        // character is enough for the text to be passed.
        EXPECT_EQ(g_texts[0].hasText, !c.glyphIndex) << c.shown;
        EXPECT_TRUE(g_texts[0].text == c.text) << c.shown;
        // Both glyphs are drawn either way; only the text beside them changes.
        EXPECT_EQ(g_texts[0].glyphs.size(), 2u) << c.shown;
    }
}

}  // namespace
}  // namespace qx::fxc::test
