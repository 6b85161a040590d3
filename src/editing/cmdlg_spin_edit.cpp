/*
 * Keeps a number typed or stepped by the user within a range and a number of decimals. The text of
 * the edit is the only copy of the value: it is parsed when read, and each write goes back through
 * textChanged into OnTextChanged, which cuts surplus decimals and reports to the owner. m_notify
 * mutes those reports while the code itself writes. The range is enforced when a decimal value is
 * set, on a step, and when the edit loses focus, not while typing. Call Create and SetPrecision
 * before SetRange, which rounds by both settings.
 */
#include "editing/cmdlg_spin_edit.h"

#include "host/app.h"
#include "pdfcore/number_format.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEditWidth = 48;
constexpr int kButtonWidth = 15;
constexpr int kHeight = 20;

// Digits after the first "." or "," of a text; -1 without one.
qsizetype digitsAfterSeparator(const QString& text)
{
    // A "." is looked for first, so a comma counts only in a text without one. "12.50" gives 2,
    // "12." gives 0 and "12" gives -1, which lets callers tell a bare separator from none.
    qsizetype at = text.indexOf(u'.');
    if (at < 0)
        at = text.indexOf(u',');
    return at < 0 ? -1 : text.size() - at - 1;
}

bool endsWithSeparator(const QString& text)
{
    return text.endsWith(u'.') || text.endsWith(u',');
}

}  // namespace

