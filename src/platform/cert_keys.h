// Private keys, self-signed certificates, PKCS#12 files and the user's store folders, on
// OpenSSL. A store folder ("My" for the user's own IDs) holds PKCS#12 and PEM files; a PEM file
// of ours carries a certificate and its private key sealed by the data-protection layer, so a
// key is never on disk in the clear. Files of a store folder have mode 0600, the folders 0700.
#pragma once

#include "platform/cert_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct evp_pkey_st;

namespace qx::platform {

class PrivateKey {
public:
    PrivateKey() = default;
    // A new RSA key pair; null on failure.
    static PrivateKey generateRsa(int bits);
    // Takes over an OpenSSL key (null stays null).
    static PrivateKey adopt(evp_pkey_st* key);
    // From an unencrypted PKCS#8 DER block; null when it is not one.
    static PrivateKey fromPkcs8(const QByteArray& der);

    bool isNull() const { return !m_key; }
    int bits() const;
    // The unencrypted PKCS#8 DER form; callers keep it only in memory or sealed.
    QByteArray toPkcs8() const;
    // True when the certificate's public key is this key's.
    bool matches(const Certificate& cert) const;

    evp_pkey_st* handle() const { return m_key.get(); }

private:
    std::shared_ptr<evp_pkey_st> m_key;
};

struct SelfSignedRequest {
    // The subject's attributes in order, by short name: "CN", "C", "OU", "O", "E" (the e-mail
    // address), others as OpenSSL knows them. Values are UTF-8 text.
    QList<QPair<QString, QString>> subject;
    // The key usage extension (not critical): one byte whose eight bits all count.
    int keyUsageByte = 0x80;
    // Validity from `notBefore` (the current time when null) to the same time `years` later
    // (29 February goes to 28 February).
    QDateTime notBefore;
    int years = 5;
};

// A self-signed certificate of `key`, signed with SHA-256 and RSA, with a random positive 16-byte
// serial number; null on failure (an attribute OpenSSL refuses, a bad country code...).
Certificate createSelfSigned(const PrivateKey& key, const SelfSignedRequest& request);

// Whether a certificate may sign documents, and if not, why.
enum class SigningUse {
    Allowed,
    KeyUsage,          // a key usage without the digital-signature and non-repudiation bits
    ExtendedKeyUsage,  // an extended key usage naming no document or e-mail signing, nor any
    Authority,         // CA:TRUE, issued by another authority (a self-signed one may sign)
    Unreadable,
};
// The key usages alone (the signer of a signature is judged by them): Allowed, KeyUsage,
// ExtendedKeyUsage or Unreadable.
SigningUse documentSigningUse(const Certificate& cert);
// As documentSigningUse, and Authority for a certification authority's certificate that is not
// self-signed: what an ID must pass to be offered for signing.
SigningUse signingIdUse(const Certificate& cert);

// No key usage extension, or one with the key-encipherment, data-encipherment or key-agreement
// bit: an ID that can take part in certificate encryption.
bool allowsEncipherment(const Certificate& cert);

// A PKCS#12 file of the certificate and its key under `password` (UTF-8), with OpenSSL's
// default algorithms; empty on failure.
QByteArray exportPkcs12(const Certificate& cert, const PrivateKey& key, const QString& password);

// The most key derivation rounds a PKCS#12 file may ask for (its MAC, its encrypted safes, its
// shrouded keys); a file asking for more is refused before any derivation.
inline constexpr long kMaxPkcs12Iterations = 1'000'000;
// The largest iteration count the file names (readable without the password); 0 when none or
// not a PKCS#12 file; LONG_MAX when one does not fit.
long pkcs12Iterations(const QByteArray& data);

// -1 when the bytes are not a PKCS#12 file, 0 when the password is wrong or the file asks for
// more than kMaxPkcs12Iterations rounds (then `refusal`, when given, gets the reason), 1 when it
// opens it.
int verifyPkcs12(const QByteArray& data, const QString& password, QString* refusal = nullptr);

struct Pkcs12Contents {
    PrivateKey key;                  // null when the file holds none
    Certificate certificate;         // the key's certificate, when there is a key
    std::vector<Certificate> other;  // the other certificates
};
// Nothing when the bytes are not a PKCS#12 file or the password is wrong.
std::optional<Pkcs12Contents> importPkcs12(const QByteArray& data, const QString& password);

// The user's store folder of that name (appDataFolder() + "/CertStores/" + name), with every
// missing level created with mode 0700; empty when it cannot be made.
QString userStoreFolder(const QString& name);

// The certificates of a store folder: each PEM file's certificate and each PKCS#12 file that
// opens with an empty password, in file-name order; every certificate carries kCertPropKeyFile
// with its file's path. Unreadable files are left out.
std::unique_ptr<CertStore> openUserStore(const QString& name);

// Adds the certificate and its key to a store folder as "<fileBase>.pem" (mode 0600), the key
// sealed. AddNew refuses a certificate that the folder holds already, and ReplaceExisting
// replaces its file; a file of that name that holds another certificate is never replaced.
// The path of the written file, empty on failure.
QString addToUserStore(const QString& name, const Certificate& cert, const PrivateKey& key,
    const QString& fileBase, AddMode mode);

// The private key of a PEM file of a store folder; null when the file holds none or its sealed
// key does not open.
PrivateKey userStoreKey(const QString& file);

// Cryptographically strong random bytes; empty on failure.
QByteArray randomBytes(int count);

}  // namespace qx::platform
