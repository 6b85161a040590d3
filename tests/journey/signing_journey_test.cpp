// Signing a document as a person does: with a digital ID (a PKCS#12 file) in the user's "My"
// folder, "Place Signature" on the Sign page, the prompt confirmed, a box dragged on page 1, the
// ID picked in Sign Document and Sign pressed; the save proposal is report_signed.pdf, and the
// written file is sound and holds a signature pdfsig finds valid over the whole document.
#include "form_files.h"
#include "interop.h"
#include "journey.h"
#include "pdf_objects.h"

#include "host/app_impl.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/cert_keys.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

QString pdfsig(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfsig"), {path});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// qpdf accepts the file and mutool and Ghostscript draw its page as we do. pdftoppm is left out
// for a page with two appearances: its substitute for Helvetica differs in the small print of
// the two signature texts by just over the comparison's threshold.
void expectSoundWithTwoAppearances(const QString& path)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString() << " " << r.message.toStdString();
        if (r.tool != QLatin1String("pdftoppm"))
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

class SigningJourney : public ::testing::Test {
protected:
    // A signing ID for "Ann Signer" as a PKCS#12 file without password in "My".
    void AddId()
    {
        const qx::platform::PrivateKey key = qx::platform::PrivateKey::generateRsa(2048);
        qx::platform::SelfSignedRequest request;
        request.subject = {{QStringLiteral("CN"), QStringLiteral("Ann Signer")}};
        const qx::platform::Certificate cert = qx::platform::createSelfSigned(key, request);
        const QString folder = qx::platform::userStoreFolder(QStringLiteral("My"));
        ASSERT_FALSE(folder.isEmpty());
        QFile file(folder + QStringLiteral("/ann.p12"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qx::platform::exportPkcs12(cert, key, QString()));
    }

    // Place Signature, the prompt, a box dragged on page 1, Sign in the dialog.
    void PlaceAndSign(float x0, float y0, float x1, float y1, QStringList* signAs = nullptr,
        const QString& button = QStringLiteral("Place Signature"),
        const QString& entry = QStringLiteral("Place Signature..."))
    {
        ASSERT_TRUE(person.Click(QStringLiteral("Sign")));
        person.Settle();
        // The button offers its drop-down: "Place Signature..." in it, then the prompt.
        person.WhenMenuShown([&](QMenu* menu) {
            ASSERT_NE(menu, nullptr);
            person.WhenWindowShown([&](QWidget* prompt) {
                ASSERT_NE(prompt, nullptr);
                EXPECT_TRUE(person.ClickOn(
                    person.FindIn(prompt, QStringLiteral("Drag New Signature Rectangle"))));
            });
            EXPECT_TRUE(person.ClickOn(person.FindIn(menu, entry)));
        });
        ASSERT_TRUE(person.Click(button));
        person.Settle();
        person.WhenWindowShown([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            if (signAs)
                if (auto* box = dialog->findChild<QComboBox*>(QStringLiteral("20194")))
                    for (int i = 0; i < box->count(); ++i)
                        signAs->append(box->itemText(i));
            EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("Sign"))));
        });
        ASSERT_TRUE(person.DragPage(0, x0, y0, x1, y1));
        person.Settle();
    }

    ProgramFixture program;
    Journey person {program};
    QString title;  // of the last signing dialog
};

