// Edit content as content-stream text and as page objects, on the fonts of a document open in
// the program: the operators of plain and rich edits, decoration lines, selections, the font
// cache, text and band objects, and pages showing them that qpdf accepts and other renderers
// draw as we do.
#include "interop.h"
#include "program_fixture.h"

#include "document_fonts.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/font.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "richtext/edit.h"
#include "richtext/edit_appstream.h"
#include "richtext/edit_pageobjects.h"
#include "table_fontmap.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace {

using qx::richtext::test::DocumentFontsTest;
using qx::richtext::test::EditPiece;
using qx::richtext::test::EditPtr;
using qx::richtext::test::MakeTestEdit;
using qx::test::ProgramFixture;

// Builds small edits on the fonts of an open document and compares what the writers make of them
// with the layout of the edit itself. The same kind of edit goes two ways: into operator text,
// checked by patterns and counts, or into page objects, checked field by field. Expected positions
// are mostly read from the edit's word iterator plus the offset passed in, so they don't depend on
// fixed font metrics. Two tests carry the result on into a saved file, which qpdf and other
// renderers then read. The fixture's tests share one font map and two font indexes, which the
// suite set-up must find first.
QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". Operators are passed with their leading space and line end where a bare letter
// could also match inside other text.
int count(const std::string& text, const char* what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The size is fixed at 12, which the expected " 12 Tf" and the kerning values below rely on.
// Colours have red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
CFVT_WordProps props(int font, std::int32_t color = 0, int style = 0)
{
    CFVT_WordProps p;
    p.nFontIndex = font;
    p.fFontSize = 12;
    p.dwWordColor = color;
    p.nWordStyle = style;
    return p;
}

class AppStream : public DocumentFontsTest {
protected:
    // The base set-up runs first, before any font is looked up by name. The two indexes must
    // differ: if both names led to one font, runs meant to change font would merge and the counts
    // of operators and objects would be wrong.
    static void SetUpTestSuite()
    {
        DocumentFontsTest::SetUpTestSuite();
        dejavu = fontIndex("DejaVu Sans");
        serif = fontIndex("DejaVu Serif");
        ASSERT_GE(dejavu, 0);
        ASSERT_GE(serif, 0);
        ASSERT_NE(serif, dejavu);
    }

    // The rectangle is given as left, right, bottom, top, so the edit is 260 wide and 120 high.
    // The text has no properties of its own and takes the font and size of the edit.
    static EditPtr plain(const char* text)
    {
        EditPtr e = MakeTestEdit(map, dejavu, VT_Rect(0, 260, 0, 120), 12, false);
        e->SetText(Q(text), 1, nullptr, nullptr, 0);
        return e;
    }
    // Each piece brings its own properties, so a change of font, colour or style between pieces
    // can start a new run.
    static EditPtr rich(const std::vector<EditPiece>& pieces)
    {
        return MakeTestEdit(map, dejavu, VT_Rect(0, 260, 0, 120), 12, true, pieces);
    }
    // The resource name is what the Tf operator refers to. Tests ask the map for it instead of
    // spelling it out.
    static std::string name(int font)
    {
        std::string n;
        map->GetFontResourceName(n, font);
        return n;
    }

    // Stays -1 until the suite set-up has run, which is not a valid index.
    inline static int dejavu = -1;
    inline static int serif = -1;
};

// Runs a saved file through qpdf --check and the other renderers.
void checkFile(const QString& path, int page)
{
    QProcess qpdf;
    qpdf.start(Q("qpdf"), {Q("--check"), path});
    // False if qpdf could not be started as well as if it ran for over 60 seconds, so this check
    // needs qpdf to be installed.
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    // qpdf also exits with a code other than 0 when it has only warnings, so a file that it merely
    // repairs fails here.
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, page, 72)) {
        // Results of gs are left out, and a renderer that did not run is passed over so that the
        // test still works on a machine without it.
        if (r.tool == Q("gs") || !r.ran)
            continue;
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST(AppStreamOperators, WritersFormatTheirOperands)
{
    EXPECT_EQ(WriteFontOperator("FXF0", 12.5f), "/FXF0 12.5 Tf\n");
    // An empty font name or a size of 0 gives no operator at all, not one with a missing operand.
    EXPECT_EQ(WriteFontOperator("", 12), "");
    EXPECT_EQ(WriteFontOperator("FXF0", 0), "");
    // Brackets and backslashes are escaped in a literal string. With 1 as the second argument the
    // bytes are written as hex digits instead, as the next case shows.
    EXPECT_EQ(WriteTextShowOperator(QByteArray("a(b)\\", 5), 0), "(a\\(b\\)\\\\) Tj\n");
    EXPECT_EQ(WriteTextShowOperator(QByteArray("\x01\xAB", 2), 1), "<01AB> Tj\n");
    EXPECT_EQ(WriteFillColorOperator(0xFF0000), " 0 0 1 rg\n");
    // The low byte is red: 0x80 is 128, and 128 / 255 gives 0.501961.
    EXPECT_EQ(WriteFillColorOperator(0x000080), " 0.501961 0 0 rg\n");
    // The band becomes a stroked line along its middle: its height 5 - 4 gives the width 1, and (4
    // + 5) / 2 gives y 4.5. The last argument is compared with the colour, and when they are equal
    // no RG is written; in the next case they differ and RG comes first.
    EXPECT_EQ(WriteDecorationLine(VT_Rect(10, 30, 4, 5), 0xFF, 0xFF),
        "1.000000 w\n10.000000 4.500000 m\n30.000000 4.500000 l\nS\n");
    EXPECT_EQ(
        WriteDecorationLine(VT_Rect(10, 30, 4, 5), 0xFF, 0x1FE).substr(0, 11), " 1 0 0 RG\n1");
}

TEST_F(AppStream, PlainEditPrefixRunsAndPositions)
{
    struct Case {
        float scale;
        float space;
        const char* prefix;
    } cases[] = {
        {100, 0, ""}, {90, 0, "90 Tz\n"}, {100, 1.5f, "1.5 Tc\n"}, {90, 2, "90 Tz\n2 Tc\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        EditPtr e = plain("abc");
        e->SetHorzScale(c.scale, false);
        e->SetCharSpace(c.space, false);
        e->Paint();
        const std::string out = GetEditAppStream(e.get(), {0, 0}, nullptr, 1, 0, nullptr);
        // Anchored at both ends, so the three characters must come out as one run: the prefix, one
        // Td, one Tf, one Tj and nothing else. The shown string may be literal or hex, depending
        // on the font.
        const QRegularExpression form(Q("^") + QRegularExpression::escape(Q(c.prefix)) +
            Q("[-0-9.]+ [-0-9.]+ Td\n/") + QString::fromStdString(name(dejavu)) +
            Q(" 12 Tf\n[(<][^\n]*[)>] Tj\n$"));
        EXPECT_TRUE(form.match(QString::fromStdString(out)).hasMatch()) << out;
    }

    // Non-continuous: every character placed and shown by itself; a password shows its sub-word
    // at the real text's places.
    EditPtr e = plain("abc");
    const std::string each = GetEditAppStream(e.get(), {0, 0}, nullptr, 0, 0, nullptr);
    EXPECT_EQ(count(each, " Td\n"), 3);
    EXPECT_EQ(count(each, " Tj\n"), 3);
    const std::string hidden = GetEditAppStream(e.get(), {0, 0}, nullptr, 0, u'*', nullptr);
    CPDF_Font* font = map->GetPDFFontObject(dejavu, Q("*"), 0);
    ASSERT_NE(font, nullptr);
    // Built with the same encoder and the same string form as the stream, so the comparison holds
    // whatever codes the font gives to the star.
    const std::string star =
        WriteTextShowOperator(EncodeRunChars(Q("*"), font), map->FontNeedsEmbedding(dejavu));
    EXPECT_EQ(count(hidden, star.c_str()), 3);
    // Keeps only the Td lines, so two streams can be compared by position while their shown
    // characters differ.
    auto moves = [](const std::string& s) {
        std::string out;
        for (const QString& line : QString::fromStdString(s).split(u'\n'))
            if (line.endsWith(Q(" Td")))
                out += line.toStdString() + "|";
        return out;
    };
    EXPECT_EQ(moves(hidden), moves(each));
}

TEST_F(AppStream, RichEditColoursFontsAndTheFontCache)
{
    CFX_Edit_FontCache cache;
    EditPtr black = rich({{"ab", props(dejavu)}, {"cd", props(serif)}});
    const std::string out = GetRichEditAppStream(black.get(), {0, 0}, nullptr, 1, 0, &cache);
    // Black is the colour a content stream starts with, so black text writes no rg.
    EXPECT_EQ(count(out, " rg\n"), 0) << out;
    EXPECT_EQ(count(out, " Tj\n"), 2) << out;
    EXPECT_EQ(count(out, " Tz\n") + count(out, " Tc\n"), 0);
    // Checks the order: the first run is shown, then the font changes, then the second run is
    // shown. A Tf written too early would draw "ab" in the wrong font.
    const std::size_t first = out.find(" Tj\n");
    const std::size_t serifFont = out.find("/" + name(serif) + " 12 Tf\n");
    ASSERT_NE(serifFont, std::string::npos) << out;
    EXPECT_LT(first, serifFont);
    EXPECT_LT(serifFont, out.rfind(" Tj\n"));
    // One entry per font in the order of first use, with the resource name beside it. A caller
    // needs both to fill the Font resources of a page.
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].first, map->GetPDFFontObject(dejavu, {}, 0));
    EXPECT_EQ(cache[0].second, name(dejavu));
    EXPECT_EQ(cache[1].second, name(serif));
    EXPECT_EQ(name(serif), "FXF" + std::to_string(serif));

    EditPtr blue = rich({{"ab", props(dejavu, 0xFF0000)}});
    const std::string b = GetRichEditAppStream(blue.get(), {0, 0}, nullptr, 1, 0, nullptr);
    // The colour must be set before the text is shown. If rg were missing, find would return npos,
    // the largest value, and the comparison would fail as well.
    EXPECT_LT(b.find(" 0 0 1 rg\n"), b.find(" Tj\n")) << b;

    // Non-continuous: a Td before every character's own Tj.
    const std::string each = GetRichEditAppStream(blue.get(), {0, 0}, nullptr, 0, 0, nullptr);
    EXPECT_EQ(count(each, " Tj\n"), 2);
    EXPECT_EQ(count(each, " Td\n"), 2);
}

