// The colour grid the drop-down colour panels share: 91 cells in thirteen columns of seven,
// twelve hues from light to dark and a column of greys, given in hue, luminosity and saturation.
#pragma once

#include <cstdint>

class QWidget;

namespace qx::editing {

// Hue, luminosity and saturation on the 0 to 240 scale to red | green << 8 | blue << 16.
std::uint32_t HlsToRgb(int hue, int luminosity, int saturation);

// The colour of a panel cell: 0 white, 1 to 91 the grid (filled column by column), any other
// the current colour.
std::uint32_t ColorGridCell(int index, std::uint32_t current);

// The colour dialog of a panel's "other colors" row, starting at *color; on OK *color is the
// choice. Whether it was accepted.
bool AskOtherColor(QWidget* parent, std::uint32_t* color);

}  // namespace qx::editing
