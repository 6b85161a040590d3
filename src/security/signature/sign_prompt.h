// CPDE_SignPromptDlg: the prompt before a new or certifying signature is placed; OK starts the
// drawing of the signature rectangle.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

class IPDE_App;
class QLabel;
class QPushButton;

inline constexpr int kSignPromptTemplate = 6723;
inline constexpr int kSignPromptTextId = 2858;
inline constexpr int kCertifyPromptTextId = 19897;

class CPDE_SignPromptDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPDE_SignPromptDlg(QWidget* parent = nullptr);

    void SetApp(IPDE_App* app) { m_app = app; }
    // Shown in place of the template's signing text when not empty.
    void SetMessage(const QString& text) { m_message = text; }

    // Localises the dialog, sets the icon and the message; QDialog::exec then answers
    // Accepted (OK) or Rejected (Cancel).
    int exec() override;

    QLabel* GetTextLabel() const { return m_text; }
    QPushButton* GetConfirmButton() const { return m_confirm; }

protected:
    void OnInitDialog();

private:
    IPDE_App* m_app = nullptr;
    QIcon m_icon;  // the program's icon, loaded through the host
    QString m_message;
    QLabel* m_text;
    QLabel* m_picture = nullptr;
    QPushButton* m_confirm;
};

// The certifying text (string 19897) for the prompt.
QString CertifyPromptText(IPDE_App* app);
