// The queue's picture filter (job user title copies options [file]). A picture whose header states
// a size past what the program's own image code reads is refused at once, naming the size. A JPEG
// becomes a one-page PDF holding its own bytes, placed on the paper as the system's imagetopdf
// places a picture (fit to the page, or the "scaling" percentage of it, turned where that gives
// the larger picture), handed on to the queue's PDF filter. Other pictures, and options it does
// not place itself (ppi, natural-scaling, print-scaling, orientation, position, fill, crop, a
// picture on several pages), go through imagetopdf.
#include "pdfcore/document.h"
#include "pdfcore/image_file.h"
#include "pdfcore/number_format.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Paper {
    double width = 595, length = 842;                     // points
    double left = 0, bottom = 0, right = 595, top = 842;  // the imageable area
};

// The paper of the PPD named by $PPD for the job's PageSize or media (the PPD's default without).
Paper paperOf(const QString& wanted)
{
    Paper paper;
    QFile file(QString::fromLocal8Bit(qgetenv("PPD")));
    if (!file.open(QIODevice::ReadOnly))
        return paper;
    const QString text = QString::fromLatin1(file.readAll());
    QString name = wanted;
    if (name.isEmpty()) {
        const auto m =
            QRegularExpression(QStringLiteral("\\*DefaultPageSize:\\s*(\\S+)")).match(text);
        name = m.hasMatch() ? m.captured(1) : QStringLiteral("A4");
    }
    const auto numbers = [&](const char* keyword) {
        const QRegularExpression line(
            QStringLiteral("\\*%1 ([^/:]+)[^:]*:\\s*\"([^\"]*)\"").arg(QLatin1String(keyword)));
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1).compare(name, Qt::CaseInsensitive) == 0)
                return m.captured(2).split(u' ', Qt::SkipEmptyParts);
        }
        return QStringList();
    };
    const QStringList size = numbers("PaperDimension");
    const QStringList area = numbers("ImageableArea");
    if (size.size() == 2 && area.size() == 4) {
        paper.width = size[0].toDouble();
        paper.length = size[1].toDouble();
        paper.left = area[0].toDouble();
        paper.bottom = area[1].toDouble();
        paper.right = area[2].toDouble();
        paper.top = area[3].toDouble();
    }
    return paper;
}

