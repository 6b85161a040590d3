/*
 * Reads the names, metrics, character map and style data of a font face through FreeType into a
 * plain FontFace record. Raw font bytes are first opened as a MuPDF font, and a font MuPDF already
 * holds goes straight to the common reader, which runs under MuPDF's FreeType lock. The reader
 * prefers the font's own tables, then PostScript font info and FreeType's general face fields, and
 * last measures outlines. Later steps fill only what earlier ones left empty or zero, so their
 * order matters. The face is shared with the MuPDF font, so the character map selected on entry is
 * put back.
 */
#include "pdfcore/font_face.h"

#include "pdfcore/mupdf_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qx::pdfcore {

namespace {

// Widens each byte to the code unit of the same value, so 0xE9 becomes U+00E9; a null pointer
// gives an empty string.
std::u16string latin1(const char* text)
{
    std::u16string out;
    for (const char* p = text; p && *p; ++p)
        out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

// The naming table's entry `id`: Windows Unicode in US English first, then any Windows or
// Unicode-platform entry, then a Macintosh Roman one.
std::u16string sfntName(FT_Face face, FT_UShort id)
{
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    int best = -1;
    int bestRank = 0;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id)
            continue;
        int rank = 0;
        if (name.platform_id == TT_PLATFORM_MICROSOFT &&
            (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4))
            rank = name.language_id == 0x409 ? 4 : 3;
        else if (name.platform_id == TT_PLATFORM_APPLE_UNICODE)
            rank = 2;
        else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN)
            rank = 1;
        // The strict comparison keeps the first of several entries of equal rank, and since
        // bestRank starts at 0, an entry no branch ranked is never chosen.
        if (rank > bestRank) {
            bestRank = rank;
            best = int(i);
        }
    }
    if (best < 0)
        return {};
    FT_SfntName name;
    FT_Get_Sfnt_Name(face, FT_UInt(best), &name);
    std::u16string out;
    // Ranks 2 and up are big-endian UTF-16: the bytes 00 41 become U+0041. Surrogate pairs pass
    // through unchanged, and an odd last byte is dropped.
    if (bestRank >= 2) {
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2)
            out.push_back(char16_t(name.string[i] << 8 | name.string[i + 1]));
    } else {
        for (FT_UInt i = 0; i < name.string_len; ++i)
            out.push_back(char16_t(name.string[i]));
    }
    // Some fonts pad or terminate their names with NULs, which would make equal names compare as
    // different.
    while (!out.empty() && out.back() == 0)
        out.pop_back();
    return out;
}

// Turns a PostScript weight name into a number on the OS/2 scale. 0 means there is no name at all;
// a name with none of the known words counts as 400.
int weightOfName(const char* weight)
{
    if (!weight)
        return 0;
    std::string w(weight);
    std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::tolower(c); });
    if (w.find("black") != std::string::npos || w.find("heavy") != std::string::npos)
        return 900;
    // The compound names must be tested before plain "bold", which they contain: "SemiBold" gives
    // 600 here but would give 700 if the "bold" test came first.
    if (w.find("extrabold") != std::string::npos || w.find("ultrabold") != std::string::npos)
        return 800;
    if (w.find("semibold") != std::string::npos || w.find("demi") != std::string::npos)
        return 600;
    if (w.find("bold") != std::string::npos)
        return 700;
    if (w.find("medium") != std::string::npos)
        return 500;
    if (w.find("light") != std::string::npos || w.find("thin") != std::string::npos)
        return 300;
    return 400;
}

