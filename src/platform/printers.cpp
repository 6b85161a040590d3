/*
 * Lists the CUPS queues, turns their settings into device modes and back into job options, and
 * prints documents. A PrinterDC is created for a queue or a file, measures its page from the
 * device mode, and then runs StartDoc, StartPage, EndPage and EndDoc in that order. Pages go
 * either to a QPdfWriter in memory or to an attached sheet writer that fills a temporary file. For
 * a queue, StartDoc creates the job on the server and EndDoc sends the PDF into it; m_pendingJob
 * holds the job number in between, so that AbortDoc can cancel it.
 */
#include "platform/printers.h"

#include "platform/paths.h"
#include "platform/printer_ui_library.h"

#include "platform/prompts.h"

#include <cups/cups.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace qx::platform {

namespace {

// The server's destinations, freed with the object.
class Dests {
public:
    // The list is a snapshot taken here. What at() and find() return points into it and is valid
    // only while this object lives.
    Dests() { m_count = cupsGetDests2(CUPS_HTTP_DEFAULT, &m_dests); }
    ~Dests() { cupsFreeDests(m_count, m_dests); }
    // Two copies would free the same array twice.
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
    int count() const { return m_count; }
    cups_dest_t* at(int i) const { return &m_dests[i]; }
    cups_dest_t* find(const QString& name) const
    {
        const QByteArray utf8 = name.toUtf8();
        return cupsGetDest(utf8.constData(), nullptr, m_count, m_dests);
    }

private:
    cups_dest_t* m_dests = nullptr;
    int m_count = 0;
};

QString optionOf(const cups_dest_t* dest, const char* name)
{
    return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
}

// Tells a missing option from one set to an empty value, since optionOf gives an empty string for
// both.
bool hasOption(const cups_dest_t* dest, const char* name)
{
    return cupsGetOption(name, dest->num_options, dest->options) != nullptr;
}

// The default media of a queue with its margins; A4 without margins when the queue names none.
cups_size_t defaultMedia(cups_dest_t* dest, cups_dinfo_t* info)
{
    cups_size_t size {};
    // The queue's own default (its PPD's DefaultPageSize) first: cupsGetDestMediaDefault
    // answers the client's locale default (Letter) for a queue that names A4.
    if (ipp_attribute_t* media =
            info ? cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media") : nullptr)
        if (const char* name = ippGetString(media, 0, nullptr))
            if (cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, name, 0, &size))
                return size;
    // CUPS sizes are in hundredths of a millimetre, so 21000 by 29700 is 210 by 297 mm. A null
    // info also ends here.
    if (!info || !cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size)) {
        std::snprintf(size.media, sizeof(size.media), "iso_a4_210x297mm");
        size.width = 21000;
        size.length = 29700;
    }
    return size;
}

// A missing or unknown value counts as one-sided.
std::int16_t sidesToDuplex(const QString& sides)
{
    if (sides == QLatin1String("two-sided-long-edge"))
        return DMDUP_VERTICAL;
    if (sides == QLatin1String("two-sided-short-edge"))
        return DMDUP_HORIZONTAL;
    return DMDUP_SIMPLEX;
}

const char* duplexToSides(std::int16_t duplex)
{
    switch (duplex) {
    case DMDUP_VERTICAL:
        return "two-sided-long-edge";
    case DMDUP_HORIZONTAL:
        return "two-sided-short-edge";
    default:
        return "one-sided";
    }
}

// The device mode keeps paper sizes in tenths of a millimetre, so the arguments are divided by 10:
// 21000 becomes 2100. They count only when paperKind does not know the code; a known code brings
// its own size.
void setPaper(DevMode* dm, std::int16_t code, int widthHundredths, int lengthHundredths)
{
    dm->dmPaperSize = code;
    const PaperKind kind = paperKind(code);
    dm->dmPaperWidth = static_cast<std::int16_t>(kind.code ? kind.width : widthHundredths / 10);
    dm->dmPaperLength = static_cast<std::int16_t>(kind.code ? kind.length : lengthHundredths / 10);
    setDevModeText(dm->dmFormName, QString::fromLatin1(kind.form));
}

