// Print jobs on a private CUPS server: the job's document as the queue received it (its sheets
// in placed order, read back with pdftotext), pages printed as images in bands, progress,
// cancelling, file lists, the queue's own status, and what a failed job says.
#include "host/handlers.h"
#include "host/print_mgr.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/page.h"
#include "pdfcore/print_device.h"
#include "pdfcore/render.h"
#include "print/base_printer.h"
#include "print/print_settings.h"
#include "print/printer_mgr.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"
#include "print/quiet_printer.h"

#include "cups_server.h"
#include "font_pages.h"
#include "interop.h"
#include "pdf_objects.h"
#include "print_fixture.h"

#include <cups/cups.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

using qx::test::CupsServer;

// Options of one page of a hand-made file.
struct JobPage {
    // In points: 612 by 792 is letter paper, 8.5 by 11 inches at 72 points an inch.
    float width = 612;
    float height = 792;
    bool transparencyGroup = false;
    QByteArray annots;    // the /Annots array's objects, "<< ... >>" each
    bool blends = false;  // its box drawn at half opacity
};

// Pages with "Page N" in large type, one file of the given pages.
QByteArray jobPdf(const std::vector<JobPage>& pages)
{
    // A position in this list is an object number less one. Catalog, page tree and font take 1 to
    // 3; page i (from zero) is object 4 + 2i and its content 5 + 2i, so the second page is object
    // 6 with its content in 7. An object inserted before the pages would shift these references.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back(
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const JobPage& p = pages[i];
        // Sizes are cut to whole points here, so a fractional width or height in a JobPage is
        // lost.
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
            std::to_string(int(p.width)) + " " + std::to_string(int(p.height)) +
            "] /Resources << /Font << /F1 3 0 R >>" +
            (p.blends ? " /ExtGState << /Half << /ca 0.5 >> >>" : "") + " >> /Contents " +
            std::to_string(5 + 2 * i) + " 0 R";
        if (p.transparencyGroup)
            page += " /Group << /S /Transparency /CS /DeviceRGB >>";
        if (!p.annots.isEmpty())
            page += " /Annots [" + p.annots.toStdString() + "]";
        page += " >>";
        objects.push_back(page);
        // A box in each page's own place, so that the sheets' layout shows in their pictures.
        const std::string content = std::string(p.blends ? "/Half gs " : "") + "0.6 g " +
            std::to_string(72 + 20 * i) + " 200 200 300 re f 0 g BT /F1 36 Tf 72 72 Td (Page " +
            std::to_string(i + 1) + ") Tj ET\n";
        // The length counts the content with its final line feed, after which "endstream" follows
        // directly. It is taken from the finished string, so the content may change freely.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
            content + "endstream");
    }
    return qx::test::pdfFromObjects(objects);
}

std::vector<JobPage> plainPages(int count)
{
    // The elements are value-initialised and so take the defaults above: opaque letter pages
    // without annotations.
    return std::vector<JobPage>(std::size_t(count));
}

// Records what a job reports; `onSheet` runs on each finished sheet.
struct ProgressLog : CPDE_PrinterProgressEventHandler {
    // One text per report, in the order the reports arrive, so a test can compare the progress of
    // a whole job with one list.
    QStringList events;
    std::function<void(int, int)> onSheet;
    std::function<void(int, int)> onFile;
    void OnSheetPrinted(int done, int total) override
    {
        // Logged before the callback runs, because the callback may cancel the job or throw; the
        // sheet that set this off is then still in the list.
        events << QStringLiteral("sheet %1/%2").arg(done).arg(total);
        if (onSheet)
            onSheet(done, total);
    }
    void OnBandRendered(int band, int bands) override
    {
        events << QStringLiteral("band %1/%2").arg(band).arg(bands);
    }
    void OnJobFinished() override { events << QStringLiteral("finished"); }
    void OnFileStarted(int file, int files) override
    {
        events << QStringLiteral("file %1/%2").arg(file).arg(files);
        if (onFile)
            onFile(file, files);
    }
};

// Runs jobs through the real print engine and judges them by the document that came out at the
// queue. The helpers read that document back with this library and with outside tools, so that an
// error shared by writer and reader does not go unseen.
class PrintJobOnCups : public qx::test::CupsPrintFixture {
protected:
    // The jobs printed since `before`, once there are `count` of them (at most 30 s).
    static QList<int> newJobs(const QList<int>& before, int count)
    {
        QList<int> jobs;
        QElapsedTimer clock;
        clock.start();
        // The queue prints in its own time after Print() has returned, hence the polling. The list
        // is read at least once. When the time runs out, whatever has arrived is returned, so
        // callers check the size before they index the result. More than `count` jobs may come
        // back as well.
        do {
            jobs = server().printedJobs();
            for (int id : before)
                jobs.removeAll(id);
            if (jobs.size() >= count)
                break;
            QThread::msleep(20);
        } while (clock.elapsed() < 30000);
        return jobs;
    }

    QString pdfFile(const QString& name, const std::vector<JobPage>& pages)
    {
        return writeFile(name, jobPdf(pages));
    }
    // The text of every page of a PDF as pdftotext reads it, blanks simplified.
    QStringList pageTexts(const QByteArray& pdf)
    {
        // pdftotext works on a file, and each call overwrites the one of the call before. The page
        // count comes from our own reader; the tool then runs once per page, so the result has one
        // entry per sheet even where a sheet has no text.
        const QString file = writeFile(QStringLiteral("read-back.pdf"), pdf);
        auto opened = qx::pdfcore::Document::openMemory(pdf);
        // One marker text instead of an empty list: the comparison in the test then fails with a
        // readable reason.
        if (!opened.ok())
            return {QStringLiteral("<unreadable>")};
        QStringList texts;
        for (int page = 1; page <= opened.document.pageCount(); ++page) {
            QProcess tool;
            tool.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), file, QStringLiteral("-")});
            tool.waitForFinished(30000);
            // simplified() turns line ends, runs of blanks and the form feed pdftotext puts after
            // a page into single blanks and trims the ends. Two pages side by side or below each
            // other thus read "Page 1 Page 2", and a page that is one picture reads "".
            texts << QString::fromUtf8(tool.readAllStandardOutput()).simplified();
        }
        return texts;
    }
    // The size of a printed sheet in points, taken from its media box; `page` counts from zero.
    static qx::pdfcore::Rect pageSize(const QByteArray& pdf, int page)
    {
        auto opened = qx::pdfcore::Document::openMemory(pdf);
        return qx::pdfcore::pageBox(opened.document, page, qx::pdfcore::PageBox::Media);
    }
    // Whether a page of the job's document draws an image (a page printed as a picture).
    static bool drawsImage(const QByteArray& pdf, int page)
    {
        // Goes by the images named directly in the page's /XObject resources. An image nested in a
        // form is not found, and a small picture on a vector page counts just like a page-sized
        // one.
        auto opened = qx::pdfcore::Document::openMemory(pdf);
        const qx::pdfcore::Object xobjects =
            qx::pdfcore::pageResources(opened.document, page).get("XObject");
        for (const std::string& key : xobjects.keys())
            if (xobjects.get(key).get("Subtype").isName("Image"))
                return true;
        return false;
    }
    void checkWithOthers(const QByteArray& pdf, const char* what, int page = 0)
    {
        // `what` becomes part of a file name as well as of the messages, so it must not hold a
        // slash. The ASSERT below leaves this helper and not the test that called it: the test
        // goes on with the failure recorded.
        const QString file = writeFile(QStringLiteral("%1.pdf").arg(QLatin1String(what)), pdf);
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        ASSERT_TRUE(qpdf.waitForFinished(30000));
        EXPECT_EQ(qpdf.exitCode(), 0) << what << ": " << qpdf.readAll().toStdString();
        // A4 sheets are no whole number of points: compared finer than 72 dpi.
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(file, page, 150))
            EXPECT_TRUE(r.passed) << what << ": " << r.tool.toStdString() << ": "
                                  << r.message.toStdString();
    }

    // As checkWithOthers(), each other renderer's difference from ours at most that of the
    // input (drawn alike elsewhere, text to a pixel) and a little.
    void checkLikeTheInput(const QByteArray& input, const QByteArray& pdf, const char* what)
    {
        const QString file = writeFile(QStringLiteral("%1.pdf").arg(QLatin1String(what)), pdf);
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        ASSERT_TRUE(qpdf.waitForFinished(30000));
        EXPECT_EQ(qpdf.exitCode(), 0) << what << ": " << qpdf.readAll().toStdString();
        // The input goes through the same comparison first. Renderers differ in how they smooth
        // glyph edges, and a fixed limit would blame the print job for differences its input
        // already has.
        const QString inputFile =
            writeFile(QStringLiteral("%1-input.pdf").arg(QLatin1String(what)), input);
        const std::vector<qx::test::InteropResult> base =
            qx::test::compareWithOtherRenderers(inputFile, 0, 150, 1.0);
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(file, 0, 150, 1.0)) {
            // The limit is 0.15 or the input's own difference plus 0.05, whichever is larger: an
            // input at 0.20 allows 0.25, one at 0.05 stays at 0.15. Each tool is held to its own
            // figure, and one that gave no result for the input keeps 0.15.
            double limit = 0.15;
            for (const qx::test::InteropResult& b : base)
                if (b.tool == r.tool && b.ran)
                    limit = std::max(limit, b.difference + 0.05);
            EXPECT_TRUE(r.ran) << what << ": " << r.tool.toStdString();
            EXPECT_LE(r.difference, limit) << what << ": " << r.tool.toStdString();
        }
    }

    // One quiet job of `path` on the default queue with the record set up by `configure`.
    struct Job {
        // Stays 0 when the file does not load, the same value a failed print gives; `error` is
        // empty in the first case.
        int result = 0;
        // Empty when no new job reached the queue.
        QByteArray document;
        QString title;
        QString colorMode;  // the job's print-color-mode
        QStringList events;
        QString error;
    };
    // Loads the file, lists its first `pages` pages (-1 for the whole file), prints on this thread
    // and then waits for the queue. `configure` and the callbacks of `log` run inside the call.
    // The processor, store and engine end with it, so the result carries copies of what the tests
    // look at.
    Job runQuiet(const QString& path,
        const std::function<void(qx::print::PrintSettings&)>& configure, ProgressLog* log = nullptr,
        int pages = -1)
    {
        Job out;
        qx::print::PrintSettings settings;
        CPDE_PrinterProcesser processor;
        processor.SetPath(path);
        if (processor.LoadFile(path, QByteArray()) != 1)
            return out;
        processor.ResetPageCache();
        const int count = pages < 0 ? processor.GetPageCount() : pages;
        for (int p = 0; p < count; ++p)
            settings.AddPageEntry(p);
        // The size of the whole document, also when fewer pages are listed for printing.
        settings.DocumentPageCount = processor.GetPageCount();
        CPDE_PrinterStore store(m_reg.get());
        CPDE_QuietPrinter engine;
        // Bound before `configure` runs: the engine has to see the record as it stands when
        // Print() is called, and the changes a test makes come after whatever Bind() does. The
        // record, processor and store are declared before the engine and so outlive it.
        engine.Bind(settings, &processor, &store, nullptr);
        if (configure)
            configure(settings);
        // Takes the reports when the caller passes no log, so that `events` is filled either way.
        ProgressLog own;
        engine.ProgressTarget = log ? log : &own;
        const QList<int> before = server().printedJobs();
        out.result = engine.Print();
        out.error = engine.LastError;
        out.events = (log ? log : &own)->events;
        // The id is looked at twice: it must be above zero, and it must not be one of the jobs
        // printed before this run. Otherwise there is nothing to wait for, and an older job's
        // document could pass for this one's.
        if (engine.LastJobId() > 0 && !before.contains(engine.LastJobId())) {
            const qx::test::PrintedJob printed = server().waitForJob(engine.LastJobId());
            out.document = printed.document;
            out.colorMode = printed.option(QStringLiteral("print-color-mode"));
            out.title = jobTitle(engine.LastJobId());
        }
        return out;
    }
    // Asks for the jobs of all queues and users, finished ones included, since the job is usually
    // done by now. The titles belong to the array, so the text is converted before the array is
    // freed. If the request fails, the count is -1, the loop does not run and the title is empty.
    static QString jobTitle(int jobId)
    {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        QString title;
        for (int i = 0; i < count; ++i)
            if (jobs[i].id == jobId)
                title = QString::fromUtf8(jobs[i].title);
        cupsFreeJobs(count, jobs);
        return title;
    }
};

