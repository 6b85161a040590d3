// Types a letter into a multiline, spell-checked text field, paints it and tabs out of it, for
// values of 100 bytes, of just enough lines to fill the plate, and of 1 MB (one paragraph,
// wrapped). Prints the median keystroke, paint and Tab out of each, and the 1 MB field's ratios.
// Targets: the 1 MB field's keystroke and Tab out within 2x of the 100-byte one's, and its paint
// within 2x of the full plate's (a paint costs by the glyphs on screen: 100 bytes show a tenth
// of them, so that ratio is printed, not judged). Exits 1 when a target is missed. The slowest
// keystroke is printed too: a keystroke that moves a line break moves the breaks after it until
// they meet the old ones, and in this repeated text they never do, so now and then one lays the
// paragraph out again.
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

// The edit with its focus handlers open to the bench (no window system hands focus here).
class FocusableEdit : public CPWL_Edit {
public:
    using CPWL_Edit::OnKillFocus;
    using CPWL_Edit::OnSetFocus;
};

struct Field {
    qx::widgets::test::ProgramMap map;
    AllKnown speller;
    FocusableEdit edit;

    explicit Field(const QString& text)
    {
        PWL_CREATEPARAM cp;
        cp.rcRectWnd = {0, 0, 300, 200};
        cp.dwFlags = PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PES_MULTILINE | PES_AUTORETURN |
            PES_SPELLCHECK | PES_AUTOSCROLL | PWL_STYLE_VSCROLL;
        cp.pSpellCheck = &speller;
        cp.fFontSize = 10;
        edit.Create(cp);
        edit.GetEdit()->SetFontMap(&map, 0);
        edit.GetEdit()->Initialize();
        edit.SetText(text);
        edit.GetEdit()->SetCaret(0);
    }
    ~Field() { edit.Destroy(); }
    bool overflows() { return edit.GetContentRect().height() > edit.GetClientRect().height(); }
};

QString phrases(int size)
{
    QString text;
    while (text.size() < size)
        text += QStringLiteral("the quick helo brown fox jumps ");
    text.truncate(size);
    return text;
}

// The fewest phrases that fill the plate.
int plateFull()
{
    int size = 31;
    while (!Field(phrases(size)).overflows())
        size += 31;
    return size;
}

struct Times {
    double key;
    double paint;
    double tabOut;
    double slowestKey;
};

template <typename F> double timed(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median keystroke, paint and Tab out, in ms, of a field holding `size` characters.
Times measure(int size, int rounds)
{
    Field field(phrases(size));
    FocusableEdit& edit = field.edit;
    QImage image(300, 200, QImage::Format_ARGB32);
    const PWL_Matrix flip {1, 0, 0, -1, 0, 200};
    std::vector<double> keys, paints, tabs;
    for (int i = 0; i < rounds; ++i) {
        edit.OnSetFocus();
        keys.push_back(timed([&] { edit.OnChar('x'); }));
        image.fill(Qt::white);
        paints.push_back(timed([&] {
            QPainter painter(&image);
            qx::platform::RenderDevice device(&painter);
            edit.DrawAppearance(&device, &flip);
        }));
        tabs.push_back(timed([&] { edit.OnKillFocus(); }));
    }
    return {
        median(keys), median(paints), median(tabs), *std::max_element(keys.begin(), keys.end())};
}

}  // namespace

constexpr const char* kBenchUsage =
    "Usage: qx_bench_field_edit [rounds]\n"
    "Types a letter into a multiline, spell-checked text field, paints it and tabs out of it,\n"
    "for values of 100 bytes, of a plate full of lines and of 1 MB; prints the median of each\n"
    "and the 1 MB field's ratios (targets: keystroke and Tab out within 2x of the 100-byte\n"
    "field, paint within 2x of the full plate; exits 1 when one is missed), and the slowest\n"
    "keystroke of each.\n";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    measure(100, 2);  // loads the font and its outlines once
    const int full = plateFull();
    const Times small = measure(100, rounds);
    const Times plate = measure(full, rounds);
    const Times large = measure(1 << 20, rounds);
    // Times under 0.05 ms count as 0.05 ms: below that the clock and the machine's noise rule.
    auto ratio = [](double a, double b) { return std::max(a, 0.05) / std::max(b, 0.05); };
    auto row = [](const char* name, const Times& t) {
        std::printf("%-22s keystroke %6.2f ms  paint %6.2f ms  Tab out %6.2f ms  slowest keystroke "
                    "%6.2f ms\n",
            name, t.key, t.paint, t.tabOut, t.slowestKey);
    };
    row("100 B field:", small);
    const QByteArray fullName = QStringLiteral("full plate (%1 B):").arg(full).toUtf8();
    row(fullName.constData(), plate);
    row("1 MB field:", large);
    const double key = ratio(large.key, small.key);
    const double paint = ratio(large.paint, plate.paint);
    const double tab = ratio(large.tabOut, small.tabOut);
    std::printf(
        "1 MB against 100 B: keystroke %.2f, Tab out %.2f (targets within 2x); paint %.2f\n", key,
        tab, ratio(large.paint, small.paint));
    std::printf("1 MB against the full plate: paint %.2f (target within 2x)\n", paint);
    return key <= 2 && paint <= 2 && tab <= 2 ? 0 : 1;
}
