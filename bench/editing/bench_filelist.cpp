// Drops a folder tree of 20 000 files (PDF, text and unsupported types in nested folders) on a
// file list that accepts the combine dialog's types, and prints the median time until every
// supported file has its row; the target is under 2 s. Exits 1 when it is missed.
// Usage: qx_bench_filelist [rounds]
#include "../bench_help.h"
#include "editing/file_list_ctrl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFolders = 20;
constexpr int kSubfolders = 10;
constexpr int kFilesPerFolder = 100;
constexpr double kTargetMs = 2000;

// The tree: kFolders x kSubfolders folders of kFilesPerFolder files; one file in ten has a type
// the list does not take. Returns the number of supported files.
int makeTree(const QString& root)
{
    static const char* const kTypes[] = {"pdf", "txt", "docx", "png", "html"};
    int supported = 0;
    for (int f = 0; f < kFolders; ++f) {
        for (int s = 0; s < kSubfolders; ++s) {
            const QString folder = QStringLiteral("%1/folder%2/sub%3").arg(root).arg(f).arg(s);
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const bool skip = i % 10 == 9;
                const QString type =
                    skip ? QStringLiteral("xyz") : QString::fromLatin1(kTypes[i % 5]);
                QFile file(QStringLiteral("%1/file%2.%3").arg(folder).arg(i).arg(type));
                if (!file.open(QIODevice::WriteOnly))
                    return -1;
                file.write("x");
                supported += skip ? 0 : 1;
            }
        }
    }
    return supported;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Drops a folder tree of 20 000 files (PDF, text and unsupported types in nested folders) on a
file list that accepts the combine dialog's types, and prints the median time until every
supported file has its row; the target is under 2 s. Exits 1 when it is missed.
Usage: qx_bench_filelist [rounds]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const int expected = makeTree(dir.path());
    if (expected < 0) {
        std::printf("could not write the folder tree\n");
        return 1;
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.path())});
    std::vector<double> times;
    int rows = 0;
    for (int r = 0; r < rounds; ++r) {
        vov::CGW_ListCtrl<QWidget> list;
        list.setColumnCount(4);
        list.SetAcceptedExtensions(QStringLiteral(
            "*.pdf;*.txt;*.text;*.htm;*.html;*.shtml; *.bmp;*.jpg;*.png; *.doc;*.docx"));
        const auto start = std::chrono::steady_clock::now();
        list.ProcessDroppedFiles(&data, 1);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        rows = list.topLevelItemCount();
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("folder drop of %d files: %d rows, median %.1f ms (target < %.0f ms)\n",
        kFolders * kSubfolders * kFilesPerFolder, rows, median, kTargetMs);
    if (rows != expected) {
        std::printf("expected %d rows\n", expected);
        return 1;
    }
    return median < kTargetMs ? 0 : 1;
}
