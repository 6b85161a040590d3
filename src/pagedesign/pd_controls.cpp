/*
 * Provides the number field and the link-style button of the page design dialogs. The field works
 * in three stages: the key handler drops characters that cannot belong to a number, the text
 * handler cuts off whatever still does not fit, pasted text included, and leaving the field parses
 * the text and enforces the range. A decimal out of range is moved to the nearer limit without a
 * word, while an integer brings up a message and the last good value returns. Text written by the
 * code itself is marked through m_selfChange, so that it is not handled as typing. The button
 * paints itself from state bits kept by its focus and mouse handlers.
 */
#include "pagedesign/pd_controls.h"

#include "host/app.h"
#include "pagedesign/pd_module.h"
#include "platform/prompts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace qx::pagedesign {

// Rounds halves away from zero by working on the magnitude and restoring the sign: 1.26 to one
// decimal goes 12.6, 13.1, 13 and gives 1.3, and -1.26 gives -1.3. The 32-bit cap lowers the
// largest result as decimals grow: with 2 of them it is 21474836.47.
double RoundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::fabs(value) * scale + 0.5;
    // The scaled value is kept in 32 bits, as the edits have always done.
    const auto whole = static_cast<std::int32_t>(std::min(scaled, 2147483647.0));
    const double rounded = double(whole) / scale;
    return value < 0 ? -rounded : rounded;
}

// Reads as far as the text looks like a number and ignores the rest, so a suffix does no harm:
// "-12.5%" gives -12.5. Text without leading digits gives 0. Only a point separates the fraction,
// so callers convert a decimal comma beforehand.
double ParseDecimal(const QString& text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(u'-');
    if (negative)
        ++i;
    double whole = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        whole = whole * 10 + (text[i].unicode() - u'0');
    double fraction = 0;
    if (i < text.size() && text[i] == u'.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
            fraction += (text[i].unicode() - u'0') * scale;
            scale /= 10;
        }
    }
    const double sum = whole + fraction;
    return negative ? -sum : sum;
}

}  // namespace qx::pagedesign

namespace {

constexpr int kTextValueRange = 6174;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal integer as the edits read it: an optional "-" and the digits that follow.
int parseInteger(const QString& text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(u'-');
    if (negative)
        ++i;
    long long value = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Capped after each digit, so that a long row of digits can overflow neither the running
        // value nor the int returned.
        if (value > 2147483647LL)
            value = 2147483647LL;
    }
    return int(negative ? -value : value);
}

}  // namespace

