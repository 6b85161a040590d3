#include "pdfcore/words.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace qx::pdfcore {

namespace {

enum class Kind { Word, Character };

// A clone of one iterator made once per kind: ICU iterators are not thread-safe, clones are
// cheap next to building one from the rules.
std::unique_ptr<icu::BreakIterator> iterator(Kind kind)
{
    static std::once_flag once;
    static std::unique_ptr<icu::BreakIterator> word;
    static std::unique_ptr<icu::BreakIterator> character;
    static std::mutex cloning;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        word.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            word.reset();
        status = U_ZERO_ERROR;
        character.reset(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            character.reset();
    });
    const std::lock_guard lock(cloning);
    const auto& source = kind == Kind::Word ? word : character;
    return source ? std::unique_ptr<icu::BreakIterator>(source->clone()) : nullptr;
}

// Points `it` at `text` without copying it; false when ICU refuses.
bool attach(icu::BreakIterator& it, QStringView text, UText*& ut)
{
    UErrorCode status = U_ZERO_ERROR;
    ut = utext_openUChars(
        nullptr, reinterpret_cast<const UChar*>(text.utf16()), int64_t(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    it.setText(ut, status);
    return U_SUCCESS(status);
}

}  // namespace

namespace {

struct Segment {
    TextRange range;
    bool word = false;
};

// Every segment of `text` between two word boundaries, in order; kana and ideograph runs split
// into their grapheme clusters.
std::vector<Segment> segments(QStringView text)
{
    std::vector<Segment> out;
    if (text.isEmpty())
        return out;
    auto it = iterator(Kind::Word);
    UText* ut = nullptr;
    if (!it || !attach(*it, text, ut)) {
        utext_close(ut);
        return {{{0, int(text.size())}, false}};
    }
    bool ideographic = false;
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        const int32_t status = it->getRuleStatus();
        const bool kanaOrIdeo = status >= UBRK_WORD_KANA && status < UBRK_WORD_IDEO_LIMIT;
        ideographic = ideographic || kanaOrIdeo;
        out.push_back({{int(start), int(end - start)}, status >= UBRK_WORD_NONE_LIMIT});
        if (kanaOrIdeo)
            out.back().range.count = -out.back().range.count;  // marked for splitting
    }
    utext_close(ut);
    if (!ideographic)
        return out;
    // Each kana or ideograph (with its marks) is a word of its own.
    const std::vector<int> clusters = graphemeBoundaries(text);
    std::vector<Segment> split;
    split.reserve(out.size());
    for (const Segment& s : out) {
        if (s.range.count >= 0) {
            split.push_back(s);
            continue;
        }
        const int first = s.range.first;
        const int end = first - s.range.count;
        auto k = std::lower_bound(clusters.begin(), clusters.end(), first);
        for (; k + 1 < clusters.end() && *k < end; ++k)
            split.push_back({{*k, std::min(*(k + 1), end) - *k}, true});
    }
    return split;
}

}  // namespace

std::vector<TextRange> wordSegments(QStringView text)
{
    std::vector<TextRange> out;
    for (const Segment& s : segments(text))
        if (s.word)
            out.push_back(s.range);
    return out;
}

std::vector<int> wordBoundaries(QStringView text)
{
    std::vector<int> out {0};
    for (const Segment& s : segments(text))
        out.push_back(s.range.end());
    return out;
}

std::vector<int> graphemeBoundaries(QStringView text)
{
    std::vector<int> out;
    auto it = iterator(Kind::Character);
    UText* ut = nullptr;
    if (!text.isEmpty() && it && attach(*it, text, ut)) {
        for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
            out.push_back(int(b));
    } else {
        // Code points, without ICU.
        for (qsizetype i = 0; i < text.size(); ++i) {
            out.push_back(int(i));
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        out.push_back(int(text.size()));
    }
    utext_close(ut);
    return out;
}

bool isWordCharacter(char32_t c)
{
    if (c == 0x200C || c == 0x200D)
        return true;
    const int32_t mask = U_GET_GC_MASK(UChar32(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_PC_MASK)) != 0;
}

bool isRightToLeftLetter(char32_t c)
{
    const UCharDirection d = u_charDirection(UChar32(c));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

}  // namespace qx::pdfcore
