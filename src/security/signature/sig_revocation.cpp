/*
 * Gathers CRLs and OCSP responses from a CMS signature and from a PDF document, and decides with
 * OpenSSL whether a signer's certificate or one of its issuers was revoked. The two collecting
 * functions append to the same SG_RevocationData, so they have to run before CheckRevocation reads
 * it. CheckRevocation climbs from the signer to its issuers and at each step puts the CRLs, then
 * the OCSP responses, through fromCrl and fromOcsp, which each return a Finding. The timestamp
 * functions stand apart from that walk. Input that does not parse yields an empty or default
 * result rather than an error, and OpenSSL's error queue is cleared after failed attempts.
 */
#include "security/signature/sig_revocation.h"

#include "pdfcore/object.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/ocsp.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>

using qx::pdfcore::Object;

namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Null when the bytes do not parse as a certificate, so callers test the pointer before use. d2i
// advances the pointer it is given, hence the local copy.
X509Ptr toX509(const CSG_Certificate& cert)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
    return X509Ptr(d2i_X509(nullptr, &p, cert.der().size()));
}

// The elements of a DER SEQUENCE (or of the content of any constructed element), each as its
// whole encoding; empty for bytes that are not one.
std::vector<QByteArray> derChildren(const QByteArray& der)
{
    // For 30 06 02 01 05 02 01 07 the header gives length 6, and the loop returns 02 01 05 and 02
    // 01 07, each with its own header so that it can be passed to derChildren or a d2i function
    // again.
    std::vector<QByteArray> out;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    long length = 0;
    int tag = 0;
    int cls = 0;
    const unsigned char* start = p;
    const int info = ASN1_get_object(&p, &length, &tag, &cls, der.size());
    // ASN1_get_object sets bit 0x80 on a bad header, which includes empty input. A primitive
    // element has no children to list.
    if ((info & 0x80) || !(info & V_ASN1_CONSTRUCTED))
        return out;
    const unsigned char* end = p + length;
    if (end > start + der.size())
        return out;
    while (p < end) {
        const unsigned char* child = p;
        long childLength = 0;
        const int childInfo = ASN1_get_object(&p, &childLength, &tag, &cls, end - p);
        // A malformed child ends the walk, but the children read before it are still returned.
        if ((childInfo & 0x80) || p + childLength > end)
            break;
        p += childLength;
        out.emplace_back(reinterpret_cast<const char*>(child), int(p - child));
    }
    return out;
}

// The context tag number of a DER element's first byte; -1 when it has none.
int contextTag(const QByteArray& der)
{
    // The top two bits 10 mark the context class: 0xA1 gives tag 1, while 0x30, a plain SEQUENCE,
    // gives -1.
    if (der.isEmpty() || (static_cast<unsigned char>(der[0]) & 0xC0) != 0x80)
        return -1;
    return static_cast<unsigned char>(der[0]) & 0x1F;
}

// RevocationInfoArchival and RevocationValues alike: [0] CRLs, [1] OCSP responses, each a
// SEQUENCE OF under its tag.
void addRevocationValues(const QByteArray& sequence, SG_RevocationData* out)
{
    for (const QByteArray& part : derChildren(sequence)) {
        const int tag = contextTag(part);
        if (tag != 0 && tag != 1)
            continue;
        const std::vector<QByteArray> inner = derChildren(part);
        // The tag is explicit, so it must wrap exactly one element, the SEQUENCE OF whose children
        // are the CRLs or responses themselves.
        if (inner.size() != 1)
            continue;
        for (const QByteArray& item : derChildren(inner.front()))
            (tag == 0 ? out->crls : out->ocsps).push_back(item);
    }
}

