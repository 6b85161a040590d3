/*
 * Cuts paths and web addresses into parts and cleans names taken from them. SplitPath does the
 * cutting, and the GetPath functions ask it for just the parts they return. GetFileTitleFromUrl
 * adds percent-decoding and name cleaning on top.
 */
#include "shell/path_utils.h"

namespace qx::shell {

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

}  // namespace

QString percentDecode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A "%" at the end of the text or before a character that is no hex digit gives -1 and is
        // copied as it stands.
        const int high = (c == u'%' && i + 1 < text.size()) ? hexValue(text.at(i + 1)) : -1;
        if (high < 0) {
            out += c;
            continue;
        }
        // "%41" gives 4 * 16 + 1 = 65, an "A". In "%4G" the value stays 4, and the "G" is copied
        // on the next turn.
        int value = high;
        ++i;
        if (i + 1 < text.size()) {
            const int low = hexValue(text.at(i + 1));
            if (low >= 0) {
                value = value * 16 + low;
                ++i;
            }
        }
        out += QChar(static_cast<char16_t>(value));
    }
    return out;
}

QString cleanupFileName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    }
    return out;
}

}  // namespace qx::shell

void SplitPath(
    const QString& path, QString* drive, QString* folder, QString* title, QString* extension)
{
    using namespace qx::shell;
    // Without a slash this is -1, which makes the folder empty and the name the whole path.
    const qsizetype slash = path.lastIndexOf(u'/');
    QString dir = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    // Searched in the name alone, so a dot in a folder does not count: "/a.b/c.tar.gz" gives
    // "/a.b/", "c.tar" and ".gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    QString base = dot < 0 ? name : name.left(dot);
    QString ext = dot < 0 ? QString() : name.mid(dot);
    // One part that is too long empties all three, so a caller never gets a partial split.
    if (dir.size() >= kPathFolderSize || base.size() >= kPathTitleSize ||
        ext.size() >= kPathExtensionSize) {
        dir.clear();
        base.clear();
        ext.clear();
    }
    if (drive)
        drive->clear();
    if (folder)
        *folder = dir;
    if (title)
        *title = base;
    if (extension)
        *extension = ext;
}

QString GetPathDrive(const QString& path)
{
    QString drive;
    SplitPath(path, &drive, nullptr, nullptr, nullptr);
    return drive;
}

QString GetPathDirectory(const QString& path)
{
    QString drive, folder;
    SplitPath(path, &drive, &folder, nullptr, nullptr);
    return drive + folder;
}

QString GetPathTitle(const QString& path)
{
    QString title;
    SplitPath(path, nullptr, nullptr, &title, nullptr);
    return title;
}

QString GetPathExtension(const QString& path)
{
    QString ext;
    SplitPath(path, nullptr, nullptr, nullptr, &ext);
    return ext;
}

QString GetPathFileName(const QString& path)
{
    QString title, ext;
    SplitPath(path, nullptr, nullptr, &title, &ext);
    return title + ext;
}

QString GetFileTitleFromUrl(const QString& url)
{
    QString title = GetPathTitle(url);
    // A query is still there when the last dot lies behind the "?": "page?v=1.2" has the title
    // "page?v=1", cut here to "page".
    const qsizetype query = title.indexOf(u'?');
    if (query >= 0)
        title.truncate(query);
    // Cleaning must follow decoding, since "%2F" only then has become the "/" that is replaced by
    // "_".
    return qx::shell::cleanupFileName(qx::shell::percentDecode(title));
}

bool EnsurePathExtension(QString& path, const QString& extension, bool append)
{
    if (GetPathExtension(path).compare(extension, Qt::CaseInsensitive) == 0)
        return true;
    if (!append)
        return false;
    path += extension;
    return true;
}
