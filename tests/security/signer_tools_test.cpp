// Signatures other tools make, judged beside the tools' own answers: poppler's pdfsig through a
// throwaway NSS database (BER with indefinite lengths), and openssl cms with RSA PKCS#1 v1.5,
// RSA-PSS and ECDSA keys, in DER and BER, with and without signed attributes.
#include "attack_corpus.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

namespace {

using namespace qx::security::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

constexpr int V = kSigStateValid, C = kSigStateValidChanged, I = kSigStateInvalid,
              U = kSigStateUnknown;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `program`; its exit code, -1 when it did not finish.
int run(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

// pdfsig's validation line of each signature, in its order.
QStringList pdfsigVerdicts(const QString& path, const QString& nssDir)
{
    QString out;
    run(QStringLiteral("pdfsig"), {QStringLiteral("-nssdir"), nssDir, path}, &out);
    QStringList verdicts;
    for (const QString& line : out.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("- Signature Validation: ")))
            verdicts << t.mid(24);
    }
    return verdicts;
}

// "openssl cms -verify" (the signer's certificate not checked) of each signature of `pdf`.
std::vector<bool> opensslVerdicts(const QByteArray& pdf, const QString& folder)
{
    std::vector<bool> verdicts;
    qx::pdfcore::OpenResult opened = Document::openMemory(pdf);
    if (!opened.ok())
        return verdicts;
    for (const Object& field : signedFields(opened.document)) {
        const Object value = field.get("V");
        const Object range = value.get("ByteRange");
        QByteArray data;
        for (int r = 0; r + 1 < range.size(); r += 2)
            data += pdf.mid(range.at(r).toInt(), range.at(r + 1).toInt());
        const QString in = folder + QStringLiteral("/content.bin");
        const QString sig = folder + QStringLiteral("/value.der");
        writeFile(in, data);
        writeFile(sig, value.get("Contents").toBytes());
        verdicts.push_back(
            run(QStringLiteral("openssl"),
                {QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-binary"),
                    QStringLiteral("-noverify"), QStringLiteral("-inform"), QStringLiteral("DER"),
                    QStringLiteral("-in"), sig, QStringLiteral("-content"), in,
                    QStringLiteral("-out"), QStringLiteral("/dev/null")}) == 0);
    }
    return verdicts;
}

PrivateKey ecKey(const char* curve)
{
    return PrivateKey::adopt(EVP_EC_gen(curve));
}

PrivateKey edwardsKey(const char* type)
{
    return PrivateKey::adopt(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
}

X509* x509Of(const Certificate& cert)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
    return d2i_X509(nullptr, &p, cert.der().size());
}

QByteArray derSet(const QByteArray& body)
{
    QByteArray length;
    if (body.size() < 0x80) {
        length = QByteArray(1, char(body.size()));
    } else {
        for (qsizetype n = body.size(); n > 0; n >>= 8)
            length.prepend(char(n & 0xff));
        length.prepend(char(0x80 | length.size()));
    }
    return QByteArray(1, char(0x31)) + length + body;
}

// A detached CMS message of an Ed25519 or Ed448 signer (which OpenSSL's own CMS signing refuses
// with signed attributes), built here: SHA-512 or SHAKE256 (64 bytes) message digest, content
// type and the issuer's certificate; `attributes` false signs the bytes themselves.
QByteArray edwardsCms(const OutsideSigner& signer, const OutsideSigner& issuer,
    const QByteArray& data, bool attributes)
{
    const bool ed448 = EVP_PKEY_is_a(signer.key.handle(), "ED448");
    const EVP_MD* md = ed448 ? EVP_shake256() : EVP_sha512();
    X509* cert = x509Of(signer.cert);
    X509* chain = x509Of(issuer.cert);
    CMS_ContentInfo* cms =
        CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_PARTIAL | CMS_DETACHED | CMS_BINARY);
    CMS_SignerInfo* si = CMS_add1_signer(cms, cert, signer.key.handle(), md,
        CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP | (attributes ? 0 : CMS_NOATTR));
    CMS_add1_cert(cms, chain);
    X509_ALGOR* algorithm = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, nullptr, &algorithm);
    X509_ALGOR_set0(algorithm, OBJ_nid2obj(ed448 ? NID_ED448 : NID_ED25519), V_ASN1_UNDEF, nullptr);
    QByteArray covered = data;
    if (attributes) {
        unsigned char digest[64];
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data.constData(), size_t(data.size()));
        unsigned int length = 64;
        if (ed448)
            EVP_DigestFinalXOF(ctx, digest, 64);
        else
            EVP_DigestFinal_ex(ctx, digest, &length);
        EVP_MD_CTX_free(ctx);
        CMS_signed_add1_attr_by_NID(
            si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data), -1);
        CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest, 64);
        QByteArray body;
        for (int i = 0; i < CMS_signed_get_attr_count(si); ++i) {
            unsigned char* der = nullptr;
            const int n = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(si, i), &der);
            body.append(reinterpret_cast<const char*>(der), n);
            OPENSSL_free(der);
        }
        covered = derSet(body);
    }
    unsigned char signature[114];
    size_t signatureLength = sizeof signature;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, signer.key.handle());
    EVP_DigestSign(ctx, signature, &signatureLength,
        reinterpret_cast<const unsigned char*>(covered.constData()), size_t(covered.size()));
    EVP_MD_CTX_free(ctx);
    ASN1_STRING_set(CMS_SignerInfo_get0_signature(si), signature, int(signatureLength));
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms, &der);
    const QByteArray bytes(reinterpret_cast<const char*>(der), std::max(length, 0));
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    X509_free(cert);
    X509_free(chain);
    return bytes;
}

