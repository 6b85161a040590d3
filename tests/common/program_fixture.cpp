/*
 * Runs the program inside the test process and drives it with synthetic input. Constructing the
 * fixture redirects settings and user folders and installs scripted answers for prompts; only then
 * may Start create the program, which reads that environment. The input helpers go to the page
 * window of the active view, found anew for each call, and drain the event queue before they
 * return, so a test can check the result at once. Stop closes the program and can be followed by
 * another Start; destruction stops it too.
 */
#include "program_fixture.h"

#include "qx_test_app.h"

#include "document/content_provider.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "shell/app.h"
#include "shell/application.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/pdf_document.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace qx::test {

namespace {

// Records the first menu shown and closes it (or triggers the chosen action) once it shows.
class MenuCatcher : public QObject {
public:
    // Works as an event filter on the application object, which sees the events of the widgets in
    // it. An empty choice means the menu is only recorded and closed.
    explicit MenuCatcher(QString choose)
        : m_choose(std::move(choose))
    {}
    QStringList texts;
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(watched);
        // Once one menu has been recorded, later ones, such as submenus, pass through untouched.
        if (!menu || event->type() != QEvent::Show || shown)
            return false;
        shown = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts.append(action->text());
            // The match is on the full action text, including any & that marks a mnemonic; if two
            // actions share the text, the later one is chosen.
            if (!m_choose.isEmpty() && action->text() == m_choose)
                chosen = action;
        }
        // The menu and its actions may be deleted before the timer fires, so both are held by
        // pointers that turn null.
        QPointer<QMenu> guarded = menu;
        QPointer<QAction> pick = chosen;
        // The filter runs before the menu has handled its own Show event, so acting on it has to
        // wait for the event loop. A menu run with exec() blocks its caller, and this timer,
        // firing in the menu's nested loop, is what ends it.
        QTimer::singleShot(0, menu, [guarded, pick] {
            if (!guarded)
                return;
            if (pick) {
                // Return triggers the active action, so the chosen one is made active first.
                guarded->setActiveAction(pick);
                QTest::keyClick(guarded, Qt::Key_Return);
            } else {
                guarded->close();
            }
        });
        return false;
    }

private:
    QString m_choose;
};

// The content ends with a newline, which PdfBytesOf relies on to keep endstream on its own line.
QByteArray pageContent(int number)
{
    return QByteArrayLiteral("BT /F1 20 Tf 40 300 Td (alpha beta gamma delta) Tj ET\n"
                             "BT /F1 12 Tf 40 40 Td (Page ") +
        QByteArray::number(number) + QByteArrayLiteral(") Tj ET\n");
}

// The program's own application object (with its last-resort catch), once per process; an
// application made before by other tests stays.
void ensureProgramApp()
{
    if (QCoreApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast this function.
    static int argc = 1;
    static char name[] = "qx_test";
    static char* argv[] = {name, nullptr};
    new CPE_Application(argc, argv);
}

}  // namespace

