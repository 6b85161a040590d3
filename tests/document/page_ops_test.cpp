// Page operations of the document facade: facades, page count and events kept in step.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "document/doc_source.h"
#include "document/document_impl.h"
#include "document/page_impl.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "page_organizer_fixture.h"

namespace {

using namespace qx::document::test;
namespace pc = qx::pdfcore;

class EventLog : public IReader_POEventHandler {
public:
    std::vector<std::string> events;
    void OnWillDeletePages(IPDE_PEDocument*, int a, int b) override { add("WillDelete", a, b); }
    void OnPagesDeleted(IPDE_PEDocument*, int a, int b) override { add("Deleted", a, b); }
    void OnWillInsertPages(IPDE_PEDocument*, int a, Value b) override
    {
        add("WillInsert", a, int(b));
    }
    void OnPagesInserted(IPDE_PEDocument*, Value a, int b) override { add("Inserted", int(a), b); }
    void OnWillRotatePage(IPDE_PEDocument*, int a, int b) override { add("WillRotate", a, b); }
    void OnPageRotated(IPDE_PEDocument*, int a, int b) override { add("Rotated", a, b); }
    void OnPageGeometryChanged(IPDE_PEDocument*, int a, int b) override { add("Geometry", a, b); }
    void OnWillChangePage(IPDE_PEDocument*, int a, const pc::Rect*, const pc::Rect*) override
    {
        add("WillChange", a, 0);
    }
    void OnPageChanged(IPDE_PEDocument*, int a, const pc::Rect*, const pc::Rect*) override
    {
        add("Changed", a, 0);
    }
    void OnWillSwapPages(IPDE_PEDocument*, int a, int b) override { add("WillSwap", a, b); }
    void OnPagesSwapped(IPDE_PEDocument*, int a, int b) override { add("Swapped", a, b); }
    void OnWillMovePages(IPDE_PEDocument*, int a, Value) override { add("WillMove", a, 0); }
    void OnPagesMoved(IPDE_PEDocument*, int a, Value) override { add("Moved", a, 0); }

private:
    void add(const char* name, int a, int b)
    {
        events.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

class PageOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<CPE_AppImpl>();
        app->RegisterPOEventHandler(&log);
    }
    void TearDown() override { app->UnregisterPOEventHandler(&log); }
    CPE_DocumentImpl* open(const MiniPdf& pdf)
    {
        const QString path = dir.filePath(QStringLiteral("doc%1.pdf").arg(++files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(pdf.bytes());
        f.close();
        source = std::make_unique<CPE_DocSource>();
        source->CreateFacade();
        EXPECT_TRUE(source->LoadDocument(&path, 0));
        source->GetFacade()->AttachSource(source->GetProvider());
        return source->GetFacade();
    }
    std::vector<int> facadeIndices(CPE_DocumentImpl* doc, const std::vector<IPDE_PEPage*>& facades)
    {
        std::vector<int> out;
        for (IPDE_PEPage* p : facades)
            out.push_back(doc->IsValidPage(p) ? p->GetPageIndex() : -1);
        return out;
    }

    QTemporaryDir dir;
    int files = 0;
    EventLog log;
    std::unique_ptr<CPE_AppImpl> app;
    std::unique_ptr<CPE_DocSource> source;
};

TEST_F(PageOpsTest, MoveKeepsFacadesWithTheirPages)
{
    CPE_DocumentImpl* doc = open(MiniPdf::withPages(5));
    std::vector<IPDE_PEPage*> facades;
    for (int i = 0; i < 5; ++i)
        facades.push_back(doc->GetPage(i));
    ASSERT_TRUE(doc->MovePages(0, {3, 4}));
    EXPECT_EQ(facadeIndices(doc, facades), (std::vector<int> {2, 3, 4, 0, 1}));
    EXPECT_EQ(pageTexts(*doc->GetPDFDocument()),
        (std::vector<std::string> {"Page 4", "Page 5", "Page 1", "Page 2", "Page 3"}));
    EXPECT_EQ(log.events, (std::vector<std::string> {"WillMove 0 0", "Moved 0 0"}));
    EXPECT_FALSE(doc->MovePages(0, {}));
    EXPECT_FALSE(doc->MovePages(6, {1}));
    expectQpdfClean(*doc->GetPDFDocument());
}

TEST_F(PageOpsTest, DeleteDropsTheFacadesOfTheRange)
{
    CPE_DocumentImpl* doc = open(MiniPdf::withPages(5));
    std::vector<IPDE_PEPage*> facades;
    for (int i = 0; i < 5; ++i)
        facades.push_back(doc->GetPage(i));
    ASSERT_TRUE(doc->DeletePages(2, 3));
    EXPECT_EQ(doc->GetPageCount(), 2);
    EXPECT_EQ(facadeIndices(doc, facades), (std::vector<int> {0, 1, -1, -1, -1}));
    EXPECT_EQ(log.events, (std::vector<std::string> {"WillDelete 2 3", "Deleted 2 3"}));
    log.events.clear();
    for (auto [first, count] : {std::pair {1, 2}, std::pair {-1, 1}, std::pair {0, 0}})
        EXPECT_FALSE(doc->DeletePages(first, count)) << first << " " << count;
    EXPECT_EQ(doc->GetPageCount(), 2);
    EXPECT_EQ(log.events.size(), 3u);  // only the will-events
}

TEST_F(PageOpsTest, InsertFromDocumentShiftsLaterFacades)
{
    CPE_DocumentImpl* doc = open(MiniPdf::withPages(2));
    pc::Document other = openPdf(MiniPdf::withPages(3));
    IPDE_PEPage* second = doc->GetPage(1);
    EXPECT_FALSE(doc->InsertPagesFromDocument(3, &other, {0}, 0, 0, {}));
    EXPECT_TRUE(log.events.empty());
    ASSERT_TRUE(doc->InsertPagesFromDocument(1, &other, {2, 0}, 0, 1, {}));
    EXPECT_EQ(doc->GetPageCount(), 4);
    EXPECT_EQ(second->GetPageIndex(), 3);
    EXPECT_EQ(pageTexts(*doc->GetPDFDocument()),
        (std::vector<std::string> {"Page 1", "Page 3", "Page 1", "Page 2"}));
    EXPECT_EQ(log.events, (std::vector<std::string> {"WillInsert 1 2", "Inserted 1 2"}));
    ASSERT_TRUE(doc->InsertPagesFromDocument(4, &other, {1}, 0, 0, {}));  // appends
    EXPECT_EQ(doc->GetPageCount(), 5);
    expectQpdfClean(*doc->GetPDFDocument());
}

TEST_F(PageOpsTest, ExchangeMovesTheOnlyFacade)
{
    CPE_DocumentImpl* doc = open(MiniPdf::withPages(5));
    IPDE_PEPage* first = doc->GetPage(0);
    ASSERT_TRUE(doc->ExchangePages(0, 4));
    EXPECT_EQ(first->GetPageIndex(), 4);
    EXPECT_EQ(doc->GetPage(4), first);
    EXPECT_FALSE(doc->ExchangePages(0, 5));
    EXPECT_EQ(
        log.events, (std::vector<std::string> {"WillSwap 0 4", "Swapped 0 4", "WillSwap 0 5"}));
}

TEST_F(PageOpsTest, RotationAndBoxesSendTheirEventsWhateverTheAnswer)
{
    CPE_DocumentImpl* doc = open(MiniPdf::withPages(3));
    ASSERT_TRUE(doc->RotatePage(1, 5));
    EXPECT_EQ(pc::pageRotation(*doc->GetPDFDocument(), 1), 90);
    log.events.clear();
    EXPECT_FALSE(doc->RotatePage(1, -1));
    EXPECT_EQ(
        log.events, (std::vector<std::string> {"WillRotate 1 -1", "Geometry 1 1", "Rotated 1 -1"}));
    log.events.clear();
    EXPECT_FALSE(doc->SetPageBoxes(1, nullptr, nullptr));
    EXPECT_EQ(
        log.events, (std::vector<std::string> {"WillChange 1 0", "Geometry 1 1", "Changed 1 0"}));
    const pc::Rect crop {10, 10, 100, 90};
    ASSERT_TRUE(doc->SetPageBoxes(2, nullptr, &crop));
    EXPECT_EQ(pc::pageBox(*doc->GetPDFDocument(), 2, pc::PageBox::Crop).x1, 100);
    expectQpdfClean(*doc->GetPDFDocument());
}

}  // namespace
