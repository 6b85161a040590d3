// The job record's page content: clips, solid rectangles, lines and paths become content-stream
// operators; images, JPEG sources, gradients and the raster fallback's dirty regions become
// image XObjects and type 4 shadings.
#include "printer_drv/fxc_converter.h"
#include "printer_drv/fxc_pdevice.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace qx::fxc {

using namespace qx::ddi;

namespace {

// A double as an output stream writes it by default (six significant digits).
std::string num(double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    // "%g" turns to exponents below 0.0001 and from a million up, so 0.00001234 comes as 1.234e-05
    // and leaves here as 0.000012. The clamp bounds the length of the fixed form to what the
    // buffer holds.
    if (std::strchr(buffer, 'e')) {
        // Content streams know no exponents.
        std::snprintf(buffer, sizeof buffer, "%.6f", std::clamp(value, -1e12, 1e12));
        std::string text = buffer;
        // The point from "%.6f" stops the trimming, so 1234560 keeps its own final zero.
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        // A tiny negative value such as -0.0000001 rounds to -0.000000, which trims to "-0".
        return text == "-0" ? "0" : text;
    }
    return buffer;
}

// The colour of a mix nibble (1 black, 4 inverse, 13 the brush); false for any other, and for
// the inverse of a CMYK brush.
bool mixColor(ULONG nibble, BRUSHOBJ* brush, FXC_Color& color)
{
    const FXC_Color brushColor = BrushColor(brush);
    switch (nibble) {
    case R2_BLACK:
        color = 0;
        return true;
    case R2_NOTCOPYPEN:
        // The inverse is taken over three RGB bytes (0x0000FF gives 0xFFFF00), which has no
        // meaning for a colour flagged as CMYK.
        if (brushColor & kCmykColor)
            return false;
        color = ~brushColor & 0xFFFFFF;
        return true;
    case R2_COPYPEN:
        color = brushColor;
        return true;
    default:
        return false;
    }
}

// The number of waiting images at which they are drawn as one merged image, if merging is on.
// Shorter runs are placed one by one.
constexpr std::size_t kMergeCount = 500;
// With the raster fallback a passed RGB image of at most this many source pixels (a 256 x 256
// tile, a 4096 x 16 strip) waits for a run to merge: fewer than kMergeCount of them hold at
// most 94 MiB, and a run of kMergeCount fills a page at 600 dpi.
constexpr std::int64_t kSmallImagePixels = 256 * 256;

// Whether image records can be cut straight out of this surface. FlushPendingImages chooses by it
// between cutting areas from the raster and drawing the waiting images.
bool cutsFrom(const SURFOBJ* surface)
{
    return surface && surface->pvScan0 && surface->iBitmapFormat == BMF_24BPP;
}

// Nearest-neighbour copy of an RGB record into a canvas rectangle (canvas coordinates).
void scaleInto(const FXC_ImageRecord& image, std::vector<std::uint8_t>& canvas, int canvasWidth,
    int canvasHeight, const RECTL& to)
{
    const LONG w = to.right - to.left, h = to.bottom - to.top;
    if (w <= 0 || h <= 0 || image.width <= 0 || image.height <= 0)
        return;
    // The target may stick out of the canvas: the loops run over the visible part only, while the
    // sampling below still counts from the target's own corner.
    for (LONG y = std::max<LONG>(0, to.top); y < std::min<LONG>(canvasHeight, to.bottom); ++y) {
        // Samples at pixel centres: reducing 4 rows to 2 takes rows 1 and 3. As 2i + 1 is less
        // than 2h, the result stays below the image height, and the 64-bit product cannot overflow
        // on large sizes.
        const int sy = int((std::int64_t(y - to.top) * 2 + 1) * image.height / (2 * h));
        for (LONG x = std::max<LONG>(0, to.left); x < std::min<LONG>(canvasWidth, to.right); ++x) {
            const int sx = int((std::int64_t(x - to.left) * 2 + 1) * image.width / (2 * w));
            const std::uint8_t* from = image.data.data() + (std::size_t(sy) * image.width + sx) * 3;
            std::memcpy(canvas.data() + (std::size_t(y) * canvasWidth + x) * 3, from, 3);
        }
    }
}

struct JpegError {
    // Must stay the first member: jpegFail turns libjpeg's pointer to it back into a JpegError
    // pointer.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg does not allow error_exit to return, and its default handler ends the process. The jump
// lands in readJpegHeader's setjmp instead.
void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Replaces the default handler, which prints to standard error.
void jpegQuiet(j_common_ptr) {}

struct JpegHeader {
    int width = 0;
    int height = 0;
    // The output space libjpeg proposes, not the stored one: an ordinary YCbCr file reports
    // JCS_RGB.
    J_COLOR_SPACE space = JCS_UNKNOWN;
    bool adobe = false;
    int components = 0;
};

// Reads the header only, so true says nothing about the pixel data behind it. Keep objects with
// destructors out of this function, since the jump out of libjpeg would skip them.
bool readJpegHeader(const void* bytes, std::size_t size, JpegHeader& out)
{
    jpeg_decompress_struct info {};
    JpegError error {};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    error.mgr.output_message = jpegQuiet;
    // Set before the decompressor is created, because that call can already fail. `info` starts
    // zeroed, so destroying it is valid even then.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(size));
    const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (ok) {
        out.width = int(info.image_width);
        out.height = int(info.image_height);
        out.space = info.out_color_space;
        out.adobe = info.saw_Adobe_marker;
        out.components = info.num_components;
    }
    jpeg_destroy_decompress(&info);
    return ok && out.width > 0 && out.height > 0;
}

}  // namespace

// Copies a rectangle of a surface in one of three forms: palette indices at their own depth, CMYK
// at 32 bits, or RGB at 24 bits for all else. `out` is reset at once and may be partly filled on
// failure, so use it only after true.
bool MakeImageRecord(const SURFOBJ* source, XLATEOBJ* xlate, const RECTL& r, FXC_ImageRecord& out)
{
    out = FXC_ImageRecord();
    if (!source || !source->pvScan0)
        return false;
    // The rectangle must be non-empty and lie wholly on the surface; it is refused, not clipped.
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || r.left < 0 || r.top < 0 || r.right > source->sizlBitmap.cx ||
        r.bottom > source->sizlBitmap.cy)
        return false;
    out.width = int(w);
    out.height = int(h);
    const auto* bits = static_cast<const std::uint8_t*>(source->pvScan0);
    int bpp = 0;
    switch (source->iBitmapFormat) {
    case BMF_1BPP:
        bpp = 1;
        break;
    case BMF_4BPP:
        bpp = 4;
        break;
    case BMF_8BPP:
        bpp = 8;
        break;
    default:
        break;
    }
    if (bpp) {
        out.bitsPerPixel = bpp;
        const ULONG entries = 1u << bpp;
        // Only as many colours as the depth can address are taken, so a 4-bit image has at most 16
        // palette entries.
        if (xlate && xlate->pulXlate && xlate->cEntries > 0) {
            out.palette.assign(
                xlate->pulXlate, xlate->pulXlate + std::min(xlate->cEntries, entries));
        } else {
            // Without a colour translation: a grey ramp.
            for (ULONG i = 0; i < entries; ++i) {
                // One bit gives 0 and 255; four bits give steps of 17, from 0 to 255.
                const ULONG g = i * 255 / (entries - 1);
                out.palette.push_back(g | g << 8 | g << 16);
            }
        }
        // Rows are padded to whole bytes only, as PDF image data requires, whatever the source's
        // row stride is.
        const std::size_t rowBytes = (std::size_t(bpp) * std::size_t(w) + 7) / 8;
        out.data.resize(rowBytes * std::size_t(h));
        const std::size_t firstByte = std::size_t(r.left) * std::size_t(bpp) / 8;
        const std::size_t available =
            (std::size_t(bpp) * std::size_t(source->sizlBitmap.cx) + 7) / 8 - firstByte;
        for (LONG i = 0; i < h; ++i) {
            // `pvScan0` is the top row and `lDelta` may be negative in a bottom-up bitmap, hence
            // the signed arithmetic.
            const std::uint8_t* row = bits + std::ptrdiff_t(r.top + i) * source->lDelta + firstByte;
            std::memcpy(
                out.data.data() + std::size_t(i) * rowBytes, row, std::min(rowBytes, available));
        }
        return true;
    }
    // Has to come before the general case, which would send the four ink bytes through the colour
    // translation as a single value.
    if (source->iBitmapFormat == BMF_32BPP && xlate && (xlate->flXlate & XO_FROM_CMYK)) {
        // CMYK pixels stay CMYK.
        out.bitsPerPixel = 32;
        out.data.resize(std::size_t(w) * std::size_t(h) * 4);
        for (LONG y = 0; y < h; ++y)
            std::memcpy(out.data.data() + std::size_t(y) * std::size_t(w) * 4,
                bits + std::ptrdiff_t(r.top + y) * source->lDelta + std::ptrdiff_t(r.left) * 4,
                std::size_t(w) * 4);
        return true;
    }
    int bytesPerPixel = 4;
    if (source->iBitmapFormat == BMF_16BPP)
        bytesPerPixel = 2;
    else if (source->iBitmapFormat == BMF_24BPP)
        bytesPerPixel = 3;
    else if (source->iBitmapFormat != BMF_32BPP)
        return false;
    out.bitsPerPixel = 24;
    out.data.resize(std::size_t(w) * std::size_t(h) * 3);
    std::uint8_t* to = out.data.data();
    for (LONG y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* row = bits + std::ptrdiff_t(y) * source->lDelta;
        for (LONG x = r.left; x < r.right; ++x) {
            const std::uint8_t* p = row + std::ptrdiff_t(x) * bytesPerPixel;
            ULONG value = 0;
            // Pixels are stored low byte first: 10 20 30 gives 0x302010. The translated colour is
            // written out low byte first as well, which is red, green, blue.
            for (int b = bytesPerPixel - 1; b >= 0; --b)
                value = value << 8 | p[b];
            const ULONG c = XLATEOBJ_iXlate(xlate, value);
            *to++ = std::uint8_t(c);
            *to++ = std::uint8_t(c >> 8);
            *to++ = std::uint8_t(c >> 16);
        }
    }
    return true;
}

