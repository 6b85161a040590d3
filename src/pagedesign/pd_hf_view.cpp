/*
 * Paints margin guides and header/footer text over a preview page, and lets the user choose values
 * in two modal-style dialogs. The overlay keeps only a pointer to the settings and reads them
 * again at each paint, so an edit shows at the next repaint; the settings must outlive it. The
 * dialogs never touch those settings: a caller passes values in through setters, OnInitDialog
 * loads them into the controls, and the getters give the result after accept. Both dialogs and the
 * overlay reach the application through the module pointer, and null is tolerated there.
 */
#include "pagedesign/pd_hf_view.h"

#include "document/core_annot.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pagedesign/pd_dialogs.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_hf_settings.h"
#include "pagedesign/pd_preview_page.h"
#include "pdfcore/page.h"
#include "platform/render_device.h"
#include "richtext/edit.h"
#include "richtext/edit_draw.h"
#include "widgets/font_map.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

namespace {

constexpr char kSection[] = "QelPDF";
constexpr int kTextPageStyles = 4553;
constexpr int kTextDateFormats = 4557;

// Numbers the widget and hands it back, so that it can be created, numbered and stored in a single
// initializer expression.
template <class W> W* withId(W* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

IPDE_App* appOf(CPDE_PageDesignModule* module)
{
    return module ? module->GetApp() : nullptr;
}

// With no module or no application the dialog keeps the English texts set in its constructor.
void localize(CPDE_PageDesignModule* module, QWidget* dialog, int id)
{
    if (IPDE_App* app = appOf(module))
        app->LocalizeDialog(nullptr, QByteArray(kSection), dialog, id);
}

// Swaps the red and blue bytes and forces full opacity, since the stored colour has red in the low
// byte. For example 0x000000FF (pure red) becomes 0xFFFF0000.
std::uint32_t argbOf(std::uint32_t bgr)
{
    return 0xFF000000u | ((bgr & 0xff) << 16) | (bgr & 0xff00) | ((bgr >> 16) & 0xff);
}

// OK (1) and Cancel (2), right-aligned.
QHBoxLayout* okCancelRow(QDialog* dialog)
{
    auto* ok = withId(new QPushButton(QStringLiteral("OK"), dialog), 1);
    ok->setDefault(true);
    auto* cancel = withId(new QPushButton(QStringLiteral("Cancel"), dialog), 2);
    // accept is virtual, so the click runs the dialog's own override, which stores the control
    // values before closing.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// ---- overlay ----

CPDE_PDHeaderFooterView::CPDE_PDHeaderFooterView(
    _tagPDE_PD_HAFSETTINGS* settings, CPDE_PageDesignModule* module)
    : hfSettings(settings)
    , context(module)
{}

// The four margins are given as the reader sees the turned page, while the result is in unrotated
// page space, so each margin must first be moved to the edge it falls on. Example: box 0, 0, 600,
// 800 with one quarter turn and margins top 72, left 10, bottom 36, right 20 gives l=72, b=10,
// r=36, t=20, hence the rectangle 72, 10, 564, 780.
Rect CPDE_PDHeaderFooterView::MarginRect(
    const Rect& box, int q, float top, float left, float bottom, float right)
{
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // remainder: -1 becomes 3 and 5 becomes 1.
    q = ((q % 4) + 4) % 4;
    // The margins on the unrotated left, right, top and bottom edges.
    float l = left, r = right, t = top, b = bottom;
    switch (q) {
    case 1:
        l = top, r = bottom, t = right, b = left;
        break;
    case 2:
        l = right, r = left, t = bottom, b = top;
        break;
    case 3:
        l = bottom, r = top, t = left, b = right;
        break;
    default:
        break;
    }
    // Page y grows upward, so the bottom margin raises y0 and the top margin lowers y1. Nothing is
    // clamped: margins larger than the box give crossed edges.
    return {box.x0 + l, box.y0 + b, box.x1 - r, box.y1 - t};
}

// Works in two stages: the guides need only the page geometry, the text also needs a font map.
// Missing input ends the paint quietly at the stage that needs it.
void CPDE_PDHeaderFooterView::PostDraw(QWidget* previewWidget, QPainter* device)
{
    auto* preview = qobject_cast<CPDE_PD_DynamicPreview*>(previewWidget);
    if (!preview || !device || !hfSettings)
        return;
    // A page outside the chosen range gets neither guides nor text, as it would receive no header
    // or footer.
    const int pageIndex = preview->GetPageIndex();
    if (!hfSettings->PageRangeContains(pageIndex))
        return;
    CPDE_PDPreviewPage* page = preview->GetPreviewPage();
    const CPE_CorePage* core = page ? page->GetCorePage() : nullptr;
    if (!core)
        return;
    const qx::pdfcore::Object dict = core->dictionary();
    const Matrix toPreview = page->GetPageMatrix(true);
    Rect box;
    int quarterTurns = 0;
    // Reading the page dictionary can throw; an exception must not escape into the paint code, so
    // the overlay is left out for this page.
    try {
        box = qx::pdfcore::pageBoxOf(dict, qx::pdfcore::PageBox::Crop);
        quarterTurns = qx::pdfcore::pageRotationOf(dict) / 90;
    } catch (...) {
        return;
    }
    // MarginRect insets from x0 and y0 upward, so the corners must be in order. With x0=600 and
    // x1=0, a margin of 72 would push the edges out to 672 and -72 instead of inward.
    if (box.x0 > box.x1)
        std::swap(box.x0, box.x1);
    if (box.y0 > box.y1)
        std::swap(box.y0, box.y1);

    // Margin guides across the whole page.
    const Rect margins = MarginRect(box, quarterTurns, hfSettings->topMargin,
        hfSettings->leftMargin, hfSettings->bottomMargin, hfSettings->rightMargin);
    const Rect shownPage = toPreview.map(box);
    const Rect shownMargins = toPreview.map(margins);
    // The mapping to the preview may flip or turn the page, so the ends of the guide lines are
    // taken by minimum and maximum, not by corner.
    const float px0 = std::min(shownPage.x0, shownPage.x1),
                px1 = std::max(shownPage.x0, shownPage.x1);
    const float py0 = std::min(shownPage.y0, shownPage.y1),
                py1 = std::max(shownPage.y0, shownPage.y1);
    device->save();
    QPen pen(QColor(0, 0, 255), 1, Qt::DotLine);
    // A cosmetic pen stays one pixel wide whatever scale the painter has.
    pen.setCosmetic(true);
    device->setPen(pen);
    for (float y : {shownMargins.y0, shownMargins.y1})
        device->drawLine(QPointF(px0, y), QPointF(px1, y));
    for (float x : {shownMargins.x0, shownMargins.x1})
        device->drawLine(QPointF(x, py0), QPointF(x, py1));
    device->restore();

    // The boxes, laid out as the page content would show them.
    IPDE_App* app = appOf(context);
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    IFX_Edit_FontMap* fontMap =
        active && active->GetPDFDocument() ? app->GetFontMap(active->GetPDFDocument()) : nullptr;
    // The guides are already drawn here, so without an open document or font map they still
    // appear, just without text.
    if (!fontMap)
        return;
    qx::platform::RenderDevice render(device);
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
        const QString& text = hfSettings->GetBoxText(i);
        if (text.isEmpty())
            continue;
        const QString expanded =
            hfSettings->ExpandMacros(text, pageIndex, preview->GetPageCount(), true);
        IFX_Edit* edit =
            CPDE_PDHeaderFooterElement::CreateBoxEdit(fontMap, *hfSettings, expanded, false);
        if (!edit)
            continue;
        // The measured text extent is needed to place the box. The matrix then joins two steps,
        // from text to page and from page to preview, so the text follows the preview's zoom and
        // rotation.
        const Rect textBox = edit->GetContentRect();
        const Matrix matrix = Matrix::concat(
            CPDE_PDHeaderFooterElement::GetBoxMatrix(*hfSettings, textBox, dict, i), toPreview);
        const std::uint32_t color = argbOf(hfSettings->color);
        DrawEditContent(&render, &matrix, edit, color, 0, Rect {}, {0, 0}, nullptr);
        // The underline is a second pass with the same matrix and colour, which keeps it aligned
        // with the text.
        if (hfSettings->underline)
            DrawEditWordRects(&render, &matrix, edit, color, Rect {}, {0, 0}, nullptr);
        // Each edit belongs to this loop and is released before the next box; an early exit added
        // above must release it too.
        IFX_Edit::DeleteEdit(edit);
    }
}

// ---- appearance options ----

CPDE_HF_AppOptDlg::CPDE_HF_AppOptDlg(CPDE_PageDesignModule* module, QWidget* parent)
    : CPDE_DialogEx(2513, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , context(module)
    , m_shrink(withId(new QCheckBox(QStringLiteral("&Shrink document to avoid overwriting the "
                                                   "document's text and graphics"),
                          this),
          2516))
    , m_fixedPrint(withId(new QCheckBox(QStringLiteral("&Keep position and size of header/footer "
                                                       "text constant when printing on different "
                                                       "page sizes"),
                              this),
          2517))
{
    setWindowTitle(QStringLiteral("Appearance Options"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_shrink);
    layout->addWidget(m_fixedPrint);
    layout->addLayout(okCancelRow(this));
}

// Updates the fields and the check boxes together, so it works both before and after OnInitDialog.
void CPDE_HF_AppOptDlg::SetOptions(int shrinkValue, int fixedPrintValue)
{
    shrink = shrinkValue;
    fixedPrint = fixedPrintValue;
    m_shrink->setChecked(shrink != 0);
    m_fixedPrint->setChecked(fixedPrint != 0);
}

BOOL CPDE_HF_AppOptDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    localize(context, this, 2513);
    m_shrink->setChecked(shrink != 0);
    m_fixedPrint->setChecked(fixedPrint != 0);
    return 1;
}

// The fields change only here, so Cancel leaves the getters with the values passed in earlier.
void CPDE_HF_AppOptDlg::accept()
{
    shrink = m_shrink->isChecked() ? 1 : 0;
    fixedPrint = m_fixedPrint->isChecked() ? 1 : 0;
    CPDE_DialogEx::accept();
}

// ---- page number and date format ----

CPDE_HF_PageNumDataFormatDlg::CPDE_HF_PageNumDataFormatDlg(
    CPDE_PageDesignModule* module, int offerBatesStyle, QWidget* parent)
    : CPDE_DialogEx(2620, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_pageList(withId(new QComboBox(this), 2624))
    , m_dateList(withId(new QComboBox(this), 2622))
    , context(module)
    , offerBates(offerBatesStyle)
    , m_start(withId(new QLineEdit(this), 2626))
    , m_spin(withId(new CPDE_PDSpinButtons(this), 2627))
{
    setWindowTitle(QStringLiteral("Page Number and Date Format"));
    // The validator limits typing only; onStartChanged is what turns zero and negative entries
    // into 1.
    m_start->setValidator(new QIntValidator(-999999, 999999, m_start));
    auto* dateLabel = withId(new QLabel(QStringLiteral("&Date Format:"), this), 2621);
    dateLabel->setBuddy(m_dateList);
    auto* pageLabel = withId(new QLabel(QStringLiteral("&Page Number Format:"), this), 2623);
    pageLabel->setBuddy(m_pageList);
    auto* startLabel = withId(new QLabel(QStringLiteral("S&tart Page Number:"), this), 2625);
    startLabel->setBuddy(m_start);
    auto* grid = new QGridLayout;
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_dateList, 0, 1, 1, 2);
    grid->addWidget(pageLabel, 1, 0);
    grid->addWidget(m_pageList, 1, 1, 1, 2);
    grid->addWidget(startLabel, 2, 0);
    grid->addWidget(m_start, 2, 1);
    grid->addWidget(m_spin, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancelRow(this));
    connect(m_start, &QLineEdit::textChanged, this, [this] { onStartChanged(); });
    // Up makes the number larger: the notification's delta is the negative step.
    connect(m_spin, &CPDE_PDSpinButtons::stepped, this, [this](int d) { OnSpin(-d); });
}

BOOL CPDE_HF_PageNumDataFormatDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    localize(context, this, 2620);
    // The flag keeps onStartChanged from reacting, so a start number of 0 is displayed as it is
    // and not replaced by 1.
    m_selfChange = true;
    m_start->setText(QString::number(startNumber));
    m_selfChange = false;
    const CPDE_PDStringLoader strings(context);

    // accept uses the row number as an index into the date format table, so the rows must keep the
    // table's order.
    m_dateList->clear();
    const QStringList dates = strings.LoadText(kTextDateFormats).split(u'\n');
    for (const QString& line : dates)
        if (!line.isEmpty())
            m_dateList->addItem(line);
    QString dateName;
    if (qx::pagedesign::GetDateFormatName(dateStyle, dateName) && !dateName.isEmpty())
        for (int i = 0; i < m_dateList->count(); ++i)
            if (m_dateList->itemText(i).startsWith(dateName)) {
                m_dateList->setCurrentIndex(i);
                break;
            }
    // Qt selects the first row by itself when an empty list is filled. Without this reset an
    // unknown or unset date style would look like a deliberate choice of that row.
    if (dateName.isEmpty() || m_dateList->currentText().isEmpty() ||
        !m_dateList->currentText().startsWith(dateName))
        m_dateList->setCurrentIndex(-1);

    m_pageList->clear();
    // The sixth style is offered only when the caller asks for it; otherwise the list stops after
    // five.
    const int most = offerBates ? 6 : 5;
    const QStringList styles = strings.LoadText(kTextPageStyles).split(u'\n');
    for (const QString& line : styles) {
        if (m_pageList->count() >= most || line.isEmpty())
            break;
        // The name is stored under the number its row is about to get, which lets accept find it
        // again by row.
        qx::pagedesign::SetPageStyleName(m_pageList->count(), line);
        m_pageList->addItem(line);
    }
    // Clears Qt's automatic selection, so a style of -1 shows as no choice.
    m_pageList->setCurrentIndex(-1);
    if (pageStyle >= 0) {
        QString styleName;
        qx::pagedesign::GetPageStyleName(pageStyle, styleName);
        for (int i = 0; i < m_pageList->count(); ++i)
            if (m_pageList->itemText(i).startsWith(styleName)) {
                m_pageList->setCurrentIndex(i);
                break;
            }
    }
    return 1;
}

// Runs at every edit, so startNumber is current before OK is pressed and accept need not read the
// field. It also changes when the user later cancels, unlike the two styles.
void CPDE_HF_PageNumDataFormatDlg::onStartChanged()
{
    if (m_selfChange)
        return;
    int value = m_start->text().toInt();
    // Empty text or a lone minus sign converts to 0, so clearing the field puts 1 back at once.
    if (value <= 0) {
        value = 1;
        m_selfChange = true;
        m_start->setText(QString::number(value));
        m_selfChange = false;
    }
    startNumber = value;
}

// A positive delta lowers the number: 5 with delta -1 becomes 6. From 1 with delta 1 the text
// becomes 0, and the resulting textChanged signal makes onStartChanged replace it with 1.
void CPDE_HF_PageNumDataFormatDlg::OnSpin(int delta)
{
    const int value = std::max(0, m_start->text().toInt() - delta);
    startNumber = value;
    m_start->setText(QString::number(value));
}

// Both lists need a selection; otherwise OK does nothing and the dialog stays open.
void CPDE_HF_PageNumDataFormatDlg::accept()
{
    const int page = m_pageList->currentIndex();
    const int date = m_dateList->currentIndex();
    if (page < 0 || date < 0)
        return;
    // A row is turned into a name and the name into a style index, so the stored value is whatever
    // the lookup returns for that name, not the bare row number.
    QString styleName;
    qx::pagedesign::GetPageStyleName(page, styleName);
    pageStyle = qx::pagedesign::FindPageStyle(styleName);
    QString dateName;
    qx::pagedesign::GetDateFormatName(date, dateName);
    dateStyle = qx::pagedesign::FindDateFormat(dateName);
    CPDE_DialogEx::accept();
}
