/*
 * Builds CFXMessageBox objects from a parameter block and checks their buttons, layout, texts,
 * default button, copied text and closing results. The look-ups a box depends on, such as button
 * texts and reading direction, live in one shared set of services, which the fixture empties
 * before a test and puts back afterwards. Most tests show the box without a modal loop and drive
 * it with clicks or key events that take effect at once, so the result can be read on the next
 * line. The prompter tests go one level higher: a subclass replaces the step that runs the box,
 * and the request's out value is checked after the call.
 */
#include "shell/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace qx::platform;
using namespace qx::shell;

class MessageBoxTest : public ::testing::Test {
protected:
    // Setting the services returns the set being replaced. Starting from an empty set means a test
    // sees built-in texts unless it installs its own look-up.
    void SetUp() override { previous_ = setMessageBoxServices({}); }
    void TearDown() override { setMessageBoxServices(previous_); }

    static void setRightToLeft(bool rtl)
    {
        // Works on a copy of the current set, so entries a test has already installed survive the
        // change of direction.
        MessageBoxServices s = messageBoxServices();
        // The flag is captured by value because the function is called after this helper has
        // returned.
        s.isRightToLeft = [rtl] { return rtl; };
        setMessageBoxServices(s);
    }
    static FXMessageBoxParams params(unsigned style, const QString& text = "Save the changes?")
    {
        FXMessageBoxParams p;
        p.text = text;
        p.caption = QString("QuorixPDF");
        p.style = style;
        return p;
    }
    static void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // sendEvent delivers the event before it returns and does not take ownership, so a local
        // event is enough and callers can check the effect straight away.
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(w, &press);
    }

    MessageBoxServices previous_;
};

