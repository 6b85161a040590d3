// Printing from a document view: the document's print actions and events around the job, the
// pages chosen in the "Pages" panel, the page range, the job loop over further jobs, and the
// portfolio branch. The print managers come from the installed printing module.
#include "document/content_provider.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/prompts.h"
#include "view/doc_view_impl.h"
#include "view/view.h"

#include <QFile>
#include <QHash>

#include <limits>

namespace {

constexpr int kTriggerWillPrint = 19;
constexpr int kTriggerDidPrint = 20;
constexpr unsigned kTextOnlyPdfPrints = 5172;

qx::view::PrintServices& printServices()
{
    static qx::view::PrintServices services;
    return services;
}

qx::view::PropertiesDialog& propertiesDialog()
{
    static qx::view::PropertiesDialog dialog;
    return dialog;
}

// The first document view of the facade that is a CPE_View.
CPE_View* firstViewOf(CPE_DocumentImpl* facade)
{
    for (int i = 0, n = facade->CountDocViews(); i < n; ++i)
        if (auto* impl = dynamic_cast<CPE_DocViewImpl*>(facade->GetDocView(i)))
            if (impl->GetView())
                return impl->GetView();
    return nullptr;
}

// A member's name: its file name.
QString memberName(const QString& path)
{
    // Takes whichever separator comes last: "C:\tmp/a.pdf" gives "a.pdf", and a path without one
    // is returned whole. The result is the key of the password table, so members of equal name
    // share a password.
    const int slash = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    return slash >= 0 ? path.mid(slash + 1) : path;
}

// Clears the path as well, so that a second call finds nothing to delete and the next job starts
// without a stale name.
void removeTempFile(QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
    path.clear();
}

}  // namespace

namespace qx::view {

void SetPrintServices(PrintServices services)
{
    printServices() = std::move(services);
}

bool HasPrintServices()
{
    return bool(printServices().createPrinterMgr) && printServices().printDialog;
}

IReader_PrintMgr* CreatePrinterMgr(
    IReader_PrintProvider* provider, void* owner, const QString& name)
{
    const PrintServices& s = printServices();
    return s.createPrinterMgr ? s.createPrinterMgr(provider, owner, name) : nullptr;
}

IReader_PrintMgr* CreatePrinterMgrEx(const QStringList& first, const QStringList& second, int flag)
{
    const PrintServices& s = printServices();
    return s.createPrinterMgrEx ? s.createPrinterMgrEx(first, second, flag) : nullptr;
}

void SetDocumentPropertiesDialog(PropertiesDialog dialog)
{
    propertiesDialog() = std::move(dialog);
}

bool HasDocumentPropertiesDialog()
{
    return bool(propertiesDialog());
}

void RunDocumentPropertiesDialog(CPE_View* view)
{
    if (propertiesDialog())
        propertiesDialog()(view);
}

}  // namespace qx::view

// Made on first request and kept for later jobs of this view. While no factory is installed
// nothing is stored, so a later request tries again.
IReader_PrintProvider* CPE_View::GetPrintProvider()
{
    if (!m_printProvider && printServices().createProvider)
        m_printProvider.reset(printServices().createProvider(this));
    return m_printProvider.get();
}

// The notices nest around the job: document action, host event, print, host event, document
// action. PrintDocument reports no result, so the closing pair also follows when no job came
// about.
void CPE_View::OnFilePrint()
{
    CPE_Document* doc = m_document ? m_document->GetModel() : nullptr;
    CPE_DocumentImpl* facade = doc ? doc->GetFacade() : nullptr;
    if (!facade)
        return;
    IPE_HostEvents* events = qx::host::HostEvents(GetApp());
    // The handlers hear of this view's document, active or not (printing all tabs).
    IPDE_PEDocument* printed = GetDocFacade();
    doc->RunDocumentAction(kTriggerWillPrint);
    if (events)
        events->FireWillPrint(printed);
    // The document's first view does the printing, whichever view got the command; the zeros mean
    // not silent and no page range.
    CPE_View* first = firstViewOf(facade);
    (first ? first : this)->PrintDocument(0, 0, 0);
    if (events)
        events->FireDidPrint(printed);
    doc->RunDocumentAction(kTriggerDidPrint);
}

