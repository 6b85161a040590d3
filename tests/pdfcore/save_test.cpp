/*
 * Edits small PDFs, saves them in full, as an append, packed into object streams or with other
 * encryption, and checks the result from outside. A typical test opens bytes, changes the title or
 * pages, calls saveToMemory or saveToFile, runs qpdf over the output and opens it again to compare
 * pages, text and security. A document goes on reading from what it has just written, so saves
 * made in turn on one document depend on each other and their order is part of the test. Refusals
 * arrive as PdfError, which errorOf turns into a status that can be compared.
 */
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/security.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::dataFile;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;

namespace {

// A failed open is recorded but does not end the test: the document is returned all the same, so
// later checks on it can fail as well. Tests that must stop at a bad open call
// Document::openMemory themselves and assert on the status.
Document openBytes(const QByteArray& bytes, const QString& password = {})
{
    OpenResult r = Document::openMemory(bytes, password);
    EXPECT_EQ(r.status, Status::Ok) << r.message.toStdString();
    return r.document;
}

// The password must be one that opens the file as written, so after a change of encryption it is
// the new one. A failure is recorded with qpdf's own output and the test runs on.
void expectSound(const QByteArray& bytes, const QString& password = {})
{
    const auto check = qpdfCheck(bytes, password);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
}

// True needs the whole array to be accepted, so a short write counts as a failure. The QFile
// closes on return, which flushes its buffer before the caller opens the path again.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, just as an empty file does, so callers
// compare the result with bytes they know or parse it.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ok means that f returned without throwing. Only PdfError is caught; another exception passes
// through and is reported by GoogleTest as a failure of the test.
Status errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const PdfError& e) {
        return e.code();
    }
    return Status::Ok;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Save, FullRewriteToFile)
{
    // Each setting gets a fresh directory and document, because the save replaces the file and the
    // directory listing at the end must hold in.pdf alone.
    for (const bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flushed" : "unflushed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.pdf"));
        ASSERT_TRUE(writeFile(path, MiniPdf::withPages(2).bytes()));
        // Mode 0640 is unlike the 0600 that temporary files commonly get, so a target replaced
        // without its mode being carried over would show. QFile::permissions() reports the User
        // flags beside the Owner flags for a file of the current user, hence the two extra flags
        // in the expected value below.
        ASSERT_TRUE(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        Document d = Document::open(path).document;
        // The title has a letter outside ASCII, so reading it back also covers how text strings
        // are encoded.
        setInfoText(d, "Title", QStringLiteral("T\u00eftle"));
        deletePage(d, 0);
        SaveOptions options;
        options.flush = flush;
        // A save stopped at its last step leaves the file as it was.
        SaveOptions stopped = options;
        // The callback lets the save go on up to 98 percent and refuses from 99, when nearly all
        // the work is done and only the target has yet to be replaced.
        stopped.progress = [](int percent) { return percent < 99; };
        EXPECT_EQ(errorOf([&] { saveToFile(d, path, stopped); }), Status::Aborted);
        // The document in memory is down to one page by now, so two pages can only come from the
        // old file.
        EXPECT_EQ(openBytes(readFile(path)).pageCount(), 2);
        // Saving over the file the document reads from.
        saveToFile(d, path, options);
        // The bytes are read back from disk and not taken from the document, so the checks that
        // follow see what another program would see.
        const QByteArray bytes = readFile(path);
        expectSound(bytes);
        Document back = openBytes(bytes);
        EXPECT_EQ(back.pageCount(), 1);
        EXPECT_EQ(infoText(back, "Title"), QStringLiteral("T\u00eftle"));
        // The stream is read through d after its source file was replaced, which fails if the
        // document still relies on offsets into the old file.
        EXPECT_EQ(pageDictionary(d, 0).get("Contents").readDecoded(),
            pageDictionary(back, 0).get("Contents").readDecoded());
        // The target keeps its mode, and no temporary file is left beside it.
        EXPECT_EQ(QFile::permissions(path),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser |
                QFile::WriteUser);
        // entryList leaves hidden files out by default; with QDir::Hidden a leftover whose name
        // starts with a dot is found too.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList {QStringLiteral("in.pdf")});

        // The parent directory does not exist, so nothing can be created there, and the error must
        // come out as a PdfError with a file status.
        EXPECT_EQ(errorOf([&] {
            saveToFile(d, dir.filePath(QStringLiteral("no/such/dir/x.pdf")), options);
        }),
            Status::FileError);
    }
}

TEST(Save, IncrementalAppend)
{
    const QByteArray original = MiniPdf::withPages(2).bytes();
    Document d = openBytes(original);
    setInfoText(d, "Title", QStringLiteral("Appended"));
    SaveOptions inc;
    inc.incremental = true;
    const QByteArray out = saveToMemory(d, inc);
    // An append must leave each earlier byte in place, since the old cross-reference offsets still
    // point into them. The size check after it is needed because an unchanged file would also pass
    // startsWith.
    ASSERT_TRUE(out.startsWith(original));
    EXPECT_GT(out.size(), original.size());
    expectSound(out);
    Document back = openBytes(out);
    // No repair means that the new section and its link to the previous one were read as written,
    // not rebuilt by a scan of the objects.
    EXPECT_FALSE(back.wasRepaired());
    EXPECT_EQ(back.pageCount(), 2);
    EXPECT_EQ(infoText(back, "Title"), QStringLiteral("Appended"));

    // An encrypted file keeps its encryption in the appended section.
    Document enc = openBytes(dataFile("encrypted_aes128.pdf"), QStringLiteral("secret"));
    setInfoText(enc, "Subject", QStringLiteral("s"));
    const QByteArray encOut = saveToMemory(enc, inc);
    expectSound(encOut, QStringLiteral("secret"));
    // Without a password the appended file must still ask for one; had the append dropped the
    // encryption entry, it would open or be unreadable.
    EXPECT_EQ(Document::openMemory(encOut).status, Status::NeedsPassword);
    EXPECT_EQ(
        infoText(openBytes(encOut, QStringLiteral("secret")), "Subject"), QStringLiteral("s"));

    // What an append cannot do.
    SaveOptions change = inc;
    // The bytes already in the file stay as they are in an append, still encrypted or plain as
    // before, so a new cipher cannot be applied to them and the request is refused.
    change.encryption = Encryption::Aes256;
    EXPECT_EQ(errorOf([&] { saveToMemory(d, change); }), Status::InvalidArgument);
    SaveOptions streams = inc;
    streams.objectStreams = true;
    EXPECT_EQ(errorOf([&] { saveToMemory(d, streams); }), Status::InvalidArgument);
    EXPECT_EQ(
        errorOf([&] { saveToMemory(Document::createBlank(), inc); }), Status::InvalidArgument);
    // A repaired document has nothing sound to append to: the save writes the whole file and
    // says so; from then on the document reads the sound file and appends again.
    Document repaired = openBytes(dataFile("truncated.pdf"));
    // This assertion guards the premise: if the sample opened without a repair, the fallback to a
    // full write would not be exercised.
    ASSERT_TRUE(repaired.wasRepaired());
    EXPECT_FALSE(canAppendIncrementally(repaired));
    setInfoText(repaired, "Title", QStringLiteral("Repaired"));
    SaveReport report;
    // The options ask for an append, and the report is the way the caller learns that the whole
    // file was written instead.
    const QByteArray whole = saveToMemory(repaired, inc, &report);
    EXPECT_TRUE(report.wroteInFull);
    expectSound(whole);
    EXPECT_EQ(infoText(openBytes(whole), "Title"), QStringLiteral("Repaired"));
    EXPECT_TRUE(canAppendIncrementally(repaired));
    setInfoText(repaired, "Title", QStringLiteral("Appended"));
    // The report still holds true from the save before, so false here also shows that a save sets
    // the field anew. That the output starts with the earlier one proves that the document moved
    // on to the file it wrote.
    const QByteArray appended = saveToMemory(repaired, inc, &report);
    EXPECT_FALSE(report.wroteInFull);
    EXPECT_TRUE(appended.startsWith(whole));
    expectSound(appended);
    EXPECT_EQ(infoText(openBytes(appended), "Title"), QStringLiteral("Appended"));
    // A full save of the repaired file is sound.
    expectSound(saveToMemory(openBytes(dataFile("truncated.pdf"))));
}

TEST(Save, RepairedFileWithAnUnreadableObjectSavesInFull)
{
    // An object stream whose second object cannot be read, in a file whose cross-reference
    // table is gone, so that MuPDF rebuilds it.
    const std::string header = "6 0 7 11 ";
    // The header pairs object numbers with offsets into this body: 6 at 0 and 7 at 11, because "<<
    // /A 1 >> " takes 11 characters. Object 7 is therefore the dictionary with the stray brackets,
    // which does not parse.
    const std::string body = "<< /A 1 >> << /B ]]] >>";
    MiniPdf pdf = MiniPdf::withPages(1);
    // Both objects hang from the catalog, so a save that follows references meets the unreadable
    // one and cannot pass it by as garbage.
    pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R /Extra 6 0 R /Other 7 0 R >>");
    pdf.add("null");  // 6 and 7, moved into the object stream by the repair
    pdf.add("null");
    // /First is where the offsets start to count, the length of the header: 9 characters here.
    // Deriving it keeps the two in step when the header is edited.
    pdf.addStream(header + body, "/Type /ObjStm /N 2 /First " + std::to_string(header.size()));
    QByteArray src = pdf.bytes();
    // Searching from the end stops inside "startxref", so the cut takes away the offset from which
    // a reader finds the table, along with the end marker. The assertion on wasRepaired() confirms
    // that this sets off the rebuild.
    src.truncate(src.lastIndexOf("xref"));
    Document d = openBytes(src);
    ASSERT_TRUE(d.wasRepaired());
    setInfoText(d, "Title", QStringLiteral("Saved"));
    // Both saves use one document, the full one first, so the incremental one starts from the
    // state the first left behind. Which way the second is written is left open; it has to be
    // sound and keep the page and title.
    for (bool incremental : {false, true}) {
        SCOPED_TRACE(incremental);
        SaveOptions o;
        o.incremental = incremental;
        SaveReport report;
        const QByteArray out = saveToMemory(d, o, &report);
        expectSound(out);
        Document back = openBytes(out);
        EXPECT_EQ(back.pageCount(), 1);
        EXPECT_EQ(infoText(back, "Title"), QStringLiteral("Saved"));
    }
}

TEST(Save, RepeatedIncrementalSavesToTheSameFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    ASSERT_TRUE(writeFile(path, MiniPdf::withPages(2).bytes()));
    Document d = Document::open(path).document;
    ASSERT_TRUE(d.isOpen());
    SaveOptions inc;
    inc.incremental = true;
    QByteArray previous = fileBytes(path);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const QString title = QStringLiteral("Round %1").arg(round);
        setInfoText(d, "Title", title);
        // Inserting at pageCount() puts the page at the end, so each round adds a new object and
        // changes the page tree, and the file holds 2 + round pages.
        insertBlankPage(d, d.pageCount(), {0, 0, 100, 100});
        saveToFile(d, path, inc);
        const QByteArray now = fileBytes(path);
        EXPECT_TRUE(now.startsWith(previous));  // every earlier version stays in the file
        expectSound(now);
        // The path is opened a second time while d stays open on it, so the check does not disturb
        // the document that the next round appends to.
        OpenResult back = Document::open(path);
        ASSERT_EQ(back.status, Status::Ok) << back.message.toStdString();
        EXPECT_FALSE(back.document.wasRepaired());
        EXPECT_EQ(back.document.pageCount(), 2 + round);
        EXPECT_EQ(infoText(back.document, "Title"), title);
        // Comparing with the round before is enough: round 3 starts with round 2, which starts
        // with round 1, which starts with the original.
        previous = now;
    }
}

