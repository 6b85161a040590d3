#include "annot/date_time.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Brings the time zone up to date at most once a second: tzset() reads the zone file's status
// each time it is called, and comments are dated by the hundred.
void refreshTimeZone()
{
    static std::atomic<std::time_t> last {0};
    const std::time_t now = std::time(nullptr);
    if (last.exchange(now) != now)
        tzset();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::tm toTm(const CPDE_DateTime& v)
{
    std::tm t {};
    t.tm_year = v.year - 1900;
    t.tm_mon = v.month - 1;
    t.tm_mday = v.day;
    t.tm_hour = v.hour;
    t.tm_min = v.minute;
    t.tm_sec = v.second;
    t.tm_isdst = -1;  // the library decides whether daylight saving applies at that instant
    return t;
}

// The instant whose local time is `t`, as mktime finds it, without its look at the zone file on
// every call (glibc's mktime runs tzset each time; refreshTimeZone does, at most once a second).
// The fields are read as UTC, then moved by the offset in force, found twice so that an instant
// beside a daylight-saving change takes the offset on its own side. timegm answers -1 both for
// failure and for the second before 1970 (UTC): the normalised fields tell them apart.
bool localToTime(std::tm t, std::time_t& out)
{
    const std::tm in = t;
    const std::time_t wall = timegm(&t);
    if (wall == std::time_t(-1) &&
        !(t.tm_year == in.tm_year && t.tm_mon == in.tm_mon && t.tm_mday == in.tm_mday &&
            t.tm_hour == in.tm_hour && t.tm_min == in.tm_min && t.tm_sec == in.tm_sec))
        return false;
    std::time_t when = wall;
    for (int pass = 0; pass < 2; ++pass) {
        std::tm local {};
        if (!localtime_r(&when, &local))
            return false;
        when = wall - local.tm_gmtoff;
    }
    out = when;
    return true;
}

// Moves to the first day of the next month.
void nextMonth(CPDE_DateTime& v)
{
    v.day = 1;
    if (v.month >= 12) {
        v.month = 1;
        ++v.year;
    } else {
        ++v.month;
    }
}

// A 29 February that a year step made fall into a common year becomes 1 March.
void fixDayAfterYearStep(CPDE_DateTime& v)
{
    const int length = DaysInMonth(v.year, v.month);
    if (length > 0 && v.day > length) {
        v.day = std::uint8_t(v.day - length);
        if (v.month >= 12) {
            v.month = 1;
            ++v.year;
        } else {
            ++v.month;
        }
    }
}

void fillSystemTime(const std::tm& t, PDE_SystemTime& st)
{
    st.wYear = std::uint16_t(t.tm_year + 1900);
    st.wMonth = std::uint16_t(t.tm_mon + 1);
    st.wDayOfWeek = std::uint16_t(t.tm_wday);
    st.wDay = std::uint16_t(t.tm_mday);
    st.wHour = std::uint16_t(t.tm_hour);
    st.wMinute = std::uint16_t(t.tm_min);
    st.wSecond = std::uint16_t(t.tm_sec);
    st.wMilliseconds = 0;
}

}  // namespace

PDE_SystemTime GetLocalSystemTime()
{
    refreshTimeZone();
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    localtime_r(&now, &t);
    PDE_SystemTime st;
    fillSystemTime(t, st);
    return st;
}

int IsLeapYear(std::int16_t year)
{
    return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0) ? 1 : 0;
}

int DaysInYear(std::int16_t year)
{
    return IsLeapYear(year) ? 366 : 365;
}

int DaysInMonth(std::int16_t year, std::uint8_t month)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return 0;
    }
}

int TimeZoneToSeconds(std::int8_t hours, std::uint8_t minutes)
{
    return hours * 3600 + (hours < 0 ? -1 : 1) * minutes * 60;
}

CPDE_DateTime::CPDE_DateTime()
{
    SetCurrentTime();
}

CPDE_DateTime::CPDE_DateTime(const PDE_SystemTime& st)
{
    FromSystemTime(st);
}

CPDE_DateTime::CPDE_DateTime(const QByteArray& pdfDate)
{
    SetCurrentTime();
    FromPDFDateString(pdfDate);
}

