// The password dialogs: the permission-password prompt and the password-protection settings.
// Controls are named by their numbers (objectName "1042", ...).
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

#include "host/host_types.h"

class IPDE_App;
class CPDE_CMDlg_PasswordEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// One instance can serve several attempts: CheckPermissionPassword calls ClearPassword(), runs
// exec() and reads Password() only after Accepted.
class CPDE_ProtectorPasswordDlg : public QDialog {
    Q_OBJECT
public:
    CPDE_ProtectorPasswordDlg(IPDE_App* app, QWidget* parent);
    void ClearPassword();
    QString Password() const { return m_password; }
    void accept() override;

private:
    IPDE_App* m_app;
    CPDE_CMDlg_PasswordEdit* m_edit;
    QString m_password;
};

// Edits a copy of the settings. ApplyPasswordSecurity fills the public fields and the placeholders
// from the document's policy, runs exec(), and copies fields and passwords back only after
// Accepted, so a cancelled run leaves the policy as it was.
class CPDE_ProtectorPasswordEncryptDlg : public QDialog {
    Q_OBJECT
public:
    CPDE_ProtectorPasswordEncryptDlg(IPDE_App* app, QWidget* parent);

    void SetOpenPasswordPlaceholder(const QString& password);
    void SetPermissionPasswordPlaceholder(const QString& password);
    // Has to be set before exec(); ApplyPasswordSecurity passes 0 when the document already has an
    // AES-256 password policy.
    void ShowPolicyCheckbox(BOOL show) { m_showPolicyBox = show; }
    QString GetOpenPassword() const;
    QString GetPermissionPassword() const;
    const QString& Placeholder() const { return m_placeholder; }
    // The control the last confirmation tooltip popped at.
    QWidget* LastTooltipAt() const { return m_lastTooltipAt; }

    int exec() override;
    void accept() override;

    // Fields, set before and read after the run.
    int openPasswordRequired = 0;
    int permissionPasswordRequired = 0;
    // The value 2 limits encryption to the attachments: ApplyPasswordSecurity sets the policy's
    // attachmentsOnly from scope == 2.
    int scope = 0;
    // Nonzero makes ApplyPasswordSecurity call SaveAsPolicy once the settings have been applied to
    // the document.
    int saveAsPolicy = 0;
    int copyAllowed = 0;
    int screenReaderAllowed = 0;
    int cipher = 2;
    // Counted in bytes, not bits: 16 is a 128-bit key and 32 a 256-bit key.
    int keyBytes = 16;
    int openPasswordChanged = 0;
    int permissionPasswordChanged = 0;
    // As an unsigned number -4 is 0xFFFFFFFC, the same bits as kAllPermissions: everything but the
    // two lowest bits is set. It is also what a policy without a permission password gets.
    int32_t permissions = -4;

private:
    QString text(int id) const;
    void start();
    void updateEnabled();
    void updateOkButton();
    void onOpenBox();
    void onPermissionBox();
    void onAlgorithm(int cipherId, int bytes, QWidget* tipAt);
    void popTooltip(QWidget* at);
    QString value(CPDE_CMDlg_PasswordEdit* edit) const;
    bool holdsPlaceholder(CPDE_CMDlg_PasswordEdit* a, CPDE_CMDlg_PasswordEdit* b) const;
    void empty(CPDE_CMDlg_PasswordEdit* a, CPDE_CMDlg_PasswordEdit* b);

    IPDE_App* m_app;
    int m_showPolicyBox = 1;
    bool m_initialising = false;
    QString m_placeholder;
    CPDE_CMDlg_PasswordEdit* m_permission;
    CPDE_CMDlg_PasswordEdit* m_permissionConfirm;
    CPDE_CMDlg_PasswordEdit* m_open;
    CPDE_CMDlg_PasswordEdit* m_openConfirm;
    QCheckBox* m_openBox;
    QCheckBox* m_permissionBox;
    QComboBox* m_printing;
    QComboBox* m_changes;
    QCheckBox* m_copyBox;
    QCheckBox* m_readerBox;
    QRadioButton* m_rc4;
    QRadioButton* m_aes128;
    QRadioButton* m_aes256;
    QCheckBox* m_metadataBox;
    QCheckBox* m_policyBox;
    QLabel* m_openNote;
    QWidget* m_lastTooltipAt = nullptr;
    QPushButton* m_ok;
};

// The notice that security settings take effect when the document is saved.
class CPDE_ProtectorSaveHintDlg : public QDialog {
    Q_OBJECT
public:
    CPDE_ProtectorSaveHintDlg(IPDE_App* app, QWidget* parent);
    // The "Do not show this message again" box after OK.
    int dontShowAgain = 0;
    void accept() override;

private:
    IPDE_App* m_app;
    QCheckBox* m_box;
};
