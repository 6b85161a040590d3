// Certificates, stores, keys, PKCS#12 files, the user's store folders and data protection.
#include "platform/cert_keys.h"
#include "platform/cert_store.h"
#include "platform/data_protection.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "test_app.h"

using namespace qx::platform;
using qx::platform::test::ScopedEnv;

namespace {

// Only the nine permission bits are kept. A failed stat gives 0xFFFF, which no masked mode (at
// most 0777) can equal, so a missing file fails every comparison with an expected mode.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFF;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncating reuses an existing file, so the file keeps its permission bits and only its contents
// change. KeyFileOthersCouldReadIsRefused depends on this.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The order of the subject entries matters: tests compare the whole list in this order, and one
// overwrites entry 1, the country. The default usage 0x90 is 0x80 and 0x10 together.
SelfSignedRequest annLee(int usage = 0x90)
{
    SelfSignedRequest r;
    r.subject = {{"CN", "Ann Lee"}, {"C", "DE"}, {"OU", "Büro"}, {"O", "Lee & Co"},
        {"E", "ann.lee@example.com"}};
    r.keyUsageByte = usage;
    return r;
}

// One key for the tests that need any key (generation takes a moment).
const PrivateKey& sharedKey()
{
    // Built on the first call and kept until the process ends, so certificates made with it in one
    // process all carry the same public key.
    static const PrivateKey key = PrivateKey::generateRsa(1024);
    return key;
}

// DER: a tag and its content with the length encoded.
QByteArray tlv(char tag, const QByteArray& content)
{
    QByteArray out(1, tag);
    const qsizetype n = content.size();
    // Lengths up to 127 fit in one byte. From 128 on, the first byte is 0x80 plus the number of
    // length bytes that follow.
    if (n < 0x80) {
        out += char(n);
    } else {
        QByteArray len;
        // Taking the low byte first and prepending gives big-endian order: 300 (0x012C) first
        // yields 2C, then 01 in front of it, and the byte written before them is 0x82.
        for (qsizetype v = n; v > 0; v >>= 8)
            len.prepend(char(v & 0xFF));
        out += char(0x80 | len.size());
        out += len;
    }
    return out + content;
}

// The elements of a DER sequence's content.
QList<QByteArray> derElements(const QByteArray& der)
{
    // Expects one whole element with one-byte tags and definite lengths. Each returned piece keeps
    // its own tag and length, so pieces can be joined again unchanged or passed back in to be
    // split further.
    QList<QByteArray> out;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    qsizetype pos = 0;
    if (der.size() < 2)
        return out;
    // Skip the sequence's own header.
    pos = 1;
    // The outer length is used only to find where the content starts; the loop below runs to the
    // end of the array. With a header of 30 82 01 2C, pos goes from 2 to 4.
    qsizetype len = p[pos++];
    if (len & 0x80)
        pos += len & 0x7F;
    while (pos < der.size()) {
        // start stays on the tag while pos moves on, so the piece cut out below includes its
        // header.
        const qsizetype start = pos++;
        qsizetype n = p[pos++];
        // For length bytes 82 01 2C, bytes is 2 and n goes 0, 1, 300, leaving pos on the first
        // content byte.
        if (n & 0x80) {
            const int bytes = int(n & 0x7F);
            n = 0;
            for (int i = 0; i < bytes; ++i)
                n = (n << 8) | p[pos++];
        }
        pos += n;
        out.push_back(der.mid(start, pos - start));
    }
    return out;
}

// The PKCS#12 file with its MAC's iteration count replaced (the MAC itself left stale).
QByteArray withMacIterations(const QByteArray& p12, const QByteArray& iterationInteger)
{
    // A PKCS#12 file is a sequence of version, contents and an optional MAC part. One without the
    // MAC part has two elements and gives an empty result, which callers assert against.
    QList<QByteArray> pfx = derElements(p12);
    if (pfx.size() != 3)
        return {};
    // The MAC part holds the digest, the salt and an iteration count that may be absent because it
    // defaults to 1, so two elements are enough.
    QList<QByteArray> mac = derElements(pfx[2]);
    if (mac.size() < 2)
        return {};
    // Digest and salt are copied as they are and any old count is dropped. iterationInteger is the
    // bare content of the INTEGER, so its first byte must be below 0x80 for the count to be
    // positive.
    pfx[2] = tlv(0x30, mac[0] + mac[1] + tlv(0x02, iterationInteger));
    // The outer sequence is encoded anew because a count of another size changes the lengths
    // around it.
    return tlv(0x30, pfx[0] + pfx[1] + pfx[2]);
}

// GoogleTest builds a new fixture for each test, so every test here starts with XDG_DATA_HOME
// pointing at an empty folder of its own.
class CertStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in order of declaration and this one reads
    // dir.path(). It is also destroyed first, while the folder still exists.
    ScopedEnv data {"XDG_DATA_HOME", dir.path()};
};

