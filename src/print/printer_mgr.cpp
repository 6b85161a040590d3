/*
 * Gathers the document, the printer store and the settings of one print request, then prints it
 * quietly or through the dialog. A factory creates the manager and one Build method attaches a
 * provider's document, a caller's document or lists of files; setters then fill the shared
 * settings record, and Print checks for a printer, permission and a document before handing that
 * record, the processor and the store to the quiet printer or the dialog. File lists need
 * SetFilePasswords before Print, since that is where their first file is opened. Changing the
 * document refreshes the page count and clears the provider, so code that has a provider sets it
 * afterwards.
 */
#include "print/printer_mgr.h"

#include "platform/prompts.h"
#include "print/print_dialog.h"
#include "print/print_host.h"
#include "print/quiet_printer.h"

#include <new>

using qx::print::PrintFileEntry;

CPDE_PrinterMgrImpl::CPDE_PrinterMgrImpl()
    : m_store(qx::print::PrintSettingsStore())
{}

CPDE_PrinterMgrImpl::~CPDE_PrinterMgrImpl()
{
    // The quiet printer and the dialog were bound to the settings, the processor and the store, so
    // they must go first. Left to the members' own order, the settings would be destroyed before
    // them.
    m_quietPrinter.reset();
    m_dialog.reset();
    if (m_wrapper)
        m_wrapper->Release();
    m_wrapper = nullptr;
    // The settings record still holds plain pointers to these entries, but its destructor does not
    // follow them.
    m_firstFiles.clear();
    m_secondFiles.clear();
}

// Call this after each change of document. It also clears the provider, so a caller that wants to
// keep one must assign it after this call, as BuildForProvider and SetDocument do.
void CPDE_PrinterMgrImpl::updatePageCount()
{
    m_settings.DocumentPageCount = m_processor.GetPageCount();
    m_settings.PreviewFirstEntry = 0;
    m_provider = nullptr;
}

void CPDE_PrinterMgrImpl::BuildForProvider(
    IReader_PrintProvider* provider, void* owner, const QString& path)
{
    m_fileListJob = 0;
    m_useOwnDocument = 0;
    m_processor.SetProvider(provider);
    // A given path is opened as a file with an empty password, and DocumentFromPath then makes
    // Print ask the processor for permission. With an empty path the provider's live document is
    // attached, and permission is the provider's to give. A null provider leads to an empty name
    // and a null document.
    if (!path.isEmpty()) {
        m_processor.SetPath(path);
        m_wrapper = provider ? provider->CreateDocumentWrapper() : nullptr;
        m_processor.LoadFile(path, QByteArray());
        m_settings.DocumentFromPath = 1;
    } else {
        m_processor.SetPath(provider ? provider->GetDocumentName() : QString());
        m_wrapper = provider ? provider->CreateDocumentWrapper() : nullptr;
        m_processor.AttachDocument(m_wrapper ? m_wrapper->GetPDFDocument() : nullptr);
        m_settings.DocumentFromPath = 0;
    }
    m_store.SetProvider(provider);
    updatePageCount();
    m_quietOwner = owner;
    // Must follow updatePageCount, which has just set it to null.
    m_provider = provider;
    m_autoConfirm = 0;
}

// The vector owns the entries, while the map lends them out by position: the third path has key 2
// in the map and index 2 in the vector. No file is opened here.
void CPDE_PrinterMgrImpl::makeEntries(const QStringList& paths, QHash<int, PrintFileEntry*>& map,
    std::vector<std::unique_ptr<PrintFileEntry>>& owned)
{
    const int count = int(paths.size());
    map.reserve(count % 2 == 0 ? count + 1 : count);
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_unique<PrintFileEntry>();
        entry->path = paths.at(i);
        // Both separators count, and the later one wins: "docs\old/a.pdf" gives "a.pdf". A path
        // with neither is its own name.
        const int slash =
            int(std::max(entry->path.lastIndexOf(u'/'), entry->path.lastIndexOf(u'\\')));
        entry->name = slash >= 0 ? entry->path.mid(slash + 1) : entry->path;
        entry->processor.SetFileListJob(1);
        // The plain pointer is taken before the entry moves into the vector; it stays valid
        // because the entry itself does not move.
        map.insert(i, entry.get());
        owned.push_back(std::move(entry));
    }
}

