// The printer store and printer device contexts on a private CUPS server: the installed
// printers, names, PCL marks, device-mode copies, and real jobs read back from the queue.
#include "print/printer_mgr.h"
#include "print/printer_store.h"
#include "print/quiet_printer.h"

#include "cups_server.h"
#include "interop.h"
#include "print_fixture.h"

#include "pdfcore/print_device.h"

#include <QDir>
#include <QPainter>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace {

using qx::platform::devModeOf;
using qx::test::CupsServer;

// Drives the store, the device contexts and the quiet manager end to end. A test adds queues
// through server(), builds a CPDE_PrinterStore over m_reg, refreshes it and lets CreatePrinterDC
// make the context that prints. Queues come first, as Refresh fails while there are none. Jobs are
// read back by the id that EndDoc or LastJobId gives and checked as PDFs. Messages gather in
// m_prompter, so tests clear it between steps whose messages they compare. The tests that print to
// a file skip the store and create a PrinterDC directly on the FILE: port.
class PrinterStoreOnCups : public qx::test::CupsPrintFixture {
protected:
    // Called by the tests rather than at set-up, because the first test needs the server while it
    // has no queue. Beta_Jet is added with true and so becomes the default printer. A failed
    // ASSERT in here leaves this helper only; the calling test goes on with the failure recorded.
    void addQueues()
    {
        ASSERT_TRUE(server().addQueue(QStringLiteral("Alpha_Laser"), QStringLiteral("A Laser")))
            << server().error().toStdString();
        ASSERT_TRUE(server().addQueue(QStringLiteral("Beta_Jet"), QStringLiteral("B Jet"), true));
        ASSERT_TRUE(server().addQueue(QStringLiteral("Gamma"), QStringLiteral("C Other")));
    }
    // Gives -1 for bytes that do not open as a PDF, so a broken document fails the comparison with
    // the expected count.
    static int pageCountOf(const QByteArray& pdf)
    {
        auto opened = qx::pdfcore::Document::openMemory(pdf);
        return opened.ok() ? opened.document.pageCount() : -1;
    }
};

