/*
 * Converts text between QString and byte strings in UTF-8, UTF-16, Latin-1 and the Windows code
 * pages. The UTF-16 byte functions share one decoder and one encoder, told the byte order by a
 * flag. toWide and toMultiByte first resolve CP_ACP through systemCodePage, then choose iconv,
 * Latin-1 or UTF-8, with UTF-8 as the fallback for other numbers. The one piece of shared state is
 * the atomic code page setting, which is filled from the locale on first use and can be replaced
 * by setSystemCodePage.
 */
#include "platform/strings.h"

#include <cerrno>
#include <iconv.h>

#include <atomic>
#include <cstdlib>

namespace qx::platform {

QString fromUtf8(std::string_view bytes)
{
    // The length is passed explicitly, so zero bytes inside the text are kept and the view needs
    // no terminator.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toUtf8(const QString& s)
{
    // QString::toUtf8 maps a lone surrogate to '?'; the rule here is U+FFFD, so encode by hand.
    std::string out;
    // Three bytes per unit is the upper bound: a unit outside a pair takes at most 3, and a
    // surrogate pair takes 4 for its two units.
    out.reserve(static_cast<std::size_t>(s.size()) * 3);
    const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        // The check on i + 1 keeps a high surrogate at the very end from being paired with
        // whatever follows the text; it falls to the next branch and becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            // Each surrogate carries 10 bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, which is written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Walks the bytes sequence by sequence: the lead byte gives the length and the first bits, and
// each continuation byte adds six more. E2 82 AC builds 0x2, then 0x82, then 0x20AC. Empty input
// is valid.
bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // C0 and C1 are left out because they could only start two-byte forms of characters below
        // 0x80; a stray continuation byte also ends in the final else.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input is invalid, and this test must come before
        // the loop that reads its continuation bytes.
        if (i + static_cast<std::size_t>(len) > n)
            return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = p[i + static_cast<std::size_t>(k)];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The lead byte alone does not rule out these cases: E0 80 80 decodes to 0 and is
        // overlong, F4 90 80 80 gives 0x110000, past the last code point, and ED A0 80 gives the
        // surrogate D800.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

QString fromUtf16(std::u16string_view units)
{
    return QString(
        reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

std::u16string toUtf16(const QString& s)
{
    return std::u16string(
        reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

namespace {
QString fromUtf16Bytes(std::string_view bytes, bool littleEndian, bool skipBom)
{
    // Integer division drops an odd last byte. The loop fills all n characters, which the
    // uninitialized string relies on.
    const qsizetype n = static_cast<qsizetype>(bytes.size() / 2);
    QString out(n, Qt::Uninitialized);
    QChar* d = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < n; ++i) {
        // Reading through unsigned char keeps bytes from 0x80 up from being sign-extended into the
        // other half. The bytes 41 00 give U+0041 in little-endian order and U+4100 in big-endian.
        const unsigned a = p[2 * i], b = p[2 * i + 1];
        d[i] = QChar(static_cast<char16_t>(littleEndian ? (a | (b << 8)) : ((a << 8) | b)));
    }
    // The mark is tested after decoding, so one comparison with U+FEFF serves both byte orders.
    if (skipBom && !out.isEmpty() && out.at(0) == QChar(0xFEFF))
        out.remove(0, 1);
    return out;
}

QByteArray toUtf16Bytes(const QString& s, bool littleEndian, bool appendNul)
{
    QByteArray out;
    out.resize((s.size() + (appendNul ? 1 : 0)) * 2);
    char* d = out.data();
    const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // U+20AC splits into lo AC and hi 20, stored as AC 20 in little-endian order and 20 AC in
        // big-endian.
        const char lo = static_cast<char>(u[i] & 0xFF), hi = static_cast<char>(u[i] >> 8);
        d[2 * i] = littleEndian ? lo : hi;
        d[2 * i + 1] = littleEndian ? hi : lo;
    }
    if (appendNul) {
        d[2 * s.size()] = 0;
        d[2 * s.size() + 1] = 0;
    }
    return out;
}
}  // namespace

QString fromUtf16Le(std::string_view bytes, bool skipBom)
{
    return fromUtf16Bytes(bytes, true, skipBom);
}
QString fromUtf16Le(const QByteArray& bytes, bool skipBom)
{
    return fromUtf16Bytes(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), true, skipBom);
}
QByteArray toUtf16Le(const QString& s, bool appendNul)
{
    return toUtf16Bytes(s, true, appendNul);
}
QString fromUtf16Be(std::string_view bytes)
{
    return fromUtf16Bytes(bytes, false, false);
}
QByteArray toUtf16Be(const QString& s)
{
    return toUtf16Bytes(s, false, false);
}

QString fromLatin1(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toLatin1(const QString& s, char replacement, bool* lossy)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    bool lost = false;
    const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c <= 0xFF) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        lost = true;
        out.push_back(replacement);
        // A surrogate pair is one code point: one replacement.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF)
            ++i;
    }
    // Written on success too, so the caller need not clear the flag first.
    if (lossy)
        *lossy = lost;
    return out;
}

bool isLatin1(const QString& s)
{
    // Testing single units is enough, since both halves of a surrogate pair lie above 0xFF.
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

namespace {
// CP_ACP here means that the locale has not been consulted yet.
std::atomic<unsigned> g_codePage {CP_ACP};

unsigned codePageFromLocale()
{
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* v = std::getenv(name);
        // An empty variable counts as unset. The first non-empty one decides alone, so LC_ALL=C
        // gives UTF-8 whatever LANG says.
        if (!v || !*v)
            continue;
        QByteArray loc = QByteArray(v).toLower();
        const int dot = loc.indexOf('.');
        if (dot < 0)
            return CP_UTF8;
        QByteArray codeset = loc.mid(dot + 1);
        const int at = codeset.indexOf('@');
        if (at >= 0)
            codeset.truncate(at);
        // Lower case and no separators let the spellings meet: "de_DE.ISO-8859-1@euro" is cut to
        // "iso-8859-1" and compared as "iso88591". ISO-8859-15 becomes "iso885915" and does not
        // match.
        codeset.replace("-", "").replace("_", "");
        if (codeset == "iso88591" || codeset == "latin1" || codeset == "l1")
            return CP_LATIN1;
        return CP_UTF8;
    }
    return CP_UTF8;
}
}  // namespace

unsigned systemCodePage()
{
    unsigned cp = g_codePage.load();
    if (cp == CP_ACP) {
        cp = codePageFromLocale();
        unsigned expected = CP_ACP;
        // Stores the locale's value only if the setting is still CP_ACP, so a value set by another
        // thread in the meantime wins; the load after it picks that value up.
        g_codePage.compare_exchange_strong(expected, cp);
        cp = g_codePage.load();
    }
    return cp;
}

void setSystemCodePage(unsigned codePage)
{
    // Any other number is stored as CP_ACP, which makes the next systemCodePage call read the
    // locale again.
    g_codePage.store(codePage == CP_LATIN1 || codePage == CP_UTF8 ? codePage : CP_ACP);
}

bool isWindowsCodePage(unsigned codePage)
{
    switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
        return true;
    default:
        return codePage >= 1250 && codePage <= 1258;
    }
}

namespace {

// One conversion through iconv; a sequence that does not convert gives `replacement` (in the
// target's units) and sets `lossy`.
std::string convertWithIconv(std::string_view in, const char* to, const char* from,
    std::string_view replacement, std::size_t unit, bool* lossy)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[256];
    // Each round converts as much as fits the buffer. iconv advances src and left itself, so a
    // full buffer (E2BIG) just means another round from where it stopped.
    while (left > 0) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        // Appended before the error is looked at, because a failing call may already have
        // converted the text ahead of the bad sequence.
        out.append(buffer, std::size_t(dst - buffer));
        if (r == std::size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: one unit of the input is passed over.
            out.append(replacement);
            // Only ever set to true here, so a caller that wants a definite answer clears it
            // beforehand, as toMultiByte does.
            if (lossy)
                *lossy = true;
            // The minimum keeps left from wrapping below zero when fewer bytes than a whole unit
            // remain.
            const std::size_t skip = std::min(left, unit);
            src += skip;
            left -= skip;
        }
    }
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    // A null input asks iconv for the closing bytes of a stateful encoding, which belong at the
    // end of the output.
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, std::size_t(dst - buffer));
    iconv_close(cd);
    return out;
}

