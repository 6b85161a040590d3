// qx_bench_printer FILE|--text|--long|--qt-page|--masked-page|--office|--office-long|--cairo|
// --cairo-gradients|--impress|--photo [--gdipunt 0|1] [--keep PATH] [--alone] [--strace] [--runs N]: prints FILE (a PDF)
// through the virtual printer without cupsd: the CUPS backend `quorixpdf` run on the file as the
// current user, the driver writing into a private folder. Prints the job's time and the size of
// the written PDF, then (without --alone) the time of `gs -sDEVICE=pdfwrite` and `mutool
// convert` on the same file for comparison (target: within Ghostscript's time and 1.5 times its
// size). With --keep the written PDF is copied to PATH; with --runs each program runs N times
// and the median time is shown.
// --text prints a generated job of 200 pages of text in embedded TrueType, Type 1, CFF, CJK and
// Type 3 fonts (the fonts subset and embedded by the driver); --long the same job of 500 pages
// (target: within Ghostscript's time, whole processes).
// --qt-page prints the page a Qt program makes with QPdfWriter of a gradient ending translucent
// under 50 crossing lines, its soft mask written again for every line (target: within
// Ghostscript's time).
// --office prints a page LibreOffice makes (soffice --convert-to pdf) of text in four fonts with
// Chinese, Japanese and Korean words; --office-long 500 such pages whose CJK words change from
// line to line (thousands of characters, each checked against the double-byte code pages); a
// page GTK programs print is cairo's, --cairo prints one that pango-view makes (target: within
// Ghostscript's time).
// --masked-page prints a page of 50 crossing lines under a luminosity soft mask (a grey
// gradient) left set for every line, which the printer writes as soft masks (target: within
// Ghostscript's time).
// --cairo-gradients prints cairo's page of gradients with alpha (linear and radial, padded,
// reflected, repeated) and a group at half opacity; --impress a LibreOffice Impress slide of a
// gradient under a transparency gradient and a translucent rectangle (target: within
// Ghostscript's time).
// --strace counts the backend's openat and mmap calls (strace -c -f).
// --photo makes a 12-megapixel colour JPEG and times it as the queue prints it (the queue's JPEG
// filter with the queue's PPD, its PDF filter, then the backend) against img2pdf followed by the
// backend, whole processes on both sides (target: within 2 times).
#include "../bench_help.h"
#include "bench_clock.h"
#include "gradient_jobs.h"
#include "qt_gradient_page.h"
#include "text_job.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "platform/settings_store.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The wall time of a program run in ms; -1 when it did not run or failed.
double timed(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = qx::bench::Clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    return qx::bench::msSince(start);
}

// The median wall time of `runs` runs; -1 when one failed. `before` runs ahead of each.
double median(int runs, const QString& program, const QStringList& arguments,
    const std::function<void()>& before = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        const double t = timed(program, arguments);
        if (t < 0)
            return -1;
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    return times.empty() ? -1 : times[times.size() / 2];
}

