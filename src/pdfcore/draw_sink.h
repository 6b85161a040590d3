// A page run as drawing calls: the page's content (optional content as printing shows it) goes
// through a device that hands a `DrawSink` its paths with their fill rule or stroke, sRGB
// colours (with their C, M, Y, K when the page gives them so), clips, images (decoded pixels or
// their JPEG bytes), shadings as triangles and the areas that need transparency, all in device
// pixels (y down). Each call comes with a renderer that paints the page's look over a device
// rectangle onto a 24-bit buffer; a transparent area's, where the page is drawn in CMYK or grey
// only, also onto a CMYK one. A soft mask that is only an opaque gradient covering its box
// comes as a clip of that box. Text comes as spans of glyphs in one font; Type 3 glyphs come
// as the drawing of their procedures, followed by their characters as invisible text in a
// standard font (those it lacks in an installed face that has them), as does invisible text. Each text span tells the marked content
// with replacement text (/ActualText) its glyphs lie in.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/font_face.h"
#include "pdfcore/geometry.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx::pdfcore {

struct DrawPath {
    enum Verb : std::uint8_t { Move, Line, Curve, Close };
    std::vector<Verb> verbs;
    std::vector<double> points;  // x, y pairs: one for Move and Line, three for Curve
    bool isRectangle(IntRect* rect = nullptr) const;
    Rect bounds() const;
};

struct DrawStroke {
    double width = 1;      // device pixels (the line width times the transform's expansion)
    double userWidth = 1;  // the line width before the transform
    double matrix[4] = {1, 0, 0, 1};  // the transform's linear part (user to device)
    bool uniform = true;              // the transform scales both axes alike
    int cap = 0;                      // 0 butt, 1 round, 2 square
    int join = 0;                     // 0 miter, 1 round, 2 bevel
    double miterLimit = 10;
    std::vector<double> dash;  // device pixels; empty for solid lines
    double dashPhase = 0;
};

struct DrawImage {
    int width = 0;
    int height = 0;
    // Rows top first: 1 bit per pixel (0 black) or 8 bits grey, or R, G, B, or with 32 bits
    // C, M, Y, K (an image in a CMYK space).
    int bitsPerPixel = 24;
    std::vector<std::uint8_t> pixels;
    std::string jpeg;     // the image's own JPEG bytes when it can be passed through (a CMYK
                          // one drawn inverted when it has Adobe's marker)
    Matrix unitToDevice;  // the unit square (image space, first row at the top) to device
};

struct DrawTriangle {
    double x[3];
    double y[3];
    std::uint32_t rgb[3];  // 0xRRGGBB
    // The shading's space is CMYK (or a separation or DeviceN space whose alternate is CMYK):
    // `cmyk` holds each corner's C, M, Y and K (0 to 1), `rgb` MuPDF's conversion.
    bool isCmyk = false;
    float cmyk[3][4] = {};
};

// The font of a text span: its program as the PDF core uses it (the embedded one, else the
// font that stands in) and what the PDF says of it.
struct DrawFont {
    enum Kind : std::uint8_t { TrueType, Type1, Cff, Type3 };
    std::uint64_t id = 0;      // the same for every span of this font while the core keeps it
    std::uint64_t digest = 0;  // of the program's bytes (FNV-1a)
    Kind kind = TrueType;
    std::string
        program;  // the font file (TrueType or OpenType, bare CFF, Type 1); empty for Type 3
    int faceIndex = 0;
    std::string name;  // the PDF's font name (without a subset tag)
    bool bold = false;
    bool italic = false;
    bool serif = false;
    bool monospaced = false;
    bool substitute = false;  // the program stands in for a font the PDF does not embed
    bool installed = false;   // and is an installed face (drawMissingProgramsWithInstalledFaces)
    FontFace face;            // what FreeType reads of the program; not valid for Type 3
};

struct DrawGlyph {
    int id = 0;            // the glyph in the font program
    char32_t unicode = 0;  // 0 when the PDF gives the glyph no character
    std::u32string more;   // the further characters the glyph stands for (a ligature)
    // Glyph space (one unit per em, y up) to device pixels; e, f the glyph's origin.
    Matrix matrix;
};

// Marked content that names the glyphs inside it by a replacement text (/ActualText): a
// cluster of several glyphs, a ligature, a word drawn in pieces.
struct DrawActualText {
    std::uint64_t id = 0;  // one for each span the core runs, whatever text objects it crosses
    std::u32string text;
};

