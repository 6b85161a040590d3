// qx_bench_creator FILES [--runs N]: each image file made into a one-page PDF by the creation
// library's Create (the image route), against `img2pdf FILE -o OUT`; the medians of N runs of
// each side, taken in turn, and their ratio. Target: no slower than img2pdf for JPEG files.
#include "../bench_help.h"
#include "bench_clock.h"

#include "creator/creator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The values come by copy, so sorting leaves the caller's run order alone. An even count gives the
// upper of the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and index 2 picks 3.
double median(std::vector<double> values)
{
    // Without img2pdf on the path main still asks for the median of an empty list, and indexing it
    // would read past its end.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(qx_bench_creator FILES [--runs N]: each image file made into a one-page PDF by the creation
library's Create (the image route), against `img2pdf FILE -o OUT`; the medians of N runs of
each side, taken in turn, and their ratio. Target: no slower than img2pdf for JPEG files.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QCoreApplication app(argc, argv);
    QStringList files;
    int runs = 7;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // A trailing --runs with no number after it falls through and is taken as a file name.
        // Text that is no number converts to 0, which the lower bound turns into one run.
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            files << args[i];
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: qx_bench_creator FILES [--runs N]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out.pdf"));
    const QString peer = QStandardPaths::findExecutable(QStringLiteral("img2pdf"));
    std::printf("%-40s %10s %10s %8s\n", "file", "Create ms", "img2pdf ms", "ratio");
    int failures = 0;
    for (const QString& file : files) {
        qx::creator::CorbelleCreator creator;
        creator.source = file;
        creator.output = output;
        std::vector<double> ours, theirs;
        // The answer is dropped here because a file that cannot be made fails again in the first
        // timed run, where it is reported.
        qx::creator::Create(creator);  // warm-up
        for (int run = 0; run < runs; ++run) {
            auto start = qx::bench::Clock::now();
            const int result = qx::creator::Create(creator);
            ours.push_back(qx::bench::msSince(start));
            // A failure ends the runs of this file but not the loop over files; the count turns
            // the exit code to 1 at the end.
            if (result != qx::creator::kCreateDone) {
                std::fprintf(stderr, "%s: Create answered %d\n", qPrintable(file), result);
                ++failures;
                break;
            }
            if (peer.isEmpty())
                continue;
            // This time includes starting the img2pdf process, while Create runs inside this one.
            start = qx::bench::Clock::now();
            QProcess::execute(peer, {file, QStringLiteral("-o"), output});
            theirs.push_back(qx::bench::msSince(start));
        }
        const double a = median(ours), b = median(theirs);
        std::printf("%-40s %10.1f %10s %8s\n", qPrintable(QFileInfo(file).fileName()), a,
            theirs.empty() ? "-" : qPrintable(QString::number(b, 'f', 1)),
            theirs.empty() ? "-" : qPrintable(QString::number(a / b, 'f', 2)));
    }
    return failures ? 1 : 0;
}
