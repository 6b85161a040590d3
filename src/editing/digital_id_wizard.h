// The "Add Digital ID" wizard: a chain of modal pages over one DigitalIDWizardState that either
// brings in a digital ID from a PKCS#12 file or creates a new self-signed one, kept in a new
// password-protected PKCS#12 file or in the user's "My" store folder; CPDE_CertCreator makes or
// imports the certificate.
#pragma once

#include "editing/dialog_base.h"
#include "host/host_types.h"
#include "platform/cert_keys.h"
#include "platform/cert_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class IPDE_App;
class CPDE_CMDlg_EditCtrl;
class CPDE_CMDlg_PasswordEdit;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QVBoxLayout;

struct DigitalIDWizardState {
    QString name;
    QString unit;
    QString organization;
    QString email;
    QByteArray country;    // two letters, empty for none
    int keyAlgorithm = 0;  // 0 "2048-bit RSA" (preselected), 1 "3072-bit RSA"
    int use = 2;           // 0 digital signatures, 1 data encryption, 2 both
    QString newFilePath;
    QString newFilePassword;
    QString importPath;
    QString importPassword;
    int mode = 0;     // 1 create a new ID, 0 use an existing file
    int storage = 0;  // 1 the "My" store folder, 0 a new PKCS#12 file
};

namespace qx::editing {

// Page results besides IDOK and IDCANCEL.
inline constexpr int kWizardNext = 2857;
inline constexpr int kWizardBack = 2842;
inline constexpr int kWizardFinish = 2856;

// Texts (section "QelPDF").
inline constexpr int kTextDigitalIDUses = 6503;
inline constexpr int kTextKeyAlgorithms = 6504;
inline constexpr int kTextInvalidEmailAddress = 33464;
// Why an imported ID cannot be used ("%s" its name).
inline constexpr int kTextIdKeyUsage = 39186;
inline constexpr int kTextIdExtendedKeyUsage = 39187;
inline constexpr int kTextIdAuthority = 39188;
inline constexpr int kTextIdNoKey = 39189;

// The store folder that takes IDs created into the certificate store.
inline constexpr char16_t kPersonalStoreName[] = u"My";

// Why the certificate is not offered as a signing ID (its key usage, its extended key usage, a
// certification authority's issued by another), in the words of the refusal texts; empty when
// it is offered.
QString SigningIdRefusal(IPDE_App* app, const qx::platform::Certificate& cert);

// The rows of the country list: "<none>", then "AD - ANDORRA" and on, by code.
const QStringList& DigitalIDCountryRows();

// Runs the wizard over `parent`; the store of the new or imported certificates, or null when
// the user cancelled or the creation failed. The outputs take the PKCS#12 path and password
// (both empty for an ID created into "My"); a store with certificates of a PKCS#12 file is added
// to the digital-ID store.
std::unique_ptr<qx::platform::CertStore> RunDigitalIDWizard(
    IPDE_App* app, QWidget* parent, QString* filePath, QString* password);

}  // namespace qx::editing

// The base of the wizard's pages: the caption, the state and the button row. Next, Back and
// Cancel end the page with their result unless a page's check keeps it open.
class CPDE_DigitalIDPage : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_DigitalIDPage(int dialogId, IPDE_App* app, DigitalIDWizardState* state, QWidget* parent,
        BOOL localize = 1);

    QPushButton* NextButton() const { return m_next; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* CancelButton() const { return m_cancel; }

    virtual void OnNext();
    virtual void OnBack() { done(qx::editing::kWizardBack); }
    void reject() override { done(2); }

protected:
    // The button row under `layout`: the forward button with its result and text, Back, Cancel.
    void AddButtons(QVBoxLayout* layout, int nextResult, const QString& nextText);
    // An error message box over the page.
    void ShowError(const QString& text);

    IPDE_App* m_app;
    DigitalIDWizardState* m_state;
    int m_nextResult = qx::editing::kWizardNext;
    QPushButton* m_next = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_cancel = nullptr;
};

// 6717: an existing ID from a file, or a new one.
class CPDE_CertCreateModeDlg : public CPDE_DigitalIDPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 6717;
    CPDE_CertCreateModeDlg(IPDE_App* app, DigitalIDWizardState* state, QWidget* parent);
    void OnNext() override;
    void OnBack() override {}

private:
    QRadioButton* m_existing;
    QRadioButton* m_create;
};

