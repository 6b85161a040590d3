/*
 * Builds one table of 65,536 property words from ICU data and answers per-character questions from
 * it. charType boils ICU's category, script and joining type down to a single type, and
 * propertyTable joins that to the bidirectional class, filling the table on the first lookup. The
 * functions below share that table, so later lookups cost one array read.
 */
#include "richtext/unicode_props.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <array>
#include <memory>

namespace {

std::uint32_t charType(UChar32 c)
{
    if (c == 0x09)
        return FX_CHARTYPE_Tab;
    // Tested before the category, because ICU reports noncharacters as unassigned and they would
    // come out as Unknown.
    if (U_IS_UNICODE_NONCHAR(c))
        return FX_CHARTYPE_Control;
    const int8_t category = u_charType(c);
    switch (category) {
    case U_UNASSIGNED:
        return FX_CHARTYPE_Unknown;
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return FX_CHARTYPE_Control;
    case U_SPACE_SEPARATOR:
        return FX_CHARTYPE_Space;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
        return FX_CHARTYPE_Combination;
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return FX_CHARTYPE_Numeric;
    default:
        break;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Unicode gives the tatweel 0x0640 the script Common, so it is matched by its code.
    const bool arabicScript = uscript_getScript(c, &status) == USCRIPT_ARABIC || c == 0x0640;
    if (!arabicScript)
        return FX_CHARTYPE_Normal;
    if ((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
        return FX_CHARTYPE_ArabicForm;
    if (category != U_OTHER_LETTER && category != U_MODIFIER_LETTER)
        return FX_CHARTYPE_Arabic;
    switch (u_getIntPropertyValue(c, UCHAR_JOINING_TYPE)) {
    case U_JT_RIGHT_JOINING:
        return FX_CHARTYPE_ArabicAlef;
    case U_JT_DUAL_JOINING:
    case U_JT_JOIN_CAUSING:
        return FX_CHARTYPE_ArabicNormal;
    default:
        return FX_CHARTYPE_ArabicSpecial;
    }
}

const std::array<std::uint32_t, 0x10000>& propertyTable()
{
    // Initialised once, even with threads racing for it; the heap holds it because it takes 256
    // KB.
    static const std::unique_ptr<std::array<std::uint32_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<std::uint32_t, 0x10000>>();
        for (UChar32 c = 0; c < 0x10000; ++c) {
            // A space has type 2 << 11 = 0x1000 and class 9 << 6 = 0x240, so its word is 0x1240.
            const auto bidi = std::uint32_t(u_charDirection(c)) & 0x1F;
            (*t)[std::size_t(c)] = charType(c) | (bidi << FX_BIDICLASSBITS);
        }
        return t;
    }();
    return *table;
}

}  // namespace

std::uint32_t FX_GetUnicodeProperties(char16_t c)
{
    return propertyTable()[c];
}

int HasZeroWidthClass(char16_t c)
{
    return FX_GetCharType(c) == FX_CHARTYPE_Combination ? 1 : 0;
}

// Tab and control characters that inserted text drops.
bool IsSkippedControlChar(char16_t c)
{
    const std::uint32_t type = FX_GetCharType(c);
    if (type != FX_CHARTYPE_Tab && type != FX_CHARTYPE_Control)
        return false;
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x200D:
    case 0x2028:
    case 0x2029:
    case 0xFEFF:
    case 0xFFFE:
    case 0xFFFF:
        return false;
    default:
        return true;
    }
}
