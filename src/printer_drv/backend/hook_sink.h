// The backend's drawing sink: a page's drawing from the PDF core becomes the driver's drawing
// hooks, as the engine would call them: paths (FIX 28.4, mix 0x0D0D, dashes split here,
// geometric lines with a transform for non-uniform scales), images (24-bit, grey or 1-bit
// sources, JPEG bytes as BMF_JPEG; DrvPlgBlt when turned or flipped), shadings as gradient
// triangles (a CMYK one with C, M, Y, K as the vertices' Red, Green, Blue, Alpha and an
// XO_FROM_CMYK translation), one clip object per call (a new iUniq on each change), and
// transparent areas as an alpha blend whose source paints the page's look (where the page is
// drawn in CMYK only, an opaque CMYK copy of its look, XO_FROM_CMYK). Text spans become
// one DrvTextOut each over the engine's font object of the span's font (its program, metrics
// synthesised from the program, the glyph set of its character map and the span's transform);
// the driver's glyph mode is asked once per font realisation, and a font it wants as paths,
// stroked text and a driver without a text hook get the glyph outlines as paths.
#pragma once

#include "pdfcore/draw_sink.h"
#include "platform/ddi/ddi_draw.h"
#include "platform/ddi/ddi_font.h"
#include "printer_drv/fxc_drv_draw.h"
#include "printer_drv/fxc_drv_hooks.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace qx::fxc {

struct FXC_DrawHooks {
    decltype(&DrvStrokePath) strokePath = nullptr;
    decltype(&DrvFillPath) fillPath = nullptr;
    decltype(&DrvStretchBlt) stretchBlt = nullptr;
    decltype(&DrvPlgBlt) plgBlt = nullptr;
    decltype(&DrvAlphaBlend) alphaBlend = nullptr;
    decltype(&DrvGradientFill) gradientFill = nullptr;
    // Text hooks; without them text is drawn as paths.
    ddi::BOOL (*textOut)(ddi::SURFOBJ*, ddi::STROBJ*, ddi::FONTOBJ*, ddi::CLIPOBJ*, ddi::RECTL*,
        ddi::RECTL*, ddi::BRUSHOBJ*, ddi::BRUSHOBJ*, ddi::POINTL*, ddi::MIX) = nullptr;
    ddi::ULONG (*getGlyphMode)(ddi::DHPDEV, ddi::FONTOBJ*) = nullptr;
    // The driver's escapes; without them soft masks come as transparent areas.
    PFN_DrvEscape escape = nullptr;
    // Takes the hooks from the driver's table; false when a drawing hook is missing.
    bool Read(const ddi::DRVENABLEDATA& data);
};

// A font program as the engine hands it to a driver: a bare Type 1 program (clear text, eexec
// part in binary or hexadecimal, zeros) rewrapped as PFB, a bare CFF program wrapped as
// OpenType; others unchanged.
std::string EngineFontProgram(const qx::pdfcore::DrawFont& font);

// The metrics GDI would give the font: names in UTF-16 (face name the full name, the unique
// name telling programs apart), units per em, typographic ascent and descent, cap height,
// weight, fsType, fsSelection, charset and charset list from the code pages (else the
// characters the font maps), pitch and family from PANOSE, the family class or the PDF's flags.
ddi::IfiMetricsBlock MakeFontMetrics(const qx::pdfcore::DrawFont& font);

// The engine's fonts of one job: one face record per font, one font object per face and
// transform, kept until the job ends (drivers keep pointers to them).
class CFXC_EngineFonts {
public:
    CFXC_EngineFonts() = default;
    ~CFXC_EngineFonts();
    CFXC_EngineFonts(const CFXC_EngineFonts&) = delete;
    CFXC_EngineFonts& operator=(const CFXC_EngineFonts&) = delete;

    struct Realisation {
        ddi::EngFontObject object;
        ddi::ULONG glyphMode = ddi::FO_HGLYPHS;
        const std::map<int, ddi::HGLYPH>* glyphOfCid = nullptr;  // a CID-keyed CFF's glyphs
    };
    // The font object of the font under the glyph matrix (glyph space of one em to device
    // pixels) at `dpi`; the driver's glyph mode is asked on its first use with `device`.
    Realisation* Realise(const qx::pdfcore::DrawFont& font, const qx::pdfcore::Matrix& matrix,
        int dpi, ddi::DHPDEV device, const FXC_DrawHooks& hooks);

private:
    struct Face {
        std::string program;
        ddi::IfiMetricsBlock metrics;
        ddi::FdGlyphSetBlock glyphs;
        ddi::ULONG index = 0;
        int maxAdvance = 0;
        std::map<int, ddi::HGLYPH> glyphOfCid;
    };
    std::map<std::uint64_t, std::unique_ptr<Face>> m_faces;
    std::map<std::tuple<std::uint64_t, long, long, long, long>, std::unique_ptr<Realisation>>
        m_realisations;
    ddi::ULONG m_next = 1;
};

class CFXC_HookSink : public qx::pdfcore::DrawSink {
public:
    // Text goes through `fonts` (the job's; the sink keeps its own when null) at `dpi`.
    CFXC_HookSink(const FXC_DrawHooks& hooks, ddi::SURFOBJ* surface,
        CFXC_EngineFonts* fonts = nullptr, int dpi = 300);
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
    void transparentArea(const qx::pdfcore::IntRect& area, const qx::pdfcore::DrawRender& render,
        const qx::pdfcore::DrawRenderCmyk& cmyk) override;
    void fillText(const qx::pdfcore::DrawText& text, std::uint32_t rgb) override;
    // Luminosity soft masks through the driver's escapes, when it has them.
    bool beginSoftMask(const qx::pdfcore::IntRect& area, std::uint32_t backdrop) override;
    bool endSoftMaskDrawing(bool whole) override;
    void endSoftMask() override;
    bool beginGroup(int alphaMilli) override;
    bool endGroup(bool whole) override;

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
    std::unique_ptr<CFXC_EngineFonts> m_ownFonts;
    CFXC_EngineFonts* m_fonts;
    int m_dpi;
    bool m_masked = false;  // a soft mask of the driver's is set
};

// The path in FIX points; null when memory is short.
ddi::PATHOBJ* MakePathObject(const qx::pdfcore::DrawPath& path);
// The path cut into its dashes (curves flattened); the path itself without dashes. Negative
// lengths count as none.
qx::pdfcore::DrawPath DashedPath(
    const qx::pdfcore::DrawPath& path, const std::vector<double>& dash, double phase);

}  // namespace qx::fxc