// The queue's defaults as a device mode.
QByteArray queueDefaults(cups_dest_t* dest)
{
    const bool own = isOwnPrinterDriver(optionOf(dest, "printer-make-and-model"));
    QByteArray block = newDevMode(own ? kOwnDevModeExtra : 0);
    DevMode* dm = devModeOf(block);
    setDevModeText(dm->dmDeviceName, QString::fromUtf8(dest->name));
    // measure() and jobOptionsOf test bits of this mask before they use such fields as resolution,
    // orientation or copies, so a value whose bit is missing would be passed over there.
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
        DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_COLLATE |
        DM_FORMNAME;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmScale = 100;
    dm->dmCopies = 1;
    dm->dmDefaultSource = DMBIN_AUTO;
    dm->dmCollate = DMCOLLATE_TRUE;
    dm->dmColor = DMCOLOR_COLOR;
    dm->dmDuplex = DMDUP_SIMPLEX;
    // These values stand when the queue gives no details; the answers read below overwrite them
    // one by one.
    dm->dmPrintQuality = 300;
    dm->dmYResolution = 300;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    const cups_size_t media = defaultMedia(dest, info);
    // The media name is tried first, then the size, then A4. A queue that has its own name for a
    // standard size can thus still get the standard code.
    std::int16_t code = paperCodeOfMedia(QString::fromUtf8(media.media));
    if (!code)
        code = paperCodeOfSize(media.width, media.length);
    setPaper(dm, code ? code : DMPAPER_A4, media.width, media.length);
    if (info) {
        if (ipp_attribute_t* sides = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "sides"))
            dm->dmDuplex = sidesToDuplex(QString::fromUtf8(ippGetString(sides, 0, nullptr)));
        if (ipp_attribute_t* color =
                cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "print-color-mode"))
            if (QByteArray(ippGetString(color, 0, nullptr)) == "monochrome")
                dm->dmColor = DMCOLOR_MONOCHROME;
        if (ipp_attribute_t* res =
                cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            const int x = ippGetResolution(res, 0, &y, &units);
            // A resolution given in dots per centimetre is passed over and the 300 set above
            // stays. A queue that answers 600 by 300 dpi gets 600 in dmPrintQuality and 300 in
            // dmYResolution.
            if (x > 0 && units == IPP_RES_PER_INCH) {
                dm->dmPrintQuality = static_cast<std::int16_t>(x);
                dm->dmYResolution = static_cast<std::int16_t>(y);
            }
        }
        cupsFreeDestInfo(info);
    }
    return block;
}

}  // namespace

// The whole name must match, case included. The answer decides whether printerDevMode asks the
// user-interface driver and whether createJob sends the device mode along with the job.
bool isOwnPrinterDriver(const QString& driver)
{
    return driver == QLatin1String("QuorixPDF Printer Driver") ||
        driver == QLatin1String("Quorix Reader PDF Printer Driver");
}

bool enumPrinters(std::vector<PrinterInfo>& out)
{
    out.clear();
    Dests dests;
    for (int i = 0; i < dests.count(); ++i) {
        cups_dest_t* dest = dests.at(i);
        // An instance is a saved set of options for a queue, not a printer of its own.
        if (dest->instance)
            continue;
        PrinterInfo info;
        info.name = QString::fromUtf8(dest->name);
        info.driver = optionOf(dest, "printer-make-and-model");
        info.port = optionOf(dest, "device-uri");
        info.attributes = optionOf(dest, "printer-type").toUInt();
        // This asks CUPS for the details of the queue, so the time taken here grows with the
        // number of queues.
        info.devMode = queueDefaults(dest);
        out.push_back(std::move(info));
    }
    return !out.empty();
}

bool anyPrinterInstalled()
{
    Dests dests;
    return dests.count() > 0;
}

// Empty when no destination is marked as default, or when the marked one is an instance.
QString defaultPrinterName()
{
    Dests dests;
    for (int i = 0; i < dests.count(); ++i)
        if (dests.at(i)->is_default && !dests.at(i)->instance)
            return QString::fromUtf8(dests.at(i)->name);
    return {};
}

