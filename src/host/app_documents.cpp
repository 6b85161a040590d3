// CPE_AppImpl: the list of open documents, opening, activating and closing documents for the
// modules, and the owner file-type handlers.
#include "host/app_impl.h"

#include "host/owner_file_type.h"
#include "host/owner_save_filters.h"
#include "host/pe_document.h"
#include "pdfcore/object.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// ---- Document list ----

void CPE_AppImpl::AddOpenDocument(IPDE_PEDocument* doc)
{
    m_documents.push_back(doc);
}

void CPE_AppImpl::RemoveDocument(IPDE_PEDocument* doc)
{
    if (doc)
        ReleaseFontMap(doc->GetPDFDocument());
    auto it = std::find(m_documents.begin(), m_documents.end(), doc);
    if (it != m_documents.end())
        m_documents.erase(it);
    if (m_activeDocument == doc)
        m_activeDocument = nullptr;
}

IPDE_PEDocument* CPE_AppImpl::GetDocument(int index)
{
    return index >= 0 && index < CountDocuments() ? m_documents[static_cast<size_t>(index)]
                                                  : nullptr;
}

BOOL CPE_AppImpl::IsDocumentOpen(IPDE_PEDocument* doc)
{
    return doc && std::find(m_documents.begin(), m_documents.end(), doc) != m_documents.end();
}

IPDE_PEDocument* CPE_AppImpl::GetDocumentByPDFDoc(qx::pdfcore::Document* doc)
{
    if (!doc)
        return nullptr;
    for (IPDE_PEDocument* d : m_documents)
        if (d->GetPDFDocument() == doc)
            return d;
    return nullptr;
}

BOOL CPE_AppImpl::IsPageViewValid(IPDE_PageView* pv)
{
    if (!pv)
        return 0;
    return std::any_of(m_documents.begin(), m_documents.end(),
        [pv](IPDE_PEDocument* d) { return d->IsValidPageView(pv) != 0; });
}

BOOL CPE_AppImpl::ActivateDocument(IPDE_PEDocument* doc)
{
    if (!doc)
        return 0;
    m_activeDocument = doc;
    if (!IsDocumentOpen(doc))
        return 0;
    return m_openServices.activateFrame && m_openServices.activateFrame(doc) ? 1 : 0;
}

IPDE_PEDocument* CPE_AppImpl::GetDocumentFromFrameWnd(PDE_HWND window)
{
    if (window && window == m_mainWindow)
        return m_activeDocument;
    return nullptr;
}

BOOL CPE_AppImpl::IsPortfolio(qx::pdfcore::Document* doc)
{
    if (!doc || doc->isNull())
        return 0;
    if (m_openServices.isPortfolio)
        return m_openServices.isPortfolio(doc) ? 1 : 0;
    try {
        return qx::pdfcore::catalog(*doc).get("Collection").isNull() ? 0 : 1;
    } catch (const qx::pdfcore::PdfError&) {
        return 0;  // a locked or closed document
    }
}

// ---- Opening and closing ----

IPDE_PEDocument* CPE_AppImpl::OpenDocumentFile(QString path, BOOL separateProcess,
    std::intptr_t valueA, QString password, std::intptr_t valueB)
{
    (void)separateProcess;  // the program never runs as an OLE server here
    if (!password.isEmpty())
        m_pendingOpenPassword = password;
    if (!path.isEmpty() && QFileInfo(path).isRelative())
        path = QDir::current().absoluteFilePath(path);
    IPDE_PEDocument* doc =
        m_openServices.openDocument ? m_openServices.openDocument(path, valueA, valueB) : nullptr;
    return IsDocumentOpen(doc) ? doc : nullptr;
}

IPDE_PEDocument* CPE_AppImpl::OpenDocumentAs(QString path, QString title)
{
    if (path.isEmpty() || !m_openServices.openDocumentAs)
        return nullptr;
    IPDE_PEDocument* doc = m_openServices.openDocumentAs(path, title);
    return IsDocumentOpen(doc) ? doc : nullptr;
}

IPDE_PEDocument* CPE_AppImpl::OpenDocumentFromPDFDoc(qx::pdfcore::Document* pdf, QString title)
{
    if (!pdf || !m_openServices.openFromPDFDoc)
        return nullptr;
    IPDE_PEDocument* doc = m_openServices.openFromPDFDoc(pdf, title);
    return IsDocumentOpen(doc) ? doc : nullptr;
}

