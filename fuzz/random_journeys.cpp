// Random journeys: a person's random actions on the real window, through the journey layer
// (tests/common/journey.h): opening, scrolling, zooming, selecting, the tool pane's tools and
// every other visible button, hovering, clicking, dragging, Delete, Ctrl+Z and Ctrl+Y, typing,
// menu commands with their dialogs accepted or cancelled, saving, saving as, closing and
// opening again, on a small set of documents written at start.
//
//   qx_random_journeys --seed S [--steps N] [--keep FILE] [--timeout SECONDS]
//       Runs the journey of seed S in a child process, printing each step. When the child
//       fails (a crash, a sanitizer report, an error that reached the event loop, a saved file
//       qpdf refuses, a save reported failed, or no end within the timeout), the steps are
//       reduced to a short sequence that still fails the same way, printed and appended to FILE.
//   qx_random_journeys --reduce FILE [--keep FILE] [--budget TRIALS]
//       Reduces the first sequence of FILE likewise (at most TRIALS runs, 200).
//   qx_random_journeys --replay FILE
//       Runs every sequence of FILE (steps one a line, sequences apart by blank lines, '#'
//       lines are comments), each in a program started afresh; fails when one fails.
//   qx_random_journeys --run-seed S --steps N | --run-steps FILE   (the child's modes)
//
// A step is one line: "open D", "reopen", "close", "tab N", "scroll N", "zoom in|out",
// "press TEXT" (a visible thing by its text), "click|dclick|rclick X Y [M]" (a point of the
// current page, PDF space; M chooses the entry of a context menu, -1 none), "hover X Y",
// "drag X0 Y0 X1 Y1", "key NAME", "type TEXT", "menu ok|cancel A>B[>C]", "save", "saveas N".
#include "journey.h"
#include "pdf_objects.h"
#include "program_session.h"

#include "shell/application.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// ---- The documents

QByteArray pdfOf(const QList<QByteArray>& objects)
{
    // An entry's place in the list is its object number: commentsPdf refers to its third entry as
    // 3 0 R. Inserting an entry in the middle therefore shifts the number of everything after it,
    // and the references must follow.
    std::vector<std::string> bodies;
    for (const QByteArray& object : objects)
        bodies.push_back(object.toStdString());
    return qx::test::pdfFromObjects(bodies);
}

// Six lines of Helvetica 20 from y 360 down in steps of 50.
QByteArray sixLines()
{
    QByteArray content;
    const char* const lines[] = {
        "one two", "three four", "five six", "seven eight", "nine ten", "eleven twelve"};
    // Line i has its baseline at 360 - 50 * i, so "five six" sits at 260. The highlight from 255
    // to 281 in commentsPdf and the place (50, 266) in kPlaces count on these positions.
    for (int i = 0; i < 6; ++i)
        content += "BT /F1 20 Tf 40 " + QByteArray::number(360 - 50 * i) + " Td (" + lines[i] +
            ") Tj ET\n";
    return content;
}

// One page of text with a comment of each common kind on it.
QByteArray commentsPdf()
{
    const QByteArray text = sixLines();
    // The part shared by the annotations: each belongs to object 3, the page. The annotations are
    // objects 6 to 13, and the page's /Annots array must list the same numbers.
    const QByteArray a = "/Type /Annot /P 3 0 R /F 4 /T (Ann) /C [1 0 0] ";
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] "
        "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R "
        "/Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "endstream",
        "<< " + a +
            "/Subtype /Squiggly /Rect [40 355 74 381] "
            "/QuadPoints [40 381 74 381 40 355 74 355] /NM (sq) >>",
        "<< " + a + "/Subtype /Square /Rect [150 300 250 340] /BS << /W 2 >> /NM (sqr) >>",
        "<< " + a + "/Subtype /Circle /Rect [150 200 250 260] /NM (circ) >>",
        "<< " + a + "/Subtype /Line /Rect [30 20 270 60] /L [40 30 260 50] /NM (line) >>",
        "<< " + a +
            "/Subtype /Highlight /Rect [40 255 100 281] "
            "/QuadPoints [40 281 100 281 40 255 100 255] /NM (hi) >>",
        "<< " + a +
            "/Subtype /FreeText /Rect [160 90 280 130] /DA (/Helv 12 Tf 0 g) "
            "/Contents (Free text) /NM (ft) >>",
        "<< " + a +
            "/Subtype /Ink /Rect [40 60 140 100] /InkList [[45 65 80 95 135 70]] /NM (ink) >>",
        "<< " + a + "/Subtype /Text /Rect [260 360 280 380] /Contents (A note) /NM (note) >>",
    });
}

// A document is kept as a function rather than as bytes, so nothing is built until Runner::Start
// writes the files. The driver process, which only starts children, never pays for it.
struct Doc {
    const char* name;
    QByteArray (*bytes)();
};

// The order is part of the step format: "open 2" means pages.pdf, so moving an entry changes what
// recorded sequences do. The first entry is also the document the program is started with.
const Doc kDocs[] = {
    {"text.pdf",
        [] {
            return ProgramFixture::PdfBytesOf({sixLines(), sixLines()});
        }},
    {"form.pdf", [] { return qx::fuzz::SessionPdf(); }},
    {"pages.pdf", [] { return ProgramFixture::PdfBytes(6); }},
    {"comments.pdf", commentsPdf},
};
constexpr int kDocCount = int(std::size(kDocs));

// Points of a 300 x 400 page where things are: words, comments, fields.
const QPointF kPlaces[] = {{45, 366}, {60, 366}, {90, 316}, {50, 266}, {70, 216}, {45, 166},
    {100, 116}, {57, 368}, {200, 320}, {151, 301}, {249, 339}, {200, 230}, {150, 40}, {220, 110},
    {90, 80}, {270, 370}, {100, 355}, {30, 310}, {120, 250}, {250, 270}, {60, 40}, {150, 300}};

