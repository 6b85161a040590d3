/*
 * Runs the crop dialog: it turns margins typed for the displayed page into page boxes, previews
 * them and writes them to the chosen pages. Margins are kept in points, as displayed top, bottom,
 * left and right, for the crop, art, trim and bleed box in that order. Edits start short timers;
 * when one fires, the margins, the page list or the previewed page are updated and refresh()
 * recomputes the boxes, the readout and the guides of the crop tool. A white margin mode replaces
 * the typed margins with a box around the page's objects. On OK, CropPages recomputes the boxes
 * for each chosen page and divides them by the page's user unit before storing them.
 */
#include "pages/dialogs/po_crop_dlg.h"

#include "editing/page_input_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pages/dialogs/po_pane.h"
#include "pages/dialogs/po_rotate_dlg.h"
#include "pages/po_crop_tool.h"
#include "pages/po_delete_dlg.h"
#include "pages/po_module.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"
#include "ui/progress.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using namespace qx::platform;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

constexpr int kTextUnits = 6563;
constexpr int kTextBoxes = 6568;
constexpr int kTextBoxNames = 6569;
constexpr int kTextCropping = 5483;
constexpr int kTextCancelled = 6448;
constexpr int kFilterTexts[] = {6543, 6550, 6551};
constexpr int kFrameWidth = 240;
constexpr int kFrameHeight = 300;
// Smallest width and height, in points, that POFitBoxesToCrop accepts for a box.
constexpr float kMinBox = 10;

bool isSquarishLetter(float w, float h)
{
    return w > 8.5f && w < 11.5f && h > 8.5f && h < 11.5f && std::fabs(w - h) < 0.9f;
}

Rect scaled(const Rect& r, float by)
{
    return {r.x0 * by, r.y0 * by, r.x1 * by, r.y1 * by};
}

Object rectArray(const qx::pdfcore::Document& doc, const Rect& r)
{
    Object a = Object::newArray(doc, 4);
    a.append(Object::real(r.x0));
    a.append(Object::real(r.y0));
    a.append(Object::real(r.x1));
    a.append(Object::real(r.y1));
    return a;
}

// A missing, non-numeric, zero or negative value counts as 1, so callers can divide by the result.
float userUnitOf(const Object& page)
{
    const Object u = qx::pdfcore::inheritedPageAttribute(page, "UserUnit");
    const float value = u.isNumber() ? float(u.toReal(1)) : 1.0f;
    return value > 0 ? value : 1.0f;
}

// One localised text holds a whole list, one entry per line. Callers fetch entries with value(),
// which yields an empty string when a translation has too few lines.
QStringList lines(IPDE_App* app, int id)
{
    return POString(app, id, kPODialogSection).split(QLatin1Char('\n'));
}

// The language ids that join the box name and the size word without a blank, and those that
// start in centimetres.
bool joinsSizeWord(int language)
{
    return language == 49007 || language == 49008 || language == 49019 || language == 49033;
}

bool startsInCentimetres(int language)
{
    switch (language) {
    case 49007:
    case 49010:
    case 49014:
    case 49016:
    case 49018:
    case 49019:
    case 49033:
        return true;
    default:
        return false;
    }
}

// Lets the dialog paint on a plain QFrame without a subclass for it. The callback runs inside the
// frame's paint event, where Qt permits a painter on a widget.
class FrameFilter : public QObject {
public:
    FrameFilter(QObject* parent, std::function<void()> paint)
        : QObject(parent)
        , m_paint(std::move(paint))
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_paint();
        // False passes the event on, so the frame still handles its own painting and all other
        // events.
        return false;
    }

private:
    std::function<void()> m_paint;
};

}  // namespace

// ---- Margin geometry ----

POMargins POMarginsOf(const Rect& media, const Rect& box, int quarterTurns)
{
    // The expression brings any count into 0 to 3, so -1 becomes 3. Each case lists the displayed
    // top, bottom, left and right margin. With one turn, media 0,0,612,792 and box 10,20,600,700
    // give top 10, bottom 12, left 20 and right 92, because the page's left side is then displayed
    // at the top.
    switch (((quarterTurns % 4) + 4) % 4) {
    case 1:
        return {box.x0 - media.x0, media.x1 - box.x1, box.y0 - media.y0, media.y1 - box.y1};
    case 2:
        return {box.y0 - media.y0, media.y1 - box.y1, media.x1 - box.x1, box.x0 - media.x0};
    case 3:
        return {media.x1 - box.x1, box.x0 - media.x0, media.y1 - box.y1, box.y0 - media.y0};
    default:
        return {media.y1 - box.y1, box.y0 - media.y0, box.x0 - media.x0, media.x1 - box.x1};
    }
}

// Inverse of POMarginsOf, so the cases of both must change together: its example margins 10, 12,
// 20, 92 with one turn give 10,20,600,700 again. It does not check that the margins fit;
// ComputePageBoxes does so first.
Rect POBoxOfMargins(const Rect& media, const POMargins& m, int quarterTurns)
{
    switch (((quarterTurns % 4) + 4) % 4) {
    case 1:
        return {media.x0 + m.top, media.y0 + m.left, media.x1 - m.bottom, media.y1 - m.right};
    case 2:
        return {media.x0 + m.right, media.y0 + m.top, media.x1 - m.left, media.y1 - m.bottom};
    case 3:
        return {media.x0 + m.bottom, media.y0 + m.right, media.x1 - m.top, media.y1 - m.left};
    default:
        return {media.x0 + m.left, media.y0 + m.bottom, media.x1 - m.right, media.y1 - m.top};
    }
}

// Expects a count that is not negative. One turn shows a 612 by 792 page 792 wide and 612 high.
void PODisplaySize(const Rect& media, int quarterTurns, float& width, float& height)
{
    width = media.width();
    height = media.height();
    if (quarterTurns % 2 == 1)
        std::swap(width, height);
}

// The comparison is strict, so a box of zero width or height does not fit: 300 + 312 on a width of
// 612 is refused.
bool POMarginsFit(const POMargins& m, float width, float height)
{
    return width > m.left + m.right && height > m.top + m.bottom;
}

