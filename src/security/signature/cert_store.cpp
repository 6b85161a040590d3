/*
 * Gathers certificates, finds their private keys, tests what they may be used for and whom they
 * lead to, and words them for display. Certificates come from the user's store folders, from the
 * system's CA folder under the name "Root", and from the digital-ID store behind the
 * common-dialogs service. CSG_CertStore copies them into one store in memory, which must be opened
 * before anything can be added. A private key counts only once it matches its certificate,
 * whichever file supplied it. The known test and the chain test draw on the same sources, so a new
 * source has to be added to both.
 */
#include "security/signature/cert_store.h"

#include "platform/files/native_names.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>

#include "editing/global_wnd.h"
#include "platform/cert_keys.h"
#include "platform/paths.h"

using qx::platform::AddMode;
using qx::platform::CertStore;
using qx::platform::PrivateKey;

namespace {

constexpr char kSystemRootFolder[] = "/etc/ssl/certs";

// A file that cannot be opened and an empty file both give an empty array; keyOfPkcs12 takes
// either as no key.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PrivateKey keyOfPkcs12(const QString& path, const QString& password)
{
    const QByteArray data = readFile(path);
    if (data.isEmpty())
        return {};
    const auto contents = qx::platform::importPkcs12(data, password);
    return contents ? contents->key : PrivateKey();
}

// The certificate's private key: the file its KeyFile property names (a PEM file of a store
// folder, or a PKCS#12 file without password), else its digital ID.
PrivateKey privateKeyOf(IPDE_App* app, const CSG_Certificate& cert)
{
    const QString keyFile = qx::platform::pathFromNative(
        cert.property(QString::fromLatin1(qx::platform::kCertPropKeyFile)));
    if (!keyFile.isEmpty()) {
        // The file suffix alone picks the reader: ".pem" goes to the user store's key reader,
        // anything else is opened as PKCS#12 with a null password.
        const PrivateKey key = keyFile.endsWith(QLatin1String(".pem"))
            ? qx::platform::userStoreKey(keyFile)
            : keyOfPkcs12(keyFile, QString());
        // A file whose key does not belong to this certificate is not an end: the search goes on
        // to the digital ID.
        if (key.matches(cert))
            return key;
    }
    QString path;
    QString password;
    if (FindDigitalIDFile(app, cert, &path, &password)) {
        const PrivateKey key = keyOfPkcs12(path, password);
        if (key.matches(cert))
            return key;
    }
    return {};
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr toX509(const CSG_Certificate& cert)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
    return X509Ptr(d2i_X509(nullptr, &p, cert.der().size()));
}

// The first e-mail address of the subject alternative name, else of the subject.
QString emailOf(const CSG_Certificate& cert)
{
    if (X509Ptr x = toX509(cert)) {
        // The decoded list is a new allocation owned here, and null when the extension is absent.
        // The address is copied into a QString before the list is freed, and freeing null does
        // nothing.
        auto* names = static_cast<GENERAL_NAMES*>(
            X509_get_ext_d2i(x.get(), NID_subject_alt_name, nullptr, nullptr));
        QString address;
        // The loop ends at the first non-empty address, so an empty e-mail entry does not hide a
        // later one.
        for (int i = 0; names && i < sk_GENERAL_NAME_num(names) && address.isEmpty(); ++i) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
            if (name->type == GEN_EMAIL) {
                const ASN1_STRING* s = name->d.rfc822Name;
                address = QString::fromUtf8(
                    reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
            }
        }
        GENERAL_NAMES_free(names);
        if (!address.isEmpty())
            return address;
    }
    for (const auto& [key, value] : cert.subjectEntries()) {
        if (key == QLatin1String("E") && !value.isEmpty())
            return value;
    }
    return {};
}

// An attribute value, quoted when it holds a character that separates or escapes.
QString x500Value(const QString& value)
{
    static const QString special = QStringLiteral(",+=\"\n<>#;");
    // The empty test must come first, since front() and back() need at least one character. An
    // empty value is therefore quoted too and shows as a bare pair of quotes.
    bool quote = value.isEmpty() || value.front().isSpace() || value.back().isSpace();
    for (const QChar c : value)
        quote = quote || special.contains(c);
    if (!quote)
        return value;
    QString out = value;
    // Inner quotes are doubled before the outer pair is added: Lee, Ann becomes "Lee, Ann", and a
    // "b" becomes "a ""b""".
    out.replace(u'"', QLatin1String("\"\""));
    return u'"' + out + u'"';
}

// The content bytes of a DER INTEGER.
QByteArray integerContent(const QByteArray& der)
{
    if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x02)
        return {};
    int pos = 1;
    int length = static_cast<unsigned char>(der[pos++]);
    // A length byte with the high bit set gives the number of length bytes that follow. For 02 81
    // 80 that is one byte, so the length is 0x80, or 128; for 02 02 01 2C the length is simply 2
    // and the content 01 2C.
    if (length & 0x80) {
        const int bytes = length & 0x7f;
        length = 0;
        for (int i = 0; i < bytes && pos < der.size(); ++i)
            length = (length << 8) | static_cast<unsigned char>(der[pos++]);
    }
    // A length that runs past the end is cut to the bytes present.
    return der.mid(pos, length);
}

}  // namespace