void CPDE_DateTime::setOffsetSeconds(long seconds)
{
    tzHour = std::int8_t(seconds / 3600);
    tzMinute = std::uint8_t(std::labs(seconds % 3600) / 60);
}

CPDE_DateTime& CPDE_DateTime::FromSystemTime(const PDE_SystemTime& st)
{
    year = std::int16_t(st.wYear);
    month = std::uint8_t(st.wMonth);
    day = std::uint8_t(st.wDay);
    hour = std::uint8_t(st.wHour);
    minute = std::uint8_t(st.wMinute);
    second = std::uint8_t(st.wSecond);
    // The offset in force at that local time, daylight saving and minutes included.
    refreshTimeZone();
    std::tm t = toTm(*this);
    std::time_t when = 0;
    if (localToTime(t, when)) {
        std::tm local {};
        localtime_r(&when, &local);
        setOffsetSeconds(local.tm_gmtoff);
    } else {
        setOffsetSeconds(0);
    }
    return *this;
}

CPDE_DateTime& CPDE_DateTime::SetCurrentTime()
{
    refreshTimeZone();
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    localtime_r(&now, &t);
    year = std::int16_t(t.tm_year + 1900);
    month = std::uint8_t(t.tm_mon + 1);
    day = std::uint8_t(t.tm_mday);
    hour = std::uint8_t(t.tm_hour);
    minute = std::uint8_t(t.tm_min);
    second = std::uint8_t(t.tm_sec);
    setOffsetSeconds(t.tm_gmtoff);
    return *this;
}

