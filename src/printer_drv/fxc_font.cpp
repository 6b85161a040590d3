#include "printer_drv/fxc_font.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_language.h"
#include "printer_drv/fxc_charsets.h"
#include "printer_drv/fxc_converter.h"
#include "printer_drv/fxc_glyph_names.h"
#include "printer_drv/fxc_message_box.h"
#include "printer_drv/fxc_pdf_object.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace qx::fxc {

using namespace qx::ddi;

namespace {

bool isCjkCharset(int charset)
{
    return charset == SHIFTJIS_CHARSET || charset == HANGEUL_CHARSET || charset == JOHAB_CHARSET ||
        charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET;
}

const int kFallbackCharsets[] = {
    0, 238, 204, 222, 161, 162, 177, 178, 186, 163, 134, 128, 136, 129};

bool encodes(char16_t u, int charset)
{
    std::uint32_t code = 0;
    int length = 0;
    return UnicodeToCharsetCode(u, charset, code, length);
}

// The character's code bytes in a charset, high byte first.
int charsetBytes(char16_t u, int charset, std::uint8_t code[2])
{
    std::uint32_t value = 0;
    int length = 0;
    if (!UnicodeToCharsetCode(u, charset, value, length))
        return 0;
    if (length == 2) {
        code[0] = std::uint8_t(u >> 8);
        code[1] = std::uint8_t(u & 0xFF);
        return 2;
    }
    code[0] = std::uint8_t(value);
    return 1;
}

std::string glyphNameOf(char16_t u)
{
    if (const char* name = StandardGlyphName(u))
        return name;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "uni%04X", unsigned(u));
    return buffer;
}

std::string decodeUtf16Be(const FT_Byte* bytes, FT_UInt length)
{
    std::u16string text;
    for (FT_UInt i = 0; i + 1 < length; i += 2)
        text.push_back(char16_t(bytes[i] << 8 | bytes[i + 1]));
    return ToAnsi(text);
}

// The face's full name (name ID 4) equals the font name in a Unicode or Windows Unicode entry.
bool fullNameMatches(FT_Face face, const std::string& name)
{
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName entry {};
        if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != 4)
            continue;
        const bool unicode =
            entry.platform_id == 0 || (entry.platform_id == 3 && entry.encoding_id == 1);
        if (unicode && decodeUtf16Be(entry.string, entry.string_len) == name)
            return true;
    }
    return false;
}

}  // namespace

void ShowFontEmbedWarning(const std::string& fontName)
{
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_Language* language = core ? core->GetLanguage() : nullptr;
    if (!language)
        return;
    char16_t buffer[512] = {};
    QString text = language->LoadString(3207, buffer, 512) && buffer[0]
        ? QString::fromUtf16(buffer)
        : QStringLiteral("%s font can't be embedded. The results depend on the availability of "
                         "fonts in the environment.");
    text.replace(QStringLiteral("%s"), QString::fromStdString(fontName));
    ShowMessageBoxOnThreadA(nullptr, text.toStdString(), std::string(), kMbSetForeground);
}

// ---- CFXC_Font ----

CFXC_Font::CFXC_Font(CFXC_Converter* job)
    : m_job(job)
{}

