// Crafted signed files opened in the running program: a click on the signature field shows the
// status dialog, whose text a person reads: a gap wider than the signature value and a wrapped
// byte range are errors with their reason, a note added later is a permitted change. A person
// who comments on a signed document and saves it keeps a signature that verifies, here and in
// pdfsig. On a LibreOffice contract certified with permission to fill in its form and sign: a
// trailer that names a second catalog and a cover annotation hidden are alterations in the
// dialog (and in Signature Properties); a countersignature is a subsequent change. A file signed
// by pdfsig through NSS reads VALID.
#include "attack_corpus.h"
#include "journey.h"
#include "program_fixture.h"

#include "security/signature/cert_store.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qx::security::test;
using qx::test::Journey;
using qx::test::ProgramFixture;

class SignatureAttackJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keys.isValid());
        signer = makeOutsideSigner(
            keys.path(), QStringLiteral("signer"), CertRequest().name("Outside Signer"));
    }

    // The status dialog's text after a click on the signature field of the file at (x, y) of
    // page 1; with `properties` also the text of Signature Properties opened from it.
    QString statusAfterClick(
        const QString& path, float x = 172, float y = 630, QString* properties = nullptr)
    {
        if (!person.IsShown(QStringLiteral("Hand")))
            person.Settle();
        QString text;
        person.WhenDialogShown([&](QWidget* dialog) {
            text = person.VisibleTexts(dialog).join(u'\n');
            EXPECT_TRUE(text.contains(QStringLiteral("Signature Properties...")));
            if (!properties) {
                EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("Cancel"))));
                return;
            }
            person.WhenWindowShown([&](QWidget* props) {
                ASSERT_NE(props, nullptr);
                *properties = person.VisibleTexts(props).join(u'\n');
                EXPECT_TRUE(person.ClickOn(person.FindIn(props, QStringLiteral("Close"))));
            });
            EXPECT_TRUE(
                person.ClickOn(person.FindIn(dialog, QStringLiteral("Signature Properties..."))));
        });
        EXPECT_TRUE(person.ClickPage(0, x, y)) << path.toStdString();
        person.Settle();
        return text;
    }

    // The certificate among the user's trusted identities.
    static bool trust(const Certificate& cert)
    {
        QFile file(qx::platform::userStoreFolder(QStringLiteral("TrustedPeople")) + u'/' +
            GetCertificateDisplayName(cert, 0) + QStringLiteral(".pem"));
        return file.open(QIODevice::WriteOnly) && file.write(cert.toPem()) > 0;
    }

    // A file of the LibreOffice contract corpus ("<kind>-<level>.pdf"), opened in the program.
    bool startWithContract(const QString& kind, int level)
    {
        const QString folder = keys.path() + QStringLiteral("/contract");
        if (!QDir().mkpath(folder) || buildRealCorpus(folder, signer).empty())
            return false;
        QFile file(QStringLiteral("%1/%2-%3.pdf").arg(folder, kind).arg(level));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QString path =
            person.WriteFile(QStringLiteral("contract-%1.pdf").arg(kind), file.readAll());
        return person.Start({path});
    }

    // The centre of the contract's signed field.
    static constexpr float kFieldX = 156;
    static constexpr float kFieldY = 505;

    QTemporaryDir keys;
    OutsideSigner signer;
    ProgramFixture program;
    Journey person {program};
};

