// CPE_AppImpl: web addresses under the web-access rules, form submission and the mail requests
// of documents.
#include "host/app_impl.h"
#include "host/form_transfer.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/web_address.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// These are text ids, turned into the words of the current language by programText.
constexpr int kTextSecurityBlock = 4245;
constexpr int kTextAlwaysAllow = 4252;
constexpr int kTextAlwaysBlock = 4253;
constexpr int kTextFormDataBody = 5220;
constexpr int kTextProductName = 5238;
constexpr int kTextNoConnection = 5300;
constexpr int kTextMailRefused = 5334;
constexpr int kTextMailConfirm = 5335;
constexpr int kTextSecurityWarning = 5396;

// Service numbers of the transport.
constexpr int kServiceFtp = 1;
constexpr int kServiceHttp = 3;
constexpr int kServiceFile = 4097;
constexpr int kServiceMail = 4098;
constexpr int kServiceHttps = 4107;

// Suffixes under which a site keeps one more label ("co.kr") or two ("com").
const QString& siteSuffixes()
{
    // The adjacent pieces join into one string, so a bar must stand at each seam; without it the
    // two neighbouring suffixes would run together into one.
    static const QString list = QStringLiteral(
        "||co.kr|co.jp|co.cn|com.cn|net.cn|org.cn|gov.cn|com.hk|"
        "\u516C\u53F8|\u4E2D\u56FD|\u7F51\u7EDC"
        "|com|net|org|int|edu|gov|mil|arpa|Asia|biz|info|name|pro|coop|aero|museum|"
        "ac|ad|ae|af|ag|ai|al|am|an|ao|aq|ar|as|at|au|aw|ax|az|ba|bb|bd|be|bf|bg|bh|bi|bj|bm|bn|"
        "bo|br|bs|bt|bv|bw|by|bz|ca|cc|cd|cf|cg|ch|ci|ck|cl|cm|cn|co|cr|cu|cv|cx|cy|cz|de|dj|dk|"
        "dm|do|dz|ec|ee|eg|er|es|et|eu|fi|fj|fk|fm|fo|fr|ga|gb|gd|ge|gf|gg|gh|gi|gl|gm|gn|gp|gq|"
        "gr|gs|gt|gu|gw|gy|hk|hm|hn|hr|ht|hu|id|ie|il|im|in|io|iq|ir|is|it|je|jm|jo|jp|ke|kg|kh|"
        "ki|km|kn|kp|kr|kw|ky|kz|la|lb|lc|li|lk|lr|ls|lt|lu|lv|ly|ma|mc|md|me|mg|mh|mk|ml|mm|mn|"
        "mo|mp|mq|mr|ms|mt|mu|mv|mw|mx|my|mz|na|nc|ne|nf|ng|ni|nl|no|np|nr|nu|nz|om|pa|pe|pf|pg|"
        "ph|pk|pl|pm|pn|pr|ps|pt|pw|py|qa|re|ro|rs|ru|rw|sa|sb|sc|sd|se|sg|sh|si|sj|sk|sl|sm|sn|"
        "so|sr|st|su|sv|sy|sz|tc|td|tf|tg|th|tj|tk|tl|tm|tn|to|tp|tr|tt|tv|tw|tz|ua|ug|uk|um|us|"
        "uy|uz|va|vc|ve|vg|vi|vn|vu|wf|ws|ye|yt|yu|za|zm|zw|");
    return list;
}

