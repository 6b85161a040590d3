// Font objects for the driver's text hook made from a font file with FreeType, as the engine
// hands them over: metrics with UTF-16 names, the cmap as glyph set, the font program, a
// transform of `points` at the device resolution; and a glyph run of a text at device positions,
// each glyph at the advance of the one before.
#pragma once

#include "platform/ddi/ddi_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <QFile>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qx::fxc::test {

inline std::vector<std::uint8_t> readFontFile(const char* path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

inline std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The offset and length of an sfnt table; false when the font has none.
inline bool findTable(const std::vector<std::uint8_t>& font, const char* tag, std::uint32_t& offset,
    std::uint32_t& length)
{
    if (font.size() < 12)
        return false;
    const unsigned count = unsigned(font[4]) << 8 | font[5];
    for (unsigned i = 0; i < count && 12 + 16 * (i + 1) <= font.size(); ++i) {
        const std::uint8_t* record = font.data() + 12 + 16 * i;
        if (std::memcmp(record, tag, 4) == 0) {
            offset = be32(record + 8);
            length = be32(record + 12);
            return true;
        }
    }
    return false;
}

// Sets the OS/2 table's fsType of a TrueType font.
inline bool patchFsType(std::vector<std::uint8_t>& font, std::uint16_t fsType)
{
    std::uint32_t offset = 0, length = 0;
    if (!findTable(font, "OS/2", offset, length) || length < 10 || offset + 10 > font.size())
        return false;
    font[offset + 8] = std::uint8_t(fsType >> 8);
    font[offset + 9] = std::uint8_t(fsType);
    return true;
}

struct FontObjectOptions {
    std::u16string faceName;  // empty: FreeType's family name
    ddi::BYTE charset = 0;
    std::vector<ddi::BYTE> charsets = {0};
    double points = 12;
    int dpi = 300;
    ddi::FLONG type = ddi::FO_TYPE_TRUETYPE;
    long faceIndex = 0;  // in a collection
};

class TestFontObject {
public:
    TestFontObject(std::vector<std::uint8_t> bytes, const FontObjectOptions& options = {})
        : file(std::move(bytes))
    {
        if (FT_Init_FreeType(&m_library) != 0)
            return;
        if (file.empty() ||
            FT_New_Memory_Face(
                m_library, file.data(), FT_Long(file.size()), options.faceIndex, &face) != 0) {
            face = nullptr;
            return;
        }
        ddi::IFIMETRICS m {};
        unitsPerEm = face->units_per_EM ? face->units_per_EM : 1000;
        m.fwdUnitsPerEm = ddi::FWORD(unitsPerEm);
        m.rclFontBox = {ddi::LONG(face->bbox.xMin), ddi::LONG(face->bbox.yMax),
            ddi::LONG(face->bbox.xMax), ddi::LONG(face->bbox.yMin)};
        m.fwdTypoAscender = ddi::FWORD(face->ascender);
        m.fwdTypoDescender = ddi::FWORD(face->descender);
        m.fwdMaxCharInc = ddi::FWORD(face->max_advance_width);
        m.usWinWeight = 400;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
            m.fwdCapHeight = ddi::FWORD(os2->sCapHeight);
            m.usWinWeight = os2->usWeightClass;
            m.fsType = os2->fsType;
            m.fsSelection = os2->fsSelection;
        }
        m.jWinCharSet = options.charset;
        m.jWinPitchAndFamily = FT_IS_FIXED_WIDTH(face)
            ? ddi::BYTE(ddi::FIXED_PITCH | ddi::FF_MODERN)
            : ddi::BYTE(ddi::VARIABLE_PITCH | ddi::FF_SWISS);
        const std::string family = face->family_name ? face->family_name : "";
        const std::u16string familyName(family.begin(), family.end());
        const std::u16string faceName = options.faceName.empty() ? familyName : options.faceName;
        ddi::BYTE list[16] = {};
        std::size_t n = 0;
        for (; n < options.charsets.size() && n < 15; ++n)
            list[n] = options.charsets[n];
        list[n] = ddi::DEFAULT_CHARSET;
        metrics =
            ddi::IfiMetricsBlock(m, familyName, u"Regular", faceName, faceName + u" 1.0", list);

        std::vector<std::pair<char16_t, ddi::HGLYPH>> pairs;
        FT_UInt glyph = 0;
        for (FT_ULong ch = FT_Get_First_Char(face, &glyph); glyph != 0;
             ch = FT_Get_Next_Char(face, ch, &glyph))
            if (ch <= 0xFFFF)
                pairs.push_back({char16_t(ch), glyph});
        glyphSet = ddi::FdGlyphSetBlock(std::move(pairs));

        pixelsPerEm = options.points * options.dpi / 72.0;
        const float e = float(pixelsPerEm / unitsPerEm);
        xform = ddi::EngCreateXform(ddi::XFORML {e, 0, 0, e, 0, 0});
        record.fo.iUniq = 1;
        record.fo.flFontType = options.type;
        record.fo.cxMax = ddi::ULONG(face->max_advance_width * pixelsPerEm / unitsPerEm);
        record.ifi = metrics.get();
        record.glyphSet = glyphSet.get();
        record.xform = xform;
        record.fontFile = file.data();
        record.fontFileSize = ddi::ULONG(file.size());
    }
    ~TestFontObject()
    {
        ddi::EngDeleteXform(xform);
        if (face)
            FT_Done_Face(face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    TestFontObject(const TestFontObject&) = delete;
    TestFontObject& operator=(const TestFontObject&) = delete;

    // Hands over another font program with the same metrics and glyph set.
    void handOver(std::vector<std::uint8_t> bytes)
    {
        m_program = std::move(bytes);
        record.fontFile = m_program.data();
        record.fontFileSize = ddi::ULONG(m_program.size());
    }
    ddi::FONTOBJ* fo() { return &record.fo; }
    bool ok() const { return face != nullptr; }
    ddi::HGLYPH glyphOf(char16_t ch) const { return face ? FT_Get_Char_Index(face, ch) : 0; }
    // The glyph's advance in device pixels, through its width in 1000 units as the driver keeps
    // it.
    double advance(ddi::HGLYPH glyph) const
    {
        if (!face || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0)
            return 0;
        const long width = (face->glyph->advance.x * 1000 + unitsPerEm / 2) / unitsPerEm;
        return double(width) * pixelsPerEm / 1000;
    }

    std::vector<std::uint8_t> file;
    FT_Face face = nullptr;
    ddi::IfiMetricsBlock metrics;
    ddi::FdGlyphSetBlock glyphSet;
    ddi::XFORMOBJ* xform = nullptr;
    ddi::EngFontObject record;
    double pixelsPerEm = 50;
    long unitsPerEm = 1000;

private:
    FT_Library m_library = nullptr;
    std::vector<std::uint8_t> m_program;
};

// A glyph run of the text from (x, y), each glyph at the advance of the one before (rounded);
// `extra` moves glyph i by extra[i] pixels more.
class TestGlyphRun {
public:
    TestGlyphRun(const TestFontObject& font, std::u16string text, int x, int y,
        const std::vector<int>& extra = {})
        : m_text(std::move(text))
    {
        double pen = x;
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            const ddi::HGLYPH glyph = font.glyphOf(m_text[i]);
            if (i < extra.size())
                pen += extra[i];
            glyphs.push_back({glyph, nullptr, {ddi::LONG(pen + 0.5), y}});
            pen += font.advance(glyph);
        }
        record.so.cGlyphs = ddi::ULONG(glyphs.size());
        record.so.pgp = glyphs.data();
        record.so.pwszOrg = m_text.data();
        record.so.flAccel = ddi::SO_HORIZONTAL;
    }
    ddi::STROBJ* so() { return &record.so; }
    ddi::EngStrObject record;
    std::vector<ddi::GLYPHPOS> glyphs;

private:
    std::u16string m_text;
};

}  // namespace qx::fxc::test