struct DrawText {
    std::shared_ptr<const DrawFont> font;
    // 0 filled, 1 stroked (a text both filled and stroked comes twice), 3 invisible: text the
    // page does not show (its render mode, or the characters of Type 3 glyphs drawn just
    // before), kept as text only.
    int renderMode = 0;
    bool vertical = false;
    std::vector<DrawGlyph> glyphs;
    // The glyphs' outlines in device pixels; callable only during the call that hands it over.
    std::function<DrawPath()> outline;
    // The spans with replacement text the glyphs lie in, outermost first; all glyphs of one
    // call lie in the same spans.
    std::vector<std::shared_ptr<const DrawActualText>> actualText;
};

// Paints the page's look over the rectangle (device pixels) onto `rgb`, whose first byte is
// the rectangle's top-left pixel and rows are `stride` bytes apart.
using DrawRender = std::function<void(std::uint8_t* rgb, int stride, const IntRect& area)>;

// Paints the page's look over the rectangle onto `cmyk` as C, M, Y and K bytes a pixel (0 no
// ink, the page blended in CMYK) when all the page shows there is in CMYK or grey and some of
// it in CMYK: fills, strokes, text, shadings, images and image masks in DeviceCMYK, DeviceGray,
// ICCBased spaces of four or one components, separation, DeviceN or indexed spaces over those,
// and groups blending in none other (a soft mask's own drawing does not count). False,
// painting nothing, otherwise.
using DrawRenderCmyk = std::function<bool(std::uint8_t* cmyk, int stride, const IntRect& area)>;

class DrawSink {
public:
    virtual ~DrawSink() = default;
    // During a fill, stroke or text call: its colour's C, M, Y and K (0 to 1) when the page
    // gives it in a CMYK space, or a separation or DeviceN space whose alternate is CMYK (the
    // sRGB value handed over is MuPDF's conversion); else null. The drawing of a Type 3 glyph
    // that takes the text's colour has the text's.
    const float* cmyk() const { return m_cmyk; }
    void setCmyk(const float* cmyk) { m_cmyk = cmyk; }
    virtual void fillPath(const DrawPath& path, bool evenOdd, std::uint32_t rgb) = 0;
    virtual void strokePath(const DrawPath& path, const DrawStroke& stroke, std::uint32_t rgb) = 0;
    // Clips nest: every push is matched by a pop.
    virtual void pushClip(const DrawPath& path, bool evenOdd) = 0;
    virtual void popClip() = 0;
    virtual void image(const DrawImage& image, const DrawRender& render) = 0;
    virtual void shading(const std::vector<DrawTriangle>& triangles, const IntRect& bounds,
        const DrawRender& render) = 0;
    // A group, soft mask, blend mode or translucent drawing over the area; what it holds is not
    // handed over on its own. `cmyk` paints the area's look in CMYK where the page allows it.
    virtual void transparentArea(
        const IntRect& area, const DrawRender& render, const DrawRenderCmyk& cmyk) = 0;
    // A luminosity soft mask over `area` (its backdrop colour `backdrop`, 0xRRGGBB): true when
    // the sink writes it as a mask of its own, whereupon the mask's drawing comes as ordinary
    // calls up to endSoftMaskDrawing. False (by default): the area comes as a transparent area.
    virtual bool beginSoftMask(const IntRect& area, std::uint32_t backdrop);
    // The mask's drawing ended; `whole` false when some of it could not come as calls (a
    // transparent area within it). True when the sink keeps the mask: what it masks comes next,
    // up to endSoftMask. False: the mask's area comes as a transparent area.
    virtual bool endSoftMaskDrawing(bool whole);
    // The drawing the mask kept masks ended.
    virtual void endSoftMask();
    // A transparency group drawn at constant opacity `alphaMilli` / 1000 in normal blending:
    // true when the sink writes it as a group of its own, whereupon its drawing comes as
    // ordinary calls up to endGroup. False (by default): its area comes as a transparent area.
    virtual bool beginGroup(int alphaMilli);
    // The group's drawing ended; `whole` as for endSoftMaskDrawing. True when the sink drew it;
    // false: its area comes as a transparent area.
    virtual bool endGroup(bool whole);
    // Text spans; by default their outlines are filled or stroked (invisible ones not at all).
    virtual void fillText(const DrawText& text, std::uint32_t rgb);
    virtual void strokeText(const DrawText& text, const DrawStroke& stroke, std::uint32_t rgb);

private:
    const float* m_cmyk = nullptr;
};

// Runs the page at `dpi` (device pixels from the crop box's top-left corner) through the sink,
// then the annotations and widgets printing shows (the Print flag set, not Hidden, optional
// content as printing shows it) in their appearances, MuPDF's own made for those without one.
// Throws PdfError when the page cannot be run; what the sink was handed stays. Once `*stop` is
// set (by a signal handler, say) the run ends at its next drawing call, also inside the drawing
// of a transparent area, and what was handed over stays.
void runPageToSink(const Document& document, int pageIndex, double dpi, DrawSink& sink,
    const volatile std::sig_atomic_t* stop = nullptr);

}  // namespace qx::pdfcore
