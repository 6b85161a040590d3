// The Print dialog's preview: the page placement in screen pixels, the progressive render into
// the back buffer (grayscale, what is printed of the annotations), the poster grid under the
// mouse and the chosen tile across grid changes; the sheet slider's messages to its owner and
// the numeric box's bounds, parsing and keyboard filter.
#include "print/print_preview.h"

#include "host/handlers.h"
#include "host/print_mgr.h"
#include "platform/messages.h"
#include "print/preview_slider.h"
#include "print/print_host.h"
#include "print/print_settings.h"
#include "print/printer_processer.h"

#include "pdf_objects.h"
#include "print_fixture.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

namespace {

// A Letter page: a black box at (50, 500)-(250, 700), a red box at (350, 100)-(550, 300)
// drawn as an image, a Square annotation (green) at (50, 100)-(250, 300) and a Widget (blue)
// at (350, 500)-(550, 700), both printable.
QByteArray previewPdf()
{
    // The place in this list is the object number used by the references: the catalog is 1, the
    // page 3, its content 4, the annotations 5 and 6, the image 7 and the two appearance forms 8
    // and 9. Inserting an object anywhere but at the end means renumbering every "n 0 R" behind
    // it.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                      "/Resources << /XObject << /Im1 7 0 R >> >> /Annots [5 0 R 6 0 R] >>");
    // An image fills the unit square, so the matrix scales it to 200 by 200 points and moves its
    // corner to (350, 100). The q/Q pair keeps that matrix from reaching anything drawn later.
    const std::string content = "0 g 50 500 200 200 re f q 200 0 0 200 350 100 cm /Im1 Do Q\n";
    objects.push_back(
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    // Flag value 4 is the PDF Print flag, which makes an annotation printable; `ap` is the object
    // number of its normal appearance.
    auto annot = [](const char* subtype, const char* rect, int ap) {
        return std::string("<< /Type /Annot /Subtype /") + subtype + " /Rect [" + rect +
            "] /F 4 /AP << /N " + std::to_string(ap) + " 0 R >> >>";
    };
    objects.push_back(annot("Square", "50 100 250 300", 8));
    objects.push_back(annot("Widget", "350 500 550 700", 9));
    // Four RGB pixels of six hex digits each, for a 2 by 2 image. The ">" ends the ASCIIHex data
    // and is counted in /Length, the newline before "endstream" is not.
    const std::string red = "FF0000FF0000FF0000FF0000>";
    objects.push_back("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace "
                      "/DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode /Length " +
        std::to_string(red.size()) + " >>\nstream\n" + red + "\nendstream");
    // The form's box is 200 by 200, the size of both annotation rectangles, so the appearance
    // fills them without being scaled.
    auto form = [](const char* colour) {
        const std::string body = std::string(colour) + " rg 0 0 200 200 re f\n";
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length " +
            std::to_string(body.size()) + " >>\nstream\n" + body + "endstream";
    };
    objects.push_back(form("0 1 0"));
    objects.push_back(form("0 0 1"));
    return qx::test::pdfFromObjects(objects);
}

// A view's print data for the preview: a dynamic XFA form or not.
class PreviewProvider : public IReader_PrintProvider {
public:
    int IsDynamicXFA() override { return dynamicXfa; }
    // Returned as is by IsDynamicXFA; a test sets it to 1 to take the dynamic form path.
    int dynamicXfa = 0;
};

// A print event handler that marks the top-left corner of every page image it is given.
class PreviewMarker : public IReader_PrintEventHandler {
public:
    BOOL AcceptDocument(qx::pdfcore::Document*) override { return 1; }
    int CountImageItems(qx::pdfcore::Document*) override { return 0; }
    int CountTextItems(qx::pdfcore::Document*) override { return 0; }
    BOOL GetImageItem(qx::pdfcore::Document*, int, int, const QRect&, PrintImageItem&) override
    {
        return 0;
    }
    BOOL GetTextItem(qx::pdfcore::Document*, int, int, const QRect&, PrintTextItem&) override
    {
        return 0;
    }
    void OnPageRendered(
        qx::pdfcore::Document* doc, const float (&)[6], int page, QPainter* device) override
    {
        // The page and the document are recorded on every call, so a test can check how often the
        // handler ran as well as what it was given.
        pages.push_back(page);
        documents.push_back(doc);
        // Magenta appears nowhere on the test page, so finding it in the back buffer proves that
        // this handler drew there.
        device->fillRect(QRect(0, 0, 20, 20), QColor(255, 0, 255));
    }
    std::vector<int> pages;
    std::vector<qx::pdfcore::Document*> documents;
};

// The owner of the small controls: counts the messages it is sent.
class PreviewOwner : public qx::platform::MessageWindowOf<QWidget> {
public:
    PreviewOwner()
    {
        // The handler stores each message in order of arrival and answers 0. Tests that reuse an
        // owner clear `received` first, so that messages from the setup are not counted.
        setMessageHandler([this](qx::platform::MessageId msg, qx::platform::WParam w,
                              qx::platform::LParam l) -> qx::platform::LResult {
            received.push_back({msg, w, l});
            return 0;
        });
    }
    struct Received {
        qx::platform::MessageId msg;
        qx::platform::WParam w;
        qx::platform::LParam l;
    };
    std::vector<Received> received;
};

// Lays out the one-page document on a Letter sheet and shows it in a preview widget. Tests change
// m_settings, call layOut, then either renderFully, to look at finished pixels, or repaint, to
// look at the state in between.
class PrintPreview : public qx::test::PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        const QString path = writeFile(QStringLiteral("preview.pdf"), previewPdf());
        ASSERT_EQ(m_processor.LoadFile(path, QByteArray()), 1);
        // The engine is bound to the settings and the processor before the preview is attached to
        // it, with no provider; tests that need one bind again.
        m_engine.Bind(m_settings, &m_processor, nullptr, nullptr);
        // Letter at 300 dpi without margins, on a 96 dpi screen at half size.
        m_settings.PrinterDpiX = m_settings.PrinterDpiY = 300;
        // 8.5 by 11 inches at 300 dpi gives 2550 by 3300 printer pixels. On a 96 dpi screen that
        // is 816 by 1056, and the zoom of 0.5 makes it 408 by 528, exactly the size of the preview
        // widget below.
        m_settings.PaperWidth = 2550;
        m_settings.PaperHeight = 3300;
        m_settings.ScreenDpiX = m_settings.ScreenDpiY = 96;
        m_settings.PreviewZoom = 0.5;
        m_settings.AddPageEntry(0);
        m_window = std::make_unique<QWidget>();
        m_window->resize(520, 640);
        // The window owns the preview as its Qt parent, so m_preview is not deleted by hand and is
        // invalid once m_window is reset.
        m_preview = new CPDE_PrinterPreview(m_window.get());
        // The offset of 40 leaves window area around the control, where the sheet's frame is
        // painted and later sampled.
        m_preview->setGeometry(40, 40, 408, 528);
        m_preview->Attach(&m_settings, &m_engine);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        // Destroys the window and the preview in it while the settings and the engine the preview
        // was attached to still exist.
        m_window.reset();
        PrintFixture::TearDown();
    }
    void layOut()
    {
        // Entries are prepared and sized before they are rotated, and the scales come last because
        // they depend on the final size and rotation. RebuildPreview then marks the preview as
        // needing a render; nothing is drawn until the next paint.
        m_engine.PrepareEntries();
        m_engine.SetSizesAndRotation();
        m_engine.AutoRotateEntries();
        m_engine.ComputeScales();
        m_preview->RebuildPreview();
    }
    // Runs the event loop until the preview has rendered every page and stopped its timer.
    void renderFully()
    {
        // All three conditions matter: a paint turns NeedsRender into jobs, timer ticks work the
        // jobs off, and the timer stops only on a later tick. The count bounds the wait, so a
        // render that never ends fails the assertions below instead of hanging the run.
        for (int i = 0; i < 20000 &&
             (m_preview->NeedsRender || m_preview->RenderJobCount() > 0 ||
                 m_preview->RenderTimerRunning());
             ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_EQ(m_preview->NeedsRender, 0);
        ASSERT_EQ(m_preview->RenderJobCount(), 0);
        ASSERT_FALSE(m_preview->RenderTimerRunning());
    }
    // The back buffer's pixel under a point of the page (in points, y up).
    QRgb pixelAt(float x, float y)
    {
        // Screen y grows downwards, so y is flipped against the page height of 792. With a page
        // rectangle of 408 by 528 at the origin, (150, 600) becomes x = 150 / 612 * 408 = 100 and
        // y = 192 / 792 * 528 = 128.
        const PrintRect r = m_preview->EntryRect(0);
        const int px = r.left + int(x / 612.0f * float(r.width()));
        const int py = r.top + int((792.0f - y) / 792.0f * float(r.height()));
        return m_preview->BackBufferImage().pixel(px, py);
    }
    // Poster mode with a grid of `across` x `down` tiles.
    void poster(int across, int down)
    {
        // The grid is written both to the settings and to the page entry, which must agree. No
        // layout is done here: callers call layOut, or leave it out on purpose to see how the
        // preview reacts to a changed grid.
        m_settings.SetZoomMode(5);
        m_settings.TilesAcross = across;
        m_settings.TilesDown = down;
        m_settings.PageEntries.front()->TileColumns = across;
        m_settings.PageEntries.front()->TileRows = down;
    }
    QPoint tileCentre(int column, int row) const
    {
        // In the preview's own coordinates, so the point can be passed straight to QTest's mouse
        // functions.
        return m_preview->TileRect(column, row).center();
    }

    qx::print::PrintSettings m_settings;
    CPDE_PrinterProcesser m_processor;
    CPDE_PrinterBasePrinter m_engine;
    // Declared after the settings, the processor and the engine, but normally emptied in TearDown,
    // before any member is destroyed.
    std::unique_ptr<QWidget> m_window;
    CPDE_PrinterPreview* m_preview = nullptr;
};

bool isGray(QRgb c)
{
    // White and black pass as well, so a caller that must rule out a blank spot needs a brightness
    // check too.
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

TEST_F(PrintPreview, FitAndActualSizePlaceThePageOnTheSheet)
{
    // 2550 * 96 / 300 = 816 and 3300 * 96 / 300 = 1056: the paper in screen pixels, before the
    // preview zoom.
    const QSize paper = m_engine.PreviewPaperSize();
    EXPECT_EQ(paper, QSize(816, 1056));
    const struct {
        int mode;
        // Mode 1 loses half a pixel on either side: (408 - 1) / 816 is about 0.4988, so the page
        // is 407 pixels wide instead of 408.
        double scale;  // the preview scale: the paper fitted into the area, or the cell fit
    } cases[] = {{0, 0.5}, {1, (408 - 2 * 0.5) / 816.0}, {2, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_settings.SetZoomMode(c.mode);
        layOut();
        EXPECT_NEAR(m_settings.PageEntries.front()->SecondFactor, c.scale, 1e-9);
        // The rectangle is in whole pixels while the scale is not, hence the tolerance of one
        // pixel here against 1e-9 for the factor.
        const PrintRect r = m_preview->EntryRect(0);
        EXPECT_NEAR(r.width(), 816 * c.scale, 1);
        EXPECT_NEAR(r.height(), 1056 * c.scale, 1);
        // Centred on the area (the sheet's gaps of half a pixel truncated).
        EXPECT_LE(std::abs(r.left - (408 - r.right)), 2);
        EXPECT_LE(std::abs(r.top - (528 - r.bottom)), 2);
    }
    // A custom scale of 50 % halves the actual size.
    m_settings.SetZoomMode(4);
    // The custom scale multiplies the preview zoom: 0.5 * 0.5 = 0.25, and 816 * 0.25 = 204 pixels.
    m_settings.LayoutScale = 0.5;
    layOut();
    EXPECT_NEAR(m_settings.PageEntries.front()->SecondFactor, 0.25, 1e-9);
    EXPECT_NEAR(m_preview->EntryRect(0).width(), 204, 1);
}

TEST_F(PrintPreview, RendersThePageIntoTheBackBufferInColourOrGray)
{
    m_settings.SetZoomMode(1);
    // With this value the page content and both annotations are drawn, so all four boxes can be
    // sampled.
    m_settings.PrintWhat = 1;
    layOut();
    renderFully();
    ASSERT_EQ(m_preview->BackBufferImage().size(), QSize(408, 528));
    // The four points are the centres of the boxes, far enough from the edges that rounding or
    // smoothing there cannot change the result.
    const QRgb box = pixelAt(150, 600);
    const QRgb image = pixelAt(450, 200);
    const QRgb square = pixelAt(150, 200);
    const QRgb widget = pixelAt(450, 600);
    EXPECT_LT(qGray(box), 30);
    EXPECT_GT(qRed(image), 200);
    EXPECT_LT(qGreen(image), 60);
    // Testing a high and a low channel together rules out white, which is high in all of them, and
    // black, which is low in all.
    EXPECT_GT(qGreen(square), 200);
    EXPECT_LT(qRed(square), 60);
    EXPECT_GT(qBlue(widget), 200);
    EXPECT_LT(qRed(widget), 60);
    // (300, 400) lies in the gap between the boxes, x from 250 to 350 and y from 300 to 500, where
    // the bare paper must show.
    EXPECT_EQ(pixelAt(300, 400), qRgb(255, 255, 255));

    // Only the colours change, so rebuilding the preview is enough and the page is not laid out
    // again.
    m_settings.Gray = 1;
    m_preview->RebuildPreview();
    renderFully();
    for (const QRgb c :
        {pixelAt(150, 600), pixelAt(450, 200), pixelAt(150, 200), pixelAt(450, 600)})
        EXPECT_TRUE(isGray(c)) << std::hex << c;
    EXPECT_LT(qGray(pixelAt(450, 200)), 200) << "the red image is a gray, not white";
    EXPECT_LT(qGray(pixelAt(450, 600)), 200) << "the blue widget is a gray, not white";
}

TEST_F(PrintPreview, WhatIsDrawnOfThePageAndItsAnnotations)
{
    m_settings.SetZoomMode(1);
    // One row for each PrintWhat value. The Widget is drawn in every row, the Square only for 1,
    // and the page content is left out only for 3.
    const struct {
        int printWhat;
        bool content;
        bool square;
        bool widget;
    } cases[] = {
        {0, true, false, true},
        {1, true, true, true},
        {2, true, false, true},
        {3, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printWhat);
        m_settings.PrintWhat = c.printWhat;
        layOut();
        renderFully();
        // Comparing the test's outcome with the expected flag checks both directions: a part that
        // should be absent must really be missing from the buffer, not merely go unchecked.
        EXPECT_EQ(qGray(pixelAt(150, 600)) < 30, c.content);
        EXPECT_EQ(qRed(pixelAt(450, 200)) > 200 && qGreen(pixelAt(450, 200)) < 60, c.content);
        EXPECT_EQ(qGreen(pixelAt(150, 200)) > 200 && qRed(pixelAt(150, 200)) < 60, c.square);
        EXPECT_EQ(qBlue(pixelAt(450, 600)) > 200 && qRed(pixelAt(450, 600)) < 60, c.widget);
    }
}

TEST_F(PrintPreview, RenderTimerRunsWhileJobsRenderAndStopsAfter)
{
    m_settings.SetZoomMode(1);
    layOut();
    // Laying out only raises the flag. The paint that follows turns it into one job for the page
    // and starts the timer.
    EXPECT_EQ(m_preview->NeedsRender, 1);
    // repaint draws at once without running the event loop, so no timer tick can finish the job
    // before the checks below look at it.
    m_preview->repaint();
    EXPECT_EQ(m_preview->NeedsRender, 0);
    EXPECT_TRUE(m_preview->RenderTimerRunning());
    ASSERT_EQ(m_preview->RenderJobCount(), 1);
    EXPECT_FALSE(m_preview->RenderJobs.front()->Bitmap.isNull());
    renderFully();
    // A page entirely off the preview area has a job without a bitmap, removed on a tick.
    m_settings.SetZoomMode(0);
    m_settings.AutoCenter = 0;
    // Large enough to push the whole page past the right edge of the 408 pixel wide area; centring
    // is switched off along with it.
    m_settings.PrinterOffsetX = 3000;
    layOut();
    m_preview->repaint();
    ASSERT_EQ(m_preview->RenderJobCount(), 1);
    EXPECT_TRUE(m_preview->RenderJobs.front()->Bitmap.isNull());
    // The ticks are called directly to see them one by one: the first removes the empty job but
    // leaves the timer running, and the second, finding no job, stops it.
    m_preview->OnRenderTimer();
    EXPECT_EQ(m_preview->RenderJobCount(), 0);
    EXPECT_TRUE(m_preview->RenderTimerRunning());
    m_preview->OnRenderTimer();
    EXPECT_FALSE(m_preview->RenderTimerRunning());
}

TEST_F(PrintPreview, ChosenTileKeepsItsPlaceInReadingOrderWhenTheGridChanges)
{
    // The place in reading order is row * columns + column. In the 3 by 2 grid tile (2, 1) is
    // number 5, past the end of a 2 by 2 grid, so it becomes the last tile (1, 1). Tile (0, 1) is
    // number 3, which is also (1, 1) with two columns, and (1, 0) is number 1 and stays where it
    // is.
    const struct {
        int column;
        int row;
        QPoint kept;
    } cases[] = {{2, 1, {1, 1}}, {0, 1, {1, 1}}, {1, 0, {1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column * 10 + c.row);
        poster(3, 2);
        // Clears the choice and the grid it was made in, so the previous case's tile is not
        // carried over into this one.
        m_settings.SelectedTileColumn = m_settings.SelectedTileRow = -1;
        m_settings.SelectionGridColumns = m_settings.SelectionGridRows = 0;
        layOut();
        QTest::mouseClick(m_preview, Qt::LeftButton, {}, tileCentre(c.column, c.row));
        ASSERT_EQ(QPoint(m_settings.SelectedTileColumn, m_settings.SelectedTileRow),
            QPoint(c.column, c.row));
        // A click stores the grid together with the tile. Without the old column count the tile's
        // place in reading order could not be worked out after a change.
        EXPECT_EQ(m_settings.SelectionGridColumns, 3);
        EXPECT_EQ(m_settings.SelectionGridRows, 2);
        poster(2, 2);
        // Called for its side effect: asking for the page rectangle brings the chosen tile into
        // the new grid, with no new layout or paint needed.
        m_preview->EntryRect(0);
        EXPECT_EQ(QPoint(m_settings.SelectedTileColumn, m_settings.SelectedTileRow), c.kept);
        EXPECT_EQ(m_settings.SelectionGridColumns, 2);
    }
    // Nothing chosen stays nothing.
    m_settings.SelectedTileColumn = m_settings.SelectedTileRow = -1;
    m_preview->NormaliseSelectedTile();
    EXPECT_EQ(m_settings.SelectedTileColumn, -1);
}

TEST_F(PrintPreview, TheMouseActsOnlyOnAPosterGridOfSeveralTiles)
{
    // The second row has the poster mode but a single tile; the last two have a grid but another
    // mode. Both conditions must hold before the mouse does anything.
    const struct {
        int mode;
        int across;
        int down;
        bool acts;
    } cases[] = {{5, 3, 2, true}, {5, 1, 1, false}, {1, 3, 2, false}, {0, 2, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.across * 10 + c.down);
        poster(c.across, c.down);
        // Must come after poster(), which sets mode 5 itself.
        m_settings.SetZoomMode(c.mode);
        m_settings.SelectedTileColumn = m_settings.SelectedTileRow = -1;
        m_settings.HoverTileColumn = m_settings.HoverTileRow = -1;
        m_settings.SelectionGridColumns = m_settings.SelectionGridRows = 0;
        m_preview->TileZoomed = 0;
        layOut();
        // Created after the layout and anew for each case, so only refreshes asked for by the
        // mouse are counted.
        QSignalSpy refresh(m_preview, &CPDE_PrinterPreview::PreviewRefreshRequested);
        // On a 408 by 528 area this is (340, 396). In the 3 by 2 grid the tiles are 136 by 264, so
        // the point falls in column 2, row 1, the last tile.
        const QPoint at(m_preview->width() * 5 / 6, m_preview->height() * 3 / 4);
        QTest::mouseMove(m_preview, at);
        EXPECT_EQ(m_settings.HoverTileColumn != -1, c.acts);
        QTest::mouseClick(m_preview, Qt::LeftButton, {}, at);
        EXPECT_EQ(m_settings.SelectedTileColumn != -1, c.acts);
        QTest::mouseDClick(m_preview, Qt::LeftButton, {}, at);
        EXPECT_EQ(m_preview->TileZoomed, c.acts ? 1 : 0);
        // Only the double click asks for a refresh; the move and the single click before it must
        // not add to the count.
        EXPECT_EQ(refresh.count(), c.acts ? 1 : 0);
        if (c.acts) {
            EXPECT_EQ(QPoint(m_settings.SelectedTileColumn, m_settings.SelectedTileRow),
                QPoint(c.across - 1, c.down - 1));
            // A second double click leaves the zoomed tile.
            QTest::mouseDClick(m_preview, Qt::LeftButton, {}, at);
            EXPECT_EQ(m_preview->TileZoomed, 0);
            EXPECT_EQ(refresh.count(), 2);
        }
    }
}

TEST_F(PrintPreview, PosterTilesCoverTheAreaAndFindThePointsInThem)
{
    poster(3, 2);
    layOut();
    EXPECT_EQ(m_preview->TileRect(0, 0).topLeft(), QPoint(0, 0));
    // QRect's bottom right corner is inclusive, so (407, 527) is the last pixel of the area and
    // the tiles leave no strip uncovered.
    EXPECT_EQ(m_preview->TileRect(2, 1).bottomRight(), QPoint(407, 527));
    // TileRect and TileAt must be inverse to each other, or a click would choose a tile other than
    // the one drawn under the mouse.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(m_preview->TileAt(tileCentre(column, row)), QPoint(column, row));
    // Poster pages are drawn at the preview's zoom times the poster scale.
    m_settings.LayoutScale = 2.0;
    layOut();
    // 0.5 * 2.0 = 1.0, so the page is now 816 by 1056 pixels, twice the preview area each way.
    EXPECT_NEAR(m_settings.PageEntries.front()->SecondFactor, 1.0, 1e-9);
    // Zoomed on a tile, the page moves by whole tiles less the overlap: none here.
    m_settings.AutoCenter = 0;
    m_settings.PosterOverlap = 0;
    m_settings.SelectedTileColumn = 1;
    m_settings.SelectedTileRow = 1;
    m_preview->TileZoomed = 1;
    // Tile (1, 1) moves the page one whole area to the left and one up, 408 and 528 pixels, while
    // its size stays 816 by 1056. The settings are read at the call, so no layout is needed after
    // changing them.
    EXPECT_EQ(m_preview->EntryRect(0), PrintRect({-408, -528, -408 + 816, -528 + 1056}));
}

TEST_F(PrintPreview, PaintsTheBordersTheChosenAndHoverTilesAndTheSheetFrame)
{
    m_settings.SetZoomMode(1);
    m_settings.PrintBorder = 1;
    layOut();
    renderFully();
    const PrintRect page = m_preview->EntryRect(0);
    QImage shown = m_preview->grab().toImage();
    EXPECT_EQ(shown.pixel(page.left + 1, page.top + 100), qRgb(0, 0, 0)) << "the border";
    // The frame lies outside the control, on its parent, so the window is grabbed here and not the
    // preview.
    const QImage window = m_window->grab().toImage();
    const QRect control = m_preview->geometry();
    // The frame is sampled two pixels outside the left edge and three below the bottom one; four
    // pixels out it must already have ended.
    EXPECT_EQ(window.pixel(control.left() - 2, control.top() + 50), qRgb(102, 102, 102));
    EXPECT_EQ(window.pixel(control.left() + 50, control.bottom() + 3), qRgb(102, 102, 102));
    EXPECT_NE(window.pixel(control.left() - 4, control.top() + 50), qRgb(102, 102, 102));

    poster(3, 2);
    layOut();
    renderFully();
    // The click chooses one tile and the move then hovers over another, so the two kinds of
    // outline can be told apart.
    QTest::mouseClick(m_preview, Qt::LeftButton, {}, tileCentre(1, 0));
    QTest::mouseMove(m_preview, tileCentre(0, 1));
    shown = m_preview->grab().toImage();
    const QRect chosen = m_preview->TileRect(1, 0);
    const QRect hover = m_preview->TileRect(0, 1);
    // Both samples sit one pixel beyond the tile on a side shared with a neighbour, where the
    // outline is still visible. The chosen tile's outline is the darker one.
    EXPECT_EQ(shown.pixel(chosen.center().x(), chosen.bottom() + 1), qRgb(96, 96, 96));
    EXPECT_EQ(shown.pixel(hover.right() + 1, hover.center().y()), qRgb(128, 128, 128));
    // The mouse leaving the control clears the hover tile.
    QEvent leave(QEvent::Leave);
    // Sent by hand, so the result does not depend on where the real pointer is. Only the hover
    // tile is cleared; the chosen one stays.
    QCoreApplication::sendEvent(m_preview, &leave);
    EXPECT_EQ(m_settings.HoverTileColumn, -1);
    EXPECT_EQ(m_settings.SelectedTileColumn, 1);
}

TEST_F(PrintPreview, TheCurrentViewOfALandscapePageIsShownTurned)
{
    // The view turns only with automatic rotation on, range type 1, no selected graphic and a page
    // at least as wide as it is tall. The square page of the second row marks that limit, and each
    // later row breaks one condition.
    const struct {
        int autoRotate;
        int rangeType;
        bool selectedGraphic;
        float width;
        float height;
        bool turned;
    } cases[] = {
        {1, 1, false, 792, 612, true},
        {1, 1, false, 612, 612, true},
        {0, 1, false, 792, 612, false},
        {1, 0, false, 792, 612, false},
        {1, 1, true, 792, 612, false},
        {1, 1, false, 612, 792, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        m_settings.AutoRotate = c.autoRotate;
        m_settings.RangeType = c.rangeType;
        m_preview->SetSelectedGraphic(c.selectedGraphic);
        m_settings.PageEntries.front()->Width = c.width;
        m_settings.PageEntries.front()->Height = c.height;
        EXPECT_EQ(m_preview->ViewTurned(), c.turned);
        // The area takes the turned sheet's proportions, centred.
        EXPECT_EQ(m_preview->PreviewArea(),
            c.turned ? QRect(0, (528 - 408 * 2550 / 3300) / 2, 408, 408 * 2550 / 3300)
                     : QRect(0, 0, 408, 528));
    }
    // A sheet wider than tall is not turned.
    m_preview->SetSelectedGraphic(false);
    // The last case left automatic rotation on and range type 1, so with a wide page only the
    // shape of the sheet can prevent the turn.
    m_settings.PageEntries.front()->Width = 792;
    m_settings.PageEntries.front()->Height = 612;
    m_preview->SetSheetSize(11, 8.5);
    EXPECT_FALSE(m_preview->ViewTurned());
}

TEST_F(PrintPreview, PrintEventHandlersDrawOnEachPageImage)
{
    PreviewMarker marker;
    // The source refers to the local marker, so it is taken away again below, before the marker
    // goes out of scope.
    qx::print::SetPrintEventHandlerSource(
        [&marker] { return std::vector<IReader_PrintEventHandler*> {&marker}; });
    PreviewProvider provider;
    m_engine.Bind(m_settings, &m_processor, nullptr, &provider);
    m_settings.SetZoomMode(1);
    layOut();
    renderFully();
    qx::print::SetPrintEventHandlerSource(nullptr);
    // Exactly one entry: the handler runs once for the page image, not once for every step of the
    // progressive render.
    EXPECT_EQ(marker.pages, std::vector<int>({0}));
    EXPECT_EQ(marker.documents, std::vector<qx::pdfcore::Document*>({m_processor.GetDocument()}));
    const PrintRect page = m_preview->EntryRect(0);
    // Five pixels inside the corner is well within the 20 by 20 mark.
    EXPECT_EQ(m_preview->BackBufferImage().pixel(std::max(1, page.left) + 5, page.top + 5),
        qRgb(255, 0, 255));
}

TEST_F(PrintPreview, ADynamicFormRendersWithoutTheTimer)
{
    // Finishes the render begun when the window was first shown. Otherwise its timer could still
    // be running and hide what this test checks.
    renderFully();
    PreviewProvider provider;
    provider.dynamicXfa = 1;
    m_processor.SetProvider(&provider);
    m_settings.SetZoomMode(1);
    layOut();
    // This one paint must draw the whole page: no events are processed before the pixel is read.
    m_preview->repaint();
    // Detached while the local provider is still alive; the processor outlives this test body.
    m_processor.SetProvider(nullptr);
    EXPECT_FALSE(m_preview->RenderTimerRunning());
    EXPECT_LT(qGray(pixelAt(150, 600)), 30) << "the page's content is drawn";
}

// ---- the slider -----------------------------------------------------------------------------

TEST_F(PrintPreview, SliderTellsItsOwnerOnceOfEachReleaseOfTheMouseOrAnArrow)
{
    PreviewOwner owner;
    owner.resize(300, 60);
    // Owned by the owner widget, which deletes it at the end of the test.
    auto* slider = new CPDE_PrinterSilderCtrl(&owner);
    slider->setGeometry(10, 10, 200, 30);
    slider->setRange(0, 4);
    owner.show();
    slider->setFocus();
    // A mouse click and an arrow key send different messages. A value of 0 in the table means that
    // nothing may be sent, as for an ordinary letter.
    const struct {
        Qt::Key key;  // Qt::Key_unknown: the mouse
        qx::platform::MessageId sent;
    } cases[] = {{Qt::Key_unknown, 1026}, {Qt::Key_Left, 1028}, {Qt::Key_Up, 1028},
        {Qt::Key_Right, 1028}, {Qt::Key_Down, 1028}, {Qt::Key_A, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        owner.received.clear();
        if (c.key == Qt::Key_unknown)
            QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(150, 15));
        else
            QTest::keyClick(slider, c.key);
        if (c.sent == 0) {
            EXPECT_TRUE(owner.received.empty());
            continue;
        }
        // A click and a key stroke both consist of a press and a release, yet the owner must hear
        // of them once.
        ASSERT_EQ(owner.received.size(), 1u);
        EXPECT_EQ(owner.received.front().msg, c.sent);
        EXPECT_EQ(owner.received.front().w, 0u);
        EXPECT_EQ(owner.received.front().l, 0);
    }
}

// ---- the numeric box ------------------------------------------------------------------------

// An application whose unit names are "pt", "in", "cm", "pc" and "mm".
class PreviewUnitApp : public qx::test::PrintTestApp {
public:
    PreviewUnitApp()
        : PrintTestApp(nullptr)
    {}
    QString& GetUnitName(QString& out, int unit) override
    {
        // The unit number is the index into this table, so the order matters; any number outside 0
        // to 4 yields an empty name.
        static const char* const kNames[] = {"pt", "in", "cm", "pc", "mm"};
        out = unit >= 0 && unit < 5 ? QString::fromLatin1(kNames[unit]) : QString();
        return out;
    }
};

// Puts a numeric box with the focus into an owner that records messages. The box is a child of the
// owner and is deleted with it in TearDown.
class PrintPreviewEdit : public qx::test::PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_owner = std::make_unique<PreviewOwner>();
        m_owner->resize(200, 60);
        m_edit = new CPDE_PrinterPageRangeEdit(m_owner.get());
        m_edit->setGeometry(10, 10, 100, 24);
        m_owner->show();
        m_edit->setFocus();
    }
    void TearDown() override
    {
        m_owner.reset();
        PrintFixture::TearDown();
    }
    void integers(int low, int high, int value)
    {
        // The bounds are set before the value is shown, so the value meets this case's range and
        // not that of the case before.
        m_edit->RealMode = 0;
        m_edit->IntMin = low;
        m_edit->IntMax = high;
        m_edit->ShowInt(value);
    }
    void reals(double low, double high, double value)
    {
        m_edit->RealMode = 1;
        m_edit->RealMin = low;
        m_edit->RealMax = high;
        m_edit->ShowReal(value);
    }
    void loseFocus()
    {
        // Delivered directly to the box, so the handling of the lost focus runs without a second
        // widget or a window manager taking part.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(m_edit, &out);
    }
    void wheel(int delta)
    {
        const QPointF at(20, 10);
        // Only the angle delta is filled in; 120 is one notch forward and -120 one notch back.
        QWheelEvent event(at, m_edit->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_edit, &event);
    }

    std::unique_ptr<PreviewOwner> m_owner;
    CPDE_PrinterPageRangeEdit* m_edit = nullptr;
};

TEST_F(PrintPreviewEdit, IntegerBoxHoldsItsUpperBoundWhileTyping)
{
    integers(1, 10000, 1);
    m_edit->selectAll();
    // The keys arrive one by one: up to 2000 the text is left alone, and the last zero makes
    // 20000, which is over the bound and is rewritten as 10000.
    QTest::keyClicks(m_edit, QStringLiteral("20000"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("10000"));
    EXPECT_EQ(m_edit->GetIntValue(), 10000);
    // 0 is stored while typing; losing the focus keeps it out of the text's rewrite.
    m_edit->selectAll();
    QTest::keyClick(m_edit, Qt::Key_0);
    EXPECT_EQ(m_edit->GetIntValue(), 0);
    loseFocus();
    EXPECT_EQ(m_edit->GetIntValue(), 0);
    // The wheel at the lower bound changes nothing; forward raises by the step.
    integers(1, 10000, 1);
    wheel(-120);
    EXPECT_EQ(m_edit->GetIntValue(), 1);
    wheel(120);
    EXPECT_EQ(m_edit->GetIntValue(), 2);
    EXPECT_EQ(m_edit->text(), QStringLiteral("2"));
    // The scroll message steps by the same amount as the wheel, from 2 back to 1.
    m_edit->OnVScroll(CPDE_PrinterPageRangeEdit::kLineDown);
    EXPECT_EQ(m_edit->GetIntValue(), 1);
}

TEST_F(PrintPreviewEdit, RealBoxReadsAPercentSignOnlyAtTheEnd)
{
    // "5%0" is not a number here, so the 100 shown before comes back, while 900 is a valid number
    // and is held to the upper bound of 800.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"50%", 50}, {"5%0", 100}, {"12.5", 12.5}, {"900", 800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        reals(0.1, 800, 100);
        m_edit->setText(QString::fromLatin1(c.text));
        loseFocus();
        EXPECT_DOUBLE_EQ(m_edit->GetRealValue(), c.value);
    }
    reals(0.1, 800, 100);
    m_edit->setText(QStringLiteral("5%0"));
    // The old value is back in the text at once, before the focus is lost.
    EXPECT_EQ(m_edit->text(), QStringLiteral("100"));
    // The wheel from the upper bound does not go up.
    reals(0.1, 800, 800);
    wheel(120);
    EXPECT_DOUBLE_EQ(m_edit->GetRealValue(), 800);
    // One notch lowers the value by 1, and the whole number is shown without decimals.
    wheel(-120);
    EXPECT_DOUBLE_EQ(m_edit->GetRealValue(), 799);
    EXPECT_EQ(m_edit->text(), QStringLiteral("799"));
}

TEST_F(PrintPreviewEdit, TypingALetterAMinusOrASecondPointIsRefused)
{
    // The table holds the text before and after one key. A point is accepted only while the text
    // has none, so "15" becomes "15." but "1.5" stays, and digits and Backspace work as usual.
    const struct {
        const char* start;
        Qt::Key key;
        const char* after;
    } cases[] = {{"12", Qt::Key_A, "12"}, {"12", Qt::Key_Minus, "12"},
        {"1.5", Qt::Key_Period, "1.5"}, {"15", Qt::Key_Period, "15."}, {"15", Qt::Key_7, "157"},
        {"15", Qt::Key_Backspace, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + std::string(" ") + std::to_string(int(c.key)));
        reals(0, 800, 0);
        m_edit->setText(QString::fromLatin1(c.start));
        // The caret goes to the end so that an accepted key is appended and Backspace removes the
        // last digit.
        m_edit->setCursorPosition(int(m_edit->text().size()));
        QTest::keyClick(m_edit, c.key);
        EXPECT_EQ(m_edit->text(), QString::fromLatin1(c.after));
    }
    // Up, Down, Home and End are swallowed; Left moves the caret.
    m_edit->setText(QStringLiteral("123"));
    m_edit->setCursorPosition(3);
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp})
        QTest::keyClick(m_edit, key);
    // Had Home reached the line edit, the caret would now be at 0.
    EXPECT_EQ(m_edit->cursorPosition(), 3);
    QTest::keyClick(m_edit, Qt::Key_Left);
    EXPECT_EQ(m_edit->cursorPosition(), 2);
}

TEST_F(PrintPreviewEdit, EveryTextChangeIsSentToTheOwnerWhenAsked)
{
    integers(1, 99, 5);
    m_edit->NotifyMessage = 1500;
    m_edit->setProperty("qx_ctrl_id", 1674);
    // Drops what the setup may have sent, so the first message is the one caused by the key.
    m_owner->received.clear();
    QTest::keyClick(m_edit, Qt::Key_3);
    ASSERT_FALSE(m_owner->received.empty());
    EXPECT_EQ(m_owner->received.front().msg, 1500u);
    // The low word is the control id taken from the "qx_ctrl_id" property and the high word is the
    // code 0x0300; the box itself is identified by the other parameter.
    EXPECT_EQ(m_owner->received.front().w, qx::platform::WParam(1674 | (0x0300 << 16)));
    EXPECT_EQ(m_owner->received.front().l, qx::platform::toLParam(m_edit));
}

TEST_F(PrintPreviewEdit, UnitStepsAndNumbersFollowedByTheUnit)
{
    // Known units set their own step and ignore the argument; the unknown unit -1 falls back to
    // the 0.25 passed in.
    const struct {
        int unit;
        double step;
    } steps[] = {{0, 0.1}, {1, 0.001}, {2, 0.01}, {3, 0.01}, {4, 0.1}, {-1, 0.25}};
    for (const auto& c : steps) {
        m_edit->Unit = c.unit;
        m_edit->SetRealStepForUnit(0.25);
        EXPECT_DOUBLE_EQ(m_edit->RealStep, c.step) << c.unit;
    }
    PreviewUnitApp app;
    m_edit->SetApp(&app);
    m_edit->Unit = 1;
    // The unit name counts only at the end, with or without a space before it, and a plain number
    // needs none. Text after the unit or a foreign letter makes the entry invalid, and the value
    // stays 2.5.
    const struct {
        const char* text;
        double value;  // 2.5 shown before
    } cases[] = {{"3.25in", 3.25}, {"3.25 in", 3.25}, {"3in5", 2.5}, {"2x5", 2.5}, {"4", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        reals(0, 10, 1);
        m_edit->ShowRealWithUnit(2.5);
        EXPECT_EQ(m_edit->text(), QStringLiteral("2.500"));
        m_edit->setText(QString::fromLatin1(c.text));
        loseFocus();
        EXPECT_DOUBLE_EQ(m_edit->GetRealValue(), c.value);
    }
    // The bounds are still 0 to 10 from the last case.
    m_edit->ShowRealWithUnit(20);
    EXPECT_DOUBLE_EQ(m_edit->GetRealValue(), 10) << "held to the bounds";
    // The box lives until TearDown, longer than the local application, so the pointer is taken
    // back here.
    m_edit->SetApp(nullptr);
}

}  // namespace
