/*
 * Builds the four sizing panels of the Print dialog and carries values between their controls and
 * the shared record, Owner->Settings. Each constructor fills its controls from the record first
 * and connects signals last, so creating a panel writes nothing back. From then on the slots store
 * a new value and ask Owner to refresh the preview or apply the mode. Owner and its record may be
 * null: the panel then shows defaults and the slots leave the dialog alone. Setters that would set
 * off such a slot block the control's signals first, so their values are not taken for user input.
 */
#include "print/print_panels.h"

#include "host/registry_manager_globals.h"
#include "host/shell_routines.h"
#include "print/preview_slider.h"
#include "print/print_dialog.h"
#include "print/print_host.h"
#include "print/print_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int kNotify = 768;

// Texts of the string table.
constexpr unsigned kTextLeft = 19874;
constexpr unsigned kTextRight = 19875;
// The order and subset lists are filled by counting up from their first id, and the record stores
// the list index. The ids of a run must therefore stay consecutive: 19880 is order 0 and 19883 is
// order 3.
constexpr unsigned kTextBothSides = 19876;  // then "Front side only", "Back side only"
constexpr unsigned kTextCustomScale = 19879;
constexpr unsigned kTextHorizontal = 19880;  // then the other three orders

QRadioButton* radio(QWidget* panel, const char* text, int id)
{
    return qx::print::WithCtrlId(new QRadioButton(QString::fromLatin1(text), panel), id);
}

}  // namespace

// ---- CPDE_PrinterPanel ----------------------------------------------------------------------

CPDE_PrinterPanel::CPDE_PrinterPanel(std::uint32_t templateId, CPDE_PrinterDlg* owner)
    : CPDE_DialogEx(
          templateId, owner, qx::print::PrintApp(), nullptr, QByteArrayLiteral("QelPDF"), 1, 0, 1)
    , Owner(owner)
{
    // A child without a caption, in the Print dialog's tab order.
    setWindowFlags(Qt::Widget);
    // The panel itself takes no focus; the controls inside it still do.
    setFocusPolicy(Qt::NoFocus);
}

void CPDE_PrinterPanel::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter are handled here and accepted, so neither reaches the base handler nor
    // travels on to the Print dialog as a key press. Passed to a plain QDialog, Escape would close
    // just this panel, leaving a hole in the sizing area.
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        if (Owner)
            Owner->reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        CPDE_DialogEx::keyPressEvent(event);
    }
}

// The new box is a child of the panel, which deletes it; callers only place it and keep a plain
// pointer. The limits, step and decimal style are set before the first value is shown.
CPDE_PrinterPageRangeEdit* CPDE_PrinterPanel::realBox(
    double low, double high, double value, double step)
{
    auto* box = new CPDE_PrinterPageRangeEdit(this);
    box->RealMode = 1;
    box->RealMin = low;
    box->RealMax = high;
    box->NotifyMessage = kNotify;
    box->SetRealStep(step);
    box->SetLocalizeDecimal(Owner && Owner->Provider ? 1 : 0);
    box->ShowReal(value);
    return box;
}

// ---- CPDE_PrinterScaleDlg -------------------------------------------------------------------