std::string iconvName(unsigned codePage)
{
    return "CP" + std::to_string(codePage);
}

}  // namespace

QString toWide(std::string_view bytes, unsigned codePage)
{
    if (codePage == CP_ACP)
        codePage = systemCodePage();
    if (isWindowsCodePage(codePage)) {
        // Naming the byte order keeps iconv from putting a byte order mark in front. The
        // replacement FD FF is U+FFFD in that order, and a bad input is skipped one byte at a
        // time.
        const std::string utf16 = convertWithIconv(bytes, "UTF-16LE", iconvName(codePage).c_str(),
            std::string_view("\xFD\xFF", 2), 1, nullptr);
        return QString::fromUtf16(
            reinterpret_cast<const char16_t*>(utf16.data()), qsizetype(utf16.size() / 2));
    }
    if (codePage == CP_LATIN1)
        return fromLatin1(bytes);
    return fromUtf8(bytes);
}

std::string toMultiByte(const QString& s, unsigned codePage, bool* lossy)
{
    if (codePage == CP_ACP)
        codePage = systemCodePage();
    if (codePage == CP_LATIN1)
        return toLatin1(s, '?', lossy);
    if (isWindowsCodePage(codePage)) {
        if (lossy)
            *lossy = false;
        const std::string_view units(
            reinterpret_cast<const char*>(s.utf16()), std::size_t(s.size()) * 2);
        return convertWithIconv(units, iconvName(codePage).c_str(), "UTF-16LE", "?", 2, lossy);
    }
    // toUtf8 does not report replacements, so the text is scanned again when the caller asks. Only
    // a surrogate outside a pair is lost in UTF-8, and the first one settles the answer.
    std::string out = toUtf8(s);
    if (lossy) {
        bool lost = false;
        const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = u[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && u[i + 1] >= 0xDC00 &&
                u[i + 1] <= 0xDFFF) {
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                lost = true;
                break;
            }
        }
        *lossy = lost;
    }
    return out;
}

}  // namespace qx::platform
