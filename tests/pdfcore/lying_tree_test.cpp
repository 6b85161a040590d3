// Page trees whose numbers lie or whose structure is damaged, through every page operation:
// each either works and leaves a sound tree, or is refused with an error and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/navigation.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;

namespace {

std::string ref(int n)
{
    return std::to_string(n) + " 0 R";
}

// Three pages under one inner node; the inner node's /Count is `innerCount`.
QByteArray lyingCount(const std::string& innerCount)
{
    MiniPdf pdf;
    const int inner = pdf.add("");
    std::string kids;
    for (int i = 0; i < 3; ++i) {
        const int content =
            pdf.addStream("BT /F1 12 Tf 10 10 Td (P" + std::to_string(i) + ") Tj ET");
        kids += ref(pdf.add("<< /Type /Page /Parent " + ref(inner) +
                    " /MediaBox [0 0 200 100] /Contents " + ref(content) + " >>")) +
            " ";
    }
    pdf.setObject(
        inner, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + innerCount + " >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + ref(inner) + "] /Count 3 >>");
    return pdf.bytes();
}

// Damaged trees: kids that are null, strings or numbers, a kid that is its own ancestor, a
// /Parent loop, and 20,000 nested nodes.
std::vector<std::pair<const char*, QByteArray>> damagedTrees()
{
    std::vector<std::pair<const char*, QByteArray>> out;
    {
        MiniPdf pdf;
        const int a = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
        const int b = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
        pdf.setObject(
            2, "<< /Type /Pages /Kids [null " + ref(a) + " (str) 7 " + ref(b) + " /N] /Count 2 >>");
        out.push_back({"odd kids", pdf.bytes()});
    }
    {
        MiniPdf pdf;
        const int inner = pdf.add("");
        const int a = pdf.add("<< /Type /Page /Parent " + ref(inner) + " /MediaBox [0 0 10 10] >>");
        const int b = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
        pdf.setObject(
            inner, "<< /Type /Pages /Parent 2 0 R /Kids [" + ref(a) + " 2 0 R] /Count 1 >>");
        pdf.setObject(2, "<< /Type /Pages /Kids [" + ref(inner) + " " + ref(b) + "] /Count 2 >>");
        out.push_back({"kid loop", pdf.bytes()});
    }
    {
        MiniPdf pdf;
        const int inner = pdf.add("");
        const int a = pdf.add("<< /Type /Page /Parent " + ref(inner) + " /MediaBox [0 0 10 10] >>");
        const int b = pdf.add("<< /Type /Page /Parent " + ref(inner) + " /MediaBox [0 0 10 10] >>");
        // The inner node names itself as its parent.
        pdf.setObject(inner,
            "<< /Type /Pages /Parent " + ref(inner) + " /Kids [" + ref(a) + " " + ref(b) +
                "] /Count 2 >>");
        pdf.setObject(2, "<< /Type /Pages /Kids [" + ref(inner) + "] /Count 2 >>");
        out.push_back({"parent loop", pdf.bytes()});
    }
    {
        MiniPdf pdf;
        const int depth = 20000;
        std::vector<int> nodes;
        for (int i = 0; i < depth; ++i)
            nodes.push_back(pdf.add(""));
        const int leaf =
            pdf.add("<< /Type /Page /Parent " + ref(nodes.back()) + " /MediaBox [0 0 10 10] >>");
        const int other = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
        for (int i = 0; i < depth; ++i) {
            const std::string parent = i == 0 ? std::string("2 0 R") : ref(nodes[size_t(i - 1)]);
            const std::string kid = i + 1 < depth ? ref(nodes[size_t(i + 1)]) : ref(leaf);
            pdf.setObject(nodes[size_t(i)],
                "<< /Type /Pages /Parent " + parent + " /Kids [" + kid + "] /Count 1 >>");
        }
        pdf.setObject(
            2, "<< /Type /Pages /Kids [" + ref(nodes.front()) + " " + ref(other) + "] /Count 2 >>");
        out.push_back({"deep", pdf.bytes()});
    }
    return out;
}

// Every page operation, each on a fresh copy of the document.
struct Operation {
    const char* name;
    std::function<void(Document&)> run;
};

std::vector<Operation> operations()
{
    return {
        {"insert blank",
            [](Document& d) {
                insertBlankPage(d, 1, Rect {0, 0, 100, 100});
            }},
        {"duplicate", [](Document& d) { copyPages(d, d.pageCount(), d, {0}); }},
        {"insert from another",
            [](Document& d) {
                Document other = Document::openMemory(MiniPdf::withPages(2).bytes()).document;
                copyPages(d, 0, other, {0, 1});
            }},
        {"delete first", [](Document& d) { deletePages(d, 0, 1); }},
        {"delete last", [](Document& d) { deletePages(d, d.pageCount() - 1, 1); }},
        {"move", [](Document& d) { movePage(d, 0, d.pageCount() - 1); }},
        {"reorder",
            [](Document& d) {
                std::vector<int> order;
                for (int i = d.pageCount() - 1; i >= 0; --i)
                    order.push_back(i);
                reorderPages(d, order);
            }},
        {"rotate", [](Document& d) { setPageRotation(d, 0, 90); }},
    };
}

// Runs `op`: a refusal must be a PdfError that left the page count as it was; what is saved
// after either outcome reads back with the same pages and holds no negative count.
void expectSoundOrRefused(const QByteArray& bytes, const Operation& op, bool repairable = false)
{
    SCOPED_TRACE(op.name);
    OpenResult r = Document::openMemory(bytes);
    ASSERT_EQ(r.status, Status::Ok);
    Document& d = r.document;
    const int before = d.pageCount();
    bool refused = false;
    try {
        op.run(d);
    } catch (const PdfError&) {
        refused = true;
    }
    if (refused)
        EXPECT_EQ(d.pageCount(), before);
    // A tree whose numbers alone are wrong is repaired, and the operation works.
    EXPECT_FALSE(repairable && refused);
    QByteArray saved;
    try {
        saved = saveToMemory(d, SaveOptions {});
    } catch (const PdfError& e) {
        ADD_FAILURE() << "save failed: " << e.what();
        return;
    }
    // No count turned negative (one the file held stays where nothing changed the tree).
    EXPECT_TRUE(!saved.contains("/Count -") || bytes.contains("/Count -")) << op.name;
    OpenResult back = Document::openMemory(saved);
    ASSERT_EQ(back.status, Status::Ok);
    EXPECT_EQ(back.document.pageCount(), d.pageCount());
}

}  // namespace

