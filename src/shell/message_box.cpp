/*
 * Builds and runs a modal message box whose layout is computed by hand instead of by a Qt layout.
 * The constructor settles icon, texts, fonts and direction, then calls layoutBox, which adds the
 * buttons, measures the text and fixes the size; paintEvent draws the text. Button clicks, Escape
 * and the close button all lead to onCommand, which decides the id that DoModal returns.
 * Translated button texts and the reading direction come from program-wide services, which a box
 * reads during construction, so they have to be set before. CFXMessageBoxPrompter turns a platform
 * request into such a box.
 */
#include "shell/message_box.h"

#include "platform/messages.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

using namespace qx::platform;

namespace qx::shell {

namespace {

MessageBoxServices& services()
{
    static MessageBoxServices s;
    return s;
}

struct ButtonEntry {
    int id;
    unsigned number;
    const char* text;
};

// Besides the texts, the table fixes which ids can close a box: onCommand ignores an id without an
// entry here, that of a custom button included.
constexpr ButtonEntry kButtons[] = {
    {IDOK, 800, "OK"},
    {IDCANCEL, 801, "Cancel"},
    {IDABORT, 802, "&Abort"},
    {IDRETRY, 803, "&Retry"},
    {IDIGNORE, 804, "&Ignore"},
    {IDYES, 805, "&Yes"},
    {IDNO, 806, "&No"},
    {IDTRYAGAIN, 809, "&Try Again"},
    {IDCONTINUE, 810, "&Continue"},
};

const ButtonEntry* findButton(int id)
{
    for (const ButtonEntry& e : kButtons) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

// A button text as the clipboard copy shows it: "&&" gives "&", a single "&" is dropped.
QString withoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "Save && &Quit" becomes "Save & Quit": the pair gives one character and the single mark
        // is skipped. A lone mark at the very end is dropped too.
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

constexpr int kMaxButtonWidth = 522;
constexpr int kButtonTextPadding = 10;

}  // namespace

const MessageBoxServices& messageBoxServices()
{
    return services();
}

// Hands back the services that were in force, so that a caller can restore them later.
MessageBoxServices setMessageBoxServices(MessageBoxServices s)
{
    MessageBoxServices previous = std::move(services());
    services() = std::move(s);
    return previous;
}

unsigned buttonTextNumber(int id)
{
    const ButtonEntry* e = findButton(id);
    return e ? e->number : 0;
}

QString standardButtonText(int id)
{
    const ButtonEntry* e = findButton(id);
    return e ? QString::fromLatin1(e->text) : QString();
}

QList<int> standardButtons(unsigned type, bool rightToLeft)
{
    QList<int> ids;
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        ids = {IDOK};
        break;
    case MB_OKCANCEL:
        ids = {IDOK, IDCANCEL};
        break;
    case MB_ABORTRETRYIGNORE:
        ids = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        ids = {IDYES, IDNO, IDCANCEL};
        break;
    case MB_YESNO:
        ids = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        ids = {IDRETRY, IDCANCEL};
        break;
    case MB_CANCELTRYCONTINUE:
        ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        break;
    default:
        break;
    }
    // layoutBox mirrors the positions as well, so the two steps have to be read together:
    // MB_OKCANCEL becomes IDCANCEL, IDOK in the list, and after the mirroring IDOK stands on the
    // left again. The default index counts in the reversed list.
    if (rightToLeft)
        std::reverse(ids.begin(), ids.end());
    return ids;
}

}  // namespace qx::shell

using namespace qx::shell;

namespace {

QWidget* activeOwner()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activePopupWidget())
        return w;
    return QApplication::activeWindow();
}

}  // namespace