// Forgets which graphics state has been written, so the next setter emits its operator again.
// Needed after every "Q" that closes a state in which setters ran, because the values then in
// force are older than the cached ones.
void CFXC_Converter::resetCache()
{
    m_strokeSet = false;
    m_fillSet = false;
    m_lineWidthSet = false;
    // An empty text differs from the solid pattern "[] 0 d ", so the next SetDash call writes its
    // operator.
    m_dash.clear();
}

// Puts all per-page state back to that of an empty content stream. Images still waiting are
// discarded here, so they must be flushed before the page ends.
void CFXC_Converter::resetPageState()
{
    m_clipId = 0;
    m_clipText.clear();
    m_spaces = FXC_ColorSpaces();
    // Set after the line above, which replaces the whole colour space record and this flag with
    // it.
    m_spaces.rgbOnly = m_pdfa1b;
    resetCache();
    m_pending.clear();
    m_pageImages.clear();
    m_pageShadings.clear();
    m_pageFonts.clear();
    m_text.ResetActualText();
    m_pageStates.clear();
    m_maskDrawing = false;
    m_groupDrawing = false;
    m_maskPage.clear();
    m_maskState = 0;
    m_maskSuspended = false;
    m_maskClosedState = 0;
    dirtyRects.ClearRects();
    clipRects.ClearRects();
    imageRects.ClearRects();
}

// ---- Clips and paths ----

std::string CFXC_Converter::BuildPathText(PATHOBJ* path, bool deviceTransform) const
{
    std::string text;
    if (!path)
        return text;
    char buffer[160];
    auto point = [&](const POINTFIX& p, double& x, double& y) {
        // Path points are fixed-point numbers with four fraction bits: 40 means 2.5 pixels.
        // Without `deviceTransform` they stay in pixels, for a caller that has written its own
        // "cm".
        x = p.x * 0.0625;
        y = p.y * 0.0625;
        if (deviceTransform) {
            x = px(x);
            y = py(y);
        }
    };
    PATHOBJ_vEnumStart(path);
    PATHDATA data {};
    bool more = true;
    while (more) {
        // The return value tells whether another record follows; the one just delivered still has
        // to be used, so the loop tests it only afterwards.
        more = PATHOBJ_bEnum(path, &data) != 0;
        if (!data.pptfx || data.count == 0)
            continue;
        ULONG i = 0;
        double x = 0, y = 0;
        // A record without this flag goes on from the last point of the record before, so no "m"
        // may be written for it.
        if (data.flags & PD_BEGINSUBPATH) {
            point(data.pptfx[i++], x, y);
            std::snprintf(buffer, sizeof buffer, "%g %g m ", x, y);
            text += buffer;
        }
        if (data.flags & PD_BEZIERS) {
            // Curves take three points each and an incomplete last group is dropped. With 7
            // points, the first starting the subpath, points 1 to 3 and 4 to 6 make two curves.
            for (; i + 2 < data.count; i += 3) {
                double x1, y1, x2, y2, x3, y3;
                point(data.pptfx[i], x1, y1);
                point(data.pptfx[i + 1], x2, y2);
                point(data.pptfx[i + 2], x3, y3);
                std::snprintf(
                    buffer, sizeof buffer, "%g %g %g %g %g %g c ", x1, y1, x2, y2, x3, y3);
                text += buffer;
            }
        } else {
            for (; i < data.count; ++i) {
                point(data.pptfx[i], x, y);
                std::snprintf(buffer, sizeof buffer, "%g %g l ", x, y);
                text += buffer;
            }
        }
        if (data.flags & PD_CLOSEFIGURE)
            text += "h ";
    }
    return text;
}