CSG_CertStore::CSG_CertStore(IPDE_App* app)
    : m_app(app)
{}

CSG_CertStore::~CSG_CertStore()
{
    ClearBuffer();
}

BOOL CSG_CertStore::Open()
{
    // An open store is left as it is, with its certificates, so a second call cannot empty it.
    if (m_store)
        return 0;
    m_store = std::make_unique<CertStore>();
    return 1;
}

void CSG_CertStore::ClearBuffer()
{
    m_buffer.clear();
}

const CSG_Certificate* CSG_CertStore::AddCertificate(const CSG_Certificate& cert)
{
    ClearBuffer();
    if (!m_store || cert.isNull())
        return nullptr;
    // This has to be asked before the add, because afterwards the certificate is found either way
    // and the count would not grow.
    const bool known = FindCertificate(cert) != nullptr;
    if (!m_store->add(cert, AddMode::ReplaceExisting))
        return nullptr;
    if (!known)
        ++m_addedCount;
    // The copy is looked up again because pointers obtained before the add may no longer be valid.
    return FindCertificate(cert);
}

const CSG_Certificate* CSG_CertStore::FindCertificate(const CSG_Certificate& cert) const
{
    const int index = m_store ? m_store->indexOf(cert) : -1;
    return index >= 0 ? &m_store->at(index) : nullptr;
}

const CSG_Certificate* CSG_CertStore::First() const
{
    return m_store && m_store->count() > 0 ? &m_store->at(0) : nullptr;
}

const CSG_Certificate* CSG_CertStore::Next(const CSG_Certificate* previous) const
{
    // A null argument starts from the beginning, so a loop must stop at the null that marks the
    // end, or it begins again.
    if (!m_store || !previous)
        return First();
    const auto& certs = m_store->certificates();
    // The position comes from pointer arithmetic, so the argument must be a pointer into this
    // store and not a copy. With three certificates, the one at index 2 gives 3 >= 3 and ends the
    // walk.
    const std::ptrdiff_t index = previous - certs.data();
    if (index < 0 || index + 1 >= static_cast<std::ptrdiff_t>(certs.size()))
        return nullptr;
    return &certs[static_cast<size_t>(index + 1)];
}

BOOL CSG_CertStore::MaySignDocuments(const CSG_Certificate& cert)
{
    // Any verdict other than Allowed counts as no, here and in CanSign.
    return qx::platform::documentSigningUse(cert) == qx::platform::SigningUse::Allowed ? 1 : 0;
}

BOOL CSG_CertStore::CanSign(const CSG_Certificate& cert)
{
    return qx::platform::signingIdUse(cert) == qx::platform::SigningUse::Allowed ? 1 : 0;
}

BOOL CSG_CertStore::HasUsablePrivateKey(const CSG_Certificate& cert) const
{
    // The key search may read files, and it fails for a key that does not match. Only then is the
    // certificate's own use tested.
    if (cert.isNull() || privateKeyOf(m_app, cert).isNull())
        return 0;
    return CanSign(cert);
}