QString queueOfPrinter(const QString& name)
{
    if (name.isEmpty())
        return {};
    Dests dests;
    if (dests.find(name))
        return name;
    // The name is tried as given and then with underscores, since CUPS queue names hold no spaces:
    // "Office Printer" finds Office_Printer. An empty result means there is no such queue.
    QString underscored = name;
    underscored.replace(u' ', u'_');
    return dests.find(underscored) ? underscored : QString();
}

// Levels other than 9 give the defaults alone. Level 9 lays the user's options over them and
// returns an empty block when the user has set none of those listed, so an empty result does not
// always mean an unknown printer.
QByteArray printerDevMode(const QString& name, int level)
{
    Dests dests;
    cups_dest_t* dest = dests.find(queueOfPrinter(name));
    if (!dest)
        return {};
    QByteArray block;
    // The own printers' device mode comes from their user-interface driver when it is there.
    if (isOwnPrinterDriver(optionOf(dest, "printer-make-and-model")))
        if (PrinterUiLibrary* driver = PrinterUiLibrary::shared())
            block = driver->documentDevMode(QString::fromUtf8(dest->name));
    // Covers the other printers, and also an own printer whose driver library is absent or
    // returned nothing.
    if (block.isEmpty())
        block = queueDefaults(dest);
    if (level != 9)
        return block;
    // The user's own choices for the queue (lpoptions).
    static const char* const kUserOptions[] = {
        "media", "sides", "copies", "print-color-mode", "collate", "orientation-requested"};
    if (std::none_of(std::begin(kUserOptions), std::end(kUserOptions),
            [dest](const char* option) { return hasOption(dest, option); }))
        return {};
    DevMode* dm = devModeOf(block);
    if (hasOption(dest, "media")) {
        // A media name without a code leaves the default paper in place. The zeros would be used
        // only if paperKind did not know the code.
        if (const std::int16_t code = paperCodeOfMedia(optionOf(dest, "media")))
            setPaper(dm, code, 0, 0);
    }
    if (hasOption(dest, "sides"))
        dm->dmDuplex = sidesToDuplex(optionOf(dest, "sides"));
    // Text that is not a number converts to 0 and so becomes one copy.
    if (hasOption(dest, "copies"))
        dm->dmCopies = static_cast<std::int16_t>(std::max(1, optionOf(dest, "copies").toInt()));
    if (hasOption(dest, "print-color-mode"))
        dm->dmColor = optionOf(dest, "print-color-mode") == QLatin1String("monochrome")
            ? DMCOLOR_MONOCHROME
            : DMCOLOR_COLOR;
    if (hasOption(dest, "collate"))
        dm->dmCollate =
            optionOf(dest, "collate") == QLatin1String("true") ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    // In IPP 4 means landscape and 3 portrait; any value but 4 is read as portrait.
    if (hasOption(dest, "orientation-requested"))
        dm->dmOrientation = optionOf(dest, "orientation-requested") == QLatin1String("4")
            ? DMORIENT_LANDSCAPE
            : DMORIENT_PORTRAIT;
    return block;
}

// Goes the opposite way to queueDefaults. An option is added only when its bit in dmFields is set,
// so the queue's own default applies to the rest. Two copies with DMDUP_VERTICAL give copies=2 and
// sides=two-sided-long-edge. A block that devModeOf cannot read gives an empty list.
QList<QPair<QByteArray, QByteArray>> jobOptionsOf(const QByteArray& devMode, bool ownPrinter)
{
    QList<QPair<QByteArray, QByteArray>> options;
    auto add = [&options](const QByteArray& name, const QByteArray& value) {
        options.append(qMakePair(name, value));
    };
    const DevMode* dm = devModeOf(devMode);
    if (!dm)
        return options;
    if (dm->dmFields & DM_COPIES)
        add("copies", QByteArray::number(std::max<int>(1, dm->dmCopies)));
    if (dm->dmFields & DM_PAPERSIZE) {
        const PaperKind kind = paperKind(dm->dmPaperSize);
        // A paper without a known code has no media name to send, so the option is left out.
        if (kind.code)
            add("media", kind.media);
    }
    if (dm->dmFields & DM_DUPLEX)
        add("sides", duplexToSides(dm->dmDuplex));
    if (dm->dmFields & DM_COLOR)
        add("print-color-mode",
            dm->dmColor == DMCOLOR_MONOCHROME ? QByteArray("monochrome") : QByteArray("color"));
    if (dm->dmFields & DM_COLLATE)
        add("collate", dm->dmCollate == DMCOLLATE_TRUE ? QByteArray("true") : QByteArray("false"));
    if (dm->dmFields & DM_ORIENTATION)
        add("orientation-requested",
            dm->dmOrientation == DMORIENT_LANDSCAPE ? QByteArray("4") : QByteArray("3"));
    // The options above carry only part of the device mode, so an own printer also gets the whole
    // block, as base64 because option values are text.
    if (ownPrinter)
        add("qx-devmode", copyDevMode(devMode).toBase64());
    return options;
}

