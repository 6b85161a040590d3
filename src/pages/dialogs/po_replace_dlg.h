// "Replace Pages": which pages of the active document are replaced by which pages of a chosen
// file; confirms, then replaces them itself.
#pragma once

#include "pages/po_dlg.h"

class CGW_PageInputEdit;
class CPDE_CMDlg_NumberSpinEdit;
class QLabel;

class CPDE_POReplaceDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1478;
    CPDE_POReplaceDlg(IPDE_App* app, FileInfo file, const PO_PageList* pages);
    ~CPDE_POReplaceDlg() override;

    BOOL OnInitDialog() override;
    void accept() override;
    // Replaces the listed pages (at most as many as listed) after the user's Yes; FALSE keeps
    // the dialog open.
    BOOL ReplacePages(const PO_PageList& pages);

    CGW_PageInputEdit* RangeEdit() const { return m_edit; }
    CPDE_CMDlg_NumberSpinEdit* FromBox() const { return m_from; }
    CPDE_CMDlg_NumberSpinEdit* ToBox() const { return m_to; }
    const PO_PageList& Pages() const { return m_pages; }

private:
    // The replacement file, opened with the record's passwords.
    qx::pdfcore::Document OpenReplacement(bool withPermissions) const;

    CPDE_CMDlg_NumberSpinEdit* m_from = nullptr;
    CPDE_CMDlg_NumberSpinEdit* m_to = nullptr;
    CGW_PageInputEdit* m_edit;
    FileInfo m_file;
    PO_PageList m_pages;
    QLabel* m_fromMarker;
    QLabel* m_toMarker;
    QLabel* m_toLabel;
    QLabel* m_count;
    QLabel* m_name;
    QLabel* m_sourceCount;
    QLabel* m_sourceName;
};
