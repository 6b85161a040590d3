// Full screen, read mode, rotation and page transitions in the running program.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "ui/full_screen_bar.h"
#include "ui/nav_panel.h"
#include "ui/read_mode_btn.h"
#include "ui/tool_pane.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;
using namespace qx::view;

// Drives a running program through commands, mouse events and host calls, then checks the state of
// the viewer, frame, panels, toolbars and prompts. The viewer is fetched anew for each check, and
// the command helper drains events before it returns, so the checks see the settled state. Some
// tests set a state first and use it as the baseline for what must return after full screen. The
// transition test adds recording handlers and a PDF made in memory, and compares what the handlers
// were given with the page entries and the preferences in thePreferences().
IPDE_PDViewer* viewerOf(ProgramFixture& program)
{
    return program.PageWindow()->GetViewer();
}

// Events are processed before returning so that work posted by the command is done when the caller
// checks. kCmdFullScreen and kCmdReadMode are toggles: sending the same id again undoes the first.
void command(ProgramFixture& program, int id)
{
    program.MainFrame()->OnCommand(id);
    ProgramFixture::ProcessEvents();
}

TEST(ProgramFullScreen, OnePageFillsTheScreenAndTheExitButtonRestoresTheView)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.OpenPdf(3));
    CMainFrame* main = program.MainFrame();
    CPE_NavPanelMgr* panels = program.ActiveFrame()->GetNavPanelMgr();
    ASSERT_EQ(panels->CountPanels(), 2);
    // One panel must be open beforehand, otherwise hiding the panels and restoring them could not
    // be told from panels that were never shown.
    panels->ShowPanel("Bookmark", 1);
    ASSERT_FALSE(panels->AreAllPanelsHidden());

    command(program, kCmdTwoPageScrolling);
    program.ActiveView()->ExecuteCommand(3219);  // 150 %
    // Layout 3 and zoom 1.5 differ from what full screen imposes below, so finding them again
    // after the exit shows they were restored.
    ASSERT_EQ(viewerOf(program)->GetLayoutMode(), 3);
    ASSERT_DOUBLE_EQ(viewerOf(program)->GetZoom(), 1.5);

    command(program, kCmdFullScreen);
    EXPECT_TRUE(program.Host()->IsFullScreen());
    EXPECT_TRUE(program.ActiveView()->IsFullScreen());
    EXPECT_TRUE(main->isFullScreen());
    EXPECT_EQ(viewerOf(program)->GetLayoutMode(), 0);
    EXPECT_EQ(viewerOf(program)->GetZoomMode(), 3);
    EXPECT_TRUE(panels->AreAllPanelsHidden());
    EXPECT_TRUE(main->ToolPane()->isHidden());
    EXPECT_TRUE(main->TabStrip()->isHidden());
    // DisplayState follows the mode: 1 here in full screen, 0 after the exit, and 2 in the
    // read-mode test.
    EXPECT_EQ(program.ActiveFrame()->DisplayState(), 1);
    // Full screen makes the hand tool current and greys the read-mode and toolbar commands.
    ASSERT_NE(program.Host()->GetCurrentTool(), nullptr);
    EXPECT_EQ(program.Host()->GetCurrentTool()->GetName(), QByteArrayLiteral("Hand"));
    // UpdateCommand reports into the object it is given, so each command gets its own and neither
    // result can mask the other.
    PDE_CmdUI readMode, toolbar;
    program.ActiveView()->UpdateCommand(kCmdReadMode, readMode);
    program.ActiveView()->UpdateCommand(kCmdToolbarFirst, toolbar);
    EXPECT_FALSE(readMode.enabled);
    EXPECT_FALSE(toolbar.enabled);

    CPE_FullScreenBar* bar = main->FullScreenBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The expected rectangle is computed from the current screen, so the check holds at any
    // resolution.
    EXPECT_EQ(bar->geometry(), qx::ui::FullScreenBarRect(main->screen()->geometry(), false));
    EXPECT_EQ(bar->ExitAction()->text(), QStringLiteral("Exit Full Screen"));
    // 180/255 is about 0.706. The tolerance of 0.01 allows for opacity rounded to 8-bit steps,
    // which are about 0.004 each.
    EXPECT_NEAR(bar->windowOpacity(), 180.0 / 255.0, 0.01);
    EXPECT_FALSE(bar->CanBeClosed());

    // Leaves through the bar's own action instead of the command. The bar pointer must not be used
    // after this, since the main frame no longer has a bar once full screen ends.
    bar->ExitAction()->trigger();
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(program.Host()->IsFullScreen());
    EXPECT_FALSE(main->isFullScreen());
    EXPECT_EQ(main->FullScreenBar(), nullptr);
    EXPECT_EQ(viewerOf(program)->GetLayoutMode(), 3);
    EXPECT_EQ(viewerOf(program)->GetZoomMode(), 1);
    EXPECT_DOUBLE_EQ(viewerOf(program)->GetZoom(), 1.5);
    EXPECT_FALSE(panels->AreAllPanelsHidden());
    EXPECT_FALSE(main->ToolPane()->isHidden());
    EXPECT_FALSE(main->TabStrip()->isHidden());
    EXPECT_EQ(program.ActiveFrame()->DisplayState(), 0);

    // Panels that were closed stay closed.
    command(program, kCmdNavPanels);
    ASSERT_TRUE(panels->AreAllPanelsHidden());
    PDE_CmdUI panelsUi;
    program.ActiveView()->UpdateCommand(kCmdNavPanels, panelsUi);
    EXPECT_EQ(panelsUi.text, QStringLiteral("S&how Navigation Panels"));
    // Enters and leaves with the same command. The exit has to bring back the earlier panel state,
    // here all hidden, and not simply show the panels.
    command(program, kCmdFullScreen);
    command(program, kCmdFullScreen);
    EXPECT_FALSE(program.Host()->IsFullScreen());
    EXPECT_TRUE(panels->AreAllPanelsHidden());
}

