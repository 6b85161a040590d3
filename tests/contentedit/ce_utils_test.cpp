// The content editor's shared routines: font names and styles, simulated bold, unit names, the
// clipped-away test, the selection frame and the keys both tools read.
#include "contentedit/ce_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "../pdfcore/pdfcore_fixture.h"
#include "document/core_annot.h"
#include "host/pe_document.h"
#include "pdfcore/font.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "widgets/edit_ctrl.h"

namespace {

using namespace qx::contentedit;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::PdfFont;

Document openBytes(const QByteArray& bytes)
{
    // A fatal ASSERT_ needs a function that returns void, so a failed open is recorded here and
    // the caller goes on with the document it gets.
    auto r = Document::openMemory(bytes);
    EXPECT_TRUE(r.ok());
    return r.document;
}

TEST(ContentEditFonts, Base14Aliases)
{
    // The match depends on case and on the exact family: "CourierStd" gives "Courier", while
    // "courier" and the Courier New names give nothing.
    const struct {
        const char* name;
        const char* alias;  // null: none
    } cases[] = {{"Courier New Bold", nullptr}, {"CourierNewPSMT", nullptr},
        {"CourierStd", "Courier"}, {"Helvetica-Oblique", "Helvetica"}, {"Symbol", "Symbol"},
        {"Times New Roman", nullptr}, {"TimesNewRomanPS-BoldMT", nullptr},
        {"Times-Bold", "Times Roman"}, {"ZapfDingbats", "ZapfDingbats"}, {"Arial", nullptr},
        {"courier", nullptr}};
    for (const auto& c : cases) {
        // The preset text shows that a name without an alias leaves the output as it was.
        QByteArray out = "unchanged";
        const bool found = GetBase14Alias(c.name, out);
        EXPECT_EQ(found, c.alias != nullptr) << c.name;
        EXPECT_EQ(out, c.alias ? QByteArray(c.alias) : QByteArray("unchanged")) << c.name;
    }
}

// Stands in for the system's fonts: it keeps the family it was asked for and answers with the
// preset name, or with the family itself when none is set.
class RecordingFonts : public IPDE_SysFont {
public:
    QString& NormalizeFontName(QString& out, QString family) override
    {
        asked = family;
        return out = answer.isEmpty() ? family : answer;
    }
    int GetCount() override { return 0; }
    void GetAt(int, QString&, QString&) override {}
    QString& GetEnglishName(QString& out, QString) override { return out; }
    void EnumFaceStyles(QString, CPDE_FormatToolLogFontsImpl*) override {}
    int Contains(QString) override { return 0; }
    void GetCharset(int*, QString) override {}
    QString& FindByTag(QString& out, QString) override { return out; }
    QString asked;
    QString answer;
};

TEST(ContentEditFonts, FaceNamesAreLookedUpByFamily)
{
    // A style suffix is cut off before the lookup if the matching flag is set: "Arial,Bold" is
    // asked as "Arial" when bold, but whole when not. In "Foo-Bold(Embedded)" the style is not at
    // the end, so the name stays. The Times names are asked by family and come out as the alias
    // "Times Roman"; any other answer of the lookup, as "Verdana Bold", is taken as it is.
    const struct {
        const char* name;
        bool bold, italic;
        const char* asked;
        const char* answer;  // empty: the family itself
        const char* out;
    } cases[] = {{"Arial,Bold", true, false, "Arial", "", "Arial"},
        {"Times-Roman,Italic", false, true, "Times-Roman", "", "Times Roman"},
        {"Times-Bold", true, false, "Times", "", "Times Roman"},
        {"Arial,Bold", false, false, "Arial,Bold", "", "Arial,Bold"},
        {"Foo-Bold(Embedded)", true, false, "Foo-Bold(Embedded)", "", "Foo-Bold(Embedded)"},
        {"Verdana", true, false, "Verdana", "Verdana Bold", "Verdana Bold"}};
    for (const auto& c : cases) {
        RecordingFonts fonts;
        fonts.answer = QString::fromLatin1(c.answer);
        QString out;
        NormalizeFontFaceName(QString::fromLatin1(c.name), out, &fonts, c.bold, c.italic);
        EXPECT_EQ(fonts.asked, QString::fromLatin1(c.asked)) << c.name;
        EXPECT_EQ(out, QString::fromLatin1(c.out)) << c.name;
    }
    EXPECT_TRUE(HasNoEmbeddedMark("Arial"));
    EXPECT_FALSE(HasNoEmbeddedMark("Arial(Embedded)"));
}

// A document whose fonts are objects 3 onwards, as given.
std::vector<std::shared_ptr<PdfFont>> loadFonts(
    Document& doc, const std::vector<std::string>& fonts, const QByteArray& fontFile = {})
{
    qx::pdfcore::test::MiniPdf pdf;
    int file = 0;
    // The font file goes in before the fonts, because its object number must be known when their
    // text is completed.
    if (!fontFile.isEmpty())
        file = pdf.addStream(fontFile.toStdString(), "/Length1 " + std::to_string(fontFile.size()));
    std::vector<int> numbers;
    for (std::string f : fonts) {
        // The placeholder is found by case, so the key /FontFile2 is not hit. With the file as
        // object 3, "/FontFile2 FILE" becomes "/FontFile2 3 0 R". The loop variable is a copy, so
        // the caller's list keeps its placeholder.
        const size_t at = f.find("FILE");
        if (at != std::string::npos)
            f.replace(at, 4, std::to_string(file) + " 0 R");
        numbers.push_back(pdf.add(f));
    }
    // The document goes out through the reference, so the caller holds it for as long as it works
    // with the fonts loaded from it.
    doc = openBytes(pdf.bytes());
    std::vector<std::shared_ptr<PdfFont>> out;
    for (int n : numbers)
        out.push_back(PdfFont::load(doc, qx::pdfcore::objectByNumber(doc, n)));
    return out;
}

TEST(ContentEditFonts, DisplayNamesAndStyles)
{
    QFile ttf(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(ttf.open(QIODevice::ReadOnly)) << "fonts-dejavu-core is installed by setup.sh";
    Document doc;
    const auto fonts = loadFonts(doc,
        {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>",
            "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V "
            "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans "
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
            "/FontDescriptor << /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 "
            "/FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
            "/StemV 80 /FontFile2 FILE >> >>] >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /Slanted /FontDescriptor << /Type "
            "/FontDescriptor /FontName /Slanted /Flags 32 /ItalicAngle -12 /FontWeight 700 >> >>"},
        ttf.readAll());
    // Stops here if a font did not load, since the checks below use the raw pointers.
    for (const auto& f : fonts)
        ASSERT_NE(f, nullptr);
    EXPECT_EQ(FontDisplayName(fonts[0].get()), "Arial");
    // The vertical encoding Identity-V adds "+Vertical" and the font file in the descriptor adds
    // "(Embedded)"; the Arial above has neither and shows its plain name.
    EXPECT_EQ(FontDisplayName(fonts[1].get()), "DejaVuSans+Vertical(Embedded)");
    EXPECT_EQ(FontDisplayName(fonts[2].get()), "Helvetica-Bold");
    // Fonts 2 to 4 have no descriptor, so the file tells their style by name alone. Font 5 has a
    // name without a style, and its italic angle of -12 and weight of 700 make it both italic and
    // bold.
    const struct {
        int font;
        bool bold, italic;
    } styles[] = {{2, true, false}, {3, false, true}, {4, false, false}, {5, true, true}};
    for (const auto& s : styles) {
        EXPECT_EQ(IsBoldFont(fonts[size_t(s.font)].get()), s.bold) << s.font;
        EXPECT_EQ(IsItalicFont(fonts[size_t(s.font)].get()), s.italic) << s.font;
    }
}

TEST(ContentEditText, RenderModeTwoWithAThirtyFifthOfTheSizeIsSimulatedBold)
{
    // Mode 2 turns into 11 when the line width times the matrix scale is the font size / 35. For
    // size 70 that is 2: at scale 2 a width of 1 fits and a width of 2 (4 when scaled) does not. A
    // scale of almost zero, 0.0001, does not spoil the match of 35 and 1. Modes 0 and 1 come back
    // unchanged.
    const struct {
        int mode;
        float size, lineWidth, scale;
        int expected;
    } cases[] = {{2, 35, 1, 1, 11}, {2, 35, 2, 1, 2}, {2, 14, 0.4f, 1, 11}, {2, 70, 1, 2, 11},
        {2, 70, 2, 2, 2}, {0, 35, 1, 1, 0}, {1, 35, 1, 1, 1}, {2, 35, 1, 0.0001f, 11}};
    for (const auto& c : cases) {
        qx::pdfcore::TextObject t;
        t.text.renderMode = c.mode;
        t.text.fontSize = c.size;
        t.graph.lineWidth = c.lineWidth;
        t.ctm = qx::pdfcore::Matrix::scale(c.scale, c.scale);
        EXPECT_EQ(GetTextRenderModeEx(&t), c.expected) << c.size << " " << c.lineWidth;
    }
}

TEST(ContentEditSettingsNames, UnitNamesAreExact)
{
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"pt", 0}, {"inch", 1}, {"cm", 2}, {"pica", 3}, {"mm", 4}, {"Inch", 7}, {"px", 7}, {"", 7}};
    for (const auto& c : cases) {
        // 7 is no unit's code, so finding it afterwards means that the name was not known and the
        // code was left alone. Case counts: "inch" is 1, but "Inch" is unknown.
        int code = 7;
        UnitCodeFromName(QString::fromLatin1(c.name), code);
        EXPECT_EQ(code, c.code) << c.name;
    }
}

