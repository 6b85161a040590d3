// Crafted signed files opened in the running program: a click on the signature field shows the
// status dialog, whose text a person reads: a gap wider than the signature value and a wrapped
// byte range are errors with their reason, a note added later is a permitted change. A person
// who comments on a signed document and saves it keeps a signature that verifies, here and in
// pdfsig.
#include "attack_corpus.h"
#include "journey.h"
#include "program_fixture.h"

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

    // The status dialog's text after a click on the signature field of the file.
    QString statusAfterClick(const QString& path)
    {
        if (!person.IsShown(QStringLiteral("Hand")))
            person.Settle();
        QString text;
        person.WhenDialogShown([&](QWidget* dialog) {
            text = person.VisibleTexts(dialog).join(u'\n');
            EXPECT_TRUE(text.contains(QStringLiteral("Signature Properties...")));
            EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("Cancel"))));
        });
        EXPECT_TRUE(person.ClickPage(0, 172, 630)) << path.toStdString();
        person.Settle();
        return text;
    }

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

}  // namespace