TEST_F(AppStream, AnUnderlinedWordThenAPlainOneGiveOneLine)
{
    // Only the first word has the underline and the red, so a second line would mean that the
    // style ran on into "cd".
    EditPtr e = rich({{"ab", props(dejavu, 0xFF, kVT_StyleUnderline)}, {"cd", props(dejavu)}});
    const std::string out = GetRichEditAppStream(e.get(), {5, 7}, nullptr, 1, 0, nullptr);
    EXPECT_EQ(count(out, " w\n"), 1) << out;
    EXPECT_EQ(count(out, "S\n"), 1);
    EXPECT_NE(out.find(" 1 0 0 RG\n"), std::string::npos);

    // The line is as wide as the band of the underlined words is high, moved by the offset.
    IFX_Edit_Iterator* it = e->GetIterator();
    // Word 0 of the first line starts the underlined run, so its x is where the line must begin.
    it->SetAt({0, 0, 0});
    CFVT_WordData a;
    ASSERT_TRUE(it->GetWord(a));
    const CFX_FloatRect band = GetUnderlineRect(a);
    const QRegularExpression line(Q("([0-9.]+) w\n([0-9.]+) ([0-9.]+) m\n"));
    const QRegularExpressionMatch m = line.match(QString::fromStdString(out));
    ASSERT_TRUE(m.hasMatch()) << out;
    EXPECT_NEAR(m.captured(1).toFloat(), band.y1 - band.y0, 1e-5);
    EXPECT_NEAR(m.captured(2).toFloat(), a.ptWord.x + 5, 1e-4);
    // The stroke runs along the middle of the band. A band from 2 to 3, for example, would give
    // 2.5, or 9.5 after the offset of 7.
    EXPECT_NEAR(m.captured(3).toFloat(), (band.y0 + band.y1) / 2 + 7, 1e-4);
}

