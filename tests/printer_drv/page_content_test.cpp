// The page converter through the driver's drawing hooks: clips, colour and width caches, paint
// operators, unconverted mixes and the raster fallback's dirty regions; images (palette at once,
// RGB pending, merged at 500, with the raster fallback small ones waiting in their drawing
// order), compression choices, JPEG sources, parallelograms and gradient meshes (CMYK ones kept
// CMYK); bad input that drops a drawing.
#include "drv_fixture.h"
#include "interop.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/ddi/ddi_draw.h"
#include "printer_drv/fxc_drv_draw.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <QProcess>
#include <functional>

#include <zlib.h>

#include <cmath>
#include <memory>

namespace qx::fxc::test {
namespace {

using namespace qx::ddi;
namespace pdf = qx::pdfcore;

// Lets a unique_ptr release paths made by EngCreatePath through EngDeletePath, so a failed ASSERT
// that leaves a test early still frees them.
struct PathDeleter {
    void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;

// A closed polygon of device pixels.
PathPtr polygon(std::initializer_list<std::pair<double, double>> points)
{
    PathPtr path(EngCreatePath());
    // The first point opens the figure and the loop adds one line for each further point, so the
    // list must hold at least one point. Closing the figure supplies the last edge: four points
    // give three lines and the closing side.
    auto it = points.begin();
    PATHOBJ_bMoveTo(path.get(), {FixOf(it->first), FixOf(it->second)});
    for (++it; it != points.end(); ++it) {
        const POINTFIX p {FixOf(it->first), FixOf(it->second)};
        PATHOBJ_bPolyLineTo(path.get(), &p, 1);
    }
    PATHOBJ_bCloseFigure(path.get());
    return path;
}

// Counts by searching again one character after each hit, so overlapping matches count too. Tests
// mostly pass " Do Q\n", which ends each placed image in the content stream, and thereby count
// images.
int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A surface with memory of its own for use as a drawing source. The destructor deletes it, so the
// pointer in so may be used only while the Bitmap lives. If creation fails, so stays null.
struct Bitmap {
    explicit Bitmap(LONG w, LONG h, ULONG format)
    {
        handle = EngCreateBitmap(SIZEL {w, h}, 0, format, 0, nullptr);
        so = handle ? EngLockSurface(handle) : nullptr;
    }
    ~Bitmap() { EngDeleteSurface(handle); }
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
};

// Shared base of the tests below. The usual path is startPage, then calls of the Drv hooks on the
// surface it returns, looks at content() and the job's counters on the way, then finish, which
// yields the PDF's bytes and leaves its path for qpdfCheck and the page renderer.
class PageContent : public DrvFixture {
protected:
    void SetUp() override
    {
        // The former HOME is read before anything changes it. Folder() is asked for only after the
        // base class has been set up, and HOME then points there for the length of the test.
        m_oldHome = qgetenv("HOME");
        DrvFixture::SetUp();
        qputenv("HOME", Folder().toUtf8());
    }
    void TearDown() override
    {
        // The base class is torn down while HOME still points at the test's folder; only then does
        // the former value come back.
        DrvFixture::TearDown();
        qputenv("HOME", m_oldHome);
    }
    // A started A4 page at 300 dpi with the raster fallback on or off.
    SURFOBJ* startPage(bool gdiPunt, bool imageCompress = true, bool mergeImages = true)
    {
        // The settings are written before the device is made, so that the new device starts with
        // them. Tests that need a further setting, such as PDFA1B, write it before they call
        // startPage for the same reason.
        EXPECT_TRUE(WriteUserDwordSetting(u"GDIPunt", gdiPunt ? 1 : 0));
        EXPECT_TRUE(WriteUserDwordSetting(u"ImageCompress", imageCompress ? 1 : 0));
        EXPECT_TRUE(WriteUserDwordSetting(u"MergeImages", mergeImages ? 1 : 0));
        // The sizes are tenths of a millimetre: 210 x 297 mm is about 2480 x 3508 pixels at 300
        // dpi. One pixel is 72 / 300 = 0.24 points, and the expected numbers in the tests count y
        // down from 841.68 points.
        device = makeDevice(devMode(2100, 2970));
        if (!device)
            return nullptr;
        SURFOBJ* surface = surfaceOf(device);
        // The document has to be started before its first page. Any failure gives null, which each
        // test checks before it draws.
        if (!surface || !DrvStartDoc(surface, u"doc", 1) || !DrvStartPage(surface))
            return nullptr;
        // A borrowed pointer: the device owns the converter, and the next startPage replaces both
        // pointers.
        job = device->job.get();
        return surface;
    }
    // Ends the page and the job; the file's bytes.
    QByteArray finish(SURFOBJ* surface)
    {
        // Cleared first, so that after a failed page or job end qpdfCheck cannot pass on the file
        // of an earlier round.
        path.clear();
        // The page is sent before the document ends; images and raster regions that still wait are
        // written by then, so byte checks belong after this call and not after the last drawing.
        if (!DrvSendPage(surface) || !DrvEndDoc(surface, 0))
            return {};
        path = job->OutputPath();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool qpdfCheck() const
    {
        QProcess qpdf;
        // qpdf also exits with a non-zero code when it has only warnings, so a file it merely had
        // to repair fails here as well.
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        return qpdf.waitForFinished(20000) && qpdf.exitCode() == 0;
    }
    // The text written for the page so far. Tests note its size before a drawing and look at the
    // part after it, which shows what that one call wrote. Images still waiting are not in it.
    std::string content() const { return job->Content(); }

    CFXC_PDevice* device = nullptr;
    CFXC_Converter* job = nullptr;
    QString path;
    QByteArray m_oldHome;
};

TEST_F(PageContent, ColourCacheClipsAndPaintOperators)
{
    SURFOBJ* surface = startPage(false);
    ASSERT_NE(surface, nullptr);
    PathPtr square = polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
    // The colour has blue in its high byte and red in the low one, so 0x0000FF is red and is
    // written as "1 0 0".
    BRUSHOBJ red {0x0000FF, nullptr, 0};
    POINTL origin {0, 0};
    // Two equal fills write their colour once.
    ASSERT_TRUE(DrvFillPath(surface, square.get(), nullptr, &red, &origin, 0x0D0D, FP_WINDINGMODE));
    ASSERT_TRUE(DrvFillPath(surface, square.get(), nullptr, &red, &origin, 0x0D0D, FP_WINDINGMODE));
    // The second fill has the same colour and no clip stands between the two, so only the first
    // writes "sc".
    EXPECT_EQ(occurrences(content(), " sc "), 1) << content();
    EXPECT_NE(content().find("1 0 0 sc "), std::string::npos);

    // A clip change closes the former clip and writes the new one; the cache starts again.
    CLIPOBJ* clip = EngCreateClip();
    PathPtr triangle = polygon({{0, 0}, {600, 0}, {0, 600}});
    EngSetClipPath(clip, triangle.get());
    ASSERT_TRUE(DrvFillPath(surface, square.get(), clip, &red, &origin, 0x0D0D, FP_WINDINGMODE));
    const std::string first = content();
    // The clip is written in two steps, its bounding box and then its path, both intersected. The
    // triangle's legs are 600 pixels, 600 x 0.24 = 144 points, so the box starts at 841.68 - 144 =
    // 697.68 and the path runs from the page's top left corner.
    EXPECT_NE(first.find("q 0 697.68 144 144 re W* n 0 841.68 m 144 841.68 l 0 697.68 l h W* n\n"),
        std::string::npos)
        << first;
    PathPtr other = polygon({{0, 0}, {900, 0}, {0, 900}});
    EngSetClipPath(clip, other.get());
    ASSERT_TRUE(DrvFillPath(surface, square.get(), clip, &red, &origin, 0x0D0D, FP_WINDINGMODE));
    const std::string second = content().substr(first.size());
    // Searching backwards from position 0 is a test for a prefix: the text added by this fill must
    // begin by closing the old clip and opening the next one.
    EXPECT_EQ(second.rfind("Q q ", 0), 0u) << second;
    // The restore brought back the graphics state from before the first clip, so line width, dash
    // pattern and colour all have to follow again although the brush is still the same red. The
    // width 0.24 is one device pixel.
    EXPECT_NE(second.find("W* n\n0.24 w [] 0 d 1 0 0 sc "), std::string::npos) << second;
    // A rectangle clip holding the drawing is not written; leaving the clip writes "Q ".
    EngSetClipRect(clip, RECTL {0, 0, 1000, 1000});
    // The square spans 100 to 200 and the rectangle 0 to 1000, so clipping would change nothing.
    // What remains is the triangle clip of the last fill, which must be closed, and no new "q "
    // may appear.
    const std::size_t before = content().size();
    ASSERT_TRUE(DrvFillPath(surface, square.get(), clip, &red, &origin, 0x0D0D, FP_WINDINGMODE));
    EXPECT_EQ(content().substr(before, 2), "Q ");
    EXPECT_EQ(occurrences(content().substr(before), "q "), 0);
    EngDeleteClip(clip);

    // Paint operators.
    const struct {
        const char* name;
        int hook;  // 0 fill, 1 stroke, 2 stroke and fill
        FLONG options;
        const char* ending;
    } cases[] = {{"alternate fill", 0, FP_ALTERNATEMODE, "f* \n"},
        {"winding fill", 0, FP_WINDINGMODE, "f \n"}, {"stroke", 1, 0, "S \n"},
        {"winding stroke and fill", 2, FP_WINDINGMODE, "B \n"},
        {"alternate stroke and fill", 2, FP_ALTERNATEMODE, "B* \n"}};
    LINEATTRS line {};
    line.fl = LA_GEOMETRIC;
    // The pen is 4 pixels wide, which is 4 x 0.24 = 0.96 points in the expected text further down.
    // There, join 0 and limit 10 are the miter join and miter limit set here, and cap 1 is PDF's
    // round cap.
    line.elWidth.e = 4;
    line.iJoin = JOIN_MITER;
    line.eMiterLimit = 10;
    for (const auto& c : cases) {
        if (c.hook == 0)
            DrvFillPath(surface, square.get(), nullptr, &red, &origin, 0x0D0D, c.options);
        else if (c.hook == 1)
            DrvStrokePath(surface, square.get(), nullptr, nullptr, &red, &origin, &line, 0x0D0D);
        else
            DrvStrokeAndFillPath(surface, square.get(), nullptr, nullptr, &red, &line, &red,
                &origin, 0x0D0D, c.options);
        const std::string text = content();
        // Compares only the tail of the stream, as long as the expected ending, so it does not
        // matter what state the hook wrote before the operator.
        EXPECT_EQ(text.substr(text.size() - std::string(c.ending).size()), c.ending) << c.name;
    }
    EXPECT_NE(content().find("0.96 w 0.96 w 1 J 0 j 10 M 1 0 0 SC "), std::string::npos)
        << content();
    finish(surface);
    EXPECT_TRUE(qpdfCheck());
}

// The colours a content stream paints with: for each painting operator the fill and stroke
// colour in effect (q and Q save and restore them; cs and CS start at black), as "r g b".
struct Painted {
    // Both colours are noted for every operator, even where it uses just one; the caller picks the
    // fill colour for a fill and the stroke colour for a stroke.
    std::string op, fill, stroke;
};
// A small reader of content streams. Numbers, names and strings are collected as operands until a
// word arrives that is none of these; that word is the operator, acts on the colours and empties
// the list. Operators it has no branch for, such as cm, w or W, merely empty it.
std::vector<Painted> paintedColours(const QByteArray& content)
{
    struct Colours {
        std::string fill = "0 0 0", stroke = "0 0 0";
    } now;
    std::vector<Colours> saved;
    std::vector<std::string> operands;
    std::vector<Painted> painted;
    const std::string text = content.toStdString();
    std::size_t i = 0;
    // Joins the last three operands, so "1 0 0 sc" gives "1 0 0". With fewer than three it joins
    // what there is, and with more it drops the earlier ones.
    auto colourOf = [&] {
        std::string c;
        for (std::size_t k = operands.size() >= 3 ? operands.size() - 3 : 0; k < operands.size();
             ++k)
            c += (c.empty() ? "" : " ") + operands[k];
        return c;
    };
    while (i < text.size()) {
        const char ch = text[i];
        if (std::isspace(static_cast<unsigned char>(ch))) {
            ++i;
        } else if (ch == '(') {  // a string, with nesting and escapes
            // The depth starts at 0 because the opening bracket is itself counted in the first
            // round. In "(a(b)c)" it goes 1, 2, 1, 0 and the loop stops at the last bracket. A
            // backslash skips the character after it, so an escaped bracket is not counted.
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            operands.emplace_back("()");
        } else if (ch == '<') {
            i = text.find('>', i) + 1;
            operands.emplace_back("<>");
        } else if (ch == '[' || ch == ']') {
            ++i;
        } else {
            // The first character is taken without a test, so a name keeps its leading slash while
            // a slash further on starts the next token: "/A/B" is read as two names. It also means
            // that each round moves forward by at least one character.
            std::size_t end = i + 1;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
                std::string("()<>[]/").find(text[end]) == std::string::npos)
                ++end;
            const std::string token = text.substr(i, end - i);
            i = end;
            const char first = token[0];
            if (first == '/' || first == '-' || first == '.' || std::isdigit(first)) {
                operands.push_back(token);
                continue;
            }
            if (token == "q") {
                saved.push_back(now);
            } else if (token == "Q") {
                // A restore with nothing saved is ignored and keeps the current colours. Otherwise
                // both colours return to their values at the matching q, and it is this step that
                // shows up a colour the converter failed to write again.
                if (!saved.empty()) {
                    now = saved.back();
                    saved.pop_back();
                }
            } else if (token == "sc" || token == "scn" || token == "rg") {
                now.fill = colourOf();
            } else if (token == "SC" || token == "SCN" || token == "RG") {
                now.stroke = colourOf();
            } else if (token == "cs") {
                // Choosing a colour space also resets the colour to black, so a stream that names
                // the space but no colour is noted as painting black.
                now.fill = "0 0 0";
            } else if (token == "CS") {
                now.stroke = "0 0 0";
            } else if (token == "f" || token == "f*" || token == "F" || token == "S" ||
                token == "s" || token == "B" || token == "B*" || token == "b" || token == "b*") {
                // Only path painting is recorded. "n" ends a clip path without paint and adds no
                // entry, so clips do not disturb the count of one entry for each drawing.
                painted.push_back({token, now.fill, now.stroke});
            }
            // The operands belong to this operator alone; left in place, they would mix with those
            // of the next colour.
            operands.clear();
        }
    }
    return painted;
}

// After every q ... Q of the converter (a clip left, a clip changed, a path drawn in device
// pixels through its own matrix) the next painting operator has its colour written again: the
// written file's content stream paints each drawing in the colour it was given.
TEST_F(PageContent, ColoursAreWrittenAgainAfterEachRestore)
{
    SURFOBJ* surface = startPage(false);
    ASSERT_NE(surface, nullptr);
    PathPtr square = polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
    CLIPOBJ* clipA = EngCreateClip();
    PathPtr triangleA = polygon({{0, 0}, {600, 0}, {0, 600}});
    EngSetClipPath(clipA, triangleA.get());
    CLIPOBJ* clipB = EngCreateClip();
    PathPtr triangleB = polygon({{0, 0}, {900, 0}, {0, 900}});
    EngSetClipPath(clipB, triangleB.get());
    // An identity transform leaves the geometry as it is. It is handed over with the wide
    // geometric pen in one step only, the one whose stroke goes through a matrix of its own.
    XFORMOBJ* xform = EngCreateXform(XFORML {1, 0, 0, 1, 0, 0});
    LINEATTRS wide {};
    wide.fl = LA_GEOMETRIC;
    wide.elWidth.e = 4;
    POINTL origin {0, 0};
    constexpr ULONG red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    enum Kind { Fill, Stroke, StrokeThroughMatrix };
    // The colours repeat exactly where a stale cache would go wrong. The second step writes blue
    // inside the clip; leaving the clip restores the red of the first step, so the third step,
    // blue again, would be painted red if its colour were left out as unchanged. The later steps
    // do the same for a changed clip and for strokes.
    const struct {
        const char* name;
        Kind kind;
        CLIPOBJ* clip;
        ULONG colour;
        const char* rgb;
    } steps[] = {
        {"fill", Fill, nullptr, red, "1 0 0"},
        {"fill inside a clip", Fill, clipA, blue, "0 0 1"},
        {"fill after leaving the clip", Fill, nullptr, blue, "0 0 1"},
        {"fill inside the clip again", Fill, clipA, red, "1 0 0"},
        {"fill after a change of clip", Fill, clipB, red, "1 0 0"},
        {"stroke inside a clip", Stroke, clipA, green, "0 1 0"},
        {"stroke after leaving the clip", Stroke, nullptr, green, "0 1 0"},
        {"wide stroke through its matrix", StrokeThroughMatrix, nullptr, red, "1 0 0"},
        {"stroke after the matrix", Stroke, nullptr, red, "1 0 0"},
    };
    for (const auto& step : steps) {
        BRUSHOBJ brush {step.colour, nullptr, 0};
        if (step.kind == Fill)
            ASSERT_TRUE(DrvFillPath(
                surface, square.get(), step.clip, &brush, &origin, 0x0D0D, FP_WINDINGMODE));
        else
            ASSERT_TRUE(DrvStrokePath(surface, square.get(), step.clip,
                step.kind == StrokeThroughMatrix ? xform : nullptr, &brush, &origin,
                step.kind == StrokeThroughMatrix ? &wide : nullptr, 0x0D0D));
    }
    EngDeleteXform(xform);
    EngDeleteClip(clipA);
    EngDeleteClip(clipB);
    ASSERT_FALSE(finish(surface).isEmpty());
    EXPECT_TRUE(qpdfCheck());

    // Reads the finished file back instead of content(), so the colours are judged from the page's
    // stream as a PDF reader gets it, after decoding.
    pdf::OpenResult opened = pdf::Document::open(path);
    ASSERT_TRUE(opened.ok());
    const QByteArray stream = pdf::pageDictionary(opened.document, 0).get("Contents").readDecoded();
    const std::vector<Painted> painted = paintedColours(stream);
    // One painting operator for each step, in order. The comparison below pairs them by index, so
    // a missing or extra one has to stop the test here.
    ASSERT_EQ(painted.size(), std::size(steps)) << stream.toStdString();
    for (std::size_t n = 0; n < std::size(steps); ++n) {
        SCOPED_TRACE(steps[n].name);
        // The text in the table has the form colourOf builds, three numbers with single spaces
        // between them, so plain string comparison is enough.
        EXPECT_EQ(steps[n].kind == Fill ? painted[n].fill : painted[n].stroke, steps[n].rgb)
            << painted[n].op << " in " << stream.toStdString();
    }
}

TEST_F(PageContent, DevicePixelsBecomePoints)
{
    // At 300 dpi on a page 3300 pixels high, (300, 300) is (72, 720).
    CFXC_PDevice page;
    // No device or surface is made here: resolution and page size are the only values set by hand
    // before TakeSettings. 3300 pixels are 3300 x 72 / 300 = 792 points, from which y is
    // subtracted: 792 - 72 = 720.
    page.devMode.dmPrintQuality = 300;
    page.pageWidth = 2550;
    page.pageHeight = 3300;
    CFXC_Converter converter;
    converter.TakeSettings(page);
    PathPtr path(EngCreatePath());
    PATHOBJ_bMoveTo(path.get(), {FixOf(300), FixOf(300)});
    // Two control points and an end point; the curve's start is the point moved to before. In
    // points they become (144, 720), (144, 648) and (72, 648).
    const POINTFIX curve[3] = {
        {FixOf(600), FixOf(300)}, {FixOf(600), FixOf(600)}, {FixOf(300), FixOf(600)}};
    PATHOBJ_bPolyBezierTo(path.get(), curve, 3);
    PATHOBJ_bCloseFigure(path.get());
    EXPECT_EQ(converter.BuildPathText(path.get(), true), "72 720 m 144 720 144 648 72 648 c h ");
    // With false the same path comes out in device pixels, unscaled and with y still counted
    // downwards. A null path gives an empty text in place of a failure.
    EXPECT_EQ(converter.BuildPathText(path.get(), false), "300 300 m 600 300 600 600 300 600 c h ");
    EXPECT_EQ(converter.BuildPathText(nullptr, true), "");
}

TEST_F(PageContent, UnconvertedMixesAndTheRasterFallback)
{
    for (const bool punt : {false, true}) {
        SCOPED_TRACE(punt ? "raster fallback" : "no raster fallback");
        SURFOBJ* surface = startPage(punt);
        ASSERT_NE(surface, nullptr);
        BRUSHOBJ black {0, nullptr, 0};
        BRUSHOBJ hatched {0xFFFFFFFF, nullptr, 0};
        const std::size_t start = content().size();
        // XOR pen lines, hatched PATCOPY rectangles and the no-op mix write nothing.
        ASSERT_TRUE(DrvLineTo(surface, nullptr, &black, 10, 10, 200, 10, nullptr, R2_NOP));
        // The line's box is (10, 10) to (200, 300), and the hatched rectangle that follows lies
        // wholly inside it.
        ASSERT_TRUE(DrvLineTo(surface, nullptr, &black, 10, 10, 200, 300, nullptr, R2_XORPEN));
        RECTL box {50, 60, 150, 160};
        ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr,
            &hatched, nullptr, 0xF0F0));
        EXPECT_EQ(content().size(), start) << content();
        // The no-op line leaves no region, so three calls give two. They are kept apart in the
        // order drawn, the inner rectangle as its own entry, until the next vector operator writes
        // them out. Without the fallback, the drawing leaves no trace.
        EXPECT_EQ(job->dirtyRects.Count(), punt ? 2u : 0u);
        if (punt) {
            EXPECT_EQ(job->dirtyRects.Rects()[0], (FXC_Rect {10, 10, 200, 300}));
            EXPECT_EQ(job->dirtyRects.Rects()[1], (FXC_Rect {50, 60, 150, 160}));
        }
        // The next vector operator writes the dirty regions first, cut out of the raster.
        ASSERT_TRUE(DrvLineTo(surface, nullptr, &black, 0, 0, 100, 0, nullptr, R2_COPYPEN));
        const std::string text = content().substr(start);
        // The rectangle inside the line's merges into it: one cut-out.
        EXPECT_EQ(occurrences(text, " Do Q\n"), punt ? 1 : 0) << text;
        // A line runs through pixel centres: x is 0.5 x 0.24 = 0.12 and 100.5 x 0.24 = 24.12, y is
        // 841.68 - 0.12 = 841.56.
        EXPECT_NE(text.find("0.12 841.56 m 24.12 841.56 l S "), std::string::npos) << text;
        EXPECT_EQ(job->dirtyRects.Count(), 0u);
        const QByteArray pdf = finish(surface);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(qpdfCheck());
    }
}

// The raster calls of a page (a wide XOR stroke reaching past its path's bounds, a line, a
// hatched rectangle) leave the next page's surface white: the page whitens what they drew.
TEST_F(PageContent, TheNextPageStartsWhiteAfterRasterDrawing)
{
    SURFOBJ* surface = startPage(true);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->pvBits, nullptr);
    const auto* bits = static_cast<const unsigned char*>(surface->pvBits);
    // Counts the bytes, not the pixels, that differ from white paper. PrepareRaster comes first
    // for the whole surface, because drawing may be held back until something reads it and the
    // count would miss it.
    const auto inked = [&] {
        PrepareRaster(surface, RECTL {0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
        std::size_t n = 0;
        for (ULONG i = 0; i < surface->cjBits; ++i)
            n += bits[i] != 0xFF;
        return n;
    };
    // XOR with white inks white paper.
    BRUSHOBJ white {0xFFFFFF, nullptr, 0};
    PathPtr zigzag = polygon({{300, 300}, {900, 320}, {320, 900}});
    LINEATTRS wide {};
    wide.fl = LA_GEOMETRIC;
    wide.iJoin = JOIN_MITER;
    wide.iEndCap = ENDCAP_SQUARE;
    // The pen reaches 30 pixels to each side of the path, so the stroke goes well beyond the
    // polygon's own box; whitening only that box would leave ink behind.
    wide.elWidth.e = 60;
    wide.eMiterLimit = 4;
    POINTL origin {0, 0};
    ASSERT_TRUE(
        DrvStrokePath(surface, zigzag.get(), nullptr, nullptr, &white, &origin, &wide, R2_XORPEN));
    const std::size_t stroked = inked();
    EXPECT_GT(stroked, 0u);
    // This line and the rectangle after it lie far from the stroke, and the rectangle touches the
    // page's right and bottom edges, so the region to whiten has to grow to the very corner.
    ASSERT_TRUE(DrvLineTo(surface, nullptr, &white, 1500, 100, 2400, 3400, nullptr, R2_XORPEN));
    RECTL box {2000, 3000, 2480, 3508};
    // The raster operation XORs the pattern with the destination, so a white brush turns white
    // paper black, as the pens above do. Where the rectangle crosses the line the paper turns
    // white again, but the count still rises.
    ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr,
        &white, nullptr, 0x5A5A));
    EXPECT_GT(inked(), stroked);
    // What was drawn lies within what the next page whitens, and nothing else is.
    ASSERT_LT(device->touched.left, device->touched.right);
    EXPECT_GT(device->touched.left, 0);
    EXPECT_LT(device->touched.top, 300 - 30);
    // The same surface goes on to the next page, so this shows whether the old ink was cleared.
    // After the start no byte differs from white and the touched region is empty again.
    ASSERT_TRUE(DrvSendPage(surface));
    ASSERT_TRUE(DrvStartPage(surface));
    EXPECT_EQ(inked(), 0u);
    EXPECT_EQ(device->touched.right - device->touched.left, 0);
    const QByteArray pdf = finish(surface);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(qpdfCheck());
}