// A key listed twice is drawn twice as often: Delete and Ctrl+Z each take 2 of the 32 entries.
// Each name must be one that parseKey understands, because Do silently skips a key it cannot
// parse.
const char* const kKeys[] = {"Delete", "Delete", "Ctrl+Z", "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z",
    "Escape", "Return", "Tab", "Backspace", "Ctrl+A", "Ctrl+C", "Ctrl+X", "Ctrl+V", "PageDown",
    "PageUp", "Home", "End", "Left", "Right", "Up", "Down", "Shift+Right", "Ctrl+Equal",
    "Ctrl+Minus", "Ctrl+0", "Ctrl+1", "Ctrl+2", "F2", "Ctrl+F", "Ctrl+Tab", "Space"};

// "\\n" is typed as Return.
const char* const kWords[] = {"Hello", "x", "abc def", "Zoë", "12", "ok\\n", "long words here"};

// Things on screen a random journey never presses or chooses: ones that end or restart the
// program, change its language, reach the outside (mail, web, printers, downloads) or wait on
// other processes.
bool refused(const QString& text)
{
    // The words match anywhere in the text and in any case, so "Reprint" is refused through
    // "print". Only "sign" is tied to the start of a word: "Signature" is refused while "Design"
    // passes.
    static const QRegularExpression words(
        QStringLiteral(
            "exit|quit|print|mail|help|update|regist|about|web|online|ocr|install|buy|feedback|"
            "contact|\\bsign|digital id|certif|send|share|convert|create pdf|scan|browser|"
            "open containing|folder|full screen|read mode|log file|combine|batch|plug|language|"
            "restart"),
        QRegularExpression::CaseInsensitiveOption);
    // Empty texts cannot be named in a step, and texts over 40 characters are left out as well.
    return text.isEmpty() || text.size() > 40 || text.contains(words);
}

// ---- Answering what the steps open

// Answers the dialogs and pop-up menus a step opens, as the step says: dialogs are accepted
// with Return or cancelled with Escape; a context menu's entry M is chosen (none when M < 0).
// After a few answers in one step everything is cancelled, and a dialog that stays is closed.
class Answerer : public QObject {
public:
    // The filter sits on the application object, so it sees the Show event of any widget,
    // whichever step or nested dialog caused it. The application must exist by now; in Runner this
    // member comes after m_program.
    Answerer() { qApp->installEventFilter(this); }
    ~Answerer() override { qApp->removeEventFilter(this); }
    // `menus`: whether pop-up menus are answered (not while the menu bar's are used).
    void Begin(bool accept, int menuEntry, bool menus = true)
    {
        // Called before the action of a step, since a dialog can appear while the action is still
        // running. It also sets the answer count back, so the limits below hold per step and not
        // per journey.
        m_accept = accept;
        m_menuEntry = menuEntry;
        m_menus = menus;
        m_answers = 0;
    }

protected:
    // Watches for top-level windows being shown and schedules their answer. It returns false on
    // each path, so the event still reaches the window; the answer itself comes from a timer, once
    // the window is up and its own event loop, if it has one, is running.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !w || !w->isWindow() || qobject_cast<CMainFrame*>(w) ||
            w->windowType() == Qt::ToolTip)
            return false;
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            if (!m_menus)
                return false;
            // A menu that hangs below the menu bar is being walked by ChooseMenu. Answering it
            // here would close it under the walker.
            for (QWidget* p = menu->parentWidget(); p; p = p->parentWidget())
                if (qobject_cast<QMenuBar*>(p))
                    return false;
            QPointer<QMenu> shown = menu;
            // Dialogs and menus share one count. From the seventh answer in a step the entry
            // becomes -1, which sends Escape, so a menu that keeps coming back cannot hold the
            // step for ever.
            const int entry = ++m_answers > 6 ? -1 : m_menuEntry;
            // The menu may be closed or deleted before the timer fires, which is why the guarded
            // pointer is captured and tested first.
            QTimer::singleShot(0, qApp, [shown, entry] {
                if (!shown || !shown->isVisible())
                    return;
                QList<QAction*> choices;
                for (QAction* a : shown->actions())
                    if (a->isVisible() && a->isEnabled() && !a->isSeparator() &&
                        !refused(Journey::Plain(a->text())))
                        choices.append(a);
                // The entry wraps around the choices that are left after filtering: entry 5 with
                // four usable choices takes index 1. A negative entry, or a menu with nothing
                // usable, is dismissed with Escape.
                if (entry >= 0 && !choices.isEmpty()) {
                    shown->setActiveAction(choices.at(entry % choices.size()));
                    QTest::keyClick(shown, Qt::Key_Return);
                } else {
                    QTest::keyClick(shown, Qt::Key_Escape);
                }
            });
            return false;
        }
        if (!qobject_cast<QDialog*>(w))
            return false;
        QPointer<QWidget> shown = w;
        // The count goes up for a cancelled dialog too. The first four windows answered in a step
        // may be accepted; from the fifth on dialogs are cancelled, which ends a chain where
        // accepting one opens the next.
        const bool accept = ++m_answers <= 4 && m_accept;
        answer(shown, accept, 0);
        return false;
    }

private:
    // Tries to get rid of one dialog in up to four attempts. With accept set, attempt 0 sends
    // Return at once, attempts 1 and 2 send Escape 50 ms apart, and attempt 3 calls reject(). Each
    // attempt first checks that the dialog is still there, so the chain ends as soon as one works.
    static void answer(QPointer<QWidget> shown, bool accept, int attempt)
    {
        QTimer::singleShot(attempt == 0 ? 0 : 50, qApp, [shown, accept, attempt] {
            if (!shown || !shown->isVisible())
                return;
            if (attempt >= 3) {
                if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
                    dialog->reject();
                return;
            }
            QWindow* window = shown->windowHandle();
            if (!window)
                return;
            // The key goes to the window, not to a chosen widget, so it lands where the focus is,
            // as a typed key would.
            QTest::keyClick(window, attempt == 0 && accept ? Qt::Key_Return : Qt::Key_Escape);
            // Passing false means Return is sent at most once; a dialog that rejected the input is
            // left through Escape instead of being accepted again.
            answer(shown, false, attempt + 1);
        });
    }

    bool m_accept = false;
    bool m_menus = true;
    int m_menuEntry = -1;
    int m_answers = 0;
};

