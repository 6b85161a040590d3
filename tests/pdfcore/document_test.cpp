/*
 * Runs the document handle through opening, repair, saving, closing and password checks, with
 * small PDFs that are mostly built in memory. A test typically makes bytes with MiniPdf, opens
 * them, and judges the result by its status, its page count and the text of a decoded stream. Two
 * helpers give encrypted input: one saves through the library itself, the other runs the qpdf
 * program, so that files from a foreign writer are read too. Handles to one document share its
 * state, so a close or an unlock through one handle shows in the others. Tests that call qpdf or
 * LibreOffice depend on those programs being installed.
 */
#include "pdfcore/document.h"
#include "pdfcore/textpage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "office.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "pdfcore/security.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::dataFile;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;

namespace {

// Builds a two-page file and saves it with the given security. The save throws PdfError with
// InvalidArgument when the method cannot hold a password, and that error passes through to the
// caller.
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

// Walks from the catalog to the first kid of the page tree, so it suits the flat trees made here,
// where that kid is a page and not a further Pages node. Decoding this stream shows that the key
// is right, not just that the password was accepted.
Object pageContent(const Document& d)
{
    return catalog(d).getPath("Pages/Kids/0/Contents");
}

// The two-page file encrypted by qpdf: `bits` is 40, 128 or 256, `args` what follows them.
QByteArray qpdfEncrypted(
    const QString& user, const QString& owner, const QString& bits, const QStringList& args = {})
{
    // The folder and both files in it vanish when the function returns, so the result has to be
    // read into memory before that.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(MiniPdf::withPages(2).bytes());
    // Closing flushes the bytes to disk; qpdf opens the file by name from another process and
    // would otherwise find it short or empty.
    f.close();
    QProcess p;
    // The order of arguments is fixed by qpdf: user password, owner password, key length, options
    // for that length, then "--" to end the encryption part, then input and output. Newer versions
    // refuse to write RC4 unless weak crypto is allowed explicitly.
    p.start(QStringLiteral("qpdf"),
        QStringList {
            QStringLiteral("--allow-weak-crypto"), QStringLiteral("--encrypt"), user, owner, bits}
            << args << QStringLiteral("--") << in << out);
    p.waitForFinished(60000);
    QFile r(out);
    // The exit code is not looked at: when qpdf is absent or writes nothing, the output file does
    // not exist and the caller gets an empty array.
    if (!r.open(QIODevice::ReadOnly))
        return {};
    return r.readAll();
}

}  // namespace

// Failures must be told apart by status: bytes that hold no usable document are damaged, a sound
// file with a security handler of another kind is unsupported, and a path that cannot be read is a
// file error.
TEST(DocumentOpen, ClassifiesFailures)
{
    const QByteArray good = MiniPdf::withPages(3).bytes();
    MiniPdf pubsec = MiniPdf::withPages(1);
    // The dictionary is added first because the trailer refers to it by the object number that add
    // returns.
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
        // For these inputs an open document and the status Ok go together. A file that waits for
        // its password is different: its result carries a handle that can be unlocked later.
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
    // The messages were cleared just before the last open, so what is found here can only come
    // from that one and not from the failures above.
    EXPECT_FALSE(Context::takeMessages().isEmpty());
}

