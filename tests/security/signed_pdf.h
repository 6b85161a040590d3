// Certificates made for a test and a PDF with two signature fields, one of them signed over its
// /ByteRange with a detached CMS message (OpenSSL's CMS_sign).
#pragma once

#include "../forms/pdf_objects.h"

#include "platform/cert_keys.h"
#include "platform/cert_store.h"

#include <QByteArray>
#include <QString>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

namespace qx::security::test {

using qx::platform::Certificate;
using qx::platform::PrivateKey;

struct CertRequest {
    QString commonName = QStringLiteral("Ann Lee");
    QByteArray keyUsage;     // as OpenSSL names it ("keyEncipherment"); empty: no extension
    QByteArray email;        // in the subject alternative name when not empty
    long notBefore = -3600;  // seconds from now
    long notAfter = 3600;
    QByteArray serial = QByteArray::fromHex("0102");  // big-endian

    CertRequest& name(const QString& v) { return commonName = v, *this; }
    CertRequest& usage(const QByteArray& v) { return keyUsage = v, *this; }
    CertRequest& mail(const QByteArray& v) { return email = v, *this; }
    CertRequest& validity(long from, long to) { return notBefore = from, notAfter = to, *this; }
    CertRequest& serialNo(const QByteArray& v) { return serial = v, *this; }
};

inline Certificate makeCertificate(const PrivateKey& key, const CertRequest& r)
{
    X509* x = X509_new();
    X509_set_version(x, 2);
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(r.serial.constData()),
        int(r.serial.size()), nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(x), r.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(x), r.notAfter);
    X509_NAME* name = X509_get_subject_name(x);
    const QByteArray cn = r.commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Example"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509_set_pubkey(x, key.handle());
    auto addExt = [&](int nid, const QByteArray& value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    };
    if (!r.keyUsage.isEmpty())
        addExt(NID_key_usage, r.keyUsage);
    if (!r.email.isEmpty())
        addExt(NID_subject_alt_name, "email:" + r.email);
    X509_sign(x, key.handle(), EVP_sha256());
    unsigned char* der = nullptr;
    const int length = i2d_X509(x, &der);
    const QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    X509_free(x);
    return Certificate::fromDer(bytes);
}

// A detached CMS signature (DER) of `data`; with `zeroTail` the message ends in an unsigned
// attribute whose value is two zero bytes, so its own DER ends in zeros.
inline QByteArray cmsSign(
    const Certificate& cert, const PrivateKey& key, const QByteArray& data, bool zeroTail = false)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
    X509* x = d2i_X509(nullptr, &p, cert.der().size());
    BIO* in = BIO_new_mem_buf(data.constData(), int(data.size()));
    CMS_ContentInfo* cms = CMS_sign(x, key.handle(), nullptr, in, CMS_DETACHED | CMS_BINARY);
    if (cms && zeroTail) {
        CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
        static const unsigned char zeros[2] = {0, 0};
        CMS_unsigned_add1_attr_by_txt(si, "1.3.6.1.4.1.55555.1", V_ASN1_OCTET_STRING, zeros, 2);
    }
    unsigned char* der = nullptr;
    const int length = cms ? i2d_CMS_ContentInfo(cms, &der) : 0;
    const QByteArray bytes(reinterpret_cast<const char*>(der), length > 0 ? length : 0);
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    X509_free(x);
    return bytes;
}

// A CMS message (DER) whose encapsulated content is the SHA-1 digest of `data`, as
// "adbe.pkcs7.sha1" signatures carry it; with `wrongDigest` one bit of the digest is flipped
// before signing, so the message is intact but names other bytes.
inline QByteArray cmsSignSha1(const Certificate& cert, const PrivateKey& key,
    const QByteArray& data, bool wrongDigest = false)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.constData(), size_t(data.size()), digest, &size, EVP_sha1(), nullptr);
    if (wrongDigest)
        digest[0] ^= 1;
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
    X509* x = d2i_X509(nullptr, &p, cert.der().size());
    BIO* in = BIO_new_mem_buf(digest, int(size));
    CMS_ContentInfo* cms = CMS_sign(x, key.handle(), nullptr, in, CMS_BINARY);
    unsigned char* der = nullptr;
    const int length = cms ? i2d_CMS_ContentInfo(cms, &der) : 0;
    const QByteArray bytes(reinterpret_cast<const char*>(der), length > 0 ? length : 0);
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    X509_free(x);
    return bytes;
}

inline constexpr int kContentsBytes = 4096;

// Object 4 the signed field "signed" (value 5), object 6 the unsigned field "empty" with the
// field flags `emptyFlags`; both on the one 300 x 400 page, at [20 300 140 360] and
// [160 300 280 360]. Without `cert` the value stays unsigned placeholder bytes.
inline QByteArray signedPdf(
    const Certificate& cert, const PrivateKey& key, bool zeroTail = false, int emptyFlags = 0)
{
    const std::string widget = "/Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R ";
    const std::string placeholder(size_t(kContentsBytes) * 2, '0');
    QByteArray pdf = qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] /SigFlags 3 >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R] >>",
        "<< " + widget + "/T (signed) /Rect [20 300 140 360] /V 5 0 R >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 "
        "XXXXXXXXXX XXXXXXXXXX XXXXXXXXXX] /Contents <" +
            placeholder + "> >>",
        "<< " + widget + "/T (empty) /Ff " + std::to_string(emptyFlags) +
            " /Rect [160 300 280 360] >>",
    });
    const int lt = int(pdf.indexOf("/Contents <")) + 10;
    const int gt = lt + kContentsBytes * 2 + 2;
    const int range = int(pdf.indexOf("[0 XXXXXXXXXX"));
    const QByteArray numbers = QByteArray::number(lt).leftJustified(10, ' ') + ' ' +
        QByteArray::number(gt).leftJustified(10, ' ') + ' ' +
        QByteArray::number(int(pdf.size()) - gt).leftJustified(10, ' ');
    pdf.replace(range + 3, numbers.size(), numbers);
    if (cert.isNull())
        return pdf;
    const QByteArray signature = cmsSign(cert, key, pdf.left(lt) + pdf.mid(gt), zeroTail);
    const QByteArray hex = signature.toHex();
    pdf.replace(lt + 1, hex.size(), hex);
    return pdf;
}

}  // namespace qx::security::test
