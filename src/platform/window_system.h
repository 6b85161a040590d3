// Waiting on the window system.
#pragma once

namespace qx::platform {

// Returns once the window system has handled every request the process sent before the call
// (an X server round trip), without handling any of the process's own queued events. Where the
// platform is not X11, falls back to QGuiApplication::sync(), which does handle them.
void windowSystemRoundTrip();

}  // namespace qx::platform
