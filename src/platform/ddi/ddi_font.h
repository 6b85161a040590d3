// The engine's font objects for a printer driver's text hook: the font object (`FONTOBJ`) with
// its metrics (`IFIMETRICS`, names as UTF-16 after the structure, reached by byte offsets), its
// glyph set (`FD_GLYPHSET`: Unicode runs with glyph handles), its transform and font program;
// and the glyph run of one text call (`STROBJ`: glyph handles, device positions and the call's
// own Unicode text). All are plain data a host fills; the services only read them, so a driver
// linked with its own copy of these functions reads what the host filled.
#pragma once

#include "platform/ddi/ddi.h"
#include "platform/ddi/ddi_draw.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qx::ddi {

using HGLYPH = ULONG;
using PTRDIFF = std::int32_t;
using FWORD = std::int16_t;
using WCHAR = char16_t;

inline constexpr HGLYPH HGLYPH_INVALID = 0xFFFFFFFF;

// ---- Font object ----
// flFontType.
inline constexpr FLONG FO_TYPE_RASTER = 0x1;
inline constexpr FLONG FO_TYPE_DEVICE = 0x2;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
inline constexpr FLONG FO_TYPE_OPENTYPE = 0x8;
inline constexpr FLONG FO_SIM_BOLD = 0x2000;
inline constexpr FLONG FO_SIM_ITALIC = 0x4000;
inline constexpr FLONG FO_VERT_FACE = 0x8000;
// Glyph modes (DrvGetGlyphMode's answer, FONTOBJ_cGetGlyphs' mode).
inline constexpr ULONG FO_HGLYPHS = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;

struct FONTOBJ {
    ULONG iUniq;       // the realisation: same value, same font at the same size
    ULONG iFace;       // the face's index in the engine
    ULONG cxMax;       // widest glyph, device pixels
    FLONG flFontType;  // FO_TYPE_..., FO_SIM_..., FO_VERT_FACE
    std::uintptr_t iTTUniq;
    std::uintptr_t iFile;
    SIZEL sizLogResPpi;
    ULONG ulStyleSize;  // the requested size in points, 0 when none
    void* pvConsumer;   // the driver's
    void* pvProducer;   // the font producer's
};

// ---- Font metrics ----
// fsSelection.
inline constexpr USHORT FM_SEL_ITALIC = 0x0001;
inline constexpr USHORT FM_SEL_BOLD = 0x0020;
// jWinPitchAndFamily: pitch in the low two bits, family in the high nibble.
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;
inline constexpr BYTE SYMBOL_CHARSET = 2;
// The entry that ends the list at dpCharSets.
inline constexpr BYTE DEFAULT_CHARSET = 1;

struct IFIMETRICS {
    ULONG cjThis;  // the whole block: structure, names and charset list
    ULONG cjIfiExtra;
    PTRDIFF dpwszFamilyName;  // byte offsets from the start of the structure
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    PTRDIFF dpCharSets;  // 16 charset bytes, ended by DEFAULT_CHARSET
    LONG lEmbedId;
    LONG lItalicAngle;  // tenths of a degree, counter-clockwise
    LONG lCharBias;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;        // the OpenType embedding rights
    FWORD fwdUnitsPerEm;  // every FWORD below is in font units
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;  // negative below the baseline
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    RECTL rclFontBox;  // font units, y up: top is the largest y
};

// The UTF-16 string at a byte offset of the block; an empty string for an offset of 0 or one
// outside cjThis.
const WCHAR* IFIMETRICS_String(const IFIMETRICS* ifi, PTRDIFF offset);
// The 16 charset bytes at dpCharSets; null when there are none.
const BYTE* IFIMETRICS_CharSets(const IFIMETRICS* ifi);

// A metrics block made by a host: the structure as given, then the four names and the charset
// list, with cjThis and the dp offsets set. Its storage is aligned for the structure.
class IfiMetricsBlock {
public:
    IfiMetricsBlock() = default;
    IfiMetricsBlock(const IFIMETRICS& metrics, const std::u16string& family,
        const std::u16string& style, const std::u16string& face, const std::u16string& unique,
        const BYTE* charSets16);
    const IFIMETRICS* get() const;
    IFIMETRICS* get();
    explicit operator bool() const { return !m_storage.empty(); }

private:
    std::vector<std::uint64_t> m_storage;
};

// ---- Glyph set ----
struct WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;  // cGlyphs handles; null when each character is its own handle
};

inline constexpr FLONG GS_UNICODE_HANDLES = 0x1;
inline constexpr FLONG GS_8BIT_HANDLES = 0x2;
inline constexpr FLONG GS_16BIT_HANDLES = 0x4;

struct FD_GLYPHSET {
    ULONG cjThis;  // the whole block: structure, runs and handle tables
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];  // cRuns runs, in Unicode order
};

