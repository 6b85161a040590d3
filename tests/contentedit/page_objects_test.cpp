// The page-object list: every kind of object read from content and written back draws the page
// as before (mutool draw, pixel by pixel), the written file passes qpdf --check, and writing what
// was read from our own output gives the same content again.
#include "pdfcore/page_objects.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include "../common/interop.h"
#include "../pdfcore/pdfcore_fixture.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

namespace qx::pdfcore {
namespace {

// A failure prints the reader's message and the test goes on with the document it got, because
// ASSERT can't be used in a function that returns a value.
Document openBytes(const QByteArray& bytes)
{
    OpenResult r = Document::openMemory(bytes);
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.document;
}

// Draws the first page at 96 dpi, so a page of 300 by 200 pt is about 400 by 267 pixels. The name
// keeps the files of several drawings in one directory apart. The picture is null if it can't be
// loaded.
QImage mutoolDraw(const QByteArray& pdf, const QTemporaryDir& dir, const QString& name)
{
    const QString in = dir.filePath(name + QStringLiteral(".pdf"));
    const QString out = dir.filePath(name + QStringLiteral(".png"));
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    // The file must be closed, and so flushed, before the other process opens it.
    f.close();
    QProcess p;
    p.start(QStringLiteral("mutool"),
        {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("96"),
            QStringLiteral("-o"), out, in, QStringLiteral("1")});
    p.waitForFinished(60000);
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// Pixels whose channels differ by more than `tolerance`, and pixels that are not white.
struct PixelDiff {
    // Counts pixels, not channels: one that is off in all three channels adds one.
    int differing = 0;
    // Taken from the first picture only, so the original has to be passed first for the check that
    // a fixture draws something.
    int inked = 0;
    int total = 0;
};

// Compares channel by channel; a difference equal to the tolerance still passes.
PixelDiff comparePixels(const QImage& a, const QImage& b, int tolerance = 48)
{
    PixelDiff d;
    if (a.size() != b.size()) {
        // Pictures of different size count as one pixel that differs out of one. The callers'
        // limit of total / 1000 is then 0, so their check fails.
        d.differing = d.total = 1;
        return d;
    }
    for (int y = 0; y < a.height(); ++y) {
        // Reading the rows as QRgb needs 32 bits per pixel, which is why the drawings are
        // converted to RGB32 beforehand.
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            ++d.total;
            if (pa[x] != qRgb(255, 255, 255))
                ++d.inked;
            if (std::abs(qRed(pa[x]) - qRed(pb[x])) > tolerance ||
                std::abs(qGreen(pa[x]) - qGreen(pb[x])) > tolerance ||
                std::abs(qBlue(pa[x]) - qBlue(pb[x])) > tolerance)
                ++d.differing;
        }
    }
    return d;
}

struct Fixture {
    const char* name;
    // Adds the objects the page needs and returns its resources dictionary and content.
    std::function<std::pair<std::string, std::string>(test::MiniPdf&)> build;
    // The kinds on the page itself, with objects inside a form left out. The maps are compared
    // whole, so a kind that is read but not listed here fails the test as well.
    std::map<PageObjectType, int> counts;
};

QByteArray onePage(const Fixture& f)
{
    test::MiniPdf pdf;
    // This must run first: it adds the fonts, images and forms whose object numbers are already
    // written into the returned resources.
    const auto [resources, content] = f.build(pdf);
    const int c = pdf.addStream(content);
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " +
        resources + " /Contents " + std::to_string(c) + " 0 R >>");
    // Object 2, which the page names as its parent, is filled in once the page's own number is
    // known.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    return pdf.bytes();
}

std::string ref(int n)
{
    return std::to_string(n) + " 0 R";
}

int helvetica(test::MiniPdf& pdf)
{
    return pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
}

// Later tests pick entries 0, 2, 6 and 7 by index and rely on the order of their objects. A new
// fixture belongs at the end, and a change to one of those four needs a look at those tests.
const Fixture kFixtures[] = {
    {"text with kernings and spacing",
        [](test::MiniPdf& pdf) {
            // Each operator that shows text makes an object of its own: TJ, Tj, the two quote
            // operators and the last Tj give the five expected.
            const int f = helvetica(pdf);
            return std::pair {"<< /Font << /F1 " + ref(f) + " >> >>",
                std::string("BT /F1 18 Tf 20 150 Td 1 Tc 3 Tw 120 Tz 20 TL [(Ke) 300 (rn) -500 "
                            "(ing)] TJ T* (Next line) Tj 2 Ts (raised) ' 4 1 (quoted a b) \" ET "
                            "BT /F1 30 Tf 1 0 0 RG 2 w 2 Tr 40 30 Td (Out) Tj ET")};
        },
        {{PageObjectType::Text, 5}}},
    {"type 3 font",
        [](test::MiniPdf& pdf) {
            // The square uses d1 and takes the colour of the text, while the triangle below uses
            // d0 and may set its own. With the 0.001 font matrix and size 24, the square is 24 pt
            // wide and the triangle 14.4.
            const int proc = pdf.addStream("1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
            const int proc2 = pdf.addStream("600 0 d0 0 0 m 600 0 l 300 900 l f");
            const int f = pdf.add(
                "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 "
                "0.001 0 0] /CharProcs << /sq " +
                ref(proc) + " /tri " + ref(proc2) +
                " >> /Encoding << /Type /Encoding /Differences [97 /sq /tri] >> /FirstChar 97 "
                "/LastChar 98 /Widths [1000 600] >>");
            return std::pair {"<< /Font << /T3 " + ref(f) + " >> >>",
                std::string("BT /T3 24 Tf 30 100 Td 0 0 1 rg (abab) Tj [(a) -2000 (b)] TJ ET")};
        },
        {{PageObjectType::Text, 2}}},
    {"paths with clips",
        [](test::MiniPdf&) {
            // A path ended by n paints nothing and only sets the clip, so it is no object. One
            // fill, then a fill and a stroke, then the operators s, b* and b make the six.
            return std::pair {std::string("<< >>"),
                std::string("q 1 0 0 1 10 5 cm 20 20 200 150 re W n 0 0 1 rg 0 0 300 200 re f Q "
                            "q 150 100 m 250 180 l 250 20 l h W* n 1 0 0 rg 0 0 300 200 re f "
                            "0 1 0 RG 4 w 1 J 1 j [6 3] 2 d 20 20 m 100 180 v 200 20 y S Q "
                            "q 2 0 0.5 1 30 10 cm 0.5 g 10 10 m 40 60 50 5 80 40 c s "
                            "0.2 0.4 0.6 0 k 90 10 40 40 re b* 0.3 g 140 10 m 160 60 l 180 10 l b "
                            "Q")};
        },
        {{PageObjectType::Path, 6}}},
    {"inline and xobject images",
        [](test::MiniPdf& pdf) {
            // The length is given because the samples contain a zero byte, at which a plain
            // literal would end. Three by two grey pixels of 8 bits take 6 bytes.
            const std::string px("\x10\x80\xff\x40\x00\xc0", 6);
            const int img = pdf.addStream(px,
                "/Type /XObject /Subtype /Image /Width 3 /Height 2 /ColorSpace /DeviceGray "
                "/BitsPerComponent 8");
            // Two by two RGB pixels take 12 bytes, again with zeros among them, so this string
            // needs its length too.
            const std::string rgb("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12);
            return std::pair {"<< /XObject << /Im1 " + ref(img) + " >> >>",
                "q 100 0 0 60 10 10 cm /Im1 Do Q q 80 0 0 80 120 10 cm BI /W 2 /H 2 /BPC 8 /CS "
                "/RGB ID " +
                    rgb +
                    " EI Q q 60 0 0 60 220 10 cm BI /W 4 /H 1 /BPC 1 /CS [/I /RGB 1 "
                    "<ff000000ff00>] "
                    "ID \x50 EI Q q 50 0 0 50 220 120 cm 0 0 1 rg BI /W 8 /H 2 /IM true /D [1 0] "
                    "/F /AHx ID 0F F0> EI Q"};
        },
        {{PageObjectType::Image, 4}}},
    {"shadings and patterns",
        [](test::MiniPdf& pdf) {
            const int fn =
                pdf.add("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>");
            // The axis runs from x 0 to 300, the full page width, so red turns to blue across the
            // page.
            const int sh = pdf.add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] "
                                   "/Function " +
                ref(fn) + " >>");
            // The same shading used as a pattern. Painted with sh it is a shading object, but as
            // the colour of a filled rectangle it belongs to a path, which gives the counts below.
            const int pat = pdf.add("<< /PatternType 2 /Shading " + ref(sh) + " >>");
            return std::pair {
                "<< /Shading << /Sh1 " + ref(sh) + " >> /Pattern << /P1 " + ref(pat) + " >> >>",
                std::string("q 10 10 120 80 re W n /Sh1 sh Q /Pattern cs /P1 scn 150 20 140 160 re "
                            "f")};
        },
        {{PageObjectType::Shading, 1}, {PageObjectType::Path, 1}}},
    {"nested forms",
        [](test::MiniPdf& pdf) {
            // The square of 50 is cut to 40 by the form's box, so losing the box when writing
            // would show in the picture.
            const int inner = pdf.addStream(
                "0 1 0 rg 0 0 50 50 re f", "/Type /XObject /Subtype /Form /BBox [0 0 40 40]");
            // Draws the inner form twice, the second time doubled and moved, with no q around the
            // change. Only the outer form counts as an object of the page.
            const int outer =
                pdf.addStream("1 0 0 rg 0 0 100 100 re f /Fi Do 2 0 0 2 50 50 cm /Fi Do",
                    "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Matrix [1 0 0 1 10 10] "
                    "/Resources << /XObject << /Fi " +
                        ref(inner) + " >> >>");
            return std::pair {"<< /XObject << /Fo " + ref(outer) + " >> >>",
                std::string(
                    "q 0.8 0 0 0.8 20 5 cm /Fo Do Q 0 0 1 rg 250 150 m 290 190 l 250 190 l f")};
        },
        {{PageObjectType::Form, 1}, {PageObjectType::Path, 1}}},
    {"marked content",
        [](test::MiniPdf& pdf) {
            const int f = helvetica(pdf);
            // One mark names this dictionary through the resources and another carries its
            // properties inline, so both ways of giving them are read and written.
            const int props = pdf.add("<< /Type /OCMD >>");
            return std::pair {
                "<< /Font << /F1 " + ref(f) + " >> /Properties << /MC0 " + ref(props) + " >> >>",
                std::string(
                    "/Artifact BMC 0 0 1 rg 10 10 50 50 re f /Span << /ActualText (x) /MCID "
                    "3 >> BDC BT /F1 20 Tf 80 20 Td (marked) Tj ET EMC 0 1 0 rg 10 80 50 50 "
                    "re f EMC /P /MC0 BDC 1 0 0 rg 100 100 50 50 re f EMC")};
        },
        {{PageObjectType::Path, 3}, {PageObjectType::Text, 1}}},
    {"graphics-state alpha and blend",
        [](test::MiniPdf& pdf) {
            const int gs1 = pdf.add("<< /Type /ExtGState /ca 0.5 /CA 0.3 >>");
            // The line width set here must reach the first stroke after it, while the second
            // stroke has a w operator of its own that overrides it.
            const int gs2 = pdf.add("<< /Type /ExtGState /BM /Multiply /LW 6 >>");
            // White where the mask should show. Outside its 100 by 100 square the luminosity is 0,
            // so of the black square of 140 only that part appears.
            const int mask = pdf.addStream("1 g 0 0 100 100 re f",
                "/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                "/Group << /S /Transparency /CS /DeviceGray >>");
            const int gs3 =
                pdf.add("<< /Type /ExtGState /SMask << /S /Luminosity /G " + ref(mask) + " >> >>");
            return std::pair {"<< /ExtGState << /G1 " + ref(gs1) + " /G2 " + ref(gs2) + " /G3 " +
                    ref(gs3) + " >> >>",
                std::string(
                    "1 0 0 rg 0 0 300 200 re f q /G1 gs 0 0 1 rg 20 20 150 150 re f /G2 gs 0 1 "
                    "0 rg 100 40 150 120 re f 0 0 1 RG 30 30 m 250 150 l S 1 w 30 60 m 250 "
                    "180 l S Q q 1 0 0 1 150 50 cm /G3 gs 0 g 0 0 140 140 re f Q")};
        },
        {{PageObjectType::Path, 6}}},
    {"text clip",
        [](test::MiniPdf& pdf) {
            // The second text strokes and clips with no q around it. Its clip therefore stays
            // until the end of the page, and the last rectangle shows only inside the letter M.
            const int f = helvetica(pdf);
            return std::pair {"<< /Font << /F1 " + ref(f) + " >> >>",
                std::string("q BT /F1 60 Tf 7 Tr 10 60 Td (CLIP) Tj ET 0 0 1 rg 0 0 300 200 re f Q "
                            "BT /F1 40 Tf 5 Tr 10 10 Td (M) Tj ET 1 0 0 rg 0 0 300 50 re f")};
        },
        {{PageObjectType::Text, 2}, {PageObjectType::Path, 2}}},
};

class PageObjectRoundTrip : public ::testing::TestWithParam<Fixture> {};

// Takes each fixture through reading, writing and saving twice, and compares both results with a
// picture of the original file.
TEST_P(PageObjectRoundTrip, DrawsAsBeforeAndWritesAgainUnchanged)
{
    const Fixture& f = GetParam();
    const QByteArray original = onePage(f);
    // The document is changed in place further down. The original bytes stay untouched and give
    // the picture to compare with.
    const Document doc = openBytes(original);
    PageObjectList list = readPageObjects(doc, 0);

    std::map<PageObjectType, int> counts;
    for (const auto& o : list.objects())
        ++counts[o->type()];
    // The kinds are checked before anything is written, so a reading mistake shows up separately
    // from a writing one.
    EXPECT_EQ(counts, f.counts);

    writePageObjects(doc, 0, list);
    const QByteArray written = saveToMemory(doc);
    // Drawing alone would not do, because a renderer may repair a broken file without saying so.
    EXPECT_TRUE(test::qpdfCheck(written).ok) << test::qpdfCheck(written).output.toStdString();

    QTemporaryDir dir;
    const QImage before = mutoolDraw(original, dir, QStringLiteral("before"));
    const QImage after = mutoolDraw(written, dir, QStringLiteral("after"));
    ASSERT_FALSE(before.isNull());
    const PixelDiff d = comparePixels(before, after);
    // More than one pixel in a hundred must be drawn, or two empty pages would pass.
    EXPECT_GT(d.inked, d.total / 100) << "the fixture draws nothing";
    // At about 400 by 267 pixels this allows some 106 that differ.
    EXPECT_LE(d.differing, d.total / 1000) << d.differing << " of " << d.total << " pixels differ";

    // What we wrote reads back into a list that writes the same content again (text drawn in
    // a clipping mode settles after the first write: its clip becomes a level of its own).
    const Document second = openBytes(written);
    // Reads our own output and writes it over itself, which is the second round.
    writePageObjects(second, 0, readPageObjects(second, 0));
    const QByteArray written2 = saveToMemory(second);
    const Document third = openBytes(written2);
    // The second document is read anew after its rewrite, and the third is the same page after a
    // trip through a saved file. Both must produce the same text of operators, so the content no
    // longer changes.
    EXPECT_EQ(generateContent(readPageObjects(third, 0), third).toStdString(),
        generateContent(readPageObjects(second, 0), second).toStdString());
    // Compared with the original picture rather than with the one after the first write, so that
    // small shifts in the two rounds can't add up unnoticed.
    const PixelDiff d2 = comparePixels(before, mutoolDraw(written2, dir, QStringLiteral("again")));
    EXPECT_LE(d2.differing, d2.total / 1000) << d2.differing << " pixels differ the second time";
}

// The function turns a row's name into a test name. GoogleTest takes only letters, digits and
// underscores there, so "type 3 font" becomes type_3_font. Names must still differ after that.
INSTANTIATE_TEST_SUITE_P(Kinds, PageObjectRoundTrip, ::testing::ValuesIn(kFixtures),
    [](const ::testing::TestParamInfo<Fixture>& info) {
        std::string n;
        for (const char* c = info.param.name; *c; ++c)
            n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return n;
    });

TEST(PageObjectsTest, StatesAndMarksOfTheObjects)
{
    // Entry 6 is the marked content: a rectangle, a text and another rectangle inside Artifact,
    // then a rectangle inside P.
    const QByteArray bytes = onePage(kFixtures[6]);
    const Document doc = openBytes(bytes);
    const PageObjectList list = readPageObjects(doc, 0);
    ASSERT_EQ(list.count(), 4);
    ASSERT_EQ(list.at(0)->marks.size(), 1u);
    EXPECT_EQ(list.at(0)->marks[0].tag, "Artifact");
    // Marks are listed from the outermost in, so the text has Artifact first and Span second.
    ASSERT_EQ(list.at(1)->marks.size(), 2u);
    EXPECT_EQ(list.at(1)->marks[1].tag, "Span");
    EXPECT_EQ(list.at(1)->marks[1].properties.get("MCID").toInt(), 3);
    // The Span ended before this rectangle, which is left with Artifact alone.
    EXPECT_EQ(list.at(2)->marks.size(), 1u);
    ASSERT_EQ(list.at(3)->marks.size(), 1u);
    // Properties given by name stay a name and are not replaced by the dictionary in the
    // resources.
    EXPECT_EQ(list.at(3)->marks[0].properties.toName(), "MC0");
    EXPECT_EQ(list.at(3)->color.fill.components, (std::vector<float> {1, 0, 0}));

    // Entry 7 sets one graphics state after another. The objects are checked in drawing order,
    // each showing the value that was in force when it was painted.
    const Document alpha = openBytes(onePage(kFixtures[7]));
    const PageObjectList a = readPageObjects(alpha, 0);
    // Painted before the first gs operator, so it has the default of full opacity.
    EXPECT_EQ(a.at(0)->general.fillAlpha, 1);
    EXPECT_EQ(a.at(1)->general.fillAlpha, 0.5f);
    EXPECT_EQ(a.at(2)->general.blendMode, "Multiply");
    // The width comes from the graphics state, not from a w operator. The next line was drawn
    // after 1 w and has that width instead.
    EXPECT_EQ(a.at(3)->graph.lineWidth, 6);
    EXPECT_EQ(a.at(4)->graph.lineWidth, 1);
    EXPECT_TRUE(a.at(5)->general.softMask);
}

TEST(PageObjectsTest, BoundsCloneTransformAndClip)
{
    const Document doc = openBytes(onePage(kFixtures[0]));
    const PageObjectList list = readPageObjects(doc, 0);
    // Glyph outlines: the first text object lies around its baseline at y 150.
    const Rect b = list.at(0)->bounds();
    // The text starts at x 20 in 18 pt. The g of its last piece reaches below the baseline, and
    // the capital K rises well above it, hence limits on both sides of 150.
    EXPECT_GT(b.x0, 19);
    EXPECT_LT(b.y0, 150);
    EXPECT_GT(b.y1, 155);
    EXPECT_LT(b.y1, 170);
    EXPECT_GT(b.width(), 60);

    std::unique_ptr<PageObject> moved = list.at(0)->clone();
    // Only the clone is moved; the comparison of the first object's bounds further down would fail
    // if the two shared their matrix or characters.
    moved->transform(Matrix::translate(5, -20));
    const Rect mb = moved->bounds();
    EXPECT_NEAR(mb.x0, b.x0 + 5, 0.01);
    EXPECT_NEAR(mb.y1, b.y1 - 20, 0.01);
    EXPECT_EQ(list.at(0)->bounds(), b) << "the clone is a copy";

    const Document paths = openBytes(onePage(kFixtures[2]));
    const PageObjectList p = readPageObjects(paths, 0);
    const PageObject* clipped = p.at(0);
    ASSERT_FALSE(clipped->clip.isNull());
    const Rect cb = clipped->clip.bounds();
    // The clip rectangle starts at x 20 under a shift of 10 and 5, so its left edge is 30 and its
    // top is 20 + 150 + 5 = 175. Bounds are thus in page coordinates, not in those of the path.
    EXPECT_NEAR(cb.x0, 30, 0.01);
    EXPECT_NEAR(cb.y1, 175, 0.01);
    // A stroked path grows by half its line width.
    const Rect stroked = p.at(2)->bounds();
    EXPECT_LE(stroked.x0, 18);
    PathObject square;
    PathSegment r;
    r.kind = PathSegment::Rectangle;
    r.p[0] = {0, 0};
    r.p[1] = {10, 10};
    square.path.segments.push_back(r);
    square.fill = PathObject::NonZero;
    // A quarter turn to the left takes (10, 0) to (0, 10) and (0, 10) to (-10, 0), so the square
    // ends up left of the origin. It is only filled, so no line width is added.
    square.transform(Matrix::rotate(90));
    EXPECT_EQ(square.bounds(), (Rect {-10, 0, 0, 10}));
    ClipPath clip;
    // The path goes in together with the object's matrix, because its points alone don't include
    // the turn.
    clip.appendPath(square.path, square.ctm, false);
    square.clip = clip;
    EXPECT_EQ(square.clip.entries().size(), 1u);
}

// What pdftotext reads on each page, words joined by one space.
std::vector<std::string> pageTexts(const QByteArray& pdf, int pages)
{
    // Runs pdftotext once for each page, with the same first and last page, so that a word can be
    // traced to its page. A page without text gives an empty string, so the result has one entry
    // per page.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    std::vector<std::string> texts;
    for (int page = 1; page <= pages; ++page) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), in, QStringLiteral("-")});
        p.waitForFinished(60000);
        texts.push_back(QString::fromUtf8(p.readAllStandardOutput()).simplified().toStdString());
    }
    return texts;
}

