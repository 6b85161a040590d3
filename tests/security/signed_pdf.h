// Certificates made for a test and a PDF with two signature fields, one of them signed over its
// /ByteRange with a detached CMS message (OpenSSL's CMS_sign).
#pragma once

#include "../forms/pdf_objects.h"

#include "platform/cert_keys.h"
#include "platform/cert_store.h"
#include "security/signature/sig_module.h"

#include <QByteArray>
#include <QString>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    QByteArray extendedUsage;  // as OpenSSL names them ("emailProtection"); empty: none
    bool authority = false;    // basicConstraints CA:TRUE

    CertRequest& name(const QString& v) { return commonName = v, *this; }
    CertRequest& usage(const QByteArray& v) { return keyUsage = v, *this; }
    CertRequest& mail(const QByteArray& v) { return email = v, *this; }
    CertRequest& validity(long from, long to) { return notBefore = from, notAfter = to, *this; }
    CertRequest& serialNo(const QByteArray& v) { return serial = v, *this; }
    CertRequest& extended(const QByteArray& v) { return extendedUsage = v, *this; }
    CertRequest& ca() { return authority = true, *this; }
};

// Self-signed, or issued by `issuer` (its certificate and key) when one is given.
inline Certificate makeCertificate(const PrivateKey& key, const CertRequest& r,
    const Certificate& issuer = {}, const PrivateKey& issuerKey = {})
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
    X509* issuerX509 = nullptr;
    if (!issuer.isNull()) {
        const auto* p = reinterpret_cast<const unsigned char*>(issuer.der().constData());
        issuerX509 = d2i_X509(nullptr, &p, issuer.der().size());
    }
    X509_set_issuer_name(x, issuerX509 ? X509_get_subject_name(issuerX509) : name);
    X509_set_pubkey(x, key.handle());
    auto addExt = [&](int nid, const QByteArray& value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuerX509 ? issuerX509 : x, x, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    };
    if (!r.keyUsage.isEmpty())
        addExt(NID_key_usage, r.keyUsage);
    if (!r.email.isEmpty())
        addExt(NID_subject_alt_name, "email:" + r.email);
    if (!r.extendedUsage.isEmpty())
        addExt(NID_ext_key_usage, r.extendedUsage);
    if (r.authority)
        addExt(NID_basic_constraints, "critical,CA:TRUE");
    X509_sign(x, issuerX509 ? issuerKey.handle() : key.handle(), EVP_sha256());
    X509_free(issuerX509);
    unsigned char* der = nullptr;
    const int length = i2d_X509(x, &der);
    const QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    X509_free(x);
    return Certificate::fromDer(bytes);
}

// A detached CMS signature (DER) of `data`; with `zeroTail` the message ends in an unsigned
// attribute whose value is two zero bytes, so its own DER ends in zeros.
inline QByteArray cmsSign(const Certificate& cert, const PrivateKey& key, const QByteArray& data,
    bool zeroTail = false, const EVP_MD* digest = nullptr)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
    X509* x = d2i_X509(nullptr, &p, cert.der().size());
    BIO* in = BIO_new_mem_buf(data.constData(), int(data.size()));
    const unsigned flags = CMS_DETACHED | CMS_BINARY;
    CMS_ContentInfo* cms = nullptr;
    if (!digest) {
        cms = CMS_sign(x, key.handle(), nullptr, in, flags);
    } else {
        // The signer's digest chosen: the message is finished after the signer is added.
        cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags | CMS_PARTIAL);
        if (cms &&
            (!CMS_add1_signer(cms, x, key.handle(), digest, flags | CMS_PARTIAL) ||
                CMS_final(cms, in, nullptr, flags) != 1)) {
            CMS_ContentInfo_free(cms);
            cms = nullptr;
        }
    }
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

// A signature module of the default handlers, nothing else.
class VerifyingModule : public ISG_SignatureModule {
public:
    VerifyingModule() { m_handlers.RegisterDefaultHandlers(); }
    IPDE_App* GetApp() override { return nullptr; }
    ISG_SignatureHandlersMgr* GetHandlersMgr() override { return &m_handlers; }
    int CountSignatures(IPDE_PEDocument*) override { return 0; }
    CSG_SignatureF* GetSignature(IPDE_PEDocument*, int) override { return nullptr; }
    CSG_SignatureF* FindSignature(CPDE_Annot*) override { return nullptr; }
    void RemoveSignature(CPDE_Annot*) override {}
    void ClearSignature(CSG_SignatureF*) override {}
    IPDE_AnnotFiller* CreateFiller(CSG_AnnotHandler*) override { return nullptr; }
    IPDE_AnnotDesigner* CreateDesigner(CSG_AnnotHandler*) override { return nullptr; }

    CSG_SigHandlersMgr m_handlers;
};

inline constexpr int kContentsBytes = 4096;

// How signedPdf lays out its file.
struct SignedPdfLayout {
    bool zeroTail = false;
    int emptyFlags = 0;
    std::string sigExtra;      // more entries of the signature dictionary (object 5)
    std::string catalogExtra;  // more entries of the catalog
    std::string subFilter = "adbe.pkcs7.detached";
    bool sha1 = false;    // the message carries the SHA-1 digest (cmsSignSha1)
    int firstOffset = 0;  // the first /ByteRange offset
    // Object 7 the empty text field "name" at [20 365 280 395], object 8 its font.
    bool textField = false;
};