ProgramFixture::ProgramFixture()
    : m_prompter(std::make_unique<qx::platform::ScriptedPrompter>())
{
    ensureProgramApp();
    qputenv("QX_SETTINGS_DIR", m_dir.filePath(QStringLiteral("settings")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    // Files the program keeps for the user (identities, add-ons) stay in the fixture's folder.
    m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // qgetenv returns an empty value both for an unset and for an empty variable; the separate
    // flag lets the destructor tell them apart.
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    m_hadCacheHome = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    m_oldCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
    // Each program reads and writes its own settings, not those of an earlier one.
    qx::platform::SettingsStore::resetInstance();
    // The fixture keeps ownership of the prompter, so the destructor has to unregister it before
    // the member is destroyed.
    qx::platform::setPrompter(m_prompter.get());
    // Password requests are turned down at once instead of opening a dialog that would block the
    // test.
    qx::document::SetPasswordDialog([](const QString&, QString*) { return false; });
}

ProgramFixture::~ProgramFixture()
{
    // The program is shut down while the scripted prompter is still installed, so a question asked
    // during closing is still answered by it.
    Stop();
    qx::document::SetPasswordDialog({});
    qx::platform::setPrompter(nullptr);
    if (m_hadDataHome)
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    else
        qunsetenv("XDG_DATA_HOME");
    if (m_hadCacheHome)
        qputenv("XDG_CACHE_HOME", m_oldCacheHome);
    else
        qunsetenv("XDG_CACHE_HOME");
}

QByteArray ProgramFixture::PdfBytes(int pages)
{
    QList<QByteArray> contents;
    for (int i = 0; i < pages; ++i)
        contents.append(pageContent(i + 1));
    return PdfBytesOf(contents);
}

// Each entry of contents becomes one page, with mediaBox inserted as written, brackets included.
QByteArray ProgramFixture::PdfBytesOf(const QList<QByteArray>& contents, const QByteArray& mediaBox)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    const qsizetype pages = contents.size();
    QList<QByteArray> objects;
    QByteArray kids;
    // Pages and contents alternate from object 4 on: with two pages, the pages are objects 4 and 6
    // and their contents 5 and 7. The loop that appends them must keep this order.
    for (qsizetype i = 0; i < pages; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append(
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (qsizetype i = 0; i < pages; ++i) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
            " /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(5 + 2 * i) +
            " 0 R >>");
        const QByteArray& content = contents.at(i);
        // The length counts the content alone, and no line break is added before endstream, so the
        // content should bring its own.
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
            content + "endstream");
    }
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QString ProgramFixture::MakePdf(int pages, const QString& name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(PdfBytes(pages));
    return path;
}

// Calling it while the program runs changes nothing, and the new arguments are ignored.
bool ProgramFixture::Start(const QStringList& arguments)
{
    if (m_app)
        return true;
    m_app = std::make_unique<CPE_App>();
    // The first entry stands where a command line has the program name.
    if (!m_app->InitInstance(QStringList {QStringLiteral("QuorixPDF")} + arguments)) {
        m_app.reset();
        return false;
    }
    ProcessEvents();
    // With no document open there is nothing to render. If a document opened but did not finish
    // rendering in time, the result is false while the program keeps running.
    return !ActiveView() || WaitForRendering();
}

void ProgramFixture::Stop()
{
    if (!m_app)
        return;
    // The frame is closed and its events handled while the application object still exists;
    // ExitInstance and destruction follow, and the last round of events clears what they posted.
    if (CMainFrame* frame = MainFrame())
        frame->close();
    ProcessEvents();
    m_app->ExitInstance();
    m_app.reset();
    ProcessEvents();
}

// Needs a running program, and succeeds only when the document has opened and its page window has
// finished rendering.
bool ProgramFixture::Open(const QString& path)
{
    CMainFrame* frame = MainFrame();
    if (!frame || frame->OpenPath(path, nullptr, 1, 1, 0, 1) == kOpenFailed)
        return false;
    return WaitForRendering();
}

bool ProgramFixture::OpenPdf(int pages)
{
    if (!Start())
        return false;
    return Open(MakePdf(pages, QStringLiteral("pages-%1.pdf").arg(pages)));
}

CPE_AppImpl* ProgramFixture::Host() const
{
    return m_app ? m_app->Host() : nullptr;
}

CMainFrame* ProgramFixture::MainFrame() const
{
    return m_app ? m_app->MainFrame() : nullptr;
}

CPE_ChildFrame* ProgramFixture::ActiveFrame() const
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->ActiveChildFrame() : nullptr;
}

// Each lookup builds on the one before and passes null on, so before Start or without a document
// PageWindow is null and the input helpers do nothing.
CPE_View* ProgramFixture::ActiveView() const
{
    CPE_ChildFrame* frame = ActiveFrame();
    return frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
}

CPE_Preview* ProgramFixture::PageWindow() const
{
    CPE_View* view = ActiveView();
    return view ? view->GetPreview() : nullptr;
}

void ProgramFixture::Key(int key, Qt::KeyboardModifiers modifiers)
{
    CPE_Preview* window = PageWindow();
    if (!window)
        return;
    window->setFocus();
    QTest::keyClick(window, Qt::Key(key), modifiers);
    ProcessEvents();
}

void ProgramFixture::Click(
    const QPoint& pt, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    CPE_Preview* window = PageWindow();
    if (!window)
        return;
    QTest::mouseMove(window, pt);
    QTest::mouseClick(window, button, modifiers, pt);
    ProcessEvents();
}

