// Font programs, editing fonts, PDF fonts made on demand, the font manager and the shaper.
#include "pdfcore/font.h"
#include "pdfcore/glyph_outline.h"
#include "pdfcore/save.h"
#include "pdfcore/shaper.h"
#include "pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "pdfcore/page.h"
#include "pdfcore/render.h"

using namespace qx::pdfcore;

namespace {

// 'A' to 'Z' of Helvetica, as in its AFM.
TEST(FontProgram, StandardFontsHaveTheirMetricsAndAreBuiltInSubstitutes)
{
    auto helv = FontProgram::base14("Helvetica");
    ASSERT_TRUE(helv);
    EXPECT_EQ(helv->family(), "Helvetica");
    // Advances are in thousandths of an em: at 12 points this A is 667 * 12 / 1000 = 8.004 points
    // wide.
    EXPECT_EQ(helv->advance(helv->glyphOfUnicode('A')), 667);
    EXPECT_EQ(helv->advance(helv->glyphOfUnicode(' ')), 278);
    ASSERT_TRUE(helv->substitute());
    // The flag is set although the family answers to the very name asked for: what serves is a
    // built-in face, not the font of that name.
    EXPECT_TRUE(helv->substitute()->flags & kFontSubstBuiltin);
    EXPECT_GT(helv->ascent(), 600);
    EXPECT_LT(helv->descent(), 0);
    // The lookup takes the exact standard names. Arial gives null here, not the Helvetica that
    // resembles it.
    EXPECT_FALSE(FontProgram::base14("Arial"));
    auto bold = FontProgram::base14("Times-Bold");
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->isBold());
}

TEST(FontProgram, FontconfigMatchesRecordTheFamilyThatServes)
{
    auto dejavu = FontProgram::fromFontconfig("DejaVu Sans", false, false, 0);
    ASSERT_TRUE(dejavu);
    EXPECT_EQ(dejavu->family(), "DejaVu Sans");
    // A null substitute() means the family asked for is the one that serves. The next request
    // shows the other case.
    EXPECT_FALSE(dejavu->substitute());
    EXPECT_FALSE(dejavu->embeddingForbidden());
    EXPECT_EQ(dejavu->advance(dejavu->glyphOfUnicode('A')), 684);

    auto other = FontProgram::fromFontconfig("No Such Family Here", false, false, 0);
    // fontconfig answers an unknown family with its nearest face, so a program comes back all the
    // same, and the substitute record is what tells the caller that another family serves.
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->substitute());
    EXPECT_EQ(other->substitute()->family, other->family());

    // A character no installed font covers gives no match.
    EXPECT_FALSE(FontProgram::fromFontconfig("DejaVu Sans", false, false, 1, 0x10FFFD));
}

// Whatever the machine's fonts: the face fontconfig itself answers for sans-serif, else the
// first sans-serif face in the user's order that draws every character of the text.
// fontconfig's own answer (fc-match) for a family in a style.
std::string fcMatchFamily(const QString& query)
{
    // A face may list several family names, and the format asks for the first. If the tool does
    // not start or finish within ten seconds the result is empty, and a comparison with a real
    // family name fails.
    QProcess fc;
    fc.start("fc-match", {"-f", "%{family[0]}", query});
    if (!fc.waitForFinished(10000))
        return {};
    return fc.readAllStandardOutput().trimmed().toStdString();
}

TEST(FontProgram, AStandardFontsNameIsAskedAsItsFamilyInItsWeightAndSlant)
{
    struct Row {
        const char* name;
        const char* query;  // the same request in fontconfig's own words
        bool bold, italic;
    };
    // Each standard name is split into a family and a style: Helvetica-BoldOblique has to give the
    // same face as the family Helvetica asked for bold and oblique. Oblique and italic both count
    // as the italic flag.
    const Row rows[] = {
        {"Helvetica", "Helvetica", false, false},
        {"Helvetica-Bold", "Helvetica:bold", true, false},
        {"Helvetica-Oblique", "Helvetica:oblique", false, true},
        {"Helvetica-BoldOblique", "Helvetica:bold:oblique", true, true},
        {"Courier", "Courier", false, false},
        {"Courier-Bold", "Courier:bold", true, false},
        {"Courier-Oblique", "Courier:oblique", false, true},
        {"Courier-BoldOblique", "Courier:bold:oblique", true, true},
        {"Times-Roman", "Times", false, false},
        {"Times-Bold", "Times:bold", true, false},
        {"Times-Italic", "Times:italic", false, true},
        {"Times-BoldItalic", "Times:bold:italic", true, true},
    };
    Document doc = Document::createBlank();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The caller's style bits may be clear: the name carries the style.
        auto program = FontProgram::fromFontconfig(r.name, false, false, 0);
        ASSERT_TRUE(program);
        EXPECT_EQ(program->family(), fcMatchFamily(r.query));
        EXPECT_EQ(program->isBold(), r.bold);
        EXPECT_EQ(program->isItalic(), r.italic);
        // The face embedded for it is named in that style, as a reader of the file sees it.
        auto font = EditFont::fromProgram(program);
        ASSERT_TRUE(font);
        PdfFont* pdf = font->pdfFont(doc, 0);
        ASSERT_TRUE(pdf);
        // The style has to be readable from the name in the dictionary as well, because a reader
        // that replaces the font may have little else to choose a bold or slanted face by.
        const QString base = QString::fromStdString(pdf->dictionary().get("BaseFont").toName());
        EXPECT_EQ(base.contains("Bold"), r.bold) << base.toStdString();
        // Either word is accepted, as the family that serves may call its slanted face Italic or
        // Oblique, whichever of the two was asked for.
        EXPECT_EQ(base.contains("Italic") || base.contains("Oblique"), r.italic)
            << base.toStdString();
    }
}

TEST(FontProgram, TheUsersSansSerifIsFontconfigsAnswerAndCoversTheText)
{
    auto plain = FontProgram::userSansSerif();
    ASSERT_TRUE(plain);
    auto asked = FontProgram::fromFontconfig("sans-serif", false, false, 1);
    ASSERT_TRUE(asked);
    EXPECT_EQ(plain->family(), asked->family()) << "fontconfig's own answer";
    // Plain Latin, a check mark, sharp s with Cyrillic, Chinese, and an arrow with a fraction: a
    // face that covers one of these texts may lack another, so the choice has to follow the text.
    const std::u32string texts[] = {U"Plain text", U"check \u2713",
        U"Stra\u00dfe \u0416\u0438\u0437\u043d\u044c", U"\u4e2d\u6587", U"\u2192 \u00bd"};
    for (const std::u32string& text : texts) {
        auto font = FontProgram::userSansSerif(text);
        ASSERT_TRUE(font);
        // Glyph 0 is the box for missing characters, hence the test for more than 0. The space is
        // exempt because it draws nothing.
        for (char32_t c : text)
            EXPECT_TRUE(c == U' ' || font->glyphOfUnicode(c) > 0)
                << font->family() << " lacks U+" << std::hex << std::uint32_t(c);
        // The family is compared just when fontconfig's own sans-serif has a glyph for the whole
        // text. When it lacks a character another face may rightly serve, and the coverage checked
        // above is all that is asked.
        if (asked->glyphOfUnicode(text.back()) > 0 && asked->glyphOfUnicode(text.front()) > 0 &&
            std::all_of(text.begin(), text.end(),
                [&](char32_t c) { return c == U' ' || asked->glyphOfUnicode(c) > 0; }))
            EXPECT_EQ(font->family(), asked->family()) << "the sans-serif face when it covers";
    }
    auto bold = FontProgram::userSansSerif(U"Bold", true);
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->isBold());
    // A character no installed font covers: the sans-serif face all the same.
    auto none = FontProgram::userSansSerif(U"\U0010FFFD");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->family(), asked->family());
}