// Returns the attribute's first value as a copy that includes the SEQUENCE header, because
// ASN1_TYPE keeps a sequence in its encoded form. The result can therefore go straight to
// derChildren or d2i_PKCS7, and outlives the message it came from. Empty for a null attribute or
// another value type.
QByteArray attributeSequence(X509_ATTRIBUTE* attribute)
{
    ASN1_TYPE* value = attribute ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    if (!value || value->type != V_ASN1_SEQUENCE)
        return {};
    const ASN1_STRING* s = value->value.sequence;
    return QByteArray(
        reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
}

void addStreams(const Object& array, std::vector<QByteArray>& out)
{
    // The cap bounds the work on a huge array; elements that are not streams count towards it too.
    for (int i = 0; i < array.size() && i < 4096; ++i) {
        const Object stream = array.at(i);
        if (!stream.isStream())
            continue;
        // A stream that fails to decode is dropped and the rest are still read.
        try {
            out.push_back(stream.readDecoded());
        } catch (const qx::pdfcore::PdfError&) {}
    }
}

QDateTime toDateTime(const ASN1_TIME* time)
{
    struct tm t = {};
    // The null test has to come first: ASN1_TIME_to_tm converts a null time to the current time,
    // which would turn an absent date into now.
    if (!time || ASN1_TIME_to_tm(time, &t) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
        QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
}

// Needs both the name and extension match of X509_check_issued and a signature that verifies with
// the issuer's key, since a name alone can be shared by several certificates. A mismatch is an
// ordinary outcome while searching, so the errors it queues are discarded.
bool issuedBy(X509* cert, X509* issuer)
{
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    const bool ok =
        key && X509_check_issued(issuer, cert) == X509_V_OK && X509_verify(cert, key) == 1;
    ERR_clear_error();
    return ok;
}

// Equal subject and issuer names are not enough, because a certificate may carry its issuer's name
// yet be signed by another key; the signature must verify with its own key as well.
bool selfSigned(X509* cert)
{
    return X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)) == 0 &&
        issuedBy(cert, cert);
}

// A revocation found, or nothing; `at` bounds the time as CheckRevocation says.
struct Finding {
    bool revoked = false;
    // Also filled when the revocation falls after the time bound, so it has meaning only together
    // with `revoked`.
    QDateTime when;
    bool covered = false;  // a CRL of the issuer speaks for the certificate
    bool unknown = false;  // an authorised OCSP response does not know the certificate
};

Finding fromCrl(const QByteArray& der, X509* cert, X509* issuer, const QDateTime& at)
{
    Finding found;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509_CRL* crl = d2i_X509_CRL(nullptr, &p, der.size());
    if (!crl)
        return found;
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    const QDateTime issued = toDateTime(X509_CRL_get0_lastUpdate(crl));
    X509_REVOKED* entry = nullptr;
    // The CRL of the certificate's issuer, signed by its key, issued by now.
    const bool issuers = key &&
        X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_issuer_name(cert)) == 0 &&
        X509_CRL_verify(crl, key) == 1 && issued.isValid() &&
        issued <= QDateTime::currentDateTimeUtc();
    // Set even when the certificate is not listed: an accepted CRL without an entry is still an
    // answer, and CheckRevocation lets it outweigh an OCSP "unknown".
    found.covered = issuers;
    // Only the result 1 counts; OpenSSL returns 2 for an entry whose reason is removeFromCRL. The
    // entry belongs to the CRL, so its date is converted before the CRL is freed.
    if (issuers && X509_CRL_get0_by_cert(crl, &entry, cert) == 1 && entry) {
        found.when = toDateTime(X509_REVOKED_get0_revocationDate(entry));
        // With `at` on 10 May, a revocation on 10 May or earlier counts and one on 11 May does
        // not. Without a valid `at`, or without a readable revocation date, the entry counts
        // regardless.
        found.revoked = !at.isValid() || !found.when.isValid() || found.when <= at;
    }
    X509_CRL_free(crl);
    ERR_clear_error();
    return found;
}

// The responder may speak for the issuer: the issuer itself, or a certificate the issuer
// signed for OCSP signing.
bool mayRespond(X509* responder, X509* issuer)
{
    if (X509_cmp(responder, issuer) == 0)
        return true;
    // The flag test matters because OpenSSL reports all usage bits set for a certificate without
    // an extended key usage extension; the bit test alone would accept it.
    return issuedBy(responder, issuer) && (X509_get_extension_flags(responder) & EXFLAG_XKUSAGE) &&
        (X509_get_extended_key_usage(responder) & XKU_OCSP_SIGN);
}

