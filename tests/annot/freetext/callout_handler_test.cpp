// The callout handler and the preview of the Callout tool on a page view without a window: hit
// tests of the box, grips and line, grip codes, cursors, the selection frame's colour, drags of
// the knee, the box and the start point with their undo steps, the preview box by the reading
// direction, and the device rectangle of each kind while typed in.
#include "freetext_fixture.h"

#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/callout_handler.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_handler.h"
#include "annot/freetext/freetext_notify.h"
#include "annot/freetext/textbox_handler.h"
#include "annot/freetext/typewriter_handler.h"
#include "editing/undo_impl.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace qx::annot::test {
namespace {

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// Lets a test change the rotation through the public field between two calls, without building
// another page view.
class TurnedDocView : public IPDE_DocView {
public:
    int GetRotation() override { return turns; }
    int turns = 0;
};

// Window pixels are `scale` pixels a page unit, y downwards from the top of a 792-high page.
class FlatPageView : public IPDE_PageView {
public:
    // The page is only pointed at, so it has to outlive the view.
    FlatPageView(IPDE_PEPage* page, float scale)
        : page(page)
        , scale(scale)
    {}
    IPDE_PEPage* GetPage() override { return page; }
    IPDE_DocView* GetDocView() override { return &docView; }
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = float(x) / scale;
        *py = 792.0f - float(y) / scale;
    }
    void DeviceRectToPage(int left, int top, int right, int bottom, Rect& out) override
    {
        // Device y grows downwards, so the bottom row gives y0 and the top row y1: at scale 1,
        // rows 292 to 392 become y 400 to 500.
        out = {float(left) / scale, 792.0f - float(bottom) / scale, float(right) / scale,
            792.0f - float(top) / scale};
    }
    void PagePointToDevice(float x, float y, int* dx, int* dy) override
    {
        *dx = int(std::lround(x * scale));
        *dy = int(std::lround((792.0f - y) * scale));
    }
    BOOL PageRectToDevice(Rect r, IntRect* out) override
    {
        // The corner (x0, y1) becomes the device's left and top, which keeps left below right and
        // top below bottom. Corners are rounded to whole pixels, so a rectangle comes back exactly
        // only if its scaled edges are whole.
        int l, t, rr, b;
        PagePointToDevice(r.x0, r.y1, &l, &t);
        PagePointToDevice(r.x1, r.y0, &rr, &b);
        *out = {l, t, rr, b};
        return 1;
    }
    IntRect& GetPageRect(IntRect& out) override
    {
        // The size is fixed whatever page was passed in, and matches the 792 used to flip y.
        out = {0, 0, int(612 * scale), int(792 * scale)};
        return out;
    }
    QPoint at(float x, float y)
    {
        int dx, dy;
        PagePointToDevice(x, y, &dx, &dy);
        return {dx, dy};
    }
    IPDE_PEPage* page;
    float scale;
    // Held by value, so the pointer from GetDocView stays good as long as this view lives.
    TurnedDocView docView;
};

// Gives the name of the step that an undo would take back next. The name stays empty when the undo
// object is of another class, the document has no record or no step lies behind the stack's
// position.
QString lastStepName(IPDE_App* app, IPDE_PEDocument* doc)
{
    auto* undo = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(app));
    CPDE_DocUndoData* record = undo ? undo->GetDocData(doc) : nullptr;
    CPDE_DocUndo* stack = record ? record->documentStack : nullptr;
    QString name;
    // The position counts the steps in effect, so the latest one sits just before it; the test for
    // zero keeps the index from becoming -1.
    if (stack && stack->position() > 0)
        stack->itemAt(stack->position() - 1)->GetName(name);
    return name;
}

// The box of every callout here is 400..500 x 550..600; the border is black and `w` wide.
std::string callout(const std::string& cl, int w = 2)
{
    // The differences run left, bottom, right, top: 280 + 120 is 400, 380 + 170 is 550, 600 - 100
    // is 500 and 760 - 160 is 600. The rectangle is wide enough to hold the lines that the tests
    // pass in.
    return "<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [280 380 600 760] "
           "/RD [120 170 100 160] /CL [" +
        cl + "] /BS << /W " + std::to_string(w) + " >> /DA (/Helv 12 Tf 0 g) >>";
}