// Just records the two lists, so the page count is not known until SetFilePasswords opens a file.
void CPDE_PrinterMgrImpl::BuildForFiles(
    const QStringList& first, const QStringList& second, void* owner)
{
    m_fileListJob = 1;
    m_useOwnDocument = 0;
    m_quietOwner = owner;
    m_provider = nullptr;
    m_wrapper = nullptr;
    m_processor.SetFileListJob(1);
    makeEntries(first, m_settings.SelectedFiles, m_firstFiles);
    makeEntries(second, m_settings.AllFiles, m_secondFiles);
    m_autoConfirm = 0;
}

// The document stays the caller's: with no wrapper, the manager has nothing to release for it. No
// provider is set either, so permission comes from the processor.
void CPDE_PrinterMgrImpl::BuildForDocument(
    const QString& path, qx::pdfcore::Document* doc, void* owner)
{
    m_fileListJob = 0;
    m_useOwnDocument = 0;
    m_processor.SetPath(path);
    m_processor.AttachDocument(doc);
    updatePageCount();
    m_quietOwner = owner;
    m_wrapper = nullptr;
    m_autoConfirm = 0;
}

void CPDE_PrinterMgrImpl::SetFilePasswords(
    const QList<QByteArray>& first, const QList<QByteArray>& second)
{
    for (std::size_t i = 0; i < m_firstFiles.size(); ++i) {
        PrintFileEntry& entry = *m_firstFiles[i];
        // A password list shorter than the file list is fine: value() gives an empty password past
        // its end.
        entry.password = first.value(qsizetype(i));
        // Just the first file is opened now; the rest keep their password for later. The second
        // list has its first file opened only when the first list is empty.
        if (i == 0) {
            entry.processor.SetPath(entry.path);
            entry.processor.LoadFile(entry.path, entry.password);
        }
    }
    for (std::size_t i = 0; i < m_secondFiles.size(); ++i) {
        PrintFileEntry& entry = *m_secondFiles[i];
        entry.password = second.value(qsizetype(i));
        if (i == 0 && m_firstFiles.empty()) {
            entry.processor.SetPath(entry.path);
            entry.processor.LoadFile(entry.path, entry.password);
        }
    }
    // The lead file is also loaded into the manager's own processor, so DocumentPageCount and the
    // permission check in Print refer to that file and not to the whole list.
    const PrintFileEntry* lead = !m_firstFiles.empty() ? m_firstFiles.front().get()
        : !m_secondFiles.empty()                       ? m_secondFiles.front().get()
                                                       : nullptr;
    if (lead) {
        m_processor.SetPath(lead->path);
        m_processor.LoadFile(lead->path, lead->password);
    }
    m_settings.DocumentFromPath = 1;
    updatePageCount();
}

// Gives -1 when printing cannot start, 0 when the dialog is cancelled or its job reports 0, and 1
// when that job succeeds. A quiet job returns the quiet printer's own result.
int CPDE_PrinterMgrImpl::Print()
{
    if (!m_store.AnyPrinterInstalled()) {
        qx::print::ShowPrintMessage(
            QStringLiteral("Before you can perform print-related tasks such as page setup or "
                           "printing a document, you need to install a printer."),
            qx::platform::MB_ICONEXCLAMATION);
        return -1;
    }
    int permitted = 0;
    // A document the manager holds itself is judged by the processor. Clearing the provider here
    // also means that the quiet printer or dialog below is bound without one, and it stays cleared
    // for later calls.
    if (m_useOwnDocument || m_settings.DocumentFromPath) {
        m_provider = nullptr;
        permitted = m_processor.CanPrint();
    } else {
        permitted = m_provider ? m_provider->CanPrint() : m_processor.CanPrint();
    }
    if (!permitted) {
        qx::print::ShowPrintMessage(QStringLiteral("Sorry, printing this document is not allowed."),
            qx::platform::MB_ICONEXCLAMATION);
        return -1;
    }
    if (!m_processor.GetDocument())
        return -1;
    m_processor.ResetPageCache();
    // A non-null owner is the switch for printing without the dialog; the pointer is tested here,
    // not used.
    if (m_quietOwner) {
        if (!m_quietPrinter)
            m_quietPrinter = std::make_unique<CPDE_QuietPrinter>();
        m_settings.FileListJob = m_fileListJob;
        // The quiet printer is kept between calls, so it is bound afresh each time to pick up the
        // present provider.
        m_quietPrinter->Bind(m_settings, &m_processor, &m_store, m_provider);
        return m_quietPrinter->Print();
    }
    m_settings.FileListJob = m_fileListJob;
    // The parent window is chosen when the dialog is first made; a provider set later reaches the
    // dialog through Bind but does not change its parent.
    if (!m_dialog)
        m_dialog =
            std::make_unique<CPDE_PrinterDlg>(m_provider ? m_provider->GetParentWindow() : nullptr);
    m_dialog->Bind(m_settings, &m_processor, &m_store, m_provider);
    if (m_dialog->DoModal() != QDialog::Accepted)
        return 0;
    return m_dialog->JobResult() ? 1 : 0;
}

