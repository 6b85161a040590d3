/*
 * Connects password and certificate security of documents to the host application. Loading the
 * module registers its event handlers and two security methods, and two tool-pane buttons lead
 * into the same flows as the host's own calls. What is known about a document's protection lives
 * in one policy per document: read when the document opens, replaced when settings are applied,
 * dropped on removal or close. The methods, the permission checks and the password prompt all
 * consult that policy, so a change has to update it together with the pending security of the core
 * document and the user permissions held by the host.
 */
#include "security/protect/protect_module.h"

#include <QApplication>

#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/security.h"
#include "platform/prompts.h"
#include "security/protect/protect_crypt.h"
#include "security/protect/protect_dialogs.h"
#include "security/protect/protect_policy.h"
#include "security/protect/protect_property_page.h"
#include "security/protect/protect_recipients.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

namespace {

constexpr std::uint32_t kAllPermissions = 0xFFFFFFFCu;  // -4
constexpr unsigned kAskStyle = qx::platform::MB_OKCANCEL | qx::platform::MB_ICONQUESTION;

// Returns 0 when there is no UI manager. Callers compare the result with IDOK, so a question that
// cannot be shown counts as refused.
int ask(IPDE_App* app, int textId, unsigned style)
{
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    if (!ui)
        return 0;
    return ui->MessageBox(SecurityText(app, textId), style, SecurityText(app, 6612), nullptr, 0,
        app->GetMainWindowHandle());
}

// Methods are told apart by name and not by class, so the test also works for a method registered
// from outside this module. A null method matches no name.
bool isNamed(IReader_SecurityMethod* method, const char* name)
{
    return method && qstrcmp(method->GetName(), name) == 0;
}

// Null can mean that the module is not registered, that its policy table does not exist, or that
// the document has no policy. Callers treat the three alike, as a document without security.
CPDE_ProtectorPolicy* policyOf(IPDE_App* app, IPDE_PEDocument* document)
{
    CPDE_ProtectorModule* module = SecurityModule(app);
    return module && module->DocPolicy() ? module->DocPolicy()->Lookup(document) : nullptr;
}

// Only the attachments are encrypted, for certificates: password settings do not apply.
bool attachmentsUnderCertificates(IPDE_App* app, IPDE_PEDocument* doc)
{
    // The order of the tests matters: doc is dereferenced only after a policy has been found for
    // it.
    CPDE_ProtectorPolicy* policy = policyOf(app, doc);
    return policy && policy->attachmentsOnly &&
        isNamed(doc->GetSecurityHandler(), kCertificateMethodName);
}

// The command record of a tool-pane button. The tool pane can keep its copy of a button after
// the UI manager freed the record: a freed record forgets its module, and the records stay
// until the process ends.
struct SecurityCommand {
    CPDE_ProtectorModule* module = nullptr;
    int command = 0;
};

// The pool holds pointers, not records, because the address of each record is given to the UI as
// userData. Growing the vector moves the pointers but leaves the records where they are.
std::vector<std::unique_ptr<SecurityCommand>>& commandPool()
{
    static std::vector<std::unique_ptr<SecurityCommand>> pool;
    return pool;
}

void OnSecurityCommand(void* data)
{
    auto* c = static_cast<SecurityCommand*>(data);
    if (c && c->module)
        c->module->OnSecurityCommand(c->command);
}

// The buttons stay enabled when no document is open; OnSecurityCommand then returns without doing
// anything. With a document open, its author mode must be 0, and in-place activation switches them
// off in either case.
BOOL IsSecurityCommandEnabled(void* data)
{
    auto* c = static_cast<SecurityCommand*>(data);
    IPDE_App* app = c && c->module ? c->module->App() : nullptr;
    if (!app || app->IsInPlaceActive())
        return 0;
    IPDE_PEDocument* doc = app->GetActiveDocument();
    return !doc || doc->GetAuthorMode() == 0 ? 1 : 0;
}

BOOL IsSecurityToolCurrent(void* data)
{
    (void)data;
    return 0;  // the security tool is never made the current tool
}

void FreeSecurityCommand(void* data)
{
    if (auto* c = static_cast<SecurityCommand*>(data))
        c->module = nullptr;
}

}  // namespace