// Keeps at most one clip open, as one "q" that the next change closes with "Q". A nonzero
// `m_clipId` means that "q" is open, and `m_clipText` holds what was written for it.
void CFXC_Converter::SetClip(SURFOBJ* surface, CLIPOBJ* clip, const RECTL* bounds)
{
    if (skip)
        return;
    bool active = clip && clip->iDComplexity != DC_TRIVIAL;
    if (active && clip->iDComplexity == DC_RECT && bounds) {
        const RECTL& c = clip->rclBounds;
        // A rectangular clip that already encloses the drawing is not written. One pixel over at
        // the right or bottom still counts as inside: clip right 100 accepts bounds right 101.
        const bool inside = bounds->left >= c.left && bounds->top >= c.top &&
            bounds->right - 1 <= c.right && bounds->bottom - 1 <= c.bottom;
        active = !inside;
    }
    if (active) {
        // Read before the id is overwritten below; it decides whether an earlier "q" has to be
        // closed.
        const bool wasActive = m_clipId != 0;
        // A clip without a unique number gets -1, because 0 would mean that no clip is open.
        m_clipId = clip->iUniq ? int(clip->iUniq) : -1;
        const RECTL& c = clip->rclBounds;
        // The rectangle starts at its lower left corner. Page y grows upwards, so the height is
        // py(top) minus py(bottom) and comes out positive.
        std::string text = FormatNumber(px(c.left)) + " " + FormatNumber(py(c.bottom)) + " " +
            FormatNumber(px(c.right - c.left)) + " " + FormatNumber(py(c.top) - py(c.bottom)) +
            " re W* n ";
        if (PATHOBJ* path = CLIPOBJ_ppoGetPath(clip)) {
            text += BuildPathText(path, true);
            // The path obtained from the clip object belongs to this code and has to be deleted
            // here.
            EngDeletePath(path);
        }
        // An unchanged clip returns before the flush, so images waiting for a merge can go on
        // gathering across calls.
        if (text == m_clipText)
            return;
        // Waiting images and open text belong to the old clip, so they are written before "Q" ends
        // it.
        FlushPendingImages(surface);
        EndText();
        if (wasActive) {
            m_content += "Q ";
            resetCache();
        }
        m_clipText = text;
        m_content += "q " + text + "W* n\n";
        return;
    }
    if (m_clipId != 0) {
        FlushPendingImages(surface);
        EndText();
        m_content += "Q ";
        resetCache();
        m_clipId = 0;
        m_clipText.clear();
    }
}

void CFXC_Converter::SetStrokeColor(FXC_Color color)
{
    // As in the other setters, the operator is written only on a change. This holds only while
    // each "Q" around state changes is followed by resetCache.
    if (m_strokeSet && m_strokeColor == color)
        return;
    m_content += ColorOperators(color, true, m_spaces) + " ";
    m_strokeColor = color;
    m_strokeSet = true;
}

void CFXC_Converter::SetFillColor(FXC_Color color)
{
    if (m_fillSet && m_fillColor == color)
        return;
    m_content += ColorOperators(color, false, m_spaces) + " ";
    m_fillColor = color;
    m_fillSet = true;
}

void CFXC_Converter::SetLineWidth(double width)
{
    if (m_lineWidthSet && m_lineWidth == width)
        return;
    // The magnitude is written, while the cache keeps the value as given, sign included.
    m_content += FormatNumber(std::fabs(width)) + " w ";
    m_lineWidth = width;
    m_lineWidthSet = true;
}

void CFXC_Converter::SetDash(const std::string& text)
{
    // Compared as text, so the same pattern spelled differently would be written again.
    if (text == m_dash)
        return;
    m_content += text;
    m_dash = text;
}

// Returns 1 when the rectangle was written and 0 when the operation cannot be expressed. In the
// latter case neither the content nor the waiting images have been touched.
int CFXC_Converter::FillSolidRect(SURFOBJ* surface, const RECTL& rect, BRUSHOBJ* brush, ROP4 rop4)
{
    if (skip)
        return 0;
    FXC_Color color = 0;
    // Only the low byte, the foreground operation, is used: 0x00 is black, 0xFF white, 0xF0 the
    // brush and 0x0F its inverse.
    switch (rop4 & 0xFF) {
    case 0x00:
        color = 0;
        break;
    case 0xFF:
        color = 0xFFFFFF;
        break;
    case 0xF0:
    case 0x0F:
        // A solid colour of 0xFFFFFFFF marks a pattern brush, which has no single colour to fill
        // with.
        if (!brush || brush->iSolidColor == 0xFFFFFFFF)
            return 0;
        color = BrushColor(brush);
        if ((rop4 & 0xFF) == 0x0F && (color & kCmykColor))
            return 0;
        if ((rop4 & 0xFF) == 0x0F)
            color = ~color & 0xFFFFFF;
        break;
    default:
        return 0;
    }
    FlushPendingImages(surface);
    EndText();
    SetFillColor(color);
    // Width and height are lengths and both go through px; py converts only the position, which
    // has to be turned over.
    m_content += num(px(rect.left)) + " " + num(py(rect.bottom)) + " " +
        num(px(rect.right - rect.left)) + " " + num(px(rect.bottom - rect.top)) + " re f\n";
    return 1;
}

void CFXC_Converter::DrawLine(
    SURFOBJ* surface, LONG x1, LONG y1, LONG x2, LONG y2, BRUSHOBJ* brush, MIX mix)
{
    if (skip)
        return;
    FlushPendingImages(surface);
    if ((mix & 0xF) == R2_NOP)
        return;
    FXC_Color color = 0;
    // A mix that needs the pixels underneath cannot be written as an operator. With the raster
    // fallback its area is noted as dirty and later cut from the surface.
    if (!mixColor(mix & 0xF, brush, color)) {
        if (RasterFallback())
            AddDirtyLine(x1, y1, x2, y2);
        return;
    }
    EndText();
    SetStrokeColor(color);
    // The pen is one device pixel wide. The half pixel added to each coordinate below puts it on
    // pixel centres, so a horizontal line covers exactly its own row.
    SetLineWidth(m_scale);
    SetDash("[] 0 d ");
    m_content += num(px(x1 + 0.5)) + " " + num(py(y1 + 0.5)) + " m " + num(px(x2 + 0.5)) + " " +
        num(py(y2 + 0.5)) + " l S ";
}

