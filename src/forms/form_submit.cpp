// Submission of a document form: the required-field check, the data file in the action's format,
// mail or transfer through the host, the server's FDF answer and the outcome message.
#include "forms/base_form.h"
#include "forms/inter_form.h"
#include "host/app.h"
#include "host/form_transfer.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/form_data.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <map>

using qx::pdfcore::Object;

namespace {

// Callers pass these as `format`. SubmitForm itself picks only the FDF, XFDF, HTML and PDF values;
// the other three need a caller that hands a format to SubmitFields or SubmitAll.
constexpr int kSubmitFdf = 0;
constexpr int kSubmitXml = 1;
constexpr int kSubmitText = 2;
constexpr int kSubmitXfdf = 3;
constexpr int kSubmitXdp = 4;
constexpr int kSubmitHtml = 5;
constexpr int kSubmitPdf = 6;
// Longest path, in characters, that MakeTempDataPath builds, with folder, separator and extension
// counted in.
constexpr int kMaxPath = 259;

const QString kSettingsSection = QStringLiteral("GlobalData\\Widget");

QString formatExtension(int format)
{
    switch (format) {
    case kSubmitFdf:
        return QStringLiteral(".fdf");
    case kSubmitXml:
        return QStringLiteral(".xml");
    case kSubmitText:
        return QStringLiteral(".txt");
    case kSubmitXfdf:
        return QStringLiteral(".xfdf");
    case kSubmitXdp:
        return QStringLiteral(".xdp");
    case kSubmitHtml:
        return QStringLiteral(".tmp");
    default:
        return QStringLiteral(".pdf");
    }
}

// A push button holds no value, so its required flag is ignored. A check box or radio button that
// is off carries the value "Off" instead of an empty one, hence the second test.
bool emptyRequired(CPDF_FormField* field)
{
    if (!(field->flags() & qx::pdfcore::kFieldFlagRequired) ||
        field->type() == qx::pdfcore::kFieldPushButton)
        return false;
    const int kind = field->type();
    return field->value().isEmpty() ||
        ((kind == qx::pdfcore::kFieldCheckBox || kind == qx::pdfcore::kFieldRadioButton) &&
            field->value() == QLatin1String("Off"));
}

// "%" and two hexadecimal digits become that byte; "+" stays.
QString decodeQueryValue(const QString& text)
{
    // The work is done on bytes because one character may need several escapes: "%C3%A9" gives the
    // bytes C3 and A9, which make one letter only when fromUtf8 sees them together.
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Both digits must exist, so a "%" too near the end is copied as it stands: "50%" and
        // "5%4" stay unchanged, while "a%20b" becomes "a b".
        if (bytes[i] == '%' && i + 2 < bytes.size() &&
            std::isxdigit(static_cast<unsigned char>(bytes[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(bytes[i + 2]))) {
            out += char(bytes.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return QString::fromUtf8(out);
}

// The private folder of this process's submission files (0700, removed at exit).
QString privateFolder()
{
    // The folder is made on the first call and shared by later ones. If that fails the path is
    // empty, MakeTempDataPath returns an empty path too, and SubmitFields stops before writing
    // anything.
    static QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("qxformsXXXXXX")));
    return folder.isValid() ? folder.path() : QString();
}

}  // namespace

BOOL CBF_InterForm::IsMailAddress(const QString& address)
{
    QString text = address;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    // Eight characters mean the prefix plus at least one more. A bare "mailto:" falls through to
    // the scan and is refused there, having no "@".
    if (text.size() >= 8 &&
        text.left(7).compare(QLatin1String("mailto:"), Qt::CaseInsensitive) == 0)
        return 1;
    // Whichever telling character comes first decides: "name@host" is mail, but "host/name@x"
    // meets the slash first and is not. Text with none of them is not mail either.
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('?') ||
            c == QLatin1Char('\\'))
            return 0;
        if (c == QLatin1Char('@'))
            return 1;
    }
    return 0;
}

