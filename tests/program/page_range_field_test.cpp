// The page-range field in a dialog over the running program's main frame, bound to the open
// document: typed, pasted and shortcut input with the real host, UI manager and clipboard.
#include "program_fixture.h"

#include "editing/cmdlg_edits.h"
#include "editing/page_input_edit.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "view/view.h"
#include "viewer/platform_handler.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

using qx::test::ProgramFixture;

// Change callback for the field under test. The pointer must be the address of an int, as NewField
// sets it with m_changeData.
void countChange(void* data)
{
    ++*static_cast<int*>(data);
}

// A dialog of the main frame with one page-range field bound to a ten-page document.
class PageFieldTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a bound
    // field in edit.
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(10));
        dialog = std::make_unique<QDialog>(program.MainFrame());
        // The layout installs itself on the dialog, which then owns it; NewField fetches it
        // through layout().
        new QVBoxLayout(dialog.get());
        dialog->show();
        edit = NewField();
    }

    // Replaces the current field with a fresh one, so no text, balloon or undo step carries over.
    // On the first call edit is null and the delete does nothing. The result must be assigned to
    // edit by the caller, since the function does not store it.
    CGW_PageInputEdit* NewField()
    {
        delete edit.data();
        auto* field = new CGW_PageInputEdit(dialog.get());
        dialog->layout()->addWidget(field);
        field->SetDocument(
            program.Host(), program.ActiveView()->GetDocFacade()->GetPDFDocument(), 0);
        field->m_changeCallback = &countChange;
        field->m_changeData = &changes;
        // Cleared after the binding, so a test counts only what happens to the new field from here
        // on.
        changes = 0;
        // A child added to a dialog that is already visible stays hidden until it is shown itself.
        field->show();
        return field;
    }

    void SetClipboard(const QString& text)
    {
        GetSystemHandler(program.Host())->SetClipboardText(edit, text);
    }
    QString Clipboard() { return GetSystemHandler(program.Host())->GetClipboardText(edit); }

    // Members are destroyed in reverse order, so the dialog goes before the program. Otherwise the
    // main frame would delete its child dialog first and the unique_ptr would delete it again.
    ProgramFixture program;
    std::unique_ptr<QDialog> dialog;
    // Becomes null when the field is deleted, so a test may delete the field itself and the
    // pointer does not dangle.
    QPointer<CGW_PageInputEdit> edit;
    int changes = 0;
};

// Without a document the bounds are 0 and -1; with the ten-page one they are 1 and 10, counted
// from one.
TEST_F(PageFieldTest, BindingTheDocumentSetsThePageBounds)
{
    CGW_PageInputEdit unbound;
    EXPECT_EQ(unbound.GetMaxPage(), -1);
    EXPECT_EQ(unbound.GetMinPage(), 0);
    EXPECT_EQ(edit->GetMaxPage(), 10);
    EXPECT_EQ(edit->GetMinPage(), 1);
}

// Each key is checked on its own and clamps the number at the caret to 1..10. Typing "15" gives
// "1", then 15 is cut to "10", two changes. In "3,1" with the caret at 1, a 5 makes 35, which
// becomes 10, and the 1 after the comma stays. A refused key leaves the text and the count alone
// and shows the balloon.
TEST_F(PageFieldTest, TypingKeepsPageTextAndClampsTheEditedNumber)
{
    const struct {
        const char* start;
        int caret;  // -1: the end
        const char* typed;
        const char* result;
        int changes;
        bool refused;
    } cases[] = {
        {"5,", -1, "0", "5,1", 1, false},
        {"", -1, "15", "10", 2, false},
        // Only the number being typed is rewritten.
        {"10,", -1, "0", "10,1", 1, false},
        {"3,1", 1, "5", "10,1", 1, false},
        {"2-", -1, "0", "2-1", 1, false},
        {"", -1, "-", "-", 1, false},
        {"", -1, "1-3,5", "1-3,5", 5, false},
        {"1,", -1, ",", "1,", 0, true},
        {"1-", -1, "-", "1-", 0, true},
        {"1-", -1, ",", "1-", 0, true},
        {"12", 1, "a", "12", 0, true},
        {"4", 0, "-", "-4", 1, false},
        {"4,5", 1, ",", "4,5", 0, true},
    };
    for (const auto& c : cases) {
        edit = NewField();
        // setText does not run the change callback, as the refused rows with a count of 0 show. It
        // also leaves the caret at the end, so -1 needs no move.
        edit->setText(QString::fromLatin1(c.start));
        if (c.caret >= 0)
            edit->setCursorPosition(c.caret);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.result)) << c.start << " + " << c.typed;
        EXPECT_EQ(changes, c.changes) << c.start << " + " << c.typed;
        EXPECT_EQ(edit->IsBalloonShown(), c.refused) << c.start << " + " << c.typed;
    }
    // Backspace is typing too.
    edit = NewField();
    edit->setText(QStringLiteral("10"));
    // Backspace at 1 removes the "1" and leaves "0", which is below the first page and is raised
    // to "1".
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_EQ(changes, 1);
}

