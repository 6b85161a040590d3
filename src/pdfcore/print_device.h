// The document a print job sends to the printer: sheets of device pixels written as PDF pages,
// onto which pages and annotation appearances are placed as form XObjects copied with their
// resources (each font, image and pattern as it is; optional content on or off as printing
// shows it), and bitmap bands, lines and text are drawn.
#pragma once

#include "pdfcore/bitmap.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx::pdfcore {

// Whether the page needs a transparency backdrop: what its content's resources name (nested
// forms, patterns and Type 3 fonts included) has a soft mask, alpha below 1 or a blend mode
// other than Normal. A transparency /Group alone and the page's annotations do not count.
// Throws PdfError.
bool pageNeedsBackdrop(const Document& document, int pageIndex);

class PrintDevice {
public:
    PrintDevice();
    ~PrintDevice();
    PrintDevice(const PrintDevice&) = delete;
    PrintDevice& operator=(const PrintDevice&) = delete;

    // Opens a sheet: paper of `paperWidth` x `paperHeight` device pixels at `dpiX` x `dpiY`, the
    // device origin (the printable area's corner) at (`offsetX`, `offsetY`) on it. Throws PdfError.
    void beginSheet(int paperWidth, int paperHeight, int dpiX, int dpiY, int offsetX, int offsetY);
    // Ends the sheet: it becomes the document's next page (every clip still open closed) once
    // the bands drawn on it are placed, which may be after the next sheet began. Throws
    // PdfError.
    void endSheet();
    bool sheetOpen() const;
    int sheets() const;

    // Drawing on the open sheet, in device pixels; each throws PdfError.
    void pushClip(const IntRect& rect);
    void popClip();
    // The page's content in its crop box, with optional content as printing shows it;
    // `userToDevice` maps the page's user space (PDF units, y up) to device pixels. A page
    // placed again uses the same form.
    void runPageContents(const Document& document, int pageIndex, const Matrix& userToDevice);
    // An appearance form as "Do" draws it; `formToDevice` as for drawAppearance().
    void runForm(const Document& document, const Object& form, const Matrix& formToDevice);
    // Premultiplied BGRA pixels placed opaque (over white) into `dest`.
    void drawBitmap(const Bitmap& bitmap, const IntRect& dest);
    // As drawBitmap() for the first `rows` rows of `band`, which are all white after, also when
    // placing them fails: only the pixels that were not are written. For one band's pixels
    // drawn over again and again without filling them anew. With `gray`, the band's first bytes
    // hold its rows as one gray byte a pixel, `band.width()` bytes a row.
    void drawBand(Bitmap& band, int rows, const IntRect& dest, bool gray = false);
    // Packed R, G, B rows `stride` bytes apart placed into `dest`.
    void drawRgb(
        const std::uint8_t* pixels, int width, int height, int stride, const IntRect& dest);
    // Premultiplied BGRA pixels with their alpha, the unit square mapped by `unitToDevice` (image
    // space, y down: its first row at the top), drawn at `opacity`.
    void drawImage(const Bitmap& bitmap, const Matrix& unitToDevice, float opacity);
    // Text (UTF-8) in `font` at one unit, `textToDevice` placing it (text space, y up), in the
    // colour 0xRRGGBB at `opacity`. The job's document embeds the font unless it is standard.
    void drawTextRun(const std::string& text, const FontProgram& font, const Matrix& textToDevice,
        std::uint32_t rgb, float opacity);
    // A one-pixel black outline and polyline.
    void strokeRect(const IntRect& rect);
    void strokePolyline(const std::vector<Point>& points);
    // Black text (UTF-8, Latin characters) with its baseline's start at (x, y), `size` pixels high.
    void drawText(const std::string& text, float x, float y, float size);

    // Takes `size` bytes of the document at `data`; false when they cannot be written.
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    // The document's bytes go to `sink` as the sheets end, rather than being kept for
    // finish(); before the first sheet. Once the sink fails, the call writing and every later
    // one throw PdfError. Throws PdfError.
    void setSink(Sink sink);

    // Ends the document and returns its bytes, or with a sink sends its last bytes there and
    // returns none. Throws PdfError (also without a sheet).
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qx::pdfcore
