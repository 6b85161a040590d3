/*
 * Filters what is typed or pasted into a page-range field and translates between its text and
 * sorted 0-based page indexes. Key presses pass through keyPressEvent to OnChar, which judges one
 * character before it changes the text, while Paste inserts first and then judges the whole
 * result. Refused input ends in ShowInputError, which puts the old text back and raises a balloon
 * that a single-shot timer hides again. Accepted input is clamped to the page limits and then
 * reported through the owner's change callback. SetDocument supplies those limits, so it belongs
 * before any input that must respect them.
 */
#include "editing/page_input_edit.h"

#include "host/app.h"
#include "host/lang.h"
#include "pdfcore/document.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <unordered_set>

using namespace qx::editing;

namespace {

// Page lists of the documents hold 16-bit indexes; a range is never expanded beyond this
// while no document is bound.
constexpr int kUnboundPageLimit = 65536;

// Compares with the ASCII range because QChar::isDigit also accepts the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSeparator(QChar c)
{
    return c == u'-' || c == u',';
}

// The leading integer of an entry side, as an absolute value.
int absoluteLeading(QStringView text)
{
    // Widened before the sign is turned, because negating INT_MIN overflows an int: -2147483648
    // becomes 2147483648 here and is then cut to INT_MAX.
    const long long value = qx::host::LeadingDecimal(text);
    return static_cast<int>(std::min<long long>(value < 0 ? -value : value, INT_MAX));
}

}  // namespace

CGW_PageInputEdit::CGW_PageInputEdit(QWidget* parent)
    : CPDE_CMDlg_CustomEdit(parent)
{
    // Text reaches the field only through the filtered typing and paste.
    setAcceptDrops(false);
    // An input method delivers its text in an event of its own and not as a key press, so it would
    // miss OnChar.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The timer is a member and also a child of this widget. That causes no double delete: members
    // are destroyed before the QObject base, and the timer then leaves the list of children.
    m_balloonTimer.setParent(this);
    m_balloonTimer.setObjectName(QStringLiteral("qx_balloon_timer"));
    m_balloonTimer.setSingleShot(true);
    m_balloonTimer.setInterval(kBalloonTimeout);
    connect(&m_balloonTimer, &QTimer::timeout, this, [this] { OnTimer(0); });
}

CGW_PageInputEdit::~CGW_PageInputEdit()
{
    // Runs first, while the fields and the balloon still exist, so the owner can read them. Parts
    // of a derived class are already gone by then.
    if (m_destroyCallback)
        m_destroyCallback(this);
    // Deleting the child here also takes it off the widget's list of children, so the base
    // destructor does not delete it again.
    delete m_balloonWnd;
}

void CGW_PageInputEdit::SetDocument(IPDE_App* app, qx::pdfcore::Document* document, BOOL labelEntry)
{
    SetApp(app);
    m_document = document;
    m_labelEntry = labelEntry;
    // -1 means that no upper limit is known. Set before the document is asked, it keeps the limit
    // of an earlier document from surviving when the new one is null, closed or fails to count its
    // pages.
    m_maxPage = -1;
    if (document && document->isOpen()) {
        try {
            m_maxPage = document->pageCount();
        } catch (...) {
            m_maxPage = -1;
        }
    }
    // The minimum is 0 until the first call, so a typed "0" stands before it and becomes "1" after
    // it. Text already in the field is not clamped again here.
    m_minPage = 1;
}