TEST_F(PrintJobOnCups, SheetsComeOutInPlacedOrderAndReadAlikeElsewhere)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    const QString eight = pdfFile(QStringLiteral("eight.pdf"), plainPages(8));
    const QString five = pdfFile(QStringLiteral("five.pdf"), plainPages(5));
    const struct {
        const char* what;
        QString file;
        std::function<void(qx::print::PrintSettings&)> configure;
        // Five pages at two a sheet need three sheets, the last one half empty. In the booklet of
        // eight, the two pages on a side add up to nine: 8 and 1, 2 and 7, 6 and 3, 4 and 5.
        // Folded in the middle, the two leaves then read from 1 to 8.
        QStringList sheets;  // the text of each printed sheet
        // The booklet turns the paper, while two a sheet keeps it upright; this is checked on the
        // first sheet.
        bool landscape;
    } cases[] = {
        {"one page a sheet", five, nullptr, {"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"},
            false},
        {"odd pages", five, [](qx::print::PrintSettings& s) { s.PageSubset = 1; },
            {"Page 1", "Page 3", "Page 5"}, false},
        {"two a sheet", five,
            [](qx::print::PrintSettings& s) {
                s.SetZoomMode(3);
                s.Arrange = 1;
                s.HorzFacingCount = 2;
                s.VertFacingCount = 1;
            },
            {"Page 1 Page 2", "Page 3 Page 4", "Page 5"}, false},
        {"booklet", eight, [](qx::print::PrintSettings& s) { s.SetZoomMode(6); },
            {"Page 8 Page 1", "Page 2 Page 7", "Page 6 Page 3", "Page 4 Page 5"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A null `configure` prints with the record's defaults, one page a sheet.
        const Job job = runQuiet(c.file, c.configure);
        ASSERT_EQ(job.result, 1) << job.error.toStdString();
        EXPECT_EQ(pageTexts(job.document), c.sheets);
        const qx::pdfcore::Rect size = pageSize(job.document, 0);
        EXPECT_EQ(size.width() > size.height(), c.landscape);
        checkWithOthers(job.document, c.what);
    }
}

TEST_F(PrintJobOnCups, EveryFontKeepsItsKindAndReadsAndDrawsAlikeElsewhere)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    // One page for each way a font can be embedded: as Type 1, as a CID font with CFF outlines, as
    // TrueType and as Type 3 glyph procedures. Each has to survive the copy into the job's
    // document as the same kind, since a viewer picks its font code by that.
    for (const qx::test::FontPage& page : {qx::test::type1Page(), qx::test::cidCffPage(),
             qx::test::trueTypePage(), qx::test::type3Page()}) {
        SCOPED_TRACE(page.kind.toStdString());
        ASSERT_FALSE(page.pdf.isEmpty()) << "missing: " << page.missingWhat.toStdString();
        const QString input = writeFile(QStringLiteral("input.pdf"), page.pdf);
        // Confirms first that the input holds exactly one font of the kind named, so that a
        // mismatch further down is the print job's doing.
        ASSERT_EQ(qx::test::pdffonts(input).types, QStringList {page.kind});
        const Job job = runQuiet(input, nullptr);
        ASSERT_EQ(job.result, 1) << job.error.toStdString();
        const QString printed = writeFile(QStringLiteral("printed.pdf"), job.document);
        const qx::test::FontList fonts = qx::test::pdffonts(printed);
        EXPECT_EQ(fonts.types, QStringList {page.kind});
        // pdffonts warns of a mismatch when a font dictionary's type does not agree with the
        // embedded font file. The glyphs may still draw in a tolerant viewer, so the drawings
        // alone would not show it.
        EXPECT_FALSE(fonts.warnings.contains(QStringLiteral("Mismatch")))
            << fonts.warnings.toStdString();
        EXPECT_EQ(pageTexts(job.document), QStringList {page.words});
        checkLikeTheInput(page.pdf, job.document, "fonts");
    }
    // An encrypted file's fonts and content are copied as they read, decrypted.
    const QString plain = writeFile(QStringLiteral("plain.pdf"), qx::test::type1Page().pdf);
    const QString locked = plain + QStringLiteral(".aes.pdf");
    // An empty user password with a separate owner password: the file opens without asking, as
    // runQuiet() passes no password, but its streams and strings are encrypted with 256-bit AES.
    // Copied undecrypted into the job's document, the font file and the text would be unreadable.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                      QStringLiteral("256"), QStringLiteral("--"), plain, locked}),
        0);
    const Job job = runQuiet(locked, nullptr);
    ASSERT_EQ(job.result, 1) << job.error.toStdString();
    EXPECT_EQ(pageTexts(job.document), QStringList {qx::test::type1Page().words});
    EXPECT_EQ(qx::test::pdffonts(writeFile(QStringLiteral("printed.pdf"), job.document)).types,
        QStringList {QStringLiteral("Type 1")});
}

