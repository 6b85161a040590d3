// The free-text handler and the text-box handler without a page window: grips, cursors and
// resize limits, the selection frame's colour, the SmartFill differences, property titles,
// rectangles from the format tools and the undo steps they record.
#include "freetext_fixture.h"

#include "annot/freetext/freetext_base_handler.h"
#include "annot/freetext/freetext_handler.h"
#include "annot/freetext/textbox_handler.h"
#include "editing/undo_impl.h"

namespace qx::annot::test {
namespace {

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

// Gives the name of the newest step on the document's undo stack. A missing undo module, record or
// stack, or an empty stack, gives an empty name, so a comparison fails without a crash.
QString lastStepName(IPDE_App* app, IPDE_PEDocument* doc)
{
    auto* undo = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(app));
    CPDE_DocUndoData* record = undo ? undo->GetDocData(doc) : nullptr;
    CPDE_DocUndo* stack = record ? record->documentStack : nullptr;
    QString name;
    // The position counts the steps now applied, so the newest one is at position - 1; at position
    // 0 there is none.
    if (stack && stack->position() > 0)
        stack->itemAt(stack->position() - 1)->GetName(name);
    return name;
}

TEST(FreeTextGrips, EightSquaresClockwiseFromTopLeftWithTheirCursors)
{
    std::vector<IntRect> grips;
    // The sides are 101 long, an odd number, to fix the rounding: 101 / 2 is 50, so the middles
    // are at x 150 and y 250. Each grip reaches 3 pixels from its centre to either side.
    BuildGripRects({100, 200, 201, 301}, &grips);
    ASSERT_EQ(grips.size(), 8u);
    const QPoint centres[8] = {{100, 200}, {150, 200}, {201, 200}, {201, 250}, {201, 301},
        {150, 301}, {100, 301}, {100, 250}};
    for (int i = 0; i < 8; ++i) {
        const IntRect& g = grips[size_t(i)];
        EXPECT_EQ(g.x0, centres[i].x() - 3) << i;
        EXPECT_EQ(g.y0, centres[i].y() - 3) << i;
        EXPECT_EQ(g.x1, centres[i].x() + 3) << i;
        EXPECT_EQ(g.y1, centres[i].y() + 3) << i;
    }
    // Codes 2 to 9 stand for grips 0 to 7 of the list above. Opposite grips share a cursor, as
    // codes 2 and 6 do for the two corners on one diagonal. Codes 0 and 1 are no grips and get the
    // kind 1.
    const int kinds[] = {1, 1, 7, 6, 5, 8, 7, 6, 5, 8};
    for (int code = 0; code <= 9; ++code)
        EXPECT_EQ(CPDE_FreeTextAnnotTBAnnotHandler::GripCursorKind(code), kinds[code]) << code;
}

TEST(FreeTextGrips, AResizeStopsAtTheMinimumPlusOnePixel)
{
    const IntRect frame {100, 100, 200, 150};
    struct Case {
        int grip;
        QPoint to;
        IntRect expected;
    };
    // The edge or corner opposite the grip stays fixed. Grip 6 dragged to (50, 50) stops at 100 +
    // 21 = 121 and 100 + 11 = 111; grip 2 dragged to (190, 149) stops at 200 - 21 = 179 and 150 -
    // 11 = 139. Side grips ignore the other coordinate, so grip 9 disregards y = 999. Code 1
    // leaves the frame unchanged.
    const Case cases[] = {
        {6, {300, 400}, {100, 100, 300, 400}},
        {6, {50, 50}, {100, 100, 121, 111}},  // g = 21, h = 11
        {2, {190, 149}, {179, 139, 200, 150}},
        {3, {0, 10}, {100, 10, 200, 150}},
        {5, {0, 0}, {100, 100, 121, 150}},
        {9, {10, 999}, {10, 100, 200, 150}},
        {1, {0, 0}, frame},
    };
    for (const Case& c : cases) {
        const IntRect r =
            CPDE_FreeTextAnnotTBAnnotHandler::ResizedFrame(frame, c.grip, c.to, 21, 11);
        EXPECT_EQ((std::vector<int> {r.x0, r.y0, r.x1, r.y1}),
            (std::vector<int> {c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1}))
            << c.grip;
    }
}

// 170 is 0xAA and is applied to each colour byte. For red the low byte becomes 0xFF ^ 0xAA = 0x55,
// or 85, and the two zero bytes become 170.
TEST(FreeTextGrips, TheFrameIsTheBorderColourXoredWith170)
{
    // COLORREF: red in the low byte.
    EXPECT_EQ(CPDE_FreeTextAnnotTBAnnotHandler::FrameColor(0x0000FF), COLORREF(0xAAAA55))
        << "red gives RGB(85, 170, 170)";
    EXPECT_EQ(CPDE_FreeTextAnnotTBAnnotHandler::FrameColor(0), COLORREF(0xAAAAAA));
}

TEST(FreeTextSmartFill, DifferencesFollowRotationAndAlignment)
{
    struct Case {
        int rotate;
        int alignment;
        Rect rd;  // left, bottom, right, top
    };
    const float w = 40, h = 10;
    // Alignment divides the horizontal extent around zero: all to the right for 0, halves for 1,
    // all to the left for 2. The vertical extent always lies below zero. A quarter turn swaps the
    // sizes, so -90 with alignment 1 gives -5 to 5 across and -40 to 0 down.
    const Case cases[] = {
        {0, 0, {0, -h, w, 0}},
        {0, 1, {-w / 2, -h, w / 2, 0}},
        {180, 2, {-w, -h, 0, 0}},
        {90, 2, {-h, -w, 0, 0}},
        {-90, 1, {-h / 2, -w, h / 2, 0}},
    };
    for (const Case& c : cases) {
        Rect rd;
        ASSERT_TRUE(FreeTextSmartFillRD(c.rotate, c.alignment, w, h, &rd)) << c.rotate;
        EXPECT_EQ(rd, c.rd) << c.rotate << " " << c.alignment;
    }
    Rect untouched;
    // An angle that is no quarter turn and an alignment above 2 are refused through the return
    // value.
    EXPECT_FALSE(FreeTextSmartFillRD(45, 0, w, h, &untouched));
    EXPECT_FALSE(FreeTextSmartFillRD(0, 3, w, h, &untouched));
}

class FreeTextHandlerTest : public FreeTextTest {};

TEST_F(FreeTextHandlerTest, TitlesKindsAndTheFormatToolRectangles)
{
    // The second annotation's intent is in lower case. Names in PDF are case-sensitive, so it
    // counts as a plain text box.
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [100 500 200 540] /DA (/Helv 12 Tf 0 g) "
               ">> << /Type /Annot /Subtype /FreeText /IT /freetexttypewriter /Rect [10 10 50 30] "
               "/DA (/Helv 12 Tf 0 g) >>");
    CPDE_FreeTextAnnotHandler* handler = freeText()->GetHandler();
    ASSERT_NE(handler, nullptr);
    struct Title {
        const char* kind;
        const char* title;
    };
    // A kind that matches none of the three, here the empty string, gets the general title.
    for (const Title& t :
        {Title {"TypeWriter", "Typewritter Properties"}, Title {"TextBox", "TextBox Properties"},
            Title {"CallOut", "Callout Properties"}, Title {"", "Properties"}}) {
        QString out;
        EXPECT_EQ(*handler->GetPropertiesTitle(&out, t.kind), QString::fromLatin1(t.title));
    }
    EXPECT_EQ(freeTextAnnot(1)->GetKindName(), QByteArray("TextBox")) << "the intent is exact";
    EXPECT_NE(handler->SubHandlerOf(freeTextAnnot(0)), nullptr);
    EXPECT_TRUE(app->GetSelectionHandlerByName("FreeTextSelectHandler_TB"));

