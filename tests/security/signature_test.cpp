// The signature building blocks on their own: the certificate store and its texts, and the
// detached-signature verifier on PDFs signed here over their /ByteRange.
#include "qx_test_app.h"
#include "signed_pdf.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "security/signature/cert_store.h"
#include "security/signature/signature_handler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace qx::security::test;
using qx::pdfcore::Object;

// The key is made on the first call and kept for the whole run, because generating RSA keys is
// slow. Certificates made with it share one public key, so the tests tell them apart by serial
// number and name.
const PrivateKey& testKey()
{
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    return key;
}

// The user's data folder in a temporary folder for each test.
class SignatureStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The old value is saved before the variable is changed. The redirect has to be in place
        // before a test opens a certificate store, so that the store folders are looked up in the
        // temporary folder and not among the user's own.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    }
    // A variable that was not set comes back as an empty one, which the XDG rules treat the same
    // way.
    void TearDown() override { qputenv("XDG_DATA_HOME", m_oldDataHome); }

    // The certificate with a KeyFile property naming a PKCS#12 file of it without password.
    Certificate withKeyFile(const Certificate& cert)
    {
        // The counter gives each key file its own name, so one test can hold several certificates
        // with key files at once.
        const QString path = m_dir.filePath(QStringLiteral("id%1.p12").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qx::platform::exportPkcs12(cert, testKey(), QString()));
        // Closed here so that the whole file is on disk before the store reads it through the
        // property.
        file.close();
        // The property goes on a copy. The certificate passed in stays without a key, and the
        // tests use both forms side by side.
        Certificate out = cert;
        out.setProperty(
            QString::fromLatin1(qx::platform::kCertPropKeyFile), QFile::encodeName(path));
        return out;
    }

    // The folder and everything below it is removed when the fixture goes, so nothing added to a
    // store reaches the next test.
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    int m_files = 0;
};

TEST_F(SignatureStoreTest, KeyUsageDecidesWhetherAKeyedCertificateCanSign)
{
    CSG_CertStore store;
    const struct {
        QByteArray usage;
        BOOL canSign;
    } cases[] = {
        {{}, 1},
        {"digitalSignature", 1},
        {"digitalSignature,keyEncipherment", 1},
        {"keyEncipherment", 0},
        {"dataEncipherment", 0},
    };
    for (const auto& c : cases) {
        CertRequest request;
        request.keyUsage = c.usage;
        const Certificate cert = makeCertificate(testKey(), request);
        ASSERT_FALSE(cert.isNull()) << c.usage.constData();
        // CanSign looks at the certificate alone. HasUsablePrivateKey also asks for a key that can
        // be loaded, so the two agree here only because withKeyFile supplies one.
        EXPECT_EQ(CSG_CertStore::CanSign(cert), c.canSign) << c.usage.constData();
        EXPECT_EQ(store.HasUsablePrivateKey(withKeyFile(cert)), c.canSign) << c.usage.constData();
        // Without a key the certificate never signs.
        EXPECT_EQ(store.HasUsablePrivateKey(cert), 0) << c.usage.constData();
    }
    // A key file of another key does not count.
    const Certificate other = makeCertificate(PrivateKey::generateRsa(1024), {});
    // The key file itself is readable and holds testKey(), but this certificate was made for
    // another key pair. The property alone must not be taken as proof of a usable key.
    Certificate borrowed = other;
    borrowed.setProperty(QString::fromLatin1(qx::platform::kCertPropKeyFile),
        withKeyFile(makeCertificate(testKey(), {}))
            .property(QString::fromLatin1(qx::platform::kCertPropKeyFile)));
    EXPECT_EQ(store.HasUsablePrivateKey(borrowed), 0);
}

TEST_F(SignatureStoreTest, AddingReplacesAndCountsOnlyNewCertificates)
{
    CSG_CertStore store;
    const Certificate cert = makeCertificate(testKey(), {});
    // A store that was not opened refuses certificates with null instead of opening itself. Code
    // that builds a store has to call Open() first, as the later tests do for the store inside a
    // result.
    EXPECT_EQ(store.AddCertificate(cert), nullptr);  // not open
    EXPECT_EQ(store.First(), nullptr);
    ASSERT_EQ(store.Open(), 1);
    // Only the first Open() answers 1; a second call on the open store answers 0.
    EXPECT_EQ(store.Open(), 0);

    EXPECT_NE(store.AddCertificate(cert), nullptr);
    // The same certificate with one more property. The store treats it as the one it already has,
    // so properties play no part in telling certificates apart.
    Certificate again = cert;
    again.setProperty(QStringLiteral("Note"), "second");
    const CSG_Certificate* copy = store.AddCertificate(again);
    ASSERT_NE(copy, nullptr);
    // The returned copy carries the new property, so the second call replaced the stored entry and
    // did not just find the old one.
    EXPECT_EQ(copy->property(QStringLiteral("Note")), QByteArray("second"));
    EXPECT_EQ(store.Count(), 1);
    // Two successful adds but an added count of 1, because replacing does not count as adding.
    EXPECT_EQ(store.GetAddedCount(), 1);

    CertRequest second;
    // Another serial number is enough to make a different certificate, even with the same key and
    // name.
    second.serial = QByteArray::fromHex("03");
    const Certificate other = makeCertificate(testKey(), second);
    store.AddCertificate(other);
    EXPECT_EQ(store.GetAddedCount(), 2);
    ASSERT_NE(store.FindCertificate(other), nullptr);
    // Compared by value, as the store hands out a pointer to its own copy and not to the
    // certificate passed in.
    EXPECT_EQ(*store.FindCertificate(other), other);
    EXPECT_EQ(
        store.FindCertificate(makeCertificate(testKey(), CertRequest().serialNo("\x09"))), nullptr);
    const CSG_Certificate* first = store.First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, cert);
    // The walk follows the order of adding and ends with null after the last certificate.
    // Replacing the first one did not move it behind the second.
    ASSERT_NE(store.Next(first), nullptr);
    EXPECT_EQ(*store.Next(first), other);
    EXPECT_EQ(store.Next(store.Next(first)), nullptr);
}