// The cast is checked, so a module of another class that goes by this name gives null instead of a
// wrong pointer.
CPDE_ProtectorModule* SecurityModule(IPDE_App* app)
{
    return app ? dynamic_cast<CPDE_ProtectorModule*>(app->GetModuleByName("Security")) : nullptr;
}

// Also returns 0 when a password policy exists but its open password is empty. In that case out
// has been overwritten with the empty string; without a password policy it is left untouched.
BOOL GetDocumentOpenPassword(IPDE_App* app, IPDE_PEDocument* document, QString& out)
{
    auto* policy = dynamic_cast<CPDE_ProtectorPasswordPolicy*>(policyOf(app, document));
    if (!policy)
        return 0;
    out = policy->GetOpenPassword();
    return out.isEmpty() ? 0 : 1;
}

// ---- The module ----

CPDE_ProtectorModule::CPDE_ProtectorModule()
    : m_propertyPage(std::make_unique<CPDE_ProtectorSecurityPropertyPage>(this))
{}

BOOL IsRightsManagedDocument(IPDE_PEDocument* document)
{
    qx::pdfcore::Document* doc = CoreDocument(document);
    return doc && qx::pdfcore::cryptInfo(*doc).filter == "MicrosoftIRMServices" ? 1 : 0;
}

// First cuts the ways in from outside, then destroys the parts. The command records outlive the
// module, so they must forget it before anything is freed, or a late click would call into a dead
// object.
CPDE_ProtectorModule::~CPDE_ProtectorModule()
{
    for (auto& c : commandPool())
        if (c->module == this)
            c->module = nullptr;
    // Another handler may have been installed since Load, and that one must stay.
    if (m_app && m_app->GetSecurityHandler() == this)
        m_app->SetSecurityHandler(nullptr);
    // The opener installed by Load captures the application pointer, so it is replaced by an empty
    // one. A non-null m_app shows that Load has run.
    if (m_app)
        qx::pdfcore::setEnvelopeOpener({});
    // The explicit resets fix the order of destruction, which would otherwise follow the reverse
    // order of the member declarations.
    m_tool.reset();
    m_propertyHandler.reset();
    m_appEvents.reset();
    m_docEvents.reset();
    m_cryptLib.reset();
    m_crypt.reset();
    m_docPolicy.reset();
    m_methods.clear();
    m_propertyPage.reset();
}

// Needs a valid app, which is used without a test. The handlers are registered as raw pointers
// while the module keeps ownership, so they live as long as the module does. Crypt and DocPolicy
// are created near the end; code reached through the handlers before that must cope with their
// being null.
BOOL CPDE_ProtectorModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    m_propertyHandler = std::make_unique<CPDE_ProtectorDocPropertyHandler>(app);
    app->RegisterDocPropertyHandler(m_propertyHandler.get());
    m_appEvents = std::make_unique<CPDE_ProtectorAppEventHandler>();
    app->RegisterAppEventHandler(m_appEvents.get());
    m_docEvents = std::make_unique<CPDE_ProtectorDocEventHandler>(this);
    app->RegisterDocEventHandler(m_docEvents.get());
    m_tool = std::make_unique<CPDE_ProtectorSecrityToolHandler>(app);
    app->SetSecurityHandler(this);
    m_passwordMethod = new CPDE_ProtectorPasswordEncryptMethodImpl(app);
    m_certMethod = new CPDE_ProtectorCertEncryptMethodImpl(app);
    // The registry owns every method handed to it; one it refused is deleted here.
    if (!app->CallSecurityHandler(m_passwordMethod))
        delete std::exchange(m_passwordMethod, nullptr);
    if (!app->CallSecurityHandler(m_certMethod))
        delete std::exchange(m_certMethod, nullptr);
    // Documents encrypted for a certificate of the user open with its key.
    qx::pdfcore::setEnvelopeOpener(
        [app](const QByteArray& envelope) { return OpenEnvelopeForUser(app, envelope); });
    m_cryptLib = std::make_unique<CPDE_ProtectorCryptLib>();
    m_crypt = std::make_unique<CPSL_Crypt>(app);
    m_docPolicy = std::make_unique<CPDE_ProtectorDocPolicy>();
    m_pageTitle = SecurityText(app, 4153);
    return 1;
}