// ---- Data protection

TEST_F(CertStoreTest, ProtectedDataOpensOnlyIntactUnderTheSameKey)
{
    const QByteArray plains[] = {
        QByteArray(), QByteArray("secret password"), QByteArray(1000, '\x07')};
    for (const QByteArray& plain : plains) {
        const QByteArray sealed = protectData(plain);
        // An empty result means that sealing failed, so even an empty plain text must produce
        // bytes.
        ASSERT_FALSE(sealed.isEmpty());
        // Every array contains the empty one, so this check would fail for the empty plain text.
        if (!plain.isEmpty()) {
            EXPECT_FALSE(sealed.contains(plain));
        }
        EXPECT_NE(protectData(plain), sealed);  // a fresh nonce each time
        ASSERT_TRUE(unprotectData(sealed).has_value());
        EXPECT_EQ(*unprotectData(sealed), plain);
        // Any changed byte (header, nonce, cipher text, tag) and a cut block are refused.
        for (qsizetype i : {qsizetype(0), qsizetype(6), sealed.size() / 2, sealed.size() - 1}) {
            QByteArray damaged = sealed;
            // Flipping one bit guarantees that the byte differs from the original, whatever its
            // value was.
            damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
            EXPECT_FALSE(unprotectData(damaged).has_value()) << i;
        }
        EXPECT_FALSE(unprotectData(sealed.left(sealed.size() - 1)).has_value());
    }

    // The protectData calls above have already made the key file; without them there would be
    // nothing to measure here.
    const QString key = dataProtectionKeyFile();
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(key).path()), 0700u);
    EXPECT_EQ(QFileInfo(key).size(), 32);

    // Another key (the file replaced) no longer opens what the old one sealed.
    const QByteArray sealed = protectData("secret");
    ASSERT_TRUE(QFile::remove(key));
    // Has to come before the next protectData, which makes a new key file and would end the case
    // of no key at all.
    EXPECT_FALSE(unprotectData(sealed).has_value());
    EXPECT_FALSE(QFile::exists(key));  // opening never makes a key
    EXPECT_TRUE(unprotectData(protectData("x")).has_value());
}

TEST_F(CertStoreTest, KeyFileOthersCouldReadIsRefused)
{
    // Sealing first brings the key file into being, so that there is a mode to change.
    const QByteArray sealed = protectData("secret");
    const QString key = dataProtectionKeyFile();
    ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0644), 0);
    EXPECT_FALSE(unprotectData(sealed).has_value());
    EXPECT_TRUE(protectData("other").isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0600), 0);
    // Opening works again once the mode is back, so the refused calls left the key itself
    // unchanged.
    EXPECT_EQ(*unprotectData(sealed), QByteArray("secret"));
    // A key of the wrong size.
    ASSERT_TRUE(writeFile(key, QByteArray(31, 'k')));
    // The rewritten file still has mode 0600, so the size is what differs: 31 bytes instead of 32.
    EXPECT_FALSE(unprotectData(sealed).has_value());
    EXPECT_TRUE(protectData("other").isEmpty());
}

// ---- Self-signed certificates and PKCS#12

