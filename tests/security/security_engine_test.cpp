// The security a save writes (each cipher's Encrypt dictionary, read back and checked by qpdf
// and MuPDF's own tool), the file key kept under new passwords, and the engine's codecs.
#include "security/protect/protect_crypt.h"

#include "pdfcore/document.h"
#include "pdfcore/save.h"
#include "pdfcore/security.h"
#include "program_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qx::pdfcore::Cipher;
using qx::pdfcore::Document;
using qx::pdfcore::Encryption;
using qx::pdfcore::PendingSecurity;

// Gives the program's exit code, or -1 when it can't be started, runs past a minute or crashes. No
// caller accepts -1, so a machine without qpdf or mutool fails these tests instead of skipping the
// check.
int run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    // After a crash exitCode() means nothing, so the exit status is looked at first.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// qpdf --check with the password passes (exit 0, or 3 for warnings only), and MuPDF's tool
// draws the first page with it.
void expectSoundFile(const QString& path, const QString& password)
{
    // The password is joined to its option, so an empty one still arrives as "--password=" and the
    // path keeps its place.
    const int check = run(QStringLiteral("qpdf"),
        {QStringLiteral("--check"), QStringLiteral("--password=") + password, path});
    EXPECT_TRUE(check == 0 || check == 3) << path.toStdString() << " qpdf " << check;
    // A picture of its own: tests running side by side drew into one shared file.
    QTemporaryDir drawn;
    // An ASSERT here leaves only this helper; the calling test records the failure and goes on.
    ASSERT_TRUE(drawn.isValid());
    EXPECT_EQ(run(QStringLiteral("mutool"),
                  {QStringLiteral("draw"), QStringLiteral("-p"), password, QStringLiteral("-o"),
                      drawn.filePath(QStringLiteral("page.png")), path, QStringLiteral("1")}),
        0)
        << path.toStdString();
}

// A failed open is recorded as a test failure, but the result's document is still returned.
Document openBytes(const QByteArray& bytes, const QString& password = {})
{
    qx::pdfcore::OpenResult r = Document::openMemory(bytes, password);
    EXPECT_TRUE(r.ok());
    return r.document;
}

// Unlike openBytes, this records no failure: a refused password or unreadable file gives a null
// Document, so callers assert isNull() before using it.
Document openFile(const QString& path, const QString& password)
{
    qx::pdfcore::OpenResult r = Document::open(path, password);
    return r.ok() ? r.document : Document();
}

