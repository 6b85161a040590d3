// The document object: opening, untitled names, the close question, saving (flags, temporary
// names, cancel, failures, dates, content-provider hand-over) and the interaction state of the
// facade (selection, capture, focus, paste routing).
#include "document/annot.h"
#include "document/content_provider.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "document/file_lock.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/preferences.h"
#include "interop.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "scratch_fs.h"

// Opens, edits, saves and closes documents in a temporary folder and judges each step by what can
// be seen from outside: the bytes on disk, the folder's listing, owners and modes, and the message
// boxes a scripted prompter recorded. The save fixture puts a shell, a clock and a prompter in
// place for the whole process, so its set-up and tear-down run in a fixed order. Some tests fork a
// child that gives up root to act as a second user, and report through its exit code. The closing
// tests need no file: handlers that write to one shared log show which of them the facade calls,
// and in what order.
#define QX_PDFCORE_TEST_DATA ""
#include "../pdfcore/pdfcore_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::test::MiniPdf;
using qx::platform::PromptKind;
using qx::platform::ScriptedPrompter;
using namespace qx::document;

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected contents fails on it
// instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers yes at the first question, so a save given this progress stops at the first point where
// it asks.
class CancellingProgress : public SaveProgress {
public:
    bool IsCancelled() override { return true; }
};

// Stands in for the program's window. A test sets cancel to choose the kind of progress its saves
// get, and reads back how many were asked for and which PDF name was proposed.
class TestShell : public DocumentShell {
public:
    PDE_HWND ActiveViewWindow() override { return &view; }
    std::unique_ptr<SaveProgress> CreateSaveProgress() override
    {
        // Counted before the choice, so cancelled and ordinary saves both show up; the cancel test
        // uses the count to prove that its saves got as far as asking for a progress.
        ++progressCount;
        if (cancel)
            return std::make_unique<CancellingProgress>();
        return std::make_unique<SaveProgress>();
    }
    // The empty answer stands for a person who picks no file. The proposal is kept so that a test
    // can check it, as with "lonely.pdf" for lonely.fdf.
    QString ChoosePdfFile(const QString& proposed) override
    {
        proposedPdf = proposed;
        return {};
    }
    QWidget view;
    bool cancel = false;
    int progressCount = 0;
    QString proposedPdf;
};

// Gives each test an application object, a folder of its own and a fixed time. Documents opened
// through it belong to docs, and every message box they raise lands in prompter, where messages()
// reads it back.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app = std::make_unique<CPE_AppImpl>();
        // The shell is one for the process. The earlier one is kept so that TearDown can put it
        // back before this fixture's own shell is destroyed.
        previousShell = SetDocumentShell(&shell);
        // A fixed time makes the written dates exact: 7200 seconds east of UTC is +02:00, so a
        // save's ModDate reads D:20240305140709+02'00'.
        CPE_Document::SetClock(
            [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 7200); });
    }
    void TearDown() override
    {
        // The documents go first, while the application, the shell and the clock they may still
        // use are in place.
        docs.clear();
        CPE_Document::SetClock({});
        SetDocumentShell(previousShell);
    }
    // The name may hold a folder, as in "disk/full.pdf", which must exist already. Earlier
    // contents are replaced, and the file is closed on return, so the caller finds all the bytes
    // on disk.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // A file of `pages` pages, encrypted with AES-128.
    QString writeEncrypted(
        const QString& name, int pages, const QString& user, const QString& owner = {})
    {
        qx::pdfcore::OpenResult src = Document::openMemory(MiniPdf::withPages(pages).bytes());
        qx::pdfcore::SaveOptions enc;
        // With an empty user password the file opens without a question and is encrypted all the
        // same; the test of encrypted saves relies on this by setting an owner password only.
        enc.encryption = qx::pdfcore::Encryption::Aes128;
        enc.userPassword = user;
        enc.ownerPassword = owner;
        const QString path = write(name, qx::pdfcore::saveToMemory(src.document, enc));
        src.document.close();
        return path;
    }
    // A null answer means the open was refused, and that document is gone already. Otherwise docs
    // owns it and the pointer holds until docs is cleared; the vector may grow meanwhile, since
    // only the owning pointers move, not the documents.
    CPE_Document* open(const QString& path)
    {
        auto doc = std::make_unique<CPE_Document>();
        if (!doc->OnOpenDocument(path))
            return nullptr;
        docs.push_back(std::move(doc));
        return docs.back().get();
    }
    // Texts of the message boxes alone, oldest first; file dialogs are not among them. The list
    // grows through a test until prompter.clear(), so a test that looks at one save in a loop
    // clears it or counts from where it was.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : prompter.records(PromptKind::MessageBox))
            out << r.text;
        return out;
    }
    // The saved file is sound and has the pages of the original.
    void expectSound(const QString& path, int pages)
    {
        const QByteArray bytes = readAll(path);
        // Two judges: qpdf checks the file's structure, then the library reopens it.
        const auto check = qx::pdfcore::test::qpdfCheck(bytes);
        EXPECT_TRUE(check.ok) << check.output.toStdString();
        qx::pdfcore::OpenResult reopened = Document::openMemory(bytes);
        ASSERT_TRUE(reopened.ok());
        EXPECT_EQ(reopened.document.pageCount(), pages);
        // The count stored in the page tree is read as well, so it has to agree with the number of
        // pages the library reports.
        EXPECT_EQ(
            qx::pdfcore::trailer(reopened.document).getPath("Root/Pages/Count").toInt(), pages);
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // Declared after prompter, whose address it holds, so it is destroyed before it. For the same
    // reason docs stands last: what is left in it goes before the application and the shell.
    qx::platform::ScopedPrompter scoped {&prompter};
    TestShell shell;
    DocumentShell* previousShell = nullptr;
    std::unique_ptr<CPE_AppImpl> app;
    std::vector<std::unique_ptr<CPE_Document>> docs;
};

// ---- Flags, names and dates ----

TEST(SaveFlags, Combinations)
{
    struct Case {
        std::uint32_t own;
        bool parsed, xrefStreams;
        std::uint32_t expected;
    };
    // The rows show the rule: the caller's bits stay, 4 is added in each, and 8 is added too
    // unless the caller's bits hold 1 and the file is not both parsed and built on cross-reference
    // streams. So 1 with true, true gives 1 | 4 | 8, with true, false only 1 | 4, while 2 with
    // true, false still gets the 8.
    const Case cases[] = {
        {0, true, true, 4 | 8},
        {0, true, false, 4 | 8},
        {1, true, true, 1 | 4 | 8},
        {1, true, false, 1 | 4},
        {1, false, false, 1 | 4},
        {1, false, true, 1 | 4},
        {2, true, false, 2 | 4 | 8},
        {3, true, false, 3 | 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombineSaveFlags(c.own, c.parsed, c.xrefStreams), c.expected)
            << c.own << " " << c.parsed << " " << c.xrefStreams;
}

TEST(SaveNames, TemporaryNameBesideTheTarget)
{
    // The prefix goes on the file's name, not on the path, and the folder stays as given. It need
    // not exist for the name to be made.
    EXPECT_EQ(CPE_Document::TemporarySaveName(QStringLiteral("/home/u/docs/report.pdf")),
        QStringLiteral("/home/u/docs/~$report.pdf"));
    // A bare name gets the prefix too, so the temporary file is never the target itself.
    EXPECT_EQ(CPE_Document::TemporarySaveName(QStringLiteral("report.pdf")),
        QStringLiteral("~$report.pdf"));
    // A name at the file system's limit: a shortened unpredictable name beside it, never the
    // temporary folder.
    QTemporaryDir dir;
    // 251 letters and ".pdf" make 255 bytes, the longest name common Linux file systems take. Two
    // more for "~$" would be 257, so the plain rule cannot serve here.
    const QString longPath =
        dir.path() + u'/' + QString(251, QLatin1Char('a')) + QStringLiteral(".pdf");
    const QString shortened = CPE_Document::TemporarySaveName(longPath);
    EXPECT_TRUE(shortened.startsWith(dir.path() + QStringLiteral("/~$aaa")))
        << shortened.toStdString();
    EXPECT_TRUE(shortened.endsWith(QLatin1String(".pdf")));
    // Measured in the encoded form, because the file system's limit counts bytes and not
    // characters.
    EXPECT_LE(QFile::encodeName(QFileInfo(shortened).fileName()).size(), 255);
    EXPECT_FALSE(QFileInfo::exists(shortened));
    // A name taken by a file or a link (even a dangling one) is not used.
    const QString taken = dir.path() + QStringLiteral("/~$b.pdf");
    // The link points to a name that does not exist, so a check that follows links would call
    // "~$b.pdf" free. Both rounds have to give another name that still begins with "~$b." and ends
    // in ".pdf".
    for (const bool link : {false, true}) {
        // Makes room for the second round's link, which could not be created while the first
        // round's file has the name.
        QFile::remove(taken);
        if (link)
            ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere"), taken));
        else
            ASSERT_TRUE(QFile(taken).open(QIODevice::WriteOnly));
        const QString name = CPE_Document::TemporarySaveName(dir.path() + QStringLiteral("/b.pdf"));
        EXPECT_NE(name, taken) << link;
        EXPECT_TRUE(name.startsWith(dir.path() + QStringLiteral("/~$b."))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QLatin1String(".pdf")));
    }
}

TEST(SaveDates, XmpAndInfoFormats)
{
    struct Case {
        int offsetSeconds;
        const char* xmp;
        const char* pdf;
    };
    // The same wall-clock time under three offsets. The last is -(5 * 3600 + 1800) = -19800
    // seconds, which has to come out as -05:30 with the minutes counted away from zero too. An
    // offset of zero is "Z" in XMP but +00'00' in the PDF form.
    const Case cases[] = {
        {7200, "2024-03-05T14:07:09+02:00", "D:20240305140709+02'00'"},
        {0, "2024-03-05T14:07:09Z", "D:20240305140709+00'00'"},
        {-(5 * 3600 + 1800), "2024-03-05T14:07:09-05:30", "D:20240305140709-05'30'"},
    };
    for (const Case& c : cases) {
        const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, c.offsetSeconds);
        EXPECT_EQ(CPE_Document::FormatXmpDate(t), QByteArray(c.xmp));
        EXPECT_EQ(CPE_Document::FormatPdfDate(t), QByteArray(c.pdf));
    }
}

// ---- Saving ----

