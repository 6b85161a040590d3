/*
 * Seals small pieces of data under a key kept in a file of the user, reads a PDF's encryption into
 * a policy object, and turns a password policy into the security its core document is to get.
 * Sealed text passes from ProtectText through ProtectBytes to Seal, and back through the matching
 * calls to Open. ReadDocumentSecurity and ApplyPolicy belong together: a password that the first
 * flags as required but leaves empty is one the second treats as existing but unknown.
 */
#include "security/protect/protect_crypt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rand.h>

#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/object.h"
#include "pdfcore/security.h"
#include "platform/paths.h"
#include "security/protect/protect_module.h"
#include "security/protect/protect_policy.h"

namespace {

// Sizes for AES-256-GCM. Sealed data carries its nonce and tag without their lengths, so another
// size here would leave data already stored unreadable.
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kKeyBytes = 32;
const char* const kKeyFileName = "protect.key";

// Cipher 2 is AES: 32 key bytes give the 256-bit kind, any other count the 128-bit one. Every
// other cipher value is taken as RC4, with 5 bytes meaning 40 bits.
qx::pdfcore::Encryption encryptionOf(const CPDE_ProtectorPolicy& p)
{
    if (p.cipher == 2)
        return p.keyBytes == 32 ? qx::pdfcore::Encryption::Aes256 : qx::pdfcore::Encryption::Aes128;
    return p.keyBytes == 5 ? qx::pdfcore::Encryption::Rc4_40 : qx::pdfcore::Encryption::Rc4_128;
}

}  // namespace

// The cast is not checked: the document's creator has to be a core document.
qx::pdfcore::Document* CoreDocument(IPDE_PEDocument* document)
{
    return document ? static_cast<qx::pdfcore::Document*>(document->GetCreator()) : nullptr;
}

QString SecurityText(IPDE_App* app, int id)
{
    QString out;
    if (app)
        app->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
    return out;
}

QByteArray CPDE_ProtectorCryptLib::RandomBytes(int count)
{
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        return {};
    return out;
}

QByteArray CPDE_ProtectorCryptLib::Md5(const QByteArray& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &len, EVP_md5(),
            nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(len));
}

// Encrypts into one array of nonce, ciphertext and tag. The ciphertext is as long as the plain
// text, so 5 bytes become 12 + 5 + 16 = 33. A key that is not 32 bytes long, such as the empty one
// of a failed userKey, gives an empty result.
QByteArray CPDE_ProtectorCryptLib::Seal(const QByteArray& key, const QByteArray& plain)
{
    if (key.size() != kKeyBytes)
        return {};
    // Drawn anew for each call, because GCM must not meet the same nonce twice under one key.
    const QByteArray nonce = RandomBytes(kNonceBytes);
    if (nonce.isEmpty())
        return {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(o, nonce.constData(), kNonceBytes);
    int len = 0, tail = 0;
    // The order matters to OpenSSL: the tag can be fetched only after the final step. The chain
    // stops at the first failure, and freeing a null context does nothing.
    const bool ok = ctx &&
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
            reinterpret_cast<const unsigned char*>(key.constData()), o) == 1 &&
        EVP_EncryptUpdate(ctx, o + kNonceBytes, &len,
            reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) == 1 &&
        EVP_EncryptFinal_ex(ctx, o + kNonceBytes + len, &tail) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, o + kNonceBytes + plain.size()) ==
            1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? out : QByteArray();
}

// Takes apart what Seal wrote; 28 bytes are an empty message, fewer are refused. The tag is set
// before the final step because that step compares it and fails for another key or changed bytes,
// so plain is written only after it.
bool CPDE_ProtectorCryptLib::Open(
    const QByteArray& key, const QByteArray& sealed, QByteArray* plain)
{
    if (key.size() != kKeyBytes || sealed.size() < kNonceBytes + kTagBytes)
        return false;
    const auto* s = reinterpret_cast<const unsigned char*>(sealed.constData());
    const int n = sealed.size() - kNonceBytes - kTagBytes;
    QByteArray out(n, '\0');
    QByteArray tag = sealed.right(kTagBytes);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, tail = 0;
    const bool ok = ctx &&
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
            reinterpret_cast<const unsigned char*>(key.constData()), s) == 1 &&
        EVP_DecryptUpdate(
            ctx, reinterpret_cast<unsigned char*>(out.data()), &len, s + kNonceBytes, n) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (ok)
        *plain = out;
    return ok;
}

CPSL_Crypt::CPSL_Crypt(IPDE_App* app, QString keyFolder)
    : m_app(app)
    , m_keyFolder(std::move(keyFolder))
{}