TEST_F(PrinterStoreOnCups, TheInstalledPrintersWithTheirDriversPortsAndDefault)
{
    CPDE_PrinterStore store(m_reg.get());
    EXPECT_FALSE(store.AnyPrinterInstalled());
    EXPECT_FALSE(store.Refresh());
    addQueues();
    // True before Refresh has run again: the answer follows the server's present queues, not the
    // entries of the last Refresh.
    EXPECT_TRUE(store.AnyPrinterInstalled());
    ASSERT_TRUE(store.Refresh());
    QStringList names;
    store.CollectNames(names);
    names.sort();
    EXPECT_EQ(names, QStringList({"Alpha_Laser", "Beta_Jet", "Gamma"}));
    const qx::platform::PrinterInfo* info = store.PrinterInfo(QStringLiteral("Alpha_Laser"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->driver, QStringLiteral("A Laser"));
    EXPECT_EQ(info->port, QStringLiteral("file:///dev/null"));
    EXPECT_EQ(store.DefaultPrinterName(), QStringLiteral("Beta_Jet"));
    EXPECT_EQ(store.Find(QStringLiteral("alpha_laser")), nullptr) << "Find takes the exact name";

    // Names that differ in case or have blanks for the queue's "_" become the installed one.
    const struct {
        const char* given;
        const char* current;
    } names2[] = {{"alpha_laser", "Alpha_Laser"}, {"Alpha Laser", "Alpha_Laser"},
        {"GAMMA", "Gamma"}, {"Delta", "Delta"}};
    // Unlike Find, SetCurrentPrinter matches loosely: "Alpha Laser" finds Alpha_Laser. A name that
    // fits no queue, such as Delta, is kept as given.
    for (const auto& n : names2) {
        store.SetCurrentPrinter(QString::fromLatin1(n.given));
        EXPECT_EQ(store.CurrentPrinterName(), QString::fromLatin1(n.current)) << n.given;
    }
}

TEST_F(PrinterStoreOnCups, PclOptimizationMarksThePrintersOfTheListedDriversOnly)
{
    addQueues();
    // A driver is marked when the list holds its whole name in the same case. In the third row "a
    // laser" differs from "A Laser" in case, "C" is only the start of "C Other", and the empty
    // item between the commas matches nothing. A switch that is "0" or was not stored marks no
    // printer, whatever the list says.
    const struct {
        const char* on;  // null: not stored
        const char* list;
        std::vector<const char*> marked;
    } cases[] = {
        {"1", "A Laser,B Jet", {"Alpha_Laser", "Beta_Jet"}},
        {"1", "B Jet", {"Beta_Jet"}},
        {"1", "a laser,,C", {}},
        {"0", "A Laser,B Jet", {}},
        {nullptr, "A Laser,B Jet", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Clears what the row before wrote; otherwise the null row would find its "0" and not test
        // an absent value.
        m_reg->DeleteSection(QStringLiteral("printer"));
        if (c.on)
            write("PCLOptimization", QString::fromLatin1(c.on));
        write("PCLlist", QString::fromLatin1(c.list));
        CPDE_PrinterStore store(m_reg.get());
        ASSERT_TRUE(store.Refresh());
        QStringList marked;
        for (const auto& entry : store.Entries()) {
            // PclOptimized is read only after this call has worked it out from the settings
            // written above.
            store.ComputePclFlag(*entry);
            if (entry->PclOptimized)
                marked << entry->name;
        }
        marked.sort();
        QStringList expected;
        for (const char* name : c.marked)
            expected << QString::fromLatin1(name);
        EXPECT_EQ(marked, expected);
    }
}

TEST_F(PrinterStoreOnCups, APaperChoiceStaysInTheDevModeCopy)
{
    addQueues();
    CPDE_PrinterStore store(m_reg.get());
    ASSERT_TRUE(store.Refresh());
    const QString name = QStringLiteral("Gamma");
    // The rows build on each other, since the store's device mode carries over. -1 means "leave
    // the paper alone": the first row keeps the 9 (A4) of the PPD, the third sets 1 (Letter), and
    // the last, again -1, must still find 1 and not fall back to 9.
    const struct {
        int paper;
        int kept;
    } steps[] = {{-1, 9}, {9, 9}, {1, 1}, {-1, 1}};  // the queue's PPD says A4 at first
    for (const auto& step : steps) {
        // CreatePrinterDC returns the store itself on success and null on failure; the context is
        // then fetched with DC().
        ASSERT_EQ(store.CreatePrinterDC(name, step.paper, qx::platform::DMBIN_AUTO), &store);
        const qx::platform::DevMode* dm = devModeOf(store.Find(name)->devMode);
        ASSERT_NE(dm, nullptr);
        EXPECT_EQ(dm->dmPaperSize, step.kept) << step.paper;
        // 220 bytes is the size of the public DEVMODE structure with wide-character names.
        EXPECT_EQ(dm->dmSize, 220);
        EXPECT_EQ(qx::platform::devModeText(dm->dmDeviceName), name);
    }
    // Letter at 72 dpi: 612 x 792 pixels, the imageable area 18 points in.
    qx::platform::PrinterDC* dc = store.DC();
    EXPECT_EQ(dc->GetDeviceCaps(qx::platform::LOGPIXELSX), 72);
    EXPECT_EQ(dc->GetDeviceCaps(qx::platform::PHYSICALWIDTH), 612);
    EXPECT_EQ(dc->GetDeviceCaps(qx::platform::PHYSICALHEIGHT), 792);
    EXPECT_EQ(dc->GetDeviceCaps(qx::platform::PHYSICALOFFSETX), 18);
    EXPECT_EQ(dc->GetDeviceCaps(qx::platform::PHYSICALOFFSETY), 18);

    // Unknown and empty names: no device context, and a message only with a provider linked.
    IReader_PrintProvider provider;
    for (IReader_PrintProvider* linked :
        {static_cast<IReader_PrintProvider*>(nullptr), &provider}) {
        m_prompter.clear();
        store.SetProvider(linked);
        EXPECT_EQ(store.CreatePrinterDC(QStringLiteral("Nowhere"), -1, 7), nullptr);
        EXPECT_EQ(store.CreatePrinterDC(QString(), -1, 7), nullptr);
        // The Letter context made above is gone too: a failed creation leaves no earlier context
        // behind that a caller could print to by mistake.
        EXPECT_EQ(store.DC(), nullptr);
        EXPECT_EQ(messages(),
            linked ? QStringList({"Could not get the information of printer.",
                         "The printer name is invalid.Please re-install it."})
                   : QStringList());
    }
}

TEST_F(PrinterStoreOnCups, ADeviceContextPrintsOneJobOfItsPages)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("Copier"), QStringLiteral("QX Copier")));
    ASSERT_TRUE(server().addQueue(
        QStringLiteral("Own_PDF"), QStringLiteral("QuorixPDF Printer Driver"), false, 100));
    CPDE_PrinterStore store(m_reg.get());
    ASSERT_TRUE(store.Refresh());
    for (const char* queue : {"Copier", "Own_PDF"}) {
        SCOPED_TRACE(queue);
        const QString name = QString::fromLatin1(queue);
        // Two creations with the edits in between. The first puts A4 into the entry's device mode,
        // then copies and duplex are changed in place, and the second makes a context from the
        // changed mode; its -1 keeps A4. The job's media, copies and sides options below show that
        // all three settings arrived.
        ASSERT_TRUE(store.CreatePrinterDC(name, 9, qx::platform::DMBIN_AUTO));
        qx::platform::DevMode* dm = devModeOf(store.Find(name)->devMode);
        dm->dmCopies = 2;
        dm->dmDuplex = qx::platform::DMDUP_VERTICAL;
        ASSERT_TRUE(store.CreatePrinterDC(name, -1, qx::platform::DMBIN_AUTO));
        qx::platform::PrinterDC* dc = store.DC();
        ASSERT_GT(dc->StartDoc(QStringLiteral("two pages")), 0);
        for (int page = 0; page < 2; ++page) {
            ASSERT_GT(dc->StartPage(), 0);
            dc->painter()->fillRect(QRect(0, 0, 200, 100), Qt::black);
            dc->EndPage();
        }
        const int job = dc->EndDoc();
        ASSERT_GT(job, 0) << dc->lastError().toStdString();
        // The spooler takes the job on its own time, so the document is waited for by the id from
        // EndDoc.
        const qx::test::PrintedJob printed = server().waitForJob(job);
        ASSERT_TRUE(printed.found);
        EXPECT_TRUE(printed.document.startsWith("%PDF-"));
        // Two pages, not four, although two copies are asked for: copies travel as a job option
        // and do not repeat pages in the document.
        EXPECT_EQ(pageCountOf(printed.document), 2);
        EXPECT_EQ(printed.copies, QStringLiteral("2"));
        EXPECT_EQ(printed.option(QStringLiteral("media")), QStringLiteral("iso_a4_210x297mm"));
        EXPECT_EQ(printed.option(QStringLiteral("sides")), QStringLiteral("two-sided-long-edge"));
        // The device mode travels as Base64 text in a job option. Own_PDF's 740 bytes are the 220
        // public ones and 520 private ones; for Copier the decoded value has to be empty.
        const QByteArray devMode =
            QByteArray::fromBase64(printed.option(QStringLiteral("qx-devmode")).toLatin1());
        if (name == QLatin1String("Own_PDF")) {
            EXPECT_EQ(devMode.size(), 740) << "the public part and the own driver's private part";
            EXPECT_EQ(devModeOf(devMode)->dmCopies, 2);
        } else {
            EXPECT_TRUE(devMode.isEmpty());
        }
        // What we sent is a PDF that others read alike.
        const QString file = writeFile(QStringLiteral("%1.pdf").arg(name), printed.document);
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        // Also false when qpdf cannot be started, so a machine without it fails here and does not
        // skip the check. Exit code 0 below means neither errors nor warnings.
        ASSERT_TRUE(qpdf.waitForFinished(30000));
        EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAll().toStdString();
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, 1))
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST_F(PrinterStoreOnCups, PrintingToFileWritesThePdfInsteadOfAJob)
{
    // The FILE: port alone selects output to a file: the printer need not exist, and the same name
    // with an empty port gives null at the end of this test.
    auto dc = qx::platform::PrinterDC::create(QStringLiteral("Any"), QStringLiteral("Nowhere"),
        QStringLiteral("FILE:"), qx::platform::newDevMode());
    ASSERT_NE(dc, nullptr);
    const QString out = m_dir.filePath(QStringLiteral("printed.pdf"));
    // The answer has to be waiting before StartDoc, which is given no path here and asks for one.
    m_prompter.answerSaveFile(out);
    ASSERT_GT(dc->StartDoc(QStringLiteral("to file")), 0);
    ASSERT_GT(dc->StartPage(), 0);
    dc->painter()->drawLine(0, 0, 100, 100);
    dc->EndPage();
    EXPECT_GT(dc->EndDoc(), 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(pageCountOf(file.readAll()), 1);
    EXPECT_EQ(
        qx::platform::PrinterDC::create({}, QStringLiteral("Nowhere"), QString(), {}), nullptr);
}

// Sheets drawn by a print device, its document written to the device context's sink.
class DeviceSheets : public qx::platform::SheetWriter {
public:
    qx::pdfcore::PrintDevice device;
    // Makes finish() report failure after the device has finished its document, so the context
    // must drop a file whose bytes may all have been delivered.
    bool failFinish = false;
    void setSink(Sink sink) override { device.setSink(std::move(sink)); }
    bool beginSheet(int w, int h, int dpiX, int dpiY, int offsetX, int offsetY) override
    {
        device.beginSheet(w, h, dpiX, dpiY, offsetX, offsetY);
        // A band of noise, which compresses badly: each sheet adds some 100 KB.
        qx::pdfcore::Bitmap band(400, 100);
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x) {
                // The product wraps modulo 2^32 and the shift by 8 leaves 24 bits, so the alpha
                // byte stays 0xff. For x = 1, y = 0 the wrapped product is 906844735, which gives
                // the pixel 0xff360d5a. The sum before the cast is at most 13527852 and fits an
                // int.
                const std::uint32_t noise =
                    0xff000000u | (std::uint32_t(x * 7919 + y * 104729) * 2654435761u >> 8);
                std::memcpy(band.scanLine(y) + x * 4, &noise, 4);
            }
        device.drawBitmap(band, {0, 0, 400, 100});
        return true;
    }
    bool endSheet() override
    {
        // PdfError stops here: the caller learns of a failure from the bool, as the SheetWriter
        // interface has it.
        try {
            device.endSheet();
            return true;
        } catch (const qx::pdfcore::PdfError&) {
            return false;
        }
    }
    bool finish() override
    {
        try {
            device.finish();
            return !failFinish;
        } catch (const qx::pdfcore::PdfError&) {
            return false;
        }
    }
};

