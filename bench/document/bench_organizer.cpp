// Merges two files and splits off the first half of the pages of the result, printing the
// times; compare with
//   qpdf --empty --pages a.pdf b.pdf -- merged.pdf
//   qpdf merged.pdf --pages . 1-N -- half.pdf
// Usage: qx_bench_organizer a.pdf b.pdf [output-folder]
//
// With --encrypt it saves one file (or, given "-", a generated 100 MB file) with AES-256
// passwords and times the same with
//   qpdf --encrypt user owner 256 -- in.pdf out.pdf
// Usage: qx_bench_organizer --encrypt file.pdf|- [output-folder] [--alone]
//
// With --split it splits one file (or, given "-", a generated 1000-page file) into 10-page
// parts with the split dialog's engine and times the same with
//   qpdf --split-pages=10 in.pdf out.pdf
// Usage: qx_bench_organizer --split file.pdf|- [output-folder] [--alone]
// With --alone the peer is not run: the whole process is timed from outside against qpdf's.
//
// With --split-size it splits one file (or, given "-", a generated 200-page 50 MB file) into
// parts of at most 5 MB, printing the time and the number of part writes.
// Usage: qx_bench_organizer --split-size file.pdf|- [output-folder]
//
// With --save it saves one file (or, given "-", a generated 100 MB file) over itself the way
// the program saves (the one file writer), each run timed whole, against the same bytes written
// by QSaveFile into the same folder; prints the medians and their ratio.
// Usage: qx_bench_organizer --save file.pdf|- [output-folder] [runs]
#include "../bench_help.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QString>

#include <vector>

#include "document/merge.h"
#include "document/page_organizer.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/string_table.h"
#include "pages/split/po_split_dlg.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/paths.h"
#include "platform/prompts.h"

namespace {

// The steady clock is not moved by changes to the system time, so a difference cannot turn
// negative. The double keeps fractions of a millisecond.
double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// 200 pages, each drawing its own image of noise (kept as it is: noise does not compress), of
// 512 KB unless told.
QString makeLargeFile(const QDir& out, int imageBytes = 512 * 1024,
    const QString& name = QStringLiteral("qx_large.pdf"))
{
    using qx::pdfcore::Object;
    qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
    // The fixed seed makes the noise the same on each run of the program, so times from different
    // runs are taken on the same pixels.
    QRandomGenerator random(7);
    for (int i = 0; i < 200; ++i) {
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 612, 792});
        // The buffer can start uninitialized because the next line overwrites it in 4-byte words:
        // 524288 bytes are 131072 words. A size that is not a multiple of 4 would leave its last
        // bytes unset.
        QByteArray pixels(imageBytes, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(pixels.data()), pixels.size() / 4);
        Object info = Object::newDictionary(doc);
        info.set("Type", Object::name("XObject"));
        info.set("Subtype", Object::name("Image"));
        info.set("Width", Object::integer(512));
        // A row is 512 pixels of 3 bytes, 1536 bytes, and the division drops a part row: 524288
        // bytes give 341 rows, 262144 give 170. Width and height must not ask for more bytes than
        // the stream holds.
        info.set("Height", Object::integer(imageBytes / (512 * 3)));
        info.set("ColorSpace", Object::name("DeviceRGB"));
        info.set("BitsPerComponent", Object::integer(8));
        const Object image =
            Object::newStream(doc, pixels, qx::pdfcore::StreamEncoding::None, info);
        Object xobjects = Object::newDictionary(doc);
        xobjects.set("Im0", image);
        Object resources = Object::newDictionary(doc);
        resources.set("XObject", xobjects);
        Object page = qx::pdfcore::pageDictionary(doc, i);
        page.set("Resources", resources);
        // An image fills the unit square, so the matrix sets its size on the page: 512 by 341
        // points with the lower left corner at 50, 400. Its top is at 741, inside the 792 points
        // of the page. The drawn size stays the same for smaller images.
        page.set("Contents", Object::newStream(doc, "q 512 0 0 341 50 400 cm /Im0 Do Q"));
    }
    const QString path = out.filePath(name);
    qx::pdfcore::SaveOptions plain;
    plain.compress = false;
    qx::pdfcore::saveToFile(doc, path, plain);
    return path;
}

