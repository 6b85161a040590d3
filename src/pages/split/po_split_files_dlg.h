// The dialogs of the multi-file split: the file list "Select Files", the open-documents picker
// "Open PDF Files" and the "Output Options" of a split.
#pragma once

#include "editing/file_list_ctrl.h"
#include "pages/po_dlg.h"
#include "pages/split/po_split_dlg.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CPDE_POSplitFilesDlg;

// The file list of "Select Files": a drop that leaves no file still reaches the drop hooks, so
// the dialog can say that nothing was added.
class CPDE_POSplitListCtrl : public vov::CGW_ListCtrl<CPDE_POSplitFilesDlg> {
public:
    using vov::CGW_ListCtrl<CPDE_POSplitFilesDlg>::CGW_ListCtrl;
    int ProcessDroppedFiles(const QMimeData* data, BOOL add) override;
};

class CPDE_POSplitFilesDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1579;
    using ListCtrl = CPDE_POSplitListCtrl;

    CPDE_POSplitFilesDlg(IPDE_App* app, QList<FileInfo*>* files);

    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;

    // "Add Files..." (menu 3139: 3140 "Add Files...", 3142 "Add Open Files...").
    void OnAddButton();
    void OnAddFiles();
    void OnAddOpenFiles();
    void OnRemove();
    void OnMoveDown();
    void OnMoveUp();
    void OnSelectionChanged();
    // Rows for the entries from index k on.
    void ShowEntries(int from);

    ListCtrl* List() const { return m_list; }
    QLabel* TotalLabel() const { return m_total; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* MoveUpButton() const { return m_up; }
    QPushButton* MoveDownButton() const { return m_down; }
    QPushButton* AddButton() const { return m_add; }
    int DroppedCount() const { return m_droppedCount; }

    // The list's hooks.
    static BOOL AddCheck(CPDE_POSplitFilesDlg* dlg, const QString& text);
    static void AfterAdd(CPDE_POSplitFilesDlg* dlg, int row, const QString& text);
    static void BeforeDrop(CPDE_POSplitFilesDlg* dlg, QStringList& paths);
    static void AfterDrop(CPDE_POSplitFilesDlg* dlg, int added);

    // "%d Bytes", "%.2f KB" or "%.2f MB" as the list shows a size.
    static QString SizeText(IPDE_App* app, std::int64_t bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTotal();
    FileInfo* entryOfRow(int row) const;

    ListCtrl* m_list;
    QList<FileInfo*>* m_files;
    QList<FileInfo*> m_originals;
    int m_droppedCount = 0;
    QLabel* m_total;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_down;
    QPushButton* m_up;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// One open document offered by the picker.
struct POOpenFileRecord {
    QString path;
    QString fileName;
    QString dateText;
    IPDE_PEDocument* document = nullptr;
};

class CPDE_POOpenPOFilesDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1637;
    CPDE_POOpenPOFilesDlg(IPDE_App* app, QWidget* parent);

    void SetRecords(const QList<POOpenFileRecord>* records) { m_records = records; }
    BOOL OnInitDialog() override;
    void accept() override;

    QTreeWidget* List() const { return m_list; }
    // One flag per record (1 chosen); empty when nothing was chosen.
    const QList<int>& Chosen() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IPDE_App* m_app;
    IPDE_PEDocument* m_document;
    QTreeWidget* m_list;
    const QList<POOpenFileRecord>* m_records = nullptr;
    QList<int> m_chosen;
};

class CPDE_POSplitOptDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1561;
    CPDE_POSplitOptDlg(IPDE_App* app, SplitOutputOptions* options);

    BOOL OnInitDialog() override;
    void accept() override;
    void OnBrowse();

    QRadioButton* SameFolderRadio() const { return m_same; }
    QRadioButton* OtherFolderRadio() const { return m_other; }
    QLineEdit* FolderEdit() const { return m_folder; }
    QPushButton* BrowseButton() const { return m_browse; }
    QRadioButton* LabelRadio(int choice) const { return m_labels[choice]; }
    QCheckBox* UseLabelCheck() const { return m_useLabel; }
    QLineEdit* LabelEdit() const { return m_label; }
    QCheckBox* UseSeparatorCheck() const { return m_useSeparator; }
    QLineEdit* SeparatorEdit() const { return m_separator; }
    QCheckBox* NoOverwriteCheck() const { return m_noOverwrite; }

private:
    void onFolderChoice();
    void onLabelChoice();
    void onChecks();

    SplitOutputOptions* m_options;
    int m_labelChoice = -1;
    QRadioButton* m_same;
    QRadioButton* m_other;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QRadioButton* m_labels[3];
    QCheckBox* m_useLabel;
    QLineEdit* m_label;
    QCheckBox* m_useSeparator;
    QLineEdit* m_separator;
    QCheckBox* m_noOverwrite;
};