// A LibreOffice text document of `pages` pages, 14 lines each in four fonts, every third line
// with Chinese, Japanese and Korean words (changing from line to line when `varied`), converted
// by soffice to PDF in `folder`; the PDF's path, empty when soffice cannot make it.
QString officeJob(const QString& folder, int pages, bool varied)
{
    const char* fonts[] = {
        "DejaVu Serif", "Liberation Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei"};
    QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
                       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                       "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                       "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                       "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                       "office:version=\"1.2\" "
                       "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
                       "<office:font-face-decls>");
    for (const char* f : fonts)
        text += QStringLiteral("<style:font-face style:name=\"%1\" svg:font-family=\"'%1'\"/>")
                    .arg(QLatin1String(f));
    text += QStringLiteral("</office:font-face-decls><office:automatic-styles>");
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral(
            "<style:style style:name=\"P%1\" style:family=\"paragraph\"><style:text-properties "
            "style:font-name=\"%2\" fo:font-size=\"11pt\" "
            "style:font-name-asian=\"WenQuanYi Micro Hei\"/></style:style>")
                    .arg(i)
                    .arg(QLatin1String(fonts[i]));
    text += QStringLiteral(
        "<style:style style:name=\"B\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:break-before=\"page\"/></style:style></office:automatic-styles>"
        "<office:body><office:text>\n");
    int n = 0;
    for (int p = 0; p < pages; ++p) {
        text += QStringLiteral("<text:p text:style-name=\"B\">Page %1</text:p>\n").arg(p + 1);
        for (int l = 0; l < 14; ++l) {
            QString line = QStringLiteral(
                "Line %1 of page %2: the quick brown fox jumps over the lazy dog, again.")
                               .arg(l)
                               .arg(p + 1);
            if (l % 3 == 0) {
                line += QLatin1Char(' ');
                const int k = varied ? n++ : 0;
                for (int i = 0; i < 20; ++i)
                    line += QChar(char16_t(0x4E00 + (k * 40 + i) % 20000));
                line += QLatin1Char(' ');
                for (int i = 0; i < 8; ++i)
                    line += QChar(char16_t(0xAC00 + (k * 13 + i) % 11000));
                line += QLatin1Char(' ');
                for (int i = 0; i < 6; ++i)
                    line += QChar(char16_t(0x3042 + (k + i) % 80));
            }
            text += QStringLiteral("<text:p text:style-name=\"P%1\">%2</text:p>\n")
                        .arg(l % 4)
                        .arg(line);
        }
    }
    text += QStringLiteral("</office:text></office:body></office:document>\n");
    const QString source = folder + QStringLiteral("/office.fodt");
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return {};
    file.close();
    if (timed(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + folder +
                    QStringLiteral("/office-profile"),
                QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                QStringLiteral("--outdir"), folder, source}) < 0)
        return {};
    const QString pdf = folder + QStringLiteral("/office.pdf");
    return QFile::exists(pdf) ? pdf : QString();
}

// A page as GTK programs print it (cairo's PDF): pango-view's of text in two fonts and CJK words.
QString cairoJob(const QString& folder)
{
    const QString source = folder + QStringLiteral("/cairo.txt");
    QFile file(source);
    QString text;
    for (int l = 0; l < 40; ++l)
        text += QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog. %2\n")
                    .arg(l)
                    .arg(l % 3 == 0 ? QStringLiteral("日本語の文章と中文句子，한국어 문장")
                                    : QString());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return {};
    file.close();
    const QString pdf = folder + QStringLiteral("/cairo.pdf");
    if (timed(QStringLiteral("pango-view"),
            {QStringLiteral("-q"), QStringLiteral("--font=DejaVu Serif 11"),
                QStringLiteral("--output=") + pdf, source}) < 0)
        return {};
    return QFile::exists(pdf) ? pdf : QString();
}