// Pages whose text is drawn by forms: the form's text lifted onto the page, one word replaced
// by a new text object as an edit makes it, and the list written back.
struct LiftRow {
    const char* name;
    // Page contents: the first page's, the second's (/Fx the form with the words, /Fo a form
    // drawing /Fx).
    const char* first;
    // When empty, the document is made without a second page, and the text expected for it is not
    // looked at.
    const char* second;
    // What pdftotext reads on the two pages after the edit.
    const char* firstAfter;
    const char* secondAfter;
    // True where the original form is still drawn elsewhere. Changing it there would change the
    // other drawing too.
    bool ownCopy;  // the first page draws a new form in place of /Fx (or /Fo)
};

// The edit goes to the last text on the first page. With the form drawn twice, that is the one at
// y 30, so the upper one at y 100 still reads brave and comes first in the extracted text.
const LiftRow kLiftRows[] = {
    {"a form drawn once", "/Artifact BMC q 1 0 0 1 20 30 cm /Fx Do Q EMC", "", "Hello quiet world",
        "", false},
    {"a form another page draws too", "q 1 0 0 1 20 30 cm /Fx Do Q", "/Fx Do", "Hello quiet world",
        "Hello brave world", true},
    {"a form drawn twice on the page", "q 1 0 0 1 20 100 cm /Fx Do Q q 1 0 0 1 20 30 cm /Fx Do Q",
        "", "Hello brave world Hello quiet world", "", true},
    {"a form inside a form", "q 1 0 0 1 20 30 cm /Fo Do Q", "", "Hello quiet world", "", false},
};

