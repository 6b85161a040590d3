/*
 * Runs the actions a PDF document carries: jumps inside it, into other files and into files
 * embedded in it, launches, web addresses, named commands and form operations. Most entry points
 * offer an action to the plugin handlers first, then hand it to walk, which puts it and its "Next"
 * chain through ExecuteAction. Events that no click caused go through walkUnattended, whose
 * counter makes heldForQuestion put off web addresses and form submissions until a person agrees.
 * Embedded files are written to a private folder and opened as documents; m_extractedFiles and
 * m_parents track them until the close event or the destructor clears up. JavaScript is not run
 * here: walk steps over it.
 */
#include "annot/action_handler.h"

#include "annot/annot_services.h"
#include "document/document_impl.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pdfcore/boundary.h"
#include "pdfcore/navigation.h"
#include "pdfcore/page.h"
#include "platform/files/native_names.h"
#include "platform/prompts.h"
#include "platform/web_address.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

// Counted in QString characters over the whole path, folder included.
constexpr int kMaxPath = 260;
// Tries after the first one, so an extraction attempts at most six names.
constexpr int kCreateRetries = 5;

// Ids within kProgramSection; programText puts built-in English in their place when the lookup
// gives no text.
constexpr unsigned kConnectQuestionText = 5395;
constexpr unsigned kSecurityWarningText = 5396;
// Field events a person's click makes (button down, button up).
constexpr int kTriggerButtonDown = 2;
constexpr int kTriggerButtonUp = 3;
// What a shown address may take of the question.
constexpr int kShownAddressLength = 512;

// The order is part of the code: fitTypeOf answers the index plus one.
const char* const kFitNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

// A name or a string entry as bytes ("R" is written either way).
QByteArray nameOrBytes(const Object& value)
{
    if (value.isName())
        return QByteArray::fromStdString(value.toName());
    return value.toBytes();
}

// A file specification as text: a string, or a dictionary's "UF", else its "F".
QString fileSpecText(const Object& spec)
{
    if (spec.isString())
        return spec.toText();
    // Neither a string nor a dictionary: the empty text, which the callers take as "no file
    // named".
    if (!spec.isDictionary())
        return {};
    QString text = spec.get("UF").toText();
    return text.isEmpty() ? spec.get("F").toText() : text;
}

// A scheme of two or more characters before ":" (a single letter would be a drive).
bool isUrl(const QString& text)
{
    // Static, so the pattern is compiled once. At least one more character must follow the first
    // letter, so "C:/a.pdf" does not match, while "mailto:" and "http:" do.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    return scheme.match(text).hasMatch();
}