// Three kinds of damage are made from one good file and must give back its three pages: the table
// cut off, one entry wrong, and the pointer to the table wrong. Loops of updates and a wrong
// stream length follow.
TEST(DocumentOpen, RepairsDamagedFiles)
{
    const QByteArray good = MiniPdf::withPages(3).bytes();
    QByteArray brokenXref = good;
    const qsizetype x = brokenXref.indexOf("xref\n0 ");
    // Offset 30 is the header plus one entry: "xref\n0 10\n" takes 10 bytes, as the count has two
    // digits with three pages, and the free entry of object 0 takes 20. A file with fewer than ten
    // entries would need 29. Ten digits replace ten, so nothing after them moves.
    brokenXref.replace(x + 30, 10, "9999999999");  // first in-use entry points nowhere
    QByteArray badStartxref = good;
    // Skips the 10 bytes of "startxref\n" and overwrites the first three digits of the number in
    // place, so the file keeps its length and just the pointer is wrong.
    badStartxref.replace(badStartxref.lastIndexOf("startxref\n") + 10, 3, "123");
    MiniPdf badLength = MiniPdf::withPages(1);
    // The stream says 5 bytes but holds 28, so a reader that trusts the number would return
    // "hello".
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
        // Checks that the pages were found by a repair and not by luck; the untouched file at the
        // end of the test must report the opposite.
        EXPECT_TRUE(r.document.wasRepaired());
    }
    // An update whose /Prev names a section read already: the loop is cut and the file opens
    // with its pages, the sections left unread found again by a repair. /Prev is written in
    // ten digits, so that it can be pointed elsewhere in place.
    auto update = [](const QByteArray& pdf, bool toItself) {
        // The 10 is the length of "startxref\n", so this is the position of the digits that give
        // the offset of the newest existing section.
        const qsizetype start = pdf.lastIndexOf("startxref\n") + 10;
        const QByteArray body = "90 0 obj\n<< /Note (update) >>\nendobj\n";
        // The new object starts where the old file ends, and the new table follows that object.
        // With a file of 1000 bytes and a body of 37, the table would be at 1037 and the entry for
        // object 90 would say 0000001000.
        const qsizetype xref = pdf.size() + body.size();
        const QByteArray prev = toItself ? QByteArray::number(xref) : pdf.mid(start).split('\n')[0];
        // A cross-reference entry must be exactly 20 bytes: ten digits of offset, a space, five of
        // generation, a space, the letter, and a two-byte line end, here a space and a newline.
        // /Size is one more than the highest object number, so 91 for object 90.
        return pdf + body + "xref\n90 1\n" +
            QByteArray::number(pdf.size()).rightJustified(10, '0') +
            " 00000 n \ntrailer\n<< /Size 91 /Root 1 0 R /Prev " + prev.rightJustified(10, '0') +
            " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    };
    // The latest names the one before, which names the latest again.
    const QByteArray once = update(good, false);
    // Now there are three sections: the original, the first update and the second, whose /Prev
    // rightly names the first. Only the /Prev of the first is still to be bent forward.
    QByteArray around = update(once, false);
    const QByteArray latest = QByteArray::number(around.lastIndexOf("xref\n90 1"));
    // The second update is appended, so positions found in the shorter file hold in the longer one
    // too. The search starts at the first update's table and the 6 skips "/Prev ", which leaves
    // the first of the ten digits.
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
        // Object 90 exists in the updates only, so reading its note proves that they were taken in
        // and that the reader did not fall back to the original file alone.
        EXPECT_EQ(objectByNumber(r.document, 90).get("Note").toBytes(), QByteArray("update"));
    }
    Document d = Document::openMemory(badLength.bytes()).document;
    ASSERT_TRUE(d.isOpen());
    // The stream must run to its endstream keyword, past the five bytes its dictionary claims.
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
    // Without encryption nothing is restricted: all 32 bits are set and the opener counts as the
    // owner, though no password was given.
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
        // A line is about 45 bytes, so 60 lines make some 2,700 and the 90 pages about 240,000 in
        // all, well above the 196,608 that the size check below asks for. Fewer pages or lines
        // could drop under it.
        for (int line = 0; line < 60; ++line)
            text += "BT /F1 9 Tf 10 " + std::to_string(line) + " Td (page " + std::to_string(i) +
                " line " + std::to_string(line) + ") Tj ET\n";
        // The stream goes in before its page, since the page names it by number. The text holds
        // the page and line number, so bytes taken from a wrong place in the file would not
        // compare equal.
        const int content = big.addStream(text);
        const int page = big.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
            std::to_string(content) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    // Object 2 is the page tree that the pages already name as their parent. It can be filled in
    // only now, when the numbers of all the kids are known.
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
        // One path serves each case in turn. The handles of a turn are local to the loop body, so
        // the earlier document is closed before its file is written over.
        const QString path = dir.filePath(QStringLiteral("f.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const OpenResult file = Document::open(path);
        const OpenResult memory = Document::openMemory(c.bytes);
        ASSERT_TRUE(file.ok()) << file.message.toStdString();
        ASSERT_TRUE(memory.ok());
        // A cut file has to be scanned from start to end, and this makes sure the case really took
        // that way through the file and the other two did not.
        EXPECT_EQ(file.document.wasRepaired(), c.repaired);
        ASSERT_EQ(file.document.pageCount(), memory.document.pageCount());
        // Backwards, then forwards: seeks land before and after what was read last.
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < file.document.pageCount(); ++k) {
                // With 90 pages the first pass reads 89 down to 0 and the second 0 up to 89.
                const int i = pass == 0 ? file.document.pageCount() - 1 - k : k;
                EXPECT_EQ(pageDictionary(file.document, i).get("Contents").readDecoded(),
                    pageDictionary(memory.document, i).get("Contents").readDecoded())
                    << "page " << i;
            }
    }
}

