// The plain-text export, the conversion road through a converter engine and the Save As file
// types: the text file format, the suggested names, the locked-target question, the handler's
// filters, and the real Save As writing a text file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include "export/export_module.h"
#include "export/export_save_as.h"
#include "export/export_text.h"
#include "host/app_impl.h"
#include "host/convert_engine.h"
#include "host/owner_save_filters.h"
#include "host/pe_document.h"
#include "pdfcore/object.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "platform/web_address.h"
#include "program_fixture.h"
#include "shell/main_frame.h"

namespace {

using qx::test::ProgramFixture;

const QString kStars(35, u'*');

// `first` stands for page 1 of the document, not the first page of the output: a text made of page
// 3 alone still opens with the line break. After a page's last line that break leaves one empty
// line before the next banner.
QString banner(int number, bool first)
{
    return (first ? QString() : QStringLiteral("\r\n")) + kStars + QStringLiteral(" Page ") +
        QString::number(number) + kStars + QStringLiteral("\r\n\r\n");
}

qx::pdfcore::Document documentOf(const QList<QByteArray>& contents)
{
    return qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytesOf(contents)).document;
}

TEST(TextExport, FileFormat)
{
    // The third page is empty: its banner must still appear, with nothing after it.
    const qx::pdfcore::Document doc = documentOf({"BT /F1 12 Tf 40 300 Td (first line) Tj ET\n"
                                                  "BT /F1 12 Tf 40 200 Td (second line) Tj ET",
        "BT /F1 12 Tf 40 300 Td (page two) Tj ET", ""});
    const QString text = qx::exporting::TextOfPages(doc, {0, 1, 2});
    const QString expected = banner(1, true) + QStringLiteral("first line\r\nsecond line\r\n") +
        banner(2, false) + QStringLiteral("page two\r\n") + banner(3, false);
    EXPECT_EQ(text, expected);
    // Pages the document does not have add nothing, not even a banner.
    EXPECT_EQ(qx::exporting::TextOfPages(doc, {2, 7, -1}), banner(3, false));
    // Page 10: no blank between the number and the asterisks.
    QList<QByteArray> ten;
    for (int i = 0; i < 10; ++i)
        ten << "";
    EXPECT_EQ(qx::exporting::PageText(documentOf(ten), 9), banner(10, false));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(qx::exporting::WriteTextFile(path, text));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF*****"));
    // Equal counts mean that every line feed follows a carriage return.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // The first three bytes are the UTF-8 byte order mark, which is not part of the text.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), expected);
    // A file that cannot be created.
    EXPECT_FALSE(qx::exporting::WriteTextFile(dir.filePath(QStringLiteral("none/out.txt")), text));
}