TEST_F(SaveTest, SaveInPlaceWritesThroughTheTemporaryNameAndUpdatesDates)
{
    MiniPdf pdf = MiniPdf::withPages(2);
    // The create date is the control: it stands beside the modify date with the same value, and
    // only the modify date may change.
    const std::string xmp =
        "<x:xmpmeta><rdf:Description><xmp:ModifyDate>2001-01-01T00:00:00Z</xmp:ModifyDate>"
        "<xmp:CreateDate>2001-01-01T00:00:00Z</xmp:CreateDate></rdf:Description></x:xmpmeta>";
    const int meta = pdf.addStream(xmp, "/Type /Metadata /Subtype /XML");
    const int info = pdf.add("<< /Title (T) >>");
    // Object 1 is the catalog and object 2 the page tree in these files. The catalog is written
    // again to point at the metadata stream, whose number is known only once it has been added.
    pdf.setObject(
        1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + std::to_string(meta) + " 0 R >>");
    pdf.setTrailerExtra("/Info " + std::to_string(info) + " 0 R");
    const QString path = write(QStringLiteral("a.pdf"), pdf.bytes());
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    // Set by hand, so that the unmodified state checked after the save can come only from the
    // save.
    doc->GetFacade()->SetModified();

    int willSave = 0, saved = 0;
    struct Events : IReader_DocEventHandler {
        int* will;
        int* done;
        QString temp;
        void OnWillSave(IPDE_PEDocument*) override { ++*will; }
        void OnDocumentSaved(IPDE_PEDocument*) override { ++*done; }
    } events;
    events.will = &willSave;
    events.done = &saved;
    // Registered after the open, so the handler hears the save alone. It is a local object and the
    // application outlives it, which is why it is taken off again right after the save.
    app->RegisterDocEventHandler(&events);
    QString writtenTo;
    // The callback is given the path of the temporary file. Keeping it lets the checks below show
    // both that the "~$" name was used and that nothing is left there.
    ASSERT_TRUE(doc->SaveInPlace([&](IPDE_PEDocument*, const QString& p) { writtenTo = p; }, 1, 1));
    app->UnregisterDocEventHandler(&events);

    EXPECT_EQ(writtenTo, dir.filePath(QStringLiteral("~$a.pdf")));
    EXPECT_FALSE(QFileInfo::exists(writtenTo));
    // One name in the listing: the temporary file is gone and no second copy has been left beside
    // the document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("a.pdf")});
    EXPECT_EQ(willSave, 1);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(doc->GetFacade()->IsModified());
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    expectSound(path, 2);

    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.contains("/ObjStm"));
    qx::pdfcore::OpenResult reopened = Document::openMemory(bytes);
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ(qx::pdfcore::infoDictionary(reopened.document).get("ModDate").toBytes(),
        QByteArray("D:20240305140709+02'00'"));
    // The title was not touched by the save: dates are updated inside the existing Info
    // dictionary, which is not replaced by a new one.
    EXPECT_EQ(qx::pdfcore::infoText(reopened.document, "Title"), QStringLiteral("T"));
    const QByteArray packet = qx::pdfcore::xmpMetadata(reopened.document);
    EXPECT_TRUE(packet.contains("<xmp:ModifyDate>2024-03-05T14:07:09+02:00</xmp:ModifyDate>"))
        << packet.constData();
    EXPECT_TRUE(packet.contains("<xmp:CreateDate>2001-01-01T00:00:00Z</xmp:CreateDate>"));
}

TEST_F(SaveTest, XmpWithoutModifyDateStaysAsItWas)
{
    MiniPdf pdf = MiniPdf::withPages(1);
    // The packet has a create date and no modify date, so there is nothing to bring up to date.
    const int meta = pdf.addStream("<x:xmpmeta><xmp:CreateDate>1</xmp:CreateDate></x:xmpmeta>",
        "/Type /Metadata /Subtype /XML");
    pdf.setObject(
        1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + std::to_string(meta) + " 0 R >>");
    CPE_Document* doc = open(write(QStringLiteral("x.pdf"), pdf.bytes()));
    ASSERT_TRUE(doc);
    const QDateTime t = QDateTime::currentDateTime();
    // FALSE tells that the packet was not changed. The time passed in does not matter here, as it
    // is written nowhere.
    EXPECT_FALSE(doc->UpdateXmpModifyDate(t));
    EXPECT_EQ(qx::pdfcore::xmpMetadata(*doc->GetDocument()),
        QByteArray("<x:xmpmeta><xmp:CreateDate>1</xmp:CreateDate></x:xmpmeta>"));
    // The missing date is no failure: the save goes through.
    EXPECT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
}

// A file that claims PDF/A keeps its XMP in agreement with the Info dictionary after a save
// (dates and producer, whether the packet writes them as elements or attributes, or not at
// all), or loses the claim and the person is told.
TEST_F(SaveTest, AClaimedPdfAKeepsInfoAndXmpInAgreementOrLosesTheClaim)
{
    struct Case {
        const char* name;
        std::string xmp;
        bool kept;
    };
    const std::string pdfa =
        "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>";
    // The first two rows hold the values to replace, once as elements and once as attributes. The
    // third has a description without them, so they are added. The last has no description to add
    // them to, and there the claim has to go.
    const std::vector<Case> cases = {
        {"elements",
            "<x:xmpmeta><rdf:RDF><rdf:Description rdf:about=\"\" xmlns:pdfaid=\"a\">" + pdfa +
                "<xmp:ModifyDate>2001-01-01T00:00:00Z</xmp:ModifyDate><xmp:MetadataDate>2001-"
                "01-01T00:00:00Z</xmp:MetadataDate><pdf:Producer>Old</pdf:Producer>"
                "</rdf:Description></rdf:RDF></x:xmpmeta>",
            true},
        {"attributes",
            "<x:xmpmeta><rdf:RDF><rdf:Description rdf:about=\"\" pdfaid:part=\"2\" "
            "xmp:ModifyDate='2001-01-01T00:00:00Z' pdf:Producer=\"Old\"/></rdf:RDF>"
            "</x:xmpmeta>",
            true},
        {"missing",
            "<x:xmpmeta><rdf:RDF><rdf:Description rdf:about=\"\">" + pdfa +
                "</rdf:Description></rdf:RDF></x:xmpmeta>",
            true},
        {"no description", "<x:xmpmeta>" + pdfa + "</x:xmpmeta>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A page without text: no font breaks the claim.
        MiniPdf pdf;
        const int content = pdf.addStream("0 0 m 10 10 l S");
        const int leaf = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
            std::to_string(content) + " 0 R >>");
        // The page tree and, below, the catalog are written after the objects they name, because
        // addStream and add hand out the numbers.
        pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(leaf) + " 0 R] /Count 1 >>");
        const int meta = pdf.addStream(c.xmp, "/Type /Metadata /Subtype /XML");
        // An ampersand and angle brackets in the producer: copied into the packet unescaped they
        // would break its XML.
        const int info = pdf.add("<< /Producer (Maker & Co <1>) /ModDate (D:20010101000000Z) >>");
        pdf.setObject(
            1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + std::to_string(meta) + " 0 R >>");
        pdf.setTrailerExtra("/Info " + std::to_string(info) + " 0 R");
        const QString path =
            write(QString::fromLatin1(c.name) + QStringLiteral(".pdf"), pdf.bytes());
        CPE_Document* doc = open(path);
        ASSERT_TRUE(doc);
        doc->GetFacade()->SetModified();
        // The prompter gathers messages over all the rows, so the count before the save marks
        // where this row's own begin.
        const qsizetype told = messages().size();
        ASSERT_TRUE(doc->SaveInPlace(nullptr, 1, 1));
        const QStringList said = messages().mid(told);
        qx::pdfcore::OpenResult reopened = Document::openMemory(readAll(path));
        ASSERT_TRUE(reopened.ok());
        EXPECT_EQ(qx::pdfcore::infoDictionary(reopened.document).get("ModDate").toBytes(),
            QByteArray("D:20240305140709+02'00'"));
        const QByteArray packet = qx::pdfcore::xmpMetadata(reopened.document);
        EXPECT_EQ(packet.contains("pdfaid:part"), c.kept) << packet.constData();
        // Where the claim is dropped, one message and no other is expected, and the checks on the
        // agreement of the two places do not apply.
        if (!c.kept) {
            EXPECT_EQ(said, QStringList {ProgramText(62414)});
            continue;
        }
        EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
        // Either form will do, element or attribute, since a packet may keep the form it came
        // with. Both keys must carry the save's own time.
        for (const char* key : {"xmp:ModifyDate", "xmp:MetadataDate"})
            EXPECT_TRUE(packet.contains(
                            QByteArray("<") + key + ">2024-03-05T14:07:09+02:00</" + key + ">") ||
                packet.contains(QByteArray(key) + "=\"2024-03-05T14:07:09+02:00\""))
                << key << " " << packet.constData();
        EXPECT_TRUE(packet.contains("Maker &amp; Co &lt;1&gt;")) << packet.constData();
        // Looks at the whole packet, so a stale date left under either key, or a second copy of
        // one, fails here.
        EXPECT_FALSE(packet.contains("2001-01-01")) << packet.constData();
        EXPECT_FALSE(packet.contains("Old")) << packet.constData();
        // A packet readers parse: the namespaces of what was added are declared.
        if (std::string(c.name) == "missing")
            EXPECT_TRUE(packet.contains("xmlns:xmp=") && packet.contains("xmlns:pdf="))
                << packet.constData();
    }
}

// A cancelled save has to leave no trace: not on disk, not in the document's state and not on the
// screen.
TEST_F(SaveTest, CancelLeavesEverythingAsItWas)
{
    const QByteArray original = MiniPdf::withPages(3).bytes();
    const QString path = write(QStringLiteral("c.pdf"), original);
    // An existing target with other contents, to show that a cancelled Save As does not empty the
    // file it would have replaced.
    const QString other = write(QStringLiteral("existing.pdf"), QByteArray("old content"));
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    doc->GetFacade()->SetModified();
    shell.cancel = true;

    // Three ways in: over the document's own file, as another existing file, and to a name that
    // does not exist yet.
    EXPECT_FALSE(doc->SaveInPlace(nullptr, 1, 1));
    EXPECT_FALSE(doc->SaveToPath(other, 1, nullptr, 0, 1, 1));
    EXPECT_FALSE(doc->SaveToFile(dir.filePath(QStringLiteral("new.pdf")), 1, 1));

    // At least one progress for each of the three saves, which shows that they were stopped by the
    // cancel and had not failed sooner.
    EXPECT_GE(shell.progressCount, 3);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(readAll(path), original);
    EXPECT_EQ(readAll(other), QByteArray("old content"));
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    // Neither new.pdf nor a temporary file may be left.
    EXPECT_EQ(files, (QStringList {QStringLiteral("c.pdf"), QStringLiteral("existing.pdf")}));
    EXPECT_TRUE(doc->GetFacade()->IsModified());
    // The cancelled SaveToPath did not bind the document to its target.
    EXPECT_EQ(doc->GetDisplayPath(1, 1), path);
}