// ---- Running steps

// Journey-layer checks that fail in a random journey (a thing not on screen just then) are not
// findings: they are counted and dropped.
// (QX_RANDOM_JOURNEYS_VERBOSE=1 prints them.)
class QuietChecks {
public:
    void Print()
    {
        if (!std::getenv("QX_RANDOM_JOURNEYS_VERBOSE"))
            return;
        // Results pile up in m_results for the whole journey. m_printed remembers how far printing
        // got, so each failed check is shown once, after the step that caused it.
        for (; m_printed < m_results.size(); ++m_printed)
            std::fprintf(
                stderr, "  (check: %s)\n", m_results.GetTestPartResult(m_printed).message());
    }

private:
    // Must be declared before m_intercept, which is given its address: the reporter is then built
    // after the array and destroyed before it.
    testing::TestPartResultArray m_results;
    testing::ScopedFakeTestPartResultReporter m_intercept {
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &m_results};
    int m_printed = 0;
};

// Turns a name such as "Ctrl+Shift+Z" into a key and its modifiers: the last part is the key, the
// parts before it are modifiers, and unknown modifiers are ignored. As '+' is the separator it
// cannot be a key itself, so the zoom key is spelled "Ctrl+Equal". Returns false and leaves the
// key untouched when the last part is unknown.
bool parseKey(const QString& name, int* key, Qt::KeyboardModifiers* mods)
{
    *mods = Qt::NoModifier;
    QStringList parts = name.split(QLatin1Char('+'));
    const QString last = parts.takeLast();
    for (const QString& m : parts) {
        if (m == QLatin1String("Ctrl"))
            *mods |= Qt::ControlModifier;
        else if (m == QLatin1String("Shift"))
            *mods |= Qt::ShiftModifier;
        else if (m == QLatin1String("Alt"))
            *mods |= Qt::AltModifier;
    }
    static const QMap<QString, int> named = {{QStringLiteral("Delete"), Qt::Key_Delete},
        {QStringLiteral("Escape"), Qt::Key_Escape}, {QStringLiteral("Return"), Qt::Key_Return},
        {QStringLiteral("Tab"), Qt::Key_Tab}, {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("PageDown"), Qt::Key_PageDown}, {QStringLiteral("PageUp"), Qt::Key_PageUp},
        {QStringLiteral("Home"), Qt::Key_Home}, {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Left"), Qt::Key_Left}, {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Up"), Qt::Key_Up}, {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Equal"), Qt::Key_Equal}, {QStringLiteral("Minus"), Qt::Key_Minus},
        {QStringLiteral("Space"), Qt::Key_Space}, {QStringLiteral("F2"), Qt::Key_F2}};
    if (named.contains(last)) {
        *key = named.value(last);
        return true;
    }
    // Qt's codes for the Latin letters and digits are their upper-case character codes, so "z"
    // becomes 0x5A, which is Qt::Key_Z.
    if (last.size() == 1 && last.at(0).isLetterOrNumber()) {
        *key = last.at(0).toUpper().unicode();
        return true;
    }
    return false;
}

// Holds one running program and the person acting on it. Start comes first, then Do for each step,
// then Stop. Next only picks a step and returns its text; Do gets nothing but that text, so a
// recorded list can be run again, or with steps left out, without the generator.
class Runner {
public:
    Runner()
    {
        m_program.Prompter().setMessageBoxResponder([](const qx::platform::PromptRecord&) {
            return 0;  // each box's default answer
        });
    }

    bool Start(QString* finding)
    {
        // The files must be on disk before the program starts, because the first of them is its
        // start argument. m_paths keeps the order of kDocs, which "open N" indexes.
        for (const Doc& d : kDocs)
            m_paths.append(m_person.WriteFile(QString::fromLatin1(d.name), d.bytes()));
        // The error counter belongs to the process, and --replay runs several Runners in one
        // process. Comparing with the count at the start keeps an error of an earlier sequence
        // from being blamed on this one.
        m_caught = CPE_Application::CaughtErrors();
        if (!m_person.Start({m_paths.front()})) {
            *finding = QStringLiteral("the program did not start");
            return false;
        }
        return true;
    }

    // Ends the program as a person quits: changes are dropped when it asks. False with the
    // finding when closing failed: an error reached the event loop or the window stayed.
    bool Stop(QString* finding = nullptr)
    {
        // Replaces the default answers of the constructor: a Yes/No/Cancel box now gets No, so
        // closing changed documents neither saves them nor is cancelled. Other boxes still take
        // their default.
        m_program.Prompter().setMessageBoxResponder([](const qx::platform::PromptRecord& r) {
            return (r.flags & qx::platform::MB_TYPEMASK) == qx::platform::MB_YESNOCANCEL
                ? qx::platform::IDNO
                : 0;
        });
        m_person.ResetInput();
        // Cleared here so that the verbose print below shows only what was asked while closing.
        m_program.Prompter().clear();
        if (CMainFrame* frame = m_program.MainFrame())
            frame->close();
        ProgramFixture::ProcessEvents();
        QString failed;
        // The counter is looked at before the window, because an error during closing can itself
        // be why the window is still there, and its message says more.
        if (CPE_Application::CaughtErrors() != m_caught)
            failed = QStringLiteral("error reached the event loop while closing: ") +
                CPE_Application::LastCaughtError();
        else if (CMainFrame* frame = m_program.MainFrame(); frame && frame->isVisible())
            failed = QStringLiteral("the window stays open after closing");
        if (std::getenv("QX_RANDOM_JOURNEYS_VERBOSE"))
            for (const qx::platform::PromptRecord& r : m_program.Prompter().records())
                std::fprintf(stderr, "  (at the end: \"%s\" %x -> %d)\n", qPrintable(r.text),
                    r.flags, r.result);
        // The program is stopped even when closing failed, so the next Runner in this process
        // starts afresh. The finding is written only on failure, which leaves the caller's text
        // alone otherwise.
        m_program.Stop();
        if (finding && !failed.isEmpty())
            *finding = failed;
        return failed.isEmpty();
    }