// A page facade over one PDF-core page of 200 x 100.
class CorePageFacade : public IPDE_PEPage {
public:
    explicit CorePageFacade(const Document& doc)
        : m_page(doc, 0, qx::pdfcore::pageDictionary(doc, 0))
    {}
    // The page belongs to the facade, so the pointer is good for as long as the facade lives.
    CPE_CorePage* GetPDFPage() override { return &m_page; }

private:
    CPE_CorePage m_page;
};

TEST(ContentEditObjects, ClippedAway)
{
    const Document doc = openBytes(qx::pdfcore::test::MiniPdf::withPages(1).bytes());
    CorePageFacade page(doc);
    using qx::pdfcore::PathSegment;
    // Makes a path of two points, so that its bounding box has these corners. Equal y values give
    // a box without height, which the "empty box" cases need.
    auto line = [](float x0, float y0, float x1, float y1) {
        auto p = std::make_unique<qx::pdfcore::PathObject>();
        PathSegment m;
        m.kind = PathSegment::MoveTo;
        m.p[0] = {x0, y0};
        PathSegment l;
        l.kind = PathSegment::LineTo;
        l.p[0] = {x1, y1};
        p->path.segments = {m, l};
        p->fill = qx::pdfcore::PathObject::NonZero;
        return p;
    };
    // The path is copied out, because the object that held it is gone at the end of the statement.
    const qx::pdfcore::PathData clipOnPage = line(0, 0, 50, 50)->path;
    const qx::pdfcore::PathData clipOffPage = line(300, 300, 400, 400)->path;
    // The page ends at x = 200 and y = 100, so 300 and 120 lie outside. "Box outside its clip" is
    // on the page, but 60 to 90 does not meet the clip's 0 to 50. A box without height counts as
    // visible on the page when there is no clip, yet as clipped away under a clip that it crosses.
    const struct {
        const char* what;
        float x0, y0, x1, y1;
        const qx::pdfcore::PathData* clip;
        bool away;
    } cases[] = {{"box on the page", 10, 10, 40, 40, nullptr, false},
        {"box off the page", 300, 10, 340, 40, nullptr, true},
        {"empty box on the page", 10, 20, 60, 20, nullptr, false},
        {"empty box off the page", 10, 120, 60, 120, nullptr, true},
        {"box inside its clip", 10, 10, 40, 40, &clipOnPage, false},
        {"clip off the page", 10, 10, 40, 40, &clipOffPage, true},
        {"box outside its clip", 60, 60, 90, 90, &clipOnPage, true},
        {"empty box with a clip", 10, 20, 60, 20, &clipOnPage, true}};
    for (const auto& c : cases) {
        auto object = line(c.x0, c.y0, c.x1, c.y1);
        if (c.clip)
            object->clip.appendPath(*c.clip, {}, false);
        // Preset to a rectangle no case expects, so the check below can tell that the call filled
        // it in. What it gets is the clip's box, 0 to 50, and not the object's own 10 to 40.
        qx::pdfcore::Rect visible {-1, -1, -1, -1};
        EXPECT_EQ(IsObjectClippedAway(&page, object.get(), &visible), c.away) << c.what;
        if (c.clip && !c.away) {
            EXPECT_EQ(visible, (qx::pdfcore::Rect {0, 0, 50, 50})) << c.what;
        }
    }
}

