/*
 * Puts a font into the PDF and turns the glyphs shown into character codes. ChooseEmbedding opens
 * the font program and picks a sub-font for TrueType, Type 1, CFF or a standard font; EncodeChar
 * then asks that sub-font for a code, and the sub-font notes what it will need for writing.
 * WriteFont comes last and writes the program, cut down to the noted glyphs where that works, with
 * the descriptor, the font dictionaries and the ToUnicode maps. The numbers of the font objects
 * are reserved before the objects are written, so page content can name a font that follows later.
 */
#include "printer_drv/fxc_charsets.h"
#include "printer_drv/fxc_converter.h"
#include "printer_drv/fxc_font.h"
#include "printer_drv/fxc_font_subset.h"
#include "printer_drv/fxc_pdf_object.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

namespace qx::fxc {

using namespace qx::ddi;

namespace {

bool isCjkCharset(int charset)
{
    return charset == SHIFTJIS_CHARSET || charset == HANGEUL_CHARSET || charset == JOHAB_CHARSET ||
        charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET;
}

// "<XXXX...>": the UTF-16 code units in hexadecimal.
std::string hexUnits(const std::u16string& text)
{
    std::string out = "<";
    char unit[8];
    for (const char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%04X", unsigned(c));
        out += unit;
    }
    return out + ">";
}

// A handle that does not fit an int becomes -1, which the sub-fonts take as no glyph.
int glyphIndex(HGLYPH glyph)
{
    return glyph == HGLYPH_INVALID || glyph > 0x7FFFFFFF ? -1 : int(glyph);
}

// The three sections of a Type 1 program (PFB segments or PFA text), without PFB headers;
// false when the program cannot be cut so.
bool type1Sections(
    const std::vector<std::uint8_t>& file, std::string& out, std::uint32_t lengths[3])
{
    out.clear();
    // A PFB segment starts with 0x80, a type (1 text, 2 binary, 3 end of file) and a length of
    // four bytes, lowest first; these six bytes are left out of the result.
    if (file.size() >= 6 && file[0] == 0x80) {
        std::size_t at = 0;
        std::string parts[3];
        int section = 0;
        while (at + 2 <= file.size() && file[at] == 0x80) {
            const int type = file[at + 1];
            if (type == 3)
                break;
            if (at + 6 > file.size())
                return false;
            const std::uint32_t n = std::uint32_t(file[at + 2]) | std::uint32_t(file[at + 3]) << 8 |
                std::uint32_t(file[at + 4]) << 16 | std::uint32_t(file[at + 5]) << 24;
            at += 6;
            // Compared with what remains rather than as at + n, so a huge length cannot wrap
            // round.
            if (n > file.size() - at)
                return false;
            // Text goes to section 0 until a binary segment has been seen and to section 2 after
            // it; binary goes to section 1. Segments of types 1, 2, 2, 1 thus fill the sections 0,
            // 1, 1, 2, the two binary ones joined.
            const int wanted = type == 2 ? 1 : (section == 0 ? 0 : 2);
            section = std::max(section, wanted);
            parts[wanted].append(reinterpret_cast<const char*>(file.data() + at), n);
            at += n;
        }
        // The trailer may be absent, but the clear text and the encrypted part may not.
        if (parts[0].empty() || parts[1].empty())
            return false;
        for (int i = 0; i < 3; ++i) {
            lengths[i] = std::uint32_t(parts[i].size());
            out += parts[i];
        }
        return true;
    }
    const std::string text(file.begin(), file.end());
    if (text.rfind("%!", 0) != 0)
        return false;
    std::size_t eexec = text.find("eexec");
    if (eexec == std::string::npos)
        return false;
    eexec += 5;
    // The white space after eexec counts as clear text, so that the second section starts at the
    // encrypted data.
    while (
        eexec < text.size() && (text[eexec] == '\r' || text[eexec] == '\n' || text[eexec] == ' '))
        ++eexec;
    std::size_t trailer = text.rfind("cleartomark");
    // Without a usable cleartomark the third section is empty. Otherwise the zeros and line ends
    // before it are walked back over, as they belong to the trailer and not to the encrypted data.
    if (trailer == std::string::npos || trailer < eexec)
        trailer = text.size();
    else
        while (trailer > eexec &&
            (text[trailer - 1] == '0' || text[trailer - 1] == '\r' || text[trailer - 1] == '\n' ||
                text[trailer - 1] == ' '))
            --trailer;
    out = text;
    // The text goes out unchanged and the three lengths add up to its size: with eexec data from
    // 300 and a trailer from 900 in 1000 bytes they are 300, 600 and 100.
    lengths[0] = std::uint32_t(eexec);
    lengths[1] = std::uint32_t(trailer - eexec);
    lengths[2] = std::uint32_t(text.size() - trailer);
    return true;
}

}  // namespace

// ---- CFXC_CIDEmbedFont ----

CFXC_CIDEmbedFont::CFXC_CIDEmbedFont(CFXC_Converter* job, int mode)
    : CFXC_Font(job)
    , m_mode(mode)
{}

CFXC_CIDEmbedFont::~CFXC_CIDEmbedFont()
{
    // The sub-fonts use the subsetters.
    m_subFont.reset();
}

void CFXC_CIDEmbedFont::InitCharsets(const IFIMETRICS* ifi)
{
    m_charsets.Init(ifi);
}

// The descriptor and the dictionaries of the embedded fonts both take their name from here, so
// that they agree.
std::string CFXC_CIDEmbedFont::BaseFontName() const
{
    return m_fontName + "+WBGK";
}

// Tries the formats in turn: TrueType, Type 1, then CFF. A subsetter that cannot open the program
// is dropped before the next try. On false no sub-font has been set, and EncodeChar then reports
// length 0.
bool CFXC_CIDEmbedFont::ChooseEmbedding()
{
    if (m_file.empty())
        return false;
    const FontReadFn reader = MemoryFontReader(m_file.data(), m_file.size());
    m_tt = std::make_unique<CFXC_TTSubsetter>();
    if (m_tt->Open(m_faceIndex, reader) == 0) {
        const std::uint16_t rights = m_tt->EmbeddingRights();
        // Bit 0x0002 forbids embedding unless 0x0004 or 0x0008 grants a looser right beside it:
        // 0x0002 is refused, 0x0006 passes.
        const bool restricted = (rights & 0x0002) && !(rights & 0x000C);
        if (!restricted) {
            m_tt->SetTablesWanted(3);
            if (m_mode == 3 && IsStandardTrueTypeName(m_fontName))
                m_subFont = std::make_unique<CFXC_CIDEmbedStandardFont>(this, m_tt.get());
            else
                m_subFont = std::make_unique<CFXC_CIDEmbedTTFont>(this, m_tt.get());
            return true;
        }
    }
    m_tt.reset();
    m_t1 = std::make_unique<CFXC_T1Subsetter>();
    const std::size_t size = m_file.size();
    if (m_t1->Open(reader, [size] { return std::uint32_t(size); }) == 0) {
        m_t1->SetOutputForm(2);
        m_subFont = std::make_unique<CFXC_CIDEmbedT1Font>(this, m_t1.get());
        return true;
    }
    m_t1.reset();
    if (m_fsType == 2 || !m_face)
        return false;
    std::vector<std::uint8_t> cff;
    FT_ULong length = 0;
    if (!FT_IS_SFNT(m_face) && std::strcmp(FT_Get_Font_Format(m_face), "CFF") == 0) {
        // A bare CFF program (a PDF's embedded Type1C or CIDFontType0C font) is its own table.
        cff = m_file;
    } else {
        // The first call, without a buffer, asks for the table's length and the second reads it. A
        // font without a CFF table ends here.
        if (FT_Load_Sfnt_Table(m_face, TTAG_CFF, 0, nullptr, &length) != 0 || length == 0)
            return false;
        cff.resize(length);
        if (FT_Load_Sfnt_Table(m_face, TTAG_CFF, 0, cff.data(), &length) != 0)
            return false;
    }
    m_subFont = std::make_unique<CFXC_CIDEmbedOTFont>(this, std::move(cff));
    return true;
}

// A length of 0 tells the caller that the character was not encoded; width and fontNumber are then
// left as they were.
void CFXC_CIDEmbedFont::EncodeChar(char16_t u, HGLYPH glyph, std::uint8_t code[2], int& length,
    std::uint32_t& fontNumber, int& width, bool vertical)
{
    length = 0;
    if (!m_subFont)
        return;
    // The character set is settled before the glyph is encoded, because sub-fonts read it to learn
    // whether the text is CJK. A symbol font keeps its set whatever the character.
    if (m_charsets.current != SYMBOL_CHARSET) {
        int charset = m_charsets.FirstOf(u);
        if (charset < 0)
            charset = FXC_CharsetChoice::Fallback(u);
        m_charsets.current = charset < 0 ? kCustomCharset : charset;
    }
    int codeLength = 0;
    int w = 0;
    const int value = m_subFont->EncodeGlyph(u, glyphIndex(glyph), codeLength, w);
    if (value < 0)
        return;
    // Two-byte codes go out high byte first: 0x0123 becomes 01 23. For a one-byte code the second
    // byte is not touched.
    if (codeLength == 2) {
        code[0] = std::uint8_t(value >> 8);
        code[1] = std::uint8_t(value & 0xFF);
    } else {
        code[0] = std::uint8_t(value);
    }
    length = codeLength;
    width = w;
    // Asked after EncodeGlyph, since a sub-font made of several PDF fonts knows only then which of
    // them holds the code.
    fontNumber = m_subFont->GetFontNumber(vertical);
}

// Records the text a glyph stands for when it is longer than one UTF-16 unit; shorter text is
// refused. The first text noted for a glyph stays. For a Type 1 font the note must come before the
// glyph's first EncodeChar, which copies the text; the two-byte fonts look it up when they are
// written.
bool CFXC_CIDEmbedFont::NoteGlyphText(HGLYPH glyph, const std::u16string& text)
{
    const int index = glyphIndex(glyph);
    if (index < 0 || text.size() < 2 || !m_subFont)
        return false;
    m_glyphTexts.emplace(index, text);
    return true;
}

const std::u16string* CFXC_CIDEmbedFont::GlyphText(int glyph) const
{
    const auto it = m_glyphTexts.find(glyph);
    return it == m_glyphTexts.end() ? nullptr : &it->second;
}

void CFXC_CIDEmbedFont::WriteFont()
{
    if (m_subFont)
        m_subFont->WriteSubFont();
}

// Called from the sub-font's WriteSubFont, after the font program has been prepared: the kind
// decides the key, 1 for Type 1, 2 for TrueType, 3 for CFF. Kind 0 leaves the file out, so the
// descriptor does not point to an object that is not written.
void CFXC_CIDEmbedFont::WriteFontDescriptor(std::uint32_t number, int missingWidth)
{
    CFXC_Dictionary dict;
    FillFontDescriptor(dict, BaseFontName(), missingWidth);
    const std::uint32_t file = m_subFont ? m_subFont->GetFontFileNumber() : 0;
    const int kind = m_subFont ? m_subFont->GetFontFileKind() : 0;
    if (file && kind == 2)
        dict.SetReference("/FontFile2", file);
    else if (file && kind == 1)
        dict.SetReference("/FontFile", file);
    else if (file && kind == 3)
        dict.SetReference("/FontFile3", file);
    m_job->WriteObject(number, &dict);
}

// ---- CFXC_CIDEmbedSubFont ----

CFXC_CIDEmbedSubFont::CFXC_CIDEmbedSubFont(CFXC_CIDEmbedFont* owner, const char* subtype)
    : m_owner(owner)
    , m_job(owner->Job())
    , m_horizontal(m_job->NewObjectNumber())
    , m_vertical(m_job->NewObjectNumber())
    , m_fileNumber(m_job->NewObjectNumber())
    , m_subtype(subtype)
{
    // Entry 0 is the missing glyph under CID 0. WidthsLiteral reads it without a test, and the
    // loops over real glyphs start at 1.
    m_entries.push_back({0, 0, 0, owner->GlyphWidth(0)});
    m_map[0] = 0;
}

// Gives a character or bare glyph its CID and lists it once in m_entries, from which the widths
// and the ToUnicode map are later made. Returns -1 without a glyph and 0 for one that cannot be
// kept.
int CFXC_CIDEmbedSubFont::EncodeGlyph(char16_t u, int glyph, int& length, int& width)
{
    length = 2;
    if (u != 0) {
        const auto it = m_map.find(u);
        // The character is looked up before the glyph is examined, so a repeated character gets
        // its first CID and width again.
        if (it != m_map.end()) {
            width = m_entries[it->second].width;
            return m_entries[it->second].cid;
        }
    }
    if (glyph < 0)
        return -1;
    // One CJK character is enough to set this for the whole font; it selects the form of the /W
    // array.
    if (isCjkCharset(m_owner->CurrentCharset()))
        m_cjk = true;
    // A glyph without a character is listed once, however often it is shown.
    if (u == 0) {
        const auto it = m_bareGlyphs.find(glyph);
        if (it != m_bareGlyphs.end()) {
            width = m_entries[it->second].width;
            return m_entries[it->second].cid;
        }
    }
    width = m_owner->GlyphWidth(HGLYPH(glyph));
    const int cid = MapGlyph(glyph);
    // CID 0 already has its entry. Nothing is remembered for this glyph, so the next request asks
    // MapGlyph again.
    if (cid == 0)
        return 0;
    m_entries.push_back({glyph, cid, u, width});
    if (u != 0)
        m_map[u] = m_entries.size() - 1;
    else
        m_bareGlyphs[glyph] = m_entries.size() - 1;
    return cid;
}

// Asking for a number also marks that writing direction as used; WriteSubFont writes a Type0 font
// just for the marked ones.
std::uint32_t CFXC_CIDEmbedSubFont::GetFontNumber(bool vertical)
{
    (vertical ? m_usedV : m_usedH) = true;
    return vertical ? m_vertical : m_horizontal;
}

std::string CFXC_CIDEmbedSubFont::WidthsLiteral() const
{
    std::string text;
    // The CJK form is first CID, last CID, width, which is short for long runs of equal widths.
    // CIDs 0 to 3 with widths 500, 1000, 1000, 600 give [0 0 500 1 2 1000 3 3 600 ].
    if (m_cjk) {
        text = "[";
        for (std::size_t i = 0; i < m_entries.size();) {
            std::size_t j = i;
            while (j + 1 < m_entries.size() && m_entries[j + 1].width == m_entries[i].width &&
                m_entries[j + 1].cid == m_entries[j].cid + 1)
                ++j;
            text += std::to_string(m_entries[i].cid) + " " + std::to_string(m_entries[j].cid) +
                " " + std::to_string(m_entries[i].width) + " ";
            i = j + 1;
        }
        return text + "]";
    }
    // The other form lists single widths after a starting CID and opens a new list at a gap. CIDs
    // 0, 1 and 5 with widths 500, 600, 700 give [0[500 600 ] 5[700 ]].
    text = "[0[" + std::to_string(m_entries[0].width) + " ";
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
        if (m_entries[i].cid != m_entries[i - 1].cid + 1)
            text += "] " + std::to_string(m_entries[i].cid) + "[";
        text += std::to_string(m_entries[i].width) + " ";
    }
    return text + "]]";
}