TEST_F(CertStoreTest, SelfSignedCertificateCarriesWhatWasAsked)
{
    for (const int usage : {0x80, 0x10, 0x90}) {
        const Certificate cert = createSelfSigned(sharedKey(), annLee(usage));
        ASSERT_FALSE(cert.isNull());
        EXPECT_EQ(cert.keyUsageByte(), usage);
        EXPECT_FALSE(cert.keyUsageCritical());
        const QList<QPair<QString, QString>> expected = {{"CN", "Ann Lee"}, {"C", "DE"},
            {"OU", "Büro"}, {"O", "Lee & Co"}, {"E", "ann.lee@example.com"}};
        // Comparing lists checks the order of the entries as well as their values. The issuer must
        // equal the subject because the certificate is signed with its own key.
        EXPECT_EQ(cert.subjectEntries(), expected);
        EXPECT_EQ(cert.issuerEntries(), expected);
        EXPECT_EQ(cert.simpleName(), QStringLiteral("Ann Lee"));
        EXPECT_EQ(cert.signatureAlgorithm(), QStringLiteral("1.2.840.113549.1.1.11"));  // SHA-256
        EXPECT_EQ(cert.publicKeyBits(), 1024);
        EXPECT_TRUE(sharedKey().matches(cert));
        // A positive serial number of 16 bytes: INTEGER, length 16.
        EXPECT_EQ(cert.serialNumberDer().left(2), QByteArray("\x02\x10", 2));
    }
    // Two certificates of one request differ in their serial numbers.
    EXPECT_NE(createSelfSigned(sharedKey(), annLee()).serialNumberDer(),
        createSelfSigned(sharedKey(), annLee()).serialNumberDer());
    // A country code OpenSSL refuses.
    SelfSignedRequest bad = annLee();
    // Entry 1 is the country from annLee. X.509 allows exactly two letters there, and the three in
    // DEU must give a null certificate rather than one with the entry left out.
    bad.subject[1].second = QStringLiteral("DEU");
    EXPECT_TRUE(createSelfSigned(sharedKey(), bad).isNull());
}

TEST_F(CertStoreTest, ValidityRunsFiveYearsAndLeapDayGoesToTheTwentyEighth)
{
    // Years are counted by calendar. From 16 December 2026 to 16 December 2031 is 1826 days
    // because of 29 February 2028, so adding 5 times 365 days would end on the 15th. 2029 has no
    // 29 February, hence the 28th in the first case.
    const struct {
        QDateTime start;
        QDateTime end;
    } cases[] = {
        {QDateTime(QDate(2024, 2, 29), QTime(10, 5, 7), Qt::UTC),
            QDateTime(QDate(2029, 2, 28), QTime(10, 5, 7), Qt::UTC)},
        {QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59), Qt::UTC),
            QDateTime(QDate(2031, 12, 16), QTime(23, 59, 59), Qt::UTC)},
    };
    for (const auto& c : cases) {
        SelfSignedRequest r = annLee();
        r.notBefore = c.start;
        const Certificate cert = createSelfSigned(sharedKey(), r);
        EXPECT_EQ(cert.notBefore(), c.start);
        EXPECT_EQ(cert.notAfter(), c.end);
    }
}

TEST_F(CertStoreTest, Pkcs12RoundTripsAndTellsWrongPasswordFromDamage)
{
    const PrivateKey key = PrivateKey::generateRsa(2048);
    ASSERT_EQ(key.bits(), 2048);
    const Certificate cert = createSelfSigned(key, annLee());
    const QByteArray p12 = exportPkcs12(cert, key, QStringLiteral("pässword"));
    ASSERT_FALSE(p12.isEmpty());
    // Another key than the certificate's is refused.
    EXPECT_TRUE(exportPkcs12(cert, sharedKey(), QStringLiteral("x")).isEmpty());

    QByteArray damaged = p12;
    damaged.truncate(p12.size() / 2);
    // Verdict 1 means the password opens the file, 0 that the file is readable but refused, and -1
    // that the data cannot be read as PKCS#12. Import must succeed for verdict 1 alone.
    const struct {
        QByteArray data;
        QString password;
        int verdict;
    } cases[] = {
        {p12, QStringLiteral("pässword"), 1},
        {p12, QStringLiteral("password"), 0},
        {p12, QString(), 0},
        {damaged, QStringLiteral("pässword"), -1},
        {QByteArray(), QStringLiteral("pässword"), -1},
        {QByteArray("not a PKCS#12 file"), QStringLiteral("pässword"), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verifyPkcs12(c.data, c.password), c.verdict) << c.password.toStdString();
        EXPECT_EQ(importPkcs12(c.data, c.password).has_value(), c.verdict == 1);
    }
    const auto contents = importPkcs12(p12, QStringLiteral("pässword"));
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->certificate, cert);
    EXPECT_TRUE(contents->key.matches(cert));
    EXPECT_TRUE(contents->other.empty());

    // OpenSSL's own tool opens the file with the password.
    const QString file = dir.filePath(QStringLiteral("id.pfx"));
    ASSERT_TRUE(writeFile(file, exportPkcs12(cert, key, QStringLiteral("secret1"))));
    QProcess tool;
    // With -nokeys the tool prints only certificates; otherwise it would also ask for a pass
    // phrase to protect the key it prints.
    tool.start(QStringLiteral("openssl"),
        {QStringLiteral("pkcs12"), QStringLiteral("-in"), file, QStringLiteral("-passin"),
            QStringLiteral("pass:secret1"), QStringLiteral("-nokeys")});
    // Also false when the tool cannot be started, so this test needs openssl on the path.
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(Certificate::fromPem(tool.readAllStandardOutput()), cert);
}

