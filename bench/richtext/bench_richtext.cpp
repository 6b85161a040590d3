// Lays out a 2000-word text of 40 paragraphs in a 400-point plate, then inserts one word into
// a paragraph and lays out only that paragraph again. Prints the median times of both and their
// ratio; the targets are a full layout under 5 ms and a partial one at least 20 times faster.
// Then types 1000 characters one by one into the middle of a 5000-character wrapped rich-text
// edit and prints the median keystroke (insert, partial relayout, refresh, caret); the target is
// under 1 ms. Exits 1 when a target is missed.
// Usage: qx_bench_richtext [rounds]
#include "../bench_help.h"
#include "richtext/edit.h"
#include "richtext/variable_text.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Proportional widths in the manner of a sans-serif face, no font map.
class BenchProvider : public IFX_VariableText_Provider {
public:
    int GetCharWidth(int, char16_t c, int, int*) override
    {
        switch (c) {
        case u' ':
            return 318;
        case u'i':
        case u'l':
        case u'j':
        case u't':
        case u'f':
            return 300;
        case u'm':
        case u'w':
            return 900;
        default:
            return c >= u'A' && c <= u'Z' ? 700 : 600;
        }
    }
    int GetStyleWidth(int, char16_t) override { return 0; }
    int GetTypeAscent(int) override { return 928; }
    int GetTypeDescent(int) override { return -236; }
    int GetWordFontIndex(char16_t, int font, int, int, int, int) override { return font; }
    int IsLatinWord(char16_t) override { return 1; }
    int GetFontWritingMode(int) override { return 0; }
    int GetDefaultFontIndex() override { return 0; }
    void SetDefaultFontIndex(int) override {}
    IFX_Edit_FontMap* GetFontMap() override { return nullptr; }
};

QString makeText(int paragraphs, int wordsPerParagraph)
{
    static const char* const words[] = {"the", "layout", "of", "variable", "text", "breaks",
        "lines", "at", "spaces", "and", "punctuation", "while", "hyphenated", "words", "stay",
        "together", "in", "every", "paragraph", "plate"};
    unsigned seed = 12345;
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            text += u'\n';
        for (int w = 0; w < wordsPerParagraph; ++w) {
            seed = seed * 1103515245u + 12345u;
            if (w > 0)
                text += u' ';
            text += QString::fromLatin1(words[(seed >> 16) % std::size(words)]);
        }
        text += u'.';
    }
    return text;
}

// Takes the edit's reports and drops them, as a widget that repaints later would.
class NullNotify : public IFX_Edit_Notify {
public:
    void OnSetScrollInfoX(float, float, float, float, float, float) override {}
    void OnSetScrollInfoY(float, float, float, float, float, float) override {}
    void OnSetScrollPosX(float) override {}
    void OnSetScrollPosY(float) override {}
    void OnSetCaret(
        bool, const CFX_FloatPoint&, const CFX_FloatPoint&, const CFVT_WordPlace&) override
    {}
    void OnCaretChange(const CFVT_SectionProps&, const CFVT_WordProps&) override {}
    void OnContentChange(const CFX_FloatRect&) override {}
    void OnInvalidateRect(const CFX_FloatRect* rect) override { rects += rect ? 1 : 0; }
    int rects = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Lays out a 2000-word text of 40 paragraphs in a 400-point plate, then inserts one word into
a paragraph and lays out only that paragraph again. Prints the median times of both and their
ratio; the targets are a full layout under 5 ms and a partial one at least 20 times faster.
Then types 1000 characters one by one into the middle of a 5000-character wrapped rich-text
edit and prints the median keystroke (insert, partial relayout, refresh, caret); the target is
under 1 ms. Exits 1 when a target is missed.
Usage: qx_bench_richtext [rounds]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    const int rounds = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 51;
    constexpr int kParagraphs = 40;
    constexpr int kWords = 50;
    constexpr int kSection = kParagraphs / 2;

