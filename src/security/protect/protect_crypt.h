// The security engine: turns a password policy into the security the document's next save
// writes, reads an opened document's security back into a policy, and protects the passwords
// that policies hold.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "host/host_types.h"

class IPDE_App;
class IPDE_PEDocument;
class CPDE_ProtectorPolicy;
class CPDE_ProtectorCertPolicy;
namespace qx::pdfcore {
class Document;
}

// The PDF-core document behind a document's writer, or null.
qx::pdfcore::Document* CoreDocument(IPDE_PEDocument* document);
// A text of the security module's string table.
QString SecurityText(IPDE_App* app, int id);

// The OpenSSL functions the security code uses.
class CPDE_ProtectorCryptLib {
public:
    static QByteArray RandomBytes(int count);
    static QByteArray Md5(const QByteArray& data);
    // AES-256-GCM: nonce (12 bytes), cipher text and tag (16 bytes); empty on failure.
    static QByteArray Seal(const QByteArray& key, const QByteArray& plain);
    // Empty when the data was not sealed with this key.
    static bool Open(const QByteArray& key, const QByteArray& sealed, QByteArray* plain);
};

class CPSL_Crypt {
public:
    // The per-user key lives in `keyFolder` (the application-data folder when empty).
    explicit CPSL_Crypt(IPDE_App* app, QString keyFolder = {});

    void ApplyPolicy(IPDE_PEDocument* document, CPDE_ProtectorPolicy* policy);
    // A new policy owned by the caller; null for an unencrypted document or another handler.
    CPDE_ProtectorPolicy* ReadDocumentSecurity(IPDE_PEDocument* document);
    // The certificate branch: scope and recipients from the Encrypt dictionary.
    void ReadCertificateSecurity(
        const qx::pdfcore::Document& doc, CPDE_ProtectorCertPolicy* policy);
    BOOL IsOwnerPassword(IPDE_PEDocument* document, const QString& password);
    BOOL ReadAttachmentCryptInfo(
        IPDE_PEDocument* document, int* cipher, QByteArray* o, int* keyBytes);

    // Bytes protected with the per-user key, as upper-case hexadecimal text; the empty text
    // stands for the empty bytes.
    QString ProtectText(const QByteArray& bytes);
    // Empty bytes for an odd-length text and for a text this user's key did not protect.
    QByteArray UnprotectText(const QString& text);
    QByteArray ProtectBytes(const QByteArray& bytes);
    QByteArray UnprotectBytes(const QByteArray& bytes);

    static QString HexEncode(const QByteArray& bytes);
    // Pairs of digits in either case, up to the first other character.
    static QByteArray HexDecode(const QString& text);
    // 64-character lines, each ended by CR LF.
    static QString Base64Encode(const QByteArray& bytes);
    static QByteArray Base64Decode(const QString& text);

    // Whether a save of a file of this size encrypts through a temporary file.
    static bool NeedsProgressiveHandler(std::int64_t fileSize) { return fileSize > 52428800; }
    // Whether the last ApplyPolicy handed out a progressive handler.
    bool HandedProgressiveHandler() const { return m_progressive; }

private:
    QByteArray userKey();

    IPDE_App* m_app;
    QString m_keyFolder;
    QByteArray m_key;
    bool m_progressive = false;
};

// The MD5 digest of the bytes, each byte written "%x" (no leading zero).
QString DigestText(const QByteArray& bytes);