CPDE_PrinterScaleDlg::CPDE_PrinterScaleDlg(CPDE_PrinterDlg* owner)
    : CPDE_PrinterPanel(kId, owner)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_choices = new QButtonGroup(this);
    // The second column is the PageScale value and doubles as the button's id in the group, so it
    // is what onChoice receives. It differs from the row: "Fit" is row 0 but value 1, and the
    // custom choice is row 3 but value 4.
    const struct {
        const char* text;
        int scale;
        int id;
    } choices[] = {{"Fit", 1, 1716}, {"Actual size", 0, 1717}, {"Shrink oversiezed pags", 2, 1718},
        {"Custom Scales:", 4, 1719}};
    for (int i = 0; i < 4; ++i) {
        QRadioButton* button = radio(this, choices[i].text, choices[i].id);
        m_choices->addButton(button, choices[i].scale);
        grid->addWidget(button, i, 0);
    }
    m_scale = qx::print::WithCtrlId(realBox(0.1, 800, 100, 0.1), 1720);
    m_scale->setAccessibleName(QStringLiteral("Custom Scales:"));
    grid->addWidget(m_scale, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 3, 2);
    m_paper = qx::print::WithCtrlId(
        new QCheckBox(QStringLiteral("Choose pager source by PDF page size"), this), 1722);
    grid->addWidget(m_paper, 4, 0, 1, 3);

    qx::print::PrintSettings* s = Owner ? Owner->Settings : nullptr;
    PaperSourceBox = s ? s->PaperSizeByPageActive() : 0;
    m_paper->setChecked(PaperSourceBox);
    // Without a record the panel opens as "Fit". The scale box and the paper check box exclude
    // each other: value 4 shows the first, any other value the second.
    const int pageScale = s ? s->PageScale : 1;
    ShowScaleBox(pageScale == 4);
    ShowPaperBox(pageScale != 4);
    SyncRadios(pageScale);

    // idClicked comes from clicks and not from setChecked, so SyncRadios can check a button
    // without running onChoice.
    connect(m_choices, &QButtonGroup::idClicked, this, &CPDE_PrinterScaleDlg::onChoice);
    connect(m_paper, &QCheckBox::toggled, this, [this](bool on) {
        PaperSourceBox = on;
        if (!Owner || !Owner->Settings)
            return;
        Owner->Settings->PaperSizeByPage = on;
        // DefaultPaper is kept as the opposite of the check box; both are updated before the
        // preview is redrawn.
        Owner->DefaultPaper = !on;
        Owner->RefreshPreview();
    });
    connect(m_scale, &QLineEdit::textChanged, this, [this] {
        if (!Owner || !Owner->Settings)
            return;
        // The box holds a percentage and the record a factor: 150 is stored as 1.5. Zero is
        // ignored, so a half-typed number such as "0" does not reach the layout, and an unchanged
        // factor causes no redraw. The percentage is also kept in Choices, apart from the
        // poster's, because both panels write the same LayoutScale.
        const double v = m_scale->GetTypedRealValue();
        if (v / 100 == 0 || v / 100 == Owner->Settings->LayoutScale)
            return;
        Owner->Settings->LayoutScale = v / 100;
        Owner->Choices.CustomScalePercent = v;
        Owner->RefreshPreview();
    });
}

// Runs for a click on a radio button. The panel's own boxes and the record are brought to the new
// value before Owner is told to switch, so Owner finds both up to date.
void CPDE_PrinterScaleDlg::onChoice(int pageScale)
{
    if (!Owner || !Owner->Settings)
        return;
    const bool custom = pageScale == 4;
    m_scale->setEnabled(custom);
    ShowScaleBox(custom);
    ShowPaperBox(!custom);
    Owner->Settings->SetPageScale(pageScale);
    Owner->SwitchSizingMode(pageScale, false);
}

void CPDE_PrinterScaleDlg::EnableAll(bool enabled)
{
    for (QAbstractButton* button : m_choices->buttons())
        button->setEnabled(enabled);
    m_scale->setEnabled(enabled);
    m_paper->setEnabled(enabled);
}

void CPDE_PrinterScaleDlg::ShowScaleBox(bool shown)
{
    m_scale->setVisible(shown);
}

void CPDE_PrinterScaleDlg::SetScaleValue(double percent)
{
    // Without the blocker, textChanged would treat the dialog's value as typed, store it in the
    // record and redraw the preview.
    const QSignalBlocker quiet(m_scale);
    m_scale->ShowReal(percent);
}

void CPDE_PrinterScaleDlg::SetScaleText(const QString& text)
{
    const QSignalBlocker quiet(m_scale);
    m_scale->setText(text);
}

void CPDE_PrinterScaleDlg::ShowPaperBox(bool shown)
{
    m_paper->setVisible(shown);
}

QString CPDE_PrinterScaleDlg::ScaleText() const
{
    return m_scale->text();
}

void CPDE_PrinterScaleDlg::FocusScale()
{
    m_scale->setFocus();
    // Selecting the text lets the next key typed replace the old number.
    m_scale->selectAll();
}

void CPDE_PrinterScaleDlg::SyncRadios(int pageScale)
{
    // button() returns null for a value that no radio has, such as 3, and the current choice then
    // stays.
    if (QAbstractButton* button = m_choices->button(pageScale))
        button->setChecked(true);
}

