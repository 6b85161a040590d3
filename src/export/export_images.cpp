/*
 * Exports pages of the active document as images. Run gets the page range and output path from the
 * two dialogs, or from the choose callback when one is set, then builds an ExportJob with the
 * stored settings of the format and passes it to runPageExport. While that runs, ProgramUi shows
 * the progress and puts the questions to the user, unless the ui member supplies another object.
 * The result stays in m_report, and pages that could not be written are named in a closing message
 * unless the export was stopped.
 */
#include "export/export_images.h"

#include <QFileInfo>

#include "export/export_dialogs.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "ui/progress.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_view.h"

namespace qx::exporting {

// job.format must be set before the call, since it selects which keys are read. Without a
// registry, or with a format not listed below, the job keeps the values it came with.
void readFormatSettings(IReader_RegistryManager* registry, ExportJob& job)
{
    if (!registry)
        return;
    const QString section = QString::fromLatin1(kSettingsSection);
    auto get = [&](const char* key, int def) {
        return registry->GetProfileInt(section, QString::fromLatin1(key), def);
    };
    // One user-defined resolution is shared by all formats; it goes to GetResolution along with
    // the format's own stored choice.
    const QString user =
        registry->GetProfileString(section, QString::fromLatin1(kUserResolution), QString());
    switch (job.format) {
    case kFormatPng:
        job.pngInterlace = get("Png_Interlace", 0);
        job.colorSpace = get("Png_ColorSpace", 0);
        job.resolution = GetResolution(get("Png_Resolution", 0), user);
        break;
    case kFormatJpeg:
        // The second argument is 0 for the colour value and 1 for the grey one, here and for the
        // JPX rates below.
        job.jpegQualityColor = GetJpegQuality(get("Jpeg_Quality_Color", 2), 0);
        job.jpegQualityGray = GetJpegQuality(get("Jpeg_Quality_GRAY", 2), 1);
        job.colorSpace = get("Jpeg_Colorspace", 0);
        job.resolution = GetResolution(get("Jpeg_Resolution", 0), user);
        break;
    case kFormatTiff:
        job.colorSpace = get("Tiff_Colorspace", 0);
        job.resolution = GetResolution(get("Tiff_Resolution", 0), user);
        job.tiffDestination = get("Tiff_DestType", 0);
        break;
    case kFormatBmp:
        job.colorSpace = get("Bmp_Colorspace", 0);
        job.resolution = GetResolution(get("Bmp_Resolution", 0), user);
        break;
    case kFormatJpx:
        job.jpxTileSize = get("Jpx_TileSize", 256);
        job.jpxRateColor = GetJpxRate(get("Jpx_Quality_Color", 3), 0);
        job.jpxRateGray = GetJpxRate(get("Jpx_Quality_GRAY", 3), 1);
        job.colorSpace = get("Jpx_Colorspace", 0);
        job.resolution = GetResolution(get("Jpx_Resolution", 0), user);
        break;
    default:
        break;
    }
}

namespace {

constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kIconWarning = 0x30;
constexpr int kIdYes = 6;

// "%s" and "%d" of a string-table text, in order, as QString arguments.
QString argumentForm(QString text)
{
    // "Page %d of %s" becomes "Page %1 of %2", numbered from left to right whatever the kind. A
    // "%" at the very end of the text stays as it is.
    int n = 0;
    for (int at = 0; (at = text.indexOf(u'%', at)) >= 0 && at + 1 < text.size();) {
        const QChar kind = text.at(at + 1);
        if (kind == u's' || kind == u'd') {
            const QString arg = u'%' + QString::number(++n);
            text.replace(at, 2, arg);
            at += arg.size();
        } else {
            // Skipping both characters keeps "%%d" from being read as an escaped sign followed by
            // a placeholder.
            at += 2;
        }
    }
    return text;
}

// The program's own answers: the progress window, message boxes and the confirmation dialog.
class ProgramUi : public ExportUi {
public:
    explicit ProgramUi(IPDE_App* app)
        : m_app(app)
        , m_ui(app ? app->GetUIMgr() : nullptr)
    {}
    ~ProgramUi() override
    {
        // m_progress is only ever created through m_ui, so m_ui cannot be null here.
        if (m_progress)
            m_ui->DestroyProgress(m_progress);
    }

    bool progress(const QString& text, int position) override
    {
        // The window appears with the first progress report, so an export that never reports shows
        // none. Returning true asks for cancellation; with no window the answer is false and the
        // export goes on.
        if (!m_progress && m_ui) {
            m_progress = m_ui->CreateProgress(nullptr, 1);
            if (m_progress)
                m_progress->SetRange(0, 100);
        }
        if (!m_progress)
            return false;
        m_progress->SetText(text);
        m_progress->SetPos(position);
        m_progress->PumpMessages();
        return m_progress->IsCancelled() != 0;
    }
    bool askOverwrite(const QString& fileName) override
    {
        const QString text = argumentForm(ExportText(m_app, 33455)).arg(fileName);
        // Anything but Yes counts as no, and so does a missing UI manager: the file is then not
        // approved for overwriting.
        return m_ui && m_ui->MessageBox(text, kMbYesNo, QString(), nullptr, 0, nullptr) == kIdYes;
    }
    bool askMemory(int page, bool& dontAskAgain) override
    {
        // True means OK, which here skips the page and carries on; in askLargeBitmap it means that
        // the large image is wanted.
        return ask(QStringLiteral("There is not enough memory to convert page %1. Click OK to skip "
                                  "this page, or Cancel to stop.")
                       .arg(page),
            0, dontAskAgain);
    }
    bool askLargeBitmap(int sizeMiB, bool& dontAskAgain) override
    {
        return ask(QStringLiteral("The image you're exporting is larger than %1MB. Do you really "
                                  "want to continue?")
                       .arg(sizeMiB),
            -1, dontAskAgain);
    }

private:
    bool ask(const QString& message, int code, bool& dontAskAgain)
    {
        CErrorDlg dialog(m_app, m_app ? m_app->GetMainWindowHandle() : nullptr);
        dialog.m_texts[1] = message;
        dialog.m_code = code;
        dialog.m_mode = 1;
        // Cancel leaves dontAskAgain untouched, so a ticked box counts only together with OK.
        if (dialog.DoModal() != 1)
            return false;
        dontAskAgain = dialog.m_remember != 0;
        return true;
    }

