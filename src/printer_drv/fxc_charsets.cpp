/*
 * Converts between UTF-16 characters and the codes of the GDI character sets, and from characters
 * to PDF's WinAnsi codes. A single-byte set goes through a table of 128 characters, built once per
 * code page and searched in order; a CJK set needs no table, as its code is the character itself
 * with swapped bytes, given out once iconv has confirmed that the code page holds it. Tables and
 * answers are cached in function statics behind a mutex, so several threads may ask at once.
 */
#include "printer_drv/fxc_charsets.h"

#include "platform/strings.h"

#include <QString>

#include <array>
#include <iconv.h>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace qx::fxc {

namespace {

// Returns 0 for a set outside the list, the CJK ones among them; CharsetTable turns that into a
// null table.
unsigned singleByteCodePage(int charset)
{
    switch (charset) {
    case ANSI_CHARSET:
        return 1252;
    case GREEK_CHARSET:
        return 1253;
    case TURKISH_CHARSET:
        return 1254;
    case VIETNAMESE_CHARSET:
        return 1258;
    case HEBREW_CHARSET:
        return 1255;
    case ARABIC_CHARSET:
        return 1256;
    case BALTIC_CHARSET:
        return 1257;
    case RUSSIAN_CHARSET:
        return 1251;
    case THAI_CHARSET:
        return 874;
    case EASTEUROPE_CHARSET:
        return 1250;
    default:
        return 0;
    }
}

unsigned doubleByteCodePage(int charset)
{
    switch (charset) {
    case SHIFTJIS_CHARSET:
        return 932;
    case HANGEUL_CHARSET:
    case JOHAB_CHARSET:
        return 949;
    case GB2312_CHARSET:
        return 936;
    case CHINESEBIG5_CHARSET:
        return 950;
    default:
        return 0;
    }
}

using Table = std::array<char16_t, 128>;

// Decodes the bytes 128 to 255 one at a time. A byte that gives no single character, or gives
// U+FFFD, is stored as 0, the mark of an undefined code.
Table upperHalf(unsigned codePage)
{
    Table table {};
    for (int i = 0; i < 128; ++i) {
        const char byte = char(128 + i);
        const QString ch = qx::platform::toWide(std::string_view(&byte, 1), codePage);
        table[std::size_t(i)] =
            ch.size() == 1 && ch.at(0) != QChar(0xFFFD) ? ch.at(0).unicode() : 0;
    }
    return table;
}

// Parallel to kBaseFontNames: standardIndex finds the row here and StandardBaseFontName reads the
// same row there, so row 5 leads from Times New Roman Bold to Times-Bold.
const char* const kTrueTypeNames[12] = {"Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic",
    "Times New Roman", "Times New Roman Bold", "Times New Roman Italic",
    "Times New Roman Bold Italic", "Courier New", "Courier New Bold", "Courier New Italic",
    "Courier New Bold Italic"};
const char* const kBaseFontNames[12] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
    "Helvetica-BoldOblique", "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};

int standardIndex(const std::string& name)
{
    for (int i = 0; i < 12; ++i)
        if (::strcasecmp(name.c_str(), kTrueTypeNames[i]) == 0)
            return i;
    return -1;
}

// The C library unloads a conversion module when its last conversion closes and loads it again,
// its files opened and mapped anew, at the next one; asked in turn of several code pages, every
// character did so. One conversion of each code page asked stays open while the driver is
// loaded, so that its module is loaded once a job.
class HeldConversions {
public:
    ~HeldConversions()
    {
        for (const auto& [codePage, cd] : m_open)
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
    }
    void hold(unsigned codePage)
    {
        // A failed iconv_open is stored too, so it is tried once per code page; the destructor
        // skips it.
        if (m_open.count(codePage) == 0)
            m_open[codePage] = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-16LE");
    }

private:
    std::map<unsigned, iconv_t> m_open;
};

// Whether the double-byte code page has the character: each answer asked of iconv once a job.
bool doubleByteHas(unsigned codePage, char16_t ch)
{
    static std::mutex lock;
    static std::map<unsigned, std::vector<std::uint8_t>> answers;  // 0 not asked, 1 no, 2 yes
    static HeldConversions held;
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::uint8_t>& known = answers[codePage];
    // An empty vector marks the first question about a code page; from then on it has a slot for
    // each of the 65536 UTF-16 units.
    if (known.empty()) {
        known.assign(0x10000, 0);
        held.hold(codePage);
    }
    std::uint8_t& answer = known[ch];
    if (!answer) {
        bool lossy = false;
        const std::string bytes = qx::platform::toMultiByte(QString(QChar(ch)), codePage, &lossy);
        answer = bytes.empty() || lossy ? 1 : 2;
    }
    return answer == 2;
}

}  // namespace

const char16_t* CharsetTable(int charset)
{
    const unsigned codePage = singleByteCodePage(charset);
    if (!codePage)
        return nullptr;
    static std::mutex lock;
    static std::map<unsigned, Table> tables;
    std::lock_guard<std::mutex> guard(lock);
    // Map nodes stay in place and are not erased here, so the pointer returned remains good after
    // the lock is released and other tables are added.
    auto it = tables.find(codePage);
    if (it == tables.end())
        it = tables.emplace(codePage, upperHalf(codePage)).first;
    return it->second.data();
}

bool UnicodeToCharsetCode(char16_t ch, int charset, std::uint32_t& code, int& length)
{
    if (const unsigned codePage = doubleByteCodePage(charset)) {
        if (!doubleByteHas(codePage, ch))
            return false;
        // U+3042 gives the code 0x4230.
        code = std::uint32_t(((ch & 0xFF) << 8) | (ch >> 8));
        length = 2;
        return true;
    }
    if (ch < 128) {
        code = ch;
        length = 1;
        return true;
    }
    const char16_t* table = CharsetTable(charset);
    if (!table)
        return false;
    // Characters under 128 have returned above, so a 0 cannot match an undefined slot.
    for (int i = 0; i < 128; ++i) {
        if (table[i] == ch) {
            code = std::uint32_t(128 + i);
            length = 1;
            return true;
        }
    }
    return false;
}

char16_t CharsetCodeToUnicode(int charset, unsigned char byte)
{
    // A byte under 128, or one of a set without a table, stands for itself; an undefined code of a
    // table gives 0.
    const char16_t* table = byte >= 128 ? CharsetTable(charset) : nullptr;
    return table ? table[byte - 128] : char16_t(byte);
}

const char16_t* WinAnsiTable()
{
    static const Table table = [] {
        Table t = upperHalf(1252);
        for (char16_t& c : t)
            if (c == 0)
                c = 0x2022;
        // From here on U+00A0 is in no slot, while a search for U+0020 finds 160 and one for
        // U+002D finds 173; a caller that wants the plain ASCII code must test for it before
        // searching.
        t[160 - 128] = 0x20;
        t[173 - 128] = 0x2D;
        return t;
    }();
    return table.data();
}

bool UnicodeToWinAnsi(char16_t ch, unsigned char& code)
{
    const char16_t* table = WinAnsiTable();
    for (int i = 0; i < 128; ++i) {
        if (table[i] == ch) {
            code = static_cast<unsigned char>(128 + i);
            return true;
        }
    }
    return false;
}

bool IsStandardTrueTypeName(const std::string& name)
{
    return standardIndex(name) >= 0;
}

std::string StandardBaseFontName(const std::string& name)
{
    const int i = standardIndex(name);
    return i >= 0 ? kBaseFontNames[i] : std::string();
}

}  // namespace qx::fxc