TEST_F(PrintJobOnCups, OptionalContentPrintsAsPrintingShowsIt)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    // "Screen" is on for viewing and off for printing, "Paper" the other way round, "Both" on
    // for either; the catalog's view configuration applies the print state when printing.
    const std::string content = "BT /F1 36 Tf 72 600 Td /OC /S BDC (Screen) Tj EMC 0 -60 Td "
                                "/OC /P BDC (Paper) Tj EMC 0 -60 Td /OC /B BDC (Both) Tj EMC ET\n";
    // Objects 5, 6 and 7 are the groups Screen, Paper and Both. /D gives their state for viewing;
    // /AS says that on the Print event each group's /Usage /Print entry decides. Screen therefore
    // goes off and Paper on, while Both has no /Usage and keeps its ON. Text is drawn for all
    // three, so what is missing on the sheet was left out because of its group.
    const QByteArray pdf = qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R] /D << /ON [5 0 "
        "R 7 0 R] /OFF [6 0 R] /AS [<< /Event /Print /Category [/Print] /OCGs [5 0 R 6 0 R 7 0 R] "
        ">>] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 8 0 R >> "
        "/Properties << /S 5 0 R /P 6 0 R /B 7 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /OCG /Name (Screen) /Usage << /Print << /PrintState /OFF >> >> >>",
        "<< /Type /OCG /Name (Paper) /Usage << /Print << /PrintState /ON >> >> >>",
        "<< /Type /OCG /Name (Both) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
    const Job job = runQuiet(writeFile(QStringLiteral("layers.pdf"), pdf), nullptr);
    ASSERT_EQ(job.result, 1) << job.error.toStdString();
    // The two remaining words stand on separate lines of the sheet and are joined by a single
    // blank.
    EXPECT_EQ(pageTexts(job.document), QStringList {QStringLiteral("Paper Both")});
    // Ghostscript, which queues filter through, prints the same.
    QProcess gs;
    // The text goes to standard output ("-"), and -q keeps the program's banner out of it, which
    // would otherwise be compared along with the words.
    gs.start(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"),
            QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=txtwrite"),
            QStringLiteral("-sOutputFile=-"),
            writeFile(QStringLiteral("layers.pdf"), job.document)});
    ASSERT_TRUE(gs.waitForFinished(60000));
    EXPECT_EQ(
        QString::fromUtf8(gs.readAllStandardOutput()).simplified(), QStringLiteral("Paper Both"));
}

TEST_F(PrintJobOnCups, InGrayscaleTheQueueIsAskedForGrayAndEveryPageIsGray)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    // A red box and blue text.
    const std::string content = "1 0 0 rg 72 400 300 200 re f 0 0 1 rg BT /F1 36 Tf 72 300 Td "
                                "(Blue) Tj ET\n";
    const QString path = writeFile(QStringLiteral("colour.pdf"),
        qx::test::pdfFromObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 "
                "0 R >> >> /Contents 4 0 R >>",
                "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                    "endstream",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    // The same file is printed both ways. The colour run is the control: it shows that the file
    // has colour to lose and that the pixel test below can see it.
    for (const int gray : {0, 1}) {
        SCOPED_TRACE(gray);
        const Job job = runQuiet(path, [&](qx::print::PrintSettings& s) { s.Gray = gray; });
        ASSERT_EQ(job.result, 1) << job.error.toStdString();
        EXPECT_EQ(job.colorMode, gray ? QStringLiteral("monochrome") : QStringLiteral("color"));
        auto opened = qx::pdfcore::Document::openMemory(job.document);
        ASSERT_TRUE(opened.ok());
        const qx::pdfcore::Object xobjects =
            qx::pdfcore::pageResources(opened.document, 0).get("XObject");
        // The colour space of each image on the sheet. In gray, the page is replaced by bands and
        // each image must be DeviceGray; an RGB image with equal components would look right but
        // is not accepted. In colour, this page should hold no image at all.
        QStringList images;
        for (const std::string& key : xobjects.keys())
            if (xobjects.get(key).get("Subtype").isName("Image"))
                images << QString::fromStdString(xobjects.get(key).get("ColorSpace").toName());
        if (gray) {
            ASSERT_FALSE(images.isEmpty()) << "printed as gray bands";
            EXPECT_EQ(images.count(QStringLiteral("DeviceGray")), images.size());
        } else {
            EXPECT_TRUE(images.isEmpty()) << "printed as vector content";
        }
        // Nothing on the sheet has colour: red, green and blue alike in every pixel.
        qx::pdfcore::RenderOptions options;
        // Half size, 306 by 396 pixels, is plenty: the red box is still 150 by 100 pixels.
        options.matrix = qx::pdfcore::pageToDevice(opened.document, 0, 0.5f);
        const QImage drawn =
            qx::pdfcore::toQImage(qx::pdfcore::renderPage(opened.document, 0, options));
        // Red against green and green against blue is enough, as both agree only when a pixel is
        // gray. The margin of 8 levels leaves room for rounding, while pure red differs by 255.
        // The search ends at the first coloured pixel.
        bool coloured = false;
        for (int y = 0; y < drawn.height() && !coloured; ++y)
            for (int x = 0; x < drawn.width() && !coloured; ++x) {
                const QRgb c = drawn.pixel(x, y);
                coloured = std::abs(qRed(c) - qGreen(c)) > 8 || std::abs(qGreen(c) - qBlue(c)) > 8;
            }
        EXPECT_EQ(coloured, !gray);
    }
}

TEST_F(PrintJobOnCups, PagesNeedingABackdropPrintAsImagesInBandsExceptOnPosters)
{
    // 300 dpi: a page 720 points high at actual size is 3000 device rows.
    ASSERT_TRUE(server().addQueue(QStringLiteral("Fine"), QStringLiteral("QX"), true, 300));
    // Both a transparency group and something that really blends: the box is drawn at half
    // opacity. The second page of the file is a plain one, so a single job shows both ways of
    // printing side by side.
    JobPage tall;
    tall.width = 400;
    tall.height = 720;
    tall.transparencyGroup = true;
    tall.blends = true;
    const QString path = pdfFile(QStringLiteral("tall.pdf"), {tall, JobPage()});
    const Job job = runQuiet(path, [](qx::print::PrintSettings& s) { s.SetZoomMode(0); });
    ASSERT_EQ(job.result, 1) << job.error.toStdString();
    // Bands count from one and sheets from zero. The three bands of the first page come before
    // "sheet 0/2", the report that this sheet is done; the second page is vector content and
    // reports no band.
    EXPECT_EQ(job.events,
        QStringList({"band 1/3", "band 2/3", "band 3/3", "sheet 0/2", "sheet 1/2", "finished"}));
    EXPECT_TRUE(drawsImage(job.document, 0));
    EXPECT_FALSE(drawsImage(job.document, 1)) << "an opaque page prints as vector content";
    // The first sheet is a picture and has no text to extract; the second still has its words.
    EXPECT_EQ(pageTexts(job.document), QStringList({"", "Page 2"}));
    checkWithOthers(job.document, "bands");

    // The setting turns even the opaque second page into an image, one that would print as vector
    // content if left alone.
    const Job asked = runQuiet(path, [](qx::print::PrintSettings& s) { s.PrintAsImage = 1; });
    ASSERT_EQ(asked.result, 1);
    EXPECT_TRUE(drawsImage(asked.document, 1)) << "print as image";

    // The same blending page on a poster: its text can still be extracted, which it could not if
    // the tiles were pictures.
    const Job poster = runQuiet(path, [](qx::print::PrintSettings& s) { s.SetZoomMode(5); });
    ASSERT_EQ(poster.result, 1) << poster.error.toStdString();
    EXPECT_FALSE(drawsImage(poster.document, 0)) << "posters print vector content";
    EXPECT_EQ(pageTexts(poster.document).value(0), QStringLiteral("Page 1"));
}