TEST_F(SignatureStoreTest, SigningCertificatesComeFromMyWithUsableKeys)
{
    CSG_CertStore empty;
    // The fixture's data folder is still empty at this point, so the load finds nothing and
    // answers 0; a missing store is not an error.
    empty.Open();
    // No personal certificates and no digital-ID store.
    EXPECT_EQ(empty.LoadSigningCertificates(1), 0);
    EXPECT_EQ(empty.Count(), 0);

    // One signing ID and one encipherment-only ID in "My", and a certificate without key.
    const Certificate signer = makeCertificate(testKey(), {});
    const Certificate cipher =
        makeCertificate(testKey(), CertRequest().usage("keyEncipherment").serialNo("\x05"));
    // addToUserStore answers with an empty value on failure, so each setup step is checked before
    // the loads below rely on it.
    ASSERT_FALSE(qx::platform::addToUserStore(QStringLiteral("My"), signer, testKey(),
        QStringLiteral("signer"), qx::platform::AddMode::AddNew)
                     .isEmpty());
    ASSERT_FALSE(qx::platform::addToUserStore(QStringLiteral("My"), cipher, testKey(),
        QStringLiteral("cipher"), qx::platform::AddMode::AddNew)
                     .isEmpty());

    CSG_CertStore mine;
    mine.Open();
    // Two IDs are in "My", but only one of them may sign. The encipherment ID is left out by its
    // key usage although it has a key.
    EXPECT_EQ(mine.LoadSigningCertificates(1), 1);
    EXPECT_NE(mine.FindCertificate(signer), nullptr);
    EXPECT_EQ(mine.FindCertificate(cipher), nullptr);
    // Loading again replaces: the count of the load grows, the added count does not.
    EXPECT_EQ(mine.LoadFromSystemStores({QStringLiteral("My")}, 1), 1);
    EXPECT_EQ(mine.GetAddedCount(), 1);

    CSG_CertStore all;
    all.Open();
    // The second argument decides on the filter: 0 takes both certificates of "My", where 1 took
    // just the signing one. The store name that does not exist adds nothing and does not stop the
    // load of the next name.
    EXPECT_EQ(all.LoadFromSystemStores({QStringLiteral("Missing"), QStringLiteral("My")}, 0), 2);
    // Asked without a store of its own, and still finds the encipherment ID that was added to
    // "My". Being known therefore does not depend on being able to sign.
    EXPECT_EQ(IsCertificateKnown(nullptr, cipher), 1);
    EXPECT_EQ(
        IsCertificateKnown(nullptr, makeCertificate(testKey(), CertRequest().serialNo("\x07"))), 0);
}

TEST_F(SignatureStoreTest, DisplayTexts)
{
    // Validity is given in seconds from now: this one ended a second ago, the next one starts in
    // an hour. Both count as outside, so the check covers the start as well as the end.
    const Certificate expired = makeCertificate(testKey(), CertRequest().validity(-7200, -1));
    const Certificate future = makeCertificate(testKey(), CertRequest().validity(3600, 7200));
    const Certificate current = makeCertificate(testKey(), {});
    EXPECT_EQ(IsOutsideValidity(expired), 1);
    EXPECT_EQ(IsOutsideValidity(future), 1);
    EXPECT_EQ(IsOutsideValidity(current), 0);

    const Certificate mailed = makeCertificate(testKey(), CertRequest().mail("ann@example.org"));
    // The second argument asks for the mail address in angle brackets. A certificate without an
    // address gives the plain name for either value, with no empty brackets.
    EXPECT_EQ(GetCertificateDisplayName(mailed, 1), QStringLiteral("Ann Lee<ann@example.org>"));
    EXPECT_EQ(GetCertificateDisplayName(mailed, 0), QStringLiteral("Ann Lee"));
    EXPECT_EQ(GetCertificateDisplayName(current, 1), QStringLiteral("Ann Lee"));

    EXPECT_EQ(GetCertificateSubjectText(current), QStringLiteral("O=Example, CN=Ann Lee"));
    const Certificate commas =
        makeCertificate(testKey(), CertRequest().name(QStringLiteral("Lee, Ann")));
    // A value containing a comma is put in quotes, because the comma also separates the parts of
    // the subject.
    EXPECT_EQ(GetCertificateSubjectText(commas), QStringLiteral("O=Example, CN=\"Lee, Ann\""));

    // Serial 01 02 03 04 05: least significant byte first, Base64 with padding.
    const Certificate serial =
        makeCertificate(testKey(), CertRequest().serialNo(QByteArray::fromHex("0102030405")));
    // The bytes are reversed to 05 04 03 02 01 before encoding. 05 04 03 gives "BQQD" and the
    // remaining 02 01 gives "AgE=" with its padding.
    EXPECT_EQ(GetCertificateSerialText(serial), QStringLiteral("BQQDAgE="));
    EXPECT_EQ(GetCertificateSerialText(Certificate()), QString());
}

