/*
 * Builds small PDF files, merges them with CPE_DocMerger and reads the result back through the
 * pdfcore functions. Files are added one at a time, FinishMerge then completes the document, and
 * GetTarget hands it out for checking. The inputs are edited by literal object number, relying on
 * the layout of MiniPdf: 1 is the catalog, 2 the page tree, 3 the font, followed by a content and
 * a page object for each page. The last test needs no files and calls the name tree writer
 * directly.
 */
#include "document/merge.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "page_organizer_fixture.h"
#include "pdfcore/metadata.h"
#include "pdfcore/navigation.h"

namespace {

using namespace qx::document::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
namespace pc = qx::pdfcore;

class MergeTest : public ::testing::Test {
protected:
    // Returns the full path, ready for AddFile. The QFile is closed when the function returns, so
    // the bytes are on disk before the caller opens the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString write(const QString& name, const MiniPdf& pdf) { return write(name, pdf.bytes()); }

    // Adds the files and finishes; the merged document.
    Document merge(CPE_DocMerger& merger, const QStringList& paths)
    {
        // The results of AddFile are not checked here; tests that expect a file to be skipped call
        // AddFile themselves.
        for (const QString& p : paths)
            merger.AddFile(p);
        CPE_MergeDocInfo info;
        info.title = QStringLiteral("Combined");
        info.producer = QStringLiteral("QuorixPDF");
        EXPECT_EQ(merger.FinishMerge({}, paths, info), 1);
        return merger.GetTarget();
    }

    // GoogleTest constructs a new fixture for each test, so every test has its own directory and
    // names such as A.pdf can be used again.
    QTemporaryDir dir_;
};

// A MiniPdf whose catalog gets extra entries; `extraObjects` are added first (numbered from
// 3 + 2 * pages + 1, after font, contents and pages).
MiniPdf withCatalog(int pages, const std::string& catalogExtra)
{
    MiniPdf pdf = MiniPdf::withPages(pages);
    // Replaces the whole catalog, so /Type and /Pages have to be repeated along with the extra
    // entries.
    pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
    return pdf;
}

std::vector<std::string> fieldNames(const Document& doc)
{
    std::vector<std::string> out;
    // Reads the top level of the field tree only, in array order, so the expected lists depend on
    // the order of the files.
    const Object fields = pc::catalog(doc).getPath("AcroForm/Fields");
    for (int i = 0; i < fields.size(); ++i)
        out.push_back(fields.at(i).get("T").toText().toStdString());
    return out;
}

// A one-page file with text fields of the given names, each with its widget on the page.
MiniPdf withFields(const std::vector<std::string>& names)
{
    MiniPdf pdf = MiniPdf::withPages(1);  // 3 font, 4 content, 5 page
    std::string refs;
    // Field and widget are one object: the same references go into the /Annots of the page and the
    // /Fields of the form. The first added object is number 6, so two names give "6 0 R 7 0 R ".
    for (const std::string& n : names)
        refs += std::to_string(pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + n +
                    ") /Rect [0 0 50 20] /P 5 0 R >>")) +
            " 0 R ";
    // Page object 5 is rewritten after the widgets are added, because its /Annots needs their
    // numbers; their /P already points to it.
    pdf.setObject(5,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 3 0 R >> "
        ">> "
        "/Contents 4 0 R /Annots [" +
            refs + "] >>");
    pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + refs + "] >> >>");
    return pdf;
}

TEST_F(MergeTest, EachFileGetsANodeAndABookmark)
{
    CPE_DocMerger merger;
    const Document out = merge(
        merger, {write("A.pdf", MiniPdf::withPages(3)), write("B.pdf", MiniPdf::withPages(2))});
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(pageTexts(out),
        (std::vector<std::string> {"Page 1", "Page 2", "Page 3", "Page 1", "Page 2"}));
    // Two kids, not five: the pages of a file stay together under a node of their own.
    EXPECT_EQ(pc::catalog(out).getPath("Pages/Kids").size(), 2);
    // The index of the first page of each file: A has pages 0 to 2, so B starts at 3, which is
    // also where its bookmark leads.
    EXPECT_EQ(merger.PageOffsets(), (std::vector<int> {0, 3}));
    const std::vector<pc::OutlineItem> items = pc::outlines(out);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, QStringLiteral("A.pdf"));
    EXPECT_EQ(items[1].title, QStringLiteral("B.pdf"));
    EXPECT_EQ(items[0].destination.pageIndex, 0);
    EXPECT_EQ(items[1].destination.pageIndex, 3);
    EXPECT_EQ(items[1].destination.kind, "FitH");
    EXPECT_EQ(pc::infoText(out, "Title"), QStringLiteral("Combined"));
    EXPECT_EQ(pc::infoText(out, "Producer"), QStringLiteral("QuorixPDF"));
    EXPECT_EQ(countObjectsOfType(out, "Font"), 2);  // one per file, shared by its pages
    expectQpdfClean(out);
}

