// qx_bench_stamp FILE: stamps every page of FILE as the virtual printer does after a job: a text
// watermark turned 45 degrees, then a header on the left, in the centre (with the page number)
// and on the right, and writes the result to memory. Prints the time of each step and of the
// save. Compare with `qpdf --overlay STAMP -- FILE out.pdf` of a one-page stamp file.
#include "../bench_help.h"
#include "bench_clock.h"

#include "fxc_printcore/fxc_headfoot.h"
#include "fxc_printcore/fxc_page_format.h"

#include "pdfcore/save.h"

#include <QGuiApplication>
#include <QString>

#include <cstdio>

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(qx_bench_stamp FILE: stamps every page of FILE as the virtual printer does after a job: a text
watermark turned 45 degrees, then a header on the left, in the centre (with the page number)
and on the right, and writes the result to memory. Prints the time of each step and of the
save. Compare with `qpdf --overlay STAMP -- FILE out.pdf` of a one-page stamp file.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    if (argc < 2) {
        std::fprintf(stderr, "usage: qx_bench_stamp FILE\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    auto opened = qx::pdfcore::Document::open(QString::fromLocal8Bit(argv[1]));
    if (!opened.ok()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const qx::pdfcore::Document& doc = opened.document;
    const int pages = qx::bench::countPages(doc);
    if (pages < 0)
        return 1;
    auto start = qx::bench::Clock::now();
    qx::fxc::CPF_Watermark watermark(doc);
    qx::fxc::CPF_WatermarkSettings& s = watermark.Settings();
    s.fontName = "DejaVu Sans";
    s.fontSize = 48;
    s.text = "DRAFT";
    s.rotation = 45;
    s.opacity = 0.4f;
    s.alignment = {1, 0, 0, 0, 2};
    s.pageRange = {-1, -1, 1, 1};
    watermark.ApplyToDocument();
    const double watermarkMs = qx::bench::msSince(start);
    start = qx::bench::Clock::now();
    qx::fxc::CPF_HeadFootSettings h;
    h.fontName = QStringLiteral("DejaVu Sans");
    h.left = h.right = h.top = h.bottom = 10;
    h.texts[0] = QStringLiteral("Quarterly report");
    h.texts[1] = QStringLiteral("<<page 1>>");
    h.texts[2] = QStringLiteral("<<mm/dd/yyyy>>");
    qx::fxc::StampHeadersAndFooters(doc, h);
    const double headersMs = qx::bench::msSince(start);
    start = qx::bench::Clock::now();
    const QByteArray bytes = qx::pdfcore::saveToMemory(doc);
    const double saveMs = qx::bench::msSince(start);
    std::printf("%d pages: watermark %.1f ms, headers %.1f ms, save %.1f ms (%lld bytes), "
                "cpu %.1f ms\n",
        pages, watermarkMs, headersMs, saveMs, static_cast<long long>(bytes.size()),
        qx::bench::cpuMs());
    return 0;
}