// Works on a sorted copy, so the caller's order stays. The indexes 6, 0, 1, 2 become 1, 2, 3, 7
// and give "1-3,7"; the indexes 0, 0, 1 give "1,1-2".
QString CGW_PageInputEdit::FormatPageRanges(const PageList& pages)
{
    if (pages.empty())
        return {};
    PageList numbers = pages;
    for (int& n : numbers)
        ++n;
    SortPageIndexes(numbers);
    QStringList runs;
    auto close = [&runs](int start, int length) {
        runs.append(length > 1 ? QStringLiteral("%1-%2").arg(start).arg(start + length - 1)
                               : QString::number(start));
    };
    int start = numbers.front();
    int length = 1;
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        // Added as long long, since start + length could overflow an int near INT_MAX.
        if (static_cast<long long>(numbers[i]) == static_cast<long long>(start) + length) {
            ++length;
            continue;
        }
        close(start, length);
        start = numbers[i];
        length = 1;
    }
    // The loop closes a run only when the next number breaks it, so the last run is still open
    // here.
    close(start, length);
    return runs.join(u',');
}

void CGW_PageInputEdit::SortPageIndexes(PageList& pages)
{
    std::sort(pages.begin(), pages.end());
}

bool CGW_PageInputEdit::IsPageListText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isAsciiDigit(c) && !isSeparator(c))
            return false;
        // Only two equal neighbours are refused: "1,,2" fails, but "1,-2" passes. Empty text
        // passes as well.
        if (i > 0 && isSeparator(c) && text.at(i - 1) == c)
            return false;
    }
    return true;
}

void CGW_PageInputEdit::SetPageList(const PageList& pages)
{
    const QString ranges = FormatPageRanges(pages);
    // The trailing comma lets the next typed digit start a new entry: 5 typed after "1-3," gives
    // "1-3,5", while after "1-3" it would give "1-35". The change callback is not called.
    setText(ranges.isEmpty() ? QString() : ranges + u',');
    end(false);
}

void CGW_PageInputEdit::GetPageList(PageList& pages)
{
    pages.clear();
    // Emptied at each parse, so that ValidatePageList cannot report entries of an earlier one.
    m_invalidEntries.clear();
    // A range never runs past the last page, so a huge bound cannot expand into millions.
    const int limit = m_maxPage != -1 ? m_maxPage : kUnboundPageLimit;
    std::unordered_set<int> seen;
    // Turns a page number into its index and drops 0, which names no page, along with repeats. For
    // "2,1-3" it stores 1, 0, 2, and the sort at the end makes that 0, 1, 2.
    auto add = [&](int number) {
        if (number != 0 && seen.insert(number - 1).second)
            pages.push_back(number - 1);
    };
    const QString current = text();
    for (QStringView entry : QStringView(current).split(u',', Qt::SkipEmptyParts)) {
        const qsizetype dash = entry.indexOf(u'-');
        if (dash < 0) {
            add(absoluteLeading(entry));
            continue;
        }
        const int a = absoluteLeading(entry.left(dash));
        const int b = absoluteLeading(entry.mid(dash + 1));
        // The sides may come in either order: "8-5" reads as 5 to 8. With ten pages "5-900" ends
        // at 10, and "12-20" gives low 12 above high 10, so the loop adds nothing.
        const int low = std::max(std::min(a, b), 1);
        const int high = std::min(std::max(a, b), limit);
        for (int n = low; n <= high; ++n)
            add(n);
    }
    SortPageIndexes(pages);
}

BOOL CGW_PageInputEdit::ValidatePageList(int kind)
{
    QString message;
    unsigned style = qx::platform::MB_OK;
    if (kind == 0) {
        message = ProgramText(m_app, kTextNoPageSelected);
        style = qx::platform::MB_ICONEXCLAMATION;
    } else if (kind == 1 || kind == 2) {
        if (m_invalidEntries.isEmpty())
            return 0;
        message = ProgramText(m_app, kind == 1 ? kTextNoPageNumbered : kTextNoPageNumberedAlt)
                      .replace(QLatin1String("%s"), m_invalidEntries.join(u','));
    } else {
        return 0;
    }
    // Without a UI manager nothing is shown and the answer is 0, the same as when there was
    // nothing to report.
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui)
        return 0;
    return ui->MessageBox(message, style, QString(), nullptr, 0, window()) == qx::platform::IDOK
        ? 1
        : 0;
}

