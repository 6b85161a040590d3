// Where pages go into the active document: the blank-pages and insert-pages dialog, and the
// position dialog of an insertion from a file.
#pragma once

#include "pages/po_dlg.h"

class CPDE_CMDlg_NumberSpinEdit;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPDE_POInsertDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1641;
    static constexpr int kMaxBlankPages = 1000;
    // mode: 0 blank pages, 1 from the clipboard, 2 the plain dialog.
    CPDE_POInsertDlg(IPDE_App* app, int referencePage, int mode);
    ~CPDE_POInsertDlg() override;

    BOOL OnInitDialog() override;
    void accept() override;

    // The insertion index of the position choice; stored and answered.
    int GetInsertIndex();
    // Creates the counted blank pages in one temporary document and inserts them at once.
    void InsertBlankPages();

    void OnPositionChosen(int choice);
    QButtonGroup* PositionGroup() const { return m_group; }
    CPDE_CMDlg_NumberSpinEdit* BeforeBox() const { return m_before; }
    CPDE_CMDlg_NumberSpinEdit* AfterBox() const { return m_after; }
    CPDE_CMDlg_NumberSpinEdit* CountBox() const { return m_countBox; }
    int InsertIndex() const { return m_insertIndex; }
    int Mode() const { return m_mode; }

private:
    int m_choice = 0;
    CPDE_CMDlg_NumberSpinEdit* m_before = nullptr;
    CPDE_CMDlg_NumberSpinEdit* m_after = nullptr;
    CPDE_CMDlg_NumberSpinEdit* m_countBox = nullptr;
    int m_referencePage;
    int m_insertIndex = 0;
    int m_mode;
    QButtonGroup* m_group;
    QLabel* m_beforeMarker;
    QLabel* m_afterMarker;
    QLabel* m_countMarker;
    QLabel* m_countLabel;
    QLabel* m_ofBefore;
    QLabel* m_ofAfter;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

class CPDE_POInsertFileDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1500;
    CPDE_POInsertFileDlg(IPDE_App* app, int, int);

    void SetSource(qx::pdfcore::Document* source, const QString& path)
    {
        m_source = source;
        m_path = path;
    }
    BOOL OnInitDialog() override;
    void accept() override;
    void OnPageChoice(int choice);

    int InsertIndex() const { return m_insertIndex; }
    QButtonGroup* PageGroup() const { return m_group; }
    QComboBox* Location() const { return m_location; }
    QLineEdit* PageEdit() const { return m_page; }

private:
    qx::pdfcore::Document* m_source = nullptr;  // not read by the dialog
    QString m_path;
    int m_choice = 0;
    int m_insertIndex = 0;
    QButtonGroup* m_group;
    QComboBox* m_location;
    QLineEdit* m_page;
    QLabel* m_of;
    QLabel* m_name;
};
