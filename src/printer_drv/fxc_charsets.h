// The driver's character sets: the upper halves of the single-byte Windows code pages of the ten
// GDI character sets, the double-byte code pages of the CJK character sets, PDF's WinAnsi
// encoding and the standard TrueType names with their PDF base-font names.
#pragma once

#include <cstdint>
#include <string>

namespace qx::fxc {

enum : int {
    ANSI_CHARSET = 0,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
};

// The 128 characters of the codes 128-255 of the character set's code page (0 where it defines
// none); null for a character set without a table.
const char16_t* CharsetTable(int charset);
// CJK sets: the UTF-16 value with its bytes swapped (big-endian in memory), length 2, when the
// code page holds the character; other sets: the one-byte code. False when there is none.
bool UnicodeToCharsetCode(char16_t ch, int charset, std::uint32_t& code, int& length);
char16_t CharsetCodeToUnicode(int charset, unsigned char byte);
// WinAnsiEncoding: code page 1252 with U+2022 at its undefined codes, U+0020 at 160, U+002D at
// 173; the first code of the character, from 128.
const char16_t* WinAnsiTable();
bool UnicodeToWinAnsi(char16_t ch, unsigned char& code);
// The 12 standard TrueType names (ignoring case) and their PDF standard fonts.
bool IsStandardTrueTypeName(const std::string& name);
std::string StandardBaseFontName(const std::string& name);

}  // namespace qx::fxc