TEST(FontProgram, TheSymbolCmapOfAFileIsToldWithoutLoadingItAsTheLoadedProgramTellsIt)
{
    // Every installed font: the file opened for its cmap says what the loaded program says.
    int symbols = 0;
    int checked = 0;
    for (const SystemFontRecord& r : listSystemFonts({})) {
        auto program = FontProgram::fromFile(r.path, r.index);
        // A listed font the loader refuses has no loaded answer to compare with, so it is passed
        // over and not counted in checked.
        if (!program)
            continue;
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_EQ(fontFileHasSymbolCmap(r.path, r.index), program->hasSymbolCmap());
        symbols += program->hasSymbolCmap();
        ++checked;
    }
    // Without this an empty list of fonts, or one where nothing loads, would pass with no
    // comparison made.
    EXPECT_GT(checked, 0);
    // How many symbol fonts there are depends on the machine, so the number goes into the test
    // report and is not judged.
    RecordProperty("symbol fonts", symbols);
    // What cannot be opened has none.
    for (const char* bad : {"/nonexistent/font.ttf", "/etc/hostname"})
        EXPECT_FALSE(fontFileHasSymbolCmap(QString::fromLatin1(bad)));
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.ttf"));
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. Six bytes are fewer than the header of a TrueType file, so the reader meets the end of
    // the file before any table.
    f.write(QByteArray("\x00\x01\x00\x00\x00\x0c", 6));
    // Closing writes the buffered bytes out. The check below opens the file by its path and would
    // otherwise see it empty.
    f.close();
    EXPECT_FALSE(fontFileHasSymbolCmap(cut));
}

// The bounds of the ends of a path's segments.
struct Ends {
    // The zeros are no bounds until any is set. A path without points leaves any false, which the
    // blank glyph check below relies on.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    void add(const Point& p)
    {
        // The first point replaces the zeros and later ones widen the box: (5, 7) and then (3, 9)
        // give x from 3 to 5 and y from 7 to 9. Taken with the zeros, the box would wrongly reach
        // to the origin.
        x0 = any ? std::min(x0, p.x) : p.x;
        y0 = any ? std::min(y0, p.y) : p.y;
        x1 = any ? std::max(x1, p.x) : p.x;
        y1 = any ? std::max(y1, p.y) : p.y;
        any = true;
    }
};