TEST(ProgramFullScreen, ADocumentsRequestAsksFirstWhenThePreferenceSaysSo)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CPE_View* view = program.ActiveView();
    auto& prompts = program.Prompter();
    struct Case {
        int prompt;
        int answer;
        bool asked;
        bool entered;
    };
    // With the prompt on, No must leave the window as it is and Yes must enter. With the prompt
    // off, full screen is entered at once and no box may appear.
    for (const Case& c : {Case {1, qx::platform::IDNO, true, false},
             Case {1, qx::platform::IDYES, true, true}, Case {0, 0, false, true}}) {
        SCOPED_TRACE(c.prompt * 10 + c.answer);
        thePreferences().showFullScreenPrompt = c.prompt;
        prompts.clear();
        // An answer of 0 stands for no answer, so nothing is queued for the case that must not
        // ask.
        if (c.answer)
            prompts.answerMessageBox(c.answer);
        // The pending flag makes the next full-screen command count as the document's request. The
        // command uses it up whatever the answer, which the check for 0 below confirms.
        view->SetPendingFullScreen(1);
        command(program, kCmdFullScreen);
        EXPECT_EQ(view->GetPendingFullScreen(), 0);
        // Fatal on a mismatch, because last() below needs a recorded box.
        ASSERT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(prompts.last().flags, 68u);
            EXPECT_EQ(prompts.last().caption, QStringLiteral("Full Screen"));
            EXPECT_TRUE(prompts.last().text.contains(QLatin1String("Full Screen")));
        }
        EXPECT_EQ(bool(program.Host()->IsFullScreen()), c.entered);
        if (c.entered) {
            // A second request while in full screen is dropped without a question.
            view->SetPendingFullScreen(1);
            command(program, kCmdFullScreen);
            EXPECT_TRUE(program.Host()->IsFullScreen());
            // The prompts were not cleared since the first request, so the count must stand still:
            // 1 after the Yes case, 0 after the case without a prompt.
            EXPECT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), c.asked ? 1 : 0);
            // With no request pending the command is a plain toggle and leaves full screen, so the
            // next case starts windowed.
            command(program, kCmdFullScreen);
            EXPECT_FALSE(program.Host()->IsFullScreen());
        }
    }

    // A module asks the application: the active view enters full screen, no question asked.
    prompts.clear();
    // The prompt preference is still 0 here, left by the last case above.
    program.Host()->EnterFullScreen();
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(program.Host()->IsFullScreen());
    EXPECT_TRUE(view->IsFullScreen());
    EXPECT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 0);
    program.Host()->ExitFullScreen();
    // No events are processed in between, so the state must already have changed when
    // ExitFullScreen returns.
    EXPECT_FALSE(program.Host()->IsFullScreen());
}

