/*
 * Turns stored list positions and typed text into the numbers, file names and dialog filters that
 * an image export works with. The functions keep no state between calls. Typed numbers pass
 * through leadingInteger, which the resolution and page range corrections share. Format codes 1 to
 * 5 link the extension, name and filter functions, so a change to one code has to be made in all
 * of them.
 */
#include "export/export_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace qx::exporting {

int leadingInteger(const QString& text)
{
    // Parsing stops at the first character that is not a digit, so "150 pixels/inch" gives 150 and
    // "-5x" gives -5.
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        // Clamping after each digit keeps the next multiplication far inside 64 bits, however long
        // the text is. The sign is applied last, so results stay within plus or minus 2147483647.
        if (value > 0x7fffffff)
            value = 0x7fffffff;
        ++i;
    }
    return int(negative ? -value : value);
}

int GetResolution(int position, const QString& userResolution)
{
    static constexpr int kListed[] = {0, 72, 96, 150, 300, 600, 1200, 2400};
    // Position 0 yields 0, the automatic choice. A typed value has position -1 and so falls
    // through to the text.
    if (position >= 0 && position < 8)
        return kListed[position];
    return leadingInteger(userResolution);
}

QString normaliseResolutionText(
    const QString& text, const QString& automatic, const QString& pixelsPerInch)
{
    if (text == automatic)
        return text;
    int value = leadingInteger(text);
    // Text without a number reads as 0 and becomes 72, but a small positive number such as 50 is
    // kept.
    if (value < 1)
        value = 72;
    if (value > 2400)
        value = 2400;
    return QString::number(value) + u' ' + pixelsPerInch;
}

int resolutionPosition(const QString& text, const QString& automatic, const QString& pixelsPerInch)
{
    if (text == automatic)
        return 0;
    static constexpr int kListed[] = {72, 96, 150, 300, 600, 1200, 2400};
    for (int i = 0; i < 7; ++i)
        if (text == QString::number(kListed[i]) + u' ' + pixelsPerInch)
            return i + 1;
    return -1;
}

int GetJpegQuality(int position, int gray)
{
    static constexpr int kColor[] = {18, 48, 76, 88, 97};
    static constexpr int kGray[] = {12, 21, 55, 76, 96};
    // Both arguments are checked before they pick a table entry; position 2 gives 76 for colour
    // and 55 for gray, the defaults in ExportJob.
    if (position < 0 || position > 4 || (gray != 0 && gray != 1))
        return -1;
    return gray ? kGray[position] : kColor[position];
}

double GetJpxRate(int position, int gray)
{
    static constexpr double kColor[] = {0, 0.27, 0.43, 1.3, 2, 8};
    static constexpr double kGray[] = {0, 0.14, 0.29, 0.85, 1, 8};
    // The error value is -1 because 0 is a real rate, the lossless one at position 0.
    if (position < 0 || position > 5 || (gray != 0 && gray != 1))
        return -1;
    return gray ? kGray[position] : kColor[position];
}

int correctTileSize(int value)
{
    if (value > 2048)
        return 2048;
    // Too small a size jumps to 256 rather than to the minimum: 100 becomes 256, while 128 stays.
    if (value < 128)
        return 256;
    return value;
}

int stepTileSize(int value, int step)
{
    // The sum is formed in 64 bits so that a large step cannot overflow before the range test.
    const long long next = (long long)value + step;
    // The direction of the step decides the end: 2048 + 1 wraps to 128, but 3000 - 1 only comes
    // down to 2048.
    if (next > 2048)
        return step > 0 ? 128 : 2048;
    if (next < 128)
        return step > 0 ? 128 : 2048;
    return int(next);
}

int GetFormatFromExtension(const QString& e)
{
    // The text must come without its dot, unlike the result of formatExtension.
    if (e == u"jpg" || e == u"jpeg" || e == u"jpe")
        return 2;
    if (e == u"png")
        return 1;
    if (e == u"tif" || e == u"tiff")
        return 3;
    if (e == u"jpf" || e == u"jpx" || e == u"jp2" || e == u"j2k" || e == u"j2c" || e == u"jpc")
        return 5;
    if (e == u"bmp" || e == u"dib" || e == u"rle")
        return 4;
    return -1;
}

