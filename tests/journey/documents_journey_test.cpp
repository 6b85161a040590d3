// Getting documents in front of a person: the Open dialog, a drop from the file manager, the
// recent documents, the password prompt, the message for a damaged file and the document
// properties.
#include "journey.h"

#include "document/content_provider.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

class DocumentsJourney : public ::testing::Test {
protected:
    QString Write(const char* name, int pages)
    {
        return person.WriteFile(QString::fromLatin1(name), ProgramFixture::PdfBytes(pages));
    }
    bool ShowsDocument(const QString& name, const QString& box)
    {
        return person.MainWindow()->windowTitle().contains(name) && person.PageBox() == box;
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(DocumentsJourney, TheOpenDialogAndADropOpenFiles)
{
    const QString two = Write("two.pdf", 2), five = Write("five.pdf", 5);
    ASSERT_TRUE(person.Start());
    EXPECT_EQ(person.PageBox(), QStringLiteral("0 / 0"));
    // The file dialog belongs to the desktop; it answers with the file a person picks.
    program.Prompter().answerOpenFile({two});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    person.Settle();
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::OpenFile), 1);
    EXPECT_TRUE(ShowsDocument(QStringLiteral("two.pdf"), QStringLiteral("1 / 2")));

    ASSERT_TRUE(person.DropFiles({five}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 5; }));
    person.Settle();
    EXPECT_TRUE(ShowsDocument(QStringLiteral("five.pdf"), QStringLiteral("1 / 5")));
}

TEST_F(DocumentsJourney, RecentDocumentsReopenAClosedFile)
{
    const QString path = Write("again.pdf", 4);
    ASSERT_TRUE(person.Start({path}));
    person.Key(Qt::Key_W, Qt::ControlModifier);
    person.Settle();
    ASSERT_EQ(person.PageBox(), QStringLiteral("0 / 0"));
    const QStringList recent =
        person.MenuEntries({QStringLiteral("File"), QStringLiteral("Recent Documents")});
    ASSERT_EQ(recent.size(), 1);
    EXPECT_TRUE(recent.first().endsWith(QStringLiteral("again.pdf")))
        << recent.first().toStdString();
    ASSERT_TRUE(person.ChooseMenu(
        {QStringLiteral("File"), QStringLiteral("Recent Documents"), recent.first()}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 4; }));
    person.Settle();
    EXPECT_TRUE(ShowsDocument(QStringLiteral("again.pdf"), QStringLiteral("1 / 4")));
}

// A recent document that is now a pipe, a folder and a device chosen in the Open dialog: each is
// refused at once with what it is, the window goes on answering, and a real file opens after
// them.
TEST_F(DocumentsJourney, APipeAFolderOrADeviceIsRefusedAtOnceAndTheWindowGoesOn)
{
    const QString path = Write("piped.pdf", 2);
    ASSERT_TRUE(person.Start({path}));
    person.Key(Qt::Key_W, Qt::ControlModifier);
    person.Settle();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QString folder = program.Folder() + QStringLiteral("/folder.pdf");
    ASSERT_TRUE(QDir().mkpath(folder));

    const QStringList recent =
        person.MenuEntries({QStringLiteral("File"), QStringLiteral("Recent Documents")});
    ASSERT_EQ(recent.size(), 1);
    program.Prompter().clear();
    ASSERT_TRUE(person.ChooseMenu(
        {QStringLiteral("File"), QStringLiteral("Recent Documents"), recent.first()}));
    person.Settle();
    program.Prompter().answerOpenFile({folder, QStringLiteral("/dev/zero")});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    person.Settle();
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString& text = boxes.at(i).text;
        // A folder is called one; a pipe and a device are no regular file.
        EXPECT_TRUE(text.contains(
            i == 1 ? QStringLiteral("Is a directory") : QStringLiteral("it is not a regular file")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(i == 0 ? path
                : i == 1                 ? folder
                                         : QStringLiteral("/dev/zero")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("File not found"))) << text.toStdString();
    }
    EXPECT_EQ(person.PageBox(), QStringLiteral("0 / 0"));
    // The window still opens a file.
    ASSERT_TRUE(person.DropFiles({Write("after.pdf", 3)}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 3; }));
}

TEST_F(DocumentsJourney, ThePasswordPromptOpensAnEncryptedFile)
{
    const QString plain = Write("plain.pdf", 3);
    const QString locked = program.Folder() + QStringLiteral("/locked.pdf");
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
                      QStringLiteral("256"), QStringLiteral("--"), plain, locked}),
        0);
    // The program's own prompt, not the fixture's automatic Cancel.
    qx::document::SetPasswordDialog({});
    ASSERT_TRUE(person.Start());
    int prompts = 0;
    std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
        ++prompts;
        person.Type(prompts == 1 ? QStringLiteral("wrong") : QStringLiteral("secret"));
        person.ClickOn(person.FindIn(dialog, QStringLiteral("OK")));
        if (prompts == 1)
            person.WhenWindowShown(answer);  // the wrong password asks again
    };
    person.WhenWindowShown(answer);
    ASSERT_TRUE(person.DropFiles({locked}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 3; }));
    person.Settle();
    EXPECT_GE(prompts, 2);
    EXPECT_TRUE(ShowsDocument(QStringLiteral("locked.pdf"), QStringLiteral("1 / 3")));
}

TEST_F(DocumentsJourney, ADamagedFileSaysSoAndOpensNothing)
{
    const QString bad =
        person.WriteFile(QStringLiteral("bad.pdf"), "%PDF-1.4\nthis is not a PDF at all\n");
    ASSERT_TRUE(person.Start());
    ASSERT_TRUE(person.DropFiles({bad}));
    person.Settle();
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_FALSE(boxes.last().text.isEmpty());
    EXPECT_EQ(person.PageBox(), QStringLiteral("0 / 0"));
}

TEST_F(DocumentsJourney, PropertiesShowTheFile)
{
    ASSERT_TRUE(person.Start({Write("props.pdf", 6)}));
    QStringList shown;
    person.WhenWindowShown([&](QWidget* dialog) {
        shown = person.VisibleTexts(dialog);
        person.Key(Qt::Key_Escape);
    });
    person.Key(Qt::Key_D, Qt::ControlModifier);
    person.Settle();
    ASSERT_FALSE(shown.isEmpty()) << "no properties window";
    const QString all = shown.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("props.pdf"))) << all.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("6"))) << all.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The frame's shortcuts stay out of a modal dialog: Ctrl+W and Ctrl+Tab pressed in it leave the
// document open (closing it would take the dialog's window away under it).
TEST_F(DocumentsJourney, ShortcutsPressedInAModalDialogLeaveTheDocumentOpen)
{
    ASSERT_TRUE(person.Start({Write("dialog.pdf", 2)}));
    bool stillOpen = false;
    person.WhenWindowShown([&](QWidget* dialog) {
        person.Key(Qt::Key_W, Qt::ControlModifier);
        person.Key(Qt::Key_Tab, Qt::ControlModifier);
        person.Settle();
        stillOpen = dialog->isVisible() && person.TabTitles().size() == 1;
        person.Key(Qt::Key_Escape);
    });
    person.Key(Qt::Key_D, Qt::ControlModifier);
    person.Settle();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(person.TabTitles().size(), 1);
    // Back in the window, Ctrl+W closes the document.
    person.Key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(person.WaitUntil([&] { return person.TabTitles().isEmpty(); }));
}

}  // namespace