TEST_F(SaveTest, FailedOverwriteKeepsTheTargetAndTheModifiedState)
{
    // Saves fail: the targets are folders (a repaired file no longer makes the writer fail, it
    // is written in full). The document's own file is turned into one once it is open.
    CPE_Document* doc = open(write(QStringLiteral("b.pdf"), MiniPdf::withPages(1).bytes()));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("b.pdf"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("b.pdf")));
    const QString target = dir.filePath(QStringLiteral("target.pdf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("target.pdf")));
    // A file inside shows that the folder is neither emptied nor replaced when the save over it
    // fails.
    const QString inside = write(QStringLiteral("target.pdf/keep.txt"), QByteArray("keep me"));
    doc->SetPathName(target, false);
    doc->GetFacade()->SetModified();
    doc->GetFacade()->SetSaveFlags(kSaveIncremental);

    EXPECT_FALSE(doc->SaveToPath(target, 1, nullptr, 0, 0, 1));
    EXPECT_EQ(messages().size(), 1) << messages().join('|').toStdString();
    EXPECT_EQ(readAll(inside), QByteArray("keep me"));
    EXPECT_TRUE(doc->GetFacade()->IsModified());
    // Still asked at close; Yes fails to save again, which keeps the document open.
    prompter.answerMessageBox(qx::platform::IDYES);
    // The cancel answer, given although the person said Yes, tells the caller not to close: the
    // edits are still only in memory.
    EXPECT_EQ(doc->AskSaveBeforeClose(1), qx::platform::IDCANCEL);
    // Record 0 is the failed save's message, so the question is record 1. It names b.pdf, the file
    // that was opened, though SetPathName gave another path.
    EXPECT_EQ(prompter.records(PromptKind::MessageBox).at(1).text,
        QStringLiteral("Do you want to save changes to 'b.pdf' before closing?"));
    EXPECT_TRUE(doc->GetFacade()->IsModified());
}

TEST_F(SaveTest, SaveAsRebindsAndOtherOpenDocumentsAreRefused)
{
    const QString a = write(QStringLiteral("one.pdf"), MiniPdf::withPages(2).bytes());
    const QString b = write(QStringLiteral("two.pdf"), MiniPdf::withPages(1).bytes());
    CPE_Document* one = open(a);
    CPE_Document* two = open(b);
    ASSERT_TRUE(one && two);
    // The target is open as the second document, so the save is refused with one message, before
    // the first document is bound to anything new.
    EXPECT_FALSE(one->SaveToPath(b, 1, nullptr, 0, 0, 1));
    EXPECT_EQ(messages(), QStringList {ProgramText(5038)});

    const QString target = dir.filePath(QStringLiteral("copy.pdf"));
    one->GetFacade()->SetModified();
    ASSERT_TRUE(one->SaveToPath(target, 1, nullptr, 0, 0, 1));
    // After Save As the display path, the stored path name and the title all have to follow the
    // new file.
    EXPECT_EQ(one->GetDisplayPath(1, 1), target);
    EXPECT_EQ(one->GetMfcPathName(), target);
    EXPECT_EQ(one->GetTitle(), QStringLiteral("copy.pdf"));
    EXPECT_FALSE(one->GetFacade()->IsModified());
    expectSound(target, 2);
    EXPECT_TRUE(CPE_Document::IsOpenInAnyDocument(target));
    // The old path counts as open no longer, so another document may now be saved there.
    EXPECT_FALSE(CPE_Document::IsOpenInAnyDocument(a));
}

// Bytes already in the file must stay where they are in an incremental save, or a signature over
// them would stop matching.
TEST_F(SaveTest, IncrementalSavesKeepTheOriginalBytes)
{
    // One file with a classic table, one with cross-reference streams.
    const QByteArray classic = MiniPdf::withPages(2).bytes();
    qx::pdfcore::OpenResult parsed = Document::openMemory(classic);
    ASSERT_TRUE(parsed.ok());
    qx::pdfcore::SaveOptions streams;
    streams.objectStreams = true;
    // Saved once with object streams, which need a cross-reference stream, so this second original
    // differs from the classic one in the kind of its table.
    const QByteArray withStreams = qx::pdfcore::saveToMemory(parsed.document, streams);
    parsed.document.close();

    for (const QByteArray& original : {classic, withStreams}) {
        const QString path = write(QStringLiteral("inc.pdf"), original);
        CPE_Document* doc = open(path);
        ASSERT_TRUE(doc);
        doc->GetFacade()->SetSaveFlags(kSaveIncremental);
        qx::pdfcore::setInfoText(*doc->GetDocument(), "Subject", QStringLiteral("signed"));
        ASSERT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
        const QByteArray saved = readAll(path);
        // The original has to be an exact prefix of the result. What follows it is the update,
        // looked at on its own below.
        EXPECT_TRUE(saved.startsWith(original));
        const QByteArray update = saved.mid(original.size());
        EXPECT_FALSE(update.contains("/ObjStm"));
        // The appended part keeps the kind of table the file has: /XRef turns up only when the
        // original is the one with streams. Object streams are left out of the update in both
        // cases.
        EXPECT_EQ(update.contains("/XRef"), original == withStreams);
        expectSound(path, 2);
        // Closes the document before the next round writes inc.pdf anew under the same name.
        docs.clear();
    }
}

TEST_F(SaveTest, IncrementalSaveWrittenInFullIsSaidOnce)
{
    // A sound file takes the update as an append, unannounced.
    const QString sound = write(QStringLiteral("sound.pdf"), MiniPdf::withPages(2).bytes());
    CPE_Document* plain = open(sound);
    ASSERT_TRUE(plain);
    plain->GetFacade()->SetSaveFlags(kSaveIncremental);
    qx::pdfcore::setInfoText(*plain->GetDocument(), "Subject", QStringLiteral("a"));
    ASSERT_TRUE(plain->SaveInPlace(nullptr, 0, 1));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    docs.clear();

    // A file MuPDF had to repair (its cross-reference table is not where startxref says) is
    // written in full; so is the next update after a copy with object streams, unannounced.
    QByteArray damaged = MiniPdf::withPages(2).bytes();
    // "startxref" and its newline are 10 characters, so at is the first digit of the offset. Only
    // the digits up to the next newline are replaced; the table itself stays whole, which is what
    // makes the file repairable.
    const qsizetype at = damaged.lastIndexOf("startxref\n") + 10;
    damaged.replace(at, damaged.indexOf('\n', at) - at, "99999");
    const QString path = write(QStringLiteral("damaged.pdf"), damaged);
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    // Without this the test could pass on a file that was read normally and had nothing to
    // announce.
    ASSERT_TRUE(doc->GetDocument()->wasRepaired());
    doc->GetFacade()->SetSaveFlags(kSaveIncremental);
    qx::pdfcore::setInfoText(*doc->GetDocument(), "Subject", QStringLiteral("first"));
    ASSERT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    expectSound(path, 2);
    // The expected text is built with the path in its native form, as the message shows it.
    const QString told =
        ProgramText(62405).replace(QLatin1String("%s"), QDir::toNativeSeparators(path));
    EXPECT_EQ(messages(), QStringList {told});

    doc->SaveCopyTo(dir.filePath(QStringLiteral("copy.pdf")), 1, 0);
    // States what the second part rests on: after the copy the document in memory can no longer be
    // appended to, so the next save has to be a full one.
    ASSERT_FALSE(qx::pdfcore::canAppendIncrementally(*doc->GetDocument()));
    qx::pdfcore::setInfoText(*doc->GetDocument(), "Subject", QStringLiteral("second"));
    ASSERT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    expectSound(path, 2);
    // Still the one message of the first save. The second full save adds none.
    EXPECT_EQ(messages(), QStringList {told});
    qx::pdfcore::OpenResult back = Document::openMemory(readAll(path));
    EXPECT_EQ(qx::pdfcore::infoText(back.document, "Subject"), QStringLiteral("second"));
}

// A handler that took the document over.
class RecordingProvider : public IInner_ContentProvider {
public:
    BOOL AcceptDocument(IPDE_PEDocument*, const QString&, int) override { return accept; }
    std::int64_t GetContentSize(IPDE_PEDocument*) override { return bytes.size(); }
    BOOL ReadContent(
        IPDE_PEDocument*, std::int64_t offset, void* buffer, std::int64_t size) override
    {
        std::memcpy(buffer, bytes.constData() + offset, static_cast<size_t>(size));
        return 1;
    }
    BOOL StoreDocument(
        IPDE_PEDocument*, const char* data, std::int64_t count, const QString&) override
    {
        // Appended, not assigned, since a save may deliver its data in several blocks; stores
        // tells how many came.
        stored.append(data, static_cast<qsizetype>(count));
        ++stores;
        return 1;
    }
    BOOL BeginStreamedSave(IPDE_PEDocument*, const QString&) override { return streams; }
    BOOL EndStreamedSave(IPDE_PEDocument*, const QString&, BOOL success) override
    {
        // Keeps the success flag of each streamed save that ended, so a test sees both that the
        // end came and how.
        ends.push_back(success);
        return 1;
    }
    BOOL PrepareSave(IPDE_PEDocument*) override { return prepare; }
    void OnDocumentClosed(IPDE_PEDocument*) override { ++closed; }

    BOOL accept = 1;
    BOOL streams = 0;
    BOOL prepare = 1;
    QByteArray bytes;
    QByteArray stored;
    int stores = 0;
    int closed = 0;
    std::vector<BOOL> ends;
};

TEST_F(SaveTest, ContentProviderReceivesTheSavedBytes)
{
    const QString path = write(QStringLiteral("p.pdf"), MiniPdf::withPages(2).bytes());
    for (BOOL streams : {0, 1}) {
        // Both providers accept the document. They belong to the test: the document is destroyed
        // first, then they are unregistered, and only then deleted, as the application holds their
        // addresses until that point.
        auto* first = new RecordingProvider;
        auto* second = new RecordingProvider;
        second->streams = streams;
        second->bytes = readAll(path);
        app->RegisterContentProvider(first);
        app->RegisterContentProvider(second);
        CPE_Document* doc = open(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->GetContentHandler(), second);  // the later acceptance wins

        second->prepare = 0;
        // A provider that refuses in PrepareSave stops the save before any data is handed over,
        // and no message is shown.
        EXPECT_FALSE(doc->SaveInPlace(nullptr, 0, 1));
        EXPECT_EQ(second->stores, 0);
        EXPECT_TRUE(messages().isEmpty());

        second->prepare = 1;
        ASSERT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
        EXPECT_EQ(second->stores, 1);  // one block at this size, or the whole file
        // The end is reported once, with success, if the provider agreed to a streamed save, and
        // not at all when it takes the file whole.
        EXPECT_EQ(second->ends, streams ? std::vector<BOOL> {1} : std::vector<BOOL> {});
        EXPECT_EQ(first->stores, 0);
        EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(second->stored).ok);
        // bytes was read from the file before the save, so equality shows that the save went to
        // the provider alone.
        EXPECT_EQ(readAll(path), second->bytes);  // the file itself is not written
        doc->OnCloseDocument();
        EXPECT_EQ(second->closed, 1);
        docs.clear();
        app->UnregisterContentProvider(second);
        app->UnregisterContentProvider(first);
        delete first;
        delete second;
    }
}

