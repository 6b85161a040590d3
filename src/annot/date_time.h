// CPDE_DateTime: a PDF date-time value ("D:YYYYMMDDHHmmSS+HH'mm'") with calendar arithmetic,
// comparison in UTC and conversion to and from the system's broken-down local time.
#pragma once

#include <QByteArray>

#include "viewer/system_time.h"

#include <cstdint>

// The current local time.
PDE_SystemTime GetLocalSystemTime();

int IsLeapYear(std::int16_t year);
int DaysInYear(std::int16_t year);
// 0 for a month outside 1..12.
int DaysInMonth(std::int16_t year, std::uint8_t month);
// Offset in seconds; the minutes count negative when the hours are negative.
int TimeZoneToSeconds(std::int8_t hours, std::uint8_t minutes);

class CPDE_DateTime {
public:
    // The current local date and time with the local offset.
    CPDE_DateTime();
    explicit CPDE_DateTime(const PDE_SystemTime& st);
    // The current time, then the fields the string reaches.
    explicit CPDE_DateTime(const QByteArray& pdfDate);

    CPDE_DateTime& FromSystemTime(const PDE_SystemTime& st);
    CPDE_DateTime& SetCurrentTime();
    CPDE_DateTime& FromPDFDateString(const QByteArray& text);
    QByteArray ToPDFDateString() const;
    // A real calendar date and time of day (a date of zeros, or month 13, is none).
    bool IsValid() const;

    bool operator==(const CPDE_DateTime& other) const = default;
    int operator!=(const CPDE_DateTime& other) const { return !(*this == other); }
    int IsAfter(const CPDE_DateTime& other) const;
    int IsAfterOrEqual(const CPDE_DateTime& other) const;

    CPDE_DateTime& AddDays(std::int16_t days);
    CPDE_DateTime& AddSeconds(std::int32_t seconds);
    CPDE_DateTime ToUTC() const;
    // Local wall-clock time of the instant (its real offset, daylight saving included); the
    // offset fields of the result are 0.
    CPDE_DateTime ToLocal() const;
    // Seconds since 1970 of the fields read as local time; -1 when they cannot be converted.
    std::int64_t ToTime() const;
    // Leaves `out` unchanged when the fields cannot be converted or the year, month or day is 0.
    void ToSystemTime(PDE_SystemTime& out) const;

    std::int16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::int8_t tzHour = 0;  // its sign is the sign of the whole offset
    std::uint8_t tzMinute = 0;

private:
    void setOffsetSeconds(long seconds);
};
