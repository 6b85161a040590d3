// The UI manager's small types live on the facade floor; this name stays for the code that
// includes them here.
#pragma once

#include "host/ui_types.h"

namespace qx::ui {

// The size an image covers on screen: its pixels divided by its device pixel ratio.
QSize logicalSize(const QImage& image);

}  // namespace qx::ui
