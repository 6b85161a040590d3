/*
 * Ties one print job to one PDF document, which AttachDocument borrows or LoadFile opens. Both
 * lead to finishAttach, which counts the pages, records their sizes and fills the page cache; the
 * getters then answer from those tables. m_document is a plain pointer that may aim into m_parser,
 * so code that closes the parser must drop that pointer too. Reset also forgets the provider, so
 * SetProvider has to come after it and before ChooseStampHandler.
 */
#include "print/printer_processer.h"

#include "host/pe_document.h"
#include "pdfcore/context.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "print/print_host.h"

using qx::pdfcore::Document;
using qx::pdfcore::Status;

namespace {

void showLoadMessage(const char* text)
{
    qx::print::ShowPrintMessage(QString::fromLatin1(text), qx::platform::MB_ICONEXCLAMATION);
}

constexpr const char* kUnsupportedSecurity =
    "This document is encrypted by an unsupported security handler. ";

}  // namespace

// The wrapper borrows m_doc and never frees it. Release deletes the wrapper itself, so it has to
// be created with new.
qx::pdfcore::Document* CReader_DocumentWrapper::GetPDFDocument()
{
    return m_doc ? m_doc->GetPDFDocument() : nullptr;
}

CPDE_PrinterProcesser::CPDE_PrinterProcesser()
{
    m_pageCache.reserve(17);
}

CPDE_PrinterProcesser::~CPDE_PrinterProcesser()
{
    // This runs before Reset because the call needs m_document, which Reset drops. A borrowed
    // document must therefore outlive this object, unless Reset was called earlier.
    if (m_document) {
        IReader_PrintProvider interfaceBody;
        interfaceBody.PrepareFormFields(m_document);
    }
    Reset();
}

// Closes only a document held in m_parser; a borrowed one is merely forgotten. m_fileListJob keeps
// its value.
void CPDE_PrinterProcesser::Reset()
{
    ClearPageCache();
    if (m_parser) {
        m_parser->close();
        m_parser.reset();
    }
    m_paperSizes.clear();
    m_paperSizesMade = false;
    m_pageWidths.clear();
    m_pageHeights.clear();
    m_document = nullptr;
    m_path.clear();
    m_pageCount = 0;
    m_stampHandler = nullptr;
    m_provider = nullptr;
}

int CPDE_PrinterProcesser::AttachDocument(Document* doc)
{
    m_document = doc;
    if (!doc)
        return 0;
    return finishAttach();
}

// Returns 1 once at least one page is counted. A closed document, an exception while counting and
// a count of zero are handled alike: message, no document, result 0.
int CPDE_PrinterProcesser::finishAttach()
{
    try {
        m_pageCount = m_document->isOpen() ? m_document->pageCount() : 0;
    } catch (const qx::pdfcore::PdfError&) {
        m_pageCount = 0;
    }
    if (m_pageCount < 1) {
        showLoadMessage(kUnsupportedSecurity);
        m_document = nullptr;
        m_pageCount = 0;
        return 0;
    }
    m_pageHeights.assign(std::size_t(m_pageCount), 0.f);
    m_pageWidths.assign(std::size_t(m_pageCount), 0.f);
    // -1 stands for a page without a chosen paper until SetPaperSize stores a code.
    m_paperSizes.assign(std::size_t(m_pageCount), -1);
    m_paperSizesMade = true;
    std::vector<qx::pdfcore::Object> pages;
    // If reading the page dictionaries throws, the list stays empty, the sizes stay 0 and the
    // attach still succeeds.
    try {
        pages = qx::pdfcore::pageDictionaries(*m_document);
    } catch (const qx::pdfcore::PdfError&) {}
    double unit = 1.0;
    for (int i = 0; i < m_pageCount; ++i) {
        const qx::pdfcore::Object page =
            std::size_t(i) < pages.size() ? pages[std::size_t(i)] : qx::pdfcore::Object();
        if (page.isNull())
            continue;  // keeps the unit of the page before
        // A missing UserUnit counts as 1, and so does zero or a negative one, which would
        // otherwise spoil the sizes.
        unit = page.get("UserUnit").toReal(1.0);
        if (unit <= 0)
            unit = 1.0;
        const qx::pdfcore::Rect box = qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop);
        const int rotation = qx::pdfcore::pageRotationOf(page);
        // A quarter turn swaps the sides, so the stored sizes are those of the page as seen. A 612
        // by 792 box with rotation 90 and unit 2 is stored as width 1584 and height 1224.
        const bool turned = rotation == 90 || rotation == 270;
        const double width = turned ? box.height() : box.width();
        const double height = turned ? box.width() : box.height();
        // A negative side marks a bad box through a negative width: with unit 2 the width becomes
        // -2. A negative height also sets the height to 0.
        if (height < 0) {
            m_pageHeights[std::size_t(i)] = 0;
            m_pageWidths[std::size_t(i)] = float(-1 * unit);
        } else {
            m_pageHeights[std::size_t(i)] = float(height * unit);
            m_pageWidths[std::size_t(i)] = width < 0 ? float(-1 * unit) : float(width * unit);
        }
    }
    // Needs m_pageCount to be final, since it makes one entry per page.
    ResetPageCache();
    IReader_PrintProvider interfaceBody;
    interfaceBody.CountFormFields(m_document);
    return 1;
}

