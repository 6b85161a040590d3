// A person places a signature on a box drawn on the page: "Place Signature" on the Sign page,
// the prompt confirmed, the pointer rested on the box (the tool highlights it) and one click on
// it; Sign in Sign Document writes the signed file, whose signature field covers the box.
#include "interop.h"
#include "journey.h"
#include "pdf_objects.h"

#include "host/app_impl.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/cert_keys.h"
#include "platform/prompts.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_tool.h"
#include "security/signature/sig_ui_mgr.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// A 400 x 200 page with a stroked 200 x 60 box at (50, 100).
QByteArray boxPdf()
{
    const std::string content = "1 w 0 0 0 RG 50 100 200 60 re S";
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
}

// A signing ID for "Ann Signer" as a PKCS#12 file without password in "My".
void addId()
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

TEST(SignatureAssistJourney, OneClickOnADrawnBoxPlacesTheSignatureOnIt)
{
    ProgramFixture program;
    Journey person(program);
    ASSERT_TRUE(person.Start());
    addId();
    const QString path = person.WriteFile(QStringLiteral("form.pdf"), boxPdf());
    ASSERT_TRUE(program.Open(path));
    const QString signedPath = QFileInfo(path).absolutePath() + QStringLiteral("/form_signed.pdf");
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

    // The pointer rests on the box until the tool shows it found.
    CSG_Module* module = GetSignatureModule(program.Host());
    ASSERT_NE(module, nullptr);
    const CSG_ToolHandler* tool = module->GetUIMgr()->GetTool();
    ASSERT_TRUE(person.HoverAt(person.PageWindow(), program.ClientPoint(0, 150, 130)));
    ASSERT_TRUE(person.WaitUntil([&] { return !tool->GetFoundRect().isEmpty(); }));
    person.Settle();

    QString title;
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("Sign"))));
    });
    ASSERT_TRUE(person.ClickPage(0, 150, 130));
    person.Settle();
    EXPECT_EQ(title, QStringLiteral("Sign Document"));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(signedPath); }));
    // qpdf accepts the file; the other renderers draw it as we do at 144 dpi (at 72 dpi their
    // substitutes for Helvetica differ in the signature's small print by over the threshold).
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), signedPath}), 0);
    for (const qx::test::InteropResult& r :
        qx::test::compareWithOtherRenderers(signedPath, 0, 144)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString() << " " << r.message.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }

    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(signedPath);
    ASSERT_TRUE(opened.ok());
    const qx::pdfcore::Object annots =
        qx::pdfcore::pageDictionary(opened.document, 0).get("Annots");
    ASSERT_EQ(annots.size(), 1);
    const qx::pdfcore::Object rect = annots.at(0).get("Rect");
    EXPECT_TRUE(annots.at(0).get("FT").isName("Sig"));
    EXPECT_NEAR(rect.at(0).toReal(), 50, 1.5);
    EXPECT_NEAR(rect.at(1).toReal(), 100, 1.5);
    EXPECT_NEAR(rect.at(2).toReal(), 250, 1.5);
    EXPECT_NEAR(rect.at(3).toReal(), 160, 1.5);
}

}  // namespace
