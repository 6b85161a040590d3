// The crop dialog's margin geometry, box fitting and size read-out, and the rotate dialog's
// turn arithmetic and page filters.
#include "pages/dialogs/po_crop_dlg.h"
#include "pages/dialogs/po_rotate_dlg.h"

#include "po_test_app.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

// EXPECT rather than ASSERT keeps going after a wrong edge, so one run reports all four edges,
// each tagged with `what`.
void expectRect(const Rect& got, const Rect& want, const char* what)
{
    EXPECT_FLOAT_EQ(got.x0, want.x0) << what;
    EXPECT_FLOAT_EQ(got.y0, want.y0) << what;
    EXPECT_FLOAT_EQ(got.x1, want.x1) << what;
    EXPECT_FLOAT_EQ(got.y1, want.y1) << what;
}

TEST(POCropGeometry, ATopMarginLandsOnThePageSideTheRotationShowsOnTop)
{
    // PDF coordinates: y grows upwards, so a top margin on an unturned page lowers y1, 792 - 36 =
    // 756.
    const Rect media {0, 0, 612, 792};
    const struct {
        int turns;
        Rect box;  // the CropBox a top margin of 36 gives
    } cases[] = {
        {0, {0, 0, 612, 756}},
        {1, {36, 0, 612, 792}},  // left edge 36 points to the right
        {2, {0, 36, 612, 792}},
        {3, {0, 0, 576, 792}},
    };
    // With three turns the page's right side is shown on top, so the same 36 points come off x1:
    // 612 - 36 = 576.
    for (const auto& c : cases) {
        POMargins m;
        m.top = 36;
        const Rect box = POBoxOfMargins(media, m, c.turns);
        expectRect(box, c.box, "box");
        // And back: the box's margins are the ones set.
        const POMargins back = POMarginsOf(media, box, c.turns);
        EXPECT_FLOAT_EQ(back.top, 36) << c.turns;
        EXPECT_FLOAT_EQ(back.bottom + back.left + back.right, 0) << c.turns;
        // Side numbers follow the order of the POMargins fields: 0 top, 1 bottom, 2 left, 3 right.
        // One turn shows the left side on top, hence 2.
        EXPECT_EQ(POPageSideOf(0, c.turns),
            c.turns == 0       ? 0
                : c.turns == 1 ? 2
                : c.turns == 2 ? 1
                               : 3);
    }
    // Every side round-trips under every rotation, on a MediaBox off the origin.
    const Rect shifted {10, 20, 410, 620};
    for (int turns = 0; turns < 4; ++turns) {
        // Four different values, so two swapped sides can't cancel out. Unturned, the box in
        // between is {21, 27, 397, 615}: 10 + 11, 20 + 7, 410 - 13 and 620 - 5.
        const POMargins m {5, 7, 11, 13};
        const POMargins back = POMarginsOf(shifted, POBoxOfMargins(shifted, m, turns), turns);
        EXPECT_FLOAT_EQ(back.top, 5);
        EXPECT_FLOAT_EQ(back.bottom, 7);
        EXPECT_FLOAT_EQ(back.left, 11);
        EXPECT_FLOAT_EQ(back.right, 13);
    }
}

TEST(POCropGeometry, MarginsFitOnlyWhenTheyLeaveRoom)
{
    float w = 0, h = 0;
    // An odd number of quarter turns swaps width and height.
    PODisplaySize({0, 0, 612, 792}, 1, w, h);
    EXPECT_FLOAT_EQ(w, 792);
    EXPECT_FLOAT_EQ(h, 612);
    POMargins m;
    // The two margins take 600 together. That leaves 12 of 612, runs 10 over at 590 and leaves
    // exactly nothing at 600, which must be refused too.
    m.left = m.right = 300;
    EXPECT_TRUE(POMarginsFit(m, 612, 792));
    EXPECT_FALSE(POMarginsFit(m, 590, 792));
    EXPECT_FALSE(POMarginsFit(m, 600, 792));
}