    // The next step, chosen by the generator from what is on screen now.
    QString Next(std::mt19937& rng)
    {
        // Gives 0 to n - 1, each equally likely. n must be at least 1, so the callers test their
        // lists for being empty first.
        auto pick = [&rng](
                        int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        auto coord = [&](bool x) {
            return QString::number(
                int(std::uniform_real_distribution<float>(x ? 5.f : 5.f, x ? 295.f : 395.f)(rng)));
        };
        // Six times in ten a known place is taken and moved by up to 2 either way, so (45, 366)
        // yields x from 43 to 47 and y from 364 to 368. Otherwise the point is anywhere on a 300 x
        // 400 page except its outer 5 units. Without the known places most clicks would land on
        // blank paper.
        auto place = [&]() {
            if (pick(10) < 6) {
                const QPointF p = kPlaces[pick(int(std::size(kPlaces)))];
                return QStringLiteral("%1 %2")
                    .arg(int(p.x()) + pick(5) - 2)
                    .arg(int(p.y()) + pick(5) - 2);
            }
            return coord(true) + QLatin1Char(' ') + coord(false);
        };
        const bool hasDoc = m_program.PageWindow() != nullptr;
        struct Choice {
            int weight;
            int kind;
        };
        // Weights, not percentages: with a document open they add up to 96, so "press" comes 16
        // times in 96. With none open, the weight of "open" rises from 3 to 12, since the steps
        // that act on a page then do nothing.
        const Choice choices[] = {{hasDoc ? 3 : 12, 0}, {3, 1}, {2, 2}, {2, 3}, {5, 4}, {3, 5},
            {16, 6}, {10, 7}, {3, 8}, {4, 9}, {8, 10}, {10, 11}, {12, 12}, {5, 13}, {5, 14},
            {3, 15}, {2, 16}};
        int total = 0;
        for (const Choice& c : choices)
            total += c.weight;
        int r = pick(total);
        int kind = 0;
        // Walks the weights until r falls inside one. With a document open and r = 7: "open" takes
        // off 3, "close" takes off 3, and the remaining 1 is below the 2 of "reopen", so that is
        // chosen.
        for (const Choice& c : choices) {
            if (r < c.weight) {
                kind = c.kind;
                break;
            }
            r -= c.weight;
        }
        switch (kind) {
        case 0:
            return QStringLiteral("open %1").arg(pick(kDocCount));
        case 1:
            return QStringLiteral("close");
        case 2:
            return QStringLiteral("reopen");
        case 3:
            return QStringLiteral("tab %1").arg(pick(4));
        case 4:
            return QStringLiteral("scroll %1").arg(pick(7) - 3);
        case 5:
            return pick(2) ? QStringLiteral("zoom in") : QStringLiteral("zoom out");
        case 6: {
            const QStringList texts = Pressable();
            // Each call must yield a step, so Escape stands in when nothing can be pressed; the
            // menu case below does the same.
            if (texts.isEmpty())
                return QStringLiteral("key Escape");
            return QStringLiteral("press ") + texts.at(pick(int(texts.size())));
        }
        case 7:
            return QStringLiteral("click ") + place();
        case 8:
            return QStringLiteral("dclick ") + place();
        case 9:
            // The entry runs from -2 to 5, so two of eight right clicks open the context menu and
            // dismiss it without choosing.
            return QStringLiteral("rclick ") + place() + QStringLiteral(" %1").arg(pick(8) - 2);
        case 10:
            return QStringLiteral("hover ") + place();
        case 11:
            return QStringLiteral("drag ") + place() + QLatin1Char(' ') + place();
        case 12:
            return QStringLiteral("key ") + QString::fromLatin1(kKeys[pick(int(std::size(kKeys)))]);
        case 13:
            return QStringLiteral("type ") +
                QString::fromUtf8(kWords[pick(int(std::size(kWords)))]);
        case 14: {
            const QStringList path = randomMenuPath(rng);
            if (path.isEmpty())
                return QStringLiteral("key Escape");
            // Two times in three the dialogs that the command opens are accepted, otherwise they
            // are cancelled.
            return QStringLiteral("menu %1 %2")
                .arg(pick(3) ? QStringLiteral("ok") : QStringLiteral("cancel"),
                    path.join(QLatin1Char('>')));
        }
        case 15:
            return QStringLiteral("save");
        default:
            return QStringLiteral("saveas %1").arg(pick(3));
        }
    }

    // Runs one step; false with the finding when the program failed.
    bool Do(const QString& step, QString* finding)
    {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        // Kept with its spaces for "press", "type" and "menu", whose texts may hold several words;
        // args is the same text cut up for the numeric verbs.
        const QString rest = step.section(QLatin1Char(' '), 1);
        const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A missing or unreadable number counts as 0, so a shortened or hand-written line still
        // runs.
        auto num = [&args](int i) { return i < args.size() ? args.at(i).toInt() : 0; };
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // The default for a step: accept dialogs, dismiss pop-up menus. Branches that need
        // something else call Begin again before they act.
        m_answerer.Begin(true, -1);
        bool saving = false;
        if (verb == QLatin1String("open") || verb == QLatin1String("reopen")) {
            QString path;
            if (verb == QLatin1String("open"))
                path = m_paths.value(std::clamp(num(0), 0, kDocCount - 1));
            else
                path = m_saved.isEmpty() ? m_paths.value(m_opened % kDocCount) : m_saved.back();
            ++m_opened;
            // The answer has to be in place before the shortcut is sent, since the file prompt may
            // ask for it while the key is still being handled.
            m_program.Prompter().answerOpenFile({path});
            m_person.Key(Qt::Key_O, Qt::ControlModifier);
        } else if (verb == QLatin1String("close")) {
            // ChooseMenu works the menus itself here, so pop-up answering is off; dialogs are
            // still answered.
            m_answerer.Begin(true, -1, false);
            m_person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Close")});
        } else if (verb == QLatin1String("tab")) {
            const QStringList tabs = m_person.TabTitles();
            // The number wraps around the open tabs, so "tab 3" with two tabs open clicks the
            // second one.
            if (!tabs.isEmpty())
                m_person.Click(tabs.at(num(0) % tabs.size()));
        } else if (verb == QLatin1String("scroll")) {
            if (m_program.PageWindow())
                m_person.WheelPage(num(0));
        } else if (verb == QLatin1String("zoom")) {
            m_person.Key(
                rest == QLatin1String("in") ? Qt::Key_Equal : Qt::Key_Minus, Qt::ControlModifier);
        } else if (verb == QLatin1String("press")) {
            // Clicks only a text that is on screen now. In a reduced list the step that brought it
            // up may be gone.
            if (m_person.IsShown(rest))
                m_person.Click(rest);
        } else if (verb == QLatin1String("click") || verb == QLatin1String("dclick") ||
            verb == QLatin1String("rclick") || verb == QLatin1String("hover") ||
            verb == QLatin1String("drag")) {
            QWidget* window = m_program.PageWindow();
            if (window && window->isVisible()) {
                // The numbers in the step are page coordinates; ClientPoint turns them into window
                // positions. A recorded click therefore hits the same spot of the page at another
                // zoom or scroll position.
                const int page = std::max(0, m_program.PageIndex());
                const QPoint a = m_program.ClientPoint(page, num(0), num(1));
                if (verb == QLatin1String("click"))
                    m_person.ClickAt(window, a);
                else if (verb == QLatin1String("dclick"))
                    m_person.DoubleClickAt(window, a);
                else if (verb == QLatin1String("rclick")) {
                    // Must be set before the click, which is what opens the context menu. Without
                    // a third number the menu is dismissed.
                    m_answerer.Begin(true, args.size() > 2 ? num(2) : -1);
                    m_person.ClickAt(window, a, Qt::RightButton);
                } else if (verb == QLatin1String("hover"))
                    m_person.HoverAt(window, a);
                else
                    m_person.DragAt(window, a, m_program.ClientPoint(page, num(2), num(3)));
            }
        } else if (verb == QLatin1String("key")) {
            int key = 0;
            Qt::KeyboardModifiers mods;
            if (parseKey(rest, &key, &mods))
                m_person.Key(key, mods);
        } else if (verb == QLatin1String("type")) {
            // The split is on a backslash followed by an n, not on a line break, which a one-line
            // step cannot hold. "ok\n" gives "ok" and an empty text: the word is typed, then
            // Return, then nothing.
            const QStringList lines = rest.split(QStringLiteral("\\n"));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    m_person.Key(Qt::Key_Return);
                m_person.Type(lines.at(i));
            }
        } else if (verb == QLatin1String("menu")) {
            m_answerer.Begin(args.value(0) == QLatin1String("ok"), -1, false);
            // What follows "ok" or "cancel" is the path, so entries with spaces stay whole and
            // only '>' separates the levels.
            const QStringList path = rest.section(QLatin1Char(' '), 1).split(QLatin1Char('>'));
            m_person.ChooseMenu(path);
        } else if (verb == QLatin1String("save")) {
            saving = true;
            m_person.Key(Qt::Key_S, Qt::ControlModifier);
        } else if (verb == QLatin1String("saveas")) {
            saving = true;
            const QString path =
                QDir(m_program.Folder()).filePath(QStringLiteral("saved-%1.pdf").arg(num(0)));
            m_program.Prompter().answerSaveFile(path);
            m_answerer.Begin(true, -1, false);
            // The path is remembered only when the menu entry could be chosen. The list may hold a
            // path more than once; "reopen" looks at the last.
            if (m_person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}))
                m_saved.append(path);
        }
        // The order matters for blame: the work the step started is finished, held input is let
        // go, closed objects are deleted and the results of that are settled too. Only then does
        // check run, so a late error is charged to this step and not to the next.
        m_person.Settle();
        m_person.ResetInput();
        // Back in the main loop between a person's actions: what the step closed is deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_person.Settle();
        m_quiet.Print();
        return check(saving, before, finding);
    }

    // What a person can press in the main window now: the visible texts, and the tooltips of
    // the tool pane's buttons shown by their image alone.
    QStringList Pressable()
    {
        QStringList texts = m_person.VisibleTexts(m_person.MainWindow());
        if (CMainFrame* frame = m_program.MainFrame();
            frame && frame->ToolPane() && frame->ToolPane()->isVisible()) {
            // A std::function because the walk calls itself for groups nested below a button,
            // which a plain lambda held in auto cannot do by name.
            std::function<void(const CPE_ToolGroup*)> group = [&](const CPE_ToolGroup* g) {
                for (const CPE_ToolBtn* b : g->buttons) {
                    if (!b->visible || b->separator || b->rect.isEmpty())
                        continue;
                    // Of a tooltip with several lines only the last is taken, as the text of a
                    // press step has to fit on one line.
                    if (b->label.isEmpty() && !b->tooltip.isEmpty())
                        texts.append(Journey::Plain(b->tooltip.section(QLatin1Char('\n'), -1)));
                    if (b->subGroup)
                        group(b->subGroup);
                }
            };
            for (const CPE_ToolGroup* g : frame->ToolPane()->Groups())
                group(g);
        }
        // A text with a line break would split into two steps when the list is written out and
        // read back.
        texts.removeIf(
            [](const QString& t) { return refused(t) || t.contains(QLatin1Char('\n')); });
        // A text shown in several places gets one entry, so it is no likelier to be pressed than
        // the others.
        texts.removeDuplicates();
        return texts;
    }