// A cairo page (a transparency group on every page) and a page with a Highlight comment (its
// appearance multiplies) print as vector content: their text stays text.
TEST_F(PrintJobOnCups, CairoPagesAndHighlightsPrintAsVectors)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    ASSERT_TRUE(server().addQueue(QStringLiteral("Fine"), QStringLiteral("QX"), true, 300));
    const QString svg = writeFile(QStringLiteral("card.svg"),
        "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='200'>"
        "<rect x='10' y='10' width='380' height='180' fill='#ddeeff'/>"
        "<text x='30' y='100' font-family='DejaVu Sans' font-size='28'>Cairo keeps "
        "vectors</text></svg>");
    // Written empty just to obtain a path in the test's folder; rsvg-convert replaces the content.
    const QString cairo = writeFile(QStringLiteral("cairo.pdf"), QByteArray());
    QProcess convert;
    convert.start(QStringLiteral("rsvg-convert"),
        {QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("-o"), cairo, svg});
    ASSERT_TRUE(convert.waitForFinished(30000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAll().toStdString();
    {
        // Checks the premise: without a page group in cairo's output, this case would pass without
        // trying anything.
        auto opened = qx::pdfcore::Document::open(cairo);
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(qx::pdfcore::pageDictionary(opened.document, 0)
                        .get("Group")
                        .get("S")
                        .isName("Transparency"))
            << "cairo's page group";
    }
    const std::string body = "BT /F1 36 Tf 72 72 Td (Page 1) Tj ET\n";
    // A yellow rectangle of 240 by 60 that multiplies with what is under it. The annotation's
    // rectangle [60 60 300 120] has the same size, so the appearance is placed unscaled, right
    // over the words at (72, 72).
    const std::string mark = "/M gs 1 1 0 rg 0 0 240 60 re f\n";
    const QString marked = writeFile(QStringLiteral("marked.pdf"),
        qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 "
            "0 R >> >> /Contents 5 0 R /Annots [6 0 R] >>",
            "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "endstream",
            "<< /Type /Annot /Subtype /Highlight /Rect [60 60 300 120] /F 4 /AP << /N 7 0 R >> >>",
            "<< /Type /XObject /Subtype /Form /BBox [0 0 240 60] /Resources << /ExtGState << /M "
            "<< /BM /Multiply >> >> >> /Length " +
                std::to_string(mark.size()) + " >>\nstream\n" + mark + "endstream"}));
    const struct {
        const char* name;
        QString path;
        QString words;
    } cases[] = {
        {"cairo", cairo, QStringLiteral("Cairo keeps vectors")},
        {"highlight", marked, QStringLiteral("Page 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Job job = runQuiet(c.path, nullptr);
        ASSERT_EQ(job.result, 1) << job.error.toStdString();
        EXPECT_FALSE(job.events.contains(QStringLiteral("band 1/1")));
        EXPECT_FALSE(drawsImage(job.document, 0));
        EXPECT_EQ(pageTexts(job.document).value(0), c.words);
        // The input is read back from its file because one of the two was made by an outside tool
        // and is not in memory.
        QFile input(c.path);
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        checkLikeTheInput(input.readAll(), job.document, c.name);
    }
}

TEST_F(PrintJobOnCups, WhatPrintsOfTheAnnotations)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    // Each annotation's appearance writes "Mark" and its subtype.
    std::vector<std::string> objects;
    // Catalog, page tree, font, page and page content are objects 1 to 5. Annotation i (from zero)
    // is object 6 + 2i and its appearance 7 + 2i: Highlight takes 6 and 7, Widget, the seventh, 18
    // and 19. The loops below rely on this order of push_back calls.
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const struct {
        const char* subtype;
        // The /F flags; 4 is the Print flag. Square is without it and must stay off paper whatever
        // the setting.
        int flags;
    } annots[] = {{"Highlight", 4}, {"Redact", 4}, {"Link", 4}, {"Text", 4}, {"Stamp", 4},
        {"Square", 0}, {"Widget", 4}};
    std::string refs;
    for (std::size_t i = 0; i < std::size(annots); ++i)
        refs += std::to_string(6 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                      "<< /F1 3 0 R >> >> /Contents 5 0 R /Annots [" +
        refs + "] >>");
    const std::string body = "BT /F1 24 Tf 72 720 Td (Body) Tj ET\n";
    objects.push_back(
        "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "endstream");
    for (std::size_t i = 0; i < std::size(annots); ++i) {
        // The rectangles are 30 points high and start 60 apart: 100 to 130, 160 to 190, up to 460
        // to 490. Each mark has its own line, well below the body text at 720, so no word runs
        // into another when the text is extracted.
        const std::string y = std::to_string(100 + 60 * i);
        objects.push_back(std::string("<< /Type /Annot /Subtype /") + annots[i].subtype +
            " /Rect [100 " + y + " 300 " + std::to_string(130 + 60 * i) + "] /F " +
            std::to_string(annots[i].flags) + " /AP << /N " + std::to_string(7 + 2 * i) +
            " 0 R >> >>");
        const std::string text =
            std::string("BT /F1 12 Tf 2 10 Td (Mark") + annots[i].subtype + ") Tj ET\n";
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font "
                          "<< /F1 3 0 R >> >> /Length " +
            std::to_string(text.size()) + " >>\nstream\n" + text + "endstream");
    }
    const QString path = writeFile(QStringLiteral("annots.pdf"), qx::test::pdfFromObjects(objects));
    // What each value of PrintWhat lets through. Redact marks come with 0 and not with 1, where
    // Highlight and Stamp appear; 2 keeps the stamp but drops the highlight; 3 leaves just the
    // form field, without even the page's own content. The Text note prints in none of them,
    // although it has the Print flag.
    const struct {
        int printWhat;
        QStringList shown;
    } cases[] = {
        {0, {"Body", "MarkRedact", "MarkLink", "MarkWidget"}},
        {1, {"Body", "MarkHighlight", "MarkLink", "MarkStamp", "MarkWidget"}},
        {2, {"Body", "MarkLink", "MarkStamp", "MarkWidget"}},
        {3, {"MarkWidget"}},
    };
    const QStringList all = {"Body", "MarkHighlight", "MarkRedact", "MarkLink", "MarkText",
        "MarkStamp", "MarkSquare", "MarkWidget"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printWhat);
        const Job job =
            runQuiet(path, [&](qx::print::PrintSettings& s) { s.PrintWhat = c.printWhat; });
        ASSERT_EQ(job.result, 1) << job.error.toStdString();
        const QString text = pageTexts(job.document).value(0);
        // Compares presence in both directions, so an unwanted mark fails as well as a missing
        // one. This works because no word in the list is part of another.
        for (const QString& word : all)
            EXPECT_EQ(text.contains(word), c.shown.contains(word)) << word.toStdString();
    }
}

TEST_F(PrintJobOnCups, ProgressCancelAndTheDocumentsName)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    const QString path = pdfFile(QStringLiteral("report.pdf"), plainPages(4));
    const Job whole = runQuiet(path, nullptr);
    ASSERT_EQ(whole.result, 1);
    // Sheets are reported by their index from zero, so four sheets end with 3/4 and not with 4/4.
    EXPECT_EQ(whole.events,
        QStringList({"sheet 0/4", "sheet 1/4", "sheet 2/4", "sheet 3/4", "finished"}));
    // The title is the bare file name, without its folder.
    EXPECT_EQ(whole.title, QStringLiteral("report.pdf"));

    // Cancel while sheet 3 prints: sheets 1 and 2 go out whole, the job ends normally.
    CPDE_QuietPrinter* running = nullptr;
    ProgressLog log;
    // The report with index 1 means that the second sheet is done. The flag set here is seen
    // before the third is finished, which is why the list below has no "sheet 2/4".
    log.onSheet = [&](int done, int) {
        if (done == 1 && running)
            running->CancelRequested = 1;
    };
    {
        qx::print::PrintSettings settings;
        CPDE_PrinterProcesser processor;
        processor.SetPath(path);
        ASSERT_EQ(processor.LoadFile(path, QByteArray()), 1);
        processor.ResetPageCache();
        for (int p = 0; p < 4; ++p)
            settings.AddPageEntry(p);
        CPDE_PrinterStore store(m_reg.get());
        CPDE_QuietPrinter engine;
        running = &engine;
        engine.Bind(settings, &processor, &store, nullptr);
        engine.ProgressTarget = &log;
        // Cancelling is not a failure: the result is 1, the finish is reported as usual, and the
        // job with the first two sheets is still sent.
        EXPECT_EQ(engine.Print(), 1);
        EXPECT_EQ(log.events, QStringList({"sheet 0/4", "sheet 1/4", "finished"}));
        EXPECT_EQ(pageTexts(server().waitForJob(engine.LastJobId()).document),
            QStringList({"Page 1", "Page 2"}));
    }

    // A document without a path spools under the stand-in name.
    {
        auto opened = qx::pdfcore::Document::open(path);
        qx::print::PrintSettings settings;
        CPDE_PrinterProcesser processor;
        // The processor is given a pointer to a document opened here. `opened` is declared before
        // it and so stays alive until the processor is gone.
        ASSERT_EQ(processor.AttachDocument(&opened.document), 1);
        processor.ResetPageCache();
        settings.AddPageEntry(0);
        CPDE_PrinterStore store(m_reg.get());
        CPDE_QuietPrinter engine;
        engine.Bind(settings, &processor, &store, nullptr);
        ASSERT_EQ(engine.Print(), 1);
        server().waitForJob(engine.LastJobId());
        EXPECT_EQ(jobTitle(engine.LastJobId()), QStringLiteral("Select a file first!"));
    }
}

