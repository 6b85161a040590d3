#include "pdfcore/document.h"
#include "pdfcore/textpage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <QFile>
#include <QTemporaryDir>

#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::dataFile;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;

namespace {

QByteArray encrypted(Encryption e, const QString& user, const QString& owner, uint32_t perms)
{
    Document d = Document::openMemory(MiniPdf::withPages(2).bytes()).document;
    SaveOptions o;
    o.encryption = e;
    o.userPassword = user;
    o.ownerPassword = owner;
    o.permissions = perms;
    return saveToMemory(d, o);
}

Object pageContent(const Document& d)
{
    return catalog(d).getPath("Pages/Kids/0/Contents");
}

}  // namespace

TEST(DocumentOpen, ClassifiesFailures)
{
    const QByteArray good = MiniPdf::withPages(3).bytes();
    MiniPdf pubsec = MiniPdf::withPages(1);
    const int enc =
        pubsec.add("<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Length 128 >>");
    pubsec.setTrailerExtra("/Encrypt " + std::to_string(enc) +
        " 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]");

    struct Case {
        const char* name;
        QByteArray bytes;
        Status status;
    } cases[] = {
        {"good", good, Status::Ok},
        {"garbage", QByteArray(4096, 'x'), Status::Damaged},
        {"header only", QByteArray("%PDF-1.7\n"), Status::Damaged},
        {"no catalog",
            QByteArray("%PDF-1.4\n1 0 obj\n<< /A 1 >>\nendobj\ntrailer\n<< /Size 2 >>\n%%EOF\n"),
            Status::Damaged},
        {"public-key security", pubsec.bytes(), Status::UnsupportedSecurity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenResult r = Document::openMemory(c.bytes);
        EXPECT_EQ(r.status, c.status) << r.message.toStdString();
        EXPECT_EQ(r.document.isOpen(), c.status == Status::Ok);
        if (c.status != Status::Ok) {
            EXPECT_FALSE(r.message.isEmpty());
        }
    }
    EXPECT_EQ(Document::openMemory(QByteArray()).status, Status::Damaged);
    EXPECT_EQ(Document::open(QStringLiteral("/nonexistent/file.pdf")).status, Status::FileError);
    QTemporaryDir dir;
    EXPECT_EQ(Document::open(dir.path()).status, Status::FileError);  // a folder
    // MuPDF's messages are collected, not printed.
    Context::clearMessages();
    (void)Document::openMemory(QByteArray(100, 'y'));
    EXPECT_FALSE(Context::takeMessages().isEmpty());
}

TEST(DocumentOpen, RepairsDamagedFiles)
{
    const QByteArray good = MiniPdf::withPages(3).bytes();
    QByteArray brokenXref = good;
    const qsizetype x = brokenXref.indexOf("xref\n0 ");
    brokenXref.replace(x + 30, 10, "9999999999");  // first in-use entry points nowhere
    QByteArray badStartxref = good;
    badStartxref.replace(badStartxref.lastIndexOf("startxref\n") + 10, 3, "123");
    MiniPdf badLength = MiniPdf::withPages(1);
    const int s =
        badLength.add("<< /Length 5 >>\nstream\nhello world, longer than five\nendstream");

    struct Case {
        const char* name;
        QByteArray bytes;
        int pages;
    } cases[] = {
        {"truncated", good.left(good.indexOf("xref\n0 ")), 3},
        {"broken xref entry", brokenXref, 3},
        {"bad startxref", badStartxref, 3},
        {"stored truncated", dataFile("truncated.pdf"), 2},
        {"stored broken xref", dataFile("broken_xref.pdf"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const OpenResult r = Document::openMemory(c.bytes);
        ASSERT_EQ(r.status, Status::Ok) << r.message.toStdString();
        EXPECT_EQ(r.document.pageCount(), c.pages);
        EXPECT_TRUE(r.document.wasRepaired());
    }
    // An update whose /Prev names a section read already: the loop is cut and the file opens
    // with its pages, the sections left unread found again by a repair. /Prev is written in
    // ten digits, so that it can be pointed elsewhere in place.
    auto update = [](const QByteArray& pdf, bool toItself) {
        const qsizetype start = pdf.lastIndexOf("startxref\n") + 10;
        const QByteArray body = "90 0 obj\n<< /Note (update) >>\nendobj\n";
        const qsizetype xref = pdf.size() + body.size();
        const QByteArray prev = toItself ? QByteArray::number(xref) : pdf.mid(start).split('\n')[0];
        return pdf + body + "xref\n90 1\n" +
            QByteArray::number(pdf.size()).rightJustified(10, '0') +
            " 00000 n \ntrailer\n<< /Size 91 /Root 1 0 R /Prev " + prev.rightJustified(10, '0') +
            " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    };
    // The latest names the one before, which names the latest again.
    const QByteArray once = update(good, false);
    QByteArray around = update(once, false);
    const QByteArray latest = QByteArray::number(around.lastIndexOf("xref\n90 1"));
    const qsizetype firstPrev = around.indexOf("/Prev ", once.lastIndexOf("xref\n90 1")) + 6;
    around.replace(firstPrev, 10, latest.rightJustified(10, '0'));
    const struct {
        const char* name;
        QByteArray bytes;
    } loops[] = {
        {"/Prev naming its own section", update(good, true)},
        {"/Prev naming a later section", around},
    };
    for (const auto& c : loops) {
        SCOPED_TRACE(c.name);
        const OpenResult r = Document::openMemory(c.bytes);
        ASSERT_EQ(r.status, Status::Ok) << r.message.toStdString();
        EXPECT_EQ(r.document.pageCount(), 3);
        EXPECT_EQ(objectByNumber(r.document, 90).get("Note").toBytes(), QByteArray("update"));
    }
    Document d = Document::openMemory(badLength.bytes()).document;
    ASSERT_TRUE(d.isOpen());
    EXPECT_EQ(objectByNumber(d, s).readDecoded(), QByteArray("hello world, longer than five"));
    EXPECT_FALSE(Document::openMemory(good).document.wasRepaired());
}

TEST(DocumentOpen, FromFileKeepsPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(MiniPdf::withPages(2).bytes());
    f.close();
    OpenResult r = Document::open(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.document.path(), path);
    EXPECT_EQ(r.document.pageCount(), 2);
    EXPECT_FALSE(r.document.isEncrypted());
    EXPECT_EQ(r.document.permissionBits(), 0xFFFFFFFFu);
    EXPECT_EQ(r.document.authenticatedAs(), PasswordKind::Owner);
}

// A file is read through a window of its bytes: objects before, inside and after it, a file
// that ends inside it, and the scan of a damaged file all read as the same bytes from memory.
TEST(DocumentOpen, AFileReadsAsTheSameBytesFromMemory)
{
    MiniPdf big;
    std::string kids;
    constexpr int kPages = 90;
    for (int i = 0; i < kPages; ++i) {
        // About 3 KB of content a page: the file spans several windows.
        std::string text;
        for (int line = 0; line < 60; ++line)
            text += "BT /F1 9 Tf 10 " + std::to_string(line) + " Td (page " + std::to_string(i) +
                " line " + std::to_string(line) + ") Tj ET\n";
        const int content = big.addStream(text);
        const int page = big.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
            std::to_string(content) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    big.setObject(
        2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    const QByteArray whole = big.bytes();
    ASSERT_GT(whole.size(), 3 * 64 * 1024);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool repaired;
    };
    const Case cases[] = {{"whole", whole, false},
        {"cut before its cross-reference table", whole.left(whole.indexOf("xref\n0 ")), true},
        {"small", MiniPdf::withPages(2).bytes(), false}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("f.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const OpenResult file = Document::open(path);
        const OpenResult memory = Document::openMemory(c.bytes);
        ASSERT_TRUE(file.ok()) << file.message.toStdString();
        ASSERT_TRUE(memory.ok());
        EXPECT_EQ(file.document.wasRepaired(), c.repaired);
        ASSERT_EQ(file.document.pageCount(), memory.document.pageCount());
        // Backwards, then forwards: seeks land before and after what was read last.
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < file.document.pageCount(); ++k) {
                const int i = pass == 0 ? file.document.pageCount() - 1 - k : k;
                EXPECT_EQ(pageDictionary(file.document, i).get("Contents").readDecoded(),
                    pageDictionary(memory.document, i).get("Contents").readDecoded())
                    << "page " << i;
            }
    }
}

TEST(DocumentCreate, BlankHasEmptyPageTree)
{
    Document d = Document::createBlank();
    EXPECT_EQ(d.pageCount(), 0);
    EXPECT_TRUE(catalog(d).get("Pages").get("Kids").isArray());
    const QByteArray bytes = saveToMemory(d);
    const auto check = qpdfCheck(bytes);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    EXPECT_EQ(Document::openMemory(bytes).document.pageCount(), 0);
}

TEST(DocumentHandle, SharedAndClosable)
{
    Document a = Document::openMemory(MiniPdf::withPages(1).bytes()).document;
    Document b = a;
    Object page = trailer(a).getPath("Root/Pages/Kids/0");
    ASSERT_TRUE(page.isDictionary());
    EXPECT_EQ(page.document(), a);
    b.close();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(page.isValid());
    try {
        (void)page.get("Type");
        FAIL() << "no error after close";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::DocumentClosed);
    }
    EXPECT_THROW(a.pageCount(), PdfError);
    for (const auto& [what, act] : std::vector<std::pair<const char*, std::function<void()>>> {
             {"set", [&] { page.set("K", Object::integer(1)); }},
             {"append", [&] { page.append(Object::integer(1)); }},
             {"toReal", [&] { (void)page.toReal(); }},
         }) {
        SCOPED_TRACE(what);
        try {
            act();
            FAIL() << "no error after close";
        } catch (const PdfError& e) {
            EXPECT_EQ(e.code(), Status::DocumentClosed);
        }
    }
    // The last handle going closes it too.
    Object kept;
    {
        Document c = Document::openMemory(MiniPdf::withPages(1).bytes()).document;
        kept = catalog(c);
    }
    EXPECT_FALSE(kept.isValid());
    EXPECT_THROW(kept.get("Pages"), PdfError);
}

// Each algorithm: locked without a password, wrong password refused, user and owner told apart,
// permissions read, and qpdf agrees the file is sound.
TEST(DocumentSecurity, PasswordsAndPermissions)
{
    const uint32_t perms =
        static_cast<uint32_t>(Permission::Print) | static_cast<uint32_t>(Permission::FillForms);
    const std::pair<const char*, Encryption> algorithms[] = {{"RC4-40", Encryption::Rc4_40},
        {"RC4-128", Encryption::Rc4_128}, {"AES-128", Encryption::Aes128},
        {"AES-256", Encryption::Aes256}};
    for (const auto& [name, alg] : algorithms) {
        SCOPED_TRACE(name);
        const QByteArray bytes =
            encrypted(alg, QStringLiteral("user"), QStringLiteral("owner"), perms);
        EXPECT_TRUE(qpdfCheck(bytes, QStringLiteral("user")).ok);

        OpenResult locked = Document::openMemory(bytes);
        EXPECT_EQ(locked.status, Status::NeedsPassword);
        ASSERT_FALSE(locked.document.isNull());
        EXPECT_TRUE(locked.document.needsPassword());
        EXPECT_THROW(locked.document.pageCount(), PdfError);

        EXPECT_EQ(
            Document::openMemory(bytes, QStringLiteral("nope")).status, Status::WrongPassword);

        OpenResult user = Document::openMemory(bytes, QStringLiteral("user"));
        ASSERT_EQ(user.status, Status::Ok);
        EXPECT_EQ(user.document.authenticatedAs(), PasswordKind::User);
        EXPECT_EQ(user.document.permissionBits() & 0xF3C, perms);
        EXPECT_TRUE(user.document.hasPermission(Permission::Print));
        EXPECT_FALSE(user.document.hasPermission(Permission::Copy));
        EXPECT_EQ(user.document.pageCount(), 2);
        // A wrong try after a good one changes nothing.
        EXPECT_EQ(user.document.authenticate(QStringLiteral("bad")), PasswordKind::None);
        EXPECT_EQ(user.document.checkPassword(QStringLiteral("owner")), PasswordKind::Owner);
        EXPECT_EQ(user.document.checkPassword(QStringLiteral("user")), PasswordKind::User);
        const Object content = pageContent(user.document);
        EXPECT_TRUE(content.readDecoded().contains("Page 1"));

        OpenResult owner = Document::openMemory(bytes, QStringLiteral("owner"));
        ASSERT_EQ(owner.status, Status::Ok);
        EXPECT_EQ(owner.document.authenticatedAs(), PasswordKind::Owner);
        EXPECT_TRUE(owner.document.hasPermission(Permission::Copy));

        // Unlocking later, after a wrong try, works.
        Document later = locked.document;
        EXPECT_EQ(later.authenticate(QStringLiteral("wrong")), PasswordKind::None);
        EXPECT_TRUE(later.needsPassword());
        EXPECT_EQ(later.authenticate(QStringLiteral("user")), PasswordKind::User);
        EXPECT_FALSE(later.needsPassword());
        EXPECT_TRUE(pageContent(later).readDecoded().contains("Page 1"));
    }
}

TEST(DocumentSecurity, StoredAndSpecialPasswords)
{
    // Files written by qpdf: AES-128 (revision 4) and the deprecated revision 5.
    const QByteArray aes = dataFile("encrypted_aes128.pdf");
    EXPECT_EQ(Document::openMemory(aes, QStringLiteral("Secret")).status, Status::WrongPassword);
    OpenResult r = Document::openMemory(aes, QStringLiteral("secret"));
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_TRUE(pageContent(r.document).readDecoded().contains("One"));
    const QByteArray r5 = dataFile("encrypted_r5.pdf");
    EXPECT_EQ(Document::openMemory(r5, QStringLiteral("owner")).document.authenticatedAs(),
        PasswordKind::Owner);
    EXPECT_EQ(Document::openMemory(r5, QStringLiteral("user")).document.authenticatedAs(),
        PasswordKind::User);
    EXPECT_EQ(Document::openMemory(r5, QStringLiteral("x")).status, Status::WrongPassword);

    // An empty user password opens without asking; the owner password still raises the rights.
    const QByteArray open = encrypted(Encryption::Aes128, QString(), QStringLiteral("boss"), 0);
    OpenResult o = Document::openMemory(open);
    ASSERT_EQ(o.status, Status::Ok);
    EXPECT_EQ(o.document.authenticatedAs(), PasswordKind::User);
    EXPECT_FALSE(o.document.hasPermission(Permission::Print));
    EXPECT_EQ(o.document.authenticate(QStringLiteral("boss")), PasswordKind::Owner);
    EXPECT_TRUE(o.document.hasPermission(Permission::Print));

    // Non-ASCII passwords: PDFDocEncoding up to revision 4, UTF-8 for revision 6.
    for (Encryption e : {Encryption::Rc4_128, Encryption::Aes256}) {
        const QString pw = QStringLiteral("p\u00e4ss\u20ac");
        const QByteArray bytes = encrypted(e, pw, QStringLiteral("o"), 0xFFFFFFFF);
        EXPECT_EQ(Document::openMemory(bytes, pw).status, Status::Ok);
        EXPECT_EQ(
            Document::openMemory(bytes, QStringLiteral("pass")).status, Status::WrongPassword);
    }
}

TEST(DocumentOpen, HostileStructuresGiveErrorsNotHangs)
{
    MiniPdf cyclic;
    cyclic.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    cyclic.add("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>");
    MiniPdf selfRef;
    selfRef.setObject(1, "<< /Type /Catalog /Pages 1 0 R >>");
    for (const QByteArray& bytes : {cyclic.bytes(), selfRef.bytes()}) {
        OpenResult r = Document::openMemory(bytes);
        if (!r.ok())
            continue;
        try {
            const int n = r.document.pageCount();
            EXPECT_GE(n, 0);
        } catch (const PdfError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(DocumentOpen, PageCountIsWhatTheTreeHolds)
{
    // /Count values that do not describe the tree: the tree's pages count.
    for (const char* count : {"-1", "2147483647", "99999"}) {
        SCOPED_TRACE(count);
        MiniPdf pdf = MiniPdf::withPages(3);
        pdf.setObject(
            2, "<< /Type /Pages /Kids [5 0 R 7 0 R 9 0 R] /Count " + std::string(count) + " >>");
        OpenResult r = Document::openMemory(pdf.bytes());
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(r.document.pageCount(), 3);
        // Every page the count admits can be read.
        EXPECT_TRUE(TextPage::load(r.document, 2).text().contains(QLatin1String("Page 3")));
    }
    // A subtree met twice counts once; a node without kids holds nothing.
    MiniPdf shared = MiniPdf::withPages(2);
    shared.add("<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 >>");
    shared.add("<< /Type /Pages /Parent 2 0 R >>");
    shared.setObject(2, "<< /Type /Pages /Kids [8 0 R 8 0 R 9 0 R] /Count -5 >>");
    EXPECT_EQ(Document::openMemory(shared.bytes()).document.pageCount(), 2);
}

TEST(DocumentThreads, IsOpenWhileAnotherThreadCloses)
{
    const QByteArray bytes = MiniPdf::withPages(1).bytes();
    for (int round = 0; round < 20; ++round) {
        Document d = Document::openMemory(bytes).document;
        std::atomic<bool> stop {false};
        std::thread reader([&] {
            while (!stop)
                if (!d.isOpen())
                    break;
        });
        d.close();
        stop = true;
        reader.join();
        EXPECT_FALSE(d.isOpen());
    }
}

TEST(DocumentThreads, OpenAndDecryptInParallel)
{
    const QByteArray bytes =
        encrypted(Encryption::Aes256, QStringLiteral("u"), QStringLiteral("o"), 0xFFFFFFFF);
    std::atomic<int> good {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                OpenResult r = Document::openMemory(bytes, QStringLiteral("u"));
                if (r.ok() && pageContent(r.document).readDecoded().contains("Page 1"))
                    ++good;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 20);
}