TEST_F(MergeTest, SkippedFilesDoNotShiftTheBookmarkTitles)
{
    MiniPdf empty;  // no page
    CPE_DocMerger merger;
    const QString a = write("A.pdf", MiniPdf::withPages(1));
    const QString bad = write("bad.pdf", QByteArray("not a pdf at all"));
    const QString none = write("none.pdf", empty);
    const QString b = write("B.pdf", MiniPdf::withPages(1));
    // AddFile returns 1 for a file taken and 0 for one skipped, here for unreadable bytes and for
    // a document without pages. A skip does not keep later files from being added.
    EXPECT_EQ(merger.AddFile(a), 1);
    EXPECT_EQ(merger.AddFile(bad), 0);
    EXPECT_EQ(merger.AddFile(none), 0);
    EXPECT_EQ(merger.AddFile(b), 1);
    // The list still names the skipped files. The second bookmark must be B.pdf, whereas entry 1
    // of this list is bad.pdf.
    ASSERT_EQ(merger.FinishMerge({}, {a, bad, none, b}, {}), 1);
    EXPECT_EQ(merger.SkippedFiles(), (QStringList {bad, none}));
    const std::vector<pc::OutlineItem> items = pc::outlines(merger.GetTarget());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].title, QStringLiteral("B.pdf"));
    // Skipped files take up no pages either, so B follows directly on the single page of A.
    EXPECT_EQ(items[1].destination.pageIndex, 1);
    expectQpdfClean(merger.GetTarget());
}

TEST_F(MergeTest, EncryptedOnlyFileGivesNoResult)
{
    pc::SaveOptions options;
    options.encryption = pc::Encryption::Aes128;
    options.userPassword = QStringLiteral("user");
    options.ownerPassword = QStringLiteral("owner");
    // Saved with a user password, so AddFile without a password cannot open it.
    const QByteArray locked = pc::saveToMemory(openPdf(MiniPdf::withPages(1)), options);
    CPE_DocMerger merger;
    EXPECT_EQ(merger.AddFile(write("locked.pdf", locked)), 0);
    // No file was added, so there is nothing to finish and the result is 0.
    EXPECT_EQ(merger.FinishMerge({}, {}, {}), 0);
}

TEST_F(MergeTest, AProtectedFileOpensWithItsPasswordAndTakesTheGivenTitle)
{
    pc::SaveOptions options;
    options.encryption = pc::Encryption::Aes128;
    options.userPassword = QStringLiteral("user");
    options.ownerPassword = QStringLiteral("owner");
    const QString locked =
        write("locked.pdf", pc::saveToMemory(openPdf(MiniPdf::withPages(2)), options));
    const QString plain = write("plain.pdf", MiniPdf::withPages(1));
    CPE_DocMerger merger;
    // A wrong password counts as a skip, yet the same path can be added again with the right one.
    EXPECT_EQ(merger.AddFile(locked, "wrong"), 0);
    EXPECT_EQ(merger.AddFile(locked, "user", QStringLiteral("Report")), 1);
    EXPECT_EQ(merger.AddFile(plain), 1);
    ASSERT_EQ(merger.FinishMerge({}, {}, {}), 1);
    // The failed first attempt stays in the list although the file was added later.
    EXPECT_EQ(merger.SkippedFiles(), QStringList {locked});
    EXPECT_EQ(merger.GetTarget().pageCount(), 3);
    const std::vector<pc::OutlineItem> items = pc::outlines(merger.GetTarget());
    ASSERT_EQ(items.size(), 2u);
    // The title given to AddFile replaces the file name; the plain file, added without one, keeps
    // its name.
    EXPECT_EQ(items[0].title, QStringLiteral("Report"));
    EXPECT_EQ(items[1].title, QStringLiteral("plain.pdf"));
    expectQpdfClean(merger.GetTarget());
}

TEST_F(MergeTest, ClashingFieldsAreRenamedWithARisingCounter)
{
    CPE_DocMerger merger;
    // One counter runs through the whole merge. The first Name is kept, that of B becomes Field0
    // and that of C Field1. The Field0 that C brings along now clashes with the generated one and
    // becomes Field2.
    const Document out = merge(merger,
        {write("A.pdf", withFields({"Name"})), write("B.pdf", withFields({"Name"})),
            write("C.pdf", withFields({"Name", "Field0"}))});
    EXPECT_EQ(fieldNames(out), (std::vector<std::string> {"Name", "Field0", "Field1", "Field2"}));
    // The widgets came along with their pages and are the fields themselves.
    const Object fields = pc::catalog(out).getPath("AcroForm/Fields");
    // The last field comes from C, whose only page is index 2. Its /P was object 5 in the source
    // and must now lead to the copied page.
    EXPECT_EQ(pc::pageIndexOf(out, fields.at(3).get("P")), 2);
    expectQpdfClean(out);
}

