/*
 * Blanks the unused glyphs of a CFF program held in memory, and wraps a byte buffer as a font
 * reader callback. SubsetBareCff finds the program's parts through CffReader, decodes the Top DICT
 * with cffDict, and settles which glyphs stay. It then copies every part but the CharStrings in
 * the old order, appends the CharStrings last through putIndex, and patches the Top DICT's offsets
 * for what moved. Read errors are sticky, so a run of CffReader calls may be checked once at its
 * end, but before any result is relied on.
 */
#include "printer_drv/fxc_font_subset.h"

#include <algorithm>
#include <cstring>

namespace qx::fxc {

FontReadFn MemoryFontReader(const std::uint8_t* data, std::size_t size)
{
    return [data, size](std::uint32_t offset, std::uint32_t n, void* out) {
        // The sum is formed in 64 bits: offset 0xFFFFFFFF with n = 2 gives 0x100000001 and is
        // refused, where 32 bits would wrap to 1 and pass.
        if (std::uint64_t(offset) + n > size)
            return false;
        // An empty read succeeds at any offset up to and including `size`, and touches neither
        // pointer.
        if (n)
            std::memcpy(out, data + offset, n);
        return true;
    };
}

}  // namespace qx::fxc

namespace qx::fxc {

namespace {

// A bounds-checked reader of a CFF program's INDEX and DICT structures.
struct CffReader {
    const std::vector<std::uint8_t>& b;
    // Cleared by the first failed read and not set again; values read after that mean nothing.
    bool ok = true;

