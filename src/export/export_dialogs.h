// The dialogs of the page image export: the page range, the save dialog with its "Settings..."
// button, and the confirmation question of the rasteriser.
#pragma once

#include <vector>

#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "host/host_types.h"

class IPDE_App;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qx::exporting {
// A text of the program's string table (section "QelPDF"), also without a host.
QString ExportText(IPDE_App* app, int id);
}  // namespace qx::exporting

// "Select Page Range" (6745): the current page, all pages, or From-To.
class CPageSelectDlg : public QDialog {
    Q_OBJECT
public:
    CPageSelectDlg(IPDE_App* app, QWidget* parent);

    // Set by the caller before DoModal.
    int m_currentPage = 0;  // 0-based
    int m_pageCount = 0;
    QString m_prompt;
    // Exchanged with the controls; read after OK.
    int m_choice = 0;  // 0 current page, 1 all pages, 2 page range
    QString m_from;
    QString m_to;

    // 1 (OK) or 2 (Cancel).
    int DoModal();
    // Fills the controls from the caller's values; runs once, when the dialog is first shown.
    void OnInitDialog();
    // A radio button chosen as the user does (0, 1 or 2).
    void OnChoice(int choice);
    // Corrects the range, writes it back when corrected, and closes with OK.
    void OnOK();

    QComboBox* FromBox() const { return m_fromBox; }
    QComboBox* ToBox() const { return m_toBox; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void toControls();
    IPDE_App* m_app;
    QLabel* m_promptLabel;
    QLabel* m_ofLabel;
    QRadioButton* m_radios[3];
    QComboBox* m_fromBox;
    QComboBox* m_toBox;
    bool m_initialised = false;
};

// The save dialog of the export (never the platform's native dialog, so that the "Settings..."
// button can live in it). In image mode the button opens the settings of the chosen file type.
class CSaveAsSettingDlg : public QFileDialog {
    Q_OBJECT
public:
    // `filter` as "Name|patterns|...|" (the initial format's type first).
    CSaveAsSettingDlg(IPDE_App* app, BOOL open, const QString& defaultExtension,
        const QString& fileName, unsigned flags, const QString& filter, QWidget* parent,
        int initialFormat, int imageMode, int structSize = 0);

    // 1 (OK) or 2 (Cancel).
    int DoModal();
    QString GetPathName() const;
    // The chosen file's extension without the dot.
    QString GetFileExt() const;

    // The settings dialog of the file type chosen now (image mode only).
    void OnSettings();
    // The format the file type at a 1-based position stands for; the one last opened by
    // OnSettings (-1 before).
    int FormatAtPosition(int position) const;
    int LastSettingsFormat() const { return m_lastFormat; }
    // The 1-based position of the file type chosen now.
    int SelectedTypePosition() const;

    static int GetFormatFromExtension(const QString& extension);
    // Outside image mode the list is emptied (all pages); in image mode it stays.
    void GetSelectedPages(std::vector<int>& pages) const;
    QString GetOptionsText() const { return m_optionText; }
    QPushButton* SettingsButton() const { return m_settings; }

private:
    IPDE_App* m_app;
    int m_initialFormat;
    int m_imageMode;
    int m_lastFormat = -1;
    QString m_optionText;
    QStringList m_patterns;
    QPushButton* m_settings = nullptr;
};

// The export's yes-or-no question (not enough memory, a very large bitmap) with a "Do not show
// again" box.
class CErrorDlg : public QDialog {
    Q_OBJECT
public:
    CErrorDlg(IPDE_App* app, QWidget* parent);

    int m_code = -1;
    int m_remember = 0;
    QString m_texts[4];  // the message is the second
    int m_mode = 0;

    // 1 (IDOK) when the user agrees, 2 otherwise.
    int DoModal();
    void OnOK();

    QLabel* MessageLabel() const { return m_message; }
    QCheckBox* RememberBox() const { return m_rememberBox; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    IPDE_App* m_app;
    QLabel* m_message;
    QCheckBox* m_rememberBox;
};
