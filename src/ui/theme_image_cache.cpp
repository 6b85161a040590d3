/*
 * Keeps drawn theme images in memory and in a file, so that a later start can skip the theme
 * lookup. The first call of image reads the file; an id not found there is drawn by the caller's
 * function and marks the cache changed, and save then writes the whole set. The file is taken only
 * when its stored key equals the present one, which themeImageKey builds from the theme settings
 * and from the times and sizes of theme folders and files. load and save must agree on the order
 * and types of the fields.
 */
#include "ui/theme_image_cache.h"

#include "platform/files/native_names.h"
#include "platform/paths.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QStandardPaths>

#include <sys/stat.h>

#include <map>
#include <memory>

namespace qx::ui {

namespace {

constexpr quint32 kMagic = 0x51585449;  // "QXTI"
// load refuses a file of another version whole, so a change in the layout that save writes needs a
// new number.
constexpr quint32 kVersion = 1;
// These limits bound what a damaged file can make load allocate: one image takes at most 1024 *
// 1024 * 4 bytes, or 4 MiB.
constexpr int kMaxImages = 4096;
constexpr int kMaxSide = 1024;

bool storable(QImage::Format f)
{
    // Each of these formats takes four bytes a pixel, so a row is exactly width * 4 bytes with no
    // padding. load and save both rely on that.
    return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32 ||
        f == QImage::Format_RGB32;
}

}  // namespace

ThemeImageCache::ThemeImageCache(QString file, QByteArray key)
    : m_file(std::move(file))
    , m_key(std::move(key))
{}

void ThemeImageCache::load()
{
    // Set before anything can fail, so a missing or refused file is not tried again at each
    // lookup.
    m_loaded = true;
    QFile file(m_file);
    if (m_file.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    QByteArray key;
    qint32 count = 0;
    in >> magic >> version >> key >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || key != m_key ||
        count < 0 || count > kMaxImages)
        return;
    // Images gather in a local table and replace m_images only after a complete read, so a file
    // cut short gives none rather than some.
    QHash<int, QImage> images;
    for (qint32 i = 0; i < count; ++i) {
        qint32 id = 0, w = 0, h = 0, format = 0;
        double ratio = 1;
        in >> id >> w >> h >> format >> ratio;
        // Zero is allowed for both sides together, which marks an id without an image. The ratio
        // test is written as a negation so that NaN fails it too.
        if (in.status() != QDataStream::Ok || w < 0 || h < 0 || w > kMaxSide || h > kMaxSide ||
            (w == 0) != (h == 0) || !(ratio > 0 && ratio <= 16))
            return;
        if (w == 0) {
            images.insert(id, QImage());
            continue;
        }
        // The number comes from the file, so it is checked against the storable formats before an
        // image is made with it.
        const auto f = static_cast<QImage::Format>(format);
        if (!storable(f))
            return;
        QImage image(w, h, f);
        if (image.isNull())
            return;
        const int rowBytes = w * 4;
        for (int y = 0; y < h; ++y)
            if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), rowBytes) != rowBytes)
                return;
        image.setDevicePixelRatio(ratio);
        images.insert(id, image);
    }
    // Bytes left over after the last image also make the file count as bad.
    if (in.status() == QDataStream::Ok && in.atEnd())
        m_images = std::move(images);
}

QImage ThemeImageCache::image(int id, const std::function<QImage()>& lookup)
{
    if (!m_loaded)
        load();
    if (const auto it = m_images.constFind(id); it != m_images.constEnd())
        return *it;
    QImage drawn = lookup ? lookup() : QImage();
    // Other formats could not be written as plain four-byte rows, so they are converted before
    // being kept.
    if (!drawn.isNull() && !storable(drawn.format()))
        drawn = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_images.insert(id, drawn);
    m_changed = true;
    return drawn;
}