void CPE_View::killFocusAnnot()
{
    // A field being edited keeps its typed value.
    if (IPDE_PEDocument* doc = GetDocFacade(); doc && doc->GetFocusAnnot())
        doc->KillFocusAnnot();
}

// Sets up one manager and hands it to runPrintJobs, which releases it, so page list and owner must
// be set before that call. A portfolio branches off before a manager is made, and the page range
// is not passed on there.
void CPE_View::PrintDocument(BOOL silent, int firstPage, int lastPage)
{
    IPDE_PEDocument* doc = GetDocFacade();
    if (!doc)
        return;
    IPDE_App* app = GetApp();
    qx::pdfcore::Document* core = GetCoreDocument();
    if (app && core && app->IsPortfolio(core)) {
        printPortfolio(silent);
        return;
    }
    IReader_PrintProvider* provider = GetPrintProvider();
    IReader_PrintMgr* mgr =
        provider ? qx::view::CreatePrinterMgr(provider, nullptr, QString()) : nullptr;
    if (!mgr)
        return;
    IPE_HostLists* lists = qx::host::HostLists(app);
    IPDE_PanelHandler* pages =
        lists ? lists->FindPanelHandler(QByteArrayLiteral("Pages")) : nullptr;
    if (IPDE_PanelWnd* panel = pages && core ? pages->GetCurrentPanelWnd(core) : nullptr) {
        std::vector<std::uint32_t> selected;
        panel->GetSelectedPages(selected);
        std::vector<int> list;
        // Pages come as unsigned 32-bit numbers and leave as int; one above 2147483647 is dropped,
        // as it would turn negative.
        for (std::uint32_t page : selected)
            if (page <= std::uint32_t(std::numeric_limits<int>::max()))
                list.push_back(int(page));
        if (!list.empty())
            mgr->SetPageList(list);
    }
    if (firstPage != 0 && lastPage != 0)
        mgr->SetPageRange(3, firstPage + 1, lastPage + 1);
    if (silent)
        mgr->SetOwnerObject(this);
    runPrintJobs(mgr);
}

// Takes over the manager and releases it. Only the first job is printed here; CreateNextPrintJob
// prints each further one before returning it, so the loop just tests whether the last job asks
// for another.
void CPE_View::runPrintJobs(IReader_PrintMgr* mgr)
{
    killFocusAnnot();
    mgr->Print();
    QString tempPath;
    while (mgr && mgr->IsSummarizeComments()) {
        // Release comes before the removal, so the file of a finished job goes only once its
        // manager has been let go.
        mgr->Release();
        removeTempFile(tempPath);
        mgr = CreateNextPrintJob(tempPath);
    }
    if (mgr)
        mgr->Release();
    removeTempFile(tempPath);
}

// Prefers a job prepared by the application's active document, which need not be this view's, and
// otherwise makes a new one from this view's provider. Null ends the caller's loop.
IReader_PrintMgr* CPE_View::CreateNextPrintJob(QString& tempPath)
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    IReader_PrintMgr* mgr = active ? active->QueryReservedD(tempPath) : nullptr;
    if (!mgr) {
        // Without a prepared job the path is dropped, so the caller does not delete a file that
        // belongs to no job.
        tempPath.clear();
        IReader_PrintProvider* provider = GetPrintProvider();
        mgr = provider ? qx::view::CreatePrinterMgr(provider, nullptr, QString()) : nullptr;
        if (!mgr)
            return nullptr;
    }
    // A prepared job prints like a new one.
    killFocusAnnot();
    mgr->Print();
    return mgr;
}

