/*
 * Builds small PDFs in memory, renders their pages and checks the result against fixed colours,
 * expected sizes or a second render of the same page. Most tests go the same way: page specs
 * become a document through makeDocument, at() turns zoom and rotation into render options for
 * page 0, and the pixels come from renderPage in one call or from a RenderJob run in slices until
 * it reports a final status. Renders meant to agree are compared pixel by pixel, so two drawing
 * paths check each other. Probe points are written in device pixels with y downwards, while page
 * content uses user units with y upwards. The tests share constants and helpers but no documents,
 * so they do not depend on their order.
 */
#include "pdfcore/render.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <thread>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "pdfcore/document.h"
#include "pdfcore/image_file.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render_usage.h"
#include "pdfcore/save.h"
#include "pdfcore/textpage.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;

namespace {

using PdfBytes = test::MiniPdf;

// The strings are pasted unescaped into the page object and its content stream, so they must be
// valid PDF syntax. An initializer such as {content, extra} leaves mediaBox at 200 x 100.
struct PageSpec {
    std::string content;
    std::string extra;  // more page dictionary entries
    std::string mediaBox = "[0 0 200 100]";
};

// Pages of 200 x 100 units unless given, Helvetica as /F1. `more` may add objects first.
Document makeDocument(
    const std::vector<PageSpec>& pages, const std::function<void(PdfBytes&)>& more = {})
{
    // Object numbers matter to callers. The page tree is object 2 and the font takes 3, so
    // whatever `more` adds starts at 4, and each page's content and page object follow after that.
    // Some tests write these numbers straight into PDF text, so adding an object here before
    // `more` runs would break their references.
    PdfBytes pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (more)
        more(pdf);
    // Collects the references for /Kids. One page and no extra objects gives font 3, content 4 and
    // page 5, hence "5 0 R ".
    std::string kids;
    for (const PageSpec& p : pages) {
        const int contents = pdf.addStream(p.content);
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox " + p.mediaBox +
            " /Contents " + std::to_string(contents) + " 0 R /Resources << /Font << /F1 " +
            std::to_string(font) + " 0 R >> >> " + p.extra + " >>");
        kids += std::to_string(page) + " 0 R ";
    }
    // The page tree is written last because its kids' numbers are known only now; the pages could
    // already name it as parent since its number is fixed.
    pdf.setObject(
        2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    // A failed open is recorded with EXPECT rather than ASSERT, which cannot be used in a function
    // that returns a value. The caller still gets whatever document the result holds.
    OpenResult r = Document::openMemory(pdf.bytes());
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.document;
}

// Pixels compare as 0xAARRGGBB: the top byte is alpha, so opaque red is ff, ff, 00, 00.
constexpr std::uint32_t kWhite = 0xffffffff;
constexpr std::uint32_t kRed = 0xffff0000;
constexpr std::uint32_t kGreen = 0xff00ff00;
constexpr std::uint32_t kBlue = 0xff0000ff;

// A red rectangle over user x 20..80, y 10..40.
const std::string kRedRect = "1 0 0 rg 20 10 60 30 re f";

// The matrix is taken from page 0, so a test that draws another page has to set the matrix itself.
// No clip is set, which leaves the whole page as the area.
RenderOptions at(const Document& doc, float zoom, int rotation = 0, unsigned flags = 0)
{
    RenderOptions o;
    o.matrix = pageToDevice(doc, 0, zoom, rotation);
    o.flags = flags;
    return o;
}

// Rich enough to cross band edges with curves, text, a shading and an image.
const std::string kBusyPage = "0 0 1 rg 100 50 m 100 80 80 95 50 95 c 20 95 5 80 5 50 c 5 20 20 5 "
                              "50 5 c 80 5 100 20 100 50 c f\n"
                              "0.2 0.6 0.1 RG 3 w 10 10 m 190 90 l S\n"
                              "BT /F1 17 Tf 0 0.5 0 rg 30 40 Td (Banded text gy) Tj ET\n"
                              "q 60 0 0 40 120 10 cm BI /W 4 /H 4 /CS /RGB /BPC 8 /I true ID\n"
                              "\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00"
                              "\x00\xff\xff\xff\x00\xff\x80\x80\x80\x10\x20\x30"
                              "\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00"
                              "\x00\xff\xff\xff\x00\xff\x80\x80\x80\x10\x20\x30\nEI Q\n"
                              "q 0.5 g 40 20 120 60 re f Q\n";

// The page carries a transparency group, so its renders go through group compositing as well as
// plain painting.
Document busyDocument()
{
    return makeDocument({{kBusyPage, "/Group << /S /Transparency >>"}}, [](PdfBytes&) {});
}

}  // namespace

