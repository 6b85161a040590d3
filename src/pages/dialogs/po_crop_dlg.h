// "Crop Pages": the CropBox, ArtBox, TrimBox and BleedBox of a range of pages as margins inside
// each page's MediaBox, or all four fitted to the page content, with a live preview of the boxes
// and a size read-out; the margin geometry the dialog and the crop tool share.
#pragma once

#include "editing/cmdlg_spin_edit.h"
#include "pages/po_preview.h"

#include <QTimer>

#include <memory>
#include <vector>

class CGW_PageInputEdit;
class CPDE_POCropToolHandler;
class IPDE_Tool;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

// Margins of one box in display orientation (as the page is shown after its rotation), in
// points, relative to the MediaBox.
struct POMargins {
    float top = 0;
    float bottom = 0;
    float left = 0;
    float right = 0;
};

// The four boxes of a page in page space and points: CropBox, ArtBox, TrimBox, BleedBox.
struct PageFxRects {
    qx::pdfcore::Rect boxes[4];
};

// The units of the read-out and the margin boxes: points per unit and step of the boxes.
inline constexpr int kPOUnitCount = 5;
inline constexpr double kPOUnitPoints[kPOUnitCount] = {1.0, 72.0, 28.3464567, 12.0, 2.83464567};
inline constexpr double kPOUnitSteps[kPOUnitCount] = {1.0, 0.25, 0.5, 0.25, 0.5};

// The margins of `box` inside `media` for a page of `quarterTurns` rotation.
POMargins POMarginsOf(
    const qx::pdfcore::Rect& media, const qx::pdfcore::Rect& box, int quarterTurns);
// The page-space box the margins give.
qx::pdfcore::Rect POBoxOfMargins(
    const qx::pdfcore::Rect& media, const POMargins& margins, int quarterTurns);
// Width and height of the MediaBox as displayed.
void PODisplaySize(const qx::pdfcore::Rect& media, int quarterTurns, float& width, float& height);
// The margins leave room on a page of that display size.
bool POMarginsFit(const POMargins& margins, float width, float height);
// A box as the preview draws it: x left, y top, x right, y bottom in whole points from the
// displayed page's top-left corner.
qx::pdfcore::IntRect PODisplayRect(
    const qx::pdfcore::Rect& media, const qx::pdfcore::Rect& box, int quarterTurns);
// The page side (0 top, 1 bottom, 2 left, 3 right) that a displayed side shows.
int POPageSideOf(int displaySide, int quarterTurns);
// Cuts ArtBox, TrimBox and BleedBox to the CropBox; one under 10 points in either direction
// becomes the CropBox.
void POFitBoxesToCrop(PageFxRects& rects);

// A margin box that also keeps its maximum in points.
class CPDE_POUnitEdit : public CPDE_CMDlg_NumberSpinEdit {
    Q_OBJECT
public:
    using CPDE_CMDlg_NumberSpinEdit::CPDE_CMDlg_NumberSpinEdit;
    ~CPDE_POUnitEdit() override;
    float maxPoints = 0;
};

// The page preview with the page boxes: CropBox black, ArtBox red, TrimBox green, BleedBox blue.
class CPDE_POCropPreviewer : public CPDE_POPreviewer {
public:
    using CPDE_POPreviewer::CPDE_POPreviewer;

    void Paint(QPainter& target, const QImage& background, BOOL outline) override;
    // A rectangle one pixel short of the fitted page's right or bottom edge is put on it.
    void SnapToPreviewEdge(qx::pdfcore::IntRect& r) const;

    // The boxes as PODisplayRect gives them, and the scale from points to preview pixels.
    void SetBoxes(const qx::pdfcore::IntRect (&boxes)[4], float scale, bool shown);
    // 0 to 3 one box, 4 all four.
    void SetMode(int mode) { m_mode = mode; }
    int Mode() const { return m_mode; }
    // A box in preview pixels (the frame's).
    qx::pdfcore::IntRect DeviceBox(int index) const;
    bool BoxesShown() const { return m_shown; }

private:
    qx::pdfcore::IntRect m_boxes[4];
    float m_scale = 0;
    bool m_shown = false;
    int m_mode = 4;
};

class CPDE_POCropDlg : public CPDE_PODlg {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTemplateId = 1588;
    static constexpr int kDelayMs = 40;

    // The manager's: the current page view's rectangle stands for the CropBox.
    CPDE_POCropDlg(IPDE_App* app, const PO_PageList* pages);
    // The crop tool's: the dragged rectangle (page space; negative coordinates become 0 in
    // place) on page `pageIndex`.
    CPDE_POCropDlg(
        IPDE_App* app, const PO_PageList* pages, qx::pdfcore::Rect* dragged, int pageIndex);
    ~CPDE_POCropDlg() override;