// Looks at the ending alone, in either case: "A.PDF" counts, "a.pdf?x=1" does not.
bool endsInPdf(const QString& path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

// The folder of the document's name (a web address keeps its own form).
QString joinToDocumentFolder(IPDE_PEDocument* doc, const QString& relative)
{
    const QString base = doc ? doc->GetFilePath(0, 1) : QString();
    if (base.isEmpty())
        return relative;
    // The slash itself is kept: "/home/d/b.pdf" and "c.pdf" give "/home/d/c.pdf". A document that
    // came from the web gives a web address here, which is why doGoToR and doLaunch test isUrl
    // again after joining.
    const int slash = base.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? relative : base.left(slash + 1) + relative;
}

// Only a leading slash makes a path absolute, so a web address counts as relative too; doGoToR and
// doLaunch test isUrl before they ask this.
bool isRelative(const QString& path)
{
    return !path.isEmpty() && !path.startsWith(QLatin1Char('/'));
}

// Numbers the kinds from 1 ("XYZ" is 1, "FitR" is 5) and gives 0 for a kind not in the table.
int fitTypeOf(const std::string& name)
{
    for (int i = 0; i < 8; ++i)
        if (name == kFitNames[i])
            return i + 1;
    return 0;
}

// Compares what the two resolve to. walk needs this for direct actions, which have no object
// number to remember them by.
bool sameObject(const Object& a, const Object& b)
{
    return a.resolved() == b.resolved();
}

QString programText(unsigned id, const char* fallback)
{
    QString text;
    // The text stays empty when the lookup finds nothing, and the fallback is then read as UTF-8.
    LoadLangString(text, qx::host::kProgramSection, id);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// A Submit Form target that is a mail address: the mail route asks on its own.
bool isMailTarget(const QString& address)
{
    return address.trimmed().startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

// The Submit Form action's target, as the forms module reads it.
QString submitTarget(const Object& action)
{
    // The question shows this address, so it has to stay in step with what the form handler will
    // really use. Unlike in fileSpecText, a "UF" that is a string wins even when it is empty.
    const Object spec = action.get("F");
    if (spec.isString())
        return spec.toText();
    if (spec.isDictionary())
        return spec.get("UF").isString() ? spec.get("UF").toText() : spec.get("F").toText();
    return {};
}

// A "Win" launch string, in the system code page.
QString winString(const Object& win, const char* key)
{
    return QString::fromLocal8Bit(win.get(key).toBytes());
}

}  // namespace

// The index in the table is the answer, so the order must match the kAct constants that
// ExecuteAction switches on. The search starts at 1, so an "S" that reads "Unknown" is treated
// like any other unlisted name.
int GetActionType(const Object& action)
{
    static const char* const names[] = {"Unknown", "GoTo", "GoToR", "GoToE", "Launch", "Thread",
        "URI", "Sound", "Movie", "Hide", "Named", "SubmitForm", "ResetForm", "ImportData",
        "JavaScript", "SetOCGState", "Rendition", "Trans", "GoTo3DView"};
    const std::string s = action.get("S").toName();
    for (int i = 1; i < int(std::size(names)); ++i)
        if (s == names[i])
            return i;
    return kActUnknown;
}

// A closed list compared with case: doNamed refuses a name that is not here, the empty name
// included, before the program sees it.
bool IsDocumentNamedCommandAllowed(const QByteArray& name)
{
    static const char* const allowed[] = {"NextPage", "PrevPage", "FirstPage", "LastPage", "GoBack",
        "GoForward", "ActualSize", "FitPage", "FitWidth", "FitVisible", "ScaleIn", "ScaleOut",
        "ZoomTo", "FullScreen", "Close"};
    return std::any_of(
        std::begin(allowed), std::end(allowed), [&](const char* n) { return name == n; });
}

// Keeps what follows the last forbidden character, so "a/b:c.pdf" becomes "c.pdf" and "dir/"
// becomes "Untitled". The answer is never empty, "." or ".." and holds no separator;
// ExtractEmbeddedFile relies on that when it appends the name to its folder.
QString CleanAttachmentName(const QString& name)
{
    int cut = -1;
    for (int i = 0; i < name.size(); ++i)
        if (QStringLiteral("\"*/:<>?\\|").contains(name.at(i)))
            cut = i;
    const QString last = name.mid(cut + 1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QStringLiteral("Untitled");
    return last;
}

// Tells the executor when a document closes, so that files extracted for it go.
class CPDE_ActionHandlerImpl::DocEvents : public IReader_DocEventHandler {
public:
    explicit DocEvents(CPDE_ActionHandlerImpl* owner)
        : m_owner(owner)
    {}
    void OnDocumentClosed(IPDE_PEDocument* doc) override { m_owner->documentClosed(doc); }

private:
    // Not owned. The executor owns this object and unregisters it in its destructor, so the
    // pointer stays good for as long as events can arrive.
    CPDE_ActionHandlerImpl* m_owner;
};

// m_questionContext is a bare QObject that lives exactly as long as the executor: timers started
// with it as context are dropped when it goes, and a QPointer to it tells a running question
// whether the executor still exists.
CPDE_ActionHandlerImpl::CPDE_ActionHandlerImpl(IPDE_App* app)
    : m_app(app)
    , m_docEvents(std::make_unique<DocEvents>(this))
    , m_questionContext(std::make_unique<QObject>())
{
    if (m_app)
        m_app->RegisterDocEventHandler(m_docEvents.get());
}

CPDE_ActionHandlerImpl::~CPDE_ActionHandlerImpl()
{
    // Comes first, so that no close event reaches an executor whose maps are being taken apart.
    if (m_app)
        m_app->UnregisterDocEventHandler(m_docEvents.get());
    // The list owns its handlers from AddPluginHandler on.
    for (CReader_PluginActionHandler* h : m_plugins)
        delete h;
    m_plugins.clear();
    // Some of these documents were opened from files in the private folder, so they are let go
    // before the folder is removed.
    m_parsers.clear();
    // Extracted files live only as long as the program.
    if (!m_privateDir.isEmpty())
        QDir(m_privateDir).removeRecursively();
}

// The object must have been made with new, and the caller's pointer is dead afterwards.
void CPDE_ActionHandlerImpl::Release()
{
    delete this;
}

// Takes ownership of the handler. Handlers are asked in the order they were added, and the first
// to claim an action ends the search. A null handler is ignored but still answered with 1.
BOOL CPDE_ActionHandlerImpl::AddPluginHandler(CReader_PluginActionHandler* handler)
{
    if (handler)
        m_plugins.push_back(handler);
    return 1;
}

// Tells whether a JavaScript action has any script text, which may sit in a string or in a stream;
// nothing is run.
BOOL CPDE_ActionHandlerImpl::HasScript(const Object& action)
{
    if (GetActionType(action) != kActJavaScript)
        return 0;
    const Object js = action.get("JS");
    if (js.isStream()) {
        try {
            return js.readDecoded().isEmpty() ? 0 : 1;
        } catch (const qx::pdfcore::PdfError&) {
            // A stream that cannot be decoded counts as no script.
            return 0;
        }
    }
    return js.toBytes().isEmpty() ? 0 : 1;
}

// No click stands behind a document that opens, so what the plugins leave runs as unattended.
// skipGoTo leaves out the plain jumps and still runs the rest of the chain.
BOOL CPDE_ActionHandlerImpl::DoOpenAction(
    const Object& action, IPDE_PEDocument* doc, IPDE_DocView* view, BOOL skipGoTo)
{
    for (CReader_PluginActionHandler* h : m_plugins)
        if (h->OnOpenAction(action, doc, view, skipGoTo))
            return 1;
    return walkUnattended(action, doc, view, skipGoTo);
}

BOOL CPDE_ActionHandlerImpl::DoDocumentAction(
    const Object& action, const QString& name, IPDE_PEDocument* doc, IPDE_DocView* view)
{
    for (CReader_PluginActionHandler* h : m_plugins)
        if (h->OnDocumentAction(action, name, doc, view))
            return 1;
    // The action is not walked here: when no plugin claims it, the answer only says whether it
    // carries a script.
    return HasScript(action);
}

// Asks no plugin and runs as attended; the two numbers play no part.
BOOL CPDE_ActionHandlerImpl::DoViewAction(
    int a, const Object& action, int b, IPDE_PEDocument* doc, IPDE_DocView* view)
{
    (void)a;
    (void)b;
    return walk(action, doc, view, 0);
}

BOOL CPDE_ActionHandlerImpl::DoTriggeredAction(
    const Object& action, int trigger, IPDE_PEDocument* doc, IPDE_DocView* view)
{
    for (CReader_PluginActionHandler* h : m_plugins)
        if (h->OnTriggeredAction(action, trigger, doc, view))
            return 1;
    // A press or release of the button (2 or 3) is a person's own act and runs as attended. Other
    // trigger values run as unattended, so their web addresses wait for the question.
    if (trigger == kTriggerButtonDown || trigger == kTriggerButtonUp)
        return walk(action, doc, view, 0);
    return walkUnattended(action, doc, view, 0);
}

BOOL CPDE_ActionHandlerImpl::DoActionWithContext(
    const Object& action, int a, IPDE_PEDocument* doc, IPDE_DocView* view, int b)
{
    (void)a;
    (void)b;
    return walk(action, doc, view, 0);
}

// Following a link counts as attended, so its address is opened without the question unless an
// unattended run is already under way.
BOOL CPDE_ActionHandlerImpl::DoLinkAction(
    const Object& action, IPDE_PEDocument* doc, IPDE_DocView* view)
{
    for (CReader_PluginActionHandler* h : m_plugins)
        if (h->OnLinkAction(action, doc, view))
            return 1;
    return walk(action, doc, view, 0);
}

BOOL CPDE_ActionHandlerImpl::walkUnattended(
    const Object& action, IPDE_PEDocument* doc, IPDE_DocView* view, BOOL skipGoTo)
{
    // A counter and not a flag: when one unattended run starts inside another, the end of the
    // inner one must not lift the hold from the outer one.
    ++m_unattended;
    const BOOL answer = walk(action, doc, view, skipGoTo);
    --m_unattended;
    return answer;
}

// Shows the question and waits for the answer. Without a user interface nobody can agree, so the
// answer is no.
bool CPDE_ActionHandlerImpl::ConfirmConnection(const QString& address)
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui)
        return false;
    // Control characters and line or paragraph separators become blanks, so that an address cannot
    // add lines of its own to the question.
    QString shown = qx::platform::addressForDisplay(address).replace(u'\\', u'/');
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    // The cut shortens only what is shown; the caller goes on with the full address. The longest
    // text shown is 512 characters plus the three dots.
    if (shown.size() > kShownAddressLength)
        shown = shown.left(kShownAddressLength) + QStringLiteral("...");
    // The address goes in by text replacement and not as a format argument, so percent signs
    // inside it have no effect.
    const QString text = programText(kConnectQuestionText,
        "The document is trying to connect to the site:\n\n%s\n\nIf you trust the site, click "
        "\"Yes\", otherwise click \"No\". \n")
                             .replace(QLatin1String("%s"), shown);
    // No is the default button: Enter alone lets nothing out.
    return ui->MessageBox(text,
               qx::platform::MB_YESNO | qx::platform::MB_ICONWARNING | qx::platform::MB_DEFBUTTON2,
               programText(kSecurityWarningText, "Security Warning"), nullptr, 0,
               nullptr) == qx::platform::IDYES;
}

// True means the caller must not go on itself: the work in go is queued, or the same question
// already waits. False means no unattended run is under way and the caller acts at once.
bool CPDE_ActionHandlerImpl::heldForQuestion(
    IPDE_PEDocument* doc, const QString& address, std::function<void()> go)
{
    if (m_unattended <= 0)
        return false;
    // One question for the same address of the same document at a time.
    auto key = std::make_pair(doc, address);
    // A repeated request is dropped together with its go, yet reported as held, so the caller
    // stays quiet.
    if (!m_questions.insert(key).second)
        return true;
    // The executor may go while the question is shown (the program ends): the guard tells.
    QPointer<QObject> alive(m_questionContext.get());
    // The zero delay moves the question to the event loop, after the current walk has returned, so
    // no modal box opens in the middle of a chain. The lambda keeps its own copies, since the
    // caller's address and action may be gone by then.
    QTimer::singleShot(0, m_questionContext.get(), [this, key, alive, go = std::move(go)] {
        m_questions.erase(key);
        // The document may have closed between the request and this moment; then nobody is asked.
        if (key.first && (!m_app || !m_app->IsDocumentOpen(key.first)))
            return;
        // The order matters: the question runs an event loop in which the executor or the document
        // can go. alive is tested before m_app because reading a member of a destroyed executor
        // would be invalid. A request without a document skips the document test.
        if (ConfirmConnection(key.second) && alive &&
            (!key.first || (m_app && m_app->IsDocumentOpen(key.first))))
            go();
    });
    return true;
}

void CPDE_ActionHandlerImpl::openAddress(IPDE_PEDocument* doc, const QString& address)
{
    // The address is opened by exactly one of two routes: later from the lambda after a yes, or
    // directly below when nothing holds it.
    if (!m_app || heldForQuestion(doc, address, [this, address] {
            if (m_app)
                m_app->OpenURL(address);
        }))
        return;
    m_app->OpenURL(address);
}

// Depth first over "Next" without recursion: a loop or a long chain cannot exhaust the stack.
BOOL CPDE_ActionHandlerImpl::walk(
    const Object& action, IPDE_PEDocument* doc, IPDE_DocView* view, BOOL skipGoTo)
{
    if (!action.isDictionary())
        return 0;
    // Indirect actions by number; direct ones (rare, never shared) by identity.
    std::set<int> visitedNumbers;
    std::vector<Object> visitedDirect;
    // A stack: the last action pushed is the next one run.
    std::vector<Object> pending {action};
    while (!pending.empty()) {
        const Object current = pending.back();
        pending.pop_back();
        // An array under "Next" may hold entries that are not actions; they are passed over and
        // the chain goes on.
        if (!current.isDictionary())
            continue;
        if (current.isIndirect()) {
            // Meeting an action again ends the whole walk with 0, not just this branch. With A
            // leading to B and B back to A, both run once and then the walk stops.
            if (!visitedNumbers.insert(current.objectNumber()).second)
                return 0;
        } else {
            // A direct action has no number, so it is compared with each direct one seen before.
            if (std::any_of(visitedDirect.begin(), visitedDirect.end(),
                    [&](const Object& seen) { return sameObject(seen, current); }))
                return 0;
            visitedDirect.push_back(current);
        }
        // A script action is stepped over but its "Next" is still followed. Any other action that
        // answers 0 ends the walk, and what is still pending does not run.
        if (GetActionType(current) != kActJavaScript &&
            !ExecuteAction(current, doc, view, skipGoTo))
            return 0;
        // The action may have closed the document or replaced its view.
        if (doc && m_app && !m_app->IsDocumentOpen(doc))
            return 0;
        // A view can be checked only through its document, so a view given without one ends the
        // walk after the first action.
        if (view && (!doc || !doc->IsValidDocView(view)))
            return 0;
        // Array entries are pushed last first, so the first one runs next, with its own chain
        // before its neighbour. If A has [B C] and B leads to D, the order is A, B, D, C.
        const Object next = current.get("Next");
        if (next.isDictionary())
            pending.push_back(next);
        else if (next.isArray())
            for (int i = next.size() - 1; i >= 0; --i)
                pending.push_back(next.at(i));
    }
    return 1;
}

// Runs a single action without its "Next". The answer steers walk: 0 ends the chain, 1 lets it go
// on and does not mean the action had an effect.
BOOL CPDE_ActionHandlerImpl::ExecuteAction(
    const Object& action, IPDE_PEDocument* doc, IPDE_DocView* view, BOOL skipGoTo)
{
    const int type = GetActionType(action);
    Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if ((type == kActGoTo || type == kActGoToR) && pdf) {
        // A destination on a page object of some other document is refused.
        const Object d = action.get("D");
        if (d.isArray()) {
            const Object first = d.at(0);
            // Applies only when the first entry is a page object; a plain page number passes this
            // test.
            if (first.isDictionary() && qx::pdfcore::pageIndexOf(*pdf, first) < 0)
                return 0;
        } else if (d.isName() || d.isString()) {
            const QByteArray name = nameOrBytes(d);
            const auto found = qx::pdfcore::namedDestination(*pdf, name);
            // A name this document does not know passes, because in a GoToR it is looked up later
            // in the target file. Only a name that is found and leads nowhere is refused.
            if (found && !found->isValid())
                return 0;
        }
    }
    switch (type) {
    case kActGoTo:
        // A skipped jump still answers 1, so the actions after it run.
        if (!skipGoTo && view)
            view->GoToDest(action.get("D"));
        return 1;
    case kActGoToR:
        doGoToR(action, doc);
        return 1;
    case kActGoToE:
        doGoToE(action, doc);
        return 1;
    case kActLaunch:
        doLaunch(action, doc);
        return 1;
    case kActURI:
        doURI(action, doc);
        return 1;
    case kActNamed:
        // A refused or failed command, and also "Close", answers 0 and so ends the chain.
        return doNamed(action);
    case kActHide:
        if (m_formHandler)
            m_formHandler->DoHide(action, doc);
        return 1;
    case kActSubmitForm:
        if (m_formHandler) {
            const QString target = submitTarget(action);
            // An empty target or a mail address goes straight to the form handler. A held
            // submission counts as done, so the rest of the chain runs before the person has
            // answered.
            if (!target.isEmpty() && !isMailTarget(target) &&
                heldForQuestion(doc, target, [this, action, doc] {
                    // By the time of the answer the view passed in may be gone, so the document is
                    // asked for its current one.
                    if (m_formHandler)
                        m_formHandler->DoSubmitForm(
                            action, doc, doc ? doc->GetCurrentDocView() : nullptr);
                }))
                return 1;
            m_formHandler->DoSubmitForm(action, doc, view);
        }
        return 1;
    case kActResetForm:
        if (m_formHandler)
            m_formHandler->DoResetForm(action, doc);
        return 1;
    case kActImportData:
        if (m_formHandler)
            m_formHandler->DoImportData(action, doc, view);
        return 1;
    // Types without a case, such as Sound or Movie, do nothing here but let their "Next" run.
    default:
        return 1;
    }
}

// Compares names as text without regard to case and does not resolve links or "..", so the path
// has to come in the form in which the document was opened.
IPDE_PEDocument* CPDE_ActionHandlerImpl::findOpenDocument(const QString& path)
{
    if (!m_app || path.isEmpty())
        return nullptr;
    for (int i = 0, n = m_app->CountDocuments(); i < n; ++i) {
        IPDE_PEDocument* d = m_app->GetDocument(i);
        if (d && d->GetFilePath(0, 1).compare(path, Qt::CaseInsensitive) == 0)
            return d;
    }
    return nullptr;
}

// Opens or activates another file and then moves its view to "D". Web addresses leave early
// through openAddress, and their destination is not used.
void CPDE_ActionHandlerImpl::doGoToR(const Object& action, IPDE_PEDocument* doc)
{
    if (!m_app)
        return;
    QString path = fileSpecText(action.get("F"));
    if (path.isEmpty())
        return;
    IPDE_PEDocument* target = nullptr;
    // A name that does not end in ".pdf" skips the address, folder and already-open steps and goes
    // to the opener as it is written.
    if (endsInPdf(path)) {
        if (isUrl(path)) {
            openAddress(doc, path);
            return;
        }
        if (isRelative(path)) {
            path = joinToDocumentFolder(doc, path);
            if (isUrl(path)) {
                openAddress(doc, path);
                return;
            }
        }
        // Links and ".." are resolved so that the name can match an open document; a file that is
        // missing or unreadable keeps the path it had.
        const QFileInfo info(path);
        if (info.isFile() && info.isReadable())
            path = info.canonicalFilePath();
        target = findOpenDocument(path);
        if (target)
            m_app->ActivateDocument(target);
    }
    if (!target)
        target = m_app->OpenDocumentFile(path, 0, 1, QString(), 1);
    if (!target)
        return;

    PDE_ViewDest dest;
    const Object d = action.get("D");
    Document* targetPdf = target->GetPDFDocument();
    // The name is looked up in the target file, not in the document that holds the action.
    if (d.isName() || d.isString()) {
        const auto found =
            targetPdf ? qx::pdfcore::namedDestination(*targetPdf, nameOrBytes(d)) : std::nullopt;
        if (!found || !found->isValid())
            return;
        dest.pageIndex = found->pageIndex;
        dest.fitType = fitTypeOf(found->kind);
        for (const auto& p : found->params)
            dest.params.push_back(p ? float(*p) : 0.f);
        // A missing parameter means "keep what the view has", but dest can only carry it as 0.
        // Such a destination therefore goes to the view as an array; if no array can be made, the
        // zeros are used.
        const bool hasNull = std::any_of(
            found->params.begin(), found->params.end(), [](const auto& p) { return !p; });
        IPDE_DocView* view = target->GetCurrentDocView();
        if (hasNull && view) {
            const Object array = qx::pdfcore::coreCall(
                Object(), [&] { return qx::pdfcore::destinationObject(*targetPdf, *found); });
            if (!array.isNull()) {
                view->GoToDest(array);
                return;
            }
        }
    } else if (d.isArray()) {
        // Entry 0 is the page and entry 1 the fit name, so parameters start at 2. One entry that
        // is not a number, such as the nulls in [3 /XYZ null 700 null], sends the whole array to
        // the view.
        for (int i = 2; i < d.size(); ++i) {
            if (!d.at(i).isNumber()) {
                if (IPDE_DocView* view = target->GetCurrentDocView())
                    view->GoToDest(d);
                return;
            }
        }
        GetDestPageIndex(target, d, &dest.pageIndex);
        GetDestZoomMode(d, &dest.fitType);
        for (int i = 2; i < d.size(); ++i)
            dest.params.push_back(float(d.at(i).toReal()));
    } else {
        // Without a usable "D" the file has still been opened; only the jump is left out.
        return;
    }
    if (IPDE_DocView* view = target->GetCurrentDocView())
        view->GoToView(dest);
}

// Settles the name first ("Win" before "F", then web address, then document folder) and only then
// picks a route: another program for other files, this one for a PDF.
void CPDE_ActionHandlerImpl::doLaunch(const Object& action, IPDE_PEDocument* doc)
{
    if (!m_app)
        return;
    QString file = fileSpecText(action.get("F"));
    const Object win = action.get("Win");
    QString parameters, directory;
    bool open = true;
    if (win.isDictionary()) {
        const QString winFile = winString(win, "F");
        if (!winFile.isEmpty())
            file = winFile;
        parameters = winString(win, "P");
        directory = winString(win, "D");
        // Anything but "Print", a missing "O" included, means open.
        open = win.get("O").toBytes() != "Print";
    }
    if (file.isEmpty())
        return;
    if (isUrl(file)) {
        openAddress(doc, QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')));
        return;
    }
    if (isRelative(file)) {
        const QString joined = joinToDocumentFolder(doc, file);
        if (isUrl(joined)) {
            openAddress(doc, QString(joined).replace(QLatin1Char('\\'), QLatin1Char('/')));
            return;
        }
        // There are no system folders to search here: a missing file keeps its relative name.
        if (QFileInfo::exists(joined))
            file = joined;
    }
    if (!endsInPdf(file)) {
        // A failed launch falls through to the check at the end, which decides whether to show the
        // message.
        if (m_app->LaunchExternalFile(file, parameters, directory, open ? 1 : 0))
            return;
    } else if (IPDE_PEDocument* openDoc = findOpenDocument(file)) {
        m_app->ActivateDocument(openDoc);
        return;
    } else if (QFileInfo::exists(file)) {
        // When document actions are restricted, the file is handed to the user interface instead
        // of being opened here.
        if (m_app->IsDocumentActionRestricted()) {
            if (IReader_UIMgr* ui = m_app->GetUIMgr())
                ui->OpenDocumentExternally(file);
        } else if (m_app->OpenDocumentFile(file, 0, 1, QString(), 1)) {
            return;
        }
    }
    // Reached when no route above succeeded or the file was handed over. Only a missing file gets
    // the message; a file that exists but did not open ends without one.
    if (!QFileInfo::exists(file.left(kMaxPath))) {
        if (IReader_UIMgr* ui = m_app->GetUIMgr())
            ui->MessageBox(QStringLiteral("File not found. Maybe the file was moved, renamed, or "
                                          "deleted, please check."),
                qx::platform::MB_OK | qx::platform::MB_ICONEXCLAMATION, QString(), nullptr, 0,
                nullptr);
    }
}

void CPDE_ActionHandlerImpl::doURI(const Object& action, IPDE_PEDocument* doc)
{
    // Addresses go to the host's opener and its allow rules; a mail address to the mail route,
    // which asks on its own.
    if (!m_app)
        return;
    const QByteArray address = action.get("URI").toBytes();
    if (address.isEmpty())
        return;
    if (address.left(7).compare("mailto:", Qt::CaseInsensitive) == 0) {
        // A bare "mailto:" is exactly seven characters and gives an empty recipient; anything
        // longer is passed on whole, with the scheme still in front.
        const QString to = address.size() > 7 ? QString::fromUtf8(address) : QString();
        int result = 0;
        m_app->MailFromDocument(
            QString(), to, QString(), QString(), QString(), QString(), &result, 1, nullptr, 1, 0);
        return;
    }
    const QByteArray lower = address.toLower();
    // Text with neither a dot nor "http" in it, such as "intro", is dropped without a message.
    if (!lower.contains('.') && !lower.contains("http"))
        return;
    openAddress(doc, QString::fromUtf8(address));
}

BOOL CPDE_ActionHandlerImpl::doNamed(const Object& action)
{
    const QByteArray name = QByteArray::fromStdString(action.get("N").toName());
    if (!m_app || !IsDocumentNamedCommandAllowed(name))
        return 0;
    const BOOL ran = m_app->ExecuteNamedCommand(name);
    // "Close" answers 0 even when it ran: the document is going away, so walk must not carry on
    // with it.
    return ran && name != "Close" ? 1 : 0;
}

// ---- Embedded go-to ----

void CPDE_ActionHandlerImpl::CountTargetLevels(const Object& target, int* count)
{
    // Adds to the count and does not reset it, so the caller starts it at 0. A target with one "T"
    // inside it counts 2. The limit of 1000 ends a "T" chain that loops back on itself.
    if (!count)
        return;
    Object t = target;
    for (int guard = 0; t.isDictionary() && guard < 1000; ++guard) {
        ++*count;
        t = t.get("T");
    }
}

// Moves the view of a document that is already open; an empty array or a document without a view
// changes nothing.
void CPDE_ActionHandlerImpl::goToDestArray(IPDE_PEDocument* target, const Object& dest)
{
    if (!target || !dest.isArray() || dest.size() == 0)
        return;
    IPDE_DocView* view = target->GetCurrentDocView();
    if (!view)
        return;
    // A null parameter keeps the view's own value, which only the array itself can say.
    for (int i = 2; i < dest.size(); ++i) {
        if (!dest.at(i).isNumber()) {
            view->GoToDest(dest);
            return;
        }
    }
    PDE_ViewDest vd;
    GetDestPageIndex(target, dest, &vd.pageIndex);
    GetDestZoomMode(dest, &vd.fitType);
    for (int i = 2; i < dest.size(); ++i)
        vd.params.push_back(float(dest.at(i).toReal()));
    view->GoToView(vd);
}

// Goes either up, to the document this one was extracted from, or down, into an embedded file that
// is extracted and opened as a document of its own.
void CPDE_ActionHandlerImpl::doGoToE(const Object& action, IPDE_PEDocument* doc)
{
    if (!m_app || !doc)
        return;
    const Object t = action.get("T");
    IPDE_PEDocument* target = nullptr;
    if (nameOrBytes(t.get("R")) == "P") {
        // The parent is the document this one was extracted from, level by level.
        int levels = 0;
        // Each dictionary in the "T" chain is one step up, so two nested targets lead to the
        // parent's parent.
        CountTargetLevels(t, &levels);
        IPDE_PEDocument* at = doc;
        for (int i = 0; i < levels && at; ++i) {
            // The climb ends without a target at a document that has no recorded parent, or whose
            // parent has closed and was set to null by documentClosed.
            auto it = m_parents.find(at);
            at = it == m_parents.end() ? nullptr : it->second;
        }
        if (at && m_app->IsDocumentOpen(at) && m_app->ActivateDocument(at))
            target = at;
    } else {
        const Object fileSpec = ResolveEmbeddedTarget(doc, action);
        if (fileSpec.isNull())
            return;
        const QString path = ExtractEmbeddedFile(fileSpec);
        if (path.isEmpty())
            return;
        target = m_app->OpenDocumentFile(path, 1, 1, QString(), 1);
        if (!target) {
            // No document was opened, so no close event will come to remove the file later.
            removeExtracted(path);
            return;
        }
        // documentClosed needs both entries: the first to delete the file, the second to find or
        // clear the parent.
        m_extractedFiles[target] = path;
        m_parents[target] = doc;
        if (auto* opened = dynamic_cast<CPE_DocumentImpl*>(target))
            opened->SetOpenerDocument(doc);
    }
    if (target)
        goToDestArray(target, action.get("D"));
}

// Gives the file specification of the innermost target, or a null object when a step fails.
// Without "F" the search starts in this document and only for a child target; with "F" it starts
// in the file named there.
Object CPDE_ActionHandlerImpl::ResolveEmbeddedTarget(IPDE_PEDocument* doc, const Object& action)
{
    Object found;
    Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    const Object t = action.get("T");
    const Object f = action.get("F");
    if (f.isNull()) {
        if (pdf && nameOrBytes(t.get("R")) == "C")
            WalkTargetChain(t, found, *pdf);
        return found;
    }
    QString name = fileSpecText(f);
    if (name.isEmpty())
        return found;
    if (isRelative(name))
        name = joinToDocumentFolder(doc, name);
    qx::pdfcore::OpenResult opened = Document::open(name);
    if (!opened.ok())
        return found;
    // Kept until the destructor, so that the document behind the returned object outlives this
    // method.
    m_parsers.push_back(opened.document);
    WalkTargetChain(t, found, opened.document);
    return found;
}

// Goes one "T" level deeper per turn. fileSpec comes in null and leaves as the last file found, or
// null if a level fails. searchDoc is a copy, so moving on to an inner document does not touch the
// caller's. The limit of 100 ends a chain that loops.
void CPDE_ActionHandlerImpl::WalkTargetChain(
    const Object& target, Object& fileSpec, Document searchDoc)
{
    Object level = target;
    for (int guard = 0; level.isDictionary() && guard < 100; ++guard) {
        if (!fileSpec.isNull()) {
            // The file found one level up is the document to search now.
            const QString path = ExtractEmbeddedFile(fileSpec);
            // Cleared before the next search, so that a failed level answers null and not the file
            // that contains it.
            fileSpec = Object();
            if (path.isEmpty())
                return;
            qx::pdfcore::OpenResult opened = Document::open(path);
            if (!opened.ok())
                return;
            m_parsers.push_back(opened.document);
            searchDoc = opened.document;
        }
        const QString n = level.get("N").toText();
        if (!n.isEmpty()) {
            const Object names =
                qx::pdfcore::catalog(searchDoc).getPath("Names/EmbeddedFiles/Names");
            if (!names.isArray())
                return;
            // The array holds names and specifications in turn. The keys are not compared: each
            // indirect dictionary is matched by its own "UF", and if several match, the last one
            // wins.
            for (int i = 0; i < names.size(); ++i) {
                const Object item = names.at(i);
                if (item.isIndirect() && item.isDictionary() && item.get("UF").toText() == n)
                    fileSpec = item;
            }
        } else if (nameOrBytes(level.get("R")) == "C") {
            // Here "P" and "A" must be numbers counted from 0; a missing one becomes -1 and ends
            // the search.
            const int pageIndex = int(level.get("P").toInt(-1));
            const int annotIndex = int(level.get("A").toInt(-1));
            if (pageIndex < 0 || annotIndex < 0)
                return;
            try {
                const Object annots =
                    qx::pdfcore::pageDictionary(searchDoc, pageIndex).get("Annots");
                if (annots.isArray())
                    fileSpec = annots.at(annotIndex).get("FS");
            } catch (const qx::pdfcore::PdfError&) {
                return;
            }
        }
        if (fileSpec.isNull())
            return;
        level = level.get("T");
    }
}

// Makes the folder on first use. m_privateDir is set only after both folders exist, so a name in
// it means everything is ready.
bool CPDE_ActionHandlerImpl::ensurePrivateFolder()
{
    if (!m_privateDir.isEmpty())
        return true;
    QByteArray templ =
        qx::platform::nativePath(QDir::tempPath() + QStringLiteral("/qx-actions-XXXXXX"));
    // mkdtemp writes the chosen name over the X characters in templ and makes a folder only this
    // user can enter.
    if (!::mkdtemp(templ.data()))
        return false;
    const QString dir = qx::platform::pathFromNative(templ);
    if (::mkdir(qx::platform::nativePath(dir + QStringLiteral("/$kvt_")).constData(), 0700) != 0) {
        ::rmdir(templ.constData());
        return false;
    }
    m_privateDir = dir;
    return true;
}

// Answers the path of the written file, or empty text on failure. Each extraction gets its own
// numbered folder, so two files of the same name can exist side by side and keep that name for
// display.
QString CPDE_ActionHandlerImpl::ExtractEmbeddedFile(const Object& fileSpec)
{
    if (!fileSpec.isDictionary() || !ensurePrivateFolder())
        return {};
    const QString rawName = fileSpec.get("UF").toText();
    if (rawName.isEmpty())
        return {};
    const QString base = m_privateDir + QStringLiteral("/$kvt_/");
    QString job;
    for (int i = 0; i < 100000; ++i) {
        const QString candidate = base + QString::asprintf("%05d", i);
        // mkdir both tests and claims the number in one step: if "00000" exists, "00001" is tried
        // next. An error other than "exists" would come back for every number, so it ends the
        // search.
        if (::mkdir(qx::platform::nativePath(candidate).constData(), 0700) == 0) {
            job = candidate + QLatin1Char('/');
            break;
        }
        if (errno != EEXIST)
            return {};
    }
    if (job.isEmpty())
        return {};
    const QString name = CleanAttachmentName(rawName);
    QString path = job + name;
    // The path as a whole must stay within 260 characters; beyond that a short fixed name is used.
    if (path.size() > kMaxPath)
        path = job + QStringLiteral("Temp.pdf");

    const Object ef = fileSpec.get("EF");
    const Object stream = ef.get("F");
    for (int attempt = 0; attempt <= kCreateRetries; ++attempt) {
        // The second try puts "00000" before the name, the third "00001", and so on.
        if (attempt > 0)
            path = job + QString::asprintf("%05d", attempt - 1) + name;
        const QByteArray native = qx::platform::nativePath(path);
        // O_EXCL and O_NOFOLLOW make the call fail when anything, even a link, already has this
        // name, so an existing file is never written over. Mode 0600 keeps the content to this
        // user.
        const int fd =
            ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A longer name in the same folder cannot cure these errors, so the tries stop; after
            // others the next name is tried.
            if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == EINVAL)
                break;
            continue;
        }
        // A specification without an "EF" dictionary still gives a path, to an empty file.
        if (!ef.isDictionary()) {
            ::close(fd);
            m_writtenFiles.push_back(path);
            return path;
        }
        bool written = false;
        if (stream.isStream()) {
            try {
                const QByteArray data = stream.readDecoded();
                qsizetype done = 0;
                // write may take fewer bytes than offered, so the rest is offered again. An early
                // stop leaves done short of the size, and the file then counts as not written.
                while (done < data.size()) {
                    const ssize_t n =
                        ::write(fd, data.constData() + done, size_t(data.size() - done));
                    if (n <= 0)
                        break;
                    done += n;
                }
                // An empty stream counts as written, since 0 of 0 bytes are done.
                written = done == data.size();
            } catch (const qx::pdfcore::PdfError&) {}
        }
        ::close(fd);
        if (written) {
            m_writtenFiles.push_back(path);
            return path;
        }
        ::unlink(native.constData());
        // Another name would not help after a failed read or write. The partial file is already
        // gone, which leaves the folder empty for rmdir.
        break;
    }
    ::rmdir(qx::platform::nativePath(job).constData());
    return {};
}