// Spells out the Latin ligatures U+FB00 to U+FB06 by their offset, so U+FB03 gives ffi. An empty
// result means that the character is not one of them.
std::u16string LigatureText(char16_t u)
{
    static const char16_t* const kLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
    return u >= 0xFB00 && u <= 0xFB06 ? std::u16string(kLetters[u - 0xFB00]) : std::u16string();
}

// Reads a ligature from a glyph name after cutting off any suffix: fi.alt gives fi and f_f_i gives
// ffi. Names of other forms give an empty string, so that an ordinary glyph keeps its own
// character.
std::u16string LigatureOfGlyphName(const std::string& given)
{
    const std::string name = given.substr(0, given.find('.'));
    static const char* const kNames[] = {"ff", "fi", "fl", "ffi", "ffl", "ft", "st"};
    const bool listed =
        std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
    std::u16string letters;
    if (listed) {
        letters.assign(name.begin(), name.end());
        return letters;
    }
    if (name.find('_') == std::string::npos)
        return {};
    std::size_t at = 0;
    // The loop also runs with at equal to the size, so a trailing underscore meets an empty part
    // and the name is refused. A part must be exactly one letter; longer parts are refused too.
    while (at <= name.size()) {
        const std::size_t end = std::min(name.find('_', at), name.size());
        if (end != at + 1 || !std::isalpha(static_cast<unsigned char>(name[at])))
            return {};
        letters.push_back(char16_t(name[at]));
        at = end + 1;
    }
    return letters.size() >= 2 ? letters : std::u16string();
}