    BOOL OnInitDialog() override;
    void accept() override;

    // Crops the listed pages with a progress window; a cancel keeps the pages done so far.
    void CropPages(const PO_PageList& pages);
    // The content box of a page in points: the objects' union grown by 10 points within the
    // MediaBox; the MediaBox for a page without content.
    qx::pdfcore::Rect GetWhiteMarginBox(int pageIndex) const;
    QString FormatBoxSize(int box, int unit, float width, float height) const;
    // The boxes of a page from the margins into its PageFxRects entry.
    void ComputePageBoxes(int pageIndex, bool updateUi);
    void UpdatePreview();

    // Controls and state.
    CGW_PageInputEdit* RangeEdit() const { return m_edit; }
    CPDE_CMDlg_NumberSpinEdit* PageBox() const { return m_pageBox; }
    // 0 top, 1 bottom, 2 left, 3 right.
    CPDE_POUnitEdit* MarginBox(int side) const { return m_marginBoxes[side]; }
    CPDE_POCropPreviewer* Preview() const { return m_preview.get(); }
    QFrame* Frame() const { return m_frame; }
    QCheckBox* WhiteCheck() const { return m_white; }
    QCheckBox* ConstrainCheck() const { return m_constrain; }
    QCheckBox* ShowAllCheck() const { return m_showAll; }
    QComboBox* UnitList() const { return m_units; }
    QComboBox* BoxList() const { return m_boxList; }
    QComboBox* FilterList() const { return m_filter; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    QPushButton* ZeroButton() const { return m_zero; }
    QLabel* ReadOut() const { return m_readout; }
    const PO_PageList& Pages() const { return m_pages; }
    const POMargins& Margins(int box) const { return m_margins[box]; }
    const PageFxRects& PageRects(int pageIndex) const { return m_rects[size_t(pageIndex)]; }
    int PreviewPage() const { return m_previewPage; }
    qx::pdfcore::Rect ToolRect() const { return m_toolRect; }
    // Runs the pending timers at once (the tests' way past the 40 ms delay).
    void FlushTimers();

private:
    void init(qx::pdfcore::Rect* cropOverride, int previewPage);
    CPDE_POCropToolHandler* cropTool() const;
    void giveTool(const qx::pdfcore::Rect& r);
    // MediaBox, rotation and the boxes of a page (types 0 to 4 of GetEffectivePageBox).
    bool readPage(int pageIndex, qx::pdfcore::Rect& media, int& turns,
        qx::pdfcore::Rect* boxes = nullptr) const;
    void readMarginsOfPreviewedPage();
    void setupMarginBoxes(const POMargins& m, bool updateValues);
    void enableMarginBoxes(bool enable);
    int unit() const;
    int selectedBox() const;
    void readPageList();
    void showPage();
    void refresh();
    void applyMarginBox(CPDE_POUnitEdit* box);
    void onRangeChanged();
    void onTimer(int id);
    void onMarginChanged(CPDE_POUnitEdit* box);
    void onPageBoxChanged();
    void onZero();
    void onWhite();
    void onConstrain();
    void onBoxChosen();
    void onShowAll();
    void paintFrame();

    CGW_PageInputEdit* m_edit;
    CPDE_CMDlg_NumberSpinEdit* m_pageBox = nullptr;
    CPDE_POUnitEdit* m_marginBoxes[4] = {};
    CPDE_POUnitEdit* m_changedBox = nullptr;
    std::unique_ptr<CPDE_POCropPreviewer> m_preview;
    QFrame* m_frame;
    QCheckBox* m_white;
    QCheckBox* m_constrain;
    QCheckBox* m_showAll;
    QComboBox* m_units;
    QComboBox* m_boxList;
    QComboBox* m_filter;
    QScrollBar* m_scroll;
    QPushButton* m_zero;
    QLabel* m_readout;
    QLabel* m_pageMarker;
    QLabel* m_markers[4];
    QLabel* m_counts[2];
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_timers[3];

    PO_PageList m_pages;
    int m_pageCount = 0;
    std::vector<PageFxRects> m_rects;
    POMargins m_margins[4];
    POMargins m_savedMargins[4];
    float m_displayWidth = 0;
    float m_displayHeight = 0;
    int m_previewPage = 1;
    bool m_inRange = true;
    bool m_zeroUsed = false;
    bool m_marginsEnabled = true;
    qx::pdfcore::Rect m_whiteBox;
    qx::pdfcore::Rect* m_cropOverride = nullptr;
    qx::pdfcore::Rect m_toolRect;
    IPDE_Tool* m_previousTool = nullptr;
    bool m_savedTool = false;
    qx::pdfcore::Rect m_visibleRect;
    int m_languageId = 0;
};
