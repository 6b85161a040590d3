#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "pdfcore/number_format.h"

using namespace qx::pdfcore;

TEST(FormatFloat, CoreFloatForm)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0"}, {-0.0f, "0"}, {1.0f, "1"}, {30.0f, "30"}, {-3.0f, "-3"}, {0.5f, "0.5"},
        {-0.5f, "-0.5"}, {27.4477152f, "27.4477"},  // scaled until the rounded value reaches 100000
        {49.7908608f, "49.7909"},
        {36.8659936f, "36.866"},   // rounding carries into the dropped zeros
        {0.8627451f, "0.862745"},  // at most six places
        {0.0000004f, "0"},         // rounds to zero
        {-0.0000004f, "0"}, {0.0000006f, "0.000001"},
        {123456.7f, "123457"},  // no scaling at or above 100000
        {99999.4f, "99999.4"}, {0.1f, "0.1"}, {2e9f, "2000000000"},  // beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(c.value), c.text) << c.value;
    // Far beyond any page: still plain digits, never an exponent or garbage.
    EXPECT_EQ(formatFloat(1e30f).find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(formatFloat(std::numeric_limits<float>::infinity()), "0");
    EXPECT_EQ(formatFloat(std::nanf("")), "0");
}

TEST(FormatFloat, CFormsIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // A locale with a decimal comma, when the system has one.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(formatG(0.5), "0.5");
    EXPECT_EQ(formatG(1.0 / 3.0), "0.333333");
    EXPECT_EQ(formatG(1234567.0), "1.23457e+06");
    EXPECT_EQ(formatG(100.0), "100");
    EXPECT_EQ(formatG(0.25, 1), "0.2");
    EXPECT_EQ(formatF(1.5), "1.500000");
    EXPECT_EQ(formatF(-2.25, 1), "-2.2");  // round half to even, as printf
    EXPECT_EQ(formatF(3.0, 0), "3");
    std::setlocale(LC_NUMERIC, saved.c_str());
    (void)comma;
}

TEST(FormatReal, FixedPlacesWithOrWithoutTrailingZeros)
{
    struct Case {
        double value;
        int precision;
        bool trim;
        const char* text;
    };
    const Case cases[] = {
        {1.5, 2, true, "1.5"},
        {2.0, 3, true, "2"},
        {2.0, 3, false, "2.000"},
        {12.0, 0, true, "12"},
        {100.0, 2, true, "100"},  // zeros before the point stay
        {-0.0001, 2, true, "0"},
        {-0.0001, 3, false, "0.000"},  // no negative zero
        {-0.0, 0, false, "0"},
        {-1.25, 1, false, "-1.2"},
        {-0.5, 3, false, "-0.500"},
        {0.1234567, 3, false, "0.123"},
        {7.0, 25, true, "7"},  // precision is held to 17
        {std::nan(""), 2, false, "0.00"},
        {-std::numeric_limits<double>::infinity(), 1, true, "0"},
    };
    QByteArray appended = "x";
    std::string expected = "x";
    for (const Case& c : cases) {
        EXPECT_EQ(formatReal(c.value, c.precision, c.trim), c.text)
            << c.value << ' ' << c.precision;
        appendReal(appended, c.value, c.precision, c.trim);
        expected += c.text;
    }
    EXPECT_EQ(appended.toStdString(), expected);
}