TEST(Save, SavesOfEveryKindFollowOneAnother)
{
    enum Kind { Full, Incremental, Encrypting, ObjectStreams, Decrypting };
    const char* const names[] = {
        "full", "incremental", "encrypting", "object streams", "decrypting"};
    // Each sequence runs on one document of its own. The order matters: most end in an append,
    // which has to build on the file left by the saves before it, be it encrypted, packed or
    // rewritten.
    const std::vector<std::vector<Kind>> sequences = {
        {Full, Incremental},
        {Incremental, Full, Incremental},
        {Encrypting, Incremental, Incremental},
        {Incremental, Encrypting, Full, Incremental},
        {ObjectStreams, Incremental, Incremental},
        {Encrypting, ObjectStreams, Incremental},
        {Encrypting, Decrypting, Incremental},
    };
    for (const auto& sequence : sequences) {
        std::string trace;
        for (Kind k : sequence)
            trace += std::string(names[k]) + ", ";
        SCOPED_TRACE(trace);
        Document d = openBytes(MiniPdf::withPages(1).bytes());
        // A handle taken before the first save keeps working after every save.
        Object page = pageDictionary(d, 0);
        // Holds the password the latest output needs and changes only when a step encrypts or
        // decrypts. A step that says nothing about encryption is thus checked with the password
        // from before: in {Incremental, Encrypting, Full, Incremental} steps 3 and 4 must still
        // open with "o".
        QString password;
        int step = 0;
        for (Kind kind : sequence) {
            ++step;
            SCOPED_TRACE(step);
            // The step number is written through the old handle and looked for in the output
            // below, so a handle left pointing at a superseded state of the document would show as
            // a stale number.
            page.set("Step", Object::integer(step));
            setInfoText(d, "Title", QStringLiteral("Step %1").arg(step));
            SaveOptions o;
            o.incremental = kind == Incremental;
            o.objectStreams = kind == ObjectStreams;
            if (kind == Encrypting) {
                o.encryption = Encryption::Aes128;
                o.userPassword = QStringLiteral("u");
                o.ownerPassword = QStringLiteral("o");
                password = QStringLiteral("o");
            } else if (kind == Decrypting) {
                o.encryption = Encryption::None;
                password.clear();
            }
            SaveReport report;
            const QByteArray out = saveToMemory(d, o, &report);
            expectSound(out, password);
            OpenResult back = Document::openMemory(out, password);
            ASSERT_EQ(back.status, Status::Ok) << back.message.toStdString();
            EXPECT_EQ(back.document.isEncrypted(), !password.isEmpty());
            EXPECT_FALSE(back.document.wasRepaired());
            EXPECT_EQ(infoText(back.document, "Title"), QStringLiteral("Step %1").arg(step));
            EXPECT_EQ(pageDictionary(back.document, 0).get("Step").toInt(), step);
            EXPECT_TRUE(
                pageDictionary(back.document, 0).get("Contents").readDecoded().contains("Page 1"));
            // Only an append to a file qpdf renumbered has to write the whole file.
            const bool afterObjectStreams =
                step > 1 && sequence[std::size_t(step - 2)] == ObjectStreams;
            // In {ObjectStreams, Incremental, Incremental} step 2 is written in full and step 3 is
            // a true append, since step 2 left a file that can be appended to. The test for step >
            // 1 keeps the index from going below zero. The field stays false for kinds that ask
            // for a full write, as it reports a fallback only.
            EXPECT_EQ(report.wroteInFull, kind == Incremental && afterObjectStreams);
        }
    }
}