// `der` with the last occurrence of `from` (the signer's digest algorithm) replaced by `to`.
QByteArray withLastReplaced(QByteArray der, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = der.lastIndexOf(from);
    if (at >= 0)
        der.replace(at, from.size(), to);
    return der;
}

// Signers of each key kind, their files in one private folder, and an NSS database holding the
// RSA signer's key and certificate under the nickname "signer".
class SignerTools : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir();
        const QString dir = s_folder->path();
        const CertRequest request = CertRequest().usage("digitalSignature");
        s_rsa = new OutsideSigner(
            makeOutsideSigner(dir, QStringLiteral("rsa"), CertRequest(request).name("Rsa Signer")));
        s_p256 = new OutsideSigner(makeOutsideSigner(dir, QStringLiteral("p256"),
            CertRequest(request).name("P-256 Signer"), nullptr, ecKey("P-256")));
        s_p384 = new OutsideSigner(makeOutsideSigner(dir, QStringLiteral("p384"),
            CertRequest(request).name("P-384 Signer"), nullptr, ecKey("P-384")));
        s_p521 = new OutsideSigner(makeOutsideSigner(dir, QStringLiteral("p521"),
            CertRequest(request).name("P-521 Signer"), nullptr, ecKey("P-521")));
        s_nss = new NssSigner(makeNssSigner(dir, *s_rsa));
    }
    static void TearDownTestSuite()
    {
        delete s_rsa;
        delete s_p256;
        delete s_p384;
        delete s_p521;
        delete s_nss;
        delete s_folder;
    }

    // `pdf` signed by pdfsig into a new field `name` with `more` options.
    static QByteArray pdfsigSigned(
        const QByteArray& pdf, const QString& name, const QStringList& more = {})
    {
        return s_nss->sign(pdf,
            QStringList {QStringLiteral("-add-signature"),
                QStringLiteral("-new-signature-field-name"), name} +
                more);
    }

    static inline QTemporaryDir* s_folder = nullptr;
    static inline OutsideSigner* s_rsa = nullptr;
    static inline OutsideSigner* s_p256 = nullptr;
    static inline OutsideSigner* s_p384 = nullptr;
    static inline OutsideSigner* s_p521 = nullptr;
    static inline NssSigner* s_nss = nullptr;
};

// The corpus file signed by openssl cms with each key kind and encoding: every one VALID, as
// openssl finds it; pdfsig's answer beside it (it finds no digest in openssl's streamed BER and
// refuses RSA-PSS without signed attributes).
TEST_F(SignerTools, OpensslCmsSignaturesOfEveryKeyKind)
{
    const QStringList ber = {QStringLiteral("-stream")};
    const QStringList noAttributes = {QStringLiteral("-noattr")};
    const QStringList pss = {QStringLiteral("-keyopt"), QStringLiteral("rsa_padding_mode:pss")};
    struct Case {
        const char* name;
        const OutsideSigner* signer;
        const char* md;
        QStringList options;
        const char* pdfsig;
    };
    const char* const valid = "Signature is Valid.";
    const char* const mismatch = "Digest Mismatch.";
    const Case cases[] = {
        {"RSA PKCS#1 v1.5, DER", s_rsa, "sha256", {}, valid},
        {"RSA PKCS#1 v1.5, BER", s_rsa, "sha256", ber, mismatch},
        {"RSA PKCS#1 v1.5, no signed attributes", s_rsa, "sha256", noAttributes, valid},
        {"RSA PKCS#1 v1.5, SHA-512, BER, no signed attributes", s_rsa, "sha512", ber + noAttributes,
            mismatch},
        {"RSA-PSS", s_rsa, "sha256", pss, valid},
        {"RSA-PSS, SHA-384, no signed attributes", s_rsa, "sha384", pss + noAttributes,
            "Signature is Invalid."},
        {"ECDSA P-256", s_p256, "sha256", {}, valid},
        {"ECDSA P-256, no signed attributes", s_p256, "sha256", noAttributes, valid},
        {"ECDSA P-384, BER", s_p384, "sha384", ber, mismatch},
        {"ECDSA P-521", s_p521, "sha512", {}, valid},
        {"ECDSA P-521, BER, no signed attributes", s_p521, "sha512", ber + noAttributes, mismatch},
    };
    VerifyingModule module;
    const QString path = s_folder->path() + QStringLiteral("/openssl.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorpusLayout layout;
        layout.md = QString::fromLatin1(c.md);
        layout.signOptions = c.options;
        const QByteArray pdf = corpusPdf(c.signer, s_folder->path(), layout);
        ASSERT_TRUE(writeFile(path, pdf));
        EXPECT_EQ(signatureStates(pdf, &module), std::vector<int> {V});
        EXPECT_EQ(opensslVerdicts(pdf, s_folder->path()), std::vector<bool> {true});
        EXPECT_EQ(pdfsigVerdicts(path, s_nss->database), QStringList {QString::fromUtf8(c.pdfsig)});
    }
}