// The top of a glyph's outline in font units; 0 when the font lacks the character.
int glyphTop(FT_Face face, char32_t ch, int* advance = nullptr)
{
    const FT_UInt gid = FT_Get_Char_Index(face, ch);
    if (gid == 0 || FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return 0;
    // On failure the function has returned before this, leaving *advance untouched, so callers set
    // it beforehand.
    if (advance)
        *advance = int(face->glyph->metrics.horiAdvance);
    return int(face->glyph->metrics.horiBearingY);
}

void readInto(FT_Face face, FontFace& out)
{
    out.valid = true;
    if (const char* format = FT_Get_Font_Format(face))
        out.format = format;
    // FreeType keeps a variable font's named instance in the upper 16 bits of face_index; the mask
    // leaves the face's place in the file, so 0x20001 gives 1.
    out.faceIndex = int(face->face_index & 0xFFFF);
    // Never 0 or less, so that it can serve as a divisor when font units are scaled.
    out.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    out.xMin = int(face->bbox.xMin);
    out.yMin = int(face->bbox.yMin);
    out.xMax = int(face->bbox.xMax);
    out.yMax = int(face->bbox.yMax);
    out.glyphCount = int(face->num_glyphs);
    out.maxAdvance = face->max_advance_width;
    out.underlinePosition = face->underline_position;
    out.underlineSize = face->underline_thickness;
    out.fixedPitch = FT_IS_FIXED_WIDTH(face);

    // Names.
    if (FT_IS_SFNT(face)) {
        out.family = sfntName(face, TT_NAME_ID_FONT_FAMILY);
        out.style = sfntName(face, TT_NAME_ID_FONT_SUBFAMILY);
        out.fullName = sfntName(face, TT_NAME_ID_FULL_NAME);
        out.uniqueName = sfntName(face, TT_NAME_ID_UNIQUE_ID);
        out.postscriptName = sfntName(face, TT_NAME_ID_PS_NAME);
    }
    // The call fails for fonts without PostScript info, so every use of info depends on hasInfo.
    PS_FontInfoRec info {};
    const bool hasInfo = FT_Get_PS_Font_Info(face, &info) == 0;
    if (out.family.empty())
        out.family = latin1(face->family_name);
    if (out.style.empty())
        out.style = latin1(face->style_name);
    if (out.postscriptName.empty())
        out.postscriptName = latin1(FT_Get_Postscript_Name(face));
    if (out.fullName.empty() && hasInfo)
        out.fullName = latin1(info.full_name);
    // Builds the name from family and style: "Foo" with "Bold" gives "Foo Bold", while "Regular"
    // adds nothing.
    if (out.fullName.empty()) {
        out.fullName = out.family;
        if (!out.style.empty() && out.style != u"Regular")
            out.fullName += u" " + out.style;
    }
    // Must follow the PostScript name's own fallback; the next two steps in turn rely on the
    // family set here.
    if (out.family.empty())
        out.family = out.postscriptName;
    if (out.fullName.empty())
        out.fullName = out.family;
    if (out.uniqueName.empty())
        out.uniqueName = out.postscriptName.empty() ? out.fullName : out.postscriptName;

    // Metrics: OS/2 when present, else what the face and its outlines give.
    out.ascender = face->ascender;
    out.descender = face->descender;
    // The descender is negative below the baseline: height 1200, ascender 800 and descender -200
    // leave a gap of 200. A height smaller than the extent gives 0.
    out.lineGap = std::max(0, int(face->height) - int(face->ascender - face->descender));
    out.winAscent = face->ascender;
    // The Windows descent counts downwards as a positive number, hence the changed sign.
    out.winDescent = -face->descender;
    const bool bold = face->style_flags & FT_STYLE_FLAG_BOLD;
    const bool italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    out.weight = bold ? 700 : 400;
    if (hasInfo && weightOfName(info.weight) != 0)
        out.weight = weightOfName(info.weight);
    // Same bits as the OS/2 field: bold italic gives 0x21, and a face that is neither gives 0x40.
    out.fsSelection = (italic ? 0x01 : 0) | (bold ? 0x20 : 0) | (!bold && !italic ? 0x40 : 0);
    // FreeType marks a missing OS/2 table with version 0xFFFF. A table that is present overrides
    // the values derived above.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        out.hasOs2 = true;
        out.weight = os2->usWeightClass;
        out.fsType = os2->fsType;
        out.fsSelection = os2->fsSelection;
        out.avgCharWidth = os2->xAvgCharWidth;
        out.familyClass = os2->sFamilyClass;
        std::memcpy(out.panose, os2->panose, sizeof out.panose);
        out.strikeoutSize = os2->yStrikeoutSize;
        out.strikeoutPosition = os2->yStrikeoutPosition;
        // The three typographic values are taken together or not at all; when ascender and
        // descender are both 0, the face's own line metrics stay.
        if (os2->sTypoAscender != 0 || os2->sTypoDescender != 0) {
            out.ascender = os2->sTypoAscender;
            out.descender = os2->sTypoDescender;
            out.lineGap = os2->sTypoLineGap;
        }
        out.winAscent = os2->usWinAscent;
        out.winDescent = os2->usWinDescent;
        // Version 0 tables have no code page ranges, and those below 2 no cap height or x-height;
        // the heights are then measured from outlines further down.
        if (os2->version >= 1) {
            out.codePages[0] = std::uint32_t(os2->ulCodePageRange1);
            out.codePages[1] = std::uint32_t(os2->ulCodePageRange2);
        }
        if (os2->version >= 2) {
            out.capHeight = os2->sCapHeight;
            out.xHeight = os2->sxHeight;
        }
        if (out.panose[3] == 9)
            out.fixedPitch = true;
    }
    // The post table stores the angle as 16.16 fixed point: -786432 / 65536 is -12 degrees.
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
        out.italicAngle = double(post->italicAngle) / 65536.0;
    else if (hasInfo)
        out.italicAngle = double(info.italic_angle);
    if (out.italicAngle == 0 && italic && !FT_IS_SFNT(face) && !hasInfo)
        out.italicAngle = -12;

    // The Unicode map (a symbol map when the font has no Unicode one), keeping the face's own
    // selection.
    FT_CharMap kept = face->charmap;
    // Selecting a map changes the face itself, and both the enumeration and the glyph lookups
    // below go through the selected map.
    FT_Error selected = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (selected != 0) {
        selected = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
        out.symbolCmap = selected == 0;
    }
    // Last resort: the codes collected are then those of the face's first map, whatever its
    // encoding.
    if (selected != 0 && face->num_charmaps > 0)
        selected = FT_Set_Charmap(face, face->charmaps[0]);
    if (selected == 0) {
        FT_UInt gid = 0;
        // FreeType reports the end of the map, or an empty one, by setting the glyph index to 0.
        for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0;
             c = FT_Get_Next_Char(face, c, &gid))
            out.cmap.emplace_back(char32_t(c), int(gid));
        std::sort(out.cmap.begin(), out.cmap.end());
    }
    // Codes of a symbol map do not stand for letters, so nothing is measured by letter there. This
    // has to run before the face's own map is restored.
    if (!out.symbolCmap) {
        if (out.capHeight == 0)
            out.capHeight = glyphTop(face, U'H');
        if (out.xHeight == 0)
            out.xHeight = glyphTop(face, U'x');
        if (out.avgCharWidth == 0) {
            long sum = 0;
            int n = 0;
            for (char32_t c = U'a'; c <= U'z'; ++c) {
                int advance = 0;
                glyphTop(face, c, &advance);
                if (advance > 0) {
                    sum += advance;
                    ++n;
                }
            }
            // Averages the lowercase letters that have an advance: if just two do, with 500 and
            // 600, the result is 550. With none, half the widest advance serves.
            out.avgCharWidth = n > 0 ? int(sum / n) : out.maxAdvance / 2;
        }
    }
    if (!FT_IS_SFNT(face)) {
        out.advances.reserve(std::size_t(std::max(0L, face->num_glyphs)));
        // The vector is indexed by glyph number, so a glyph that fails to load still gets an
        // entry, 0, to keep later ones in place.
        for (FT_Long g = 0; g < face->num_glyphs; ++g)
            out.advances.push_back(
                FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0
                    ? int(face->glyph->metrics.horiAdvance)
                    : 0);
    }
    if (kept)
        FT_Set_Charmap(face, kept);
    // Reached by symbol fonts and by fonts without an "H" to measure.
    if (out.capHeight == 0)
        out.capHeight = out.ascender;
    // A missing strikeout borrows the underline's thickness and sits at half the x-height: 250 for
    // an x-height of 500.
    if (out.strikeoutSize == 0) {
        out.strikeoutSize = out.underlineSize;
        out.strikeoutPosition = out.xHeight / 2;
    }
}

}  // namespace