// Gives whole points measured from the displayed top left corner with y downwards, whereas page
// boxes have y upwards. Unturned, a box from y 20 to 700 on a page 792 high runs from 92 to 772.
// Fractions are cut off.
IntRect PODisplayRect(const Rect& media, const Rect& b, int quarterTurns)
{
    switch (((quarterTurns % 4) + 4) % 4) {
    case 1:
        return {
            int(b.y0 - media.y0), int(b.x0 - media.x0), int(b.y1 - media.y0), int(b.x1 - media.x0)};
    case 2:
        return {
            int(media.x1 - b.x1), int(b.y0 - media.y0), int(media.x1 - b.x0), int(b.y1 - media.y0)};
    case 3:
        return {
            int(media.y1 - b.y1), int(media.x1 - b.x1), int(media.y1 - b.y0), int(media.x1 - b.x0)};
    default:
        return {
            int(b.x0 - media.x0), int(media.y1 - b.y1), int(b.x1 - media.x0), int(media.y1 - b.y0)};
    }
}

// Both the argument and the result count 0 top, 1 bottom, 2 left, 3 right. With one turn the
// displayed top (0) is page side 2, the left one, which agrees with case 1 of POMarginsOf.
int POPageSideOf(int displaySide, int quarterTurns)
{
    // Rows: rotation; columns: displayed top, bottom, left, right.
    static constexpr int kSides[4][4] = {{0, 1, 2, 3}, {2, 3, 1, 0}, {1, 0, 3, 2}, {3, 2, 0, 1}};
    return kSides[((quarterTurns % 4) + 4) % 4][displaySide & 3];
}

// Box 0, the crop box, is the limit and stays as it is. With a crop from 100 to 500, a box from 50
// to 300 is cut to 100 to 300. A box from 0 to 50 lies outside, so its edges cross, it fails the
// size test and becomes the crop box.
void POFitBoxesToCrop(PageFxRects& rects)
{
    const Rect& crop = rects.boxes[0];
    for (int i = 1; i < 4; ++i) {
        Rect& r = rects.boxes[i];
        r = {std::max(r.x0, crop.x0), std::max(r.y0, crop.y0), std::min(r.x1, crop.x1),
            std::min(r.y1, crop.y1)};
        if (r.width() < kMinBox || r.height() < kMinBox)
            r = crop;
    }
}

CPDE_POUnitEdit::~CPDE_POUnitEdit() = default;

// ---- The preview ----

void CPDE_POCropPreviewer::SetBoxes(const IntRect (&boxes)[4], float scale, bool shown)
{
    // Only stores the values; refresh() asks the frame to repaint afterwards.
    for (int i = 0; i < 4; ++i)
        m_boxes[i] = boxes[i];
    m_scale = scale;
    m_shown = shown;
}

// Takes display points to pixels inside the fitted page. Each edge is rounded by itself, which is
// why the result is snapped afterwards: at a scale of 0.35, 612 becomes 214.
IntRect CPDE_POCropPreviewer::DeviceBox(int index) const
{
    const IntRect& b = m_boxes[index & 3];
    const auto at = [&](int v) { return int(std::lround(float(v) * m_scale)); };
    IntRect r {m_fitted.x0 + at(b.x0), m_fitted.y0 + at(b.y0), m_fitted.x0 + at(b.x1),
        m_fitted.y0 + at(b.y1)};
    SnapToPreviewEdge(r);
    return r;
}

// Rounding can leave a box one pixel short of the right or bottom page edge, which would look like
// a margin of its own. Larger gaps are real and stay.
void CPDE_POCropPreviewer::SnapToPreviewEdge(IntRect& r) const
{
    if (r.x1 == m_fitted.x1 - 1)
        r.x1 = m_fitted.x1;
    if (r.y1 == m_fitted.y1 - 1)
        r.y1 = m_fitted.y1;
}

