// The creation library's printing routes on a private print server with the virtual printer's
// queue: a text file printed by CUPS and an office document converted by LibreOffice and
// printed, each written by the driver at the path the caller handed over (also by a caller in C,
// at a path of its own); Create returns once the job ended. A document the office program cannot
// read writes nothing; the default printer never changes.
#include "creator_fixture.h"
#include "cups_server.h"
#include "interop.h"
#include "word_document.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_devmode.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/page.h"
#include "platform/paths.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <sys/stat.h>

namespace qx::creator::test {
namespace {

using qx::test::CupsServer;

// CUPS queue names hold no spaces, so the queue is spelled with an underscore, while the tests
// give the library "QuorixPDF Printer" with a space. The two names must keep matching apart from
// that character.
const QString kQueue = QStringLiteral("QuorixPDF_Printer");
// The key whose FileName value carries the output path. handOver writes it, and tests whose last
// conversion fails delete it, because the settings folder is shared by the whole program.
const QString kCallerKey = QStringLiteral("Software\\Quorixsoft\\PDFCreator");

// Gives each test a new pair of queues on the one shared print server. SetUp builds on
// CreatorFixture's and TearDown undoes the steps in reverse, so the base part is ready before the
// queues exist and is taken down after them.
class CreatorQueue : public CreatorFixture {
protected:
    static CupsServer& server() { return CupsServer::shared(); }
    void SetUp() override
    {
        // Checked before the base SetUp, which already asks this server for its settings folder.
        ASSERT_TRUE(server().running()) << server().error().toStdString();
        CreatorFixture::SetUp();
        // Saved before the next line overwrites it; TearDown puts it back. The environment belongs
        // to the whole process, so programs started by the tests inherit the change too.
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", server().dataFolder().toUtf8());
        ASSERT_TRUE(qx::fxc::CreateUserSettingsKey());
        int code = 0;
        // runTool merges stderr into the result, so with --ppd the script must print nothing but
        // the PPD: any extra line would become part of the queue's description. The same holds for
        // --filter below.
        const QString ppd = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &code);
        // runTool gives -1 for a script that crashed, timed out or never started, so this check
        // covers those cases as well as a failing exit.
        ASSERT_EQ(code, 0);
        const QString filter = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"),
                QStringLiteral("--filter")},
            &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(server().addPdfPrinterQueue(kQueue, QStringLiteral(QX_BACKEND),
            QStringLiteral(QX_DRIVER_LIBRARY), ppd.toUtf8(), filter.toUtf8()))
            << server().error().toStdString();
        // With a second queue on the server, a job has another printer it could wrongly land on.
        ASSERT_TRUE(server().addQueue(QStringLiteral("Office"), QStringLiteral("QX Test"), true));
    }
    void TearDown() override
    {
        // The server outlives the test, so queues left here would still be there when the next
        // test adds its own under the same names.
        server().removeQueue(kQueue);
        server().removeQueue(QStringLiteral("Office"));
        qputenv("XDG_DATA_HOME", m_oldData);
        CreatorFixture::TearDown();
    }
    // What the program does before it calls the library: the output path for the driver.
    void handOver(const QString& output)
    {
        // The driver runs under the print server, in another process, so the path travels through
        // the settings folder both use. There is one value only: a second call replaces the path
        // of the first.
        auto& store = qx::platform::SettingsStore::instance();
        store.createKey(qx::platform::HKEY_CURRENT_USER, kCallerKey);
        store.setString(
            qx::platform::HKEY_CURRENT_USER, kCallerKey, QStringLiteral("FileName"), output);
    }
    // Returns the whole line lpstat -d prints, not just a name. The tests only compare it before
    // and after, so this also works when the server reports no default.
    QString defaultPrinter()
    {
        QString out;
        server().runClient(QStringLiteral("lpstat"), {QStringLiteral("-d")}, &out);
        return out.trimmed();
    }
    // The page count pdfinfo gives.
    static int pagesOf(const QString& pdf)
    {
        // "Pages:" is six characters, so mid(6) of "Pages:   1" leaves the padded number, which
        // reads as 1. When pdfinfo prints no such line the answer is -1, which no expected count
        // equals.
        const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
        for (const QString& line : info.split(u'\n'))
            if (line.startsWith(QStringLiteral("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
    // The words pdftotext reads, one space apart.
    static QString wordsOf(const QString& pdf)
    {
        // The "-" sends the text to standard output. simplified() turns line breaks and the form
        // feed after each page into single spaces and trims the ends: "Shopping notes\napples and
        // pears\n\f" becomes "Shopping notes apples and pears". Warnings are merged in as well,
        // and would make the comparison fail.
        return runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    }
    QByteArray m_oldData;
};

TEST_F(CreatorQueue, TextFilesArePrintedToTheHandedOverPath)
{
    const QString before = defaultPrinter();
    const QString source = path(QStringLiteral("notes.txt"));
    writeFile(source, "Shopping notes\napples and pears\n");
    const QString output =
        qx::platform::privateResultName(QStringLiteral(".pdf"));  // the program's results folder
    handOver(output);
    // An assertion that ends the test, since the checks after it need the file; the server's error
    // log is shown because the driver's own messages never reach this process.
    ASSERT_EQ(library.convert(source, output), 0) << server().errorLog().toStdString();
    ASSERT_TRUE(QFile::exists(output)) << server().errorLog().toStdString();
    EXPECT_EQ(pagesOf(output), 1);
    EXPECT_EQ(wordsOf(output).toStdString(), "Shopping notes apples and pears");
    int code = 0;
    // qpdf --check exits with 0 only when it finds neither errors nor warnings, so a PDF that
    // merely needs repair fails here too.
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(defaultPrinter(), before);
    // A printer that does not exist prints nothing, and says so.
    EXPECT_EQ(
        library.convert(source, path(QStringLiteral("x.pdf")), QStringLiteral("Nowhere")), -7);
    // The test's folder is new for each test, so a file here could only come from this conversion.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.pdf"))));
}

TEST_F(CreatorQueue, WithoutTheQueueTheOfficeProgramsPdfIsTheResult)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString source = path(QStringLiteral("letter.docx"));
    writeFile(source,
        wordDocument({QStringLiteral("Dear reader"), QStringLiteral("the printer is away")}));
    const QString output = qx::platform::privateResultName(QStringLiteral(".pdf"));
    handOver(output);
    // Taken before the conversion and compared afterwards: an unchanged list shows that the PDF
    // did not come through a print job.
    const QList<int> jobs = server().printedJobs();
    // Answer 1 marks a PDF that came straight from the office program, where 0 means it was
    // printed. A text file has no such second way, so a missing printer gives -7 for it.
    ASSERT_EQ(library.convert(source, output, QStringLiteral("Not Installed")), 1);
    ASSERT_TRUE(QFile::exists(output));
    EXPECT_EQ(pagesOf(output), 1);
    EXPECT_EQ(wordsOf(output).toStdString(), "Dear reader the printer is away");
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(server().printedJobs(), jobs);
    // A document the office program cannot load still writes nothing.
    const QString broken = path(QStringLiteral("broken.docx"));
    // Fifteen bytes: the four of a ZIP entry's signature, ten characters, and the literal's
    // closing zero. The file starts like a .docx but has no archive behind it. The space after
    // \x04 is needed, as the "c" would otherwise be read as a further hex digit.
    writeFile(broken, QByteArray("PK\x03\x04 cut short", 15));
    const QString none = qx::platform::privateResultName(QStringLiteral(".pdf"));
    handOver(none);
    EXPECT_EQ(library.convert(broken, none, QStringLiteral("Not Installed")), -3);
    EXPECT_FALSE(QFile::exists(none));
    // No print job took this path, so it is removed here; otherwise it would still be in the
    // shared settings when the next test runs.
    qx::platform::SettingsStore::instance().deleteTree(qx::platform::HKEY_CURRENT_USER, kCallerKey);
}

TEST_F(CreatorQueue, OfficeDocumentsAreConvertedAndPrinted)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString before = defaultPrinter();
    // The extension is in capitals on purpose: the library must choose the office route whatever
    // the case of the letters.
    const QString source = path(QStringLiteral("report.DOCX"));
    writeFile(source,
        wordDocument(
            {QStringLiteral("Quarterly report"), QStringLiteral("Revenue grew in every region")}));
    const QString output =
        qx::platform::privateResultName(QStringLiteral(".pdf"));  // the program's results folder
    handOver(output);
    ASSERT_EQ(library.convert(source, output), 0) << server().errorLog().toStdString();
    // Create returned when the job ended: the file is there.
    ASSERT_TRUE(QFile::exists(output)) << server().errorLog().toStdString();
    EXPECT_EQ(pagesOf(output), 1);
    EXPECT_EQ(wordsOf(output).toStdString(), "Quarterly report Revenue grew in every region");
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
    EXPECT_EQ(code, 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(output, 0, 72)) {
        // A renderer that did not run counts as a failure, so a missing tool cannot pass for
        // agreement.
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
    // Each printed font's descriptor gives the descent of its own program, rounded to the
    // nearest thousandth of the em (below the baseline too).
    {
        const qx::pdfcore::Document printed = qx::pdfcore::Document::open(output).document;
        ASSERT_TRUE(printed.isOpen());
        const qx::pdfcore::Object fonts = qx::pdfcore::pageResources(printed, 0).get("Font");
        // Without this check a page with no fonts would skip the loop and pass with nothing
        // compared.
        ASSERT_GT(fonts.size(), 0);
        for (const std::string& key : fonts.keys()) {
            const qx::pdfcore::Object font = fonts.get(key);
            // A composite font keeps its descriptor on its one descendant, a simple font on
            // itself. For a simple font this lookup gives null, and the next statement falls back
            // to the font's own dictionary.
            const qx::pdfcore::Object descendant = font.get("DescendantFonts").at(0);
            const qx::pdfcore::Object descriptor =
                (descendant.isNull() ? font : descendant).get("FontDescriptor");
            const auto loaded = qx::pdfcore::PdfFont::load(printed, font);
            // Both are needed before the comparison: the font has to load, and it must have a font
            // program to take the descent from.
            ASSERT_TRUE(loaded && loaded->program()) << key;
            EXPECT_EQ(descriptor.get("Descent").toInt(), loaded->program()->descent())
                << font.get("BaseFont").toName();
        }
    }
    EXPECT_EQ(defaultPrinter(), before);

    // A document the office program cannot load: failure, no file, no job.
    const QString broken = path(QStringLiteral("broken.docx"));
    writeFile(broken, QByteArray("PK\x03\x04 cut short", 15));
    const QString none =
        qx::platform::privateResultName(QStringLiteral(".pdf"));  // the program's results folder
    handOver(none);
    // The same -3 as without the queue: the conversion fails before there is anything to print, so
    // the printer makes no difference.
    EXPECT_EQ(library.convert(broken, none), -3);
    EXPECT_FALSE(QFile::exists(none));
    qx::platform::SettingsStore::instance().deleteTree(qx::platform::HKEY_CURRENT_USER, kCallerKey);
}

// A program in C loads the library by its exports and names where each PDF goes: every printed
// type is written at that path (outside the program's results folder), Create answers 0 only
// then, and a job that cannot write there answers failure with no file.
TEST_F(CreatorQueue, ACallerInCGetsEachTypeAtItsOwnPath)
{
    const QString program = path(QStringLiteral("caller"));
    // The caller is built without the library's header, so it declares each export's type itself
    // and these must follow the real signatures. wide() widens byte by byte, which is right for
    // ASCII paths only, and calloc's extra element ends the string. Exit codes 100 to 102 mean
    // that the caller never reached Create; Create's own answer goes to standard output, so the
    // two cannot be confused.
    writeFile(path(QStringLiteral("caller.c")),
        "#include <dlfcn.h>\n#include <stdint.h>\n#include <stdio.h>\n#include <stdlib.h>\n"
        "#include <string.h>\n"
        "/* caller LIBRARY SOURCE OUTPUT PRINTER: prints Create's answer. */\n"
        "static uint16_t* wide(const char* s)\n{\n"
        "    size_t n = strlen(s);\n    uint16_t* w = calloc(n + 1, sizeof *w);\n"
        "    for (size_t i = 0; w && i < n; ++i)\n        w[i] = (unsigned char)s[i];\n"
        "    return w;\n}\n"
        "int main(int argc, char** argv)\n{\n"
        "    if (argc != 5)\n        return 100;\n"
        "    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);\n"
        "    if (!lib) {\n        fprintf(stderr, \"%s\\n\", dlerror());\n        return 101;\n    "
        "}\n"
        "    void* (*create_creator)(void) = (void* (*)(void))dlsym(lib, \"CreateCreator\");\n"
        "    void (*set_file_info)(void*, const uint16_t*, const uint16_t*, int, int, int) =\n"
        "        (void (*)(void*, const uint16_t*, const uint16_t*, int, int, int))dlsym(\n"
        "            lib, \"SetFileInfo\");\n"
        "    void (*set_printer)(void*, const uint16_t*) =\n"
        "        (void (*)(void*, const uint16_t*))dlsym(lib, \"SetPrinterName\");\n"
        "    int (*create)(void*) = (int (*)(void*))dlsym(lib, \"Create\");\n"
        "    void (*destroy)(void*) = (void (*)(void*))dlsym(lib, \"DestroyCreator\");\n"
        "    if (!create_creator || !set_file_info || !set_printer || !create || !destroy)\n"
        "        return 102;\n"
        "    void* creator = create_creator();\n"
        "    set_file_info(creator, wide(argv[2]), wide(argv[3]), 1, 1, 1);\n"
        "    set_printer(creator, wide(argv[4]));\n"
        "    printf(\"%d\\n\", create(creator));\n"
        "    destroy(creator);\n"
        "    dlclose(lib);\n"
        "    return 0;\n}\n");
    int code = 0;
    // -ldl supplies dlopen where the C library does not contain it, and stands after the source
    // because linkers resolve names from left to right.
    const QString built = runTool(QStringLiteral("cc"),
        {QStringLiteral("-o"), program, path(QStringLiteral("caller.c")), QStringLiteral("-ldl")},
        &code);
    ASSERT_EQ(code, 0) << built.toStdString();

    // Without LibreOffice only the cases that need it are left out below; the text cases still
    // run.
    const bool office = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    writeFile(path(QStringLiteral("notes.txt")), "Shopping notes\napples and pears\n");
    // The doubled backslashes are C++ escapes: the file holds {\rtf1\ansi Dear reader, thank
    // you.\par}.
    writeFile(path(QStringLiteral("letter.rtf")), "{\\rtf1\\ansi Dear reader, thank you.\\par}");
    writeFile(path(QStringLiteral("report.docx")),
        wordDocument(
            {QStringLiteral("Quarterly report"), QStringLiteral("Revenue grew in every region")}));
    // Only "results" is made. "missing" must stay absent, as the last case depends on it.
    QDir().mkpath(path(QStringLiteral("results")));
    const struct {
        const char* source;
        const char* output;  // below the test's folder
        bool needsOffice;
        int answer;
        // This also decides which checks run: empty means that no file may exist, anything else
        // that the PDF must exist, hold these words and pass qpdf.
        QString words;  // of the written PDF; none expected when empty
    } cases[] = {
        {"notes.txt", "results/notes.pdf", false, 0,
            QStringLiteral("Shopping notes apples and pears")},
        {"letter.rtf", "results/letter.pdf", true, 0, QStringLiteral("Dear reader, thank you.")},
        {"report.docx", "results/report.pdf", true, 0,
            QStringLiteral("Quarterly report Revenue grew in every region")},
        // The driver cannot make a file in a folder that is not there.
        {"notes.txt", "missing/notes.pdf", false, -3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        if (c.needsOffice && !office)
            continue;
        const QString output = path(QString::fromLatin1(c.output));
        // handOver is not called in this test: the output path reaches the library through
        // SetFileInfo alone. The child process inherits the settings and data folders that the
        // fixture put into the environment.
        const QString answer = runTool(program,
            {QStringLiteral(QX_CORBELLE), path(QString::fromLatin1(c.source)), output,
                QStringLiteral("QuorixPDF Printer")},
            &code);
        // This is the caller's own exit code. It is 0 even when Create fails, so the answer is
        // read from the printed text in the next check.
        ASSERT_EQ(code, 0) << answer.toStdString();
        EXPECT_EQ(answer.trimmed().toInt(), c.answer)
            << answer.toStdString() << server().errorLog().toStdString();
        if (c.words.isEmpty()) {
            EXPECT_FALSE(QFile::exists(output));
            continue;
        }
        ASSERT_TRUE(QFile::exists(output)) << server().errorLog().toStdString();
        EXPECT_EQ(wordsOf(output).toStdString(), c.words.toStdString());
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
        EXPECT_EQ(code, 0);
    }
    // No hand-over is left for the next job.
    QString left;
    // Asked after all the cases, the last of which fails, so the path must be cleared after a
    // failed job as well. The value is read only to show it should one be left.
    EXPECT_NE(qx::platform::SettingsStore::instance().getString(
                  qx::platform::HKEY_CURRENT_USER, kCallerKey, QStringLiteral("FileName"), &left),
        qx::platform::Status::Ok)
        << left.toStdString();
}

TEST_F(CreatorQueue, AJobAskingForAPasswordIsProtectedAndHandedToTheProxy)
{
    // The proxy program beside the driver records its arguments.
    const QString driverFolder =
        QFileInfo(server().settingsFolder()).path() + QStringLiteral("/bin/lib");
    const QString proxy = driverFolder + QStringLiteral("/QelPrinter_Proxy");
    const QString record = path(QStringLiteral("proxy.log"));
    // The script writes the argument count first and then each argument on its own line, so a path
    // split at a space would show as a higher count. The record's path is written into the script
    // because the driver, not this test, starts it.
    writeFile(proxy, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.toUtf8() + "'\n");
    // A shell script must be readable as well as executable for whoever runs it, and the print
    // server's programs may run as another user; hence the rights for others.
    QFile::setPermissions(proxy,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
            QFile::ExeOther);
    // The driver's folder belongs to the shared server, so a script left there would also be
    // started by later tests' jobs. Being a destructor, this also runs when an ASSERT leaves the
    // test early.
    struct RemoveProxy {
        QString path;
        ~RemoveProxy() { QFile::remove(path); }
    } removeProxy {proxy};

    // The printing program's settings file asks for a password; its device mode names it.
    qx::fxc::CFXC_DataExchange settings;
    ASSERT_EQ(settings.CreateSettingsFile(), 1);
    ASSERT_TRUE(settings.WriteInt(u"Security", u"EncryptType", 1));
    ASSERT_TRUE(settings.WriteInt(u"Security", u"Cipher", 1));
    ASSERT_TRUE(settings.WriteString(u"Security", u"UserPassword", u"open sesame"));
    // The braces zero the whole structure, so every byte encoded below is defined and the path
    // keeps its closing zero.
    qx::fxc::FXC_DEVMODE dm {};
    dm.pub.dmSize = 220;
    // The private part after the 220 public bytes holds the path: 520 bytes are 260 characters of
    // 16 bits.
    dm.pub.dmDriverExtra = 520;
    // Copies 259 characters whatever the path's length, so the source buffer must be at least that
    // long. The 260th place stays zero and ends the string.
    std::copy_n(settings.GetFilePath(), 259, dm.filePath);
    // The structure contains zero bytes, which cannot pass through a command line; Base64 makes it
    // plain text without spaces.
    const QByteArray option = QByteArray(reinterpret_cast<const char*>(&dm), sizeof dm).toBase64();
    const QString pdf = path(QStringLiteral("letter.pdf"));
    int code = 0;
    // Draws one A4 page with two words of text, so the job's input does not depend on any file
    // from outside the test.
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sPAPERSIZE=a4"),
            QStringLiteral("-o"), pdf, QStringLiteral("-c"),
            QStringLiteral("/Helvetica findfont 30 scalefont setfont 72 700 moveto (Sealed letter) "
                           "show showpage")},
        &code);
    ASSERT_EQ(code, 0);
    const QString output =
        qx::platform::privateResultName(QStringLiteral(".pdf"));  // the program's results folder
    handOver(output);
    QString answer;
    // Sent with lp rather than through the library, whose exports used here have no way to pass a
    // device mode. That is why the test hands over the path itself.
    server().runClient(QStringLiteral("lp"),
        {QStringLiteral("-d"), kQueue, QStringLiteral("-o"),
            QStringLiteral("qx-devmode=") + QString::fromLatin1(option), pdf},
        &answer);
    const int job = CupsServer::jobIdOf(answer);
    ASSERT_GT(job, 0) << answer.toStdString();
    // lp returns as soon as the job is queued, so the file may be looked for only after this wait.
    // An empty answer means that no end was seen.
    ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
    ASSERT_TRUE(QFile::exists(output)) << server().errorLog().toStdString();
    const QString check = runTool(QStringLiteral("qpdf"),
        {QStringLiteral("--password=open sesame"), QStringLiteral("--check"), output}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    // The counterpart of the check above: opening with the password does not prove protection, but
    // being refused without it does.
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
    EXPECT_NE(code, 0);
    const QString info = runTool(
        QStringLiteral("pdfinfo"), {QStringLiteral("-upw"), QStringLiteral("open sesame"), output});
    // pdfinfo pads its columns, so the spaces are reduced to one before comparing.
    EXPECT_TRUE(info.simplified().contains(QStringLiteral(
        "Encrypted: yes (print:yes copy:yes change:yes addNotes:yes algorithm:AES)")))
        << info.toStdString();
    EXPECT_TRUE(info.simplified().contains(QStringLiteral("Pages: 1"))) << info.toStdString();
    // The secrets are gone from the settings file; the proxy got the path as one argument.
    char16_t left[64] = {};
    // The fallback is "missing" so that an absent entry can be told from an emptied one: the test
    // expects the entry still there, with no text.
    settings.ReadString(u"Security", u"UserPassword", left, u"missing", 64);
    EXPECT_EQ(QString::fromUtf16(left), QString());
    int type = -1;
    // The variable and the fallback are both -1, so the 0 expected next can only have been read
    // from the file.
    settings.ReadInt(u"Security", u"EncryptType", type, -1);
    EXPECT_EQ(type, 0);
    // Four arguments give five lines: the count, "-o", "1", "-c" and the path. SkipEmptyParts
    // drops the piece after the last newline; an empty argument would be dropped too, but the
    // count would still reveal it.
    EXPECT_EQ(QString::fromUtf8(readFile(record)).split(u'\n', Qt::SkipEmptyParts),
        (QStringList {QStringLiteral("4"), QStringLiteral("-o"), QStringLiteral("1"),
            QStringLiteral("-c"), output}));
    settings.DeleteSettingsFile();
}

}  // namespace
}  // namespace qx::creator::test

namespace qx::creator::test {
namespace {

// In a folder with a default ACL (a team's), the text route (printed) and the picture route
// give their new PDFs what an ordinary creation there gets, whatever the umask: the folder's
// entries with the mask they imply.
TEST_F(CreatorQueue, EachRouteGivesANewFileTheFoldersDefaultAcl)
{
    int code = 0;
    runTool(QStringLiteral("setfacl"), {QStringLiteral("--version")}, &code);
    // A setfacl that cannot be started gives -1 from runTool, so a missing program also ends up
    // here.
    if (code != 0)
        GTEST_SKIP() << "setfacl is not installed";
    const QString team = path(QStringLiteral("team"));
    ASSERT_TRUE(QDir().mkpath(team));
    // -d sets the default entries, which new files in the folder inherit, and not the folder's own
    // access. The group is given by number, so no group of that name has to exist.
    runTool(QStringLiteral("setfacl"),
        {QStringLiteral("-d"), QStringLiteral("-m"),
            QStringLiteral("u::rwx,g::rwx,o::---,g:65534:rwx,m::rwx"), team},
        &code);
    ASSERT_EQ(code, 0);
    // Under this umask a file made in a folder without a default ACL would give the group nothing.
    // With one the system ignores the umask, so a route that applied it itself would differ from
    // the reference file.
    const mode_t mask = ::umask(077);
    const QString ordinary = team + QStringLiteral("/ordinary");
    // The shell's redirection makes the reference file as any ordinary program would, asking for
    // read and write for everyone. The second "sh" fills $0, so the path arrives as $1 and needs
    // no quoting.
    runTool(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral(": > \"$1\""), QStringLiteral("sh"), ordinary});
    const QString text = path(QStringLiteral("notes.txt"));
    writeFile(text, "Team notes\n");
    const QString printed = team + QStringLiteral("/notes.pdf");
    handOver(printed);
    // The results are kept and checked only after the umask is restored: an ASSERT returns at
    // once, and would leave 077 in force for every later test.
    const int textResult = library.convert(text, printed);
    const QString picture = path(QStringLiteral("photo.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const bool pictureMade = image.save(picture, "PNG");
    const QString pictured = team + QStringLiteral("/photo.pdf");
    const int pictureResult = library.convert(picture, pictured);
    ::umask(mask);
    ASSERT_EQ(textResult, 0) << server().errorLog().toStdString();
    ASSERT_TRUE(pictureMade);
    ASSERT_EQ(pictureResult, 0);
    // -c leaves out the header with the file's name and owner, so the listings of different files
    // can be compared as text; -p keeps getfacl from remarking on the absolute path.
    const QString expected = runTool(QStringLiteral("getfacl"), {QStringLiteral("-cp"), ordinary});
    // Makes sure that the reference itself is right: the default mask rwx, limited by the rw- a
    // new file asks for, gives rw-. Without the folder's ACL there would be no mask line at all.
    EXPECT_TRUE(expected.contains(QStringLiteral("mask::rw-"))) << expected.toStdString();
    // The first file is written by the driver under the print server, the second by the library in
    // this process, so each route has to get the rights right by itself.
    for (const QString& made : {printed, pictured}) {
        SCOPED_TRACE(made.toStdString());
        EXPECT_EQ(runTool(QStringLiteral("getfacl"), {QStringLiteral("-cp"), made}).toStdString(),
            expected.toStdString());
        EXPECT_EQ(QFileInfo(made).permissions(), QFileInfo(ordinary).permissions());
    }
}

}  // namespace
}  // namespace qx::creator::test