private:
    // Walks down from the menu bar, choosing at random among entries that are visible and not
    // refused, and returns the titles on the way. An empty path means nothing was found, and Next
    // then falls back to Escape.
    QStringList randomMenuPath(std::mt19937& rng)
    {
        auto pick = [&rng](
                        int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        CMainFrame* frame = m_program.MainFrame();
        QMenuBar* bar = frame ? frame->findChild<QMenuBar*>() : nullptr;
        if (!bar)
            return {};
        QStringList path;
        QList<QAction*> actions = bar->actions();
        for (int depth = 0; depth < 3; ++depth) {
            actions.removeIf([](QAction* a) {
                return !a->isVisible() || a->isSeparator() || refused(Journey::Plain(a->text()));
            });
            if (actions.isEmpty())
                return {};
            QAction* a = actions.at(pick(int(actions.size())));
            path.append(Journey::Plain(a->text()));
            // An entry without a submenu ends the path: "Close" below "File" gives two titles. A
            // bare entry on the bar itself gives none, and so does a third level that still leads
            // to a submenu.
            if (!a->menu())
                return depth == 0 ? QStringList() : path;
            actions = a->menu()->actions();
        }
        return {};
    }

    // Looks for failures from the most direct to the slowest: a caught error, a message box that
    // tells of a failed save, then the saved files themselves. The first one found becomes the
    // finding.
    bool check(bool saving, qint64 since, QString* finding)
    {
        if (CPE_Application::CaughtErrors() != m_caught) {
            *finding = QStringLiteral("error reached the event loop: ") +
                CPE_Application::LastCaughtError();
            return false;
        }
        const QList<qx::platform::PromptRecord> records = m_program.Prompter().records();
        // Cleared for each step, so a message is judged once, with the step that raised it.
        m_program.Prompter().clear();
        for (const qx::platform::PromptRecord& r : records)
            if (r.kind == qx::platform::PromptKind::MessageBox &&
                r.text.contains(QLatin1String("Failed to save"))) {
                *finding = QStringLiteral("a save failed: ") + r.text;
                return false;
            }
        if (!saving)
            return true;
        // Every file written by the step passes qpdf.
        const QFileInfoList files =
            QDir(m_program.Folder()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
        for (const QFileInfo& f : files) {
            // A second of slack allows for file systems that store coarse times: a file stamped
            // 10.0 s still counts for a step begun at 10.6 s. At worst a file from the step before
            // is checked again.
            if (f.lastModified().toMSecsSinceEpoch() < since - 1000)
                continue;
            QProcess qpdf;
            qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), f.filePath()});
            // Exit code 3 is qpdf's way of saying it had warnings but no errors, so it passes. If
            // qpdf cannot be started or runs for over a minute, waitForFinished returns false and
            // the file counts as refused; qpdf must therefore be on the path.
            if (!qpdf.waitForFinished(60000) || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)) {
                *finding = QStringLiteral("qpdf refuses the saved ") + f.fileName() +
                    QStringLiteral(": ") +
                    QString::fromLocal8Bit(qpdf.readAllStandardError()).simplified().left(300);
                return false;
            }
        }
        return true;
    }

    // The order of these members matters. The check interceptor comes first, so it is in place
    // before the program and the person exist and goes away last; m_person refers to m_program and
    // so must follow it.
    QuietChecks m_quiet;
    ProgramFixture m_program;
    Journey m_person {m_program};
    Answerer m_answerer;
    QStringList m_paths;
    QStringList m_saved;
    // Counts open and reopen steps, which makes "reopen" move on to another start document each
    // time.
    int m_opened = 0;
    int m_caught = 0;
};

