// The "Delete Pages" and "Extract Pages" dialogs of the page organizer. Each performs its
// operation on the dialog's document before it closes.
#pragma once

#include "pages/po_dlg.h"

class CGW_PageInputEdit;
class QCheckBox;
class QLabel;
class QPushButton;

// The page list a dialog starts with: the given one, else the current page of the document.
PO_PageList POInitialPages(IPDE_PEDocument* doc, const PO_PageList* pages);
// True while the dialog's document is the active one; otherwise the dialog closes (IDCANCEL)
// without touching either document.
bool POGuardActiveDocument(CPDE_PODlg* dialog);
// The range check: the field's pages into `pages`; false (after the field's message) when there
// are none or some name no page.
bool POCheckRange(CGW_PageInputEdit* edit, PO_PageList& pages);

// The controls both dialogs share: the page-range field, the page count and the buttons.
class CPDE_PORangeDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    CPDE_PORangeDlg(IPDE_App* app, std::uint32_t templateId, const PO_PageList* pages,
        const QString& caption, const QString& fieldLabel, int labelId, int editId, int ofId,
        int countId);

    CGW_PageInputEdit* RangeEdit() const { return m_edit; }
    QLabel* CountLabel() const { return m_count; }
    const PO_PageList& Pages() const { return m_pages; }
    // Whether the dialog changed its document.
    bool Changed() const { return m_changed; }

    BOOL OnInitDialog() override;

protected:
    // The range check: true with a non-empty list of existing pages in m_pages.
    bool CheckRange();
    // The active document is still the dialog's.
    bool GuardActiveDocument();

    PO_PageList m_pages;
    CGW_PageInputEdit* m_edit;
    QLabel* m_count;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_changed = false;
};

class CPDE_PODeleteDlg : public CPDE_PORangeDlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1379;
    CPDE_PODeleteDlg(IPDE_App* app, const PO_PageList* pages);

    // Deletes the listed pages (ascending) as runs and marks the document modified.
    void DeletePages(const PO_PageList& pages);
    void accept() override;
};

class CPDE_POExtractDlg : public CPDE_PORangeDlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1420;
    CPDE_POExtractDlg(IPDE_App* app, const PO_PageList* pages);

    BOOL OnInitDialog() override;
    void accept() override;
    // Extracts the pages; false (after a message naming the path) when a copy or write failed.
    bool ExtractPages(const PO_PageList& pages);

    QCheckBox* DeleteCheck() const { return m_delete; }
    QCheckBox* SeparateCheck() const { return m_separate; }

private:
    QCheckBox* m_delete;
    QCheckBox* m_separate;
};
