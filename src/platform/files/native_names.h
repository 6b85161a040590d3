// File names as the system has them (bytes in any encoding) and as the program holds them
// (QString), without loss: valid UTF-8 decodes as such and each byte 0x80-0xFF outside a valid
// sequence becomes the lone surrogate U+DC80 + (byte - 0x80), which encodes back to that byte.
// Valid UTF-8 never decodes to a lone surrogate (UTF-8 forms of surrogates are invalid bytes), so
// two byte names never share a string. Qt's QFile, QFileInfo and QDir decode and encode lossily
// (an invalid byte becomes U+FFFD): a path that reaches the system goes through these functions.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>

class QFile;
class QUrl;

namespace qx::platform {

// The system's bytes for `path`. A lone surrogate outside U+DC80-U+DCFF (which no name decodes
// to) becomes U+FFFD's bytes, as Qt's encodeName does.
QByteArray nativePath(const QString& path);

// The program's string for the system's bytes `native`.
QString pathFromNative(QByteArrayView native);
inline QString pathFromNative(const QByteArray& native)
{
    return pathFromNative(QByteArrayView(native));
}
inline QString pathFromNative(const char* native)
{
    return pathFromNative(QByteArrayView(native));
}

// The path of a "file:" URL with its percent-encoded bytes kept ("%E9" of a Latin-1 name, as
// file managers drop it); empty for any other URL.
QString pathFromFileUrl(const QUrl& url);

// Whether `path` holds bytes that are not UTF-8 (an escaped byte).
bool hasEscapedBytes(const QString& path);

// `path` for showing to a person: each escaped byte as U+FFFD.
QString displayPath(const QString& path);

// stat/lstat of `path`; false (errno set) when it fails.
bool statPath(const QString& path, struct stat* st);
bool lstatPath(const QString& path, struct stat* st);

// Whether `path` names an existing regular file (links followed).
bool isRegularFilePath(const QString& path);

// Removes the file (or link) `path`; false with errno set on failure.
bool removePath(const QString& path);

// Opens `file` for reading on `path` (never blocking on a pipe); false with errno set on failure.
bool openForReading(QFile& file, const QString& path);

// An absolute form of `path` (relative to the current folder), cleaned of "." and duplicate "/";
// nothing is resolved through the file system.
QString absolutePath(const QString& path);

}  // namespace qx::platform