// Builds the CMap that lets a viewer copy and search the text, from two-byte CIDs to UTF-16.
// Entries fall into three groups, single pairs, ligatures and ranges, each written in blocks of
// its own.
std::string CFXC_CIDEmbedSubFont::ToUnicodeText() const
{
    std::string text = "/CIDInit /ProcSet findresource begin \n12 dict begin \nbegincmap \n"
                       "/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> "
                       "def \n/CMapName /Adobe-Identity-UCS def \n/CMapType 2 def \n"
                       "1 begincodespacerange \n<0000> <FFFF> \nendcodespacerange \n";
    struct Range {
        int first, last;
        char16_t u;
    };
    std::vector<Range> pairs, ranges;
    // Entries without a character give no mapping; a ligature maps to all its letters.
    std::vector<const FXC_CIDEntry*> mapped;
    std::vector<std::pair<int, std::u16string>> ligatures;
    FT_Face face = m_owner->Face();
    const bool named = face && FT_HAS_GLYPH_NAMES(face);
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
        // The text noted by NoteGlyphText goes first, then a ligature character, then the glyph's
        // name.
        const std::u16string* text = m_owner->GlyphText(m_entries[i].glyph);
        std::u16string letters = text ? *text : LigatureText(m_entries[i].unicode);
        // Else the glyph's name, where the program names a ligature so.
        char name[64] = {};
        if (letters.empty() && named && m_entries[i].glyph > 0 &&
            FT_Get_Glyph_Name(face, FT_UInt(m_entries[i].glyph), name, sizeof name) == 0)
            letters = LigatureOfGlyphName(name);
        if (!letters.empty())
            ligatures.emplace_back(m_entries[i].cid, letters);
        else if (m_entries[i].unicode != 0)
            mapped.push_back(&m_entries[i]);
    }
    // Neighbours join while both CID and character rise by one: CIDs 1 to 3 for A, B, C become the
    // single range <0001><0003><0041>. A ligature between two of them leaves a gap in the CIDs and
    // so ends the run.
    for (std::size_t i = 0; i < mapped.size();) {
        std::size_t j = i;
        while (j + 1 < mapped.size() && mapped[j + 1]->cid == mapped[j]->cid + 1 &&
            mapped[j + 1]->unicode == mapped[j]->unicode + 1)
            ++j;
        (j > i ? ranges : pairs).push_back({mapped[i]->cid, mapped[j]->cid, mapped[i]->unicode});
        i = j + 1;
    }
    char line[48];
    // A CMap block may hold at most 100 entries, so 250 pairs are written as blocks of 100, 100
    // and 50. The other two groups are cut the same way.
    for (std::size_t i = 0; i < pairs.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, pairs.size() - i);
        text += std::to_string(n) + " beginbfchar \n";
        for (std::size_t k = i; k < i + n; ++k) {
            std::snprintf(line, sizeof line, "<%04X><%04X> \n", unsigned(pairs[k].first),
                unsigned(pairs[k].u));
            text += line;
        }
        text += "endbfchar \n";
    }
    for (std::size_t i = 0; i < ligatures.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, ligatures.size() - i);
        text += std::to_string(n) + " beginbfchar \n";
        for (std::size_t k = i; k < i + n; ++k) {
            std::snprintf(line, sizeof line, "<%04X>", unsigned(ligatures[k].first));
            text += line + hexUnits(ligatures[k].second) + " \n";
        }
        text += "endbfchar \n";
    }
    for (std::size_t i = 0; i < ranges.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, ranges.size() - i);
        text += std::to_string(n) + " beginbfrange \n";
        for (std::size_t k = i; k < i + n; ++k) {
            std::snprintf(line, sizeof line, "<%04X><%04X><%04X> \n", unsigned(ranges[k].first),
                unsigned(ranges[k].last), unsigned(ranges[k].u));
            text += line;
        }
        text += "endbfrange \n";
    }
    return text + "endcmap \nCMapName currentdict /CMap defineresource pop \nend \nend \n";
}

