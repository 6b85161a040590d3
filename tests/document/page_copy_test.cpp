// What a copied page keeps: a crop box it inherits from its page-tree node, whichever operation
// copies it; and bookmarks to inserted pages that lead to those pages where they landed.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "document/merge.h"
#include "document/page_organizer.h"
#include "page_organizer_fixture.h"
#include "pdfcore/navigation.h"

namespace {

using namespace qx::document::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
namespace pc = qx::pdfcore;

// Two pages under a node holding the crop box [10 20 250 350] and a page under a node without
// one; media box and resources on the root.
MiniPdf croppedTree()
{
    MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The node's number is reserved with an empty body first, because its pages name it as /Parent
    // while the node lists their numbers in /Kids; the real body is set once the kids exist.
    // `base` keeps the page labels running: node(2, 0) makes Page 1 and Page 2, node(1, 2) makes
    // Page 3.
    auto node = [&](int count, int base, const std::string& extra) {
        const int self = pdf.add("");
        std::string kids;
        for (int i = 0; i < count; ++i) {
            const int content = pdf.addStream(
                "BT /F1 12 Tf 30 30 Td (Page " + std::to_string(base + i + 1) + ") Tj ET");
            kids += std::to_string(pdf.add("<< /Type /Page /Parent " + std::to_string(self) +
                        " 0 R /Contents " + std::to_string(content) + " 0 R >>")) +
                " 0 R ";
        }
        pdf.setObject(self,
            "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(count) +
                " " + extra + " >>");
        return self;
    };
    // The crop box stands only on this node, so a copy that looks just at the page's own
    // dictionary, or at the root, misses it.
    const int cropped = node(2, 0, "/CropBox [10 20 250 350]");
    const int plain = node(1, 2, "");
    // Object 2 is the /Parent both nodes already name. /Count is 3, the number of pages below, not
    // the two kids.
    pdf.setObject(2,
        "<< /Type /Pages /Kids [" + std::to_string(cropped) + " 0 R " + std::to_string(plain) +
            " 0 R] /Count 3 /MediaBox [0 0 300 400] /Resources << /Font << /F1 " +
            std::to_string(font) + " 0 R >> >> >>");
    return pdf;
}

TEST(PageCopy, AnInheritedCropBoxIsKept)
{
    QTemporaryDir dir;
    const QString cropped = dir.filePath(QStringLiteral("cropped.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    // The merge case takes file paths while the others open bytes from memory. Each QFile is
    // destroyed at the end of its round, which closes it before the merger reads the path.
    for (const auto& [path, bytes] : {std::pair {cropped, croppedTree().bytes()},
             std::pair {plain, MiniPdf::withPages(1).bytes()}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const struct {
        const char* operation;
        std::function<Document()> make;
        int page;  // where page 2 of the tree lands
    } cases[] = {
        {"insert",
            [] {
                // The manager belongs to the document that receives the page, and Init names the
                // source. InsertPage takes the target position first, then the source index.
                Document target = openPdf(MiniPdf::withPages(1));
                Document source = openPdf(croppedTree());
                CPE_PageOrganizerMgr mgr(target);
                EXPECT_EQ(mgr.Init(source, 0), 1);
                EXPECT_FALSE(mgr.InsertPage(0, 1).isNull());
                return target;
            },
            0},
        {"extract",
            [] {
                // Here the roles are turned round: the manager sits on the source and Init names
                // the receiver, with 1 as its second argument.
                Document source = openPdf(croppedTree());
                Document part = Document::createBlank();
                CPE_PageOrganizerMgr mgr(source);
                EXPECT_EQ(mgr.Init(part, 1), 1);
                EXPECT_EQ(mgr.ExtractPage(1), 1);
                return part;
            },
            0},
        {"replace",
            [] {
                Document target = openPdf(MiniPdf::withPages(2));
                Document source = openPdf(croppedTree());
                CPE_PageOrganizerMgr mgr(target);
                EXPECT_EQ(mgr.Init(source, 0), 1);
                EXPECT_FALSE(mgr.ReplacePage(1, 1).isNull());
                return target;
            },
            1},
        {"exchange across nodes",
            [] {
                // Index 1 lies under the node with the crop box and index 2 under the one without,
                // so after the exchange the page can no longer inherit its box and has to hold its
                // own.
                Document doc = openPdf(croppedTree());
                CPE_PageOrganizerMgr mgr(doc);
                EXPECT_EQ(mgr.ExchangePages(1, 2), 1);
                return doc;
            },
            2},
        {"merge",
            [&] {
                // The plain file gives one page, so index 1 of the tree lands at 1 + 1 = 2.
                CPE_DocMerger merger;
                merger.AddFile(plain);
                merger.AddFile(cropped);
                EXPECT_EQ(merger.FinishMerge({}, {plain, cropped}, CPE_MergeDocInfo()), 1);
                return merger.GetTarget();
            },
            2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const Document result = c.make();
        ASSERT_GT(result.pageCount(), c.page);
        EXPECT_EQ(pageText(result, c.page), "Page 2");
        const pc::Rect crop = pc::pageBox(result, c.page, pc::PageBox::Crop);
        // All four edges differ from the media box [0 0 300 400], so falling back to it cannot
        // pass.
        EXPECT_EQ(crop.x0, 10);
        EXPECT_EQ(crop.y0, 20);
        EXPECT_EQ(crop.x1, 250);
        EXPECT_EQ(crop.y1, 350);
        expectQpdfClean(result);
    }
}

// The source's bookmarks "One" (its page 1) and "Three" (its page 3) hang under the file's own
// bookmark and lead to where those pages were inserted, at the front, in the middle or at the end.
TEST(PageCopy, BookmarksToInsertedPagesLeadToThem)
{
    MiniPdf src = MiniPdf::withPages(3);                                           // pages 5, 7, 9
    src.add("<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>");          // 10
    src.add("<< /Title (One) /Parent 10 0 R /Next 12 0 R /Dest [5 0 R /Fit] >>");  // 11
    // This bookmark uses a go-to action where the first has a plain /Dest, so both ways of naming
    // a page go through the copy.
    src.add(
        "<< /Title (Three) /Parent 10 0 R /Prev 11 0 R /A << /S /GoTo /D [9 0 R /XYZ 0 100 0] >> "
        ">>");  // 12
    src.setObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>");
    // `at` is the insertion index in the three-page target, `pages` the source indices in order,
    // `one` and `three` the indices expected for the bookmarks. With at 2 and pages {0, 1, 2} the
    // copies land at 2, 3 and 4, so One leads to 2 and Three to 4.
    const struct {
        int at;
        std::vector<int> pages;
        int one;
        int three;
    } cases[] = {
        {0, {0, 2}, 0, 1},
        {1, {0, 2}, 1, 2},
        {3, {0, 2}, 3, 4},
        {0, {0, 1, 2}, 0, 2},
        {2, {0, 1, 2}, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            "at " + std::to_string(c.at) + ", " + std::to_string(c.pages.size()) + " pages");
        Document source = openPdf(src);
        Document target = openPdf(MiniPdf::withPages(3));
        CPE_PageOrganizerMgr mgr(target);
        ASSERT_EQ(mgr.Init(source, 0), 1);
        for (size_t i = 0; i < c.pages.size(); ++i)
            ASSERT_FALSE(mgr.InsertPage(c.at + int(i), c.pages[i]).isNull());
        // Called once the pages are in the target, so that there are copies for the bookmarks to
        // lead to, and before ReleaseMap.
        mgr.AddSourceOutline(target, c.at, source, c.pages, QStringLiteral("Source.pdf"));
        mgr.ReleaseMap();
        const std::vector<pc::OutlineItem> items = pc::outlines(target);
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(items[0].children.size(), 2u);
        EXPECT_EQ(items[0].children[0].title, QStringLiteral("One"));
        EXPECT_EQ(items[0].children[0].destination.pageIndex, c.one);
        EXPECT_EQ(items[0].children[1].title, QStringLiteral("Three"));
        EXPECT_EQ(items[0].children[1].destination.pageIndex, c.three);
        // Ties the expected indices to real pages: a bookmark could match the table while the
        // pages themselves landed elsewhere.
        EXPECT_EQ(pageText(target, c.one), "Page 1");
        EXPECT_EQ(pageText(target, c.three), "Page 3");
        expectQpdfClean(target);
    }
}

}  // namespace
