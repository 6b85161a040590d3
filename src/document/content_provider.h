// IReader_ContentProviderEx: the content provider of one document. It parses the file (from a
// path, from memory or from a content-provider handler's bytes), asks for the open password as
// often as needed, and keeps the user permission word and the second permission word.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>

class IInner_ContentProvider;
class IPDE_PEDocument;

namespace qx::document {

// Parse errors as the prompt sees them.
enum ParseError {
    kParseOk = 0,
    kParseFileError = 1,
    kParseFormatError = 2,
    kParsePassword = 3,
    kParseSecurity = 4
};

// Message texts (section "QelPDF") of the parse errors, the corrupted file and a blank title.
inline constexpr unsigned kTextFileError = 5405;
inline constexpr unsigned kTextFormatError = 5390;
inline constexpr unsigned kTextWrongPassword = 5391;
inline constexpr unsigned kTextUnsupportedSecurity = 5392;
inline constexpr unsigned kTextForAnotherCertificate = 5393;
inline constexpr unsigned kTextCorruptedFile = 5128;
inline constexpr unsigned kTextUntitled = 5131;

// The password dialog: shown with the document's display name; true with the typed password on
// OK, false on Cancel. The default is the shell's prompt (DocumentShell::AskOpenPassword).
using PasswordDialog = std::function<bool(const QString& displayName, QString* password)>;
// Installs the dialog (an empty function restores the default); returns the previous one.
PasswordDialog SetPasswordDialog(PasswordDialog dialog);
// Asks for the open password of a file through the installed dialog, else the shell's prompt.
bool AskOpenPassword(const QString& displayName, QString* password);

// A text of the program (section "QelPDF").
QString ProgramText(unsigned id);
// Shows a program text in a message box (through the UI manager when there is one); empty caption.
int ShowProgramMessage(unsigned id, unsigned style);
// Shows a text in the same way.
int ShowMessageText(const QString& text, unsigned style);

// The prompt's code for a PDF-core open status.
ParseError ParseErrorOf(qx::pdfcore::Status status);

// The filter of the outside web rights-management security handler and the name of its add-on.
inline constexpr const char* kOutsideRightsFilter = "QXWebRights";
inline constexpr const char* kOutsideRightsAddon = "QXWebRights";

// The password callback that a module stores for a document: (document, out password, address
// of the prompt-allowed flag, which it may clear) -> true when it supplied a password.
using DocumentPasswordCallback = std::function<bool(IPDE_PEDocument*, QString*, BOOL*)>;
// An empty callback removes the document's.
void SetDocumentPasswordCallback(IPDE_PEDocument* doc, DocumentPasswordCallback callback);
DocumentPasswordCallback DocumentPasswordCallbackOf(IPDE_PEDocument* doc);

// The host's password-prompt flag: 1 once a prompt ran, 0 after its dialog was cancelled.
int& PasswordPromptFlag();
// The host's tables keyed by parser: the open-password text of a stream load while it runs,
// and the security handler that took the parser's document.
QHash<const void*, QString>& OpenPasswordTexts();
QHash<const void*, void*>& ParserSecurityHandlers();

}  // namespace qx::document

class IReader_ContentProviderEx {
public:
    IReader_ContentProviderEx();
    virtual ~IReader_ContentProviderEx();
    IReader_ContentProviderEx(const IReader_ContentProviderEx&) = delete;
    IReader_ContentProviderEx& operator=(const IReader_ContentProviderEx&) = delete;

    // Parses the file at `path`; 1 with the document set, 0 on failure (told to the user) or
    // when the password prompt was cancelled.
    int LoadFromFile(const QString& path, const QString& password, int reserved);
    // The handler's bytes; a parse error fails at once when the handler suppresses the prompt.
    int LoadFromStream(IInner_ContentProvider* handler, const QString& password, int reserved);
    int LoadFromMemory(const QByteArray& bytes, const QString& password, int reserved);
    // Takes a document that was made or parsed elsewhere.
    void SetDocument(const qx::pdfcore::Document& doc);

    // The loaded document, null before a load.
    qx::pdfcore::Document* GetDocument() { return m_loaded ? &m_document : nullptr; }
    // The password the document was opened with.
    const QString& GetUsedPassword() const { return m_usedPassword; }

    void SetFacade(IPDE_PEDocument* facade) { m_facade = facade; }
    IPDE_PEDocument* GetFacade() const { return m_facade; }
    void SetHandler(IInner_ContentProvider* handler) { m_handler = handler; }
    IInner_ContentProvider* GetHandler() const { return m_handler; }
    void SetDisplayName(const QString& name) { m_displayName = name; }
    const QString& GetDisplayName() const { return m_displayName; }
    void SetPromptAllowed(BOOL allowed) { m_promptAllowed = allowed; }

    // The two permission words.
    void SetUserPermissions(std::uint32_t value) { m_permissions = value; }
    void SetOwnerPermissions(std::uint32_t value) { m_secondPermissions = value; }
    std::uint32_t UserPermissions() const { return m_permissions; }
    std::uint32_t OwnerPermissions() const { return m_secondPermissions; }
    // With a content handler each answers through the handler's word for the document and the
    // user permissions; without one from the two words (CheckPermission from both).
    std::uint32_t CheckOwnerPermission(std::uint32_t mask);
    std::uint32_t GetOwnerPermissions();
    std::uint32_t CheckUserPermission(std::uint32_t mask);
    std::uint32_t GetUserPermissions();
    std::uint32_t CheckPermission(std::uint32_t mask);
    // Whether the file's encryption is the outside web rights-management handler's.
    int IsOutsideRightsFilter() const;

    // The parse-error prompt: 1 retry (with `*password` to try), 0 give up.
    int PromptOnParseError(
        const QString& givenPassword, int error, BOOL* firstTry, QString* password);

private:
    int load(const std::function<qx::pdfcore::OpenResult(const QString&)>& open,
        const QString& password, bool fromStream);

    qx::pdfcore::Document m_document;
    QByteArray m_bytes;    // the file's bytes of a memory or stream load
    QString m_sourcePath;  // the file of a file load
    bool m_loaded = false;
    QString m_usedPassword;
    // The last load failed on certificate security meant for someone else.
    bool m_forAnotherCertificate = false;
    QString m_displayName;
    IPDE_PEDocument* m_facade = nullptr;
    IInner_ContentProvider* m_handler = nullptr;
    std::uint32_t m_permissions = 0xFFFFFFFFu;  // -1 until loaded
    std::uint32_t m_secondPermissions = 0xFFFFFFFFu;
    BOOL m_promptAllowed = 1;
};
