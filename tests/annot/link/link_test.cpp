// The link object (named destinations, highlight mode, appearance), the geometry helpers, the
// handler's hit test and mode, the filler's release, the designer's handles and resizing and the
// undo items, on links of real documents seen through a page view of scale 1.
#include "../../common/undo_steps.h"
#include "../annot_fixture.h"

#include "annot/link/link_annot.h"
#include "annot/link/link_geometry.h"
#include "annot/link/link_handler.h"
#include "annot/link/link_module.h"
#include "annot/link/link_undo.h"
#include "editing/undo.h"
#include "editing/undo_module.h"
#include "host/tool.h"
#include "platform/web_address.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QUrl>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

// Page space to device pixels at scale 1 on a 792 point high page.
class FlipDocView : public IPDE_DocView {
public:
    // Records a view that could be passed as numbers. GoToDest records whole arrays instead, so a
    // test can see which of the two ways the filler took.
    BOOL GoToView(const PDE_ViewDest& dest) override
    {
        ++calls;
        last = dest;
        return 1;
    }
    void GoToDest(const qx::pdfcore::Object& dest) override { arrays.push_back(dest); }
    int calls = 0;
    PDE_ViewDest last;
    std::vector<qx::pdfcore::Object> arrays;
};

// A page view without a window. x is the same on both sides and y is turned over: device y = 792 -
// page y. The page rectangle [100 642 200 692] is therefore (100, 100, 200, 150) on the device.
class FlipPageView : public IPDE_PageView {
public:
    explicit FlipPageView(IPDE_PEPage* page)
        : m_page(page)
    {}
    IPDE_PEPage* GetPage() override { return m_page; }
    BOOL GetDisplayMatrix(Matrix& out) override
    {
        out = {1, 0, 0, -1, 0, 792};
        return 1;
    }
    void DeviceRectToPage(int l, int t, int r, int b, Rect& out) override
    {
        // The device bottom gives the lower page edge: b = 150 gives 642 and t = 100 gives 692.
        // Swapping the two would make y0 larger than y1.
        out = {float(l), 792.0f - float(b), float(r), 792.0f - float(t)};
    }
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = float(x);
        *py = 792.0f - float(y);
    }
    // The upper page edge y1 becomes the device top. The casts cut off fractions, so the tests use
    // whole numbers.
    BOOL PageRectToDevice(Rect r, IntRect* out) override
    {
        *out = {int(r.x0), int(792 - r.y1), int(r.x1), int(792 - r.y0)};
        return 1;
    }
    void PagePointToDevice(float x, float y, int* dx, int* dy) override
    {
        *dx = int(x);
        *dy = int(792 - y);
    }
    IntRect& GetPageRect(IntRect& out) override
    {
        out = {0, 0, 612, 792};
        return out;
    }
    IPDE_DocView* GetDocView() override { return &docView; }
    FlipDocView docView;

private:
    IPDE_PEPage* m_page;
};

// The handler picks its mode by the name of the current tool, so a tool with nothing but a name is
// enough.
class NamedTool : public IPDE_Tool {
public:
    explicit NamedTool(QByteArray name)
        : m_name(std::move(name))
    {}
    QByteArray GetName() override { return m_name; }

private:
    QByteArray m_name;
};

// Replaces the keyboard query with a flag, so the squared drags do not depend on a key being held.
class ShiftDesigner : public CPDE_LinkAnnotDesigner {
public:
    using CPDE_LinkAnnotDesigner::CPDE_LinkAnnotDesigner;
    bool shift = false;

protected:
    bool IsShiftDown() override { return shift; }
};

// A link at device (100, 100, 200, 150) under the page view.
const std::string kDeviceLink = "<< /Type /Annot /Subtype /Link /Rect [100 642 200 692] >>";