// ---- The verifier ----

struct OpenedSignature {
    // The bytes are kept next to the parsed document because verification hashes ranges of the
    // file itself. Tests change this copy to simulate an altered file while the signature
    // dictionary stays as it was read.
    QByteArray file;
    qx::pdfcore::Document doc;
    Object value;
};

OpenedSignature openSigned(const QByteArray& file)
{
    OpenedSignature out {file, {}, {}};
    auto opened = qx::pdfcore::Document::openMemory(file);
    // A file that cannot be opened gives an empty document and value. Callers check one of them
    // before going on.
    if (!opened)
        return out;
    out.doc = opened.document;
    // signedPdf stores the signature dictionary as object 5. The small files from makePdf are
    // opened only for their document, and their value is not used.
    out.value = qx::pdfcore::objectByNumber(out.doc, 5);
    return out;
}

BOOL verify(const OpenedSignature& s, std::unique_ptr<CSG_PKIVerifyResult>* result)
{
    CSG_AdobePPKLiteHandler handler;
    // Starts as null, so a verification that hands back no result leaves the caller with an empty
    // pointer and not the result of an earlier call.
    CSG_PKIVerifyResult* raw = nullptr;
    // The answer follows the handlers' convention: 0 means the signature holds, 1 means it does
    // not. It is easy to read the wrong way round.
    const BOOL answer = VerifySignatureOfFile(&handler, s.value, s.file, &raw);
    // The verifier hands over ownership of the result. Resetting also deletes the result of a
    // previous call, so a caller can pass the same pointer twice.
    result->reset(raw);
    if (raw) {
        EXPECT_EQ(raw->m_pHandler, &handler);
        raw->m_pHandler = nullptr;  // the handler goes with this call
    }
    return answer;
}

TEST(SignatureVerifierTest, OnlyTheDetachedSubFilterIsHandled)
{
    CSG_AdobePPKLiteHandler handler;
    EXPECT_EQ(handler.GetSubFilter(), QByteArray("adbe.pkcs7.detached"));
    const OpenedSignature s = openSigned(qx::forms::test::makePdf({"<< /Type /Catalog >>"}));
    ASSERT_FALSE(s.doc.isNull());
    for (const char* name :
        {"adbe.pkcs7.detached", "adbe.pkcs7.sha1", "adbe.x509.rsa_sha1", "ETSI.CAdES.detached"}) {
        // The expected answer is worked out from the name, so only the first of the four names
        // counts as supported.
        const BOOL supported = QByteArray(name) == "adbe.pkcs7.detached" ? 1 : 0;
        EXPECT_EQ(handler.IsSubFilterSupported(name), supported) << name;
        Object signature = Object::newDictionary(s.doc);
        signature.set("SubFilter", Object::name(name));
        EXPECT_EQ(handler.CanHandle(signature), supported) << name;
        // The base handler takes any.
        EXPECT_EQ(CSG_DefaultHandler().CanHandle(signature), 1) << name;
    }
    // The name has to match exactly; a trailing space is enough to refuse it.
    EXPECT_EQ(handler.IsSubFilterSupported("adbe.pkcs7.detached "), 0);
    Object text = Object::newDictionary(s.doc);
    // /SubFilter must be a PDF name. The same text held as a string object is not accepted.
    text.set("SubFilter", Object::string("adbe.pkcs7.detached"));
    EXPECT_EQ(handler.CanHandle(text), 0);
    CSG_DefaultHandler base;
    EXPECT_EQ(base.GetSubFilter(), QByteArray("Default Handler"));
    // The base handler's two questions differ: CanHandle takes any dictionary, but it claims no
    // sub-filter by name, and its own GetSubFilter is just a label.
    EXPECT_EQ(base.IsSubFilterSupported("adbe.pkcs7.detached"), 0);
}

TEST(SignatureVerifierTest, SignedRangesVerifyAndAChangedByteDoesNot)
{
    const Certificate cert = makeCertificate(testKey(), CertRequest().mail("ann@example.org"));
    // The second pass uses a message that itself ends in zero bytes. Finding its end by stripping
    // zeros from /Contents would cut into it, so the length has to come from the message.
    for (bool zeroTail : {false, true}) {
        const QByteArray file = signedPdf(cert, testKey(), zeroTail);
        OpenedSignature s = openSigned(file);
        ASSERT_TRUE(s.value.isDictionary());
        // /Contents keeps its zero padding: the message is much shorter than the space.
        const QByteArray contents = s.value.get("Contents").toBytes();
        ASSERT_EQ(contents.size(), kContentsBytes);
        if (zeroTail) {
            // Confirms that the last argument really produces a message with two zeros at its end;
            // otherwise the second pass would test the same as the first.
            const QByteArray der = cmsSign(cert, testKey(), "x", true);
            ASSERT_TRUE(der.endsWith(QByteArray(2, '\0')));
        }

        std::unique_ptr<CSG_PKIVerifyResult> result;
        EXPECT_EQ(verify(s, &result), 0) << zeroTail;
        ASSERT_TRUE(result);
        EXPECT_EQ(result->m_nState, kSigStateValid);
        ASSERT_EQ(result->m_CertStore.Count(), 1);
        EXPECT_EQ(*result->m_CertStore.First(), cert);

        // One byte inside the first signed range changes.
        QByteArray changed = file;
        // The offset 7 skips "/Count " and lands on the digit. Replacing one character by another
        // keeps the file length, so the byte ranges still fit and only the digest can differ.
        const int at = int(changed.indexOf("/Count 1")) + 7;
        changed[at] = '2';
        // Only the bytes are swapped. The dictionary was read from the unchanged file, so the same
        // signature is now checked against different content.
        s.file = changed;
        EXPECT_EQ(verify(s, &result), 1) << zeroTail;
        ASSERT_TRUE(result);
        EXPECT_EQ(result->m_nState, kSigStateInvalid);
        // The signer is still reported for an invalid signature, because the message can be read
        // even though it does not match the file.
        ASSERT_EQ(result->m_CertStore.Count(), 1);
        EXPECT_EQ(*result->m_CertStore.First(), cert);
    }
}

