// Certificate security: the recipients rebuilt from enveloped-data entries, documents encrypted
// for a certificate opened through the public-key handler, and their security read back.
#include "cert_pdf.h"

#include "pdfcore/object.h"
#include "pdfcore/save.h"
#include "pdfcore/security.h"
#include "pdfcore/textpage.h"
#include "security/protect/protect_crypt.h"
#include "security/protect/protect_policy.h"
#include "security/protect/protect_recipients.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "program_fixture.h"

namespace {

using qx::platform::Certificate;
using qx::test::CertPdf;
using qx::test::Envelope;
using qx::test::EnvelopeContent;
using qx::test::TestId;

// The identity is made at the first call and then shared by the tests in this process. This saves
// repeated RSA key generation and keeps the certificate equal wherever it is compared.
const TestId& Ann()
{
    static const TestId id = qx::test::MakeTestId(QStringLiteral("Ann Lee"));
    return id;
}
const TestId& Bob()
{
    static const TestId id = qx::test::MakeTestId(QStringLiteral("Bob Roe"));
    return id;
}
// The outsider: either her key is missing from the keys offered, or hers is the one key offered
// for a file addressed to someone else.
const TestId& Eve()
{
    static const TestId id = qx::test::MakeTestId(QStringLiteral("Eve Stranger"));
    return id;
}

// Turns test identities into the certificate and key pairs that the recipient import and
// OpenEnvelope take, in the same order.
std::vector<CPDE_ProtectorUserKey> keysOf(const std::vector<TestId>& ids)
{
    std::vector<CPDE_ProtectorUserKey> keys;
    for (const TestId& id : ids)
        keys.push_back({id.cert, id.key});
    return keys;
}

// The PDF core opens public-key documents with the keys given, for one test.
class ScopedKeys {
public:
    // The keys are converted once and captured by value, so the opener does not depend on `ids`
    // after the constructor returns.
    explicit ScopedKeys(std::vector<TestId> ids)
    {
        const auto keys = keysOf(ids);
        qx::pdfcore::setEnvelopeOpener([keys](const QByteArray& e) -> std::optional<QByteArray> {
            // Returns the content of the first envelope result. With no result the loop body never
            // runs, and the core is told that the entry could not be opened.
            for (const CPDE_ProtectorOpenedEnvelope& o : OpenEnvelope(e, keys))
                return o.content;
            return std::nullopt;
        });
    }
    // Installs an empty opener rather than the previous one, so these objects must not be nested:
    // the end of an inner one would leave the outer one without keys.
    ~ScopedKeys() { qx::pdfcore::setEnvelopeOpener({}); }
};

// Checks how the four bytes after the seed become a signed permission. All ones is read as -4, yet
// FFFFF0C1 stays -3903 with its lowest bit set, so the low bits are not simply cleared for every
// word. 00000004 pins the byte order: read low byte first it would be 67108864.
TEST(CertificateRecipients, PermissionWordOfTheEnvelope)
{
    struct Case {
        QByteArray bytes;
        int32_t permission;
    };
    const Case cases[] = {
        {QByteArray::fromHex("FFFFFFFF"), -4},
        {QByteArray::fromHex("FFFFF0C1"), -3903},
        {QByteArray::fromHex("00000004"), 4},
    };
    for (const Case& c : cases) {
        CPDE_ProtectorRecipients recipients;
        recipients.ImportFromEnvelope(
            Envelope(QByteArray(20, 's') + c.bytes, {Ann()}), keysOf({Ann()}));
        // Must come before the permission check, because a certificate that is not in the store
        // also reports -4 and the first case would then pass with nothing imported.
        ASSERT_TRUE(recipients.ContainsCertificate(Ann().cert)) << c.bytes.toHex().data();
        EXPECT_EQ(recipients.GetPermission(Ann().cert), c.permission) << c.bytes.toHex().data();
    }
}

TEST(CertificateRecipients, WhoIsAddedFromEnvelopes)
{
    // A certificate added twice stays one copy, back at -4.
    CPDE_ProtectorRecipients r;
    ASSERT_NE(r.AddRecipient(Ann().cert), nullptr);
    // A value other than the default, so that the -4 expected below shows that adding the
    // certificate again resets its permission.
    r.SetPermission(Ann().cert, -3903);
    // Parsing the DER again gives a separate object with the same bytes, so the duplicate has to
    // be recognised by content.
    r.AddRecipient(Certificate::fromDer(Ann().cert.der()));
    std::vector<Certificate> certs;
    r.GetCertificates(certs);
    EXPECT_EQ(certs.size(), 1u);
    EXPECT_EQ(r.GetPermission(Ann().cert), -4);
    EXPECT_EQ(r.GetPermission(Bob().cert), -4);  // not in the store

    // Two of the user's certificates in one entry, and in two entries of their own.
    CPDE_ProtectorRecipients both;
    // The envelope names three people but keys are given for two. Import lists those whose keys
    // open the entry, so Eve stays out although the message is addressed to her as well.
    both.ImportFromEnvelope(
        Envelope(EnvelopeContent(QByteArray(20, 'a'), 0xFFFFF0C1u), {Ann(), Eve(), Bob()}),
        keysOf({Ann(), Bob()}));
    // `certs` still holds one certificate from above. A count of two shows that GetCertificates
    // replaces the contents of the list instead of adding to them.
    both.GetCertificates(certs);
    ASSERT_EQ(certs.size(), 2u);
    EXPECT_EQ(both.GetPermission(Ann().cert), -3903);
    EXPECT_EQ(both.GetPermission(Bob().cert), -3903);
    EXPECT_FALSE(both.ContainsCertificate(Eve().cert));
    CPDE_ProtectorRecipients twoEntries;
    // Both keys are offered for both entries, but each entry opens for one of them. The second
    // import must therefore set Bob's permission without touching Ann's.
    twoEntries.ImportFromEnvelope(
        Envelope(EnvelopeContent(QByteArray(20, 'a'), 0xFFFFFFFCu), {Ann()}),
        keysOf({Ann(), Bob()}));
    twoEntries.ImportFromEnvelope(
        Envelope(EnvelopeContent(QByteArray(20, 'a'), 0xFFFFF0C1u), {Bob()}),
        keysOf({Ann(), Bob()}));
    EXPECT_EQ(twoEntries.GetPermission(Ann().cert), -4);
    EXPECT_EQ(twoEntries.GetPermission(Bob().cert), -3903);

    // Entries the user's keys do not open, contents too short for a permission word, and bytes
    // that are no message add nobody.
    CPDE_ProtectorRecipients none;
    none.ImportFromEnvelope(
        Envelope(EnvelopeContent(QByteArray(20, 'a'), 0), {Eve()}), keysOf({Ann()}));
    // 20 seed bytes and 3 more are one short of the 24 that a permission word needs. Ann's key
    // does open this envelope, so it is the length that rules it out.
    none.ImportFromEnvelope(Envelope(QByteArray(23, 'x'), {Ann()}), keysOf({Ann()}));
    none.ImportFromEnvelope(QByteArray::fromHex("3003020100"), keysOf({Ann()}));
    none.ImportFromEnvelope(QByteArray(), keysOf({Ann()}));
    none.GetCertificates(certs);
    EXPECT_TRUE(certs.empty());
}

// Takes a store through its serialised form and back, with the openssl program as an independent
// reader in between, then looks up certificates by a digest of their issuer.
TEST(CertificateRecipients, SerialisedStoreAndIssuerHash)
{
    CPDE_ProtectorRecipients r;
    EXPECT_TRUE(r.SerializeStore().isEmpty());  // never opened
    r.AddRecipient(Ann().cert);
    r.AddRecipient(Bob().cert);
    // Set to something other than -4 so that the loaded store can show that the permission was
    // left behind.
    r.SetPermission(Bob().cert, 4);
    const QByteArray bundle = r.SerializeStore();
    ASSERT_FALSE(bundle.isEmpty());
    // A DER PKCS#7 bundle: openssl reads its certificates.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bundle.p7b"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bundle);
    // Closing flushes the bundle to disk before another process reads it.
    out.close();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        {QStringLiteral("pkcs7"), QStringLiteral("-inform"), QStringLiteral("DER"),
            QStringLiteral("-in"), file, QStringLiteral("-print_certs"), QStringLiteral("-noout")});
    // This also fails when the program cannot be started, so the test needs openssl on the path.
    ASSERT_TRUE(openssl.waitForFinished(30000));
    const QString printed = QString::fromUtf8(openssl.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Ann Lee"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Bob Roe"))) << printed.toStdString();

    CPDE_ProtectorRecipients loaded;
    loaded.LoadFromSerializedStore(bundle);
    loaded.LoadFromSerializedStore(bundle);  // nothing twice
    std::vector<Certificate> certs;
    loaded.GetCertificates(certs);
    ASSERT_EQ(certs.size(), 2u);
    // The check relies on the certificates coming back with Ann first, as she was added first.
    EXPECT_EQ(certs[0], Ann().cert);
    EXPECT_EQ(loaded.GetPermission(Bob().cert), -4);  // permissions are not in the bundle
    // Bytes that cannot be read as a bundle leave the store as it was, still with two
    // certificates.
    loaded.LoadFromSerializedStore("not a bundle");
    loaded.GetCertificates(certs);
    EXPECT_EQ(certs.size(), 2u);

    // The certificates are self-signed, so the issuer is the holder's own name and Bob's digest
    // differs from Ann's.
    const QString hash = DigestText(Bob().cert.issuerDer());
    ASSERT_NE(loaded.FindByIssuerHash(hash), nullptr);
    EXPECT_EQ(*loaded.FindByIssuerHash(hash), Bob().cert);
    // The digest has to match in full: with its last character cut off it finds nothing.
    EXPECT_EQ(loaded.FindByIssuerHash(hash.left(hash.size() - 1)), nullptr);
    loaded.RemoveAll();
    loaded.GetCertificates(certs);
    EXPECT_TRUE(certs.empty());
}

