// The security of a document as a security tool sees it: what its Encrypt dictionary says, which
// passwords it accepts, and the security its next save writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/save.h"

namespace qx::pdfcore {

enum class Cipher { None = 0, Rc4 = 1, Aes = 2 };

struct CryptInfo {
    bool encrypted = false;
    QByteArray filter;  // /Filter: "Standard", "Adobe.PubSec", ...
    int v = 0, r = 0;
    Cipher cipher = Cipher::None;
    int keyBytes = 0;
    int32_t p = -4;
    bool encryptMetadata = true;
    // Only embedded files are encrypted: the /StdCF (else /DefEmbeddedFile) crypt filter has
    // /AuthEvent /EFOpen; its cipher and key length.
    bool attachmentsOnly = false;
    Cipher attachmentCipher = Cipher::None;
    int attachmentKeyBytes = 16;
};

CryptInfo cryptInfo(const Document& document);

// The document's Encrypt dictionary (null when it has none). A public-key document keeps the
// dictionary it was opened with until a save has written it without.
Object encryptDictionary(const Document& document);

// Public-key security (ISO 32000-1 7.6.5): a document encrypted for certificates is decrypted
// as it is opened. The opener gets one /Recipients entry (a DER PKCS#7 enveloped-data object)
// and answers its content (the seed and the permissions), or nothing when none of the user's
// keys opens it. Without an opener such documents keep failing as UnsupportedSecurity.
using EnvelopeOpener = std::function<std::optional<QByteArray>(const QByteArray& envelope)>;
void setEnvelopeOpener(EnvelopeOpener opener);

// What a public-key document was encrypted with.
struct PublicKeyState {
    int encryptObject = 0;  // the Encrypt dictionary, kept as an object of the document
    Cipher cipher = Cipher::None;
    int keyBytes = 0;
    int32_t p = -4;  // the permissions of the recipient entry that opened it
};

// The password the document was unlocked with (empty when none was needed).
QString openedPassword(const Document& document);
// Standard security only; false for an unencrypted document.
bool isUserPassword(const Document& document, const QString& password);
bool isOwnerPassword(const Document& document, const QString& password);
// Revisions 2-4: the user password that an owner password unlocks; empty otherwise.
QString recoverUserPassword(const Document& document, const QString& ownerPassword);

// Whether new standard security of this method can hold the password as typed: RC4 and AES
// 128-bit store PDFDocEncoding only, AES 256-bit any character.
bool passwordFits(Encryption encryption, const QString& password);

// Security that the next save writes unless the save asks for other encryption: new standard
// security, or none. After a save has written it the document reads with it and the setting
// is gone.
struct PendingSecurity {
    Encryption encryption = Encryption::None;  // None removes the encryption
    QString userPassword;
    QString ownerPassword;
    int32_t permissions = -4;
    bool encryptMetadata = true;
    // Revision 6 only: keep the file key of the document's present AES-256 security and put the
    // passwords over it; `keepUserPassword` keeps the present user password, and
    // `keepOwnerPassword` (with it) the present owner password.
    bool keepFileKey = false;
    bool keepUserPassword = false;
    bool keepOwnerPassword = false;
};

void setPendingSecurity(Document& document, const std::optional<PendingSecurity>& security);
std::optional<PendingSecurity> pendingSecurity(const Document& document);

}  // namespace qx::pdfcore
