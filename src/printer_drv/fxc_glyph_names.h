// The standard (Adobe Glyph List) glyph name of a Unicode character, for encodings with
// /Differences.
#pragma once

namespace qx::fxc {

// Null when the character has no standard name.
const char* StandardGlyphName(char16_t unicode);

}  // namespace qx::fxc
