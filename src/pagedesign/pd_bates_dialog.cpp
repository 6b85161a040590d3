/*
 * Lets the user enter digit count, start number, prefix and suffix of a Bates number and turns
 * them into the macro text. The two numeric edits never step themselves: they report arrow clicks
 * and focus loss through callbacks, and the dialog does the range checks and writes the text back.
 * UpdateData moves digits, prefix and suffix between fields and edits, while the start number is
 * read from its edit separately. OK checks the digit count first, as it limits the start number,
 * and the macro text can be fetched only after that.
 */
#include "pagedesign/pd_bates_dialog.h"

#include "host/lang.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_settings.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the id and hands the widget back, so controls can be created and numbered inside the member
// initializers.
template <class W> W* withId(W* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

constexpr int kDigitsMin = 3;
constexpr int kDigitsMax = 15;
constexpr int kDigitsRangeText = 6174;
constexpr int kStartRangeText = 4427;

}  // namespace

// ---- step edit ----

CPDE_PDStepEdit::CPDE_PDStepEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString CPDE_PDStepEdit::Text() const
{
    return lineEdit()->text();
}

void CPDE_PDStepEdit::SetText(const QString& text)
{
    lineEdit()->setText(text);
}

void CPDE_PDStepEdit::SelectAllText()
{
    lineEdit()->selectAll();
}

// Replaces the base class's stepping: the text stays as it is unless the callback sets a new one.
void CPDE_PDStepEdit::stepBy(int steps)
{
    if (onStep)
        onStep(steps);
}

// Refuses every character but 0 to 9, so a minus sign cannot be typed. Empty text is acceptable
// here; it later reads as 0 and fails the range checks.
QValidator::State CPDE_PDStepEdit::validate(QString& input, int& pos) const
{
    (void)pos;
    for (QChar c : input)
        if (c < u'0' || c > u'9')
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

void CPDE_PDStepEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    if (onFocusLost)
        onFocusLost(QApplication::focusWidget());
}

// ---- dialog ----

CPDE_PDBatesNumberingOptDlg::CPDE_PDBatesNumberingOptDlg(CPDE_PD_UIMgr* owner, QWidget* parent)
    : CPDE_DialogEx(2697, parent, owner ? owner->GetApp() : nullptr, nullptr,
          QByteArrayLiteral("QelPDF"), 1, 0, 1)
    , m_owner(owner)
    , m_digits(withId(new CPDE_PDStepEdit(this), 2701))
    , m_start(withId(new CPDE_PDStepEdit(this), 2704))
    , m_prefix(withId(new QLineEdit(this), 2707))
    , m_suffix(withId(new QLineEdit(this), 2709))
{
    setWindowTitle(QStringLiteral("Bates Numbering Options"));
    auto* grid = new QGridLayout;
    grid->addWidget(withId(new QLabel(QStringLiteral("Number of Digits:"), this), 2700), 0, 0);
    grid->addWidget(m_digits, 0, 1);
    grid->addWidget(withId(new QLabel(QStringLiteral("Start Number:"), this), 2703), 1, 0);
    grid->addWidget(m_start, 1, 1);
    grid->addWidget(withId(new QLabel(QStringLiteral("Prefix:"), this), 2706), 2, 0);
    grid->addWidget(m_prefix, 2, 1);
    grid->addWidget(withId(new QLabel(QStringLiteral("Suffix:"), this), 2708), 3, 0);
    grid->addWidget(m_suffix, 3, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        withId(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), 1);
    m_cancel =
        withId(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPDE_PDBatesNumberingOptDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    m_digits->onStep = [this](int steps) { OnDigitsSpin(steps); };
    m_digits->onFocusLost = [this](QWidget* next) { OnDigitsFocusLost(next); };
    m_start->onStep = [this](int steps) { OnStartSpin(steps); };
    m_start->onFocusLost = [this](QWidget* next) { OnStartFocusLost(next); };
}

BOOL CPDE_PDBatesNumberingOptDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    UpdateData(false);
    // UpdateData leaves the start number out, so its edit is filled here.
    m_start->SetText(QString::number(startNumber));
    return 1;
}

void CPDE_PDBatesNumberingOptDlg::UpdateData(bool save)
{
    if (save) {
        digits = m_digits->Text().toInt();
        prefix = m_prefix->text();
        suffix = m_suffix->text();
    } else {
        m_digits->SetText(QString::number(digits));
        m_prefix->setText(prefix);
        m_suffix->setText(suffix);
    }
}

void CPDE_PDBatesNumberingOptDlg::showRangeMessage(int textId, std::int64_t low, std::int64_t high)
{
    QString text = CPDE_PDStringLoader::LoadText(m_owner ? m_owner->GetModule() : nullptr, textId);
    const QString marker =
        textId == kStartRangeText ? QStringLiteral("%I64d") : QStringLiteral("%d");
    // Each pass fills the first marker still in the text, so the low limit goes in before the high
    // one: "%d" and "%d" become 3 and 15.
    for (std::int64_t value : {low, high}) {
        const int at = text.indexOf(marker);
        if (at >= 0)
            text.replace(at, marker.size(), QString::number(value));
    }
    if (m_owner)
        m_owner->MessageBox(text, qx::platform::MB_ICONERROR);
}