TEST_F(CertStoreTest, Pkcs12AskingForTooManyRoundsIsRefusedUnread)
{
    const Certificate cert = createSelfSigned(sharedKey(), annLee());
    const QByteArray p12 = exportPkcs12(cert, sharedKey(), QStringLiteral("pw"));
    ASSERT_FALSE(p12.isEmpty());
    EXPECT_GT(pkcs12Iterations(p12), 0);
    EXPECT_LE(pkcs12Iterations(p12), kMaxPkcs12Iterations);
    EXPECT_EQ(pkcs12Iterations(QByteArray("not a PKCS#12 file")), 0);

    // 2^31-1 MAC rounds: the count is read and refused with the reason, nothing derived.
    const QByteArray hostile = withMacIterations(p12, QByteArray::fromHex("7fffffff"));
    ASSERT_FALSE(hostile.isEmpty());
    EXPECT_EQ(pkcs12Iterations(hostile), 2147483647);
    QString refusal;
    // The password is right and the file well formed, so the verdict is 0 rather than -1, and the
    // refusal text tells this case from a wrong password.
    EXPECT_EQ(verifyPkcs12(hostile, QStringLiteral("pw"), &refusal), 0);
    EXPECT_EQ(refusal,
        QStringLiteral("The digital ID file asks for 2147483647 key derivation rounds; at most "
                       "1000000 are accepted."));
    EXPECT_FALSE(importPkcs12(hostile, QStringLiteral("pw")).has_value());
    // A count that does not fit a long is refused the same way.
    const QByteArray huge = withMacIterations(p12, QByteArray::fromHex("7fffffffffffffffff"));
    EXPECT_EQ(verifyPkcs12(huge, QStringLiteral("pw")), 0);
    // Within the cap the file's own count is used: a stale MAC is a wrong password.
    EXPECT_EQ(
        verifyPkcs12(withMacIterations(p12, QByteArray::fromHex("0801")), QStringLiteral("pw")), 0);
    // The unchanged file still opens with the same password, so the zeros above come from the
    // replaced counts. The last of them, 0x0801, is 2049 and lies under the cap of 1000000; there
    // the MAC no longer fits.
    EXPECT_EQ(verifyPkcs12(p12, QStringLiteral("pw")), 1);
}

// ---- Stores

TEST_F(CertStoreTest, StoreAddsReplacesAndRoundTripsThroughItsFile)
{
    // Both have the same issuer but different serial numbers, so the store must treat them as two
    // certificates.
    const Certificate a = createSelfSigned(sharedKey(), annLee(0x80));
    const Certificate b = createSelfSigned(sharedKey(), annLee(0x10));
    CertStore store;
    EXPECT_FALSE(store.add(Certificate(), AddMode::ReplaceExisting));
    EXPECT_TRUE(store.add(a, AddMode::AddNew));
    EXPECT_TRUE(store.add(b, AddMode::AddNew));
    EXPECT_FALSE(store.add(a, AddMode::AddNew));
    Certificate a2 = a;
    a2.setProperty(QString::fromLatin1(kCertPropKeyFile), "/x/a.pfx");
    // The replacement takes the old entry's place: the count stays 2 and the certificate is still
    // at index 0.
    EXPECT_TRUE(store.add(a2, AddMode::ReplaceExisting));
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.at(0).property(QString::fromLatin1(kCertPropKeyFile)), QByteArray("/x/a.pfx"));
    EXPECT_TRUE(sameIssuerAndSerial(store.at(0), a));
    EXPECT_FALSE(sameIssuerAndSerial(a, b));

    const QString file = dir.filePath(QStringLiteral("store.certdata"));
    auto opened = CertStore::openFile(file);  // created empty
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->count(), 0);
    EXPECT_EQ(modeOf(file), 0600u);
    ASSERT_TRUE(store.saveFile(file));
    EXPECT_EQ(modeOf(file), 0600u);
    // Opened again because the earlier object was read while the file was still empty.
    opened = CertStore::openFile(file);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->count(), 2);
    EXPECT_EQ(opened->at(0), a);
    EXPECT_EQ(opened->at(0).properties(), a2.properties());
    EXPECT_EQ(opened->at(1), b);
    EXPECT_TRUE(opened->remove(a));
    EXPECT_EQ(opened->count(), 1);

    // Damaged store files do not open.
    QByteArray text = readAll(file);
    // The third damage needs a "Property " entry in the text; without one the replacement would
    // change nothing and the store would open. It works on a copy because replace edits in place.
    const QByteArray damages[] = {QByteArray("garbage"), text.left(text.size() - 30),
        QByteArray(text).replace("Property ", "Propert ")};
    for (const QByteArray& bad : damages) {
        ASSERT_TRUE(writeFile(file, bad));
        EXPECT_EQ(CertStore::openFile(file), nullptr);
    }
    // A missing file is created, but missing folders are not.
    EXPECT_EQ(CertStore::openFile(dir.filePath(QStringLiteral("no/such/folder/x"))), nullptr);
}

