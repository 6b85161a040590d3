// Text through the PDF core's drawing sink: each span comes with its font (program bytes, kind,
// name, style, what FreeType reads of it) and per glyph its id, character and matrix in device
// pixels; render modes give fills, strokes or invisible text; Type 3 glyphs come as their drawing
// in the text's colour (its CMYK too) unless they bring their own, and their characters as
// invisible text; a sink that takes no text gets the outlines.
#include "pdfcore/draw_sink.h"
#include "pdfcore/font.h"
#include "pdfcore/font_face.h"

#include "../printer_drv/text_job.h"
#include "pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qx::pdfcore::test {
namespace {

struct TextRecorder : DrawSink {
    struct Span {
        DrawText text;
        std::uint32_t rgb = 0;
        bool stroked = false;
        Rect outline;
    };
    void fillPath(const DrawPath& path, bool, std::uint32_t rgb) override
    {
        fills.push_back({path.bounds(), rgb});
        fillInks.push_back(cmyk() ? std::vector<float>(cmyk(), cmyk() + 4) : std::vector<float>());
    }
    void strokePath(const DrawPath&, const DrawStroke&, std::uint32_t) override { ++strokes; }
    void pushClip(const DrawPath&, bool) override { ++clips; }
    void popClip() override {}
    void image(const DrawImage&, const DrawRender&) override {}
    void shading(const std::vector<DrawTriangle>&, const IntRect&, const DrawRender&) override {}
    void transparentArea(const IntRect&, const DrawRender&, const DrawRenderCmyk&) override {}
    void fillText(const DrawText& text, std::uint32_t rgb) override
    {
        // Text the page does not show comes without outlines.
        if (text.renderMode == 3) {
            invisible.push_back({text, rgb, false, {}});
            invisible.back().text.outline = nullptr;
            return;
        }
        spans.push_back({text, rgb, false, text.outline().bounds()});
        spans.back().text.outline = nullptr;
    }
    void strokeText(const DrawText& text, const DrawStroke&, std::uint32_t rgb) override
    {
        spans.push_back({text, rgb, true, {}});
        spans.back().text.outline = nullptr;
    }
    std::vector<Span> spans;
    std::vector<Span> invisible;
    std::vector<std::pair<Rect, std::uint32_t>> fills;
    std::vector<std::vector<float>> fillInks;  // each fill's CMYK, empty for none
    int strokes = 0;
    int clips = 0;
};

// A sink of paths alone.
struct PathRecorder : TextRecorder {
    void fillText(const DrawText& text, std::uint32_t rgb) override
    {
        DrawSink::fillText(text, rgb);
    }
};

Document openBytes(const QByteArray& bytes)
{
    OpenResult r = Document::openMemory(bytes);
    EXPECT_TRUE(r) << "the test's PDF does not open";
    return std::move(r.document);
}

// One 200 x 100 page showing `text` with the content's font resource /F.
QByteArray onePage(const std::string& content, const std::string& font, int extra = 0,
    const std::string& extraBody = {})
{
    MiniPdf pdf;
    const int f = pdf.add(font);
    int x = 0;
    if (extra)
        x = pdf.add(extraBody);
    (void)x;
    const int contents = pdf.addStream(content);
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources "
                             "<< /Font << /F " +
        std::to_string(f) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    return pdf.bytes();
}

const char* kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

TEST(DrawText, SpansCarryTheirFontsGlyphsAndMatrices)
{
    const QByteArray bytes = qx::fxc::test::textjob::textJobPdf(1);
    ASSERT_FALSE(bytes.isEmpty()) << "DejaVu or URW fonts missing (scripts/setup.sh)";
    Document doc = openBytes(bytes);
    TextRecorder sink;
    runPageToSink(doc, 0, 72, sink);

    const bool cjk = QFile::exists(QString::fromLatin1(qx::fxc::test::textjob::kMicroHei));
    const std::vector<qx::fxc::test::textjob::TextJobSpan> lines =
        qx::fxc::test::textjob::textJobSpans(qx::fxc::test::textjob::textJobLines(cjk));
    struct Expected {
        const char* resource;
        DrawFont::Kind kind;
        const char* name;
        const char* format;
    };
    const Expected table[] = {
        {"FTT", DrawFont::TrueType, "DejaVuSans", "TrueType"},
        {"FT0", DrawFont::TrueType, "DejaVuSans", "TrueType"},
        {"FT1", DrawFont::Type1, "NimbusRoman-Regular", "Type 1"},
        {"FC", DrawFont::Cff, "NimbusSans-Regular", "CFF"},
        {"FO", DrawFont::Cff, "C059-Roman", "CFF"},
        {"FJ", DrawFont::TrueType, "WenQuanYiMicroHei", "TrueType"},
    };
    // Lines of one font are one filled span (the Type 3 one none), in order.
    ASSERT_EQ(sink.spans.size(), lines.size() - 1);
    std::size_t span = 0;
    for (const auto& line : lines) {
        const double y = line.y;
        SCOPED_TRACE(line.font);
        if (line.type3) {
            // ABBA: four glyph drawings, black, 0.6 em apart on the line.
            int inLine = 0;
            for (const auto& [box, rgb] : sink.fills)
                if (std::abs(box.y1 - (842 - y)) < 1.0 && box.x0 >= 56) {
                    ++inLine;
                    EXPECT_EQ(rgb, 0u);
                }
            EXPECT_EQ(inLine, 4);
            continue;
        }
        const auto& s = sink.spans[span++];
        const Expected* want = nullptr;
        for (const Expected& e : table)
            if (line.font == e.resource)
                want = &e;
        ASSERT_TRUE(want);
        ASSERT_TRUE(s.text.font);
        const DrawFont& font = *s.text.font;
        EXPECT_EQ(font.kind, want->kind);
        EXPECT_EQ(font.name, want->name);
        EXPECT_EQ(font.face.format, want->format);
        EXPECT_TRUE(font.face.valid);
        EXPECT_FALSE(font.program.empty());
        EXPECT_EQ(s.text.renderMode, 0);
        EXPECT_FALSE(s.stroked);
        EXPECT_EQ(s.rgb, 0u);
        std::u32string text;
        for (const DrawGlyph& g : s.text.glyphs)
            text += g.unicode;
        EXPECT_TRUE(text == line.text);
        // The glyph ids are the program's own (its cmap's for the sfnt fonts).
        if (font.kind == DrawFont::TrueType) {
            for (const DrawGlyph& g : s.text.glyphs) {
                const auto it = std::find_if(font.face.cmap.begin(), font.face.cmap.end(),
                    [&](const auto& e) { return e.first == g.unicode; });
                ASSERT_NE(it, font.face.cmap.end());
                EXPECT_EQ(g.id, it->second);
            }
        }
        // The job's size at 72 dpi, y down, the first glyph at (56, y).
        ASSERT_FALSE(s.text.glyphs.empty());
        const Matrix& m = s.text.glyphs.front().matrix;
        EXPECT_NEAR(m.a, qx::fxc::test::textjob::kTextJobSize, 1e-3);
        EXPECT_NEAR(m.d, -qx::fxc::test::textjob::kTextJobSize, 1e-3);
        EXPECT_NEAR(m.b, 0, 1e-3);
        EXPECT_NEAR(m.c, 0, 1e-3);
        EXPECT_NEAR(m.e, 56, 1e-3);
        EXPECT_NEAR(m.f, 842 - y, 1e-3);
        EXPECT_GT(s.text.glyphs.back().matrix.e, m.e);
        // The outline lies on the line.
        EXPECT_GT(s.outline.x1, 56 + 20);
        EXPECT_LT(s.outline.y0, 842 - y);
    }

    // The TrueType program is the embedded file, and FreeType reads its OS/2 values.
    const DrawFont& dejavu = *sink.spans[0].text.font;
    EXPECT_EQ(
        dejavu.program, qx::fxc::test::textjob::readFontFile(qx::fxc::test::textjob::kDejaVu));
    EXPECT_TRUE(dejavu.face.family == u"DejaVu Sans");
    EXPECT_TRUE(dejavu.face.fullName == u"DejaVu Sans");
    EXPECT_EQ(dejavu.face.unitsPerEm, 2048);
    EXPECT_TRUE(dejavu.face.hasOs2);
    EXPECT_EQ(dejavu.face.weight, 400);
    EXPECT_NE(dejavu.face.codePages[0] & 0x4, 0u);  // Cyrillic
    EXPECT_GT(dejavu.face.capHeight, 1000);
    EXPECT_LT(dejavu.face.descender, 0);
    EXPECT_FALSE(dejavu.face.fixedPitch);
    EXPECT_NE(dejavu.digest, 0u);
    EXPECT_FALSE(dejavu.substitute);
    // The Type 1 program has no OS/2: its cap height and weight come from the outlines and
    // its font information.
    const DrawFont& roman = *sink.spans[2].text.font;
    EXPECT_FALSE(roman.face.hasOs2);
    EXPECT_GT(roman.face.capHeight, 600);
    EXPECT_EQ(roman.face.weight, 400);
    EXPECT_TRUE(roman.serif);

    // The same font on a second run is the same font object.
    TextRecorder again;
    runPageToSink(doc, 0, 144, again);
    ASSERT_EQ(again.spans.size(), sink.spans.size());
    EXPECT_EQ(again.spans[0].text.font.get(), sink.spans[0].text.font.get());
    EXPECT_NEAR(again.spans[0].text.glyphs.front().matrix.a,
        2 * qx::fxc::test::textjob::kTextJobSize, 1e-3);
}

TEST(DrawText, RenderModesGiveFillsStrokesOrInvisibleText)
{
    struct Case {
        int mode;
        int fills;
        int strokes;
        bool clip;
        std::size_t invisible;  // spans of text the page does not show
    };
    const Case cases[] = {
        {0, 1, 0, false, 0},
        {1, 0, 1, false, 0},
        {2, 1, 1, false, 0},
        {3, 0, 0, false, 1},
        {4, 1, 0, true, 0},
        {7, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Document doc = openBytes(onePage("BT 1 0 0 rg 0 0 1 RG /F 20 Tf " + std::to_string(c.mode) +
                " Tr 10 40 Td (Hi) Tj ET 0 0 200 100 re f",
            kHelvetica));
        TextRecorder sink;
        runPageToSink(doc, 0, 72, sink);
        int fills = 0, strokes = 0;
        for (const auto& s : sink.spans) {
            (s.stroked ? strokes : fills)++;
            EXPECT_EQ(s.text.renderMode, s.stroked ? 1 : 0);
            EXPECT_EQ(s.rgb, s.stroked ? 0x0000FFu : 0xFF0000u);
            // Without an embedded program the font that stands in is handed over, named as
            // the PDF names it.
            EXPECT_EQ(s.text.font->name, "Helvetica");
            EXPECT_TRUE(s.text.font->substitute);
            EXPECT_FALSE(s.text.font->program.empty());
            EXPECT_TRUE(s.text.font->face.valid);
            ASSERT_EQ(s.text.glyphs.size(), 2u);
            EXPECT_EQ(s.text.glyphs[0].unicode, U'H');
            EXPECT_EQ(s.text.glyphs[1].unicode, U'i');
        }
        EXPECT_EQ(fills, c.fills);
        EXPECT_EQ(strokes, c.strokes);
        // Invisible text keeps its characters, in the standard font that stands in.
        ASSERT_EQ(sink.invisible.size(), c.invisible);
        for (const auto& s : sink.invisible) {
            ASSERT_EQ(s.text.glyphs.size(), 2u);
            EXPECT_EQ(s.text.glyphs[0].unicode, U'H');
            EXPECT_EQ(s.text.glyphs[1].unicode, U'i');
            EXPECT_NEAR(s.text.glyphs[0].matrix.e, 10, 0.01);
        }
        // The rectangle after the text is inside the text's clip in the clipping modes.
        EXPECT_EQ(sink.clips > 0, c.clip);
        EXPECT_EQ(sink.fills.size(), 1u);
    }
}

TEST(DrawText, Type3GlyphsComeAsTheirDrawing)
{
    // Glyph A (d1) takes the text's colour, CMYK ones too; glyph B (d0) paints in its own blue.
    MiniPdf pdf;
    const int a = pdf.addStream("100 0 0 0 100 100 d1 0 0 100 100 re f");
    const int b = pdf.addStream("100 0 d0 0 0 1 rg 0 0 100 50 re f");
    const int font = pdf.add(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 "
        "0] /CharProcs << /a " +
        std::to_string(a) + " 0 R /b " + std::to_string(b) +
        " 0 R >> /Encoding << /Differences [65 /a /b] >> /FirstChar 65 /LastChar 66 /Widths "
        "[100 100] /Resources << >> >>");
    const struct {
        const char* colour;
        std::uint32_t rgb;  // what glyph A is filled with
        std::vector<float> inks;
    } cases[] = {
        {"0 1 0 rg", 0x00FF00u, {}},
        {"0 0.5 0.75 0.467 k", 0x880800u, {0, 0.5f, 0.75f, 0.467f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        const int contents =
            pdf.addStream(std::string("BT ") + c.colour + " /F 10 Tf 20 30 Td (AB) Tj ET");
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                                 "/Resources << /Font << /F " +
            std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>");
        pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
        Document doc = openBytes(pdf.bytes());
        TextRecorder sink;
        runPageToSink(doc, 0, 72, sink);
        EXPECT_TRUE(sink.spans.empty());
        // Their characters come as invisible text at the glyphs' places.
        ASSERT_EQ(sink.invisible.size(), 1u);
        ASSERT_EQ(sink.invisible[0].text.glyphs.size(), 2u);
        EXPECT_EQ(sink.invisible[0].text.glyphs[0].unicode, U'a');  // the glyph names'
        EXPECT_EQ(sink.invisible[0].text.glyphs[1].unicode, U'b');
        EXPECT_NEAR(sink.invisible[0].text.glyphs[1].matrix.e, 30, 0.01);
        ASSERT_EQ(sink.fills.size(), 2u);
        // A: a 10-point square at (20, 30), y down from the page's top.
        EXPECT_NEAR(sink.fills[0].first.x0, 20, 0.01);
        EXPECT_NEAR(sink.fills[0].first.x1, 30, 0.01);
        EXPECT_NEAR(sink.fills[0].first.y0, 60, 0.01);
        EXPECT_NEAR(sink.fills[0].first.y1, 70, 0.01);
        EXPECT_EQ(sink.fills[0].second, c.rgb);
        ASSERT_EQ(sink.fillInks[0].size(), c.inks.size());
        for (std::size_t k = 0; k < c.inks.size(); ++k)
            EXPECT_NEAR(sink.fillInks[0][k], c.inks[k], 1e-4) << k;
        EXPECT_NEAR(sink.fills[1].first.x0, 30, 0.01);
        EXPECT_NEAR(sink.fills[1].first.y0, 65, 0.01);
        EXPECT_EQ(sink.fills[1].second, 0x0000FFu);
        EXPECT_TRUE(sink.fillInks[1].empty());
    }
}

TEST(DrawText, SinksWithoutTextGetTheOutlinesAndGlyphsWithoutCharactersSayNone)
{
    // Code 65 is named with a name that means no character.
    Document doc = openBytes(onePage("BT /F 20 Tf 10 40 Td (AB) Tj ET",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 "
        "/g17x] >> >>"));
    PathRecorder paths;
    runPageToSink(doc, 0, 72, paths);
    ASSERT_EQ(paths.fills.size(), 1u);
    const Rect box = paths.fills[0].first;
    EXPECT_GT(box.x0, 9);
    EXPECT_LT(box.x1, 40);
    EXPECT_LT(box.y1, 61);
    EXPECT_GT(box.y0, 40);

    TextRecorder spans;
    runPageToSink(doc, 0, 72, spans);
    ASSERT_EQ(spans.spans.size(), 1u);
    ASSERT_EQ(spans.spans[0].text.glyphs.size(), 2u);
    EXPECT_EQ(spans.spans[0].text.glyphs[0].unicode, 0u);
    EXPECT_EQ(spans.spans[0].text.glyphs[1].unicode, U'B');
}

TEST(DrawText, FontFacesReadFromBytes)
{
    EXPECT_FALSE(readFontFace("not a font").valid);
    EXPECT_FALSE(readFontFace({}).valid);
    const FontFace mono = readFontFace(qx::fxc::test::textjob::readFontFile(
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"));
    ASSERT_TRUE(mono.valid);
    EXPECT_TRUE(mono.fixedPitch);
    EXPECT_EQ(mono.weight, 700);
    EXPECT_NE(mono.fsSelection & 0x20, 0);
    EXPECT_TRUE(mono.style == u"Bold");
    EXPECT_TRUE(mono.fullName == u"DejaVu Sans Mono Bold");
    // A collection's second face.
    const std::string ttc = qx::fxc::test::textjob::readFontFile(qx::fxc::test::textjob::kMicroHei);
    if (!ttc.empty()) {
        const FontFace second = readFontFace(ttc, 1);
        ASSERT_TRUE(second.valid);
        EXPECT_EQ(second.faceIndex, 1);
        EXPECT_TRUE(second.family == u"WenQuanYi Micro Hei Mono");
        EXPECT_NE(second.codePages[0] & (1u << 18), 0u);  // simplified Chinese
    }
}

TEST(DrawText, FontsWithoutProgramsGetInstalledFacesWhileAsked)
{
    auto family = [](const std::shared_ptr<FontProgram>& p) {
        return p ? QString::fromStdString(p->family()).toStdU16String() : std::u16string();
    };
    const std::u16string sans = family(FontProgram::userSansSerif());
    const std::u16string helvetica =
        family(FontProgram::fromFontconfig("Helvetica", false, false, 0));
    const std::u16string arialBold = family(FontProgram::fromFontconfig("Arial", true, false, 0));
    ASSERT_FALSE(sans.empty());
    const std::string descriptor =
        " /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontBBox [0 -200 1000 900] "
        "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >> >>";
    const struct {
        const char* font;
        bool installed;  // an installed face serves, not a built-in one
        std::u16string family;
        bool bold;
    } cases[] = {
        // A standard name: fontconfig's face for it.
        {"/Type1 /BaseFont /Helvetica", true, helvetica, false},
        {"/TrueType /BaseFont /Arial,Bold", true, arialBold, true},
        // A family nobody has: the user's sans-serif, unless the PDF leaves the metrics to the
        // standard font MuPDF takes for it.
        {"/TrueType /BaseFont /QxNowhereSans", true, sans, false},
        {"/Type1 /BaseFont /QxNowhereSans", false, {}, false},
        // The symbol sets keep their own glyphs.
        {"/Type1 /BaseFont /Symbol", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        const bool described = std::string(c.font).find("TrueType") != std::string::npos;
        const std::string font =
            std::string("<< /Type /Font /Subtype ") + c.font + (described ? descriptor : " >>");
        for (const bool on : {true, false}) {
            drawMissingProgramsWithInstalledFaces(on);
            Document doc = openBytes(onePage("BT /F 20 Tf 10 40 Td (Hi) Tj ET", font));
            TextRecorder sink;
            runPageToSink(doc, 0, 72, sink);
            drawMissingProgramsWithInstalledFaces(false);
            ASSERT_EQ(sink.spans.size(), 1u);
            const DrawFont& f = *sink.spans[0].text.font;
            EXPECT_TRUE(f.substitute);
            EXPECT_EQ(f.installed, on && c.installed);
            if (on && c.installed) {
                EXPECT_TRUE(f.face.family == c.family);
                EXPECT_EQ(f.face.weight >= 600, c.bold);
            }
            for (const DrawGlyph& g : sink.spans[0].text.glyphs)
                EXPECT_GT(g.id, 0);
        }
    }
}

// The TrueType program without the named tables (the directory rewritten, the tables' bytes
// kept where they were).
std::string withoutTables(const std::string& font, const std::vector<std::string>& dropped)
{
    auto u16 = [&](std::size_t at) {
        return unsigned(std::uint8_t(font[at])) << 8 | std::uint8_t(font[at + 1]);
    };
    const unsigned count = u16(4);
    std::string records;
    unsigned kept = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::string record = font.substr(12 + 16 * std::size_t(i), 16);
        if (std::find(dropped.begin(), dropped.end(), record.substr(0, 4)) != dropped.end())
            continue;
        records += record;
        ++kept;
    }
    // The emptied records' room stays, as zeros, so that every offset still holds.
    std::string out = font.substr(0, 4);
    out += char(kept >> 8);
    out += char(kept & 0xFF);
    out += font.substr(6, 6);
    out += records;
    out += std::string(16 * std::size_t(count - kept), '\0');
    return out + font.substr(out.size());
}

TEST(DrawText, ACapHeightIsTheLetterHsEvenWithoutCharacterMapOrOs2Table)
{
    // DejaVu Sans's H is 1493 units high and its x 1120 (its OS/2 table says so too), below
    // its ascent. Embedded as a CID font by glyph, its text "Hx" as the codes of H and x.
    const std::string dejavu =
        qx::fxc::test::textjob::readFontFile(qx::fxc::test::textjob::kDejaVu);
    ASSERT_FALSE(dejavu.empty());
    const FontFace whole = readFontFace(dejavu);
    auto glyphOf = [&](char32_t c) {
        for (const auto& [ch, glyph] : whole.cmap)
            if (ch == c)
                return glyph;
        return 0;
    };
    char codes[16];
    std::snprintf(
        codes, sizeof codes, "%04X%04X", unsigned(glyphOf(U'H')), unsigned(glyphOf(U'x')));
    char map[96];
    std::snprintf(
        map, sizeof map, "2 beginbfchar <%.4s> <0048> <%.4s> <0078> endbfchar", codes, codes + 4);
    const std::vector<std::string> cases[] = {{}, {"OS/2"}, {"cmap", "OS/2", "post"}};
    for (const auto& dropped : cases) {
        SCOPED_TRACE(dropped.size());
        const std::string program = withoutTables(dejavu, dropped);
        const FontFace read = readFontFace(program);
        ASSERT_TRUE(read.valid);
        EXPECT_EQ(read.hasOs2, dropped.empty());
        MiniPdf pdf;
        const int file = pdf.addStream(program, "/Length1 " + std::to_string(program.size()));
        const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                 "1 begincodespacerange <0000> <ffff> endcodespacerange " +
            std::string(map) + " endcmap CMapName currentdict /CMap defineresource pop end end";
        const int toUnicode = pdf.addStream(cmap);
        const int font = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans "
                                 "/Encoding /Identity-H /ToUnicode " +
            std::to_string(toUnicode) +
            " 0 R /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont "
            "/ABCDEF+DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
            "/Supplement 0 >> /CIDToGIDMap /Identity /FontDescriptor << /Type /FontDescriptor "
            "/FontName /ABCDEF+DejaVuSans /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
            "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 " +
            std::to_string(file) + " 0 R >> >>] >>");
        const int contents =
            pdf.addStream("BT /F 20 Tf 10 40 Td <" + std::string(codes) + "> Tj ET");
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                                 "/Resources << /Font << /F " +
            std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>");
        pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
        Document doc = openBytes(pdf.bytes());
        TextRecorder sink;
        runPageToSink(doc, 0, 72, sink);
        ASSERT_EQ(sink.spans.size(), 1u);
        const FontFace& face = sink.spans[0].text.font->face;
        EXPECT_EQ(face.cmap.empty(), dropped.size() == 3);
        EXPECT_EQ(face.capHeight, 1493);
        EXPECT_EQ(face.xHeight, 1120);
        EXPECT_GT(face.ascender, face.capHeight);
    }
}

}  // namespace
}  // namespace qx::pdfcore::test