bool startsWithWww(const QString& text)
{
    return text.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

// Plain replacement instead of a printf call, so percent signs within an address have no special
// meaning. A text without "%s" comes back unchanged.
QString fillIn(QString text, const QString& value)
{
    text.replace(QLatin1String("%s"), value);
    return text;
}

// The decision of the site list for `site`, or empty when the list has none.
QString listedDecision(const QString& list, const QString& site)
{
    // An empty text is found at every position, so without this test an address without a site
    // would pick up the first entry's decision.
    if (site.isEmpty())
        return {};
    // Entries read "site|decision,". In "a.org|Yes,b.org|No," the site "b.org" is found at 10,
    // after a comma, and the text between its bar and the next comma, "No", is the answer.
    for (qsizetype at = list.indexOf(site); at >= 0; at = list.indexOf(site, at + 1)) {
        // A hit must start an entry: "b.org" inside "web.org" has a letter before it and is passed
        // over.
        if (at > 0 && list.at(at - 1) != QLatin1Char(',') && list.at(at - 1) != QLatin1Char(' '))
            continue;
        const qsizetype bar = list.indexOf(QLatin1Char('|'), at + site.size());
        if (bar < 0)
            return {};
        const qsizetype comma = list.indexOf(QLatin1Char(','), bar + 1);
        // The last entry may lack its comma; the length -1 then takes the rest of the list.
        return list.mid(bar + 1, comma < 0 ? -1 : comma - bar - 1);
    }
    return {};
}

// The query value after "name=" when `piece` begins with it (letter case ignored).
bool takeField(const QString& piece, QLatin1String name, QString& out)
{
    if (!piece.startsWith(name, Qt::CaseInsensitive))
        return false;
    // An empty value still counts as a match, so "cc=" clears the field and returns true.
    out = piece.mid(name.size());
    return true;
}

// The service a submission address names; 0 when none of the transport's.
int serviceOfAddress(const QString& address)
{
    // Blanks around the address are ignored. Mail addresses and plain absolute paths are settled
    // first; the rest must pass isUrl before the scheme is read.
    const QString text = address.trimmed();
    if (text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return kServiceMail;
    if (text.startsWith(QLatin1Char('/')))
        return kServiceFile;
    if (!qx::platform::isUrl(text))
        return 0;
    const QString scheme = text.left(text.indexOf(QLatin1Char(':'))).toLower();
    if (scheme == u"http")
        return kServiceHttp;
    if (scheme == u"https")
        return kServiceHttps;
    if (scheme == u"ftp")
        return kServiceFtp;
    if (scheme == u"file")
        return kServiceFile;
    return 0;
}

QByteArray serviceName(int service)
{
    switch (service) {
    case kServiceFtp:
        return "FTP";
    case kServiceHttp:
        return "HTTP";
    case kServiceFile:
        return "File";
    case kServiceMail:
        return "Mailto";
    case kServiceHttps:
        return "HTTPS";
    default:
        return {};
    }
}

// A new empty file in the temporary folder whose name begins with "rlx"; empty on failure.
QString makeTemporaryFile()
{
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("rlxXXXXXX")));
    // With automatic removal on, the file would vanish when this object goes out of scope. The
    // caller therefore has to delete it.
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

// Hands a message to the desktop's mail program through xdg-email (no shell: every part is
// one argument); 1 when the program took it.
int xdgEmail(const QString& to, const QString& cc, const QString& bcc, const QString& subject,
    const QString& body, const QString& attachment)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return 0;
    QStringList arguments {QStringLiteral("--utf8")};
    auto list = [](const QString& text) {
        QStringList out;
        for (const QString& part : QString(text)
                                       .replace(QLatin1Char(','), QLatin1Char(';'))
                                       .split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                out << part.trimmed();
        return out;
    };
    for (const QString& address : list(cc))
        arguments << QStringLiteral("--cc") << address;
    for (const QString& address : list(bcc))
        arguments << QStringLiteral("--bcc") << address;
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << body;
    // An absolute path does not depend on the folder in which the mail program looks for relative
    // names.
    if (!attachment.isEmpty())
        arguments << QStringLiteral("--attach") << QFileInfo(attachment).absoluteFilePath();
    const QStringList recipients = list(to);
    // Without a recipient nothing is started and the answer is 0, even if there is a subject, a
    // body or an attachment.
    if (recipients.isEmpty())
        return 0;
    // A recipient never reads as an option.
    arguments << QStringLiteral("--");
    arguments << recipients;
    // The calling thread blocks until the program ends, for at most 60 seconds. A program that
    // cannot be started or runs longer gives 0, and the destructor of QProcess ends one still
    // running.
    QProcess process;
    process.start(program, arguments);
    // The mail program reads the attachment before the caller removes it.
    if (!process.waitForFinished(60000))
        return 0;
    // A crash is told apart from a normal end first, as the exit code means something only after a
    // normal end.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? 1 : 0;
}

}  // namespace