CPDE_PDNumberEdit::CPDE_PDNumberEdit(CPDE_PageDesignModule* module, QWidget* parent)
    : CPDE_CMDlg_CustomEdit(parent)
    , m_module(module)
{
    SetApp(module ? module->GetApp() : nullptr);
    // textChanged fires for setText as well as for typing, which is why showText has to raise
    // m_selfChange.
    connect(this, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
}

int CPDE_PDNumberEdit::SetMode(int mode)
{
    m_mode = mode;
    return 1;
}

int CPDE_PDNumberEdit::SetRange(double min, double max)
{
    // The limits are rounded with the decimals in force at this moment; changing m_decimals later
    // does not round them again.
    m_min = qx::pagedesign::RoundTo(min, m_decimals);
    m_max = qx::pagedesign::RoundTo(max, m_decimals);
    m_hasMin = m_hasMax = true;
    return 1;
}

int CPDE_PDNumberEdit::SetMax(double max)
{
    m_max = qx::pagedesign::RoundTo(max, m_decimals);
    m_hasMax = true;
    return 1;
}

void CPDE_PDNumberEdit::SetIntRange(int min, int max)
{
    // Leaves m_hasMin and m_hasMax alone, the flags the decimal methods test; the integer methods
    // ask hasIntRange instead.
    m_min = min;
    m_max = max;
}

QChar CPDE_PDNumberEdit::SetSuffix(QChar suffix)
{
    // The text on display is not rewritten; the new suffix appears the next time a value is shown.
    const QChar previous = m_suffix;
    m_suffix = suffix;
    return previous;
}

bool CPDE_PDNumberEdit::decimalComma() const
{
    return qx::editing::IsDecimalCommaLanguage(m_app);
}

void CPDE_PDNumberEdit::showText(const QString& text)
{
    // Setting the same text again would gain nothing and cost the user the cursor position,
    // selection and undo history, which setText resets.
    if (text == this->text())
        return;
    m_selfChange = 1;
    setText(text);
    m_selfChange = 0;
}

bool CPDE_PDNumberEdit::SetIntValue(int value)
{
    // A refused value changes neither m_value nor the text, so the caller can tell from the result
    // that the old number still stands.
    if (hasIntRange() && (value < int(m_min) || value > int(m_max)))
        return false;
    m_value = value;
    QString text = QString::number(value);
    if (!m_suffix.isNull())
        text += m_suffix;
    showText(text);
    return true;
}

bool CPDE_PDNumberEdit::SetDecimalValue(double value)
{
    // The small margin lets a value through that misses a limit only by floating-point error.
    if ((m_hasMax && value > m_max + 0.000001) || (m_hasMin && value < m_min - 0.000001))
        return false;
    m_value = qx::pagedesign::RoundTo(value, m_decimals);
    QString text = QString::asprintf("%f", m_value).left(15);
    // Turns "12.500000" into "12.5" and "3.000000" into "3". This has to happen before the suffix
    // is added, because the loop looks for zeros at the very end.
    if (m_trimZeros && text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (!m_suffix.isNull())
        text += m_suffix;
    if (m_app && decimalComma())
        m_app->LocalizeDecimalSeparator(&text, 0);
    showText(text);
    return true;
}

double CPDE_PDNumberEdit::GetDecimalValue()
{
    QString text = this->text();
    if (m_app && decimalComma())
        m_app->LocalizeDecimalSeparator(&text, 1);
    // Text that reads as out of range does not reach m_value; the last accepted number is returned
    // and the display stays untouched.
    const double read = qx::pagedesign::RoundTo(qx::pagedesign::ParseDecimal(text), m_decimals);
    if ((!m_hasMin || read >= m_min) && (!m_hasMax || read <= m_max))
        m_value = read;
    return m_value;
}

void CPDE_PDNumberEdit::keyPressEvent(QKeyEvent* event)
{
    const QChar ch = qx::editing::TypedChar(event);
    // Clipboard and editing keys, and every key with Ctrl held, as the standard edit has them.
    if (ch.isNull() || (event->modifiers() & Qt::ControlModifier)) {
        StandardKey(event);
        return;
    }
    // The language's own separator is admitted too, and read as a point on leaving.
    const bool separator = ch == u'.' || (ch == u',' && m_mode == kDecimal && decimalComma());
    // A point passes in integer mode too, and OnTextChanged then cuts the text there.
    if (isAsciiDigit(ch) || ch == QChar(8) || ch == u'-' || separator) {
        StandardKey(event);
        return;
    }
    // Accepting the event without acting on it swallows the key, so it does not travel on to the
    // dialog.
    event->accept();
}

void CPDE_PDNumberEdit::PasteIn()
{
    const QString text = ClipboardText();
    // insert replaces the selection and raises textChanged, so OnTextChanged filters pasted text
    // just as it does typed text.
    if (!text.isEmpty())
        insert(text);
}

void CPDE_PDNumberEdit::OnTextChanged()
{
    // The flag is used up by the one change it was raised for, so the next change counts as the
    // user's.
    if (m_selfChange) {
        m_selfChange = 0;
        return;
    }
    const QString typed = text();
    // Leading zeros followed by a digit go.
    QString text = typed;
    // Stops before the last zero of a row unless a digit follows: "007" becomes "7", while "0" and
    // "0.5" stay.
    qsizetype zeros = 0;
    while (zeros + 1 < text.size() && text[zeros] == u'0' && isAsciiDigit(text[zeros + 1]))
        ++zeros;
    text.remove(0, zeros);
    const bool comma = m_mode == kDecimal && decimalComma();
    bool separatorSeen = false, minusSeen = false;
    qsizetype accepted = 0;
    for (; accepted < text.size(); ++accepted) {
        const QChar c = text[accepted];
        if (isAsciiDigit(c))
            continue;
        if (m_mode == kDecimal && !separatorSeen && (c == u'.' || (comma && c == u','))) {
            separatorSeen = true;
            continue;
        }
        if (c == u'-' && !minusSeen) {
            minusSeen = true;
            continue;
        }
        break;
    }
    // An emptied field also ends here, so the user may clear it before typing a new number.
    if (accepted == text.size()) {
        emit numberChanged();
        return;
    }
    // The suffix itself stops the scan, so it is put back before comparing. With the suffix "%",
    // "50%" is cut to "50", completed to "50%" and found unchanged, whereas "5x0%" becomes "5%".
    QString corrected = text.left(accepted);
    if (corrected.isEmpty())
        corrected = QStringLiteral("0");
    if (!m_suffix.isNull() && !corrected.endsWith(m_suffix))
        corrected += m_suffix;
    if (corrected != text) {
        showText(corrected);
        return;
    }
    emit numberChanged();
}

void CPDE_PDNumberEdit::focusOutEvent(QFocusEvent* event)
{
    CPDE_CMDlg_CustomEdit::focusOutEvent(event);
    // Validation runs before the signal, so a receiver of focusLeft finds the corrected text and
    // value.
    OnKillFocus();
    emit focusLeft();
}

void CPDE_PDNumberEdit::OnKillFocus()
{
    // The message box and setFocus below can move the focus again; without this guard the same bad
    // text could be checked a second time inside the first check.
    if (m_validating)
        return;
    if (m_mode == kDecimal) {
        QString text = this->text();
        // Points and commas alike are read as the decimal point.
        if (m_app && decimalComma())
            m_app->LocalizeDecimalSeparator(&text, 1);
        double read = qx::pagedesign::RoundTo(qx::pagedesign::ParseDecimal(text), m_decimals);
        if (m_hasMax && read > m_max + 0.000001)
            read = m_max;
        else if (m_hasMin && read < m_min)
            read = m_min;
        m_value = read;
        SetDecimalValue(read);
        return;
    }
    const int read = parseInteger(text());
    // Without a range every value is taken.
    if (!hasIntRange() || (read >= int(m_min) && read <= int(m_max))) {
        m_value = read;
        SetIntValue(read);
        return;
    }
    // Taken before the text is replaced, because setText clears the selection and moves the cursor
    // to the end.
    const int start = selectionStart(), length = selectedText().size(), cursor = cursorPosition();
    m_validating = true;
    CPDE_PD_UIMgr* ui = m_module ? m_module->GetUIMgr() : nullptr;
    if (ui) {
        QString message = CPDE_PDStringLoader(m_module).LoadText(kTextValueRange);
        if (message.isEmpty())
            message = QStringLiteral("The value must be between %d and %d.");
        // The first placeholder is filled before the second is looked for, so the minimum has to
        // come first in the message text.
        message.replace(message.indexOf(QLatin1String("%d")), 2, QString::number(int(m_min)));
        message.replace(message.indexOf(QLatin1String("%d")), 2, QString::number(int(m_max)));
        ui->MessageBox(message, qx::platform::MB_OK | qx::platform::MB_ICONSTOP, QString(), nullptr,
            0, window());
    }
    QString previous = QString::number(int(m_value));
    if (!m_suffix.isNull())
        previous += m_suffix;
    showText(previous);
    setFocus(Qt::OtherFocusReason);
    // selectionStart gives -1 when nothing was selected. The cursor is limited to the restored
    // text, which may be shorter than the rejected one.
    if (start >= 0)
        setSelection(start, length);
    else
        setCursorPosition(std::min<int>(cursor, int(previous.size())));
    m_validating = false;
}

// ---- link button ----

CPDE_PD_HpperLinkCtrl::CPDE_PD_HpperLinkCtrl(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // With this attribute Qt repaints the button when the mouse enters or leaves, so those two
    // handlers need no update call.
    setAttribute(Qt::WA_Hover);
}

QSize CPDE_PD_HpperLinkCtrl::sizeHint() const
{
    // Measured with the same mnemonic handling as the painting, so the "&" marker takes no room.
    // The added size is the total for both sides: text of 60 by 15 asks for 68 by 21.
    const QFontMetrics metrics(font());
    return metrics.size(Qt::TextShowMnemonic, text()) + QSize(8, 6);
}

void CPDE_PD_HpperLinkCtrl::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(GetTextColor());
    int flags = Qt::TextShowMnemonic;
    // Where alignment bits compete, bottom beats vertical centring and right beats horizontal
    // centring; with none set the text goes to the top left. A format of 0x1C gives one line
    // centred both ways.
    flags |= (m_textFormat & 0x10) ? Qt::TextSingleLine : Qt::TextWordWrap;
    flags |= (m_textFormat & 1) ? Qt::AlignBottom
        : (m_textFormat & 8)    ? Qt::AlignVCenter
                                : Qt::AlignTop;
    flags |= (m_textFormat & 2) ? Qt::AlignRight
        : (m_textFormat & 4)    ? Qt::AlignHCenter
                                : Qt::AlignLeft;
    painter.drawText(rect(), flags, text());
    if (m_state & kFocus) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CPDE_PD_HpperLinkCtrl::mousePressEvent(QMouseEvent* event)
{
    // These handlers set the bit but do not take it back, unlike focus and hover, which are
    // cleared on leaving.
    m_state |= kVisited;
    QPushButton::mousePressEvent(event);
}

void CPDE_PD_HpperLinkCtrl::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    m_state |= kFocus;
    update();
}

void CPDE_PD_HpperLinkCtrl::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    m_state &= ~kFocus;
    // The parent is repainted along with the button when the focus frame goes.
    if (parentWidget())
        parentWidget()->update();
    update();
}

void CPDE_PD_HpperLinkCtrl::enterEvent(QEnterEvent* event)
{
    m_state |= kHover;
    QPushButton::enterEvent(event);
}

void CPDE_PD_HpperLinkCtrl::leaveEvent(QEvent* event)
{
    m_state &= ~kHover;
    QPushButton::leaveEvent(event);
}
