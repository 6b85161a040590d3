/*
 * Checks PDF signatures with OpenSSL and turns the outcome into texts and icons.
 * VerifySignatureOfFile cuts the signed ranges out of the file and hands them to a handler, which
 * CSG_SigHandlersMgr finds by the signature's SubFilter. The three CMS handlers fill a
 * CSG_PKIVerifyResult: it starts as invalid and becomes valid only at the end of a successful
 * check. That state covers the mathematics alone; certificate chain, revocation and expiry are
 * judged later by the result's own methods. CheckRevocationData has to run before those that read
 * m_revocation.
 */
#include "security/signature/signature_handler.h"

#include "host/string_table.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

// The end of the BER element that starts at `at` (its header, content and, for an indefinite
// length, its end-of-contents octets); -1 when it does not end within `length` bytes.
std::int64_t berElementEnd(
    const std::uint8_t* data, std::int64_t length, std::int64_t at, int depth)
{
    // The depth limit bounds the recursion on nested indefinite lengths; at least a tag and a
    // length byte must be left.
    if (depth > 64 || at + 2 > length)
        return -1;
    const bool constructed = (data[at] & 0x20) != 0;
    std::int64_t pos = at + 1;
    // A tag number of 31 means the number continues in the following bytes; the last of them has
    // its high bit clear.
    if ((data[at] & 0x1f) == 0x1f) {
        while (pos < length && (data[pos] & 0x80))
            ++pos;
        ++pos;
    }
    if (pos >= length)
        return -1;
    const std::uint8_t first = data[pos++];
    // 0x80 is the indefinite length, allowed only for constructed elements. The children are
    // skipped one by one until two zero bytes stand where the next child would begin.
    if (first == 0x80) {
        if (!constructed)
            return -1;
        while (pos + 2 <= length) {
            if (data[pos] == 0 && data[pos + 1] == 0)
                return pos + 2;
            pos = berElementEnd(data, length, pos, depth + 1);
            if (pos < 0)
                return -1;
        }
        return -1;
    }
    std::int64_t content = first;
    if (first & 0x80) {
        // The long form: the low seven bits count the length bytes. 30 82 01 0A has two of them,
        // giving 266 bytes of content and an end at 4 + 266 = 270.
        const int bytes = first & 0x7f;
        if (bytes > 8 || pos + bytes > length)
            return -1;
        content = 0;
        for (int i = 0; i < bytes; ++i)
            content = (content << 8) | data[pos++];
    }
    // Eight length bytes can make the value negative. Comparing with the bytes left, and not
    // adding to pos first, keeps the sum from overflowing.
    if (content < 0 || content > length - pos)
        return -1;
    return pos + content;
}

// With these deleters the early returns of the Verify methods release the OpenSSL objects.
struct CmsFree {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Borrowed, never deleted here. It serves results that were created without an application of
// their own.
IPDE_App* g_signatureHost = nullptr;

// The signer's certificate from the message's own certificates into the result's store.
void addSignerCertificate(CMS_ContentInfo* cms, CSG_PKIVerifyResult* out)
{
    // CMS_set1_signers_certs also links each signer to its certificate inside the message, which
    // is what CMS_SignerInfo_get0_algs returns below and in algorithmProblem. Without a match
    // nothing is stored.
    if (!out || CMS_set1_signers_certs(cms, nullptr, 0) <= 0)
        return;
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    if (!infos || sk_CMS_SignerInfo_num(infos) <= 0)
        return;
    CMS_SignerInfo* info = sk_CMS_SignerInfo_value(infos, 0);
    X509* signer = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, &signer, nullptr, nullptr);
    out->m_CertStore.AddCertificate(CSG_Certificate::fromX509(signer));
    // The message's other certificates, for the chain to a trusted one.
    if (STACK_OF(X509)* all = CMS_get1_certs(cms)) {
        // The signer itself is left out, so m_chain holds only the certificates that may lead from
        // it to an issuer.
        for (int i = 0; i < sk_X509_num(all); ++i)
            if (X509_cmp(sk_X509_value(all, i), signer) != 0)
                out->m_chain.push_back(CSG_Certificate::fromX509(sk_X509_value(all, i)));
        sk_X509_pop_free(all, X509_free);
    }
    // The signed signing time.
    const int at = CMS_signed_get_attr_by_NID(info, NID_pkcs9_signingTime, -1);
    X509_ATTRIBUTE* attribute = at >= 0 ? CMS_signed_get_attr(info, at) : nullptr;
    ASN1_TYPE* value = attribute ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    struct tm time = {};
    // Both time types share the ASN1_STRING layout, so one union member serves for either. tm
    // counts years from 1900 and months from 0: 124 and 0 become January 2024. This time is only
    // the signer's own statement.
    if (value && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME) &&
        ASN1_TIME_to_tm(value->value.utctime, &time) == 1)
        out->m_signingTime = QDateTime(QDate(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday),
            QTime(time.tm_hour, time.tm_min, time.tm_sec), Qt::UTC);
}

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// The pointer belongs to the message and is valid only as long as it is; null when there are no
// signers.
CMS_SignerInfo* firstSignerInfo(CMS_ContentInfo* cms)
{
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    return infos && sk_CMS_SignerInfo_num(infos) > 0 ? sk_CMS_SignerInfo_value(infos, 0) : nullptr;
}

