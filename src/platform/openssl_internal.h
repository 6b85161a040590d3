// Helpers the OpenSSL-based files of this folder share; not for other folders.
#pragma once

#include <openssl/x509.h>

#include <QByteArray>

#include <memory>

namespace qx::platform::detail {

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// Null unless `der` is exactly one certificate.
inline X509Ptr parseX509(const QByteArray& der)
{
    const auto* start = reinterpret_cast<const unsigned char*>(der.constData());
    const unsigned char* p = start;
    X509Ptr x(d2i_X509(nullptr, &p, static_cast<long>(der.size())), &X509_free);
    if (x && p != start + der.size())
        x.reset();
    return x;
}

// The DER of an OpenSSL object through its i2d function; empty for null or on failure.
template <typename T, typename Encode> QByteArray encodeDer(const T* value, Encode i2d)
{
    const int size = value ? i2d(value, nullptr) : 0;
    if (size <= 0)
        return {};
    QByteArray out(size, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    i2d(value, &p);
    return out;
}

// A PEM-style block: "-----BEGIN <label>-----", Base64 lines of 64 characters, the END line.
inline QByteArray pemBlock(const QByteArray& label, const QByteArray& data)
{
    QByteArray out = "-----BEGIN " + label + "-----\n";
    const QByteArray base64 = data.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 64)
        out += base64.mid(i, 64) + '\n';
    return out + "-----END " + label + "-----\n";
}

}  // namespace qx::platform::detail
