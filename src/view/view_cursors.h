// The cursor resources of the view tools, shared by the tools and the page window that draws
// them.
#pragma once

class QCursor;

namespace qx::view {

// Cursor resources of the view tools.
inline constexpr int kCursorClosedHand = 6658;
inline constexpr int kCursorGuide = 6659;
// A dragged guide whose line runs vertically (6664) or horizontally (6662) on the screen.
inline constexpr int kCursorGuideAcross = 6664;
inline constexpr int kCursorGuideAlong = 6662;
inline constexpr int kCursorOpenHand = 6660;
inline constexpr int kCursorFullScreen = 6661;
inline constexpr int kCursorLink = 6663;

// Cursor resources of the marquee zoom tool.
inline constexpr int kCursorZoomIn = 6666;
inline constexpr int kCursorZoomOut = 6667;
inline constexpr int kCursorNoZoom = 6668;

// The cursor drawn for one of the zoom tool's cursor resources, null for any other id.
const QCursor* ZoomToolCursor(int resourceId);

}  // namespace qx::view
