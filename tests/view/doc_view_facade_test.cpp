// The window-free rules of the view facades: rounding, rectangles, zoom to a rectangle, the page
// view nearest a rectangle, destinations, guides and snapshots.
#include "view/doc_view_facade.h"
#include "view/page_view_facade.h"

#include "host/registry_manager.h"
#include "pdfcore/navigation.h"
#include "pdfcore/page.h"

#include "../viewer/viewer_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

// The values follow from adding a half and dropping the fraction: 2.49 gives 2.99 and so 2, while
// -0.6 gives -0.1 and so 0, where rounding down would give -1.
TEST(PageViewMapping, RoundsHalfUpAndTowardZero)
{
    const struct {
        float v;
        int expected;
    } cases[] = {{2.5f, 3}, {2.49f, 2}, {0.5f, 1}, {-3.7f, -3}, {-0.5f, 0}, {-0.6f, 0}, {-1.6f, -1},
        {10.0f, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(qx::view::RoundToPixel(c.v), c.expected) << c.v;
}

TEST(PageViewMapping, RectanglesComeOutNormalised)
{
    // A quarter turn: device x runs against page y, device y along page x.
    const Matrix m {0, 1, -1, 0, 792, 0};
    // The matrix maps (x, y) to (792 - y, x). Page y 20.5 gives 771.5, rounded to 772, and 70.2
    // gives 721.8, rounded to 722, so the corners change places in x. Page x 10.4 and 110.6 become
    // device y 10 and 111.
    const IntRect r = qx::view::MapRectToDevice(m, Rect {10.4f, 20.5f, 110.6f, 70.2f});
    EXPECT_LT(r.x0, r.x1);
    EXPECT_LT(r.y0, r.y1);
    EXPECT_EQ(r, (IntRect {722, 10, 772, 111}));
    // The matrix leads from page to device and is applied backwards here: device y 20 and 100 give
    // page y 772 and 692, which again have to be put in order.
    const Rect back =
        qx::view::MapRectToPage(Matrix {1, 0, 0, -1, 0, 792}, IntRect {10, 20, 50, 100});
    EXPECT_EQ(back, (Rect {10, 692, 50, 772}));
}

TEST(DocViewZoomToRect, RefusesPastTheMaximumAndEmptyRectangles)
{
    const struct {
        const char* what;
        double zoom;
        IntRect rect;
        double expected;
    } cases[] = {
        {"fits the width", 1.0, {0, 0, 200, 100}, 4.0},   // 800 / 200 = 4, 600 / 100 = 6
        {"fits the height", 2.0, {0, 0, 100, 300}, 4.0},  // 600 / 300 = 2
        {"exactly 64", 2.0, {0, 0, 25, 18}, 64.0},        // 800 / 25 = 32, 600 / 18 = 33.3
        {"past 64", 4.0, {0, 0, 40, 30}, 0},              // 4 * 20 = 80
        {"zero width", 1.0, {10, 10, 10, 50}, 0},
        {"zero height", 1.0, {10, 10, 50, 10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is the current zoom times the smaller of the two ratios, and 0 stands for a
        // refusal. The height case gives 2 * min(800 / 100, 600 / 300) = 4. A product of exactly
        // 64 is still accepted.
        EXPECT_DOUBLE_EQ(qx::view::ZoomForRect(c.zoom, 800, 600, c.rect), c.expected);
    }
}

TEST(DocViewFindPageViewByRect, PicksHintContainerOrNearestCentre)
{
    // Made-up addresses that serve as identities. The search may compare them but must not
    // dereference them.
    auto* a = reinterpret_cast<IPDE_PageView*>(0x10);
    auto* b = reinterpret_cast<IPDE_PageView*>(0x20);
    auto* c = reinterpret_cast<IPDE_PageView*>(0x30);
    // Three pages in a column with gaps of 20 pixels between the cells.
    const std::vector<qx::view::PageCell> cells = {
        {a, {0, 0, 100, 100}}, {b, {0, 120, 100, 220}}, {c, {0, 240, 100, 340}}};
    // A cell that holds the point or meets the rectangle wins, with the hint preferred; otherwise
    // the nearest centre decides. At y = 110 the first two centres are both 60 away, and the later
    // of them is taken although the hint is the third page.
    const struct {
        const char* what;
        IntRect rect;
        IPDE_PageView* hint;
        IPDE_PageView* expected;
    } cases[] = {
        {"point in the hint", {50, 150, 50, 150}, b, b},
        {"point in another cell", {50, 150, 50, 150}, a, b},
        {"point nearer the second centre", {50, 115, 50, 115}, a, b},  // centres 50, 170, 290
        {"point on an exact tie takes the later", {50, 110, 50, 110}, c, b},
        {"tie between the last two", {50, 230, 50, 230}, a, c},
        {"rectangle meeting the hint", {90, 90, 10, 130}, b, b},  // swapped corners
        {"rectangle meeting only another", {10, 300, 20, 310}, a, c},
        {"rectangle in a gap, nearest centre", {10, 101, 90, 105}, c, a},
    };
    // The swapped rectangle covers y 90 to 130 once put in order, so it meets both a and b and the
    // hint settles it. The one in the gap has its centre at 103, which is 53 from a and 67 from b.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(qx::view::FindPageViewByRect(cells, k.rect, k.hint), k.expected);
    }
    // Without cells the hint is not returned either.
    EXPECT_EQ(qx::view::FindPageViewByRect({}, IntRect {1, 1, 1, 1}, a), nullptr);
}

TEST(PageViewDestinations, FitNamesAndExplicitArrays)
{
    const std::map<int, const char*> names = {{1, "XYZ"}, {2, "Fit"}, {3, "FitH"}, {4, "FitV"},
        {5, "FitR"}, {6, nullptr}, {7, "FitBH"}, {0, nullptr}};
    // Types without a name must give a null pointer; for such a type BuildExplicitDest below
    // leaves the name out of the array.
    for (const auto& [type, name] : names) {
        if (name)
            EXPECT_STREQ(qx::view::FitTypeName(type), name) << type;
        else
            EXPECT_EQ(qx::view::FitTypeName(type), nullptr) << type;
    }
    qx::viewer::test::ensureApp();
    const qx::pdfcore::Document doc = qx::viewer::test::openPdf(qx::viewer::test::letterPages(3));
    // Five entries: the page, the fit name, then left, top and zoom.
    const qx::pdfcore::Object xyz = qx::view::BuildExplicitDest(doc, 2, 1, {10, 700, 1.5f});
    ASSERT_EQ(xyz.size(), 5);
    EXPECT_EQ(qx::pdfcore::pageIndexOf(doc, xyz.at(0)), 2);
    EXPECT_TRUE(xyz.at(1).isName("XYZ"));
    EXPECT_FLOAT_EQ(float(xyz.at(4).toReal()), 1.5f);
    // A fit type without a name: the page, then the parameters.
    const qx::pdfcore::Object plain = qx::view::BuildExplicitDest(doc, 1, 6, {5, 6});
    ASSERT_EQ(plain.size(), 3);
    EXPECT_EQ(qx::pdfcore::pageIndexOf(doc, plain.at(0)), 1);
    EXPECT_FLOAT_EQ(float(plain.at(1).toReal()), 5.0f);
    // Reads the built array back through the resolver, so both sides must agree on its form.
    EXPECT_EQ(qx::pdfcore::resolveDestination(doc, xyz).pageIndex, 2);
}

TEST(PageViewGuides, SearchIsExclusiveOfHalfTheSpan)
{
    const struct {
        const char* what;
        std::vector<float> guides;
        float v;
        int expected;
    } cases[] = {
        {"inside the tolerance", {50, 101.5f, 150}, 100, 1},
        {"on the tolerance edge", {50, 102, 150}, 100, -1},
        {"nearest of two candidates", {98.5f, 99.5f, 101.8f}, 100, 1},
        {"exact match", {10, 100, 200}, 100, 1},
        {"empty", {}, 100, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 98 and 102 bound the search around 100 and are themselves outside it, so a guide at 102
        // is not found while one at 101.5 is. Of 98.5, 99.5 and 101.8 the second is nearest, 0.5
        // away.
        EXPECT_EQ(qx::view::FindGuide(c.guides, c.v, 98, 102), c.expected);
    }
    std::vector<float> guides;
    // InsertGuide keeps the list ascending and returns the index where the value landed, so the 1
    // goes in before the 5, at index 0.
    EXPECT_EQ(qx::view::InsertGuide(guides, 5), 0);
    EXPECT_EQ(qx::view::InsertGuide(guides, 1), 0);
    EXPECT_EQ(qx::view::InsertGuide(guides, 5), 2);  // after the equal one
    EXPECT_EQ(guides, (std::vector<float> {1, 5, 5}));
}

// Settings of the "SnapShot" section only.
class SnapshotSettings : public CReader_RegistryManager {
public:
    QString GetProfileString(
        const QString& section, const QString& name, const QString& def) override
    {
        if (section != "SnapShot")
            return def;
        const auto it = values.find(name);
        // A stored value is returned as it is, even when empty; def is used when the name is
        // missing.
        return it == values.end() ? def : it->second;
    }
    std::map<QString, QString> values;
};

TEST(DocViewSnapshot, FixedResolutionIgnoresTheZoom)
{
    SnapshotSettings settings;
    const struct {
        const char* what;
        QString use, dpi;
        int dpiX;
        double scale;
    } cases[] = {
        {"fixed 150", "1", "150", 150, 1.0},
        {"not fixed", "", "150", 96, 3.0},
        {"fixed without a value", "1", "", 0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.values = {{"UseFixedSnapShotDpi", c.use}, {"FixedSnapShotDpi", c.dpi}};
        // 96 by 96 is the screen resolution and 3.0 the zoom. A fixed resolution replaces the
        // first and sets the scale to 1, so the snapshot's size no longer depends on the zoom.
        const qx::view::SnapshotResolution res =
            qx::view::ReadSnapshotResolution(&settings, 96, 96, 3.0);
        EXPECT_EQ(res.dpiX, c.dpiX);
        // One setting serves both axes and the two screen values are equal, so the same number is
        // expected for each.
        EXPECT_EQ(res.dpiY, c.dpiX);
        EXPECT_DOUBLE_EQ(res.scale, c.scale);
    }

    qx::viewer::test::ensureApp();
    const qx::pdfcore::Document doc = qx::viewer::test::openPdf(qx::viewer::test::letterPages(1));
    const Rect area {72, 72, 216, 144};  // 2 x 1 inches
    // 144 points are 2 inches and 72 points are 1 inch, so 150 dots per inch give 300 by 150
    // pixels. Below, 96 at scale 2 gives 2 * 96 * 2 = 384 by 192.
    const QImage fixed = qx::view::RenderSnapshot(doc, 0, area, {150, 150, 1.0}, 0);
    EXPECT_EQ(fixed.size(), QSize(300, 150));
    EXPECT_EQ(fixed.pixel(10, 10), qRgb(255, 255, 255));
    // Screen resolution times the zoom.
    EXPECT_EQ(qx::view::RenderSnapshot(doc, 0, area, {96, 96, 2.0}, 0).size(), QSize(384, 192));
    // A quarter turn exchanges the sides.
    EXPECT_EQ(qx::view::RenderSnapshot(doc, 0, area, {150, 150, 1.0}, 1).size(), QSize(150, 300));
    EXPECT_TRUE(
        qx::view::RenderSnapshot(doc, 0, Rect {72, 72, 72, 144}, {150, 150, 1.0}, 0).isNull());
    // A resolution of 0, which the settings above give when fixed without a value, yields a null
    // image, so a caller has to check for one.
    EXPECT_TRUE(qx::view::RenderSnapshot(doc, 0, area, {0, 0, 1.0}, 0).isNull());
}

}  // namespace