TEST(TextExport, Names)
{
    struct Case {
        QString path;
        QString suggested;
    };
    // Only the last suffix is replaced, in either letter case: annual.report.PDF keeps its inner
    // dot. An empty path gives Default.txt.
    const Case cases[] = {
        {QStringLiteral("/data/report.pdf"), QStringLiteral("report.txt")},
        {QStringLiteral("/data/annual.report.PDF"), QStringLiteral("annual.report.txt")},
        {QString(), QStringLiteral("Default.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qx::exporting::SuggestedTextName(c.path), c.suggested) << c.path.toStdString();
    QTemporaryDir dir;
    EXPECT_TRUE(qx::exporting::CanWriteTarget(dir.filePath(QStringLiteral("new.txt"))));
    EXPECT_FALSE(qx::exporting::CanWriteTarget(dir.path()));  // a folder cannot be written
}

TEST(SaveAsTypeHandler, Filters)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CExport_SaveAsTypeHander handler(program.Host(), nullptr);
    // Indexes run from 0 to 7; 8 and -1 are just outside and must give an empty filter.
    ASSERT_EQ(handler.CountFilters(), 8);
    QByteArray filter;
    // GetFilter returns the text and also fills the buffer it is given; later tests use the buffer
    // alone.
    EXPECT_EQ(handler.GetFilter(filter, 7), QByteArray("TXT files(*.txt)|*.txt"));
    EXPECT_TRUE(handler.GetFilter(filter, 8).isEmpty());
    EXPECT_TRUE(handler.GetFilter(filter, -1).isEmpty());
    struct Case {
        int index;
        const char* extension;
        int type;
        const char* word;
    };
    // The type matches the number handed to the convert engine, and the word goes into the failure
    // message. The doc entry has the word of docx but type -1, the value that a filter foreign to
    // the handler also gives.
    const Case cases[] = {{0, "html", 1, "html"}, {1, "rtf", 0, "rtf"}, {2, "doc", -1, "word"},
        {3, "docx", 7, "word"}, {4, "xls", 2, "excel"}, {5, "xlsx", 8, "excel"},
        {6, "pptx", 9, "pptx"}, {7, "txt", 4, "text"}};
    for (const Case& c : cases) {
        QString extension;
        // ConversionType and TypeWord take no argument: they report on the filter last given to
        // GetFilterExtension, so this call must come first.
        handler.GetFilterExtension(extension, handler.GetFilter(filter, c.index));
        EXPECT_EQ(extension, QString::fromLatin1(c.extension)) << c.index;
        EXPECT_EQ(handler.ConversionType(), c.type) << c.index;
        EXPECT_EQ(handler.TypeWord(), QString::fromLatin1(c.word)) << c.index;
    }
    QString extension;
    handler.GetFilterExtension(extension, "PDF files(*.pdf)|*.pdf");
    EXPECT_TRUE(extension.isEmpty());
    // The last loop step left type 4; the foreign filter must reset it to -1 rather than keep the
    // old choice.
    EXPECT_EQ(handler.ConversionType(), -1);
    EXPECT_EQ(handler.SaveDocument("PDF files(*.pdf)|*.pdf", QStringLiteral("/tmp/x.pdf")), 0);
}

// Records its calls and answers as told.
class TestEngine : public IReader_ConvertEngine {
public:
    BOOL ConvertDocument(int type, const QString& path, const std::vector<int>& pages, int flag,
        const QString& options) override
    {
        calls.push_back({type, path, pages, flag, options});
        return answer;
    }
    struct Call {
        int type;
        QString path;
        std::vector<int> pages;
        int flag;
        QString options;
    };
    std::vector<Call> calls;
    // Nonzero is success; 0 makes each later conversion fail.
    BOOL answer = 1;
};

class TextExportProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        report = program.Folder() + QStringLiteral("/report.pdf");
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ProgramFixture::PdfBytes(3));
        f.close();
        // The file is written and closed before this, because Start receives it as the document to
        // open.
        ASSERT_TRUE(program.Start({report}));
        module = dynamic_cast<CFXExport_Module*>(program.Host()->GetModuleByName("ConvertPDF"));
        ASSERT_NE(module, nullptr);
        // Replaces the file choice dialog: each request is logged, then answered with the next
        // entry of `answers`. An empty list gives an empty name, which counts as cancel.
        module->chooseFile = [this](const QString& ext, const QString& suggested,
                                 const QString& filter) {
            chosen.push_back({ext, suggested, filter});
            return answers.empty() ? QString() : answers.takeFirst();
        };
    }
    // A test's engine is a local of the test body and gone by now; the host must drop the pointer
    // before `program` is destroyed.
    void TearDown() override { program.Host()->SetConvertEngine(nullptr); }

    // Counts exact matches over all message boxes of the test, not only those since the last
    // command.
    int messages(const QString& text) const
    {
        int n = 0;
        for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
            n += r.text == text ? 1 : 0;
        return n;
    }

    ProgramFixture program;
    QString report;
    CFXExport_Module* module = nullptr;
    struct Choice {
        QString extension, suggested, filter;
    };
    std::vector<Choice> chosen;
    QStringList answers;
    QList<QUrl> opened;
    // Catches file openings and reports them as handled. It is declared after `opened`, so it is
    // destroyed first and cannot write to a dead list.
    qx::platform::ScopedUrlOpener opener {[this](const QUrl& url) {
        opened << url;
        return true;
    }};
};

