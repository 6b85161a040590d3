/*
 * Keeps the typed values of text fields in memory, reads and writes them as a UTF-16 text file,
 * and shows the matching ones in a list window. Every access by field name goes through one
 * lowercased key, and a field's values sit in a ranked vector, so matches come out with the best
 * first. Changes only mark the store as dirty; Save writes them, and Load replaces whatever is
 * held. The list window asks its data source for matches, sizes itself, then reports to its notify
 * object, first for placement and later for the picked text.
 */
#include "forms/auto_complete_store.h"

#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

// Limits the height of the items in Fit, without the frame. Above it the list scrolls and gets
// wider by the scroll bar.
constexpr int kMaxListHeight = 180;

// Makes field names case-insensitive: "City" and "CITY" share the entries kept under "city".
QString keyOf(const QString& field)
{
    return field.toLower();
}

}  // namespace

// ---- The store ----

CGW_AutoCompleteDefaultDS::CGW_AutoCompleteDefaultDS(const QString& path)
    : m_path(path)
{}

// The order of a field's list: higher count first, equal counts alphabetically without regard to
// case. Two texts that differ only in case, with equal counts, rank before each other in neither
// direction, which keeps this a valid ordering for the sort in Load.
bool CGW_AutoCompleteDefaultDS::RanksHigher(const ATCTDS_VALUE& a, const ATCTDS_VALUE& b)
{
    if (a.count != b.count)
        return a.count > b.count;
    return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
}

// Writes four lowercase hex digits per UTF-16 unit, highest digit first, so "Ab" becomes
// "00410062". The result holds no colon, line break or outer space, so any value fits on one line
// of the file.
QString CGW_AutoCompleteDefaultDS::EncodeHex(const QString& text)
{
    QString out;
    out.reserve(text.size() * 4);
    for (QChar c : text)
        out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return out;
}

// Reverses EncodeHex in groups of four digits: "0041" adds up to 4 * 16 + 1 = 65, the letter A. A
// character outside 0-9 and a-f counts as the digit 0, and a last group shorter than four is
// dropped.
QString CGW_AutoCompleteDefaultDS::DecodeHex(const QString& hex)
{
    QString out;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
        unsigned unit = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
            const char16_t c = hex.at(k).unicode();
            unsigned digit = 0;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            unit = unit * 16 + digit;
        }
        out += QChar(char16_t(unit));
    }
    return out;
}

void CGW_AutoCompleteDefaultDS::GetFieldNames(QStringList& out)
{
    // Appends the lowercased keys in map order; what `out` already holds stays.
    for (const auto& [key, entries] : m_fields)
        out.append(key);
}

// The pointer leads into the store itself and is null for an unknown field. It must not be kept
// across a call that removes the field, clears the store or loads it.
const std::vector<ATCTDS_VALUE>* CGW_AutoCompleteDefaultDS::Entries(const QString& field) const
{
    const auto at = m_fields.find(keyOf(field));
    return at == m_fields.end() ? nullptr : &at->second;
}

bool CGW_AutoCompleteDefaultDS::GetMatches(
    const QString& field, const QString& typed, QStringList& out)
{
    const std::vector<ATCTDS_VALUE>* entries = Entries(field);
    if (!entries)
        return false;
    bool any = false;
    for (const ATCTDS_VALUE& entry : *entries) {
        // The stored text must be longer than the typed one, so a value typed in full is not
        // offered again: "lon" finds "London", "london" does not. An empty `typed` matches every
        // entry, since empty values are not stored.
        if (entry.text.size() > typed.size() && entry.text.startsWith(typed, Qt::CaseInsensitive)) {
            out.append(entry.text);
            any = true;
        }
    }
    return any;
}

// Counts a repeated value or inserts a new one at its rank. `key` must already be lowercased, and
// `count` applies to a new entry only; an existing one goes up by 1. With A 5, B 3, C 3, adding C
// makes its count 4 and swaps it with B. Texts compare exactly here, so "Paris" and "paris" are
// separate entries.
void CGW_AutoCompleteDefaultDS::addValue(const QString& key, const QString& value, int count)
{
    std::vector<ATCTDS_VALUE>& entries = m_fields[key];
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].text != value)
            continue;
        ++entries[i].count;
        // The first entry before it that now ranks lower changes places with it.
        for (size_t j = 0; j < i; ++j) {
            if (RanksHigher(entries[i], entries[j])) {
                std::swap(entries[i], entries[j]);
                // After the swap entries[i] is a different value, so the search has to stop here.
                break;
            }
        }
        return;
    }
    const ATCTDS_VALUE entry {count, value};
    // The new entry goes before the first one it outranks, or to the end when it outranks none.
    auto at = std::find_if(entries.begin(), entries.end(),
        [&](const ATCTDS_VALUE& other) { return RanksHigher(entry, other); });
    entries.insert(at, entry);
}

