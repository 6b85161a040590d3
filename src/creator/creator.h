// The PDF creation library's conversion of one file into a PDF: text files printed to the
// virtual printer's queue (CUPS makes the PDF that the driver takes), office documents
// converted by LibreOffice and that PDF printed to the queue, images made into a one-page PDF
// here. The driver writes the output path the caller handed over; Create answers success only
// when that file was written.
#pragma once

#include <QString>

#include <cstdint>

namespace qx::creator {

// Results of Create.
enum CreateResult : int {
    kCreateDone = 0,
    kCreateBadExtension = -1,  // empty source, or an extension not in the table
    kCreateNoExtension = -2,   // no "." in the source path
    kCreateFailed = -3,        // the file could not be converted or printed; no file written
    kCreateNoWord = -4,        // the office program for text documents cannot be started
    kCreateNoExcel = -5,       // ... for spreadsheets
    kCreateNoPowerPoint = -6,  // ... for presentations
    kCreateNoPrinter = -7,     // the virtual printer's queue is not installed; no file written
    // The queue is not installed, and the office program's PDF was written at the output.
    kCreateDoneWithoutPrinter = 1,
};

enum class Route { None = 0, Text = 1, Rtf = 2, Word = 3, Excel = 4, PowerPoint = 5, Image = 6 };

// The route of an extension (the text after the last "."), case ignored; None when not listed.
Route RouteOf(const QString& extension);

// The creator record of the exports.
struct CorbelleCreator {
    QString source;
    QString output;
    std::uint8_t flags[3] = {0, 0, 0};  // kept; nothing depends on them
    QString printer;
};

// The settings key and values of the hand-over: the output path, which the program writes too and
// the virtual printer's driver takes for its next job, and the path the driver wrote.
inline constexpr char16_t kCreatorKey[] = u"Software\\Quorixsoft\\PDFCreator";
inline constexpr char16_t kCreatorFileName[] = u"FileName";
inline constexpr char16_t kCreatorFileNameDest[] = u"FileNameDest";

// Stores the paths and flags and writes the output path to "FileName" under kCreatorKey.
void SetFileInfo(CorbelleCreator& creator, const QString& source, const QString& output,
    std::uint8_t flag1, std::uint8_t flag2, std::uint8_t flag3);

// Converts the record's source; returns when the print job ended (bounded). See CreateResult.
// An output that is the source itself (through a link or a hard link) is refused
// (kCreateFailed, nothing written); kCreateDone only with a whole PDF at the output.
// A printed source is done only when the driver wrote a file at the record's output (at a name
// of its own for an empty output). A hand-over left untaken is removed, so that no later job
// writes at that path.
int Create(const CorbelleCreator& creator);

// The image route alone: a page for each image of the file (every directory of a TIFF, the
// first frame of a GIF) at its stated resolution (96 pixels per inch where none), the right way
// up; kCreateFailed (nothing written) when the file cannot be read.
int CreateFromImage(const QString& source, const QString& output);

// Prints `file` to the printer's queue and waits at most `timeoutMs` for the job to end;
// kCreateDone when it completed, kCreateFailed otherwise.
int PrintToQueue(
    const QString& printer, const QString& file, const QString& title, int timeoutMs = 300000);

// The office program ("soffice" on PATH); empty when it is not installed.
QString OfficeProgram();

// Converts an office document to PDF in `folder` with the office program, bounded by
// `timeoutMs`, in a private user profile; the PDF's path, empty when no PDF came. `started` is
// false when the program could not be started.
QString ConvertWithOffice(
    const QString& source, const QString& folder, bool& started, int timeoutMs = 240000);

}  // namespace qx::creator