void CGW_PageInputEdit::Selection(int& start, int& length) const
{
    if (hasSelectedText()) {
        start = selectionStart();
        length = selectionLength();
    } else {
        start = cursorPosition();
        length = 0;
    }
}

void CGW_PageInputEdit::SetSelection(int start, int length)
{
    // Start is clamped first, because the room left for the length depends on it. In "12" a
    // request for start 5, length 3 becomes start 2, length 0: the caret at the end.
    const int size = static_cast<int>(text().size());
    start = std::clamp(start, 0, size);
    length = std::clamp(length, 0, size - start);
    if (length > 0)
        setSelection(start, length);
    else
        setCursorPosition(start);
}

void CGW_PageInputEdit::NotifyChange()
{
    if (m_changeCallback)
        m_changeCallback(m_changeData);
}

void CGW_PageInputEdit::OnChar(QChar ch)
{
    // Handled before the read-only test, so that text can still be copied from a read-only field;
    // a password field gives nothing out.
    if (ch.unicode() == 3) {
        if (!IsPasswordStyle())
            CopySelectedText();
        return;
    }
    if (isReadOnly())
        return;
    int start = 0;
    int length = 0;
    Selection(start, length);
    const QString before = text();
    bool accept = ch.unicode() == 8 || isAsciiDigit(ch);
    if (!accept && isSeparator(ch)) {
        // A separator must follow a digit or stand at the very start, so "1,-" cannot be typed.
        // The look ahead stops a comma typed before the one in "1,2", which would make "1,,2".
        const bool afterDigit = start == 0 || isAsciiDigit(before.at(start - 1));
        const bool sameAhead = start < before.size() && before.at(start) == ch;
        accept = afterDigit && !sameAhead;
    }
    if (!accept) {
        ShowInputError(1, before);
        // Must follow ShowInputError, which leaves the caret at the end of the text.
        SetSelection(start, length);
        return;
    }
    if (ch.unicode() == 8)
        backspace();
    else
        insert(QString(ch));
    // Clamping comes before the callback, so the owner reads the corrected text.
    ClampEditedNumber();
    NotifyChange();
}

void CGW_PageInputEdit::GetNumberAt(int pos, int& start, int& length) const
{
    const QString current = text();
    const int size = static_cast<int>(current.size());
    pos = std::clamp(pos, 0, size);
    // Walks outward from the position to the nearest separators. In "1-3,15" position 5 gives
    // start 4, length 2; position 3, just before the comma, gives the "3" at start 2.
    int first = pos;
    while (first > 0 && !isSeparator(current.at(first - 1)))
        --first;
    int last = pos;
    while (last < size && !isSeparator(current.at(last)))
        ++last;
    start = first;
    length = last - first;
}

QString CGW_PageInputEdit::ClampedNumber(QStringView number) const
{
    // With pages 1 to 10, "0" becomes "1" and "12" becomes "10". A number in range returns as
    // typed, so "07" keeps its zero.
    const int value = qx::host::LeadingDecimal(number);
    if (value < m_minPage)
        return QString::number(m_minPage);
    if (m_maxPage != -1 && value > m_maxPage)
        return QString::number(m_maxPage);
    return number.toString();
}