bool CGW_AutoCompleteDefaultDS::AddValue(const QString& field, const QString& value)
{
    if (value.isEmpty())
        return false;
    // A new value starts at 0, so the count tells how often it was entered again after the first
    // time.
    addValue(keyOf(field), value, 0);
    m_dirty = true;
    return true;
}

void CGW_AutoCompleteDefaultDS::RemoveValue(const QString& field, const QString& value)
{
    const auto at = m_fields.find(keyOf(field));
    if (at == m_fields.end())
        return;
    std::vector<ATCTDS_VALUE>& entries = at->second;
    const auto entry = std::find_if(
        entries.begin(), entries.end(), [&](const ATCTDS_VALUE& e) { return e.text == value; });
    if (entry == entries.end())
        return;
    entries.erase(entry);
    // IsEmpty looks only at the map of fields, so a field must not stay behind without entries.
    // `entries` is a dangling reference once the field is erased.
    if (entries.empty())
        m_fields.erase(at);
    m_dirty = true;
}

void CGW_AutoCompleteDefaultDS::RemoveField(const QString& field)
{
    if (m_fields.erase(keyOf(field)))
        m_dirty = true;
}

void CGW_AutoCompleteDefaultDS::Clear()
{
    m_fields.clear();
    // Set even if the store was empty already, so that a Save after this does write the file.
    m_dirty = true;
}

bool CGW_AutoCompleteDefaultDS::Load(bool createIfMissing, const QString& name)
{
    if (!QFileInfo::exists(m_path) && createIfMissing) {
        SetName(name);
        // Save does nothing on an unchanged store, so the flag is needed to get the new file
        // written. Should that write fail, the open below fails too and Load answers false.
        m_dirty = true;
        Save();
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    // Comes after the read, so a file that cannot be opened leaves the entries in memory as they
    // were.
    Clear();

    qsizetype at = 0;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)
        at = 2;
    QString text;
    text.reserve((bytes.size() - at) / 2);
    // Joins byte pairs with the low byte first, whatever the machine's own order; an odd last byte
    // is ignored.
    for (; at + 1 < bytes.size(); at += 2)
        text += QChar(char16_t(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8)));

    // Lines are read by state: one Name line, then fields that each run from Begin to End. Lines
    // that do not fit the current state are skipped, so no field is read before a name has been
    // found.
    enum { ExpectName, ExpectField, InField } state = ExpectName;
    QString key;
    QHash<QString, size_t> seen;  // the values of the field being read, by text
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        switch (state) {
        case ExpectName:
            if (line.size() >= 6 && line.startsWith(QLatin1String("Name="))) {
                m_name = line.mid(5);
                state = ExpectField;
            }
            break;
        case ExpectField:
            // "Begin=" is itself six characters long, so an empty field name is accepted, whereas
            // the same limit makes "Name=" need at least one character after it.
            if (line.size() >= 6 && line.startsWith(QLatin1String("Begin="))) {
                key = line.mid(6).toLower();
                seen.clear();
                // A field may occur twice in the file; its second block then adds to the first.
                // The positions are collected anew because the sort at the first End has moved the
                // entries.
                const std::vector<ATCTDS_VALUE>& entries = m_fields[key];
                for (size_t i = 0; i < entries.size(); ++i)
                    seen.insert(entries[i].text, i);
                state = InField;
            }
            break;
        case InField: {
            if (line == QLatin1String("End")) {
                // Sorted in n log n: a hostile file may hold a field of 100,000 values.
                std::vector<ATCTDS_VALUE>& entries = m_fields[key];
                std::stable_sort(entries.begin(), entries.end(), RanksHigher);
                state = ExpectField;
                break;
            }
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            // There must be something on both sides of the colon: "3:0041" is the value "A" with
            // count 3.
            if (colon < 1 || colon + 1 >= line.size())
                break;
            const int count = std::atoi(line.left(colon).toLatin1().constData());
            // As addValue, with the order left to the sort at the field's end (linear in the
            // number of values).
            const QString value = DecodeHex(line.mid(colon + 1));
            if (!value.isEmpty()) {
                std::vector<ATCTDS_VALUE>& entries = m_fields[key];
                if (const auto at = seen.constFind(value); at != seen.cend()) {
                    // A repeated value raises the count by 1 and its own number is ignored:
                    // "2:0041" followed by "5:0041" leaves "A" at 3.
                    ++entries[*at].count;
                } else {
                    // Must come before the push_back, while the size is still the index the new
                    // entry will get. The indexes hold until End because entries are only appended
                    // in between.
                    seen.insert(value, entries.size());
                    entries.push_back({count, value});
                }
            }
            break;
        }
        }
    }
    // A field the file leaves open is ranked as a closed one.
    if (state == InField)
        std::stable_sort(m_fields[key].begin(), m_fields[key].end(), RanksHigher);
    // Fields that ended up without entries are not kept.
    for (auto it = m_fields.begin(); it != m_fields.end();)
        it = it->second.empty() ? m_fields.erase(it) : std::next(it);
    // Clear set the flag above; freshly loaded entries count as saved.
    m_dirty = false;
    return true;
}

