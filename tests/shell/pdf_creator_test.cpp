// The conversion queue over a recording host: names of the outputs, the order of conversion,
// the wait for printed output with its limit, the busy refusal and the frame messages.
#include "shell/pdf_creator.h"

#include "host/app.h"
#include "host/ui_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "qx_test_app.h"
#include "ui/progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qx::platform::PromptKind;

// Records the conversions and the opens; answers the conversions with `answer`.
class RecordingHost : public IPDE_App {
public:
    // Keeps one line per call, such as /x/a.docx>/x/out1.pdf#1. Nothing is written to the output,
    // so a test that needs a file there makes it itself.
    int ConvertToPDF(const QString& source, const QString& output, int option) override
    {
        converted << source + u'>' + output + u'#' + QString::number(option);
        return answer;
    }
    IPDE_PEDocument* OpenDocumentAs(QString path, QString title) override
    {
        opened << path + u'|' + title;
        return nullptr;
    }
    int answer = 0;
    QStringList converted;
    QStringList opened;
};

class Notes : public CPDE_CreateFileNotify {
public:
    void OnFileCreated(const _WILLBE_CREATEFILES_INFO& entry) override { files << entry.title; }
    void OnAllFilesCreated() override { ++finished; }
    QStringList files;
    int finished = 0;
};

class PdfCreator : public ::testing::Test {
protected:
    void SetUp() override { qx::test::ensureApp(); }
    // Start only readies the run; the tests then send the timer ticks by hand. Each
    // kTimerCreateNext takes one entry and one more after the last ends the run, so two files
    // without a wait need three ticks. Outputs are numbered from out1.pdf in the test's folder,
    // where a test can put files of its own.
    void queue(std::initializer_list<const char*> names)
    {
        // Called directly and not through kMsgCreatorClear, which keeps the entries of a running
        // queue: PlantedOutputsAreNeverOpened queues again after a single tick.
        creator.Clear();
        int n = 1;
        for (const char* name : names) {
            const QString source = dir.filePath(QString::fromUtf8(name));
            creator.Add({source, dir.filePath(QStringLiteral("out%1.pdf").arg(n++)),
                CPE_PDFCreator::TitleOf(source)});
        }
        creator.SetNotification(&notes);
        creator.Start();
    }
    static QByteArray pdf() { return CPE_PDFCreator::BlankDocumentBytes(200, 300); }
    // A valid PDF with other bytes than pdf(), so a planted file would pass a check that only
    // parses it.
    static QByteArray BlankDocumentBytesOf(float width)
    {
        return CPE_PDFCreator::BlankDocumentBytes(width, width);
    }
    QTemporaryDir dir;
    RecordingHost host;
    Notes notes;
    // Takes the address of host and, in queue, of notes. Both are declared before it and so are
    // destroyed after it.
    CPE_PDFCreator creator {&host, nullptr};
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scope {&prompter};
};

