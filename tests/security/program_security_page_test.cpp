// The Security page of Document Properties in the running program: the method shown, the
// restriction summary, "No Protection" removing password and certificate security (checked by
// qpdf and mutool after Save), and the save hint after an apply.
#include "cert_pdf.h"
#include "dialog_script.h"
#include "program_fixture.h"

#include "document/content_provider.h"
#include "document/document_impl.h"
#include "editing/cmdlg_edits.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "platform/prompts.h"
#include "security/protect/protect_dialogs.h"
#include "security/protect/protect_module.h"
#include "security/protect/protect_property_page.h"
#include "shell/doc_properties.h"
#include "shell/main_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qx::test::DialogScript;
using qx::test::ProgramFixture;

// Opens documents in a started program, works the Security page of Document Properties and judges
// the result by the page, by the document's security handler and, after a save, by outside tools.
// Properties builds the dialog without running it modally, so a test can call the page directly.
// Modal dialogs that the page opens itself are answered by a DialogScript, which must exist before
// the action that raises them, while message boxes are recorded by the program's prompter.
// Passwords and certificates have to be in place before the program starts, because the file is
// opened during the start.
QString run(const QString& program, const QStringList& args, int* code = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Blocks for at most a minute, so a hanging tool cannot hold up the test for good.
    p.waitForFinished(60000);
    if (code)
        *code = p.exitCode();
    // Only standard output is returned; what a tool writes to standard error is not part of the
    // text.
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The value labels of the summary, one for each right; the tests walk the whole list so that
// refused rows are checked as well as allowed ones.
const int kValueIds[] = {1024, 1234, 1232, 1238, 1236, 1242, 1230, 1228, 1240};

// Document Properties of the active view, with its Security page.
struct Properties {
    explicit Properties(ProgramFixture& program)
        : dialog(program.ActiveView(), program.MainFrame())
    {
        // Called by hand because the dialog is never executed; the page is looked up only
        // afterwards.
        dialog.OnInitDialog();
        // Null when the dialog has no such page, so the tests assert it before use.
        page = dialog.findChild<CPDE_ProtectorSecurityPropertyDlg*>();
        if (page)
            page->OnInitDialog();
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < page->MethodCombo()->count(); ++i)
            out << page->MethodCombo()->itemText(i);
        return out;
    }
    void choose(const QString& title)
    {
        // An unknown title gives index -1, which leaves the combo box without a selection.
        page->MethodCombo()->setCurrentIndex(page->MethodCombo()->findText(title));
        // Setting the index in code does not send Qt's activated signal, so the handler is called
        // directly, as for a choice by the user.
        page->OnMethodChanged();
    }
    CReader_DlgDocumentProperties dialog;
    // Owned by the dialog above and valid only as long as it is.
    CPDE_ProtectorSecurityPropertyDlg* page = nullptr;
};

// Types the permission password into the prompt and presses OK.
std::function<void(QDialog*)> permissionPassword(const QString& password)
{
    // The password is captured by value, since the step runs long after this function has
    // returned.
    return [password](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("1003"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, password);
        d->accept();
    };
}

class SecurityPage : public ::testing::Test {
protected:
    // A three-page file under qpdf's AES-256 security, opened with its user password.
    void StartWithPasswordFile()
    {
        // Three pages, saved unprotected first; qpdf then writes the encrypted copy that the
        // program opens.
        const QString plain = program.MakePdf(3, QStringLiteral("plain.pdf"));
        path = program.Folder() + QStringLiteral("/locked.pdf");
        int code = -1;
        // The arguments after --encrypt are the user password, the owner password and the key
        // length; the double dash ends them, and the input and output files follow.
        run(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QStringLiteral("uu"), QStringLiteral("oo"),
                QStringLiteral("256"), QStringLiteral("--"), plain, path},
            &code);
        ASSERT_EQ(code, 0);
        // Installed before Start, which opens the file and asks for the password. It answers with
        // the user password, so the document is opened without the owner's rights.
        qx::document::SetPasswordDialog([](const QString&, QString* password) {
            *password = QStringLiteral("uu");
            return true;
        });
        ASSERT_TRUE(program.Start({path}));
    }
    ProgramFixture program;
    QString path;
};

