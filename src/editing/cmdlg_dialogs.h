// The dialogs of the common-dialogs module: the file dialog whose file name follows the chosen
// type, the file-format chooser, the URL editor with its history, and the password prompt; and
// the gathering of files by extension for the add-files lists.
#pragma once

#include "editing/dialog_base.h"
#include "host/host_types.h"

#include <QDialogButtonBox>
#include <QList>
#include <QString>
#include <QStringList>

class IPDE_App;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::editing {

// File-dialog flags (the ones the program passes).
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
inline constexpr unsigned OFN_HIDEREADONLY = 0x4;
inline constexpr unsigned OFN_ALLOWMULTISELECT = 0x200;
inline constexpr unsigned OFN_PATHMUSTEXIST = 0x800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;
inline constexpr unsigned OFN_EXPLORER = 0x80000;
inline constexpr unsigned OFN_ENABLESIZING = 0x800000;

// Dialog results.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Texts of the common dialogs (section "QelPDF").
inline constexpr int kTextFormatNames = 6417;
inline constexpr int kTextOpenPasswordPrompt = 6463;
inline constexpr int kTextPermissionPasswordPrompt = 6464;

// A button of `box` in `role` carrying the dialog control id `id`.
QPushButton* AddDialogButton(
    QDialogButtonBox* box, QDialogButtonBox::ButtonRole role, int id, const QString& text);

// The section of the URL history and the names of its values ("L0", "L1", ...).
inline constexpr char16_t kUrlHistorySection[] = u"WebLinkEditURL\\WebLinkList";

}  // namespace qx::editing

// A file open or save box over the prompt layer; `filter` is in the "description|pattern|...||"
// form. When the user picks another file type whose pattern has exactly one "*", the file name
// takes that pattern's extension.
class CPDE_CMDlg_FileDlg {
public:
    CPDE_CMDlg_FileDlg(BOOL open, const QString& defaultExt, const QString& fileName,
        unsigned flags, const QString& filter, PDE_HWND parent, int structSize = 0,
        BOOL vistaStyle = 1);

    int DoModal();
    QString GetPathName() const { return m_files.value(0); }
    QStringList GetPathNames() const { return m_files; }
    // 1-based, as chosen in the box.
    int GetFilterIndex() const { return m_filterIndex; }
    QString GetFileName() const { return m_fileName; }

    // The type with this 0-based index was picked: the text for the file-name box, empty when
    // the name stays as it is.
    QString OnTypeChange(int filterIndex);

private:
    BOOL m_open;
    QString m_defaultExt;
    QString m_initialName;
    QString m_fileName;
    unsigned m_flags;
    QString m_filter;
    PDE_HWND m_parent;
    QStringList m_files;
    int m_filterIndex = 1;
};

// "File Format": one drop-down list of the offered formats.
class CPDE_CMDlg_FileFormatDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    static constexpr int kDialogId = 2134;

    CPDE_CMDlg_FileFormatDlg(
        IPDE_App* app, QWidget* parent, const QList<int>& formats, int current);

    BOOL OnInitDialog() override;
    int GetFormat() const { return m_format; }
    QComboBox* Formats() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }

private:
    IPDE_App* m_app;
    QList<int> m_formats;
    int m_format;
    QComboBox* m_list;
    QPushButton* m_ok;
};

// "URL Edit": an address with the history of the addresses entered before.
class CPDE_CMDlg_OpenURLDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    static constexpr int kDialogId = 2193;

    CPDE_CMDlg_OpenURLDlg(IPDE_App* app, QWidget* parent, const QString& url);

    BOOL OnInitDialog() override;
    void OnOK();
    QComboBox* Combo() const { return m_combo; }

    QString m_url;

private:
    void WriteHistory();

    IPDE_App* m_app;
    QComboBox* m_combo;
};

// "Password": asks for the open password (kind 0) or the permission password of a file.
class CGW_PassWord : public CPDE_DialogEx {
    Q_OBJECT
public:
    static constexpr int kDialogId = 2288;
    // Names up to this length are never shortened; a shortened name is the first prefix wider
    // than kNameWidth pixels, less its last character, followed by kShortenedTail.
    static constexpr int kShortNameLength = 10;
    static constexpr int kNameWidth = 240;

    CGW_PassWord(IPDE_App* app, const QString& fileName, int kind, const QString& message,
        QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    QLabel* MessageLabel() const { return m_message; }
    QLineEdit* PasswordEdit() const { return m_edit; }

    QString m_password;

private:
    IPDE_App* m_app;
    QString m_fileName;
    int m_kind;
    QString m_callerMessage;
    QLabel* m_message;
    QLineEdit* m_edit;
};

// Appends to `out` the full path of every file under `folder` (depth first) whose extension is
// one of the tokens of `extensions` (split at blanks, ",", ";", "*", "|" and "."), once per
// token it equals; every file when there are no tokens.
void FindFilesWithExtensions(const QString& folder, const QString& extensions, QStringList& out);
