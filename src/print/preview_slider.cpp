/*
 * The slider turns a finished drag or arrow press into a message sent to its owner; the numeric
 * box, which shares nothing with it, keeps text and value in step. Typing, and text set by code,
 * both arrive in OnTextChanged, which notifies the parent and then parses only what the user
 * typed. Stepping and focus loss end in the Show functions, which store the value and write the
 * text through SetOwnText. In real mode RealPending follows the typing, while RealValue normally
 * waits until focus leaves.
 */
#include "print/preview_slider.h"

#include "host/app.h"
#include "host/shell_routines.h"
#include "print/base_printer.h"
#include "print/print_host.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Tolerance for comparing real values with their bounds, so that rounding error in a sum of steps
// does not make the bound itself unreachable.
constexpr double kRealSlack = 1e-5;

// The text's leading decimal number, 0 when there is none.
double leadingNumber(const QString& text)
{
    // Scans blanks, one sign, then digits with at most one point, and converts just that stretch:
    // "12.5pt" gives 12.5, "1.2.3" gives 1.2, a lone "-" gives 0.
    int end = 0;
    const int n = int(text.size());
    while (end < n && text.at(end).isSpace())
        ++end;
    const int start = end;
    if (end < n && (text.at(end) == u'-' || text.at(end) == u'+'))
        ++end;
    bool point = false;
    while (end < n && (text.at(end).isDigit() || (text.at(end) == u'.' && !point))) {
        point = point || text.at(end) == u'.';
        ++end;
    }
    bool ok = false;
    // The C locale reads the point as the decimal separator whatever the user's locale, so a
    // localized separator has to be turned back before this.
    const double value = QLocale::c().toDouble(text.mid(start, end - start), &ok);
    return ok ? value : 0.0;
}

// The keys the numeric box swallows, pressed and released.
bool swallowedKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// The text's leading integer, 0 when there is none.
int leadingInteger(const QString& text)
{
    // Cutting at the first point drops the fraction without rounding: "3.9" gives 3.
    return int(leadingNumber(text.section(u'.', 0, 0)));
}

}  // namespace

// ---- CPDE_PrinterSilderCtrl -----------------------------------------------------------------

CPDE_PrinterSilderCtrl::CPDE_PrinterSilderCtrl(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    // The channel is drawn over the parent's own background.
    setAutoFillBackground(false);
    setTickPosition(QSlider::TicksBelow);
}

// An owner set explicitly wins over the parent. The result is null when neither serves, so callers
// test it.
qx::platform::MessageTarget* CPDE_PrinterSilderCtrl::Owner() const
{
    if (m_owner)
        return m_owner;
    return dynamic_cast<qx::platform::MessageTarget*>(parentWidget());
}

void CPDE_PrinterSilderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The owner handles the message before QSlider has processed the release.
    if (event->button() == Qt::LeftButton)
        if (qx::platform::MessageTarget* owner = Owner())
            owner->sendMessage(kMouseReleased, 0, 0);
    QSlider::mouseReleaseEvent(event);
}

void CPDE_PrinterSilderCtrl::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // A held key produces auto-repeat releases too; only the real one at the end is reported.
        if (!event->isAutoRepeat())
            if (qx::platform::MessageTarget* owner = Owner())
                owner->sendMessage(kArrowReleased, 0, 0);
        break;
    default:
        break;
    }
    QSlider::keyReleaseEvent(event);
}

// ---- CPDE_PrinterPageRangeEdit --------------------------------------------------------------

CPDE_PrinterPageRangeEdit::CPDE_PrinterPageRangeEdit(QWidget* parent)
    : CPDE_CMDlg_NumberEdit(parent)
{
    // textChanged also fires for setText, unlike textEdited, which is why SetOwnText has to raise
    // Updating.
    connect(this, &QLineEdit::textChanged, this, &CPDE_PrinterPageRangeEdit::OnTextChanged);
}

IPDE_App* CPDE_PrinterPageRangeEdit::App() const
{
    return GetApp() ? GetApp() : qx::print::PrintApp();
}