TEST(Save, ReservedPermissionBitsAreSet)
{
    const uint32_t granted =
        static_cast<uint32_t>(Permission::Print) | static_cast<uint32_t>(Permission::Copy);
    // Saves with object streams are finished by qpdf and the others are not, so the permission
    // bits are checked on both ways.
    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams);
        Document d = openBytes(MiniPdf::withPages(1).bytes());
        SaveOptions o;
        o.encryption = Encryption::Aes128;
        o.userPassword = QStringLiteral("u");
        o.ownerPassword = QStringLiteral("o");
        o.permissions = granted;
        o.objectStreams = objectStreams;
        const QByteArray out = saveToMemory(d, o);
        expectSound(out, QStringLiteral("u"));
        // 0xFFFFF0C0 is bits 7-8 and 13-32, which PDF reserves and wants set to 1. Comparing the
        // whole value also shows that no permission beyond print and copy was granted and that
        // bits 1 and 2 stayed clear.
        EXPECT_EQ(openBytes(out, QStringLiteral("u")).permissionBits(), granted | 0xFFFFF0C0u);
        // The document itself now reads the encrypted file.
        EXPECT_EQ(d.permissionBits(), granted | 0xFFFFF0C0u);
    }
}

TEST(Save, EncryptingAFileWhoseIdIsNotTwoStrings)
{
    // Among these are an ID of one string, one of three and one that is no array at all, while PDF
    // asks for an array of two strings.
    const char* const ids[] = {"", "/ID [<00112233445566778899aabbccddeeff>]",
        "/ID [<00112233445566778899aabbccddeeff> <ffeeddccbbaa99887766554433221100> <01>]",
        "/ID (oops)"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        MiniPdf pdf = MiniPdf::withPages(1);
        pdf.setTrailerExtra(id);
        // With RC4-128 and AES-128 the first ID string goes into the file key, so a key derived
        // from another ID than the one written would make the right password fail. AES-256 derives
        // its key without the ID.
        for (Encryption e : {Encryption::Rc4_128, Encryption::Aes128, Encryption::Aes256}) {
            Document d = openBytes(pdf.bytes());
            SaveOptions o;
            o.encryption = e;
            o.userPassword = QStringLiteral("pw");
            const QByteArray out = saveToMemory(d, o);
            expectSound(out, QStringLiteral("pw"));
            OpenResult back = Document::openMemory(out, QStringLiteral("pw"));
            ASSERT_EQ(back.status, Status::Ok) << back.message.toStdString();
            EXPECT_FALSE(back.document.wasRepaired());
            EXPECT_TRUE(
                pageDictionary(back.document, 0).get("Contents").readDecoded().contains("Page 1"));
            const Object written = trailer(back.document).get("ID");
            ASSERT_EQ(written.size(), 2);
            EXPECT_TRUE(written.at(0).isString() && written.at(1).isString());
        }
    }
}

