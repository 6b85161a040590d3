// The thumbnails' selection rules: clicks with and without Ctrl and Shift, the swap partner, and
// the zoom steps.
#include "navigation/thumbnails/thumb_selection.h"

#include <gtest/gtest.h>

namespace {

using Sel = CPDE_ThumbSelection;
using Pages = std::vector<std::uint32_t>;

// One row gives a whole state before one Click and the whole state expected after it. The page
// lists are compared element by element, so their order counts.
struct ClickCase {
    const char* name;
    Pages before;
    int focusBefore;
    // The page of the release comes first, then that of the press; -1 means no page, as it does
    // for the focus.
    int page, press;
    Sel::Modifier modifier;
    Pages after;  // in the order added
    int focusAfter;
};

TEST(ThumbSelection, ClicksFollowTheModifierRules)
{
    const ClickCase cases[] = {
        {"plain click selects only the page", {1, 3}, 3, 5, 5, Sel::kPlain, {5}, 5},
        {"press and release on different pages", {1, 3}, 3, 5, 4, Sel::kPlain, {}, -1},
        {"plain click beside pages", {2}, 2, -1, -1, Sel::kPlain, {}, -1},
        {"ctrl adds and focuses", {1}, 1, 4, 4, Sel::kCtrl, {1, 4}, 4},
        {"ctrl on the focused page deselects it, focus stays", {1, 4}, 4, 4, 4, Sel::kCtrl, {1}, 4},
        {"ctrl on other pages clears", {1, 4}, 4, 2, 3, Sel::kCtrl, {}, -1},
        {"shift selects the range from the focus", {4}, 4, 1, 1, Sel::kShift, {1, 2, 3, 4}, 4},
        {"shift without focus selects and focuses", {}, -1, 3, 3, Sel::kShift, {3}, 3},
        {"shift on the focus itself", {2, 6}, 2, 2, 2, Sel::kShift, {2}, 2},
        {"shift on different pages empties", {2}, 2, 3, 1, Sel::kShift, {}, -1},
    };
    for (const ClickCase& c : cases) {
        Sel sel;
        for (std::uint32_t p : c.before)
            sel.Add(int(p));
        // The focus is set after the pages, so the row's own value stands whatever Add does to it.
        sel.SetFocus(c.focusBefore);
        sel.Click(c.page, c.press, c.modifier);
        EXPECT_EQ(sel.Pages(), c.after) << c.name;
        EXPECT_EQ(sel.Focus(), c.focusAfter) << c.name;
    }
}

TEST(ThumbSelection, ACtrlDeselectThenShiftSelectsTheRangeFromTheKeptFocus)
{
    Sel sel;
    sel.Click(2, 2, Sel::kPlain);
    sel.Click(2, 2, Sel::kCtrl);
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_EQ(sel.Focus(), 2);
    // The range needs an anchor although nothing is selected: page 2 was deselected but kept the
    // focus, so Shift on 5 gives 2 to 5.
    sel.Click(5, 5, Sel::kShift);
    EXPECT_EQ(sel.Sorted(), (Pages {2, 3, 4, 5}));
}

TEST(ThumbSelection, TheSwapPartnerPrefersANeighbourThenTheNearestThenTheNextPage)
{
    struct Case {
        Pages selected;
        int focus, pageCount, partner;
    } cases[] = {
        {{4}, 4, 10, 5},        // only the focus: the next page
        {{9}, 9, 10, 8},        // the last page: the previous one
        {{1, 4, 5}, 4, 10, 5},  // a neighbour at once
        {{0, 4, 8}, 4, 10, 0},  // equal distance: the earlier
        {{0, 4, 7}, 4, 10, 7},  // the nearest
        {{4, 3, 1}, 4, 10, 3},  // order of selection does not matter
    };
    for (const Case& c : cases) {
        Sel sel;
        for (std::uint32_t p : c.selected)
            sel.Add(int(p));
        sel.SetFocus(c.focus);
        // Distances count from the focus. In {0, 4, 7} page 7 is 3 away and page 0 is 4 away, so 7
        // wins; with 8 in its place both are 4 away and 0 wins.
        EXPECT_EQ(sel.SwapPartner(c.pageCount), c.partner) << "focus " << c.focus;
    }
}

TEST(ThumbSelection, ZoomStepsAndTheirEnds)
{
    // The comparison allows a few rounding units at most, so the steps must be the short decimals
    // themselves: 0.0312 is not 0.03125, and 0.6667 is not two thirds.
    EXPECT_DOUBLE_EQ(Sel::ZoomOutFrom(0.0625), 0.0312);
    EXPECT_DOUBLE_EQ(Sel::ZoomInFrom(0.5), 0.6667);
    EXPECT_DOUBLE_EQ(Sel::ZoomInFrom(0.125), 0.18);
    EXPECT_DOUBLE_EQ(Sel::ZoomOutFrom(0.125), 0.0625);
    EXPECT_DOUBLE_EQ(Sel::ZoomInFrom(0.6667), 1.0);
    // Zooming out from 0.0312 neither stays there nor goes lower; it comes back to 1.0.
    EXPECT_DOUBLE_EQ(Sel::ZoomOutFrom(0.0312), 1.0);
}

TEST(ThumbSelection, AddKeepsOrderWithoutDuplicatesAndSortedCopies)
{
    Sel sel;
    // The second 5 and the second 2 are dropped and do not move the first ones.
    for (int p : {5, 2, 5, 9, 2})
        sel.Add(p);
    EXPECT_EQ(sel.Pages(), (Pages {5, 2, 9}));
    EXPECT_EQ(sel.Sorted(), (Pages {2, 5, 9}));
}

}  // namespace