void CFXC_Converter::DrawPath(SURFOBJ* surface, PATHOBJ* path, XFORMOBJ* xform, BRUSHOBJ* stroke,
    BRUSHOBJ* fill, const POINTL* brushOrigin, LINEATTRS* line, MIX mix, FLONG options)
{
    (void)brushOrigin;
    if (skip || !path)
        return;
    FlushPendingImages(surface);
    FXC_Color strokeColor = 0, fillColor = 0;
    // The low nibble of the mix applies to the stroke and that of the second byte to the fill. If
    // either cannot be converted, the whole path is left to the raster, never half of it drawn.
    const bool converted = (!stroke || mixColor(mix & 0xF, stroke, strokeColor)) &&
        (!fill || mixColor((mix >> 8) & 0xF, fill, fillColor));
    if (!converted) {
        if (RasterFallback()) {
            RECTFX b {};
            PATHOBJ_vGetBounds(path, &b);
            // From sixteenths of a pixel to whole pixels, rounded outwards: 33 becomes 2 as a left
            // edge and 3 as a right edge.
            AddDirtyRect(
                RECTL {b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4});
        }
        return;
    }
    EndText();
    double factor = 1;
    if (xform) {
        XFORML m {};
        XFORMOBJ_iGetXform(xform, &m);
        factor = (m.eM11 + m.eM22) / 2;
        // From here on the matrix does the scaling and the turning over, so BuildPathText is later
        // asked for untransformed pixel coordinates.
        m_content += "q " + num(m_scale) + " 0 0 " + num(-m_scale) + " 0 " +
            num(m_pageHeightExact * m_scale) + " cm ";
    }
    if (!line) {
        SetLineWidth(m_scale);
    } else if (line->fl & LA_GEOMETRIC) {
        // Inside the "cm" above m_scale is already applied, so only the transform's factor is
        // multiplied in. Without a transform m_scale has to be applied here.
        const double width = line->elWidth.e * (xform ? factor : m_scale);
        SetLineWidth(width);
        m_content += FormatNumber(std::fabs(width)) + " w ";
        m_content += line->iEndCap == ENDCAP_ROUND ? "1 J "
            : line->iEndCap == ENDCAP_SQUARE       ? "2 J "
                                                   : "0 J ";
        if (line->iJoin == JOIN_ROUND)
            m_content += "1 j ";
        else if (line->iJoin == JOIN_BEVEL)
            m_content += "2 j ";
        else
            m_content += "0 j " + FormatNumber(line->eMiterLimit) + " M ";
    } else {
        SetLineWidth(double(line->elWidth.l) * (xform ? factor : m_scale));
        m_content += "0 J 0 j ";
    }
    // Styled lines are drawn solid.
    SetDash("[] 0 d ");
    if (stroke)
        SetStrokeColor(strokeColor);
    if (fill)
        SetFillColor(fillColor);
    m_content += BuildPathText(path, !xform);
    // The operator follows `options`, not the presence of `fill`: winding gives B or f, alternate
    // B* or f*. A path that is only to be stroked must therefore come with neither mode, and one
    // with nothing to do ends in "n".
    if (stroke)
        m_content += options == FP_WINDINGMODE ? "B " : options == FP_ALTERNATEMODE ? "B* " : "S ";
    else
        m_content += options == FP_WINDINGMODE ? "f " : options == FP_ALTERNATEMODE ? "f* " : "n ";
    if (xform) {
        m_content += "Q ";
        // "Q" took back the colours, width and dash set since the "q", so the cache no longer
        // describes the state.
        resetCache();
    }
    m_content += "\n";
}

// ---- Images ----

void CFXC_Converter::WriteImageObject(const FXC_ImageRecord& given)
{
    // The record's number must be assigned before the call. The conversions below call this method
    // again with a simpler record under the same number, so the /Im name in the content stays
    // valid.
    if (given.bitsPerPixel == 32) {
        // DeviceCMYK, except where PDF/A-1b's RGB output intent allows none.
        if (!m_pdfa1b) {
            CFXC_Stream stream;
            CFXC_Dictionary& dict = stream.Dictionary();
            dict.SetLiteral("/Type", "/XObject");
            dict.SetLiteral("/Subtype", "/Image");
            dict.SetNumber("/Width", given.width);
            dict.SetNumber("/Height", given.height);
            dict.SetLiteral("/ColorSpace", "/DeviceCMYK");
            dict.SetLiteral("/BitsPerComponent", "8");
            std::string packed = FlateEncode(given.data.data(), given.data.size());
            // Compression is used only if it makes the data smaller; otherwise the bytes go out
            // raw and without a /Filter entry.
            if (!packed.empty() && packed.size() < given.data.size()) {
                dict.SetLiteral("/Filter", "/FlateDecode");
                stream.SetData(std::move(packed));
            } else {
                stream.SetData(std::string(given.data.begin(), given.data.end()));
            }
            WriteObject(given.number, &stream);
            return;
        }
        FXC_ImageRecord rgb = given;
        rgb.bitsPerPixel = 24;
        rgb.data.resize(given.data.size() / 4 * 3);
        for (std::size_t i = 0, o = 0; i + 3 < given.data.size(); i += 4, o += 3) {
            const unsigned k = 255u - given.data[i + 3];
            // Each channel is (255 - ink) * (255 - black) / 255: inks 0, 255, 255 without black
            // give the red 255, 0, 0, and full black gives 0 throughout.
            for (int c = 0; c < 3; ++c)
                rgb.data[o + std::size_t(c)] =
                    std::uint8_t((255u - given.data[i + std::size_t(c)]) * k / 255u);
        }
        WriteImageObject(rgb);
        return;
    }
    // An 8-bit palette image that uses only black and white (a black and white picture handed
    // over as grey bytes) is written as the bilevel image it is.
    if (given.bitsPerPixel == 8 && given.palette.size() >= 2 && given.width > 0) {
        bool used[256] = {};
        for (const std::uint8_t v : given.data)
            used[v] = true;
        bool twoTone = true;
        for (std::size_t i = 0; i < 256 && twoTone; ++i) {
            // An index beyond the palette counts as colour 1, neither black nor white. An image
            // that uses one is not converted, which keeps the palette lookup below within range.
            const ULONG c = i < given.palette.size() ? given.palette[i] & 0xFFFFFF : 1;
            twoTone = !used[i] || c == 0 || c == 0xFFFFFF;
        }
        if (twoTone) {
            FXC_ImageRecord bilevel;
            bilevel.number = given.number;
            bilevel.width = given.width;
            bilevel.height = given.height;
            bilevel.bitsPerPixel = 1;
            bilevel.palette = {0x000000, 0xFFFFFF};
            const std::size_t w = std::size_t(given.width);
            const std::size_t rowBytes = (w + 7) / 8;
            // Zero bits are black, so only the white pixels are set, highest bit first: pixel 10
            // is mask 0x20 in byte 1 of its row.
            bilevel.data.assign(rowBytes * std::size_t(given.height), 0);
            for (std::size_t y = 0; y < std::size_t(given.height); ++y)
                for (std::size_t x = 0; x < w && y * w + x < given.data.size(); ++x)
                    if ((given.palette[given.data[y * w + x]] & 0xFFFFFF) != 0)
                        bilevel.data[y * rowBytes + x / 8] |= std::uint8_t(0x80u >> (x % 8));
            WriteImageObject(bilevel);
            return;
        }
    }
    const FXC_ImageRecord& image = given;
    CFXC_Stream stream;
    CFXC_Dictionary& dict = stream.Dictionary();
    dict.SetLiteral("/Type", "/XObject");
    dict.SetLiteral("/Subtype", "/Image");
    dict.SetNumber("/Width", image.width);
    dict.SetNumber("/Height", image.height);
    const bool rgb = image.bitsPerPixel == 24;
    // A black and white image stays a bilevel grey one.
    const bool bilevel = image.bitsPerPixel == 1 && image.palette.size() == 2 &&
        (image.palette[0] & 0xFFFFFF) + (image.palette[1] & 0xFFFFFF) == 0xFFFFFF &&
        ((image.palette[0] & 0xFFFFFF) == 0 || (image.palette[1] & 0xFFFFFF) == 0);
    if (rgb) {
        dict.SetReference("/ColorSpace", m_colorSpaceObject);
    } else if (bilevel) {
        dict.SetLiteral("/ColorSpace", "/DeviceGray");
        // In DeviceGray a 0 sample is black. When palette entry 0 is white, the reversed /Decode
        // array restores the colours without touching the data.
        if (image.palette[0] & 0xFFFFFF)
            dict.SetLiteral("/Decode", "[1 0]");
    } else {
        // The number in the array is the highest index, not the count. Palette colours hold red in
        // the low byte, so 0x0000FF is written as FF0000.
        std::string space = "[/Indexed " + std::to_string(m_colorSpaceObject) + " 0 R " +
            std::to_string(image.palette.empty() ? 0 : image.palette.size() - 1) + " <";
        char hex[8];
        for (const ULONG c : image.palette) {
            std::snprintf(hex, sizeof hex, "%02X%02X%02X", unsigned(c & 0xFF),
                unsigned((c >> 8) & 0xFF), unsigned((c >> 16) & 0xFF));
            space += hex;
        }
        dict.SetLiteral("/ColorSpace", space + "> ]");
    }
    dict.SetLiteral("/BitsPerComponent", rgb ? "8" : std::to_string(image.bitsPerPixel));
    // Palette and bilevel images are never JPEG coded, because a lossy index would pick another
    // colour. RGB images are, when m_imageCompress is set.
    if (!rgb || !m_imageCompress) {
        std::string packed = FlateEncode(image.data.data(), image.data.size());
        if (!packed.empty() && packed.size() < image.data.size()) {
            dict.SetLiteral("/Filter", "/FlateDecode");
            stream.SetData(std::move(packed));
        } else {
            stream.SetData(std::string(image.data.begin(), image.data.end()));
        }
    } else {
        const std::string jpeg =
            DctEncode(image.data.data(), image.data.size(), image.width, image.height);
        std::string packed = FlateEncode(jpeg.data(), jpeg.size());
        // The second filter must save more than 20 bytes: a JPEG of 1000 bytes packed to 985 stays
        // as it is. The array lists filters in decoding order, so Flate comes first.
        if (!packed.empty() && packed.size() + 20 < jpeg.size()) {
            dict.SetLiteral("/Filter", "[/FlateDecode /DCTDecode]");
            stream.SetData(std::move(packed));
        } else {
            dict.SetLiteral("/Filter", "/DCTDecode");
            stream.SetData(jpeg);
        }
    }
    WriteObject(image.number, &stream);
}