QString formatExtension(int format)
{
    switch (format) {
    case 1:
        return QStringLiteral(".png");
    case 2:
        return QStringLiteral(".jpg");
    case 3:
        return QStringLiteral(".tiff");
    case 4:
        return QStringLiteral(".bmp");
    case 5:
        return QStringLiteral(".jpx");
    default:
        return {};
    }
}

QString formatName(int format)
{
    switch (format) {
    case 1:
        return QStringLiteral("PNG");
    case 2:
        return QStringLiteral("JPEG");
    case 3:
        return QStringLiteral("TIFF");
    case 4:
        return QStringLiteral("BMP");
    case 5:
        return QStringLiteral("JPEG2000");
    default:
        return {};
    }
}

namespace {

// Every entry ends in a bar, so entries can be joined directly and formatFilter adds just the
// closing one.
QString filterEntry(int format)
{
    switch (format) {
    case 1:
        return QStringLiteral("PNG (*.png)|*.png|");
    case 2:
        return QStringLiteral("JPEG (*.jpg,*.jpeg,*.jpe,*.jif)|*.jpg;*.jpeg;*.jpe;*.jif|");
    case 3:
        return QStringLiteral("TIFF (*.tiff,*.tif)|*.tiff;*.tif|");
    case 4:
        return QStringLiteral("BMP (*.bmp,*.dib,*.rle)|*.bmp;*.dib;*.rle|");
    case 5:
        return QStringLiteral(
            "JPEG2000 (*.jpf,*.jpx,*.jp2,*.j2k,*.jpc)|*.jpf;*.jpx;*.jp2;*.j2k;*.jpc|");
    default:
        return {};
    }
}

}  // namespace

// Exchanges position 1 with the initial format and leaves the rest alone. With initial format 3,
// positions 1 to 5 give 3, 2, 1, 4, 5. The dialog's answer must be decoded with the same initial
// format that built the filter.
int formatAtFilterPosition(int position, int initialFormat)
{
    if (position == 1)
        return initialFormat;
    if (position == initialFormat)
        return 1;
    return position;
}

QString formatFilter(int format)
{
    // An unknown format falls back to JPEG here only; formatAtFilterPosition does no such
    // correction, so its caller has to pass 2 in that case.
    if (format < 1 || format > 5)
        format = 2;
    QString filter;
    for (int position = 1; position <= 5; ++position)
        filter += filterEntry(formatAtFilterPosition(position, format));
    return filter + u'|';
}

OutputName splitOutputPath(const QString& chosenPath)
{
    QString path = chosenPath;
    while (!path.isEmpty() && path.back().isSpace())
        path.chop(1);
    const QFileInfo info(path);
    OutputName name;
    name.folder = QDir::cleanPath(info.absolutePath());
    // cleanPath drops a trailing separator except at a root, so one is added only where it is
    // missing.
    if (!name.folder.endsWith(u'/'))
        name.folder += u'/';
    // "/out/scan.png" gives the folder "/out/" and the base "scanpng".
    name.base = info.completeBaseName() + QString(info.suffix()).remove(u'.');
    return name;
}

QString pageFileName(const QString& base, int page, const QString& extension)
{
    return QStringLiteral("%1_Page%2%3").arg(base).arg(page).arg(extension);
}

QString pagesNotWrittenText(const std::vector<int>& pages)
{
    QStringList numbers;
    for (int page : pages)
        numbers << QString::number(page);
    // The parentheses make arg apply to whichever wording was chosen. An empty list would get the
    // plural wording with no numbers.
    return (pages.size() == 1 ? QStringLiteral("Page %1 could not be written.")
                              : QStringLiteral("These pages could not be written: %1."))
        .arg(numbers.join(QStringLiteral(", ")));
}

PageRange correctPageRange(const QString& from, const QString& to, int pageCount)
{
    PageRange range;
    auto fix = [&](int value) {
        if (value == 0) {
            range.corrected = true;
            return 1;
        }
        // As unsigned, -3 is a huge number and ends up as the last page. Zero would pass this
        // test, which is why it is handled first.
        if (unsigned(value) > unsigned(pageCount)) {
            range.corrected = true;
            return pageCount;
        }
        return value;
    };
    range.first = fix(leadingInteger(from));
    range.last = fix(leadingInteger(to));
    // Ends are compared after both are corrected: "9" to "0" in 5 pages becomes 5 and 1, then 1 to
    // 5.
    if (range.first > range.last) {
        std::swap(range.first, range.last);
        range.corrected = true;
    }
    return range;
}

}  // namespace qx::exporting