TEST(ContentEditDrawing, SelectionFrameWithHandles)
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        DrawSelectionFrame(&p, Qt::red, QRect(10, 10, 30, 20), true);
    }
    // Taken between the corner and the handle at x = 25, where the line itself shows.
    EXPECT_EQ(image.pixel(17, 10), qRgb(255, 0, 0)) << "top edge";
    // The frame's right line is at 10 + 30 = 40, one past QRect::right(), which is 39. Row 26
    // keeps clear of the handle around the middle, row 20.
    EXPECT_EQ(image.pixel(40, 26), qRgb(255, 0, 0)) << "right edge";
    EXPECT_EQ(image.pixel(25, 20), qRgb(0, 0, 0)) << "inside stays";
    EXPECT_EQ(image.pixel(25, 11), qRgb(255, 255, 255)) << "handle at the top centre";
    EXPECT_EQ(image.pixel(41, 21), qRgb(255, 255, 255)) << "handle at the right middle";
    QImage plain(60, 60, QImage::Format_RGB32);
    plain.fill(Qt::black);
    {
        QPainter p(&plain);
        DrawSelectionFrame(&p, Qt::red, QRect(10, 10, 30, 20), false);
    }
    // The same pixel is white with handles, so the flag alone makes the difference.
    EXPECT_EQ(plain.pixel(25, 11), qRgb(0, 0, 0)) << "no handles";
}

