// Reads a PNG file's header back with libpng.
#pragma once

#include <cstdio>

#include <QFile>
#include <QString>

extern "C" {
#include <png.h>
}

namespace qx::exporting::test {

// The other values count only when ok is true.
struct PngInfo {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int interlace = 0;
    png_uint_32 xPerUnit = 0, yPerUnit = 0;
    int unit = 0;
};

inline PngInfo readPngInfo(const QString& path)
{
    PngInfo result;
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a read error by jumping back here with a nonzero value, which skips the
    // block; ok stays false and the cleanup below still runs.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        result.width = png_get_image_width(png, info);
        result.height = png_get_image_height(png, info);
        result.interlace = png_get_interlace_type(png, info);
        // Without a pHYs chunk this writes nothing, so the density and unit stay 0 while ok still
        // becomes true.
        png_get_pHYs(png, info, &result.xPerUnit, &result.yPerUnit, &result.unit);
        result.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return result;
}

}  // namespace qx::exporting::test