CFXMessageBox::CFXMessageBox(const FXMessageBoxParams& params)
    : QDialog(params.owner ? params.owner : activeOwner())
    , m_params(params)
{
    const unsigned style = m_params.style;

    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        m_icon = this->style()->standardIcon(QStyle::SP_MessageBoxCritical);
        break;
    case MB_ICONQUESTION:
        m_icon = this->style()->standardIcon(QStyle::SP_MessageBoxQuestion);
        break;
    case MB_ICONEXCLAMATION:
        m_icon = this->style()->standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    case MB_ICONASTERISK:
        m_icon = this->style()->standardIcon(QStyle::SP_MessageBoxInformation);
        break;
    case MB_USERICON:
        m_icon = m_params.icon;
        break;
    default:
        break;
    }
    if (!m_icon.isNull()) {
        const int extent = this->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        m_iconSize = QSize(extent, extent);
    }

    m_caption =
        m_params.caption.isNull() ? QStringLiteral("Error") : loadString(m_params.caption, 4095);
    m_text = loadString(m_params.text, 4095);
    m_checkText = loadString(m_params.checkText, 4095);

    // MB_DEFBUTTON2 is 0x100 and gives index 1; MB_DEFBUTTON4 gives 3. A larger value gives -1: no
    // button is the default, and showEvent beeps.
    const unsigned def = style & MB_DEFMASK;
    m_defaultIndex = def <= MB_DEFBUTTON4 ? static_cast<int>(def >> 8) : -1;

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    if (style & MB_SYSTEMMODAL)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowTitle(m_caption);

    const MessageBoxServices& current = messageBoxServices();
    m_rightToLeft =
        current.isRightToLeft ? current.isRightToLeft() : QGuiApplication::isRightToLeft();
    setLayoutDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    m_textFlags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignTop |
        ((style & MB_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);

    m_buttonFont = QFont(QStringLiteral("Tahoma"));
    m_buttonFont.setStyleHint(QFont::SansSerif);
    m_buttonFont.setPixelSize(15);
    m_buttonFont.setWeight(QFont::Normal);

    m_messageFont = QApplication::font("QMessageBox");
    m_messageFont.setFamilies({QStringLiteral("Tahoma")});
    m_messageFont.setStyleHint(QFont::SansSerif);

    // This comes last because it needs the icon size, texts, fonts, flags, direction and default
    // index set above.
    layoutBox();
}

CFXMessageBox::~CFXMessageBox() = default;

QString CFXMessageBox::loadString(const FXMessageBoxString& s, int maxLength) const
{
    QString text;
    // A number from 1 to 65535 names a text to load, first in the wanted language and then in
    // language 0; with other numbers the text given directly is used. Without an instance callback
    // a number yields an empty text.
    if (s.number != 0 && s.number <= 0xFFFF) {
        if (m_params.instance) {
            text = m_params.instance(s.number, m_params.language);
            if (text.isEmpty() && m_params.language != 0)
                text = m_params.instance(s.number, 0);
        }
    } else {
        text = s.text;
    }
    if (text.size() > maxLength)
        text.truncate(maxLength);
    return text;
}

void CFXMessageBox::AddStandardButtons(unsigned type)
{
    for (int id : standardButtons(type, m_rightToLeft))
        AddButton(id, QString());
}