TEST(Render, ZoomAndRotationPlacePixels)
{
    // User point (50, 25) lies inside the rectangle, (150, 75) outside.
    struct Case {
        // Comes from the page's own /Rotate entry, while `rotation` is passed to pageToDevice; the
        // two add up.
        int pageRotate;
        int rotation;
        int w, h;        // bitmap size at zoom 2
        int inX, inY;    // device pixel of user (50, 25)
        int outX, outY;  // device pixel of user (150, 75)
    };
    // At zoom 2 without rotation, user (50, 25) lands at x = 50 * 2 = 100 and y = (100 - 25) * 2 =
    // 150. Turned by 90 degrees the bitmap is 200 x 400 and the same point lands at (25 * 2, 50 *
    // 2) = (50, 100). In the last row 90 + 270 makes a full turn, so it repeats the numbers of the
    // first.
    const Case cases[] = {
        {0, 0, 400, 200, 100, 150, 300, 50},
        {0, 90, 200, 400, 50, 100, 150, 300},
        {0, 180, 400, 200, 300, 50, 100, 150},
        {0, 270, 200, 400, 150, 300, 50, 100},
        {90, 0, 200, 400, 50, 100, 150, 300},
        {90, 270, 400, 200, 100, 150, 300, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rotate " + std::to_string(c.pageRotate) + " + " + std::to_string(c.rotation));
        Document doc = makeDocument({{kRedRect, "/Rotate " + std::to_string(c.pageRotate)}});
        const RenderOptions o = at(doc, 2, c.rotation);
        // The mapped point is checked before any pixel, so a wrong matrix shows up apart from a
        // wrong drawing.
        const Point in = o.matrix.map(Point {50, 25});
        EXPECT_NEAR(in.x, c.inX, 0.01);
        EXPECT_NEAR(in.y, c.inY, 0.01);
        const Bitmap b = renderPage(doc, 0, o);
        // The sizes are asserted, not just expected, because the probes below would lie outside a
        // bitmap with its sides swapped.
        ASSERT_EQ(b.width(), c.w);
        ASSERT_EQ(b.height(), c.h);
        EXPECT_EQ(b.pixel(c.inX, c.inY), kRed);
        EXPECT_EQ(b.pixel(c.outX, c.outY), kWhite);
    }
}

TEST(Render, ClipMatchesTheFullRender)
{
    Document doc = busyDocument();
    const RenderOptions full = at(doc, 2.5f, 90);
    const Bitmap whole = renderPage(doc, 0, full);
    // At zoom 2.5 and a quarter turn, the 200 x 100 page becomes 250 x 500, the size the clips
    // below are chosen against.
    ASSERT_EQ(whole.height(), 500);
    struct Case {
        IntRect clip;
        int tolerance;  // per channel: MuPDF clips edges to the area, moving anti-aliasing slightly
    };
    // The first clip is the whole page and must match exactly. The last is 100 x 120 pixels, of
    // which 50 columns lie past x = 250 and 20 rows past y = 500.
    const Case cases[] = {
        {{0, 0, 250, 500}, 0}, {{17, 33, 101, 250}, 32},
        {{200, 400, 300, 520}, 32},  // partly off the page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip.y0);
        RenderOptions clipped = full;
        clipped.clip = c.clip;
        const Bitmap part = renderPage(doc, 0, clipped);
        // A clipped bitmap has the size of its clip even where that leaves the page; it is not cut
        // down to the page.
        ASSERT_EQ(part.width(), c.clip.width());
        ASSERT_EQ(part.height(), c.clip.height());
        int worst = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                const std::uint32_t p = part.pixel(x, y);
                // Pixel (0, 0) of the part is the clip's corner, so the clip's origin is added to
                // find the same place in the full render. Places beyond the page have no
                // counterpart there and must be white.
                const int wx = x + c.clip.x0, wy = y + c.clip.y0;
                const std::uint32_t q =
                    wx < whole.width() && wy < whole.height() ? whole.pixel(wx, wy) : kWhite;
                // Goes through the four bytes of the pixel, alpha included, and keeps the largest
                // difference seen anywhere in the part.
                for (int shift = 0; shift < 32; shift += 8)
                    worst =
                        std::max(worst, std::abs(int(p >> shift & 0xff) - int(q >> shift & 0xff)));
            }
        EXPECT_LE(worst, c.tolerance);
    }

    // A clip outside the page is all background.
    RenderOptions outside = full;
    // This clip is 40 x 40 pixels, so (0, 0) and (39, 39) are its opposite corners.
    outside.clip = IntRect {-50, -50, -10, -10};
    const Bitmap b = renderPage(doc, 0, outside);
    EXPECT_EQ(b.pixel(0, 0), kWhite);
    EXPECT_EQ(b.pixel(39, 39), kWhite);
}

TEST(Render, AnnotationsAndFormFieldsByFlag)
{
    // Objects 4-7 (after the font): a square annotation (green) at user 110..130 x 60..80, a widget (blue) at 150..170 x 60..80.
    Document doc = makeDocument({{"", "/Annots [5 0 R 7 0 R]"}}, [](PdfBytes& pdf) {
        // The appearance's box is 20 x 20, the size of the annotation's /Rect, so it is placed
        // without scaling and fills the rectangle. With the font at 3 this stream is object 4 and
        // the annotation 5, as /Annots expects.
        const int ap1 = pdf.addStream(
            "0 1 0 rg 0 0 20 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 20 20]");
        pdf.add("<< /Type /Annot /Subtype /Square /Rect [110 60 130 80] /AP << /N " +
            std::to_string(ap1) + " 0 R >> >>");
        const int ap2 = pdf.addStream(
            "0 0 1 rg 0 0 20 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 20 20]");
        // The widget sits in the same /Annots array as the square, yet it has to follow the form
        // field flag and not the annotation flag.
        pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [150 60 170 80] /AP << /N " +
            std::to_string(ap2) + " 0 R >> >>");
    });
    struct Case {
        unsigned flags;
        std::uint32_t square, widget;
    };
    // The four combinations show that neither flag switches on the other's drawing.
    const Case cases[] = {
        {0, kWhite, kWhite},
        {RenderAnnotations, kGreen, kWhite},
        {RenderFormFields, kWhite, kBlue},
        {RenderAnnotations | RenderFormFields, kGreen, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const Bitmap b = renderPage(doc, 0, at(doc, 1, 0, c.flags));
        // User (120, 70), the middle of the square, is device (120, 100 - 70) at zoom 1. The
        // widget's middle is 40 units to the right.
        EXPECT_EQ(b.pixel(120, 30), c.square);
        EXPECT_EQ(b.pixel(160, 30), c.widget);
    }
}

TEST(Render, BackgroundAndTransparency)
{
    Document doc = makeDocument({{kRedRect, ""}});
    RenderOptions o = at(doc, 1);
    // Device (150, 25) is user (150, 75), bare page, and device (50, 75) is user (50, 25), inside
    // the red rectangle. Both probes serve all three renders below.
    o.background = 0xff00ff00;
    Bitmap b = renderPage(doc, 0, o);
    EXPECT_EQ(b.pixel(150, 25), kGreen);
    EXPECT_EQ(b.pixel(50, 75), kRed);

    // The green background is still set here, so a result of 0 also shows that the transparent
    // flag overrides it.
    o.flags = RenderTransparent;
    b = renderPage(doc, 0, o);
    EXPECT_EQ(b.pixel(150, 25), 0u);
    EXPECT_EQ(b.pixel(50, 75), kRed);

    // A half-transparent background is stored premultiplied.
    o.flags = 0;
    o.background = 0x80ff0000;
    b = renderPage(doc, 0, o);
    // With alpha 0x80 the red of 0xff is scaled to 255 * 128 / 255 = 128, which is 0x80, so the
    // stored pixel is 0x80800000.
    EXPECT_EQ(b.pixel(150, 25), 0x80800000u);
}

TEST(Render, ErrorsAreReported)
{
    Document doc = makeDocument({{kRedRect, ""}});
    RenderOptions o = at(doc, 1);
    // The document has one page, so index 1 is just past the end and -1 just before the start.
    EXPECT_THROW(renderPage(doc, 1, o), PdfError);
    EXPECT_THROW(renderPage(doc, -1, o), PdfError);
    // Rotations are multiples of 90 degrees; 45 is refused while the matrix is made, before any
    // render.
    EXPECT_THROW(pageToDevice(doc, 0, 1, 45), PdfError);
    // Left and right are both 10, so the area has no width. An empty clip is an error and does not
    // give an empty bitmap.
    o.clip = IntRect {10, 10, 10, 20};
    EXPECT_THROW(renderPage(doc, 0, o), PdfError);
    // The width would be 4000000000, more than a 32-bit int can hold, so the size check has to
    // survive the subtraction itself.
    o.clip = IntRect {-2000000000, 0, 2000000000, 10};  // too large for a bitmap
    EXPECT_THROW(renderPage(doc, 0, o), PdfError);
    // The bad clip is dropped so that the closed document is the one reason left for the next
    // render to fail.
    o.clip.reset();
    doc.close();
    try {
        // Caught by hand because the error's code matters as well as its type. ADD_FAILURE marks
        // the case where nothing is thrown.
        renderPage(doc, 0, o);
        ADD_FAILURE() << "rendered a closed document";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::DocumentClosed);
    }
    EXPECT_THROW(renderPage(Document(), 0, o), PdfError);

    // A page too large to draw at its zoom fails cleanly; its text still reads.
    Document huge = makeDocument({{"BT /F1 12 Tf 10 10 Td (big) Tj ET", "", "[0 0 14400 14400]"}});
    RenderOptions big;
    // At this zoom a side would measure 14400 * 40000 = 576000000 pixels.
    big.matrix = pageToDevice(huge, 0, 40000);
    EXPECT_THROW(renderPage(huge, 0, big), PdfError);
    RenderJob job(huge, 0, big);
    // For the same page and options renderPage throws, while a job reports the failure through its
    // status.
    EXPECT_EQ(job.continueRendering(100), RenderStatus::Failed);
    EXPECT_EQ(TextPage::load(huge, 0).text(), QStringLiteral("big"));
}