TEST_F(SignatureAttackJourney, AGapWiderThanTheValueIsAnErrorWithItsReason)
{
    CorpusLayout wide;
    wide.afterContents = " /M (D:20260301120000Z00'00') /Reason (I agree to pay 100 EUR)";
    wide.gapUntil = "EUR)";
    QByteArray bytes = corpusPdf(&signer, keys.path(), wide);
    bytes.replace("(I agree to pay 100 EUR)", "(I agree to pay 1M  EUR)");
    const QString path = person.WriteFile(QStringLiteral("wide-gap.pdf"), bytes);
    ASSERT_TRUE(person.Start({path}));
    const QString text = statusAfterClick(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Error during signature verification.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The unsigned gap of the byte range")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("has not been modified"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("VALID"))) << text.toStdString();
}

// A file signed by pdfsig through an NSS database, whose CMS is BER with indefinite lengths, its
// signer among the user's trusted identities: the status dialog reads VALID.
TEST_F(SignatureAttackJourney, AFileSignedThroughNssReadsValid)
{
    const NssSigner nss = makeNssSigner(keys.path(), signer);
    ASSERT_TRUE(nss.ready) << "the NSS database could not be made";
    QByteArray unsignedFile = corpusPdf(nullptr, keys.path());
    unsignedFile.replace("/V 5 0 R ", "         ");
    const QByteArray bytes =
        nss.sign(unsignedFile, {QStringLiteral("-sign"), QStringLiteral("Approval")});
    ASSERT_FALSE(bytes.isEmpty()) << "pdfsig did not sign";
    const QString path = person.WriteFile(QStringLiteral("nss-signed.pdf"), bytes);
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(trust(signer.cert));
    const QString text = statusAfterClick(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Signature is VALID, signed by Outside Signer.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("The document has not been modified since this signature was applied.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The signer's identity is valid.")))
        << text.toStdString();
}