TEST_F(MergeTest, DestinationsEmbeddedFilesAndPageLabelsAreMadeUnique)
{
    // Second file: 2 pages (page objects 5 and 7), a named destination Intro, links by name, by
    // page number and to another file, an embedded file and roman page labels.
    MiniPdf b = MiniPdf::withPages(2);
    // The two pages end at object 7, so this link is object 8 and the following additions count on
    // from there.
    const int byName = b.add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest (Intro) >>");
    const int byNumber =
        b.add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [0 /Fit] >>");
    // The name refers to a destination inside x.pdf, not in this file, so the merge must leave it
    // as it is.
    const int remote =
        b.add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /GoToR /F (x.pdf) "
              "/D (Intro) >> >>");
    const int file = b.addStream("hello", "/Type /EmbeddedFile");
    // The order of /Annots matters: the checks below find the links at 0 (by name), 1 (by number)
    // and 2 (remote).
    b.setObject(5,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 3 0 R >> "
        ">> "
        "/Contents 4 0 R /Annots [" +
            std::to_string(byName) + " 0 R " + std::to_string(byNumber) + " 0 R " +
            std::to_string(remote) + " 0 R] >>");
    b.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(Intro) [7 0 R /Fit]] >> "
        "/EmbeddedFiles << /Names [(report.pdf) << /Type /Filespec /F (report.pdf) /EF << /F " +
            std::to_string(file) + " 0 R >> >>] >> >> /PageLabels << /Nums [0 << /S /r >>] >> >>");
    // The same name as in B but for the first page of A, so the two destinations clash.
    MiniPdf a = withCatalog(3, "/Names << /Dests << /Names [(Intro) [5 0 R /Fit]] >> >>");
    CPE_DocMerger merger;
    const Document out = merge(merger, {write("A.pdf", a), write("B.pdf", b)});

    const auto dests = pc::namedDestinations(out);
    ASSERT_EQ(dests.size(), 2u);
    // The suffix is the index of the file and the first file gets one too. Intro.F1 led to the
    // second page of B, which is now 3 + 1 = 4.
    EXPECT_EQ(dests[0].first, QByteArray("Intro.F0"));
    EXPECT_EQ(dests[0].second.pageIndex, 0);
    EXPECT_EQ(dests[1].first, QByteArray("Intro.F1"));
    EXPECT_EQ(dests[1].second.pageIndex, 4);

    // Index 3 is the first page of B, the one with the links.
    const Object annots = pc::pageDictionary(out, 3).get("Annots");
    ASSERT_EQ(annots.size(), 3);
    EXPECT_EQ(annots.at(0).get("Dest").toBytes(), QByteArray("Intro.F1"));
    // Page number 0 of B plus the 3 pages of A.
    EXPECT_EQ(annots.at(1).get("Dest").at(0).toInt(), 3);
    EXPECT_EQ(annots.at(2).get("A").get("D").toBytes(), QByteArray("Intro"));

    // /Names alternates key and value, so a size of 2 is one embedded file.
    const Object embedded = pc::catalog(out).getPath("Names/EmbeddedFiles/Kids").at(0).get("Names");
    ASSERT_EQ(embedded.size(), 2);
    // The suffix goes before the extension. It is F1 though A has no embedded file, as it counts
    // files and not clashes.
    EXPECT_EQ(embedded.at(0).toText(), QStringLiteral("report.F1.pdf"));

    std::vector<QString> labels;
    for (int i = 0; i < out.pageCount(); ++i)
        labels.push_back(pc::pageLabel(out, i));
    // A has no labels and gets plain numbers, while the roman numbering of B starts again at i.
    EXPECT_EQ(labels, (std::vector<QString> {"1", "2", "3", "i", "ii"}));
    // The second kid belongs to B: its key 0 is shifted to 3, and the inclusive limits cover pages
    // 3 and 4.
    const Object node = pc::catalog(out).getPath("PageLabels/Kids").at(1);
    EXPECT_EQ(node.get("Limits").at(0).toInt(), 3);
    EXPECT_EQ(node.get("Limits").at(1).toInt(), 4);
    EXPECT_EQ(node.get("Nums").at(0).toInt(), 3);
    expectQpdfClean(out);
}

