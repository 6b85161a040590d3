#include "pdfcore/standard_security.h"

#include "pdfcore/context.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/text_string.h"

namespace qx::pdfcore::detail {
namespace {

constexpr unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00,
    0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C,
    0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

const unsigned char* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

QByteArray padded(const QByteArray& pw)
{
    QByteArray out = pw.left(32);
    out.append(reinterpret_cast<const char*>(kPadding), 32 - out.size());
    return out;
}

QByteArray md5(const QByteArray& data)
{
    fz_md5 st;
    fz_md5_init(&st);
    fz_md5_update(&st, bytes(data), data.size());
    unsigned char d[16];
    fz_md5_final(&st, d);
    return QByteArray(reinterpret_cast<char*>(d), 16);
}

QByteArray rc4(const QByteArray& key, const QByteArray& data)
{
    fz_arc4 st;
    fz_arc4_init(&st, bytes(key), key.size());
    QByteArray out(data.size(), '\0');
    fz_arc4_encrypt(&st, reinterpret_cast<unsigned char*>(out.data()), bytes(data), data.size());
    return out;
}

QByteArray xorKey(const QByteArray& key, int i)
{
    QByteArray k = key;
    for (auto& c : k)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ i);
    return k;
}

int keyBytes(const StandardSecurity& s)
{
    return s.revision == 2 ? 5 : std::clamp(s.keyLength, 5, 16);
}

// Algorithm 2: the file key from a padded user password.
QByteArray fileKey(const StandardSecurity& s, const QByteArray& paddedPw)
{
    QByteArray in = paddedPw + s.o.left(32);
    const uint32_t p = static_cast<uint32_t>(s.p);
    for (int i = 0; i < 4; ++i)
        in.append(static_cast<char>((p >> (8 * i)) & 0xFF));
    in.append(s.id0);
    if (s.revision >= 4 && !s.encryptMetadata)
        in.append("\xFF\xFF\xFF\xFF", 4);
    QByteArray d = md5(in);
    const int n = keyBytes(s);
    if (s.revision >= 3)
        for (int i = 0; i < 50; ++i)
            d = md5(d.left(n));
    return d.left(n);
}

bool userMatches(const StandardSecurity& s, const QByteArray& paddedPw)
{
    const QByteArray key = fileKey(s, paddedPw);
    if (s.revision == 2)
        return s.u.size() >= 32 && rc4(key, padded({})) == s.u.left(32);
    QByteArray x = md5(padded({}) + s.id0);
    for (int i = 0; i < 20; ++i)
        x = rc4(xorKey(key, i), x);
    return s.u.size() >= 16 && x == s.u.left(16);
}

// Algorithm 7: recover the padded user password from /O with an owner password.
QByteArray userFromOwner(const StandardSecurity& s, const QByteArray& ownerPw)
{
    QByteArray d = md5(padded(ownerPw));
    if (s.revision >= 3)
        for (int i = 0; i < 50; ++i)
            d = md5(d);
    const QByteArray key = d.left(keyBytes(s));
    QByteArray x = s.o.left(32);
    if (s.revision == 2)
        return rc4(key, x);
    for (int i = 19; i >= 0; --i)
        x = rc4(xorKey(key, i), x);
    return x;
}

QByteArray sha2(int bits, const QByteArray& data)
{
    unsigned char d[64];
    if (bits == 256) {
        fz_sha256 st;
        fz_sha256_init(&st);
        fz_sha256_update(&st, bytes(data), data.size());
        fz_sha256_final(&st, d);
        return QByteArray(reinterpret_cast<char*>(d), 32);
    }
    fz_sha512 st;
    if (bits == 384) {
        fz_sha384_init(&st);
        fz_sha384_update(&st, bytes(data), data.size());
        fz_sha384_final(&st, d);
        return QByteArray(reinterpret_cast<char*>(d), 48);
    }
    fz_sha512_init(&st);
    fz_sha512_update(&st, bytes(data), data.size());
    fz_sha512_final(&st, d);
    return QByteArray(reinterpret_cast<char*>(d), 64);
}

// Algorithm 2.B (revision 6); revision 5 is a single SHA-256.
QByteArray hashR6(
    int revision, const QByteArray& pw, const QByteArray& salt, const QByteArray& udata)
{
    QByteArray k = sha2(256, pw + salt + udata);
    if (revision == 5)
        return k;
    for (int round = 1;; ++round) {
        const QByteArray block = pw + k + udata;
        QByteArray k1;
        k1.reserve(block.size() * 64);
        for (int i = 0; i < 64; ++i)
            k1.append(block);
        fz_aes aes;
        fz_aes_setkey_enc(&aes, bytes(k), 128);
        unsigned char iv[16];
        std::memcpy(iv, k.constData() + 16, 16);
        QByteArray e(k1.size(), '\0');
        fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, k1.size(), iv, bytes(k1),
            reinterpret_cast<unsigned char*>(e.data()));
        int sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += static_cast<unsigned char>(e[i]);
        const int mod = sum % 3;
        k = sha2(mod == 0 ? 256 : mod == 1 ? 384 : 512, e);
        const int last = static_cast<unsigned char>(e[e.size() - 1]);
        if (round >= 64 && last <= round - 32)
            break;
    }
    return k.left(32);
}

}  // namespace

