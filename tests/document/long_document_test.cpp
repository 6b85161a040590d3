// Page operations on a document of 70,000 pages reach the pages past 65,536: extract, move,
// insert, duplicate, replace and delete, each result checked by the text of every page.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "page_organizer_fixture.h"

namespace {

using namespace qx::document::test;
namespace pc = qx::pdfcore;

// 70,000 leaves 4,464 pages whose index does not fit 16 bits. A page index cut to 16 bits would
// reach a wrong page that also exists: 69998 would become 4462, so only the page texts tell the
// two apart.
constexpr int kPages = 70000;

// Takes the 1-based number and must give exactly the text MiniPdf::withPages puts on that page,
// since the results are compared as strings.
std::string pageName(int k)
{
    return "Page " + std::to_string(k);
}

// "Page 1" ... "Page n" for the 1-based pages listed.
std::vector<std::string> named(const std::vector<int>& numbers)
{
    std::vector<std::string> out;
    out.reserve(numbers.size());
    for (int k : numbers)
        out.push_back(pageName(k));
    return out;
}

// 1 ... n, with `insert` put before page number `before` (1-based; n + 1 for the end).
std::vector<int> pagesWith(int n, int before, const std::vector<int>& insert)
{
    std::vector<int> out;
    out.reserve(size_t(n) + insert.size());
    for (int k = 1; k <= n; ++k) {
        // The check comes before the push, so the inserted pages land ahead of page `before`: with
        // before = 2 and {65537, 70000} the result starts 1, 65537, 70000, 2.
        if (k == before)
            out.insert(out.end(), insert.begin(), insert.end());
        out.push_back(k);
    }
    // The loop stops at n, so an insertion at the end is made here. With an empty `insert` the
    // result is plain 1 ... n, which the replace and delete cases start from.
    if (before > n)
        out.insert(out.end(), insert.begin(), insert.end());
    return out;
}

class LongDocumentTest : public ::testing::Test {
protected:
    // Runs once for the suite, as writing 70,000 pages for each case would be slow. The file stays
    // unchanged afterwards, and the cases load it anew.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        path_ = new QString(dir_->filePath(QStringLiteral("long.pdf")));
        QFile f(*path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MiniPdf::withPages(kPages).bytes());
    }
    static void TearDownTestSuite()
    {
        delete path_;
        delete dir_;
    }
    // Loads the file into a new CPE_DocSource and returns its facade. The facade is created before
    // loading and gets the provider after it. A second call replaces `source`, so a pointer from
    // an earlier call must not be used any more.
    CPE_DocumentImpl* open()
    {
        source = std::make_unique<CPE_DocSource>();
        source->CreateFacade();
        QString p = *path_;
        EXPECT_TRUE(source->LoadDocument(&p, 0));
        source->GetFacade()->AttachSource(source->GetProvider());
        return source->GetFacade();
    }
    // A second, separate opening of the same file, without CPE_DocSource; it serves as the other
    // document for insert and replace.
    static pc::Document openCore()
    {
        pc::OpenResult r = pc::Document::open(*path_);
        EXPECT_TRUE(r.ok());
        return r.document;
    }

    static QTemporaryDir* dir_;
    static QString* path_;
    // Declared before `source`, so it is constructed first and destroyed last.
    CPE_AppImpl app;
    std::unique_ptr<CPE_DocSource> source;
};

QTemporaryDir* LongDocumentTest::dir_ = nullptr;
QString* LongDocumentTest::path_ = nullptr;

TEST_F(LongDocumentTest, PagesPastTheSixteenBitRangeAreTheOnesWorkedOn)
{
    struct Case {
        const char* name;
        std::function<pc::Document(CPE_DocumentImpl*)> run;  // the result to read
        std::vector<int> expected;                           // its pages, by original number
    };
    const std::vector<Case> cases {
        {"extract 69999-70000",
            [](CPE_DocumentImpl* doc) {
                pc::Document part = pc::Document::createBlank();
                // The calls take 0-based indexes while the expected lists hold 1-based numbers:
                // index 69998 is page 69999.
                EXPECT_TRUE(doc->ExtractPages({69998, 69999}, &part));
                return part;
            },
            {69999, 70000}},
        {"move 69999-70000 to the beginning",
            [](CPE_DocumentImpl* doc) {
                EXPECT_TRUE(doc->MovePages(0, {69998, 69999}));
                return *doc->GetPDFDocument();
            },
            [] {
                std::vector<int> v {69999, 70000};
                for (int k = 1; k <= 69998; ++k)
                    v.push_back(k);
                return v;
            }()},
        {"insert pages 65537 and 70000 of a file after page 1",
            [](CPE_DocumentImpl* doc) {
                pc::Document other = openCore();
                // Position 1 means after the first page, which is `before` = 2 in pagesWith.
                EXPECT_TRUE(doc->InsertPagesFromDocument(1, &other, {65536, 69999}, 0, 0, {}));
                return *doc->GetPDFDocument();
            },
            pagesWith(kPages, 2, {65537, 70000})},
        {"duplicate 65537 and 69000 to the end",
            [](CPE_DocumentImpl* doc) {
                // As the Duplicate dialog does it: extracted, then inserted.
                pc::Document temp = pc::Document::createBlank();
                EXPECT_TRUE(doc->ExtractPages({65536, 68999}, &temp));
                // `temp` holds just the two extracted pages, so they are now indexes 0 and 1;
                // position kPages is the end.
                EXPECT_TRUE(doc->InsertPagesFromDocument(kPages, &temp, {0, 1}, 0, 0, {}));
                return *doc->GetPDFDocument();
            },
            pagesWith(kPages, kPages + 1, {65537, 69000})},
        {"replace 69999-70000 by pages 65537-65538 of a file",
            [](CPE_DocumentImpl* doc) {
                pc::Document other = openCore();
                EXPECT_TRUE(doc->ReplacePages(69998, &other, {65536, 65537}));
                return *doc->GetPDFDocument();
            },
            [] {
                std::vector<int> v = pagesWith(kPages, kPages + 1, {});
                // v[i] holds page i + 1, so these two slots are pages 69999 and 70000.
                v[69998] = 65537;
                v[69999] = 65538;
                return v;
            }()},
        {"delete 65537-65538",
            [](CPE_DocumentImpl* doc) {
                EXPECT_TRUE(doc->DeletePages(65536, 2));
                return *doc->GetPDFDocument();
            },
            [] {
                std::vector<int> v = pagesWith(kPages, kPages + 1, {});
                // The end of the range is exclusive: indexes 65536 and 65537 go, matching the
                // start and count given to DeletePages.
                v.erase(v.begin() + 65536, v.begin() + 65538);
                return v;
            }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPE_DocumentImpl* doc = open();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->GetPageCount(), kPages);
        const pc::Document result = c.run(doc);
        const std::vector<std::string> texts = pageTexts(result);
        const std::vector<std::string> expected = named(c.expected);
        // Must stop the test on a difference, because std::mismatch below reads as many entries of
        // `expected` as `texts` has.
        ASSERT_EQ(texts.size(), expected.size());
        // The first difference, not 70,000 lines.
        const auto at = std::mismatch(texts.begin(), texts.end(), expected.begin());
        // The message is evaluated only on failure, so the end iterators are not dereferenced when
        // all texts agree.
        EXPECT_TRUE(at.first == texts.end()) << "page " << (at.first - texts.begin()) + 1 << ": "
                                             << *at.first << " for " << *at.second;
    }
}

}  // namespace
