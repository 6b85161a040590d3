/*
 * Answers window and document queries, converts units, builds product and folder names, and
 * decodes PNG images. The window queries go through one process-wide set of callbacks that
 * SetShellLookups installs; until then they give null. The image loaders differ in where the bytes
 * come from, a Qt resource or a provider, and meet in DecodePngImage, where failure gives a null
 * QImage. LoadPngAsBitmapHandle adds a cache on top of the resource path.
 */
#include "host/shell_routines.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "host/lang_resource_provider.h"
#include "host/preferences.h"
#include "host/tool.h"
#include "platform/paths.h"
#include "platform/prompts.h"

#include <QDir>
#include <QHash>
#include <QResource>
#include <QWidget>

#include <png.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qx::host {

namespace {

// Built on the first call, so it can be used whatever the order in which static objects are
// initialised.
ShellLookups& lookups()
{
    static ShellLookups l;
    return l;
}

// The search starts at the window itself. QObject::inherits compares meta-object class names, so
// subclasses match too; a null window gives null.
QWidget* findAncestor(QWidget* window, const char* className)
{
    for (QWidget* w = window; w; w = w->parentWidget())
        if (w->inherits(className))
            return w;
    return nullptr;
}

// A read cursor over borrowed bytes. offset never exceeds size, so size - offset cannot wrap
// around.
struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // The length is compared with what is left, since adding it to offset could overflow. With
    // size 100 and offset 90, a read of 10 passes and a read of 11 ends in png_error, which does
    // not return.
    if (length > src->size - src->offset)
        png_error(png, "truncated PNG data");
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

void ignoreWarning(png_structp, png_const_charp) {}

// libpng requires that an error handler never returns. The jump lands at the setjmp in decodeInto,
// which then sees 1.
void failOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Decodes into `*out`, which the caller owns: libpng jumps out of errors, so nothing in this
// frame has a destructor. False leaves `*out` to be dropped.
bool decodeInto(const unsigned char* data, std::size_t size, QImage* out)
{
    // png_sig_cmp reads eight bytes and gives 0 for a match, so the size has to be tested first.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failOnError, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source {data, size, 0};
    // An error in any libpng call below comes back here with a nonzero value. The jump target must
    // therefore be set before the first read. png and info are not changed between here and such a
    // jump, so they can still be used for the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);

    const int colorType = png_get_color_type(png, info);
    // From here on each channel is one byte, which the row size check and the premultiplying loop
    // rely on.
    if (png_get_bit_depth(png, info) == 16)
        png_set_strip_16(png);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        png_set_expand_gray_1_2_4_to_8(png);
        break;
    case PNG_COLOR_TYPE_RGB:
        // PNG stores red first, while the target formats want blue first.
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(png);
        // Transparency in the palette becomes an alpha channel, so a palette image ends with four
        // channels if it has any and three if not.
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        break;
    default:
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    double fileGamma = 0.0;
    // A file without a gamma is taken as 1/2.2. Multiplied by the screen gamma of 2.2 that is
    // about 1, so its samples stay as they are.
    if (!png_get_gAMA(png, info, &fileGamma))
        fileGamma = 0.45455;
    png_set_gamma(png, 2.2, fileGamma);
    // Gives 7 for an interlaced image and 1 otherwise.
    const int passes = png_set_interlace_handling(png);
    // Must follow all the transformations: the colour type and row size read below then describe
    // the converted rows and not those in the file.
    png_read_update_info(png, info);

    int channels = 0;
    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        channels = 1;
        break;
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    // The row size check keeps png_read_row inside a scan line. At width 5 with 3 channels a row
    // may take 15 bytes, and QImage pads the line to 16.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
        png_get_rowbytes(png, info) > static_cast<std::size_t>(width) * channels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Rows of 4-byte multiples, as the decoder writes them; every pixel is written by the end.
    *out = QImage(width, height,
        channels == 1       ? QImage::Format_Grayscale8
            : channels == 3 ? QImage::Format_BGR888
                            : QImage::Format_ARGB32_Premultiplied);
    if (out->isNull()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Each pass of an interlaced image goes over all rows and adds its own pixels, so the rows
    // must keep their content between passes. Truncated data jumps out of this loop to the setjmp
    // above.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_read_row(png, out->scanLine(y), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    if (channels == 4) {
        for (int y = 0; y < height; ++y) {
            unsigned char* p = out->scanLine(y);
            for (int x = 0; x < width; ++x, p += 4) {
                // Scales each colour by its alpha, rounding down: 200 at alpha 128 becomes 25600 /
                // 255 = 100. No colour can then exceed its alpha, which the premultiplied format
                // requires.
                const unsigned a = p[3];
                p[0] = static_cast<unsigned char>(p[0] * a / 255);
                p[1] = static_cast<unsigned char>(p[1] * a / 255);
                p[2] = static_cast<unsigned char>(p[2] * a / 255);
            }
        }
    }
    return true;
}

}  // namespace

