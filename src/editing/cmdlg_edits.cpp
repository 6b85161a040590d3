#include "editing/cmdlg_edits.h"

#include "host/app.h"
#include "host/lang.h"
#include "host/preferences.h"
#include "pdfcore/number_format.h"
#include "platform/strings.h"
#include "viewer/platform_handler.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStringList>

namespace qx::editing {

bool IsDecimalCommaLanguage(IPDE_App* app)
{
    if (!app)
        return false;
    int id = 0;
    app->QueryLanguageId(id);
    switch (id) {
    case 49014:
    case 49016:
    case 49029:
    case 49039:
    // The languages whose numbers the host writes with "," (IPDE_App::LocalizeDecimalSeparator).
    case 13:
    case 15:
    case 28:
    case 38:
        return true;
    default:
        return false;
    }
}

QString ProgramText(IPDE_App* app, int id)
{
    QString text;
    if (app)
        app->LoadString(text, nullptr, qx::host::kProgramSection, id);
    return text;
}

QChar TypedChar(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace)
        return QChar(8);
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return {};
    return text.at(0);
}

}  // namespace qx::editing

namespace {

using namespace qx::editing;

// The control code of a Ctrl combination as the edit receives it (Ctrl+A is 1, ...); 0 for
// keys without one.
int controlCode(const QKeyEvent* event)
{
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    return 0;
}

bool ctrlHeld(const QKeyEvent* event)
{
    return event->modifiers().testFlag(Qt::ControlModifier);
}

}  // namespace

// ---- CPDE_CMDlg_CustomEdit

CPDE_CMDlg_CustomEdit::CPDE_CMDlg_CustomEdit(QWidget* parent)
    : QLineEdit(parent)
{}

QString CPDE_CMDlg_CustomEdit::ClipboardText()
{
    IPDE_PlatformHandler* handler = m_app ? GetSystemHandler(m_app) : nullptr;
    return handler ? handler->GetClipboardText(this) : QString();
}

BOOL CPDE_CMDlg_CustomEdit::PutOnClipboard(const QString& text)
{
    IPDE_PlatformHandler* handler = m_app ? GetSystemHandler(m_app) : nullptr;
    return handler ? handler->SetClipboardText(this, text) : 0;
}

void CPDE_CMDlg_CustomEdit::ClearSelection()
{
    if (hasSelectedText() && !isReadOnly())
        del();
}

void CPDE_CMDlg_CustomEdit::StandardKey(QKeyEvent* event)
{
    if (!ctrlHeld(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_C:
    case Qt::Key_Insert:
        if (!IsPasswordStyle())
            CopySelectedText();
        return;
    case Qt::Key_X:
        if (!IsPasswordStyle() && !isReadOnly()) {
            CopySelectedText();
            ClearSelection();
        }
        return;
    case Qt::Key_V:
        if (!isReadOnly()) {
            const QString text = ClipboardText();
            if (!text.isEmpty())
                insert(text);
        }
        return;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
}

void CPDE_CMDlg_CustomEdit::CopySelectedText()
{
    if (m_app && hasSelectedText())
        PutOnClipboard(selectedText());
}

void CPDE_CMDlg_CustomEdit::AddMenuItem(QMenu* menu, int command, int textId, bool enabled)
{
    QAction* action = menu->addAction(ProgramText(m_app, textId));
    qx::host::SetMenuCommandId(action, static_cast<unsigned>(command));
    action->setEnabled(enabled);
}

void CPDE_CMDlg_CustomEdit::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::PopupFocusReason);
    QMenu* menu = CreateContextMenu(this);
    if (!menu) {
        event->ignore();
        return;
    }
    QAction* chosen = menu->exec(event->globalPos());
    const int command = chosen ? static_cast<int>(qx::host::GetMenuCommandId(chosen)) : 0;
    delete menu;
    if (command)
        OnMenuCommand(command);
}

QMenu* CPDE_CMDlg_CustomEdit::CreateContextMenu(QWidget* parent)
{
    return CreateClipboardMenu(parent, true);
}

QMenu* CPDE_CMDlg_CustomEdit::CreateClipboardMenu(QWidget* parent, bool copyAllowed)
{
    auto* menu = new QMenu(parent);
    const bool copy = hasSelectedText() && copyAllowed;
    const bool edit = copy && !isReadOnly();
    AddMenuItem(menu, kCmdEditCopy, kTextMenuCopy, copy);
    AddMenuItem(menu, kCmdEditCut, kTextMenuCut, edit);
    AddMenuItem(menu, kCmdEditDelete, kTextMenuDelete, edit);
    AddMenuItem(menu, kCmdEditPaste, kTextMenuPaste, !ClipboardText().isEmpty() && !isReadOnly());
    return menu;
}