// Takes page units, with x and y the lower left corner; PlaceImage does the same from a device
// rectangle. The number is assigned before the content mentions it.
void CFXC_Converter::placeNewImage(FXC_ImageRecord& image, double x, double y, double w, double h)
{
    // Text drawn before the image goes under it.
    EndText();
    image.number = NewObjectNumber();
    m_pageImages.push_back(image.number);
    m_content += "q " + num(w) + " 0 0 " + num(h) + " " + num(x) + " " + num(y) + " cm /Im" +
        std::to_string(image.number) + " Do Q\n";
    WriteImageObject(image);
}

void CFXC_Converter::PlaceImage(FXC_ImageRecord& image, const RECTL& dst, std::string& content)
{
    // The open text object is in m_content, so it needs ending only when the image goes there and
    // not into some other string.
    if (&content == &m_content)
        EndText();
    image.number = NewObjectNumber();
    m_pageImages.push_back(image.number);
    // A reversed rectangle mirrors the image: left 100 and right 50 give a negative width, drawn
    // leftwards from 100.
    content += "q " + num(px(dst.right - dst.left)) + " 0 0 " + num(px(dst.bottom - dst.top)) +
        " " + num(px(dst.left)) + " " + num(py(dst.bottom)) + " cm /Im" +
        std::to_string(image.number) + " Do Q\n";
    WriteImageObject(image);
}

void CFXC_Converter::DrawImage(SURFOBJ* source, XLATEOBJ* xlate, const RECTL& dst, const RECTL& src)
{
    if (skip || !source)
        return;
    if (source->iBitmapFormat == BMF_JPEG) {
        DrawJpeg(source->pvBits, source->cjBits, dst);
        return;
    }
    if (source->iBitmapFormat == BMF_PNG)
        return;
    FXC_ImageRecord image;
    if (!MakeImageRecord(source, xlate, src, image) || dst.right == dst.left ||
        dst.bottom == dst.top)
        return;
    if (image.bitsPerPixel != 24) {
        // A CMYK image comes after the RGB images that wait (a palette image goes at once).
        if (image.bitsPerPixel == 32)
            FlushPendingImages(nullptr);
        PlaceImage(image, dst, m_content);
        return;
    }
    // The image and its two rectangles are appended together, because writePendingImages pairs
    // them by position.
    m_pending.push_back(std::move(image));
    clipRects.AppendRect(FXC_Rect {src.left, src.top, src.right, src.bottom});
    imageRects.AppendRect(FXC_Rect {dst.left, dst.top, dst.right, dst.bottom});
    // Without a surface nothing can be cut out, so a full run is drawn or merged from the records
    // themselves.
    if (m_pending.size() >= kMergeCount)
        FlushPendingImages(nullptr);
}

bool CFXC_Converter::jpegPassable(const SURFOBJ* source) const
{
    JpegHeader header;
    if (!readJpegHeader(source->pvBits, source->cjBits, header))
        return false;
    return !m_pdfa1b || (header.space != JCS_CMYK && header.space != JCS_YCCK);
}

// False means nothing was drawn: each test comes before the first write or flush.
bool CFXC_Converter::PassImage(
    SURFOBJ* surface, SURFOBJ* source, XLATEOBJ* xlate, const RECTL& dst, const RECTL& src)
{
    if (skip || !source || dst.right == dst.left || dst.bottom == dst.top)
        return false;
    FXC_ImageRecord image;
    if (source->iBitmapFormat == BMF_JPEG) {
        // The whole JPEG or nothing; a CMYK one not under PDF/A-1b's RGB output intent.
        if (src.left != 0 || src.top != 0 || src.right != source->sizlBitmap.cx ||
            src.bottom != source->sizlBitmap.cy || !jpegPassable(source))
            return false;
    } else if (!MakeImageRecord(source, xlate, src, image)) {
        return false;
    }
    if (m_mergeImages && RasterFallback() && source->iBitmapFormat != BMF_JPEG &&
        image.bitsPerPixel == 24 && std::int64_t(image.width) * image.height <= kSmallImagePixels &&
        dst.left < dst.right && dst.top < dst.bottom) {
        // A small RGB image waits for the run it may belong to, after the dirty regions so far
        // (no dirty region is recorded while images wait).
        if (dirtyRects.Count() > 0)
            FlushPendingImages(surface);
        m_pending.push_back(std::move(image));
        clipRects.AppendRect(FXC_Rect {src.left, src.top, src.right, src.bottom});
        imageRects.AppendRect(FXC_Rect {dst.left, dst.top, dst.right, dst.bottom});
        if (m_pending.size() >= kMergeCount)
            FlushPendingImages(surface);
        return true;
    }
    // Anything not kept waiting is drawn at once, so whatever waits has to go out first to keep
    // the drawing order.
    FlushPendingImages(surface);
    if (source->iBitmapFormat == BMF_JPEG)
        DrawJpeg(source->pvBits, source->cjBits, dst);
    else
        PlaceImage(image, dst, m_content);
    return true;
}