// With IgnoreBackground, drawing whose raster operation reads the destination is left out, as
// are gradients; copies are drawn. (The raster fallback is on, so what the converter does not
// write still shows as a dirty region.)
TEST_F(PageContent, IgnoreBackgroundLeavesOutWhatReadsTheDestination)
{
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "IgnoreBackground" : "drawn");
        // Written before startPage, which makes a new device for each round, so both values of the
        // setting are seen from the first drawing on.
        ASSERT_TRUE(WriteUserDwordSetting(u"IgnoreBackground", ignore ? 1 : 0));
        SURFOBJ* surface = startPage(true);
        ASSERT_NE(surface, nullptr);
        BRUSHOBJ red {0x0000FF, nullptr, 0};
        RECTL box {50, 60, 150, 160};
        auto fill = [&](ROP4 rop) {
            return DrvBitBlt(surface, nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr,
                &red, nullptr, rop);
        };
        auto line = [&](MIX mix) {
            return DrvLineTo(surface, nullptr, &red, 1000, 3000, 1200, 3200, nullptr, mix);
        };
        // Vertex colours have 16 bits for each channel, 0xFF00 being full strength: red on the
        // left, blue on the right. The GRADIENT_RECT names two vertices by index as opposite
        // corners.
        TRIVERTEX corners[2] = {{10, 10, 0xFF00, 0, 0, 0xFF00}, {110, 60, 0, 0, 0xFF00, 0xFF00}};
        GRADIENT_RECT rect {0, 1};
        RECTL bounds {10, 10, 110, 60};
        POINTL origin {0, 0};
        // The last column says whether the call reads what is already on the page. Copying a
        // source or a pattern does not; AND and XOR do, and the gradient is treated like them. The
        // horizontal XOR line has its own row beside the slanted one.
        const struct {
            const char* what;
            std::function<BOOL()> draw;
            bool leftOut;
        } cases[] = {
            {"SRCCOPY", [&] { return fill(0xCCCC); }, false},
            {"PATCOPY", [&] { return fill(0xF0F0); }, false},
            {"SRCAND", [&] { return fill(0x8888); }, true},
            {"R2_COPYPEN", [&] { return line(R2_COPYPEN); }, false},
            {"R2_XORPEN", [&] { return line(R2_XORPEN); }, true},
            {"horizontal R2_XORPEN",
                [&] {
                    return DrvLineTo(
                        surface, nullptr, &red, 100, 3400, 900, 3400, nullptr, R2_XORPEN);
                },
                true},
            {"gradient",
                [&] {
                    return DrvGradientFill(surface, nullptr, nullptr, corners, 2, &rect, 1, &bounds,
                        &origin, GRADIENT_FILL_RECT_H);
                },
                true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::size_t text = content().size();
            const std::size_t dirty = job->dirtyRects.Count();
            ASSERT_TRUE(c.draw());
            // A drawing can show up in three places: text in the stream, a region noted for the
            // raster, or a waiting image. A vector operator empties the list of regions, but then
            // the text has grown, so one of the three still tells.
            const bool drawn = content().size() > text || job->dirtyRects.Count() > dirty ||
                job->PendingImages() > 0;
            // Every hook returns success in both rounds; being left out is no error. Only with the
            // setting on, and only for the rows marked, may nothing have been drawn.
            EXPECT_EQ(drawn, !(ignore && c.leftOut)) << content().substr(text);
        }
        EXPECT_FALSE(finish(surface).isEmpty());
        EXPECT_TRUE(qpdfCheck());
    }
    // Back to 0 once both rounds are done, since startPage does not write this setting itself.
    ASSERT_TRUE(WriteUserDwordSetting(u"IgnoreBackground", 0));
}

