// Certificates and certificate stores on OpenSSL: a certificate is its DER encoding with named
// properties; a store is an ordered in-memory list of certificates, read from and saved to a
// file of our store format (PEM certificates, each after its property lines), or gathered from
// one of the user's store folders.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

struct x509_st;  // OpenSSL's X509

namespace qx::platform {

// Properties the program gives certificates.
// The file that holds the certificate's private key (a PKCS#12 file or a file of a store folder).
inline constexpr char kCertPropKeyFile[] = "KeyFile";

class Certificate {
public:
    Certificate() = default;
    // Null when `der` is not one X.509 certificate.
    static Certificate fromDer(const QByteArray& der);
    // The first certificate of a PEM text; null when there is none.
    static Certificate fromPem(const QByteArray& pem);
    // A certificate OpenSSL has already read (an X509*); null for null.
    static Certificate fromX509(const ::x509_st* x);

    bool isNull() const { return m_der.isEmpty(); }
    const QByteArray& der() const { return m_der; }
    QByteArray toPem() const;

    // DER of the serial number (an INTEGER), of the issuer and of the subject name.
    QByteArray serialNumberDer() const;
    QByteArray issuerDer() const;
    QByteArray subjectDer() const;
    // The attributes of a name in order, as (short name, value): ("CN", "Ann Lee"), ("C", "DE"),
    // and "E" for the e-mail address.
    QList<QPair<QString, QString>> subjectEntries() const;
    QList<QPair<QString, QString>> issuerEntries() const;
    // The display name of the subject or issuer: its common name, else its organizational unit,
    // organization or e-mail address, in that order; empty when the name has none of them.
    QString simpleName() const;
    QString issuerSimpleName() const;
    QDateTime notBefore() const;  // UTC
    QDateTime notAfter() const;   // UTC
    // The key usage bits as their first byte (0x80 digital signature, 0x10 data encipherment,
    // ...); -1 without the extension.
    int keyUsageByte() const;
    // Whether the key usage extension is marked critical; false without it.
    bool keyUsageCritical() const;
    // The signature algorithm's dotted OID ("1.2.840.113549.1.1.5").
    QString signatureAlgorithm() const;
    int publicKeyBits() const;

    QByteArray property(const QString& name) const { return m_properties.value(name); }
    void setProperty(const QString& name, const QByteArray& value);
    const QMap<QString, QByteArray>& properties() const { return m_properties; }

    // The same encoding (properties do not count).
    bool operator==(const Certificate& other) const { return m_der == other.m_der; }
    bool operator!=(const Certificate& other) const { return m_der != other.m_der; }

private:
    QByteArray m_der;
    QMap<QString, QByteArray> m_properties;
};

// How a certificate joins a store that already holds an equal one.
enum class AddMode {
    ReplaceExisting,  // the new one (with its properties) takes the old one's place
    AddNew,           // refused
};

class CertStore {
public:
    CertStore() = default;
    virtual ~CertStore();
    CertStore(const CertStore&) = default;
    CertStore& operator=(const CertStore&) = default;

    int count() const { return static_cast<int>(m_certs.size()); }
    const Certificate& at(int index) const { return m_certs.at(static_cast<size_t>(index)); }
    const std::vector<Certificate>& certificates() const { return m_certs; }
    // -1 when no equal certificate is in the store.
    int indexOf(const Certificate& cert) const;
    bool contains(const Certificate& cert) const { return indexOf(cert) >= 0; }

    // False for a null certificate and, with AddNew, when an equal one is there.
    bool add(const Certificate& cert, AddMode mode);
    bool removeAt(int index);
    bool remove(const Certificate& cert) { return removeAt(indexOf(cert)); }

    // Our store format: a header line, then per certificate its "Property <name> <Base64>" lines
    // and its PEM block.
    QByteArray serialize() const;
    // Nothing for a text that is not of the store format (an empty text is an empty store).
    static std::unique_ptr<CertStore> parse(const QByteArray& text);

    // The store of a file, which is created empty (mode 0600) when missing; null when the file
    // cannot be made or read, or is damaged.
    static std::unique_ptr<CertStore> openFile(const QString& path);
    // Replaces the file atomically; a new file gets mode 0600.
    bool saveFile(const QString& path) const;

private:
    std::vector<Certificate> m_certs;
};

// The same issuer and serial number (how certificates are matched across stores).
bool sameIssuerAndSerial(const Certificate& a, const Certificate& b);

// Upper-case hexadecimal of bytes ("0A1B...").
QString upperHex(const QByteArray& bytes);

}  // namespace qx::platform