// Files signed by pdfsig through NSS, whose CMS is BER with indefinite lengths: each signature
// VALID (an earlier one "subsequent changes" after a later signature), as pdfsig and openssl
// find them.
TEST_F(SignerTools, PdfsigSignaturesThroughNss)
{
    ASSERT_TRUE(s_nss->ready) << "the NSS database could not be made";
    const QByteArray plain = corpusPdf(nullptr, s_folder->path(), {});
    // The corpus file without its placeholder signature value: the field stays unsigned.
    QByteArray unsignedFile = plain;
    unsignedFile.replace("/V 5 0 R ", "         ");
    struct Case {
        const char* name;
        std::function<QByteArray()> make;
        std::vector<int> states;
        int pdfsigValid;  // how many pdfsig finds valid
    };
    const QByteArray formless = qx::forms::test::makePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R /Resources << "
            "/Font << /F1 5 0 R >> >> >>",
            streamObject("BT /F1 24 Tf 20 300 Td (Signed by NSS) Tj ET\n"),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
    auto certified = [&](int level) {
        CorpusLayout layout;
        layout.level = level;
        return corpusPdf(s_rsa, s_folder->path(), layout);
    };
    const QString second = QStringLiteral("Second");
    const Case cases[] = {
        {"a file without a form", [&] { return pdfsigSigned(formless, QStringLiteral("First")); },
            {V}, 1},
        {"a form's unsigned field beside it",
            [&] { return pdfsigSigned(unsignedFile, QStringLiteral("First")); }, {V}, 1},
        {"into the form's unsigned field",
            [&] {
                return s_nss->sign(
                    unsignedFile, {QStringLiteral("-sign"), QStringLiteral("Approval")});
            },
            {V}, 1},
        {"with a reason",
            [&] {
                return pdfsigSigned(formless, QStringLiteral("First"),
                    {QStringLiteral("-reason"), QStringLiteral("I approve")});
            },
            {V}, 1},
        {"two fields",
            [&] { return pdfsigSigned(pdfsigSigned(formless, QStringLiteral("First")), second); },
            {C, V}, 2},
        {"after an openssl signature",
            [&] { return pdfsigSigned(corpusPdf(s_rsa, s_folder->path(), {}), second); }, {C, V},
            2},
        // A second signature after a certification: permitted at levels 2 and 3; at level 1
        // the revisions the second signs hold a change the first forbids.
        {"after a certification at level 1", [&] { return pdfsigSigned(certified(1), second); },
            {kSigStateInvalid, kSigStateUnsafe}, 2},
        {"after a certification at level 2", [&] { return pdfsigSigned(certified(2), second); },
            {C, V}, 2},
        {"after a certification at level 3", [&] { return pdfsigSigned(certified(3), second); },
            {C, V}, 2},
    };
    VerifyingModule module;
    const QString path = s_folder->path() + QStringLiteral("/checked.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = c.make();
        ASSERT_FALSE(pdf.isEmpty()) << "pdfsig did not sign";
        ASSERT_TRUE(writeFile(path, pdf));
        EXPECT_EQ(signatureStates(pdf, &module), c.states);
        const std::vector<bool> openssl = opensslVerdicts(pdf, s_folder->path());
        EXPECT_EQ(openssl, std::vector<bool>(c.states.size(), true));
        EXPECT_EQ(pdfsigVerdicts(path, s_nss->database),
            QStringList(c.pdfsigValid, QStringLiteral("Signature is Valid.")));
    }
}

