// Small things a new user meets: both plus keys of the main keyboard zoom in with Ctrl; the
// comment Properties' opacity box takes a typed percentage, its thickness box a typed width and
// Up and Down; the last tool and the window's
// place and size (maximized too) come back at the next start; a document tab row too long for
// the window gets arrows; opening a folder or an unreadable file says what is wrong; Enter in
// the Zoom To dialog's box is OK; Save As starts in the document's folder.
#include "journey.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/caption_tabs.h"
#include "ui/tool_pane.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

// Drives the running program through simulated clicks, drags and keys, then checks the outcome on
// screen, in the open document, in message boxes or in the file read back from disk. The fixture
// owns the program and the person acts on it, so a test writes its files, starts the program and
// then acts. Settle or WaitUntil follows an action whose effect is checked next. Handlers for
// menus and windows, and answers for the open prompt, are set before the action that brings those
// up.
class SmallFaultsJourney : public ::testing::Test {
protected:
    QRect PageOnScreen() const
    {
        // In page points y grows upwards, so (0, 400) and (300, 0) are the top left and bottom
        // right corners of a 300 by 400 page. Normalizing keeps width and height positive
        // whichever corner comes out first.
        return QRect(program.ClientPoint(0, 0, 400), program.ClientPoint(0, 300, 0)).normalized();
    }
    QByteArray CurrentTool() const
    {
        // With no host or no current tool the result is an empty name, so a comparison fails in
        // the test instead of dereferencing null.
        IPDE_Tool* tool = program.Host() ? program.Host()->GetCurrentTool() : nullptr;
        return tool ? tool->GetName() : QByteArray();
    }

    // A rectangle drawn with the Comment row's tool on a new file at `path`, its Properties box
    // opened from its menu; the box, null when it did not show.
    QWidget* RectangleProperties(const QString& path)
    {
        // Just the file name goes to WriteFile while Start gets the full path, so `path` has to
        // lie in the fixture's folder, as the callers build it.
        person.WriteFile(QFileInfo(path).fileName(),
            ProgramFixture::PdfBytesOf({"BT /F1 20 Tf 40 360 Td (text) Tj ET"}));
        // This helper returns a value, and ASSERT_TRUE needs a void function. A failed step is
        // therefore recorded and the helper runs on; callers find out about a missing box from the
        // null result.
        EXPECT_TRUE(person.Start({path}));
        EXPECT_TRUE(person.Click(QStringLiteral("Actual Size")));
        // Comment is clicked just when its row is not already showing the tool, since the row may
        // be up from the start.
        if (!person.IsShown(QStringLiteral("Rectangle")))
            EXPECT_TRUE(person.Click(QStringLiteral("Comment")));
        // The tool may lie beyond the end of the row. Eight clicks are the limit, so a button that
        // never appears ends in a failed click below and not in an endless loop.
        for (int i = 0; i < 8 && !person.IsShown(QStringLiteral("Rectangle")); ++i)
            EXPECT_TRUE(person.Click(QStringLiteral("More tools to the right")));
        EXPECT_TRUE(person.Click(QStringLiteral("Rectangle")));
        EXPECT_TRUE(person.DragPage(0, 60, 300, 160, 220));
        person.Settle();
        EXPECT_TRUE(person.Click(QStringLiteral("Hand tool")));
        // The handler must be in place before the right click further down, which is what brings
        // the menu up.
        person.WhenMenuShown(
            [&](QMenu*) { EXPECT_TRUE(person.Click(QStringLiteral("Properties"))); });
        // The drag ran from (60, 300) to (160, 220), so (60, 240) lies on the rectangle's left
        // edge. A point inside could miss a rectangle that has no fill.
        EXPECT_TRUE(person.ClickPage(0, 60, 240));
        EXPECT_TRUE(person.ClickPage(0, 60, 240, Qt::RightButton));
        person.Settle();
        // The box is recognised by a visible child with the accessible name "Thickness", not by
        // its title. The main window is skipped so that a control of its own cannot match.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != person.MainWindow())
                for (QWidget* child : w->findChildren<QWidget*>())
                    if (child->isVisible() && child->accessibleName() == QLatin1String("Thickness"))
                        return w;
        return nullptr;
    }
    // The border width of the one rectangle of the document, -1 without one.
    static double BorderWidth(const qx::pdfcore::Document& pdf)
    {
        // Reads Subtype and BS/W from page 0's annotations and stops at the first Square. The -1
        // for no rectangle stays distinct from a real width of 0, which the save test relies on.
        const qx::pdfcore::Object annots = qx::pdfcore::pageDictionary(pdf, 0).get("Annots");
        for (int i = 0; i < annots.size(); ++i)
            if (annots.at(i).get("Subtype").isName("Square"))
                return annots.at(i).get("BS").get("W").toReal();
        return -1;
    }