// Success is reported even without a UI manager, so a host that has no tool pane can still use the
// module.
BOOL CPDE_ProtectorModule::LoadToolbarUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui)
        return 1;
    struct Row {
        const char* name;
        int command, label, tooltip, small, large;
    };
    static constexpr Row kRows[] = {
        {"AddPwd", kCmdAddPassword, 19902, 33476, 281, 6793},
        {"RemovePwd", kCmdRemoveSecurity, 19903, 33477, 283, 6794},
    };
    for (const Row& row : kRows) {
        PDE_ToolPaneButtonInfo info;
        info.name = row.name;
        info.label = SecurityText(m_app, row.label);
        info.tooltip = SecurityText(m_app, row.tooltip);
        info.enabledFlag = 1;
        commandPool().push_back(
            std::make_unique<SecurityCommand>(SecurityCommand {this, row.command}));
        info.userData = commandPool().back().get();
        // The leading :: is needed: inside this class the plain name would find the member
        // function OnSecurityCommand(int) instead of the callback.
        info.onExecute = ::OnSecurityCommand;
        info.isEnabled = IsSecurityCommandEnabled;
        info.isChecked = IsSecurityToolCurrent;
        info.freeUserData = FreeSecurityCommand;
        ui->AddTaskPanelButton(
            QByteArrayLiteral("Protection"), QByteArrayLiteral("Protection"), info);
    }
    return 1;
}

// Takes ownership only when it returns 1. After 0, for a null method or a name already present,
// the pointer still belongs to the caller, which is why Load deletes a refused method. Names must
// be unique because they are what isNamed goes by.
BOOL CPDE_ProtectorModule::RegisterSecurityMethod(IReader_SecurityMethod* method)
{
    if (!method)
        return 0;
    for (const auto& m : m_methods)
        if (qstrcmp(m->GetName(), method->GetName()) == 0)
            return 0;
    m_methods.emplace_back(method);
    return 1;
}

// The first match in order of registration wins. The two built-in methods cannot both claim a
// document, since one asks for policy type 0 and the other for type 1.
IReader_SecurityMethod* CPDE_ProtectorModule::FindSecurityMethod(IPDE_PEDocument* document)
{
    for (const auto& m : m_methods)
        if (m->IsAppliedTo(document))
            return m.get();
    return nullptr;
}

// Only the first 260 characters of a method's title are compared, so the argument must be cut to
// that length as well: a 300-character title is found by its first 260 characters and not by its
// full text.
IReader_SecurityMethod* CPDE_ProtectorModule::FindSecurityMethodByTitle(const QString& title)
{
    for (const auto& m : m_methods)
        if (m->GetTitle().left(260) == title)
            return m.get();
    return nullptr;
}

BOOL CPDE_ProtectorModule::CanChangeSecurity(IPDE_PEDocument* document)
{
    // The built-in methods judge their availability by the application's active document, not by
    // the argument. A document without a method gives 0.
    IReader_SecurityMethod* m = FindSecurityMethod(document);
    return m ? m->IsAvailable() : 0;
}

BOOL CPDE_ProtectorModule::HasSecurityMethod(IPDE_PEDocument* document)
{
    return FindSecurityMethod(document) ? 1 : 0;
}

