/*
 * Writes numbers and byte strings as PDF text, through std::to_chars and integer arithmetic so
 * that the process locale has no effect. One helper fills a stack buffer for both trimmed
 * fixed-point writers, while formatFloat limits its digits by scaling instead. The string writers
 * append to the caller's text and escape or encode one byte at a time.
 */
#include "pdfcore/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace qx::pdfcore {

namespace {

// formatReal's text in `buf` (room for 400 bytes); its length.
size_t writeReal(char* buf, double value, int precision, bool trimZeros)
{
    if (!std::isfinite(value))
        value = 0;
    // The upper bound keeps the text inside the buffer: the largest double has 309 digits, and
    // sign, point and 17 decimals bring it to 328.
    precision = std::clamp(precision, 0, 17);
    char* end = std::to_chars(buf, buf + 400, value, std::chars_format::fixed, precision).ptr;
    // Without the precision test a whole number would lose its own zeros, 100 becoming 1.
    if (trimZeros && precision > 0) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    // Runs after rounding and trimming: -0.001 with precision 2 is -0.00, then -0, and leaves as
    // 0.
    if (buf[0] == '-' && std::all_of(buf + 1, end, [](char c) { return c == '0' || c == '.'; })) {
        std::copy(buf + 1, end, buf);
        --end;
    }
    return size_t(end - buf);
}

}  // namespace

std::string formatReal(double value, int precision, bool trimZeros)
{
    char buf[400];
    return std::string(buf, writeReal(buf, value, precision, trimZeros));
}

void appendReal(QByteArray& out, double value, int precision, bool trimZeros)
{
    char buf[400];
    out.append(buf, qsizetype(writeReal(buf, value, precision, trimZeros)));
}

std::string formatFloat(float value)
{
    if (!std::isfinite(value) || value == 0.0f)
        return "0";
    const bool negative = value < 0;
    const float d = negative ? -value : value;
    // Rounded magnitudes are kept well inside 64 bits; larger values lose their low digits only.
    constexpr float limit = 9.0e18f;
    auto roundScaled = [d](std::int64_t scale) {
        const float v = d * float(scale);
        return v >= limit ? std::int64_t(limit) : std::int64_t(std::lround(double(v)));
    };
    std::int64_t scale = 1;
    std::int64_t scaled = roundScaled(scale);
    // For 27.44772 the rounded values are 27, 274, 2745, 27448 and 274477, so it stops at scale
    // 10000; dividing gives 27, and the remainder 4477 the decimals.
    while (scaled < 100000 && scale < 1000000) {
        scale *= 10;
        scaled = roundScaled(scale);
    }
    if (scaled == 0)
        return "0";
    std::string s = negative ? "-" : "";
    s += std::to_string(scaled / scale);
    std::int64_t fraction = scaled % scale;
    if (fraction == 0)
        return s;
    s += '.';
    // Starting one digit below the scale keeps leading zeros: 0.05 is 50000 at scale 1000000 and
    // yields 0, then 5.
    for (scale /= 10; fraction != 0; scale /= 10) {
        s += char('0' + fraction / scale);
        fraction %= scale;
    }
    return s;
}

namespace {

std::string formatC(double value, std::chars_format format, int precision)
{
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, format, std::clamp(precision, 0, 100));
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

}  // namespace

std::string formatG(double value, int precision)
{
    return formatC(value, std::chars_format::general, precision == 0 ? 1 : precision);
}

std::string formatF(double value, int precision)
{
    return formatC(value, std::chars_format::fixed, precision);
}

void appendLiteralString(std::string& out, const QByteArray& bytes)
{
    out += '(';
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '(':
            out += "\\(";
            break;
        case ')':
            out += "\\)";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // Three octal digits are written even for small values, so that a digit after them is
            // not read as part of the escape: byte 1 before the character 2 gives \0012.
            if (c < 0x20) {
                const char oct[5] = {
                    '\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7)), 0};
                out += oct;
            } else {
                out += ch;
            }
        }
    }
    out += ')';
}

void appendHexString(std::string& out, const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    out += '<';
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    out += '>';
}

}  // namespace qx::pdfcore
