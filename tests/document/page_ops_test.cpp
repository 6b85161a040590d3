// Page operations of the document facade: facades, page count and events kept in step.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "../common/interop.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "document/page_impl.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "page_organizer_fixture.h"
#include "viewer/text_page.h"

namespace {

using namespace qx::document::test;
namespace pc = qx::pdfcore;

// Writes each page event down as text in the order it arrives, so a test can compare the whole
// sequence, including will-events whose operation is then refused.
class EventLog : public IReader_POEventHandler {
public:
    std::vector<std::string> events;
    void OnWillDeletePages(IPDE_PEDocument*, int a, int b) override { add("WillDelete", a, b); }
    void OnPagesDeleted(IPDE_PEDocument*, int a, int b) override { add("Deleted", a, b); }
    // The Value holds the number of pages: inserting two pages at index 1 logs "WillInsert 1 2".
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
    // Only the destination is logged, not the moved pages, so moving pages 3 and 4 to the front
    // reads "WillMove 0 0".
    void OnWillMovePages(IPDE_PEDocument*, int a, Value) override { add("WillMove", a, 0); }
    void OnPagesMoved(IPDE_PEDocument*, int a, Value) override { add("Moved", a, 0); }

private:
    void add(const char* name, int a, int b)
    {
        events.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

// Members are destroyed in reverse order of declaration: the document source goes before the app,
// the app before the log it was given, and the directory with the files last.
class PageOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<CPE_AppImpl>();
        app->RegisterPOEventHandler(&log);
    }
    void TearDown() override { app->UnregisterPOEventHandler(&log); }
    // A further call replaces `source`, so pointers taken from an earlier document must not be
    // used after it.
    CPE_DocumentImpl* open(const MiniPdf& pdf)
    {
        const QString path = dir.filePath(QStringLiteral("doc%1.pdf").arg(++files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(pdf.bytes());
        f.close();
        source = std::make_unique<CPE_DocSource>();
        // The facade is created before the load, and gets the provider only after it.
        source->CreateFacade();
        EXPECT_TRUE(source->LoadDocument(&path, 0));
        source->GetFacade()->AttachSource(source->GetProvider());
        return source->GetFacade();
    }
    // Gives -1 for a facade the document no longer knows. IsValidPage is asked first because the
    // pointer of a deleted page must not be followed.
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

// Pages 1-4 ("Page k", objects 5, 7, 9, 11) with an outline item for each page (the second by a
// go-to action), named destinations in both forms and a link on page 1 to page 3.
MiniPdf withOutlineAndLinks()
{
    // The four pages use numbers up to 11, so the objects added below are numbered from 12 in the
    // order of the calls. The literal references depend on that, and a new object belongs at the
    // end.
    MiniPdf pdf = MiniPdf::withPages(4);
    pdf.add("<< /Type /Outlines /First 13 0 R /Last 16 0 R /Count 4 >>");  // 12
    pdf.add("<< /Title (One) /Parent 12 0 R /Next 14 0 R /Dest [5 0 R /Fit] >>");
    pdf.add("<< /Title (Two) /Parent 12 0 R /Prev 13 0 R /Next 15 0 R "
            "/A << /S /GoTo /D [7 0 R /Fit] >> >>");
    pdf.add("<< /Title (Three) /Parent 12 0 R /Prev 14 0 R /Next 16 0 R /Dest [9 0 R /Fit] >>");
    pdf.add("<< /Title (Four) /Parent 12 0 R /Prev 15 0 R /Dest [11 0 R /Fit] >>");  // 16
    pdf.add("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] "
            "/Dest [9 0 R /Fit] >>");                                              // 17
    // The keys of a name tree are sorted, hence (four) before (three). One value is a bare
    // destination array, the other a dictionary with /D.
    pdf.add("<< /Names [(four) [11 0 R /Fit] (three) << /D [9 0 R /Fit] >>] >>");  // 18
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /Outlines 12 0 R /Dests << /two [7 0 R /Fit] >> "
        "/Names << /Dests 18 0 R >> >>");
    // Object 5 is written anew as a whole, so the font and content entries have to be repeated
    // along with the added /Annots.
    pdf.setObject(5,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 3 0 R "
        ">> >> /Contents 4 0 R /Annots [17 0 R] >>");
    return pdf;
}

// The bytes of `pdf` with every stream decoded and no object streams.
QByteArray decompressed(const QString& dir, const QByteArray& pdf)
{
    const QString in = dir + QStringLiteral("/packed.pdf"), out = dir + QStringLiteral("/qdf.pdf");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return {};
    f.close();
    // Page text sits in streams and dictionaries may sit in object streams, so a search in the
    // packed bytes could miss both; qpdf unpacks them into plain text.
    QProcess::execute(QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), in, out});
    QFile r(out);
    return r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray();
}

TEST_F(PageOpsTest, DeletedPagesLeaveTheSavedFileWithWhatLedToThem)
{
    CPE_DocumentImpl* doc = open(withOutlineAndLinks());
    // The arguments are first index and count. The two pages are still named by bookmarks, both
    // kinds of named destination and the link on page 1, and any such reference left in place
    // would keep its page reachable and thus in the file.
    ASSERT_TRUE(doc->DeletePages(1, 2));  // "Page 2" and "Page 3"
    ASSERT_EQ(pageTexts(*doc->GetPDFDocument()), (std::vector<std::string> {"Page 1", "Page 4"}));
    pc::SaveOptions packed;  // as the program saves
    packed.objectStreams = true;
    for (const pc::SaveOptions& options : {packed, pc::SaveOptions {}}) {
        SCOPED_TRACE(options.objectStreams);
        const QByteArray bytes = pc::saveToMemory(*doc->GetPDFDocument(), options);
        const QByteArray plain = decompressed(dir.path(), bytes);
        // Asserted first, because on an empty result the checks for absent text would pass without
        // having looked at anything.
        ASSERT_TRUE(plain.contains("(Page 1)"));
        EXPECT_TRUE(plain.contains("(Page 4)"));
        EXPECT_FALSE(plain.contains("(Page 2)"));
        EXPECT_FALSE(plain.contains("(Page 3)"));
        EXPECT_FALSE(plain.contains("/AcroForm"));
        const QString out = dir.filePath(QStringLiteral("out.pdf"));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        EXPECT_TRUE(pc::test::qpdfCheck(bytes).ok);
        QProcess mutool;
        mutool.start(
            QStringLiteral("mutool"), {QStringLiteral("show"), out, QStringLiteral("outline")});
        ASSERT_TRUE(mutool.waitForFinished(60000));
        // Both streams are joined, since the complaint looked for below may come out on the error
        // stream.
        const QByteArray shown = mutool.readAllStandardOutput() + mutool.readAllStandardError();
        EXPECT_EQ(mutool.exitCode(), 0) << shown.toStdString();
        EXPECT_FALSE(shown.contains("kid not found")) << shown.toStdString();
        // Every title stays; the first and last still lead to their pages.
        for (const char* title : {"One", "Two", "Three", "Four"})
            EXPECT_TRUE(shown.contains(title)) << title;
        pc::Document back = openPdf(bytes);
        EXPECT_EQ(back.pageCount(), 2);
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(out, 1))
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST_F(PageOpsTest, PageOperationsAddNoFormToAFileWithoutOne)
{
    CPE_DocumentImpl* doc = open(MiniPdf::withPages(4));
    pc::Document other = openPdf(MiniPdf::withPages(2));
    // All operations run on one document, so a form added by any of them would show up in the
    // check at the end. The blank document that receives the extracted page is checked on its own.
    ASSERT_TRUE(doc->MovePages(0, {3}));
    ASSERT_TRUE(doc->RotatePage(1, 1));
    ASSERT_TRUE(doc->ExchangePages(0, 1));
    ASSERT_TRUE(doc->InsertPagesFromDocument(1, &other, {0, 1}, 0, 0, {}));
    ASSERT_TRUE(doc->ReplacePages(0, &other, {1}));
    pc::Document extracted = pc::Document::createBlank();
    ASSERT_TRUE(doc->ExtractPages({0}, &extracted));
    ASSERT_TRUE(doc->DeletePages(0, 1));
    EXPECT_TRUE(pc::catalog(extracted).get("AcroForm").isNull());
    const pc::Object form = pc::catalog(*doc->GetPDFDocument()).get("AcroForm");
    EXPECT_TRUE(form.isNull());
    const QByteArray bytes = expectQpdfClean(*doc->GetPDFDocument());
    EXPECT_FALSE(decompressed(dir.path(), bytes).contains("/AcroForm"));
}

TEST_F(PageOpsTest, MoveKeepsFacadesWithTheirPages)
{
    CPE_DocumentImpl* doc = open(MiniPdf::withPages(5));
    std::vector<IPDE_PEPage*> facades;
    for (int i = 0; i < 5; ++i)
        facades.push_back(doc->GetPage(i));
    ASSERT_TRUE(doc->MovePages(0, {3, 4}));
    // Entry i is where the facade of old page i stands now: pages 3 and 4 went to 0 and 1, and the
    // first three moved up by two.
    EXPECT_EQ(facadeIndices(doc, facades), (std::vector<int> {2, 3, 4, 0, 1}));
    EXPECT_EQ(pageTexts(*doc->GetPDFDocument()),
        (std::vector<std::string> {"Page 4", "Page 5", "Page 1", "Page 2", "Page 3"}));
    EXPECT_EQ(log.events, (std::vector<std::string> {"WillMove 0 0", "Moved 0 0"}));
    // An empty list is refused, and so is destination 6 in a document of five pages.
    EXPECT_FALSE(doc->MovePages(0, {}));
    EXPECT_FALSE(doc->MovePages(6, {1}));
    expectQpdfClean(*doc->GetPDFDocument());
}

TEST_F(PageOpsTest, EachPageKeepsOneTextPageThatFollowsItsPlace)
{
    CPE_DocumentImpl* doc = open(MiniPdf::withPages(3));
    // A null text page becomes a visible word instead of a crash, and trimming removes white space
    // around the extracted text.
    auto textOf = [&](int index) {
        IReader_TextPage* text = doc->GetTextPage(index);
        return text ? text->GetText(0, text->CountChars()).trimmed() : QStringLiteral("(none)");
    };
    EXPECT_EQ(textOf(0), QStringLiteral("Page 1"));
    EXPECT_EQ(textOf(2), QStringLiteral("Page 3"));
    // Made once: the page and the document hand out the same one.
    IReader_TextPage* first = doc->GetTextPage(0);
    EXPECT_EQ(doc->GetTextPage(0), first);
    EXPECT_EQ(doc->GetPage(0)->GetTextPage(), first);
    EXPECT_EQ(doc->GetTextPage(-1), nullptr);
    EXPECT_EQ(doc->GetTextPage(3), nullptr);
    // After a move each index reads the page now there.
    ASSERT_TRUE(doc->MovePages(0, {2}));
    // Old page 2 now stands first and the other two follow, so a text page kept by index alone
    // would give the old order.
    EXPECT_EQ(textOf(0), QStringLiteral("Page 3"));
    EXPECT_EQ(textOf(1), QStringLiteral("Page 1"));
    EXPECT_EQ(textOf(2), QStringLiteral("Page 2"));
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
    // With two pages left, {1, 2} runs past the end, {-1, 1} starts before the first page and {0,
    // 0} asks for nothing. Each call still sends its will-event, so a handler cannot take that
    // event as proof that pages will go.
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
    // Index 3 lies past the end of two pages. Unlike a refused delete, this is turned down before
    // an event is sent.
    EXPECT_FALSE(doc->InsertPagesFromDocument(3, &other, {0}, 0, 0, {}));
    EXPECT_TRUE(log.events.empty());
    // The list sets the order: source page 2 goes to index 1 and source page 0 to index 2, which
    // pushes the old second page from 1 to 3.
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
    // Only one of the two pages has a facade, so the exchange has to move it with nothing to put
    // in its place.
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
    // Five quarter turns count as one, 5 - 4 = 1, hence 90 degrees.
    ASSERT_TRUE(doc->RotatePage(1, 5));
    EXPECT_EQ(pc::pageRotation(*doc->GetPDFDocument(), 1), 90);
    log.events.clear();
    // The answer is false, yet listeners still get the closing event, so the will-event here has
    // its pair.
    EXPECT_FALSE(doc->RotatePage(1, -1));
    EXPECT_EQ(
        log.events, (std::vector<std::string> {"WillRotate 1 -1", "Geometry 1 1", "Rotated 1 -1"}));
    log.events.clear();
    EXPECT_FALSE(doc->SetPageBoxes(1, nullptr, nullptr));
    EXPECT_EQ(
        log.events, (std::vector<std::string> {"WillChange 1 0", "Geometry 1 1", "Changed 1 0"}));
    const pc::Rect crop {10, 10, 100, 90};
    // A null box is accepted as long as the other one is given; with both null the call above
    // answers false.
    ASSERT_TRUE(doc->SetPageBoxes(2, nullptr, &crop));
    EXPECT_EQ(pc::pageBox(*doc->GetPDFDocument(), 2, pc::PageBox::Crop).x1, 100);
    expectQpdfClean(*doc->GetPDFDocument());
}

}  // namespace
