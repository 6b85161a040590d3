// The print engine's page placement: subsets, reversed sheets, cells and their order, sizes,
// turns and scales, booklets, rectangles on the sheet, the paper per page, the annotation
// filter, the number texts, and the poster tiles, marks and labels; with the printer's device
// mode and context on a private CUPS server for booklets, turned posters and papers.
#include "print/base_printer.h"

#include "host/preferences.h"
#include "host/print_mgr.h"
#include "pdfcore/appearance.h"
#include "print/print_settings.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"

#include "cups_server.h"
#include "print_fixture.h"

#include <QDateTime>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

struct PlacementPageSize {
    float width;
    float height;
};

constexpr PlacementPageSize kPlacementA4 {595.276f, 841.89f};
constexpr PlacementPageSize kPlacementA4Landscape {841.89f, 595.276f};
constexpr PlacementPageSize kPlacementLetter {612, 792};
constexpr PlacementPageSize kPlacementSmall {100, 100};

// A view's print data: the current page and its view, a snapshot area, and a widget veto.
class PlacementProvider : public IReader_PrintProvider {
public:
    int GetCurrentPage() override { return currentPage; }
    QRect GetPageViewRect(int page) override { return page == currentPage ? view : QRect(); }
    PDE_HWND GetSnapshotWindow() override { return snapshot ? &window : nullptr; }
    int GetSelectedArea(std::array<float, 4>& out, int& page, int) override
    {
        out = area;
        page = areaPage;
        return 1;
    }
    int ReservedE(qx::pdfcore::Document*, int, void*) override { return widgetAnswer; }

    int currentPage = 0;
    QRect view;
    bool snapshot = false;
    QWidget window;
    std::array<float, 4> area {};
    int areaPage = 0;
    int widgetAnswer = -1;
};

class Placement : public qx::test::PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_unit = thePreferences().unitType;
        thePreferences().unitType = 1;  // inches
    }
    void TearDown() override
    {
        thePreferences().unitType = m_unit;
        PrintFixture::TearDown();
    }
    // A document of pages of the given sizes, loaded by the processor and bound to the engine
    // with the record's metrics of A4 at 300 dpi.
    void load(const std::vector<PlacementPageSize>& pages, int offset = 0,
        IReader_PrintProvider* provider = nullptr, bool viewerPrefs = false, int numCopies = 3)
    {
        qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
        for (int i = 0; i < int(pages.size()); ++i)
            qx::pdfcore::insertBlankPage(doc, i, {0, 0, pages[i].width, pages[i].height});
        if (viewerPrefs) {
            qx::pdfcore::Object prefs = qx::pdfcore::Object::newDictionary(doc);
            prefs.set("PrintScaling", qx::pdfcore::Object::name("None"));
            prefs.set("NumCopies", qx::pdfcore::Object::integer(numCopies));
            qx::pdfcore::catalog(doc).set("ViewerPreferences", prefs);
        }
        const QString path = m_dir.filePath(QStringLiteral("pages%1.pdf").arg(++m_files));
        qx::pdfcore::saveToFile(doc, path);
        ASSERT_EQ(m_processor.LoadFile(path, QByteArray()), 1);
        m_engine.Bind(m_settings, &m_processor, nullptr, provider);
        metrics(300, 2480, 3508, offset);
    }
    void metrics(int dpi, int width, int height, int offset)
    {
        m_settings.PrinterDpiX = dpi;
        m_settings.PrinterDpiY = dpi;
        m_settings.PaperWidth = width;
        m_settings.PaperHeight = height;
        m_settings.PrinterOffsetX = offset;
        m_settings.PrinterOffsetY = offset;
    }
    void entries(const std::vector<int>& pages)
    {
        m_settings.ClearPageEntries();
        for (int page : pages) {
            if (page < 0)
                m_settings.AddBlankEntry(int(m_settings.PageEntries.size()));
            else
                m_settings.AddPageEntry(page);
        }
    }
    void grid(int across, int down)
    {
        m_settings.Arrange = 1;
        m_settings.HorzFacingCount = across;
        m_settings.VertFacingCount = down;
    }
    std::vector<int> order() const
    {
        std::vector<int> pages;
        for (const auto& entry : m_settings.PageEntries)
            pages.push_back(entry->PageIndex);
        return pages;
    }
    qx::print::PrintPageEntry& entry(int i) { return *m_settings.PageEntries[std::size_t(i)]; }
    // Sizes, turns and scales as a job prepares them.
    void place()
    {
        m_engine.PrepareEntries();
        m_engine.SetSizesAndRotation();
        m_engine.AutoRotateEntries();
        m_engine.ComputeScales();
    }

    qx::print::PrintSettings m_settings;
    CPDE_PrinterProcesser m_processor;
    CPDE_PrinterBasePrinter m_engine;
    int m_files = 0;
    int m_unit = 0;
};