class CalloutHandlerTest : public FreeTextTest {
protected:
    CPDE_FreeTextAnnotCOAnnotHandler* callouts()
    {
        return freeText()->GetHandler()->GetCalloutHandler();
    }
};

TEST_F(CalloutHandlerTest, StraightLinesAreHitWithinTheBorderWidthKneedOnesOneUnitFurther)
{
    // Straight: (300, 400) to (400, 575). Kneed: (300, 400) to (380, 575), then to (400, 575).
    openAnnots(callout("300 400 400 575") + callout("300 400 380 575 400 575"));
    FlatPageView view(page(), 4);
    const float len = std::hypot(100.0f, 175.0f);
    // A unit vector at right angles to the line, since (-175, 100) times (100, 175) is 0. Scaled
    // by d it gives a point at the true distance d, in page units, from the line's midpoint (350,
    // 487.5).
    const Point normal {-175 / len, 100 / len};
    auto offLine = [&](float d) { return view.at(350 + normal.x * d, 487.5f + normal.y * d); };
    struct Case {
        const char* what;
        QPoint point;
        bool straight;
        bool kneed;
    };
    // The border is 2 wide, so the straight line is hit up to 2 away and the kneed one up to 3.
    // The two lines run far enough apart, about 9 units at the straight one's midpoint, that a
    // point near one does not hit the other by accident.
    const Case cases[] = {
        {"on the line", offLine(0), true, false},
        {"1.5 off the line", offLine(1.5f), true, false},
        {"2.5 off the line", offLine(2.5f), false, false},
        {"inside the box", view.at(450, 575), true, true},
        {"at the start grip", view.at(300, 400) + QPoint(2, -2), true, true},
        {"2.5 above the knee's level part", view.at(390, 577.5f), false, true},
        {"3.5 above the knee's level part", view.at(390, 578.5f), false, false},
        {"far from the line", view.at(300, 700), false, false},
    };
    // The kneed callout's first segment leads elsewhere: only its own points matter.
    const float kneeLen = std::hypot(80.0f, 175.0f);
    const Point kneeNormal {-175 / kneeLen, 80 / kneeLen};
    for (const Case& c : cases) {
        EXPECT_EQ(callouts()->HitTest(&view, freeTextAnnot(0), c.point) != 0, c.straight)
            << "straight, " << c.what;
        EXPECT_EQ(callouts()->HitTest(&view, freeTextAnnot(1), c.point) != 0, c.kneed)
            << "kneed, " << c.what;
    }
    // 2.8 and 3.3 lie on either side of the limit of 3. At four pixels a unit, rounding shifts a
    // point by less than 0.18 units, so neither crosses it; at scale 1 it could.
    EXPECT_TRUE(callouts()->HitTest(
        &view, freeTextAnnot(1), view.at(340 + kneeNormal.x * 2.8f, 487.5f + kneeNormal.y * 2.8f)));
    EXPECT_FALSE(callouts()->HitTest(
        &view, freeTextAnnot(1), view.at(340 + kneeNormal.x * 3.3f, 487.5f + kneeNormal.y * 3.3f)));
}

TEST_F(CalloutHandlerTest, GripCodesNameTheStartTheKneeSideAndTheBox)
{
    openAnnots(callout("450 700 450 640 450 600"));
    FlatPageView view(page(), 1);
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    const float knees[][4] = {
        {450, 640, 450, 600},  // above: 11
        {450, 500, 450, 550},  // below: 12
        {350, 575, 400, 575},  // left: 13
        {550, 575, 500, 575},  // right: 14
    };
    for (int i = 0; i < 4; ++i) {
        // The start stays above the box throughout, so the code has to follow the side on which
        // the knee lies and not the start.
        a->SetCalloutLine({450, 700}, {knees[i][0], knees[i][1]}, {knees[i][2], knees[i][3]});
        EXPECT_EQ(callouts()->HitTestGrip(&view, a, view.at(knees[i][0], knees[i][1])), 11 + i);
    }
    // The loop leaves the knee on the right, so the line keeps away from the box points tested
    // next. Three pixels off the start still count as its grip.
    EXPECT_EQ(callouts()->HitTestGrip(&view, a, view.at(450, 700) + QPoint(3, 3)), 10);
    EXPECT_EQ(callouts()->HitTestGrip(&view, a, view.at(430, 570)), 15);
    // Code 2 is the box's upper left corner and 6 the opposite one, 15 is its inside, and 1 means
    // that nothing was hit.
    EXPECT_EQ(callouts()->HitTestGrip(&view, a, view.at(400, 600)), 2);
    EXPECT_EQ(callouts()->HitTestGrip(&view, a, view.at(500, 550)), 6);
    EXPECT_EQ(callouts()->HitTestGrip(&view, a, view.at(300, 700)), 1);

    struct Cursor {
        int code;
        bool xVertical;
        int kind;
    };
    // A knee above or below the box slides vertically and gets kind 6, one beside it gets 8, and
    // the flag swaps the two. The start and the box, codes 10 and 15, move freely and share kind
    // 4.
    for (const Cursor& c : {Cursor {10, false, 4}, Cursor {15, false, 4}, Cursor {11, false, 6},
             Cursor {12, true, 8}, Cursor {13, false, 8}, Cursor {14, true, 6},
             Cursor {2, false, 7}, Cursor {5, true, 8}, Cursor {1, false, 1}})
        EXPECT_EQ(CPDE_FreeTextAnnotCOAnnotHandler::GripCursorKind(c.code, c.xVertical), c.kind)
            << c.code << " " << c.xVertical;
}