TEST_F(PrintJobOnCups, APosterPrintsOneTilePerSheetWithItsLabelAndMarks)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    const QString path = pdfFile(QStringLiteral("poster.pdf"), plainPages(1));
    const Job job = runQuiet(path, [](qx::print::PrintSettings& s) {
        s.SetZoomMode(5);
        // At 200 % the letter page measures 1224 by 1584 points. Neither letter nor A4 paper holds
        // that in either direction, so at least two tiles are needed each way, four in all.
        s.LayoutScale = 2.0;
        s.TileLabels = 1;
        s.CutMarks = 1;
    });
    ASSERT_EQ(job.result, 1) << job.error.toStdString();
    const QStringList tiles = pageTexts(job.document);
    ASSERT_GE(tiles.size(), 4) << "a page at 200 % takes several sheets";
    // The label starts with the tile's place in parentheses, then the page number and the file
    // name. The text searched for begins at the closing parenthesis, so it fits each tile's place,
    // and its final blank shows that something follows the name.
    for (int t = 0; t < tiles.size(); ++t)
        EXPECT_TRUE(tiles[t].contains(QStringLiteral(") -1- poster.pdf ")))
            << tiles[t].toStdString();
    // The first sheet out is the tile (1,1).
    EXPECT_TRUE(tiles[0].startsWith(QStringLiteral("(1,1) -1- poster.pdf")))
        << tiles[0].toStdString();
    // The tile that shows the page's text reads alike elsewhere (the labels' type is a small
    // part of it).
    const auto shown = std::find_if(tiles.begin(), tiles.end(),
        [](const QString& t) { return t.contains(QStringLiteral("Page 1")); });
    // Checked before the subtraction below, which yields the tile's index from zero as the page to
    // compare.
    ASSERT_NE(shown, tiles.end());
    checkWithOthers(job.document, "poster", int(shown - tiles.begin()));
}

// A stamp handler that puts a picture and a line of text on every page, counting its calls.
class StampingHandler : public IReader_PrintEventHandler {
public:
    int imageCalls = 0;
    // Owned by the handler, and the items it hands out point to it, so the handler has to live
    // until the job is printed.
    QImage picture {20, 10, QImage::Format_ARGB32};
    StampingHandler() { picture.fill(QColor(200, 0, 0)); }
    BOOL AcceptDocument(qx::pdfcore::Document*) override { return 1; }
    int CountImageItems(qx::pdfcore::Document*) override { return 1; }
    int CountTextItems(qx::pdfcore::Document*) override { return 1; }
    BOOL GetImageItem(qx::pdfcore::Document*, int, int, const QRect&, PrintImageItem& out) override
    {
        ++imageCalls;
        out.bitmap = &picture;
        out.x = 300;
        out.y = 600;
        // An image matrix: it maps the unit square to 200 by 100 points, the same two to one as
        // the 20 by 10 picture, so the picture is enlarged without distortion. The place comes
        // from x and y, and the matrix has no offset of its own.
        const float size[6] = {200, 0, 0, 100, 0, 0};
        std::copy(std::begin(size), std::end(size), out.matrix);
        return 1;
    }
    BOOL GetTextItem(qx::pdfcore::Document*, int, int, const QRect&, PrintTextItem& out) override
    {
        out.text = QStringLiteral("Stamped copy");
        out.faceName = QStringLiteral("DejaVu Sans");
        out.fontSize = 24;
        out.x = 300;
        out.y = 560;
        out.color = 0xff0000;  // blue: red is the low byte
        return 1;
    }
    void OnPageRendered(qx::pdfcore::Document*, const float (&)[6], int, QPainter*) override {}
};

class StampingProvider : public IReader_PrintProvider {
public:
    // Borrows the handler, which must outlive both the provider and the job.
    explicit StampingProvider(IReader_PrintEventHandler* handler)
        : m_handler(handler)
    {}
    int CountPrintEventHandlers() override { return 1; }
    IReader_PrintEventHandler* GetPrintEventHandler(int) override { return m_handler; }
    int CanPrint() override { return 1; }

private:
    IReader_PrintEventHandler* m_handler;
};

TEST_F(PrintJobOnCups, AStampHandlersItemsPrintOnEveryPageAskedForOnce)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    const QString path = pdfFile(QStringLiteral("stamped.pdf"), plainPages(2));
    StampingHandler handler;
    StampingProvider provider(&handler);
    for (const bool asImage : {false, true}) {
        SCOPED_TRACE(asImage ? "pages as images" : "vector pages");
        // The handler serves both runs, so the count starts again for each.
        handler.imageCalls = 0;
        qx::print::PrintSettings settings;
        settings.PrintAsImage = asImage;
        CPDE_PrinterProcesser processor;
        processor.SetPath(path);
        ASSERT_EQ(processor.LoadFile(path, QByteArray()), 1);
        processor.SetProvider(&provider);
        processor.ResetPageCache();
        // Page 1 twice: it is stamped once.
        for (int page : {0, 1, 0})
            settings.AddPageEntry(page);
        CPDE_PrinterStore store(m_reg.get());
        CPDE_QuietPrinter engine;
        engine.Bind(settings, &processor, &store, &provider);
        ASSERT_EQ(engine.Print(), 1) << engine.LastError.toStdString();
        EXPECT_EQ(handler.imageCalls, 2);
        const QByteArray printed = server().waitForJob(engine.LastJobId()).document;
        const QStringList texts = pageTexts(printed);
        ASSERT_EQ(texts.size(), 3);
        for (int sheet = 0; sheet < 3; ++sheet) {
            EXPECT_TRUE(texts[sheet].contains(QStringLiteral("Stamped copy")))
                << texts[sheet].toStdString();
            // On the vector pages the image found is the stamp's picture; in the other run the
            // page itself is one as well.
            EXPECT_TRUE(drawsImage(printed, sheet));
        }
        checkWithOthers(printed, asImage ? "stamped-image" : "stamped");
    }
}

TEST_F(PrintJobOnCups, DeletingTheJobInTheQueueStopsIt)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    const QString path = pdfFile(QStringLiteral("long.pdf"), plainPages(5));
    ProgressLog log;
    // Runs inside Print(), after the first sheet and while the job is still open. It goes through
    // CUPS itself and leaves the engine's cancel flag alone, so the engine has to learn from the
    // queue that its job is gone.
    log.onSheet = [](int done, int) {
        if (done != 0)
            return;
        // The person deletes the job waiting in the queue.
        cups_job_t* jobs = nullptr;
        const int count =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "QXTest", 0, CUPS_WHICHJOBS_ACTIVE);
        // The last argument, 0, cancels the job without purging it from the server's history, so
        // its state can still be asked for.
        for (int i = 0; i < count; ++i)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, "QXTest", jobs[i].id, 0);
        cupsFreeJobs(count, jobs);
    };
    const QList<int> before = server().printedJobs();
    const Job job = runQuiet(path, nullptr, &log);
    EXPECT_EQ(job.result, 1) << "a job stopped in its queue is no failure";
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    // A complete job would log five sheets and the finish, six entries. Fewer means that the
    // engine stopped early, though how many sheets it gets through before it notices depends on
    // timing.
    EXPECT_LT(log.events.size(), 6) << "stopped before the last sheet was reported";
    EXPECT_EQ(log.events.value(0), QStringLiteral("sheet 0/5"));
    EXPECT_EQ(log.events.last(), QStringLiteral("finished"));
    EXPECT_EQ(server().printedJobs(), before) << "nothing reaches the printer";
}

TEST_F(PrintJobOnCups, APageUsedTwiceStaysLoadedUntilItsLastEntry)
{
    const QString path = pdfFile(QStringLiteral("two.pdf"), plainPages(2));
    qx::print::PrintSettings settings;
    CPDE_PrinterProcesser processor;
    ASSERT_EQ(processor.LoadFile(path, QByteArray()), 1);
    processor.ResetPageCache();
    for (int page : {0, 1, 0})
        settings.AddPageEntry(page);
    // No store and no provider: nothing is printed here, and the test just exercises the release
    // of pages.
    CPDE_QuietPrinter engine;
    engine.Bind(settings, &processor, nullptr, nullptr);
    // The arguments are the page and the index of the entry just printed. The entries are pages 0,
    // 1, 0, so page 0 is still needed by the entry with index 2 and must stay. Releasing it at its
    // first use would take it away from the third sheet.
    engine.ReleaseIfLastUse(0, 0);
    EXPECT_NE(processor.GetPage(0), nullptr) << "entry 2 still needs page 1";
    engine.ReleaseIfLastUse(1, 1);
    EXPECT_EQ(processor.GetPage(1), nullptr);
    engine.ReleaseIfLastUse(0, 2);
    EXPECT_EQ(processor.GetPage(0), nullptr);
}