void CFXC_CIDEmbedSubFont::WriteToUnicode(std::uint32_t number)
{
    const std::string text = ToUnicodeText();
    CFXC_Stream stream;
    stream.Dictionary().SetLiteral("/Filter", "/FlateDecode");
    stream.SetData(FlateEncode(text.data(), text.size()));
    m_job->WriteObject(number, &stream);
}

// To be called after the last character is encoded, since subset, widths and ToUnicode map are
// taken from the entries as they stand now.
void CFXC_CIDEmbedSubFont::WriteSubFont()
{
    // The font program first: the descriptor names only a file that is written.
    const bool written = WriteFontFile();
    if (!written) {
        // The descriptor reads this kind, so it has to be cleared before WriteFontDescriptor runs;
        // the font is then written without a program.
        m_fileKind = 0;
        if (m_job->FontWarnMsg())
            ShowFontEmbedWarning(m_owner->FontName());
    }
    const std::uint32_t descriptor = m_job->NewObjectNumber();
    const std::uint32_t toUnicode = m_job->NewObjectNumber();
    const std::uint32_t cidFont = m_job->NewObjectNumber();
    m_owner->WriteFontDescriptor(descriptor, 0);
    const std::string base = "/" + EscapeName(m_owner->BaseFontName());
    // The horizontal and vertical fonts share one descendant font and one ToUnicode map and differ
    // in their encoding alone.
    for (int pass = 0; pass < 2; ++pass) {
        if (!(pass == 0 ? m_usedH : m_usedV))
            continue;
        CFXC_Dictionary font;
        font.SetLiteral("/Type", "/Font");
        font.SetLiteral("/BaseFont", base);
        font.SetLiteral("/Subtype", "/Type0");
        font.SetLiteral("/DescendantFonts", "[" + std::to_string(cidFont) + " 0 R]");
        font.SetLiteral("/Encoding", pass == 0 ? "/Identity-H" : "/Identity-V");
        font.SetReference("/ToUnicode", toUnicode);
        m_job->WriteObject(pass == 0 ? m_horizontal : m_vertical, &font);
    }
    CFXC_Dictionary cid;
    cid.SetLiteral("/CIDSystemInfo", "<</Registry (Adobe) /Ordering (Identity) /Supplement 0>>");
    cid.SetLiteral("/Type", "/Font");
    cid.SetLiteral("/Subtype", m_subtype);
    cid.SetLiteral("/BaseFont", base);
    cid.SetReference("/FontDescriptor", descriptor);
    // WriteFontFile fills this map when it embeds the whole font. With it empty, a CID is directly
    // a glyph number of the embedded program.
    if (m_cidToGid.empty()) {
        cid.SetLiteral("/CIDToGIDMap", "/Identity");
    } else {
        const std::uint32_t map = m_job->NewObjectNumber();
        CFXC_Stream stream;
        stream.Dictionary().SetLiteral("/Filter", "/FlateDecode");
        stream.SetData(FlateEncode(m_cidToGid.data(), m_cidToGid.size()));
        m_job->WriteObject(map, &stream);
        cid.SetReference("/CIDToGIDMap", map);
    }
    cid.SetLiteral("/W", WidthsLiteral());
    m_job->WriteObject(cidFont, &cid);
    WriteToUnicode(toUnicode);
    // The program's number was reserved in the constructor, so the descriptor above could already
    // refer to it.
    if (written && m_fileStream)
        m_job->WriteObject(m_fileNumber, m_fileStream.get());
}

