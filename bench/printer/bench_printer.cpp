// qx_bench_printer FILE|--text|--long|--qt-page|--photo [--gdipunt 0|1] [--keep PATH] [--alone]
// [--strace]: prints FILE (a PDF)
// through the virtual printer without cupsd: the CUPS backend `quorixpdf` run on the file as the
// current user, the driver writing into a private folder. Prints the job's time and the size of
// the written PDF, then (without --alone) the time of `gs -sDEVICE=pdfwrite` and `mutool
// convert` on the same file for comparison (target: within Ghostscript's time and 1.5 times its
// size). With --keep the written PDF is copied to PATH.
// --text prints a generated job of 200 pages of text in embedded TrueType, Type 1, CFF, CJK and
// Type 3 fonts (the fonts subset and embedded by the driver); --long the same job of 500 pages
// (target: within Ghostscript's time, whole processes).
// --qt-page prints the page a Qt program makes with QPdfWriter of a gradient ending translucent
// under 50 crossing lines, its soft mask written again for every line (target: within
// Ghostscript's time).
// --strace counts the backend's openat and mmap calls (strace -c -f).
// --photo makes a 12-megapixel colour JPEG and times it as the queue prints it (the queue's JPEG
// filter with the queue's PPD, its PDF filter, then the backend) against img2pdf followed by the
// backend, whole processes on both sides (target: within 2 times).
#include "bench_clock.h"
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

#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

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

int main(int argc, char** argv)
{
    // QPdfWriter needs a GUI application; no screen is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
            "usage: qx_bench_printer FILE|--text|--long|--qt-page|--photo [--gdipunt 0|1] "
            "[--keep PATH] [--alone] [--strace]\n");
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
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--alone") == 0)
            alone = true;
        else if (std::strcmp(argv[i], "--strace") == 0)
            traced = true;
        else if (std::strcmp(argv[i], "--gdipunt") == 0 && i + 1 < argc)
            gdiPunt = unsigned(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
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
    const double ours = timed(QStringLiteral(QX_BACKEND),
        {QStringLiteral("1"), user, QStringLiteral("bench"), QStringLiteral("1"), QString(), file});
    const QFileInfo written(out + QStringLiteral("/Untitled1.pdf"));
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
    const double gs = timed(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-o"),
            dir.filePath(QStringLiteral("gs.pdf")), file});
    const double mutool = timed(QStringLiteral("mutool"),
        {QStringLiteral("convert"), QStringLiteral("-o"), dir.filePath(QStringLiteral("mu.pdf")),
            file});
    std::printf("gs pdfwrite      %10.1f ms\nmutool convert   %10.1f ms\nratio to gs      %10.2f\n",
        gs, mutool, gs > 0 ? ours / gs : 0.0);
    return 0;
}
