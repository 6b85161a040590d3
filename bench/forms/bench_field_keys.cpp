// Letters typed into a multiline form field in the running program's window, each a real key
// event to the page window timed until the program has handled it and painted what it changed
// (the form filler, the field's edit, its text layout, its repaint), then one Tab out of the
// field that commits the value. Fields of 100 bytes and of 1 MB (one paragraph, wrapped), the
// letters typed at the start of the value; a first letter is not timed. Prints the median and
// min-max keystroke of each field, its Tab out and the 1 MB field's ratios against the 100-byte
// one. The ratios are printed, not judged; exits 2 when a field did not take every letter.
//
//   qx_bench_field_keys [--keys N] [--size BYTES]

#include "../bench_help.h"
#include "pdf_objects.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qx::test::ProgramFixture;

// From the event until the program has handled what it posted and finished drawing.
double timed(ProgramFixture& program, const std::function<void()>& act)
{
    const Clock::time_point start = Clock::now();
    act();
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string phrases(int size)
{
    std::string text;
    for (int n = 1; int(text.size()) < size; ++n)
        text +=
            "Sentence " + std::to_string(n) + " tells of the quick brown fox and the lazy dog. ";
    text.resize(size_t(size));
    return text;
}

// A page with the multiline field "story" holding `value` and a short field "after" below it,
// without appearance streams.
QByteArray storyForm(const std::string& value)
{
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] /DA (/Helv 0 Tf 0 g)"
        " /DR << /Font << /Helv 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /Ff 4096 /T (story) /V (" + value +
            ") /Rect [20 200 280 380] /DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 0] /BG [1 1 1] >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (after) /V () /Rect [20 160 280 "
        "180] /DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 0] /BG [1 1 1] >> >>",
    });
}

struct Times {
    std::vector<double> keys;
    double tabOut = 0;
    bool ok = false;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

Times measure(int size, int keys)
{
    Times out;
    ProgramFixture program;
    const QString path = program.Folder() + QStringLiteral("/story.pdf");
    const std::string value = phrases(size);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(storyForm(value)) <= 0)
            return out;
    }
    if (!program.Start() || !program.MainFrame()) {
        std::fprintf(stderr, "cannot start the program\n");
        return out;
    }
    CMainFrame* frame = program.MainFrame();
    frame->setGeometry(QRect(0, 0, 1280, 900));
    frame->show();
    frame->activateWindow();
    if (!QTest::qWaitForWindowExposed(frame) || !program.Open(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return out;
    }
    program.WaitForRendering();
    // Into the field at its first line, then the caret to the start of the value.
    program.Click(program.ClientPoint(0, 60, 370));
    program.Key(Qt::Key_Home, Qt::ControlModifier);
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    QWindow* handle = program.PageWindow()->window()->windowHandle();
    for (int i = -1; i < keys; ++i) {
        const double ms = timed(program, [&] { QTest::keyClick(handle, 'a'); });
        if (i >= 0)
            out.keys.push_back(ms);
    }
    out.tabOut = timed(program, [&] { QTest::keyClick(handle, Qt::Key_Tab); });
    IPDE_PEDocument* doc = program.Host() ? program.Host()->GetActiveDocument() : nullptr;
    const QString typed = doc && doc->GetPDFDocument()
        ? qx::pdfcore::catalog(*doc->GetPDFDocument())
              .get("AcroForm")
              .get("Fields")
              .at(0)
              .get("V")
              .toText()
        : QString();
    out.ok = typed.size() == qsizetype(value.size()) + keys + 1 &&
        typed.startsWith(QString(keys + 1, QLatin1Char('a')) + QStringLiteral("Sentence 1 "));
    if (!out.ok)
        std::fprintf(stderr, "the %d-byte field holds %lld characters: %s...\n", size,
            (long long)typed.size(), qPrintable(typed.left(40)));
    // Closed without saving.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    program.Stop();
    return out;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Letters typed into a multiline form field in the running program's window, each a real
key event to the page window timed until the program has handled it and painted what it changed
(the form filler, the field's edit, its text layout, its repaint), then one Tab out of the field
that commits the value. Fields of 100 bytes and of 1 MB (one paragraph, wrapped), the letters
typed at the start of the value; a first letter is not timed. Prints the median and min-max
keystroke of each field, its Tab out and the 1 MB field's ratios against the 100-byte one. The
ratios are printed, not judged; exits 2 when a field did not take every letter.

  qx_bench_field_keys [--keys N] [--size BYTES]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    int keys = 15;
    int size = 1 << 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--keys"))
            keys = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--size"))
            size = std::max(100, std::atoi(argv[++i]));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    const Times small = measure(100, keys);
    const Times large = measure(size, keys);
    auto row = [](int bytes, const Times& t) {
        std::vector<double> v = t.keys;
        std::sort(v.begin(), v.end());
        std::printf("%8d B field: keystroke median %8.2f ms (%.2f-%.2f)  Tab out %8.2f ms\n", bytes,
            median(v), v.empty() ? 0 : v.front(), v.empty() ? 0 : v.back(), t.tabOut);
    };
    row(100, small);
    row(size, large);
    // Times under 0.05 ms count as 0.05 ms: below that the clock and the machine's noise rule.
    auto ratio = [](double a, double b) { return std::max(a, 0.05) / std::max(b, 0.05); };
    std::printf("%d B against 100 B: keystroke %.2f, Tab out %.2f\n", size,
        ratio(median(large.keys), median(small.keys)), ratio(large.tabOut, small.tabOut));
    return small.ok && large.ok ? 0 : 2;
}