QString pageText(const qx::pdfcore::Document& doc)
{
    return qx::pdfcore::TextPage::load(doc, 0).text();
}

// Opens documents of each crypt filter method with Bob's key alone. The page text shows that
// streams are decrypted and the /Info title that strings are, since the two are encrypted under
// different object numbers.
TEST(PublicKeySecurity, OpensForAKeyOfTheUserAndDecrypts)
{
    struct Case {
        QByteArray cfm;
        bool encryptMetadata;
        qx::pdfcore::Cipher cipher;
        int keyBytes;
    };
    const Case cases[] = {
        {"AESV2", true, qx::pdfcore::Cipher::Aes, 16},
        {"AESV2", false, qx::pdfcore::Cipher::Aes, 16},
        {"V2", true, qx::pdfcore::Cipher::Rc4, 16},
        {"AESV3", true, qx::pdfcore::Cipher::Aes, 32},
    };
    ScopedKeys keys({Bob()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfm.toStdString());
        CertPdf pdf;
        pdf.cfm = c.cfm;
        pdf.encryptMetadata = c.encryptMetadata;
        // Ann's entry comes first and cannot be opened here, so the handler has to go on to the
        // second. Both carry the same seed but different permissions, which lets the check of
        // `info.p` tell whose entry was used: -3903 would be Ann's.
        pdf.recipients = {Envelope(EnvelopeContent(pdf.seed, 0xFFFFF0C1u), {Ann()}),
            Envelope(EnvelopeContent(pdf.seed, 0xFFFFFFFCu), {Bob()})};
        qx::pdfcore::OpenResult r = qx::pdfcore::Document::openMemory(pdf.Bytes());
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_TRUE(pageText(r.document).contains(QStringLiteral("alpha beta gamma delta")));
        EXPECT_EQ(qx::pdfcore::trailer(r.document).getPath("Info/Title").toText(),
            QStringLiteral("Secret title"));
        const qx::pdfcore::CryptInfo info = qx::pdfcore::cryptInfo(r.document);
        EXPECT_TRUE(info.encrypted);
        EXPECT_EQ(info.filter, QByteArray("Adobe.PubSec"));
        EXPECT_EQ(info.cipher, c.cipher);
        EXPECT_EQ(info.keyBytes, c.keyBytes);
        EXPECT_EQ(info.p, -4);  // Bob's entry opened it
        // Certificate security is never written again in the clear by a plain save.
        EXPECT_THROW(qx::pdfcore::saveToMemory(r.document), qx::pdfcore::PdfError);
    }
}

