// "Rotate Pages": turns a range of pages of the active document, filtered by page-number parity
// and by orientation as displayed.
#pragma once

#include "pages/po_dlg.h"

class CGW_PageInputEdit;
class QComboBox;
class QLabel;
class QPushButton;

namespace qx::pdfcore {
class Document;
}

// Quarter turns of a page (0..3) as the organizer reads it: the inherited /Rotate.
int POPageQuarterTurns(const qx::pdfcore::Document& doc, int pageIndex);
// The rotation after turning: direction 0 clockwise, 1 counterclockwise, 2 half turn.
int POTurnedQuarterTurns(int quarterTurns, int direction);

class CPDE_PORotateDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1462;

    CPDE_PORotateDlg(IPDE_App* app, const PO_PageList* pages = nullptr);

    BOOL OnInitDialog() override;
    void accept() override;
    // Turns the listed pages by the chosen direction and marks the document modified.
    void RotatePages(const PO_PageList& pages);
    // Keeps the pages the parity and orientation lists let through, in order.
    PO_PageList FilterPages(const PO_PageList& pages) const;

    CGW_PageInputEdit* RangeEdit() const { return m_edit; }
    QComboBox* DirectionList() const { return m_directions; }
    QComboBox* ParityList() const { return m_parity; }
    QComboBox* OrientationList() const { return m_orientation; }
    const PO_PageList& Pages() const { return m_pages; }

private:
    static void OnRangeChanged(void* data);

    int m_direction = 0;
    PO_PageList m_pages;
    CGW_PageInputEdit* m_edit;
    QComboBox* m_directions;
    QComboBox* m_parity;
    QComboBox* m_orientation;
    QLabel* m_count;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Whether the pages hold both an odd and an even page number.
bool POMixesParity(const PO_PageList& pages);
// Keeps the pages the parity filter lets through: 1 even page numbers, 2 odd ones, else all.
PO_PageList POFilterParity(const PO_PageList& pages, int filter);
