#include "platform/cert_keys.h"

#include "platform/data_protection.h"
#include "platform/files/native_names.h"
#include "platform/openssl_internal.h"
#include "platform/paths.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <limits>

namespace qx::platform {

namespace {

using detail::X509Ptr;
using Pkcs12Ptr = std::unique_ptr<PKCS12, decltype(&PKCS12_free)>;

constexpr char kSealedKeyLabel[] = "QUORIX SEALED PRIVATE KEY";
constexpr char kBeginSealedKey[] = "-----BEGIN QUORIX SEALED PRIVATE KEY-----";
constexpr char kEndSealedKey[] = "-----END QUORIX SEALED PRIVATE KEY-----";

std::shared_ptr<evp_pkey_st> own(EVP_PKEY* key)
{
    return key ? std::shared_ptr<evp_pkey_st>(key, &EVP_PKEY_free) : nullptr;
}

// Wipes a buffer that held a secret.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

Pkcs12Ptr readPkcs12(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    return Pkcs12Ptr(d2i_PKCS12(nullptr, &p, static_cast<long>(data.size())), &PKCS12_free);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Base64 body of the block between `begin` and `end`; empty when there is none.
QByteArray blockBody(const QByteArray& text, const char* begin, const char* end)
{
    const qsizetype from = text.indexOf(begin);
    if (from < 0)
        return {};
    const qsizetype bodyStart = from + qstrlen(begin);
    const qsizetype to = text.indexOf(end, bodyStart);
    if (to < 0)
        return {};
    QByteArray body = text.mid(bodyStart, to - bodyStart);
    body.replace('\n', QByteArray()).replace('\r', QByteArray());
    return body.trimmed();
}

bool isPlainFileBase(const QString& base)
{
    return !base.isEmpty() && !base.startsWith(u'.') && !base.contains(u'/') &&
        !base.contains(QChar(0));
}

}  // namespace

PrivateKey PrivateKey::adopt(evp_pkey_st* key)
{
    PrivateKey out;
    out.m_key = own(key);
    return out;
}

PrivateKey PrivateKey::generateRsa(int bits)
{
    return adopt(EVP_RSA_gen(static_cast<unsigned>(bits)));
}

PrivateKey PrivateKey::fromPkcs8(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
    if (!info)
        return {};
    PrivateKey key = adopt(EVP_PKCS82PKEY(info));
    PKCS8_PRIV_KEY_INFO_free(info);
    return key;
}

int PrivateKey::bits() const
{
    return m_key ? EVP_PKEY_get_bits(m_key.get()) : 0;
}

QByteArray PrivateKey::toPkcs8() const
{
    if (!m_key)
        return {};
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(m_key.get());
    if (!info)
        return {};
    const int size = i2d_PKCS8_PRIV_KEY_INFO(info, nullptr);
    QByteArray out(size > 0 ? size : 0, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    if (size > 0)
        i2d_PKCS8_PRIV_KEY_INFO(info, &p);
    PKCS8_PRIV_KEY_INFO_free(info);
    return out;
}

bool PrivateKey::matches(const Certificate& cert) const
{
    X509Ptr x = detail::parseX509(cert.der());
    return m_key && x && X509_check_private_key(x.get(), m_key.get()) == 1;
}

Certificate createSelfSigned(const PrivateKey& key, const SelfSignedRequest& request)
{
    if (key.isNull() || request.subject.isEmpty())
        return {};
    X509Ptr x(X509_new(), &X509_free);
    if (!x || X509_set_version(x.get(), 2) != 1)
        return {};

    // A positive 16-byte serial number.
    QByteArray serial = randomBytes(16);
    if (serial.size() != 16)
        return {};
    serial[0] = static_cast<char>((serial[0] & 0x7F) | 0x01);
    BIGNUM* number =
        BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.constData()), 16, nullptr);
    const bool serialSet = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x.get()));
    BN_free(number);
    if (!serialSet)
        return {};

    X509_NAME* name = X509_get_subject_name(x.get());
    for (const auto& [shortName, value] : request.subject) {
        const int nid = shortName == QLatin1String("E")
            ? NID_pkcs9_emailAddress
            : OBJ_sn2nid(shortName.toLatin1().constData());
        const QByteArray utf8 = value.toUtf8();
        if (nid == NID_undef ||
            X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8,
                reinterpret_cast<const unsigned char*>(utf8.constData()),
                static_cast<int>(utf8.size()), -1, 0) != 1)
            return {};
    }
    if (X509_set_issuer_name(x.get(), name) != 1)
        return {};

    const QDateTime start =
        request.notBefore.isValid() ? request.notBefore.toUTC() : QDateTime::currentDateTimeUtc();
    const QDateTime end = start.addYears(request.years);
    if (!ASN1_TIME_set(
            X509_getm_notBefore(x.get()), static_cast<time_t>(start.toSecsSinceEpoch())) ||
        !ASN1_TIME_set(X509_getm_notAfter(x.get()), static_cast<time_t>(end.toSecsSinceEpoch())))
        return {};
    if (X509_set_pubkey(x.get(), key.handle()) != 1)
        return {};

    // Key usage: one byte, all eight bits counted (no unused bits).
    ASN1_BIT_STRING* usage = ASN1_BIT_STRING_new();
    const unsigned char usageByte = static_cast<unsigned char>(request.keyUsageByte);
    bool usageSet = usage && ASN1_BIT_STRING_set(usage, const_cast<unsigned char*>(&usageByte), 1);
    if (usageSet) {
        usage->flags &= ~0x07L;
        usage->flags |= ASN1_STRING_FLAG_BITS_LEFT;
        usageSet = X509_add1_ext_i2d(x.get(), NID_key_usage, usage, 0, X509V3_ADD_DEFAULT) == 1;
    }
    ASN1_BIT_STRING_free(usage);
    if (!usageSet)
        return {};

    if (X509_sign(x.get(), key.handle(), EVP_sha256()) <= 0)
        return {};
    return Certificate::fromDer(detail::encodeDer(x.get(), i2d_X509));
}

