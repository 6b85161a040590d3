// The keys of the page window as the edit widgets take them.
#pragma once

#include <cstdint>

// The edit's own code of a Qt key (arrows, Home, End, Insert, Delete); 0 for the punctuation keys
// whose Qt codes are edit codes ("!" to "/"); other keys unchanged.
std::uint32_t PWL_WidgetKeyFromQt(std::uint32_t key);
// The character of a key whose character the page window does not pass on (Backspace 8, Tab 9,
// Return and Enter 13, or 10 with `ctrl`, Escape 27); -1 for other keys.
int PWL_ControlCharFromQt(std::uint32_t key, bool ctrl);