void CGW_PageInputEdit::ClampEditedNumber()
{
    const QString current = text();
    int selStart = 0;
    int selLength = 0;
    Selection(selStart, selLength);
    int start = 0;
    int length = 0;
    // Picks the number to check: the whole text without a separator, the tail when the caret is
    // behind the last one, otherwise the number around the caret. With ten pages and the caret at
    // the end of "1-3,15", the tail "15" becomes "10".
    const qsizetype lastSeparator = std::max(current.lastIndexOf(u'-'), current.lastIndexOf(u','));
    if (lastSeparator < 0) {
        length = static_cast<int>(current.size());
    } else if (selStart > lastSeparator) {
        start = static_cast<int>(lastSeparator) + 1;
        length = static_cast<int>(current.size()) - start;
    } else {
        GetNumberAt(selStart, start, length);
    }
    // An emptied place stays empty, so a number can be deleted and another typed.
    if (length == 0)
        return;
    // Only the number being edited is rewritten; equal digits elsewhere stay as they are.
    const QStringView number = QStringView(current).mid(start, length);
    const QString clamped = ClampedNumber(number);
    // setText clears the undo history and moves the caret, so it is left out when the number
    // already fits.
    if (clamped == number)
        return;
    QString replaced = current;
    replaced.replace(start, length, clamped);
    setText(replaced);
    const int shift = static_cast<int>(clamped.size()) - length;
    // A caret at or behind the end of the number moves with the change in length: in "100,5" with
    // ten pages, a caret at 3 moves to 2, still before the comma.
    SetSelection(selStart >= start + length ? selStart + shift : selStart, selLength);
}

bool CGW_PageInputEdit::ClampAllNumbers(QString& current) const
{
    QString result;
    bool changed = false;
    qsizetype i = 0;
    // Copies separators as they are and treats each run of digits as one number. With ten pages
    // "0,5-300" becomes "0,5-10".
    while (i < current.size()) {
        if (!isAsciiDigit(current.at(i))) {
            result += current.at(i++);
            continue;
        }
        qsizetype j = i;
        while (j < current.size() && isAsciiDigit(current.at(j)))
            ++j;
        const QStringView number = QStringView(current).mid(i, j - i);
        const int value = qx::host::LeadingDecimal(number);
        // The parse drops page 0, so a pasted 0 is left as it stands.
        QString kept = number.toString();
        if (value != 0 && value < m_minPage)
            kept = QString::number(m_minPage);
        else if (m_maxPage != -1 && value > m_maxPage)
            kept = QString::number(m_maxPage);
        changed = changed || kept != number;
        result += kept;
        i = j;
    }
    if (changed)
        current = result;
    return changed;
}

void CGW_PageInputEdit::Paste()
{
    if (isReadOnly())
        return;
    const QString before = text();
    int start = 0;
    int length = 0;
    Selection(start, length);
    const QString pasted = ClipboardText();
    if (!pasted.isEmpty())
        insert(pasted);
    QString after = text();
    // The whole text is tested after the insertion because the neighbours count: "2," is fine
    // alone, but pasted before ",3" it makes "2,,3". One bad character, such as a space, refuses
    // the entire paste.
    if (!IsPageListText(after)) {
        ShowInputError(1, before);
        SetSelection(start, length);
        return;
    }
    if (ClampAllNumbers(after)) {
        setText(after);
        SetSelection(start, length);
    }
    NotifyChange();
}

void CGW_PageInputEdit::Cut()
{
    if (!IsPasswordStyle() && !isReadOnly() && hasSelectedText()) {
        CopySelectedText();
        del();
    }
    // Sent even when nothing was removed, so a call does not prove that the text differs.
    NotifyChange();
}

