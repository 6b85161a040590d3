// A page image on its way to a file (the platform's image record) and the resolution written into
// the file for each export format.
#pragma once

#include "platform/image_writers.h"

namespace qx::exporting {

using qx::platform::FrameAttributes;
using qx::platform::kUnitInch;
using qx::platform::kUnitMetre;
using qx::platform::kUnitNone;
using qx::platform::PageImage;
using qx::platform::ResolutionUnit;

// Image format codes shared by the export engine, its dialogs and the writers.
enum ImageFormat : int {
    kFormatNone = -1,
    kFormatPng = 1,
    kFormatJpeg = 2,
    kFormatTiff = 3,
    kFormatBmp = 4,
    kFormatJpx = 5,
};

// The attributes written with an image of `format`: per metre for PNG and BMP (the integer part
// of dpi / 0.0254 + 19.68505), per inch for JPEG, TIFF and JPEG 2000. A resolution of 0 takes the
// screen's horizontal and vertical dots per inch.
FrameAttributes frameAttributes(int format, int resolution, int screenDpiX, int screenDpiY);

// 8-bit gray as (30 R + 59 G + 11 B) / 100; a gray image comes back unchanged.
PageImage toGray(PageImage image);

}  // namespace qx::exporting
