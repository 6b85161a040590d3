// CPDE_PrinterStore: the installed printers of one job manager with a private device-mode copy
// of each, the printer chosen for the job, and the printer device context made last.
#pragma once

#include "host/host_types.h"
#include "platform/printers.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IReader_PrintProvider;
class IReader_RegistryManager;

namespace qx::print {

// The application's print setup: the printer last printed to and its device mode (empty until
// a Print dialog sets them).
struct AppPrintSetup {
    QString printer;
    QByteArray devMode;
};
AppPrintSetup& appPrintSetup();

}  // namespace qx::print

struct PrinterEntry {
    QString name;
    const qx::platform::PrinterInfo* info = nullptr;
    QByteArray devMode;  // made on first use; empty until then or without a source
    int orientation = 0;
    int PclOptimized = 0;
};

class CPDE_PrinterStore {
public:
    explicit CPDE_PrinterStore(IReader_RegistryManager* settings = nullptr);
    ~CPDE_PrinterStore();
    CPDE_PrinterStore(const CPDE_PrinterStore&) = delete;
    CPDE_PrinterStore& operator=(const CPDE_PrinterStore&) = delete;

    void SetSettings(IReader_RegistryManager* settings) { m_settings = settings; }
    BOOL Refresh();
    void CollectNames(QStringList& names) const;
    BOOL AnyPrinterInstalled();
    QString CurrentPrinterName();
    void SetCurrentPrinter(const QString& name) { m_current = name; }
    QString NormalizeName(const QString& name) const;
    QString DefaultPrinterName();
    PrinterEntry* Find(const QString& name);
    const qx::platform::PrinterInfo* PrinterInfo(const QString& name);
    void LoadDevMode(PrinterEntry& entry);
    BOOL GetDevModeFor(const QString& driver, const QString& printer, QByteArray& out);
    // Itself with a new device context, or null.
    CPDE_PrinterStore* CreatePrinterDC(const QString& name, int paper, int source);
    void ComputePclFlag(PrinterEntry& entry);
    void ResetSelection() { m_provider = nullptr; }

    void SetProvider(IReader_PrintProvider* provider) { m_provider = provider; }
    IReader_PrintProvider* GetProvider() const { return m_provider; }
    void SetJobFlag(int value)
    {
        m_jobFlag = value;
        m_jobFlagSet = 1;
    }
    // A device mode that the caller supplies for a named printer.
    void AddSuppliedDevMode(const QString& name, const QByteArray& devMode);
    int CountSuppliedDevModes() const { return int(m_supplied.size()); }

    // Copies and collation of a printer's device-mode copy; collation keeps `collate` for a
    // value other than on or off.
    int CopiesOf(const QString& name);
    void CollateOf(const QString& name, int& collate);

    // The device context made last; null before or after a failure.
    qx::platform::PrinterDC* DC() const { return m_dc.get(); }
    const std::vector<std::unique_ptr<PrinterEntry>>& Entries() const { return m_entries; }

private:
    IReader_RegistryManager* m_settings = nullptr;
    std::vector<qx::platform::PrinterInfo> m_buffer;
    QHash<QString, int> m_names;
    std::vector<std::unique_ptr<PrinterEntry>> m_entries;
    QHash<QString, int> m_suppliedNames;
    std::vector<std::unique_ptr<PrinterEntry>> m_supplied;
    QString m_current;
    IReader_PrintProvider* m_provider = nullptr;
    int m_jobFlag = 0;
    int m_jobFlagSet = 0;
    std::unique_ptr<qx::platform::PrinterDC> m_dc;
};
