/*
 * Produces the parts of certificate encryption as a chain of separate steps. Choices become a
 * permission value, recipients with equal values are grouped, the seed and a group's value form a
 * content that is encrypted to that group's certificates, and the seed and envelopes are hashed
 * into a digest. No state is kept between the steps, so the caller carries the seed and the
 * envelopes along; the digest depends on each envelope byte and on their order.
 */
#include "platform/recipient_envelopes.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace qx::platform {

// Each choice adds its own bits. Printing 2, changes 1, copying 0 and text access 1 give 2052 +
// 256 + 512 = 2820.
std::int32_t recipientPermissionValue(const RecipientChoices& c)
{
    std::uint32_t v = 0;
    auto set = [&v](std::uint32_t bits) { v |= bits; };
    auto clear = [&v](std::uint32_t bits) { v &= ~bits; };
    switch (c.printing) {
    case 0:
        clear(4 | 2048);
        break;
    case 1:
        set(4);
        clear(2048);
        break;
    default:
        set(4 | 2048);
        break;
    }
    switch (c.changes) {
    case 0:
        clear(8 | 32 | 256 | 1024);
        break;
    case 1:
        set(256);
        clear(8 | 32 | 1024);
        break;
    case 2:
        set(256 | 32);
        clear(8 | 1024);
        break;
    case 3:
        set(1024);
        clear(8 | 32 | 256);
        break;
    default:
        set(8 | 32 | 256 | 1024);
        break;
    }
    if (c.copying)
        set(16 | 512);
    else
        clear(16);
    // Copying and text access share bit 512, and this later test decides it: copying without text
    // access ends with 16 alone.
    if (c.textAccess)
        set(512);
    else
        clear(512);
    return std::int32_t(v);
}

std::vector<std::vector<int>> groupByPermission(const std::vector<std::int32_t>& values)
{
    std::vector<std::vector<int>> groups;
    std::vector<std::int32_t> keys;
    for (int i = 0; i < int(values.size()); ++i) {
        std::size_t g = 0;
        // Linear search for a group with this value. Values {5, 7, 5} give the groups {0, 2} and
        // {1}.
        while (g < keys.size() && keys[g] != values[std::size_t(i)])
            ++g;
        if (g == keys.size()) {
            keys.push_back(values[std::size_t(i)]);
            groups.emplace_back();
        }
        groups[g].push_back(i);
    }
    return groups;
}

QByteArray envelopeContent(const QByteArray& seed, std::int32_t value)
{
    QByteArray out = seed.left(20);
    // With left(20) above, this fixes the seed part at 20 bytes: a longer seed is cut, a shorter
    // one padded with zeros.
    out.resize(20, '\0');
    const auto u = std::uint32_t(value);
    out.append(char((u >> 24) & 0xFF));
    out.append(char((u >> 16) & 0xFF));
    out.append(char((u >> 8) & 0xFF));
    // A value of 2820 (0x0B04) ends in 0x05, so the four bytes are 00 00 0B 05; -4 gives FF FF FF
    // FF.
    out.append(char(value == -4 ? 0xFF : ((u & 0xFF) | 1)));
    return out;
}

QByteArray makeEnvelope(const QByteArray& content, const std::vector<Certificate>& recipients)
{
    if (recipients.empty())
        return {};
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> certs(
        sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); });
    for (const Certificate& cert : recipients) {
        const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
        X509* x = d2i_X509(nullptr, &p, long(cert.der().size()));
        // A pushed certificate belongs to the stack and is freed with it; one that failed to push
        // is still ours to free. One unreadable certificate fails the whole envelope.
        if (!x || !sk_X509_push(certs.get(), x)) {
            X509_free(x);
            return {};
        }
    }
    std::unique_ptr<BIO, int (*)(BIO*)> in(
        BIO_new_mem_buf(content.constData(), int(content.size())), &BIO_free);
    // CMS_BINARY keeps the content byte for byte; without it OpenSSL would convert line endings as
    // for text.
    std::unique_ptr<CMS_ContentInfo, void (*)(CMS_ContentInfo*)> cms(
        CMS_encrypt(certs.get(), in.get(), EVP_aes_256_cbc(), CMS_BINARY), &CMS_ContentInfo_free);
    if (!in || !cms)
        return {};
    const int length = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (length <= 0)
        return {};
    QByteArray der(length, '\0');
    // The encoder advances this pointer as it writes, so it is a separate variable from the
    // array's own.
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (i2d_CMS_ContentInfo(cms.get(), &out) != length)
        return {};
    return der;
}

// The seed is hashed at its full length, so it matches the one inside the envelopes only when it
// is exactly 20 bytes long.
QByteArray documentKeyDigest(
    const QByteArray& seed, const std::vector<QByteArray>& envelopes, bool metadataClear)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(seed);
    for (const QByteArray& envelope : envelopes)
        sha1.addData(envelope);
    if (metadataClear)
        sha1.addData(QByteArray(4, '\xFF'));
    return sha1.result();
}

}  // namespace qx::platform