// A sheet writer's document goes to the file as it is written and the file appears once whole;
// a writer that fails, or a file that cannot be written to the end, leaves no file and says why.
TEST_F(PrinterStoreOnCups, ASheetWritersFileAppearsWholeOrNotAtAll)
{
    struct Case {
        const char* what;
        bool failFinish;
        rlim_t fileLimit;  // RLIM_INFINITY, or the most bytes a file may take
        bool written;
    };
    // Four sheets of some 100 KB pass 150 KB well before the last one, so the third case fails in
    // the middle of the document and not only at its end.
    const Case cases[] = {
        {"written whole", false, RLIM_INFINITY, true},
        {"the writer fails", true, RLIM_INFINITY, false},
        {"the disk takes 150 KB only", false, 150 * 1024, false},
    };
    // Past the limit a write fails rather than ending the process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dc = qx::platform::PrinterDC::create(QStringLiteral("Any"), QStringLiteral("Nowhere"),
            QStringLiteral("FILE:"), qx::platform::newDevMode());
        ASSERT_NE(dc, nullptr);
        const QString out = m_dir.filePath(QStringLiteral("sheets.pdf"));
        // The path is the same for all cases; a file from the case before would upset the checks
        // that none exists yet.
        QFile::remove(out);
        DeviceSheets sheets;
        sheets.failFinish = c.failFinish;
        // Set before StartDoc, and passed by address: sheets must live until EndDoc has finished
        // with it.
        dc->setSheetWriter(&sheets);
        ASSERT_GT(dc->StartDoc(QStringLiteral("sheets"), out), 0);
        rlimit limited = before;
        // A soft limit may not exceed the hard one, so RLIM_INFINITY is cut to what is allowed.
        // The hard limit stays as it was, which lets the process raise the soft one again
        // afterwards.
        limited.rlim_cur = std::min(c.fileLimit, before.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        for (int sheet = 0; sheet < 4; ++sheet) {
            // StartPage must succeed even after an earlier sheet ran into the limit. EndPage's
            // result is left unchecked, as the outcome of the whole document is judged by EndDoc.
            ASSERT_GT(dc->StartPage(), 0);
            dc->EndPage();
            EXPECT_FALSE(QFile::exists(out)) << "not before the document is whole";
        }
        const int ended = dc->EndDoc();
        // The limit holds for the whole process and is inherited by children, so it is lifted
        // before the checks and before qpdf runs.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        EXPECT_EQ(ended > 0, c.written) << dc->lastError().toStdString();
        EXPECT_EQ(QFile::exists(out), c.written);
        EXPECT_EQ(dc->lastError().isEmpty(), c.written) << dc->lastError().toStdString();
        QDir dir(m_dir.path());
        // The trailing * also catches a partly written file kept beside the target under a longer
        // name.
        EXPECT_EQ(
            dir.entryList({QStringLiteral("sheets.pdf*")}, QDir::Files).size(), c.written ? 1 : 0)
            << "no file is left behind";
        if (c.written) {
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(pageCountOf(file.readAll()), 4);
            QProcess qpdf;
            qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
            ASSERT_TRUE(qpdf.waitForFinished(30000));
            EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAll().toStdString();
        }
    }
    std::signal(SIGXFSZ, oldSignal);
}

