// The page loop of an image export: every page of a range rasterised and written as one file per
// page (or all into one TIFF file), with progress, the overwrite question and the questions of
// the rasteriser put to the user through ExportUi.
#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "export/page_image.h"
#include "pdfcore/document.h"

namespace qx::exporting {

class ExportUi {
public:
    virtual ~ExportUi() = default;
    // Shows the text and position (0..100); true when the user cancelled.
    virtual bool progress(const QString& text, int position) = 0;
    // "The File '<name>' already exists..."; true overwrites.
    virtual bool askOverwrite(const QString& fileName) = 0;
    // Not enough memory for `page`: true skips the page, false stops; `dontAskAgain` out.
    virtual bool askMemory(int page, bool& dontAskAgain) = 0;
    // A BMP of `sizeMiB` MiB: true writes it; `dontAskAgain` out.
    virtual bool askLargeBitmap(int sizeMiB, bool& dontAskAgain) = 0;
};

struct ExportJob {
    qx::pdfcore::Document document;
    int firstPage = 1;  // 1-based, inclusive
    int lastPage = 1;
    int format = -1;  // ImageFormat
    QString folder;   // ends in a separator
    QString base;
    int resolution = 0;
    int colorSpace = 0;  // 1: gray
    int jpegQualityColor = 76;
    int jpegQualityGray = 55;
    double jpxRateColor = 1.3;
    double jpxRateGray = 0.85;
    int pngInterlace = 0;
    int jpxTileSize = 256;
    int tiffDestination = 0;  // 0: one file for all pages
    int screenDpiX = 96;
    int screenDpiY = 96;
    const char* usage = "View";
    // Available memory in MiB; the kernel's when not set.
    std::function<double()> availableMemory;
    QString progressTitle;  // "Format:" and the format name
    QString processingFormat = QStringLiteral("%1 Processing page %2 (page %3 ~ %4)");
};

struct ExportReport {
    bool ranLoop = false;
    std::vector<QString> written;  // paths
    std::vector<int> notWritten;   // pages that were to be written and failed
    bool stopped = false;          // the user stopped or cancelled
};

// The progress text of page n.
QString progressText(const ExportJob& job, int page);

ExportReport runPageExport(const ExportJob& job, ExportUi& ui);

}  // namespace qx::exporting
