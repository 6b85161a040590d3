// What the writers and drawers of edit content share: the walk over a range's places and the
// ARGB colour of a word.
#pragma once

#include "richtext/edit.h"

#include <cstdint>

// Visits the places of the range (the whole text without one) in order, from the place after
// its begin up to its end.
template <class Visit>
void WalkEditPlaces(IFX_Edit_Iterator* it, const CFVT_WordRange* range, Visit&& visit)
{
    if (range)
        it->SetAt(range->BeginPos);
    else
        it->SetAtIndex(0);
    while (it->NextWord()) {
        const CFVT_WordPlace place = it->GetAt();
        if (range && place.WordCmp(range->EndPos) > 0)
            break;
        visit(place);
    }
}

// 0xAARRGGBB of an alpha and a COLORREF (0x00BBGGRR).
inline std::uint32_t EditARGB(std::uint16_t alpha, std::int32_t colorRef)
{
    const auto c = std::uint32_t(colorRef);
    return (std::uint32_t(alpha & 0xFF) << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) |
        ((c >> 16) & 0xFF);
}