// A document without pages is still a valid file: it has a page tree with an empty array of kids,
// and it must come back from a save with zero pages instead of being taken for damaged.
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

// A copied handle is the same document and not a second one, and objects fetched from it do not
// keep it alive. After a close, calls on either must raise DocumentClosed and must not touch freed
// data.
TEST(DocumentHandle, SharedAndClosable)
{
    Document a = Document::openMemory(MiniPdf::withPages(1).bytes()).document;
    Document b = a;
    // Fetched before the close on purpose, so that the object outlives its document.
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
    // Writing, appending and converting are tried besides reading, as each is a separate way into
    // the closed document. The lambdas hold the page by reference and run within its lifetime.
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
        // Keeps an object but no handle; the document ends with c at the closing brace.
        kept = catalog(c);
    }
    EXPECT_FALSE(kept.isValid());
    EXPECT_THROW(kept.get("Pages"), PdfError);
}

// Each algorithm: locked without a password, wrong password refused, user and owner told apart,
// permissions read, and qpdf agrees the file is sound.
TEST(DocumentSecurity, PasswordsAndPermissions)
{
    // Form filling is allowed without annotating so that the revisions give different answers. The
    // two bits are 0x104; a file of revision 2 reads them as 0x804, printing and high-quality
    // printing, while the later ones return 0x104.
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
        // The handle must exist even though the file is locked, because it is the one unlocked
        // further down without opening the bytes again.
        ASSERT_FALSE(locked.document.isNull());
        EXPECT_TRUE(locked.document.needsPassword());
        // The content of a locked file is out of reach, so asking for pages is an error and not a
        // count of zero.
        EXPECT_THROW(locked.document.pageCount(), PdfError);

        EXPECT_EQ(
            Document::openMemory(bytes, QStringLiteral("nope")).status, Status::WrongPassword);

        OpenResult user = Document::openMemory(bytes, QStringLiteral("user"));
        ASSERT_EQ(user.status, Status::Ok);
        EXPECT_EQ(user.document.authenticatedAs(), PasswordKind::User);
        // Revision 2 has no bits 9-12 of its own: form filling follows annotating (denied),
        // high-quality printing follows printing.
        EXPECT_EQ(user.document.permissionBits() & 0xF3C,
            alg == Encryption::Rc4_40 ? static_cast<uint32_t>(Permission::Print) |
                    static_cast<uint32_t>(Permission::PrintHighQuality)
                                      : perms);
        EXPECT_TRUE(user.document.hasPermission(Permission::Print));
        EXPECT_FALSE(user.document.hasPermission(Permission::Copy));
        EXPECT_EQ(user.document.pageCount(), 2);
        // A wrong try after a good one changes nothing.
        EXPECT_EQ(user.document.authenticate(QStringLiteral("bad")), PasswordKind::None);
        EXPECT_EQ(user.document.checkPassword(QStringLiteral("owner")), PasswordKind::Owner);
        EXPECT_EQ(user.document.checkPassword(QStringLiteral("user")), PasswordKind::User);
        const Object content = pageContent(user.document);
        // An accepted password is not enough: the page text must also decrypt to what was written.
        EXPECT_TRUE(content.readDecoded().contains("Page 1"));

        OpenResult owner = Document::openMemory(bytes, QStringLiteral("owner"));
        ASSERT_EQ(owner.status, Status::Ok);
        EXPECT_EQ(owner.document.authenticatedAs(), PasswordKind::Owner);
        EXPECT_TRUE(owner.document.hasPermission(Permission::Copy));

        // Unlocking later, after a wrong try, works.
        Document later = locked.document;
        EXPECT_EQ(later.authenticate(QStringLiteral("wrong")), PasswordKind::None);
        // A failed try neither unlocks the handle nor spoils it; the right password is given to
        // the same handle next.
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
    // Differs from the right password by one capital letter, so comparison must respect case.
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
    // The document is open already as the user, and authenticating again on the same handle lifts
    // it to owner. Printing, denied two lines above by permission bits of 0, is allowed
    // afterwards.
    EXPECT_EQ(o.document.authenticate(QStringLiteral("boss")), PasswordKind::Owner);
    EXPECT_TRUE(o.document.hasPermission(Permission::Print));

    // Non-ASCII passwords: PDFDocEncoding up to revision 4, UTF-8 for revision 6.
    for (Encryption e : {Encryption::Rc4_128, Encryption::Aes256}) {
        // Both the a with dots and the euro sign exist in PDFDocEncoding, so the same password
        // suits RC4 and AES-256. Plain "pass" must fail: it would match only if accents were
        // folded and unknown characters dropped.
        const QString pw = QStringLiteral("p\u00e4ss\u20ac");
        const QByteArray bytes = encrypted(e, pw, QStringLiteral("o"), 0xFFFFFFFF);
        EXPECT_EQ(Document::openMemory(bytes, pw).status, Status::Ok);
        EXPECT_EQ(
            Document::openMemory(bytes, QStringLiteral("pass")).status, Status::WrongPassword);
    }
}

