#include "host/pdf_conversion.h"

#include "platform/files/native_names.h"

#include <dlfcn.h>

#include <QFile>

#include "host/app_impl.h"
#include "pdfcore/image_file.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/settings_store.h"

namespace qx::host {

using qx::platform::SettingsStore;

bool isTiffSource(const QString& source)
{
    const qsizetype dot = source.lastIndexOf(u'.');
    return dot > 0 && source.mid(dot + 1).compare(QLatin1String("TIFF"), Qt::CaseInsensitive) == 0;
}

QString currentUserName()
{
    return qx::pdfcore::loginUserName();
}

int convertTiffToPdf(const QString& source, const QString& output)
{
    namespace pdf = qx::pdfcore;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return kConversionFailed;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError)
        return kConversionFailed;
    try {
        pdf::Document doc = pdf::Document::createBlank();
        pdf::infoDictionary(doc, true);
        pdf::InitNewDocumentInfo(doc);
        pdf::insertImageFilePages(doc, bytes);
        pdf::SaveOptions options;
        pdf::saveToFile(doc, output, options);
    } catch (const pdf::PdfError&) {
        return kConversionFailed;
    }
    return kConversionDone;
}

int convertWithCreator(const QString& libraryPath, const QString& source, const QString& output)
{
    auto dropHandOver = [] {
        SettingsStore::instance().deleteValue(qx::platform::HKEY_CURRENT_USER,
            QString::fromUtf16(kPdfCreatorKey), QString::fromUtf16(kPdfCreatorFileName));
    };
    PDE_HMODULE library = openLibrary(libraryPath);
    if (!library) {
        dropHandOver();
        return kConversionNoLibrary;
    }
    auto create = reinterpret_cast<PdfCreatorCreateFn>(dlsym(library, "CreateCreator"));
    auto setFileInfo = reinterpret_cast<PdfCreatorSetFileInfoFn>(dlsym(library, "SetFileInfo"));
    auto setPrinter =
        reinterpret_cast<PdfCreatorSetPrinterNameFn>(dlsym(library, "SetPrinterName"));
    auto run = reinterpret_cast<PdfCreatorRunFn>(dlsym(library, "Create"));
    auto destroy = reinterpret_cast<PdfCreatorDestroyFn>(dlsym(library, "DestroyCreator"));
    if (!create || !setFileInfo || !setPrinter || !run || !destroy) {
        closeLibrary(library);
        dropHandOver();
        return kConversionNoLibrary;
    }
    void* creator = create();
    if (!creator) {
        closeLibrary(library);
        dropHandOver();
        return kConversionNoCreator;
    }
    setFileInfo(creator, reinterpret_cast<const char16_t*>(source.utf16()),
        reinterpret_cast<const char16_t*>(output.utf16()), 1, 1, 1);
    setPrinter(creator, kPdfPrinterName);
    // No conversion leaves a path behind for the next job someone prints: one that failed, nor
    // one that made its file without the printer (an image), nor one whose job took the path.
    const int result = run(creator);
    dropHandOver();
    destroy(creator);
    closeLibrary(library);
    // The library's answers: 0 done, 1 done by the office program alone, -4 to -6 no office
    // program for the file, -7 no printer queue.
    switch (result) {
    case 0:
        return kConversionDone;
    case 1:
        return kConversionDoneWithoutPrinter;
    case -4:
    case -5:
    case -6:
        return kConversionNoConverter;
    case -7:
        return kConversionNoPrinter;
    default:
        return kConversionFailed;
    }
}

PDE_HMODULE openLibrary(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    return dlopen(qx::platform::nativePath(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

bool closeLibrary(PDE_HMODULE module)
{
    return module && dlclose(module) == 0;
}

}  // namespace qx::host

int CPE_AppImpl::ConvertToPDF(const QString& source, const QString& output, int option)
{
    (void)option;  // no conversion uses it
    using namespace qx::host;
    if (isTiffSource(source))
        return convertTiffToPdf(source, output);
    qx::platform::SettingsStore::instance().setString(qx::platform::HKEY_CURRENT_USER,
        QString::fromUtf16(kPdfCreatorKey), QString::fromUtf16(kPdfCreatorFileName), output);
    QString folder;
    GetAppFolder(folder);
    return convertWithCreator(
        folder + u'/' + QString::fromUtf16(kPdfCreatorLibrary), source, output);
}

PDE_HMODULE CPE_AppImpl::LoadLibraryFrom(QString fileName, int location)
{
    if (fileName.isEmpty())
        return nullptr;
    QString folder;
    switch (location) {
    case 0:  // the loader's own search
        return qx::host::openLibrary(fileName);
    case 1:
        return qx::host::openLibrary(GetAppFolder(folder) + u'/' + fileName);
    case 2:
        return qx::host::openLibrary(GetAppFolder(folder) + QLatin1String("/plugins/") + fileName);
    case 3:
        return qx::host::openLibrary(fileName);
    default:
        return nullptr;
    }
}

BOOL CPE_AppImpl::FreeLibrary(PDE_HMODULE module)
{
    return qx::host::closeLibrary(module) ? 1 : 0;
}