// A glyph set made by a host from (character, glyph handle) pairs: consecutive characters
// become one run; the handle tables lie inside the block.
class FdGlyphSetBlock {
public:
    FdGlyphSetBlock() = default;
    // Pairs in any order; later duplicates of a character are ignored.
    explicit FdGlyphSetBlock(std::vector<std::pair<WCHAR, HGLYPH>> pairs);
    const FD_GLYPHSET* get() const;
    explicit operator bool() const { return !m_storage.empty(); }

private:
    std::vector<std::uint64_t> m_storage;
};

// The glyph handle of a character in a glyph set; HGLYPH_INVALID when no run holds it.
HGLYPH FD_GLYPHSET_Handle(const FD_GLYPHSET* set, WCHAR ch);

// ---- The engine's record behind a FONTOBJ ----
// Every FONTOBJ the engine hands a driver is the `fo` of one of these (its first member).
struct EngFontObject {
    FONTOBJ fo {};
    const IFIMETRICS* ifi = nullptr;
    const FD_GLYPHSET* glyphSet = nullptr;
    // The transform from notional font units to device pixels, in row-vector form with the
    // notional y axis pointing down like the device's: an upright face of S pixels to the em has
    // eM11 = eM22 = S / fwdUnitsPerEm, and a face turned counter-clockwise by t on the page has
    // eM12 = -sin t and eM21 = +sin t (times S / fwdUnitsPerEm). From a PDF glyph-space-to-device
    // matrix G (glyph y up): eM11 = G11 / u, eM12 = G12 / u, eM21 = -G21 / u, eM22 = -G22 / u.
    // Null for none.
    XFORMOBJ* xform = nullptr;
    // The font program (TrueType, OpenType, one face of a TrueType collection by the face's
    // full name, a PFB or PFA Type 1, a bare CFF); null for none.
    const void* fontFile = nullptr;
    ULONG fontFileSize = 0;
};
inline EngFontObject* EngFontObjectOf(FONTOBJ* fo)
{
    return reinterpret_cast<EngFontObject*>(fo);
}

// ---- Font object services ----
struct GLYPHBITS;
struct GLYPHDEF {
    union {
        GLYPHBITS* pgb;
        PATHOBJ* ppo;
    };
};

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* fo);
// The glyph set; null when the font has none.
FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* fo);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* fo);
// The font program and its size; null (size 0) when the font has none.
void* FONTOBJ_pvTrueTypeFontFile(FONTOBJ* fo, ULONG* size);
// The number of glyph handles of the glyph set; with `handles` they are copied there.
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* fo, HGLYPH* handles);
// Glyph images and outlines are not kept by this engine: 0, and *glyphData is null.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* fo, ULONG mode, ULONG count, HGLYPH* handles, void** glyphData);

// ---- Glyph runs ----
// flAccel.
inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x1;
inline constexpr FLONG SO_HORIZONTAL = 0x2;
inline constexpr FLONG SO_VERTICAL = 0x4;
inline constexpr FLONG SO_REVERSED = 0x8;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x100;
inline constexpr FLONG SO_DXDY = 0x400;

struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;  // the glyph origin, device pixels
};

struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;   // cGlyphs positions
    WCHAR* pwszOrg;  // the call's text, cGlyphs characters; null when none
};

// Marked content that names the glyphs inside it by a replacement text (/ActualText).
struct EngActualText {
    std::uint64_t id = 0;  // the same for every run of one span
    std::u16string text;
};

// The engine's record behind a STROBJ: positions handed out in batches of `batchSize`.
struct EngStrObject {
    STROBJ so {};
    ULONG batchSize = 0;  // 0: all glyphs in one batch
    ULONG codePage = 1252;
    ULONG next = 0;  // enumeration position
    // Per glyph, the characters of one that stands for several (a ligature), else empty; null
    // when no glyph does.
    const std::u16string* glyphTexts = nullptr;
    // The spans with replacement text all the glyphs lie in, outermost first; null for none.
    const std::vector<EngActualText>* actualText = nullptr;
};
inline EngStrObject* EngStrObjectOf(STROBJ* so)
{
    return reinterpret_cast<EngStrObject*>(so);
}

void STROBJ_vEnumStart(STROBJ* so);
// The next batch of glyphs; TRUE while more batches follow.
BOOL STROBJ_bEnum(STROBJ* so, ULONG* count, GLYPHPOS** glyphs);
BOOL STROBJ_bEnumPositionsOnly(STROBJ* so, ULONG* count, GLYPHPOS** glyphs);
ULONG STROBJ_dwGetCodePage(STROBJ* so);
// The characters glyph `index` of the run stands for when it stands for several (a ligature),
// their number in *count; null when it stands for its one character of pwszOrg (or none).
const WCHAR* STROBJ_pwszGlyphText(STROBJ* so, ULONG index, ULONG* count);
// The spans with replacement text (/ActualText) the run's glyphs lie in, outermost first; null
// when none.
const std::vector<EngActualText>* STROBJ_pActualText(STROBJ* so);

}  // namespace qx::ddi