// Reads or creates the key file on the first successful call and answers from m_key afterwards. A
// folder passed to the constructor goes before the application's data folder. Only a file of
// exactly 32 bytes counts as a key; otherwise a new one is written in its place, and data sealed
// under another key does not open with it.
QByteArray CPSL_Crypt::userKey()
{
    if (!m_key.isEmpty())
        return m_key;
    QString folder = m_keyFolder;
    if (folder.isEmpty() && m_app)
        m_app->GetAppDataFolder(folder);
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString::fromLatin1(kKeyFileName));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        if (key.size() == kKeyBytes)
            return m_key = key;
        file.close();
    }
    // A new key, readable by this user only, written before anything is protected with it.
    const QByteArray key = CPDE_ProtectorCryptLib::RandomBytes(kKeyBytes);
    if (key.isEmpty() ||
        !qx::platform::replaceFileAtomically(
            path, key, qx::platform::FileWriteOptions {.newMode = 0600, .followLink = false}))
        return {};
    // Reached only once the file is written, so a key that could not be stored is never used.
    return m_key = key;
}

QByteArray CPSL_Crypt::ProtectBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return CPDE_ProtectorCryptLib::Seal(userKey(), bytes);
}

QByteArray CPSL_Crypt::UnprotectBytes(const QByteArray& bytes)
{
    QByteArray plain;
    if (bytes.isEmpty() || !CPDE_ProtectorCryptLib::Open(userKey(), bytes, &plain))
        return {};
    return plain;
}

QString CPSL_Crypt::ProtectText(const QByteArray& bytes)
{
    return HexEncode(ProtectBytes(bytes));
}

QByteArray CPSL_Crypt::UnprotectText(const QString& text)
{
    if (text.size() % 2 != 0)
        return {};
    return UnprotectBytes(HexDecode(text));
}