TEST_F(Placement, BindReadsTheViewAndTheViewerPreferences)
{
    load({kPlacementLetter, kPlacementLetter}, 0, nullptr, true);
    EXPECT_EQ(m_engine.ViewPage, 0) << "no provider";
    EXPECT_EQ(m_settings.ZoomMode, 0);
    EXPECT_EQ(m_settings.EffectiveZoomMode, 0);
    EXPECT_EQ(m_settings.Copies, 3);
    EXPECT_EQ(m_settings.OptionalContent, nullptr);

    qx::print::PrintSettings fresh;
    CPDE_PrinterProcesser processor;
    qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
    qx::pdfcore::insertBlankPage(doc, 0, {0, 0, 612, 792});
    qx::pdfcore::Object prefs = qx::pdfcore::Object::newDictionary(doc);
    prefs.set("PrintScaling", qx::pdfcore::Object::name("AppDefault"));
    prefs.set("NumCopies", qx::pdfcore::Object::integer(7));
    qx::pdfcore::catalog(doc).set("ViewerPreferences", prefs);
    const QString path = m_dir.filePath(QStringLiteral("prefs.pdf"));
    qx::pdfcore::saveToFile(doc, path);
    ASSERT_EQ(processor.LoadFile(path, QByteArray()), 1);
    PlacementProvider provider;
    provider.currentPage = 0;
    provider.view = QRect(10, 20, 100, 50);
    m_engine.ReversePending = 1;
    m_engine.CancelRequested = 1;
    m_engine.Bind(fresh, &processor, nullptr, &provider);
    EXPECT_EQ(fresh.ZoomMode, 1) << "other scalings are ignored";
    EXPECT_EQ(fresh.Copies, 1) << "more than 5 copies are ignored";
    EXPECT_EQ(m_engine.ViewPage, 0);
    EXPECT_EQ(m_engine.ViewRect[0], 10);
    EXPECT_EQ(m_engine.ViewRect[1], 20);
    EXPECT_EQ(m_engine.ViewRect[2], 110);
    EXPECT_EQ(m_engine.ViewRect[3], 70);
    EXPECT_EQ(m_engine.ReversePending, 0);
    EXPECT_EQ(m_engine.CancelRequested, 0);
    EXPECT_NE(fresh.OptionalContent, nullptr);

    // A snapshot replaces the view with its area (left, right, bottom, top) and page.
    provider.snapshot = true;
    provider.area = {5, 50, 10, 80};
    provider.areaPage = 0;
    m_engine.Bind(fresh, &processor, nullptr, &provider);
    EXPECT_EQ(m_engine.ViewRect[0], 5);
    EXPECT_EQ(m_engine.ViewRect[1], 80);
    EXPECT_EQ(m_engine.ViewRect[2], 50);
    EXPECT_EQ(m_engine.ViewRect[3], 10);
}

TEST_F(Placement, SubsetsReversalAndPreviewMarks)
{
    load(
        {kPlacementLetter, kPlacementLetter, kPlacementLetter, kPlacementLetter, kPlacementLetter});
    const struct {
        int subset, rangeType, zoomMode, reverse, across;
        std::vector<int> pages;
    } cases[] = {
        {0, 0, 1, 0, 1, {0, 1, 2, 3, 4}},
        {1, 0, 1, 0, 1, {0, 2, 4}},
        {2, 3, 1, 0, 1, {1, 3}},
        {2, 4, 1, 0, 1, {1, 3}},
        {1, 2, 1, 0, 1, {0, 1, 2, 3, 4}},  // a page range keeps every page
        {1, 0, 6, 0, 1, {0, 1, 2, 3, 4}},  // booklets apply it when imposing
        {0, 0, 1, 1, 1, {4, 3, 2, 1, 0}},
        // Whole sheets change places, pages keep their place on the sheet.
        {0, 0, 3, 1, 2, {4, -1, 2, 3, 0, 1}},
        {1, 0, 3, 1, 2, {4, -1, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subset << " " << c.rangeType << " " << c.reverse);
        entries({0, 1, 2, 3, 4});
        m_settings.Arrange = 0;
        m_settings.SetZoomMode(c.zoomMode);
        if (c.across > 1)
            grid(c.across, 1);
        m_settings.PageSubset = c.subset;
        m_settings.RangeType = c.rangeType;
        m_settings.ReversePages = c.reverse;
        m_settings.PreviewFirstEntry = 2;
        m_engine.ReversePending = 1;
        m_engine.PrepareEntries();
        EXPECT_EQ(order(), c.pages);
        EXPECT_EQ(m_engine.ReversePending, c.reverse ? 0 : 1);
        for (int i = 0; i < int(m_settings.PageEntries.size()); ++i) {
            EXPECT_EQ(entry(i).Included, 1);
            EXPECT_EQ(entry(i).OnPreviewSheet, i >= 2 && i < 2 + c.across ? 1 : 0) << i;
        }
        // Once reversed, preparing again keeps the order.
        m_engine.PrepareEntries();
        EXPECT_EQ(order(), c.pages);
    }
}

TEST_F(Placement, SheetsCellsAndTheirOrder)
{
    load({kPlacementLetter});
    entries({});
    EXPECT_EQ(m_engine.CountSheets(), 0);
    m_settings.SetZoomMode(5);
    EXPECT_EQ(m_engine.CountSheets(), 0);
    m_settings.SetZoomMode(3);
    grid(2, 2);
    entries({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(m_engine.CountSheets(), 2);
    EXPECT_EQ(m_engine.SheetOf(3), 0);
    EXPECT_EQ(m_engine.SheetOf(4), 1);
    m_settings.RangeType = 1;
    EXPECT_EQ(m_engine.CountSheets(), 1);
    m_settings.RangeType = 2;
    EXPECT_EQ(m_engine.CountSheets(), 1);

    const struct {
        int order;
        std::vector<std::pair<int, int>> cells;  // column, row of entries 0..4
    } cases[] = {
        {0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}}},
        {1, {{1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 0}}},
        {2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}}},
        {3, {{1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 0}}},
        {7, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        m_settings.PageOrder = c.order;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(m_engine.CellColumn(i), c.cells[std::size_t(i)].first) << c.order << " " << i;
            EXPECT_EQ(m_engine.CellRow(i), c.cells[std::size_t(i)].second) << c.order << " " << i;
        }
    }
}

