#include "document/content_provider.h"

#include "document/document.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/lang.h"
#include "host/ui_manager.h"
#include "platform/prompts.h"

#include <QFile>
#include <QRegularExpression>

#include <mutex>

using qx::pdfcore::Document;
using qx::pdfcore::OpenResult;
using qx::pdfcore::PasswordKind;
using qx::pdfcore::Status;

namespace qx::document {

namespace {

// The program's own prompt, through the application shell.
bool defaultPasswordDialog(const QString& displayName, QString* password)
{
    return documentShell().AskOpenPassword(displayName, password);
}

PasswordDialog& passwordDialog()
{
    static PasswordDialog dialog;
    return dialog;
}

}  // namespace

PasswordDialog SetPasswordDialog(PasswordDialog dialog)
{
    PasswordDialog previous = std::move(passwordDialog());
    passwordDialog() = std::move(dialog);
    return previous;
}

bool AskOpenPassword(const QString& displayName, QString* password)
{
    const PasswordDialog& dialog = passwordDialog();
    return dialog ? dialog(displayName, password) : defaultPasswordDialog(displayName, password);
}

QString ProgramText(unsigned id)
{
    QString out;
    LoadLangString(out, qx::host::kProgramSection, id);
    return out;
}

int ShowProgramMessage(unsigned id, unsigned style)
{
    return ShowMessageText(ProgramText(id), style);
}

int ShowMessageText(const QString& text, unsigned style)
{
    IPDE_App* app = qx::host::ProcessApp();
    if (IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr)
        return ui->MessageBox(text, style, QString(), nullptr, 0, nullptr);
    return qx::platform::messageBox(text, QString(), style);
}

namespace {

QHash<IPDE_PEDocument*, DocumentPasswordCallback>& passwordCallbacks()
{
    static QHash<IPDE_PEDocument*, DocumentPasswordCallback> callbacks;
    return callbacks;
}

}  // namespace

void SetDocumentPasswordCallback(IPDE_PEDocument* doc, DocumentPasswordCallback callback)
{
    if (callback)
        passwordCallbacks().insert(doc, std::move(callback));
    else
        passwordCallbacks().remove(doc);
}

DocumentPasswordCallback DocumentPasswordCallbackOf(IPDE_PEDocument* doc)
{
    return passwordCallbacks().value(doc);
}

int& PasswordPromptFlag()
{
    static int flag = 0;
    return flag;
}

QHash<const void*, QString>& OpenPasswordTexts()
{
    static QHash<const void*, QString> texts;
    return texts;
}

QHash<const void*, void*>& ParserSecurityHandlers()
{
    static QHash<const void*, void*> handlers;
    return handlers;
}

ParseError ParseErrorOf(Status status)
{
    switch (status) {
    case Status::Ok:
        return kParseOk;
    case Status::FileError:
        return kParseFileError;
    case Status::Damaged:
        return kParseFormatError;
    case Status::NeedsPassword:
    case Status::WrongPassword:
        return kParsePassword;
    case Status::UnsupportedSecurity:
        return kParseSecurity;
    default:
        return static_cast<ParseError>(5);
    }
}

}  // namespace qx::document

IReader_ContentProviderEx::IReader_ContentProviderEx() = default;

IReader_ContentProviderEx::~IReader_ContentProviderEx()
{
    if (!m_document.isNull())
        m_document.close();
}

void IReader_ContentProviderEx::SetDocument(const Document& doc)
{
    m_document = doc;
    m_loaded = !doc.isNull();
    m_permissions = doc.isNull() ? 0xFFFFFFFFu : doc.permissionBits();
}

std::uint32_t IReader_ContentProviderEx::CheckOwnerPermission(std::uint32_t mask)
{
    return mask & GetOwnerPermissions();
}

std::uint32_t IReader_ContentProviderEx::GetOwnerPermissions()
{
    return m_handler ? m_handler->GetPermissions(m_facade, m_permissions) : m_secondPermissions;
}

std::uint32_t IReader_ContentProviderEx::CheckUserPermission(std::uint32_t mask)
{
    return mask & GetUserPermissions();
}

std::uint32_t IReader_ContentProviderEx::GetUserPermissions()
{
    return m_handler ? m_handler->GetPermissions(m_facade, m_permissions) : m_permissions;
}

std::uint32_t IReader_ContentProviderEx::CheckPermission(std::uint32_t mask)
{
    if (m_handler)
        return mask & m_handler->GetPermissions(m_facade, m_permissions);
    return mask & m_permissions & m_secondPermissions;
}