// Holds the finished stream until the objects that refer to it are written, and sets the kind that
// the descriptor asks for.
void CFXC_CIDEmbedSubFont::keepFile(std::unique_ptr<CFXC_Stream> stream, int kind)
{
    m_fileStream = std::move(stream);
    m_fileKind = kind;
}

// ---- TrueType ----

CFXC_CIDEmbedTTFont::CFXC_CIDEmbedTTFont(CFXC_CIDEmbedFont* owner, CFXC_TTSubsetter* subsetter)
    : CFXC_CIDEmbedSubFont(owner, "/CIDFontType2")
    , m_subsetter(subsetter)
{}

// The CID is the number the subsetter returns for the glyph. Glyph 0 and numbers beyond 16 bits
// map to CID 0.
int CFXC_CIDEmbedTTFont::MapGlyph(int glyph)
{
    if (glyph <= 0 || glyph > 0xFFFF)
        return 0;
    return m_subsetter->KeepGlyph(std::uint16_t(glyph));
}

bool CFXC_CIDEmbedTTFont::WriteFontFile()
{
    auto stream = std::make_unique<CFXC_Stream>();
    stream->Dictionary().SetLiteral("/Filter", "/FlateDecode");
    if (m_subsetter->BuildSubset() == 0) {
        const std::vector<std::uint8_t>& subset = m_subsetter->Output();
        stream->SetData(FlateEncode(subset.data(), subset.size()));
        keepFile(std::move(stream), 2);
        return true;
    }
    // The whole font with a map from the subset's CIDs to the font's own glyphs; a later face of
    // a collection cannot stand alone.
    const std::vector<std::uint8_t>& file = m_owner->FontFile();
    const bool collection = file.size() >= 4 && std::memcmp(file.data(), "ttcf", 4) == 0;
    if (file.empty() || (collection && m_owner->FaceIndex() != 0))
        return false;
    int last = 0;
    for (const FXC_CIDEntry& e : m_entries)
        last = std::max(last, e.cid);
    // Two bytes per CID, high byte first, with 0 for CIDs not in use. If the last CID is 3 the map
    // has 8 bytes, and CID 2 for glyph 0x0145 puts 01 45 at offsets 4 and 5.
    m_cidToGid.assign(std::size_t(last + 1) * 2, 0);
    for (const FXC_CIDEntry& e : m_entries) {
        m_cidToGid[std::size_t(e.cid) * 2] = std::uint8_t(e.glyph >> 8);
        m_cidToGid[std::size_t(e.cid) * 2 + 1] = std::uint8_t(e.glyph & 0xFF);
    }
    stream->SetData(FlateEncode(file.data(), file.size()));
    keepFile(std::move(stream), 2);
    return true;
}