// An empty text is filled from the service in the box's language, then in language 0, and at last
// from the table. The order of calls matters: a button's position in m_buttons is compared with
// the default index, and m_buttonX adds up the width of the row for layoutBox.
void CFXMessageBox::AddButton(int id, const QString& givenText)
{
    QString text = givenText;
    if (text.isEmpty()) {
        const MessageBoxServices& current = messageBoxServices();
        const unsigned number = buttonTextNumber(id);
        if (number != 0 && current.buttonText) {
            text = current.buttonText(number, m_params.language);
            if (text.isEmpty() && m_params.language != 0)
                text = current.buttonText(number, 0);
            if (text.size() > 255)
                text.truncate(255);
        }
        if (text.isEmpty())
            text = standardButtonText(id);
    }

    auto* button = new QPushButton(text, this);
    button->setFont(m_buttonFont);
    const QFontMetrics fm(m_buttonFont);
    const QFontMetrics dm(m_messageFont);
    const int baseX = std::max(1, dm.averageCharWidth());
    const int baseY = std::max(1, dm.height());
    // Sizes are in dialog units: a quarter of the average character width across, an eighth of the
    // font height down. With a character width of 7 a button gets 52 * 7 / 4 = 91 pixels; a text
    // wider than 81 widens it to the text plus 10, up to 522.
    int width = 52 * baseX / 4;
    const int height = 14 * baseY / 8;
    const int textWidth = fm.horizontalAdvance(withoutMnemonics(text));
    if (textWidth > width - kButtonTextPadding)
        width = std::min(textWidth + kButtonTextPadding, kMaxButtonWidth);
    button->setGeometry(m_buttonX, 0, width, height);
    // Before the append, size() is the index that this button will get.
    if (m_buttons.size() == m_defaultIndex)
        button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, id] { onCommand(id); });
    m_buttonX += width + 4 * baseX / 4;
    m_buttons.append(button);
    m_ids.append(id);
    if (id == IDCANCEL)
        m_hasCancel = true;
}

// Meant to run once, from the constructor: it appends buttons and creates the check box, so a
// second run would double them.
void CFXMessageBox::layoutBox()
{
    const QFontMetrics fm(m_messageFont);
    const int baseX = std::max(1, fm.averageCharWidth());
    const int baseY = std::max(1, fm.height());
    auto dx = [&](int du) { return du * baseX / 4; };
    auto dy = [&](int du) { return du * baseY / 8; };
    m_marginLeft = dx(7);
    const int marginTop = dy(7);
    m_marginRight = dx(5);
    const int marginBottom = dy(7);
    const int iconGap = dx(12);
    const int verticalGap = dy(9);
    const int checkHeight = dy(10);
    const int buttonHeight = dy(14);
    const int buttonGap = dx(4);

    if (!m_params.noStandardButtons)
        AddStandardButtons(m_params.style & MB_TYPEMASK);
    // Custom buttons follow the standard ones, so the default index runs on into them. An id of 0
    // marks a free slot.
    for (int i = 0; i < 4; ++i) {
        if (m_params.customIds[i] != 0)
            AddButton(m_params.customIds[i], loadString(m_params.customTexts[i], 4095));
    }
    // A lone button with type MB_OK counts as a single OK even if it is a custom one; onCommand
    // then turns its id into IDOK.
    m_singleOk = m_buttons.size() == 1 && (m_params.style & MB_TYPEMASK) == MB_OK;

    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect workArea = scr ? scr->availableGeometry() : QRect(0, 0, 800, 600);
    // Text wraps at half the width of the work area plus 80 pixels, which is 1040 for a width of
    // 1920.
    const QRect bounds(
        0, 0, workArea.width() / 2 + 80, std::max(1, workArea.height() - buttonHeight - buttonGap));
    const QRect measured = fm.boundingRect(bounds, m_textFlags, m_text);
    const int textWidth = m_text.isEmpty() ? 0 : measured.width();
    const int textHeight = m_text.isEmpty() ? 0 : measured.height();

    const bool hasIcon = !m_icon.isNull();
    const int iconWidth = hasIcon ? m_iconSize.width() : 0;
    const int iconHeight = hasIcon ? m_iconSize.height() : 0;
    const int indent = hasIcon ? iconWidth + iconGap : 0;

    int contentWidth = textWidth + indent;
    if (m_params.checkBox) {
        contentWidth = std::max(contentWidth,
            fm.horizontalAdvance(m_checkText) + 2 * checkHeight + (hasIcon ? iconWidth : 0));
    }
    // m_buttonX stands one gap past the last button: two buttons of 91 with gaps of 7 give 196,
    // and less 7 the row is 189 wide.
    const int buttonsWidth = m_buttons.isEmpty() ? 0 : m_buttonX - buttonGap;
    contentWidth = std::max(contentWidth, buttonsWidth);
    const int contentHeight = std::max(textHeight, iconHeight);

    m_iconRect = QRect(m_marginLeft, marginTop, iconWidth, iconHeight);
    int textX = m_marginLeft + indent;
    if (m_params.style & MB_RIGHT)
        textX = m_marginLeft + contentWidth - textWidth;
    // A text lower than the icon is centred beside it: heights of 16 and 32 move it down by 8.
    const int textY = marginTop + (textHeight < iconHeight ? (iconHeight - textHeight) / 2 : 0);
    m_textRect = QRect(textX, textY, textWidth, textHeight);

    int y = marginTop + contentHeight + verticalGap;
    if (m_params.checkBox) {
        m_checkBox = new QCheckBox(m_checkText, this);
        m_checkBox->setFont(m_messageFont);
        m_checkBox->setChecked(m_params.checkState != 0);
        int checkY = y;
        if (m_params.separator) {
            m_separatorY = y;
            checkY += verticalGap;
        }
        const int checkX = m_marginLeft + (hasIcon ? indent : 0);
        m_checkBox->setGeometry(checkX, checkY, m_marginLeft + contentWidth - checkX,
            std::max(checkHeight, m_checkBox->sizeHint().height()));
        y += checkHeight + verticalGap + (m_params.separator ? verticalGap : 0);
    }

    int x = m_marginLeft + (contentWidth - buttonsWidth) / 2;
    for (QPushButton* b : m_buttons) {
        b->move(x, y);
        x += b->width() + buttonGap;
    }

    const int width = m_marginLeft + contentWidth + m_marginRight;
    const int height = y + buttonHeight + marginBottom;
    setFixedSize(width, height);

    if (m_rightToLeft) {
        // Everything above was placed from the left; this flips a rectangle within the fixed
        // width. In a box 400 wide, x 12 and width 90 give 400 - 12 - 90 = 298.
        auto mirror = [width](QRect r) {
            return QRect(width - r.x() - r.width(), r.y(), r.width(), r.height());
        };
        m_iconRect = mirror(m_iconRect);
        m_textRect = mirror(m_textRect);
        for (QPushButton* b : m_buttons)
            b->setGeometry(mirror(b->geometry()));
        if (m_checkBox)
            m_checkBox->setGeometry(mirror(m_checkBox->geometry()));
    }

    // A single-OK box keeps its close button, since closing it can only mean IDOK. Changing a
    // window flag hides a visible window, so this belongs before the first show.
    if (!m_singleOk)
        setWindowFlag(Qt::WindowCloseButtonHint, false);
}