// Passwords in other scripts, in files qpdf protected with every method: the user and owner
// password open as such, whatever form each method stores them in; a wrong one is refused.
TEST(DocumentSecurity, NonLatinPasswordsOfEveryRevision)
{
    struct Case {
        const char* name;
        QString bits;
        QStringList args;
        int revision;
    };
    // A key of 128 bits is used by two methods, so the AES option decides between them; 40 and 256
    // need no such option.
    const Case cases[] = {{"RC4-40", QStringLiteral("40"), {}, 2},
        {"RC4-128", QStringLiteral("128"), {QStringLiteral("--use-aes=n")}, 3},
        {"AES-128", QStringLiteral("128"), {QStringLiteral("--use-aes=y")}, 4},
        {"AES-256", QStringLiteral("256"), {}, 6}};
    const std::pair<QString, QString> passwords[] = {
        {QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c"),
            QStringLiteral("\u0432\u043b\u0430\u0434\u0435\u043b\u0435\u0446")},
        {QStringLiteral("\u5bc6\u7801\u5bc6\u7801"), QStringLiteral("\u00d6wner\u5bc6\u7801")},
        {QStringLiteral("\u00e4\u00df\u20ac"), QStringLiteral("\u00d6wner")}};
    for (const Case& c : cases) {
        for (const auto& [user, owner] : passwords) {
            SCOPED_TRACE(std::string(c.name) + " " + user.toStdString());
            const QByteArray bytes = qpdfEncrypted(user, owner, c.bits, c.args);
            ASSERT_FALSE(bytes.isEmpty());
            EXPECT_EQ(Document::openMemory(bytes).status, Status::NeedsPassword);
            EXPECT_EQ(
                Document::openMemory(bytes, QStringLiteral("wrong")).status, Status::WrongPassword);
            // The same number of other characters of the same script is no key.
            EXPECT_EQ(Document::openMemory(bytes, QString(user.size(), QChar(0x0436))).status,
                Status::WrongPassword);
            OpenResult u = Document::openMemory(bytes, user);
            ASSERT_EQ(u.status, Status::Ok);
            EXPECT_EQ(u.document.authenticatedAs(), PasswordKind::User);
            EXPECT_TRUE(pageContent(u.document).readDecoded().contains("Page 1"));
            // The handle was opened with the user password, yet it can still recognise the
            // owner's.
            EXPECT_EQ(u.document.checkPassword(owner), PasswordKind::Owner);
            OpenResult o = Document::openMemory(bytes, owner);
            ASSERT_EQ(o.status, Status::Ok);
            EXPECT_EQ(o.document.authenticatedAs(), PasswordKind::Owner);
            EXPECT_TRUE(pageContent(o.document).readDecoded().contains("Page 1"));
            // Unlocking a locked handle takes the same path.
            Document later = Document::openMemory(bytes).document;
            EXPECT_EQ(later.authenticate(QStringLiteral("x")), PasswordKind::None);
            EXPECT_EQ(later.authenticate(user), PasswordKind::User);
            EXPECT_TRUE(pageContent(later).readDecoded().contains("Page 1"));
            // Saved again keeping the security, it still opens with the same passwords.
            const QByteArray again = saveToMemory(u.document, SaveOptions {});
            // The save was given no password, so what is needed to open the new file has to be
            // carried over from the one that was read. The wrong password is tried too, since a
            // file saved without security would open with anything.
            EXPECT_EQ(Document::openMemory(again, user).status, Status::Ok);
            EXPECT_EQ(
                Document::openMemory(again, QStringLiteral("wrong")).status, Status::WrongPassword);
        }
    }
}

