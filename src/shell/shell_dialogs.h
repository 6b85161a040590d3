// The shell's small modal dialogs: go to page, zoom to, the open password and the Save As file
// dialog with its Settings button. Each keeps what the user chose for its caller.
#pragma once

#include "editing/dialog_base.h"

#include <QFileDialog>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::shell {
// A message of a shell dialog, through the UI manager's message box when the program runs.
int ShowDialogMessage(const QString& text, unsigned style, QWidget* owner);
// The OK (1) and Cancel (2) buttons of a dialog, running its accept() and reject().
QDialogButtonBox* OkCancelButtons(QDialog* dialog);
}  // namespace qx::shell

class CPDF_DlgGoToPage : public CPDE_Dialog {
    Q_OBJECT
public:
    CPDF_DlgGoToPage(int currentIndex, int pageCount, QWidget* parent);

    BOOL OnInitDialog() override;
    // Takes the typed number when it names a page (the dialog ends with OK); otherwise tells the
    // user and stays open. True when taken.
    bool OnOK();
    void accept() override { OnOK(); }
    int GetPage() const { return m_page; }
    QLineEdit* Edit() const { return m_edit; }
    QLabel* CountText() const { return m_count; }

private:
    int m_currentIndex;
    int m_pageCount;
    int m_page = 0;
    QLineEdit* m_edit;
    QLabel* m_count;
};

class CPDF_DlgZoomToPage : public CPDE_Dialog {
    Q_OBJECT
public:
    // Zoom modes.
    enum {
        kModeCustom = 1,
        kModeActualSize = 2,
        kModeFitPage = 3,
        kModeFitWidth = 4,
        kModeFitVisible = 7
    };

    CPDF_DlgZoomToPage(double zoom, QWidget* parent);

    BOOL OnInitDialog() override;
    // Reads the choice; true (the dialog ends with OK) when it is one, else tells the user.
    bool OnOK();
    void accept() override { OnOK(); }
    int GetMode() const { return m_mode; }
    double GetZoom() const { return m_zoom; }
    QComboBox* Combo() const { return m_combo; }

private:
    int m_mode = kModeCustom;
    double m_zoom;
    QComboBox* m_combo;
};

class CPDF_DlgPassword : public CPDE_Dialog {
    Q_OBJECT
public:
    explicit CPDF_DlgPassword(QWidget* parent);

    void SetDocumentName(const QString& path) { m_path = path; }
    BOOL OnInitDialog() override;
    // OK takes the typed password.
    void accept() override;
    QString GetPassword() const { return m_password; }
    QLabel* MessageText() const { return m_message; }
    QLineEdit* Edit() const { return m_edit; }

    // The message for the file name, its name shortened until the text fits `area` when
    // word-wrapped in `metrics`: first without ".pdf", then three characters a time, with "...".
    static QString FitMessage(
        const QString& pattern, QString name, const QFontMetrics& metrics, const QSize& area);

private:
    QString m_path;
    QString m_password;
    QLabel* m_message;
    QLineEdit* m_edit;
};

namespace qx::shell {
// The type the user chose in the last Save As dialog: 0 PDF, 11 the caller's special type, 12
// another type; its extension in lower case.
struct SaveAsChoice {
    int code = 0;
    QString extension;
};
SaveAsChoice& LastSaveAsChoice();
}  // namespace qx::shell

class CPDF_DlgFileSaveAs : public QFileDialog {
    Q_OBJECT
public:
    // A Windows filter ("PDF Files (*.pdf)|*.pdf|..."); the first type is PDF.
    CPDF_DlgFileSaveAs(BOOL open, const QString& defaultExtension, const QString& fileName,
        const QString& filter, QWidget* parent);

    // The 1-based type index that counts as the caller's own (code 11).
    void SetSpecialTypeIndex(int index) { m_specialIndex = index; }
    int DoModal();
    // The chosen path with ".pdf" added when it has no such extension.
    void GetPdfPathName(QString& out) const;
    QString GetPathName() const;

    // The type at the 1-based index became current.
    void OnTypeChange(int index);
    void OnSettings();
    QPushButton* SettingsButton() const { return m_settings; }
    // The place of Settings in dialog coordinates: the edges and height of Cancel, below it as
    // far as Cancel is below OK; 14 pixels more on the left and 2 on the right for the
    // languages 49016, 49025, 49029 and 49039.
    static QRect SettingsButtonRect(const QRect& ok, const QRect& cancel, int languageId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSettingsButton();

    QStringList m_patterns;
    QPushButton* m_settings = nullptr;
    int m_specialIndex = 0;
    int m_index = 1;
};
