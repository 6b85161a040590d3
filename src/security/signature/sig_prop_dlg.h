// CSG_Static, the bitmap control of the signature dialogs, and CSG_SigPropDlg: "Signature
// Properties" (dialog 20121): who signed, when, why and where, the contact, and a validity
// summary of up to three rows with icons, with a trust note for a signer that is not trusted.
#pragma once

#include "editing/dialog_base.h"
#include "security/signature/sig_value.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CSG_Module;
class CSG_PKIVerifyResult;
class CSG_SignatureF;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::pdfcore {
class Bitmap;
}
namespace qx::platform {
class Certificate;
}

inline constexpr int kSigPropDlgId = 20121;
inline constexpr int kSigStrNotAvailable = 20028;
inline constexpr int kSigStrTrustNote = 20021;
inline constexpr int kSigTrustNoteImage = 20123;

// What the signature dialogs read of a verification result.
struct SG_ResultFacts {
    bool verified = false;  // the value's verified flag
    bool hasResult = false;
    int state = 0;
    bool hasHandler = false;
    bool hasCertificates = false;
    bool trusted = false;  // every certificate is trusted
    bool signerFound = false;
    QString signer;  // the first signer's name with its e-mail
    bool byCurrentUser = false;
    bool expired = false;  // a certificate is outside its validity period at the signing time
    bool maySign = true;   // the signer's key usages permit signing documents
    bool certification = false;
    QString reason;        // why the signature is broken, or that unsigned data follows
    bool revoked = false;  // revocation data names a certificate of the signer revoked
    QString revokedText;   // which and when, the sentence that says it
    // What weakens the verdict without breaking it: a revocation not checked, a weak digest.
    QStringList notes;

    static SG_ResultFacts Of(CSG_SignatureV* value, IPDE_App* app);
};

// A bitmap drawn unscaled at the top left; not owned, null shows nothing.
class CSG_Static : public QWidget {
    Q_OBJECT
public:
    explicit CSG_Static(QWidget* parent = nullptr);
    // Stores the bitmap; a non-null one also resizes the control to it, its top-left kept.
    const qx::pdfcore::Bitmap* SetBitmap(const qx::pdfcore::Bitmap* bitmap);
    const qx::pdfcore::Bitmap* GetBitmap() const { return m_bitmap; }
    int GetGestureStatus() const { return 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const qx::pdfcore::Bitmap* m_bitmap = nullptr;
};

class CSG_SigPropDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CSG_SigPropDlg(CSG_SignatureF* field, CSG_Module* module, QWidget* parent);
    ~CSG_SigPropDlg() override;

    BOOL OnInitDialog() override;
    void FillDetails();
    void FillValiditySummary(const SG_ResultFacts& facts);
    BOOL NeedsTrustNote() const;
    // The signing time by language id (see the formats in the source).
    static QString FormatSigningTime(int languageId, const SG_SigningTime& time, int offset);

    // A summary row: its text and icon kind (-1 none).
    struct Row {
        QString text;
        int icon = -1;
    };
    const Row& GetRow(int index) const { return m_rows[index]; }
    QString GetStatusLine() const;
    QString GetTrustNote() const { return m_trustNote; }
    bool IsTrustNoteShown() const { return m_noteImage != nullptr; }
    // Show Certificate: the first certificate of the result in the installed viewer.
    void OnShowCertificate();
    using CertificateViewer = std::function<void(const qx::platform::Certificate&, QWidget*)>;
    static void SetCertificateViewer(CertificateViewer viewer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text(int id) const;
    void updateRows();

    CSG_SignatureF* m_field;
    CSG_Module* m_module;
    Row m_rows[3];
    const qx::pdfcore::Bitmap* m_noteImage = nullptr;
    const qx::pdfcore::Bitmap* m_firstRowImage = nullptr;
    QString m_trustNote;
    static CertificateViewer s_viewer;

    CSG_Static* m_icon;
    QLabel* m_status;
    QLineEdit* m_signedBy;
    QPushButton* m_showCert;
    QLineEdit* m_reason;
    QLineEdit* m_date;
    QLineEdit* m_location;
    CSG_Static* m_rowIcons[3];
    QLabel* m_rowTexts[3];
    QLineEdit* m_contact;
    CSG_Static* m_noteIcon;
    QLabel* m_noteArea;
};
