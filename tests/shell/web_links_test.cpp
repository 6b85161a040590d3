/*
 * Checks which addresses OpenURLInBrowser passes to the opener and which it refuses. The fixture
 * replaces the opener with one that records each URL and gives a chosen answer, and it catches
 * message boxes in a scripted prompter, so no browser starts. An address is checked first, then
 * opened; a refusal or a failed opening answers 0 and raises one message.
 */
#include "shell/web_links.h"

#include "platform/prompts.h"

#include <gtest/gtest.h>

namespace {

using qx::platform::PromptKind;

class OpenUrlTest : public ::testing::Test {
protected:
    // The callback uses opened_ and openerAnswer_ through this. Both are declared before opener_,
    // so they exist before it is installed and outlive it.
    OpenUrlTest()
        : opener_([this](const QUrl& url) {
            opened_.append(url);
            return openerAnswer_;
        })
        , prompts_(&prompter_)
    {}

    QList<QUrl> opened_;
    bool openerAnswer_ = true;
    qx::shell::ScopedUrlOpener opener_;
    qx::platform::ScriptedPrompter prompter_;
    qx::platform::ScopedPrompter prompts_;
};

TEST_F(OpenUrlTest, SoftHyphenBecomesHyphenMinus)
{
    // The soft hyphen U+00AD is replaced in the host as well as in the path. An answer above 32
    // means success.
    EXPECT_GT(OpenURLInBrowser(nullptr,
                  QString::fromUtf16(u"https://exam\u00adple.com/user\u00adguide"), 1, false),
        32);
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0].toString(), "https://exam-ple.com/user-guide");
    EXPECT_EQ(prompter_.count(), 0);
}

TEST_F(OpenUrlTest, WebAndMailAddressesAreHandedOn)
{
    // The scheme may be in capitals and blanks around the address are tolerated.
    const char* addresses[] = {"http://example.com", "HTTPS://Example.com/a?b=c#d",
        "mailto:support@example.com?subject=Hi", "  https://example.com/x  ",
        "ftp://example.com/f"};
    for (const char* a : addresses) {
        SCOPED_TRACE(a);
        opened_.clear();
        EXPECT_EQ(OpenURLInBrowser(nullptr, a, 1, false), qx::shell::kOpenUrlDone);
        EXPECT_EQ(opened_.size(), 1);
    }
    EXPECT_EQ(prompter_.count(), 0);
}

TEST_F(OpenUrlTest, OtherAddressesAreRefusedWithAMessage)
{
    const char* addresses[] = {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)",
        "ftp:///no-host", "smb://host/share", "www.example.com", "http://", "mailto:", "",
        "calc.exe", "data:text/html,<b>x</b>"};
    for (const char* a : addresses) {
        SCOPED_TRACE(a);
        prompter_.clear();
        EXPECT_EQ(OpenURLInBrowser(nullptr, a, 1, false), 0);
        ASSERT_EQ(prompter_.count(PromptKind::MessageBox), 1);
        EXPECT_EQ(prompter_.last().text, qx::shell::refusedAddressMessage(a));
    }
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(OpenUrlTest, SkippingTheShellStillChecksTheAddress)
{
    // The last argument true picks the other way of opening, but the file address is still
    // refused. Over both calls that makes one opening and one message.
    EXPECT_EQ(OpenURLInBrowser(nullptr, "https://example.com/a", 1, true), qx::shell::kOpenUrlDone);
    EXPECT_EQ(OpenURLInBrowser(nullptr, "file:///tmp/x.sh", 1, true), 0);
    EXPECT_EQ(opened_.size(), 1);
    EXPECT_EQ(prompter_.count(), 1);
}

TEST_F(OpenUrlTest, OpenerFailureAnswersZero)
{
    openerAnswer_ = false;
    EXPECT_EQ(OpenURLInBrowser(nullptr, "https://example.com", 1, false), 0);
    // The opener was asked once; a failure is not tried again.
    EXPECT_EQ(opened_.size(), 1);
    // Said, not silent.
    ASSERT_EQ(prompter_.count(PromptKind::MessageBox), 1);
    EXPECT_EQ(prompter_.last().text, qx::shell::noBrowserMessage("https://example.com"));
}

}  // namespace
