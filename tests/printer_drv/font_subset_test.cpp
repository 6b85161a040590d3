// The font subsetters: TrueType subsets (tables, checksums, composite glyphs, metrics tables,
// collections) and Type 1 subsets (glyph order, PFB and PFA, seac, the encoding), each loaded in
// FreeType, and damaged fonts refused.
#include "printer_drv/fxc_font_subset.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qx::fxc {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kUrw = "/usr/share/fonts/type1/urw-base35/";

// A file that cannot be opened gives an empty vector rather than an error, so a test notices a
// missing system font only through its own assertions on the bytes, the loaded face or the result
// of opening.
Bytes FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

Bytes BytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Both bounds are clamped to the buffer, so a start past the end gives an empty string and the
// default length means "to the end". Tests can therefore slice output of unknown size without
// checking it first.
std::string TextOf(const Bytes& b, std::size_t from = 0, std::size_t n = std::string::npos)
{
    from = std::min(from, b.size());
    n = std::min(n, b.size() - from);
    return std::string(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + n));
}

// Font tables are big-endian. The checked at() throws when the offset is out of range, so reading
// a field of a missing table, which Table() returns as empty, ends the test with an exception
// instead of reading stray memory.
std::uint16_t Get16(const Bytes& b, std::size_t at)
{
    return std::uint16_t(b.at(at) << 8 | b.at(at + 1));
}

std::uint32_t Get32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(Get16(b, at)) << 16 | Get16(b, at + 2);
}

// Only the low 16 bits are written. Negative coordinates converted to unsigned therefore come out
// as their two's complement, which is how the signed fields of the fixtures are made; Put16 works
// the same way.
void Set16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b.at(at) = std::uint8_t(v >> 8);
    b.at(at + 1) = std::uint8_t(v);
}

void Set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Set16(b, at, v >> 16);
    Set16(b, at + 2, v);
}

void Put16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v);
}

// Adds the range up as big-endian 32-bit words modulo 2^32, with missing bytes of the last word
// taken as zero. The five bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001. Zero padding
// after a table thus does not change its sum. The range itself must lie inside the buffer, as the
// indexing is unchecked.
std::uint32_t Checksum(const Bytes& b, std::size_t from, std::size_t n)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < n ? b[from + i + k] : 0);
        sum += word;
    }
    return sum;
}

// ---- FreeType ----

FT_Library FreeType()
{
    // One library serves every Face in the process. It is created on first use and never released,
    // so no Face can outlive it.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return library;
}

// Holds a FreeType face over bytes that it does not own. FreeType reads a memory face from the
// given buffer for as long as the face is open, so the vector passed in must outlive this object
// and must not be changed meanwhile.
struct Face {
    FT_Face face = nullptr;
    FT_Error error = 0;
    Face(const Bytes& data, int index = 0)
    {
        error = FT_New_Memory_Face(FreeType(), data.data(), FT_Long(data.size()), index, &face);
    }
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
    }
    // Copying is ruled out because two copies would both release the same face in their
    // destructors.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool ok() const { return error == 0 && face; }
    // The buffer starts zeroed, so a face without glyph names gives an empty string. Names are cut
    // to 127 characters.
    std::string GlyphName(int i) const
    {
        char name[128] = {0};
        FT_Get_Glyph_Name(face, FT_UInt(i), name, sizeof name);
        return name;
    }
};