void CPDE_CMDlg_CustomEdit::OnMenuCommand(int command)
{
    switch (command) {
    case kCmdEditCopy:
        CopyOut();
        break;
    case kCmdEditCut:
        CopyOut();
        ClearSelection();
        break;
    case kCmdEditDelete:
        ClearSelection();
        break;
    case kCmdEditPaste:
        if (!isReadOnly())
            PasteIn();
        break;
    default:
        break;
    }
}

// ---- CPDE_CMDlg_EditCtrl

void CPDE_CMDlg_EditCtrl::PasteIn()
{
    const QString text = ClipboardText();
    if (!text.isEmpty())
        insert(text);
}

void CPDE_CMDlg_EditCtrl::keyPressEvent(QKeyEvent* event)
{
    if (ctrlHeld(event) && event->key() == Qt::Key_C) {
        if (!IsPasswordStyle())
            CopySelection();
        return;
    }
    if (ctrlHeld(event) && event->key() == Qt::Key_A) {
        selectAll();
        return;
    }
    StandardKey(event);
}

QMenu* CPDE_CMDlg_EditCtrl::CreateContextMenu(QWidget* parent)
{
    return CreateClipboardMenu(parent, !IsPasswordStyle());
}

// ---- E-mail addresses

namespace {

bool isLowerAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool isLocalMark(QChar c)
{
    return c == u'.' || c == u'-' || c == u'_';
}

bool validLocalPart(const QString& local)
{
    if (local.size() < 2 || local.size() > 30)
        return false;
    if (isLocalMark(local.front()) || isLocalMark(local.back()))
        return false;
    for (qsizetype i = 0; i < local.size(); ++i) {
        const QChar c = local.at(i);
        if (!isLowerAlnum(c) && !isLocalMark(c))
            return false;
        if (i > 0 && isLocalMark(c) && isLocalMark(local.at(i - 1)))
            return false;
    }
    return true;
}

bool validDomain(const QString& domain)
{
    if (domain.size() < 3 || domain.size() > 255)
        return false;
    const qsizetype dot = domain.indexOf(u'.', 1);
    if (dot < 0 || dot == domain.size() - 1 || domain.startsWith(u'.') || domain.endsWith(u'.'))
        return false;
    if (domain.contains(QStringLiteral("..")))
        return false;
    for (const QString& label : domain.split(u'.')) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        if (label.startsWith(u'-') || label.endsWith(u'-') || label.contains(QStringLiteral("--")))
            return false;
        for (QChar c : label)
            if (!isLowerAlnum(c) && c != u'-')
                return false;
    }
    return true;
}

}  // namespace

BOOL IsValidEmailAddress(const QString& address)
{
    if (address.count(u'@') != 1)
        return 0;
    const qsizetype at = address.indexOf(u'@');
    if (at == 0 || at == address.size() - 1)
        return 0;
    return validLocalPart(address.left(at)) && validDomain(address.mid(at + 1)) ? 1 : 0;
}

BOOL IsValidEmailList(const QString& text)
{
    QString rest = text.toLower();
    qsizetype start = 0;
    while (start < rest.size() && rest.at(start).isSpace())
        ++start;
    rest = rest.mid(start);
    if (rest.startsWith(QStringLiteral("mailto:")))
        rest = rest.mid(7);
    const QStringList parts = rest.split(u';', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return 0;
    for (const QString& part : parts)
        if (!IsValidEmailAddress(part))
            return 0;
    return 1;
}

BOOL IsValidEmailList(QLineEdit* edit)
{
    return edit ? IsValidEmailList(edit->text()) : 0;
}

// ---- CPDE_CMDlg_NumberEdit

CPDE_CMDlg_NumberEdit::CPDE_CMDlg_NumberEdit(QWidget* parent)
    : CPDE_CMDlg_CustomEdit(parent)
{}

QChar CPDE_CMDlg_NumberEdit::DecimalSeparator()
{
    return IsDecimalCommaLanguage(m_app) ? QChar(u',') : QChar(u'.');
}

BOOL CPDE_CMDlg_NumberEdit::IsValidText(const QByteArray& text)
{
    const char separator = DecimalSeparator().toLatin1();
    bool separatorSeen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '-') {
            if (i != 0 || !m_allowNegative)
                return 0;
        } else if (c == separator) {
            if (!m_decimal || separatorSeen)
                return 0;
            separatorSeen = true;
        } else if (c < '0' || c > '9') {
            return 0;
        }
    }
    return 1;
}

void CPDE_CMDlg_NumberEdit::SetMaxValue(double value)
{
    if (m_decimal)
        m_decMax = value;
    else
        m_intMax = static_cast<int>(value);
}

void CPDE_CMDlg_NumberEdit::SetMinValue(double value)
{
    if (m_decimal)
        m_decMin = value;
    else
        m_intMin = static_cast<int>(value);
}