// A 600 x 600 point page: red, then 50 crossing lines under a luminosity soft mask of a grey
// gradient, set once for them all.
QByteArray maskedPage()
{
    QByteArray lines = "1 0 0 rg 0 0 600 600 re f /G1 gs 0 0.4 0 RG 3 w\n";
    for (int i = 0; i < 50; ++i)
        lines += QByteArray::number(20 + i * 11) + " 20 m " + QByteArray::number(580 - i * 11) +
            " 580 l S\n";
    const QByteArray mask = "/Sh1 sh";
    const QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R /Resources << "
        "/ExtGState << /G1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(lines.size()) + " >>\nstream\n" + lines + "\nendstream",
        "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R /BC [0] >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 600 600] /Group << /S /Transparency /CS "
        "/DeviceGray >> /Resources << /Shading << /Sh1 7 0 R >> >> /Length " +
            QByteArray::number(mask.size()) + " >>\nstream\n" + mask + "\nendstream",
        "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 600 600] /Function << "
        "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /Extend [true true] >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The output of scripts/install-printer.sh with `option` (--ppd, --filter) written to `path`.
bool writeInstallPart(const QString& option, const QString& path)
{
    QProcess process;
    process.setStandardOutputFile(path);
    process.start(QStringLiteral("bash"),
        {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), option});
    return process.waitForFinished(-1) && process.exitCode() == 0 &&
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A 4000 x 3000 photo-like JPEG: colour gradients under coloured shapes.
QString makePhoto(const QString& folder)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(x * 255 / 4000, y * 255 / 3000, ((x ^ y) >> 3) & 0xFF);
    }
    QPainter painter(&image);
    for (int i = 0; i < 60; ++i)
        painter.fillRect((i * 613) % 3600, (i * 397) % 2700, 400, 300,
            QColor::fromHsv((i * 37) % 360, 200, 230));
    painter.end();
    const QString path = folder + QStringLiteral("/photo.jpg");
    return image.save(path, "JPEG", 90) ? path : QString();
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(qx_bench_printer FILE|--text|--long|--qt-page|--masked-page|--office|--office-long|--cairo|
--cairo-gradients|--impress|--photo [--gdipunt 0|1] [--keep PATH] [--alone] [--strace] [--runs N]: prints FILE (a PDF)
through the virtual printer without cupsd: the CUPS backend `quorixpdf` run on the file as the
current user, the driver writing into a private folder. Prints the job's time and the size of
the written PDF, then (without --alone) the time of `gs -sDEVICE=pdfwrite` and `mutool
convert` on the same file for comparison (target: within Ghostscript's time and 1.5 times its
size). With --keep the written PDF is copied to PATH; with --runs each program runs N times
and the median time is shown.
--text prints a generated job of 200 pages of text in embedded TrueType, Type 1, CFF, CJK and
Type 3 fonts (the fonts subset and embedded by the driver); --long the same job of 500 pages
(target: within Ghostscript's time, whole processes).
--qt-page prints the page a Qt program makes with QPdfWriter of a gradient ending translucent
under 50 crossing lines, its soft mask written again for every line (target: within
Ghostscript's time).
--office prints a page LibreOffice makes (soffice --convert-to pdf) of text in four fonts with
Chinese, Japanese and Korean words; --office-long 500 such pages whose CJK words change from
line to line (thousands of characters, each checked against the double-byte code pages); a
page GTK programs print is cairo's, --cairo prints one that pango-view makes (target: within
Ghostscript's time).
--masked-page prints a page of 50 crossing lines under a luminosity soft mask (a grey
gradient) left set for every line, which the printer writes as soft masks (target: within
Ghostscript's time).
--cairo-gradients prints cairo's page of gradients with alpha (linear and radial, padded,
reflected, repeated) and a group at half opacity; --impress a LibreOffice Impress slide of a
gradient under a transparency gradient and a translucent rectangle (target: within
Ghostscript's time).
--strace counts the backend's openat and mmap calls (strace -c -f).
--photo makes a 12-megapixel colour JPEG and times it as the queue prints it (the queue's JPEG
filter with the queue's PPD, its PDF filter, then the backend) against img2pdf followed by the
backend, whole processes on both sides (target: within 2 times).
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    // QPdfWriter needs a GUI application; no screen is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
            "usage: qx_bench_printer "
            "FILE|--text|--long|--qt-page|--masked-page|--office|--office-long|--cairo|"
            "--cairo-gradients|--impress|--photo "
            "[--gdipunt 0|1] [--keep PATH] [--alone] [--strace] [--runs N]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const bool photo = std::strcmp(argv[1], "--photo") == 0;
    if (photo) {
        file = makePhoto(dir.path());
        if (file.isEmpty())
            return 1;
        std::printf("photo            %lld bytes, 4000 x 3000\n",
            static_cast<long long>(QFileInfo(file).size()));
    }
    if (std::strcmp(argv[1], "--qt-page") == 0) {
        file = dir.filePath(QStringLiteral("qt-page.pdf"));
        if (!qx::fxc::test::writeQtGradientPage(file, 50))
            return 1;
        std::printf("Qt page          gradient to translucent, 50 crossing lines\n");
    }
    if (std::strcmp(argv[1], "--masked-page") == 0) {
        file = dir.filePath(QStringLiteral("masked-page.pdf"));
        QFile page(file);
        const QByteArray bytes = maskedPage();
        if (!page.open(QIODevice::WriteOnly) || page.write(bytes) != bytes.size())
            return 1;
        page.close();
        std::printf("masked page      luminosity soft mask over 50 crossing lines\n");
    }
    const bool officeLong = std::strcmp(argv[1], "--office-long") == 0;
    if (officeLong || std::strcmp(argv[1], "--office") == 0) {
        file = officeJob(dir.path(), officeLong ? 500 : 1, officeLong);
        if (file.isEmpty()) {
            std::fprintf(stderr, "soffice cannot make the job\n");
            return 1;
        }
        std::printf("LibreOffice job  %lld bytes, %d page(s)\n",
            static_cast<long long>(QFileInfo(file).size()), officeLong ? 500 : 1);
    }
    if (std::strcmp(argv[1], "--cairo") == 0) {
        file = cairoJob(dir.path());
        if (file.isEmpty()) {
            std::fprintf(stderr, "pango-view cannot make the job\n");
            return 1;
        }
        std::printf("cairo page       %lld bytes (pango-view)\n",
            static_cast<long long>(QFileInfo(file).size()));
    }
    if (std::strcmp(argv[1], "--cairo-gradients") == 0 || std::strcmp(argv[1], "--impress") == 0) {
        const bool cairo = argv[1][2] == 'c';
        file = cairo ? qx::fxc::test::makeCairoGradientJob(dir.path())
                     : qx::fxc::test::makeImpressGradientJob(dir.path());
        if (file.isEmpty()) {
            std::fprintf(stderr, "%s cannot make the job\n", cairo ? "rsvg-convert" : "soffice");
            return 1;
        }
        std::printf("%s %lld bytes\n", cairo ? "cairo gradients " : "Impress slide   ",
            static_cast<long long>(QFileInfo(file).size()));
    }
    const bool longJob = std::strcmp(argv[1], "--long") == 0;
    if (longJob || std::strcmp(argv[1], "--text") == 0) {
        const int pages = longJob ? 500 : 200;
        const QByteArray job = qx::fxc::test::textjob::textJobPdf(pages, 24);
        file = dir.filePath(QStringLiteral("text.pdf"));
        QFile out(file);
        if (job.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(job) != job.size()) {
            std::fprintf(stderr, "the text job cannot be made (fonts of scripts/setup.sh)\n");
            return 1;
        }
        out.close();
        std::printf(
            "text job         %lld bytes, %d pages\n", static_cast<long long>(job.size()), pages);
    }
    unsigned gdiPunt = 1;
    QString keep;
    bool alone = false;
    bool traced = false;
    int runs = 1;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--alone") == 0)
            alone = true;
        else if (std::strcmp(argv[i], "--strace") == 0)
            traced = true;
        else if (std::strcmp(argv[i], "--gdipunt") == 0 && i + 1 < argc)
            gdiPunt = unsigned(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    qputenv("QX_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toUtf8());
    qx::platform::SettingsStore::resetInstance();
    if (!qx::fxc::CreateUserSettingsKey() ||
        !qx::fxc::WriteUserMultiStringSetting(u"Folder", out.toStdU16String().c_str()) ||
        !qx::fxc::WriteUserDwordSetting(u"GDIPunt", gdiPunt) ||
        !qx::fxc::WriteUserDwordSetting(u"OpenFile", 0) ||
        !qx::fxc::WriteUserDwordSetting(u"ShowDialog", 0)) {
        std::fprintf(stderr, "the driver's settings cannot be written\n");
        return 1;
    }
    const passwd* pw = ::getpwuid(::geteuid());
    const QString user = QString::fromLocal8Bit(pw ? pw->pw_name : "root");
    if (photo) {
        // The queue's filters as cupsd finds them: ours in a server folder of their own.
        const QString ppd = dir.filePath(QStringLiteral("queue.ppd"));
        QDir().mkpath(dir.filePath(QStringLiteral("serverbin/filter")));
        const QString filter = dir.filePath(QStringLiteral("serverbin/filter/quorixpdf-pages"));
        if (!writeInstallPart(QStringLiteral("--ppd"), ppd) ||
            !writeInstallPart(QStringLiteral("--filter"), filter)) {
            std::fprintf(stderr, "scripts/install-printer.sh cannot write the PPD or the filter\n");
            return 1;
        }
        qputenv("PPD", ppd.toUtf8());
        qputenv("CUPS_SERVERBIN", dir.filePath(QStringLiteral("serverbin")).toUtf8());
        const QString job = dir.filePath(QStringLiteral("job.pdf"));
        const QString backend =
            QStringLiteral(QX_BACKEND " 1 ") + user + QStringLiteral(" bench 1 '' ");
        const double queue = timed(QStringLiteral("sh"),
            {QStringLiteral("-c"),
                QStringLiteral(QX_JPEG_FILTER " 1 u t 1 '' '%1' > '%2' && %3'%2'")
                    .arg(file, job, backend)});
        const QString other = dir.filePath(QStringLiteral("img2pdf.pdf"));
        const double img2pdf = timed(QStringLiteral("sh"),
            {QStringLiteral("-c"),
                QStringLiteral("img2pdf -o '%1' '%2' && %3'%1'").arg(other, file, backend)});
        const QFileInfo first(out + QStringLiteral("/Untitled1.pdf"));
        const QFileInfo second(out + QStringLiteral("/Untitled2.pdf"));
        if (queue < 0 || img2pdf < 0 || !first.exists() || !second.exists()) {
            std::fprintf(stderr, "a job failed\n");
            return 1;
        }
        std::printf("queue's filters  %10.1f ms  %lld bytes\nimg2pdf + ours   %10.1f ms  %lld "
                    "bytes\nratio            %10.2f\n",
            queue, static_cast<long long>(first.size()), img2pdf,
            static_cast<long long>(second.size()), queue / img2pdf);
        return 0;
    }
    const QString written1 = out + QStringLiteral("/Untitled1.pdf");
    const double ours = median(runs, QStringLiteral(QX_BACKEND),
        {QStringLiteral("1"), user, QStringLiteral("bench"), QStringLiteral("1"), QString(), file},
        [&] { QFile::remove(written1); });
    const QFileInfo written(written1);
    if (ours < 0 || !written.exists()) {
        std::fprintf(stderr, "the job failed\n");
        return 1;
    }
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(written.filePath(), keep);
    }
    std::printf(
        "virtual printer  %10.1f ms  %lld bytes\n", ours, static_cast<long long>(written.size()));
    if (traced) {
        QFile::remove(written.filePath());
        const QString counts = dir.filePath(QStringLiteral("strace.txt"));
        if (timed(QStringLiteral("strace"),
                {QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("-o"), counts,
                    QStringLiteral("-e"), QStringLiteral("trace=openat,mmap"),
                    QStringLiteral(QX_BACKEND), QStringLiteral("1"), user, QStringLiteral("bench"),
                    QStringLiteral("1"), QString(), file}) >= 0) {
            QFile text(counts);
            if (text.open(QIODevice::ReadOnly))
                std::printf("%s", text.readAll().constData());
        }
    }
    if (alone)
        return 0;
    const double gs = median(runs, QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-o"),
            dir.filePath(QStringLiteral("gs.pdf")), file});
    const double mutool = median(runs, QStringLiteral("mutool"),
        {QStringLiteral("convert"), QStringLiteral("-o"), dir.filePath(QStringLiteral("mu.pdf")),
            file});
    if (runs > 1)
        std::printf("(medians of %d runs)\n", runs);
    std::printf("gs pdfwrite      %10.1f ms\nmutool convert   %10.1f ms\nratio to gs      %10.2f\n",
        gs, mutool, gs > 0 ? ours / gs : 0.0);
    return 0;
}