// ---- Outside changes, failing writes, private copies, encryption ----

// Marks the document with an edit that a save must carry: the catalog's /QxMark.
void mark(CPE_Document* doc, const char* value)
{
    // The edit goes straight into the core document and not through the facade, so the modified
    // flag is set by hand on the next line.
    qx::pdfcore::catalog(*doc->GetDocument()).set("QxMark", Object::string(value));
    doc->GetFacade()->SetModified();
}

// The question mark tells bytes that do not open as a PDF from a document that opens but lacks the
// expected mark.
QByteArray markOf(const QByteArray& bytes)
{
    qx::pdfcore::OpenResult r = Document::openMemory(bytes);
    return r.ok() ? qx::pdfcore::catalog(r.document).get("QxMark").toBytes() : QByteArray("?");
}

// Replaces the file as another program's save does (a new file renamed over it).
void rewriteFromOutside(const QString& path, const QByteArray& bytes)
{
    const QString tmp = path + QStringLiteral(".other");
    QFile f(tmp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed before the rename, so the name never shows a file whose last bytes are still in Qt's
    // buffer.
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()), 0);
}

TEST_F(SaveTest, FileChangedOutsideIsOverwrittenOnlyWhenTheUserSaysSo)
{
    const QByteArray original = MiniPdf::withPages(2).bytes();
    // The other program's version has the same size: only the inode tells it apart.
    QByteArray theirs = original;
    theirs.replace("Page 1", "Page X");
    // Guards the premise: if the replacement changed the length, the save could notice the change
    // by size alone.
    ASSERT_EQ(theirs.size(), original.size());
    const QString path = write(QStringLiteral("shared.pdf"), original);
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    mark(doc, "ours");
    rewriteFromOutside(path, theirs);

    // Cancel (also the box's default): the file and the edits stay.
    EXPECT_FALSE(doc->SaveInPlace(nullptr, 0, 1));
    ASSERT_EQ(prompter.count(PromptKind::MessageBox), 1);
    const auto asked = prompter.last();
    EXPECT_TRUE(asked.text.contains(path)) << asked.text.toStdString();
    // The mask keeps the bits that choose the buttons and drops the icon, which is not what is
    // tested here.
    EXPECT_EQ(asked.flags & qx::platform::MB_TYPEMASK, qx::platform::MB_YESNOCANCEL);
    EXPECT_EQ(readAll(path), theirs);
    EXPECT_TRUE(doc->GetFacade()->IsModified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("shared.pdf")});

    // No: saved elsewhere, the other program's file untouched, the document bound to the copy.
    const QString elsewhere = dir.filePath(QStringLiteral("mine.pdf"));
    // Two answers are queued because No leads on to a file dialog.
    prompter.answerMessageBox(qx::platform::IDNO);
    prompter.answerSaveFile(elsewhere);
    EXPECT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    EXPECT_EQ(readAll(path), theirs);
    EXPECT_EQ(markOf(readAll(elsewhere)), QByteArray("ours"));
    EXPECT_EQ(doc->GetDisplayPath(1, 1), elsewhere);
    EXPECT_FALSE(doc->GetFacade()->IsModified());

    // Yes: overwritten; the next save asks nothing.
    CPE_Document* second = open(path);
    ASSERT_TRUE(second);
    mark(second, "second");
    rewriteFromOutside(path, original + "% appended\n");
    // Starts the records afresh: the count of one at the end then covers both of the following
    // saves.
    prompter.clear();
    prompter.answerMessageBox(qx::platform::IDYES);
    EXPECT_TRUE(second->SaveInPlace(nullptr, 0, 1));
    EXPECT_EQ(markOf(readAll(path)), QByteArray("second"));
    expectSound(path, 2);
    mark(second, "third");
    // After the overwrite the document takes the file it wrote as its own, so the change of inode
    // made by its own save is not mistaken for another program's.
    EXPECT_TRUE(second->SaveInPlace(nullptr, 0, 1));
    EXPECT_EQ(prompter.count(PromptKind::MessageBox), 1);
    EXPECT_EQ(markOf(readAll(path)), QByteArray("third"));
}

TEST_F(SaveTest, PrivateCopyReachesTheUsersFile)
{
    const QString path = write(QStringLiteral("user.pdf"), MiniPdf::withPages(2).bytes());
    auto owned = std::make_unique<CPE_Document>();
    // Has to be set before the open, which makes the private copy; that is why this test builds
    // the document itself and does not use open().
    owned->SetNoLock(1);
    ASSERT_TRUE(owned->OnOpenDocument(path));
    CPE_Document* doc = owned.get();
    docs.push_back(std::move(owned));
    ASSERT_TRUE(doc->IsNoLock());
    const QString copy = doc->GetDisplayPath(1, 1);
    // With a last argument of 1 the path is that of the private copy, with 0 that of the user's
    // file.
    EXPECT_NE(copy, path);
    EXPECT_EQ(doc->GetDisplayPath(1, 0), path);

    mark(doc, "written back");
    ASSERT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(markOf(readAll(path)), QByteArray("written back"));
    // A save has to reach both places, so the copy and the user's file end up with the same bytes.
    EXPECT_EQ(readAll(path), readAll(copy));
    expectSound(path, 2);
    EXPECT_FALSE(doc->GetFacade()->IsModified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("user.pdf")});

    // The user's file changed by another program is asked about, not overwritten.
    rewriteFromOutside(path, QByteArray("%PDF-1.7 someone else's\n"));
    mark(doc, "again");
    // No answer is queued, so the box gives its default, Cancel, and the save reports failure with
    // the other program's bytes in place.
    EXPECT_FALSE(doc->SaveInPlace(nullptr, 0, 1));
    EXPECT_EQ(readAll(path), QByteArray("%PDF-1.7 someone else's\n"));
    EXPECT_EQ(prompter.count(PromptKind::MessageBox), 1);
}

TEST_F(SaveTest, SecondTemporaryNameBesideWhenTheFirstIsTaken)
{
    const QString path = write(QStringLiteral("t.pdf"), MiniPdf::withPages(1).bytes());
    // A folder where the first temporary name would go.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("~$t.pdf")));
    QTemporaryDir temp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Points the temporary folder at an empty one, so the check further down can prove that the
    // save did not fall back to it.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    mark(doc, "via temp");
    QString writtenTo;
    const BOOL saved =
        doc->SaveInPlace([&](IPDE_PEDocument*, const QString& p) { writtenTo = p; }, 0, 1);
    // Put back before the result is asserted, since a failing ASSERT leaves the test at once.
    qputenv("TMPDIR", oldTmp);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(writtenTo.startsWith(dir.filePath(QStringLiteral("~$t."))))
        << writtenTo.toStdString();
    EXPECT_TRUE(writtenTo.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(markOf(readAll(path)), QByteArray("via temp"));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("~$t.pdf"))).isDir());
    // Hidden entries are listed as well, as the writer's own intermediates begin with a dot. The
    // folder that blocked the first name has to be there still.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList {QStringLiteral("t.pdf"), QStringLiteral("~$t.pdf")}));
}

