// The private-profile functions on a UTF-16 INI file, as the Windows profile functions read
// and write one that begins with the UTF-16LE byte-order mark: lines end with CR LF, sections
// are "[name]" lines, values "key=value" lines; section and key names compare ignoring case,
// values are read with surrounding blanks and one pair of quotes removed.
//
// Only an existing regular file is written, in place (its mode and owner stay); a missing file
// or a symbolic link is never created or followed.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qx::fxc {

// Copies the value of section/key (or `def` when missing) into out, cut to size - 1 units and
// terminated; the count of units copied. Size 0 copies nothing.
std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
    const char16_t* def, char16_t* out, std::uint32_t size, const QString& file);
// Stores key=text in section (added at the end when missing); a null text removes the key, a
// null key removes the section. False when the file is missing or cannot be written.
bool WritePrivateProfileStringW(
    const char16_t* section, const char16_t* key, const char16_t* text, const QString& file);
// `size` bytes as upper-case hexadecimal digits followed by their checksum byte (the sum of the
// bytes modulo 256).
bool WritePrivateProfileStructW(const char16_t* section, const char16_t* key, const void* data,
    std::uint32_t size, const QString& file);
// The bytes of a struct written as above; false (out untouched) when the value is missing, has
// another size, holds a non-hexadecimal digit or a wrong checksum.
bool GetPrivateProfileStructW(const char16_t* section, const char16_t* key, void* out,
    std::uint32_t size, const QString& file);

// The file's text: UTF-16LE after the byte-order mark; empty when unreadable or not UTF-16.
QString readProfileText(const QString& file);

// Units of a terminated UTF-16 text (0 for null).
std::uint32_t wideLength(const char16_t* text);
// Copies `text` into out, cut to size - 1 units and terminated; the units copied.
std::uint32_t copyWide(char16_t* out, std::uint32_t size, const QString& text);
// The C library's wtoi/wtol: leading blanks, a sign and decimal digits; 0 without digits.
long wideToLong(const char16_t* text);

}  // namespace qx::fxc
