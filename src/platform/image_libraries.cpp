// libtiff and giflib, loaded when a page is first saved as TIFF or GIF: libtiff brings the
// compression libraries of every kind of TIFF it reads (WebP, LERC, JBIG, LZMA, Deflate),
// which a start does not need.

#include "platform/lazy_library.h"

#include <cstdarg>

#include <gif_lib.h>
#include <tiffio.h>

#ifndef QX_TIFF_SONAME
#define QX_TIFF_SONAME "libtiff.so.6"
#endif
#ifndef QX_GIF_SONAME
// The soname has to fit the header compiled in: gifWrite() in image_writers.cpp reads UserData
// straight from GifFileType, whose layout comes from gif_lib.h.
#define QX_GIF_SONAME "libgif.so.7"
#endif

// `params` is the typed parameter list and `args` the same names in the same order for the
// forwarded call; both must agree with the prototype in the library's header.
#define QX_TIFF(ret, name, params, args, failed)                                                   \
    QX_LAZY_FORWARD(QX_TIFF_SONAME, ret, name, params, args, failed)
#define QX_GIF(ret, name, params, args, failed)                                                    \
    QX_LAZY_FORWARD(QX_GIF_SONAME, ret, name, params, args, failed)

// The last argument follows each function's own sign of failure. TIFFWriteScanline needs -1
// because writeTiffPages() accepts any result >= 0, while TIFFVSetField and TIFFWriteDirectory use
// 0. The void functions leave it empty.
QX_TIFF(TIFFErrorHandler, TIFFSetWarningHandler, (TIFFErrorHandler handler), (handler), nullptr)
QX_TIFF(TIFF*, TIFFOpen, (const char* name, const char* mode), (name, mode), nullptr)
QX_TIFF(TIFF*, TIFFFdOpen, (int fd, const char* name, const char* mode), (fd, name, mode), nullptr)
QX_TIFF(void, TIFFClose, (TIFF * tif), (tif), )
QX_TIFF(uint32_t, TIFFDefaultStripSize, (TIFF * tif, uint32_t request), (tif, request), 1)
QX_TIFF(int, TIFFVSetField, (TIFF * tif, uint32_t tag, va_list ap), (tif, tag, ap), 0)
QX_TIFF(int, TIFFWriteScanline, (TIFF * tif, void* buffer, uint32_t row, uint16_t sample),
    (tif, buffer, row, sample), -1)
QX_TIFF(int, TIFFWriteDirectory, (TIFF * tif), (tif), 0)

// The variadic setter, as libtiff's own: through the va_list one.
int TIFFSetField(TIFF* tif, uint32_t tag, ...)
{
    // Argument types are lost here, so callers must pass exactly what the tag expects, hence casts
    // such as std::uint32_t(image.width) in writeTiffPages().
    va_list ap;
    va_start(ap, tag);
    const int result = TIFFVSetField(tif, tag, ap);
    va_end(ap);
    return result;
}

// GIF_ERROR is 0 and GIF_OK is 1, and encodeGif() compares with GIF_OK.
QX_GIF(GifFileType*, EGifOpen, (void* user, OutputFunc write, int* error), (user, write, error),
    nullptr)
QX_GIF(int, EGifPutScreenDesc,
    (GifFileType * gif, const int width, const int height, const int colorRes, const int background,
        const ColorMapObject* map),
    (gif, width, height, colorRes, background, map), GIF_ERROR)
QX_GIF(int, EGifPutImageDesc,
    (GifFileType * gif, const int left, const int top, const int width, const int height,
        const bool interlace, const ColorMapObject* map),
    (gif, left, top, width, height, interlace, map), GIF_ERROR)
QX_GIF(int, EGifPutLine, (GifFileType * gif, GifPixelType* line, int length), (gif, line, length),
    GIF_ERROR)
QX_GIF(int, EGifCloseFile, (GifFileType * gif, int* error), (gif, error), GIF_ERROR)
QX_GIF(ColorMapObject*, GifMakeMapObject, (int count, const GifColorType* colours),
    (count, colours), nullptr)
QX_GIF(void, GifFreeMapObject, (ColorMapObject * map), (map), )
QX_GIF(int, GifQuantizeBuffer,
    (unsigned int width, unsigned int height, int* mapSize, GifByteType* red, GifByteType* green,
        GifByteType* blue, GifByteType* out, GifColorType* map),
    (width, height, mapSize, red, green, blue, out, map), GIF_ERROR)