// Our figure covers the save alone, with the file already opened, while qpdf's covers its whole
// process, from start through reading to writing. For whole process against whole process, use
// --alone and time from outside.
int benchEncrypt(const QString& given, const QDir& out, bool alone)
{
    const QString input = given == QLatin1String("-") ? makeLargeFile(out) : given;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(input);
    if (!opened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
        return 1;
    }
    qx::pdfcore::SaveOptions options;
    options.encryption = qx::pdfcore::Encryption::Aes256;
    // The passwords and the key length must stay the same as in the qpdf arguments below, or the
    // two sides do different work.
    options.userPassword = QStringLiteral("user");
    options.ownerPassword = QStringLiteral("owner");
    const QString ours = out.filePath(QStringLiteral("qx_encrypted.pdf"));
    auto t = std::chrono::steady_clock::now();
    qx::pdfcore::saveToFile(opened.document, ours, options);
    const double save = msSince(t);
    // Leaving before qpdf is started keeps its run out of a time taken around this process.
    if (alone) {
        std::printf("encrypt: %s AES-256 in %.1f ms\n", qPrintable(input), save);
        return 0;
    }

    const QString theirs = out.filePath(QStringLiteral("qpdf_encrypted.pdf"));
    QElapsedTimer timer;
    timer.start();
    // The call blocks until qpdf ends and gives its exit code, or a negative number when it cannot
    // be started or crashes. qpdf also exits with 3 when it succeeds with warnings, and that is
    // shown as failed here.
    const int rc = QProcess::execute(QStringLiteral("qpdf"),
        {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
            QStringLiteral("256"), QStringLiteral("--"), input, theirs});
    const qint64 qpdf = timer.elapsed();
    std::printf("encrypt: %s (%.1f MB) AES-256 in %.1f ms; qpdf --encrypt %s in %lld ms\n",
        qPrintable(input), QFileInfo(input).size() / 1048576.0, save, rc == 0 ? "done" : "failed",
        static_cast<long long>(qpdf));
    return rc == 0 ? 0 : 1;
}

// The list must not be empty, as there is no check before the index. benchSave keeps to this: main
// gives it at least one run, and a failed run returns before the medians are taken. With an even
// count the upper middle value is the answer: of 4 times, the third smallest.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The input is opened once, and both sides then serialize that same document in each run. Taking
// the sides in turn spreads a change in the load of the machine over both instead of putting it on
// one.
int benchSave(const QString& given, const QDir& out, int runs)
{
    const QString input = given == QLatin1String("-") ? makeLargeFile(out) : given;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(input);
    if (!opened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
        return 1;
    }
    const QString ours = out.filePath(QStringLiteral("qx_saved.pdf"));
    const QString theirs = out.filePath(QStringLiteral("qsavefile_saved.pdf"));
    // Both targets exist: each run replaces a file, as a save does.
    QFile::remove(ours);
    QFile::remove(theirs);
    // QFile::copy refuses to overwrite, so files left by an earlier run had to be removed first.
    QFile::copy(input, ours);
    QFile::copy(input, theirs);
    std::vector<double> oursWhole, theirsWhole, oursWrite, theirsWrite;
    qint64 size = 0;
    for (int run = 0; run < runs; ++run) {
        auto t = std::chrono::steady_clock::now();
        const QByteArray bytes = qx::pdfcore::saveToMemory(opened.document);
        QString error;
        // The second clock starts once the bytes are ready. The write time is therefore the file
        // replacement alone, and the whole time is serializing plus replacing.
        const auto w = std::chrono::steady_clock::now();
        if (!qx::platform::replaceFileAtomically(ours, bytes, &error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return 1;
        }
        oursWrite.push_back(msSince(w));
        oursWhole.push_back(msSince(t));
        // The size printed at the end is that of the saved bytes, which can differ from the size
        // of the input.
        size = bytes.size();

        t = std::chrono::steady_clock::now();
        // The document is serialized again rather than reusing the bytes above, so that the whole
        // time of this side carries the same work.
        const QByteArray again = qx::pdfcore::saveToMemory(opened.document);
        const auto p = std::chrono::steady_clock::now();
        QSaveFile file(theirs);
        // QSaveFile writes to a temporary file and puts it in place of the target at commit, so
        // commit has to be inside the timed part. The tests run in order: a failed open or a short
        // write skips the commit and leaves the target as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(again) != again.size() ||
            !file.commit()) {
            std::fprintf(stderr, "QSaveFile failed: %s\n", qPrintable(file.errorString()));
            return 1;
        }
        theirsWrite.push_back(msSince(p));
        theirsWhole.push_back(msSince(t));
    }
    const double a = median(oursWhole), b = median(theirsWhole);
    const double wa = median(oursWrite), wb = median(theirsWrite);
    std::printf("save: %s (%.1f MB) over itself, median of %d runs: %.1f ms (write %.1f ms)\n",
        qPrintable(input), size / 1048576.0, runs, a, wa);
    std::printf("QSaveFile of the same bytes: %.1f ms (write %.1f ms)\n", b, wb);
    // A ratio below 1 means our side was faster: 90 ms against 100 ms prints 0.900.
    std::printf("ratio: %.3f whole, %.3f write\n", a / b, wa / wb);
    return 0;
}

}  // namespace