TEST_F(PageFieldTest, OneBalloonAtATimeUntilItsTimerGoesOff)
{
    edit->setText(QStringLiteral("3,"));
    QTest::keyClick(edit, Qt::Key_Comma);
    ASSERT_TRUE(edit->IsBalloonShown());
    QWidget* balloon = edit->GetBalloonWindow();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(edit->GetBalloonTitle(), QStringLiteral("QuorixPDF"));
    EXPECT_EQ(edit->GetBalloonText(), QStringLiteral("Please enter a valid range."));
    EXPECT_EQ(edit->GetBalloonIcon(), qx::editing::kBalloonIconError);
    EXPECT_EQ(balloon->window()->parentWidget()->window(), dialog.get());
    // It goes by itself after two seconds.
    auto* timer = edit->findChild<QTimer*>(QStringLiteral("qx_balloon_timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), qx::editing::kBalloonTimeout);

    // A second refusal keeps the text and shows no second balloon.
    int shows = 0;
    // Counts Show events on the balloon, since IsBalloonShown alone could not tell a balloon left
    // up from one shown again. Returning false lets the events through.
    struct ShowCounter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &shows;
    balloon->installEventFilter(&counter);
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->text(), QStringLiteral("3,"));
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(edit->GetBalloonText(), QStringLiteral("Please enter a valid range."));

    // Calls the timer handler directly instead of waiting for the interval to run out.
    edit->OnTimer(0);
    EXPECT_FALSE(edit->IsBalloonShown());
    EXPECT_FALSE(balloon->isVisible());
    // Other kinds warn.
    edit->ShowInputError(2, QStringLiteral("3,4"));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("3,4"));
    EXPECT_EQ(edit->cursorPosition(), 3);
    EXPECT_EQ(edit->GetBalloonText(), QStringLiteral("Input value is beyond the scope."));
    EXPECT_EQ(edit->GetBalloonIcon(), qx::editing::kBalloonIconWarning);
    balloon->removeEventFilter(&counter);
}

// Pasted text is filtered as a whole and only its upper bound is enforced: "11,111" becomes
// "10,10", but a pasted 0 stays 0, where a typed 0 would become 1.
TEST_F(PageFieldTest, PastingFiltersAndClampsWholeNumbers)
{
    const struct {
        const char* start;
        int selStart, selLength;  // selStart -1: the caret at the end
        const char* clip;
        const char* result;
        bool refused;
    } cases[] = {
        {"", -1, 0, "1-15", "1-10", false},
        // A huge bound is cut to the last page before anything is expanded.
        {"3,", -1, 0, "1-99999999999", "3,1-10", false},
        {"", -1, 0, "11,111", "10,10", false},
        {"5,", -1, 0, "0", "5,0", false},
        {"2,3", 0, 3, "a,b", "2,3", true},
        {"1,", -1, 0, ",", "1,", true},
        {"1-3", 1, 1, "--", "1-3", true},
    };
    for (const auto& c : cases) {
        edit = NewField();
        edit->setText(QString::fromLatin1(c.start));
        if (c.selStart >= 0)
            edit->setSelection(c.selStart, c.selLength);
        SetClipboard(QString::fromLatin1(c.clip));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.result)) << c.start << " + " << c.clip;
        EXPECT_EQ(edit->IsBalloonShown(), c.refused) << c.start << " + " << c.clip;
        // One paste is one change, however many characters it brings.
        EXPECT_EQ(changes, c.refused ? 0 : 1) << c.start << " + " << c.clip;
        // A refused paste must not eat the selection it would have replaced: "2,3" stays fully
        // selected after "a,b".
        if (c.refused) {
            if (c.selLength > 0) {
                EXPECT_EQ(edit->selectionStart(), c.selStart) << c.start << " + " << c.clip;
            }
            EXPECT_EQ(edit->selectionLength(), c.selLength) << c.start << " + " << c.clip;
        }
    }
    // Shift+Insert pastes through the same filter.
    edit = NewField();
    SetClipboard(QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(edit->IsBalloonShown());
}

// Copying leaves the change count alone, cutting adds one, and undoing the cut restores the text
// without another change.
TEST_F(PageFieldTest, CtrlShortcutsCopyCutSelectAndUndo)
{
    edit->setText(QStringLiteral("1-3,7"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1-3,7"));
    // Emptied first, so the text found afterwards can only come from the copy.
    SetClipboard(QString());
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("1-3,7"));
    EXPECT_EQ(changes, 0);

    // Selects ",7", the two characters from index 3 of "1-3,7".
    edit->setSelection(3, 2);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("1-3"));
    EXPECT_EQ(Clipboard(), QStringLiteral(",7"));
    EXPECT_EQ(changes, 1);

    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("1-3,7"));
    EXPECT_EQ(changes, 1);
}

