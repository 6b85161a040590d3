// The module "Security": the registry of security methods and the host's security service, the
// password method, the security tool's flows and the document events that keep each document's
// policy.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "host/handlers.h"
#include "host/module.h"

class CPSL_Crypt;
class CPDE_ProtectorCryptLib;
class CPDE_ProtectorDocPolicy;
class CPDE_ProtectorPolicy;
class CPDE_ProtectorModule;
class CPDE_ProtectorDocPropertyHandler;
class CPDE_ProtectorSecurityPropertyPage;

// These names are the identity of a method: RegisterSecurityMethod refuses a second one with the
// same name, and the module picks its special handling by comparing them. They are not shown as
// titles; GetTitle() supplies that text.
inline constexpr const char* kPasswordMethodName = "Password Encryption";
inline constexpr const char* kCertificateMethodName = "Certificate Encryption";
// Load registers no method of this name. The special handling in ConfirmChangeSecurity applies
// once such a method has been registered from elsewhere.
inline constexpr const char* kRmsMethodName = "RMS Encryption";
// The command numbers travel in the records behind the tool-pane buttons and come back through
// OnSecurityCommand(int), which ignores other numbers.
inline constexpr int kCmdAddPassword = 3134;
inline constexpr int kCmdRemoveSecurity = 3138;

// The flows of password security.
class CPDE_ProtectorSecrityToolHandler {
public:
    explicit CPDE_ProtectorSecrityToolHandler(IPDE_App* app)
        : m_app(app)
    {}
    BOOL ApplyPasswordSecurity(QWidget* parent, IPDE_PEDocument* document);
    BOOL RemovePasswordSecurity(QWidget* parent, IPDE_PEDocument* document);
    // Asks whether this user may change the security now; with prompt set, the user gets a chance
    // to type the password.
    BOOL CheckPermissionPassword(IPDE_PEDocument* document, QWidget* parent, BOOL prompt);
    // Asks about the document, not the user: it can return 1 although nobody has supplied the
    // password yet.
    BOOL HasPermissionPassword(IPDE_PEDocument* document);
    BOOL ApplyCertificateSecurity(QWidget* parent, IPDE_PEDocument* document);
    void SaveAsPolicy(CPDE_ProtectorPolicy* policy, QWidget* parent);
    // The save hint, unless Security/NoSaveWarning is set.
    void ShowSaveHint(QWidget* parent);

private:
    IPDE_App* m_app;
};

// Keeps no state about documents. IsAppliedTo looks up the policy of the document it is given,
// while availability, settings and removal work on the application's active document.
class CPDE_ProtectorPasswordEncryptMethodImpl : public IReader_SecurityMethod {
public:
    explicit CPDE_ProtectorPasswordEncryptMethodImpl(IPDE_App* app)
        : m_app(app)
    {}
    const char* GetName() override { return kPasswordMethodName; }
    QString GetTitle() override;
    BOOL IsAvailable() override;
    BOOL IsAppliedTo(IPDE_PEDocument* document) override;
    BOOL CanChangeSettings() override { return 1; }
    // Does not write to *changed, so the caller has to initialise it.
    BOOL ChangeSettings(QWidget* parent, BOOL* changed) override;
    BOOL RemoveSecurity() override;
    // Creates no window and returns the parent itself. DestroySettingsWindow must therefore not
    // delete what it is given, or the caller's window would go with it.
    QWidget* CreateSettingsWindow(IPDE_App* app, QWidget* parent) override
    {
        (void)app;
        return parent;
    }
    void DestroySettingsWindow(QWidget* window) override { (void)window; }

private:
    IPDE_App* m_app;
    QString m_title;
};

// Certificate security is recognised and removed, never applied.
class CPDE_ProtectorCertEncryptMethodImpl : public IReader_SecurityMethod {
public:
    explicit CPDE_ProtectorCertEncryptMethodImpl(IPDE_App* app)
        : m_app(app)
    {}
    const char* GetName() override { return kCertificateMethodName; }
    QString GetTitle() override;
    BOOL IsAvailable() override;
    BOOL IsAppliedTo(IPDE_PEDocument* document) override;
    BOOL CanChangeSettings() override { return 1; }
    BOOL ChangeSettings(QWidget* parent, BOOL* changed) override
    {
        (void)parent;
        (void)changed;
        return 0;
    }
    BOOL RemoveSecurity() override;
    QWidget* CreateSettingsWindow(IPDE_App* app, QWidget* parent) override
    {
        (void)app;
        return parent;
    }
    void DestroySettingsWindow(QWidget* window) override { (void)window; }

private:
    IPDE_App* m_app;
    QString m_title;
};

// Ties the life of a policy to that of its document: stored on opening, adjusted after a save,
// dropped on closing.
class CPDE_ProtectorDocEventHandler : public IReader_DocEventHandler {
public:
    explicit CPDE_ProtectorDocEventHandler(CPDE_ProtectorModule* module)
        : m_module(module)
    {}
    void OnDocumentOpened(IPDE_PEDocument* doc) override;
    void OnDocumentClosed(IPDE_PEDocument* doc) override;
    void OnDocumentSaved(IPDE_PEDocument* doc) override;
    void OnFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND window) override;

