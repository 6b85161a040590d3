#include <gtest/gtest.h>

#include "viewer/thumbnail_layout.h"
#include "viewer_fixture.h"

using namespace qx::viewer::test;
using qx::pdfcore::IntRect;

namespace {

class ThumbnailLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
    static IntRect cell(ViewerRig& rig, int page)
    {
        IntRect r;
        rig.viewer->Layout()->GetPageCellRect(r, page);
        return r;
    }
    static int columns(ViewerRig& rig)
    {
        return static_cast<CPDE_ViewerPagePanelLayout*>(rig.viewer->Layout())->ColumnCount();
    }
};

}  // namespace

TEST_F(ThumbnailLayoutTest, CellsColumnsAndCentring)
{
    struct Case {
        const char* what;
        int pages, width, rotation;
        int columns;
        IntRect first;
    };
    const Case cases[] = {
        {"two columns in 500 px", 5, 500, 0, 2, {26, 20, 250, 315}},
        {"narrower than a cell", 5, 100, 0, 1, {10, 20, 234, 315}},
        {"never more columns than pages", 3, 2000, 0, 3, {664, 20, 888, 315}},
        {"rotation 1", 5, 500, 1, 1, {102, 20, 397, 244}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig(letterPages(c.pages), 1);
        rig.viewer->SetViewSize(c.width, 400);
        rig.viewer->SetRotation(c.rotation);
        rig.viewer->SetZoom(1, 0.25, -1, -1, 0);
        EXPECT_EQ(columns(rig), c.columns);
        EXPECT_EQ(cell(rig, 0), c.first);
        const IntRect second = cell(rig, 1);
        EXPECT_EQ(second.width(), c.first.width());
        EXPECT_EQ(second.height(), c.first.height());
    }
}

TEST_F(ThumbnailLayoutTest, ThumbnailFitsItsCellAboveTheFreeStrip)
{
    ViewerRig rig({{612, 792, {}, {}}, {792, 612, {}, {}}}, 1);
    rig.viewer->SetViewSize(500, 400);
    rig.viewer->SetZoom(1, 0.25, -1, -1, 0);
    IntRect r;
    rig.viewer->Layout()->GetPageViewRect(r, 0);
    EXPECT_EQ(r, (IntRect {36, 25, 240, 289}));
    rig.viewer->Layout()->GetPageViewRect(r, 1);  // landscape: full width, centred vertically
    EXPECT_EQ(r.width(), 204);
    EXPECT_EQ(r.height(), 158);
    EXPECT_EQ(r.x0, 250 + 10);
    EXPECT_EQ(r.y0, 25 + 52);  // rounded half away from the inner box
}

TEST_F(ThumbnailLayoutTest, ScrollingStaysInsideTheGrid)
{
    ViewerRig rig(letterPages(9), 1);
    rig.viewer->SetViewSize(500, 400);
    rig.viewer->SetZoom(1, 0.25, -1, -1, 0);
    const int gridHeight = rig.viewer->GetDocHeight();
    EXPECT_EQ(gridHeight, 20 + 5 * 295);
    rig.viewer->SetScrollX(50);
    rig.viewer->ScrollBy(30, 0, 0);
    EXPECT_EQ(rig.viewer->GetScrollX(), 0);
    rig.viewer->SetScrollY(100000, 0, 0);
    EXPECT_EQ(rig.viewer->GetScrollY(), gridHeight - 400);
    rig.viewer->ScrollBy(0, -100000, 0);
    EXPECT_EQ(rig.viewer->GetScrollY(), 0);
    // The picture follows the scroll.
    rig.viewer->GetRenderedBitmap(0);
    rig.viewer->ScrollBy(0, 10, 0);
    EXPECT_TRUE(rig.viewer->IsDirty());
}

TEST_F(ThumbnailLayoutTest, TopPageBringsItsCellUpAndFallsBackToPageZero)
{
    ViewerRig rig(letterPages(9), 1);
    rig.viewer->SetViewSize(500, 400);
    rig.viewer->Layout()->SetZoomAnchorPage(4);
    rig.viewer->SetZoom(1, 0.25, -1, -1, 0);
    EXPECT_EQ(rig.viewer->GetScrollY(), 20 + 2 * 295);
    rig.viewer->Layout()->SetZoomAnchorPage(99);
    rig.viewer->SetZoom(1, 0.25, -1, -1, 0);
    EXPECT_EQ(rig.viewer->GetScrollY(), 0);
}

TEST_F(ThumbnailLayoutTest, OnlyPagesInSightGetRecordsAndScrolledToOnesAreDrawn)
{
    ViewerRig rig(letterPages(200), 1);
    rig.viewer->SetViewSize(500, 400);
    rig.viewer->SetZoom(1, 0.25, -1, -1, 0);
    rig.viewer->GetRenderedBitmap(0);
    const auto drawn = [&](int page) {
        CPDE_ToRenderPageImpl* rec = rig.viewer->ExistingRecord(page);
        return rec && rec->IsVisible() && rec->RenderStatus() == 2;
    };
    EXPECT_TRUE(drawn(0));
    EXPECT_TRUE(drawn(3));  // two columns, the second row in part
    EXPECT_EQ(rig.viewer->ExistingRecord(40), nullptr);
    EXPECT_EQ(rig.viewer->ExistingRecord(199), nullptr);
    rig.viewer->SetScrollY(100000, 0, 0);
    rig.viewer->GetRenderedBitmap(0);
    EXPECT_TRUE(drawn(199));
    EXPECT_TRUE(drawn(198));
    EXPECT_FALSE(rig.viewer->ExistingRecord(0)->IsVisible());
    EXPECT_EQ(rig.viewer->ExistingRecord(100), nullptr);
}