// New security: RC4 and AES-128 refuse a password PDFDocEncoding cannot hold rather than
// dropping characters; AES-256 stores it SASLprep'd, and a file whose writer stored it as
// typed still opens.
TEST(DocumentSecurity, PasswordsAreStoredAsEachMethodNeeds)
{
    const QString cyrillic = QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c");
    const QString mixed = QStringLiteral("\u00d6wner\u5bc6\u7801");
    for (Encryption e : {Encryption::Rc4_40, Encryption::Rc4_128, Encryption::Aes128}) {
        EXPECT_FALSE(passwordFits(e, cyrillic));
        EXPECT_FALSE(passwordFits(e, mixed));
        EXPECT_TRUE(passwordFits(e, QStringLiteral("\u00d6wner\u20ac")));
        try {
            // Saving has to fail here. The failure is recorded without leaving the test, so the
            // remaining methods are still tried.
            encrypted(e, cyrillic, mixed, 0xFFFFFFFF);
            ADD_FAILURE() << "a password the method cannot hold was written";
        } catch (const PdfError& err) {
            EXPECT_EQ(err.code(), Status::InvalidArgument);
        }
    }
    EXPECT_TRUE(passwordFits(Encryption::Aes256, mixed));
    const QByteArray aes = encrypted(Encryption::Aes256, cyrillic, mixed, 0);
    EXPECT_EQ(Document::openMemory(aes).status, Status::NeedsPassword);
    // This is the owner password with its last two characters left out, which is what would open
    // the file if characters were silently dropped.
    EXPECT_EQ(
        Document::openMemory(aes, QStringLiteral("\u00d6wner")).status, Status::WrongPassword);
    EXPECT_EQ(Document::openMemory(aes, mixed).document.authenticatedAs(), PasswordKind::Owner);
    EXPECT_EQ(Document::openMemory(aes, cyrillic).document.authenticatedAs(), PasswordKind::User);
    EXPECT_TRUE(qpdfCheck(aes, cyrillic).ok);
    // Without a password qpdf must not get in, which shows that the success above came from the
    // password and not from a file left open.
    EXPECT_FALSE(qpdfCheck(aes, QString()).ok);

    // SASLprep: a no-break space is a space, a ligature its letters, a soft hyphen nothing.
    const QByteArray prepped =
        encrypted(Encryption::Aes256, QStringLiteral("a\u00a0\ufb01\u00adx"), QString(), 0);
    // Traced through the rules: "a" stays, the no-break space becomes a space, the ligature
    // becomes "fi", the soft hyphen goes and "x" stays, which gives "a fix".
    EXPECT_EQ(Document::openMemory(prepped, QStringLiteral("a fix")).status, Status::Ok);
    EXPECT_TRUE(qpdfCheck(prepped, QStringLiteral("a fix")).ok);
    // qpdf stores the bytes as given: a decomposed password is tried as typed too.
    const QString decomposed = QStringLiteral("e\u0301t\u00e9");
    // The first letter is typed as "e" with a combining accent. As typed the password is 6 bytes
    // of UTF-8, but normalised it is 5, since that letter becomes a single character. The two give
    // different keys, so the normalised form alone would not open this file.
    const QByteArray asTyped =
        qpdfEncrypted(decomposed, QStringLiteral("o"), QStringLiteral("256"));
    EXPECT_EQ(Document::openMemory(asTyped, decomposed).status, Status::Ok);
}