class LiftedFormText : public ::testing::TestWithParam<LiftRow> {};

TEST_P(LiftedFormText, AnEditGoesIntoItsFormAndNothingElseChanges)
{
    const LiftRow& row = GetParam();
    test::MiniPdf pdf;
    const int font = helvetica(pdf);
    // Invisible words, as an OCR layer draws them, under a form matrix and with a mark.
    const int fx = pdf.addStream(
        "/Span << /MCID 0 >> BDC BT /F1 20 Tf 3 Tr 0 0 Td (Hello brave world) Tj ET EMC",
        "/Type /XObject /Subtype /Form /BBox [0 -10 260 30] /Matrix [1 0 0 1 10 5] "
        "/Resources << /Font << /F1 " +
            ref(font) + " >> >>");
    // Draws the words one level deeper. Both forms are in the resources of every row, but only the
    // row with a form inside a form draws this one from its page.
    const int fo = pdf.addStream("q 1 0 0 1 0 0 cm /Fx Do Q",
        "/Type /XObject /Subtype /Form /BBox [0 0 300 100] /Resources << /XObject << /Fx " +
            ref(fx) + " >> >>");
    const std::string resources = "<< /XObject << /Fx " + ref(fx) + " /Fo " + ref(fo) + " >> >>";
    std::vector<int> pages;
    for (const char* content : {row.first, row.second}) {
        if (!*content)
            continue;
        const int c = pdf.addStream(content);
        pages.push_back(pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " +
            resources + " /Contents " + ref(c) + " >>"));
    }
    std::string kids;
    for (int p : pages)
        kids += ref(p) + " ";
    pdf.setObject(
        2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    const QByteArray original = pdf.bytes();
    const Document doc = openBytes(original);
    const int count = int(pages.size());

    // Written back unchanged: the forms stay as they were.
    PageObjectList list = readPageObjects(doc, 0);
    // Replaces forms that have text by the objects inside them. The return value must be above 0,
    // or there would be nothing to edit below.
    ASSERT_GT(liftFormText(list), 0);
    ASSERT_FALSE(list.objects().empty());
    for (const auto& o : list.objects())
        EXPECT_NE(o->type(), PageObjectType::Form) << "a form with text stays a form";
    // The raw bytes are compared, so even storing the same content with another compression would
    // count as a change to an unedited form.
    const QByteArray formBefore = Object::reference(doc, fx).readRaw();
    writePageObjects(doc, 0, list);
    EXPECT_EQ(Object::reference(doc, fx).readRaw(), formBefore);
    EXPECT_EQ(pageTexts(saveToMemory(doc), count), pageTexts(original, count));

    // The last text object's words replaced by a new object with its states, as an edit does.
    auto it = std::find_if(list.objects().rbegin(), list.objects().rend(),
        [](const auto& o) { return o->type() == PageObjectType::Text; });
    // The iterator is used again at the end to take the edit back. No object may be added to the
    // list or removed from it in between, or it would no longer be valid.
    ASSERT_NE(it, list.objects().rend());
    // Refers to the object that is about to be replaced and is gone after the assignment.
    // Everything needed from it later is copied first.
    const auto& old = static_cast<const TextObject&>(**it);
    EXPECT_EQ(old.text.renderMode, 3);
    // Maps the start of the text onto the page. In the first row the form matrix adds 10 and 5 and
    // the page adds 20 and 30, which gives (30, 35).
    const Point oldOrigin = Matrix::concat(old.textMatrix, old.ctm).map(Point {0, 0});
    // Kept whole, so that it can go back into the list for the last part of the test.
    std::unique_ptr<PageObject> asRead = old.clone();
    auto edited = std::make_unique<TextObject>();
    // The marks, clip and colour have to come along. They are looked for again after the file is
    // reread.
    edited->copyStates(old);
    edited->ctm = old.ctm;
    edited->textMatrix = old.textMatrix;
    edited->text = old.text;
    edited->pieces.push_back({QByteArray("Hello quiet world"), 0, false});
    // Both texts have 17 characters, so the count of the old ones still fits the new words.
    edited->chars = old.chars;
    *it = std::move(edited);
    writePageObjects(doc, 0, list);
    const QByteArray written = saveToMemory(doc);
    // The edit may have added a form and changed the references to it, so the file is checked for
    // structure as well as for its text.
    EXPECT_TRUE(test::qpdfCheck(written).ok) << test::qpdfCheck(written).output.toStdString();
    std::vector<std::string> expected = {row.firstAfter};
    // The second page exists only in some rows, and the list must be as long as the number of
    // pages read.
    if (count > 1)
        expected.push_back(row.secondAfter);
    EXPECT_EQ(pageTexts(written, count), expected);

    // Read again: the edited words are in a form, where they were, invisible, with their mark.
    const Document again = openBytes(written);
    PageObjectList reread = readPageObjects(again, 0);
    int forms = 0;
    for (const auto& o : reread.objects())
        forms += o->type() == PageObjectType::Form;
    // A first page that draws the form twice must still have two forms, and the others one. An
    // edit must not leave its words lying loose on the page.
    EXPECT_EQ(forms, int(std::string(row.first).find("Do Q q") != std::string::npos) + 1);
    const Object fxAgain = Object::reference(again, fx);
    // Looks into the object with the form's original number. The new word is there if the form was
    // changed in place and missing if the page got a copy of its own.
    const bool inPlace = fxAgain.readDecoded().contains("quiet");
    EXPECT_EQ(inPlace, !row.ownCopy);
    // The words are inside a form again after the reread, so it has to be lifted once more to see
    // them as page objects.
    liftFormText(reread);
    bool found = false;
    for (const auto& o : reread.objects()) {
        if (o->type() != PageObjectType::Text)
            continue;
        const auto& t = static_cast<const TextObject&>(*o);
        // Skips text without the edited word, such as the untouched drawing of the same form. The
        // flag set below catches the case where nothing matches.
        if (t.pieces.empty() || !t.pieces.front().codes.contains("quiet"))
            continue;
        found = true;
        EXPECT_EQ(t.text.renderMode, 3);
        // The Do's marks and the form's own, once each; the form's box clips where it did.
        const size_t outerMarks = std::string(row.first).find("BMC") != std::string::npos;
        // The row with an Artifact mark around its Do expects two marks, the others one. A mark
        // written both on the page and in the form would make the count too high.
        ASSERT_EQ(t.marks.size(), outerMarks + 1);
        EXPECT_EQ(t.marks.back().tag, "Span");
        const Point origin = Matrix::concat(t.textMatrix, t.ctm).map(Point {0, 0});
        EXPECT_NEAR(origin.x, oldOrigin.x, 0.01);
        EXPECT_NEAR(origin.y, oldOrigin.y, 0.01);
        const Rect clip = t.clip.bounds();
        // In the first row the form's box lies at x 30 to 290 and y 25 to 65 on the page. The
        // origin (30, 35) is right on its left edge, so equality has to be allowed.
        EXPECT_TRUE(clip.x0 <= origin.x && origin.x <= clip.x1 && clip.y0 <= origin.y &&
            origin.y <= clip.y1)
            << clip.x0 << " " << clip.y0 << " " << clip.x1 << " " << clip.y1;
    }
    EXPECT_TRUE(found) << "the edited words are not on the page";

    // The edit taken back (as an undo does): the file reads as before, the form as it was.
    *it = std::move(asRead);
    // The same list is written a third time, now with the object as it was read. It must undo the
    // change to a form that was edited in place.
    writePageObjects(doc, 0, list);
    // Compared after decoding, unlike the unedited case above, because a form that was written
    // again may be compressed in another way.
    EXPECT_EQ(Object::reference(doc, fx).readDecoded(),
        Object::reference(openBytes(original), fx).readDecoded());
    EXPECT_EQ(pageTexts(saveToMemory(doc), count), pageTexts(original, count));
}