void CGW_PageInputEdit::ShowInputError(int kind, const QString& text)
{
    // The text goes back even while a balloon is up. A second refusal then returns below without
    // restarting the timer, so the balloon's time counts from the first one.
    setText(text);
    end(false);
    if (m_balloon)
        return;
    m_balloon = true;
    m_balloonIcon = kind == 1 ? kBalloonIconError : kBalloonIconWarning;
    // Built at the first refusal and reused afterwards. The tool-tip flag makes it a window of its
    // own, not clipped to the field, though this widget still owns it.
    if (!m_balloonWnd) {
        m_balloonWnd = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint);
        m_balloonWnd->setFrameShape(QFrame::Box);
        m_balloonWnd->setObjectName(QStringLiteral("qx_page_input_balloon"));
        auto* row = new QHBoxLayout(m_balloonWnd);
        auto* icon = new QLabel(m_balloonWnd);
        icon->setObjectName(QStringLiteral("icon"));
        auto* texts = new QVBoxLayout;
        m_balloonTitle = new QLabel(m_balloonWnd);
        QFont bold = m_balloonTitle->font();
        bold.setBold(true);
        m_balloonTitle->setFont(bold);
        m_balloonText = new QLabel(m_balloonWnd);
        texts->addWidget(m_balloonTitle);
        texts->addWidget(m_balloonText);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addLayout(texts);
    }
    const QStyle::StandardPixmap pixmap = m_balloonIcon == kBalloonIconError
        ? QStyle::SP_MessageBoxCritical
        : QStyle::SP_MessageBoxWarning;
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    if (auto* icon = m_balloonWnd->findChild<QLabel*>(QStringLiteral("icon")))
        icon->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(side, side));
    m_balloonTitle->setText(ProgramText(m_app, kTextBalloonTitle));
    m_balloonText->setText(ProgramText(m_app, kind == 1 ? kTextInvalidRange : kTextBeyondScope));
    m_balloonWnd->adjustSize();
    // A top-level window is placed in screen coordinates, hence the mapping. The caret stands at
    // the end of the restored text at this point.
    m_balloonWnd->move(mapToGlobal(cursorRect().bottomLeft()));
    m_balloonWnd->show();
    m_balloonTimer.start();
}

void CGW_PageInputEdit::HideBalloon()
{
    if (m_balloonWnd)
        m_balloonWnd->hide();
    // Clearing the flag is what allows the next refusal to raise the balloon again.
    m_balloon = false;
}

void CGW_PageInputEdit::OnTimer(int id)
{
    (void)id;
    HideBalloon();
}

QString CGW_PageInputEdit::GetBalloonTitle() const
{
    // The labels keep their last text after hiding, so the flag decides whether there is a title
    // to report.
    return m_balloon && m_balloonTitle ? m_balloonTitle->text() : QString();
}

QString CGW_PageInputEdit::GetBalloonText() const
{
    return m_balloon && m_balloonText ? m_balloonText->text() : QString();
}

QMenu* CGW_PageInputEdit::CreateContextMenu(QWidget* parent)
{
    return CreateClipboardMenu(parent, !IsPasswordStyle());
}

void CGW_PageInputEdit::OnMenuCommand(int command)
{
    // Taken here so that the menu runs this class's Cut and its change callback; other commands go
    // to the base class.
    if (command == kCmdEditCut)
        Cut();
    else
        CPDE_CMDlg_CustomEdit::OnMenuCommand(command);
}

void CGW_PageInputEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Alt is excluded because AltGr can arrive as Ctrl+Alt. The cases return before QLineEdit sees
    // the key, since its own paste would insert unfiltered text.
    if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier)) {
        switch (event->key()) {
        case Qt::Key_A:
            selectAll();
            return;
        case Qt::Key_C:
            OnChar(QChar(3));
            return;
        case Qt::Key_V:
            Paste();
            return;
        case Qt::Key_X:
            Cut();
            return;
        case Qt::Key_Z:
            undo();
            return;
        default:
            break;
        }
    }
    // The other clipboard keys (Shift+Insert, ...) take the same filtered road.
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        Cut();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        OnChar(QChar(3));
        return;
    }
    const QChar ch = TypedChar(event);
    // Keys without a character, such as the arrows, and the remaining Ctrl combinations keep their
    // normal QLineEdit behaviour; other characters go on to the filter, which may refuse them.
    if (ch.isNull() || mods.testFlag(Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    OnChar(ch);
}

void CGW_PageInputEdit::mousePressEvent(QMouseEvent* event)
{
    // The middle button would paste the selection clipboard past the filter.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    CPDE_CMDlg_CustomEdit::mousePressEvent(event);
}

void CGW_PageInputEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // QLineEdit pastes the selection when the middle button is released, so swallowing the press
    // alone would not stop it.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    CPDE_CMDlg_CustomEdit::mouseReleaseEvent(event);
}