// Outlines are loaded once per font and glyph and kept: each (font, glyph, matrix) row is judged
// against FreeType's own reading of the same font file (unhinted), and a repeat loads nothing again.
TEST(GlyphOutline, KeptOutlinesMatchAPeerThroughEveryMatrixAndStayInTheirBudget)
{
    auto sans = FontProgram::fromFontconfig("DejaVu Sans", false, false, 0);
    auto serif = FontProgram::fromFontconfig("DejaVu Serif", false, false, 0);
    ASSERT_TRUE(sans && serif);
    QTemporaryDir dir;
    const QString copyPath = dir.filePath(QStringLiteral("copy.ttf"));
    {
        // The block ends the life of the file object, which closes and flushes it before the copy
        // is loaded by path below.
        QFile f(copyPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sans->fontData());
    }
    // The same font data as sans in a program of its own. It shows that outlines are kept per
    // program and lets one program be released later without touching the other two.
    auto copy = FontProgram::fromFile(copyPath);
    ASSERT_TRUE(copy);
    const FontProgram* fonts[] = {sans.get(), serif.get(), copy.get()};

    // The ends of the segments of FreeType's unscaled, unhinted reading of the glyph, through
    // the matrix at one unit per em: their bounds.
    auto peer = [](const FontProgram& font, int glyph, const Matrix& m) {
        FT_Library lib = nullptr;
        FT_Face face = nullptr;
        // Held in a local because FT_New_Memory_Face reads the buffer in place without copying it,
        // so the bytes have to live until FT_Done_Face.
        const QByteArray data = font.fontData();
        Ends out;
        if (FT_Init_FreeType(&lib))
            return out;
        struct Reader {
            Ends* ends;
            float unit;
            Matrix m;
            void add(const FT_Vector* v) { ends->add(m.map(Point {v->x / unit, v->y / unit})); }
        } ends {&out, 1, m};
        // FreeType returns 0 for success, hence the negations. The glyph is loaded only after the
        // face has opened. On a failure out stays without points, and the ASSERT on want.any
        // reports it.
        if (!FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.constData()),
                FT_Long(data.size()), font.faceIndex(), &face) &&
            !FT_Load_Glyph(face, FT_UInt(glyph), FT_LOAD_NO_SCALE)) {
            // With FT_LOAD_NO_SCALE the points are in font units, and dividing by the units per em
            // gives ems. In a font of 2048 units, x = 1024 becomes 0.5, and the 10 pt row takes it
            // to 0.5 * 10 + 120.5 = 125.5.
            ends.unit = float(face->units_per_EM);
            ends.m = m;
            FT_Outline_Funcs funcs {};
            // FreeType takes plain C function pointers, so the lambdas capture nothing and reach
            // the reader through the user pointer. Returning 0 lets the decomposition go on.
            funcs.move_to = [](const FT_Vector* to, void* e) {
                static_cast<Reader*>(e)->add(to);
                return 0;
            };
            funcs.line_to = funcs.move_to;
            // Control points are left out. A quadratic curve turned into a cubic gets other
            // control points but keeps its ends, so the ends can be compared whichever kind of
            // curve the path holds.
            funcs.conic_to = [](const FT_Vector*, const FT_Vector* to, void* e) {
                static_cast<Reader*>(e)->add(to);
                return 0;
            };
            funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* e) {
                static_cast<Reader*>(e)->add(to);
                return 0;
            };
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &ends);
        }
        // The face goes before the library that owns it. It is still null when the face could not
        // be opened.
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(lib);
        return out;
    };
    auto endsOf = [](const PathData& path) {
        Ends out;
        for (const PathSegment& s : path.segments) {
            // Close brings no point of its own. A curve ends at its third point, after two control
            // points, and the other kinds at their first.
            if (s.kind != PathSegment::Close)
                out.add(s.p[s.kind == PathSegment::CurveTo ? 2 : 0]);
        }
        return out;
    };
    struct Row {
        const char* name;
        Matrix m;
    };
    // The rows cover scale, shift, flip, turn, shear and large offsets. The device flip, for
    // instance, takes (0.5, 0.7) to x = 12 * 0.5 + 40 = 46 and y = 700 - 12 * 0.7 = 691.6.
    const Row rows[] = {
        {"identity", {}},
        {"10 pt at a place", {10, 0, 0, 10, 120.5f, 300.25f}},
        {"device flip", {12, 0, 0, -12, 40, 700}},
        {"turned and sheared", Matrix::concat(Matrix {9, 0, 3, 9, 0, 0}, Matrix::rotate(30))},
        {"far off", {0.5f, 0, 0, 0.5f, 30000, -20000}},
    };
    const QString letters = QStringLiteral("Ag&@\u00e9W");
    // loads[0] is the count before the first pass, and each pass fills the next entry. The
    // differences are judged, because the counter may already hold loads made by earlier tests.
    std::uint64_t loads[3] = {glyphOutlineCacheStats().loads};
    for (int pass = 0; pass < 2; ++pass) {
        for (const FontProgram* font : fonts) {
            for (QChar c : letters) {
                const int g = font->glyphOfUnicode(c.unicode());
                ASSERT_GT(g, 0);
                for (const Row& row : rows) {
                    SCOPED_TRACE(std::string(row.name) + " " + font->family() + " " +
                        QString(c).toStdString());
                    const Ends got = endsOf(glyphOutline(*font, g, row.m));
                    const Ends want = peer(*font, g, row.m);
                    ASSERT_TRUE(want.any);
                    // The lengths of the matrix's two axes added up, so that the tolerance grows
                    // with the size drawn. The 10 pt row gives 10 + 10 = 20 and a tolerance of
                    // 0.004 * 20 + 0.01 = 0.09.
                    const float em = std::hypot(row.m.a, row.m.b) + std::hypot(row.m.c, row.m.d);
                    // The fixed 0.01 is for the rounding of floats: near 30000 neighbouring floats
                    // are about 0.002 apart, while the far off row has an em sum of just 1.
                    const double tolerance = 0.004 * em + 0.01;
                    EXPECT_NEAR(got.x0, want.x0, tolerance);
                    EXPECT_NEAR(got.x1, want.x1, tolerance);
                    EXPECT_NEAR(got.y0, want.y0, tolerance);
                    EXPECT_NEAR(got.y1, want.y1, tolerance);
                }
            }
        }
        loads[pass + 1] = glyphOutlineCacheStats().loads;
    }
    // Loaded at most once for all rows and both passes (the copy its own), none the second time.
    EXPECT_GE(loads[1] - loads[0], std::uint64_t(letters.size()));
    // Three fonts with six letters allow 18 loads, where one load per row would make 90 in a pass.
    // The lower bound of 6 is met by the copy alone, since it is new here, while the other two may
    // have been used by earlier tests.
    EXPECT_LE(loads[1] - loads[0], std::uint64_t(std::size(fonts) * letters.size()));
    EXPECT_EQ(loads[2], loads[1]);
    // A blank has no outline (at most its origin), a glyph out of range none; neither fails.
    const Ends blank =
        endsOf(glyphOutline(*sans, sans->glyphOfUnicode(' '), Matrix {2, 0, 0, 2, 5, 7}));
    EXPECT_TRUE(!blank.any || (blank.x0 == blank.x1 && blank.y0 == blank.y1));
    EXPECT_TRUE(glyphOutline(*sans, -1, Matrix {}).isEmpty());
    // A glyph number far beyond the font's count has to come back as an empty path, like the
    // negative one, so callers may pass a number they have not checked.
    EXPECT_TRUE(glyphOutline(*sans, 1 << 30, Matrix {}).isEmpty());

    // A font that goes away takes its outlines with it.
    const std::size_t held = glyphOutlineCacheStats().outlines;
    // This drops the last owner of the copy. The array fonts still holds its bare pointer, so
    // nothing below may go through that entry.
    copy.reset();
    // The copy had one outline for each of the six letters, whatever the number of matrices: the
    // outline is kept once and the matrix applied on the way out.
    EXPECT_EQ(glyphOutlineCacheStats().outlines, held - letters.size());

    // Past the budget the least recently used are dropped, and drawing stays right.
    const std::size_t budget = setGlyphOutlineCacheBudget(4096);
    EXPECT_LE(glyphOutlineCacheStats().bytes, 4096u);
    for (char32_t c = 'a'; c <= 'z'; ++c)
        glyphOutline(*serif, serif->glyphOfUnicode(c), Matrix {});
    const auto small = glyphOutlineCacheStats();
    EXPECT_LE(small.bytes, 4096u);
    // Making room has to leave the latest outlines in place. A cache that emptied itself would
    // also stay below the budget.
    EXPECT_GT(small.outlines, 0u);
    const int w = sans->glyphOfUnicode('W');
    EXPECT_NEAR(endsOf(glyphOutline(*sans, w, Matrix {})).x1, peer(*sans, w, Matrix {}).x1, 0.004);
    EXPECT_GT(glyphOutlineCacheStats().loads, small.loads);  // dropped, so loaded again
    setGlyphOutlineCacheBudget(budget);
}

TEST(EditFont, ProgramCodesAreUnicodeWithGlyphsWidthsAndTheReverseCmap)
{
    auto font = EditFont::fromProgram(FontProgram::fromFontconfig("DejaVu Sans", false, false, 0));
    ASSERT_TRUE(font);
    // An editing font made from a program uses Unicode values as its codes, so A is 65 whatever
    // its glyph number. A character the program lacks gives -1, not 0.
    EXPECT_EQ(font->charCode('A'), 'A');
    EXPECT_EQ(font->charCode(0x10FFFD), -1);
    const int g = font->glyph('A');
    EXPECT_GT(g, 0);
    EXPECT_EQ(font->width('A'), 684);
    EXPECT_EQ(font->unicodeText('A'), QStringLiteral("A"));
    // The way back from a glyph to its code. The shaper test leans on it to tell which form of a
    // letter was chosen.
    EXPECT_EQ(font->cachedCodeOfGlyph(g), 'A');
    EXPECT_TRUE(font->mustEmbed());
    // The program allows embedding, as an earlier test checks, so the font must be embedded and
    // the flag that would prevent it stays clear.
    EXPECT_EQ(font->flags() & kEditFontNoEmbedding, 0);
}

// One font to make and what its dictionary must look like. The program is a function, so that it
// is loaded inside the loop, under the trace that names the row. In these rows charset 178 gives a
// composite font and 0 a simple one.
struct MadeFont {
    const char* what;
    std::function<std::shared_ptr<FontProgram>()> program;
    int charset;
    const char* subtype;
    bool embedded;
};