// Object 4 the signed field "signed" (value 5), object 6 the unsigned field "empty" with the
// field flags `emptyFlags`; both on the one 300 x 400 page (object 3), at [20 300 140 360] and
// [160 300 280 360]. Without `cert` the value stays unsigned placeholder bytes.
// The signature message over the signed bytes.
using SignFunction = std::function<QByteArray(const QByteArray& data)>;

inline QByteArray signedPdfWith(const SignedPdfLayout& layout, const SignFunction& sign)
{
    const std::string widget = "/Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R ";
    const std::string placeholder(size_t(kContentsBytes) * 2, '0');
    const std::string text = layout.textField ? " 7 0 R" : "";
    const std::string form =
        layout.textField ? " /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >>" : "";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R" + text +
            "] /SigFlags 3" + form + " >> " + layout.catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R" + text + "] >>",
        "<< " + widget + "/T (signed) /Rect [20 300 140 360] /V 5 0 R >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /" + layout.subFilter + " " +
            layout.sigExtra +
            " /ByteRange [XXXXXXXXXX XXXXXXXXXX XXXXXXXXXX XXXXXXXXXX] /Contents <" + placeholder +
            "> >>",
        "<< " + widget + "/T (empty) /Ff " + std::to_string(layout.emptyFlags) +
            " /Rect [160 300 280 360] >>",
    };
    if (layout.textField) {
        objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /P 3 0 R /T (name) "
                          "/Rect [20 365 280 395] /DA (/Helv 14 Tf 0 g) /MK << /BC [0 0 1] >> >>");
        objects.push_back(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    }
    QByteArray pdf = qx::forms::test::makePdf(objects);
    const int lt = int(pdf.indexOf("/Contents <")) + 10;
    const int gt = lt + kContentsBytes * 2 + 2;
    const int range = int(pdf.indexOf("[XXXXXXXXXX"));
    const int first = layout.firstOffset;
    const QByteArray numbers = QByteArray::number(first).leftJustified(10, ' ') + ' ' +
        QByteArray::number(lt - first).leftJustified(10, ' ') + ' ' +
        QByteArray::number(gt).leftJustified(10, ' ') + ' ' +
        QByteArray::number(int(pdf.size()) - gt).leftJustified(10, ' ');
    pdf.replace(range + 1, numbers.size(), numbers);
    if (!sign)
        return pdf;
    const QByteArray hex = sign(pdf.mid(first, lt - first) + pdf.mid(gt)).toHex();
    pdf.replace(lt + 1, hex.size(), hex);
    return pdf;
}

inline QByteArray signedPdf(
    const Certificate& cert, const PrivateKey& key, const SignedPdfLayout& layout)
{
    if (cert.isNull())
        return signedPdfWith(layout, {});
    return signedPdfWith(layout, [&](const QByteArray& data) {
        return layout.sha1 ? cmsSignSha1(cert, key, data)
                           : cmsSign(cert, key, data, layout.zeroTail);
    });
}

inline QByteArray signedPdf(
    const Certificate& cert, const PrivateKey& key, bool zeroTail = false, int emptyFlags = 0)
{
    SignedPdfLayout layout;
    layout.zeroTail = zeroTail;
    layout.emptyFlags = emptyFlags;
    return signedPdf(cert, key, layout);
}

// The signature dictionary entries and catalog entries of a certification at `level`.
inline SignedPdfLayout certifiedLayout(int level)
{
    SignedPdfLayout layout;
    layout.sigExtra = "/Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams "
                      "<< /P " +
        std::to_string(level) + " /Type /TransformParams /V /1.2 >> >>]";
    layout.catalogExtra = "/Perms << /DocMDP 5 0 R >>";
    return layout;
}

// Appends an incremental update that defines `objects` (number, body) and, when `xrefOnly` holds
// (number, offset) pairs, cross-reference entries at those offsets without objects; the trailer
// keeps /Root 1 0 R and `trailerExtra`.
inline QByteArray appendRevision(const QByteArray& pdf,
    const std::vector<std::pair<int, std::string>>& objects,
    const std::vector<std::pair<int, int>>& xrefOnly = {}, const std::string& trailerExtra = {})
{
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    const int previous = pdf.mid(startAt + 9).trimmed().split('\n').value(0).toInt();
    const qsizetype sizeAt = pdf.lastIndexOf("/Size ");
    int size = pdf.mid(sizeAt + 6, 12).split(' ').value(0).toInt();
    QByteArray out = pdf;
    std::vector<std::pair<int, int>> entries = xrefOnly;
    for (const auto& [number, body] : objects) {
        entries.emplace_back(number, int(out.size()));
        out += QByteArray::number(number) + " 0 obj\n" + QByteArray::fromStdString(body) +
            "\nendobj\n";
    }
    const int xref = int(out.size());
    out += "xref\n";
    for (const auto& [number, offset] : entries) {
        size = std::max(size, number + 1);
        out += QByteArray::number(number) + " 1\n" +
            QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R /Prev " +
        QByteArray::number(previous) + " " + QByteArray::fromStdString(trailerExtra) +
        " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace qx::security::test
