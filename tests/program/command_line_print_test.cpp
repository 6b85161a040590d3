// "QuorixPDF /t file printer" in the running program: the file prints as one job on a queue of
// a private CUPS server, or the program says why not (printing denied, no printer installed,
// a damaged file); an encrypted file asks for its password once.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/registry_manager.h"

#include "cups_server.h"
#include "document/content_provider.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

using qx::test::CupsServer;
using qx::test::ProgramFixture;

class CommandLinePrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server().running()) << server().error().toStdString();
        // The server is shared by the tests, so queues left by an earlier one are removed. The
        // case without a printer depends on this.
        ASSERT_TRUE(server().removeAllQueues());
    }
    static CupsServer& server() { return CupsServer::shared(); }
    // A three-page file with the given permissions and open password.
    QString makeFile(const QString& name, std::uint32_t permissions, const QString& password = {})
    {
        auto opened = qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(3));
        qx::pdfcore::SaveOptions options;
        // All permission bits set together with no password means a plain file. Either a cleared
        // bit or a password leads to encryption. With only a bit cleared, the user password stays
        // empty, so the file opens without a prompt but keeps its restriction.
        if (permissions != 0xFFFFFFFFu || !password.isEmpty()) {
            options.encryption = qx::pdfcore::Encryption::Aes128;
            options.userPassword = password;
            options.ownerPassword = QStringLiteral("owner");
            options.permissions = permissions;
        }
        const QString path = program.Folder() + u'/' + name;
        qx::pdfcore::saveToFile(opened.document, path, options);
        return path;
    }
    // Message boxes recorded since the last clear(), in order.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& record : program.Prompter().records(qx::platform::PromptKind::MessageBox))
            texts << record.text;
        return texts;
    }
    ProgramFixture program;
};

TEST_F(CommandLinePrint, TheFilePrintsOnTheNamedQueueOrTheProgramSaysWhyNot)
{
    const QString plain = makeFile(QStringLiteral("plain.pdf"), 0xFFFFFFFFu);
    // In PDF permissions the bit with value 4 allows printing. Clearing it gives 0xFFFFFFFB, which
    // also makes makeFile() encrypt the file.
    const QString denied = makeFile(QStringLiteral("nopr.pdf"), 0xFFFFFFFFu & ~4u);
    const QString damaged = program.Folder() + QStringLiteral("/damaged.pdf");
    {
        // The block closes the file, so its bytes are written out before the program reads it.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\nthis is no PDF at all\n");
    }
    const QString installMessage = QStringLiteral(
        "Before you can perform print-related tasks such as page setup or printing a document, "
        "you need to install a printer.");
    const QString deniedMessage = QStringLiteral("Sorry, printing this document is not allowed.");
    // The order matters: the case without a queue must come first, because a queue added for a
    // later case stays for the rest of the loop.
    const struct {
        bool queue;
        QString file;
        QStringList messages;
        int pages;  // of the job; 0: no job
        const char* what;
    } cases[] = {
        {false, plain, {installMessage}, 0, "no printer installed"},
        {true, denied, {deniedMessage}, 0, "printing denied"},
        {true, damaged, {qx::document::ProgramText(5390)}, 0, "a damaged file"},
        {true, plain, {}, 3, "the whole document"},
    };
    // The damaged-file case takes its expected text from the program itself, so the wording is
    // pinned here once.
    ASSERT_EQ(
        qx::document::ProgramText(5390), QStringLiteral("Format Error: Not a PDF or corrupted."));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Added for the first case that needs it and reused by the following ones.
        if (c.queue && server().queues().isEmpty()) {
            ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest")));
        }
        // Jobs of earlier cases stay in the server's list, so a case is judged by the growth of
        // the list, not by its length.
        const QList<int> before = server().printedJobs();
        ASSERT_TRUE(program.Start({QStringLiteral("/t"), c.file, QStringLiteral("QXTest")}));
        EXPECT_EQ(messages(), c.messages);
        QList<int> jobs;
        // The result of the wait is not checked here; if no job arrives in time, the count below
        // fails.
        if (c.pages > 0)
            ProgramFixture::WaitFor([&] {
                jobs = server().printedJobs();
                return jobs.size() > before.size();
            });
        jobs = server().printedJobs();
        ASSERT_EQ(jobs.size() - before.size(), c.pages > 0 ? 1 : 0);
        if (c.pages > 0) {
            const qx::test::PrintedJob job = server().waitForJob(jobs.last());
            auto opened = qx::pdfcore::Document::openMemory(job.document);
            // The job is opened as a PDF in its own right, so the page count is that of what was
            // really sent to the queue.
            ASSERT_TRUE(opened.ok());
            EXPECT_EQ(opened.document.pageCount(), c.pages);
            EXPECT_EQ(job.copies, QStringLiteral("1"));
        }
        // Each case needs a new start with its own arguments and an empty message list, or the
        // texts of the last case would be compared again.
        program.Stop();
        program.Prompter().clear();
    }
}

