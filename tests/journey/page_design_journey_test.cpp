// The page-design buttons as a person meets them: the Edit head of the tool pane shows Header and
// Footer, Background, Watermark and Bates Numbering; each opens its menu of Add, Update and
// Remove (Bates numbering: Add and Remove). Header&Footer > Add... opens its settings dialog;
// the other settings dialogs and the Bates file list come with their element kinds, so choosing
// another entry (or cancelling the dialog) leaves the document as it was. A file that
// forbids changes greys the three element buttons; Bates numbering stays available.
#include "journey.h"

#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>

#include <functional>

namespace {

using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

const QString kEditRowHead = QStringLiteral("Edit\nClick to show the Editting buttons");
const QStringList kButtons = {QStringLiteral("Header&Footer"), QStringLiteral("Background"),
    QStringLiteral("Watermark"), QStringLiteral("Bates Numbering")};

class PageDesignJourney : public ::testing::Test {
protected:
    void ShowEditRow()
    {
        if (!person.IsShown(QStringLiteral("Watermark"))) {
            ASSERT_TRUE(person.Click(kEditRowHead));
        }
        ASSERT_TRUE(
            person.WaitUntil([this] { return person.IsShown(QStringLiteral("Watermark")); }));
    }
    // Clicks the button and reads its menu; chooses `choose` or closes the menu with Escape.
    // `dialog` acts in the window the entry opens.
    QStringList MenuOf(const QString& button, const QString& choose = {},
        const std::function<void(QWidget*)>& dialog = {})
    {
        QStringList entries;
        bool shown = false;
        person.WhenMenuShown([&](QMenu* menu) {
            shown = true;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    entries << Journey::Plain(a->text());
            if (dialog)
                person.WhenDialogShown(dialog);
            if (choose.isEmpty())
                person.Key(Qt::Key_Escape);
            else
                EXPECT_TRUE(person.ClickOn(person.FindIn(menu, choose)));
        });
        EXPECT_TRUE(person.Click(button)) << button.toStdString();
        person.Settle();
        EXPECT_TRUE(shown) << button.toStdString();
        return entries;
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(PageDesignJourney, TheEditHeadOffersAddUpdateAndRemoveForEachKind)
{
    const QString path =
        person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(2));
    ASSERT_TRUE(person.Start({path}));
    ShowEditRow();
    for (const QString& name : kButtons) {
        const OnScreen button = person.FindShown(name);
        ASSERT_TRUE(button) << name.toStdString();
        EXPECT_TRUE(button.enabled) << name.toStdString();
    }
    const QStringList three = {
        QStringLiteral("Add..."), QStringLiteral("Update..."), QStringLiteral("Remove...")};
    EXPECT_EQ(MenuOf(QStringLiteral("Header&Footer")), three);
    EXPECT_EQ(MenuOf(QStringLiteral("Background")), three);
    EXPECT_EQ(MenuOf(QStringLiteral("Watermark")), three);
    EXPECT_EQ(MenuOf(QStringLiteral("Bates Numbering")),
        (QStringList {QStringLiteral("Add..."), QStringLiteral("Remove...")}));

    // Each entry can be chosen; none of them changes the document yet, nor asks anything
    // (Header&Footer > Remove..., Background and Watermark have their own journeys).
    const int before = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    // (Bates Numbering opens its file list or removes numbers: its own journey.)
    for (const QString& name : kButtons.mid(0, 3))
        for (const QString& entry : {QStringLiteral("Add..."), QStringLiteral("Remove...")})
            if ((name != kButtons.first() || entry != QLatin1String("Remove...")) &&
                name != QLatin1String("Background") && name != QLatin1String("Watermark")) {
                // Header&Footer > Add... opens its settings dialog, which Cancel closes.
                bool dialog = false;
                std::function<void(QWidget*)> cancel;
                if (name == kButtons.first())
                    cancel = [&](QWidget* window) {
                        dialog = true;
                        EXPECT_TRUE(
                            person.ClickOn(person.FindIn(window, QStringLiteral("Cancel"))));
                    };
                MenuOf(name, entry, cancel);
                if (name == kButtons.first()) {
                    EXPECT_TRUE(dialog);
                }
            }
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), before);
    EXPECT_EQ(person.TabTitles(), QStringList {QStringLiteral("letter.pdf")});
}

TEST_F(PageDesignJourney, AFileThatForbidsChangesGreysTheElementButtons)
{
    const QString plain =
        person.WriteFile(QStringLiteral("plain.pdf"), ProgramFixture::PdfBytes(1));
    const QString locked = program.Folder() + QStringLiteral("/locked.pdf");
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
                QStringLiteral("--modify=none"), QStringLiteral("--"), plain, locked}),
        0);
    ASSERT_TRUE(person.Start({locked}));
    ShowEditRow();
    person.Idle();
    for (const QString& name : {QStringLiteral("Header&Footer"), QStringLiteral("Background"),
             QStringLiteral("Watermark")}) {
        const OnScreen button = person.FindShown(name);
        ASSERT_TRUE(button) << name.toStdString();
        EXPECT_FALSE(button.enabled) << name.toStdString();
    }
    EXPECT_TRUE(person.FindShown(QStringLiteral("Bates Numbering")).enabled);
    EXPECT_EQ(MenuOf(QStringLiteral("Bates Numbering")),
        (QStringList {QStringLiteral("Add..."), QStringLiteral("Remove...")}));
}

}  // namespace