// The unscaled outline and metrics of a glyph, to compare a subset's glyph with its source.
std::string Outline(const Face& f, int glyph, bool vertical = true)
{
    // NO_SCALE returns the font's own units, so two fonts can be compared exactly, with no
    // rounding to a pixel size and no hinting.
    if (FT_Load_Glyph(f.face, FT_UInt(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return "unloadable";
    const FT_GlyphSlot s = f.face->glyph;
    std::ostringstream o;
    o << "adv " << s->metrics.horiAdvance << " lsb " << s->metrics.horiBearingX;
    // The vertical advance is added only when the face has vertical metrics. A caller comparing a
    // source that has them with a subset built without them passes false, or the strings would
    // differ by this part alone.
    if (vertical && FT_HAS_VERTICAL(f.face))
        o << " vadv " << s->metrics.vertAdvance;
    // The exact wording matters: other tests search for "contours 0:" to recognise a blank glyph
    // and compare with the literal "adv 333 lsb 0 contours 0:". With ten contours the text is
    // "contours 10:", which that search does not match.
    o << " contours " << s->outline.n_contours << ":";
    for (int i = 0; i < s->outline.n_points; ++i)
        o << " " << s->outline.points[i].x << "," << s->outline.points[i].y;
    return o.str();
}

// ---- TrueType fixtures ----

std::uint32_t Tag(const std::string& t)
{
    // Each character goes through an unsigned byte so that none is sign-extended into the higher
    // ones. The string needs four characters, which is why short tags carry a trailing space, as
    // in "cvt ".
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
        std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

// The fields stand in the order of a directory record after its tag, since Directory() fills them
// by position.
struct TableEntry {
    std::uint32_t checksum, offset, length;
};

// The table directory of a face starting at `face`.
std::map<std::string, TableEntry> Directory(const Bytes& font, std::size_t face = 0)
{
    std::map<std::string, TableEntry> tables;
    // The table count is at byte 4 of the 12-byte header, and 16-byte records follow it. Offsets
    // are returned as stored, which means from the start of the file even when the face begins
    // further on in a collection.
    const int n = Get16(font, face + 4);
    for (int i = 0; i < n; ++i) {
        const std::size_t e = face + 12 + 16 * std::size_t(i);
        tables[TextOf(font, e, 4)] = {Get32(font, e + 4), Get32(font, e + 8), Get32(font, e + 12)};
    }
    return tables;
}

// A missing tag and a zero-length table both give an empty vector, so where presence matters the
// tests check Tags() as well. The slice trusts the directory's offset and length, so the font must
// hold the whole table.
Bytes Table(const Bytes& font, const std::string& tag)
{
    const auto dir = Directory(font);
    const auto it = dir.find(tag);
    if (it == dir.end())
        return {};
    return Bytes(
        font.begin() + it->second.offset, font.begin() + it->second.offset + it->second.length);
}

// A font file of the tables (in the map's order), each 4-aligned.
Bytes MakeSfnt(const std::map<std::string, Bytes>& tables)
{
    Bytes out;
    Put32(out, 0x00010000);
    Put16(out, std::uint32_t(tables.size()));
    // The three search fields stay zero in the fixtures. FreeType opens these fonts regardless,
    // and ExpectSoundSfnt checks the fields only on the subsetter's output.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    // Room for the whole directory is made first, because the records need offsets that are known
    // only as each table is appended. With six tables the data starts at 12 + 96 = 108.
    out.resize(12 + 16 * tables.size());
    std::size_t i = 0;
    for (const auto& [tag, data] : tables) {
        const std::size_t at = out.size();
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4)
            out.push_back(0);
        // The map iterates in ascending tag order, so the records come out sorted as the format
        // wants. DamagedFontsFail also relies on this order to find a record by its rank.
        const std::size_t e = 12 + 16 * i++;
        Set32(out, e, Tag(tag));
        Set32(out, e + 4, Checksum(out, at, data.size()));
        Set32(out, e + 8, std::uint32_t(at));
        // The recorded length is that of the data without its padding, while the next table starts
        // after the padding.
        Set32(out, e + 12, std::uint32_t(data.size()));
    }
    return out;
}

// A collection of the faces: the "ttcf" header, then each file with its table offsets moved.
Bytes MakeCollection(const std::vector<Bytes>& faces)
{
    Bytes out;
    Put32(out, Tag("ttcf"));
    Put32(out, 0x00010000);
    Put32(out, std::uint32_t(faces.size()));
    // The position of the offset array is remembered and its space reserved; each entry is filled
    // in once the face's start is known. With two faces the first one begins at 12 + 8 = 20.
    const std::size_t offsets = out.size();
    out.resize(out.size() + 4 * faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        while (out.size() % 4)
            out.push_back(0);
        const std::size_t base = out.size();
        Set32(out, offsets + 4 * i, std::uint32_t(base));
        out.insert(out.end(), faces[i].begin(), faces[i].end());
        const int n = Get16(out, base + 4);
        for (int t = 0; t < n; ++t) {
            // Byte 8 of each record is the table's offset. In a collection it counts from the
            // start of the file, not of the face, so the face's base is added; without this the
            // face would read its tables from the wrong place.
            const std::size_t e = base + 12 + 16 * std::size_t(t) + 8;
            Set32(out, e, Get32(out, e) + std::uint32_t(base));
        }
    }
    return out;
}

// A simple glyph of one closed contour through the points (on-curve).
Bytes SimpleGlyph(const std::vector<std::pair<int, int>>& points)
{
    Bytes g;
    // The starting bounds lie outside the coordinates in use, so the first point replaces all
    // four. Points must stay within plus or minus 10000 and there must be at least one, as the
    // last point's index is written as size - 1.
    int xMin = 10000, yMin = 10000, xMax = -10000, yMax = -10000;
    for (auto [x, y] : points) {
        xMin = std::min(xMin, x);
        yMin = std::min(yMin, y);
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
    }
    Put16(g, 1);
    for (int v : {xMin, yMin, xMax, yMax})
        Put16(g, std::uint32_t(v));
    Put16(g, std::uint32_t(points.size() - 1));
    Put16(g, 0);  // no instructions
    for (std::size_t i = 0; i < points.size(); ++i)
        g.push_back(0x01);  // on curve, 16-bit deltas
    // Coordinates are stored as differences from the previous point, the first from zero. The
    // square (100,0) (100,700) (500,700) (500,0) gives x values 100, 0, 400, 0 and then y values
    // 0, 700, 0, -700.
    int last = 0;
    for (auto [x, y] : points) {
        Put16(g, std::uint32_t(x - last));
        last = x;
    }
    last = 0;
    for (auto [x, y] : points) {
        Put16(g, std::uint32_t(y - last));
        last = y;
    }
    // Short "loca" offsets are stored halved, so each glyph must start at an even byte. A glyph
    // takes 14 + 5n bytes: 34 for four points, and 29 padded to 30 for three.
    while (g.size() % 2)
        g.push_back(0);
    return g;
}

// A small TrueType font with short "loca" offsets: glyph 0 a square, 1 a space (no bytes), 2 a
// triangle, 3 a composite of glyph 2 (word offsets, one scale) and glyph 4 (byte offsets, a
// two-by-two matrix) with two bytes of instructions, 4 a bar. Two long metrics, then bearings.
std::map<std::string, Bytes> SmallFontTables()
{
    std::vector<Bytes> glyphs;
    glyphs.push_back(SimpleGlyph({{100, 0}, {100, 700}, {500, 700}, {500, 0}}));
    glyphs.push_back({});
    glyphs.push_back(SimpleGlyph({{0, 0}, {300, 600}, {600, 0}}));
    Bytes composite;
    // A contour count of -1 marks a composite glyph. Its components start after this count and the
    // four box values, at byte 10, so the two component indices sit at bytes 12 and 22, which the
    // tests rely on.
    Put16(composite, std::uint32_t(-1));
    for (int v : {0, 0, 900, 800})
        Put16(composite, std::uint32_t(v));
    Put16(composite, 0x0001 | 0x0002 | 0x0008 | 0x0020);  // words, xy values, scale, more
    Put16(composite, 2);
    Put16(composite, 300);
    Put16(composite, 100);
    Put16(composite, 0x2000);                    // scale 0.5
    // The "more components" bit 0x0020 is absent, which ends the list, and so is 0x0001, which
    // makes the two offsets single bytes instead of words.
    Put16(composite, 0x0002 | 0x0080 | 0x0100);  // xy values, two by two, instructions
    Put16(composite, 4);
    composite.push_back(10);
    composite.push_back(20);
    // In this 2.14 fixed-point form 0x4000 is 1.0, so the matrix is the identity. It still takes
    // eight bytes that a reader of the component list has to step over to reach the instructions.
    for (int v : {0x4000, 0, 0, 0x4000})
        Put16(composite, std::uint32_t(v));
    Put16(composite, 2);        // instruction length
    composite.push_back(0xB0);  // PUSHB[0] 0
    composite.push_back(0x00);
    glyphs.push_back(composite);
    glyphs.push_back(SimpleGlyph({{50, 0}, {50, 500}, {150, 500}, {150, 0}}));
    const int numGlyphs = int(glyphs.size());

    std::map<std::string, Bytes> t;
    Bytes& glyf = t["glyf"];
    Bytes& loca = t["loca"];
    // The glyphs take 34, 0, 30, 38 and 34 bytes, so "loca" holds the halved starts 0, 17, 17, 32
    // and 51. The empty glyph 1 is seen only in its start being equal to the next one.
    for (const Bytes& g : glyphs) {
        Put16(loca, std::uint32_t(glyf.size() / 2));
        glyf.insert(glyf.end(), g.begin(), g.end());
    }
    // One entry more than there are glyphs: 136 / 2 = 68 marks the end of the last glyph.
    Put16(loca, std::uint32_t(glyf.size() / 2));

    Bytes& head = t["head"];
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    // The placeholder is deliberately not zero, so a subset that merely copied it would fail the
    // checksum adjustment test in ExpectSoundSfnt.
    Put32(head, 0x12345678);  // checkSumAdjustment, replaced
    Put32(head, 0x5F0F3CF5);
    Put16(head, 0x000B);
    Put16(head, 1000);
    head.resize(head.size() + 16, 0);  // created, modified
    for (int v : {0, 0, 900, 800})
        Put16(head, std::uint32_t(v));
    Put16(head, 0);
    Put16(head, 8);
    Put16(head, 2);
    Put16(head, 0);  // short offsets
    Put16(head, 0);

    Bytes& maxp = t["maxp"];
    Put32(maxp, 0x00010000);
    Put16(maxp, std::uint32_t(numGlyphs));
    for (int v : {64, 4, 64, 4, 2, 0, 0, 0, 0, 0, 0, 4, 2})
        Put16(maxp, std::uint32_t(v));

    Bytes& hhea = t["hhea"];
    Put32(hhea, 0x00010000);
    for (int v : {800, -200, 0, 1000, 0, 0, 900, 1, 0, 0, 0, 0, 0, 0, 0})
        Put16(hhea, std::uint32_t(v));
    Put16(hhea, 2);  // numberOfHMetrics
    Bytes& hmtx = t["hmtx"];
    // Two advance and bearing pairs, 600/100 and 250/0. Glyphs 2 to 4 have only a bearing and
    // share the last advance, 250, so a subset that reorders glyphs has to look their advances up
    // rather than copy them.
    for (int v : {600, 100, 250, 0})
        Put16(hmtx, std::uint32_t(v));
    for (int v : {0, 0, 50})  // bearings of glyphs 2, 3, 4
        Put16(hmtx, std::uint32_t(v));
    return t;
}

// The same font with vertical metrics: "vhea" like "hhea", "vmtx" with three long metrics.
std::map<std::string, Bytes> WithVerticalMetrics(std::map<std::string, Bytes> t)
{
    Bytes vhea = t["hhea"];
    // Byte 34 is the number of long metrics in both header tables. With three of them, glyphs 3
    // and 4 have only bearings, 10 and 20, and take the advance 800 of the third pair.
    Set16(vhea, 34, 3);
    t["vhea"] = vhea;
    Bytes& vmtx = t["vmtx"];
    for (int v : {1000, 100, 900, 0, 800, 200})
        Put16(vmtx, std::uint32_t(v));
    for (int v : {10, 20})
        Put16(vmtx, std::uint32_t(v));
    return t;
}

Bytes SmallFont()
{
    return MakeSfnt(SmallFontTables());
}

// The results start at -1, so when opening fails the build result already reads as failed without
// BuildSubset being called.
struct TtResult {
    int open = -1;
    int build = -1;
    Bytes output;
};

// Runs the whole sequence: open a face, choose the metrics tables, keep the glyphs, build, fetch
// the output. In flags, bit 1 asks for the horizontal metrics tables and bit 2 for the vertical
// ones. The font buffer has to stay alive throughout, as the reader is given only a pointer and a
// size.
TtResult SubsetTrueType(
    const Bytes& font, const std::vector<int>& glyphs, int flags = 1, int face = 0)
{
    TtResult r;
    CFXC_TTSubsetter s;
    r.open = s.Open(face, MemoryFontReader(font.data(), font.size()));
    if (r.open != 0)
        return r;
    s.SetTablesWanted(flags);
    for (int g : glyphs)
        s.KeepGlyph(std::uint16_t(g));
    r.build = s.BuildSubset();
    // The output is taken even after a failed build, so that DamagedFontsFail can check that it is
    // then empty.
    r.output = s.Output();
    return r;
}

// The structure every TrueType subset has: the offset table's search fields, 4-aligned tables
// with zero padding, each table's checksum, and the file's checksum adjustment.
void ExpectSoundSfnt(const Bytes& out)
{
    ASSERT_GE(out.size(), 12u);
    EXPECT_EQ(Get32(out, 0), 0x00010000u);
    const int n = Get16(out, 4);
    int power = 1, log2 = 0;
    // Finds the largest power of two not above the table count, from which the three search fields
    // follow. Ten tables give 8 and log 3, so the fields must be 128, 3 and 160 - 128 = 32.
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    EXPECT_EQ(Get16(out, 6), 16 * power);
    EXPECT_EQ(Get16(out, 8), log2);
    EXPECT_EQ(Get16(out, 10), 16 * n - 16 * power);
    EXPECT_EQ(out.size() % 4, 0u);
    std::uint32_t previous = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t e = 12 + 16 * std::size_t(i);
        const std::uint32_t tag = Get32(out, e);
        // A strictly greater tag demands sorted records and at the same time rules out a tag that
        // appears twice.
        EXPECT_GT(tag, previous) << "directory sorted by tag";
        previous = tag;
        const std::uint32_t offset = Get32(out, e + 8);
        const std::uint32_t length = Get32(out, e + 12);
        EXPECT_EQ(offset % 4, 0u) << TextOf(out, e, 4);
        ASSERT_LE(std::size_t(offset) + length, out.size());
        for (std::size_t p = offset + length; p % 4; ++p)
            EXPECT_EQ(out[p], 0) << "padding of " << TextOf(out, e, 4);
        Bytes table(out.begin() + offset, out.begin() + offset + length);
        // The checksum of "head" is defined with its adjustment field taken as zero, because that
        // field is filled in last, from the sum of the whole file. The other tables are summed as
        // they stand.
        if (tag == Tag("head"))
            Set32(table, 8, 0);
        EXPECT_EQ(Get32(out, e + 4), Checksum(table, 0, table.size())) << TextOf(out, e, 4);
    }
    const auto directory = Directory(out);
    const auto head = directory.find("head");
    ASSERT_NE(head, directory.end());
    // The adjustment is checked by working it out again: clear the field in a copy, add up the
    // whole file and subtract the sum from the constant. The file must be a multiple of four bytes
    // long for the sum to equal that of its header and tables, which was checked above.
    Bytes zeroed = out;
    Set32(zeroed, head->second.offset + 8, 0);
    EXPECT_EQ(
        Get32(out, head->second.offset + 8), 0xB1B0AFBAu - Checksum(zeroed, 0, zeroed.size()));
}

std::set<std::string> Tags(const Bytes& font)
{
    std::set<std::string> tags;
    for (const auto& [tag, e] : Directory(font))
        tags.insert(tag);
    return tags;
}

// ---- TrueType ----

TEST(TrueTypeSubset, DejaVuSubsetsAreSoundAndKeepTheirGlyphs)
{
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"}) {
        SCOPED_TRACE(file);
        const Bytes font = FileBytes(kDejaVu + file);
        ASSERT_FALSE(font.empty());
        Face source(font);
        ASSERT_TRUE(source.ok());

        CFXC_TTSubsetter s;
        ASSERT_EQ(s.Open(0, MemoryFontReader(font.data(), font.size())), 0);
        EXPECT_EQ(s.EmbeddingRights(), FT_Get_FSType_Flags(source.face));
        // New indices in order of first use; a glyph shown again keeps its index.
        std::vector<int> kept = {0};
        // The text repeats letters on purpose. In "Hello" H becomes 1, e 2 and l 3; the second l
        // must return 3 again, and o becomes 4. The position in `kept` is the expected new index.
        for (char32_t c : std::u32string(U"Hello, wörld — Ωμέγα Жж")) {
            const int g = int(FT_Get_Char_Index(source.face, c));
            ASSERT_NE(g, 0);
            const auto at = std::find(kept.begin(), kept.end(), g);
            const int expected = int(at - kept.begin());
            if (at == kept.end())
                kept.push_back(g);
            EXPECT_EQ(s.KeepGlyph(std::uint16_t(g)), expected);
        }
        EXPECT_EQ(s.KeepGlyph(0), 0);
        // The glyph count itself is the first invalid index. It must return 0, the index of the
        // missing glyph, and leave the list unchanged, which the count check after it confirms.
        EXPECT_EQ(s.KeepGlyph(std::uint16_t(source.face->num_glyphs)), 0);
        EXPECT_EQ(s.KeptCount(), int(kept.size()));
        ASSERT_EQ(s.BuildSubset(), 0);
        const Bytes& out = s.Output();
        ExpectSoundSfnt(out);
        // Accented letters may be composites whose components joined the list.
        ASSERT_GE(s.KeptCount(), int(kept.size()));

        EXPECT_EQ(Tags(out),
            (std::set<std::string> {
                "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "prep"}));
        for (const char* copied : {"name", "cvt ", "fpgm", "prep"})
            EXPECT_EQ(Table(out, copied), Table(font, copied)) << copied;
        const std::size_t count = std::size_t(s.KeptCount());
        // These counts follow the list as it is after building, since components may have joined
        // it. Each kept glyph has its own long metric, hence four bytes of "hmtx" per glyph and as
        // many long metrics as glyphs.
        EXPECT_EQ(Get16(Table(out, "maxp"), 4), count);
        EXPECT_EQ(Get16(Table(out, "hhea"), 34), count);
        EXPECT_EQ(Table(out, "hmtx").size(), 4 * count);
        EXPECT_EQ(Table(out, "loca").size(), 4 * (count + 1));
        Bytes head = Table(out, "head"), sourceHead = Table(font, "head");
        // The adjustment differs between the two files, so it is cleared on both sides. Everything
        // else in "head" must match, including the field that tells whether "loca" has short or
        // long entries.
        Set32(head, 8, 0);
        Set32(sourceHead, 8, 0);
        EXPECT_EQ(head, sourceHead);

        Face subset(out);
        ASSERT_TRUE(subset.ok()) << subset.error;
        EXPECT_EQ(subset.face->num_glyphs, long(count));
        // Only the glyphs asked for are compared here; components added during the build follow
        // them in the list. The subset has no "cmap", so its glyphs are reached by their new
        // index.
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(Outline(subset, int(i)), Outline(source, kept[i])) << "new glyph " << i;
    }
}

TEST(TrueTypeSubset, CompositeGlyphsPullInTheirComponents)
{
    const Bytes font = FileBytes(kDejaVu + "DejaVuSans.ttf");
    Face source(font);
    ASSERT_TRUE(source.ok());
    const int aacute = int(FT_Get_Char_Index(source.face, U'Á'));
    const int a = int(FT_Get_Char_Index(source.face, U'A'));
    ASSERT_EQ(
        FT_Load_Glyph(source.face, FT_UInt(aacute), FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE), 0);
    // NO_RECURSE makes FreeType report the parts of the glyph instead of merging them into one
    // outline. These assertions make sure the installed font really stores this letter as a
    // composite of two parts, or the test would prove nothing.
    ASSERT_EQ(source.face->glyph->format, FT_GLYPH_FORMAT_COMPOSITE);
    ASSERT_EQ(source.face->glyph->num_subglyphs, 2u);

    CFXC_TTSubsetter s;
    ASSERT_EQ(s.Open(0, MemoryFontReader(font.data(), font.size())), 0);
    s.SetTablesWanted(3);
    EXPECT_EQ(s.KeepGlyph(std::uint16_t(aacute)), 1);
    // Keeping a composite adds just that glyph: the list is glyph 0 and Á. The parts are found
    // only while building.
    EXPECT_EQ(s.KeptCount(), 2);
    ASSERT_EQ(s.BuildSubset(), 0);
    // Both components joined the list after the composite, renumbered; counts follow them.
    EXPECT_EQ(s.KeptCount(), 4);
    // Asking for A after the build adds nothing and returns the index it already has. That index
    // is 2, directly after the composite at 1, which shows that A came in as the first component.
    EXPECT_EQ(s.KeepGlyph(std::uint16_t(a)), 2);
    const Bytes& out = s.Output();
    ExpectSoundSfnt(out);
    EXPECT_EQ(Get16(Table(out, "maxp"), 4), 4);
    EXPECT_EQ(Get16(Table(out, "hhea"), 34), 4);
    Face subset(out);
    ASSERT_TRUE(subset.ok());
    EXPECT_EQ(subset.face->num_glyphs, 4);
    EXPECT_EQ(Outline(subset, 1), Outline(source, aacute));
    EXPECT_EQ(Outline(subset, 2), Outline(source, a));
}

TEST(TrueTypeSubset, SmallFontCompositeFlagsShortOffsetsAndEmptyGlyphs)
{
    const Bytes font = SmallFont();
    Face source(font);
    ASSERT_TRUE(source.ok()) << source.error;
    CFXC_TTSubsetter s;
    ASSERT_EQ(s.Open(0, MemoryFontReader(font.data(), font.size())), 0);
    EXPECT_EQ(s.EmbeddingRights(), 0);  // no "OS/2"
    EXPECT_EQ(s.KeepGlyph(3), 1);
    EXPECT_EQ(s.KeepGlyph(1), 2);
    EXPECT_EQ(s.KeepGlyph(5), 0);  // past numGlyphs
    ASSERT_EQ(s.BuildSubset(), 0);
    // The build goes through the list as it grows: glyph 3 at index 1 brings in 2 and 4, which
    // land behind glyph 1 at indices 3 and 4.
    ASSERT_EQ(s.KeptCount(), 5);  // 0, 3, 1, then the components 2 and 4
    const Bytes& out = s.Output();
    ExpectSoundSfnt(out);
    // A font without "name", "cvt ", "fpgm" and "prep" writes only the other six.
    EXPECT_EQ(Tags(out), (std::set<std::string> {"glyf", "head", "hhea", "hmtx", "loca", "maxp"}));
    const Bytes loca = Table(out, "loca");
    ASSERT_EQ(loca.size(), 2u * 6);
    // The space has no bytes: its entry equals the next one.
    EXPECT_EQ(Get16(loca, 2 * 2), Get16(loca, 3 * 2));
    // The composite: component indices renumbered, everything else (scale, matrix,
    // instructions) copied.
    const Bytes glyf = Table(out, "glyf");
    const Bytes sourceGlyf = Table(font, "glyf");
    const Bytes sourceLoca = Table(font, "loca");
    // Doubling the entries 32 and 51 gives bytes 64 to 102, the 38 bytes of the composite.
    const std::size_t from = 2u * Get16(sourceLoca, 3 * 2), to = 2u * Get16(sourceLoca, 4 * 2);
    Bytes expected(sourceGlyf.begin() + from, sourceGlyf.begin() + to);
    // Source glyph 2 is now number 3 and source glyph 4 is still number 4, so the second index
    // only happens to keep its value. These are the only bytes of the composite that may differ
    // from the source.
    Set16(expected, 12, 3);
    Set16(expected, 12 + 10, 4);
    const std::size_t at = 2u * Get16(loca, 1 * 2);
    EXPECT_EQ(Bytes(glyf.begin() + at, glyf.begin() + 2u * Get16(loca, 2 * 2)), expected);
    // Metrics of glyphs past the long metrics: the last advance and their own bearing.
    const Bytes hmtx = Table(out, "hmtx");
    // One advance and bearing pair for each of the source glyphs 0, 3, 1, 2 and 4. The last three
    // glyphs of the source have no advance of their own and take 250; glyph 4 brings its bearing
    // of 50.
    const std::vector<int> metrics = {600, 100, 250, 0, 250, 0, 250, 0, 250, 50};
    for (std::size_t i = 0; i < metrics.size(); ++i)
        EXPECT_EQ(std::int16_t(Get16(hmtx, 2 * i)), metrics[i]) << i;

    Face subset(out);
    ASSERT_TRUE(subset.ok()) << subset.error;
    // Maps each new index to its source glyph, in the order given by the kept glyphs and then the
    // components.
    const int sourceOf[] = {0, 3, 1, 2, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Outline(subset, i), Outline(source, sourceOf[i])) << i;
}

TEST(TrueTypeSubset, MetricsTablesFollowTheFlags)
{
    auto tables = WithVerticalMetrics(SmallFontTables());
    Bytes os2(78, 0);
    // Byte 8 of "OS/2" holds the embedding rights. They are read on opening, yet the table itself
    // is not among those written to a subset, as the expected tags below show.
    Set16(os2, 8, 0x0004);
    tables["OS/2"] = os2;
    const Bytes font = MakeSfnt(tables);
    Face source(font);
    ASSERT_TRUE(source.ok());
    // Bit 1 controls "hhea" and "hmtx", bit 2 "vhea" and "vmtx", each pair independently of the
    // other. The remaining four tables are written whatever the flags say.
    const struct {
        int flags;
        std::set<std::string> tags;
    } cases[] = {
        {0, {"glyf", "head", "loca", "maxp"}},
        {1, {"glyf", "head", "hhea", "hmtx", "loca", "maxp"}},
        {2, {"glyf", "head", "vhea", "vmtx", "loca", "maxp"}},
        {3, {"glyf", "head", "hhea", "hmtx", "vhea", "vmtx", "loca", "maxp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CFXC_TTSubsetter s;
        ASSERT_EQ(s.Open(0, MemoryFontReader(font.data(), font.size())), 0);
        EXPECT_EQ(s.EmbeddingRights(), 0x0004);
        s.SetTablesWanted(c.flags);
        s.KeepGlyph(4);
        ASSERT_EQ(s.BuildSubset(), 0);
        const Bytes& out = s.Output();
        ExpectSoundSfnt(out);
        EXPECT_EQ(Tags(out), c.tags);
        if (c.flags & 2) {
            EXPECT_EQ(Get16(Table(out, "vhea"), 34), 2);
            // Glyph 4 lies past the three long vertical metrics.
            const Bytes vmtx = Table(out, "vmtx");
            // Glyph 0 keeps its pair 1000/100. Glyph 4 takes the advance 800 of the last long
            // metric and its own bearing 20, the second of the two extra bearings.
            const std::vector<int> expected = {1000, 100, 800, 20};
            ASSERT_EQ(vmtx.size(), 8u);
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(Get16(vmtx, 2 * i), expected[i]) << i;
        }
        // Only subsets with horizontal metrics are loaded in FreeType; the other two cases are
        // checked by their tables alone. The source has vertical metrics in each case, so they
        // enter the comparison only when the subset was asked to have them too.
        if (c.flags & 1) {
            Face subset(out);
            ASSERT_TRUE(subset.ok());
            EXPECT_EQ(bool(FT_HAS_VERTICAL(subset.face)), bool(c.flags & 2));
            EXPECT_EQ(Outline(subset, 1), Outline(source, 4, c.flags & 2));
        }
    }
}

TEST(TrueTypeSubset, CollectionFaceChosenByIndex)
{
    const Bytes sans = FileBytes(kDejaVu + "DejaVuSans.ttf");
    const Bytes small = SmallFont();
    const Bytes collection = MakeCollection({sans, small});
    const std::vector<int> glyphs = {3, 1, 4};
    const TtResult fromSans = SubsetTrueType(sans, glyphs);
    const TtResult fromSmall = SubsetTrueType(small, glyphs);
    const TtResult face0 = SubsetTrueType(collection, glyphs, 1, 0);
    const TtResult face1 = SubsetTrueType(collection, glyphs, 1, 1);
    ASSERT_EQ(fromSans.build, 0);
    ASSERT_EQ(fromSmall.build, 0);
    ASSERT_EQ(face0.build, 0);
    ASSERT_EQ(face1.build, 0);
    // A face taken from a collection must give byte for byte the subset of the same font standing
    // alone, so neither the face's position in the file nor its shifted table offsets may show in
    // the output.
    EXPECT_EQ(face0.output, fromSans.output);
    EXPECT_EQ(face1.output, fromSmall.output);
    // Two faces have the indices 0 and 1, so the first index past them and a negative one must
    // both fail on opening.
    EXPECT_EQ(SubsetTrueType(collection, glyphs, 1, 2).open, -1);
    EXPECT_EQ(SubsetTrueType(collection, glyphs, 1, -1).open, -1);
}

TEST(TrueTypeSubset, DamagedFontsFail)
{
    const Bytes good = SmallFont();
    const auto dir = Directory(good);
    // Gives the file position of a tag's directory record, whose first byte is the tag. It works
    // because the map and the records have the same order: "glyf" is at 12 and "head" at 28.
    // Overwriting that byte with 'x' hides the table from a lookup by name.
    auto entryOf = [&](const std::string& tag) {
        int i = 0;
        for (const auto& [t, e] : dir) {
            if (t == tag)
                return std::size_t(12 + 16 * i);
            ++i;
        }
        return std::size_t(0);
    };
    // The file position of a glyph's data: for glyph 3 this is 108 + 2 * 32 = 172.
    auto glyphAt = [&](int g) {
        return dir.at("glyf").offset + 2u * Get16(Table(good, "loca"), 2 * std::size_t(g));
    };
    // The two results separate damage found on opening from damage found only on building. Opening
    // needs a readable "head" and "maxp" and an entry for "glyf", whereas "loca", the glyph data
    // and the metrics are first needed by the build. Offsets and lengths near 0xFFFFFFF0 would
    // wrap to small values in a 32-bit sum: 0xFFFFFFF0 + 54 is 38, which lies inside the 396-byte
    // file.
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
        int open;
        int build;
    } cases[] = {
        {"sound", [](Bytes&) {}, 0, 0},
        {"empty", [](Bytes& b) { b.clear(); }, -1, -1},
        {"directory cut", [](Bytes& b) { b.resize(40); }, -1, -1},
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, -1, -1},
        {"more tables than bytes", [](Bytes& b) { Set16(b, 4, 0xFFFF); }, -1, -1},
        {"no head", [&](Bytes& b) { b[entryOf("head")] = 'x'; }, -1, -1},
        {"no glyf", [&](Bytes& b) { b[entryOf("glyf")] = 'x'; }, -1, -1},
        {"no maxp", [&](Bytes& b) { b[entryOf("maxp")] = 'x'; }, -1, -1},
        {"no loca", [&](Bytes& b) { b[entryOf("loca")] = 'x'; }, 0, -1},
        {"bad head magic", [&](Bytes& b) { Set32(b, dir.at("head").offset + 12, 0); }, -1, -1},
        {"head past the end", [&](Bytes& b) { Set32(b, entryOf("head") + 8, 0xFFFFFFF0u); }, -1,
            -1},
        {"glyf past the end", [&](Bytes& b) { Set32(b, entryOf("glyf") + 8, 0x7FFFFFF0u); }, 0, -1},
        {"maxp longer than the file",
            [&](Bytes& b) { Set32(b, entryOf("maxp") + 12, 0xFFFFFFF0u); }, 0, -1},
        {"last bytes cut", [](Bytes& b) { b.resize(b.size() - 4); }, 0, -1},
        {"loca past the glyphs", [&](Bytes& b) { Set16(b, dir.at("loca").offset + 8, 0xFFF0); }, 0,
            -1},
        {"loca backwards", [&](Bytes& b) { Set16(b, dir.at("loca").offset + 4, 0); }, 0, -1},
        {"composite runs past its glyph",
            [&](Bytes& b) { Set16(b, glyphAt(3) + 10 + 10, 0x0003 | 0x0020 | 0x0080); }, 0, -1},
        {"no long metrics", [&](Bytes& b) { Set16(b, dir.at("hhea").offset + 34, 0); }, 0, -1},
        {"hmtx without hhea", [&](Bytes& b) { b[entryOf("hhea")] = 'x'; }, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes font = good;
        c.damage(font);
        // Glyphs 3 and 1 are chosen to touch the damaged places: glyph 3 is the composite and ends
        // at the "loca" entry set too high, and glyph 1 ends at the entry set back to 0.
        const TtResult r = SubsetTrueType(font, {3, 1});
        EXPECT_EQ(r.open, c.open);
        if (r.open == 0) {
            EXPECT_EQ(r.build, c.build);
            EXPECT_EQ(r.build == 0, !r.output.empty());
        }
    }
    // Without a font nothing is kept or built.
    CFXC_TTSubsetter none;
    // An object that was never opened answers with 0 and -1 instead of needing a check by its
    // caller; even glyph 0 is not in its list.
    EXPECT_EQ(none.KeepGlyph(1), 0);
    EXPECT_EQ(none.KeptCount(), 0);
    EXPECT_EQ(none.BuildSubset(), -1);
}

// ---- Type 1 fixtures ----

constexpr std::uint16_t kEexec = 55665;
constexpr std::uint16_t kCharString = 4330;

// The Type 1 cipher: each byte is combined with the high byte of a 16-bit state, and the state
// then moves on with the cipher byte. The key 55665 is 0xD971, so a first byte of 1 becomes 0xD9 ^
// 1 = 0xD8. The product is worked out in 32 unsigned bits because it can reach about 3.48 billion,
// more than a signed int holds.
Bytes Encrypt(const Bytes& plain, std::uint16_t key)
{
    Bytes out;
    std::uint16_t r = key;
    for (std::uint8_t p : plain) {
        const std::uint8_t c = std::uint8_t(p ^ (r >> 8));
        r = std::uint16_t((std::uint32_t(c) + r) * 52845u + 22719u);
        out.push_back(c);
    }
    return out;
}

Bytes Decrypt(const Bytes& cipher, std::uint16_t key)
{
    Bytes out;
    std::uint16_t r = key;
    for (std::uint8_t c : cipher) {
        out.push_back(std::uint8_t(c ^ (r >> 8)));
        // The state moves on with the cipher byte, as it does in Encrypt, not with the decrypted
        // one; otherwise the output would go wrong from the second byte on. The leading random
        // bytes stay in the result, so callers must skip or ignore them.
        r = std::uint16_t((std::uint32_t(c) + r) * 52845u + 22719u);
    }
    return out;
}

// Anything but a hexadecimal digit is skipped, so line breaks may stand anywhere, even between the
// two digits of a byte. A single digit left over at the end is dropped.
Bytes FromHex(const Bytes& text)
{
    Bytes out;
    int high = -1;
    for (std::uint8_t c : text) {
        if (!std::isxdigit(c))
            continue;
        const int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(std::uint8_t(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

std::string Hex(const Bytes& b, std::size_t lineLength)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
        // The line length counts bytes, not digits, so 32 gives lines of 64 characters.
        if ((i + 1) % lineLength == 0)
            s += '\n';
    }
    return s + "\n";
}

// A charstring of numbers and command names, encrypted with four leading bytes.
Bytes CharString(const std::string& program)
{
    const std::map<std::string, Bytes> commands = {{"hsbw", {13}}, {"rmoveto", {21}},
        {"rlineto", {5}}, {"closepath", {9}}, {"endchar", {14}}, {"seac", {12, 6}}};
    Bytes plain = {0, 0, 0, 0};
    std::istringstream in(program);
    for (std::string token; in >> token;) {
        const auto c = commands.find(token);
        if (c != commands.end()) {
            plain.insert(plain.end(), c->second.begin(), c->second.end());
            continue;
        }
        const int v = std::stoi(token);
        // Small numbers take one byte, the value plus 139. Larger ones take two: 600 gives 492 = 1
        // * 256 + 236 and so the bytes 248 and 236, and -700 gives 253 and 80. The two-byte form
        // ends at 1131 either way, so fixture programs must stay within that range.
        if (v >= -107 && v <= 107) {
            plain.push_back(std::uint8_t(v + 139));
        } else if (v >= 108 && v <= 1131) {
            plain.push_back(std::uint8_t((v - 108) / 256 + 247));
            plain.push_back(std::uint8_t((v - 108) % 256));
        } else {
            plain.push_back(std::uint8_t((-v - 108) / 256 + 251));
            plain.push_back(std::uint8_t((-v - 108) % 256));
        }
    }
    return Encrypt(plain, kCharString);
}

const std::map<std::string, std::string>& SmallGlyphPrograms()
{
    // In the "seac" program 65 and 194 are the codes of A and acute in Adobe's StandardEncoding,
    // not in the font's own encoding. The base and the accent are therefore found by their glyph
    // names, and both must be present in a font for the accented glyph to draw.
    static const std::map<std::string, std::string> programs = {
        {".notdef", "0 500 hsbw endchar"},
        {"A", "20 600 hsbw 0 0 rmoveto 280 700 rlineto 280 -700 rlineto closepath endchar"},
        {"B",
            "60 620 hsbw 0 0 rmoveto 0 700 rlineto 400 0 rlineto 0 -700 rlineto closepath "
            "endchar"},
        {"acute", "0 300 hsbw 100 750 rmoveto 100 150 rlineto 50 -50 rlineto closepath endchar"},
        // base A, accent acute moved 150 to the right
        {"Aacute", "20 600 hsbw 20 150 0 65 194 seac"},
    };
    return programs;
}

// `order` gives the glyphs and their sequence in the CharStrings dictionary, and each name needs a
// program in SmallGlyphPrograms(). `dashBar` chooses between the two usual pairs of names for the
// procedures around the binary data.
struct SmallType1 {
    std::vector<std::string> order = {".notdef", "A", "B", "acute", "Aacute"};
    bool dashBar = false;
};

// The clear text and the decrypted private part of a small Type 1 font.
std::pair<std::string, Bytes> SmallType1Parts(const SmallType1& o)
{
    // The comment inside the encoding contains the word "def" on purpose: a scan for the end of
    // the encoding that did not skip comments would stop there and leave part of the old encoding
    // behind.
    const std::string clear = "%!PS-AdobeFont-1.0: QxSmall 001\n"
                              "11 dict begin\n"
                              "/FontInfo 2 dict dup begin\n/FullName (Qx Small) readonly def\n"
                              "/FamilyName (Qx Small) readonly def\nend readonly def\n"
                              "/FontName /QxSmall def\n/PaintType 0 def\n/FontType 1 def\n"
                              "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                              "/FontBBox {0 0 1000 1000} readonly def\n"
                              "/Encoding 256 array\n% a def on this line does not end it\n"
                              "0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\n"
                              "readonly def\ncurrentdict end\ncurrentfile eexec\n";
    const std::string rd = o.dashBar ? "-|" : "RD";
    const std::string nd = o.dashBar ? "|-" : "ND";
    std::string text = "dup /Private 8 dict dup begin\n/" + rd +
        "{string currentfile exch readstring pop}executeonly def\n/" + nd +
        "{noaccess def}executeonly def\n/" + (o.dashBar ? "|" : "NP") +
        "{noaccess put}executeonly def\n/MinFeature{16 16}def\n/password 5839 def\n"
        "/BlueValues [] def\n2 index /CharStrings " +
        std::to_string(o.order.size()) + " dict dup begin\n";
    // Four leading bytes that a reader discards after decrypting. The first one encrypts to 0xD8,
    // which is no hexadecimal digit, so the section is recognised as binary.
    Bytes priv = {1, 2, 3, 4};
    // `text` still holds the private header on the first pass and the end of the previous entry on
    // later ones, so each pass writes pending text, then the name, length and binary data. The
    // length must be that of the encrypted charstring with its four leading bytes: 9 for .notdef,
    // which a later test searches for.
    for (const std::string& name : o.order) {
        const Bytes cs = CharString(SmallGlyphPrograms().at(name));
        text += "/" + name + " " + std::to_string(cs.size()) + " " + rd + " ";
        priv.insert(priv.end(), text.begin(), text.end());
        priv.insert(priv.end(), cs.begin(), cs.end());
        text = " " + nd + "\n";
    }
    text += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
            "mark currentfile closefile\n";
    priv.insert(priv.end(), text.begin(), text.end());
    return {clear, priv};
}

// Eight lines of 64 zeros, the 512 zeros that stand before "cleartomark" in a Type 1 font.
std::string Zeros()
{
    std::string z;
    for (int i = 0; i < 8; ++i)
        z.append(64, '0').push_back('\n');
    return z;
}

// Binary eexec text after the clear part (the form of the installed .t1 files).
Bytes RawType1(const std::string& clear, const Bytes& priv, const std::string& trailer)
{
    Bytes out = BytesOf(clear);
    const Bytes cipher = Encrypt(priv, kEexec);
    out.insert(out.end(), cipher.begin(), cipher.end());
    const std::string rest = "\n" + trailer;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

struct Type1Parts {
    Bytes clear;    // through "eexec" and the one byte after it
    Bytes cipher;   // the binary encrypted part
    Bytes trailer;  // the zeros and "cleartomark"
};

// Splits a binary-eexec font: the encrypted part ends where the zeros before "cleartomark" begin.
Type1Parts SplitType1(const Bytes& raw)
{
    const std::string text = TextOf(raw);
    // The first "eexec" ends the clear text. Six is its five letters and the single byte after it,
    // which still belongs to the clear part.
    const std::size_t eexec = text.find("eexec") + 6;
    std::size_t end = text.rfind("cleartomark");
    while (end > eexec && (text[end - 1] == '0' || std::isspace(std::uint8_t(text[end - 1]))))
        --end;
    return {BytesOf(text.substr(0, eexec)), BytesOf(text.substr(eexec, end - eexec)),
        BytesOf(text.substr(end))};
}

// A PFB segment is the byte 0x80, a type (1 for text, 2 for binary), the length in four bytes with
// the lowest first, and then the data. A length of 300 is written as 2C 01 00 00.
Bytes Segment(int type, const Bytes& data)
{
    Bytes s = {0x80, std::uint8_t(type)};
    const std::uint32_t n = std::uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        s.push_back(std::uint8_t(n >> (8 * i)));
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

Bytes ToPfb(const Bytes& raw)
{
    const Type1Parts p = SplitType1(raw);
    Bytes out = Segment(1, p.clear);
    for (const Bytes& s : {Segment(2, p.cipher), Segment(1, p.trailer)})
        out.insert(out.end(), s.begin(), s.end());
    // The end marker has type 3 and no length.
    out.push_back(0x80);
    out.push_back(0x03);
    return out;
}

Bytes ToPfa(const Bytes& raw)
{
    const Type1Parts p = SplitType1(raw);
    Bytes out = p.clear;
    const std::string hex = Hex(p.cipher, 32);
    out.insert(out.end(), hex.begin(), hex.end());
    out.insert(out.end(), p.trailer.begin(), p.trailer.end());
    return out;
}

Bytes SmallType1Font(const SmallType1& o = {})
{
    const auto [clear, priv] = SmallType1Parts(o);
    return RawType1(clear, priv, Zeros() + "cleartomark\n");
}

struct T1Result {
    int open = -1;
    int build = -1;
    Bytes output;
    std::uint32_t lengths[3] = {0, 0, 0};
    std::vector<std::string> keptNames;
};

// Runs the whole Type 1 sequence by glyph name, with form 1 for hexadecimal output and 2 for
// binary. Each name has to exist and, being added behind .notdef, must get an index above 0, so
// .notdef itself cannot be passed.
T1Result SubsetType1(const Bytes& font, const std::vector<std::string>& names, int form = 1)
{
    T1Result r;
    CFXC_T1Subsetter s;
    r.open = s.Open(
        MemoryFontReader(font.data(), font.size()), [n = std::uint32_t(font.size())] { return n; });
    if (r.open != 0)
        return r;
    s.SetOutputForm(form);
    for (const std::string& name : names) {
        const int index = s.GlyphIndexOfName(name);
        EXPECT_GE(index, 0) << name;
        EXPECT_GT(s.KeepGlyph(index), 0) << name;
    }
    r.build = s.BuildSubset();
    r.output = s.Output();
    r.lengths[0] = s.Length1();
    r.lengths[1] = s.Length2();
    r.lengths[2] = s.Length3();
    // The kept glyphs as the rebuilt encoding lists them, code = new index.
    const std::string clear = TextOf(r.output, 0, r.lengths[0]);
    // Reads the kept names back from the "dup <code> /<name> put" lines. Only 256 codes can be
    // encoded, so this helper fits subsets up to that size; the test of a larger one drives the
    // subsetter directly.
    for (int i = 0; i < s.KeptCount(); ++i) {
        const std::string line = "\ndup " + std::to_string(i) + " /";
        const std::size_t at = clear.find(line);
        EXPECT_NE(at, std::string::npos) << i;
        if (at != std::string::npos) {
            const std::size_t from = at + line.size();
            r.keptNames.push_back(clear.substr(from, clear.find(' ', from) - from));
        }
    }
    return r;
}

// The decrypted private section of a subset.
Bytes PrivateSection(const T1Result& r)
{
    const Bytes hex(
        r.output.begin() + r.lengths[0], r.output.begin() + r.lengths[0] + r.lengths[1]);
    return Decrypt(FromHex(hex), kEexec);
}

// ---- Type 1 ----

TEST(Type1Subset, GlyphOrderIsFreeTypes)
{
    const Bytes nimbus = FileBytes(kUrw + "NimbusSans-Regular.t1");
    ASSERT_FALSE(nimbus.empty()) << "fonts-urw-base35 is not installed";
    // FreeType puts .notdef at index 0. If the font has it elsewhere, it changes places with the
    // first glyph: B, A, .notdef becomes .notdef, A, B. If the font has none, one is added in
    // front and the first glyph moves to the end: B, A, acute becomes .notdef, A, acute, B.
    SmallType1 notdefLater;
    notdefLater.order = {"B", "A", ".notdef", "acute", "Aacute"};
    SmallType1 noNotdef;
    noNotdef.order = {"B", "A", "acute"};
    const struct {
        const char* name;
        Bytes font;
        std::vector<std::string> expected;  // empty: not written out here
    } cases[] = {
        {"URW binary", nimbus, {}},
        {"URW PFB", ToPfb(nimbus), {}},
        {"URW PFA", ToPfa(nimbus), {}},
        {".notdef third", SmallType1Font(notdefLater), {".notdef", "A", "B", "acute", "Aacute"}},
        {"no .notdef", SmallType1Font(noNotdef), {".notdef", "A", "acute", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Face face(c.font);
        ASSERT_TRUE(face.ok()) << face.error;
        CFXC_T1Subsetter s;
        ASSERT_EQ(s.Open(MemoryFontReader(c.font.data(), c.font.size()),
                      [&] { return std::uint32_t(c.font.size()); }),
            0);
        ASSERT_EQ(s.GlyphCount(), face.face->num_glyphs);
        for (int i = 0; i < s.GlyphCount(); ++i) {
            ASSERT_EQ(s.GlyphName(i), face.GlyphName(i)) << i;
            // The name must lead back to the same index, so the lookup has to follow the
            // rearranged order and not the order in the file.
            EXPECT_EQ(s.GlyphIndexOfName(s.GlyphName(i)), i);
        }
        if (!c.expected.empty()) {
            for (std::size_t i = 0; i < c.expected.size(); ++i)
                EXPECT_EQ(s.GlyphName(int(i)), c.expected[i]);
        }
        EXPECT_EQ(s.GlyphIndexOfName("no such glyph"), -1);
        EXPECT_EQ(s.GlyphName(s.GlyphCount()), "");
        if (c.expected.empty())
            continue;
        // The subset writes .notdef first (the font's own, or "0 333 hsbw endchar").
        const T1Result r = SubsetType1(c.font, {"B", "A"});
        ASSERT_EQ(r.build, 0);
        EXPECT_EQ(r.keptNames, (std::vector<std::string> {".notdef", "B", "A"}));
        Face subset(r.output);
        ASSERT_TRUE(subset.ok()) << subset.error;
        EXPECT_EQ(subset.GlyphName(0), ".notdef");
        // Five expected names mark the font with its own .notdef, whose outline must be carried
        // over with its width of 500. The other font gets the made-up glyph of width 333 without
        // contours.
        EXPECT_EQ(Outline(subset, 0),
            c.expected.size() == 5 ? Outline(face, 0) : "adv 333 lsb 0 contours 0:");
    }
}

TEST(Type1Subset, BinaryPfbAndPfaGiveTheSameSubset)
{
    const Bytes raw = FileBytes(kUrw + "NimbusSans-Regular.t1");
    ASSERT_FALSE(raw.empty());
    const std::vector<std::string> names = {"H", "e", "l", "o", "Aacute", "A", "eacute", "space"};
    const T1Result fromRaw = SubsetType1(raw, names);
    const T1Result fromPfb = SubsetType1(ToPfb(raw), names);
    const T1Result fromPfa = SubsetType1(ToPfa(raw), names);
    ASSERT_EQ(fromRaw.build, 0);
    ASSERT_EQ(fromPfb.build, 0);
    ASSERT_EQ(fromPfa.build, 0);
    // All three containers hold the same clear and private text, so the subsets must agree byte
    // for byte, which shows that nothing of the input's wrapping reaches the output.
    EXPECT_EQ(fromPfb.output, fromRaw.output);
    EXPECT_EQ(fromPfa.output, fromRaw.output);
    EXPECT_EQ(PrivateSection(fromPfb), PrivateSection(fromPfa));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fromPfb.lengths[i], fromRaw.lengths[i]);
        EXPECT_EQ(fromPfa.lengths[i], fromRaw.lengths[i]);
    }

    // The three sections: the clear text with the new encoding, newline and hexadecimal eexec
    // text, newline and the trailer.
    const T1Result& r = fromRaw;
    ASSERT_EQ(std::size_t(r.lengths[0]) + r.lengths[1] + r.lengths[2], r.output.size());
    const std::string clear = TextOf(r.output, 0, r.lengths[0]);
    EXPECT_NE(clear.find("/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                         "dup 0 /.notdef put\ndup 1 /H put\ndup 2 /e put\n"),
        std::string::npos);
    EXPECT_EQ(clear.find("StandardEncoding"), std::string::npos);
    // The clear part ends with a carriage return and the next one begins with a newline, so the
    // line break after "eexec" is split between the two sections. The lengths have to respect
    // that.
    EXPECT_EQ(clear.substr(clear.size() - 18), "currentfile eexec\r");
    const std::string middle = TextOf(r.output, r.lengths[0], r.lengths[1]);
    EXPECT_EQ(middle[0], '\n');
    // The hexadecimal text is one unbroken run of lower-case digits after that newline.
    EXPECT_EQ(middle.find_first_not_of("0123456789abcdef", 1), std::string::npos);
    EXPECT_EQ(TextOf(r.output, r.lengths[0] + r.lengths[1]), "\n" + Zeros() + "cleartomark\n");

    // The private section: the font's own up to "/CharStrings", the kept entries, the end.
    const Type1Parts parts = SplitType1(raw);
    const std::string sourcePrivate = TextOf(Decrypt(parts.cipher, kEexec));
    const std::string subsetPrivate = TextOf(PrivateSection(r));
    const std::size_t cs = sourcePrivate.find("/CharStrings");
    ASSERT_NE(cs, std::string::npos);
    // The sources are compared after decryption, where equal text up to the dictionary includes
    // the four leading bytes too.
    EXPECT_EQ(subsetPrivate.substr(0, cs), sourcePrivate.substr(0, cs));
    const std::string count = "/CharStrings " + std::to_string(r.keptNames.size()) + " ";
    EXPECT_EQ(subsetPrivate.substr(cs, count.size()), count);
    EXPECT_EQ(subsetPrivate.substr(subsetPrivate.size() - 11), " closefile\n");

    Face source(raw);
    Face subset(r.output);
    ASSERT_TRUE(subset.ok()) << subset.error;
    ASSERT_EQ(subset.face->num_glyphs, long(r.keptNames.size()));
    for (std::size_t i = 0; i < r.keptNames.size(); ++i) {
        EXPECT_EQ(subset.GlyphName(int(i)), r.keptNames[i]);
        // The glyphs sit at different indices in the two fonts, so the source glyph is looked up
        // by name.
        const int from = int(FT_Get_Name_Index(source.face, r.keptNames[i].c_str()));
        EXPECT_EQ(Outline(subset, int(i)), Outline(source, from)) << r.keptNames[i];
    }

    // The binary form: the same clear text, the eexec part in binary right after it (its first
    // byte above 0x7F), the same private section but for that ignored byte, the same glyphs.
    const T1Result binary = SubsetType1(raw, names, 2);
    ASSERT_EQ(binary.build, 0);
    EXPECT_EQ(TextOf(binary.output, 0, binary.lengths[0]), clear);
    // The hexadecimal section has one newline and two digits for each byte: 2001 characters stand
    // for 1000 bytes.
    EXPECT_EQ(binary.lengths[1], (r.lengths[1] - 1) / 2);
    EXPECT_EQ(TextOf(binary.output, binary.lengths[0] + binary.lengths[1]),
        TextOf(r.output, r.lengths[0] + r.lengths[1]));
    ASSERT_GT(binary.lengths[1], 4u);
    // A first byte of 0x80 or more can be neither white space nor a hexadecimal digit, so a reader
    // cannot mistake the section for hexadecimal text.
    EXPECT_GE(binary.output[binary.lengths[0]], 0x80);
    const Bytes binaryPrivate =
        Decrypt(Bytes(binary.output.begin() + binary.lengths[0],
                    binary.output.begin() + binary.lengths[0] + binary.lengths[1]),
            kEexec);
    // The first decrypted byte is left out, since it is chosen to give that high cipher byte. It
    // does not disturb the others, because decryption moves on with the cipher bytes actually
    // present.
    EXPECT_EQ(TextOf(binaryPrivate).substr(1), subsetPrivate.substr(1));
    Face binarySubset(binary.output);
    ASSERT_TRUE(binarySubset.ok()) << binarySubset.error;
    ASSERT_EQ(binarySubset.face->num_glyphs, long(r.keptNames.size()));
    for (std::size_t i = 0; i < r.keptNames.size(); ++i)
        EXPECT_EQ(Outline(binarySubset, int(i)), Outline(subset, int(i))) << r.keptNames[i];
}

TEST(Type1Subset, SeacKeepsBaseAndAccentFirst)
{
    for (const bool dashBar : {false, true}) {
        SCOPED_TRACE(dashBar ? "-| and |-" : "RD and ND");
        SmallType1 o;
        o.dashBar = dashBar;
        const Bytes font = SmallType1Font(o);
        const T1Result r = SubsetType1(font, {"Aacute", "B"});
        ASSERT_EQ(r.build, 0);
        // Keeping Aacute first adds A and acute at 1 and 2 and then the glyph itself at 3, so B
        // follows at 4. Unlike TrueType components, the parts go ahead of the glyph that uses
        // them.
        EXPECT_EQ(r.keptNames, (std::vector<std::string> {".notdef", "A", "acute", "Aacute", "B"}));
        const std::string priv = TextOf(PrivateSection(r));
        const std::string rd = dashBar ? " -| " : " RD ";
        const std::string nd = dashBar ? "|-\n" : "ND\n";
        EXPECT_NE(priv.find("/CharStrings 5 dict dup begin\n/.notdef "), std::string::npos);
        EXPECT_NE(priv.find(rd), std::string::npos);
        EXPECT_NE(priv.find(nd + "/A "), std::string::npos);
        EXPECT_NE(priv.find(nd + "\nend\nend\n"), std::string::npos);
        // The old encoding and the comment inside it are gone.
        const std::string clear = TextOf(r.output, 0, r.lengths[0]);
        EXPECT_EQ(clear.find("dup 65 /A put"), std::string::npos);
        EXPECT_EQ(clear.find("does not end it"), std::string::npos);
        EXPECT_NE(clear.find("dup 3 /Aacute put\ndup 4 /B put\nreadonly def\ncurrentdict end"),
            std::string::npos);

        Face source(font);
        Face subset(r.output);
        ASSERT_TRUE(subset.ok()) << subset.error;
        ASSERT_EQ(subset.face->num_glyphs, 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(subset.GlyphName(i), r.keptNames[std::size_t(i)]);
            EXPECT_EQ(Outline(subset, i),
                Outline(source,
                    int(FT_Get_Name_Index(source.face, r.keptNames[std::size_t(i)].c_str()))));
        }
    }
}

TEST(Type1Subset, MoreThan256KeptGlyphsEncodeTheFirst256)
{
    const Bytes font = FileBytes(kUrw + "NimbusSans-Regular.t1");
    CFXC_T1Subsetter s;
    ASSERT_EQ(s.Open(MemoryFontReader(font.data(), font.size()),
                  [&] { return std::uint32_t(font.size()); }),
        0);
    ASSERT_GT(s.GlyphCount(), 320);
    // Keeps the last 319 glyphs from the end backwards, which with .notdef makes 320. The glyph at
    // count - k gets the new index k, which is what the name check on index 300 relies on.
    for (int i = s.GlyphCount() - 1; i > s.GlyphCount() - 320; --i)
        s.KeepGlyph(i);
    ASSERT_EQ(s.KeptCount(), 320) << "no accented glyphs joined";
    ASSERT_EQ(s.BuildSubset(), 0);
    const std::string clear = TextOf(s.Output(), 0, s.Length1());
    int lines = 0;
    for (std::size_t at = clear.find("\ndup "); at != std::string::npos;
         at = clear.find("\ndup ", at + 1)) {
        std::istringstream line(clear.substr(at + 5, clear.find('\n', at + 1) - at - 5));
        int code = -1;
        std::string name;
        line >> code >> name;
        // The codes must run from 0 without a gap, so the line counter doubles as the expected
        // code. Glyphs from 256 on have no code but are still in the font, as the count of 320
        // shows.
        EXPECT_EQ(code, lines);
        ++lines;
    }
    EXPECT_EQ(lines, 256);
    Face subset(s.Output());
    ASSERT_TRUE(subset.ok()) << subset.error;
    EXPECT_EQ(subset.face->num_glyphs, 320);
    EXPECT_EQ(subset.GlyphName(300), s.GlyphName(s.GlyphCount() - 300));
}

TEST(Type1Subset, DamagedFontsFail)
{
    const auto [clear, priv] = SmallType1Parts({});
    const std::string trailer = Zeros() + "cleartomark\n";
    // Changes the decrypted text and encrypts it again, so the damage lies in the font's content
    // and not in its cipher. The text to replace must occur, or replace() throws. The length may
    // change, since the raw form stores no section lengths.
    auto withPrivate = [&](const std::string& from, const std::string& to) {
        std::string text = TextOf(priv);
        text.replace(text.find(from), from.size(), to);
        return RawType1(clear, BytesOf(text), trailer);
    };
    const Bytes good = RawType1(clear, priv, trailer);
    const Bytes pfb = ToPfb(good);
    const struct {
        const char* name;
        Bytes font;
        int open;
    } cases[] = {
        {"sound", good, 0},
        {"sound PFB", pfb, 0},
        {"empty", {}, -1},
        {"not a font", BytesOf("%!PS-Adobe-3.0\nshowpage\n currentfile eexec\n"), -1},
        {"cut in the private part",
            Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), -1},
        {"no eexec", BytesOf(clear.substr(0, clear.find("currentfile"))), -1},
        {"no cleartomark", RawType1(clear, priv, Zeros()), -1},
        {"no /Encoding",
            [&] {
                std::string c = clear;
                c.replace(c.find("/Encoding"), 9, "/Encodinx");
                return RawType1(c, priv, trailer);
            }(),
            -1},
        {"no CharStrings", withPrivate("/CharStrings", "/CharStringz"), -1},
        {"CharStrings count 0", withPrivate("/CharStrings 5", "/CharStrings 0"), -1},
        {"no closefile", withPrivate("closefile", "closefiles"), -1},
        {"no RD", withPrivate("/RD{", "/RX{"), -1},
        {"charstring longer than the text", withPrivate("/.notdef 9 RD", "/.notdef 99999 RD"), -1},
        {"PFB segment longer than the file",
            [&] {
                Bytes b = pfb;
                // Reaches the highest length byte of the second segment: 6 bytes of first header,
                // the clear text, 2 bytes of marker and type, then byte 3 of the length. Two bytes
                // of the first length are enough because the clear text is shorter than 65536. The
                // new length is at least 0x7F000000.
                b[2 + 6 + (b[2] | b[3] << 8) + 3] = 0x7F;  // the binary segment's length
                return b;
            }(),
            -1},
        {"PFB cut", Bytes(pfb.begin(), pfb.begin() + std::ptrdiff_t(pfb.size() - 40)), -1},
        {"PFB without the binary segment", Segment(1, BytesOf(clear)), -1},
        {"PFB binary first",
            [&] {
                Bytes b = pfb;
                b[1] = 2;
                return b;
            }(),
            -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFXC_T1Subsetter s;
        const int open = s.Open(MemoryFontReader(c.font.data(), c.font.size()),
            [&] { return std::uint32_t(c.font.size()); });
        EXPECT_EQ(open, c.open);
        // Here each damage is already found on opening, so building without a successful open must
        // give the same -1, and the object must report no glyphs.
        EXPECT_EQ(s.BuildSubset(), open);
        if (open != 0) {
            EXPECT_EQ(s.GlyphCount(), 0);
            EXPECT_EQ(s.KeepGlyph(1), 0);
        }
    }
    // A size function that promises more than the reader gives.
    CFXC_T1Subsetter s;
    EXPECT_EQ(s.Open(MemoryFontReader(good.data(), good.size()),
                  [&] { return std::uint32_t(good.size() + 100); }),
        -1);
    // Out-of-range indices keep nothing.
    ASSERT_EQ(s.Open(MemoryFontReader(good.data(), good.size()),
                  [&] { return std::uint32_t(good.size()); }),
        0);
    // The fixture has glyphs 0 to 4, so 5 is the first index past the end. Index 0 returns 0 for
    // another reason: .notdef is already in the list at that place, and it stays the only entry.
    for (int index : {-1, 0, 5, 1000})
        EXPECT_EQ(s.KeepGlyph(index), 0) << index;
    EXPECT_EQ(s.KeptCount(), 1);
}

// ---- Bare CFF ----

TEST(CffSubset, OnlyTheShownAndStandardGlyphsKeepTheirOutlines)
{
    const Bytes otf = FileBytes("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
    ASSERT_FALSE(otf.empty()) << "fonts-urw-base35 is not installed";
    Face wrapped(otf);
    ASSERT_TRUE(wrapped.ok());
    FT_ULong length = 0;
    // The first call, without a buffer, only reports the table's length; the second fills a buffer
    // of that size.
    ASSERT_EQ(FT_Load_Sfnt_Table(wrapped.face, TTAG_CFF, 0, nullptr, &length), 0);
    Bytes cff(length);
    ASSERT_EQ(FT_Load_Sfnt_Table(wrapped.face, TTAG_CFF, 0, cff.data(), &length), 0);
    Face source(cff);
    ASSERT_TRUE(source.ok());
    // FreeType returns 0 for an unknown name, so the checks for a value above 0 below make sure
    // that the font really has the two glyphs.
    const auto glyphOf = [&](const char* name) {
        return int(FT_Get_Name_Index(source.face, name));
    };
    // Shown: "A" (standard) and "Abreve" (not); "Aacute" is neither shown nor standard, "B" is
    // standard.
    const int shownOther = glyphOf("Abreve");
    const int blank = glyphOf("Aacute");
    ASSERT_GT(shownOther, 0);
    ASSERT_GT(blank, 0);
    Bytes subset;
    ASSERT_TRUE(SubsetBareCff(cff, {glyphOf("A"), shownOther}, subset));
    EXPECT_LT(subset.size(), cff.size() * 2 / 3);
    Face cut(subset);
    ASSERT_TRUE(cut.ok()) << cut.error;
    // Unlike the other two subsetters, this one keeps the glyph count and all indices and empties
    // the unwanted glyphs, so codes that refer to the original indices remain valid.
    ASSERT_EQ(cut.face->num_glyphs, source.face->num_glyphs);
    // Only A and Abreve were asked for. The others here must survive because they are .notdef or
    // belong to the standard set.
    for (const char* name : {".notdef", "A", "Abreve", "B", "space", "acute", "breve"}) {
        const int g = glyphOf(name);
        EXPECT_EQ(cut.GlyphName(g), name);
        EXPECT_EQ(Outline(cut, g), Outline(source, g)) << name;
    }
    EXPECT_EQ(cut.GlyphName(blank), "Aacute");
    // The source glyph has to have contours, or finding the subset's glyph blank would show
    // nothing.
    EXPECT_EQ(Outline(source, blank).find("contours 0:"), std::string::npos);
    EXPECT_NE(Outline(cut, blank).find("contours 0:"), std::string::npos) << Outline(cut, blank);
    // The subset of a subset is the same bytes.
    Bytes again;
    ASSERT_TRUE(SubsetBareCff(subset, {glyphOf("A"), shownOther}, again));
    EXPECT_EQ(again, subset);

    // Programs it leaves whole.
    const Bytes truncated(cff.begin(), cff.begin() + std::ptrdiff_t(cff.size() / 2));
    // The complete OpenType file is refused as well, because the function takes the CFF data alone
    // and not the font file around it.
    for (const Bytes& bad : {Bytes(), BytesOf("not a font program"), truncated, otf}) {
        // Starts non-empty, so the check after the call proves that a refusal clears the output
        // instead of leaving old bytes in it.
        Bytes out = {1};
        EXPECT_FALSE(SubsetBareCff(bad, {1}, out));
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace qx::fxc