TEST_F(SecurityPage, UnprotectedDocument)
{
    ASSERT_TRUE(program.Start({program.MakePdf(1)}));
    // The implementation type is needed for SetOwnerPermissions, used further down.
    auto* doc = dynamic_cast<CPE_DocumentImpl*>(program.Host()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    {
        Properties p(program);
        ASSERT_NE(p.page, nullptr);
        // Certificate encryption is not among the choices of an unprotected document here.
        EXPECT_EQ(p.items(),
            QStringList({QStringLiteral("No Protection"), QStringLiteral("Password Encryption")}));
        EXPECT_EQ(p.page->MethodCombo()->currentText(), QStringLiteral("No Protection"));
        EXPECT_TRUE(p.page->MethodCombo()->isEnabled());
        // Without protection there are no settings to change.
        EXPECT_FALSE(p.page->ChangeButton()->isEnabled());
    }
    // Owner permissions that are not all set: nothing can be changed.
    doc->SetOwnerPermissions(0xFFFFFFFCu & ~8u);
    // A new page is built because the first one was filled under the old permissions. 0xFFFFFFFC
    // without bit 8 is 0xFFFFFFF4, and this one missing right is enough to lock the method.
    Properties p(program);
    ASSERT_NE(p.page, nullptr);
    EXPECT_EQ(p.page->MethodCombo()->currentText(), QStringLiteral("No Protection"));
    EXPECT_FALSE(p.page->MethodCombo()->isEnabled());
    EXPECT_FALSE(p.page->ChangeButton()->isEnabled());
    // Gives the document its full permissions back before the fixture is torn down.
    doc->SetOwnerPermissions(0xFFFFFFFCu);
}

TEST_F(SecurityPage, RestrictionSummary)
{
    StartWithPasswordFile();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    Properties p(program);
    ASSERT_NE(p.page, nullptr);
    EXPECT_EQ(p.page->MethodCombo()->currentText(), QStringLiteral("Password Encryption"));
    EXPECT_TRUE(p.page->SummaryShown());
    struct Case {
        std::uint32_t permissions;
        int author;
        std::vector<int> allowed;
    };
    // The words are passed straight to the page, whatever the file itself allows. -3904 is
    // 0xFFFFF0C0, with no right set, so each row is refused. 0x100 alone opens 1228 and 1240, and
    // author mode 1 closes just these two under a full word. 4 and 16 together open three rows.
    const Case cases[] = {
        {std::uint32_t(-3904), 0, {}},
        {0x100u, 0, {1228, 1240}},
        {0xFFFFFFFCu, 0, {1024, 1234, 1232, 1238, 1236, 1242, 1230, 1228, 1240}},
        {0xFFFFFFFCu, 1, {1024, 1234, 1232, 1238, 1236, 1242, 1230}},
        {4u | 16u, 0, {1024, 1238, 1236}},
    };
    for (const Case& c : cases) {
        // Comes before the fill, which takes the author mode into account.
        doc->SetAuthorMode(c.author);
        p.page->FillRestrictionSummary(c.permissions);
        for (int id : kValueIds) {
            const bool allowed =
                std::find(c.allowed.begin(), c.allowed.end(), id) != c.allowed.end();
            EXPECT_EQ(p.page->SummaryValue(id),
                allowed ? QStringLiteral("Allowed") : QStringLiteral("Not Allowed"))
                << std::hex << c.permissions << " row " << std::dec << id;
        }
    }
    // Puts the mode back, as the document outlives the loop.
    doc->SetAuthorMode(0);
}

TEST_F(SecurityPage, NoProtectionRemovesPasswordSecurity)
{
    StartWithPasswordFile();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    Properties p(program);
    ASSERT_NE(p.page, nullptr);
    const QString question = QStringLiteral("Are you sure to remove security of this document?");
    {
        // A refused permission password only refreshes: no question, the security stays.
        DialogScript script;
        script.steps.push_back([](QDialog* d) { d->reject(); });
        p.choose(QStringLiteral("No Protection"));
        // Just the password prompt was shown, and it was rejected.
        EXPECT_EQ(script.shown, QList<QByteArray>({"CPDE_ProtectorPasswordDlg"}));
    }
    // The refresh puts the combo box back, although choose had already selected "No Protection".
    EXPECT_EQ(p.page->MethodCombo()->currentText(), QStringLiteral("Password Encryption"));
    EXPECT_TRUE(doc->HasSecurityHandler());
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);
    {
        // The permission password first, then the question, then the removal.
        DialogScript script;
        script.steps.push_back(permissionPassword(QStringLiteral("oo")));
        p.choose(QStringLiteral("No Protection"));
        // Message boxes go to the prompter, so the script counts the password prompt alone.
        EXPECT_EQ(script.shown.size(), 1);
    }
    // No answer is queued for the question; the prompter's default one lets the removal go on.
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().last().text, question);
    EXPECT_EQ(program.Prompter().last().caption, QStringLiteral("QuorixPDF Security"));
    EXPECT_EQ(program.Prompter().last().flags, 0x21u);
    // The handler is gone as soon as the question is answered; the file on disk changes only with
    // the save that follows.
    EXPECT_FALSE(doc->HasSecurityHandler());
    EXPECT_EQ(p.page->MethodCombo()->currentText(), QStringLiteral("No Protection"));
    program.MainFrame()->OnCommand(kCmdFileSave);
    int code = -1;
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &code);
    EXPECT_EQ(code, 0);
    // The output of qpdf is read from the saved file, so this proves the removal on disk and not
    // just in memory.
    EXPECT_TRUE(run(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), path})
                    .contains(QStringLiteral("not encrypted")));
}