Finding fromOcsp(
    const QByteArray& der, X509* cert, X509* issuer, STACK_OF(X509) * known, const QDateTime& at)
{
    Finding found;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    OCSP_BASICRESP* basic = nullptr;
    // The bytes may be a full OCSPResponse or only the BasicOCSPResponse inside it, so the second
    // form is tried when the first does not parse. A full response with a status other than
    // successful yields nothing.
    if (OCSP_RESPONSE* response = d2i_OCSP_RESPONSE(nullptr, &p, der.size())) {
        if (OCSP_response_status(response) == OCSP_RESPONSE_STATUS_SUCCESSFUL)
            basic = OCSP_response_get1_basic(response);
        OCSP_RESPONSE_free(response);
    } else {
        p = reinterpret_cast<const unsigned char*>(der.constData());
        basic = d2i_OCSP_BASICRESP(nullptr, &p, der.size());
    }
    ERR_clear_error();
    if (!basic)
        return found;
    X509* responder = nullptr;
    X509_STORE* store = X509_STORE_new();
    // The response's signature by its responder, without a chain (the authority is checked
    // below against the certificate's issuer).
    const bool signedByResponder = OCSP_resp_get0_signer(basic, &responder, known) == 1 &&
        responder && mayRespond(responder, issuer) &&
        OCSP_basic_verify(basic, known, store, OCSP_NOVERIFY) == 1;
    X509_STORE_free(store);
    ERR_clear_error();
    // A response produced after now proves nothing.
    const QDateTime producedAt = toDateTime(OCSP_resp_get0_produced_at(basic));
    const bool produced = producedAt.isValid() && producedAt <= QDateTime::currentDateTimeUtc();
    for (int i = 0; signedByResponder && produced && i < OCSP_resp_count(basic); ++i) {
        OCSP_SINGLERESP* single = OCSP_resp_get0(basic, i);
        const OCSP_CERTID* id = OCSP_SINGLERESP_get0_id(single);
        ASN1_OBJECT* mdOid = nullptr;
        OCSP_id_get0_info(nullptr, &mdOid, nullptr, nullptr, const_cast<OCSP_CERTID*>(id));
        // The certificate id in a response is made of hashes under a digest that the responder
        // chose. Ours is rebuilt with that same digest, as a SHA-1 id would never equal a SHA-256
        // id of the same certificate.
        const EVP_MD* md = mdOid ? EVP_get_digestbyobj(mdOid) : nullptr;
        OCSP_CERTID* ours = md ? OCSP_cert_to_id(md, cert, issuer) : nullptr;
        const bool same = ours && OCSP_id_cmp(ours, id) == 0;
        OCSP_CERTID_free(ours);
        if (!same)
            continue;
        int reason = 0;
        ASN1_GENERALIZEDTIME* revoked = nullptr;
        ASN1_GENERALIZEDTIME* thisUpdate = nullptr;
        const int status = OCSP_single_get0_status(single, &reason, &revoked, &thisUpdate, nullptr);
        // Inside the loop `produced` is this entry's thisUpdate and hides the outer flag about the
        // whole response.
        const QDateTime produced = toDateTime(thisUpdate);
        if (status == V_OCSP_CERTSTATUS_UNKNOWN)
            found.unknown = true;
        if (status != V_OCSP_CERTSTATUS_REVOKED || !produced.isValid() ||
            produced > QDateTime::currentDateTimeUtc())
            continue;
        found.when = toDateTime(revoked);
        found.revoked = !at.isValid() || !found.when.isValid() || found.when <= at;
        // A revocation after `at` does not stop the loop, so a later entry for the same
        // certificate can still count.
        if (found.revoked)
            break;
    }
    OCSP_BASICRESP_free(basic);
    ERR_clear_error();
    return found;
}

}  // namespace

void CollectSignatureRevocationData(const QByteArray& der, SG_RevocationData* out)
{
    if (!out || der.isEmpty())
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, der.size());
    STACK_OF(CMS_SignerInfo)* infos = cms ? CMS_get0_SignerInfos(cms) : nullptr;
    // The signer and its attributes are borrowed from `cms`, so everything needed is copied out
    // before CMS_ContentInfo_free.
    CMS_SignerInfo* info =
        infos && sk_CMS_SignerInfo_num(infos) > 0 ? sk_CMS_SignerInfo_value(infos, 0) : nullptr;
    if (info) {
        ASN1_OBJECT* archival = OBJ_txt2obj("1.2.840.113583.1.1.8", 1);
        ASN1_OBJECT* values = OBJ_txt2obj("1.2.840.113549.1.9.16.2.24", 1);
        const int signedAt = archival ? CMS_signed_get_attr_by_OBJ(info, archival, -1) : -1;
        // The attribute lookup returns a negative index when there is no such attribute.
        if (signedAt >= 0)
            addRevocationValues(attributeSequence(CMS_signed_get_attr(info, signedAt)), out);
        const int unsignedAt = values ? CMS_unsigned_get_attr_by_OBJ(info, values, -1) : -1;
        if (unsignedAt >= 0)
            addRevocationValues(attributeSequence(CMS_unsigned_get_attr(info, unsignedAt)), out);
        ASN1_OBJECT_free(archival);
        ASN1_OBJECT_free(values);
    }
    CMS_ContentInfo_free(cms);
    ERR_clear_error();
}