TEST(ProgramDisplay, RotateRightTurnsTheViewWithoutChangingTheDocument)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    // Rotation counts quarter turns modulo 4, so the fourth turn right gives 0 again.
    for (int expected : {1, 2, 3, 0}) {
        command(program, kCmdRotateRight);
        EXPECT_EQ(viewerOf(program)->GetRotation(), expected);
    }
    // Turning left from 0 wraps to 3, then goes to 2.
    for (int expected : {3, 2}) {
        command(program, kCmdRotateLeft);
        EXPECT_EQ(viewerOf(program)->GetRotation(), expected);
    }
    // The view is still turned by two quarters here, so the unmodified state is not just the
    // result of having turned back to 0.
    EXPECT_EQ(doc->IsModified(), 0);
    EXPECT_FALSE(program.ActiveFrame()->GetFrameText().endsWith(QLatin1String("*")));
}

TEST(ProgramDisplay, TheReadModeButtonHidesAndRestoresTheToolbars)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CMainFrame* main = program.MainFrame();
    CPE_ReadModeBtn* button = main->ReadModeButton();
    ASSERT_NE(button, nullptr);
    // At the menu bar's right end, beside the modules' window.
    EXPECT_EQ(button->parentWidget(), main->menuBar()->cornerWidget(Qt::TopRightCorner));
    EXPECT_FALSE(button->Image().isNull());
    EXPECT_EQ(button->toolTip(), QStringLiteral("View file in Read Mode"));

    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(main->IsReadMode());
    EXPECT_TRUE(program.Host()->IsReadMode());
    EXPECT_TRUE(main->ToolPane()->isHidden());
    // The menu bar has to stay in read mode because it holds the button that ends it.
    EXPECT_FALSE(main->menuBar()->isHidden());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Exit Read Mode. "));
    PDE_CmdUI ui;
    program.ActiveView()->UpdateCommand(kCmdReadMode, ui);
    EXPECT_TRUE(ui.checked);

    // Pressed on the button, released outside it: the command still goes out.
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    // The point is in the button's own coordinates, so it lies above and to the left of it. A
    // standard Qt button would not count this as a click.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(main->IsReadMode());
    EXPECT_FALSE(main->ToolPane()->isHidden());
    EXPECT_EQ(button->toolTip(), QStringLiteral("View file in Read Mode"));

    // Full screen over read mode comes back to read mode.
    command(program, kCmdReadMode);
    ASSERT_TRUE(main->IsReadMode());
    command(program, kCmdFullScreen);
    command(program, kCmdFullScreen);
    EXPECT_TRUE(main->IsReadMode());
    EXPECT_TRUE(main->ToolPane()->isHidden());
    // State 2 and not 0: leaving full screen returns to the mode that was active before it.
    EXPECT_EQ(program.ActiveFrame()->DisplayState(), 2);
    program.Host()->ExitReadMode();
    EXPECT_FALSE(main->IsReadMode());
}