TEST(RenderJob, BandedResultEqualsOneShot)
{
    Document doc = busyDocument();
    // Each case spans at least three bands; the clips lie partly off the page.
    struct Case {
        float zoom;
        int rotation;
        std::optional<IntRect> clip;
    };
    // At zoom 43 the page is 8600 x 4300 pixels. The second clip starts 20 columns left of it and
    // ends 100 rows below it; the third passes the right and bottom edges by 100 pixels each. The
    // first case is a quarter turn at 21.5, an unclipped 2150 x 4300.
    const Case cases[] = {{21.5f, 90, {}}, {43, 0, IntRect {-20, 1800, 3900, 4400}},
        {43, 180, IntRect {5000, 2000, 8700, 4400}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        RenderOptions o = at(doc, c.zoom, c.rotation, RenderAnnotations);
        o.clip = c.clip;
        const Bitmap expected = renderPage(doc, 0, o);
        RenderJob job(doc, 0, o);
        RenderStatus s;
        int calls = 0;
        // A budget of 0 makes the job give back control as often as it can, which tries the most
        // stopping points. The call limit turns a job that makes no progress into a failure
        // instead of a hang.
        while ((s = job.continueRendering(0)) == RenderStatus::ToBeContinued)
            ASSERT_LT(++calls, 100000000);
        ASSERT_EQ(s, RenderStatus::Done);
        // Guards the test itself: with fewer bands there would be hardly any seams to compare.
        EXPECT_GE(job.bandCount(), 3);
        EXPECT_EQ(job.bandsDone(), job.bandCount());
        EXPECT_EQ(job.rowsReady(), job.area().height());
        EXPECT_TRUE(job.bitmap() == expected);
        // Asking a finished job to continue is allowed and leaves it finished.
        EXPECT_EQ(job.continueRendering(0), RenderStatus::Done);
    }
    // A long slice finishes in one call.
    RenderJob job(doc, 0, at(doc, 1));
    EXPECT_EQ(job.continueRendering(60000), RenderStatus::Done);
    EXPECT_TRUE(job.takeBitmap() == renderPage(doc, 0, at(doc, 1)));
}

TEST(RenderJob, DrawsIntoTheCallersPixelsAndKeepsTheDrawing)
{
    Document doc = busyDocument();
    RenderOptions o = at(doc, 3);
    const Bitmap expected = renderPage(doc, 0, o);
    PageDrawing drawing;
    // A new drawing starts empty; the job below fills it while reading the page.
    EXPECT_FALSE(drawing.isRecorded());
    // The caller's buffer must have the size of the render area, which without a clip is the whole
    // page, so its size is taken from the expected bitmap.
    Bitmap target(expected.width(), expected.height());
    target.fill(0xffffffff);
    {
        RenderJob job(doc, 0, o, drawing, RenderTarget {target.data(), target.stride()});
        ASSERT_EQ(job.continueRendering(60000), RenderStatus::Done);
        // A job given a target draws straight into it and holds no bitmap of its own, so the
        // result has to be read from `target`.
        EXPECT_TRUE(job.bitmap().isNull());
    }
    EXPECT_TRUE(target == expected);
    ASSERT_TRUE(drawing.isRecorded());

    // Later renders draw from the kept list: a change to the page is not seen until the
    // drawing is cleared.
    Object contents = pageDictionary(doc, 0).get("Contents");
    // Replaces the page's content with a blue fill of the whole page. The two renders after it
    // still match the old picture, which they can do only by drawing from `drawing`.
    contents.writeStream(QByteArray("0 0 1 rg 0 0 200 100 re f"));
    EXPECT_TRUE(renderPage(doc, 0, o, drawing) == expected);
    RenderJob again(doc, 0, o, drawing);
    ASSERT_EQ(again.continueRendering(60000), RenderStatus::Done);
    EXPECT_TRUE(again.bitmap() == expected);
    drawing.clear();
    // Clearing makes the next render read the page again. Device (5, 5) is near user (2, 98),
    // outside the busy page's shapes and thus white before, so blue there comes from the new
    // content.
    EXPECT_EQ(renderPage(doc, 0, o, drawing).pixel(5, 5), kBlue);
}

// Builds `count` copies of `op` as one content stream.
std::string repeated(const std::string& op, int count)
{
    // The callers ask for up to 1500000 copies, so the room is reserved once instead of growing
    // the string step by step.
    std::string s;
    s.reserve(op.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        s += op;
    return s;
}

TEST(RenderJob, CancelStopsTheStepInProgress)
{
    // Reading a page of deeply nested states takes seconds; a cancelled read keeps nothing.
    Document nested = makeDocument({{repeated("q ", 1500000), ""}});
    PageDrawing drawing;
    RenderJob reading(nested, 0, at(nested, 1), drawing);
    // The small budget lets the read begin but not end, so the cancel that follows meets work in
    // progress.
    reading.continueRendering(50);  // well inside the read
    reading.cancel();
    // The budget is large on purpose: the job must stop because it was cancelled, not because its
    // time ran out.
    EXPECT_EQ(reading.continueRendering(60000), RenderStatus::Cancelled);
    // A half-read page would give later renders an incomplete picture, so a drawing counts as
    // recorded only after a full read.
    EXPECT_FALSE(drawing.isRecorded());
    // Cancelled is final; a further call does not resume the work.
    EXPECT_EQ(reading.continueRendering(0), RenderStatus::Cancelled);

    // A band of a great many strokes stops part way.
    Document strokes =
        makeDocument({{"20 w " + repeated("0 0 m 200 100 l 0 100 m 200 0 l S ", 200000), ""}});
    PageDrawing list;
    // One pixel is enough to have the page read into `list` while painting next to nothing. The
    // job below then starts with the drawing at hand, so its cancel falls into the band and not
    // into the read.
    RenderOptions corner = at(strokes, 1);
    corner.clip = IntRect {0, 0, 1, 1};
    renderPage(strokes, 0, corner, list);  // reads the page
    RenderJob drawingJob(strokes, 0, at(strokes, 4), list);
    drawingJob.continueRendering(50);  // well inside the band
    drawingJob.cancel();
    EXPECT_EQ(drawingJob.continueRendering(60000), RenderStatus::Cancelled);
    // A band that was stopped part way does not count as done.
    EXPECT_EQ(drawingJob.bandsDone(), 0);

    // From another thread, before any work.
    Document doc = busyDocument();
    RenderJob early(doc, 0, at(doc, 1));
    // The thread is joined before the job is asked to work, so the cancel is certain to come
    // first. The job then gives up without ever making a bitmap.
    std::thread([&] { early.cancel(); }).join();
    EXPECT_EQ(early.continueRendering(100), RenderStatus::Cancelled);
    EXPECT_TRUE(early.bitmap().isNull());
}

TEST(RenderJob, OversizePageIsRefusedWithoutAllocating)
{
    // 40000 x 40000 units at 100 % would be a 6.4 GB bitmap.
    Document doc = makeDocument({{"BT /F1 12 Tf 10 10 Td (big) Tj ET", "", "[0 0 40000 40000]"}});
    // The peak memory of the process is taken before and after both refused renders. Building the
    // document comes first so that its own memory is not counted.
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    try {
        renderPage(doc, 0, at(doc, 1));
        ADD_FAILURE() << "rendered a 6.4 GB bitmap";
    } catch (const PdfError& e) {
        // The code tells a size refusal from other failures, such as an unreadable page.
        EXPECT_EQ(e.code(), Status::OutOfMemory);
    }
    RenderJob job(doc, 0, at(doc, 1));
    EXPECT_EQ(job.continueRendering(60000), RenderStatus::Failed);
    EXPECT_TRUE(job.bitmap().isNull());
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // The allowance is 512 MB, far below the 6.4 GB of the full bitmap but with room for ordinary
    // work.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512 * 1024);  // kilobytes

    // A part of it draws.
    RenderOptions part = at(doc, 1);
    // Covers the bottom 100 units of the page. The text's baseline at user y 10 is device row
    // 40000 - 10 = 39990, which lies inside the clip.
    part.clip = IntRect {0, 39900, 200, 40000};
    const Bitmap b = renderPage(doc, 0, part);
    EXPECT_EQ(b.width(), 200);
    // Asks just for some ink, since the exact pixels of a glyph depend on the font used.
    bool inked = false;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            inked = inked || b.pixel(x, y) != kWhite;
    EXPECT_TRUE(inked);
}

TEST(Render, ColorModesRecolourTextAndPaths)
{
    Document doc =
        makeDocument({{"BT /F1 60 Tf 10 30 Td (HH) Tj ET 1 0 0 rg 150 10 40 30 re f", ""}});
    RenderOptions o = at(doc, 1);
    const Bitmap normal = renderPage(doc, 0, o);
    // A point inside the first H's stem and one in the red rectangle.
    const int sx = 15, sy = 100 - 50, rx = 170, ry = 100 - 25;
    // Confirms in the plain render that both probes hit what they are meant to hit; if not, the
    // recoloured values below would say nothing.
    ASSERT_EQ(normal.pixel(sx, sy), 0xff000000u);
    ASSERT_EQ(normal.pixel(rx, ry), kRed);

    // Foreground and paper are given as 0xRRGGBB without alpha, yet the drawn pixels come out
    // opaque.
    o.foreground = 0x00ff00;
    o.paper = 0x000040;
    // Gray mode maps brightness onto the way from foreground to paper. Neither end has any red, so
    // whatever gray the red rectangle becomes, its red channel must be 0.
    o.colorMode = ColorMode::Gray;
    Bitmap b = renderPage(doc, 0, o);
    EXPECT_EQ(b.pixel(sx, sy), kGreen);  // black becomes the foreground
    const std::uint32_t redAsGray = b.pixel(rx, ry);
    EXPECT_NE(redAsGray, kRed);
    EXPECT_EQ(redAsGray & 0xff0000, 0u);  // between green and dark blue
    EXPECT_EQ(b.pixel(100, 5), kWhite);   // the background is the caller's

    // Unlike gray mode, this one replaces black but leaves a saturated colour as it was.
    o.colorMode = ColorMode::TwoColor;
    b = renderPage(doc, 0, o);
    EXPECT_EQ(b.pixel(sx, sy), kGreen);
    EXPECT_EQ(b.pixel(rx, ry), kRed);  // a real colour stays

    // Thin lines: a 20-unit stroke is drawn one pixel wide.
    Document lines = makeDocument({{"20 w 0 50 m 200 50 l S", ""}});
    // Takes new options so that the colour mode set above does not carry over.
    o = at(lines, 1);
    // The stroke is centred on y = 50 and 20 units wide, so it covers rows 40 to 60. Row 45 is
    // inside it at full width and outside it when it is one pixel thin.
    EXPECT_EQ(renderPage(lines, 0, o).pixel(100, 45), 0xff000000u);
    o.flags |= RenderThinLines;
    EXPECT_EQ(renderPage(lines, 0, o).pixel(100, 45), kWhite);
}

TEST(Render, PageImageCacheClears)
{
    // An image's decoded pixels are cached; clearing the page's cache keeps renders equal.
    PdfBytes pdf;
    // Two by two pixels of three bytes need 12 bytes, all 0x80, so the image is an even mid gray.
    const int image = pdf.addStream(std::string(12, '\x80'),
        "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8");
    // The image is reached through a form and is not named in the page's own resources, so
    // clearing has to cope with nested resources.
    const int form = pdf.addStream("/Im1 Do",
        "/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
        "/Resources << /XObject << /Im1 " +
            std::to_string(image) + " 0 R >> >>");
    // Places the image over user x 50..150 and y 25..75. At zoom 2 its middle is pixel (200, 100),
    // which is probed below without the alpha byte.
    const int contents = pdf.addStream("q 100 0 0 50 50 25 cm /Fm1 Do Q");
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
        std::to_string(contents) + " 0 R /Resources << /XObject << /Fm1 " + std::to_string(form) +
        " 0 R >> >> >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    Document doc = Document::openMemory(pdf.bytes()).document;
    RenderOptions o = at(doc, 2);
    const Bitmap first = renderPage(doc, 0, o);
    EXPECT_EQ(first.pixel(200, 100) & 0xffffff, 0x808080u);
    clearPageImageCache(doc, 0);
    // The second render has to decode the image again and must give the same pixels.
    EXPECT_TRUE(renderPage(doc, 0, o) == first);
    EXPECT_THROW(clearPageImageCache(doc, 3), PdfError);
}

TEST(RenderJob, UnreadablePageFails)
{
    // The page tree's only kid is the page tree itself.
    PdfBytes pdf;
    pdf.setObject(2, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
    OpenResult r = Document::openMemory(pdf.bytes());
    // Opening succeeds because the page tree is not followed to its pages yet; the trouble appears
    // when a page is asked for.
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // Page 0 is within the count but cannot be found, while 1 and -1 are outside it. All three
    // must fail in the same way.
    for (int page : {0, 1, -1}) {
        SCOPED_TRACE(page);
        // Default options are used because asking pageToDevice for a matrix would already need a
        // readable page. Constructing the job does not throw; the failure is reported by the first
        // call.
        RenderJob job(r.document, page, RenderOptions {});
        EXPECT_EQ(job.continueRendering(100), RenderStatus::Failed);
        EXPECT_FALSE(job.errorMessage().isEmpty());
        // Failed is final, just as Done and Cancelled are.
        EXPECT_EQ(job.continueRendering(100), RenderStatus::Failed);
        EXPECT_THROW(renderPage(r.document, page, RenderOptions {}), PdfError);
    }
}

TEST(RenderThreads, PagesOfOneDocumentFromFourThreads)
{
    std::vector<PageSpec> pages;
    for (int i = 0; i < 8; ++i) {
        // Page i starts with a rectangle in gray i / 8 that is 20 + 20 * i units wide, so page 3
        // has 0.375 and 80 units. A render that mixed up two pages would therefore not match.
        const std::string grey = std::to_string(i / 8.0);
        pages.push_back({grey + " g 10 10 " + std::to_string(20 + 20 * i) + " 80 re f\n" +
                kBusyPage + "BT /F1 30 Tf 20 20 Td (Page " + std::to_string(i) + " text) Tj ET",
            ""});
    }
    Document doc = makeDocument(pages);
    std::vector<Bitmap> expected;
    std::vector<QString> expectedText;
    for (int i = 0; i < 8; ++i) {
        // Set up by hand since at() would give the matrix of page 0. These renders are made on one
        // thread before the others start and are only read afterwards.
        RenderOptions o;
        o.matrix = pageToDevice(doc, i, 3.5f);
        expected.push_back(renderPage(doc, i, o));
        expectedText.push_back(TextPage::load(doc, i).text());
    }
    // The threads just count what goes wrong; the counts are checked after the join.
    std::atomic<int> mismatches {0};
    std::atomic<int> failures {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            try {
                for (int round = 0; round < 3; ++round) {
                    // Thread t takes pages t and t + 4, so thread 1 draws pages 1 and 5. Three
                    // rounds give the threads more chances to overlap.
                    for (int i = t; i < 8; i += 4) {
                        RenderOptions o;
                        o.matrix = pageToDevice(doc, i, 3.5f);
                        if (!(renderPage(doc, i, o) == expected[size_t(i)]))
                            ++mismatches;
                        // Draws the next page, which belongs to another thread, so two threads may
                        // work on one page at once. Reusing the matrix of page i is right because
                        // all eight pages have the same box and no rotation.
                        RenderJob job(doc, (i + 1) % 8, o);
                        while (job.continueRendering(0) == RenderStatus::ToBeContinued) {}
                        if (!(job.bitmap() == expected[size_t((i + 1) % 8)]))
                            ++mismatches;
                        if (TextPage::load(doc, i).text() != expectedText[size_t(i)])
                            ++mismatches;
                    }
                }
            } catch (...) {
                // An exception that left the thread's function would end the whole process, so it
                // is counted here instead.
                ++failures;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(mismatches, 0);
}

TEST(Render, AnOverLargeImageIsSkippedAndTheRestDrawn)
{
    // A red rectangle, a 100000 x 100000 image over the whole page, then a blue one.
    for (const char* bpc : {"8", "1"}) {
        SCOPED_TRACE(bpc);
        Document doc = makeDocument(
            {{kRedRect + "\nq 200 0 0 100 0 0 cm /Im1 Do Q\n0 0 1 rg 120 10 60 30 re f", ""}},
            [&](PdfBytes& pdf) {
                // The stream holds 64 bytes while its dictionary claims 10000000000 pixels, about
                // 10 GB decoded at 8 bits and 1.25 GB at 1 bit.
                pdf.addStream(std::string(64, '\0'),
                    std::string("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 "
                                "/ColorSpace /DeviceGray /BitsPerComponent ") +
                        bpc);
            });
        // The image is object 4 (after the font and before the content).
        pageDictionary(doc, 0).get("Resources").set("XObject", Object::newDictionary(doc));
        // makeDocument writes only fonts into a page's resources, so the image's name is added
        // after opening. The new /XObject dictionary has to be in place before an entry can be set
        // in it.
        pageDictionary(doc, 0)
            .get("Resources")
            .get("XObject")
            .set("Im1", Object::reference(doc, 4));
        const Bitmap b = renderPage(doc, 0, at(doc, 1));
        // The image would cover the whole page, so red showing here means it was not painted over
        // the rectangle. The blue, which comes later in the content, shows that drawing went on
        // after the image.
        EXPECT_EQ(b.pixel(50, 75), kRed);
        EXPECT_EQ(b.pixel(150, 75), kBlue);
    }
}

TEST(Render, AnImageOfMoreThanTwoHundredMillionPixelsIsDrawnAtTheSizeShown)
{
    // 16400 x 16400 one-bit pixels (2^28 and more), the left half black: 33 MB to decode, a
    // few kilobytes on disk.
    constexpr int side = 16400;
    // At one bit per pixel a row takes 16400 / 8 = 2050 bytes: 1025 of zeros, black in DeviceGray,
    // then 1025 of ones, white.
    const QByteArray row = QByteArray(side / 16, '\0') + QByteArray(side / 16, '\xff');
    const QByteArray packed = qCompress(row.repeated(side), 9).mid(4);  // zlib, no length
    int image = 0;
    Document doc =
        makeDocument({{kRedRect + "\nq 100 0 0 100 100 0 cm /Im1 Do Q", ""}}, [&](PdfBytes& pdf) {
            // The object number is handed out through the captured variable, because the page's
            // resources can name the image only once the document is open.
            image = pdf.addStream(packed.toStdString(),
                "/Type /XObject /Subtype /Image /Width " + std::to_string(side) + " /Height " +
                    std::to_string(side) +
                    " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode");
        });
    Object resources = pageDictionary(doc, 0).get("Resources");
    resources.set("XObject", Object::newDictionary(doc));
    resources.get("XObject").set("Im1", Object::reference(doc, image));
    for (const float zoom : {0.25f, 1.0f, 3.0f}) {
        SCOPED_TRACE(zoom);
        const Bitmap b = renderPage(doc, 0, at(doc, zoom));
        // Takes page units with y downwards and scales them, so the same three probes serve every
        // zoom. The image covers x 100..200 with its halves meeting at 150, hence 125 for black
        // and 175 for white.
        const auto px = [&](float x, float y) { return b.pixel(int(x * zoom), int(y * zoom)); };
        EXPECT_EQ(px(50, 75), kRed);
        EXPECT_EQ(px(125, 50), 0xff000000u);  // the image's black half
        EXPECT_EQ(px(175, 50), kWhite);
        // Banded, as the view draws a page; opaque RGB, as page images and exports are.
        RenderJob job(doc, 0, at(doc, zoom));
        while (job.continueRendering(0) == RenderStatus::ToBeContinued) {}
        EXPECT_TRUE(job.bitmap() == b);
        // Three bytes per pixel with no padding between rows, which is why the stride passed below
        // is width * 3.
        std::vector<std::uint8_t> rgb(std::size_t(b.width()) * b.height() * 3);
        RenderOptions opaque = at(doc, zoom);
        opaque.background = kWhite;
        renderPageRgb(doc, 0, opaque, RgbTarget {rgb.data(), b.width() * 3});
        const auto grey = [&](float x, float y) {
            // Reads the middle byte of the three; black and white have equal channels, so one is
            // enough.
            return rgb[(std::size_t(y * zoom) * b.width() + std::size_t(x * zoom)) * 3 + 1];
        };
        EXPECT_EQ(grey(125, 50), 0);
        EXPECT_EQ(grey(175, 50), 255);
        std::vector<std::uint8_t> usage(rgb.size());
        // Drawing with a usage name must not change a page that has nothing depending on it, so
        // both buffers are compared byte for byte.
        renderPageRgbWithUsage(doc, 0, opaque, "Export", RgbTarget {usage.data(), b.width() * 3});
        EXPECT_TRUE(usage == rgb);
    }
    // A part of the page far closer than the whole image could be held decoded.
    RenderOptions close = at(doc, 60);
    // At zoom 60 the border at user x 150 is device column 9000, which is column 100 of this clip.
    // The probes at 50 and 150 therefore lie on either side of it.
    close.clip = IntRect {8900, 2000, 9100, 2200};  // around the halves' border
    const Bitmap part = renderPage(doc, 0, close);
    EXPECT_EQ(part.pixel(50, 100), 0xff000000u);
    EXPECT_EQ(part.pixel(150, 100), kWhite);
}

TEST(Render, AnImageFileClaimingGigabytesIsRefusedUndecoded)
{
    // A 1 x 1 GIF, and the same picture on a logical screen of 26625 x 26728 pixels.
    const QByteArray dot = QByteArray::fromHex(
        "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
    QByteArray huge = dot;
    // Sizes in a GIF are stored with the low byte first, so the bytes 01 68 read as 0x6801 = 26625
    // and 68 68 as 26728.
    huge.replace(6, 4, QByteArray::fromHex("01686868"));
    Document doc = Document::createBlank();
    // The untouched picture is accepted first, so the refusals below are due to the changed bytes
    // and not to the file as such.
    const ImageFile image = addImageFile(doc, dot);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    // A 1 x 1 screen whose frame is 65535 x 33023 pixels.
    QByteArray frame = dot;
    // Changes the frame's size and leaves the screen at 1 x 1, so checking the screen alone would
    // let this one through.
    frame.replace(0x20, 4, QByteArray::fromHex("ffffff80"));
    // A 65534 x 65502 frame after a graphic control extension whose terminator is not zero.
    QByteArray afterControl = dot;
    // A reader that looks for the frame by relying on a zero terminator would miss it here, so the
    // frame has to be found and measured even so.
    afterControl.replace(0x1A, 1, QByteArray::fromHex("2b"));
    afterControl.replace(0x20, 4, QByteArray::fromHex("feffdeff"));
    const struct {
        QByteArray bytes;
        const char* size;
    } cases[] = {
        {huge, "26625 x 26728"}, {frame, "65535 x 33023"}, {afterControl, "65534 x 65502"}};
    for (const auto& c : cases) {
        try {
            addImageFile(doc, c.bytes);
            ADD_FAILURE() << "accepted " << c.size;
        } catch (const PdfError& e) {
            // The message must name the claimed size, which shows that the size was the reason and
            // that it was read correctly.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.size))) << e.what();
        }
    }
}

TEST(Render, PageGroupsInEveryColourSpaceMatchTheRgbRender)
{
    // Each page under a transparency group; the view's render (BGRA) and the RGB render of
    // page images hold the same colours pixel by pixel.
    const std::string resources = "/ExtGState << /Mul << /BM /Multiply /ca 0.6 >> "
                                  "/Hue << /BM /Hue >> /Lum << /BM /Luminosity /ca 0.8 >> "
                                  "/Mask << /SMask << /S /Luminosity /G 5 0 R >> >> "
                                  "/MaskNoCs << /SMask << /S /Luminosity /G 6 0 R >> >> >>";
    // /DefaultRGB sends plain RGB colours of the page through a calibrated space, so this case
    // also compares colour conversion on both render paths.
    const std::string calRgb = "/ColorSpace << /DefaultRGB [/CalRGB << /WhitePoint [0.9505 1 "
                               "1.089] /Gamma [1.8 1.8 1.8] >>] >>";
    const std::string layered =
        "0 0 1 rg 100 50 m 100 80 80 95 50 95 c 20 95 5 80 5 50 c 5 20 20 5 50 5 c f\n"
        "0.2 0.6 0.1 RG 3 w 10 10 m 190 90 l S\n"
        "BT /F1 17 Tf 0.6 0.1 0.8 rg 30 40 Td (Grouped text gy) Tj ET\n"
        "/Mul gs 0.9 0.2 0.1 rg 10 10 150 70 re f\n"
        "0.1 0.7 0.2 0.05 k 50 5 60 90 re f\n"
        "q /Mask gs 0 0.3 0.9 rg 0 0 200 100 re f Q\n";
    // `group` goes into the page's /Group dictionary and may be empty, which leaves the group
    // without a colour space. `moreResources` is added to the page's resources.
    struct Case {
        const char* name;
        std::string content;
        std::string group;
        std::string moreResources;
    };
    const Case cases[] = {
        {"rgb group", layered, "/CS /DeviceRGB", ""},
        {"group without a space", layered, "", ""},
        {"gray group", layered, "/CS /DeviceGray", ""},
        {"cmyk group", layered, "/CS /DeviceCMYK", ""},
        {"hue blend", layered + "/Hue gs 0.2 0.9 0.3 rg 30 30 120 50 re f\n", "/CS /DeviceRGB", ""},
        {"luminosity blend", layered + "/Lum gs 0.8 0.8 0.1 rg 30 30 120 50 re f\n",
            "/CS /DeviceRGB", ""},
        {"mask without a space", layered + "q /MaskNoCs gs 1 0 0 rg 0 0 200 100 re f Q\n",
            "/CS /DeviceRGB", ""},
        {"default rgb", layered + "0.3 0.6 0.9 rg 100 20 90 60 re f\n", "/CS /DeviceRGB", calRgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put together by hand because makeDocument has no place for extra resources such as
        // graphics states.
        PdfBytes pdf;
        const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        const int contents = pdf.addStream(c.content);
        // A light left half and a dark right half. Used as a luminosity mask, it lets most of the
        // paint through on the left and little on the right.
        const std::string ramp = "q 0 0 200 100 re W n 0.9 g 0 0 100 100 re f 0.2 g 100 0 100 "
                                 "100 re f Q";
        const int maskGroup = pdf.addStream(ramp,
            "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency "
            "/CS /DeviceRGB >>");
        const int maskGroupNoCs = pdf.addStream(ramp,
            "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency >>");
        ASSERT_EQ(maskGroup, 5);
        ASSERT_EQ(maskGroupNoCs, 6);
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                                 "/Contents " +
            std::to_string(contents) + " 0 R /Resources << /Font << /F1 " + std::to_string(font) +
            " 0 R >> " + resources + " " + c.moreResources + " >> /Group << /S /Transparency " +
            c.group + " >> >>");
        pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
        OpenResult opened = Document::openMemory(pdf.bytes());
        ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
        // Refers into `opened`, which lives until the end of this pass of the loop.
        const Document& doc = opened.document;
        const RenderOptions o = at(doc, 2.5f);
        const Bitmap view = renderPage(doc, 0, o);
        std::vector<std::uint8_t> rgb(std::size_t(view.width()) * view.height() * 3);
        renderPageRgb(doc, 0, o, RgbTarget {rgb.data(), view.width() * 3});
        int differ = 0, most = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const std::uint8_t* p = &rgb[(std::size_t(y) * view.width() + x) * 3];
                const std::uint32_t v = view.pixel(x, y);
                int d = 0;
                // The view's pixel has red at bit 16, green at 8 and blue at 0, while the RGB
                // buffer has them as bytes 0, 1 and 2. The shift 16 - 8 * c pairs them up.
                for (int c = 0; c < 3; ++c)
                    d = std::max(d, std::abs(int(v >> (16 - 8 * c) & 0xff) - int(p[c])));
                // Counts pixels, not channels. The largest difference serves the failure message,
                // telling a rounding difference from a wrong colour.
                differ += d > 0;
                most = std::max(most, d);
            }
        EXPECT_EQ(differ, 0) << "of " << view.width() * view.height() << " most " << most;
    }
}

TEST(Render, PageToDeviceOfADictionaryMatchesTheIndexedOne)
{
    // The first page has a rotation and a crop box that does not start at the origin, so the two
    // functions must agree on more than scaling. The second page is the plain case.
    Document doc = makeDocument({{kRedRect, "/Rotate 90 /CropBox [10 5 150 90]"}, {kRedRect, ""}});
    for (int page : {0, 1})
        for (int rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(std::to_string(page) + " at " + std::to_string(rotation));
            const Matrix a = pageToDevice(doc, page, 1.5f, rotation);
            const Matrix b = pageToDeviceOf(pageDictionary(doc, page), 1.5f, rotation);
            // The six coefficients must be exactly equal, without a tolerance, so callers can swap
            // one function for the other.
            for (float v : {a.a - b.a, a.b - b.b, a.c - b.c, a.d - b.d, a.e - b.e, a.f - b.f})
                EXPECT_EQ(v, 0.0f);
        }
    // An object that is not a page dictionary is refused, and so is a zoom of 0, which would
    // flatten the page to nothing.
    EXPECT_THROW(pageToDeviceOf(Object::integer(3), 1, 0), PdfError);
    EXPECT_THROW(pageToDeviceOf(pageDictionary(doc, 0), 0, 0), PdfError);
}

namespace {

// Draws `o` of page 0 as a job into `pixels` (filled with 0x55 first, `white` bytes of them
// then set white as a caller would), gray when it can be.
bool drawGrayWhenGray(const Document& doc, const RenderOptions& o,
    std::vector<std::uint8_t>& pixels, int stride, std::size_t white)
{
    // 0x55 marks bytes that nobody has written, so the caller can tell afterwards how far the job
    // wrote.
    std::fill(pixels.begin(), pixels.end(), std::uint8_t(0x55));
    std::fill(pixels.begin(), pixels.begin() + std::ptrdiff_t(white), std::uint8_t(0xff));
    // `true` permits gray output and `white` tells the job how many leading bytes are white
    // already, so the fill above and this number must agree. The job decides whether it draws
    // gray, and the return value says how to read the buffer.
    RenderJob job(doc, 0, o, PageDrawing(), RenderTarget {pixels.data(), stride, true, white});
    EXPECT_EQ(job.continueRendering(60000), RenderStatus::Done);
    return job.drewGray();
}

}  // namespace

TEST(RenderJob, AnAreaAllGrayIsDrawnAsGrayBytesThatMatchTheColourRender)
{
    const std::string grayImage = "q 60 0 0 40 120 10 cm BI /W 4 /H 2 /CS /G /BPC 8 ID\n"
                                  "\x00\x40\x80\xff\x20\x60\xa0\xe0\nEI Q\n";
    const std::string grayText = "BT /F1 17 Tf 0.3 g 30 40 Td (Gray text gy) Tj ET\n";
    struct Case {
        const char* name;
        std::string content;
        std::string extra;
        // Whether the job is expected to choose gray bytes for this page.
        bool gray;
    };
    // The first case also paints black and white with RGB operators and must still count as gray,
    // while 0.5 0.5 0.5 in RGB must not. A page may look gray and yet be refused because of the
    // colour space, image, group or font it uses.
    const Case cases[] = {
        {"gray fills, strokes and text",
            "0.4 g 10 10 50 50 re f 0 G 3 w 0 0 m 200 100 l S 0 0 0 rg 150 60 20 20 re f "
            "1 1 1 rg 155 65 5 5 re f\n" +
                grayText,
            "", true},
        {"a gray image and a stencil mask",
            grayImage +
                "0.2 g q 50 0 0 20 10 70 cm BI /W 8 /H 2 /IM true /BPC 1 ID\n\xaa\x55\nEI Q\n",
            "", true},
        {"a red fill", grayText + kRedRect, "", false},
        {"an RGB gray other than black and white", "0.5 0.5 0.5 rg 10 10 50 50 re f", "", false},
        {"CMYK black", "0 0 0 1 k 10 10 50 50 re f", "", false},
        {"an RGB image", kBusyPage, "", false},
        {"a transparency group", grayText, "/Group << /S /Transparency >>", false},
        {"a Type 3 font", "BT /T3 20 Tf 20 40 Td (a) Tj ET", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The font is added to the document in every case but hooked into the page's resources
        // just for the Type 3 one, so elsewhere it is never drawn.
        int type3 = 0;
        const Document doc = makeDocument({{c.content, c.extra}}, [&](PdfBytes& pdf) {
            // A Type 3 font whose glyph paints in a colour of its own.
            const int glyph = pdf.addStream("10 0 d0 1 0 0 rg 0 0 8 8 re f");
            type3 =
                pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 "
                        "0.1 0 0] /CharProcs << /a " +
                    std::to_string(glyph) +
                    " 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
                    "/Widths [10] >>");
        });
        // The Type 3 font goes into the page's fonts.
        if (std::string(c.name) == "a Type 3 font")
            pageDictionary(doc, 0)
                .getPath("Resources/Font")
                .set("T3", Object::reference(doc, type3));
        RenderOptions o = at(doc, 3);
        const IntRect area = renderArea(doc, 0, o);
        const int w = area.width(), h = area.height();
        Bitmap expected(w, h);
        expected.fill(kWhite);
        {
            RenderJob job(
                doc, 0, o, PageDrawing(), RenderTarget {expected.data(), expected.stride()});
            ASSERT_EQ(job.continueRendering(60000), RenderStatus::Done);
            // The target here does not permit gray, so the job has to draw in colour even on an
            // all-gray page. That makes it the reference for both outcomes.
            EXPECT_FALSE(job.drewGray());
        }
        // Sized for colour, four bytes per pixel. At zoom 3 the page is 600 x 300, so this is
        // 720000 bytes, of which gray output uses the first 180000.
        std::vector<std::uint8_t> pixels(std::size_t(w) * 4 * h);
        // Nothing white to begin with, then the gray bytes' room already white.
        for (const std::size_t white : {std::size_t(0), std::size_t(w) * h}) {
            SCOPED_TRACE(white);
            ASSERT_EQ(drawGrayWhenGray(doc, o, pixels, w * 4, white), c.gray);
            int differ = 0, touchedPast = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t want = expected.pixel(x, y);
                    if (c.gray) {
                        // Gray rows are packed w bytes apart and do not use the stride passed to
                        // the job. The byte must equal the reference pixel's blue channel, and the
                        // reference must have equal green and red, or it was not gray at all.
                        differ += pixels[std::size_t(y) * w + x] != (want & 0xff) ||
                            (want >> 8 & 0xff) != (want & 0xff) ||
                            (want >> 16 & 0xff) != (want & 0xff);
                    } else {
                        std::uint32_t got;
                        // Copied byte by byte into an integer, since the buffer holds plain bytes
                        // and must not be read through a pointer of another type.
                        std::memcpy(&got, &pixels[(std::size_t(y) * w + x) * 4], 4);
                        differ += got != want;
                    }
                }
            // `white` is at most w * h here, so the bytes past the gray ones must still be 0x55.
            // Anything else means the job wrote beyond its gray output.
            if (c.gray)
                for (std::size_t i = std::size_t(w) * h; i < pixels.size(); ++i)
                    touchedPast += pixels[i] != (i < white ? 0xff : 0x55);
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(touchedPast, 0);
        }
    }
}

TEST(ContextFamily, CopiesOfAnUnchangedDocumentDrawInFamiliesOfTheirOwnAsTheDocumentDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PdfBytes pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int contents = pdf.addStream(kBusyPage);
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
        std::to_string(contents) + " 0 R /Resources << /Font << /F1 " + std::to_string(font) +
        " 0 R >> >> >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    {
        // The inner block closes the file, so its bytes are on disk before it is opened or
        // encrypted.
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf.bytes());
    }
    // Needs the qpdf tool on the search path. A tool that is missing or fails returns something
    // other than 0 and stops the test here.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--encrypt"), QStringLiteral("u"), QStringLiteral("o"),
                      QStringLiteral("256"), QStringLiteral("--"), plain, locked}),
        0);
    struct Case {
        const char* name;
        std::function<Document()> open;
    };
    // The order counts: the second case moves plain.pdf away and puts other bytes under its name,
    // so no later case may open it as the original. The ones after it use the bytes in memory or
    // locked.pdf.
    const Case cases[] = {
        {"a file", [&] { return Document::open(plain).document; }},
        {"a file renamed and replaced after it was opened",
            [&] {
                Document d = Document::open(plain).document;
                const QString moved = dir.filePath(QStringLiteral("moved.pdf"));
                // The rename has to come first because QFile::copy does not overwrite an existing
                // file. Afterwards the path leads to other bytes, so the copy must not be made by
                // simply opening the name again.
                EXPECT_TRUE(QFile::rename(plain, moved));
                EXPECT_TRUE(QFile::copy(locked, plain));  // other bytes under the name
                return d;
            }},
        {"bytes", [&] { return Document::openMemory(pdf.bytes()).document; }},
        {"an encrypted file", [&] { return Document::open(locked, QStringLiteral("u")).document; }},
        {"a document saved since it was opened",
            [&] {
                Document d = Document::openMemory(pdf.bytes()).document;
                // The saved bytes are dropped; what matters is the state that saving leaves the
                // open document in.
                saveToMemory(d);
                return d;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Document doc = c.open();
        ASSERT_FALSE(doc.isNull());
        const RenderOptions o = at(doc, 4, 0, RenderPrintUsage);
        const IntRect area = renderArea(doc, 0, o);
        // Two copies drawn at once, each in its own family, from threads of their own.
        ContextFamily families[2] {ContextFamily(64 << 20), ContextFamily(64 << 20)};
        std::vector<Document> copies;
        std::vector<PageDrawing> drawings(2);
        for (ContextFamily& f : families) {
            copies.push_back(doc.openUnchangedCopy(f));
            ASSERT_FALSE(copies.back().isNull());
        }
        std::vector<Bitmap> drawn(2, Bitmap(area.width(), area.height()));
        {
            // The jobs live in a block of their own, so they are gone before the drawings and
            // copies they use are released below.
            std::vector<std::unique_ptr<RenderJob>> jobs;
            for (int i = 0; i < 2; ++i) {
                drawn[i].fill(kWhite);
                jobs.push_back(std::make_unique<RenderJob>(copies[i], 0, o, drawings[i],
                    RenderTarget {drawn[i].data(), drawn[i].stride()}, &families[i]));
                // With a budget of 0 both jobs are started before either is run to its end, so the
                // two families are in use at the same time.
                jobs.back()->continueRendering(0);
            }
            for (auto& job : jobs)
                EXPECT_EQ(job->continueRendering(60000), RenderStatus::Done);
        }
        Bitmap onWhite(area.width(), area.height());
        onWhite.fill(kWhite);
        {
            // The reference is drawn from the original document without a family of its own, after
            // both copies are done.
            RenderJob job(
                doc, 0, o, PageDrawing(), RenderTarget {onWhite.data(), onWhite.stride()});
            ASSERT_EQ(job.continueRendering(60000), RenderStatus::Done);
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(drawn[i] == onWhite);
            EXPECT_TRUE(drawings[i].isRecorded());
            // What the copy holds goes in its own family.
            const ContextScope scope(families[i]);
            // The drawing and the document are replaced by empty ones while the scope is active,
            // so what they held is let go inside the family it came from and not later, when the
            // vectors are destroyed.
            drawings[i] = PageDrawing();
            copies[i].close();
            copies[i] = Document();
        }
    }
    // A document changed since it was read has no copy.
    Document changed = Document::openMemory(pdf.bytes()).document;
    // An edit in memory is enough to count as a change; nothing has been saved here.
    pageDictionary(changed, 0).set("Rotate", Object::integer(90));
    ContextFamily family(64 << 20);
    EXPECT_TRUE(changed.openUnchangedCopy(family).isNull());
    // A null document is answered with a null copy, the same result as for a changed one.
    EXPECT_TRUE(Document().openUnchangedCopy(family).isNull());
}
