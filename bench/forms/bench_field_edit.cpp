// Types a letter into a multiline, spell-checked text field and paints it, for values of 100
// bytes, 4 KB (a plate full of lines) and 1 MB (one paragraph, wrapped). Prints the median
// keystroke and paint of each and the ratios of the 1 MB field to the others; the target is the
// 1 MB field within 2x of the 100-byte one. A paint costs by the glyphs on screen, so the ratio
// to the full plate shows what the length itself costs. Exits 1 when the target is missed.
// Usage: qx_bench_field_edit [rounds]
#include "../../tests/widgets/program_font_map.h"
#include "../bench_help.h"
#include "widgets/edit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class AllKnown : public IPWL_SpellCheck {
public:
    int CheckWord(const QByteArray& word) override { return word != "helo"; }
    void SuggestWords(const QByteArray&, std::vector<QByteArray>&) override {}
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median keystroke and paint, in ms, of a field holding `size` characters.
std::pair<double, double> measure(int size, int rounds)
{
    qx::widgets::test::ProgramMap map;
    AllKnown speller;
    QString text;
    while (text.size() < size)
        text += QStringLiteral("the quick helo brown fox jumps ");
    text.truncate(size);
    PWL_CREATEPARAM cp;
    cp.rcRectWnd = {0, 0, 300, 200};
    cp.dwFlags = PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PES_MULTILINE | PES_AUTORETURN |
        PES_SPELLCHECK | PWL_STYLE_VSCROLL;
    cp.pSpellCheck = &speller;
    cp.fFontSize = 10;
    CPWL_Edit edit;
    edit.Create(cp);
    edit.GetEdit()->SetFontMap(&map, 0);
    edit.GetEdit()->Initialize();
    edit.SetText(text);
    edit.GetEdit()->SetCaret(0);
    QImage image(300, 200, QImage::Format_ARGB32);
    const PWL_Matrix flip {1, 0, 0, -1, 0, 200};
    std::vector<double> keys, paints;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        edit.OnChar('x');
        keys.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        image.fill(Qt::white);
        start = Clock::now();
        {
            QPainter painter(&image);
            qx::platform::RenderDevice device(&painter);
            edit.DrawAppearance(&device, &flip);
        }
        paints.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    edit.Destroy();
    return {median(keys), median(paints)};
}

}  // namespace

constexpr const char* kBenchUsage =
    "Usage: qx_bench_field_edit [rounds]\n"
    "Types a letter into a multiline, spell-checked text field and paints it, for values of 100\n"
    "bytes, 4 KB and 1 MB; prints the median keystroke and paint of each and the ratios of the\n"
    "1 MB field to the others (target: within 2x of the 100-byte one; exits 1 when missed).\n";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    measure(100, 2);  // loads and hints the font once
    const auto [shortKey, shortPaint] = measure(100, rounds);
    const auto [fullKey, fullPaint] = measure(4096, rounds);
    const auto [longKey, longPaint] = measure(1 << 20, rounds);
    const double ratio = (longKey + longPaint) / std::max(0.001, shortKey + shortPaint);
    const double fullRatio = (longKey + longPaint) / std::max(0.001, fullKey + fullPaint);
    std::printf("100 B field: keystroke %.2f ms  paint %.2f ms\n", shortKey, shortPaint);
    std::printf("4 KB field:  keystroke %.2f ms  paint %.2f ms\n", fullKey, fullPaint);
    std::printf("1 MB field:  keystroke %.2f ms  paint %.2f ms\n", longKey, longPaint);
    std::printf(
        "1 MB against 100 B %.2f (target within 2x), against 4 KB %.2f\n", ratio, fullRatio);
    return ratio <= 2 ? 0 : 1;
}