// Replaces the whole set, so a member left unset in l also removes the callback installed earlier.
void SetShellLookups(ShellLookups l)
{
    lookups() = std::move(l);
}

QString FormatVersionNumbers(const FileVersion& v, BOOL withBuild)
{
    QString text = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release);
    // The build is padded to four digits and never cut: 7 gives "1.0.0.0007" for version 1.0.0,
    // and 12345 stays whole.
    if (withBuild)
        text += u'.' + QStringLiteral("%1").arg(v.build, 4, 10, QLatin1Char('0'));
    return text;
}

QImage DecodePngImage(const QByteArray& data)
{
    QImage image;
    // A failed decode may leave image partly filled, so a new null image is returned in its place.
    if (!decodeInto(reinterpret_cast<const unsigned char*>(data.constData()),
            static_cast<std::size_t>(data.size()), &image))
        return {};
    return image;
}

}  // namespace qx::host

// ---- Lookups ----

QWidget* GetMainWnd()
{
    CPE_AppImpl* app = CPE_AppImpl::Get();
    return app ? app->GetMainWindowHandle() : nullptr;
}

QWidget* GetActiveChildFrame()
{
    const auto& l = qx::host::lookups();
    QWidget* frame = l.activeChildFrame ? l.activeChildFrame() : nullptr;
    // An active frame that is the main window itself counts as no child frame.
    return frame && frame != GetMainWnd() ? frame : nullptr;
}

void* GetActiveDocument()
{
    const auto& l = qx::host::lookups();
    return l.activeDocument ? l.activeDocument() : nullptr;
}

QWidget* GetActiveView()
{
    const auto& l = qx::host::lookups();
    return l.activeView ? l.activeView() : nullptr;
}

QWidget* FindParentChildFrame(QWidget* window)
{
    return qx::host::findAncestor(window, "CPE_ChildFrame");
}

QWidget* FindParentView(QWidget* window)
{
    return qx::host::findAncestor(window, "CPE_View");
}

QWidget* GetInPlaceFrame(QWidget* window)
{
    const auto& l = qx::host::lookups();
    return l.inPlaceFrame && window ? l.inPlaceFrame(window) : nullptr;
}

QWidget* GetIPFrameWnd()
{
    const auto& l = qx::host::lookups();
    return l.ipFrameWnd ? l.ipFrameWnd() : nullptr;
}

// ---- Units ----

float ConvertUnit(float value, int from, int to)
{
    // Every conversion goes through inches, so a new unit needs one case in each switch. 36 points
    // to millimetres is 36 / 72 = 0.5 inch, then 0.5 * 25.4 = 12.7.
    float inches = 0.0f;
    switch (from) {
    case qx::host::kUnitPoints:
        inches = value / 72.0f;
        break;
    case qx::host::kUnitInches:
        inches = value;
        break;
    case qx::host::kUnitCentimetres:
        inches = value / 2.54f;
        break;
    case qx::host::kUnitPicas:
        inches = value / 6.0f;
        break;
    case qx::host::kUnitMillimetres:
        inches = value / 25.4f;
        break;
    // An unknown source unit gives 0, whereas an unknown target unit leaves the value in inches.
    default:
        return 0.0f;
    }
    switch (to) {
    case qx::host::kUnitPoints:
        return inches * 72.0f;
    case qx::host::kUnitInches:
        return inches;
    case qx::host::kUnitCentimetres:
        return inches * 2.54f;
    case qx::host::kUnitPicas:
        return inches * 6.0f;
    case qx::host::kUnitMillimetres:
        return inches * 25.4f;
    default:
        return inches;
    }
}

QString& GetUnitName(QString& out, int unit)
{
    // Indexed by the Unit value, so the order must match the enum and the range check below must
    // match the length: unit 2, centimetres, takes text 5532.
    static constexpr unsigned kNames[] = {5533, 5189, 5532, 5267, 5256};
    out.clear();
    if (unit < 0 || unit > 4)
        return out;
    return LoadLangString(out, qx::host::kProgramSection, kNames[unit]);
}

// ---- Product, version, folders ----

