/*
 * Checks the ways of finding pages in a page tree against each other: by index, from page object
 * to index, by walking the whole tree, and in slices through `TransientPageReader`. Generators
 * build flat, nested, very deep and looping trees and note the page objects' numbers in page
 * order, which serves as the expected answer. The look-ups are repeated after edits, so an index
 * kept from before an edit would show up as a wrong page. For deep chains, mutool's verdict is
 * compared as well.
 */
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "interop.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "pdfcore/textpage.h"
#include "pdfcore_fixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace qx::pdfcore;

TEST(PageTreeWalk, GivesThePagesInIndexOrder)
{
    test::MiniPdf pdf;
    // Nodes 3 and 4 hold the pages 5 to 6 and 7 to 9. The second gives its pages a rotation and a
    // box to inherit, and the last page overrides the box.
    const int a = pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>");
    const int b = pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R 9 0 R] /Count 3 "
                          "/Rotate 90 /MediaBox [0 0 400 200] >>");
    for (int i = 0; i < 5; ++i)
        pdf.add("<< /Type /Page /Parent " + std::to_string(i < 2 ? a : b) + " 0 R " +
            (i == 4 ? "/MediaBox [0 0 300 100]" : "") + " >>");
    struct Case {
        const char* what;
        std::string count;  // what the second node claims to hold
    };
    // In the second case the node claims 1 page while its Kids hold 3; the root says 5 both times.
    for (const Case& c : {Case {"counts right", "3"}, Case {"count wrong", "1"}}) {
        SCOPED_TRACE(c.what);
        pdf.setObject(b,
            "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R 9 0 R] /Count " + c.count +
                " /Rotate 90 /MediaBox [0 0 400 200] >>");
        pdf.setObject(2,
            "<< /Type /Pages /Kids [" + std::to_string(a) + " 0 R " + std::to_string(b) +
                " 0 R] /Count 5 >>");
        OpenResult r = Document::openMemory(pdf.bytes());
        ASSERT_TRUE(r.ok());
        const Document& doc = r.document;
        const std::vector<Object> all = pageDictionaries(doc);
        // The walk gives one slot for each index up to the page count, even where no page can be
        // found.
        ASSERT_EQ(int(all.size()), doc.pageCount());
        for (int i = 0; i < doc.pageCount(); ++i) {
            Object expected;
            // With a wrong count the look-up by index may fail for some pages. The walk must then
            // have null in that slot, so the two ways agree on failures as well as on pages.
            try {
                expected = pageDictionary(doc, i);
            } catch (const PdfError&) {
                EXPECT_TRUE(all[size_t(i)].isNull()) << i;
                continue;
            }
            EXPECT_EQ(all[size_t(i)].objectNumber(), expected.objectNumber()) << i;
            // The `Of` forms start from the dictionary the walk gave, the others from the index;
            // both must come to the same inherited values.
            EXPECT_EQ(pageRotationOf(all[size_t(i)]), pageRotation(doc, i));
            const Rect x = pageBoxOf(all[size_t(i)], PageBox::Crop);
            const Rect y = pageBox(doc, i, PageBox::Crop);
            EXPECT_EQ(x.width(), y.width());
            EXPECT_EQ(x.height(), y.height());
        }
    }
}

