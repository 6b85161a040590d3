// The journey layer: the running program used only as a person uses it. Things are found by
// what is on screen (their visible text, tooltip or accessible name) in the window a person acts
// in; a thing that is missing, hidden, disabled, zero-sized, clipped away, off screen or covered
// by another window is a test failure naming what was sought. Every action is a real input event
// (QTest) delivered through the window system at the thing's on-screen position, so Qt routes it
// to the widget under the point; keys go to the focused widget of the focused window. Menu
// entries are chosen by opening the menu bar's menus and clicking the entry. Reading takes what
// is shown: texts of visible widgets, the page box, tab titles, a grab of the page window.
//
// A journey test acts through this layer only; it may read results from the document or the
// saved file, never call a module or facade operation to act.
//
//     class FindJourney : public ::testing::Test {
//     protected:
//         qx::test::ProgramFixture program;
//         qx::test::Journey person {program};
//     };
//     TEST_F(FindJourney, CtrlFFocusesTheFindBox)
//     {
//         ASSERT_TRUE(person.Start({person.WriteFile("a.pdf", bytes)}));
//         person.Key(Qt::Key_F, Qt::ControlModifier);
//         EXPECT_TRUE(person.HasFocus("Find"));
//     }
//
// Texts are compared after dropping mnemonic markers ("&&" is "&", a single "&" goes) and the
// shortcut part of a menu entry ("Open...\tCtrl+O" is "Open..."); a tooltip matches by any of
// its lines ("Fit one full page to window\nFit Page" is found as "Fit Page"). The offscreen
// screen of a journey program is 1600 x 1000 pixels and the main window 1280 x 900 at its top
// left. The desktop's file dialogs and message boxes are the fixture's Prompter(): queue the
// answer a person gives (answerOpenFile) before the action and read the records after it; the
// program's own dialogs are real windows, acted on with WhenWindowShown.
#pragma once

#include "program_fixture.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>

class QMenu;

// Texts in gtest messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace qx::test {

// One thing a person sees: a widget or a part of it (a menu entry, a tab, a list row, a panel
// tab, a button drawn by the tool pane, a page thumbnail by its page number) with its rectangle
// in the widget's coordinates.
struct OnScreen {
    QPointer<QWidget> widget;
    QRect rect;
    QString text;  // the text it was found by
    bool enabled = true;

    explicit operator bool() const { return widget && !rect.isEmpty(); }
    QPoint Centre() const { return rect.center(); }
};

class Journey {
public:
    // Releases keys and buttons left down before (and again after) this journey.
    explicit Journey(ProgramFixture& program);
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    ProgramFixture& Program() const { return m_program; }

    // ---- Starting ----
    // Starts the program with these command-line arguments, gives the main window its journey
    // size, shows and activates it and waits for the first page of a document it opened.
    bool Start(const QStringList& arguments = {});
    // Writes the bytes into the fixture's folder; the file's path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const;

    // ---- Finding ----
    // What a person finds by that text, tooltip or accessible name in the window they act in
    // (an open menu, a modal dialog, else the main window) or in `scope`. A failure names what
    // was sought and why it cannot be used; an empty result then.
    OnScreen Find(const QString& what);
    OnScreen FindIn(QWidget* scope, const QString& what);
    // Like Find, but a disabled thing counts as found (to check that it is shown grey).
    OnScreen FindShown(const QString& what);
    // Whether it is on screen now (no failure when not).
    bool IsShown(const QString& what);
    // The window a person acts in: the open pop-up menu, the modal dialog, else the main window.
    QWidget* TopWindow() const;
    QWidget* MainWindow() const;
    // The visible window other than the main window (a progress window, a tool window, a
    // dialog) that shows a thing by that text; null when none does (no failure).
    QWidget* WindowWith(const QString& what);
    // The visible widget of that class whose text, tooltip or accessible name is `what` (any
    // when empty) in the top window; fails when none.
    template <class W> W* FindWidget(const QString& what = {})
    {
        return qobject_cast<W*>(FindWidgetOf(W::staticMetaObject, what));
    }
    // The field a person types into beside a label: the nearest enabled line edit, spin box or
    // combo box right of the label on its row, in the top window (or `scope`); fails when none.
    QWidget* FieldBeside(const QString& label, QWidget* scope = nullptr);