// The envelope ciphers writers use, RC2-CBC (iText's and Acrobat's) among them, for RC4 and AES
// documents alike, one recipient or two.
TEST(PublicKeySecurity, OpensEnvelopesOfEveryContentCipher)
{
    ScopedKeys keys({Bob()});
    // Four envelope ciphers, three document methods and one or two recipients make 24 documents.
    // The envelope cipher protects just the seed and permission, so it is independent of the
    // document's own cipher.
    for (const char* envelopeCipher : {"RC2-CBC", "RC2-40-CBC", "DES-EDE3-CBC", "AES-256-CBC"})
        for (const QByteArray cfm : {QByteArray("V2"), QByteArray("AESV2"), QByteArray("AESV3")})
            for (bool two : {false, true}) {
                SCOPED_TRACE(std::string(envelopeCipher) + " " + cfm.toStdString() +
                    (two ? " two" : " one"));
                CertPdf pdf;
                pdf.cfm = cfm;
                const QByteArray content = EnvelopeContent(pdf.seed, 0xFFFFFFFCu);
                // Two recipients here share a single envelope, unlike the test above, where each
                // has an entry of their own.
                pdf.recipients = {two ? Envelope(content, {Ann(), Bob()}, envelopeCipher)
                                      : Envelope(content, {Bob()}, envelopeCipher)};
                // Envelope returns an empty array when the cipher cannot be fetched. Stopping here
                // keeps that apart from a failure to open the document.
                ASSERT_FALSE(pdf.recipients.front().isEmpty());
                qx::pdfcore::OpenResult r = qx::pdfcore::Document::openMemory(pdf.Bytes());
                ASSERT_TRUE(r.ok()) << r.message.toStdString();
                EXPECT_TRUE(
                    pageText(r.document).contains(QStringLiteral("alpha beta gamma delta")));
            }
}