class LinkTest : public AnnotTestBase {
protected:
    void addModules() override
    {
        // The undo module is registered along with the link module because the tests fetch the
        // undo interface from this app.
        app->SetModuleFactory(qx::host::kRowUndo, &CreateUndoModule);
        app->SetModuleFactory(qx::host::kRowLinkAnnot, &CreateLinkAnnotModule);
    }
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        // Fixes 96 pixels to the inch, so 16 pixels are 12 points on any machine. The setting is
        // shared beyond this test, so the former function is kept and put back in TearDown.
        previous = SetLinkScreenResolution([] { return QPointF(96, 96); });
    }
    void TearDown() override
    {
        SetLinkScreenResolution(previous);
        AnnotTestBase::TearDown();
    }
    CPDE_LinkAnnot* link(int index = 0, int pageIndex = 0)
    {
        // Gives null if the annotation at that index is not a link.
        return dynamic_cast<CPDE_LinkAnnot*>(annot(index, pageIndex));
    }
    CPDE_LinkAnnotHandler* handler()
    {
        auto* module = dynamic_cast<CPDE_LinkAnnotModule*>(app->GetModuleByName("LinkAnnot"));
        return module ? module->GetLinkHandler() : nullptr;
    }
    QByteArray appearance(CPDE_Annot* annot)
    {
        return annot->GetAnnotDict().get("AP").get("N").readDecoded();
    }
    LinkScreenResolution previous;
    // Outlive the host's teardown, which releases its tools.
    NamedTool hand {"Hand"}, annotTool {"Annot"}, quadTool {"Quadrilateral Link Tool"};
};

TEST_F(LinkTest, NamedDestinationsFollowTheTreeAndItsLimits)
{
    EXPECT_LT(CompareNameTreeKeys("ab", "abc"), 0);
    EXPECT_GT(CompareNameTreeKeys("b", "abc"), 0);
    // 0xE9 is 233 and lies above 'z', which is 122. Compared as signed characters it would be
    // negative and sort first.
    EXPECT_GT(CompareNameTreeKeys("\xe9", "z"), 0) << "bytes compare unsigned";
    // The child with (m) to (p) stands before the one with (a) to (c), so the lookup has to go by
    // the limits and not by the order of the children.
    open({pageWithAnnots("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest (b) >>"),
             pageWithAnnots("")},
        "/Names << /Dests << /Kids [ << /Limits [(m) (p)] /Names [(n) [1 /Fit]] >> "
        "<< /Limits [(a) (c)] /Names [(ab) [3 /Fit] (b) << /D [2 /FitH 5] >>] >> ] >> >>");
    const qx::pdfcore::Document* pdf = doc()->GetPDFDocument();
    const struct {
        const char* name;
        int page;  // -1: not found
    } cases[] = {{"n", 1}, {"ab", 3}, {"abc", -1}, {"c", -1}, {"z", -1}};
    // "abc" lies within (a) to (c) but has no entry, "c" equals a limit without being a key, and
    // "z" is outside both ranges. Each must give null.
    for (const auto& c : cases) {
        const Object found = CPDE_LinkAnnot::FindNamedDest(pdf, "Dests", c.name);
        if (c.page < 0) {
            EXPECT_TRUE(found.isNull()) << c.name;
        } else {
            ASSERT_TRUE(found.isArray()) << c.name;
            EXPECT_EQ(found.at(0).toInt(), c.page) << c.name;
        }
    }
    EXPECT_TRUE(CPDE_LinkAnnot::FindNamedDest(pdf, "Dests", "").isNull());
    // A dictionary value gives its D array.
    const Object dest = link()->GetDestArray();
    ASSERT_TRUE(dest.isArray());
    // The link's (b) maps to a dictionary whose "D" begins with page 2.
    EXPECT_EQ(dest.at(0).toInt(), 2);
    std::vector<QString> names;
    EXPECT_EQ(CPDE_LinkAnnot::CollectNamedDests(pdf, "Dests", names), 1);
    // The names come in tree order, so n stands before ab and the list is not sorted.
    EXPECT_EQ(names, (std::vector<QString> {"n", "ab", "b"}));
}

TEST_F(LinkTest, AnOldCatalogDestsResolvesButListsNothing)
{
    // The destination is a name object, which is looked up in the catalog's own "Dests"
    // dictionary. Collecting reads the name tree, and there is none here.
    open({pageWithAnnots("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest /old >>")},
        "/Dests << /old [0 /XYZ 1 2 3] >>");
    const Object dest = link()->GetDestArray();
    ASSERT_TRUE(dest.isArray());
    EXPECT_TRUE(dest.at(1).isName("XYZ"));
    std::vector<QString> names;
    CPDE_LinkAnnot::CollectNamedDests(doc()->GetPDFDocument(), "Dests", names);
    EXPECT_TRUE(names.empty());
}

