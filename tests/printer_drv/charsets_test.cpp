// The driver's character sets: single-byte code pages, the CJK code pages through iconv, WinAnsi
// and the standard TrueType names.
#include "printer_drv/fxc_charsets.h"

#include "platform/strings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <string>
#include <vector>

namespace qx::fxc {
namespace {

TEST(Charsets, UnicodeToCharsetCodeTable)
{
    const struct {
        char16_t ch;
        int charset;
        bool ok;
        std::uint32_t code;
        int length;
    } cases[] = {
        {u'A', ANSI_CHARSET, true, 0x41, 1},
        {0x20AC, ANSI_CHARSET, true, 0x80, 1},                           // euro sign in 1252
        {0x00E9, EASTEUROPE_CHARSET, true, 233, 1},                      // 1250
        {0x0416, RUSSIAN_CHARSET, true, 0xC6, 1},                        // Cyrillic Zhe in 1251
        {0x03A9, GREEK_CHARSET, true, 0xD9, 1},                          // Omega in 1253
        {0x0E01, THAI_CHARSET, true, 0xA1, 1},                           // 874
        {0x4E00, ANSI_CHARSET, false, 0, 0}, {0x00E9, 77, false, 0, 0},  // no table
        {0x3042, SHIFTJIS_CHARSET, true, 0x4230, 2},  // big-endian 0x3042 in memory
        {0xAC00, HANGEUL_CHARSET, true, 0x00AC, 2}, {0x4E2D, GB2312_CHARSET, true, 0x2D4E, 2},
        {0x4E2D, CHINESEBIG5_CHARSET, true, 0x2D4E, 2},
        {0xAC00, SHIFTJIS_CHARSET, false, 0, 0},  // no Hangul in 932
    };
    for (const auto& c : cases) {
        std::uint32_t code = 0;
        int length = 0;
        EXPECT_EQ(UnicodeToCharsetCode(c.ch, c.charset, code, length), c.ok)
            << std::hex << unsigned(c.ch) << " " << std::dec << c.charset;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << std::hex << unsigned(c.ch);
            EXPECT_EQ(length, c.length);
        }
    }
    EXPECT_EQ(CharsetCodeToUnicode(ANSI_CHARSET, 0x80), char16_t(0x20AC));
    EXPECT_EQ(CharsetCodeToUnicode(ANSI_CHARSET, 0x81), char16_t(0));  // undefined in 1252
    EXPECT_EQ(CharsetCodeToUnicode(77, 0xE9), char16_t(0xE9));
    EXPECT_EQ(CharsetCodeToUnicode(RUSSIAN_CHARSET, 0x41), char16_t(0x41));
}

// The four double-byte code pages, asked in turn, give each character its bytes (as Python's
// own codecs give them: a kana, an ideograph, a full-width and a half-width form, an NEC
// extension) or say they lack it (Hangul outside Korean, a traditional ideograph in GBK's
// simplified set and the reverse, a snowman); a character they have is the driver's code,
// its UTF-16 bytes in memory order. And each one's conversion module stays loaded: the C
// library would otherwise unload it at every close and load it again, its files opened and
// mapped anew, for the next character.
TEST(Charsets, DoubleByteCodePagesGiveTheirCodesAndStayLoaded)
{
    struct Row {
        char16_t ch;
        const char* bytes;  // empty: the code page lacks it
    };
    const struct {
        int charset;
        unsigned codePage;
        const char* module;
        std::vector<Row> rows;
    } pages[] = {
        {SHIFTJIS_CHARSET, 932, "/CP932.so",
            {{0x3042, "\x82\xA0"}, {0x30A2, "\x83\x41"}, {0x65E5, "\x93\xFA"}, {0x672C, "\x96\x7B"},
                {0xFF71, "\xB1"}, {0x2460, "\x87\x40"}, {0xAC00, ""}, {0x4E1F, ""}}},
        {GB2312_CHARSET, 936, "/GBK.so",
            {{0x4E2D, "\xD6\xD0"}, {0x6587, "\xCE\xC4"}, {0x56FD, "\xB9\xFA"}, {0xAC00, ""}}},
        {HANGEUL_CHARSET, 949, "/UHC.so",
            {{0xAC00, "\xB0\xA1"}, {0xD55C, "\xC7\xD1"}, {0xAD6D, "\xB1\xB9"}, {0x3042, "\xAA\xA2"},
                {0x2603, ""}}},
        {CHINESEBIG5_CHARSET, 950, "/BIG5.so",
            {{0x4E2D, "\xA4\xA4"}, {0x6587, "\xA4\xE5"}, {0x570B, "\xB0\xEA"}, {0x56FD, ""}}},
    };
    // Row by row across the code pages, so that each conversion is opened again in turn.
    for (std::size_t i = 0; i < 8; ++i) {
        for (const auto& page : pages) {
            if (i >= page.rows.size())
                continue;
            const Row& row = page.rows[i];
            SCOPED_TRACE(
                std::to_string(page.codePage) + " U+" + QString::number(row.ch, 16).toStdString());
            const std::string bytes = row.bytes;
            bool lossy = false;
            const std::string given =
                qx::platform::toMultiByte(QString(QChar(row.ch)), page.codePage, &lossy);
            if (!bytes.empty()) {
                EXPECT_EQ(given, bytes);
                EXPECT_FALSE(lossy);
            } else {
                EXPECT_TRUE(lossy);
            }
            std::uint32_t code = 0;
            int length = 0;
            EXPECT_EQ(UnicodeToCharsetCode(row.ch, page.charset, code, length), !bytes.empty());
            if (!bytes.empty()) {
                EXPECT_EQ(code, std::uint32_t((row.ch & 0xFF) << 8 | row.ch >> 8));
                EXPECT_EQ(length, 2);
            }
        }
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const auto& page : pages)
        EXPECT_TRUE(mapped.contains(page.module)) << page.module;
}

TEST(Charsets, WinAnsiAndStandardNames)
{
    unsigned char code = 0;
    ASSERT_TRUE(UnicodeToWinAnsi(0x2022, code));
    EXPECT_EQ(code, 129);
    ASSERT_TRUE(UnicodeToWinAnsi(0x20AC, code));
    EXPECT_EQ(code, 128);
    EXPECT_EQ(WinAnsiTable()[160 - 128], u' ');
    EXPECT_EQ(WinAnsiTable()[173 - 128], u'-');
    EXPECT_EQ(WinAnsiTable()[157 - 128], char16_t(0x2022));
    EXPECT_FALSE(UnicodeToWinAnsi(0x4E00, code));
    EXPECT_TRUE(IsStandardTrueTypeName("times new roman bold"));
    EXPECT_EQ(StandardBaseFontName("Times New Roman Bold"), "Times-Bold");
    EXPECT_EQ(StandardBaseFontName("courier new bold italic"), "Courier-BoldOblique");
    EXPECT_FALSE(IsStandardTrueTypeName("Arial Black"));
}

TEST(CodePages, IconvConversions)
{
    bool lossy = true;
    EXPECT_EQ(qx::platform::toMultiByte(QStringLiteral("caf\u00e9 \u20ac"), 1252, &lossy),
        std::string("caf\xE9 \x80"));
    EXPECT_FALSE(lossy);
    EXPECT_EQ(qx::platform::toMultiByte(QStringLiteral("a\u4e00b"), 1252, &lossy), "a?b");
    EXPECT_TRUE(lossy);
    EXPECT_EQ(qx::platform::toWide(std::string("\x82\xA0"), 932), QStringLiteral("\u3042"));
    EXPECT_EQ(qx::platform::toWide(std::string("a\x81"
                                               "b"),
                  1252),
        QStringLiteral("a\ufffdb"));
    EXPECT_EQ(qx::platform::toMultiByte(QStringLiteral("\u3042"), 932), std::string("\x82\xA0"));
    EXPECT_TRUE(qx::platform::isWindowsCodePage(874));
    EXPECT_FALSE(qx::platform::isWindowsCodePage(65001));
}

}  // namespace
}  // namespace qx::fxc
