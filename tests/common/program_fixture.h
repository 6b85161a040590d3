// The real program in the test process: the application object, main frame, document template,
// document and view, started offscreen on generated PDFs. Tests send real key and mouse events
// (QTest) to the real page window and read what the program shows.
//
// Each fixture has its own settings folder (QX_SETTINGS_DIR) for its whole life, so a test can
// stop and start the program again on the same settings. Message boxes get their default answer
// and are recorded (Prompter()); the password prompt answers Cancel.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CMainFrame;
class CPE_App;
class CPE_AppImpl;
class CPE_ChildFrame;
class CPE_Preview;
class CPE_View;
class QMenu;

namespace qx::platform {
class ScriptedPrompter;
}

namespace qx::test {

class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;

    // ---- Files ----
    // A PDF of `pages` pages of 300 x 400 points. Every page shows "alpha beta gamma delta" in
    // Helvetica 20 at (40, 300) and "Page N" in Helvetica 12 at (40, 40).
    static QByteArray PdfBytes(int pages);
    // A PDF of one page per content stream, each `mediaBox` ("[0 0 300 400]") large with
    // Helvetica as /F1.
    static QByteArray PdfBytesOf(
        const QList<QByteArray>& contents, const QByteArray& mediaBox = "[0 0 300 400]");
    // Writes PdfBytes(pages) into the fixture's folder; the path.
    QString MakePdf(int pages, const QString& name = QStringLiteral("sample.pdf"));
    QString Folder() const { return m_dir.path(); }

    // ---- The program ----
    // Starts the program with these command-line arguments (the program name is added) and
    // waits until the document it opened, if any, has shown its first page.
    bool Start(const QStringList& arguments = {});
    // Closes the main window as the user does (the close routine runs) and ends the program.
    void Stop();
    bool IsRunning() const { return m_app != nullptr; }
    // Opens a file through the main frame and waits for its first page; false when it did not.
    bool Open(const QString& path);
    // Starts the program when needed and opens a generated PDF of that many pages.
    bool OpenPdf(int pages);

    CPE_App* App() const { return m_app.get(); }
    CPE_AppImpl* Host() const;
    CMainFrame* MainFrame() const;
    CPE_ChildFrame* ActiveFrame() const;
    CPE_View* ActiveView() const;
    CPE_Preview* PageWindow() const;
    qx::platform::ScriptedPrompter& Prompter() const { return *m_prompter; }

    // ---- Input to the page window ----
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Click(const QPoint& pt, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A double click as the window system delivers it: press, release, double click, release.
    void DoubleClick(const QPoint& pt, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Press at `from`, moves in steps, release at `to` (left button, the keys held throughout).
    void Drag(
        const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void MoveMouse(const QPoint& pt);
    // The client point of the page window at a point of page `page` (PDF page space).
    QPoint ClientPoint(int page, float x, float y) const;

    // ---- Reading the result ----
    int PageIndex() const;
    int PageCount() const;
    int ScrollX() const;
    int ScrollY() const;

    // Runs `action` while the next pop-up menu the program shows is recorded; the menu is
    // closed without a choice (or with the action whose text is `choose`). Returns the texts
    // of the menu's actions; empty when no menu was shown.
    QStringList CaptureMenu(const std::function<void()>& action, const QString& choose = {});

    // Lets the program work until `condition` holds (at most `maxMs` of waiting); its answer.
    static bool WaitFor(const std::function<bool()>& condition, int maxMs = 20000);
    // Runs the events that are waiting, including posted messages and zero-delay timers.
    static void ProcessEvents();
    // Waits until the active view has drawn its pages (no rendering pass in progress).
    bool WaitForRendering();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<qx::platform::ScriptedPrompter> m_prompter;
    QByteArray m_oldDataHome;
    bool m_hadDataHome = false;
    QByteArray m_oldCacheHome;
    bool m_hadCacheHome = false;
    std::unique_ptr<CPE_App> m_app;
};

}  // namespace qx::test