    // Reads a big-endian unsigned number of 1 to 4 bytes: 01 2C with size 2 gives 300. Any other
    // size, such as a zero offset size taken from a damaged INDEX, counts as a read error too.
    std::size_t number(std::size_t at, int size)
    {
        if (size < 1 || size > 4 || at + std::size_t(size) > b.size()) {
            ok = false;
            return 0;
        }
        std::size_t v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 | b[at + std::size_t(i)];
        return v;
    }
    // The entries (start, end) of the INDEX at `at`; its end in `end`.
    std::vector<std::pair<std::size_t, std::size_t>> index(std::size_t at, std::size_t& end)
    {
        std::vector<std::pair<std::size_t, std::size_t>> entries;
        const std::size_t count = number(at, 2);
        // An INDEX without entries is just its two count bytes, with no offset size after them. A
        // failed count read also leaves here, with `ok` already false.
        if (!ok || count == 0) {
            end = at + 2;
            return entries;
        }
        const int size = int(number(at + 2, 1));
        // INDEX offsets count from 1, so `data` is the byte before the first object. For count 2
        // and size 1 at position 10, the offsets fill bytes 13 to 15, `data` is 15, and offset 1
        // means byte 16.
        const std::size_t data = at + 3 + (count + 1) * std::size_t(size) - 1;
        std::size_t previous = number(at + 3, size);
        entries.reserve(count);
        for (std::size_t i = 1; ok && i <= count; ++i) {
            const std::size_t next = number(at + 3 + i * std::size_t(size), size);
            // Offsets may not fall and each entry must end inside the buffer, so callers can use a
            // returned pair directly as an iterator range.
            if (next < previous || data + next > b.size()) {
                ok = false;
                break;
            }
            entries.emplace_back(data + previous, data + next);
            previous = next;
        }
        end = ok ? data + previous : at;
        return entries;
    }
};

struct CffOperator {
    int op = 0;
    // Operators lie back to back, so one operator's bytes run from its `start` to the next one's
    // `start`. SubsetBareCff relies on this to copy operators unchanged.
    std::size_t start = 0;  // of its first operand
    std::vector<long> operands;
};

// The operators of a DICT; false when it cannot be read (real numbers count as 0).
bool cffDict(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to,
    std::vector<CffOperator>& out)
{
    CffOperator current;
    current.start = from;
    std::size_t p = from;
    // Reads past the DICT give 0 instead of leaving its range. A truncated operand then pushes `p`
    // beyond `to`, which the final comparison turns into a failure.
    const auto at = [&](std::size_t i) { return i < to ? b[i] : std::uint8_t(0); };
    while (p < to) {
        const std::uint8_t v = b[p];
        if (v <= 21) {
            // A two-byte operator 12 x is stored as 1200 + x, so 12 30 becomes 1230 and cannot
            // clash with a one-byte operator.
            current.op = v == 12 ? 1200 + at(p + 1) : v;
            p += v == 12 ? 2 : 1;
            out.push_back(std::move(current));
            current = CffOperator {};
            current.start = p;
        } else if (v == 28) {
            // The cast to 16 bits restores the sign: FF FE becomes -2.
            current.operands.push_back(std::int16_t(at(p + 1) << 8 | at(p + 2)));
            p += 3;
        } else if (v == 29) {
            current.operands.push_back(std::int32_t(std::uint32_t(at(p + 1)) << 24 |
                std::uint32_t(at(p + 2)) << 16 | std::uint32_t(at(p + 3)) << 8 | at(p + 4)));
            p += 5;
        } else if (v == 30) {
            // A real number is packed in half bytes and ends with the byte holding a half byte F.
            // Without such a byte `p` ends one past `to`, and the DICT is refused.
            ++p;
            while (p < to && (b[p] & 0x0F) != 0x0F && (b[p] >> 4) != 0x0F)
                ++p;
            ++p;
            current.operands.push_back(0);
        } else if (v >= 32 && v <= 246) {
            current.operands.push_back(long(v) - 139);
            p += 1;
        } else if (v >= 247 && v <= 250) {
            // Two-byte positive form: 247 0 is 108 and 250 255 is 1131. The next branch mirrors it
            // for -108 to -1131.
            current.operands.push_back((long(v) - 247) * 256 + at(p + 1) + 108);
            p += 2;
        } else if (v >= 251 && v <= 254) {
            current.operands.push_back(-(long(v) - 251) * 256 - at(p + 1) - 108);
            p += 2;
        } else {
            // The bytes 22 to 27, 31 and 255 start no DICT item, so the length of what follows is
            // unknown and reading cannot go on.
            return false;
        }
    }
    return p == to;
}

// Appends an INDEX with the same number of entries, so glyph indices hold, but with the single
// byte `blank` for each entry `keep` rejects. A null `keep` retains all. The size sum, the offsets
// and the data each apply the same keep test and must go on agreeing.
void putIndex(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& src,
    const std::vector<std::pair<std::size_t, std::size_t>>& entries, const std::vector<bool>* keep,
    std::uint8_t blank)
{
    const std::size_t count = entries.size();
    out.push_back(std::uint8_t(count >> 8));
    out.push_back(std::uint8_t(count & 0xFF));
    if (count == 0)
        return;
    // Starts at 1 because offsets do. The sum is then the last and largest offset, which decides
    // the offset width: 100 kept bytes and 299 blanks make 400, so two bytes each.
    std::size_t total = 1;
    for (std::size_t i = 0; i < count; ++i)
        total += !keep || (*keep)[i] ? entries[i].second - entries[i].first : 1;
    const int size = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
    out.push_back(std::uint8_t(size));
    const auto offset = [&](std::size_t v) {
        for (int k = size - 1; k >= 0; --k)
            out.push_back(std::uint8_t(v >> (8 * k) & 0xFF));
    };
    std::size_t at = 1;
    offset(at);
    for (std::size_t i = 0; i < count; ++i) {
        at += !keep || (*keep)[i] ? entries[i].second - entries[i].first : 1;
        offset(at);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!keep || (*keep)[i])
            out.insert(out.end(), src.begin() + std::ptrdiff_t(entries[i].first),
                src.begin() + std::ptrdiff_t(entries[i].second));
        else
            out.push_back(blank);
    }
}

// Takes five bytes for any value, the marker 29 and four big-endian bytes, so a value can be
// patched later without changing the DICT's length.
void putFixed(std::vector<std::uint8_t>& out, long v)
{
    out.push_back(29);
    for (int k = 3; k >= 0; --k)
        out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * k) & 0xFF));
}

}  // namespace

