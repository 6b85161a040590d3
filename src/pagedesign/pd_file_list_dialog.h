// "Add Files": the files of a Bates numbering batch run. Files come from an Open dialog, a
// folder and its subfolders, the documents open in the editor, or a drop onto the list; every
// PDF is checked when it is added (password, signatures, permissions, rights management, pages).
// The rows can be moved and removed; "Output..." edits the output options; OK hands the rows in
// list order to the batch run.
#pragma once

#include "editing/dialog_base.h"
#include "editing/file_list_ctrl.h"
#include "pagedesign/pd_batch_job.h"

#include <QString>

#include <map>
#include <memory>

class CPDE_PageDesignModule;
class IPDE_PEDocument;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace qx::pdfcore {
class Document;
}

class CPDE_AddFilesDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    enum ControlId : int {
        kIdAddFiles = 2456,
        kIdInstruction = 2801,
        kIdList = 2461,
        kIdMoveUp = 2462,
        kIdMoveDown = 2463,
        kIdRemove = 2464,
        kIdOutput = 2459,
    };
    enum MenuId : int {
        kMenuAddFiles = 3147,
        kMenuAddFolder = 3148,
        kMenuAddOpenFiles = 3149,
    };

    CPDE_AddFilesDlg(CPDE_PageDesignModule* module, QWidget* parent);
    ~CPDE_AddFilesDlg() override;

    // Runs the dialog titled `title`; outputMode 0 adds Bates numbering, 1 removes it.
    int DoModal(const QString& title, int outputMode);
    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;

    // The add menu as it is shown now (Add Open Files left out in remove mode).
    QMenu* BuildAddMenu();
    void OnAddFiles();
    void OnAddFolder();
    void OnAddOpenFiles();
    void OnMoveUp();
    void OnMoveDown();
    void OnRemove();
    void OnOutput();
    void UpdateButtons();
    // Adds a chosen file unless a row has the same path (then 4438); the row or -1.
    int AddChosenFile(const QString& path);

    // The before-add hook: whether the file may be added (its entry is then pending).
    bool AcceptFile(const QString& path);
    // The entry of a PDF after its checks; null when it is refused.
    std::unique_ptr<BatchFileEntry> MakeFileEntry(const QString& path, bool quiet);
    bool CheckCoreDocument(qx::pdfcore::Document* document, bool quiet);
    bool CheckOpenDocument(IPDE_PEDocument* document, bool quiet);
    bool CheckParser(qx::pdfcore::Document* parser, bool quiet);

    vov::CGW_ListCtrl<CPDE_AddFilesDlg>* List() const { return m_list; }
    QPushButton* Button(int id) const;
    // The entry of a row, null for none.
    BatchFileEntry* RowEntry(int row) const;

    BatchFileList entries;
    int outputMode = 0;
    QString title;
    BatchOutputOptions output;

private:
    static BOOL beforeAdd(CPDE_AddFilesDlg* dialog, const QString& path);
    static void afterAdd(CPDE_AddFilesDlg* dialog, int row, const QString& path);
    QString text(int id, const char* fallback) const;
    void message(const QString& body, unsigned icon, const QString& caption = QString());

    CPDE_PageDesignModule* m_module;
    vov::CGW_ListCtrl<CPDE_AddFilesDlg>* m_list;
    std::unique_ptr<BatchFileEntry> m_pendingEntry;
    std::map<QTreeWidgetItem*, std::unique_ptr<BatchFileEntry>> m_rowEntries;
    QLabel* m_instruction;
    QPushButton* m_ok;
    QMenu* m_addMenu = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

namespace qx::pagedesign {

// The file list's check of a document open in the editor, for the Remove command.
bool CheckOpenDocumentForBates(
    CPDE_PageDesignModule* module, IPDE_PEDocument* document, QWidget* parent, bool quiet);

}  // namespace qx::pagedesign