QString objectName(const ASN1_OBJECT* object)
{
    char text[128] = {};
    if (!object || OBJ_obj2txt(text, sizeof text, object, 0) <= 0)
        return QStringLiteral("?");
    return QString::fromLatin1(text);
}

// Why the message cannot be checked: its reason text for an algorithm that is unknown here or
// that the crypto library refuses with the signer's key.
QString uncheckableReason(const QString& algorithm)
{
    // Only the first %s is replaced. A text without the mark is returned unchanged.
    QString text = qx::host::LoadResourceString(unsigned(kSigAlgorithmUncheckableTextId));
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, algorithm);
    return text;
}

bool isEdwardsKey(EVP_PKEY* key)
{
    return key && (EVP_PKEY_is_a(key, "ED25519") || EVP_PKEY_is_a(key, "ED448"));
}

// The reason the first signer's algorithms cannot be checked, empty when they can: an unknown
// digest or signature algorithm, a public key that cannot be read, or a key and digest that the
// library refuses to verify with (Edwards keys aside, which are checked here).
QString algorithmProblem(CMS_ContentInfo* cms)
{
    // Without a signer or its certificate no problem is reported; the check that follows then
    // fails by itself and the state stays invalid instead of unknown.
    CMS_SignerInfo* info = firstSignerInfo(cms);
    if (!info)
        return {};
    X509* signer = nullptr;
    X509_ALGOR* digestAlgorithm = nullptr;
    X509_ALGOR* signatureAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, &signer, &digestAlgorithm, &signatureAlgorithm);
    const ASN1_OBJECT* digestOid = nullptr;
    const ASN1_OBJECT* signatureOid = nullptr;
    X509_ALGOR_get0(&digestOid, nullptr, nullptr, digestAlgorithm);
    X509_ALGOR_get0(&signatureOid, nullptr, nullptr, signatureAlgorithm);
    const EVP_MD* md = digestOid ? EVP_get_digestbyobj(digestOid) : nullptr;
    if (!md)
        return uncheckableReason(objectName(digestOid));
    if (!signatureOid || OBJ_obj2nid(signatureOid) == NID_undef)
        return uncheckableReason(objectName(signatureOid));
    if (!signer)
        return {};
    EVP_PKEY* key = X509_get0_pubkey(signer);
    // The key cannot be decoded, so its algorithm is named from the identifier in the
    // certificate's public key info.
    if (!key) {
        ERR_clear_error();
        const ASN1_OBJECT* keyOid = nullptr;
        X509_PUBKEY_get0_param(const_cast<ASN1_OBJECT**>(&keyOid), nullptr, nullptr, nullptr,
            X509_get_X509_PUBKEY(signer));
        return uncheckableReason(objectName(keyOid));
    }
    // Edwards keys hash internally, and OpenSSL refuses to initialise them with a separate digest.
    // The trial below would wrongly report them as uncheckable.
    if (isEdwardsKey(key))
        return {};
    // A trial initialisation without data: it shows whether the library accepts this key together
    // with this digest. The error queue is cleared so that a refusal does not surface in a later
    // OpenSSL call.
    MdCtxPtr ctx(EVP_MD_CTX_new());
    const bool usable = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key) == 1;
    ERR_clear_error();
    if (!usable)
        return uncheckableReason(QString::fromLatin1(EVP_PKEY_get0_type_name(key)) +
            QStringLiteral(" / ") + objectName(digestOid));
    return {};
}

// The digest of `data` by `md`; an extendable-output digest gives the length its Edwards-curve
// signatures use (64 bytes of SHAKE256, 32 of SHAKE128).
QByteArray digestOf(const EVP_MD* md, const QByteArray& data)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.constData(), size_t(data.size())) != 1)
        return {};
    if (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) {
        QByteArray out(EVP_MD_is_a(md, "SHAKE256") ? 64 : 32, 0);
        return EVP_DigestFinalXOF(
                   ctx.get(), reinterpret_cast<unsigned char*>(out.data()), size_t(out.size())) == 1
            ? out
            : QByteArray();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

// Below 128 the length is one byte; above, a count byte with the high bit set precedes the
// big-endian value. 127 gives 7F, 200 gives 81 C8, 300 gives 82 01 2C.
QByteArray derLength(qsizetype length)
{
    if (length < 0x80)
        return QByteArray(1, char(length));
    QByteArray bytes;
    for (qsizetype n = length; n > 0; n >>= 8)
        bytes.prepend(char(n & 0xff));
    return QByteArray(1, char(0x80 | bytes.size())) + bytes;
}

// The DER of the signer's signed attributes as a SET, in their order: what the signature covers.
QByteArray signedAttributesDer(CMS_SignerInfo* info)
{
    QByteArray body;
    for (int i = 0; i < CMS_signed_get_attr_count(info); ++i) {
        unsigned char* der = nullptr;
        const int length = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(info, i), &der);
        if (length <= 0)
            return {};
        body.append(reinterpret_cast<const char*>(der), length);
        OPENSSL_free(der);
    }
    // In the message the attributes carry a context tag, but CMS signs them under the SET tag
    // 0x31, so the header is rebuilt here.
    return QByteArray(1, char(0x31)) + derLength(body.size()) + body;
}