void CPDE_POCropPreviewer::Paint(QPainter& target, const QImage& background, BOOL)
{
    if (!m_file.isPdf || m_box.isEmpty())
        return;
    QImage buffer(m_box.width(), m_box.height(), QImage::Format_ARGB32_Premultiplied);
    // Takes the pixel at 1,1 as the fill colour, so a background smaller than 2 by 2 gives white.
    buffer.fill(background.valid(1, 1) ? background.pixelColor(1, 1) : QColor(Qt::white));
    {
        // The inner block ends this painter before the buffer is drawn to the target. The
        // translation lets everything below use the same coordinates as m_fitted and m_box.
        QPainter p(&buffer);
        p.translate(-m_box.x0, -m_box.y0);
        const QRect page(m_fitted.x0, m_fitted.y0, m_fitted.width(), m_fitted.height());
        p.fillRect(page, Qt::white);
        if (!m_bitmap.isNull())
            p.drawImage(page, m_bitmap);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // A one pixel pen paints one pixel beyond the rectangle's width and height, so moving just
        // the top left corner out by one puts the dotted line right outside the page on all four
        // sides.
        p.drawRect(page.adjusted(-1, -1, 0, 0));
        if (m_shown) {
            static const QColor colours[4] = {
                Qt::black, QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
            // The size less one keeps the outline within the box, for the same reason; the maximum
            // with 0 covers empty boxes.
            const auto draw = [&](int i) {
                const IntRect r = DeviceBox(i);
                p.setPen(QPen(colours[i], 1));
                p.drawRect(
                    QRect(r.x0, r.y0, std::max(0, r.width() - 1), std::max(0, r.height() - 1)));
            };
            // Modes 0 to 3 draw that box alone and other values draw all four. The crop box comes
            // last, so its black line stays visible where boxes coincide.
            if (m_mode >= 0 && m_mode <= 3) {
                draw(m_mode);
            } else {
                draw(1);
                draw(2);
                draw(3);
                draw(0);
            }
        }
    }
    target.drawImage(0, 0, buffer);
}

// ---- The dialog ----

CPDE_POCropDlg::CPDE_POCropDlg(IPDE_App* app, const PO_PageList* pages)
    : CPDE_PODlg(app, kTemplateId)
{
    m_pages = POInitialPages(m_document, pages);
    IPDE_DocView* view = m_document ? m_document->GetCurrentDocView() : nullptr;
    IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr;
    int previewPage = 1;
    if (pageView) {
        // The page rectangle of the current view, mapped to page coordinates and cut off below 0,
        // becomes the starting crop.
        IntRect device;
        pageView->GetPageRect(device);
        pageView->DeviceRectToPage(device.x0, device.y0, device.x1, device.y1, m_visibleRect);
        m_visibleRect = {std::max(0.f, m_visibleRect.x0), std::max(0.f, m_visibleRect.y0),
            std::max(0.f, m_visibleRect.x1), std::max(0.f, m_visibleRect.y1)};
        if (IPDE_PEPage* page = pageView->GetPage())
            previewPage = page->GetPageIndex() + 1;
    }
    // The pointer refers to a member, so it stays valid as long as the dialog. An empty rectangle
    // counts as no override.
    init(pageView && !m_visibleRect.isEmpty() ? &m_visibleRect : nullptr, previewPage);
    if (CPDE_POCropToolHandler* tool = cropTool()) {
        if (app) {
            // Kept for the destructor, which switches back. The separate flag marks that a tool
            // was recorded, even if the recorded pointer is null.
            m_previousTool = app->GetCurrentTool();
            m_savedTool = true;
            if (m_previousTool != tool)
                app->SetCurrentTool(tool, 0, 0);
        }
        tool->SetPageView(pageView);
        tool->SetCropGuidesVisible(1);
    }
}

// Starts from a rectangle supplied by the caller. It is clamped in place and its pointer is kept,
// so it must outlive the dialog. Without a page list the given page alone is cropped. The current
// tool is neither recorded nor changed here.
CPDE_POCropDlg::CPDE_POCropDlg(
    IPDE_App* app, const PO_PageList* pages, Rect* dragged, int pageIndex)
    : CPDE_PODlg(app, kTemplateId)
{
    m_pages = pages && !pages->empty() ? *pages : PO_PageList {pageIndex};
    if (dragged) {
        dragged->x0 = std::max(0.f, dragged->x0);
        dragged->y0 = std::max(0.f, dragged->y0);
        dragged->x1 = std::max(0.f, dragged->x1);
        dragged->y1 = std::max(0.f, dragged->y1);
    }
    init(dragged, pageIndex + 1);
    if (CPDE_POCropToolHandler* tool = cropTool())
        tool->SetCropGuidesVisible(1);
}

// Stops the timers, hides the guides and restores the recorded tool unless it is already the
// current one.
CPDE_POCropDlg::~CPDE_POCropDlg()
{
    for (QTimer& t : m_timers)
        t.stop();
    if (CPDE_POCropToolHandler* tool = cropTool())
        tool->SetCropGuidesVisible(0);
    if (m_savedTool && GetApp() && m_previousTool != GetApp()->GetCurrentTool())
        GetApp()->SetCurrentTool(m_previousTool, 0, 0);
}

// Shared by both constructors: creates the controls and timers without reading the document.
// Lists, ranges and values follow in OnInitDialog.
void CPDE_POCropDlg::init(Rect* cropOverride, int previewPage)
{
    m_cropOverride = cropOverride;
    m_previewPage = previewPage;
    setWindowTitle(QStringLiteral("Crop Pages"));
    // Timer 0 waits for the page range, 1 for the margin boxes and 2 for the page box. Each edit
    // restarts its timer, so a burst of typing leads to one update.
    for (int i = 0; i < 3; ++i) {
        m_timers[i].setSingleShot(true);
        m_timers[i].setInterval(kDelayMs);
        connect(&m_timers[i], &QTimer::timeout, this, [this, i] { onTimer(i); });
    }

    // Page boxes and the preview.
    auto* boxesGroup = new QGroupBox(QStringLiteral("Page Boxes"), this);
    m_showAll = new QCheckBox(QStringLiteral("Show All Page Bo&xes"), boxesGroup);
    qx::host::SetDlgCtrlID(m_showAll, 1602);
    m_showAll->setChecked(true);
    m_units = new QComboBox(boxesGroup);
    qx::host::SetDlgCtrlID(m_units, 1604);
    m_frame = new QFrame(boxesGroup);
    qx::host::SetDlgCtrlID(m_frame, 1589);
    m_frame->setFixedSize(kFrameWidth, kFrameHeight);
    m_frame->installEventFilter(new FrameFilter(this, [this] { paintFrame(); }));
    m_scroll = new QScrollBar(Qt::Vertical, boxesGroup);
    qx::host::SetDlgCtrlID(m_scroll, 1607);
    m_scroll->setFixedHeight(kFrameHeight);
    m_pageMarker = POLabel(boxesGroup, QStringLiteral("0"), 1609);
    m_counts[0] = POLabel(boxesGroup, QStringLiteral("PageCount"), 1615);
    m_readout = POLabel(boxesGroup, QString(), 1610);
    auto* boxesLayout = new QVBoxLayout(boxesGroup);
    boxesLayout->addWidget(m_showAll);
    auto* unitsRow = new QHBoxLayout;
    unitsRow->addWidget(POLabel(boxesGroup, QStringLiteral("U&nits:"), 1603));
    unitsRow->addWidget(m_units, 1);
    boxesLayout->addLayout(unitsRow);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(m_frame);
    viewRow->addWidget(m_scroll);
    boxesLayout->addLayout(viewRow);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(m_pageMarker);
    pageRow->addWidget(POLabel(boxesGroup, QStringLiteral("of"), 1608));
    pageRow->addWidget(m_counts[0]);
    pageRow->addWidget(POLabel(boxesGroup, QStringLiteral("Pages"), 1616));
    pageRow->addStretch(1);
    boxesLayout->addLayout(pageRow);
    boxesLayout->addWidget(m_readout);

    // Margins.
    auto* marginGroup = new QGroupBox(QStringLiteral("Margin Controls"), this);
    qx::host::SetDlgCtrlID(marginGroup, 1590);
    m_boxList = new QComboBox(marginGroup);
    qx::host::SetDlgCtrlID(m_boxList, 1591);
    auto* marginGrid = new QGridLayout(marginGroup);
    marginGrid->addWidget(POLabel(marginGroup, QStringLiteral("&Apply To:"), 1622), 0, 0);
    marginGrid->addWidget(m_boxList, 0, 1);
    const struct {
        const char* text;
        int label;
        int marker;
    } sides[4] = {{"To&p:", 1593, 1612}, {"&Bottom:", 1594, 1611}, {"&Left:", 1595, 1613},
        {"Ri&ght:", 1596, 1614}};
    // The order top, bottom, left, right is also the index order of m_marginBoxes and of the sides
    // in POPageSideOf. Grid row 0 holds the box list, hence i + 1.
    for (int i = 0; i < 4; ++i) {
        marginGrid->addWidget(
            POLabel(marginGroup, QString::fromLatin1(sides[i].text), sides[i].label), i + 1, 0);
        m_markers[i] = POLabel(marginGroup, QStringLiteral("0"), sides[i].marker);
        marginGrid->addWidget(m_markers[i], i + 1, 1);
    }
    m_constrain = new QCheckBox(QStringLiteral("Constra&in Proportions"), marginGroup);
    qx::host::SetDlgCtrlID(m_constrain, 1592);
    m_white = new QCheckBox(QStringLiteral("Remove &White Margins"), marginGroup);
    qx::host::SetDlgCtrlID(m_white, 1597);
    m_zero = new QPushButton(QStringLiteral("Set To &Zero"), marginGroup);
    qx::host::SetDlgCtrlID(m_zero, 1598);
    marginGrid->addWidget(m_constrain, 5, 0, 1, 2);
    marginGrid->addWidget(m_white, 6, 0, 1, 2);
    marginGrid->addWidget(m_zero, 7, 0, 1, 2);

    // Page range.
    auto* rangeGroup = new QGroupBox(QStringLiteral("Page Range"), this);
    qx::host::SetDlgCtrlID(rangeGroup, 1599);
    m_edit = new CGW_PageInputEdit(rangeGroup);
    qx::host::SetDlgCtrlID(m_edit, 1472);
    m_counts[1] = POLabel(rangeGroup, QStringLiteral("0"), 1621);
    m_filter = new QComboBox(rangeGroup);
    qx::host::SetDlgCtrlID(m_filter, 1601);
    auto* rangeGrid = new QGridLayout(rangeGroup);
    rangeGrid->addWidget(POLabel(rangeGroup, QStringLiteral("Page:"), 1617), 0, 0);
    rangeGrid->addWidget(m_edit, 0, 1);
    rangeGrid->addWidget(POLabel(rangeGroup, QStringLiteral("of"), 1620), 0, 2);
    rangeGrid->addWidget(m_counts[1], 0, 3);
    rangeGrid->addWidget(
        POLabel(rangeGroup, QStringLiteral("Sample:1,4-11,14,..."), 1385), 1, 1, 1, 3);
    rangeGrid->addWidget(POLabel(rangeGroup, QStringLiteral("Apply T&o:"), 1600), 2, 0);
    rangeGrid->addWidget(m_filter, 2, 1, 1, 3);

    POButtons(this, QStringLiteral("&OK"), QStringLiteral("&Cancel"), &m_ok, &m_cancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(boxesGroup);
    auto* right = new QVBoxLayout;
    right->addWidget(marginGroup);
    right->addWidget(rangeGroup);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    right->addLayout(buttons);
    layout->addLayout(right);
}

// Looks the tool up on each call and gives null when the application or the module is absent or
// the module has another type, so callers test the result.
CPDE_POCropToolHandler* CPDE_POCropDlg::cropTool() const
{
    IPDE_App* app = GetApp();
    auto* module =
        app ? dynamic_cast<CPDE_POModule*>(app->GetModuleByName("PageOrganizer")) : nullptr;
    return module ? module->GetCropTool() : nullptr;
}

void CPDE_POCropDlg::giveTool(const Rect& r)
{
    if (CPDE_POCropToolHandler* tool = cropTool())
        tool->SetCropGuideRect(r);
}

// Box 4 is the media box and is read without the override; 0 to 3 are read with it and only on
// request. On false the output values must not be used, since an error may come after some were
// set.
bool CPDE_POCropDlg::readPage(int pageIndex, Rect& media, int& turns, Rect* boxes) const
{
    const qx::pdfcore::Document* core = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!core)
        return false;
    try {
        const Object page = qx::pdfcore::pageDictionary(*core, pageIndex);
        GetEffectivePageBox(media, page, 4, *core, nullptr);
        turns = POPageQuarterTurns(*core, pageIndex);
        if (boxes) {
            for (int i = 0; i < 4; ++i)
                GetEffectivePageBox(boxes[i], page, i, *core, m_cropOverride);
        }
        return true;
    } catch (const qx::pdfcore::PdfError&) {
        return false;
    }
}

// Replaces the margins of all four boxes with those of the previewed page. If the page cannot be
// read, the old margins and tool rectangle stay.
void CPDE_POCropDlg::readMarginsOfPreviewedPage()
{
    Rect media, boxes[4];
    int turns = 0;
    if (!readPage(m_previewPage - 1, media, turns, boxes))
        return;
    for (int i = 0; i < 4; ++i)
        m_margins[i] = POMarginsOf(media, boxes[i], turns);
    PODisplaySize(media, turns, m_displayWidth, m_displayHeight);
    if (m_cropOverride)
        m_toolRect = *m_cropOverride;
    else
        m_toolRect = boxes[0];
}

// An empty list has index -1; the clamp makes it 0, so the unit tables can be indexed at any time.
int CPDE_POCropDlg::unit() const
{
    return std::clamp(m_units->currentIndex(), 0, kPOUnitCount - 1);
}

int CPDE_POCropDlg::selectedBox() const
{
    return std::clamp(m_boxList->currentIndex(), 0, 3);
}

// The page must be read before the margin boxes are set up, because their limits come from its
// size and margins. The signals of the lists and check boxes are connected after the initial
// values are in place.
BOOL CPDE_POCropDlg::OnInitDialog()
{
    CPDE_PODlg::OnInitDialog();
    IPDE_App* app = GetApp();
    if (app) {
        app->QueryLanguageId(m_languageId);
        app->LocalizeDialog(nullptr, QByteArray(kPODialogSection), this, int(kTemplateId));
    }
    m_pageCount = m_document ? m_document->GetPageCount() : 0;
    // Without pages the upper bound is still 1, which keeps the clamp valid.
    m_previewPage = std::clamp(m_previewPage, 1, std::max(1, m_pageCount));
    if (m_pageCount == 1)
        m_scroll->hide();
    readMarginsOfPreviewedPage();
    // Copy that onWhite falls back on when white margin removal is switched off.
    for (int i = 0; i < 4; ++i)
        m_savedMargins[i] = m_margins[i];
    // One entry per page, filled by ComputePageBoxes when a page is previewed or cropped.
    m_rects.assign(size_t(std::max(0, m_pageCount)), PageFxRects {});

    QWidget* after[4] = {};
    for (int i = 0; i < 4; ++i) {
        QLabel* marker = m_markers[i];
        marker->hide();
        auto* box = new CPDE_POUnitEdit(app, marker->parentWidget());
        box->Create(0, 0, after[i], 0, 1, 0, 1);
        if (auto* grid = qobject_cast<QGridLayout*>(marker->parentWidget()->layout()))
            grid->addWidget(box, i + 1, 1);
        m_marginBoxes[i] = box;
    }
    // Each side may grow until 10 points remain before the opposite crop margin: a height of 792
    // with a bottom margin of 72 allows a top margin of 710. These limits are in points; refresh()
    // sets them again in the chosen unit.
    const POMargins& crop = m_margins[0];
    m_marginBoxes[0]->maxPoints = m_displayHeight - crop.bottom - 10;
    m_marginBoxes[1]->maxPoints = m_displayHeight - crop.top - 10;
    m_marginBoxes[2]->maxPoints = m_displayWidth - crop.right - 10;
    m_marginBoxes[3]->maxPoints = m_displayWidth - crop.left - 10;
    for (CPDE_POUnitEdit* box : m_marginBoxes) {
        box->SetRange(0, std::max(0.f, box->maxPoints));
        box->AdjustWidth(10);
        box->SetPrecision(2, 1.0);
        connect(box, &CPDE_CMDlg_NumberSpinEdit::valueChanged, this,
            [this, box] { onMarginChanged(box); });
    }

    m_pageMarker->setEnabled(false);
    m_pageMarker->hide();
    m_pageBox = new CPDE_CMDlg_NumberSpinEdit(app, m_pageMarker->parentWidget());
    m_pageBox->Create(0, 0, nullptr, 1, std::max(1, m_pageCount), m_previewPage, 0);
    m_pageBox->AdjustWidth(5);
    if (auto* row = m_pageMarker->parentWidget()->layout()) {
        // The page box takes the marker's place in its row.
        for (int i = 0; i < row->count(); ++i) {
            // An item that holds a widget has no layout, and the cast passes that null on, so only
            // nested rows are searched.
            if (auto* rowLayout = qobject_cast<QHBoxLayout*>(row->itemAt(i)->layout());
                rowLayout && rowLayout->indexOf(m_pageMarker) >= 0) {
                rowLayout->insertWidget(rowLayout->indexOf(m_pageMarker) + 1, m_pageBox);
                break;
            }
        }
    }
    connect(m_pageBox, &CPDE_CMDlg_NumberSpinEdit::valueChanged, this,
        &CPDE_POCropDlg::onPageBoxChanged);
    m_scroll->setRange(1, std::max(1, m_pageCount));
    m_scroll->setPageStep(1);
    m_scroll->setValue(m_previewPage);
    // The comparison stops the page box and the scroll bar from setting each other in turn.
    // Connecting after setValue() keeps the initial value from moving the focus.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_pageBox->GetEdit()->setFocus();
        if (m_pageBox->GetIntValue() != value)
            m_pageBox->SetValue(value, 1);
    });

    m_counts[0]->setText(QString::number(m_pageCount));
    if (m_document)
        m_edit->SetDocument(app, m_document->GetPDFDocument(), 0);
    m_edit->SetPageList(m_pages);
    // The edit hands back a plain pointer, so the lambda captures nothing and finds the dialog
    // through m_changeData.
    m_edit->m_changeCallback = [](void* data) {
        static_cast<CPDE_POCropDlg*>(data)->onRangeChanged();
    };
    m_edit->m_changeData = this;
    m_counts[1]->setText(QString::number(m_pageCount));

    for (int id : kFilterTexts)
        m_filter->addItem(POString(app, id, kPODialogSection));
    m_filter->setCurrentIndex(0);
    m_boxList->addItems(lines(app, kTextBoxes));
    m_boxList->setCurrentIndex(0);
    // Sets the filter's state for the initial list. The timer it starts is stopped at the end of
    // this method, because m_pages already holds that list.
    onRangeChanged();
    m_units->addItems(lines(app, kTextUnits));
    int pageUnit = app ? app->GetPageUnit() : 0;
    // For these languages the application's unit is overridden by entry 2 of the unit list.
    if (startsInCentimetres(m_languageId))
        pageUnit = 2;
    m_units->setCurrentIndex(std::clamp(pageUnit, 0, kPOUnitCount - 1));

    connect(m_zero, &QPushButton::clicked, this, &CPDE_POCropDlg::onZero);
    connect(m_white, &QCheckBox::clicked, this, &CPDE_POCropDlg::onWhite);
    connect(m_constrain, &QCheckBox::clicked, this, &CPDE_POCropDlg::onConstrain);
    connect(m_showAll, &QCheckBox::clicked, this, &CPDE_POCropDlg::onShowAll);
    connect(m_boxList, &QComboBox::activated, this, &CPDE_POCropDlg::onBoxChosen);
    connect(m_filter, &QComboBox::activated, this, [this] {
        readPageList();
        showPage();
        refresh();
    });
    // Changing the unit converts nothing stored: margins stay in points, and refresh() writes them
    // into the boxes in the new unit.
    connect(m_units, &QComboBox::activated, this, [this] {
        showPage();
        refresh();
    });

    m_preview = std::make_unique<CPDE_POCropPreviewer>(app, 0, 0, kFrameWidth, kFrameHeight);
    showPage();
    refresh();
    // Typing into the range before the first timer ran counts.
    m_timers[0].stop();
    return 1;
}

