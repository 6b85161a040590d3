// The security plug-in: the Security page (1300) with its password dialog (1200) and
// certificate dialog (1100), storing the "Security" section of the settings file when the
// sheet's OK button is pressed. Certificate recipients get one enveloped-data message per group
// of equal permissions; the document key is the SHA-1 digest of the seed and the envelopes.
#pragma once

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_window.h"

#include "platform/cert_store.h"
#include "platform/recipient_envelopes.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QTreeWidget;

namespace qx::fxc {

// Writes "EncryptType" 0 and removes the passwords and the key from the settings file.
void ClearEncryption();

// A dialog made as a child widget of its parent (a part of the page, never a window of its own).
class CFXC_ChildDialog : public CFXC_Dialog {
public:
    using CFXC_Dialog::CFXC_Dialog;
    // Makes the window from the template inside the parent and sends it WM_INITDIALOG; null
    // when it cannot be made.
    HWND CreateChild();
};

class CFXC_PSWDlg : public CFXC_ChildDialog {
public:
    CFXC_PSWDlg(HINSTANCE instance, HWND parent);
    BOOL OnInitDialog() override;
    BOOL OnClicked(HWND control, int id) override;
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override;
    // Every control follows `enabled`; the password edits and permission controls also their
    // check box, and AES stays off below version 1.6.
    void Enable(bool enabled);
    // The checks and, when they pass, the section's values; false after a failing check.
    bool Save();

    int copying = 1, textAccess = 1, changes = 4, printing = 2;
    int openRequired = 0, permissionRequired = 0, metadataClear = 0, aes = 1;
    QString openPassword, permissionPassword;

private:
    void Versioned(int version);
    void EnablePermissionControls(bool on);
};

class CFXC_CertificateDlg : public CFXC_ChildDialog {
public:
    CFXC_CertificateDlg(HINSTANCE instance, HWND parent);
    ~CFXC_CertificateDlg() override;
    BOOL OnInitDialog() override;
    BOOL OnClicked(HWND control, int id) override;
    BOOL OnSelChange(HWND control, int id) override;
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override;
    void Enable(bool enabled);
    bool Save();

    // Adds a recipient; 2223 when the store holds it already, 2224 for a null certificate.
    bool AddRecipient(const qx::platform::Certificate& cert);
    int RecipientCount() const { return m_store.count(); }

    int aes = 1, metadataClear = 0;
    QByteArray key;  // 256 bytes once made

private:
    struct Row {
        qx::platform::Certificate cert;
        qx::platform::RecipientChoices choices;
    };
    QTreeWidget* List() const;
    Row* SelectedRow() const;
    void UpdatePermissionControls();
    void SelectFirstWhenNone();
    void Versioned(int version);
    void Import();
    void Browse();
    void Remove();
    void Details();

    qx::platform::CertStore m_store;
    std::vector<std::unique_ptr<Row>> m_rows;
    bool m_enabled = true;
    bool m_updating = false;
};

class CFXC_SecurityPage : public CFXC_PropertyPageOf<CFXC_SecurityPage> {
public:
    explicit CFXC_SecurityPage(HINSTANCE instance);
    ~CFXC_SecurityPage() override;
    int GetPageId() override { return kSecurityPage; }
    BOOL OnInitDialog() override;
    BOOL OnSelChange(HWND control, int id) override;
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override;
    void OnDestroy() override;
    // Writes the section for the chosen type; false when a check failed.
    bool Store();

    CFXC_PSWDlg* Passwords() { return m_passwords.get(); }
    CFXC_CertificateDlg* Certificates() { return m_certificates.get(); }
    int encryptType = 0;

protected:
    QString BuiltInTitle() const override { return QStringLiteral("Security"); }

private:
    void ShowChild(int selection);
    std::unique_ptr<CFXC_PSWDlg> m_passwords;
    std::unique_ptr<CFXC_CertificateDlg> m_certificates;
};

class CFXC_SecurityModule : public IFXC_PluginModule {
public:
    explicit CFXC_SecurityModule(HINSTANCE instance);
    ~CFXC_SecurityModule() override;
    void Release() override;
    void LoadDefaults() override {}  // security settings are never defaults
    void SaveDefaults() override {}  // as above
    BOOL IsEnabled() override;
    BOOL ProcessDocument(void*, int, BOOL) override { return 1; }  // leaves the document as is
    BOOL CreatePages(void* unused) override;
    CFXC_SecurityPage* Page() { return m_page.get(); }

private:
    HINSTANCE m_instance;
    std::unique_ptr<CFXC_SecurityPage> m_page;
};

IFXC_PluginModule* RegisterSecurityModule(HINSTANCE instance);
CFXC_SecurityModule* SecurityModule();
void AddSecurityTemplates(CFXC_Resources& resources);

}  // namespace qx::fxc