// ---- PrinterDC ----

std::unique_ptr<PrinterDC> PrinterDC::create(
    const QString& driver, const QString& device, const QString& port, const QByteArray& devMode)
{
    // Printing to a file needs no queue; with any other port an unknown device gives null.
    const bool toFile = port.compare(QLatin1String("FILE:"), Qt::CaseInsensitive) == 0;
    QString queue = queueOfPrinter(device);
    if (queue.isEmpty() && !toFile)
        return nullptr;
    std::unique_ptr<PrinterDC> dc(new PrinterDC);
    dc->m_driver = driver;
    dc->m_device = device;
    dc->m_queue = queue;
    dc->m_port = port;
    dc->m_devMode = copyDevMode(devMode);
    // Measured before the object is handed out, so GetDeviceCaps answers before StartDoc is
    // called.
    dc->measure();
    return dc;
}

PrinterDC::~PrinterDC()
{
    // A job that was created but never sent would otherwise stay on the server.
    AbortDoc();
}

void PrinterDC::ResetDC(const QByteArray& devMode)
{
    const QByteArray copy = copyDevMode(devMode);
    // A block that cannot be copied leaves the old device mode in force. The new measures apply
    // from the next StartPage on.
    if (!copy.isEmpty())
        m_devMode = copy;
    measure();
}

void PrinterDC::measure()
{
    const DevMode* dm = devModeOf(m_devMode);
    // Without a usable value x falls back to 300 dpi and y falls back to x, so both stay above
    // zero for the divisions in StartPage.
    m_dpiX =
        dm && (dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality > 0 ? dm->dmPrintQuality : 300;
    m_dpiY =
        dm && (dm->dmFields & DM_YRESOLUTION) && dm->dmYResolution > 0 ? dm->dmYResolution : m_dpiX;
    // Paper and margins in hundredths of a millimetre.
    int width = 21000, length = 29700, left = 0, top = 0, right = 0, bottom = 0;
    const PaperKind kind = dm ? paperKind(dm->dmPaperSize) : PaperKind {};
    if (kind.code) {
        width = kind.width * 10;
        length = kind.length * 10;
    } else if (dm && dm->dmPaperWidth > 0 && dm->dmPaperLength > 0) {
        width = dm->dmPaperWidth * 10;
        length = dm->dmPaperLength * 10;
    }
    // When the queue knows the media, its size replaces the one worked out above and its margins
    // come with it. Without a queue, as when printing to a file, the margins stay 0.
    if (!m_queue.isEmpty()) {
        Dests dests;
        if (cups_dest_t* dest = dests.find(m_queue)) {
            if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
                cups_size_t size {};
                const QByteArray media = kind.code ? QByteArray(kind.media) : QByteArray();
                const bool found = media.isEmpty()
                    ? cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size)
                    : cupsGetDestMediaByName(
                          CUPS_HTTP_DEFAULT, dest, info, media.constData(), 0, &size);
                if (found) {
                    width = size.width;
                    length = size.length;
                    left = size.left;
                    top = size.top;
                    right = size.right;
                    bottom = size.bottom;
                }
                cupsFreeDestInfo(info);
            }
        }
    }
    const bool landscape =
        dm && (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE;
    // A paper of 21000 by 29700 becomes 29700 by 21000. With a left margin of 500 and a top margin
    // of 300, the turned page has 500 at the bottom and 300 at the left. The old values are saved
    // first because each margin is overwritten while another still needs it.
    if (landscape) {
        std::swap(width, length);
        // The paper turns counter-clockwise: the left margin comes to the bottom.
        const int oldLeft = left, oldTop = top, oldRight = right, oldBottom = bottom;
        left = oldTop;
        bottom = oldLeft;
        right = oldBottom;
        top = oldRight;
    }
    // An inch is 2540 hundredths of a millimetre. A4 at 300 dpi: 21000 / 2540 * 300 is 2480.3, so
    // 2480 pixels, and 29700 gives 3508.
    auto pixels = [](int hundredthsMm, int dpi) {
        return int(std::lround(hundredthsMm / 2540.0 * dpi));
    };
    m_width = pixels(width, m_dpiX);
    m_height = pixels(length, m_dpiY);
    m_offsetX = pixels(left, m_dpiX);
    m_offsetY = pixels(top, m_dpiY);
    // Subtracting the rounded margins makes offset, printable part and far margin add up to the
    // page exactly. Margins of 423 at 300 dpi are 50 pixels each, which leaves 2380 of 2480.
    m_printableWidth = m_width - m_offsetX - pixels(right, m_dpiX);
    m_printableHeight = m_height - m_offsetY - pixels(bottom, m_dpiY);
}