// The parity filter is enabled only for lists with both odd and even pages. m_pages stays
// unchanged until the timer fires.
void CPDE_POCropDlg::onRangeChanged()
{
    PO_PageList pages;
    m_edit->GetPageList(pages);
    m_filter->setEnabled(POMixesParity(pages));
    m_timers[0].start();
}

void CPDE_POCropDlg::readPageList()
{
    PO_PageList pages;
    m_edit->GetPageList(pages);
    // A disabled filter counts as its first entry, so an earlier choice left in it has no effect
    // on a list of one parity.
    m_pages = POFilterParity(pages, m_filter->isEnabled() ? m_filter->currentIndex() : 0);
}

void CPDE_POCropDlg::showPage()
{
    if (m_preview)
        m_preview->SetPreviewPage(m_previewPage);
}

// The boxes must be computed first, since the repaint requested here draws what UpdatePreview
// stored in the previewer.
void CPDE_POCropDlg::refresh()
{
    UpdatePreview();
    m_frame->update();
}

// Sets range, step and, if asked, value of the four boxes in the chosen unit; the margins come in
// points.
void CPDE_POCropDlg::setupMarginBoxes(const POMargins& m, bool updateValues)
{
    const double points = kPOUnitPoints[unit()];
    const bool constrain = m_constrain->isChecked();
    // With equal margins on all sides, opposite ones grow together, so each gets half the size
    // less 5: for a height of 792 that is 391, and two such margins leave 10 points.
    if (constrain) {
        m_marginBoxes[0]->maxPoints = m_marginBoxes[1]->maxPoints = m_displayHeight / 2 - 5;
        m_marginBoxes[2]->maxPoints = m_marginBoxes[3]->maxPoints = m_displayWidth / 2 - 5;
    } else {
        m_marginBoxes[0]->maxPoints = m_displayHeight - m.bottom - 10;
        m_marginBoxes[1]->maxPoints = m_displayHeight - m.top - 10;
        m_marginBoxes[2]->maxPoints = m_displayWidth - m.right - 10;
        m_marginBoxes[3]->maxPoints = m_displayWidth - m.left - 10;
    }
    const float values[4] = {m.top, m.bottom, m.left, m.right};
    for (int i = 0; i < 4; ++i) {
        CPDE_POUnitEdit* box = m_marginBoxes[i];
        box->SetPrecision(2, kPOUnitSteps[unit()]);
        // Points are divided by the points per unit, so at 72 points per unit a limit of 710
        // becomes about 9.86. A page too small for any margin gives the range 0 to 0.
        box->SetRange(0, std::max(0.0, box->maxPoints / points));
        if (updateValues)
            box->SetValue(values[i] / points, 0);
    }
}

