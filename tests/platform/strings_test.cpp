/*
 * Checks the conversions between QString and byte strings in UTF-8, UTF-16 of both byte orders,
 * Latin-1 and a selectable system code page. Most cases go out and back and compare, while fixed
 * byte sequences pin the exact encoding, so that two errors cancelling each other would still
 * show. The system code page is state shared by the whole process: the two tests that change it
 * end by setting CP_ACP again, so that later tests don't inherit their choice.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qx::platform;

namespace {
// U+1F600 (grinning face) and U+10348 (Gothic hwair): outside the BMP.
const QString kNonBmp = QString::fromUcs4(U"a\U0001F600b\U00010348");
// Mixes characters of one, two, three and four UTF-8 bytes; the euro sign and those after it don't
// fit Latin-1.
const QString kMixed = QString::fromUcs4(U"Gr\u00FC\u00DFe \u20AC \u4E2D\u6587 \U0001F600!");
}  // namespace

TEST(Strings, Utf8RoundTrip)
{
    EXPECT_EQ(fromUtf8(toUtf8(kMixed)), kMixed);
    EXPECT_EQ(fromUtf8(toUtf8(kNonBmp)), kNonBmp);
    EXPECT_EQ(toUtf8(QString::fromUcs4(U"\U0001F600")), std::string("\xF0\x9F\x98\x80"));
    EXPECT_EQ(toUtf8(QStringLiteral("\u00E9")), std::string("\xC3\xA9"));
    EXPECT_EQ(kNonBmp.size(), 6);  // two surrogate pairs
    // Embedded zero bytes are kept both ways.
    const std::string withNul("a\0b", 3);
    // The length 3 given to the constructor matters: without it the string would end at the zero
    // byte, leaving just "a".
    EXPECT_EQ(fromUtf8(withNul).size(), 3);
    EXPECT_EQ(toUtf8(fromUtf8(withNul)), withNul);
    EXPECT_TRUE(toUtf8(QString()).empty());
    EXPECT_TRUE(fromUtf8("").isEmpty());
}

TEST(Strings, InvalidUtf8)
{
    EXPECT_TRUE(isValidUtf8("plain ascii"));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));
    // C0 AF would spell U+002F, which fits one byte, in two.
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // encoded surrogate
    // These bytes work out to 0x110000, one past the last code point.
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));          // truncated
    EXPECT_FALSE(isValidUtf8("\xFF"));
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the b
    // would join \xFF.
    const QString decoded = fromUtf8("a\xFF"
                                     "b");
    EXPECT_EQ(decoded, QString::fromUcs4(U"a\uFFFDb"));
    // A lone surrogate encodes as U+FFFD.
    QString lone;
    lone.append(QChar(0xD800));
    lone.append(u'x');
    EXPECT_EQ(toUtf8(lone), std::string("\xEF\xBF\xBDx"));
    bool lossy = false;
    toMultiByte(lone, CP_UTF8, &lossy);
    EXPECT_TRUE(lossy);
    // The flag is still true from the call before, so this also checks that a lossless conversion
    // clears it.
    toMultiByte(kNonBmp, CP_UTF8, &lossy);
    EXPECT_FALSE(lossy);
}

TEST(Strings, Utf16Units)
{
    const std::u16string u = toUtf16(kNonBmp);
    ASSERT_EQ(u.size(), 6u);
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits 0x3D give D800 + 3D, its lower ten bits 0x200
    // give DC00 + 200.
    EXPECT_EQ(u[1], 0xD83D);
    EXPECT_EQ(u[2], 0xDE00);
    EXPECT_EQ(fromUtf16(u), kNonBmp);
    EXPECT_EQ(fromUtf16(toUtf16(kMixed)), kMixed);
    EXPECT_EQ(fromUtf16(std::u16string_view(u"x\0y", 3)).size(), 3);
}

TEST(Strings, Utf16LittleEndianBytes)
{
    const QByteArray le = toUtf16Le(QString::fromUcs4(U"A\U0001F600"));
    // The units 0041, D83D, DE00, each low byte first. The size 6 is needed because the data holds
    // zero bytes.
    EXPECT_EQ(le, QByteArray("\x41\x00\x3D\xD8\x00\xDE", 6));
    EXPECT_EQ(fromUtf16Le(le), QString::fromUcs4(U"A\U0001F600"));
    EXPECT_EQ(fromUtf16Le(toUtf16Le(kMixed)), kMixed);
    // With a terminating zero unit.
    EXPECT_EQ(toUtf16Le(QStringLiteral("A"), true), QByteArray("\x41\x00\x00\x00", 4));
    // An odd last byte is ignored; a BOM is kept unless skipped.
    EXPECT_EQ(fromUtf16Le(QByteArray("\x41\x00\x42", 3)), QStringLiteral("A"));
    const QByteArray bom("\xFF\xFE\x41\x00", 4);
    // Four bytes make two units: U+FEFF and the A.
    EXPECT_EQ(fromUtf16Le(bom).size(), 2);
    EXPECT_EQ(fromUtf16Le(bom, true), QStringLiteral("A"));
    EXPECT_EQ(fromUtf16Le(std::string_view("\x41\x00", 2)), QStringLiteral("A"));
}

TEST(Strings, Utf16BigEndianBytes)
{
    const QByteArray be = toUtf16Be(QString::fromUcs4(U"A\U0001F600"));
    EXPECT_EQ(be, QByteArray("\x00\x41\xD8\x3D\xDE\x00", 6));
    EXPECT_EQ(fromUtf16Be(std::string_view(be.constData(), be.size())),
        QString::fromUcs4(U"A\U0001F600"));
}

TEST(Strings, Latin1RoundTripOfEveryByte)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const QString wide = fromLatin1(all);
    ASSERT_EQ(wide.size(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(wide.at(i).unicode(), i);
    // Starts as true so that the check below proves the call cleared it.
    bool lossy = true;
    EXPECT_EQ(toLatin1(wide, '?', &lossy), all);
    EXPECT_FALSE(lossy);
    EXPECT_TRUE(isLatin1(wide));
}

TEST(Strings, Latin1LossyCases)
{
    bool lossy = false;
    EXPECT_EQ(toLatin1(QString::fromUcs4(U"5 \u20AC"), '?', &lossy), "5 ?");
    EXPECT_TRUE(lossy);
    // One replacement per code point: a surrogate pair gives one '?'.
    EXPECT_EQ(toLatin1(kNonBmp), "a?b?");
    EXPECT_EQ(toLatin1(QString::fromUcs4(U"\u4E2D\u00E9"), '_'), "_\xE9");
    EXPECT_FALSE(isLatin1(kMixed));
    EXPECT_EQ(fromLatin1("\xE9t\xE9"), QString::fromUcs4(U"\u00E9t\u00E9"));
}

TEST(Strings, SystemCodePageInjectable)
{
    setSystemCodePage(CP_LATIN1);
    EXPECT_EQ(systemCodePage(), CP_LATIN1);
    EXPECT_EQ(toWide("\xE9"), QStringLiteral("\u00E9"));
    EXPECT_EQ(toMultiByte(QStringLiteral("\u00E9")), "\xE9");
    bool lossy = false;
    // CP_ACP stands for the system page, Latin-1 at this point, which has no euro sign.
    EXPECT_EQ(toMultiByte(QString::fromUcs4(U"\u20AC"), CP_ACP, &lossy), "?");
    EXPECT_TRUE(lossy);

    setSystemCodePage(CP_UTF8);
    EXPECT_EQ(systemCodePage(), CP_UTF8);
    EXPECT_EQ(toWide("\xC3\xA9"), QStringLiteral("\u00E9"));
    EXPECT_EQ(toMultiByte(QStringLiteral("\u00E9")), "\xC3\xA9");
    // An explicit code page wins over the system one.
    EXPECT_EQ(toMultiByte(QStringLiteral("\u00E9"), CP_LATIN1), "\xE9");
    EXPECT_EQ(toWide("\xE9", CP_LATIN1), QStringLiteral("\u00E9"));
    setSystemCodePage(CP_ACP);
}

TEST(Strings, SystemCodePageFromLocale)
{
    // The separate flag tells a variable set to nothing from one not set, so that each is put back
    // as it was.
    const QByteArray savedAll = qgetenv("LC_ALL");
    const bool hadAll = qEnvironmentVariableIsSet("LC_ALL");
    ::setenv("LC_ALL", "de_DE.ISO-8859-1", 1);
    // Repeated after each change of LC_ALL, so that no page chosen earlier hides the new locale.
    setSystemCodePage(CP_ACP);
    EXPECT_EQ(systemCodePage(), CP_LATIN1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    setSystemCodePage(CP_ACP);
    EXPECT_EQ(systemCodePage(), CP_UTF8);
    ::setenv("LC_ALL", "C", 1);
    setSystemCodePage(CP_ACP);
    EXPECT_EQ(systemCodePage(), CP_UTF8);  // "UTF-8 here" for the C locale too
    if (hadAll)
        ::setenv("LC_ALL", savedAll.constData(), 1);
    else
        ::unsetenv("LC_ALL");
    // Comes after LC_ALL is restored, so that the page follows the real environment again. The
    // checks above are EXPECTs, which don't leave the test on failure, so the restoring is still
    // reached.
    setSystemCodePage(CP_ACP);
}

TEST(Strings, ByteArrayBridges)
{
    const std::string s("x\0y", 3);
    // The zero in the middle must not cut the copy short.
    EXPECT_EQ(toByteArray(s).size(), 3);
    EXPECT_EQ(toStdString(toByteArray(s)), s);
}
