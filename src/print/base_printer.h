// CPDE_PrinterBasePrinter: the engine of one print job. Page placement (which pages go on which
// sheet, their order, size, turn and place, booklets and poster tiles) and the job that sends the
// placed sheets to the printer; shared by printing without a dialog and the Print dialog.
#pragma once

#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <atomic>
#include <string>
#include <vector>

class CPDE_PrinterProcesser;
class CPDE_PrinterStore;
class IReader_PrintProvider;
class QDateTime;

namespace qx::pdfcore {
class Document;
}
namespace qx::print {
struct PrintSettings;
struct PrintPageEntry;
}  // namespace qx::print

// A device rectangle: left and top inside, right and bottom outside.
struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PrintRect&) const = default;
};

// What a job tells about its progress; every operation does nothing here.
class CPDE_PrinterProgressEventHandler {
public:
    virtual ~CPDE_PrinterProgressEventHandler() = default;
    // A sheet (or tile) is finished; `done` counts from 0.
    virtual void OnSheetPrinted(int /*done*/, int /*total*/) {}
    // A band of a page printed as an image is finished; `band` counts from 1.
    virtual void OnBandRendered(int /*band*/, int /*bands*/) {}
    // The job is over, in every outcome.
    virtual void OnJobFinished() {}
    // A job over a list of files starts the file at `file` (from 0).
    virtual void OnFileStarted(int /*file*/, int /*files*/) {}
};

// Number texts of the print panels.
class CPDE_PrinterFormat {
public:
    // "%lf" with trailing zeros and a trailing "." removed.
    static QString FormatNumber(double value);
    static QString TrimNumber(QString text);
    // Rounded half up to one decimal, always with one: 1.25 "1.3", 2 "2.0".
    static QString FormatOneDecimal(double value);
};

// A tile label: the text and where it starts, in device pixels, and the factor by which the
// device's font is enlarged.
struct TileLabel {
    QString text;
    QPoint origin;
    int factor = 1;
};

// A paper the printer offers: its paper code and size in tenths of a millimetre.
struct PrinterPaper {
    int code = 0;
    int width = 0;
    int length = 0;
};

class CPDE_PrinterBasePrinter {
public:
    virtual ~CPDE_PrinterBasePrinter();

    int Quiet = 0;
    int ReversePending = 0;
    std::atomic<int> CancelRequested {0};
    int ForcePostScript = 0;
    qx::print::PrintSettings* Settings = nullptr;
    CPDE_PrinterProcesser* Processor = nullptr;
    float ViewRect[4] = {0, 0, 0, 0};  // left, top, right, bottom in page space
    int ViewPage = -1;
    CPDE_PrinterStore* Store = nullptr;
    IReader_PrintProvider* Provider = nullptr;
    CPDE_PrinterProgressEventHandler* ProgressTarget = nullptr;
    int LastJobStatus = 0;
    // The queue's id of the last job sent, 0 before one.
    int JobId = 0;
    // The printer the job goes to (the store's current printer, else the provider's, else the
    // system's default).
    QString PrinterName;
    // Why the last job failed; empty after success or when nothing is to be said.
    QString LastError;

    // ---- placement ------------------------------------------------------------------------
    void Bind(qx::print::PrintSettings& settings, CPDE_PrinterProcesser* processor,
        CPDE_PrinterStore* store, IReader_PrintProvider* provider);
    void PrepareEntries();
    void ReverseSheets();
    void SetSizesAndRotation();
    void AutoRotateEntries();
    void ComputeScales();
    // The scale of one entry by the sizing mode (after the device context changed paper).
    double ComputeEntryScale(int entry) const;
    // The booklet set-up before the entries are prepared: false without a store entry for
    // `PrinterName` (the job then stops).
    bool SetUpBooklet();
    void ImposeBooklet(int count, int subset, int binding);
    int CountSheets();
    double EntryScale(int entry) const;
    int SheetOf(int entry) const;
    int CellColumn(int entry) const;
    int CellRow(int entry) const;
    // Where the entry's page is drawn on its sheet; in poster mode the tile's clip rectangle.
    PrintRect EntryRect(int entry, int tile) const;
    QPoint CentringOffsets(int sheet) const;
    PrintRect ViewClipRect() const;
    // The paper code for a page on the named printer, or -1; remembered by the processor.
    int ChoosePaperForPage(const QString& printer, int page);
    // The paper of `papers` nearest to a page of `width` x `height` points, or -1.
    static int ChoosePaperFrom(const std::vector<PrinterPaper>& papers, float width, float height);
    // Whether an annotation of `subtype` with flags `flags` is printed for the choice
    // `printWhat`; `ocVisible` is false when its optional content is hidden for printing.
    bool AcceptsAnnotation(const std::string& subtype, int flags, bool ocVisible, int page,
        void* annot, int printWhat) const;
    // The page's display transform into `rect`, turned by `rotation` quarter turns clockwise
    // (the page's own /Rotate first); an empty page maps onto nothing. Throws PdfError.
    static qx::pdfcore::Matrix PageToRect(
        const qx::pdfcore::Document& doc, int page, const PrintRect& rect, int rotation);
    // An annotation's normal appearance that prints, with its form-to-page matrix.
    struct PrintedAppearance {
        qx::pdfcore::Object form;
        qx::pdfcore::Matrix formToPage;
    };
    // The appearances of the page's annotations that `PrintWhat` prints, the non-widgets first
    // and then the widgets, each in the page's order. Throws PdfError when the page cannot be
    // read.
    std::vector<PrintedAppearance> PrintedAppearances(
        const qx::pdfcore::Document& doc, int page) const;
    // The border drawn around a page's rectangle, moved in where it would fall off the paper.
    PrintRect BorderRect(const PrintRect& rect) const;