CFXC_Font::~CFXC_Font()
{
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

int CFXC_Font::scaled(int length) const
{
    // Rounded to the nearest, below the baseline too (-293 font units of 1000 stay -293).
    return int(std::lround(double(length) * 1000 / m_unitsPerEm));
}

std::string FontNameOfMetrics(const IFIMETRICS* ifi)
{
    std::u16string face = IFIMETRICS_String(ifi, ifi ? ifi->dpwszFaceName : 0);
    if (!face.empty() && face[0] == u'@')
        face.erase(0, 1);
    if (IFXC_CoreModule* core = GetCoreModule()) {
        QString mapped;
        core->FindFontFace(mapped, QString::fromStdU16String(face));
        if (!mapped.isEmpty())
            face = mapped.toStdU16String();
    }
    // A face other than its family's regular one is named by its style too ("Name,Bold"), so
    // that every face has a name of its own.
    QString style =
        QString::fromStdU16String(IFIMETRICS_String(ifi, ifi ? ifi->dpwszStyleName : 0));
    style.remove(QLatin1Char(' '));
    static const QStringList regular {QStringLiteral("Regular"), QStringLiteral("Normal"),
        QStringLiteral("Book"), QStringLiteral("Roman"), QStringLiteral("Plain")};
    if (!style.isEmpty() && !regular.contains(style, Qt::CaseInsensitive) &&
        !QString::fromStdU16String(face).endsWith(style, Qt::CaseInsensitive))
        face += u"," + style.toStdU16String();
    return ToAnsi(face);
}

void CFXC_Font::LoadFontData(FONTOBJ* fo)
{
    m_glyphSet.clear();
    if (const FD_GLYPHSET* set = FONTOBJ_pfdg(fo)) {
        for (ULONG r = 0; r < set->cRuns; ++r) {
            const WCRUN& run = set->awcrun[r];
            FXC_GlyphRun copy;
            copy.low = run.wcLow;
            copy.count = run.cGlyphs;
            if (run.phg)
                copy.handles.assign(run.phg, run.phg + run.cGlyphs);
            m_glyphSet.push_back(std::move(copy));
        }
    }
    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    m_uniqueName = IFIMETRICS_String(ifi, ifi ? ifi->dpwszUniqueName : 0);
    ReadFontMetrics(ifi);
    ULONG size = 0;
    if (const void* file = FONTOBJ_pvTrueTypeFontFile(fo, &size))
        OpenFontFace(file, size);
    InitCharsets(ifi);
}

void CFXC_Font::ReadFontMetrics(const IFIMETRICS* ifi)
{
    m_fontName = FontNameOfMetrics(ifi);
    std::u16string face = IFIMETRICS_String(ifi, ifi ? ifi->dpwszFaceName : 0);
    if (!face.empty() && face[0] == u'@')
        face.erase(0, 1);
    m_faceName = ToAnsi(face);
    if (!ifi)
        return;
    m_unitsPerEm = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 1000;
    m_left = scaled(ifi->rclFontBox.left);
    m_top = scaled(ifi->rclFontBox.top);
    m_right = scaled(ifi->rclFontBox.right);
    m_bottom = scaled(ifi->rclFontBox.bottom);
    m_ascent = scaled(ifi->fwdTypoAscender);
    m_descent = scaled(ifi->fwdTypoDescender);
    m_capHeight = scaled(ifi->fwdCapHeight);
    // The metrics hold tenths of a degree; the descriptor's /ItalicAngle is in degrees.
    m_italicAngle = int(std::lround(ifi->lItalicAngle / 10.0));
    m_stemV = ifi->usWinWeight / 5;
    m_fsType = ifi->fsType;
    int flags = ifi->jWinCharSet == SYMBOL_CHARSET ? 4 : 32;
    if ((ifi->jWinPitchAndFamily & 3) == FIXED_PITCH)
        flags |= 1;
    switch (ifi->jWinPitchAndFamily & 0xF0) {
    case FF_ROMAN:
        flags |= 2;
        break;
    case FF_MODERN:
        flags |= 1;
        break;
    case FF_SCRIPT:
        flags |= 8;
        break;
    default:
        break;
    }
    if (ifi->fsSelection & FM_SEL_ITALIC)
        flags |= 64;
    m_flags = flags;
}

bool CFXC_Font::OpenFontFace(const void* data, std::size_t size)
{
    if (m_face) {
        FT_Done_Face(m_face);
        m_face = nullptr;
    }
    m_file.assign(
        static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    if (!m_library && FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(m_library, m_file.data(), FT_Long(m_file.size()), 0, &face) != 0)
        return false;
    m_faceIndex = 0;
    if (face->num_faces > 1) {
        const FT_Long faces = face->num_faces;
        FT_Done_Face(face);
        face = nullptr;
        for (FT_Long i = 0; i < faces && !face; ++i) {
            FT_Face candidate = nullptr;
            if (FT_New_Memory_Face(
                    m_library, m_file.data(), FT_Long(m_file.size()), i, &candidate) != 0)
                continue;
            // The font name may be the installed family's name in its place ("Noto Sans" for
            // "Noto Sans CJK JP"): the engine's own face name tells the face too.
            if (fullNameMatches(candidate, m_fontName) ||
                (!m_faceName.empty() && fullNameMatches(candidate, m_faceName))) {
                face = candidate;
                m_faceIndex = int(i);
            } else {
                FT_Done_Face(candidate);
            }
        }
        if (!face)
            return false;
    }
    FT_Set_Pixel_Sizes(face, 10, 10);
    m_face = face;
    return true;
}

int CFXC_Font::GlyphWidth(HGLYPH glyph) const
{
    if (!m_face || glyph == HGLYPH_INVALID || FT_Long(glyph) >= m_face->num_glyphs)
        return 0;
    if (FT_Load_Glyph(m_face, FT_UInt(glyph), FT_LOAD_NO_SCALE) != 0)
        return 0;
    const long units = m_face->units_per_EM > 0 ? m_face->units_per_EM : m_unitsPerEm;
    const long advance = m_face->glyph->advance.x;
    return int((advance * 1000 + units / 2) / units);
}

HGLYPH CFXC_Font::GlyphOfChar(char16_t u) const
{
    for (const FXC_GlyphRun& run : m_glyphSet)
        if (u >= run.low && unsigned(u) < unsigned(run.low) + run.count)
            return run.handles.empty() ? HGLYPH(u) : run.handles[u - run.low];
    return HGLYPH_INVALID;
}

char16_t CFXC_Font::GlyphCodeForHandle(HGLYPH glyph) const
{
    for (const FXC_GlyphRun& run : m_glyphSet) {
        if (run.handles.empty()) {
            if (glyph >= run.low && glyph < run.low + run.count)
                return char16_t(glyph);
            continue;
        }
        for (unsigned k = 0; k < run.count; ++k)
            if (run.handles[k] == glyph)
                return char16_t(run.low + k);
    }
    return 0;
}

void CFXC_Font::FillFontDescriptor(
    CFXC_Dictionary& dict, const std::string& fontName, int missingWidth) const
{
    dict.SetLiteral("/Type", "/FontDescriptor");
    dict.SetLiteral("/FontName", "/" + EscapeName(fontName));
    char box[96];
    std::snprintf(box, sizeof box, "[%d %d %d %d]", m_left, m_bottom, m_right, m_top);
    dict.SetLiteral("/FontBBox", box);
    dict.SetNumber("/Flags", m_flags);
    dict.SetNumber("/ItalicAngle", m_italicAngle);
    dict.SetNumber("/Ascent", m_ascent);
    dict.SetNumber("/Descent", m_descent);
    dict.SetNumber("/CapHeight", m_capHeight);
    dict.SetNumber("/StemV", m_stemV);
    if (missingWidth != 0)
        dict.SetNumber("/MissingWidth", missingWidth);
}

void CFXC_Font::WriteFontDescriptor(std::uint32_t number, int missingWidth)
{
    CFXC_Dictionary dict;
    FillFontDescriptor(dict, m_fontName, missingWidth);
    m_job->WriteObject(number, &dict);
}

// ---- The font manager ----

bool IsListedFace(const std::string& ffaces, const std::u16string& family)
{
    if (ffaces.size() < 4)
        return false;
    std::uint32_t total = 0;
    std::memcpy(&total, ffaces.data(), 4);
    if (total < 5)
        return false;
    const std::size_t end = std::min<std::size_t>(total, ffaces.size()) / 2 * 2;
    std::u16string name;
    for (std::size_t at = 4; at + 1 < end; at += 2) {
        char16_t ch = 0;
        std::memcpy(&ch, ffaces.data() + at, 2);
        if (ch == 0) {
            if (name == family)
                return true;
            name.clear();
        } else {
            name.push_back(ch);
        }
    }
    return false;
}

CFXC_Font* FontForFontObj(CFXC_Converter* job, FONTOBJ* fo)
{
    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    const std::u16string unique = IFIMETRICS_String(ifi, ifi ? ifi->dpwszUniqueName : 0);
    const std::string name = FontNameOfMetrics(ifi);
    for (const auto& font : job->Fonts())
        if (font->UniqueName() == unique && font->FontName() == name)
            return font.get();
    const int mode = int(job->FontEmbed());
    bool embed = mode == 2 || mode == 3;
    if (mode == 1)
        embed =
            IsListedFace(job->FontFaces(), IFIMETRICS_String(ifi, ifi ? ifi->dpwszFamilyName : 0));
    if (embed) {
        auto font = std::make_unique<CFXC_CIDEmbedFont>(job, mode);
        font->LoadFontData(fo);
        if (font->ChooseEmbedding()) {
            job->Fonts().push_back(std::move(font));
            return job->Fonts().back().get();
        }
        if (job->FontWarnMsg())
            ShowFontEmbedWarning(name);
    }
    std::unique_ptr<CFXC_Font> font;
    if (ifi && ifi->jWinCharSet == SYMBOL_CHARSET)
        font = std::make_unique<CFXC_SymbolFont>(job);
    else
        font = std::make_unique<CFXC_UnicodeFont>(job);
    font->LoadFontData(fo);
    job->Fonts().push_back(std::move(font));
    return job->Fonts().back().get();
}

// ---- Charsets ----

void FXC_CharsetChoice::Init(const IFIMETRICS* ifi)
{
    own = ifi ? ifi->jWinCharSet : 0;
    current = own;
    if (const BYTE* list16 = IFIMETRICS_CharSets(ifi))
        std::memcpy(list, list16, 16);
    else
        list[0] = DEFAULT_CHARSET;
}

int FXC_CharsetChoice::FirstOf(char16_t u) const
{
    if (current != kCustomCharset && encodes(u, current))
        return current;
    if (own != current && own != kCustomCharset && encodes(u, own))
        return own;
    for (int i = 0; i < 16; ++i) {
        const int entry = list[i];
        if (entry == DEFAULT_CHARSET)
            break;
        if (encodes(u, entry))
            return entry == kCustomCharset ? -1 : entry;
    }
    return -1;
}

int FXC_CharsetChoice::Fallback(char16_t u)
{
    for (const int charset : kFallbackCharsets)
        if (encodes(u, charset))
            return charset;
    return -1;
}

// ---- Sub-fonts ----

CFXC_SubFont::CFXC_SubFont(CFXC_UnicodeFont* owner, int charset, std::uint32_t number)
    : m_owner(owner)
    , m_charset(charset)
    , m_number(number)
{}

void SetSimpleWidths(CFXC_Dictionary& dict, const std::uint16_t widths[256])
{
    int first = 0;
    while (first < 255 && widths[first] == 0)
        ++first;
    int last = 255;
    while (last > first && widths[last] == 0)
        --last;
    dict.SetNumber("/FirstChar", first);
    dict.SetNumber("/LastChar", last);
    std::string text = "[";
    for (int code = first; code <= last; ++code)
        text += std::to_string(widths[code]) + " ";
    text += "]";
    dict.SetLiteral("/Widths", text);
}

void CFXC_SingleByteSubFont::WriteSubFont(std::uint32_t descriptor)
{
    CFXC_Dictionary dict;
    dict.SetLiteral("/Type", "/Font");
    dict.SetLiteral("/BaseFont", "/" + EscapeName(m_owner->FontName()));
    dict.SetLiteral("/Subtype", "/TrueType");
    dict.SetLiteral("/Encoding", GetEncoding());
    dict.SetReference("/FontDescriptor", descriptor);
    SetSimpleWidths(dict, m_widths);
    m_owner->Job()->WriteObject(m_number, &dict);
}

int CFXC_SingleByteSubFont::GetWidth(char16_t, std::uint32_t code)
{
    return m_widths[code & 0xFF];
}

int CFXC_SingleByteSubFont::GetFirstWidth()
{
    for (const std::uint16_t w : m_widths)
        if (w)
            return w;
    return 0;
}

CFXC_PredefinedSubFont::CFXC_PredefinedSubFont(
    CFXC_UnicodeFont* owner, int charset, std::uint32_t number)
    : CFXC_SingleByteSubFont(owner, charset, number)
{
    for (int code = 0; code < 256; ++code) {
        const char16_t u = CharsetCodeToUnicode(charset, std::uint8_t(code));
        const HGLYPH glyph = owner->GlyphOfChar(u);
        if (glyph != HGLYPH_INVALID)
            m_widths[code] = std::uint16_t(owner->GlyphWidth(glyph));
    }
}

std::string CFXC_PredefinedSubFont::GetEncoding()
{
    if (m_charset == ANSI_CHARSET)
        return "/WinAnsiEncoding";
    std::string text = "<</BaseEncoding /WinAnsiEncoding /Differences [";
    int previous = -2;
    for (int code = 128; code < 256; ++code) {
        const char16_t u = CharsetCodeToUnicode(m_charset, std::uint8_t(code));
        if (u == 0 || u == CharsetCodeToUnicode(ANSI_CHARSET, std::uint8_t(code)))
            continue;
        if (code != previous + 1)
            text += " " + std::to_string(code);
        text += " /" + glyphNameOf(u);
        previous = code;
    }
    return text + "] >>";
}

CFXC_CustomSubFont::CFXC_CustomSubFont(CFXC_UnicodeFont* owner, std::uint32_t number)
    : CFXC_SingleByteSubFont(owner, kCustomCharset, number)
{}

int CFXC_CustomSubFont::AddChar(char16_t u)
{
    for (int code = 1; code < m_count; ++code)
        if (m_chars[code] == u)
            return code;
    if (m_count >= 256)
        return 0;
    m_chars[m_count] = u;
    const HGLYPH glyph = m_owner->GlyphOfChar(u);
    m_widths[m_count] = std::uint16_t(glyph == HGLYPH_INVALID ? 0 : m_owner->GlyphWidth(glyph));
    return m_count++;
}

std::string CFXC_CustomSubFont::GetEncoding()
{
    std::string text = "<</BaseEncoding /WinAnsiEncoding /Differences [1 ";
    for (int code = 1; code < m_count; ++code)
        text += " /" + glyphNameOf(m_chars[code]);
    return text + "] >>";
}

CFXC_CIDSubFont::CFXC_CIDSubFont(CFXC_UnicodeFont* owner, int charset)
    : CFXC_SubFont(owner, charset, owner->Job()->NewObjectNumber())
    , m_vertical(owner->Job()->NewObjectNumber())
{}

std::uint32_t CFXC_CIDSubFont::GetFontNumber(bool vertical)
{
    (vertical ? m_usedV : m_usedH) = true;
    return vertical ? m_vertical : m_number;
}

void CFXC_CIDSubFont::WriteSubFont(std::uint32_t descriptor)
{
    CFXC_Converter* job = m_owner->Job();
    const std::uint32_t cidFont = job->NewObjectNumber();
    const char* h = "/UniJIS-UCS2-H";
    const char* v = "/UniJIS-UCS2-V";
    const char* ordering = "Japan1";
    int supplement = 5;
    if (m_charset == HANGEUL_CHARSET || m_charset == JOHAB_CHARSET) {
        h = "/UniKS-UCS2-H", v = "/UniKS-UCS2-V", ordering = "Korea1", supplement = 2;
    } else if (m_charset == GB2312_CHARSET) {
        h = "/UniGB-UCS2-H", v = "/UniGB-UCS2-V", ordering = "GB1", supplement = 4;
    } else if (m_charset == CHINESEBIG5_CHARSET) {
        h = "/UniCNS-UCS2-H", v = "/UniCNS-UCS2-V", ordering = "CNS1", supplement = 4;
    }
    const std::string base = "/" + EscapeName(m_owner->FontName());
    for (int pass = 0; pass < 2; ++pass) {
        if (!(pass == 0 ? m_usedH : m_usedV))
            continue;
        CFXC_Dictionary font;
        font.SetLiteral("/Type", "/Font");
        font.SetLiteral("/BaseFont", base);
        font.SetLiteral("/Subtype", "/Type0");
        font.SetLiteral("/DescendantFonts", "[" + std::to_string(cidFont) + " 0 R]");
        font.SetLiteral("/Encoding", pass == 0 ? h : v);
        job->WriteObject(pass == 0 ? m_number : m_vertical, &font);
    }
    CFXC_Dictionary cid;
    cid.SetLiteral("/CIDSystemInfo",
        std::string("<</Registry (Adobe) /Ordering (") + ordering + ") /Supplement " +
            std::to_string(supplement) + ">>");
    cid.SetLiteral("/Type", "/Font");
    cid.SetLiteral("/Subtype", "/CIDFontType2");
    cid.SetLiteral("/BaseFont", base);
    cid.SetReference("/FontDescriptor", descriptor);
    job->WriteObject(cidFont, &cid);
}

// ---- CFXC_UnicodeFont ----

void CFXC_UnicodeFont::InitCharsets(const IFIMETRICS* ifi)
{
    m_charsets.Init(ifi);
}

CFXC_SubFont* CFXC_UnicodeFont::GetSubFont(int charset)
{
    for (const auto& sub : m_subFonts)
        if (sub->Charset() == charset)
            return sub.get();
    if (isCjkCharset(charset))
        m_subFonts.push_back(std::make_unique<CFXC_CIDSubFont>(this, charset));
    else
        m_subFonts.push_back(
            std::make_unique<CFXC_PredefinedSubFont>(this, charset, m_job->NewObjectNumber()));
    return m_subFonts.back().get();
}

void CFXC_UnicodeFont::EncodeChar(char16_t u, HGLYPH, std::uint8_t code[2], int& length,
    std::uint32_t& fontNumber, int& width, bool vertical)
{
    length = 0;
    int charset = m_charsets.FirstOf(u);
    if (charset < 0) {
        if (StandardGlyphName(u)) {
            int custom = 0;
            CFXC_SubFont* sub = nullptr;
            for (const auto& candidate : m_subFonts) {
                if (candidate->Charset() == kCustomCharset && (custom = candidate->AddChar(u))) {
                    sub = candidate.get();
                    break;
                }
            }
            if (!sub) {
                m_subFonts.push_back(
                    std::make_unique<CFXC_CustomSubFont>(this, m_job->NewObjectNumber()));
                sub = m_subFonts.back().get();
                custom = sub->AddChar(u);
            }
            code[0] = std::uint8_t(custom);
            length = 1;
            fontNumber = sub->GetFontNumber(vertical);
            width = sub->GetWidth(u, std::uint32_t(custom));
            return;
        }
        charset = FXC_CharsetChoice::Fallback(u);
        if (charset < 0)
            return;
    }
    length = charsetBytes(u, charset, code);
    if (!length)
        return;
    m_charsets.current = charset;
    CFXC_SubFont* sub = GetSubFont(charset);
    fontNumber = sub->GetFontNumber(vertical);
    width = sub->GetWidth(u, code[length - 1]);
}

void CFXC_UnicodeFont::WriteFont()
{
    if (m_subFonts.empty())
        return;
    const int missing = (m_flags & 1) ? m_subFonts.front()->GetFirstWidth() : 0;
    const std::uint32_t descriptor = m_job->NewObjectNumber();
    WriteFontDescriptor(descriptor, missing);
    for (const auto& sub : m_subFonts)
        sub->WriteSubFont(descriptor);
}

// ---- CFXC_SymbolFont ----

CFXC_SymbolFont::CFXC_SymbolFont(CFXC_Converter* job)
    : CFXC_Font(job)
    , m_number(job->NewObjectNumber())
{}

void CFXC_SymbolFont::InitCharsets(const IFIMETRICS*)
{
    if (!m_face || FT_Select_Charmap(m_face, FT_ENCODING_MS_SYMBOL) != 0)
        return;
    for (int code = 0; code < 256; ++code) {
        const FT_UInt glyph = FT_Get_Char_Index(m_face, FT_ULong(0xF000 + code));
        if (glyph)
            m_widths[code] = std::uint16_t(GlyphWidth(glyph));
    }
}

void CFXC_SymbolFont::EncodeChar(char16_t u, HGLYPH, std::uint8_t code[2], int& length,
    std::uint32_t& fontNumber, int& width, bool)
{
    code[0] = std::uint8_t(u & 0xFF);
    length = 1;
    fontNumber = m_number;
    width = m_widths[code[0]];
}

void CFXC_SymbolFont::WriteFont()
{
    const std::uint32_t descriptor = m_job->NewObjectNumber();
    CFXC_Dictionary dict;
    dict.SetLiteral("/Type", "/Font");
    dict.SetLiteral("/BaseFont", "/" + EscapeName(m_fontName));
    dict.SetLiteral("/Subtype", "/TrueType");
    dict.SetReference("/FontDescriptor", descriptor);
    SetSimpleWidths(dict, m_widths);
    m_job->WriteObject(m_number, &dict);
    WriteFontDescriptor(descriptor, 0);
}

// ---- Text state ----

std::string EscapeCodeBytes(const std::uint8_t* code, int length)
{
    std::string out;
    out.reserve(std::size_t(length) * 2);
    for (int i = 0; i < length; ++i) {
        const char byte = char(code[i]);
        switch (byte) {
        case '(':
        case ')':
        case '\\':
            out.push_back('\\');
            out.push_back(byte);
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(byte);
        }
    }
    return out;
}

void CFXC_TextState::SetPageScale(double scale, double pageHeight)
{
    m_scale = scale;
    m_pageHeight = pageHeight;
}

void CFXC_TextState::CloseString()
{
    if (m_state != 2)
        return;
    m_text += ")]TJ ";
    if (m_text.size() / 100 > m_lineMark) {
        m_text += "\n";
        m_lineMark = m_text.size() / 100;
    }
    m_state = 1;
}

void CFXC_TextState::SetActualText(const std::vector<ddi::EngActualText>* spans)
{
    if (spans)
        m_wantSpans = *spans;
    else
        m_wantSpans.clear();
}

void CFXC_TextState::ResetActualText()
{
    m_wantSpans.clear();
    m_openSpans.clear();
    m_writtenSpans.clear();
}

void CFXC_TextState::writeSpans()
{
    std::size_t kept = 0;
    while (kept < m_openSpans.size() && kept < m_wantSpans.size() &&
        m_openSpans[kept] == m_wantSpans[kept].id)
        ++kept;
    if (kept == m_openSpans.size() && kept == m_wantSpans.size())
        return;
    CloseString();
    for (std::size_t i = kept; i < m_openSpans.size(); ++i)
        m_text += "EMC ";
    m_openSpans.resize(kept);
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = kept; i < m_wantSpans.size(); ++i) {
        const ddi::EngActualText& span = m_wantSpans[i];
        std::string text = "<FEFF";
        if (m_writtenSpans.insert(span.id).second)
            for (const char16_t c : span.text)
                for (int shift = 12; shift >= 0; shift -= 4)
                    text.push_back(digits[(c >> shift) & 0xF]);
        m_text += "/Span <</ActualText " + text + ">>> BDC ";
        m_openSpans.push_back(span.id);
    }
}

void CFXC_TextState::reset()
{
    m_state = 0;
    m_openSpans.clear();
    m_a = 1, m_b = 0, m_c = 0, m_d = 1;
    m_x = m_y = m_lineX = m_lineY = 0;
    m_text.clear();
    m_lineMark = 0;
}

void CFXC_TextState::EndText(std::string& content)
{
    if (m_state == 0)
        return;
    content += "BT ";
    if (!m_openSpans.empty()) {
        CloseString();
        for (std::size_t i = 0; i < m_openSpans.size(); ++i)
            m_text += "EMC ";
    }
    // A closed string has written its ")]TJ " already.
    m_text += m_state == 2 ? ")]TJ ET\n" : "ET\n";
    content += m_text;
    reset();
}

FXC_Color BrushColor(BRUSHOBJ* brush)
{
    const ULONG c = BRUSHOBJ_ulGetBrushColor(brush);
    if (brush && (brush->flColorType & BR_CMYKCOLOR))
        return kCmykColor | c;
    return c & 0xFFFFFF;
}

std::string ColorOperators(FXC_Color color, bool stroke, FXC_ColorSpaces& spaces)
{
    bool& other = stroke ? spaces.stroke : spaces.fill;
    if ((color & kCmykColor) && spaces.rgbOnly) {
        const FXC_Color k = 255 - (color & 0xFF);
        auto channel = [k](FXC_Color ink) { return (255 - ink) * k / 255; };
        color = channel(color >> 24 & 0xFF) | channel(color >> 16 & 0xFF) << 8 |
            channel(color >> 8 & 0xFF) << 16;
    }
    if (color & kCmykColor) {
        other = true;
        return FormatNumber(((color >> 24) & 0xFF) / 255.0) + " " +
            FormatNumber(((color >> 16) & 0xFF) / 255.0) + " " +
            FormatNumber(((color >> 8) & 0xFF) / 255.0) + " " +
            FormatNumber((color & 0xFF) / 255.0) + (stroke ? " K" : " k");
    }
    const std::string rgb = FormatNumber((color & 0xFF) / 255.0) + " " +
        FormatNumber(((color >> 8) & 0xFF) / 255.0) + " " +
        FormatNumber(((color >> 16) & 0xFF) / 255.0);
    const std::string space = other ? (stroke ? "/CS1 CS " : "/CS1 cs ") : "";
    return space + rgb + (stroke ? " SC" : " sc");
}

std::uint32_t CFXC_TextState::ShowGlyph(char16_t u, HGLYPH glyph, FXC_Color color, double a,
    double b, double c, double d, CFXC_Font* font, double size, double x, double y,
    double boldWidth, bool vertical, bool invisible)
{
    if (!font)
        return 0;
    std::uint8_t code[2] = {};
    int length = 0;
    std::uint32_t number = 0;
    int width = 0;
    font->EncodeChar(u, glyph, code, length, number, width, vertical);
    if (length == 0)
        return 0;
    writeSpans();
    const bool fresh = m_state == 0;
    if (a != m_a || b != m_b || c != m_c || d != m_d) {
        m_a = a, m_b = b, m_c = c, m_d = d;
        m_x = m_y = m_lineX = m_lineY = 0;
        CloseString();
        m_text += FormatNumber(a) + " " + FormatNumber(b) + " " + FormatNumber(c) + " " +
            FormatNumber(d) + " 0 0 Tm ";
    }
    if (fresh || number != m_font) {
        m_font = number;
        CloseString();
        m_text += "/F" + std::to_string(number) + " " + FormatNumber(size) + " Tf ";
    }
    if (fresh || color != m_color) {
        CloseString();
        FXC_ColorSpaces own;
        FXC_ColorSpaces& spaces = m_spaces ? *m_spaces : own;
        m_text +=
            ColorOperators(color, false, spaces) + " " + ColorOperators(color, true, spaces) + " ";
        m_color = color;
    }
    if (fresh || boldWidth != m_bold || invisible != m_invisible) {
        CloseString();
        m_text += invisible ? "3 Tr " : boldWidth != 0 ? "2 Tr " : "0 Tr ";
        m_bold = boldWidth;
        m_invisible = invisible;
    }
    const double X = x * m_scale;
    const double Y = (m_pageHeight - y) * m_scale;
    double tx = (d * X - c * Y) / (d * a - c * b);
    const double ty = (b * X - a * Y) / (c * b - d * a);
    if (vertical) {
        const int ascent = std::abs(font->Ascent());
        const int descent = std::abs(font->Descent());
        tx += ((ascent + descent) / 2 - descent) / 1000.0;
    }
    const std::string bytes = EscapeCodeBytes(code, length);
    auto newLine = [&](double px, double py) {
        CloseString();
        m_text += FormatNumber(px - m_lineX) + " " + FormatNumber(py - m_lineY) + " TD [(";
        m_lineX = m_x = px;
        m_lineY = m_y = py;
    };
    if (!vertical) {
        const double dy = ty - m_y;
        if (dy != 0 || m_state != 2) {
            newLine(tx, ty);
        } else {
            const double dx = tx - m_x;
            const double half = std::fabs((d - c) * m_scale / 2 / (d * a - c * b));
            if (std::fabs(dx) > half) {
                m_text += ")" + FormatNumber(-1000 * dx / size) + "(";
                m_x += dx;
            }
        }
        m_text += bytes;
        m_x += width * size / 1000;
    } else {
        const double dx = tx - m_x;
        if (dx != 0 || m_state != 2) {
            newLine(tx, ty);
        } else {
            const double dy = ty - m_y;
            const double half = std::fabs((b - a) * m_scale / 2 / (c * b - d * a));
            if (std::fabs(dy) > half) {
                m_text += ")" + FormatNumber(-1000 * dy / size) + "(";
                m_y += dy;
            }
        }
        m_text += bytes;
        m_y -= 1;
    }
    m_state = 2;
    return number;
}

}  // namespace qx::fxc
