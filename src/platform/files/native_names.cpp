/*
 * Converts file names between the system's bytes and QString without losing bytes that are not
 * valid UTF-8, and makes a few system calls on such names. Decoding turns a byte it cannot read
 * into one lone low surrogate, and encoding turns that unit back into the byte, so a decoded name
 * still reaches the same file. The stat, unlink and open wrappers encode through nativePath and
 * answer an empty path with ENOENT before any system call. Text from displayPath is for showing
 * only, since the escaped bytes cannot be recovered from it.
 */
#include "platform/files/native_names.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace qx::platform {

namespace {

// Byte 0xE9 is kept as U+DCE9. Valid UTF-8 never decodes to a lone surrogate, so an escape cannot
// be mistaken for a real character.
constexpr char16_t kEscapeBase = 0xDC00;

// True for the low half of some pairs too (U+1F480 is D83D DC80), so callers must rule out a pair
// first.
bool isEscape(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at `p` (up to `end`), 0 when none starts there.
int validSequence(const unsigned char* p, const unsigned char* end, char32_t* code)
{
    const unsigned char b = *p;
    int n = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms fail here: E0 80 AF yields 0x2F, below 0x800. Encoded surrogates must fail
    // too: ED B2 80 would become U+DC80, the escape of byte 0x80, and be written back as one byte
    // instead of three.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return n;
}

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

QByteArray nativePath(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path.at(i).unicode();
        if (c < 0x80) {
            out.append(char(c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, path.at(i + 1).unicode()));
            ++i;
        } else if (isEscape(c)) {
            out.append(char(c - kEscapeBase));
        } else if (QChar::isSurrogate(c)) {
            // Any other lone surrogate stands for no byte, so this replacement cannot be reversed.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

QString pathFromNative(QByteArrayView native)
{
    QString out;
    out.reserve(native.size());
    // Unsigned, because a signed char of 0x80 or more is negative and would pass the ASCII test
    // below.
    const auto* p = reinterpret_cast<const unsigned char*>(native.data());
    const auto* end = p + native.size();
    while (p < end) {
        if (*p < 0x80) {
            out.append(QChar(char16_t(*p++)));
            continue;
        }
        char32_t code = 0;
        if (const int n = validSequence(p, end, &code)) {
            if (code >= 0x10000) {
                out.append(QChar(QChar::highSurrogate(code)));
                out.append(QChar(QChar::lowSurrogate(code)));
            } else {
                out.append(QChar(char16_t(code)));
            }
            p += n;
        } else {
            // Only one byte is consumed, so decoding resumes at the next: E2 82 41 gives U+DCE2,
            // U+DC82, then "A".
            out.append(QChar(char16_t(kEscapeBase + *p++)));
        }
    }
    return out;
}

namespace {

// Whether the unit at `i` is an escape (not the low half of a pair: U+DC80-U+DCFF are low
// surrogates too).
bool escapeAt(const QString& s, qsizetype i)
{
    return isEscape(s.at(i).unicode()) && (i == 0 || !s.at(i - 1).isHighSurrogate());
}

}  // namespace

QString pathFromFileUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    // Percent-decoding to raw bytes keeps %FF as byte 0xFF, which pathFromNative then escapes.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A URL with a host ("//server/share") keeps Qt's own form.
    return url.host().isEmpty() ? pathFromNative(bytes) : path;
}

bool hasEscapedBytes(const QString& path)
{
    for (qsizetype i = 0; i < path.size(); ++i)
        if (escapeAt(path, i))
            return true;
    return false;
}

QString displayPath(const QString& path)
{
    if (!hasEscapedBytes(path))
        return path;
    QString out = path;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (escapeAt(path, i))
            out[i] = QChar(QChar::ReplacementCharacter);
    return out;
}

bool statPath(const QString& path, struct stat* st)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    return ::stat(nativePath(path).constData(), st) == 0;
}

// Unlike statPath, describes a link itself, so a dangling link is still found.
bool lstatPath(const QString& path, struct stat* st)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    return ::lstat(nativePath(path).constData(), st) == 0;
}

bool isRegularFilePath(const QString& path)
{
    struct stat st {};
    return statPath(path, &st) && S_ISREG(st.st_mode);
}

bool removePath(const QString& path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    return ::unlink(nativePath(path).constData()) == 0;
}

bool openForReading(QFile& file, const QString& path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // Without O_NONBLOCK, opening a pipe that has no writer would wait here.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Reading waits again as a file's reading does.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns the descriptor; on failure it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EIO;
        return false;
    }
    return true;
}

QString absolutePath(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString full = path;
    if (!full.startsWith(u'/')) {
        char buf[PATH_MAX];
        const QString here = ::getcwd(buf, sizeof buf) ? pathFromNative(buf) : QDir::currentPath();
        full = here + u'/' + full;
    }
    // Works on the text alone: "/a/link/../b" becomes "/a/b" even when "link" leads elsewhere.
    return QDir::cleanPath(full);
}

}  // namespace qx::platform
