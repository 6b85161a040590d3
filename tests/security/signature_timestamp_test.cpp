// Document timestamps as the time before which a later revocation does not count, on files that
// pyHanko signs, timestamps and gives revocation data at test time (pyhanko_timestamps.py), each
// verdict compared with pyHanko's own in the same run.
#include "attack_corpus.h"
#include "pyhanko.h"
#include "qx_test_app.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/cert_store.h"
#include "security/signature/sig_prop_dlg.h"
#include "security/signature/sig_value.h"
#include "security/signature/signature_handler.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using namespace qx::security::test;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size();
}

// What ours finds of the signature "Sig1" and the document timestamp "Stamp" of one file.
struct Found {
    int signatureState = -1;
    bool revoked = false;
    bool signatureTrusted = false;
    QDateTime cutOff;  // the document timestamp's time the signature was judged at
    int stampState = -1;
    bool stampTrusted = false;
    QStringList stampNotes;
};

Found judge(const QByteArray& pdf, ISG_SignatureModule* module)
{
    Found found;
    qx::pdfcore::OpenResult opened = Document::openMemory(pdf);
    if (!opened.ok())
        return found;
    for (const Object& field : signedFields(opened.document)) {
        CSG_SignatureV value(field, nullptr);
        const int state = value.Verify(module);
        const CSG_PKIVerifyResult* result = value.GetVerifyResult();
        const SG_ResultFacts facts = SG_ResultFacts::Of(&value, nullptr);
        if (field.get("T").toText() == QLatin1String("Stamp")) {
            found.stampState = state;
            found.stampTrusted = result && result->AreCertificatesTrusted();
            found.stampNotes = facts.notes;
        } else {
            found.signatureState = state;
            found.revoked = result && result->m_revocation.revoked;
            found.signatureTrusted = result && result->AreCertificatesTrusted();
            if (result)
                found.cutOff = result->m_documentTimestampTime;
        }
    }
    opened.document.close();
    return found;
}

// The root pyHanko's files chain to, trusted by the user for the test's length.
class TrustedRoot {
public:
    explicit TrustedRoot(const QByteArray& pem)
        : m_path(qx::platform::userStoreFolder(QStringLiteral("TrustedPeople")) +
              QStringLiteral("/stamp-test-root.pem"))
    {
        m_ok = writeAll(m_path, pem);
    }
    ~TrustedRoot() { QFile::remove(m_path); }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
};

// A signature three hours old under a document timestamp two hours old by a trusted authority,
// one of a root nobody trusts, or one the trusted root certified for e-mail only; then a /DSS
// whose CRL or OCSP response says the signer was revoked before the timestamp or after it (or
// none). The timestamp is trusted only from the first authority, as pyHanko finds; with it a
// revocation after its time does not count (the signature stays valid, as pyHanko's long-term
// validation finds it at the timestamp's time; pyHanko leaves an OCSP response that says
// "revoked later" undecided), and one before it does. A timestamp not trusted is no cut-off:
// the signer then reads revoked whenever pyHanko finds it revoked now. A changed byte of the
// signed revision makes the timestamp invalid, in ours and in pyHanko.
TEST(DocumentTimestamps, ATrustedTimestampIsTheTimeBeforeWhichRevocationCounts)
{
    qx::test::ensureApp();
    const QString python = pyhankoPython();
    if (python.isEmpty())
        GTEST_SKIP() << "pyHanko is not installed (scripts/setup.sh installs it, or set "
                        "QX_PYHANKO to its virtual environment)";
    QTemporaryDir folder;
    const QString script = QStringLiteral(QX_SECURITY_TESTS_DIR "/pyhanko_timestamps.py");
    const std::map<QString, QString> verdicts = runPyhankoScript(python, script, {folder.path()});
    ASSERT_EQ(verdicts.size(), 15u);
    const TrustedRoot root(readAll(folder.filePath(QStringLiteral("root.pem"))));
    ASSERT_TRUE(root.ok());
    VerifyingModule module;
    int cutOffs = 0;
    for (const auto& [name, verdict] : verdicts) {
        SCOPED_TRACE(name.toStdString() + " (pyHanko: " + verdict.toStdString() + ")");
        const QStringList words = verdict.split(u' ');
        ASSERT_EQ(words.size(), 3);
        const bool pyhankoTrustsStamp = words[0] == QLatin1String("1");
        const bool pyhankoRevoked =
            (pyhankoTrustsStamp ? words[1] : words[2]) == QLatin1String("revoked");
        const QByteArray pdf = readAll(folder.filePath(name + QStringLiteral(".pdf")));
        ASSERT_FALSE(pdf.isEmpty());
        const Found ours = judge(pdf, &module);
        EXPECT_TRUE(ours.stampState == kSigStateValid || ours.stampState == kSigStateValidChanged)
            << ours.stampState;
        EXPECT_EQ(ours.stampTrusted, pyhankoTrustsStamp);
        EXPECT_EQ(ours.revoked, pyhankoRevoked);
        EXPECT_EQ(ours.signatureTrusted, !pyhankoRevoked);
        EXPECT_TRUE(
            ours.signatureState == kSigStateValid || ours.signatureState == kSigStateValidChanged)
            << ours.signatureState;
        // The cut-off is the trusted timestamp's time, two hours ago.
        EXPECT_EQ(ours.cutOff.isValid(), pyhankoTrustsStamp);
        if (ours.cutOff.isValid()) {
            ++cutOffs;
            EXPECT_LT(
                std::abs(ours.cutOff.secsTo(QDateTime::currentDateTimeUtc().addSecs(-7200))), 600);
        }
        // Its properties say why a timestamp is not trusted.
        const QString why = name.contains(QLatin1String("untrusted"))
            ? QStringLiteral("Stranger TSA")
            : name.contains(QLatin1String("nousage")) ? QStringLiteral("Mail TSA")
                                                      : QString();
        EXPECT_EQ(ours.stampNotes.join(u'\n').contains(QLatin1String("time")), !why.isEmpty())
            << ours.stampNotes.join(u'\n').toStdString();
        if (!why.isEmpty())
            EXPECT_TRUE(ours.stampNotes.join(u'\n').contains(why))
                << ours.stampNotes.join(u'\n').toStdString();
    }
    EXPECT_EQ(cutOffs, 5);

    // Tampered: a byte of the signed revision changed under the trusted timestamp.
    QByteArray tampered = readAll(folder.filePath(QStringLiteral("stamp-good-after-crl.pdf")));
    const qsizetype at = tampered.indexOf("Stamped letter");
    ASSERT_GT(at, 0);
    tampered[at] = 'X';
    const QString path = folder.filePath(QStringLiteral("tampered.pdf"));
    ASSERT_TRUE(writeAll(path, tampered));
    const Found ours = judge(tampered, &module);
    EXPECT_EQ(ours.stampState, kSigStateInvalid);
    EXPECT_EQ(ours.signatureState, kSigStateInvalid);
    EXPECT_FALSE(ours.cutOff.isValid());
    const std::map<QString, QString> pyhanko =
        runPyhankoScript(python, script, {QStringLiteral("--judge"), path});
    ASSERT_EQ(pyhanko.count(QStringLiteral("tampered")), 1u);
    EXPECT_TRUE(pyhanko.at(QStringLiteral("tampered")).startsWith(u'0'))
        << pyhanko.at(QStringLiteral("tampered")).toStdString();
}

}  // namespace