TEST(EditFont, PdfFontsAreMadeOnDemandAndTheSavedFilePassesQpdf)
{
    const std::vector<MadeFont> cases = {
        {"standard", [] { return FontProgram::base14("Helvetica"); }, 0, "Type1", false},
        {"Latin", [] { return FontProgram::fromFontconfig("DejaVu Sans", false, false, 0); }, 0,
            "TrueType", true},
        {"Arabic", [] { return FontProgram::builtinNoto(0x0628); }, 178, "Type0", true},
    };
    Document doc = Document::createBlank();
    std::vector<int> numbers;
    for (const MadeFont& c : cases) {
        SCOPED_TRACE(c.what);
        auto font = EditFont::fromProgram(c.program());
        ASSERT_TRUE(font);
        PdfFont* pdf = font->pdfFont(doc, c.charset);
        ASSERT_TRUE(pdf);
        EXPECT_EQ(font->pdfFont(doc, c.charset), pdf);  // made once
        // A simple font just made answers code lookups at once.
        if (c.charset != 178)
            EXPECT_EQ(pdf->codeOfUnicode(U'A'), 'A');
        const Object dict = pdf->dictionary();
        // An indirect object can be shared by the resources of many pages, and its number is how
        // the font is found again in the reopened file.
        EXPECT_TRUE(dict.isIndirect());
        EXPECT_TRUE(dict.get("Subtype").isName(c.subtype)) << dict.get("Subtype").toName();
        numbers.push_back(dict.objectNumber());
        const bool hasProgram = c.embedded;
        // A composite font has no descriptor of its own: it sits in the CID font below it. A
        // simple font holds it directly.
        const Object descriptor = c.charset == 178
            ? dict.get("DescendantFonts").at(0).get("FontDescriptor")
            : dict.get("FontDescriptor");
        // The key depends on the format of the program, so any of the three counts. For the
        // standard font none may be there, as a reader supplies that font itself.
        EXPECT_EQ(descriptor.contains("FontFile") || descriptor.contains("FontFile2") ||
                descriptor.contains("FontFile3"),
            hasProgram);
    }
    const QByteArray bytes = saveToMemory(doc);
    EXPECT_TRUE(test::qpdfCheck(bytes).ok) << test::qpdfCheck(bytes).output.toStdString();
    // The fonts survive the save.
    OpenResult reopened = Document::openMemory(bytes);
    ASSERT_TRUE(reopened.ok());
    // The numbers were taken before the save, so this also requires that saving does not renumber
    // the objects.
    for (int n : numbers)
        EXPECT_TRUE(objectByNumber(reopened.document, n).get("Type").isName("Font"));
}

// Dark pixels of a binary PGM file.
int inkOfPgm(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    // "P5 <width> <height> <max>" and one byte of white space, then the pixels.
    int fields = 0;
    qsizetype at = 0;
    // Each round skips white space and then one word. With a header of "P5 300 100 255" and a line
    // feed, at stops at 14, the line feed, and the pixels start at 15. The checks on the size keep
    // a short file from being read past its end.
    while (fields < 4 && at < data.size()) {
        while (at < data.size() && QChar(data[at]).isSpace())
            ++at;
        while (at < data.size() && !QChar(data[at]).isSpace())
            ++at;
        ++fields;
    }
    // -1 is below any threshold the tests compare with, so a picture that is missing or of another
    // kind fails like a blank one.
    if (!data.startsWith("P5") || fields < 4)
        return -1;
    int ink = 0;
    for (qsizetype i = at + 1; i < data.size(); ++i)
        ink += static_cast<unsigned char>(data[i]) < 128;
    return ink;
}

TEST(EditFont, AnEmbeddedLatinFontIsASubsetThatStillDrawsItsAccents)
{
    auto font = EditFont::fromProgram(FontProgram::fromFontconfig("DejaVu Sans", false, false, 0));
    ASSERT_TRUE(font);
    const qsizetype whole = font->program()->fontData().size();
    // Makes sure the whole program is large enough for the quarter below to mean a real cut.
    ASSERT_GT(whole, 200000);
    Document doc = Document::createBlank();
    PdfFont* pdf = font->pdfFont(doc, 0);
    ASSERT_TRUE(pdf);
    const Object dict = pdf->dictionary();
    const Object file = dict.get("FontDescriptor").get("FontFile2");
    ASSERT_TRUE(file.isStream());
    const QByteArray cut = file.readDecoded();
    EXPECT_LT(cut.size(), whole / 4) << cut.size() << " of " << whole;
    // Length1 is the length of the program after decoding, so it has to follow the subset and not
    // the whole font.
    EXPECT_EQ(file.get("Length1").toInt(), cut.size());
    const std::string base = dict.get("BaseFont").toName();
    // A subset is marked by six letters and a plus sign before the name, so the plus is at index
    // 6. The descriptor has to repeat the same name.
    EXPECT_EQ(base.find('+'), 6u) << base;
    EXPECT_EQ(dict.get("FontDescriptor").get("FontName").toName(), base);
    for (char32_t c : {U'\u00e9', U'\u00e0', U'\u00fc', U'A'})
        EXPECT_GT(pdf->glyphOfCode(pdf->codeOfUnicode(c)), 0) << int(c);

    // The page is 300 by 100 points. At the 72 dpi used below a point is a pixel, so the picture
    // has 30000 pixels, of which more than 300 must be dark.
    insertBlankPage(doc, 0, {0, 0, 300, 100});
    Object fonts = Object::newDictionary(doc);
    fonts.set("F1", dict);
    Object resources = Object::newDictionary(doc);
    resources.set("Font", fonts);
    Object page = pageDictionary(doc, 0);
    page.set("Resources", resources);
    // One byte per character in this simple font: E9, E0 and FC are the codes of the three
    // accented letters looked up above.
    page.set("Contents", Object::newStream(doc, "BT /F1 40 Tf 10 30 Td <E9E0FC> Tj ET"));
    const QByteArray bytes = saveToMemory(doc);
    EXPECT_TRUE(test::qpdfCheck(bytes).ok) << test::qpdfCheck(bytes).output.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("accents.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const QString pgm = dir.filePath(QStringLiteral("page.pgm"));
    // Three independent renderers have to accept the subset. pdftoppm takes a stem and adds the
    // extension, so "page" becomes the page.pgm that the other two are given by name.
    const std::pair<QString, QStringList> tools[] = {
        {QStringLiteral("pdftoppm"),
            {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("72"),
                QStringLiteral("-singlefile"), path, dir.filePath(QStringLiteral("page"))}},
        {QStringLiteral("mutool"),
            {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                QStringLiteral("72"), QStringLiteral("-c"), QStringLiteral("gray"),
                QStringLiteral("-o"), pgm, path, QStringLiteral("1")}},
        {QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pgmraw"),
                QStringLiteral("-r72"), QStringLiteral("-sOutputFile=") + pgm, path}},
    };
    for (const auto& [tool, args] : tools) {
        // The tools share one output file. Without this a tool that writes nothing would be judged
        // by the picture of the one before it.
        QFile::remove(pgm);
        QProcess p;
        p.start(tool, args);
        ASSERT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
        const QByteArray errors = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << errors.toStdString();
        // Without its first letter the word matches both "Error" and "error".
        EXPECT_FALSE(errors.contains("rror")) << tool.toStdString() << errors.toStdString();
        EXPECT_GT(inkOfPgm(pgm), 300) << tool.toStdString();
    }
}

