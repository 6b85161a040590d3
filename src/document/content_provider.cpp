#include "document/content_provider.h"

#include "document/document.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/lang.h"
#include "host/ui_manager.h"
#include "platform/prompts.h"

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

std::uint32_t IReader_ContentProviderEx::CheckPermission(std::uint32_t mask)
{
    std::uint32_t permissions = m_permissions;
    if (m_handler)
        permissions = m_handler->GetPermissions(m_facade, permissions);
    return permissions & mask;
}

int IReader_ContentProviderEx::PromptOnParseError(
    const QString& givenPassword, int error, BOOL* firstTry, QString* password)
{
    using namespace qx::document;
    using qx::platform::MB_ICONERROR;
    using qx::platform::MB_ICONINFORMATION;
    switch (error) {
    case kParseFileError:
        ShowProgramMessage(kTextFileError, MB_ICONERROR);
        return 0;
    case kParseFormatError:
        ShowProgramMessage(kTextFormatError, MB_ICONERROR);
        return 0;
    case kParsePassword: {
        if (*firstTry && !givenPassword.isEmpty()) {
            *password = givenPassword;
            *firstTry = 0;
            return 1;
        }
        if (!*firstTry)
            ShowProgramMessage(kTextWrongPassword, MB_ICONINFORMATION);
        if (!m_promptAllowed)
            return 0;
        QString typed;
        if (!AskOpenPassword(m_displayName, &typed))
            return 0;
        *password = typed;
        *firstTry = 0;
        return 1;
    }
    case kParseSecurity:
        ShowProgramMessage(kTextUnsupportedSecurity, MB_ICONERROR);
        return 0;
    default:
        return 0;
    }
}

int IReader_ContentProviderEx::load(const std::function<OpenResult(const QString&)>& open,
    const QString& password, bool suppressible)
{
    using namespace qx::document;
    OpenResult result = open(QString());
    QString tried;
    BOOL firstTry = 1;
    while (!result.ok()) {
        const ParseError error = ParseErrorOf(result.status);
        if (suppressible && m_handler && m_handler->SuppressPasswordPrompt(m_facade))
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
    m_permissions = m_handler ? m_handler->GetPermissions(m_facade, 0xFFFFFFFFu) : user;
    return 1;
}

int IReader_ContentProviderEx::LoadFromFile(
    const QString& path, const QString& password, int reserved)
{
    (void)reserved;
    if (path.isEmpty())
        return 0;
    return load([&path](const QString& pw) { return Document::open(path, pw); }, password, false);
}

int IReader_ContentProviderEx::LoadFromMemory(
    const QByteArray& bytes, const QString& password, int reserved)
{
    (void)reserved;
    if (bytes.isEmpty())
        return 0;
    return load(
        [&bytes](const QString& pw) { return Document::openMemory(bytes, pw); }, password, false);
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
    return load(
        [&bytes](const QString& pw) { return Document::openMemory(bytes, pw); }, password, true);
}
