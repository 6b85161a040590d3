/*
 * Opens certificate-security envelopes with the user's own keys and keeps the recipients found in
 * them, each with one permission word. The user's certificates and keys are gathered first; each
 * recipient of an envelope is then compared with them, and a match is decrypted into the seed and
 * permission bytes that the import reads. The recipient list is a vector searched by certificate,
 * so a certificate has one entry, and a permission can be set only after its certificate was
 * added. Serialising writes the certificates without their permissions, so newly loaded ones start
 * at -4.
 */
#include "security/protect/protect_recipients.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <memory>

#include "editing/global_wnd.h"
#include "security/protect/protect_crypt.h"
#include "security/protect/protect_policy.h"
#include "security/signature/cert_store.h"

using qx::platform::Certificate;

namespace {

// The content of an envelope carries the 20-byte seed and the 4-byte permission word.
constexpr int kContentBytes = 24;

struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct Pkcs7Free {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The decoder moves the pointer it is given, so it gets a local one. DER that does not parse gives
// a null pointer, which callers test.
X509Ptr toX509(const Certificate& cert)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
    return X509Ptr(d2i_X509(nullptr, &p, cert.der().size()));
}

CmsPtr parseCms(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return CmsPtr(d2i_CMS_ContentInfo(nullptr, &p, der.size()));
}

// OpenSSL 3 keeps RC2, the content cipher of the envelopes iText and Acrobat write, in its
// legacy provider: a library context of its own holds it beside the default provider, for the
// decryption of envelopes only (null when OpenSSL has neither).
OSSL_LIB_CTX* envelopeContext()
{
    // Built once, on first use, and kept until the process ends. Both providers must load; if
    // either fails the context is freed, and the null result is remembered, so loading is not
    // tried again.
    static OSSL_LIB_CTX* const context = [] {
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        if (c && (!OSSL_PROVIDER_load(c, "default") || !OSSL_PROVIDER_load(c, "legacy"))) {
            OSSL_LIB_CTX_free(c);
            c = nullptr;
        }
        return c;
    }();
    return context;
}

// The envelope read in the envelope context, so that its content decrypts whatever its cipher.
CmsPtr parseEnvelope(const QByteArray& der)
{
    // Without the extra context the envelope is still parsed in the default one, so only content
    // whose cipher needs the legacy provider stays closed.
    OSSL_LIB_CTX* context = envelopeContext();
    if (!context)
        return parseCms(der);
    // The empty object is created first because it carries the library context, which decoding
    // into it keeps. Letting the decoder allocate the object would tie it to the default context.
    CMS_ContentInfo* cms = CMS_ContentInfo_new_ex(context, nullptr);
    if (!cms)
        return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    // On failure the object is freed and the pointer cleared.
    d2i_CMS_ContentInfo(&cms, &p, der.size());
    return CmsPtr(cms);
}

// The content decrypted for recipient `index` with the key; nothing when it does not open.
std::optional<QByteArray> decryptFor(
    const QByteArray& envelope, int index, const CPDE_ProtectorUserKey& user)
{
    // Each attempt parses the envelope again, since setting a key and decrypting change the CMS
    // object. The index stays right because the caller counted the recipients in the same bytes.
    CmsPtr cms = parseEnvelope(envelope);
    if (!cms)
        return std::nullopt;
    STACK_OF(CMS_RecipientInfo)* infos = CMS_get0_RecipientInfos(cms.get());
    CMS_RecipientInfo* ri = infos ? sk_CMS_RecipientInfo_value(infos, index) : nullptr;
    // The recipient info owns the reference it is given.
    if (!ri || !user.key.handle() || EVP_PKEY_up_ref(user.key.handle()) != 1)
        return std::nullopt;
    // On success the recipient info takes over the reference added above. On failure that
    // reference is still held here and must be released, or the key leaks.
    if (CMS_RecipientInfo_set0_pkey(ri, user.key.handle()) != 1) {
        EVP_PKEY_free(user.key.handle());
        return std::nullopt;
    }
    if (CMS_RecipientInfo_decrypt(cms.get(), ri) != 1)
        return std::nullopt;
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    // The content key is set: the content decrypts without a key of its own.
    if (!out || CMS_decrypt(cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY) != 1)
        return std::nullopt;
    char* data = nullptr;
    const long len = BIO_get_mem_data(out.get(), &data);
    // The data pointer leads into the memory BIO, which is freed on return, so the bytes are
    // copied out here.
    return QByteArray(data, static_cast<qsizetype>(len));
}

}  // namespace