void CPDE_PDBatesNumberingOptDlg::OnDigitsSpin(int steps)
{
    // Reads the edits first so that a typed value is what gets stepped. From 15 one step up stays
    // 15; an empty edit reads as 0 and one step up gives 3.
    UpdateData(true);
    digits = std::clamp(digits + steps, kDigitsMin, kDigitsMax);
    UpdateData(false);
}

void CPDE_PDBatesNumberingOptDlg::OnStartSpin(int steps)
{
    UpdateData(true);
    const QString text = m_start->Text();
    // With 3 digits the text "1234" is too long: the message appears and the edit gets 999. A
    // raised busy keeps ValidateStartNumber from showing a second message if the edit loses focus
    // to the first.
    if (text.size() > digits) {
        if (busy > 0)
            return;
        ++busy;
        const std::int64_t high = qx::pagedesign::MaxValueOfDigits(digits);
        showRangeMessage(kStartRangeText, 1, high);
        m_start->SetText(QString::number(high));
        m_start->setFocus();
        m_start->SelectAllText();
        --busy;
        return;
    }
    const std::int64_t value = text.toLongLong() + steps;
    // A step out of range is dropped without a message: with 3 digits, 999 stays on a step up and
    // 1 stays on a step down.
    if (value >= 1 && QString::number(value).size() <= digits)
        m_start->SetText(QString::number(value));
}

void CPDE_PDBatesNumberingOptDlg::OnDigitsFocusLost(QWidget* next)
{
    // No check when the focus left the application, when Cancel took it or when the dialog is
    // hidden, so a wrong value does not hinder cancelling.
    if (!next || next == m_cancel || !isVisible())
        return;
    UpdateData(true);
    if (digitsInRange())
        return;
    showRangeMessage(kDigitsRangeText, kDigitsMin, kDigitsMax);
    digits = kDigitsMin;
    UpdateData(false);
    m_digits->setFocus();
    m_digits->SelectAllText();
}

void CPDE_PDBatesNumberingOptDlg::OnStartFocusLost(QWidget* next)
{
    if (!next || next == m_cancel || !isVisible())
        return;
    ValidateStartNumber();
}

bool CPDE_PDBatesNumberingOptDlg::ValidateStartNumber()
{
    if (busy > 0)
        return false;
    ++busy;
    UpdateData(true);
    const QString text = m_start->Text();
    bool ok = false;
    const std::int64_t value = text.toLongLong(&ok);
    // The length counts leading zeros: with 3 digits "007" passes as 7 and "0001" is refused.
    // Empty text fails the conversion.
    const bool valid = text.size() <= digits && ok && value >= 1;
    if (!valid) {
        showRangeMessage(kStartRangeText, 1, qx::pagedesign::MaxValueOfDigits(digits));
        m_start->SetText(QStringLiteral("1"));
        startNumber = 1;
        m_start->setFocus();
        m_start->SelectAllText();
    }
    --busy;
    return valid;
}

// The digit count comes first because the start number is measured against it. A failed check
// leaves the dialog open and accepted unset.
void CPDE_PDBatesNumberingOptDlg::accept()
{
    UpdateData(true);
    if (!digitsInRange()) {
        showRangeMessage(kDigitsRangeText, kDigitsMin, kDigitsMax);
        return;
    }
    if (!ValidateStartNumber())
        return;
    accepted = 1;
    // ValidateStartNumber stores a number only when it resets the edit to 1, so a valid one is
    // taken over here.
    startNumber = m_start->Text().toLongLong();
    QDialog::accept();
}

bool CPDE_PDBatesNumberingOptDlg::GetMacroText(QString& out) const
{
    if (!accepted)
        return false;
    out = MacroText(digits, startNumber, prefix, suffix);
    return true;
}

QString CPDE_PDBatesNumberingOptDlg::MacroText(
    int digits, std::int64_t start, const QString& prefix, const QString& suffix)
{
    QString text = QStringLiteral("<<Bates Number#") + QString::number(digits) + u'#' +
        QString::number(start) + u'#' + prefix + u'#' + suffix + QStringLiteral(">>");
    // Drops the separators of empty trailing parts, then closes the macro again. Digits 6, start
    // 1, no prefix or suffix: "<<Bates Number#6#1##>>" is cut to "<<Bates Number#6#1" and ends as
    // "<<Bates Number#6#1>>". With suffix A the empty prefix keeps its place: "#6#1##A".
    while (!text.isEmpty() && (text.endsWith(u'#') || text.endsWith(u'>')))
        text.chop(1);
    if (!text.endsWith(QStringLiteral(">>")))
        text += QStringLiteral(">>");
    return text;
}
