// Saves of damaged documents: what is written opens again with the pages the document showed,
// or the save fails and writes nothing.
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "pdfcore/metadata.h"
#include "pdfcore/object.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;
using qx::pdfcore::test::qpdfRun;

namespace {

Document openBytes(const QByteArray& bytes)
{
    OpenResult r = Document::openMemory(bytes);
    EXPECT_EQ(r.status, Status::Ok) << r.message.toStdString();
    return r.document;
}

// What each kind of save writes, in turn on one document, checked to reopen with `pages` pages,
// to pass qpdf --check and to hold the same pages for qpdf.
void expectEverySaveKeeps(Document& d, int pages)
{
    struct Kind {
        const char* name;
        bool objectStreams;
        bool incremental;
    };
    for (const Kind& kind : {Kind {"full", false, false}, Kind {"object streams", true, false},
             Kind {"incremental", false, true}}) {
        SCOPED_TRACE(kind.name);
        SaveOptions options;
        options.objectStreams = kind.objectStreams;
        options.incremental = kind.incremental;
        if (kind.incremental)
            setInfoText(d, "Title", QStringLiteral("edited"));
        const QByteArray bytes = saveToMemory(d, options);
        if (kind.objectStreams)
            EXPECT_TRUE(bytes.contains("/ObjStm"));
        OpenResult back = Document::openMemory(bytes);
        ASSERT_EQ(back.status, Status::Ok) << back.message.toStdString();
        EXPECT_FALSE(back.document.wasRepaired());
        EXPECT_EQ(back.document.pageCount(), pages);
        const auto check = qpdfCheck(bytes);
        EXPECT_TRUE(check.ok) << check.output.toStdString();
        EXPECT_EQ(qpdfRun(bytes, {QStringLiteral("--show-npages")}).output.trimmed(),
            QString::number(pages));
        EXPECT_EQ(d.pageCount(), pages);
    }
}

}  // namespace

TEST(SaveDamaged, GenerationOfThePageTreeDiffersFromItsReferences)
{
    // The page tree is "2 5 obj" (and so in the cross-reference table) while the catalog and
    // every page refer to "2 0 R": MuPDF reads it by number, qpdf strictly as null.
    QByteArray bytes = MiniPdf::withPages(3).bytes();
    bytes.replace("\n2 0 obj", "\n2 5 obj");
    const qsizetype xref = bytes.indexOf("xref\n");
    const qsizetype entry = bytes.indexOf('\n', xref + 5) + 1 + 20 * 2;  // after entries 0 and 1
    ASSERT_EQ(bytes.mid(entry + 11, 5), QByteArray("00000"));
    bytes.replace(entry + 11, 5, "00005");
    Document d = openBytes(bytes);
    ASSERT_EQ(d.pageCount(), 3);
    expectEverySaveKeeps(d, 3);
}

TEST(SaveDamaged, ObjectWhoseOffsetFindsAnotherObject)
{
    // The contents of the only page (4 0 R) are listed at the offset of a later copy of object 2
    // (a stream): a repair would take that copy for the page tree and leave no page.
    MiniPdf pdf = MiniPdf::withPages(1);
    QByteArray bytes = pdf.bytes();
    const qsizetype xref = bytes.indexOf("xref\n");
    const QByteArray stray = "2 0 obj\n<< /Length 5 >>\nstream\nBT ET\nendstream\nendobj\n";
    bytes.insert(xref, stray);
    const qsizetype entries = bytes.indexOf('\n', bytes.indexOf("xref\n") + 5) + 1;
    char offset[11];
    std::snprintf(offset, sizeof offset, "%010lld", static_cast<long long>(xref));
    // MiniPdf::withPages(1): 1 catalog, 2 page tree, 3 font, 4 contents, 5 page.
    bytes.replace(entries + 20 * 4, 10, offset);
    bytes.replace(bytes.lastIndexOf("startxref\n") + 10,
        QByteArray::number(static_cast<long long>(xref)).size(),
        QByteArray::number(static_cast<long long>(xref + stray.size())));
    Document d = openBytes(bytes);
    ASSERT_EQ(d.pageCount(), 1);
    ASSERT_FALSE(d.wasRepaired());
    expectEverySaveKeeps(d, 1);
    EXPECT_FALSE(d.wasRepaired());
}