CPDE_CMDlg_NumberSpinEdit::CPDE_CMDlg_NumberSpinEdit(IPDE_App* app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_edit(new CPDE_CMDlg_NumberEdit(this))
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    m_edit->SetApp(app);
    m_edit->setGeometry(0, 0, kEditWidth, kHeight);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // Holding a button repeats its click and so keeps stepping. The buttons take no focus, because
    // otherwise a click would take it from the edit and run OnEditFocusOut before the step.
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_up->setGeometry(kEditWidth - 2, 0, kButtonWidth, kHeight / 2);
    m_down->setGeometry(kEditWidth - 2, kHeight / 2, kButtonWidth, kHeight - kHeight / 2);
    resize(kEditWidth - 2 + kButtonWidth, kHeight);
    setFocusProxy(m_edit);
    connect(m_up, &QToolButton::clicked, this, [this] { OnDeltaPos(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { OnDeltaPos(1); });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    m_edit->installEventFilter(this);
}

// Ten to the power of m_decimals, for example 1000 for 3. m_decimals must be 0 to 9: a negative
// count would be cut to 0, by which callers divide, and ten digits no longer fit an int.
int CPDE_CMDlg_NumberSpinEdit::Factor() const
{
    if (m_decimals == 2)
        return 100;
    return static_cast<int>(std::pow(10.0f, static_cast<float>(m_decimals)));
}

QString CPDE_CMDlg_NumberSpinEdit::FormatFixed(double value, int decimals)
{
    QString text = QString::fromStdString(qx::pdfcore::formatF(value, std::max(decimals, 0)));
    if (qx::editing::IsDecimalCommaLanguage(m_app))
        text.replace(u'.', u',');
    return text;
}

BOOL CPDE_CMDlg_NumberSpinEdit::Create(
    int x, int y, QWidget* after, double minimum, double maximum, double value, BOOL decimal)
{
    // Muted, so the owner hears nothing of the first value. OnTextChanged still runs on it, so the
    // decimal mode has to be set before the text: 1.234 with two decimals ends as "1.23".
    m_notify = 0;
    m_edit->setFocusPolicy(Qt::StrongFocus);
    move(x, y);
    show();
    // Qt can only chain widgets of the same window in the tab order.
    if (after && after->window() == window())
        QWidget::setTabOrder(after, m_edit);
    m_edit->m_decimal = decimal ? 1 : 0;
    m_decimal = decimal ? 1 : 0;
    m_min = minimum;
    m_max = maximum;
    m_edit->SetMaxValue(m_max);
    m_edit->SetMinValue(m_min);
    if (m_decimal) {
        QString text = QString::fromStdString(qx::pdfcore::formatG(value));
        if (qx::editing::IsDecimalCommaLanguage(m_app))
            text.replace(u'.', u',');
        m_edit->setText(text);
    } else {
        m_edit->setText(QString::number(static_cast<int>(value)));
    }
    m_notify = 1;
    return 1;
}

void CPDE_CMDlg_NumberSpinEdit::SetRange(double minimum, double maximum)
{
    // Rounds inwards so that both bounds can be shown with the allowed decimals: with two, 0.123
    // to 5.678 becomes 0.13 to 5.67. The text already in the edit is not rewritten.
    if (m_decimal) {
        const double f = Factor();
        m_min = std::ceil(f * minimum) / f;
        m_max = std::floor(f * maximum) / f;
    } else {
        m_min = minimum;
        m_max = maximum;
    }
    m_edit->SetMaxValue(m_max);
    m_edit->SetMinValue(m_min);
}

// Only stores the two settings; neither the text nor a range set earlier is rounded again.
void CPDE_CMDlg_NumberSpinEdit::SetPrecision(int decimals, double step)
{
    m_decimals = decimals;
    m_step = step;
}

void CPDE_CMDlg_NumberSpinEdit::SetValue(double value, BOOL notify)
{
    // OnTextChanged calls this method in the middle of another change, so the flag is put back to
    // its former state at the end, not simply to 1.
    const int saved = m_notify;
    m_notify = notify ? 1 : 0;
    if (m_decimal) {
        // std::clamp is undefined when the upper bound is below the lower one, so a maximum under
        // the minimum counts as the minimum.
        value = std::clamp(value, m_min, std::max(m_min, m_max));
        const QString current = m_edit->text();
        const QString general = QString::fromStdString(qx::pdfcore::formatG(value));
        // Shows as many decimals as the value needs, or as many as the old text had if that is
        // more, but at most m_decimals. Going from "1.40" to 1.5 thus gives "1.50", not "1.5".
        qsizetype shown = std::max<qsizetype>(digitsAfterSeparator(general), 0);
        const qsizetype typed = digitsAfterSeparator(current);
        if (typed > 0)
            shown = std::max(shown, typed);
        shown = std::min<qsizetype>(shown, m_decimals);
        WriteText(
            endsWithSeparator(current) ? current : FormatFixed(value, static_cast<int>(shown)));
    } else {
        WriteText(QString::number(static_cast<int>(value)));
    }
    m_edit->end(false);
    m_notify = saved;
}

double CPDE_CMDlg_NumberSpinEdit::GetValue()
{
    if (!m_edit->text().isEmpty()) {
        const double value = m_edit->GetValue();
        // An empty or too small entry reads as the minimum before the text is corrected. There is
        // no such check against m_max here.
        if (value >= m_min)
            return value;
    }
    return m_min;
}

int CPDE_CMDlg_NumberSpinEdit::GetIntValue()
{
    if (!m_edit->text().isEmpty()) {
        const int value = m_edit->GetIntValue();
        if (value >= m_min)
            return value;
    }
    return static_cast<int>(m_min);
}

QString& CPDE_CMDlg_NumberSpinEdit::GetText(QString& out)
{
    out = m_edit->text();
    return out;
}

void CPDE_CMDlg_NumberSpinEdit::Enable(BOOL enable)
{
    m_enabled = enable ? 1 : 0;
    m_edit->setEnabled(m_enabled);
    m_up->setEnabled(m_enabled);
    m_down->setEnabled(m_enabled);
    m_edit->setFocusPolicy(m_enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void CPDE_CMDlg_NumberSpinEdit::AdjustWidth(int dx)
{
    resize(width() + dx, height());
    m_edit->resize(m_edit->width() + dx, m_edit->height());
    m_up->move(m_up->x() + dx, m_up->y());
    m_down->move(m_down->x() + dx, m_down->y());
}

void CPDE_CMDlg_NumberSpinEdit::OnDeltaPos(int delta)
{
    // The method is public, so disabled buttons alone would not stop a step.
    if (!m_enabled)
        return;
    if (!m_decimal) {
        // The up-down control moves the value by one within its range.
        const int value =
            m_edit->text().isEmpty() ? static_cast<int>(m_min) : m_edit->GetIntValue();
        const int next = std::clamp(value + (delta <= 0 ? 1 : -1), static_cast<int>(m_min),
            std::max(static_cast<int>(m_min), static_cast<int>(m_max)));
        WriteText(QString::number(next));
        return;
    }
    // Climbs from the whole part in steps to the first grid point not below v. With a step of 0.1,
    // 1.25 stops at 1.3, so up gives 1.3 and down gives 1.2. A step of zero would never get there,
    // hence the test.
    const double v = m_edit->GetValue();
    double g = std::trunc(v);
    if (m_step > 0.0)
        while (v > g)
            g += m_step;
    double value = 0.0;
    if (delta <= 0) {
        // Added steps carry rounding errors, so a grid point within 2e-5 of v counts as v itself
        // and one more step is taken; otherwise an arrow could appear to do nothing.
        if (g - v < 2e-5)
            g += m_step;
        value = std::min(g, m_max);
    } else {
        g -= m_step;
        if (v - g < 2e-5)
            g -= m_step;
        value = std::max(g, m_min);
    }
    SetValue(value, 1);
}

void CPDE_CMDlg_NumberSpinEdit::OnTextChanged()
{
    const QString text = m_edit->text();
    // The number is still being typed, so "3." is neither cut nor reported.
    if (endsWithSeparator(text))
        return;
    // Floors instead of rounding, so an extra digit leaves the shown ones as they are: "1.239"
    // becomes "1.23". The inner write is silent and the owner gets a single report below.
    if (m_decimal && digitsAfterSeparator(text) > m_decimals) {
        const double f = Factor();
        SetValue(std::floor(m_edit->GetValue() * f) / f, 0);
    }
    if (m_notify)
        NotifyOwner();
}

void CPDE_CMDlg_NumberSpinEdit::OnEditFocusOut()
{
    const QString text = m_edit->text();
    const double value = m_edit->GetValue();
    if (text.isEmpty() || value < m_min) {
        // SetValue is silent here and the report is sent explicitly, so the owner gets it once,
        // even if m_notify is off.
        SetValue(m_min, 0);
        NotifyOwner();
    } else if (value > m_max) {
        SetValue(m_max, 0);
        NotifyOwner();
    } else if (m_decimal && (digitsAfterSeparator(text) < 0 || endsWithSeparator(text))) {
        // Padding "5" to "5.00" leaves the value as it was, so the owner is not told.
        const int saved = m_notify;
        m_notify = 0;
        m_edit->setText(FormatFixed(value, m_decimals));
        m_notify = saved;
    }
}

// QLineEdit sends no textChanged for an unchanged text, hence the direct call. A step up at the
// maximum is therefore still reported.
void CPDE_CMDlg_NumberSpinEdit::WriteText(const QString& text)
{
    // Writing the text it already has counts as a change too.
    if (m_edit->text() == text)
        OnTextChanged();
    else
        m_edit->setText(text);
}

void CPDE_CMDlg_NumberSpinEdit::NotifyOwner()
{
    // A parent that is no MessageTarget gets the signal alone. m_notify is not looked at here;
    // that is left to the callers.
    if (auto* owner = dynamic_cast<qx::platform::MessageTarget*>(parentWidget()))
        owner->sendMessage(kMsgValueChanged, qx::platform::toWParam(this), 0);
    emit valueChanged();
}

bool CPDE_CMDlg_NumberSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusOut) {
            OnEditFocusOut();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                OnDeltaPos(key == Qt::Key_Up ? -1 : 1);
                // The arrow keys end here, while the focus-out event goes on to the edit, which
                // needs it too.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