IPDE_PEDocument* CPE_AppImpl::OpenDocumentFromStream(QIODevice* file, int option)
{
    if (IsInPlaceActive() || !m_openServices.openFromStream)
        return nullptr;
    IPDE_PEDocument* doc = m_openServices.openFromStream(file, option);
    return IsDocumentOpen(doc) ? doc : nullptr;
}

BOOL CPE_AppImpl::CloseDocument(
    IPDE_PEDocument* doc, std::uint64_t wparam, BOOL post, std::int64_t lparam)
{
    if (!IsDocumentOpen(doc) || !m_openServices.closeDocument)
        return 0;
    return m_openServices.closeDocument(doc, wparam, post, lparam);
}

// ---- Owner file types ----

BOOL CPE_AppImpl::RegisterOwnerFileTypeHandler(IOwnerFileTypeHandler* h)
{
    if (!h)
        return 0;
    OwnerFileTypes entry {h, {}};
    const int count = h->CountFilters();
    for (int i = 0; i < count; ++i) {
        QByteArray filter;
        h->GetFilter(filter, i);
        const bool claimed = std::any_of(
            m_ownerFileTypes.begin(), m_ownerFileTypes.end(), [&](const OwnerFileTypes& o) {
                return std::find(o.filters.begin(), o.filters.end(), filter) != o.filters.end();
            });
        if (claimed)
            continue;
        entry.filters.push_back(filter);
        QString extension;
        h->GetFilterExtension(extension, filter);
        // Shell registration of file types is left to the desktop's own MIME database.
        (void)h->WantsShellRegistration(extension);
    }
    m_ownerFileTypes.push_back(std::move(entry));
    qx::host::SetOwnerSaveFiltersSource([this] {
        QString filters;
        for (const OwnerFileTypes& o : m_ownerFileTypes)
            for (const QByteArray& f : o.filters)
                if (o.handler->CanSaveDocument(f, m_activeDocument))
                    filters += QString::fromUtf8(f) + u'|';
        return filters;
    });
    return 1;
}

BOOL CPE_AppImpl::UpdateOwnerFileTypes(IOwnerFileTypeHandler* h)
{
    if (!h)
        return 0;
    std::vector<QByteArray> filters;
    const int count = h->CountFilters();
    for (int i = 0; i < count; ++i) {
        QByteArray filter;
        h->GetFilter(filter, i);
        filters.push_back(filter);
    }
    for (OwnerFileTypes& o : m_ownerFileTypes)
        if (o.handler == h)
            o.filters = std::move(filters);
    return 1;
}

int CPE_AppImpl::CountOwnerFilters(IOwnerFileTypeHandler* h) const
{
    for (const OwnerFileTypes& o : m_ownerFileTypes)
        if (o.handler == h)
            return static_cast<int>(o.filters.size());
    return 0;
}

namespace {
std::function<QString()>& ownerSaveFiltersSource()
{
    static std::function<QString()> source;
    return source;
}
}  // namespace

QString qx::host::OwnerSaveFilters()
{
    return ownerSaveFiltersSource() ? ownerSaveFiltersSource()() : QString();
}

void qx::host::SetOwnerSaveFiltersSource(std::function<QString()> source)
{
    ownerSaveFiltersSource() = std::move(source);
}

void CPE_AppImpl::ReleaseOwnerFileTypes()
{
    qx::host::SetOwnerSaveFiltersSource({});
    for (OwnerFileTypes& o : m_ownerFileTypes)
        delete o.handler;
    m_ownerFileTypes.clear();
}

const CPE_AppImpl::OwnerFileTypes* CPE_AppImpl::findOwner(const QString& path, QByteArray* filter,
    const std::function<bool(IOwnerFileTypeHandler*, const QByteArray&)>& accept)
{
    const QString extension = QFileInfo(path).suffix();
    for (const OwnerFileTypes& o : m_ownerFileTypes) {
        for (const QByteArray& f : o.filters) {
            QString filterExtension;
            o.handler->GetFilterExtension(filterExtension, f);
            if (filterExtension.startsWith(QLatin1Char('.')))
                filterExtension.remove(0, 1);
            if (filterExtension.compare(extension, Qt::CaseInsensitive) != 0)
                continue;
            if (accept && !accept(o.handler, f))
                continue;
            *filter = f;
            return &o;
        }
    }
    return nullptr;
}