TEST_F(PrintJobOnCups, AFileListJobPrintsEachFileAndCancelSkipsOnlyTheCurrentOne)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    // Owns the entries, while the settings hold raw pointers to them. Being declared first, it is
    // destroyed after the settings. Moving a unique_ptr into the vector leaves the entry at its
    // address, so the pointers stay good.
    std::vector<std::unique_ptr<qx::print::PrintFileEntry>> files;
    qx::print::PrintSettings settings;
    for (int f = 0; f < 3; ++f) {
        auto entry = std::make_unique<qx::print::PrintFileEntry>();
        entry->path = pdfFile(QStringLiteral("file%1.pdf").arg(f + 1), plainPages(3));
        settings.AllFiles.insert(f, entry.get());
        files.push_back(std::move(entry));
    }
    // The second file may not be printed.
    {
        qx::test::PdfSpec denied;
        denied.pages = 2;
        // Clears the bit of value 4, the right to print. makePdf() encrypts the file for this but
        // sets no user password, so it opens and is then refused for its permissions.
        denied.permissions = 0xFFFFFFFFu & ~4u;
        files[1]->path = makePdf(QStringLiteral("denied.pdf"), denied);
    }
    settings.FileListJob = 1;
    settings.RangeType = 0;
    CPDE_PrinterProcesser processor;
    ASSERT_EQ(processor.LoadFile(files[0]->path, QByteArray()), 1);
    CPDE_PrinterStore store(m_reg.get());
    CPDE_QuietPrinter engine;
    engine.Bind(settings, &processor, &store, nullptr);
    ProgressLog log;
    engine.ProgressTarget = &log;
    const QList<int> before = server().printedJobs();
    // A refused file does not fail the list: a message names it, the job goes on to the next one
    // and the result is 1.
    EXPECT_EQ(engine.Print(), 1);
    EXPECT_EQ(
        messages(), QStringList({"Sorry, printing this document is not allowed.\ndenied.pdf"}));
    QList<int> jobs = newJobs(before, 2);
    ASSERT_EQ(jobs.size(), 2) << "the refused file prints nothing";
    EXPECT_EQ(pageTexts(server().waitForJob(jobs[0]).document),
        QStringList({"Page 1", "Page 2", "Page 3"}));
    // Files count from zero. The refused one, index 1, is never reported as started, yet it still
    // counts in the total of three.
    EXPECT_EQ(log.events.filter(QStringLiteral("file")), QStringList({"file 0/3", "file 2/3"}));

    // Cancel on the first sheet of file 2: file 2 stops, file 3 prints whole.
    m_prompter.clear();
    files[1]->path = pdfFile(QStringLiteral("middle.pdf"), plainPages(3));
    // The entry has a processor of its own. It is reset along with the change of path, so that
    // nothing of the refused file stays in it.
    files[1]->processor.Reset();
    int currentFile = -1;
    log.events.clear();
    log.onFile = [&](int file, int) { currentFile = file; };
    // Sets the flag at each sheet reported for the second file and at no other. The third file
    // prints whole, so a cancel request must not carry over from one file to the next.
    log.onSheet = [&](int, int) {
        if (currentFile == 1)
            engine.CancelRequested = 1;
    };
    const QList<int> second = server().printedJobs();
    engine.Bind(settings, &processor, &store, nullptr);
    EXPECT_EQ(engine.Print(), 1);
    jobs = newJobs(second, 3);
    // The cancelled file still makes a job, holding the one sheet that was done when the request
    // came.
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(pageTexts(server().waitForJob(jobs[1]).document), QStringList({"Page 1"}));
    EXPECT_EQ(pageTexts(server().waitForJob(jobs[2]).document),
        QStringList({"Page 1", "Page 2", "Page 3"}));
    // The counts run over the whole list: three files of three sheets make nine. The second file
    // holds the indices 3 to 5, so 5/9 is its last.
    EXPECT_TRUE(log.events.contains(QStringLiteral("sheet 5/9"))) << "file 2 counted in full";
}

TEST_F(PrintJobOnCups, AJobThatFailsMidwaySaysSoAndLeavesTheDocumentAsItWas)
{
    const QString path = pdfFile(QStringLiteral("three.pdf"), plainPages(3));
    // The file's bytes before the first job, compared after each case to show that a failed job
    // writes nothing to its source.
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const struct {
        const char* what;
        // Called from within the engine's Print() through the progress log, so a case can make the
        // job fail at a chosen sheet without touching the engine. `done` is the sheet's index from
        // zero.
        std::function<void(int)> afterSheet;
        int sheetsSent;  // of the job that reached the queue; -1: none
    } cases[] = {
        {"the printer goes away",
            [](int done) {
                if (done == 0)
                    server().removeQueue(QStringLiteral("Failing"));
            },
            -1},
        {"an error while printing the sheets",
            [](int done) {
                if (done == 1)
                    throw std::runtime_error("the renderer gave up");
            },
            2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_prompter.clear();
        // Added for each case, because the first one removes the queue in the middle of its job.
        ASSERT_TRUE(server().addQueue(QStringLiteral("Failing"), QStringLiteral("QX"), true));
        ProgressLog log;
        log.onSheet = [&](int done, int) { c.afterSheet(done); };
        const QList<int> jobsBefore = server().printedJobs();
        const Job job = runQuiet(path, nullptr, &log);
        // The exception thrown in the callback must not leave Print(). It comes back as result 0
        // with its text in LastError, the same text as in the single message box, and the finish
        // is still reported so that a progress display can close.
        EXPECT_EQ(job.result, 0);
        EXPECT_FALSE(job.error.isEmpty());
        EXPECT_EQ(messages(), QStringList({job.error}));
        EXPECT_TRUE(log.events.endsWith(QStringLiteral("finished")));
        if (c.sheetsSent >= 0) {
            EXPECT_TRUE(job.error.contains(QStringLiteral("the renderer gave up")))
                << job.error.toStdString();
            const QList<int> jobs = newJobs(jobsBefore, 1);
            ASSERT_EQ(jobs.size(), 1) << "the sheets printed before still go out";
            // The throw comes with the report of index 1, when two sheets are complete; these two
            // are what the queue receives.
            EXPECT_EQ(pageTexts(server().waitForJob(jobs.front()).document).size(), c.sheetsSent);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "the document is left as it was";
        server().removeAllQueues();
    }
}

TEST(PrintDevice, SheetsOfContentFormsBitmapsLinesAndText)
{
    auto opened = qx::pdfcore::Document::openMemory(jobPdf(plainPages(1)));
    ASSERT_TRUE(opened.ok());
    qx::pdfcore::PrintDevice device;
    // Calls out of order throw and leave the device usable: the same one goes on to make the two
    // sheets below.
    EXPECT_THROW(device.finish(), qx::pdfcore::PdfError) << "no sheets";
    EXPECT_THROW(device.strokeRect({0, 0, 10, 10}), qx::pdfcore::PdfError) << "no sheet open";
    // 150 dpi letter paper with a printable area 30 pixels in.
    device.beginSheet(1275, 1650, 150, 150, 30, 30);
    EXPECT_THROW(device.beginSheet(1275, 1650, 150, 150, 0, 0), qx::pdfcore::PdfError);
    device.pushClip({0, 0, 1215, 1590});
    // Page units are points and the sheet's are pixels, hence the scale 150 / 72, about 2.08.
    device.runPageContents(
        opened.document, 0, qx::pdfcore::pageToDevice(opened.document, 0, 150.0f / 72.0f));
    device.popClip();
    qx::pdfcore::Bitmap band(200, 100);
    band.fill(0xff0000ff);
    device.drawBitmap(band, {100, 100, 300, 200});
    device.strokeRect({400, 400, 600, 500});
    device.strokePolyline({{0, 20}, {20, 20}, {20, 0}});
    device.drawText("(1,1) -1- label", 40, 40, 20);
    device.endSheet();
    // A landscape sheet with nothing on it still counts and becomes a page.
    device.beginSheet(1650, 1275, 150, 150, 0, 0);
    device.endSheet();
    EXPECT_EQ(device.sheets(), 2);
    const QByteArray pdf = device.finish();
    auto back = qx::pdfcore::Document::openMemory(pdf);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.document.pageCount(), 2);
    const qx::pdfcore::Rect first =
        qx::pdfcore::pageBox(back.document, 0, qx::pdfcore::PageBox::Media);
    EXPECT_FLOAT_EQ(first.width(), 612);
    EXPECT_FLOAT_EQ(first.height(), 792);
    // The initialisers go by position: width, height, group, annotations, blending. A field
    // inserted into JobPage would shift them. This page really blends, while the one printed above
    // has neither a group nor any blending.
    EXPECT_TRUE(qx::pdfcore::pageNeedsBackdrop(
        qx::pdfcore::Document::openMemory(jobPdf({JobPage {612, 792, true, {}, true}})).document,
        0));
    EXPECT_FALSE(qx::pdfcore::pageNeedsBackdrop(opened.document, 0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sheets.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("label"))) << text.toStdString();
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAll().toStdString();
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, 1))
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
}

