#include "pdfcore/content_words.h"

#include <algorithm>

namespace qx::pdfcore {

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return true;
    default:
        return false;
    }
}

}  // namespace

std::vector<ContentWord> splitContentWords(const QByteArray& text)
{
    std::vector<ContentWord> words;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const char c = text[i];
        if (isWhite(c)) {
            ++i;
            continue;
        }
        if (c == '%') {
            while (i < n && text[i] != '\r' && text[i] != '\n')
                ++i;
            continue;
        }
        const int begin = i;
        if (c == '(') {
            int depth = 0;
            while (i < n) {
                const char d = text[i++];
                if (d == '\\') {
                    ++i;
                } else if (d == '(') {
                    ++depth;
                } else if (d == ')' && --depth == 0) {
                    break;
                }
            }
        } else if (c == '<' && i + 1 < n && text[i + 1] == '<') {
            i += 2;
        } else if (c == '>' && i + 1 < n && text[i + 1] == '>') {
            i += 2;
        } else if (c == '<') {
            while (i < n && text[i] != '>')
                ++i;
            if (i < n)
                ++i;
        } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == ')' || c == '>') {
            ++i;
        } else {
            ++i;  // a "/" belongs to its name
            while (i < n && !isWhite(text[i]) && !isDelimiter(text[i]))
                ++i;
        }
        i = std::min(i, n);
        words.push_back({text.mid(begin, i - begin), begin, i});
    }
    return words;
}

QByteArray encodePdfName(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 128 || b <= 32 || b == '#' || isDelimiter(char(b))) {
            out += '#';
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += char(b);
        }
    }
    return out;
}

QByteArray decodePdfName(const QByteArray& text)
{
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                    : -1;
    };
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '#' && i + 2 < text.size()) {
            const int hi = digit(text[i + 1]);
            const int lo = digit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace qx::pdfcore
