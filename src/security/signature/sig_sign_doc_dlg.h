// CSG_SignDocDlg: the Sign Document dialog, in which the user picks the certificate to sign with
// (and the password of a digital ID), the reason and location, the appearance style with its
// preview, and either locking the document (signing) or the changes permitted after certifying.
// OK fills the signing settings (tagSG_SIGNDOCINFO).
#pragma once

#include "editing/dialog_base.h"
#include "platform/cert_keys.h"
#include "security/signature/cert_store.h"
#include "security/signature/sig_style.h"

#include <QString>

#include <memory>

class CSG_Module;
class CSG_SignatureCtrl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QFontMetrics;
class QPushButton;

inline constexpr int kSignDocDialogId = 20129;
// Dialog modes.
inline constexpr int kSignDocModeSign = 0;
inline constexpr int kSignDocModeCertifyVisible = 1;
inline constexpr int kSignDocModeCertifyInvisible = 2;

// What the dialog hands to the signing code.
struct tagSG_SIGNDOCINFO {
    int bLock = 0;   // the lock check box (0 when hidden)
    int nLevel = 0;  // sign: 1 when locking, else 0; certify: the permitted action + 1
    qx::platform::Certificate certificate;
    qx::platform::PrivateKey key;  // the certificate's key, opened when the dialog closed
    std::unique_ptr<CSG_CertStore> store;
    std::unique_ptr<QString> location;      // only when the style shows the location
    std::unique_ptr<QString> reason;        // only when the style shows the reason
    std::unique_ptr<tagSG_SIGSTYLE> style;  // null in mode 2
};

// Runs the Configure Signature Style dialog on `style` (just added to `styles`); false when it
// was cancelled.
bool RunCreateStyleDialog(
    QWidget* parent, CSG_Module* module, tagSG_SIGSTYLE& style, CSG_SigStyleData& styles);

class CSG_SignDocDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    CSG_SignDocDlg(tagSG_SIGNDOCINFO* settings, int mode, CSG_Module* module, QWidget* parent);
    ~CSG_SignDocDlg() override;

    void HideLockOption(BOOL hide) { m_hideLock = hide; }
    void SetFieldTextAttributes(const QString& fontName, int textColor);

    BOOL OnInitDialog() override;
    int GetMode() const { return m_mode; }
    tagSG_SIGNDOCINFO* GetSettings() const { return m_settings; }

    // The controls, for the code and the tests that look at them.
    QComboBox* GetSignAsBox() const { return m_signAs; }
    QComboBox* GetReasonBox() const { return m_reason; }
    QLineEdit* GetLocationEdit() const { return m_location; }
    QComboBox* GetStyleBox() const { return m_styles; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    QLabel* GetIssuerLabel() const { return m_issuer; }
    QCheckBox* GetLockBox() const { return m_lock; }
    QComboBox* GetActionsBox() const { return m_actions; }
    CSG_SignatureCtrl* GetPreview() const { return m_preview; }
    QPushButton* GetSignButton() const { return m_sign; }

    // The issuer text cut to what fits `width` pixels: at least ten characters before "...".
    static QString CutIssuerText(const QString& text, const QFontMetrics& metrics, int width);
    // The index of the first entry that begins with the text, ignoring case; -1 when none.
    static int FindPrefix(const QComboBox* box, const QString& text);

private:
    void ArrangeForMode();
    void FillCertificates();
    void FillStyles();
    void InitTexts();
    void SelectCertificate(const QString& serial);
    void ShowPasswordRow(bool show);
    void SetIssuerText(const CSG_Certificate* cert);
    const CSG_Certificate* SelectedCertificate() const;
    void OnSignAsChanged(int index);
    void OnStyleChanged(int index);
    void OnInfo();
    void OnSign();
    // The style becomes the chosen one and the preview's; the location and reason boxes follow
    // what it shows (with `resetReason` the reason list goes to its first entry or none).
    void chooseStyle(tagSG_SIGSTYLE* style, bool resetReason);
    void SaveReasonLocation();

    tagSG_SIGNDOCINFO* m_settings;
    int m_mode;
    CSG_Module* m_module;
    BOOL m_hideLock = 0;
    QString m_fontName = QStringLiteral("Helvetica");
    int m_textColor = 0;
    std::unique_ptr<CSG_CertStore> m_store;
    std::unique_ptr<CSG_SigStyleData> m_styleList;
    std::unique_ptr<tagSG_SIGSTYLE> m_builtIn;
    tagSG_SIGSTYLE* m_chosen = nullptr;
    bool m_filling = false;

    QComboBox* m_signAs;
    QPushButton* m_info;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QLabel* m_issuerLabel;
    QLabel* m_issuer;
    QGroupBox* m_textGroup;
    QLineEdit* m_location;
    QComboBox* m_reason;
    QLabel* m_actionsLabel;
    QComboBox* m_actions;
    QCheckBox* m_lock;
    QGroupBox* m_previewGroup;
    QLabel* m_styleLabel;
    QComboBox* m_styles;
    CSG_SignatureCtrl* m_preview;
    QPushButton* m_sign;
};
