// The TrueType subsetter: the kept glyphs in order of first use, closed over composite glyphs,
// written with a fixed set of rebuilt or copied tables.
#include "printer_drv/fxc_font_subset.h"

#include <algorithm>
#include <new>

namespace qx::fxc {
namespace {

// Takes exactly four characters plus the terminator, so a three-letter name needs its trailing
// space, as in "cvt ". Each character passes through uint8_t because a signed char above 0x7F
// would otherwise spread ones over the higher bytes.
constexpr std::uint32_t TtTag(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
        std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

std::uint16_t TtGet16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] << 8 | p[1]);
}

std::uint32_t TtGet32(const std::uint8_t* p)
{
    // Widened before shifting: p[0] would otherwise be promoted to int, and a value of 0x80 or
    // more would shift into the sign bit.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void TtSet16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

void TtSet32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// The sum of big-endian 32-bit words, the last one padded with zero bytes.
std::uint32_t TtChecksum(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        sum += TtGet32(p + i);
    // The one to three leftover bytes go in the high end of the last word. For the bytes 00 00 00
    // 01 80 the sum is 0x00000001 + 0x80000000 = 0x80000001.
    if (i < n) {
        std::uint8_t last[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; i + k < n; ++k)
            last[k] = p[i + k];
        sum += TtGet32(last);
    }
    return sum;
}

// How Build produces a table. Copy takes the source bytes unchanged; the others rebuild the table
// or patch fields in it.
enum class TtHandler { Glyf, Head, Hhea, Hmtx, Vhea, Vmtx, Loca, Maxp, Copy };

struct TtTableSpec {
    std::uint32_t tag;
    TtHandler handler;
    int flag;  // the table-choice bit that allows it, 0 for always
};

// Output order; "glyf" first, as it completes the kept list the later tables count.
constexpr TtTableSpec kTtTables[] = {
    {TtTag("glyf"), TtHandler::Glyf, 0},
    {TtTag("head"), TtHandler::Head, 0},
    {TtTag("hhea"), TtHandler::Hhea, 1},
    {TtTag("hmtx"), TtHandler::Hmtx, 1},
    {TtTag("vhea"), TtHandler::Vhea, 2},
    {TtTag("vmtx"), TtHandler::Vmtx, 2},
    {TtTag("loca"), TtHandler::Loca, 0},
    {TtTag("maxp"), TtHandler::Maxp, 0},
    {TtTag("name"), TtHandler::Copy, 0},
    {TtTag("cvt "), TtHandler::Copy, 0},
    {TtTag("fpgm"), TtHandler::Copy, 0},
    {TtTag("prep"), TtHandler::Copy, 0},
};

// Makes room for `extra` more bytes, doubling the capacity from 1.
void TtReserve(std::vector<std::uint8_t>& out, std::size_t extra)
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

// All the state of one opened font. Open fills it, Keep adds glyphs to `keepMap` and `kept`, and
// Build reads both to write `out`. The two lists mirror each other: for a kept glyph g,
// kept[keepMap[g]] == g. kept[0] is always glyph 0 once a font is open.
struct CFXC_TTSubsetter::Impl {
    struct TtRecord {
        std::uint32_t tag = 0;
        std::uint32_t checksum = 0;
        // Counted from the start of the whole file, also for a face inside a collection, so reads
        // use it without adding the face offset.
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    FontReadFn read;
    bool open = false;
    std::vector<TtRecord> tables;
    std::uint16_t fsType = 0;
    // 0 for 16-bit "loca" entries that hold half the offset, anything else for 32-bit entries that
    // hold it whole. The output keeps the source's format.
    int locFormat = 0;
    std::uint16_t numGlyphs = 0;
    // Bit 1 allows "hhea" and "hmtx", bit 2 "vhea" and "vmtx"; by default only the horizontal pair
    // is written.
    int flags = 1;
    std::vector<std::uint16_t> keepMap;     // new index per source glyph, 0 when not kept
    std::vector<std::uint16_t> kept;        // source glyph per new index
    std::vector<std::uint32_t> newOffsets;  // offset in the new "glyf" per new index, and the end
    std::vector<std::uint8_t> out;
    std::size_t checkSumAdjustmentPos = 0;

    // Returns the first record with the tag, or null. The pointer leads into `tables`, which stays
    // unchanged once Open has filled it.
    const TtRecord* Find(std::uint32_t tag) const
    {
        for (const TtRecord& r : tables) {
            if (r.tag == tag)
                return &r;
        }
        return nullptr;
    }
    bool Read(std::uint64_t offset, std::uint32_t n, void* to) const
    {
        // The sum is made in 64 bits, so a large offset from the font cannot wrap round to a small
        // one before the cast to 32 bits.
        if (offset + n > 0xFFFFFFFFu)
            return false;
        return read(std::uint32_t(offset), n, to);
    }
    bool Read16(std::uint64_t offset, std::uint16_t& v) const
    {
        std::uint8_t b[2];
        if (!Read(offset, 2, b))
            return false;
        v = TtGet16(b);
        return true;
    }
    bool Read32(std::uint64_t offset, std::uint32_t& v) const
    {
        std::uint8_t b[4];
        if (!Read(offset, 4, b))
            return false;
        v = TtGet32(b);
        return true;
    }
    // Appends n bytes from the font to the output; the last byte is read first, so that a lying
    // length allocates nothing.
    bool Append(std::uint64_t offset, std::uint32_t n)
    {
        if (n == 0)
            return true;
        std::uint8_t probe;
        if (!Read(offset + n - 1, 1, &probe))
            return false;
        TtReserve(out, n);
        const std::size_t at = out.size();
        out.resize(at + n);
        return Read(offset, n, out.data() + at);
    }
    void Put16(std::uint16_t v)
    {
        TtReserve(out, 2);
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    }
    void Put32(std::uint32_t v)
    {
        Put16(std::uint16_t(v >> 16));
        Put16(std::uint16_t(v));
    }

    std::uint16_t Keep(std::uint16_t g)
    {
        // Glyph 0 already sits at index 0, and an out-of-range glyph maps to it as well. That lets
        // 0 in `keepMap` mean "not kept" without ambiguity.
        if (!open || g == 0 || g >= numGlyphs)
            return 0;
        // A repeated glyph gets its first index back. As each glyph enters `kept` at most once,
        // the list never exceeds numGlyphs and its indices fit in 16 bits.
        if (keepMap[g] == 0) {
            keepMap[g] = std::uint16_t(kept.size());
            kept.push_back(g);
        }
        return keepMap[g];
    }

    // Copies the outlines of the kept glyphs, renumbers the components of composites and records
    // the new offsets for Loca. Components not yet kept are appended to `kept`, so the same loop
    // reaches them later, nested ones included. A glyph is queued only once, so composites that
    // refer to each other still end.
    bool Glyf(const TtRecord& glyf);
    bool Metrics(std::uint32_t headerTag, std::uint32_t metricsTag);
    bool Loca();
    bool CopyPatched(const TtRecord& r, std::uint32_t at, std::uint16_t value);
    bool Build();
};

bool CFXC_TTSubsetter::Impl::Glyf(const TtRecord& glyf)
{
    const TtRecord* loca = Find(TtTag("loca"));
    if (!loca)
        return false;
    const std::uint32_t entrySize = locFormat ? 4 : 2;
    // One entry more than there are glyphs, since a glyph's length is the next entry minus its
    // own.
    const std::uint32_t locaBytes = (std::uint32_t(numGlyphs) + 1) * entrySize;
    std::vector<std::uint8_t> raw(locaBytes);
    if (!Read(loca->offset, locaBytes, raw.data()))
        return false;
    auto sourceOffset = [&](std::uint32_t g) -> std::uint32_t {
        return locFormat ? TtGet32(&raw[g * 4]) : std::uint32_t(TtGet16(&raw[g * 2])) * 2;
    };
    const std::size_t start = out.size();
    // Starts afresh so that a second Build does not reuse offsets from the first.
    newOffsets.assign(1, 0);
    // The kept list grows while composite glyphs are walked.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        newOffsets.resize(i + 1);
        newOffsets[i] = std::uint32_t(out.size() - start);
        const std::uint16_t g = kept[i];
        const std::uint32_t from = sourceOffset(g);
        const std::uint32_t to = sourceOffset(g + 1u);
        if (to < from)
            return false;
        const std::uint32_t length = to - from;
        // An empty glyph, such as a space, has no bytes; its offset equals that of the next glyph.
        if (length == 0)
            continue;
        const std::size_t at = out.size();
        if (!Append(std::uint64_t(glyf.offset) + from, length))
            return false;
        // A glyph header is 10 bytes and starts with the signed contour count; a negative count
        // marks a composite. Simple glyphs need no change, as they name no other glyph.
        if (length < 10 || std::int16_t(TtGet16(&out[at])) >= 0)
            continue;
        std::size_t p = 10;
        std::uint16_t componentFlags = 0;
        do {
            // The flags and the glyph index take 4 bytes, which must lie inside the glyph before
            // they are read or rewritten.
            if (p + 4 > length)
                return false;
            componentFlags = TtGet16(&out[at + p]);
            // Rewrites the index in the output copy only. The source stays as it was, so a later
            // Build starts from the original indices.
            TtSet16(&out[at + p + 2], Keep(TtGet16(&out[at + p + 2])));
            // The record's size depends on its flags: arguments of 4 or 2 bytes, then a transform
            // of 2, 4, 8 or no bytes. Flags 0x0029 give 4 + 4 + 2 = 10, so the walk moves from 10
            // to 20 and, with 0x0020 set, reads another record.
            std::size_t size = 4 + ((componentFlags & 0x0001) ? 4 : 2);
            if (componentFlags & 0x0008)
                size += 2;
            else if (componentFlags & 0x0040)
                size += 4;
            else if (componentFlags & 0x0080)
                size += 8;
            p += size;
            if (p > length)
                return false;
        } while (componentFlags & 0x0020);
    }
    newOffsets.resize(kept.size() + 1);
    // The end offset, which gives the last glyph its length.
    newOffsets[kept.size()] = std::uint32_t(out.size() - start);
    return true;
}

// Writes a full 4-byte advance and bearing for each kept glyph, even where the source shares one
// advance among its last glyphs. This is why Build can set the header's count at 34 to the number
// of kept glyphs.
bool CFXC_TTSubsetter::Impl::Metrics(std::uint32_t headerTag, std::uint32_t metricsTag)
{
    const TtRecord* header = Find(headerTag);
    const TtRecord* metrics = Find(metricsTag);
    std::uint16_t longCount = 0;
    if (!header || !metrics || !Read16(std::uint64_t(header->offset) + 34, longCount) ||
        longCount == 0)
        return false;
    std::uint8_t last[4];
    // Glyphs at or past longCount share the advance of this last full entry.
    if (!Read(std::uint64_t(metrics->offset) + (longCount - 1u) * 4u, 4, last))
        return false;
    for (const std::uint16_t g : kept) {
        std::uint8_t entry[4];
        if (g < longCount) {
            if (!Read(std::uint64_t(metrics->offset) + g * 4u, 4, entry))
                return false;
        } else {
            entry[0] = last[0];
            entry[1] = last[1];
            // A bearing missing from a short table is 0.
            const std::uint32_t at = longCount * 4u + (g - longCount) * 2u;
            if (at + 2 > metrics->length ||
                !Read(std::uint64_t(metrics->offset) + at, 2, entry + 2)) {
                entry[2] = 0;
                entry[3] = 0;
            }
        }
        TtReserve(out, 4);
        out.insert(out.end(), entry, entry + 4);
    }
    return true;
}

bool CFXC_TTSubsetter::Impl::Loca()
{
    // Holds only after Glyf has run through the final kept list, hence "glyf" before "loca" in the
    // table order.
    if (newOffsets.size() != kept.size() + 1)
        return false;
    for (const std::uint32_t offset : newOffsets) {
        if (locFormat) {
            Put32(offset);
        } else {
            // Short entries reach 0xFFFF * 2 = 131070 bytes; a larger "glyf" fails the build.
            // Halving is exact because short source offsets, and so the glyph lengths, are even.
            if (offset / 2 > 0xFFFF)
                return false;
            Put16(std::uint16_t(offset / 2));
        }
    }
    return true;
}

// Copies a table whole and sets the 16-bit value at `at` (none when `at` is past the end).
bool CFXC_TTSubsetter::Impl::CopyPatched(
    const Impl::TtRecord& r, std::uint32_t at, std::uint16_t value)
{
    const std::size_t start = out.size();
    if (!Append(r.offset, r.length))
        return false;
    // Only 0xFFFFFFFF asks for a plain copy. Any other position must fit: 34 in a table of 35
    // bytes fails, as 34 + 2 > 35.
    if (at == 0xFFFFFFFFu)
        return true;
    if (std::uint64_t(at) + 2 > r.length)
        return false;
    TtSet16(&out[start + at], value);
    return true;
}

// Writes the header, leaves a zeroed directory, appends the tables, then fills in the directory
// and the file checksum. Those two come last because they depend on the finished tables. A false
// return can leave partial output, which BuildSubset clears.
bool CFXC_TTSubsetter::Impl::Build()
{
    out.clear();
    struct Written {
        std::uint32_t tag, checksum, offset, length;
    };
    std::vector<const TtTableSpec*> chosen;
    for (const TtTableSpec& spec : kTtTables) {
        if ((spec.flag == 0 || (flags & spec.flag)) && Find(spec.tag))
            chosen.push_back(&spec);
    }
    const std::uint16_t n = std::uint16_t(chosen.size());
    // The largest power of two not above n, and its logarithm, for the header's binary search
    // fields. With 10 tables they are 8 and 3, so the header gets 16 * 8 = 128, 3 and 160 - 128 =
    // 32.
    std::uint16_t power = 1;
    std::uint16_t log2 = 0;
    while (power * 2u <= n) {
        power *= 2;
        ++log2;
    }
    Put32(0x00010000);
    Put16(n);
    Put16(std::uint16_t(16 * power));
    Put16(log2);
    Put16(std::uint16_t(16 * n - 16 * power));
    const std::size_t directory = out.size();
    TtReserve(out, 16u * n);
    out.resize(directory + 16u * n, 0);

    std::vector<Written> written;
    bool haveHead = false;
    for (const TtTableSpec* spec : chosen) {
        const TtRecord& source = *Find(spec->tag);
        const std::size_t start = out.size();
        // Taken anew for each table, since Glyf may have added components to `kept`.
        const std::uint16_t count = std::uint16_t(kept.size());
        bool ok = false;
        switch (spec->handler) {
        case TtHandler::Glyf:
            ok = Glyf(source);
            break;
        case TtHandler::Head:
            ok = CopyPatched(source, 0xFFFFFFFFu, 0);
            if (ok) {
                // The adjustment must be zero while the checksums of "head" and of the whole file
                // are taken; the real value goes in at the end. Open has checked that "head" is
                // long enough for it.
                TtSet32(&out[start + 8], 0);
                checkSumAdjustmentPos = start + 8;
                haveHead = true;
            }
            break;
        case TtHandler::Hhea:
        case TtHandler::Vhea:
            ok = CopyPatched(source, 34, count);
            break;
        case TtHandler::Hmtx:
            ok = Metrics(TtTag("hhea"), TtTag("hmtx"));
            break;
        case TtHandler::Vmtx:
            ok = Metrics(TtTag("vhea"), TtTag("vmtx"));
            break;
        case TtHandler::Loca:
            ok = Loca();
            break;
        case TtHandler::Maxp:
            ok = CopyPatched(source, 4, count);
            break;
        case TtHandler::Copy:
            ok = CopyPatched(source, 0xFFFFFFFFu, 0);
            break;
        }
        if (!ok)
            return false;
        const std::size_t length = out.size() - start;
        written.push_back({spec->tag, TtChecksum(out.data() + start, length), std::uint32_t(start),
            std::uint32_t(length)});
        // Each table starts on a 4-byte boundary. The padding is left out of the recorded length
        // and does not alter the checksum, which already counts a short last word as zero-filled.
        TtReserve(out, 3);
        while (out.size() % 4)
            out.push_back(0);
    }
    if (!haveHead)
        return false;
    // Readers look tables up by binary search: the directory is sorted by tag.
    std::sort(written.begin(), written.end(),
        [](const Written& a, const Written& b) { return a.tag < b.tag; });
    for (std::size_t i = 0; i < written.size(); ++i) {
        std::uint8_t* e = &out[directory + 16 * i];
        TtSet32(e, written[i].tag);
        TtSet32(e + 4, written[i].checksum);
        TtSet32(e + 8, written[i].offset);
        TtSet32(e + 12, written[i].length);
    }
    // Comes after the directory is filled, as the sum covers it too. The field was zero in that
    // sum, so adding this value brings the sum of the finished file to 0xB1B0AFBA.
    TtSet32(&out[checkSumAdjustmentPos], 0xB1B0AFBAu - TtChecksum(out.data(), out.size()));
    return true;
}

CFXC_TTSubsetter::CFXC_TTSubsetter()
    : d(std::make_unique<Impl>())
{}

// Defaulted here, below the definition of Impl, because deleting an Impl needs the complete type.
CFXC_TTSubsetter::~CFXC_TTSubsetter() = default;

// Drops the previous font first, then fills a separate Impl and moves it in only when everything
// has passed. After a failure the object is therefore closed, not half open. The reader is kept
// for BuildSubset, so whatever it reads from must live that long.
int CFXC_TTSubsetter::Open(int faceIndex, FontReadFn reader)
{
    *d = Impl();
    Impl fresh;
    fresh.read = std::move(reader);
    if (!fresh.read || faceIndex < 0)
        return -1;
    try {
        std::uint8_t b[16];
        if (!fresh.Read(0, 4, b))
            return -1;
        std::uint32_t face = 0;
        // A collection lists the offsets of its faces from byte 12, so face 2 has its offset at
        // 20. For a single font `face` stays 0 and any non-negative index opens it.
        if (TtGet32(b) == TtTag("ttcf")) {
            std::uint32_t faces = 0;
            if (!fresh.Read32(8, faces) || std::uint32_t(faceIndex) >= faces ||
                !fresh.Read32(12 + 4 * std::uint64_t(faceIndex), face))
                return -1;
        }
        std::uint16_t numTables = 0;
        if (!fresh.Read16(std::uint64_t(face) + 4, numTables))
            return -1;
        for (std::uint16_t i = 0; i < numTables; ++i) {
            if (!fresh.Read(std::uint64_t(face) + 12 + 16u * i, 16, b))
                return -1;
            fresh.tables.push_back({TtGet32(b), TtGet32(b + 4), TtGet32(b + 8), TtGet32(b + 12)});
        }
        const Impl::TtRecord* head = fresh.Find(TtTag("head"));
        const Impl::TtRecord* maxp = fresh.Find(TtTag("maxp"));
        // The lengths cover the fields used here and in Build: up to byte 52 of "head" and the
        // glyph count at 4 in "maxp".
        if (!head || !maxp || !fresh.Find(TtTag("glyf")) || head->length < 54 || maxp->length < 6)
            return -1;
        std::uint32_t magic = 0;
        std::uint16_t locFormat = 0;
        if (!fresh.Read32(std::uint64_t(head->offset) + 12, magic) || magic != 0x5F0F3CF5u ||
            !fresh.Read16(std::uint64_t(head->offset) + 50, locFormat) ||
            !fresh.Read16(std::uint64_t(maxp->offset) + 4, fresh.numGlyphs) || fresh.numGlyphs == 0)
            return -1;
        fresh.locFormat = locFormat;
        if (const Impl::TtRecord* os2 = fresh.Find(TtTag("OS/2"))) {
            // Optional data: a short or unreadable "OS/2" does not stop the font from opening.
            if (os2->length < 10 || !fresh.Read16(std::uint64_t(os2->offset) + 8, fresh.fsType))
                fresh.fsType = 0;
        }
        fresh.keepMap.assign(fresh.numGlyphs, 0);
        fresh.kept.reserve(std::size_t(fresh.numGlyphs) + 1);
        // Glyph 0 is kept from the start, which reserves index 0 for it.
        fresh.kept.push_back(0);
        fresh.open = true;
        *d = std::move(fresh);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

// The raw fsType from "OS/2". It is also 0 when the table is absent or unusable, or no font is
// open.
std::uint16_t CFXC_TTSubsetter::EmbeddingRights() const
{
    return d->fsType;
}

// Call it after Open, which resets the choice to 1. The value 3 asks for both pairs, 0 for
// neither.
void CFXC_TTSubsetter::SetTablesWanted(int flags)
{
    d->flags = flags;
}

// Returns the glyph's index in the subset, for use in the text that refers to it. Later calls and
// BuildSubset only append, so the index stays valid until the next Open.
std::uint16_t CFXC_TTSubsetter::KeepGlyph(std::uint16_t sourceGlyph)
{
    return d->Keep(sourceGlyph);
}

// Includes glyph 0, and after BuildSubset also the components it pulled in, so the count can rise
// across a build.
int CFXC_TTSubsetter::KeptCount() const
{
    return d->open ? int(d->kept.size()) : 0;
}

// Returns 0 on success and -1 otherwise, with the output then empty. It can be called again after
// more glyphs are kept; each call writes the whole font anew.
int CFXC_TTSubsetter::BuildSubset()
{
    if (!d->open)
        return -1;
    try {
        if (d->Build())
            return 0;
    } catch (const std::bad_alloc&) {}
    d->out.clear();
    return -1;
}

// Refers to the internal buffer: the next BuildSubset or Open replaces its contents, so copy it
// first if it is needed longer.
const std::vector<std::uint8_t>& CFXC_TTSubsetter::Output() const
{
    return d->out;
}

}  // namespace qx::fxc