QString qx::host::SiteOfHost(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    const qsizetype n = parts.size();
    if (n < 3)
        return host;
    const QString lastTwo = parts[n - 2] + QLatin1Char('.') + parts[n - 1];
    if (siteSuffixes().contains(lastTwo))
        return parts[n - 3] + QLatin1Char('.') + lastTwo;
    if (siteSuffixes().contains(parts[n - 1]))
        return lastTwo;
    return host;
}

// The entries of the BROWSER variable come first, in their order, then the two usual launcher
// names. Names that match no executable are left out, and one found twice is listed once.
QStringList qx::host::BrowserCandidates()
{
    QStringList names = QProcessEnvironment::systemEnvironment()
                            .value(QStringLiteral("BROWSER"))
                            .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    names << QStringLiteral("x-www-browser") << QStringLiteral("sensible-browser");
    QStringList found;
    for (const QString& name : names) {
        const QString program = QStandardPaths::findExecutable(name.trimmed());
        if (!program.isEmpty() && !found.contains(program))
            found << program;
    }
    return found;
}

QString CPE_AppImpl::programText(int id)
{
    QString text;
    LoadString(text, nullptr, qx::host::kProgramSection, id);
    return text;
}

BOOL CPE_AppImpl::OpenURL(const QString& address)
{
    QString url = address.trimmed();
    if (!qx::platform::isUrl(url) && startsWithWww(url))
        url.prepend(QLatin1String("http://"));
    if (!qx::platform::isUrl(url) && m_activeDocument) {
        QString link = url;
        if (link.startsWith(QLatin1Char('/')))
            link.remove(0, 1);
        const QString source = m_activeDocument->GetSourceFilePath();
        if (!source.isEmpty()) {
            QString base = source.left(source.lastIndexOf(QLatin1Char('/')) + 1);
            if (!base.endsWith(QLatin1Char('/')))
                base += QLatin1Char('/');
            url = base + link;
        } else {
            const QString path = m_activeDocument->GetFilePath(1, 1);
            if (!path.isEmpty() && !qx::platform::isUrl(path)) {
                const QString folder = QFileInfo(path).absolutePath();
                QString base = QUrl::fromLocalFile(folder).toString();
                if (!base.endsWith(QLatin1Char('/')))
                    base += QLatin1Char('/');
                url = base + link;
            }
        }
    }
    // The rules are asked after the address is complete, so they judge the target that is really
    // opened and not the short link.
    if (!IsWebAccessAllowed(url))
        return 0;
    return openResolvedAddress(url);
}

// Web and mail addresses go to the desktop (then to a browser); a file address only when it
// names an existing PDF file, which this program opens; anything else is refused.
BOOL CPE_AppImpl::openResolvedAddress(const QString& address)
{
    const QUrl target = qx::platform::openableUrl(address);
    if (target.isValid()) {
        if (qx::platform::openUrl(target))
            return 1;
        OpenInDefaultBrowser(address);
        return 0;
    }
    // An empty path means the address names no PDF file that may be opened here, and the user is
    // then told of the refusal.
    const QString pdf = qx::platform::localPdfOfUrl(address);
    if (!pdf.isEmpty())
        return OpenDocumentFile(pdf, 0, 0, QString(), 0) ? 1 : 0;
    qx::platform::messageBox(qx::platform::refusedAddressMessage(address), QString(),
        qx::platform::MB_OK | qx::platform::MB_ICONWARNING);
    return 0;
}

// Mode 0 allows everything and mode 1 blocks everything, both without reading the site list. In
// the other modes a listed decision comes first; for sites without one, mode 4 allows, mode 5
// blocks, and the rest allow the site and add it to the list.
BOOL CPE_AppImpl::IsWebAccessAllowed(QString address)
{
    CPE_Preferences& prefs = thePreferences();
    // The list is searched with letter case observed, so the lower case used here is also the form
    // in which new sites are stored.
    address = address.trimmed().toLower();
    if (prefs.webAccessMode == 0)
        return 1;
    QString url = address;
    if (!qx::platform::isUrl(url) && startsWithWww(url))
        url.prepend(QLatin1String("http://"));
    QString site = qx::host::SiteOfHost(QUrl(url, QUrl::TolerantMode).host());
    // An address without a host, such as a file path, is looked up and listed under its full text.
    if (site.isEmpty())
        site = address;
    if (prefs.webAccessMode == 1) {
        ShowWebAccessBlocked(site);
        return 0;
    }
    const QString decision = listedDecision(prefs.webAccessSites, site);
    const QString allow = programText(kTextAlwaysAllow);
    if (!decision.isEmpty()) {
        // A decision is stored as a word of the program's language, or as the fixed "Yes" or "No",
        // so both forms are compared.
        if (decision == programText(kTextAlwaysBlock) || decision == u"No") {
            ShowWebAccessBlocked(site);
            return 0;
        }
        if (decision == allow || decision == u"Yes")
            return 1;
    }
    if (prefs.webAccessMode == 4)
        return 1;
    if (prefs.webAccessMode == 5) {
        ShowWebAccessBlocked(site);
        return 0;
    }
    // Writes the form listedDecision reads: "example.org|", the word for allowing, then a comma.
    // That comma is what marks the start of the next entry.
    prefs.webAccessSites += site + QLatin1Char('|') + allow + QLatin1Char(',');
    return 1;
}

