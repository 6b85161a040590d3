// The plain-text export: the text of pages with a banner before each, written as a UTF-8 file
// with CR LF line breaks and opened with the desktop's viewer; and the conversion of the active
// document through the host's converter engine.
#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "pdfcore/document.h"

class IPDE_App;

namespace qx::exporting {

// A message of the export's texts (or `text` when given) over the main window.
int ExportMessage(IPDE_App* app, int id, unsigned style, const QString& text = {});

// The banner and the lines of one page; empty for a page the document does not have.
QString PageText(const qx::pdfcore::Document& document, int pageIndex);
QString TextOfPages(const qx::pdfcore::Document& document, const std::vector<int>& pages);
// The byte order mark and the text as UTF-8; false when the file cannot be written.
bool WriteTextFile(const QString& path, const QString& text);
// Whether a file that exists can be opened for writing (a file that does not is fine).
bool CanWriteTarget(const QString& path);
// The suggested name of a document's text file: report.pdf gives report.txt.
QString SuggestedTextName(const QString& documentPath);

// Writes the text of every page of `document` to `path` and hands the file to the desktop;
// shows 33460 and opens nothing when it cannot be written. False when nothing was written.
bool SaveDocumentText(IPDE_App* app, const qx::pdfcore::Document& document, const QString& path);

// Asks for a file through the export's save dialog: (default extension, suggested name,
// filter) -> the chosen path, empty when cancelled.
using ChooseFile = std::function<QString(
    const QString& extension, const QString& suggested, const QString& filter)>;

// Command 33371.
class CExportText {
public:
    explicit CExportText(IPDE_App* app)
        : m_app(app)
    {}
    // Without it the export's save dialog asks.
    ChooseFile choose;
    // 1 when a file was written.
    int Run();

private:
    IPDE_App* m_app;
};

// A conversion type's default extension, file-dialog filter and type word.
struct ConversionType {
    int type;
    const char* extension;
    const char* filter;
    const char* word;
};
const ConversionType* FindConversionType(int type);

// The conversion of the active document through the host's converter engine; nothing at all
// happens without one.
class CExportConvert {
public:
    explicit CExportConvert(IPDE_App* app)
        : m_app(app)
    {}
    ChooseFile choose;
    // 1 when the engine was called and succeeded.
    int Run(int type);

private:
    IPDE_App* m_app;
};

}  // namespace qx::exporting
