// Certificate-encrypted test documents: recipient entries made with OpenSSL's CMS, the file key
// of the public-key handler, and a small PDF whose strings and streams are encrypted with it.
#pragma once

#include "platform/cert_keys.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <string>
#include <utility>
#include <vector>

namespace qx::test {

// Pairs a certificate with the private key it was made from, so a test can address an envelope to
// the certificate and later open that envelope with the key.
struct TestId {
    qx::platform::Certificate cert;
    qx::platform::PrivateKey key;
};

inline TestId MakeTestId(const QString& name)
{
    TestId id;
    id.key = qx::platform::PrivateKey::generateRsa(2048);
    qx::platform::SelfSignedRequest request;
    request.subject = {{QStringLiteral("CN"), name}};
    request.keyUsageByte = 0x80 | 0x20 | 0x10;  // signature, key and data encipherment
    id.cert = qx::platform::createSelfSigned(id.key, request);
    return id;
}

// A DER enveloped-data message of `content` for the certificates, its content encrypted with
// `cipher` (an OpenSSL cipher name; RC2 comes from the legacy provider, as iText writes it).
inline QByteArray Envelope(
    const QByteArray& content, const std::vector<TestId>& to, const char* cipher = "AES-128-CBC")
{
    // A library context of its own keeps the providers loaded here out of the process-wide default
    // one. Loading a provider by name turns off OpenSSL's automatic loading of the default
    // provider, so both are named.
    OSSL_LIB_CTX* libctx = OSSL_LIB_CTX_new();
    OSSL_PROVIDER_load(libctx, "default");
    OSSL_PROVIDER_load(libctx, "legacy");
    // The fetch gives null for a cipher that no loaded provider offers. Then no message is built
    // and the function returns an empty array, which callers can test for.
    EVP_CIPHER* contentCipher = EVP_CIPHER_fetch(libctx, cipher, nullptr);
    STACK_OF(X509)* certs = sk_X509_new_null();
    for (const TestId& id : to) {
        // d2i_X509 moves the pointer it is given past the bytes it read, so it gets a local copy
        // for each certificate.
        const auto* p = reinterpret_cast<const unsigned char*>(id.cert.der().constData());
        sk_X509_push(certs, d2i_X509(nullptr, &p, id.cert.der().size()));
    }
    // The BIO reads straight from the caller's buffer without copying it, so `content` must stay
    // unchanged until the message is built.
    BIO* in = BIO_new_mem_buf(content.constData(), content.size());
    // CMS_BINARY keeps the content byte for byte. Without it OpenSSL treats the content as text
    // and rewrites line ends, so a 0x0a in the seed or permission word would change the length and
    // the key.
    CMS_ContentInfo* cms = contentCipher
        ? CMS_encrypt_ex(certs, in, contentCipher, CMS_BINARY, libctx, nullptr)
        : nullptr;
    QByteArray der;
    if (cms) {
        // The first call only measures and the second writes. The second call advances `out`, so
        // it must be a separate variable from the array's own data pointer.
        const int len = i2d_CMS_ContentInfo(cms, nullptr);
        der.resize(len);
        auto* out = reinterpret_cast<unsigned char*>(der.data());
        i2d_CMS_ContentInfo(cms, &out);
    }
    // What was made within the library context is released before the context itself. The free
    // functions accept null, so the path without a message ends here too.
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    sk_X509_pop_free(certs, X509_free);
    EVP_CIPHER_free(contentCipher);
    OSSL_LIB_CTX_free(libctx);
    return der;
}

// The 20-byte seed and the permission word, big-endian.
inline QByteArray EnvelopeContent(const QByteArray& seed, uint32_t permission)
{
    // A 20-byte seed gives 24 bytes in all. For 0xFFFFF0C1 the loop appends FF, FF, F0, C1, taking
    // the highest byte first.
    QByteArray c = seed;
    for (int shift = 24; shift >= 0; shift -= 8)
        c.append(char((permission >> shift) & 0xff));
    return c;
}

// Writes a PDF hexadecimal string, in which encrypted bytes that happen to be parentheses or
// backslashes need no escaping.
inline QByteArray Hex(const QByteArray& bytes)
{
    return "<" + bytes.toHex() + ">";
}

// A one-page document (its page shows "alpha beta gamma delta", its /Info a /Title) under
// public-key security. `cfm` is V2, AESV2 or AESV3; `layout` says where the filters are:
// "s5" (/V 4 or 5 with /StmF and /StrF), "s5-identity-strings" (/StrF /Identity), "efopen"
// (only embedded files encrypted, /EFF with /AuthEvent /EFOpen).
struct CertPdf {
    QByteArray cfm = "AESV2";
    QString layout = QStringLiteral("s5");
    // When false, this changes both the file key and the filter dictionary, and the two must agree
    // or a reader derives another key.
    bool encryptMetadata = true;
    // The envelopes in `recipients` must carry this same seed. FileKey takes it from here, while a
    // reader gets it by opening an envelope.
    QByteArray seed = QByteArray(20, '\x5a');
    // The order counts: FileKey hashes the envelopes in this order and Bytes writes them to
    // /Recipients in the same one.
    QList<QByteArray> recipients;