TEST(Save, FullSaveKeepsCompressedStreamsCompressed)
{
    // The line is 37 bytes, so the text is 74,000 bytes and deflates to a small fraction of that.
    // A save that unpacked the stream would go far past the limit below, the source size plus 1024
    // bytes.
    const QByteArray text = QByteArray("BT /F1 12 Tf 10 10 Td (Page 1) Tj ET\n").repeated(2000);
    const QByteArray zlib = qCompress(text).mid(4);  // qCompress puts the size first
    MiniPdf pdf = MiniPdf::withPages(1);
    pdf.setObject(4,
        "<< /Length " + std::to_string(zlib.size()) + " /Filter /FlateDecode >>\nstream\n" +
            zlib.toStdString() + "\nendstream");
    const QByteArray src = pdf.bytes();
    Document d = openBytes(src);
    const QByteArray out = saveToMemory(d);
    expectSound(out);
    EXPECT_LT(out.size(), src.size() + 1024);
    // The size alone would also pass with a damaged or emptied stream, so the decoded text is
    // compared as well.
    EXPECT_EQ(pageDictionary(openBytes(out), 0).get("Contents").readDecoded(), text);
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
            // The bits are compared further down under the mask 0xF3C, bits 3-6 and 9-12, which
            // are the ones that carry permissions, so the reserved bits do not count there.
            o.permissions = perms;
        }
        const QByteArray out = saveToMemory(d, o);
        // Encryption covers strings and stream data but not dictionary keys and names, so these
        // searches of the raw bytes work for the encrypted cases too. A cross-reference stream
        // takes the place of the table and its trailer keyword.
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
        // Revision 2 reads bits 9-12 from the bits of its own.
        EXPECT_EQ(back.permissionBits() & 0xF3C,
            permissionsByRevision(enc == Encryption::Rc4_40 ? 2 : 3, perms) & 0xF3C);
        EXPECT_TRUE(pageDictionary(back, 2).get("Contents").readDecoded().contains("Page 3"));
        EXPECT_EQ(openBytes(out, QStringLiteral("o")).authenticatedAs(), PasswordKind::Owner);
    }

    // Keeping the encryption of an encrypted document, unlocked with its user password.
    Document enc = openBytes(dataFile("encrypted_aes128.pdf"), QStringLiteral("secret"));
    // No encryption is set in these options, which means that the document keeps what it has;
    // compare Encryption::None, which removes it.
    SaveOptions keep;
    keep.objectStreams = true;
    const QByteArray out = saveToMemory(enc, keep);
    EXPECT_TRUE(out.contains("/ObjStm"));
    expectSound(out, QStringLiteral("secret"));
    EXPECT_EQ(Document::openMemory(out, QStringLiteral("secret")).document.pageCount(), 2);
}

