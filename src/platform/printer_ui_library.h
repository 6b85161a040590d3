// The user-interface driver library of the program's own virtual printers (libqel_pnx_ui.so,
// beside the program or in the "lib" folder next to it), loaded on first use and kept: its
// device mode for a queue and its exports for the property sheet.
#pragma once

#include "platform/printer_ui_driver.h"

#include <QByteArray>
#include <QString>

namespace qx::platform {

class PrinterUiLibrary {
public:
    // The loaded library; null when it cannot be found or lacks an export.
    static PrinterUiLibrary* shared();
    // The places looked at, in order.
    static QStringList candidatePaths();

    // The driver's device mode for the queue (740 bytes, its settings file path at offset 220),
    // `in` merged when given; empty when the queue is unknown or the driver fails.
    QByteArray documentDevMode(const QString& printer, const QByteArray& in = {});

    UiHandle openPrinter(const QString& name, bool allAccess = false) const;
    void closePrinter(UiHandle printer) const;
    UiDocumentPropertySheetsProc documentPropertySheets = nullptr;
    UiDevicePropertySheetsProc devicePropertySheets = nullptr;
    UiConvertDevModeProc convertDevMode = nullptr;
    UiDeviceCapabilitiesProc deviceCapabilities = nullptr;
    QString path;

private:
    UiOpenPrinterProc m_open = nullptr;
    UiClosePrinterProc m_close = nullptr;
    void* m_handle = nullptr;
};

}  // namespace qx::platform