// Only content that blends needs a backdrop: a soft mask, alpha below 1 or a blend mode other
// than Normal, in the page's graphics states or those of its forms, patterns, Type 3 fonts and
// images; a transparency group alone and the page's annotations do not.
TEST(PrintDevice, OnlyContentThatBlendsNeedsABackdrop)
{
    // The beginning of a form's dictionary, left open. The cases add their own entries and close
    // it with `empty`, which gives the length and a stream without content.
    const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] ";
    const std::string empty = " /Length 0 >>\nstream\n\nendstream";
    const struct {
        const char* name;
        std::string page;  // the page dictionary's entries besides /Type, /Parent and /Contents
        std::vector<std::string> more;  // objects 5, 6...
        // Most cases have a near twin with the opposite answer: alpha 0.5 against 1, a mask
        // dictionary against /None, an image with and without /SMask. /Compatible is an older name
        // for Normal. In "form drawing itself", form 5 lists itself among its resources, so a
        // search that did not remember the forms it has visited would never end.
        bool backdrop;
    } cases[] = {
        {"group alone", "/Group << /S /Transparency /CS /DeviceRGB >> /Resources << >>", {}, false},
        {"fill alpha", "/Resources << /ExtGState << /G << /ca 0.5 >> >> >>", {}, true},
        {"stroke alpha", "/Resources << /ExtGState << /G << /CA 0.25 >> >> >>", {}, true},
        {"opaque state", "/Resources << /ExtGState << /G << /ca 1 /CA 1 /BM /Normal >> >> >>", {},
            false},
        {"multiply", "/Resources << /ExtGState << /G << /BM /Multiply >> >> >>", {}, true},
        {"normal in a list", "/Resources << /ExtGState << /G << /BM [/Compatible] >> >> >>", {},
            false},
        {"soft mask",
            "/Resources << /ExtGState << /G << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>",
            {form + "/Group << /S /Transparency >>" + empty}, true},
        {"no soft mask", "/Resources << /ExtGState << /G << /SMask /None >> >> >>", {}, false},
        {"image with a soft mask", "/Resources << /XObject << /I 5 0 R >> >>",
            {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8 /SMask 6 0 R /Length 1 >>\nstream\n\x80\nendstream",
                "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                "/BitsPerComponent 8 /Length 1 >>\nstream\n\x40\nendstream"},
            true},
        {"plain image", "/Resources << /XObject << /I 5 0 R >> >>",
            {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream"},
            false},
        {"form with a group", "/Resources << /XObject << /F 5 0 R >> >>",
            {form + "/Group << /S /Transparency >> /Resources << >>" + empty}, false},
        {"form that blends", "/Resources << /XObject << /F 5 0 R >> >>",
            {form + "/Resources << /ExtGState << /G << /ca 0.3 >> >> >>" + empty}, true},
        {"form drawing itself", "/Resources << /XObject << /F 5 0 R >> >>",
            {form + "/Resources << /XObject << /F 5 0 R >> >>" + empty}, false},
        {"pattern that blends", "/Resources << /Pattern << /P 5 0 R >> >>",
            {"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] "
             "/XStep 4 /YStep 4 /Resources << /ExtGState << /G << /BM /Screen >> >> >>" +
                empty},
            true},
        {"Type 3 glyphs that blend", "/Resources << /Font << /T 5 0 R >> >>",
            {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
             "/CharProcs << >> /Encoding << /Differences [] >> /FirstChar 0 /LastChar 0 "
             "/Widths [0] /Resources << /ExtGState << /G << /ca 0.5 >> >> >> >>"},
            true},
        {"highlight comment", "/Resources << >> /Annots [5 0 R]",
            {"<< /Type /Annot /Subtype /Highlight /Rect [0 0 10 10] /F 4 /AP << /N 6 0 R >> >>",
                form + "/Resources << /ExtGState << /G << /BM /Multiply >> >> >>" + empty},
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page's content is empty in each case, so the answer has to come from the resources
        // alone and not from what is drawn. The fixed objects are 1 to 4, which makes the case's
        // own start at 5, the number its dictionaries refer to.
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R " + c.page +
                " >>",
            "<< /Length 0 >>\nstream\n\nendstream"};
        objects.insert(objects.end(), c.more.begin(), c.more.end());
        auto opened = qx::pdfcore::Document::openMemory(qx::test::pdfFromObjects(objects));
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(qx::pdfcore::pageNeedsBackdrop(opened.document, 0), c.backdrop);
    }
}

// A band's white rows and columns take no ink: only what holds something is placed, each part
// cut to its columns, a part whose pixels are all gray is placed as gray, and the sheet reads
// back as the band's pixels over white. Drawn as a band, the rows drawn are white after and
// those past them stay as they were.
TEST(PrintDevice, ABandPlacesOnlyWhatHoldsSomethingAndReadsBackAsItsPixels)
{
    // 72 dpi: one device pixel is one point of the sheet.
    constexpr int kW = 200, kH = 300;
    // A rectangle whose x1 and y1 are excluded: {20, 10, 60, 30} covers 40 by 20 pixels. The
    // colour is written as alpha, red, green, blue from the high byte down; copied on a
    // little-endian machine, it lands in memory as B, G, R, A. A later fill replaces the pixels of
    // an earlier one and does not blend with them.
    struct Fill {
        int x0, y0, x1, y1;
        std::uint32_t bgra;
    };
    const std::vector<Fill> threeParts = {
        {20, 10, 60, 30, 0xffcc2010},      // opaque
        {100, 200, 150, 260, 0x80000080},  // blue at half cover, premultiplied
        {55, 40, 58, 41, 0xff000000},      // a dot close under the first block joins its image
        {30, 100, 90, 130, 0xff555555},    // gray
        {40, 110, 50, 120, 0xc0000000},    // black at three quarters cover, still gray
    };
    // Gray rows, then coloured ones in the same image: the gray rows are placed as R, G, B.
    const std::vector<Fill> grayThenColour = {
        {20, 50, 50, 70, 0xff808080},
        {50, 50, 80, 70, 0xff303030},
        {40, 70, 60, 80, 0xff2040c0},
    };
    // The same in an image large enough to be read in pieces at once, the colour in the last.
    constexpr int kBigW = 600, kBigH = 400;
    const std::vector<Fill> grayThenColourInPieces = {
        {20, 20, 520, 260, 0xff808080},
        {20, 260, 520, 320, 0xff2040c0},
    };
    using Image = std::tuple<int, int, std::string>;
    // The first block is 40 wide and starts at row 10; the dot ends before row 41 and lies within
    // the block's columns, so the joined image is 40 by 31. The gray block is 60 by 30, and the
    // darker patch inside it does not enlarge it.
    const Image rgb31 {40, 31, "DeviceRGB"};  // the block with the dot under it
    const Image gray30 {60, 30, "DeviceGray"};
    struct Case {
        const char* name;
        std::vector<Fill> fills;
        bool asBand;
        // Rows of the band to draw. With 230, the block on rows 200 to 259 is cut after 30 of its
        // 60 rows, hence the 50 by 30 image.
        int rows;
        // Width, height and colour space of the images expected, listed in sorted order because
        // the test sorts what it finds.
        std::vector<Image> images;
        int w = kW, h = kH;
    };
    const Case cases[] = {
        {"three parts", threeParts, false, kH, {rgb31, {50, 60, "DeviceRGB"}, gray30}},
        {"three parts as a band", threeParts, true, kH, {rgb31, {50, 60, "DeviceRGB"}, gray30}},
        {"a band's first rows", threeParts, true, 230, {rgb31, {50, 30, "DeviceRGB"}, gray30}},
        {"gray rows, then colour", grayThenColour, true, kH, {{60, 30, "DeviceRGB"}}},
        {"all white", {}, false, kH, {}},
        {"all white as a band", {}, true, kH, {}},
        {"gray rows, then colour, in pieces", grayThenColourInPieces, true, kBigH,
            {{500, 300, "DeviceRGB"}}, kBigW, kBigH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::pdfcore::Bitmap band(c.w, c.h);
        band.fill(0xffffffff);
        for (const Fill& f : c.fills)
            for (int y = f.y0; y < f.y1; ++y)
                for (int x = f.x0; x < f.x1; ++x)
                    std::memcpy(band.scanLine(y) + x * 4, &f.bgra, 4);
        // Kept from before the drawing, since drawBand() whitens the rows it has placed and the
        // pixels could not be compared afterwards.
        const qx::pdfcore::Bitmap placed = band;
        qx::pdfcore::PrintDevice device;
        device.beginSheet(c.w, c.h, 72, 72, 0, 0);
        if (c.asBand)
            device.drawBand(band, c.rows, {0, 0, c.w, c.rows});
        else
            device.drawBitmap(band, {0, 0, c.w, c.h});
        device.endSheet();
        auto back = qx::pdfcore::Document::openMemory(device.finish());
        ASSERT_TRUE(back.ok());
        std::vector<Image> sizes;
        const qx::pdfcore::Object xobjects =
            qx::pdfcore::pageDictionary(back.document, 0).getPath("Resources/XObject");
        for (const std::string& key : xobjects.keys()) {
            const qx::pdfcore::Object image = xobjects.get(key);
            sizes.emplace_back(int(image.get("Width").toInt()), int(image.get("Height").toInt()),
                image.get("ColorSpace").toName());
        }
        // The order of the resource names says nothing about where an image stands, so both lists
        // are put in order by width, height and colour space.
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, c.images);
        qx::pdfcore::RenderOptions options;
        options.matrix = qx::pdfcore::pageToDevice(back.document, 0, 1.0f);
        const qx::pdfcore::Bitmap drawn = qx::pdfcore::renderPage(back.document, 0, options);
        ASSERT_EQ(drawn.width(), c.w);
        ASSERT_EQ(drawn.height(), c.h);
        // `worst` is the largest difference in a colour channel, `unwhitened` counts drawn pixels
        // that did not turn white, and `changedPast` pixels beyond the drawn rows that were
        // altered.
        int worst = 0, unwhitened = 0, changedPast = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // The expected value is the premultiplied colour over white: channel + 255 -
                // alpha. Half-covered blue, 0x80000080, gives 128 + 127 = 255 in blue and 0 + 127
                // = 127 in red and green. Black at alpha 192 gives 63 in all three, which is why
                // that part still counts as gray.
                const std::uint8_t* a = placed.scanLine(y) + x * 4;
                const std::uint8_t* b = drawn.scanLine(y) + x * 4;
                // Rows past those drawn leave the sheet white.
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst,
                        std::abs((y < c.rows ? int(a[k]) + 255 - int(a[3]) : 255) - int(b[k])));
                if (c.asBand) {
                    const std::uint32_t now = band.pixel(x, y);
                    if (y < c.rows)
                        unwhitened += now != 0xffffffffu;
                    else
                        changedPast += now != placed.pixel(x, y);
                }
            }
        // Two levels of room for rounding when partly covered pixels are stored and drawn again.
        EXPECT_LE(worst, 2);
        EXPECT_EQ(unwhitened, 0);
        EXPECT_EQ(changedPast, 0);
    }
}