// A document whose page copy is the page organizer engine's, as the program's document does it.
class SplitSource : public IPDE_PEDocument {
public:
    // The pointer leads to a member of this object, so the object has to outlive the dialog that
    // works on it.
    qx::pdfcore::Document* GetPDFDocument() override { return &doc; }
    int GetPageCount() override { return doc.pageCount(); }
    QString GetFilePath(BOOL, BOOL) override { return path; }
    // A new manager is set up for each call, bound to the source document and then to the target.
    // Pages are copied only when Init succeeds, and the map is released on both paths.
    BOOL ExtractPages(const PDE_PageList& pages, qx::pdfcore::Document* target) override
    {
        CPE_PageOrganizerMgr mgr(doc);
        int copied = 0;
        if (mgr.Init(*target, 1))
            copied = mgr.ExtractPages(pages);
        mgr.ReleaseMap();
        // A partial copy counts as failure: 10 pages asked for and 9 copied answers false.
        return copied == int(pages.size());
    }
    qx::pdfcore::Document doc;
    QString path;
};

// Stands in for the running program, so the split engine can be driven without its main window. It
// answers for at most one document, and the count, the active document and the lookup by index all
// follow from the one pointer, so they cannot disagree.
class SplitApp : public IPDE_App {
public:
    IPDE_PEDocument* GetActiveDocument() override { return doc; }
    // The source is the one open document (splitting by size looks it up by its path).
    int CountDocuments() override { return doc ? 1 : 0; }
    IPDE_PEDocument* GetDocument(int index) override { return index == 0 ? doc : nullptr; }
    QString& LoadString(QString& out, IReader_ResourceProvider*, const QByteArray&, int id) override
    {
        // The assignment yields a reference to the caller's string, so the text is both stored
        // there and returned. The provider and the name are not used; the id alone picks the text.
        return out = qx::host::LoadResourceString(unsigned(id));
    }
    // Not owned: it points at a SplitSource on the stack of the calling benchmark, declared before
    // this object and so destroyed after it. While it is null the program has no open document.
    IPDE_PEDocument* doc = nullptr;
};