QString CPSL_Crypt::HexEncode(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Reads pairs of digits in either case and stops at the first bad one, returning what it has:
// "4AzF" gives the single byte 0x4A. UnprotectText needs no check of its own for this, since Open
// refuses data cut short.
QByteArray CPSL_Crypt::HexDecode(const QString& text)
{
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QByteArray out;
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int hi = digit(text[i]);
        const int lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out.append(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Each line of 64 characters ends in CR LF, the last one too: 100 bytes make 136 characters, in
// lines of 64, 64 and 8.
QString CPSL_Crypt::Base64Encode(const QByteArray& bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QString out;
    for (qsizetype i = 0; i < b64.size(); i += 64)
        out += QString::fromLatin1(b64.mid(i, 64)) + QStringLiteral("\r\n");
    return out;
}

QByteArray CPSL_Crypt::Base64Decode(const QString& text)
{
    QByteArray plain = text.toLatin1();
    plain.replace("\r", "").replace("\n", "");
    return QByteArray::fromBase64(plain);
}

QString DigestText(const QByteArray& bytes)
{
    QString out;
    for (char c : CPDE_ProtectorCryptLib::Md5(bytes))
        out += QString::number(static_cast<unsigned char>(c), 16);
    return out;
}

BOOL CPSL_Crypt::IsOwnerPassword(IPDE_PEDocument* document, const QString& password)
{
    qx::pdfcore::Document* doc = CoreDocument(document);
    return doc && qx::pdfcore::isOwnerPassword(*doc, password) ? 1 : 0;
}

// Answers 1 only for a document whose attachments alone are encrypted; on 0 the outputs stay as
// they were. Each output may be null, and o is merely emptied.
BOOL CPSL_Crypt::ReadAttachmentCryptInfo(
    IPDE_PEDocument* document, int* cipher, QByteArray* o, int* keyBytes)
{
    qx::pdfcore::Document* doc = CoreDocument(document);
    if (!doc)
        return 0;
    const qx::pdfcore::CryptInfo info = qx::pdfcore::cryptInfo(*doc);
    if (!info.attachmentsOnly)
        return 0;
    if (cipher)
        *cipher = static_cast<int>(info.attachmentCipher);
    if (o)
        o->clear();
    if (keyBytes)
        *keyBytes = info.attachmentKeyBytes;
    return 1;
}

// Finds the dictionary that holds the recipients and hands each envelope to the policy.
// attachmentsOnly must be set on the policy before the call, as the scope depends on it.
void CPSL_Crypt::ReadCertificateSecurity(
    const qx::pdfcore::Document& doc, CPDE_ProtectorCertPolicy* policy)
{
    using qx::pdfcore::Object;
    const Object encrypt = qx::pdfcore::encryptDictionary(doc);
    if (!encrypt.isDictionary())
        return;
    const int64_t v = encrypt.get("V").toInt();
    const std::string subFilter = encrypt.get("SubFilter").toName();
    // The crypt filter for strings is asked first; Identity means that strings are not encrypted,
    // and then the filter for streams decides.
    std::string name = encrypt.get("StrF").toName();
    if (name == "Identity")
        name = encrypt.get("StmF").toName();
    const Object cf = encrypt.get("CF");
    Object source;
    // Here the recipients must stand in a named crypt filter, and a missing one ends the reading;
    // in the other cases the encryption dictionary itself is the fallback.
    if (v != 4 && subFilter == "adbe.pkcs7.s5") {
        if (name == "Identity" || !cf.isDictionary())
            return;
        source = cf.get(name);
        if (!source.isDictionary())
            return;
    } else if (!name.empty() && name != "Identity" && cf.get(name).isDictionary()) {
        source = cf.get(name);
    } else {
        source = encrypt;
    }
    const Object metadata = source.get("EncryptMetadata");
    // Scope 2 is attachments only, 1 leaves the metadata unencrypted, 0 covers everything. A
    // missing EncryptMetadata counts as true, its default in PDF.
    policy->scope = policy->attachmentsOnly          ? 2
        : !metadata.isBoolean() || metadata.toBool() ? 0
                                                     : 1;
    const Object recipients = source.get("Recipients");
    if (recipients.isString())
        policy->GetRecipients().ImportFromEnvelope(recipients.toBytes());
    for (int i = 0; recipients.isArray() && i < recipients.size(); ++i)
        if (const Object r = recipients.at(i); r.isString())
            policy->GetRecipients().ImportFromEnvelope(r.toBytes());
}

// Returns a new policy that is not kept here, or null for a document that is not encrypted, still
// waits for its password, or uses a security handler other than the two tested below.
CPDE_ProtectorPolicy* CPSL_Crypt::ReadDocumentSecurity(IPDE_PEDocument* document)
{
    qx::pdfcore::Document* doc = CoreDocument(document);
    if (!doc || doc->needsPassword())
        return nullptr;
    const qx::pdfcore::CryptInfo info = qx::pdfcore::cryptInfo(*doc);
    if (!info.encrypted)
        return nullptr;
    if (info.attachmentsOnly)
        document->SetUserPermissions(0xFFFFFFFCu);
    const int scope = info.attachmentsOnly ? 2 : info.encryptMetadata ? 0 : 1;
    const int cipher = info.attachmentsOnly ? static_cast<int>(info.attachmentCipher)
                                            : static_cast<int>(info.cipher);
    const int keyBytes = info.attachmentsOnly ? info.attachmentKeyBytes : info.keyBytes;
    if (info.filter == "Adobe.PubSec") {
        auto* policy = new CPDE_ProtectorCertPolicy(m_app);
        policy->createdHere = 0;
        policy->attachmentsOnly = info.attachmentsOnly;
        ReadCertificateSecurity(*doc, policy);
        policy->cipher = cipher;
        policy->keyBytes = keyBytes;
        return policy;
    }
    if (info.filter != "Standard")
        return nullptr;
    auto* policy = new CPDE_ProtectorPasswordPolicy(m_app);
    policy->createdHere = 0;
    policy->attachmentsOnly = info.attachmentsOnly;
    policy->scope = scope;
    policy->cipher = cipher;
    policy->keyBytes = keyBytes;
    policy->permissions = info.p;
    const QString used = qx::pdfcore::openedPassword(*doc);
    const bool owner = doc->authenticatedAs() == qx::pdfcore::PasswordKind::Owner;
    // AES-256 stores only hashes of the passwords, so neither yields the other, and the one used
    // for opening is tried in both roles. A password that exists but is unknown gets its flag
    // without a text: opened with the owner password alone, the policy has the open password
    // flagged and empty.
    if (policy->IsAes256()) {
        policy->fullAccess = owner || qx::pdfcore::isOwnerPassword(*doc, QString()) ? 1 : 0;
        if (!used.isEmpty()) {
            policy->openPasswordRequired = 1;
            if (owner)
                document->SetUserPermissions(0xFFFFFFFCu);
            const bool asUser = qx::pdfcore::isUserPassword(*doc, used);
            const bool asOwner = qx::pdfcore::isOwnerPassword(*doc, used);
            if (asUser) {
                policy->SetOpenPassword(used);
                if (!asOwner)
                    policy->permissionPasswordRequired = 1;
            } else if (asOwner) {
                policy->SetPermissionPassword(used);
                policy->permissionPasswordRequired = 1;
            }
        } else {
            policy->permissionPasswordRequired = 1;
        }
    } else if (owner) {
        policy->fullAccess = 1;
        const QString emptyOwnerUser = qx::pdfcore::recoverUserPassword(*doc, QString());
        if (!used.isEmpty() && qx::pdfcore::isUserPassword(*doc, used) &&
            qx::pdfcore::isOwnerPassword(*doc, used)) {
            policy->SetOpenPassword(used);
        } else {
            // In the older schemes the owner entry holds the user password encrypted under the
            // owner password, so the one yields the other. Opened with "own" where the user
            // password is "usr", the policy gets both texts.
            const QString user = qx::pdfcore::recoverUserPassword(*doc, used);
            policy->SetOpenPassword(user);
            if (user != used) {
                policy->SetPermissionPassword(used);
                document->SetUserPermissions(0xFFFFFFFCu);
            }
        }
        (void)emptyOwnerUser;
    } else {
        policy->fullAccess = qx::pdfcore::isOwnerPassword(*doc, QString()) ? 1 : 0;
        policy->SetOpenPassword(used);
    }
    // These lines only raise flags; the ones set above for unknown passwords stay.
    if (!policy->GetOpenPassword().isEmpty())
        policy->openPasswordRequired = 1;
    if (!policy->GetPermissionPassword().isEmpty())
        policy->permissionPasswordRequired = 1;
    return policy;
}

// Hands a password policy to the core document as pending security and marks the document changed.
// Without the module, its document policy or the core document, or for a certificate policy, it
// returns with nothing changed.
void CPSL_Crypt::ApplyPolicy(IPDE_PEDocument* document, CPDE_ProtectorPolicy* policy)
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    qx::pdfcore::Document* doc = CoreDocument(document);
    auto* password = dynamic_cast<CPDE_ProtectorPasswordPolicy*>(policy);
    if (!module || !module->DocPolicy() || !doc || !password)
        return;
    const qx::pdfcore::CryptInfo current = qx::pdfcore::cryptInfo(*doc);
    const bool wasAes256 = current.encrypted && current.filter == "Standard" &&
        current.cipher == qx::pdfcore::Cipher::Aes && current.keyBytes == 32;
    const QString open = password->GetOpenPassword();
    const QString permission = password->GetPermissionPassword();
    qx::pdfcore::PendingSecurity pending;
    pending.encryption = encryptionOf(*password);
    pending.userPassword = open;
    pending.ownerPassword = permission;
    pending.permissions = password->permissions;
    pending.encryptMetadata = password->scope == 0;
    // True when a required password is unknown. Its entries cannot be made anew, so the old ones
    // stay, and they fit only the file key they protect; hence AES-256 is needed before and after.
    // Opened with the user password while the owner password is unknown, the file key and the
    // owner entries are kept, but not the user password.
    const bool keepKey = wasAes256 && password->IsAes256() &&
        ((password->openPasswordRequired == 1 && open.isEmpty()) ||
            (password->permissionPasswordRequired == 1 && permission.isEmpty()));
    if (keepKey) {
        pending.keepFileKey = true;
        pending.keepUserPassword = open.isEmpty();
        pending.keepOwnerPassword = permission.isEmpty();
        // A new open password changes what the owner entries hash: the owner password is
        // needed again, known when the document was opened with it.
        if (permission.isEmpty() && !open.isEmpty() &&
            doc->authenticatedAs() == qx::pdfcore::PasswordKind::Owner)
            pending.ownerPassword = qx::pdfcore::openedPassword(*doc);
    }
    // An open password alone: the owner entries are made from the open password, as the standard
    // security handler does for an empty owner password, on every save route; an empty owner
    // password would open the file with every right and no password at all.
    if (permission.isEmpty() && !open.isEmpty() && !(keepKey && pending.keepOwnerPassword))
        pending.ownerPassword = open;
    qx::pdfcore::setPendingSecurity(*doc, pending);
    // With the file key kept, the user permissions stay as they were.
    if (!keepKey)
        document->SetUserPermissions(0xFFFFFFFCu);
    document->SetModified();
    const QFileInfo file(document->GetFilePath(1, 1));
    // A document without a file on disk counts as 0 bytes.
    m_progressive = NeedsProgressiveHandler(file.exists() ? file.size() : 0);
    password->SetFullAccess(1);
    document->SetSecurityChanged(1);
}
