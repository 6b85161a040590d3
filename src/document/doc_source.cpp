/*
 * Gets one parsed PDF into memory, by building a blank document, adopting a parsed one or loading
 * a path, memory block or handler, and afterwards answers for its pages and catalog. A load makes
 * the facade first, then a provider that parses the bytes, then copies the provider's handle into
 * m_document, which the page and catalog queries use once m_hasDocument is set. View preferences,
 * scripts and the open action are separate later calls that look the catalog up again and return
 * at once when no document is held. The destructor takes this apart in a fixed order, from the
 * facade down to the temporary files.
 */
#include "document/doc_source.h"

#include "document/action_handler.h"
#include "document/content_provider.h"
#include "document/document_impl.h"
#include "document/file_lock.h"
#include "host/app.h"
#include "host/host_services.h"
#include "pdfcore/boundary.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "platform/files/native_names.h"
#include "platform/paths.h"
#include "platform/prompts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

// Holds a callback rather than a list, so each query sees the values as they are at that moment.
// It stays empty until SetCommandLineValues() fills it.
std::function<QStringList()>& commandLineValues()
{
    static std::function<QStringList()> values;
    return values;
}

// There is one slot for the whole process: a second request replaces the first, and a load of a
// different path leaves the slot as it is.
QString& pendingNoLockPath()
{
    static QString path;
    return path;
}

// The clock is read once, so the fields belong to the same second. They are zero-padded to a fixed
// 16 characters, without a time zone: hour 7 is written as 07.
QByteArray localPdfDate()
{
    const QDateTime t = QDateTime::currentDateTime();
    return QString::asprintf("D:%04d%02d%02d%02d%02d%02d", t.date().year(), t.date().month(),
        t.date().day(), t.time().hour(), t.time().minute(), t.time().second())
        .toLatin1();
}

// Copies `from` over the file `to` (which exists).
bool copyOver(const QString& from, const QString& to)
{
    // The destination comes first in this call, the reverse of this function's own parameters.
    return qx::platform::replaceFileAtomically(to, from);
}

}  // namespace

// ---- CPE_DocRoot ----

CPE_DocRoot::CPE_DocRoot() = default;

IPDE_App* CPE_DocRoot::GetApp() const
{
    return qx::host::ProcessApp();
}

CPE_DocRoot::~CPE_DocRoot()
{
    // The closed event and the document list both need the facade's pointer, so they are served
    // before it is freed; an entry left in the list would dangle.
    if (m_facade) {
        if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
            events->FireDocumentClosed(m_facade.get());
        if (IPE_HostDocuments* docList = qx::host::HostDocuments(GetApp()))
            docList->RemoveDocument(m_facade.get());
        m_facade.reset();
    }
    m_memoryBlock.clear();
    m_provider.reset();
    // The lock lets go of the file before the file is removed. In no-lock mode LoadDocument() has
    // put the path of the private copy into m_path.
    if (m_fileLock) {
        m_fileLock.reset();
        if (m_noLock)
            qx::platform::removePath(m_path);
    }
    // m_ownsDocument is set for a blank document and for one adopted by
    // CPE_DocSource::AttachDocument(). LoadDocument() does not set it, so a handle copied from the
    // provider is not closed through this branch.
    if (m_ownsDocument && !m_document.isNull())
        m_document.close();
    if (m_tempSource)
        qx::platform::removePath(m_tempSourcePath);
}

// Repeated calls give the same facade until m_facade is reset. The downcast is unchecked, so this
// may only run on an object that really is a CPE_DocSource.
CPE_DocumentImpl* CPE_DocRoot::CreateFacade()
{
    if (!m_facade)
        m_facade = std::make_unique<CPE_DocumentImpl>(static_cast<CPE_DocSource*>(this));
    return m_facade.get();
}

// This base form only keeps the handle: it makes no provider and takes no ownership, and it
// answers 1 even for a null document. CPE_DocSource overrides it with a stricter one.
int CPE_DocRoot::AttachDocument(const Document& doc)
{
    m_document = doc;
    m_hasDocument = !doc.isNull();
    return 1;
}