QDateTime TrustedTimestampTime(const QByteArray& der, const std::vector<CSG_Certificate>& trusted,
    const std::vector<CSG_Certificate>& others)
{
    QDateTime time;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, der.size());
    STACK_OF(CMS_SignerInfo)* infos = cms ? CMS_get0_SignerInfos(cms) : nullptr;
    CMS_SignerInfo* info =
        infos && sk_CMS_SignerInfo_num(infos) > 0 ? sk_CMS_SignerInfo_value(infos, 0) : nullptr;
    ASN1_OBJECT* oid = OBJ_txt2obj("1.2.840.113549.1.9.16.2.14", 1);
    const int at = info && oid ? CMS_unsigned_get_attr_by_OBJ(info, oid, -1) : -1;
    ASN1_OBJECT_free(oid);
    // Each step from here on tolerates a missing predecessor: without a signer or timestamp the
    // token stays empty, the later pointers stay null, and the function ends with an invalid time.
    const QByteArray token =
        at >= 0 ? attributeSequence(CMS_unsigned_get_attr(info, at)) : QByteArray();
    const ASN1_OCTET_STRING* value = info ? CMS_SignerInfo_get0_signature(info) : nullptr;
    const auto* t = reinterpret_cast<const unsigned char*>(token.constData());
    PKCS7* pkcs7 = token.isEmpty() ? nullptr : d2i_PKCS7(nullptr, &t, token.size());
    TS_TST_INFO* tst = pkcs7 ? PKCS7_to_TS_TST_INFO(pkcs7) : nullptr;
    const X509_ALGOR* algorithm =
        tst ? TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(tst)) : nullptr;
    const ASN1_OBJECT* mdOid = nullptr;
    if (algorithm)
        X509_ALGOR_get0(&mdOid, nullptr, nullptr, algorithm);
    // The token names the digest of its imprint, so the signature value is hashed with that
    // algorithm before the two are compared.
    const EVP_MD* md = mdOid ? EVP_get_digestbyobj(mdOid) : nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (md && value &&
        EVP_Digest(ASN1_STRING_get0_data(value), size_t(ASN1_STRING_length(value)), digest, &length,
            md, nullptr) == 1) {
        TS_VERIFY_CTX* ctx = TS_VERIFY_CTX_new();
        X509_STORE* store = X509_STORE_new();
        // X509_STORE_add_cert takes its own reference, so the smart pointer keeps and frees ours.
        for (const CSG_Certificate& c : trusted)
            if (X509Ptr x = toX509(c))
                X509_STORE_add_cert(store, x.get());
        STACK_OF(X509)* chain = sk_X509_new_null();
        // Pushing onto a stack takes no reference, so ownership is handed over with release().
        for (const CSG_Certificate& c : others)
            if (X509Ptr x = toX509(c))
                sk_X509_push(chain, x.release());
        // The context frees the imprint with OpenSSL's allocator, so the stack buffer has to be
        // copied into OPENSSL_malloc memory.
        auto* imprint = static_cast<unsigned char*>(OPENSSL_malloc(length));
        std::memcpy(imprint, digest, length);
        TS_VERIFY_CTX_set_flags(ctx, TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_IMPRINT);
        TS_VERIFY_CTX_set_imprint(ctx, imprint, long(length));
        TS_VERIFY_CTX_set_store(ctx, store);
        TS_VERIFY_CTX_set_certs(ctx, chain);
        // The time is read only after the version, signature and imprint checks all pass;
        // otherwise it stays invalid, which as `at` in CheckRevocation means no time bound.
        if (TS_RESP_verify_token(ctx, pkcs7) == 1)
            time = toDateTime(TS_TST_INFO_get_time(tst));
        // The context owns the store, the chain and the imprint.
        TS_VERIFY_CTX_free(ctx);
    }
    TS_TST_INFO_free(tst);
    PKCS7_free(pkcs7);
    CMS_ContentInfo_free(cms);
    ERR_clear_error();
    return time;
}

bool MayStampTimes(const CSG_Certificate& cert)
{
    const X509Ptr x = toX509(cert);
    // Compared with 1 because X509_check_purpose can also return -1 on error. The 0 asks about an
    // end certificate, not a CA.
    const bool ok = x && X509_check_purpose(x.get(), X509_PURPOSE_TIMESTAMP_SIGN, 0) == 1;
    ERR_clear_error();
    return ok;
}