TEST(SecurityEngine, EachCipherWritesItsEncryptDictionary)
{
    struct Row {
        Encryption encryption;
        bool metadata;
        int v, r;
        Cipher cipher;
        int keyBytes;
    };
    // Expected V, R and key length for each choice. 128-bit RC4 is V 2, R 3 while metadata is
    // encrypted, but leaving metadata readable needs the EncryptMetadata entry, which has meaning
    // only from V 4, so the second row moves to 4/4. The 40-bit row has no such twin for the same
    // reason. Key lengths are in bytes: 16 is 128 bits, 5 is 40.
    const Row rows[] = {
        {Encryption::Rc4_128, true, 2, 3, Cipher::Rc4, 16},
        {Encryption::Rc4_128, false, 4, 4, Cipher::Rc4, 16},
        {Encryption::Aes128, true, 4, 4, Cipher::Aes, 16},
        {Encryption::Aes128, false, 4, 4, Cipher::Aes, 16},
        {Encryption::Aes256, true, 5, 6, Cipher::Aes, 32},
        {Encryption::Aes256, false, 5, 6, Cipher::Aes, 32},
        {Encryption::Rc4_40, true, 1, 2, Cipher::Rc4, 5},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Row& row : rows) {
        // Takes the number before the path below increments it, so a failure traced as 0 belongs
        // to row0.pdf.
        SCOPED_TRACE(n);
        Document doc = openBytes(qx::test::ProgramFixture::PdfBytes(2));
        PendingSecurity s;
        s.encryption = row.encryption;
        s.userPassword = QStringLiteral("open");
        s.ownerPassword = QStringLiteral("owner");
        // P is a signed 32-bit field whose high bits are set, hence the negative number: -3332 is
        // 0xFFFFF2FC. It must come back with its sign.
        s.permissions = -3332;
        s.encryptMetadata = row.metadata;
        qx::pdfcore::setPendingSecurity(doc, s);
        const QString path = dir.filePath(QStringLiteral("row%1.pdf").arg(n++));
        qx::pdfcore::saveToFile(doc, path);
        // The save uses up the request.
        EXPECT_FALSE(qx::pdfcore::pendingSecurity(doc).has_value());
        // The document reads on with the security it wrote.
        EXPECT_TRUE(doc.isEncrypted());

        EXPECT_EQ(Document::open(path).status, qx::pdfcore::Status::NeedsPassword);
        Document back = openFile(path, QStringLiteral("open"));
        // Stops the whole test, so later rows don't run once one file fails to reopen.
        ASSERT_FALSE(back.isNull());
        const qx::pdfcore::CryptInfo info = qx::pdfcore::cryptInfo(back);
        EXPECT_EQ(info.filter, "Standard");
        EXPECT_EQ(info.v, row.v);
        EXPECT_EQ(info.r, row.r);
        EXPECT_EQ(info.cipher, row.cipher);
        EXPECT_EQ(info.keyBytes, row.keyBytes);
        EXPECT_EQ(info.encryptMetadata, row.metadata);
        EXPECT_EQ(info.p, -3332);
        // The file was opened with the user password, yet each password is tested for its own
        // role: the user's must not pass as the owner's.
        EXPECT_TRUE(qx::pdfcore::isOwnerPassword(back, QStringLiteral("owner")));
        EXPECT_FALSE(qx::pdfcore::isOwnerPassword(back, QStringLiteral("open")));
        EXPECT_TRUE(qx::pdfcore::isUserPassword(back, QStringLiteral("open")));
        EXPECT_EQ(back.pageCount(), 2);
        expectSoundFile(path, QStringLiteral("open"));
        expectSoundFile(path, QStringLiteral("owner"));
    }
}

TEST(SecurityEngine, RemovingTheSecurityWritesAPlainFile)
{
    QTemporaryDir dir;
    Document doc = openBytes(qx::test::ProgramFixture::PdfBytes(1));
    PendingSecurity s;
    s.encryption = Encryption::Aes256;
    s.userPassword = QStringLiteral("u");
    qx::pdfcore::setPendingSecurity(doc, s);
    const QString path = dir.filePath(QStringLiteral("a.pdf"));
    qx::pdfcore::saveToFile(doc, path);
    // A default PendingSecurity is itself a request, for no encryption. It has to be set because
    // the first save left the document encrypted.
    qx::pdfcore::setPendingSecurity(doc, PendingSecurity {});
    qx::pdfcore::saveToFile(doc, path);
    Document back = openFile(path, QString());
    ASSERT_FALSE(back.isNull());
    EXPECT_FALSE(back.isEncrypted());
    expectSoundFile(path, QString());
}

// Changes the owner password of an AES-256 file knowing only its open password. The open password
// isn't supplied again for the second save, yet it must still open the result.
TEST(SecurityEngine, TheAes256FileKeyStaysUnderANewPermissionPassword)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.pdf"));
    {
        Document doc = openBytes(qx::test::ProgramFixture::PdfBytes(1));
        PendingSecurity s;
        s.encryption = Encryption::Aes256;
        s.userPassword = QStringLiteral("old open");
        s.ownerPassword = QStringLiteral("old owner");
        qx::pdfcore::setPendingSecurity(doc, s);
        qx::pdfcore::saveToFile(doc, first);
    }
    Document doc = openFile(first, QStringLiteral("old open"));
    ASSERT_FALSE(doc.isNull());
    PendingSecurity s;
    s.encryption = Encryption::Aes256;
    s.keepFileKey = true;
    // userPassword stays unset here; this flag carries the existing one over.
    s.keepUserPassword = true;
    s.ownerPassword = QStringLiteral("new owner");
    s.permissions = -3904;
    qx::pdfcore::setPendingSecurity(doc, s);
    const QString second = dir.filePath(QStringLiteral("second.pdf"));
    qx::pdfcore::saveToFile(doc, second);

    Document back = openFile(second, QStringLiteral("old open"));
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(qx::pdfcore::isOwnerPassword(back, QStringLiteral("new owner")));
    EXPECT_FALSE(qx::pdfcore::isOwnerPassword(back, QStringLiteral("old owner")));
    EXPECT_EQ(qx::pdfcore::cryptInfo(back).p, -3904);
    expectSoundFile(second, QStringLiteral("old open"));
    expectSoundFile(second, QStringLiteral("new owner"));
}

