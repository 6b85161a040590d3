// Password protection as a person sets it: File > Properties, the Security tab, the method chosen
// in its list, the "Password Protection" window filled in; the saved file asks for the password.
// Choosing "No Protection" again and saving writes a file without encryption.
#include "journey.h"

#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>

namespace {

using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

class SecurityJourney : public ::testing::Test {
protected:
    // The field to the right of a label, as a person finds it.
    QWidget* FieldBeside(QWidget* window, const QString& label)
    {
        const OnScreen found = person.FindIn(window, label);
        if (!found)
            return nullptr;
        const QPoint right = found.widget->mapTo(
            window, QPoint(found.widget->width() + 40, found.widget->height() / 2));
        return qobject_cast<QLineEdit*>(window->childAt(right));
    }
    bool TypeInto(QWidget* window, const QString& label, const QString& text)
    {
        QWidget* field = FieldBeside(window, label);
        if (!field || !person.ClickAt(field, field->rect().center()))
            return false;
        person.Type(text);
        return true;
    }
    // File > Properties, the Security tab, the security method list moved by `step` rows; then
    // `inside` for the window that opens, if any, and OK of the properties.
    void ChooseMethod(int step, std::function<void(QWidget*)> inside)
    {
        person.WhenWindowShown([&](QWidget* properties) {
            ASSERT_NE(properties, nullptr);
            ASSERT_TRUE(person.ClickOn(person.FindIn(properties, QStringLiteral("Security"))));
            person.Settle();
            QComboBox* list = nullptr;
            for (QComboBox* c : properties->findChildren<QComboBox*>())
                if (c->isVisible() && c->findText(QStringLiteral("No Protection")) >= 0)
                    list = c;
            ASSERT_NE(list, nullptr);
            if (inside)
                person.WhenWindowShown(inside);
            ASSERT_TRUE(person.ClickAt(list, list->rect().center()));
            person.Settle();
            person.Key(step > 0 ? Qt::Key_Down : Qt::Key_Up);
            person.Key(Qt::Key_Return);
            person.Settle();
            EXPECT_TRUE(person.ClickOn(person.FindIn(properties, QStringLiteral("OK"))));
        });
        ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Properties")}));
        person.Settle();
    }
    int Qpdf(const QStringList& arguments)
    {
        return QProcess::execute(QStringLiteral("qpdf"), arguments);
    }
    ProgramFixture program;
    Journey person {program};
};

TEST_F(SecurityJourney, AnOpenPasswordIsAskedForAfterSavingAndCanBeRemoved)
{
    const QString path =
        person.WriteFile(QStringLiteral("secure.pdf"), ProgramFixture::PdfBytes(2));
    ASSERT_TRUE(person.Start({path}));
    bool okEnabled = false;
    bool hinted = false;
    ChooseMethod(1, [&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Password Protection"));
        ASSERT_TRUE(person.ClickOn(
            person.FindIn(dialog, QStringLiteral("Require a password to open the document"))));
        ASSERT_TRUE(
            TypeInto(dialog, QStringLiteral("Document open password:"), QStringLiteral("secret1")));
        ASSERT_TRUE(
            TypeInto(dialog, QStringLiteral("Password Confirm:"), QStringLiteral("secret1")));
        const OnScreen ok = person.FindIn(dialog, QStringLiteral("OK"));
        okEnabled = ok.enabled;
        person.WhenWindowShown([&](QWidget* hint) {
            hinted = hint != nullptr;
            if (hint)
                EXPECT_TRUE(person.ClickOn(person.FindIn(hint, QStringLiteral("OK"))));
        });
        EXPECT_TRUE(person.ClickOn(ok));
    });
    EXPECT_TRUE(okEnabled) << "typing both passwords enables OK";
    EXPECT_TRUE(hinted) << "the save hint was shown";

    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(Qpdf({QStringLiteral("--check"), QStringLiteral("--password=secret1"), path}), 0);
    EXPECT_EQ(Qpdf({QStringLiteral("--requires-password"), path}), 0) << "needs the password";
    EXPECT_EQ(Qpdf({QStringLiteral("--check"), QStringLiteral("--password=wrong"), path}), 2);

    // "No Protection" in the list removes it; the message box is answered OK.
    ChooseMethod(-1, {});
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(Qpdf({QStringLiteral("--check"), path}), 0);
    EXPECT_EQ(Qpdf({QStringLiteral("--is-encrypted"), path}), 2) << "no longer encrypted";
}

// A Cyrillic open password under a method that cannot store it: the window says why and offers
// AES 256-bit; taken, the saved file asks for that very password, which qpdf accepts too.
TEST_F(SecurityJourney, AnOpenPasswordInAnotherScriptIsKeptWhole)
{
    const QString path =
        person.WriteFile(QStringLiteral("cyrillic.pdf"), ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(person.Start({path}));
    const QString password = QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c");
    bool offered = false;
    ChooseMethod(1, [&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("RC4(128bit)"))));
        ASSERT_TRUE(person.ClickOn(
            person.FindIn(dialog, QStringLiteral("Require a password to open the document"))));
        ASSERT_TRUE(TypeInto(dialog, QStringLiteral("Document open password:"), password));
        ASSERT_TRUE(TypeInto(dialog, QStringLiteral("Password Confirm:"), password));
        program.Prompter().answerMessageBox(qx::platform::IDYES);
        person.WhenWindowShown([&](QWidget* hint) {
            if (hint)
                EXPECT_TRUE(person.ClickOn(person.FindIn(hint, QStringLiteral("OK"))));
        });
        EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("OK"))));
        offered = program.Prompter().count(qx::platform::PromptKind::MessageBox) > 0 &&
            program.Prompter().last().text.contains(QStringLiteral("AES 256-bit"));
    });
    EXPECT_TRUE(offered) << "the reason was told and AES 256-bit offered";
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(Qpdf({QStringLiteral("--requires-password"), path}), 0) << "needs the password";
    EXPECT_EQ(Qpdf({QStringLiteral("--check"), QStringLiteral("--password=") + password, path}), 0);
    EXPECT_EQ(Qpdf({QStringLiteral("--check"), QStringLiteral("--password="), path}), 2);
}

}  // namespace
