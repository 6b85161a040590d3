// PDF text strings and dates.
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qx::pdfcore {

// Decodes a text string: UTF-16BE or UTF-8 with their byte-order marks, else PDFDocEncoding.
QString decodeTextString(const QByteArray& bytes);
// Encodes a text string: PDFDocEncoding when every character has a code there, else UTF-16BE
// with a byte-order mark.
QByteArray encodeTextString(const QString& text);
// UTF-16BE with a byte-order mark.
QByteArray encodeUtf16BE(const QString& text);
// PDFDocEncoding only; nullopt when a character has no code.
std::optional<QByteArray> encodePdfDocEncoding(const QString& text);
// PDFDocEncoding; a character without a code becomes `replacement`.
QByteArray encodePdfDocEncodingLossy(const QString& text, char replacement = '?');
QString decodePdfDocEncoding(const QByteArray& bytes);

// "D:YYYYMMDDHHmmSS+HH'mm'" ("Z" for UTC), from the date-time's own offset. With `zeroOffsetZ`
// an offset of 0 is written "Z00'00'" whatever the time spec.
QByteArray formatPdfDate(const QDateTime& dateTime, bool zeroOffsetZ = false);
// Parses "D:YYYY[MM[DD[HH[mm[SS]]]]][Z|+HH['mm']|-HH['mm']]" (the "D:" prefix optional, a
// trailing apostrophe tolerated). No zone means local time. nullopt on malformed input.
std::optional<QDateTime> parsePdfDate(const QByteArray& text);

}  // namespace qx::pdfcore