// The text of a PDF file as pdftotext reads it, white space folded.
QString pdftotext(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(60000);
    // Folding turns line breaks into single spaces, so a test can search for a text without
    // knowing the layout. If the tool does not run the result is empty.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

TEST(EditFont, ACidFontIsCutAtEachSaveToTheGlyphsDrawnUnderTheirOwnNumbers)
{
    auto font =
        EditFont::fromProgram(FontProgram::fromFontconfig("DejaVu Sans", false, false, 204));
    ASSERT_TRUE(font);
    const FontProgram& program = *font->program();
    const qsizetype whole = program.fontData().size();
    ASSERT_GT(whole, 200000);
    Document doc = Document::createBlank();
    insertBlankPage(doc, 0, {0, 0, 400, 200});
    PdfFont* pdf = font->pdfFont(doc, 204);
    ASSERT_TRUE(pdf);
    const Object dict = pdf->dictionary();
    ASSERT_TRUE(dict.get("Subtype").isName("Type0"));
    // Kept because the object number is how the same font is found in each saved copy.
    const int number = dict.objectNumber();
    // This handle stays on the stream of the open document. It is read again after the first save,
    // to see that the whole program is back.
    const Object file = dict.get("DescendantFonts").at(0).get("FontDescriptor").get("FontFile2");
    ASSERT_TRUE(file.isStream());
    EXPECT_EQ(file.readDecoded().size(), whole);  // whole until a save

    // Lines of text drawn with the font: its codes are glyph numbers.
    QByteArray content = "BT /F1 24 Tf 10 160 Td ";
    // Adds one line to the page and returns nothing. The text gathers in content, so earlier lines
    // stay on the page and their glyphs stay in use at the next save.
    auto draw = [&](const QString& text) {
        QByteArray hex;
        for (QChar c : text) {
            const int code = pdf->codeOfUnicode(c.unicode());
            EXPECT_EQ(code, program.glyphOfUnicode(c.unicode())) << int(c.unicode());
            // Codes of this font take two bytes, so each is padded to four hex digits: glyph 47 is
            // written as 002f. Without the zeros the reader would pair the digits wrongly.
            hex += QByteArray::number(code, 16).rightJustified(4, '0');
        }
        content += "<" + hex + "> Tj 0 -40 Td ";
        Object fonts = Object::newDictionary(doc);
        fonts.set("F1", dict);
        Object resources = Object::newDictionary(doc);
        resources.set("Font", fonts);
        Object page = pageDictionary(doc, 0);
        page.set("Resources", resources);
        // The closing ET goes into the stream but not into content, which leaves the text object
        // open for the next line.
        page.set("Contents", Object::newStream(doc, content + "ET"));
    };
    auto save = [&] {
        const QByteArray out = saveToMemory(doc);
        EXPECT_TRUE(test::qpdfCheck(out).ok) << test::qpdfCheck(out).output.toStdString();
        return out;
    };
    // The characters of the text that a saved file reads back as their glyph numbers, with an
    // outline in the embedded program.
    auto drawn = [&](const QByteArray& saved, const QString& text) {
        OpenResult reopened = Document::openMemory(saved);
        EXPECT_TRUE(reopened.ok());
        if (!reopened.ok())
            return -1;
        const Object d = objectByNumber(reopened.document, number);
        auto loaded = PdfFont::load(reopened.document, d);
        EXPECT_TRUE(loaded);
        if (!loaded)
            return -1;
        int outlined = 0;
        for (QChar c : text) {
            const int g = program.glyphOfUnicode(c.unicode());
            // Both halves are needed. The code shows that the character still maps to its old
            // glyph number, and the bounds show that the cut program has kept an outline under
            // that number.
            outlined += loaded->codeOfUnicode(c.unicode()) == g &&
                !glyphOutline(*loaded->program(), g, Matrix {}).bounds().isEmpty();
        }
        return outlined;
    };
    // The embedded program of a saved file, and its name.
    auto programOf = [&](const QByteArray& saved, std::string* base) {
        OpenResult reopened = Document::openMemory(saved);
        const Object d = objectByNumber(reopened.document, number);
        *base = d.get("DescendantFonts").at(0).get("BaseFont").toName();
        return d.get("DescendantFonts").at(0).get("FontDescriptor").get("FontFile2").readDecoded();
    };

    const QString first = QString::fromUtf8("Москва");
    const QString second = QString::fromUtf8("Санкт-Петербург");
    draw(first);
    const QByteArray one = save();
    std::string base;
    const QByteArray cutOne = programOf(one, &base);
    EXPECT_LT(cutOne.size(), whole / 4) << cutOne.size() << " of " << whole;
    EXPECT_EQ(base.find('+'), 6u) << base;
    // Every letter of the text has to pass, six here. The -1 of a file or font that does not load
    // fails as well.
    EXPECT_EQ(drawn(one, first), first.size());
    // A glyph never drawn is left out, and so is its character.
    EXPECT_EQ(drawn(one, QStringLiteral("\u042f")), 0);
    EXPECT_EQ(drawn(one, QStringLiteral("\u0439")), 0);
    EXPECT_TRUE(pdftotext(one).contains(first)) << pdftotext(one).toStdString();

    // A glyph drawn after the save brings the whole program back, and the next save holds both.
    // The screen draws it too when MuPDF had dropped the font and read the cut one since.
    auto ink = [&] {
        RenderOptions options;
        // Flips the page so that its top edge, at 200, is row 0 of the bitmap: the first line at
        // height 160 falls on row 200 - 160 = 40.
        options.matrix = Matrix {1, 0, 0, -1, 0, 200};
        const Bitmap b = renderPage(doc, 0, options);
        int dark = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                dark += (b.pixel(x, y) & 0xff) < 128;
        return dark;
    };
    // Makes the next drawing load the font anew. A copy of the whole program still in memory would
    // hide whether the change from the cut program to the whole one reaches the screen.
    Context::releaseMemory(true);
    const int inkOfFirst = ink();
    EXPECT_GT(inkOfFirst, 200);
    draw(second);
    EXPECT_EQ(file.readDecoded().size(), whole);
    // The new line must really add ink. Drawn with the first cut it would miss most of its glyphs,
    // since that program holds little beyond the letters of the first text.
    EXPECT_GT(ink(), inkOfFirst + 300);
    const QByteArray two = save();
    std::string base2;
    const QByteArray cutTwo = programOf(two, &base2);
    // The second cut is made from the glyphs of both texts, so it must be larger than the first
    // and still far smaller than the whole.
    EXPECT_GT(cutTwo.size(), cutOne.size());
    EXPECT_LT(cutTwo.size(), whole / 4);
    // The name with its prefix stays the same from save to save, although the glyphs inside have
    // changed.
    EXPECT_EQ(base2, base);
    EXPECT_EQ(drawn(two, first), first.size());
    EXPECT_EQ(drawn(two, second), second.size());
    const QString text = pdftotext(two);
    EXPECT_TRUE(text.contains(first) && text.contains(second)) << text.toStdString();

    // Glyphs drawn before are not cut again.
    draw(first);
    const QByteArray three = save();
    std::string base3;
    // The third line uses letters already in the cut, so the program must come out byte for byte
    // the same.
    EXPECT_EQ(programOf(three, &base3), cutTwo);
}

// The Chinese sans-serif face of a desktop whose only CJK fonts are Debian's fonts-noto-cjk (a
// private fontconfig file that sees them alone): Noto Sans CJK SC, a face of a TrueType
// collection of OpenType faces with CFF outlines. Typed ideographs embed that face alone, cut
// to them at the save under their own glyph numbers, as a font program readers take for what
// it is.
TEST(EditFont, AFaceOfACffCollectionIsEmbeddedAloneAndCutToTheGlyphsDrawn)
{
    // The desktop fonts scripts/desktop-fonts.sh unpacks (their own folder), else a desktop's.
    QString cache = qEnvironmentVariable("QX_DESKTOP_FONTS");
    // The variable wins. Without it the folder is looked for in the user's cache directory, which
    // is XDG_CACHE_HOME if set and .cache in the home folder if not.
    if (cache.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
        cache = (xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : xdg) +
            QStringLiteral("/quorixpdf-test-fonts");
    }
    QString noto;
    // The unpacked fonts come first, and the first folder that holds the collection is kept. If
    // neither does the test is skipped, not failed.
    for (const QString& dir : {cache + QStringLiteral("/root/usr/share/fonts/opentype/noto"),
             QStringLiteral("/usr/share/fonts/opentype/noto")})
        if (noto.isEmpty() && QFile::exists(dir + QStringLiteral("/NotoSansCJK-Regular.ttc")))
            noto = dir;
    if (noto.isEmpty())
        GTEST_SKIP() << "Noto Sans CJK is not there (scripts/desktop-fonts.sh unpacks it)";
    QTemporaryDir config;
    QFile conf(config.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // The configuration names one font folder, so the answer does not depend on the other fonts of
    // the machine. Its cache goes into the temporary folder too and disappears with it.
    conf.write("<?xml version=\"1.0\"?>\n<fontconfig><dir>" + noto.toUtf8() + "</dir><cachedir>" +
        config.path().toUtf8() + "</cachedir></fontconfig>\n");
    conf.close();
    QProcess match;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child process alone. The fontconfig of the test itself still sees all fonts,
    // which is why the face is then loaded by the file and index the tool prints.
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
    match.setProcessEnvironment(env);
    match.start(QStringLiteral("fc-match"),
        {QStringLiteral("-f"), QStringLiteral("%{file}|%{index}"),
            QStringLiteral("sans-serif:lang=zh-cn")});
    ASSERT_TRUE(match.waitForFinished(60000));
    const QStringList matched = QString::fromUtf8(match.readAllStandardOutput()).split(u'|');
    ASSERT_EQ(matched.size(), 2);
    ASSERT_TRUE(matched[0].endsWith(QStringLiteral(".ttc"))) << matched[0].toStdString();
    auto program = FontProgram::fromFile(matched[0], matched[1].toInt());
    ASSERT_TRUE(program);
    // The loaded program still holds the whole collection, which starts with this tag. Taking the
    // one face out of it is left to the embedding checked below.
    ASSERT_TRUE(program->fontData().startsWith("ttcf"));
    const qsizetype collection = program->fontData().size();
    auto font = EditFont::fromProgram(program);
    Document doc = Document::createBlank();
    insertBlankPage(doc, 0, {0, 0, 400, 200});
    PdfFont* pdf = font->pdfFont(doc, 134);
    ASSERT_TRUE(pdf);
    const Object dict = pdf->dictionary();
    ASSERT_TRUE(dict.get("Subtype").isName("Type0"));
    const Object descendant = dict.get("DescendantFonts").at(0);
    // This subtype is the one for CFF outlines, and the program then belongs in FontFile3 with a
    // subtype saying how it is wrapped. A CIDFontType2 with FontFile2 would announce TrueType
    // outlines.
    EXPECT_TRUE(descendant.get("Subtype").isName("CIDFontType0"));
    const Object file = descendant.get("FontDescriptor").get("FontFile3");
    ASSERT_TRUE(file.isStream());
    EXPECT_TRUE(file.get("Subtype").isName("OpenType"));
    // Read before any save, so this is the whole face, not yet cut: smaller than the collection
    // and without the collection's tag.
    const QByteArray face = file.readDecoded();
    EXPECT_FALSE(face.startsWith("ttcf"));
    EXPECT_LT(face.size(), collection);

    const QString text = QString::fromUtf8("中文测试");
    QByteArray hex;
    for (QChar c : text) {
        const int code = pdf->codeOfUnicode(c.unicode());
        EXPECT_EQ(code, program->glyphOfUnicode(c.unicode())) << int(c.unicode());
        hex += QByteArray::number(code, 16).rightJustified(4, '0');
    }
    Object fonts = Object::newDictionary(doc);
    fonts.set("F1", dict);
    Object resources = Object::newDictionary(doc);
    resources.set("Font", fonts);
    Object page = pageDictionary(doc, 0);
    page.set("Resources", resources);
    page.set("Contents", Object::newStream(doc, "BT /F1 24 Tf 10 100 Td <" + hex + "> Tj ET"));
    const QByteArray saved = saveToMemory(doc);
    EXPECT_TRUE(test::qpdfCheck(saved).ok);
    // Kilobytes, where the collection has megabytes (the kept numbers cost the glyphs' metrics).
    EXPECT_LT(saved.size(), 128 * 1024) << saved.size();
    // Length1 goes with Type 1 and TrueType programs and has no place on a FontFile3 stream.
    EXPECT_FALSE(objectByNumber(Document::openMemory(saved).document, file.objectNumber())
                     .contains("Length1"));

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("cjk.pdf"));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(saved);
    f.close();
    QProcess fontsTool;
    fontsTool.start(QStringLiteral("pdffonts"), {out});
    fontsTool.waitForFinished(60000);
    const QString listed = QString::fromUtf8(fontsTool.readAllStandardOutput());
    EXPECT_TRUE(listed.contains(QStringLiteral("CID Type 0C"))) << listed.toStdString();
    QProcess textTool;
    textTool.start(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
    textTool.waitForFinished(60000);
    EXPECT_EQ(QString::fromUtf8(textTool.readAllStandardOutput()).simplified(), text);
    // pdftotext can still give the right text from a damaged font, so its complaints are checked
    // apart from its output.
    EXPECT_TRUE(textTool.readAllStandardError().isEmpty());
    // The glyphs keep their numbers and draw in the cut program.
    OpenResult reopened = Document::openMemory(saved);
    ASSERT_TRUE(reopened.ok());
    auto loaded =
        PdfFont::load(reopened.document, objectByNumber(reopened.document, dict.objectNumber()));
    ASSERT_TRUE(loaded);
    // The reopened file is asked for the glyph numbers of the original collection's face.
    // Renumbering in the cut would make the codes on the page draw other glyphs or none.
    for (QChar c : text) {
        const int g = program->glyphOfUnicode(c.unicode());
        EXPECT_EQ(loaded->codeOfUnicode(c.unicode()), g);
        EXPECT_FALSE(glyphOutline(*loaded->program(), g, Matrix {}).bounds().isEmpty());
    }
}

TEST(EditFont, AnIdeographWhoseGlyphAlsoShowsItsCompatibilityTwinIsEncodedAndReadsBack)
{
    // WenQuanYi Micro Hei draws U+5317 and U+F963 with one glyph; the CMap made with the font
    // names the second.
    auto program = FontProgram::fromFontconfig("WenQuanYi Micro Hei", false, false, 134);
    // fontconfig may answer with another family, so the case is proved from the glyph numbers
    // themselves: the first character must be covered and share its glyph with the second.
    if (!program || program->glyphOfUnicode(U'\u5317') <= 0 ||
        program->glyphOfUnicode(U'\u5317') != program->glyphOfUnicode(U'\uF963'))
        GTEST_SKIP() << "no font draws both with one glyph";
    auto font = EditFont::fromProgram(program);
    Document doc = Document::createBlank();
    insertBlankPage(doc, 0, {0, 0, 300, 100});
    PdfFont* pdf = font->pdfFont(doc, 134);
    ASSERT_TRUE(pdf);
    QByteArray hex;
    // When two characters share a glyph, the way back from glyph to character can name just one of
    // them. The code must be found from the ordinary character all the same. The second ideograph
    // is there to complete the word.
    for (char32_t c : {U'\u5317', U'\u4EAC'}) {
        const int code = pdf->codeOfUnicode(c);
        EXPECT_EQ(code, program->glyphOfUnicode(c)) << int(c);
        hex += QByteArray::number(code, 16).rightJustified(4, '0');
    }
    Object fonts = Object::newDictionary(doc);
    fonts.set("F1", pdf->dictionary());
    Object resources = Object::newDictionary(doc);
    resources.set("Font", fonts);
    Object page = pageDictionary(doc, 0);
    page.set("Resources", resources);
    page.set("Contents", Object::newStream(doc, "BT /F1 24 Tf 10 30 Td <" + hex + "> Tj ET"));
    const QByteArray bytes = saveToMemory(doc);
    EXPECT_TRUE(test::qpdfCheck(bytes).ok) << test::qpdfCheck(bytes).output.toStdString();
    EXPECT_LT(bytes.size(), program->fontData().size() / 20);
    // The text has to come back as the ordinary ideographs. The compatibility twin looks the same
    // on the page but would not match in a search.
    EXPECT_TRUE(pdftotext(bytes).contains(QString::fromUtf8("北京")))
        << pdftotext(bytes).toStdString();
}

TEST(PdfFont, LoadedFontsMapUnicodeBackThroughTheirEncodingAndToUnicode)
{
    test::MiniPdf pdf;
    // Code 65 is given the glyph B over a WinAnsi base. Codes not listed in Differences keep their
    // WinAnsi meaning, so 0x80 is still the euro sign.
    const int differences = pdf.add("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding "
                                    "/Differences [65 /B] >>");
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding " +
        std::to_string(differences) + " 0 R >>");
    OpenResult open = Document::openMemory(pdf.bytes());
    ASSERT_TRUE(open.ok());
    auto loaded = PdfFont::load(open.document, objectByNumber(open.document, font));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->baseFont(), "Helvetica");
    EXPECT_FALSE(loaded->hasEmbeddedProgram());
    // An editing font made from a PDF font uses the codes of that font's encoding, not Unicode
    // values as one made from a program does. Hence U+20AC gives 0x80 here.
    auto edit = EditFont::fromPdfFont(loaded);
    EXPECT_EQ(edit->charCode(0xE9), 0xE9);    // é in WinAnsi
    EXPECT_EQ(edit->charCode(0x20AC), 0x80);  // €
    EXPECT_EQ(edit->charCode('B'), 'A');      // the Differences win over code 66
    EXPECT_EQ(edit->unicodeText(0x80), QString(QChar(0x20AC)));
    EXPECT_EQ(edit->width('A'), 667);  // the B of Helvetica
    EXPECT_GT(edit->glyph('A'), 0);
    EXPECT_FALSE(edit->mustEmbed());
    // The font is already in the document, so the very same object has to come back. A second
    // dictionary would be a needless copy.
    EXPECT_EQ(edit->pdfFont(open.document, 0), loaded.get());
}

