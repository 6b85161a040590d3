#include "platform/files/file_writer.h"
#include "platform/files/native_names.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qx::platform;

namespace {

QString fromUnits(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

QByteArrayList namesIn(const QString& folder)
{
    QByteArrayList names;
    DIR* d = ::opendir(nativePath(folder).constData());
    while (dirent* e = d ? ::readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names << QByteArray(e->d_name);
    if (d)
        ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Every byte name comes back as the same bytes; UTF-8 reads as its characters and every other
// byte as its own escape, so that no two names share a string.
TEST(NativeNames, BytesAndStringsMapBothWaysWithoutLoss)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"ASCII", "/tmp/a b.pdf", QStringLiteral("/tmp/a b.pdf")},
        {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac.pdf",
            QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac.pdf")},
        {"outside the BMP", "\xf0\x9f\x93\x84", QString::fromUtf8("\xf0\x9f\x93\x84")},
        {"Latin-1", "caf\xe9.pdf", QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".pdf")},
        {"mixed", "\xc3\xa9\xe9", fromUnits({0xE9, 0xDCE9})},
        {"cut sequence", "a\xe2\x82", fromUnits({u'a', 0xDCE2, 0xDC82})},
        {"overlong", "\xc0\xaf", fromUnits({0xDCC0, 0xDCAF})},
        {"UTF-8 form of an escape", "\xed\xb3\xa9", fromUnits({0xDCED, 0xDCB3, 0xDCA9})},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", fromUnits({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        {"lone continuation", "\x80", fromUnits({0xDC80})},
        {"empty", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pathFromNative(c.bytes), c.text);
        EXPECT_EQ(nativePath(c.text), c.bytes);
        EXPECT_EQ(hasEscapedBytes(c.text), c.text != QString::fromUtf8(c.bytes));
    }
    // The Latin-1 name and the UTF-8 bytes of its escape's code point are two names.
    EXPECT_NE(pathFromNative("caf\xe9"), pathFromNative("caf\xed\xb3\xa9"));
    // A lone surrogate that no name decodes to is written as U+FFFD, as Qt writes it.
    EXPECT_EQ(
        nativePath(fromUnits({0xD800, u'x', 0xDC10})), QByteArray("\xef\xbf\xbdx\xef\xbf\xbd"));
    // A file manager drops a Latin-1 name as "%E9".
    EXPECT_EQ(pathFromFileUrl(QUrl::fromEncoded("file:///tmp/caf%E9%20%C3%A9.pdf")),
        pathFromNative("/tmp/caf\xe9 \xc3\xa9.pdf"));
    EXPECT_EQ(pathFromFileUrl(QUrl(QStringLiteral("https://example.com/a.pdf"))), QString());
    EXPECT_EQ(displayPath(pathFromNative("caf\xe9.pdf")),
        QStringLiteral("caf") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".pdf"));
}

// A file whose name is not UTF-8 is found, read and replaced under that very name.
TEST(NativeNames, FileNamedInLatin1IsReadAndReplacedUnderItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray bytes = folder + "/caf\xe9.pdf";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);

    const QString path = pathFromNative(bytes);
    EXPECT_TRUE(isRegularFilePath(path));
    EXPECT_FALSE(isRegularFilePath(dir.path()));
    QFile in;
    ASSERT_TRUE(openForReading(in, path));
    EXPECT_EQ(in.readAll(), QByteArray("old"));
    in.close();

    ASSERT_TRUE(writeFileWhole(path, [](int out, QString*) { return writeAllTo(out, "new", 3); }));
    EXPECT_EQ(namesIn(dir.path()), QByteArrayList {QByteArray("caf\xe9.pdf")});
    struct stat st {};
    ASSERT_EQ(::stat(bytes.constData(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_TRUE(openForReading(in, path));
    EXPECT_EQ(in.readAll(), QByteArray("new"));
    const QString aside = pathFromNative(folder + "/~$caf\xe9.pdf");
    EXPECT_EQ(freeNameBeside(aside), aside);
}