    // ---- posters --------------------------------------------------------------------------
    void ComputeTileGrid(qx::print::PrintPageEntry& entry);
    QPoint PosterOffsets(int entry) const;
    PrintRect TileSourceRect(int entry, int tile) const;
    // The cut and joining marks of a tile: polylines in device pixels.
    std::vector<std::vector<QPoint>> TileMarks(int entry, int tile) const;
    TileLabel TileLabelFor(
        int column, int row, int entry, const QString& documentPath, const QDateTime& when) const;
    // The entry whose tiles hold `tile`, or -1.
    int EntryOfTile(int tile) const;

    // ---- the job --------------------------------------------------------------------------
    // Nonzero on success.
    int RunJob(int copies, int collate);
    int RunFileListJob(int copies, int collate);
    // The job the progress dialog runs on its worker thread: RunFileListJob or RunJob.
    int RunWorker();
    void ReleaseIfLastUse(int page, int entry);
    // The changed status of the job in the application's printer's queue when it asks to stop
    // the job, else 0.
    int CheckJobStatus(int jobId);

protected:
    // Reads the printer metrics of the store's device context into the record.
    void readPrinterMetrics();

private:
    struct JobState;
    bool askPrintEventHandler(int copies);
    void applyHandlerContent(JobState& job, int entry, int page, const PrintRect& rect);
    void drawStamps(JobState& job, int page, const qx::pdfcore::Matrix& toDevice);
    bool openDocument(JobState& job);
    bool printSheets(JobState& job, int sheetsBefore, int total);
    void printOnePage(JobState& job, int sheet, int sheets);
    void printMultiSheet(JobState& job, int sheet, int sheets);
    void printTile(JobState& job, int tile, int tiles);
    void renderEntryPage(JobState& job, const PrintRect& rect, int page, int rotation);
    void drawBorder(JobState& job, const PrintRect& rect);
    bool changePaperFor(JobState& job, int entry, int collate);
    int prepareFile(int file);

    // ---- placement helpers (placement.cpp) ----------------------------------------------
    // The view rectangle of the first entry in device pixels at the printer's resolution.
    struct ViewBox {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    ViewBox viewDeviceBox() const;
    // The poster tile's clip rectangle (poster.cpp).
    PrintRect posterTileRect(int entry, int tile) const;

public:
    // ---- the placement in screen pixels, for the preview (preview_placement.cpp) ----------
    // A preview area of `area` pixels stands for the whole paper (in poster mode, zoomed on a
    // tile, for one tile); lengths in printer pixels become screen pixels (`ScreenDpiX`,
    // `ScreenDpiY`), and margins, gaps, offsets and overlaps are then multiplied by
    // `PreviewZoom`.

    // The paper in screen pixels, before the preview's zoom.
    QSize PreviewPaperSize() const;
    // The preview's scale of an entry by the sizing mode; with `turned` the area shows the
    // sheet turned a quarter turn (the paper's sides exchanged).
    double PreviewEntryScale(int entry, QSize area, bool turned) const;
    // Where the entry's page lies on the preview area when drawn at `scale`.
    PrintRect PreviewEntryRect(int entry, QSize area, double scale) const;
    // The origin of a poster page on a preview area that stands for one tile.
    QPoint PreviewPosterOffsets(int entry, QSize area, double scale) const;
    // The poster page at `scale` placed for the tile (column, row) of the grid.
    PrintRect PreviewTileSourceRect(int entry, int column, int row, QSize area, double scale) const;
    // Tile (column, row) of the poster grid (`TilesAcross` x `TilesDown`) over the area, and
    // the tile under a point of it.
    PrintRect PreviewTileRect(int column, int row, QSize area) const;
    QPoint PreviewTileAt(QPoint point, QSize area) const;

private:
    // The view rectangle of the first entry in device pixels at a resolution.
    ViewBox viewBoxAt(int dpiX, int dpiY) const;
};