// 6720: where a new ID goes.
class CPDE_CertStoreSelDlg : public CPDE_DigitalIDPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 6720;
    CPDE_CertStoreSelDlg(IPDE_App* app, DigitalIDWizardState* state, QWidget* parent);
    void OnNext() override;

private:
    QRadioButton* m_file;
    QRadioButton* m_store;
};

// 6721: the identity of a new ID.
class CPDE_CertIdentityDlg : public CPDE_DigitalIDPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 6721;
    CPDE_CertIdentityDlg(IPDE_App* app, DigitalIDWizardState* state, QWidget* parent);
    BOOL OnInitDialog() override;
    void OnNext() override;
    void OnBack() override;
    void SaveFields();

private:
    CPDE_CMDlg_EditCtrl* m_name;
    CPDE_CMDlg_EditCtrl* m_unit;
    CPDE_CMDlg_EditCtrl* m_organization;
    CPDE_CMDlg_EditCtrl* m_email;
    QComboBox* m_country;
    QComboBox* m_algorithm;
    QComboBox* m_use;
};

// 6722: the new PKCS#12 file and its password.
class CPDE_FinishCreateCertDlg : public CPDE_DigitalIDPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 6722;
    static constexpr int kMinPasswordLength = 6;
    CPDE_FinishCreateCertDlg(IPDE_App* app, DigitalIDWizardState* state, QWidget* parent);
    BOOL OnInitDialog() override;
    void OnNext() override;
    void OnBrowse();

private:
    CPDE_CMDlg_EditCtrl* m_file;
    CPDE_CMDlg_PasswordEdit* m_password;
    CPDE_CMDlg_PasswordEdit* m_confirm;
    // The path the save box chose after asking about replacing it.
    QString m_confirmedPath;
};

// 6718: the PKCS#12 file to import and its password.
class CPDE_CertImportDlg : public CPDE_DigitalIDPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 6718;
    CPDE_CertImportDlg(IPDE_App* app, DigitalIDWizardState* state, QWidget* parent);
    BOOL OnInitDialog() override;
    void OnNext() override;
    void OnBack() override;
    void OnBrowse();
    // -1 when the import file is missing, empty or unreadable, 0 when the password is wrong,
    // 1 when it opens the file.
    int VerifyFile();

private:
    CPDE_CMDlg_EditCtrl* m_file;
    CPDE_CMDlg_PasswordEdit* m_password;
};

// 6719: the IDs of the import file, before they are added.
class CPDE_CertDetailDlg : public CPDE_DigitalIDPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 6719;
    CPDE_CertDetailDlg(IPDE_App* app, DigitalIDWizardState* state, QWidget* parent);
    BOOL OnInitDialog() override;
    // Fills the list; -1, 0 or 1 as CPDE_CertImportDlg::VerifyFile.
    int ListFile();
    QTreeWidget* List() const { return m_list; }
    // Why the file's ID would be offered neither for signing nor for encryption; empty when it
    // would be.
    static QString Refusal(IPDE_App* app, const qx::platform::Pkcs12Contents& contents);

protected:
    // Finish adds the IDs unless Refusal names a reason, which is shown instead.
    void OnNext() override;

private:
    QTreeWidget* m_list;
};

class CPDE_CertCreator {
public:
    explicit CPDE_CertCreator(DigitalIDWizardState* state)
        : m_state(state)
    {}

    // A store with the new certificate, or null. Storage 0 writes the PKCS#12 file (mode 0600);
    // storage 1 adds the certificate and its key to "My" and clears the state's paths and
    // passwords.
    std::unique_ptr<qx::platform::CertStore> CreateSelfSigned();
    // The certificates of the import file, or null.
    std::unique_ptr<qx::platform::CertStore> ImportFile();
    // "QelCerts", random hexadecimal, "64": the name the key of a new ID is kept under.
    static QString MakeContainerName();
    // The subject of the state's identity: CN, then C, OU, O when set, always E.
    static QList<QPair<QString, QString>> Subject(const DigitalIDWizardState& state);
    // Adds a new certificate with its key to "My"; null when an equal one is there.
    static std::unique_ptr<qx::platform::CertStore> StoreInPersonalStore(
        const qx::platform::Certificate& cert, const qx::platform::PrivateKey& key,
        const QString& containerName);

private:
    DigitalIDWizardState* m_state;
};