    // Must stay declared before `person`, which is built from it; members are built in this order
    // and destroyed in reverse.
    ProgramFixture program;
    Journey person {program};
};

TEST_F(SmallFaultsJourney, CtrlWithEitherPlusOfTheMainKeyboardZoomsIn)
{
    ASSERT_TRUE(
        person.Start({person.WriteFile(QStringLiteral("z.pdf"), ProgramFixture::PdfBytes(1))}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    const QRect actual = PageOnScreen();
    // "=" alone, then "+" as the same key gives it with Shift.
    for (const Qt::KeyboardModifiers mods :
        {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        // The first pass sends Ctrl and "=", the second Ctrl, Shift and "+".
        person.Key(mods & Qt::ShiftModifier ? Qt::Key_Plus : Qt::Key_Equal, mods);
        person.Settle();
        const QRect in = PageOnScreen();
        EXPECT_GT(in.width(), actual.width()) << int(mods);
        // The page is 300 by 400 points, so upright it is taller than wide; a quarter turn would
        // also have made it wider than before.
        EXPECT_GT(in.height(), in.width()) << "zoomed, not rotated";
        person.Key(Qt::Key_Minus, Qt::ControlModifier);
        person.Settle();
        // Zooming out has to land on the starting width again, because the second pass compares
        // with the same `actual`.
        EXPECT_EQ(PageOnScreen().width(), actual.width());
    }
}

TEST_F(SmallFaultsJourney, TheOpacityBoxOfThePropertiesTakesATypedPercentage)
{
    const QString path = person.WriteFile(QStringLiteral("square.pdf"),
        ProgramFixture::PdfBytesOf({"BT /F1 20 Tf 40 360 Td (text) Tj ET"}));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    // A rectangle drawn with the Comment row's tool.
    if (!person.IsShown(QStringLiteral("Rectangle")))
        ASSERT_TRUE(person.Click(QStringLiteral("Comment")));
    for (int i = 0; i < 8 && !person.IsShown(QStringLiteral("Rectangle")); ++i)
        ASSERT_TRUE(person.Click(QStringLiteral("More tools to the right")));
    ASSERT_TRUE(person.Click(QStringLiteral("Rectangle")));
    ASSERT_TRUE(person.DragPage(0, 60, 300, 160, 220));
    person.Settle();
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    // Set up ahead of the right click, because the menu's Properties entry can be clicked only
    // while the menu is up.
    person.WhenMenuShown([&](QMenu*) { EXPECT_TRUE(person.Click(QStringLiteral("Properties"))); });
    ASSERT_TRUE(person.ClickPage(0, 60, 240));
    ASSERT_TRUE(person.ClickPage(0, 60, 240, Qt::RightButton));
    person.Settle();
    QWidget* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != person.MainWindow())
            for (QWidget* child : w->findChildren<QWidget*>())
                if (child->isVisible() &&
                    child->accessibleName() == QLatin1String("Opacity percent"))
                    box = w;
    ASSERT_NE(box, nullptr) << "no Properties box with an opacity box";
    ASSERT_TRUE(person.ClickOn(person.FindIn(box, QStringLiteral("Opacity percent"))));
    // Selects the old percentage so that the typed 30 replaces it and is not added to its digits.
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Type(QStringLiteral("30"));
    person.Key(Qt::Key_Return);
    person.Settle();
    // The Properties box had the keyboard. The main window is activated and its page clicked so
    // that Ctrl+S reaches the document.
    person.MainWindow()->activateWindow();
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    // Opens the file afresh, so the checks below see what was written and not what the program
    // holds in memory.
    const qx::pdfcore::OpenResult saved = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(saved.ok());
    const qx::pdfcore::Object annots = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots");
    int squares = 0;
    for (int i = 0; i < annots.size(); ++i)
        if (annots.at(i).get("Subtype").isName("Square")) {
            ++squares;
            // 30 percent is stored as the fraction 0.3. The tolerance leaves room for rounding:
            // 77/255, about 0.302, would still pass.
            EXPECT_NEAR(annots.at(i).get("CA").toReal(), 0.3, 0.01);
        }
    // Without this count the loop would pass even if no rectangle had been saved.
    EXPECT_EQ(squares, 1);
}

TEST_F(SmallFaultsJourney, TheThicknessBoxOfThePropertiesTakesATypedWidthAndUpAndDown)
{
    const QString path = program.Folder() + QStringLiteral("/thick.pdf");
    QWidget* box = RectangleProperties(path);
    ASSERT_NE(box, nullptr) << "no Properties box with a thickness box";
    // The order matters, as a row with a key alone starts from the width the row before left: 5,
    // Up to 6, Down to 5. The last row shows that Up at 12 stays at 12.
    struct Step {
        const char* typed;  // null: the key alone (Enter would close the box)
        int key;
        double width;
    } steps[] = {{"5", Qt::Key_Tab, 5}, {nullptr, Qt::Key_Up, 6}, {nullptr, Qt::Key_Down, 5},
        {"12", Qt::Key_Tab, 12}, {nullptr, Qt::Key_Up, 12}};
    // Kept through all the steps to read the text back, so the box must stay open; that is why
    // typed widths are committed with Tab.
    QLineEdit* field = nullptr;
    for (auto* edit : box->findChildren<QLineEdit*>())
        if (edit->accessibleName() == QLatin1String("Thickness"))
            field = edit;
    ASSERT_NE(field, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed ? step.typed : "key");
        // Clicked again at each step, since Tab in the step before may have moved the focus on.
        ASSERT_TRUE(person.ClickOn(person.FindIn(box, QStringLiteral("Thickness"))));
        if (step.typed) {
            person.Key(Qt::Key_A, Qt::ControlModifier);
            person.Type(QString::fromLatin1(step.typed));
        }
        person.Key(step.key);
        person.Settle();
        EXPECT_EQ(field->text(), QString::number(int(step.width)));
        // Looks at the document in memory: the new width must be applied at once, before anything
        // is saved.
        EXPECT_NEAR(
            BorderWidth(*program.Host()->GetActiveDocument()->GetPDFDocument()), step.width, 0.01);
    }
    person.MainWindow()->activateWindow();
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    const qx::pdfcore::OpenResult saved = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(saved.ok());
    // 12 is the width the last step left.
    EXPECT_NEAR(BorderWidth(saved.document), 12, 0.01);
}

TEST_F(SmallFaultsJourney, TheSaveButtonSavesOnceACommentIsAdded)
{
    const QString path = program.Folder() + QStringLiteral("/commented.pdf");
    ASSERT_NE(RectangleProperties(path), nullptr);
    person.Key(Qt::Key_Escape);
    person.MainWindow()->activateWindow();
    person.Settle();
    person.Idle();
    // The star in the title marks unsaved changes; it must be there now and gone after the save.
    EXPECT_TRUE(person.MainWindow()->windowTitle().contains(QStringLiteral("*")));
    // The button turns enabled once the program is idle (a grey one is not found), and its
    // click writes the file.
    const QString save = QStringLiteral("Click to save the PDF file\nSave");
    // The button's own state is polled here by its short name, while the click below finds it by
    // the two-line text in `save`.
    CPE_ToolBtn* button = program.MainFrame()->ToolPane()->FindButton("Save");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(person.WaitUntil([&] { return button->state != CPE_ToolBtn::Disabled; }, 3000));
    ASSERT_TRUE(person.Click(save));
    person.Settle();
    EXPECT_FALSE(person.MainWindow()->windowTitle().contains(QStringLiteral("*")));
    const qx::pdfcore::OpenResult saved = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(saved.ok());
    // BorderWidth gives -1 when there is no rectangle, so any width from 0 up proves that one was
    // saved.
    EXPECT_GE(BorderWidth(saved.document), 0) << "the rectangle is in the saved file";
}

TEST_F(SmallFaultsJourney, TheLastToolAndTheWindowsPlaceComeBackAtTheNextStart)
{
    const QString path = person.WriteFile(QStringLiteral("t.pdf"), ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    ASSERT_EQ(CurrentTool(), QByteArrayLiteral("Select Text"));
    const QSize size = person.MainWindow()->size();
    // If both sizes were equal, the check after the restart would pass even with nothing restored.
    ASSERT_NE(size, QSize(1000, 750)) << "the journey size differs from the first start's";
    program.Stop();

    // The next start, as the program comes up by itself (before a journey sizes it).
    ASSERT_TRUE(program.Start({path}));
    EXPECT_EQ(program.MainFrame()->size(), size);
    EXPECT_FALSE(program.MainFrame()->isMaximized());
    EXPECT_EQ(CurrentTool(), QByteArrayLiteral("Select Text"));
    program.Stop();

    // Maximized with the caption's button, then quit: maximized at the next start.
    ASSERT_TRUE(person.Start({path}));
    // Fetched after this start; the frame of the earlier run must not be used once the program has
    // stopped.
    CMainFrame* frame = program.MainFrame();
    frame->repaint();
    ASSERT_TRUE(
        person.ClickAt(frame, frame->CaptionButtonRect(CMainFrame::kMaximizeButton).center()));
    // A window system may maximize a window some time after the click, so the state is waited for.
    // Stopping earlier could store the old state.
    ASSERT_TRUE(person.WaitUntil([&] { return frame->isMaximized(); }));
    program.Stop();
    ASSERT_TRUE(program.Start({path}));
    EXPECT_TRUE(program.MainFrame()->isMaximized());
}

TEST_F(SmallFaultsJourney, ATabRowTooLongForTheWindowGetsArrows)
{
    QStringList paths;
    for (int i = 1; i <= 14; ++i)
        paths << person.WriteFile(QStringLiteral("doc%1.pdf").arg(i), ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(person.Start({paths.first()}));
    EXPECT_FALSE(person.IsShown(QStringLiteral("Scroll tabs left"))) << "one tab fits";
    for (const QString& p : paths.mid(1)) {
        // The answer is queued first, because the Open command asks for a file as soon as it runs.
        program.Prompter().answerOpenFile({p});
        ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    }
    ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().size() == 14; }));
    person.Idle();
    CPE_CaptionTabStrip* strip = program.MainFrame()->TabStrip();
    // The first tabs are out of sight; the left arrow brings them back.
    ASSERT_LT(strip->Tabs().At(0)->rect.left(), strip->Tabs().StartX());
    ASSERT_TRUE(person.IsShown(QStringLiteral("Scroll tabs left")));
    EXPECT_FALSE(person.FindShown(QStringLiteral("Scroll tabs right")).enabled) << "at the end";
    // At most one click per document, so an arrow that does nothing fails the check below and does
    // not hang the test.
    for (int i = 0; i < 14 && strip->Tabs().At(0)->rect.left() < strip->Tabs().StartX(); ++i)
        ASSERT_TRUE(person.Click(QStringLiteral("Scroll tabs left")));
    EXPECT_EQ(strip->Tabs().At(0)->rect.left(), strip->Tabs().StartX());
    EXPECT_FALSE(person.FindShown(QStringLiteral("Scroll tabs left")).enabled);
    // A click on the first tab shows its document.
    ASSERT_TRUE(person.ClickAt(strip, strip->Tabs().At(0)->rect.center()));
    // The dot keeps the match exact: "doc10.pdf" does not start with "doc1.pdf".
    EXPECT_TRUE(person.WaitUntil(
        [&] { return person.MainWindow()->windowTitle().startsWith(QStringLiteral("doc1.pdf")); }));
}