TEST_F(CalloutHandlerTest, ABlackBorderOrTextGivesAGreyFrame)
{
    openAnnots(callout("300 400 380 575 400 575") +
        "<< /Type /Annot /Subtype /FreeText /IT /FreeTextTypewriter /Rect [100 100 200 140] "
        "/DA (/Helv 12 Tf 0 g) >>");
    FlatPageView view(page(), 1);
    struct Case {
        CPDE_FreeTextAnnotBaseAnnotHandler* handler;
        CPDE_FreeTextAnnot* annot;
        Rect frame;
    };
    // The callout's frame runs round the box alone, the typewriter's round the whole rectangle, so
    // each case brings the rectangle whose edge is sampled.
    const Case cases[] = {
        {callouts(), freeTextAnnot(0), freeTextAnnot(0)->GetInnerRect()},
        {freeText()->GetHandler()->GetTypewriterHandler(), freeTextAnnot(1),
            freeTextAnnot(1)->GetRect()},
    };
    for (const Case& c : cases) {
        // The document holds the selection, so it is set before drawing and cleared at the end of
        // the pass. A failed expectation does not leave the loop, so the clearing still runs.
        doc()->AddSelectedAnnot(c.annot);
        QImage image(612, 792, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            PDE_AnnotDrawArgs args;
            args.pageView = &view;
            args.dc = &painter;
            args.annot = c.annot;
            c.handler->Draw(args);
        }
        // The left side of the frame, a quarter of the way down (clear of the grips).
        const QPoint side = view.at(c.frame.x0, c.frame.y1 - (c.frame.y1 - c.frame.y0) / 4);
        EXPECT_EQ(image.pixelColor(side.x() - 1, side.y()), QColor(170, 170, 170))
            << c.handler->GetName().constData();
        doc()->ClearSelectedAnnots();
    }
}

TEST_F(CalloutHandlerTest, AKneeAboveTheBoxMovesOnlyUpAndDown)
{
    openAnnots(callout("450 700 450 640 450 600"));
    FlatPageView view(page(), 1);
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    struct Case {
        Point to;
        float kneeY;
    };
    // Dragged aside and up; then below the box's top edge, which holds it.
    for (const Case& c : {Case {{380, 660}, 660}, Case {{470, 560}, 600}}) {
        // The second case starts from the knee that the first one left at (450, 660), so the press
        // point is worked out anew on each pass.
        Point knee;
        a->GetCalloutKnee(&knee);
        const QPoint press = view.at(knee.x, knee.y);
        ASSERT_EQ(callouts()->HitTestGrip(&view, a, press), 11);
        const QPoint to = view.at(c.to.x, c.to.y);
        // The two points before the last argument are the previous and the current pointer
        // position. The last argument is 1 for a drag's first feedback and 0 for a later one, as
        // in the box drag of the next test.
        callouts()->DrawDragFeedback(&view, a, 11, press, press, to, 1);
        callouts()->FinishDrag(&view, a, 11, press, to);
        Point moved, start, end;
        a->GetCalloutKnee(&moved);
        a->GetCalloutStart(&start);
        a->GetCalloutEnd(&end);
        // For (380, 660) the x is ignored and the y taken. For (470, 560) the y lies under the top
        // edge at 600, so the knee stops there, on the line's own end.
        EXPECT_EQ(moved.x, 450) << "the knee moves only vertically";
        EXPECT_NEAR(moved.y, c.kneeY, 0.01);
        EXPECT_EQ(start, (Point {450, 700}));
        EXPECT_EQ(end, (Point {450, 600}));
        EXPECT_EQ(lastStepName(app.get(), doc()), QStringLiteral("Change text callout"));
    }
    const Rect inner = a->GetInnerRect();
    EXPECT_NEAR(inner.x0, 400, 0.01) << "the box stays";
    EXPECT_NEAR(inner.y1, 600, 0.01);
    // The two drags are separate steps: one undo takes back the second alone, which returns the
    // knee from 600 to 660.
    GetUndoInterface(app.get())->Undo(doc());
    Point knee;
    a->GetCalloutKnee(&knee);
    EXPECT_NEAR(knee.y, 660, 0.01);
}