TEST_F(SigningJourney, PlacingASignatureSignsIntoTheProposedFileAndASecondOneAppends)
{
    ASSERT_TRUE(person.Start());
    AddId();
    program.Host()->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Signature"), QStringLiteral("NameSigned"), 1);
    const QString path =
        person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(program.Open(path));
    const QString signedPath =
        QFileInfo(path).absolutePath() + QStringLiteral("/report_signed.pdf");
    program.Prompter().answerSaveFile(signedPath);
    QStringList signAs;
    PlaceAndSign(40, 330, 240, 390, &signAs);
    EXPECT_EQ(title, QStringLiteral("Sign Document"));
    ASSERT_FALSE(signAs.isEmpty());
    EXPECT_EQ(signAs.first(), QStringLiteral("Ann Signer"));
    EXPECT_TRUE(signAs.contains(QStringLiteral("Refresh ID List")));
    EXPECT_TRUE(signAs.contains(QStringLiteral("New ID...")));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(signedPath); }));
    bool proposed = false;
    for (const qx::platform::PromptRecord& r : program.Prompter().records())
        proposed |= r.fileName == QStringLiteral("report_signed.pdf");
    EXPECT_TRUE(proposed) << "the save dialog proposes report_signed.pdf";
    qx::test::ExpectSoundFile(signedPath, 1);
    const QString first = pdfsig(signedPath);
    EXPECT_TRUE(first.contains(QStringLiteral("Signature is Valid."))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Total document signed"))) << first.toStdString();

    // The signed file is shown; a second signature into it appends and keeps the first valid.
    ASSERT_TRUE(person.WaitUntil([&] {
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        return doc && QFileInfo(doc->GetFilePath(1, 1)) == QFileInfo(signedPath);
    }));
    ASSERT_TRUE(program.WaitForRendering());
    const qint64 before = QFileInfo(signedPath).size();
    program.Prompter().answerSaveFile(signedPath);
    PlaceAndSign(40, 240, 240, 290);
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo(signedPath).size() > before; }));
    expectSoundWithTwoAppearances(signedPath);
    const QString both = pdfsig(signedPath);
    EXPECT_EQ(both.count(QStringLiteral("Signature is Valid.")), 2) << both.toStdString();
    EXPECT_TRUE(both.contains(QStringLiteral("Not total document signed"))) << both.toStdString();
}

TEST_F(SigningJourney, CertifyingWithAVisibleSignatureLocksTheDocument)
{
    ASSERT_TRUE(person.Start());
    AddId();
    const QString path = person.WriteFile(QStringLiteral("plan.pdf"), ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(program.Open(path));
    const QString certified = QFileInfo(path).absolutePath() + QStringLiteral("/certified.pdf");
    program.Prompter().answerSaveFile(certified);
    PlaceAndSign(40, 330, 240, 390, nullptr, QStringLiteral("Sign & Certify"),
        QStringLiteral("Certify (Visible)"));
    EXPECT_EQ(title, QStringLiteral("Certify Document"));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(certified); }));
    qx::test::ExpectSoundFile(certified, 1);
    const QString out = pdfsig(certified);
    EXPECT_TRUE(out.contains(QStringLiteral("Signature is Valid."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Total document signed"))) << out.toStdString();
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(certified);
    ASSERT_TRUE(opened.ok());
    const qx::pdfcore::Object docMdp =
        qx::pdfcore::catalog(opened.document).getPath("Perms/DocMDP");
    ASSERT_TRUE(docMdp.isDictionary());
    EXPECT_EQ(docMdp.getPath("Reference").at(0).getPath("TransformParams/P").toInt(), 1)
        << "the first permitted action: no changes";
}

// "Certify (Not visible)" asks for no rectangle: the certifying dialog comes straight from the
// menu, and the file holds a certification whose field has no area.
TEST_F(SigningJourney, CertifyingWithoutAVisibleSignatureAsksForNoRectangle)
{
    ASSERT_TRUE(person.Start());
    AddId();
    const QString path = person.WriteFile(QStringLiteral("plan.pdf"), ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(program.Open(path));
    const QString certified = QFileInfo(path).absolutePath() + QStringLiteral("/hidden.pdf");
    program.Prompter().answerSaveFile(certified);
    ASSERT_TRUE(person.Click(QStringLiteral("Sign")));
    person.Settle();
    QString firstWindow;
    person.WhenMenuShown([&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        person.WhenWindowShown([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            firstWindow = dialog->windowTitle();
            const QStringList texts = person.VisibleTexts(dialog);
            EXPECT_FALSE(texts.contains(QStringLiteral("Drag New Signature Rectangle")));
            EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("Sign"))));
        });
        EXPECT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Certify (Not visible)"))));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Sign & Certify")));
    person.Settle();
    EXPECT_EQ(firstWindow, QStringLiteral("Certify Document"));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(certified); }));
    qx::test::ExpectSoundFile(certified, 1);
    const QString out = pdfsig(certified);
    EXPECT_TRUE(out.contains(QStringLiteral("Signature is Valid."))) << out.toStdString();
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(certified);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(qx::pdfcore::catalog(opened.document).getPath("Perms/DocMDP").isDictionary());
}

