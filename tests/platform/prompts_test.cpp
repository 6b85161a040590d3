/*
 * Exercises the prompt layer from two sides. Free functions such as messageBox() and
 * openFileDialog() go to whichever prompter is current, and many tests make a ScriptedPrompter
 * current through a ScopedPrompter, queue answers before the calls that consume them, then read
 * back the recorded requests. Other tests build or run the real Qt dialogs. Those block in a
 * nested event loop, so a zero-delay timer set before the call does the clicking from inside that
 * loop. Windows flags and ID values are the common language on both sides: flags go in, an ID
 * comes out.
 */
#include "platform/prompts.h"

#include "test_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace qx::platform;
using qx::platform::test::ensureApp;

namespace {

// GoogleTest builds a new fixture object for each test, so queued answers, defaults and records
// never carry over from one test to the next.
class PromptsTest : public ::testing::Test {
protected:
    // Qt widgets and modal event loops need an application object, so it is set up before any test
    // body runs.
    void SetUp() override { ensureApp(); }
    // Takes effect only while a ScopedPrompter points at it, or when a test calls it directly.
    ScriptedPrompter scripted;
};

}  // namespace

TEST_F(PromptsTest, WindowsConstants)
{
    EXPECT_EQ(IDOK, 1);
    EXPECT_EQ(IDCANCEL, 2);
    EXPECT_EQ(IDABORT, 3);
    EXPECT_EQ(IDRETRY, 4);
    EXPECT_EQ(IDIGNORE, 5);
    EXPECT_EQ(IDYES, 6);
    EXPECT_EQ(IDNO, 7);
    // The button set, the icon and the default button occupy separate hex digits, so OR-ing keeps
    // them apart: 0x3 | 0x30 | 0x200 = 0x233.
    EXPECT_EQ(MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3, 0x233u);
    // Two names for one value: code that switches on the icon can have a case for only one of
    // them.
    EXPECT_EQ(MB_ICONEXCLAMATION, MB_ICONWARNING);
}

