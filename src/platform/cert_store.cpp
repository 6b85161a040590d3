#include "platform/cert_store.h"

#include "platform/files/native_names.h"
#include "platform/openssl_internal.h"
#include "platform/paths.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qx::platform {

namespace {

using detail::X509Ptr;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

constexpr char kStoreHeader[] = "QuorixPDF certificate store 1";
constexpr char kBeginCert[] = "-----BEGIN CERTIFICATE-----";
constexpr char kEndCert[] = "-----END CERTIFICATE-----";

QString shortName(int nid)
{
    if (nid == NID_pkcs9_emailAddress)
        return QStringLiteral("E");
    const char* sn = OBJ_nid2sn(nid);
    return sn ? QString::fromLatin1(sn) : QString();
}

QList<QPair<QString, QString>> nameEntries(const X509_NAME* name)
{
    QList<QPair<QString, QString>> out;
    if (!name)
        return out;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry));
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        QString value =
            length >= 0 ? QString::fromUtf8(reinterpret_cast<char*>(utf8), length) : QString();
        OPENSSL_free(utf8);
        out.append({shortName(nid), value});
    }
    return out;
}

QString simpleNameOf(const QList<QPair<QString, QString>>& entries)
{
    for (const char* key : {"CN", "OU", "O", "E"})
        for (const auto& entry : entries)
            if (entry.first == QLatin1String(key) && !entry.second.isEmpty())
                return entry.second;
    return {};
}