int IReader_ContentProviderEx::IsOutsideRightsFilter() const
{
    QByteArray bytes = m_bytes;
    if (bytes.isEmpty() && !m_sourcePath.isEmpty()) {
        QFile file(m_sourcePath);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    if (bytes.isEmpty())
        return 0;
    // The encryption dictionary's filter: "/Filter /QXWebRights" (blanks optional).
    const QRegularExpression filter(QStringLiteral("/Filter\\s*/%1(?![A-Za-z0-9_.#-])")
                                        .arg(QLatin1String(qx::document::kOutsideRightsFilter)));
    return filter.match(QString::fromLatin1(bytes)).hasMatch() ? 1 : 0;
}

int IReader_ContentProviderEx::PromptOnParseError(
    const QString& givenPassword, int error, BOOL* firstTry, QString* password)
{
    using namespace qx::document;
    using qx::platform::MB_ICONERROR;
    using qx::platform::MB_ICONINFORMATION;
    PasswordPromptFlag() = 1;
    switch (error) {
    case kParseFileError:
        ShowProgramMessage(kTextFileError, MB_ICONERROR);
        return 0;
    case kParseFormatError:
        ShowProgramMessage(kTextFormatError, MB_ICONERROR);
        return 0;
    case kParsePassword: {
        if (!givenPassword.isEmpty() && *firstTry) {
            *password = givenPassword;
            *firstTry = 0;
            return 1;
        }
        if (!m_promptAllowed)
            return 0;
        if (const DocumentPasswordCallback callback = DocumentPasswordCallbackOf(m_facade)) {
            QString supplied;
            if (callback(m_facade, &supplied, &m_promptAllowed)) {
                *password = supplied;
                *firstTry = 0;
                return 1;
            }
        }
        if (!*firstTry)
            ShowProgramMessage(kTextWrongPassword, MB_ICONINFORMATION);
        QString typed;
        if (!AskOpenPassword(m_displayName, &typed)) {
            PasswordPromptFlag() = 0;
            return 0;
        }
        *password = typed;
        *firstTry = 0;
        return 1;
    }
    case kParseSecurity:
        if (ParserSecurityHandlers().contains(this))
            return 0;
        if (IsOutsideRightsFilter()) {
            if (IPDE_App* app = qx::host::ProcessApp())
                app->RegisterAddonDownloadCallback(
                    QByteArray(kOutsideRightsAddon), nullptr, nullptr);
            return 0;
        }
        ShowProgramMessage(
            m_forAnotherCertificate ? kTextForAnotherCertificate : kTextUnsupportedSecurity,
            MB_ICONERROR);
        return 0;
    default:
        return 0;
    }
}

int IReader_ContentProviderEx::load(
    const std::function<OpenResult(const QString&)>& open, const QString& password, bool fromStream)
{
    using namespace qx::document;
    // A stream load maps its parser to a text of its own while it runs.
    struct StreamMapping {
        const void* parser;
        bool active;
        StreamMapping(const void* p, bool on)
            : parser(p)
            , active(on)
        {
            if (active)
                OpenPasswordTexts().insert(parser, QString());
        }
        ~StreamMapping()
        {
            if (active)
                OpenPasswordTexts().remove(parser);
        }
    } mapping(this, fromStream);
    OpenResult result = open(QString());
    QString tried;
    BOOL firstTry = 1;
    while (!result.ok()) {
        const ParseError error = ParseErrorOf(result.status);
        m_forAnotherCertificate = result.forAnotherCertificate;
        if (fromStream && m_handler && m_handler->SuppressPasswordPrompt(m_facade))
            return 0;
        QString next;
        if (!PromptOnParseError(password, error, &firstTry, &next))
            return 0;
        tried = next;
        if (error == kParsePassword && !result.document.isNull()) {
            // The locked document is kept; only the password is tried again.
            if (result.document.authenticate(next) != PasswordKind::None)
                result.status = Status::Ok;
            else
                result.status = Status::WrongPassword;
        } else {
            result = open(next);
        }
    }
    m_document = result.document;
    m_loaded = true;
    m_usedPassword = tried;
    const std::uint32_t user = m_document.permissionBits();
    m_permissions =
        fromStream && m_handler ? m_handler->GetPermissions(m_facade, m_permissions) : user;
    return 1;
}

int IReader_ContentProviderEx::LoadFromFile(
    const QString& path, const QString& password, int reserved)
{
    (void)reserved;
    if (path.isEmpty())
        return 0;
    m_sourcePath = path;
    m_bytes.clear();
    return load([&path](const QString& pw) { return Document::open(path, pw); }, password, false);
}

int IReader_ContentProviderEx::LoadFromMemory(
    const QByteArray& bytes, const QString& password, int reserved)
{
    (void)reserved;
    if (bytes.isEmpty())
        return 0;
    m_bytes = bytes;
    m_sourcePath.clear();
    const int loaded = load(
        [&bytes](const QString& pw) { return Document::openMemory(bytes, pw); }, password, false);
    m_bytes.clear();
    return loaded;
}

int IReader_ContentProviderEx::LoadFromStream(
    IInner_ContentProvider* handler, const QString& password, int reserved)
{
    (void)reserved;
    if (!handler)
        return 0;
    const std::int64_t size = handler->GetContentSize(m_facade);
    if (size <= 0)
        return 0;
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!handler->ReadContent(m_facade, 0, bytes.data(), size))
        return 0;
    m_handler = handler;
    m_bytes = bytes;
    m_sourcePath.clear();
    const int loaded = load(
        [&bytes](const QString& pw) { return Document::openMemory(bytes, pw); }, password, true);
    m_bytes.clear();
    return loaded;
}