bool CGW_AutoCompleteDefaultDS::Save()
{
    if (!m_dirty)
        return false;
    QString text = QStringLiteral("Name=") + m_name + QStringLiteral("\r\n");
    for (const auto& [key, entries] : m_fields) {
        text += QStringLiteral("Begin=") + key + QStringLiteral("\r\n");
        for (const ATCTDS_VALUE& entry : entries)
            text += QString::number(entry.count) + QLatin1Char(':') + EncodeHex(entry.text) +
                QStringLiteral("\r\n");
        text += QStringLiteral("End\r\n");
    }
    // The two bytes are the little-endian byte order mark, which Load skips.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    // What the user typed into forms: a new file, owner-only, renamed over the old one (never
    // through a link put at its name).
    if (!qx::platform::replaceFileAtomically(
            m_path, bytes, qx::platform::FileWriteOptions {.newMode = 0600, .followLink = false}))
        return false;
    // Reached only when the file was replaced, so after a failure the next Save tries again.
    m_dirty = false;
    return true;
}

// ---- The pop-up list ----

CGW_AutoCompleteWnd::CGW_AutoCompleteWnd()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(29);  // a cell height of about 32 pixels
    font.setWeight(QFont::Normal);
    setFont(font);
}

void CGW_AutoCompleteWnd::Create(const QString& name, const QRect& rect, QWidget* parent)
{
    setParent(parent, Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setObjectName(name);
    setGeometry(rect);
}

// Rebuilds the list for the typed text and hides it when nothing matches. The order at the end
// matters: Fit sets the size first, and the owner needs that size to place the window above or
// below the field.
void CGW_AutoCompleteWnd::Refresh(const QString& field, const QString& typed)
{
    clear();
    if (m_source) {
        QStringList matches;
        m_source->GetMatches(field, typed, matches);
        addItems(matches);
    }
    if (count() == 0) {
        hide();
        return;
    }
    Fit();
    if (!isVisible())
        show();
    if (m_notify)
        m_notify->OnReposition();
}

void CGW_AutoCompleteWnd::ShowList()
{
    if (count() > 0)
        show();
}

// Measures the items with the list's font. Eight rows of 30 pixels make 240, which is cut to 180,
// and the scroll bar's width is added.
void CGW_AutoCompleteWnd::Fit()
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(item(i)->text()));
    int itemsHeight = 0;
    if (count() > 0) {
        const QRect first = visualItemRect(item(0));
        const QRect last = visualItemRect(item(count() - 1));
        // QRect::bottom() is the last row inside the rectangle, hence the 1: three rows of 30
        // pixels end at 89 and give 90.
        itemsHeight = (last.bottom() + 1) - first.top();
        // Rows that have no layout yet give no usable rectangle; the height is then estimated from
        // the row count.
        if (itemsHeight <= 0)
            itemsHeight = count() * std::max(sizeHintForRow(0), metrics.height());
    }
    const bool limited = itemsHeight > kMaxListHeight;
    itemsHeight = std::min(itemsHeight, kMaxListHeight);
    const int border = frameWidth();
    int width = 2 * border + widest + 5;
    if (limited)
        width += verticalScrollBar()->sizeHint().width();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->geometry().width());
    const QRect wanted(pos(), QSize(width, 2 * border + itemsHeight));
    if (wanted != geometry())
        setGeometry(wanted);
}

// Index and text are copied before the owner is told, because its handler may refill the list and
// so delete the item. The current item may be unselected, so both are checked.
bool CGW_AutoCompleteWnd::PickSelected()
{
    QListWidgetItem* selected = currentItem();
    if (!m_notify || !selected || !selected->isSelected())
        return false;
    const int index = row(selected);
    const QString text = selected->text();
    hide();
    m_notify->OnSelect(index, text);
    return true;
}

void CGW_AutoCompleteWnd::keyPressEvent(QKeyEvent* event)
{
    // Enter with nothing selected falls through to the list's normal handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && PickSelected())
        return;
    QListWidget::keyPressEvent(event);
}

void CGW_AutoCompleteWnd::mouseReleaseEvent(QMouseEvent* event)
{
    // The list handles the release first, so that the pick sees the selection it leaves.
    QListWidget::mouseReleaseEvent(event);
    PickSelected();
}
