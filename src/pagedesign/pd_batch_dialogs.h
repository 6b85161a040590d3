// The small dialogs of the Bates numbering batch run: "Output Options" (where the results go,
// their names, overwriting and the log file), "Warnings and Errors" (the files that could not
// be written) and "Open PDF Files" (which open documents to add to the file list).
#pragma once

#include "editing/dialog_base.h"
#include "pagedesign/pd_batch_job.h"

#include <QString>

#include <cstdint>
#include <vector>

class CPDE_PD_UIMgr;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CPDE_PDOutputDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDOutputDlg(CPDE_PD_UIMgr* owner, QWidget* parent);

    // 0 while adding Bates numbering, 1 while removing it; IDOK or IDCANCEL.
    int DoModal(int mode);
    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;

    void OnSameFolder();
    void OnOtherFolder();
    void OnBrowse();
    void OnNamingChoice();
    void OnOverwrite();
    void OnCreateLog();
    void OnChangeLogFolder();

    std::int32_t overwrite = 1;
    QString namePrefix;
    QString nameSuffix;
    std::int32_t mode = 1;
    QString targetFolder;
    std::int32_t nameFromBates = 0;
    QString logFolder;

    // The controls by id (null for an unknown id).
    QWidget* Control(int id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads (true) or writes (false) overwrite, prefix and suffix.
    void UpdateData(bool save);
    QString text(int id, const char* fallback) const;
    void message(const QString& text, unsigned icon);
    QString chooseFolder();

    CPDE_PD_UIMgr* m_owner;
    QGroupBox* m_targetGroup;
    QRadioButton* m_sameFolder;
    QRadioButton* m_otherFolder;
    QPushButton* m_browse;
    QLineEdit* m_folderEdit;
    QGroupBox* m_namingGroup;
    QRadioButton* m_keepNames;
    QRadioButton* m_addToNames;
    QLabel* m_beforeLabel;
    QLabel* m_afterLabel;
    QLineEdit* m_prefixEdit;
    QLabel* m_originalLabel;
    QLineEdit* m_suffixEdit;
    QLabel* m_pdfLabel;
    QRadioButton* m_fromBates;
    QCheckBox* m_overwrite;
    QGroupBox* m_logGroup;
    QCheckBox* m_createLog;
    QPushButton* m_changeLog;
    QLabel* m_logLabel;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

class CPDE_PDErrorDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDErrorDlg(CPDE_PD_UIMgr* owner, QWidget* parent);

    // Shows the errors (not owned) until OK.
    int DoModal(const BatchErrorList& list);
    BOOL OnInitDialog() override;
    QTreeWidget* Tree() const { return m_tree; }

    std::vector<const BatchError*> errors;

private:
    QTreeWidget* m_tree;
    CPDE_PD_UIMgr* m_owner;
};

// One open document offered by the open-document picker.
struct SelectOpenFileRow {
    QString path;
    QString fileName;
    QString dateText;
    IPDE_PEDocument* document = nullptr;
};

class CSelectOpenFilesDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CSelectOpenFilesDlg(IPDE_App* app, QWidget* parent);

    void SetRows(const std::vector<SelectOpenFileRow>* rows) { m_rows = rows; }
    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;

    // After IDOK: one flag per row (1 selected) in row order; empty when none was selected.
    std::vector<std::int32_t> selection;
    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list;
    const std::vector<SelectOpenFileRow>* m_rows = nullptr;
    IPDE_App* m_app;
};