// A document without a security method is open to everyone, hence 1. For the password and
// certificate methods the answer comes from HasPermissionPassword, which shows no dialog; other
// methods answer by their availability.
BOOL CPDE_ProtectorModule::CheckPermissionAccess(IPDE_PEDocument* document)
{
    IReader_SecurityMethod* m = FindSecurityMethod(document);
    if (!m)
        return 1;
    if (isNamed(m, kPasswordMethodName) || isNamed(m, kCertificateMethodName))
        return m_tool->HasPermissionPassword(document);
    return m->IsAvailable();
}

// May prompt for the permission password. For the password and certificate methods, 1 only gives
// leave to change and nothing has been altered yet. For the RMS method the user is asked and the
// protection is removed here, before 1 is returned.
BOOL CPDE_ProtectorModule::ConfirmChangeSecurity(IPDE_PEDocument* document)
{
    IReader_SecurityMethod* m = FindSecurityMethod(document);
    if (!m)
        return 0;
    const BOOL available = m->IsAvailable();
    if (isNamed(m, kPasswordMethodName) &&
        !m_tool->CheckPermissionPassword(document, m_app->GetMainWindowHandle(), 1))
        return 0;
    if (!available)
        return 0;
    if (!isNamed(m, kRmsMethodName))
        return 1;
    if (ask(m_app, 6611, kAskStyle) == qx::platform::IDOK && m->RemoveSecurity()) {
        // The old restrictions went with the protection, so the host's copy of the permissions is
        // opened up too. This happens only after the method has reported success.
        document->SetUserPermissions(kAllPermissions);
        document->SetSecurityChanged(0);
        return 1;
    }
    return 0;
}

// The steps run from proof to action: permission password, availability, the user's consent, then
// the removal by the method itself. Permissions are reset only if that last step succeeds, so a
// refusal at an earlier step leaves them as they were.
BOOL CPDE_ProtectorModule::RemoveSecurity(IPDE_PEDocument* document)
{
    IReader_SecurityMethod* m = FindSecurityMethod(document);
    if (!m)
        return 0;
    const BOOL available = m->IsAvailable();
    if (isNamed(m, kPasswordMethodName) &&
        !m_tool->CheckPermissionPassword(document, m_app->GetMainWindowHandle(), 1))
        return 0;
    if (available && ask(m_app, 4234, kAskStyle) == qx::platform::IDOK && m->RemoveSecurity()) {
        document->SetUserPermissions(kAllPermissions);
        document->SetSecurityChanged(0);
    }
    return 0;
}

// The dialog is a fallback for when the application names no data folder. An empty result means
// that the user cancelled it.
QString CPDE_ProtectorModule::BrowseForPolicyFolder(QWidget* parent)
{
    QString folder;
    if (m_app)
        m_app->GetAppDataFolder(folder);
    if (!folder.isEmpty())
        return folder;
    qx::platform::FolderDialogRequest request;
    request.caption = SecurityText(m_app, 6616);
    const qx::platform::FolderDialogResult result = qx::platform::folderDialog(request, parent);
    return result.accepted ? result.folder : QString();
}

void CPDE_ProtectorModule::OnSecurityCommand(int command)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    if (command == kCmdAddPassword) {
        if (IReader_SecurityMethod* m = doc->GetSecurityHandler()) {
            if (!m->IsAvailable())
                return;
            // The question about replacing the present protection is asked here only for foreign
            // methods. For a certificate policy ApplyPasswordSecurity asks it itself, so asking
            // here as well would put it to the user twice.
            if (!isNamed(m, kPasswordMethodName) && !isNamed(m, kCertificateMethodName) &&
                ask(m_app, 6611, kAskStyle) != qx::platform::IDOK)
                return;
            // Settings protected by a permission password may be replaced only by someone who has
            // full access or can type that password now.
            if (isNamed(m, kPasswordMethodName) &&
                !m_tool->CheckPermissionPassword(doc, m_app->GetMainWindowHandle(), 1))
                return;
        }
        BOOL changed = 0;
        // The method is null if the registry refused it in Load.
        if (m_passwordMethod)
            m_passwordMethod->ChangeSettings(nullptr, &changed);
    } else if (command == kCmdRemoveSecurity) {
        RemoveSecurity(doc);
    }
}

