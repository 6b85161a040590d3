// The signing command and the Sign Document dialog in the running program: what each dialog
// mode shows, and the refusals (an expired certificate, a target that cannot be written, no
// certificate) that leave the document's files as they were.
#include "program_fixture.h"
#include "signed_pdf.h"

#include "host/app_impl.h"
#include "host/doc_view.h"
#include "host/pe_document.h"
#include "platform/cert_keys.h"
#include "platform/prompts.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_sign_doc_dlg.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"
#include "view/view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace qx::security::test;
using qx::test::ProgramFixture;

const PrivateKey& idKey()
{
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    return key;
}

// A PKCS#12 ID without password in "My".
void addId(const Certificate& cert)
{
    QFile file(qx::platform::userStoreFolder(QStringLiteral("My")) + QStringLiteral("/id.p12"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(qx::platform::exportPkcs12(cert, idKey(), QString()));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProgramSigning : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start());
        module = GetSignatureModule(program.Host());
        ASSERT_NE(module, nullptr);
        path = program.MakePdf(1, QStringLiteral("report.pdf"));
        ASSERT_TRUE(program.Open(path));
        document = program.Host()->GetActiveDocument();
        ASSERT_NE(document, nullptr);
    }
    void TearDown() override { CSG_SignatureC::SetDialogRunner({}); }

    // Answers the dialog with Sign once it is set up.
    static void SignInDialog()
    {
        CSG_SignatureC::SetDialogRunner([](CSG_SignDocDlg& dialog) {
            dialog.show();
            dialog.GetSignButton()->click();
            return dialog.result() == QDialog::Accepted;
        });
    }
    int messagesWith(const QString& text) const
    {
        int count = 0;
        for (const qx::platform::PromptRecord& r : program.Prompter().records())
            count += r.kind == qx::platform::PromptKind::MessageBox && r.text == text ? 1 : 0;
        return count;
    }
    QString programText(int id) const
    {
        QString out;
        program.Host()->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
        return out;
    }
    CSG_Signatures* collection() const
    {
        return module->GetEventHandler()->GetSigsMgr()->Find(document);
    }
    ProgramFixture program;
    CSG_Module* module = nullptr;
    QString path;
    IPDE_PEDocument* document = nullptr;
};

TEST_F(ProgramSigning, EachModeShowsItsControls)
{
    addId(makeCertificate(idKey(), CertRequest().name(QStringLiteral("Ann Lee"))));
    struct Case {
        int mode;
        bool preview, actions, lock;
        QString title;
    };
    const Case cases[] = {
        {kSignDocModeSign, true, false, true, QStringLiteral("Sign Document")},
        {kSignDocModeCertifyVisible, true, true, false, QStringLiteral("Certify Document")},
        {kSignDocModeCertifyInvisible, false, true, false, QStringLiteral("Certify Document")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        tagSG_SIGNDOCINFO settings;
        CSG_SignDocDlg dialog(&settings, c.mode, module, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(!dialog.findChild<QGroupBox*>(QStringLiteral("20204"))->isHidden(), c.preview);
        EXPECT_EQ(!dialog.GetActionsBox()->isHidden(), c.actions);
        EXPECT_EQ(!dialog.GetLockBox()->isHidden(), c.lock);
        EXPECT_EQ(dialog.GetSignAsBox()->itemText(0), QStringLiteral("Ann Lee"));
        EXPECT_EQ(dialog.GetSignAsBox()->count(), 3) << "the ID, Refresh ID List, New ID...";
        EXPECT_EQ(dialog.GetReasonBox()->count(), 6);
        if (c.actions) {
            EXPECT_EQ(dialog.GetActionsBox()->count(), 3);
        }
        dialog.GetSignButton()->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(settings.certificate.isNull());
        EXPECT_FALSE(settings.key.isNull()) << "the ID's key is opened for signing";
        EXPECT_EQ(settings.style != nullptr, c.preview) << "mode 2 has no style";
        EXPECT_EQ(settings.nLevel, c.mode == kSignDocModeSign ? 0 : 1);
        if (!c.preview) {
            EXPECT_EQ(settings.reason, nullptr);
            EXPECT_EQ(settings.location, nullptr);
        }
    }
}

TEST_F(ProgramSigning, WithoutCertificateSignIsRefusedAndNewIdStaysUnchosen)
{
    tagSG_SIGNDOCINFO settings;
    CSG_SignDocDlg dialog(&settings, kSignDocModeSign, module, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.GetSignAsBox()->itemText(0), QString());
    EXPECT_FALSE(dialog.GetSignButton()->isEnabled());
    // Choosing "New ID..." with no wizard answer keeps the dialog without certificate.
    dialog.GetSignButton()->setEnabled(true);
    dialog.GetSignButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messagesWith(programText(20271)), 1);
}

TEST_F(ProgramSigning, RefusedSigningsLeaveTheFilesAsTheyWere)
{
    const QByteArray original = readFile(path);
    struct Case {
        const char* name;
        long notAfter;  // seconds from now
        bool cannotWrite;
        int message;
    };
    const Case cases[] = {
        {"expired certificate", -60, false, 20278},
        {"target that cannot be written", 3600, true, 20264},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(
            qx::platform::userStoreFolder(QStringLiteral("My")) + QStringLiteral("/id.p12"));
        addId(makeCertificate(idKey(), CertRequest().validity(-7200, c.notAfter)));
        // A target that cannot be opened for writing, even by root: a folder of that name.
        const QString target = program.Folder() + QStringLiteral("/target.pdf");
        QDir(target).removeRecursively();
        QFile::remove(target);
        if (c.cannotWrite)
            ASSERT_TRUE(QDir().mkpath(target));
        else
            QFile(target).open(QIODevice::WriteOnly);
        const QByteArray before = readFile(target);
        program.Prompter().clear();
        program.Prompter().answerSaveFile(target);
        if (c.cannotWrite)
            program.Prompter().answerCancel(qx::platform::PromptKind::SaveFile);
        SignInDialog();
        CSG_SignatureC signing(module, 0);
        const int fields = collection()->CountFields();
        SG_PLACEMENT placement;
        placement.rect = {40, 200, 240, 260};
        IPDE_PageView* pageView =
            document->GetCurrentDocView() ? document->GetCurrentDocView()->GetPageView(0) : nullptr;
        ASSERT_NE(pageView, nullptr);
        EXPECT_FALSE(signing.PlaceField(document, pageView, placement, 0, nullptr, 0));
        EXPECT_EQ(messagesWith(programText(c.message)), 1);
        EXPECT_EQ(collection()->CountFields(), fields) << "no field is left";
        EXPECT_EQ(readFile(target), before);
        EXPECT_EQ(readFile(path), original);
        EXPECT_EQ(QFileInfo(target).isDir(), c.cannotWrite);
    }
}

}  // namespace
