// Addresses written in a page's text, clicked in the running program.
#include "program_fixture.h"

#include "host/preferences.h"
#include "platform/prompts.h"
#include "platform/web_address.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using qx::test::ProgramFixture;

TEST(ProgramWebLinks, ClickedAddressesFollowTheWebAccessAndMailRules)
{
    ProgramFixture program;
    // The same length as the fixture's text: the file's offsets stay right.
    QByteArray bytes = ProgramFixture::PdfBytes(1);
    bytes.replace("(alpha beta gamma delta)", "(www.example.org a@b.de)");
    const QString path = program.Folder() + QStringLiteral("/links.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QList<QUrl> opened;
    qx::platform::ScopedUrlOpener opener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    ASSERT_TRUE(program.Start());
    thePreferences().extractUrl = 1;
    thePreferences().webAccessMode = 3;
    thePreferences().webAccessSites.clear();
    thePreferences().documentActionRestriction = 1;
    ASSERT_TRUE(program.Open(path));

    // The web address: opened in the browser, its site remembered as allowed.
    program.Click(program.ClientPoint(0, 60, 307));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("http://www.example.org"));
    EXPECT_EQ(thePreferences().webAccessSites, QStringLiteral("example.org|Always Allow,"));

    // The mail address: the security warning, nothing opened.
    const int before = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    program.Click(program.ClientPoint(0, 215, 307));
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), before + 1);
    EXPECT_EQ(program.Prompter().last().caption, QStringLiteral("Security Warning"));
    EXPECT_TRUE(program.Prompter().last().text.contains(QStringLiteral("a@b.de")));
}

}  // namespace
