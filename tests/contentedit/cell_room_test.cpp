// The room of a line set between other text or rules: its ends and the edge its column shares.
#include "contentedit/ce_cell_room.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qx::contentedit::CellRoom;
using qx::contentedit::CellRoomOf;
using qx::contentedit::CellScale;
using qx::pdfcore::Rect;

// A line 12 pt high from x 100 to 120 at y 500; a quarter of its height is 3 pt.
TEST(ContentEditCellRoom, ALineBesideTextOrBetweenRulesHasTheRoomUpToThemAndItsColumnsEdge)
{
    const Rect line {100, 500, 120, 512};
    const Rect page {0, 0, 600, 800};
    // Each row lists what lies around the line and the room expected from it. Neighbours are kept
    // 3 pt away: text starting at x 200 ends the room at 197, and text ending at 60 starts it at
    // 63.
    const struct {
        const char* name;
        std::vector<Rect> texts;
        std::vector<Rect> paths;
        bool found;
        // A gap already under 3 pt is kept and used on the other side too. A rule ending at 98.5
        // is 1.5 from the line, so the room runs from 100 to 180 - 1.5 = 178.5.
        float x0, x1;
        // 0 is left-aligned, 1 centred, 2 right-aligned. Between two rules with no column mate the
        // gaps decide: 59.5 on the left against 2 on the right gives 2, while 19.5 on both sides
        // gives 1.
        int alignment;
    } cases[] = {
        {"a line of its own", {{100, 480, 300, 492}}, {}, false, 0, 0, 0},
        {"a frame around the page or a column is no cell", {},
            {{10, 10, 590, 790}, {0, 0, 600, 800}, {90, 100, 130, 700}}, false, 0, 0, 0},
        {"text to the right on the line", {{200, 501, 230, 511}}, {}, true, 0, 197, 0},
        {"text on both sides", {{40, 500, 60, 512}, {200, 501, 230, 511}}, {}, true, 63, 197, 0},
        {"a neighbour's words joined: the nearest run counts",
            {{200, 500, 220, 512}, {222, 500, 260, 512}, {300, 500, 320, 512}}, {}, true, 0, 197,
            0},
        {"text on the next line is not beside it", {{130, 486, 200, 498}}, {}, false, 0, 0, 0},
        {"rules on both sides keep the line's gap to the other rule", {},
            {{98, 490, 98.5f, 520}, {180, 490, 180.5f, 520}}, true, 100, 178.5f, 0},
        {"a frame around the cell", {}, {{96, 490, 150, 520}}, true, 99, 147, 0},
        {"a rule nearer than the text beside", {{200, 500, 230, 512}}, {{150, 490, 150.5f, 520}},
            true, 0, 147, 0},
        {"numbers above and below ending where it ends: right-aligned",
            {{200, 500, 230, 512}, {90, 520, 120, 532}, {110, 480, 120, 492}}, {}, true, 0, 197, 2},
        {"words above starting where it starts: left-aligned",
            {{200, 500, 230, 512}, {100, 520, 160, 532}}, {}, true, 0, 197, 0},
        {"words above centred on it: centred", {{200, 500, 230, 512}, {95, 520, 125, 532}}, {},
            true, 0, 197, 1},
        {"a column mate outside the room does not count",
            {{200, 500, 230, 512}, {205, 480, 230, 492}}, {}, true, 0, 197, 0},
        {"a lone ruled cell near its right rule: right-aligned", {},
            {{40, 490, 40.5f, 520}, {122, 490, 122.5f, 520}}, true, 42.5f, 120, 2},
        {"a lone ruled cell as far from both rules: centred", {},
            {{80, 490, 80.5f, 520}, {139.5f, 490, 140, 520}}, true, 83.5f, 136.5f, 1},
    };
    for (const auto& c : cases) {
        const CellRoom room = CellRoomOf(line, c.texts, c.paths, page);
        EXPECT_EQ(room.found, c.found) << c.name;
        // Without a room, the ends and the alignment in the row are fillers and are not compared.
        if (!c.found)
            continue;
        // An expected x0 of 0 marks a room open to the left. Its start is then only required not
        // to cut into the line.
        if (c.x0 > 0)
            EXPECT_NEAR(room.x0, c.x0, 0.01) << c.name;
        else
            EXPECT_LE(room.x0, line.x0) << c.name;
        EXPECT_NEAR(room.x1, c.x1, 0.01) << c.name;
        EXPECT_EQ(room.alignment, c.alignment) << c.name;
    }
}

TEST(ContentEditCellRoom, ALineWiderThanItsRoomIsNarrowedToItAndNeverWidenedPastItsScale)
{
    // The width is measured at the current scale, so it is first taken back to the loaded one. A
    // width of 40 at 50 % is 80 at 100 % and fits, giving 100; a width of 100 at 50 % is 200, and
    // 80 / 200 gives 40.
    const struct {
        const char* name;
        float width, scale, room, loaded, expected;
    } cases[] = {
        {"fits", 50, 100, 80, 100, 100},
        {"exactly the room", 80, 100, 80, 100, 100},
        {"one longer than the room", 120, 100, 80, 100, 80 * 100.0f / 120},
        {"narrowed before, shorter now: back to its scale", 40, 50, 80, 100, 100},
        {"narrowed before, still too long", 100, 50, 80, 100, 40},
        {"condensed text stays condensed", 50, 90, 80, 90, 90},
        {"no width", 0, 100, 80, 100, 100},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CellScale(c.width, c.scale, c.room, c.loaded), c.expected, 0.001) << c.name;
}

}  // namespace
