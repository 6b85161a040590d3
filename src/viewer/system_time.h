// PDE_SystemTime: the broken-down local time handed between the platform handler and the
// annotation code.
#pragma once

#include <cstdint>

struct PDE_SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;  // 0 Sunday
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
    friend bool operator==(const PDE_SystemTime&, const PDE_SystemTime&) = default;
};
