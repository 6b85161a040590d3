// Combining files: the Add Files dialog with its file list and the password prompt of protected
// files. CMainFrame::CombineFiles converts the files that are not PDF through the conversion
// queue, and CMainFrame::FinishCombine merges all of them in list order into "Combine1.pdf"
// (main_frame_pages.cpp).
#pragma once

#include "editing/dialog_base.h"
#include "editing/file_list_ctrl.h"
#include "shell/pdf_creator.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class CMainFrame;
class IPDE_App;
class IPDE_PEDocument;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace qx::shell::combine {
// The pattern with its "%s" replaced by the name.
QString withName(QString pattern, const QString& name);
// The text after the last separator up to the first "." after it.
QString baseTitle(const QString& path);
// The extension from the last "." after the first character, in lower case.
QString lowerExtension(const QString& path);
}  // namespace qx::shell::combine

// One file of the list. Freeing it deletes the temporary PDF made from the file.
struct CPE_MergeFileEntry {
    QString path;
    QString convertedPath;
    QString title;
    QByteArray password;  // UTF-8
    IPDE_PEDocument* openDocument = nullptr;
    bool needsConversion = false;

    CPE_MergeFileEntry() = default;
    CPE_MergeFileEntry(const CPE_MergeFileEntry&) = delete;
    CPE_MergeFileEntry& operator=(const CPE_MergeFileEntry&) = delete;
    ~CPE_MergeFileEntry();
};
using CPE_MergeFileEntryPtr = std::shared_ptr<CPE_MergeFileEntry>;

class CPDE_MergePasswordDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    CPDE_MergePasswordDlg(const QString& fileName, QWidget* parent);
    QString Password() const { return m_password; }
    QLabel* MessageText() const { return m_message; }
    QLineEdit* Edit() const { return m_edit; }
    void accept() override;
    // The message for a file name: names over 25 characters keep their first 20 and "...".
    static QString MessageFor(const QString& fileName);

private:
    QString m_password;
    QLabel* m_message;
    QLineEdit* m_edit;
};

// Asks for the password of a protected file, three tries at most: 1 and the password when one
// opened it, else 0.
int AskMergePassword(QWidget* owner, const QString& path, QByteArray* password);

class CPE_AddMergeFilesDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    using FileList = vov::CGW_ListCtrl<CPE_AddMergeFilesDlg>;
    enum : int {
        kIdAddFiles = 2456,
        kIdMenuAddFiles = 3147,
        kIdMenuAddFolder = 3148,
        kIdMenuAddOpenFiles = 3149,
        kIdList = 2461,
        kIdMoveUp = 2462,
        kIdMoveDown = 2463,
        kIdRemove = 2464,
        kIdLabel = 2801,
        kIdOutput = 2459,
    };

    CPE_AddMergeFilesDlg(IPDE_App* app, QWidget* parent);
    ~CPE_AddMergeFilesDlg() override;

    void SetPdfOnly(bool pdfOnly) { m_pdfOnly = pdfOnly; }
    void SetTitle(const QString& title) { m_title = title; }

    // The file dialog (3147) and the folder dialog (3148).
    void OnAddFiles();
    void OnAddFolder();
    void OnMoveUp();
    void OnMoveDown();
    void OnRemove();
    void UpdateButtons();
    void accept() override;

    FileList* List() const { return m_list; }
    QMenu* AddMenu() const { return m_addMenu; }
    QPushButton* Button(int id) const;
    // The entries in row order, as copied at OK.
    const std::vector<CPE_MergeFileEntryPtr>& Entries() const { return m_entries; }
    CPE_MergeFileEntryPtr RowEntry(int row) const;

    // A name whose last three characters are not "PDF" (in any case) is converted first.
    static bool NeedsConversion(const QString& path);
    // The extensions the list accepts from drops.
    static QString DropExtensions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static BOOL beforeAdd(CPE_AddMergeFilesDlg* dialog, const QString& path);
    static void afterAdd(CPE_AddMergeFilesDlg* dialog, int row, const QString& path);
    void addPath(const QString& path);

    IPDE_App* m_app;
    FileList* m_list;
    QMenu* m_addMenu;
    QLabel* m_label;
    QPushButton* m_ok = nullptr;
    bool m_pdfOnly = false;
    QString m_title;
    CPE_MergeFileEntryPtr m_pending;  // made by the before-add callback for the row to come
    QHash<QTreeWidgetItem*, CPE_MergeFileEntryPtr> m_rowEntries;
    std::vector<CPE_MergeFileEntryPtr> m_entries;
};

// Hands the end of the conversion queue to the frame's combining step.
class CPDE_CombineNotify : public CPDE_CreateFileNotify {
public:
    explicit CPDE_CombineNotify(CMainFrame* frame)
        : m_frame(frame)
    {}
    void OnFileCreated(const _WILLBE_CREATEFILES_INFO& entry) override { (void)entry; }
    // Defined with the frame (main_frame_pages.cpp).
    void OnAllFilesCreated() override;

private:
    CMainFrame* m_frame;
};