QString& GetProductName(QString& out)
{
    return LoadLangString(out, qx::host::kProgramSection, 5238);
}

QString& FormatFileVersion(QString& out, BOOL withBuild)
{
    out = qx::host::FormatVersionNumbers(qx::host::kProgramFileVersion, withBuild);
    return out;
}

QString& GetAppDataFolder(QString& out)
{
    // A reference, so the assignment below fills the session state. Later calls return that path
    // without creating the folder again.
    QString& cache = thePreferences().sessionState.appDataFolder;
    if (cache.isEmpty()) {
        const QString folder = qx::platform::appDataFolder();
        QDir().mkpath(folder);
        // Exactly one form is cached, with the slash at the end, so callers can append a file name
        // directly.
        cache = folder.endsWith(u'/') ? folder : folder + u'/';
    }
    out = cache;
    return out;
}

void ShowLastErrorMessage()
{
    // Saved before anything else, because the calls that fetch the product name may change errno.
    const int code = errno;
    if (code == 0)
        return;
    QString product;
    GetProductName(product);
    qx::platform::messageBox(QString::fromLocal8Bit(std::strerror(code)), product,
        qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION);
}

BOOL IsNotObjectTool()
{
    static const char* const kObjectTools[] = {
        "Annot",
        "Push Button",
        "Check Box",
        "Radio Button",
        "Combo Box",
        "List Box",
        "Text Field",
        "Quadrilateral Link",
        "Rectangle Link",
        "Movie",
        "Sound",
        "Image",
    };
    CPE_AppImpl* app = CPE_AppImpl::Get();
    // No application or no current tool counts as not being an object tool.
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    if (!tool)
        return 1;
    // The comparison is by exact name, including case and spaces, so a renamed tool must be
    // renamed in the table too.
    const QByteArray name = tool->GetName();
    for (const char* objectTool : kObjectTools)
        if (name == objectTool)
            return 0;
    return 1;
}

void SwitchCurrentTool(IPDE_Tool* tool, int param)
{
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->SwitchTool(tool, param);
}

// ---- Images ----

QImage LoadImageResource(PDE_HINSTANCE module, const QString& name, const QString& type)
{
    (void)module;
    // The resource's bytes in place (no copy unless they are compressed).
    const QResource resource(QStringLiteral(":/") + type.toLower() + u'/' + name);
    // Only the type is put in lower case: type "PNG" and name "120" give ":/png/120". A path that
    // is not registered gives a null image.
    if (!resource.isValid())
        return {};
    return qx::host::DecodePngImage(resource.uncompressedData());
}

QImage LoadImageFromProvider(IReader_ResourceProvider* provider, unsigned id)
{
    if (!provider)
        return {};
    const QByteArray data = provider->LoadResourceData(id, kResourceTypeRawData);
    return data.isEmpty() ? QImage() : qx::host::DecodePngImage(data);
}

QImage CreateDIBFromBitmap(const QImage& bitmap)
{
    // A deep copy, so the result shares no pixel data with bitmap; plain assignment would share it
    // until one side is written to.
    return bitmap.isNull() ? QImage() : bitmap.copy();
}

QImage LoadPngAsBitmapHandle(PDE_HINSTANCE module, unsigned id)
{
    // Each program image is decoded once; callers share it until one changes its copy.
    static std::mutex lock;
    static QHash<unsigned, QImage> decoded;
    // Held during the decoding too, so two threads asking for the same id decode it once. The
    // mutex is not recursive, so the loading code must not call back into this function.
    const std::lock_guard<std::mutex> hold(lock);
    auto it = decoded.constFind(id);
    // A failed load is stored as a null image and is not tried again. The id alone is the key,
    // which suffices because LoadImageResource ignores the module.
    if (it == decoded.constEnd())
        it = decoded.insert(
            id, LoadImageResource(module, QString::number(id), QStringLiteral("PNG")));
    return *it;
}

QImage LoadProviderImageAsBitmapHandle(IReader_ResourceProvider* provider, unsigned id)
{
    // Not cached: each call loads and decodes again, since an id has meaning only together with
    // its provider.
    return LoadImageFromProvider(provider, id);
}

QImage ScaleIconBitmap16(const QImage& bitmap)
{
    // The aspect ratio is not kept: a 32 by 16 image is squeezed to 16 by 16.
    return bitmap.isNull() ? QImage()
                           : bitmap.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ScaleIconBitmap24(const QImage& bitmap)
{
    return bitmap.isNull() ? QImage()
                           : bitmap.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
