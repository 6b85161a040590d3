// The job of a print engine: the placed sheets drawn into the job's document and sent to the
// printer, for one document or a list of files.
#include "print/base_printer.h"

#include "host/print_mgr.h"
#include "pdfcore/appearance.h"
#include "pdfcore/page.h"
#include "pdfcore/print_device.h"
#include "pdfcore/render.h"
#include "pdfcore/render_usage.h"
#include "pdfcore/textpage.h"
#include "platform/printer_devmode.h"
#include "platform/printers.h"
#include "platform/prompts.h"
#include "print/print_bands.h"
#include "print/print_host.h"
#include "print/print_settings.h"
#include "print/printer_mgr.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace qx::print {

// Draws the job's sheets into a PDF document for the device context to send.
class JobSheetWriter : public qx::platform::SheetWriter {
public:
    qx::pdfcore::PrintDevice device;
    QString error;

    // A PdfError does not leave this method: it becomes a false return, with its text kept in
    // error. endSheet and finish do the same. RunJob and RunFileListJob show that text when the
    // device context has none of its own.
    bool beginSheet(
        int paperWidth, int paperHeight, int dpiX, int dpiY, int offsetX, int offsetY) override
    {
        try {
            device.beginSheet(paperWidth, paperHeight, dpiX, dpiY, offsetX, offsetY);
            return true;
        } catch (const qx::pdfcore::PdfError& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    }
    bool endSheet() override
    {
        try {
            device.endSheet();
            return true;
        } catch (const qx::pdfcore::PdfError& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    }
    void setSink(Sink sink) override { device.setSink(std::move(sink)); }
    bool finish() override
    {
        try {
            device.finish();
            return true;
        } catch (const qx::pdfcore::PdfError& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    }
};

}  // namespace qx::print

namespace {

const char16_t kNoFileName[] = u"Select a file first!";

// Stands in when ProgressTarget is null, so the job code can report progress without testing the
// pointer at each call.
CPDE_PrinterProgressEventHandler& silentProgress()
{
    static CPDE_PrinterProgressEventHandler none;
    return none;
}

qx::pdfcore::IntRect toIntRect(const PrintRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// An item's transformation, then its position (page space).
qx::pdfcore::Matrix itemMatrix(const float (&m)[6], float x, float y)
{
    // The translation comes second, so x and y are not scaled or turned by m: with a scale of 2
    // and x = 100, the point (1, 0) lands at 102.
    return qx::pdfcore::Matrix::concat(
        {m[0], m[1], m[2], m[3], m[4], m[5]}, qx::pdfcore::Matrix::translate(x, y));
}

// A handler's colour (red in the low byte) as 0xRRGGBB.
std::uint32_t rgbOf(std::uint32_t color)
{
    // Swaps the outer bytes and keeps the middle one: 0x332211 has red 0x11, green 0x22 and blue
    // 0x33, and becomes 0x112233.
    return (color & 0xff) << 16 | (color & 0xff00) | (color >> 16 & 0xff);
}

// The first `rows` rows of `bitmap` as gray.
void toGray(qx::pdfcore::Bitmap& bitmap, int rows)
{
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* p = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x, p += 4) {
            // The weights add up to 256, so the shift by 8 keeps the range: white stays 255 and
            // pure red becomes 76. The bytes are blue, green, red; the fourth is left as it was.
            const int level = (p[2] * 77 + p[1] * 150 + p[0] * 29) >> 8;
            p[0] = p[1] = p[2] = std::uint8_t(level);
        }
    }
}

}  // namespace

// The items a stamp handler added to a page, in page space.
namespace qx::print {

// Filled by applyHandlerContent and read by drawStamps. Positions are kept in page space, so the
// same items can be drawn again with another device matrix, as when a page is spread over several
// tiles.
struct PageStamps {
    struct Image {
        qx::pdfcore::Bitmap bitmap;
        qx::pdfcore::Matrix toPage;  // the unit square to page space
        float opacity = 1;
    };
    struct Text {
        std::string text;
        // Not null in a stored item: applyHandlerContent drops text for which no font is found,
        // and drawStamps dereferences this without a test.
        std::shared_ptr<qx::pdfcore::FontProgram> font;
        qx::pdfcore::Matrix toPage;  // text space to page space
        std::uint32_t rgb = 0;
        float opacity = 1;
    };
    std::vector<Image> images;
    std::vector<Text> texts;
};

}  // namespace qx::print

// State of one document sent to the printer. RunFileListJob makes a new one for each file it
// prints, which matters because stamps is keyed by page number alone and would otherwise mix the
// pages of different files.
struct CPDE_PrinterBasePrinter::JobState {
    qx::platform::PrinterDC* dc = nullptr;
    qx::print::JobSheetWriter writer;
    int jobId = 0;
    bool failed = false;          // a sheet could not be started
    bool stoppedByQueue = false;  // the job was deleted or failed in the queue
    bool sheetClip = false;       // the view's clip on every sheet
    // The store's entry for PrinterName. When it is null, changePaperFor leaves the paper alone.
    PrinterEntry* entry = nullptr;
    int collate = 0;
    QString documentPath;
    QElapsedTimer statusTimer;
    std::map<int, qx::print::PageStamps> stamps;  // by page
    // The pixels of the bands of a page drawn at once as an image, kept from page to page.
    std::vector<qx::print::BandSlot> bands;
};

int CPDE_PrinterBasePrinter::RunWorker()
{
    // Listeners are told that the job is over even when there is nothing to run, as on the early
    // returns of RunJob and RunFileListJob.
    if (!Settings) {
        (ProgressTarget ? *ProgressTarget : silentProgress()).OnJobFinished();
        return 0;
    }
    return Settings->FileListJob ? RunFileListJob(Settings->Copies, Settings->Collate)
                                 : RunJob(Settings->Copies, Settings->Collate);
}

bool CPDE_PrinterBasePrinter::askPrintEventHandler(int copies)
{
    (void)copies;
    if (!Provider || !Processor)
        return true;
    // Chosen before the document is started; applyHandlerContent makes the same choice if there is
    // still no handler by then.
    if (!Processor->GetStampHandler())
        Processor->ChooseStampHandler();
    // A stamp handler is told of the job by the stamps it adds; none refuses a job.
    return true;
}

void CPDE_PrinterBasePrinter::applyHandlerContent(
    JobState& job, int entry, int page, const PrintRect& rect)
{
    (void)entry;
    // An entry in job.stamps means that the handler was already asked about this page. The entry
    // is made before the items are read, so a page that got no items is not asked about again
    // either.
    if (!Provider || !Processor || Processor->IsDynamicXFA() || job.stamps.count(page))
        return;
    if (!Processor->GetStampHandler())
        Processor->ChooseStampHandler();
    IReader_PrintEventHandler* handler = Processor->GetStampHandler();
    qx::pdfcore::Document* doc = Processor->GetDocument();
    if (!handler || !doc)
        return;
    // The page is stamped once a job: its items, asked for with its first rectangle, go with the
    // page wherever it is drawn.
    qx::print::PageStamps& stamps = job.stamps[page];
    // QRect takes a position and a size, while PrintRect holds edges, hence width() and height()
    // rather than right and bottom.
    const QRect onDevice(rect.left, rect.top, rect.width(), rect.height());
    for (int i = 0, n = handler->CountImageItems(doc); i < n; ++i) {
        PrintImageItem item;
        if (!handler->GetImageItem(doc, i, page, onDevice, item) || !item.bitmap ||
            item.bitmap->isNull())
            continue;
        // The rows are copied as raw bytes below, so the image is first brought to four bytes a
        // pixel with premultiplied alpha.
        const QImage image = item.bitmap->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        qx::pdfcore::Bitmap bitmap(image.width(), image.height());
        if (bitmap.isNull())
            continue;
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(bitmap.scanLine(y), image.constScanLine(y), std::size_t(bitmap.stride()));
        stamps.images.push_back(
            {std::move(bitmap), itemMatrix(item.matrix, item.x, item.y), item.opacity});
    }
    for (int i = 0, n = handler->CountTextItems(doc); i < n; ++i) {
        PrintTextItem item;
        if (!handler->GetTextItem(doc, i, page, onDevice, item) || item.text.isEmpty())
            continue;
        // The installed face the item names, else Helvetica of the item's style.
        std::shared_ptr<qx::pdfcore::FontProgram> font;
        if (!item.faceName.isEmpty())
            font = qx::pdfcore::FontProgram::fromFontconfig(
                item.faceName.toStdString(), item.bold, item.italic, 0);
        if (!font)
            font = qx::pdfcore::FontProgram::base14(item.bold
                    ? (item.italic ? "Helvetica-BoldOblique" : "Helvetica-Bold")
                    : (item.italic ? "Helvetica-Oblique" : "Helvetica"));
        if (!font)
            continue;
        // The font size is applied first, then the item's matrix and position. With size 12, an
        // identity matrix and position (100, 200), the text-space point (1, 0) lands at (112, 200)
        // on the page.
        const qx::pdfcore::Matrix matrix =
            qx::pdfcore::Matrix::concat(qx::pdfcore::Matrix::scale(item.fontSize, item.fontSize),
                itemMatrix(item.matrix, item.x, item.y));
        stamps.texts.push_back(
            {item.text.toStdString(), font, matrix, rgbOf(item.color), item.opacity});
    }
}

// Draws what applyHandlerContent stored for the page, so that method has to run first; a page
// without an entry draws nothing. Texts come after images and therefore lie on top of them.
void CPDE_PrinterBasePrinter::drawStamps(
    JobState& job, int page, const qx::pdfcore::Matrix& toDevice)
{
    const auto found = job.stamps.find(page);
    if (found == job.stamps.end())
        return;
    qx::pdfcore::PrintDevice& device = job.writer.device;
    // An image's first row is at the top of its unit square.
    const qx::pdfcore::Matrix flip {1, 0, 0, -1, 0, 1};
    // The flip sends (x, y) to (x, 1 - y) and is applied before the other two matrices, while the
    // image is still in its unit square.
    for (const qx::print::PageStamps::Image& image : found->second.images)
        device.drawImage(image.bitmap,
            qx::pdfcore::Matrix::concat(flip, qx::pdfcore::Matrix::concat(image.toPage, toDevice)),
            image.opacity);
    for (const qx::print::PageStamps::Text& text : found->second.texts)
        device.drawTextRun(text.text, *text.font,
            qx::pdfcore::Matrix::concat(text.toPage, toDevice), text.rgb, text.opacity);
}

// Drops a page from the processor once no later entry needs it. With entries for pages 0, 1, 0,
// page 0 is kept after the first entry and removed after the third. Included is not looked at, so
// an excluded later entry also keeps its page.
void CPDE_PrinterBasePrinter::ReleaseIfLastUse(int page, int entry)
{
    if (!Settings || !Processor)
        return;
    const auto& entries = Settings->PageEntries;
    for (std::size_t i = std::size_t(std::max(0, entry + 1)); i < entries.size(); ++i)
        if (entries[i]->PageIndex == page)
            return;
    Processor->RemovePage(page);
}

// Returns the status when the job has to stop, else 0. The callers test only for nonzero.
int CPDE_PrinterBasePrinter::CheckJobStatus(int jobId)
{
    // The job's own queue is watched: deleting the job there stops it.
    const int status = qx::platform::jobStatusOf(PrinterName, jobId);
    // A negative status does not count as a stop: printing goes on and LastJobStatus keeps its
    // value.
    if (status < 0)
        return 0;
    constexpr int kStops = qx::platform::JOB_STATUS_ERROR | qx::platform::JOB_STATUS_DELETING |
        qx::platform::JOB_STATUS_DELETED;
    // A stop is reported only when the status differs from the one seen last. Clearing
    // LastJobStatus lets a later call with the same status report it again.
    if (status != LastJobStatus && (status & kStops)) {
        LastJobStatus = 0;
        return status;
    }
    LastJobStatus = status;
    return 0;
}

// Starts the print document and fills in the parts of job that the sheet methods rely on. After
// false there is no document to end or abort, and the callers go on without EndDoc or AbortDoc.
bool CPDE_PrinterBasePrinter::openDocument(JobState& job)
{
    qx::print::PrintSettings& s = *Settings;
    job.dc = Store ? Store->DC() : nullptr;
    if (!job.dc) {
        LastError = QStringLiteral("The printer could not be opened.");
        return false;
    }
    job.documentPath = Processor->GetPath();
    const QString name = QFileInfo(job.documentPath).fileName();
    // Attached before StartDoc, so the writer is in place before the first StartPage.
    job.dc->setSheetWriter(&job.writer);
    job.jobId = job.dc->StartDoc(name.isEmpty() ? QString::fromUtf16(kNoFileName) : name,
        s.PrintToFile ? QStringLiteral("FILE:") : QString());
    if (job.jobId <= 0) {
        // The writer is a member of job, which the caller drops after a failure, so the device
        // context is made to let go of it here.
        job.dc->setSheetWriter(nullptr);
        if (!job.dc->lastError().isEmpty())
            LastError = job.dc->lastError();
        return false;
    }
    // printOnePage is the reader of this flag. printTile sets a clip of its own for the tile.
    job.sheetClip = s.RangeType == 1 && s.ZoomMode != 5;
    job.entry = Store->Find(PrinterName);
    LastJobStatus = 0;
    return true;
}

// Prints the bound document as one print job and returns 1 on success, 0 on failure. Whichever way
// it returns, OnJobFinished is called once, as its last step. CancelRequested is cleared at the
// start, so a cancel counts only if it is set after that.
int CPDE_PrinterBasePrinter::RunJob(int copies, int collate)
{
    CancelRequested = 0;
    ForcePostScript = 0;
    LastError.clear();
    CPDE_PrinterProgressEventHandler& progress =
        ProgressTarget ? *ProgressTarget : silentProgress();
    if (!Settings || !Processor || !Processor->GetDocument()) {
        progress.OnJobFinished();
        return 0;
    }
    if (!askPrintEventHandler(copies)) {
        progress.OnJobFinished();
        return 0;
    }
    JobState job;
    job.collate = collate;
    if (!openDocument(job)) {
        progress.OnJobFinished();
        return 0;
    }
    const int sheets = CountSheets();
    const bool ok = printSheets(job, 0, sheets);
    // A job deleted in its queue takes no document.
    int sent = 0;
    if (job.stoppedByQueue)
        job.dc->AbortDoc();
    else
        sent = job.dc->EndDoc();
    // A job that was not sent leaves the number of the previous one in place.
    JobId = sent > 0 ? sent : JobId;
    bool result = ok && !job.failed;
    // Nothing sent is a failure except in two cases: the job was stopped in its queue, or it was
    // cancelled before a sheet was made. A cancel ahead of the first sheet therefore still returns
    // 1.
    if (sent <= 0 && !job.stoppedByQueue && !(CancelRequested && job.writer.device.sheets() == 0)) {
        result = false;
        if (LastError.isEmpty())
            LastError = !job.dc->lastError().isEmpty() ? job.dc->lastError() : job.writer.error;
    }
    progress.OnJobFinished();
    return result ? 1 : 0;
}

// Prints the sheets of the bound document. sheetsBefore and total serve progress only: a file of 4
// sheets that follows 3 others in a list of 7 reports 3, 4, 5 and 6 of 7. Returns false only after
// an exception; a cancel or a stop in the queue returns true, and the callers tell these apart by
// CancelRequested and job.stoppedByQueue.
bool CPDE_PrinterBasePrinter::printSheets(JobState& job, int sheetsBefore, int total)
{
    qx::print::PrintSettings& s = *Settings;
    CPDE_PrinterProgressEventHandler& progress =
        ProgressTarget ? *ProgressTarget : silentProgress();
    const int sheets = CountSheets();
    try {
        for (int i = 0; i < sheets; ++i) {
            // Tested between sheets, so a sheet that was begun is still closed by its own method
            // before the loop ends.
            if (CancelRequested)
                break;
            if (s.ZoomMode == 3 || s.ZoomMode == 6)
                printMultiSheet(job, i, sheets);
            else if (s.EffectiveZoomMode == 5)
                printTile(job, i, sheets);
            else
                printOnePage(job, i, sheets);
            // The queue is asked at most five times a second, and after the last sheet.
            if (job.jobId > 0 &&
                (i == sheets - 1 || !job.statusTimer.isValid() ||
                    job.statusTimer.elapsed() >= 200)) {
                // The timer is invalid until this first start, so the queue is asked after the
                // first sheet whatever the time. Each start sets the 200 ms going again.
                job.statusTimer.start();
                if (CheckJobStatus(job.jobId)) {
                    job.stoppedByQueue = true;
                    break;
                }
            }
            progress.OnSheetPrinted(sheetsBefore + i, total);
        }
    } catch (const std::exception& e) {
        // The sheets sent so far still go out; the job is reported failed.
        if (job.writer.device.sheetOpen())
            job.dc->EndPage();
        LastError = QStringLiteral("The document could not be printed: %1")
                        .arg(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Switches the printer to the paper of the entry's page and returns whether it changed. It has to
// run before StartPage and before EntryRect, since the sheet and the page's place on it depend on
// the new metrics and scale.
bool CPDE_PrinterBasePrinter::changePaperFor(JobState& job, int entry, int collate)
{
    qx::print::PrintSettings& s = *Settings;
    if (!s.PaperSizeByPageActive() || !Provider || !job.entry)
        return false;
    const int page = s.PageEntries[std::size_t(entry)]->PageIndex;
    int code = Processor->GetPaperSize(page);
    // With -1 the processor has no size for the page, and one is chosen for it now.
    if (code == -1)
        code = ChoosePaperForPage(PrinterName, page);
    qx::platform::DevMode* dm = qx::platform::devModeOf(job.entry->devMode);
    // A paper that is already set needs no reset, so a run of pages of one size resets the device
    // context at most once.
    if (code <= 0 || !dm || dm->dmPaperSize == code)
        return false;
    dm->dmPaperSize = std::int16_t(code);
    // dmFields tells which members of the structure count, so the flags are set together with the
    // values.
    dm->dmFields |= qx::platform::DM_PAPERSIZE | qx::platform::DM_COLLATE;
    dm->dmCollate = std::int16_t(collate ? 1 : 0);
    // The job's device context is the store's.
    job.dc->ResetDC(job.entry->devMode);
    // Read after the reset, because the metrics belong to the new paper; the entry's scale is then
    // computed from them.
    readPrinterMetrics();
    if (s.EffectiveZoomMode <= 2)
        s.PageEntries[std::size_t(entry)]->Scale = ComputeEntryScale(entry);
    return true;
}

// Prints the first included entry that belongs to the sheet. If there is none, or its PageIndex is
// negative, the sheet is still started and ended and comes out without page content.
void CPDE_PrinterBasePrinter::printOnePage(JobState& job, int sheet, int sheets)
{
    (void)sheets;
    qx::print::PrintSettings& s = *Settings;
    int found = -1;
    for (std::size_t i = 0; i < s.PageEntries.size(); ++i) {
        const qx::print::PrintPageEntry& e = *s.PageEntries[i];
        if (e.SheetIndex == sheet && e.Included) {
            found = int(i);
            break;
        }
    }
    if (found >= 0 && s.PageEntries[std::size_t(found)]->PageIndex >= 0)
        changePaperFor(job, found, job.collate);
    // A sheet that cannot be started does not end the loop in printSheets. The following sheets
    // are still tried, and job.failed makes the job report failure at the end.
    if (job.dc->StartPage() <= 0) {
        job.failed = true;
        if (LastError.isEmpty())
            LastError = job.writer.error;
        return;
    }
    if (job.sheetClip)
        job.writer.device.pushClip(toIntRect(ViewClipRect()));
    if (found >= 0) {
        const qx::print::PrintPageEntry& e = *s.PageEntries[std::size_t(found)];
        if (e.PageIndex >= 0) {
            const PrintRect rect = EntryRect(found, 0);
            // Runs before renderEntryPage, which draws the stamps collected here.
            applyHandlerContent(job, found, e.PageIndex, rect);
            renderEntryPage(job, rect, e.PageIndex, e.Rotation);
            if (!CancelRequested)
                drawBorder(job, rect);
        }
    }
    job.dc->EndPage();
    // Released only after EndPage, and not after a cancel, when the page may be only partly drawn.
    if (found >= 0 && s.PageEntries[std::size_t(found)]->PageIndex >= 0 && !CancelRequested)
        ReleaseIfLastUse(s.PageEntries[std::size_t(found)]->PageIndex, found);
}

// Draws the included entries of one sheet in list order, so where places overlap the later entry
// lies on top. A cancel leaves out the remaining entries but still ends the sheet.
void CPDE_PrinterBasePrinter::printMultiSheet(JobState& job, int sheet, int sheets)
{
    (void)sheets;
    qx::print::PrintSettings& s = *Settings;
    if (job.dc->StartPage() <= 0) {
        job.failed = true;
        return;
    }
    for (std::size_t i = 0; i < s.PageEntries.size() && !CancelRequested; ++i) {
        const qx::print::PrintPageEntry& e = *s.PageEntries[i];
        // A PageIndex of -1 is a place that stays empty.
        if (e.SheetIndex != sheet || !e.Included || e.PageIndex == -1)
            continue;
        const PrintRect rect = EntryRect(int(i), 0);
        applyHandlerContent(job, int(i), e.PageIndex, rect);
        renderEntryPage(job, rect, e.PageIndex, e.Rotation);
        drawBorder(job, rect);
        ReleaseIfLastUse(e.PageIndex, int(i));
    }
    job.dc->EndPage();
}

// Prints one tile of a page that is spread over several sheets. Tiles are numbered through the
// whole document; EntryOfTile finds the entry, and FirstTile turns the number into a place within
// that entry's grid.
void CPDE_PrinterBasePrinter::printTile(JobState& job, int tile, int tiles)
{
    (void)tiles;
    qx::print::PrintSettings& s = *Settings;
    if (job.dc->StartPage() <= 0) {
        job.failed = true;
        return;
    }
    const int found = CancelRequested ? -1 : EntryOfTile(tile);
    if (found >= 0) {
        const qx::print::PrintPageEntry& e = *s.PageEntries[std::size_t(found)];
        qx::pdfcore::PrintDevice& device = job.writer.device;
        // The whole page is drawn at its position for this tile, and the clip lets through only
        // the part that belongs on this sheet.
        device.pushClip(toIntRect(EntryRect(found, tile)));
        const PrintRect source = TileSourceRect(found, tile);
        applyHandlerContent(job, found, e.PageIndex, source);
        renderEntryPage(job, source, e.PageIndex, e.Rotation);
        drawBorder(job, source);
        // The label and the marks come after the clip is lifted, so they can lie outside the
        // tile's area.
        device.popClip();
        // With FirstTile 4 and 3 columns, tile 9 gives k = 5, which is column 2 of row 1, both
        // counted from 0. The lower limit of 1 on the columns keeps the division from failing on
        // an empty grid.
        const int k = tile - e.FirstTile;
        const int columns = std::max(1, e.TileColumns);
        if (s.TileLabels) {
            const TileLabel label = TileLabelFor(
                k % columns, k / columns, found, job.documentPath, QDateTime::currentDateTime());
            // The device's font: 13 pixels at 96 dpi, enlarged by the label's factor.
            const float size = 13.0f * float(label.factor);
            device.drawText(label.text.toStdString(), float(label.origin.x()),
                float(label.origin.y()) + size, size);
        }
        for (const std::vector<QPoint>& line : TileMarks(found, tile)) {
            std::vector<qx::pdfcore::Point> points;
            points.reserve(line.size());
            for (const QPoint& p : line)
                points.push_back({float(p.x()), float(p.y())});
            device.strokePolyline(points);
        }
        // The earlier tiles still need the page, so it is released with the last one: k = 5 in a
        // grid of 3 columns and 2 rows.
        if (k == e.TileColumns * e.TileRows - 1)
            ReleaseIfLastUse(e.PageIndex, found);
    }
    job.dc->EndPage();
}

// Called after the page is rendered, so the line lies over the page content.
void CPDE_PrinterBasePrinter::drawBorder(JobState& job, const PrintRect& rect)
{
    if (!Settings->PrintBorder)
        return;
    job.writer.device.strokeRect(toIntRect(BorderRect(rect)));
}

// Draws a page into rect in one of two ways: as vector content run through the device, or as image
// bands computed first and then placed. Both use the matrix from PageToRect, so position and
// rotation agree. Stamps have to be in job.stamps by now.
void CPDE_PrinterBasePrinter::renderEntryPage(
    JobState& job, const PrintRect& rect, int page, int rotation)
{
    qx::print::PrintSettings& s = *Settings;
    if (Processor->IsDynamicXFA() || rect.width() <= 0 || rect.height() <= 0)
        return;
    if (!Processor->GetPage(page))
        return;  // a page that cannot be loaded leaves its place empty
    const qx::pdfcore::Document& doc = *Processor->GetDocument();
    qx::pdfcore::PrintDevice& device = job.writer.device;
    const qx::pdfcore::Matrix toDevice = PageToRect(doc, page, rect, rotation);
    // A needed backdrop, PrintAsImage or Gray is each enough to choose the image way, but not in
    // zoom mode 5, where the page goes out as vector content in spite of them.
    const bool backdrop = qx::pdfcore::pageNeedsBackdrop(doc, page);
    // Gray prints as gray bands: vector content keeps its colours.
    const bool asImage = s.ZoomMode != 5 && (backdrop || s.PrintAsImage || s.Gray);

    const std::vector<PrintedAppearance> annotations = PrintedAppearances(doc, page);
    // Any other value of PrintWhat leaves out the page content and the stamps, and only the
    // annotations are drawn.
    const bool content = s.PrintWhat >= 0 && s.PrintWhat <= 2;

    if (!asImage) {
        // Keeps content that reaches beyond the page from spilling into neighbouring places on the
        // sheet.
        device.pushClip(toIntRect(rect));
        if (content) {
            device.runPageContents(doc, page, toDevice);
            drawStamps(job, page, toDevice);
        }
        for (const PrintedAppearance& a : annotations) {
            try {
                device.runForm(doc, a.form, qx::pdfcore::Matrix::concat(a.formToPage, toDevice));
            } catch (const qx::pdfcore::PdfError&) {
                // A broken appearance is left out; the page still prints.
            }
        }
        device.popClip();
        return;
    }

    // As an image, in bands, the part of the page on the paper.
    const int x0 = std::max(rect.left, 0);
    const int y0 = std::max(rect.top, 0);
    // The offset is taken off for both edges: with a PaperWidth of 2480 and a PrinterOffsetX of
    // 50, x1 is at most 2380. On the other side, a rect that starts at -30 begins at 0.
    const int x1 = std::min(rect.right, s.PaperWidth - 2 * s.PrinterOffsetX);
    const int y1 = std::min(rect.bottom, s.PaperHeight - 2 * s.PrinterOffsetY);
    if (x1 <= x0 || y1 <= y0)
        return;
    CPDE_PrinterProgressEventHandler& progress =
        ProgressTarget ? *ProgressTarget : silentProgress();
    // The page is read once into its cache entry's drawing; its bands are drawn from it.
    const qx::pdfcore::PageDrawing drawing = Processor->GetPage(page)->Drawing;
    qx::print::BandHooks hooks;
    // Only the first rows of the bitmap belong to the band, so the target and the clip use rows
    // rather than the bitmap's height. The annotations are drawn before the gray conversion and so
    // turn gray with the page.
    hooks.drawn = [&](qx::pdfcore::Bitmap& pixels, int rows, const qx::pdfcore::Matrix& toBand) {
        const int width = pixels.width();
        const qx::pdfcore::PixelTarget target {pixels.data(), width, rows, pixels.stride()};
        for (const PrintedAppearance& a : annotations) {
            try {
                qx::pdfcore::drawAppearance(doc, a.form,
                    qx::pdfcore::Matrix::concat(a.formToPage, toBand), target, {0, 0, width, rows});
            } catch (const qx::pdfcore::PdfError&) {
                // A broken appearance is left out; the page still prints.
            }
        }
        if (s.Gray)
            toGray(pixels, rows);
    };
    hooks.placed = [&](int band, int bands) { progress.OnBandRendered(band, bands); };
    // Lets a cancel take effect between the bands of a page, not just between sheets.
    hooks.cancelled = [this] { return CancelRequested != 0; };
    // Without annotations drawn over it, a band all gray stays as it is (grayscale or not).
    hooks.grayBands = annotations.empty();
    qx::print::printBands(
        device, doc, page, drawing, toDevice, {x0, y0, x1, y1}, content, job.bands, hooks);
    // Without stamps no clip is drawn: the bands' images stay queued while the next is drawn.
    if (content && !CancelRequested && job.stamps.count(page) != 0) {
        // The stamps go over the finished bands as vector content, so toGray does not touch them.
        device.pushClip(toIntRect(rect));
        drawStamps(job, page, toDevice);
        device.popClip();
    }
}

// Makes one file of the list the current document and lays out its sheets. Returns their number,
// or -1 when the list has no such file or it cannot be loaded. The settings hold the page entries
// of one file at a time, so the previous file's layout is lost.
int CPDE_PrinterBasePrinter::prepareFile(int file)
{
    qx::print::PrintSettings& s = *Settings;
    const QHash<int, qx::print::PrintFileEntry*>& files =
        s.RangeType == 0 ? s.AllFiles : s.SelectedFiles;
    qx::print::PrintFileEntry* entry = files.value(file);
    if (!entry)
        return -1;
    CPDE_PrinterProcesser& processor = entry->processor;
    // The document stays with its list entry, so the second call for a file lays it out again
    // without loading it again.
    if (!processor.GetDocument()) {
        processor.SetPath(entry->path);
        processor.SetFileListJob(1);
        processor.LoadFile(entry->path, entry->password);
    }
    if (!processor.GetDocument())
        return -1;
    s.ClearPageEntries();
    const int pages = processor.GetPageCount();
    s.DocumentPageCount = pages;
    s.PreviewFirstEntry = 0;
    s.PreviewSheet = 0;
    // From here on Processor is this file's, which the layout steps below and the caller's
    // CanPrint test depend on.
    Bind(s, &processor, Store, Provider);
    for (int p = 0; p < pages; ++p)
        s.AddPageEntry(p);
    PrepareEntries();
    SetSizesAndRotation();
    AutoRotateEntries();
    // The grids need the sizes and rotations set above. Entries with a PageIndex of -1 have no
    // page to divide.
    if (s.EffectiveZoomMode == 5)
        for (auto& e : s.PageEntries)
            if (e->PageIndex != -1)
                ComputeTileGrid(*e);
    ComputeScales();
    s.ComputeSheetCount(int(s.PageEntries.size()));
    processor.ResetPageCache();
    return CountSheets();
}

// Prints the files of the list one after another, each as a print job of its own. A first pass
// counts the sheets so that progress can run over the whole list; a second prepares and prints.
// Files that cannot be loaded or may not be printed are passed over without making the result 0.
int CPDE_PrinterBasePrinter::RunFileListJob(int copies, int collate)
{
    CancelRequested = 0;
    ForcePostScript = 0;
    LastError.clear();
    CPDE_PrinterProgressEventHandler& progress =
        ProgressTarget ? *ProgressTarget : silentProgress();
    if (!Settings || !Store) {
        progress.OnJobFinished();
        return 0;
    }
    qx::print::PrintSettings& s = *Settings;
    const int files = int((s.RangeType == 0 ? s.AllFiles : s.SelectedFiles).size());
    // The sheets of every file, counted first.
    std::vector<int> sheetsOf(std::size_t(files), -1);
    int total = 0;
    for (int f = 0; f < files; ++f) {
        sheetsOf[std::size_t(f)] = prepareFile(f);
        // A file that cannot be loaded adds nothing: counts of 3, -1 and 4 make a total of 7, and
        // the third file starts at 3.
        total += std::max(0, sheetsOf[std::size_t(f)]);
    }
    bool ok = true;
    int before = 0;
    QStringList refused;
    for (int f = 0; f < files; ++f) {
        if (sheetsOf[std::size_t(f)] < 0)
            continue;
        // Prepared once more, because after the counting pass the settings hold the layout of the
        // last file that loaded.
        const int sheets = prepareFile(f);
        // Each file is checked before it prints.
        if (!Processor->CanPrint()) {
            refused << QFileInfo(Processor->GetPath()).fileName();
            // The sheets of a refused file are in total, so they are counted as passed to keep the
            // progress in step.
            before += sheets;
            continue;
        }
        if (!askPrintEventHandler(copies)) {
            ok = false;
            break;
        }
        progress.OnFileStarted(f, files);
        JobState job;
        job.collate = collate;
        // Unlike a sheet that fails, a document that cannot be started ends the whole list.
        if (!openDocument(job)) {
            ok = false;
            break;
        }
        const bool printed = printSheets(job, before, total);
        // Read once, so that the tests below agree even if a cancel arrives while the document is
        // being sent.
        const bool cancelled = CancelRequested != 0;
        int sent = 0;
        if (job.stoppedByQueue)
            job.dc->AbortDoc();
        else
            sent = job.dc->EndDoc();
        if (sent > 0)
            JobId = sent;
        if (!printed || job.failed ||
            (sent <= 0 && !job.stoppedByQueue && !(cancelled && job.writer.device.sheets() == 0))) {
            ok = false;
            if (LastError.isEmpty())
                LastError = !job.dc->lastError().isEmpty() ? job.dc->lastError() : job.writer.error;
        }
        before += sheets;
        if (cancelled && f < files - 1) {
            // Cancel skips the rest of this file only.
            CancelRequested = 0;
            // before already includes this file, so the report jumps to its last sheet: 3 sheets
            // before and 4 in this file give 6, as if none had been skipped.
            progress.OnSheetPrinted(before - 1, total);
        } else if (cancelled) {
            break;
        }
    }
    if (!refused.isEmpty()) {
        // Shown once with all the names after the loop, so the message does not hold up the files
        // that can be printed.
        qx::print::ShowPrintMessage(
            QStringLiteral("Sorry, printing this document is not allowed.") + QStringLiteral("\n") +
                refused.join(QStringLiteral("\n")),
            qx::platform::MB_ICONEXCLAMATION);
    }
    progress.OnJobFinished();
    return ok ? 1 : 0;
}