// ---- Type 1 ----

CFXC_CIDEmbedT1Font::CFXC_CIDEmbedT1Font(CFXC_CIDEmbedFont* owner, CFXC_T1Subsetter* subsetter)
    : CFXC_CIDEmbedSubFont(owner, "/CIDFontType0")
    , m_subsetter(subsetter)
{}

int CFXC_CIDEmbedT1Font::MapGlyph(int glyph)
{
    return glyph <= 0 ? 0 : m_subsetter->KeepGlyph(glyph);
}

// Spreads the glyphs over simple fonts with one-byte codes from 1 to 255, keyed by glyph and not
// by character. MapGlyph serves here to keep the glyph in the subset; the code comes from its
// place in the simple font. Code 0 stands for a missing glyph.
int CFXC_CIDEmbedT1Font::EncodeGlyph(char16_t u, int glyph, int& length, int& width)
{
    length = 1;
    if (glyph < 0)
        return -1;
    // The first simple font is made at the first glyph, so that a font which shows none leaves the
    // list empty and WriteSubFont writes nothing.
    if (m_simple.empty()) {
        m_simple.push_back({});
        m_simple.back().number = m_job->NewObjectNumber();
    }
    const auto known = m_codes.find(glyph);
    if (known != m_codes.end()) {
        // A known glyph may lie in an earlier simple font, so that font becomes current again.
        // Codes start at 1 and the vectors at 0, hence the subtraction.
        const Simple& font = m_simple[known->second.first];
        m_current = font.number;
        width = font.widths[std::size_t(known->second.second - 1)];
        return known->second.second;
    }
    width = m_owner->GlyphWidth(HGLYPH(glyph));
    const std::string name = m_subsetter->GlyphName(glyph);
    // A simple font reaches its glyphs by name, so one without a usable name cannot be encoded; it
    // gets code 0 of the newest font and is not remembered.
    if (name.empty() || name == ".notdef" || MapGlyph(glyph) == 0) {
        m_current = m_simple.back().number;
        return 0;
    }
    // The 256th distinct glyph opens a second simple font, where it has code 1.
    if (m_simple.back().names.size() >= 255) {
        m_simple.push_back({});
        m_simple.back().number = m_job->NewObjectNumber();
    }
    Simple& font = m_simple.back();
    // names, chars, texts and widths grow together: the glyph with code n is at n - 1 in each of
    // them.
    font.names.push_back(name);
    font.chars.push_back(u);
    const std::u16string* ligature = m_owner->GlyphText(glyph);
    std::u16string letters = ligature ? *ligature : LigatureText(u);
    if (letters.empty())
        letters = LigatureOfGlyphName(name);
    font.texts.push_back(letters);
    font.widths.push_back(width);
    const int code = int(font.names.size());
    m_codes[glyph] = {m_simple.size() - 1, code};
    m_current = font.number;
    return code;
}

// Like ToUnicodeText, but with one-byte codes and no ranges. Code 1 for A gives <01><0041> and
// code 2 for fi gives <02><00660069>; a code with neither text nor character is left out.
std::string CFXC_CIDEmbedT1Font::SimpleToUnicodeText(const Simple& font)
{
    std::string text = "/CIDInit /ProcSet findresource begin \n12 dict begin \nbegincmap \n"
                       "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def \n"
                       "/CMapName /Adobe-Identity-UCS def \n/CMapType 2 def \n"
                       "1 begincodespacerange \n<00> <FF> \nendcodespacerange \n";
    std::vector<std::pair<int, std::u16string>> pairs;
    for (std::size_t i = 0; i < font.chars.size(); ++i) {
        if (i < font.texts.size() && !font.texts[i].empty())
            pairs.push_back({int(i + 1), font.texts[i]});
        else if (font.chars[i])
            pairs.push_back({int(i + 1), std::u16string(1, font.chars[i])});
    }
    char line[32];
    for (std::size_t i = 0; i < pairs.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, pairs.size() - i);
        text += std::to_string(n) + " beginbfchar \n";
        for (std::size_t k = i; k < i + n; ++k) {
            std::snprintf(line, sizeof line, "<%02X>", unsigned(pairs[k].first));
            text += line + hexUnits(pairs[k].second) + " \n";
        }
        text += "endbfchar \n";
    }
    return text + "endcmap \nCMapName currentdict /CMap defineresource pop \nend \nend \n";
}