int CSG_CertStore::LoadFromSystemStores(const QStringList& names, BOOL requirePrivateKey)
{
    ClearBuffer();
    if (!m_store)
        return 0;
    int count = 0;
    for (const QString& name : names) {
        const std::unique_ptr<CertStore> system = OpenSystemStore(name);
        if (!system)
            continue;
        for (const CSG_Certificate& cert : system->certificates()) {
            if (requirePrivateKey && !HasUsablePrivateKey(cert))
                continue;
            // Replacements count here but not in m_addedCount: a certificate found in two of the
            // named stores adds 2 to this result and at most 1 to the added count.
            if (AddCertificate(cert))
                ++count;
        }
    }
    return count;
}

int CSG_CertStore::LoadFromDigitalIDStore()
{
    IGlobalWnd* dialogs = m_app ? GetGlobalWndInterface(m_app) : nullptr;
    HCERTSTORE ids = dialogs ? dialogs->OpenDigitalIDStore() : nullptr;
    if (!ids)
        return 0;
    // The key is required here whatever the caller asked for the system stores. The result tells
    // nothing about what was added; GetAddedCount does.
    for (const CSG_Certificate& cert : ids->certificates()) {
        if (HasUsablePrivateKey(cert))
            AddCertificate(cert);
    }
    return 0;
}

int CSG_CertStore::LoadSigningCertificates(BOOL requirePrivateKey)
{
    // The flag applies to "My" only. The digital IDs come second, so an equal certificate from
    // there replaces the copy from "My". The result is the running count of this object, including
    // anything added before this call.
    LoadFromSystemStores({QStringLiteral("My")}, requirePrivateKey);
    LoadFromDigitalIDStore();
    return m_addedCount;
}

PrivateKey GetCertificatePrivateKey(IPDE_App* app, const CSG_Certificate& cert)
{
    return privateKeyOf(app, cert);
}