// Permissions as the file's revision reads them, each restriction of qpdf in turn: before
// revision 3, bits 9-12 follow bits 3-6 and grant nothing of their own.
TEST(DocumentSecurity, PermissionsAreReadByRevision)
{
    using P = Permission;
    // Bits 3 to 6 and 9 to 12, counted from 1: the ones that carry a permission. The others are
    // reserved and are masked off before comparing.
    const uint32_t all = 0xF3C;
    const auto bit = [](P p) { return static_cast<uint32_t>(p); };
    struct Case {
        const char* name;
        QString bits;
        QStringList args;
        uint32_t denied;  // what the restriction takes away
    };
    const QString aesN = QStringLiteral("--use-aes=n"), aesY = QStringLiteral("--use-aes=y");
    // In revision 2 each restriction takes away a pair, the bit itself and the later bit that
    // follows it, such as modifying together with assembling.
    std::vector<Case> cases = {
        {"R2 none", QStringLiteral("40"), {}, 0},
        {"R2 modify", QStringLiteral("40"), {QStringLiteral("--modify=n")},
            bit(P::Modify) | bit(P::Assemble)},
        {"R2 annotate", QStringLiteral("40"), {QStringLiteral("--annotate=n")},
            bit(P::Annotate) | bit(P::FillForms)},
        {"R2 print", QStringLiteral("40"), {QStringLiteral("--print=n")},
            bit(P::Print) | bit(P::PrintHighQuality)},
        {"R2 extract", QStringLiteral("40"), {QStringLiteral("--extract=n")},
            bit(P::Copy) | bit(P::Accessibility)},
    };
    // The first string is the key length and the rest are options for it; the loop below splits
    // them that way. Three methods with seven restrictions add 21 cases to the five of revision 2.
    const std::pair<const char*, QStringList> methods[] = {{"R3", {QStringLiteral("128"), aesN}},
        {"R4", {QStringLiteral("128"), aesY}}, {"R6", {QStringLiteral("256")}}};
    const std::pair<QString, uint32_t> restrictions[] = {
        {QStringLiteral("--assemble=n"), bit(P::Assemble)},
        {QStringLiteral("--annotate=n"), bit(P::Annotate)},
        {QStringLiteral("--form=n"), bit(P::FillForms)},
        {QStringLiteral("--modify-other=n"), bit(P::Modify)},
        {QStringLiteral("--extract=n"), bit(P::Copy)},
        {QStringLiteral("--print=low"), bit(P::PrintHighQuality)},
        {QStringLiteral("--print=none"), bit(P::Print) | bit(P::PrintHighQuality)}};
    for (const auto& [name, m] : methods)
        for (const auto& [flag, denied] : restrictions) {
            QStringList args = m.mid(1);
            args << flag;
            cases.push_back({name, m.front(), args, denied});
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args.join(QLatin1Char(' ')).toStdString());
        const QByteArray bytes =
            qpdfEncrypted(QStringLiteral("u"), QStringLiteral("o"), c.bits, c.args);
        ASSERT_FALSE(bytes.isEmpty());
        OpenResult u = Document::openMemory(bytes, QStringLiteral("u"));
        ASSERT_EQ(u.status, Status::Ok);
        // Compares all the permissions at once, so one denied by mistake shows as well as one left
        // granted. For "R2 modify" 0xF3C loses 0x8 and 0x400 and 0xB34 is left.
        EXPECT_EQ(u.document.permissionBits() & all, all & ~c.denied);
        // Asks the same through the single-permission call. Accessibility is not in this list;
        // only the mask above covers it.
        for (P p : {P::Print, P::Modify, P::Copy, P::Annotate, P::FillForms, P::Assemble,
                 P::PrintHighQuality})
            EXPECT_EQ(u.document.hasPermission(p), (c.denied & bit(p)) == 0) << bit(p);
        // The owner password grants everything.
        EXPECT_TRUE(
            Document::openMemory(bytes, QStringLiteral("o")).document.hasPermission(P::Assemble));
    }
    // The value lacks 0x8, modifying, but has 0x400, assembling, set. Under revision 2 the second
    // follows the first and is cleared, so 0xF34 turns into 0xB34. Revision 3 takes the bits as
    // they stand.
    EXPECT_EQ(permissionsByRevision(2, 0xFFFFFFF4u) & all, 0xB34u);  // qpdf --modify=n: P -12
    EXPECT_EQ(permissionsByRevision(3, 0xFFFFFFF4u), 0xFFFFFFF4u);
}