// A one-page letter with an empty signature field, opened and at once "Sign Document..." from
// the Sign button's menu, before anything on the page is hovered or clicked: Sign Document
// offers that field, and Sign signs into it (the field keeps its name and place; pdfsig finds
// the signature valid over the whole document).
TEST_F(SigningJourney, SignDocumentRightAfterOpeningOffersTheFilesEmptyField)
{
    ASSERT_TRUE(person.Start());
    AddId();
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 ";
    const QString path = person.WriteFile(QStringLiteral("letter.pdf"),
        qx::test::pdfFromObjects({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Annots [4 0 R] >>",
            "<< " + w + "/FT /Sig /T (Approval) /Rect [50 100 250 160] >>",
        }));
    ASSERT_TRUE(program.Open(path));
    const QString signedPath =
        QFileInfo(path).absolutePath() + QStringLiteral("/letter_signed.pdf");
    program.Prompter().answerSaveFile(signedPath);
    ASSERT_TRUE(person.Click(QStringLiteral("Sign")));
    person.Settle();
    QString dialogTitle;
    person.WhenMenuShown([&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        // The prompt before signing, then Sign Document.
        person.WhenWindowShown([&](QWidget* prompt) {
            ASSERT_NE(prompt, nullptr);
            person.WhenWindowShown([&](QWidget* dialog) {
                ASSERT_NE(dialog, nullptr);
                dialogTitle = dialog->windowTitle();
                EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("Sign"))));
            });
            EXPECT_TRUE(person.ClickOn(
                person.FindIn(prompt, QStringLiteral("Drag New Signature Rectangle"))));
        });
        EXPECT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Sign Document..."))));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Place Signature")));
    person.Settle();
    EXPECT_EQ(dialogTitle, QStringLiteral("Sign Document"));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(signedPath); }));
    // Sound, and drawn alike by mutool and Ghostscript (at 144 dpi: at 72, Ghostscript's rounding
    // moves the small print a pixel); pdftoppm's substitute for Helvetica, which the appearance
    // names without embedding it, draws the signer's large name a few pixels apart.
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), signedPath}), 0);
    for (const qx::test::InteropResult& r :
        qx::test::compareWithOtherRenderers(signedPath, 0, 144)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString() << " " << r.message.toStdString();
        if (r.tool != QLatin1String("pdftoppm"))
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
    const QString out = pdfsig(signedPath);
    EXPECT_TRUE(out.contains(QStringLiteral("Signature is Valid."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Total document signed"))) << out.toStdString();
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(signedPath);
    ASSERT_TRUE(opened.ok());
    const qx::pdfcore::Object fields =
        qx::pdfcore::catalog(opened.document).getPath("AcroForm/Fields");
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields.at(0).get("T").toText(), QStringLiteral("Approval"));
    EXPECT_TRUE(fields.at(0).get("V").isDictionary());
    EXPECT_EQ(fields.at(0).get("Rect").at(2).toReal(), 250);
}

// Makes `name`.pfx (password "secret1") in the program's folder with "openssl req -x509" and
// `extensions`; its path.
QString opensslId(ProgramFixture& program, const QString& name, const QStringList& extensions)
{
    const QString base = program.Folder() + QLatin1Char('/') + name;
    QStringList req = {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name,
        "-keyout", base + ".key", "-out", base + ".pem", "-days", "30"};
    for (const QString& e : extensions)
        req << "-addext" << e;
    EXPECT_EQ(QProcess::execute(QStringLiteral("openssl"), req), 0);
    EXPECT_EQ(QProcess::execute(QStringLiteral("openssl"),
                  {"pkcs12", "-export", "-inkey", base + ".key", "-in", base + ".pem", "-passout",
                      "pass:secret1", "-out", base + ".pfx"}),
        0);
    return base + ".pfx";
}

class NewIdJourney : public SigningJourney {
protected:
    // Opens a one-page document, asks for Place Signature and drags its box; `inDialog` then
    // acts in Sign Document.
    void PlaceWith(const std::function<void(QWidget*)>& inDialog)
    {
        const QString path =
            person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(1));
        ASSERT_TRUE(program.Open(path));
        signedPath = QFileInfo(path).absolutePath() + QStringLiteral("/report_signed.pdf");
        program.Prompter().answerSaveFile(signedPath);
        ASSERT_TRUE(person.Click(QStringLiteral("Sign")));
        person.Settle();
        person.WhenMenuShown([&](QMenu* menu) {
            ASSERT_NE(menu, nullptr);
            person.WhenWindowShown([&](QWidget* prompt) {
                ASSERT_NE(prompt, nullptr);
                EXPECT_TRUE(person.ClickOn(
                    person.FindIn(prompt, QStringLiteral("Drag New Signature Rectangle"))));
            });
            EXPECT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Place Signature..."))));
        });
        ASSERT_TRUE(person.Click(QStringLiteral("Place Signature")));
        person.Settle();
        person.WhenWindowShown([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            inDialog(dialog);
        });
        ASSERT_TRUE(person.DragPage(0, 40, 330, 240, 390));
        person.Settle();
    }

    // In Sign Document: "New ID..." (the last entry of Sign As), then the wizard's pages: an
    // existing file (preselected), the file and its password, Finish on the IDs it adds. The
    // Sign As box.
    QComboBox* AddThroughNewId(const QString& pfx)
    {
        person.WhenWindowShown([&](QWidget* mode) {
            pages << mode->windowTitle();
            person.WhenWindowShown([&](QWidget* import) {
                pages << import->windowTitle();
                auto* file = person.FindWidget<QLineEdit>();
                ASSERT_NE(file, nullptr);
                ASSERT_EQ(file->echoMode(), QLineEdit::Normal);
                ASSERT_TRUE(person.ClickAt(file, file->rect().center()));
                person.Type(pfx);
                ASSERT_TRUE(
                    person.TypeBeside(QStringLiteral("Password:"), QStringLiteral("secret1")));
                person.WhenWindowShown([&](QWidget* details) {
                    pages << details->windowTitle();
                    EXPECT_TRUE(person.Click(QStringLiteral("Finish")));
                });
                EXPECT_TRUE(person.Click(QStringLiteral("Next >")));
            });
            EXPECT_TRUE(person.Click(QStringLiteral("Next >")));
        });
        QWidget* signAs = person.FieldBeside(QStringLiteral("Sign As:"));
        if (!signAs || !person.ClickAt(signAs, signAs->rect().center()))
            return nullptr;
        person.Key(Qt::Key_End);
        person.Key(Qt::Key_Return);
        person.Settle();
        return qobject_cast<QComboBox*>(signAs);
    }

    QStringList pages;
    QString signedPath;
};

// A digital ID made the usual way ("openssl req -x509", which marks it CA:TRUE) is added through
// Sign As's "New ID...", is then the chosen ID, and signs: pdfsig finds the signature valid over
// the whole document.
TEST_F(NewIdJourney, AnIdMadeByOpensslIsAddedThroughNewIdAndSigns)
{
    ASSERT_TRUE(person.Start());
    const QString pfx = opensslId(program, QStringLiteral("Self Made"), {});
    QString chosen;
    PlaceWith([&](QWidget* dialog) {
        QComboBox* signAs = AddThroughNewId(pfx);
        ASSERT_NE(signAs, nullptr);
        chosen = signAs->currentText();
        ASSERT_TRUE(person.TypeBeside(QStringLiteral("Password:"), QStringLiteral("secret1")));
        EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("Sign"))));
    });
    EXPECT_EQ(pages.size(), 3) << pages.join(u',').toStdString();
    EXPECT_EQ(chosen, QStringLiteral("Self Made"));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(signedPath); }));
    qx::test::ExpectSoundFile(signedPath, 1);
    const QString out = pdfsig(signedPath);
    EXPECT_TRUE(out.contains(QStringLiteral("Signature is Valid."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Total document signed"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Self Made"))) << out.toStdString();
}