void CPE_AppImpl::ShowWebAccessBlocked(const QString& site)
{
    // The site follows the message text directly, so any gap between them has to be part of that
    // text.
    const QString text = programText(kTextProductName) + QLatin1Char(' ') +
        programText(kTextNoConnection) + qx::platform::addressForDisplay(site);
    qx::platform::messageBox(text, programText(kTextSecurityBlock),
        qx::platform::MB_OK | qx::platform::MB_ICONEXCLAMATION);
}

BOOL CPE_AppImpl::OpenInDefaultBrowser(const QString& address)
{
    // Only what the desktop would take: never a program path or a local file.
    if (!qx::platform::openableUrl(address).isValid())
        return 0;
    // Candidates are tried in order until one starts. The address is passed as a single argument
    // without a shell, so its special characters are not interpreted.
    for (const QString& program : qx::host::BrowserCandidates())
        if (QProcess::startDetached(program, {address.trimmed()}))
            return 1;
    return 0;
}

BOOL CPE_AppImpl::ParseMailto(
    const QString& address, QString& to, QString& cc, QString& bcc, QString& subject, QString& body)
{
    const QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return 0;
    const QString rest = text.mid(7);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    // The "@" is asked for only when there is no query: "mailto:?subject=Hi" is accepted and
    // leaves the recipients empty.
    if (question < 0 && !rest.contains(QLatin1Char('@')))
        return 0;
    to = question < 0 ? rest : rest.left(question);
    cc.clear();
    bcc.clear();
    subject.clear();
    body.clear();
    if (question >= 0) {
        for (const QString& raw : rest.mid(question + 1).split(QLatin1Char('&'))) {
            const QString piece = raw.trimmed();
            // The chain stops at the first name that fits, and unknown fields are ignored. If a
            // field occurs twice, the later value replaces the earlier one.
            takeField(piece, QLatin1String("cc="), cc) ||
                takeField(piece, QLatin1String("bcc="), bcc) ||
                takeField(piece, QLatin1String("subject="), subject) ||
                takeField(piece, QLatin1String("body="), body);
        }
    }
    if (body.isEmpty())
        body = programText(kTextFormDataBody);
    for (QString* list : {&to, &cc, &bcc})
        list->replace(QLatin1Char(','), QLatin1Char(';'));
    return 1;
}

BOOL CPE_AppImpl::WriteFormDataAsText(const QString& fdfPath, const QString& outputPath)
{
    // The text file is made (empty when the FDF file has no readable fields) and written whole.
    QByteArray data;
    // The lambda holds data by reference, so each call writes what has been gathered by then:
    // nothing after a failed open, all the fields at the end.
    const auto written = [&] {
        return qx::platform::replaceFileAtomically(outputPath, data) ? 1 : 0;
    };
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(fdfPath);
    if (!opened.ok())
        return written();
    try {
        const qx::pdfcore::Object fields =
            qx::pdfcore::catalog(opened.document).get("FDF").get("Fields");
        auto text = [](const qx::pdfcore::Object& value) {
            return value.isName() ? QString::fromStdString(value.toName()) : value.toText();
        };
        // Fields are joined as "name=Ann&city=Rome", with the "&" placed before every field but
        // the first.
        for (int i = 0; i < fields.size(); ++i) {
            const qx::pdfcore::Object field = fields.at(i);
            if (i > 0)
                data += '&';
            data += text(field.get("T")).toLocal8Bit() + '=' + text(field.get("V")).toLocal8Bit();
        }
    } catch (const std::exception&) {
        // An FDF file without readable fields leaves the text empty.
        data.clear();
    }
    return written();
}

