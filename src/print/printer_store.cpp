/*
 * Holds a snapshot of the installed printers and gives each a device mode, loaded on first use,
 * from which device contexts are made and copies and collation are read. Refresh has to run first,
 * because the lookups by name search only that snapshot. Entries point into m_buffer and m_names
 * holds positions in m_entries, so the three are rebuilt together. An entry pointer is therefore
 * good only until the next Refresh.
 */
#include "print/printer_store.h"

#include "host/print_mgr.h"
#include "host/registry_manager.h"
#include "print/print_host.h"
#include "print/print_settings.h"

namespace qx::print {

// One object serves the whole process, so a change made through this reference is seen by all
// stores. Creating it is thread-safe, but later reads and writes have no lock.
AppPrintSetup& appPrintSetup()
{
    static AppPrintSetup setup;
    return setup;
}

}  // namespace qx::print

using qx::platform::DevMode;
using qx::platform::devModeOf;

CPDE_PrinterStore::CPDE_PrinterStore(IReader_RegistryManager* settings)
    : m_settings(settings)
{
    m_entries.reserve(256);
    m_supplied.reserve(256);
}

CPDE_PrinterStore::~CPDE_PrinterStore() = default;

BOOL CPDE_PrinterStore::Refresh()
{
    // The entries go first because they point into m_buffer, which is replaced below. Device modes
    // already loaded, with any paper set in them, are lost here.
    m_entries.clear();
    m_names.clear();
    std::vector<qx::platform::PrinterInfo> printers;
    const bool any = qx::platform::enumPrinters(printers);
    // The vector must reach its final place before the loop takes addresses of its elements, and
    // must not grow afterwards.
    m_buffer = std::move(printers);
    for (const qx::platform::PrinterInfo& info : m_buffer) {
        if (info.name.isEmpty())
            continue;
        auto entry = std::make_unique<PrinterEntry>();
        entry->name = info.name;
        entry->info = &info;
        // Uses the position in m_entries, not in m_buffer, because nameless printers are skipped:
        // if the second of three has no name, the third gets index 1. For a repeated name the last
        // one wins.
        m_names.insert(info.name, int(m_entries.size()));
        m_entries.push_back(std::move(entry));
    }
    return any && !m_entries.empty();
}

void CPDE_PrinterStore::CollectNames(QStringList& names) const
{
    for (const auto& entry : m_entries)
        names.append(entry->name);
}

BOOL CPDE_PrinterStore::AnyPrinterInstalled()
{
    return qx::platform::anyPrinterInstalled();
}

// Turns a loosely typed name into the exact spelling that Find needs. For "front desk" the first
// pass finds nothing, then "front_desk" matches and "Front_Desk" is returned. An unknown name
// comes back unchanged, so the result doesn't prove that the printer exists.
QString CPDE_PrinterStore::NormalizeName(const QString& name) const
{
    for (const auto& entry : m_entries)
        if (entry->name.compare(name, Qt::CaseInsensitive) == 0)
            return entry->name;
    // A queue name cannot hold blanks: the queue of "Office Laser" is "Office_Laser".
    QString underscored = name;
    underscored.replace(u' ', u'_');
    if (underscored != name)
        for (const auto& entry : m_entries)
            if (entry->name.compare(underscored, Qt::CaseInsensitive) == 0)
                return entry->name;
    return name;
}

// Stores the exact spelling back, so m_current can change although this looks like a plain getter.
QString CPDE_PrinterStore::CurrentPrinterName()
{
    const QString normal = NormalizeName(m_current);
    if (!normal.isEmpty())
        m_current = normal;
    return normal;
}

QString CPDE_PrinterStore::DefaultPrinterName()
{
    // The name is cut to 511 characters before it is matched.
    return NormalizeName(qx::platform::defaultPrinterName().left(511));
}

// The match is exact and case-sensitive, so pass names through NormalizeName first. The store
// keeps ownership of the entry.
PrinterEntry* CPDE_PrinterStore::Find(const QString& name)
{
    const auto it = m_names.constFind(name);
    return it == m_names.constEnd() ? nullptr : m_entries[std::size_t(*it)].get();
}

const qx::platform::PrinterInfo* CPDE_PrinterStore::PrinterInfo(const QString& name)
{
    PrinterEntry* entry = Find(name);
    return entry ? entry->info : nullptr;
}

BOOL CPDE_PrinterStore::GetDevModeFor(
    const QString& driver, const QString& printer, QByteArray& out)
{
    // The own virtual printers' current document settings come from their user-interface
    // driver, which this system does not have yet: they take the defaults below.
    (void)driver;
    // The second query runs only when the first comes back empty. On failure out is left empty,
    // whatever it held before.
    out = qx::platform::printerDevMode(printer, 9);
    if (out.isEmpty())
        out = qx::platform::printerDevMode(printer, 8);
    return !out.isEmpty();
}