TEST(SignatureVerifierTest, SignatureBytesEndWhereTheMessageEnds)
{
    CSG_DefaultHandler handler;
    const Certificate cert = makeCertificate(testKey(), {});
    const QByteArray der = cmsSign(cert, testKey(), "data", true);
    // Pairs of raw contents and the length expected for the message in them. Without a readable
    // header the end is the first padding zero, counted in: three bytes and three zeros give 4,
    // the same three bytes without padding give 3.
    const struct {
        QByteArray contents;
        int size;
    } cases[] = {
        // The DER header gives the length, zeros at the end of the message included.
        {der + QByteArray(64, '\0'), int(der.size())},
        {der, int(der.size())},
        // BER: indefinite lengths, their end-of-contents zeros part of the message.
        {QByteArray("\x30\x80\x06\x01\x2a\xa0\x80\x04\x01\x00\x00\x00\x00\x00\0\0\0", 17), 14},
        {QByteArray("\x30\x80\x24\x80\x04\x00\x00\x00\x00\x00\0\0", 12), 10},
        {QByteArray("\x30\x80\x1f\x81\x01\x00\x00\x00\0", 9), 8},
        // Indefinite lengths that never end, or on a primitive element, are not readable.
        {QByteArray("\x30\x80\x02\x01\x05\0", 6), 6},
        {QByteArray("\x30\x80\x04\x80\x00\x00\x00\x00", 8), 5},
        // No readable header: up to and including the first zero of the padding.
        {QByteArray("\x01\x02\x03\0\0\0", 6), 4},
        {QByteArray("\x01\x02\x03", 3), 3},
        // A header longer than the contents is not readable.
        {QByteArray("\x30\x82\x7f\xff\x01\0\0", 7), 6},
    };
    for (const auto& c : cases) {
        // The filler differs from the padding zeros, so bytes that were not copied would show up
        // in the comparison below.
        QByteArray buffer(c.contents.size(), '\x55');
        // The size goes in as the room in the buffer and comes back as the length of the message.
        int size = int(c.contents.size());
        EXPECT_EQ(
            handler.GetSignatureBytes(reinterpret_cast<const std::uint8_t*>(c.contents.constData()),
                int(c.contents.size()), reinterpret_cast<std::uint8_t*>(buffer.data()), &size),
            1);
        EXPECT_EQ(size, c.size) << c.contents.left(8).toHex().constData();
        // The whole contents are copied, padding included, even where the reported size is
        // smaller. Callers have to go by the size and not by the buffer.
        EXPECT_EQ(buffer, c.contents);
    }
}

TEST(SignatureVerifierTest, BadInputIsNotValid)
{
    CSG_AdobePPKLiteHandler handler;
    const std::uint8_t junk[] = {0x30, 0x03, 0x02, 0x01, 0x00};
    // The same five bytes serve as signature and as signed range; they hold no signature message,
    // so what they cover does not matter.
    const std::uint8_t* ranges[] = {junk};
    const int lengths[] = {5};
    CSG_PKIVerifyResult* raw = nullptr;
    EXPECT_EQ(handler.Verify(junk, 5, 1, ranges, lengths, &raw), 1);
    std::unique_ptr<CSG_PKIVerifyResult> result(raw);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->m_nState, kSigStateInvalid);
    // Nothing could be read from the message, so no signer is listed, unlike an altered file,
    // whose signer is still named.
    EXPECT_EQ(result->m_CertStore.Count(), 0);
    // With no data and a null result pointer the call still answers 1. The result is optional for
    // the caller.
    EXPECT_EQ(handler.Verify(nullptr, 0, 0, nullptr, nullptr, nullptr), 1);

    // A byte range outside the file.
    const Certificate cert = makeCertificate(testKey(), {});
    OpenedSignature s = openSigned(signedPdf(cert, testKey()));
    // Cut after the document was opened, so the dictionary's byte range still describes the full
    // length and now reaches past the end of the file.
    s.file.chop(100);
    std::unique_ptr<CSG_PKIVerifyResult> cut;
    EXPECT_EQ(verify(s, &cut), 1);
}

// Ranges of a byte string cut in two, as verification takes them.
struct TwoRanges {
    explicit TwoRanges(const QByteArray& bytes)
        : data(bytes)
    {
        // An odd byte goes to the second range: the 45 bytes used below split into 22 and 23.
        const int half = int(data.size()) / 2;
        // The ranges point into this object's own data. It has to outlive the calls that use them,
        // and data must not be changed after construction.
        ranges[0] = reinterpret_cast<const std::uint8_t*>(data.constData());
        ranges[1] = ranges[0] + half;
        lengths[0] = half;
        lengths[1] = int(data.size()) - half;
    }
    QByteArray data;
    const std::uint8_t* ranges[2];
    int lengths[2];
};