namespace {

// Windows-1252 for the code points it holds, else '?'.
char windows1252(char32_t c)
{
    static constexpr char16_t high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D,
        0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (high[i] && high[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

bool isNonAsciiSpace(char32_t c)
{
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
        c == 0x3000;
}

bool isMappedToNothing(char32_t c)
{
    return c == 0xAD || c == 0x34F || c == 0x1806 || (c >= 0x180B && c <= 0x180D) ||
        (c >= 0x200C && c <= 0x200D) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF;
}

// At most 127 bytes, never cutting a character.
QByteArray utf8Prefix(const QByteArray& utf8)
{
    int n = std::min<int>(utf8.size(), 127);
    if (n < utf8.size())
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    return utf8.left(n);
}

}  // namespace

QByteArray saslPrep(const QString& password)
{
    QList<char32_t> mapped;
    for (char32_t c : password.toUcs4()) {
        if (isMappedToNothing(c))
            continue;
        mapped.append(isNonAsciiSpace(c) ? U' ' : c);
    }
    const QString prepared = QString::fromUcs4(mapped.constData(), mapped.size());
    return utf8Prefix(prepared.normalized(QString::NormalizationForm_KC).toUtf8());
}

std::optional<QByteArray> storedPasswordBytes(int revision, const QString& password)
{
    if (revision >= 5)
        return saslPrep(password);
    std::optional<QByteArray> doc = encodePdfDocEncoding(password);
    if (doc)
        doc->truncate(32);
    return doc;
}

QList<QByteArray> passwordForms(int revision, const QString& password)
{
    QList<QByteArray> forms;
    const auto add = [&forms](const QByteArray& f) {
        if (!forms.contains(f))
            forms.append(f);
    };
    if (revision >= 5) {
        add(saslPrep(password));
        add(utf8Prefix(password.toUtf8()));
        return forms;
    }
    if (const std::optional<QByteArray> doc = encodePdfDocEncoding(password))
        add(doc->left(32));
    add(password.toUtf8().left(32));
    QByteArray office;
    for (char32_t c : password.toUcs4())
        office.append(windows1252(c));
    add(office.left(32));
    return forms;
}

namespace {

PasswordKind kindOf(const StandardSecurity& s, const QByteArray& pw)
{
    if (s.revision >= 5) {
        if (s.o.size() < 48 || s.u.size() < 48)
            return PasswordKind::None;
        if (hashR6(s.revision, pw, s.o.mid(32, 8), s.u.left(48)) == s.o.left(32))
            return PasswordKind::Owner;
        if (hashR6(s.revision, pw, s.u.mid(32, 8), {}) == s.u.left(32))
            return PasswordKind::User;
        return PasswordKind::None;
    }
    if (s.revision < 2 || s.o.size() < 32)
        return PasswordKind::None;
    if (userMatches(s, userFromOwner(s, pw)))
        return PasswordKind::Owner;
    if (userMatches(s, padded(pw)))
        return PasswordKind::User;
    return PasswordKind::None;
}

bool userKindOf(const StandardSecurity& s, const QByteArray& pw)
{
    if (s.revision >= 5)
        return s.u.size() >= 48 && hashR6(s.revision, pw, s.u.mid(32, 8), {}) == s.u.left(32);
    return s.revision >= 2 && s.o.size() >= 32 && userMatches(s, padded(pw));
}

}  // namespace

PasswordMatch matchStandardPassword(const StandardSecurity& s, const QString& password)
{
    for (const QByteArray& form : passwordForms(s.revision, password))
        if (const PasswordKind kind = kindOf(s, form); kind != PasswordKind::None)
            return {kind, form};
    return {};
}

QByteArray standardFileKey(const StandardSecurity& s, const PasswordMatch& m)
{
    if (m.kind == PasswordKind::Owner)
        return fileKey(s, userFromOwner(s, m.bytes));
    return fileKey(s, padded(m.bytes));
}

PasswordKind checkStandardPassword(const StandardSecurity& s, const QString& password)
{
    return matchStandardPassword(s, password).kind;
}

bool isStandardUserPassword(const StandardSecurity& s, const QString& password)
{
    for (const QByteArray& form : passwordForms(s.revision, password))
        if (userKindOf(s, form))
            return true;
    return false;
}

QByteArray recoverStandardUserPassword(const StandardSecurity& s, const QString& ownerPassword)
{
    if (s.revision < 2 || s.revision > 4 || s.o.size() < 32)
        return {};
    const PasswordMatch m = matchStandardPassword(s, ownerPassword);
    if (m.kind != PasswordKind::Owner)
        return {};
    QByteArray user = userFromOwner(s, m.bytes);
    // The padding starts where the rest equals the start of the pad string.
    const QByteArray pad(reinterpret_cast<const char*>(kPadding), 32);
    for (int i = 0; i < user.size(); ++i)
        if (user.mid(i) == pad.left(user.size() - i))
            return user.left(i);
    return user;
}

namespace {

QByteArray aesNoIv(const QByteArray& key, const QByteArray& data)
{
    fz_aes aes;
    fz_aes_setkey_enc(&aes, bytes(key), 256);
    unsigned char iv[16] = {};
    QByteArray out(data.size(), '\0');
    fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, data.size(), iv, bytes(data),
        reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QByteArray randomBytes(int n)
{
    QByteArray out(n, '\0');
    fz_memrnd(Context::ctx(), reinterpret_cast<unsigned char*>(out.data()), n);
    return out;
}

}  // namespace

RekeyedEntries rekeyStandardR6(const StandardSecurity& s, const QByteArray& fileKey,
    const QString& userPassword, bool keepUser, const QByteArray& oldUe,
    const QString& ownerPassword, bool keepOwner, const QByteArray& oldOe, int32_t permissions,
    bool encryptMetadata)
{
    RekeyedEntries e;
    const int rev = s.revision;
    if (keepUser) {
        e.u = s.u.left(48);
        e.ue = oldUe;
    } else {
        const QByteArray pw = saslPrep(userPassword);
        const QByteArray salts = randomBytes(16);
        e.u = hashR6(rev, pw, salts.left(8), {}) + salts;
        e.ue = aesNoIv(hashR6(rev, pw, salts.mid(8), {}), fileKey);
    }
    if (keepUser && keepOwner) {
        e.o = s.o.left(48);
        e.oe = oldOe;
    } else {
        const QByteArray opw = saslPrep(ownerPassword);
        const QByteArray osalts = randomBytes(16);
        e.o = hashR6(rev, opw, osalts.left(8), e.u) + osalts;
        e.oe = aesNoIv(hashR6(rev, opw, osalts.mid(8), e.u), fileKey);
    }
    QByteArray perms(16, '\0');
    const auto p = static_cast<uint32_t>(permissions);
    for (int i = 0; i < 4; ++i)
        perms[i] = static_cast<char>((p >> (8 * i)) & 0xFF);
    for (int i = 4; i < 8; ++i)
        perms[i] = static_cast<char>(0xFF);
    perms[8] = encryptMetadata ? 'T' : 'F';
    perms[9] = 'a';
    perms[10] = 'd';
    perms[11] = 'b';
    perms.replace(12, 4, randomBytes(4));
    e.perms = aesNoIv(fileKey, perms);  // one block: the same as ECB
    return e;
}

}  // namespace qx::pdfcore::detail