namespace {

// `n` pages showing "Page k", under one node (fanout 0) or a tree of nodes of at most `fanout`
// kids; `order` gets the page objects' numbers in page order. Page k is 200 + k * `widthStep`
// wide.
QByteArray treeOf(int n, int fanout, std::vector<int>& order, int widthStep = 0)
{
    test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::vector<int> contents;
    order.clear();
    for (int i = 0; i < n; ++i) {
        contents.push_back(
            pdf.addStream("BT /F1 12 Tf 10 10 Td (Page " + std::to_string(i + 1) + ") Tj ET"));
        // Only reserves the number: the page's text names its parent, which is not known until the
        // nodes exist. Contents and pages alternate, so with the font at 3 the pages are 5, 7, 9
        // and so on.
        order.push_back(pdf.add(""));
    }
    // A page or node one level down, with the number of pages beneath it; a page counts as 1.
    struct Kid {
        int num, count;
    };
    std::vector<Kid> level;
    for (int page : order)
        level.push_back({page, 1});
    std::map<int, int> parentOf;
    std::map<int, std::vector<Kid>> kidsOf;
    kidsOf[2] = {};
    // Each round groups the current level into nodes until it fits under the root. With 40 pages
    // and a fanout of 3 the level shrinks 40, 14, 5, 2; with 8 it goes 40, 5. A fanout of 0 skips
    // this, and all pages hang under the root.
    while (fanout > 0 && int(level.size()) > fanout) {
        std::vector<Kid> up;
        for (size_t s = 0; s < level.size(); s += size_t(fanout)) {
            const int node = pdf.add("");
            int count = 0;
            // The last group may be short: 13 nodes of 3 take 39 pages, and the fourteenth holds
            // one.
            for (size_t k = s; k < std::min(level.size(), s + size_t(fanout)); ++k) {
                kidsOf[node].push_back(level[k]);
                parentOf[level[k].num] = node;
                count += level[k].count;
            }
            up.push_back({node, count});
        }
        level = up;
    }
    // What is left goes under object 2, the root, whose number is fixed by the catalog.
    for (const Kid& k : level) {
        kidsOf[2].push_back(k);
        parentOf[k.num] = 2;
    }
    // Written after the grouping, when each node's parent and kids are both known. Count is the
    // sum over the kids, so it gives pages and not direct kids.
    for (const auto& [node, kids] : kidsOf) {
        std::string refs;
        int count = 0;
        for (const Kid& k : kids) {
            refs += std::to_string(k.num) + " 0 R ";
            count += k.count;
        }
        // The root is the one node without a Parent entry.
        pdf.setObject(node,
            "<< /Type /Pages " +
                (node == 2 ? std::string()
                           : "/Parent " + std::to_string(parentOf[node]) + " 0 R ") +
                "/Kids [" + refs + "] /Count " + std::to_string(count) + " >>");
    }
    for (int i = 0; i < n; ++i)
        pdf.setObject(order[size_t(i)],
            "<< /Type /Page /Parent " + std::to_string(parentOf[order[size_t(i)]]) +
                " 0 R /MediaBox [0 0 " + std::to_string(200 + i * widthStep) +
                " 100] /Resources << /Font << /F1 " + std::to_string(font) +
                " 0 R >> >> /Contents " + std::to_string(contents[size_t(i)]) + " 0 R >>");
    return pdf.bytes();
}

// A label for the trace and the fanout passed to `treeOf`; 0 means no nodes between root and
// pages.
struct Shape {
    const char* what;
    int fanout;
};
constexpr Shape kShapes[] = {{"flat", 0}, {"balanced", 3}, {"two levels", 8}};

// Every page as `order` has them: look-ups both ways, in a jumping order and in turn, against
// the walk of the whole tree.
void expectPages(const Document& doc, const std::vector<int>& order)
{
    // Fatal, as the indices below rely on it, but it leaves just this helper and not the test that
    // called it.
    ASSERT_EQ(doc.pageCount(), int(order.size()));
    const int n = int(order.size());
    std::vector<int> visits;
    // For 40 pages this visits 39, 32, 25, 18, 11 and 4 before the run from 0 to 39, so look-ups
    // start far from one another and go backwards.
    for (int i = n - 1; i >= 0; i -= 7)
        visits.push_back(i);
    for (int i = 0; i < n; ++i)
        visits.push_back(i);
    for (int i : visits) {
        const Object page = pageDictionary(doc, i);
        EXPECT_EQ(page.objectNumber(), order[size_t(i)]) << "page " << i;
        EXPECT_EQ(pageIndexOf(doc, page), i) << "page " << i;
    }
    const std::vector<Object> walked = pageDictionaries(doc);
    ASSERT_EQ(int(walked.size()), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(walked[size_t(i)].objectNumber(), order[size_t(i)]) << "walk " << i;
}

// The text page `index` shows.
QString textOf(const Document& doc, int index)
{
    return TextPage::load(doc, index).text().trimmed();
}

}  // namespace

TEST(PageTreeIndex, FindsEveryPageOfEachShapeBothWays)
{
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        std::vector<int> order;
        OpenResult r = Document::openMemory(treeOf(40, shape.fanout, order));
        ASSERT_TRUE(r.ok());
        // The reverse look-up first, before any forward one has been made.
        EXPECT_EQ(pageIndexOf(r.document, Object::reference(r.document, order[33])), 33);
        expectPages(r.document, order);
        for (int i : {39, 0, 17})
            EXPECT_EQ(textOf(r.document, i), QStringLiteral("Page %1").arg(i + 1));
        // A page drawn while its text page is open comes from MuPDF's open pages.
        const TextPage open = TextPage::load(r.document, 5);
        EXPECT_EQ(textOf(r.document, 5), QStringLiteral("Page 6"));
        // The last of 40 pages has index 39. The index look-up throws, while the reverse look-up
        // below answers -1 for an object that is no page.
        EXPECT_THROW(pageDictionary(r.document, 40), PdfError);
        EXPECT_EQ(pageIndexOf(r.document, Object::reference(r.document, 1)), -1);  // catalog
    }
}