TEST_F(SaveTest, PlantedLinkAtTheTemporaryNameIsNeitherFollowedNorReplaced)
{
    // Another member of the folder's group puts "~$a.pdf" there first, as a link to their file.
    const QString path = write(QStringLiteral("a.pdf"), MiniPdf::withPages(1).bytes());
    // The document is its owner's alone, so both the files made on the way and the saved one have
    // to be no wider than 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    QTemporaryDir theirs;
    const QString victim = theirs.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    const QString planted = dir.filePath(QStringLiteral("~$a.pdf"));
    ASSERT_TRUE(QFile::link(victim, planted));
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    mark(doc, "private");
    // Every file the save makes is its owner's alone while it is written.
    QStringList widerModes;
    // The trace is called with the name of a step and the file it works on. At each "fill" the
    // file's mode is read, and one with any bit for group or others (mask 077) is noted. Returning
    // true lets the step go on.
    qx::platform::setFileWriterTraceForTests([&](const char* step, const QString& file) {
        struct stat st {};
        if (std::strcmp(step, "fill") == 0 &&
            ::stat(QFile::encodeName(file).constData(), &st) == 0 && (st.st_mode & 077) != 0)
            widerModes << file;
        return true;
    });
    QString writtenTo;
    const BOOL saved =
        doc->SaveInPlace([&](IPDE_PEDocument*, const QString& p) { writtenTo = p; }, 0, 1);
    // Taken off before the test ends, because the lambda refers to its local variables.
    qx::platform::setFileWriterTraceForTests({});
    ASSERT_TRUE(saved);
    EXPECT_TRUE(widerModes.isEmpty()) << widerModes.join(u' ').toStdString();
    EXPECT_NE(writtenTo, planted);
    EXPECT_TRUE(writtenTo.startsWith(dir.filePath(QStringLiteral("~$a."))))
        << writtenTo.toStdString();
    // The link's target keeps its contents and the link is still a link: the save went round the
    // name and used another that begins with "~$a.".
    EXPECT_EQ(readAll(victim), QByteArray("theirs"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(markOf(readAll(path)), QByteArray("private"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        (QStringList {QStringLiteral("a.pdf"), QStringLiteral("~$a.pdf")}));
}

// A folder shared by a group (setgid): another member (a real second user, uid 65534 in the
// group) plants "~$a.pdf" as a link to a file of theirs; the superuser saves a member's 0640
// document over it. Their file stays theirs and as it was, and the document keeps its owner,
// group, mode and single name.
TEST_F(SaveTest, SharedFolderAnotherMembersLinkLeftAloneAndTheDocumentsOwnerKept)
{
    // Only root may give files to other users and turn into one of them, so without it the test is
    // skipped and does not fail.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user and another owner need root";
    constexpr uid_t kMember = 4321, kOther = 65534;
    constexpr gid_t kTeam = 5432;
    // The test's folder is passed through by everyone; the shared one is the group's.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QString team = dir.filePath(QStringLiteral("team"));
    ASSERT_TRUE(QDir().mkpath(team));
    ASSERT_EQ(::chown(QFile::encodeName(team).constData(), 0, kTeam), 0);
    // The leading 2 is the setgid bit: files made in this folder take its group, as in a folder a
    // team shares.
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 02770), 0);
    const QString path = write(QStringLiteral("team/a.pdf"), MiniPdf::withPages(1).bytes());
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kMember, kTeam), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QTemporaryDir theirs;
    ASSERT_EQ(::chmod(QFile::encodeName(theirs.path()).constData(), 0777), 0);
    const QByteArray victim = QFile::encodeName(theirs.filePath(QStringLiteral("victim")));
    const QByteArray planted = QFile::encodeName(team + QStringLiteral("/~$a.pdf"));
    // The child becomes the other member for good, plants its link and leaves. The names were
    // encoded before the fork, so it only has to make system calls.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t groups[] = {kTeam};
        // The order counts: once setuid has given up root, the process may no longer change its
        // groups. Exit code 2 stands for a failure here and 3 for one while making the file or the
        // link.
        if (::setgroups(1, groups) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0)
            ::_exit(2);
        const int fd = ::open(victim.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool made = fd >= 0 && ::write(fd, "theirs", 6) == 6 && ::close(fd) == 0;
        ::_exit(made && ::symlink(victim.constData(), planted.constData()) == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    mark(doc, "team");
    ASSERT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    // Owner and group kept: nothing is said.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(markOf(readAll(path)), QByteArray("team"));
    struct stat st {};
    // The save ran as root, so a new file would have been root's. Owner, group and mode have to be
    // those of the file that was replaced.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kMember);
    EXPECT_EQ(st.st_gid, kTeam);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_nlink, 1u);
    ASSERT_EQ(::stat(victim.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(st.st_size, 6);
    EXPECT_EQ(readAll(QFile::decodeName(victim)), QByteArray("theirs"));
    // lstat looks at the name itself; stat would follow the link and report on the file behind it.
    ASSERT_EQ(::lstat(planted.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(
        QDir(team).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        (QStringList {QStringLiteral("a.pdf"), QStringLiteral("~$a.pdf")}));
}

// A person (uid 65534, in no group) saves (or saves a copy over) a file of another owner and
// group that they may write: before anything is written they are asked whether to write it in
// place (it keeps its owner and group) or as a new file of theirs; Cancel writes nothing.
TEST_F(SaveTest, OwnerAndGroupThatCannotBeKeptAreAskedBeforeTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user and another owner need root";
    constexpr uid_t kOther = 65534;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    // Saved in place over the document's own file, or saved as over another existing file.
    struct Case {
        const char* folder;
        bool saveAs;
        int answer;
        bool copy = false;  // Save a Copy over the other file
    };
    // Three ways to save against three answers, without a Cancel for Save As. Each row gets a
    // folder of its own, named after it, so that no row finds files of another.
    for (const Case& c : {Case {"inplace-no", false, qx::platform::IDNO},
             Case {"saveas-no", true, qx::platform::IDNO},
             Case {"inplace-yes", false, qx::platform::IDYES},
             Case {"saveas-yes", true, qx::platform::IDYES},
             Case {"inplace-cancel", false, qx::platform::IDCANCEL},
             Case {"copy-no", true, qx::platform::IDNO, true},
             Case {"copy-yes", true, qx::platform::IDYES, true},
             Case {"copy-cancel", true, qx::platform::IDCANCEL, true}}) {
        SCOPED_TRACE(c.folder);
        const QString folder = QString::fromLatin1(c.folder);
        ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(folder)).constData(), 0777), 0);
        const QString source =
            write(folder + QStringLiteral("/a.pdf"), MiniPdf::withPages(1).bytes());
        // The other file has two pages and the document one, so an untouched target can be told
        // from a saved one. For a save in place, the target is the document's own file.
        const QString path = c.saveAs
            ? write(folder + QStringLiteral("/b.pdf"), MiniPdf::withPages(2).bytes())
            : source;
        const QByteArray before = readAll(path);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 5432), 0);
        // 0666 lets the second user write the file, while its owner and group cannot be given to a
        // new file by that user. This is the situation in which the question is asked.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        struct stat was {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
        // Opened as root in the parent; the child inherits the open document and then gives up
        // root.
        CPE_Document* doc = open(source);
        ASSERT_TRUE(doc);
        mark(doc, "theirs");
        const QString asked =
            ProgramText(62440).replace(QLatin1String("%s"), QDir::toNativeSeparators(path));
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0)
                ::_exit(2);
            prompter.answerMessageBox(c.answer);
            BOOL saved = 0;
            if (c.copy) {
                doc->SaveCopyTo(path, 1, 0);
                // The copy is judged by whether the target's bytes changed, since its call is used
                // here without a result.
                saved = readAll(path) != before;
            } else {
                saved = c.saveAs ? doc->SaveToPath(path, 1, nullptr, 0, 1, 1)
                                 : doc->SaveInPlace(nullptr, 0, 1);
            }
            // Every answer but Cancel has to save. The exit code names the step that went wrong: 2
            // for the change of user, 3 for the save's result, 4 for the messages.
            if (saved != (c.answer != qx::platform::IDCANCEL))
                ::_exit(3);
            ::_exit(messages() == QStringList {asked} ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        if (c.answer == qx::platform::IDCANCEL) {
            EXPECT_EQ(readAll(path), before);
        } else {
            EXPECT_EQ(markOf(readAll(path)), QByteArray("theirs"));
        }
        // Yes writes into the existing file and Cancel leaves it alone, so both keep owner, group
        // and inode. No puts a new file there: uid and gid become 65534 and the inode changes.
        const bool kept = c.answer != qx::platform::IDNO;
        EXPECT_EQ(st.st_uid, kept ? 4321u : kOther);
        EXPECT_EQ(st.st_gid, kept ? 5432u : kOther);
        EXPECT_EQ(st.st_ino == was.st_ino, kept);
        // The mode is expected to be the same for all answers, also when the file is a new one.
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        QStringList left {QStringLiteral("a.pdf")};
        if (c.saveAs)
            left << QStringLiteral("b.pdf");
        EXPECT_EQ(QDir(dir.filePath(folder))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            left);
    }
}

// In a setgid team folder with a default ACL, a member (uid 4321) saves the owner's 0660 file;
// while the owner question is open the owner puts, at the document's name, a link to the
// member's private file or a hard link to a file of the member's. The member keeps the owner
// (Yes) and says to overwrite the changed file (Yes): neither of the member's files is written,
// the message says what is at the name now, and Save As is offered and saves the edits there.
TEST_F(SaveTest, SwapDuringTheOwnerQuestionNeverWritesThroughWhatWasPutThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user and another owner need root";
    constexpr uid_t kOwner = 4320, kMember = 4321;
    constexpr gid_t kTeam = 5432;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString home = dir.filePath(QStringLiteral("member"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), kMember, kMember), 0);
    // Closed to everyone but the member. The owner of the team folder can still make a link with
    // this path, because a symbolic link needs no access to its target.
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    struct Case {
        const char* name;
        bool hardLink;
    };
    for (const Case& c : {Case {"link to the member's private file", false},
             Case {"hard link to a file of the member's", true}}) {
        SCOPED_TRACE(c.name);
        const QString team = dir.filePath(QStringLiteral("team%1").arg(int(c.hardLink)));
        ASSERT_TRUE(QDir().mkpath(team));
        ASSERT_EQ(::chown(QFile::encodeName(team).constData(), kOwner, kTeam), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 02775), 0);
        QProcess acl;
        // A default ACL passes its entries on to files made in the folder later, so it is set
        // before the document is written.
        acl.start(QStringLiteral("setfacl"),
            {QStringLiteral("-d"), QStringLiteral("-m"),
                QStringLiteral("u::rwx,g::rwx,o::r-x,g:%1:rwx,m::rwx").arg(kTeam), team});
        if (!acl.waitForFinished() || acl.exitCode() != 0)
            GTEST_SKIP() << "setfacl is not installed or the file system keeps no ACL";
        const QString path = write(
            QStringLiteral("team%1/doc.pdf").arg(int(c.hardLink)), MiniPdf::withPages(1).bytes());
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOwner, kTeam), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        // The member's file: private in the member's folder, or one the owner may link to.
        const QString victim = c.hardLink ? team + QStringLiteral("/notes.txt")
                                          : home + QStringLiteral("/private.txt");
        // write() puts the test folder in front, so that part and its slash are cut off here: with
        // the folder /tmp/x, the path /tmp/x/member/private.txt becomes member/private.txt.
        write(victim.mid(dir.path().size() + 1), "the member's");
        ASSERT_EQ(::chown(QFile::encodeName(victim).constData(), kMember, kTeam), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), c.hardLink ? 0666 : 0600), 0);
        const QString elsewhere = team + QStringLiteral("/doc-mine.pdf");
        CPE_Document* doc = open(path);
        ASSERT_TRUE(doc);
        mark(doc, "edited");
        // Empties the stdio buffers before the fork; text still waiting in them would be copied to
        // the child and could be printed twice.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const gid_t groups[] = {kTeam};
            if (::setgroups(1, groups) != 0 || ::setgid(kMember) != 0 || ::setuid(kMember) != 0)
                ::_exit(2);
            const QString ownerQuestion =
                ProgramText(62440).replace(QLatin1String("%s"), QDir::toNativeSeparators(path));
            // At the owner question the child stops itself, which holds the save exactly between
            // asking and writing. It answers only after the parent has made the swap and sent
            // SIGCONT. All boxes are answered Yes.
            prompter.setMessageBoxResponder([&](const qx::platform::PromptRecord& r) {
                // The owner acts while the question is open.
                if (r.text == ownerQuestion)
                    ::raise(SIGSTOP);
                return qx::platform::IDYES;
            });
            prompter.answerSaveFile(elsewhere);
            // The save still reports success: writing to the document's name is given up, and the
            // edits go to the name chosen in the file dialog.
            if (!doc->SaveInPlace(nullptr, 0, 1))
                ::_exit(3);
            const QStringList said = messages();
            // The three messages in order: the question about the owner, the one about the changed
            // file, and the one that tells what is at the name now. Exit codes 4 to 8 tell which
            // of the following checks failed.
            if (said.size() != 3 || said[0] != ownerQuestion)
                ::_exit(4);
            if (!said[1].contains(QDir::toNativeSeparators(path)))
                ::_exit(5);
            const QString found = c.hardLink ? QStringLiteral("another file than the one opened")
                                             : QStringLiteral("is now a link to ") + victim;
            if (!said[2].contains(found)) {
                // The child's records are lost with it, so the texts are printed before it leaves.
                std::fprintf(stderr, "%s\n", said.join(u'|').toLocal8Bit().constData());
                ::_exit(6);
            }
            if (prompter.count(PromptKind::SaveFile) != 1)
                ::_exit(7);
            ::_exit(doc->GetDisplayPath(1, 1) == elsewhere ? 0 : 8);
        }
        int status = 0;
        // WUNTRACED makes waitpid return for a child that has stopped, not only for one that has
        // ended. If the question was never asked, the child ends and the next check fails.
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << status;
        // The owner's swap: a new link moved over the document's name.
        const QByteArray put = QFile::encodeName(team + QStringLiteral("/.l"));
        // Made under another name and then renamed, because link and symlink refuse a name that
        // exists, while rename replaces it in one step.
        ASSERT_EQ(c.hardLink ? ::link(QFile::encodeName(victim).constData(), put.constData())
                             : ::symlink(QFile::encodeName(victim).constData(), put.constData()),
            0);
        ASSERT_EQ(::lchown(put.constData(), kOwner, kTeam), 0);
        ASSERT_EQ(::rename(put.constData(), QFile::encodeName(path).constData()), 0);
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readAll(victim), QByteArray("the member's"));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        // What was put at the name is still there: the symbolic link is a link, and in the other
        // case an ordinary file.
        EXPECT_EQ(S_ISLNK(st.st_mode), !c.hardLink);
        EXPECT_EQ(markOf(readAll(elsewhere)), QByteArray("edited"));
        EXPECT_EQ(QDir(team).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList {QStringLiteral("doc-mine.pdf"), QStringLiteral("doc.pdf")} +
                (c.hardLink ? QStringList {QStringLiteral("notes.txt")} : QStringList {})));
        docs.clear();
    }
}

