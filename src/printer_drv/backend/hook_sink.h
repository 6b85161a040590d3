// The backend's drawing sink: a page's drawing from the PDF core becomes the driver's drawing
// hooks, as the engine would call them: paths (FIX 28.4, mix 0x0D0D, dashes split here,
// geometric lines with a transform for non-uniform scales), images (24-bit, grey or 1-bit
// sources, JPEG bytes as BMF_JPEG; DrvPlgBlt when turned or flipped), shadings as gradient
// triangles, one clip object per call (a new iUniq on each change), and transparent areas as
// an alpha blend whose source paints the page's look.
#pragma once

#include "pdfcore/draw_sink.h"
#include "platform/ddi/ddi_draw.h"
#include "printer_drv/fxc_drv_draw.h"

#include <vector>

namespace qx::fxc {

struct FXC_DrawHooks {
    decltype(&DrvStrokePath) strokePath = nullptr;
    decltype(&DrvFillPath) fillPath = nullptr;
    decltype(&DrvStretchBlt) stretchBlt = nullptr;
    decltype(&DrvPlgBlt) plgBlt = nullptr;
    decltype(&DrvAlphaBlend) alphaBlend = nullptr;
    decltype(&DrvGradientFill) gradientFill = nullptr;
    // Takes the hooks from the driver's table; false when one is missing.
    bool Read(const ddi::DRVENABLEDATA& data);
};

class CFXC_HookSink : public qx::pdfcore::DrawSink {
public:
    CFXC_HookSink(const FXC_DrawHooks& hooks, ddi::SURFOBJ* surface);
    ~CFXC_HookSink() override;
    CFXC_HookSink(const CFXC_HookSink&) = delete;
    CFXC_HookSink& operator=(const CFXC_HookSink&) = delete;

    void fillPath(const qx::pdfcore::DrawPath& path, bool evenOdd, std::uint32_t rgb) override;
    void strokePath(const qx::pdfcore::DrawPath& path, const qx::pdfcore::DrawStroke& stroke,
        std::uint32_t rgb) override;
    void pushClip(const qx::pdfcore::DrawPath& path, bool evenOdd) override;
    void popClip() override;
    void image(const qx::pdfcore::DrawImage& image, const qx::pdfcore::DrawRender& render) override;
    void shading(const std::vector<qx::pdfcore::DrawTriangle>& triangles,
        const qx::pdfcore::IntRect& bounds, const qx::pdfcore::DrawRender& render) override;
    void transparentArea(
        const qx::pdfcore::IntRect& area, const qx::pdfcore::DrawRender& render) override;

private:
    struct ClipEntry {
        qx::pdfcore::DrawPath path;
        bool rectangle = false;
        qx::pdfcore::IntRect rect;
    };
    void updateClip();

    FXC_DrawHooks m_hooks;
    ddi::SURFOBJ* m_surface;
    ddi::CLIPOBJ* m_clip;
    std::vector<ClipEntry> m_clips;
    bool m_clippedOut = false;
};

// The path in FIX points; null when memory is short.
ddi::PATHOBJ* MakePathObject(const qx::pdfcore::DrawPath& path);
// The path cut into its dashes (curves flattened); the path itself without dashes. Negative
// lengths count as none.
qx::pdfcore::DrawPath DashedPath(
    const qx::pdfcore::DrawPath& path, const std::vector<double>& dash, double phase);

}  // namespace qx::fxc