// ---- Document events ----

void CPDE_ProtectorDocEventHandler::OnDocumentOpened(IPDE_PEDocument* doc)
{
    // Load registers this handler before it creates these two objects, so both can still be null
    // here.
    if (!m_module->Crypt() || !m_module->DocPolicy())
        return;
    // A null result means there is no policy to keep. Despite its name, the security-changed flag
    // is raised here by merely opening a protected document; removing the security lowers it
    // again.
    if (CPDE_ProtectorPolicy* policy = m_module->Crypt()->ReadDocumentSecurity(doc)) {
        m_module->DocPolicy()->SetAt(doc, policy);
        doc->SetSecurityChanged(1);
    }
}

// Lookup goes by document pointer, so an entry left behind could answer for a later document at
// the same address.
void CPDE_ProtectorDocEventHandler::OnDocumentClosed(IPDE_PEDocument* doc)
{
    if (m_module->DocPolicy())
        m_module->DocPolicy()->SetAt(doc, nullptr);
}

void CPDE_ProtectorDocEventHandler::OnDocumentSaved(IPDE_PEDocument* doc)
{
    CPDE_ProtectorPolicy* policy =
        m_module->DocPolicy() ? m_module->DocPolicy()->Lookup(doc) : nullptr;
    if (!policy)
        return;
    // The created-here mark is cleared before access is tested, so the test sees the policy as it
    // stands after the save. Permissions are only ever raised here; without full access they stay
    // as they are.
    policy->SetCreatedHere(0);
    if (policy->HasFullAccess(doc))
        doc->SetUserPermissions(kAllPermissions);
}

void CPDE_ProtectorDocEventHandler::OnFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND window)
{
    (void)window;
    if (doc && doc->GetCreator() && doc->HasSecurityHandler())
        doc->SetSecurityChanged(1);
}

// ---- Methods ----

QString CPDE_ProtectorPasswordEncryptMethodImpl::GetTitle()
{
    // The text is fetched on the first call and then kept. An empty result is not kept, so the
    // next call tries again.
    if (m_title.isEmpty())
        m_title = SecurityText(m_app, 6419);
    return m_title;
}

BOOL CPDE_ProtectorPasswordEncryptMethodImpl::IsAvailable()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    return attachmentsUnderCertificates(m_app, doc) ? 0 : 1;
}

// Policy type 0 stands for passwords and type 1 for certificates; the certificate method tests for
// 1 in the same way.
BOOL CPDE_ProtectorPasswordEncryptMethodImpl::IsAppliedTo(IPDE_PEDocument* document)
{
    CPDE_ProtectorPolicy* policy = policyOf(m_app, document);
    return policy && policy->GetType() == 0 ? 1 : 0;
}

// Both arguments are ignored: the dialog is placed over the active window, and *changed keeps the
// value the caller gave it. The result is 0 when the user cancels and 1 once the settings are
// applied.
BOOL CPDE_ProtectorPasswordEncryptMethodImpl::ChangeSettings(QWidget* parent, BOOL* changed)
{
    (void)parent;
    (void)changed;
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    if (!module)
        return 0;
    QWidget* foreground = QApplication::activeWindow();
    return module->Tool()->ApplyPasswordSecurity(foreground, m_app->GetActiveDocument());
}

// Neither checks the password nor asks the user. Callers such as
// CPDE_ProtectorModule::RemoveSecurity have to do both first.
BOOL CPDE_ProtectorPasswordEncryptMethodImpl::RemoveSecurity()
{
    if (CPDE_ProtectorModule* module = SecurityModule(m_app))
        module->Tool()->RemovePasswordSecurity(
            m_app->GetMainWindowHandle(), m_app->GetActiveDocument());
    return 1;
}

