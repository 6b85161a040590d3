// What the viewer draws with the PDF core: kept page drawings, replaced colours, failed tiles
// and pages too large for one bitmap.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "viewer/page_viewer.h"
#include "viewer_fixture.h"

using namespace qx::viewer::test;
using qx::pdfcore::IntRect;

namespace {

class PageViewerRenderTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
};

const std::string kHelvetica =
    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// Hands out a null document for the next `failCalls` requests: renders started then fail.
struct FlakyProvider : qx::viewer::DocumentContentProvider {
    using DocumentContentProvider::DocumentContentProvider;
    qx::pdfcore::Document GetDocument() override
    {
        if (failCalls > 0) {
            --failCalls;
            return {};
        }
        return DocumentContentProvider::GetDocument();
    }
    int failCalls = 0;
};

long maxRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

TEST_F(PageViewerRenderTest, APageWhoseFirstTileFailsFinishes)
{
    // Heavy enough that the second tile is not done in its first slice.
    std::string strokes = "0.5 g 0 0 612 792 re f 0.5 w ";
    for (int i = 0; i < 150000; ++i)
        strokes += "0 0 m 612 792 l S ";
    FlakyProvider provider(openPdf(letterPages(2, strokes)));
    std::unique_ptr<CPDE_ViewerImpl, ViewerRelease> viewer(
        static_cast<CPDE_ViewerImpl*>(CreateViewer(&provider, 0, 0, 0)));
    viewer->SetViewSize(600, 400);
    viewer->SetZoom(1, 3.0, -1, -1, 0);
    viewer->GoToPage(0, 0);
    viewer->SetScrollX(300);
    viewer->SetScrollY(1000, 1, 0);
    viewer->GetRenderedBitmap(0);

    viewer->ScrollBy(7, 10, 0);  // two strips: right, then bottom
    provider.failCalls = 2;      // what the first tile's start asks for
    viewer->GetRenderedBitmap(1);
    CPDE_ToRenderPageImpl* page = viewer->PageRecord(0);
    ASSERT_EQ(page->TileRects().size(), 2u);
    ASSERT_EQ(page->TileStatuses()[0], 3);
    int steps = 0;
    while (viewer->ContinueRendering())
        ASSERT_LT(++steps, 10000) << "the page never finishes";
    EXPECT_EQ(page->TileStatuses()[1], 2);
    EXPECT_EQ(page->RenderStatus(), 3);
    // The second strip is drawn: grey like the rest of the page.
    const QImage* img = viewer->GetRenderedBitmap(1);
    EXPECT_LT(qRed(img->pixel(100, 395)), 140);
}

TEST_F(PageViewerRenderTest, ReplacedColoursRecolourTextAndPaths)
{
    const std::string content =
        "BT /F1 200 Tf 50 500 Td (H) Tj ET 0 0 0 RG 10 w 50 300 m 500 300 l S "
        "1 0 0 rg 300 50 100 100 re f";
    struct Case {
        const char* what;
        int replace, mode;
        QRgb text, line, red, paper;
    };
    const Case cases[] = {
        {"off", 0, 2, 0xFF000000u, 0xFF000000u, 0xFFFF0000u, 0xFFFFFFFFu},
        {"two colours", 1, 2, 0xFF00FF00u, 0xFF00FF00u, 0xFFFF0000u, 0xFF000040u},
        {"grey", 1, 1, 0xFF00FF00u, 0xFF00FF00u, 0, 0xFF000040u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig({PageSpec {612, 792, content, kHelvetica}});
        rig.viewer->SetReplaceColors(c.replace);
        ViewerRenderOptions* options = rig.viewer->GetRenderOptions();
        options->colorMode = c.mode;
        options->foreColor = 0x00FF00;
        options->backColor = 0x000040;
        rig.viewer->SetViewSize(700, 900);
        rig.viewer->SetZoom(1, 72.0 / 96.0, -1, -1, 0);  // one pixel per unit
        rig.viewer->GoToPage(0, 0);
        const QImage* img = rig.viewer->GetRenderedBitmap(0);
        IntRect r;
        rig.page(0)->GetPageRect(r, 0);
        auto at = [&](int x, int y) { return img->pixel(r.x0 + x, r.y0 + 792 - y); };
        EXPECT_EQ(at(70, 550), c.text);  // inside the H's left stem
        EXPECT_EQ(at(200, 300), c.line);
        if (c.red)
            EXPECT_EQ(at(350, 100), c.red);
        else
            EXPECT_NE(at(350, 100), 0xFFFF0000u);
        EXPECT_EQ(at(600, 700), c.paper);
    }
}

TEST_F(PageViewerRenderTest, VisiblePagesAreReadOnceWhileTheyStayInView)
{
    ViewerRig rig(letterPages(3, "0 0 1 rg 0 0 612 792 re f"));
    rig.viewer->SetViewSize(600, 400);
    rig.viewer->SetZoom(1, 1.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    rig.viewer->GetRenderedBitmap(0);
    ASSERT_TRUE(rig.page(0)->HasDrawing());
    EXPECT_FALSE(rig.page(2)->HasDrawing());

    // The page changes; scrolling draws the new strip from what was read.
    qx::pdfcore::Document doc = rig.provider.GetDocument();
    qx::pdfcore::pageDictionary(doc, 0)
        .get("Contents")
        .writeStream(QByteArray("1 0 0 rg 0 0 612 792 re f"));
    rig.viewer->ScrollBy(0, 20, 0);
    const QImage* img = rig.viewer->GetRenderedBitmap(0);
    EXPECT_EQ(img->pixel(300, 395), 0xFF0000FFu);
    EXPECT_TRUE(rig.page(0)->HasDrawing());

    // Invalidating reads the page again.
    rig.viewer->Invalidate();
    img = rig.viewer->GetRenderedBitmap(0);
    EXPECT_EQ(img->pixel(300, 395), 0xFFFF0000u);

    // A page that leaves the view lets go of its drawing.
    rig.viewer->GoToPage(2, 0);
    rig.viewer->GetRenderedBitmap(0);
    EXPECT_FALSE(rig.page(0)->HasDrawing());
    EXPECT_TRUE(rig.page(2)->HasDrawing());
}

TEST_F(PageViewerRenderTest, AnOversizePageDrawsItsVisiblePartOnly)
{
    // 40000 x 40000 units at 100 %: 53333 pixels a side, 11 GB as one bitmap.
    ViewerRig rig({PageSpec {40000, 40000, "0 0 1 rg 0 39000 2000 1000 re f", {}}});
    const long before = maxRssKb();
    rig.viewer->SetViewSize(800, 600);
    rig.viewer->SetZoom(1, 1.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    const QImage* img = rig.viewer->GetRenderedBitmap(0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(rig.page(0)->RenderStatus(), 2);
    IntRect r;
    rig.page(0)->GetPageRect(r, 0);
    EXPECT_EQ(img->pixel(r.x0 + 100, r.y0 + 100), 0xFF0000FFu);
    EXPECT_LT(maxRssKb() - before, 512 * 1024);
}