// An Ed25519 or Ed448 signer checked here: with signed attributes, their message digest against
// `content` and the signature over their DER; without, the signature over `content` itself.
bool verifyEdwards(CMS_ContentInfo* cms, const QByteArray& content)
{
    // For a signer with any other kind of key this answers false, so the failure of CMS_verify
    // that led here stands.
    CMS_SignerInfo* info = firstSignerInfo(cms);
    X509* signer = nullptr;
    X509_ALGOR* digestAlgorithm = nullptr;
    if (!info)
        return false;
    CMS_SignerInfo_get0_algs(info, nullptr, &signer, &digestAlgorithm, nullptr);
    EVP_PKEY* key = signer ? X509_get0_pubkey(signer) : nullptr;
    if (!isEdwardsKey(key))
        return false;
    QByteArray covered = content;
    if (CMS_signed_get_attr_count(info) > 0) {
        const ASN1_OBJECT* digestOid = nullptr;
        X509_ALGOR_get0(&digestOid, nullptr, nullptr, digestAlgorithm);
        const EVP_MD* md = digestOid ? EVP_get_digestbyobj(digestOid) : nullptr;
        // -3 accepts the attribute only when it occurs exactly once with exactly one value, so a
        // second digest cannot be slipped past the comparison.
        const auto* stated = static_cast<const ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
            info, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
        const auto* type = static_cast<const ASN1_OBJECT*>(CMS_signed_get0_data_by_OBJ(
            info, OBJ_nid2obj(NID_pkcs9_contentType), -3, V_ASN1_OBJECT));
        const QByteArray digest = md ? digestOf(md, content) : QByteArray();
        // The lengths are compared first, so memcmp never reads past the stated digest.
        if (!stated || digest.isEmpty() || ASN1_STRING_length(stated) != digest.size() ||
            std::memcmp(ASN1_STRING_get0_data(stated), digest.constData(), size_t(digest.size())) !=
                0)
            return false;
        // The signed content type must be the one the message declares; otherwise the attributes
        // belong to another kind of content.
        if (!type || OBJ_cmp(type, CMS_get0_eContentType(cms)) != 0)
            return false;
        // From here the signature is checked over the attributes. The content is still bound
        // through the message digest compared above.
        covered = signedAttributesDer(info);
        if (covered.isEmpty())
            return false;
    }
    const ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(info);
    // Edwards signatures are verified in one call over the whole data, with no digest named.
    MdCtxPtr ctx(EVP_MD_CTX_new());
    const bool ok = signature && ctx &&
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestVerify(ctx.get(), ASN1_STRING_get0_data(signature),
            size_t(ASN1_STRING_length(signature)),
            reinterpret_cast<const unsigned char*>(covered.constData()),
            size_t(covered.size())) == 1;
    ERR_clear_error();
    return ok;
}

// The digest by `md` of the ranges joined in order; false when it cannot be made.
bool digestOfRanges(const EVP_MD* md, int rangeCount, const std::uint8_t* const* ranges,
    const int* lengths, unsigned char* digest, unsigned int* digestLength)
{
    EVP_MD_CTX* ctx = md ? EVP_MD_CTX_new() : nullptr;
    bool hashed = ctx && EVP_DigestInit_ex(ctx, md, nullptr) == 1;
    // An empty range is skipped because its pointer may be null. The ranges are hashed without a
    // separator, as if the gap between them did not exist.
    for (int i = 0; hashed && i < rangeCount; ++i)
        hashed = lengths[i] == 0 || EVP_DigestUpdate(ctx, ranges[i], size_t(lengths[i])) == 1;
    hashed = hashed && EVP_DigestFinal_ex(ctx, digest, digestLength) == 1;
    EVP_MD_CTX_free(ctx);
    return hashed;
}

// The caller owns the new result. A null `result` asks for the answer only, so every use of the
// returned pointer has to be guarded. Starting as invalid lets the handlers return early at any
// failure without setting a state.
CSG_PKIVerifyResult* newResult(ISG_SignatureHandler* handler, CSG_PKIVerifyResult** result)
{
    if (!result)
        return nullptr;
    auto* out = new CSG_PKIVerifyResult();
    *result = out;
    out->m_pHandler = handler;
    out->m_CertStore.Open();
    out->m_nState = kSigStateInvalid;
    return out;
}

