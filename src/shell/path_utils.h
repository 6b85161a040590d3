// Splitting paths and web addresses into their parts.
//
// Paths are POSIX paths: the folder is everything up to and including the last "/", the
// extension is the name's part from its last "." on (the "." included), the title is the name
// before it. There are no drives; the drive part is always empty.
#pragma once

#include <QString>

namespace qx::shell {

// Part sizes, counting a terminating zero as the classic splitter does: a path whose folder,
// title or extension is longer splits into empty parts.
inline constexpr int kPathDriveSize = 3;
inline constexpr int kPathFolderSize = 4096;  // PATH_MAX
inline constexpr int kPathTitleSize = 256;    // NAME_MAX + 1
inline constexpr int kPathExtensionSize = 256;

// "%" with two hexadecimal digits becomes the character of that value, "%" with one digit not
// followed by another becomes the one-digit value; everything else is copied.
QString percentDecode(const QString& text);

// The title made a valid file name: "/", control characters and zeros become "_".
QString cleanupFileName(const QString& name);

}  // namespace qx::shell

// Any output may be null.
void SplitPath(
    const QString& path, QString* drive, QString* folder, QString* title, QString* extension);

QString GetPathDrive(const QString& path);
QString GetPathDirectory(const QString& path);  // drive and folder, ending with "/"
QString GetPathTitle(const QString& path);
QString GetPathExtension(const QString& path);  // with its "."
QString GetPathFileName(const QString& path);   // title and extension

// The file title of the last part of an address or path: cut at "?", percent-decoded, made a
// valid file name. "https://host/docs/My%20File.pdf?x=1" gives "My File".
QString GetFileTitleFromUrl(const QString& url);

// True when the extension of `path` is `extension` (ignoring case; pass it with its ".");
// otherwise appends it when `append` is set and answers true, else answers false.
bool EnsurePathExtension(QString& path, const QString& extension, bool append);
