// The recipients of certificate security: X.509 certificates with one permission word each,
// rebuilt from the enveloped-data entries of a document encrypted for the current user.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/host_types.h"
#include "platform/cert_keys.h"
#include "platform/cert_store.h"

class IPDE_App;

// One of the user's certificates with its private key.
struct CPDE_ProtectorUserKey {
    qx::platform::Certificate certificate;
    qx::platform::PrivateKey key;
};

// The user's certificates that have a usable private key: the "My" store folder, then the
// digital-ID store.
std::vector<CPDE_ProtectorUserKey> UserDecryptionKeys(IPDE_App* app);

// The content of an enveloped-data message opened for one of its recipients.
struct CPDE_ProtectorOpenedEnvelope {
    qx::platform::Certificate certificate;
    QByteArray content;
};

// Every recipient of the message, in order, that one of the keys opens.
std::vector<CPDE_ProtectorOpenedEnvelope> OpenEnvelope(
    const QByteArray& envelope, const std::vector<CPDE_ProtectorUserKey>& keys);

class CPDE_ProtectorRecipients {
public:
    explicit CPDE_ProtectorRecipients(IPDE_App* app = nullptr)
        : m_app(app)
    {}

    void EnsureStore() { m_opened = 1; }
    // The store's copy, or null for a null certificate; an existing copy stays, at -4.
    const qx::platform::Certificate* AddRecipient(const qx::platform::Certificate& cert);
    void SetPermission(const qx::platform::Certificate& cert, int32_t permission);
    // -4 when the certificate is not in the store.
    int32_t GetPermission(const qx::platform::Certificate& cert) const;
    void GetCertificates(std::vector<qx::platform::Certificate>& out) const;
    BOOL ContainsCertificate(const qx::platform::Certificate& cert) const;
    void RemoveAll();
    // A DER PKCS#7 certificates-only bundle; empty for a store never opened or on failure.
    QByteArray SerializeStore() const;
    void LoadFromSerializedStore(const QByteArray& bytes);
    // The first certificate whose issuer hash (DigestText of the issuer name) is the text.
    const qx::platform::Certificate* FindByIssuerHash(const QString& hash) const;
    // Adds every recipient of one /Recipients entry that a key of the user opens, with the
    // permission word of bytes 20-23 of its content; the default keys are the user's.
    void ImportFromEnvelope(const QByteArray& envelope);
    void ImportFromEnvelope(
        const QByteArray& envelope, const std::vector<CPDE_ProtectorUserKey>& keys);

    void CopyFrom(const CPDE_ProtectorRecipients& other)
    {
        m_opened = other.m_opened;
        m_entries = other.m_entries;
    }

private:
    struct Entry {
        qx::platform::Certificate certificate;
        int32_t permission = -4;
    };
    const Entry* find(const qx::platform::Certificate& cert) const;

    BOOL m_opened = 0;
    std::vector<Entry> m_entries;
    IPDE_App* m_app;
};

// The envelope opener of the PDF core: the first recipient a key of the user opens.
std::optional<QByteArray> OpenEnvelopeForUser(IPDE_App* app, const QByteArray& envelope);
