// Internal to src/pdfcore: a device between what is run and the device that draws, which bounds
// the work of one drawing. Patterns of more tiles, strokes of more dashes, paths of more
// segments and shadings of more pixels than a drawing may take are left out (the drawing is then
// in part), and an aborted cookie ends the drawing at the next call, also inside one display
// list node.
#pragma once

#include <csignal>
#include <cstdint>

#include <QString>

#include "pdfcore/mupdf_internal.h"

namespace qx::pdfcore::detail {

// What one drawing may do.
struct DrawBudget {
    // Tiles of one pattern, and tile pixels painted by one pattern (tiles x tile area).
    std::uint64_t maxTiles = std::uint64_t(1) << 22;
    std::uint64_t maxTilePixels = std::uint64_t(1) << 30;
    // Dashes of one stroke.
    std::uint64_t maxDashes = std::uint64_t(1) << 22;
    // Path segments and shading pixels of the whole drawing.
    std::uint64_t maxSegments = std::uint64_t(1) << 26;
    std::uint64_t maxShadePixels = std::uint64_t(1) << 31;

    // Spent so far.
    std::uint64_t segments = 0;
    std::uint64_t shadePixels = 0;
    // Something was left out.
    bool cut = false;
    // Set (by a signal handler, say) once the drawing is to end: it ends at the next call.
    const volatile std::sig_atomic_t* stop = nullptr;
};

// Forwards to `target` (which the caller closes and drops itself) within `budget`, for a drawing
// of the device area `scissor`; with a cookie, each call first checks its abort flag and throws
// FZ_ERROR_ABORT when it is set.
fz_device* newBoundedDevice(fz_context* ctx, fz_device* target, DrawBudget* budget,
    const fz_cookie* cookie, fz_rect scissor);

// `image` read at the size `ctm` draws it at, when it is a palette image too large to decode
// whole (MuPDF decodes those whole before it subsamples them); null otherwise. Throws as MuPDF
// does, FZ_ERROR_ABORT once the cookie is aborted.
fz_image* drawnSizeIndexed(
    fz_context* ctx, fz_image* image, fz_matrix ctm, const fz_cookie* cookie);

// Why a drawing is in part: its budget spent, or an allocation past its memory bound.
QString drawProblem(const DrawBudget& budget, bool memoryExceeded);

}  // namespace qx::pdfcore::detail