// Guards the pointer arithmetic of the handlers: negative lengths and null ranges with a length
// are refused, while a null range of length 0 passes.
bool rangesReadable(int rangeCount, const std::uint8_t* const* ranges, const int* lengths)
{
    if (rangeCount < 0 || (rangeCount > 0 && (!ranges || !lengths)))
        return false;
    for (int i = 0; i < rangeCount; ++i) {
        if (lengths[i] < 0 || (lengths[i] > 0 && !ranges[i]))
            return false;
    }
    return true;
}

}  // namespace

IPDE_App* GetSignatureHost()
{
    return g_signatureHost;
}

void SetSignatureHost(IPDE_App* app)
{
    g_signatureHost = app;
}

// The store takes the shared host at once, but m_app keeps the null, so host() looks the shared
// one up at each call.
CSG_PKIVerifyResult::CSG_PKIVerifyResult(IPDE_App* app)
    : m_CertStore(app ? app : g_signatureHost)
    , m_app(app)
{}

IPDE_App* CSG_PKIVerifyResult::host() const
{
    return m_app ? m_app : g_signatureHost;
}

// The stated signing time when there is one, otherwise the present. IsAnyCertificateExpired judges
// validity at this moment.
QDateTime CSG_PKIVerifyResult::CheckTime() const
{
    return m_signingTime.isValid() ? m_signingTime : QDateTime::currentDateTimeUtc();
}

// Reads the handler that made the result. The handlers belong to CSG_SigHandlersMgr, so a result
// must not be used after its manager is gone.
bool CSG_PKIVerifyResult::IsDocumentTimestamp() const
{
    return m_pHandler && m_pHandler->GetSubFilter() == kSubFilterTimestamp;
}

// Every certificate in the store has to pass both the usage and the chain test; the usage asked
// for depends on whether this is a document timestamp. An empty store or a revoked signer answers
// 0.
BOOL CSG_PKIVerifyResult::AreCertificatesTrusted() const
{
    if (!m_CertStore.First() || m_revocation.revoked)
        return 0;
    const bool stamp = IsDocumentTimestamp();
    for (const CSG_Certificate* cert = m_CertStore.First(); cert; cert = m_CertStore.Next(cert)) {
        if (!(stamp ? MayStampTimes(*cert) : CSG_CertStore::MaySignDocuments(*cert)) ||
            !ChainsToTrustedCertificate(host(), *cert, m_chain))
            return 0;
    }
    return 1;
}

QString CSG_PKIVerifyResult::TimestampAuthorityText() const
{
    const CSG_Certificate* authority = m_CertStore.First();
    if (!IsDocumentTimestamp() || !authority)
        return {};
    int id = 0;
    // Only one reason is given: a certificate not meant for timestamps is reported before the
    // chain is looked at. No problem gives an empty text.
    if (!MayStampTimes(*authority))
        id = kSigTimestampUsageTextId;
    else if (!ChainsToTrustedCertificate(host(), *authority, m_chain))
        id = kSigTimestampUntrustedTextId;
    if (!id)
        return {};
    return qx::host::LoadResourceString(unsigned(id))
        .replace(QStringLiteral("%s"), GetCertificateDisplayName(*authority, 0));
}

void CSG_PKIVerifyResult::CheckRevocationData()
{
    // Cleared first, so the early return below does not leave the answer of a previous call
    // behind.
    m_revocation = {};
    const CSG_Certificate* signer = m_CertStore.First();
    if (!signer || m_revocationData.empty())
        return;
    std::vector<CSG_Certificate> trusted;
    for (const QString& name : SystemStoreNames())
        if (const std::unique_ptr<qx::platform::CertStore> store = OpenSystemStore(name))
            for (const CSG_Certificate& c : store->certificates())
                trusted.push_back(c);
    // Two different sets: the signer's issuer is looked for among the message's and the system's
    // certificates, while the certificates that came with the revocation data are used only for
    // the timestamp.
    std::vector<CSG_Certificate> candidates = m_chain;
    candidates.insert(candidates.end(), trusted.begin(), trusted.end());
    std::vector<CSG_Certificate> others = m_chain;
    others.insert(
        others.end(), m_revocationData.certificates.begin(), m_revocationData.certificates.end());
    m_timestampTime = TrustedTimestampTime(m_message, trusted, others);
    // The earlier of the signature's own timestamp and a document timestamp over it.
    QDateTime at = m_timestampTime;
    // An invalid time never replaces a valid one. With a signature timestamp at 10:00 and a
    // document timestamp at 09:00, 09:00 is used; with neither, `at` stays invalid.
    if (m_documentTimestampTime.isValid() && (!at.isValid() || m_documentTimestampTime < at))
        at = m_documentTimestampTime;
    m_revocation = CheckRevocation(*signer, candidates, m_revocationData, at);
}

QString CSG_PKIVerifyResult::RevokedText() const
{
    if (!m_revocation.revoked)
        return {};
    QString text = qx::host::LoadResourceString(unsigned(kSigRevokedTextId));
    const QString when = m_revocation.when.isValid()
        ? m_revocation.when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"))
        : QStringLiteral("?");
    // Each pass replaces one mark, the subject first and the time second. Replacing all marks at
    // once would put the subject in both places.
    for (const QString& part : {m_revocation.subject, when}) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"));
        if (at >= 0)
            text.replace(at, 2, part);
    }
    return text;
}

