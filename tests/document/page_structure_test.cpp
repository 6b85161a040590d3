// Pages copied between tagged documents keep a structure map that tells the truth: every page's
// ParentTree entry names elements on that same page, each element's marked content lies on a
// page of the document, no two pages share an entry, and /MarkInfo says tagged only with a
// structure tree there. A made file and a LibreOffice tagged export, inserted, extracted and
// replaced, and files combined.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "document/doc_source.h"
#include "document/document_impl.h"
#include "document/merge.h"
#include "document/page_organizer.h"
#include "document/page_structure.h"
#include "host/app_impl.h"
#include "office.h"
#include "page_organizer_fixture.h"

namespace {

using namespace qx::document::test;
namespace pc = qx::pdfcore;

// ASSERT_TRUE returns from this helper alone; the calling test goes on with no file written, so a
// failed open shows up again in the steps that read it. The QFile closes and flushes when it goes
// out of scope, before a reader opens the path.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// `n` tagged pages: page k shows "Tk" as MCID 0 of a /P element, and a link on it is the
// content of a /Link element through its /StructParent. The ParentTree lists its keys out of
// order (0, n, 1, n + 1, ...), as some writers do.
QByteArray taggedPdf(int n, const std::string& tag)
{
    // Objects 1 and 2 are left for the catalog and the page tree, so the first add() gives 3. Both
    // are filled in at the end, when the numbers they refer to are known.
    MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");  // 3
    // The tree root and the document element are added empty to get their numbers, because the
    // elements below name them in /P before their kids are known. setObject fills them after the
    // loop.
    const int root = pdf.add("");
    const int document = pdf.add("");
    std::string documentKids, nums, kids;
    // k counts from 1 for the titles while keys count from 0. With n = 3, page 2 shows "T2" style
    // text, has /StructParents 1, and its link has /StructParent 4.
    for (int k = 1; k <= n; ++k) {
        const std::string t = tag + std::to_string(k);
        const int contents =
            pdf.addStream("/P << /MCID 0 >> BDC BT /F1 12 Tf 10 50 Td (" + t + ") Tj ET EMC");
        const int link = pdf.add("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] "
                                 "/StructParent " +
            std::to_string(n + k - 1) + " >>");
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                                 "/StructParents " +
            std::to_string(k - 1) + " /Resources << /Font << /F1 " + std::to_string(font) +
            " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R /Annots [" +
            std::to_string(link) + " 0 R] >>");
        // /K 0 is a bare MCID; it means marked content 0 of the page in /Pg. /Para is not a
        // standard type, so the root's /RoleMap maps it to /P.
        const int para = pdf.add("<< /Type /StructElem /S /Para /P " + std::to_string(document) +
            " 0 R /Pg " + std::to_string(page) + " 0 R /T (" + t + ") /K 0 >>");
        const int linkElement = pdf.add("<< /Type /StructElem /S /Link /P " +
            std::to_string(document) + " 0 R /Pg " + std::to_string(page) +
            " 0 R /K [<< /Type /OBJR /Obj " + std::to_string(link) + " 0 R >>] >>");
        documentKids += std::to_string(para) + " 0 R " + std::to_string(linkElement) + " 0 R ";
        // A page's entry is an array indexed by MCID, while an annotation's entry further down is
        // the element itself. expectTruthfulStructure relies on this difference. For n = 3 the
        // keys come out as 0, 3, 1, 4, 2, 5.
        nums += std::to_string(k - 1) + " [" + std::to_string(para) + " 0 R] ";
        nums += std::to_string(n + k - 1) + " " + std::to_string(linkElement) + " 0 R ";
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.setObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    // Pages use keys 0 to n - 1 and links n to 2n - 1, so 2n is the first free key.
    pdf.setObject(root,
        "<< /Type /StructTreeRoot /K [" + std::to_string(document) +
            " 0 R] /RoleMap << /Para /P >> /ParentTree << /Nums [" + nums +
            "] >> /ParentTreeNextKey " + std::to_string(2 * n) + " >>");
    pdf.setObject(document,
        "<< /Type /StructElem /S /Document /P " + std::to_string(root) + " 0 R /K [" +
            documentKids + "] >>");
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot " + std::to_string(root) +
            " 0 R /MarkInfo << /Marked true >> >>");
    return pdf.bytes();
}