void CollectDocumentRevocationData(const qx::pdfcore::Document& document, SG_RevocationData* out)
{
    if (!out || !document.isOpen())
        return;
    const Object dss = qx::pdfcore::catalog(document).get("DSS");
    if (!dss.isDictionary())
        return;
    addStreams(dss.get("CRLs"), out->crls);
    addStreams(dss.get("OCSPs"), out->ocsps);
    std::vector<QByteArray> certs;
    addStreams(dss.get("Certs"), certs);
    const Object vri = dss.get("VRI");
    if (vri.isDictionary()) {
        int count = 0;
        // The keys are not matched to any signature: the data of all entries read goes into one
        // pool, and CheckRevocation picks what applies by issuer and certificate id.
        for (const std::string& key : vri.keys()) {
            if (++count > 4096)
                break;
            const Object entry = vri.get(key);
            addStreams(entry.get("CRL"), out->crls);
            addStreams(entry.get("OCSP"), out->ocsps);
            addStreams(entry.get("Cert"), certs);
        }
    }
    for (const QByteArray& der : certs) {
        // DER is tried first, then PEM; a stream that is neither is skipped.
        CSG_Certificate cert = CSG_Certificate::fromDer(der);
        if (cert.isNull())
            cert = CSG_Certificate::fromPem(der);
        if (!cert.isNull())
            out->certificates.push_back(cert);
    }
}

SG_RevocationStatus CheckRevocation(const CSG_Certificate& signer,
    const std::vector<CSG_Certificate>& candidates, const SG_RevocationData& data,
    const QDateTime& at)
{
    SG_RevocationStatus status;
    // Certificates alone do not make the data non-empty, as they can only help to find issuers.
    if (data.empty())
        return status;
    STACK_OF(X509)* known = sk_X509_new_null();
    for (const auto* list : {&candidates, &data.certificates})
        for (const CSG_Certificate& c : *list)
            if (X509Ptr x = toX509(c))
                sk_X509_push(known, x.release());
    X509Ptr cert = toX509(signer);
    CSG_Certificate current = signer;
    // Stops at a self-signed certificate without checking it, so a self-signed signer gets the
    // default status. The limit of 8 certificates also ends a walk through issuers that certify
    // each other in a loop.
    for (int depth = 0; cert && depth < 8 && !selfSigned(cert.get()); ++depth) {
        X509* issuer = nullptr;
        for (int i = 0; i < sk_X509_num(known) && !issuer; ++i)
            if (issuedBy(cert.get(), sk_X509_value(known, i)))
                issuer = sk_X509_value(known, i);
        // Without an issuer no CRL or response can be verified, so the walk ends with what was
        // found so far.
        if (!issuer)
            break;
        Finding found;
        // `found` is overwritten by each CRL and response, so these two flags collect what was
        // seen across all of them.
        bool covered = false;
        bool unknown = false;
        for (const QByteArray& crl : data.crls) {
            found = fromCrl(crl, cert.get(), issuer, at);
            covered = covered || found.covered;
            if (found.revoked)
                break;
        }
        for (size_t i = 0; !found.revoked && i < data.ocsps.size(); ++i) {
            found = fromOcsp(data.ocsps[i], cert.get(), issuer, known, at);
            unknown = unknown || found.unknown;
        }
        // Only the first unchecked certificate is recorded, and the walk goes on. If the signer is
        // unknown and its issuer then turns out revoked, the block below replaces this result with
        // the issuer's revocation.
        if (unknown && !covered && !found.revoked && !status.unchecked) {
            status.unchecked = true;
            status.subject = GetCertificateDisplayName(current, 0);
        }
        if (found.revoked) {
            status.unchecked = false;
            status.revoked = true;
            status.when = found.when;
            status.subject = GetCertificateDisplayName(current, 0);
            break;
        }
        // `known` still owns the issuer, and reset() makes `cert` an owner too. Without the extra
        // reference the certificate would be freed twice.
        X509_up_ref(issuer);
        cert.reset(issuer);
        unsigned char* der = nullptr;
        // With a null pointer i2d_X509 allocates the buffer, freed below. A negative length on
        // failure is clamped to 0. The re-encoded certificate serves only to give the display name
        // for the next step.
        const int length = i2d_X509(issuer, &der);
        current = CSG_Certificate::fromDer(
            QByteArray(reinterpret_cast<const char*>(der), std::max(length, 0)));
        OPENSSL_free(der);
    }
    sk_X509_pop_free(known, X509_free);
    ERR_clear_error();
    return status;
}