QString CSG_PKIVerifyResult::RevocationUncheckedText() const
{
    // A revoked signer is left to RevokedText, so the two texts never appear together.
    if (m_revocation.revoked || !m_revocation.unchecked)
        return {};
    return qx::host::LoadResourceString(unsigned(kSigRevocationUncheckedTextId))
        .replace(QStringLiteral("%s"), m_revocation.subject);
}

QString CSG_PKIVerifyResult::WeakDigestText() const
{
    // The first signer's digest; the SHA-1 handler's content is a SHA-1 digest of the ranges.
    int nid = NID_undef;
    // Here the algorithm follows from the SubFilter alone, so the message is not parsed.
    if (m_pHandler && m_pHandler->GetSubFilter() == kSubFilterSha1) {
        nid = NID_sha1;
    } else if (!m_message.isEmpty()) {
        const auto* p = reinterpret_cast<const unsigned char*>(m_message.constData());
        CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, m_message.size());
        STACK_OF(CMS_SignerInfo)* infos = cms ? CMS_get0_SignerInfos(cms) : nullptr;
        if (infos && sk_CMS_SignerInfo_num(infos) > 0) {
            X509_ALGOR* digest = nullptr;
            CMS_SignerInfo_get0_algs(
                sk_CMS_SignerInfo_value(infos, 0), nullptr, nullptr, &digest, nullptr);
            const ASN1_OBJECT* oid = nullptr;
            if (digest)
                X509_ALGOR_get0(&oid, nullptr, nullptr, digest);
            // The identifier is turned into a number before the message that owns it is freed.
            nid = oid ? OBJ_obj2nid(oid) : NID_undef;
        }
        CMS_ContentInfo_free(cms);
        ERR_clear_error();
    }
    if (nid != NID_sha1 && nid != NID_md5)
        return {};
    return qx::host::LoadResourceString(unsigned(kSigWeakDigestTextId))
        .replace(QStringLiteral("%s"),
            nid == NID_sha1 ? QStringLiteral("SHA-1") : QStringLiteral("MD5"));
}

BOOL CSG_PKIVerifyResult::IsAnyCertificateExpired() const
{
    // A certificate that has run out since is not reported if it was valid at the stated signing
    // time.
    const QDateTime at = CheckTime();
    for (const CSG_Certificate* cert = m_CertStore.First(); cert; cert = m_CertStore.Next(cert)) {
        if (IsOutsideValidityAt(*cert, at))
            return 1;
    }
    return 0;
}

// `out` is left unchanged when no signer's certificate was stored.
BOOL CSG_PKIVerifyResult::GetSignerName(QString& out, BOOL withEmail) const
{
    const CSG_Certificate* first = m_CertStore.First();
    if (!first)
        return 0;
    out = GetCertificateDisplayName(*first, withEmail);
    return 1;
}

BOOL CSG_DefaultHandler::IsSignedByCurrentUser(CSG_PKIVerifyResult* result)
{
    return result && result->IsSignedByCurrentUser(GetSignatureHost()) ? 1 : 0;
}

BOOL CSG_DefaultHandler::Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
    const std::uint8_t* const* ranges, const int* lengths, CSG_PKIVerifyResult** result)
{
    (void)contents;
    (void)contentsLength;
    (void)rangeCount;
    (void)ranges;
    (void)lengths;
    (void)result;
    return 0;
}

// The buffer must hold contentsLength bytes, since everything is copied, padding included; only
// `size` is cut to the message. Unusable input gives size 0 and still the answer 1.
BOOL CSG_DefaultHandler::GetSignatureBytes(
    const std::uint8_t* contents, int contentsLength, std::uint8_t* buffer, int* size)
{
    if (!contents || !buffer || !size || contentsLength <= 0) {
        if (size)
            *size = 0;
        return 1;
    }
    std::copy(contents, contents + contentsLength, buffer);
    *size = SignatureMessageLength(contents, contentsLength);
    return 1;
}

int SignatureMessageLength(const std::uint8_t* data, int length)
{
    if (const int cms = CmsMessageLength(data, length))
        return cms;
    // No message to read the length from: without the zero padding, one zero byte kept.
    int end = length;
    // 41 42 00 00 00 leaves end at 2 and answers 3. Without trailing zeros the full length is
    // returned.
    while (end > 0 && data[end - 1] == 0)
        --end;
    return end == length ? length : end + 1;
}

// 0 means that no complete SEQUENCE starts here. Padding after the message is ignored: 30 03 02 01
// 05 00 00 gives 5.
int CmsMessageLength(const std::uint8_t* data, int length)
{
    if (!data || length < 2 || data[0] != 0x30)
        return 0;
    const std::int64_t end = berElementEnd(data, length, 0, 0);
    return end > 0 ? static_cast<int>(end) : 0;
}