TEST(PageTreeIndex, FollowsEditsOfTheTree)
{
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        std::vector<int> order;
        OpenResult r = Document::openMemory(treeOf(30, shape.fanout, order));
        ASSERT_TRUE(r.ok());
        const Document& doc = r.document;
        expectPages(doc, order);  // the index knows every page before each edit

        insertBlankPage(doc, 12, {0, 0, 300, 300});
        // The new page's object number is not known beforehand, so it is read from the walk. The
        // count that follows shows it is a new number and not a neighbour's.
        order.insert(order.begin() + 12, pageDictionaries(doc)[12].objectNumber());
        EXPECT_EQ(std::count(order.begin(), order.end(), order[12]), 1);
        expectPages(doc, order);

        deletePage(doc, 3);
        order.erase(order.begin() + 3);
        expectPages(doc, order);
        // Index 3 held "Page 4"; with that gone, "Page 5" has moved up.
        EXPECT_EQ(textOf(doc, 3), QStringLiteral("Page 5"));

        // One page was added and one deleted, so there are 30 again and 29 is the last index.
        // Rotating `order` left by one is the same move.
        movePage(doc, 0, 29);
        std::rotate(order.begin(), order.begin() + 1, order.end());
        expectPages(doc, order);
        EXPECT_EQ(textOf(doc, 29), QStringLiteral("Page 1"));

        // Kids swapped through the object layer: the counts stay as they were.
        Object parent = pageDictionary(doc, 20).get("Parent");
        Object kids = parent.get("Kids");
        // Finds the page's place within its own parent, which differs from its page index when the
        // tree has inner nodes. It needs a right-hand neighbour in the same node to swap with.
        int at = 0;
        while (kids.at(at).objectNumber() != order[20])
            ++at;
        ASSERT_LT(at + 1, kids.size());
        const Object next = kids.at(at + 1);
        // Removing the neighbour and putting it back at `at` swaps the two. No page function is
        // called and no Count changes, so the page index has to notice the edit of the array
        // itself.
        kids.removeAt(at + 1);
        kids.insert(at, next);
        std::swap(order[20], order[21]);
        expectPages(doc, order);
        // The insertion and the deletion cancel out for pages after index 12, and the move shifted
        // them down by one, so index 20 held "Page 22" and 21 "Page 23" before the swap.
        EXPECT_EQ(textOf(doc, 21), QStringLiteral("Page 22"));

        // A new /Kids array under the root: one page of the tree left.
        Object last = pageDictionary(doc, 0);
        Object root = last.get("Parent");
        // Climbs to the node without a parent, since the page may sit several nodes down.
        while (root.get("Parent").isDictionary())
            root = root.get("Parent");
        Object single = Object::newArray(doc);
        single.append(last);
        // The page now hangs directly under the root, so Parent, Kids and Count are all set to
        // agree. The old inner nodes are no longer reached from the root.
        last.set("Parent", root);
        root.set("Kids", single);
        root.set("Count", Object::integer(1));
        order.resize(1);
        expectPages(doc, order);

        // A save reads the document back from what it wrote.
        saveToMemory(doc);
        expectPages(doc, order);
    }
}