SigningUse documentSigningUse(const Certificate& cert)
{
    const X509Ptr x = detail::parseX509(cert.der());
    if (!x)
        return SigningUse::Unreadable;
    const uint32_t flags = X509_get_extension_flags(x.get());
    if ((flags & EXFLAG_KUSAGE) &&
        !(X509_get_key_usage(x.get()) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)))
        return SigningUse::KeyUsage;
    if (!(flags & EXFLAG_XKUSAGE))
        return SigningUse::Allowed;
    // Any purpose, e-mail protection, document signing, Adobe's authentic documents, and
    // Microsoft's document signing.
    static const char* const purposes[] = {"2.5.29.37.0", "1.3.6.1.5.5.7.3.4", "1.3.6.1.5.5.7.3.36",
        "1.2.840.113583.1.1.5", "1.3.6.1.4.1.311.10.3.12"};
    auto* usages = static_cast<EXTENDED_KEY_USAGE*>(
        X509_get_ext_d2i(x.get(), NID_ext_key_usage, nullptr, nullptr));
    bool allowed = false;
    for (int i = 0; usages && i < sk_ASN1_OBJECT_num(usages) && !allowed; ++i) {
        char text[80];
        OBJ_obj2txt(text, sizeof text, sk_ASN1_OBJECT_value(usages, i), 1);
        for (const char* purpose : purposes)
            allowed = allowed || std::strcmp(text, purpose) == 0;
    }
    EXTENDED_KEY_USAGE_free(usages);
    return allowed ? SigningUse::Allowed : SigningUse::ExtendedKeyUsage;
}

bool allowsEncipherment(const Certificate& cert)
{
    const X509Ptr x = detail::parseX509(cert.der());
    if (!x)
        return false;
    if (!(X509_get_extension_flags(x.get()) & EXFLAG_KUSAGE))
        return true;
    return (X509_get_key_usage(x.get()) &
               (KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT | KU_KEY_AGREEMENT)) != 0;
}

SigningUse signingIdUse(const Certificate& cert)
{
    const SigningUse use = documentSigningUse(cert);
    if (use != SigningUse::Allowed)
        return use;
    const X509Ptr x = detail::parseX509(cert.der());
    if (!(X509_get_extension_flags(x.get()) & EXFLAG_CA))
        return SigningUse::Allowed;
    // "openssl req -x509" marks its self-signed certificates CA:TRUE; they sign as end IDs.
    EVP_PKEY* own = X509_get0_pubkey(x.get());
    const bool selfSigned = own &&
        X509_NAME_cmp(X509_get_subject_name(x.get()), X509_get_issuer_name(x.get())) == 0 &&
        X509_verify(x.get(), own) == 1;
    ERR_clear_error();
    return selfSigned ? SigningUse::Allowed : SigningUse::Authority;
}

