// Mouse input on annotations through a real document view: click selection rules, moves with
// Shift's axis lock and page containment, undo groups of a move, handle drags, the capture
// handler's repairs, the pointer handlers' routing, the drag marks and the page grid.
#include "view_fixture.h"

#include "annot/annot_capture.h"
#include "annot/grids.h"
#include "editing/undo.h"
#include "editing/undo_module.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "platform/messages.h"
#include "view/doc_view.h"
#include "view/doc_view_impl.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/page_wnd_input.h"
#include "view/view.h"

#include <QImage>
#include <QMainWindow>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::IntRect;
using qx::view::MK_CONTROL;
using qx::view::MK_LBUTTON;
using qx::view::MK_SHIFT;

// Takes presses, edits with the current tool, moves with handle 1 (or `handle`) and records
// what the drag ends with.
class DragHandler : public TestHandler {
public:
    // `toolSupported` makes the handler answer for the current tool. `realBoxes` makes the view
    // boxes follow the annotations, since the tests press at their centres and compare boxes after
    // a move.
    DragHandler()
        : TestHandler("Square")
    {
        toolSupported = 1;
        realBoxes = true;
    }
    BOOL OnLButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    int GetDragHandleAt(IPDE_PageView*, CPDE_Annot*, const QPoint&) override { return handle; }
    // Carries the move out: turns the new device box into page space, stores it and adds an undo
    // item. The boxes are recorded first, so `moves` holds them as they were passed in.
    void OnDragEnd(
        IPDE_PageView* pv, CPDE_Annot* annot, const IntRect& o, const IntRect& n) override
    {
        log.push_back("end");
        moves.push_back({o, n});
        qx::pdfcore::Rect r;
        pv->DeviceRectToPage(n.x0, n.y0, n.x1, n.y1, r);
        annot->SetRect(r);
        // The step points at `undone` in this handler, so the handler must outlive the undo stack.
        // It does as a fixture member, because those are destroyed after TearDown() has freed the
        // app.
        if (IPDE_Undo* undo = GetUndoInterface(app))
            undo->AddItem(annot->GetPage()->GetDocument(), new Step(&undone), kUndoDocumentStack);
    }
    void OnDragFinish(IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override
    {
        log.push_back("finish");
    }
    void OnDragRelease(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override
    {
        log.push_back("release");
    }
    void OnDragVertex(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override
    {
        log.push_back("vertex");
    }
    void MoveAnnotToPage(
        IPDE_PageView*, IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override
    {
        log.push_back("topage");
    }

    // Counts undos and restores nothing, so an annotation stays where it was moved after Undo().
    // The count tells how many items one Undo() call ran.
    struct Step : IPDE_UndoItem {
        explicit Step(int* undone)
            : undone(undone)
        {}
        void Undo() override { ++*undone; }
        void Redo() override {}
        QString& GetName(QString& out) override { return out = QStringLiteral("Step"); }
        // The end of an item's life: it is made with new and handed over, and deletes itself here.
        void Release() override { delete this; }
        int* undone;
    };
    struct Move {
        IntRect from;
        IntRect to;
    };
    IPDE_App* app = nullptr;
    // 1 moves the whole annotation; with 2 the drag ends in the vertex or release call instead.
    int handle = 1;
    int undone = 0;
    std::vector<Move> moves;
};

// The first two lie side by side with a common box of 100..400 by 600..700. The third reaches up
// to y 500, so it stays 100 points below that box although its x range falls inside it.
const std::string kSquares = "<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] >>"
                             "<< /Type /Annot /Subtype /Square /Rect [300 600 400 700] >>"
                             "<< /Type /Annot /Subtype /Square /Rect [150 400 250 500] >>";

class AnnotMouseTest : public AnnotViewTest {
protected:
    void SetUp() override
    {
        // The app is made by the base set-up, so the handler can get its pointer after that call
        // and not at construction.
        AnnotViewTest::SetUp();
        handler.app = app.get();
    }
    void show(const std::vector<PageSpec>& pages) { AnnotViewTest::show(pages, &handler); }

    IntRect box(CPDE_Annot* a, IPDE_PageView* in = nullptr)
    {
        IntRect r;
        a->GetDeviceRect(in ? in : pv, a->GetRect(), &r);
        return r;
    }
    // Middle of the box in device pixels, taken from the current rectangle, so it follows an
    // annotation that an earlier drag has moved.
    QPoint centre(CPDE_Annot* a)
    {
        return {(box(a).x0 + box(a).x1) / 2, (box(a).y0 + box(a).y1) / 2};
    }

    // The press carries MK_LBUTTON and the release does not, as mouse messages report the buttons
    // held after the event. If the press is declined, ASSERT returns before a release is sent.
    void click(CPDE_Annot* a, unsigned flags)
    {
        const QPoint at = centre(a);
        ASSERT_TRUE(mgr->OnLButtonDown(pv, a, MK_LBUTTON | flags, at));
        mgr->OnLButtonUp(pv, a, flags, at);
    }
    // Press, two moves and a release. The value {-1, -1} for `releaseBy` means "release where the
    // drag ended", so that offset itself cannot be asked for; {0, 0} brings the pointer back to
    // the press point after a real move.
    void drag(CPDE_Annot* a, QPoint by, unsigned flags = 0, QPoint releaseBy = {-1, -1})
    {
        const QPoint at = centre(a);
        ASSERT_TRUE(mgr->OnLButtonDown(pv, a, MK_LBUTTON | flags, at));
        mgr->OnMouseMove(pv, a, MK_LBUTTON | flags, at + QPoint(2, 2));
        mgr->OnMouseMove(pv, a, MK_LBUTTON | flags, at + by);
        mgr->OnLButtonUp(pv, a, flags, at + (releaseBy == QPoint(-1, -1) ? by : releaseBy));
    }
    std::vector<CPDE_Annot*> selection()
    {
        std::vector<CPDE_Annot*> out;
        for (int i = 0; i < doc()->CountSelectedAnnots(); ++i)
            out.push_back(dynamic_cast<CPDE_Annot*>(doc()->GetSelectedAnnot(i)));
        return out;
    }

    DragHandler handler;
};

TEST_F(AnnotMouseTest, ClicksSelectControlTogglesShiftExtends)
{
    show({pageWithAnnots(kSquares)});
    CPDE_Annot* a = annot(0);
    CPDE_Annot* b = annot(1);
    CPDE_Annot* c = annot(2);  // lies under the box of a and b

    click(a, 0);
    EXPECT_EQ(selection(), (std::vector<CPDE_Annot*> {a}));
    EXPECT_EQ(doc()->GetFocusAnnot(), a);
    click(b, 0);
    EXPECT_EQ(selection(), (std::vector<CPDE_Annot*> {b}));
    click(a, MK_CONTROL);
    // a is added behind b, so the list shows the order of selecting and not the order on the page.
    EXPECT_EQ(selection(), (std::vector<CPDE_Annot*> {b, a}));
    click(a, MK_CONTROL);
    EXPECT_EQ(selection(), (std::vector<CPDE_Annot*> {b}));
    // Shift with two selected adds what meets their box.
    click(a, MK_SHIFT);
    EXPECT_EQ(selection().size(), 2u);
    // a and b now span 100..400 by 600..700; c ends at y 500 and does not meet that box.
    click(b, MK_SHIFT);
    EXPECT_EQ(c->IsSelected(), 0) << "c lies below the box of a and b";
    doc()->ClearSelectedAnnots();
    click(a, 0);
    click(c, MK_CONTROL);
    // With a and c selected, Shift on b must add it and keep the two earlier ones.
    click(b, MK_SHIFT);
    EXPECT_EQ(selection().size(), 3u);
    // A press that the handler declines changes nothing and captures nothing.
    doc()->ClearSelectedAnnots();
    // IsInteractive() now answers 0, which stops the press before any selection or capture.
    handler.interactive = 0;
    EXPECT_FALSE(mgr->OnLButtonDown(pv, a, MK_LBUTTON, centre(a)));
    EXPECT_EQ(doc()->CountSelectedAnnots(), 0);
    EXPECT_EQ(doc()->GetCapture(), nullptr);
}

TEST_F(AnnotMouseTest, MovesLockToTheDominantAxisAndOneOrSeveralMakeTheirUndoSteps)
{
    show({pageWithAnnots(kSquares)});
    ASSERT_NE(GetUndoInterface(app.get()), nullptr);
    CPDE_Annot* a = annot(0);
    CPDE_Annot* b = annot(1);
    struct Case {
        QPoint by;
        unsigned flags;
        QPoint step;
    };
    // With Shift the larger distance keeps its axis and the other becomes 0: (30, 12) gives (30,
    // 0). The tie (20, 20) goes to the vertical and gives (0, 20). Without Shift (25, 15) stays
    // whole. The drags add up on the page, but each is measured from its own starting box.
    for (const Case& k : {Case {{30, 12}, MK_SHIFT, {30, 0}}, Case {{12, 30}, MK_SHIFT, {0, 30}},
             Case {{20, 20}, MK_SHIFT, {0, 20}}, Case {{25, 15}, 0, {25, 15}}}) {
        SCOPED_TRACE(k.by.x() * 100 + k.by.y());
        // Starting from an empty selection makes the drag move a alone, hence the one entry
        // expected in `moves`.
        doc()->ClearSelectedAnnots();
        handler.moves.clear();
        drag(a, k.by, k.flags);
        ASSERT_EQ(handler.moves.size(), 1u);
        const QPoint moved(handler.moves[0].to.x0 - handler.moves[0].from.x0,
            handler.moves[0].to.y0 - handler.moves[0].from.y0);
        EXPECT_EQ(moved, k.step);
    }
    // One moved annotation is the handler's own step; several make one group.
    IPDE_Undo* undo = GetUndoInterface(app.get());
    // Four drags have put four steps on the stack; one Undo() runs just one of them.
    undo->Undo(doc());
    EXPECT_EQ(handler.undone, 1);
    doc()->ClearSelectedAnnots();
    click(a, 0);
    click(b, MK_CONTROL);
    handler.moves.clear();
    // A plain press on an annotation that is already selected keeps the selection, so the drag
    // takes a and b along.
    drag(a, {10, 10});
    EXPECT_EQ(handler.moves.size(), 2u);
    undo->Undo(doc());
    // One from before plus two from the group: a single Undo() ran both steps.
    EXPECT_EQ(handler.undone, 3);
    // Undo is off from the press to the release.
    EXPECT_TRUE(mgr->OnLButtonDown(pv, a, MK_LBUTTON, centre(a)));
    EXPECT_FALSE(undo->CanUndo(doc()));
    EXPECT_NE(doc()->GetCapture(), nullptr);
    // This release moves nothing, but it must still switch undo back on and drop the capture.
    mgr->OnLButtonUp(pv, a, 0, centre(a));
    EXPECT_TRUE(undo->CanUndo(doc()));
    EXPECT_EQ(doc()->GetCapture(), nullptr);
}

TEST_F(AnnotMouseTest, AReleaseOnThePressPointOrABoxTooLargeChangesNothing)
{
    show({pageWithAnnots(kSquares)});
    CPDE_Annot* a = annot(0);
    const qx::pdfcore::Rect before = a->GetRect();
    struct Case {
        int handle;
        const char* ends;
    };
    // The pointer goes 40 pixels away and comes back, so the release point decides and not the way
    // there. Handle 1 then ends in OnDragFinish() and handle 2 in OnDragRelease(); an "end" or
    // "vertex" in the log would mean that a change was made.
    for (const Case& k : {Case {1, "finish"}, Case {2, "release"}}) {
        handler.handle = k.handle;
        handler.log.clear();
        drag(a, {40, 40}, 0, {0, 0});
        EXPECT_EQ(handler.log, (std::vector<std::string> {k.ends}));
        EXPECT_EQ(a->GetRect(), before);
    }
    handler.handle = 2;
    handler.log.clear();
    drag(a, {40, 40});
    // Released away from the press point, the same handle ends in OnDragVertex().
    EXPECT_EQ(handler.log, (std::vector<std::string> {"vertex"}));
}

TEST_F(AnnotMouseTest, APageTooSmallForTheMovedBoxKeepsItOnItsOwnPage)
{
    // A wide and a small square on a page above a page of 100 x 100 points.
    show({PageSpec {300, 300, {},
              "/Annots [<< /Type /Annot /Subtype /Square /Rect [20 150 240 200] >>"
              "<< /Type /Annot /Subtype /Square /Rect [20 50 60 90] >>]"},
        PageSpec {100, 100, {}, {}}});
    IPDE_PageView* small = view->GetPreview()->GetPageView(1);
    ASSERT_NE(small, nullptr);
    IntRect target;
    small->GetPageRect(target);
    // The release point is computed from this box, so the test stops if the second page has no
    // place in the view.
    ASSERT_FALSE(target.isEmpty());
    const QPoint onSmall((target.x0 + target.x1) / 2, (target.y0 + target.y1) / 2);
    struct Case {
        int index;
        const char* ends;
    };
    // The size decides: the first square is 220 points wide and the page 100, so the drag ends as
    // a move on its own page. The second is 40 x 40, fits and goes over. Both are released at the
    // same point.
    for (const Case& c : {Case {0, "end"}, Case {1, "topage"}}) {
        SCOPED_TRACE(c.ends);
        CPDE_Annot* a = annot(c.index);
        doc()->ClearSelectedAnnots();
        handler.log.clear();
        // The offset from the square's centre puts the release on the middle of the small page.
        drag(a, onSmall - centre(a));
        EXPECT_EQ(handler.log, (std::vector<std::string> {c.ends}));
    }
}

TEST_F(AnnotMouseTest, TheCaptureHandlerRepairsALostReleaseAndIgnoresDeletedAnnotations)
{
    show({pageWithAnnots(kSquares)});
    CPDE_AnnotCaptureHandler* capture = module->GetCaptureHandler();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(app->GetCaptureHandlerByName("BaseAnnotCapture"), capture);
    qx::view::SetActiveDocView(doc(), pv->GetDocView());
    CPDE_Annot* a = annot(0);
    ASSERT_TRUE(mgr->OnLButtonDown(pv, a, MK_LBUTTON, centre(a)));
    ASSERT_TRUE(mgr->IsLeftTracking());
    // A move without the left button ends the press first.
    capture->OnMouseMove(pv, doc()->GetCapture(), 0, centre(a) + QPoint(5, 5));
    // The flags of 0 said that the button was up although no release had arrived. Tracking and
    // capture must both be gone, or later moves would go on dragging.
    EXPECT_FALSE(mgr->IsLeftTracking());
    EXPECT_EQ(doc()->GetCapture(), nullptr);

    // No captured object, or one that is gone: handled without the dispatcher.
    EXPECT_TRUE(capture->OnLButtonDown(pv, nullptr, MK_LBUTTON, {1, 1}));
    CPDE_Annot* gone = annot(1);
    // Converted while the annotation still exists; after DeleteAnnot() the pointer serves as a
    // bare value. The step through CDataType* settles which base address the void pointer holds.
    void* object = static_cast<CDataType*>(gone);
    ASSERT_TRUE(page()->DeleteAnnot(gone));
    handler.log.clear();
    EXPECT_TRUE(capture->OnLButtonDown(pv, object, MK_LBUTTON, {1, 1}));
    // A press that reached the dispatcher would be tracked, as the first one was, so this shows
    // that it was swallowed.
    EXPECT_FALSE(mgr->IsLeftTracking());
}

TEST_F(AnnotMouseTest, PointerHandlersRouteAnnotationsAndPageViews)
{
    show({pageWithAnnots(kSquares)});
    IReader_MousePtHandler* annots = app->GetMousePtHandlerByName("Annotation");
    IReader_MousePtHandler* combined = app->GetMousePtHandlerByName("Annotation&GuidesLine");
    ASSERT_NE(annots, nullptr);
    ASSERT_NE(combined, nullptr);
    CPDE_Annot* a = annot(0);
    void* hit = combined->HitTest(pv, centre(a));
    EXPECT_EQ(AnnotOfPointerObject(hit), a);
    EXPECT_EQ(AnnotOfPointerObject(annots->HitTest(pv, centre(a))), a);
    auto* combinedMgr = dynamic_cast<CPDE_AnnotMousePointHandlerMgr*>(combined);
    ASSERT_NE(combinedMgr, nullptr);
    // The hit object decides the route: an annotation leads to the handler registered as
    // "Annotation", and it must be that very object.
    EXPECT_EQ(combinedMgr->TargetFor(hit), annots);
    // A page view goes to the guide lines even over an annotation.
    EXPECT_EQ(combinedMgr->TargetFor(static_cast<CDataType*>(pv)),
        app->GetMousePtHandlerByName("GuidesLine"));
    // A full click through the combined handler must reach the dispatcher that the other tests
    // call directly, hence the checks of tracking and selection.
    EXPECT_TRUE(combined->OnLButtonDown(pv, hit, MK_LBUTTON, centre(a)));
    EXPECT_TRUE(mgr->IsLeftTracking());
    combined->OnLButtonUp(pv, hit, 0, centre(a));
    EXPECT_EQ(selection(), (std::vector<CPDE_Annot*> {a}));
}

TEST_F(AnnotMouseTest, DragMarksBelongToOnePageViewAndPaintInTheirColours)
{
    show({pageWithAnnots(kSquares), pageWithAnnots({})});
    IPDE_PageView* second = view->GetPreview()->GetPageView(1);
    ASSERT_NE(second, nullptr);
    CPDE_AnnotDragMark& marks = mgr->DragMark();
    module->AddDragMarkRect(pv, {10, 10, 50, 50});
    // A mark on another page view replaces the earlier ones. The outline then has the second box
    // alone: 20..60 is 40 wide, while a remaining first box would make it start at 10.
    module->AddDragMarkRect(second, {20, 20, 60, 60});
    EXPECT_EQ(marks.GetPageView(), second);
    EXPECT_EQ(marks.Outline().boundingRect(), QRectF(20, 20, 40, 40));
    EXPECT_EQ(module->AddDragMarkPoint(second, {200, 200}, kDragMarkMoveTo, 1), kDragMarkMoveTo);
    EXPECT_EQ(marks.Outline().boundingRect(), QRectF(20, 20, 40, 40)) << "kind 1 fills only";

    QImage image(300, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block, since it must be finished before the pixels are
        // read.
        QPainter painter(&image);
        marks.Draw(second->GetDocView(), &painter);
    }
    // x = 20 is the left edge of the box and y = 40 lies between its corners. The mask removes
    // alpha from the comparison.
    EXPECT_EQ(image.pixel(20, 40) & 0xffffff, qRgb(117, 157, 184) & 0xffffff);
    // Checks that the fill darkens the white, not that it gives an exact blend.
    const QRgb inside = image.pixel(40, 40);
    EXPECT_LT(qRed(inside), 255);
    EXPECT_EQ(image.pixel(100, 100), qRgb(255, 255, 255)) << "outside the work area";
    module->ClearDragMarks();
    EXPECT_EQ(marks.GetPageView(), nullptr);
}

// Page space is device space with y turned; the page box is given in device pixels.
class FlatPageView : public IPDE_PageView {
public:
    // One page unit is one device pixel, so a grid test can state where lines fall as plain
    // numbers, without a zoom.
    explicit FlatPageView(IntRect page = {0, 0, 100, 100})
        : page(page)
    {}
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = float(x);
        *py = float(-y);
    }
    // floor(v + 0.5) rounds to the nearest pixel for negative values as well, where a plain cast
    // would cut towards zero: -2.7 becomes -3, not -2.
    void PagePointToDevice(float x, float y, int* dx, int* dy) override
    {
        *dx = int(std::floor(x + 0.5));
        *dy = int(std::floor(-y + 0.5));
    }
    IntRect& GetPageRect(IntRect& out) override { return out = page; }
    IntRect page;
};

TEST_F(AnnotMouseTest, TheDefaultGridLiesOnThePageEdgesWithTwoMinorLinesPerCell)
{
    show({pageWithAnnots({})});
    CPDE_AnnotGrids* grid = module->GetGrids();
    ASSERT_NE(grid, nullptr);
    std::vector<int> xs;
    std::vector<int> ys;
    EXPECT_FALSE(grid->GetGridLines(pv, &xs, &ys)) << "snapping is off";
    grid->SetSnapEnabled(1);
    ASSERT_TRUE(grid->GetMajorGridLines(pv, &xs, &ys));
    IntRect page;
    pv->GetPageRect(page);
    // 612 / 72 is 8.5, so the last column is cut and has no closing line. 792 / 72 is exactly 11,
    // so the twelfth line falls on the bottom edge and must not be lost to rounding.
    ASSERT_EQ(xs.size(), 9u);   // 0, 72, ... 576 of 612 points
    ASSERT_EQ(ys.size(), 12u);  // 0, 72, ... 792 points from the top
    // One pixel of tolerance covers the rounding from points to device pixels.
    EXPECT_LE(std::abs(xs[0] - page.x0), 1);
    EXPECT_LE(std::abs(ys[0] - page.y0), 1);
    int cx = 0, cy = 0;
    grid->GetCellSize(pv, &cx, &cy);
    EXPECT_LE(std::abs(xs[1] - xs[0] - cx), 1);
    const CPDE_AnnotGrids::LineCache& record = grid->CurrentRecord(pv);
    // Strict bounds leave out the major lines themselves; three subdivisions give two lines
    // between them.
    const auto between = std::count_if(
        record.minorX.begin(), record.minorX.end(), [&](int x) { return x > xs[0] && x < xs[1]; });
    EXPECT_EQ(between, 2);
    // A point on no line converts as without snapping; one on a line gets the line's place.
    float px = 0, py = 0, qx = 0, qy = 0;
    // Picks a column next to the first line that is not the first minor one: five pixels in, or
    // six if that minor line is at five.
    const int off = xs[0] + 5 == record.minorX.front() ? xs[0] + 6 : xs[0] + 5;
    grid->DeviceToPageSnapped(pv, off, ys[0] + 7, &px, &py);
    pv->DevicePointToPage(off, ys[0] + 7, &qx, &qy);
    // Exact equality is meant: off the lines, both calls must give the result of the same
    // conversion.
    EXPECT_EQ(px, qx);
    EXPECT_EQ(py, qy);
    // The pixel of the second line must convert to one whole cell, 72 points, and not to whatever
    // the rounded pixel stands for.
    grid->DeviceToPageSnapped(pv, xs[1], ys[0] + 7, &px, &py);
    EXPECT_FLOAT_EQ(px, 72.0f);

    // Minor cells of 4 pixels or less are not drawn.
    grid->SetEnabled(1);
    IReader_RegistryManager* settings = app->GetRegistryManager();
    ASSERT_NE(settings, nullptr);
    // 40 subdivisions of 72 points make minor cells of 1.8 points. The stored value takes effect
    // at LoadSettings().
    settings->WriteProfileInt(QStringLiteral("Grid"), QStringLiteral("Subdiv"), 40);
    grid->LoadSettings();
    QImage image(view->GetPreview()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        grid->DrawPageView(pv, &painter);
    }
    const int midX = (xs[0] + xs[1]) / 2;
    // The row is the middle of the page, 396 points or 5.5 cells down, so no horizontal major line
    // crosses it. White between two major lines then means that the minor ones were left out,
    // while the major line below is still drawn.
    EXPECT_EQ(image.pixel(midX + 1, (page.y0 + page.y1) / 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(xs[1], (page.y0 + page.y1) / 2), qRgb(127, 127, 255));
    // The settings folder outlives this test, so the default goes back for the next one.
    settings->WriteProfileInt(QStringLiteral("Grid"), QStringLiteral("Subdiv"), 3);
    grid->SetEnabled(0);
}

TEST_F(AnnotMouseTest, GridSettingsKeepTheirLimitsAndTheCacheItsSize)
{
    CPDE_AnnotGrids* grid = module->GetGrids();
    IReader_RegistryManager* settings = app->GetRegistryManager();
    ASSERT_NE(settings, nullptr);
    struct Case {
        const char* key;
        int stored;
        float width;
        int subdivisions;
    };
    // Subdivisions are held within 1 and 10000. The width is stored in ten-thousandths of a point:
    // 720000 is 72, while 10000 would be 1 and is raised to 2.
    for (const Case& c : {Case {"Subdiv", 0, 72, 1}, Case {"Subdiv", 20000, 72, 10000},
             Case {"Width", 10000, 2, 3}}) {
        SCOPED_TRACE(c.key);
        settings->WriteProfileInt(QStringLiteral("Grid"), QString::fromLatin1(c.key), c.stored);
        grid->LoadSettings();
        EXPECT_EQ(grid->Width(), c.width);
        EXPECT_EQ(grid->Subdivisions(), c.subdivisions);
        // Puts the default back so that the next case differs in one key; the first letter tells
        // the two keys apart.
        settings->WriteProfileInt(
            QStringLiteral("Grid"), QString::fromLatin1(c.key), c.key[0] == 'S' ? 3 : 720000);
    }
    grid->LoadSettings();
    // One view more than the cache holds. Records are looked up by view address, so the vector
    // must not grow while they are in use. The 33rd record pushes out the oldest, that of
    // views[0].
    std::vector<FlatPageView> views(33);
    for (FlatPageView& v : views)
        grid->CurrentRecord(&v);
    EXPECT_EQ(grid->CountRecords(), 32);
    EXPECT_FALSE(grid->HasRecord(&views[0]));
    EXPECT_TRUE(grid->HasRecord(&views[1]));
    EXPECT_TRUE(grid->HasRecord(&views[32]));

    // Fine subdivisions far from the origin still end: each line is computed, not summed.
    settings->WriteProfileInt(QStringLiteral("Grid"), QStringLiteral("Width"), 20000);
    // Cells of 2 points in 10000 parts are steps of 0.0002. Near 8192 neighbouring floats are
    // about 0.001 apart, so adding such a step to a float changes nothing and a summing loop would
    // stay on the spot.
    settings->WriteProfileInt(QStringLiteral("Grid"), QStringLiteral("Subdiv"), 10000);
    grid->LoadSettings();
    // The page box starts at pixel 8192. With one pixel per point and cells of 2 points, the major
    // lines are due at 8192 and 8194.
    FlatPageView far({8192, 0, 8196, 4});
    const CPDE_AnnotGrids::LineCache& record = grid->CurrentRecord(&far);
    ASSERT_GE(record.majorX.size(), 2u);
    EXPECT_EQ(record.majorX[0], 8192);
    EXPECT_EQ(record.majorX[1], 8194);
    settings->WriteProfileInt(QStringLiteral("Grid"), QStringLiteral("Width"), 720000);
    settings->WriteProfileInt(QStringLiteral("Grid"), QStringLiteral("Subdiv"), 3);
}

}  // namespace
