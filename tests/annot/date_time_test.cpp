// PDF date-time values: the byte-by-byte parser, the writer, UTC comparison, calendar arithmetic
// and conversions to local time in zones with daylight saving and half-hour offsets.
#include "annot/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A value with every field set to a marker, so untouched fields show.
CPDE_DateTime marked()
{
    // The fixed system time keeps the clock out of the result. The constructor also fills the
    // offset fields, so they are overwritten below like the rest.
    CPDE_DateTime v(PDE_SystemTime {2001, 1, 0, 1, 1, 1, 1, 0});
    v.year = 1111;
    v.month = 11;
    v.day = 11;
    v.hour = 11;
    v.minute = 11;
    v.second = 11;
    v.tzHour = 11;
    v.tzMinute = 11;
    return v;
}

// An input string and the fields expected after parsing it. An expected 11, or 1111 for the year,
// means that the parser must leave that field alone.
struct ParseCase {
    const char* text;
    int year, month, day, hour, minute, second, tzHour, tzMinute;
};

TEST(DateTimeTest, ParsesByteByByteAndStopsWhereTheStringEnds)
{
    // A number ends at the first byte that is no digit, so "199x" gives year 199 and parsing stops
    // there. Ending the string and meeting a bad byte differ: "D:2023" leaves the month at 11,
    // while "D:2023 x" begins the month, finds no digit and stores 0. Separators such as "-", "T"
    // and ":" are skipped. A one-digit offset hour is kept but its minutes are not read, and "Z"
    // leaves both offset fields untouched.
    const ParseCase cases[] = {
        {"D:2023-05-12T10:20:30+08'00'", 2023, 5, 12, 10, 20, 30, 8, 0},
        {"D:20230512102030-03'30'", 2023, 5, 12, 10, 20, 30, -3, 30},
        {"D:199x", 199, 11, 11, 11, 11, 11, 11, 11},
        {"D:99", 99, 11, 11, 11, 11, 11, 11, 11},
        {"D:2023", 2023, 11, 11, 11, 11, 11, 11, 11},
        {"D:2023 x", 2023, 0, 11, 11, 11, 11, 11, 11},
        {"D:20230512102030+5'30'", 2023, 5, 12, 10, 20, 30, 5, 11},
        {"D:20230512102030-00'30'", 2023, 5, 12, 10, 20, 30, 0, 30},
        {"D:20230512102030+08'", 2023, 5, 12, 10, 20, 30, 8, 0},
        {"D:20230512102030Z", 2023, 5, 12, 10, 20, 30, 11, 11},
        {"D:2023051", 2023, 5, 1, 11, 11, 11, 11, 11},
        {"", 1111, 11, 11, 11, 11, 11, 11, 11},
        {"D:", 1111, 11, 11, 11, 11, 11, 11, 11},
    };
    for (const ParseCase& c : cases) {
        // Each case needs a fresh marked value, or fields left by the previous string would pass
        // for untouched ones.
        CPDE_DateTime v = marked();
        v.FromPDFDateString(QByteArray(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(v.year, c.year);
        EXPECT_EQ(v.month, c.month);
        EXPECT_EQ(v.day, c.day);
        EXPECT_EQ(v.hour, c.hour);
        EXPECT_EQ(v.minute, c.minute);
        EXPECT_EQ(v.second, c.second);
        EXPECT_EQ(v.tzHour, c.tzHour);
        EXPECT_EQ(v.tzMinute, c.tzMinute);
    }
}

TEST(DateTimeTest, WritesTheOffsetWithItsSignAndMagnitude)
{
    CPDE_DateTime v = marked();
    // The string has no offset, so both offset fields still hold 11 until they are set below.
    v.FromPDFDateString("D:20240229235958");
    // The sign lives in the hour alone and the minutes stay positive: -3 and 30 mean three and a
    // half hours behind UTC.
    v.tzHour = -3;
    v.tzMinute = 30;
    EXPECT_EQ(v.ToPDFDateString(), QByteArray("D:20240229235958-03'30'"));
    v.tzHour = 0;
    v.tzMinute = 0;
    EXPECT_EQ(v.ToPDFDateString(), QByteArray("D:20240229235958+00'00'"));
    // Fields wider than their places are written whole.
    CPDE_DateTime wide = v;
    // Widths are minimums: year 7 is padded to 0007, while month 200 takes three places and pushes
    // the day along, giving 0007 200 29.
    wide.year = 7;
    wide.month = 200;
    wide.tzHour = -12;
    EXPECT_EQ(wide.ToPDFDateString(), QByteArray("D:000720029235958-12'00'"));
    // The minus sign counts towards the four places of the year, so -5 becomes -005.
    wide.year = -5;
    wide.month = 1;
    EXPECT_EQ(wide.ToPDFDateString(), QByteArray("D:-0050129235958-12'00'"));
    // What is written reads back the same.
    v.tzHour = 5;
    v.tzMinute = 45;
    // Starting from markers proves that the string alone carries every field, since a field the
    // parser skipped would still be 11 and break the equality.
    CPDE_DateTime back = marked();
    back.FromPDFDateString(v.ToPDFDateString());
    EXPECT_TRUE(back == v);
}

// A start date, a signed number of days and the date expected after adding them.
struct DayCase {
    const char* from;
    int days;
    const char* to;
};

TEST(DateTimeTest, AddsDaysAcrossLeapDaysMonthsAndYears)
{
    // The first two cases start on a leap day and go 366 days each way: forward passes 28 February
    // 2025 and lands on 1 March, backward lands on 28 February 2023. The 3000-day case covers
    // eight years with two leap days (2922 days) and then 78 days more, from 15 June to 1
    // September.
    const DayCase cases[] = {
        {"D:20240229000000+00'00'", 366, "D:20250301000000+00'00'"},
        {"D:20240229000000+00'00'", -366, "D:20230228000000+00'00'"},
        {"D:20231215000000+00'00'", 20, "D:20240104000000+00'00'"},
        {"D:20240105000000+00'00'", -10, "D:20231226000000+00'00'"},
        {"D:20230101000000+00'00'", 365, "D:20240101000000+00'00'"},
        {"D:20240101000000+00'00'", 31, "D:20240201000000+00'00'"},
        {"D:20240301000000+00'00'", -1, "D:20240229000000+00'00'"},
        {"D:20200615000000+00'00'", 3000, "D:20280901000000+00'00'"},
    };
    for (const DayCase& c : cases) {
        CPDE_DateTime v = marked();
        // FromPDFDateString returns the object itself, so the chained AddDays changes v. The count
        // is passed as 16 bits, which limits one call to -32768 to 32767 days.
        v.FromPDFDateString(c.from).AddDays(std::int16_t(c.days));
        EXPECT_EQ(v.ToPDFDateString(), QByteArray(c.to)) << c.from << " + " << c.days;
    }
}

TEST(DateTimeTest, BringsValuesToUtcAndComparesInstants)
{
    CPDE_DateTime a = marked();
    a.FromPDFDateString("D:20240101050000+08'00'");
    // The offset is subtracted: 05:00 at +08 is 21:00 the day before, here also in the previous
    // year. ToUTC leaves the value itself unchanged, which the comparisons below rely on.
    EXPECT_EQ(a.ToUTC().ToPDFDateString(), QByteArray("D:20231231210000+00'00'"));
    CPDE_DateTime b = marked();
    b.FromPDFDateString("D:20231231220000-03'00'");
    EXPECT_EQ(b.ToUTC().ToPDFDateString(), QByteArray("D:20240101010000+00'00'"));
    CPDE_DateTime c = marked();
    c.FromPDFDateString("D:20240101053000+05'30'");
    EXPECT_EQ(c.ToUTC().ToPDFDateString(), QByteArray("D:20240101000000+00'00'"));

    // The same instant as a, written in UTC. Ordering goes by instant, but == and != go by the
    // stored fields, so two values can be unequal although neither is after the other.
    CPDE_DateTime same = marked();
    same.FromPDFDateString("D:20231231210000+00'00'");
    EXPECT_EQ(a.IsAfter(same), 0);
    EXPECT_EQ(a.IsAfterOrEqual(same), 1);
    EXPECT_EQ(a != same, 1);  // the fields differ although the instant is the same
    // In UTC, b is 01:00 on 1 January and a is 21:00 the evening before, so b is four hours later
    // although its written date is earlier.
    EXPECT_EQ(b.IsAfter(a), 1);
    EXPECT_EQ(a.IsAfter(b), 0);
    EXPECT_EQ(a.IsAfterOrEqual(b), 0);
}

TEST(DateTimeTest, AddsSecondsWithDayCarry)
{
    CPDE_DateTime v = marked();
    // AddSeconds changes the value in place, so each step below starts from the result of the one
    // before.
    v.FromPDFDateString("D:20231231235950+00'00'").AddSeconds(15);
    EXPECT_EQ(v.ToPDFDateString(), QByteArray("D:20240101000005+00'00'"));
    v.AddSeconds(-10);
    EXPECT_EQ(v.ToPDFDateString(), QByteArray("D:20231231235955+00'00'"));
    // Whole days move only the date; the time of day must stay at 23:59:55.
    v.AddSeconds(-86400 * 2);
    EXPECT_EQ(v.ToPDFDateString(), QByteArray("D:20231229235955+00'00'"));
}

TEST(DateTimeTest, CalendarFunctions)
{
    // 1900 divides by 100 but not by 400, so it is a common year; 2000 divides by 400 and is a
    // leap year.
    EXPECT_EQ(IsLeapYear(1900), 0);
    EXPECT_EQ(IsLeapYear(2000), 1);
    EXPECT_EQ(IsLeapYear(2024), 1);
    EXPECT_EQ(DaysInYear(2023), 365);
    // Months outside 1 to 12 have zero days, so callers get a number and not a failure.
    EXPECT_EQ(DaysInMonth(2023, 0), 0);
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2024, 9), 30);
    // The minutes take the sign of the hour: -(3 * 3600 + 30 * 60) = -12600. An hour of 0 has no
    // sign, so 0 and 30 count as east of UTC.
    EXPECT_EQ(TimeZoneToSeconds(-3, 30), -12600);
    EXPECT_EQ(TimeZoneToSeconds(0, 30), 1800);
}