QString CPDE_PrinterPageRangeEdit::UnitName() const
{
    QString name;
    if (IPDE_App* app = App())
        app->GetUnitName(name, Unit);
    // The free function steps in both when there is no application object and when that object
    // leaves the name empty.
    if (name.isEmpty())
        ::GetUnitName(name, Unit);
    return name;
}

void CPDE_PrinterPageRangeEdit::SetRealStepForUnit(double step)
{
    switch (Unit) {
    case 0:
    case 4:
        RealStep = 0.1;
        break;
    case 1:
        RealStep = 0.001;
        break;
    case 2:
    case 3:
        RealStep = 0.01;
        break;
    default:
        RealStep = step;
        break;
    }
}

void CPDE_PrinterPageRangeEdit::SetOwnText(const QString& shown)
{
    // While this is set OnTextChanged still notifies the parent but does not parse, so a formatted
    // value is not read back and shown again.
    Updating = 1;
    QString localized = shown;
    if (IPDE_App* app = App())
        app->LocalizeDecimalSeparator(&localized, 0);
    setText(localized);
    setCursorPosition(int(localized.size()));
    Updating = 0;
}

void CPDE_PrinterPageRangeEdit::ShowInt(int value)
{
    IntValue = value;
    IntCurrent = value;
    SetOwnText(QString::asprintf("%ld", long(value)));
}

void CPDE_PrinterPageRangeEdit::ShowReal(double value)
{
    RealValue = value;
    RealPending = value;
    SetOwnText(CPDE_PrinterFormat::TrimNumber(QString::asprintf("%.2lf", value)));
}

void CPDE_PrinterPageRangeEdit::ShowRealWithUnit(double value)
{
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires;
    // with RealMax under RealMin the result is RealMin.
    const double clamped = std::clamp(value, RealMin, std::max(RealMin, RealMax));
    RealValue = clamped;
    RealPending = clamped;
    // For units 0 to 4 the decimals match the step SetRealStepForUnit picks, so a single step
    // stays visible in the text.
    const char* format = Unit == 1 ? "%.3lf" : Unit == 2 || Unit == 3 ? "%.2lf" : "%.1lf";
    SetOwnText(QString::asprintf(format, clamped));
}

void CPDE_PrinterPageRangeEdit::ShowCurrentReal()
{
    if (Unit == -1)
        ShowReal(RealValue);
    else
        ShowRealWithUnit(RealValue);
}

bool CPDE_PrinterPageRangeEdit::ParseReal(double& value) const
{
    QString t = text();
    if (LocalizeDecimal)
        if (IPDE_App* app = App())
            app->LocalizeDecimalSeparator(&t, 1);
    t.remove(QStringLiteral("\r\n"));
    if (Unit == -1) {
        // The format checks here and below apply only during typing: "50%" reads as 50 and "5%0"
        // is refused. Once FocusLost is set, the leading number is taken from any text.
        if (t.contains(u'%') && !FocusLost) {
            if (t.indexOf(u'%') != t.size() - 1)
                return false;
            t.chop(1);
        }
    } else if (!FocusLost) {
        const QString name = UnitName();
        if (!name.isEmpty() && t.contains(name)) {
            // The name must occur once, at the very end: with "mm", "12mm" gives 12 and "12mm3" is
            // refused. A half-typed "12m" lacks the name and passes the loop below.
            if (!t.endsWith(name) || t.indexOf(name) != t.size() - name.size())
                return false;
            t.chop(name.size());
        } else {
            // A digit after anything but digits and points: "2x5".
            bool other = false;
            for (const QChar c : t) {
                if (c.isDigit() && other)
                    return false;
                if (!c.isDigit() && c != u'.')
                    other = true;
            }
        }
    }
    value = leadingNumber(t);
    return true;
}