bool ThemeImageCache::save()
{
    // Only image sets the flag, and it loads first, so a rewrite carries along the images read
    // from the old file.
    if (!m_changed)
        return true;
    if (m_file.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << m_key << qint32(m_images.size());
    // In the order of the ids, so that the same images make the same file.
    const std::map<int, QImage> sorted(m_images.keyValueBegin(), m_images.keyValueEnd());
    for (const auto& [id, image] : sorted) {
        // A null image is written as width 0 and height 0 with ratio 1, and no rows follow it.
        // That is the form load reads back as no image.
        out << qint32(id) << qint32(image.width()) << qint32(image.height())
            << qint32(image.format()) << double(image.isNull() ? 1 : image.devicePixelRatio());
        for (int y = 0; y < image.height(); ++y)
            out.writeRawData(
                reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    }
    // The program's own file: owner-only when new, never written through a link put there.
    if (out.status() != QDataStream::Ok ||
        !qx::platform::replaceFileAtomically(
            m_file, bytes, qx::platform::FileWriteOptions {.newMode = 0600, .followLink = false}))
        return false;
    // Cleared only after a successful write, so a later save tries again after a failure.
    m_changed = false;
    return true;
}

namespace {

// `path`'s modification time and size, or a mark that it is missing.
void addStat(QByteArray& key, const QString& path)
{
    struct stat st {};
    key += qx::platform::nativePath(path);
    if (::stat(qx::platform::nativePath(path).constData(), &st) != 0) {
        // A missing path still gets a line, so the key changes when the file or folder appears
        // later.
        key += ":-\n";
        return;
    }
    key += ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
        QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':' +
        QByteArray::number(qint64(st.st_size)) + '\n';
}

// The comma-separated value of `name` in the [Icon Theme] group of an index.theme.
QStringList indexList(const QByteArray& index, const QByteArray& name)
{
    bool inGroup = false;
    for (const QByteArray& raw : index.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any other group header ends the search range, so equal names in the groups of single
            // folders are not picked up.
            inGroup = line == "[Icon Theme]";
            continue;
        }
        if (!inGroup || !line.startsWith(name))
            continue;
        const QByteArray rest = line.mid(name.size()).trimmed();
        // The name must be followed by an equals sign, so a longer name that merely begins the
        // same is passed over. A value of "a,,b" gives a and b.
        if (!rest.startsWith('='))
            continue;
        QStringList values;
        for (const QByteArray& v : rest.mid(1).split(','))
            if (!v.trimmed().isEmpty())
                values.append(QString::fromUtf8(v.trimmed()));
        return values;
    }
    return {};
}

}  // namespace

QByteArray themeImageKey(int size)
{
    QByteArray key = "size " + QByteArray::number(size) + " ratio " +
        QByteArray::number(qApp ? qApp->devicePixelRatio() : 1.0) + '\n';
    const QStringList paths = QIcon::themeSearchPaths();
    for (const QString& p : paths)
        key += "path " + qx::platform::nativePath(p) + '\n';
    for (const QString& p : QIcon::fallbackSearchPaths())
        addStat(key, p);
    QStringList themes;
    for (const QString& name : {QIcon::themeName(), QIcon::fallbackThemeName()})
        if (!name.isEmpty() && !themes.contains(name))
            themes.append(name);
    if (themes.isEmpty())
        themes.append(QStringLiteral("hicolor"));
    // The themes looked in, with those they inherit; hicolor is looked in last.
    for (qsizetype i = 0; i < themes.size() && i < 32; ++i) {
        const QString theme = themes.at(i);
        key += "theme " + theme.toUtf8() + '\n';
        // The first readable index among the search paths supplies the parents and folders. The
        // theme's copies in the other paths still add their times and sizes.
        bool indexRead = false;
        for (const QString& p : paths) {
            const QString dir = p + QLatin1Char('/') + theme;
            addStat(key, dir);
            addStat(key, dir + QStringLiteral("/icon-theme.cache"));
            addStat(key, dir + QStringLiteral("/index.theme"));
            QFile index(dir + QStringLiteral("/index.theme"));
            if (indexRead || !index.open(QIODevice::ReadOnly))
                continue;
            indexRead = true;
            const QByteArray text = index.readAll();
            // Without the theme's cache its folders are what the lookup looks through.
            if (!QFile::exists(dir + QStringLiteral("/icon-theme.cache")))
                for (const QString& sub :
                    indexList(text, "Directories") + indexList(text, "ScaledDirectories"))
                    addStat(key, dir + QLatin1Char('/') + sub);
            for (const QString& parent : indexList(text, "Inherits"))
                if (!parent.isEmpty() && !themes.contains(parent))
                    themes.append(parent);
        }
        // Tested after the parents are added: if A inherits B, nothing happens at A, and hicolor
        // is appended at B and then walked itself.
        if (i + 1 == themes.size() && !themes.contains(QStringLiteral("hicolor")))
            themes.append(QStringLiteral("hicolor"));
    }
    return key;
}

ThemeImageCache& programThemeImages(int size)
{
    static std::map<int, std::unique_ptr<ThemeImageCache>> caches;
    // There is one cache for each size, kept until the program ends, so the returned reference
    // stays valid. The key is computed on the first call for a size, so a theme changed during the
    // run is noticed at the next start. Writing the file is left to the caller of save.
    std::unique_ptr<ThemeImageCache>& cache = caches[size];
    if (!cache) {
        // Without a cache folder the images are kept for this run alone.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        cache = std::make_unique<ThemeImageCache>(folder.isEmpty()
                ? QString()
                : folder + QStringLiteral("/theme-images-") + QString::number(size),
            themeImageKey(size));
    }
    return *cache;
}

}  // namespace qx::ui