TEST(PublicKeySecurity, RefusedWithoutAKeyOfTheUser)
{
    CertPdf pdf;
    pdf.recipients = {Envelope(EnvelopeContent(pdf.seed, 0xFFFFFFFCu), {Ann()})};
    // Tried first with no opener installed, which relies on earlier ScopedKeys objects having
    // cleared theirs.
    EXPECT_EQ(qx::pdfcore::Document::openMemory(pdf.Bytes()).status,
        qx::pdfcore::Status::UnsupportedSecurity);
    // Now an opener exists but its key does not fit the entry. The status must be the same as with
    // no opener at all.
    ScopedKeys keys({Eve()});
    EXPECT_EQ(qx::pdfcore::Document::openMemory(pdf.Bytes()).status,
        qx::pdfcore::Status::UnsupportedSecurity);
}

// A file encrypted for someone else's certificate says so, in the core and in the program,
// rather than naming an unsupported security handler.
TEST(PublicKeySecurity, AFileForAnotherCertificateSaysSo)
{
    CertPdf pdf;
    pdf.recipients = {Envelope(EnvelopeContent(pdf.seed, 0xFFFFFFFCu), {Ann()}, "RC2-CBC")};
    {
        // The enclosing block ends the life of this opener, so Eve's keys are gone before the
        // program is started below.
        ScopedKeys keys({Eve()});
        const qx::pdfcore::OpenResult r = qx::pdfcore::Document::openMemory(pdf.Bytes());
        EXPECT_EQ(r.status, qx::pdfcore::Status::UnsupportedSecurity);
        // The status is the same as for a handler that is not supported, so this flag is what lets
        // a caller give the more exact message.
        EXPECT_TRUE(r.forAnotherCertificate);
    }
    qx::test::ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString path = program.Folder() + QStringLiteral("/for-ann.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf.Bytes());
    file.close();
    // Drops prompts recorded during start-up, so that the count and the last text below belong to
    // the attempt to open the file.
    program.Prompter().clear();
    EXPECT_FALSE(program.Open(path));
    // An assertion rather than an expectation, because reading the last prompt makes sense only if
    // there is one.
    ASSERT_GE(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("This document is encrypted for a certificate whose private key you do not "
                       "have: it can be opened only by one of the people it was encrypted for."));
}

// Opens an encrypted file, removes its security and saves it, then has qpdf, mutool and the PDF
// core itself read the result. qpdf and mutool must both be installed.
TEST(PublicKeySecurity, RemovedSecuritySavesAPlainFileThatQpdfChecks)
{
    ScopedKeys keys({Ann()});
    CertPdf pdf;
    pdf.recipients = {Envelope(EnvelopeContent(pdf.seed, 0xFFFFFFFCu), {Ann()})};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cert.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf.Bytes());
    f.close();
    qx::pdfcore::OpenResult r = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // An explicit request for no encryption is what lets this save go through, where a plain save
    // of such a document throws. It has to be set before the save.
    qx::pdfcore::PendingSecurity none;
    none.encryption = qx::pdfcore::Encryption::None;
    qx::pdfcore::setPendingSecurity(r.document, none);
    const QString out = dir.filePath(QStringLiteral("plain.pdf"));
    qx::pdfcore::saveToFile(r.document, out);
    // The document still open in memory must report the change as well, not just the file written.
    EXPECT_FALSE(qx::pdfcore::cryptInfo(r.document).encrypted);
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    // qpdf exits with 0 when it finds neither errors nor warnings, so a file with mere warnings
    // fails here too.
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"),
        {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"), out});
    ASSERT_TRUE(mutool.waitForFinished(60000));
    EXPECT_TRUE(mutool.readAllStandardOutput().contains("alpha beta gamma delta"));
    qx::pdfcore::OpenResult again = qx::pdfcore::Document::open(out);
    ASSERT_TRUE(again.ok());
    // The page text above covers streams. The title covers strings, which would come back as
    // scrambled bytes if they had been copied without decryption.
    EXPECT_EQ(qx::pdfcore::trailer(again.document).getPath("Info/Title").toText(),
        QStringLiteral("Secret title"));
}

// The engine's certificate branch, with the user's keys in the "My" store folder.
class CertificateReadBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is saved before the variable is pointed at the temporary folder, and both
        // happen before Ann is added to the store, so that her key goes there and not into the
        // real user's data.
        m_old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        // Only Ann is added. Bob can therefore be named in an envelope without having a key in
        // this store, and the test below depends on that.
        ASSERT_FALSE(qx::platform::addToUserStore(QStringLiteral("My"), Ann().cert, Ann().key,
            QStringLiteral("ann"), qx::platform::AddMode::AddNew)
                         .isEmpty());
    }
    // A variable that was not set before comes back as empty, which the XDG base directory rules
    // treat as not set.
    void TearDown() override { qputenv("XDG_DATA_HOME", m_old); }

    // Opens the document with Ann's key and has the engine fill a policy from it. A fatal gtest
    // assertion cannot be used in a function that returns a value, so a failed open is recorded
    // and the untouched policy is returned.
    std::unique_ptr<CPDE_ProtectorCertPolicy> readBack(const CertPdf& pdf)
    {
        ScopedKeys keys({Ann()});
        qx::pdfcore::OpenResult r = qx::pdfcore::Document::openMemory(pdf.Bytes());
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        auto policy = std::make_unique<CPDE_ProtectorCertPolicy>(nullptr);
        if (!r.ok())
            return policy;
        // Whether only attachments are encrypted is taken from the core and put into the policy
        // before the engine reads the rest into it.
        policy->attachmentsOnly = qx::pdfcore::cryptInfo(r.document).attachmentsOnly;
        CPSL_Crypt(nullptr, m_dir.path()).ReadCertificateSecurity(r.document, policy.get());
        // Kept in the fixture because the document is gone once this function returns.
        m_info = qx::pdfcore::cryptInfo(r.document);
        return policy;
    }

    // Each test gets a new fixture object and so an empty folder, which is removed after TearDown
    // has restored the variable.
    QTemporaryDir m_dir;
    QByteArray m_old;
    qx::pdfcore::CryptInfo m_info;
};