// ---- CPDE_PrinterTileLargeDlg ---------------------------------------------------------------

CPDE_PrinterTileLargeDlg::CPDE_PrinterTileLargeDlg(CPDE_PrinterDlg* owner)
    : CPDE_PrinterPanel(kId, owner)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Tile Scale:"), this), 1725), 0, 0);
    m_scale = qx::print::WithCtrlId(realBox(0.1, 800, 100, 0.1), 1726);
    m_scale->setAccessibleName(QStringLiteral("Tile Scale:"));
    grid->addWidget(m_scale, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 0, 2);
    grid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Overlap:"), this), 1728), 1, 0);
    // The overlap in the user's unit: 0 to 2 inches, 0.005 inch at first.
    const int unit = std::clamp(GetUnitType(), 0, 4);
    const bool comma = Owner && Owner->Provider;
    auto inUnit = [&](double inches) {
        QString text = QString::asprintf("%.3f", double(ConvertUnit(float(inches), 1, unit)));
        if (comma)
            FixDecimalSeparator(&text, 0);
        QString back = text;
        FixDecimalSeparator(&back, 1);
        return back.toDouble();
    };
    m_overlap = qx::print::WithCtrlId(new CPDE_PrinterPageRangeEdit(this), 1729);
    m_overlap->RealMode = 1;
    m_overlap->Unit = unit;
    m_overlap->RealMin = inUnit(0);
    m_overlap->RealMax = inUnit(2);
    m_overlap->NotifyMessage = kNotify;
    m_overlap->SetLocalizeDecimal(comma ? 1 : 0);
    m_overlap->SetRealStepForUnit(0.001);
    m_overlap->setAccessibleName(QStringLiteral("Overlap:"));
    qx::print::PrintSettings* s = Owner ? Owner->Settings : nullptr;
    // The record's overlap is shown when there is one; the 0.005 inch applies only without a
    // record.
    m_overlap->ShowRealWithUnit(s ? s->PosterOverlap : inUnit(0.005));
    grid->addWidget(m_overlap, 1, 1);
    QString unitName;
    GetMeasureUnitName(unitName, unit);
    // Kept as a member because OnInitDialog needs the text again after the base call. A unit
    // without a name is labelled "in" as well.
    m_unitText = unit == 1 || unitName.isEmpty() ? QStringLiteral("in") : unitName;
    m_unit = qx::print::WithCtrlId(new QLabel(m_unitText, this), 1730);
    grid->addWidget(m_unit, 1, 2);
    m_cutMarks = qx::print::WithCtrlId(new QCheckBox(QStringLiteral("Cut marks"), this), 1731);
    m_labels = qx::print::WithCtrlId(new QCheckBox(QStringLiteral("Labels"), this), 1732);
    grid->addWidget(m_cutMarks, 2, 0);
    grid->addWidget(m_labels, 2, 1);
    m_largeOnly =
        qx::print::WithCtrlId(new QCheckBox(QStringLiteral("Tile only large pages"), this), 1733);
    grid->addWidget(m_largeOnly, 3, 0, 1, 3);
    if (s) {
        CutMarksBox = s->CutMarks;
        LabelsBox = s->TileLabels;
        m_cutMarks->setChecked(CutMarksBox);
        m_labels->setChecked(LabelsBox);
        // Owner needs no test here, since s is non-null only when Owner is.
        SetScaleValue(Owner->Choices.PosterScalePercent);
    }

    // Connects one check box to its panel variable and its record field. The inner lambda outlives
    // this call; that works because variable refers to a member of the panel and field is copied.
    // The panel variable follows the box even without a record.
    auto checkBox = [this](QCheckBox* box, int& variable, int qx::print::PrintSettings::*field) {
        connect(box, &QCheckBox::toggled, this, [this, &variable, field](bool on) {
            variable = on;
            if (!Owner || !Owner->Settings)
                return;
            Owner->Settings->*field = on;
            Owner->RefreshPreview();
        });
    };
    checkBox(m_cutMarks, CutMarksBox, &qx::print::PrintSettings::CutMarks);
    checkBox(m_labels, LabelsBox, &qx::print::PrintSettings::TileLabels);
    connect(m_overlap, &QLineEdit::textChanged, this, [this] {
        if (!Owner || !Owner->Settings)
            return;
        const double x = m_overlap->GetTypedRealValue();
        // Unlike the scale, an overlap of 0 is valid and is stored; only negative and unchanged
        // values are passed over.
        if (x >= 0 && x != Owner->Settings->PosterOverlap) {
            Owner->Settings->PosterOverlap = x;
            Owner->RefreshPreview();
        }
    });
    connect(m_scale, &QLineEdit::textChanged, this, [this] {
        if (!Owner || !Owner->Settings)
            return;
        // Same rule as in the Size panel: 200 typed becomes a LayoutScale of 2. The percentage
        // goes to PosterScalePercent, from which the constructor fills this box again.
        const double v = m_scale->GetTypedRealValue();
        if (v / 100 == 0 || v / 100 == Owner->Settings->LayoutScale)
            return;
        Owner->Settings->LayoutScale = v / 100;
        Owner->Choices.PosterScalePercent = v;
        Owner->RefreshPreview();
    });
}

