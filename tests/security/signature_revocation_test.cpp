// Revocation judged offline from what a signed file carries, with a local CA made by the openssl
// command at test time (root, intermediate, an OCSP responder, a revoked and a good signer, a CRL
// listing the revoked one and OCSP responses from "openssl ocsp" over an index file): the CRL
// and the response in the signature's signed adbe-revocationInfoArchival attribute, in its
// unsigned CAdES revocation values, and in the document's /DSS (/CRLs, /VRI /OCSP) added by an
// incremental update. Data its issuer did not sign is no proof. pdfsig, which fetches
// revocation data from the network only, finds every signature itself valid.
#include "attack_corpus.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "qx_test_app.h"
#include "security/signature/sig_prop_dlg.h"
#include "security/signature/sig_value.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/cms.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

namespace {

using namespace qx::security::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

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

bool openssl(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    const bool ok =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << args.join(u' ').toStdString() << "\n" << p.readAll().toStdString();
    return ok;
}

QByteArray der(unsigned char tag, const QByteArray& body)
{
    QByteArray length;
    if (body.size() < 0x80) {
        length = QByteArray(1, char(body.size()));
    } else {
        for (qsizetype n = body.size(); n > 0; n >>= 8)
            length.prepend(char(n & 0xff));
        length.prepend(char(0x80 | length.size()));
    }
    return QByteArray(1, char(tag)) + length + body;
}

// SEQUENCE { [0] { SEQUENCE OF crls }, [1] { SEQUENCE OF ocsps } }: adbe-revocationInfoArchival
// and CAdES revocation values alike.
QByteArray revocationValues(const QByteArray& crl, const QByteArray& ocsp)
{
    QByteArray body;
    if (!crl.isEmpty())
        body += der(0xA0, der(0x30, crl));
    if (!ocsp.isEmpty())
        body += der(0xA1, der(0x30, ocsp));
    return der(0x30, body);
}

// The BasicOCSPResponse inside an OCSPResponse, as CAdES carries it.
QByteArray basicResponse(const QByteArray& response)
{
    const auto* p = reinterpret_cast<const unsigned char*>(response.constData());
    OCSP_RESPONSE* r = d2i_OCSP_RESPONSE(nullptr, &p, response.size());
    OCSP_BASICRESP* basic = r ? OCSP_response_get1_basic(r) : nullptr;
    unsigned char* out = nullptr;
    const int length = basic ? i2d_OCSP_BASICRESP(basic, &out) : 0;
    const QByteArray bytes(reinterpret_cast<const char*>(out), std::max(length, 0));
    OPENSSL_free(out);
    OCSP_BASICRESP_free(basic);
    OCSP_RESPONSE_free(r);
    return bytes;
}

// A local CA and its revocation data, in one private folder.
class Revocation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qx::test::ensureApp();
        s_dir = new QTemporaryDir();
        const QString d = s_dir->path() + QLatin1Char('/');
        s_ok = make(d);
    }
    static void TearDownTestSuite()
    {
        QFile::remove(trustedRoot());
        delete s_dir;
    }

    static QString trustedRoot()
    {
        return qx::platform::userStoreFolder(QStringLiteral("TrustedPeople")) +
            QStringLiteral("/revocation-root.pem");
    }

    static QString path(const char* name) { return s_dir->path() + QLatin1Char('/') + name; }

    // A certificate `name` (/CN=`cn`) issued by `ca` (self-signed without) with `extensions`.
    static bool issue(const QString& d, const QString& name, const QString& cn, const QString& ca,
        const QString& serial, const QStringList& extensions)
    {
        QStringList args = {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + cn,
            "-keyout", d + name + ".key", "-out", d + name + ".pem", "-days", "30", "-set_serial",
            serial};
        if (!ca.isEmpty())
            args << "-CA" << d + ca + ".pem"
                 << "-CAkey" << d + ca + ".key";
        for (const QString& e : extensions)
            args << "-addext" << e;
        return openssl(args);
    }

    static bool make(const QString& d)
    {
        const QStringList authority = {"basicConstraints=critical,CA:TRUE",
            "keyUsage=critical,keyCertSign,cRLSign,digitalSignature"};
        const QStringList signer = {"basicConstraints=CA:FALSE", "keyUsage=digitalSignature"};
        if (!issue(d, "root", "Test Root", {}, "0x10", authority) ||
            !issue(d, "inter", "Test Intermediate", "root", "0x20", authority) ||
            !issue(d, "revoked", "Revoked Signer", "inter", "0x1001", signer) ||
            !issue(d, "good", "Good Signer", "inter", "0x1002", signer) ||
            !issue(d, "late", "Late Signer", "inter", "0x1003", signer) ||
            !issue(d, "tsa", "Test TSA", "root", "0x50",
                {"basicConstraints=CA:FALSE", "keyUsage=critical,digitalSignature",
                    "extendedKeyUsage=critical,timeStamping"}) ||
            !issue(d, "stranger-tsa", "Stranger TSA", {}, "0x51",
                {"basicConstraints=CA:FALSE", "keyUsage=critical,digitalSignature",
                    "extendedKeyUsage=critical,timeStamping"}) ||
            !issue(d, "responder", "Test Responder", "inter", "0x30",
                {"basicConstraints=CA:FALSE", "keyUsage=digitalSignature",
                    "extendedKeyUsage=OCSPSigning"}) ||
            !issue(d, "stranger", "Stranger Responder", "inter", "0x31", signer) ||
            !issue(d, "mailer", "Mail Responder", "inter", "0x32",
                {"basicConstraints=CA:FALSE", "keyUsage=digitalSignature",
                    "extendedKeyUsage=emailProtection"}) ||
            !issue(d, "other", "Test Intermediate", {}, "0x40", authority))
            return false;
        // The CA's database: the revoked signer revoked a day ago, the late one in two hours
        // (after anything timestamped now), the good one valid.
        auto utc = [](const QDateTime& t) { return t.toString("yyMMddHHmmss").toLatin1() + "Z"; };
        const QByteArray revokedAt = utc(QDateTime::currentDateTimeUtc().addDays(-1));
        const QByteArray lateAt = utc(QDateTime::currentDateTimeUtc().addSecs(7200));
        const QByteArray expires =
            QDateTime::currentDateTimeUtc().addDays(30).toString("yyMMddHHmmss").toLatin1() + "Z";
        if (!writeAll(d + "index.txt",
                "R\t" + expires + "\t" + revokedAt + "\t1001\tunknown\t/CN=Revoked Signer\n" +
                    "V\t" + expires + "\t\t1002\tunknown\t/CN=Good Signer\n" + "R\t" + expires +
                    "\t" + lateAt + "\t1003\tunknown\t/CN=Late Signer\n") ||
            !writeAll(d + "index.txt.attr", "unique_subject = no\n") ||
            !writeAll(d + "crlnumber", "01\n") || !writeAll(d + "tsaserial", "01\n") ||
            !writeAll(d + "ca.cnf",
                ("[ca]\ndefault_ca = own\n[own]\ndatabase = " + d + "index.txt\ncrlnumber = " + d +
                    "crlnumber\ndefault_md = sha256\ndefault_crl_days = 7\n")
                    .toUtf8()))
            return false;
        // Time-stamping authorities: one the root certified, one nobody trusts.
        for (const char* tsa : {"tsa", "stranger-tsa"})
            if (!writeAll(d + tsa + ".cnf",
                    ("[tsa]\ndefault_tsa = own\n[own]\nserial = " + d +
                        "tsaserial\ncrypto_device = builtin\nsigner_cert = " + d + tsa +
                        ".pem\nsigner_key = " + d + tsa +
                        ".key\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = "
                        "sha256\ness_cert_id_alg = sha256\n")
                        .toUtf8()))
                return false;
        // CRLs of the intermediate, and one of the same name made with another key.
        for (const char* ca : {"inter", "other"})
            if (!openssl({"ca", "-gencrl", "-config", d + "ca.cnf", "-keyfile", d + ca + ".key",
                    "-cert", d + ca + ".pem", "-out", d + ca + "-crl.pem"}) ||
                !openssl({"crl", "-in", d + ca + "-crl.pem", "-outform", "DER", "-out",
                    d + ca + "-crl.der"}))
                return false;
        // OCSP responses by the authorised responder for the signers (the stranger is not in
        // the database: "unknown"), by the issuer itself, by a stranger and by a certificate
        // of the issuer for another use than OCSP signing.
        const struct {
            const char* signer;
            const char* responder;
            const char* out;
        } responses[] = {{"revoked", "responder", "revoked-ocsp.der"},
            {"good", "responder", "good-ocsp.der"}, {"late", "responder", "late-ocsp.der"},
            {"stranger", "responder", "unknown-ocsp.der"}, {"revoked", "inter", "issuer-ocsp.der"},
            {"revoked", "stranger", "stranger-ocsp.der"}, {"revoked", "mailer", "mailer-ocsp.der"}};
        for (const auto& r : responses)
            if (!openssl({"ocsp", "-issuer", d + "inter.pem", "-cert", d + r.signer + ".pem",
                    "-no_nonce", "-reqout", d + "req.der"}) ||
                !openssl({"ocsp", "-index", d + "index.txt", "-rsigner", d + r.responder + ".pem",
                    "-rkey", d + r.responder + ".key", "-CA", d + "inter.pem", "-reqin",
                    d + "req.der", "-respout", d + r.out, "-ndays", "7"}))
                return false;
        // A CRL and OCSP responses dated ahead of now (Python's cryptography makes them).
        if (QProcess::execute(QStringLiteral("python3"),
                {QStringLiteral(QX_SECURITY_TESTS_DIR "/future_revocation.py"), d}) != 0)
            return false;
        // An NSS database holding the revoked signer's key with its chain, for pdfsig.
        if (!QDir().mkpath(d + "nss") ||
            !openssl({"pkcs12", "-export", "-inkey", d + "revoked.key", "-in", d + "revoked.pem",
                "-certfile", d + "inter.pem", "-name", "signer", "-passout", "pass:pw", "-out",
                d + "revoked.p12"}))
            return false;
        for (const QStringList& args :
            {QStringList {"-N", "-d", "sql:" + d + "nss", "--empty-password"}})
            if (QProcess::execute(QStringLiteral("certutil"), args) != 0)
                return false;
        if (QProcess::execute(QStringLiteral("pk12util"),
                {"-i", d + "revoked.p12", "-d", "sql:" + d + "nss", "-W", "pw"}) != 0)
            return false;
        // The root is the user's trusted one.
        return writeAll(trustedRoot(), readAll(d + "root.pem"));
    }

    static OutsideSigner signerNamed(const char* name)
    {
        OutsideSigner s;
        s.certPem = path(name) + ".pem";
        s.keyPem = path(name) + ".key";
        s.chainPem = path("inter") + ".pem";
        s.cert = Certificate::fromPem(readAll(s.certPem));
        return s;
    }

    // A detached CMS message of `name` over `data` carrying `archival` as its signed
    // adbe-revocationInfoArchival attribute, `values` as its unsigned revocation values, and a
    // signature timestamp by `tsa` ("openssl ts") when one is named.
    static QByteArray cmsWith(const char* name, const QByteArray& data, const QByteArray& archival,
        const QByteArray& values, const char* tsa = nullptr)
    {
        const QByteArray keyPem = readAll(path(name) + ".key");
        BIO* keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        const QByteArray certPem = readAll(path(name) + ".pem");
        const QByteArray chainPem = readAll(path("inter") + ".pem");
        BIO* certBio = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
        BIO* chainBio = BIO_new_mem_buf(chainPem.constData(), int(chainPem.size()));
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        STACK_OF(X509)* chain = sk_X509_new_null();
        sk_X509_push(chain, PEM_read_bio_X509(chainBio, nullptr, nullptr, nullptr));
        BIO* in = BIO_new_mem_buf(data.constData(), int(data.size()));
        const int flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
        CMS_ContentInfo* cms = CMS_sign(cert, key, chain, nullptr, flags);
        CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
        if (!archival.isEmpty())
            CMS_signed_add1_attr_by_txt(si, "1.2.840.113583.1.1.8", V_ASN1_SEQUENCE,
                archival.constData(), int(archival.size()));
        CMS_final(cms, in, nullptr, flags);
        if (!values.isEmpty())
            CMS_unsigned_add1_attr_by_txt(si, "1.2.840.113549.1.9.16.2.24", V_ASN1_SEQUENCE,
                values.constData(), int(values.size()));
        if (tsa) {
            const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(si);
            const QString d = s_dir->path() + QLatin1Char('/');
            writeAll(d + "sigvalue.bin",
                QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                    ASN1_STRING_length(value)));
            QFile::remove(d + "token.der");
            if (openssl({"ts", "-query", "-data", d + "sigvalue.bin", "-sha256", "-cert",
                    "-no_nonce", "-out", d + "query.tsq"}) &&
                openssl({"ts", "-reply", "-config", d + tsa + ".cnf", "-queryfile", d + "query.tsq",
                    "-token_out", "-out", d + "token.der"})) {
                const QByteArray token = readAll(d + "token.der");
                CMS_unsigned_add1_attr_by_txt(si, "1.2.840.113549.1.9.16.2.14", V_ASN1_SEQUENCE,
                    token.constData(), int(token.size()));
            }
        }
        unsigned char* out = nullptr;
        const int length = i2d_CMS_ContentInfo(cms, &out);
        const QByteArray bytes(reinterpret_cast<const char*>(out), std::max(length, 0));
        OPENSSL_free(out);
        CMS_ContentInfo_free(cms);
        BIO_free(in);
        sk_X509_pop_free(chain, X509_free);
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(keyBio);
        BIO_free(certBio);
        BIO_free(chainBio);
        return bytes;
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_ok = false;
};

