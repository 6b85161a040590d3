// The fixed geometry of the content tools: how an arrow key moves a paragraph box on a page
// shown at each rotation, and which rotation zone around an image selection a point is in.
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_image_tool.h"

#include <gtest/gtest.h>

#include <QPoint>

namespace {

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

TEST(ContentBoxArrows, EachKeyMovesTheBoxAlongThePageAxisItShowsAs)
{
    constexpr unsigned kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
    const Rect box {100, 200, 160, 230};
    struct Case {
        unsigned key;
        int rotation;
        float dx;
        float dy;
    };
    const Case cases[] = {
        {kLeft, 0, -1, 0},
        {kUp, 0, 0, 1},
        {kRight, 0, 1, 0},
        {kDown, 0, 0, -1},
        {kLeft, 90, 0, -1},
        {kUp, 90, -1, 0},
        {kRight, 90, 0, 1},
        {kDown, 90, 1, 0},
        {kLeft, 180, 1, 0},
        {kUp, 180, 0, -1},
        {kRight, 180, -1, 0},
        {kDown, 180, 0, 1},
        {kLeft, 270, 0, 1},
        {kUp, 270, 1, 0},
        {kRight, 270, 0, -1},
        {kDown, 270, -1, 0},
        // Not a quarter turn, or not an arrow: the box stays.
        {kLeft, 45, 0, 0},
        {kUp, 360, 0, 0},
        {36, 0, 0, 0},
        {41, 90, 0, 0},
    };
    for (const Case& c : cases) {
        for (float step : {1.0f, 10.0f}) {
            const Rect r = CPDE_CE_EditToolHandler::MoveRectByArrow(box, c.key, c.rotation, step);
            const Rect want {box.x0 + c.dx * step, box.y0 + c.dy * step, box.x1 + c.dx * step,
                box.y1 + c.dy * step};
            EXPECT_EQ(r, want) << "key " << c.key << " at " << c.rotation << ", step " << step;
        }
    }
}

TEST(ContentImageRotationZones, BandsBesideTheHandlesGiveTheirZones)
{
    CPDE_CE_ImageEditToolHandler tool(nullptr);
    // L 100, T 100, R 200, B 160: handle centres at x 100, 150, 200 and y 100, 130, 160.
    const IntRect frame {100, 100, 200, 160};
    struct Case {
        QPoint point;
        int zone;
    };
    const Case cases[] = {
        {{95, 100}, 0},                      // left of the top-left handle
        {{101, 95}, 0},                      // above it
        {{95, 130}, 1},                      // left of the left handle
        {{95, 160}, 2},                      // left of the bottom-left handle
        {{101, 165}, 2},                     // below it
        {{150, 165}, 3},                     // below the bottom handle
        {{205, 160}, 4},                     // right of the bottom-right handle
        {{199, 165}, 4},                     // below it
        {{205, 130}, 5},                     // right of the right handle
        {{199, 95}, 6},                      // above the top-right handle
        {{205, 100}, 6},                     // right of it
        {{150, 95}, 7},                      // above the top handle
        {{100, 100}, -1},                    // on a handle: a resize, not a rotation
        {{203, 131}, -1}, {{150, 130}, -1},  // inside the frame
        {{95, 115}, -1},                     // beside the frame, away from the handles
        {{150, 90}, -1},                     // too far out
    };
    for (const Case& c : cases)
        EXPECT_EQ(tool.RotationZoneAt(frame, c.point), c.zone)
            << c.point.x() << ", " << c.point.y();
}

}  // namespace
