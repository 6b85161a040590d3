// A picture file of more than 8 bits a sample, as scanners write them.
#pragma once

#include <QByteArray>

namespace qx::test {

struct DeepTiff {
    bool bigEndian = false;
    int samples = 3;  // 1 gray, 3 RGB, 4 RGB and (unassociated) alpha
};

// An uncompressed TIFF of 16 bits a sample: the left half dark red, the right half dark blue
// (in gray: dark and light), opaque.
inline QByteArray sixteenBitTiff(int width, int height, DeepTiff kind = {})
{
    QByteArray out;
    auto put16 = [&](unsigned v) {
        const char hi = char(v >> 8 & 0xff), lo = char(v & 0xff);
        kind.bigEndian ? out.append(hi).append(lo) : out.append(lo).append(hi);
    };
    auto put32 = [&](unsigned v) {
        if (kind.bigEndian) {
            put16(v >> 16);
            put16(v & 0xffff);
        } else {
            put16(v & 0xffff);
            put16(v >> 16);
        }
    };
    const unsigned n = unsigned(kind.samples);
    const unsigned pixels = unsigned(width * height) * 2 * n;
    const unsigned entries = n == 4 ? 11 : 10, ifd = 8;
    const unsigned bits = ifd + 2 + entries * 12 + 4, data = bits + 2 * n;
    out.append(kind.bigEndian ? "MM" : "II");
    put16(42);
    put32(ifd);
    put16(entries);
    auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
        put16(tag);
        put16(type);
        put32(count);
        // A short stands in the value's first two bytes.
        if (type == 3 && count == 1) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    entry(256, 4, 1, unsigned(width));
    entry(257, 4, 1, unsigned(height));
    entry(258, 3, n, n == 1 ? 16 : bits);  // BitsPerSample
    entry(259, 3, 1, 1);                   // no compression
    entry(262, 3, 1, n == 1 ? 1 : 2);      // black is zero, or RGB
    entry(273, 4, 1, data);
    entry(277, 3, 1, n);
    entry(278, 4, 1, unsigned(height));
    entry(279, 4, 1, pixels);
    entry(284, 3, 1, 1);
    if (n == 4)
        entry(338, 3, 1, 2);  // unassociated alpha
    put32(0);
    for (unsigned i = 0; i < n; ++i)
        put16(16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            if (n == 1) {
                put16(left ? 0x3000 : 0xc000);
                continue;
            }
            put16(left ? 0xb000 : 0x1000);
            put16(0x1000);
            put16(left ? 0x1000 : 0xb000);
            if (n == 4)
                put16(0xffff);
        }
    return out;
}

}  // namespace qx::test