// A sheet may end while its bands are still being compressed: each becomes its page, in order,
// with its own images under what was drawn over them.
TEST(PrintDevice, SheetsEndedBeforeTheirBandsArePlacedBecomeTheirPagesInOrder)
{
    constexpr int kW = 120, kH = 160, kSheets = 4;
    const std::uint32_t colours[kSheets] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xff404040};
    // The blocks step down a diagonal without touching: the first covers 10 to 30 both ways, the
    // second 30 to 50 across and 40 to 60 down. Each sheet has its block in a place of its own, so
    // an image that ends up on the wrong page shows there.
    auto blockOf = [](int i) {
        return qx::pdfcore::IntRect {10 + 20 * i, 10 + 30 * i, 30 + 20 * i, 30 + 30 * i};
    };
    qx::pdfcore::PrintDevice device;
    qx::pdfcore::Bitmap band(kW, kH);
    band.fill(0xffffffff);
    for (int i = 0; i < kSheets; ++i) {
        device.beginSheet(kW, kH, 72, 72, 0, 0);
        const qx::pdfcore::IntRect r = blockOf(i);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                std::memcpy(band.scanLine(y) + x * 4, &colours[i], 4);
        // The same bitmap serves all the sheets and is not cleared in the loop: drawBand() leaves
        // it white for the next block. It also has to be done with the pixels when it returns,
        // since the next sheet writes into them while earlier bands may still be compressing.
        device.drawBand(band, kH, {0, 0, kW, kH});
        // Drawn after the band and on the second sheet alone, so it shows both that the outline
        // lies over the image and that it stays with its own page.
        if (i == 1)
            device.strokeRect({0, 0, kW, kH});
        device.endSheet();
    }
    auto back = qx::pdfcore::Document::openMemory(device.finish());
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.document.pageCount(), kSheets);
    for (int page = 0; page < kSheets; ++page) {
        SCOPED_TRACE(page);
        qx::pdfcore::RenderOptions options;
        options.matrix = qx::pdfcore::pageToDevice(back.document, page, 1.0f);
        const qx::pdfcore::Bitmap drawn = qx::pdfcore::renderPage(back.document, page, options);
        // Looks at the middle of each of the four places: the page's own block has its colour, and
        // the other three must be white.
        for (int i = 0; i < kSheets; ++i) {
            const qx::pdfcore::IntRect r = blockOf(i);
            const std::uint32_t at = drawn.pixel((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
            EXPECT_EQ(at, i == page ? colours[i] : 0xffffffffu) << "block " << i;
        }
        // A point halfway down the left edge, which the outline crosses and no block reaches.
        EXPECT_EQ(drawn.pixel(0, kH / 2) == 0xffffffffu, page != 1) << "the outline over the band";
    }
}

// The same sheets drawn into a device with a sink and into one without: the sink is given the
// document as the sheets end, before finish(), and in all the bytes finish() returns otherwise,
// a document others read alike. A sink that fails stops the job: the call writing says why,
// and so does every later one.
TEST(PrintDevice, TheDocumentGoesToItsSinkAsTheSheetsEndAndASinkThatFailsStopsTheJob)
{
    auto opened = qx::pdfcore::Document::openMemory(jobPdf(plainPages(3)));
    ASSERT_TRUE(opened.ok());
    constexpr int kW = 612, kH = 792, kSheets = 6;
    // Each sheet: a page's content, a band of gray and coloured blocks, an outline and text.
    auto draw = [&](qx::pdfcore::PrintDevice& device, const std::function<void(int)>& ended) {
        qx::pdfcore::Bitmap band(kW, 200);
        band.fill(0xffffffff);
        for (int i = 0; i < kSheets; ++i) {
            device.beginSheet(kW, kH, 72, 72, 0, 0);
            // Six sheets from three pages: the fourth to sixth use pages again whose fonts and
            // content the device has already met, possibly after those were passed on to the sink.
            device.runPageContents(
                opened.document, i % 3, qx::pdfcore::pageToDevice(opened.document, i % 3, 1.0f));
            // Gray on odd indices and coloured on even ones, so that both kinds of image occur in
            // the stream. The block moves down ten rows per sheet and ends at row 130 at the
            // latest, inside the band's 200.
            const std::uint32_t colour = i % 2 ? 0xff404040 : 0xff2050c0;
            for (int y = 20 + 10 * i; y < 80 + 10 * i; ++y)
                for (int x = 30; x < 300; ++x)
                    std::memcpy(band.scanLine(y) + x * 4, &colour, 4);
            device.drawBand(band, 200, {0, 400, kW, 600});
            device.strokeRect({10, 10, 200, 100});
            device.drawText("sheet " + std::to_string(i + 1), 40, 700, 20);
            device.endSheet();
            ended(i);
        }
    };
    qx::pdfcore::PrintDevice whole;
    draw(whole, [](int) {});
    const QByteArray expected = whole.finish();
    ASSERT_FALSE(expected.isEmpty());

    QByteArray streamed;
    int pieces = 0;
    std::vector<qsizetype> sizes;  // what the sink holds as each sheet ends
    qx::pdfcore::PrintDevice device;
    // The sink returns true to go on and false to report that it could not take the bytes. The
    // data is copied here, so the test does not rely on the buffer after the call.
    device.setSink([&](const char* data, std::size_t n) {
        streamed.append(data, qsizetype(n));
        ++pieces;
        return true;
    });
    // Records how much has come out after each sheet; a device that kept everything until finish()
    // would leave zeros here.
    draw(device, [&](int) { sizes.push_back(streamed.size()); });
    // The refused call leaves the first sink in place, as the rest of the document still arrives
    // there.
    EXPECT_THROW(
        device.setSink([](const char*, std::size_t) { return true; }), qx::pdfcore::PdfError)
        << "a sink is given before the first sheet";
    EXPECT_GT(sizes.front(), 0) << "the first sheets are out before the job ends";
    EXPECT_GT(sizes.back(), sizes.front());
    EXPECT_TRUE(device.finish().isEmpty()) << "the bytes went to the sink";
    EXPECT_GT(pieces, 1);
    // Equal bytes mean that the document depends neither on being sent in pieces nor on the order
    // in which its bands finished compressing.
    EXPECT_EQ(streamed, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("streamed.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(streamed);
    out.close();
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAll().toStdString();
    auto back = qx::pdfcore::Document::openMemory(streamed);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.document.pageCount(), kSheets);
    // The first sheet and the last, which uses a page the document has already drawn once.
    for (const int page : {0, kSheets - 1})
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, page))
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();

    // A sink that takes the first `takes` pieces, then fails.
    for (const int takes : {0, 1}) {
        SCOPED_TRACE(takes);
        qx::pdfcore::PrintDevice failing;
        int given = 0;
        // `given++ < takes` fails from the first piece on with 0. With 1 it accepts one piece and
        // refuses the second and those after it, so the failure comes after part of the document
        // is out.
        failing.setSink([&](const char*, std::size_t) { return given++ < takes; });
        bool stopped = false;
        // Drawing and finishing share the try block, because the failure shows in whichever call
        // happens to write the refused piece.
        try {
            draw(failing, [](int) {});
            failing.finish();
        } catch (const qx::pdfcore::PdfError& e) {
            stopped = true;
            EXPECT_STREQ(e.what(), "cannot write the document");
        }
        EXPECT_TRUE(stopped);
        // The error is kept by the device: finish() throws again and does not return a document
        // that is cut short.
        EXPECT_THROW(failing.finish(), qx::pdfcore::PdfError) << "and stays stopped";
    }
}

}  // namespace