TEST_F(CalloutHandlerTest, MovingTheBoxKeepsTheStartAndReattachesTheLine)
{
    openAnnots(callout("300 575 370 575 400 575"));
    FlatPageView view(page(), 1);
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    // The middle of the box, clear of its grips and of the line's end at (400, 575).
    const QPoint press = view.at(450, 575);
    ASSERT_EQ(callouts()->HitTestGrip(&view, a, press), 15);
    // The box goes below the start point: the line meets its top side.
    const QPoint to = view.at(450 - 150, 575 - 150);
    callouts()->DrawDragFeedback(&view, a, 15, press, press, view.at(380, 500), 1);
    EXPECT_NEAR(callouts()->GetKneeLength(), a->GetKneeOffset(), 1e-4)
        << "a box drag goes on with the default knee length";
    callouts()->DrawDragFeedback(&view, a, 15, press, view.at(380, 500), to, 0);
    callouts()->FinishDrag(&view, a, 15, press, to);
    const Rect inner = a->GetInnerRect();
    // The pointer went 150 left and 150 down, which takes the box from 400..500 x 550..600 to
    // 250..350 x 400..450.
    EXPECT_NEAR(inner.x0, 250, 0.01);
    EXPECT_NEAR(inner.y0, 400, 0.01);
    EXPECT_NEAR(inner.y1, 450, 0.01);
    Point start, knee, end;
    a->GetCalloutStart(&start);
    a->GetCalloutKnee(&knee);
    a->GetCalloutEnd(&end);
    // The start at x 300 now lies above the box and within its width, so the line leaves the left
    // side and comes down onto (300, 450).
    EXPECT_EQ(start, (Point {300, 575}));
    EXPECT_NEAR(end.x, 300, 0.01);
    EXPECT_NEAR(end.y, 450, 0.01) << "the middle of the side facing the start";
    EXPECT_NEAR(knee.y - end.y, a->GetKneeOffset(), 0.01);
    EXPECT_EQ(lastStepName(app.get(), doc()), QStringLiteral("Move text callout"));
    const Rect r = a->GetRect();
    EXPECT_GE(r.y1, 575) << "the rectangle covers the line";

    // The start dragged to the box's right: the line switches to the right side.
    const QPoint grip = view.at(300, 575);
    ASSERT_EQ(callouts()->HitTestGrip(&view, a, grip), 10);
    callouts()->DrawDragFeedback(&view, a, 10, grip, grip, view.at(580, 430), 1);
    callouts()->FinishDrag(&view, a, 10, grip, view.at(580, 430));
    // The new start is far to the right of the box's edge at 350, so the line's end moves to that
    // edge while the box stays where it was dropped.
    a->GetCalloutStart(&start);
    a->GetCalloutEnd(&end);
    EXPECT_EQ(start, (Point {580, 430}));
    EXPECT_NEAR(end.x, a->GetInnerRect().x1, 0.01);
}