// An empty path returns before anything changes. Otherwise the earlier document is closed first,
// so it is gone even if the new file fails to open.
int CPDE_PrinterProcesser::LoadFile(const QString& path, const QByteArray& password)
{
    if (path.isEmpty())
        return 0;
    if (m_parser) {
        m_parser->close();
        m_parser.reset();
    }
    m_document = nullptr;
    qx::pdfcore::OpenResult result = Document::open(path);
    bool passwordGiven = false;
    // Runs at most twice: a locked file gets one try with the password, which rewrites the status,
    // and the second pass either attaches the document or gives up.
    for (;;) {
        switch (result.status) {
        case Status::Ok:
            m_path = path;
            m_parser = result.document;
            // Points at the copy in m_parser, because the local result ends with this call.
            m_document = &*m_parser;
            return finishAttach();
        case Status::FileError:
            showLoadMessage("file error: not found or could not be opened.");
            return 0;
        case Status::Damaged:
            showLoadMessage("Format Error: Not a PDF or corrupted.");
            return 0;
        case Status::NeedsPassword:
        case Status::WrongPassword:
            if (passwordGiven || result.document.isNull()) {
                showLoadMessage("Invalid password. Enter password again.");
                // Whatever was opened stays in m_parser while m_document is null, so OwnsDocument
                // is true although GetDocument gives null. The next LoadFile or Reset closes it.
                m_parser = result.document;
                return 0;
            }
            passwordGiven = true;
            if (result.document.authenticate(QString::fromLocal8Bit(password)) !=
                qx::pdfcore::PasswordKind::None)
                result.status = Status::Ok;
            else
                result.status = Status::WrongPassword;
            break;
        case Status::UnsupportedSecurity:
            showLoadMessage(kUnsupportedSecurity);
            return 0;
        default:
            return 0;
        }
    }
}

// The result is 4, not 1, when the permission bit is set, so test it for non-zero. Without a
// document the answer is 1.
int CPDE_PrinterProcesser::CanPrint()
{
    if (!m_document)
        return 1;
    return int(m_document->permissionBits() & 4u);
}

float CPDE_PrinterProcesser::GetPageHeight(int page) const
{
    return page >= 0 && page < int(m_pageHeights.size()) ? m_pageHeights[std::size_t(page)] : 0.f;
}

float CPDE_PrinterProcesser::GetPageWidth(int page) const
{
    return page >= 0 && page < int(m_pageWidths.size()) ? m_pageWidths[std::size_t(page)] : 0.f;
}