TEST_F(Placement, BookletSides)
{
    load({kPlacementLetter});
    const struct {
        int pages, subset, binding;
        std::vector<int> sides;  // page numbers from 1, 0 for a blank
    } cases[] = {
        {8, 0, 1, {8, 1, 2, 7, 6, 3, 4, 5}},
        {8, 0, 0, {1, 8, 7, 2, 3, 6, 5, 4}},
        {8, 1, 1, {8, 1, 6, 3}},
        {8, 2, 1, {2, 7, 4, 5}},
        {5, 0, 1, {0, 1, 2, 0, 0, 3, 4, 5}},
        {1, 0, 0, {1, 0}},
        {1, 0, 1, {0, 1}},
        {0, 0, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " " << c.subset << " " << c.binding);
        std::vector<int> pages;
        for (int i = 0; i < c.pages; ++i)
            pages.push_back(i);
        entries(pages);
        m_engine.ImposeBooklet(c.pages, c.subset, c.binding);
        std::vector<int> sides;
        for (int page : order())
            sides.push_back(page + 1);
        EXPECT_EQ(sides, c.sides);
    }
    // The page subset of a whole-document range is taken before imposing.
    entries({0, 1, 2, 3});
    m_settings.PageSubset = 1;
    m_engine.ImposeBooklet(4, 0, 1);
    EXPECT_EQ(order(), std::vector<int>({-1, 0, 2, -1}));
    // Without the printer in the store the booklet is not set up.
    EXPECT_FALSE(m_engine.SetUpBooklet());
}