TEST_F(CalloutHandlerTest, ThePreviewBoxRunsAlongTheReadingDirection)
{
    openAnnots("", "/Rotate 90");
    FlatPageView view(page(), 1);
    CPDE_FreeTextAnnotCOToolHandler* tool = freeText()->GetCalloutTool();
    ASSERT_NE(tool, nullptr);
    struct Case {
        int turns;
        Rect box;  // around the box point (300, 400)
    };
    for (const Case& c : {Case {0, {290, 400, 310, 500}}, Case {1, {200, 390, 300, 410}},
             Case {3, {300, 390, 400, 410}}}) {
        // The page's /Rotate and the view's turns add up: one quarter plus three is a full turn,
        // so the box runs rightwards, 300..400. With no view turn it runs up the page, with one to
        // the left. It is 100 long in the reading direction and 20 across, centred on the box
        // point crosswise.
        view.docView.turns = c.turns;
        QPoint knee, end;
        IntRect box;
        tool->ComputePreview(&view, view.at(100, 450), view.at(300, 400), &knee, &end, &box);
        Rect page;
        view.DeviceRectToPage(box.x0, box.y0, box.x1, box.y1, page);
        EXPECT_EQ(page, c.box) << c.turns;
        // The tip at x 100 lies left of all three boxes, so the left side is the one that faces
        // it.
        EXPECT_EQ(end.x(), box.x0) << "the line ends at the side facing the tip";
    }
    // A box point near the edge: the box is shifted back onto the page.
    view.docView.turns = 1;
    QPoint knee, end;
    IntRect box;
    // Running left from x 40 the box would span -60..40, so it is pushed right until its left edge
    // stands at pixel 1.
    tool->ComputePreview(&view, view.at(0, 0), view.at(40, 400), &knee, &end, &box);
    EXPECT_EQ(box.x0, 1);
}

TEST_F(CalloutHandlerTest, ACalloutMovedToAnotherPageTakesItsLineAndUndoesBack)
{
    open({pageWithAnnots(callout("300 575 370 575 400 575")), pageWithAnnots("")});
    FlatPageView first(page(0), 1);
    FlatPageView second(page(1), 1);
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    // The dictionary identifies the annotation on either page. The annotation object is looked up
    // again through it after the move and after the undo, instead of using the old pointer
    // further.
    const Object dict = a->GetAnnotDict();
    const Rect old = a->GetRect();
    IntRect target;
    // The target is given in the second view's pixels: the old rectangle moved 100 left and 50
    // down.
    second.PageRectToDevice({old.x0 - 100, old.y0 - 50, old.x1 - 100, old.y1 - 50}, &target);
    freeText()->GetHandler()->MoveAnnotToPage(&first, &second, a, {}, target);
    EXPECT_EQ(page(0)->FindAnnotByDict(dict), nullptr);
    auto* moved = dynamic_cast<CPDE_FreeTextAnnot*>(page(1)->FindAnnotByDict(dict));
    ASSERT_NE(moved, nullptr);
    Point start;
    moved->GetCalloutStart(&start);
    // The start goes from (300, 575) to (200, 525), the same shift that takes the box's left edge
    // from 400 to 300.
    EXPECT_NEAR(start.x, 200, 0.01) << "the line moves with the box";
    EXPECT_NEAR(start.y, 525, 0.01);
    EXPECT_NEAR(moved->GetInnerRect().x0, 300, 0.01);
    EXPECT_EQ(lastStepName(app.get(), doc()), QStringLiteral("Move text callout"));
    // One undo reverts the change of page and the shift of the line together.
    GetUndoInterface(app.get())->Undo(doc());
    auto* back = dynamic_cast<CPDE_FreeTextAnnot*>(page(0)->FindAnnotByDict(dict));
    ASSERT_NE(back, nullptr);
    back->GetCalloutStart(&start);
    EXPECT_EQ(start, (Point {300, 575}));
}