TEST(ContentEditKeys, OnlyDeleteAndBackspaceDeleteAndPunctuationIsNoEditKey)
{
    // Every printable key: no control character, no edit key that deletes (Qt's "." is the
    // edit's Delete code, "%" to "(" its Home, End and arrows).
    for (unsigned key = 0x20; key <= 0x7E; ++key)
        for (const bool ctrl : {false, true}) {
            const EditKey k = EditKeyFromQt(key, ctrl);
            EXPECT_FALSE(k.deletes()) << key;
            // Ctrl+Z is the one printable key that gives a control character: 26, as Z is the 26th
            // letter. -1 means no character.
            EXPECT_EQ(k.character, key == unsigned(Qt::Key_Z) && ctrl ? 26 : -1) << key;
            EXPECT_FALSE(k.code >= PWL_VK_END && k.code <= PWL_VK_DELETE) << key;
        }
    // A key gives either a control character with code 0, or -1 with an edit code. Both ways can
    // delete: Backspace by its character 8, Delete by its code. Backtab gives the same 9 as Tab,
    // Ctrl does not change Return, and a key without an edit code, such as F5, keeps Qt's value.
    const struct {
        int key;
        bool ctrl;
        int character;
        unsigned code;
        bool deletes;
    } cases[] = {{Qt::Key_Delete, false, -1, PWL_VK_DELETE, true},
        {Qt::Key_Backspace, false, 8, 0, true}, {Qt::Key_Tab, false, 9, 0, false},
        {Qt::Key_Backtab, false, 9, 0, false}, {Qt::Key_Return, true, 13, 0, false},
        {Qt::Key_Enter, false, 13, 0, false}, {Qt::Key_Escape, false, 27, 0, false},
        {Qt::Key_Left, false, -1, PWL_VK_LEFT, false}, {Qt::Key_End, true, -1, PWL_VK_END, false},
        {Qt::Key_Insert, false, -1, PWL_VK_INSERT, false},
        {Qt::Key_F5, false, -1, unsigned(Qt::Key_F5), false}};
    for (const auto& c : cases) {
        const EditKey k = EditKeyFromQt(unsigned(c.key), c.ctrl);
        EXPECT_EQ(k.character, c.character) << c.key;
        EXPECT_EQ(k.code, c.code) << c.key;
        EXPECT_EQ(k.deletes(), c.deletes) << c.key;
    }
}

}  // namespace