TEST(SecurityEngine, ProtectedTextIsUpperCaseHexOnlyThisUsersKeyOpens)
{
    QTemporaryDir dir;
    CPSL_Crypt crypt(nullptr, dir.path());
    const QString text = crypt.ProtectText(QByteArray("s3cret"));
    // Checked first, because an empty text would pass the next two checks.
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text, text.toUpper());
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(crypt.UnprotectText(text), QByteArray("s3cret"));
    // Decoding accepts either case, though encoding writes capitals only.
    EXPECT_EQ(crypt.UnprotectText(text.toLower()), QByteArray("s3cret"));
    EXPECT_TRUE(crypt.UnprotectText(text.left(text.size() - 1)).isEmpty());  // odd length
    EXPECT_TRUE(crypt.ProtectText(QByteArray()).isEmpty());
    // The key file is the user's alone, and a key made elsewhere opens nothing.
    const QFileInfo key(QDir(dir.path()).filePath(QStringLiteral("protect.key")));
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QTemporaryDir other;
    CPSL_Crypt stranger(nullptr, other.path());
    EXPECT_TRUE(stranger.UnprotectText(text).isEmpty());
    // A second engine on the same folder reads the same key.
    CPSL_Crypt again(nullptr, dir.path());
    EXPECT_EQ(again.UnprotectText(text), QByteArray("s3cret"));
}

TEST(SecurityEngine, Codecs)
{
    EXPECT_EQ(DigestText(QByteArray("abc")).size(), 31);
    // Each digest byte is written in hex without a leading zero. The MD5 of "abc" starts 90 01 50,
    // which becomes "90150", so the text has 31 characters instead of 32. Padding the bytes would
    // change the digest text.
    EXPECT_EQ(DigestText(QByteArray("abc")), QStringLiteral("90150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(CPSL_Crypt::HexEncode(QByteArray("\x0a\xff", 2)), QStringLiteral("0AFF"));
    // Decoding stops at the first character that isn't hex: "0aFF" gives two bytes, and the valid
    // "11" after "zz" is not read.
    EXPECT_EQ(CPSL_Crypt::HexDecode(QStringLiteral("0aFFzz11")), QByteArray("\x0a\xff", 2));
    // 100 bytes make 34 groups of three, the last one padded, and so 34 * 4 = 136 characters.
    const QByteArray data(100, 'x');
    const QString b64 = CPSL_Crypt::Base64Encode(data);
    const QStringList lines = b64.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);  // 136 characters: 64, 64, 8, and the end after the last CR LF
    EXPECT_EQ(lines[0].size(), 64);
    EXPECT_EQ(lines[2].size(), 8);
    EXPECT_TRUE(lines[3].isEmpty());
    // The decoder has to pass over the line breaks the encoder put in.
    EXPECT_EQ(CPSL_Crypt::Base64Decode(b64), data);
}

TEST(SecurityEngine, LargeFilesTakeTheProgressiveHandler)
{
    // The limit is 50 * 1024 * 1024 bytes and belongs to the ordinary side; one byte more switches
    // handlers.
    EXPECT_FALSE(CPSL_Crypt::NeedsProgressiveHandler(52428800));
    EXPECT_TRUE(CPSL_Crypt::NeedsProgressiveHandler(52428801));
    EXPECT_FALSE(CPSL_Crypt::NeedsProgressiveHandler(0));
}

}  // namespace