CPDE_DateTime& CPDE_DateTime::FromPDFDateString(const QByteArray& text)
{
    const int n = int(text.size());
    int i = 0;
    while (i < n && !isDigit(text[i]))
        ++i;
    if (i >= n)
        return *this;
    // Year: up to four digits in a row.
    int value = 0;
    int digits = 0;
    while (i < n && digits < 4 && isDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    year = std::int16_t(value);
    if (i >= n || digits < 4)
        return *this;
    // Month to second: two digits each, anything else before and between them skipped.
    std::uint8_t* fields[] = {&month, &day, &hour, &minute, &second};
    for (std::uint8_t* field : fields) {
        value = 0;
        digits = 0;
        while (i < n && digits < 2) {
            if (isDigit(text[i])) {
                value = value * 10 + (text[i] - '0');
                ++digits;
            }
            ++i;
        }
        *field = std::uint8_t(value);
        if (i >= n || digits < 2)
            return *this;
    }
    const char sign = text[i++];
    if (sign != '-' && sign != '+')
        return *this;
    const int factor = sign == '-' ? -1 : 1;
    auto readDirect = [&](int& out) {
        out = 0;
        int count = 0;
        while (i < n && count < 2 && isDigit(text[i])) {
            out = out * 10 + (text[i] - '0');
            ++i;
            ++count;
        }
        return count;
    };
    digits = readDirect(value);
    tzHour = std::int8_t(value * factor);
    if (i >= n || digits < 2)
        return *this;
    if (text[i++] != '\'')
        return *this;
    readDirect(value);
    tzMinute = std::uint8_t(value);
    return *this;
}

QByteArray CPDE_DateTime::ToPDFDateString() const
{
    const int tz = std::abs(int(tzHour));
    if (year >= 0 && year <= 9999 && month <= 99 && day <= 99 && hour <= 99 && minute <= 99 &&
        second <= 99 && tz <= 99 && tzMinute <= 99) {
        // Every field fits its width: the digits are written directly (each comment made
        // writes its dates).
        char text[23] = "D:";
        char* p = text + 2;
        const auto put = [&p](int value, int width) {
            for (int i = width - 1; i >= 0; --i, value /= 10)
                p[i] = char('0' + value % 10);
            p += width;
        };
        put(year, 4);
        for (int v : {int(month), int(day), int(hour), int(minute), int(second)})
            put(v, 2);
        *p++ = tzHour < 0 ? '-' : '+';
        put(tz, 2);
        *p++ = '\'';
        put(tzMinute, 2);
        *p++ = '\'';
        return QByteArray(text, int(p - text));
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", int(year),
        int(month), int(day), int(hour), int(minute), int(second), tzHour < 0 ? '-' : '+',
        std::abs(int(tzHour)), int(tzMinute));
    return QByteArray(buffer);
}

int CPDE_DateTime::IsAfter(const CPDE_DateTime& other) const
{
    const CPDE_DateTime a = ToUTC();
    const CPDE_DateTime b = other.ToUTC();
    if (a.year != b.year)
        return a.year > b.year;
    if (a.month != b.month)
        return a.month > b.month;
    if (a.day != b.day)
        return a.day > b.day;
    if (a.hour != b.hour)
        return a.hour > b.hour;
    if (a.minute != b.minute)
        return a.minute > b.minute;
    return a.second > b.second;
}

int CPDE_DateTime::IsAfterOrEqual(const CPDE_DateTime& other) const
{
    return !other.IsAfter(*this);
}

CPDE_DateTime& CPDE_DateTime::AddSeconds(std::int32_t n)
{
    if (n == 0)
        return *this;
    std::int64_t t = std::int64_t(hour) * 3600 + minute * 60 + second + n;
    std::int64_t carry = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    t -= carry * 86400;
    hour = std::uint8_t(t / 3600);
    minute = std::uint8_t((t % 3600) / 60);
    second = std::uint8_t(t % 60);
    if (carry != 0)
        AddDays(std::int16_t(carry));
    return *this;
}

CPDE_DateTime& CPDE_DateTime::AddDays(std::int16_t count)
{
    int n = count;
    if (n == 0)
        return *this;
    if (n > 0) {
        std::int16_t reference = std::int16_t(year + (month * 100 + day > 300 ? 1 : 0));
        while (n >= DaysInYear(reference)) {
            n -= DaysInYear(reference);
            ++year;
            ++reference;
            fixDayAfterYearStep(*this);
        }
        int k = DaysInMonth(year, month) - day + 1;
        while (n >= k && k > 0) {
            n -= k;
            nextMonth(*this);
            k = DaysInMonth(year, month);
        }
        day = std::uint8_t(day + n);
    } else {
        n = -n;
        std::int16_t reference = std::int16_t(year - (month * 100 + day < 300 ? 1 : 0));
        while (n >= DaysInYear(reference)) {
            n -= DaysInYear(reference);
            --year;
            --reference;
            fixDayAfterYearStep(*this);
        }
        while (n >= day && day > 0) {
            n -= day;
            if (month <= 1) {
                month = 12;
                --year;
            } else {
                --month;
            }
            day = std::uint8_t(DaysInMonth(year, month));
        }
        day = std::uint8_t(day - n);
    }
    return *this;
}

CPDE_DateTime CPDE_DateTime::ToUTC() const
{
    CPDE_DateTime out = *this;
    out.AddSeconds(-TimeZoneToSeconds(tzHour, tzMinute));
    out.tzHour = 0;
    out.tzMinute = 0;
    return out;
}

CPDE_DateTime CPDE_DateTime::ToLocal() const
{
    CPDE_DateTime out = ToUTC();
    // The offset in force at that instant, not the standard offset of today.
    std::tm utc = toTm(out);
    utc.tm_isdst = 0;
    const std::time_t when = timegm(&utc);
    refreshTimeZone();
    std::tm local {};
    if (localtime_r(&when, &local))
        out.AddSeconds(std::int32_t(local.tm_gmtoff));
    return out;
}

std::int64_t CPDE_DateTime::ToTime() const
{
    std::time_t when = 0;
    if (!localToTime(toTm(*this), when))
        return -1;
    return std::int64_t(when);
}

bool CPDE_DateTime::IsValid() const
{
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
        hour < 24 && minute < 60 && second < 60;
}

void CPDE_DateTime::ToSystemTime(PDE_SystemTime& out) const
{
    // Fields past their end carry over (32 January is 1 February); a zero names no day.
    if (year < 1 || month < 1 || day < 1)
        return;
    std::time_t when = 0;
    if (!localToTime(toTm(*this), when))
        return;
    std::tm t {};
    if (!localtime_r(&when, &t))
        return;
    fillSystemTime(t, out);
}