TEST_F(PrinterStoreOnCups, AQuietJobPrintsTheDocumentOrSaysWhyNot)
{
    qx::test::PdfSpec spec;
    spec.pages = 3;
    const QString path = makePdf(QStringLiteral("three.pdf"), spec);
    qx::test::PdfSpec deniedSpec;
    // Clears the bit of value 4, the PDF permission to print, and leaves the others set.
    deniedSpec.permissions = 0xFFFFFFFFu & ~4u;
    const QString denied = makePdf(QStringLiteral("nopr.pdf"), deniedSpec);
    int owner = 0;
    // The manager works on the opened document, which therefore stays in scope until Release.
    // QuietPrinter() may be null when Print gives up early; the job id is then 0. It is read
    // before Release because the quiet printer is reached through the manager.
    auto print = [&](const QString& file) {
        auto opened = qx::pdfcore::Document::open(file);
        auto* mgr = static_cast<CPDE_PrinterMgrImpl*>(
            CreatePrinterMgrForDocument(file, &opened.document, &owner));
        mgr->SetPageRange(0, 0, 0);
        const int result = mgr->Print();
        const int job = mgr->QuietPrinter() ? mgr->QuietPrinter()->LastJobId() : 0;
        mgr->Release();
        return std::make_pair(result, job);
    };
    // No printer: the message, nothing printed.
    EXPECT_EQ(print(path).first, -1);
    EXPECT_EQ(messages(),
        QStringList({"Before you can perform print-related tasks such as page setup or printing a "
                     "document, you need to install a printer."}));
    // With a printer installed, the next refusal can only come from the document's permissions.
    ASSERT_TRUE(server().addQueue(QStringLiteral("Office_Laser"), QStringLiteral("QX"), true));
    m_prompter.clear();
    EXPECT_EQ(print(denied).first, -1);
    EXPECT_EQ(messages(), QStringList({"Sorry, printing this document is not allowed."}));
    m_prompter.clear();
    const auto [result, job] = print(path);
    EXPECT_EQ(result, 1);
    ASSERT_GT(job, 0);
    const qx::test::PrintedJob printed = server().waitForJob(job);
    ASSERT_TRUE(printed.found);
    EXPECT_EQ(pageCountOf(printed.document), 3);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();

    // A second Print of one quiet manager reuses its quiet printer; typed pages print alone.
    auto opened = qx::pdfcore::Document::open(path);
    auto* mgr = static_cast<CPDE_PrinterMgrImpl*>(
        CreatePrinterMgrForDocument(path, &opened.document, &owner));
    // Pages 2 to 3, both included, so two of the three pages print; the 0, 0, 0 used above prints
    // them all.
    mgr->SetPageRange(3, 2, 3);
    ASSERT_EQ(mgr->Print(), 1);
    CPDE_QuietPrinter* quiet = mgr->QuietPrinter();
    const int firstJob = quiet->LastJobId();
    ASSERT_EQ(mgr->Print(), 1);
    EXPECT_EQ(mgr->QuietPrinter(), quiet);
    EXPECT_NE(quiet->LastJobId(), firstJob);
    // Counts the second job's pages: the range set once still holds for the repeated Print.
    EXPECT_EQ(pageCountOf(server().waitForJob(quiet->LastJobId()).document), 2);
    mgr->Release();
}

}  // namespace