void CFXC_CIDEmbedT1Font::WriteSubFont()
{
    if (m_simple.empty())
        return;
    const bool written = WriteFontFile();
    if (!written) {
        m_fileKind = 0;
        if (m_job->FontWarnMsg())
            ShowFontEmbedWarning(m_owner->FontName());
    }
    // The simple fonts share this descriptor, and through it one font program holding the glyphs
    // of them all.
    const std::uint32_t descriptor = m_job->NewObjectNumber();
    m_owner->WriteFontDescriptor(descriptor, 0);
    const std::string base = "/" + EscapeName(m_owner->BaseFontName());
    for (const Simple& simple : m_simple) {
        const std::uint32_t toUnicode = m_job->NewObjectNumber();
        CFXC_Dictionary font;
        font.SetLiteral("/Type", "/Font");
        font.SetLiteral("/Subtype", "/Type1");
        font.SetLiteral("/BaseFont", base);
        // The names follow code 1 in order, the same order in which EncodeGlyph gave out the
        // codes. /LastChar and /Widths below must have the same count.
        std::string encoding = "<</Type /Encoding /Differences [1";
        for (const std::string& name : simple.names)
            encoding += " /" + EscapeName(name);
        font.SetLiteral("/Encoding", encoding + "] >>");
        font.SetReference("/FontDescriptor", descriptor);
        font.SetNumber("/FirstChar", 1);
        font.SetNumber("/LastChar", double(simple.names.size()));
        std::string widths = "[";
        for (const int w : simple.widths)
            widths += std::to_string(w) + " ";
        font.SetLiteral("/Widths", widths + "]");
        font.SetReference("/ToUnicode", toUnicode);
        m_job->WriteObject(simple.number, &font);
        const std::string cmap = SimpleToUnicodeText(simple);
        CFXC_Stream stream;
        stream.Dictionary().SetLiteral("/Filter", "/FlateDecode");
        stream.SetData(FlateEncode(cmap.data(), cmap.size()));
        m_job->WriteObject(toUnicode, &stream);
    }
    if (written && m_fileStream)
        m_job->WriteObject(m_fileNumber, m_fileStream.get());
}

// Embeds the subset or, if it cannot be built, the original program cut into its sections; false
// when neither works.
bool CFXC_CIDEmbedT1Font::WriteFontFile()
{
    auto stream = std::make_unique<CFXC_Stream>();
    stream->Dictionary().SetLiteral("/Filter", "/FlateDecode");
    std::string program;
    std::uint32_t lengths[3] = {};
    if (m_subsetter->BuildSubset() == 0) {
        const std::vector<std::uint8_t>& subset = m_subsetter->Output();
        program.assign(subset.begin(), subset.end());
        lengths[0] = m_subsetter->Length1();
        lengths[1] = m_subsetter->Length2();
        lengths[2] = m_subsetter->Length3();
    } else if (!type1Sections(m_owner->FontFile(), program, lengths)) {
        // Glyphs are reached by name, so the whole program serves as well as its subset.
        return false;
    }
    // The three lengths count the bytes before compression, as a PDF reader applies them to the
    // decoded stream.
    stream->Dictionary().SetNumber("/Length1", lengths[0]);
    stream->Dictionary().SetNumber("/Length2", lengths[1]);
    stream->Dictionary().SetNumber("/Length3", lengths[2]);
    stream->SetData(FlateEncode(program.data(), program.size()));
    keepFile(std::move(stream), 1);
    return true;
}

// ---- OpenType (bare CFF) ----

CFXC_CIDEmbedOTFont::CFXC_CIDEmbedOTFont(CFXC_CIDEmbedFont* owner, std::vector<std::uint8_t> cff)
    : CFXC_CIDEmbedSubFont(owner, "/CIDFontType0")
    , m_cff(std::move(cff))
{}

// The CID of a glyph of a CID-keyed program; the glyph itself in others.
static int cidOfGlyph(FT_Face face, int glyph)
{
    FT_UInt cid = 0;
    if (face && FT_Get_CID_From_Glyph_Index(face, FT_UInt(glyph), &cid) == 0)
        return int(cid);
    return glyph;
}

// Unlike the base method it works by glyph alone and leaves m_entries untouched; WriteSubFont adds
// the entries later from m_glyphs and m_shown.
int CFXC_CIDEmbedOTFont::EncodeGlyph(char16_t u, int glyph, int& length, int& width)
{
    length = 2;
    if (glyph < 0)
        return -1;
    if (isCjkCharset(m_owner->CurrentCharset()))
        m_cjk = true;
    // The first character a glyph was shown for is kept; later ones do not replace it.
    if (u != 0)
        m_shown.emplace(glyph, u);
    // Each glyph's advance and CID are read once.
    auto known = m_glyphs.find(glyph);
    // The mask keeps the CID within the two bytes of the code.
    if (known == m_glyphs.end())
        known = m_glyphs
                    .emplace(glyph,
                        std::pair {cidOfGlyph(m_owner->Face(), glyph) & 0xFFFF,
                            m_owner->GlyphWidth(HGLYPH(glyph))})
                    .first;
    width = known->second.second;
    return known->second.first;
}