// An encryption ID added through "New ID..." is kept for encryption but not offered for
// signing, and Sign Document says why; nothing is signed.
TEST_F(NewIdJourney, AnEncryptionIdAddedThroughNewIdSaysWhyItCannotSign)
{
    ASSERT_TRUE(person.Start());
    const QString pfx = opensslId(program, QStringLiteral("Encryption Only"),
        {"keyUsage=keyEncipherment", "basicConstraints=CA:FALSE"});
    QStringList offered;
    PlaceWith([&](QWidget* dialog) {
        QComboBox* signAs = AddThroughNewId(pfx);
        ASSERT_NE(signAs, nullptr);
        for (int i = 0; i < signAs->count(); ++i)
            offered << signAs->itemText(i);
        EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("Cancel"))));
    });
    EXPECT_EQ(pages.size(), 3) << pages.join(u',').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Encryption Only")))
        << offered.join(u',').toStdString();
    QStringList messages;
    for (const qx::platform::PromptRecord& r : program.Prompter().records())
        if (r.kind == qx::platform::PromptKind::MessageBox)
            messages << r.text;
    EXPECT_TRUE(messages.contains(
        QStringLiteral("Encryption Only cannot be used for signing: its key usage allows neither "
                       "digital signatures nor non-repudiation.")))
        << messages.join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(signedPath));
}

}  // namespace