// The growable plate of an open edit runs down to the page's bottom; the box repainted and hit
// while typed in is the live text, growing downward line by line.
TEST_F(CalloutHandlerTest, WhileTypedInTheDeviceRectangleIsTheLiveTextNotThePlate)
{
    // The first annotation has no /IT and is edited through the text box handler; the other two
    // name their kind.
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [100 600 300 640] "
               "/DA (/Helv 12 Tf 0 g) >>" +
        callout("300 575 370 575 400 575") +
        "<< /Type /Annot /Subtype /FreeText /IT /FreeTextTypewriter /Rect [100 300 160 320] "
        "/DA (/Helv 12 Tf 0 g) >>");
    FlatPageView view(page(), 1);
    CPDE_FreeTextAnnotHandler* handler = freeText()->GetHandler();
    struct Case {
        CPDE_FreeTextAnnotBaseAnnotHandler* sub;
        CPDE_FreeTextAnnot* annot;
        int outside;  // pixels the drawn box may reach outside the live text
    };
    const Case cases[] = {
        {handler->GetTextBoxHandler(), freeTextAnnot(0), 1 + 4 + 1},
        {callouts(), freeTextAnnot(1), 2 + 3 + 1},
        {handler->GetTypewriterHandler(), freeTextAnnot(2), 4 + 1},
    };
    for (const Case& c : cases) {
        // Keeps the bytes alive that the pointer below refers to in the failure messages.
        const QByteArray name = c.sub->GetName();
        const char* what = name.constData();
        ASSERT_TRUE(handler->BeginEditIfAllowed(&view, c.annot)) << what;
        CPDE_FreeTextAnnotEdit* edit = c.sub->GetEdit();
        ASSERT_NE(edit, nullptr) << what;
        FreeTextFormat* format = freeText()->GetCurrentFormat();
        edit->GetWidget()->InsertFormattedText(QStringLiteral("one\r\ntwo"), *format);
        // The bottom edge with two lines is the mark from which the later growth is measured;
        // device y grows downwards, so y1 is the bottom.
        const int twoLines = c.sub->GetDeviceRect(&view, c.annot).y1;
        edit->GetWidget()->InsertFormattedText(
            QStringLiteral("\r\nthree\r\nfour\r\nfive\r\nsix"), *format);
        const Rect live = edit->GetContentPageRect();
        const Rect plate = edit->GetWindowPageRect();
        // A condition for the checks below: if the plate ended close to the text, they could not
        // tell which of the two the device rectangle follows.
        ASSERT_LT(plate.y0, live.y0 - 100) << what << ": the plate runs far below the text";
        const IntRect device = c.sub->GetDeviceRect(&view, c.annot);
        EXPECT_GT(device.y1, twoLines + 20) << what << ": four more lines grow it downward";
        // The box may reach below the live text by the case's allowance and no further. The next
        // check keeps it from ending above the text's bottom, which would leave part of the last
        // line out of a repaint.
        EXPECT_LE(device.y1, view.at(0, live.y0).y() + c.outside) << what;
        EXPECT_GE(device.y1, view.at(0, live.y0).y()) << what;
        if (c.sub == callouts()) {
            // The callout line ends at the box's left side, far from x 450, so these answers
            // depend on the box alone. A point 40 below the text is still inside the plate, which
            // runs on for more than 100.
            EXPECT_TRUE(callouts()->HitTest(&view, c.annot, view.at(450, live.y0 + 5))) << what;
            EXPECT_FALSE(callouts()->HitTest(&view, c.annot, view.at(450, live.y0 - 40)))
                << "below the text, inside the plate";
        }
        // Closes this edit before the next pass opens one on another annotation.
        c.sub->CancelEdit();
    }
}

TEST(FreeTextImageSource, AnswersTheBitmapsAreaAndColoursAtItsOffset)
{
    CPDE_FreeTextAnnotImageSource source;
    // Without a bitmap the source can still be asked: it gives an empty rectangle and colour 0.
    EXPECT_EQ(source.GetSourceRect(), IntRect {});
    EXPECT_EQ(source.GetColorAt(0, 0), 0u);
    // This format stores colours without multiplying them by alpha, so 10, 20 and 30 come through
    // an alpha of 40 unchanged.
    auto bitmap = std::make_unique<QImage>(4, 3, QImage::Format_ARGB32);
    bitmap->fill(QColor(10, 20, 30, 40));
    bitmap->setPixelColor(1, 2, QColor(1, 2, 3, 255));
    // The source takes over the bitmap; 5 and 7 are where its upper left pixel goes.
    source.SetBitmap(std::move(bitmap), 5, 7);
    // The right and bottom edges are inclusive: 5 + 4 - 1 is 8 and 7 + 3 - 1 is 9.
    EXPECT_EQ(source.GetSourceRect(), (IntRect {5, 7, 8, 9}));
    // Less the offset, (6, 9) is the bitmap's pixel (1, 2), the one given its own colour.
    EXPECT_EQ(source.GetColorAt(6, 9), 0x030201u) << "red in the low byte, alpha dropped";
    EXPECT_EQ(source.GetColorAt(5, 7), 0x1E140Au);
    // A point outside the bitmap's area gives 0, the same answer as with no bitmap.
    EXPECT_EQ(source.GetColorAt(0, 0), 0u);
}

}  // namespace
}  // namespace qx::annot::test