void collectNumbers(const pc::Object& node, std::map<long long, pc::Object>& out, int depth = 0)
{
    // The depth limit ends the walk if /Kids leads back to an ancestor.
    if (!node.isDictionary() || depth > 32)
        return;
    const pc::Object nums = node.get("Nums");
    // The pairs are read one after another without looking at /Limits or relying on order, so the
    // shuffled keys of the made file are all found. A trailing key without a value is skipped, and
    // a key listed twice keeps its last value.
    for (int i = 0; i + 1 < nums.size(); i += 2)
        out[nums.at(i).toInt()] = nums.at(i + 1);
    const pc::Object kids = node.get("Kids");
    for (int i = 0; i < kids.size(); ++i)
        collectNumbers(kids.at(i), out, depth + 1);
}

// Whether the element hangs under the structure tree root through its /P chain.
bool underRoot(pc::Object e, int root)
{
    // The limit of 64 steps ends a /P chain that loops. A chain that runs out before it meets the
    // root's object number counts as detached.
    for (int depth = 0; depth < 64 && e.isDictionary(); ++depth) {
        if (e.objectNumber() == root)
            return true;
        e = e.get("P");
    }
    return false;
}

// The checks named at the top; the number of pages whose structure is kept.
int expectTruthfulStructure(const pc::Document& doc)
{
    const pc::Object root = pc::catalog(doc).get("StructTreeRoot");
    const bool marked = pc::catalog(doc).get("MarkInfo").get("Marked").toBool();
    // Without a tree there is nothing for a key to name, so a page that still has /StructParents
    // is an error here, as is a /Marked flag left behind.
    if (!root.isDictionary()) {
        EXPECT_FALSE(marked) << "marked without a structure tree";
        for (int i = 0; i < doc.pageCount(); ++i)
            EXPECT_FALSE(pc::pageDictionary(doc, i).contains("StructParents")) << "page " << i + 1;
        return 0;
    }
    std::map<long long, pc::Object> entries;
    collectNumbers(root.get("ParentTree"), entries);
    // Page keys and annotation keys index the same ParentTree, so both go into this one set. A
    // page and a link with the same number are reported just as two pages would be.
    std::set<long long> used;
    // Object numbers of the document's pages, used by the walk at the end to tell a live /Pg from
    // one that points to a page outside the page tree.
    std::set<int> pages;
    for (int i = 0; i < doc.pageCount(); ++i)
        pages.insert(pc::pageDictionary(doc, i).objectNumber());
    int tagged = 0;
    for (int i = 0; i < doc.pageCount(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const pc::Object page = pc::pageDictionary(doc, i);
        const pc::Object annots = page.get("Annots");
        for (int a = 0; a < annots.size(); ++a) {
            const pc::Object key = annots.at(a).get("StructParent");
            if (key.isNull())
                continue;
            EXPECT_TRUE(used.insert(key.toInt()).second) << "key " << key.toInt() << " shared";
            // operator[] adds a default Object for a key the tree lacks, so a missing entry is
            // caught by the dictionary check on the next line and not by a lookup failure.
            const pc::Object e = entries[key.toInt()];
            EXPECT_TRUE(e.isDictionary()) << "annotation key " << key.toInt() << " names nothing";
            EXPECT_EQ(e.get("Pg").objectNumber(), page.objectNumber());
            // The link must work in both directions: the annotation's key leads to the element,
            // and one of the element's /OBJR kids leads back to the same annotation object.
            const pc::Object k = e.get("K");
            bool names = false;
            for (int j = 0; j < k.size(); ++j)
                names |= k.at(j).get("Obj").objectNumber() == annots.at(a).objectNumber();
            EXPECT_TRUE(names) << "the element does not name its annotation";
            EXPECT_TRUE(underRoot(e, root.objectNumber()));
        }
        const pc::Object key = page.get("StructParents");
        // A page without a key is no failure here, it is just not counted. Callers therefore have
        // to compare the returned count with the number they expect, or a page that lost its
        // structure would go unnoticed.
        if (key.isNull())
            continue;
        EXPECT_TRUE(used.insert(key.toInt()).second) << "key " << key.toInt() << " shared";
        // The index into this list is the MCID. An empty list fails, since the page then claims
        // structure it does not have.
        const pc::Object list = entries[key.toInt()];
        EXPECT_TRUE(list.isArray() && list.size() > 0) << "key " << key.toInt() << " names nothing";
        for (int m = 0; m < list.size(); ++m) {
            const pc::Object e = list.at(m);
            // A gap in the list is allowed: an MCID may have no element.
            if (e.isNull())
                continue;
            EXPECT_EQ(e.get("Pg").objectNumber(), page.objectNumber())
                << "MCID " << m << " names an element of another page";
            EXPECT_TRUE(underRoot(e, root.objectNumber()));
        }
        ++tagged;
    }
    // Every element with marked content of its own has its page in the document.
    std::function<void(const pc::Object&, int)> walk = [&](const pc::Object& e, int depth) {
        if (!e.isDictionary() || depth > 64)
            return;
        const pc::Object k = e.get("K");
        // An integer kid is an MCID. For an array the first kid alone decides, so an element whose
        // array starts with a child element is not tested for content of its own.
        const bool content = k.isInteger() || (k.isArray() && k.size() > 0 && k.at(0).isInteger());
        if (content)
            EXPECT_TRUE(pages.count(e.get("Pg").objectNumber()))
                << "an element claims marked content of a page not in the document";
        // /Type is optional on a structure element, so /S is accepted as well. Marked-content and
        // object references have no /S and are not walked into.
        if (k.isArray())
            for (int j = 0; j < k.size(); ++j)
                if (k.at(j).get("Type").isName("StructElem") || k.at(j).contains("S"))
                    walk(k.at(j), depth + 1);
        // /K may hold a single element directly instead of an array.
        if (k.isDictionary() && k.contains("S"))
            walk(k, depth + 1);
    };
    walk(root, 0);
    return tagged;
}

class PageStructureTest : public ::testing::Test {
protected:
    CPE_DocumentImpl* open(const QString& path)
    {
        // Assigning the new source destroys the one from the previous call, so a test has to
        // finish with one document, usually by taking it through roundTrip, before it opens the
        // next.
        source = std::make_unique<CPE_DocSource>();
        // The facade has to exist before it is used below, and the provider is attached after
        // LoadDocument has run.
        source->CreateFacade();
        QString p = path;
        EXPECT_TRUE(source->LoadDocument(&p, 0));
        source->GetFacade()->AttachSource(source->GetProvider());
        return source->GetFacade();
    }
    // Saved with garbage collection, checked by qpdf, read back.
    pc::Document roundTrip(const pc::Document& doc) { return openPdf(expectQpdfClean(doc)); }

    // Members are destroyed in reverse order: the source goes first, while the directory with its
    // file and the application object are still there.
    CPE_AppImpl app;
    QTemporaryDir dir;
    std::unique_ptr<CPE_DocSource> source;
};

// A page's text as its /P element's title names it (the made file's elements carry /T).
std::string titleOfPage(const pc::Document& doc, int index)
{
    const pc::Object root = pc::catalog(doc).get("StructTreeRoot");
    std::map<long long, pc::Object> entries;
    collectNumbers(root.get("ParentTree"), entries);
    // A page without a key gives an empty title, which is how the cases below mark an untagged
    // page. For the others, at(0) is the element of MCID 0, the one paragraph of each made page.
    const pc::Object key = pc::pageDictionary(doc, index).get("StructParents");
    return key.isNull() ? std::string()
                        : entries[key.toInt()].at(0).get("T").toBytes().toStdString();
}

TEST_F(PageStructureTest, CopiedPagesBringTheirElementsRenumbered)
{
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    write(a, taggedPdf(3, "a"));
    write(plain, MiniPdf::withPages(2).bytes());
    // The made file has to pass the checks before any copying, so that a later failure points to
    // the page operation and not to taggedPdf.
    const pc::Document original = openPdf(taggedPdf(3, "a"));
    ASSERT_EQ(expectTruthfulStructure(original), 3);

    struct Case {
        const char* name;
        QString file;
        // Returns the document to check: the opened one for edits in place, or the new part for an
        // extraction.
        std::function<pc::Document(CPE_DocumentImpl*)> run;
        int tagged;                       // pages whose structure is kept
        bool marked;                      // /MarkInfo /Marked of the result
        std::vector<std::string> titles;  // the title of each page's element
    };
    // Copies and targets start with the same keys, 0 to 5 for three pages. If a copied page kept
    // its key, the "shared" check would fail or the title would be that of another page.
    const std::vector<Case> cases {
        {"the file inserted into itself", a,
            [&](CPE_DocumentImpl* doc) {
                pc::OpenResult other = pc::Document::open(a);
                // Page numbers are zero-based. Inserting all three pages at 1 puts them after the
                // first page, giving a1, then a1 a2 a3, then a2 a3.
                EXPECT_TRUE(doc->InsertPagesFromDocument(1, &other.document, {0, 1, 2}, 0, 0, {}));
                return *doc->GetPDFDocument();
            },
            6, true, {"a1", "a1", "a2", "a3", "a2", "a3"}},
        {"pages 2-3 extracted", a,
            [&](CPE_DocumentImpl* doc) {
                pc::Document part = pc::Document::createBlank();
                EXPECT_TRUE(doc->ExtractPages({1, 2}, &part));
                return part;
            },
            2, true, {"a2", "a3"}},
        {"page 1 replaced by page 3 of the file", a,
            [&](CPE_DocumentImpl* doc) {
                pc::OpenResult other = pc::Document::open(a);
                // Page a3 is now in the file twice, and each copy needs elements whose /Pg is that
                // copy.
                EXPECT_TRUE(doc->ReplacePages(0, &other.document, {2}));
                return *doc->GetPDFDocument();
            },
            3, true, {"a3", "a2", "a3"}},
        {"pages 2-3 deleted", a,
            [&](CPE_DocumentImpl* doc) {
                EXPECT_TRUE(doc->DeletePages(1, 2));
                return *doc->GetPDFDocument();
            },
            1, true, {"a1"}},
        {"an untagged file inserted", a,
            [&](CPE_DocumentImpl* doc) {
                pc::OpenResult other = pc::Document::open(plain);
                // Position 3 is the end of the three-page file. The tagged pages keep their
                // elements, but /Marked must go, because the file now has pages without any
                // structure.
                EXPECT_TRUE(doc->InsertPagesFromDocument(3, &other.document, {0, 1}, 0, 0, {}));
                return *doc->GetPDFDocument();
            },
            3, false, {"a1", "a2", "a3", "", ""}},
        {"tagged pages inserted into an untagged file", plain,
            [&](CPE_DocumentImpl* doc) {
                pc::OpenResult other = pc::Document::open(a);
                // The list is out of order on purpose of the case: pages arrive as listed, a3
                // before a1, between the two plain pages. Their structure is kept, yet the result
                // is not marked as tagged.
                EXPECT_TRUE(doc->InsertPagesFromDocument(1, &other.document, {2, 0}, 0, 0, {}));
                return *doc->GetPDFDocument();
            },
            2, false, {"", "a3", "a1", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPE_DocumentImpl* doc = open(c.file);
        ASSERT_NE(doc, nullptr);
        // The checks run on the file as saved and read back, so structure that exists in memory
        // but is lost in saving also fails.
        const pc::Document result = roundTrip(c.run(doc));
        EXPECT_EQ(expectTruthfulStructure(result), c.tagged);
        EXPECT_EQ(pc::catalog(result).get("MarkInfo").get("Marked").toBool(), c.marked);
        // Stops the test on a wrong page count, because the loop below indexes the titles by page.
        ASSERT_EQ(result.pageCount(), int(c.titles.size()));
        for (int i = 0; i < result.pageCount(); ++i)
            EXPECT_EQ(titleOfPage(result, i), c.titles[size_t(i)]) << "page " << i + 1;
    }
}

// Combined files: the second file's keys no longer name the first file's elements.
TEST_F(PageStructureTest, CombinedTaggedFilesKeepEachPagesElements)
{
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    const QString b = dir.filePath(QStringLiteral("b.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    write(a, taggedPdf(3, "a"));
    write(b, taggedPdf(2, "b"));
    write(plain, MiniPdf::withPages(1).bytes());
    struct Case {
        QStringList files;
        bool marked;
        std::vector<std::string> titles;
    };
    // The first file uses keys 0 to 5 and the second 0 to 3, so they overlap. The plain file
    // between them in the second case adds no elements but makes the result unmarked.
    for (const Case& c : std::vector<Case> {
             {{a, b}, true, {"a1", "a2", "a3", "b1", "b2"}},
             {{a, plain, b}, false, {"a1", "a2", "a3", "", "b1", "b2"}},
         }) {
        SCOPED_TRACE(c.files.join(QLatin1Char(' ')).toStdString());
        CPE_DocMerger merger;
        for (const QString& f : c.files)
            ASSERT_EQ(merger.AddFile(f), 1);
        // Finishing comes after every file has been added; the target is read only after that.
        ASSERT_EQ(merger.FinishMerge({}, c.files, {}), 1);
        const pc::Document result = roundTrip(merger.GetTarget());
        // Three pages from a and two from b in both cases; the plain page is not counted.
        EXPECT_EQ(expectTruthfulStructure(result), 5);
        EXPECT_EQ(pc::catalog(result).get("MarkInfo").get("Marked").toBool(), c.marked);
        ASSERT_EQ(result.pageCount(), int(c.titles.size()));
        for (int i = 0; i < result.pageCount(); ++i)
            EXPECT_EQ(titleOfPage(result, i), c.titles[size_t(i)]) << "page " << i + 1;
    }
}

// A 1,000-page tagged file split into 10-page parts sharing one index of its structure tree:
// every part keeps its own pages' elements and no other's, in their order, also after the
// source's document element had its kids rearranged between two parts.
TEST_F(PageStructureTest, TheTaggedPartsOfASplitEachKeepTheirOwnPagesStructure)
{
    const int n = 1000;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    write(path, taggedPdf(n, "t"));
    CPE_DocumentImpl* doc = open(path);
    ASSERT_NE(doc, nullptr);
    // A handle to the same open document, not a separate copy: the test depends on the edit made
    // through it below being seen by doc->ExtractPages.
    const pc::Document source = *doc->GetPDFDocument();
    // Declared outside the loop, so the scope spans all 100 extractions, including the change to
    // the tree in between.
    const qx::document::StructureIndexScope scope(source);
    // The copies of the document element's kids in a part: type and the page they are on.
    auto documentKids = [](const pc::Document& part, int first) {
        std::vector<std::string> out;
        const pc::Object k = pc::catalog(part).getPath("StructTreeRoot/K");
        // The part's root may hold its document element directly or in an array; both are read.
        const pc::Object element = k.isArray() ? k.at(0) : k;
        const pc::Object kids = element.get("K");
        // The label uses the page number in the source: in the part that starts at first = 20, a
        // kid on page index 4 gives 20 + 1 + 4, so "t25".
        for (int i = 0; i < kids.size(); ++i)
            out.push_back(kids.at(i).get("S").toName() + ":t" +
                std::to_string(first + 1 + pc::pageIndexOf(part, kids.at(i).get("Pg"))));
        return out;
    };
    for (int first = 0; first < n; first += 10) {
        SCOPED_TRACE("part from page " + std::to_string(first + 1));
        // Two parts have been extracted by now, so an order of kids remembered from then would be
        // out of date for this part.
        if (first == 20) {
            // The source's document element: the paragraph of page 25 moved to its front.
            pc::Object kids = pc::catalog(source).getPath("StructTreeRoot/K").at(0).get("K");
            // Each page has two kids in a row, paragraph then link, so the paragraph of page 25 is
            // at 2 * 24 = 48. It is fetched before the removal and put back at the front
            // afterwards; inserting first would shift it to 49.
            const pc::Object para = kids.at(2 * 24);
            kids.removeAt(2 * 24);
            kids.insert(0, para);
        }
        PDE_PageList pages;
        for (int i = first; i < first + 10; ++i)
            pages.push_back(i);
        pc::Document part = pc::Document::createBlank();
        ASSERT_TRUE(doc->ExtractPages(pages, &part));
        // The save and the qpdf check are run for the first, the rearranged and the last part; the
        // other parts are checked in memory.
        const bool checked = first == 0 || first == 20 || first + 10 == n;
        const pc::Document result = checked ? roundTrip(part) : part;
        ASSERT_EQ(expectTruthfulStructure(result), 10);
        std::vector<std::string> expected;
        for (int k = first + 1; k <= first + 10; ++k) {
            EXPECT_EQ(titleOfPage(result, k - first - 1), "t" + std::to_string(k));
            // In the rearranged part the paragraph of page 25 is left out of its usual place and
            // put first below. The expected order is Para:t25, Para:t21, Link:t21 and so on, with
            // Link:t25 still between the kids of pages 24 and 26.
            if (first != 20 || k != 25)
                expected.push_back("Para:t" + std::to_string(k));
            expected.push_back("Link:t" + std::to_string(k));
        }
        if (first == 20)
            expected.insert(expected.begin(), "Para:t25");
        EXPECT_EQ(documentKids(result, first), expected);
    }
}

// The one-page entry points of the engine carry their page's elements as the list ones do.
TEST_F(PageStructureTest, OnePageInsertAndExtractCarryTheirElements)
{
    struct Case {
        const char* name;
        std::function<pc::Document(pc::Document, pc::Document)> run;  // target, other
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases {
        {"InsertPage",
            [](pc::Document target, pc::Document other) {
                CPE_PageOrganizerMgr mgr(target);
                // For inserting, the document given to Init is the one pages come from; in the
                // ExtractPage case it is the one that receives them.
                EXPECT_TRUE(mgr.Init(other, 0));
                EXPECT_FALSE(mgr.InsertPage(1, 2).isNull());
                // Position 4 counts the page inserted just before, so it is the end of what are
                // now four pages.
                EXPECT_FALSE(mgr.InsertPage(4, 0).isNull());
                mgr.ReleaseMap();
                return target;
            },
            {"a1", "b3", "a2", "a3", "b1"}},
        {"ExtractPage",
            [](pc::Document target, pc::Document) {
                // Declared before the manager, so the part outlives it.
                pc::Document part = pc::Document::createBlank();
                CPE_PageOrganizerMgr mgr(target);
                EXPECT_TRUE(mgr.Init(part, 1));
                // Pages are appended in the order of the calls: a3 first, then a1.
                EXPECT_EQ(mgr.ExtractPage(2), 1);
                EXPECT_EQ(mgr.ExtractPage(0), 1);
                mgr.ReleaseMap();
                return part;
            },
            {"a3", "a1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::Document result;
        {
            // The lambdas take both documents by value, so the handles to the inputs are released
            // along with the manager before the result is saved.
            const pc::Document done = c.run(openPdf(taggedPdf(3, "a")), openPdf(taggedPdf(3, "b")));
            result = done;
        }  // the engine is gone: the structure is carried
        result = roundTrip(result);
        EXPECT_EQ(expectTruthfulStructure(result), int(c.titles.size()));
        ASSERT_EQ(result.pageCount(), int(c.titles.size()));
        for (int i = 0; i < result.pageCount(); ++i)
            EXPECT_EQ(titleOfPage(result, i), c.titles[size_t(i)]) << "page " << i + 1;
    }
}

// What claims a page: every element whose /Pg it is or whose marked-content or object
// reference names it, as type:title, a link as whether its annotation is on the page.
std::multiset<std::string> claimsOn(const pc::Document& doc, int index)
{
    const pc::Object page = pc::pageDictionary(doc, index);
    // Annotations of this page by object number, used to tell a link that lives here from one
    // whose annotation is on another page or gone.
    std::set<int> annots;
    for (int i = 0; i < page.get("Annots").size(); ++i)
        annots.insert(page.get("Annots").at(i).objectNumber());
    std::multiset<std::string> out;
    // An indirect element is counted once even when several parents list it, and a loop ends here.
    // The result is a multiset so that two different elements with the same label still show as
    // two.
    std::set<int> seen;
    std::function<void(const pc::Object&, int)> walk = [&](const pc::Object& e, int depth) {
        if (!e.isDictionary() || depth > 64 ||
            (e.isIndirect() && !seen.insert(e.objectNumber()).second))
            return;
        // /K may be missing, a single kid or an array; all three become a list.
        const pc::Object k = e.get("K");
        std::vector<pc::Object> kids;
        if (k.isArray())
            for (int i = 0; i < k.size(); ++i)
                kids.push_back(k.at(i));
        else if (!k.isNull())
            kids.push_back(k);
        bool claims = e.get("Pg").objectNumber() == page.objectNumber();
        std::string label = e.get("S").toName() + ":" + e.get("T").toBytes().toStdString();
        for (const pc::Object& kid : kids) {
            // These references are leaves and may carry a /Pg of their own, so an element can
            // claim this page through a kid while its own /Pg names another.
            if (kid.get("Type").isName("MCR") || kid.get("Type").isName("OBJR")) {
                claims |= kid.get("Pg").objectNumber() == page.objectNumber();
                // The made link elements have no /T, so a good one reads "Link:@page", and one
                // whose annotation is not on the page reads "Link:@elsewhere".
                if (kid.contains("Obj"))
                    label += annots.count(kid.get("Obj").objectNumber()) ? "@page" : "@elsewhere";
            } else if (kid.isDictionary()) {
                walk(kid, depth + 1);
            }
        }
        if (claims && !e.get("Type").isName("StructTreeRoot"))
            out.insert(label);
    };
    walk(pc::catalog(doc).get("StructTreeRoot"), 0);
    return out;
}

// A replaced page is claimed by the elements of the page that replaced it only, in the file
// and after a save; the other pages keep theirs.
TEST_F(PageStructureTest, AReplacedPageIsClaimedByItsNewElementsOnly)
{
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    const QString b = dir.filePath(QStringLiteral("b.pdf"));
    write(a, taggedPdf(3, "a"));
    write(b, taggedPdf(3, "b"));
    CPE_DocumentImpl* doc = open(a);
    ASSERT_NE(doc, nullptr);
    pc::OpenResult other = pc::Document::open(b);
    ASSERT_TRUE(doc->ReplacePages(0, &other.document, {2}));
    // The whole set is compared, so a "Para:a1" left from the old page fails as surely as a
    // missing "Para:b3".
    const std::multiset<std::string> replaced {"Para:b3", "Link:@page"};
    const std::multiset<std::string> kept {"Para:a2", "Link:@page"};
    // Checked before saving as well, since the open document must already be right and not just
    // the file written from it.
    EXPECT_EQ(claimsOn(*doc->GetPDFDocument(), 0), replaced);
    const pc::Document saved = roundTrip(*doc->GetPDFDocument());
    EXPECT_EQ(claimsOn(saved, 0), replaced);
    EXPECT_EQ(claimsOn(saved, 1), kept);
}

TEST_F(PageStructureTest, PagesWithoutAStructureTreeLoseTheirKeys)
{
    // /StructParents that lead nowhere: no structure tree in the file.
    MiniPdf pdf = MiniPdf::withPages(2);
    QByteArray bytes = pdf.bytes();
    // Each match is replaced, so the pages get the same key 0. That would be a shared key in a
    // tagged file; here it names nothing at all.
    bytes.replace("/Type /Page /Parent", "/Type /Page /StructParents 0 /Parent");
    const QString path = dir.filePath(QStringLiteral("lying.pdf"));
    write(path, bytes);
    CPE_DocumentImpl* doc = open(path);
    ASSERT_NE(doc, nullptr);
    pc::Document part = pc::Document::createBlank();
    ASSERT_TRUE(doc->ExtractPages({0, 1}, &part));
    // With no structure tree in the part, the check goes through its first branch, which fails if
    // a page still has /StructParents.
    EXPECT_EQ(expectTruthfulStructure(roundTrip(part)), 0);
}

// A LibreOffice tagged export of six pages, inserted into itself, a part extracted and a page
// replaced: every page's entry names elements of its own.
TEST_F(PageStructureTest, AnOfficeTaggedExportKeepsATruthfulMap)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "no LibreOffice";
    QString html = QStringLiteral("<html><body>");
    for (int k = 1; k <= 6; ++k) {
        // The break goes before each chapter but the first, which gives one chapter per page; the
        // page count is asserted after the export.
        if (k > 1)
            html += QStringLiteral("<p style=\"page-break-before: always\"></p>");
        html += QStringLiteral("<h1>Chapter %1</h1><p>Text of page %1, <a href=\"#x\">a link</a>."
                               "</p><ul><li>one</li><li>two</li></ul>")
                    .arg(k);
    }
    const QString input = dir.filePath(QStringLiteral("tagged.html"));
    write(input, (html + QStringLiteral("</body></html>")).toUtf8());
    QString error;
    // Tagging is switched on through the export filter's JSON options, and the input filter makes
    // Writer load the HTML, to match the Writer export filter.
    const QString exported = qx::test::officeConvert(input, dir.path(),
        QStringLiteral("pdf:writer_pdf_Export:{\"UseTaggedPDF\":{\"type\":\"boolean\","
                       "\"value\":\"true\"}}"),
        {QStringLiteral("--infilter=HTML (StarWriter)")}, &error);
    ASSERT_FALSE(exported.isEmpty()) << error.toStdString();
    {
        pc::OpenResult opened = pc::Document::open(exported);
        ASSERT_TRUE(opened.ok());
        ASSERT_EQ(opened.document.pageCount(), 6);
        // The export has to pass the same checks untouched, so that failures further down come
        // from the page operations. Titles are not compared in this test, as titleOfPage relies on
        // the /T of the made file.
        ASSERT_EQ(expectTruthfulStructure(opened.document), 6);
    }
    {
        SCOPED_TRACE("inserted into itself");
        CPE_DocumentImpl* doc = open(exported);
        ASSERT_NE(doc, nullptr);
        pc::OpenResult other = pc::Document::open(exported);
        // All six pages are inserted in the middle of their own file, so every key of the copies
        // is already in use there; twelve tagged pages must result.
        ASSERT_TRUE(doc->InsertPagesFromDocument(3, &other.document, {0, 1, 2, 3, 4, 5}, 0, 0, {}));
        const pc::Document result = roundTrip(*doc->GetPDFDocument());
        EXPECT_EQ(expectTruthfulStructure(result), 12);
        EXPECT_TRUE(pc::catalog(result).get("MarkInfo").get("Marked").toBool());
    }
    {
        SCOPED_TRACE("pages 5-6 extracted");
        CPE_DocumentImpl* doc = open(exported);
        ASSERT_NE(doc, nullptr);
        pc::Document part = pc::Document::createBlank();
        ASSERT_TRUE(doc->ExtractPages({4, 5}, &part));
        const pc::Document result = roundTrip(part);
        EXPECT_EQ(expectTruthfulStructure(result), 2);
        EXPECT_TRUE(pc::catalog(result).get("MarkInfo").get("Marked").toBool());
    }
    {
        SCOPED_TRACE("pages 1-2 replaced by pages 5-6");
        CPE_DocumentImpl* doc = open(exported);
        ASSERT_NE(doc, nullptr);
        pc::OpenResult other = pc::Document::open(exported);
        // Two pages replace two from index 0 on, so the count stays at six while pages 5 and 6 are
        // present twice, each with elements of its own.
        ASSERT_TRUE(doc->ReplacePages(0, &other.document, {4, 5}));
        EXPECT_EQ(expectTruthfulStructure(roundTrip(*doc->GetPDFDocument())), 6);
    }
}

}  // namespace