// Keeps most of the settings, but through updatePageCount it drops the provider, so a later Print
// relies on the processor unless SetProvider is called again.
void CPDE_PrinterMgrImpl::ResetJob()
{
    m_processor.Reset();
    m_store.ResetSelection();
    updatePageCount();
}

// Takes the first name that is not empty: the printer chosen for this job, then the provider's,
// then the store's default.
QString CPDE_PrinterMgrImpl::GetPrinterName()
{
    QString name = m_store.CurrentPrinterName();
    if (name.isEmpty() && m_provider)
        name = m_provider->GetAppPrinterName();
    if (name.isEmpty())
        name = m_store.DefaultPrinterName();
    return name;
}

// Kinds 0 and 4 take the whole document, 3 takes from..to, and 1 and 2 take the provider's current
// page. Any other kind is ignored.
void CPDE_PrinterMgrImpl::SetPageRange(int kind, int from, int to)
{
    if (kind > 4 || kind < 0)
        return;
    if (kind == 0 || kind == 4) {
        m_settings.RangeType = kind;
        for (int p = 0; p < m_settings.DocumentPageCount; ++p)
            m_settings.AddPageEntry(p)->OnPreviewSheet = 1;
    } else if (kind == 3) {
        m_settings.RangeType = 3;
        // The bounds count from 1 and include both ends: 2 to 4 adds page indexes 1, 2 and 3. If
        // from is greater than to, nothing is added.
        for (int n = from; n <= to; ++n)
            m_settings.AddPageEntry(n - 1)->OnPreviewSheet = 0;
    } else {
        // Without a provider there is no current page to ask for, so the call leaves the range
        // type and preview position unchanged.
        if (!m_provider)
            return;
        m_settings.RangeType = kind;
        m_settings.AddPageEntry(m_provider->GetCurrentPage())->OnPreviewSheet = 1;
    }
    m_settings.PreviewSheet = 0;
    m_settings.PreviewFirstEntry = 0;
}

void CPDE_PrinterMgrImpl::GetPageRange(int& kind, int& from, int& to)
{
    kind = m_settings.RangeType;
    const auto& entries = m_settings.PageEntries;
    if (entries.empty()) {
        from = 0;
        to = 0;
        return;
    }
    switch (kind) {
    case 0:
    case 4:
        // Page numbers go out counted from 1: entries with indexes 0 to 9 report 1 and 10.
        from = entries.front()->PageIndex + 1;
        to = entries.back()->PageIndex + 1;
        break;
    case 1:
    case 2:
        from = entries.front()->PageIndex + 1;
        to = from + 1;
        break;
    case 3:
        from = 0;
        to = 0;
        break;
    default:
        break;
    }
}

// Another subset means other sheets, so the preview goes back to its start; SetReversePages does
// the same.
void CPDE_PrinterMgrImpl::SetPageSubset(int subset)
{
    m_settings.PageSubset = subset;
    m_settings.PreviewSheet = 0;
    m_settings.PreviewFirstEntry = 0;
}

void CPDE_PrinterMgrImpl::SetScaling(int zoomMode, float scale)
{
    m_settings.SetZoomMode(zoomMode);
    m_settings.LayoutScale = scale;
}

void CPDE_PrinterMgrImpl::GetScaling(int& zoomMode, float& scale)
{
    // Reports the effective mode, not the one passed in: after SetScaling(3, 1.0) this gives 1.
    zoomMode = m_settings.EffectiveZoomMode;
    scale = float(m_settings.LayoutScale);
}

void CPDE_PrinterMgrImpl::SetRotateCommand(int command)
{
    m_settings.RotateCommand = command;
    // Turns add up over calls, while RotateCommand keeps just the latest command: command 1 twice
    // gives 2 quarter turns.
    m_settings.QuarterTurns =
        qx::print::PrintSettings::NextQuarterTurns(m_settings.QuarterTurns, command);
}

void CPDE_PrinterMgrImpl::SetPagesPerSheet(int mode, int across, int down)
{
    m_settings.PagesPerSheetMode = mode;
    m_settings.HorzFacingCount = across;
    m_settings.VertFacingCount = down;
}

void CPDE_PrinterMgrImpl::GetPagesPerSheet(int& across, int& down)
{
    across = m_settings.HorzFacingCount;
    down = m_settings.VertFacingCount;
}