// Runs the body with TZ set to `zone`, restoring the previous zone after.
class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            saved = tz;
        // Tells an unset TZ from an empty one, so that TearDown can restore either state.
        hadZone = std::getenv("TZ") != nullptr;
    }
    void TearDown() override
    {
        if (hadZone)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps its zone data until tzset reads TZ again; without this call later
        // tests could run in the wrong zone.
        tzset();
    }
    static void zone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    std::string saved;
    bool hadZone = false;
};

// Daylight saving and half-hour zones: the offset written is the one in force at that instant.
TEST_F(ZoneTest, LocalOffsetIncludesDaylightSavingAndMinutes)
{
    struct Case {
        const char* zone;
        PDE_SystemTime local;
        const char* written;
    };
    // In these POSIX zone strings a positive number lies west of UTC, the reverse of the PDF sign:
    // "IST-5:30" is written +05'30'. The NST zone is 3:30 behind and one hour less in summer,
    // hence -02'30' in July.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2024, 7, 0, 15, 12, 0, 0, 0}, "D:20240715120000+02'00'"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2024, 1, 0, 15, 12, 0, 0, 0}, "D:20240115120000+01'00'"},
        {"IST-5:30", {2024, 7, 0, 15, 12, 0, 0, 0}, "D:20240715120000+05'30'"},
        {"NST3:30NDT,M3.2.0,M11.1.0", {2024, 7, 0, 15, 12, 0, 0, 0}, "D:20240715120000-02'30'"},
    };
    for (const Case& c : cases) {
        // The zone must be set before the value is constructed, because the constructor takes the
        // offset from it.
        zone(c.zone);
        EXPECT_EQ(CPDE_DateTime(c.local).ToPDFDateString(), QByteArray(c.written)) << c.zone;
    }
}

