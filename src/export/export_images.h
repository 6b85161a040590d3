// The page image export of one command: the settings of the chosen format read from the
// settings store, then the page loop over the active document.
#pragma once

#include <functional>

#include <QString>

#include "export/export_settings.h"
#include "export/page_export.h"

class IPDE_App;
class IReader_RegistryManager;

namespace qx::exporting {

// The job's settings for its format from the section "ExportPDF\PDFPage2Image" (resolutions,
// qualities and rates through their conversions; other values as stored).
void readFormatSettings(IReader_RegistryManager* registry, ExportJob& job);

class CExportImages {
public:
    explicit CExportImages(IPDE_App* app);
    virtual ~CExportImages() = default;

    // What the user chose: the range (1-based) and the output file (on the way in the
    // suggested file: the document's folder and name with the format's extension).
    struct Choice {
        int firstPage = 1;
        int lastPage = 1;
        QString path;
    };
    // Asks for the range and the output file of `format` (currentPage 0-based); false when
    // cancelled. Without it the range dialog and the save dialog ask.
    std::function<bool(int currentPage, int pageCount, int format, Choice& out)> choose;
    // Answers the export's questions; without it the program's progress window, message
    // boxes and confirmation dialog do.
    ExportUi* ui = nullptr;
    // Available memory in MiB for the rasteriser's check; the kernel's when not set.
    std::function<double()> availableMemory;

    // 1 when the export went through its page loop, 0 when it ended before.
    int Run(int format);
    const ExportReport& report() const { return m_report; }

private:
    bool chooseWithDialogs(int currentPage, int pageCount, int format, Choice& out);
    IPDE_App* m_app;
    ExportReport m_report;
};

}  // namespace qx::exporting