// The progress of a save that writes object streams runs on through the rewrite, and a stop
// during the rewrite stops the save.
TEST(Save, ObjectStreamsReportProgressAndStopWhenTold)
{
    const QByteArray src = MiniPdf::withPages(3).bytes();
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        Document d = openBytes(src);
        SaveOptions o;
        o.objectStreams = true;
        std::vector<int> seen;
        // Records the value before deciding, so the percentage that triggers the stop is in the
        // list as well.
        o.progress = [&](int percent) {
            seen.push_back(percent);
            return !(stop && percent > 50);
        };
        QByteArray out;
        // When the save is stopped, the exception leaves out empty, which is why the checks of the
        // output are made in the other run only.
        EXPECT_EQ(errorOf([&] { out = saveToMemory(d, o); }), stop ? Status::Aborted : Status::Ok);
        ASSERT_FALSE(seen.empty());
        // Repeated values are allowed; what must not happen is a step back, for instance a restart
        // from 0 when the rewrite begins.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 50 && p <= 95; }))
            << "the rewrite reports its share";
        if (stop) {
            EXPECT_GT(seen.back(), 50) << "nothing is reported after the stop";
            continue;
        }
        EXPECT_TRUE(out.contains("/ObjStm"));
        expectSound(out);
    }
}

// The entries of qpdf's cross-reference listing that lie in object streams.
int compressedEntries(const QByteArray& pdf, const QString& password)
{
    // qpdf prints one line for each object, and this phrase stands in the lines of those stored
    // inside an object stream, so counting it counts the objects.
    const qx::pdfcore::test::QpdfResult r =
        qx::pdfcore::test::qpdfRun(pdf, {QStringLiteral("--show-xref")}, password);
    return int(r.output.count(QLatin1String("compressed; stream = ")));
}