void CPE_View::printPortfolio(BOOL silent)
{
    IPDE_App* app = GetApp();
    IReader_PrintSettingsHandler* handler = app ? app->GetPrintSettingsHandler() : nullptr;
    IPDE_PEDocument* doc = GetDocFacade();
    QStringList first;
    QStringList second;
    if (!handler || !handler->GetPrintLists(doc, first, second) ||
        (first.isEmpty() && second.isEmpty())) {
        qx::document::ShowProgramMessage(kTextOnlyPdfPrints, qx::platform::MB_ICONINFORMATION);
        return;
    }
    // The member pass: what opens and may be printed stays, with its password; a password is
    // asked once per member name.
    const bool fromFirst = !first.isEmpty();
    QHash<QString, QString> passwords;
    QStringList kept;
    QList<QByteArray> keptPasswords;
    for (const QString& path : fromFirst ? first : second) {
        QString password;
        if (OpenPortfolioMemberForPrint(path, passwords, &password)) {
            kept << path;
            keptPasswords << password.toLocal8Bit();
        }
    }
    if (kept.isEmpty()) {
        qx::document::ShowProgramMessage(kTextOnlyPdfPrints, qx::platform::MB_ICONINFORMATION);
        handler->OnPrintListsDone(doc);
        return;
    }
    QList<QByteArray> secondPasswords;
    // One password per path, in the order of the list. A name the pass did not unlock gives an
    // empty one: after unlocking "x/a.pdf", "y/a.pdf" gets the same password and "y/b.pdf" none.
    for (const QString& path : second)
        secondPasswords << passwords.value(memberName(path)).toLocal8Bit();
    IReader_PrintMgr* mgr = fromFirst ? qx::view::CreatePrinterMgrEx(kept, second, 0)
                                      : qx::view::CreatePrinterMgrEx({}, kept, 0);
    if (mgr) {
        if (fromFirst)
            mgr->SetFilePasswords(keptPasswords, secondPasswords);
        else
            mgr->SetFilePasswords({}, keptPasswords);
        if (silent)
            mgr->SetOwnerObject(this);
        // The manager is released in here and must not be used afterwards.
        runPrintJobs(mgr);
    }
    handler->OnPrintListsDone(doc);
}

// True only for a member that opens and may be printed. The loop repeats for passwords alone;
// other failures show a message and give up. The password is written only after it unlocked the
// member, so an unprotected one leaves it as the caller set it.
bool CPE_View::OpenPortfolioMemberForPrint(
    const QString& path, QHash<QString, QString>& passwords, QString* password)
{
    using qx::pdfcore::Status;
    const QString name = memberName(path);
    qx::pdfcore::OpenResult result = qx::pdfcore::Document::open(path);
    bool triedGiven = false;
    bool failed = false;
    while (!result.ok()) {
        switch (result.status) {
        case Status::NeedsPassword:
        case Status::WrongPassword: {
            if (result.document.isNull())
                return false;
            QString candidate;
            // A known password is tried once and without asking. If it fails, the next round shows
            // the wrong-password message and asks, and a password that then works replaces the
            // known one.
            if (!triedGiven && passwords.contains(name)) {
                triedGiven = true;
                candidate = passwords.value(name);
            } else {
                if (failed)
                    qx::document::ShowProgramMessage(
                        qx::document::kTextWrongPassword, qx::platform::MB_ICONINFORMATION);
                if (!qx::document::AskOpenPassword(name, &candidate))
                    return false;
            }
            if (result.document.authenticate(candidate) != qx::pdfcore::PasswordKind::None) {
                // The loop tests the result's own status, which unlocking the document does not
                // change, so it is set by hand.
                result.status = Status::Ok;
                passwords.insert(name, candidate);
                *password = candidate;
            } else {
                failed = true;
            }
            break;
        }
        case Status::FileError:
            qx::document::ShowProgramMessage(
                qx::document::kTextFileError, qx::platform::MB_ICONINFORMATION);
            return false;
        case Status::UnsupportedSecurity:
            qx::document::ShowProgramMessage(
                qx::document::kTextUnsupportedSecurity, qx::platform::MB_ICONINFORMATION);
            return false;
        default:
            qx::document::ShowProgramMessage(
                qx::document::kTextFormatError, qx::platform::MB_ICONINFORMATION);
            return false;
        }
    }
    qx::pdfcore::Document member = result.document;
    // In PDF permission flags the value 4 (bit 3) allows printing: flags ending in binary 100
    // pass, those ending in 000 do not.
    bool printable = (member.permissionBits() & 4u) != 0;
    try {
        // An XFA form that must be rendered from its XFA data does not print from here.
        if (qx::pdfcore::catalog(member).get("NeedsRendering").toBool(false))
            printable = false;
    } catch (const qx::pdfcore::PdfError&) {
        // A catalog that cannot be read bars this member alone; the pass goes on with the next.
        printable = false;
    }
    member.close();
    return printable;
}