void CPDE_POCropDlg::enableMarginBoxes(bool enable)
{
    // Remembered because onConstrain does nothing while the boxes are disabled.
    m_marginsEnabled = enable;
    for (CPDE_POUnitEdit* box : m_marginBoxes)
        box->Enable(enable ? 1 : 0);
}

// Turns the margins into boxes for one page and stores them in m_rects. With updateUi it also
// loads the margin boxes, which is wanted for the preview but not while CropPages runs through the
// pages.
void CPDE_POCropDlg::ComputePageBoxes(int pageIndex, bool updateUi)
{
    if (pageIndex < 0 || pageIndex >= int(m_rects.size()))
        return;
    // In white margin mode m_rects is left alone; UpdatePreview and CropPages take the box from
    // GetWhiteMarginBox instead.
    if (m_white->isChecked()) {
        if (updateUi) {
            enableMarginBoxes(false);
            setupMarginBoxes(m_margins[0], true);
        }
        return;
    }
    Rect media;
    int turns = 0;
    if (!readPage(pageIndex, media, turns))
        return;
    // Replaces the shared display size, which setupMarginBoxes uses for its limits.
    PODisplaySize(media, turns, m_displayWidth, m_displayHeight);
    const int selected = selectedBox();
    bool selectedFits = true;
    for (int b = 0; b < 4; ++b) {
        // The same margins are applied to pages of different sizes. Where they do not fit, the box
        // becomes the whole media box: left and right margins of 200 on a page 300 wide give the
        // full width.
        const bool fits = POMarginsFit(m_margins[b], m_displayWidth, m_displayHeight);
        m_rects[size_t(pageIndex)].boxes[b] =
            POBoxOfMargins(media, fits ? m_margins[b] : POMargins {}, turns);
        if (b == selected)
            selectedFits = fits;
    }
    // onWhite reads this to decide whether the margin boxes may be enabled again.
    m_zeroUsed = !selectedFits;
    if (!updateUi)
        return;
    setupMarginBoxes(m_margins[selected], true);
    enableMarginBoxes(selectedFits);
}