// The file goes first because rmdir removes only an empty folder; the folder is the numbered one
// made for this file alone.
void CPDE_ActionHandlerImpl::removeExtracted(const QString& path)
{
    if (path.isEmpty())
        return;
    ::unlink(qx::platform::nativePath(path).constData());
    ::rmdir(qx::platform::nativePath(QFileInfo(path).path()).constData());
    m_writtenFiles.erase(
        std::remove(m_writtenFiles.begin(), m_writtenFiles.end(), path), m_writtenFiles.end());
}

// Called for every document that closes, extracted or not. The pointer serves as a key and for
// comparison and is not followed.
void CPDE_ActionHandlerImpl::documentClosed(IPDE_PEDocument* doc)
{
    if (auto it = m_extractedFiles.find(doc); it != m_extractedFiles.end()) {
        removeExtracted(it->second);
        m_extractedFiles.erase(it);
    }
    m_parents.erase(doc);
    for (auto& [child, parent] : m_parents)
        if (parent == doc) {
            // The child keeps its entry with a null parent, so a later jump to the parent finds
            // nothing instead of following a pointer to a closed document.
            parent = nullptr;
            if (auto* opened = dynamic_cast<CPE_DocumentImpl*>(child))
                opened->SetOpenerDocument(nullptr);
        }
}