// Does nothing once a device mode is present. The sources are tried in order: the application's
// setup if this is its printer, then the printer's current settings, then the mode found by
// Refresh.
void CPDE_PrinterStore::LoadDevMode(PrinterEntry& entry)
{
    if (!entry.devMode.isEmpty() || !entry.info)
        return;
    const qx::print::AppPrintSetup& app = qx::print::appPrintSetup();
    const bool appExists = !app.devMode.isEmpty();
    // Needs a provider, since only the provider can name the application's printer. Without one
    // the application's setup is ignored.
    const bool appPrinter =
        m_provider && appExists && m_provider->GetAppPrinterName() == entry.name;
    QByteArray source;
    if (appPrinter)
        source = app.devMode;
    else if (!GetDevModeFor(entry.info->driver, entry.name, source))
        source = entry.info->devMode;
    entry.devMode = qx::platform::copyDevMode(source);
    DevMode* copy = devModeOf(entry.devMode);
    // Without a usable source the orientation keeps its old value.
    if (!copy)
        return;
    if (appPrinter) {
        const DevMode* setup = devModeOf(app.devMode);
        copy->dmOrientation = setup->dmOrientation;
        copy->dmDefaultSource = setup->dmDefaultSource;
        copy->dmPaperSize = setup->dmPaperSize;
        std::copy(std::begin(setup->dmFormName), std::end(setup->dmFormName),
            std::begin(copy->dmFormName));
    }
    entry.orientation = copy->dmOrientation;
}

// Returns this store, not a new object, so the caller must not delete the result. Failures are
// reported to the user only if a provider is set.
CPDE_PrinterStore* CPDE_PrinterStore::CreatePrinterDC(const QString& name, int paper, int source)
{
    // Dropped first, so that DC() gives null after a failure rather than the context of an earlier
    // printer.
    m_dc.reset();
    if (name.isEmpty()) {
        if (m_provider)
            qx::print::ShowPrintMessage(
                QStringLiteral("The printer name is invalid.Please re-install it."), 0);
        return nullptr;
    }
    PrinterEntry* entry = Find(name);
    if (!entry || !entry->info) {
        if (m_provider)
            qx::print::ShowPrintMessage(
                QStringLiteral("Could not get the information of printer."), 0);
        return nullptr;
    }
    if (entry->devMode.isEmpty())
        LoadDevMode(*entry);
    if (DevMode* dm = devModeOf(entry->devMode)) {
        // Writes into the stored device mode, so the choice outlives this call: after a call with
        // paper 9, a call with -1 still prints on 9. The source works the same way, with
        // DMBIN_AUTO meaning no change.
        if (paper != -1) {
            dm->dmPaperSize = static_cast<std::int16_t>(paper);
            dm->dmFields |= qx::platform::DM_PAPERSIZE;
        }
        if (source != qx::platform::DMBIN_AUTO)
            dm->dmDefaultSource = static_cast<std::int16_t>(source);
    }
    m_dc = qx::platform::PrinterDC::create(
        entry->info->driver, entry->name, entry->info->port, entry->devMode);
    return m_dc ? this : nullptr;
}

// Only ever sets the flag and never clears it. List items are compared exactly, blanks included:
// in "A, B" the second item is " B" and doesn't match a driver named "B".
void CPDE_PrinterStore::ComputePclFlag(PrinterEntry& entry)
{
    QString on;
    QString list;
    if (m_settings) {
        const QString section = QString::fromLatin1(qx::print::kPrinterSection);
        on = m_settings->GetProfileString(section, QStringLiteral("PCLOptimization"), QString());
        list = m_settings->GetProfileString(section, QStringLiteral("PCLlist"), QString());
    }
    if (on.compare(QLatin1String("1"), Qt::CaseInsensitive) != 0 || !entry.info)
        return;
    for (const QString& driver : list.split(u','))
        if (driver == entry.info->driver)
            entry.PclOptimized = 1;
}

// These records live apart from the installed printers: Find doesn't see them and info stays null.
// Adding a name twice keeps both records, but the name then leads to the newer one.
void CPDE_PrinterStore::AddSuppliedDevMode(const QString& name, const QByteArray& devMode)
{
    auto record = std::make_unique<PrinterEntry>();
    record->name = name;
    record->devMode = qx::platform::copyDevMode(devMode);
    // Grows in steps of 256, from 256 to 512 and so on. The records themselves don't move, since
    // the vector holds only pointers to them.
    if (m_supplied.size() == m_supplied.capacity())
        m_supplied.reserve(m_supplied.capacity() + 256);
    m_suppliedNames.insert(name, int(m_supplied.size()));
    m_supplied.push_back(std::move(record));
}

int CPDE_PrinterStore::CopiesOf(const QString& name)
{
    PrinterEntry* entry = Find(name);
    if (entry && entry->devMode.isEmpty())
        LoadDevMode(*entry);
    const DevMode* dm = entry ? devModeOf(entry->devMode) : nullptr;
    // dmCopies counts only when its bit in dmFields is set; an unknown printer or a missing device
    // mode also gives 1.
    return dm && (dm->dmFields & qx::platform::DM_COPIES) ? dm->dmCopies : 1;
}

void CPDE_PrinterStore::CollateOf(const QString& name, int& collate)
{
    PrinterEntry* entry = Find(name);
    if (entry && entry->devMode.isEmpty())
        LoadDevMode(*entry);
    const DevMode* dm = entry ? devModeOf(entry->devMode) : nullptr;
    // No printer, no device mode or no DM_COLLATE bit forces 0, whereas an odd value in dmCollate
    // leaves the caller's value: with collate 1 and dmCollate 5 it stays 1.
    if (!dm || !(dm->dmFields & qx::platform::DM_COLLATE)) {
        collate = 0;
        return;
    }
    if (dm->dmCollate == 1 || dm->dmCollate == 0)
        collate = dm->dmCollate;
}