// Runs `program` with `arguments`, its standard output into `output` (inherited when empty).
int run(const QByteArray& program, const QList<QByteArray>& arguments, const QByteArray& output)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        if (!output.isEmpty()) {
            std::FILE* out = std::freopen(output.constData(), "wb", stdout);
            if (!out)
                ::_exit(1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.constData()));
        for (const QByteArray& a : arguments)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        ::execv(program.constData(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Whether the JPEG's pixels are square (JFIF density equal both ways, or none given).
bool squarePixels(const QByteArray& bytes)
{
    if (bytes.size() < 18 || bytes.mid(6, 5) != QByteArray("JFIF\0", 5))
        return true;
    const auto u16 = [&](int at) {
        return (std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]);
    };
    return bytes[13] == 0 || u16(14) == u16(16);
}

// The temporary copies, for the SIGTERM handler (cupsd ends a cancelled job's filters so).
char termFolder[64], termInput[96], termPlaced[96];

extern "C" void removeCopiesAndEnd(int sig)
{
    if (termInput[0])
        ::unlink(termInput);
    if (termPlaced[0])
        ::unlink(termPlaced);
    if (termFolder[0])
        ::rmdir(termFolder);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || argc > 7) {
        std::fputs("usage: quorixpdf-jpeg job user title copies options [file]\n", stderr);
        return 1;
    }
    const QByteArray serverBin = qgetenv("CUPS_SERVERBIN").isEmpty() ? QByteArray("/usr/lib/cups")
                                                                     : qgetenv("CUPS_SERVERBIN");
    const QByteArray pages = serverBin + "/filter/quorixpdf-pages";
    QByteArray bytes;
    {
        QFile in;
        const bool opened = argc == 7
            ? (in.setFileName(QFile::decodeName(argv[6])), in.open(QIODevice::ReadOnly))
            : in.open(stdin, QIODevice::ReadOnly);
        if (opened)
            bytes = in.readAll();
    }
    if (bytes.isEmpty()) {
        std::fputs("ERROR: The picture cannot be read\n", stderr);
        return 1;
    }
    // Judged by its header before anything expands it: no larger than the program's own image
    // code reads.
    if (const auto [w, h] = qx::pdfcore::imageFileHeaderSize(bytes);
        w > qx::pdfcore::kMaxImageFileSide || h > qx::pdfcore::kMaxImageFileSide ||
        double(w) * double(h) > qx::pdfcore::kMaxImageFilePixels) {
        std::fprintf(stderr,
            "ERROR: The picture is too large to print: %ld x %ld pixels (at most %.0f pixels, "
            "%d a side)\n",
            w, h, qx::pdfcore::kMaxImageFilePixels, qx::pdfcore::kMaxImageFileSide);
        return 1;
    }
    const bool jpeg = bytes.startsWith("\xFF\xD8");
    char folderTemplate[] = "/tmp/quorixpdf-jpeg-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    const QByteArray input = QByteArray(folder) + (jpeg ? "/picture.jpg" : "/picture");
    const QByteArray placed = QByteArray(folder) + "/picture.pdf";
    std::snprintf(termFolder, sizeof termFolder, "%s", folder);
    std::snprintf(termInput, sizeof termInput, "%s", input.constData());
    std::snprintf(termPlaced, sizeof termPlaced, "%s", placed.constData());
    std::signal(SIGTERM, removeCopiesAndEnd);
    const auto finish = [&](int code) {
        ::unlink(input.constData());
        ::unlink(placed.constData());
        ::rmdir(folder);
        return code;
    };
    // The options as imagetopdf reads them.
    double zoom = 1.0;
    bool own = jpeg && squarePixels(bytes);
    QString paperName;
    for (const QString& option : QString::fromLocal8Bit(argv[5]).split(u' ', Qt::SkipEmptyParts)) {
        const QString key = option.section(u'=', 0, 0);
        const QString value = option.section(u'=', 1);
        const bool yes = value.isEmpty() ||
            value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            value.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
        if (key == QLatin1String("scaling"))
            zoom = value.toInt() * 0.01;
        else if (key == QLatin1String("fit-to-page") || key == QLatin1String("fitplot"))
            own = own && yes;
        else if (key == QLatin1String("PageSize") || key == QLatin1String("media"))
            paperName = value.section(u',', 0, 0);
        else if (key == QLatin1String("ppi") || key == QLatin1String("natural-scaling") ||
            key == QLatin1String("print-scaling") ||
            key == QLatin1String("orientation-requested") || key == QLatin1String("landscape") ||
            key == QLatin1String("position") || key == QLatin1String("fill") ||
            key == QLatin1String("crop-to-fit") || key == QLatin1String("mirror") ||
            key == QLatin1String("ipp-attribute-fidelity"))
            own = false;
    }
    const Paper paper = paperOf(paperName);
    own = own && zoom > 0 && zoom <= 1.0 && paper.right > paper.left && paper.top > paper.bottom;
    QFile copy(QFile::decodeName(input));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
        return finish(1);
    copy.close();
    if (own) {
        namespace pdf = qx::pdfcore;
        try {
            pdf::Document doc = pdf::Document::createBlank();
            const pdf::ImageFile image = pdf::addImageFile(doc, bytes);
            // A CMYK JPEG (Adobe's stored inverted) goes the way imagetopdf reads it.
            if (image.width <= 0 || image.height <= 0 ||
                image.xobject.get("ColorSpace").isName("DeviceCMYK"))
                throw std::runtime_error("placed by imagetopdf");
            const double w = image.width, h = image.height;
            // imagetopdf's choice: the page's portrait or landscape fit, whichever is larger.
            double xprint = (paper.right - paper.left) / 72.0;
            double yprint = (paper.top - paper.bottom) / 72.0;
            double xsize = xprint * zoom, ysize = xsize * h / w;
            if (ysize > yprint * zoom) {
                ysize = yprint * zoom;
                xsize = ysize * w / h;
            }
            double xsize2 = yprint * zoom, ysize2 = xsize2 * h / w;
            if (ysize2 > xprint * zoom) {
                ysize2 = xprint * zoom;
                xsize2 = ysize2 * w / h;
            }
            // (imagetopdf compares the portrait area with the square of the landscape width.)
            const bool landscape = xsize * ysize < xsize2 * xsize2;
            const double xinches = landscape ? xsize2 : xsize;
            const double yinches = landscape ? ysize2 : ysize;
            std::string content;
            const auto n = [](double v) { return pdf::formatG(v, 9); };
            if (landscape) {
                const double tx = paper.bottom + ((paper.top - paper.bottom) - xinches * 72) / 2;
                const double ty =
                    (paper.width - paper.right) + ((paper.right - paper.left) - yinches * 72) / 2;
                content = "q 0 1 -1 0 " + n(paper.width) + " 0 cm 1 0 0 1 " + n(tx) + " " + n(ty) +
                    " cm ";
            } else {
                const double tx = paper.left + ((paper.right - paper.left) - xinches * 72) / 2;
                const double ty = paper.bottom + ((paper.top - paper.bottom) - yinches * 72) / 2;
                content = "q 1 0 0 1 " + n(tx) + " " + n(ty) + " cm ";
            }
            content += n(xinches * 72) + " 0 0 " + n(yinches * 72) + " 0 0 cm /Im0 Do Q";
            pdf::insertImageXObjectPage(doc, 0, image.xobject, paper.width, paper.length, content);
            pdf::saveToFile(doc, QFile::decodeName(placed));
        } catch (const std::exception&) {
            own = false;
        }
    }
    if (!own) {
        const int placedBy = run(serverBin + "/filter/imagetopdf",
            {argv[1], argv[2], argv[3], argv[4], argv[5], input}, placed);
        // imagetopdf writes nothing (and may end well) for a picture whose data falls short of
        // its header.
        if (QFileInfo(QFile::decodeName(placed)).size() == 0) {
            std::fputs("ERROR: The job could not be read\n", stderr);
            return finish(1);
        }
        if (placedBy != 0) {
            std::fputs("ERROR: The picture cannot be placed on the page\n", stderr);
            return finish(1);
        }
    }
    return finish(run(pages, {argv[1], argv[2], argv[3], argv[4], argv[5], placed}, {}));
}