// Sizes and offsets are device pixels, as measure() left them; an index not listed gives 0.
int PrinterDC::GetDeviceCaps(int index) const
{
    switch (index) {
    case LOGPIXELSX:
        return m_dpiX;
    case LOGPIXELSY:
        return m_dpiY;
    case PHYSICALWIDTH:
        return m_width;
    case PHYSICALHEIGHT:
        return m_height;
    case PHYSICALOFFSETX:
        return m_offsetX;
    case PHYSICALOFFSETY:
        return m_offsetY;
    case HORZRES:
        return m_printableWidth;
    case VERTRES:
        return m_printableHeight;
    default:
        return 0;
    }
}

// Returns the server's job number for a queue, 1 for a file, and 0 on failure or when the file
// dialog is closed without a choice.
int PrinterDC::StartDoc(const QString& documentName, const QString& output)
{
    // AbortDoc clears away what is left of an earlier document and also resets m_sheetWriter, so
    // the writer attached for this document is carried across the call.
    SheetWriter* writer = m_sheetWriter;
    AbortDoc();
    m_sheetWriter = writer;
    m_lastError.clear();
    m_documentName = documentName;
    m_output = output;
    // "FILE:" can come as the port or as the output. As the output it is a request to ask for a
    // name, so it is cleared before the dialog; a real output name skips the dialog even with a
    // FILE: port.
    const bool toFile = m_port.compare(QLatin1String("FILE:"), Qt::CaseInsensitive) == 0 ||
        m_output.compare(QLatin1String("FILE:"), Qt::CaseInsensitive) == 0;
    if (m_output.compare(QLatin1String("FILE:"), Qt::CaseInsensitive) == 0)
        m_output.clear();
    if (m_output.isEmpty() && toFile) {
        FileDialogRequest request;
        request.caption = QStringLiteral("Print to File");
        request.filter = QStringLiteral("PDF Files (*.pdf);;All Files (*)");
        request.defaultSuffix = QStringLiteral("pdf");
        const FileDialogResult chosen = saveFileDialog(request);
        if (!chosen.accepted || chosen.file().isEmpty())
            return 0;
        m_output = chosen.file();
    }
    m_pages = 0;
    int result = 1;
    // Only an empty output leads to the queue. The job is created before the first page because
    // its number is the return value.
    if (m_output.isEmpty()) {
        result = createJob();
        if (result <= 0)
            return 0;
    }
    if (m_sheetWriter) {
        // The document is written out as its sheets end to a private temporary file (in this
        // process's 0700 folder: nobody else may read the job), sent at EndDoc to the queue or
        // written whole over the output file by the one file writer.
        const QString folder = privateResultsFolder();
        if (folder.isEmpty()) {
            m_lastError = QStringLiteral("no private folder for the print job");
            cancelJob();
            return 0;
        }
        std::unique_ptr<QFileDevice> stream =
            std::make_unique<QTemporaryFile>(folder + QStringLiteral("/print-XXXXXX.pdf"));
        if (!stream->open(QIODevice::ReadWrite)) {
            m_lastError = stream->errorString();
            cancelJob();
            return 0;
        }
        m_stream = std::move(stream);
        // The sink holds a bare pointer to the file, so the stream must outlive the writer's last
        // write; EndDoc calls finish() before it sends or drops the stream. A short write is
        // reported to the writer as false.
        m_sheetWriter->setSink([file = m_stream.get()](const char* data, std::size_t n) {
            return file->write(data, qint64(n)) == qint64(n);
        });
    } else {
        // The PDF writer holds a pointer to the buffer, so the buffer is made first and freed
        // last.
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->open(QIODevice::WriteOnly);
        m_writer = std::make_unique<QPdfWriter>(m_buffer.get());
        m_writer->setTitle(documentName);
        m_writer->setCreator(QStringLiteral("QuorixPDF"));
    }
    m_docOpen = true;
    return result;
}