TEST(SignatureVerifierTest, Sha1MessagesCarryTheDigestOfTheRanges)
{
    const Certificate cert = makeCertificate(testKey(), {});
    const TwoRanges signedBytes(QByteArrayLiteral("%PDF-1.7 the bytes before and after /Contents"));
    // The certificate count tells the failures apart: a message that can be read names its signer
    // even when the digest is wrong or absent, while one that cannot be read gives 0.
    const struct {
        QByteArray message;
        BOOL answer;
        int state;
        int certificates;
    } cases[] = {
        {cmsSignSha1(cert, testKey(), signedBytes.data), 0, kSigStateValid, 1},
        // Zero padding after the message, as /Contents holds it.
        {cmsSignSha1(cert, testKey(), signedBytes.data) + QByteArray(100, '\0'), 0, kSigStateValid,
            1},
        // Intact, but the digest is of other bytes.
        {cmsSignSha1(cert, testKey(), signedBytes.data, true), 1, kSigStateInvalid, 1},
        // A detached message carries no digest.
        {cmsSign(cert, testKey(), signedBytes.data), 1, kSigStateInvalid, 1},
        {QByteArray("\x30\x03\x02\x01\x00", 5), 1, kSigStateInvalid, 0},
    };
    CSG_SHA1Handler handler;
    for (const auto& c : cases) {
        CSG_PKIVerifyResult* raw = nullptr;
        EXPECT_EQ(handler.Verify(reinterpret_cast<const std::uint8_t*>(c.message.constData()),
                      int(c.message.size()), 2, signedBytes.ranges, signedBytes.lengths, &raw),
            c.answer);
        std::unique_ptr<CSG_PKIVerifyResult> result(raw);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->m_nState, c.state);
        // The result keeps a plain pointer to the handler that made it. Here the handler is
        // declared before the results and outlives them, so the pointer need not be cleared as in
        // verify().
        EXPECT_EQ(result->m_pHandler, &handler);
        EXPECT_EQ(result->m_CertStore.Count(), c.certificates);
    }
    // Changed signed bytes against the intact message.
    const QByteArray message = cmsSignSha1(cert, testKey(), signedBytes.data);
    // Same length as the signed text with only the last letter changed, so the failure comes from
    // the digest and not from the sizes.
    const TwoRanges other(QByteArrayLiteral("%PDF-1.7 the bytes before and after /Contentz"));
    EXPECT_EQ(handler.Verify(reinterpret_cast<const std::uint8_t*>(message.constData()),
                  int(message.size()), 2, other.ranges, other.lengths, nullptr),
        1);

    const OpenedSignature s = openSigned(qx::forms::test::makePdf({"<< /Type /Catalog >>"}));
    for (const char* name : {"adbe.pkcs7.sha1", "adbe.pkcs7.detached"}) {
        Object signature = Object::newDictionary(s.doc);
        signature.set("SubFilter", Object::name(name));
        // Only its own sub-filter is taken. The detached name is refused here just as the detached
        // handler refuses this one.
        const BOOL mine = QByteArray(name) == kSubFilterSha1 ? 1 : 0;
        EXPECT_EQ(handler.CanHandle(signature), mine) << name;
        EXPECT_EQ(handler.IsSubFilterSupported(name), mine) << name;
    }
    EXPECT_EQ(handler.GetSubFilter(), QByteArray("adbe.pkcs7.sha1"));
}