// Edwards-curve signers (a full chain to an RSA root), whose CMS messages OpenSSL's CMS_verify
// refuses with signed attributes, are checked here: intact ones VALID, a changed signature or
// message digest INVALID. An algorithm that cannot be checked (an unknown digest, a digest the
// library refuses with the key) is validity UNKNOWN with the algorithm named, never INVALID.
TEST_F(SignerTools, EdwardsSignersAndAlgorithmsThatCannotBeChecked)
{
    const QString dir = s_folder->path();
    const OutsideSigner root = makeOutsideSigner(
        dir, QStringLiteral("edroot"), CertRequest().name("Edwards Root").ca().serialNo("\x11"));
    const CertRequest leaf = CertRequest().usage("digitalSignature").serialNo("\x12");
    const OutsideSigner ed25519 = makeOutsideSigner(dir, QStringLiteral("ed25519"),
        CertRequest(leaf).name("Ed25519 Signer"), &root, edwardsKey("ED25519"));
    const OutsideSigner ed448 = makeOutsideSigner(dir, QStringLiteral("ed448"),
        CertRequest(leaf).name("Ed448 Signer"), &root, edwardsKey("ED448"));
    ASSERT_FALSE(ed25519.cert.isNull());
    ASSERT_FALSE(ed448.cert.isNull());
    const QByteArray sha256 = QByteArray::fromHex("0609608648016503040201");
    auto flipLast = [](QByteArray der) {
        der[der.size() - 1] = char(der.at(der.size() - 1) ^ 1);
        return der;
    };
    struct Case {
        const char* name;
        const OutsideSigner* signer;
        std::function<QByteArray(const QByteArray&)> sign;
        int state;
        const char* algorithm;  // named in the reason of an UNKNOWN state
    };
    const Case cases[] = {
        {"Ed25519, SHA-512, signed attributes", &ed25519,
            [&](const QByteArray& d) { return edwardsCms(ed25519, root, d, true); }, V, ""},
        {"Ed448, SHAKE256, signed attributes", &ed448,
            [&](const QByteArray& d) { return edwardsCms(ed448, root, d, true); }, V, ""},
        {"Ed25519 without signed attributes", &ed25519,
            [&](const QByteArray& d) { return edwardsCms(ed25519, root, d, false); }, V, ""},
        {"Ed25519, signature changed", &ed25519,
            [&](const QByteArray& d) { return flipLast(edwardsCms(ed25519, root, d, true)); }, I,
            ""},
        {"Ed25519, other bytes signed", &ed25519,
            [&](const QByteArray& d) { return edwardsCms(ed25519, root, d + "x", true); }, I, ""},
        {"RSA, an unknown digest algorithm", s_rsa,
            [&](const QByteArray& d) {
                return withLastReplaced(
                    s_rsa->sign(d, dir), sha256, QByteArray::fromHex("060960864801650304027f"));
            },
            U, "2.16.840.1.101.3.4.2.127"},
        {"RSA with SHAKE128, which the library refuses", s_rsa,
            [&](const QByteArray& d) {
                return withLastReplaced(
                    s_rsa->sign(d, dir), sha256, QByteArray::fromHex("060960864801650304020b"));
            },
            U, "SHAKE128"},
    };
    VerifyingModule module;
    const QString path = dir + QStringLiteral("/edwards.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorpusLayout layout;
        layout.sign = c.sign;
        const QByteArray pdf = corpusPdf(c.signer, dir, layout);
        qx::pdfcore::OpenResult opened = Document::openMemory(pdf);
        ASSERT_TRUE(opened.ok());
        const std::vector<Object> fields = signedFields(opened.document);
        ASSERT_EQ(fields.size(), 1u);
        CSG_SignatureV value(fields[0], nullptr);
        EXPECT_EQ(value.Verify(&module), c.state);
        const CSG_PKIVerifyResult* result = value.GetVerifyResult();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_CertStore.Count(), 1);
        if (c.state == U)
            EXPECT_TRUE(
                result->m_sReason.contains(QString::fromLatin1(c.algorithm), Qt::CaseInsensitive))
                << result->m_sReason.toStdString();
        else
            EXPECT_TRUE(result->m_sReason.isEmpty()) << result->m_sReason.toStdString();
        ASSERT_TRUE(writeFile(path, pdf));
        // pdfsig, which reads no Edwards-curve message, cannot judge the RSA ones either.
        if (c.signer == s_rsa)
            EXPECT_EQ(pdfsigVerdicts(path, s_nss->database),
                QStringList {QStringLiteral("Unknown Validation Failure.")});
    }
}

}  // namespace