TEST(SaveDamaged, EmptyNamesAreWrittenApartFromWhatFollows)
{
    // "/" alone is a name; MuPDF's compact writer would make "/ 5" into "/5" and "/ 1" into
    // "/1", so that the catalog no longer reads.
    MiniPdf pdf = MiniPdf::withPages(1);
    pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R / 5 /X [/ 1 / 2 0 R] >>");
    for (bool incremental : {false, true}) {
        SCOPED_TRACE(incremental ? "incremental" : "full");
        Document d = openBytes(pdf.bytes());
        SaveOptions options;
        options.incremental = incremental;
        catalog(d).set("Y", Object::integer(7));  // an append writes the catalog too
        const QByteArray bytes = saveToMemory(d, options);
        const auto check = qpdfCheck(bytes);
        EXPECT_TRUE(check.ok) << check.output.toStdString();
        Document back = openBytes(bytes);
        EXPECT_EQ(back.pageCount(), 1);
        const Object root = catalog(back);
        EXPECT_EQ(root.get("").toInt(), 5);
        EXPECT_EQ(root.get("Y").toInt(), 7);
        const Object x = root.get("X");
        ASSERT_EQ(x.size(), 4);
        EXPECT_TRUE(x.at(0).isName(""));
        EXPECT_EQ(x.at(1).toInt(), 1);
        EXPECT_TRUE(x.at(2).isName(""));
        EXPECT_EQ(x.at(3).objectNumber(), 2);
    }
}

TEST(SaveDamaged, NoCatalogNothingWritten)
{
    // A document of no pages with a catalog saves as one.
    Document blank = Document::createBlank();
    const QByteArray empty = saveToMemory(blank);
    EXPECT_TRUE(qpdfCheck(empty).ok);
    EXPECT_EQ(openBytes(empty).pageCount(), 0);

    // One whose catalog is gone (as after a failed repair) is refused, and the file stays.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    const QByteArray original = MiniPdf::withPages(2).bytes();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    Document d = Document::open(path).document;
    trailer(d).remove("Root");
    for (bool objectStreams : {false, true}) {
        SaveOptions options;
        options.objectStreams = objectStreams;
        try {
            saveToFile(d, path, options);
            ADD_FAILURE() << "a document without a catalog was saved";
        } catch (const PdfError& e) {
            EXPECT_EQ(e.code(), Status::Damaged);
            EXPECT_TRUE(e.message().contains(QLatin1String("catalog")))
                << e.message().toStdString();
        }
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
}

TEST(SaveDamaged, APageTreeFoundOnlyOnTheSecondLookIsCountedSoFromTheFirst)
{
    // A mutation of a system PDF whose page tree sits in an object stream with damaged
    // neighbours: MuPDF's first look at the tree fails, and the reading it sets off finds it.
    // Counted 0 at first, the document was refused on opening yet written with its 17 pages.
    QFile file(QStringLiteral(
        QX_SOURCE_DIR "/fuzz/regressions/save-page-tree-found-on-the-second-look.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Document d = openBytes(file.readAll());
    ASSERT_EQ(d.pageCount(), 17);
    // Three of its pages stay unreadable: written as they read (null), which qpdf warns about,
    // so the saves are held to their page count only.
    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams);
        SaveOptions options;
        options.objectStreams = objectStreams;
        const QByteArray bytes = saveToMemory(d, options);
        OpenResult back = Document::openMemory(bytes);
        ASSERT_EQ(back.status, Status::Ok) << back.message.toStdString();
        EXPECT_EQ(back.document.pageCount(), 17);
        EXPECT_EQ(qpdfRun(bytes, {QStringLiteral("--show-npages")}).output.trimmed(),
            QStringLiteral("17"));
        EXPECT_EQ(d.pageCount(), 17);
    }
}