void CPDE_PrinterMgrImpl::SetCopies(int copies)
{
    // Records that the caller chose a number, which tells an explicit 1 from the default 1.
    m_settings.CopiesGiven = 1;
    m_settings.Copies = copies;
}

void CPDE_PrinterMgrImpl::SetReversePages(int value)
{
    m_settings.ReversePages = value;
    m_settings.PreviewSheet = 0;
    m_settings.PreviewFirstEntry = 0;
}

void CPDE_PrinterMgrImpl::SetCollate(int value)
{
    m_settings.CollateGiven = 1;
    m_settings.Collate = value;
}

void CPDE_PrinterMgrImpl::SetProvider(IReader_PrintProvider* provider, int useOwnDocument)
{
    // Stores the two values and attaches no document; SetDocument does that. A nonzero
    // useOwnDocument makes Print drop the provider again.
    m_provider = provider;
    m_useOwnDocument = useOwnDocument;
}

// The numbers are used directly as page indexes, counted from 0. An empty list changes the range
// type but keeps the present entries; otherwise the list is replaced, in the given order and with
// duplicates kept.
void CPDE_PrinterMgrImpl::SetPageList(const std::vector<int>& pages)
{
    m_settings.RangeType = 3;
    if (pages.empty())
        return;
    m_settings.ClearPageEntries();
    for (int page : pages) {
        qx::print::PrintPageEntry* entry = m_settings.AddPageEntry(page);
        entry->OnPreviewSheet = 1;
        entry->Included = 1;
    }
}

// Appends to the caller's vector without clearing it, counted from 1, so page index 4 comes out as
// 5. Entries not marked Included are skipped.
void CPDE_PrinterMgrImpl::GetPageList(std::vector<int>& pages)
{
    for (const auto& entry : m_settings.PageEntries)
        if (entry->Included)
            pages.push_back(entry->PageIndex + 1);
}

void CPDE_PrinterMgrImpl::GetPrinterNames(QStringList& names)
{
    // The store is refreshed before its names are collected; empty names are dropped and the rest
    // are appended to the caller's list.
    m_store.Refresh();
    QStringList all;
    m_store.CollectNames(all);
    for (const QString& name : all)
        if (!name.isEmpty())
            names.append(name);
}

// A given document wins over a provider, and a provider wins over the path, which is opened with
// an empty password. If that load fails, the page count and provider stay as they were.
void CPDE_PrinterMgrImpl::SetDocument(
    const QString& path, qx::pdfcore::Document* doc, IReader_PrintProvider* provider)
{
    if (doc) {
        m_processor.SetPath(path);
        m_processor.AttachDocument(doc);
        updatePageCount();
    } else if (provider) {
        m_processor.SetPath(provider->GetDocumentName());
        // The manager holds one wrapper at a time, so the old one is released before its pointer
        // is overwritten.
        if (m_wrapper)
            m_wrapper->Release();
        m_wrapper = provider->CreateDocumentWrapper();
        m_processor.AttachDocument(m_wrapper ? m_wrapper->GetPDFDocument() : nullptr);
        m_store.SetProvider(provider);
        updatePageCount();
        m_provider = provider;
    } else if (m_processor.LoadFile(path, QByteArray())) {
        updatePageCount();
    }
}

void CPDE_PrinterMgrImpl::AddPrinterDevMode(const QString& name, const QByteArray& devMode)
{
    m_store.AddSuppliedDevMode(name, devMode);
}

IReader_PrintMgr* CreatePrinterMgr(
    IReader_PrintProvider* provider, void* owner, const QString& path)
{
    // If the object cannot be allocated the result is null, so callers must test it; the other two
    // factories behave the same.
    auto* mgr = new (std::nothrow) CPDE_PrinterMgrImpl;
    if (mgr)
        mgr->BuildForProvider(provider, owner, path);
    return mgr;
}

IReader_PrintMgr* CreatePrinterMgrEx(
    const QStringList& first, const QStringList& second, void* owner)
{
    auto* mgr = new (std::nothrow) CPDE_PrinterMgrImpl;
    if (mgr)
        mgr->BuildForFiles(first, second, owner);
    return mgr;
}

IReader_PrintMgr* CreatePrinterMgrForDocument(
    const QString& path, qx::pdfcore::Document* doc, void* owner)
{
    auto* mgr = new (std::nothrow) CPDE_PrinterMgrImpl;
    if (mgr)
        mgr->BuildForDocument(path, doc, owner);
    return mgr;
}
