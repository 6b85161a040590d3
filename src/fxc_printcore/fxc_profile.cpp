/*
 * Reads and writes single values in a UTF-16LE INI file without keeping any state between calls. A
 * read loads the whole file, splits it into lines and scans for the section and key. A write loads
 * the same lines, changes one line or one section, and puts the whole text back with a fresh
 * byte-order mark. The struct functions sit on top and carry bytes as hexadecimal text with a
 * checksum. Inside, a null QString means missing and an empty one means present but empty, and the
 * callers depend on that difference.
 */
#include "fxc_printcore/fxc_profile.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::fxc {

namespace {

// A larger file is refused on reading, and so on writing too, since a write reads the file first.
// The limit also keeps the size within an int.
constexpr int kMaxFileBytes = 16 * 1024 * 1024;

// Reads an existing regular file without following a link; false when it cannot.
bool readFile(const QString& file, QByteArray& data)
{
    if (file.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The checks use the open descriptor, so they hold for the very file that is read next,
    // whatever happens to the name meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
    if (ok) {
        data.resize(int(st.st_size));
        qint64 done = 0;
        while (ok && done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        data.resize(int(done));
    }
    ::close(fd);
    return ok;
}

// Replaces the content of an existing file. Without O_CREAT a missing file fails to open.
bool writeFile(const QString& file, const QByteArray& data)
{
    if (file.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The order matters: the file is emptied after it has proved to be a regular one.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
    qint64 done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    // close stands first so that the descriptor is released even when writing failed; its own
    // failure also counts as a failed write.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

QString toQString(const char16_t* text)
{
    return text ? QString::fromUtf16(text, qsizetype(wideLength(text))) : QString();
}

// The lines of a profile text (without their line ends).
QStringList linesOf(const QString& text)
{
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty rest, and ends as "a" and "b". Empty text
    // gives no lines.
    QStringList lines = text.split(QStringLiteral("\n"));
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The section name of a "[name]" line, null when the line is none.
QString sectionOf(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return QString();
    // Text after the first closing bracket is ignored, so "[Security] x" still names Security.
    const qsizetype end = trimmed.indexOf(u']');
    if (end < 0)
        return QString();
    return trimmed.mid(1, end - 1).trimmed();
}

// The key of a "key=value" line, null when the line has no "=".
QString keyOf(const QString& line, QString* value = nullptr)
{
    // The first "=" divides the line: "a=b=c" has the key "a" and the value "b=c". A line ";k=v"
    // has the key ";k" and so does not match "k".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return QString();
    if (value)
        *value = line.mid(eq + 1);
    return line.left(eq).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value of section/key in the text; null when missing.
QString lookup(const QString& text, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : linesOf(text)) {
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            inSection = sameName(name, section);
            continue;
        }
        if (!inSection)
            continue;
        QString value;
        const QString k = keyOf(line, &value);
        if (!k.isNull() && sameName(k, key)) {
            value = value.trimmed();
            // Both ends must carry the same quote character, and a lone quote is left alone.
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            // An entry "key=" must come back empty rather than null, or the caller would take it
            // for missing and use its default.
            return value.isNull() ? QStringLiteral("") : value;
        }
    }
    return QString();
}

QByteArray encode(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // The byte-order mark, then the low byte of each unit first: "A" becomes 41 00.
    // readProfileText rejects a file without the mark.
    QByteArray data("\xFF\xFE", 2);
    for (QChar c : text) {
        data.append(char(c.unicode() & 0xFF));
        data.append(char(c.unicode() >> 8));
    }
    return data;
}

}  // namespace

std::uint32_t wideLength(const char16_t* text)
{
    std::uint32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

std::uint32_t copyWide(char16_t* out, std::uint32_t size, const QString& text)
{
    if (!out || size == 0)
        return 0;
    // One unit is kept for the terminator: "Security" into a size of 4 copies "Sec" and returns 3.
    const std::uint32_t n = std::min<std::uint32_t>(std::uint32_t(text.size()), size - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, out);
    out[n] = 0;
    return n;
}

long wideToLong(const char16_t* text)
{
    if (!text)
        return 0;
    const char16_t* p = text;
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f')
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    unsigned long value = 0;
    while (*p >= u'0' && *p <= u'9') {
        value = value * 10 + unsigned(*p++ - u'0');
        // The magnitude is held at 2^31 while digits are read, so a long number cannot wrap a
        // 64-bit long.
        if (value > 0x80000000ul)
            value = 0x80000000ul;
    }
    // "3000000000" gives 2147483647 and "-3000000000" gives -2147483648; the negative side reaches
    // one further.
    const long result = negative ? -long(value) : long(std::min(value, 0x7FFFFFFFul));
    return result;
}

QString readProfileText(const QString& file)
{
    QByteArray data;
    if (!readFile(file, data) || data.size() < 2 || uchar(data[0]) != 0xFF ||
        uchar(data[1]) != 0xFE)
        return QString();
    QString text;
    text.reserve((data.size() - 2) / 2);
    // An odd last byte has no partner and is dropped.
    for (int i = 2; i + 1 < data.size(); i += 2)
        text.append(QChar(char16_t(uchar(data[i]) | (uchar(data[i + 1]) << 8))));
    return text.isNull() ? QStringLiteral("") : text;
}

std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
    const char16_t* def, char16_t* out, std::uint32_t size, const QString& file)
{
    if (!out || size == 0)
        return 0;
    QString value;
    // A null section or key goes straight to the default. So does an unreadable file, as its null
    // text has no lines.
    if (section && key)
        value = lookup(readProfileText(file), toQString(section), toQString(key));
    if (value.isNull())
        value = toQString(def).trimmed();
    return copyWide(out, size, value);
}

bool WritePrivateProfileStringW(
    const char16_t* section, const char16_t* key, const char16_t* text, const QString& file)
{
    if (!section)
        return false;
    QByteArray raw;
    if (!readFile(file, raw))
        return false;
    // The raw bytes are read as well because the text is null both for an empty file and for one
    // without the mark. The empty one may be filled; the other is refused.
    QString content = readProfileText(file);
    if (content.isNull() && !raw.isEmpty())
        return false;  // not a UTF-16 profile: left as it is
    QStringList lines = linesOf(content);
    const QString sectionName = toQString(section);
    const QString keyName = toQString(key);
    const QString line = keyName + u'=' + toQString(text);
    int start = -1;  // the section's header line
    // The section runs up to the next header or the end of the file. Just the first section of
    // that name is changed.
    int end = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines[i]);
        if (name.isNull())
            continue;
        if (start >= 0) {
            end = i;
            break;
        }
        if (sameName(name, sectionName))
            start = i;
    }
    if (!key) {
        if (start >= 0)
            lines.erase(lines.begin() + start, lines.begin() + end);
        return writeFile(file, encode(lines));
    }
    if (start < 0) {
        // Removing a key from a section that does not exist succeeds without touching the file.
        if (!text)
            return true;
        lines << u'[' + sectionName + u']' << line;
        return writeFile(file, encode(lines));
    }
    // A new key goes after this line, ahead of the blank lines before the next header. With
    // "[Security]", "Cipher=1", "" and "[Other]" it is inserted at index 2.
    int last = start;  // the last non-empty line of the section
    for (int i = start + 1; i < end; ++i) {
        const QString k = keyOf(lines[i]);
        if (!k.isNull() && sameName(k, keyName)) {
            if (text)
                lines[i] = line;
            else
                lines.removeAt(i);
            return writeFile(file, encode(lines));
        }
        if (!lines[i].trimmed().isEmpty())
            last = i;
    }
    if (text)
        lines.insert(last + 1, line);
    return writeFile(file, encode(lines));
}

bool WritePrivateProfileStructW(const char16_t* section, const char16_t* key, const void* data,
    std::uint32_t size, const QString& file)
{
    if (!data && size)
        return false;
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text;
    unsigned sum = 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // One pass more than there are bytes: the last writes the checksum. The bytes 01 FF sum to
    // 256, so the text is "01FF00"; no bytes at all give "00".
    for (std::uint32_t i = 0; i <= size; ++i) {
        const unsigned b = i < size ? bytes[i] : (sum & 0xFF);
        sum += b;
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return WritePrivateProfileStringW(section, key, text.c_str(), file);
}

bool GetPrivateProfileStructW(const char16_t* section, const char16_t* key, void* out,
    std::uint32_t size, const QString& file)
{
    if (!section || !key || (!out && size))
        return false;
    const QString value = lookup(readProfileText(file), toQString(section), toQString(key));
    // The product is computed in 64 bits so that a large size cannot wrap and match a short value.
    if (value.isNull() || std::uint64_t(value.size()) != 2ull * size + 2)
        return false;
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size(); i += 2) {
        bool ok = false;
        const unsigned b = value.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            return false;
        bytes.append(char(b));
    }
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < size; ++i)
        sum += uchar(bytes[int(i)]);
    if ((sum & 0xFF) != uchar(bytes[int(size)]))
        return false;
    // out is written after the length, digits and checksum have passed, so a failure leaves it as
    // it was.
    std::copy_n(bytes.constData(), size, static_cast<char*>(out));
    return true;
}

}  // namespace qx::fxc