double CPDE_CMDlg_NumberEdit::GetValue()
{
    QString value = text();
    if (m_app)
        m_app->LocalizeDecimalSeparator(&value, 1);
    if (IsDecimalCommaLanguage(m_app))
        value.replace(u',', u'.');
    return qx::host::PreferenceReal(value);
}

int CPDE_CMDlg_NumberEdit::GetIntValue()
{
    return qx::host::LeadingDecimal(text());
}

void CPDE_CMDlg_NumberEdit::OnChar(QChar ch, bool ctrl)
{
    if (!ctrl) {
        Enter(ch, false);
        return;
    }
    switch (ch.unicode()) {
    case 1:
        selectAll();
        break;
    case 3:
        CopySelectedText();
        break;
    case 22:
        Paste();
        break;
    case 24:
        CopySelectedText();
        ClearSelection();
        break;
    case 26:
        undo();
        break;
    default:
        break;
    }
}

void CPDE_CMDlg_NumberEdit::OnCtrlKey(QKeyEvent* event)
{
    if (const int code = controlCode(event))
        OnChar(QChar(code), true);
    else
        QLineEdit::keyPressEvent(event);
}

void CPDE_CMDlg_NumberEdit::keyPressEvent(QKeyEvent* event)
{
    if (ctrlHeld(event)) {
        OnCtrlKey(event);
        return;
    }
    const QChar ch = TypedChar(event);
    if (ch.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    OnChar(ch, false);
}

void CPDE_CMDlg_NumberEdit::focusOutEvent(QFocusEvent* event)
{
    if (!m_suffix.isNull() && !text().isEmpty() && IsValidText(text().toLatin1()))
        setText(text() + m_suffix);
    QLineEdit::focusOutEvent(event);
}

void CPDE_CMDlg_NumberEdit::Enter(QChar ch, bool directWrite)
{
    const bool percent = m_suffix == u'%';
    auto selStart = [this] { return hasSelectedText() ? selectionStart() : cursorPosition(); };
    auto selEnd = [this] {
        return hasSelectedText() ? selectionStart() + static_cast<int>(selectedText().size())
                                 : cursorPosition();
    };
    if (percent) {
        const int length = static_cast<int>(text().size());
        int start = selStart();
        int end = selEnd();
        if (length > 0 && (start == length || end == length)) {
            start = start == length ? length - 1 : start;
            end = end == length ? length - 1 : end;
            setSelection(start, end - start);
            if (start == end)
                setCursorPosition(start);
        }
    }

    if (ch.unicode() == 8) {
        backspace();
    } else {
        ClearSelection();
        QString candidate = text();
        if (!m_suffix.isNull() && !candidate.isEmpty())
            candidate.chop(1);
        const int at = std::min(cursorPosition(), static_cast<int>(candidate.size()));
        candidate.insert(at, ch);
        while (candidate.size() >= 2 && candidate.at(0) == u'0' && candidate.at(1).isDigit()) {
            candidate.remove(0, 1);
            directWrite = true;
        }
        if (!IsValidText(candidate.toLatin1()))
            return;

        if (m_decimal && m_decMax >= m_decMin) {
            QString value = candidate;
            value.replace(u',', u'.');
            if (qx::host::PreferenceReal(value) > m_decMax) {
                setText(QString::fromStdString(qx::pdfcore::formatF(m_decMax, 2)));
                end(false);
                return;
            }
        } else if (!m_decimal && m_intMax >= m_intMin) {
            const int value = qx::host::LeadingDecimal(candidate);
            if (value < m_intMin || value > m_intMax) {
                setText(QString::number(value < m_intMin ? m_intMin : m_intMax));
                end(false);
                return;
            }
        }

        if (directWrite) {
            const int start = selStart();
            const int length = selEnd() - start;
            if (percent && !candidate.endsWith(u'%'))
                candidate += u'%';
            setText(candidate);
            setSelection(start, length);
            if (length == 0)
                setCursorPosition(start);
            return;
        }
        insert(QString(ch));
    }

    if (percent) {
        if (GetValue() > 100.0) {
            setText(QStringLiteral("100%"));
            setCursorPosition(3);
        } else if (!text().endsWith(u'%')) {
            const int position = cursorPosition();
            setText(text() + u'%');
            setCursorPosition(position);
        }
    }
}

void CPDE_CMDlg_NumberEdit::Paste()
{
    if (!m_app)
        return;
    const QString text = ClipboardText();
    for (QChar ch : text) {
        Enter(ch, true);
        end(false);
    }
}

void CPDE_CMDlg_NumberEdit::OnMenuCommand(int command)
{
    if (m_app)
        CPDE_CMDlg_CustomEdit::OnMenuCommand(command);
}

// ---- CPDE_CMDlg_FilterEdit

BOOL CPDE_CMDlg_FilterEdit::IsValidText(const QByteArray& text)
{
    if (text.isEmpty() || m_refused.isEmpty())
        return 1;
    const QString last = qx::platform::toWide(
        std::string_view(text.constData() + text.size() - 1, 1), qx::platform::CP_LATIN1);
    return m_refused.contains(last) ? 0 : 1;
}

void CPDE_CMDlg_FilterEdit::Paste()
{
    if (!m_app)
        return;
    QString pasted = ClipboardText();
    if (pasted.isEmpty())
        return;
    QString kept;
    for (QChar c : pasted)
        if (!m_refused.contains(c))
            kept += c;
    setText(text() + kept);
    end(false);
}

void CPDE_CMDlg_FilterEdit::OnChar(QChar ch, bool ctrl)
{
    if (ctrl) {
        if (ch.unicode() == 1)
            selectAll();
        return;
    }
    if (ch.unicode() == 8) {
        backspace();
        return;
    }
    ClearSelection();
    // The text up to the typed character, so that it is tested wherever it goes.
    QString candidate = text().left(cursorPosition()) + ch;
    // A character beyond Latin-1 is tested by itself rather than by a replacement byte.
    const bool refused = candidate.back().unicode() > 0xFF
        ? m_refused.contains(candidate.back())
        : !IsValidText(qx::platform::toByteArray(qx::platform::toLatin1(candidate)));
    if (refused)
        return;
    insert(QString(ch));
}

void CPDE_CMDlg_FilterEdit::OnCtrlKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A)
        selectAll();
    else
        StandardKey(event);
}