TEST_F(ZoneTest, ToLocalShowsTheInstantInTheZoneOfThatDay)
{
    zone("CET-1CEST,M3.5.0,M10.5.0/3");
    CPDE_DateTime summer = marked();
    summer.FromPDFDateString("D:20240715100000+00'00'");
    // Only the clock fields move; the offset of the result is still written as +00'00'.
    EXPECT_EQ(summer.ToLocal().ToPDFDateString(), QByteArray("D:20240715120000+00'00'"));
    CPDE_DateTime winter = marked();
    winter.FromPDFDateString("D:20240115100000+00'00'");
    EXPECT_EQ(winter.ToLocal().ToPDFDateString(), QByteArray("D:20240115110000+00'00'"));
    zone("IST-5:30");
    // Starts again from 10:00, since the earlier ToLocal call left winter unchanged: 10:00 plus
    // 5:30 is 15:30.
    EXPECT_EQ(winter.ToLocal().ToPDFDateString(), QByteArray("D:20240115153000+00'00'"));
}

TEST_F(ZoneTest, ConvertsToSystemTimeBefore1970AndNormalises)
{
    zone("UTC0");
    CPDE_DateTime old = marked();
    old.FromPDFDateString("D:19650412083000+00'00'");
    PDE_SystemTime st;
    old.ToSystemTime(st);
    EXPECT_EQ(st, (PDE_SystemTime {1965, 4, 1, 12, 8, 30, 0, 0}));  // a Monday
    // Seconds before 1970 count as negative: 1725 days back to midnight of 12 April 1965, less the
    // 8.5 hours already gone that day.
    EXPECT_EQ(old.ToTime(), -149009400);

    CPDE_DateTime overflow = marked();
    // A day past the end of the month carries over, so 32 January becomes 1 February.
    overflow.FromPDFDateString("D:20240132000000+00'00'");  // 32 January
    overflow.ToSystemTime(st);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wMilliseconds, 0);

    // Round trip through the system time keeps the fields.
    CPDE_DateTime back(st);
    EXPECT_EQ(back.ToPDFDateString(), QByteArray("D:20240201000000+00'00'"));
}