namespace {

// Page 5 at the foot of a chain of nodes `levels` long (each node's one kid the next), or, with
// `loopAt` >= 0, a chain whose last node leads back to node `loopAt` of it. `own`: the page holds
// every entry it could inherit.
QByteArray chainTree(int levels, int loopAt, bool own)
{
    test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.addStream("BT /F1 24 Tf 20 40 Td (Deep) Tj ET");
    const int page = pdf.add("");
    // The nodes' numbers are worked out before they are added: font 3, content 4, page 5, so the
    // chain starts at 6. This holds as long as nothing else is added in between.
    const int first = page + 1;
    const int last = first + levels - 1;
    // MediaBox and Resources are on the page in either case; `own` adds CropBox and Rotate, the
    // other two entries a page can inherit.
    pdf.setObject(page,
        "<< /Type /Page /Parent " + std::to_string(last) + " 0 R /MediaBox [0 0 200 100] " +
            (own ? "/CropBox [0 0 200 100] /Rotate 0 " : "") + "/Resources << /Font << /F1 " +
            std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    for (int n = first; n <= last; ++n) {
        // An inner node leads to the next one. The last leads to the page, or with `loopAt` back
        // up the chain: 3 means object 6 + 3 = 9. The page then still names the last node as its
        // parent, but no Kids array leads to it.
        const int kid = n < last ? n + 1 : loopAt >= 0 ? first + loopAt : page;
        pdf.add("<< /Type /Pages /Parent " + std::to_string(n > first ? n - 1 : 2) +
            " 0 R /Kids [" + std::to_string(kid) + " 0 R] /Count 1 >>");
    }
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(first) + " 0 R] /Count 1 >>");
    return pdf.bytes();
}

}  // namespace

TEST(TransientPageReader, ReadsEveryPageInIndexOrderInSlicesAsItIsNow)
{
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        std::vector<int> order;
        // A width step of 1 makes page i 200 + i wide, so a page in the wrong place is seen by its
        // width alone.
        OpenResult r = Document::openMemory(treeOf(40, shape.fanout, order, 1));
        ASSERT_TRUE(r.ok());
        const Document& doc = r.document;
        // An edit not saved is read as the document has it; a page loaded before is shared.
        setPageBox(doc, 7, PageBox::Media, {0, 0, 999, 99});
        const Object loaded = pageDictionary(doc, 30);
        TransientPageReader reader(doc);
        std::vector<Object> pages;
        int more = 0;
        // `next` appends up to 3 pages and says whether more remain. 13 calls give 39 pages and
        // return true; the fourteenth reads the last page and returns false, so a false result can
        // still have brought pages.
        while (reader.next(3, pages))
            ++more;
        EXPECT_FALSE(reader.failed());
        EXPECT_EQ(more, 13);
        EXPECT_EQ(reader.pagesRead(), 40);
        // Asking again after the end adds nothing, as the size below confirms.
        EXPECT_FALSE(reader.next(3, pages));
        ASSERT_EQ(pages.size(), 40u);
        for (int i = 0; i < 40; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pageBoxOf(pages[size_t(i)], PageBox::Crop).width(),
                pageBox(doc, i, PageBox::Crop).width());
            // Compared with fixed numbers too, so that both readers being wrong in the same way
            // would not pass. Page 7 has the width set above.
            EXPECT_EQ(pageBoxOf(pages[size_t(i)], PageBox::Crop).width(), i == 7 ? 999 : 200 + i);
        }
        // The reader gives the dictionary itself, so the loaded handle is resolved before the two
        // are compared.
        EXPECT_TRUE(pages[30] == loaded.resolved());
    }
}

