// The Unicode property word of a UTF-16 code unit, one table built from ICU.
//
// Layout of the word: bits 11-14 hold the character type (mask 0x7800), bits 6-10 the
// bidirectional class (ICU's UCharDirection value). Every other bit is 0.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t FX_CHARTYPEBITSMASK = 0x7800;
inline constexpr int FX_CHARTYPEBITS = 11;
inline constexpr std::uint32_t FX_BIDICLASSBITSMASK = 0x07C0;
inline constexpr int FX_BIDICLASSBITS = 6;

// Character types, as they stand under FX_CHARTYPEBITSMASK.
enum FX_CHARTYPE : std::uint32_t {
    FX_CHARTYPE_Unknown = 0,
    FX_CHARTYPE_Tab = 1 << FX_CHARTYPEBITS,
    FX_CHARTYPE_Space = 2 << FX_CHARTYPEBITS,
    FX_CHARTYPE_Control = 3 << FX_CHARTYPEBITS,
    FX_CHARTYPE_Combination = 4 << FX_CHARTYPEBITS,
    FX_CHARTYPE_Numeric = 5 << FX_CHARTYPEBITS,
    FX_CHARTYPE_Normal = 6 << FX_CHARTYPEBITS,
    // From here on every type is Arabic.
    FX_CHARTYPE_ArabicAlef = 7 << FX_CHARTYPEBITS,
    FX_CHARTYPE_ArabicSpecial = 8 << FX_CHARTYPEBITS,
    FX_CHARTYPE_ArabicDistortion = 9 << FX_CHARTYPEBITS,
    FX_CHARTYPE_ArabicNormal = 10 << FX_CHARTYPEBITS,
    FX_CHARTYPE_ArabicForm = 11 << FX_CHARTYPEBITS,
    FX_CHARTYPE_Arabic = 12 << FX_CHARTYPEBITS,
};

// The property word of c.
std::uint32_t FX_GetUnicodeProperties(char16_t c);

// The type field of c (its property word under FX_CHARTYPEBITSMASK).
inline std::uint32_t FX_GetCharType(char16_t c)
{
    return FX_GetUnicodeProperties(c) & FX_CHARTYPEBITSMASK;
}

// The bidirectional class of c, an ICU UCharDirection value.
inline int FX_GetBidiClass(char16_t c)
{
    return int((FX_GetUnicodeProperties(c) & FX_BIDICLASSBITSMASK) >> FX_BIDICLASSBITS);
}

inline bool FX_IsArabicType(std::uint32_t type)
{
    return type >= FX_CHARTYPE_ArabicAlef;
}

// 1 when c is a combining mark (no width of its own), else 0.
int HasZeroWidthClass(char16_t c);

// Tab and control characters that inserted text drops (line breaks and a few format characters
// are kept).
bool IsSkippedControlChar(char16_t c);