TEST_F(LinkTest, HighlightModeAndQuadrilaterals)
{
    open({pageWithAnnots("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >> "
                         "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /H /P /QuadPoints "
                         "[0 0 1 0 1 1 0 1 5 5 6 5 6 6 5 6] /Rotate -450 >>")});
    // A link without "H" reports 0, while "P" is mode 3.
    EXPECT_EQ(link(0)->GetHighlightMode(), 0);
    EXPECT_EQ(link(1)->GetHighlightMode(), 3);
    // 7 is outside the range of modes, so the call leaves the "P" that was there.
    link(1)->SetHighlightMode(7);
    EXPECT_TRUE(link(1)->GetAnnotDict().get("H").isName("P"));
    link(1)->SetHighlightMode(1);
    EXPECT_EQ(link(1)->GetHighlightMode(), 1);
    EXPECT_EQ(link(1)->HasSingleQuad(), 0) << "16 numbers are drawn as a rectangle";
    // -450 is reduced by one full turn and keeps its sign, giving -90 and not 270.
    EXPECT_EQ(link(1)->GetRotation(), -90);
    link(0)->SetQuadPoints({{10, 20}, {40, 20}, {40, 5}, {10, 5}});
    EXPECT_EQ(link(0)->HasSingleQuad(), 1);
    // Setting the points also moves "Rect" to their bounds: x from 10 to 40 and y from 5 to 20.
    const Rect r = link(0)->GetRect();
    EXPECT_FLOAT_EQ(r.x0, 10);
    EXPECT_FLOAT_EQ(r.y0, 5);
    EXPECT_FLOAT_EQ(r.x1, 40);
    EXPECT_FLOAT_EQ(r.y1, 20);
}

TEST_F(LinkTest, AppearanceContentFollowsTheBorder)
{
    open({pageWithAnnots(
        "<< /Type /Annot /Subtype /Link /Rect [10 20 110 70] /Border [0 0 1 [5 2]] >> "
        "<< /Type /Annot /Subtype /Link /Rect [10 20 110 70] /Border [0 0 1 [5 2]] "
        "/QuadPoints [10 70 110 70 110 20 10 20] >> "
        "<< /Type /Annot /Subtype /Link /Rect [10 20 110 70] /Border [0 0 0] >> "
        "<< /Type /Annot /Subtype /Link /Rect [10 20 110 70] /BS << /S /U /W 1 >> /Rotate 45 >> "
        "<< /Type /Annot /Subtype /Link /Rect [10 20 110 70] /BS << /S /U /W 2 >> /Rotate 90 >> "
        "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Border [0 0 1] /C [1 0 0] "
        "/QuadPoints [100 104 104 104 104 100 100 100] >>")});
    const struct {
        int index;
        const char* expected;
    } cases[] = {
        {0, "0 J\n0 j\n[3 2] 0 d\n10 20 100 50 re S\n"},
        {1, "[5 2] 0 d\n10 70 m\n110 70 l\n110 20 l\n10 20 l\nh\nS\n"},
        {3, "0 0 m\n0 0 l\nS\n"},
        {4, "2 w\n0 J\n0 j\n110 20 m\n110 70 l\nS\n"},
        {5, "q\n1 0 0 RG\n1 w\n"},
    };
    for (const auto& c : cases) {
        link(c.index)->ResetAppearance();
        EXPECT_TRUE(appearance(link(c.index)).contains(c.expected))
            << c.index << ": " << appearance(link(c.index)).toStdString();
    }
    // Width 0: an empty stream whose box is the rectangle grown by 1.
    link(2)->ResetAppearance();
    EXPECT_TRUE(appearance(link(2)).isEmpty());
    const Object bbox = link(2)->GetAnnotDict().get("AP").get("N").get("BBox");
    // 10 - 1 = 9 at the left and 70 + 1 = 71 at the top.
    EXPECT_EQ(bbox.at(0).toReal(), 9);
    EXPECT_EQ(bbox.at(3).toReal(), 71);
    // The dash of the border style became [3].
    EXPECT_EQ(link(0)->GetAnnotDict().get("BS").get("D").at(0).toInt(), 3);
    // A quadrilateral under 16 pixels grows around its centre to 12 points.
    const Rect grown = link(5)->GetRect();
    // The points span 100 to 104, with the centre at 102. Sixteen pixels are 12 points at 96 to
    // the inch, so 6 are added on either side: 96 to 108.
    EXPECT_FLOAT_EQ(grown.x0, 96);
    EXPECT_FLOAT_EQ(grown.x1, 108);
    EXPECT_FLOAT_EQ(grown.y0, 96);
    EXPECT_FLOAT_EQ(grown.y1, 108);
}