// Paints the waiting images onto one white canvas and draws that through a clip made of their
// rectangles. There must be at least one; writePendingImages returns earlier when the list is
// empty.
void CFXC_Converter::mergePendingImages()
{
    const auto& rects = imageRects.Rects();
    FXC_Rect u = rects.front();
    for (const FXC_Rect& r : rects) {
        // Both edges take part on each side, since a waiting rectangle may be reversed.
        u.left = std::min({u.left, r.left, r.right});
        u.top = std::min({u.top, r.top, r.bottom});
        u.right = std::max({u.right, r.right, r.left});
        u.bottom = std::max({u.bottom, r.bottom, r.top});
    }
    FXC_ImageRecord merged;
    merged.width = u.right - u.left;
    merged.height = u.bottom - u.top;
    // The area is formed in 64 bits and limited to 2^28 pixels, which is 768 MiB at three bytes
    // each.
    if (merged.width <= 0 || merged.height <= 0 ||
        std::int64_t(merged.width) * merged.height > (std::int64_t(1) << 28))
        return;
    merged.data.assign(std::size_t(merged.width) * std::size_t(merged.height) * 3, 0xFF);
    // Runs in drawing order, so where images overlap the later one covers the earlier, as on the
    // page.
    for (std::size_t i = 0; i < m_pending.size() && i < rects.size(); ++i) {
        const FXC_Rect& r = rects[i];
        scaleInto(m_pending[i], merged.data, merged.width, merged.height,
            RECTL {r.left - u.left, r.top - u.top, r.right - u.left, r.bottom - u.top});
    }
    // Only after the loop above: merging may change the rectangles, and they would no longer match
    // the images by position.
    imageRects.MergeRects();
    EndText();
    m_content += "q\n";
    // Clipping to the rectangles keeps the canvas's white gaps from covering what is already on
    // the page.
    for (const FXC_Rect& r : imageRects.Rects())
        m_content += num(px(r.left)) + " " + num(py(r.bottom)) + " " + num(px(r.right - r.left)) +
            " " + num(px(r.bottom - r.top)) + " re\n";
    m_content += "W n\n";
    merged.number = NewObjectNumber();
    m_pageImages.push_back(merged.number);
    m_content += num(px(merged.width)) + " 0 0 " + num(px(merged.height)) + " " + num(px(u.left)) +
        " " + num(py(u.bottom)) + " cm\n/Im" + std::to_string(merged.number) + " Do Q\n";
    WriteImageObject(merged);
}

// Empties the waiting list in one of three ways: a full run is cut from the raster or merged, and
// a shorter one is placed image by image. With `cutOut` a full run only adds to the dirty regions,
// so a later flush has to draw it.
void CFXC_Converter::writePendingImages(bool cutOut)
{
    if (m_pending.empty())
        return;
    const auto& rects = imageRects.Rects();
    if (m_pending.size() >= kMergeCount && m_mergeImages) {
        if (cutOut) {
            // Drawn on the raster surface already: their areas are cut out of it with the dirty
            // regions.
            for (const FXC_Rect& r : rects) {
                const FXC_Rect area = onPage(RECTL {r.left, r.top, r.right, r.bottom});
                if (area.left < area.right && area.top < area.bottom)
                    dirtyRects.AppendRect(area);
            }
        } else {
            mergePendingImages();
        }
    } else {
        for (std::size_t i = 0; i < m_pending.size() && i < rects.size(); ++i)
            PlaceImage(m_pending[i],
                RECTL {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom}, m_content);
    }
    // The three lists are parallel and have to be emptied together.
    m_pending.clear();
    clipRects.ClearRects();
    imageRects.ClearRects();
}

void CFXC_Converter::FlushPendingImages(SURFOBJ* surface)
{
    const bool cut = RasterFallback() && cutsFrom(surface);
    // Comes before the look at the dirty regions, because in the cutting case it adds the images'
    // areas to them.
    writePendingImages(cut);
    if (!RasterFallback() || dirtyRects.Count() == 0)
        return;
    // Without a 24-bit surface there are no pixels to cut, so the noted regions are dropped.
    if (!cut) {
        dirtyRects.ClearRects();
        return;
    }
    dirtyRects.MergeRects();
    for (const FXC_Rect& r : dirtyRects.Rects()) {
        FXC_ImageRecord image;
        PrepareRaster(surface, RECTL {r.left, r.top, r.right, r.bottom});
        if (!MakeImageRecord(surface, nullptr, RECTL {r.left, r.top, r.right, r.bottom}, image))
            continue;
        placeNewImage(image, px(r.left), py(r.bottom), px(r.right - r.left), px(r.bottom - r.top));
    }
    dirtyRects.ClearRects();
}

// Clips to the page. A rectangle wholly outside comes back with left not below right, or top not
// below bottom, which callers must test.
FXC_Rect CFXC_Converter::onPage(const RECTL& rect) const
{
    return FXC_Rect {std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
        std::min<LONG>(rect.right, m_pageWidthPx), std::min<LONG>(rect.bottom, m_pageHeightPx)};
}

void CFXC_Converter::AddDirtyRect(const RECTL& rect)
{
    if (skip)
        return;
    const FXC_Rect r = onPage(rect);
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    // The region is drawn over the images waiting: they go out first.
    if (RasterFallback())
        writePendingImages(true);
    // Appended after the waiting images have gone out, which may itself have added their areas.
    dirtyRects.AppendRect(r);
}

void CFXC_Converter::AddDirtyLine(LONG x1, LONG y1, LONG x2, LONG y2)
{
    // A horizontal or vertical line still covers one row or column of pixels.
    AddDirtyRect(RECTL {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + (x1 == x2 ? 1 : 0),
        std::max(y1, y2) + (y1 == y2 ? 1 : 0)});
}

// The points are the image's upper left, upper right and lower left corners in sixteenths of a
// pixel. The JPEG is taken whole or refused, and false leaves nothing drawn.
bool CFXC_Converter::DrawImageParallelogram(
    SURFOBJ* source, XLATEOBJ* xlate, const POINTFIX* points, const RECTL& src)
{
    if (skip || !source || !points)
        return false;
    FXC_ImageRecord image;
    const bool jpeg = source->iBitmapFormat == BMF_JPEG;
    if (jpeg ? src.left != 0 || src.top != 0 || src.right != source->sizlBitmap.cx ||
                src.bottom != source->sizlBitmap.cy || !jpegPassable(source)
             : !MakeImageRecord(source, xlate, src, image))
        return false;
    const double p0x = px(points[0].x / 16.0), p0y = py(points[0].y / 16.0);
    const double p1x = px(points[1].x / 16.0), p1y = py(points[1].y / 16.0);
    const double p2x = px(points[2].x / 16.0), p2y = py(points[2].y / 16.0);
    // The fourth corner follows from the other three, since opposite sides are parallel.
    const double p3x = p1x + p2x - p0x, p3y = p1y + p2y - p0y;
    // Scale and shear multiply to the full matrix. With p2 = (0, 0), p3 = (100, 20) and p0 = (10,
    // 50), w is 100, h is 50 and the shears are 0.4 and 0.1, giving back 20 and 10. Both are
    // divisors, so neither may be 0 there.
    const double w = p3x - p2x, h = p0y - p2y;
    // The image's unit square onto the parallelogram: a scale and a shear, or where a side
    // stands upright (a quarter turn) the whole matrix at once.
    const bool turned = w == 0 || h == 0;
    // Equal products mean a zero determinant: the parallelogram has no area and its matrix could
    // not be inverted.
    if (turned && (p3x - p2x) * (p0y - p2y) == (p0x - p2x) * (p3y - p2y))
        return false;
    FlushPendingImages(nullptr);
    // A JPEG object is written at once, since that can fail. Other images only get their number
    // here and are written after the content that names them.
    const std::uint32_t number =
        jpeg ? WriteJpegObject(source->pvBits, source->cjBits) : NewObjectNumber();
    if (number == 0)
        return false;
    m_pageImages.push_back(number);
    EndText();
    if (turned)
        m_content += "q " + num(p3x - p2x) + " " + num(p3y - p2y) + " " + num(p0x - p2x) + " " +
            num(p0y - p2y) + " " + num(p2x) + " " + num(p2y) + " cm /Im" + std::to_string(number) +
            " Do Q\n";
    else
        m_content += "q " + num(w) + " 0 0 " + num(h) + " " + num(p2x) + " " + num(p2y) + " cm 1 " +
            num((p3y - p2y) / h) + " " + num((p0x - p2x) / w) + " 1 0 0 cm /Im" +
            std::to_string(number) + " Do Q\n";
    if (!jpeg) {
        image.number = number;
        WriteImageObject(image);
    }
    return true;
}