// Fills the information dictionary, looks for a free title, adds one page and hands the result to
// the provider. Neither a facade nor the derived class's page count is set here, so a caller that
// needs them must see to both.
int CPE_DocRoot::NewDocument(float left, float right, float bottom, float top)
{
    Document doc = Document::createBlank();
    m_document = doc;
    m_hasDocument = true;
    m_ownsDocument = 1;

    qx::pdfcore::infoDictionary(doc, true).set(
        "Producer", Object::string("QuorixPDF - QuorixSoft."));
    qx::pdfcore::setInfoText(doc, "Author", qEnvironmentVariable("USER"));
    const QString base = qx::document::ProgramText(qx::document::kTextUntitled);
    QString title = base;
    if (IPDE_App* app = GetApp()) {
        // Tries the bare name, then the name with 1, 2 and so on, until no open document has it as
        // its path, ignoring case. With the bare name and name1 both open, the third round finds
        // name2 free.
        for (int n = 1;; ++n) {
            bool taken = false;
            for (int i = 0; i < app->CountDocuments() && !taken; ++i) {
                IPDE_PEDocument* open = app->GetDocument(i);
                taken = open && open->GetFilePath(1, 1).compare(title, Qt::CaseInsensitive) == 0;
            }
            if (!taken)
                break;
            // QString::asprintf() reads %s as UTF-8, hence the conversion; a translated base name
            // keeps its characters.
            title = QString::asprintf("%s%d", base.toUtf8().constData(), n);
        }
    }
    qx::pdfcore::setInfoText(doc, "Title", title);
    const QByteArray date = localPdfDate();
    Object info = qx::pdfcore::infoDictionary(doc, true);
    info.set("CreationDate", Object::string(date));
    info.set("ModDate", Object::string(date));
    qx::pdfcore::catalog(doc).set("Type", Object::name("Catalog"));

    // 612 by 792 points is 8.5 by 11 inches at 72 points an inch. The caller's rectangle replaces
    // it only when both sides are positive, so 0, 0, 0, 0 gives the default page. The box is
    // ordered left, bottom, right, top, unlike the parameters.
    qx::pdfcore::Rect box {0, 0, 612, 792};
    if (left < right && bottom < top)
        box = {left, bottom, right, top};
    qx::pdfcore::insertBlankPage(doc, 0, box);
    Object page = qx::pdfcore::pageDictionary(doc, 0);
    // Each key gets an array of its own, so that changing one box in place later does not change
    // the other.
    for (const char* key : {"MediaBox", "CropBox"}) {
        Object array = Object::newArray(doc);
        for (float v : {box.x0, box.y0, box.x1, box.y1})
            array.append(Object::real(v));
        page.set(key, array);
    }
    page.set("Resources", Object::newDictionary(doc));
    if (!m_provider)
        m_provider = std::make_unique<IReader_ContentProviderEx>();
    m_provider->SetDocument(doc);
    return 1;
}

float CPE_DocRoot::GetPageWidth(int pageIndex)
{
    return pageSize(pageIndex).first;
}

float CPE_DocRoot::GetPageHeight(int pageIndex)
{
    return pageSize(pageIndex).second;
}

// A content handler is asked first, and its answer is final when it reports success. If there is
// no handler or it declines, the size is computed from the core document.
std::pair<float, float> CPE_DocRoot::pageSize(int pageIndex)
{
    if (m_contentHandler) {
        float w = 0, h = 0;
        if (m_contentHandler->GetPageSize(m_facade.get(), pageIndex, &w, &h))
            return {w, h};
    }
    if (!m_hasDocument)
        return {0.0f, 0.0f};
    // 0 for a page the core cannot read.
    return qx::pdfcore::coreCall(std::pair<float, float> {0.0f, 0.0f}, [&] {
        if (pageIndex < 0 || pageIndex >= m_document.pageCount())
            return std::pair<float, float> {0.0f, 0.0f};
        const qx::pdfcore::Rect box =
            qx::pdfcore::pageBox(m_document, pageIndex, qx::pdfcore::PageBox::Crop);
        const int rotation = qx::pdfcore::pageRotation(m_document, pageIndex);
        // A crop box 200 wide and 300 high, with rotation 90 and UserUnit 2, comes out as 600 by
        // 400: the sides are swapped first and scaled last. A negative side is raised to 0, and a
        // missing or non-numeric UserUnit counts as 1.
        const bool sideways = rotation == 90 || rotation == 270;
        const float w = std::max(0.0f, sideways ? box.height() : box.width());
        const float h = std::max(0.0f, sideways ? box.width() : box.height());
        const Object unit = qx::pdfcore::inheritedPageAttribute(
            qx::pdfcore::pageDictionary(m_document, pageIndex), "UserUnit");
        const float scale = static_cast<float>(unit.isNumber() ? unit.toReal() : 1.0);
        return std::pair<float, float> {w * scale, h * scale};
    });
}

int CPE_DocRoot::CanPrint()
{
    return m_provider && m_provider->CheckPermission(4) ? 1 : 0;
}

int CPE_DocRoot::IsEncrypted()
{
    return m_hasDocument && m_document.isEncrypted() ? 1 : 0;
}

