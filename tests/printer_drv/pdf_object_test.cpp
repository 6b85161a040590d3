// The driver's PDF values: the bytes each one writes, the key order, numbers, dates in a zone
// east of UTC, names and literal strings, and the encoders.
#include "printer_drv/fxc_pdf_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <zlib.h>

namespace qx::fxc {
namespace {

std::string text(const CFXC_Object& value)
{
    std::string out;
    Serialize(out, &value);
    return out;
}

TEST(PdfNumbers, FormatNumberTable)
{
    // Values are rounded to three decimals and lose trailing zeros: 0.1236 gives 0.124, while
    // -0.0004 rounds to zero but keeps its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2.5, "2.5"},
        {3.0, "3"},
        {0.1236, "0.124"},
        {-0.0004, "-0"},
        {1000000.0, "1000000"},
        {12.30, "12.3"},
        {-7.25, "-7.25"},
        {0.0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
    EXPECT_EQ(FormatInteger(-12), "-12");
}

TEST(PdfValues, SerialisedBytes)
{
    CFXC_Dictionary empty;
    EXPECT_EQ(text(empty), "<<\n>>\n");
    CFXC_Array array;
    EXPECT_EQ(text(array), "[ ] ");
    // Text is UTF-16BE behind the FE FF mark, even when empty. The next expected string holds NUL
    // high bytes, so its length is explicit: 3 for the bracket and mark, 5 for U+010D, 3 each for
    // the three escaped signs, 5 for LF and 2 to close make 24.
    EXPECT_EQ(text(CFXC_Text(u"")), std::string("(\xFE\xFF) "));
    // U+010D: its low byte is CR; "(" ")" "\" and LF escaped too.
    EXPECT_EQ(text(CFXC_Text(u"\u010D(\\)\n")),
        std::string("(\xFE\xFF\x01\\015\0\\(\0\\\\\0\\)\0\\012) ", 24));
    EXPECT_EQ(text(CFXC_Reference(12)), "12 0 R ");
    EXPECT_EQ(text(CFXC_Literal("/Font")), "/Font ");
    array.Append(std::make_unique<CFXC_Number>(1.5));
    array.Append(std::make_unique<CFXC_Literal>("/A"));
    EXPECT_EQ(text(array), "[ 1.5 /A ] ");
}

TEST(PdfValues, KeysByteSortedAndReplaced)
{
    CFXC_Dictionary font;
    font.SetLiteral("/Type", "/Font");
    font.SetLiteral("/Subtype", "/Type1");
    font.SetLiteral("/BaseFont", "/Helvetica");
    font.SetLiteral("/Base", "/X");
    font.SetLiteral("/a", "/lower");
    font.SetNumber("/Type", 2);  // replaces the literal
    // Byte order puts /Base before its extension /BaseFont, and lower-case /a after every capital.
    EXPECT_EQ(text(font),
        "<<\n/Base /X \n/BaseFont /Helvetica \n/Subtype /Type1 \n/Type 2 \n/a /lower \n>>\n");
    CFXC_Dictionary outer;
    auto inner = std::make_unique<CFXC_Dictionary>();
    inner->SetReference("/F1", 7);
    outer.SetValue("/Font", std::move(inner));
    // The inner dictionary ends with its own line feed and the entry adds another, hence the empty
    // line.
    EXPECT_EQ(text(outer), "<<\n/Font <<\n/F1 7 0 R \n>>\n\n>>\n");
}

TEST(PdfValues, StreamLengthSetAtEachWrite)
{
    CFXC_Stream stream;
    EXPECT_EQ(text(stream), "<<\n/Length 0 \n>>\nstream\n\nendstream\n");
    stream.Dictionary().SetLiteral("/Filter", "/FlateDecode");
    // A stale length on purpose: writing must replace it with the data's real size, 1234.
    stream.Dictionary().SetNumber("/Length", 99);
    stream.SetData(std::string(1234, 'x'));
    // The first write's result is dropped; the second shows that writing again repeats neither the
    // key nor the data.
    text(stream);
    const std::string twice = text(stream);
    const std::string head = "<<\n/Filter /FlateDecode \n/Length 1234 \n>>\nstream\n";
    EXPECT_EQ(twice.substr(0, head.size()), head);
    // The 11 bytes are the line feed, "endstream" and the last line feed.
    EXPECT_EQ(twice.size(), head.size() + 1234 + 11);
    const CFXC_Literal null("null");
    EXPECT_EQ(FormatIndirectObject(4, &null), "4 0 obj\nnull endobj\n");
}

// TZ belongs to the whole process, so each test's change is undone in TearDown, which runs even
// after a failed assertion.
class ZoneDates : public ::testing::Test {
protected:
    void setZone(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }
    // Copied while the fixture is built, before a test body can call setZone.
    std::string m_old = std::getenv("TZ") ? std::getenv("TZ") : "";
};

TEST_F(ZoneDates, LocalDateAndOffset)
{
    std::tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 30;
    // timegm reads the fields as UTC, so the instant does not depend on the machine's zone.
    const std::time_t utc = timegm(&t);
    // POSIX offsets count westwards, so -1 lies east: 23:30 becomes 00:30 on New Year's Day.
    setZone("XXX-1");  // UTC+1
    EXPECT_EQ(FormatPdfDate(utc), "(D:20270101003000+01'00')");
    EXPECT_EQ(FormatXmpDate(utc), "2027-01-01T00:30:00+01:00");
    setZone("YYY+5:30");  // UTC-5:30: the day before
    EXPECT_EQ(FormatPdfDate(utc), "(D:20261231180000-05'30')");
    setZone("UTC0");
    EXPECT_EQ(FormatPdfDate(utc), "(D:20261231233000Z00'00')");
    EXPECT_EQ(FormatXmpDate(utc), "2026-12-31T23:30:00Z00:00");
}

TEST(PdfText, NamesAndLiteralStrings)
{
    const struct {
        const char* in;
        const char* out;
    } names[] = {
        {"Arial", "Arial"},
        {"Times New Roman", "Times#20New#20Roman"},
        {"A#B", "A#23B"},
        {"\x7F\x1F", "#7F#1F"},
        {"\xC3\xA9", "#C3#A9"},
        {"A(B)/C%", "A#28B#29#2FC#25"},
    };
    for (const auto& c : names)
        EXPECT_EQ(EscapeName(c.in), c.out) << c.in;
    EXPECT_EQ(WrapAnsiString(u"a(b)\\c"), "(a\\(b\\)\\\\c)");
    EXPECT_EQ(WrapAnsiString(u"caf\u00e9"), "(caf\xC3\xA9)");
    // Cut to 255 bytes, never inside a character.
    const std::string cut = WrapAnsiString(std::u16string(200, u'\u00e9'));
    // 200 characters take 400 bytes; 127 whole ones fill 254, as a 128th would need byte 256. The
    // brackets add 2.
    EXPECT_EQ(cut.size(), 254u + 2);
}

TEST(PdfEncoders, FlateAndDct)
{
    const std::string data(5000, 'q');
    const std::string packed = FlateEncode(data.data(), data.size());
    ASSERT_FALSE(packed.empty());
    std::string back(data.size(), '\0');
    // Holds the buffer's capacity going in and the unpacked size coming out.
    uLongf size = uLongf(back.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size,
                  reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())),
        Z_OK);
    EXPECT_EQ(back, data);
    // Three bytes for each pixel of a 4 x 3 picture, rows unpadded: 36 bytes. One byte fewer must
    // give an empty result.
    const std::string raster(4 * 3 * 3, '\x80');
    const std::string jpeg = DctEncode(raster.data(), raster.size(), 4, 3);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_TRUE(DctEncode(raster.data(), raster.size() - 1, 4, 3).empty());
}

}  // namespace
}  // namespace qx::fxc
