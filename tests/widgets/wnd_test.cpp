/*
 * Exercises the base window class: geometry, painting, repaint requests, mouse and focus routing,
 * child lists and the provider's extra menu. Each test builds a small tree of windows through
 * WidgetEnv, whose handler and provider record what the windows ask for, and then compares those
 * records with values worked out by hand. Creation parameters carry these collaborators from the
 * root to its children. A root is held by a RootGuard declared after the environment, so that the
 * windows are destroyed while handler, provider and host still exist. The last test replaces the
 * recording handler with the real one and watches a Qt widget being repainted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPaintEvent>

#include "widget_fixture.h"
#include "widgets/scroll_bar.h"

using namespace qx::widgets::test;

namespace {

const CPWL_WidgetColor kGray(COLORTYPE_GRAY, 0.5f);
const CPWL_WidgetColor kBlack(COLORTYPE_GRAY, 0);

}  // namespace

TEST(Wnd, ZeroRootIsValidAndDrawsNothing)
{
    WidgetEnv env;
    // Both styles and both colours are set, so the empty output below comes from the empty
    // rectangle and not from a missing style.
    PWL_CREATEPARAM cp =
        env.params({}, PWL_STYLE_VISIBLE | PWL_STYLE_BACKGROUND | PWL_STYLE_BORDER);
    cp.sBackgroundColor = kGray;
    cp.sBorderColor = kBlack;
    auto* root = new CPWL_Wnd;
    root->Create(cp);
    // Cleans up even when an ASSERT leaves the test early.
    RootGuard guard {root};
    EXPECT_TRUE(root->IsValid());
    EXPECT_TRUE(root->IsVisible());
    RecordingDevice device;
    root->DrawAppearance(&device, nullptr);
    EXPECT_TRUE(device.calls.empty());
    QByteArray stream;
    root->GetAppearanceStream(stream);
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_EQ(root->GetClientRect(), PWL_FloatRect {});
    EXPECT_EQ(root->GetClassName(), "CPWL_Wnd");
}

TEST(Wnd, BackgroundAndBorderOnTheDeviceAndInTheStream)
{
    WidgetEnv env;
    // Given reversed: stored normalised.
    PWL_CREATEPARAM cp =
        env.params({10, 5, 0, 0}, PWL_STYLE_VISIBLE | PWL_STYLE_BACKGROUND | PWL_STYLE_BORDER);
    cp.sBackgroundColor = CPWL_WidgetColor(COLORTYPE_RGB, 0.4f, 0.6f, 0.8f);
    cp.sBorderColor = kBlack;
    cp.nBorderStyle = PBS_BEVELED;
    cp.dwBorderWidth = 2;
    cp.nTransparency = 128;
    auto* root = new CPWL_Wnd;
    root->Create(cp);
    RootGuard guard {root};
    const PWL_FloatRect rect {0, 0, 10, 5};
    EXPECT_EQ(root->GetWindowRect(), rect);
    EXPECT_EQ(root->GetCreationParam().rcRectWnd, rect);
    // The clip reaches 1 unit beyond the window on every side.
    EXPECT_EQ(root->GetClipRect(), (PWL_FloatRect {-1, -1, 11, 6}));
    // The border of 2 comes off each side: 10 by 5 leaves 2..8 across and 2..3 upwards.
    EXPECT_EQ(root->GetClientRect(), (PWL_FloatRect {2, 2, 8, 3}));
    EXPECT_EQ(root->GetFocusRect(), (PWL_FloatRect {-1, -1, 11, 6}));
    EXPECT_EQ(root->GetCenterPoint(), (PWL_FloatPoint {5, 2.5f}));

    const CPWL_WidgetColor lt = root->GetBorderLeftTopColor(PBS_BEVELED);
    const CPWL_WidgetColor rb = root->GetBorderRightBottomColor(PBS_BEVELED);
    EXPECT_EQ(lt, CPWL_WidgetColor(COLORTYPE_GRAY, 1));
    // The bevel's shaded side is derived from the background, halved; the inset colours are fixed
    // grays.
    EXPECT_EQ(rb, DivideColor(cp.sBackgroundColor, 2));
    EXPECT_EQ(root->GetBorderLeftTopColor(PBS_INSET), CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f));
    EXPECT_EQ(root->GetBorderRightBottomColor(PBS_INSET), CPWL_WidgetColor(COLORTYPE_GRAY, 0.75f));
    EXPECT_EQ(root->GetBorderRightBottomColor(PBS_SOLID), CPWL_WidgetColor());

    QByteArray stream;
    root->GetAppearanceStream(stream);
    // The expected text is built with the same helper functions, so this checks the order and the
    // arguments, not the operators themselves.
    EXPECT_EQ(stream,
        GetRectFillAppStream(rect, cp.sBackgroundColor) +
            GetBorderAppStream(rect, 2, kBlack, lt, rb, PBS_BEVELED, cp.sDash));

    RecordingDevice device;
    root->DrawAppearance(&device, nullptr);
    ASSERT_EQ(device.calls.size(), 4u);  // background, then the three bevel parts
    // The window's transparency is passed on as the alpha, 128 or 0x80, for the background as well
    // as for the border.
    EXPECT_EQ(device.calls[0].fill, ColorToARGB(cp.sBackgroundColor, 128));
    // On the device the fill starts inside the border, while the stream above fills the whole
    // rectangle.
    EXPECT_EQ(device.calls[0].points[0].x, 2);  // deflated by the border
    EXPECT_EQ(device.calls[3].fill, 0x80000000u);

    // Without the border style the border counts for nothing.
    root->RemoveFlag(PWL_STYLE_BORDER);
    EXPECT_EQ(root->GetBorderWidth(), 0);
    EXPECT_EQ(root->GetBorderColor(), CPWL_WidgetColor());
    // Ignored while the border style is off, so the bevel remains.
    root->SetBorderStyle(PBS_DASH);
    EXPECT_EQ(root->GetBorderStyle(), PBS_BEVELED);
}

TEST(Wnd, MoveAndInvalidation)
{
    WidgetEnv env;
    env.provider.matrix = {2, 0, 0, -2, 10, 200};  // a page shown at twice its size
    auto* root = new RecordingWnd;
    int data = 0;
    PWL_CREATEPARAM cp = env.params({0, 0, 100, 50});
    cp.pAttachedData = &data;
    root->Create(cp);
    RootGuard guard {root};
    // Create may already have placed children, so later counts are taken relative to this one.
    const int repositions = root->repositions;

    // An unchanged rectangle does no work, although both flags ask for repositioning and
    // repainting.
    root->Move({0, 0, 100, 50}, true, true);
    EXPECT_EQ(root->repositions, repositions);
    EXPECT_TRUE(env.handler.invalidated.empty());

    root->Move({100, 50, 10, 0}, true, true);  // reversed: stored normalised
    EXPECT_EQ(root->GetWindowRect(), (PWL_FloatRect {10, 0, 100, 50}));
    EXPECT_EQ(root->GetCreationParam().rcRectWnd, (PWL_FloatRect {10, 0, 100, 50}));
    EXPECT_EQ(root->repositions, repositions + 1);
    // The union of old and new places on the device, 2 pixels larger.
    ASSERT_EQ(env.handler.invalidated.size(), 1u);
    // The union is 0..100 by 0..50. The matrix maps x to 2x + 10 = 10..210 and y to 200 - 2y =
    // 100..200; the margin of 2 gives 8, 98, 212, 202.
    EXPECT_EQ(env.handler.invalidated[0], (PWL_DeviceRect {8, 98, 212, 202}));
    EXPECT_EQ(env.handler.windows[0], env.host.get());
    // The provider gets back the very pointer set as attached data, which is how it can tell
    // windows apart.
    EXPECT_EQ(env.provider.lastData, &data);

    // The clip limits a repaint unless the style says otherwise.
    env.provider.matrix = {};
    env.handler.invalidated.clear();
    root->SetClipRect({20, 20, 0, 0});
    EXPECT_EQ(root->GetClipRect(), (PWL_FloatRect {0, 0, 20, 20}));
    const PWL_FloatRect area {10, 10, 50, 50};
    root->InvalidateRect(&area);
    root->AddFlag(PWL_STYLE_NOREFRESHCLIP);
    root->InvalidateRect(&area);
    root->RemoveFlag(PWL_STYLE_NOREFRESHCLIP);
    root->InvalidateRect();  // the whole window, clipped
    root->EnableRefresh(false);
    root->InvalidateRect(&area);
    root->EnableRefresh(true);
    // Four requests were made, but the one sent while refresh was off is dropped and not caught up
    // later.
    ASSERT_EQ(env.handler.invalidated.size(), 3u);
    // The area 10..50 is cut to 10..20 by the clip and then widened by 2, so the margin may reach
    // outside the clip.
    EXPECT_EQ(env.handler.invalidated[0], (PWL_DeviceRect {8, 8, 22, 22}));
    EXPECT_EQ(env.handler.invalidated[1], (PWL_DeviceRect {8, 8, 52, 52}));
    // The window 10..100 by 0..50 cut by the clip is 10..20 by 0..20; the margin takes the top
    // edge to -2.
    EXPECT_EQ(env.handler.invalidated[2], (PWL_DeviceRect {8, -2, 22, 22}));

    // Hidden, a window repaints nothing (it draws nothing), but hiding it repaints its place.
    env.handler.invalidated.clear();
    root->SetVisible(false);
    // The request must go out while the window still counts as visible, otherwise its old image
    // would stay on the screen.
    EXPECT_EQ(env.handler.invalidated.size(), 1u);
    root->InvalidateRect(&area);
    root->Move({0, 0, 30, 30}, true, true);
    EXPECT_EQ(env.handler.invalidated.size(), 1u);
    root->SetVisible(true);
    EXPECT_EQ(env.handler.invalidated.size(), 2u);
    root->Move({10, 0, 100, 50}, true, true);

    // Rounding adds 0.5 and truncates.
    EXPECT_EQ(root->ToDeviceRect({0.2f, 0.7f, 1.5f, 2.4f}), (PWL_DeviceRect {0, 1, 2, 2}));
    std::int32_t x = 0, y = 0;
    // -0.7 + 0.5 = -0.2 is cut towards zero to 0, and not down to -1.
    root->ToDevicePoint({-0.7f, 2.5f}, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 3);
    // Far-off and undefined values are clamped, so that differences of them stay defined.
    const PWL_DeviceRect far = root->ToDeviceRect({-1e30f, -1e30f, 1e30f, 1e30f});
    EXPECT_EQ(far, (PWL_DeviceRect {-1000000000, -1000000000, 1000000000, 1000000000}));
    // Two clamped values differ by at most 2000000000, which still fits a signed 32-bit integer.
    EXPECT_EQ(far.x1 - far.x0, 2000000000);
    // NaN becomes 0; converting it to an integer directly would be undefined.
    root->ToDevicePoint({std::nanf(""), std::nanf("")}, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // A window not yet created only stores the rectangle.
    RecordingWnd loose;
    loose.Move({0, 0, 5, 5}, true, true);
    EXPECT_EQ(loose.GetWindowRect(), (PWL_FloatRect {0, 0, 5, 5}));
    EXPECT_EQ(loose.repositions, 0);
}

// A part of the window asked to be painted again is clipped; one wholly outside the clip (as
// lines scrolled out of an edit) asks the device for nothing, one touching its edge for a strip.
TEST(Wnd, APartWhollyOutsideTheClipRepaintsNothing)
{
    WidgetEnv env;
    auto* root = new RecordingWnd;
    root->Create(env.params({0, 0, 100, 50}));
    RootGuard guard {root};
    root->SetClipRect({0, 0, 20, 20});
    // Each row pairs a part with the repaints expected. {20, 5, 30, 10} meets the clip in the line
    // x = 20, which the margin turns into the strip 18..22. {21, 5, 30, 10} misses it by 1 and
    // yields nothing, although the margin alone would have reached back over the edge. Reversed
    // parts are put in order before the comparison.
    const struct {
        PWL_FloatRect part;
        std::vector<PWL_DeviceRect> asked;
    } cases[] = {
        {{5, 5, 10, 10}, {{3, 3, 12, 12}}},
        {{10, 10, 50, 50}, {{8, 8, 22, 22}}},
        {{20, 5, 30, 10}, {{18, 3, 22, 12}}},
        {{-10, 5, 0, 10}, {{-2, 3, 2, 12}}},
        {{5, 20, 10, 400}, {{3, 18, 12, 22}}},
        {{21, 5, 30, 10}, {}},
        {{-10, 5, -1, 10}, {}},
        {{5, 21, 10, 30}, {}},
        {{5, -400, 10, -0.5f}, {}},
        {{30, 10, 21, 5}, {}},
        {{5, 10, 10, 5}, {{3, 3, 12, 12}}},
    };
    for (const auto& c : cases) {
        // Cleared for each row so that a request from an earlier row is not counted again.
        env.handler.invalidated.clear();
        root->InvalidateRect(&c.part);
        EXPECT_EQ(env.handler.invalidated, c.asked) << c.part.x0 << "," << c.part.y0;
    }
    // Without a clip every part is asked for.
    root->SetClipRect({});
    env.handler.invalidated.clear();
    // This part lies outside the 100 by 50 window too: the window's own rectangle does not limit a
    // given part.
    const PWL_FloatRect far {200, 200, 210, 210};
    root->InvalidateRect(&far);
    EXPECT_EQ(env.handler.invalidated, (std::vector<PWL_DeviceRect> {{198, 198, 212, 212}}));
}

TEST(Wnd, ClientRectangleAndScrollBar)
{
    WidgetEnv env;
    const std::uint32_t flags = PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PWL_STYLE_VSCROLL;
    for (const bool rtl : {false, true}) {
        auto* root = new CPWL_Wnd;
        root->Create(env.params({0, 0, 100, 50}, flags | (rtl ? PWL_STYLE_RTL : 0)));
        RootGuard guard {root};
        CPWL_ScrollBar* bar = root->GetVScrollBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetFlags(), 0xA0600000u);
        EXPECT_EQ(bar->GetTransparency(), 150);
        EXPECT_EQ(bar->GetBackgroundColor(), CPWL_WidgetColor(COLORTYPE_GRAY, 1));
        EXPECT_EQ(bar->GetParentWindow(), root);
        // Create makes the bar itself and enters it as an ordinary child.
        EXPECT_EQ(root->GetChildren(), (std::vector<CPWL_Wnd*> {bar}));
        EXPECT_FALSE(bar->IsVisible());  // shown by its owner when there is something to scroll
        // A hidden bar takes no room, so only the border of 1 comes off.
        EXPECT_EQ(root->GetClientRect(), (PWL_FloatRect {1, 1, 99, 49}));

        bar->SetVisible(true);
        if (rtl) {
            // The bar is 12 wide and sits inside the border, on the left for right-to-left
            // windows: 1 + 12 = 13. On the other side it begins at 99 - 12 = 87.
            EXPECT_EQ(bar->GetWindowRect(), (PWL_FloatRect {1, 1, 13, 49}));
            EXPECT_EQ(root->GetClientRect(), (PWL_FloatRect {13, 1, 99, 49}));
        } else {
            EXPECT_EQ(bar->GetWindowRect(), (PWL_FloatRect {87, 1, 99, 49}));
            EXPECT_EQ(root->GetClientRect(), (PWL_FloatRect {1, 1, 87, 49}));
        }
        // Without the style the bar is not the window's.
        root->RemoveFlag(PWL_STYLE_VSCROLL);
        EXPECT_EQ(root->GetVScrollBar(), nullptr);
        // Put back before the guard destroys the window at the end of this pass.
        root->AddFlag(PWL_STYLE_VSCROLL);
    }

    // Narrower than the visible bar and the borders: no client area at all.
    auto* narrow = new CPWL_Wnd;
    narrow->Create(env.params({0, 0, 10, 50}, flags));
    RootGuard narrowGuard {narrow};
    narrow->GetVScrollBar()->SetVisible(true);
    // Inside the borders 8 units are left, fewer than the 12 of the bar, and the result is the
    // empty rectangle, not a reversed one.
    EXPECT_EQ(narrow->GetClientRect(), PWL_FloatRect {});

    // A border wider than half the window leaves the normalised remainder.
    PWL_CREATEPARAM thick = env.params({0, 0, 10, 50}, PWL_STYLE_VISIBLE | PWL_STYLE_BORDER);
    thick.dwBorderWidth = 6;
    auto* framed = new CPWL_Wnd;
    framed->Create(thick);
    RootGuard framedGuard {framed};
    // Across, 0 + 6 = 6 and 10 - 6 = 4 cross over and are swapped to 4..6; upwards 6..44 is left.
    EXPECT_EQ(framed->GetClientRect(), (PWL_FloatRect {4, 6, 6, 44}));
}

TEST(Wnd, MouseRoutingHitAndCapture)
{
    WidgetEnv env;
    auto* root = new RecordingWnd;
    root->Create(env.params({0, 0, 100, 100}));
    RootGuard guard {root};
    RecordingWnd* first = env.child(root, {0, 0, 50, 50});
    RecordingWnd* second = env.child(root, {25, 25, 75, 75});

    // Overlap: the child created first gets the click.
    root->OnLButtonDown({30, 30});
    EXPECT_EQ(first->presses.size(), 1u);
    EXPECT_TRUE(second->presses.empty());
    EXPECT_EQ(env.handler.cursors.size(), 1u);  // the hit window's cursor

    // Captured: every event goes to the child, even far outside it.
    second->SetCapture();
    EXPECT_TRUE(root->IsOnMousePath(second));
    EXPECT_TRUE(root->IsOnMousePath(root));
    EXPECT_FALSE(root->IsOnMousePath(first));
    // This point lies within first and the next one in neither child, yet both go to second.
    root->OnLButtonDown({5, 5});
    root->OnLButtonUp({99, 1});
    ASSERT_EQ(second->presses.size(), 1u);
    EXPECT_EQ(second->presses[0], (PWL_FloatPoint {5, 5}));
    EXPECT_EQ(second->releases.size(), 1u);
    EXPECT_EQ(first->presses.size(), 1u);

    // Releasing at the root clears the path for the whole tree, including the child that took the
    // capture.
    root->ReleaseCapture();
    EXPECT_FALSE(root->IsOnMousePath(second));
    // No child lies at this point, so the press stays with the root.
    root->OnLButtonDown({90, 90});
    EXPECT_EQ(second->presses.size(), 1u);

    // A child with a matrix gets points in its own coordinates.
    PWL_CREATEPARAM cp = root->GetCreationParam();
    cp.rcRectWnd = {0, 0, 10, 10};
    cp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE;
    cp.pParentWnd = root;
    cp.mtChild = PWL_Matrix::translate(80, 0);
    auto* moved = new RecordingWnd;
    moved->Create(cp);
    // 85 is beyond both earlier children; minus the shift of 80 it is 5 in the new child.
    root->OnLButtonDown({85, 5});
    ASSERT_EQ(moved->presses.size(), 1u);
    EXPECT_EQ(moved->presses[0], (PWL_FloatPoint {5, 5}));
    EXPECT_EQ(moved->ChildToParent(PWL_FloatPoint {1, 1}), (PWL_FloatPoint {81, 1}));
    EXPECT_EQ(moved->GetChildToRoot(), PWL_Matrix::translate(80, 0));
    env.provider.matrix = PWL_Matrix::scale(2, 2);
    // The child's shift is applied first and the page scale second, so 80 becomes 160.
    EXPECT_EQ(moved->GetWindowMatrix(), (PWL_Matrix {2, 0, 0, 2, 160, 0}));

    // Disabled trees refuse input; OnDisabled runs once on each window that changes.
    root->EnableWindow(false);
    root->EnableWindow(false);
    // The qualified call skips the override in RecordingWnd, which returns true regardless of the
    // base result.
    EXPECT_FALSE(root->CPWL_Wnd::OnLButtonDown({30, 30}));
    EXPECT_EQ(first->presses.size(), 1u);
    // Two calls, one notification: a window that is already disabled is not told again.
    EXPECT_EQ(root->disabled, 1);
    EXPECT_EQ(first->disabled, 1);
    EXPECT_EQ(moved->disabled, 1);
}

TEST(Wnd, FocusPathsOfSeparateTrees)
{
    WidgetEnv env;
    auto* one = new RecordingWnd;
    one->Create(env.params({0, 0, 100, 100}));
    RootGuard g1 {one};
    auto* two = new RecordingWnd;
    two->Create(env.params({0, 0, 100, 100}));
    RootGuard g2 {two};
    RecordingWnd* a = env.child(one, {0, 0, 10, 10});
    RecordingWnd* b = env.child(one, {20, 0, 30, 10});
    RecordingWnd* other = env.child(two, {0, 0, 10, 10});

    a->SetFocus();
    EXPECT_EQ(a->setFocus, 1);
    EXPECT_TRUE(a->IsFocused());
    EXPECT_EQ(one->GetFocused(), a);
    // The path runs from the focused window up to its root, so the root is on it too.
    EXPECT_TRUE(one->IsOnFocusPath(one));

    // Each tree keeps its own focus path, so focus in one root takes nothing from the other.
    other->SetFocus();  // another input control
    EXPECT_EQ(a->killFocus, 0);
    EXPECT_EQ(one->GetFocused(), a);
    EXPECT_EQ(two->GetFocused(), other);

    a->SetFocus();  // again: OnSetFocus without OnKillFocus
    EXPECT_EQ(a->setFocus, 2);
    EXPECT_EQ(a->killFocus, 0);

    b->KillFocus();  // off the path: nothing
    EXPECT_EQ(one->GetFocused(), a);
    // Moving the focus within a tree tells the old holder first that it has lost it; b did not
    // need a to give it up.
    b->SetFocus();
    EXPECT_EQ(a->killFocus, 1);
    EXPECT_EQ(one->GetFocused(), b);
    b->KillFocus();
    EXPECT_EQ(b->killFocus, 1);
    EXPECT_EQ(one->GetFocused(), nullptr);
}

TEST(Wnd, ChildListVisibilityAndDrawing)
{
    WidgetEnv env;
    auto* root = new RecordingWnd;
    root->Create(env.params({0, 0, 100, 100}));
    RootGuard guard {root};
    RecordingWnd* a = env.child(root, {0, 0, 10, 10});
    RecordingWnd* b = env.child(root, {10, 0, 20, 10});
    RecordingWnd* c = env.child(root, {20, 0, 30, 10});
    // Destroy takes the window out of its parent's list and has to come before delete, or the
    // parent would keep a dangling pointer.
    b->Destroy();
    delete b;
    EXPECT_EQ(root->GetChildren(), (std::vector<CPWL_Wnd*> {a, c}));
    RecordingWnd* d = env.child(root, {30, 0, 40, 10});
    EXPECT_EQ(root->GetChildren(), (std::vector<CPWL_Wnd*> {a, c, d}));
    EXPECT_TRUE(root->ContainsWnd(d));
    // Containment is asked downwards: a child does not contain its parent.
    EXPECT_FALSE(a->ContainsWnd(root));
    EXPECT_EQ(d->GetRootWnd(), root);

    const int repositions = root->repositions;
    root->SetVisible(false);
    root->SetVisible(false);
    // Hiding twice repositions once, as the second call changes nothing.
    EXPECT_EQ(root->repositions, repositions + 1);
    // The children were not hidden themselves; they follow the root's state.
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(d->IsVisible());
    root->SetVisible(true);

    // Children draw after the parent, through their child matrix, with the device layout.
    PWL_CREATEPARAM cp = root->GetCreationParam();
    cp.rcRectWnd = {0, 0, 10, 10};
    cp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE | PWL_STYLE_BACKGROUND;
    cp.sBackgroundColor = kGray;
    // Two levels below the root, so matrix and layout have to be handed down through a, which
    // draws nothing itself.
    cp.pParentWnd = a;
    cp.mtChild = PWL_Matrix::translate(5, 0);
    auto* inner = new RecordingWnd;
    inner->Create(cp);
    root->SetDeviceLayout(1);
    RecordingDevice device;
    const PWL_Matrix toDevice = PWL_Matrix::scale(2, 2);
    root->DrawAppearance(&device, &toDevice);
    ASSERT_EQ(device.calls.size(), 1u);
    // The shift of 5 passes through the scale of 2 and arrives as 10.
    EXPECT_EQ(device.calls[0].matrix, QTransform(2, 0, 0, 2, 10, 0));
    EXPECT_EQ(inner->GetDeviceLayout(), 1u);
    QByteArray stream;
    root->GetAppearanceStream(stream);  // child matrices do not apply to streams
    EXPECT_EQ(stream, GetRectFillAppStream({0, 0, 10, 10}, kGray));
}

TEST(Wnd, KeyStatesAndCursor)
{
    WidgetEnv env;
    PWL_CREATEPARAM cp = env.params({0, 0, 10, 10});
    cp.eCursorType = 3;
    auto* root = new CPWL_Wnd;
    root->Create(cp);
    RootGuard guard {root};
    env.handler.shift = true;
    EXPECT_TRUE(root->IsShiftKeyDown());
    // The recording handler answers for Shift alone; Ctrl falls back to the base class.
    EXPECT_FALSE(root->IsCtrlKeyDown());
    root->SetCursor();
    EXPECT_EQ(env.handler.cursors, (std::vector<int> {3}));

    // Never created, so it has no handler and no shared focus or capture state; the calls below
    // must simply do nothing.
    CPWL_Wnd bare;  // no collaborators at all
    EXPECT_FALSE(bare.IsShiftKeyDown());
    bare.SetFocus();
    bare.SetCapture();
    EXPECT_EQ(bare.GetFocused(), nullptr);
}

TEST(Wnd, ProviderAddsTheTextDirectionSubmenu)
{
    qx::test::ensureApp();
    MatrixProvider provider;
    QMenu menu;
    // The provider's list is still empty, and a missing index yields an empty string.
    provider.AddExtraMenuItems(&menu, nullptr);  // no title: nothing
    EXPECT_TRUE(menu.actions().isEmpty());

    // The submenu takes its texts from indices 7, 8 and 9; the digits before them would expose an
    // index that is off by some places.
    provider.texts = {
        "0", "1", "2", "3", "4", "5", "6", "Direction", "Left to right", "Right to left"};
    provider.AddExtraMenuItems(&menu, nullptr);
    ASSERT_EQ(menu.actions().size(), 1);
    QMenu* sub = menu.actions()[0]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), "Direction");
    ASSERT_EQ(sub->actions().size(), 2);
    EXPECT_EQ(sub->actions()[0]->data().toInt(), PWL_COMMAND_LTR);
    EXPECT_EQ(sub->actions()[0]->text(), "Left to right");
    // With no edit given, left to right is the checked direction.
    EXPECT_TRUE(sub->actions()[0]->isChecked());
    EXPECT_EQ(sub->actions()[1]->data().toInt(), PWL_COMMAND_RTL);
    EXPECT_FALSE(sub->actions()[1]->isChecked());

    class NoExtras : public MatrixProvider {
        bool HasExtraMenuItems() override { return false; }
    } none;
    // The same texts as above, so the empty menu can be due to the override alone.
    none.texts = provider.texts;
    QMenu other;
    none.AddExtraMenuItems(&other, nullptr);
    EXPECT_TRUE(other.actions().isEmpty());
}

namespace {

// Gathers the regions of all paint events, so a test can see which part of the widget was really
// repainted.
class PaintRecorder : public QWidget {
public:
    QRegion painted;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted += event->region();
        ++paints;
    }
};

}  // namespace

TEST(Wnd, TheSystemHandlerRepaintsOnlyTheInvalidatedDeviceRectangle)
{
    qx::test::ensureApp();
    CPDE_SystemHandler handler(nullptr);
    MatrixProvider provider;
    provider.matrix = {1, 0, 0, -1, 0, 300};  // y up in the window, as on a page
    PaintRecorder host;
    host.resize(300, 300);
    host.show();
    // The first full paint has to be over before the record is cleared, or it would be mistaken
    // for the invalidated part.
    ASSERT_TRUE(runUntil([&] { return host.paints > 0; }));
    host.painted = QRegion();

    PWL_CREATEPARAM cp;
    cp.rcRectWnd = {0, 0, 300, 300};
    cp.dwFlags = PWL_STYLE_VISIBLE;
    cp.pSystemHandler = &handler;
    cp.pProvider = &provider;
    cp.hAttachedWnd = &host;
    auto* root = new CPWL_Wnd;
    root->Create(cp);
    RootGuard guard {root};
    const PWL_FloatRect area {10, 20, 30, 40};
    root->InvalidateRect(&area);
    // The request only schedules a repaint; the paint event arrives when the event loop runs.
    ASSERT_TRUE(runUntil([&] { return !host.painted.isEmpty(); }));
    // Page y 20..40 is window y 260..280; 2 pixels more on every side.
    EXPECT_EQ(host.painted.boundingRect(), QRect(QPoint(8, 258), QPoint(31, 281)));
}
