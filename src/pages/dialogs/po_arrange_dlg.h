// "Swap Two Pages", "Duplicate Pages" and "Move Pages": rearrange pages of the active document
// with a preview of one page; each also offers its operation for a call without the dialog.
#pragma once

#include "pages/dialogs/po_pane.h"

class CGW_PageInputEdit;
class CPDE_CMDlg_NumberSpinEdit;
class QButtonGroup;
class QLabel;
class QPushButton;

class CPDE_POSwapDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1361;
    CPDE_POSwapDlg(IPDE_App* app, int first, int second);

    BOOL OnInitDialog() override;
    void accept() override;
    // Exchanges the two pages (zero-based).
    void SwapPages(int first, int second);

    CPDE_CMDlg_NumberSpinEdit* SwapBox() const { return m_swap; }
    CPDE_CMDlg_NumberSpinEdit* ForBox() const { return m_for; }
    CPDE_POPreviewPane* Pane() const { return m_pane; }

private:
    CPDE_CMDlg_NumberSpinEdit* m_swap = nullptr;
    CPDE_CMDlg_NumberSpinEdit* m_for = nullptr;
    int m_first;
    int m_second;
    CPDE_POPreviewPane* m_pane;
    QLabel* m_swapLabel;
    QLabel* m_forLabel;
    QLabel* m_swapMarker;
    QLabel* m_forMarker;
    QLabel* m_count;
};

// The duplicate and move dialogs: a page range, a destination and the preview.
class CPDE_POPlaceDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    struct Ids {
        int firstRadio;
        int rangeGroup;
        int pageLabel;
        int of;
        int count;
        int hint;
        int destinationGroup;
        int beforeMarker;
        int beforeOf;
        int beforeCount;
        int afterMarker;
        int afterOf;
        int afterCount;
        const char* radioTexts[4];
        const char* sample;
    };
    CPDE_POPlaceDlg(IPDE_App* app, std::uint32_t templateId, const QString& caption, const Ids& ids,
        const CPDE_POPreviewPane::Ids& paneIds, int destination, const PO_PageList* pages);

    BOOL OnInitDialog() override;
    virtual void OnPositionChosen(int choice);
    // Before: before box - 1; After: after box; Beginning: 0; End: the page count.
    int DestinationIndex() const;

    CGW_PageInputEdit* RangeEdit() const { return m_edit; }
    QButtonGroup* PositionGroup() const { return m_group; }
    CPDE_CMDlg_NumberSpinEdit* BeforeBox() const { return m_before; }
    CPDE_CMDlg_NumberSpinEdit* AfterBox() const { return m_after; }
    CPDE_POPreviewPane* Pane() const { return m_pane; }
    const PO_PageList& Pages() const { return m_pages; }

protected:
    int m_choice = 0;
    int m_paneWiden = 5;  // how much the preview's page box is widened
    int m_destination;
    PO_PageList m_pages;
    CGW_PageInputEdit* m_edit;
    CPDE_CMDlg_NumberSpinEdit* m_before = nullptr;
    CPDE_CMDlg_NumberSpinEdit* m_after = nullptr;
    CPDE_POPreviewPane* m_pane;
    QButtonGroup* m_group;
    QLabel* m_image;
    QLabel* m_beforeMarker;
    QLabel* m_afterMarker;
    QLabel* m_counts[3];
    QWidget* m_rangeGroup;
    QWidget* m_destinationGroup;
};

class CPDE_PODuplicateDlg : public CPDE_POPlaceDlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1387;
    static constexpr int kMaxCopies = 50;
    CPDE_PODuplicateDlg(IPDE_App* app, int destination, const PO_PageList* pages);

    BOOL OnInitDialog() override;
    void OnPositionChosen(int choice) override;
    void accept() override;
    // Copies the listed pages (ascending) to the destination, as many times as the copies box
    // says (once without the dialog).
    void DuplicatePages(int destination, const PO_PageList& pages);

    CPDE_CMDlg_NumberSpinEdit* CopiesBox() const { return m_copies; }

private:
    CPDE_CMDlg_NumberSpinEdit* m_copies = nullptr;
    QLabel* m_copiesLabel;
    QLabel* m_copiesMarker;
};

class CPDE_POMovePageDlg : public CPDE_POPlaceDlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1430;
    CPDE_POMovePageDlg(IPDE_App* app, int destination, const PO_PageList* pages);

    void OnPositionChosen(int choice) override;
    void accept() override;
    // The listed pages end up, ascending, before the page that stood at the destination.
    void MovePages(int destination, const PO_PageList& pages);
};
