/*
 * Lets the user pick the size of a blank page, either from a list of named sizes or as typed width
 * and height. The size is held in points in m_width and m_height whatever unit is shown; the edits
 * hold it converted to m_unit. The constructor builds the controls, OnInitDialog() fills them, the
 * change handlers keep mode, size and unit in step, and OnOK() checks a typed size before storing
 * it.
 */
#include "shell/blank_page_dlg.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Three lines for each size: name, width and height in hundredths of a point, so Letter's 61200 x
// 79200 is 612 x 792 points. The groups have no separator, so a missing line would shift all that
// follow.
constexpr char kDefaultSizes[] =
    "Letter\n61200\n79200\nHalfletter\n39600\n61200\nLegal\n61200\n100800\nNote\n61200\n79200\n"
    "Executive\n52200\n75600\nPostcard\n28346\n41953\nLedger\n122400\n79200\nTabloid\n79200\n"
    "122400\nStatement\n39600\n61200\nScreen\n46800\n37300";

// Splits a language text into its entries. A carriage return at the end of a line is removed and
// empty lines are dropped, so a final line break adds no blank entry.
QStringList lines(const QString& text)
{
    QStringList out;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

// Returns the widget with its own type, so a control can be created, numbered and stored in one
// expression of the initializer list.
template <class W> W* withId(W* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

}  // namespace

// The unit is the index in the unit list, so the cases must keep the order of text 19765: points,
// inches, centimeters, picas. Two inches are 2 * 72 = 144 points. Other values count as points.
float CPE_BlankPageSettingDlg::PointsPerUnit(int unit)
{
    switch (unit) {
    case 1:
        return 72;
    case 2:
        return 28.3464567f;
    case 3:
        return 12;
    default:
        return 1;
    }
}

std::vector<CPE_BlankPageSettingDlg::FixedPageSize> CPE_BlankPageSettingDlg::ParseFixedSizes(
    const QString& text)
{
    std::vector<FixedPageSize> sizes;
    const QStringList all = lines(text);
    // Stops at the last complete group: seven lines give two sizes and the seventh is ignored. A
    // number that cannot be read becomes 0.
    for (int i = 0; i + 2 < all.size(); i += 3)
        sizes.push_back({all.at(i), all.at(i + 1).toInt(), all.at(i + 2).toInt()});
    return sizes;
}

CPE_BlankPageSettingDlg::CPE_BlankPageSettingDlg(QWidget* parent)
    : CPDE_Dialog(6679, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_fixed(withId(new QRadioButton(QStringLiteral("Fixed size:"), this), 2806))
    , m_custom(withId(new QRadioButton(QStringLiteral("Custom:"), this), 2807))
    , m_sizeList(withId(new QComboBox(this), 2808))
    , m_directionList(withId(new QComboBox(this), 2809))
    , m_unitList(withId(new QComboBox(this), 2810))
    , m_widthEdit(withId(new QLineEdit(this), 20249))
    , m_heightEdit(withId(new QLineEdit(this), 20250))
{
    setWindowTitle(QStringLiteral("Blank Page Settings"));
    auto* group = withId(new QGroupBox(QStringLiteral("Blank Page Size"), this), 2888);
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_fixed, 0, 0, 1, 2);
    grid->addWidget(withId(new QLabel(QStringLiteral("Page Size:"), group), 2889), 1, 0);
    grid->addWidget(m_sizeList, 1, 1);
    grid->addWidget(withId(new QLabel(QStringLiteral("Direct:"), group), 2890), 2, 0);
    grid->addWidget(m_directionList, 2, 1);
    grid->addWidget(m_custom, 0, 2, 1, 2);
    grid->addWidget(withId(new QLabel(QStringLiteral("Unit:"), group), 2891), 1, 2);
    grid->addWidget(m_unitList, 1, 3);
    grid->addWidget(withId(new QLabel(QStringLiteral("Width:"), group), 2892), 2, 2);
    grid->addWidget(m_widthEdit, 2, 3);
    grid->addWidget(withId(new QLabel(QStringLiteral("Height:"), group), 2893), 3, 2);
    grid->addWidget(m_heightEdit, 3, 3);
    for (QLineEdit* edit : {m_widthEdit, m_heightEdit}) {
        auto* validator = new QDoubleValidator(0, 1e6, 4, edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        // The edits are filled with QString::number() and read with QString::toFloat(), which both
        // use the C locale. Under a locale with a decimal comma the validator would reject the
        // program's own text.
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
    }
    QDialogButtonBox* buttons = qx::shell::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // clicked and activated are sent for user actions only, not for setChecked() or
    // setCurrentIndex(), so filling the dialog or calling SetMode() does not run these handlers.
    connect(m_fixed, &QRadioButton::clicked, this, [this] { SetMode(0); });
    connect(m_custom, &QRadioButton::clicked, this, [this] { SetMode(1); });
    connect(m_sizeList, &QComboBox::activated, this, [this] { OnSizeChange(); });
    connect(m_directionList, &QComboBox::activated, this, [this] { OnSizeChange(); });
    connect(m_unitList, &QComboBox::activated, this, [this] { OnUnitChange(); });
}

BOOL CPE_BlankPageSettingDlg::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    // The index in m_sizes must match the row in the size list, so the list is filled from m_sizes
    // in the same order.
    m_sizes = ParseFixedSizes(qx::shell::ShellText(19763, kDefaultSizes));
    m_sizeList->clear();
    for (const FixedPageSize& size : m_sizes)
        m_sizeList->addItem(size.name);
    m_sizeList->setCurrentIndex(0);
    m_directionList->clear();
    m_directionList->addItems(lines(qx::shell::ShellText(19764, "Portrait\nLandscape")));
    m_directionList->setCurrentIndex(0);
    m_unitList->clear();
    m_unitList->addItems(lines(qx::shell::ShellText(19765, "Points\nInches\nCentimeters\nPicas")));
    CPE_AppImpl* app = CPE_AppImpl::Get();
    const int unit = app ? app->GetPageUnit() : 0;
    // A unit the list does not hold (millimetres) shows as points.
    m_unit = unit >= 0 && unit < m_unitList->count() ? unit : 0;
    m_unitList->setCurrentIndex(m_unit);
    m_fixed->setChecked(m_mode == 0);
    m_custom->setChecked(m_mode == 1);
    // Needs m_unit, which is set above, because the conversion reads it.
    showSizeInEdits();
    enableControls();
    return 1;
}

// The host converts from unit 0, points, to the current unit. Without a host the local factors
// serve: 612 points in inches are 612 / 72 = 8.5.
float CPE_BlankPageSettingDlg::toUnit(float points) const
{
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        return app->ConvertUnits(points, 0, m_unit);
    return points / PointsPerUnit(m_unit);
}

void CPE_BlankPageSettingDlg::showSizeInEdits()
{
    m_widthEdit->setText(QString::number(toUnit(m_width), 'g', 6));
    m_heightEdit->setText(QString::number(toUnit(m_height), 'g', 6));
}

void CPE_BlankPageSettingDlg::enableControls()
{
    m_sizeList->setEnabled(m_mode == 0);
    m_unitList->setEnabled(m_mode == 1);
    m_widthEdit->setEnabled(m_mode == 1);
    m_heightEdit->setEnabled(m_mode == 1);
}

// Takes the listed size in points and swaps its sides for landscape, so Letter becomes 792 x 612.
// Starting from the list each time keeps repeated changes of direction from swapping an already
// swapped size.
void CPE_BlankPageSettingDlg::OnSizeChange()
{
    const int index = m_sizeList->currentIndex();
    m_direction = m_directionList->currentIndex();
    // The index is -1 while the list is empty; the current size is then kept.
    if (index < 0 || index >= int(m_sizes.size()))
        return;
    m_width = m_sizes[index].width / 100.0f;
    m_height = m_sizes[index].height / 100.0f;
    if (m_direction == 1)
        std::swap(m_width, m_height);
}

void CPE_BlankPageSettingDlg::OnUnitChange()
{
    // The typed numbers are still in the old unit, so they must be read before m_unit changes.
    // Going from inches to centimeters, 8.5 becomes 612 points and is then shown as 21.59; in the
    // other order it would be read as 8.5 centimeters.
    if (m_mode == 1) {
        m_width = m_widthEdit->text().toFloat() * PointsPerUnit(m_unit);
        m_height = m_heightEdit->text().toFloat() * PointsPerUnit(m_unit);
    }
    m_unit = std::max(0, m_unitList->currentIndex());
    showSizeInEdits();
}

void CPE_BlankPageSettingDlg::SetMode(int mode)
{
    // Any value other than 1 selects the fixed size.
    m_mode = mode == 1 ? 1 : 0;
    m_fixed->setChecked(m_mode == 0);
    m_custom->setChecked(m_mode == 1);
    enableControls();
}

bool CPE_BlankPageSettingDlg::OnOK()
{
    if (m_mode == 1) {
        const float width = m_widthEdit->text().toFloat() * PointsPerUnit(m_unit);
        const float height = m_heightEdit->text().toFloat() * PointsPerUnit(m_unit);
        // Empty or unreadable text converts to 0 and is refused here. Because the whole condition
        // is negated, a NaN, for which every comparison is false, is refused too.
        if (!(width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide)) {
            // The limit is kept in points and is converted so that the message uses the unit the
            // user is typing in.
            const float most = toUnit(kMaxSide);
            qx::shell::ShowDialogMessage(
                QStringLiteral(
                    "Please enter a page width and height greater than 0 and at most %1.")
                    .arg(QString::number(most, 'g', 6)),
                48, this);
            // The dialog stays open, and m_width and m_height keep their earlier values.
            return false;
        }
        m_width = width;
        m_height = height;
    }
    // The qualified name runs Qt's own accept() directly and bypasses any override. In fixed mode
    // the size already in m_width and m_height stands.
    QDialog::accept();
    return true;
}