QDateTime timeOf(const ASN1_TIME* t)
{
    struct tm parts {};
    if (!t || ASN1_TIME_to_tm(t, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
        QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

}  // namespace

Certificate Certificate::fromDer(const QByteArray& der)
{
    Certificate cert;
    if (detail::parseX509(der))
        cert.m_der = der;
    return cert;
}

Certificate Certificate::fromPem(const QByteArray& pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio)
        return {};
    X509Ptr x(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    return fromX509(x.get());
}

Certificate Certificate::fromX509(const X509* x)
{
    Certificate cert;
    if (x)
        cert.m_der = detail::encodeDer(x, i2d_X509);
    return cert;
}

QByteArray Certificate::toPem() const
{
    return isNull() ? QByteArray() : detail::pemBlock("CERTIFICATE", m_der);
}

QByteArray Certificate::serialNumberDer() const
{
    X509Ptr x = detail::parseX509(m_der);
    return x ? detail::encodeDer(X509_get0_serialNumber(x.get()), i2d_ASN1_INTEGER) : QByteArray();
}

QByteArray Certificate::issuerDer() const
{
    X509Ptr x = detail::parseX509(m_der);
    return x ? detail::encodeDer(X509_get_issuer_name(x.get()), i2d_X509_NAME) : QByteArray();
}

QByteArray Certificate::subjectDer() const
{
    X509Ptr x = detail::parseX509(m_der);
    return x ? detail::encodeDer(X509_get_subject_name(x.get()), i2d_X509_NAME) : QByteArray();
}

QList<QPair<QString, QString>> Certificate::subjectEntries() const
{
    X509Ptr x = detail::parseX509(m_der);
    return x ? nameEntries(X509_get_subject_name(x.get())) : QList<QPair<QString, QString>>();
}

QList<QPair<QString, QString>> Certificate::issuerEntries() const
{
    X509Ptr x = detail::parseX509(m_der);
    return x ? nameEntries(X509_get_issuer_name(x.get())) : QList<QPair<QString, QString>>();
}

QString Certificate::simpleName() const
{
    return simpleNameOf(subjectEntries());
}

QString Certificate::issuerSimpleName() const
{
    return simpleNameOf(issuerEntries());
}

QDateTime Certificate::notBefore() const
{
    X509Ptr x = detail::parseX509(m_der);
    return x ? timeOf(X509_get0_notBefore(x.get())) : QDateTime();
}

QDateTime Certificate::notAfter() const
{
    X509Ptr x = detail::parseX509(m_der);
    return x ? timeOf(X509_get0_notAfter(x.get())) : QDateTime();
}

int Certificate::keyUsageByte() const
{
    X509Ptr x = detail::parseX509(m_der);
    if (!x)
        return -1;
    auto* usage =
        static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(x.get(), NID_key_usage, nullptr, nullptr));
    if (!usage)
        return -1;
    const int value = ASN1_STRING_length(usage) > 0 ? ASN1_STRING_get0_data(usage)[0] : 0;
    ASN1_BIT_STRING_free(usage);
    return value;
}

bool Certificate::keyUsageCritical() const
{
    X509Ptr x = detail::parseX509(m_der);
    if (!x)
        return false;
    const int index = X509_get_ext_by_NID(x.get(), NID_key_usage, -1);
    return index >= 0 && X509_EXTENSION_get_critical(X509_get_ext(x.get(), index)) != 0;
}

QString Certificate::signatureAlgorithm() const
{
    X509Ptr x = detail::parseX509(m_der);
    if (!x)
        return {};
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(nullptr, &algorithm, x.get());
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    char text[80] = {};
    OBJ_obj2txt(text, sizeof text, oid, 1);
    return QString::fromLatin1(text);
}

int Certificate::publicKeyBits() const
{
    X509Ptr x = detail::parseX509(m_der);
    EVP_PKEY* key = x ? X509_get0_pubkey(x.get()) : nullptr;
    return key ? EVP_PKEY_get_bits(key) : 0;
}

void Certificate::setProperty(const QString& name, const QByteArray& value)
{
    if (value.isNull())
        m_properties.remove(name);
    else
        m_properties.insert(name, value);
}

CertStore::~CertStore() = default;

int CertStore::indexOf(const Certificate& cert) const
{
    for (size_t i = 0; i < m_certs.size(); ++i)
        if (m_certs[i] == cert)
            return static_cast<int>(i);
    return -1;
}

bool CertStore::add(const Certificate& cert, AddMode mode)
{
    if (cert.isNull())
        return false;
    const int existing = indexOf(cert);
    if (existing < 0) {
        m_certs.push_back(cert);
        return true;
    }
    if (mode == AddMode::AddNew)
        return false;
    m_certs[static_cast<size_t>(existing)] = cert;
    return true;
}

bool CertStore::removeAt(int index)
{
    if (index < 0 || index >= count())
        return false;
    m_certs.erase(m_certs.begin() + index);
    return true;
}

QByteArray CertStore::serialize() const
{
    QByteArray out = QByteArray(kStoreHeader) + '\n';
    for (const Certificate& cert : m_certs) {
        for (auto it = cert.properties().begin(); it != cert.properties().end(); ++it)
            out += "Property " + it.key().toUtf8().toBase64() + ' ' + it.value().toBase64() + '\n';
        out += cert.toPem();
    }
    return out;
}

std::unique_ptr<CertStore> CertStore::parse(const QByteArray& text)
{
    auto store = std::make_unique<CertStore>();
    if (text.isEmpty())
        return store;
    const QList<QByteArray> lines = text.split('\n');
    if (lines.first().trimmed() != kStoreHeader)
        return nullptr;
    QMap<QString, QByteArray> properties;
    QByteArray block;
    bool inBlock = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (inBlock) {
            block += line + '\n';
            if (line != kEndCert)
                continue;
            inBlock = false;
            Certificate cert = Certificate::fromPem(block);
            if (cert.isNull())
                return nullptr;
            for (auto it = properties.begin(); it != properties.end(); ++it)
                cert.setProperty(it.key(), it.value());
            properties.clear();
            store->m_certs.push_back(cert);
            continue;
        }
        if (line.isEmpty())
            continue;
        if (line == kBeginCert) {
            inBlock = true;
            block = line + '\n';
            continue;
        }
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3 || parts.at(0) != "Property")
            return nullptr;
        const auto name =
            QByteArray::fromBase64Encoding(parts.at(1), QByteArray::AbortOnBase64DecodingErrors);
        const auto value =
            QByteArray::fromBase64Encoding(parts.at(2), QByteArray::AbortOnBase64DecodingErrors);
        if (!name || !value)
            return nullptr;
        properties.insert(QString::fromUtf8(*name), *value);
    }
    if (inBlock)
        return nullptr;
    return store;
}

std::unique_ptr<CertStore> CertStore::openFile(const QString& path)
{
    const QByteArray local = qx::platform::nativePath(path);
    const int fd = ::open(local.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    QByteArray text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return nullptr;
        }
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
    return parse(text);
}

bool CertStore::saveFile(const QString& path) const
{
    return replaceFileAtomically(path, serialize(), 0600);
}

bool sameIssuerAndSerial(const Certificate& a, const Certificate& b)
{
    return !a.isNull() && !b.isNull() && a.issuerDer() == b.issuerDer() &&
        a.serialNumberDer() == b.serialNumberDer();
}

QString upperHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

}  // namespace qx::platform
