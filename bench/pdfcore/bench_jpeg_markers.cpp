// Times placing a JPEG whose picture follows N empty APP1 markers (FF E1 00 02) and N one-byte
// ones, as the program, Corbelle and the printer's JPEG filter place it (addImageFile), and
// decoding it as the image page route does. Target: a 1 MB header (262,144 markers) in under a
// second; the time should grow in step with N.
//
// usage: qx_bench_jpeg_markers [N...]   (default 25000 100000 200000 262144)
//
// Fair reference command (one run, the same file):
//   time img2pdf -o out.pdf markers.jpg

#include "../bench_help.h"
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include "pdfcore/document.h"
#include "pdfcore/image_file.h"

#include "bench_clock.h"

using namespace qx::pdfcore;
using namespace qx::bench;

namespace {

QByteArray smallJpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return out;
}

QByteArray withMarkers(const QByteArray& jpeg, int n, bool oneByte)
{
    QByteArray markers;
    markers.reserve(n * 5);
    for (int i = 0; i < n; ++i)
        markers.append(
            oneByte ? QByteArray("\xFF\xE1\x00\x03x", 5) : QByteArray("\xFF\xE1\x00\x02", 4));
    return jpeg.left(2) + markers + jpeg.mid(2);
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Times placing a JPEG whose picture follows N empty APP1 markers (FF E1 00 02) and N one-byte
ones, as the program, Corbelle and the printer's JPEG filter place it (addImageFile), and
decoding it as the image page route does. Target: a 1 MB header (262,144 markers) in under a
second; the time should grow in step with N.

usage: qx_bench_jpeg_markers [N...]   (default 25000 100000 200000 262144)

Fair reference command (one run, the same file):
  time img2pdf -o out.pdf markers.jpg
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QGuiApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {25000, 100000, 200000, 262144};
    const QByteArray jpeg = smallJpeg();
    bool withinTarget = true;
    for (bool oneByte : {false, true})
        for (int n : counts) {
            const QByteArray file = withMarkers(jpeg, n, oneByte);
            const auto start = Clock::now();
            Document doc = Document::createBlank();
            const ImageFile image = addImageFile(doc, file);
            const double ms = msSince(start);
            const double perMb = ms * 1048576.0 / double(file.size());
            withinTarget = withinTarget && perMb < 1000;
            std::printf("%s markers %7d  %8.1f KB  %8.1f ms  (%6.1f ms per MB)  %dx%d\n",
                oneByte ? "one-byte" : "empty   ", n, file.size() / 1024.0, ms, perMb, image.width,
                image.height);
        }
    std::printf("target (under 1 s per MB): %s\n", withinTarget ? "met" : "MISSED");
    return withinTarget ? 0 : 1;
}