int CFXMessageBox::DoModal()
{
    return exec();
}

QList<int> CFXMessageBox::buttonIds() const
{
    return m_ids;
}

QPushButton* CFXMessageBox::button(int id) const
{
    const qsizetype i = m_ids.indexOf(id);
    return i < 0 ? nullptr : m_buttons.at(i);
}

bool CFXMessageBox::isCloseEnabled() const
{
    return windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

QString CFXMessageBox::copyText() const
{
    const QString line = QString(27, u'-') + QStringLiteral("\r\n");
    QString out =
        line + m_caption + QStringLiteral("\r\n") + line + m_text + QStringLiteral("\r\n") + line;
    if (m_params.checkBox)
        out += m_checkText + QStringLiteral("\r\n") + line;
    for (const QPushButton* b : m_buttons)
        out += withoutMnemonics(b->text()) + u' ';
    out += QStringLiteral("\r\n") + line;
    return out;
}

void CFXMessageBox::onCommand(int id)
{
    if (!findButton(id))
        return;
    // Cancel without a Cancel button comes from Escape or from closing. A Yes/No box ignores it
    // and stays open; a single-OK box takes it as OK.
    if (id == IDCANCEL && !m_hasCancel) {
        if (!m_singleOk)
            return;
        id = IDOK;
    }
    if (m_singleOk)
        id = IDOK;
    // The caller gets the id of the answer if the check box is ticked and 0 if not, written before
    // done ends the modal loop.
    if (m_params.checkResult)
        *m_params.checkResult = (m_checkBox && m_checkBox->isChecked()) ? id : 0;
    done(id);
}

void CFXMessageBox::reject()
{
    // QDialog calls reject on Escape and on closing. The base version is not called, so onCommand
    // can refuse and keep the box open.
    onCommand(IDCANCEL);
}

void CFXMessageBox::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    if (!m_icon.isNull())
        m_icon.paint(&p, m_iconRect);
    p.setFont(m_messageFont);
    p.setPen(palette().color(QPalette::WindowText));
    // Font and flags have to match those measured with in layoutBox, or the lines would wrap
    // differently from the space reserved for them.
    p.drawText(m_textRect, m_textFlags | Qt::TextDontClip, m_text);
    if (m_checkBox && m_params.separator && m_separatorY >= 0) {
        const int x1 = m_marginLeft;
        const int x2 = width() - m_marginRight;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(x1, m_separatorY, x2, m_separatorY);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(x1, m_separatorY + 1, x2, m_separatorY + 1);
    }
}

