// Security that leaves the metadata stream in the clear (/EncryptMetadata false): the XMP packet
// reads as it is stored, and every later save keeps it whole and in the clear, whoever made the
// file.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "pdfcore/metadata.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "pdfcore/security.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;
using qx::pdfcore::test::qpdfRun;

namespace {

// Equal markers give equal packets, so a test can rebuild the expected text and compare it whole.
// The marker goes into the XML unescaped and must therefore be plain text without markup
// characters.
QByteArray packet(const QByteArray& marker)
{
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:description>" +
        marker + "</dc:description></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Three pages and an XMP packet stored uncompressed, as the catalog's /Metadata.
QByteArray plainFile(const QByteArray& marker)
{
    // Three pages, because expectHolds checks the page count and reads the text of the third one.
    MiniPdf pdf = MiniPdf::withPages(3);
    const QByteArray xmp = packet(marker);
    const int metadata = pdf.addStream(
        std::string(xmp.constData(), size_t(xmp.size())), "/Type /Metadata /Subtype /XML");
    // The catalog is object 1. It is written again because the number of the metadata stream is
    // known only after the stream has been added.
    pdf.setObject(
        1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + std::to_string(metadata) + " 0 R >>");
    return pdf.bytes();
}

// Needs the qpdf program on the path. An empty array stands for a failure at any step, which the
// tests catch by asserting that the source is not empty.
QByteArray encryptedByQpdf(const QByteArray& plain, Encryption cipher, bool clear)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(plain) != plain.size())
        return {};
    // Closed before qpdf starts, so that buffered bytes are on disk when the other process reads
    // the file.
    f.close();
    // A key length of 128 covers both RC4 and AES-128, so --use-aes has to tell them apart below;
    // 256 is AES in any case and takes no such option. The weak-crypto switch is there for RC4,
    // which qpdf may otherwise refuse to write.
    QStringList args {QStringLiteral("--allow-weak-crypto"), QStringLiteral("--encrypt"),
        QStringLiteral("u"), QStringLiteral("o"),
        cipher == Encryption::Aes256 ? QStringLiteral("256") : QStringLiteral("128")};
    if (cipher != Encryption::Aes256)
        args << (cipher == Encryption::Aes128 ? QStringLiteral("--use-aes=y")
                                              : QStringLiteral("--use-aes=n"));
    if (clear)
        args << QStringLiteral("--cleartext-metadata");
    // The bare -- closes the encryption options; what follows are the input and output files.
    args << QStringLiteral("--") << in << out;
    if (QProcess::execute(QStringLiteral("qpdf"), args) != 0)
        return {};
    QFile r(out);
    return r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray();
}

// The counterpart of encryptedByQpdf, with the same passwords "u" and "o", so the tests can open
// either result without knowing who made it. It too returns an empty array if the file does not
// open.
QByteArray encryptedByUs(const QByteArray& plain, Encryption cipher, bool clear)
{
    OpenResult r = Document::openMemory(plain);
    if (!r.ok())
        return {};
    PendingSecurity s;
    s.encryption = cipher;
    s.userPassword = QStringLiteral("u");
    s.ownerPassword = QStringLiteral("o");
    // The flags are opposites: "clear" means the metadata is left out of the encryption.
    s.encryptMetadata = !clear;
    // This only records the wanted security on the document; the save that follows writes it into
    // the bytes.
    setPendingSecurity(r.document, s);
    return saveToMemory(r.document);
}

// What qpdf reads of a file opened with the user password: the Encrypt dictionary, the
// decoded metadata stream `num` and the security summary.
struct QpdfView {
    QString encrypt;
    QString metadata;
    QString security;
};

// The number must be that of the metadata stream in these very bytes. The function asserts
// nothing: it gathers qpdf's output, and expectHolds judges it.
QpdfView qpdfView(const QByteArray& pdf, int num)
{
    QpdfView v;
    const QString u = QStringLiteral("u");
    // The trailer either refers to the dictionary, as in "/Encrypt 12 0 R", and object 12 is then
    // shown, or holds it directly, and the trailer text itself is what gets searched.
    const QString trailer = qpdfRun(pdf, {QStringLiteral("--show-object=trailer")}, u).output;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("/Encrypt (\\d+) 0 R")).match(trailer);
    // MuPDF writes the dictionary of new security into the trailer.
    v.encrypt = m.hasMatch()
        ? qpdfRun(pdf, {QStringLiteral("--show-object=") + m.captured(1)}, u).output
        : trailer;
    v.metadata = qpdfRun(pdf,
        {QStringLiteral("--show-object=%1").arg(num), QStringLiteral("--filtered-stream-data")}, u)
                     .output;
    v.security = qpdfRun(pdf, {QStringLiteral("--show-encryption")}, u).output;
    return v;
}