void CPDE_PrinterTileLargeDlg::EnableAll(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(m_scale), static_cast<QWidget*>(m_overlap),
             static_cast<QWidget*>(m_labels), static_cast<QWidget*>(m_cutMarks)})
        w->setEnabled(enabled);
}

void CPDE_PrinterTileLargeDlg::SetScaleValue(double percent)
{
    const QSignalBlocker quiet(m_scale);
    m_scale->ShowReal(percent);
}

BOOL CPDE_PrinterTileLargeDlg::OnInitDialog()
{
    CPDE_PrinterPanel::OnInitDialog();
    m_unit->setText(m_unitText);
    return 1;
}

QString CPDE_PrinterTileLargeDlg::ScaleText() const
{
    return m_scale->text();
}

QString CPDE_PrinterTileLargeDlg::OverlapText() const
{
    return m_overlap->text();
}

void CPDE_PrinterTileLargeDlg::FocusScale()
{
    m_scale->setFocus();
    m_scale->selectAll();
}

// ---- CPDE_PrinterMultipleDlg ----------------------------------------------------------------

CPDE_PrinterMultipleDlg::CPDE_PrinterMultipleDlg(CPDE_PrinterDlg* owner)
    : CPDE_PrinterPanel(kId, owner)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Pages per sheet:"), this), 1737), 0, 0);
    m_perSheet = qx::print::WithCtrlId(new QComboBox(this), 1738);
    // The record stores the position in this list, not the page count: 0 means 2 pages, 4 means 16
    // and 5 the custom grid. Code that tests for 5 relies on this order.
    m_perSheet->addItems({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"),
        QStringLiteral("9"), QStringLiteral("16"), qx::print::PrintText(kTextCustomScale)});
    m_perSheet->setAccessibleName(QStringLiteral("Pages per sheet:"));
    grid->addWidget(m_perSheet, 0, 1, 1, 3);
    auto countBox = [this](int value) {
        auto* box = new CPDE_PrinterPageRangeEdit(this);
        box->IntMin = 1;
        box->IntMax = 99;
        box->NotifyMessage = kNotify;
        box->ShowInt(value);
        return box;
    };
    qx::print::PrintSettings* s = Owner ? Owner->Settings : nullptr;
    m_across = qx::print::WithCtrlId(countBox(s ? s->HorzFacingCount : 2), 1739);
    m_across->setAccessibleName(QStringLiteral("Pages across"));
    m_down = qx::print::WithCtrlId(countBox(s ? s->VertFacingCount : 1), 1741);
    m_down->setAccessibleName(QStringLiteral("Pages down"));
    grid->addWidget(m_across, 1, 1);
    grid->addWidget(qx::print::WithCtrlId(new QLabel(QStringLiteral("by"), this), 1740), 1, 2);
    grid->addWidget(m_down, 1, 3);
    grid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Pages order:"), this), 1742), 2, 0);
    m_order = qx::print::WithCtrlId(new QComboBox(this), 1743);
    for (unsigned id = kTextHorizontal; id < kTextHorizontal + 4; ++id)
        m_order->addItem(qx::print::PrintText(id));
    m_order->setAccessibleName(QStringLiteral("Pages order:"));
    grid->addWidget(m_order, 2, 1, 1, 3);
    m_border =
        qx::print::WithCtrlId(new QCheckBox(QStringLiteral("Print page border"), this), 1744);
    grid->addWidget(m_border, 3, 0, 1, 4);
    if (s) {
        m_perSheet->setCurrentIndex(std::clamp(s->PagesPerSheetMode, 0, 5));
        m_order->setCurrentIndex(std::clamp(s->PageOrder, 0, 3));
        m_borderValue = s->PrintBorder;
        m_border->setChecked(m_borderValue);
        // The counts can be typed only for the custom choice; for the others GridForChoice works
        // them out.
        EnableCounts(s->PagesPerSheetMode == 5);
    }
    m_margin = 0.2;
    CPDE_PrinterDlg::WidenDropDown(m_perSheet);
    CPDE_PrinterDlg::WidenDropDown(m_order);

    connect(m_perSheet, &QComboBox::currentIndexChanged, this, [this] { RecomputeGrid(); });
    // Counts typed for the custom choice go into the record.
    for (CPDE_PrinterPageRangeEdit* box : {m_across, m_down})
        connect(box, &QLineEdit::textChanged, this, [this] {
            // Outside the custom choice the counts belong to RecomputeGrid, so typed text is not
            // stored. Either box writes both counts, which keeps the pair in the record equal to
            // what is shown.
            if (!Owner || !Owner->Settings || Owner->Settings->PagesPerSheetMode != 5)
                return;
            Owner->Settings->HorzFacingCount = AcrossValue();
            Owner->Settings->VertFacingCount = DownValue();
            Owner->RefreshPreview();
        });
    connect(m_order, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Owner || !Owner->Settings)
            return;
        // An index outside the list, such as -1 for no selection, counts as the first order.
        const int choice = index >= 1 && index <= 3 ? index : 0;
        Owner->Choices.PageOrderChoice = choice;
        Owner->Settings->PageOrder = choice;
        Owner->RefreshPreview();
    });
    connect(m_border, &QCheckBox::toggled, this, [this](bool on) {
        m_borderValue = on;
        if (!Owner || !Owner->Settings)
            return;
        Owner->Settings->PrintBorder = on;
        Owner->RefreshPreview();
    });
}