TEST_F(MessageBoxTest, StandardButtonsInLayoutOrder)
{
    // Ids use the Win32 numbering: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, 10 Try
    // Again, 11 Continue. Right-to-left is the plain reversal, so Yes/No/Cancel goes from 6, 7, 2
    // to 2, 7, 6.
    const struct {
        unsigned type;
        QList<int> ltr;
        QList<int> rtl;
    } cases[] = {
        {MB_OK, {1}, {1}},
        {MB_OKCANCEL, {1, 2}, {2, 1}},
        {MB_ABORTRETRYIGNORE, {3, 4, 5}, {5, 4, 3}},
        {MB_YESNOCANCEL, {6, 7, 2}, {2, 7, 6}},
        {MB_YESNO, {6, 7}, {7, 6}},
        {MB_RETRYCANCEL, {4, 2}, {2, 4}},
        {MB_CANCELTRYCONTINUE, {2, 10, 11}, {11, 10, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The direction is set before the box is built, and a new box is built for each direction.
        setRightToLeft(false);
        EXPECT_EQ(CFXMessageBox(params(c.type)).buttonIds(), c.ltr);
        setRightToLeft(true);
        EXPECT_EQ(CFXMessageBox(params(c.type)).buttonIds(), c.rtl);
    }
}

TEST_F(MessageBoxTest, RightToLeftBoxShowsFirstCreatedButtonRightmost)
{
    setRightToLeft(true);
    CFXMessageBox box(params(MB_YESNOCANCEL));
    // The reversed creation order and the mirrored layout cancel out: Cancel is created first and
    // sits rightmost, so from left to right the user still reads Yes, No, Cancel.
    ASSERT_EQ(box.buttonIds(), (QList<int> {IDCANCEL, IDNO, IDYES}));
    EXPECT_EQ(box.layoutDirection(), Qt::RightToLeft);
    const auto b = box.buttons();
    EXPECT_GT(b[0]->x(), b[1]->x());
    EXPECT_GT(b[1]->x(), b[2]->x());
    EXPECT_EQ(b[0]->text(), "Cancel");
}

TEST_F(MessageBoxTest, EscapeAndCloseFollowTheButtons)
{
    // Both ways of leaving must agree. A box with Cancel answers IDCANCEL, a lone OK answers IDOK,
    // and Yes/No or Abort/Retry/Ignore refuse to close because no button stands for backing out.
    // closeEnabled is a separate matter: it is false for OK/Cancel although close() still answers
    // IDCANCEL there.
    const struct {
        unsigned style;
        int result;  // 0: the box stays open
        bool closeEnabled;
    } cases[] = {
        {MB_OK, IDOK, true},
        {MB_OKCANCEL, IDCANCEL, false},
        {MB_YESNOCANCEL, IDCANCEL, false},
        {MB_YESNO, 0, false},
        {MB_ABORTRETRYIGNORE, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        for (bool viaClose : {false, true}) {
            // A new box for each way of closing, since the first answer ends the box.
            CFXMessageBox box(params(c.style));
            EXPECT_EQ(box.isCloseEnabled(), c.closeEnabled);
            box.show();
            if (viaClose)
                box.close();
            else
                press(&box, Qt::Key_Escape);
            EXPECT_EQ(box.isVisible(), c.result == 0);
            if (c.result != 0) {
                EXPECT_EQ(box.result(), c.result);
            }
        }
    }
}

TEST_F(MessageBoxTest, CheckResultIsTheClosingIdWhenTicked)
{
    for (bool ticked : {true, false}) {
        // Starts at -1 so that a box that writes nothing can be told from one that writes 0.
        int checkResult = -1;
        FXMessageBoxParams p = params(MB_YESNO);
        p.checkBox = 1;
        p.checkText = QString("Do not ask again");
        p.checkResult = &checkResult;
        CFXMessageBox box(p);
        ASSERT_NE(box.checkBox(), nullptr);
        box.checkBox()->setChecked(ticked);
        box.show();
        box.button(IDNO)->click();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), IDNO);
        // The out value carries the id of the closing button, not a plain flag: ticked and closed
        // with No gives 7, unticked gives 0.
        EXPECT_EQ(checkResult, ticked ? IDNO : 0);
    }
}

// The prompter with a box that is answered at once: the check box is toggled when asked,
// then a button is clicked.
class AnsweringPrompter : public CFXMessageBoxPrompter {
public:
    bool toggle = false;
    int button = IDOK;
    bool sawCheckBox = false;
    QString checkText;

protected:
    // Takes the place of the modal run. The click closes the box before it returns, so result() is
    // already final on the last line.
    int runBox(CFXMessageBox& box) override
    {
        // The test has no other access to the box, so whatever it wants to assert is copied out
        // here.
        sawCheckBox = box.checkBox() != nullptr;
        if (box.checkBox()) {
            checkText = box.checkBox()->text();
            if (toggle)
                box.checkBox()->toggle();
        }
        box.show();
        // An id the box does not have is skipped, and result() is returned without a click.
        if (QPushButton* b = box.button(button))
            b->click();
        return box.result();
    }
};

TEST_F(MessageBoxTest, PrompterShowsTheRequestsCheckBoxAndWritesItsFinalState)
{
    // The expected state is the initial one, flipped if toggled: 0 with a toggle ends at 1, 1 with
    // a toggle ends at 0. Unlike checkResult of the box, this value does not depend on the button,
    // which is No throughout.
    struct Case {
        int initial;
        bool toggle;
        int expected;
    } cases[] = {{0, true, 1}, {1, false, 1}, {1, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: initial 1 with a toggle reads
        // 11, without one 10.
        SCOPED_TRACE(c.initial * 10 + c.toggle);
        AnsweringPrompter prompter;
        prompter.toggle = c.toggle;
        prompter.button = IDNO;
        MessageBoxRequest request;
        request.text = QString("Replace the file?");
        request.flags = MB_YESNO;
        request.checkBox = true;
        request.checkText = QString("Do not show this message again");
        request.checkState = c.initial;
        int state = -1;
        request.checkStateOut = &state;
        EXPECT_EQ(prompter.messageBox(request, nullptr), IDNO);
        EXPECT_TRUE(prompter.sawCheckBox);
        EXPECT_EQ(prompter.checkText, QString("Do not show this message again"));
        EXPECT_EQ(state, c.expected);
    }
    // Without a check box in the request the box has none and the out value is left alone.
    AnsweringPrompter prompter;
    MessageBoxRequest request;
    request.text = QString("Done.");
    // 7 is neither checked nor unchecked, so any write of a state would show.
    int state = 7;
    request.checkStateOut = &state;
    EXPECT_EQ(prompter.messageBox(request, nullptr), IDOK);
    EXPECT_FALSE(prompter.sawCheckBox);
    EXPECT_EQ(state, 7);
}

TEST_F(MessageBoxTest, SingleOkBoxReportsOkForEscape)
{
    int checkResult = 0;
    FXMessageBoxParams p = params(MB_OK | MB_ICONINFORMATION);
    p.checkBox = 1;
    // The box starts ticked, so closing it by Escape must also write the check result, here the id
    // of OK.
    p.checkState = 1;
    p.checkResult = &checkResult;
    CFXMessageBox box(p);
    EXPECT_TRUE(box.isSingleOkBox());
    EXPECT_TRUE(box.checkBox()->isChecked());
    box.show();
    press(&box, Qt::Key_Escape);
    EXPECT_EQ(box.result(), IDOK);
    EXPECT_EQ(checkResult, IDOK);
}

TEST_F(MessageBoxTest, DoModalAnswersTheButtonPressed)
{
    CFXMessageBox box(params(MB_YESNOCANCEL | MB_DEFBUTTON2));
    // Queued before DoModal because that call blocks; the timer fires once the modal loop runs.
    // The click goes to Yes while No is the default, so the answer must come from the click.
    QTimer::singleShot(0, &box, [&box] { box.button(IDYES)->click(); });
    EXPECT_EQ(box.DoModal(), IDYES);
}

TEST_F(MessageBoxTest, OnlyIdsOfTheButtonTableClose)
{
    FXMessageBoxParams p = params(MB_OK);
    // Drops the OK button that MB_OK would bring, which is also why the box no longer counts as a
    // single-OK box.
    p.noStandardButtons = 1;
    p.customTexts[0] = QString("&Merge");
    p.customIds[0] = IDYES;
    // Slot 1 stays empty and is skipped: slots 0 and 2 give the ids 6 and 100.
    p.customTexts[2] = QString("Later");
    p.customIds[2] = 100;
    CFXMessageBox box(p);
    ASSERT_EQ(box.buttonIds(), (QList<int> {IDYES, 100}));
    EXPECT_FALSE(box.isSingleOkBox());
    box.show();
    box.button(100)->click();
    // A click on id 100 is accepted but leaves the box open, whereas the custom button with the
    // standard id IDYES closes it.
    EXPECT_TRUE(box.isVisible());
    box.button(IDYES)->click();
    EXPECT_EQ(box.result(), IDYES);
}

TEST_F(MessageBoxTest, CustomButtonsFollowTheStandardOnes)
{
    FXMessageBoxParams p = params(MB_OKCANCEL);
    // Only slot 1 is filled; the button still comes directly after OK and Cancel.
    p.customTexts[1] = QString("Help");
    p.customIds[1] = 9;
    CFXMessageBox box(p);
    EXPECT_EQ(box.buttonIds(), (QList<int> {IDOK, IDCANCEL, 9}));
}

TEST_F(MessageBoxTest, ButtonTextsComeFromTheStringTable)
{
    MessageBoxServices s;
    // Returning an empty string means there is no text. Yes is found under the requested language
    // 1031, No only under language 0, and Cancel under neither, so the three buttons cover each
    // step of the fallback.
    s.buttonText = [](unsigned number, unsigned language) -> QString {
        if (number == 805 && language == 1031)
            return "&Ja";
        if (number == 806 && language == 0)
            return "&Nein";
        return {};
    };
    setMessageBoxServices(s);
    FXMessageBoxParams p = params(MB_YESNOCANCEL);
    p.language = 1031;
    CFXMessageBox box(p);
    EXPECT_EQ(box.button(IDYES)->text(), "&Ja");
    EXPECT_EQ(box.button(IDNO)->text(), "&Nein");       // neutral language
    EXPECT_EQ(box.button(IDCANCEL)->text(), "Cancel");  // built-in text
}

TEST_F(MessageBoxTest, StringsGivenByNumberComeFromTheInstance)
{
    FXMessageBoxParams p;
    p.instance = [](unsigned number, unsigned language) -> QString {
        if (number == 4122 && language == 0)
            return "The file is damaged.";
        // Longer than the box keeps: 5000 characters come back as 4095.
        if (number == 33464)
            return QString(5000, u'x');
        return {};
    };
    // The message exists only under language 0, so the look-up for 1036 has to fall back. No
    // caption is given, which yields "Error".
    p.language = 1036;
    p.text = FXMessageBoxString::fromNumber(4122);
    p.checkText = FXMessageBoxString::fromNumber(33464);
    CFXMessageBox box(p);
    EXPECT_EQ(box.text(), "The file is damaged.");
    EXPECT_EQ(box.caption(), "Error");
    EXPECT_EQ(box.windowTitle(), "Error");
    EXPECT_EQ(box.checkText().size(), 4095);
}

TEST_F(MessageBoxTest, DefaultButtonComesFromTheStyle)
{
    CFXMessageBox second(params(MB_YESNOCANCEL | MB_DEFBUTTON2));
    // The style counts buttons from one, the index from zero: MB_DEFBUTTON2 gives 1.
    EXPECT_EQ(second.defaultButtonIndex(), 1);
    EXPECT_TRUE(second.button(IDNO)->isDefault());
    EXPECT_FALSE(second.button(IDYES)->isDefault());
    // A fourth button is requested in a box that has two, so no button becomes the default.
    CFXMessageBox beyond(params(MB_YESNO | MB_DEFBUTTON4));
    for (QPushButton* b : beyond.buttons())
        EXPECT_FALSE(b->isDefault());
}

TEST_F(MessageBoxTest, LongButtonTextGrowsTheButtonUpTo522Pixels)
{
    FXMessageBoxParams p = params(MB_OK);
    p.customTexts[0] = QString("Convert all selected files and open them");
    p.customIds[0] = IDRETRY;
    p.customTexts[1] = QString(400, u'W');
    p.customIds[1] = IDIGNORE;
    CFXMessageBox box(p);
    QPushButton* ok = box.button(IDOK);
    QPushButton* longer = box.button(IDRETRY);
    QPushButton* longest = box.button(IDIGNORE);
    // Measured with the button's own font, since the expected width is the text advance plus 10
    // pixels.
    const QFontMetrics fm(longer->font());
    EXPECT_EQ(longer->width(), fm.horizontalAdvance(longer->text()) + 10);
    EXPECT_GT(longer->width(), ok->width());
    // 400 wide letters would need far more room, so this width is the cap.
    EXPECT_EQ(longest->width(), 522);
}

TEST_F(MessageBoxTest, LongTextWrapsAtHalfTheWorkAreaPlus80)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += "word ";
    CFXMessageBox box(params(MB_OK, text));
    // On a work area 800 pixels wide the limit is 800 / 2 + 80 = 480.
    const int limit = box.screen()->availableGeometry().width() / 2 + 80;
    EXPECT_LE(box.textRect().width(), limit);
    // Lines break between words, so the text can fall a little short of the limit; 60 pixels
    // leaves room for that.
    EXPECT_GT(box.textRect().width(), limit - 60);
    EXPECT_GT(box.textRect().height(), 2 * QFontMetrics(box.font()).height());
    EXPECT_GE(box.width(), box.textRect().right());
}

TEST_F(MessageBoxTest, CtrlCCopiesTheWholeBox)
{
    FXMessageBoxParams p = params(MB_YESNO | MB_ICONQUESTION, "Replace the file?");
    p.checkBox = 1;
    p.checkText = QString("Do not ask again");
    p.customTexts[0] = QString("Save && &Close");
    p.customIds[0] = IDOK;
    CFXMessageBox box(p);
    // 27 dashes plus carriage return and line feed make the 29 characters checked below.
    const QString line = QString(27, u'-') + "\r\n";
    // Caption, message, check text and buttons are separated by dash lines. Each button text is
    // followed by a space and loses its mnemonic mark, while a doubled one stays as a single
    // character: "Save && &Close" becomes "Save & Close".
    const QString expected = line + "QuorixPDF\r\n" + line + "Replace the file?\r\n" + line +
        "Do not ask again\r\n" + line + "Yes No Save & Close \r\n" + line;
    EXPECT_EQ(box.copyText(), expected);
    EXPECT_EQ(line.size(), 29);

    box.show();
    QApplication::clipboard()->clear();
    press(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    // Emptied again so the second shortcut cannot pass on what the first one left.
    QApplication::clipboard()->clear();
    press(&box, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    EXPECT_TRUE(box.isVisible());
}

TEST_F(MessageBoxTest, F1GoesToTheHelpCallback)
{
    unsigned reported = 0;
    int calls = 0;
    FXMessageBoxParams p = params(MB_OK);
    p.helpContextId = 77;
    p.helpCallback = [&](const FXHelpInfo& info) {
        ++calls;
        reported = info.contextId;
    };
    CFXMessageBox box(p);
    // Replaces the id from the parameters, so the callback must report 12 and not 77.
    box.setWindowHelpContextId(12);
    box.show();
    press(&box, Qt::Key_F1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, 12u);
}

}  // namespace