// The path depends only on the document's file name and the extension, so submitting the same
// document twice in one format uses the same file again. An unnamed document gives an empty path,
// which callers must treat as failure.
QString CBF_InterForm::MakeTempDataPath(const QString& extension)
{
    const QString folder = privateFolder();
    const QString docPath = m_document ? m_document->GetFilePath(1, 1) : QString();
    QString name = QFileInfo(docPath).fileName();
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "report.v2.pdf" with ".fdf" becomes "report.v2.fdf".
    QString base = dot < 0 ? name : name.left(dot);
    // The 1 is the separator. With a folder of 40 characters and ".xfdf", 259 - 40 - 1 - 5 leaves
    // 213 for the base name, and a longer one is cut at its end.
    const qsizetype room = kMaxPath - folder.size() - 1 - extension.size();
    if (room <= 0)
        return {};
    if (base.size() > room)
        base.truncate(room);
    return folder + QLatin1Char('/') + base + extension;
}

// PDF ends in the default branch, since SubmitFields saves the document itself before it would get
// here. XDP takes no field list, so `fields` and `include` have no effect on it.
bool CBF_InterForm::exportedToFile(
    int format, const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include)
{
    switch (format) {
    case kSubmitFdf:
        return ExportToFDF(path, fields, include) != 0;
    case kSubmitXml:
        return ExportToXML(path, fields, include) != 0;
    case kSubmitText:
        return ExportToText(path, fields, include) != 0;
    case kSubmitXfdf:
        return ExportToXFDF(path, fields, include) != 0;
    case kSubmitXdp:
        return ExportToXDP(path) != 0;
    case kSubmitHtml:
        return ExportToURLEncoded(path, fields, include) != 0;
    default:
        return false;
    }
}

// Mails `file` (or the document itself with `attachDocument`) when the address is a mail
// address, else sends it to the address; imports an FDF answer.
BOOL CBF_InterForm::sendFile(
    const QString& file, const QString& address, BOOL attachDocument, QByteArray& service)
{
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    if (!app)
        return 0;
    if (IsMailAddress(address)) {
        const QString docName =
            QFileInfo(m_document ? m_document->GetFilePath(1, 1) : QString()).fileName();
        QString subject, body;
        // The registry texts are defaults only; a subject or body in the address replaces them
        // further down. Without a registry both start empty.
        if (IReader_RegistryManager* registry = app->GetRegistryManager()) {
            subject = registry->GetProfileString(kSettingsSection, QStringLiteral("DefaultTitle"),
                QStringLiteral("Data from %1").arg(docName));
            body = registry->GetProfileString(kSettingsSection, QStringLiteral("DefaultContents"),
                QStringLiteral("The attached file contains data which was filled into a form. "
                               "It's not the form itself. \nThe recipient of this data file should "
                               "save it locally with a unique name. "));
        }
        QString recipient = address.trimmed();
        BOOL showDialog = 1;
        const qsizetype question = recipient.indexOf(QLatin1Char('?'));
        // For "mailto:name@host?subject=Form%201&ui=false" the subject becomes "Form 1", the
        // dialog is switched off and the recipient is cut back to "mailto:name@host". Keys are
        // matched case-sensitively, a repeated key keeps its last value, and a part without "=" is
        // dropped.
        if (question >= 0) {
            std::map<QString, QString> query;
            for (const QString& pair : recipient.mid(question + 1).split(QLatin1Char('&'))) {
                const qsizetype equals = pair.indexOf(QLatin1Char('='));
                if (equals >= 0)
                    query[pair.left(equals)] = decodeQueryValue(pair.mid(equals + 1));
            }
            if (auto it = query.find(QStringLiteral("subject")); it != query.end())
                subject = it->second;
            if (auto it = query.find(QStringLiteral("body")); it != query.end())
                body = it->second;
            if (auto it = query.find(QStringLiteral("ui")); it != query.end())
                showDialog = it->second.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
            recipient.truncate(question);
        }
        if (recipient.size() >= 8 &&
            recipient.left(7).compare(QLatin1String("mailto:"), Qt::CaseInsensitive) == 0)
            recipient.remove(0, 7);
        int out = 0;
        // Only a result of exactly 1 counts as sent. `service` is not touched on this branch.
        return app->MailFromDocument(file, recipient, subject, QString(), QString(), body, &out,
                   showDialog, attachDocument ? m_document : nullptr, 1, 0) == 1
            ? 1
            : 0;
    }
    QByteArray reply;
    const BOOL sent = qx::host::SendFileToURL(app, file, address, reply, service) ? 1 : 0;
    // An answer is imported even when the transfer reports failure, so the form's values may
    // change although 0 is returned.
    if (!reply.isEmpty())
        ImportFDFBuffer(reply);
    return sent;
}