// An update adding the catalog's /DSS: the streams as /CRLs (or, with `vri`, one /VRI entry's
// /OCSP) and the intermediate's certificate in /Certs, under the first free object numbers.
QByteArray withDss(const QByteArray& pdf, const QByteArray& data, bool vri, const QByteArray& cert)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(pdf);
    const int n = opened.ok() ? qx::pdfcore::objectCount(opened.document) : 12;
    auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    const std::string kind = vri
        ? "/VRI << /" + std::string(40, 'A') + " << /OCSP [" + ref(n + 1) + "] >> >>"
        : "/CRLs [" + ref(n + 1) + "]";
    return appendRevision(pdf,
        {{corpus::kCatalog,
             "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 11 0 R] /SigFlags 3 /DA "
             "(/Helv 0 Tf 0 g) /DR << /Font << /Helv 9 0 R >> >> >> /DSS " +
                 ref(n) + " >>"},
            {n, "<< " + kind + " /Certs [" + ref(n + 2) + "] >>"}, {n + 1, streamObject(data)},
            {n + 2, streamObject(cert)}});
}

// Each route of revocation data, for the revoked signer and the good one: the revoked one is
// never VALID (an invalid icon, not trusted, the revocation named with its time), the good one
// stays VALID and trusted; data that its issuer did not sign proves nothing.
TEST_F(Revocation, EveryRouteRevokedAndNot)
{
    ASSERT_TRUE(s_ok) << "the local CA could not be made";
    const QByteArray crl = readAll(path("inter-crl.der"));
    const QByteArray foreignCrl = readAll(path("other-crl.der"));
    const QByteArray revokedOcsp = readAll(path("revoked-ocsp.der"));
    const QByteArray goodOcsp = readAll(path("good-ocsp.der"));
    const QByteArray strangerOcsp = readAll(path("stranger-ocsp.der"));
    const QByteArray lateOcsp = readAll(path("late-ocsp.der"));
    const QByteArray unknownOcsp = readAll(path("unknown-ocsp.der"));
    const QByteArray issuerOcsp = readAll(path("issuer-ocsp.der"));
    const QByteArray mailerOcsp = readAll(path("mailer-ocsp.der"));
    const QByteArray futureCrl = readAll(path("future-crl.der"));
    const QByteArray futureThisOcsp = readAll(path("future-this-ocsp.der"));
    const QByteArray futureProducedOcsp = readAll(path("future-produced-ocsp.der"));
    const QByteArray interDer = Certificate::fromPem(readAll(path("inter.pem"))).der();
    ASSERT_FALSE(crl.isEmpty());
    ASSERT_FALSE(revokedOcsp.isEmpty());
    ASSERT_FALSE(futureCrl.isEmpty());
    ASSERT_FALSE(futureThisOcsp.isEmpty());
    ASSERT_FALSE(futureProducedOcsp.isEmpty());
    const QString dir = s_dir->path();
    enum Route { Plain, Archival, Values, DssCrl, DssOcsp, PdfsigDssCrl };
    struct Case {
        const char* name;
        const char* signer;
        Route route;
        QByteArray crl;
        QByteArray ocsp;
        bool revoked;
        const char* tsa = nullptr;  // the signature's timestamp by this authority
        bool unchecked = false;     // the revocation reads as not checked
    };
    const Case cases[] = {
        {"no revocation data", "revoked", Plain, {}, {}, false},
        {"signed archival, CRL and OCSP", "revoked", Archival, crl, revokedOcsp, true},
        {"signed archival, the good signer", "good", Archival, crl, goodOcsp, false},
        {"signed archival, OCSP only", "revoked", Archival, {}, revokedOcsp, true},
        {"unsigned revocation values, OCSP", "revoked", Values, {}, basicResponse(revokedOcsp),
            true},
        {"unsigned revocation values, CRL, the good signer", "good", Values, crl, {}, false},
        {"/DSS /CRLs", "revoked", DssCrl, crl, {}, true},
        {"/DSS /CRLs, the good signer", "good", DssCrl, crl, {}, false},
        {"signed by pdfsig through NSS, /DSS /CRLs", "revoked", PdfsigDssCrl, crl, {}, true},
        {"/DSS /VRI /OCSP", "revoked", DssOcsp, {}, revokedOcsp, true},
        {"/DSS /VRI /OCSP, the good signer", "good", DssOcsp, {}, goodOcsp, false},
        // Not signed by the certificate's issuer, or by a responder it did not authorise.
        {"a CRL of the issuer's name by another key", "revoked", DssCrl, foreignCrl, {}, false},
        {"an OCSP response by an unauthorised responder", "revoked", DssOcsp, {}, strangerOcsp,
            false},
        {"an OCSP response by a certificate of the issuer for e-mail", "revoked", DssOcsp, {},
            mailerOcsp, false},
        {"an OCSP response signed by the issuer itself", "revoked", DssOcsp, {}, issuerOcsp, true},
        // Dated ahead of now: no proof yet.
        {"a CRL issued ahead of now", "revoked", DssCrl, futureCrl, {}, false},
        {"an OCSP response whose thisUpdate is ahead of now", "revoked", DssOcsp, {},
            futureThisOcsp, false},
        {"an OCSP response produced ahead of now", "revoked", DssOcsp, {}, futureProducedOcsp,
            false},
        // An authorised response that does not know the signer: not checked, unless a CRL of
        // the issuer speaks for it.
        {"an OCSP response answering unknown", "stranger", DssOcsp, {}, unknownOcsp, false, nullptr,
            true},
        {"an OCSP response answering unknown beside the CRL", "stranger", Archival, crl,
            unknownOcsp, false},
        // A trusted timestamp: a revocation after it does not count; without one, or with one
        // nobody trusts, any revocation does.
        {"revoked before the trusted timestamp", "revoked", DssCrl, crl, {}, true, "tsa"},
        {"revoked after the trusted timestamp", "late", DssCrl, crl, {}, false, "tsa"},
        {"revoked later, no timestamp", "late", DssCrl, crl, {}, true},
        {"revoked later, a timestamp nobody trusts", "late", DssCrl, crl, {}, true, "stranger-tsa"},
        // The same rule on the OCSP route.
        {"OCSP: revoked before the trusted timestamp", "revoked", DssOcsp, {}, revokedOcsp, true,
            "tsa"},
        {"OCSP: revoked after the trusted timestamp", "late", DssOcsp, {}, lateOcsp, false, "tsa"},
        {"OCSP: revoked later, no timestamp", "late", DssOcsp, {}, lateOcsp, true},
        {"OCSP: revoked later, a timestamp nobody trusts", "late", DssOcsp, {}, lateOcsp, true,
            "stranger-tsa"},
    };
    VerifyingModule module;
    const QString file = dir + QStringLiteral("/revocation.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OutsideSigner signer = signerNamed(c.signer);
        CorpusLayout layout;
        if (c.tsa)
            layout.sign = [&](const QByteArray& data) {
                return cmsWith(c.signer, data, {}, {}, c.tsa);
            };
        if (c.route == Archival || c.route == Values)
            layout.sign = [&](const QByteArray& data) {
                const QByteArray values = revocationValues(c.crl, c.ocsp);
                return c.route == Archival ? cmsWith(c.signer, data, values, {})
                                           : cmsWith(c.signer, data, {}, values);
            };
        QByteArray pdf = corpusPdf(&signer, dir, layout);
        if (c.route == PdfsigDssCrl) {
            // The corpus file's field unsigned, signed by pdfsig (BER, indefinite lengths).
            pdf.replace("/V 5 0 R ", "         ");
            const QString in = dir + QStringLiteral("/unsigned.pdf");
            const QString out = dir + QStringLiteral("/pdfsig.pdf");
            ASSERT_TRUE(writeAll(in, pdf));
            QFile::remove(out);
            ASSERT_EQ(QProcess::execute(QStringLiteral("pdfsig"),
                          {"-nssdir", "sql:" + dir + "/nss", "-nick", "signer", "-sign", "Approval",
                              in, out}),
                0);
            pdf = readAll(out);
            ASSERT_FALSE(pdf.isEmpty());
        }
        const bool later = c.route == DssCrl || c.route == DssOcsp || c.route == PdfsigDssCrl;
        if (later)
            pdf = withDss(pdf, c.route == DssOcsp ? c.ocsp : c.crl, c.route == DssOcsp, interDer);
        qx::pdfcore::OpenResult opened = Document::openMemory(pdf);
        ASSERT_TRUE(opened.ok());
        const std::vector<Object> fields = signedFields(opened.document);
        ASSERT_EQ(fields.size(), 1u);
        CSG_SignatureV value(fields[0], nullptr);
        EXPECT_EQ(value.Verify(&module), later ? kSigStateValidChanged : kSigStateValid);
        const CSG_PKIVerifyResult* result = value.GetVerifyResult();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_revocation.revoked, c.revoked);
        EXPECT_EQ(result->AreCertificatesTrusted() != 0, !c.revoked);
        const int icon = GetResultIconIndex(result, 0);
        EXPECT_EQ(
            icon, c.revoked ? kSigIconInvalid : (later ? kSigIconValidChanged : kSigIconValid));
        const SG_ResultFacts facts = SG_ResultFacts::Of(&value, nullptr);
        EXPECT_EQ(facts.revoked, c.revoked);
        EXPECT_EQ(result->m_revocation.unchecked, c.unchecked);
        EXPECT_EQ(result->RevocationUncheckedText().contains(QStringLiteral("Stranger Responder")),
            c.unchecked)
            << result->RevocationUncheckedText().toStdString();
        EXPECT_EQ(result->m_timestampTime.isValid(), c.tsa && std::string(c.tsa) == "tsa");
        if (c.revoked) {
            // Revoked a day ago or in two hours, by the CA's database.
            const bool late = std::string(c.signer) == "late";
            const QDateTime when = result->m_revocation.when;
            const QDateTime expected = late ? QDateTime::currentDateTimeUtc().addSecs(7200)
                                            : QDateTime::currentDateTimeUtc().addDays(-1);
            EXPECT_LT(std::abs(when.secsTo(expected)), 600);
            const QString name =
                late ? QStringLiteral("Late Signer") : QStringLiteral("Revoked Signer");
            EXPECT_EQ(result->m_revocation.subject, name);
            EXPECT_TRUE(facts.revokedText.contains(name)) << facts.revokedText.toStdString();
            EXPECT_TRUE(facts.revokedText.contains(when.toString(QStringLiteral("yyyy-MM-dd"))))
                << facts.revokedText.toStdString();
        } else {
            EXPECT_TRUE(facts.revokedText.isEmpty());
        }
        // pdfsig finds the signature itself valid: it reads no revocation data from the file.
        ASSERT_TRUE(writeAll(file, pdf));
        EXPECT_TRUE(pdfsigAnswer(file).startsWith(QStringLiteral("Signature is Valid.")))
            << pdfsigAnswer(file).toStdString();
    }
}

}  // namespace