TEST_F(TextExportProgram, TextCommandWritesTheFileAndOpensIt)
{
    const QString locked = program.Folder() + QStringLiteral("/locked.txt");
    QDir().mkpath(locked);  // a folder of that name cannot be written
    const QString target = program.Folder() + QStringLiteral("/out.txt");
    // The locked target asks 33460: OK chooses again.
    answers = {locked, target};
    program.Prompter().answerMessageBox(qx::platform::IDOK);
    // The first choice is the folder, the question gets OK, and the second choice is a free name:
    // two choices, one message and a single file opened.
    module->OnCommand(33371);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].suggested, QStringLiteral("report.txt"));
    EXPECT_EQ(chosen[0].extension, QStringLiteral("txt"));
    EXPECT_EQ(chosen[0].filter, QStringLiteral("TXT (*.txt)|*txt||"));
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().last().flags, 49u);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(target));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" + kStars.toLatin1() + " Page 1"));
    EXPECT_TRUE(bytes.contains("\r\n\r\n" + kStars.toLatin1() + " Page 3"));

    // Cancel on the question ends the export.
    chosen.clear();
    opened.clear();
    answers = {locked};
    program.Prompter().answerMessageBox(qx::platform::IDCANCEL);
    module->OnCommand(33371);
    // One choice only: after Cancel the file is not asked for again.
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TextExportProgram, ConversionRoad)
{
    // Without an engine: no dialog, no message, no file.
    for (int command : {33365, 33366, 33367, 33368, 33369, 33372, 33373})
        module->OnCommand(command);
    // Even a cancelled choice leaves an entry here, so an empty list proves that no dialog opened.
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(program.Prompter().count(), 0);

    TestEngine engine;
    program.Host()->SetConvertEngine(&engine);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // A modified document: No ends without saving.
    doc->SetModified();
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    // The save question comes before the file choice: No ends the command with the engine uncalled
    // and the document still modified.
    module->OnCommand(33365);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(program.Prompter().last().flags, 52u);
    // Yes saves, then converts into the chosen file.
    const QString docx = program.Folder() + QStringLiteral("/report.docx");
    answers = {docx};
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    module->OnCommand(33365);
    doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsModified());
    ASSERT_EQ(chosen.size(), 1u);
    // A conversion suggests a full path beside the document, while the text command suggests a
    // bare name.
    EXPECT_EQ(chosen[0].suggested, program.Folder() + QStringLiteral("/report.docx"));
    EXPECT_EQ(chosen[0].filter, QStringLiteral("Word Document(*.docx)|*docx||"));
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].type, 7);
    EXPECT_EQ(engine.calls[0].path, docx);
    EXPECT_TRUE(engine.calls[0].pages.empty());
    EXPECT_EQ(engine.calls[0].flag, 0);
    QProcess qpdf;
    // The Yes above saved over report.pdf; exit code 0 means that qpdf found neither errors nor
    // warnings in the result.
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), report});
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    // A failing engine names the type.
    engine.answer = 0;
    answers = {program.Folder() + QStringLiteral("/report.xls")};
    // The save above cleared the modified state, so no save question is due and the command goes
    // straight to the file choice.
    module->OnCommand(33369);
    EXPECT_EQ(engine.calls.back().type, 2);
    EXPECT_EQ(messages(QStringLiteral("Failed to convert to excel format. Please check.")), 1);
    EXPECT_EQ(program.Prompter().last().flags, 48u);
    // Cancel in the file choice ends before the engine.
    const size_t calls = engine.calls.size();
    // Earlier commands used up `answers`, so this choice returns an empty name.
    module->OnCommand(33373);
    EXPECT_EQ(engine.calls.size(), calls);
    // The suggestion shows that the choice was reached before the command ended.
    EXPECT_EQ(chosen.back().suggested, program.Folder() + QStringLiteral("/report.html"));
}