TEST_F(SmallFaultsJourney, OpeningAFolderOrAnUnreadableFileSaysWhatIsWrong)
{
    // A folder named like a PDF, so its name alone does not give it away.
    const QString folder = program.Folder() + QStringLiteral("/x.pdf");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString locked =
        person.WriteFile(QStringLiteral("locked.pdf"), ProgramFixture::PdfBytes(1));
    // Mode 0 takes away all permissions, including the owner's right to read.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_TRUE(person.Start({}));
    struct Case {
        QString path;
        const char* cause;
    };
    std::vector<Case> cases = {{folder, "Is a directory"}};
    // The superuser reads every file.
    if (::geteuid() != 0)
        cases.push_back({locked, "Permission denied"});
    for (const Case& c : cases) {
        // Drops the records of the case before, so that the count of one below is about this file
        // alone.
        program.Prompter().clear();
        program.Prompter().answerOpenFile({c.path});
        ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
        person.Settle();
        const QList<qx::platform::PromptRecord> told =
            program.Prompter().records(qx::platform::PromptKind::MessageBox);
        // Has to be an ASSERT, as the lines below index told[0].
        ASSERT_EQ(told.size(), 1) << c.cause;
        EXPECT_TRUE(told[0].text.contains(QString::fromLatin1(c.cause)))
            << told[0].text.toStdString();
        EXPECT_TRUE(told[0].text.contains(c.path)) << told[0].text.toStdString();
        EXPECT_FALSE(told[0].text.contains(QStringLiteral("in use by another application")));
    }
    ::chmod(QFile::encodeName(locked).constData(), 0600);
}

