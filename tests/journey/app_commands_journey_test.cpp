// The application's own commands as a person uses them: Help > Home Page opens the maker's home
// page through the desktop's browser handler (a recorder here), and says so when there is none;
// File > Print Setup... sets up
// the default printer's paper and orientation, which the next Print dialog's Properties show;
// View > Edit Tools > OCR without the add-on and without its server says that it is not installed.
#include "journey.h"

#include "cups_server.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "platform/web_address.h"
#include "shell/ocr_addon.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QTcpServer>
#include <QUrl>

namespace {

using qx::test::CupsServer;
using qx::test::Journey;
using qx::test::ProgramFixture;

// The scoped opener takes the place of the desktop's handler, so no browser starts. Returning true
// reports that the address was opened, which is why no message box is expected at the end.
TEST(AppCommandsJourney, HomePageOpensTheMakersHomePageInTheBrowser)
{
    ProgramFixture program;
    Journey person(program);
    // Declared before the opener, whose lambda writes to it by reference; destruction runs in
    // reverse order, so the list outlives the opener.
    QList<QUrl> opened;
    const qx::platform::ScopedUrlOpener opener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    ASSERT_TRUE(person.Start());
    EXPECT_TRUE(person.MenuEntries({QStringLiteral("Help")}).contains(QStringLiteral("Home Page")));
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("Help"), QStringLiteral("Home Page")}));
    person.Settle();
    // Has to be an ASSERT: first() on an empty QList is not allowed. A size of 1 also rules out
    // that one menu choice opens the page twice.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://www.quorixpdf.com/")));
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);
}

TEST(AppCommandsJourney, HomePageWithoutABrowserSaysSo)
{
    ProgramFixture program;
    Journey person(program);
    // Returning false stands for a desktop on which nothing can open the address.
    const qx::platform::ScopedUrlOpener opener([](const QUrl&) { return false; });
    ASSERT_TRUE(person.Start());
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("Help"), QStringLiteral("Home Page")}));
    person.Settle();
    // The count is asserted first, because last() below needs at least one recorded prompt.
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("QuorixPDF could not open https://www.quorixpdf.com/. No web browser or "
                       "mail program is set up to open it on this computer."));
}

TEST(AppCommandsJourney, OcrWithoutItsServerSaysTheAddOnIsNotInstalled)
{
    ProgramFixture program;
    Journey person(program);
    // A port nobody listens on: the download is refused at once.
    quint16 port = 0;
    {
        // listen() without a port number lets the system pick a free one. The probe closes at the
        // end of this block, so the number stays known while nothing listens there any more.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    // Points the add-on's server setting at the closed port before the program starts, so the OCR
    // command does not go out to a real server.
    qx::platform::SettingsStore::instance().setString(qx::platform::HKEY_CURRENT_USER,
        QString::fromLatin1(qx::shell::kOcrAddonKey), QString::fromLatin1(qx::shell::kOcrServer),
        QStringLiteral("http://127.0.0.1:%1").arg(port));
    ASSERT_TRUE(person.Start({program.MakePdf(1)}));
    ASSERT_TRUE(person.ChooseMenu(
        {QStringLiteral("View"), QStringLiteral("Edit Tools"), QStringLiteral("OCR")}));
    // The message follows a network attempt, so it is waited for instead of being expected as soon
    // as the menu choice returns.
    ASSERT_TRUE(person.WaitUntil(
        [&] { return program.Prompter().count(qx::platform::PromptKind::MessageBox) == 1; }));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("The OCR add-on is not installed.\n\n"
                       "Can not connect to qel server, error code:-2."));
    person.Settle();
    // Nothing half-made stays behind.
    EXPECT_FALSE(QFileInfo::exists(qx::shell::OcrArchivePath()));
    // entryList() is also empty for a folder that does not exist, so this holds whether or not the
    // add-on folder was created.
    EXPECT_TRUE(QDir(qx::shell::OcrAddonFolder()).entryList(QDir::Files).isEmpty());
}

TEST(AppCommandsJourney, PrintSetupChoosesTheDefaultPrintersOrientationForTheNextPrint)
{
    CupsServer& server = CupsServer::shared();
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    // The CUPS server is shared between tests. Clearing its queues first means Office_Laser is the
    // only printer this test can meet.
    ASSERT_TRUE(server.removeAllQueues());
    ASSERT_TRUE(server.addQueue(QStringLiteral("Office_Laser"), QStringLiteral("QX"), true));
    ProgramFixture program;
    Journey person(program);
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("letter.pdf"), ProgramFixture::PdfBytes(1))}));

    bool setupShown = false;
    // The handler is set before the menu choice that opens the window. An ASSERT that fails inside
    // it leaves only the lambda, not the test, so setupShown is set first and the test body goes
    // on from its own wait.
    person.WhenWindowShown([&](QWidget* sheet) {
        setupShown = true;
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Office_Laser Properties"));
        auto* orientation = person.FindWidget<QComboBox>(QStringLiteral("Orientation:"));
        ASSERT_NE(orientation, nullptr);
        EXPECT_EQ(orientation->currentText(), QStringLiteral("Portrait"));
        // The click opens the list, Down moves from Portrait to the next entry and Return takes
        // it. The combo box is read again afterwards to prove that the keys reached it.
        ASSERT_TRUE(person.Click(QStringLiteral("Orientation:")));
        person.Key(Qt::Key_Down);
        person.Key(Qt::Key_Return);
        EXPECT_EQ(orientation->currentText(), QStringLiteral("Landscape"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Print Setup...")}));
    ASSERT_TRUE(person.WaitUntil([&] { return setupShown; }));
    person.Settle();

    // The Print dialog's Properties show the set-up orientation.
    QString shownThen;
    // Two handlers are nested: the outer one acts in the Print dialog, and just before Properties
    // is clicked it sets the inner one for the window that click opens.
    person.WhenDialogShown([&](QWidget* print) {
        EXPECT_EQ(print->windowTitle(), QStringLiteral("Print"));
        person.WhenWindowShown([&](QWidget*) {
            auto* orientation = person.FindWidget<QComboBox>(QStringLiteral("Orientation:"));
            // Without the combo box shownThen stays empty, and the wait at the end of the test
            // fails instead of a null pointer being read.
            if (orientation)
                shownThen = orientation->currentText();
            EXPECT_TRUE(person.Click(QStringLiteral("Cancel")));
        });
        EXPECT_TRUE(person.Click(QStringLiteral("Properties")));
        // Both windows are left by Cancel, so the orientation is read without a job being printed.
        EXPECT_TRUE(person.Click(QStringLiteral("Cancel")));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    // A non-empty text doubles as the sign that the Properties window was reached and read.
    ASSERT_TRUE(person.WaitUntil([&] { return !shownThen.isEmpty(); }));
    EXPECT_EQ(shownThen, QStringLiteral("Landscape"));
}

}  // namespace