TEST_F(SecurityPage, CertificateDocumentOpensAndLosesItsSecurity)
{
    // The user's ID in the "My" store folder; the file is encrypted for it and for another.
    const qx::test::TestId mine = qx::test::MakeTestId(QStringLiteral("Ann Lee"));
    const qx::test::TestId other = qx::test::MakeTestId(QStringLiteral("Bob Roe"));
    qx::test::CertPdf pdf;
    // Both envelopes carry the same seed but different permissions, and the user's own comes
    // second, so the program has to look past the first. 0xFFFFF0C1 lacks bit 4, while 0xFFFFFFFC
    // has it.
    pdf.recipients = {qx::test::Envelope(qx::test::EnvelopeContent(pdf.seed, 0xFFFFF0C1u), {other}),
        qx::test::Envelope(qx::test::EnvelopeContent(pdf.seed, 0xFFFFFFFCu), {mine})};
    path = program.Folder() + QStringLiteral("/cert.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf.Bytes());
    // Closed here so that all bytes are on disk before the program opens the file.
    f.close();
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // The key must be in the store before the start, or the document could not be decrypted when
    // it is opened. A result that is not empty means it was added.
    ASSERT_FALSE(qx::platform::addToUserStore(QStringLiteral("My"), mine.cert, mine.key,
        QStringLiteral("ann"), qx::platform::AddMode::AddNew)
                     .isEmpty());
    ASSERT_TRUE(program.Start({path}));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasSecurityHandler());
    EXPECT_STREQ(doc->GetSecurityHandler()->GetName(), "Certificate Encryption");
    Properties p(program);
    ASSERT_NE(p.page, nullptr);
    EXPECT_EQ(p.page->MethodCombo()->currentText(), QStringLiteral("Certificate Encryption"));
    EXPECT_TRUE(p.page->MethodCombo()->isEnabled());
    EXPECT_TRUE(p.page->SummaryShown());
    // Comes from the user's own envelope; the permissions of the other one would show this row as
    // not allowed.
    EXPECT_EQ(p.page->SummaryValue(1024), QStringLiteral("Allowed"));
    p.choose(QStringLiteral("No Protection"));
    // The question comes without a password prompt before it, unlike for password security; no
    // script is set up for one.
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_FALSE(doc->HasSecurityHandler());
    program.MainFrame()->OnCommand(kCmdFileSave);
    int code = -1;
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &code);
    EXPECT_EQ(code, 0);
    // The text can be drawn by another program without any key, so the contents were really
    // decrypted and not just the security entry removed.
    EXPECT_TRUE(run(QStringLiteral("mutool"),
        {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"), path})
                    .contains(QStringLiteral("alpha beta gamma delta")));
    (void)oldData;
}

TEST_F(SecurityPage, SaveHintAfterApplyUntilTicked)
{
    ASSERT_TRUE(program.Start({program.MakePdf(1)}));
    CPDE_ProtectorModule* module = SecurityModule(program.Host());
    ASSERT_NE(module, nullptr);
    IReader_RegistryManager* settings = program.Host()->GetRegistryManager();
    ASSERT_NE(settings, nullptr);
    // Fills the encryption dialog: the open password box, the password and its confirmation, then
    // OK, which is enabled once both edits are filled.
    const auto encrypt = [](QDialog* d) {
        d->findChild<QAbstractButton*>(QStringLiteral("1042"))->click();
        for (const char* id : {"1044", "1046"}) {
            auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(id));
            e->setFocus();
            QTest::keyClicks(e, QStringLiteral("pw"));
        }
        d->findChild<QPushButton*>(QStringLiteral("1"))->click();
    };
    {
        DialogScript script;
        // The steps are used in order, one for each dialog: encryption first, then the hint that
        // follows a successful apply.
        script.steps.push_back(encrypt);
        script.steps.push_back([](QDialog* d) {  // the hint, left as it is
            EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("1114"))
                            ->text()
                            .startsWith(QStringLiteral("Security settings will not be applied")));
            d->accept();
        });
        module->OnSecurityCommand(kCmdAddPassword);
        EXPECT_EQ(script.shown,
            QList<QByteArray>({"CPDE_ProtectorPasswordEncryptDlg", "CPDE_ProtectorSaveHintDlg"}));
    }
    // The default passed here is 0, so a setting that was never written reads the same as one left
    // off.
    EXPECT_EQ(
        settings->GetProfileInt(QStringLiteral("Security"), QStringLiteral("NoSaveWarning"), 0), 0);
    {
        DialogScript script;
        script.steps.push_back([](QDialog* d) {  // ticked this time
            // The box is ticked before OK, so that the choice is there to be stored when the
            // dialog closes.
            d->findChild<QCheckBox*>(QStringLiteral("1113"))->setChecked(true);
            d->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        // Calls the hint directly, so the document does not have to be encrypted again.
        module->Tool()->ShowSaveHint(nullptr);
        EXPECT_EQ(script.shown.size(), 1);
    }
    EXPECT_EQ(
        settings->GetProfileInt(QStringLiteral("Security"), QStringLiteral("NoSaveWarning"), 0), 1);
    {
        DialogScript script;
        // With the setting now at 1 the call returns without a dialog, and the script, which has
        // no steps, records none.
        module->Tool()->ShowSaveHint(nullptr);
        EXPECT_TRUE(script.shown.isEmpty());
    }
}

}  // namespace