// Embeds the JPEG bytes unchanged and returns the object's number, or 0 if the header cannot be
// read. No number is used up on failure.
std::uint32_t CFXC_Converter::WriteJpegObject(const void* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return 0;
    JpegHeader header;
    if (!readJpegHeader(bytes, size, header))
        return 0;
    CFXC_Stream stream;
    CFXC_Dictionary& dict = stream.Dictionary();
    dict.SetLiteral("/Type", "/XObject");
    dict.SetLiteral("/Subtype", "/Image");
    dict.SetNumber("/Width", header.width);
    dict.SetNumber("/Height", header.height);
    dict.SetLiteral("/BitsPerComponent", "8");
    dict.SetLiteral("/Filter", "/DCTDecode");
    if (header.space == JCS_GRAYSCALE) {
        // Each grey sample i is mapped to the colour i, i, i, so a grey JPEG goes through the same
        // RGB colour space object as the other images.
        std::string space = "[/Indexed " + std::to_string(m_colorSpaceObject) + " 0 R 255 <";
        char hex[8];
        for (int i = 0; i < 256; ++i) {
            std::snprintf(hex, sizeof hex, "%02X%02X%02X", i, i, i);
            space += hex;
        }
        dict.SetLiteral("/ColorSpace", space + "> ]");
    } else if (header.space == JCS_CMYK || header.space == JCS_YCCK) {
        // Four-component JPEGs are CMYK; Adobe's are stored inverted.
        dict.SetLiteral("/ColorSpace", "/DeviceCMYK");
        if (header.adobe)
            dict.SetLiteral("/Decode", "[1 0 1 0 1 0 1 0]");
    } else {
        dict.SetReference("/ColorSpace", m_colorSpaceObject);
    }
    stream.SetData(std::string(static_cast<const char*>(bytes), size));
    const std::uint32_t number = NewObjectNumber();
    WriteObject(number, &stream);
    return number;
}

void CFXC_Converter::DrawJpeg(const void* bytes, std::size_t size, const RECTL& dst)
{
    if (skip || !bytes || size == 0)
        return;
    JpegHeader header;
    // Tested before the flush, so an unreadable JPEG does not break up a run of waiting images.
    // WriteJpegObject reads the header again for itself.
    if (!readJpegHeader(bytes, size, header))
        return;
    FlushPendingImages(nullptr);
    const std::uint32_t number = WriteJpegObject(bytes, size);
    if (number == 0)
        return;
    m_pageImages.push_back(number);
    EndText();
    m_content += "q " + num(px(dst.right - dst.left)) + " 0 0 " + num(px(dst.bottom - dst.top)) +
        " " + num(px(dst.left)) + " " + num(py(dst.bottom)) + " cm /Im" + std::to_string(number) +
        " Do Q\n";
}

// ---- Gradients ----

void CFXC_Converter::DrawGradient(const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
    ULONG meshCount, const RECTL& bounds, ULONG mode, bool cmyk)
{
    if (skip || !vertices || !mesh)
        return;
    const LONG w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    // Also keeps both divisions in `vertex` from dividing by zero.
    if (w <= 0 || h <= 0)
        return;
    // CMYK vertices stay CMYK, except where PDF/A-1b's RGB output intent allows none.
    const bool inks = cmyk && !m_pdfa1b;
    // One byte each for the flag, x, y and three colour parts, and a seventh for black when the
    // inks are kept.
    const std::size_t vertexSize = inks ? 7 : 6;
    std::string data;
    data.reserve(1024);
    auto vertex = [&](std::uint8_t flag, LONG x, LONG y, const TRIVERTEX& color) {
        const auto clampByte = [](std::int64_t v) {
            return char(std::clamp<std::int64_t>(v, 0, 255));
        };
        if (data.size() + vertexSize > data.capacity())
            data.reserve(data.capacity() + 1024);
        data += char(flag);
        // Positions are stored in 255 steps across the bounds: 50 of 200 pixels becomes 63, which
        // /Decode maps back to about 49.4. Vertices outside the bounds are clamped to the edge.
        data += clampByte(std::int64_t(x - bounds.left) * 255 / w);
        data += clampByte(std::int64_t(y - bounds.top) * 255 / h);
        if (cmyk && !inks) {
            // For CMYK vertices Red, Green and Blue carry cyan, magenta and yellow, and Alpha
            // carries black. Only the high byte of each 16-bit value is used.
            const unsigned k = 255u - (color.Alpha >> 8);
            for (const USHORT ink : {color.Red, color.Green, color.Blue})
                data += char((255u - (ink >> 8)) * k / 255u);
            return;
        }
        data += char(color.Red >> 8);
        data += char(color.Green >> 8);
        data += char(color.Blue >> 8);
        if (inks)
            data += char(color.Alpha >> 8);
    };
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            const ULONG idx[3] = {tris[i].Vertex1, tris[i].Vertex2, tris[i].Vertex3};
            // A bad vertex index drops just this triangle; the others are still drawn.
            if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount)
                continue;
            for (const ULONG k : idx)
                vertex(0, vertices[k].x, vertices[k].y, vertices[k]);
        }
    } else if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
                continue;
            const TRIVERTEX& a = vertices[rects[i].UpperLeft];
            const TRIVERTEX& b = vertices[rects[i].LowerRight];
            const bool horizontal = mode == GRADIENT_FILL_RECT_H;
            // Three vertices with flag 0 make the first triangle; flag 1 adds the second on the
            // edge of the last two. A horizontal gradient colours by x, so the lower left corner
            // takes the colour of `a`; a vertical one gives it that of `b`.
            vertex(0, a.x, a.y, a);
            vertex(0, a.x, b.y, horizontal ? a : b);
            vertex(0, b.x, a.y, horizontal ? b : a);
            vertex(1, b.x, b.y, b);
        }
    } else {
        return;
    }
    if (data.empty())
        return;
    FlushPendingImages(nullptr);
    EndText();
    char decode[64];
    // Left without its closing bracket, because CMYK needs one more pair of limits.
    std::snprintf(decode, sizeof decode, "[0 %d 0 %d 0 1 0 1 0 1", int(w), int(h));
    // The same gradient again (a soft mask run for each thing it masks) is the same object.
    std::string key = std::string(inks ? "cmyk" : "rgb") + decode + "]" + data;
    // The key holds colour kind, size and vertex data but not the position, which is only in the
    // "cm" below. The same gradient elsewhere on the page therefore shares the object.
    std::uint32_t number = sharedObject(m_shadingObjects, key);
    if (number == 0) {
        CFXC_Stream shading;
        CFXC_Dictionary& dict = shading.Dictionary();
        dict.SetNumber("/ShadingType", 4);
        dict.SetNumber("/BitsPerCoordinate", 8);
        dict.SetNumber("/BitsPerComponent", 8);
        dict.SetNumber("/BitsPerFlag", 8);
        if (inks)
            dict.SetLiteral("/ColorSpace", "/DeviceCMYK");
        else
            dict.SetReference("/ColorSpace", m_colorSpaceObject);
        dict.SetLiteral("/Decode", std::string(decode) + (inks ? " 0 1]" : "]"));
        dict.SetLiteral("/Filter", "/FlateDecode");
        shading.SetData(FlateEncode(data.data(), data.size()));
        number = NewObjectNumber();
        WriteObject(number, &shading);
        keepShared(m_shadingObjects, std::move(key), number);
    }
    if (std::find(m_pageShadings.begin(), m_pageShadings.end(), number) == m_pageShadings.end())
        m_pageShadings.push_back(number);
    // The matrix puts the origin at the bounds' upper left corner with y downwards, as the
    // vertices are stored. BX and EX let a viewer that does not know "sh" pass over it.
    m_content += "q " + num(m_scale) + " 0 0 -" + num(m_scale) + " " + num(px(bounds.left)) + " " +
        num(py(bounds.top)) + " cm  BX /Sh" + std::to_string(number) + " sh EX Q \n";
}

