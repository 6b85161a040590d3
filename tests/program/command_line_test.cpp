// The command line of the running program.
#include "program_fixture.h"

#include "pdfcore/document.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

using qx::test::ProgramFixture;

// Writes a three-page file that needs userPassword to open. The result is an empty string if the
// generated PDF cannot be opened, so a caller can tell that no file was written.
QString writeAes256(ProgramFixture& program, const QString& userPassword)
{
    const QString path = program.Folder() + QStringLiteral("/locked.pdf");
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(3));
    if (!opened)
        return {};
    qx::pdfcore::SaveOptions options;
    options.encryption = qx::pdfcore::Encryption::Aes256;
    options.userPassword = userPassword;
    options.ownerPassword = QStringLiteral("owner-secret");
    qx::pdfcore::saveToFile(opened.document, path, options);
    return path;
}

TEST(ProgramCommandLine, PwdOpensAnAes256FileWithThatPassword)
{
    ProgramFixture program;
    const QString path = writeAes256(program, QStringLiteral("user"));
    ASSERT_FALSE(path.isEmpty());
    // The file is a sound PDF and really needs the password.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--password=user"), QStringLiteral("--check"), path}),
        0);
    // Without a password the file is refused, so the view below can only come from the password on
    // the command line.
    ASSERT_EQ(qx::pdfcore::Document::open(path).status, qx::pdfcore::Status::NeedsPassword);

    ASSERT_TRUE(program.Start({QStringLiteral("-pwd"), QStringLiteral("user"), path}));
    ASSERT_NE(program.ActiveView(), nullptr) << "nothing was opened";
    EXPECT_EQ(program.PageCount(), 3);
}

// The program itself still starts with a wrong password; only the document is missing, so there is
// no active view.
TEST(ProgramCommandLine, AWrongPwdOpensNothing)
{
    ProgramFixture program;
    const QString path = writeAes256(program, QStringLiteral("user"));
    ASSERT_TRUE(program.Start({QStringLiteral("-pwd"), QStringLiteral("wrong"), path}));
    EXPECT_EQ(program.ActiveView(), nullptr);
}

TEST(ProgramFixtureFiles, TheGeneratedPdfPassesQpdfCheck)
{
    ProgramFixture program;
    // Other tests build on generated files, so this one shows separately that qpdf accepts such a
    // file as it comes, here with five pages.
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), program.MakePdf(5)}),
        0);
}

}  // namespace