// 1000 pages of text, each with its own content stream and a shared font.
QString makeThousandPages(const QDir& out)
{
    using qx::pdfcore::Object;
    qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
    Object font = Object::newDictionary(doc);
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("Type1"));
    font.set("BaseFont", Object::name("Helvetica"));
    // As an indirect object the font is stored once and the pages refer to it; setting the
    // dictionary directly would write a copy into each page's resources.
    const Object fontRef = Object::addIndirect(doc, font);
    for (int i = 0; i < 1000; ++i) {
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 612, 792});
        Object fonts = Object::newDictionary(doc);
        fonts.set("F1", fontRef);
        Object resources = Object::newDictionary(doc);
        resources.set("Font", fonts);
        Object page = qx::pdfcore::pageDictionary(doc, i);
        page.set("Resources", resources);
        // The page number in the text makes the content streams differ, so a part can be checked
        // by eye for the right pages.
        page.set("Contents",
            Object::newStream(
                doc, "BT /F1 24 Tf 72 700 Td (Page " + QByteArray::number(i + 1) + ") Tj ET"));
    }
    const QString path = out.filePath(QStringLiteral("qx_thousand.pdf"));
    qx::pdfcore::saveToFile(doc, path);
    return path;
}

// Drives the dialog's engine without showing the dialog: a source and an app object are filled in
// first, then the options are set in code. The pages reach the parts through the source's
// ExtractPages when the engine asks for them.
int benchSplit(const QString& given, const QDir& out, bool alone)
{
    const QString input = given == QLatin1String("-") ? makeThousandPages(out) : given;
    SplitSource source;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(input);
    if (!opened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
        return 1;
    }
    source.doc = opened.document;
    // The path is made absolute so that it does not depend on the folder the program was started
    // in.
    source.path = QFileInfo(input).absoluteFilePath();
    SplitApp app;
    app.doc = &source;
    qx::platform::ScriptedPrompter prompter;
    // Declared after the prompter it points to, so it is destroyed first and its pointer stays
    // valid for its whole life.
    qx::platform::ScopedPrompter scoped(&prompter);
    const QString folder = out.filePath(QStringLiteral("qx_split/"));
    // The parts are counted by listing this folder, so files left by an earlier run would be added
    // to the count.
    QDir(folder).removeRecursively();
    CPDE_POSplitDlg::CreateFolderChain(folder);

    auto t = std::chrono::steady_clock::now();
    // Building the dialog and reading its options fall inside the timed part, as does the writing
    // of the parts.
    CPDE_POSplitDlg dlg(&app);
    // Starting from the dialog's own options keeps its other settings; the three fields changed
    // below send the parts to the emptied folder and let existing files be replaced.
    SplitOutputOptions options = dlg.Options();
    options.sameFolder = 0;
    options.outputFolder = folder;
    options.noOverwrite = 0;
    dlg.SplitByPageCount(dlg.Files(), 10, options);
    const double split = msSince(t);
    // Counting the files on disk shows what was really written. The generated 1000 pages in tens
    // should give 100.
    const int parts = int(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    // The return comes before the qpdf folder is touched, so an outside timing holds our work
    // alone.
    if (alone) {
        std::printf("split: %d pages into %d parts in %.1f ms (%s)\n", source.doc.pageCount(),
            parts, split, qPrintable(folder));
        return 0;
    }

    const QString qpdfFolder = out.filePath(QStringLiteral("qpdf_split/"));
    // Parts of an earlier run go, and the folder is made again before the clock starts, since qpdf
    // does not create it.
    QDir(qpdfFolder).removeRecursively();
    QDir().mkpath(qpdfFolder);
    t = std::chrono::steady_clock::now();
    // The one name given is a pattern: qpdf puts the page range of each part into it, before the
    // extension.
    const int qpdf = QProcess::execute(QStringLiteral("qpdf"),
        {QStringLiteral("--split-pages=10"), input, qpdfFolder + QStringLiteral("part.pdf")});
    const double qpdfMs = msSince(t);
    std::printf("split: %d pages into %d parts in %.1f ms (%s)\n", source.doc.pageCount(), parts,
        split, qPrintable(folder));
    // The exit code is printed beside the time because the time of a failed qpdf run says nothing
    // about the split.
    std::printf("qpdf --split-pages=10: %.1f ms (exit %d)\n", qpdfMs, qpdf);
    return 0;
}

// Set up like benchSplit but without a peer. The number of part writes is printed beside the
// number of parts, which shows how often the search for a fitting part size wrote to disk.
int benchSplitSize(const QString& given, const QDir& out)
{
    // Images of 256 KB on 200 pages come to 50 MB. The separate file name keeps this file apart
    // from the 100 MB one the other modes generate in the same folder.
    const QString input = given == QLatin1String("-")
        ? makeLargeFile(out, 256 * 1024, QStringLiteral("qx_fifty.pdf"))
        : given;
    SplitSource source;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(input);
    if (!opened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
        return 1;
    }
    source.doc = opened.document;
    source.path = QFileInfo(input).absoluteFilePath();
    SplitApp app;
    app.doc = &source;
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scoped(&prompter);
    const QString folder = out.filePath(QStringLiteral("qx_split_size/"));
    QDir(folder).removeRecursively();
    CPDE_POSplitDlg::CreateFolderChain(folder);

    auto t = std::chrono::steady_clock::now();
    CPDE_POSplitDlg dlg(&app);
    SplitOutputOptions options = dlg.Options();
    options.sameFolder = 0;
    options.outputFolder = folder;
    options.noOverwrite = 0;
    // The limit is 5242880 bytes. Twenty generated images of 262144 bytes fill it exactly, before
    // anything else in the file, so a part within the limit holds at most 19 of those pages and
    // 200 pages need at least 11 parts.
    dlg.SplitByFileSize(dlg.Files(), 5.0 * 1024 * 1024, options);
    const double split = msSince(t);
    const int parts = int(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    std::printf("split by size: %s (%.1f MB, %d pages) at 5 MB into %d parts in %.1f ms, %d part "
                "writes\n",
        qPrintable(input), QFileInfo(input).size() / 1048576.0, source.doc.pageCount(), parts,
        split, dlg.PartWrites());
    return 0;
}

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Merges two files and splits off the first half of the pages of the result, printing the
times; compare with
  qpdf --empty --pages a.pdf b.pdf -- merged.pdf
  qpdf merged.pdf --pages . 1-N -- half.pdf
Usage: qx_bench_organizer a.pdf b.pdf [output-folder]

With --encrypt it saves one file (or, given "-", a generated 100 MB file) with AES-256
passwords and times the same with
  qpdf --encrypt user owner 256 -- in.pdf out.pdf
Usage: qx_bench_organizer --encrypt file.pdf|- [output-folder] [--alone]

With --split it splits one file (or, given "-", a generated 1000-page file) into 10-page
parts with the split dialog's engine and times the same with
  qpdf --split-pages=10 in.pdf out.pdf
Usage: qx_bench_organizer --split file.pdf|- [output-folder] [--alone]
With --alone the peer is not run: the whole process is timed from outside against qpdf's.

With --split-size it splits one file (or, given "-", a generated 200-page 50 MB file) into
parts of at most 5 MB, printing the time and the number of part writes.
Usage: qx_bench_organizer --split-size file.pdf|- [output-folder]

With --save it saves one file (or, given "-", a generated 100 MB file) over itself the way
the program saves (the one file writer), each run timed whole, against the same bytes written
by QSaveFile into the same folder; prints the medians and their ratio.
Usage: qx_bench_organizer --save file.pdf|- [output-folder] [runs]
)usage";

int main(int argc, char** argv)
{
    // Help is answered before any application object exists, so it needs no display.
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    // The flag counts only as the fourth argument, so the output folder must be given before it,
    // as in --split - out --alone. In the third place it would be taken for the folder.
    const bool alone = argc > 4 && QString::fromLocal8Bit(argv[4]) == QLatin1String("--alone");
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--split-size")) {
        // Qt picks its platform plugin while the application object is constructed, so the
        // variable must be set before that. Offscreen lets the dialog be built on a machine with
        // no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication qt(argc, argv);
        try {
            return benchSplitSize(QString::fromLocal8Bit(argv[2]),
                QDir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
    }
    // The whole argument is compared, so --split-size cannot land here and the order of the two
    // tests does not matter.
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--split")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication qt(argc, argv);
        try {
            return benchSplit(QString::fromLocal8Bit(argv[2]),
                QDir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath()), alone);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
    }
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--save")) {
        try {
            // Text that is no number gives 0, and the lower bound makes it one run, which the
            // median needs. Without the argument there are 5 runs.
            return benchSave(QString::fromLocal8Bit(argv[2]),
                QDir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath()),
                argc > 4 ? std::max(1, std::atoi(argv[4])) : 5);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
    }
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--encrypt")) {
        try {
            return benchEncrypt(QString::fromLocal8Bit(argv[2]),
                QDir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath()), alone);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
    }
    // The modes above return once they have a file argument. One given without a file, such as
    // --split alone, ends here too, and so does a single file name.
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: %s a.pdf b.pdf [output-folder]\n       %s --encrypt file.pdf|- "
            "[output-folder]\n       %s --split file.pdf|- [output-folder]\n       %s --save "
            "file.pdf|- [output-folder] [runs]\n",
            argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    const QString a = QString::fromLocal8Bit(argv[1]);
    const QString b = QString::fromLocal8Bit(argv[2]);
    const QDir out(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath());
    qx::pdfcore::SaveOptions options;
    options.garbageCollect = true;
    try {
        auto t = std::chrono::steady_clock::now();
        CPE_DocMerger merger;
        // The tests stop at the first failure, so FinishMerge runs only after both files were
        // added. Its list names them in the order they were added.
        if (!merger.AddFile(a) || !merger.AddFile(b) || !merger.FinishMerge({}, {a, b}, {})) {
            std::fprintf(stderr, "merge failed\n");
            return 1;
        }
        // Opening and merging the two files is timed apart from writing the result, so a slow save
        // does not hide in the merge figure.
        const double merge = msSince(t);
        t = std::chrono::steady_clock::now();
        const QString merged = out.filePath(QStringLiteral("qx_merged.pdf"));
        qx::pdfcore::saveToFile(merger.GetTarget(), merged, options);
        const double mergeSave = msSince(t);
        const qx::pdfcore::Document result = merger.GetTarget();
        const int pages = result.pageCount();

        t = std::chrono::steady_clock::now();
        qx::pdfcore::Document half = qx::pdfcore::Document::createBlank();
        CPE_PageOrganizerMgr mgr(result);
        // The manager needs its target before pages can be copied, so a failed Init ends the run
        // here.
        if (!mgr.Init(half, 1)) {
            std::fprintf(stderr, "split failed\n");
            return 1;
        }
        // Indexes start at 0 and an odd count rounds down: of 7 pages, 0, 1 and 2 are copied. A
        // result of one page leaves the half empty.
        for (int i = 0; i < pages / 2; ++i)
            mgr.ExtractPage(i);
        // Releasing the map is part of the work of a split, so it comes before the clock is read.
        mgr.ReleaseMap();
        const double split = msSince(t);
        t = std::chrono::steady_clock::now();
        qx::pdfcore::saveToFile(half, out.filePath(QStringLiteral("qx_half.pdf")), options);
        const double splitSave = msSince(t);

        std::printf("merge: %d pages in %.1f ms, saved in %.1f ms (%s)\n", pages, merge, mergeSave,
            qPrintable(merged));
        std::printf(
            "split: %d pages in %.1f ms, saved in %.1f ms\n", half.pageCount(), split, splitSave);
        // qpdf numbers pages from 1, so the indexes 0 to 2 of the example above become 1-3 here.
        // The commands are printed for running by hand; this mode starts no peer itself.
        std::printf("compare: time qpdf --empty --pages %s %s -- m.pdf; time qpdf %s --pages . "
                    "1-%d -- h.pdf\n",
            argv[1], argv[2], qPrintable(merged), pages / 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
