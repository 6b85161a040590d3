/*
 * Translates page drawing (paths, images, shadings, text, transparent areas) into calls of a
 * printer driver's drawing functions. FXC_DrawHooks::Read takes those functions from the driver's
 * table, and CFXC_HookSink converts each drawing call to the driver's structures and makes the
 * call under the current clip. CFXC_EngineFonts keeps converted font programs, metrics and scaled
 * fonts, so that later text runs can reuse them. Soft masks and groups travel through the driver's
 * escape function, which is optional like its text function. A clip stack that leaves nothing
 * visible makes the drawing methods return early.
 */
#include "printer_drv/backend/hook_sink.h"

#include "pdfcore/installed_faces.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace qx::fxc {

using namespace qx::ddi;
using qx::pdfcore::DrawPath;
using qx::pdfcore::IntRect;

namespace {

constexpr MIX kCopyPen = 0x0D0D;

ULONG gdiColor(std::uint32_t rgb)
{
    // Swaps red and blue, since GDI keeps red in the lowest byte: 0x123456 becomes 0x563412.
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// A solid brush of the colour; a CMYK one when the colour is given so.
BRUSHOBJ brushOf(std::uint32_t rgb, const float* cmyk)
{
    if (!cmyk)
        return BRUSHOBJ {gdiColor(rgb), nullptr, 0};
    // Rounds and clamps before packing, so a value out of range cannot spill into its neighbour.
    // Cyan 1.0 and magenta 0.5 with no yellow or black give 0xFF800000.
    auto byte = [](float v) { return ULONG(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
    return BRUSHOBJ {byte(cmyk[0]) << 24 | byte(cmyk[1]) << 16 | byte(cmyk[2]) << 8 | byte(cmyk[3]),
        nullptr, BR_CMYKCOLOR};
}

POINTFIX fixPoint(double x, double y)
{
    return POINTFIX {FixOf(x), FixOf(y)};
}

// Paints the page's look onto the destination surface.
class RenderDrawing : public EngDrawing {
public:
    explicit RenderDrawing(qx::pdfcore::DrawRender render)
        : m_render(std::move(render))
    {}
    void Render(SURFOBJ* target, const RECTL& b) const override
    {
        // The renderer writes three bytes a pixel straight into memory, so any other format, or a
        // surface without bits, is left alone.
        if (!target || !target->pvScan0 || target->iBitmapFormat != BMF_24BPP)
            return;
        // Addresses the pixel at the left top corner of the rectangle. The arithmetic is signed
        // because lDelta is negative for a bottom-up surface. With lDelta 300, top 2 and left 10
        // the offset is 630.
        auto* first = static_cast<std::uint8_t*>(target->pvScan0) +
            std::ptrdiff_t(b.top) * target->lDelta + std::ptrdiff_t(b.left) * 3;
        m_render(first, int(target->lDelta), IntRect {b.left, b.top, b.right, b.bottom});
    }

private:
    qx::pdfcore::DrawRender m_render;
};

struct SurfaceDeleter {
    void operator()(SURFOBJ* s) const
    {
        if (s)
            EngDeleteSurface(s->hsurf);
    }
};
using SurfacePtr = std::unique_ptr<SURFOBJ, SurfaceDeleter>;

// Gives an owning pointer, null when the bitmap cannot be made; callers have to test it.
SurfacePtr makeBitmap(LONG width, LONG height, ULONG format)
{
    HBITMAP bitmap = EngCreateBitmap(SIZEL {width, height}, 0, format, 0, nullptr);
    return SurfacePtr(bitmap ? EngLockSurface(bitmap) : nullptr);
}

struct PathDeleter {
    void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};

}  // namespace

// Matches the driver's table by function index, so the order of its entries does not matter and
// unknown indices are skipped. An index missing from the table leaves its member as it was. The
// six functions tested at the end are required; textOut, getGlyphMode and escape are not, and
// their callers test them before use.
bool FXC_DrawHooks::Read(const DRVENABLEDATA& data)
{
    for (ULONG i = 0; i < data.c; ++i) {
        const DRVFN& f = data.pdrvfn[i];
        switch (f.iFunc) {
        case INDEX_DrvStrokePath:
            strokePath = reinterpret_cast<decltype(strokePath)>(f.pfn);
            break;
        case INDEX_DrvFillPath:
            fillPath = reinterpret_cast<decltype(fillPath)>(f.pfn);
            break;
        case INDEX_DrvStretchBlt:
            stretchBlt = reinterpret_cast<decltype(stretchBlt)>(f.pfn);
            break;
        case INDEX_DrvPlgBlt:
            plgBlt = reinterpret_cast<decltype(plgBlt)>(f.pfn);
            break;
        case INDEX_DrvAlphaBlend:
            alphaBlend = reinterpret_cast<decltype(alphaBlend)>(f.pfn);
            break;
        case INDEX_DrvGradientFill:
            gradientFill = reinterpret_cast<decltype(gradientFill)>(f.pfn);
            break;
        case INDEX_DrvTextOut:
            textOut = reinterpret_cast<decltype(textOut)>(f.pfn);
            break;
        case INDEX_DrvGetGlyphMode:
            getGlyphMode = reinterpret_cast<decltype(getGlyphMode)>(f.pfn);
            break;
        case INDEX_DrvEscape:
            escape = reinterpret_cast<decltype(escape)>(f.pfn);
            break;
        default:
            break;
        }
    }
    return strokePath && fillPath && stretchBlt && plgBlt && alphaBlend && gradientFill;
}

// The caller owns the result, which is null when no path can be created. The points are one flat
// list of numbers: Move and Line take two, Curve takes six and Close none, so verbs and points
// must agree.
PATHOBJ* MakePathObject(const DrawPath& path)
{
    PATHOBJ* out = EngCreatePath();
    if (!out)
        return nullptr;
    std::size_t p = 0;
    for (const DrawPath::Verb verb : path.verbs) {
        switch (verb) {
        case DrawPath::Move:
            PATHOBJ_bMoveTo(out, fixPoint(path.points[p], path.points[p + 1]));
            p += 2;
            break;
        case DrawPath::Line: {
            const POINTFIX pt = fixPoint(path.points[p], path.points[p + 1]);
            PATHOBJ_bPolyLineTo(out, &pt, 1);
            p += 2;
            break;
        }
        case DrawPath::Curve: {
            const POINTFIX pts[3] = {fixPoint(path.points[p], path.points[p + 1]),
                fixPoint(path.points[p + 2], path.points[p + 3]),
                fixPoint(path.points[p + 4], path.points[p + 5])};
            PATHOBJ_bPolyBezierTo(out, pts, 3);
            p += 6;
            break;
        }
        case DrawPath::Close:
            PATHOBJ_bCloseFigure(out);
            break;
        }
    }
    return out;
}

// Cuts a path into its visible dashes. With dash {3, 1}, phase 0 and a line from x 0 to 10, the
// pieces are 0-3, 4-7 and 8-10. Each piece becomes a Move followed by Lines, and curves come out
// as short chords.
DrawPath DashedPath(const DrawPath& path, const std::vector<double>& given, double phase)
{
    // Negative lengths count as none.
    std::vector<double> dash;
    double total = 0;
    for (const double d : given) {
        dash.push_back(std::max(0.0, d));
        total += dash.back();
    }
    // Without any dash length the path is returned whole, to be stroked solid. A total of zero
    // would also make the fmod below meaningless.
    if (dash.empty() || total <= 0)
        return path;
    // Flattened subpaths.
    std::vector<std::vector<std::pair<double, double>>> subs;
    std::vector<bool> closed;
    std::size_t p = 0;
    for (const DrawPath::Verb verb : path.verbs) {
        if (verb == DrawPath::Move) {
            subs.push_back({{path.points[p], path.points[p + 1]}});
            closed.push_back(false);
            p += 2;
        } else if (verb == DrawPath::Line) {
            // A Line without a Move before it opens an empty subpath, so its end point becomes the
            // start and nothing is drawn up to it.
            if (subs.empty()) {
                subs.emplace_back();
                closed.push_back(false);
            }
            subs.back().emplace_back(path.points[p], path.points[p + 1]);
            p += 2;
        } else if (verb == DrawPath::Curve) {
            // A curve needs a current point. Without one it is dropped, but its six numbers must
            // still be stepped over to keep the later verbs in step.
            if (subs.empty() || subs.back().empty()) {
                p += 6;
                continue;
            }
            const auto p0 = subs.back().back();
            const double* c = &path.points[p];
            // Sixteen chords stand for the curve. The start point is already in the list, so k
            // begins at 1, and k = 16 lands exactly on the end point.
            for (int k = 1; k <= 16; ++k) {
                const double t = k / 16.0, u = 1 - t;
                subs.back().emplace_back(u * u * u * p0.first + 3 * u * u * t * c[0] +
                        3 * u * t * t * c[2] + t * t * t * c[4],
                    u * u * u * p0.second + 3 * u * u * t * c[1] + 3 * u * t * t * c[3] +
                        t * t * t * c[5]);
            }
            p += 6;
        } else if (!subs.empty()) {
            closed.back() = true;
        }
    }
    DrawPath out;
    for (std::size_t s = 0; s < subs.size(); ++s) {
        auto pts = subs[s];
        // The closing edge becomes an ordinary last segment, so it is dashed like the others.
        if (closed[s] && !pts.empty())
            pts.push_back(pts.front());
        // Where the dash pattern starts.
        std::size_t index = 0;
        // The pattern starts afresh for each subpath, and a negative phase counts as zero. With
        // dash {3, 1} a phase of 5 leaves 1 after the modulo, so drawing starts inside the first
        // dash with 2 remaining. The loop ends because left is smaller than the total.
        double left = std::fmod(std::max(0.0, phase), total);
        while (left >= dash[index]) {
            left -= dash[index];
            index = (index + 1) % dash.size();
        }
        double remaining = dash[index] - left;
        bool on = index % 2 == 0;
        // This flag lives across segments, so a dash that runs round a corner stays one subpath
        // and keeps its line join.
        bool drawing = false;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            double x0 = pts[i - 1].first, y0 = pts[i - 1].second;
            const double x1 = pts[i].first, y1 = pts[i].second;
            double length = std::hypot(x1 - x0, y1 - y0);
            while (length > 0) {
                const double step = std::min(length, remaining);
                const double t = step / length;
                const double xn = x0 + (x1 - x0) * t, yn = y0 + (y1 - y0) * t;
                if (on) {
                    if (!drawing) {
                        out.verbs.push_back(DrawPath::Move);
                        out.points.insert(out.points.end(), {x0, y0});
                        drawing = true;
                    }
                    out.verbs.push_back(DrawPath::Line);
                    out.points.insert(out.points.end(), {xn, yn});
                }
                length -= step;
                remaining -= step;
                x0 = xn;
                y0 = yn;
                // The small tolerance absorbs the rounding of repeated subtraction, which would
                // otherwise leave slivers of a dash.
                if (remaining <= 1e-9) {
                    index = (index + 1) % dash.size();
                    remaining = dash[index];
                    // Flipping the state, rather than testing whether the index is even, lets a
                    // pattern with an odd number of entries alternate: {3} gives 3 on, 3 off.
                    on = !on;
                    drawing = false;
                    // An entry of zero length gets a tiny one, so that the step over it still
                    // moves along the segment.
                    if (remaining <= 0)
                        remaining = 1e-9;
                }
            }
        }
    }
    return out;
}

namespace {

// Builds one segment of a PFB font file: the marker 0x80, the type, the length in four bytes with
// the lowest first, then the data. A length of 300 is written as 2C 01 00 00.
std::string pfbSegment(int type, const std::string& data)
{
    std::string out = {char(0x80), char(type)};
    const auto n = std::uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(char(n >> (8 * i) & 0xFF));
    return out + data;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 turns a capital letter into a small one, so 'F' and 'f' both give 15.
    // Anything that is not a hex digit gives -1.
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::u16string withoutSubsetTag(std::u16string name)
{
    // Takes off a subset prefix of six capitals and a plus sign: "ABCDEF+Sans" becomes "Sans". A
    // name that consists of the prefix alone is kept, so the result is not emptied.
    if (name.size() > 7 && name[6] == u'+' &&
        std::all_of(
            name.begin(), name.begin() + 6, [](char16_t c) { return c >= u'A' && c <= u'Z'; }))
        name.erase(0, 7);
    return name;
}

std::u16string utf16(const std::string& latin)
{
    std::u16string out;
    // Reading the bytes as unsigned keeps those above 0x7F from being sign-extended: 0xE9 becomes
    // U+00E9.
    for (const unsigned char c : latin)
        out.push_back(char16_t(c));
    return out;
}

FWORD fword(long v)
{
    // Limits the value to 16 bits; a plain cast would wrap a large ascent into a negative one.
    return FWORD(std::clamp(v, -32768L, 32767L));
}

// The Windows charsets of the OpenType code-page bits, in bit order.
constexpr std::pair<int, BYTE> kCodePageCharsets[] = {{0, 0}, {1, 238}, {2, 204}, {3, 161},
    {4, 162}, {5, 177}, {6, 178}, {7, 186}, {8, 163}, {16, 222}, {17, 128}, {18, 134}, {19, 129},
    {20, 136}, {21, 130}, {31, SYMBOL_CHARSET}};
// For fonts without code pages: a character each charset needs.
constexpr std::pair<char32_t, BYTE> kCharsetProbes[] = {{U'A', 0}, {0x0104, 238}, {0x0416, 204},
    {0x0394, 161}, {0x011E, 162}, {0x05D0, 177}, {0x0627, 178}, {0x0172, 186}, {0x1EA0, 163},
    {0x0E01, 222}, {0x3042, 128}, {0x4E2A, 134}, {0xAC00, 129}, {0x500B, 136}};

}  // namespace

namespace {

// Font files are big-endian. Only the low 16 bits are kept, so negative values come out in two's
// complement: -2 is written as FF FE.
void put16(std::string& out, long v)
{
    out.push_back(char(v >> 8 & 0xFF));
    out.push_back(char(v & 0xFF));
}
void put32(std::string& out, std::uint32_t v)
{
    put16(out, long(v >> 16));
    put16(out, long(v & 0xFFFF));
}

// The sfnt checksum: the data as big-endian 32-bit words, added with wrap-around, a short last
// word filled up with zeros. The bytes 00 00 00 01 02 sum to 0x02000001.
std::uint32_t tableSum(const std::string& data)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < data.size() ? std::uint8_t(data[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// A format 4 Unicode cmap: one segment per run of consecutive characters on consecutive glyphs.
std::string cmapTable(const std::vector<std::pair<char32_t, int>>& map)
{
    struct Segment {
        std::uint32_t first, last;
        int glyph;
    };
    // The map has to be in ascending character order, because the table is searched by segment. A
    // to glyph 5, B to 6 and C to 9 give two segments: A-B starting at glyph 5, and C at glyph 9.
    std::vector<Segment> segments;
    for (const auto& [ch, glyph] : map) {
        // 0xFFFF is kept for the closing segment, higher characters do not fit a 16-bit table, and
        // glyph 0 means that the character is missing.
        if (ch >= 0xFFFF || glyph <= 0)
            continue;
        if (!segments.empty() && segments.back().last + 1 == ch &&
            segments.back().glyph + int(ch - segments.back().first) == glyph)
            segments.back().last = ch;
        else
            segments.push_back({ch, ch, glyph});
        // The table's length field has 16 bits. With 8000 segments and the closing one it is 16 +
        // 8 * 8001 = 64024, which still fits; later characters stay unmapped.
        if (segments.size() >= 8000)
            break;
    }
    // The format demands a last segment that ends at 0xFFFF. Its delta of 1 wraps 0xFFFF round to
    // glyph 0.
    segments.push_back({0xFFFF, 0xFFFF, 1});
    const long n = long(segments.size());
    int log = 0;
    // Finds the largest power of two not above n, for the binary-search fields. For n = 39 log is
    // 5, the search range 64 and the rest 78 - 64 = 14.
    while ((2L << log) <= n)
        ++log;
    std::string sub;
    put16(sub, 4);
    put16(sub, 16 + 8 * n);
    put16(sub, 0);
    put16(sub, 2 * n);
    put16(sub, 2L << log);
    put16(sub, log);
    put16(sub, 2 * n - (2L << log));
    for (const Segment& g : segments)
        put16(sub, long(g.last));
    put16(sub, 0);
    for (const Segment& g : segments)
        put16(sub, long(g.first));
    // Readers add the delta to the character modulo 65536. For a segment at 0x41 with glyph 5 the
    // delta is 0xFFC4, and 0x41 + 0xFFC4 wraps to 5.
    for (const Segment& g : segments)
        put16(sub, g.first == 0xFFFF ? 1 : long((g.glyph - long(g.first)) & 0xFFFF));
    // A range offset of zero tells the reader to find the glyph by the delta alone.
    for (std::size_t i = 0; i < segments.size(); ++i)
        put16(sub, 0);
    std::string out;
    put16(out, 0);
    put16(out, 1);
    put16(out, 3);
    put16(out, 1);
    // The subtable starts after the 4-byte header and the single 8-byte encoding record.
    put32(out, 12);
    return out + sub;
}

// Each record holds the byte length and the offset of its text in the string area, which is why
// the offset is taken before the text is appended. Records must come in ascending order of name
// id; the order of the argument is kept.
std::string nameTable(const std::vector<std::pair<int, std::u16string>>& names)
{
    std::string strings;
    std::string records;
    for (const auto& [id, text] : names) {
        put16(records, 3);
        put16(records, 1);
        put16(records, 0x409);
        put16(records, id);
        put16(records, long(text.size() * 2));
        put16(records, long(strings.size()));
        for (const char16_t c : text)
            put16(strings, c);
    }
    std::string out;
    put16(out, 0);
    put16(out, long(names.size()));
    // The string area follows the 6-byte header and 12 bytes a record, so five names put it at 66.
    put16(out, long(6 + records.size()));
    return out + records + strings;
}

// The CID of each glyph of a bare CID-keyed CFF program (from its charset); empty for a program
// that is not CID-keyed or cannot be read.
std::vector<int> cffGlyphCids(const std::string& cff)
{
    // Reads beyond the end give 0, so a program that is cut short turns into zeros here and is
    // caught by the checks further down.
    const auto byte = [&](std::size_t at) { return at < cff.size() ? std::uint8_t(cff[at]) : 0; };
    const auto number = [&](std::size_t at, int size) {
        std::size_t v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 | byte(at + std::size_t(i));
        return v;
    };
    // An index's end; `first` its first entry's data.
    const auto indexEnd = [&](std::size_t at, std::size_t* first = nullptr,
                              std::size_t* end1 = nullptr) {
        // A CFF index holds a 2-byte count, the offset size, count + 1 offsets and then the data.
        // Offsets count from 1, so the data base lies one byte before the first entry. With count
        // 1, size 1 and offsets 1 and 5, the entry runs from at + 5 to at + 9. An empty index is
        // just its count.
        const std::size_t count = number(at, 2);
        if (count == 0)
            return at + 2;
        const int size = byte(at + 2);
        const std::size_t data = at + 3 + (count + 1) * std::size_t(size) - 1;
        if (first)
            *first = data + number(at + 3, size);
        if (end1)
            *end1 = data + number(at + 3 + std::size_t(size), size);
        return data + number(at + 3 + count * std::size_t(size), size);
    };
    std::size_t dict = 0, dictEnd = 0;
    // Byte 2 holds the header's size, where the name index begins; the index of top dictionaries
    // follows directly after it.
    const std::size_t top = indexEnd(byte(2));
    if (number(top, 2) == 0)
        return {};
    // Called for its two outputs, the bounds of the first top dictionary.
    indexEnd(top, &dict, &dictEnd);
    bool cid = false;
    long charset = 0, charStrings = 0;
    std::vector<long> operands;
    for (std::size_t p = dict; p < dictEnd && p < cff.size();) {
        const std::uint8_t b = byte(p);
        if (b == 28) {
            operands.push_back(std::int16_t(number(p + 1, 2)));
            p += 3;
        } else if (b == 29) {
            operands.push_back(std::int32_t(number(p + 1, 4)));
            p += 5;
        } else if (b == 30) {
            // A real number runs until a nibble of 0xF. Its value is not needed, so a zero is
            // stored to keep the operand's place.
            while (++p < cff.size() && (byte(p) & 0x0F) != 0x0F && (byte(p) >> 4) != 0x0F) {}
            ++p;
            operands.push_back(0);
        } else if (b >= 32 && b <= 246) {
            // One byte covers -107 to 107, with 139 standing for zero. The two-byte forms below go
            // on from 108 and -108.
            operands.push_back(long(b) - 139);
            p += 1;
        } else if (b >= 247 && b <= 250) {
            operands.push_back((long(b) - 247) * 256 + byte(p + 1) + 108);
            p += 2;
        } else if (b >= 251 && b <= 254) {
            operands.push_back(-(long(b) - 251) * 256 - byte(p + 1) - 108);
            p += 2;
        } else {
            // Two-byte operators start with 12 and are numbered from 1200 here. Operator 12 30
            // marks a CID-keyed program, 15 gives the offset of the charset and 17 that of the
            // glyph programs.
            const int op = b == 12 ? 1200 + byte(p + 1) : b;
            p += b == 12 ? 2 : 1;
            if (op == 1230)
                cid = true;
            else if (op == 15 && !operands.empty())
                charset = operands.back();
            else if (op == 17 && !operands.empty())
                charStrings = operands.back();
            // Any operator uses up its operands, including the ones not handled here.
            operands.clear();
        }
    }
    // Charset values 0 to 2 name predefined sets and are not offsets, so there would be no table
    // to read.
    if (!cid || charset <= 2 || charStrings <= 0)
        return {};
    const std::size_t glyphs = number(std::size_t(charStrings), 2);
    // Glyph 0 is not listed in the charset; it has CID 0, so the list starts with that entry.
    std::vector<int> cids(1, 0);
    std::size_t p = std::size_t(charset);
    const int format = byte(p++);
    while (cids.size() < glyphs && p < cff.size()) {
        if (format == 0) {
            cids.push_back(int(number(p, 2)));
            p += 2;
            continue;
        }
        // A range gives its first CID and how many follow it: first 100 with 2 left yields 100,
        // 101 and 102. Format 1 keeps that number in one byte, the other range format in two.
        const int first = int(number(p, 2));
        const std::size_t left = format == 1 ? byte(p + 2) : number(p + 2, 2);
        p += format == 1 ? 3 : 4;
        for (std::size_t i = 0; i <= left && cids.size() < glyphs; ++i)
            cids.push_back(first + int(i));
    }
    // A charset that ends too early gives no map at all, since a partial one would pair glyphs
    // with wrong widths.
    return cids.size() == glyphs ? cids : std::vector<int> {};
}

// A bare CFF program in an OpenType file, as font programs reach drivers: the CFF table with
// the sfnt tables FreeType and the subsetters read (head, hhea, hmtx, maxp, cmap, name, OS/2,
// post) made from the face.
std::string openTypeOfCff(const qx::pdfcore::DrawFont& font)
{
    const qx::pdfcore::FontFace& f = font.face;
    // A CID-keyed program's advances and map are by CID, the sfnt tables' by glyph.
    const std::vector<int> cids = cffGlyphCids(font.program);
    // The glyph count goes into 16-bit fields, hence the limit.
    const long glyphs =
        long(std::min<std::size_t>(cids.empty() ? f.advances.size() : cids.size(), 0xFFFF));
    const auto advanceOf = [&](long g) {
        // Goes from glyph to CID to width: if glyph 3 has CID 120, its width is advances[120]. A
        // glyph beyond the list gets width 0.
        const std::size_t at = std::size_t(cids.empty() ? g : cids[std::size_t(g)]);
        return at < f.advances.size() ? f.advances[at] : 0;
    };
    const long em = f.unitsPerEm > 0 ? f.unitsPerEm : 1000;
    const bool bold = f.weight >= 600 || font.bold;
    const bool italic = (f.fsSelection & 1) || font.italic;
    // The ordered map yields the tags in the ascending order that the directory needs. Tags have
    // four characters, so "CFF " keeps its blank.
    std::map<std::string, std::string> tables;
    tables["CFF "] = font.program;
    std::string& head = tables["head"];
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0);  // checkSumAdjustment, set last
    put32(head, 0x5F0F3CF5);
    put16(head, 3);
    put16(head, em);
    head.append(16, '\0');  // created, modified
    put16(head, f.xMin);
    put16(head, f.yMin);
    put16(head, f.xMax);
    put16(head, f.yMax);
    put16(head, (bold ? 1 : 0) | (italic ? 2 : 0));
    put16(head, 3);
    put16(head, 2);
    put16(head, 0);
    put16(head, 0);
    int maxAdvance = 0;
    for (long g = 0; g < glyphs; ++g)
        maxAdvance = std::max(maxAdvance, advanceOf(g));
    std::string& hhea = tables["hhea"];
    put32(hhea, 0x00010000);
    put16(hhea, f.ascender);
    put16(hhea, f.descender);
    put16(hhea, f.lineGap);
    put16(hhea, maxAdvance);
    put16(hhea, std::min(0, f.xMin));
    put16(hhea, 0);
    put16(hhea, f.xMax);
    put16(hhea, 1);
    put16(hhea, 0);
    put16(hhea, 0);
    hhea.append(8, '\0');
    put16(hhea, 0);
    put16(hhea, glyphs);
    std::string& hmtx = tables["hmtx"];
    // Each glyph gets a full width record. Their number has to equal the count written last into
    // hhea, or readers would misread the table.
    for (long g = 0; g < glyphs; ++g) {
        put16(hmtx, std::max(0, advanceOf(g)));
        put16(hmtx, 0);
    }
    std::string& maxp = tables["maxp"];
    // Version 0.5 of this table, the one for CFF outlines, holds just the glyph count.
    put32(maxp, 0x00005000);
    put16(maxp, glyphs);
    tables["cmap"] = cmapTable(f.cmap);
    const std::u16string family = withoutSubsetTag(f.family.empty() ? utf16(font.name) : f.family);
    const std::u16string full = withoutSubsetTag(f.fullName.empty() ? family : f.fullName);
    std::u16string ps = withoutSubsetTag(f.postscriptName.empty() ? full : f.postscriptName);
    // A PostScript name may not contain blanks.
    std::replace(ps.begin(), ps.end(), u' ', u'-');
    tables["name"] = nameTable(
        {{1, family}, {2, f.style.empty() ? u"Regular" : f.style}, {3, full}, {4, full}, {6, ps}});
    std::string& os2 = tables["OS/2"];
    put16(os2, 4);
    put16(os2, f.avgCharWidth);
    put16(os2, f.weight > 0 ? f.weight : 400);
    put16(os2, 5);
    put16(os2, 0);  // fsType: installable, a program the PDF embedded
    // Subscript and superscript sizes and offsets are derived from the em: 1000 units give 650,
    // 600, 0, 140, then 650, 600, 0, 480.
    for (const long v : {em * 65 / 100, em * 60 / 100, 0L, em * 14 / 100, em * 65 / 100,
             em * 60 / 100, 0L, em * 48 / 100})
        put16(os2, v);
    put16(os2, f.strikeoutSize);
    put16(os2, f.strikeoutPosition);
    put16(os2, f.familyClass);
    os2.append(reinterpret_cast<const char*>(f.panose), 10);
    os2.append(16, '\0');  // Unicode ranges
    os2 += "QXPF";
    // The regular bit 0x40 excludes the other two: a bold italic font gets 0x21, a plain one 0x40.
    put16(os2, (italic ? 1 : 0) | (bold ? 0x20 : 0) | (!bold && !italic ? 0x40 : 0));
    long first = 0xFFFF, last = 0;
    for (const auto& [ch, glyph] : f.cmap) {
        // The fields have 16 bits, so higher characters count as 0xFFFF. A map from U+0020 to
        // U+1F600 gives 0x20 and 0xFFFF.
        first = std::min(first, long(std::min<char32_t>(ch, 0xFFFF)));
        last = std::max(last, long(std::min<char32_t>(ch, 0xFFFF)));
    }
    put16(os2, f.cmap.empty() ? 0 : first);
    put16(os2, f.cmap.empty() ? 0 : last);
    put16(os2, f.ascender);
    put16(os2, f.descender);
    put16(os2, f.lineGap);
    put16(os2, std::max(0, f.winAscent));
    put16(os2, std::max(0, f.winDescent));
    put32(os2, f.codePages[0]);
    put32(os2, f.codePages[1]);
    put16(os2, f.xHeight);
    put16(os2, f.capHeight);
    put16(os2, 0);
    put16(os2, 32);
    put16(os2, 0);
    std::string& post = tables["post"];
    // Version 3 of the table says that no glyph names are stored.
    put32(post, 0x00030000);
    // The angle is a 16.16 fixed-point number: -12 degrees become 0xFFF40000.
    put32(post, std::uint32_t(std::lround(f.italicAngle * 65536.0)));
    put16(post, f.underlinePosition);
    put16(post, f.underlineSize);
    put32(post, f.fixedPitch ? 1 : 0);
    post.append(16, '\0');

    // The file: directory in tag order, tables 4-aligned, the whole summing to 0xB1B0AFBA.
    const long count = long(tables.size());
    // The same search fields as in the character map, with 16 bytes an entry. The nine tables give
    // log 3, range 128 and rest 16.
    int log = 0;
    while ((2L << log) <= count)
        ++log;
    std::string out;
    put32(out, 0x4F54544F);  // "OTTO"
    put16(out, count);
    put16(out, 16L << log);
    put16(out, log);
    put16(out, count * 16 - (16L << log));
    std::string data;
    std::size_t headAt = 0;
    const std::size_t start = 12 + std::size_t(count) * 16;
    for (const auto& [tag, table] : tables) {
        out += tag;
        put32(out, tableSum(table));
        // Offsets count from the start of the file, so the header and directory (12 + 9 * 16 = 156
        // bytes) are added. The length below is the one without padding.
        put32(out, std::uint32_t(start + data.size()));
        put32(out, std::uint32_t(table.size()));
        if (tag == "head")
            headAt = start + data.size();
        data += table;
        // Pads to a multiple of four: 10 bytes get two more, 8 get none.
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    out += data;
    // The sum is taken while the field in head still holds zero. The difference is then written 8
    // bytes into head, behind its two version numbers.
    const std::uint32_t adjust = 0xB1B0AFBAu - tableSum(out);
    for (int k = 0; k < 4; ++k)
        out[headAt + 8 + std::size_t(k)] = char(adjust >> (24 - 8 * k) & 0xFF);
    return out;
}

}  // namespace

// Gives the program in the form the driver is handed. A bare CFF with known widths is wrapped as
// OpenType, an unsegmented Type 1 program becomes PFB segments, and everything else is returned as
// it is.
std::string EngineFontProgram(const qx::pdfcore::DrawFont& font)
{
    const std::string& p = font.program;
    if (font.kind == qx::pdfcore::DrawFont::Cff && font.face.format == "CFF" &&
        !font.face.advances.empty() && p.size() > 4 && p.compare(0, 4, "OTTO") != 0)
        return openTypeOfCff(font);
    if (font.kind != qx::pdfcore::DrawFont::Type1 || font.face.format != "Type 1" || p.empty() ||
        std::uint8_t(p[0]) == 0x80)
        return p;
    const std::size_t eexec = p.find("eexec");
    if (eexec == std::string::npos)
        return p;
    // The clear part ends with "eexec" and one line end (or blank).
    std::size_t at = eexec + 5;
    // Takes CR, LF or both, and a blank only when no line end was found. Stopping right there
    // matters, because the next byte already belongs to the encrypted part.
    if (at < p.size() && p[at] == '\r')
        ++at;
    if (at < p.size() && p[at] == '\n')
        ++at;
    else if (at == eexec + 5 && at < p.size() && (p[at] == ' ' || p[at] == '\t'))
        ++at;
    // The trailer: the zeros before "cleartomark" and what follows.
    std::size_t end = p.size();
    std::string trailer;
    const std::size_t mark = p.rfind("cleartomark");
    // Walks back from the last "cleartomark" over zeros and white space to find where the
    // encrypted part ends. A program without that word gets the usual 512 zeros and the word
    // itself.
    if (mark != std::string::npos && mark > at) {
        end = mark;
        while (
            end > at && (p[end - 1] == '0' || std::isspace(static_cast<unsigned char>(p[end - 1]))))
            --end;
        trailer = p.substr(end);
    } else {
        for (int i = 0; i < 8; ++i)
            trailer += std::string(64, '0') + "\n";
        trailer += "cleartomark\n";
    }
    std::string binary = p.substr(at, end - at);
    // Hexadecimal eexec text (the first four bytes hex digits) becomes binary.
    if (binary.size() >= 4 &&
        std::all_of(binary.begin(), binary.begin() + 4, [](char c) { return hexValue(c) >= 0; })) {
        // Pairs of digits make bytes; line ends and other characters between them are skipped, and
        // a single digit left at the end is dropped. "D9 d6" becomes the two bytes D9 D6.
        std::string decoded;
        int high = -1;
        for (const char c : binary) {
            const int v = hexValue(c);
            if (v < 0)
                continue;
            if (high < 0) {
                high = v;
            } else {
                decoded.push_back(char(high << 4 | v));
                high = -1;
            }
        }
        binary = std::move(decoded);
    }
    // Clear text, encrypted part and trailer have types 1, 2 and 1; type 3 ends the file and has
    // no length.
    return pfbSegment(1, p.substr(0, at)) + pfbSegment(2, binary) + pfbSegment(1, trailer) +
        std::string {char(0x80), char(3)};
}

namespace {

// An embedded subset often keeps an OS/2 table that classifies nothing (no PANOSE, no family
// class, regular weight, no style bits): the installed face of the same PostScript name says what
// the font is. Not valid when the program says it itself or no such face is installed.
qx::pdfcore::FontFace describingFace(const qx::pdfcore::DrawFont& font)
{
    const qx::pdfcore::FontFace& f = font.face;
    // A family class or a single nonzero PANOSE byte is enough for the program to describe itself.
    const bool classified = f.hasOs2 &&
        (f.familyClass != 0 ||
            std::any_of(
                std::begin(f.panose), std::end(f.panose), [](std::uint8_t v) { return v != 0; }));
    if (classified || font.substitute)
        return {};
    // The PDF's name first: a subset's own names may be its family's.
    qx::pdfcore::FontFace installed = qx::pdfcore::installedFaceNamed(font.name);
    // The second try uses the program's own PostScript name without its subset prefix, and only if
    // it differs from the name already looked up. Characters outside ASCII become '?'.
    if (!installed.valid) {
        std::string own;
        for (const char16_t c : withoutSubsetTag(f.postscriptName))
            own += c < 0x80 ? char(c) : '?';
        if (own != font.name)
            installed = qx::pdfcore::installedFaceNamed(own);
    }
    return installed;
}

}  // namespace

// Draws on up to two faces. The program's own face f gives measurements and characters, because
// those must fit the embedded glyphs; d gives the classification and n the names, and either may
// be the installed face.
IfiMetricsBlock MakeFontMetrics(const qx::pdfcore::DrawFont& font)
{
    const qx::pdfcore::FontFace& f = font.face;
    const qx::pdfcore::FontFace installed = describingFace(font);
    // What the font is (family, pitch, weight, style, slant): the installed face's when found.
    const qx::pdfcore::FontFace& d = installed.valid ? installed : f;
    IFIMETRICS m {};
    const long em = f.unitsPerEm > 0 ? f.unitsPerEm : 1000;
    // Charsets: the code pages, else the characters the font maps.
    std::vector<BYTE> charsets;
    // Tests one bit of the code-page words: bit 17, for example, adds charset 128.
    for (const auto& [bit, charset] : kCodePageCharsets)
        if (f.codePages[bit / 32] >> (bit % 32) & 1)
            charsets.push_back(charset);
    if (charsets.empty()) {
        // The binary search compares characters only and relies on the map being sorted by them.
        for (const auto& [ch, charset] : kCharsetProbes)
            if (std::binary_search(f.cmap.begin(), f.cmap.end(), std::pair<char32_t, int>(ch, 0),
                    [](const auto& a, const auto& b) { return a.first < b.first; }))
                charsets.push_back(charset);
    }
    // The first charset becomes the font's main one, so a symbol font has to have its own in
    // front. It is removed first to avoid listing it twice.
    if (f.symbolCmap) {
        charsets.erase(
            std::remove(charsets.begin(), charsets.end(), SYMBOL_CHARSET), charsets.end());
        charsets.insert(charsets.begin(), SYMBOL_CHARSET);
    }
    if (charsets.empty())
        charsets.push_back(0);
    // At most 15 of the 16 entries are filled, so the last stays DEFAULT_CHARSET and ends the
    // list.
    BYTE list[16];
    std::memset(list, DEFAULT_CHARSET, sizeof list);
    for (std::size_t i = 0; i < charsets.size() && i < 15; ++i)
        list[i] = charsets[i];
    m.jWinCharSet = charsets.front();
    // Pitch and family.
    const bool fixed = d.fixedPitch || f.fixedPitch || font.monospaced;
    BYTE family = FF_DONTCARE;
    // The class is in the high byte, the subclass in the low one: 0x0802 gives class 8. Below,
    // fixed pitch wins over everything, PANOSE comes before the class, and the PDF's serif flag is
    // the last resort.
    const int familyClass = d.familyClass >> 8;
    if (fixed)
        family = FF_MODERN;
    else if (d.panose[0] == 2 && d.panose[1] >= 11 && d.panose[1] <= 15)
        family = FF_SWISS;
    else if (d.panose[0] == 2 && d.panose[1] >= 2 && d.panose[1] <= 10)
        family = FF_ROMAN;
    else if (d.panose[0] == 3)
        family = FF_SCRIPT;
    else if (d.panose[0] == 4 || d.panose[0] == 5)
        family = FF_DECORATIVE;
    else if ((familyClass >= 1 && familyClass <= 5) || familyClass == 7)
        family = FF_ROMAN;
    else if (familyClass == 8)
        family = FF_SWISS;
    else if (familyClass == 10)
        family = FF_SCRIPT;
    else if (familyClass == 9 || familyClass == 12)
        family = FF_DECORATIVE;
    else
        family = font.serif ? FF_ROMAN : FF_SWISS;
    m.jWinPitchAndFamily = BYTE(family | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
    // Weight and style: the program's, with the PDF's flags for a program without OS/2.
    m.usWinWeight = USHORT(d.weight > 0 ? d.weight : 400);
    m.fsSelection = USHORT(d.fsSelection);
    // A slanted face is italic whatever its selection bits say.
    if (d.italicAngle != 0)
        m.fsSelection = USHORT((m.fsSelection & ~0x40) | FM_SEL_ITALIC);
    // The PDF's flags count only where the describing face has no OS/2 table. The regular bit 0x40
    // is cleared whenever bold or italic is set, since they contradict each other, and a weight of
    // 600 or more is kept.
    if (!d.hasOs2) {
        if (font.bold && m.usWinWeight < 600)
            m.usWinWeight = 700;
        if (font.bold)
            m.fsSelection = USHORT((m.fsSelection & ~0x40) | FM_SEL_BOLD);
        if (font.italic)
            m.fsSelection = USHORT((m.fsSelection & ~0x40) | FM_SEL_ITALIC);
    }
    m.fsType = USHORT(f.fsType);
    // The unit is a tenth of a degree, so -12 degrees become -120.
    m.lItalicAngle = LONG(std::lround(d.italicAngle * 10));
    m.fwdUnitsPerEm = fword(em);
    m.fwdLowestPPEm = 3;
    m.fwdWinAscender = fword(f.winAscent);
    m.fwdWinDescender = fword(f.winDescent);
    m.fwdMacAscender = fword(f.ascender);
    m.fwdMacDescender = fword(f.descender);
    m.fwdMacLineGap = fword(f.lineGap);
    m.fwdTypoAscender = fword(f.ascender);
    m.fwdTypoDescender = fword(f.descender);
    m.fwdTypoLineGap = fword(f.lineGap);
    m.fwdAveCharWidth = fword(f.avgCharWidth);
    m.fwdMaxCharInc = fword(f.maxAdvance);
    m.fwdCapHeight = fword(f.capHeight);
    m.fwdXHeight = fword(f.xHeight);
    m.fwdSubscriptXSize = m.fwdSuperscriptXSize = fword(em * 65 / 100);
    m.fwdSubscriptYSize = m.fwdSuperscriptYSize = fword(em * 60 / 100);
    m.fwdSubscriptYOffset = fword(em * 14 / 100);
    m.fwdSuperscriptYOffset = fword(em * 48 / 100);
    m.fwdUnderscoreSize = fword(f.underlineSize);
    m.fwdUnderscorePosition = fword(f.underlinePosition);
    m.fwdStrikeoutSize = fword(f.strikeoutSize);
    m.fwdStrikeoutPosition = fword(f.strikeoutPosition);
    // The map is in ascending order, so the loop can stop at the first character beyond 16 bits. A
    // first character of zero counts as not set yet.
    for (const auto& [ch, glyph] : f.cmap) {
        if (ch > 0xFFFF)
            break;
        if (m.wcFirstChar == 0)
            m.wcFirstChar = WCHAR(ch);
        m.wcLastChar = WCHAR(ch);
    }
    m.wcDefaultChar = m.wcFirstChar;
    m.wcBreakChar = u' ';
    // Font units grow upwards, so the box has yMax as its top and yMin as its bottom.
    m.rclFontBox = RECTL {f.xMin, f.yMax, f.xMax, f.yMin};
    // Names: the program's (a built-in program standing in for another font takes that font's
    // name, an installed face keeps its own); a subset whose full name is only its family's
    // takes the installed face's names.
    const qx::pdfcore::FontFace& n =
        installed.valid && withoutSubsetTag(f.fullName) == withoutSubsetTag(f.family) ? installed
                                                                                      : f;
    std::u16string familyName = withoutSubsetTag(n.family);
    std::u16string face = withoutSubsetTag(n.fullName);
    std::u16string unique = withoutSubsetTag(n.uniqueName);
    std::u16string style = withoutSubsetTag(n.style);
    if ((font.substitute && !font.installed) || face.empty()) {
        face = utf16(font.name);
        // The family ends at a comma: "Sans,Bold" gives the family "Sans".
        familyName = utf16(font.name.substr(0, font.name.find(',')));
        unique = face;
    }
    char digest[24];
    // The digest goes into the unique name, so two different programs with the same font name stay
    // apart. The text needs 18 bytes with its ending zero.
    std::snprintf(digest, sizeof digest, "#%016llx", static_cast<unsigned long long>(font.digest));
    unique += utf16(digest);
    return IfiMetricsBlock(m, familyName, style, face, unique, list);
}

CFXC_EngineFonts::~CFXC_EngineFonts()
{
    // The transforms belong to the engine and must be deleted by hand; the rest is freed with the
    // maps.
    for (auto& [key, r] : m_realisations)
        EngDeleteXform(r->object.xform);
}

// Works with two caches: one face for each font id, and one realisation for each id and scaling
// matrix. The position is not part of the key, so runs at different places share a realisation.
// The cache owns the result, which stays valid as long as the cache does.
CFXC_EngineFonts::Realisation* CFXC_EngineFonts::Realise(const qx::pdfcore::DrawFont& font,
    const qx::pdfcore::Matrix& matrix, int dpi, DHPDEV device, const FXC_DrawHooks& hooks)
{
    std::unique_ptr<Face>& face = m_faces[font.id];
    if (!face) {
        face = std::make_unique<Face>();
        face->program = EngineFontProgram(font);
        face->metrics = MakeFontMetrics(font);
        // The engine's font of a CID-keyed CFF is by glyph, the text's glyphs are CIDs.
        if (face->program.compare(0, 4, "OTTO") == 0 && font.program.compare(0, 4, "OTTO") != 0) {
            const std::vector<int> cids = cffGlyphCids(font.program);
            // If two glyphs claim the same CID, emplace keeps the first.
            for (std::size_t g = 0; g < cids.size(); ++g)
                face->glyphOfCid.emplace(cids[g], HGLYPH(g));
        }
        std::vector<std::pair<WCHAR, HGLYPH>> pairs;
        pairs.reserve(font.face.cmap.size());
        for (const auto& [ch, glyph] : font.face.cmap)
            if (ch <= 0xFFFF)
                pairs.emplace_back(WCHAR(ch), HGLYPH(glyph));
        face->glyphs = FdGlyphSetBlock(std::move(pairs));
        face->index = m_next++;
        face->maxAdvance = font.face.maxAdvance;
    }
    // Rounding to thousandths keeps tiny differences in the matrix from making new realisations:
    // 12.3456 and 12.3458 both give 12346.
    auto key = std::make_tuple(font.id, std::lround(matrix.a * 1000), std::lround(matrix.b * 1000),
        std::lround(matrix.c * 1000), std::lround(matrix.d * 1000));
    std::unique_ptr<Realisation>& r = m_realisations[key];
    if (r)
        return r.get();
    r = std::make_unique<Realisation>();
    const double em = font.face.unitsPerEm > 0 ? font.face.unitsPerEm : 1000;
    FONTOBJ& fo = r->object.fo;
    fo.iUniq = m_next++;
    fo.iFace = face->index;
    // The widest advance in device pixels: 1000 units of a 1000-unit em at a scale of 50 give 50.
    fo.cxMax = ULONG(std::lround(face->maxAdvance * std::hypot(matrix.a, matrix.b) / em));
    fo.flFontType =
        font.kind == qx::pdfcore::DrawFont::TrueType ? FO_TYPE_TRUETYPE : FO_TYPE_OPENTYPE;
    fo.iTTUniq = face->index;
    fo.iFile = face->index;
    fo.sizLogResPpi = SIZEL {dpi, dpi};
    // The height of the em in points: 50 pixels at 300 dpi give 12. The lower limit of 1 avoids
    // dividing by zero.
    fo.ulStyleSize = ULONG(std::lround(std::hypot(matrix.c, matrix.d) * 72.0 / std::max(dpi, 1)));
    r->object.ifi = face->metrics.get();
    r->object.glyphSet = face->glyphs.get();
    r->glyphOfCid = face->glyphOfCid.empty() ? nullptr : &face->glyphOfCid;
    // Notional space (font units, y down) to device pixels as GDI hands it (ddi_font.h): from the
    // glyph-space-to-device matrix G, eM11 = G11 / u, eM12 = G12 / u, eM21 = -G21 / u,
    // eM22 = -G22 / u.
    r->object.xform = EngCreateXform(XFORML {FLOATL(matrix.a / em), FLOATL(matrix.b / em),
        FLOATL(-matrix.c / em), FLOATL(-matrix.d / em), 0, 0});
    // Points into the cached program without copying it, so that string must not change while the
    // realisation exists.
    r->object.fontFile = face->program.empty() ? nullptr : face->program.data();
    r->object.fontFileSize = ULONG(face->program.size());
    // The driver is asked once for each realisation, and fillText reads the stored answer.
    if (hooks.getGlyphMode)
        r->glyphMode = hooks.getGlyphMode(device, &fo);
    return r.get();
}

// With fonts given, the sink shares that cache and the caller must keep it alive for as long as
// the sink. With null the sink makes a cache of its own. The clip starts out as the whole surface.
CFXC_HookSink::CFXC_HookSink(
    const FXC_DrawHooks& hooks, SURFOBJ* surface, CFXC_EngineFonts* fonts, int dpi)
    : m_hooks(hooks)
    , m_surface(surface)
    , m_clip(EngCreateClip())
    , m_ownFonts(fonts ? nullptr : std::make_unique<CFXC_EngineFonts>())
    , m_fonts(fonts ? fonts : m_ownFonts.get())
    , m_dpi(dpi)
{
    if (m_clip && surface)
        EngSetClipTrivial(m_clip, RECTL {0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
}

CFXC_HookSink::~CFXC_HookSink()
{
    EngDeleteClip(m_clip);
}

// Works the clip out anew from the whole stack, so a pop needs no record of the earlier state.
void CFXC_HookSink::updateClip()
{
    if (!m_clip || !m_surface)
        return;
    const RECTL page {0, 0, m_surface->sizlBitmap.cx, m_surface->sizlBitmap.cy};
    m_clippedOut = false;
    if (m_clips.empty()) {
        EngSetClipTrivial(m_clip, page);
        return;
    }
    RECTL bounds = page;
    const ClipEntry* complex = nullptr;
    for (const ClipEntry& e : m_clips) {
        const qx::pdfcore::Rect b = e.path.bounds();
        // The bounds of a path clip are widened to whole pixels, so that no partly covered pixel
        // is lost: 10.2 to 20.7 becomes 10 to 21.
        const RECTL r = e.rectangle ? RECTL {e.rect.x0, e.rect.y0, e.rect.x1, e.rect.y1}
                                    : RECTL {LONG(std::floor(b.x0)), LONG(std::floor(b.y0)),
                                          LONG(std::ceil(b.x1)), LONG(std::ceil(b.y1))};
        bounds = RECTL {std::max(bounds.left, r.left), std::max(bounds.top, r.top),
            std::min(bounds.right, r.right), std::min(bounds.bottom, r.bottom)};
        if (!e.rectangle)
            complex = &e;
    }
    // Nothing is visible. The engine's clip keeps its old value, so drawing methods have to look
    // at m_clippedOut first.
    if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) {
        m_clippedOut = true;
        return;
    }
    if (!complex) {
        EngSetClipRect(m_clip, bounds);
        return;
    }
    // The innermost path clip within the bounds of all.
    std::unique_ptr<PATHOBJ, PathDeleter> path(MakePathObject(complex->path));
    EngSetClipPath(m_clip, path.get());
    // Set after the path, so that the bounds of all the other clips on the stack hold as well.
    m_clip->rclBounds = bounds;
}

void CFXC_HookSink::pushClip(const DrawPath& path, bool)
{
    ClipEntry entry;
    entry.path = path;
    entry.rectangle = path.isRectangle(&entry.rect);
    m_clips.push_back(std::move(entry));
    updateClip();
}

void CFXC_HookSink::popClip()
{
    if (!m_clips.empty())
        m_clips.pop_back();
    updateClip();
}

void CFXC_HookSink::fillPath(const DrawPath& path, bool evenOdd, std::uint32_t rgb)
{
    if (m_clippedOut || path.verbs.empty())
        return;
    std::unique_ptr<PATHOBJ, PathDeleter> po(MakePathObject(path));
    if (!po)
        return;
    BRUSHOBJ brush = brushOf(rgb, cmyk());
    POINTL origin {0, 0};
    m_hooks.fillPath(m_surface, po.get(), m_clip, &brush, &origin, kCopyPen,
        evenOdd ? FP_ALTERNATEMODE : FP_WINDINGMODE);
}

void CFXC_HookSink::strokePath(
    const DrawPath& path, const qx::pdfcore::DrawStroke& stroke, std::uint32_t rgb)
{
    if (m_clippedOut || path.verbs.empty())
        return;
    // Dashes are cut here, so the driver gets solid pieces. If the pattern leaves nothing visible,
    // there is nothing to stroke.
    const DrawPath dashed = DashedPath(path, stroke.dash, stroke.dashPhase);
    if (dashed.verbs.empty())
        return;
    std::unique_ptr<PATHOBJ, PathDeleter> po(MakePathObject(dashed));
    if (!po)
        return;
    BRUSHOBJ brush = brushOf(rgb, cmyk());
    POINTL origin {0, 0};
    LINEATTRS line {};
    line.fl = LA_GEOMETRIC;
    line.iEndCap = stroke.cap == 1 ? ENDCAP_ROUND : stroke.cap == 2 ? ENDCAP_SQUARE : ENDCAP_BUTT;
    line.iJoin = stroke.join == 1 ? JOIN_ROUND : stroke.join == 2 ? JOIN_BEVEL : JOIN_MITER;
    line.eMiterLimit = FLOATL(stroke.miterLimit);
    XFORMOBJ* xform = nullptr;
    // A uniform pen has its width in device units and needs no transform. Otherwise the width
    // stays in user units and the matrix goes along, which lets the driver draw a pen that is
    // wider in one direction. The offsets are zero, because only the pen's shape matters.
    if (stroke.uniform) {
        line.elWidth.e = FLOATL(stroke.width);
    } else {
        line.elWidth.e = FLOATL(stroke.userWidth);
        xform = EngCreateXform(XFORML {FLOATL(stroke.matrix[0]), FLOATL(stroke.matrix[1]),
            FLOATL(stroke.matrix[2]), FLOATL(stroke.matrix[3]), 0, 0});
    }
    m_hooks.strokePath(m_surface, po.get(), m_clip, xform, &brush, &origin, &line, kCopyPen);
    EngDeleteXform(xform);
}

void CFXC_HookSink::image(
    const qx::pdfcore::DrawImage& image, const qx::pdfcore::DrawRender& render)
{
    if (m_clippedOut || image.width <= 0 || image.height <= 0)
        return;
    SurfacePtr source;
    ULONG table[256];
    XLATEOBJ xlate {};
    if (!image.jpeg.empty()) {
        // A JPEG is handed on compressed, without being decoded here.
        HBITMAP bitmap = EngCreateCompressedBitmap(SIZEL {image.width, image.height}, BMF_JPEG,
            image.jpeg.data(), ULONG(image.jpeg.size()));
        source = SurfacePtr(bitmap ? EngLockSurface(bitmap) : nullptr);
    } else {
        const ULONG format = image.bitsPerPixel == 1 ? BMF_1BPP
            : image.bitsPerPixel == 8                ? BMF_8BPP
            : image.bitsPerPixel == 32               ? BMF_32BPP
                                                     : BMF_24BPP;
        source = makeBitmap(image.width, image.height, format);
        if (source) {
            // Rounds up to whole bytes: 10 pixels of 1 bit take 2. The copy goes row by row
            // because the surface may pad its rows, and it stops before a row that the pixel data
            // does not hold completely.
            const std::size_t row =
                (std::size_t(image.width) * std::size_t(image.bitsPerPixel) + 7) / 8;
            for (int y = 0; y < image.height && (y + 1) * row <= image.pixels.size(); ++y)
                std::memcpy(static_cast<std::uint8_t*>(source->pvScan0) +
                        std::ptrdiff_t(y) * source->lDelta,
                    image.pixels.data() + std::size_t(y) * row, row);
            if (image.bitsPerPixel == 32) {
                xlate.flXlate = XO_FROM_CMYK;
            } else if (image.bitsPerPixel != 24) {
                const ULONG entries = image.bitsPerPixel == 1 ? 2 : 256;
                for (ULONG i = 0; i < entries; ++i) {
                    // Spreads the entries evenly from black to white: 0 and 255 for two entries,
                    // the index itself for 256.
                    const ULONG g = i * 255 / (entries - 1);
                    table[i] = g | g << 8 | g << 16;
                }
                xlate.flXlate = XO_TABLE;
                xlate.cEntries = entries;
                xlate.pulXlate = table;
            }
        }
    }
    if (!source)
        return;
    EngSetSurfaceDrawing(source->hsurf, std::make_shared<RenderDrawing>(render));
    const qx::pdfcore::Matrix& m = image.unitToDevice;
    RECTL from {0, 0, image.width, image.height};
    // Only an upright image that is neither mirrored nor slanted fits a plain rectangle. All
    // others go to plgBlt.
    if (std::fabs(m.b) < 1e-4 && std::fabs(m.c) < 1e-4 && m.a > 0 && m.d > 0) {
        RECTL to {LONG(std::lround(m.e)), LONG(std::lround(m.f)), LONG(std::lround(m.e + m.a)),
            LONG(std::lround(m.f + m.d))};
        // A very thin image would round to nothing, so it is given one pixel: from 10.2 to 10.4
        // both edges round to 10, and the right one moves to 11.
        if (to.right == to.left)
            ++to.right;
        if (to.bottom == to.top)
            ++to.bottom;
        m_hooks.stretchBlt(m_surface, source.get(), nullptr, m_clip,
            xlate.flXlate ? &xlate : nullptr, nullptr, nullptr, &to, &from, nullptr, 3);
        return;
    }
    // The three points are the image's origin and the ends of its two axes; the fourth corner
    // follows from them.
    POINTFIX points[3] = {
        fixPoint(m.e, m.f), fixPoint(m.e + m.a, m.f + m.b), fixPoint(m.e + m.c, m.f + m.d)};
    m_hooks.plgBlt(m_surface, source.get(), nullptr, m_clip, xlate.flXlate ? &xlate : nullptr,
        nullptr, nullptr, points, &from, nullptr, 3);
}

void CFXC_HookSink::shading(const std::vector<qx::pdfcore::DrawTriangle>& triangles,
    const IntRect& bounds, const qx::pdfcore::DrawRender&)
{
    if (m_clippedOut || triangles.empty() || bounds.isEmpty())
        return;
    // A CMYK shading's vertices carry C, M, Y and K as Red, Green, Blue and Alpha.
    const bool cmyk = triangles.front().isCmyk;
    auto word = [](float v) { return USHORT(std::clamp(std::lround(v * 65535.0f), 0L, 65535L)); };
    std::vector<TRIVERTEX> vertices;
    std::vector<GRADIENT_TRIANGLE> mesh;
    vertices.reserve(triangles.size() * 3);
    mesh.reserve(triangles.size());
    for (const auto& t : triangles) {
        // Vertices are not shared between triangles, so the third triangle uses 6, 7 and 8.
        const ULONG first = ULONG(vertices.size());
        for (int i = 0; i < 3; ++i) {
            const LONG x = LONG(std::lround(t.x[i])), y = LONG(std::lround(t.y[i]));
            const std::uint32_t c = t.rgb[i];
            // Multiplying by 257 stretches 8 bits to the full 16: 0x80 becomes 0x8080 and 255
            // becomes 65535.
            vertices.push_back(cmyk
                    ? TRIVERTEX {x, y, word(t.cmyk[i][0]), word(t.cmyk[i][1]), word(t.cmyk[i][2]),
                          word(t.cmyk[i][3])}
                    : TRIVERTEX {x, y, USHORT((c >> 16 & 0xFF) * 257),
                          USHORT((c >> 8 & 0xFF) * 257), USHORT((c & 0xFF) * 257), 0xFFFF});
        }
        mesh.push_back(GRADIENT_TRIANGLE {first, first + 1, first + 2});
    }
    RECTL box {bounds.x0, bounds.y0, bounds.x1, bounds.y1};
    XLATEOBJ fromCmyk {0, XO_FROM_CMYK, 0, 0, 0, nullptr};
    m_hooks.gradientFill(m_surface, m_clip, cmyk ? &fromCmyk : nullptr, vertices.data(),
        ULONG(vertices.size()), mesh.data(), ULONG(mesh.size()), &box, nullptr,
        GRADIENT_FILL_TRIANGLE);
}

void CFXC_HookSink::fillText(const qx::pdfcore::DrawText& text, std::uint32_t rgb)
{
    if (m_clippedOut || text.glyphs.empty() || !text.font)
        return;
    const qx::pdfcore::DrawFont& font = *text.font;
    CFXC_EngineFonts::Realisation* realised = nullptr;
    // The driver's text function needs a font program and a readable face. The first glyph's
    // matrix sets the scale and slant for the whole run.
    if (m_hooks.textOut && !font.program.empty() && font.face.valid)
        realised = m_fonts->Realise(font, text.glyphs.front().matrix, m_dpi,
            m_surface ? m_surface->dhpdev : nullptr, m_hooks);
    if (!realised || realised->glyphMode == FO_PATHOBJ) {
        // The outlines, as the engine draws a font the driver takes as paths.
        DrawSink::fillText(text, rgb);
        return;
    }
    // Invisible text is drawn with a mix that leaves the page as it is.
    const MIX mix = text.renderMode == 3 ? MIX(R2_NOP << 8 | R2_NOP) : kCopyPen;
    EngStrObject str;
    std::vector<GLYPHPOS> positions;
    std::u16string chars;
    // Runs parallel to the glyph positions. An entry stays empty unless its glyph stands for
    // several characters or for one beyond 16 bits, and the list is passed on only when there is
    // such a glyph.
    std::vector<std::u16string> texts(text.glyphs.size());
    bool ligatures = false;
    positions.reserve(text.glyphs.size());
    chars.reserve(text.glyphs.size() + 1);
    bool anyCharacter = false;
    const double size = std::hypot(text.glyphs.front().matrix.c, text.glyphs.front().matrix.d);
    constexpr LONG kMost = std::numeric_limits<LONG>::max();
    // Starts inside out, so that the first glyph sets all four edges; the run is known to have
    // one.
    RECTL box {kMost, kMost, -kMost, -kMost};
    for (const qx::pdfcore::DrawGlyph& g : text.glyphs) {
        const POINTL at {LONG(std::lround(g.matrix.e)), LONG(std::lround(g.matrix.f))};
        HGLYPH glyph = HGLYPH(g.id);
        // The text speaks in CIDs while the wrapped program is addressed by glyph. A CID without a
        // glyph becomes 0, the missing glyph.
        if (realised->glyphOfCid) {
            const auto it = realised->glyphOfCid->find(g.id);
            glyph = it == realised->glyphOfCid->end() ? 0 : it->second;
        }
        positions.push_back(GLYPHPOS {glyph, nullptr, at});
        if ((!g.more.empty() || g.unicode > 0xFFFF) && g.unicode != 0) {
            // A ligature (or a character outside the BMP): every character it stands for.
            std::u32string all = g.more;
            all.insert(all.begin(), g.unicode);
            for (const char32_t c : all) {
                // Splits the character into a surrogate pair: U+1F600 gives D83D and DE00.
                if (c > 0xFFFF) {
                    texts[positions.size() - 1].push_back(char16_t(0xD7C0 + (c >> 10)));
                    texts[positions.size() - 1].push_back(char16_t(0xDC00 | (c & 0x3FF)));
                } else {
                    texts[positions.size() - 1].push_back(char16_t(c));
                }
            }
            ligatures = true;
        }
        if (g.unicode != 0)
            anyCharacter = true;
        // Exactly one unit for each glyph, so that characters and positions share an index. A
        // character beyond 16 bits leaves a zero here and has its text in texts.
        chars.push_back(char16_t(g.unicode <= 0xFFFF ? g.unicode : 0));
        box.left = std::min(box.left, at.x);
        // A rough box from the em height, not from the outlines: for size 40 and a baseline at 100
        // it reaches from 60 to 110.
        box.top = std::min(box.top, LONG(at.y - size));
        box.right = std::max(box.right, LONG(at.x + size));
        box.bottom = std::max(box.bottom, LONG(at.y + size / 4));
    }
    // The ending zero is not included in cGlyphs.
    chars.push_back(0);
    // Glyphs the PDF gives no character keep none (a vowel sign drawn apart from its cluster);
    // the others keep theirs. Only a run without any character is shown by glyph index.
    const bool glyphIndex = !anyCharacter;
    str.so.cGlyphs = ULONG(positions.size());
    str.so.flAccel =
        (text.vertical ? SO_VERTICAL : SO_HORIZONTAL) | (glyphIndex ? SO_GLYPHINDEX_TEXTOUT : 0);
    str.so.rclBkGround = box;
    // The string object only points at these local lists, so they must not grow or go away before
    // textOut returns.
    str.so.pgp = positions.data();
    str.so.pwszOrg = glyphIndex ? nullptr : chars.data();
    str.glyphTexts = ligatures ? texts.data() : nullptr;
    std::vector<EngActualText> actual;
    for (const auto& span : text.actualText) {
        if (!span)
            continue;
        EngActualText& a = actual.emplace_back();
        a.id = span->id;
        for (const char32_t c : span->text) {
            if (c > 0xFFFF) {
                a.text.push_back(char16_t(0xD7C0 + (c >> 10)));
                a.text.push_back(char16_t(0xDC00 | (c & 0x3FF)));
            } else {
                a.text.push_back(char16_t(c));
            }
        }
    }
    str.actualText = actual.empty() ? nullptr : &actual;
    BRUSHOBJ fore = brushOf(rgb, cmyk());
    POINTL origin {0, 0};
    m_hooks.textOut(m_surface, &str.so, &realised->object.fo, m_clip, nullptr, nullptr, &fore,
        nullptr, &origin, mix);
}

void CFXC_HookSink::transparentArea(const IntRect& area, const qx::pdfcore::DrawRender& render,
    const qx::pdfcore::DrawRenderCmyk& cmyk)
{
    if (m_clippedOut || !m_surface)
        return;
    // The driver's mask is suspended around the drawing and resumed after it. Clearing the flag
    // before the call to itself is what ends the recursion, and it has to be set again because the
    // mask is still in force.
    if (m_masked && m_hooks.escape) {
        // The page's look there holds the mask already: it comes without it.
        m_hooks.escape(m_surface, kEscapeSuspendSoftMask, 0, nullptr, 0, nullptr);
        m_masked = false;
        transparentArea(area, render, cmyk);
        m_hooks.escape(m_surface, kEscapeResumeSoftMask, 0, nullptr, 0, nullptr);
        m_masked = true;
        return;
    }
    // Cuts the area to the surface, so the bitmap is no larger than needed: -5 to 50 becomes 0 to
    // 50.
    const IntRect clipped {std::max(area.x0, 0), std::max(area.y0, 0),
        std::min(area.x1, int(m_surface->sizlBitmap.cx)),
        std::min(area.y1, int(m_surface->sizlBitmap.cy))};
    if (clipped.isEmpty())
        return;
    SurfacePtr source = makeBitmap(clipped.width(), clipped.height(), BMF_32BPP);
    if (!source)
        return;
    RECTL to {clipped.x0, clipped.y0, clipped.x1, clipped.y1};
    RECTL from {0, 0, clipped.width(), clipped.height()};
    // A page drawn there in CMYK only: its look in CMYK, copied as an opaque CMYK image.
    if (cmyk && source->pvScan0 && source->lDelta > 0 &&
        cmyk(static_cast<std::uint8_t*>(source->pvScan0), int(source->lDelta), clipped)) {
        XLATEOBJ fromCmyk {0, XO_FROM_CMYK, 0, 0, 0, nullptr};
        m_hooks.stretchBlt(m_surface, source.get(), nullptr, m_clip, &fromCmyk, nullptr, nullptr,
            &to, &from, nullptr, 3);
        return;
    }
    // The source paints the page's look; its own pixels stay transparent.
    EngSetSurfaceDrawing(source->hsurf, std::make_shared<RenderDrawing>(render));
    // The constant alpha is 255, so the alpha of each source pixel alone decides.
    BLENDOBJ blend {{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
    m_hooks.alphaBlend(m_surface, source.get(), m_clip, nullptr, &to, &from, &blend);
}

// Masks do not nest: while one is in force, or when the driver has no escape function, the answer
// is false and nothing has been begun.
bool CFXC_HookSink::beginSoftMask(const IntRect& area, std::uint32_t backdrop)
{
    if (!m_hooks.escape || !m_surface || m_clippedOut || m_masked)
        return false;
    FXC_SoftMaskBegin begin {RECTL {area.x0, area.y0, area.x1, area.y1}, ULONG(backdrop)};
    return m_hooks.escape(m_surface, kEscapeBeginSoftMask, sizeof begin, &begin, 0, nullptr) != 0;
}

bool CFXC_HookSink::endSoftMaskDrawing(bool whole)
{
    if (!m_hooks.escape || !m_surface)
        return false;
    ULONG all = whole ? 1 : 0;
    // Only the driver's success here puts the mask in force; beginSoftMask leaves the flag
    // untouched.
    m_masked =
        m_hooks.escape(m_surface, kEscapeEndSoftMaskDrawing, sizeof all, &all, 0, nullptr) != 0;
    return m_masked;
}

// A group is refused under a mask, when nothing is visible, or for a negative alpha, which would
// become huge as an unsigned number.
bool CFXC_HookSink::beginGroup(int alphaMilli)
{
    if (!m_hooks.escape || !m_surface || m_clippedOut || m_masked || alphaMilli < 0)
        return false;
    ULONG alpha = ULONG(alphaMilli);
    return m_hooks.escape(m_surface, kEscapeBeginGroup, sizeof alpha, &alpha, 0, nullptr) != 0;
}

// Does not look at the clip or the mask as beginGroup does, so a group can be closed even if the
// clip has become empty since.
bool CFXC_HookSink::endGroup(bool whole)
{
    if (!m_hooks.escape || !m_surface)
        return false;
    ULONG all = whole ? 1 : 0;
    return m_hooks.escape(m_surface, kEscapeEndGroup, sizeof all, &all, 0, nullptr) != 0;
}

void CFXC_HookSink::endSoftMask()
{
    // Without a mask in force this does nothing, so an extra call sends no escape to the driver.
    if (!m_masked || !m_hooks.escape || !m_surface)
        return;
    m_hooks.escape(m_surface, kEscapeEndSoftMask, 0, nullptr, 0, nullptr);
    m_masked = false;
}

}  // namespace qx::fxc
