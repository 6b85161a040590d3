/*
 * Tries the candidate paths in turn and keeps the first library that opens and has the needed
 * entry points; shared() does this once and then hands out the same object, or null.
 * documentDevMode opens a printer handle, asks the driver for the size of the device mode, asks
 * again for its bytes, and closes the handle.
 */
#include "platform/printer_ui_library.h"

#include "platform/paths.h"

#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

namespace qx::platform {

QStringList PrinterUiLibrary::candidatePaths()
{
    const QString folder = programFolder();
    return {folder + QStringLiteral("/libqel_pnx_ui.so"),
        folder + QStringLiteral("/../lib/libqel_pnx_ui.so")};
}

PrinterUiLibrary* PrinterUiLibrary::shared()
{
    // The static initialiser runs once, even with several threads, and its result stays: after a
    // failed search later calls get null without looking again.
    static PrinterUiLibrary* library = []() -> PrinterUiLibrary* {
        for (const QString& candidate : candidatePaths()) {
            if (!QFileInfo(candidate).isFile())
                continue;
            // RTLD_NOW makes a library with unresolved functions fail here, not at a later call.
            void* handle =
                ::dlopen(QFileInfo(candidate).canonicalFilePath().toLocal8Bit().constData(),
                    RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                continue;
            auto* lib = new PrinterUiLibrary;
            lib->m_handle = handle;
            lib->path = candidate;
            lib->documentPropertySheets = reinterpret_cast<UiDocumentPropertySheetsProc>(
                ::dlsym(handle, kDrvDocumentPropertySheets));
            lib->devicePropertySheets = reinterpret_cast<UiDevicePropertySheetsProc>(
                ::dlsym(handle, kDrvDevicePropertySheets));
            lib->convertDevMode =
                reinterpret_cast<UiConvertDevModeProc>(::dlsym(handle, kDrvConvertDevMode));
            lib->deviceCapabilities =
                reinterpret_cast<UiDeviceCapabilitiesProc>(::dlsym(handle, kDrvDeviceCapabilities));
            lib->m_open = reinterpret_cast<UiOpenPrinterProc>(::dlsym(handle, kDrvOpenPrinter));
            lib->m_close = reinterpret_cast<UiClosePrinterProc>(::dlsym(handle, kDrvClosePrinter));
            // devicePropertySheets is left out of this test, so a caller must check that pointer
            // for null before using it.
            if (lib->documentPropertySheets && lib->convertDevMode && lib->deviceCapabilities &&
                lib->m_open && lib->m_close)
                return lib;  // kept loaded for the life of the process
            delete lib;
            ::dlclose(handle);
        }
        return nullptr;
    }();
    return library;
}

UiHandle PrinterUiLibrary::openPrinter(const QString& name, bool allAccess) const
{
    const std::u16string text = name.toStdU16String();
    return m_open ? m_open(text.c_str(), allAccess ? 1 : 0) : nullptr;
}

void PrinterUiLibrary::closePrinter(UiHandle printer) const
{
    if (m_close && printer)
        m_close(printer);
}

QByteArray PrinterUiLibrary::documentDevMode(const QString& printer, const QByteArray& in)
{
    UiHandle handle = openPrinter(printer);
    if (!handle)
        return {};
    const std::u16string name = printer.toStdU16String();
    // The header holds a bare pointer to name, so the string must live through both calls. The
    // first call passes no output buffer and returns the size.
    UiDocumentPropertyHeader header {};
    header.cbSize = sizeof(header);
    header.hPrinter = handle;
    header.pszPrinterName = name.c_str();
    const std::int32_t size =
        documentPropertySheets(nullptr, UiLParam(reinterpret_cast<std::intptr_t>(&header)));
    QByteArray out;
    // An answer below 220, negative ones included, counts as failure; 740 gives a zero-filled
    // buffer of 740 bytes. An `in` shorter than 220 is left out, and DM_IN_BUFFER with it.
    if (size >= 220) {
        out.resize(size, '\0');
        header.pdmOut = out.data();
        header.cbOut = std::uint32_t(out.size());
        header.pdmIn = in.size() >= 220 ? in.constData() : nullptr;
        header.fMode = DM_OUT_BUFFER | (header.pdmIn ? DM_IN_BUFFER : 0);
        if (documentPropertySheets(nullptr, UiLParam(reinterpret_cast<std::intptr_t>(&header))) !=
            1)
            out.clear();
    }
    closePrinter(handle);
    return out;
}

}  // namespace qx::platform