int CPE_DocRoot::IsPortfolio()
{
    if (!m_hasDocument)
        return 0;
    IPDE_App* app = GetApp();
    return app && app->IsPortfolio(&m_document) ? 1 : 0;
}

int CPE_DocRoot::RunDocumentAction(int trigger)
{
    static const char* const kTriggers[] = {"WC", "WS", "DS", "WP", "DP"};
    // The range check keeps trigger - 16 inside the five names: 16 reads index 0 and 20 reads
    // index 4. A new trigger has to extend both the table and this test.
    if (!m_hasDocument || trigger < 16 || trigger > 20)
        return 0;
    const Object aa = qx::pdfcore::catalog(m_document).get("AA");
    if (!aa.isDictionary())
        return 0;
    const Object action = aa.get(kTriggers[trigger - 16]);
    IPDE_App* app = GetApp();
    CPDE_ActionHandler* handler = app ? app->GetActionHandler() : nullptr;
    if (!action.isDictionary() || !handler)
        return 0;
    return handler->DoDocumentAction(
        action, QString(), m_facade.get(), m_facade ? m_facade->GetCurrentDocView() : nullptr);
}

// ---- CPE_DocSource ----

CPE_DocSource::CPE_DocSource() = default;
CPE_DocSource::~CPE_DocSource() = default;

void CPE_DocSource::SetCommandLineValues(std::function<QStringList()> values)
{
    commandLineValues() = std::move(values);
}

void CPE_DocSource::SetPendingNoLockPath(const QString& path)
{
    pendingNoLockPath() = path;
}

// The scan goes on only past well-formed nolock pairs. "nolock=0" followed by "nolock=1" gives 1,
// but "x=1" followed by "nolock=1" gives 0, and so does meeting a value with no "=", or with
// nothing before or after it.
int CPE_DocSource::NoLockRequestedIn(const QStringList& values)
{
    for (const QString& value : values) {
        const qsizetype eq = value.indexOf(QLatin1Char('='));
        if (eq <= 0 || eq == value.size() - 1)
            return 0;
        const QString key = value.left(eq);
        if (key.compare(QLatin1String("nolock"), Qt::CaseInsensitive) != 0)
            return 0;
        if (value.mid(eq + 1).compare(QLatin1String("1"), Qt::CaseInsensitive) == 0)
            return 1;
    }
    return 0;
}

int CPE_DocSource::IsNoLockRequested()
{
    // Calling an empty std::function throws, so a program that never installed the callback is
    // answered here.
    if (!commandLineValues())
        return 0;
    return NoLockRequestedIn(commandLineValues()());
}

// Records type 1 when the catalog's NeedsRendering is true and type 2 otherwise. Without an XFA
// entry the answer is 0 and m_xfaType keeps its earlier value.
int CPE_DocSource::DetectXFA()
{
    const Document* doc = m_provider ? m_provider->GetDocument() : nullptr;
    if (!doc)
        return 0;
    const Object root = qx::pdfcore::catalog(*doc);
    const Object form = root.get("AcroForm");
    if (!form.isDictionary() || !form.contains("XFA"))
        return 0;
    m_xfaType = root.get("NeedsRendering").toBool(false) ? 1 : 2;
    return 1;
}

// Ownership is taken before the pages are counted, so a document refused here for having no pages
// is still closed by the destructor. The provider is given the facade as it stands, so
// CreateFacade() has to come first if the provider is to know it.
int CPE_DocSource::AttachDocument(const Document& doc)
{
    m_provider = std::make_unique<IReader_ContentProviderEx>();
    m_provider->SetDocument(doc);
    m_provider->SetFacade(m_facade.get());
    m_ownsDocument = 1;
    m_needsSaveAs = 1;
    m_document = doc;
    m_hasDocument = !doc.isNull();
    SetPageCount(m_hasDocument ? doc.pageCount() : 0);
    if (GetPageCount() > 0)
        return 1;
    qx::document::ShowProgramMessage(
        qx::document::kTextCorruptedFile, qx::platform::MB_ICONINFORMATION);
    return 0;
}

