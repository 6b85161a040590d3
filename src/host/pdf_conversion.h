// Turning a file into a PDF: TIFF images by the PDF core, every other file by the PDF creation
// library, which prints it to the program's virtual printer.
#pragma once

#include <QString>

#include "host/host_types.h"

namespace qx::host {

// The value the virtual printer's driver reads as the output path of the next print job.
inline constexpr char16_t kPdfCreatorKey[] = u"Software\\Quorixsoft\\PDFCreator";
inline constexpr char16_t kPdfCreatorFileName[] = u"FileName";
// The creation library, below the program's folder.
inline constexpr char16_t kPdfCreatorLibrary[] = u"Component/PDFCreator/libCorbelle.so";
inline constexpr char16_t kPdfPrinterName[] = u"QuorixPDF Printer";

// The creation library's C exports; strings are UTF-16 with a terminating zero.
extern "C" {
using PdfCreatorCreateFn = void* (*)();
using PdfCreatorSetFileInfoFn = void (*)(
    void* creator, const char16_t* source, const char16_t* output, int, int, int);
using PdfCreatorSetPrinterNameFn = void (*)(void* creator, const char16_t* printer);
using PdfCreatorRunFn = int (*)(void* creator);
using PdfCreatorDestroyFn = void (*)(void* creator);
}

// Results of a conversion.
enum PdfConversionResult : int {
    kConversionDone = 0,       // converted, or handed over to the creation library
    kConversionNoLibrary = 1,  // the library did not load or lacks an export
    kConversionNoCreator = 2,  // the library made no creator record
    kConversionFailed = 3,     // a TIFF that could not be read or written, or a file the
                               // library could not convert; no file written
    kConversionNoPrinter = 4,  // the virtual printer's queue is not installed; no file written
    // The queue is not installed; the office program's own PDF was written at the output.
    kConversionDoneWithoutPrinter = 5,
    // No program that converts the file (the office program) is installed; no file written.
    kConversionNoConverter = 6,
};

// True when the text after the last "." (not the first character) is "TIFF" in any case.
bool isTiffSource(const QString& source);

// The login name of the user running the program, at most 260 characters.
QString currentUserName();

// One page for each image of the TIFF, in order, each at its own size and resolution (96 pixels
// per inch where it states none) and upright, saved to `output`.
int convertTiffToPdf(const QString& source, const QString& output);

// Hands `source` to the creation library at `libraryPath`. The hand-over value must be written
// before; it is removed again when the library, its creator record or the conversion fails.
int convertWithCreator(const QString& libraryPath, const QString& source, const QString& output);

// dlopen / dlclose of a library by path; null or false on failure.
PDE_HMODULE openLibrary(const QString& path);
bool closeLibrary(PDE_HMODULE module);

}  // namespace qx::host
