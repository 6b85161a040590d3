// Words and user-perceived characters of a text, by the Unicode segmentation rules (UAX #29 as
// ICU's break iterators give them, with ICU's dictionaries for Thai, Lao, Khmer, Burmese and
// CJK): the one definition of a word for everything that selects, steps or searches by words.
#pragma once

#include <QStringView>

#include <vector>

#include "pdfcore/textpage.h"

namespace qx::pdfcore {

// The segments of `text` that are words: [first, end) in UTF-16 code units, in text order; a
// segment is a word when it holds a letter, digit, kana or ideograph; each kana or ideograph is a
// word of its own. A number stays one word across "," and "." between its digits ("1,234.50").
std::vector<TextRange> wordSegments(QStringView text);

// The offsets of every word boundary of `text` (those the word segments above and the runs
// between them start and end at), from 0 to text.size().
std::vector<int> wordBoundaries(QStringView text);

// The offsets where the grapheme clusters of `text` start (a base with its marks, a surrogate
// pair, an emoji with its modifier, a flag pair, a ZWJ sequence), then text.size().
std::vector<int> graphemeBoundaries(QStringView text);

// Whether a character can be part of a word, for code that reads one character at a time:
// letters, marks, digits, and the joiners a word keeps inside (ZWJ, ZWNJ).
bool isWordCharacter(char32_t c);

// Whether a character is a strong right-to-left one (bidirectional class R or AL: Hebrew,
// Arabic, Syriac, Thaana, N'Ko, their presentation forms, and the scripts beyond the BMP).
bool isRightToLeftLetter(char32_t c);

}  // namespace qx::pdfcore