// Names follow the same rule as for the fixtures: anything but a letter or digit becomes an
// underscore.
INSTANTIATE_TEST_SUITE_P(Forms, LiftedFormText, ::testing::ValuesIn(kLiftRows),
    [](const ::testing::TestParamInfo<LiftRow>& info) {
        std::string n;
        for (const char* c = info.param.name; *c; ++c)
            n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return n;
    });

// Hairline rules under nested scales whose product lies a hair off a pixel's edge: the
// rewritten page keeps the product of the numbers as read (not its float), so every renderer,
// Poppler's edge rounding included, draws the page pixel for pixel as before.
TEST(PageObjectsTest, RewritingKeepsTheNumbersOfNestedMatrices)
{
    struct Row {
        const char* what;
        const char* outer;
        const char* inner;
    };
    // In the first row the scale is .3333333 * 3 = .9999999 and the shift .49999995, so the first
    // rule starts at x 8.49999915. Rounded to 1 and .5 it would start at 8.5, which a renderer may
    // put on another pixel. The second row gives exactly .75.
    const Row rows[] = {
        {"just under one", ".3333333 0 0 .3333333 0 0", "3 0 0 3 1.5 1.5"},
        {"exact quarters", ".25 0 0 .25 0 0", "3 0 0 3 0 0"},
    };
    QTemporaryDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        test::MiniPdf pdf;
        // The outer matrix stands before the q and the inner one after it, so the page really has
        // two matrices to multiply. Four thin rectangles form a frame.
        const int c = pdf.addStream(std::string(r.outer) + " cm q " + r.inner +
            " cm 0 0 0 rg 8 43 1 25 re f 8 43 63 1 re f 70 43 1 25 re f 8 67 63 1 re f Q");
        const int page = pdf.add(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents " + ref(c) + " >>");
        pdf.setObject(2, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
        const QByteArray original = pdf.bytes();
        const Document doc = openBytes(original);
        // Nothing is edited, so any pixel that differs later comes from the rewriting alone.
        writePageObjects(doc, 0, readPageObjects(doc, 0));
        const QByteArray written = saveToMemory(doc);
        EXPECT_TRUE(test::qpdfCheck(written).ok);
        // Each renderer rounds edges in its own way, so a shift that one hides may show in
        // another.
        for (const char* tool : {"pdftoppm", "gs", "mutool"}) {
            SCOPED_TRACE(tool);
            const QString before = dir.filePath(QStringLiteral("before.pdf"));
            const QString after = dir.filePath(QStringLiteral("after.pdf"));
            for (const auto& [path, bytes] : {std::pair {before, original}, {after, written}}) {
                // The file object ends with each turn of the loop, which closes it, so both files
                // are complete before a renderer opens them.
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
            const QImage a = qx::test::renderWithOther(QString::fromLatin1(tool), before, 0, 72)
                                 .convertToFormat(QImage::Format_RGB32);
            const QImage b = qx::test::renderWithOther(QString::fromLatin1(tool), after, 0, 72)
                                 .convertToFormat(QImage::Format_RGB32);
            // Stops if the renderer gave no picture of the original, since the counts below would
            // then be meaningless.
            ASSERT_FALSE(a.isNull());
            // The tolerance is 0, so a difference of one step in any channel counts. The other
            // drawings allow 48, which could hide a rule that moved by a fraction of a pixel.
            const PixelDiff d = comparePixels(a, b, 0);
            EXPECT_GT(d.inked, 0) << "the rules draw";
            EXPECT_EQ(d.differing, 0);
        }
    }
}

}  // namespace
}  // namespace qx::pdfcore