// The source is chosen in a fixed order: an installed handler, then the memory block if no path is
// given, then the path. A failure while parsing leaves the lock and a private copy in the members,
// where the destructor finds them.
int CPE_DocSource::LoadDocument(const QString* path, int treatAsNew)
{
    CPE_DocumentImpl* facade = CreateFacade();
    m_provider = std::make_unique<IReader_ContentProviderEx>();
    m_provider->SetFacade(facade);
    // OnOpenDocument() may have stored this value on the facade before the load. With 4 the
    // provider parses nothing, and the load counts as done without a look at the pages.
    const int kind = facade->GetModuleValueA();

    if (m_contentHandler) {
        m_provider->SetHandler(m_contentHandler);
        if (kind != 4 && !m_provider->LoadFromStream(m_contentHandler, m_password, 0))
            return 0;
    } else if ((!path || path->isEmpty()) && !m_memoryBlock.isEmpty()) {
        if (kind != 4 && !m_provider->LoadFromMemory(m_memoryBlock, m_password, 0))
            return 0;
    } else {
        if (!path || path->isEmpty())
            return 0;
        QString& pending = pendingNoLockPath();
        // No-lock mode can come from the object's own flag, the command line or the pending path.
        // The pending path serves one load: it is cleared as soon as a path matches, so a later
        // opening of the same file locks it normally.
        bool noLock = m_noLock || IsNoLockRequested() == 1;
        if (!pending.isEmpty() && pending.compare(*path, Qt::CaseInsensitive) == 0) {
            noLock = true;
            pending.clear();
        }
        auto lock = std::make_unique<CPE_FileLock>();
        if (noLock) {
            // The copy is locked in place of the user's file. Until m_path is set below, nothing
            // else knows its name, so each failure after this point must remove it before
            // returning.
            const QString copy = qx::platform::makeTempFile(QStringLiteral("rlx"));
            if (copy.isEmpty())
                return 0;
            if (!copyOver(*path, copy)) {
                qx::platform::removePath(copy);
                return 0;
            }
            if (!lock->Open(copy)) {
                qx::platform::removePath(copy);
                return 0;
            }
            m_noLock = 1;
            // From here on m_path names the copy. The user's own path is kept apart, because
            // titles, the save question and the check for files already open need the name the
            // user knows.
            m_path = copy;
            m_userPath = *path;
            m_userFileTime = QFileInfo(*path).lastModified().toMSecsSinceEpoch();
            m_userStamp.Note(*path);
        } else {
            if (!lock->Open(*path))
                return 0;
            m_path = *path;
        }
        // The lock moves into the member before parsing, so the file is held while the provider
        // reads it and for as long as this object keeps it. The display name is the user's path
        // even when the bytes come from a copy.
        m_fileLock = std::move(lock);
        m_provider->SetDisplayName(*path);
        if (kind != 4 && !m_provider->LoadFromFile(m_path, m_password, 0))
            return 0;
    }

    // Marking the facade modified makes AskSaveBeforeClose() put its question even if the user
    // changes nothing.
    if (treatAsNew) {
        m_needsSaveAs = 1;
        m_modifiedOnOpen = 1;
        facade->SetModified();
    }
    if (Document* doc = m_provider->GetDocument()) {
        m_document = *doc;
        m_hasDocument = true;
    }
    // An XFA document counts as loaded at this point, before its pages are counted, so
    // GetPageCount() is not updated for it.
    if (kind == 4 || DetectXFA() == 1)
        return 1;
    SetPageCount(m_hasDocument ? m_document.pageCount() : 0);
    if (GetPageCount() <= 0) {
        qx::document::ShowProgramMessage(
            qx::document::kTextCorruptedFile, qx::platform::MB_ICONINFORMATION);
        return 0;
    }
    return 1;
}

// ---- After the first display ----