// Whatever another member of the folder puts at "~$a.pdf", before the save or between its two
// steps (the name moved aside and something else put there), never reaches the document: a link
// to a private file, a pipe (the save does not wait on it), a file of theirs readable by all.
TEST_F(SaveTest, WhatIsPutAtTheTemporaryNameNeverReachesTheDocument)
{
    QTemporaryDir theirs;
    const QString secret = theirs.filePath(QStringLiteral("secret"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secret");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    enum class Kind { Link, Pipe, Planted };
    // Puts one of the three kinds at a name and tells whether that worked. The name has to be free
    // for the link and the pipe.
    auto plant = [&](Kind kind, const QString& at) {
        const QByteArray name = QFile::encodeName(at);
        if (kind == Kind::Link)
            return QFile::link(secret, at);
        if (kind == Kind::Pipe)
            return ::mkfifo(name.constData(), 0666) == 0;
        QFile f(at);
        // The comma closes the file between the write and the chmod and goes on with true; 7 is
        // the length of "planted". The chmod gives the exact mode, which the umask could have
        // narrowed at creation.
        return f.open(QIODevice::WriteOnly) && f.write("planted") == 7 && (f.close(), true) &&
            ::chmod(name.constData(), 0666) == 0;
    };
    // Two moments and three kinds give six cases, each in a folder of its own from f00 to f12.
    for (const bool during : {false, true}) {
        for (const Kind kind : {Kind::Link, Kind::Pipe, Kind::Planted}) {
            SCOPED_TRACE(std::to_string(during) + " " + std::to_string(int(kind)));
            const QString folder = dir.filePath(QStringLiteral("f%1%2").arg(during).arg(int(kind)));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + QStringLiteral("/a.pdf");
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(MiniPdf::withPages(1).bytes());
            }
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
            const QString planted = folder + QStringLiteral("/~$a.pdf");
            if (!during)
                ASSERT_TRUE(plant(kind, planted));
            CPE_Document* doc = open(path);
            ASSERT_TRUE(doc);
            mark(doc, "mine");
            QString temp;
            bool swapped = false;
            // Called between writing the temporary file and copying it over the document.
            const BOOL saved = doc->SaveInPlace(
                [&](IPDE_PEDocument*, const QString& p) {
                    temp = p;
                    // Moves the finished temporary file aside and puts the other thing at its
                    // name. With during false the callback only notes the name.
                    swapped = during && QFile::rename(temp, temp + QStringLiteral(".aside")) &&
                        plant(kind, temp);
                },
                0, 1);
            ASSERT_TRUE(saved);
            EXPECT_EQ(during, swapped);
            // If the name was free when the save began, it was used, and the swap hit it. If
            // something was there already, the save chose another.
            EXPECT_EQ(temp == planted, during);
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
            EXPECT_EQ(markOf(readAll(path)), QByteArray("mine"));
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            // Checked with lstat, so a link left at the document's name would be seen as a link
            // and not as the file behind it.
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(readAll(secret), QByteArray("secret"));
            // What was put there stays, as it was.
            ASSERT_EQ(::lstat(QFile::encodeName(planted).constData(), &st), 0);
            EXPECT_EQ(S_ISLNK(st.st_mode), kind == Kind::Link);
            EXPECT_EQ(S_ISFIFO(st.st_mode), kind == Kind::Pipe);
            if (kind == Kind::Planted)
                EXPECT_EQ(readAll(planted), QByteArray("planted"));
            docs.clear();
        }
    }
}

// A pipe put at the document's name (after a save, before the file is held again) is not
// waited on: the file is simply not held.
TEST(FileLock, APipeAtTheNameIsNotWaitedOn)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("a.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    CPE_FileLock lock;
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a lock that waited would hang the test.
    EXPECT_FALSE(lock.Open(pipe));
    const QString file = dir.filePath(QStringLiteral("b.pdf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The refused open leaves the lock object usable: the same one takes an ordinary file next.
    EXPECT_TRUE(lock.Open(file));
}

// A write in place cut short left the new contents and a copy of the earlier ones beside the
// file: opening it says where both are.
TEST_F(SaveTest, InterruptedWriteInPlaceIsSaidAtTheNextOpen)
{
    const QString path = write(QStringLiteral("a.pdf"), MiniPdf::withPages(1).bytes());
    // The name is a dot, the document's name, a random part and an ending. Both files share the
    // random part k2x9, which marks them as one interrupted write: .tmp has the new contents, .old
    // the earlier ones.
    const QString newer = write(QStringLiteral(".a.pdf.k2x9.tmp"), MiniPdf::withPages(2).bytes());
    const QString older = write(QStringLiteral(".a.pdf.k2x9.old"), MiniPdf::withPages(1).bytes());
    ASSERT_TRUE(open(path));
    EXPECT_EQ(messages(),
        QStringList {ProgramText(62441).arg(QDir::toNativeSeparators(path),
            QDir::toNativeSeparators(newer), QDir::toNativeSeparators(older))});
    // Without them nothing is said.
    ASSERT_TRUE(QFile::remove(older));
    const qsizetype before = messages().size();
    ASSERT_TRUE(open(path));
    EXPECT_EQ(messages().size(), before);
}

// What killed saves left beside the file goes when it is opened again: the save's private
// "~$" files and the writer's intermediates, unless a running save holds them (locked); a file of
// that kind that others may read, or another document's, stays.
TEST_F(SaveTest, LeftoversOfKilledSavesGoWhenTheFileIsOpenedAgain)
{
    const QString path = write(QStringLiteral("b.pdf"), MiniPdf::withPages(1).bytes());
    // The mode decides for the "~$" names only: "~$b.z2.pdf" with 0644 stays while ".b.pdf.q7.tmp"
    // with 0644 goes. The held file matches the pattern and is kept because of its lock, and
    // ".c.pdf.q7.tmp" because it belongs to c.pdf.
    const struct {
        const char* name;
        int mode;
        bool held;
        bool stays;
    } lefts[] = {{"~$b.pdf", 0600, false, false}, {"~$b.x1.pdf", 0600, false, false},
        {".b.pdf.q7.tmp", 0644, false, false}, {".b.pdf.r8.cpy", 0600, false, false},
        {".b.pdf.h1.tmp", 0600, true, true}, {"~$b.z2.pdf", 0644, false, true},
        {".c.pdf.q7.tmp", 0600, false, true}};
    std::vector<int> held;
    for (const auto& l : lefts) {
        const QString made = write(QString::fromLatin1(l.name), "left");
        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), mode_t(l.mode)), 0);
        if (l.held) {
            held.push_back(::open(QFile::encodeName(made).constData(), O_RDONLY));
            // flock ties the lock to this open of the file, so a second open conflicts with it
            // even within one process. The test can therefore play the running save itself; the
            // descriptors stay open until the checks are done.
            ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
        }
    }
    ASSERT_TRUE(open(path));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    for (const auto& l : lefts)
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromLatin1(l.name))), l.stays) << l.name;
    for (int fd : held)
        ::close(fd);
}

TEST_F(SaveTest, FailedCopyOverTheFileKeepsItAndTheEditsAndSaysSo)
{
    // Room for the temporary copy only: the copy over the document's own file fails.
    const QByteArray original = MiniPdf::withPages(2).bytes();
    const QString path = write(QStringLiteral("a.pdf"), original);
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    mark(doc, "edits");
    // What the writer makes beside a.pdf begins with ".a.pdf.". The temporary copy "~$a.pdf" does
    // not match, so the first write passes and only the one over the document fails.
    const QString second = dir.filePath(QStringLiteral(".a.pdf."));
    qx::platform::setFileWriterTraceForTests([&](const char* step, const QString& file) {
        // False from the trace makes the step fail, which the save then reports as a full disk.
        return !(std::strcmp(step, "fill") == 0 && file.startsWith(second));
    });
    const BOOL saved = doc->SaveInPlace(nullptr, 0, 1);
    qx::platform::setFileWriterTraceForTests({});
    EXPECT_FALSE(saved);
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().first().contains(qx::platform::systemErrorText(ENOSPC)))
        << messages().join('|').toStdString();
    EXPECT_EQ(readAll(path), original);
    EXPECT_TRUE(doc->GetFacade()->IsModified());
    // Neither the temporary copy nor a half-written intermediate is left; the edits are still in
    // the open document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList {QStringLiteral("a.pdf")});
}

TEST_F(SaveTest, EncryptedDocumentSavedInPlaceAndAsCopyStaysEncrypted)
{
    const QString path =
        writeEncrypted(QStringLiteral("enc.pdf"), 2, QString(), QStringLiteral("owner"));
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    // Makes sure the test starts from an encrypted document; without this, the checks below might
    // be met for another reason.
    ASSERT_TRUE(doc->GetFacade()->HasSecurityHandler());

    mark(doc, "in place");
    ASSERT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    const QByteArray saved = readAll(path);
    EXPECT_TRUE(saved.contains("/Encrypt"));
    // markOf opens the bytes without a password, so this also shows that the save did not add a
    // user password where the original had none.
    EXPECT_EQ(markOf(saved), QByteArray("in place"));
    expectSound(path, 2);

    // A copy with edits the file lacks carries them, encrypted.
    mark(doc, "copy");
    const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
    doc->SaveCopyTo(copy, 1, 0);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_TRUE(readAll(copy).contains("/Encrypt"));
    EXPECT_EQ(markOf(readAll(copy)), QByteArray("copy"));
    expectSound(copy, 2);
    // The copy holds the newer mark and the document's own file the older one: saving a copy does
    // not write to the original.
    EXPECT_EQ(markOf(readAll(path)), QByteArray("in place"));
}