// ---- Processes: the driver runs the journeys in children and reduces what fails

struct Outcome {
    // kind and report are filled only for a failure. steps holds what the child printed before it
    // ended, so after a crash its last entry is the step that was running.
    bool failed = false;
    QString kind;  // what failed, alike for the same fault
    QStringList steps;
    QString report;
    int seconds = 0;
};

// The failure's kind from the child's status and output: a sanitizer's report type and the
// first frame of ours, a signal, a finding's first words, or a hang.
QString kindOf(int status, bool timedOut, const QString& out, const QString& err)
{
    // A hang is tested first, because the child was then killed by the driver and its status would
    // read as a signal. The child's output is searched before its status for a like reason: a
    // sanitizer may end the process by a signal or an exit code, which tells less than its report.
    if (timedOut)
        return QStringLiteral("hang");
    static const QRegularExpression sanitizer(QStringLiteral(
        "(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)[: ]+([\\w-]+)"));
    static const QRegularExpression runtime(QStringLiteral("([\\w/.]+:\\d+):\\d+: runtime error"));
    static const QRegularExpression frame(
        QStringLiteral("#\\d+ 0x[0-9a-f]+ in ([^\\n(]+)[^\\n]* /\\S*/src/"));
    QString kind;
    // The file and line name the fault and the column is dropped: "src/a.cpp:12:5: runtime error"
    // becomes "ubsan src/a.cpp:12".
    if (const auto m = runtime.match(err); m.hasMatch())
        return QStringLiteral("ubsan ") + m.captured(1);
    if (const auto m = sanitizer.match(err); m.hasMatch()) {
        kind = m.captured(1) + QLatin1Char(' ') + m.captured(2);
        // The search starts behind the report's heading and takes the first stack frame whose path
        // has a src folder in it. That tells apart two faults of the same type in different
        // functions.
        if (const auto f = frame.match(err, m.capturedEnd()); f.hasMatch())
            kind += QLatin1Char(' ') + f.captured(1);
        return kind;
    }
    // Takes only what stands before the next colon, at most 60 characters. "finding: a save
    // failed: ..." gives "finding a save failed", so details that vary from run to run do not make
    // it another kind.
    static const QRegularExpression found(
        QStringLiteral("^finding: ([^:]{0,60})"), QRegularExpression::MultilineOption);
    if (const auto m = found.match(out); m.hasMatch())
        return QStringLiteral("finding ") + m.captured(1);
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exit %1").arg(WEXITSTATUS(status));
}

