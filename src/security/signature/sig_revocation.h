// Revocation checked offline from what a signed file carries: CRLs and OCSP responses in the
// signature's signed adbe-revocationInfoArchival attribute, in its unsigned CAdES revocation
// values and in the document's /DSS (/CRLs, /OCSPs and those its /VRI entries name). Each CRL and
// response counts only when its issuer's key signed it (an OCSP responder: the issuer itself or
// a responder the issuer certified for OCSP signing). Nothing is fetched from the network.
#pragma once

#include "pdfcore/document.h"
#include "security/signature/cert_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

struct SG_RevocationData {
    std::vector<QByteArray> crls;               // DER CertificateList
    std::vector<QByteArray> ocsps;              // DER OCSPResponse or BasicOCSPResponse
    std::vector<CSG_Certificate> certificates;  // more certificates (the /DSS /Certs)

    bool empty() const { return crls.empty() && ocsps.empty(); }
};

// What the revocation data says of a signer's certificates.
struct SG_RevocationStatus {
    bool revoked = false;
    QDateTime when;   // the revocation time (UTC)
    QString subject;  // the revoked certificate's display name, or the one not checked
    // An authorised OCSP response answers "unknown" for a certificate of the chain and no CRL
    // of its issuer speaks for it: its revocation was not checked.
    bool unchecked = false;
};

// Adds the CRLs and OCSP responses of the CMS signature message `cms` (DER): its first signer's
// signed adbe-revocationInfoArchival (1.2.840.113583.1.1.8) and unsigned revocation values
// (1.2.840.113549.1.9.16.2.24).
void CollectSignatureRevocationData(const QByteArray& cms, SG_RevocationData* out);
// The time of the first signer's signature timestamp (the unsigned attribute
// 1.2.840.113549.1.9.16.2.14 of the CMS message `cms`, DER) when its token verifies: signed by a
// time-stamping authority that chains to one of `trusted` (through `others`), over the digest
// of the signer's signature value. Invalid without one that does.
QDateTime TrustedTimestampTime(const QByteArray& cms, const std::vector<CSG_Certificate>& trusted,
    const std::vector<CSG_Certificate>& others);

// The certificate may stamp times as RFC 3161 asks of a time-stamping authority: the extended
// key usage id-kp-timeStamping, critical and alone, and a key usage (when present) of digital
// signature or non-repudiation only.
bool MayStampTimes(const CSG_Certificate& cert);

// Adds the document's /DSS: its /CRLs and /OCSPs streams, those of every /VRI entry, and its
// /Certs.
void CollectDocumentRevocationData(const qx::pdfcore::Document& document, SG_RevocationData* out);

// Walks the signer's certificate and the issuers found among `candidates` and the data's own
// certificates up to a self-signed one, and reports the first certificate that a CRL or OCSP
// response signed by its issuer names revoked. With a valid `at` a revocation after that time
// does not count.
SG_RevocationStatus CheckRevocation(const CSG_Certificate& signer,
    const std::vector<CSG_Certificate>& candidates, const SG_RevocationData& data,
    const QDateTime& at = {});