// A glyph of a ligature read as its letters: U+FB00 to U+FB06 give their letters, other
// characters nothing.
TEST(ContentEditLigatures, LettersOfTheLatinLigatures)
{
    // An ordinary "f" gives empty text, and so do codes past the Latin ligatures; 0xFB4F is a
    // Hebrew ligature of the same Unicode block. The next test tells ligature glyphs from letters
    // by this empty answer.
    const struct {
        char32_t character;
        const char16_t* letters;
    } cases[] = {{0xFB00, u"ff"}, {0xFB01, u"fi"}, {0xFB02, u"fl"}, {0xFB03, u"ffi"},
        {0xFB04, u"ffl"}, {0xFB06, u"st"}, {U'f', u""}, {0xFB07, u""}, {0xFB4F, u""}};
    for (const auto& c : cases)
        EXPECT_EQ(LigatureLetters(c.character), QString::fromUtf16(c.letters))
            << std::hex << uint32_t(c.character);
}

// A run of pango's ligature glyphs ("ff", "fi", "fl", a kerning before the last) is cut into
// one text object a glyph, each where it was drawn and in a span whose replacement text is its
// letters; pdftotext of the page written reads the letters; a run without ligatures stays.
TEST(ContentEditLigatures, EachLigatureGlyphIsASpanOfItsLetters)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/qx-ligatures-XXXXXX");
    QTemporaryDir dir(folder);
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    // QProcess::execute gives a negative value when the program cannot be started, so a missing
    // tool fails here too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("pango-view"),
                  {QStringLiteral("--no-display"), QStringLiteral("--font=DejaVu Serif 12"),
                      QStringLiteral("--text=The office staff find a flat fee."),
                      QStringLiteral("--output=") + path}),
        0)
        << "pango-view is missing (scripts/setup.sh)";
    const auto opened = Document::open(path);
    ASSERT_TRUE(opened.ok());
    const Document& doc = opened.document;
    // The list owns the objects that the two pointers below refer to, so it must stay unchanged
    // until both have been copied.
    qx::pdfcore::PageObjectList page = qx::pdfcore::readPageObjects(doc, 0);
    // The codes of the ligature glyphs by their letters, and a run of letters.
    std::map<QString, uint32_t> codes;
    const qx::pdfcore::TextObject* ligature = nullptr;
    const qx::pdfcore::TextObject* letters = nullptr;
    for (const auto& o : page.objects()) {
        if (o->type() != qx::pdfcore::PageObjectType::Text)
            continue;
        const auto& t = static_cast<const qx::pdfcore::TextObject&>(*o);
        for (const qx::pdfcore::TextObjectChar& c : t.chars) {
            const QString l = LigatureLetters(t.text.font->unicodeOfCode(int(c.code)));
            if (!l.isEmpty()) {
                // The last ligature found decides the text object, and its font is the one the run
                // below is drawn with; all three codes must therefore belong to that font.
                codes[l] = c.code;
                ligature = &t;
            } else if (!letters) {
                // Keeps the first object that has a character other than a ligature. It is the run
                // that has to stay whole, so the counts of 4 below need it to hold no ligature
                // glyph.
                letters = &t;
            }
        }
    }
    ASSERT_TRUE(ligature && letters);
    ASSERT_TRUE(codes.count(QStringLiteral("ff")) && codes.count(QStringLiteral("fi")) &&
        codes.count(QStringLiteral("fl")));
    // The run below writes each code as two bytes, which suits a composite font and not a simple
    // one.
    ASSERT_TRUE(ligature->text.font->dictionary().get("Subtype").isName("Type0"));

    // A copy brings the font, size and matrices of a real object along; marks, pieces and
    // characters are cleared so that just the three glyphs built here remain.
    auto run = std::make_unique<qx::pdfcore::TextObject>(*ligature);
    run->marks.clear();
    run->pieces.clear();
    run->chars.clear();
    // The asserts above guarantee these entries; for a missing key, operator[] would quietly add a
    // code of 0.
    const uint32_t drawn[] = {
        codes[QStringLiteral("ff")], codes[QStringLiteral("fi")], codes[QStringLiteral("fl")]};
    const float size = run->text.fontSize;
    float origin = 0;
    run->pieces.push_back({});
    for (int i = 0; i < 3; ++i) {
        if (i == 2) {
            // In a PDF text array a number is subtracted in thousandths of the size, so -20 moves
            // the next glyph forward by 0.02 * size, 0.2 at size 10. The origin has to move by the
            // same amount, or pieces and characters would disagree. A new piece then takes the
            // last code.
            run->pieces.push_back({{}, -20, true});
            run->pieces.push_back({});
            origin += 0.02f * size;
        }
        // High byte first: a code of 0x0123 is written as 0x01, 0x23.
        run->pieces.back().codes += char(drawn[i] >> 8);
        run->pieces.back().codes += char(drawn[i] & 0xFF);
        run->chars.push_back({drawn[i], run->text.font->glyphOfCode(int(drawn[i])), origin});
        // Glyph widths are in thousandths of the font size: a width of 600 at size 10 moves the
        // origin by 6.
        origin += float(run->text.font->widthOfCode(int(drawn[i]))) / 1000 * size;
    }
    // Kept for the comparison of positions below, because the run itself moves into the list and
    // is cut up there.
    const qx::pdfcore::TextObject made = *run;
    qx::pdfcore::PageObjectList list;
    list.objects().push_back(std::move(run));
    list.objects().push_back(letters->clone());
    // Points at the list's own objects in the list's order; the call has to keep both in step,
    // which the checks of list.at(i) confirm.
    std::vector<qx::pdfcore::TextObject*> texts {static_cast<qx::pdfcore::TextObject*>(list.at(0)),
        static_cast<qx::pdfcore::TextObject*>(list.at(1))};
    const qx::pdfcore::TextObject* kept = texts[1];
    SpanLigatures(list, texts);
    ASSERT_EQ(texts.size(), 4u);
    ASSERT_EQ(list.count(), 4);
    // The run without ligatures is still the same object, moved from index 1 to 3 by the three
    // parts that replace the first run.
    EXPECT_EQ(texts[3], kept);
    EXPECT_TRUE(kept->marks.empty());
    const char* expected[] = {"ff", "fi", "fl"};
    for (int i = 0; i < 3; ++i) {
        const qx::pdfcore::TextObject& part = *texts[size_t(i)];
        EXPECT_EQ(list.at(i), &part);
        ASSERT_EQ(part.chars.size(), 1u);
        EXPECT_EQ(part.chars[0].code, drawn[i]);
        // Each part starts at its own origin; its place in the run is now in the text matrix. The
        // kerning piece is gone as well, leaving one piece with one two-byte code.
        EXPECT_EQ(part.chars[0].origin, 0);
        ASSERT_EQ(part.pieces.size(), 1u) << i;
        EXPECT_EQ(part.pieces[0].codes.size(), 2);
        ASSERT_FALSE(part.marks.empty());
        EXPECT_EQ(part.marks.back().tag, "Span");
        EXPECT_EQ(part.marks.back().properties.get("ActualText").toText(),
            QString::fromLatin1(expected[i]));
        // The shift goes along the baseline, so it is scaled by a and b: with a = 1 and b = 0 only
        // x changes. For the last part it includes the 0.02 * size of kerning.
        const float at = made.chars[size_t(i)].origin;
        EXPECT_NEAR(part.textMatrix.e, made.textMatrix.e + at * made.textMatrix.a, 1e-3);
        EXPECT_NEAR(part.textMatrix.f, made.textMatrix.f + at * made.textMatrix.b, 1e-3);
    }
    // Saved, every reader reads the letters.
    qx::pdfcore::writePageObjects(doc, 0, list);
    const QString saved = dir.filePath(QStringLiteral("spans.pdf"));
    qx::pdfcore::saveToFile(doc, saved);
    QProcess text;
    // The "-" sends the text to standard output, where it is read below.
    text.start(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    // The three replacement texts follow each other without a space: "ff", "fi" and "fl" read as
    // "fffifl", so the small kerning must not be taken for a gap between words.
    EXPECT_TRUE(read.contains(QStringLiteral("fffifl"))) << read.toStdString();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
}