void CFXMessageBox::keyPressEvent(QKeyEvent* e)
{
    const bool ctrlInsert = e->key() == Qt::Key_Insert && e->modifiers() == Qt::ControlModifier;
    // Copying does not end the handling: the key still goes on to QDialog below, unlike F1.
    if (e->matches(QKeySequence::Copy) || ctrlInsert) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(copyText());
    }
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        showHelp();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CFXMessageBox::showHelp()
{
    FXHelpInfo info;
    info.size = sizeof(FXHelpInfo);
    info.window = this;
    info.contextId = m_windowHelpContextId;
    info.mousePos = QCursor::pos();
    if (m_params.helpCallback) {
        m_params.helpCallback(info);
    } else if (auto* owner = dynamic_cast<MessageTarget*>(parentWidget())) {
        // info lives on the stack, so the owner must not keep its address after this call. An
        // owner that is no MessageTarget gets nothing.
        owner->sendMessage(WM_HELP, 0, toLParam(&info));
    }
}

void CFXMessageBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Placing and focusing happen at the first show only, so a box that is shown again stays where
    // it was moved.
    if (m_initialised)
        return;
    m_initialised = true;
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area =
        owner ? owner->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
    if (m_defaultIndex >= 0 && m_defaultIndex < m_buttons.size()) {
        m_buttons.at(m_defaultIndex)->setFocus();
    } else {
        // Reached without a usable default, such as index -1, or MB_DEFBUTTON3 in a box of two
        // buttons.
        QApplication::beep();
        if (!m_buttons.isEmpty())
            m_buttons.first()->setFocus();
        else if (m_checkBox)
            m_checkBox->setFocus();
    }
}

int CFXMessageBoxPrompter::messageBox(const qx::platform::MessageBoxRequest& r, QWidget* parent)
{
    FXMessageBoxParams params;
    params.owner = parent;
    params.text = r.text;
    params.caption = r.caption.isEmpty() ? QStringLiteral("QuorixPDF") : r.caption;
    params.style = r.flags;
    const qx::shell::MessageBoxServices& services = qx::shell::messageBoxServices();
    if (services.isRightToLeft && services.isRightToLeft())
        params.style |= qx::shell::MB_RTLREADING;
    if (r.checkBox) {
        params.checkBox = 1;
        params.checkText = r.checkText;
        params.checkState = r.checkState;
    }
    CFXMessageBox box(params);
    const int result = runBox(box);
    // Unlike checkResult, this reports the plain tick as 1 or 0, whichever button ended the box.
    // It is read while the box still exists.
    if (r.checkBox && r.checkStateOut)
        *r.checkStateOut = box.checkBox() && box.checkBox()->isChecked() ? 1 : 0;
    return result;
}