TEST(POCropGeometry, BoxesOutsideTheCropBoxAreCutAndTinyOnesBecomeIt)
{
    PageFxRects r;
    r.boxes[0] = {50, 50, 500, 700};
    r.boxes[1] = {0, 0, 612, 792};      // ArtBox beyond the CropBox: cut
    r.boxes[2] = {495, 100, 560, 200};  // TrimBox keeps 5 points: becomes the CropBox
    r.boxes[3] = {60, 60, 70, 90};      // BleedBox exactly 10 wide stays
    // Entry 0 is the CropBox the others are fitted to. Cutting comes before measuring: the TrimBox
    // is 65 wide by itself, but only 495 to 500 is left inside the CropBox.
    POFitBoxesToCrop(r);
    expectRect(r.boxes[1], {50, 50, 500, 700}, "art");
    expectRect(r.boxes[2], {50, 50, 500, 700}, "trim");
    expectRect(r.boxes[3], {60, 60, 70, 90}, "bleed");
}

TEST(POCropGeometry, DisplayRectsAreMeasuredFromTheShownTopLeftCorner)
{
    const Rect media {0, 0, 600, 800};
    // Shown y runs downwards. Unturned, the top is 800 - 220 = 580 and the bottom 800 - 20 = 780.
    // One turn makes page y the shown x and page x the shown y, so the numbers only change places.
    const Rect box {10, 20, 110, 220};
    EXPECT_EQ(PODisplayRect(media, box, 0), (IntRect {10, 580, 110, 780}));
    EXPECT_EQ(PODisplayRect(media, box, 1), (IntRect {20, 10, 220, 110}));
    EXPECT_EQ(PODisplayRect(media, box, 2), (IntRect {490, 20, 590, 220}));
    EXPECT_EQ(PODisplayRect(media, box, 3), (IntRect {580, 490, 780, 590}));
}

TEST(POCropDialog, SizeReadOutJoinsNameSizeWordValuesAndUnit)
{
    // The dialog is a widget, and Qt needs the application object to exist before the first widget
    // is made.
    qx::test::ensureApp();
    qx::test::POTestApp app;
    CPDE_POCropDlg dlg(&app, nullptr);
    // The first argument picks the name and the second the unit. The values are printed with two
    // decimals.
    EXPECT_EQ(dlg.FormatBoxSize(0, 1, 8.5f, 11.0f),
        QStringLiteral("Cropped page size:  8.50 \u00D7 11.00  inch"));
    EXPECT_EQ(dlg.FormatBoxSize(3, 4, 215.9f, 279.4f),
        QStringLiteral("BleedBox size:  215.90 \u00D7 279.40  mm"));
}

TEST(PORotate, TurnsAndFilters)
{
    // Direction 0 adds a quarter turn, 1 takes one away and 2 adds two, all modulo 4: 3 + 1 wraps
    // to 0, 0 - 1 wraps to 3.
    const struct {
        int from;
        int direction;
        int to;
    } turns[] = {{3, 0, 0}, {0, 1, 3}, {1, 2, 3}, {0, 0, 1}, {2, 2, 0}};
    for (const auto& t : turns)
        EXPECT_EQ(POTurnedQuarterTurns(t.from, t.direction), t.to) << t.from << " " << t.direction;

    EXPECT_FALSE(POMixesParity({1, 3, 5}));  // pages 2, 4, 6
    EXPECT_TRUE(POMixesParity({0, 1}));
    // The lists hold 0-based indices but the filter speaks of page numbers: 1 keeps even pages
    // (indices 1, 3, 5), 2 keeps odd pages and 0 keeps all.
    EXPECT_EQ(POFilterParity({0, 1, 2, 3, 4, 5}, 1), (PO_PageList {1, 3, 5}));
    EXPECT_EQ(POFilterParity({0, 1, 2, 3, 4, 5}, 2), (PO_PageList {0, 2, 4}));
    EXPECT_EQ(POFilterParity({0, 1, 2}, 0), (PO_PageList {0, 1, 2}));
}

}  // namespace
