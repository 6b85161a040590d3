#include <gtest/gtest.h>

#include "text_page_fixture.h"
#include "pdfcore/page.h"
#include "viewer/finder.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

struct FieldCase {
    const char* field;
    const char* text;
    int flags;
    const char* tag;
    std::vector<QString> snippets;
};

TEST(FinderTest, FieldMatchesFollowCaseWholeWordAndStampRules)
{
    const std::vector<FieldCase> cases = {
        {"Hello big world again and more", "big", 0, "", {QStringLiteral("hello big world")}},
        {"bigger big", "big", 2, "", {QStringLiteral("big")}},
        {"bigger big", "big", 0, "", {QStringLiteral("bigger big")}},  // goes on after the snippet
        {"Approved", "APPROVED", 1, "Stamp", {QStringLiteral("APPROVED")}},
        {"Approved", "Approved", 1, "Stamp", {}},
        {"Approved", "approved", 0, "Stamp", {QStringLiteral("APPROVED")}},
        {"line one\r\nline two", "one line", 0, "", {QStringLiteral("line one line two")}},
        {"", "x", 0, "", {}},
    };
    for (const FieldCase& c : cases) {
        QStringList texts;
        std::vector<int> ids;
        const int n = CollectFieldMatches({QString::fromUtf8(c.text), c.flags}, QString::fromUtf8(c.field), 7, texts,
                                          ids, QString::fromUtf8(c.tag));
        EXPECT_EQ(n, int(c.snippets.size())) << c.field << " / " << c.text;
        EXPECT_EQ(texts, QStringList(c.snippets.begin(), c.snippets.end())) << c.field << " / " << c.text;
        EXPECT_EQ(ids, std::vector<int>(c.snippets.size(), 7));
    }
}

TEST(FinderTest, WordStartsBeyond65535AreFound)
{
    QString field(70000, QLatin1Char('x'));
    field += QStringLiteral(" needle tail");
    QStringList texts;
    std::vector<int> ids;
    EXPECT_EQ(CollectFieldMatches({QStringLiteral("needle"), 2}, field, 1, texts, ids, QString()), 1);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].endsWith(QLatin1String("x needle")));
}

TEST(FinderTest, CommentMatchesCountAnnotationsOnce)
{
    qx::pdfcore::test::MiniPdf pdf;
    const int a = pdf.add("<< /Type /Annot /Subtype /Text /Contents (tea for two, tea for me, tea) >>");
    const int b = pdf.add("<< /Subtype /Highlight /T (Tea Drinker) >>");
    const int c = pdf.add("<< /Type /Annot /Subtype /Link /Contents (tea) >>");
    const int w = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Ch /Opt [(green tea) [(e) (black tea)]] >>");
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + std::to_string(a) +
                             " 0 R " + std::to_string(b) + " 0 R " + std::to_string(c) + " 0 R " + std::to_string(w) +
                             " 0 R] >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const Document doc = Document::openMemory(pdf.bytes()).document;
    const Object pageDict = qx::pdfcore::pageDictionary(doc, 0);

    std::unique_ptr<IReader_AnnotText> finder(CreateAnnotText());
    ASSERT_EQ(finder->CountCommentMatches(pageDict, {QStringLiteral("tea"), 0}), 2);
    EXPECT_EQ(finder->Next(), a);
    EXPECT_EQ(finder->Next(), b);
    EXPECT_EQ(finder->Next(), -1);
    EXPECT_EQ(finder->Prev(), b);

    QStringList texts;
    std::vector<int> ids;
    EXPECT_EQ(finder->SearchFieldTexts(pageDict, {QStringLiteral("tea"), 2}, texts, ids), 2);
    EXPECT_EQ(ids, (std::vector<int>{w, w}));
}

Document pdfWithOutline(const std::vector<std::string>& titles, bool cyclic)
{
    qx::pdfcore::test::MiniPdf pdf = qx::pdfcore::test::MiniPdf::withPages(1);
    const int outlines = pdf.add("<< /Type /Outlines >>");
    std::vector<int> items;
    for (std::size_t i = 0; i < titles.size(); ++i)
        items.push_back(pdf.add(""));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        std::string body = "<< /Title (" + titles[i] + ") /Parent " + std::to_string(outlines) + " 0 R";
        if (i + 1 < titles.size())
            body += " /Next " + std::to_string(items[i + 1]) + " 0 R";
        if (cyclic && i == 0)
            body += " /First " + std::to_string(items[0]) + " 0 R";  // its own child
        pdf.setObject(items[i], body + " >>");
    }
    pdf.setObject(outlines, "<< /Type /Outlines /First " + std::to_string(items.front()) + " 0 R >>");
    pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines " + std::to_string(outlines) + " 0 R >>");
    return Document::openMemory(pdf.bytes()).document;
}

TEST(FinderTest, BookmarkTitlesMatchAfterBlankFolding)
{
    struct Case {
        const char* title;
        const char* text;
        int flags;
        bool match;
    };
    for (const Case& c : {Case{"  Chapter   One ", "chapter one", 0, true}, Case{"Chapter One", "Chap", 2, false},
                          Case{"Chapter One", "Chap", 0, true}, Case{"Chapter One", "chapter", 1, false},
                          Case{"Chapter One", "One", 2, true}, Case{"Chapter One", "", 0, false}})
        EXPECT_EQ(CPDE_BookmarkTitleFinder::TitleMatches(QString::fromUtf8(c.title), QString::fromUtf8(c.text), c.flags),
                  c.match)
            << c.title << " / " << c.text;
}

TEST(FinderTest, BookmarkResultsWrapAndACyclicOutlineEnds)
{
    const Document doc = pdfWithOutline({"Part a", "Part b", "Other", "Part c"}, true);
    CPDE_BookmarkTitleFinder finder(doc);
    std::vector<Object> items;
    finder.CollectBookmarks(items, Object());
    ASSERT_EQ(items.size(), 4u);
    finder.Find(QStringLiteral("part"), 0);
    ASSERT_EQ(finder.GetCount(), 3);
    std::vector<int> steps;
    for (int i = 0; i < 5; ++i)
        steps.push_back(finder.Next());
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 0}));
    QString title;
    int index = -1;
    EXPECT_FALSE(finder.GetResult(3, title, index));
    ASSERT_TRUE(finder.GetResult(2, title, index));
    EXPECT_EQ(title, QStringLiteral("Part c"));
    EXPECT_EQ(index, 3);

    CPDE_BookmarkTitleFinder fresh(doc);
    fresh.CollectBookmarks(items, Object());
    fresh.Find(QStringLiteral("part"), 0);
    EXPECT_EQ(fresh.Prev(), 2);
}

TEST(FinderTest, SearchRunsOnAWorkerThreadAndStops)
{
    const Document doc = pdfWithOutline({"Alpha", "Beta"}, false);
    CPDE_BookmarkTitleFinder finder(doc);
    CPDE_FinderThread thread;
    thread.Start([&finder](const std::atomic<bool>&) {
        std::vector<Object> items;
        finder.CollectBookmarks(items, Object());
        finder.Find(QStringLiteral("beta"), 0);
    });
    thread.Wait();
    EXPECT_EQ(finder.GetCount(), 1);

    finder.SetStop(true);
    std::vector<Object> items;
    finder.CollectBookmarks(items, Object());
    EXPECT_TRUE(items.empty());
}

}  // namespace