// A mail a document asks for: the warning while restricted, else the question; true only for
// Yes.
bool CPE_AppImpl::confirmDocumentMail(const QString& address)
{
    const QString shown = qx::platform::addressForDisplay(address);
    const QString caption = programText(kTextSecurityWarning);
    // Under the restriction the user gets a notice with just an OK button and cannot approve the
    // mail.
    if (thePreferences().documentActionRestriction) {
        qx::platform::messageBox(fillIn(programText(kTextMailRefused), shown), caption,
            qx::platform::MB_OK | qx::platform::MB_ICONEXCLAMATION);
        return false;
    }
    return qx::platform::messageBox(fillIn(programText(kTextMailConfirm), shown), caption,
               qx::platform::MB_YESNO | qx::platform::MB_ICONEXCLAMATION) == qx::platform::IDYES;
}

// Mail addresses need the user's consent and other addresses the web-access rules before the
// transport routine is called. The service name comes from the number that routine reports.
int CPE_AppImpl::SubmitToURL(
    const QString& address, const QByteArray& data, QByteArray& serviceOut, int flags)
{
    serviceOut.clear();
    const int known = serviceOfAddress(address);
    if (known == kServiceMail) {
        serviceOut = "Mailto";
        // Declining the mail answers 1, not 0, so the caller sees the request as dealt with. The 7
        // skips "mailto:".
        if (!confirmDocumentMail(address.trimmed().mid(7)))
            return 1;
    } else if (!(known == 0 && address.startsWith(QLatin1Char('/'))) &&
        !IsWebAccessAllowed(address)) {
        return 0;
    }
    if (!m_formSubmit)
        return 0;
    int service = 0;
    const int result = m_formSubmit(address, QString::fromUtf8(data), flags, &service);
    serviceOut = serviceName(service);
    return result;
}

namespace {

// A static inside a function is built on first use, so a routine can be set at any time during
// start-up. Until then it tests as false, which the senders check.
qx::host::FileSendRoutine& fileSendRoutine()
{
    static qx::host::FileSendRoutine routine;
    return routine;
}

qx::host::MailHandOffRoutine& mailHandOffRoutine()
{
    static qx::host::MailHandOffRoutine routine;
    return routine;
}

int handOffMail(const QString& to, const QString& cc, const QString& bcc, const QString& subject,
    const QString& body, const QString& attachment, BOOL showDialog)
{
    // A routine that has been set replaces the desktop's mail program entirely: its answer is
    // returned even if it fails, without a second try through xdg-email.
    if (mailHandOffRoutine())
        return mailHandOffRoutine()(to, cc, bcc, subject, body, attachment, showDialog);
    // The desktop's mail program always shows its message window.
    return xdgEmail(to, cc, bcc, subject, body, attachment);
}

}  // namespace

void qx::host::SetFileSendRoutine(FileSendRoutine routine)
{
    fileSendRoutine() = std::move(routine);
}

void qx::host::SetMailHandOffRoutine(MailHandOffRoutine routine)
{
    mailHandOffRoutine() = std::move(routine);
}

int qx::host::SendFileToURL(IPDE_App* app, const QString& path, const QString& address,
    QByteArray& reply, QByteArray& service)
{
    reply.clear();
    service.clear();
    if (!app)
        return 0;
    const int known = serviceOfAddress(address);
    if (known == kServiceMail) {
        service = "Mailto";
        int result = 0;
        // No document is passed, so the file at path itself is attached. The question to the user
        // is asked inside this call, and the "mailto:" prefix is left on for ParseMailto to read.
        return app->MailFromDocument(path, address.trimmed(), QString(), QString(), QString(),
                   QString(), &result, 1, nullptr, 1, 0) == 1
            ? 1
            : 0;
    }
    // The web-access rules belong to the facade class, so an application object of another type is
    // refused.
    auto* host = dynamic_cast<CPE_AppImpl*>(app);
    if (!(known == 0 && address.startsWith(QLatin1Char('/'))) &&
        (!host || !host->IsWebAccessAllowed(address)))
        return 0;
    if (!fileSendRoutine())
        return 0;
    int number = 0;
    const int result = fileSendRoutine()(address, path, reply, &number);
    service = serviceName(number);
    return result;
}