// Words of qpdf's --show-encryption output, matched literally. Whatever is not RC4 or AES-128 ends
// up as AESv3, so this must not be asked for None; expectHolds returns before it gets that far.
const char* methodOf(Encryption cipher)
{
    return cipher == Encryption::Rc4_128 ? "stream encryption method: RC4"
        : cipher == Encryption::Aes128   ? "stream encryption method: AESv2"
                                         : "stream encryption method: AESv3";
}

// A file and what it must hold: the packet with `marker`, in the clear or not, `cipher` kept
// (None: no security).
void expectHolds(const QByteArray& pdf, Encryption cipher, bool clear, const QByteArray& marker)
{
    const bool encrypted = cipher != Encryption::None;
    // A file without security is opened with an empty password.
    const QString u = encrypted ? QStringLiteral("u") : QString();
    const auto check = qpdfCheck(pdf, u);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    // Searches the raw bytes of the file. This works as a test for clear text because the packet
    // is stored uncompressed; if a save compressed it, the marker would be missing even without
    // encryption.
    EXPECT_EQ(pdf.contains(marker), clear);
    OpenResult r = Document::openMemory(pdf, u);
    // ASSERT leaves only this function, so the calling test goes on with its next step after a
    // failure here.
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(xmpMetadata(r.document).toStdString(), packet(marker).toStdString());
    EXPECT_EQ(r.document.isEncrypted(), encrypted);
    // Only a file that is encrypted with clear metadata reports false. With None the rows pass
    // clear as true, and the value expected is still true.
    EXPECT_EQ(cryptInfo(r.document).encryptMetadata, !clear || !encrypted);
    EXPECT_EQ(r.document.pageCount(), 3);
    // Index 2 is the third page. Its content must still decrypt properly: the exception for
    // metadata must not spill over to other streams.
    EXPECT_TRUE(pageDictionary(r.document, 2).get("Contents").readDecoded().contains("Page 3"));
    // The object number is looked up in the file under check and not carried over from the source,
    // because a save may number objects anew.
    const QpdfView qpdf = qpdfView(pdf, catalog(r.document).get("Metadata").objectNumber());
    EXPECT_TRUE(qpdf.metadata.contains(QString::fromLatin1(marker))) << qpdf.metadata.toStdString();
    if (!encrypted)
        return;
    // The dictionary must carry the entry exactly when the metadata is clear, so the check also
    // fails if the entry turns up in a file that encrypts everything.
    EXPECT_EQ(qpdf.encrypt.contains(QLatin1String("/EncryptMetadata false")), clear)
        << qpdf.encrypt.toStdString();
    // Shows that "u" still opens the file as the user password and has not become, or been
    // replaced by, the owner's.
    EXPECT_TRUE(qpdf.security.contains(QLatin1String("Supplied password is user password")))
        << qpdf.security.toStdString();
    EXPECT_TRUE(qpdf.security.contains(QLatin1String(methodOf(cipher))))
        << qpdf.security.toStdString();
}

QByteArray made(bool byQpdf, Encryption cipher, bool clear, const QByteArray& marker)
{
    const QByteArray plain = plainFile(marker);
    return byQpdf ? encryptedByQpdf(plain, cipher, clear) : encryptedByUs(plain, cipher, clear);
}

