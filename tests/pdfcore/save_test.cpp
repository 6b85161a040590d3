#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::dataFile;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;

namespace {

Document openBytes(const QByteArray& bytes, const QString& password = {})
{
    OpenResult r = Document::openMemory(bytes, password);
    EXPECT_EQ(r.status, Status::Ok) << r.message.toStdString();
    return r.document;
}

void expectSound(const QByteArray& bytes, const QString& password = {})
{
    const auto check = qpdfCheck(bytes, password);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
}

Status errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const PdfError& e) {
        return e.code();
    }
    return Status::Ok;
}

}  // namespace

TEST(Save, FullRewriteToFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MiniPdf::withPages(2).bytes());
    }
    Document d = Document::open(path).document;
    setInfoText(d, "Title", QStringLiteral("T\u00eftle"));
    deletePage(d, 0);
    // Saving over the file the document reads from.
    saveToFile(d, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    expectSound(bytes);
    Document back = openBytes(bytes);
    EXPECT_EQ(back.pageCount(), 1);
    EXPECT_EQ(infoText(back, "Title"), QStringLiteral("T\u00eftle"));
    EXPECT_EQ(pageDictionary(d, 0).get("Contents").readDecoded(),
        pageDictionary(back, 0).get("Contents").readDecoded());

    EXPECT_EQ(errorOf([&] { saveToFile(d, dir.filePath(QStringLiteral("no/such/dir/x.pdf"))); }),
        Status::FileError);
}

TEST(Save, IncrementalAppend)
{
    const QByteArray original = MiniPdf::withPages(2).bytes();
    Document d = openBytes(original);
    setInfoText(d, "Title", QStringLiteral("Appended"));
    SaveOptions inc;
    inc.incremental = true;
    const QByteArray out = saveToMemory(d, inc);
    ASSERT_TRUE(out.startsWith(original));
    EXPECT_GT(out.size(), original.size());
    expectSound(out);
    Document back = openBytes(out);
    EXPECT_FALSE(back.wasRepaired());
    EXPECT_EQ(back.pageCount(), 2);
    EXPECT_EQ(infoText(back, "Title"), QStringLiteral("Appended"));

    // An encrypted file keeps its encryption in the appended section.
    Document enc = openBytes(dataFile("encrypted_aes128.pdf"), QStringLiteral("secret"));
    setInfoText(enc, "Subject", QStringLiteral("s"));
    const QByteArray encOut = saveToMemory(enc, inc);
    expectSound(encOut, QStringLiteral("secret"));
    EXPECT_EQ(Document::openMemory(encOut).status, Status::NeedsPassword);
    EXPECT_EQ(
        infoText(openBytes(encOut, QStringLiteral("secret")), "Subject"), QStringLiteral("s"));

    // What an append cannot do.
    SaveOptions change = inc;
    change.encryption = Encryption::Aes256;
    EXPECT_EQ(errorOf([&] { saveToMemory(d, change); }), Status::InvalidArgument);
    SaveOptions streams = inc;
    streams.objectStreams = true;
    EXPECT_EQ(errorOf([&] { saveToMemory(d, streams); }), Status::InvalidArgument);
    EXPECT_EQ(
        errorOf([&] { saveToMemory(Document::createBlank(), inc); }), Status::InvalidArgument);
    Document repaired = openBytes(dataFile("truncated.pdf"));
    ASSERT_TRUE(repaired.wasRepaired());
    EXPECT_EQ(errorOf([&] { saveToMemory(repaired, inc); }), Status::InvalidArgument);
    // A full save of the repaired file is sound.
    expectSound(saveToMemory(repaired));
}

TEST(Save, ObjectStreamsWithAndWithoutEncryption)
{
    const QByteArray src = MiniPdf::withPages(3).bytes();
    const uint32_t perms =
        static_cast<uint32_t>(Permission::Print) | static_cast<uint32_t>(Permission::Copy);
    const std::pair<const char*, Encryption> cases[] = {
        {"none", Encryption::None},
        {"RC4-40", Encryption::Rc4_40},
        {"RC4-128", Encryption::Rc4_128},
        {"AES-128", Encryption::Aes128},
        {"AES-256", Encryption::Aes256},
    };
    for (const auto& [name, enc] : cases) {
        SCOPED_TRACE(name);
        Document d = openBytes(src);
        SaveOptions o;
        o.objectStreams = true;
        o.encryption = enc;
        const bool encrypted = enc != Encryption::None;
        if (encrypted) {
            o.userPassword = QStringLiteral("u");
            o.ownerPassword = QStringLiteral("o");
            o.permissions = perms;
        }
        const QByteArray out = saveToMemory(d, o);
        EXPECT_TRUE(out.contains("/ObjStm"));
        EXPECT_TRUE(out.contains("/XRef"));
        EXPECT_FALSE(out.contains("\ntrailer"));
        expectSound(out, encrypted ? QStringLiteral("u") : QString());
        if (!encrypted) {
            EXPECT_EQ(openBytes(out).pageCount(), 3);
            continue;
        }
        EXPECT_EQ(Document::openMemory(out).status, Status::NeedsPassword);
        Document back = openBytes(out, QStringLiteral("u"));
        EXPECT_EQ(back.authenticatedAs(), PasswordKind::User);
        EXPECT_EQ(back.permissionBits() & 0xF3C, perms);
        EXPECT_TRUE(pageDictionary(back, 2).get("Contents").readDecoded().contains("Page 3"));
        EXPECT_EQ(openBytes(out, QStringLiteral("o")).authenticatedAs(), PasswordKind::Owner);
    }

    // Keeping the encryption of an encrypted document, unlocked with its user password.
    Document enc = openBytes(dataFile("encrypted_aes128.pdf"), QStringLiteral("secret"));
    SaveOptions keep;
    keep.objectStreams = true;
    const QByteArray out = saveToMemory(enc, keep);
    EXPECT_TRUE(out.contains("/ObjStm"));
    expectSound(out, QStringLiteral("secret"));
    EXPECT_EQ(Document::openMemory(out, QStringLiteral("secret")).document.pageCount(), 2);
}

TEST(Save, EncryptionRemovedOrChanged)
{
    Document d = openBytes(dataFile("encrypted_aes128.pdf"), QStringLiteral("secret"));
    SaveOptions none;
    none.encryption = Encryption::None;
    const QByteArray plain = saveToMemory(d, none);
    expectSound(plain);
    EXPECT_FALSE(openBytes(plain).isEncrypted());
    SaveOptions rc4;
    rc4.encryption = Encryption::Rc4_40;
    rc4.userPassword = QStringLiteral("x");
    const QByteArray weak = saveToMemory(d, rc4);
    expectSound(weak, QStringLiteral("x"));
    EXPECT_EQ(Document::openMemory(weak, QStringLiteral("secret")).status, Status::WrongPassword);
    // The owner password defaults to the user password.
    EXPECT_EQ(openBytes(weak, QStringLiteral("x")).authenticatedAs(), PasswordKind::Owner);
    // A locked document cannot be written.
    EXPECT_EQ(
        errorOf([&] { saveToMemory(Document::openMemory(weak).document); }), Status::NeedsPassword);
}