// Joins the bounds of the page's objects, rounded outwards, adds 10 points on each side and clips
// the result to the media box. A page without objects gives the media box; a missing document or a
// PDF error gives an empty rectangle.
Rect CPDE_POCropDlg::GetWhiteMarginBox(int pageIndex) const
{
    const qx::pdfcore::Document* core = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!core)
        return {};
    try {
        const Object page = qx::pdfcore::pageDictionary(*core, pageIndex);
        const float u = userUnitOf(page);
        Rect media;
        GetEffectivePageBox(media, page, 4, *core, nullptr);
        const qx::pdfcore::PageObjectList objects = qx::pdfcore::readPageObjects(*core, pageIndex);
        bool any = false;
        Rect all;
        for (const auto& object : objects.objects()) {
            const Rect b = object->bounds();
            // Skips objects that are a single point. A horizontal or vertical line has no area but
            // does count.
            if (b.isEmpty() && b.x0 == b.x1 && b.y0 == b.y1)
                continue;
            const Rect whole {std::floor(b.x0), std::floor(b.y0), std::ceil(b.x1), std::ceil(b.y1)};
            all = any ? Rect {std::min(all.x0, whole.x0), std::min(all.y0, whole.y0),
                            std::max(all.x1, whole.x1), std::max(all.y1, whole.y1)}
                      : whole;
            any = true;
        }
        if (!any || all.isEmpty())
            return media;
        // Object bounds are in user space while the effective boxes are in points. With a user
        // unit of 2, bounds from 50 to 100 grow by 5 to 45 to 105 and scale to 90 to 210, which is
        // 10 points around 100 to 200.
        const float grow = 10 / u;
        const Rect grown =
            scaled(Rect {all.x0 - grow, all.y0 - grow, all.x1 + grow, all.y1 + grow}, u);
        return {std::max(grown.x0, media.x0), std::max(grown.y0, media.y0),
            std::min(grown.x1, media.x1), std::min(grown.y1, media.y1)};
    } catch (const qx::pdfcore::PdfError&) {
        return {};
    }
}

// The text list holds the four box names and then, as entry 4, the word for size. The width and
// height arrive already converted to the unit.
QString CPDE_POCropDlg::FormatBoxSize(int box, int unitIndex, float width, float height) const
{
    IPDE_App* app = GetApp();
    const QStringList names = lines(app, kTextBoxNames);
    const QStringList units = lines(app, kTextUnits);
    const QString name = names.value(std::clamp(box, 0, 3));
    const QString size = names.value(4);
    const QString unitName = units.value(std::clamp(unitIndex, 0, kPOUnitCount - 1));
    const QString w = QString::asprintf("%.2f", double(width));
    const QString h = QString::asprintf("%.2f", double(height));
    const QString times(QChar(0x00D7));
    const bool joined = joinsSizeWord(m_languageId);
    // For right-to-left languages the parts are put together in reverse order: unit, height, times
    // sign, width, then the name.
    if (app && app->IsRightToLeftLanguage()) {
        const QString tail = joined ? QStringLiteral(":%1%2 ").arg(name, size)
                                    : QStringLiteral(":%1 %2 ").arg(name, size);
        return QLatin1Char(' ') + unitName + QLatin1Char(' ') + h + QLatin1Char(' ') + times +
            QLatin1Char(' ') + w + QLatin1Char(' ') + tail;
    }
    const QString head = joined ? QStringLiteral("%1%2: ").arg(name, size)
                                : QStringLiteral("%1 %2: ").arg(name, size);
    return head + QLatin1Char(' ') + w + QLatin1Char(' ') + times + QLatin1Char(' ') + h +
        QLatin1Char(' ') + QLatin1Char(' ') + unitName;
}