    // ---- Acting ----
    bool Click(const QString& what, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool DoubleClick(const QString& what);
    bool Hover(const QString& what);
    // At a thing found before, or at a point of a widget (checked to be on screen).
    bool ClickOn(const OnScreen& target, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool ClickAt(QWidget* widget, const QPoint& pt, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool DoubleClickAt(QWidget* widget, const QPoint& pt);
    bool HoverAt(QWidget* widget, const QPoint& pt);
    // Press at `from`, moves in steps, release at `to` (points of the widget).
    bool DragAt(QWidget* widget, const QPoint& from, const QPoint& to,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A drag in steps of its own: the press at a point of the widget (checked to be on screen),
    // then moves and the release of the held button anywhere, also beyond the widget and its
    // window, as the pointer may go while the button is held.
    bool PressAt(
        QWidget* widget, const QPoint& pt, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool MoveHeldTo(
        QWidget* widget, const QPoint& pt, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool ReleaseAt(
        QWidget* widget, const QPoint& pt, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A wheel turn of `steps` notches (positive: away from the user) at a point of the widget.
    bool WheelAt(QWidget* widget, const QPoint& pt, int steps,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The page window at a point of a page (PDF page space): click, double click, drag, wheel.
    bool ClickPage(int page, float x, float y, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool DragPage(int page, float x0, float y0, float x1, float y1,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool WheelPage(int steps, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Files dragged from a file manager and dropped at a point of the widget (the page window
    // when null): drag enter, move and drop to the widget under the point that takes drops.
    bool DropFiles(const QStringList& paths, QWidget* widget = nullptr, QPoint pt = {});
    // A key (press and release) to the focused widget of the focused window.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Types the text, one key per character, to the focused widget.
    void Type(const QString& text);
    // Clicks into the field beside the label, selects what it holds and types the text.
    bool TypeBeside(const QString& label, const QString& text, QWidget* scope = nullptr);
    // Opens the menu bar's menu path.front(), then each sub-menu, and clicks the last entry.
    bool ChooseMenu(const QStringList& path);
    // The entries of that menu bar menu (or sub-menu path) as shown, separators left out; the
    // menus are closed again.
    QStringList MenuEntries(const QStringList& path);
    // Runs `step` once the next window (dialog, file dialog, message box) is shown, inside its
    // event loop; the step acts on it through this layer. Set it before the action that opens
    // the window.
    void WhenWindowShown(std::function<void(QWidget* window)> step);
    // Likewise for the next dialog, passing over the progress windows shown before it.
    void WhenDialogShown(std::function<void(QWidget* window)> step);
    // Likewise for the next pop-up menu that is not one of the menu bar's (a context menu, a
    // button's drop-down menu).
    void WhenMenuShown(std::function<void(QMenu* menu)> step);
    // Lets the program work until the condition holds (bounded); its answer.
    bool WaitUntil(const std::function<bool()>& condition, int maxMs = 20000);
    // Runs waiting events and waits for the page window to finish drawing.
    void Settle();
    // Settle, then an idle moment as between a person's actions: the event loop waits for
    // events once, so that what the program refreshes when idle (toolbar states) is refreshed.
    void Idle();
    // A person's look at the view: Settle, then wait until the page window has recorded the
    // view in its back/forward history (half a second after it was drawn).
    void Pause();
    // Releases every key and button held and closes open pop-up menus.
    void ResetInput();

    // ---- Reading ----
    // The texts of the visible widgets of the top window (or `scope`): labels, buttons, fields,
    // tabs, menu bar entries, tool pane buttons; mnemonic markers dropped.
    QStringList VisibleTexts(QWidget* scope = nullptr) const;
    // The focused widget, and whether it is the one found by `what`.
    QWidget* Focused() const;
    bool HasFocus(const QString& what);
    // The text of a field or label found by `what` (fails when not on screen).
    QString TextOf(const QString& what);
    // The page box as shown: "3 / 12".
    QString PageBox();
    // The page number in the page box (1-based), -1 when it does not show one.
    int PageBoxNumber();
    // The titles of the visible tabs of the main window.
    QStringList TabTitles() const;
    // What the page window shows.
    QImage GrabPage() const;
    // What is on screen in the page window now, without painting it again: a part left
    // unpainted after a change shows as it was.
    QImage ShownPage() const;
    QWidget* PageWindow() const;

    // Mnemonic markers and a menu entry's shortcut part dropped.
    static QString Plain(const QString& text);

private:
    enum class Need { Enabled, Shown, Quiet };
    OnScreen Locate(QWidget* scope, const QString& what, Need need);
    QWidget* FindWidgetOf(const QMetaObject& type, const QString& what);
    // Empty when the point of the widget can be acted on; else why not.
    QString Obstacle(QWidget* widget, const QRect& rect) const;
    bool Mouse(QWidget* widget, const QPoint& pt, int kind, Qt::MouseButton button,
        Qt::KeyboardModifiers modifiers);
    bool OpenMenuPath(const QStringList& path, QWidget** lastMenu);

    ProgramFixture& m_program;
    std::unique_ptr<QObject> m_windowWatch;
};

// How many sampled pixels (every second one each way) of a grabbed page are dark: text drawn on
// the white page.
inline int SampledDarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 80;
    return dark;
}

}  // namespace qx::test
