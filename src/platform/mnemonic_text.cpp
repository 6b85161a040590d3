/*
 * Makes "&" markup in labels, tool tips and dialog titles work or disappear. An application-wide
 * event filter reacts when widgets are shown or their texts change; for a window it runs
 * ShowMnemonics() over the whole widget tree. Labels go through SetLabelText(), which looks for a
 * field to act as buddy with fieldOf() and strips the markup when there is none. The text
 * functions share one reading: "&&" is a literal "&", "&" before a space or at the end is ordinary
 * text, and any other "&" marks the next character.
 */
#include "platform/mnemonic_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTextDocument>

namespace qx::platform {

namespace {

// A path or an address keeps its "&": it is no text of ours.
bool looksLikeName(const QString& text)
{
    // A single slash is enough, so "Read/&Write" counts as a name as well.
    return text.contains(u'/') || text.contains(u'\\') || text.contains(QStringLiteral("://"));
}

bool takesFocus(QWidget* w)
{
    // Labels are ruled out whatever their focus policy, so one label never becomes the buddy of
    // another.
    return w && !qobject_cast<QLabel*>(w) && (w->focusPolicy() & Qt::TabFocus) && !w->isWindow();
}

QWidget* focusTarget(QWidget* w)
{
    if (!w)
        return nullptr;
    if (takesFocus(w))
        return w;
    if (takesFocus(w->focusProxy()))
        return w->focusProxy();
    // A composite field: its first part that takes the focus.
    for (QWidget* child : w->findChildren<QWidget*>())
        if (takesFocus(child) && !child->isHidden())
            return child;
    return nullptr;
}

// The field a label names: beside it in a grid (right, then below), its field in a form, the
// next item of a box layout; else the next widget of the focus order in the same window.
QWidget* fieldOf(QLabel* label)
{
    QWidget* parent = label->parentWidget();
    QLayout* layout = nullptr;
    for (QWidget* w = parent; w && !layout; w = nullptr)
        for (QLayout* l : w->findChildren<QLayout*>())
            if (l->indexOf(label) >= 0) {
                // The label may sit in a nested layout, so all layouts below the parent are
                // searched for the one that holds it directly.
                layout = l;
                break;
            }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        // The points hold x = column and y = row, while itemAtPosition() takes the row first. A
        // label at row 2, column 0 without spans tries row 2, column 1 and then row 3, column 0;
        // one spanning two columns starts at column 2.
        for (const QPoint next : {QPoint(column + columns, row), QPoint(column, row + rows)})
            if (QLayoutItem* item = grid->itemAtPosition(next.y(), next.x()))
                if (QWidget* target = focusTarget(item->widget()))
                    return target;
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        int row = 0;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(label, &row, &role);
        if (QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole))
            if (QWidget* target = focusTarget(item->widget()))
                return target;
    } else if (layout) {
        // Spacers and nested layouts have no widget, and focusTarget() answers null for them, so
        // the search moves on to later items.
        for (int i = layout->indexOf(label) + 1; i < layout->count(); ++i)
            if (QWidget* target = focusTarget(layout->itemAt(i)->widget()))
                return target;
    }
    QWidget* window = label->window();
    int steps = 0;
    // The focus chain is a ring that also holds widgets which take no focus. The walk ends on
    // returning to the label or after 50 steps.
    for (QWidget* w = label->nextInFocusChain(); w && w != label && steps < 50;
         w = w->nextInFocusChain(), ++steps)
        if (w->window() == window && takesFocus(w))
            return w;
    return nullptr;
}

bool isPlainLabel(QLabel* label)
{
    // In rich text "&" starts entities such as "&lt;", which must not be read as mnemonics.
    const Qt::TextFormat format = label->textFormat();
    return format == Qt::PlainText ||
        (format == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

void plainToolTip(QWidget* w)
{
    const QString tip = w->toolTip();
    if (HasMnemonicMarkup(tip) && !looksLikeName(tip))
        w->setToolTip(PlainMnemonicText(tip));
}

void plainTitle(QWidget* w)
{
    const QString title = w->windowTitle();
    // Only dialogs are changed; the title of another window, such as a main window, keeps its "&".
    if (qobject_cast<QDialog*>(w) && HasMnemonicMarkup(title) && !looksLikeName(title))
        w->setWindowTitle(PlainMnemonicText(title));
}

class MnemonicFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees events of objects that are not widgets
        // too, so the type is checked before the cast.
        if (m_busy || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // Setting a tool tip or title below raises the same change event again. Without the flag
        // that nested event would strip the result a second time: "R&&D" becomes "R&D", and then
        // "RD".
        m_busy = true;
        switch (event->type()) {
        case QEvent::Show:
            // A window's pass covers the labels inside it; the other branch catches a label shown
            // on its own later.
            if (w->isWindow())
                ShowMnemonics(w);
            else if (auto* label = qobject_cast<QLabel*>(w); label && !label->buddy())
                SetLabelText(label, label->text());
            break;
        case QEvent::ToolTipChange:
            plainToolTip(w);
            break;
        case QEvent::WindowTitleChange:
            plainTitle(w);
            break;
        default:
            break;
        }
        m_busy = false;
        return false;
    }

private:
    bool m_busy = false;
};

}  // namespace

bool HasMnemonicMarkup(const QString& text)
{
    // "Save & Exit" and a trailing "&" have no markup, but "&&" counts, since it has to be shown
    // as one "&".
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'&' && !text[i + 1].isSpace())
            return true;
    return false;
}

QString PlainMnemonicText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&Save && Exit" becomes "Save & Exit": the first "&" is skipped, and of the pair the
        // second is copied. "A & B" passes through unchanged.
        if (text[i] == u'&' && i + 1 < text.size()) {
            if (text[i + 1] == u'&')
                ++i;
            else if (!text[i + 1].isSpace())
                continue;
        }
        out += text[i];
    }
    return out;
}

QChar MnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // Both characters of a pair are passed over, or the second would seem to mark what
        // follows. "R&&D &Name" therefore gives N, not D.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        if (!text[i + 1].isSpace())
            return text[i + 1];
    }
    return {};
}

void SetLabelText(QLabel* label, const QString& text, QWidget* buddy)
{
    if (!label)
        return;
    QString shown = text;
    if (HasMnemonicMarkup(text) && isPlainLabel(label) && !looksLikeName(text)) {
        if (MnemonicOf(text).isNull()) {
            shown = PlainMnemonicText(text);  // only "&&": one "&", nothing to move to
        } else {
            // A buddy given by the caller comes first, then the one the label has, then the one
            // found from the layout.
            if (!buddy)
                buddy = label->buddy() ? label->buddy() : fieldOf(label);
            // With a buddy Qt shows the markup as the desktop does; without one, plain text.
            if (buddy)
                label->setBuddy(buddy);
            else
                shown = PlainMnemonicText(text);
        }
    }
    if (label->text() != shown)
        label->setText(shown);
}

void ShowMnemonics(QWidget* root)
{
    if (!root)
        return;
    plainTitle(root);
    plainToolTip(root);
    // Button texts are left alone because Qt handles "&" in them itself.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        plainToolTip(w);
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->buddy())
            SetLabelText(label, label->text());
    }
}

void InstallMnemonicFilter(QApplication* app)
{
    // The filter is a child of the application, so the pointer clears itself when the application
    // goes and a later one can get its own filter. Until then further calls do nothing.
    static QPointer<QObject> installed;
    if (!app || installed)
        return;
    installed = new MnemonicFilter(app);
    app->installEventFilter(installed);
}

}  // namespace qx::platform
