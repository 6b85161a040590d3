/*
 * Builds font metrics and glyph sets as single self-contained memory blocks, and answers a printer
 * driver's queries about fonts and glyph runs. The two block constructors lay out header, tables
 * and strings in one zeroed buffer; the lookup functions then read that layout back through
 * offsets or pointers held in the header. The font and string queries go from the public object to
 * the engine record around it and return what the record refers to, without copying. Enumerating a
 * glyph run keeps its position in that record, so the enumerations of one string object share a
 * single cursor.
 */
#include "platform/ddi/ddi_font.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace qx::ddi {

// Giving either record a virtual function, for example, breaks standard layout and stops the build
// here, since a record and its first member would no longer be sure to share an address.
static_assert(std::is_standard_layout_v<EngFontObject>, "a FONTOBJ* points at its record");
static_assert(std::is_standard_layout_v<EngStrObject>, "a STROBJ* points at its record");

namespace {

const char16_t kEmpty[1] = {0};

// Rounds n up to a multiple of to: aligned(13, 8) is 20 / 8 * 8 = 16, and 16 stays 16.
std::size_t aligned(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

}  // namespace

// ---- Metrics ----

const WCHAR* IFIMETRICS_String(const IFIMETRICS* ifi, PTRDIFF offset)
{
    // The signed comparison comes first, so a zero or negative offset is refused before the cast
    // to ULONG could turn it into a huge value.
    if (!ifi || offset < PTRDIFF(sizeof(IFIMETRICS)) || ULONG(offset) + 2 > ifi->cjThis)
        return kEmpty;
    // The block ends with a NUL of every name it holds; a name without one reads as empty.
    const auto* base = reinterpret_cast<const unsigned char*>(ifi);
    const auto* text = reinterpret_cast<const WCHAR*>(base + offset);
    // Counted in whole 16-bit units up to cjThis, so the search for the NUL stays inside the
    // block: with cjThis 200 and offset 190, five units are examined.
    const std::size_t room = (ifi->cjThis - ULONG(offset)) / 2;
    for (std::size_t i = 0; i < room; ++i)
        if (text[i] == 0)
            return text;
    return kEmpty;
}

const BYTE* IFIMETRICS_CharSets(const IFIMETRICS* ifi)
{
    if (!ifi || ifi->dpCharSets < PTRDIFF(sizeof(IFIMETRICS)) ||
        ULONG(ifi->dpCharSets) + 16 > ifi->cjThis)
        return nullptr;
    return reinterpret_cast<const BYTE*>(ifi) + ifi->dpCharSets;
}

IfiMetricsBlock::IfiMetricsBlock(const IFIMETRICS& metrics, const std::u16string& family,
    const std::u16string& style, const std::u16string& face, const std::u16string& unique,
    const BYTE* charSets16)
{
    std::size_t size = sizeof(IFIMETRICS);
    const std::u16string* names[4] = {&family, &style, &face, &unique};
    PTRDIFF offsets[4] = {};
    // Each name takes its length plus one unit for the NUL, so a five-letter family name moves the
    // style name 12 bytes further on.
    for (int i = 0; i < 4; ++i) {
        offsets[i] = PTRDIFF(size);
        size += (names[i]->size() + 1) * 2;
    }
    const PTRDIFF charSets = PTRDIFF(size);
    size += 16;
    size = aligned(size, 8);
    // The zero fill supplies the names' terminators, as the copies below leave them out. The
    // vector's elements also give the header its alignment, which is why size was rounded to 8.
    m_storage.assign(size / 8, 0);
    auto* base = reinterpret_cast<unsigned char*>(m_storage.data());
    // The caller's metrics are copied first and then given this block's own size and offsets;
    // whatever those fields held before is meaningless here.
    IFIMETRICS head = metrics;
    head.cjThis = ULONG(size);
    head.dpwszFamilyName = offsets[0];
    head.dpwszStyleName = offsets[1];
    head.dpwszFaceName = offsets[2];
    head.dpwszUniqueName = offsets[3];
    head.dpCharSets = charSets;
    std::memcpy(base, &head, sizeof head);
    for (int i = 0; i < 4; ++i)
        std::memcpy(base + offsets[i], names[i]->data(), names[i]->size() * 2);
    if (charSets16)
        std::memcpy(base + charSets, charSets16, 16);
    else
        base[charSets] = DEFAULT_CHARSET;
}

const IFIMETRICS* IfiMetricsBlock::get() const
{
    return m_storage.empty() ? nullptr : reinterpret_cast<const IFIMETRICS*>(m_storage.data());
}

IFIMETRICS* IfiMetricsBlock::get()
{
    return m_storage.empty() ? nullptr : reinterpret_cast<IFIMETRICS*>(m_storage.data());
}

// ---- Glyph sets ----

FdGlyphSetBlock::FdGlyphSetBlock(std::vector<std::pair<WCHAR, HGLYPH>> pairs)
{
    // Stability matters for duplicates: equal characters keep their given order, so the erase
    // below leaves the handle that was listed first.
    std::stable_sort(
        pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }),
        pairs.end());
    // Runs of consecutive characters, at most 65535 long.
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // first pair, count
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // The length cap is there because cGlyphs is a USHORT. All 65536 characters would give a
        // run of 65535 from 0 and a second run holding just 0xFFFF.
        if (!runs.empty() && runs.back().second < 0xFFFF &&
            pairs[i].first == pairs[runs.back().first].first + runs.back().second)
            ++runs.back().second;
        else
            runs.push_back({i, 1});
    }
    // Room for one run is kept even when there are no pairs.
    const std::size_t head =
        offsetof(FD_GLYPHSET, awcrun) + std::max<std::size_t>(runs.size(), 1) * sizeof(WCRUN);
    const std::size_t handles = aligned(head, alignof(HGLYPH));
    const std::size_t size = aligned(handles + pairs.size() * sizeof(HGLYPH), 8);
    m_storage.assign(size / 8, 0);
    auto* base = reinterpret_cast<unsigned char*>(m_storage.data());
    auto* set = reinterpret_cast<FD_GLYPHSET*>(base);
    set->cjThis = ULONG(size);
    set->flAccel = 0;
    set->cGlyphsSupported = ULONG(pairs.size());
    set->cRuns = ULONG(runs.size());
    auto* table = reinterpret_cast<HGLYPH*>(base + handles);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        WCRUN& run = set->awcrun[r];
        run.wcLow = pairs[runs[r].first].first;
        run.cGlyphs = USHORT(runs[r].second);
        // An absolute address into m_storage, not an offset: a byte copy of the block would still
        // point into the original buffer.
        run.phg = table + runs[r].first;
        for (std::size_t k = 0; k < runs[r].second; ++k)
            run.phg[k] = pairs[runs[r].first + k].second;
    }
}

