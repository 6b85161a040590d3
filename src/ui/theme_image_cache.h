// Images taken from the desktop's icon theme, kept in a file from one start to the next.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

namespace qx::ui {

// The toolkit's theme lookup reads and parses every theme's index and looks through its
// folders before the first image; a start reads the images it kept instead, for as long as
// what they were drawn from (see themeImageKey()) is as it was.
class ThemeImageCache {
public:
    // `file` holds the images drawn under `key`; a file of another key, or one that cannot be
    // read, holds none; without a file the images are kept in memory alone.
    ThemeImageCache(QString file, QByteArray key);

    // The image kept for `id`, or else the one `lookup` draws, which is kept (no image too).
    QImage image(int id, const std::function<QImage()>& lookup);
    // Writes the images to the file when one was drawn since it was read; false when the
    // file could not be written.
    bool save();

private:
    void load();

    QString m_file;
    QByteArray m_key;
    QHash<int, QImage> m_images;
    bool m_loaded = false;
    bool m_changed = false;
};

// What images of `size` pixels drawn from the icon theme depend on: the theme and fallback
// theme names, the search folders, the screen's pixel ratio, and the time and size of every
// folder of those themes and of the themes they inherit (their indexes and caches among them).
QByteArray themeImageKey(int size);

// The cache of the program's theme images, in the user's cache folder.
ThemeImageCache& programThemeImages(int size);

}  // namespace qx::ui