// Dates of zeros (as office suites write for "no date") and fields out of range name no day.
TEST(DateTimeTest, ADateOfZerosOrOutOfRangeIsNoDate)
{
    // The fifth date fails on its time, hour 24 and minute 60; the last shows that year 1 is still
    // accepted.
    const struct {
        const char* text;
        bool valid;
    } dates[] = {{"D:00000000000000Z", false}, {"D:20241300000000Z", false},
        {"D:20240230120000Z", false}, {"D:20240229235959Z", true}, {"D:20240101246000Z", false},
        {"D:00010101000000Z", true}};
    for (const auto& d : dates) {
        CPDE_DateTime date;
        date.FromPDFDateString(d.text);
        EXPECT_EQ(date.IsValid(), d.valid) << d.text;
    }
    CPDE_DateTime zero;
    zero.FromPDFDateString("D:00000000000000Z");
    // Filled with recognisable values, so that any write by the failed conversion would show.
    PDE_SystemTime st {2020, 5, 0, 6, 7, 8, 9, 0};
    const PDE_SystemTime before = st;
    zero.ToSystemTime(st);
    EXPECT_EQ(st, before);  // never year 65535
}

TEST(DateTimeTest, ConstructedFromAPartialStringKeepsTheCurrentTimeElsewhere)
{
    // Taken first as the reference for the offset. The month is checked only for its range,
    // because the clock may move on between the two constructions.
    const CPDE_DateTime now;
    const CPDE_DateTime v(QByteArray("D:2023"));
    EXPECT_EQ(v.year, 2023);
    EXPECT_EQ(v.tzHour, now.tzHour);
    EXPECT_EQ(v.tzMinute, now.tzMinute);
    EXPECT_GE(v.month, 1);
    EXPECT_LE(v.month, 12);
}

}  // namespace