TEST(LyingPageTree, CountsBeyondTheFileThroughEveryOperation)
{
    for (const char* count : {"2147483647", "-2147483648", "2147483646", "99"}) {
        SCOPED_TRACE(count);
        const QByteArray bytes = lyingCount(count);
        for (const Operation& op : operations())
            expectSoundOrRefused(bytes, op, true);
    }
}

TEST(LyingPageTree, DamagedTreesThroughEveryOperation)
{
    for (const auto& [name, bytes] : damagedTrees()) {
        SCOPED_TRACE(name);
        const bool repairable =
            name == std::string("odd kids") || name == std::string("parent loop");
        for (const Operation& op : operations())
            expectSoundOrRefused(bytes, op, repairable);
    }
}

// A label range starting at the largest integer: the numbers of its pages and the joined
// ranges are computed without overflow.
TEST(LyingPageTree, LabelStartsAtTheLargestInteger)
{
    MiniPdf pdf = MiniPdf::withPages(3);
    const int labels = pdf.add("<< /Nums [0 << /S /D /St 2147483647 >>] >>");
    pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R /PageLabels " + ref(labels) + " >>");
    Document d = Document::openMemory(pdf.bytes()).document;
    const std::vector<PageLabelRange> ranges = pageLabelRanges(d);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start, 2147483647);
    const std::vector<PageLabelRange> pages = labelsOfPages(ranges, 3);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].start, 2147483647);
    EXPECT_EQ(pages[2].start, 2147483647);
    EXPECT_EQ(labelOfPage(ranges, 2).start, 2147483647);
    const std::vector<PageLabelRange> joined = joinPageLabels(pages);
    ASSERT_FALSE(joined.empty());
    EXPECT_EQ(joined[0].start, 2147483647);
    for (const Operation& op : operations())
        expectSoundOrRefused(pdf.bytes(), op);
}

// A tree checked by one operation and then damaged through its objects is checked again by the
// next: each damage, then each operation, leaves a sound tree that qpdf reads with every page.
TEST(LyingPageTree, DamageAfterAnOperationIsRepairedByTheNext)
{
    struct Damage {
        const char* name;
        std::function<void(Document&)> apply;
    };
    auto inner = [](Document& d) { return pageDictionary(d, 0).get("Parent"); };
    const std::vector<Damage> damages {
        {"count", [&](Document& d) { inner(d).set("Count", Object::integer(7)); }},
        {"parent", [&](Document& d) { pageDictionary(d, 0).resolved().remove("Parent"); }},
        {"odd kid", [&](Document& d) { inner(d).get("Kids").append(Object::integer(5)); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        for (const Operation& op : operations()) {
            SCOPED_TRACE(op.name);
            OpenResult r = Document::openMemory(lyingCount("3"));
            ASSERT_EQ(r.status, Status::Ok);
            Document& d = r.document;
            insertBlankPage(d, 3, Rect {0, 0, 100, 100});  // checks the tree
            damage.apply(d);
            try {
                op.run(d);
            } catch (const PdfError& e) {
                ADD_FAILURE() << "refused: " << e.what();
                continue;
            }
            const QByteArray saved = saveToMemory(d, SaveOptions {});
            EXPECT_TRUE(qpdfCheck(saved).ok);
            OpenResult back = Document::openMemory(saved);
            ASSERT_EQ(back.status, Status::Ok);
            EXPECT_EQ(back.document.pageCount(), d.pageCount());
            EXPECT_FALSE(saved.contains("/Count 7"));
        }
    }
}

// Pages appended one at a time to a tree of nested nodes land at the end, in order.
TEST(LyingPageTree, PagesAppendedOneByOneLandAtTheEnd)
{
    OpenResult r = Document::openMemory(lyingCount("3"));
    ASSERT_EQ(r.status, Status::Ok);
    Document& d = r.document;
    std::vector<int> added;
    for (int i = 0; i < 5; ++i) {
        Object page = Object::newDictionary(d, 2);
        page.set("Type", Object::name("Page"));
        page.set("MediaBox", pageDictionary(d, 0).get("MediaBox"));
        page = Object::addIndirect(d, page);
        insertPage(d, d.pageCount(), page);
        added.push_back(page.objectNumber());
    }
    ASSERT_EQ(d.pageCount(), 8);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pageDictionary(d, 3 + i).objectNumber(), added[size_t(i)]);
    // Inserting one again is refused.
    EXPECT_THROW(insertPage(d, 0, pageDictionary(d, 4)), PdfError);
    const QByteArray saved = saveToMemory(d, SaveOptions {});
    EXPECT_TRUE(qpdfCheck(saved).ok);
    EXPECT_EQ(Document::openMemory(saved).document.pageCount(), 8);
}
