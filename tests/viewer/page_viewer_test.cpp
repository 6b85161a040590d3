/*
 * Drives a viewer over small generated PDFs and checks page sizes, the dirty flag, tiles, events
 * and pixels. A test usually builds a rig from page specs, sets the view size and zoom, goes to a
 * page and asks for a bitmap. GetRenderedBitmap(0) draws the picture in one go, while
 * GetRenderedBitmap(1) only starts it and ContinueRendering, mostly through the rig's finish(),
 * carries it on. Scrolling marks the view dirty and reuses what is still valid, so several tests
 * first render in full and then look at what a small scroll adds. Pixel sizes are points * dpi /
 * 72, cut to whole pixels.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/render.h"
#include "viewer/page_viewer.h"
#include "viewer_fixture.h"

using namespace qx::viewer::test;
using qx::pdfcore::IntRect;

namespace {

class PageViewerTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
};

// A filled grey rectangle over most of the page, so every strip has content.
const std::string kGreyPage = "0.5 g 20 20 572 752 re f";

// Keeps the callbacks as text in the order they arrive, so a test can check the sequence by index.
// Only the current-page event carries data: page 1 is stored as "current 1".
struct Recorder : IPDE_ViewerEventHandler {
    std::vector<std::string> events;
    void OnBitmapCreated(QImage*) override { events.push_back("created"); }
    void OnPagesQueued() override { events.push_back("queued"); }
    void OnRenderingFinished() override { events.push_back("finished"); }
    void OnCurrentPageFound(IPDE_ToRenderPage* p) override
    {
        events.push_back("current " + std::to_string(p->GetPageIndex()));
    }
};

// Returns the largest difference in red, green or blue over the pixels of `a`; alpha is not
// compared. The loops use the size of `a` alone, so `b` must be at least as large. Pixels
// 0xFF102030 and 0xFF122030 give 2.
int maxChannelDiff(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

}  // namespace

// A letter page is 612 x 792 points, so 96 dpi gives 612 * 96 / 72 = 816 by 1056 pixels and 144
// dpi gives 1224 by 1584. A new resolution leaves the page sizes as they were until
// RecalcPageSizes runs. A rotation shows at once: 1 swaps the sides, 2 keeps them.
TEST_F(PageViewerTest, PixelSizesFollowResolutionAndRotationOnlyAfterRecalc)
{
    struct Case {
        const char* what;
        int dpi;
        int rotation;
        bool recalc;
        int width, height;
    };
    const Case cases[] = {
        {"96 dpi", 96, 0, false, 816, 1056},
        {"144 dpi before recalc", 144, 0, false, 816, 1056},
        {"144 dpi after recalc", 144, 0, true, 1224, 1584},
        {"rotation 1 at 96 dpi", 96, 1, false, 1056, 816},
        {"rotation 2 at 96 dpi", 96, 2, false, 816, 1056},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig(letterPages(1));
        if (c.dpi != 96)
            rig.viewer->SetResolution(c.dpi, c.dpi);
        if (c.rotation)
            rig.viewer->SetRotation(c.rotation);
        if (c.recalc)
            rig.viewer->RecalcPageSizes();
        EXPECT_EQ(rig.page(0)->DisplayWidth(), c.width);
        EXPECT_EQ(rig.page(0)->DisplayHeight(), c.height);
    }
}

// UserUnit scales the points, so 612 x 792 with unit 2 becomes 1224 x 1584. A negative unit leaves
// a page of no size, and /Rotate 90 swaps width and height.
TEST_F(PageViewerTest, PointSizesHonourUserUnitAndPageRotation)
{
    ViewerRig rig({{612, 792, {}, "/UserUnit 2"}, {612, 792, {}, "/UserUnit -1"},
        {612, 792, {}, "/Rotate 90"}});
    EXPECT_FLOAT_EQ(rig.page(0)->WidthPoints(), 1224);
    EXPECT_FLOAT_EQ(rig.page(0)->HeightPoints(), 1584);
    EXPECT_EQ(rig.page(1)->DisplayWidth(), 0);
    EXPECT_EQ(rig.page(1)->DisplayHeight(), 0);
    EXPECT_FLOAT_EQ(rig.page(2)->WidthPoints(), 792);
    EXPECT_FLOAT_EQ(rig.page(2)->HeightPoints(), 612);
}

// From 400 pages on, a page that has not been read yet takes the size of page 0. The last page is
// 200 points wide, or 266 pixels (266.67 cut), but shows 816 until a recalculation reads it. With
// 399 pages it has its own size from the start. Both ways of recalculating must end with the same
// sizes.
TEST_F(PageViewerTest, UniformSizesApplyFromTheThreshold)
{
    for (int n : {399, 400}) {
        for (bool slices : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (slices ? " pages in slices" : " pages"));
            std::vector<PageSpec> pages(size_t(n), PageSpec {200, 100, {}, {}});
            pages[0] = PageSpec {612, 792, {}, {}};
            // The last argument is the threshold, set to 400 so that the two page counts fall on
            // either side of it.
            ViewerRig rig(pages, 0, 1, 400);
            const int expectedWidth = n >= 400 ? 816 : 266;
            EXPECT_EQ(rig.page(n - 1)->DisplayWidth(), expectedWidth);
            if (!slices) {
                rig.viewer->RecalcPageSizes();
            } else {
                // A slice of no time reads 64 pages; the pages take their sizes at the end.
                EXPECT_FALSE(rig.viewer->RecalcPageSizesFor(0));
                EXPECT_EQ(rig.page(63)->DisplayWidth(), expectedWidth);
                // Below the threshold the record of page 64 is there from the start. At 400 pages
                // the first slice covers pages 0 to 63, and nothing has asked for page 64 yet.
                EXPECT_EQ(rig.viewer->ExistingRecord(64) != nullptr, n < 400);
                int calls = 1;
                // The limit of 100 keeps the test from hanging if the slices never report the end.
                while (!rig.viewer->RecalcPageSizesFor(0) && calls < 100)
                    ++calls;
                // Both page counts need 7 slices: (400 + 63) / 64 is 7 in whole numbers. `calls`
                // starts at 1 for the slice above, and the slice that returns true is not counted,
                // which leaves 6.
                EXPECT_EQ(calls, (n + 63) / 64 - 1);
            }
            EXPECT_EQ(rig.page(n - 1)->DisplayWidth(), 266);
            EXPECT_EQ(rig.page(0)->DisplayWidth(), 816);
        }
    }
}

// While suspended, the sliced recalculation answers true, so a caller that loops until true stops
// too. No sizes are taken over: page 399 keeps the 816 of page 0 instead of its own 266.
TEST_F(PageViewerTest, SuspendedRecalcStops)
{
    for (bool slices : {false, true}) {
        SCOPED_TRACE(slices);
        std::vector<PageSpec> pages(400, PageSpec {200, 100, {}, {}});
        pages[0] = PageSpec {612, 792, {}, {}};
        ViewerRig rig(pages, 0, 1, 400);
        rig.viewer->SetSuspended(1);
        if (slices)
            EXPECT_TRUE(rig.viewer->RecalcPageSizesFor(100));
        else
            rig.viewer->RecalcPageSizes();
        EXPECT_EQ(rig.page(399)->DisplayWidth(), 816);
    }
}

TEST_F(PageViewerTest, SetViewSizeIgnoresEmptyAndUnchangedSizes)
{
    ViewerRig rig(letterPages(2));
    rig.viewer->SetViewSize(800, 600);
    rig.viewer->GoToPage(0, 0);
    rig.viewer->GetRenderedBitmap(0);
    // The full render has cleared the dirty flag, so a flag seen in the loop can only come from
    // SetViewSize.
    ASSERT_FALSE(rig.viewer->IsDirty());
    for (auto [cx, cy] : {std::pair {0, 600}, {800, 0}, {800, 600}}) {
        rig.viewer->SetViewSize(cx, cy);
        EXPECT_FALSE(rig.viewer->IsDirty()) << cx << "x" << cy;
        EXPECT_EQ(rig.viewer->ClientRect(), (IntRect {0, 0, 800, 600}));
    }
}

// A bitmap needs both a view size and a layout. The first request has neither; the second has a
// size, but no GoToPage has come before it, and still gets null.
TEST_F(PageViewerTest, NothingIsDrawnBeforeViewSizeAndLayout)
{
    ViewerRig rig(letterPages(1));
    EXPECT_EQ(rig.viewer->GetRenderedBitmap(1), nullptr);
    rig.viewer->SetViewSize(400, 300);
    EXPECT_EQ(rig.viewer->GetRenderedBitmap(1), nullptr);
}

TEST_F(PageViewerTest, RenderingTellsTheOwnerInOrder)
{
    ViewerRig rig(letterPages(3, kGreyPage));
    Recorder rec;
    rig.viewer->SetEventHandler(&rec);
    rig.viewer->SetViewSize(900, 700);
    rig.viewer->GoToPage(1, 0);
    ASSERT_NE(rig.viewer->GetRenderedBitmap(1), nullptr);
    rig.finish();
    // Guards the indexing below. More events may lie between "queued" and "finished", so only the
    // first three and the last are fixed.
    ASSERT_GE(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[0], "created");
    EXPECT_EQ(rec.events[1], "current 1");
    EXPECT_EQ(rec.events[2], "queued");
    EXPECT_EQ(rec.events.back(), "finished");
    EXPECT_EQ(rig.viewer->GetCurrentPage(), 1);
}

// With no pages there is nothing to continue, so the first ContinueRendering already answers 0.
// The owner must still hear "finished", or it would wait for an end that never comes.
TEST_F(PageViewerTest, NoVisiblePageFinishesAtOnce)
{
    ViewerRig rig({});
    Recorder rec;
    rig.viewer->SetEventHandler(&rec);
    rig.viewer->SetViewSize(400, 300);
    rig.viewer->Invalidate();
    rig.viewer->GetRenderedBitmap(1);
    EXPECT_EQ(rig.viewer->ContinueRendering(), 0);
    EXPECT_EQ(rec.events.back(), "finished");
}

// The view is larger than the 816 x 1056 page, so the whole page is in the picture and can be cut
// out and compared with a direct render by the core.
TEST_F(PageViewerTest, ProgressiveRenderingEqualsTheCoreRender)
{
    ViewerRig rig(letterPages(1, kGreyPage + " 1 0 0 rg 100 100 200 300 re f"));
    rig.viewer->SetViewSize(1000, 1200);
    rig.viewer->SetZoom(2, 1.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    QImage picture = rig.viewer->GetRenderedBitmap(1)->copy();
    rig.finish();
    picture = rig.viewer->GetRenderedBitmap(1)->copy();

    IntRect r;
    rig.page(0)->GetPageRect(r, 1);
    // Zoom 1.0 at 96 dpi must match the 96 / 72 scale given to the core below; with different
    // sizes the pixel comparison would mean nothing.
    ASSERT_EQ(r.width(), 816);
    qx::pdfcore::RenderOptions options;
    options.matrix = qx::pdfcore::pageToDevice(rig.provider.GetDocument(), 0, 96.0f / 72.0f);
    const QImage core =
        qx::pdfcore::toQImage(qx::pdfcore::renderPage(rig.provider.GetDocument(), 0, options));
    // Both images are brought to RGB32 first, so that only colour counts. A channel may differ by
    // up to 8 of 255.
    EXPECT_LE(
        maxChannelDiff(
            picture.copy(r.x0, r.y0, r.width(), r.height()).convertToFormat(QImage::Format_RGB32),
            core.convertToFormat(QImage::Format_RGB32)),
        8);
}

// After a scroll only the uncovered strips become tiles. Down 10 in a 400 pixel high client leaves
// rows 390 to 399. The diagonal case gives two strips that do not overlap: the right one stops at
// row 390, where the full-width bottom one begins. A scroll of 500 leaves nothing to reuse, so the
// tile is the whole client area.
TEST_F(PageViewerTest, ScrollingRendersOnlyTheExposedStrips)
{
    struct Case {
        const char* what;
        int dx, dy;
        std::vector<IntRect> tiles;  // of the visible page, in client pixels
    };
    // Page 0 of a wide zoomed view: the page covers the whole 600 x 400 client area.
    const Case cases[] = {
        {"down 10", 0, 10, {{0, 390, 600, 400}}},
        {"up 10", 0, -10, {{0, 0, 600, 10}}},
        {"diagonal", 7, 10, {{593, 0, 600, 390}, {0, 390, 600, 400}}},
        {"more than the client height", 0, 500, {{0, 0, 600, 400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig(letterPages(2, kGreyPage));
        rig.viewer->SetViewSize(600, 400);
        rig.viewer->SetZoom(1, 3.0, -1, -1, 0);
        rig.viewer->GoToPage(0, 0);
        // At zoom 3 the page is 2448 x 3168 pixels. Starting at 300, 1000 keeps it over the whole
        // client area in each case, even after 500 more rows, so no page edge cuts a tile.
        rig.viewer->SetScrollX(300);
        rig.viewer->SetScrollY(1000, 1, 0);
        rig.viewer->GetRenderedBitmap(0);
        ASSERT_FALSE(rig.viewer->IsDirty());

        rig.viewer->ScrollBy(c.dx, c.dy, 0);
        ASSERT_TRUE(rig.viewer->IsDirty());
        rig.viewer->GetRenderedBitmap(1);
        EXPECT_EQ(rig.page(0)->TileRects(), c.tiles);
        rig.finish();
        // A deep copy, because the viewer draws the same view again below.
        const QImage reused = rig.viewer->GetRenderedBitmap(1)->copy();

        // The same view rendered in full.
        rig.viewer->Invalidate();
        rig.viewer->GetRenderedBitmap(0);
        EXPECT_LE(maxChannelDiff(reused, *rig.viewer->GetRenderedBitmap(1)), 8);
    }
}

// Claims a PDF page object for every page, so that the viewer renders pages of a closed document.
struct ClaimingProvider : qx::viewer::DocumentContentProvider {
    using DocumentContentProvider::DocumentContentProvider;
    // Any index gets an object that is not null, though an integer and no page dictionary.
    qx::pdfcore::Object GetPage(int) override { return qx::pdfcore::Object::integer(1); }
};

TEST_F(PageViewerTest, AFailedPageCountsAsFinishedAndStaysBlank)
{
    ClaimingProvider provider(openPdf(letterPages(1, kGreyPage)));
    // Takes the place of ViewerRig, because this viewer has to be created on the claiming
    // provider.
    struct {
        std::unique_ptr<CPDE_ViewerImpl, ViewerRelease> viewer;
        CPDE_ToRenderPageImpl* page(int i) { return viewer->PageRecord(i); }
        // Returns the number of steps that left work to do. A result equal to `limit` means
        // rendering had not ended, so a result below 50 proves that it did.
        int finish(int limit)
        {
            int steps = 0;
            while (steps < limit && viewer->ContinueRendering())
                ++steps;
            return steps;
        }
    } rig {std::unique_ptr<CPDE_ViewerImpl, ViewerRelease>(
        static_cast<CPDE_ViewerImpl*>(CreateViewer(&provider, 0, 0, 0)))};
    rig.viewer->SetViewSize(900, 1100);
    rig.viewer->SetZoom(2, 1.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    qx::pdfcore::Document doc = provider.GetDocument();
    doc.close();  // every render of the page fails from now on
    rig.viewer->GetRenderedBitmap(1);
    EXPECT_LT(rig.finish(50), 50);
    // Status 3 marks a failed page; it ends the work just as a drawn page does.
    EXPECT_EQ(rig.page(0)->RenderStatus(), 3);
    IntRect r;
    rig.page(0)->GetPageRect(r, 0);
    const QImage* img = rig.viewer->GetRenderedBitmap(1);
    // Pixel 100, 100 lies 75 points in from the page's top left corner, inside the grey rectangle.
    // White therefore shows that nothing of the content was drawn.
    EXPECT_EQ(img->pixel(r.x0 + 100, r.y0 + 100), 0xFFFFFFFFu);
    // A one-shot picture ends as well.
    rig.viewer->Invalidate();
    EXPECT_NE(rig.viewer->GetRenderedBitmap(0), nullptr);
}

// The grid has squares of 5 pixels and repeats each 10, counted from the page's corner. A scroll
// by 13 moves the kept pixels by 3 more than a full period, so a strip whose grid started from the
// client area would not line up with them.
TEST_F(PageViewerTest, TransparencyGridStaysAnchoredToThePageAcrossTiles)
{
    ViewerRig rig(letterPages(1));
    rig.viewer->SetShowTransparencyGrid(1);
    rig.viewer->SetViewSize(500, 400);
    rig.viewer->SetZoom(1, 2.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    rig.viewer->SetScrollY(203, 1, 0);
    rig.viewer->GetRenderedBitmap(0);
    rig.viewer->ScrollBy(0, 13, 0);  // the new strip is a tile of its own
    rig.viewer->GetRenderedBitmap(1);
    // Makes sure the strip was drawn apart from the kept picture; a full redraw would not test the
    // seam.
    ASSERT_EQ(rig.page(0)->TileRects().size(), 1u);
    rig.finish();
    IntRect page;
    rig.page(0)->GetPageRect(page, 1);
    const QImage* img = rig.viewer->GetRenderedBitmap(1);
    int wrong = 0;
    const IntRect vis = page.intersected(IntRect {0, 0, 500, 400});
    for (int y = vis.y0; y < vis.y1; ++y)
        for (int x = vis.x0; x < vis.x1; ++x) {
            const int px = ((x - page.x0) % 10 + 10) % 10;
            const int py = ((y - page.y0) % 10 + 10) % 10;
            // Squares are light where both remainders fall in the same half: 3 and 4 give light, 3
            // and 7 give dark.
            const QRgb want = (px < 5) == (py < 5) ? 0xFFFCFCFCu : 0xFFCCCCCCu;
            // Counted and checked once after the loops, so that a shifted grid gives one failure
            // and not one for each pixel.
            wrong += img->pixel(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PageViewerTest, ReplaceColoursFillsPagesWithTheBackgroundColour)
{
    ViewerRig rig(letterPages(1));
    rig.viewer->SetReplaceColors(1);
    rig.viewer->GetRenderOptions()->backColor = 0x000000;
    rig.viewer->SetViewSize(900, 1100);
    rig.viewer->SetZoom(2, 1.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    const QImage* img = rig.viewer->GetRenderedBitmap(0);
    IntRect r;
    rig.page(0)->GetPageRect(r, 0);
    EXPECT_EQ(img->pixel(r.x0 + 10, r.y0 + 10), 0xFF000000u);
    // The page is narrower than the view, which leaves a margin to its left. The replaced
    // background must stop at the page's edge.
    EXPECT_EQ(img->pixel(r.x0 - 3, r.y0 + 10), 0xFFFFFFFFu);  // outside the page
}

// Valid indexes run from 0 to the page count less one, so 2 is already outside a document of two
// pages.
TEST_F(PageViewerTest, GetPageAnswersNullOutsideTheDocument)
{
    ViewerRig rig(letterPages(2));
    EXPECT_EQ(rig.viewer->GetPage(-1), nullptr);
    EXPECT_EQ(rig.viewer->GetPage(2), nullptr);
    ASSERT_NE(rig.viewer->GetPage(1), nullptr);
    EXPECT_EQ(rig.viewer->GetPage(1)->GetPageIndex(), 1);
}
