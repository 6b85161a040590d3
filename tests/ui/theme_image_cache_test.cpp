#include "ui_test_env.h"

#include "ui/theme_image_cache.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

#include <functional>

namespace qx::ui::test {
namespace {

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    return image;
}

// Images kept by one cache and read by another that must not draw them again.
TEST(ThemeImageCache, KeptImagesAndMissingOnesComeBackWithoutALookup)
{
    ensureApp();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sub/images"));
    const QImage red = filled(22, 22, qRgba(255, 0, 0, 255));
    QImage rgb = filled(3, 5, qRgb(0, 0, 255)).convertToFormat(QImage::Format_RGB888);
    int lookups = 0;
    {
        ThemeImageCache cache(file, "key");
        EXPECT_EQ(cache.image(1, [&] { return ++lookups, red; }), red);
        EXPECT_TRUE(cache.image(2, [&] { return ++lookups, QImage(); }).isNull());
        cache.image(3, [&] { return ++lookups, rgb; });
        EXPECT_EQ(cache.image(1, [&] { return ++lookups, QImage(); }), red);
        EXPECT_EQ(lookups, 3);
        ASSERT_TRUE(cache.save());
    }
    ThemeImageCache again(file, "key");
    auto noLookup = [] {
        ADD_FAILURE() << "a kept image was drawn again";
        return QImage();
    };
    const QImage back = again.image(1, noLookup);
    EXPECT_EQ(back, red);
    EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(again.image(2, noLookup).isNull());
    EXPECT_EQ(again.image(3, noLookup), rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Nothing new: nothing to write, and the file stays as it was.
    const QByteArray bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(again.save());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);

    // A link put at its name is replaced, not written through; the file is the user's alone.
    const QString victim = dir.filePath(QStringLiteral("victim"));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("theirs");
    }
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(victim, file));
    ThemeImageCache third(file, "key");
    third.image(4, [] { return filled(2, 2, qRgb(1, 2, 3)); });
    EXPECT_TRUE(third.save());
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("theirs"));
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(QFileInfo(file).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
            QFileDevice::WriteUser);

    // Without a file the images are kept for the run alone.
    ThemeImageCache memory(QString(), "key");
    EXPECT_EQ(memory.image(1, [] { return filled(2, 2, qRgb(1, 2, 3)); }).width(), 2);
    EXPECT_FALSE(memory.save());
}

// A file of another key, or one that cannot be read as a whole, gives no image: each is drawn
// again and the file written anew.
TEST(ThemeImageCache, AnotherKeyOrADamagedFileIsDrawnAgain)
{
    ensureApp();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("images"));
    const QImage green = filled(22, 22, qRgba(0, 255, 0, 255));
    {
        ThemeImageCache cache(file, "key");
        cache.image(7, [&] { return green; });
        cache.image(8, [&] { return filled(4, 4, qRgb(9, 9, 9)); });
        ASSERT_TRUE(cache.save());
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    QByteArray hugeSide = good;
    // The first image's width, after the magic, version, key (length and bytes) and count.
    const int widthAt = 4 + 4 + 4 + 3 + 4 + 4;
    hugeSide[widthAt] = char(0x7f);
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray key;
    } cases[] = {
        {"another key", good, "other"},
        {"cut short", good.left(good.size() - 5), "key"},
        {"a byte more", good + 'x', "key"},
        {"not a cache", QByteArray("hello"), "key"},
        {"empty", QByteArray(), "key"},
        {"an image too wide", hugeSide, "key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        int lookups = 0;
        ThemeImageCache cache(file, c.key);
        EXPECT_EQ(cache.image(7, [&] { return ++lookups, green; }), green);
        EXPECT_EQ(lookups, 1);
        ASSERT_TRUE(cache.save());
        ThemeImageCache again(file, c.key);
        EXPECT_EQ(again.image(7, [&] { return ++lookups, QImage(); }), green);
        EXPECT_EQ(lookups, 1);
    }
}

// The key follows the themes the images come from: their names, folders, indexes and caches,
// and those of the themes they inherit.
TEST(ThemeImageCache, TheKeyChangesWithTheThemesItIsDrawnFrom)
{
    ensureApp();
    QTemporaryDir dir;
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldName = QIcon::themeName();
    const QString oldFallback = QIcon::fallbackThemeName();
    auto write = [&](const QString& name, const QByteArray& text) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    auto age = [&](const QString& name) {
        const struct utimbuf old {
            1000000, 1000000
        };
        ASSERT_EQ(::utime(QFile::encodeName(dir.filePath(name)).constData(), &old), 0);
    };
    write(QStringLiteral("Mine/index.theme"),
        "[Icon Theme]\nName=Mine\nInherits=Parent\nDirectories=22x22/actions\n");
    write(QStringLiteral("Mine/22x22/actions/go-next.png"), "png");
    write(QStringLiteral("Parent/index.theme"), "[Icon Theme]\nName=Parent\nDirectories=22x22\n");
    write(QStringLiteral("Parent/icon-theme.cache"), "cache");
    for (const char* name : {"Mine/22x22/actions", "Mine/index.theme", "Parent/icon-theme.cache"})
        age(QString::fromLatin1(name));
    QIcon::setThemeSearchPaths({dir.path()});
    QIcon::setThemeName(QStringLiteral("Mine"));
    QIcon::setFallbackThemeName(QString());

    const QByteArray first = themeImageKey(22);
    EXPECT_EQ(themeImageKey(22), first);
    EXPECT_NE(themeImageKey(16), first);
    const std::function<void()> changes[] = {
        // An icon added to a folder of a theme without a cache.
        [&] { write(QStringLiteral("Mine/22x22/actions/go-previous.png"), "png"); },
        [&] {
            write(QStringLiteral("Mine/index.theme"), "[Icon Theme]\nName=Mine\nInherits=Parent\n");
        },
        // The inherited theme's cache written anew.
        [&] { write(QStringLiteral("Parent/icon-theme.cache"), "cache2"); },
        // hicolor, looked in last, appears.
        [&] { write(QStringLiteral("hicolor/index.theme"), "[Icon Theme]\nName=Hicolor\n"); },
        [&] { QIcon::setThemeName(QStringLiteral("Parent")); },
        [&] { QIcon::setFallbackThemeName(QStringLiteral("Mine")); },
    };
    QByteArray before = first;
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        const QByteArray after = themeImageKey(22);
        EXPECT_NE(after, before);
        before = after;
    }
    QIcon::setThemeSearchPaths(oldPaths);
    QIcon::setThemeName(oldName);
    QIcon::setFallbackThemeName(oldFallback);
}

}  // namespace
}  // namespace qx::ui::test