// Gives 9 while no table exists, and -1 for an index outside the table or a page without a choice.
int CPDE_PrinterProcesser::GetPaperSize(int page) const
{
    if (!m_paperSizesMade)
        return 9;
    return page >= 0 && page < int(m_paperSizes.size()) ? m_paperSizes[std::size_t(page)] : -1;
}

void CPDE_PrinterProcesser::SetPaperSize(int page, int code)
{
    if (m_paperSizesMade && page >= 0 && page < int(m_paperSizes.size()))
        m_paperSizes[std::size_t(page)] = code;
}

// Read from the document on each call. GetPageWidth and GetPageHeight already include the turn, so
// their results must not be swapped again.
int CPDE_PrinterProcesser::GetPageRotation(int page)
{
    if (!m_document || IsDynamicXFA())
        return 0;
    try {
        return qx::pdfcore::pageRotation(*m_document, page);
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
}

// The entry still belongs to the cache: RemovePage, ClearPageCache and ResetPageCache delete it,
// and a kept pointer then dangles.
const PrintPageCacheEntry* CPDE_PrinterProcesser::GetPage(int page)
{
    PrintPageCacheEntry* entry = m_pageCache.value(page, nullptr);
    if (!entry || !m_document)
        return nullptr;
    if (!entry->FormPrepared) {
        if (!m_fileListJob) {
            IReader_PrintProvider interfaceBody;
            interfaceBody.CheckFormData(m_document, page);
        }
        // Set even when the check was skipped for a file list job or the page proves unreadable
        // below, so the form check runs at most once per entry.
        entry->FormPrepared = 1;
    }
    try {
        if (qx::pdfcore::pageDictionary(*m_document, page).isNull())
            return nullptr;
    } catch (const qx::pdfcore::PdfError&) {
        return nullptr;
    }
    // Page is an optional, so this asks whether an index is stored; a stored index 0 counts as
    // set.
    if (!entry->Page)
        entry->Page = page;
    if (!entry->Parsed)
        entry->Parsed = 1;
    return entry;
}

void CPDE_PrinterProcesser::ResetPageCache()
{
    ClearPageCache();
    // Reserves an odd number, 9 for 8 pages and 7 for 7. This affects capacity only, not the
    // number of entries.
    m_pageCache.reserve(m_pageCount % 2 == 0 ? m_pageCount + 1 : m_pageCount);
    for (int i = 0; i < m_pageCount; ++i)
        m_pageCache.insert(i, new PrintPageCacheEntry);
}

void CPDE_PrinterProcesser::ClearPageCache()
{
    // The hash holds raw pointers, so clearing it alone would leak the entries.
    qDeleteAll(m_pageCache);
    m_pageCache.clear();
}

// The other pages keep their indexes and m_pageCount stays. GetPage returns null for the removed
// page until ResetPageCache makes new entries.
int CPDE_PrinterProcesser::RemovePage(int page)
{
    PrintPageCacheEntry* entry = m_pageCache.take(page);
    if (!entry)
        return 0;
    delete entry;
    return 1;
}

// The first handler that accepts the document wins, so the provider's order decides. The handler
// is borrowed from the provider.
void CPDE_PrinterProcesser::ChooseStampHandler()
{
    m_stampHandler = nullptr;
    if (!m_provider)
        return;
    IReader_DocumentWrapper* wrapper = m_provider->CreateDocumentWrapper();
    qx::pdfcore::Document* doc = wrapper ? wrapper->GetPDFDocument() : m_document;
    for (int i = 0, n = m_provider->CountPrintEventHandlers(); i < n; ++i) {
        IReader_PrintEventHandler* handler = m_provider->GetPrintEventHandler(i);
        if (handler && handler->AcceptDocument(doc)) {
            m_stampHandler = handler;
            break;
        }
    }
    // Released only after the loop, since the document shown to the handlers came through the
    // wrapper.
    if (wrapper)
        wrapper->Release();
}