    // Hashes the seed followed by the whole DER of each envelope, so adding, changing or
    // reordering a recipient changes the key. It is worked out anew at each call, so the fields
    // must be final before Bytes is called.
    QByteArray FileKey() const
    {
        QByteArray in = seed;
        for (const QByteArray& r : recipients)
            in += r;
        if (!encryptMetadata)
            in += QByteArray(4, char(0xff));
        // AESV3 uses all 32 bytes of the SHA-256 digest, while the other methods keep the first 16
        // of SHA-1's 20.
        if (cfm == "AESV3")
            return QCryptographicHash::hash(in, QCryptographicHash::Sha256);
        return QCryptographicHash::hash(in, QCryptographicHash::Sha1).left(16);
    }

    // `num` is the number of the object that holds the string or stream, and it must match the
    // object's place in the file, because V2 and AESV2 mix it into the key. AESV3 ignores it.
    QByteArray Encrypt(const QByteArray& plain, int num) const
    {
        const QByteArray key = FileKey();
        QByteArray objKey = key;
        if (cfm != "AESV3") {
            // The object key is the MD5 of the file key, three bytes of object number and two of
            // generation, low byte first. Object 4 adds 04 00 00 00 00, making 21 bytes, or 25
            // with the AES salt. The third number byte is fixed at zero, so numbers up to 65535
            // work.
            QByteArray in = key;
            in.append(char(num & 0xff)).append(char((num >> 8) & 0xff)).append('\0');
            in.append('\0').append('\0');
            if (cfm == "AESV2")
                in.append("sAlT");
            objKey = QCryptographicHash::hash(in, QCryptographicHash::Md5).left(16);
        }
        const bool aes = cfm != "V2";
        if (!aes) {  // RC4 lives in OpenSSL's legacy provider: done here
            unsigned char st[256];
            for (int i = 0; i < 256; ++i)
                st[i] = static_cast<unsigned char>(i);
            // The RC4 key schedule, which repeats the 16-byte object key across the 256 state
            // entries.
            for (int i = 0, j = 0; i < 256; ++i) {
                j = (j + st[i] + static_cast<unsigned char>(objKey[i % objKey.size()])) & 0xff;
                std::swap(st[i], st[j]);
            }
            QByteArray out = plain;
            // Each byte is XORed with the next keystream byte, so the output is as long as the
            // input and has no IV in front.
            for (int n = 0, i = 0, j = 0; n < out.size(); ++n) {
                i = (i + 1) & 0xff;
                j = (j + st[i]) & 0xff;
                std::swap(st[i], st[j]);
                out[n] = char(out[n] ^ st[(st[i] + st[j]) & 0xff]);
            }
            return out;
        }
        const EVP_CIPHER* cipher = cfm == "AESV3" ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
        // A fixed IV makes the output the same on each run for the same envelopes. It is put
        // before the ciphertext because a PDF reader takes the first 16 bytes of AES data as the
        // IV.
        QByteArray iv(16, '\x11');
        // Padding adds 1 to 16 bytes, so 32 spare bytes are enough. The 12-byte title becomes one
        // 16-byte block, or 32 bytes with the IV.
        QByteArray out(plain.size() + 32, '\0');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0, tail = 0;
        EVP_EncryptInit_ex(ctx, cipher, nullptr,
            reinterpret_cast<const unsigned char*>(objKey.constData()),
            reinterpret_cast<const unsigned char*>(iv.constData()));
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
            reinterpret_cast<const unsigned char*>(plain.constData()), plain.size());
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &tail);
        EVP_CIPHER_CTX_free(ctx);
        out.resize(len + tail);
        return iv + out;
    }

    QByteArray Bytes() const
    {
        const bool onlyFiles = layout == QLatin1String("efopen");
        // With "efopen" the strings stay plain as well, so the title is encrypted under "s5"
        // alone.
        const bool identityStrings = layout == QLatin1String("s5-identity-strings") || onlyFiles;
        const QByteArray content = "BT /F1 20 Tf 40 300 Td (alpha beta gamma delta) Tj ET";
        const QByteArray stream = onlyFiles ? content : Encrypt(content, 4);
        const QByteArray title =
            identityStrings ? Hex("Secret title") : Hex(Encrypt("Secret title", 6));
        QByteArray list = "[";
        for (const QByteArray& r : recipients)
            list += Hex(r) + " ";
        list += "]";
        // /V and /R share this number. The filter's /Length counts bytes, while the one in the
        // encryption dictionary counts bits: 16 becomes 128 and 32 becomes 256.
        const int v = cfm == "AESV3" ? 5 : 4;
        const QByteArray length = cfm == "AESV3" ? "32" : "16";
        QByteArray filter = "<< /CFM /" + cfm + " /Length " + length + " /Recipients " + list +
            (encryptMetadata ? "" : " /EncryptMetadata false") +
            (onlyFiles ? " /AuthEvent /EFOpen" : "") + " >>";
        QByteArray encrypt = "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V " +
            QByteArray::number(v) + " /R " + QByteArray::number(v) + " /Length " +
            QByteArray::number(length.toInt() * 8);
        if (onlyFiles)
            encrypt += " /CF << /DefEmbeddedFile " + filter +
                " >> /StmF /Identity /StrF /Identity /EFF /DefEmbeddedFile >>";
        else
            encrypt += " /CF << /DefaultCryptFilter " + filter +
                " >> /StmF /DefaultCryptFilter /StrF " +
                (identityStrings ? "/Identity" : "/DefaultCryptFilter") + " >>";
        // An object's number is its index plus one. The references, the trailer and the numbers
        // passed to Encrypt (4 for the page content, 6 for the title) are literals, so inserting
        // or moving an entry means changing them too.
        std::vector<QByteArray> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font "
            "<< /F1 5 0 R >> >> /Contents 4 0 R >>",
            "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
                "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Title " + title + " >>",
            encrypt,
        };
        QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
        std::vector<qsizetype> offsets;
        for (size_t i = 0; i < objects.size(); ++i) {
            // The offset is taken before the object is appended, so it points at the first digit
            // of "N 0 obj".
            offsets.push_back(out.size());
            out += QByteArray::number(int(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        // The count includes the free entry 0, so seven objects give 8. Cross-reference entries
        // must be exactly 20 bytes, hence the ten-digit padding and the space before the newline.
        out += "xref\n0 " + QByteArray::number(int(objects.size() + 1)) + "\n0000000000 65535 f \n";
        for (qsizetype o : offsets)
            out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(int(objects.size() + 1)) +
            " /Root 1 0 R /Info 6 0 R /Encrypt 7 0 R /ID [<0123456789abcdef0123456789abcdef> "
            "<0123456789abcdef0123456789abcdef>] >>\nstartxref\n" +
            QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }
};

}  // namespace qx::test
