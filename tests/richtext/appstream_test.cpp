// Edit content as content-stream text, on the fonts of a document open in the program: the
// operators of plain and rich edits, decoration lines, selections, the font cache, and a page
// showing the text that qpdf accepts and other renderers draw as we do.
#include "interop.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/font.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "richtext/edit.h"
#include "richtext/edit_appstream.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace {

using qx::test::ProgramFixture;
using EditPtr = std::unique_ptr<IFX_Edit, void (*)(IFX_Edit*)>;

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

int count(const std::string& text, const char* what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

CFVT_WordProps props(int font, std::int32_t color = 0, int style = 0)
{
    CFVT_WordProps p;
    p.nFontIndex = font;
    p.fFontSize = 12;
    p.dwWordColor = color;
    p.nWordStyle = style;
    return p;
}

class AppStream : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = new ProgramFixture;
        ASSERT_TRUE(program->OpenPdf(1));
        IPDE_PEDocument* doc = program->Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        map = program->Host()->GetFontMap(doc->GetPDFDocument());
        ASSERT_NE(map, nullptr);
        dejavu = map->GetFontIndex("DejaVu Sans", 0, 0, 1, 0, 0);
        serif = map->GetFontIndex("DejaVu Serif", 0, 0, 1, 0, 0);
        ASSERT_GE(dejavu, 0);
        ASSERT_GE(serif, 0);
        ASSERT_NE(serif, dejavu);
    }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
    }

    static EditPtr edit(bool rich)
    {
        EditPtr e(IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
        e->SetFontMap(map, dejavu);
        e->SetPlateRect(VT_Rect(0, 260, 0, 120), false, 0);
        e->SetFontSize(12, false);
        e->SetMultiLine(true, false);
        e->SetAutoReturn(true, false);
        e->SetRichText(rich, false);
        e->Initialize();
        return e;
    }
    static EditPtr plain(const char* text)
    {
        EditPtr e = edit(false);
        e->SetText(Q(text), 1, nullptr, nullptr, 0);
        return e;
    }
    struct Piece {
        const char* text;
        CFVT_WordProps props;
    };
    static EditPtr rich(const std::vector<Piece>& pieces)
    {
        EditPtr e = edit(true);
        for (const Piece& p : pieces)
            e->InsertText(Q(p.text), 1, nullptr, &p.props, true, 1, 0);
        return e;
    }
    static std::string name(int font)
    {
        std::string n;
        map->GetFontResourceName(n, font);
        return n;
    }

    static ProgramFixture* program;
    static CPWL_FontMap* map;
    static int dejavu;
    static int serif;
};

ProgramFixture* AppStream::program = nullptr;
CPWL_FontMap* AppStream::map = nullptr;
int AppStream::dejavu = -1;
int AppStream::serif = -1;

TEST(AppStreamOperators, WritersFormatTheirOperands)
{
    EXPECT_EQ(WriteFontOperator("FXF0", 12.5f), "/FXF0 12.5 Tf\n");
    EXPECT_EQ(WriteFontOperator("", 12), "");
    EXPECT_EQ(WriteFontOperator("FXF0", 0), "");
    EXPECT_EQ(WriteTextShowOperator(QByteArray("a(b)\\", 5), 0), "(a\\(b\\)\\\\) Tj\n");
    EXPECT_EQ(WriteTextShowOperator(QByteArray("\x01\xAB", 2), 1), "<01AB> Tj\n");
    EXPECT_EQ(WriteFillColorOperator(0xFF0000), " 0 0 1 rg\n");
    EXPECT_EQ(WriteFillColorOperator(0x000080), " 0.501961 0 0 rg\n");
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
    const std::string star = WriteTextShowOperator(
        EncodeRunChars(Q("*"), ReadableFont(font).get()), map->FontNeedsEmbedding(dejavu));
    EXPECT_EQ(count(hidden, star.c_str()), 3);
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
    EXPECT_EQ(count(out, " rg\n"), 0) << out;
    EXPECT_EQ(count(out, " Tj\n"), 2) << out;
    EXPECT_EQ(count(out, " Tz\n") + count(out, " Tc\n"), 0);
    const std::size_t first = out.find(" Tj\n");
    const std::size_t serifFont = out.find("/" + name(serif) + " 12 Tf\n");
    ASSERT_NE(serifFont, std::string::npos) << out;
    EXPECT_LT(first, serifFont);
    EXPECT_LT(serifFont, out.rfind(" Tj\n"));
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].first, map->GetPDFFontObject(dejavu, {}, 0));
    EXPECT_EQ(cache[0].second, name(dejavu));
    EXPECT_EQ(cache[1].second, name(serif));
    EXPECT_EQ(name(serif), "FXF" + std::to_string(serif));

    EditPtr blue = rich({{"ab", props(dejavu, 0xFF0000)}});
    const std::string b = GetRichEditAppStream(blue.get(), {0, 0}, nullptr, 1, 0, nullptr);
    EXPECT_LT(b.find(" 0 0 1 rg\n"), b.find(" Tj\n")) << b;

    // Non-continuous: a Td before every character's own Tj.
    const std::string each = GetRichEditAppStream(blue.get(), {0, 0}, nullptr, 0, 0, nullptr);
    EXPECT_EQ(count(each, " Tj\n"), 2);
    EXPECT_EQ(count(each, " Td\n"), 2);
}