    BenchProvider provider;
    CFX_VariableText vt;
    vt.SetProvider(&provider);
    vt.SetPlateRect(VT_Rect(0, 400, 0, 100000), 0);
    vt.SetFontSize(12);
    vt.SetMultiLine(true);
    vt.SetAutoReturn(true);
    vt.GetIterator();
    vt.Initialize();
    vt.SetText(makeText(kParagraphs, kWords), 1, nullptr, nullptr, 0);

    std::vector<double> full, part;
    int lines = 0, chars = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t = std::chrono::steady_clock::now();
        vt.RearrangeAll();
        full.push_back(msSince(t));

        // One word typed in the middle of a paragraph, then that paragraph laid out again.
        CFX_Section* sec = vt.GetSection(kSection);
        CFVT_WordPlace at(kSection, 0, sec->m_WordArray.GetSize() / 2);
        vt.UpdateWordPlace(at);
        CFVT_WordPlace end = vt.InsertText(at, QStringLiteral("word "), 1, nullptr, nullptr, 0);
        t = std::chrono::steady_clock::now();
        vt.RearrangePart(CFVT_WordRange(
            vt.GetSectionBeginPlace(at), CFVT_WordPlace(kSection, 0, end.nWordIndex)));
        part.push_back(msSince(t));
        // Take the word out again so every round starts from the same text.
        vt.DeleteWords(CFVT_WordRange(at, end));
    }
    for (int s = 0; s < vt.GetSectionCount(); ++s) {
        lines += vt.GetSection(s)->m_LineArray.GetTotal();
        chars += vt.GetSection(s)->m_WordArray.GetSize();
    }

    const double fullMs = median(full);
    const double partMs = median(part);
    const double ratio = partMs > 0 ? fullMs / partMs : 0;
    std::printf("text: %d paragraphs, %d words, %d characters, %d lines in a 400-point plate\n",
        vt.GetSectionCount(), kParagraphs * kWords, chars, lines);
    std::printf("full layout:    %.3f ms (median of %d; target < 5 ms)\n", fullMs, rounds);
    std::printf("partial layout: %.3f ms (one section after a one-word insert)\n", partMs);
    std::printf("ratio: %.1fx (target >= 20x)\n", ratio);

    // Typing into a rich-text edit: 5000 characters in 10 wrapped paragraphs, caret in the middle.
    BenchProvider editProvider;
    NullNotify notify;
    IFX_Edit* edit = IFX_Edit::CreateEdit();
    edit->SetVTProvider(&editProvider);
    edit->SetPlateRect(VT_Rect(0, 400, 0, 300), false, 0);
    edit->SetFontSize(12, false);
    edit->SetMultiLine(true, false);
    edit->SetAutoReturn(true, false);
    edit->SetAutoScroll(true, false);
    edit->SetRichText(true, false);
    edit->SetNotify(&notify);
    edit->GetIterator();
    edit->Initialize();
    CFVT_WordProps props;
    props.fFontSize = 12;
    edit->SetText(makeText(10, 80).left(5000), 1, nullptr, &props, 0);
    edit->SetCaret(edit->GetTotalWords() / 2);
    std::vector<double> keys;
    const QString typed = QStringLiteral("typing in the middle ");
    for (int i = 0; i < 1000; ++i) {
        const auto t = std::chrono::steady_clock::now();
        edit->InsertWord(typed[i % typed.size()].unicode(), 1, &props, true, 1, 0);
        keys.push_back(msSince(t));
    }
    const double keyMs = median(keys);
    std::printf("keystroke:      %.3f ms (median of 1000 into %d characters; target < 1 ms)\n",
        keyMs, edit->GetTotalWords() - 1000);
    IFX_Edit::DeleteEdit(edit);

    const bool ok = fullMs < 5.0 && ratio >= 20.0 && keyMs < 1.0;
    std::printf("%s\n", ok ? "targets met" : "targets missed");
    return ok ? 0 : 1;
}