// A full disk and a read-only file system, made for the test.
class FailingDiskTest : public SaveTest {
protected:
    void SetUp() override
    {
        // The base comes first because it checks the folder that the mount point is made in.
        SaveTest::SetUp();
        mountPoint = dir.filePath(QStringLiteral("disk"));
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        // 512 * 1024 = 524288 bytes, room for these small files and quick to fill.
        fs = std::make_unique<qx::test::ScratchFs>(mountPoint, 512 * 1024);
        if (!fs->ok())
            GTEST_SKIP() << "no right to mount a file system here";
    }
    void TearDown() override
    {
        // The documents are closed before the file system goes, since a file held open would keep
        // it busy. The base's own clear then finds an empty list.
        docs.clear();
        fs.reset();
        SaveTest::TearDown();
    }
    QString mountPoint;
    std::unique_ptr<qx::test::ScratchFs> fs;
};

TEST_F(FailingDiskTest, FullDiskKeepsTheOriginalAndSaysSo)
{
    const QByteArray original = MiniPdf::withPages(3).bytes();
    const QString path = write(QStringLiteral("disk/full.pdf"), original);  // on the small disk
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    mark(doc, "lost?");
    // Filled only after the open, so the document has been read whole and the save is the first
    // thing to run out of room.
    ASSERT_TRUE(fs->fill(mountPoint + QStringLiteral("/filler")));

    EXPECT_FALSE(doc->SaveInPlace(nullptr, 0, 1));
    ASSERT_EQ(messages().size(), 1);
    const QString text = messages().first();
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.contains(qx::platform::systemErrorText(ENOSPC))) << text.toStdString();
    EXPECT_EQ(readAll(path), original);
    EXPECT_TRUE(doc->GetFacade()->IsModified());
    // Hidden names are included, so a partly written intermediate left on the full disk would
    // show.
    QStringList files = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList {QStringLiteral("filler"), QStringLiteral("full.pdf")}));

    // Room again: the same document saves.
    ASSERT_TRUE(QFile::remove(mountPoint + QStringLiteral("/filler")));
    // The failed save has not harmed the open document: once there is room, the same edit reaches
    // the file.
    EXPECT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    EXPECT_EQ(markOf(readAll(path)), QByteArray("lost?"));
}

TEST_F(FailingDiskTest, EachCauseIsNamedWithTheFile)
{
    // The source is on the ordinary disk, so each failure below comes from the target alone.
    const QString path = write(QStringLiteral("src.pdf"), MiniPdf::withPages(1).bytes());
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    mark(doc, "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
    const QString onDisk = mountPoint + QStringLiteral("/ro.pdf");
    ASSERT_TRUE(fs->makeReadOnly());
    struct Case {
        QString target;
        int err;
    };
    // A folder in the place of the file, a name of 300 + 4 = 304 bytes where 255 are the limit,
    // and a file system mounted read-only. Each has an error code of its own, and the message has
    // to carry that code's text.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("folder.pdf")), EISDIR},
        {dir.filePath(QString(300, QLatin1Char('n')) + QStringLiteral(".pdf")), ENAMETOOLONG},
        {onDisk, EROFS},
    };
    for (const Case& c : cases) {
        // Three targets by three operations. SaveCopyTo is used without a result, so for it the
        // message is the only evidence.
        for (int op = 0; op < 3; ++op) {
            prompter.clear();
            if (op == 0)
                EXPECT_FALSE(doc->SaveToFile(c.target, 0, 1));
            else if (op == 1)
                EXPECT_FALSE(doc->SaveToPath(c.target, 1, nullptr, 0, 0, 1));
            else
                doc->SaveCopyTo(c.target, 0, 0);
            ASSERT_EQ(messages().size(), 1) << c.err << " op " << op;
            const QString text = messages().first();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(c.target))) << text.toStdString();
            EXPECT_TRUE(text.contains(qx::platform::systemErrorText(c.err))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Unknown error")));
            // A Save As that fails must not bind the document to the target it could not write.
            EXPECT_EQ(doc->GetDisplayPath(1, 1), path);
        }
    }
    EXPECT_TRUE(QDir(mountPoint).isEmpty());
    EXPECT_TRUE(doc->GetFacade()->IsModified());
}

TEST_F(FailingDiskTest, ReadOnlyFileSystemKeepsTheFileAndOffersAnotherName)
{
    const QByteArray original = MiniPdf::withPages(1).bytes();
    const QString path = write(QStringLiteral("disk/ro.pdf"), original);  // on the small disk
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    mark(doc, "elsewhere");
    ASSERT_TRUE(fs->makeReadOnly());
    const QString chosen = dir.filePath(QStringLiteral("chosen.pdf"));
    // The dialog's answer is queued before the save, because the save itself offers the other name
    // once it finds that it cannot write here.
    prompter.answerSaveFile(chosen);
    EXPECT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(ProgramText(5040)));
    EXPECT_TRUE(messages().first().contains(qx::platform::systemErrorText(EROFS)));
    EXPECT_EQ(readAll(path), original);
    EXPECT_EQ(markOf(readAll(chosen)), QByteArray("elsewhere"));
    // The document belongs to the chosen file from now on, as after any Save As.
    EXPECT_EQ(doc->GetDisplayPath(1, 1), chosen);
}

TEST_F(SaveTest, SavedFileRendersAlikeInOtherReaders)
{
    MiniPdf pdf = MiniPdf::withPages(2);
    const QString path = write(QStringLiteral("interop.pdf"), pdf.bytes());
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    // An edit that changes the picture: page 2 turned, then saved in place (object streams).
    qx::pdfcore::setPageRotation(*doc->GetDocument(), 1, 90);
    doc->GetFacade()->SetModified();
    ASSERT_TRUE(doc->SaveInPlace(nullptr, 0, 1));
    expectSound(path, 2);
    for (int page = 0; page < 2; ++page)
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(path, page, 72)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString() << ": " << r.message.toStdString();
            if (r.ran) {
                EXPECT_TRUE(r.passed) << r.message.toStdString();
            }
        }
    // The comparison sees a missing page content: the page against a blank one.
    const QImage ours = qx::test::renderOurs(path, 0, 72);
    QImage blank(ours.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    // Proves that the measure can fail: a page drawn without its content has to lie well away from
    // the real one, or the agreement checked above would mean little.
    EXPECT_GT(qx::test::pictureDifference(ours, blank), 0.9);
}

// ---- Opening and closing ----

TEST_F(SaveTest, OpenPasswordServesOneDocument)
{
    const QString plain = write(QStringLiteral("plain.pdf"), MiniPdf::withPages(1).bytes());
    const QString locked = writeEncrypted(QStringLiteral("locked.pdf"), 1, QStringLiteral("pw"));

    // The password reaches the open through the session state and not as an argument. The open has
    // to use it up, or the next document would be given a password that is not its own.
    thePreferences().sessionState.openPassword = QStringLiteral("pw");
    CPE_Document* first = open(locked);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetFacade()->GetPassword(), QStringLiteral("pw"));
    EXPECT_TRUE(thePreferences().sessionState.openPassword.isEmpty());
    CPE_Document* second = open(plain);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->GetFacade()->GetPassword().isEmpty());
}

TEST_F(SaveTest, MissingFileAndUntitledNames)
{
    const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
    EXPECT_EQ(open(missing), nullptr);
    // The message is the path directly followed by the program's text.
    EXPECT_EQ(messages(), QStringList {missing + ProgramText(5430)});

    EXPECT_EQ(CPE_Document::MakeUntitledName(), QStringLiteral("Untitled.pdf"));
    // Both names differ from the generated ones in case, and both still count as taken: the first
    // blocks "Untitled.pdf", the second number 1, so the next free name has number 2.
    for (const char* name : {"UNTITLED.pdf", "untitled1.PDF"}) {
        auto doc = std::make_unique<CPE_Document>();
        qx::pdfcore::OpenResult r = Document::openMemory(MiniPdf::withPages(1).bytes());
        // Attached from memory under a bare name, so there is no file behind it: the document
        // counts as modified and needs a Save As.
        ASSERT_TRUE(doc->AttachCoreDocument(r.document, QString::fromLatin1(name)));
        EXPECT_TRUE(doc->GetFacade()->IsModified());
        EXPECT_TRUE(doc->NeedsSaveAs());
        docs.push_back(std::move(doc));
    }
    EXPECT_EQ(CPE_Document::MakeUntitledName(), QStringLiteral("Untitled2.pdf"));
}

TEST_F(SaveTest, FormDataFilesAreRedirected)
{
    QWidget mainWindow;
    // The window is a local of this test and the application outlives it, so the last line of the
    // test takes it out again.
    app->SetMainFrame(nullptr, &mainWindow, nullptr);
    const QString pdf = write(QStringLiteral("form.pdf"), MiniPdf::withPages(1).bytes());
    // The form data names its PDF without a folder; it is looked for beside the .fdf file. The PDF
    // becomes the document and the data file is remembered separately.
    const QString fdf = write(QStringLiteral("data.fdf"),
        QByteArray("%FDF-1.2\n1 0 obj\n<< /FDF << /F (form.pdf) >> >>\n"
                   "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n"));
    CPE_Document* doc = open(fdf);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetDisplayPath(1, 1), pdf);
    EXPECT_EQ(doc->GetFormDataPath(), fdf);
    EXPECT_EQ(doc->GetFacade()->GetModuleValueA(), kOpenFdf);

    const QString noTarget = write(QStringLiteral("lonely.fdf"),
        QByteArray("%FDF-1.2\n1 0 obj\n<< /FDF << >> >>\n"
                   "endobj\ntrailer\n<< /Root 1 0 R >>\n"));
    // No PDF is named here, so the shell is asked, with the data file's own name ending in .pdf as
    // the proposal. It picks nothing, and the open fails.
    EXPECT_EQ(open(noTarget), nullptr);
    EXPECT_EQ(shell.proposedPdf, QStringLiteral("lonely.pdf"));

    // The ending is in capitals to show that case does not matter. Unlike form data, the XDP file
    // is itself the document, and its path stays.
    const QString xdp =
        write(QStringLiteral("form.XDP"), QByteArray("<?xml version=\"1.0\"?><xdp:xdp/>"));
    CPE_Document* xdpDoc = open(xdp);
    ASSERT_TRUE(xdpDoc);
    EXPECT_EQ(xdpDoc->GetFacade()->GetModuleValueA(), kOpenXdp);
    EXPECT_EQ(xdpDoc->GetDisplayPath(1, 1), xdp);
    app->SetMainFrame(nullptr, nullptr, nullptr);
}