    struct Reason {
        int operation;
        const char* step;
    };
    // The operation code picks the step's name: 11 and 16 record a change, 6 and 0 a move.
    for (const Reason& r : {Reason {11, "Change text box"}, Reason {6, "Move text box"},
             Reason {16, "Change text box"}, Reason {0, "Move text box"}}) {
        // Each pass sets the same rectangle, so from the second on nothing moves. The name still
        // changes, which shows that a step is recorded each time.
        handler->SetAnnotRect(nullptr, freeTextAnnot(0), {110, 400, 230, 460}, r.operation);
        EXPECT_EQ(lastStepName(app.get(), doc()), QString::fromLatin1(r.step)) << r.operation;
    }
    const Rect moved = freeTextAnnot(0)->GetRect();
    EXPECT_EQ(moved, (Rect {110, 400, 230, 460}));
}

TEST_F(FreeTextHandlerTest, ACalloutsTextBoxIsResizedWithItsLineReattached)
{
    // The left difference of 60 puts the text box at x = 40 + 60 = 100, exactly where the callout
    // line ends, at (100, 120).
    openAnnots("<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [40 40 300 200] "
               "/RD [60 0 0 0] /CL [45 45 80 120 100 120] /BS << /W 1 >> "
               "/DA (/Helv 12 Tf 0 g) >>");
    CPDE_FreeTextAnnot* callout = freeTextAnnot(0);
    ASSERT_TRUE(callout->HasContentRect());
    qx::pdfcore::Point start;
    // The start point is read before the resize, as the reference for the comparison below.
    callout->GetCalloutStart(&start);
    // The new box lies to the right of the start point at x = 45, so the line has to end on its
    // left side, x = 150.
    const Rect content {150, 100, 260, 180};
    freeText()->GetHandler()->SetAnnotContentRect(nullptr, callout, content, 13);
    const Rect text = callout->GetContentRect();
    EXPECT_NEAR(text.x0, content.x0, 0.01);
    EXPECT_NEAR(text.y0, content.y0, 0.01);
    EXPECT_NEAR(text.x1, content.x1, 0.01);
    EXPECT_NEAR(text.y1, content.y1, 0.01);
    qx::pdfcore::Point after;
    callout->GetCalloutStart(&after);
    EXPECT_EQ(after, start) << "the start point stays";
    qx::pdfcore::Point end;
    callout->GetCalloutEnd(&end);
    EXPECT_NEAR(end.x, content.x0, 0.01) << "the line meets the side facing the start";
    // The step's name follows the kind of annotation: a callout is named here where the plain box
    // above was called a text box.
    EXPECT_EQ(lastStepName(app.get(), doc()), QStringLiteral("Change text callout"));
}

}  // namespace
}  // namespace qx::annot::test