BOOL CBF_InterForm::SubmitFields(int format, const QString& address,
    const std::vector<CPDF_FormField*>& fields, BOOL include, QByteArray& service)
{
    // Clearing first keeps a value from an earlier submission from surviving the early returns.
    service.clear();
    const QString path = MakeTempDataPath(formatExtension(format));
    if (path.isEmpty() || !m_document)
        return 0;
    // A PDF submission sends the whole document, so `fields` and `include` are ignored. The copy
    // is removed whether or not saving or sending worked.
    if (format == kSubmitPdf) {
        BOOL sent = 0;
        if (m_document->SaveDocument(path, 0, 0, 1, 1, 1))
            sent = sendFile(path, address, 0, service);
        QFile::remove(path);
        return sent;
    }
    if (!exportedToFile(format, path, fields, include)) {
        QFile::remove(path);
        return 0;
    }
    const BOOL sent = sendFile(path, address, 0, service);
    // When the address ends with the path of the data file, that file is itself the delivered
    // result and must stay after a successful send. Otherwise it is removed.
    if (!sent || !address.endsWith(path, Qt::CaseInsensitive))
        QFile::remove(path);
    return sent;
}

BOOL CBF_InterForm::SubmitAll(int format, const QString& address, QByteArray& service)
{
    service.clear();
    // Mailing the whole form as PDF attaches the open document by its own path, so no temporary
    // copy is written.
    if (format == kSubmitPdf && IsMailAddress(address))
        return sendFile(
            m_document ? m_document->GetFilePath(0, 1) : QString(), address, 1, service);
    // The whole form is every field except none.
    return SubmitFields(format, address, {}, 0, service);
}

BOOL CBF_InterForm::SubmitForm(const Object& action)
{
    const Object spec = action.get("F");
    QString address;
    // The target is either a plain string or a file specification, where the Unicode name UF wins
    // over F.
    if (spec.isString())
        address = spec.toText();
    else if (spec.isDictionary())
        address = spec.get("UF").isString() ? spec.get("UF").toText() : spec.get("F").toText();
    if (address.isEmpty())
        return 0;
    const int flags = int(action.get("Flags").toInt(0));
    // The order of the tests settles combined bits: 0x24 has both the XFDF and the HTML bit and
    // gives XFDF. With none of the three set the format is FDF.
    const int format = (flags & 0x100) ? kSubmitPdf
        : (flags & 0x20)               ? kSubmitXfdf
        : (flags & 0x4)                ? kSubmitHtml
                                       : kSubmitFdf;
    const bool exclude = (flags & 1) != 0;
    // If "Fields" is there but none of its entries resolves, the list is empty and the action
    // covers the whole form from here on.
    const std::vector<CPDF_FormField*> listed =
        action.contains("Fields") ? GetActionFields(action) : std::vector<CPDF_FormField*>();
    CPDF_FormField* missing = nullptr;
    for (int i = 0; i < m_form->countFields() && !missing; ++i) {
        CPDF_FormField* field = m_form->field(i);
        const bool isListed = std::find(listed.begin(), listed.end(), field) != listed.end();
        // With a list, a field is skipped when it is outside the submission: unlisted when the
        // list includes, listed when it excludes. The search ends at the first empty required
        // field, before any file is written.
        if (!listed.empty() && isListed == exclude)
            continue;
        if (emptyRequired(field))
            missing = field;
    }
    if (missing) {
        messageBox(QStringLiteral("There is no value in form field \"%1\". Please fill in it.")
                       .arg(missing->fullName()),
            qx::platform::MB_ICONEXCLAMATION);
        return 0;
    }
    QByteArray service;
    // SubmitFields takes `include`, the reverse of `exclude`, hence the swapped values.
    const BOOL sent = listed.empty()
        ? SubmitAll(format, address, service)
        : SubmitFields(format, address, listed, exclude ? 0 : 1, service);
    if (sent) {
        // No success box appears when the transfer call has set the service to "Mailto".
        if (service != "Mailto")
            messageBox(QStringLiteral("Your form submission was successful ! "),
                qx::platform::MB_ICONINFORMATION);
    } else {
        messageBox(
            QStringLiteral("Your form submission was fail ! "), qx::platform::MB_ICONEXCLAMATION);
    }
    return sent;
}