TEST_F(CertStoreTest, UserStoreKeepsKeysSealedAndRefusesDuplicates)
{
    const Certificate cert = createSelfSigned(sharedKey(), annLee());
    const QString path = addToUserStore(
        QStringLiteral("My"), cert, sharedKey(), QStringLiteral("id1"), AddMode::AddNew);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(userStoreFolder(QStringLiteral("My"))), 0700u);
    // The key is not in the file in the clear.
    const QByteArray text = readAll(path);
    // PEM breaks base64 into lines of 64 characters, so a clear key would show exactly this first
    // line. A longer piece would span a line break and never match.
    EXPECT_FALSE(text.contains(sharedKey().toPkcs8().toBase64().left(64)));
    EXPECT_FALSE(text.contains("BEGIN PRIVATE KEY"));
    EXPECT_TRUE(userStoreKey(path).matches(cert));

    // Already there: AddNew refuses under any name; another certificate never takes the file.
    EXPECT_TRUE(addToUserStore(
        QStringLiteral("My"), cert, sharedKey(), QStringLiteral("id2"), AddMode::AddNew)
                    .isEmpty());
    // A new serial number makes this a different certificate, although key and subject are the
    // same. ReplaceExisting replaces only the same certificate, so the name id1 stays taken.
    const Certificate other = createSelfSigned(sharedKey(), annLee(0x80));
    EXPECT_TRUE(addToUserStore(
        QStringLiteral("My"), other, sharedKey(), QStringLiteral("id1"), AddMode::ReplaceExisting)
                    .isEmpty());
    EXPECT_TRUE(addToUserStore(
        QStringLiteral("My"), other, sharedKey(), QStringLiteral("../x"), AddMode::AddNew)
                    .isEmpty());
    // A PKCS#12 file without a password is read too; others are left out.
    ASSERT_TRUE(writeFile(userStoreFolder(QStringLiteral("My")) + QStringLiteral("/b.p12"),
        exportPkcs12(other, sharedKey(), QString())));
    ASSERT_TRUE(writeFile(userStoreFolder(QStringLiteral("My")) + QStringLiteral("/c.p12"),
        exportPkcs12(other, sharedKey(), QStringLiteral("locked"))));

    auto store = openUserStore(QStringLiteral("My"));
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->count(), 2);
    // The certificate from b.p12 comes first although it was put there later, so positions do not
    // follow the order of adding.
    EXPECT_EQ(store->at(0), other);
    EXPECT_EQ(store->at(1), cert);
    // The property holds the path as encoded file name bytes, hence decodeName. It leads from a
    // certificate in the opened store back to the file that userStoreKey reads.
    EXPECT_EQ(
        QFile::decodeName(store->at(1).property(QString::fromLatin1(kCertPropKeyFile))), path);

    // Without its key file the sealed key no longer opens.
    ASSERT_TRUE(QFile::remove(dataProtectionKeyFile()));
    // The file at path is untouched; a key that cannot be unsealed comes back as a null key.
    EXPECT_TRUE(userStoreKey(path).isNull());
}

}  // namespace