TEST_F(Placement, ScalesBySizingMode)
{
    load({kPlacementSmall, {842, 1191}});
    // Cell fit at 300 dpi: a 100 pt page is 416 px; the printable area less the sheet gaps is
    // 2468 x 3496 px.
    const double smallFit = 2468.0 / 416;
    const double largeFit = std::min(2468.0 / 3508, 3496.0 / 4962);
    const struct {
        int mode, tileScaled;
        double small, large;
    } cases[] = {
        {0, 1, 1.0, 1.0},
        {1, 1, smallFit, largeFit},
        {2, 1, 1.0, largeFit},
        {3, 1, smallFit, largeFit},
        {4, 1, 1.5, 1.5},
        {5, 1, 1.5, 1.5},
        {5, 0, 1.0, 1.0},
        {6, 1, smallFit, largeFit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        entries({0, 1});
        entry(0).TileScaled = c.tileScaled;
        entry(1).TileScaled = c.tileScaled;
        m_settings.Arrange = 0;
        m_settings.SetZoomMode(c.mode);
        if (c.mode == 3)
            m_settings.Arrange = 0;
        m_settings.LayoutScale = 1.5;
        m_settings.AutoRotate = 0;
        place();
        EXPECT_NEAR(entry(0).Scale, c.small, 1e-9);
        EXPECT_NEAR(entry(1).Scale, c.large, 1e-9);
        EXPECT_NEAR(m_engine.EntryScale(1), c.large, 1e-9);
        EXPECT_NEAR(m_engine.ComputeEntryScale(0), c.small, 1e-9);
    }
    // A blank entry shows the next page's scale; nothing after it gives 0.
    entries({-1, 0, -1});
    entry(1).Scale = 0.5;
    EXPECT_EQ(m_engine.EntryScale(0), 0.5);
    EXPECT_EQ(m_engine.EntryScale(2), 0);
    entries({});
    EXPECT_EQ(m_engine.EntryScale(0), 0);
    // Gaps larger than the paper leave no room.
    entries({0});
    metrics(300, 10, 10, 20);
    m_settings.SetZoomMode(1);
    place();
    EXPECT_EQ(entry(0).Scale, 0);
}

TEST_F(Placement, TurnsAndSizes)
{
    load({kPlacementLetter, kPlacementLetter, {500, 500}, kPlacementA4Landscape});
    const struct {
        int across, down, quarterTurns, zoomMode, autoRotate;
        std::vector<int> rotations;  // of pages 0..3
    } cases[] = {
        // 1 across and 2 down on a portrait sheet: the cells are landscape.
        {1, 2, 0, 3, 1, {3, 3, 0, 0}},
        {2, 1, 0, 3, 1, {0, 0, 0, 3}},
        {0, 0, 0, 1, 1, {0, 0, 0, 3}},
        {0, 0, 0, 1, 0, {0, 0, 0, 0}},
        {0, 0, 1, 1, 1, {1, 1, 1, 1}},
        {0, 0, 0, 5, 1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.across << "x" << c.down << " q" << c.quarterTurns << " m" << c.zoomMode);
        entries({0, 1, 2, 3});
        m_settings.Arrange = 0;
        m_settings.SetZoomMode(c.zoomMode);
        if (c.across)
            grid(c.across, c.down);
        m_settings.QuarterTurns = c.quarterTurns;
        m_settings.AutoRotate = c.autoRotate;
        place();
        for (int i = 0; i < 4; ++i) {
            const qx::print::PrintPageEntry& e = entry(i);
            EXPECT_EQ(e.Rotation, c.rotations[std::size_t(i)]) << i;
            const float w = m_processor.GetPageWidth(i);
            const float h = m_processor.GetPageHeight(i);
            EXPECT_EQ(e.Width, e.Rotation & 1 ? h : w) << i;
            EXPECT_EQ(e.Height, e.Rotation & 1 ? w : h) << i;
            EXPECT_EQ(e.SheetIndex, c.across ? i / (c.across * c.down) : i) << i;
        }
    }
    // The turned pages fill their landscape cells: 792 pt across 2468 px at 300 dpi.
    entries({0, 1});
    m_settings.SetZoomMode(3);
    grid(1, 2);
    m_settings.QuarterTurns = 0;
    m_settings.AutoRotate = 1;
    place();
    const double gapY = 60;  // the margin between the two cells
    EXPECT_NEAR(entry(0).Scale, std::min(2468.0 / 3300, (3496.0 - gapY) / 2 / 2550), 1e-9);
}

TEST_F(Placement, RectanglesOnTheSheet)
{
    load({kPlacementA4, kPlacementSmall});
    const struct {
        int offset, autoCenter, zoomMode;
        PrintRect rect;
    } cases[] = {
        // Actual size at the sheet gap, or centred (the block overflows the printable area).
        {0, 0, 0, {6, 6, 2486, 3513}},
        {0, 1, 0, {1, 0, 2481, 3507}},
        {50, 1, 0, {-49, -50, 2431, 3457}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.autoCenter);
        metrics(300, 2480, 3508, c.offset);
        entries({0});
        m_settings.Arrange = 0;
        m_settings.SetZoomMode(c.zoomMode);
        m_settings.AutoCenter = c.autoCenter;
        place();
        EXPECT_EQ(m_engine.EntryRect(0, 0), c.rect);
    }
    // Two small pages side by side, each centred in its cell, the block centred on the sheet.
    metrics(300, 2480, 3508, 0);
    entries({1, 1});
    m_settings.SetZoomMode(4);
    grid(2, 1);
    m_settings.LayoutScale = 1.0;
    m_settings.AutoCenter = 1;
    m_settings.AutoRotate = 0;
    place();
    // Cells of 416 px, a 60 px gap: the block of 892 px leaves (2468 - 892) / 2 = 788 px.
    EXPECT_EQ(m_engine.CentringOffsets(0), QPoint(788, (3496 - 416) / 2));
    EXPECT_EQ(m_engine.EntryRect(0, 0), PrintRect({794, 1546, 1210, 1962}));
    EXPECT_EQ(m_engine.EntryRect(1, 0), PrintRect({1270, 1546, 1686, 1962}));
    m_settings.AutoCenter = 0;
    EXPECT_EQ(m_engine.CentringOffsets(0), QPoint(0, 0));
}

TEST_F(Placement, ACurrentViewIsPlacedAndClipped)
{
    PlacementProvider provider;
    provider.currentPage = 0;
    provider.view = QRect(72, 72, 144, 72);  // page space, points
    load({kPlacementLetter}, 0, &provider);
    entries({0});
    m_settings.RangeType = 1;
    m_settings.SetZoomMode(0);
    m_settings.AutoCenter = 1;
    m_settings.AutoRotate = 0;
    place();
    EXPECT_EQ(m_engine.CountSheets(), 1);
    // A 600 x 300 px view, centred; the page's top-left lies above and left of it.
    const PrintRect clip = m_engine.ViewClipRect();
    EXPECT_EQ(clip, PrintRect({934, 1598, 1534, 1898}));
    const PrintRect rect = m_engine.EntryRect(0, 0);
    EXPECT_EQ(rect.left, 934 - 300);
    EXPECT_EQ(rect.width(), 2550);
    EXPECT_EQ(rect.height(), 3300);
    // Fit: the view fills the paper's width.
    m_settings.SetZoomMode(1);
    place();
    EXPECT_NEAR(entry(0).Scale, 2480.0 / 600, 1e-9);
    m_settings.SetZoomMode(2);
    place();
    EXPECT_EQ(entry(0).Scale, 1.0) << "shrink never enlarges";

    // A poster of the view at half size (its grid follows the page's size): one tile whose
    // clip holds the scaled view and the sheet gaps, the page moved so that the view's corner
    // comes first.
    m_settings.SetZoomMode(5);
    m_settings.AutoCenter = 0;
    m_settings.PosterOverlap = 0;
    m_settings.LayoutScale = 0.5;
    place();
    m_engine.ComputeTileGrid(entry(0));
    ASSERT_EQ(m_engine.CountSheets(), 1);
    EXPECT_EQ(m_engine.EntryRect(0, 0), PrintRect({0, 0, 312, 162}));
    EXPECT_EQ(m_engine.TileSourceRect(0, 0), PrintRect({-150, -1350, 1125, 300}));
    m_settings.AutoCenter = 1;
    m_settings.SetZoomMode(1);

    // A landscape view turns on a portrait sheet, a portrait one does not.
    const struct {
        float right, top;
        int rotation;
    } turns[] = {{216, 144, 3}, {144, 216, 0}};
    for (const auto& t : turns) {
        m_engine.ViewRect[2] = t.right;
        m_engine.ViewRect[3] = t.top;
        m_settings.AutoRotate = 1;
        place();
        EXPECT_EQ(entry(0).Rotation, t.rotation) << t.right;
        EXPECT_EQ(entry(0).Width, t.rotation ? 792 : 612) << t.right;
    }
}

TEST_F(Placement, BordersStayOnThePaper)
{
    load({kPlacementLetter}, 50);
    const struct {
        PrintRect given, drawn;
    } cases[] = {
        {{10, 20, 100, 200}, {10, 20, 100, 200}},
        {{0, -5, 2380, 3408}, {1, -4, 2379, 3407}},
        {{-3, 0, 2500, 3000}, {-2, 1, 2499, 3000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_engine.BorderRect(c.given), c.drawn);
}

TEST_F(Placement, WhatIsPrintedOfTheAnnotations)
{
    PlacementProvider provider;
    load({kPlacementLetter}, 0, &provider);
    const int print = 4;
    const int hidden = 2;
    const struct {
        const char* subtype;
        int flags;
        bool visible;
        int printWhat;
        int widgetAnswer;
        bool printed;
    } cases[] = {
        {"Highlight", print, true, 0, -1, false},
        {"Highlight", print, true, 1, -1, true},
        {"Link", print, true, 0, -1, true},
        {"Link", print, true, 1, -1, true},
        {"Widget", print, true, 0, -1, true},
        {"Redact", print, true, 0, -1, true},
        {"Redact", print, true, 1, -1, false},
        {"Popup", print, true, 1, -1, false},
        {"Text", print, true, 0, -1, false},
        {"Text", print, true, 1, -1, false},
        {"Text", print, true, 2, -1, false},
        {"Stamp", print, true, 2, -1, true},
        {"Ink", print, true, 2, -1, false},
        {"Watermark", print, true, 2, -1, true},
        {"Watermark", print, true, 3, -1, false},
        {"Widget", print, true, 3, -1, true},
        {"Widget", print, true, 3, 0, false},
        {"Widget", print, true, 2, 0, true},
        {"Stamp", print, true, 3, -1, false},
        {"3D", print, true, 9, -1, true},
        {"Stamp", print, true, 9, -1, false},
        {"Highlight", 0, true, 1, -1, false},
        {"Widget", 0, true, 0, -1, false},
        {"Highlight", print | hidden, true, 1, -1, false},
        {"Highlight", print, false, 1, -1, false},
    };
    for (const auto& c : cases) {
        provider.widgetAnswer = c.widgetAnswer;
        EXPECT_EQ(
            m_engine.AcceptsAnnotation(c.subtype, c.flags, c.visible, 0, nullptr, c.printWhat),
            c.printed)
            << c.subtype << " flags " << c.flags << " PrintWhat " << c.printWhat;
    }
}

TEST_F(Placement, PaperNearestToThePage)
{
    const std::vector<PrinterPaper> a4Letter = {{1, 2159, 2794}, {9, 2100, 2970}};
    const std::vector<PrinterPaper> a4A3 = {{9, 2100, 2970}, {8, 2970, 4200}};
    const struct {
        std::vector<PrinterPaper> papers;
        float width, height;
        int code;
    } cases[] = {
        {a4Letter, 595.276f, 841.89f, 9},
        {a4Letter, 841.89f, 595.276f, 9},  // a landscape page pairs the longer sides
        {a4Letter, 612, 792, 1},
        {a4A3, 612, 792, 8},               // Letter is wider than A4: A3 holds it
        {a4Letter, 841.89f, 1190.55f, 9},  // two papers too small: the nearer
        {{{9, 2100, 2970}, {1, 2159, 2794}}, 841.89f, 1190.55f, 9},
        // A paper short on one side is a candidate when the other side fits exactly, and is
        // ignored otherwise.
        {{{5, 2159, 3556}, {256, 2100, 2800}}, 595.276f, 841.89f, 256},
        {{{256, 2160, 2800}}, 595.276f, 841.89f, -1},
        {{{256, 2160, 2970}, {257, 2100, 2960}}, 595.276f, 841.89f, 257},
        {{}, 595.276f, 841.89f, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPDE_PrinterBasePrinter::ChoosePaperFrom(c.papers, c.width, c.height), c.code)
            << c.width << "x" << c.height;
}

TEST_F(Placement, NumberTexts)
{
    const struct {
        double value;
        const char* oneDecimal;
        const char* number;
    } cases[] = {
        {0.04, "0.0", "0.04"},
        {0.05, "0.1", "0.05"},
        {1.25, "1.3", "1.25"},
        {2, "2.0", "2"},
        {12.5, "12.5", "12.5"},
        {100, "100.0", "100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPDE_PrinterFormat::FormatOneDecimal(c.value), QString::fromLatin1(c.oneDecimal))
            << c.value;
        EXPECT_EQ(CPDE_PrinterFormat::FormatNumber(c.value), QString::fromLatin1(c.number))
            << c.value;
    }
    EXPECT_EQ(CPDE_PrinterFormat::TrimNumber(QStringLiteral("3.1400")), QStringLiteral("3.14"));
    EXPECT_EQ(CPDE_PrinterFormat::TrimNumber(QStringLiteral("120")), QStringLiteral("120"));
}

TEST_F(Placement, PosterTileGrids)
{
    load({kPlacementA4, kPlacementSmall, kPlacementA4Landscape});
    const struct {
        int page;
        double layoutScale, overlapInches;
        int largeOnly, marks, autoRotate;
        int columns, rows, scaled;
    } cases[] = {
        {0, 3, 0.005, 0, 0, 0, 3, 3, 1},
        // A page no larger than the paper prints on one tile at 100 %.
        {0, 3, 0.005, 1, 0, 0, 1, 1, 0},
        {1, 3, 0.005, 1, 0, 0, 1, 1, 0},
        {1, 3, 0.005, 0, 0, 0, 1, 1, 1},
        {0, 2, 0.005, 0, 0, 0, 2, 2, 1},
        {0, 2, 0.5, 0, 0, 0, 3, 3, 1},
        // An overlap as large as the page: the grid without overlap.
        {1, 1, 100, 0, 0, 0, 1, 1, 1},
        // The mark bands take 0.4 inch across and down.
        {0, 2, 0.005, 0, 1, 0, 3, 3, 1},
        // Without a printer to turn, the grid stays.
        {2, 1, 0.005, 0, 0, 1, 2, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " x" << c.layoutScale << " overlap "
                                        << c.overlapInches << " marks " << c.marks);
        entries({c.page});
        m_settings.SetZoomMode(5);
        m_settings.AutoRotate = c.autoRotate;
        place();
        m_settings.LayoutScale = c.layoutScale;
        m_settings.PosterOverlap = c.overlapInches;
        m_settings.TileLargePagesOnly = c.largeOnly;
        m_settings.CutMarks = c.marks;
        m_engine.ComputeTileGrid(entry(0));
        EXPECT_EQ(entry(0).TileColumns, c.columns);
        EXPECT_EQ(entry(0).TileRows, c.rows);
        EXPECT_EQ(m_settings.TilesAcross, c.columns);
        EXPECT_EQ(m_settings.TilesDown, c.rows);
        EXPECT_EQ(entry(0).TileScaled, c.scaled);
        m_engine.ComputeScales();
        EXPECT_EQ(entry(0).Scale, c.scaled ? c.layoutScale : 1.0);
        EXPECT_EQ(m_engine.CountSheets(), c.columns * c.rows);
    }
    m_settings.CutMarks = 0;
}

TEST_F(Placement, PosterTilesOnTheSheet)
{
    load({kPlacementA4, kPlacementSmall});
    entries({0, -1, 1});
    m_settings.SetZoomMode(5);
    m_settings.AutoCenter = 0;
    place();
    m_settings.LayoutScale = 2;
    m_settings.PosterOverlap = 0.1;  // 30 px at 300 dpi
    for (int i : {0, 2})
        m_engine.ComputeTileGrid(entry(i));
    m_engine.ComputeScales();
    ASSERT_EQ(entry(0).TileColumns, 3);
    ASSERT_EQ(entry(0).TileRows, 3);
    ASSERT_EQ(entry(2).TileColumns, 1);
    EXPECT_EQ(m_engine.CountSheets(), 10);
    EXPECT_EQ(entry(2).FirstTile, 9);
    EXPECT_EQ(m_engine.EntryOfTile(0), 0);
    EXPECT_EQ(m_engine.EntryOfTile(8), 0);
    EXPECT_EQ(m_engine.EntryOfTile(9), 2);
    EXPECT_EQ(m_engine.EntryOfTile(10), -1);

    const struct {
        int marks, tile;
        QPoint origin;
        PrintRect clip;
        int sourceLeft, sourceTop;
    } cases[] = {
        {0, 0, {0, 0}, {0, 0, 2480, 3508}, 0, 0},
        {0, 4, {0, 0}, {0, 0, 2480, 3508}, -2450, -3478},
        // Marks on: the tiles start 0.2 inch in and end 0.2 inch early.
        {1, 0, {60, 60}, {60, 60, 2420, 3448}, 60, 60},
        {1, 1, {60, 60}, {60, 60, 2420, 3448}, 60 - 2330, 60},
        {1, 5, {60, 60}, {60, 60, 2420, 3448}, 60 - 4660, 60 - 3358},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.marks << " tile " << c.tile);
        m_settings.CutMarks = c.marks;
        EXPECT_EQ(m_engine.PosterOffsets(0), c.origin);
        EXPECT_EQ(m_engine.EntryRect(0, c.tile), c.clip);
        const PrintRect source = m_engine.TileSourceRect(0, c.tile);
        EXPECT_EQ(source.left, c.sourceLeft);
        EXPECT_EQ(source.top, c.sourceTop);
        EXPECT_EQ(source.width(), 4960);
        EXPECT_EQ(source.height(), 7014);
    }
    // Centred: the poster's free space is shared on both sides.
    m_settings.CutMarks = 0;
    m_settings.AutoCenter = 1;
    const int freeX = 2480 * 3 - 4962 - 30 * 2 - 12;
    EXPECT_EQ(m_engine.PosterOffsets(0).x(), freeX / 2);
}

TEST_F(Placement, CutAndJoiningMarks)
{
    load({kPlacementA4});
    entries({0});
    m_settings.SetZoomMode(5);
    place();
    m_settings.LayoutScale = 2;
    m_settings.CutMarks = 1;
    m_settings.PosterOverlap = 0.1;
    m_engine.ComputeTileGrid(entry(0));
    m_engine.CountSheets();
    ASSERT_EQ(entry(0).TileColumns, 3);
    const std::vector<std::vector<QPoint>> corners = {
        {{0, 59}, {59, 59}, {59, 0}},
        {{2480, 59}, {2421, 59}, {2421, 0}},
        {{2480, 3449}, {2421, 3449}, {2421, 3508}},
        {{0, 3449}, {59, 3449}, {59, 3508}},
    };
    const struct {
        int tile;
        std::size_t lines;  // four corners and six lines for each joined edge
    } cases[] = {{0, 4 + 12}, {1, 4 + 18}, {4, 4 + 24}, {8, 4 + 12}};
    for (const auto& c : cases) {
        const auto marks = m_engine.TileMarks(0, c.tile);
        ASSERT_EQ(marks.size(), c.lines) << c.tile;
        EXPECT_EQ(std::vector<std::vector<QPoint>>(marks.begin(), marks.begin() + 4), corners);
    }
    // The left edge of a tile in the second column: tick, angle and cross (h = 19).
    const auto marks = m_engine.TileMarks(0, 1);
    EXPECT_EQ(marks[4], std::vector<QPoint>({{74, 38}, {74, 59}}));
    EXPECT_EQ(marks[5], std::vector<QPoint>({{89, 19}, {89, 59}, {108, 59}}));
    EXPECT_EQ(marks[6], std::vector<QPoint>({{60, 1754}, {75, 1754}}));
    EXPECT_EQ(marks[7], std::vector<QPoint>({{75, 1716}, {75, 1792}}));
    EXPECT_EQ(marks[9], std::vector<QPoint>({{89, 3489}, {89, 3449}, {108, 3449}}));
    // Its right edge mirrors them.
    EXPECT_EQ(marks[10], std::vector<QPoint>({{2480 - 74, 38}, {2480 - 74, 59}}));
    // Without overlap only the corners; without cut marks nothing.
    m_settings.PosterOverlap = 0;
    EXPECT_EQ(m_engine.TileMarks(0, 1).size(), 4u);
    m_settings.CutMarks = 0;
    EXPECT_TRUE(m_engine.TileMarks(0, 1).empty());
}

TEST_F(Placement, TileLabels)
{
    load({kPlacementA4});
    m_settings.PosterOverlap = 0.1;
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    const TileLabel label =
        m_engine.TileLabelFor(0, 1, 2, m_dir.filePath(QStringLiteral("name.pdf")), when);
    EXPECT_EQ(label.text, QStringLiteral("(1,2) -3- name.pdf 2026-3-4 5:6:7"));
    EXPECT_EQ(label.origin, QPoint(60 + 30, 6));
    EXPECT_EQ(m_engine.TileLabelFor(2, 0, 0, QString(), when).text,
        QStringLiteral("(3,1) -1- Select a file first! 2026-3-4 5:6:7"));
    const struct {
        int dpi, factor;
    } cases[] = {{72, 1}, {150, 1}, {192, 1}, {300, 2}, {600, 4}, {1200, 8}};
    for (const auto& c : cases) {
        metrics(c.dpi, 2480, 3508, 0);
        EXPECT_EQ(m_engine.TileLabelFor(0, 0, 0, QString(), when).factor, c.factor) << c.dpi;
    }
}

// With a real queue: the booklet set-up and the turned poster change the printer's device mode
// and context; the papers come from the queue.
class PlacementOnCups : public Placement {
protected:
    void SetUp() override
    {
        Placement::SetUp();
        ASSERT_TRUE(qx::test::CupsServer::shared().running())
            << qx::test::CupsServer::shared().error().toStdString();
        ASSERT_TRUE(qx::test::CupsServer::shared().removeAllQueues());
        ASSERT_TRUE(qx::test::CupsServer::shared().addQueue(
            QStringLiteral("Poster_Queue"), QStringLiteral("QX Test"), true, 300));
        ASSERT_TRUE(m_store.Refresh());
    }
    void bindStore()
    {
        m_engine.Bind(m_settings, &m_processor, &m_store, nullptr);
        m_engine.PrinterName = QStringLiteral("Poster_Queue");
        ASSERT_TRUE(m_store.CreatePrinterDC(m_engine.PrinterName, -1, qx::platform::DMBIN_AUTO));
        qx::platform::PrinterDC* dc = m_store.DC();
        metrics(dc->GetDeviceCaps(qx::platform::LOGPIXELSX),
            dc->GetDeviceCaps(qx::platform::PHYSICALWIDTH),
            dc->GetDeviceCaps(qx::platform::PHYSICALHEIGHT),
            dc->GetDeviceCaps(qx::platform::PHYSICALOFFSETX));
    }
    int orientation()
    {
        const qx::platform::DevMode* dm =
            qx::platform::devModeOf(m_store.Find(m_engine.PrinterName)->devMode);
        return dm ? dm->dmOrientation : 0;
    }
    CPDE_PrinterStore m_store;
};

TEST_F(PlacementOnCups, TheQueuesPapersChooseThePaperOfAPage)
{
    const std::vector<qx::platform::PaperSize> papers =
        qx::platform::printerPapers(QStringLiteral("Poster_Queue"));
    ASSERT_EQ(papers.size(), 2u);
    EXPECT_EQ(papers[0].code, 9);
    EXPECT_EQ(papers[0].width, 2099) << "595 pt";
    EXPECT_EQ(papers[0].length, 2970) << "842 pt";
    EXPECT_EQ(papers[1].code, 1);
    EXPECT_TRUE(qx::platform::printerPapers(QStringLiteral("No_Such_Queue")).empty());

    load({kPlacementA4, kPlacementLetter, {842, 1191}});
    EXPECT_EQ(m_engine.ChoosePaperForPage(QStringLiteral("Poster_Queue"), 0), 9);
    EXPECT_EQ(m_engine.ChoosePaperForPage(QStringLiteral("Poster_Queue"), 1), 1);
    EXPECT_EQ(m_engine.ChoosePaperForPage(QStringLiteral("Poster_Queue"), 2), 9);
    EXPECT_EQ(m_processor.GetPaperSize(1), 1) << "remembered for the page";
    EXPECT_EQ(m_engine.ChoosePaperForPage(QStringLiteral("No_Such_Queue"), 1), 1);
}

TEST_F(PlacementOnCups, TheBookletSetUpTurnsThePaperAndPrintsBothSides)
{
    load({kPlacementLetter, kPlacementLetter, kPlacementLetter});
    bindStore();
    ASSERT_LT(m_settings.PaperWidth, m_settings.PaperHeight);
    entries({0, 1, 2});
    m_settings.SetZoomMode(6);
    m_settings.PageOrder = 2;
    for (int subset : {0, 1}) {
        SCOPED_TRACE(subset);
        m_settings.BookletSubset = subset;
        entries({0, 1, 2});
        ASSERT_TRUE(m_engine.SetUpBooklet());
        EXPECT_EQ(m_settings.PageOrder, 0);
        EXPECT_EQ(m_settings.Arrange, 1);
        EXPECT_EQ(m_settings.HorzFacingCount, 2);
        EXPECT_EQ(m_settings.VertFacingCount, 1);
        EXPECT_EQ(m_settings.Duplex, subset ? 1 : 3);
        EXPECT_EQ(orientation(), 2);
        EXPECT_EQ(m_store.Find(m_engine.PrinterName)->orientation, 1)
            << "the printer's own orientation, to which it goes back after the job";
        EXPECT_GT(m_settings.PaperWidth, m_settings.PaperHeight) << "metrics read again";
        // Three pages and a blank: the sides (blank, 1) and (2, 3) as page numbers.
        EXPECT_EQ(order(), subset ? std::vector<int>({-1, 0}) : std::vector<int>({-1, 0, 1, 2}));
    }
}

TEST_F(PlacementOnCups, APosterTurnsThePaperOnlyForFewerTiles)
{
    // The queue's paper has margins of 0.25 inch.
    load({kPlacementSmall, {1000, 1000}, {700, 500}});
    const struct {
        int page, columns, rows, orientation;
    } cases[] = {
        {0, 1, 1, 1},  // fits as it is
        {1, 2, 2, 1},  // the same number either way
        {2, 1, 1, 2},  // two tiles upright, one turned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        bindStore();
        entries({c.page});
        m_settings.SetZoomMode(5);
        m_settings.AutoRotate = 1;
        place();
        m_engine.ComputeTileGrid(entry(0));
        EXPECT_EQ(entry(0).TileColumns, c.columns);
        EXPECT_EQ(entry(0).TileRows, c.rows);
        EXPECT_EQ(orientation(), c.orientation);
        EXPECT_EQ(m_store.Find(m_engine.PrinterName)->orientation, 1) << "its own, for later jobs";
        EXPECT_EQ(m_settings.PaperWidth > m_settings.PaperHeight, c.orientation == 2);
    }
}

}  // namespace