// Made by qpdf or by a save of ours, read, then saved again after an edit by every save route:
// the packet reads whole in the program and in qpdf, and stays in the clear when it was.
TEST(ClearMetadata, ReadsAndSurvivesEverySaveWhoeverMadeTheFile)
{
    struct Row {
        const char* name;
        Encryption cipher;
        bool byQpdf;
        bool clear;  // "encrypt all but metadata"
    };
    const Row rows[] = {
        {"RC4 by qpdf", Encryption::Rc4_128, true, true},
        {"AES-128 by qpdf", Encryption::Aes128, true, true},
        {"AES-256 by qpdf", Encryption::Aes256, true, true},
        {"RC4 by us", Encryption::Rc4_128, false, true},
        {"AES-128 by us", Encryption::Aes128, false, true},
        {"AES-256 by us", Encryption::Aes256, false, true},
        {"AES-128 by qpdf, metadata encrypted", Encryption::Aes128, true, false},
        {"AES-256 by us, metadata encrypted", Encryption::Aes256, false, false},
    };
    struct Route {
        const char* name;
        bool incremental;
        bool objectStreams;
        bool garbageCollect;
        bool rewritesXmp;  // as a Save does when the packet has a modification date
    };
    const Route routes[] = {
        {"full, XMP rewritten", false, false, false, true},
        {"full, XMP untouched", false, false, false, false},
        {"incremental, XMP rewritten", true, false, false, true},
        {"incremental, XMP untouched", true, false, false, false},
        {"object streams, XMP rewritten", false, true, false, true},
        {"garbage collected, XMP untouched", false, false, true, false},
    };
    const QByteArray first = "qx-first-packet";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made once for each row and then opened afresh for each route, so no save builds on the
        // result of another.
        const QByteArray source = made(row.byQpdf, row.cipher, row.clear, first);
        ASSERT_FALSE(source.isEmpty());
        {
            SCOPED_TRACE("read");
            expectHolds(source, row.cipher, row.clear, first);
        }
        int n = 0;
        for (const Route& route : routes) {
            SCOPED_TRACE(route.name);
            OpenResult r = Document::openMemory(source, QStringLiteral("u"));
            ASSERT_TRUE(r.ok());
            Document& d = r.document;
            // The counter moves on with each route, so no two packets are alike: the first route
            // writes qx-packet-of-save-0, the third qx-packet-of-save-2. A stale packet from the
            // source or another route cannot pass for the new one.
            const QByteArray marker = "qx-packet-of-save-" + QByteArray::number(n++);
            // Gives every route a change to save, including those that leave the packet alone.
            setInfoText(d, "Title", QStringLiteral("edited"));
            if (route.rewritesXmp)
                setXmpMetadata(d, packet(marker));
            SaveOptions options;
            options.incremental = route.incremental;
            options.objectStreams = route.objectStreams;
            options.garbageCollect = route.garbageCollect;
            const QByteArray saved = saveToMemory(d, options);
            // Without a rewrite the packet of the source must survive; with one, the new packet
            // must have replaced it.
            const QByteArray expected = route.rewritesXmp ? marker : first;
            // Asks the document that is still open, not the saved bytes, to show that saving did
            // not disturb its own view of the packet.
            EXPECT_EQ(xmpMetadata(d).toStdString(), packet(expected).toStdString());
            expectHolds(saved, row.cipher, row.clear, expected);
            // The document reads on from what it wrote: a second save keeps it all too.
            setInfoText(d, "Subject", QStringLiteral("again"));
            // Only the choice of incremental or full is repeated. Object streams and garbage
            // collection go back to their defaults, so the second save of those routes is a plain
            // full one.
            SaveOptions again;
            again.incremental = route.incremental;
            expectHolds(saveToMemory(d, again), row.cipher, row.clear, expected);
        }
    }
}

// Security changed or removed on such a file: the packet reads whole after, in the clear
// exactly when the new security leaves it so.
TEST(ClearMetadata, SurvivesSecurityChangedOrRemoved)
{
    // The states before and after are separate columns, so rows can turn clear metadata on, turn
    // it off or keep it. Where security is removed, clearAfter is true because nothing is
    // encrypted any more.
    struct Row {
        const char* name;
        bool byQpdf;
        Encryption from;
        bool clearBefore;
        Encryption to;  // None removes the security
        bool clearAfter;
        bool keepFileKey;  // new passwords over the AES-256 file key
    };
    const Row rows[] = {
        {"AES-128 by qpdf, removed", true, Encryption::Aes128, true, Encryption::None, true, false},
        {"RC4 by us, removed", false, Encryption::Rc4_128, true, Encryption::None, true, false},
        {"AES-128 by qpdf, to AES-256 everything", true, Encryption::Aes128, true,
            Encryption::Aes256, false, false},
        {"RC4 by qpdf, to AES-128 all but metadata", true, Encryption::Rc4_128, true,
            Encryption::Aes128, true, false},
        {"AES-256 by qpdf, passwords over the key, all but metadata", true, Encryption::Aes256,
            true, Encryption::Aes256, true, true},
        {"AES-256 by us, passwords over the key, everything", false, Encryption::Aes256, true,
            Encryption::Aes256, false, true},
        {"AES-256 everything by us, passwords over the key, all but metadata", false,
            Encryption::Aes256, false, Encryption::Aes256, true, true},
    };
    const QByteArray marker = "qx-packet-kept";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray source = made(row.byQpdf, row.from, row.clearBefore, marker);
        ASSERT_FALSE(source.isEmpty());
        // Opened with the owner password, since this test changes the security itself; the test
        // above opens with the user's.
        OpenResult r = Document::openMemory(source, QStringLiteral("o"));
        ASSERT_TRUE(r.ok());
        PendingSecurity s;
        s.encryption = row.to;
        s.userPassword = QStringLiteral("u");
        // The owner password changes while the user password stays "u", so expectHolds can open
        // each encrypted result in the same way.
        s.ownerPassword = QStringLiteral("o2");
        s.encryptMetadata = !row.clearAfter;
        s.keepFileKey = row.keepFileKey;
        // In the rows that keep the file key, the user password is kept as well. It is "u"
        // already, so the result opens with the same word either way.
        s.keepUserPassword = row.keepFileKey;
        setPendingSecurity(r.document, s);
        const QByteArray saved = saveToMemory(r.document);
        expectHolds(saved, row.to, row.clearAfter, marker);
        // The open document came from the old security and has just been saved with the new. It
        // must still read the packet whole after the switch.
        EXPECT_EQ(xmpMetadata(r.document).toStdString(), packet(marker).toStdString());
    }
}

}  // namespace