TEST(PdfCreatorNames, TitlesOutputsAndPrintedTypes)
{
    // A name without a dot gives an empty title, not the whole name, and the dot in the folder u.d
    // does not count. A backslash ends a folder as a slash does.
    const std::pair<const char*, const char*> titles[] = {
        {"/home/u/Report.final.docx", "Report.final"}, {"C:\\docs\\sheet.xlsx", "sheet"},
        {"/home/u/README", ""}, {"/home/u.d/README", ""}, {"scan.tiff", "scan"}};
    for (const auto& [path, title] : titles)
        EXPECT_EQ(CPE_PDFCreator::TitleOf(QString::fromUtf8(path)), QString::fromUtf8(title))
            << path;
    for (const char* e : {"txt", "PPTX", "ppt", "xls", "XlsX"})
        EXPECT_TRUE(CPE_PDFCreator::IsPrintedLater(QString::fromUtf8(e))) << e;
    // /a/b stands for a path without a dot: ExtensionOf hands it back whole, as the last check
    // shows, and it must not pass for a printed type.
    for (const char* e : {"docx", "pdf", "tiff", "html", "/a/b"})
        EXPECT_FALSE(CPE_PDFCreator::IsPrintedLater(QString::fromUtf8(e))) << e;
    EXPECT_EQ(CPE_PDFCreator::ExtensionOf(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
}

TEST_F(PdfCreator, OutputsAreUnpredictableNamesInThePrivateFolder)
{
    // /x/b has no dot: it is queued all the same, with an empty title. The sources need not exist,
    // since no tick is sent.
    creator.QueueFiles(
        {QStringLiteral("/x/a.docx"), QStringLiteral("/x/b"), QStringLiteral("/x/c.pdf")});
    ASSERT_EQ(creator.Entries().size(), 3u);
    const QString folder = qx::platform::privateResultsFolder();
    ASSERT_FALSE(folder.isEmpty());
    QSet<QString> names;
    for (const _WILLBE_CREATEFILES_INFO& entry : creator.Entries()) {
        EXPECT_EQ(QFileInfo(entry.output).absolutePath(), folder) << entry.output.toStdString();
        EXPECT_TRUE(qx::platform::isInPrivateResultsFolder(entry.output));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.pdf$"))
                        .match(QFileInfo(entry.output).fileName())
                        .hasMatch());
        names.insert(entry.output);
    }
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(creator.Entries()[1].title, QString());
    EXPECT_TRUE(creator.IsRunning());
}

// A conversion that failed opens nothing, whatever stands at its output's name; a PDF is never
// copied over a file that is there.
TEST_F(PdfCreator, PlantedOutputsAreNeverOpened)
{
    // The source of the second pass is a real PDF, so only the planted file stands in the way of
    // the copy.
    QFile source(dir.filePath(QStringLiteral("given.pdf")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(pdf());
    source.close();
    for (const char* name : {"letter.docx", "given.pdf"}) {
        queue({name});
        host.answer = 3;
        // Put there after Start and before the tick, the file is present when the conversion runs.
        // Both passes end with a message and without this file: the failed entry takes the output
        // away.
        QFile planted(dir.filePath(QStringLiteral("out1.pdf")));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(BlankDocumentBytesOf(100));
        planted.close();
        host.opened.clear();
        prompter.clear();
        creator.OnTimer(kTimerCreateNext);
        EXPECT_TRUE(host.opened.isEmpty()) << name;
        EXPECT_EQ(prompter.count(PromptKind::MessageBox), 1) << name;
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out1.pdf")))) << name;
    }
}

TEST_F(PdfCreator, DocxOpensAtOnceAndXlsxOnceItsOutputParses)
{
    // answer stays 0 here. The docx counts as done when ConvertToPDF returns and is opened though
    // the host wrote no file; the xlsx is a printed type and waits for its output.
    queue({"letter.docx", "budget.xlsx", "notes.docx"});
    creator.OnTimer(kTimerCreateNext);
    ASSERT_EQ(host.opened.size(), 1);
    EXPECT_EQ(host.opened[0], dir.filePath(QStringLiteral("out1.pdf")) + QStringLiteral("|letter"));
    EXPECT_EQ(host.converted[0],
        dir.filePath(QStringLiteral("letter.docx")) + u'>' +
            dir.filePath(QStringLiteral("out1.pdf")) + QStringLiteral("#1"));
    // The second tick hands budget.xlsx over and leaves the queue on index 1; from here
    // kTimerCreateWait looks for the output.
    creator.OnTimer(kTimerCreateNext);
    EXPECT_EQ(creator.CurrentIndex(), 1);
    // No file, then a half-written one: still waiting.
    creator.OnTimer(kTimerCreateWait);
    QFile part(dir.filePath(QStringLiteral("out2.pdf")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("%PDF-1.4\n%trunc");
    part.close();
    creator.OnTimer(kTimerCreateWait);
    EXPECT_EQ(host.opened.size(), 1);
    EXPECT_TRUE(notes.files == QStringList {QStringLiteral("letter")});
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(pdf());
    part.close();
    creator.OnTimer(kTimerCreateWait);
    ASSERT_EQ(host.opened.size(), 2);
    EXPECT_EQ(host.opened[1], dir.filePath(QStringLiteral("out2.pdf")) + QStringLiteral("|budget"));
    creator.OnTimer(kTimerCreateWait);  // a late tick opens nothing more
    EXPECT_EQ(host.opened.size(), 2);
    // The first of these ticks converts and opens notes.docx, the second finds no entry left and
    // ends the run, which sets the index back to -1.
    creator.OnTimer(kTimerCreateNext);
    creator.OnTimer(kTimerCreateNext);
    EXPECT_EQ(host.opened.size(), 3);
    EXPECT_FALSE(creator.IsRunning());
    EXPECT_EQ(creator.CurrentIndex(), -1);
    EXPECT_EQ(notes.files.size(), 3);
    EXPECT_EQ(notes.finished, 1);
    EXPECT_EQ(prompter.count(PromptKind::MessageBox), 0);
}

TEST_F(PdfCreator, APdfIsCopiedToTheOutput)
{
    // The upper-case extension must be taken for a PDF too. The recording host writes nothing, so
    // the bytes in out1.pdf can only come from a copy.
    QFile source(dir.filePath(QStringLiteral("given.PDF")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(pdf());
    source.close();
    queue({"given.PDF"});
    creator.OnTimer(kTimerCreateNext);
    QFile output(dir.filePath(QStringLiteral("out1.pdf")));
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_EQ(output.readAll(), pdf());
    EXPECT_EQ(host.opened.size(), 1);
}

TEST_F(PdfCreator, PrintedOutputThatNeverComesEndsTheEntry)
{
    struct Case {
        const char* name;
        int answer;
        std::int64_t waited;  // milliseconds past the start of the wait
    };
    // Answers 1 and 2 end the slides at the first tick, without a wait. With 0 the queue waits for
    // the output until the limit of 120000 milliseconds is reached.
    const Case cases[] = {{"no library", 1, 0}, {"no creator", 2, 0}, {"too late", 0, 120000}};
    for (const Case& c : cases) {
        prompter.clear();
        host.opened.clear();
        host.answer = c.answer;
        std::int64_t now = 1000;
        // With this clock the limit is reached by moving now and not by waiting. The wait starts
        // at 1000; the check there finds no time passed and shows no message, the next one at 1000
        // + 120000 = 121000 gives up.
        creator.SetClock([&now] { return now; });
        queue({"slides.pptx", "memo.docx"});
        creator.OnTimer(kTimerCreateNext);
        if (c.answer == 0) {
            creator.OnTimer(kTimerCreateWait);
            EXPECT_EQ(prompter.count(PromptKind::MessageBox), 0) << c.name;
            now += c.waited;
            creator.OnTimer(kTimerCreateWait);
        }
        ASSERT_EQ(prompter.count(PromptKind::MessageBox), 1) << c.name;
        EXPECT_TRUE(prompter.last().text.contains(dir.filePath(QStringLiteral("slides.pptx"))))
            << c.name;
        // The queue goes on with the next file.
        creator.OnTimer(kTimerCreateNext);
        // memo.docx gets the same answer and opens even so: 1 and 2 stop a printed type but not a
        // docx.
        EXPECT_EQ(host.opened.size(), 1) << c.name;
        creator.OnTimer(kTimerCreateNext);
        EXPECT_FALSE(creator.IsRunning()) << c.name;
    }
}

TEST_F(PdfCreator, WithoutTheVirtualPrinterTheRunSaysWhatIsMissing)
{
    // Not converted: the message names the printer and how to install it; no file stays.
    host.answer = 4;
    queue({"letter.odt", "memo.docx"});
    {
        // A piece of output as a failed conversion may leave it; the inner block closes it before
        // the tick, which must remove it.
        QFile half(dir.filePath(QStringLiteral("out1.pdf")));
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write("%PDF-1.7\n");
    }
    creator.OnTimer(kTimerCreateNext);
    ASSERT_EQ(prompter.count(PromptKind::MessageBox), 1);
    const QString said = prompter.last().text;
    EXPECT_TRUE(said.contains(dir.filePath(QStringLiteral("letter.odt")))) << said.toStdString();
    EXPECT_TRUE(
        said.contains(QStringLiteral("virtual printer \"QuorixPDF Printer\" is not installed")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("sudo scripts/install-printer.sh")))
        << said.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out1.pdf"))));
    creator.OnTimer(kTimerCreateNext);
    creator.OnTimer(kTimerCreateNext);
    EXPECT_FALSE(creator.IsRunning());
    EXPECT_TRUE(host.opened.isEmpty());

    // Made by the office program alone: each result opens, the printer is named once a run.
    prompter.clear();
    host.answer = 5;
    queue({"letter.odt", "memo.docx"});
    creator.OnTimer(kTimerCreateNext);
    creator.OnTimer(kTimerCreateNext);
    creator.OnTimer(kTimerCreateNext);
    EXPECT_FALSE(creator.IsRunning());
    EXPECT_EQ(host.opened.size(), 2);
    ASSERT_EQ(prompter.count(PromptKind::MessageBox), 1);
    EXPECT_TRUE(prompter.last().text.contains(
        QStringLiteral("converted to PDF by the office program alone")))
        << prompter.last().text.toStdString();

    // The progress window goes before the message shows; none stays after the run.
    struct CountingUi : IReader_UIMgr {
        // Gives the creator a window to hold until DestroyProgress takes it back and deletes it.
        // open goes up and down with the two calls, so 0 at the end means none is left.
        IReader_UIProgress* CreateProgress(PDE_HWND, int) override
        {
            ++open;
            return new IReader_UIProgress;
        }
        void DestroyProgress(IReader_UIProgress* progress) override
        {
            --open;
            // Notes how many messages had been shown when the window closed. The first value must
            // be 0: closed before the message, not after it.
            messagesAtClose << shownMessages();
            delete progress;
        }
        std::function<int()> shownMessages;
        int open = 0;
        QList<int> messagesAtClose;
    };
    // Declared ahead of withProgress, which is given its address, so it outlives that creator.
    struct UiHost : RecordingHost {
        IReader_UIMgr* GetUIMgr() override { return &ui; }
        CountingUi ui;
    } uiHost;
    uiHost.ui.shownMessages = [&] { return int(prompter.count(PromptKind::MessageBox)); };
    uiHost.answer = 4;
    prompter.clear();
    CPE_PDFCreator withProgress {&uiHost, nullptr};
    withProgress.Add({dir.filePath(QStringLiteral("letter.odt")),
        dir.filePath(QStringLiteral("out9.pdf")), QStringLiteral("letter")});
    withProgress.Start();
    EXPECT_EQ(uiHost.ui.open, 1);
    withProgress.OnTimer(kTimerCreateNext);
    withProgress.OnTimer(kTimerCreateNext);
    EXPECT_FALSE(withProgress.IsRunning());
    EXPECT_EQ(prompter.count(PromptKind::MessageBox), 1);
    EXPECT_EQ(uiHost.ui.open, 0);
    ASSERT_FALSE(uiHost.ui.messagesAtClose.isEmpty());
    EXPECT_EQ(uiHost.ui.messagesAtClose.first(), 0);
}

TEST_F(PdfCreator, ANewRunWhileOneGoesIsRefused)
{
    queue({"a.xlsx", "b.docx"});
    // a.xlsx is a printed type and no output comes, so the run is still waiting when the next
    // files are offered.
    creator.OnTimer(kTimerCreateNext);
    creator.QueueFiles({QStringLiteral("/x/other.docx")});
    EXPECT_EQ(prompter.count(PromptKind::MessageBox), 1);
    ASSERT_EQ(creator.Entries().size(), 2u);
    EXPECT_EQ(creator.Entries()[0].title, QStringLiteral("a"));
    // Emptying from outside waits for the run too.
    EXPECT_EQ(creator.OnMessage(kMsgCreatorClear, 0), 1);
    EXPECT_EQ(creator.Entries().size(), 2u);
}

TEST_F(PdfCreator, CreatingAfterCombiningOpensAndTellsNoCombine)
{
    // A combine run: results stay closed, its notification hears of them.
    queue({"part.docx"});
    creator.SetOpenResults(false);
    creator.OnTimer(kTimerCreateNext);
    creator.OnTimer(kTimerCreateNext);
    EXPECT_TRUE(host.opened.isEmpty());
    EXPECT_EQ(notes.files.size(), 1);
    EXPECT_EQ(notes.finished, 1);
    // Then Create from files.
    creator.QueueFiles({dir.filePath(QStringLiteral("made.docx"))});
    creator.OnTimer(kTimerCreateNext);
    creator.OnTimer(kTimerCreateNext);
    EXPECT_EQ(host.opened.size(), 1);
    EXPECT_EQ(notes.files.size(), 1);
    EXPECT_EQ(notes.finished, 1);
}

TEST_F(PdfCreator, OpenEntryMessage)
{
    queue({"a.docx"});
    creator.OnTimer(kTimerCreateNext);
    creator.OnTimer(kTimerCreateNext);
    host.opened.clear();
    EXPECT_EQ(creator.OnMessage(kMsgCreatorOpenEntry, 0), 1);
    EXPECT_TRUE(host.opened ==
        QStringList {dir.filePath(QStringLiteral("out1.pdf")) + QStringLiteral("|a")});
    // There is one entry, so 0 is the sole valid index and 1 is the first past the end; -1 must be
    // refused too and not wrap to a large index.
    for (std::int64_t outside : {-1, 1, 99})
        EXPECT_EQ(creator.OnMessage(kMsgCreatorOpenEntry, outside), 0);
    EXPECT_EQ(creator.OnMessage(kMsgCreatorClear, 0), 1);
    EXPECT_TRUE(creator.Entries().empty());
    EXPECT_EQ(creator.OnMessage(kMsgCreatorOpenEntry, 0), 0);
}

TEST(PdfCreatorBlank, BlankDocumentHasOnePageOfTheSizeAndPassesQpdf)
{
    // In points of 1/72 inch this is 17 by 11 inches. The sides differ, so swapped ones would
    // show.
    const QByteArray bytes = CPE_PDFCreator::BlankDocumentBytes(1224, 792);
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(bytes);
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(opened.document.pageCount(), 1);
    const qx::pdfcore::Rect box =
        qx::pdfcore::pageBox(opened.document, 0, qx::pdfcore::PageBox::Media);
    EXPECT_FLOAT_EQ(box.x1 - box.x0, 1224);
    EXPECT_FLOAT_EQ(box.y1 - box.y0, 792);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("blank.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closed before qpdf reads it, so that no bytes are left in the buffer. qpdf has to be on the
    // path: execute returns -2 when a program cannot be started, which fails the check as well.
    file.close();
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), file.fileName()}), 0);
}

}  // namespace
