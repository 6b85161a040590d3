/*
 * Checks where the viewer's layout puts pages, and how zoom, scrolling, view history and
 * destinations act on it. A test opens a ViewerRig over generated pages, sets the view size,
 * layout mode and zoom, goes to a page and then reads rectangles and scroll positions. The
 * expected numbers come from 96 dots per inch, where a letter page is 816 by 1056 pixels at zoom
 * 1, and from gaps of 8 pixels. Page rectangles are relative to the window, so they move with the
 * scroll position. The later tests flatten the layout into a list of numbers with viewOf, to
 * compare viewers that learned the page sizes in different ways.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "pdfcore/page.h"
#include "viewer/page_layout.h"
#include "viewer_fixture.h"

using namespace qx::viewer::test;
using qx::pdfcore::IntRect;
using qx::pdfcore::Object;

namespace {

// Gets the application ready before a test makes its rig and gives the tests short ways to the
// layout.
class PageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
    // The cast is unchecked: it holds as long as the rig's viewer is laid out by
    // CPDE_ViewerPageLayout. It is needed for the rows, columns and history entries that the tests
    // look at.
    static CPDE_ViewerPageLayout* layoutOf(ViewerRig& rig)
    {
        return static_cast<CPDE_ViewerPageLayout*>(rig.viewer->Layout());
    }
    // The rectangle starts out empty, so a page number that the layout does not know, such as -1,
    // gives an empty one.
    static IntRect rectOf(ViewerRig& rig, int page)
    {
        IntRect r;
        rig.viewer->Layout()->GetPageViewRect(r, page);
        return r;
    }
};

// Keeps the reported pages in order, so a test can see that nothing was reported as well as which
// page was.
struct PageChanges : IPDE_ViewerEventHandler {
    std::vector<int> pages;
    void OnCurrentPageChanged(int page) override { pages.push_back(page); }
};

// Builds an explicit destination as a PDF array: the page's dictionary, the kind as a name, then
// the parameters as reals. The kind "XYZ" with {0, 392, 2} becomes [page /XYZ 0 392 2].
Object destination(
    const qx::pdfcore::Document& doc, int page, const char* kind, std::vector<double> params)
{
    Object arr = Object::newArray(doc);
    arr.append(qx::pdfcore::pageDictionary(doc, page));
    arr.append(Object::name(kind));
    for (double p : params)
        arr.append(Object::real(p));
    return arr;
}

}  // namespace

// A cover page leaves the first slot empty, so page i takes slot i + 1 of a grid two wide: page 2
// is in slot 3, which is row 1, column 1. In reverse order the empty slot stays first and the
// pages run backward from the last slot, so page i takes slot 4 - i: page 0 goes to slot 4, row 2,
// column 0. Five slots make three rows either way.
TEST_F(PageLayoutTest, CoverPageAndReverseOrderPlacePagesInTheGrid)
{
    struct Case {
        const char* what;
        int reverse;
        std::vector<std::pair<int, int>> rowColumn;  // per page
    };
    const Case cases[] = {
        {"cover", 0, {{0, 1}, {1, 0}, {1, 1}, {2, 0}}},
        {"cover, reverse", 1, {{2, 0}, {1, 1}, {1, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig(letterPages(4));
        rig.viewer->SetViewSize(1800, 1000);
        rig.viewer->SetLayoutMode(3, 2);
        rig.viewer->SetCoverPage(1);
        rig.viewer->SetReverseOrder(c.reverse);
        rig.viewer->GoToPage(0, 0);
        EXPECT_EQ(layoutOf(rig)->RowCount(), 3);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(layoutOf(rig)->RowOfPage(i), c.rowColumn[size_t(i)].first) << "page " << i;
            EXPECT_EQ(layoutOf(rig)->ColumnOfPage(i), c.rowColumn[size_t(i)].second)
                << "page " << i;
        }
    }
    // Page 0 alone on the right: it starts where the right-hand pages start, at the spine.
    ViewerRig rig(letterPages(4));
    rig.viewer->SetViewSize(1800, 1000);
    rig.viewer->SetLayoutMode(3, 2);
    rig.viewer->SetCoverPage(1);
    rig.viewer->GoToPage(0, 0);
    // Page 2 is in the right-hand column of the next row, so both left edges must agree.
    EXPECT_EQ(rectOf(rig, 0).x0, rectOf(rig, 2).x0);
    EXPECT_NEAR(rectOf(rig, 1).x1 + 8, rectOf(rig, 2).x0, 1);  // facing pages meet at the spine
    EXPECT_LT(rectOf(rig, 0).y1, rectOf(rig, 1).y0);
}

// Two-page modes need more than one column and more than one page. With one column mode 2 falls
// back to 0 and mode 3 to 1, and a document of one page is shown in mode 0 whatever was asked. The
// column count is kept as given in all these cases.
TEST_F(PageLayoutTest, LayoutModeDependsOnColumnsAndPageCount)
{
    struct Case {
        int mode, columns, pages;
        int layout, twoUp;
    };
    const Case cases[] = {
        {2, 1, 4, 0, 0}, {3, 1, 4, 1, 0}, {2, 2, 4, 2, 1}, {3, 2, 4, 3, 1}, {3, 2, 1, 0, 0},
        {1, 2, 1, 0, 0}, {9, 3, 4, 1, 0},  // an unknown mode changes only the columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "mode " << c.mode << " columns " << c.columns << " pages " << c.pages);
        ViewerRig rig(letterPages(c.pages));
        rig.viewer->SetLayoutMode(c.mode, c.columns);
        EXPECT_EQ(rig.viewer->GetLayoutMode(), c.layout);
        EXPECT_EQ(rig.viewer->GetColumnCount(), c.columns);
    }
    ViewerRig rig(letterPages(4));
    // Asking for zoom mode 7 and then switching to mode 2 with two columns leaves zoom mode 2,
    // actual size. The layout mode can therefore change the zoom mode, and a caller that wants a
    // certain zoom sets it afterwards.
    rig.viewer->SetZoomMode(7);
    rig.viewer->SetLayoutMode(2, 2);
    EXPECT_EQ(rig.viewer->GetZoomMode(), 2);
}

// A custom zoom is held between 0.08 and 64: 100 becomes 64, 0.01 becomes 0.08 and 1.5 stays. The
// mode remains 1, custom, even when the value was cut.
TEST_F(PageLayoutTest, CustomZoomIsLimited)
{
    for (auto [asked, got] : {std::pair {100.0, 64.0}, {0.01, 0.08}, {1.5, 1.5}}) {
        ViewerRig rig(letterPages(2));
        rig.viewer->SetViewSize(800, 600);
        rig.viewer->SetZoom(1, asked, -1, -1, 0);
        EXPECT_DOUBLE_EQ(rig.viewer->GetZoom(), got) << asked;
        EXPECT_EQ(rig.viewer->GetZoomMode(), 1);
    }
}

// Two letter pages side by side are 1632 pixels wide. Fit width shares out 1700 less 8 at either
// side and 8 between the pages, 1676 / 1632 or about 1.027. Fit page, mode 3, must also fit the
// height, and 984 / 1056 or about 0.932 is the smaller, so it decides.
TEST_F(PageLayoutTest, FitZoomsOfContinuousFacing)
{
    ViewerRig rig(letterPages(2));
    rig.viewer->SetViewSize(1700, 1000);
    rig.viewer->SetLayoutMode(3, 2);
    rig.viewer->GoToPage(0, 0);  // default zoom mode: fit width
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoom(), (1700.0 - 16 - 8) / 1632);
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoomForMode(4), (1700.0 - 16 - 8) / 1632);
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoomForMode(3), (1000.0 - 16) / 1056);
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoomForMode(5), (1000.0 - 16) / 1056);
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoomForMode(2), 1.0);
    // A custom zoom cannot be worked out from the window, so asking for mode 1 gives 0 and not a
    // usable zoom.
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoomForMode(1), 0.0);
}

// UserUnit multiplies the page size, so 0 leaves pages without width or height and a fit zoom
// would divide by zero. The zoom must still be a finite number within the limits, for it goes into
// every later position.
TEST_F(PageLayoutTest, FitZoomsOfEmptyPagesStayFinite)
{
    for (int mode : {3, 4, 5}) {
        SCOPED_TRACE(mode);
        ViewerRig rig({{612, 792, {}, "/UserUnit 0"}, {612, 792, {}, "/UserUnit 0"}});
        rig.viewer->SetViewSize(800, 600);
        rig.viewer->SetZoom(mode, 1.0, -1, -1, 1);
        rig.viewer->GoToPage(1, 0);
        const double z = rig.viewer->GetZoom();
        EXPECT_TRUE(std::isfinite(z));
        EXPECT_GE(z, 0.08);
        EXPECT_LE(z, 64.0);
        EXPECT_GE(rig.viewer->GetDocHeight(), 0);
    }
}

// At a quarter of its size the page is 204 by 264 in a window of 1000 by 1000. It is centred with
// (1000 - 204) / 2 = 398 at the left and (1000 - 264) / 2 = 368 at the top, and none of the three
// ways to scroll may move it.
TEST_F(PageLayoutTest, SmallContentIsCentredAndDoesNotScroll)
{
    ViewerRig rig(letterPages(1));
    rig.viewer->SetViewSize(1000, 1000);
    rig.viewer->SetZoom(1, 0.25, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    rig.viewer->SetScrollX(100);
    rig.viewer->SetScrollY(100, 1, 0);
    rig.viewer->ScrollBy(50, 50, 0);
    EXPECT_EQ(rig.viewer->GetScrollX(), 0);
    EXPECT_EQ(rig.viewer->GetScrollY(), 0);
    EXPECT_EQ(rectOf(rig, 0), (IntRect {398, 368, 602, 632}));
    EXPECT_EQ(rectOf(rig, -1), IntRect {});
}

// In single page mode a scroll that would pass the bottom is first cut short there. Only a further
// scroll from the bottom goes on to the next page, so a reader sees the end of a page before it
// changes.
TEST_F(PageLayoutTest, SinglePageFlipsOnlyAfterStoppingAtTheBottom)
{
    ViewerRig rig(letterPages(3));
    PageChanges changes;
    rig.viewer->SetEventHandler(&changes);
    rig.viewer->SetViewSize(816, 800);
    rig.viewer->SetLayoutMode(0, 1);
    rig.viewer->SetZoom(2, 1.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    ASSERT_EQ(rig.viewer->GetScrollY(), 0);

    // The page with its gaps is 1072 high and the window 800, which leaves 272 to scroll. The 300
    // asked for stops there and no page change is reported.
    rig.viewer->ScrollBy(0, 300, 0);
    EXPECT_EQ(
        rig.viewer->GetScrollY(), 1056 + 16 - 800);  // the page's bottom at the window's bottom
    EXPECT_TRUE(changes.pages.empty());

    rig.viewer->ScrollBy(0, 100, 0);
    // The handler hears of the new page at once, before the viewer's own current page has changed.
    // Code that runs in the handler should use the page it is given.
    EXPECT_EQ(changes.pages, std::vector<int> {1});
    EXPECT_EQ(rig.viewer->GetScrollY(), 1072);   // the next page's top at the window's top
    EXPECT_EQ(rig.viewer->GetCurrentPage(), 0);  // the viewer learns it at its next picture
    rig.viewer->GetRenderedBitmap(1);
    EXPECT_EQ(rig.viewer->GetCurrentPage(), 1);
    // Positions are counted down the whole document even in single page mode. The second page's
    // share begins at 1072, so 1100 lies in it.
    EXPECT_EQ(rig.viewer->GetPageAtPosition(1100), 1);
}

// History works like a browser's: pushing a view after going back drops the views ahead of it, and
// pushing the view that is already current adds nothing.
TEST_F(PageLayoutTest, HistoryDropsForwardEntriesAndDuplicates)
{
    ViewerRig rig(letterPages(3));
    rig.viewer->SetViewSize(800, 600);
    rig.viewer->SetZoom(2, 1.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    CPDE_ViewerPageLayout* layout = layoutOf(rig);

    rig.viewer->PushViewHistory();  // A
    rig.viewer->PushViewHistory();  // the same view again
    EXPECT_EQ(layout->HistorySize(), 1);
    rig.viewer->ScrollBy(0, 100, 0);
    rig.viewer->PushViewHistory();  // B
    rig.viewer->ScrollBy(0, 100, 0);
    rig.viewer->PushViewHistory();  // C
    EXPECT_FALSE(rig.viewer->CanGoForwardView());
    // Two steps back from C lead over B to A, the first entry, where going back ends and going
    // forward becomes possible.
    rig.viewer->GoBackView();
    rig.viewer->GoBackView();
    EXPECT_FALSE(rig.viewer->CanGoBackView());
    EXPECT_TRUE(rig.viewer->CanGoForwardView());
    EXPECT_EQ(rig.viewer->GetScrollY(), 0);
    rig.viewer->ScrollBy(0, 50, 0);
    rig.viewer->PushViewHistory();  // D

    // B and C are gone. What is left is A at scroll 0 and D at scroll 50, with the position on D.
    ASSERT_EQ(layout->HistorySize(), 2);
    EXPECT_EQ(layout->HistoryPosition(), 1);
    EXPECT_FLOAT_EQ(layout->HistoryEntry(0)->scrollY, 0);
    EXPECT_FLOAT_EQ(layout->HistoryEntry(1)->scrollY, 50);
    rig.viewer->GoBackView();
    EXPECT_EQ(rig.viewer->GetScrollY(), 0);
    rig.viewer->GoForwardView();
    EXPECT_EQ(rig.viewer->GetScrollY(), 50);
}

// A quarter turn swaps the sides of a page, so its shown width goes from 816 to 1056. Restoring a
// state from before the turn must bring back the page sizes along with the rotation, or pages
// would be laid out with the turned sizes.
TEST_F(PageLayoutTest, RestoredStateWithAnotherRotationRecomputesPageSizes)
{
    ViewerRig rig(letterPages(2));
    rig.viewer->SetViewSize(800, 600);
    rig.viewer->SetZoom(2, 1.0, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    ViewerViewState* upright = rig.viewer->CreateViewState();
    rig.viewer->SetRotation(1);
    rig.viewer->GoToPage(0, 0);
    EXPECT_EQ(rig.page(0)->DisplayWidth(), 1056);
    EXPECT_FALSE(rig.viewer->IsSameViewState(upright, nullptr));
    rig.viewer->RestoreViewState(upright);
    EXPECT_EQ(rig.viewer->GetRotation(), 0);
    EXPECT_EQ(rig.page(0)->DisplayWidth(), 816);
    // A state from CreateViewState belongs to the caller and is given back here, after its last
    // use.
    rig.viewer->DeleteViewState(upright);
}

// A destination may change the zoom mode as well as the position, depending on its kind. The steps
// below follow each other in one viewer, so each starts from the zoom that the one before it left.
TEST_F(PageLayoutTest, DestinationsSetZoomAndPosition)
{
    ViewerRig rig(letterPages(3));
    rig.viewer->SetViewSize(800, 600);
    rig.viewer->SetZoom(1, 1.5, -1, -1, 0);
    rig.viewer->GoToPage(0, 0);
    const qx::pdfcore::Document doc = rig.provider.GetDocument();

    // FitB: the top of the page, zoom unchanged.
    rig.viewer->GoToDest(destination(doc, 2, "FitB", {}));
    EXPECT_EQ(rig.viewer->GetZoomMode(), 1);
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoom(), 1.5);
    // Adding the scroll position turns the window-relative top of the page into a position in the
    // document. The 8 is the gap that stays visible above the page.
    EXPECT_EQ(rig.viewer->GetScrollY(), rectOf(rig, 2).y0 + rig.viewer->GetScrollY() - 8);

    // XYZ with a zoom: custom mode, and the point at the window's top.
    rig.viewer->GoToDest(destination(doc, 1, "XYZ", {0, 392, 2}));
    EXPECT_EQ(rig.viewer->GetZoomMode(), 1);
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoom(), 2.0);
    // At zoom 2 a page is 2112 high, so page 1 starts at 8 + 2112 + 8 = 2128. The point at 392
    // lies 400 points below the page's top at 792, which is 1066 whole pixels, and it goes to the
    // window's very top without a gap.
    EXPECT_EQ(rig.viewer->GetScrollY(), 2128 + int((792 - 392) * 96.0f / 72.0f * 2));

    // XYZ zoom 1 is actual size; Fit is fit page.
    rig.viewer->GoToDest(destination(doc, 1, "XYZ", {0, 792, 1}));
    EXPECT_EQ(rig.viewer->GetZoomMode(), 2);
    rig.viewer->GoToDest(destination(doc, 0, "Fit", {}));
    EXPECT_EQ(rig.viewer->GetZoomMode(), 3);
    // The height decides again: 584 / 1056 is about 0.553, while the width would allow 784 / 816.
    EXPECT_DOUBLE_EQ(rig.viewer->GetZoom(), (600.0 - 16) / 1056);
}

namespace {

// One arrangement of the page view, applied the same way to each viewer compared.
struct Arrangement {
    const char* what;
    int mode, columns;  // SetLayoutMode
    // Cover and reverse are switches of 0 or 1, and rotation counts quarter turns.
    int cover, reverse, rotation;
    int zoomMode;
    // The zoom asked for. It matters for zoom mode 1; the fit modes work out their own from the
    // window.
    double zoom;
};

// Together these go through layout modes 0 to 3, with and without a cover page, reverse order, a
// third column and a turn, because each of them changes how a page number becomes a place.
const Arrangement kArrangements[] = {
    {"single page, fit page", 0, 1, 0, 0, 0, 3, 1.0},
    {"continuous, fit width", 1, 1, 0, 0, 0, 4, 1.0},
    {"continuous, 30%", 1, 1, 0, 0, 0, 1, 0.3},
    {"two-up", 2, 2, 0, 0, 0, 3, 1.0},
    {"two-up, cover page", 2, 2, 1, 0, 0, 2, 1.0},
    {"facing, cover page, reverse", 3, 2, 1, 1, 0, 4, 1.0},
    {"facing, three columns", 3, 3, 0, 0, 0, 1, 0.5},
    {"continuous, reverse, a quarter turn", 1, 1, 0, 1, 1, 5, 1.0},
};

// SetZoom comes last because setting the layout mode can change the zoom mode. In another order a
// viewer might not end up with the arrangement's zoom.
void arrange(CPDE_ViewerImpl* v, const Arrangement& a)
{
    v->SetViewSize(1200, 900);
    v->SetLayoutMode(a.mode, a.columns);
    v->SetCoverPage(a.cover);
    v->SetReverseOrder(a.reverse);
    if (a.rotation)
        v->SetRotation(a.rotation);
    v->SetZoom(a.zoomMode, a.zoom, -1, -1, 1);
}

// What a person sees of the layout: extents, scroll position, every page's place and cell,
// the current page and the pages drawn.
std::vector<int> viewOf(CPDE_ViewerImpl* v)
{
    std::vector<int> out {v->GetDocWidth(), v->GetDocHeight(), v->GetScrollX(), v->GetScrollY()};
    // A picture has to be drawn before the current page and the visible pages are read, since the
    // viewer takes these up when it draws.
    v->GetRenderedBitmap(1);
    out.push_back(v->GetCurrentPage());
    for (int i = 0; i < v->GetPageCount(); ++i) {
        IntRect r, c;
        v->Layout()->GetPageViewRect(r, i);
        v->Layout()->GetPageCellRect(c, i);
        // Looks for a record without making one. A page that has none counts as not drawn.
        CPDE_ToRenderPageImpl* rec = v->ExistingRecord(i);
        out.insert(out.end(),
            {r.x0, r.y0, r.x1, r.y1, c.x0, c.y0, c.x1, c.y1, rec && rec->IsVisible() ? 1 : 0});
    }
    // Samples the lookup from a position back to a page, at the top and at three places further
    // down.
    for (int y : {0, 500, 1500, 5000})
        out.push_back(v->GetPageAtPosition(y));
    return out;
}

}  // namespace

// The nine pages really have one size, so a viewer that places them by calculation from page 1
// must agree in every number with one that has read each page.
TEST_F(PageLayoutTest, PagesOfOneSizeArePlacedAsWhenEachPageIsMeasured)
{
    // Page 1's size for every page (a long document's start) against each page read.
    for (const Arrangement& a : kArrangements) {
        SCOPED_TRACE(a.what);
        ViewerRig measured(letterPages(9));
        // The extra arguments make this viewer start with page 1's size for all pages.
        ViewerRig uniform(letterPages(9), 0, 1, 1);
        for (auto* v : {measured.viewer.get(), uniform.viewer.get()})
            arrange(v, a);
        for (int page : {0, 4, 8}) {
            SCOPED_TRACE(page);
            measured.viewer->GoToPage(page, 0);
            uniform.viewer->GoToPage(page, 0);
            EXPECT_EQ(viewOf(uniform.viewer.get()), viewOf(measured.viewer.get()));
            // Scrolling takes both viewers away from the exact start of a page, where rounding or
            // a page flip could make them differ.
            for (auto* v : {measured.viewer.get(), uniform.viewer.get()})
                v->ScrollBy(0, 700, 0);
            EXPECT_EQ(viewOf(uniform.viewer.get()), viewOf(measured.viewer.get()));
        }
        // The last page, then back to the first by scrolling up.
        for (auto* v : {measured.viewer.get(), uniform.viewer.get()}) {
            v->GoToPage(8, 0);
            // Far more than the height of nine pages in these arrangements, so the scroll is cut
            // off at the end. The next call then goes back up to the start.
            v->ScrollBy(0, 1 << 20, 0);
            v->SetScrollY(0, 1, 0);
        }
        EXPECT_EQ(viewOf(uniform.viewer.get()), viewOf(measured.viewer.get()));
    }
}

// Pages of five sizes, among them a landscape and a very small one, so a place worked out from
// page 1's size would show up as wrong.
TEST_F(PageLayoutTest, MixedPageSizesArePlacedByTheirOwnSizes)
{
    // Sizes in points; at 96 dpi and zoom 1 a page is 4/3 as many pixels.
    const std::vector<PageSpec> pages {{612, 792, {}, {}}, {300, 450, {}, {}}, {792, 612, {}, {}},
        {612, 1008, {}, {}}, {150, 150, {}, {}}};
    // Cuts off fractions in the same way as the layout: 792 points become 1056 pixels and 1008
    // become 1344.
    auto px = [](float pt) { return int(pt * 96.0f / 72.0f); };
    struct Case {
        const char* what;
        int mode, columns;
        std::vector<int> rowOfPage;
    };
    const Case cases[] = {
        {"continuous", 1, 1, {0, 1, 2, 3, 4}},
        {"facing", 3, 2, {0, 0, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read page by page, or first given page 1's size and then measured.
        ViewerRig measured(pages);
        ViewerRig later(pages, 0, 1, 1);
        // The sizes are measured first and the pages reloaded afterwards, so that the reload lays
        // them out by the new sizes.
        later.viewer->RecalcPageSizes();
        later.viewer->ReloadPages(0);
        for (auto* v : {measured.viewer.get(), later.viewer.get()}) {
            v->SetViewSize(1800, 900);
            v->SetLayoutMode(c.mode, c.columns);
            v->SetZoom(2, 1.0, -1, -1, 0);
            v->GoToPage(0, 0);
        }
        EXPECT_EQ(viewOf(later.viewer.get()), viewOf(measured.viewer.get()));
        // Each row as tall as its tallest page, shorter pages centred in it; rows 8 px apart.
        std::vector<int> rowHeight(3, 0);
        for (size_t i = 0; i < pages.size(); ++i)
            rowHeight[size_t(c.rowOfPage[i])] =
                std::max(rowHeight[size_t(c.rowOfPage[i])], px(pages[i].height));
        int top = 8;
        for (int row = 0; row < int(rowHeight.size()); ++row) {
            for (size_t i = 0; i < pages.size(); ++i) {
                if (c.rowOfPage[i] != row)
                    continue;
                SCOPED_TRACE(testing::Message() << "page " << i);
                const IntRect r = rectOf(measured, int(i));
                EXPECT_EQ(r.height(), px(pages[i].height));
                EXPECT_EQ(r.width(), px(pages[i].width));
                // The view is at scroll 0, so window and document positions agree. In the facing
                // case page 1 is 600 high in a row of 1056, which puts its middle at 8 + 528 = 536
                // and its top at 236. The tolerance of 1 allows for halving odd numbers.
                EXPECT_NEAR(r.y0 + r.height() / 2.0, top + rowHeight[size_t(row)] / 2.0, 1);
            }
            // In the facing case the second row starts at 8 + 1056 + 8 = 1072 and the third at
            // 1072 + 1344 + 8 = 2424.
            top += rowHeight[size_t(row)] + 8;
            if (c.columns == 1 && row == 4)
                break;
        }
        if (c.columns == 1) {
            // One column as wide as the widest page: every page centred on it.
            for (int i = 1; i < 5; ++i)
                EXPECT_NEAR(rectOf(measured, i).x0 + rectOf(measured, i).width() / 2.0,
                    rectOf(measured, 0).x0 + rectOf(measured, 0).width() / 2.0, 1);
        } else {
            // Facing pages meet at the spine.
            EXPECT_NEAR(rectOf(measured, 0).x1 + 8, rectOf(measured, 1).x0, 1);
            // Narrow pages are not centred in their columns here. They are pushed toward the
            // spine, so the gap between the two stays 8 whatever their widths.
            EXPECT_NEAR(rectOf(measured, 2).x1 + 8, rectOf(measured, 3).x0, 1);
        }
    }
}

// Work and memory must depend on the size of the window and not on the length of the document,
// also after jumps to the middle and the end.
TEST_F(PageLayoutTest, ALongDocumentMakesRecordsOnlyForThePagesInSight)
{
    // 3000 pages of page 1's size: the first picture and a jump to the end touch only the
    // pages shown, and the pages drawn are those whose place meets the window.
    ViewerRig rig(letterPages(3000), 0, 1, 400);
    CPDE_ViewerImpl* v = rig.viewer.get();
    v->SetViewSize(1200, 900);
    v->SetLayoutMode(3, 2);
    v->SetZoom(1, 0.25, -1, -1, 0);
    for (int page : {0, 1777, 2999}) {
        SCOPED_TRACE(page);
        v->GoToPage(page, 0);
        v->GetRenderedBitmap(1);
        rig.finish();
        const IntRect client {0, 0, 1200, 900};
        int shown = 0;
        for (int i = 0; i < v->GetPageCount(); ++i) {
            IntRect r;
            v->Layout()->GetPageViewRect(r, i);
            // The expected answer comes from the page's rectangle alone, so the records are
            // checked against the layout and not against themselves.
            const bool inSight = !r.intersected(client).isEmpty();
            // Asking for existing records matters here: making one for each of the 3000 pages in
            // this loop would spoil the count below.
            CPDE_ToRenderPageImpl* rec = v->ExistingRecord(i);
            EXPECT_EQ(rec && rec->IsVisible(), inSight) << "page " << i;
            shown += inSight ? 1 : 0;
        }
        // At a quarter size a row takes 264 + 8 = 272 pixels, so a window 900 high shows several
        // rows of two pages.
        EXPECT_GT(shown, 4);
        EXPECT_LT(v->RecordedPages().size(), 80u);
    }
}

// A document may be shown before its page sizes are known and corrected later. If the guess was
// right nothing may move, and if it was wrong the result must equal that of a viewer that knew the
// sizes from the start.
TEST_F(PageLayoutTest, TheSizePassKeepsPagesOfPageOnesSizeInPlaceAndPlacesOthersByTheirOwn)
{
    // 600 pages shown at page 1's size until the pass in slices has read them all, as a long
    // document opens; the records made are those of the pages in sight, before and after.
    std::vector<PageSpec> mixed = letterPages(600);
    // Smaller pages near the start, at the place being viewed and at the very end, plus a
    // landscape page beyond the view. Page 3 alone pulls those below it up by 528 - 300 = 228
    // pixels at half size.
    for (int i : {3, 250, 251, 599})
        mixed[size_t(i)] = PageSpec {300, 450, {}, {}};
    mixed[400] = PageSpec {792, 612, {}, {}};
    struct Case {
        const char* what;
        std::vector<PageSpec> pages;
        bool changes;
    };
    const Case cases[] = {
        {"one size", letterPages(600), false},
        {"mixed sizes", mixed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig measured(c.pages);
        ViewerRig later(c.pages, 0, 1, 400);
        for (auto* v : {measured.viewer.get(), later.viewer.get()}) {
            v->SetViewSize(1200, 900);
            v->SetZoom(1, 0.5, -1, -1, 0);
            v->GoToPage(250, 0);
        }
        CPDE_ViewerImpl* v = later.viewer.get();
        const std::vector<int> before = viewOf(v);
        // Starts at 1 because the call that finishes the pass returns true and ends the loop
        // without being counted. The limit of 100 keeps a pass that never finishes from hanging
        // the test.
        int slices = 1;
        while (!v->RecalcPageSizesFor(0) && slices < 100)
            ++slices;
        // The 600 pages take ten calls, 60 pages a call on average, so the pass really works in
        // slices and not in one go.
        EXPECT_EQ(slices, 10);
        EXPECT_EQ(v->PageSizesChanged() != 0, c.changes);
        // Pages of page 1's size stay where they were; others are laid out again, as the window
        // does when told, by their own sizes.
        if (v->PageSizesChanged()) {
            v->ReloadPages(0);
            v->GoToPage(250, 0);
        } else {
            // The list from before the pass includes the scroll position, so this also shows that
            // the view did not jump.
            EXPECT_EQ(viewOf(v), before);
        }
        EXPECT_EQ(viewOf(v), viewOf(measured.viewer.get()));
        for (int page : {3, 250, 400, 599}) {
            SCOPED_TRACE(page);
            const IntRect r = rectOf(later, page);
            // At half size a letter page is 408 by 528 and the smaller ones 200 by 300, with
            // fractions cut off.
            EXPECT_EQ(r.width(), int(c.pages[size_t(page)].width * 96 / 72 * 0.5f));
            EXPECT_EQ(r.height(), int(c.pages[size_t(page)].height * 96 / 72 * 0.5f));
        }
        // Reading 600 sizes must not leave a record behind for each page. The count stays near
        // that of the pages in sight.
        EXPECT_LT(v->RecordedPages().size(), 40u);
        // A second pass finds the sizes as they are.
        while (!v->RecalcPageSizesFor(0))
            ;
        // The answer is about the latest pass. It is false now even for the mixed document, so a
        // window that asks again does not lay out its pages for nothing.
        EXPECT_FALSE(v->PageSizesChanged());
    }
}