// A LibreOffice RC4 export with a Cyrillic open password: LibreOffice stores a '?' for each
// character Windows-1252 lacks; the typed password opens it, a wrong one is refused.
TEST(DocumentSecurity, OfficeExportWithCyrillicPasswordOpens)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("note.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442\n").toUtf8());
    f.close();
    const QString pw = QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c");
    QString error;
    const QString pdf = qx::test::officeConvert(text, dir.path(),
        QStringLiteral("pdf:writer_pdf_Export:{\"EncryptFile\":{\"type\":\"boolean\","
                       "\"value\":\"true\"},\"DocumentOpenPassword\":{\"type\":\"string\","
                       "\"value\":\"%1\"}}")
            .arg(pw),
        {}, &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    OpenResult locked = Document::open(pdf);
    EXPECT_EQ(locked.status, Status::NeedsPassword);
    // The Latin spelling of the same word must not open the file, even though the stored form has
    // lost the Cyrillic letters.
    EXPECT_EQ(Document::open(pdf, QStringLiteral("parol")).status, Status::WrongPassword);
    OpenResult r = Document::open(pdf, pw);
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_GE(r.document.pageCount(), 1);
    // The handle locked at the start is unlocked in place. The export was given one password only,
    // and it counts as the owner's.
    EXPECT_EQ(locked.document.authenticate(pw), PasswordKind::Owner);
    EXPECT_GE(locked.document.pageCount(), 1);
}

TEST(DocumentOpen, HostileStructuresGiveErrorsNotHangs)
{
    MiniPdf cyclic;
    // A new MiniPdf has objects 1 and 2, so the node added next becomes 3. The two name each other
    // as kids, and a walk without a record of visited nodes would never end. The second file does
    // the same with a catalog that is its own page tree.
    cyclic.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    cyclic.add("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>");
    MiniPdf selfRef;
    selfRef.setObject(1, "<< /Type /Catalog /Pages 1 0 R >>");
    for (const QByteArray& bytes : {cyclic.bytes(), selfRef.bytes()}) {
        OpenResult r = Document::openMemory(bytes);
        // Refusing the file is a good outcome, and so are a count or a PdfError later on. What the
        // test rules out is a hang, a crash or an error without a message.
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
        // Objects 5, 7 and 9 are the pages that withPages(3) made; only the count is changed, to a
        // negative one, the largest int and one that is merely too high.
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
    // The two nodes just added are 8 and 9, as withPages(2) ends at 7. Node 8 gives two pages the
    // first time and none the second, and 9 has no kids, so the answer is 2 and not 4 or -5.
    shared.setObject(2, "<< /Type /Pages /Kids [8 0 R 8 0 R 9 0 R] /Count -5 >>");
    EXPECT_EQ(Document::openMemory(shared.bytes()).document.pageCount(), 2);
}

TEST(DocumentThreads, IsOpenWhileAnotherThreadCloses)
{
    const QByteArray bytes = MiniPdf::withPages(1).bytes();
    for (int round = 0; round < 20; ++round) {
        Document d = Document::openMemory(bytes).document;
        std::atomic<bool> stop {false};
        // The reader asks again and again while this thread closes the document, over 20 rounds,
        // to give the two calls a chance to overlap. It ends when it sees the close or the stop
        // flag, whichever comes first.
        std::thread reader([&] {
            while (!stop)
                if (!d.isOpen())
                    break;
        });
        d.close();
        stop = true;
        // The thread uses d and stop by reference, so it must be finished before they go out of
        // scope; destroying a thread that was not joined would also end the program.
        reader.join();
        EXPECT_FALSE(d.isOpen());
    }
}

TEST(DocumentThreads, OpenAndDecryptInParallel)
{
    // The bytes are made once and only read by the threads; each thread opens documents of its own
    // from them, so no handle is shared.
    const QByteArray bytes =
        encrypted(Encryption::Aes256, QStringLiteral("u"), QStringLiteral("o"), 0xFFFFFFFF);
    std::atomic<int> good {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                OpenResult r = Document::openMemory(bytes, QStringLiteral("u"));
                // Counts a turn only if the page also decrypts, so keys or buffers mixed up
                // between threads would lower the total.
                if (r.ok() && pageContent(r.document).readDecoded().contains("Page 1"))
                    ++good;
            }
        });
    for (auto& t : threads)
        t.join();
    // Four threads with five turns each. The sum is read after all have been joined, when it can
    // no longer change.
    EXPECT_EQ(good, 20);
}