// The file to attach for a mail of `doc`: a copy of the document, or the form data of that copy
// as text. Files to delete afterwards are added to `temporaries`.
QString CPE_AppImpl::mailAttachment(
    IPDE_PEDocument* doc, BOOL formDataAsText, QStringList& temporaries)
{
    // The open test comes before the document is asked for its views, so a pointer to a document
    // already closed is not followed.
    if (!doc || !IsDocumentOpen(doc) || doc->CountDocViews() <= 0)
        return {};
    bool temporary = false;
    // Without a copy routine the document's own path is used and temporary stays false. That keeps
    // the user's file off the list of files to delete.
    const QString copy = m_mailCopy ? m_mailCopy(doc, &temporary) : doc->GetFilePath(1, 1);
    if (temporary && !copy.isEmpty())
        temporaries << copy;
    if (copy.isEmpty() || !formDataAsText)
        return copy;
    const QString text = makeTemporaryFile();
    // If no file can be made for the form data, the document copy is attached instead.
    if (text.isEmpty())
        return copy;
    temporaries << text;
    WriteFormDataAsText(copy, text);
    return text;
}

// `file` is a file to attach when no document is (a form's data); `addressText` a "mailto:"
// address or plain recipients.
BOOL CPE_AppImpl::MailFromDocument(const QString& file, const QString& addressText,
    const QString& subject, const QString& cc, const QString& bcc, const QString& body, int* result,
    std::intptr_t value, IPDE_PEDocument* doc, BOOL attach, BOOL formDataAsText)
{
    if (result)
        *result = 0;
    // Asked before any copy is made, so a refused mail leaves no temporary files behind.
    if (!confirmDocumentMail(addressText))
        return 0;
    QString pTo, pCc, pBcc, pSubject, pBody;
    // A text that is no "mailto:" address is taken whole as the recipients. The other parsed
    // fields are then empty, and the standard body is not filled in.
    if (!ParseMailto(addressText, pTo, pCc, pBcc, pSubject, pBody))
        pTo = addressText.trimmed();
    QStringList temporaries;
    QString attachment;
    if (attach)
        attachment = doc ? mailAttachment(doc, formDataAsText, temporaries) : file;
    // The caller's own cc, bcc, subject and body win; the fields of the address fill only those
    // left empty.
    const int sent = handOffMail(pTo, cc.isEmpty() ? pCc : cc, bcc.isEmpty() ? pBcc : bcc,
        subject.isEmpty() ? pSubject : subject, body.isEmpty() ? pBody : body, attachment,
        value != 0);
    // Removed only after the hand-off has returned, since the mail program needs the attachment
    // until then. A file passed in by the caller is not on this list and stays.
    for (const QString& temporary : temporaries)
        QFile::remove(temporary);
    return sent;
}

// Unlike MailFromDocument this asks no question and parses no address: the recipients are used as
// given, and the attachment is the document, not its form data.
BOOL CPE_AppImpl::SendDocumentByMail(const QString& to, const QString& addressText,
    const QString& subject, const QString& cc, const QString& bcc, const QString& body, int* result,
    std::intptr_t value, IPDE_PEDocument* doc, BOOL attach, BOOL formDataAsText)
{
    (void)addressText;
    (void)result;
    (void)value;
    (void)formDataAsText;
    QStringList temporaries;
    // A null or closed document gives an empty path, and the mail then goes out without an
    // attachment.
    const QString attachment = attach ? mailAttachment(doc, 0, temporaries) : QString();
    const BOOL sent = handOffMail(to, cc, bcc, subject, body, attachment, 1);
    for (const QString& file : temporaries)
        QFile::remove(file);
    return sent;
}

int CPE_AppImpl::SendMail(const QString& to, const QString& subject, int flag)
{
    (void)flag;
    return handOffMail(to, QString(), QString(), subject, QString(), QString(), 1);
}

BOOL CPE_AppImpl::IsDocumentActionRestricted()
{
    const CPE_Preferences& prefs = thePreferences();
    return prefs.documentActionRestriction ? prefs.documentActionRestriction : 0;
}