// With only the authority that issued the signer among the trusted identities, the signer is
// trusted: the chain the signature carries leads to it.
TEST_F(SignatureAttackJourney, ASignerIssuedByATrustedAuthorityReadsValid)
{
    const OutsideSigner authority = makeOutsideSigner(keys.path(), QStringLiteral("ca"),
        CertRequest().name("Trusted Authority").usage("keyCertSign, cRLSign").ca());
    const OutsideSigner issued = makeOutsideSigner(keys.path(), QStringLiteral("issued"),
        CertRequest().name("Issued Signer").serialNo(QByteArray::fromHex("0203")), &authority);
    const QString path =
        person.WriteFile(QStringLiteral("issued.pdf"), corpusPdf(&issued, keys.path()));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(trust(authority.cert));
    const QString text = statusAfterClick(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Signature is VALID, signed by Issued Signer.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The signer's identity is valid.")))
        << text.toStdString();
}

// A trusted signer whose certificate's key usage does not permit signing: not VALID, and the
// dialog says why.
TEST_F(SignatureAttackJourney, ASignerWhoseKeyUsageForbidsSigningIsNamed)
{
    const OutsideSigner encipher = makeOutsideSigner(keys.path(), QStringLiteral("encipher"),
        CertRequest().name("Encipher Only").usage("keyEncipherment"));
    const QString path =
        person.WriteFile(QStringLiteral("encipher.pdf"), corpusPdf(&encipher, keys.path()));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(trust(encipher.cert));
    const QString text = statusAfterClick(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Signature validity is UNKNOWN.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("This signature is invalid because there are errors "
                                             "in the formatting or information contained in this "
                                             "signature.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("identity is valid"))) << text.toStdString();
}

TEST_F(SignatureAttackJourney, AWrappedByteRangeIsAnErrorWithItsReason)
{
    CorpusLayout layout;
    layout.rangeAfterContents = true;
    const QString path = person.WriteFile(
        QStringLiteral("wrapped.pdf"), wrapped(corpusPdf(&signer, keys.path(), layout)));
    ASSERT_TRUE(person.Start({path}));
    const QString text = statusAfterClick(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Error during signature verification.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("where a revision of the file ends")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("VALID"))) << text.toStdString();
}

TEST_F(SignatureAttackJourney, ANoteAddedLaterIsAPermittedChange)
{
    const QString path =
        person.WriteFile(QStringLiteral("noted.pdf"), withNote(corpusPdf(&signer, keys.path())));
    ASSERT_TRUE(person.Start({path}));
    const QString text = statusAfterClick(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Signature validity is UNKNOWN.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("has not been altered; however, there have been "
                                             "subsequent changes")))
        << text.toStdString();
}

TEST_F(SignatureAttackJourney, CommentingOnASignedDocumentKeepsItsSignatureSound)
{
    const QByteArray signedBytes = corpusPdf(&signer, keys.path());
    const QString path = person.WriteFile(QStringLiteral("contract.pdf"), signedBytes);
    ASSERT_TRUE(person.Start({path}));
    if (!person.IsShown(QStringLiteral("Note")))
        ASSERT_TRUE(person.Click(QStringLiteral("Comment")));
    ASSERT_TRUE(person.Click(QStringLiteral("Note")));
    ASSERT_TRUE(person.ClickPage(0, 400, 730));
    person.Settle();
    person.Key(Qt::Key_Escape);
    person.Key(Qt::Key_S, Qt::ControlModifier);
    QByteArray saved;
    ASSERT_TRUE(person.WaitUntil([&] {
        QFile file(path);
        saved = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return saved.size() > signedBytes.size();
    }));
    person.Settle();
    EXPECT_TRUE(saved.startsWith(signedBytes)) << "appended as an update";
    EXPECT_TRUE(saved.contains("/Subtype /Text") || saved.contains("/Subtype/Text"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    QProcess pdfsig;
    pdfsig.start(QStringLiteral("pdfsig"), {path});
    pdfsig.waitForFinished(30000);
    const QString answer = QString::fromUtf8(pdfsig.readAllStandardOutput());
    EXPECT_TRUE(answer.contains(QStringLiteral("Signature Validation: Signature is Valid.")))
        << answer.toStdString();

    // In the program: state 5 after a click on the field.
    if (person.IsShown(QStringLiteral("Hand")))
        ASSERT_TRUE(person.Click(QStringLiteral("Hand")));
    const QString text = statusAfterClick(path);
    EXPECT_TRUE(text.contains(QStringLiteral("has not been altered; however, there have been "
                                             "subsequent changes")))
        << text.toStdString();
}

TEST_F(SignatureAttackJourney,
    ATrailerNamingASecondCatalogAfterAFormFillingCertificationIsAnAlteration)
{
    ASSERT_TRUE(startWithContract(QStringLiteral("trailer-only"), 2));
    QString properties;
    const QString text =
        statusAfterClick(QStringLiteral("trailer-only"), kFieldX, kFieldY, &properties);
    EXPECT_TRUE(text.contains(QStringLiteral("Signature is INVALID."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "The document has been altered or corrupted since the Signature was applied.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("has not been modified"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("VALID,"))) << text.toStdString();
    EXPECT_TRUE(properties.contains(QStringLiteral("altered or corrupted")))
        << properties.toStdString();
    EXPECT_FALSE(properties.contains(QStringLiteral("has not been modified")))
        << properties.toStdString();
}

TEST_F(SignatureAttackJourney, ACoverHiddenAfterAFormFillingCertificationIsAnAlteration)
{
    ASSERT_TRUE(startWithContract(QStringLiteral("cover-hidden"), 2));
    const QString text = statusAfterClick(QStringLiteral("cover-hidden"), kFieldX, kFieldY);
    EXPECT_TRUE(text.contains(QStringLiteral("Signature is INVALID."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("altered or corrupted"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("subsequent changes"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("has not been modified"))) << text.toStdString();
}

TEST_F(SignatureAttackJourney, ACountersignatureAfterAFormFillingCertificationIsASubsequentChange)
{
    ASSERT_TRUE(startWithContract(QStringLiteral("countersigned"), 2));
    const QString text = statusAfterClick(QStringLiteral("countersigned"), kFieldX, kFieldY);
    EXPECT_TRUE(text.contains(QStringLiteral("Signature validity is UNKNOWN.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The revision of the document that was covered by "
                                             "this signature has not been altered; however, "
                                             "there have been subsequent changes to the "
                                             "document.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("INVALID"))) << text.toStdString();
}

}  // namespace
