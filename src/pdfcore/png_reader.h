// PNG pictures of 16 bits a sample read with libpng: MuPDF's reader keeps 8.
#pragma once

#include <QByteArray>

namespace qx::pdfcore::detail {

// A PNG's pixels of 16 bits a sample, big-endian as a PDF image holds them.
struct DeepPng {
    int width = 0;
    int height = 0;
    int colours = 0;     // 1 gray, 3 RGB
    QByteArray samples;  // rows of `colours` samples a pixel
    QByteArray alpha;    // one sample a pixel; empty without alpha
};

// True when the bytes are a PNG of 16 bits a sample (gray or RGB, with or without alpha).
bool isDeepPng(const QByteArray& bytes);

// Decodes such a PNG into `out`; false (with `out` left empty) when libpng cannot read it or it
// is wider or higher than `maxSide` or of more than `maxPixels` pixels (refused before it is
// decoded).
bool readDeepPng(const QByteArray& bytes, int maxSide, double maxPixels, DeepPng& out);

}  // namespace qx::pdfcore::detail