QByteArray exportPkcs12(const Certificate& cert, const PrivateKey& key, const QString& password)
{
    X509Ptr x = detail::parseX509(cert.der());
    if (!x || key.isNull() || !key.matches(cert))
        return {};
    QByteArray pass = password.toUtf8();
    Pkcs12Ptr p12(
        PKCS12_create(pass.constData(), nullptr, key.handle(), x.get(), nullptr, 0, 0, 0, 0, 0),
        &PKCS12_free);
    wipe(pass);
    if (!p12)
        return {};
    const int size = i2d_PKCS12(p12.get(), nullptr);
    if (size <= 0)
        return {};
    QByteArray out(size, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    i2d_PKCS12(p12.get(), &p);
    return out;
}

namespace {

// The iteration count of a password-based algorithm (PKCS#12 PBE, PBES1 or PBES2 with PBKDF2);
// 0 when it names none, -1 when the count does not fit.
long pbeIterations(const X509_ALGOR* alg)
{
    const ASN1_OBJECT* oid = nullptr;
    int type = 0;
    const void* value = nullptr;
    X509_ALGOR_get0(&oid, &type, &value, alg);
    if (type != V_ASN1_SEQUENCE || !value)
        return 0;
    const auto* seq = static_cast<const ASN1_STRING*>(value);
    long iter = 0;
    if (OBJ_obj2nid(oid) == NID_pbes2) {
        PBE2PARAM* pbe2 = static_cast<PBE2PARAM*>(ASN1_item_unpack(seq, ASN1_ITEM_rptr(PBE2PARAM)));
        if (!pbe2)
            return 0;
        const X509_ALGOR* kdf = pbe2->keyfunc;
        if (kdf && OBJ_obj2nid(kdf->algorithm) == NID_id_pbkdf2 && kdf->parameter &&
            kdf->parameter->type == V_ASN1_SEQUENCE) {
            PBKDF2PARAM* p = static_cast<PBKDF2PARAM*>(
                ASN1_item_unpack(kdf->parameter->value.sequence, ASN1_ITEM_rptr(PBKDF2PARAM)));
            if (p)
                iter = ASN1_INTEGER_get(p->iter);
            PBKDF2PARAM_free(p);
        }
        PBE2PARAM_free(pbe2);
        return iter;
    }
    PBEPARAM* pbe = static_cast<PBEPARAM*>(ASN1_item_unpack(seq, ASN1_ITEM_rptr(PBEPARAM)));
    if (pbe)
        iter = ASN1_INTEGER_get(pbe->iter);
    PBEPARAM_free(pbe);
    return iter;
}

bool overCap(long iterations)
{
    return iterations < 0 || iterations > kMaxPkcs12Iterations;
}

}  // namespace

long pkcs12Iterations(const QByteArray& data)
{
    Pkcs12Ptr p12 = readPkcs12(data);
    if (!p12)
        return 0;
    long most = 0;
    const auto note = [&most](long n) {
        if (n < 0 || n > most)
            most = n < 0 ? std::numeric_limits<long>::max() : n;
    };
    if (PKCS12_mac_present(p12.get())) {
        const ASN1_INTEGER* iter = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &iter, p12.get());
        note(iter ? ASN1_INTEGER_get(iter) : 1);
    }
    // The unencrypted safes are read without the password; the encrypted ones only show the
    // algorithm of their encryption.
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12.get());
    for (int i = 0; safes && i < sk_PKCS7_num(safes); ++i) {
        PKCS7* p7 = sk_PKCS7_value(safes, i);
        const int nid = OBJ_obj2nid(p7->type);
        if (nid == NID_pkcs7_encrypted && p7->d.encrypted && p7->d.encrypted->enc_data) {
            note(pbeIterations(p7->d.encrypted->enc_data->algorithm));
        } else if (nid == NID_pkcs7_data) {
            STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(p7);
            for (int j = 0; bags && j < sk_PKCS12_SAFEBAG_num(bags); ++j) {
                const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, j);
                if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag)
                    continue;
                const X509_ALGOR* alg = nullptr;
                X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &alg, nullptr);
                if (alg)
                    note(pbeIterations(alg));
            }
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
        }
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    return most;
}

int verifyPkcs12(const QByteArray& data, const QString& password, QString* refusal)
{
    Pkcs12Ptr p12 = readPkcs12(data);
    if (!p12)
        return -1;
    // A key derivation of billions of rounds would hold the program for hours: refused unread.
    if (const long iterations = pkcs12Iterations(data); overCap(iterations)) {
        const QString text =
            QStringLiteral("The digital ID file asks for %1 key derivation rounds; at most %2 are "
                           "accepted.")
                .arg(iterations)
                .arg(kMaxPkcs12Iterations);
        qWarning("%s", qPrintable(text));
        if (refusal)
            *refusal = text;
        return 0;
    }
    QByteArray pass = password.toUtf8();
    bool ok = false;
    if (PKCS12_mac_present(p12.get())) {
        ok = PKCS12_verify_mac(p12.get(), pass.constData(), static_cast<int>(pass.size())) == 1 ||
            (pass.isEmpty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1);
    } else {
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        ok = PKCS12_parse(p12.get(), pass.constData(), &key, &cert, nullptr) == 1;
        EVP_PKEY_free(key);
        X509_free(cert);
    }
    wipe(pass);
    return ok ? 1 : 0;
}

