// The Bates numbering options: the macro text of the values, the spinners' limits, and the range
// checks on focus loss and on OK with their messages.
#include "pd_test_support.h"
#include "qx_test_app.h"

#include "pagedesign/pd_bates_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {

using qx::pagedesign::test::FakeApp;

// Each test gets a fresh dialog on a loaded module. Messages raised by the dialog are collected in
// app.ui instead of waiting for a user, so tests can count them and read their text.
class BatesOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before a widget is built, so this comes before the
        // dialog.
        qx::test::ensureApp();
        module.Load(nullptr, &app);
        dialog = std::make_unique<CPDE_PDBatesNumberingOptDlg>(&owner, nullptr);
        dialog->show();
        // Focus changes count only in an active window. Without this and the event pass after it,
        // the Tab checks and hasFocus() could fail.
        QApplication::setActiveWindow(dialog.get());
        QCoreApplication::processEvents();
    }
    void TearDown() override { dialog.reset(); }
    // Types into an edit after selecting what it holds.
    void typeInto(QWidget* edit, const QString& text)
    {
        // Real key events go to the edit, unlike SetText. Ctrl+A makes the first typed character
        // replace the old text, so 16 over 6 gives 16, not 616.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    QString lastMessage() const
    {
        // The empty check is needed because last() must not be called on an empty list.
        return app.ui.messages.isEmpty() ? QString() : app.ui.messages.last();
    }

    FakeApp app;
    CPDE_PageDesignModule module;
    // Holds the module's address, so it is declared after the module and destroyed before it.
    CPDE_PD_UIMgr owner {&module};
    std::unique_ptr<CPDE_PDBatesNumberingOptDlg> dialog;
};

TEST_F(BatesOptions, OkGivesTheMacroTextOfTheValues)
{
    // Trailing empty parts are dropped, but an empty prefix before a suffix keeps its place, hence
    // the double # in the last row. The separator # in a prefix and the closing > in a suffix are
    // left out of the result.
    struct Case {
        const char* digits;
        const char* start;
        const char* prefix;
        const char* suffix;
        const char* macro;
    } cases[] = {
        {"6", "1", "", "", "<<Bates Number#6#1>>"},
        {"6", "1", "ABC", "", "<<Bates Number#6#1#ABC>>"},
        {"6", "1", "ABC", "XYZ", "<<Bates Number#6#1#ABC#XYZ>>"},
        {"6", "1", "A#", "", "<<Bates Number#6#1#A>>"},
        {"4", "25", "", "-X>", "<<Bates Number#4#25##-X>>"},
    };
    // The marker shows that a call before OK returns false and also leaves the output alone.
    QString out = QStringLiteral("untouched");
    EXPECT_FALSE(dialog->GetMacroText(out));
    EXPECT_EQ(out, QStringLiteral("untouched"));
    EXPECT_EQ(dialog->DigitsEdit()->Text(), QStringLiteral("6"));
    EXPECT_EQ(dialog->StartEdit()->Text(), QStringLiteral("1"));
    for (const Case& c : cases) {
        dialog->DigitsEdit()->SetText(QString::fromUtf8(c.digits));
        dialog->StartEdit()->SetText(QString::fromUtf8(c.start));
        dialog->PrefixEdit()->setText(QString::fromUtf8(c.prefix));
        dialog->SuffixEdit()->setText(QString::fromUtf8(c.suffix));
        dialog->accept();
        ASSERT_TRUE(dialog->GetMacroText(out)) << c.macro;
        EXPECT_EQ(out, QString::fromUtf8(c.macro));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // Accepting hides the dialog, so it is shown again for the next row.
        dialog->show();
    }
    EXPECT_TRUE(app.ui.messages.isEmpty());
}

TEST_F(BatesOptions, TheSpinnersStayWithinTheirLimits)
{
    CPDE_PDStepEdit* d = dialog->DigitsEdit();
    d->SetText(QStringLiteral("14"));
    d->setFocus();
    // From 14 the first step reaches 15 and the other two change nothing. Going down, twelve steps
    // reach 3 and the last eight stay there.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(d, Qt::Key_Up);
    EXPECT_EQ(d->Text(), QStringLiteral("15"));
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(d, Qt::Key_Down);
    EXPECT_EQ(d->Text(), QStringLiteral("3"));

    // Three digits: the start number runs from 1 to 999.
    CPDE_PDStepEdit* s = dialog->StartEdit();
    // The limit of 999 depends on the 3 left in the digits edit above.
    s->SetText(QStringLiteral("998"));
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Up);
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->Text(), QStringLiteral("999"));
    s->SetText(QStringLiteral("2"));
    QTest::keyClick(s, Qt::Key_Down);
    QTest::keyClick(s, Qt::Key_Down);
    EXPECT_EQ(s->Text(), QStringLiteral("1"));
    EXPECT_TRUE(app.ui.messages.isEmpty());
    // A text longer than the digits is refused at the next step and becomes the largest number.
    s->SetText(QStringLiteral("12345"));
    // Five characters exceed three digits. Stepping falls back to the largest number, 999, whereas
    // leaving the edit falls back to 1.
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(lastMessage(), QStringLiteral("The value must be between 1 and 999."));
    EXPECT_EQ(s->Text(), QStringLiteral("999"));
}

TEST_F(BatesOptions, OutOfRangeValuesAreRefusedWithTheirMessages)
{
    // Tabbing away from 16 digits: the message, 3 and the text selected.
    typeInto(dialog->DigitsEdit(), QStringLiteral("16"));
    QTest::keyClick(dialog->DigitsEdit(), Qt::Key_Tab);
    // Exactly one message: returning focus to the edit must not raise a second. The assertion
    // stops the test before last() could run on an empty list.
    ASSERT_EQ(app.ui.messages.size(), 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("The value must be between 3 and 15."));
    EXPECT_EQ(app.ui.styles.last() & qx::platform::MB_ICONERROR, qx::platform::MB_ICONERROR);
    EXPECT_EQ(dialog->DigitsEdit()->Text(), QStringLiteral("3"));
    EXPECT_TRUE(dialog->DigitsEdit()->hasFocus());

    // With three digits 1000 and 0001 are too long; each becomes 1.
    for (const QString& start : {QStringLiteral("1000"), QStringLiteral("0001")}) {
        typeInto(dialog->StartEdit(), start);
        QTest::keyClick(dialog->StartEdit(), Qt::Key_Tab);
        EXPECT_EQ(lastMessage(), QStringLiteral("The value must be between 1 and 999."))
            << start.toStdString();
        EXPECT_EQ(dialog->StartEdit()->Text(), QStringLiteral("1"));
        EXPECT_EQ(dialog->startNumber, 1);
    }
    const int shown = int(app.ui.messages.size());

    // OK with 2 digits: the message, and the dialog stays open with 2 in the box.
    typeInto(dialog->DigitsEdit(), QStringLiteral("2"));
    // Return triggers OK while the edit still has focus. Unlike Tab, a refusal here keeps the
    // typed 2, and only one message is added.
    QTest::keyClick(dialog->DigitsEdit(), Qt::Key_Return);
    EXPECT_EQ(int(app.ui.messages.size()), shown + 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("The value must be between 3 and 15."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->DigitsEdit()->Text(), QStringLiteral("2"));
    QString out;
    EXPECT_FALSE(dialog->GetMacroText(out));

    // Cancel leaves nothing accepted.
    dialog->reject();
    EXPECT_FALSE(dialog->GetMacroText(out));
}

}  // namespace