// Runs this program with the arguments (and `input` on its standard input); the outcome.
Outcome runChild(const QStringList& arguments, const QByteArray& input, int timeoutSeconds)
{
    int in[2], out[2], err[2];
    // Exits with 2, as for a wrong command line: the driver could not do its work, which says
    // nothing about the journey.
    if (pipe(in) || pipe(out) || pipe(err)) {
        std::perror("pipe");
        std::exit(2);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child keeps only the copies made as its standard streams. If it kept the write end
        // of its own input pipe, its read to the end of the input would never finish.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        // Gives the child a process group of its own, so that the kill on timeout also reaches
        // what it started, such as qpdf.
        setpgid(0, 0);
        std::vector<std::string> args = {"/proc/self/exe"};
        for (const QString& a : arguments)
            args.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = 0;
        execv(self, argv.data());
        // Reached only when execv failed; the driver then sees "exit 127". _exit is used so that
        // output buffers copied from the driver by fork are not written a second time.
        _exit(127);
    }
    // The driver must let go of the child's ends. While it held the write ends, reading the output
    // would never come to an end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.isEmpty() && write(in[1], input.constData(), size_t(input.size())) < 0)
        std::perror("write");
    // Closing the pipe is what tells the child that its list of steps is complete.
    close(in[1]);
    QByteArray outText, errText;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool timedOut = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // Runs until both pipes are at their end. Both are read together, since a child that fills one
    // pipe while the driver waits on the other would stop.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // Wakes up at least once a second, so a child that prints nothing still meets the time
        // limit. The monotonic clock keeps a change of the system time from shortening or
        // stretching it.
        const int ready = poll(fds, 2, 1000);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > timeoutSeconds) {
            timedOut = true;
            // The minus sign sends the signal to the whole process group made by setpgid.
            kill(-pid, SIGKILL);
            break;
        }
        if (ready <= 0)
            continue;
        char buf[65536];
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(p.fd, buf, sizeof buf);
            if (n <= 0) {
                close(p.fd);
                // poll passes over negative descriptors, and the loop ends when both are negative.
                p.fd = -1;
            } else {
                (&p == &fds[0] ? outText : errText).append(buf, n);
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    const QString outS = QString::fromUtf8(outText), errS = QString::fromUtf8(errText);
    // For a seed this is the only way the driver learns which steps were taken, as the choices are
    // made in the child. mid(5) takes off the word "step " and its space.
    for (const QString& line : outS.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("step ")))
            o.steps.append(line.mid(5));
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    o.seconds = int(end.tv_sec - start.tv_sec);
    // Anything but a normal exit with 0 is a failure: a signal, the 3 that main returns for a
    // finding, or a sanitizer's own exit code.
    o.failed = timedOut || !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (o.failed) {
        o.kind = kindOf(status, timedOut, outS, errS);
        // The report: the finding line, or the sanitizer's report up to its summary.
        const qsizetype at = errS.indexOf(QLatin1String("=="));
        // The report is the text from the first "==" of the error output if there is one, up to
        // 6000 characters; otherwise the finding's line; otherwise the last 3000 characters of the
        // error output.
        o.report = outS.section(QStringLiteral("finding: "), 1).section(QLatin1Char('\n'), 0, 0);
        if (at >= 0)
            o.report = errS.mid(at, 6000);
        else if (o.report.isEmpty())
            o.report = errS.right(3000);
    }
    return o;
}

QByteArray stepsText(const QStringList& steps)
{
    // Ends with a line break, so that one more makes the blank line that parts two sequences in a
    // file.
    return (steps.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// The steps reduced to a short list that still fails with the same kind (delta reduction:
// chunks of the list left out, halving the chunks when none can go).
QStringList reduce(QStringList steps, const QString& kind, int timeoutSeconds, int budget)
{
    int chunks = 2;
    while (steps.size() >= 2 && budget > 0) {
        // Rounded up, so the chunks cover the whole list: 10 steps in 4 chunks give size 3,
        // starting at 0, 3, 6 and 9, the last holding one step.
        const int size = int((steps.size() + chunks - 1) / chunks);
        bool removed = false;
        for (int start = 0; start < steps.size() && budget > 0; start += size) {
            QStringList candidate = steps;
            candidate.remove(start, std::min<qsizetype>(size, steps.size() - start));
            if (candidate.isEmpty())
                continue;
            --budget;
            const Outcome o = runChild({QStringLiteral("--run-steps"), QStringLiteral("-")},
                stepsText(candidate), timeoutSeconds);
            std::fprintf(stderr, "  reduce: %d steps %s\n", int(candidate.size()),
                o.failed && o.kind == kind ? "still fail" : "pass");
            // A shorter list that fails in some other way is not taken; otherwise the reduction
            // could drift from the failure it was started for to another.
            if (o.failed && o.kind == kind) {
                steps = candidate;
                // After a success the shorter list is tried again from its start with one chunk
                // fewer, but at least two, because a single chunk would leave out everything.
                chunks = std::max(chunks - 1, 2);
                removed = true;
                break;
            }
        }
        if (!removed) {
            // The chunks are single steps here and none could go, so each remaining step is
            // needed. Otherwise the chunks are halved and tried again. When the budget runs out
            // first, the shortest failing list so far is returned.
            if (chunks >= steps.size())
                break;
            chunks = std::min<int>(int(steps.size()), chunks * 2);
        }
    }
    return steps;
}

// Runs steps in one program; false with the finding when one failed. Prints each step.
bool runSteps(const QStringList& steps, QString* finding, bool print)
{
    Runner runner;
    if (!runner.Start(finding))
        return false;
    for (const QString& step : steps) {
        if (print) {
            std::printf("step %s\n", qPrintable(step));
            // Flushed before the step is run: a crash would lose a line still in the buffer, and
            // with it the very step that caused the crash.
            std::fflush(stdout);
        }
        if (!runner.Do(step, finding))
            return false;
    }
    // Closing is part of the run, so a list whose steps all pass can still fail here.
    return runner.Stop(finding);
}

// Each step is chosen from what the last one left on screen, so a seed repeats its journey only
// while the program shows the same things. That is why the driver goes on with the printed steps
// and not with the seed.
bool runSeed(unsigned seed, int count, QString* finding)
{
    std::mt19937 rng(seed);
    Runner runner;
    if (!runner.Start(finding))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString step = runner.Next(rng);
        std::printf("step %s\n", qPrintable(step));
        std::fflush(stdout);
        if (!runner.Do(step, finding))
            return false;
    }
    return runner.Stop(finding);
}

// The sequences of a file: steps one a line, apart by blank lines; '#' lines are comments.
QList<QStringList> readSequences(const QString& path)
{
    QFile file(path);
    if (path == QLatin1String("-") ? !file.open(stdin, QIODevice::ReadOnly)
                                   : !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    // Starts with one empty sequence, so back() is valid for the first line.
    QList<QStringList> out {{}};
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // Several blank lines in a row part sequences only once. The lines a, b, blank, blank, c
        // give [a, b] and [c]; an empty one left over at the end is removed below.
        if (line.isEmpty()) {
            if (!out.back().isEmpty())
                out.append(QStringList());
            continue;
        }
        out.back().append(line);
    }
    out.removeIf([](const QStringList& s) { return s.isEmpty(); });
    return out;
}

int usage()
{
    std::fprintf(stderr,
        "usage: qx_random_journeys --seed S [--steps N] [--keep FILE] [--timeout SECONDS]\n"
        "       qx_random_journeys --reduce FILE [--keep FILE] [--timeout SECONDS]\n"
        "       qx_random_journeys --replay FILE\n");
    return 2;
}

}  // namespace