TEST_F(CommandLinePrint, AnEncryptedFileAsksForItsPasswordOnce)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest")));
    // All permissions are granted, so the password alone causes the encryption and printing is not
    // denied.
    const QString locked =
        makeFile(QStringLiteral("locked.pdf"), 0xFFFFFFFFu, QStringLiteral("pw"));
    int asked = 0;
    // The replacement answers without a dialog and counts its calls. The previous callback is kept
    // so that it can be put back.
    const qx::document::PasswordDialog previous =
        qx::document::SetPasswordDialog([&asked](const QString&, QString* password) {
            ++asked;
            *password = QStringLiteral("pw");
            return true;
        });
    const QList<int> before = server().printedJobs();
    ASSERT_TRUE(program.Start({QStringLiteral("/t"), locked, QStringLiteral("QXTest")}));
    // The callback refers to the local counter, so it must not stay installed after the test.
    qx::document::SetPasswordDialog(previous);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    ASSERT_TRUE(ProgramFixture::WaitFor(
        [&] { return server().printedJobs().size() == before.size() + 1; }));
    const qx::test::PrintedJob job = server().waitForJob(server().printedJobs().last());
    auto opened = qx::pdfcore::Document::openMemory(job.document);
    // Opening without a password is the proof: the printed copy no longer carries the protection
    // of the source file.
    ASSERT_TRUE(opened.ok()) << "the printed job is not encrypted";
    EXPECT_EQ(opened.document.pageCount(), 3);
}

TEST_F(CommandLinePrint, ABookletFromTheStoredChoicesComesOutAsLandscapeSidesInFoldOrder)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest")));
    const QString file = program.MakePdf(8, QStringLiteral("report.pdf"));
    // The stored choice of the sizing mode: a booklet.
    ASSERT_TRUE(program.Start());
    const QString booklet = QStringLiteral("6");
    // The first run only stores the choice. The second run, started with the print arguments, has
    // to pick it up from the settings.
    program.Host()->GetRegistryManager()->WriteProfileString(
        QStringLiteral("printer"), QStringLiteral("ZoomMode"), &booklet);
    program.Stop();
    const QList<int> before = server().printedJobs();
    ASSERT_TRUE(program.Start({QStringLiteral("/t"), file, QStringLiteral("QXTest")}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    ASSERT_TRUE(ProgramFixture::WaitFor(
        [&] { return server().printedJobs().size() == before.size() + 1; }));
    const QByteArray printed = server().waitForJob(server().printedJobs().last()).document;
    auto opened = qx::pdfcore::Document::openMemory(printed);
    ASSERT_TRUE(opened.ok());
    // Eight pages with two on each side give four sides.
    ASSERT_EQ(opened.document.pageCount(), 4);
    const QString path = program.Folder() + QStringLiteral("/printed.pdf");
    {
        // pdftotext reads from disk, so the job is written to a file and closed at the end of the
        // block.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(printed);
    }
    // The two numbers on a side add up to 9, one more than the page count. The outer sheet carries
    // 8 and 1 on the front and 2 and 7 on the back; the inner one carries 6 and 3, then 4 and 5.
    const QStringList sides[] = {
        {"Page 8", "Page 1"}, {"Page 2", "Page 7"}, {"Page 6", "Page 3"}, {"Page 4", "Page 5"}};
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        const qx::pdfcore::Rect box =
            qx::pdfcore::pageBox(opened.document, side, qx::pdfcore::PageBox::Media);
        EXPECT_GT(box.width(), box.height()) << "a landscape side";
        QProcess text;
        // The tool counts pages from 1, so side 0 is page 1. The same number as first and last
        // page limits the output to one side, and "-" sends it to standard output.
        text.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(side + 1), QStringLiteral("-l"),
                QString::number(side + 1), path, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        QStringList numbers;
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        // One digit is enough for eight pages. The matches keep the order of the extracted text,
        // so swapped halves fail as well as wrong pages.
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("Page \\d")).globalMatch(read);
        while (it.hasNext())
            numbers << it.next().captured();
        EXPECT_EQ(numbers, sides[side]);
    }
}

}  // namespace