// Recomputes all that depends on the previewed page: readout, boxes for the previewer, margin
// boxes and tool guides. It changes state without painting.
void CPDE_POCropDlg::UpdatePreview()
{
    if (!m_preview)
        return;
    const int index = m_previewPage - 1;
    // A page outside the chosen list is shown without boxes and readout, because it will not be
    // cropped.
    m_inRange = std::find(m_pages.begin(), m_pages.end(), index) != m_pages.end();
    Rect media;
    int turns = 0;
    if (!readPage(index, media, turns) || index >= int(m_rects.size())) {
        m_readout->clear();
        return;
    }
    // A page turned by 90 or 270 degrees is fitted with its axes exchanged, matching the way it is
    // displayed.
    const IntRect shown = turns % 2 == 0
        ? IntRect {int(media.x0), int(media.y0), int(media.x1), int(media.y1)}
        : IntRect {int(media.y0), int(media.x0), int(media.y1), int(media.x1)};
    const float scale = m_preview->FitPreviewRect(shown);
    IntRect display[4];
    if (!m_inRange) {
        m_readout->clear();
        m_preview->SetBoxes(display, scale, false);
        return;
    }
    PageFxRects boxes;
    if (m_white->isChecked()) {
        const int boxPage = m_pageBox ? m_pageBox->GetIntValue() - 1 : index;
        m_whiteBox = GetWhiteMarginBox(boxPage);
        giveTool(m_whiteBox);
        const POMargins white = POMarginsOf(media, m_whiteBox, turns);
        // Overwrites the typed margins of all four boxes, which is why onWhite saves them before
        // the first refresh.
        for (POMargins& m : m_margins)
            m = white;
        ComputePageBoxes(index, true);
        for (Rect& r : boxes.boxes)
            r = m_whiteBox;
    } else {
        // Must run before m_rects is read, since it fills the entry for this page.
        ComputePageBoxes(index, true);
        boxes = m_rects[size_t(index)];
    }
    const int selected = selectedBox();
    giveTool(boxes.boxes[selected]);
    const Rect& chosen = boxes.boxes[selected];
    float w = chosen.width();
    float h = chosen.height();
    if (isSquarishLetter(w, h))
        w = h;
    // The box is in page coordinates, so its sides are exchanged to give the displayed width and
    // height.
    if (turns % 2 == 1)
        std::swap(w, h);
    const double points = kPOUnitPoints[unit()];
    m_readout->setText(FormatBoxSize(selected, unit(), float(w / points), float(h / points)));
    for (int i = 0; i < 4; ++i)
        display[i] = PODisplayRect(media, boxes.boxes[i], turns);
    m_preview->SetBoxes(display, scale, true);
}

void CPDE_POCropDlg::onMarginChanged(CPDE_POUnitEdit* box)
{
    // The value is not read here but when timer 1 fires, so half-typed numbers are not applied at
    // once.
    m_changedBox = box;
    m_timers[1].start();
}

void CPDE_POCropDlg::onPageBoxChanged()
{
    m_timers[2].stop();
    m_previewPage = std::clamp(m_pageBox->GetIntValue(), 1, std::max(1, m_pageCount));
    {
        // With its signals blocked, the scroll bar follows without its handler taking the focus or
        // setting the page box again.
        const QSignalBlocker quiet(m_scroll);
        m_scroll->setValue(m_previewPage);
    }
    m_timers[2].start();
}

// Stores the value of one box as a margin of the selected page box and moves the matching side of
// the tool rectangle.
void CPDE_POCropDlg::applyMarginBox(CPDE_POUnitEdit* box)
{
    const int side = int(std::find(std::begin(m_marginBoxes), std::end(m_marginBoxes), box) -
        std::begin(m_marginBoxes));
    // A box that is not found gives side 4 and is ignored.
    if (side < 0 || side > 3)
        return;
    const float v = float(box->GetValue() * kPOUnitPoints[unit()]);
    POMargins& m = m_margins[selectedBox()];
    (side == 0 ? m.top : side == 1 ? m.bottom : side == 2 ? m.left : m.right) = v;
    Rect media;
    int turns = 0;
    if (!readPage(m_previewPage - 1, media, turns))
        return;
    // The box belongs to a displayed side, the tool rectangle to the page's own sides. With one
    // turn, 36 points in the top box move the left side to media.x0 + 36.
    switch (POPageSideOf(side, turns)) {
    case 0:
        m_toolRect.y1 = media.y1 - v;
        break;
    case 1:
        m_toolRect.y0 = media.y0 + v;
        break;
    case 2:
        m_toolRect.x0 = media.x0 + v;
        break;
    default:
        m_toolRect.x1 = media.x1 - v;
        break;
    }
    giveTool(m_toolRect);
}

void CPDE_POCropDlg::onTimer(int id)
{
    m_timers[id].stop();
    switch (id) {
    case 0:
        readPageList();
        break;
    case 1:
        if (CPDE_POUnitEdit* changed = m_changedBox) {
            // Constrained margins copy the changed value into the other three boxes and then apply
            // all four, so the margins and the tool rectangle agree.
            if (m_constrain->isChecked()) {
                const double value = changed->GetValue();
                for (CPDE_POUnitEdit* box : m_marginBoxes) {
                    if (box != changed)
                        box->SetValue(value, 0);
                }
                for (CPDE_POUnitEdit* box : m_marginBoxes)
                    applyMarginBox(box);
            } else {
                applyMarginBox(changed);
            }
        }
        showPage();
        break;
    default:
        showPage();
        break;
    }
    refresh();
}

// Applies waiting edits at once. Timers that are not running are passed over, and the page list is
// handled before the margins and the previewed page.
void CPDE_POCropDlg::FlushTimers()
{
    for (int i = 0; i < 3; ++i) {
        if (m_timers[i].isActive())
            onTimer(i);
    }
}

// Sets the four margins of the selected box to 0; the other page boxes keep theirs. Each side is
// applied right away instead of waiting for the timer.
void CPDE_POCropDlg::onZero()
{
    enableMarginBoxes(true);
    Rect media;
    int turns = 0;
    if (readPage(m_previewPage - 1, media, turns))
        m_toolRect = {0, 0, media.x1, media.y1};
    for (CPDE_POUnitEdit* box : m_marginBoxes) {
        box->SetValue(0, 0);
        applyMarginBox(box);
    }
    showPage();
    refresh();
}

