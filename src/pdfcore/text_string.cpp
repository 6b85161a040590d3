/*
 * Converts PDF text strings and dates between their byte form and Qt types. Two tables cover the
 * PDFDocEncoding bytes that differ from Latin-1; decoding indexes them by byte and encoding
 * searches them by character. The text string functions choose between encodings: decoding looks
 * at the leading bytes, encoding tries PDFDocEncoding first and falls back to UTF-16BE. The date
 * functions work on plain ASCII and do not use the tables. Nothing here keeps state between calls.
 */
#include "pdfcore/text_string.h"

#include <QTimeZone>

namespace qx::pdfcore {
namespace {

// Code points of PDFDocEncoding bytes 0x18-0x1F and 0x80-0xA0 (0 = undefined).
constexpr char16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01,
    0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000,
    0x20AC};

char16_t docToUnicode(unsigned char b)
{
    if (b >= 0x18 && b <= 0x1F)
        return kLow[b - 0x18];
    if (b >= 0x80 && b <= 0xA0) {
        char16_t c = kHigh[b - 0x80];
        // The one hole is byte 0x9F (index 31), which reads as the replacement character.
        return c ? c : char16_t(0xFFFD);
    }
    return b;  // ASCII, Latin-1 (0xAD undefined in the table, read as soft hyphen)
}

// -1 when the character has no PDFDocEncoding code.
int unicodeToDoc(char16_t c)
{
    // Narrower than decoding, which passes other control bytes through: those characters end at -1
    // here.
    if (c == 0x09 || c == 0x0A || c == 0x0D)
        return c;
    if (c >= 0x20 && c < 0x7F)
        return c;
    // Starts at 0xA1 because byte 0xA0 is the euro sign, so a no-break space (U+00A0) has no code.
    if (c >= 0xA1 && c <= 0xFF && c != 0xAD)
        return c;
    for (int i = 0; i < 8; ++i)
        if (kLow[i] == c)
            return 0x18 + i;
    for (int i = 0; i < 33; ++i)
        if (kHigh[i] && kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

}  // namespace

QString decodePdfDocEncoding(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes)
        out.append(QChar(docToUnicode(static_cast<unsigned char>(ch))));
    return out;
}

std::optional<QByteArray> encodePdfDocEncoding(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Goes by UTF-16 unit: a character outside the BMP arrives as two surrogates, neither of which
    // has a code, so the whole text is refused.
    for (QChar ch : text) {
        int b = unicodeToDoc(ch.unicode());
        if (b < 0)
            return std::nullopt;
        out.append(static_cast<char>(b));
    }
    return out;
}

QByteArray encodePdfDocEncodingLossy(const QString& text, char replacement)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        int b = unicodeToDoc(ch.unicode());
        // A surrogate pair gives two replacements, one for each half.
        out.append(b < 0 ? replacement : static_cast<char>(b));
    }
    return out;
}

QByteArray encodeUtf16BE(const QString& text)
{
    QByteArray out;
    out.reserve(2 + 2 * text.size());
    out.append('\xFE').append('\xFF');
    // Surrogate pairs need no special care, since QString already holds UTF-16; "é" gives FE FF 00
    // E9.
    for (QChar ch : text) {
        out.append(static_cast<char>(ch.unicode() >> 8));
        out.append(static_cast<char>(ch.unicode() & 0xFF));
    }
    return out;
}

QString decodeTextString(const QByteArray& bytes)
{
    // The marks are tested first because their bytes are also valid PDFDocEncoding characters. The
    // casts matter where char is signed: 0xFE would compare as -2.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        QString out;
        out.reserve((bytes.size() - 2) / 2);
        // An odd last byte is dropped: FE FF 00 41 00 reads as "A".
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            out.append(QChar(char16_t((static_cast<unsigned char>(bytes[i]) << 8) |
                static_cast<unsigned char>(bytes[i + 1]))));
        return out;
    }
    if (bytes.size() >= 3 && bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return decodePdfDocEncoding(bytes);
}

QByteArray encodeTextString(const QString& text)
{
    if (auto doc = encodePdfDocEncoding(text))
        return *doc;
    return encodeUtf16BE(text);
}

QByteArray formatPdfDate(const QDateTime& dateTime, bool zeroOffsetZ)
{
    // An invalid date-time is replaced by the current local time, so the result is always a date.
    const QDateTime dt = dateTime.isValid() ? dateTime : QDateTime::currentDateTime();
    const int offset = dt.offsetFromUtc();  // seconds east of UTC
    char buf[40];
    const QDate d = dt.date();
    const QTime t = dt.time();
    int n = std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", d.year(), d.month(),
        d.day(), t.hour(), t.minute(), t.second());
    QByteArray out(buf, n);
    if (offset == 0 && zeroOffsetZ) {
        out.append("Z00'00'");
    } else if (offset == 0 && dt.timeSpec() == Qt::UTC) {
        out.append('Z');
    } else {
        // The sign is written apart from the magnitude, so -19800 seconds splits into 5 and 30 and
        // gives "-05'30'".
        const int a = offset < 0 ? -offset : offset;
        n = std::snprintf(
            buf, sizeof buf, "%c%02d'%02d'", offset < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
        out.append(buf, n);
    }
    return out;
}

std::optional<QDateTime> parsePdfDate(const QByteArray& input)
{
    QByteArray s = input.trimmed();
    if (s.startsWith("D:"))
        s.remove(0, 2);
    qsizetype pos = 0;
    // Reads exactly `count` digits or nothing: on failure neither `value` nor `pos` changes, so a
    // missing field keeps its default and the next step resumes where it would have begun.
    auto digits = [&](int count, int& value) {
        if (pos + count > s.size())
            return false;
        int v = 0;
        for (int i = 0; i < count; ++i) {
            char c = s[pos + i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        value = v;
        pos += count;
        return true;
    };
    // Month and day start at 1 so that "D:2024" means 1 January 2024, 00:00:00.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (!digits(4, year))
        return std::nullopt;
    // Optional fields in order; stop at the first missing one.
    if (digits(2, month) && digits(2, day) && digits(2, hour) && digits(2, minute))
        digits(2, second);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (pos == s.size())
        return QDateTime(date, time);  // local time
    // Whatever stopped the digit fields must be a zone sign; in "D:20241" the lone "1" lands here
    // and is rejected.
    const char zone = s[pos++];
    if (zone == 'Z') {
        // "Z" may be followed by "00'00'".
        return QDateTime(date, time, Qt::UTC);
    }
    if (zone != '+' && zone != '-')
        return std::nullopt;
    int oh = 0, om = 0;
    if (!digits(2, oh))
        return std::nullopt;
    if (pos < s.size() && s[pos] == '\'')
        ++pos;
    // Minutes may be absent but not partial: "+05" and "+05'" pass, "+05'3" fails.
    if (pos < s.size() && !digits(2, om))
        return std::nullopt;
    if (pos < s.size() && s[pos] == '\'')
        ++pos;
    if (pos != s.size() || oh > 23 || om > 59)
        return std::nullopt;
    const int offset = (oh * 3600 + om * 60) * (zone == '-' ? -1 : 1);
    return QDateTime(date, time, QTimeZone(offset));
}

}  // namespace qx::pdfcore