TEST_F(PageFieldTest, ContextMenuGreysWhatDoesNotApplyAndRunsTheFilteredCommands)
{
    // Builds a menu, checks the order and texts of its four entries and hands back their enabled
    // states. The unique_ptr deletes the menu, which has no parent here.
    auto enabled = [this](bool& copy, bool& cut, bool& del, bool& paste) {
        std::unique_ptr<QMenu> menu(edit->CreateContextMenu(nullptr));
        const QList<QAction*> actions = menu->actions();
        EXPECT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Copy    Ctrl + C"));
        EXPECT_EQ(actions[1]->text(), QStringLiteral("Cut       Ctrl + X"));
        EXPECT_EQ(actions[2]->text(), QStringLiteral("Delete"));
        EXPECT_EQ(actions[3]->text(), QStringLiteral("Paste    Ctrl + V"));
        copy = actions[0]->isEnabled();
        cut = actions[1]->isEnabled();
        del = actions[2]->isEnabled();
        paste = actions[3]->isEnabled();
    };
    // Copy needs a selection in a field that is not a password; cut and delete also need it to be
    // writable. Paste ignores the selection and needs a writable field and clipboard text.
    const struct {
        bool select, readOnly, password, clip;
        bool copy, cut, del, paste;
    } cases[] = {
        {false, false, false, true, false, false, false, true},
        {true, false, false, false, true, true, true, false},
        {true, true, false, true, true, false, false, false},
        {true, false, true, true, false, false, false, true},
    };
    for (const auto& c : cases) {
        edit->setText(QStringLiteral("2-4"));
        edit->setReadOnly(c.readOnly);
        edit->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
        if (c.select)
            edit->selectAll();
        else
            edit->deselect();
        SetClipboard(c.clip ? QStringLiteral("5") : QString());
        bool copy = false, cut = false, del = false, paste = false;
        enabled(copy, cut, del, paste);
        EXPECT_EQ(copy, c.copy);
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(del, c.del);
        EXPECT_EQ(paste, c.paste);
    }
    edit->setReadOnly(false);
    // The last row leaves password mode on, which would grey out copy and cut.
    edit->setEchoMode(QLineEdit::Normal);

    // The menu's paste takes the filtered road; cut tells the owner, delete does not.
    edit->setText(QStringLiteral("2,"));
    edit->end(false);
    SetClipboard(QStringLiteral("1-40"));
    changes = 0;
    const QStringList texts = program.CaptureMenu(
        [this] {
            QContextMenuEvent event(
                QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
            // sendEvent delivers synchronously and does not take ownership, so the event can live
            // on the stack.
            QApplication::sendEvent(edit, &event);
        },
        QStringLiteral("Paste    Ctrl + V"));
    EXPECT_EQ(texts.size(), 4);
    EXPECT_EQ(edit->text(), QStringLiteral("2,1-10"));
    EXPECT_EQ(changes, 1);
    // Selects "2,", which delete removes while the count stays at 1. The cut below then takes "1-"
    // from "1-10" and raises it to 2.
    edit->setSelection(0, 2);
    edit->OnMenuCommand(qx::editing::kCmdEditDelete);
    EXPECT_EQ(edit->text(), QStringLiteral("1-10"));
    EXPECT_EQ(changes, 1);
    edit->setSelection(0, 2);
    edit->OnMenuCommand(qx::editing::kCmdEditCut);
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
    EXPECT_EQ(Clipboard(), QStringLiteral("1-"));
    EXPECT_EQ(changes, 2);
}

TEST_F(PageFieldTest, ValidationReportsThroughTheProgramsMessageBox)
{
    edit->setText(QStringLiteral("1-3,5"));
    CGW_PageInputEdit::PageList pages;
    edit->GetPageList(pages);
    // The list holds zero-based indices, so "1-3,5" gives 0, 1, 2 and 4.
    EXPECT_EQ(pages, (CGW_PageInputEdit::PageList {0, 1, 2, 4}));
    program.Prompter().clear();
    // The outcome follows the kind, not the text, which stays "1-3,5" throughout. These four kinds
    // return false without a prompt, while kind 0 returns true and shows the box, so true does not
    // mean a valid list here.
    for (int kind : {1, 2, 3, -1})
        EXPECT_FALSE(edit->ValidatePageList(kind)) << kind;
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);

    // The answer is set before the call that opens the box.
    program.Prompter().answerMessageBox(qx::platform::IDOK);
    EXPECT_TRUE(edit->ValidatePageList(0));
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    const qx::platform::PromptRecord box = program.Prompter().last();
    EXPECT_EQ(box.text, QStringLiteral("No page is selected. Please select appropriate options."));
    EXPECT_EQ(box.flags & qx::platform::MB_ICONMASK, qx::platform::MB_ICONEXCLAMATION);
    EXPECT_FALSE(box.caption.isEmpty());
}

TEST_F(PageFieldTest, TheDestroyCallbackRunsOnce)
{
    // Static, so that the lambda can reach them without a capture. They outlive a run of the test,
    // hence the reset of the counter below.
    static int destroyed = 0;
    static CGW_PageInputEdit* seen = nullptr;
    destroyed = 0;
    CGW_PageInputEdit* field = edit;
    field->m_destroyCallback = [](CGW_PageInputEdit* e) {
        ++destroyed;
        seen = e;
    };
    delete field;
    EXPECT_EQ(destroyed, 1);
    // Compares only the address; the field is already gone and must not be dereferenced.
    EXPECT_EQ(seen, field);
}

}  // namespace