void CPDE_POCropDlg::onWhite()
{
    if (m_white->isChecked()) {
        enableMarginBoxes(false);
        m_zero->setEnabled(false);
        m_constrain->setEnabled(false);
        m_constrain->setChecked(false);
        // The margins must be saved before refresh(), which fills them with the white margins.
        for (int i = 0; i < 4; ++i)
            m_savedMargins[i] = m_margins[i];
        showPage();
    } else {
        // Gives the guides back the rectangle from before, which white margin mode left untouched
        // in m_toolRect.
        giveTool(m_toolRect);
        m_zero->setEnabled(true);
        m_constrain->setEnabled(true);
        for (int i = 0; i < 4; ++i)
            m_margins[i] = m_savedMargins[i];
        showPage();
        // Margins that did not fit the page leave the boxes disabled.
        if (!m_zeroUsed)
            enableMarginBoxes(true);
    }
    refresh();
}

// Acts when the option is switched on while the margin boxes are enabled. The margins then start
// again from the page's boxes, so values typed before are dropped; the sides become equal with the
// next margin change.
void CPDE_POCropDlg::onConstrain()
{
    if (!m_constrain->isChecked() || !m_marginsEnabled)
        return;
    readMarginsOfPreviewedPage();
    Rect media, boxes[4];
    int turns = 0;
    if (readPage(m_previewPage - 1, media, turns, boxes))
        giveTool(boxes[0]);
    showPage();
    refresh();
    enableMarginBoxes(true);
}

void CPDE_POCropDlg::onBoxChosen()
{
    // While all boxes are shown the drawing mode stays, and the choice affects just the margins
    // and the readout.
    if (!m_showAll->isChecked() && m_preview)
        m_preview->SetMode(selectedBox());
    showPage();
    refresh();
}

void CPDE_POCropDlg::onShowAll()
{
    // 4 lies outside the single box modes 0 to 3, so Paint draws all boxes.
    if (m_preview)
        m_preview->SetMode(m_showAll->isChecked() ? 4 : selectedBox());
    refresh();
}

void CPDE_POCropDlg::paintFrame()
{
    if (!m_preview)
        return;
    QPainter painter(m_frame);
    // Two by two pixels are enough, since Paint reads just the pixel at 1,1.
    QImage background(2, 2, QImage::Format_ARGB32);
    background.fill(palette().color(QPalette::Window));
    m_preview->Paint(painter, background, 0);
}

void CPDE_POCropDlg::accept()
{
    if (!POGuardActiveDocument(this))
        return;
    if (CPDE_POCropToolHandler* tool = cropTool())
        tool->SetCropGuidesVisible(0);
    // Reads the range directly, because timer 0 may still be waiting with the last edit.
    readPageList();
    if (m_pages.empty()) {
        if (m_edit->ValidatePageList(0))
            return;
    }
    if (m_edit->ValidatePageList(2))
        return;
    if (m_pages.empty())
        return;
    // The dialog's controls and margins are still needed after this call, since CropPages reads
    // them.
    done(IDOK);
    if (CPDE_POCropToolHandler* tool = cropTool())
        tool->ResetCropTool();
    CropPages(m_pages);
    if (IPDE_App* app = GetApp()) {
        if (QWidget* main = app->GetMainWindowHandle()) {
            main->raise();
            main->activateWindow();
        }
    }
}

// Crops the pages one after another with the dialog's current margins or white margin setting.
// Progress is optional and each use of it is guarded.
void CPDE_POCropDlg::CropPages(const PO_PageList& pages)
{
    IPDE_App* app = GetApp();
    qx::pdfcore::Document* core = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!core)
        return;
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    IReader_UIProgress* progress = ui ? ui->CreateProgress(nullptr, 1) : nullptr;
    const int total = int(pages.size());
    if (progress)
        progress->SetRange(0, total);
    const QStringList t = lines(app, kTextCropping);
    // Within this method the counter hides QDialog::done().
    int done = 0;
    for (int page : pages) {
        // Counts the current page as well, so the first of three pages shows 3 left.
        const int left = total - done;
        if (progress) {
            progress->SetText(QString::asprintf("%s %d  %s%d %s", qPrintable(t.value(0)), page + 1,
                qPrintable(t.value(1)), left, qPrintable(t.value(2))));
        }
        // A PDF error ends the work on this page alone; it still counts as done and the loop goes
        // on.
        try {
            Object dict = qx::pdfcore::pageDictionary(*core, page);
            const float u = userUnitOf(dict);
            Rect media;
            GetEffectivePageBox(media, dict, 4, *core, nullptr);
            // Boxes are stored in user space units: with a user unit of 2, an effective width of
            // 1224 is written as 612.
            media = scaled(media, 1 / u);
            if (m_white->isChecked()) {
                const Rect box = scaled(GetWhiteMarginBox(page), 1 / u);
                // White margin mode writes one rectangle to all four boxes, so none of them
                // reaches beyond the crop.
                for (const char* key : {"CropBox", "ArtBox", "TrimBox", "BleedBox"})
                    dict.set(key, rectArray(*core, box));
                m_document->SetPageBoxes(page, &media, &box);
            } else if (page < int(m_rects.size())) {
                // Computed anew for each page, since the entry may be empty or stem from earlier
                // margins. The copy below keeps the fitting and scaling out of m_rects.
                ComputePageBoxes(page, false);
                PageFxRects rects = m_rects[size_t(page)];
                // Has to come before the division by the user unit, because the minimum size is in
                // points.
                POFitBoxesToCrop(rects);
                for (Rect& r : rects.boxes) {
                    if (isSquarishLetter(r.width(), r.height()))
                        r.x1 = r.x0 + r.height();
                    r = scaled(r, 1 / u);
                }
                dict.set("ArtBox", rectArray(*core, rects.boxes[1]));
                dict.set("TrimBox", rectArray(*core, rects.boxes[2]));
                dict.set("BleedBox", rectArray(*core, rects.boxes[3]));
                // The crop box, entry 0, is handed over here together with the media box, while
                // the other three were set in the dictionary above.
                m_document->SetPageBoxes(page, &media, &rects.boxes[0]);
            }
        } catch (const qx::pdfcore::PdfError&) {}
        ++done;
        if (progress) {
            progress->SetPos(done);
            progress->PumpMessages();
            // Cancelling takes effect between pages; those already cropped stay cropped.
            if (progress->IsCancelled()) {
                POMessage(app, POString(app, kTextCancelled, kPODialogSection), MB_OK);
                break;
            }
        }
    }
    if (ui && progress)
        ui->DestroyProgress(progress);
    // Also reached after a cancel, as some pages may have changed by then.
    if (!pages.empty())
        m_document->SetModified();
}