int PrinterDC::StartPage()
{
    // Pages do not nest: a second StartPage without an EndPage between them gives 0.
    if (!m_docOpen || m_pageOpen)
        return 0;
    if (m_sheetWriter) {
        if (!m_sheetWriter->beginSheet(m_width, m_height, m_dpiX, m_dpiY, m_offsetX, m_offsetY))
            return 0;
        m_pageOpen = true;
        ++m_pages;
        return 1;
    }
    // The page size of the current device mode, in points.
    const QPageSize size(QSizeF(m_width * 72.0 / m_dpiX, m_height * 72.0 / m_dpiY),
        QPageSize::Point, QString(), QPageSize::ExactMatch);
    // measure() has already swapped the sides for landscape, so the layout stays Portrait; turning
    // it here would turn the page twice. The size has to be set before the painter begins or
    // newPage() is called, or this page would keep the former one. 2480 pixels at 300 dpi are
    // 595.2 points.
    m_writer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
    if (!m_painter) {
        m_writer->setResolution(m_dpiX);
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get())) {
            m_painter.reset();
            return 0;
        }
    } else {
        m_writer->newPage();
    }
    // One painter serves all pages, so the transform of the last page has to go first. At 600 by
    // 300 dpi y is scaled by 2, and since the translation comes after the scaling, each offset
    // counts in device pixels of its own axis.
    m_painter->resetTransform();
    // Device pixels at the x resolution; y is scaled when the resolutions differ.
    if (m_dpiY != m_dpiX)
        m_painter->scale(1.0, double(m_dpiX) / m_dpiY);
    m_painter->translate(m_offsetX, m_offsetY);
    m_pageOpen = true;
    ++m_pages;
    return 1;
}

int PrinterDC::EndPage()
{
    if (!m_pageOpen)
        return 0;
    // Cleared before the sheet is ended, so a sheet that fails does not block the next StartPage.
    m_pageOpen = false;
    if (m_sheetWriter && !m_sheetWriter->endSheet())
        return 0;
    return 1;
}

// Creates a job that holds the options but no document yet; sendToQueue adds the document later.
// On failure it returns 0 with the reason in m_lastError.
int PrinterDC::createJob()
{
    Dests dests;
    cups_dest_t* dest = dests.find(m_queue);
    if (!dest) {
        m_lastError = QStringLiteral("The printer no longer exists.");
        return 0;
    }
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) {
        m_lastError = QString::fromUtf8(cupsLastErrorString());
        return 0;
    }
    int numOptions = 0;
    cups_option_t* options = nullptr;
    // Either the driver name given to create() or the queue's own model name is enough to count as
    // an own printer.
    const bool own = isOwnPrinterDriver(m_driver) ||
        isOwnPrinterDriver(optionOf(dest, "printer-make-and-model"));
    for (const auto& [name, value] : jobOptionsOf(m_devMode, own))
        numOptions = cupsAddOption(name.constData(), value.constData(), numOptions, &options);
    const QByteArray title = m_documentName.toUtf8();
    int job = 0;
    // IPP status codes up to IPP_STATUS_OK_EVENTS_COMPLETE are successes and the higher ones are
    // errors.
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &job, title.constData(), numOptions,
            options) > IPP_STATUS_OK_EVENTS_COMPLETE ||
        job <= 0) {
        m_lastError = QString::fromUtf8(cupsLastErrorString());
        job = 0;
    }
    cupsFreeOptions(numOptions, options);
    cupsFreeDestInfo(info);
    m_pendingJob = job;
    return job;
}