void CPDE_PrinterPageRangeEdit::OnTextChanged()
{
    if (NotifyMessage != 0)
        if (auto* owner = dynamic_cast<qx::platform::MessageTarget*>(parentWidget())) {
            // The low word carries the control id and the high word the change code: id 5 gives
            // 0x03000005.
            const int id = property("qx_ctrl_id").toInt();
            owner->sendMessage(qx::platform::MessageId(NotifyMessage),
                qx::platform::WParam((id & 0xffff) | (kEnChange << 16)),
                qx::platform::toLParam(this));
        }
    if (Updating)
        return;
    // Must precede ParseReal, which is strict only while this is 0.
    FocusLost = 0;
    const QString line = text().left(259);
    if (!RealMode) {
        // An emptied box stays empty, so the user can clear it and type anew; the stored value is
        // kept.
        if (line.isEmpty())
            return;
        // Only the maximum is enforced here. With IntMin 10, the "2" on the way to "25" has to be
        // allowed.
        const int value = std::min(leadingInteger(line), IntMax);
        ShowInt(value);
        return;
    }
    double value = 0;
    if (!ParseReal(value)) {
        ShowCurrentReal();
        return;
    }
    // The text is left as typed, since reformatting would disturb an unfinished entry such as
    // "1.". Only a value past the maximum is replaced: with RealMax 100, "150" becomes 100.
    RealPending = value;
    if (value - RealMax >= kRealSlack) {
        RealValue = RealMax;
        RealPending = RealMax;
        ShowCurrentReal();
    }
}

void CPDE_PrinterPageRangeEdit::focusOutEvent(QFocusEvent* event)
{
    // Set before parsing, so ParseReal skips its format checks and always yields a number, 0 for
    // an empty box.
    FocusLost = 1;
    if (!RealMode) {
        const int value = leadingInteger(text().left(259));
        if (value >= IntMin && value <= IntMax)
            ShowInt(value);
    } else {
        double value = RealValue;
        ParseReal(value);
        if (value >= RealMin - kRealSlack && value < RealMax + kRealSlack) {
            if (Unit == -1)
                ShowReal(value);
            else
                ShowRealWithUnit(value);
        }
    }
    QLineEdit::focusOutEvent(event);
}

void CPDE_PrinterPageRangeEdit::Step(bool up)
{
    if (!RealMode) {
        int value = IntCurrent;
        if (up && IntCurrent < IntMax)
            value = IntCurrent + IntStep;
        else if (!up && IntCurrent > IntMin)
            value = IntCurrent - IntStep;
        else
            return;
        ShowInt(value);
        return;
    }
    // Steps start from the typed value even if focus has not left yet. A step past a bound is
    // refused whole, not shortened: with RealMax 10 and step 0.1, 9.95 stays.
    const double value = up ? RealPending + RealStep : RealPending - RealStep;
    if (up ? value - RealMax > kRealSlack : RealMin - value > kRealSlack)
        return;
    if (Unit == -1)
        ShowReal(value);
    else
        ShowRealWithUnit(value);
}

void CPDE_PrinterPageRangeEdit::wheelEvent(QWheelEvent* event)
{
    // Only the sign counts, so each wheel event moves one step however large its delta.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        Step(delta > 0);
    // Accepted even at a bound, so the wheel does not go on to scroll a parent.
    event->accept();
}

void CPDE_PrinterPageRangeEdit::OnVScroll(int code)
{
    if (code == kLineUp)
        Step(true);
    else if (code == kLineDown)
        Step(false);
}

void CPDE_PrinterPageRangeEdit::keyPressEvent(QKeyEvent* event)
{
    // Accepting these keeps them from the parent, where Enter could press a dialog's default
    // button. Right is swallowed only with the cursor at the end.
    if (swallowedKey(event->key()) ||
        (event->key() == Qt::Key_Right && cursorPosition() >= int(text().size()))) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Right) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        CPDE_CMDlg_NumberEdit::keyPressEvent(event);
        return;
    }
    const QChar ch = qx::editing::TypedChar(event);
    // Keys that type no character, such as Left or Delete, keep their usual editing effect.
    if (ch.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool digit = ch >= u'0' && ch <= u'9';
    const bool point = ch == u'.' && !text().contains(u'.');
    // Code 8 is backspace. Other characters, a second point included, are dropped before they
    // reach the text.
    if (ch.unicode() == 8 || digit || point)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
}

void CPDE_PrinterPageRangeEdit::keyReleaseEvent(QKeyEvent* event)
{
    // The release is withheld like the press, so the parent does not see half of a keystroke.
    if (swallowedKey(event->key()))
        event->accept();
    else
        QLineEdit::keyReleaseEvent(event);
}
