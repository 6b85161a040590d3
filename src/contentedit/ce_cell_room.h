// The room of a line of text set between other text on its line or between rules (a table's
// cell): how far it may grow to each side without reaching the next text or rule, and the edge
// its column shares (left, centre or right), so that longer text keeps that edge and is
// narrowed to the room rather than drawn over its neighbours.
#pragma once

#include "pdfcore/geometry.h"

#include <vector>

namespace qx::contentedit {

struct CellRoom {
    bool found = false;  // the line has text beside it on its line, or a rule on each side
    float x0 = 0;        // the room's left and right ends (page space)
    float x1 = 0;
    int alignment = 0;  // 0 left, 1 centred, 2 right
};

// `line`: the line's box (page space, y up); `texts`: the boxes of the page's other text;
// `paths`: the boxes of its vector graphics (a thin upright one is a rule, one framing the line
// less than six lines high a cell's frame); `page`: the page's box. Text beside the line keeps
// a gap of a quarter of the line's height, a rule a gap of the line's own distance from the rule
// on its other side, at most that quarter.
CellRoom CellRoomOf(const pdfcore::Rect& line, const std::vector<pdfcore::Rect>& texts,
    const std::vector<pdfcore::Rect>& paths, const pdfcore::Rect& page);

// The horizontal scale (percent) that makes a line of `width` at scale `scale` fit `room`,
// never above `loaded`, the scale the text was loaded in.
float CellScale(float width, float scale, float room, float loaded);

}  // namespace qx::contentedit