TEST_F(AppStream, AnUnderlinedWordThenAPlainOneGiveOneLine)
{
    EditPtr e = rich({{"ab", props(dejavu, 0xFF, kVT_StyleUnderline)}, {"cd", props(dejavu)}});
    const std::string out = GetRichEditAppStream(e.get(), {5, 7}, nullptr, 1, 0, nullptr);
    EXPECT_EQ(count(out, " w\n"), 1) << out;
    EXPECT_EQ(count(out, "S\n"), 1);
    EXPECT_NE(out.find(" 1 0 0 RG\n"), std::string::npos);

    // The line is as wide as the band of the underlined words is high, moved by the offset.
    IFX_Edit_Iterator* it = e->GetIterator();
    it->SetAt({0, 0, 0});
    CFVT_WordData a;
    ASSERT_TRUE(it->GetWord(a));
    const CFX_FloatRect band = GetUnderlineRect(a);
    const QRegularExpression line(Q("([0-9.]+) w\n([0-9.]+) ([0-9.]+) m\n"));
    const QRegularExpressionMatch m = line.match(QString::fromStdString(out));
    ASSERT_TRUE(m.hasMatch()) << out;
    EXPECT_NEAR(m.captured(1).toFloat(), band.y1 - band.y0, 1e-5);
    EXPECT_NEAR(m.captured(2).toFloat(), a.ptWord.x + 5, 1e-4);
    EXPECT_NEAR(m.captured(3).toFloat(), (band.y0 + band.y1) / 2 + 7, 1e-4);
}

TEST_F(AppStream, SelectionRectanglesTakeTheWholeOffset)
{
    EditPtr e = plain("ab");
    EXPECT_EQ(GetEditSelAppStream(e.get(), {0, 0}, nullptr), "");
    const CFVT_WordRange none(CFVT_WordPlace(0, 0, 0), CFVT_WordPlace(0, 0, 0));
    EXPECT_EQ(GetEditSelAppStream(e.get(), {0, 0}, &none), "");
    const CFVT_WordRange all = e->GetWholeWordRange();
    const QRegularExpression rect(Q("^([-0-9.]+) ([-0-9.]+) ([0-9.]+) ([0-9.]+) re\nf\n"));
    const QRegularExpressionMatch at0 =
        rect.match(QString::fromStdString(GetEditSelAppStream(e.get(), {0, 0}, &all)));
    const std::string moved = GetEditSelAppStream(e.get(), {5, 7}, &all);
    const QRegularExpressionMatch at1 = rect.match(QString::fromStdString(moved));
    ASSERT_TRUE(at0.hasMatch());
    ASSERT_TRUE(at1.hasMatch());
    EXPECT_EQ(count(moved, " re\nf\n"), 2);
    EXPECT_NEAR(at1.captured(1).toFloat() - at0.captured(1).toFloat(), 5, 1e-4);
    EXPECT_NEAR(at1.captured(2).toFloat() - at0.captured(2).toFloat(), 7, 1e-4);
    EXPECT_GT(at0.captured(3).toFloat(), 0);
    EXPECT_GT(at0.captured(4).toFloat(), 0);
}

TEST_F(AppStream, ARunWithoutAFontWritesNothing)
{
    EditPtr e = rich({{"ab", props(dejavu)}});
    EXPECT_EQ(GetRunFont(Q("ab"), map, 9999, nullptr, nullptr), nullptr);
    EXPECT_EQ(EncodeRunChars(Q("ab"), nullptr), QByteArray());
}

// The appearance text of a rich edit as the content of a page: the saved file passes qpdf and
// draws in other renderers as in ours.
TEST_F(AppStream, APageShowingTheTextChecksAndRendersAlike)
{
    EditPtr e = rich({{"Bold ", props(dejavu, 0x0000FF, kVT_StyleBold)},
        {"under ", props(dejavu, 0, kVT_StyleUnderline)}, {"serif", props(serif, 0xFF0000)}});
    CFX_Edit_FontCache cache;
    const std::string text = GetRichEditAppStream(e.get(), {20, 100}, nullptr, 1, 0, &cache);
    ASSERT_FALSE(cache.empty());
    const qx::pdfcore::Document doc = *map->GetDocument();
    qx::pdfcore::Object page = qx::pdfcore::pageDictionary(doc, 0);
    qx::pdfcore::Object resources = page.get("Resources");
    ASSERT_TRUE(resources.isDictionary());
    qx::pdfcore::Object fonts = resources.get("Font");
    if (!fonts.isDictionary()) {
        fonts = qx::pdfcore::Object::newDictionary(doc);
        resources.set("Font", fonts);
    }
    for (const auto& [font, resource] : cache)
        fonts.set(resource, font->dictionary());
    const std::string content = "q BT\n" + text + "ET Q\n";
    qx::pdfcore::Object stream =
        qx::pdfcore::Object::newStream(doc, QByteArray(content.data(), qsizetype(content.size())));
    qx::pdfcore::Object contents = qx::pdfcore::Object::newArray(doc);
    contents.append(page.get("Contents"));
    contents.append(stream);
    page.set("Contents", contents);
    const QString path = program->Folder() + Q("/appearance.pdf");
    qx::pdfcore::saveToFile(doc, path);

    QProcess qpdf;
    qpdf.start(Q("qpdf"), {Q("--check"), path});
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    // The words show in their colours below the page's own lines (image rows grow downwards).
    const QImage ours = qx::test::renderOurs(path, 0, 72);
    ASSERT_FALSE(ours.isNull());
    int red = 0, blue = 0;
    for (int y = 150; y < 215; ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QColor c = ours.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            blue += c.blue() > 180 && c.red() < 90 && c.green() < 90;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 72)) {
        if (r.tool == Q("gs") || !r.ran)
            continue;
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

}  // namespace