    IPDE_App* m_app;
    IReader_UIMgr* m_ui;
    IReader_UIProgress* m_progress = nullptr;
};

// Falls back to 0, the first page, when the document has no view, page view or page, or when the
// index is negative. The document itself must not be null.
int currentPageIndex(IPDE_PEDocument* doc)
{
    IPDE_DocView* view = doc->GetCurrentDocView();
    IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr;
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    const int index = page ? page->GetPageIndex() : 0;
    return index < 0 ? 0 : index;
}

}  // namespace

CExportImages::CExportImages(IPDE_App* app)
    : m_app(app)
{}

// out.path carries the suggested file in and the chosen one out. After a false return the page
// numbers may already have been changed, so the caller must drop the whole choice. m_app must not
// be null, which Run ensures by finding a document first.
bool CExportImages::chooseWithDialogs(int currentPage, int pageCount, int format, Choice& out)
{
    QWidget* parent = m_app->GetMainWindowHandle();
    CPageSelectDlg range(m_app, parent);
    range.m_currentPage = currentPage;
    range.m_pageCount = pageCount;
    if (range.DoModal() != 1)
        return false;
    // These stay 1-based, as the user sees them, unlike currentPage, which is 0-based.
    out.firstPage = leadingInteger(range.m_from);
    out.lastPage = leadingInteger(range.m_to);
    // A format outside the known range falls back to JPEG, as it does for the extension Run
    // suggests.
    if (format < kFormatPng || format > kFormatJpx)
        format = kFormatJpeg;
    CSaveAsSettingDlg save(
        m_app, 0, QStringLiteral("jpg"), out.path, 4, formatFilter(format), parent, format, 1);
    if (save.DoModal() != 1)
        return false;
    out.path = save.GetPathName();
    return true;
}

// Returns 0 when there is no document to export or the user cancels, and 1 once the choice was
// made, even if pages failed; m_report holds the details.
int CExportImages::Run(int format)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return 0;
    const QFileInfo source(doc->GetFilePath(1, 1));
    Choice choice;
    // completeBaseName drops only the last suffix: "plan.v2.pdf" suggests "plan.v2" with the image
    // extension, in the folder of the document.
    choice.path = source.absolutePath() + u'/' + source.completeBaseName() +
        formatExtension(format < kFormatPng || format > kFormatJpx ? kFormatJpeg : format);
    const int current = currentPageIndex(doc);
    const bool chosen = choose ? choose(current, doc->GetPageCount(), format, choice)
                               : chooseWithDialogs(current, doc->GetPageCount(), format, choice);
    if (!chosen)
        return 0;
    ExportJob job;
    job.document = *pdf;
    job.firstPage = choice.firstPage;
    job.lastPage = choice.lastPage;
    // From here the extension of the chosen path decides the format; the argument only shaped the
    // suggestion. Asking for JPEG and then choosing a name that ends in "png" therefore follows
    // the "png".
    job.format = GetFormatFromExtension(QFileInfo(choice.path.trimmed()).suffix());
    // Has to come after job.format is set, because the format selects the settings.
    readFormatSettings(m_app->GetRegistryManager(), job);
    const OutputName name = splitOutputPath(choice.path);
    job.folder = name.folder;
    job.base = name.base;
    job.usage = doc->GetCurrentDocView() ? "Export" : "View";
    job.availableMemory = availableMemory;
    if (job.format != kFormatNone) {
        job.progressTitle = ExportText(m_app, 33452) + formatName(job.format);
        job.processingFormat = argumentForm(ExportText(m_app, 33454));
    }
    // Lives until Run returns, and its destructor then removes any progress window it opened.
    ProgramUi programUi(m_app);
    // An extension that names no known format starts no export: the fixed report is stored and Run
    // still returns 1.
    m_report = job.format == kFormatNone ? ExportReport {true, {}, {}, false}
                                         : runPageExport(job, ui ? *ui : programUi);
    // Pages lost without the user's say (a failed render or write) are named.
    if (!m_report.notWritten.empty() && !m_report.stopped)
        if (IReader_UIMgr* uiMgr = m_app->GetUIMgr())
            uiMgr->MessageBox(pagesNotWrittenText(m_report.notWritten), kIconWarning, QString(),
                nullptr, 0, nullptr);
    return 1;
}

}  // namespace qx::exporting
