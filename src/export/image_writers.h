// The five image writers. Each encodes the whole file first and then replaces the target in one
// step (a temporary file in the target's folder renamed over it), so a failed write never leaves
// a half-written or truncated file behind. False when encoding or writing failed.
#pragma once

#include <vector>

#include <QString>

#include "export/page_image.h"

namespace qx::exporting {

bool writePng(
    const PageImage& image, const QString& path, const FrameAttributes& attributes, bool interlace);
bool writeJpeg(
    const PageImage& image, const QString& path, const FrameAttributes& attributes, int quality);
bool writeBmp(const PageImage& image, const QString& path, const FrameAttributes& attributes);
// One frame per image, in order, each with its own attributes (as many as images).
bool writeTiff(const std::vector<const PageImage*>& images,
    const std::vector<FrameAttributes>& attributes, const QString& path);
// `rate` in bits per pixel (0: lossless); tiles `tile` pixels square.
bool writeJpx(const PageImage& image, const QString& path, const FrameAttributes& attributes,
    double rate, int tile);

// The tile edge for a width x height image: `tile`, unless tile² × 65535 is below the pixel
// count, then the integer part of sqrt(pixels / 65530). Products in 64 bits.
int jpxTileEdge(int tile, int width, int height);

}  // namespace qx::exporting