// One match is enough. The comparison is with the certificates loaded from the user's store, and
// none there answers 0.
BOOL CSG_PKIVerifyResult::IsSignedByCurrentUser(IPDE_App* app) const
{
    CSG_CertStore mine(app);
    mine.Open();
    if (mine.LoadSigningCertificates(1) <= 0)
        return 0;
    for (const CSG_Certificate* cert = m_CertStore.First(); cert; cert = m_CertStore.Next(cert)) {
        if (mine.FindCertificate(*cert))
            return 1;
    }
    return 0;
}

BOOL CSG_AdobePPKLiteHandler::CanHandle(const qx::pdfcore::Object& signature)
{
    return signature.get("SubFilter").isName(kSubFilterDetached) ? 1 : 0;
}

BOOL CSG_AdobePPKLiteHandler::IsSubFilterSupported(const QByteArray& name)
{
    return name == kSubFilterDetached ? 1 : 0;
}

// Answers 0 when the signature holds and 1 otherwise; the state in the result tells a wrong
// signature from one that cannot be checked.
BOOL CSG_AdobePPKLiteHandler::Verify(const std::uint8_t* contents, int contentsLength,
    int rangeCount, const std::uint8_t* const* ranges, const int* lengths,
    CSG_PKIVerifyResult** result)
{
    CSG_PKIVerifyResult* out = newResult(this, result);
    if (!contents || contentsLength <= 0 || !rangesReadable(rangeCount, ranges, lengths))
        return 1;
    std::vector<std::uint8_t> signature(static_cast<size_t>(contentsLength), 0);
    int size = contentsLength;
    GetSignatureBytes(contents, contentsLength, signature.data(), &size);

    // d2i_CMS_ContentInfo moves the pointer it is given, so it gets a copy; signature.data() is
    // needed again below.
    const unsigned char* p = signature.data();
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &p, size));
    if (!cms) {
        ERR_clear_error();
        return 1;
    }
    // The signer's certificate, kept whatever the answer, and the revocation data it carries.
    addSignerCertificate(cms.get(), out);
    if (out) {
        out->m_message = QByteArray(reinterpret_cast<const char*>(signature.data()), size);
        CollectSignatureRevocationData(out->m_message, &out->m_revocationData);
    }
    // Asked before the verification, because CMS_verify would fail in the same way for an
    // unsupported algorithm and for a wrong signature.
    const QString problem = algorithmProblem(cms.get());
    if (!problem.isEmpty()) {
        if (out) {
            out->m_nState = kSigStateUnknown;
            out->m_sReason = problem;
        }
        return 1;
    }
    QByteArray content;
    for (int i = 0; i < rangeCount; ++i)
        content.append(reinterpret_cast<const char*>(ranges[i]), lengths[i]);
    std::unique_ptr<BIO, BioFree> input(BIO_new_mem_buf(content.constData(), int(content.size())));
    // The signer's certificate is deliberately not judged here, hence no store;
    // AreCertificatesTrusted does that. CMS_BINARY keeps the line ends of the PDF bytes from being
    // translated.
    bool ok = CMS_verify(cms.get(), nullptr, nullptr, input.get(), nullptr,
                  CMS_DETACHED | CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
    ERR_clear_error();
    // The library refuses Edwards-curve signers with signed attributes.
    if (!ok)
        ok = verifyEdwards(cms.get(), content);
    if (!ok)
        return 1;
    if (out)
        out->m_nState = kSigStateValid;
    return 0;
}

// Each pair is an offset and a length: [0 1050 9052 10948] in a file of 20000 bytes gives bytes 0
// to 1049 and 9052 to 19999. The ranges point into fileBytes without a copy. A null handler
// returns before `result` is touched.
BOOL VerifySignatureOfFile(ISG_SignatureHandler* handler, const qx::pdfcore::Object& signature,
    const QByteArray& fileBytes, CSG_PKIVerifyResult** result)
{
    if (!handler)
        return 1;
    const QByteArray contents = signature.get("Contents").toBytes();
    const qx::pdfcore::Object byteRange = signature.get("ByteRange");
    std::vector<const std::uint8_t*> ranges;
    std::vector<int> lengths;
    const auto* base = reinterpret_cast<const std::uint8_t*>(fileBytes.constData());
    for (int i = 0; i + 1 < byteRange.size(); i += 2) {
        const std::int64_t offset = byteRange.at(i).toInt(-1);
        const std::int64_t length = byteRange.at(i + 1).toInt(-1);
        // One pair that is not numeric or leaves the file discards all ranges, so a part of the
        // file is never verified in place of the whole. The result is then an invalid one.
        if (offset < 0 || length < 0 || offset + length > fileBytes.size()) {
            ranges.clear();
            break;
        }
        ranges.push_back(base + offset);
        lengths.push_back(static_cast<int>(length));
    }
    if (ranges.empty()) {
        newResult(handler, result);
        return 1;
    }
    return handler->Verify(reinterpret_cast<const std::uint8_t*>(contents.constData()),
        static_cast<int>(contents.size()), static_cast<int>(ranges.size()), ranges.data(),
        lengths.data(), result);
}

