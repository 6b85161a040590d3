// The print job manager: page ranges and lists, its setters, the permission and printer checks
// of Print, and the file-list construction with its passwords.
#include "print/printer_mgr.h"

#include "print_fixture.h"

namespace {

struct PageRange {
    int kind = -1, from = -1, to = -1;
    bool operator==(const PageRange& o) const
    {
        return kind == o.kind && from == o.from && to == o.to;
    }
};

class PrintJobManager : public qx::test::PrintFixture {
protected:
    // A manager over a document of `pages` pages that the test loaded.
    std::unique_ptr<CPDE_PrinterMgrImpl, void (*)(CPDE_PrinterMgrImpl*)> manager(int pages)
    {
        qx::test::PdfSpec spec;
        spec.pages = pages;
        auto opened =
            qx::pdfcore::Document::open(makePdf(QStringLiteral("m%1.pdf").arg(pages), spec));
        m_docs.push_back(std::make_unique<qx::pdfcore::Document>(opened.document));
        auto* mgr = static_cast<CPDE_PrinterMgrImpl*>(
            CreatePrinterMgrForDocument(QStringLiteral("m.pdf"), m_docs.back().get(), nullptr));
        return {mgr, [](CPDE_PrinterMgrImpl* m) { m->Release(); }};
    }
    static PageRange rangeOf(IReader_PrintMgr& mgr)
    {
        PageRange r;
        mgr.GetPageRange(r.kind, r.from, r.to);
        return r;
    }
    std::vector<std::unique_ptr<qx::pdfcore::Document>> m_docs;
};

TEST_F(PrintJobManager, PageRangesAppendEntriesByKind)
{
    const struct {
        int kind, from, to;
        std::size_t entries;
        int rangeType;
        PageRange read;
        const char* what;
    } cases[] = {
        {3, 5, 3, 0, 3, {3, 0, 0}, "a range that ends before it starts appends nothing"},
        {3, 2, 4, 3, 3, {3, 0, 0}, "typed pages"},
        {7, 1, 2, 0, 0, {0, 0, 0}, "a kind above 4 changes nothing"},
        {2, 0, 0, 0, 0, {0, 0, 0}, "the current page needs a provider"},
        {1, 0, 0, 0, 0, {0, 0, 0}, "the current view needs a provider"},
        {0, 0, 0, 10, 0, {0, 1, 10}, "all pages"},
        {4, 0, 0, 10, 4, {4, 1, 10}, "all pages as given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto mgr = manager(10);
        ASSERT_EQ(mgr->Settings().DocumentPageCount, 10);
        mgr->Settings().PreviewSheet = 5;
        mgr->SetPageRange(c.kind, c.from, c.to);
        EXPECT_EQ(mgr->Settings().PageEntries.size(), c.entries);
        EXPECT_EQ(mgr->Settings().RangeType, c.rangeType);
        EXPECT_TRUE(rangeOf(*mgr) == c.read);
        EXPECT_EQ(mgr->Settings().PreviewSheet, c.kind <= 4 && c.rangeType == c.kind ? 0 : 5);
    }
    // Typed pages: 1-based numbers become indices, off the preview sheet.
    auto mgr = manager(10);
    mgr->SetPageRange(3, 2, 4);
    ASSERT_EQ(mgr->Settings().PageEntries.size(), 3u);
    EXPECT_EQ(mgr->Settings().PageEntries[0]->PageIndex, 1);
    EXPECT_EQ(mgr->Settings().PageEntries[2]->PageIndex, 3);
    EXPECT_EQ(mgr->Settings().PageEntries[0]->OnPreviewSheet, 0);
}

TEST_F(PrintJobManager, APageListIsKindThreeAndReadsBackCountedFromOne)
{
    auto mgr = manager(4);
    mgr->SetPageList({0, 2});
    std::vector<int> list;
    mgr->GetPageList(list);
    EXPECT_EQ(list, std::vector<int>({1, 3}));
    EXPECT_TRUE(rangeOf(*mgr) == (PageRange {3, 0, 0}));
    // An empty list only sets the kind; a range appends to the list.
    mgr->SetPageList({});
    mgr->SetPageRange(3, 4, 4);
    list.clear();
    mgr->GetPageList(list);
    EXPECT_EQ(list, std::vector<int>({1, 3})) << "appended entries are not included";
    EXPECT_EQ(mgr->Settings().PageEntries.size(), 3u);
}

TEST_F(PrintJobManager, SettersReachTheRecord)
{
    auto mgr = manager(1);
    mgr->SetScaling(3, 1.5f);
    int mode = 0;
    float scale = 0;
    mgr->GetScaling(mode, scale);
    EXPECT_EQ(mode, 1) << "several pages per sheet fit their cells";
    EXPECT_FLOAT_EQ(scale, 1.5f);
    EXPECT_EQ(mgr->GetArrange(), 1);
    mgr->SetRotateCommand(2);
    EXPECT_EQ(mgr->Settings().QuarterTurns, 3);
    mgr->SetRotateCommand(1);
    EXPECT_EQ(mgr->Settings().QuarterTurns, 0);
    mgr->SetCopies(4);
    mgr->SetCollate(1);
    EXPECT_EQ(mgr->Settings().CopiesGiven, 1);
    EXPECT_EQ(mgr->GetCopies(), 4);
    EXPECT_EQ(mgr->Settings().CollateGiven, 1);
    mgr->SetPagesPerSheet(1, 3, 4);
    int across = 0, down = 0;
    mgr->GetPagesPerSheet(across, down);
    EXPECT_EQ(across * 10 + down, 34);
    mgr->SetPageSubset(2);
    EXPECT_EQ(mgr->GetPageSubset(), 2);
    mgr->SetReservedText(QStringLiteral("kept"));
    EXPECT_EQ(mgr->ReservedText(), QStringLiteral("kept"));
    mgr->SetAutoConfirm(1);
    EXPECT_EQ(mgr->AutoConfirm(), 1);
    mgr->AddPrinterDevMode(QStringLiteral("Somewhere"), qx::platform::newDevMode(4));
    EXPECT_EQ(mgr->Store().CountSuppliedDevModes(), 1);
    EXPECT_EQ(mgr->IsSummarizeComments(), 0);
    IReader_PrintMgr plain;
    EXPECT_EQ(plain.GetCopies(), 1) << "the interface's own answer";
    EXPECT_TRUE(plain.GetPrinterName().isEmpty());
}

TEST_F(PrintJobManager, TheStoredChoicesOfAJobWithoutTheDialog)
{
    write("ZoomMode", QStringLiteral("2"));
    write("LayoutScale", QStringLiteral("0.5"));
    write("AutoRotate", QStringLiteral("0"));
    write("Gray", QStringLiteral("1"));
    write("HorzFacingCount", QStringLiteral("3"));
    for (bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine);
        auto mgr = manager(1);
        qx::print::ApplyStoredPrintSettings(mgr.get(), m_reg.get(), commandLine);
        int mode = 0;
        float scale = 0;
        mgr->GetScaling(mode, scale);
        EXPECT_EQ(mode, 2);
        EXPECT_FLOAT_EQ(scale, 0.5f);
        EXPECT_EQ(mgr->IsAutoRotate(), commandLine ? 0 : 1) << "only the command line reads it";
        EXPECT_EQ(mgr->IsGrayscale(), 1);
        EXPECT_EQ(mgr->IsCollate(), 1) << "\"Collate\" defaults to 1";
        EXPECT_EQ(mgr->Settings().HorzFacingCount, 2) << "pages per sheet need both counts";
        EXPECT_EQ(mgr->IsAutoCenter(), 1);
    }
}

TEST_F(PrintJobManager, AFileListLoadsItsLeadingFileWithItsPasswordOnceGiven)
{
    qx::test::PdfSpec locked;
    locked.pages = 3;
    locked.userPassword = QStringLiteral("pw");
    const QString a = makePdf(QStringLiteral("a.pdf"), locked);
    qx::test::PdfSpec plain;
    const QString b = makePdf(QStringLiteral("b.pdf"), plain);
    IReader_PrintMgr* made = CreatePrinterMgrEx({a}, {a, b}, nullptr);
    auto* mgr = static_cast<CPDE_PrinterMgrImpl*>(made);
    EXPECT_EQ(mgr->Processor().GetDocument(), nullptr) << "nothing opens before the passwords";
    EXPECT_EQ(mgr->Settings().SelectedFiles.size(), 1);
    EXPECT_EQ(mgr->Settings().AllFiles.size(), 2);
    EXPECT_EQ(mgr->Settings().AllFiles.value(1)->name, QStringLiteral("b.pdf"));
    mgr->SetFilePasswords({QByteArray("pw")}, {});
    ASSERT_NE(mgr->Processor().GetDocument(), nullptr);
    EXPECT_EQ(mgr->Settings().DocumentPageCount, 3);
    EXPECT_EQ(mgr->Settings().DocumentFromPath, 1);
    EXPECT_TRUE(mgr->Settings().AllFiles.value(0)->password.isEmpty())
        << "a shorter list gives the other files an empty password";
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    mgr->ResetJob();
    EXPECT_EQ(mgr->Processor().GetDocument(), nullptr);
    EXPECT_EQ(mgr->Settings().DocumentPageCount, 0);
    mgr->Release();
}

}  // namespace