TEST_F(MergeTest, PageNumberDestinationIsShiftedByTheFileOffset)
{
    MiniPdf b = MiniPdf::withPages(1);
    // The number 3 is beyond the single page of B. The expected 6 is the plain sum of 3 and the
    // offset 3, although the merged document ends at index 3: the number is neither limited nor
    // dropped.
    const int link = b.add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [3 /Fit] >>");
    b.setObject(5,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> /Contents 4 0 R "
        "/Annots [" +
            std::to_string(link) + " 0 R] >>");
    CPE_DocMerger merger;
    const Document out = merge(merger, {write("A.pdf", MiniPdf::withPages(3)), write("B.pdf", b)});
    const Object dest = pc::pageDictionary(out, 3).get("Annots").at(0).get("Dest");
    EXPECT_EQ(dest.at(0).toInt(), 6);
    EXPECT_TRUE(dest.at(1).isName("Fit"));
}

TEST_F(MergeTest, OutlineOfEachFileHangsUnderItsBookmark)
{
    MiniPdf b = MiniPdf::withPages(2);                                  // pages 5, 7
    // The references are written before their objects exist, so the three additions must keep this
    // order to become 8, 9 and 10.
    b.add("<< /Type /Outlines /First 9 0 R /Last 10 0 R /Count 2 >>");  // 8
    b.add("<< /Title (First) /Parent 8 0 R /Next 10 0 R /Dest [5 0 R /Fit] /C [1 0 0] >>");  // 9
    b.add(
        "<< /Title (Second) /Parent 8 0 R /Prev 9 0 R /A << /S /GoTo /D [7 0 R /Fit] >> >>");  // 10
    b.setObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R >>");
    CPE_DocMerger merger;
    const Document out = merge(merger, {write("A.pdf", MiniPdf::withPages(1)), write("B.pdf", b)});
    const std::vector<pc::OutlineItem> items = pc::outlines(out);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[1].children.size(), 2u);
    EXPECT_EQ(items[1].children[0].title, QStringLiteral("First"));
    // A has one page, so the pages of B are 1 and 2. The first item leads there by /Dest and the
    // second by a GoTo action; both forms must be carried over.
    EXPECT_EQ(items[1].children[0].destination.pageIndex, 1);
    EXPECT_EQ(items[1].children[1].destination.pageIndex, 2);
    // Two file bookmarks plus the two items below B; the count covers the visible descendants, not
    // just the top level.
    EXPECT_EQ(pc::catalog(out).getPath("Outlines/Count").toInt(), 4);
    expectQpdfClean(out);
}

TEST_F(MergeTest, NameTreeLeavesAndIntermediateNodes)
{
    struct Case {
        int names;
        std::vector<int> leafSizes;  // pairs per leaf under the root (checked for small trees)
        int rootKids;
    };
    // A leaf holds up to 50 names and a node up to 100 kids. 120 names make leaves of 50, 50 and
    // 20; 5,000 make exactly 100 leaves, which still fit under the root; 5,001 make 101, so a
    // level is put between and the root has two kids.
    for (const Case& c :
        {Case {120, {50, 50, 20}, 3}, Case {50 * 100, {}, 100}, Case {50 * 100 + 1, {}, 2}}) {
        SCOPED_TRACE(c.names);
        Document doc = Document::createBlank();
        std::map<QByteArray, Object> map;
        // Padding with zeros makes the byte order of the keys equal to their numeric order: the
        // last of 120 names is D00119.
        for (int i = 0; i < c.names; ++i)
            map[QByteArray("D") + QByteArray::number(i).rightJustified(5, '0')] =
                Object::integer(i);
        Object root = Object::addIndirect(doc, Object::newDictionary(doc));
        ASSERT_TRUE(CPE_DocMerger::WriteNameTree(doc, map, root));
        const Object kids = root.get("Kids");
        EXPECT_EQ(kids.size(), c.rootKids);
        // Each pair takes two entries, so a leaf of 50 names has an array of 100. The larger trees
        // list no leaf sizes and skip this loop.
        for (size_t i = 0; i < c.leafSizes.size(); ++i)
            EXPECT_EQ(kids.at(int(i)).get("Names").size(), 2 * c.leafSizes[i]);
        // Every node below the root has /Limits and either /Kids or /Names.
        std::function<int(Object)> count = [&](Object node) {
            // Counts the pairs below a node by recursion: a leaf returns half the size of its
            // array, any other node the sum over its kids. The root is not passed in, since it has
            // no /Limits to check.
            EXPECT_EQ(node.get("Limits").size(), 2);
            if (node.contains("Names"))
                return node.get("Names").size() / 2;
            int n = 0;
            const Object k = node.get("Kids");
            EXPECT_LE(k.size(), 100);
            for (int i = 0; i < k.size(); ++i)
                n += count(k.at(i));
            return n;
        };
        int total = 0;
        for (int i = 0; i < kids.size(); ++i)
            total += count(kids.at(i));
        EXPECT_EQ(total, c.names);
        // The upper limit of the last kid must be the greatest key of the map, even when that kid
        // is an intermediate node.
        EXPECT_EQ(kids.at(kids.size() - 1).get("Limits").at(1).toBytes(), map.rbegin()->first);
    }
}

}  // namespace