// ---- CPDE_CMDlg_PasswordEdit

CPDE_CMDlg_PasswordEdit::CPDE_CMDlg_PasswordEdit(QWidget* parent)
    : CPDE_CMDlg_CustomEdit(parent)
    , m_placeholder(6, QChar(0xFF))
{
    setEchoMode(QLineEdit::Password);
    connect(this, &QLineEdit::textEdited, this, [this] { m_showsStored = false; });
}

void CPDE_CMDlg_PasswordEdit::SetPlaceholderText(const QString& text)
{
    const bool showing = m_showsStored && QLineEdit::text() == m_placeholder;
    m_placeholder = text;
    if (showing)
        setText(m_placeholder);
}

void CPDE_CMDlg_PasswordEdit::SetPassword(const QString& password)
{
    m_password = password;
    if (!m_password.isEmpty() && (m_showsStored || text().isEmpty())) {
        m_showsStored = true;
        if (!hasFocus())
            setText(m_placeholder);
    }
}

QString& CPDE_CMDlg_PasswordEdit::GetPassword(QString& out)
{
    if (!m_showsStored && text() != m_placeholder)
        m_password = text();
    out = m_password;
    return out;
}

void CPDE_CMDlg_PasswordEdit::focusInEvent(QFocusEvent* event)
{
    if (text() == m_placeholder) {
        const bool stored = m_showsStored;
        clear();
        m_showsStored = stored;
    }
    QLineEdit::focusInEvent(event);
}

void CPDE_CMDlg_PasswordEdit::focusOutEvent(QFocusEvent* event)
{
    // An untouched field shows again that a password is there.
    if (m_showsStored && text().isEmpty())
        setText(m_placeholder);
    QLineEdit::focusOutEvent(event);
}

void CPDE_CMDlg_PasswordEdit::PasteText()
{
    if (!m_app || isReadOnly())
        return;
    const QString text = ClipboardText();
    if (text.isEmpty())
        return;
    for (QChar c : text)
        if (c.unicode() > 127)
            return;
    insert(text);
    m_showsStored = false;
}

void CPDE_CMDlg_PasswordEdit::keyPressEvent(QKeyEvent* event)
{
    if (!ctrlHeld(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (controlCode(event)) {
    case 1:
        selectAll();
        break;
    case 22:
        PasteText();
        break;
    case 26:
        undo();
        break;
    default:
        break;
    }
}

QMenu* CPDE_CMDlg_PasswordEdit::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    AddMenuItem(menu, kCmdEditDelete, kTextMenuDelete, hasSelectedText() && !isReadOnly());
    AddMenuItem(menu, kCmdEditPaste, kTextMenuPaste, !ClipboardText().isEmpty() && !isReadOnly());
    return menu;
}

void CPDE_CMDlg_PasswordEdit::OnMenuCommand(int command)
{
    if (command != kCmdEditDelete && command != kCmdEditPaste)
        return;
    const QString before = text();
    CPDE_CMDlg_CustomEdit::OnMenuCommand(command);
    if (text() != before)
        m_showsStored = false;
}