bool SubsetBareCff(const std::vector<std::uint8_t>& cff, const std::set<int>& glyphs,
    std::vector<std::uint8_t>& out)
{
    // `out` is emptied before `cff` is read, so the two must not be the same vector.
    out.clear();
    CffReader r {cff};
    if (cff.size() < 4 || cff[0] != 1)
        return false;
    std::size_t namesEnd = 0, topEnd = 0, stringsEnd = 0, globalEnd = 0;
    // The header's third byte is its length, where the first INDEX begins. Names, Top DICTs,
    // strings and global subroutines follow one another, so each call's end is the next call's
    // start.
    r.index(cff[2], namesEnd);
    const auto tops = r.index(namesEnd, topEnd);
    r.index(topEnd, stringsEnd);
    r.index(stringsEnd, globalEnd);
    if (!r.ok || tops.size() != 1)
        return false;
    std::vector<CffOperator> top;
    if (!cffDict(cff, tops[0].first, tops[0].second, top))
        return false;
    // Charset 0 and encoding 0 are the format's defaults when the operator is absent. The -1
    // values mark a missing operator; a missing CharStrings then fails the range test below.
    long charset = 0, encoding = 0, charStrings = -1, privateSize = 0, privateOffset = -1;
    for (const CffOperator& o : top) {
        if (o.op == 1230 || o.op == 1236 || o.op == 1237)
            return false;  // CID-keyed: its font dictionaries hold offsets of their own
        if (o.operands.empty())
            continue;
        if (o.op == 15)
            charset = o.operands.back();
        else if (o.op == 16)
            encoding = o.operands.back();
        else if (o.op == 17)
            charStrings = o.operands.back();
        else if (o.op == 18 && o.operands.size() == 2) {
            privateSize = o.operands[0];
            privateOffset = o.operands[1];
        }
    }
    // The bytes from `globalEnd` to the CharStrings are later copied as one block, so the
    // CharStrings may not begin earlier.
    if (charStrings < long(globalEnd) || charStrings >= long(cff.size()))
        return false;
    std::size_t charStringsEnd = 0;
    const auto strings = r.index(std::size_t(charStrings), charStringsEnd);
    if (!r.ok || strings.empty())
        return false;
    // Where the private DICT's subroutines lie: they must stay on one side of the CharStrings.
    long subrs = -1;
    if (privateOffset >= 0) {
        std::vector<CffOperator> priv;
        if (privateOffset < long(globalEnd) || privateSize < 0 ||
            std::size_t(privateOffset) + std::size_t(privateSize) > cff.size() ||
            !cffDict(cff, std::size_t(privateOffset),
                std::size_t(privateOffset) + std::size_t(privateSize), priv))
            return false;
        for (const CffOperator& o : priv)
            if (o.op == 19 && !o.operands.empty())
                subrs = privateOffset + o.operands.back();
        // The subroutine offset is relative to the private DICT and is not rewritten, so both must
        // move equally. With CharStrings from 1000 to 5000, a DICT at 500 and subroutines at 5200
        // would end up 4000 bytes closer together.
        const bool before = privateOffset < charStrings;
        if (subrs >= 0 && (subrs < charStrings) != before)
            return false;
    }
    // Charsets 0 to 2 and encodings 0 and 1 are predefined numbers, not offsets, and are skipped.
    // A real offset inside the CharStrings is refused, since that block is taken out and rebuilt.
    for (const long at : {charset > 2 ? charset : -1L, encoding > 1 ? encoding : -1L})
        if (at >= 0 && (at < long(globalEnd) || (at >= charStrings && at < long(charStringsEnd))))
            return false;

    // The glyphs kept: those shown, .notdef, and every glyph of the standard encoding's names
    // (SIDs 1 to 149), which an accented glyph may be built from.
    const std::size_t count = strings.size();
    std::vector<bool> keep(count, false);
    keep[0] = true;
    for (const int g : glyphs)
        if (g >= 0 && std::size_t(g) < count)
            keep[std::size_t(g)] = true;
    // In the predefined charset 0 a glyph's index is its SID, so indices 1 to 149 can be marked
    // directly.
    if (charset == 0) {
        for (std::size_t g = 1; g < count && g <= 149; ++g)
            keep[g] = true;
    } else if (charset > 2) {
        std::size_t p = std::size_t(charset);
        const int format = int(r.number(p++, 1));
        // A charset table leaves out glyph 0, so its first SID belongs to glyph 1.
        std::size_t g = 1;
        while (r.ok && g < count) {
            if (format == 0) {
                const std::size_t sid = r.number(p, 2);
                p += 2;
                if (sid >= 1 && sid <= 149)
                    keep[g] = true;
                ++g;
            } else if (format == 1 || format == 2) {
                const std::size_t first = r.number(p, 2);
                const std::size_t left = r.number(p + 2, format == 1 ? 1 : 2);
                p += format == 1 ? 3 : 4;
                // A range covers `left` + 1 glyphs. With first = 148, left = 3 and g = 10, glyphs
                // 10 to 13 have SIDs 148 to 151, and this marks only 10 and 11.
                for (std::size_t k = 0; k <= left && g < count; ++k, ++g)
                    if (first + k >= 1 && first + k <= 149)
                        keep[g] = true;
            } else {
                return false;
            }
        }
        if (!r.ok)
            return false;
    } else {
        std::fill(keep.begin(), keep.end(), true);  // an expert charset: all are kept
    }

    // The Top DICT again with every offset five bytes long, then what followed it without the
    // CharStrings, and the CharStrings at the end (the glyphs not kept blank: endchar).
    std::vector<std::uint8_t> dict;
    const auto operatorEnd = [&](std::size_t i) {
        return i + 1 < top.size() ? top[i + 1].start : tops[0].second;
    };
    // Both passes over the Top DICT ask this same test. If they differed, `q` would drift and the
    // patch would overwrite the wrong bytes.
    const auto holdsOffsets = [&](const CffOperator& o) {
        return (o.op == 15 && charset > 2) || (o.op == 16 && encoding > 1) || o.op == 17 ||
            o.op == 18;
    };
    // Offset operators' operands are written five bytes long, other operators byte for byte.
    for (std::size_t i = 0; i < top.size(); ++i) {
        const CffOperator& o = top[i];
        const std::size_t end = operatorEnd(i);
        if (!holdsOffsets(o)) {
            dict.insert(dict.end(), cff.begin() + std::ptrdiff_t(o.start),
                cff.begin() + std::ptrdiff_t(end));
            continue;
        }
        for (std::size_t k = 0; k < o.operands.size(); ++k)
            putFixed(dict, 0);  // set below, once the shift is known
        if (o.op >= 1200) {
            dict.push_back(12);
            dict.push_back(std::uint8_t(o.op - 1200));
        } else {
            dict.push_back(std::uint8_t(o.op));
        }
    }
    // Two count bytes, one offset size byte and two four-byte offsets: a 40-byte DICT makes a
    // 51-byte INDEX. Against an old one of 45 bytes, `shift` is 6.
    const long newTopIndexSize = 2 + 1 + 2 * 4 + long(dict.size());
    const long oldTopIndexSize = long(topEnd - namesEnd);
    const long shift = newTopIndexSize - oldTopIndexSize;
    const long cut = long(charStringsEnd) - charStrings;
    const long restSize = long(cff.size()) - long(globalEnd) - cut;
    const long newCharStrings = long(globalEnd) + shift + restSize;
    // Everything after the Top DICT moves by `shift`, and what lay behind the CharStrings also
    // closes up by `cut`. With shift 6 and cut 4000, offset 500 becomes 506 and an offset of 5200
    // behind the block becomes 1206.
    const auto moved = [&](long at) { return at + shift - (at >= long(charStringsEnd) ? cut : 0); };
    std::size_t q = 0;
    for (std::size_t i = 0; i < top.size(); ++i) {
        const CffOperator& o = top[i];
        if (!holdsOffsets(o)) {
            q += operatorEnd(i) - o.start;
            continue;
        }
        for (std::size_t k = 0; k < o.operands.size(); ++k) {
            // Operator 18 holds a size and then an offset, so its first operand keeps its value
            // and only the second is moved.
            long v = o.operands[k];
            if (o.op == 17)
                v = newCharStrings;
            else if (o.op != 18 || k == 1)
                v = moved(v);
            const std::uint32_t u = std::uint32_t(v);
            // Byte `q` is the marker 29 and stays; the four value bytes follow it.
            dict[q + 1] = std::uint8_t(u >> 24);
            dict[q + 2] = std::uint8_t(u >> 16);
            dict[q + 3] = std::uint8_t(u >> 8);
            dict[q + 4] = std::uint8_t(u);
            q += 5;
        }
        q += o.op >= 1200 ? 2 : 1;
    }
    out.reserve(cff.size());
    out.insert(out.end(), cff.begin(), cff.begin() + std::ptrdiff_t(namesEnd));
    // The Top DICT INDEX: one entry, four-byte offsets.
    out.insert(out.end(), {0, 1, 4, 0, 0, 0, 1});
    const std::uint32_t last = std::uint32_t(dict.size() + 1);
    out.insert(out.end(),
        {std::uint8_t(last >> 24), std::uint8_t(last >> 16), std::uint8_t(last >> 8),
            std::uint8_t(last)});
    out.insert(out.end(), dict.begin(), dict.end());
    out.insert(
        out.end(), cff.begin() + std::ptrdiff_t(topEnd), cff.begin() + std::ptrdiff_t(globalEnd));
    out.insert(out.end(), cff.begin() + std::ptrdiff_t(globalEnd),
        cff.begin() + std::ptrdiff_t(charStrings));
    out.insert(out.end(), cff.begin() + std::ptrdiff_t(charStringsEnd), cff.end());
    // The DICT already names `newCharStrings` as the place of the INDEX, so the append is valid
    // only if the output is exactly that long now.
    if (long(out.size()) != newCharStrings) {
        out.clear();
        return false;
    }
    putIndex(out, cff, strings, &keep, 14);
    return true;
}

}  // namespace qx::fxc
