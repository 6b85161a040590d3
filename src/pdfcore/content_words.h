// A word lexer for short pieces of content-stream syntax (default-appearance strings) and the
// PDF name writer.
#pragma once

#include <QByteArray>

#include <vector>

namespace qx::pdfcore {

// One word of content-stream text: a number, a name (with its "/"), an operator, a string or
// one bracket. `begin` and `end` are byte offsets into the text ([begin, end)).
struct ContentWord {
    QByteArray text;
    int begin = 0;
    int end = 0;
};

// The words of `text` in order. White space separates words; "/" starts a name, "(" a literal
// string (with nesting and escapes) and "<" a hex string, "[", "]", "{" and "}" are words of their
// own, "%" starts a comment to the end of the line. Name words keep their "#XX" escapes.
std::vector<ContentWord> splitContentWords(const QByteArray& text);

// `bytes` written as the characters of a PDF name (without the "/"): bytes of 128 and above,
// control bytes, white space, "#" and the delimiters become "#" and two upper-case hex digits.
QByteArray encodePdfName(const QByteArray& bytes);
// The bytes of PDF name characters: "#" and two hex digits become that byte; any other "#"
// stays as it is.
QByteArray decodePdfName(const QByteArray& text);

}  // namespace qx::pdfcore