const FD_GLYPHSET* FdGlyphSetBlock::get() const
{
    return m_storage.empty() ? nullptr : reinterpret_cast<const FD_GLYPHSET*>(m_storage.data());
}

HGLYPH FD_GLYPHSET_Handle(const FD_GLYPHSET* set, WCHAR ch)
{
    if (!set)
        return HGLYPH_INVALID;
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        // The sum is taken in ULONG, so a run that ends at 0xFFFF has the limit 0x10000 instead of
        // wrapping to 0.
        if (ch >= run.wcLow && ULONG(ch) < ULONG(run.wcLow) + run.cGlyphs)
            return run.phg ? run.phg[ch - run.wcLow] : HGLYPH(ch);
    }
    return HGLYPH_INVALID;
}

// ---- Font objects ----

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* fo)
{
    return fo ? const_cast<IFIMETRICS*>(EngFontObjectOf(fo)->ifi) : nullptr;
}

FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* fo)
{
    return fo ? const_cast<FD_GLYPHSET*>(EngFontObjectOf(fo)->glyphSet) : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* fo)
{
    return fo ? EngFontObjectOf(fo)->xform : nullptr;
}

void* FONTOBJ_pvTrueTypeFontFile(FONTOBJ* fo, ULONG* size)
{
    const EngFontObject* record = fo ? EngFontObjectOf(fo) : nullptr;
    const bool has = record && record->fontFile && record->fontFileSize;
    if (size)
        *size = has ? record->fontFileSize : 0;
    return has ? const_cast<void*>(record->fontFile) : nullptr;
}

ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* fo, HGLYPH* handles)
{
    const FD_GLYPHSET* set = FONTOBJ_pfdg(fo);
    if (!set)
        return 0;
    ULONG count = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        // With null handles this just counts, so a caller can ask for the number first and then
        // pass an array of at least that many entries; the array's size is not checked.
        for (ULONG k = 0; k < run.cGlyphs; ++k, ++count)
            if (handles)
                handles[count] = run.phg ? run.phg[k] : HGLYPH(run.wcLow + k);
    }
    return count;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ*, ULONG, ULONG, HGLYPH*, void** glyphData)
{
    if (glyphData)
        *glyphData = nullptr;
    return 0;
}

// ---- Glyph runs ----

void STROBJ_vEnumStart(STROBJ* so)
{
    if (so)
        EngStrObjectOf(so)->next = 0;
}

BOOL STROBJ_bEnum(STROBJ* so, ULONG* count, GLYPHPOS** glyphs)
{
    if (count)
        *count = 0;
    if (glyphs)
        *glyphs = nullptr;
    if (!so || !so->pgp)
        return 0;
    EngStrObject* record = EngStrObjectOf(so);
    if (record->next >= so->cGlyphs)
        return 0;
    // A batch size of zero hands out the whole run at once.
    const ULONG batch = record->batchSize ? record->batchSize : so->cGlyphs;
    const ULONG n = std::min(batch, so->cGlyphs - record->next);
    if (count)
        *count = n;
    if (glyphs)
        *glyphs = so->pgp + record->next;
    record->next += n;
    // The result tells whether more glyphs follow, not whether this call gave any. Ten glyphs in
    // batches of four come as 4, 4 and 2 with results 1, 1 and 0, so the caller must use the batch
    // before it acts on the result.
    return record->next < so->cGlyphs ? 1 : 0;
}

BOOL STROBJ_bEnumPositionsOnly(STROBJ* so, ULONG* count, GLYPHPOS** glyphs)
{
    return STROBJ_bEnum(so, count, glyphs);
}

ULONG STROBJ_dwGetCodePage(STROBJ* so)
{
    return so ? EngStrObjectOf(so)->codePage : 0;
}

const WCHAR* STROBJ_pwszGlyphText(STROBJ* so, ULONG index, ULONG* count)
{
    if (count)
        *count = 0;
    if (!so || index >= so->cGlyphs || !EngStrObjectOf(so)->glyphTexts)
        return nullptr;
    const std::u16string& text = EngStrObjectOf(so)->glyphTexts[index];
    // Text of fewer than two UTF-16 units is reported as none, with count left at 0; a single
    // surrogate pair is long enough to be returned.
    if (text.size() < 2)
        return nullptr;
    if (count)
        *count = ULONG(text.size());
    return text.data();
}

const std::vector<EngActualText>* STROBJ_pActualText(STROBJ* so)
{
    if (!so)
        return nullptr;
    const std::vector<EngActualText>* spans = EngStrObjectOf(so)->actualText;
    // An empty list reads as null, so callers have one case to test.
    return spans && !spans->empty() ? spans : nullptr;
}

}  // namespace qx::ddi