TEST(Save, EncryptingAFileWithObjectStreamsKeepsThemAndStaysNearQpdfsSize)
{
    QTemporaryDir dir;
    SaveOptions pack;
    pack.objectStreams = true;
    const QByteArray src = saveToMemory(openBytes(MiniPdf::withPages(300).bytes()), pack);
    // Streams cannot lie inside object streams, so page contents do not count, but the 300 page
    // dictionaries do, and the catalog and page tree bring the number above 300.
    ASSERT_GT(compressedEntries(src, {}), 300);
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString theirs = dir.filePath(QStringLiteral("qpdf.pdf"));
    ASSERT_TRUE(writeFile(in, src));
    // The qpdf program encrypts the same input with a 256-bit key to give a size to measure
    // against. execute() returns a negative value if the program cannot be started, so the
    // assertion covers a missing qpdf too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--encrypt"), QStringLiteral("u"), QStringLiteral("o"),
                      QStringLiteral("256"), QStringLiteral("--"), in, theirs}),
        0);
    for (const Encryption enc : {Encryption::Aes256, Encryption::Aes128, Encryption::Rc4_128}) {
        SCOPED_TRACE(int(enc));
        SaveOptions o;  // no object streams asked for
        o.encryption = enc;
        o.userPassword = QStringLiteral("u");
        o.ownerPassword = QStringLiteral("o");
        const QByteArray out = saveToMemory(openBytes(src), o);
        expectSound(out, QStringLiteral("u"));
        EXPECT_GT(compressedEntries(out, QStringLiteral("u")), 300);
        Document back = openBytes(out, QStringLiteral("u"));
        EXPECT_TRUE(back.hasXrefStreams());
        EXPECT_EQ(back.pageCount(), 300);
        EXPECT_TRUE(pageDictionary(back, 299).get("Contents").readDecoded().contains("Page 300"));
        if (enc == Encryption::Aes256) {
            // Allows a tenth more than qpdf's file: 110,000 bytes against 100,000. Only AES-256 is
            // compared, as the reference was made with that key length.
            EXPECT_LE(out.size(), fileBytes(theirs).size() * 11 / 10);
        }
    }
    // A file without them gets none.
    SaveOptions o;
    o.encryption = Encryption::Aes256;
    o.userPassword = QStringLiteral("u");
    const QByteArray flat = saveToMemory(openBytes(MiniPdf::withPages(3).bytes()), o);
    EXPECT_FALSE(flat.contains("/ObjStm"));
    expectSound(flat, QStringLiteral("u"));
}