BOOL CSG_SHA1Handler::CanHandle(const qx::pdfcore::Object& signature)
{
    return signature.get("SubFilter").isName(kSubFilterSha1) ? 1 : 0;
}

BOOL CSG_SHA1Handler::IsSubFilterSupported(const QByteArray& name)
{
    return name == kSubFilterSha1 ? 1 : 0;
}

// Works in two steps: the message's signature over the content it carries, then that content
// against the SHA-1 digest of the ranges. The first step alone would say nothing about the file.
BOOL CSG_SHA1Handler::Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
    const std::uint8_t* const* ranges, const int* lengths, CSG_PKIVerifyResult** result)
{
    CSG_PKIVerifyResult* out = newResult(this, result);
    if (!contents || contentsLength <= 0 || !rangesReadable(rangeCount, ranges, lengths))
        return 1;
    const unsigned char* p = contents;
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &p, contentsLength));
    if (!cms) {
        ERR_clear_error();
        return 1;
    }
    addSignerCertificate(cms.get(), out);
    if (out) {
        out->m_message = QByteArray(reinterpret_cast<const char*>(contents), contentsLength);
        CollectSignatureRevocationData(out->m_message, &out->m_revocationData);
    }
    const QString problem = algorithmProblem(cms.get());
    if (!problem.isEmpty()) {
        if (out) {
            out->m_nState = kSigStateUnknown;
            out->m_sReason = problem;
        }
        return 1;
    }
    std::unique_ptr<BIO, BioFree> decoded(BIO_new(BIO_s_mem()));
    const int ok = CMS_verify(cms.get(), nullptr, nullptr, nullptr, decoded.get(),
        CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    ERR_clear_error();
    if (ok != 1)
        return 1;
    char* data = nullptr;
    // The data stays owned by `decoded` and must not be freed or used after it.
    const long size = BIO_get_mem_data(decoded.get(), &data);

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool hashed =
        digestOfRanges(EVP_sha1(), rangeCount, ranges, lengths, digest, &digestLength);
    // The size is tested first, so std::equal reads only bytes that exist.
    if (!hashed || size != long(digestLength) ||
        !std::equal(digest, digest + digestLength, reinterpret_cast<const unsigned char*>(data)))
        return 1;
    if (out)
        out->m_nState = kSigStateValid;
    return 0;
}

BOOL CSG_RFC3161Handler::CanHandle(const qx::pdfcore::Object& signature)
{
    return signature.get("SubFilter").isName(kSubFilterTimestamp) ? 1 : 0;
}

BOOL CSG_RFC3161Handler::IsSubFilterSupported(const QByteArray& name)
{
    return name == kSubFilterTimestamp ? 1 : 0;
}

// Like the SHA-1 check this has two steps, with the digest algorithm named by the token itself. A
// failed check gives the invalid state, never the unknown one.
BOOL CSG_RFC3161Handler::Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
    const std::uint8_t* const* ranges, const int* lengths, CSG_PKIVerifyResult** result)
{
    CSG_PKIVerifyResult* out = newResult(this, result);
    if (!contents || contentsLength <= 0 || !rangesReadable(rangeCount, ranges, lengths))
        return 1;
    const int size = SignatureMessageLength(contents, contentsLength);
    const unsigned char* p = contents;
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &p, size));
    if (!cms) {
        ERR_clear_error();
        return 1;
    }
    addSignerCertificate(cms.get(), out);
    if (out)
        out->m_message = QByteArray(reinterpret_cast<const char*>(contents), size);
    // The token's signature over its TSTInfo.
    std::unique_ptr<BIO, BioFree> decoded(BIO_new(BIO_s_mem()));
    // The content type is required first; a correctly signed message of another kind is not a
    // timestamp.
    const bool intact = OBJ_obj2nid(CMS_get0_eContentType(cms.get())) == NID_id_smime_ct_TSTInfo &&
        CMS_verify(cms.get(), nullptr, nullptr, nullptr, decoded.get(),
            CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
    ERR_clear_error();
    if (!intact)
        return 1;
    char* data = nullptr;
    const long length = BIO_get_mem_data(decoded.get(), &data);
    const auto* q = reinterpret_cast<const unsigned char*>(data);
    TS_TST_INFO* tst = d2i_TS_TST_INFO(nullptr, &q, length);
    if (!tst) {
        ERR_clear_error();
        return 1;
    }
    // The imprint is the digest of the signed ranges by the token's algorithm.
    TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(tst);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, TS_MSG_IMPRINT_get_algo(imprint));
    const EVP_MD* md = oid ? EVP_get_digestbyobj(oid) : nullptr;
    const ASN1_OCTET_STRING* expected = TS_MSG_IMPRINT_get_msg(imprint);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool hashed = digestOfRanges(md, rangeCount, ranges, lengths, digest, &digestLength);
    // `expected` lies inside the token info, so the comparison has to come before
    // TS_TST_INFO_free. An unknown algorithm leaves `hashed` false.
    const bool matches = hashed && expected && ASN1_STRING_length(expected) == int(digestLength) &&
        std::equal(digest, digest + digestLength, ASN1_STRING_get0_data(expected));
    struct tm time = {};
    // The token's own time replaces the one addSignerCertificate took from the signed attributes,
    // also when the imprint does not match.
    if (out && ASN1_TIME_to_tm(TS_TST_INFO_get_time(tst), &time) == 1)
        out->m_signingTime = QDateTime(QDate(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday),
            QTime(time.tm_hour, time.tm_min, time.tm_sec), Qt::UTC);
    TS_TST_INFO_free(tst);
    ERR_clear_error();
    if (!matches)
        return 1;
    if (out)
        out->m_nState = kSigStateValid;
    return 0;
}