// Checks the scope read back for each layout: 0 when everything is encrypted or just the strings
// are exempt, 1 when metadata is left out, and 2 when only embedded files are encrypted.
TEST_F(CertificateReadBack, ScopeAndRecipientsFromTheCryptFilters)
{
    struct Case {
        const char* layout;
        QByteArray cfm;
        bool encryptMetadata;
        int scope;
    };
    const Case cases[] = {
        {"s5", "AESV2", true, 0},
        {"s5", "AESV2", false, 1},
        {"s5-identity-strings", "AESV3", true, 0},
        {"efopen", "AESV2", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        CertPdf pdf;
        pdf.layout = QString::fromLatin1(c.layout);
        pdf.cfm = c.cfm;
        pdf.encryptMetadata = c.encryptMetadata;
        pdf.recipients = {Envelope(EnvelopeContent(pdf.seed, 0xFFFFF0C1u), {Ann(), Bob()})};
        const auto policy = readBack(pdf);
        EXPECT_EQ(policy->scope, c.scope);
        // Bob is addressed by the same envelope as Ann, but with no key of his in the store he is
        // not listed, whatever the scope.
        EXPECT_FALSE(policy->GetRecipients().ContainsCertificate(Bob().cert));
        if (c.scope != 2) {
            EXPECT_TRUE(policy->GetRecipients().ContainsCertificate(Ann().cert));
            EXPECT_EQ(policy->GetRecipients().GetPermission(Ann().cert), -3903);
        } else {
            // The recipients of the embedded-file filter are not read back.
            EXPECT_TRUE(m_info.attachmentsOnly);
            // AESV2 reports AES with a 16-byte key here as well, although this filter is named by
            // /EFF and not by the stream or string entries.
            EXPECT_EQ(m_info.attachmentCipher, qx::pdfcore::Cipher::Aes);
            EXPECT_EQ(m_info.attachmentKeyBytes, 16);
        }
    }
}

}  // namespace