// ---- Text ----

void CFXC_Converter::DrawText(SURFOBJ* surface, STROBJ* text, FONTOBJ* fo, BRUSHOBJ* foreground,
    BRUSHOBJ* opaque, const RECTL* opaqueRect, bool invisible)
{
    if (skip || !text || !fo)
        return;
    FlushPendingImages(surface);
    if (opaque && opaqueRect) {
        EndText();
        const FXC_Color color = BrushColor(opaque);
        SetFillColor(color);
        SetStrokeColor(color);
        const RECTL& r = *opaqueRect;
        m_content += num(px(r.left)) + " " + num(py(r.bottom)) + " " + num(px(r.right - r.left)) +
            " " + num(px(r.bottom - r.top)) + " re f ";
    }
    // Hands the text state the fill colour now in force. This must come before the cached colour
    // is replaced by that of the text.
    if (m_fillSet)
        m_text.SetColor(m_fillColor);
    const FXC_Color color = BrushColor(foreground);
    // The text state writes the colour inside the text object.
    m_strokeColor = m_fillColor = color;
    m_strokeSet = m_fillSet = true;

    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    // Fonts without metrics, or with a zero em, are taken to have 1000 units.
    const double units = ifi && ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 1000;
    double upright[4] = {1, 0, 0, 1};
    double rotated[4] = {1, 0, 0, 1};
    double size = 1;
    double bold = 0;
    bool vertical = false;
    // With a transform the matrix carries the full scale and `size` stays 1. Without one the
    // matrix is the identity and `size` carries it.
    if (XFORMOBJ* xo = FONTOBJ_pxoGetXform(fo)) {
        XFORML m {};
        XFORMOBJ_iGetXform(xo, &m);
        // The transform works per font unit, so multiplying by the em gives pixels per em: 0.05
        // with 1000 units is 50, then scaled to page units.
        const double A = m.eM11 * units * m_scale;
        const double B = m.eM12 * units * m_scale;
        const double C = m.eM21 * units * m_scale;
        const double D = m.eM22 * units * m_scale;
        const double k = (fo->flFontType & FO_SIM_ITALIC) ? 0.342 : 0;
        // Glyph space (y up) to page space (y up) is (A, -B, -C, D); a simulated italic shears
        // glyph space first, and the rotated matrix turns it a quarter turn for vertical faces.
        // (0 - x keeps a zero unsigned.)
        const double up[4] = {A, 0 - B, k * A - C, D - k * B};
        const double turned[4] = {B + k * D, A + k * C, 0 - D, 0 - C};
        std::copy(up, up + 4, upright);
        std::copy(turned, turned + 4, rotated);
        vertical = (fo->flFontType & FO_VERT_FACE) != 0;
        if (fo->flFontType & FO_SIM_BOLD) {
            // Simulated bold uses a stroke of 2 percent of the em, so 12 gives 0.24. It is taken
            // from B where the text is rotated, since D may be 0 there.
            bold = B != 0 ? std::fabs(B) * 0.02 : std::fabs(D) * 0.02;
            if (bold > 0)
                SetLineWidth(bold);
        }
    } else if (fo->ulStyleSize) {
        size = fo->ulStyleSize;
    } else {
        const double maxInc = ifi ? ifi->fwdMaxCharInc : 0;
        // Estimates the size from the widest character: cxMax 20 with 1000 units and a maximum
        // advance of 999 gives 20 pixels. The added 1 also prevents a division by zero when there
        // are no metrics.
        size = fo->cxMax * units / (maxInc + 1) * m_scale;
    }
    CFXC_Font* font = FontForFontObj(this, fo);
    m_text.SetActualText(STROBJ_pActualText(text));
    // With SO_GLYPHINDEX_TEXTOUT the string holds glyph indices, not characters, so it must not be
    // read as text.
    const bool ownText = text->pwszOrg && !(text->flAccel & SO_GLYPHINDEX_TEXTOUT);
    const bool embedded = dynamic_cast<CFXC_CIDEmbedFont*>(font) != nullptr;
    bool turned = vertical;
    std::uint32_t previous = 0;
    // Counts across all batches, because the original string and the ligature texts are indexed
    // over the whole text and not per batch.
    ULONG index = 0;
    STROBJ_vEnumStart(text);
    BOOL more = 0;
    do {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        // `more` announces a further batch; the glyphs delivered with a final 0 are still to be
        // shown.
        more = STROBJ_bEnumPositionsOnly(text, &count, &glyphs);
        for (ULONG i = 0; i < count && glyphs; ++i, ++index) {
            const GLYPHPOS& g = glyphs[i];
            char16_t code = ownText && index < text->cGlyphs ? text->pwszOrg[index] : 0;
            // A glyph without a character keeps none in an embedded font (its CID maps to no
            // text); other fonts show it by its code.
            if (code == 0 && (!ownText || !embedded))
                code = font->GlyphCodeForHandle(g.hg);
            // A ligature is shown by its glyph, the font keeping what it stands for.
            ULONG count = 0;
            if (const WCHAR* ligature = STROBJ_pwszGlyphText(text, index, &count))
                if (font->NoteGlyphText(g.hg, std::u16string(ligature, count)))
                    code = 0;
            // Decided anew for each glyph: in a vertical face codes from 256 up take the turned
            // matrix, while lower codes stay on the upright one.
            if (vertical)
                turned = code >= 256;
            const double* matrix = turned ? rotated : upright;
            const std::uint32_t number = m_text.ShowGlyph(code, g.hg, color, matrix[0], matrix[1],
                matrix[2], matrix[3], font, size, g.ptl.x, g.ptl.y, bold, turned, invisible);
            // A font is listed once per page. `previous` spares the search while a run stays in
            // one font.
            if (number && number != previous &&
                std::find(m_pageFonts.begin(), m_pageFonts.end(), number) == m_pageFonts.end())
                m_pageFonts.push_back(number);
            previous = number;
        }
    } while (more);
}

}  // namespace qx::fxc
