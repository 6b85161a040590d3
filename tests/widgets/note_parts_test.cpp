// The note window's parts on their own: the edit's scroll-range threshold, the contents that
// keep their edit, the review-state marks, the close box and the grips.
#include "widget_fixture.h"

#include "widgets/note.h"
#include "widgets/note_parts.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qx::widgets::test::RecordingDevice;
using qx::widgets::test::RecordingWnd;
using qx::widgets::test::RootGuard;
using qx::widgets::test::WidgetEnv;

// Counts the content-changed notes a window has received so far. Other messages are recorded in
// the same list, so its size alone would not do.
int contentChanges(const RecordingWnd& wnd)
{
    int n = 0;
    for (const RecordingWnd::Note& note : wnd.notes)
        n += note.msg == PWL_MSG_CONTENTCHANGED;
    return n;
}

TEST(NoteParts, TheEditRelaysOutOnlyForAScrollRangeChangeOfAtLeastTheTolerance)
{
    WidgetEnv env;
    auto* root = new RecordingWnd;
    root->Create(env.params({0, 0, 200, 200}));
    RootGuard guard {root};
    auto* contents = env.child<CPWL_Note_Contents>(root, {10, 10, 190, 190});
    CPWL_Note_Edit* edit = contents->GetEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetClassName(), QByteArray("CPWL_Edit"));
    EXPECT_EQ(contents->GetChildren().front(), edit);
    EXPECT_FLOAT_EQ(edit->GetItemLeftMargin(), 2.0f);

    // Creating the contents may already have sent notes, so the checks compare with this count and
    // not with zero.
    const int before = contentChanges(*root);
    CPWL_ScrollInfo info {0.00005f, 0, 10, 10, 1};
    // The information travels as an address in the last argument, so the test can change a field
    // of the same struct and send it again.
    edit->OnNotify(
        edit, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
    // A minimum of 0.00005 is too small a change to be passed on; -20 below is far above the
    // tolerance.
    EXPECT_EQ(contentChanges(*root), before);
    info.fContentMin = -20;
    edit->OnNotify(
        edit, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
    EXPECT_EQ(contentChanges(*root), before + 1);
    // The same range again is no change; with forwarding off nothing goes on either.
    edit->OnNotify(
        edit, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
    edit->EnableNotify(false);
    // A real change of range, so only the switched-off forwarding can keep the count where it was.
    info.fContentMin = -40;
    edit->OnNotify(
        edit, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
    EXPECT_EQ(contentChanges(*root), before + 1);

    // The edit is child 0 and stays.
    contents->DeleteReplyWindow(nullptr);
    EXPECT_EQ(contents->GetChildren().size(), 1u);
    EXPECT_EQ(contents->GetEdit(), edit);
    contents->EnableModify(false);
    EXPECT_TRUE(edit->IsReadOnly());
    contents->EnableModify(true);
    EXPECT_FALSE(edit->IsReadOnly());
}

TEST(NoteParts, ReviewStatesDrawTheirMarksInTheirColours)
{
    struct Case {
        int state;
        std::uint32_t fill;
        std::uint32_t stroke;
        // The number of path points tells marks of equal colour apart, as for states 2 and 3. Zero
        // means that nothing may be drawn, as for 0 and for 5, which is past the last state with a
        // mark.
        size_t points;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0xFF00FF00, 0xFF009600, 16},
        {2, 0xFFFF0000, 0xFF960000, 13}, {3, 0xFFFF0000, 0xFF960000, 31},
        {4, 0xFFBFBFBF, 0xFF7F7F7F, 16}, {5, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        RecordingDevice device;
        DrawReviewStateIcon(&device, nullptr, c.state, {0, 0, 14, 14}, 255);
        if (!c.points) {
            EXPECT_TRUE(device.calls.empty());
            // There is no first call to look at for these states.
            continue;
        }
        ASSERT_EQ(device.calls.size(), 1u);
        EXPECT_EQ(device.calls[0].fill, c.fill);
        EXPECT_EQ(device.calls[0].stroke, c.stroke);
        EXPECT_EQ(device.calls[0].points.size(), c.points);
    }
}

TEST(NoteParts, TheCloseBoxCrossShiftsWhilePressedAndTheGripsDrawTwoLines)
{
    WidgetEnv env;
    PWL_CREATEPARAM cp = env.params({0, 0, 14, 14}, PWL_STYLE_VISIBLE | PWL_STYLE_BORDER);
    cp.nBorderStyle = PBS_BEVELED;
    cp.dwBorderWidth = 2;
    cp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
    auto* box = new CPWL_Note_CloseBox;
    box->Create(cp);
    RootGuard guard {box};
    // Draws the box on a fresh device and returns the points of the last call, so the cross has to
    // be drawn after the background and border. The points are copied because the device ends with
    // the lambda.
    auto cross = [box] {
        RecordingDevice device;
        box->DrawAppearance(&device, nullptr);
        return device.calls.back().points;
    };
    const std::vector<qx::platform::PathPoint> up = cross();
    ASSERT_EQ(up.size(), 4u);
    EXPECT_FLOAT_EQ(up[0].x, 4.0f);  // client (2, 2, 12, 12) shrunk by 2
    EXPECT_FLOAT_EQ(up[1].y, 10.0f);
    box->OnLButtonDown({7, 7});
    EXPECT_EQ(box->GetBorderStyle(), PBS_INSET);
    const std::vector<qx::platform::PathPoint> down = cross();
    // Half a unit right and half a unit down from (4, 4), as y grows upwards. The shift goes with
    // the inset border to make the box look pushed in.
    EXPECT_FLOAT_EQ(down[0].x, 4.5f);
    EXPECT_FLOAT_EQ(down[0].y, 3.5f);
    box->OnLButtonUp({7, 7});
    EXPECT_EQ(box->GetBorderStyle(), PBS_BEVELED);

    auto* grip = new CPWL_Note_RBBox;
    grip->Create(env.params({0, 0, 8, 8}));
    RootGuard gripGuard {grip};
    RecordingDevice device;
    grip->DrawAppearance(&device, nullptr);
    // Both lines go out as one path. Its four points are two start and end pairs, from the top
    // right corner (8, 8) to the middle of the bottom edge (4, 0).
    ASSERT_EQ(device.calls.size(), 1u);
    const std::vector<qx::platform::PathPoint>& lines = device.calls[0].points;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].x, 8.0f);
    EXPECT_EQ(lines[0].y, 8.0f);
    EXPECT_EQ(lines[3].x, 4.0f);
    EXPECT_EQ(lines[3].y, 0.0f);
}

}  // namespace