CSG_SigHandlersMgr::CSG_SigHandlersMgr() = default;

CSG_SigHandlersMgr::~CSG_SigHandlersMgr()
{
    // A handler usually stands in both the list and the map; the set makes sure that each is
    // deleted once. A null default handler is harmless to delete.
    std::set<ISG_SignatureHandler*> owned(m_list.begin(), m_list.end());
    for (const auto& [name, handler] : m_map)
        owned.insert(handler);
    owned.insert(m_defaultHandler);
    for (ISG_SignatureHandler* handler : owned)
        delete handler;
}

// Each handler is entered twice: in the map for the search by name and in the list for the search
// by signature dictionary.
void CSG_SigHandlersMgr::RegisterDefaultHandlers()
{
    if (!m_defaultHandler)
        m_defaultHandler = new CSG_DefaultHandler();
    ISG_SignatureHandler* detached = new CSG_AdobePPKLiteHandler();
    RegisterHandler(detached->GetSubFilter(), detached);
    ISG_SignatureHandler* sha1 = new CSG_SHA1Handler();
    RegisterHandler(sha1->GetSubFilter(), sha1);
    ISG_SignatureHandler* timestamp = new CSG_RFC3161Handler();
    RegisterHandler(timestamp->GetSubFilter(), timestamp);
    AddHandler(detached);
    AddHandler(sha1);
    AddHandler(timestamp);
}

// The first match in the order of adding wins. The default handler is not a fallback here: null
// means that no handler in the list accepts the signature.
ISG_SignatureHandler* CSG_SigHandlersMgr::FindHandler(const qx::pdfcore::Object& signature)
{
    for (ISG_SignatureHandler* handler : m_list) {
        if (handler && handler->CanHandle(signature))
            return handler;
    }
    return nullptr;
}

void CSG_SigHandlersMgr::AddHandler(ISG_SignatureHandler* handler)
{
    if (handler)
        m_list.push_back(handler);
}

// The replaced handler is returned, not deleted. Unless it is also in the list, the destructor no
// longer reaches it and the caller has to take care of it.
ISG_SignatureHandler* CSG_SigHandlersMgr::RegisterHandler(
    const QByteArray& name, ISG_SignatureHandler* handler)
{
    ISG_SignatureHandler*& slot = m_map[name];
    ISG_SignatureHandler* previous = slot;
    slot = handler;
    return previous;
}

ISG_SignatureHandler* CSG_SigHandlersMgr::FindHandlerByName(const QByteArray& name)
{
    // find is used because the index operator would add an empty entry for an unknown name.
    const auto it = m_map.find(name);
    return it == m_map.end() ? nullptr : it->second;
}

int GetStateIconIndex(int state)
{
    if (state == 0 || state == 1)
        return kSigIconUnsigned;
    return state == 2 ? kSigIconUnknown : -1;
}

int GetResultIconIndex(const CSG_PKIVerifyResult* result, BOOL certification)
{
    if (!result)
        return -1;
    switch (result->m_nState) {
    case kSigStateValid:
    case kSigStateValidChanged:
        // The order decides which icon wins: revocation, then the chain, then expiry, then
        // certification. A valid signature whose certificate is expired and has no accepted chain
        // shows the unknown icon, not the expired one.
        if (result->m_revocation.revoked)
            return kSigIconInvalid;
        if (!result->AreCertificatesTrusted())
            return kSigIconUnknown;
        if (result->IsAnyCertificateExpired())
            return kSigIconExpired;
        if (certification)
            return kSigIconCertified;
        return result->m_nState == kSigStateValid ? kSigIconValid : kSigIconValidChanged;
    case kSigStateUnknown:
        return kSigIconUnknown;
    case kSigStateInvalid:
    case kSigStateRangeError:
    case kSigStateUnsafe:
        return kSigIconInvalid;
    default:
        return -1;
    }
}

QIcon CSG_PKIIconsProvider::icon(int index, int size) const
{
    // The indexes of -1 from the two functions above end here as an empty icon, as does a provider
    // without a source.
    return index >= 0 && m_source ? m_source(index, size) : QIcon();
}

QIcon CSG_PKIIconsProvider::GetStateIcon(int state, int size)
{
    return icon(GetStateIconIndex(state), size);
}

QIcon CSG_PKIIconsProvider::GetResultIcon(CSG_PKIVerifyResult* result, BOOL certification, int size)
{
    return icon(GetResultIconIndex(result, certification), size);
}
