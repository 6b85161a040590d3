// Interoperability checks for files we write: a page rendered by other programs (pdftoppm of
// Poppler, `mutool draw` of MuPDF's tools, Ghostscript) is compared with our own render of it.
// Both pictures are made grey, blurred (so that anti-aliasing and a pixel of rounding do not
// count) and compared as the sum of absolute differences relative to the ink (the darkness) of
// the darker picture: 0 identical, 1 nothing in common (a blank page against a drawn one). A
// comparison over the threshold keeps the three pictures (ours, theirs, the difference) in
// $QX_INTEROP_KEEP (default: <temporary folder>/qx-interop) and names them in its message.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace qx::test {

struct InteropResult {
    QString tool;           // "pdftoppm", "mutool", "gs"
    bool ran = false;       // the tool exists and wrote a picture
    double difference = 1;  // 0 identical ... 1 opposite
    bool passed = false;    // ran and difference <= threshold
    QString message;        // what went wrong, where the pictures were kept
};

// Our render of page `page` (0-based) of `pdfPath` at `dpi`, white background; null on failure.
QImage renderOurs(const QString& pdfPath, int page, int dpi);

// The normalised difference of two pictures after greying and blurring; `difference` (when
// given) receives the picture of the difference. Sizes differing by a few pixels are scaled.
double pictureDifference(const QImage& a, const QImage& b, QImage* difference = nullptr);

// Page `page` (0-based) of `pdfPath` drawn in its crop box, as viewers show it, by "pdftoppm",
// "mutool" or "gs" at `dpi`; null when the tool is missing or fails (`error` says why).
QImage renderWithOther(
    const QString& tool, const QString& pdfPath, int page, int dpi, QString* error = nullptr);

// Renders the page with each other renderer and compares it with our render.
std::vector<InteropResult> compareWithOtherRenderers(
    const QString& pdfPath, int page, int dpi = 72, double threshold = 0.15);

}  // namespace qx::test
