// CSG_CertStore: the signature code's working set of certificates, gathered from the user's
// certificate folders ("My" holds the user's own IDs, "Root" stands for the system's CA
// certificates) and from the digital-ID store, with the tests that decide whether a certificate
// can sign, whether it is valid now and whether the user knows it, and the texts the signature
// dialogs show for it.
#pragma once

#include "host/host_types.h"
#include "platform/cert_keys.h"
#include "platform/cert_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IPDE_App;

using CSG_Certificate = qx::platform::Certificate;

class CSG_CertStore {
public:
    // `app` reaches the common-dialogs service for the digital-ID store; without it that store
    // counts as empty.
    explicit CSG_CertStore(IPDE_App* app = nullptr);
    virtual ~CSG_CertStore();
    CSG_CertStore(const CSG_CertStore&) = delete;
    CSG_CertStore& operator=(const CSG_CertStore&) = delete;

    // Opens an empty store; 0 when one is open already.
    BOOL Open();
    BOOL IsOpen() const { return m_store != nullptr; }

    // The store's copy (replacing an equal one) or null without store or certificate. The added
    // count grows only for a certificate that was not there. Copies stay valid until the next
    // certificate is added.
    const CSG_Certificate* AddCertificate(const CSG_Certificate& cert);
    const CSG_Certificate* FindCertificate(const CSG_Certificate& cert) const;
    const CSG_Certificate* First() const;
    const CSG_Certificate* Next(const CSG_Certificate* previous) const;
    int Count() const { return m_store ? m_store->count() : 0; }
    int GetAddedCount() const { return m_addedCount; }

    // Usable for signing documents (MaySignDocuments) and no certification authority's
    // (basicConstraints CA:TRUE) but a self-signed one's (qx::platform::signingIdUse).
    static BOOL CanSign(const CSG_Certificate& cert);
    // No key usage extension or one with the digital-signature or non-repudiation bit, and no
    // extended key usage or one that names document or e-mail signing, or any purpose.
    static BOOL MaySignDocuments(const CSG_Certificate& cert);
    // The certificate's private key opens and matches it, and CanSign.
    BOOL HasUsablePrivateKey(const CSG_Certificate& cert) const;

    // Adds the certificates of the named stores (those with a usable key only, when asked);
    // answers how many were added or replaced.
    int LoadFromSystemStores(const QStringList& names, BOOL requirePrivateKey);
    // Adds every certificate of the digital-ID store with a usable private key; answers 0.
    int LoadFromDigitalIDStore();
    // "My", then the digital-ID store; answers the added count.
    int LoadSigningCertificates(BOOL requirePrivateKey);

    void ClearBuffer();

private:
    IPDE_App* m_app;
    std::unique_ptr<qx::platform::CertStore> m_store;
    QByteArray m_buffer;
    int m_addedCount = 0;
};

// The system store of that name: "Root" the system's CA certificates, any other name the user's
// certificate folder of that name; null when it cannot be read.
std::unique_ptr<qx::platform::CertStore> OpenSystemStore(const QString& name);
// The names of the user's certificate folders, then "Root".
QStringList SystemStoreNames();

// The certificate's private key when it opens and matches: the file its KeyFile property names,
// else its digital ID; null otherwise.
qx::platform::PrivateKey GetCertificatePrivateKey(IPDE_App* app, const CSG_Certificate& cert);

// In one of the system stores, or (same issuer and serial number) in the digital-ID store.
BOOL IsCertificateKnown(IPDE_App* app, const CSG_Certificate& cert);
// Now (UTC) before NotBefore or after NotAfter.
BOOL IsOutsideValidity(const CSG_Certificate& cert);
// `at` (UTC) before NotBefore or after NotAfter.
BOOL IsOutsideValidityAt(const CSG_Certificate& cert, const QDateTime& at);
// The certificate leads to one the user trusts (IsCertificateKnown's stores, the trusted roots
// and the digital IDs), itself included, through the `others` that the signature carries, each
// issued and signed by the next; validity periods are the expiry test's.
BOOL ChainsToTrustedCertificate(
    IPDE_App* app, const CSG_Certificate& cert, const std::vector<CSG_Certificate>& others);
// The simple display name, with "<address>" appended directly when asked and the certificate
// has an e-mail address.
QString GetCertificateDisplayName(const CSG_Certificate& cert, BOOL withEmail);
// The subject as an X.500 string ("CN=Ann Lee, O=Example, C=DE").
QString GetCertificateSubjectText(const CSG_Certificate& cert);
// Base64 of the serial number's bytes, least significant first; empty for no certificate.
QString GetCertificateSerialText(const CSG_Certificate& cert);
// The PKCS#12 file and password of a digital ID; 0 when the common-dialogs service is missing or
// the index does not hold the certificate.
BOOL FindDigitalIDFile(
    IPDE_App* app, const CSG_Certificate& cert, QString* path, QString* password);