// Records what the window asks of a transition handler.
class RecordingTransition : public IReader_TransHandler {
public:
    // The name is the style as it stands in a page's /S entry, such as Wipe; the type key is the
    // form used in the preferences, such as wipe.
    RecordingTransition(const char* name, const char* typeKey)
        : m_name(name)
        , m_typeKey(QString::fromLatin1(typeKey))
    {}
    QByteArray GetName() override { return m_name; }
    QString GetTypeKey() override { return m_typeKey; }
    // Writes only /S. Any other entry seen later in Play, such as /SS, was put there by the
    // caller.
    void InitDefaults(Object& trans) override { trans.set("S", Object::name(m_name.constData())); }
    // Notes the direction and leaves the dictionary unchanged, so the tests can check the order of
    // the requests.
    void SetDirection(const QString& direction, Object& trans) override
    {
        (void)trans;
        directions.push_back(direction);
    }
    // Copies plain values out of the arguments, so nothing recorded depends on them after the
    // call. A missing /SS is recorded as 0.
    void Play(const Object& trans, QWidget*, QImage* screen, const QRect& client,
        const QImage& bitmap, double seconds) override
    {
        Played p;
        p.style = trans.get("S").toName();
        p.scale = trans.get("SS").toReal(0);
        p.seconds = seconds;
        // Samples two pixels only, the screen's corner and the centre of the client area. A null
        // screen counts as not white.
        p.whiteScreen = screen && !screen->isNull() && screen->pixel(0, 0) == qRgb(255, 255, 255) &&
            screen->pixel(client.center()) == qRgb(255, 255, 255);
        p.bitmapSize = bitmap.size() == client.size();
        plays.push_back(p);
    }
    struct Played {
        std::string style;
        double scale = 0;
        double seconds = 0;
        bool whiteScreen = false;
        bool bitmapSize = false;
    };
    std::vector<Played> plays;
    std::vector<QString> directions;

private:
    QByteArray m_name;
    QString m_typeKey;
};

// Six pages: 1 /Blinds, 2 /R, 3 /Wipe for 3.7 s, 4 plain, 5 plain for -5 s, 6 /Wipe for
// 5e8 s.
QString transitionsPdf(ProgramFixture& program)
{
    // Page indexes below start at 0, so index 3 is page 4, which gets no entry. An empty path is
    // returned if the document cannot be opened.
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(6));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    auto trans = [&](const char* style) {
        Object t = Object::newDictionary(doc);
        t.set("Type", Object::name("Trans"));
        t.set("S", Object::name(style));
        return t;
    };
    qx::pdfcore::pageDictionary(doc, 0).set("Trans", trans("Blinds"));
    qx::pdfcore::pageDictionary(doc, 1).set("Trans", trans("R"));
    qx::pdfcore::pageDictionary(doc, 2).set("Trans", trans("Wipe"));
    qx::pdfcore::pageDictionary(doc, 2).set("Dur", Object::real(3.7));
    qx::pdfcore::pageDictionary(doc, 4).set("Dur", Object::integer(-5));
    qx::pdfcore::pageDictionary(doc, 5).set("Trans", trans("Wipe"));
    qx::pdfcore::pageDictionary(doc, 5).set("Dur", Object::integer(500000000));
    const QString path = program.Folder() + QStringLiteral("/transitions.pdf");
    qx::pdfcore::saveToFile(opened.document, path, {});
    return path;
}