// (The metadata stream itself is pinned in clear_metadata_test.cpp.)
TEST(Save, ClearMetadataKeepsItsCipherThroughEverySaveOfTheDocument)
{
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>";
    MiniPdf pdf = MiniPdf::withPages(3);
    const int metadata = pdf.addStream(xmp, "/Type /Metadata /Subtype /XML");
    pdf.setObject(
        1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + std::to_string(metadata) + " 0 R >>");
    for (const Encryption enc : {Encryption::Rc4_128, Encryption::Aes128, Encryption::Aes256}) {
        SCOPED_TRACE(int(enc));
        Document d = openBytes(pdf.bytes());
        PendingSecurity s;
        s.encryption = enc;
        s.userPassword = QStringLiteral("u");
        s.ownerPassword = QStringLiteral("o");
        // The security is set on the document, not in the options of a save, so the saves below
        // name no cipher and must find it there.
        s.encryptMetadata = false;
        setPendingSecurity(d, s);
        SaveOptions pack;
        pack.objectStreams = true;
        // The order counts: the first save applies the pending security, the next two start from
        // the file it left, and the last one starts from that file opened afresh with the owner
        // password.
        std::vector<QByteArray> outs {saveToMemory(d, pack)};
        // The document reads on from that file, whole, and keeps its security on the next
        // saves, with and without object streams; so does the file opened again.
        EXPECT_TRUE(catalog(d).get("Type").isName("Catalog"));
        EXPECT_TRUE(pageDictionary(d, 2).get("Contents").readDecoded().contains("Page 3"));
        outs.push_back(saveToMemory(d, pack));
        outs.push_back(saveToMemory(d));
        outs.push_back(saveToMemory(openBytes(outs[0], QStringLiteral("o")), pack));
        EXPECT_TRUE(outs[0].contains("/ObjStm"));
        for (std::size_t i = 0; i < outs.size(); ++i) {
            SCOPED_TRACE(i);
            const QByteArray& out = outs[i];
            expectSound(out, QStringLiteral("u"));
            if (enc == Encryption::Rc4_128) {
                // Leaving the metadata clear needs crypt filters, which come with version 4 of the
                // encryption dictionary, so RC4 is named there by the method V2 and the version
                // below is 4, not 2. The optional blank allows for writers that space their
                // dictionaries differently.
                EXPECT_TRUE(QString::fromLatin1(out).contains(
                    QRegularExpression(QStringLiteral("/CFM ?/V2"))));
                EXPECT_FALSE(out.contains("/AESV2"));
            }
            Document back = openBytes(out, QStringLiteral("u"));
            const CryptInfo info = cryptInfo(back);
            EXPECT_EQ(info.cipher, enc == Encryption::Rc4_128 ? Cipher::Rc4 : Cipher::Aes);
            EXPECT_EQ(info.v, enc == Encryption::Aes256 ? 5 : 4);
            EXPECT_FALSE(info.encryptMetadata);
            EXPECT_EQ(back.pageCount(), 3);
            EXPECT_TRUE(pageDictionary(back, 2).get("Contents").readDecoded().contains("Page 3"));
            EXPECT_EQ(openBytes(out, QStringLiteral("o")).pageCount(), 3);
        }
    }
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
    // The same document is encrypted again after its encryption was removed, this time with a
    // password of its own; the check below shows that the former one no longer opens the file.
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

namespace {

// What a poppler tool prints on stderr for the file.
QString popplerErrors(const QString& tool, const QByteArray& pdf)
{
    // The tool reads from a path, so the bytes go through a temporary file, which lasts until the
    // function returns and so outlives the process.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.pdf"));
    if (!writeFile(path, pdf))
        return QStringLiteral("cannot write");
    QProcess p;
    p.start(tool, {path});
    if (!p.waitForFinished(60000))
        return QStringLiteral("did not finish");
    return QString::fromUtf8(p.readAllStandardError());
}

// The generations of the free entries of every cross-reference table of the file, in order.
std::vector<int> freeGenerations(const QByteArray& pdf)
{
    std::vector<int> out;
    // With (?m) the anchor matches at the start of each line: "0000000000 65535 f" yields 65535,
    // while entries in use end in n and are passed over. Latin-1 maps each byte to one character,
    // so binary data in the file does no harm to the search.
    static const QRegularExpression entry(QStringLiteral("(?m)^\\d{10} (\\d{5}) f"));
    for (auto it = entry.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        out.push_back(it.next().captured(1).toInt());
    return out;
}

}  // namespace

TEST(Save, TheFreeListHeadKeepsGeneration65535AndOtherReadersFindEveryObject)
{
    struct Case {
        const char* name;
        bool incremental;
        bool objectStreams;
        bool garbageCollect;
        bool fullFirst;  // a full save before this one
    };
    const Case cases[] = {
        {"full", false, false, false, false},
        {"full, collecting garbage", false, false, true, false},
        {"incremental", true, false, false, false},
        {"incremental after a full save", true, false, false, true},
        {"full after a full save", false, false, false, true},
        {"object streams", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = openBytes(MiniPdf::withPages(2).bytes());
        if (c.fullFirst) {
            setInfoText(d, "Subject", QStringLiteral("first"));
            // The output is not needed; the save is made so that the document then reads from a
            // table written by this code, to which the next save appends or which it rewrites.
            saveToMemory(d);
        }
        setInfoText(d, "Title", QStringLiteral("Z\u00fcrich"));
        SaveOptions options;
        options.incremental = c.incremental;
        options.objectStreams = c.objectStreams;
        options.garbageCollect = c.garbageCollect;
        const QByteArray out = saveToMemory(d, options);
        // Every table of the file, the earlier ones of an append too; qpdf writes a stream.
        const std::vector<int> free = freeGenerations(out);
        if (!c.objectStreams) {
            ASSERT_FALSE(free.empty());
            // The first free entry is that of object 0, the head of the free list, whose
            // generation PDF fixes at 65535.
            EXPECT_EQ(free.front(), 65535);
            EXPECT_TRUE(out.contains("0000000000 65535 f"));
        }
        // 65535 is the highest generation PDF allows, although the five digits of an entry could
        // hold up to 99999.
        for (int gen : free)
            EXPECT_LE(gen, 65535);
        const auto check = qpdfCheck(out);
        EXPECT_TRUE(check.ok) << check.output.toStdString();
        // Looked for on its own, so that output with a mere warning fails the test as well.
        EXPECT_FALSE(check.output.contains(QLatin1String("WARNING"))) << check.output.toStdString();
        for (const QString& tool : {QStringLiteral("pdffonts"), QStringLiteral("pdfinfo")}) {
            const QString errors = popplerErrors(tool, out);
            // "rror" matches both "Error" and "error", and the search for "xref" ignores case, so
            // messages are caught however the tool spells them.
            EXPECT_FALSE(errors.contains(QLatin1String("xref"), Qt::CaseInsensitive) ||
                errors.contains(QLatin1String("rror")))
                << tool.toStdString() << ": " << errors.toStdString();
        }
        EXPECT_EQ(infoText(openBytes(out), "Title"), QStringLiteral("Z\u00fcrich"));
    }
}