QString CPDE_ProtectorCertEncryptMethodImpl::GetTitle()
{
    if (m_title.isEmpty())
        m_title = SecurityText(m_app, 6415);
    return m_title;
}

BOOL CPDE_ProtectorCertEncryptMethodImpl::IsAvailable()
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // The last argument 0 keeps the check silent, so asking for availability never opens a
    // password prompt. A certificate policy therefore needs full access already.
    if (!module || !module->Tool()->CheckPermissionPassword(doc, m_app->GetMainWindowHandle(), 0))
        return 0;
    return attachmentsUnderCertificates(m_app, doc) ? 0 : 1;
}

BOOL CPDE_ProtectorCertEncryptMethodImpl::IsAppliedTo(IPDE_PEDocument* document)
{
    CPDE_ProtectorPolicy* policy = policyOf(m_app, document);
    return policy && policy->GetType() == 1 ? 1 : 0;
}

BOOL CPDE_ProtectorCertEncryptMethodImpl::RemoveSecurity()
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    if (!module || !IsAvailable())
        return 0;
    // The password flow serves certificates too, because it drops the policy and sets the pending
    // encryption to none without looking at the kind of protection.
    module->Tool()->RemovePasswordSecurity(
        m_app->GetMainWindowHandle(), m_app->GetActiveDocument());
    return 1;
}

// ---- The security tool's flows ----

BOOL CPDE_ProtectorSecrityToolHandler::ApplyPasswordSecurity(
    QWidget* parent, IPDE_PEDocument* document)
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    if (!module || !module->Crypt() || !module->DocPolicy() || !document)
        return 0;
    CPDE_ProtectorPasswordEncryptDlg dlg(m_app, parent);
    CPDE_ProtectorPolicy* policy = module->DocPolicy()->Lookup(document);
    bool removeCertificates = false;
    if (policy && policy->GetType() == 1) {
        if (ask(m_app, 6611, kAskStyle) != qx::platform::IDOK)
            return 0;
        // Only the consent is noted here. The certificates are removed after the dialog has been
        // accepted, so cancelling it leaves the document protected as before.
        removeCertificates = true;
    } else if (auto* pw = dynamic_cast<CPDE_ProtectorPasswordPolicy*>(policy)) {
        dlg.scope = pw->scope;
        dlg.cipher = pw->cipher;
        dlg.keyBytes = pw->keyBytes;
        const QString open = pw->GetOpenPassword();
        const QString perm = pw->GetPermissionPassword();
        // For AES-256 the flags say whether a password is needed, because the policy may know that
        // without holding the text: with permissionPasswordRequired 1 and an empty permission
        // password, the requirement is carried over and no placeholder is set. For the other
        // ciphers a non-empty password is itself the sign that one is required.
        if (pw->IsAes256()) {
            dlg.openPasswordRequired = pw->openPasswordRequired == 1;
            dlg.permissionPasswordRequired = pw->permissionPasswordRequired == 1;
            dlg.permissions = pw->permissions;
            if (dlg.openPasswordRequired && !open.isEmpty())
                dlg.SetOpenPasswordPlaceholder(open);
            if (dlg.permissionPasswordRequired && !perm.isEmpty())
                dlg.SetPermissionPasswordPlaceholder(perm);
            dlg.ShowPolicyCheckbox(0);
        } else {
            if (!open.isEmpty()) {
                dlg.openPasswordRequired = 1;
                dlg.SetOpenPasswordPlaceholder(open);
            }
            if (!perm.isEmpty()) {
                dlg.permissionPasswordRequired = 1;
                dlg.SetPermissionPasswordPlaceholder(perm);
                // Taken over only together with a permission password; otherwise the dialog keeps
                // its default of -4, which restricts nothing.
                dlg.permissions = pw->permissions;
            }
        }
    }
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    if (removeCertificates) {
        if (IReader_SecurityMethod* m = document->GetSecurityHandler())
            m->RemoveSecurity();
        document->SetUserPermissions(kAllPermissions);
        document->SetSecurityChanged(0);
        // The removal can drop the table entry, so the pointer fetched at the top must not be used
        // any further. A null result leads to a new password policy below.
        policy = module->DocPolicy()->Lookup(document);
    }
    auto* pw = dynamic_cast<CPDE_ProtectorPasswordPolicy*>(policy);
    if (!pw) {
        pw = new CPDE_ProtectorPasswordPolicy(m_app);
        // The new policy is handed to the table and not deleted here, even if a later step does
        // nothing with it. The same pointer is filled in below.
        module->DocPolicy()->SetAt(document, pw);
    }
    pw->scope = dlg.scope;
    pw->cipher = dlg.cipher;
    pw->keyBytes = dlg.keyBytes;
    pw->openPasswordRequired = dlg.openPasswordRequired;
    pw->permissionPasswordRequired = dlg.permissionPasswordRequired;
    pw->openPasswordChanged = dlg.openPasswordChanged;
    pw->permissionPasswordChanged = dlg.permissionPasswordChanged;
    pw->attachmentsOnly = pw->scope == 2;
    // The requirement decides, not the text: when no open password is required, the old one is
    // wiped from the policy.
    pw->SetOpenPassword(dlg.openPasswordRequired ? dlg.GetOpenPassword() : QString());
    if (dlg.permissionPasswordRequired) {
        pw->SetPermissionPassword(dlg.GetPermissionPassword());
        pw->permissions = dlg.permissions;
    } else {
        pw->SetPermissionPassword(QString());
        // Without a permission password nothing can be restricted, so permissions chosen in the
        // dialog are dropped in favour of -4 and the user has full access.
        pw->permissions = -4;
        pw->SetFullAccess(1);
    }
    // Comes after every field has been set, because the policy object is what carries the dialog's
    // choices to the document.
    module->Crypt()->ApplyPolicy(document, pw);
    if (dlg.saveAsPolicy)
        SaveAsPolicy(pw, parent);
    ShowSaveHint(parent);
    return 1;
}