void CFXC_CIDEmbedOTFont::WriteSubFont()
{
    // The shown glyphs under their CIDs, in CID order, with the character each was shown for,
    // else the program's own map.
    FT_Face face = m_owner->Face();
    if (face) {
        // The program's character map turned round. Characters come in rising order and emplace
        // keeps the first, so a glyph with several characters gets the lowest. Those beyond 16
        // bits do not fit an entry and are passed over.
        std::map<int, char16_t> mapped;
        FT_UInt glyph = 0;
        for (FT_ULong ch = FT_Get_First_Char(face, &glyph); glyph != 0;
             ch = FT_Get_Next_Char(face, ch, &glyph))
            if (ch <= 0xFFFF)
                mapped.emplace(int(glyph), char16_t(ch));
        std::vector<FXC_CIDEntry> entries;
        for (const auto& [g, cidAndWidth] : m_glyphs) {
            // Glyph 0 already has its entry, and a number outside the face has no outline to list.
            if (g <= 0 || g > 0xFFFF || g >= face->num_glyphs)
                continue;
            const auto shown = m_shown.find(g);
            const auto own = mapped.find(g);
            const char16_t u = shown != m_shown.end() ? shown->second
                : own != mapped.end()                 ? own->second
                                                      : 0;
            entries.push_back({g, cidAndWidth.first, u, cidAndWidth.second});
        }
        // In a CID-keyed program the glyph order need not be the CID order. Sorting puts
        // consecutive CIDs side by side, which the base class needs to join widths and characters
        // into runs.
        std::stable_sort(entries.begin(), entries.end(),
            [](const FXC_CIDEntry& a, const FXC_CIDEntry& b) { return a.cid < b.cid; });
        for (const FXC_CIDEntry& entry : entries) {
            if (entry.cid == 0)
                continue;
            if (entry.unicode != 0)
                m_map[entry.unicode] = m_entries.size();
            // The entries must be in place before the base method runs, because it makes the
            // widths and the ToUnicode map from them. A second call would append them again.
            m_entries.push_back(entry);
        }
    }
    CFXC_CIDEmbedSubFont::WriteSubFont();
}

bool CFXC_CIDEmbedOTFont::WriteFontFile()
{
    if (m_cff.empty())
        return false;
    auto stream = std::make_unique<CFXC_Stream>();
    stream->Dictionary().SetLiteral("/Filter", "/FlateDecode");
    stream->Dictionary().SetLiteral("/Subtype", "/CIDFontType0C");
    // A name-keyed program keeps only the outlines of the glyphs shown; a CID-keyed one is
    // written whole.
    std::set<int> shown;
    for (const auto& entry : m_glyphs)
        shown.insert(entry.first);
    std::vector<std::uint8_t> subset;
    // When no subset is made the whole program is embedded. In a name-keyed program the codes
    // already given out are glyph numbers, so a subset has to keep the numbering.
    const std::vector<std::uint8_t>& program = SubsetBareCff(m_cff, shown, subset) ? subset : m_cff;
    stream->SetData(FlateEncode(program.data(), program.size()));
    keepFile(std::move(stream), 3);
    return true;
}

// ---- Standard fonts ----

CFXC_CIDEmbedStandardFont::CFXC_CIDEmbedStandardFont(
    CFXC_CIDEmbedFont* owner, CFXC_TTSubsetter* subsetter)
    : CFXC_CIDEmbedSubFont(owner, "/CIDFontType2")
    , m_subsetter(subsetter)
    , m_type1(owner->Job()->NewObjectNumber())
{}

// Characters that WinAnsi holds go to a Type 1 font that is named but not embedded, with one-byte
// codes; the rest go to an embedded TrueType font with two-byte codes. One string can thus switch
// between two PDF fonts, and m_last tells GetFontNumber which one the last code belongs to.
int CFXC_CIDEmbedStandardFont::EncodeGlyph(char16_t u, int glyph, int& length, int& width)
{
    length = 1;
    const auto it = m_coded.find(u);
    if (it != m_coded.end()) {
        width = it->second.width;
        m_last = it->second.font;
        return it->second.code;
    }
    width = glyph < 0 ? 0 : m_owner->GlyphWidth(HGLYPH(glyph));
    unsigned char ansi = 0;
    // ASCII is tested first because the WinAnsi search would find a space at 160 and a hyphen at
    // 173. A character encoded here needs no glyph; without one its width is 0.
    if (u != 0 && (u < 128 || UnicodeToWinAnsi(u, ansi))) {
        const int code = u < 128 ? int(u) : int(ansi);
        m_type1Used = true;
        m_coded[u] = {code, width, m_type1};
        m_last = m_type1;
        return code;
    }
    // Made at the first character outside WinAnsi, so that a font without such characters embeds
    // no program. Its codes are not put into m_coded, as the fallback remembers them itself.
    if (!m_fallback)
        m_fallback = std::make_unique<CFXC_CIDEmbedTTFont>(m_owner, m_subsetter);
    // The fallback is asked for its horizontal font whatever the writing direction; the call also
    // marks that font to be written.
    m_last = m_fallback->GetFontNumber(false);
    return m_fallback->EncodeGlyph(u, glyph, length, width);
}

std::uint32_t CFXC_CIDEmbedStandardFont::GetFontNumber(bool)
{
    return m_last;
}

// The fallback's descriptor is filled by the owner, which asks its own sub-font, this object, for
// the file; so the question is passed on.
std::uint32_t CFXC_CIDEmbedStandardFont::GetFontFileNumber()
{
    return m_fallback ? m_fallback->GetFontFileNumber() : 0;
}

int CFXC_CIDEmbedStandardFont::GetFontFileKind()
{
    return m_fallback ? m_fallback->GetFontFileKind() : 0;
}

void CFXC_CIDEmbedStandardFont::WriteSubFont()
{
    // A viewer supplies the standard fonts itself, so the dictionary does without descriptor,
    // widths and program.
    if (m_type1Used) {
        CFXC_Dictionary font;
        font.SetLiteral("/Type", "/Font");
        font.SetLiteral("/Subtype", "/Type1");
        font.SetLiteral("/BaseFont", "/" + EscapeName(StandardBaseFontName(m_owner->FontName())));
        font.SetLiteral("/Encoding", "/WinAnsiEncoding");
        m_job->WriteObject(m_type1, &font);
    }
    if (m_fallback)
        m_fallback->WriteSubFont();
}

}  // namespace qx::fxc