TEST_F(AppStream, SelectionRectanglesTakeTheWholeOffset)
{
    EditPtr e = plain("ab");
    // A missing range and a range whose ends are equal both count as no selection. A null range
    // here does not mean the whole text.
    EXPECT_EQ(GetEditSelAppStream(e.get(), {0, 0}, nullptr), "");
    const CFVT_WordRange none(CFVT_WordPlace(0, 0, 0), CFVT_WordPlace(0, 0, 0));
    EXPECT_EQ(GetEditSelAppStream(e.get(), {0, 0}, &none), "");
    const CFVT_WordRange all = e->GetWholeWordRange();
    // Takes x, y, width and height of the first rectangle only; the count below covers the rest.
    const QRegularExpression rect(Q("^([-0-9.]+) ([-0-9.]+) ([0-9.]+) ([0-9.]+) re\nf\n"));
    const QRegularExpressionMatch at0 =
        rect.match(QString::fromStdString(GetEditSelAppStream(e.get(), {0, 0}, &all)));
    const std::string moved = GetEditSelAppStream(e.get(), {5, 7}, &all);
    const QRegularExpressionMatch at1 = rect.match(QString::fromStdString(moved));
    ASSERT_TRUE(at0.hasMatch());
    ASSERT_TRUE(at1.hasMatch());
    // One rectangle for each of the two characters.
    EXPECT_EQ(count(moved, " re\nf\n"), 2);
    // The difference between the two streams leaves out where the layout put the text, so only the
    // offsets 5 and 7 remain.
    EXPECT_NEAR(at1.captured(1).toFloat() - at0.captured(1).toFloat(), 5, 1e-4);
    EXPECT_NEAR(at1.captured(2).toFloat() - at0.captured(2).toFloat(), 7, 1e-4);
    EXPECT_GT(at0.captured(3).toFloat(), 0);
    EXPECT_GT(at0.captured(4).toFloat(), 0);
}