BOOL CPE_AppImpl::IsOwnedFileType(QString path)
{
    QByteArray filter;
    return findOwner(path, &filter, [&path](IOwnerFileTypeHandler* h, const QByteArray& f) {
        return h->CanOpenFile(f, path) != 0;
    }) != nullptr;
}

int CPE_AppImpl::OpenOwnedFile(QString path)
{
    QByteArray filter;
    const OwnerFileTypes* owner =
        findOwner(path, &filter, [&path](IOwnerFileTypeHandler* h, const QByteArray& f) {
            return h->CanOpenFile(f, path) != 0;
        });
    return owner ? owner->handler->OpenFile(filter, path) : 0;
}

BOOL CPE_AppImpl::QueryOwnedOpenFlag(QString path)
{
    QByteArray filter;
    const OwnerFileTypes* owner = findOwner(path, &filter, nullptr);
    return owner ? owner->handler->QueryOpenFlag() : 1;
}

int CPE_AppImpl::SendOwnedFileByMail(QString path)
{
    QByteArray filter;
    const OwnerFileTypes* owner = findOwner(path, &filter,
        [](IOwnerFileTypeHandler* h, const QByteArray& f) { return h->CanSendByMail(f) != 0; });
    return owner ? owner->handler->SendByMail(filter, path) : 0;
}

const CPE_AppImpl::OwnerFileTypes* CPE_AppImpl::ownerOfFilterIndex(
    int filterIndex, QByteArray* filter)
{
    int number = 2;  // 1 is the dialog's own PDF entry
    for (const OwnerFileTypes& o : m_ownerFileTypes) {
        for (const QByteArray& f : o.filters) {
            // Only the filters offered for the active document are numbered.
            if (!o.handler->CanSaveDocument(f, m_activeDocument))
                continue;
            if (number++ == filterIndex) {
                *filter = f;
                return &o;
            }
        }
    }
    return nullptr;
}

int CPE_AppImpl::SaveWithFormatHandler(int filterIndex, QString path)
{
    QByteArray filter;
    const OwnerFileTypes* owner = ownerOfFilterIndex(filterIndex, &filter);
    if (!owner || !owner->handler->CanSaveDocument(filter, m_activeDocument))
        return 0;
    return owner->handler->SaveDocument(filter, path);
}

BOOL CPE_AppImpl::HasSaveFormatOptions(int filterIndex)
{
    QByteArray filter;
    const OwnerFileTypes* owner = ownerOfFilterIndex(filterIndex, &filter);
    return owner ? owner->handler->HasSaveOptions(filter) : 0;
}

int CPE_AppImpl::ShowSaveFormatOptions(int filterIndex, PDE_HWND parent)
{
    QByteArray filter;
    const OwnerFileTypes* owner = ownerOfFilterIndex(filterIndex, &filter);
    return owner ? owner->handler->ShowSaveOptions(filter, parent) : 0;
}

// ---- Font maps ----

namespace {
qx::host::FontMapFactory g_fontMapFactory;
}  // namespace

void qx::host::SetFontMapFactory(FontMapFactory factory)
{
    g_fontMapFactory = std::move(factory);
}

const qx::host::FontMapFactory& qx::host::GetFontMapFactory()
{
    return g_fontMapFactory;
}

CPWL_FontMap* CPE_AppImpl::GetFontMap(void* key)
{
    if (!key)
        return nullptr;
    for (const auto& [k, map] : m_fontMaps)
        if (k == key)
            return map;
    const qx::host::FontMapFactory& factory = g_fontMapFactory;
    if (!factory.create)
        return nullptr;
    CPWL_FontMap* map = factory.create(this, static_cast<qx::pdfcore::Document*>(key));
    if (!map)
        return nullptr;
    if (factory.initialize)
        factory.initialize(map);
    m_fontMaps.emplace_back(key, map);
    return map;
}

void CPE_AppImpl::ReleaseFontMap(void* key)
{
    for (auto it = m_fontMaps.begin(); it != m_fontMaps.end(); ++it) {
        if (it->first != key)
            continue;
        CPWL_FontMap* map = it->second;
        m_fontMaps.erase(it);
        if (g_fontMapFactory.destroy)
            g_fontMapFactory.destroy(map);
        return;
    }
}