TEST_F(TextExportProgram, SaveAsOffersTheFileTypes)
{
    // File > Save As, "TXT files(*.txt)": the ninth entry after PDF and the seven conversions.
    const QString txt = program.Folder() + QStringLiteral("/report.txt");
    // The index counts from 0: PDF is 0 and the handler's entries follow, so txt, 7 in the
    // handler, is 8 here, and docx, 3 in the handler, is 4 below.
    program.Prompter().answerSaveFile(txt, 8);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    // value(0) gives an empty record when no dialog opened, so the checks below fail instead of
    // reading past the list.
    const qx::platform::PromptRecord asked =
        program.Prompter().records(qx::platform::PromptKind::SaveFile).value(0);
    EXPECT_TRUE(asked.filter.contains(QStringLiteral("TXT files (*.txt)")))
        << asked.filter.toStdString();
    EXPECT_TRUE(asked.filter.startsWith(QStringLiteral("PDF"))) << asked.filter.toStdString();
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(
        "\xEF\xBB\xBF" + kStars.toLatin1() + " Page 1" + kStars.toLatin1() + "\r\n\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n\r\n" + kStars.toLatin1() + " Page 2"));
    EXPECT_TRUE(bytes.contains("alpha beta gamma delta\r\n"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(txt));
    // The chosen name must not get .pdf added, which would mean that the PDF save had taken it
    // over.
    EXPECT_FALSE(QFileInfo::exists(txt + QStringLiteral(".pdf")));

    // Word without a converter says so and writes nothing.
    const QString docx = program.Folder() + QStringLiteral("/report.docx");
    program.Prompter().answerSaveFile(docx, 4);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    EXPECT_FALSE(QFileInfo::exists(docx));
    EXPECT_FALSE(QFileInfo::exists(docx + QStringLiteral(".pdf")));
    EXPECT_EQ(messages(QStringLiteral("Failed to convert to word format. Please check.")), 1);
    EXPECT_EQ(opened.size(), 1);

    // The permission gate.
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    // 16 is the PDF permission to copy or extract text, so the text export is refused: 0xFFFFFFFC
    // becomes 0xFFFFFFEC.
    doc->SetUserPermissions(0xFFFFFFFCu & ~16u);
    CExport_SaveAsTypeHander handler(program.Host(), nullptr);
    QByteArray filter;
    handler.GetFilter(filter, 7);
    EXPECT_EQ(handler.SaveDocument(filter, program.Folder() + QStringLiteral("/x.txt")), 0);
    EXPECT_EQ(
        messages(QStringLiteral("You do not have sufficient permissions to perform this task.")),
        1);
    doc->SetUserPermissions(0xFFFFFFFCu);
}

TEST_F(TextExportProgram, PortfolioGetsNoEntry)
{
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    CExport_SaveAsTypeHander handler(program.Host(), nullptr);
    QByteArray filter;
    handler.GetFilter(filter, 7);
    // The plain document is asked about first, so the 0 below can come only from the /Collection
    // entry, which marks a PDF as a portfolio.
    EXPECT_EQ(handler.CanSaveDocument(filter, doc), 1);
    qx::pdfcore::Document* pdf = doc->GetPDFDocument();
    qx::pdfcore::catalog(*pdf).set("Collection", qx::pdfcore::Object::newDictionary(*pdf));
    EXPECT_EQ(handler.CanSaveDocument(filter, doc), 0);
    EXPECT_FALSE(qx::host::OwnerSaveFilters().contains(QStringLiteral("TXT")));
    qx::pdfcore::catalog(*pdf).remove("Collection");
    // The entry returns once /Collection is gone, so the list follows the document's present state
    // and is not kept from an earlier call.
    EXPECT_TRUE(qx::host::OwnerSaveFilters().contains(QStringLiteral("TXT files(*.txt)")));
}

}  // namespace