TEST_F(PromptsTest, ButtonsDefaultsAndEscape)
{
    EXPECT_EQ(messageBoxButtons(MB_OK), QList<int> {IDOK});
    EXPECT_EQ(messageBoxButtons(MB_OKCANCEL), (QList<int> {IDOK, IDCANCEL}));
    // The icon bits must not disturb the choice of buttons, so one is mixed in here.
    EXPECT_EQ(messageBoxButtons(MB_ABORTRETRYIGNORE | MB_ICONERROR),
        (QList<int> {IDABORT, IDRETRY, IDIGNORE}));
    EXPECT_EQ(messageBoxButtons(MB_YESNOCANCEL), (QList<int> {IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(messageBoxButtons(MB_YESNO), (QList<int> {IDYES, IDNO}));
    EXPECT_EQ(messageBoxButtons(MB_RETRYCANCEL), (QList<int> {IDRETRY, IDCANCEL}));
    EXPECT_EQ(messageBoxDefaultResult(MB_YESNO), IDYES);
    // MB_DEFBUTTON2 picks the second entry of the button list: {IDYES, IDNO} gives IDNO.
    EXPECT_EQ(messageBoxDefaultResult(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(messageBoxDefaultResult(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(messageBoxDefaultResult(MB_OK | MB_DEFBUTTON3), IDOK);  // past the end: the first
    EXPECT_EQ(messageBoxEscapeResult(MB_YESNOCANCEL), IDCANCEL);
    // A lone OK button also serves as the escape answer, although the box has no Cancel.
    EXPECT_EQ(messageBoxEscapeResult(MB_OK), IDOK);
    // Zero means that the box has no escape result: neither Yes/No nor Abort/Retry/Ignore contains
    // a Cancel button, and no other button may stand in for it.
    EXPECT_EQ(messageBoxEscapeResult(MB_YESNO), 0);
    EXPECT_EQ(messageBoxEscapeResult(MB_ABORTRETRYIGNORE), 0);
}

TEST_F(PromptsTest, ScriptedMessageBoxesRecordAndAnswerInOrder)
{
    ScopedPrompter use(&scripted);
    // Two answers for four calls: they are used first in, first out, and the last two calls have
    // to fall back to their default buttons.
    scripted.answerMessageBox(IDNO);
    scripted.answerMessageBox(IDRETRY);
    EXPECT_EQ(messageBox(QStringLiteral("Save changes to \"a.pdf\"?"), QStringLiteral("QuorixPDF"),
                  MB_YESNOCANCEL | MB_ICONQUESTION),
        IDNO);
    EXPECT_EQ(
        messageBox(QStringLiteral("Printing failed."), QString(), MB_RETRYCANCEL | MB_ICONERROR),
        IDRETRY);
    // Nothing queued: the default button, never blocking.
    EXPECT_EQ(messageBox(QStringLiteral("Replace?"), QString(), MB_YESNO | MB_DEFBUTTON2), IDNO);
    // Caption and flags are left to their defaults, which give a plain OK box.
    EXPECT_EQ(messageBox(QStringLiteral("Done.")), IDOK);

    // An ASSERT, because the indexing below would run past the list if a record were missing.
    ASSERT_EQ(scripted.count(), 4);
    const QList<PromptRecord> recs = scripted.records();
    EXPECT_EQ(recs[0].kind, PromptKind::MessageBox);
    EXPECT_EQ(recs[0].text, QStringLiteral("Save changes to \"a.pdf\"?"));
    EXPECT_EQ(recs[0].caption, QStringLiteral("QuorixPDF"));
    EXPECT_EQ(recs[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_TRUE(recs[0].answered);
    EXPECT_EQ(recs[0].result, IDNO);
    // The mask strips the button bits, leaving just the icon to compare.
    EXPECT_EQ(recs[1].flags & MB_ICONMASK, MB_ICONERROR);
    // answered tells a queued answer from a fallback. The result is recorded in both cases, so
    // IDNO alone would not show where it came from.
    EXPECT_FALSE(recs[2].answered);
    EXPECT_EQ(recs[2].result, IDNO);
    EXPECT_EQ(scripted.last().text, QStringLiteral("Done."));
    // The "Replace?" and "Done." boxes, which found the queue empty.
    EXPECT_EQ(scripted.unansweredCount(), 2);
    EXPECT_EQ(scripted.pendingAnswers(), 0);
}

TEST_F(PromptsTest, ScriptedDefaultsResponderAndCancel)
{
    ScopedPrompter use(&scripted);
    // Overrides the button that the flags would give: MB_OKCANCEL alone defaults to IDOK, yet the
    // call returns IDCANCEL.
    scripted.setDefaultMessageBoxResult(IDCANCEL);
    EXPECT_EQ(messageBox(QStringLiteral("a"), QString(), MB_OKCANCEL), IDCANCEL);
    // The responder sees the record of the current call and works out the answer from it. It also
    // outranks the default result, which is still IDCANCEL here.
    scripted.setMessageBoxResponder([](const PromptRecord& r) {
        return r.text.contains(QStringLiteral("delete")) ? IDYES : IDNO;
    });
    EXPECT_EQ(messageBox(QStringLiteral("Really delete?"), QString(), MB_YESNO), IDYES);
    EXPECT_EQ(messageBox(QStringLiteral("Keep?"), QString(), MB_YESNO), IDNO);
    // Queued answers come before the responder.
    scripted.answerMessageBox(IDIGNORE);
    // The text contains "delete", so the responder would say IDYES; getting IDIGNORE proves that
    // the queue wins.
    EXPECT_EQ(
        messageBox(QStringLiteral("Really delete?"), QString(), MB_ABORTRETRYIGNORE), IDIGNORE);
    // A cancelled box gives its escape result.
    scripted.answerCancel(PromptKind::MessageBox);
    // The responder is still installed and would answer IDNO, so IDCANCEL can only come from the
    // queued cancel.
    EXPECT_EQ(messageBox(QStringLiteral("x"), QString(), MB_YESNOCANCEL), IDCANCEL);
    scripted.clear();
    EXPECT_EQ(scripted.count(), 0);
}

TEST_F(PromptsTest, ScopedPrompterRestoresThePrevious)
{
    // Taken before any ScopedPrompter exists, so that the end of the test can compare against the
    // prompter that was current at the start.
    Prompter* qt = &prompter();
    {
        ScopedPrompter use(&scripted);
        EXPECT_EQ(&prompter(), &scripted);
        // Declared outside the block below so that it outlives the ScopedPrompter pointing at it.
        ScriptedPrompter inner;
        {
            ScopedPrompter nested(&inner);
            messageBox(QStringLiteral("inner"));
        }
        // Leaving the inner scope goes back one level, to the scripted prompter, and not straight
        // to the Qt one.
        EXPECT_EQ(&prompter(), &scripted);
        EXPECT_EQ(inner.count(), 1);
        // The prompt went to the innermost prompter alone; it is not passed on to the outer one.
        EXPECT_EQ(scripted.count(), 0);
    }
    EXPECT_EQ(&prompter(), qt);
    EXPECT_NE(dynamic_cast<QtPrompter*>(qt), nullptr);
}

// The real dialog answers with the path chosen, characters that URLs encode included.
TEST_F(PromptsTest, TheFileDialogAnswersWithTheChosenPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // If the name were handled as URL text, "%" could be decoded and "#" or "?" could cut the path
    // short. The space and the non-ASCII letter test encoding as well.
    const QString name = QStringLiteral("50% #1 a?b \u00e9.pdf");
    {
        // The file has to exist before the open dialog can accept it; the block closes it first.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Must be called before the dialog function, which blocks: the timer then fires inside the
    // dialog's own event loop.
    const auto acceptShown = [] {
        QTimer::singleShot(0, [] {
            // QFileDialog declares accept() protected, so the call goes through QDialog, where it
            // is public; being virtual, it still runs the file dialog's version.
            if (auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                static_cast<QDialog*>(box)->accept();  // as the dialog's Open button does
        });
    };
    FileDialogRequest open;
    open.folder = dir.path();
    open.fileName = name;
    acceptShown();
    FileDialogResult r = openFileDialog(open);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.file(), dir.filePath(name));

    FileDialogRequest save;
    save.folder = dir.path();
    // "%41" is the URL code for "A". The result must keep it as typed and not become "new A
    // #.pdf". Unlike the open case, no such file exists beforehand.
    save.fileName = QStringLiteral("new %41 #.pdf");
    acceptShown();
    r = saveFileDialog(save);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.file(), dir.filePath(QStringLiteral("new %41 #.pdf")));
}

TEST_F(PromptsTest, ScriptedFileDialogs)
{
    ScopedPrompter use(&scripted);
    FileDialogRequest open;
    open.caption = QStringLiteral("Open");
    open.folder = QStringLiteral("/home/user/docs");
    open.filter =
        qtFilterFromWindows(QStringLiteral("PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||"));
    open.filterIndex = 1;
    scripted.answerOpenFile({QStringLiteral("/tmp/a.pdf")});
    FileDialogResult r = openFileDialog(open);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.file(), QStringLiteral("/tmp/a.pdf"));
    // Several files only when the dialog allows it.
    scripted.answerOpenFile({QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")}, 1);
    // open.multiple is still false, so two queued paths are cut down to one.
    r = openFileDialog(open);
    EXPECT_EQ(r.files.size(), 1);
    open.multiple = true;
    scripted.answerOpenFile({QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")}, 1);
    r = openFileDialog(open);
    EXPECT_EQ(r.files, (QStringList {QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")}));
    // The second argument of answerOpenFile() comes back as the filter index of the result.
    EXPECT_EQ(r.filterIndex, 1);
    // Cancelled: queued, and by default.
    scripted.answerCancel(PromptKind::OpenFile);
    // The first call uses up the queued cancel and the second finds nothing queued. Both are
    // refused, and only the answered flag of their records, checked below, tells them apart.
    EXPECT_FALSE(openFileDialog(open).accepted);
    EXPECT_FALSE(openFileDialog(open).accepted);

    FileDialogRequest save;
    save.caption = QStringLiteral("Save As");
    save.fileName = QStringLiteral("report.pdf");
    save.defaultSuffix = QStringLiteral("pdf");
    save.filter = QStringLiteral("PDF Files (*.pdf)");
    scripted.answerSaveFile(QStringLiteral("/tmp/out.pdf"));
    r = saveFileDialog(save);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.file(), QStringLiteral("/tmp/out.pdf"));
    EXPECT_FALSE(saveFileDialog(save).accepted);

    const QList<PromptRecord> opens = scripted.records(PromptKind::OpenFile);
    // In order: one file, two cut to one, two files, the queued cancel and the unanswered call.
    ASSERT_EQ(opens.size(), 5);
    EXPECT_EQ(opens[0].caption, QStringLiteral("Open"));
    EXPECT_EQ(opens[0].folder, QStringLiteral("/home/user/docs"));
    EXPECT_EQ(opens[0].filter, QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
    EXPECT_EQ(opens[0].filterIndex, 1);
    // Records keep the request as it was at the time of the call: this one stays false although
    // the same variable had multiple switched on later.
    EXPECT_FALSE(opens[0].multiple);
    EXPECT_TRUE(opens[2].multiple);
    EXPECT_TRUE(opens[3].answered);
    EXPECT_FALSE(opens[4].answered);
    EXPECT_EQ(opens[4].result, 0);
    const PromptRecord saved = scripted.records(PromptKind::SaveFile).first();
    EXPECT_EQ(saved.fileName, QStringLiteral("report.pdf"));
    EXPECT_EQ(saved.defaultSuffix, QStringLiteral("pdf"));
    // For a file dialog the recorded result is 1 when accepted and 0 when cancelled.
    EXPECT_EQ(saved.result, 1);
    // Five open dialogs and two save dialogs, counted over all kinds.
    EXPECT_EQ(scripted.count(), 7);
}

TEST_F(PromptsTest, ScriptedFolderColourAndFont)
{
    ScopedPrompter use(&scripted);
    scripted.answerFolder(QStringLiteral("/srv/out"));
    FolderDialogResult f =
        folderDialog({QStringLiteral("Choose a folder"), QStringLiteral("/srv")});
    EXPECT_TRUE(f.accepted);
    EXPECT_EQ(f.folder, QStringLiteral("/srv/out"));
    // Nothing is queued any more, which counts as a cancel.
    EXPECT_FALSE(folderDialog({}).accepted);

    scripted.answerColor(QColor(10, 20, 30));
    ColorDialogRequest cr;
    cr.initial = Qt::red;
    ColorDialogResult c = colorDialog(cr);
    EXPECT_TRUE(c.accepted);
    EXPECT_EQ(c.color, QColor(10, 20, 30));
    c = colorDialog(cr);  // cancelled: the initial colour
    EXPECT_FALSE(c.accepted);
    EXPECT_EQ(c.color, QColor(Qt::red));

    QFont initial(QStringLiteral("Sans"), 10);
    QFont chosen(QStringLiteral("Serif"), 14);
    scripted.answerFont(chosen);
    FontDialogResult fr = fontDialog({QStringLiteral("Font"), initial});
    EXPECT_TRUE(fr.accepted);
    EXPECT_EQ(fr.font, chosen);
    scripted.answerCancel(PromptKind::Font);
    fr = fontDialog({QStringLiteral("Font"), initial});
    EXPECT_FALSE(fr.accepted);
    // A cancelled dialog hands back the font it was given, so a caller that ignores accepted
    // changes nothing.
    EXPECT_EQ(fr.font, initial);

    EXPECT_EQ(scripted.count(PromptKind::Folder), 2);
    EXPECT_EQ(
        scripted.records(PromptKind::Folder).first().caption, QStringLiteral("Choose a folder"));
    // The record holds the colour requested, not the one answered: this call returned (10, 20, 30)
    // but recorded red.
    EXPECT_EQ(scripted.records(PromptKind::Color).first().color, QColor(Qt::red));
    EXPECT_EQ(scripted.records(PromptKind::Font).first().font, initial);
    EXPECT_STREQ(promptKindName(PromptKind::Color), "Color");
}

TEST_F(PromptsTest, WindowsFilterConversion)
{
    // The Windows form alternates names and patterns between bars. "*.*" becomes "*", since as a
    // Qt wildcard it would miss names without a dot.
    EXPECT_EQ(qtFilterFromWindows(QStringLiteral("PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||")),
        QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
    // A name without patterns gets them appended. Semicolons, with or without a space after them,
    // become single spaces, and one closing bar is enough.
    EXPECT_EQ(qtFilterFromWindows(QStringLiteral("Images|*.png;*.jpg; *.tif|")),
        QStringLiteral("Images (*.png *.jpg *.tif)"));
    // The patterns shown are the real ones.
    EXPECT_EQ(qtFilterFromWindows(QStringLiteral("Text (*.txt, *.log)|*.txt;*.log||")),
        QStringLiteral("Text (*.txt *.log)"));
    // A filter already in Qt form passes through unchanged, so callers may hand over either form.
    EXPECT_EQ(qtFilterFromWindows(QStringLiteral("PDF (*.pdf);;All (*)")),
        QStringLiteral("PDF (*.pdf);;All (*)"));
    EXPECT_EQ(qtFilterFromWindows(QString()), QString());
}

TEST_F(PromptsTest, QtMessageBoxIsBuiltFromTheFlags)
{
    MessageBoxRequest r {QStringLiteral("Overwrite the file?"), QStringLiteral("Caption"),
        MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2};
    // Only builds the box without running it, so its properties can be read without blocking.
    auto box = QtPrompter::createMessageBox(r, nullptr);
    EXPECT_EQ(box->text(), r.text);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // defaultButton() and button() return different pointer types; the cast brings both sides to
    // QAbstractButton.
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), static_cast<QAbstractButton*>(box->button(QMessageBox::Cancel)));
    // resultOf() leads back from the clicked button to the Windows ID that callers expect.
    EXPECT_EQ(QtPrompter::resultOf(*box, box->button(QMessageBox::Yes)), IDYES);
    EXPECT_EQ(QtPrompter::resultOf(*box, box->button(QMessageBox::No)), IDNO);
    EXPECT_EQ(QtPrompter::resultOf(*box, box->button(QMessageBox::Cancel)), IDCANCEL);

    auto err = QtPrompter::createMessageBox(
        {QStringLiteral("x"), QString(), MB_ABORTRETRYIGNORE | MB_ICONERROR}, nullptr);
    EXPECT_EQ(err->icon(), QMessageBox::Critical);
    // Without an MB_DEFBUTTON flag the first button, Abort, is the default.
    EXPECT_EQ(static_cast<QAbstractButton*>(err->defaultButton()), err->button(QMessageBox::Abort));
    auto info =
        QtPrompter::createMessageBox({QStringLiteral("x"), QString(), MB_ICONINFORMATION}, nullptr);
    EXPECT_EQ(info->icon(), QMessageBox::Information);
    // MB_OK is zero, so flags holding just an icon mean a single OK button.
    EXPECT_EQ(info->standardButtons(), QMessageBox::Ok);
    auto question = QtPrompter::createMessageBox(
        {QStringLiteral("x"), QString(), MB_OKCANCEL | MB_ICONQUESTION}, nullptr);
    EXPECT_EQ(question->icon(), QMessageBox::Question);
}

TEST_F(PromptsTest, QtMessageBoxRunsAndReturnsTheClickedButton)
{
    // The real dialog, shown offscreen and answered by a queued click; a second timer closes any
    // dialog left so that the test can never block.
    QtPrompter qt;
    // Shows that the click really took place, and that the result did not come from the safety
    // timer closing the box.
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::No)->click();
            clicked = true;
        }
    });
    QTimer safety;
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    // Started before the blocking call, since nothing after that call runs until the dialog is
    // gone.
    safety.start(5000);
    const int result =
        qt.messageBox({QStringLiteral("Continue?"), QStringLiteral("Test"), MB_YESNO}, nullptr);
    safety.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, IDNO);
}

TEST_F(PromptsTest, ScriptedMessageBoxCheckBoxIsRecordedAndAnswered)
{
    MessageBoxRequest r {QStringLiteral("Delete?"), QString(), MB_YESNO};
    r.checkBox = true;
    r.checkText = QStringLiteral("Do not ask again");
    r.checkState = 0;
    // Neither 0 nor 1, so a prompter that wrote nothing would be noticed.
    int state = -5;
    r.checkStateOut = &state;

    // The second argument is the state in which the user leaves the check box.
    scripted.answerMessageBox(IDNO, 1);
    scripted.answerMessageBox(IDYES);
    EXPECT_EQ(scripted.messageBox(r, nullptr), IDNO);
    EXPECT_EQ(state, 1);
    PromptRecord rec = scripted.last();
    EXPECT_TRUE(rec.checkBox);
    EXPECT_EQ(rec.checkText, QStringLiteral("Do not ask again"));
    // The record keeps both ends: checkState as requested (0) and finalCheckState as answered (1).
    EXPECT_EQ(rec.checkState, 0);
    EXPECT_EQ(rec.finalCheckState, 1);

    // An answer without a state, and the default answer, give the initial state back.
    r.checkState = 1;
    // Uses the IDYES queued above without a state, so the initial 1 comes back.
    EXPECT_EQ(scripted.messageBox(r, nullptr), IDYES);
    EXPECT_EQ(state, 1);
    r.checkState = 0;
    // The queue is empty now: IDYES is the first button of MB_YESNO, and the state follows the new
    // initial value, 0.
    EXPECT_EQ(scripted.messageBox(r, nullptr), IDYES);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(scripted.last().finalCheckState, 0);

    // A box without a check box writes nothing.
    MessageBoxRequest plain {QStringLiteral("x"), QString(), MB_OK};
    plain.checkStateOut = &state;
    state = 7;
    // A state is queued on purpose. The request has no check box, so it must be dropped and the 7
    // left alone.
    scripted.answerMessageBox(IDOK, 1);
    EXPECT_EQ(scripted.messageBox(plain, nullptr), IDOK);
    EXPECT_EQ(state, 7);
    EXPECT_FALSE(scripted.last().checkBox);
}

TEST_F(PromptsTest, QtMessageBoxShowsTheCheckBoxAndReturnsItsState)
{
    MessageBoxRequest r {QStringLiteral("Continue?"), QStringLiteral("Test"), MB_YESNO};
    r.checkBox = true;
    r.checkText = QStringLiteral("Remember");
    r.checkState = 1;
    auto built = QtPrompter::createMessageBox(r, nullptr);
    ASSERT_NE(built->checkBox(), nullptr);
    EXPECT_EQ(built->checkBox()->text(), QStringLiteral("Remember"));
    EXPECT_TRUE(built->checkBox()->isChecked());
    // Without the checkBox flag no check box is attached at all, not merely a hidden one.
    EXPECT_EQ(
        QtPrompter::createMessageBox({QStringLiteral("x"), QString(), MB_OK}, nullptr)->checkBox(),
        nullptr);

    // The real dialog: the user clears the box and answers Yes.
    QtPrompter qt;
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->checkBox())
                box->checkBox()->setChecked(false);
            // The click ends the dialog, so the check box has to be cleared before it.
            box->button(QMessageBox::Yes)->click();
            clicked = true;
        }
    });
    QTimer safety;
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    safety.start(5000);
    int state = -1;
    r.checkStateOut = &state;
    const int result = qt.messageBox(r, nullptr);
    safety.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, IDYES);
    // 0 differs from both the -1 put in beforehand and the initial state 1, so it can only be what
    // the user left.
    EXPECT_EQ(state, 0);
}
