// Strings: wide strings are QString (UTF-16), byte strings std::string (QByteArray in Qt code).
// Conversions between UTF-8, UTF-16 (std::u16string or raw little-endian bytes) and the Latin-1
// code page (ISO 8859-1, code page 28591), plus the "system code page" (GetACP): one setting
// taken from the locale (UTF-8 unless the locale's codeset is ISO-8859-1), injectable in tests.
//
// Rules:
// - Decoding invalid UTF-8 gives U+FFFD for each bad sequence; encoding a lone surrogate to UTF-8
//   gives U+FFFD (EF BF BD). Non-BMP characters are surrogate pairs in QString and 4-byte
//   sequences in UTF-8.
// - Latin-1 decoding is total (each byte is the code point of the same number); encoding gives the
//   replacement character (default '?') for each code point above U+00FF - one per code point,
//   so a non-BMP character (a surrogate pair) gives one '?'.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace qx::platform {

// UTF-8.
QString fromUtf8(std::string_view bytes);
std::string toUtf8(const QString& s);
bool isValidUtf8(std::string_view bytes);

// UTF-16 as code units.
QString fromUtf16(std::u16string_view units);
std::u16string toUtf16(const QString& s);
// UTF-16 as raw little-endian bytes (an odd last byte is ignored; a leading BOM FF FE is kept as
// U+FEFF unless skipBom). toUtf16Le optionally appends a 0 unit (two zero bytes).
QString fromUtf16Le(std::string_view bytes, bool skipBom = false);
QString fromUtf16Le(const QByteArray& bytes, bool skipBom = false);
QByteArray toUtf16Le(const QString& s, bool appendNul = false);
// Big-endian, as PDF text strings use it (no BOM handling).
QString fromUtf16Be(std::string_view bytes);
QByteArray toUtf16Be(const QString& s);

// Latin-1.
QString fromLatin1(std::string_view bytes);
std::string toLatin1(const QString& s, char replacement = '?', bool* lossy = nullptr);
bool isLatin1(const QString& s);  // every code point <= U+00FF

// Code pages in the style of MultiByteToWideChar / WideCharToMultiByte.
inline constexpr unsigned CP_ACP = 0;         // the system code page
inline constexpr unsigned CP_LATIN1 = 28591;  // ISO 8859-1
inline constexpr unsigned CP_UTF8 = 65001;

// The system code page: CP_UTF8 or CP_LATIN1. Taken once from the locale (LC_ALL, LC_CTYPE,
// LANG: a codeset ISO-8859-1 / ISO8859-1 / latin1 gives CP_LATIN1, everything else CP_UTF8)
// unless set with setSystemCodePage.
unsigned systemCodePage();
// Sets the system code page (CP_UTF8 or CP_LATIN1; CP_ACP goes back to the locale's). Tests.
void setSystemCodePage(unsigned codePage);

// Bytes in `codePage` (CP_ACP: the system code page) to a wide string, and back. The Windows
// code pages 874, 932, 936, 949, 950 and 1250-1258 convert through iconv (a byte sequence they do
// not define gives U+FFFD, a character they cannot encode '?'); an unknown code page is treated as
// UTF-8. `lossy` (if given) tells whether a character could not be encoded.
QString toWide(std::string_view bytes, unsigned codePage = CP_ACP);
std::string toMultiByte(const QString& s, unsigned codePage = CP_ACP, bool* lossy = nullptr);
// Whether the code page is one of the Windows code pages above.
bool isWindowsCodePage(unsigned codePage);

// std::string <-> QByteArray (bytes kept, zeros included).
inline QByteArray toByteArray(std::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string toStdString(const QByteArray& b)
{
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace qx::platform