// A certificate present in both sources is listed once, from the first copy that yields a key. One
// without a key is not recorded, so a second copy, which may name another key file, gets its own
// try.
std::vector<CPDE_ProtectorUserKey> UserDecryptionKeys(IPDE_App* app)
{
    std::vector<CPDE_ProtectorUserKey> keys;
    const auto take = [&](const Certificate& cert) {
        for (const CPDE_ProtectorUserKey& k : keys)
            if (k.certificate == cert)
                return;
        qx::platform::PrivateKey key = GetCertificatePrivateKey(app, cert);
        if (!key.isNull())
            keys.push_back({cert, key});
    };
    if (std::unique_ptr<qx::platform::CertStore> my = OpenSystemStore(QStringLiteral("My")))
        for (const Certificate& cert : my->certificates())
            take(cert);
    IGlobalWnd* dialogs = app ? GetGlobalWndInterface(app) : nullptr;
    if (HCERTSTORE ids = dialogs ? dialogs->OpenDigitalIDStore() : nullptr)
        for (const Certificate& cert : ids->certificates())
            take(cert);
    return keys;
}

std::vector<CPDE_ProtectorOpenedEnvelope> OpenEnvelope(
    const QByteArray& envelope, const std::vector<CPDE_ProtectorUserKey>& keys)
{
    std::vector<CPDE_ProtectorOpenedEnvelope> opened;
    CmsPtr cms = parseCms(envelope);
    // Anything but enveloped data, such as a signed message, gives an empty list, the same result
    // as an envelope that no key opens.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped)
        return opened;
    STACK_OF(CMS_RecipientInfo)* infos = CMS_get0_RecipientInfos(cms.get());
    const int count = infos ? sk_CMS_RecipientInfo_num(infos) : 0;
    for (int i = 0; i < count; ++i) {
        CMS_RecipientInfo* ri = sk_CMS_RecipientInfo_value(infos, i);
        // The certificate comparison below is defined only for key-transport recipients, so the
        // other kinds are passed over first.
        if (CMS_RecipientInfo_type(ri) != CMS_RECIPINFO_TRANS)
            continue;
        for (const CPDE_ProtectorUserKey& user : keys) {
            X509Ptr x = toX509(user.certificate);
            // Zero means the recipient identifier names this certificate. It is a cheap filter
            // before decryption, which alone proves that the key fits.
            if (!x || CMS_RecipientInfo_ktri_cert_cmp(ri, x.get()) != 0)
                continue;
            if (std::optional<QByteArray> content = decryptFor(envelope, i, user)) {
                opened.push_back({user.certificate, *content});
                // The first key that opens a recipient settles it, so a recipient adds at most one
                // result even when several keys match its identifier.
                break;
            }
        }
    }
    return opened;
}

// Only the 20-byte seed is required here. A content of 20 bytes is returned, while
// ImportFromEnvelope skips it because it needs 24 for the permission word.
std::optional<QByteArray> OpenEnvelopeForUser(IPDE_App* app, const QByteArray& envelope)
{
    const std::vector<CPDE_ProtectorOpenedEnvelope> opened =
        OpenEnvelope(envelope, UserDecryptionKeys(app));
    for (const CPDE_ProtectorOpenedEnvelope& e : opened)
        if (e.content.size() >= 20)
            return e.content;
    return std::nullopt;
}

// ---- The recipients ----

const CPDE_ProtectorRecipients::Entry* CPDE_ProtectorRecipients::find(const Certificate& cert) const
{
    for (const Entry& e : m_entries)
        if (e.certificate == cert)
            return &e;
    return nullptr;
}

const Certificate* CPDE_ProtectorRecipients::AddRecipient(const Certificate& cert)
{
    if (cert.isNull())
        return nullptr;
    EnsureStore();
    // The entry is built from the DER bytes alone, so nothing else attached to the caller's
    // certificate comes along.
    if (!find(cert))
        m_entries.push_back({Certificate::fromDer(cert.der()), -4});
    // Adding a known certificate again resets its permission to -4, so another value must be set
    // after this call, as ImportFromEnvelope does. The returned pointer leads into the vector and
    // can dangle once another entry is added.
    SetPermission(cert, -4);
    return &find(cert)->certificate;
}

void CPDE_ProtectorRecipients::SetPermission(const Certificate& cert, int32_t permission)
{
    // The cast only undoes the const of the shared lookup; the entries themselves are not const.
    // An unknown certificate is ignored.
    if (const Entry* e = find(cert))
        const_cast<Entry*>(e)->permission = permission;
}