// A SHA-1 (or MD5) digest is said to be weak in the result, whichever way the message carries
// it; SHA-256 and SHA-384 are not.
TEST(SignatureVerifierTest, AWeakDigestIsSaid)
{
    const Certificate cert = makeCertificate(testKey(), {});
    const TwoRanges signedBytes(QByteArrayLiteral("%PDF-1.7 the bytes before and after /Contents"));
    CSG_AdobePPKLiteHandler detached;
    CSG_SHA1Handler sha1;
    const struct {
        const char* name;
        // The base pointer lets one table drive both handlers, which carry the digest in different
        // ways: one for a detached message, one for a digest inside the message.
        ISG_SignatureHandler* handler;
        QByteArray message;
        const char* weak;  // the digest named, or null
    } cases[] = {
        {"detached, SHA-256", &detached, cmsSign(cert, testKey(), signedBytes.data), nullptr},
        {"detached, SHA-384", &detached,
            cmsSign(cert, testKey(), signedBytes.data, false, EVP_sha384()), nullptr},
        {"detached, SHA-1", &detached,
            cmsSign(cert, testKey(), signedBytes.data, false, EVP_sha1()), "SHA-1"},
        {"the SHA-1 digest of the ranges", &sha1, cmsSignSha1(cert, testKey(), signedBytes.data),
            "SHA-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.message.isEmpty());
        CSG_PKIVerifyResult* raw = nullptr;
        // The answer stays 0 in all rows. The digest remark comes in addition to a valid signature
        // and does not change the verdict.
        EXPECT_EQ(c.handler->Verify(reinterpret_cast<const std::uint8_t*>(c.message.constData()),
                      int(c.message.size()), 2, signedBytes.ranges, signedBytes.lengths, &raw),
            0);
        std::unique_ptr<CSG_PKIVerifyResult> result(raw);
        ASSERT_TRUE(result);
        const QString text = result->WeakDigestText();
        // Checked both ways: there must be no text for SHA-256 and SHA-384, and for SHA-1 the text
        // must name the digest.
        EXPECT_EQ(!text.isEmpty(), c.weak != nullptr) << text.toStdString();
        if (c.weak)
            EXPECT_TRUE(text.contains(QLatin1String(c.weak))) << text.toStdString();
    }
}

// A handler that takes every dictionary, to tell registration from look-up.
class AnyHandler : public CSG_DefaultHandler {
public:
    // The counter belongs to the test and must outlive the handler, which writes to it when it is
    // deleted.
    explicit AnyHandler(int* deleted)
        : m_deleted(deleted)
    {}
    // Counts deletions so that the test can tell a handler deleted once from one deleted twice or
    // not at all.
    ~AnyHandler() override { ++*m_deleted; }

private:
    int* m_deleted;
};

TEST(SignatureVerifierTest, HandlerManagerMapsNamesAndKeepsTheListInOrder)
{
    const OpenedSignature s = openSigned(qx::forms::test::makePdf({"<< /Type /Catalog >>"}));
    // Declared outside the block, because the manager deletes its handlers at the end of the block
    // and the count is read after that.
    int deleted = 0;
    {
        CSG_SigHandlersMgr manager;
        Object detached = Object::newDictionary(s.doc);
        detached.set("SubFilter", Object::name(kSubFilterDetached));
        EXPECT_EQ(manager.FindHandler(detached), nullptr) << "empty list";
        // Fills the list with three handlers and also sets the default handler, which is held
        // separately and is not counted in the list.
        manager.RegisterDefaultHandlers();
        ASSERT_NE(manager.GetDefaultHandler(), nullptr);
        ASSERT_EQ(manager.CountHandlers(), 3);
        EXPECT_EQ(manager.GetHandler(0)->GetSubFilter(), QByteArray(kSubFilterDetached));
        EXPECT_EQ(manager.GetHandler(1)->GetSubFilter(), QByteArray(kSubFilterSha1));
        EXPECT_EQ(manager.GetHandler(2)->GetSubFilter(), QByteArray(kSubFilterTimestamp));
        EXPECT_EQ(manager.FindHandlerByName(kSubFilterDetached), manager.GetHandler(0));
        EXPECT_EQ(manager.FindHandlerByName(kSubFilterSha1), manager.GetHandler(1));
        EXPECT_EQ(manager.FindHandlerByName(kSubFilterTimestamp), manager.GetHandler(2));
        // Names are matched with case, so the upper-case spelling finds nothing.
        EXPECT_EQ(manager.FindHandlerByName("ADBE.PKCS7.SHA1"), nullptr);
        EXPECT_EQ(manager.FindHandlerByName("Default Handler"), nullptr) << "kept apart";
        EXPECT_EQ(manager.FindHandler(detached), manager.GetHandler(0));
        Object sha1 = Object::newDictionary(s.doc);
        sha1.set("SubFilter", Object::name(kSubFilterSha1));
        EXPECT_EQ(manager.FindHandler(sha1), manager.GetHandler(1));
        Object unknown = Object::newDictionary(s.doc);
        unknown.set("SubFilter", Object::name("ETSI.CAdES.detached"));
        // The default handler would take any dictionary, but FindHandler does not fall back on it;
        // an unknown sub-filter gives null and the caller has to deal with that.
        EXPECT_EQ(manager.FindHandler(unknown), nullptr);

        // A second handler under a name: the first comes back and the map names the second;
        // the list holds both.
        ISG_SignatureHandler* first = manager.GetHandler(1);
        // Created with plain new, since the manager takes over ownership once the handler is
        // registered or listed.
        auto* second = new AnyHandler(&deleted);
        // The replaced handler is returned but must not be deleted by the caller: it is still in
        // the list, as the check at index 1 shows, and the manager goes on using it.
        EXPECT_EQ(manager.RegisterHandler(kSubFilterSha1, second), first);
        EXPECT_EQ(manager.FindHandlerByName(kSubFilterSha1), second);
        // A name not used before gives null, as nothing was replaced. Registering alone does not
        // add to the list; AddHandler does that next and brings the count from 3 to 4.
        EXPECT_EQ(manager.RegisterHandler("mine", second), nullptr);
        manager.AddHandler(second);
        ASSERT_EQ(manager.CountHandlers(), 4);
        EXPECT_EQ(manager.GetHandler(1), first);
        EXPECT_EQ(manager.GetHandler(3), second);
        // In list order: the detached handler still comes first for its own dictionaries.
        EXPECT_EQ(manager.FindHandler(detached), manager.GetHandler(0));
        // The same dictionary found nothing before. It now passes the three built-in handlers and
        // reaches the last one, which takes everything.
        EXPECT_EQ(manager.FindHandler(unknown), second);
    }
    EXPECT_EQ(deleted, 1) << "a handler both mapped and listed is deleted once";
}

// The signer's certificate: its key usages, whether it leads to a trusted certificate (itself, a
// trusted root, through an intermediate the signature carries), and its validity at the signing
// time; a certification authority's certificate is no signing ID.
TEST_F(SignatureStoreTest, SignerCertificateChecks)
{
    qx::test::ensureApp();
    // Lies below the fixture's temporary data folder, so trust given here ends with the test. A
    // certificate counts as trusted once its PEM file is in this folder.
    const QString trustedFolder = qx::platform::userStoreFolder(QStringLiteral("TrustedPeople"));
    ASSERT_FALSE(trustedFolder.isEmpty());
    int files = 0;
    // Returns nothing because a fatal assertion can only be used in a function without a return
    // value. The counter keeps the files from overwriting one another.
    auto trust = [&](const Certificate& cert) {
        QFile file(trustedFolder + QStringLiteral("/c%1.pem").arg(++files));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cert.toPem());
    };
    const PrivateKey& key = testKey();
    // A template for the three authorities. Each takes a copy before setting its own name, so the
    // template stays unchanged.
    const CertRequest authority = CertRequest().usage("keyCertSign, cRLSign").ca();
    const Certificate root = makeCertificate(key, CertRequest(authority).name("Root CA"));
    // This authority is not put in the trusted folder; certificates issued by it serve as the
    // untrusted cases. All certificates here share one key pair, so the authorities differ in name
    // and serial number only.
    const Certificate other = makeCertificate(
        key, CertRequest(authority).name("Other CA").serialNo(QByteArray::fromHex("0301")));
    const Certificate intermediate = makeCertificate(key,
        CertRequest(authority).name("Intermediate CA").serialNo(QByteArray::fromHex("0302")), root,
        key);
    trust(root);
    // Self-signed and trusted in its own right. When such a row still expects "not trusted", the
    // cause is the key usage or extended usage and not a missing trust entry.
    auto self = [&](const CertRequest& r) {
        const Certificate cert = makeCertificate(key, r);
        trust(cert);
        return cert;
    };
    // Puts an already issued certificate in the trusted folder and passes it through, so it can be
    // written inside the table below.
    auto pinned = [&](const Certificate& cert) {
        trust(cert);
        return cert;
    };
    // Raised before use, so the first certificate gets 0x11. Distinct serials keep the
    // certificates apart, which all use the same key.
    int serial = 0x10;
    auto named = [&](const char* name) {
        return CertRequest().name(QString::fromUtf8(name)).serialNo(QByteArray(1, char(++serial)));
    };
    // Three separate questions about a certificate. The authority issued by another shows that
    // they differ: it may sign and is trusted through the root, yet it is not offered as a signing
    // ID.
    const struct {
        const char* name;
        Certificate cert;
        std::vector<Certificate> chain;
        bool maySign;
        bool id;  // offered as a signing ID
        bool trusted;
    } cases[] = {
        {"no key usage", self(named("Plain")), {}, true, true, true},
        {"digital signature", self(named("Digital").usage("digitalSignature")), {}, true, true,
            true},
        {"non-repudiation only", self(named("Nonrep").usage("nonRepudiation")), {}, true, true,
            true},
        {"key encipherment only", self(named("Encipher").usage("keyEncipherment")), {}, false,
            false, false},
        {"e-mail protection", self(named("Mail").extended("emailProtection")), {}, true, true,
            true},
        {"server authentication only", self(named("Server").extended("serverAuth")), {}, false,
            false, false},
        {"document signing", self(named("DocSign").extended("1.3.6.1.5.5.7.3.36")), {}, true, true,
            true},
        // A self-signed authority ("openssl req -x509" marks it CA:TRUE) signs as an end ID.
        {"a self-signed certification authority",
            self(named("Authority").usage("digitalSignature").ca()), {}, true, true, true},
        {"a self-signed authority without key usage", self(named("Req").ca()), {}, true, true,
            true},
        {"an authority issued by another", makeCertificate(key, named("Sub").ca(), root, key), {},
            true, false, true},
        // The signer's own certificate trusted, its issuer not: the chain ends at the signer.
        {"trusted itself, issued by an unknown authority",
            pinned(makeCertificate(key, named("Pinned"), other, key)), {other}, true, true, true},
        {"issued by a trusted root", makeCertificate(key, named("Issued"), root, key), {}, true,
            true, true},
        {"issued by an unknown authority", makeCertificate(key, named("Stranger"), other, key),
            {other}, true, true, false},
        {"through the intermediate the signature carries",
            makeCertificate(key, named("Deep"), intermediate, key), {intermediate}, true, true,
            true},
        {"the intermediate missing", makeCertificate(key, named("Lost"), intermediate, key), {},
            true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSG_CertStore::MaySignDocuments(c.cert) != 0, c.maySign);
        EXPECT_EQ(CSG_CertStore::CanSign(c.cert) != 0, c.id);
        CSG_PKIVerifyResult result;
        // The result is put together by hand, without a signature. Its store has to be opened
        // first, as a closed one refuses certificates.
        result.m_CertStore.Open();
        result.m_CertStore.AddCertificate(c.cert);
        // The certificates carried by the signature go here and not into the store. They only help
        // to build the path: with the intermediate present "Deep" reaches the root, without it
        // "Lost" does not.
        result.m_chain = c.chain;
        EXPECT_EQ(result.AreCertificatesTrusted() != 0, c.trusted);
    }

    // Validity at the signing time, or now without one.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Certificate current = self(named("Current"));                 // now -1 h to +1 h
    const Certificate old = self(named("Old").validity(-7200, -3600));  // -2 h to -1 h
    const struct {
        const char* name;
        Certificate cert;
        QDateTime signedAt;
        bool expired;
    } times[] = {
        {"valid now, no signing time", current, {}, false},
        {"signed before it was valid", current, now.addSecs(-5400), true},
        {"expired now, no signing time", old, {}, true},
        {"expired now, valid when it signed", old, now.addSecs(-5400), false},
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.name);
        CSG_PKIVerifyResult result;
        result.m_CertStore.Open();
        result.m_CertStore.AddCertificate(t.cert);
        // An empty time stands for "no signing time", and the validity is then judged by the
        // present moment.
        result.m_signingTime = t.signedAt;
        EXPECT_EQ(result.IsAnyCertificateExpired() != 0, t.expired);
        // Trust and validity are kept apart: even the expired certificate counts as trusted.
        EXPECT_TRUE(result.AreCertificatesTrusted());
    }
}

