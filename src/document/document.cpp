/*
 * Carries one document from the request to open it to the question about saving it.
 * OnOpenDocument() checks the path, lets a form data file name its PDF, loads through the base
 * class and then makes the facade known to the host. Window and caption work goes to the installed
 * DocumentShell, which is shared by the process, as is the list of live documents that the
 * constructor and destructor keep. In no-lock mode m_path is the private copy and m_userPath the
 * user's file, so code that names the document must choose between them by m_noLock.
 */
#include "document/document.h"

#include "document/content_provider.h"
#include "document/document_impl.h"
#include "document/file_lock.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "host/preferences.h"
#include "host/ui_manager.h"
#include "pdfcore/context.h"
#include "pdfcore/object.h"
#include "platform/files/native_names.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using namespace qx::document;

namespace {

// These are numbers of texts fetched through ProgramText(). Several of the texts carry
// placeholders such as %1, %2 or %s that the callers fill in, so a changed text has to keep them.
constexpr unsigned kTextFileNotFound = 5430;
constexpr unsigned kTextFailedToSave = 61698;
constexpr unsigned kTextSaveChanges = 5046;
constexpr unsigned kTextNoLongerAvailable = 6125;
constexpr unsigned kTextSourceUnreadable = 62406;
constexpr unsigned kTextCannotRead = 62407;
constexpr unsigned kTextNotRegularFile = 62408;
constexpr unsigned kTextInterruptedWrite = 62441;

// Returns a reference to the pointer, so the same function serves to read the shell and to replace
// it.
DocumentShell*& installedShell()
{
    static DocumentShell* shell = nullptr;
    return shell;
}

// Every CPE_Document alive, for the "open in any document" question.
std::vector<CPE_Document*>& allDocuments()
{
    static std::vector<CPE_Document*> docs;
    return docs;
}

// The host's own message box is used when there is one, and the platform's otherwise. Either way
// the result is the button pressed, which AskSaveBeforeClose() depends on.
int showText(IPDE_App* app, const QString& text, unsigned style, PDE_HWND owner = nullptr)
{
    if (IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr)
        return ui->MessageBox(text, style, QString(), nullptr, 0, owner);
    return qx::platform::messageBox(text, QString(), style, owner);
}

// Why the file cannot be opened for reading (an errno value), 0 when it can.
// An existing entry that is no regular file (a folder, a pipe, a device): opening it would wait
// or read without end.
bool isSpecialFile(const QString& path)
{
    // A failed stat gives false, so a missing file passes this test and gets its own message later
    // in OnOpenDocument(). Links are followed, so a link to a regular file is accepted.
    struct stat st {};
    return ::stat(qx::platform::nativePath(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// The answer is an errno value that can go straight into a message, or 0. Folders are tested by
// themselves because opening one read-only succeeds on POSIX systems and would look like a
// readable file.
int readProblem(const QString& path)
{
    const QByteArray name = qx::platform::nativePath(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // O_NONBLOCK keeps the call from waiting for a writer should the path be a pipe, and O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// QUrl also accepts plain relative paths as valid, so validity alone proves nothing. "c:/a.pdf"
// parses with a scheme but lacks "://" and therefore stays a path.
bool isUrl(const QString& path)
{
    const QUrl url(path);
    return path.contains(QLatin1String("://")) && url.isValid() && !url.scheme().isEmpty();
}

// The folder part of a path, ending in "/".
QString folderOf(const QString& path)
{
    // "docs/a.fdf" gives "docs/", and "a.fdf" gives an empty text, so a name appended to the
    // result stays relative in that case.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

}  // namespace

namespace qx::document {

// The shell is neither copied nor owned: it must live for as long as it is installed. The previous
// one is returned so that a caller can put it back, and null brings the fallback into use.
DocumentShell* SetDocumentShell(DocumentShell* shell)
{
    DocumentShell* previous = installedShell();
    installedShell() = shell;
    return previous;
}

// With nothing installed a plain DocumentShell answers, so callers use the reference without a
// test.
DocumentShell& documentShell()
{
    static DocumentShell fallback;
    return installedShell() ? *installedShell() : fallback;
}

}  // namespace qx::document

CPE_Document::CPE_Document()
{
    allDocuments().push_back(this);
}

CPE_Document::~CPE_Document()
{
    auto& docs = allDocuments();
    docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
    IPDE_App* app = GetApp();
    IPE_HostDocuments* docList = qx::host::HostDocuments(app);
    // The base destructor frees the facade after this body, so the host must stop treating it as
    // the active document now.
    if (docList && GetFacade() && app->GetActiveDocument() == GetFacade())
        docList->SetActiveDocument(nullptr);
}

BOOL CPE_Document::IsOpenInAnyDocument(const QString& path)
{
    if (path.isEmpty())
        return 0;
    for (CPE_Document* doc : allDocuments()) {
        // In no-lock mode m_path is a temporary name that no caller would ask for, so the user's
        // path is compared instead. Paths are compared as text, ignoring case, and without a match
        // the shell has the last word.
        const QString own = doc->m_noLock ? doc->m_userPath : doc->m_path;
        if (!own.isEmpty() && own.compare(path, Qt::CaseInsensitive) == 0)
            return 1;
    }
    return qx::document::documentShell().ShowsFile(path) ? 1 : 0;
}

// ---- Opening ----

void CPE_Document::refuseSpecialFile(const QString& path)
{
    IPDE_App* app = GetApp();
    struct stat st {};
    // A folder gets the system's wording for EISDIR; a pipe, device or the like gets the program's
    // own text, since no error code was returned for it.
    const bool folder = qx::platform::statPath(path, &st) && S_ISDIR(st.st_mode);
    showText(app,
        ProgramText(kTextCannotRead)
            .replace(QLatin1String("%1"), qx::platform::displayPath(path))
            .replace(QLatin1String("%2"),
                folder ? qx::platform::systemErrorText(EISDIR) : ProgramText(kTextNotRegularFile)),
        qx::platform::MB_ICONEXCLAMATION, app ? app->GetMainWindowHandle() : nullptr);
}

// The created event goes out before the file is parsed, but the facade enters the host's list and
// the opened event is sent only after a successful load. A failed opening returns earlier and
// leaves the new facade in m_facade, to be dropped by the next opening or the destructor.
BOOL CPE_Document::OnOpenDocument(const QString& path)
{
    IPDE_App* app = GetApp();
    IPE_HostEvents* events = qx::host::HostEvents(app);
    IPE_HostDocuments* docList = qx::host::HostDocuments(app);
    IPE_HostLists* lists = qx::host::HostLists(app);
    DocumentShell& shell = documentShell();
    // If the host answers 1 for an embedded file, it has dealt with the path itself, and this
    // object stays without a document.
    if (m_embedded && app && app->GetMainWindowHandle() && app->OpenOwnedFile(path) == 1)
        return 1;
    // An object that is opened again takes its old facade off the host's list before freeing it,
    // since the list works with the bare pointer.
    if (m_facade) {
        if (docList)
            docList->RemoveDocument(m_facade.get());
        m_facade.reset();
    }
    // This has to come before the providers and the probe of the first bytes, because merely
    // opening a pipe could block the program.
    if (!path.isEmpty() && isSpecialFile(path)) {
        refuseSpecialFile(path);
        return 0;
    }
    CPE_DocumentImpl* facade = CreateFacade();
    if (!path.isEmpty() && lists) {
        // The loop does not stop at the first acceptance: each provider is asked, and the last one
        // to accept becomes the handler.
        for (int i = 0, n = lists->CountContentProviders(); i < n; ++i) {
            IInner_ContentProvider* handler = lists->GetContentProvider(i);
            if (handler && handler->AcceptDocument(facade, path, m_openMode))
                SetContentProvider(handler);
        }
    }
    if (events)
        events->FireDocumentCreated(facade);

    // Bytes in memory count only when no path is given. m_tempSource is passed as treatAsNew, so
    // with it set the document starts out as modified.
    if (path.isEmpty() && !m_memoryBlock.isEmpty()) {
        if (!LoadDocument(nullptr, m_tempSource))
            return 0;
    } else {
        PDE_HWND owner = app ? app->GetMainWindowHandle() : nullptr;
        if (path.isEmpty())
            return 0;
        QString target = path;
        if (app && app->GetMainWindowHandle()) {
            // The first 64 bytes decide whether this is form data. "%FDF" marks FDF; a "<",
            // possibly after blanks or a UTF-8 byte order mark, marks XML, and only then does the
            // suffix tell xdp and xfdf apart. An ordinary PDF matches neither, leaves `kind` at -1
            // and is opened as it is.
            QFile probe;
            QByteArray head;
            if (qx::platform::openForReading(probe, target))
                head = probe.read(64);
            int kind = -1;
            if (head.startsWith("%FDF")) {
                kind = kOpenFdf;
            } else if (head.trimmed().startsWith('<') || head.startsWith("\xEF\xBB\xBF<")) {
                const QString suffix = QFileInfo(target).suffix();
                kind = suffix.compare(QLatin1String("xdp"), Qt::CaseInsensitive) == 0 ? kOpenXdp
                    : suffix.compare(QLatin1String("xfdf"), Qt::CaseInsensitive) == 0 ? kOpenXfdf
                                                                                      : kOpenPdf;
            }
            if (kind >= 0) {
                facade->SetModuleValueA(kind);
                // `target` goes in as the form data file and may come back as the PDF it belongs
                // to. If it comes back empty, the stat test below ends the opening.
                OpenFormDataFile(kind, owner, target);
            }
        }
        if (!m_tempSource)
            m_path = target;
        else
            m_embedded = 0;
        struct stat st {};
        if (!qx::platform::statPath(target, &st)) {
            showText(GetApp(), qx::platform::displayPath(target) + ProgramText(kTextFileNotFound),
                qx::platform::MB_OK, owner);
            return 0;
        }
        // What keeps the file from being read is said: a folder, a file without read access.
        if (const int err = readProblem(target)) {
            showText(GetApp(),
                ProgramText(kTextCannotRead)
                    .replace(QLatin1String("%1"), qx::platform::displayPath(target))
                    .replace(QLatin1String("%2"), qx::platform::systemErrorText(err)),
                qx::platform::MB_ICONEXCLAMATION, owner);
            return 0;
        }
        // What saves of the file that were killed left beside it goes (never what a running
        // save holds, nor an interrupted write in place, said next).
        qx::platform::removeLeftoversOf(target);
        // A write in place that was cut short may have left the file damaged: where both of
        // its whole versions are is said.
        const qx::platform::InterruptedWrite interrupted = qx::platform::interruptedWriteOf(target);
        // The message is a notice only: the opening goes on with the file as it is.
        if (!interrupted.newer.isEmpty())
            showText(GetApp(),
                ProgramText(kTextInterruptedWrite)
                    .arg(qx::platform::displayPath(target),
                        qx::platform::displayPath(interrupted.newer),
                        qx::platform::displayPath(interrupted.older)),
                qx::platform::MB_ICONWARNING, owner);
        // The password of the "pwd" switch serves the first document opened after it only.
        CPE_SessionState& session = thePreferences().sessionState;
        // Both passwords are cleared before the load, so a failed opening uses them up too. The
        // one from the switch wins, and the pending one is forgotten even when it was not needed.
        QString password = session.openPassword;
        session.openPassword.clear();
        if (docList) {
            if (password.isEmpty())
                password = docList->GetPendingOpenPassword();
            docList->ClearPendingOpenPassword();
        }
        SetPassword(password);
        // LoadDocument() overwrites m_path with the file it reads. For a temporary source the
        // earlier value is wanted, so it is put back after the load.
        const QString preset = m_path;
        if (!LoadDocument(&target, m_tempSource)) {
            // The handler accepted this facade earlier, so it is told that the document is gone
            // although it never finished opening.
            if (m_contentHandler)
                m_contentHandler->OnDocumentClosed(facade);
            return 0;
        }
        if (m_tempSource)
            m_path = preset;
    }
    // The facade gets its provider before the list and the opened event show it to others, so a
    // handler of that event finds the content in place.
    facade->AttachSource(GetProvider());
    if (docList)
        docList->AddOpenDocument(facade);
    if (events)
        events->FireDocumentOpened(facade);
    shell.StopAutoScroll();
    SetTitle(QString());
    return 1;
}

// `path` is both input and result: it enters as the form data file and leaves as the PDF to open.
// XDP is passed on unchanged.
BOOL CPE_Document::OpenFormDataFile(int kind, PDE_HWND owner, QString& path)
{
    if (kind == kOpenXdp)
        return 1;
    struct stat st {};
    if (!qx::platform::statPath(path, &st)) {
        showText(GetApp(), path + ProgramText(kTextFileNotFound), qx::platform::MB_ICONINFORMATION,
            owner);
        return 0;
    }
    QFile file;
    // The file is opened only to learn whether it can be read. An unreadable one returns here,
    // before m_formDataPath is set, so no later import is promised.
    if (!qx::platform::openForReading(file, path))
        return 0;
    file.close();
    if (kind == kOpenFdf) {
        // The form data path must be stored first, as the next statement replaces `path` with the
        // PDF.
        m_formDataPath = path;
        path = ResolveFdfTarget(path);
    } else if (kind == kOpenXfdf) {
        // Kept as well, so that the document imports the XFDF data once it is open.
        m_formDataPath = path;
        path = ResolveXfdfTarget(path);
    }
    if (isUrl(path)) {
        // Downloading into a cache is left to the shell's web support; a URL target is refused.
        showText(GetApp(), path + ProgramText(kTextFileNotFound), qx::platform::MB_ICONINFORMATION,
            owner);
        path.clear();
        return 0;
    }
    return 1;
}

// FDF uses the object syntax of PDF, so the core can open it like a document. An empty result
// means that the file could not be opened or that no PDF was chosen.
QString CPE_Document::ResolveFdfTarget(const QString& fdfPath)
{
    qx::pdfcore::OpenResult fdf = Document::open(fdfPath);
    if (!fdf.ok())
        return {};
    QString target;
    try {
        // The entry may be a plain string or a file specification dictionary; in the latter UF,
        // the Unicode name, is preferred to F. A core error counts as no name given, which leads
        // to the choice at the end.
        const Object spec = qx::pdfcore::trailer(fdf.document).getPath("Root/FDF/F");
        if (spec.isString())
            target = spec.toText();
        else if (spec.isDictionary())
            target = spec.contains("UF") ? spec.get("UF").toText() : spec.get("F").toText();
    } catch (const qx::pdfcore::PdfError&) {
        target.clear();
    }
    fdf.document.close();
    if (!target.isEmpty()) {
        if (isUrl(target) || QDir::isAbsolutePath(target))
            return target;
        // A relative name is taken from the folder of the FDF: "/forms/a.fdf" naming "b.pdf" gives
        // "/forms/b.pdf". For an embedded document with a container address, the container's
        // folder is the base.
        const QString base = m_embedded && !m_containerBase.isEmpty() ? folderOf(m_containerBase)
                                                                      : folderOf(fdfPath);
        return base + target;
    }
    // With no name in the FDF the shell is asked for a file and offered one with the same base
    // name: "a.fdf" suggests "a.pdf".
    return documentShell().ChoosePdfFile(
        QFileInfo(fdfPath).completeBaseName() + QStringLiteral(".pdf"));
}

QString CPE_Document::ResolveXfdfTarget(const QString& xfdfPath)
{
    IPDE_App* app = GetApp();
    if (!app || !app->GetMainWindowHandle())
        return {};
    return documentShell().ReadXfdfTarget(xfdfPath);
}

BOOL CPE_Document::AttachCoreDocument(const Document& doc, const QString& displayPath)
{
    IPE_HostEvents* events = qx::host::HostEvents(GetApp());
    IPE_HostDocuments* docList = qx::host::HostDocuments(GetApp());
    if (m_facade) {
        if (docList)
            docList->RemoveDocument(m_facade.get());
        m_facade.reset();
    }
    // The facade has to exist before AttachDocument(), which hands it to the new provider.
    CPE_DocumentImpl* facade = CreateFacade();
    m_path = displayPath;
    // On a refusal the user has already had the message from AttachDocument(), and the facade has
    // not yet entered the host's list.
    if (!AttachDocument(doc))
        return 0;
    facade->AttachSource(GetProvider());
    if (docList)
        docList->AddOpenDocument(facade);
    if (events) {
        // Both events are sent together here, after the facade is in the list, since there is no
        // parsing between them as there is in OnOpenDocument().
        events->FireDocumentCreated(facade);
        events->FireDocumentOpened(facade);
    }
    m_embedded = 0;
    facade->SetModified();
    SetTitle(QString());
    return 1;
}

QString CPE_Document::MakeUntitledName()
{
    const QString base = ProgramText(kTextUntitled);
    IPDE_App* app = qx::host::ProcessApp();
    QString candidate = base + QStringLiteral(".pdf");
    const auto taken = [app](const QString& name) {
        if (!app)
            return false;
        for (int i = 0; i < app->CountDocuments(); ++i) {
            IPDE_PEDocument* open = app->GetDocument(i);
            if (open && open->GetFilePath(1, 1).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // The number is added only after a clash: with the plain name and the one ending in 1 open,
    // the result ends in 2. Without an application nothing counts as taken and the plain name is
    // returned.
    for (int n = 1; taken(candidate); ++n)
        candidate = QStringLiteral("%1%2.pdf").arg(base).arg(n);
    return candidate;
}

// The container's address comes first unless ignored, then the user's file in no-lock mode.
// Arguments 1, 0 therefore give the name to show to the user, and 1, 1 the file actually open,
// which may be the private copy.
QString CPE_Document::GetDisplayPath(BOOL ignoreContainer, BOOL current)
{
    if (!ignoreContainer && !m_containerBase.isEmpty())
        return QUrl::fromPercentEncoding(m_containerBase.toUtf8());
    if (m_noLock && !current)
        return m_userPath;
    return m_path;
}

// A given title counts only for an embedded document. In the other cases the argument is ignored
// and the title is made from the file name, which is why callers pass an empty text to refresh it.
void CPE_Document::SetTitle(const QString& title)
{
    if (m_embedded && !title.isEmpty()) {
        m_title = title;
        return;
    }
    m_title = qx::platform::displayPath(QFileInfo(m_noLock ? m_userPath : m_path).fileName());
}

// An embedded document returns early, because setting an empty title would replace the one it was
// given.
void CPE_Document::RefreshTitleAfterChange()
{
    if (m_embedded)
        return;
    SetTitle(QString());
    IPDE_App* app = GetApp();
    if (app && app->GetMainWindowHandle())
        documentShell().RefreshCaptions(false);
}

void CPE_Document::RefreshTitleAfterSave()
{
    if (m_embedded)
        return;
    SetTitle(QString());
    IPDE_App* app = GetApp();
    if (app && app->GetMainWindowHandle())
        documentShell().RefreshCaptions(true);
}

// Only m_mfcPathName and the shell learn the new path; m_path, which the title and
// GetDisplayPath() read, stays as it is.
void CPE_Document::SetPathName(const QString& path, bool addToRecent)
{
    m_mfcPathName = path;
    documentShell().SetPathName(this, path, addToRecent);
}

BOOL CPE_Document::CheckFileAvailable()
{
    CPE_FileLock* lock = GetFileLock();
    // A document without an open lock, such as a blank or attached one, has no file that could go
    // missing.
    if (!lock || !lock->IsOpen())
        return 1;
    QFile file;
    // This cheap test comes first: ten readable bytes and a lock that reports no outside change
    // spare the walk through the whole document.
    if (qx::platform::openForReading(file, lock->Path()) && file.read(10).size() == 10 &&
        !lock->ChangedOutside())
        return 1;
    // The file was removed, replaced or made unreadable since it was opened. The document reads
    // it through the handle it opened it with, which stays good: every object is read through it
    // now, so that what the save writes is known to be whole.
    QString problem;
    if (sourceReadable(&problem))
        return 1;
    showText(GetApp(),
        ProgramText(kTextSourceUnreadable)
            .replace(QLatin1String("%1"), QDir::toNativeSeparators(GetDisplayPath(1, 0)))
            .replace(QLatin1String("%2"), problem),
        qx::platform::MB_ICONEXCLAMATION);
    return 0;
}

// `problem` must not be null; it is written only when the answer is false. A document that is not
// open counts as readable, as there is nothing to read from it.
bool CPE_Document::sourceReadable(QString* problem)
{
    Document* doc = GetDocument();
    if (!doc || !doc->isOpen())
        return true;
    try {
        const int count = qx::pdfcore::objectCount(*doc);
        // Object 0 is skipped because in PDF it only heads the list of free entries. Streams are
        // read raw, which fetches their bytes without decoding them, and other objects are
        // resolved. The time taken grows with the size of the file.
        for (int number = 1; number < count; ++number) {
            const Object object = qx::pdfcore::objectByNumber(*doc, number);
            if (object.isStream())
                (void)object.readRaw();
            else
                (void)object.resolvedType();
        }
    } catch (const qx::pdfcore::PdfError& e) {
        *problem = e.message();
        return false;
    } catch (const std::exception& e) {
        *problem = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void CPE_Document::postReopen(PDE_HWND window, const QString& path, std::uint64_t wParam)
{
    // A posted message is handled after this call has returned, so the path travels as a heap copy
    // rather than a reference to the caller's string. A null window or one of another type gets no
    // message, but the facade is still marked as notified.
    auto* target = dynamic_cast<qx::platform::MessageTarget*>(window);
    if (target)
        qx::platform::postMessage(
            target, kMsgReopenDocument, wParam, qx::platform::toLParam(new QString(path)));
    if (m_facade)
        m_facade->SetSaveNotified(1);
}

void CPE_Document::RequestReload()
{
    if (!m_noLock || m_userPath.isEmpty())
        return;
    postReopen(documentShell().FirstViewWindow(this), m_path, 0);
}

void CPE_Document::OnSourceLost()
{
    if (m_sourceLostShown)
        return;
    // The flag is set before the message is shown, because a modal box can let further events in,
    // and one of them could report the loss again.
    m_sourceLostShown = 1;
    const QString text =
        ProgramText(kTextNoLongerAvailable).replace(QLatin1String("%s"), GetDisplayPath(1, 0));
    showText(GetApp(), text, qx::platform::MB_ICONEXCLAMATION);
}

// ---- Closing ----

void CPE_Document::OnCloseDocument()
{
    DocumentShell& shell = documentShell();
    if (shell.IsFullScreen())
        shell.LeaveFullScreen();
    if (CPE_DocumentImpl* facade = GetFacade()) {
        // The facade is marked as closing before the event, so its handlers can see that state.
        // Nothing is freed here; that is left to the destructors.
        facade->SetClosing(1);
        if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
            events->FireDocumentWillClose(facade);
        if (m_contentHandler)
            m_contentHandler->OnDocumentClosed(facade);
    }
}

void CPE_Document::OnFinalRelease()
{
    // The flag is raised first, so code that runs during the closing can tell the final release
    // from an ordinary close.
    m_finalRelease = 1;
    OnCloseDocument();
}

// IDNO means nothing was modified or the user declined, IDYES that the save succeeded, and
// IDCANCEL that the user cancelled or the save failed. A failed save gives IDCANCEL even without
// allowCancel, so callers have to expect it then too.
int CPE_Document::AskSaveBeforeClose(BOOL allowCancel)
{
    using namespace qx::platform;
    CPE_DocumentImpl* facade = GetFacade();
    if (!facade || !facade->IsModified())
        return IDNO;
    const QString name =
        qx::platform::displayPath(QFileInfo(m_noLock ? m_userPath : m_path).fileName());
    const QString text = ProgramText(kTextSaveChanges).replace(QLatin1String("%s"), name);
    DocumentShell& shell = documentShell();
    QString remembered;
    const bool remember = m_needsSaveAs && shell.KeepsUntitledRecord();
    // The present path is noted before the save can change it, as the shell finds its untitled
    // record by the old name.
    if (remember)
        remembered = GetDisplayPath(1, 1);
    const unsigned style =
        allowCancel ? (MB_YESNOCANCEL | MB_ICONWARNING) : (MB_YESNO | MB_ICONWARNING);
    int answer = showText(GetApp(), text, style, shell.ActiveChildFrame());
    if (answer == IDYES) {
        // The user has just answered, so the facade's save prompt is switched off for this save
        // and on again whether or not it succeeds.
        facade->SetSavePrompt(0);
        const BOOL saved = SaveInPlace(nullptr, 1, 1);
        facade->SetSavePrompt(1);
        if (!saved)
            answer = IDCANCEL;
        else if (remember)
            shell.ReplaceUntitledRecord(remembered, GetDisplayPath(1, 1));
    } else if (answer == IDNO) {
        // Only this object's own flag is cleared when the user declines; the facade's modified
        // state is left as it was.
        m_mfcModified = 0;
        if (remember)
            shell.ReplaceUntitledRecord(remembered, QString());
    }
    return answer;
}
