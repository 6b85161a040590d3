// The Type 1 subsetter: the private part decrypted, the kept CharStrings entries (with the base
// and accent of accented glyphs) written again as a three-section program.
#include "printer_drv/fxc_font_subset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

namespace qx::fxc {
namespace {

constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharStringKey = 4330;
constexpr std::uint16_t kCipherC1 = 52845;
constexpr std::uint16_t kCipherC2 = 22719;

// Adobe StandardEncoding, codes 32 to 255 (empty where it has no glyph).
const char* const kStandardEncoding[224] = {"space", "exclam", "quotedbl", "numbersign", "dollar",
    "percent", "ampersand", "quoteright", "parenleft", "parenright", "asterisk", "plus", "comma",
    "hyphen", "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B",
    "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
    "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "exclamdown", "cent", "sterling",
    "fraction", "yen", "florin", "section", "currency", "quotesingle", "quotedblleft",
    "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "", "endash", "dagger",
    "daggerdbl", "periodcentered", "", "paragraph", "bullet", "quotesinglbase", "quotedblbase",
    "quotedblright", "guillemotright", "ellipsis", "perthousand", "", "questiondown", "", "grave",
    "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "", "ring",
    "cedilla", "", "hungarumlaut", "ogonek", "caron", "emdash", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "AE", "", "ordfeminine", "", "", "", "", "Lslash", "Oslash", "OE",
    "ordmasculine", "", "", "", "", "", "ae", "", "", "", "dotlessi", "", "", "lslash", "oslash",
    "oe", "germandbls", "", "", "", ""};

const char* StandardGlyphName(int code)
{
    return code >= 32 && code <= 255 ? kStandardEncoding[code - 32] : "";
}

bool T1Space(std::uint8_t c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool T1Delimiter(std::uint8_t c)
{
    return std::strchr("()[]{}<>/% \t\r\n", c) != nullptr && c != 0;
}

int T1HexValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kNone = std::size_t(-1);

std::string_view T1View(const Bytes& b)
{
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Whether the token found at `at` stands on its own: a delimiter (or the start) before it
// unless it starts with "/", a delimiter (or the end) after it, and no "%" earlier on its line.
bool T1TokenAt(std::string_view text, std::size_t at, std::string_view token)
{
    if (token.front() != '/' && at > 0 && !T1Delimiter(std::uint8_t(text[at - 1])))
        return false;
    const std::size_t end = at + token.size();
    if (end < text.size() && !T1Delimiter(std::uint8_t(text[end])))
        return false;
    for (std::size_t i = at; i > 0; --i) {
        const char c = text[i - 1];
        if (c == '\r' || c == '\n')
            break;
        if (c == '%')
            return false;
    }
    return true;
}

std::size_t T1FindToken(
    std::string_view text, std::string_view token, std::size_t from = 0, std::size_t end = kNone)
{
    text = text.substr(0, std::min(end, text.size()));
    for (std::size_t at = text.find(token, from); at != std::string_view::npos;
         at = text.find(token, at + 1)) {
        if (T1TokenAt(text, at, token))
            return at;
    }
    return kNone;
}

std::size_t T1FindLastToken(std::string_view text, std::string_view token)
{
    for (std::size_t at = text.rfind(token); at != std::string_view::npos;
         at = at ? text.rfind(token, at - 1) : std::string_view::npos) {
        if (T1TokenAt(text, at, token))
            return at;
    }
    return kNone;
}

std::size_t T1SkipSpace(std::string_view text, std::size_t p)
{
    while (p < text.size() && T1Space(std::uint8_t(text[p])))
        ++p;
    return p;
}

// A decimal integer at p (after white space); false when there is none.
bool T1Integer(std::string_view text, std::size_t& p, long& value)
{
    p = T1SkipSpace(text, p);
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    const std::size_t start = p;
    value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9' && value < 100000000)
        value = value * 10 + (text[p++] - '0');
    if (p == start)
        return false;
    if (negative)
        value = -value;
    return true;
}

struct T1Cipher {
    std::uint16_t r;
    std::uint8_t Decrypt(std::uint8_t c)
    {
        const std::uint8_t p = std::uint8_t(c ^ (r >> 8));
        r = std::uint16_t((std::uint32_t(c) + r) * kCipherC1 + kCipherC2);
        return p;
    }
    std::uint8_t Encrypt(std::uint8_t p)
    {
        const std::uint8_t c = std::uint8_t(p ^ (r >> 8));
        r = std::uint16_t((std::uint32_t(c) + r) * kCipherC1 + kCipherC2);
        return c;
    }
};

// Makes room for `extra` more bytes, doubling the capacity from 1.
void T1Reserve(Bytes& out, std::size_t extra)
{
    const std::size_t need = out.size() + extra;
    if (need <= out.capacity())
        return;
    std::size_t cap = out.capacity() ? out.capacity() : 1;
    while (cap < need)
        cap *= 2;
    out.reserve(cap);
}

}  // namespace

struct CFXC_T1Subsetter::Impl {
    struct T1Glyph {
        std::string name;
        std::size_t start = 0;  // of the still-encrypted charstring bytes
        std::size_t length = 0;
        bool builtin = false;  // the added .notdef, whose bytes are held apart
        int newIndex = 0;
        bool scanning = false;
    };

    bool open = false;
    Bytes clear;    // the clear-text part
    Bytes priv;     // the decrypted private part, its four leading bytes included
    Bytes trailer;  // from the "cleartomark" token to the end of the useful data
    Bytes builtinNotdef;
    std::string rd = "RD";
    std::string nd = "ND";
    int lenIV = 4;
    std::vector<T1Glyph> glyphs;
    std::unordered_map<std::string, int> byName;
    std::vector<int> kept;           // glyph per new index
    std::size_t encodingPos = 0;     // "/Encoding" in the clear text
    std::size_t encodingEnd = 0;     // just after the "def" that ends it
    std::size_t charStringsPos = 0;  // "/CharStrings" in the private part
    std::size_t countEnd = 0;        // after the entry count
    std::size_t firstGlyphPos = 0;
    std::size_t lastCharStringEnd = 0;  // after the last entry's closing token
    std::size_t closefileEnd = 0;
    int form = 1;
    Bytes out;
    std::uint32_t length1 = 0, length2 = 0, length3 = 0;

    const std::uint8_t* CharString(const T1Glyph& g) const
    {
        return g.builtin ? builtinNotdef.data() : priv.data() + g.start;
    }
    bool Load(const Bytes& data);
    bool ParseCharStrings();
    void ScanAccents(const T1Glyph& g);
    int Keep(int index);
    void Build();
};

bool CFXC_T1Subsetter::Impl::Load(const Bytes& data)
{
    const std::string_view all = T1View(data);
    Bytes body;  // the encrypted part and what follows it
    bool hex = false;
    std::size_t encStart = 0;
    const bool pfb = data.size() >= 2 && data[0] == 0x80 && data[1] == 0x01;
    const std::size_t head = pfb ? 6 : 0;
    if (data.size() < head + 10)
        return false;
    const std::string_view sig = all.substr(head);
    if (sig.substr(0, 14) != "%!PS-AdobeFont" && sig.substr(0, 10) != "%!FontType")
        return false;
    if (pfb) {
        // Segments: 0x80, type (1 text, 2 binary, 3 end), 32-bit little-endian length, data.
        std::size_t p = 0;
        int index = 0;
        int encryptedType = 0;
        while (p < data.size()) {
            if (data.size() - p < 2 || data[p] != 0x80)
                return false;
            const int type = data[p + 1];
            if (type == 3)
                break;
            if ((type != 1 && type != 2) || data.size() - p < 6)
                return false;
            const std::uint32_t length = std::uint32_t(data[p + 2]) |
                std::uint32_t(data[p + 3]) << 8 | std::uint32_t(data[p + 4]) << 16 |
                std::uint32_t(data[p + 5]) << 24;
            if (length > data.size() - p - 6)
                return false;
            const std::uint8_t* segment = data.data() + p + 6;
            if (index == 0) {
                if (type != 1)
                    return false;
                clear.assign(segment, segment + length);
            } else {
                if (index == 1)
                    encryptedType = type;
                body.insert(body.end(), segment, segment + length);
            }
            ++index;
            p += 6 + std::size_t(length);
        }
        if (index < 2)
            return false;
        hex = encryptedType == 1;
    } else {
        const std::size_t eexec = T1FindToken(all, "eexec");
        if (eexec == kNone || eexec + 6 > data.size())
            return false;
        clear.assign(data.begin(), data.begin() + std::ptrdiff_t(eexec + 6));
        body.assign(data.begin() + std::ptrdiff_t(eexec + 6), data.end());
        encStart = T1SkipSpace(T1View(body), 0);
        // Hexadecimal when the first four bytes are hexadecimal digits, binary otherwise.
        hex = body.size() >= encStart + 4;
        for (std::size_t i = 0; hex && i < 4; ++i)
            hex = T1HexValue(body[encStart + i]) >= 0;
    }
    const std::size_t cleartomark = T1FindLastToken(T1View(body), "cleartomark");
    if (cleartomark == kNone || cleartomark < encStart)
        return false;
    trailer.assign(body.begin() + std::ptrdiff_t(cleartomark), body.end());

    T1Cipher cipher {kEexecKey};
    priv.reserve(hex ? (cleartomark - encStart) / 2 : cleartomark - encStart);
    if (hex) {
        int high = -1;
        for (std::size_t i = encStart; i < cleartomark; ++i) {
            const std::uint8_t c = body[i];
            if (T1Space(c))
                continue;
            const int v = T1HexValue(c);
            if (v < 0)
                break;
            if (high < 0) {
                high = v;
            } else {
                priv.push_back(cipher.Decrypt(std::uint8_t(high << 4 | v)));
                high = -1;
            }
        }
    } else {
        for (std::size_t i = encStart; i < cleartomark; ++i)
            priv.push_back(cipher.Decrypt(body[i]));
    }

    const std::string_view text = T1View(clear);
    encodingPos = T1FindToken(text, "/Encoding");
    if (encodingPos == kNone)
        return false;
    const std::size_t def = T1FindToken(text, "def", encodingPos);
    if (def == kNone)
        return false;
    encodingEnd = def + 3;
    return ParseCharStrings();
}

bool CFXC_T1Subsetter::Impl::ParseCharStrings()
{
    const std::string_view text = T1View(priv);
    charStringsPos = T1FindToken(text, "/CharStrings");
    if (charStringsPos == kNone)
        return false;
    // The definitions come before the binary subroutines.
    std::size_t definitionsEnd = T1FindToken(text, "/Subrs");
    if (definitionsEnd == kNone || definitionsEnd > charStringsPos)
        definitionsEnd = charStringsPos;
    if (T1FindToken(text, "/-|", 0, definitionsEnd) != kNone) {
        rd = "-|";
        nd = "|-";
    } else if (T1FindToken(text, "/RD", 0, definitionsEnd) == kNone) {
        return false;
    }
    const std::size_t lenIVPos = T1FindToken(text, "/lenIV", 0, definitionsEnd);
    if (lenIVPos != kNone) {
        std::size_t p = lenIVPos + 6;
        long v = 0;
        if (T1Integer(text, p, v) && v >= -1 && v < 256)
            lenIV = int(v);
    }

    std::size_t p = charStringsPos + 12;
    long count = 0;
    if (!T1Integer(text, p, count) || count <= 0)
        return false;
    countEnd = p;
    firstGlyphPos = text.find('/', p);
    if (firstGlyphPos == std::string_view::npos)
        return false;
    p = firstGlyphPos;
    lastCharStringEnd = kNone;
    while (p < text.size() && text[p] == '/') {
        std::size_t nameEnd = p + 1;
        while (nameEnd < text.size() && !T1Space(std::uint8_t(text[nameEnd])))
            ++nameEnd;
        T1Glyph g;
        g.name.assign(text.substr(p + 1, nameEnd - p - 1));
        p = nameEnd;
        long length = 0;
        if (g.name.empty() || !T1Integer(text, p, length) || length < 0)
            return false;
        // The RD token, then one byte before the charstring.
        p = T1SkipSpace(text, p);
        while (p < text.size() && !T1Space(std::uint8_t(text[p])))
            ++p;
        g.start = p + 1;
        g.length = std::size_t(length);
        if (g.start > text.size() || g.length > text.size() - g.start)
            return false;
        p = g.start + g.length;
        // The closing token ("ND", "|-" or "noaccess def") up to the next entry or "end".
        for (int tokens = 0; tokens < 2; ++tokens) {
            const std::size_t at = T1SkipSpace(text, p);
            if (at >= text.size() || text[at] == '/')
                break;
            std::size_t e = at;
            while (e < text.size() && !T1Space(std::uint8_t(text[e])) && text[e] != '/')
                ++e;
            if (text.substr(at, e - at) == "end")
                break;
            p = e;
        }
        lastCharStringEnd = p;
        p = T1SkipSpace(text, p);
        byName.emplace(g.name, int(glyphs.size()));
        glyphs.push_back(std::move(g));
    }
    if (glyphs.empty())
        return false;

    // .notdef at position 0, a built-in one ("0 333 hsbw endchar") when the font has none.
    auto notdef = byName.find(".notdef");
    int at = 0;
    if (notdef == byName.end()) {
        Bytes plain(std::size_t(std::max(lenIV, 0)), 0);
        for (const std::uint8_t b : {0x8B, 0xF7, 0xE1, 0x0D, 0x0E})
            plain.push_back(b);
        T1Cipher c {kCharStringKey};
        for (std::uint8_t b : plain)
            builtinNotdef.push_back(lenIV >= 0 ? c.Encrypt(b) : b);
        T1Glyph g;
        g.name = ".notdef";
        g.builtin = true;
        g.length = builtinNotdef.size();
        at = int(glyphs.size());
        glyphs.push_back(std::move(g));
    } else {
        at = notdef->second;
    }
    if (at != 0) {
        std::swap(glyphs[0], glyphs[std::size_t(at)]);
        byName.clear();
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            byName.emplace(glyphs[i].name, int(i));
    }

    const std::size_t closefile = T1FindToken(text, "closefile", lastCharStringEnd);
    if (closefile == kNone)
        return false;
    closefileEnd = closefile + 9;
    kept.assign(1, 0);
    return true;
}

void CFXC_T1Subsetter::Impl::ScanAccents(const T1Glyph& g)
{
    Bytes plain(CharString(g), CharString(g) + g.length);
    if (lenIV >= 0) {
        T1Cipher c {kCharStringKey};
        for (std::uint8_t& b : plain)
            b = c.Decrypt(b);
    }
    long operands[5] = {0, 0, 0, 0, 0};
    int n = 0;
    auto push = [&](long v) {
        if (n == 5) {
            for (int i = 0; i < 4; ++i)
                operands[i] = operands[i + 1];
            n = 4;
        }
        operands[n++] = v;
    };
    for (std::size_t i = std::size_t(std::max(lenIV, 0)); i < plain.size();) {
        const int b0 = plain[i++];
        if (b0 >= 32 && b0 <= 246) {
            push(b0 - 139);
        } else if (b0 >= 247 && b0 <= 254) {
            if (i >= plain.size())
                return;
            const int b1 = plain[i++];
            push(b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108);
        } else if (b0 == 255) {
            if (plain.size() - i < 4)
                return;
            push(long(
                std::int32_t(std::uint32_t(plain[i]) << 24 | std::uint32_t(plain[i + 1]) << 16 |
                    std::uint32_t(plain[i + 2]) << 8 | plain[i + 3])));
            i += 4;
        } else {
            int command = b0;
            if (b0 == 12) {
                if (i >= plain.size())
                    return;
                command = 32 + plain[i++];
            }
            if (command == 32 + 6 && n == 5) {
                for (const long code : {operands[3], operands[4]}) {
                    const char* name = code >= 0 && code <= 255 ? StandardGlyphName(int(code)) : "";
                    const auto found = *name ? byName.find(name) : byName.end();
                    if (found != byName.end())
                        Keep(found->second);
                }
            }
            n = 0;
        }
    }
}

int CFXC_T1Subsetter::Impl::Keep(int index)
{
    if (!open || index < 1 || index >= int(glyphs.size()))
        return 0;
    T1Glyph& g = glyphs[std::size_t(index)];
    if (g.newIndex)
        return g.newIndex;
    if (!g.scanning) {
        g.scanning = true;
        ScanAccents(g);
        g.scanning = false;
        // A font whose accents refer back to this glyph has kept it meanwhile.
        if (g.newIndex)
            return g.newIndex;
    }
    g.newIndex = int(kept.size());
    kept.push_back(index);
    return g.newIndex;
}

void CFXC_T1Subsetter::Impl::Build()
{
    out.clear();
    auto put = [this](const void* p, std::size_t n) {
        T1Reserve(out, n);
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    auto puts = [&](std::string_view s) { put(s.data(), s.size()); };
    T1Cipher cipher {kEexecKey};
    const bool binary = form == 2;
    bool first = true;
    auto putEncrypted = [&](const void* p, std::size_t n) {
        static const char digits[] = "0123456789abcdef";
        T1Reserve(out, binary ? n : 2 * n);
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t plain = b[i];
            // Binary text must not start with white space or a hexadecimal digit (readers skip
            // the one and take the other for hexadecimal text): the first of the four bytes
            // the cipher ignores is changed so that its cipher byte is above 0x7F.
            if (binary && first && std::uint8_t(plain ^ (cipher.r >> 8)) < 0x80)
                plain ^= 0x80;
            first = false;
            const std::uint8_t c = cipher.Encrypt(plain);
            if (binary) {
                out.push_back(c);
                continue;
            }
            out.push_back(std::uint8_t(digits[c >> 4]));
            out.push_back(std::uint8_t(digits[c & 15]));
        }
    };
    auto putsEncrypted = [&](std::string_view s) { putEncrypted(s.data(), s.size()); };
    char line[320];

    put(clear.data(), encodingPos);
    puts("/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n");
    // The encoding has 256 codes: new indices from 256 on stay unencoded.
    for (std::size_t i = 0; i < kept.size() && i < 256; ++i) {
        const std::string& name = glyphs[std::size_t(kept[i])].name;
        std::snprintf(line, sizeof line, "dup %d /%.*s put\n", int(i),
            int(std::min<std::size_t>(name.size(), 255)), name.c_str());
        puts(line);
    }
    puts("readonly def");
    put(clear.data() + encodingEnd, clear.size() - encodingEnd);
    length1 = std::uint32_t(out.size());

    if (!binary)
        puts("\n");
    putEncrypted(priv.data(), charStringsPos);
    std::snprintf(line, sizeof line, "/CharStrings %d", int(kept.size()));
    putsEncrypted(line);
    putEncrypted(priv.data() + countEnd, firstGlyphPos - countEnd);
    for (const int index : kept) {
        const T1Glyph& g = glyphs[std::size_t(index)];
        putsEncrypted("/");
        putsEncrypted(g.name);
        std::snprintf(line, sizeof line, " %d %s ", int(g.length), rd.c_str());
        putsEncrypted(line);
        putEncrypted(CharString(g), g.length);
        putsEncrypted(nd);
        putsEncrypted("\n");
    }
    putEncrypted(priv.data() + lastCharStringEnd, closefileEnd - lastCharStringEnd);
    putsEncrypted("\n");
    length2 = std::uint32_t(out.size() - length1);

    puts("\n");
    for (int i = 0; i < 8; ++i)
        puts("0000000000000000000000000000000000000000000000000000000000000000\n");
    put(trailer.data(), trailer.size());
    length3 = std::uint32_t(out.size() - length1 - length2);
}

CFXC_T1Subsetter::CFXC_T1Subsetter()
    : d(std::make_unique<Impl>())
{}

CFXC_T1Subsetter::~CFXC_T1Subsetter() = default;

int CFXC_T1Subsetter::Open(FontReadFn reader, FontSizeFn size)
{
    *d = Impl();
    if (!reader || !size)
        return -1;
    try {
        const std::uint32_t n = size();
        std::uint8_t probe;
        if (n < 16 || !reader(n - 1, 1, &probe))
            return -1;
        Bytes data(n);
        if (!reader(0, n, data.data()))
            return -1;
        Impl fresh;
        if (!fresh.Load(data))
            return -1;
        fresh.open = true;
        *d = std::move(fresh);
    } catch (const std::bad_alloc&) {
        *d = Impl();
        return -1;
    }
    return 0;
}

void CFXC_T1Subsetter::SetOutputForm(int form)
{
    d->form = form;
}

int CFXC_T1Subsetter::GlyphCount() const
{
    return d->open ? int(d->glyphs.size()) : 0;
}

std::string CFXC_T1Subsetter::GlyphName(int index) const
{
    if (!d->open || index < 0 || index >= int(d->glyphs.size()))
        return {};
    return d->glyphs[std::size_t(index)].name;
}

int CFXC_T1Subsetter::GlyphIndexOfName(const std::string& name) const
{
    const auto found = d->byName.find(name);
    return d->open && found != d->byName.end() ? found->second : -1;
}

int CFXC_T1Subsetter::KeepGlyph(int index)
{
    try {
        return d->Keep(index);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CFXC_T1Subsetter::KeptCount() const
{
    return d->open ? int(d->kept.size()) : 0;
}

int CFXC_T1Subsetter::BuildSubset()
{
    if (!d->open || (d->form != 1 && d->form != 2))
        return -1;
    try {
        d->Build();
        return 0;
    } catch (const std::bad_alloc&) {
        d->out.clear();
        d->length1 = d->length2 = d->length3 = 0;
        return -1;
    }
}

const std::vector<std::uint8_t>& CFXC_T1Subsetter::Output() const
{
    return d->out;
}

std::uint32_t CFXC_T1Subsetter::Length1() const
{
    return d->length1;
}

std::uint32_t CFXC_T1Subsetter::Length2() const
{
    return d->length2;
}

std::uint32_t CFXC_T1Subsetter::Length3() const
{
    return d->length3;
}

}  // namespace qx::fxc
