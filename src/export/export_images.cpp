#include "export/export_images.h"

#include <QFileInfo>

#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"

namespace qx::exporting {

void readFormatSettings(IReader_RegistryManager* registry, ExportJob& job)
{
    if (!registry)
        return;
    const QString section = QString::fromLatin1(kSettingsSection);
    auto get = [&](const char* key, int def) {
        return registry->GetProfileInt(section, QString::fromLatin1(key), def);
    };
    const QString user =
        registry->GetProfileString(section, QString::fromLatin1(kUserResolution), QString());
    switch (job.format) {
    case kFormatPng:
        job.pngInterlace = get("Png_Interlace", 0);
        job.colorSpace = get("Png_ColorSpace", 0);
        job.resolution = GetResolution(get("Png_Resolution", 0), user);
        break;
    case kFormatJpeg:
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

struct YesToAll : ExportUi {
    bool progress(const QString&, int) override { return false; }
    bool askOverwrite(const QString&) override { return true; }
    bool askMemory(int, bool&) override { return true; }
    bool askLargeBitmap(int, bool&) override { return true; }
};

}  // namespace

CExportImages::CExportImages(IPDE_App* app)
    : m_app(app)
{}

int CExportImages::Run(int format)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf || !choose)
        return 0;
    Choice choice;
    if (!choose(0, doc->GetPageCount(), format, choice))
        return 0;
    ExportJob job;
    job.document = *pdf;
    job.firstPage = choice.firstPage;
    job.lastPage = choice.lastPage;
    job.format = GetFormatFromExtension(QFileInfo(choice.path.trimmed()).suffix());
    readFormatSettings(m_app->GetRegistryManager(), job);
    const OutputName name = splitOutputPath(choice.path);
    job.folder = name.folder;
    job.base = name.base;
    job.usage = doc->GetCurrentDocView() ? "Export" : "View";
    job.progressTitle = QStringLiteral("Format:") + formatName(job.format);
    YesToAll yes;
    m_report = job.format == kFormatNone ? ExportReport {true, {}, {}, false}
                                         : runPageExport(job, ui ? *ui : yes);
    return 1;
}

}  // namespace qx::exporting