// Does nothing when no job is waiting and forgets the number once used, so failure paths can call
// it without checking, even twice.
void PrinterDC::cancelJob()
{
    if (m_pendingJob <= 0)
        return;
    const QByteArray queue = m_queue.toUtf8();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), m_pendingJob, 0);
    m_pendingJob = 0;
}

int PrinterDC::EndDoc()
{
    if (!m_docOpen)
        return 0;
    // The document counts as closed from here on, even if sending fails, so a second EndDoc
    // returns 0.
    m_docOpen = false;
    m_pageOpen = false;
    if (m_sheetWriter) {
        // A document without sheets is never finished or sent. The writer serves one document and
        // is let go here whatever the outcome.
        const bool written = m_pages > 0 && m_sheetWriter->finish();
        m_sheetWriter = nullptr;
        if (written)
            return sendStream();
        dropStream();
        cancelJob();
        return 0;
    }
    if (m_painter) {
        // The PDF is complete only when painting ends, so this comes before the buffer is read.
        m_painter->end();
        m_painter.reset();
    }
    m_writer.reset();
    const QByteArray pdf = m_buffer ? m_buffer->data() : QByteArray();
    m_buffer.reset();
    // The job that StartDoc made for a queue would stay on the server without a document, so it is
    // cancelled.
    if (m_pages == 0 || pdf.isEmpty()) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("The document has no pages.");
        cancelJob();
        return 0;
    }
    if (!m_output.isEmpty()) {
        QFile file(m_output);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
            m_lastError = file.errorString();
            return 0;
        }
        // A file has no job on the server; 1 reports success.
        m_jobId = 1;
        return m_jobId;
    }
    return sendToQueue([&pdf](QString& why) {
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) ==
            HTTP_STATUS_CONTINUE)
            return true;
        why = QString::fromUtf8(cupsLastErrorString());
        return false;
    });
}

int PrinterDC::sendToQueue(const std::function<bool(QString& why)>& write)
{
    // Taking the number out of m_pendingJob first keeps a later AbortDoc, also the one in the
    // destructor, from cancelling a job that has been sent.
    const int job = m_pendingJob;
    m_pendingJob = 0;
    Dests dests;
    cups_dest_t* dest = dests.find(m_queue);
    cups_dinfo_t* info = dest ? cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest) : nullptr;
    const QByteArray title = m_documentName.toUtf8();
    int result = 0;
    if (!dest) {
        m_lastError = QStringLiteral("The printer no longer exists.");
    } else if (!info) {
        m_lastError = QString::fromUtf8(cupsLastErrorString());
    } else if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, job, title.constData(),
                   CUPS_FORMAT_PDF, 0, nullptr, 1) == HTTP_STATUS_CONTINUE) {
        QString why;
        // The document is finished even when the write failed, because the request has been
        // started and must be closed. Success needs both steps; when the write failed, its own
        // reason is reported.
        const bool sent = write(why);
        if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) <=
                IPP_STATUS_OK_EVENTS_COMPLETE &&
            sent)
            result = job;
        else
            m_lastError = sent ? QString::fromUtf8(cupsLastErrorString()) : why;
    } else {
        m_lastError = QString::fromUtf8(cupsLastErrorString());
    }
    // A job that did not get its whole document is removed from the queue.
    if (!result && dest)
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, job);
    if (info)
        cupsFreeDestInfo(info);
    m_jobId = result;
    return result;
}

void PrinterDC::dropStream()
{
    // The reason is worked out while the stream still exists. An error noted earlier wins, then a
    // document without pages, then the file's own error.
    if (m_lastError.isEmpty())
        m_lastError = m_pages == 0 ? QStringLiteral("The document has no pages.")
            : m_stream && m_stream->error() != QFileDevice::NoError
            ? m_stream->errorString()
            : QStringLiteral("The document could not be written.");
    m_stream.reset();  // the temporary file is removed
}

