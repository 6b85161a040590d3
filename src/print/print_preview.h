// CPDE_PrinterPreview: the Print dialog's picture of one sheet of the job. It places the pages
// of the previewed sheet with the dialog's engine in screen pixels, renders them progressively
// into a back buffer (one render job per page, 70 ms a job on each tick of a 0 ms timer), and
// in poster mode shows the tile grid with the tile under the mouse and the chosen tile, or one
// tile enlarged.
#pragma once

#include "pdfcore/render.h"
#include "platform/messages.h"
#include "print/base_printer.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

namespace qx::print {
struct PrintSettings;
struct PrintPageEntry;
}  // namespace qx::print

// One page image of the preview: where it goes on the back buffer and its render.
struct PageRenderJob {
    int Entry = -1;
    int PageIndex = -1;
    QPoint Position;                 // the bitmap's top-left corner on the back buffer
    qx::pdfcore::Bitmap Bitmap;      // null when the page lies outside the preview area
    qx::pdfcore::Matrix PageMatrix;  // page space to the bitmap's pixels
    std::unique_ptr<qx::pdfcore::RenderJob> Renderer;  // null when nothing renders
    bool Finished = false;                             // the image is complete
};

class CPDE_PrinterPreview : public qx::platform::MessageWindowOf<QWidget> {
    Q_OBJECT
public:
    static constexpr qx::platform::TimerId kRenderTimer = 1;
    static constexpr int kRenderSliceMs = 70;

    explicit CPDE_PrinterPreview(QWidget* parent = nullptr);
    ~CPDE_PrinterPreview() override;

    // Binds the control to the job's record and the dialog's engine (neither owned).
    void Attach(qx::print::PrintSettings* settings, CPDE_PrinterBasePrinter* dialog);
    // The preview scales and the engine's printing scales computed again; the next paint
    // renders from scratch.
    void RebuildPreview();
    // The poster tile grid of one page (the engine's, in screen pixels).
    void ComputeTileGrid(qx::print::PrintPageEntry& entry);
    // The chosen tile kept at its place in reading order after the grid changed.
    void NormaliseSelectedTile();
    // The rectangle of entry `entry`'s page on the preview area.
    PrintRect EntryRect(int entry);
    // The preview's scales of the entries on the previewed sheet.
    void ComputePreviewScales();
    // The render jobs of the previewed sheet made afresh.
    void StartRendering();
    // One tick of the render timer.
    void OnRenderTimer();

    // The sheet's size in the user's unit as the dialog keeps it, and whether it prints a
    // selected graphic: both decide whether the current view is shown turned.
    void SetSheetSize(double width, double height);
    void SetSelectedGraphic(bool selected) { m_selectedGraphic = selected; }
    bool ViewTurned() const;
    // The preview area in the control: the client rectangle, narrowed for the turned view.
    QRect PreviewArea() const;
    // Poster tile (column, row) in the preview area, and the tile under a point of it.
    QRect TileRect(int column, int row) const;
    QPoint TileAt(QPoint point) const;
    // The scale used for an entry: its preview scale, or its turned one for the turned view.
    double EntryPreviewScale(int entry) const;
    // The rectangle of the 2-pixel frame drawn around the sheet, in the parent's coordinates.
    QRect SheetFrameRect() const;

    const QImage& BackBufferImage() const { return BackBuffer; }
    int RenderJobCount() const { return int(RenderJobs.size()); }
    bool RenderTimerRunning() const { return hasWindowTimer(kRenderTimer); }

    qx::print::PrintSettings* Settings = nullptr;
    CPDE_PrinterBasePrinter* Printer = nullptr;
    QColor TextColour {124, 124, 124};
    int NeedsRender = 1;
    std::vector<std::unique_ptr<PageRenderJob>> RenderJobs;
    qx::pdfcore::RenderOptions RenderOptions;
    QImage BackBuffer;
    int TileZoomed = 0;
    int TrackingLeave = 0;

signals:
    // The tile zoom changed: the dialog refreshes the preview.
    void PreviewRefreshRequested();

protected:
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<PageRenderJob> CreateRenderJob(
        int entry, int page, const PrintRect& rect, int rotation);
    void finishJob(PageRenderJob& job);
    void stampEntryPage(int entry, int page, const PrintRect& rect);
    void composeJobs();
    void renderAtOnce();
    // One slice of a job's render; the job is finished once its render has ended.
    void continueJob(PageRenderJob& job);
    void drawTileGrid(QPainter& painter);
    bool posterMouse() const;
    bool dynamicXfa() const;
    void invalidateTiles(QPoint before, QPoint after);
    void watchParent();

    std::vector<double> m_viewScales;  // the turned view's scale of each entry
    double m_sheetWidth = 0;
    double m_sheetHeight = 0;
    bool m_selectedGraphic = false;
    QWidget* m_watchedParent = nullptr;
    QRect m_frameShown;
};
