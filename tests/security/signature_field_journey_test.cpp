// A person with a signed document: clicks the signature with the Hand tool and reads its status,
// opens Signature Properties from there, then right-clicks the field, chooses Clear Signature and
// saves with Ctrl+S; the saved file's field is no longer signed.
#include "journey.h"
#include "program_fixture.h"
#include "signed_pdf.h"

#include <QMenu>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace qx::security::test;
using qx::test::Journey;
using qx::test::ProgramFixture;

// The key is generated on the first call and kept for the rest of the process. The certificate and
// the signature must come from this same key, or the signature would not match the certificate.
const PrivateKey& journeyKey()
{
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    return key;
}

// Matches a substring of one text, not the whole text. An empty list gives false, so a window that
// never appeared fails the expectations made on its texts.
bool shows(const QStringList& texts, const QString& part)
{
    for (const QString& text : texts)
        if (text.contains(part))
            return true;
    return false;
}

TEST(SignatureFieldJourney, ValidateReadPropertiesClearAndSave)
{
    ProgramFixture program;
    Journey person(program);
    const Certificate cert = makeCertificate(journeyKey(), CertRequest().mail("ann@example.org"));
    const QString path =
        person.WriteFile(QStringLiteral("signed.pdf"), signedPdf(cert, journeyKey()));
    ASSERT_TRUE(person.Start({path}));
    person.Settle();

    // The signature is checked on click; its status, then its properties.
    QStringList status, properties;
    // Each handler is registered before the click that opens its window, the inner one before the
    // button of the outer dialog is pressed. An ASSERT in a lambda leaves only that lambda, so the
    // texts are collected here and judged after the click.
    person.WhenWindowShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        status = person.VisibleTexts(dialog);
        person.WhenWindowShown([&](QWidget* props) {
            ASSERT_NE(props, nullptr);
            properties = person.VisibleTexts(props);
            EXPECT_TRUE(person.ClickOn(person.FindIn(props, QStringLiteral("Close"))));
        });
        EXPECT_TRUE(
            person.ClickOn(person.FindIn(dialog, QStringLiteral("Signature Properties..."))));
    });
    ASSERT_TRUE(person.ClickPage(0, 80, 330));
    person.Settle();
    EXPECT_TRUE(shows(status, QStringLiteral("Signature validity is UNKNOWN.")))
        << status.join(u'|').toStdString();
    EXPECT_TRUE(shows(status, QStringLiteral("The signer's identity is unknown")));
    EXPECT_TRUE(shows(properties, QStringLiteral("Ann Lee<ann@example.org>")))
        << properties.join(u'|').toStdString();
    EXPECT_TRUE(shows(properties, QStringLiteral("Not available")));
    EXPECT_TRUE(shows(properties, QStringLiteral("The document has not been modified")));

    // The field's menu, Clear Signature, Ctrl+S.
    QStringList offered;
    person.WhenMenuShown([&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        // Separators are left out, so the comparison below covers the order and wording of the
        // real entries only.
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                offered << Journey::Plain(a->text());
        EXPECT_TRUE(person.Click(QStringLiteral("Clear Signature")));
    });
    ASSERT_TRUE(person.ClickPage(0, 80, 330, Qt::RightButton));
    person.Settle();
    EXPECT_EQ(offered,
        (QStringList {QStringLiteral("Clear Signature"), QStringLiteral("Validate Signature"),
            QStringLiteral("Show Signature Properties...")}));
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();

    // A nonzero result also covers a qpdf that could not be started, since execute then returns a
    // negative value.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    QProcess pdfsig;
    pdfsig.start(QStringLiteral("pdfsig"), {path});
    ASSERT_TRUE(pdfsig.waitForFinished(30000));
    const QString out = QString::fromUtf8(pdfsig.readAllStandardOutput());
    EXPECT_FALSE(out.contains(QStringLiteral("Signature is Valid"))) << out.toStdString();
    // Empty output would satisfy the check above, but not this count. Two unsigned fields must be
    // reported, so the cleared field has to stay in the form, emptied and not removed.
    EXPECT_EQ(out.count(QStringLiteral("The signature form field is not signed.")), 2)
        << out.toStdString();
}

}  // namespace