TEST_F(SmallFaultsJourney, EnterInTheZoomToBoxZoomsAndClosesTheDialog)
{
    ASSERT_TRUE(person.Start({program.MakePdf(1)}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    person.Settle();
    // The distance on screen of 100 page points. Taking a difference cancels the page's position,
    // which zooming may shift.
    const int actual = program.ClientPoint(0, 100, 0).x() - program.ClientPoint(0, 0, 0).x();
    bool shown = false;
    // Turns null by itself if the dialog is deleted on closing, so the later check never touches a
    // dead widget.
    QPointer<QWidget> dialog;
    // Set before the menu is chosen, so that the keys are sent from within the handler while the
    // dialog is open.
    person.WhenWindowShown([&](QWidget* window) {
        shown = true;
        dialog = window;
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(QStringLiteral("150"));
        person.Key(Qt::Key_Return);
    });
    ASSERT_TRUE(person.ChooseMenu(
        {QStringLiteral("View"), QStringLiteral("Zoom"), QStringLiteral("Zoom To...")}));
    person.Settle();
    // Without this, a dialog that never came up would count as closed in the next check.
    ASSERT_TRUE(shown);
    EXPECT_FALSE(dialog && dialog->isVisible()) << "Enter left the dialog open";
    const int zoomed = program.ClientPoint(0, 100, 0).x() - program.ClientPoint(0, 0, 0).x();
    // Positions are whole pixels, so the ratio is rarely exact: 133 growing to 200 gives 1.504,
    // well within 0.03.
    EXPECT_NEAR(double(zoomed) / actual, 1.5, 0.03);
}

}  // namespace