// Runs whenever the pages-per-sheet index changes, by the user or by code, because
// currentIndexChanged is sent for both.
void CPDE_PrinterMultipleDlg::RecomputeGrid()
{
    if (!Owner || !Owner->Settings)
        return;
    qx::print::PrintSettings& s = *Owner->Settings;
    const int index = m_perSheet->currentIndex();
    const int choice = index >= 1 && index <= 5 ? index : 0;
    s.PagesPerSheetMode = choice;
    Owner->AdjustTwoUpOrientation(choice);
    // Read after AdjustTwoUpOrientation, so anything that call changes in them is seen. They also
    // go into GridForChoice as starting values, so a count it leaves alone keeps its present
    // value.
    int across = s.HorzFacingCount;
    int down = s.VertFacingCount;
    s.GridForChoice(s.Arrange, choice, across, down);
    SetCounts(across, down);
    s.HorzFacingCount = across;
    s.VertFacingCount = down;
    // A new grid changes how many sheets there are, so the old preview position may no longer
    // exist; the preview starts again at the first sheet.
    s.PreviewFirstEntry = 0;
    s.PreviewSheet = 0;
    Owner->UpdateSizingControls();
    Owner->RefreshPreview();
}

void CPDE_PrinterMultipleDlg::EnableAll(bool enabled)
{
    // The casts give the braced list a single element type; the loop could not deduce one from
    // mixed widget pointers.
    for (QWidget* w : {static_cast<QWidget*>(m_border), static_cast<QWidget*>(m_perSheet),
             static_cast<QWidget*>(m_order), static_cast<QWidget*>(m_across),
             static_cast<QWidget*>(m_down)})
        w->setEnabled(enabled);
}