TEST(FontManager, NamesCharactersAndTheClientHooks)
{
    FontManager manager;
    std::vector<std::string> asked;
    std::string skip;
    FontClient client;
    // Returning false declines the request and leaves the manager to its own search. The hook just
    // records which face names it was asked for.
    client.findSystemFont = [&](const SystemFontRequest& r, SystemFontResult&) {
        asked.push_back(r.face);
        return false;
    };
    // skip is captured by reference, so the test changes the answer later by assigning to it,
    // without registering the client again. While it is empty no named face is skipped.
    client.isSkippedFace = [&](const std::string& face) { return face == skip; };
    const int handle = manager.registerClient(client);
    // No client was registered under this handle, so nothing is returned even for a standard font
    // name.
    EXPECT_FALSE(manager.fontByName(handle + 1, "Helvetica", 0, 0, 0));

    auto bold = manager.fontByName(handle, "Helvetica", kFontStyleBold, 0, 0);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->program()->family(), "Helvetica-Bold");
    // The client gets the plain face name, without the bold style joined to it, and gets it once.
    // The name Helvetica-Bold arises later, in the choice of the standard font.
    EXPECT_EQ(asked, std::vector<std::string> {"Helvetica"});

    auto arabic = manager.fontByChar(handle, 0x0628, 0, 0);
    ASSERT_TRUE(arabic);
    EXPECT_GT(arabic->glyph(0x0628), 0);
    // The face that has just served is now refused. The manager has to ask the hook again and take
    // another one, even if it remembers its earlier answer.
    skip = arabic->program()->family();
    auto other = manager.fontByChar(handle, 0x0628, 0, 0);
    ASSERT_TRUE(other);
    EXPECT_NE(other->program()->family(), skip);

    // A letter for a preferred face that is not installed comes from the TrueType or OpenType
    // face fontconfig names in its place (fc-match's answer for the name), one font for its
    // letters; else, and for an unknown name, from the user's sans-serif.
    const auto fcMatch = [](const char* name, const char* what) {
        QProcess match;
        match.start(QStringLiteral("fc-match"),
            {QStringLiteral("-f"), QString::fromLatin1(what), QString::fromLatin1(name)});
        match.waitForFinished();
        return match.readAllStandardOutput().toStdString();
    };
    skip.clear();
    const std::string sans = FontProgram::userSansSerif(U"v", false, false)->family();
    for (const char* face : {"Arial", "Helvetica", "No Such Family Here"}) {
        manager.setPreferredFace(face);
        auto v = manager.fontByChar(handle, U'v', 0, 0);
        ASSERT_TRUE(v) << face;
        EXPECT_GT(v->glyph(U'v'), 0) << face;
        const std::string named = fcMatch(face, "%{family[0]}");
        // The named face is expected if the name is a known one, its family is not already the
        // sans-serif's, and its format is TrueType or CFF. A Type 1 face, for example, is passed
        // over for the sans-serif.
        if (std::string(face) != "No Such Family Here" && named != sans &&
            (fcMatch(face, "%{fontformat}") == "TrueType" ||
                fcMatch(face, "%{fontformat}") == "CFF")) {
            EXPECT_EQ(v->program()->family(), named) << face;
            // Pointers are compared: v and w must come from the same editing font, or typing a
            // word could make a new font for each letter.
            EXPECT_EQ(manager.fontByChar(handle, U'w', 0, 0), v) << face;
        } else {
            EXPECT_EQ(v->program()->family(), sans) << face;
        }
    }
    manager.setPreferredFace({});

    // One font program is one editing font while someone holds it.
    auto p = FontProgram::base14("Courier");
    EXPECT_EQ(manager.fontForProgram(handle, p), manager.fontForProgram(handle, p));
}