TEST_F(SaveTest, CloseQuestion)
{
    const QString path = write(QStringLiteral("q.pdf"), MiniPdf::withPages(1).bytes());
    CPE_Document* doc = open(path);
    ASSERT_TRUE(doc);
    // An unmodified document answers No without showing a box, so the caller closes it without
    // saving.
    EXPECT_EQ(doc->AskSaveBeforeClose(1), qx::platform::IDNO);
    EXPECT_EQ(prompter.count(), 0);

    doc->GetFacade()->SetModified();
    prompter.answerMessageBox(qx::platform::IDCANCEL);
    EXPECT_EQ(doc->AskSaveBeforeClose(1), qx::platform::IDCANCEL);
    EXPECT_EQ(prompter.last().text,
        QStringLiteral("Do you want to save changes to 'q.pdf' before closing?"));
    EXPECT_EQ(prompter.last().flags, qx::platform::MB_YESNOCANCEL | qx::platform::MB_ICONWARNING);
    EXPECT_TRUE(doc->GetFacade()->IsModified());

    prompter.answerMessageBox(qx::platform::IDYES);
    // An argument of 0 leaves out the Cancel button, as for a close that cannot be stopped. Yes
    // comes back only when the save has worked; compare the failed overwrite, where the same
    // answer turns into Cancel.
    EXPECT_EQ(doc->AskSaveBeforeClose(0), qx::platform::IDYES);
    EXPECT_EQ(prompter.last().flags, qx::platform::MB_YESNO | qx::platform::MB_ICONWARNING);
    EXPECT_FALSE(doc->GetFacade()->IsModified());
    expectSound(path, 1);
}

// ---- Selection, capture, focus ----

struct Calls {
    QStringList log;
};

// Writes its name and the call to the log, as in "A:select". CanPaste gives a fixed answer and is
// not logged.
class RecordingSelection : public IPDE_SelectionHandler {
public:
    RecordingSelection(QByteArray name, Calls* calls, BOOL canPaste = 0)
        : m_name(std::move(name))
        , m_calls(calls)
        , m_canPaste(canPaste)
    {}
    QByteArray GetName() override { return m_name; }
    void OnSelect(IPDE_PEDocument*, void*) override { m_calls->log << m_name + ":select"; }
    void OnDeselect(IPDE_PEDocument*, void*, BOOL) override
    {
        m_calls->log << m_name + ":deselect";
    }
    BOOL CanPaste(IPDE_PEDocument*) override { return m_canPaste; }
    void DoPaste(IPDE_PEDocument*) override { m_calls->log << m_name + ":paste"; }

private:
    QByteArray m_name;
    Calls* m_calls;
    BOOL m_canPaste;
};

// DoPaste logs whatever CanPaste would say, so a handler that was called although it refuses would
// show up in the log.
class RecordingClipboard : public IPDE_ClipboardHandler {
public:
    RecordingClipboard(QString name, Calls* calls, BOOL accepts)
        : m_name(std::move(name))
        , m_calls(calls)
        , m_accepts(accepts)
    {}
    BOOL CanPaste(IPDE_PEDocument*) override { return m_accepts; }
    void DoPaste(IPDE_PEDocument*) override { m_calls->log << m_name + ":paste"; }

private:
    QString m_name;
    Calls* m_calls;
    BOOL m_accepts;
};

class RecordingCapture : public IReader_CaptureHandler {
public:
    explicit RecordingCapture(Calls* calls)
        : m_calls(calls)
    {}
    QByteArray GetName() override { return "cap"; }
    void OnCaptureSet(IPDE_PEDocument*, void*) override
    {
        m_calls->log << QStringLiteral("cap:set");
    }
    void OnCaptureReleased(IPDE_PEDocument*, void*) override
    {
        m_calls->log << QStringLiteral("cap:released");
    }
    // The only mouse message this handler takes; the others fall to the base class, and the
    // capture test expects those to come back unhandled.
    BOOL OnMouseMove(IPDE_PageView*, void*, unsigned, const QPoint&) override { return 1; }

private:
    Calls* m_calls;
};

class InteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<CPE_AppImpl>();
        // The order of registration is the order the paste test expects in the log for the
        // clipboard handlers: X, then Z, with Y refusing in between.
        app->RegisterSelectionHandler(&a);
        app->RegisterSelectionHandler(&b);
        app->RegisterSelectionHandler(&c);
        app->RegisterCaptureHandler(&capture);
        for (RecordingClipboard* h : {&clipX, &clipY, &clipZ})
            app->RegisterClipboardHandler(h);
    }
    // Declared first, as the handlers below are built with its address and must not outlive it.
    Calls calls;
    RecordingSelection a {"A", &calls, 1};
    RecordingSelection b {"B", &calls, 0};
    RecordingSelection c {"C", &calls, 1};
    RecordingCapture capture {&calls};
    RecordingClipboard clipX {QStringLiteral("X"), &calls, 1};
    RecordingClipboard clipY {QStringLiteral("Y"), &calls, 0};
    RecordingClipboard clipZ {QStringLiteral("Z"), &calls, 1};
    std::unique_ptr<CPE_AppImpl> app;
    // Built with no document behind it and before SetUp makes the application, so it has to look
    // up the handlers when a call comes.
    CPE_DocumentImpl doc {nullptr};
    // Only the addresses matter: they stand for two different selected objects.
    int objectA = 0, objectB = 0;
};

TEST_F(InteractionTest, SelectionByName)
{
    EXPECT_TRUE(doc.SetSelection("A", &objectA));
    calls.log.clear();
    // The same handler with the same object is no change: FALSE, and nobody is called.
    EXPECT_FALSE(doc.SetSelection("A", &objectA));
    EXPECT_TRUE(calls.log.isEmpty());

    // An unknown name fails, but only after the current handler has been told of the deselection.
    // The selection itself stays with A, as the next two checks show.
    EXPECT_FALSE(doc.SetSelection("nobody", &objectB));
    EXPECT_EQ(calls.log, QStringList {QStringLiteral("A:deselect")});
    EXPECT_EQ(doc.GetSelection(), &objectA);
    EXPECT_EQ(doc.GetSelectionHandlerName(), QByteArray("A"));

    calls.log.clear();
    EXPECT_TRUE(doc.SetSelection("B", &objectB));
    // A hears the deselection a second time, because the failed call above left it as the current
    // handler. The old one is always told before the new one.
    EXPECT_EQ(calls.log, (QStringList {QStringLiteral("A:deselect"), QStringLiteral("B:select")}));
    doc.ClearSelection(1);
    EXPECT_EQ(doc.GetSelection(), nullptr);
    calls.log.clear();
    doc.ClearSelection(1);
    // Clearing when nothing is selected calls no handler.
    EXPECT_TRUE(calls.log.isEmpty());
}

TEST_F(InteractionTest, PasteRouting)
{
    // No selection: every accepting clipboard handler pastes, in registration order; the
    // selection handlers are not asked.
    EXPECT_TRUE(doc.CanPaste());
    doc.Paste();
    EXPECT_EQ(calls.log, (QStringList {QStringLiteral("X:paste"), QStringLiteral("Z:paste")}));
    calls.log.clear();
    app->UnregisterClipboardHandler(&clipX);
    app->UnregisterClipboardHandler(&clipZ);
    // Y is still registered but refuses, so there is nobody to paste: Paste does nothing and does
    // not fail.
    EXPECT_FALSE(doc.CanPaste());
    doc.Paste();
    EXPECT_TRUE(calls.log.isEmpty());

    // The selection's handler answers alone.
    ASSERT_TRUE(doc.SetSelection("B", &objectB));
    calls.log.clear();
    EXPECT_FALSE(doc.CanPaste());
    doc.Paste();
    // B says it cannot paste, yet Paste calls it: with a selection the call goes straight to its
    // handler, and a caller that cares asks CanPaste first.
    EXPECT_EQ(calls.log, QStringList {QStringLiteral("B:paste")});
}

TEST_F(InteractionTest, CaptureAndFocus)
{
    doc.ReleaseCapture();
    EXPECT_TRUE(calls.log.isEmpty());
    EXPECT_FALSE(doc.SetCapture("nobody", &objectA));
    EXPECT_TRUE(doc.SetCapture("cap", &objectA));
    // The result is the handler's own answer, 1 for a move. The button press that follows is
    // routed too but finds no override, so it comes back FALSE.
    EXPECT_TRUE(doc.RouteCaptureMouse(CPE_DocumentImpl::MouseMessage::MouseMove, nullptr, 0, {}));
    EXPECT_FALSE(
        doc.RouteCaptureMouse(CPE_DocumentImpl::MouseMessage::LButtonDown, nullptr, 0, {}));
    doc.ReleaseCapture();
    EXPECT_EQ(calls.log, (QStringList {QStringLiteral("cap:set"), QStringLiteral("cap:released")}));
    // Once released, the same message finds no handler and is reported as not taken.
    EXPECT_FALSE(doc.RouteCaptureMouse(CPE_DocumentImpl::MouseMessage::MouseMove, nullptr, 0, {}));

    CReader_AnnotHandlerMgr mgr;
    app->SetAnnotHandlerMgr(&mgr);
    CReader_Annot annot(nullptr, nullptr);
    EXPECT_TRUE(doc.SetFocusAnnot(&annot, 0));
    EXPECT_EQ(doc.GetFocusAnnot(), &annot);
    EXPECT_FALSE(doc.SetFocusAnnot(nullptr, 0));  // removed, yet answered FALSE
    EXPECT_EQ(doc.GetFocusAnnot(), nullptr);

    struct Changes : IReader_DocEventHandler {
        int n = 0;
        void OnDocObjectsChanged() override { ++n; }
    } changes;
    app->RegisterDocEventHandler(&changes);
    doc.ClearSelectedAnnots();
    doc.AddSelectedAnnot(&annot);
    doc.AddSelectedAnnot(&annot);
    // The second add of the same annotation is ignored. The one notification so far is the first
    // add's; clearing the empty list sent none either.
    EXPECT_EQ(doc.CountSelectedAnnots(), 1);
    EXPECT_EQ(changes.n, 1);
    doc.ClearSelectedAnnots();
    EXPECT_EQ(changes.n, 2);
    // The listener is a local object, so it is taken off before it goes out of scope.
    app->UnregisterDocEventHandler(&changes);
}

}  // namespace