TEST(ProgramTransitions, PagesAnimateAsTheirTransitionsAndThePreferencesSay)
{
    // The handlers are declared before the program so that they are destroyed after it; the host
    // is given pointers to them.
    RecordingTransition wipe("Wipe", "wipe");
    RecordingTransition blinds("Blinds", "blinds");
    RecordingTransition fly("Fly", "fly");
    ProgramFixture program;
    const QString path = transitionsPdf(program);
    // Needs qpdf on the search path. The exit code is 0 only if qpdf finds neither errors nor
    // warnings, so this also catches a file that was not written.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    ASSERT_TRUE(program.Start());
    for (RecordingTransition* h : {&wipe, &blinds, &fly})
        program.Host()->RegisterTransHandler(h);
    ASSERT_TRUE(program.Open(path));
    CPE_View* view = program.ActiveView();
    CPE_Preview* window = program.PageWindow();
    // Takes an index starting at 0 and lets the page change finish before the caller checks.
    auto go = [&](int page) {
        view->GoToPage(page, nullptr);
        ProgramFixture::ProcessEvents();
    };

    // Outside full screen nothing animates.
    go(2);
    // Index 2 has both a transition and a duration, yet must cause neither here. Going back to
    // index 0 puts the /Blinds page up for entering full screen.
    go(0);
    EXPECT_TRUE(wipe.plays.empty());
    EXPECT_EQ(window->GetAdvanceInterval(), 0);

    // The first transition after entering starts from a white screen.
    command(program, kCmdFullScreen);
    ASSERT_EQ(blinds.plays.size(), 1u);
    EXPECT_TRUE(blinds.plays[0].whiteScreen);
    EXPECT_TRUE(blinds.plays[0].bitmapSize);
    EXPECT_EQ(window->GetTransitionState(), 3);

    go(1);  // /S /R replaces without animation
    go(3);  // no /Trans and no default transition
    // The sum over the three handlers is still the single Blinds play from entering, so neither
    // page change reached a handler.
    EXPECT_EQ(blinds.plays.size() + wipe.plays.size() + fly.plays.size(), 1u);
    EXPECT_EQ(window->GetTransitionState(), 3);

    // /Dur 3.7 advances after 3 seconds: the timer's tick is the next-page command.
    go(2);
    ASSERT_EQ(wipe.plays.size(), 1u);
    EXPECT_FALSE(wipe.plays[0].whiteScreen);
    // The fraction is dropped: 3.7 becomes 3, which is both the seconds given to the handler and
    // the 3000 ms interval.
    EXPECT_EQ(wipe.plays[0].seconds, 3.0);
    EXPECT_EQ(window->GetAdvanceInterval(), 3000);
    // Calling the tick directly spares the wait of three seconds. It moves from index 2 to index
    // 3, which has no duration, so the interval falls to 0.
    window->OnTimerTick(kTimerTransition);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(view->GetCurrentPage(), 3);
    EXPECT_EQ(window->GetAdvanceInterval(), 0);

    // A duration too long for the timer is capped; a negative one is none.
    go(5);
    // 5e8 seconds would overflow an int in milliseconds. The cap is the largest whole number of
    // seconds that fits: 2147483647 / 1000 * 1000 = 2147483000.
    EXPECT_EQ(window->GetAdvanceInterval(), INT_MAX / 1000 * 1000);

    // The default transition, reversed when paging back except for Blinds.
    go(3);
    CPE_Preferences& prefs = thePreferences();
    prefs.fullScreenTransNav = 1;
    prefs.fullScreenTransDI = QStringLiteral("forward");
    prefs.fullScreenTransDOP = QStringLiteral("back");
    struct Case {
        const char* type;
        RecordingTransition* handler;
        const char* backwards;
    };
    // Indexes 3 and 4 have no /Trans, so the preference alone picks the handler. Paging 3 to 4 and
    // back gives forward, back for Wipe and Fly, but forward twice for Blinds.
    for (const Case& c : {Case {"wipe", &wipe, "back"}, Case {"blinds", &blinds, "forward"},
             Case {"fly", &fly, "back"}}) {
        SCOPED_TRACE(c.type);
        prefs.fullScreenTransType = QString::fromLatin1(c.type);
        // Cleared so that the count of 2 below covers just this case's two page changes.
        c.handler->directions.clear();
        go(4);
        // Index 4 carries the duration of -5, which must not start the timer.
        EXPECT_EQ(window->GetAdvanceInterval(), 0);
        go(3);
        ASSERT_EQ(c.handler->directions.size(), 2u);
        EXPECT_EQ(c.handler->directions[0], QStringLiteral("forward"));
        EXPECT_EQ(c.handler->directions[1], QString::fromLatin1(c.backwards));
    }
    ASSERT_FALSE(fly.plays.empty());
    EXPECT_EQ(fly.plays.back().style, "Fly");
    // Fly is given a scale of 20 although its InitDefaults sets none; Wipe is given no /SS and so
    // reads as 0.
    EXPECT_DOUBLE_EQ(fly.plays.back().scale, 20.0);
    EXPECT_DOUBLE_EQ(wipe.plays.back().scale, 0.0);
    prefs.fullScreenTransType.clear();
    command(program, kCmdFullScreen);
    EXPECT_FALSE(program.Host()->IsFullScreen());
}

}  // namespace