std::unique_ptr<CertStore> OpenSystemStore(const QString& name)
{
    // "Root" is answered from the system folder and not from a user folder of that name. An empty
    // name gives null.
    if (name != QLatin1String("Root"))
        return name.isEmpty() ? nullptr : qx::platform::openUserStore(name);
    auto store = std::make_unique<CertStore>();
    const QDir folder(QString::fromLatin1(kSystemRootFolder));
    const QStringList files = folder.entryList(
        {QStringLiteral("*.pem"), QStringLiteral("*.crt")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // A file contributes at most one certificate, and one that yields none is skipped. A
        // missing folder therefore gives an empty store, not null.
        const CSG_Certificate cert = CSG_Certificate::fromPem(readFile(folder.filePath(file)));
        if (!cert.isNull())
            store->add(cert, AddMode::ReplaceExisting);
    }
    return store;
}

QStringList SystemStoreNames()
{
    QStringList names = QDir(qx::platform::appDataFolder() + QStringLiteral("/CertStores"))
                            .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // A user folder called "Root" would list the name twice, so it is dropped before the name is
    // put at the end.
    names.removeAll(QStringLiteral("Root"));
    names.append(QStringLiteral("Root"));
    return names;
}

BOOL IsCertificateKnown(IPDE_App* app, const CSG_Certificate& cert)
{
    if (cert.isNull())
        return 0;
    for (const QString& name : SystemStoreNames()) {
        const std::unique_ptr<CertStore> store = OpenSystemStore(name);
        // The folders are searched for the certificate itself, while the digital IDs below are
        // compared by issuer and serial number only.
        if (store && store->contains(cert))
            return 1;
    }
    IGlobalWnd* dialogs = app ? GetGlobalWndInterface(app) : nullptr;
    if (!dialogs)
        return 0;
    dialogs->PurgeDigitalIDStore();
    HCERTSTORE ids = dialogs->OpenDigitalIDStore();
    if (!ids)
        return 0;
    for (const CSG_Certificate& other : ids->certificates()) {
        if (qx::platform::sameIssuerAndSerial(cert, other))
            return 1;
    }
    return 0;
}

BOOL IsOutsideValidity(const CSG_Certificate& cert)
{
    return IsOutsideValidityAt(cert, QDateTime::currentDateTimeUtc());
}

BOOL IsOutsideValidityAt(const CSG_Certificate& cert, const QDateTime& at)
{
    // Both ends belong to the validity period: at exactly NotAfter the result is 0, one second
    // later it is 1.
    return at < cert.notBefore() || at > cert.notAfter() ? 1 : 0;
}

BOOL ChainsToTrustedCertificate(
    IPDE_App* app, const CSG_Certificate& cert, const std::vector<CSG_Certificate>& others)
{
    // A certificate that does not parse is answered with 0 before any store is read.
    const X509Ptr leaf = toX509(cert);
    if (!leaf)
        return 0;
    std::vector<CSG_Certificate> trusted;
    for (const QString& name : SystemStoreNames()) {
        if (const std::unique_ptr<qx::platform::CertStore> store = OpenSystemStore(name))
            for (const CSG_Certificate& c : store->certificates())
                trusted.push_back(c);
    }
    if (IGlobalWnd* dialogs = app ? GetGlobalWndInterface(app) : nullptr) {
        dialogs->PurgeDigitalIDStore();
        if (HCERTSTORE ids = dialogs->OpenDigitalIDStore())
            for (const CSG_Certificate& c : ids->certificates())
                trusted.push_back(c);
    }
    X509_STORE* store = X509_STORE_new();
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    for (const CSG_Certificate& c : trusted)
        if (X509Ptr x = toX509(c))
            X509_STORE_add_cert(store, x.get());
    for (const CSG_Certificate& c : others)
        if (X509Ptr x = toX509(c))
            sk_X509_push(untrusted, x.release());
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    bool ok = ctx && X509_STORE_CTX_init(ctx, store, leaf.get(), untrusted) == 1;
    // With partial chains allowed, a trusted certificate need not be self-signed to end the chain.
    // The time check is off so that an expired certificate does not fail here; IsOutsideValidity
    // answers for the dates.
    if (ok) {
        // A trusted certificate anywhere in the chain ends it, the signer's own included.
        X509_STORE_CTX_set_flags(ctx, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_NO_CHECK_TIME);
        ok = X509_verify_cert(ctx) == 1;
    }
    // The context refers to the store and the stack without owning them, so it goes first. It may
    // be null, which the free call accepts.
    X509_STORE_CTX_free(ctx);
    sk_X509_pop_free(untrusted, X509_free);
    X509_STORE_free(store);
    // Failed parsing or verification leaves entries in the thread's OpenSSL error queue, where
    // later code could take them for its own.
    ERR_clear_error();
    return ok ? 1 : 0;
}

QString GetCertificateDisplayName(const CSG_Certificate& cert, BOOL withEmail)
{
    QString name = cert.simpleName();
    if (withEmail) {
        const QString address = emailOf(cert);
        if (!address.isEmpty())
            name += QStringLiteral("<%1>").arg(address);
    }
    return name;
}

QString GetCertificateSubjectText(const CSG_Certificate& cert)
{
    // Most specific attribute first, as the system's X.500 strings show a name.
    QStringList parts;
    const auto entries = cert.subjectEntries();
    // Entries held as C, O, CN come out as CN, O, C. Quoting by x500Value keeps a comma inside a
    // value apart from the separators.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        parts.append(it->first + u'=' + x500Value(it->second));
    return parts.join(QStringLiteral(", "));
}

QString GetCertificateSerialText(const CSG_Certificate& cert)
{
    if (cert.isNull())
        return {};
    QByteArray bytes = integerContent(cert.serialNumberDer());
    // DER stores the number high byte first, and this text wants the reverse: 01 2C becomes 2C 01,
    // shown as LAE=. A leading zero byte that DER adds to keep a number positive is kept and ends
    // up last.
    std::reverse(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64());
}

BOOL FindDigitalIDFile(IPDE_App* app, const CSG_Certificate& cert, QString* path, QString* password)
{
    IGlobalWnd* dialogs = app ? GetGlobalWndInterface(app) : nullptr;
    if (!dialogs || cert.isNull())
        return 0;
    return dialogs->FindDigitalIDFile(cert.der(), path, password);
}