// The face for letters a run's font lacks follows the run's family and class: a TeX font's
// Latin Modern face with the style its name says, else the generic family of the run's class
// (its descriptor's Serif and FixedPitch flags, or the words of its name). A row whose face is
// not installed is skipped.
TEST(FontManager, LettersAFontLacksComeFromAFaceOfItsFamilyAndClass)
{
    // One run's font, by its name and descriptor flags, with the family and style to expect for
    // the letters it lacks. In the flags 1 is FixedPitch and 2 is Serif.
    struct Row {
        const char* name;
        int flags;
        const char* family;  // standInFamily's answer
        bool bold;
        bool italic;
    };
    // A TeX name counts for more than the flags: CMBX12 has no Serif bit and still gives the roman
    // face. The six letters and plus sign of a subset are ignored. Xyzzy-TimesRoman has no Serif
    // bit either, and gets serif from the words of its name.
    const Row rows[] = {{"NVPWDB+CMR10", 4, "LM Roman 10", false, false},
        {"CMBX12", 4, "LM Roman 10", true, false}, {"CMTI10", 4, "LM Roman 10", false, true},
        {"CMTT10", 5, "LM Mono 10", false, false}, {"CMSS10", 32, "LM Sans 10", false, false},
        {"SFRM1000", 4, "LM Roman 10", false, false},
        {"ABCDEF+Xyzzy", 2 | 32, "serif", false, false},
        {"ABCDEF+Xyzzy-Bold", 1 | 32, "monospace", true, false},
        {"Xyzzy-TimesRoman", 32, "serif", false, false},
        {"Plugh Sans", 32, "sans-serif", false, false}};
    const auto fc = [](const QStringList& args) {
        QProcess tool;
        tool.start(args.front(), args.mid(1));
        tool.waitForFinished();
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    };
    FontManager manager;
    // A client without hooks: the manager has no one to ask and has to find the faces by itself.
    const int handle = manager.registerClient(FontClient {});
    for (const Row& row : rows) {
        const QString family = QString::fromLatin1(row.family);
        const bool generic = !family.startsWith(QStringLiteral("LM "));
        QString wanted;  // the file the face comes from
        if (generic) {
            wanted =
                fc({QStringLiteral("fc-match"), QStringLiteral("-f"), QStringLiteral("%{file}"),
                    family + (row.bold ? QStringLiteral(":bold") : QString())});
            // A generic family fontconfig answers with a face of another class (a bare machine).
            const QString answered = fc({QStringLiteral("fc-match"), QStringLiteral("-f"),
                QStringLiteral("%{family[0]}"), family});
            const char* word = family == QStringLiteral("serif") ? "Serif"
                : family == QStringLiteral("monospace")          ? "Mono"
                                                                 : "Sans";
            // The answer must carry the word of its class in its name. "DejaVu Sans Mono" contains
            // "Sans" but is monospaced, so for sans-serif the word Mono rules it out.
            if (!answered.contains(QLatin1String(word)) ||
                (family == QStringLiteral("sans-serif") &&
                    answered.contains(QStringLiteral("Mono"))))
                continue;
        } else if (fc({QStringLiteral("fc-list"), QStringLiteral(":family=") + family}).isEmpty()) {
            continue;
        }
        // The run's own style is asked for; a TeX name adds the style it says.
        bool bold = generic && row.bold;
        bool italic = generic && row.italic;
        EXPECT_EQ(standInFamily(row.name, row.flags, bold, italic), row.family) << row.name;
        EXPECT_EQ(bold, row.bold) << row.name;
        EXPECT_EQ(italic, row.italic) << row.name;

        manager.setPreferredFace(row.name, row.flags);
        const int style = (row.bold ? kFontStyleBold : 0) | (row.italic ? kFontStyleItalic : 0);
        auto v = manager.fontByChar(handle, U'v', style, 0);
        ASSERT_TRUE(v) << row.name;
        EXPECT_GT(v->glyph(U'v'), 0) << row.name;
        EXPECT_EQ(v->program()->isBold(), row.bold) << row.name;
        EXPECT_EQ(v->program()->isItalic(), row.italic) << row.name;
        if (generic) {
            // The family is compared for single .ttf and .otf files. For another kind of file,
            // such as a collection, the manager may choose differently, and the glyph and style
            // checks above are enough.
            if (wanted.endsWith(QStringLiteral(".ttf")) || wanted.endsWith(QStringLiteral(".otf")))
                EXPECT_EQ(v->program()->family(),
                    fc({QStringLiteral("fc-match"), QStringLiteral("-f"),
                           QStringLiteral("%{family[0]}"),
                           family + (row.bold ? QStringLiteral(":bold") : QString())})
                        .toStdString())
                    << row.name;
        } else {
            // The program reports the family spelled out where the request used the short LM form,
            // so the start of the name is compared. rfind with position 0 looks there and nowhere
            // else.
            EXPECT_EQ(v->program()->family().rfind("Latin Modern", 0), 0u)
                << row.name << " " << v->program()->family();
        }
    }
    manager.setPreferredFace({});
}