// A font map that has no PDF fonts: runs are placed, nothing is shown.
TEST(AppStreamOperators, ARunWithoutAFontWritesNothing)
{
    qx::richtext::test::TableFontMap table;
    for (bool isRich : {false, true}) {
        SCOPED_TRACE(isRich);
        // The deleter is passed in because the edit comes from a factory and has to go back to its
        // matching function.
        EditPtr e(IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
        e->SetFontMap(&table, 0);
        e->SetPlateRect(VT_Rect(0, 200, 0, 100), false, 0);
        e->SetFontSize(12, false);
        e->SetRichText(isRich, false);
        e->Initialize();
        CFVT_WordProps p = props(0);
        // Only the rich edit gets word properties. The plain one passes null and uses the font and
        // size set above.
        e->InsertText(Q("ab"), 1, nullptr, isRich ? &p : nullptr, true, 1, 0);
        const std::string out = isRich
            ? GetRichEditAppStream(e.get(), {0, 0}, nullptr, 1, 0, nullptr)
            : GetEditAppStream(e.get(), {0, 0}, nullptr, 1, 0, nullptr);
        // The position is still written, so a missing font shows up as absent text while the walk
        // over the runs goes on.
        EXPECT_NE(out.find(" Td\n"), std::string::npos) << out;
        EXPECT_EQ(out.find(" Tj\n"), std::string::npos) << out;
    }
}

// The appearance text of a rich edit as the content of a page: the saved file passes qpdf and
// draws in other renderers as in ours.
TEST_F(AppStream, APageShowingTheTextChecksAndRendersAlike)
{
    // Red and blue are chosen for the pixel counts further down. The black underlined word in
    // between adds a line to the stream without adding to either count.
    EditPtr e = rich({{"Bold ", props(dejavu, 0x0000FF, kVT_StyleBold)},
        {"under ", props(dejavu, 0, kVT_StyleUnderline)}, {"serif", props(serif, 0xFF0000)}});
    CFX_Edit_FontCache cache;
    const std::string text = GetRichEditAppStream(e.get(), {20, 100}, nullptr, 1, 0, &cache);
    // With an empty cache the loop below would add no fonts, and the names used in the text would
    // lead nowhere.
    ASSERT_FALSE(cache.empty());
    const qx::pdfcore::Document doc = *map->GetDocument();
    qx::pdfcore::Object page = qx::pdfcore::pageDictionary(doc, 0);
    qx::pdfcore::Object resources = page.get("Resources");
    ASSERT_TRUE(resources.isDictionary());
    qx::pdfcore::Object fonts = resources.get("Font");
    // A page may come without a Font dictionary, so one is added to its resources. An existing one
    // is kept, with the fonts the page already uses.
    if (!fonts.isDictionary()) {
        fonts = qx::pdfcore::Object::newDictionary(doc);
        resources.set("Font", fonts);
    }
    for (const auto& [font, resource] : cache)
        fonts.set(resource, font->dictionary());
    // The text operators need BT and ET around them, which the page content has to supply. The q
    // and Q keep colour and line width from leaking into whatever is drawn afterwards.
    const std::string content = "q BT\n" + text + "ET Q\n";
    qx::pdfcore::Object stream =
        qx::pdfcore::Object::newStream(doc, QByteArray(content.data(), qsizetype(content.size())));
    qx::pdfcore::Object contents = qx::pdfcore::Object::newArray(doc);
    // The old content stays first in the array, so the new text is painted over it.
    contents.append(page.get("Contents"));
    contents.append(stream);
    page.set("Contents", contents);
    const QString path = program->Folder() + Q("/appearance.pdf");
    qx::pdfcore::saveToFile(doc, path);

    // The words show in their colours below the page's own lines (image rows grow downwards).
    const QImage ours = qx::test::renderOurs(path, 0, 72);
    ASSERT_FALSE(ours.isNull());
    int red = 0, blue = 0;
    for (int y = 150; y < 215; ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QColor c = ours.pixelColor(x, y);
            // A comparison counts as 0 or 1. The wide limits let in the softened pixels at glyph
            // edges but leave out black, white and grey.
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            blue += c.blue() > 180 && c.red() < 90 && c.green() < 90;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    checkFile(path, 0);
}

TEST_F(AppStream, RichRunsBecomeTextObjects)
{
    CFVT_WordProps bold = props(dejavu, 0x0000FF);
    // Together these two values lead to render mode 2, fill and stroke, with a line width of 12 /
    // 35, about 0.343.
    bold.nProperty14 = 11;
    bold.fCarriedValue = 12 / 35.0f;
    CFVT_WordProps half = props(serif);
    half.fHorzScale = 50;
    CFVT_WordProps faint = props(dejavu, 0xFF0000);
    faint.wAlpha = 128;
    CFVT_WordProps spaced = props(dejavu);
    spaced.fExtraSpace = 3;
    // Seven pieces give five objects: "ab" and "cd" have equal properties and join, and the extra
    // space of "l" is handled inside the object of "k".
    EditPtr e = rich({{"ab", props(dejavu)}, {"cd", props(dejavu)}, {"ef", bold}, {"gh", half},
        {"ij", faint}, {"k", props(dejavu)}, {"l", spaced}});
    qx::pdfcore::PageObjectList list;
    std::vector<CPDF_TextObject*> texts;
    std::vector<CPDF_PathObject*> paths;
    // The index of the last object inserted; new ones go after it. Starting from -1 puts the first
    // at 0, and five objects leave it at 4.
    int at = -1;
    GenerateParagraphPageObjects(list, e.get(), {10, 20}, nullptr, texts, at, paths);
    ASSERT_EQ(texts.size(), 5u);  // abcd, ef, gh, ij, kl
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(at, 4);
    EXPECT_TRUE(paths.empty());
    // One row per object in the order of the text. Half the horizontal scale appears as 0.5 in the
    // matrix, and the alpha of 128 as 128 / 255, about 0.502.
    struct Expect {
        int renderMode;
        float lineWidth;
        float xScale;
        float alpha;
        std::size_t pieces;
    } expected[] = {{0, 0, 1, 1, 1}, {2, 12 / 35.0f, 1, 1, 1}, {0, 0, 0.5f, 1, 1},
        {0, 0, 1, 128 / 255.0f, 1}, {0, 0, 1, 1, 3}};
    IFX_Edit_Iterator* it = e->GetIterator();
    it->SetAt({0, 0, 0});
    CFVT_WordData first;
    ASSERT_TRUE(it->GetWord(first));
    EXPECT_FLOAT_EQ(texts[0]->textMatrix.e, first.ptWord.x + 10);
    EXPECT_FLOAT_EQ(texts[0]->textMatrix.f, first.ptWord.y + 20);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const CPDF_TextObject& t = *texts[i];
        EXPECT_EQ(t.text.renderMode, expected[i].renderMode);
        // The width matters only where the outline is stroked, so the other objects are not held
        // to a value.
        if (expected[i].lineWidth > 0) {
            EXPECT_FLOAT_EQ(t.graph.lineWidth, expected[i].lineWidth);
        }
        EXPECT_FLOAT_EQ(t.textMatrix.a, expected[i].xScale);
        EXPECT_NEAR(t.general.fillAlpha, expected[i].alpha, 1e-6);
        // Transparency needs an extended graphics state, so only the faint run has one.
        EXPECT_EQ(t.general.extGStates.size(), expected[i].alpha < 1 ? 1u : 0u);
        // The last object has three pieces: "k", an adjustment and "l".
        EXPECT_EQ(t.pieces.size(), expected[i].pieces);
        EXPECT_FALSE(t.chars.empty());
    }
    EXPECT_EQ(texts[0]->chars.size(), 4u);
    EXPECT_EQ(texts[1]->color.fill.components, std::vector<float>({1, 0, 0}));
    // The extra space of l shifts it by a kerning of -3 * 1000 / 12 before it.
    ASSERT_EQ(texts[4]->pieces.size(), 3u);
    EXPECT_TRUE(texts[4]->pieces[1].isAdjustment);
    EXPECT_FLOAT_EQ(texts[4]->pieces[1].adjustment, -250);
}

TEST_F(AppStream, LongRunsAreSplitAt512Characters)
{
    // The very wide plate, with multiple lines and automatic return switched off, keeps all 600
    // characters on one line. A line break would split the run as well and hide the limit under
    // test.
    EditPtr e = MakeTestEdit(map, dejavu, VT_Rect(0, 100000, 0, 120), 12, true);
    e->SetMultiLine(false, false);
    e->SetAutoReturn(false, true);
    const CFVT_WordProps p = props(dejavu);
    e->InsertText(QString(600, u'a'), 1, nullptr, &p, true, 1, 0);
    qx::pdfcore::PageObjectList list;
    std::vector<CPDF_TextObject*> texts;
    std::vector<CPDF_PathObject*> paths;
    int at = -1;
    GenerateParagraphPageObjects(list, e.get(), {0, 0}, nullptr, texts, at, paths);
    // 600 characters are cut into 512 and the remaining 88.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->chars.size(), 512u);
    EXPECT_EQ(texts[1]->chars.size(), 88u);
}

TEST_F(AppStream, BandsAndPlainRunsBecomeObjects)
{
    // "ab" and "cd" touch but differ in colour, so their underlines cannot share a band. "ef" has
    // no decoration and gets none.
    EditPtr e = rich({{"ab", props(dejavu, 0xFF, kVT_StyleUnderline)},
        {"cd", props(dejavu, 0xFF0000, kVT_StyleUnderline)}, {"ef", props(dejavu)},
        {"gh", props(dejavu, 0, kVT_StyleStrikeOut)}});
    qx::pdfcore::PageObjectList list;
    std::vector<CPDF_TextObject*> texts;
    std::vector<CPDF_PathObject*> paths;
    int at = -1;
    GenerateParagraphPageObjects(list, e.get(), {0, 0}, nullptr, texts, at, paths);
    // One band per colour of underline in that colour, the strike-out band last.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0]->color.fill.components, std::vector<float>({1, 0, 0}));
    EXPECT_EQ(paths[1]->color.fill.components, std::vector<float>({0, 0, 1}));
    // As page objects the bands are filled rectangles, unlike the stroked lines of the stream
    // text.
    EXPECT_EQ(paths[0]->fill, CPDF_PathObject::EvenOdd);
    EXPECT_FALSE(paths[0]->stroke);
    IFX_Edit_Iterator* it = e->GetIterator();
    it->SetAt({0, 0, 0});
    CFVT_WordData a;
    ASSERT_TRUE(it->GetWord(a));
    const CFX_FloatRect band = GetUnderlineRect(a);
    // The first segment holds the corner in p[0] and the size in p[1], so p[1].y is a height, not
    // a coordinate.
    EXPECT_FLOAT_EQ(paths[0]->path.segments[0].p[0].x, band.x0);
    EXPECT_FLOAT_EQ(paths[0]->path.segments[0].p[1].y, band.y1 - band.y0);

    // A plain edit: one object per line of one font; a range stops the walk.
    EditPtr p = plain("abc\rdef");
    std::vector<CPDF_PageObject*> out;
    qx::pdfcore::PageObjectList plainList;
    GenerateEditPageObjects(plainList, p.get(), {0, 0}, nullptr, 0xFF00FF00, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(static_cast<CPDF_TextObject*>(out[0])->color.fill.components,
        std::vector<float>({0, 1, 0}));
    // The range ends after the first character, so the second line is not reached.
    const CFVT_WordRange firstWord(CFVT_WordPlace(0, 0, -1), CFVT_WordPlace(0, 0, 0));
    GenerateEditPageObjects(plainList, p.get(), {0, 0}, &firstWord, 0xFF000000, out);
    // The vector held two objects before the call, so a size of 1 shows that it is emptied first.
    // The list itself keeps growing.
    EXPECT_EQ(out.size(), 1u);
    AddEditWordRectObjects(plainList, p.get(), {0, 0}, nullptr, 0xFF000000);
    // Three text objects from the two calls above, then one rectangle for each of the six letters;
    // the line break has none.
    EXPECT_EQ(plainList.count(), 3 + 6);
}

// Page objects of a rich edit written into page 2 of a document open in the program: the saved
// file passes qpdf, reads back with the objects and renders alike elsewhere.
TEST(AppStreamPage, ObjectsWrittenIntoAPage)
{
    ProgramFixture two;
    ASSERT_TRUE(two.OpenPdf(2));
    IPDE_PEDocument* doc = two.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    CPWL_FontMap* fonts = two.Host()->GetFontMap(doc->GetPDFDocument());
    ASSERT_NE(fonts, nullptr);
    const int sans = fonts->GetFontIndex("DejaVu Sans", 0, 0, 1, 0, 0);
    EditPtr e = MakeTestEdit(fonts, sans, VT_Rect(0, 260, 0, 120), 12, true);
    CFVT_WordProps red = props(sans, 0x0000FF, kVT_StyleUnderline);
    CFVT_WordProps bold = props(sans);
    bold.nProperty14 = 11;
    bold.fCarriedValue = 12 / 35.0f;
    e->InsertText(Q("Red "), 1, nullptr, &red, true, 1, 0);
    e->InsertText(Q("bold"), 1, nullptr, &bold, true, 1, 0);

    const qx::pdfcore::Document pdf = *fonts->GetDocument();
    // Pages are counted from 0, so 1 is the second page.
    qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf, 1);
    const int before = list.count();
    std::vector<CPDF_TextObject*> texts;
    std::vector<CPDF_PathObject*> paths;
    // Starts at the page's last object, so the new ones follow it and are painted on top. With 10
    // objects the first new one would get index 10.
    int at = before - 1;
    GenerateParagraphPageObjects(list, e.get(), {20, 100}, nullptr, texts, at, paths);
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_EQ(paths.size(), 1u);
    qx::pdfcore::writePageObjects(pdf, 1, list);
    const QString path = two.Folder() + Q("/objects.pdf");
    qx::pdfcore::saveToFile(pdf, path);

    // The file is opened again so that the checks see what was really written, not the objects
    // still in memory.
    const qx::pdfcore::OpenResult back = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(back.ok());
    const qx::pdfcore::PageObjectList read = qx::pdfcore::readPageObjects(back.document, 1);
    // Two texts and one underline band have been added.
    ASSERT_EQ(read.count(), before + 3);
    // The second of the added objects, which must still be text after reading back.
    const auto* boldText = dynamic_cast<const CPDF_TextObject*>(read.at(before + 1));
    ASSERT_NE(boldText, nullptr);
    EXPECT_EQ(boldText->text.renderMode, 2);
    // Compared loosely because the width has passed through decimal text in the file.
    EXPECT_NEAR(boldText->graph.lineWidth, 12 / 35.0f, 1e-4);
    checkFile(path, 1);
}

}  // namespace
