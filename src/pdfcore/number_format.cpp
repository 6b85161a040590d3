#include "pdfcore/number_format.h"

#include <charconv>
#include <cmath>

namespace qx::pdfcore {

std::string formatReal(double value, int precision, bool trimZeros)
{
    if (!std::isfinite(value))
        value = 0;
    precision = std::clamp(precision, 0, 17);
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    std::string s(buf, res.ptr);
    if (trimZeros && s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0" ||
        (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos))
        s.erase(0, 1);
    return s;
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