TEST(TransientPageReader, FailsOnTreesMuPdfNumbersOtherwise)
{
    struct Case {
        const char* what;
        std::string root;   // object 2
        std::string inner;  // object 3
    };
    // Pages 4 to 6; object 3 a node holding 5 and 6.
    const Case cases[] = {
        {"counts right", "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 3 >>",
            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
        {"inner count too small", "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 3 >>",
            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 1 >>"},
        {"root count too large", "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 4 >>",
            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
        {"cycle", "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 3 >>",
            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 3 0 R] /Count 2 >>"},
        {"kid missing", "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 3 >>",
            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 60 0 R] /Count 2 >>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MiniPdf pdf;
        // Object 2 is replaced and the inner node becomes 3, so the pages are 4 to 6 as the cases
        // expect: 4 under the root, 5 and 6 under the inner node.
        pdf.setObject(2, c.root);
        pdf.add(c.inner);
        for (int i = 0; i < 3; ++i)
            pdf.add("<< /Type /Page /Parent " + std::string(i ? "3" : "2") +
                " 0 R /MediaBox [0 0 " + std::to_string(100 + i) + " 100] >>");
        OpenResult r = Document::openMemory(pdf.bytes());
        ASSERT_TRUE(r.ok());
        TransientPageReader reader(r.document);
        std::vector<Object> pages;
        // The loop ends both when the pages run out and when the reader gives up; `failed()` is
        // what tells these apart.
        while (reader.next(1, pages))
            ;
        // Made a `std::string` so that the text is compared and not two pointers.
        const bool right = c.what == std::string("counts right");
        EXPECT_EQ(reader.failed(), !right);
        // After a failure the pages gathered so far are not looked at, since their indices cannot
        // be relied on.
        if (right) {
            ASSERT_EQ(pages.size(), 3u);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(pageBoxOf(pages[size_t(i)], PageBox::Media).width(), 100 + i);
        }
    }
}

// A page down a chain of nodes is found, both ways, while MuPDF can read it (and draws, as
// mutool draws it): at any depth when it holds what it could inherit, else within MuPDF's reach;
// deeper, or round a loop, it is refused as mutool refuses it. Each look-up passes a node once,
// however deep the chain.
TEST(PageTreeIndex, FindsAPageDownAChainOfNodesWhereMuPdfReadsIt)
{
    // `levels` counts the nodes between root and page, `loopAt` is the node the last one leads
    // back to or -1 for none, and `own` says whether the page holds the entries it could inherit.
    struct Case {
        const char* what;
        int levels;
        int loopAt;
        bool own;
    };
    const Case cases[] = {{"one node", 1, -1, false}, {"deepest read", 99, -1, false},
        {"one level too deep", 100, -1, false}, {"20,000 levels", 20000, -1, false},
        {"20,000 levels, nothing to inherit", 20000, -1, true},
        {"a loop near the top", 40, 3, false}, {"a loop at the foot", 20000, 19990, true}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = chainTree(c.levels, c.loopAt, c.own);
        const QString path = dir.filePath(QStringLiteral("chain.pdf"));
        QFile file(path);
        // The cases share one path, and a chain of 40 follows one of 20,000, so the old content
        // has to be cut off.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closed before mutool runs, so that buffered bytes are on disk when the other process
        // reads them.
        file.close();
        QString error;
        const bool theyDraw =
            !qx::test::renderWithOther(QStringLiteral("mutool"), path, 0, 36, &error).isNull();
        // A null image means mutool refused. 99 levels pass and 100 do not, unless the page
        // inherits nothing, when 20,000 pass as well; a loop is refused either way.
        EXPECT_EQ(theyDraw, (c.levels < 100 || c.own) && c.loopAt < 0) << error.toStdString();
        OpenResult r = Document::openMemory(bytes);
        ASSERT_TRUE(r.ok());
        const Document& doc = r.document;
        // Even the refused trees open and report the one page their root claims. The failure comes
        // when that page is looked up.
        ASSERT_EQ(doc.pageCount(), 1);
        // What is expected of the library from here on follows from whether mutool drew the page.
        if (!theyDraw) {
            EXPECT_THROW(pageDictionary(doc, 0), PdfError);
            EXPECT_THROW(TextPage::load(doc, 0), PdfError);
            continue;
        }
        // The page is object 5 in every chain, whatever its depth.
        EXPECT_EQ(pageDictionary(doc, 0).objectNumber(), 5);
        EXPECT_EQ(pageIndexOf(doc, Object::reference(doc, 5)), 0);
        EXPECT_EQ(textOf(doc, 0), QStringLiteral("Deep"));
    }
}