int PrinterDC::sendStream()
{
    // The stream moves into a local owner, so the temporary file goes away on every return, sent
    // or not.
    std::unique_ptr<QFileDevice> stream = std::move(m_stream);
    if (!m_output.isEmpty()) {
        QString error;
        // Buffered bytes must reach the file first, since replaceFileAtomically is given its name
        // and not the open stream.
        if (!stream->flush() || !replaceFileAtomically(m_output, stream->fileName(), &error)) {
            m_lastError = error.isEmpty() ? stream->errorString() : error;
            return 0;
        }
        m_jobId = 1;
        return m_jobId;
    }
    return sendToQueue([&stream](QString& why) {
        // After writing, the position is at the end of the file, so reading has to start over from
        // 0.
        if (!stream->flush() || !stream->seek(0)) {
            why = stream->errorString();
            return false;
        }
        // Sent in pieces, as it was written.
        QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
        // Reads up to 1 MiB at a time, which keeps a large job out of memory. A read of 0 bytes
        // ends the loop and a negative count is a read error. A file of 2.5 MiB goes out as two
        // full pieces and a half one.
        for (qint64 n; (n = stream->read(piece.data(), piece.size())) != 0;) {
            if (n < 0) {
                why = stream->errorString();
                return false;
            }
            if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, piece.constData(), size_t(n)) !=
                HTTP_STATUS_CONTINUE) {
                why = QString::fromUtf8(cupsLastErrorString());
                return false;
            }
        }
        return true;
    });
}

// Also runs when no document is open, as the destructor and StartDoc need. It leaves m_lastError
// alone, and after a successful EndDoc there is no pending job left to cancel.
void PrinterDC::AbortDoc()
{
    m_pageOpen = false;
    m_docOpen = false;
    m_stream.reset();
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
    m_writer.reset();
    m_buffer.reset();
    m_sheetWriter = nullptr;
    cancelJob();
}

// Returns -1 when the number, the queue or the job is not found, and 0 for a job in a state not
// listed below, such as one still waiting.
int jobStatusOf(const QString& printer, int jobId)
{
    if (jobId <= 0)
        return -1;
    const QByteArray queue = queueOfPrinter(printer).toUtf8();
    if (queue.isEmpty())
        return -1;
    cups_job_t* jobs = nullptr;
    // CUPS_WHICHJOBS_ALL takes in finished jobs; with active ones alone a printed job would come
    // out as -1. The 0 asks for the jobs of all users.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_ALL);
    int status = -1;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id != jobId)
            continue;
        switch (jobs[i].state) {
        case IPP_JSTATE_HELD:
        case IPP_JSTATE_STOPPED:
            status = JOB_STATUS_PAUSED;
            break;
        case IPP_JSTATE_PROCESSING:
            status = JOB_STATUS_PRINTING;
            break;
        case IPP_JSTATE_CANCELED:
            status = JOB_STATUS_DELETED;
            break;
        case IPP_JSTATE_ABORTED:
            status = JOB_STATUS_ERROR;
            break;
        case IPP_JSTATE_COMPLETED:
            status = JOB_STATUS_PRINTED;
            break;
        default:
            status = 0;
            break;
        }
        break;
    }
    cupsFreeJobs(count, jobs);
    return status;
}

std::vector<PaperSize> printerPapers(const QString& name)
{
    std::vector<PaperSize> papers;
    const QString queue = queueOfPrinter(name);
    if (queue.isEmpty())
        return papers;
    Dests dests;
    cups_dest_t* dest = dests.find(queue);
    cups_dinfo_t* info = dest ? cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest) : nullptr;
    if (!info)
        return papers;
    const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0);
    for (int i = 0; i < count; ++i) {
        cups_size_t size {};
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size))
            continue;
        const std::int16_t code = paperCodeOfSize(size.width, size.length);
        // Hundredths are rounded to tenths of a millimetre: 21006 becomes 2101. Sizes without a
        // code share 256, so the test for duplicates has to compare width and length too.
        const PaperSize paper {
            code ? int(code) : 256, (size.width + 5) / 10, (size.length + 5) / 10};
        // The same size listed again (with other margins) is one paper.
        const bool known = std::any_of(papers.begin(), papers.end(), [&paper](const PaperSize& p) {
            return p.code == paper.code && p.width == paper.width && p.length == paper.length;
        });
        if (!known)
            papers.push_back(paper);
    }
    cupsFreeDestInfo(info);
    return papers;
}

}  // namespace qx::platform