private:
    // Not owned. The module owns this handler, so the pointer stays valid for the handler's whole
    // life.
    CPDE_ProtectorModule* m_module;
};

class CPDE_ProtectorAppEventHandler : public IReader_AppEventHandler {
public:
    void OnUpdateUIText() override {}
};

// Plays two parts for the host: a loadable module and the security service. The service methods
// find the security method that applies to a document and pass the work to it, with the tool
// handler supplying the password checks. The accessors to the parts return null until Load has
// created them.
class CPDE_ProtectorModule : public IPDE_Module, public IReader_SecurityHandler {
public:
    // Builds only the property page; everything that needs the application waits for Load.
    CPDE_ProtectorModule();
    ~CPDE_ProtectorModule() override;

    // IPDE_Module
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    // The module must have been created with new, as CreateSecurityModule does, and no pointer to
    // it may be used afterwards.
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("Security"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override;
    void Reserved() override {}

    // IReader_SecurityHandler
    BOOL RegisterSecurityMethod(IReader_SecurityMethod* method) override;
    IReader_SecurityMethod* FindSecurityMethod(IPDE_PEDocument* document) override;
    // Answers without a dialog for the built-in methods, whereas ConfirmChangeSecurity may prompt
    // and, for RMS, removes the protection.
    BOOL CanChangeSecurity(IPDE_PEDocument* document) override;
    BOOL ConfirmChangeSecurity(IPDE_PEDocument* document) override;
    BOOL HasSecurityMethod(IPDE_PEDocument* document) override;
    BOOL CheckPermissionAccess(IPDE_PEDocument* document) override;
    BOOL RemoveSecurity(IPDE_PEDocument* document) override;

    IReader_SecurityMethod* FindSecurityMethodByTitle(const QString& title);
    QString BrowseForPolicyFolder(QWidget* parent);
    void OnSecurityCommand(int command);

    IPDE_App* App() const { return m_app; }
    CPSL_Crypt* Crypt() const { return m_crypt.get(); }
    CPDE_ProtectorDocPolicy* DocPolicy() const { return m_docPolicy.get(); }
    CPDE_ProtectorSecrityToolHandler* Tool() const { return m_tool.get(); }
    // Null before Load and also when the registry refused the method.
    CPDE_ProtectorPasswordEncryptMethodImpl* PasswordMethod() const { return m_passwordMethod; }
    int MethodCount() const { return static_cast<int>(m_methods.size()); }
    IReader_SecurityMethod* MethodAt(int index) const
    {
        // The range test comes before the cast to size_t, so a negative index gives null instead
        // of turning into a huge one.
        return index >= 0 && index < MethodCount() ? m_methods[size_t(index)].get() : nullptr;
    }
    CPDE_ProtectorDocPropertyHandler* PropertyHandler() const { return m_propertyHandler.get(); }

private:
    // Owns the registered methods. Their order counts, because FindSecurityMethod returns the
    // first one that applies.
    std::vector<std::unique_ptr<IReader_SecurityMethod>> m_methods;
    // Null until Load; the destructor takes a non-null value as the sign that there are
    // registrations to undo.
    IPDE_App* m_app = nullptr;
    PDE_HINSTANCE m_instance = nullptr;
    std::unique_ptr<CPDE_ProtectorSecurityPropertyPage> m_propertyPage;
    std::unique_ptr<CPDE_ProtectorDocPropertyHandler> m_propertyHandler;
    std::unique_ptr<CPDE_ProtectorAppEventHandler> m_appEvents;
    std::unique_ptr<CPDE_ProtectorDocEventHandler> m_docEvents;
    std::unique_ptr<CPDE_ProtectorSecrityToolHandler> m_tool;
    std::unique_ptr<CPDE_ProtectorCryptLib> m_cryptLib;
    std::unique_ptr<CPSL_Crypt> m_crypt;
    std::unique_ptr<CPDE_ProtectorDocPolicy> m_docPolicy;
    QString m_pageTitle;
    // Not owned: this and the certificate pointer refer to objects that belong to the registry, so
    // they must not be deleted through these members once registered.
    CPDE_ProtectorPasswordEncryptMethodImpl* m_passwordMethod = nullptr;
    CPDE_ProtectorCertEncryptMethodImpl* m_certMethod = nullptr;
};

// The module named "Security" of the host, or null.
CPDE_ProtectorModule* SecurityModule(IPDE_App* app);

// The open password of the document's password policy; false when there is none.
BOOL GetDocumentOpenPassword(IPDE_App* app, IPDE_PEDocument* document, QString& out);

// The document's Encrypt /Filter is that of the rights-managed web security handler.
BOOL IsRightsManagedDocument(IPDE_PEDocument* document);

// Row 21 of the module table.
IPDE_Module* CreateSecurityModule(PDE_HINSTANCE instance, IPDE_App* app);