std::optional<Pkcs12Contents> importPkcs12(const QByteArray& data, const QString& password)
{
    if (verifyPkcs12(data, password, nullptr) != 1)
        return std::nullopt;
    Pkcs12Ptr p12 = readPkcs12(data);
    QByteArray pass = password.toUtf8();
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* others = nullptr;
    const bool ok = p12 && PKCS12_parse(p12.get(), pass.constData(), &key, &cert, &others) == 1;
    wipe(pass);
    if (!ok)
        return std::nullopt;
    Pkcs12Contents contents;
    contents.key = PrivateKey::adopt(key);
    contents.certificate = Certificate::fromDer(detail::encodeDer(cert, i2d_X509));
    X509_free(cert);
    for (int i = 0; others && i < sk_X509_num(others); ++i)
        contents.other.push_back(
            Certificate::fromDer(detail::encodeDer(sk_X509_value(others, i), i2d_X509)));
    sk_X509_pop_free(others, X509_free);
    return contents;
}

QString userStoreFolder(const QString& name)
{
    if (!isPlainFileBase(name))
        return {};
    const QString folder = appDataFolder() + QStringLiteral("/CertStores/") + name;
    return makePrivateFolder(folder) ? folder : QString();
}

std::unique_ptr<CertStore> openUserStore(const QString& name)
{
    const QString folder = userStoreFolder(name);
    if (folder.isEmpty())
        return nullptr;
    auto store = std::make_unique<CertStore>();
    const QStringList files = QDir(folder).entryList(
        {QStringLiteral("*.pem"), QStringLiteral("*.p12"), QStringLiteral("*.pfx")}, QDir::Files,
        QDir::Name);
    for (const QString& file : files) {
        const QString path = folder + u'/' + file;
        const QByteArray data = readFile(path);
        Certificate cert;
        if (file.endsWith(QLatin1String(".pem"))) {
            cert = Certificate::fromPem(data);
        } else if (auto contents = importPkcs12(data, QString())) {
            cert = contents->certificate;
        }
        if (cert.isNull())
            continue;
        cert.setProperty(QString::fromLatin1(kCertPropKeyFile), qx::platform::nativePath(path));
        store->add(cert, AddMode::ReplaceExisting);
    }
    return store;
}

QString addToUserStore(const QString& name, const Certificate& cert, const PrivateKey& key,
    const QString& fileBase, AddMode mode)
{
    if (cert.isNull() || !key.matches(cert) || !isPlainFileBase(fileBase))
        return {};
    std::unique_ptr<CertStore> store = openUserStore(name);
    if (!store)
        return {};
    const int existing = store->indexOf(cert);
    if (existing >= 0 && mode == AddMode::AddNew)
        return {};
    const QString path = userStoreFolder(name) + u'/' + fileBase + QStringLiteral(".pem");
    if (QFile::exists(path) && Certificate::fromPem(readFile(path)) != cert)
        return {};
    QByteArray pkcs8 = key.toPkcs8();
    const QByteArray sealed = protectData(pkcs8);
    wipe(pkcs8);
    if (sealed.isEmpty())
        return {};
    const QByteArray text = cert.toPem() + detail::pemBlock(kSealedKeyLabel, sealed);
    if (!replaceFileAtomically(path, text, 0600))
        return {};
    // The certificate's earlier file, when it had another name.
    if (existing >= 0) {
        const QString old = qx::platform::pathFromNative(
            store->at(existing).property(QString::fromLatin1(kCertPropKeyFile)));
        if (!old.isEmpty() && !samePath(old, path))
            QFile::remove(old);
    }
    return path;
}

PrivateKey userStoreKey(const QString& file)
{
    const QByteArray body = blockBody(readFile(file), kBeginSealedKey, kEndSealedKey);
    const auto sealed =
        QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    if (body.isEmpty() || !sealed)
        return {};
    std::optional<QByteArray> plain = unprotectData(*sealed);
    if (!plain)
        return {};
    PrivateKey key = PrivateKey::fromPkcs8(*plain);
    wipe(*plain);
    return key;
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (count <= 0 || RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        return {};
    return out;
}

}  // namespace qx::platform