TEST(LinkGeometry, ConversionsAndPointTests)
{
    // This test runs without the fixture, so it sets the resolution itself and has to put the
    // former one back.
    LinkScreenResolution previous = SetLinkScreenResolution([] { return QPointF(96, 96); });
    float points = 0;
    PixelsToPoints(16, &points, kPointUnit);
    EXPECT_NEAR(points, 12, 1e-4);
    SetLinkScreenResolution([] { return QPointF(120, 96); });
    float x = 0, y = 0;
    PixelsToPointsXY(16, 16, &x, &y, kPointUnit);
    // 16 * 72 / 120 = 9.6 across and 16 * 72 / 96 = 12 down.
    EXPECT_NEAR(x, 9.6, 1e-4);
    EXPECT_NEAR(y, 12, 1e-4);
    PixelsToPoints(16, &points, kPointUnit);
    EXPECT_NEAR(points, 9.6, 1e-4) << "the larger resolution";
    SetLinkScreenResolution(previous);

    const std::vector<QPointF> square {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(IsPointInPolygon(0.5f, 0.5f, square), 1);
    EXPECT_EQ(IsPointInPolygon(1.5f, 0.5f, square), 0);
    // Two points enclose no area, so nothing is inside them.
    EXPECT_EQ(IsPointInPolygon(0.5f, 0.5f, {{0, 0}, {1, 1}}), 0);
    EXPECT_NEAR(PointToLineDistance(3, 3, 0, 0, 1, 1), 0, 1e-5);
    // A vertical line has no slope to divide by; the distance is 5 - 1 = 4.
    EXPECT_NEAR(PointToLineDistance(5, 2, 1, 0, 1, 9), 4, 1e-5);
    // Both ends coincide, so the distance to that point is taken: 3 and 4 give 5.
    EXPECT_NEAR(PointToLineDistance(3, 4, 0, 0, 0, 0), 5, 1e-5);
    EXPECT_EQ(IsPointInFloatRect(1, 1, 0, 1, 0, 1), 1);
    Rect out;
    // Across, 0 + 6 and 10 - 6 cross over, and the result is put in order as 4 to 6. The negative
    // amount down the page enlarges the rectangle, to -2 at the lower edge.
    DeflatePageRect(&out, 0, 10, 0, 10, 6, -2);
    EXPECT_FLOAT_EQ(out.x0, 4);
    EXPECT_FLOAT_EQ(out.x1, 6);
    EXPECT_FLOAT_EQ(out.y0, -2);
    IntRect clamped;
    // Without a page view there is nothing to clamp to, so -5 stays.
    ClampRectToPageView(&clamped, nullptr, -5, -5, 900, 900);
    EXPECT_EQ(clamped.x0, -5);
    EXPECT_NEAR(VectorAngleCosine({1, 0}, {0, 2}), 0, 1e-6);
}

TEST_F(LinkTest, HandlerHitsWithAMarginAndFollowsTheTool)
{
    open({pageWithAnnots(kDeviceLink)});
    CPDE_LinkAnnotHandler* h = handler();
    ASSERT_NE(h, nullptr);
    FlipPageView pv(page());
    // The link starts at x = 100. A point 4 pixels outside still hits and one 6 pixels outside
    // does not; the next pair checks the same below the bottom edge at 150.
    EXPECT_EQ(h->HitTest(&pv, link(), {96, 125}), 1);
    EXPECT_EQ(h->HitTest(&pv, link(), {94, 125}), 0);
    EXPECT_EQ(h->HitTest(&pv, link(), {150, 154}), 1);
    EXPECT_EQ(h->HitTest(&pv, link(), {150, 156}), 0);

    app->RegisterTool(&hand);
    app->RegisterTool(&annotTool);
    app->RegisterTool(&quadTool);
    EXPECT_EQ(h->IsEditMode(), 0) << "no tool: the filler";
    app->SetCurrentToolByName("Hand", 0);
    EXPECT_EQ(h->IsEditMode(), 0);
    // The same corner is no handle under the "Hand" tool and gives 2 under "Annot", so handles
    // exist in edit mode alone.
    EXPECT_EQ(h->GetDragHandleAt(&pv, link(), {100, 100}), 0);
    app->SetCurrentToolByName("Annot", 0);
    EXPECT_EQ(h->IsEditMode(), 1);
    EXPECT_EQ(h->GetDragHandleAt(&pv, link(), {100, 100}), 2);
    app->SetCurrentToolByName("Quadrilateral Link Tool", 0);
    EXPECT_EQ(h->IsEditMode(), 1);
    EXPECT_EQ(h->GetName(), QByteArray("LinkAnnotHandler"));
    QString title;
    EXPECT_EQ(*h->GetPropertiesTitle(&title, {}), QStringLiteral("Link Properties"));
    EXPECT_EQ(h->CanModify(nullptr, {}), 0);
}

TEST_F(LinkTest, TheFillerRunsTheActionBeforeTheDestination)
{
    open({pageWithAnnots(
              "<< /Type /Annot /Subtype /Link /Rect [100 642 200 692] /Dest [1 /XYZ null null 2] "
              "/A << /S /URI /URI (https://example.com/a) >> >> "
              "<< /Type /Annot /Subtype /Link /Rect [100 542 200 592] /H /I "
              "/Dest [1 /XYZ 0 500 0] >> "
              "<< /Type /Annot /Subtype /Link /Rect [100 442 200 492] "
              "/Dest [1 /XYZ null null null] >>"),
        pageWithAnnots("")});
    QList<QUrl> opened;
    // Catches the address that would otherwise go to the system's browser. The lambda refers to
    // the list above, which therefore has to be declared first.
    qx::platform::ScopedUrlOpener opener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    CPDE_LinkAnnotFiller filler(app.get());
    FlipPageView pv(page());
    // The press only notes that a click has begun; the action or the destination runs on release.
    filler.OnLButtonDown(&pv, link(0), 1, {150, 125});
    EXPECT_EQ(filler.IsPressed(), 1);
    filler.OnLButtonUp(&pv, link(0), 0, {150, 125});
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(pv.docView.calls, 0) << "only the action";

    filler.OnLButtonDown(&pv, link(1), 1, {150, 225});
    filler.OnLButtonUp(&pv, link(1), 0, {150, 225});
    ASSERT_EQ(pv.docView.calls, 1);
    // XYZ arrives as fit type 1 with its three operands unchanged, since none of them is null.
    EXPECT_EQ(pv.docView.last.pageIndex, 1);
    EXPECT_EQ(pv.docView.last.fitType, 1);
    EXPECT_EQ(pv.docView.last.params, (std::vector<float> {0, 500, 0}));
    EXPECT_TRUE(pv.docView.arrays.empty());

    // A null top cannot travel as a number (0 is the page's bottom edge): the array goes whole.
    filler.OnLButtonDown(&pv, link(2), 1, {150, 325});
    filler.OnLButtonUp(&pv, link(2), 0, {150, 325});
    EXPECT_EQ(pv.docView.calls, 1);
    ASSERT_EQ(pv.docView.arrays.size(), 1u);
    // Index 0 is the page and 1 the view name, so 3 is the top.
    EXPECT_TRUE(pv.docView.arrays[0].at(3).isNull());

    // A release outside the link (grown by the border width + 5) cancels the click.
    filler.OnLButtonDown(&pv, link(1), 1, {150, 225});
    // This link ends at device y = 250, and 260 lies beyond the margin.
    filler.OnLButtonUp(&pv, link(1), 0, {150, 260});
    EXPECT_EQ(pv.docView.calls, 1);
    // The cancelled release still ends the press. Otherwise the next release over the link would
    // count as a click.
    EXPECT_EQ(filler.IsPressed(), 0);
    filler.OnLButtonUp(&pv, link(1), 0, {150, 225});
    EXPECT_EQ(pv.docView.calls, 1) << "a release without a press does nothing";
}

TEST_F(LinkTest, DesignerHandlesAndShiftSquares)
{
    open({pageWithAnnots(kDeviceLink)});
    ShiftDesigner designer(app.get());
    FlipPageView pv(page());
    const struct {
        QPoint point;
        int handle;
    } handles[] = {{{96, 97}, 2}, {{150, 150}, 7}, {{150, 125}, 1}, {{205, 155}, 6},
        {{100, 125}, 9}, {{207, 125}, 1}};
    for (const auto& c : handles)
        EXPECT_EQ(designer.GetDragHandleAt(&pv, link(), c.point), c.handle)
            << c.point.x() << "," << c.point.y();

    const struct {
        int handle;
        QPoint to;
        IntRect expected;
    } drags[] = {
        {2, {80, 90}, {80, 30, 200, 150}},
        {9, {70, 125}, {70, 60, 200, 190}},
        {5, {230, 125}, {100, 93, 165, 158}},
        {6, {260, 300}, {100, 100, 260, 260}},
    };
    designer.shift = true;
    for (const auto& c : drags) {
        // A new press before each drag starts again from the link's own rectangle, so the drags do
        // not build on each other.
        designer.OnLButtonDown(&pv, link(), 1, {150, 125});
        designer.OnDragging(&pv, link(), c.handle, {}, {}, c.to, 1);
        const IntRect w = designer.GetWorkingRect();
        EXPECT_EQ(w.x0, c.expected.x0) << c.handle;
        EXPECT_EQ(w.y0, c.expected.y0) << c.handle;
        EXPECT_EQ(w.x1, c.expected.x1) << c.handle;
        EXPECT_EQ(w.y1, c.expected.y1) << c.handle;
    }
    designer.shift = false;
    designer.OnLButtonDown(&pv, link(), 1, {150, 125});
    // The left edge is pulled past the right one at 200, so the two change places.
    designer.OnDragging(&pv, link(), 2, {}, {}, {250, 90}, 1);
    EXPECT_EQ(designer.GetWorkingRect().x0, 200) << "normalised";
    EXPECT_EQ(designer.GetWorkingRect().x1, 250);
}

TEST_F(LinkTest, CommitsMakeOneUndoStepAndTinyRectanglesNone)
{
    open({pageWithAnnots(kDeviceLink +
        " << /Type /Annot /Subtype /Link /Rect [0 0 1 1] "
        "/QuadPoints [0 10 10 10 10 0 0 0] >>")});
    ShiftDesigner designer(app.get());
    FlipPageView pv(page());
    IPDE_Undo* undo = GetUndoInterface(app.get());
    ASSERT_NE(undo, nullptr);
    // The new rectangle has no width. The commit leaves both the link and the undo list as they
    // were.
    designer.CommitRect(&pv, link(), {100, 100, 200, 150}, {100, 100, 100, 150}, 1);
    EXPECT_FLOAT_EQ(link()->GetRect().x1, 200);
    EXPECT_EQ(undo->CanUndo(doc()), 0) << "under 1 point: nothing";

    designer.CommitRect(&pv, link(), {100, 100, 200, 150}, {110, 100, 240, 170}, 1);
    const Rect changed = link()->GetRect();
    EXPECT_FLOAT_EQ(changed.x0, 110);
    EXPECT_FLOAT_EQ(changed.x1, 240);
    // The device bottom of 170 becomes 792 - 170 = 622.
    EXPECT_FLOAT_EQ(changed.y0, 622);
    ASSERT_EQ(undo->CanUndo(doc()), 1);
    // Undo first keeps the rectangle of the moment as the end rectangle.
    link()->SetRect({0, 0, 50, 50});
    undo->Undo(doc());
    EXPECT_FLOAT_EQ(link()->GetRect().x1, 200);
    undo->Redo(doc());
    EXPECT_FLOAT_EQ(link()->GetRect().x1, 50);

    // Format kind 8 is refused while a quadrilateral link is selected.
    app->SetActiveDocument(doc());
    EXPECT_EQ(designer.CanApplyFormatTool(8), 1);
    doc()->AddSelectedAnnot(link(1));
    EXPECT_EQ(designer.CanApplyFormatTool(8), 0);
    EXPECT_EQ(designer.CanApplyFormatTool(4), 1);
}

TEST_F(LinkTest, DeleteLinkComesBackLastWithTheSameDictionary)
{
    // Links of real files are indirect objects: the undo step keeps the object itself.
    qx::pdfcore::OpenResult built = qx::pdfcore::Document::openMemory(qx::viewer::test::buildPdf(
        {pageWithAnnots(kDeviceLink + " << /Type /Annot /Subtype /Square /Rect [0 0 5 5] >>")}));
    ASSERT_TRUE(built.ok());
    Object annots = qx::pdfcore::pageDictionary(built.document, 0).get("Annots");
    // The link is written directly inside the array, so it is turned into an indirect object in
    // the same place. Saving and opening again then gives the test a link with an object of its
    // own.
    annots.set(0, Object::addIndirect(built.document, annots.at(0)));
    openBytes(qx::pdfcore::saveToMemory(built.document));
    CPDE_LinkAnnotHandler* h = handler();
    IPDE_Undo* undo = GetUndoInterface(app.get());
    const Object dict = link()->GetAnnotDict();
    // No document is active: the link's own document is marked modified.
    ASSERT_EQ(app->GetActiveDocument(), nullptr);
    ASSERT_EQ(doc()->IsModified(), 0);
    h->DeleteAnnot(link());
    ASSERT_EQ(page()->CountAnnots(), 1);
    EXPECT_EQ(doc()->IsModified(), 1);
    EXPECT_EQ(qx::test::nextUndoStepName(app.get(), doc()), QStringLiteral("Delete Link"));
    undo->Undo(doc());
    ASSERT_EQ(page()->CountAnnots(), 2);
    // The link was at index 0 and returns behind the square. It must be the same dictionary and
    // not a copy, so that references to it still hold.
    EXPECT_EQ(annot(1)->GetAnnotDict(), dict);
    undo->Redo(doc());
    EXPECT_EQ(page()->CountAnnots(), 1);
}

TEST_F(LinkTest, AnUnreadablePasteLeavesNoLink)
{
    open({pageWithAnnots(kDeviceLink)});
    // A stream over the inline limit travels in a file; without the file the item is unreadable.
    QByteArray noise(200000, '\0');
    // The fixed start value gives the same bytes on each run. They are varied because 200000 equal
    // bytes would shrink to almost nothing if compressed and could fall below the limit.
    quint32 seed = 1;
    for (char& c : noise)
        c = char((seed = seed * 1664525u + 1013904223u) >> 24);
    Object dict = link()->GetAnnotDict();
    const qx::pdfcore::Document pdf = dict.document();
    dict.set("Data", Object::addIndirect(pdf, Object::newStream(pdf, noise)));
    pugi::xml_node item = handler()->CopyToClipboard(link());
    ASSERT_TRUE(item);
    // An item of type 99 carries the path of the side file in its "Value".
    const pugi::xpath_node file = item.select_node("//*[@Type='99']");
    ASSERT_TRUE(file);
    // The removal must succeed, which also proves that the copy did write a file.
    ASSERT_TRUE(QFile::remove(QString::fromUtf8(file.node().attribute("Value").value())));
    IPDE_Undo* undo = GetUndoInterface(app.get());
    // The paste has to give up as a whole: no link on the page and no undo step for one that was
    // never completed.
    EXPECT_EQ(handler()->PasteFromClipboard(item, page(), {0, 0, 10, 10}), nullptr);
    EXPECT_EQ(page()->CountAnnots(), 1);
    EXPECT_EQ(undo->CanUndo(doc()), 0);
}

}  // namespace