TEST_F(PageContent, TransparentAreasAreCutOutWithTheRasterFallbackOnly)
{
    for (const bool punt : {true, false}) {
        SCOPED_TRACE(punt ? "raster fallback" : "no raster fallback");
        SURFOBJ* surface = startPage(punt);
        ASSERT_NE(surface, nullptr);
        // A source with its own alpha, as the backend hands over a group's area.
        Bitmap group(40, 30, BMF_32BPP);
        // Every byte is 0x80, so each pixel is half transparent grey. The constant alpha in the
        // blend below is 255, which leaves the pixels' own alpha as the only one at work.
        std::memset(group.so->pvBits, 0x80, group.so->cjBits);
        RECTL from {0, 0, 40, 30};
        RECTL to {100, 200, 140, 230};
        BLENDOBJ blend {{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
        ASSERT_TRUE(DrvAlphaBlend(surface, group.so, nullptr, nullptr, &to, &from, &blend));
        // The blend does not become an image of the converter in either round. With the fallback
        // its destination is noted as a region; without it the call still succeeds but leaves
        // nothing on the page.
        EXPECT_EQ(job->dirtyRects.Count(), punt ? 1u : 0u);
        EXPECT_EQ(job->PendingImages(), 0u);
        const QByteArray pdf = finish(surface);
        ASSERT_FALSE(pdf.isEmpty());
        // The page end writes the cut-out.
        EXPECT_EQ(pdf.contains("/Subtype /Image"), punt);
        EXPECT_TRUE(qpdfCheck());
    }
}

TEST_F(PageContent, BadInputDropsTheDrawing)
{
    SURFOBJ* surface = startPage(false);
    ASSERT_NE(surface, nullptr);
    BRUSHOBJ black {0, nullptr, 0};
    POINTL origin {0, 0};
    PathPtr empty(EngCreatePath());
    RECTL box {0, 0, 10, 10};
    RECTL none {0, 0, 0, 0};
    Bitmap zero(1, 1, BMF_24BPP);
    const std::size_t start = content().size();
    // Two kinds of input are told apart. A missing path, surface, source or vertex list makes the
    // hook return false. Valid objects with nothing to draw, tried after these, return true. Both
    // kinds must leave the page as it was.
    EXPECT_FALSE(DrvFillPath(surface, nullptr, nullptr, &black, &origin, 0x0D0D, FP_WINDINGMODE));
    EXPECT_FALSE(
        DrvFillPath(nullptr, empty.get(), nullptr, &black, &origin, 0x0D0D, FP_WINDINGMODE));
    EXPECT_FALSE(DrvStretchBlt(
        surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &box, &box, nullptr, 3));
    EXPECT_FALSE(DrvGradientFill(
        surface, nullptr, nullptr, nullptr, 0, nullptr, 0, &box, nullptr, GRADIENT_FILL_TRIANGLE));
    // An empty path, a zero-size source rectangle and an empty gradient draw nothing.
    EXPECT_TRUE(
        DrvFillPath(surface, empty.get(), nullptr, &black, &origin, 0x0D0D, FP_WINDINGMODE));
    EXPECT_TRUE(DrvStretchBlt(
        surface, zero.so, nullptr, nullptr, nullptr, nullptr, nullptr, &box, &none, nullptr, 3));
    // The vertices are proper ones; it is the empty bounds rectangle that makes this gradient draw
    // nothing.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {10, 10, 0, 0, 0, 0}};
    GRADIENT_RECT r {0, 1};
    EXPECT_TRUE(DrvGradientFill(
        surface, nullptr, nullptr, v, 2, &r, 1, &none, nullptr, GRADIENT_FILL_RECT_H));
    // Both places are checked, the list of waiting images and the stream, because an image that
    // was accepted by mistake would at first only wait.
    EXPECT_EQ(job->PendingImages(), 0u);
    EXPECT_EQ(content().substr(start).find("Do"), std::string::npos);
    EXPECT_EQ(content().substr(start).find(" sh "), std::string::npos);
    finish(surface);
    EXPECT_TRUE(qpdfCheck());
}

TEST_F(PageContent, PaletteImagesAtOnceRgbImagesPendingAndMerged)
{
    SURFOBJ* surface = startPage(false);
    ASSERT_NE(surface, nullptr);
    Bitmap rgb(4, 4, BMF_24BPP);
    std::memset(rgb.so->pvBits, 0x80, rgb.so->cjBits);
    RECTL from {0, 0, 4, 4};
    RECTL to {100, 100, 140, 140};
    ASSERT_TRUE(DrvStretchBlt(
        surface, rgb.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from, nullptr, 3));
    EXPECT_EQ(job->PendingImages(), 1u);
    // A 1-bit image is placed at once, pending RGB images waiting.
    Bitmap mono(16, 2, BMF_1BPP);
    ULONG table[2] = {0x000000, 0xFFFFFF};
    // A translation of two entries, black for bit 0 and white for bit 1. This pair is what later
    // lets the image be written as bilevel grey without a palette.
    XLATEOBJ xlate {0, XO_TABLE, 0, 0, 2, table};
    RECTL monoFrom {0, 0, 16, 2};
    RECTL monoTo {200, 200, 360, 220};
    ASSERT_TRUE(DrvStretchBlt(surface, mono.so, nullptr, nullptr, &xlate, nullptr, nullptr, &monoTo,
        &monoFrom, nullptr, 3));
    EXPECT_EQ(occurrences(content(), " Do Q\n"), 1);
    // Its matrix spans the destination: 160 x 20 pixels are 38.4 x 4.8 points.
    EXPECT_NE(content().find("q 38.4 0 0 4.8 48 788.88 cm /Im"), std::string::npos) << content();
    EXPECT_EQ(job->PendingImages(), 1u);
    // Without a colour translation a palette source takes a grey ramp.
    Bitmap grey(4, 1, BMF_4BPP);
    RECTL greyFrom {0, 0, 4, 1};
    ASSERT_TRUE(DrvStretchBlt(
        surface, grey.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &greyFrom, nullptr, 3));
    // 498 more RGB blits and a line: 499 separate images.
    for (int i = 0; i < 498; ++i)
        ASSERT_TRUE(DrvStretchBlt(
            surface, rgb.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from, nullptr, 3));
    // One RGB blit from the start and 498 from the loop; the 1-bit and the 4-bit image are not
    // among them, as they were placed at once. This is one short of the number that merges.
    EXPECT_EQ(job->PendingImages(), 499u);
    BRUSHOBJ black {0, nullptr, 0};
    ASSERT_TRUE(DrvLineTo(surface, nullptr, &black, 0, 0, 10, 0, nullptr, R2_COPYPEN));
    // 499 waiting images, written one by one ahead of the line, and the two palette images make
    // 501.
    EXPECT_EQ(occurrences(content(), " Do Q\n"), 501);
    EXPECT_EQ(job->PendingImages(), 0u);
    // The 500th blit merges all into one image on a white canvas.
    const std::size_t start = content().size();
    // The destinations form a grid of 25 columns and 20 rows of 10 pixel cells, 250 x 200 pixels
    // in all. Blit 27, for example, goes to column 2, row 1, at (20, 10).
    for (int i = 0; i < 500; ++i) {
        RECTL at {
            LONG(i % 25) * 10, LONG(i / 25) * 10, LONG(i % 25) * 10 + 10, LONG(i / 25) * 10 + 10};
        ASSERT_TRUE(DrvStretchBlt(
            surface, rgb.so, nullptr, nullptr, nullptr, nullptr, nullptr, &at, &from, nullptr, 3));
    }
    EXPECT_EQ(job->PendingImages(), 0u);
    const std::string merged = content().substr(start);
    EXPECT_EQ(occurrences(merged, " Do Q\n"), 1) << merged.substr(0, 200);
    EXPECT_EQ(merged.rfind("q\n0 ", 0), 0u) << merged.substr(0, 200);
    // One image for the whole grid: 250 x 0.24 = 60 points wide and 200 x 0.24 = 48 high, with its
    // lower edge at 841.68 - 48 = 793.68.
    EXPECT_NE(merged.find(" re\nW n\n60 0 0 48 0 793.68 cm\n/Im"), std::string::npos) << merged;
    const QByteArray pdf = finish(surface);
    // A black and white palette makes a bilevel grey image.
    EXPECT_TRUE(pdf.contains("/ColorSpace /DeviceGray"));
    EXPECT_FALSE(pdf.contains("/ColorSpace [/Indexed 2 0 R 1 <000000FFFFFF> ]"));
    EXPECT_TRUE(pdf.contains("/BitsPerComponent 1"));
    // The grey ramp of the 4-bit image has 16 entries, the last index being 15, and climbs in
    // steps of 0x11.
    EXPECT_TRUE(pdf.contains("[/Indexed 2 0 R 15 <000000111111222222"));
    EXPECT_TRUE(qpdfCheck());
}

TEST_F(PageContent, ImageCompressionChoices)
{
    // A flat image and one of noise, with and without ImageCompress.
    std::vector<std::uint8_t> flat(64 * 64 * 3, 0x40);
    std::vector<std::uint8_t> noise(64 * 64 * 3);
    // A fixed seed gives the same noise in each run, so the expected filters do not vary. The byte
    // is taken from the middle of the number, whose low bits repeat after short periods.
    std::uint32_t seed = 12345;
    for (auto& b : noise) {
        seed = seed * 1103515245 + 12345;
        b = std::uint8_t(seed >> 16);
    }
    for (const bool compress : {true, false}) {
        SURFOBJ* surface = startPage(false, compress);
        ASSERT_NE(surface, nullptr);
        std::vector<std::string> expected;
        for (const auto* pixels : {&flat, &noise}) {
            Bitmap source(64, 64, BMF_24BPP);
            // Rows are copied one at a time, since the surface's distance between rows is its own
            // affair; the packed source has 64 x 3 = 192 bytes to a row.
            for (int y = 0; y < 64; ++y)
                std::memcpy(static_cast<std::uint8_t*>(source.so->pvScan0) + y * source.so->lDelta,
                    pixels->data() + y * 64 * 3, 64 * 3);
            RECTL from {0, 0, 64, 64};
            RECTL to {0, 0, 64, 64};
            ASSERT_TRUE(DrvStretchBlt(surface, source.so, nullptr, nullptr, nullptr, nullptr,
                nullptr, &to, &from, nullptr, 3));
            if (compress) {
                const std::string jpeg = DctEncode(pixels->data(), pixels->size(), 64, 64);
                // The expected filter is worked out with the driver's own encoders. Flate is put
                // around the JPEG only when it saves more than 20 bytes: for a JPEG of 1000 bytes,
                // 979 after Flate gives both filters and 980 gives DCTDecode alone.
                expected.push_back(FlateEncode(jpeg.data(), jpeg.size()).size() + 20 < jpeg.size()
                        ? "/Filter [/FlateDecode /DCTDecode]"
                        : "/Filter /DCTDecode");
            } else {
                expected.push_back(
                    FlateEncode(pixels->data(), pixels->size()).size() < pixels->size()
                        ? "/Filter /FlateDecode"
                        : "");
            }
        }
        const QByteArray pdf = finish(surface);
        ASSERT_FALSE(pdf.isEmpty());
        // The two image dictionaries in their order.
        QList<QByteArray> dicts;
        // Cuts out each image's dictionary from the file: back from the subtype to the nearest
        // "<<" and forward to the ">>" before the stream. File order is drawing order, so the list
        // can be compared with the expected filters by index.
        for (qsizetype at = pdf.indexOf("/Subtype /Image"); at >= 0;
             at = pdf.indexOf("/Subtype /Image", at + 1)) {
            const qsizetype open = pdf.lastIndexOf("<<", at);
            dicts << pdf.mid(open, pdf.indexOf(">>\nstream", at) - open);
        }
        ASSERT_EQ(dicts.size(), 2);
        for (int i = 0; i < 2; ++i) {
            if (expected[std::size_t(i)].empty())
                EXPECT_FALSE(dicts[i].contains("/Filter")) << dicts[i].toStdString();
            else
                EXPECT_TRUE(dicts[i].contains(expected[std::size_t(i)].c_str()))
                    << dicts[i].toStdString();
            EXPECT_TRUE(dicts[i].contains("/BitsPerComponent 8"));
        }
        // Makes sure that the branch without a filter is really tried: if the noise could be
        // deflated, no image in this test would be stored raw.
        if (!compress)
            EXPECT_TRUE(expected[1].empty()) << "noise shrinks under Flate";
        EXPECT_TRUE(qpdfCheck());
    }
}

// A JPEG header up to its scan: `components` of 1, 3 or 4, with an Adobe marker of `transform`.
QByteArray jpegHeader(int components, int transform)
{
    QByteArray j("\xFF\xD8", 2);
    // A negative transform leaves the marker out altogether; 0 is written for plain CMYK and 2 for
    // YCCK.
    if (transform >= 0) {
        // The literal is split after \x0E because the letters A and d are hexadecimal digits and
        // would be read as part of the escape. The segment's length of 14 covers itself, the 5
        // letters, 6 further bytes and the transform added next.
        j += QByteArray("\xFF\xEE\x00\x0E"
                        "Adobe\x00\x64\x00\x00\x00\x00",
            15);
        j += char(transform);
    }
    j += QByteArray("\xFF\xC0", 2);
    j += char(0);
    // The frame header's length counts its own two bytes, depth, height, width and the number of
    // components, 8 in all, then 3 for each component: 17 for three of them.
    j += char(8 + 3 * components);
    j += QByteArray("\x08\x00\x10\x00\x20", 5);  // 8 bits, 16 high, 32 wide
    j += char(components);
    for (int c = 1; c <= components; ++c) {
        j += char(c);
        // One sample in each direction, so no component is reduced in size.
        j += char(0x11);
        j += char(0);
    }
    j += QByteArray("\xFF\xDA", 2);
    j += char(0);
    // Here the fixed part is 6 bytes, with the length, the count and the three closing bytes, and
    // each component adds 2: 12 for three of them.
    j += char(6 + 2 * components);
    j += char(components);
    for (int c = 1; c <= components; ++c) {
        j += char(c);
        j += char(0);
    }
    j += QByteArray("\x00\x3F\x00", 3);
    // Two bytes of scan data and the end marker. There are no quantisation or Huffman tables, so
    // size, components and transform can be read from it but no picture can be decoded.
    j += QByteArray("\x00\x00\xFF\xD9", 4);
    return j;
}

TEST_F(PageContent, JpegSourcesPassThrough)
{
    // The last two columns are what the image dictionary must show. The four-component files with
    // the marker hold inverted inks, so their dictionaries need the reversed Decode array; the
    // others must not have one.
    const struct {
        const char* name;
        int components;
        int transform;
        const char* space;
        bool decode;
    } cases[] = {{"grey", 1, -1, "/ColorSpace [/Indexed 2 0 R 255 <000000010101", false},
        {"colour", 3, -1, "/ColorSpace 2 0 R", false},
        {"Adobe CMYK", 4, 0, "/ColorSpace /DeviceCMYK", true},
        {"Adobe YCCK", 4, 2, "/ColorSpace /DeviceCMYK", true}};
    SURFOBJ* surface = startPage(false);
    ASSERT_NE(surface, nullptr);
    // Keeps the bytes of every JPEG, as each must be found unchanged in the finished file.
    std::vector<QByteArray> headers;
    for (const auto& c : cases) {
        headers.push_back(jpegHeader(c.components, c.transform));
        HBITMAP jpeg = EngCreateCompressedBitmap(
            SIZEL {32, 16}, BMF_JPEG, headers.back().constData(), ULONG(headers.back().size()));
        ASSERT_NE(jpeg, nullptr);
        RECTL from {0, 0, 32, 16};
        RECTL to {300, 300, 620, 460};
        ASSERT_TRUE(DrvStretchBlt(surface, SurfaceObject(jpeg), nullptr, nullptr, nullptr, nullptr,
            nullptr, &to, &from, nullptr, 3));
        EngDeleteSurface(jpeg);
    }
    // PNG sources and damaged JPEGs draw nothing.
    HBITMAP png = EngCreateCompressedBitmap(SIZEL {1, 1}, BMF_PNG, "\x89PNG", 4);
    // The start marker and one more byte, with no frame header to take a size or a number of
    // components from.
    HBITMAP damaged = EngCreateCompressedBitmap(SIZEL {1, 1}, BMF_JPEG, "\xFF\xD8\xFF", 3);
    RECTL one {0, 0, 1, 1};
    ASSERT_TRUE(DrvStretchBlt(surface, SurfaceObject(png), nullptr, nullptr, nullptr, nullptr,
        nullptr, &one, &one, nullptr, 3));
    ASSERT_TRUE(DrvStretchBlt(surface, SurfaceObject(damaged), nullptr, nullptr, nullptr, nullptr,
        nullptr, &one, &one, nullptr, 3));
    EngDeleteSurface(png);
    EngDeleteSurface(damaged);
    // Only the four good JPEGs are placed; the PNG and the cut-off file returned success but added
    // nothing.
    EXPECT_EQ(occurrences(content(), " Do Q\n"), 4);
    // The destination is 320 x 160 pixels, so 76.8 x 38.4 points, at x 300 x 0.24 = 72 and y
    // 841.68 - 460 x 0.24 = 731.28. All four JPEGs go to this same place.
    EXPECT_NE(content().find("q 76.8 0 0 38.4 72 731.28 cm /Im"), std::string::npos) << content();
    const QByteArray pdf = finish(surface);
    QList<QByteArray> dicts;
    for (qsizetype at = pdf.indexOf("/Subtype /Image"); at >= 0;
         at = pdf.indexOf("/Subtype /Image", at + 1)) {
        const qsizetype open = pdf.lastIndexOf("<<", at);
        dicts << pdf.mid(open, pdf.indexOf(">>\nstream", at) - open);
    }
    ASSERT_EQ(dicts.size(), 4);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(dicts[int(i)].contains(cases[i].space))
            << dicts[int(i)].left(120).toStdString();
        EXPECT_EQ(dicts[int(i)].contains("/Decode [1 0 1 0 1 0 1 0]"), cases[i].decode);
        EXPECT_TRUE(dicts[int(i)].contains("/Width 32"));
        EXPECT_TRUE(dicts[int(i)].contains("/Height 16"));
        EXPECT_TRUE(dicts[int(i)].contains("/Filter /DCTDecode"));
        EXPECT_TRUE(pdf.contains(headers[i]));
    }
}

TEST_F(PageContent, WithTheRasterFallbackPlainCopiesAndGradientsAreWrittenAsThemselves)
{
    SURFOBJ* surface = startPage(true);
    ASSERT_NE(surface, nullptr);
    Bitmap mono(16, 2, BMF_1BPP);
    // White comes first here, the reverse of the usual order. The image can still be written as
    // bilevel grey, but its Decode array must then be turned round, which the end of the test
    // looks for.
    ULONG table[2] = {0xFFFFFF, 0x000000};
    XLATEOBJ xlate {0, XO_TABLE, 0, 0, 2, table};
    const QByteArray header = jpegHeader(3, -1);
    HBITMAP jpeg = EngCreateCompressedBitmap(
        SIZEL {32, 16}, BMF_JPEG, header.constData(), ULONG(header.size()));
    ASSERT_NE(jpeg, nullptr);
    Bitmap rgb(4, 4, BMF_24BPP);
    // Larger than the small images that wait for a run.
    Bitmap large(320, 240, BMF_24BPP);
    TRIVERTEX v[2] = {{100, 200, 0xFF00, 0, 0, 0}, {300, 400, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT r {0, 1};
    RECTL bounds {100, 200, 300, 400};
    RECTL to {300, 300, 620, 460};
    // The rows hold functions that refer to the bitmaps, rectangles and vertices above, so these
    // must live, and the JPEG must not be deleted, until the loop has run.
    const struct {
        const char* what;
        std::function<BOOL()> draw;
        const char* written;
    } cases[] = {
        {"a 1-bit image",
            [&] {
                RECTL from {0, 0, 16, 2};
                return DrvStretchBlt(surface, mono.so, nullptr, nullptr, &xlate, nullptr, nullptr,
                    &to, &from, nullptr, 3);
            },
            " Do Q\n"},
        {"a JPEG",
            [&] {
                RECTL from {0, 0, 32, 16};
                return DrvStretchBlt(surface, SurfaceObject(jpeg), nullptr, nullptr, nullptr,
                    nullptr, nullptr, &to, &from, nullptr, 3);
            },
            " Do Q\n"},
        {"a large RGB image at its own size",
            [&] {
                RECTL from {0, 0, 320, 240};
                return DrvStretchBlt(surface, large.so, nullptr, nullptr, nullptr, nullptr, nullptr,
                    &to, &from, nullptr, 3);
            },
            " Do Q\n"},
        {"a gradient",
            [&] {
                return DrvGradientFill(
                    surface, nullptr, nullptr, v, 2, &r, 1, &bounds, nullptr, GRADIENT_FILL_RECT_H);
            },
            " sh EX Q \n"},
        {"an image turned a quarter (one matrix)",
            [&] {
                RECTL from {0, 0, 4, 4};
                // The three points are where the source's upper left, upper right and lower left
                // corners go. The top edge thus points up the page and the left edge to the right.
                // The matrix starts at the lower left corner, (800, 600) or (192, 697.68) in
                // points, and both sides are 200 x 0.24 = 48.
                POINTFIX turned[3] = {
                    {FixOf(600), FixOf(600)}, {FixOf(600), FixOf(400)}, {FixOf(800), FixOf(600)}};
                return DrvPlgBlt(surface, rgb.so, nullptr, nullptr, nullptr, nullptr, nullptr,
                    turned, &from, nullptr, 3);
            },
            "q 0 48 -48 0 192 697.68 cm /Im"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t text = content().size();
        ASSERT_TRUE(c.draw());
        // No region is noted, so the raster surface gives no second copy of what the stream
        // already holds; the text must have grown within this very call.
        EXPECT_EQ(job->dirtyRects.Count(), 0u);
        EXPECT_NE(content().substr(text).find(c.written), std::string::npos)
            << content().substr(text);
    }
    EngDeleteSurface(jpeg);
    const QByteArray pdf = finish(surface);
    // Each image as it came: the bilevel one (white on black palette) one bit deep and grey, the
    // JPEG its own bytes, the RGB one 320 x 240.
    EXPECT_TRUE(pdf.contains("/BitsPerComponent 1 \n/ColorSpace /DeviceGray \n/Decode [1 0]"));
    EXPECT_TRUE(pdf.contains(header));
    EXPECT_TRUE(pdf.contains("/Height 240 \n"));
    EXPECT_TRUE(pdf.contains("/ShadingType 4"));
    // (The JPEG is only a header: no reader decodes it.)
}

// A run of small RGB tiles, 25 to a row of 24 x 24 device pixels from (100, 100), each a 6 x 6
// source of its own colour.
QColor tileColour(int i)
{
    // The factors are odd, so a colour comes back only after 256 tiles. Tile 0 is (40, 10, 90) and
    // tile 1 (77, 101, 143); neighbours differ by far more than the 15 the tests allow, so a
    // misplaced tile is noticed.
    return QColor((i * 37 + 40) % 256, (i * 91 + 10) % 256, (i * 53 + 90) % 256);
}
RECTL tileRect(int i, LONG top = 100)
{
    // Tile 27 is in column 2, row 1: x = 100 + 48 = 148 and y = 100 + 24 = 124. A run of 500 fills
    // 20 rows, 600 x 480 pixels.
    const LONG x = 100 + LONG(i % 25) * 24, y = top + LONG(i / 25) * 24;
    return {x, y, x + 24, y + 24};
}
void fill(Bitmap& bitmap, const QColor& colour)
{
    auto* bits = static_cast<std::uint8_t*>(bitmap.so->pvScan0);
    for (LONG y = 0; y < bitmap.so->sizlBitmap.cy; ++y)
        for (LONG x = 0; x < bitmap.so->sizlBitmap.cx; ++x) {
            // Three bytes for each pixel, red first, so this is only for 24-bit bitmaps. Rows are
            // found through lDelta, not through the width.
            std::uint8_t* p = bits + y * bitmap.so->lDelta + x * 3;
            p[0] = std::uint8_t(colour.red());
            p[1] = std::uint8_t(colour.green());
            p[2] = std::uint8_t(colour.blue());
        }
}
int colourDistance(const QColor& a, const QColor& b)
{
    // The sum of the differences of the three channels: 0 for equal colours, 765 between black and
    // white.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
        std::abs(a.blue() - b.blue());
}
// Poppler's page at 150 dpi: a device pixel at 300 dpi is half a pixel.
QImage popplerPage(const QString& pdf)
{
    QString error;
    // Page index 0 at 150 dpi. On failure the image is null and the reason has been reported;
    // callers stop on a null image before they read pixels.
    const QImage page = qx::test::renderWithOther(QStringLiteral("pdftoppm"), pdf, 0, 150, &error);
    EXPECT_FALSE(page.isNull()) << error.toStdString();
    return page;
}

// A gradient is drawn on the raster surface only once something reads it there: one that no
// raster call meets stays off the surface and no region is cut out; a raster line drawn over
// one afterwards is cut out with the gradient under it.
TEST_F(PageContent, GradientsReachTheRasterSurfaceOnlyWhenRead)
{
    TRIVERTEX v[2] = {{100, 200, 0xFF00, 0, 0, 0}, {300, 400, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT r {0, 1};
    RECTL bounds {100, 200, 300, 400};
    BRUSHOBJ white {0xFFFFFF, nullptr, 0};
    for (const bool crossed : {false, true}) {
        SCOPED_TRACE(crossed ? "crossed by a raster line" : "alone");
        SURFOBJ* surface = startPage(true);
        ASSERT_NE(surface, nullptr);
        ASSERT_TRUE(DrvGradientFill(
            surface, nullptr, nullptr, v, 2, &r, 1, &bounds, nullptr, GRADIENT_FILL_RECT_H));
        // The gradient is in the stream as a shading already, but for the surface it is only
        // remembered: the touched region is still empty.
        EXPECT_EQ(device->deferredGradients.size(), 1u);
        EXPECT_EQ(device->touched.right - device->touched.left, 0);
        if (crossed) {
            // XOR is no PDF operator: the line's box is cut out of the surface.
            ASSERT_TRUE(
                DrvLineTo(surface, nullptr, &white, 120, 220, 280, 380, nullptr, R2_XORPEN));
            // XOR needs the pixels below it, so the remembered gradient was drawn first. The
            // touched region now covers the gradient's whole width, 100 to 300, and not just the
            // line's 120 to 280.
            EXPECT_TRUE(device->deferredGradients.empty());
            EXPECT_LE(device->touched.left, 100);
            EXPECT_GE(device->touched.right, 300);
        }
        const QByteArray pdf = finish(surface);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(qpdfCheck());
        EXPECT_TRUE(pdf.contains("/ShadingType 4"));
        // An image can come only from a cut-out of the raster surface, so the untouched gradient
        // must leave none in the file.
        EXPECT_EQ(pdf.contains("/Subtype /Image"), crossed);
        // Off the line inside its box the page shows the gradient (blue near its right end),
        // in the cut-out region as in the shading.
        const QImage page = popplerPage(path);
        ASSERT_FALSE(page.isNull());
        // This is device pixel (260, 240), while the line passes x 260 at y 360. The gradient is
        // at (260 - 100) / 200 = 0.8 of its way from red to blue there, about red 51 and blue 204,
        // which the three limits allow for.
        const QColor at = page.pixelColor(130, 120);
        EXPECT_LT(at.red(), 90) << at.name().toStdString();
        EXPECT_LT(at.green(), 40) << at.name().toStdString();
        EXPECT_GT(at.blue(), 160) << at.name().toStdString();
    }
}

// Runs of small RGB images, with and without the raster fallback: fewer than 500 go out as
// themselves at the next vector operator; with MergeImages the 500th merges the run into few
// images showing the same pixels; without it every image is its own.
TEST_F(PageContent, RunsOfSmallImagesAreMergedFromThe500th)
{
    // 499 and 500 tiles stand on either side of the merging limit; the rows without MergeImages
    // show that 500 tiles alone do not merge.
    const struct {
        bool punt;
        bool merge;
        int tiles;
        int images;  // image objects written; 0: merged into at most two
    } cases[] = {
        {true, true, 499, 499},
        {true, true, 500, 0},
        {true, false, 500, 500},
        {false, true, 499, 499},
        {false, true, 500, 0},
        {false, false, 500, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.punt ? "raster fallback" : "no raster fallback") +
            (c.merge ? ", MergeImages, " : ", no MergeImages, ") + std::to_string(c.tiles));
        // ImageCompress is off, so JPEG losses cannot shift the colours compared below.
        SURFOBJ* surface = startPage(c.punt, false, c.merge);
        ASSERT_NE(surface, nullptr);
        Bitmap tile(6, 6, BMF_24BPP);
        RECTL from {0, 0, 6, 6};
        for (int i = 0; i < c.tiles; ++i) {
            // One bitmap is repainted for every tile while earlier ones may still be waiting. The
            // colours checked at the end therefore also show that each image kept the pixels it
            // had when it was drawn.
            fill(tile, tileColour(i));
            RECTL to = tileRect(i);
            ASSERT_TRUE(DrvStretchBlt(surface, tile.so, nullptr, nullptr, nullptr, nullptr, nullptr,
                &to, &from, nullptr, 3));
        }
        // The 500th image writes the run without a vector operator; with the raster fallback and
        // no MergeImages each image is written at once.
        const bool written = c.tiles >= 500 || (c.punt && !c.merge);
        EXPECT_EQ(job->PendingImages(), written ? 0u : std::size_t(c.tiles));
        EXPECT_EQ(occurrences(content(), " Do Q\n") > 0, written);
        BRUSHOBJ black {0, nullptr, 0};
        // A vector line far from the tiles; it is there to make whatever still waits go out, and
        // leaves the checked area alone.
        ASSERT_TRUE(
            DrvLineTo(surface, nullptr, &black, 2000, 3000, 2100, 3000, nullptr, R2_COPYPEN));
        EXPECT_EQ(job->PendingImages(), 0u);
        const QByteArray pdf = finish(surface);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(qpdfCheck());
        const int images = int(pdf.count("/Subtype /Image"));
        if (c.images)
            EXPECT_EQ(images, c.images);
        else
            EXPECT_TRUE(images >= 1 && images <= 2) << images;
        const QImage page = popplerPage(path);
        ASSERT_FALSE(page.isNull());
        // Goes up to 500 in every row of the table: with 499 tiles the last cell has to be white
        // paper, so a merged image may not spill into it.
        for (int i = 0; i < 500; ++i) {
            const RECTL r = tileRect(i);
            const QColor want = i < c.tiles ? tileColour(i) : QColor(Qt::white);
            const QColor got =
                page.pixelColor(int(r.left + r.right) / 4, int(r.top + r.bottom) / 4);
            ASSERT_LE(colourDistance(got, want), 15)
                << "tile " << i << ": " << got.name().toStdString() << " for "
                << want.name().toStdString();
        }
        // Nothing beside the run.
        EXPECT_EQ(page.pixelColor(40, 40), QColor(Qt::white));
        EXPECT_EQ(page.pixelColor(360, 200), QColor(Qt::white));
    }
}

// With the raster fallback, images waiting for a run keep their place among the drawings that
// come after them (a vector fill, a region of the raster surface, a large image, a JPEG), in
// short runs (placed as themselves) and in runs of 500 (cut out of the raster surface).
TEST_F(PageContent, WaitingImagesKeepTheirPlaceInTheDrawingOrder)
{
    // With 0, at most a few tiles wait at a time. With 499, the red tile is the 500th of the run
    // before it, and the green tile with the tiles after it makes another 500, so the merging
    // happens in the midst of the overlapping drawings.
    for (const int others : {0, 499}) {
        SCOPED_TRACE(std::to_string(others) + " other tiles");
        SURFOBJ* surface = startPage(true, false);
        ASSERT_NE(surface, nullptr);
        Bitmap tile(6, 6, BMF_24BPP);
        RECTL from {0, 0, 6, 6};
        // The rectangle is passed by value because the hook takes a pointer to one that is not
        // const.
        auto blit = [&](const QColor& colour, RECTL to) {
            fill(tile, colour);
            return DrvStretchBlt(surface, tile.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                &from, nullptr, 3);
        };
        // Tiles of a run, away from the drawings.
        auto run = [&](LONG top) {
            // A run takes 20 rows of 24 pixels, so those at 1500 and 2000 end at 1980 and 2480:
            // they touch neither each other nor the drawings, which end at 1150.
            for (int i = 0; i < others; ++i)
                if (!blit(tileColour(i), tileRect(i, top)))
                    return false;
            return true;
        };
        BRUSHOBJ blue {0xFF0000, nullptr, 0};
        POINTL origin {0, 0};
        PathPtr square = polygon({{350, 350}, {450, 350}, {450, 450}, {350, 450}});
        Bitmap yellow(100, 100, BMF_24BPP);
        fill(yellow, QColor(255, 255, 0));
        Bitmap large(300, 300, BMF_24BPP);
        fill(large, QColor(128, 0, 255));
        // Starts as zeros; setting the second and third byte of each pixel gives cyan. Unlike the
        // bare headers of the other tests this is a whole JPEG, since the page is rendered here.
        std::vector<std::uint8_t> cyan(16 * 16 * 3);
        for (std::size_t i = 0; i < cyan.size(); i += 3)
            cyan[i + 1] = cyan[i + 2] = 255;
        const std::string jpeg = DctEncode(cyan.data(), cyan.size(), 16, 16);
        HBITMAP jpegSource =
            EngCreateCompressedBitmap(SIZEL {16, 16}, BMF_JPEG, jpeg.data(), ULONG(jpeg.size()));
        ASSERT_NE(jpegSource, nullptr);
        // In each pair the later drawing overlaps a corner of the earlier one, which may still be
        // waiting at that moment. If the waiting tile were written after its successor, the
        // overlap would show the wrong colour.
        const struct {
            const char* what;
            std::function<BOOL()> draw;
        } steps[] = {
            {"tiles before", [&] { return run(1500); }},
            {"a red tile",
                [&] {
                    return blit(QColor(255, 0, 0), {300, 300, 400, 400});
                }},
            {"a vector fill over it",
                [&] {
                    return DrvFillPath(
                        surface, square.get(), nullptr, &blue, &origin, 0x0D0D, FP_WINDINGMODE);
                }},
            {"a green tile over the fill",
                [&] {
                    return blit(QColor(0, 255, 0), {400, 400, 500, 500});
                }},
            {"tiles after", [&] { return run(2000); }},
            {"a magenta tile",
                [&] {
                    return blit(QColor(255, 0, 255), {550, 550, 650, 650});
                }},
            {"a raster region over it",
                [&] {
                    RECTL to {600, 600, 700, 700};
                    POINTL at {0, 0};
                    return DrvBitBlt(surface, yellow.so, nullptr, nullptr, nullptr, &to, &at,
                        nullptr, nullptr, nullptr, 0xCCCC);
                }},
            {"a grey tile",
                [&] {
                    return blit(QColor(128, 128, 128), {800, 300, 900, 400});
                }},
            {"a large image over it",
                [&] {
                    RECTL to {850, 350, 1150, 650};
                    RECTL whole {0, 0, 300, 300};
                    return DrvStretchBlt(surface, large.so, nullptr, nullptr, nullptr, nullptr,
                        nullptr, &to, &whole, nullptr, 3);
                }},
            {"a black tile",
                [&] {
                    return blit(QColor(0, 0, 0), {800, 800, 900, 900});
                }},
            {"a JPEG over it",
                [&] {
                    RECTL to {850, 850, 1010, 1010};
                    RECTL whole {0, 0, 16, 16};
                    return DrvStretchBlt(surface, SurfaceObject(jpegSource), nullptr, nullptr,
                        nullptr, nullptr, nullptr, &to, &whole, nullptr, 3);
                }},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            ASSERT_TRUE(step.draw());
        }
        // The steps refer to this surface, so it goes only after the last of them has been drawn.
        EngDeleteSurface(jpegSource);
        const QByteArray pdf = finish(surface);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(qpdfCheck());
        // The large image at its own size, the JPEG its own bytes.
        EXPECT_TRUE(pdf.contains("/Width 300 \n"));
        EXPECT_TRUE(pdf.contains(QByteArray(jpeg.data(), qsizetype(jpeg.size()))));
        // A run of 500 goes out as a few cut-outs.
        EXPECT_LT(pdf.count("/Subtype /Image"), others ? 20 : 10);
        const QImage page = popplerPage(path);
        ASSERT_FALSE(page.isNull());
        // The points lie on a part drawn once or on an overlap. At (375, 375) the blue fill is
        // over the red tile, at (425, 425) the green tile over the fill, at (625, 625) yellow over
        // magenta, at (875, 375) the large image over grey, at (875, 875) the JPEG over black. The
        // last point is bare paper.
        const struct {
            int x, y;  // device pixels
            QColor colour;
        } expected[] = {
            {320, 320, QColor(255, 0, 0)},
            {375, 375, QColor(0, 0, 255)},
            {440, 370, QColor(0, 0, 255)},
            {425, 425, QColor(0, 255, 0)},
            {480, 480, QColor(0, 255, 0)},
            {570, 570, QColor(255, 0, 255)},
            {625, 625, QColor(255, 255, 0)},
            {680, 680, QColor(255, 255, 0)},
            {820, 320, QColor(128, 128, 128)},
            {875, 375, QColor(128, 0, 255)},
            {1100, 600, QColor(128, 0, 255)},
            {820, 820, QColor(0, 0, 0)},
            {875, 875, QColor(0, 255, 255)},
            {200, 200, QColor(255, 255, 255)},
        };
        for (const auto& e : expected) {
            const QColor got = page.pixelColor(e.x / 2, e.y / 2);
            EXPECT_LE(colourDistance(got, e.colour), 30)
                << "(" << e.x << ", " << e.y << "): " << got.name().toStdString() << " for "
                << e.colour.name().toStdString();
        }
        for (int i = 0; i < others; ++i)
            for (const LONG top : {1500, 2000}) {
                const RECTL r = tileRect(i, top);
                ASSERT_LE(colourDistance(
                              page.pixelColor(int(r.left + r.right) / 4, int(r.top + r.bottom) / 4),
                              tileColour(i)),
                    15)
                    << "tile " << i << " of the run at " << top;
            }
    }
}

TEST_F(PageContent, CmykBrushesAndImagesWriteDeviceCmyk)
{
    for (const bool pdfa : {false, true}) {
        SCOPED_TRACE(pdfa ? "PDF/A-1b" : "PDF");
        ASSERT_TRUE(WriteUserDwordSetting(u"PDFA1B", pdfa ? 1 : 0));
        SURFOBJ* surface = startPage(true);
        ASSERT_NE(surface, nullptr);
        // C 0, M 0x80, Y 0xBF, K 0x77; then an RGB red, whose space is named again.
        BRUSHOBJ brown {0x0080BF77, nullptr, BR_CMYKCOLOR};
        BRUSHOBJ red {0x0000FF, nullptr, 0};
        RECTL box {50, 60, 150, 160};
        ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr,
            &brown, nullptr, 0xF0F0));
        // A fill and a line with the same brush, as the stream has separate operators for them:
        // "k" sets the fill colour and "K" the stroke colour.
        ASSERT_TRUE(DrvLineTo(surface, nullptr, &brown, 0, 0, 100, 0, nullptr, R2_COPYPEN));
        ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr,
            &red, nullptr, 0xF0F0));
        // An image of CMYK pixels.
        Bitmap inks(2, 2, BMF_32BPP);
        // The pixels are in a 2 x 2 grid: i / 2 is the row and i % 2 the column. The four bytes
        // are C, M, Y and K, and the length is given since the first of them is zero.
        for (int i = 0; i < 4; ++i)
            std::memcpy(static_cast<std::uint8_t*>(inks.so->pvScan0) + (i / 2) * inks.so->lDelta +
                    (i % 2) * 4,
                "\x00\x80\xBF\x77", 4);
        XLATEOBJ fromCmyk {0, XO_FROM_CMYK, 0, 0, 0, nullptr};
        RECTL from {0, 0, 2, 2};
        ASSERT_TRUE(DrvStretchBlt(surface, inks.so, nullptr, nullptr, &fromCmyk, nullptr, nullptr,
            &box, &from, nullptr, 3));
        // An Adobe CMYK JPEG passes through only where DeviceCMYK may stand.
        const QByteArray header = jpegHeader(4, 0);
        HBITMAP jpeg = EngCreateCompressedBitmap(
            SIZEL {32, 16}, BMF_JPEG, header.constData(), ULONG(header.size()));
        ASSERT_NE(jpeg, nullptr);
        RECTL jpegFrom {0, 0, 32, 16};
        ASSERT_TRUE(DrvStretchBlt(surface, SurfaceObject(jpeg), nullptr, nullptr, nullptr, nullptr,
            nullptr, &box, &jpegFrom, nullptr, 3));
        EngDeleteSurface(jpeg);
        const std::string text = content();
        if (pdfa) {
            // No device colour space: the inks' products in the page's RGB space.
            EXPECT_EQ(text.find(" k "), std::string::npos) << text;
            // Each channel is the rest that its ink leaves, times the rest that black leaves. Red
            // is 255 - 119 = 136, green 136 x 127 / 255 = 67 and blue 136 x 64 / 255 = 34, rounded
            // down; over 255 these are 0.533, 0.263 and 0.133.
            EXPECT_NE(text.find("0.533 0.263 0.133 sc"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("0 0.502 0.749 0.467 k "), std::string::npos) << text;
            EXPECT_NE(text.find("0 0.502 0.749 0.467 K "), std::string::npos) << text;
            // The "k" before it moved the fill to DeviceCMYK. Without naming the RGB space again,
            // "sc" would have three numbers where four inks are expected.
            EXPECT_NE(text.find("/CS1 cs 1 0 0 sc"), std::string::npos) << text;
        }
        const QByteArray pdf = finish(surface);
        EXPECT_FALSE(pdf.isEmpty());
        // The image of CMYK pixels and the JPEG are the two; under PDF/A neither may keep the
        // space, and the JPEG's bytes are not in the file.
        EXPECT_EQ(pdf.count("/ColorSpace /DeviceCMYK"), pdfa ? 0 : 2);
        EXPECT_EQ(pdf.contains(header), !pdfa);
        // (The JPEG is only a header, which no reader decodes: qpdf is not asked.)
    }
    ASSERT_TRUE(WriteUserDwordSetting(u"PDFA1B", 0));
}

TEST_F(PageContent, ParallelogramsAndGradientMeshes)
{
    SURFOBJ* surface = startPage(false);
    ASSERT_NE(surface, nullptr);
    Bitmap rgb(8, 8, BMF_24BPP);
    RECTL from {0, 0, 8, 8};
    // Turned by 30 degrees about (500, 500): two "cm", the second a shear.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // The three points span a rectangle of 200 x 100 pixels with its top edge rising to the right;
    // device y counts downwards, hence the minus. The lower left corner is taken at a right angle
    // to that edge.
    POINTFIX turned[3] = {{FixOf(500), FixOf(500)}, {FixOf(500 + 200 * c), FixOf(500 - 200 * s)},
        {FixOf(500 + 100 * s), FixOf(500 + 100 * c)}};
    ASSERT_TRUE(DrvPlgBlt(
        surface, rgb.so, nullptr, nullptr, nullptr, nullptr, nullptr, turned, &from, nullptr, 3));
    const std::string text = content();
    const std::size_t first = text.find(" cm ");
    ASSERT_NE(first, std::string::npos);
    const std::size_t second = text.find(" cm ", first + 1);
    ASSERT_NE(second, std::string::npos) << text;
    // The text between the two "cm" operators, 4 being the length of the first with its spaces.
    // The second matrix must start with 1 and end in 1 0 0, so it neither scales nor shifts, and
    // it must not be the identity.
    const std::string shear = text.substr(first + 4, second - first - 4);
    EXPECT_EQ(shear.rfind("1 ", 0), 0u) << shear;
    EXPECT_NE(shear, "1 0 0 1 0 0");
    EXPECT_EQ(shear.substr(shear.size() - 6), " 1 0 0") << shear;

    // A horizontal rectangle gradient: four vertices, 24 bytes.
    TRIVERTEX v[2] = {{100, 200, 0xFF00, 0, 0, 0}, {300, 400, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT r {0, 1};
    RECTL bounds {100, 200, 300, 400};
    ASSERT_TRUE(DrvGradientFill(
        surface, nullptr, nullptr, v, 2, &r, 1, &bounds, nullptr, GRADIENT_FILL_RECT_H));
    // The origin is moved to the gradient's upper left corner, (100, 200) pixels or 24 and 841.68
    // - 48 = 793.68 points. The negative scale turns y over, so the mesh can count downwards in
    // device pixels.
    EXPECT_NE(content().find("q 0.24 0 0 -0.24 24 793.68 cm  BX /Sh"), std::string::npos)
        << content();
    EXPECT_NE(content().find(" sh EX Q \n"), std::string::npos);
    const QByteArray pdf = finish(surface);
    const qsizetype at = pdf.indexOf("/ShadingType 4");
    ASSERT_GE(at, 0);
    const qsizetype open = pdf.lastIndexOf("<<", at);
    const QByteArray dict = pdf.mid(open, pdf.indexOf("stream\n", at) - open);
    // The first two pairs map the stored coordinates to 0 to 200 pixels, the gradient's size; the
    // other three are the colour channels. A stored 255 means 200.
    EXPECT_TRUE(dict.contains("/Decode [0 200 0 200 0 1 0 1 0 1]")) << dict.toStdString();
    // Skips the 7 characters of the keyword and its line end; the data runs up to the line end
    // before endstream. The mesh is deflated, so it has to be unpacked before it can be compared.
    const qsizetype data = pdf.indexOf("stream\n", at) + 7;
    const QByteArray packed = pdf.mid(data, pdf.indexOf("\nendstream", data) - data);
    unsigned char mesh[64];
    uLongf size = sizeof mesh;
    ASSERT_EQ(uncompress(mesh, &size, reinterpret_cast<const Bytef*>(packed.constData()),
                  uLong(packed.size())),
        Z_OK);
    ASSERT_EQ(size, 24u);
    // Six bytes for each vertex: flag, x, y, red, green, blue. Both left corners are red and both
    // right ones blue. The first three vertices form a triangle with flag 0; the fourth has flag
    // 1, so it shares the side between the second and third and completes the rectangle.
    const unsigned char expected[24] = {
        0, 0, 0, 0xFF, 0, 0, 0, 0, 255, 0xFF, 0, 0, 0, 255, 0, 0, 0, 0xFF, 1, 255, 255, 0, 0, 0xFF};
    EXPECT_EQ(std::memcmp(mesh, expected, 24), 0);
    EXPECT_TRUE(qpdfCheck());
}

TEST_F(PageContent, CmykGradientMeshesKeepTheirInks)
{
    // Brown (C 0, M 0x80, Y 0xBF, K 0x77) on the left to cyan on the right; C, M, Y and K are
    // the vertices' Red, Green, Blue and Alpha under an XO_FROM_CMYK translation.
    TRIVERTEX v[2] = {{100, 200, 0, 0x8000, 0xBF00, 0x7700}, {300, 400, 0xFF00, 0, 0, 0}};
    GRADIENT_RECT r {0, 1};
    RECTL bounds {100, 200, 300, 400};
    XLATEOBJ fromCmyk {0, XO_FROM_CMYK, 0, 0, 0, nullptr};
    // Corners A, lower left, upper right, B: flag, x, y, then the colour.
    const std::vector<unsigned char> inks = {0, 0, 0, 0, 0x80, 0xBF, 0x77, 0, 0, 255, 0, 0x80, 0xBF,
        0x77, 0, 255, 0, 0xFF, 0, 0, 0, 1, 255, 255, 0xFF, 0, 0, 0};
    // Under PDF/A-1b the inks' products in the page's RGB space.
    const std::vector<unsigned char> products = {0, 0, 0, 136, 67, 34, 0, 0, 255, 136, 67, 34, 0,
        255, 0, 0, 255, 255, 1, 255, 255, 0, 255, 255};
    // The mesh column refers to the two vectors above. With four inks a vertex takes 7 bytes and
    // the Decode array has six pairs; in the RGB space it takes 6 bytes and five pairs.
    const struct {
        const char* what;
        bool pdfa;
        bool gdiPunt;
        const char* space;
        const char* decode;
        const std::vector<unsigned char>& mesh;
    } cases[] = {
        {"raster fallback", false, true, "/ColorSpace /DeviceCMYK",
            "/Decode [0 200 0 200 0 1 0 1 0 1 0 1]", inks},
        {"no raster fallback", false, false, "/ColorSpace /DeviceCMYK",
            "/Decode [0 200 0 200 0 1 0 1 0 1 0 1]", inks},
        {"PDF/A-1b", true, true, "/ColorSpace 2 0 R", "/Decode [0 200 0 200 0 1 0 1 0 1]",
            products},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteUserDwordSetting(u"PDFA1B", c.pdfa ? 1 : 0));
        SURFOBJ* surface = startPage(c.gdiPunt);
        ASSERT_NE(surface, nullptr);
        ASSERT_TRUE(DrvGradientFill(
            surface, nullptr, &fromCmyk, v, 2, &r, 1, &bounds, nullptr, GRADIENT_FILL_RECT_H));
        EXPECT_NE(content().find(" sh EX Q \n"), std::string::npos) << content();
        EXPECT_EQ(job->dirtyRects.Count(), 0u);
        if (c.gdiPunt) {
            // The raster surface, once read, shows the inks' products: brown at the left end.
            PrepareRaster(surface, RECTL {100, 300, 101, 301});
            const auto* px = static_cast<const std::uint8_t*>(surface->pvScan0) +
                std::ptrdiff_t(300) * surface->lDelta + 100 * 3;
            EXPECT_NEAR(px[0], 136, 2);
            EXPECT_NEAR(px[1], 67, 2);
            EXPECT_NEAR(px[2], 34, 2);
        }
        const QByteArray pdf = finish(surface);
        const qsizetype at = pdf.indexOf("/ShadingType 4");
        ASSERT_GE(at, 0);
        const qsizetype open = pdf.lastIndexOf("<<", at);
        const QByteArray dict = pdf.mid(open, pdf.indexOf("stream\n", at) - open);
        EXPECT_TRUE(dict.contains(c.space)) << dict.toStdString();
        EXPECT_TRUE(dict.contains(c.decode)) << dict.toStdString();
        const qsizetype data = pdf.indexOf("stream\n", at) + 7;
        const QByteArray packed = pdf.mid(data, pdf.indexOf("\nendstream", data) - data);
        // The largest mesh expected has 4 x 7 = 28 bytes, so 64 are enough; a longer one would
        // make uncompress fail and not be cut short.
        unsigned char mesh[64];
        uLongf size = sizeof mesh;
        ASSERT_EQ(uncompress(mesh, &size, reinterpret_cast<const Bytef*>(packed.constData()),
                      uLong(packed.size())),
            Z_OK);
        // The size is part of the comparison, so a missing fourth ink or an extra vertex fails
        // too.
        EXPECT_EQ(std::vector<unsigned char>(mesh, mesh + size), c.mesh);
        EXPECT_TRUE(qpdfCheck());
    }
    ASSERT_TRUE(WriteUserDwordSetting(u"PDFA1B", 0));
}

// A CMYK image drawn over an RGB image that waits covers it, with and without the raster
// fallback.
TEST_F(PageContent, ACmykImageOverAWaitingRgbImageCoversIt)
{
    for (const bool gdiPunt : {false, true}) {
        SCOPED_TRACE(gdiPunt ? "raster fallback" : "no raster fallback");
        SURFOBJ* surface = startPage(gdiPunt);
        ASSERT_NE(surface, nullptr);
        Bitmap red(6, 6, BMF_24BPP);
        fill(red, QColor(255, 0, 0));
        // The red square covers 300 to 400 and the inks 350 to 450, so they overlap from 350 to
        // 400. No vector operator comes between the two, so the red image may still be waiting
        // when the CMYK one arrives.
        RECTL redFrom {0, 0, 6, 6}, redTo {300, 300, 400, 400};
        ASSERT_TRUE(DrvStretchBlt(surface, red.so, nullptr, nullptr, nullptr, nullptr, nullptr,
            &redTo, &redFrom, nullptr, 3));
        Bitmap inks(2, 2, BMF_32BPP);
        for (int i = 0; i < 4; ++i)
            std::memcpy(static_cast<std::uint8_t*>(inks.so->pvScan0) + (i / 2) * inks.so->lDelta +
                    (i % 2) * 4,
                "\x00\x80\xBF\x77", 4);
        XLATEOBJ fromCmyk {0, XO_FROM_CMYK, 0, 0, 0, nullptr};
        RECTL inksFrom {0, 0, 2, 2}, inksTo {350, 350, 450, 450};
        ASSERT_TRUE(DrvStretchBlt(surface, inks.so, nullptr, nullptr, &fromCmyk, nullptr, nullptr,
            &inksTo, &inksFrom, nullptr, 3));
        ASSERT_FALSE(finish(surface).isEmpty());
        EXPECT_TRUE(qpdfCheck());
        const QImage page = popplerPage(path);
        ASSERT_FALSE(page.isNull());
        // Device pixels at 300 dpi, the page at 150: red alone, the overlap and the inks alone.
        EXPECT_LT(colourDistance(page.pixelColor(160, 160), QColor(255, 0, 0)), 60);
        for (const QPoint at : {QPoint(187, 187), QPoint(215, 215)})
            EXPECT_LT(colourDistance(page.pixelColor(at), QColor(146, 77, 35)), 60)
                << page.pixelColor(at).name().toStdString();
    }
}

}  // namespace
}  // namespace qx::fxc::test
