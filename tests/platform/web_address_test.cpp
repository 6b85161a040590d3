// Which addresses reach the desktop, and how addresses appear in messages.
#include "platform/web_address.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qx::platform;

TEST(WebAddressTest, OpenableAddresses)
{
    const std::pair<const char*, bool> cases[] = {{"http://x.org", true},
        {" HTTPS://X.org/a?b#c ", true}, {"ftp://files.x.org/in", true}, {"mailto:a@x.org", true},
        {"ftp:///nohost", false}, {"http://", false}, {"mailto:", false},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"www.x.org", false},
        {"/usr/bin/xterm", false}, {"smb://host/share", false}, {"", false}};
    for (const auto& [address, openable] : cases)
        EXPECT_EQ(openableUrl(QString::fromUtf8(address)).isValid(), openable) << address;
}

TEST(WebAddressTest, WhatCountsAsAnAddress)
{
    const std::pair<const char*, bool> cases[] = {{"http://x", true}, {"mailto:a@b", true},
        {"file:///x", true}, {"x-y.z+1:rest", true}, {"C:\\dir\\x.pdf", false},
        {"/abs/path", false}, {"www.x.org", false}, {"docs/a.pdf", false}, {"1x:y", false},
        {":x", false}};
    for (const auto& [text, url] : cases)
        EXPECT_EQ(isUrl(QString::fromUtf8(text)), url) << text;
}

TEST(WebAddressTest, FileAddressesNameOnlyExistingPdfFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName()).toString();
    };
    const QString pdf = write("a.pdf", "%PDF-1.7\n");
    EXPECT_EQ(localPdfOfUrl(pdf), dir.filePath(QStringLiteral("a.pdf")));
    EXPECT_TRUE(localPdfOfUrl(write("b.pdf", "#!/bin/sh\n")).isEmpty());
    EXPECT_TRUE(localPdfOfUrl(QUrl::fromLocalFile(dir.path()).toString()).isEmpty());
    EXPECT_TRUE(localPdfOfUrl(pdf + QStringLiteral(".missing")).isEmpty());
    EXPECT_TRUE(localPdfOfUrl(QStringLiteral("http://x.org/a.pdf")).isEmpty());
}

TEST(WebAddressTest, PasswordsNeverShow)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ftp://ann:secret@files.x.org/in", "ftp://ann@files.x.org/in"},
        {"http://ann:p@ss@x.org/a?b=c:d@e", "http://ann@x.org/a?b=c:d@e"},
        {"ftp://ann@files.x.org", "ftp://ann@files.x.org"},
        {"http://x.org:8080/a", "http://x.org:8080/a"}, {"x.org", "x.org"}};
    for (const auto& [address, shown] : cases)
        EXPECT_EQ(addressForDisplay(QString::fromUtf8(address)), QString::fromUtf8(shown))
            << address;
    EXPECT_FALSE(refusedAddressMessage(QStringLiteral("smb://u:secret@h/"))
                     .contains(QStringLiteral("secret")));
}
