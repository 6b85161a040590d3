#include "platform/data_protection.h"

#include "platform/files/native_names.h"
#include "platform/paths.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QFile>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// "QXDP" and a format version; authenticated with the data.
constexpr char kHeader[] = {'Q', 'X', 'D', 'P', 1};
constexpr int kHeaderSize = sizeof(kHeader);

// The key, wiped when it goes.
struct Key {
    std::array<unsigned char, kKeySize> bytes {};
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

QByteArray local(const QString& path)
{
    return qx::platform::nativePath(path);
}

// Reads the key from an open descriptor: a regular file of the current user, no access for
// group or others, exactly kKeySize bytes.
bool readKey(int fd, Key& key)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size != kKeySize)
        return false;
    ssize_t done = 0;
    while (done < kKeySize) {
        const ssize_t n = ::read(fd, key.bytes.data() + done, kKeySize - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool openKey(const QByteArray& path, Key& key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool ok = readKey(fd, key);
    ::close(fd);
    if (!ok)
        errno = EACCES;  // there is a key file, but it is refused
    return ok;
}

// The user's key, made when there is none yet. A new key is written to a private temporary
// file and linked into place, so a concurrent start never sees a half-written key and two
// starts agree on one key.
bool loadKey(bool create, Key& key)
{
    const QString file = dataProtectionKeyFile();
    const QByteArray path = local(file);
    if (openKey(path, key))
        return true;
    if (!create || errno != ENOENT)
        return false;
    if (!makePrivateFolder(file.left(file.lastIndexOf(u'/'))))
        return false;
    Key fresh;
    if (RAND_bytes(fresh.bytes.data(), kKeySize) != 1)
        return false;
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    ssize_t done = 0;
    while (ok && done < kKeySize) {
        const ssize_t n = ::write(fd, fresh.bytes.data() + done, kKeySize - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    // link() never replaces: when another process was first, its key counts.
    ok = ok && (::link(temp.constData(), path.constData()) == 0 || errno == EEXIST);
    ::unlink(temp.constData());
    return ok && openKey(path, key);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

QString dataProtectionKeyFile()
{
    return appDataFolder() + QStringLiteral("/Protect/user.key");
}

QByteArray protectData(const QByteArray& plain)
{
    Key key;
    if (!loadKey(true, key))
        return {};
    QByteArray out(kHeaderSize + kNonceSize + plain.size() + kTagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    std::copy(kHeader, kHeader + kHeaderSize, out.data());
    unsigned char* nonce = bytes + kHeaderSize;
    unsigned char* body = nonce + kNonceSize;
    if (RAND_bytes(nonce, kNonceSize) != 1)
        return {};
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0;
    int total = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytes, kHeaderSize) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &n,
            reinterpret_cast<const unsigned char*>(plain.constData()),
            static_cast<int>(plain.size())) != 1)
        return {};
    total = n;
    if (EVP_EncryptFinal_ex(ctx.get(), body + total, &n) != 1)
        return {};
    total += n;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + total) != 1)
        return {};
    return out;
}

std::optional<QByteArray> unprotectData(const QByteArray& sealed)
{
    if (sealed.size() < kHeaderSize + kNonceSize + kTagSize ||
        !sealed.startsWith(QByteArray(kHeader, kHeaderSize)))
        return std::nullopt;
    Key key;
    if (!loadKey(false, key))
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.constData());
    const unsigned char* nonce = bytes + kHeaderSize;
    const unsigned char* body = nonce + kNonceSize;
    const int bodySize = static_cast<int>(sealed.size()) - kHeaderSize - kNonceSize - kTagSize;
    QByteArray tag = sealed.right(kTagSize);
    QByteArray plain(bodySize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0;
    int total = 0;
    const bool ok = ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes, kHeaderSize) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &n, body, bodySize) == 1 && (total = n, true) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + total, &n) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
        return std::nullopt;
    }
    plain.resize(total + n);
    return plain;
}

}  // namespace qx::platform