BOOL CPDE_ProtectorSecrityToolHandler::RemovePasswordSecurity(
    QWidget* parent, IPDE_PEDocument* document)
{
    (void)parent;
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    if (!module || !module->DocPolicy() || !document)
        return 0;
    if (qx::pdfcore::Document* doc = CoreDocument(document)) {
        // Removal is recorded as pending security with no encryption, and SetModified below marks
        // the document as changed, since security settings take effect when the document is saved.
        qx::pdfcore::PendingSecurity none;
        none.encryption = qx::pdfcore::Encryption::None;
        qx::pdfcore::setPendingSecurity(*doc, none);
        document->SetUserPermissions(kAllPermissions);
    }
    // Runs even when there is no core document, so the policy does not outlive the removal.
    module->DocPolicy()->SetAt(document, nullptr);
    document->SetModified();
    document->SetSecurityChanged(0);
    return 1;
}

// Returns 1 when the user may change the security: there is no policy, or full access is already
// held or is gained here. With prompt 0 the answer comes without a dialog. A certificate policy
// without full access gives 0 even with prompt 1, as there is no password to ask for.
BOOL CPDE_ProtectorSecrityToolHandler::CheckPermissionPassword(
    IPDE_PEDocument* document, QWidget* parent, BOOL prompt)
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    if (!module || !module->Crypt() || !document)
        return 0;
    if (qx::pdfcore::Document* doc = CoreDocument(document);
        doc && qx::pdfcore::cryptInfo(*doc).attachmentsOnly)
        return 0;  // no attachment-security service here
    CPDE_ProtectorPolicy* policy =
        module->DocPolicy() ? module->DocPolicy()->Lookup(document) : nullptr;
    if (!policy || policy->HasFullAccess(document))
        return 1;
    auto* pw = dynamic_cast<CPDE_ProtectorPasswordPolicy*>(policy);
    if (!pw || !prompt)
        return 0;
    CPDE_ProtectorPasswordDlg dlg(m_app, parent);
    // Three wrong passwords show the message three times and end with 0; cancelling ends the loop
    // at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        dlg.ClearPassword();
        if (dlg.exec() != QDialog::Accepted)
            break;
        const QString typed = dlg.Password();
        if (module->Crypt()->IsOwnerPassword(document, typed)) {
            // The typed password is kept in the policy so that ApplyPasswordSecurity can later
            // offer it as the placeholder.
            pw->SetPermissionPassword(typed);
            pw->SetFullAccess(1);
            document->SetUserPermissions(kAllPermissions);
            break;
        }
        ask(m_app, 6621, qx::platform::MB_OK | qx::platform::MB_ICONEXCLAMATION);
    }
    // Success is read back from the policy, which SetFullAccess(1) has changed; after a cancel or
    // a third failure it still refuses.
    return pw->HasFullAccess(document);
}