TEST_F(SignatureStoreTest, ResultIconsFollowStateTrustAndValidity)
{
    qx::test::ensureApp();
    // Known and expired go into "My" with their key, while the stranger is made but not stored.
    // Only the storing makes the difference between a known signer and an unknown one.
    const Certificate known = makeCertificate(testKey(), CertRequest().name("Known"));
    const Certificate expired = makeCertificate(
        testKey(), CertRequest().name("Old").serialNo("\x07").validity(-7200, -3600));
    const Certificate stranger =
        makeCertificate(testKey(), CertRequest().name("Stranger").serialNo("\x09"));
    for (const Certificate& cert : {known, expired})
        ASSERT_FALSE(qx::platform::addToUserStore(QStringLiteral("My"), cert, testKey(),
            GetCertificateDisplayName(cert, 0), qx::platform::AddMode::AddNew)
                         .isEmpty());
    // The state is looked at first: an invalid one gives the invalid icon whatever the signers.
    // For a valid one, a single unknown signer among known ones is enough for the unknown icon,
    // and both unknown and expired win over the certified icon.
    const struct {
        int state;
        std::vector<Certificate> certs;
        BOOL certification;
        int icon;
    } cases[] = {
        {kSigStateValid, {known}, 0, kSigIconValid},
        {kSigStateValid, {known}, 1, kSigIconCertified},
        {kSigStateValidChanged, {known}, 0, kSigIconValidChanged},
        {kSigStateValidChanged, {known}, 1, kSigIconCertified},
        {kSigStateValid, {expired}, 0, kSigIconExpired},
        {kSigStateValid, {expired}, 1, kSigIconExpired},
        {kSigStateValid, {known, stranger}, 0, kSigIconUnknown},
        {kSigStateValid, {stranger}, 1, kSigIconUnknown},
        // No signer named: nothing to trust.
        {kSigStateValid, {}, 0, kSigIconUnknown},
        {kSigStateUnknown, {known}, 0, kSigIconUnknown},
        {kSigStateInvalid, {known}, 0, kSigIconInvalid},
        {kSigStateRangeError, {}, 0, kSigIconInvalid},
        {kSigStateUnsafe, {known}, 1, kSigIconInvalid},
        {2, {known}, 0, -1},
        {7, {known}, 0, -1},
    };
    std::vector<int> asked;
    // The provider gets its pictures from this function. Recording the index shows which icon was
    // asked for, which the finished QIcon would not tell.
    CSG_PKIIconsProvider icons([&](int index, int size) {
        asked.push_back(index);
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    });
    for (const auto& c : cases) {
        CSG_PKIVerifyResult result;
        result.m_CertStore.Open();
        for (const Certificate& cert : c.certs)
            result.m_CertStore.AddCertificate(cert);
        result.m_nState = c.state;
        EXPECT_EQ(GetResultIconIndex(&result, c.certification), c.icon)
            << c.state << " " << c.certs.size() << " " << c.certification;
        // Emptied just before the call so that it holds this row's requests alone.
        asked.clear();
        const QIcon icon = icons.GetResultIcon(&result, c.certification, 16);
        EXPECT_EQ(icon.isNull(), c.icon < 0);
        // For a state without icon the index is -1, and the picture source must not be asked at
        // all; otherwise it is asked exactly once.
        EXPECT_EQ(asked, c.icon < 0 ? std::vector<int>() : std::vector<int> {c.icon});
    }
    CSG_PKIVerifyResult empty;
    empty.m_CertStore.Open();
    // Without a certificate the result is neither trusted nor expired, so code must not take "not
    // expired" as a sign that a signer exists.
    EXPECT_EQ(empty.AreCertificatesTrusted(), 0);
    EXPECT_EQ(empty.IsAnyCertificateExpired(), 0);
    QString name = QStringLiteral("unchanged");
    EXPECT_EQ(empty.GetSignerName(name, 1), 0);
    // On failure the caller's text is left alone and not cleared, so the return value has to be
    // checked before the name is used.
    EXPECT_EQ(name, QStringLiteral("unchanged"));
    empty.m_CertStore.AddCertificate(expired);
    EXPECT_EQ(empty.IsAnyCertificateExpired(), 1);
    EXPECT_EQ(empty.GetSignerName(name, 1), 1);
    EXPECT_EQ(name, QStringLiteral("Old"));

    // These states use another numbering than the results above: 2 gives the unknown icon here,
    // while the same number as a result state gives -1.
    for (const auto& [state, index] : std::vector<std::pair<int, int>> {
             {0, kSigIconUnsigned}, {1, kSigIconUnsigned}, {2, kSigIconUnknown}, {3, -1}}) {
        EXPECT_EQ(GetStateIconIndex(state), index) << state;
        EXPECT_EQ(icons.GetStateIcon(state, 16).isNull(), index < 0) << state;
    }
    // A provider made without a picture source gives a null icon even for a state that has an
    // index.
    EXPECT_TRUE(CSG_PKIIconsProvider().GetStateIcon(0, 16).isNull()) << "no icon source";
}

}  // namespace