namespace detail {

// A null font, or one without a FreeType face such as a Type 3 font, gives a default FontFace that
// readInto never touched.
FontFace fontFaceOf(fz_context* ctx, fz_font* font)
{
    FontFace out;
    auto* face = font ? static_cast<FT_Face>(fz_font_ft_face(ctx, font)) : nullptr;
    if (!face)
        return out;
    // MuPDF's FreeType lock guards the faces against use from other threads. It is not recursive,
    // so readInto must not call MuPDF functions that take it.
    fz_lock(ctx, FZ_LOCK_FREETYPE);
    try {
        readInto(face, out);
    } catch (...) {
        // Filling strings and vectors can throw; without this unlock, the next use of FreeType
        // through MuPDF would hang.
        fz_unlock(ctx, FZ_LOCK_FREETYPE);
        throw;
    }
    fz_unlock(ctx, FZ_LOCK_FREETYPE);
    return out;
}

}  // namespace detail

// Returns a default FontFace when MuPDF cannot open the bytes; the MuPDF error goes no further
// than here.
FontFace readFontFace(const std::string& program, int index)
{
    fz_context* ctx = Context::ctx();
    fz_buffer* buffer = nullptr;
    fz_font* font = nullptr;
    // fz_try works by setjmp and longjmp; fz_var keeps the values assigned inside it intact after
    // a jump.
    fz_var(buffer);
    fz_var(font);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(program.data()), program.size());
        font = fz_new_font_from_buffer(ctx, nullptr, buffer, index, 0);
    }
    fz_always(ctx)
    {
        // The font holds its own reference to the buffer, so this one is dropped on success and
        // failure alike.
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        font = nullptr;
    }
    FontFace out;
    if (font) {
        // Runs outside fz_try because a C++ exception passing through that block would leave
        // MuPDF's error stack unbalanced. The font is dropped on both ways out.
        try {
            out = detail::fontFaceOf(ctx, font);
        } catch (...) {
            fz_drop_font(ctx, font);
            throw;
        }
        fz_drop_font(ctx, font);
    }
    return out;
}

}  // namespace qx::pdfcore