int CPE_DocSource::ApplyViewerPreferences(IPDE_DocSourceView* view, int fullScreenOnly)
{
    // The result is 1 when the catalog held a ViewerPreferences dictionary, a page mode with a
    // panel, or any PageLayout name, even an unknown one. It does not tell whether the view really
    // changed.
    if (!view || !m_hasDocument)
        return 0;
    const Object root = qx::pdfcore::catalog(m_document);
    if (!root.isDictionary())
        return 0;
    int result = 0;
    IPDE_App* app = GetApp();
    const bool ribbon = app && app->IsRibbonUI();
    const Object prefs = root.get("ViewerPreferences");
    if (prefs.isDictionary()) {
        result = 1;
        // An embedded view and the ribbon interface keep their bars whatever the file wishes;
        // centring the window and showing the title are not bound to this test.
        if (!view->IsEmbedded() && !ribbon) {
            if (prefs.get("HideToolbar").toBool()) {
                view->SetHiddenToolbars(1);
                view->HideMainToolbars();
            }
            if (prefs.get("HideMenubar").toBool())
                view->SetHiddenMenuBar(1);
        }
        if (prefs.get("CenterWindow").toBool())
            view->CenterMainWindow();
        if (prefs.get("DisplayDocTitle").toBool())
            m_displayTitle = 1;
    }

    static const std::pair<const char*, const char*> kPanels[] = {
        {"UseOutlines", "ShowHideBookmarks"}, {"UseThumbs", "ShowHideThumbnails"},
        {"UseOC", "ShowHideOptCont"}, {"UseAttachments", "ShowHideFileAttachment"}};
    // Answers whether the mode has a panel in the table. "UseNone" and "FullScreen" have none and
    // give false, which the first caller uses to leave `result` alone.
    const auto showPanelFor = [&](const std::string& mode) {
        for (const auto& [name, panel] : kPanels)
            if (mode == name) {
                view->ShowNavPanel(panel);
                return true;
            }
        return false;
    };

    std::string mode = root.get("PageMode").toName();
    // With fullScreenOnly set, another page mode ends the work before panels, layout and zoom are
    // touched, though the viewer preferences above have been applied by then.
    if (fullScreenOnly && mode != "FullScreen")
        return result;
    view->SetHiddenToolbars(0);
    if (mode.empty())
        mode = "UseNone";
    if (showPanelFor(mode))
        result = 1;
    if (mode == "FullScreen") {
        // NonFullScreenPageMode describes the panels for the time after full screen, so they are
        // arranged before the request goes out. A missing entry is treated like "UseNone".
        if (prefs.isDictionary()) {
            std::string other = prefs.get("NonFullScreenPageMode").toName();
            if (other.empty() || other == "UseNone")
                view->CollapseNavPanels();
            else
                showPanelFor(other);
        }
        if (!view->IsEmbedded())
            view->RequestFullScreen();
    }

    const std::string layout = root.get("PageLayout").toName();
    if (layout.empty()) {
        // A first page of 792 by 612 is shown singly and fitted to the window, while a square or
        // upright one keeps the view's own layout.
        if (!fullScreenOnly && GetPageWidth(0) > GetPageHeight(0)) {
            view->SetLayoutMode(0);
            view->SetZoomMode(3, 0);
        }
        return result;
    }
    if (layout == "SinglePage")
        view->SetLayoutMode(0);
    else if (layout == "OneColumn")
        view->SetLayoutMode(1);
    else if (layout == "TwoColumnLeft")
        view->SetLayoutMode(3);
    else if (layout == "TwoColumnRight") {
        // The Right layouts share their mode with the Left ones; the cover page flag alone sets
        // them apart.
        view->SetCoverPage(1);
        view->SetLayoutMode(3);
    } else if (layout == "TwoPageLeft")
        view->SetLayoutMode(2);
    else if (layout == "TwoPageRight") {
        view->SetCoverPage(1);
        view->SetLayoutMode(2);
    }
    return 1;
}

void CPE_DocSource::RunDocumentJavaScripts()
{
    if (!m_hasDocument)
        return;
    IPDE_App* app = GetApp();
    CPDE_ActionHandler* handler = app ? app->GetActionHandler() : nullptr;
    if (!handler)
        return;
    const Object names = qx::pdfcore::catalog(m_document).getPath("Names/JavaScript/Names");
    // The array lists names and actions in turn, so the step is 2 and the action sits at i + 1.
    // Five entries run two scripts: the bound drops a last name that has no action.
    for (int i = 0; i + 1 < names.size(); i += 2) {
        const Object action = names.at(i + 1);
        if (action.isDictionary())
            handler->DoDocumentAction(action, names.at(i).toText(), m_facade.get(),
                m_facade ? m_facade->GetCurrentDocView() : nullptr);
    }
}

// The answer 1 means that the catalog holds an action or a destination, not that it was carried
// out: it is also given when there is no handler or navigation is off.
int CPE_DocSource::RunOpenAction(IPDE_DocSourceView* view, int noNavigation)
{
    if (!m_hasDocument)
        return 0;
    const Object open = qx::pdfcore::catalog(m_document).get("OpenAction");
    const bool navigate = view && view->IsActiveView() && !noNavigation;
    if (open.isDictionary()) {
        // The start page is shown before the action runs, so an action that does not move the view
        // still leaves it on a definite page.
        if (navigate)
            view->GoToPage(view->GetStartPage(), nullptr);
        IPDE_App* app = GetApp();
        if (CPDE_ActionHandler* handler = app ? app->GetActionHandler() : nullptr)
            handler->DoOpenAction(open, m_facade.get(),
                m_facade ? m_facade->GetCurrentDocView() : nullptr, noNavigation ? 1 : 0);
        return 1;
    }
    if (open.isArray()) {
        // An array is a destination in itself and needs no handler. `open` is a local variable, so
        // the view may use the pointer only during this call.
        if (navigate)
            view->GoToPage(view->GetStartPage(), &open);
        return 1;
    }
    return 0;
}