TEST(Shaper, ArabicLettersShapeToTheirFormsAndLigaturesTakeTheNextLetterIn)
{
    auto font = EditFont::fromProgram(FontProgram::builtinNoto(0x0628));
    ASSERT_TRUE(font);
    Shaper shaper;
    {
        std::vector<std::uint32_t> g;
        std::vector<int> n;
        // Without a selected font shape() has to refuse, not fail on a missing face.
        EXPECT_FALSE(shaper.shape(QStringLiteral("x"), g, n));
    }
    ASSERT_TRUE(shaper.select(font.get()));
    // counts has one entry per character of the text, the number of glyphs it gives. forms has one
    // per glyph, as the code of the joined shape it draws.
    struct Case {
        QString text;
        std::vector<int> counts;
        std::vector<int> forms;  // the code each glyph shows
    };
    // Three joining letters take the initial, medial and final form, in the order of the text. The
    // hamza joins on neither side, so the letters around it stand in their isolated form, and so
    // does one after a Latin letter.
    const std::vector<Case> cases = {
        {QString::fromUtf16(u"ببب"), {1, 1, 1}, {0xFE91, 0xFE92, 0xFE90}},
        {QString::fromUtf16(u"بءب"), {1, 1, 1}, {0xFE8F, 0xFE80, 0xFE8F}},
        {QString::fromUtf16(u"aب"), {1, 1}, {'a', 0xFE8F}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> glyphs;
        std::vector<int> counts;
        ASSERT_TRUE(shaper.shape(c.text, glyphs, counts));
        EXPECT_EQ(counts, c.counts) << c.text.toStdString();
        std::vector<int> forms;
        // Glyph numbers differ from font to font, so each is turned back into the character code
        // that the font's own table gives it.
        for (std::uint32_t g : glyphs)
            forms.push_back(font->cachedCodeOfGlyph(int(g)));
        if (c.text.startsWith(u'a'))
            forms[0] = 'a';  // Latin is not in the Arabic font
        EXPECT_EQ(forms, c.forms) << c.text.toStdString();
    }

    // DejaVu Sans draws lam-alef as one glyph, the one its cmap gives U+FEFB.
    auto dejavu =
        EditFont::fromProgram(FontProgram::fromFontconfig("DejaVu Sans", false, false, 178));
    ASSERT_TRUE(dejavu);
    // Selecting again replaces the Arabic font in the same shaper. Nothing of the first font may
    // carry over into the glyph numbers below.
    ASSERT_TRUE(shaper.select(dejavu.get()));
    std::vector<std::uint32_t> glyphs;
    std::vector<int> counts;
    ASSERT_TRUE(shaper.shape(QString::fromUtf16(u"لا"), glyphs, counts));
    // Two characters give one glyph: the lam is credited with it and the alef with 0. The counts
    // still add up to the number of glyphs, so a caller can step through text and glyphs together.
    EXPECT_EQ(counts, (std::vector<int> {1, 0}));
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(dejavu->cachedCodeOfGlyph(int(glyphs[0])), 0xFEFB);
}

}  // namespace