int32_t CPDE_ProtectorRecipients::GetPermission(const Certificate& cert) const
{
    const Entry* e = find(cert);
    return e ? e->permission : -4;
}

void CPDE_ProtectorRecipients::GetCertificates(std::vector<Certificate>& out) const
{
    out.clear();
    for (const Entry& e : m_entries)
        out.push_back(e.certificate);
}

BOOL CPDE_ProtectorRecipients::ContainsCertificate(const Certificate& cert) const
{
    return find(cert) ? 1 : 0;
}

void CPDE_ProtectorRecipients::RemoveAll()
{
    // The store stays opened, so SerializeStore afterwards still builds a bundle, one without
    // certificates.
    m_entries.clear();
}

QByteArray CPDE_ProtectorRecipients::SerializeStore() const
{
    if (!m_opened)
        return {};
    std::unique_ptr<PKCS7, Pkcs7Free> p7(PKCS7_new());
    if (!p7 || PKCS7_set_type(p7.get(), NID_pkcs7_signed) != 1 ||
        PKCS7_content_new(p7.get(), NID_pkcs7_data) != 1)
        return {};
    for (const Entry& e : m_entries) {
        X509Ptr x = toX509(e.certificate);
        // The bundle takes its own reference, so the local one is still freed. One certificate
        // that cannot be added voids the whole result, so a partial list is not returned.
        if (!x || PKCS7_add_certificate(p7.get(), x.get()) != 1)
            return {};
    }
    // The first call only measures; the second writes and moves the pointer. A differing length on
    // the second pass gives an empty result.
    const int len = i2d_PKCS7(p7.get(), nullptr);
    if (len <= 0)
        return {};
    QByteArray out(len, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    return i2d_PKCS7(p7.get(), &p) == len ? out : QByteArray();
}

void CPDE_ProtectorRecipients::LoadFromSerializedStore(const QByteArray& bytes)
{
    // The store counts as opened even when the bytes turn out not to parse, and entries already
    // present stay.
    EnsureStore();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    std::unique_ptr<PKCS7, Pkcs7Free> p7(d2i_PKCS7(nullptr, &p, bytes.size()));
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign)
        return;
    STACK_OF(X509)* certs = p7->d.sign->cert;
    for (int i = 0; certs && i < sk_X509_num(certs); ++i) {
        X509* x = sk_X509_value(certs, i);
        const int len = i2d_X509(x, nullptr);
        if (len <= 0)
            continue;
        QByteArray der(len, '\0');
        auto* out = reinterpret_cast<unsigned char*>(der.data());
        i2d_X509(x, &out);
        const Certificate cert = Certificate::fromDer(der);
        // The check is more than a saving: AddRecipient on a known certificate would reset its
        // permission to -4.
        if (!cert.isNull() && !ContainsCertificate(cert))
            AddRecipient(cert);
    }
}

const Certificate* CPDE_ProtectorRecipients::FindByIssuerHash(const QString& hash) const
{
    // Certificates from one issuer share this hash, so the earliest added one is returned for all
    // of them.
    for (const Entry& e : m_entries)
        if (DigestText(e.certificate.issuerDer()) == hash)
            return &e.certificate;
    return nullptr;
}

void CPDE_ProtectorRecipients::ImportFromEnvelope(const QByteArray& envelope)
{
    ImportFromEnvelope(envelope, UserDecryptionKeys(m_app));
}

void CPDE_ProtectorRecipients::ImportFromEnvelope(
    const QByteArray& envelope, const std::vector<CPDE_ProtectorUserKey>& keys)
{
    for (const CPDE_ProtectorOpenedEnvelope& e : OpenEnvelope(envelope, keys)) {
        // A content too short to hold the permission word is no recipient entry of ours.
        if (e.content.size() < kContentBytes)
            continue;
        const auto* b = reinterpret_cast<const unsigned char*>(e.content.constData());
        // The word is stored high byte first: FF FF FF FC becomes 0xFFFFFFFC, which is -4 as a
        // signed value. Each byte is widened to unsigned before the shift, so a high top byte does
        // not overflow an int.
        const auto permission = static_cast<int32_t>((uint32_t(b[20]) << 24) |
            (uint32_t(b[21]) << 16) | (uint32_t(b[22]) << 8) | uint32_t(b[23]));
        // The order matters, as SetPermission ignores a certificate that is not yet in the list.
        // When the same certificate turns up again, the last permission read wins.
        AddRecipient(e.certificate);
        SetPermission(e.certificate, StoredCertificatePermission(permission));
    }
}