BOOL CPDE_ProtectorSecrityToolHandler::HasPermissionPassword(IPDE_PEDocument* document)
{
    CPDE_ProtectorPolicy* policy = policyOf(m_app, document);
    if (!policy)
        return 0;
    if (policy->GetType() == 1)
        return 1;
    // The unchecked cast relies on there being only two policy types: type 1 has returned above,
    // so this is a password policy.
    auto* pw = static_cast<CPDE_ProtectorPasswordPolicy*>(policy);
    if (pw->IsAes256() ? pw->permissionPasswordRequired == 1
                       : !pw->GetPermissionPassword().isEmpty())
        return 1;
    qx::pdfcore::Document* doc = CoreDocument(document);
    if (!doc)
        return 0;
    const qx::pdfcore::CryptInfo info = qx::pdfcore::cryptInfo(*doc);
    if (!info.encrypted || info.filter != "Standard")
        return 0;
    // The file answers: the password it was opened with is the permission password too when it
    // is both the user and the owner password.
    const QString used = qx::pdfcore::openedPassword(*doc);
    // A 32-byte key is AES-256. When such a file was opened with an empty password, the answer is
    // given without the two checks below.
    if (info.cipher == qx::pdfcore::Cipher::Aes && info.keyBytes == 32 && used.isEmpty())
        return 1;
    // Gives 0 only if one password fills both roles. With user password "a" and owner password
    // "b", a file opened with "a" fails the owner test and one opened with "b" fails the user
    // test, so both give 1; with "a" for both roles the result is 0.
    return qx::pdfcore::isUserPassword(*doc, used) && qx::pdfcore::isOwnerPassword(*doc, used) ? 0
                                                                                               : 1;
}

void CPDE_ProtectorSecrityToolHandler::ShowSaveHint(QWidget* parent)
{
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    const QString section = QStringLiteral("Security");
    const QString name = QStringLiteral("NoSaveWarning");
    if (settings && settings->GetProfileInt(section, name, 0) != 0)
        return;
    CPDE_ProtectorSaveHintDlg dlg(m_app, parent);
    // The choice is stored only after OK, so closing the hint with the box ticked does not silence
    // it. Without a registry manager the hint appears each time.
    if (dlg.exec() == QDialog::Accepted && dlg.dontShowAgain && settings)
        settings->WriteProfileInt(section, name, 1);
}

BOOL CPDE_ProtectorSecrityToolHandler::ApplyCertificateSecurity(
    QWidget* parent, IPDE_PEDocument* document)
{
    (void)parent;
    (void)document;
    return 0;
}

// The caller receives the module and ends its life with Release(), which deletes it.
IPDE_Module* CreateSecurityModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    auto* module = new CPDE_ProtectorModule();
    module->Load(instance, app);
    return module;
}