int CPDE_PrinterMultipleDlg::AcrossValue() const
{
    // toInt gives 0 for empty or unreadable text, so a cleared box counts as 1; 250 would count as
    // 99. The grid therefore never gets a zero count from here.
    return std::clamp(m_across->text().toInt(), 1, 99);
}

int CPDE_PrinterMultipleDlg::DownValue() const
{
    return std::clamp(m_down->text().toInt(), 1, 99);
}

void CPDE_PrinterMultipleDlg::SelectOrder(int index)
{
    // Only the list changes; the order in the record is left to the caller.
    const QSignalBlocker quiet(m_order);
    m_order->setCurrentIndex(index);
}

void CPDE_PrinterMultipleDlg::CheckBorder(bool on)
{
    const QSignalBlocker quiet(m_border);
    m_border->setChecked(on);
    // Set by hand because the blocked toggled signal would otherwise have done it. The record is
    // not touched.
    m_borderValue = on;
}

void CPDE_PrinterMultipleDlg::EnableCounts(bool enabled)
{
    m_across->setEnabled(enabled);
    m_down->setEnabled(enabled);
}

void CPDE_PrinterMultipleDlg::SetCounts(int across, int down)
{
    // Both boxes are blocked before either changes. In the custom choice, going from 2 by 1 to 3
    // by 3 would otherwise store 3 by 1 between the two calls and redraw the preview for it.
    const QSignalBlocker a(m_across), b(m_down);
    m_across->ShowInt(across);
    m_down->ShowInt(down);
}

// ---- CPDE_PrinterBookletDlg -----------------------------------------------------------------

CPDE_PrinterBookletDlg::CPDE_PrinterBookletDlg(CPDE_PrinterDlg* owner)
    : CPDE_PrinterPanel(kId, owner)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(
        qx::print::WithCtrlId(new QLabel(QStringLiteral("Booklet subset:"), this), 2764), 0, 0);
    m_subset = qx::print::WithCtrlId(new QComboBox(this), 2765);
    for (unsigned id = kTextBothSides; id < kTextBothSides + 3; ++id)
        m_subset->addItem(qx::print::PrintText(id));
    m_subset->setAccessibleName(QStringLiteral("Booklet subset:"));
    grid->addWidget(m_subset, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Binding:"), this), 1, 0);
    m_binding = qx::print::WithCtrlId(new QComboBox(this), 2767);
    m_binding->addItems({qx::print::PrintText(kTextLeft), qx::print::PrintText(kTextRight)});
    m_binding->setAccessibleName(QStringLiteral("Binding:"));
    grid->addWidget(m_binding, 1, 1);
    m_margin = 0.2;
    CPDE_PrinterDlg::WidenDropDown(m_subset);
    CPDE_PrinterDlg::WidenDropDown(m_binding);
    // The lists show the record's choices (they would otherwise say "Both sides" and "Left"
    // whatever the record holds).
    if (qx::print::PrintSettings* s = Owner ? Owner->Settings : nullptr) {
        m_subset->setCurrentIndex(std::clamp(s->BookletSubset, 0, 2));
        // The list and the record count in opposite directions: Left is index 0 but binding 1,
        // Right is index 1 but binding 0. The slot below reverses this, so the two must change
        // together.
        m_binding->setCurrentIndex(s->BookletBinding == 0 ? 1 : 0);
    }

    connect(m_binding, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Owner || !Owner->Settings)
            return;
        qx::print::PrintSettings& s = *Owner->Settings;
        if (index == 0)
            s.BookletBinding = 1;
        else if (index == 1)
            s.BookletBinding = 0;
        // The other binding changes which pages share a sheet, so the preview goes back to the
        // start before the mode is applied again.
        s.PreviewFirstEntry = 0;
        s.PreviewSheet = 0;
        Owner->ApplySizingMode();
    });
    connect(m_subset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Owner || !Owner->Settings)
            return;
        // An index of -1 leaves the stored subset as it is, though the mode is still applied. The
        // preview position is kept here, unlike for the binding.
        if (index >= 0 && index <= 2)
            Owner->Settings->BookletSubset = index;
        Owner->ApplySizingMode();
    });
}

void CPDE_PrinterBookletDlg::EnableAll(bool enabled)
{
    m_subset->setEnabled(enabled);
    m_binding->setEnabled(enabled);
}
