// The blocks below a paragraph an edit made taller: which move down, and how far.
#include "contentedit/ce_para_push.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qx::contentedit::BlockPush;
using qx::contentedit::BlocksPushedDown;
using qx::pdfcore::Rect;

// A paragraph 200 pt wide from x 50, its bottom at y 500 before and 488 after it gained a line;
// the blocks of each case are boxes of the page, and `moved` the ones that go down by 12 pt.
TEST(ContentEditPush, BlocksBelowAGrownParagraphInItsColumnMoveDownByTheHeightItGained)
{
    const Rect before {50, 500, 250, 560};
    const Rect after {50, 488, 250, 560};
    const struct {
        const char* name;
        std::vector<Rect> blocks;
        std::vector<size_t> moved;
    } cases[] = {
        {"the last paragraph of the page: nothing below", {{50, 600, 250, 700}}, {}},
        {"the next paragraph and the picture under it", {{50, 480, 250, 497}, {60, 300, 200, 470}},
            {0, 1}},
        {"a paragraph beside in the other column stays", {{300, 420, 500, 560}}, {}},
        {"the other column stays while this one moves",
            {{50, 480, 250, 497}, {300, 400, 500, 560}, {300, 300, 500, 390}}, {0}},
        {"a footer across both columns below the column moves, and what is under it",
            {{50, 480, 250, 497}, {300, 400, 500, 560}, {50, 100, 500, 120}, {300, 50, 500, 90}},
            {0, 2, 3}},
        {"room enough below: nothing moves", {{50, 400, 250, 460}}, {}},
        {"a blank line's space under the paragraph is kept", {{50, 470, 250, 486}}, {0}},
        {"a block above or across the paragraph stays (a page border, a heading)",
            {{10, 10, 590, 830}, {50, 570, 250, 590}, {50, 480, 250, 497}}, {2}},
        {"a glyph box rising a little above the old bottom is still below", {{50, 485, 250, 501}},
            {0}},
        {"a rule under the paragraph moves with the text below", {{50, 495, 250, 495.5f}}, {0}},
    };
    for (const auto& c : cases) {
        const BlockPush push = BlocksPushedDown(before, after, c.blocks);
        EXPECT_EQ(push.moved, c.moved) << c.name;
        EXPECT_FLOAT_EQ(push.dy, c.moved.empty() ? 0.0f : 12.0f) << c.name;
    }
}

// Near the page's bottom the blocks go down only as far as the page lets the lowest of them,
// yet always clear of the grown paragraph.
TEST(ContentEditPush, TheBlocksStayOnThePageWhereTheyCanAndClearOfTheParagraphAlways)
{
    const Rect before {50, 500, 250, 560};
    const Rect after {50, 488, 250, 560};
    const struct {
        const char* name;
        std::vector<Rect> blocks;
        float floor;
        float dy;
    } cases[] = {
        {"room enough below them", {{50, 480, 250, 497}, {50, 100, 250, 300}}, 0, 12},
        {"the lowest ends 10 pt over the page's bottom", {{50, 480, 250, 497}, {50, 10, 250, 300}},
            0, 10},
        {"the page lets it go less far than clears the paragraph",
            {{50, 480, 250, 497}, {50, 1, 250, 300}}, 0, 9},
        {"a footer near the paragraph but at the page's bottom stays", {{50, 0, 250, 480}}, 0, 0},
    };
    for (const auto& c : cases) {
        const BlockPush push = BlocksPushedDown(before, after, c.blocks, c.floor);
        EXPECT_EQ(push.moved.size(), c.dy > 0 ? c.blocks.size() : 0u) << c.name;
        EXPECT_FLOAT_EQ(push.dy, c.dy) << c.name;
    }
}

TEST(ContentEditPush, AParagraphThatKeptOrLostItsHeightOrWasMovedWholePushesNothing)
{
    const std::vector<Rect> below {{50, 480, 250, 497}};
    EXPECT_TRUE(BlocksPushedDown({50, 500, 250, 560}, {50, 500, 250, 560}, below).moved.empty());
    EXPECT_TRUE(BlocksPushedDown({50, 500, 250, 560}, {50, 512, 250, 560}, below).moved.empty());
    EXPECT_TRUE(BlocksPushedDown({}, {50, 488, 250, 560}, below).moved.empty());
    // Its box dragged lower, the same height.
    EXPECT_TRUE(BlocksPushedDown({50, 500, 250, 560}, {50, 488, 250, 548}, below).moved.empty());
}

}  // namespace