// The modes of the child are tested first, the driver's own come last. Exit codes: 0 for passed, 1
// for a failure seen by the driver, the replay or the text listing, 2 for wrong use, 3 for a
// finding in a child.
int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // Gives the argument after the name, or the fallback when the name is missing or stands last.
    auto value = [&args](const char* name, const QString& fallback = {}) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qx::fuzz::quietLogging();
    QString finding;
    if (args.contains(QLatin1String("--run-seed"))) {
        if (!runSeed(value("--run-seed").toUInt(), value("--steps", QStringLiteral("60")).toInt(),
                &finding)) {
            // Goes to standard output, where kindOf and the report look for a line starting with
            // "finding: ".
            std::printf("finding: %s\n", qPrintable(finding));
            return 3;
        }
        return 0;
    }
    if (args.contains(QLatin1String("--run-steps"))) {
        const QList<QStringList> sequences = readSequences(value("--run-steps"));
        // Only the first sequence is run; an empty input gives an empty list, and the program is
        // then just started and closed.
        if (!runSteps(sequences.value(0), &finding, true)) {
            std::printf("finding: %s\n", qPrintable(finding));
            return 3;
        }
        return 0;
    }
    if (args.contains(QLatin1String("--texts"))) {  // what "press" chooses from, after the steps
        Runner runner;
        if (!runner.Start(&finding))
            return 1;
        for (const QString& step : readSequences(value("--texts")).value(0))
            runner.Do(step, &finding);
        std::printf("%s\n", qPrintable(runner.Pressable().join(QStringLiteral(" | "))));
        runner.Stop();
        return 0;
    }
    if (args.contains(QLatin1String("--replay"))) {
        const QList<QStringList> sequences = readSequences(value("--replay"));
        int failures = 0;
        for (qsizetype i = 0; i < sequences.size(); ++i) {
            std::printf("sequence %d (%d steps)\n", int(i + 1), int(sequences.at(i).size()));
            std::fflush(stdout);
            // The sequences run one after another in this process, each with its own Runner. A
            // finding is counted and the next sequence still runs.
            if (!runSteps(sequences.at(i), &finding, false)) {
                std::printf("FAILED: %s\n", qPrintable(finding));
                ++failures;
            }
        }
        std::printf("%d of %d sequences failed\n", failures, int(sequences.size()));
        return failures ? 1 : 0;
    }
    const bool again = args.contains(QLatin1String("--reduce"));
    if (!args.contains(QLatin1String("--seed")) && !again)
        return usage();
    const QString seed = again ? value("--reduce") : value("--seed");
    const QString steps = value("--steps", QStringLiteral("60"));
    const int timeout = value("--timeout", QStringLiteral("600")).toInt();
    // With --reduce the first sequence of the file is run once as it stands, to learn its kind of
    // failure and how long it takes; a list that passes is not reduced.
    const Outcome first = again
        ? runChild({QStringLiteral("--run-steps"), QStringLiteral("-")},
              stepsText(readSequences(seed).value(0)), timeout)
        : runChild(
              {QStringLiteral("--run-seed"), seed, QStringLiteral("--steps"), steps}, {}, timeout);
    std::printf("%s %s: %d steps, %s\n", again ? "sequence" : "seed", qPrintable(seed),
        int(first.steps.size()),
        first.failed ? qPrintable(QStringLiteral("FAILED (%1)").arg(first.kind)) : "passed");
    std::fflush(stdout);
    if (!first.failed)
        return 0;
    std::fprintf(stderr, "%s\n", qPrintable(first.report));
    // A trial that takes far longer than the whole first run hangs.
    const int trialTimeout =
        first.kind == QLatin1String("hang") ? timeout : std::min(timeout, first.seconds * 2 + 60);
    // Each trial gets twice the time of the first run plus a minute, but no more than the timeout:
    // after a first run of 20 s that is 100 s. A hang needs the full timeout to show itself again.
    const QStringList reduced = reduce(
        first.steps, first.kind, trialTimeout, value("--budget", QStringLiteral("200")).toInt());
    std::printf("reduced to %d steps:\n%s", int(reduced.size()), stepsText(reduced).constData());
    // Run once more because reduce keeps only the steps, and the report of the short list is
    // easier to read than that of the first run.
    const Outcome last = runChild(
        {QStringLiteral("--run-steps"), QStringLiteral("-")}, stepsText(reduced), trialTimeout);
    if (!value("--keep").isEmpty()) {
        QFile keep(value("--keep"));
        if (keep.open(QIODevice::Append)) {
            // The '#' heading is a comment to readSequences and the blank line ends the sequence,
            // so the file can be given to --replay or --reduce as it is.
            keep.write(
                QStringLiteral("# %1 %2: %3\n")
                    .arg(again ? QStringLiteral("from") : QStringLiteral("seed"), seed, first.kind)
                    .toUtf8());
            keep.write(stepsText(reduced) + "\n");
        }
    }
    std::fprintf(stderr, "reduced sequence's report:\n%s\n", qPrintable(last.report));
    return 1;
}
