// The blocks below a paragraph that an edit made taller: when the grown paragraph would reach one
// of them in its column, they all go down by the height it gained, so no text is drawn on
// another.
#pragma once

#include "pdfcore/geometry.h"

#include <cstddef>
#include <vector>

namespace qx::contentedit {

struct BlockPush {
    float dy = 0;               // how far the blocks go down; 0 when none moves
    std::vector<size_t> moved;  // indexes of the blocks that move
};

// `before` and `after`: the paragraph's box before and after the edit (page space, y up);
// `blocks`: the boxes of the page's other blocks. A block is below a moved one (the paragraph
// first) when it lies under that one's old bottom and shares some of its width; the blocks below
// the paragraph, and those below them in turn, move together when the paragraph's new bottom
// comes within a point of one of those right under it, or its growth would take more than half
// the room between them (the space between paragraphs is kept; a block far below stays). They go down by the height the paragraph
// gained, or less where that would take the lowest of them past `floor` (the page's bottom):
// as far as the page lets it, yet never less than clears the paragraph.
BlockPush BlocksPushedDown(const pdfcore::Rect& before, const pdfcore::Rect& after,
    const std::vector<pdfcore::Rect>& blocks, float floor = -1e9f);

}  // namespace qx::contentedit
