// The installed printers (the queues of the CUPS server that CUPS_SERVER or the client
// configuration names) and printer device contexts. A device context collects the pages drawn
// between StartDoc and EndDoc into one PDF and sends it to its queue as one job.
#pragma once

#include "platform/printer_devmode.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPdfWriter;
class QBuffer;
class QFileDevice;

namespace qx::platform {

// One installed printer, as the enumeration gives it.
struct PrinterInfo {
    QString name;                  // the queue name
    QString driver;                // its make and model
    QString port;                  // its device URI
    std::uint32_t attributes = 0;  // its printer-type bits
    QByteArray devMode;            // the device mode of the queue's defaults
};

// Every installed printer, in the server's order; false when the server cannot be asked or
// has none.
bool enumPrinters(std::vector<PrinterInfo>& out);
// Whether any printer is installed.
bool anyPrinterInstalled();
// The default printer's name; empty when there is none.
QString defaultPrinterName();
// The queue of a printer name: the name itself, or with its blanks as "_" when only that
// exists; empty when neither does.
QString queueOfPrinter(const QString& name);

// A printer's device mode at a level: 9 the user's defaults (the user's own options for the
// queue; empty when the user set none), 8 the queue's defaults. Empty when the printer is
// unknown.
QByteArray printerDevMode(const QString& name, int level);

// Whether a make-and-model is one of the program's own virtual PDF printers.
bool isOwnPrinterDriver(const QString& driver);

// What a device context can be asked.
enum DeviceCap {
    HORZRES = 8,
    VERTRES = 10,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113,
};

// The options a job of this device mode carries to its queue ("copies", "media", "sides",
// "print-color-mode", "collate"; "qx-devmode" for the own printers' queues).
QList<QPair<QByteArray, QByteArray>> jobOptionsOf(const QByteArray& devMode, bool ownPrinter);

// Draws a job's sheets in place of the device context's painter: the device context opens and
// closes the sheets, and sends the document, whose bytes the writer gives its sink as the
// sheets end.
class SheetWriter {
public:
    // Takes `size` bytes of the document; false when they cannot be written.
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    virtual ~SheetWriter() = default;
    // Where the document's bytes go, given before the first sheet.
    virtual void setSink(Sink sink) = 0;
    // A sheet of paper `paperWidth` x `paperHeight` device pixels at `dpiX` x `dpiY`, the device
    // origin at (`offsetX`, `offsetY`) on it; false when it cannot be opened.
    virtual bool beginSheet(
        int paperWidth, int paperHeight, int dpiX, int dpiY, int offsetX, int offsetY) = 0;
    virtual bool endSheet() = 0;
    // Ends the document, its last bytes given to the sink; false on failure.
    virtual bool finish() = 0;
};

// A printer device context. Coordinates are device pixels from the printable area's top-left
// corner, as on paper.
class PrinterDC {
public:
    // Null when the printer is unknown (its queue does not exist) and the port is not "FILE:".
    static std::unique_ptr<PrinterDC> create(const QString& driver, const QString& device,
        const QString& port, const QByteArray& devMode);
    ~PrinterDC();
    PrinterDC(const PrinterDC&) = delete;
    PrinterDC& operator=(const PrinterDC&) = delete;

    int GetDeviceCaps(int index) const;
    const QString& deviceName() const { return m_device; }
    const QByteArray& devMode() const { return m_devMode; }
    // Takes a changed device mode (paper, orientation) for the pages still to come.
    void ResetDC(const QByteArray& devMode);

    // Sheets from now on are drawn by `writer` (not owned; null for the painter) until EndDoc
    // or AbortDoc.
    void setSheetWriter(SheetWriter* writer) { m_sheetWriter = writer; }
    // > 0 when the job started: the queue's job id (1 for a file). The job is made in the queue
    // at once and gets its document at EndDoc. `output` is the file to write instead of a
    // queue; empty asks for one when the port is "FILE:", so does "FILE:" (0 when the user cancels).
    int StartDoc(const QString& documentName, const QString& output = QString());
    int StartPage();
    // The painter of the current page; null outside StartPage ... EndPage and with a sheet
    // writer.
    QPainter* painter() { return m_painter.get(); }
    int EndPage();
    // Sends the document; the job id (> 0), or a value <= 0 on failure.
    int EndDoc();
    // Drops the document; a job made in the queue is cancelled.
    void AbortDoc();
    // The id of the last job sent, 0 before.
    int jobId() const { return m_jobId; }
    // Why the last job could not be sent; empty after success.
    const QString& lastError() const { return m_lastError; }

private:
    PrinterDC() = default;
    void measure();
    // Makes the job in the queue; its id, or 0 with the error kept.
    int createJob();
    void cancelJob();
    // A sheet writer's document: sent (the file kept, or the spooled file sent to the queue);
    // the job id, or 0 with the error kept. Or dropped, the error kept, leaving no file.
    int sendStream();
    void dropStream();
    // Sends a document to the queue's pending job, `write` handing it its bytes (false with the
    // reason when it cannot); the job id, or 0 with the error kept and the job cancelled.
    int sendToQueue(const std::function<bool(QString& why)>& write);

    QString m_driver;
    QString m_device;
    QString m_queue;
    QString m_port;
    QByteArray m_devMode;
    int m_dpiX = 300;
    int m_dpiY = 300;
    int m_width = 0;   // device pixels
    int m_height = 0;  // device pixels
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_printableWidth = 0;
    int m_printableHeight = 0;

    QString m_documentName;
    QString m_output;
    std::unique_ptr<QBuffer> m_buffer;
    // With a sheet writer: the output file, written in place once whole, or for a queue the
    // document spooled to a private temporary file.
    std::unique_ptr<QFileDevice> m_stream;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    SheetWriter* m_sheetWriter = nullptr;
    bool m_docOpen = false;
    bool m_pageOpen = false;
    int m_pages = 0;
    int m_jobId = 0;
    int m_pendingJob = 0;  // made at StartDoc, waiting for its document
    QString m_lastError;
};

// Job status flags, as a print spooler reports them.
enum JobStatus {
    JOB_STATUS_PAUSED = 0x1,
    JOB_STATUS_ERROR = 0x2,
    JOB_STATUS_DELETING = 0x4,
    JOB_STATUS_PRINTING = 0x10,
    JOB_STATUS_PRINTED = 0x80,
    JOB_STATUS_DELETED = 0x100,
};
// The status of a job in a printer's queue (0 while it waits), or -1 when the printer or the job
// cannot be read.
int jobStatusOf(const QString& printer, int jobId);

// A paper a printer offers: its paper size code (256 when no code is known) and its size in
// tenths of a millimetre.
struct PaperSize {
    int code = 0;
    int width = 0;
    int length = 0;
};
// The papers of a printer's queue in the driver's order; empty when the printer is unknown or
// names none.
std::vector<PaperSize> printerPapers(const QString& name);

}  // namespace qx::platform