void ProgramFixture::DoubleClick(const QPoint& pt, Qt::KeyboardModifiers modifiers)
{
    CPE_Preview* window = PageWindow();
    // The event goes to the top-level window's native handle, which is null until that window has
    // been created; the point is then mapped from page window to screen to top-level coordinates.
    QWindow* handle = window ? window->window()->windowHandle() : nullptr;
    if (!handle)
        return;
    QTest::mouseMove(window, pt);
    // Sent to the window, Qt makes the press, release, double click and release of the widget.
    QTest::mouseDClick(
        handle, Qt::LeftButton, modifiers, handle->mapFromGlobal(window->mapToGlobal(pt)));
    ProcessEvents();
}

// The moves are spread over several steps, with events handled after each, so that code tracking
// the drag sees intermediate positions and not one jump.
void ProgramFixture::Drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers)
{
    CPE_Preview* window = PageWindow();
    if (!window)
        return;
    QTest::mouseMove(window, from);
    ProcessEvents();
    QTest::mousePress(window, Qt::LeftButton, modifiers, from);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        // From (0, 0) to (80, 40) the points are (10, 5), (20, 10) and so on; multiplying before
        // dividing makes the last one exactly the end point.
        const QPoint pt = from + (to - from) * i / kSteps;
        // Built by hand to report the left button as held: a move has no changed button, so that
        // argument is NoButton, while the held buttons are LeftButton.
        QMouseEvent move(QEvent::MouseMove, pt, window->mapToGlobal(pt), Qt::NoButton,
            Qt::LeftButton, modifiers);
        QApplication::sendEvent(window, &move);
        ProcessEvents();
    }
    QTest::mouseRelease(window, Qt::LeftButton, modifiers, to);
    ProcessEvents();
}

void ProgramFixture::MoveMouse(const QPoint& pt)
{
    if (CPE_Preview* window = PageWindow()) {
        QTest::mouseMove(window, pt);
        ProcessEvents();
    }
}

QPoint ProgramFixture::ClientPoint(int page, float x, float y) const
{
    CPE_Preview* window = PageWindow();
    return window ? window->PageToClientPoint(page, x, y) : QPoint();
}

// Gives -1 without a viewer, which sets "no document" apart from the index 0; the count and scroll
// getters below give 0 instead.
int ProgramFixture::PageIndex() const
{
    CPE_Preview* window = PageWindow();
    return window && window->GetViewer() ? window->GetViewer()->GetCurrentPage() : -1;
}

int ProgramFixture::PageCount() const
{
    CPE_Preview* window = PageWindow();
    return window && window->GetViewer() ? window->GetViewer()->GetPageCount() : 0;
}

int ProgramFixture::ScrollX() const
{
    CPE_Preview* window = PageWindow();
    return window && window->GetViewer() ? window->GetViewer()->GetScrollX() : 0;
}

int ProgramFixture::ScrollY() const
{
    CPE_Preview* window = PageWindow();
    return window && window->GetViewer() ? window->GetViewer()->GetScrollY() : 0;
}

QStringList ProgramFixture::CaptureMenu(const std::function<void()>& action, const QString& choose)
{
    MenuCatcher catcher(choose);
    // The filter must be in place before the action runs, because a blocking menu opens and closes
    // inside action(). A menu that returns at once is dealt with in ProcessEvents, so the filter
    // stays until after it. The list is empty if no menu appeared.
    qApp->installEventFilter(&catcher);
    action();
    ProcessEvents();
    qApp->removeEventFilter(&catcher);
    return catcher.texts;
}

bool ProgramFixture::WaitFor(const std::function<bool()>& condition, int maxMs)
{
    return qx::test::waitUntil(condition, maxMs);
}

void ProgramFixture::ProcessEvents()
{
    // Zero-delay timers and posted messages may post more; a few rounds settle them.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool ProgramFixture::WaitForRendering()
{
    // The window is looked up on each check because it may not exist yet when waiting begins. Not
    // rendering is not enough by itself, as that also holds before the view has been positioned.
    const bool done = WaitFor([this] {
        CPE_Preview* window = PageWindow();
        return window && window->IsPositioned() && !window->IsRendering();
    });
    ProcessEvents();
    return done;
}

}  // namespace qx::test
