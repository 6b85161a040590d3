/*
 * Finds, loads, embeds and cuts fonts for PDF text. A FontProgram wraps one MuPDF font and its
 * FreeType face, a PdfFont turns the codes of a font dictionary into glyphs, widths and
 * characters, and an EditFont puts either behind one interface and writes a dictionary when first
 * asked for its PDF font. FontManager searches for faces and shares them per document through weak
 * references. Made CID fonts are recorded in the document core, cut to the drawn glyphs by
 * cutFontSubsets and made whole again when a left-out glyph is needed. The last part offers MuPDF
 * installed faces for fonts without a program.
 */
#include "pdfcore/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TYPE1_TABLES_H

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "pdfcore/document_internal.h"
#include "pdfcore/glyph_outline.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_internal.h"

extern "C" {
#include <mupdf/ucdn.h>
}

namespace qx::pdfcore {

using detail::guarded;

namespace {

// Folds ASCII letters only; other bytes of a family name, such as those of an accented letter,
// have to be equal.
bool equalsNoCase(const std::string& a, const std::string& b)
{
    return QByteArray::fromStdString(a).compare(
               QByteArray::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Reads the first value of the property, so a face with several family names answers with the one
// fontconfig lists first. The string belongs to the pattern; the copy made here stays good after
// the pattern is destroyed.
std::string fcString(FcPattern* p, const char* object)
{
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, 0, &s) == FcResultMatch && s)
        return reinterpret_cast<const char*>(s);
    return {};
}

// FcPatternGetInteger leaves v alone when the property is missing or has another type, so the
// fallback survives without a look at the result code.
int fcInt(FcPattern* p, const char* object, int fallback)
{
    int v = fallback;
    FcPatternGetInteger(p, object, 0, &v);
    return v;
}

// A standard font's name as fontconfig knows it: "Helvetica-BoldOblique" is the family
// "Helvetica", bold and oblique, so the metric-compatible face answers in its style.
struct StyledFamily {
    std::string family;
    bool bold = false;
    bool italic = false;
    // Set together with italic, for the slanted Helvetica and Courier faces. It picks between the
    // two slant constants and doesn't ask for a slant by itself.
    bool oblique = false;
};

// Looks the name up in the table of standard fonts, ignoring case. A name outside the table comes
// back unchanged as the family with the style flags off, so "Arial-Bold" isn't split here.
StyledFamily styledFamily(const std::string& name)
{
    static const struct {
        const char* name;
        const char* family;
        bool bold, italic, oblique;
    } kStandard[] = {
        {"Helvetica", "Helvetica", false, false, false},
        {"Helvetica-Bold", "Helvetica", true, false, false},
        {"Helvetica-Oblique", "Helvetica", false, true, true},
        {"Helvetica-BoldOblique", "Helvetica", true, true, true},
        {"Courier", "Courier", false, false, false},
        {"Courier-Bold", "Courier", true, false, false},
        {"Courier-Oblique", "Courier", false, true, true},
        {"Courier-BoldOblique", "Courier", true, true, true},
        {"Times-Roman", "Times", false, false, false},
        {"Times-Bold", "Times", true, false, false},
        {"Times-Italic", "Times", false, true, false},
        {"Times-BoldItalic", "Times", true, true, false},
    };
    for (const auto& s : kStandard)
        if (equalsNoCase(name, s.name))
            return {s.family, s.bold, s.italic, s.oblique};
    return {name};
}

// A fontconfig request for the family (any when empty) in the weight and slant.
FcPattern* stylePattern(const std::string& name, bool bold, bool italic)
{
    const StyledFamily styled = styledFamily(name);
    // The style in the name and the caller's flags add up: "Courier-Bold" with italic set asks for
    // bold and italic. Neither side can switch the other's style off.
    bold = bold || styled.bold;
    italic = italic || styled.italic;
    FcPattern* pattern = FcPatternCreate();
    // With no family in the pattern, fontconfig's substitution supplies its default face.
    // namedFace relies on this to find out what that default is.
    if (!styled.family.empty())
        FcPatternAddString(
            pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(styled.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT,
        !italic              ? FC_SLANT_ROMAN
            : styled.oblique ? FC_SLANT_OBLIQUE
                             : FC_SLANT_ITALIC);
    // The caller owns the pattern and has to destroy it.
    return pattern;
}

// The standard name MuPDF knows for a request: "Times Roman" and the style bits fold in.
std::string base14Name(const std::string& face, int style)
{
    std::string base = face;
    if (equalsNoCase(base, "Times Roman"))
        base = "Times-Roman";
    const bool bold = style & kFontStyleBold;
    const bool italic = style & kFontStyleItalic;
    if (!bold && !italic)
        return base;
    // Only the plain names take a style suffix: Helvetica with both bits becomes
    // "Helvetica-BoldOblique", Times-Roman becomes "Times-BoldItalic". Another name is returned as
    // it came, and FontProgram::base14 then decides whether it is a standard one.
    if (base == "Helvetica" || base == "Courier")
        return base + (bold && italic ? "-BoldOblique" : bold ? "-Bold" : "-Oblique");
    if (base == "Times-Roman")
        return std::string("Times-") + (bold && italic ? "BoldItalic" : bold ? "Bold" : "Italic");
    return base;
}

// Asks MuPDF for the built-in data of the name; a null pointer means that there is none. The
// length is a required output of the call and isn't used.
bool isStandardName(const std::string& name)
{
    int len = 0;
    return guarded(
        [&](fz_context* ctx) { return fz_lookup_base14_font(ctx, name.c_str(), &len) != nullptr; });
}

// Reads the embedding rights and looks for a symbol charmap in the FreeType face. Both flags are
// cleared first, so a font without such a face counts as embeddable and not symbolic.
void readFace(FontProgram& p, fz_font* font, bool& forbidden, bool& symbol)
{
    auto* face = static_cast<FT_Face>(fz_font_ft_face(Context::ctx(), font));
    forbidden = false;
    symbol = false;
    if (!face)
        return;
    const FT_UShort fs = FT_Get_FSType_Flags(face);
    // The restricted bit counts only when neither of the two looser permissions is set beside it:
    // restricted with editable leaves the font embeddable, restricted alone forbids it. A font
    // that allows bitmaps only is forbidden as well, since its outlines are what would be
    // embedded.
    const bool restricted = (fs & FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING) &&
        !(fs & (FT_FSTYPE_PREVIEW_AND_PRINT_EMBEDDING | FT_FSTYPE_EDITABLE_EMBEDDING));
    forbidden = restricted || (fs & FT_FSTYPE_BITMAP_EMBEDDING_ONLY);
    // One Microsoft symbol charmap is enough, even beside a Unicode one.
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
            symbol = true;
    (void)p;
}

}  // namespace

// Gives the language tag fontconfig is asked with. Null means that the charset implies no
// language, which is the case for 1 and 2 as well, and fromFontconfig then leaves the language out
// of its pattern. Each number in kKnownCharsets needs a case here, because listSystemFonts passes
// the result on to fontconfig as it is.
const char* languageOfCharset(int charset)
{
    switch (charset) {
    case 0:
        return "en";
    case 128:
        return "ja";
    case 129:
    case 130:
        return "ko";
    case 134:
        return "zh-cn";
    case 136:
        return "zh-tw";
    case 161:
        return "el";
    case 162:
        return "tr";
    case 163:
        return "vi";
    case 177:
        return "he";
    case 178:
        return "ar";
    case 186:
        return "lt";
    case 204:
        return "ru";
    case 222:
        return "th";
    case 238:
        return "cs";
    default:
        return nullptr;
    }
}

// The answer decides whether fontByName honours a vertical request and whether mustEmbed lets a
// substituted font go without its program. The numbers have to stay in step with the ones
// EditFont::pdfFont maps to a character collection.
bool isCjkCharset(int charset)
{
    return charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
}

// ---- font programs

std::uint64_t FontProgram::nextSerial()
{
    // Counts up from 1 atomically, so programs made on different threads get different numbers.
    // Unlike an address, a number isn't handed out a second time after its program is gone.
    static std::atomic<std::uint64_t> next {1};
    return next++;
}

FontProgram::~FontProgram()
{
    detail::forgetGlyphOutlines(serial_);
    // Drops the one reference that adopt took over.
    if (font_)
        fz_drop_font(Context::ctx(), font_);
}

// Takes over the caller's reference to the font: nothing is kept here and the destructor drops it.
// A caller that only borrows a font has to keep it first, as PdfFont::load does. Null gives null,
// so the factories can pass on a font that wasn't found.
std::shared_ptr<FontProgram> FontProgram::adopt(fz_font* font)
{
    if (!font)
        return nullptr;
    std::shared_ptr<FontProgram> p(new FontProgram);
    p->font_ = font;
    fz_context* ctx = Context::ctx();
    p->family_ = fz_font_name(ctx, font);
    p->bold_ = fz_font_is_bold(ctx, font);
    p->italic_ = fz_font_is_italic(ctx, font);
    readFace(*p, font, p->forbidden_, p->symbolCmap_);
    return p;
}

std::shared_ptr<FontProgram> FontProgram::fromFile(const QString& path, int index)
{
    const QByteArray file = path.toLocal8Bit();
    fz_font* font = nullptr;
    // A missing or unreadable file makes MuPDF throw; tryGuarded turns that into false, and the
    // caller gets null instead of an exception.
    if (!detail::tryGuarded([&](fz_context* ctx) {
            font = fz_new_font_from_file(ctx, nullptr, file.constData(), index, 0);
        }))
        return nullptr;
    auto p = adopt(font);
    // Remembered because the data of a collection holds several faces: subsetFontData needs the
    // index to cut the same face that is shown.
    if (p)
        p->faceIndex_ = index;
    return p;
}

// Takes fontconfig's best match, which exists for nearly any name, and judges it afterwards. A
// face of another family is accepted but gets a substitute record; a face without the wanted
// character is refused. A codePoint of 0 means that no character is required.
std::shared_ptr<FontProgram> FontProgram::fromFontconfig(
    const std::string& family, bool bold, bool italic, int charset, char32_t codePoint)
{
    if (!FcInit())
        return nullptr;
    FcPattern* pattern = stylePattern(family, bold, italic);
    if (const char* lang = languageOfCharset(charset))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    if (codePoint) {
        FcCharSet* cs = FcCharSetCreate();
        FcCharSetAddChar(cs, FcChar32(codePoint));
        // The pattern takes its own reference to the set, so the local one can be dropped at once.
        FcPatternAddCharSet(pattern, FC_CHARSET, cs);
        FcCharSetDestroy(cs);
    }
    // Both steps have to come before the match: the first applies the user's configuration with
    // its aliases, the second fills in the properties that are still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    const std::string file = fcString(match, FC_FILE);
    const std::string matched = fcString(match, FC_FAMILY);
    const int index = fcInt(match, FC_INDEX, 0);
    bool covers = true;
    // The character in the pattern is a preference, not a condition, so the matched face may lack
    // it. The face's own coverage decides. The set belongs to the match, which is why this comes
    // before the match is destroyed.
    if (codePoint) {
        FcCharSet* cs = nullptr;
        covers = FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch &&
            FcCharSetHasChar(cs, FcChar32(codePoint));
    }
    FcPatternDestroy(match);
    if (file.empty() || !covers)
        return nullptr;
    auto p = fromFile(QString::fromLocal8Bit(file.c_str()), index);
    if (!p)
        return nullptr;
    // The name MuPDF gives the font may include its style, while families are compared with
    // fontconfig's names elsewhere, so fontconfig's name replaces it.
    if (!matched.empty())
        p->family_ = matched;
    if (!family.empty() && !equalsNoCase(family, p->family_))
        p->substitute_ = FontSubstitute {p->family_, charset, 0};
    return p;
}

namespace {

// An installed face: its file, face index and family.
struct FaceFile {
    std::string file;
    std::string family;
    int index = 0;
    // An empty file name marks a search without a result. The family can be empty even when the
    // face is valid.
    bool valid() const { return !file.empty(); }
};

// The user's sans-serif face for the text (FontProgram::userSansSerif).
FaceFile sansSerifFace(const std::u32string& text, bool bold, bool italic)
{
    FaceFile out;
    if (!FcInit())
        return out;
    // Collects the characters to cover. A text of blanks, or an empty one, leaves the set empty,
    // and the first listed face that has a file then lacks nothing and is taken.
    FcCharSet* wanted = FcCharSetCreate();
    for (char32_t c : text)
        if (c > 0x20 && c != 0xA0)  // blanks need no glyph of their own
            FcCharSetAddChar(wanted, FcChar32(c));
    FcPattern* pattern = stylePattern("sans-serif", bold, italic);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // In the user's order of preference: the first face that covers the text, else the one
    // that lacks the fewest of its characters (the first, sans-serif itself, when none lacks
    // fewer).
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    // The largest value lets the first usable face in, however many characters it lacks.
    FcChar32 fewestMissing = ~FcChar32(0);
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch)
            continue;
        const FcChar32 missing = FcCharSetSubtractCount(wanted, has);
        const std::string path = fcString(font, FC_FILE);
        // A later face has to lack strictly fewer characters to replace an earlier one, so the
        // user's order settles a tie: faces lacking 3, 1 and 1 characters leave the second one
        // chosen.
        if (path.empty() || missing >= fewestMissing)
            continue;
        fewestMissing = missing;
        out.file = path;
        out.family = fcString(font, FC_FAMILY);
        out.index = fcInt(font, FC_INDEX, 0);
        if (missing == 0)
            break;
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    return out;
}

}  // namespace

std::shared_ptr<FontProgram> FontProgram::userSansSerif(
    const std::u32string& text, bool bold, bool italic)
{
    // The face may lack some of the text's characters, as it is the closest one installed. A
    // caller that needs a certain character has to look for its glyph, as fontByChar does.
    const FaceFile face = sansSerifFace(text, bold, italic);
    if (!face.valid())
        return nullptr;
    auto p = fromFile(QString::fromLocal8Bit(face.file.c_str()), face.index);
    if (p && !face.family.empty())
        p->family_ = face.family;
    return p;
}

std::shared_ptr<FontProgram> FontProgram::base14(const std::string& name)
{
    if (!isStandardName(name))
        return nullptr;
    fz_font* font = nullptr;
    if (!detail::tryGuarded([&](fz_context* ctx) { font = fz_new_base14_font(ctx, name.c_str()); }))
        return nullptr;
    auto p = adopt(font);
    if (!p)
        return nullptr;
    p->base14_ = true;
    // Read before family_ is overwritten. From here family_ is the standard name asked for, which
    // pdfFont writes as BaseFont, and the name of the face MuPDF really serves lives on in the
    // substitute record.
    const std::string served = p->family_;
    p->family_ = name;
    p->substitute_ = FontSubstitute {
        served, name == "Symbol" || name == "ZapfDingbats" ? 2 : 0, kFontSubstBuiltin};
    return p;
}

std::shared_ptr<FontProgram> FontProgram::builtinNoto(char32_t codePoint)
{
    const int script = ucdn_get_script(codePoint);
    // Characters shared between scripts, digits and common punctuation among them, name no script
    // to look a font up by, so they get no answer here.
    if (script == UCDN_SCRIPT_COMMON || script == UCDN_SCRIPT_INHERITED)
        return nullptr;
    fz_font* font = nullptr;
    if (!detail::tryGuarded([&](fz_context* ctx) {
            // The data is part of the MuPDF library and outlives the font, so the font can use it
            // in place. Without a face for the script, font stays null and so does the result.
            int len = 0, subfont = 0;
            const unsigned char* data = fz_lookup_noto_font(ctx, script, 0, &len, &subfont);
            if (data)
                font = fz_new_font_from_memory(ctx, nullptr, data, len, subfont, 0);
        }))
        return nullptr;
    return adopt(font);
}

// MuPDF gives metrics as fractions of the em and the callers get thousandths, so an ascender of
// 0.718 becomes 718. The descender, bounding box and advances are scaled in the same way.
int FontProgram::ascent() const
{
    return int(std::lround(fz_font_ascender(Context::ctx(), font_) * 1000));
}

int FontProgram::descent() const
{
    return int(std::lround(fz_font_descender(Context::ctx(), font_) * 1000));
}

Rect FontProgram::bbox() const
{
    const fz_rect r = fz_font_bbox(Context::ctx(), font_);
    return {r.x0 * 1000, r.y0 * 1000, r.x1 * 1000, r.y1 * 1000};
}

// The answer is 0, the .notdef glyph, for a character the font lacks, so callers test for a result
// above 0.
int FontProgram::glyphOfUnicode(char32_t codePoint) const
{
    return guarded(
        [&](fz_context* ctx) { return fz_encode_character(ctx, font_, int(codePoint)); });
}

int FontProgram::advance(int glyph, bool vertical) const
{
    const float w = guarded(
        [&](fz_context* ctx) { return fz_advance_glyph(ctx, font_, glyph, vertical ? 1 : 0); });
    return int(std::lround(w * 1000));
}

// Answers from a reverse of the face's Unicode charmap that the first call builds. The charmap is
// walked in ascending order and emplace keeps the first entry, so the lowest character of a glyph
// wins unless a presentation form shares it. 0 means that no character leads to the glyph.
char32_t FontProgram::unicodeOfGlyph(int glyph) const
{
    if (!reverseBuilt_) {
        // Set before the walk, so a face without a Unicode charmap isn't tried again on each call.
        reverseBuilt_ = true;
        auto* face = static_cast<FT_Face>(fz_font_ft_face(Context::ctx(), font_));
        if (face && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
            FT_UInt gid = 0;
            for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0;
                 c = FT_Get_Next_Char(face, c, &gid)) {
                auto [it, added] = glyphToUnicode_.emplace(int(gid), char32_t(c));
                // Presentation forms win: they are what a shaped glyph shows.
                const bool form = (c >= 0xFB50 && c <= 0xFEFF);
                // With U+0628 and U+FE8F on one glyph the answer is U+FE8F. If several forms share
                // a glyph, the highest one stays, as each later form overwrites the one before.
                if (!added && form)
                    it->second = char32_t(c);
            }
        }
    }
    const auto it = glyphToUnicode_.find(glyph);
    return it == glyphToUnicode_.end() ? 0 : it->second;
}

QByteArray FontProgram::fontData() const
{
    // A font without a program buffer gives empty data, which the cutting code takes as nothing to
    // cut.
    if (!font_ || !font_->buffer)
        return {};
    // This is a copy, so it outlives the font. For a face of a collection it is the whole
    // collection, and faceIndex tells which face is meant.
    return QByteArray(
        reinterpret_cast<const char*>(font_->buffer->data), qsizetype(font_->buffer->len));
}

// ---- PDF fonts

namespace {
// Declared ahead because PdfFont needs them before FontSubset is defined further down.
std::shared_ptr<detail::FontSubset> subsetOf(detail::DocCore& core, pdf_obj* dict);
void noteGlyph(const Document& document, detail::FontSubset& s, int glyph, char32_t codePoint);
const FontProgram* wholeProgramOf(const detail::FontSubset& s);
}  // namespace

// Owns the reference to the font description that pdf_load_font returned. twoByte marks a Type0
// font, for which buildReverse walks codes up to 0xFFFF instead of 0xFF.
struct LoadedFont {
    pdf_font_desc* desc = nullptr;
    bool twoByte = false;
    ~LoadedFont()
    {
        if (desc)
            pdf_drop_font(Context::ctx(), desc);
    }
};

PdfFont::~PdfFont() = default;

// Loads the dictionary through MuPDF and wraps the font it yields. Null comes back for a null
// document, an object that isn't a dictionary or a font MuPDF can't load. Widths, encoding and
// character maps stay in the description held by loaded_, while program_ holds the glyphs.
std::shared_ptr<PdfFont> PdfFont::load(const Document& document, const Object& fontDict)
{
    if (document.isNull() || !fontDict.isDictionary())
        return nullptr;
    auto core = detail::coreOf(document);
    // Held until the method returns: MuPDF works on the document here, and the list of subset
    // records belongs to the document's core.
    detail::DocLock lock(core);
    pdf_obj* obj = detail::ObjectAccess::raw(fontDict);
    pdf_font_desc* desc = nullptr;
    if (!detail::tryGuarded(
            [&](fz_context* ctx) { desc = pdf_load_font(ctx, lock.doc(), nullptr, obj); }) ||
        !desc)
        return nullptr;
    std::shared_ptr<PdfFont> f(new PdfFont);
    f->doc_ = document;
    f->dict_ = fontDict;
    f->loaded_ = std::make_unique<LoadedFont>();
    f->loaded_->desc = desc;
    f->loaded_->twoByte = fontDict.get("Subtype").isName("Type0");
    // A dictionary an editing font made earlier has a subset record. Linking it here means that
    // characters asked for through this PdfFont are noted as drawn too, and so survive the next
    // cut. Records are found by the address of the dictionary itself, so a reference has to be
    // resolved first.
    if (f->loaded_->twoByte && !lock.core().fontSubsets.empty()) {
        pdf_obj* dict = nullptr;
        if (detail::tryGuarded([&](fz_context* ctx) { dict = pdf_resolve_indirect(ctx, obj); }))
            f->subset_ = subsetOf(lock.core(), dict);
    }
    // The description keeps its own reference to the font; the extra one taken here is what adopt
    // takes over.
    f->program_ = FontProgram::adopt(fz_keep_font(Context::ctx(), desc->font));
    if (f->program_) {
        f->program_->setEmbedded(desc->is_embedded);
        f->program_->setVertical(desc->wmode != 0);
        if (!desc->is_embedded) {
            // The charset a non-embedded font stands for: its own encoding for composite
            // fonts, symbol for symbolic simple fonts, ANSI for the others.
            int charset = 0;
            // A simple font flagged both symbolic and nonsymbolic stays at 0; only a clear
            // symbolic flag gives 2.
            if (f->loaded_->twoByte)
                charset = 1;
            else if ((desc->flags & PDF_FD_SYMBOLIC) && !(desc->flags & PDF_FD_NONSYMBOLIC))
                charset = 2;
            f->program_->setSubstitute(
                FontSubstitute {f->program_->family(), charset, kFontSubstBuiltin});
        }
    }
    return f;
}

std::string PdfFont::baseFont() const
{
    return dict_.get("BaseFont").toName();
}

bool PdfFont::isType3() const
{
    return dict_.get("Subtype").isName("Type3");
}

// Without a loaded description, as when pdfFont could not read back a font it had just written,
// the answer follows from the program: a standard font or one whose embedding is forbidden was
// written without it.
bool PdfFont::hasEmbeddedProgram() const
{
    if (loaded_)
        return loaded_->desc->is_embedded;
    return program_ && !program_->isBase14() && !program_->embeddingForbidden();
}

int PdfFont::writingMode() const
{
    return loaded_ ? loaded_->desc->wmode : 0;
}

// The first step of each lookup by code: the encoding CMap turns a code into a CID, and glyph,
// width and character are then looked up by that CID. -1 stands for a negative code, a code the
// CMap doesn't cover or a font without a description.
int PdfFont::cidOfCode(int code) const
{
    if (!loaded_ || code < 0)
        return -1;
    return pdf_lookup_cmap(loaded_->desc->encoding, unsigned(code));
}

int PdfFont::glyphOfCode(int code) const
{
    const int cid = cidOfCode(code);
    if (cid < 0)
        return 0;
    // loaded_ needs no test here, because cidOfCode answers -1 without it.
    pdf_font_desc* d = loaded_->desc;
    return guarded([&](fz_context* ctx) { return pdf_font_cid_to_gid(ctx, d, cid); });
}

// The width comes from the PDF's own width table, in thousandths of the em, and not from the font
// program: the table is what spaces the text on the page. A code without a CID has width 0.
int PdfFont::widthOfCode(int code) const
{
    const int cid = cidOfCode(code);
    if (cid < 0)
        return 0;
    pdf_font_desc* d = loaded_->desc;
    return guarded([&](fz_context* ctx) { return int(pdf_lookup_hmtx(ctx, d, cid).w); });
}

namespace {
// The character a CID is mapped to, as the file states it.
char32_t statedUnicodeOfCid(pdf_font_desc* d, int cid)
{
    if (cid < 0)
        return 0;
    // ToUnicode is asked before the map MuPDF derived from the encoding. Of an entry with several
    // characters only the first is returned, so the code of an "ff" ligature gives "f" here;
    // statesSeveral tells such codes apart.
    if (d->to_unicode) {
        int out[8] = {};
        const int n = pdf_lookup_cmap_full(d->to_unicode, unsigned(cid), out);
        if (n > 0)
            return char32_t(out[0]);
    }
    // U+FFFD is the placeholder for an unknown character and is turned into 0, so that callers
    // have one value for none.
    if (d->cid_to_ucs && std::size_t(cid) < d->cid_to_ucs_len)
        return d->cid_to_ucs[cid] == 0xFFFD ? 0 : d->cid_to_ucs[cid];
    return 0;
}

// True for a CID whose ToUnicode entry is several characters (a ligature's "ff").
bool statesSeveral(pdf_font_desc* d, int cid)
{
    if (cid < 0 || !d->to_unicode)
        return false;
    // A count above 1 is all that matters here; the characters themselves are dropped.
    int out[8] = {};
    return pdf_lookup_cmap_full(d->to_unicode, unsigned(cid), out) > 1;
}
}  // namespace

char32_t PdfFont::unicodeOfCode(int code) const
{
    const int cid = cidOfCode(code);
    if (cid < 0)
        return 0;
    // Placed text has no tab stops: a glyph mapped to a tab (as Qt's writer maps its space,
    // in wkhtmltopdf's pages) is a word space.
    const char32_t u = statedUnicodeOfCid(loaded_->desc, cid);
    return u == U'\t' ? U' ' : u;
}

// Fills both reverse maps in one pass over the whole code range, 256 codes for a simple font and
// 65,536 for a Type0 font. The work is put off until a reverse lookup asks for it and is done once
// per PdfFont.
void PdfFont::buildReverse() const
{
    if (reverseBuilt_ || !loaded_)
        return;
    reverseBuilt_ = true;
    const int last = loaded_->twoByte ? 0xFFFF : 0xFF;
    // The lowest code wins, except that a space is written with a code stated as a space
    // when there is one, a tab-mapped code only when there is none; a ligature's code ("ff")
    // never stands for its first letter.
    bool statedSpace = false;
    // Counting down lets each lower code overwrite a higher one: with "A" at 65 and at 321, 65
    // stays. The glyph map follows the same rule.
    for (int code = last; code >= 0; --code) {
        if (const char32_t u = unicodeOfCode(code);
            u && !statesSeveral(loaded_->desc, cidOfCode(code))) {
            if (u != U' ') {
                unicodeToCode_[u] = code;
            } else {
                const bool stated = statedUnicodeOfCid(loaded_->desc, cidOfCode(code)) == U' ';
                // With a space at 32 and a tab at 9, code 32 is stored first and marks the space
                // as stated, so 9 is then passed over. With tabs alone, at 9 and 5, the lower code
                // 5 stays.
                if (stated || !statedSpace)
                    unicodeToCode_[u] = code;
                statedSpace = statedSpace || stated;
            }
        }
        if (const int g = glyphOfCode(code); g > 0)
            glyphToCode_[g] = code;
    }
}

// Finds the code to write for a character, -1 when the font has none. For a font with a subset
// record this is more than a lookup: the glyph is noted as drawn, and the document's font objects
// may be rewritten before the call returns.
int PdfFont::codeOfUnicode(char32_t codePoint) const
{
    buildReverse();
    auto it = unicodeToCode_.find(codePoint);
    if (it == unicodeToCode_.end()) {
        // The CMap made with the font names one character of a glyph that several show (an
        // ideograph and its compatibility twin): the program's cmap knows the others.
        const bool whole = subset_ && program_ && program_.get() == wholeProgramOf(*subset_);
        // In a font with a subset record a code is a glyph number, so the glyph can serve as the
        // code. That holds only for the very program the record was made from; with another
        // program the character counts as missing.
        const int glyph = whole ? program_->glyphOfUnicode(codePoint) : 0;
        if (glyph <= 0)
            return -1;
        // Stored in the map, so the next request for the character finds it there.
        it = unicodeToCode_.emplace(codePoint, glyph).first;
    }
    // Asking for a code counts as drawing it. The note makes the next cut keep the glyph, and if
    // the last cut left it out, the whole program is put back now.
    if (subset_)
        noteGlyph(doc_, *subset_, it->second, codePoint);
    return it->second;
}

// A plain lookup: unlike codeOfUnicode it notes nothing in the subset record.
int PdfFont::codeOfGlyph(int glyph) const
{
    buildReverse();
    const auto it = glyphToCode_.find(glyph);
    return it == glyphToCode_.end() ? -1 : it->second;
}

// ---- editing fonts

std::shared_ptr<EditFont> EditFont::fromProgram(std::shared_ptr<FontProgram> program)
{
    if (!program)
        return nullptr;
    // loaded_ stays false for such a font, even after pdfFont has written a dictionary for it. Its
    // codes are therefore characters for as long as it lives, and not the codes of the PDF font.
    std::shared_ptr<EditFont> f(new EditFont);
    f->program_ = std::move(program);
    return f;
}

std::shared_ptr<EditFont> EditFont::fromPdfFont(std::shared_ptr<PdfFont> font)
{
    if (!font || !font->program())
        return nullptr;
    std::shared_ptr<EditFont> f(new EditFont);
    // The program has to be taken before the next line moves font away. With loaded_ set, the
    // lookups by code go to the PDF font and use its codes.
    f->program_ = font->program();
    f->pdf_ = std::move(font);
    f->loaded_ = true;
    return f;
}

// A font made from a program uses the character itself as the code, provided that the program has
// a glyph for it. -1 tells the caller that the character can't be shown.
int EditFont::charCode(char32_t codePoint) const
{
    if (loaded_)
        return pdf_->codeOfUnicode(codePoint);
    return program_->glyphOfUnicode(codePoint) > 0 ? int(codePoint) : -1;
}

int EditFont::glyph(int code) const
{
    if (code < 0)
        return -1;
    const int g = loaded_ ? pdf_->glyphOfCode(code) : program_->glyphOfUnicode(char32_t(code));
    // Glyph 0 is .notdef and is reported as -1, so a caller doesn't take the box for a real glyph.
    return g > 0 ? g : -1;
}

int EditFont::width(int code, int level) const
{
    (void)level;
    // A negative code, the "not found" of charCode, gets width 0.
    if (code < 0)
        return 0;
    if (loaded_)
        return pdf_->widthOfCode(code);
    const int g = program_->glyphOfUnicode(char32_t(code));
    return g > 0 ? program_->advance(g) : 0;
}

QString EditFont::unicodeText(int code) const
{
    if (code <= 0)
        return {};
    const char32_t u = loaded_ ? pdf_->unicodeOfCode(code) : char32_t(code);
    if (!u)
        return {};
    // A character above U+FFFF becomes a surrogate pair, so the text can be two QChars long for
    // one code.
    return QString::fromUcs4(&u, 1);
}

int EditFont::cachedCodeOfGlyph(int glyph) const
{
    const auto it = glyphCodes_.find(glyph);
    if (it != glyphCodes_.end())
        return it->second;
    int code = -1;
    if (loaded_)
        code = pdf_->codeOfGlyph(glyph);
    else if (const char32_t u = program_->unicodeOfGlyph(glyph))
        code = int(u);
    // Failures are stored as -1 too, so a glyph without a code costs one search and not one per
    // call.
    glyphCodes_[glyph] = code;
    return code;
}

int EditFont::flags() const
{
    return program_->embeddingForbidden() ? kEditFontNoEmbedding : 0;
}

// A font taken from a PDF stays as that file has it, and a standard font is written by name, so
// neither needs a program.
bool EditFont::mustEmbed() const
{
    if (loaded_ || program_->isBase14())
        return false;
    // East Asian fonts can be named without their program (the reader's CJK fonts serve).
    const auto& s = program_->substitute();
    // Only a font with a substitute record can be excused: an East Asian face found under its own
    // name has no record and must be embedded.
    return !(s && isCjkCharset(s->charset));
}

bool EditFont::isVertical() const
{
    return program_->isVertical();
}

namespace {

// The font file of `program` cut down to the glyphs of `unicodes`, the glyphs of `glyphs` and
// .notdef, glyph numbers and names kept; empty when it cannot be.
QByteArray subsetFontData(const FontProgram& program, const std::set<char32_t>& unicodes,
    const std::set<int>& glyphs = {})
{
    const QByteArray data = program.fontData();
    if (data.isEmpty())
        return {};
    // The blob points into data without copying it, so data has to live until the face is
    // destroyed at the end.
    hb_blob_t* blob = hb_blob_create(data.constData(), static_cast<unsigned>(data.size()),
        HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(program.faceIndex()));
    // The face holds its own reference to the blob.
    hb_blob_destroy(blob);
    QByteArray out;
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
        hb_set_t* set = hb_subset_input_unicode_set(input);
        for (char32_t u : unicodes)
            hb_set_add(set, u);
        hb_set_t* kept = hb_subset_input_glyph_set(input);
        // Glyph 0 is .notdef, which a font program has to contain whatever was drawn.
        hb_set_add(kept, 0);
        for (int g : glyphs)
            hb_set_add(kept, hb_codepoint_t(g));
        // Keeping the glyph numbers is what the callers depend on: a CID font's codes on the page
        // are glyph numbers, and a renumbered program would make placed text show other glyphs.
        // Glyph names are kept because the encoding of a simple font may be resolved through them.
        hb_subset_input_set_flags(input,
            HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_GLYPH_NAMES |
                HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
        // Vertical metrics are the PDF font's own (W2); a reader never takes them from here.
        hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (hb_tag_t tag :
            {HB_TAG('v', 'm', 't', 'x'), HB_TAG('v', 'h', 'e', 'a'), HB_TAG('V', 'O', 'R', 'G')})
            hb_set_add(dropped, tag);
        // When the cut fails, out stays empty, and the callers then leave the embedded program as
        // it is.
        if (hb_face_t* cut = hb_subset_or_fail(face, input)) {
            hb_blob_t* result = hb_face_reference_blob(cut);
            unsigned len = 0;
            const char* bytes = hb_blob_get_data(result, &len);
            if (bytes && len)
                out = QByteArray(bytes, qsizetype(len));
            hb_blob_destroy(result);
            hb_face_destroy(cut);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    return out;
}

// The program of the one face of a collection the font program is: every glyph, glyph numbers
// kept; empty when it cannot be made.
QByteArray singleFaceData(const FontProgram& program)
{
    // Counts the glyphs of the chosen face and runs the ordinary cut with all of them listed. The
    // cut writes a font of its own, and that is what takes the face out of the collection.
    const QByteArray data = program.fontData();
    hb_blob_t* blob = hb_blob_create(data.constData(), static_cast<unsigned>(data.size()),
        HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(program.faceIndex()));
    const unsigned count = hb_face_get_glyph_count(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    // HarfBuzz gives an empty face with no glyphs for data it can't read.
    if (count == 0)
        return {};
    std::set<int> all;
    for (unsigned g = 0; g < count; ++g)
        all.insert(all.end(), int(g));
    return subsetFontData(program, {}, all);
}

// A subset tag for a font name: six upper-case letters from the name and the glyph set.
std::string subsetTag(const std::string& name, const QByteArray& data)
{
    // An FNV-1a hash over the name and at most the first 4096 bytes of the program, so the same
    // name and data give the same tag each time.
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    for (char c : data.left(4096))
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    std::string tag;
    // Takes one base-26 digit per letter, lowest first: a hash of 27 gives "BBAAAA".
    for (int i = 0; i < 6; ++i, h /= 26)
        tag += char('A' + h % 26);
    return tag;
}

// Gives the simple font `font` a made in the Latin encoding a ToUnicode CMap of its codes, so
// that every reader reads its text whatever it makes of the encoding.
void addLatinToUnicode(fz_context* ctx, pdf_document* doc, pdf_obj* font)
{
    // A map that is already there is kept.
    if (pdf_dict_get(ctx, font, PDF_NAME(ToUnicode)))
        return;
    // The map has to use the table that matches the font's Encoding; a font without
    // WinAnsiEncoding is read as ISO 8859-1.
    const bool winAnsi =
        pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Encoding)), PDF_NAME(WinAnsiEncoding));
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    std::vector<std::pair<int, int>> entries;
    for (int code = 32; code < 256; ++code) {
        const int u =
            winAnsi ? fz_unicode_from_windows_1252[code] : fz_unicode_from_iso8859_1[code];
        if (u > 0)
            entries.emplace_back(code, u);
    }
    // A bfchar block may hold at most 100 entries, so a longer list is split: 224 entries would
    // become blocks of 100, 100 and 24.
    for (std::size_t at = 0; at < entries.size(); at += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - at);
        cmap += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        // In WinAnsiEncoding code 128 is the euro sign and gives the line "<80> <20AC>": two
        // digits for the one-byte code, four for the character.
        for (std::size_t i = at; i < at + n; ++i)
            cmap += '<' +
                QByteArray::number(entries[i].first, 16).rightJustified(2, '0').toUpper() + "> <" +
                QByteArray::number(entries[i].second, 16).rightJustified(4, '0').toUpper() + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    fz_buffer* buf = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(cmap.constData()), size_t(cmap.size()));
    // fz_always runs on success and on error, so the buffer is dropped on either path before an
    // error goes on to the caller.
    fz_try(ctx)
    {
        pdf_obj* stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
        // The font dictionary takes over the new stream's reference, so nothing is left to drop
        // here.
        pdf_dict_put_drop(ctx, font, PDF_NAME(ToUnicode), stream);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

// Replaces the embedded program of the simple font `font` (TrueType or OpenType) by a subset
// holding the glyphs its Latin encoding reaches: the encoding is all the font can show, so
// whatever is typed with it later is there.
void embedLatinSubset(fz_context* ctx, pdf_document* doc, pdf_obj* font, const FontProgram& program)
{
    pdf_obj* descriptor = pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor));
    pdf_obj* file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2));
    const bool trueType = file != nullptr;
    // A program in FontFile3 is handled only when it is a complete OpenType font; other kinds
    // leave the PDF font untouched.
    if (!file) {
        file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile3));
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, file, PDF_NAME(Subtype)), PDF_NAME(OpenType)))
            return;
    }
    if (!pdf_is_stream(ctx, file))
        return;
    // The characters of both Latin tables go in, so the cut is right whichever of the two
    // encodings the font has. The set takes care of the overlap.
    std::set<char32_t> unicodes;
    for (int code = 32; code < 256; ++code) {
        unicodes.insert(fz_unicode_from_windows_1252[code]);
        unicodes.insert(fz_unicode_from_iso8859_1[code]);
    }
    const QByteArray cut = subsetFontData(program, unicodes);
    // A cut that fails or saves nothing leaves the whole program embedded, and the name then stays
    // without a tag.
    if (cut.isEmpty() || cut.size() >= program.fontData().size())
        return;
    fz_buffer* buf = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(cut.constData()), size_t(cut.size()));
    fz_try(ctx)
    {
        pdf_update_stream(ctx, doc, file, buf, 0);
        // Length1 states the uncompressed length of a TrueType program, so it has to change
        // together with the data.
        if (trueType)
            pdf_dict_put_int(ctx, file, PDF_NAME(Length1), cut.size());
        const char* base = pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont)));
        // A name such as "ABCDEF+Arial" already has a tag and is kept. Otherwise the font and its
        // descriptor both get the new name, since the two have to agree.
        if (*base && !(std::strlen(base) > 7 && base[6] == '+')) {
            const std::string name = subsetTag(base, cut) + "+" + base;
            pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), name.c_str());
            pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), name.c_str());
        }
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

}  // namespace

// ---- CID fonts cut to the glyphs drawn

namespace detail {

// A CID font an editing font made (Identity-H: its codes are glyph numbers). Its embedded
// program is the whole font program or a cut of it that keeps the glyph numbers, and either way
// holds every glyph drawn with it: a save cuts it to the glyphs drawn so far, a glyph drawn
// after that puts the whole program back until the next save.
struct FontSubset {
    std::shared_ptr<FontProgram> program;  // the whole program, cut from
    pdf_obj* dict = nullptr;               // the Type0 dictionary
    pdf_font_desc* whole = nullptr;        // loaded as made: widths and Unicode of every glyph
    pdf_obj* wholeWidths = nullptr;        // the /W array as made
    QByteArray wholeToUnicode;             // the /ToUnicode CMap as made
    QByteArray face;                       // the whole program of a face of a collection
    std::set<int> used {0};                // the glyphs drawn, and .notdef
    std::map<int, char32_t> typed;         // the character each glyph was first drawn for
    std::set<int> held;                    // the glyphs the embedded program holds when cut
    // True from the start of a cut until restoreWhole succeeds. While it is false, held says
    // nothing and the embedded program counts as whole.
    bool cut = false;
    // Made at the first cut and then kept, so later cuts don't rename the font.
    std::string tag;

    FontSubset() = default;
    // Copying is ruled out because the destructor drops references that a copy would share.
    FontSubset(const FontSubset&) = delete;
    FontSubset& operator=(const FontSubset&) = delete;
    ~FontSubset()
    {
        fz_context* ctx = Context::ctx();
        // Without a MuPDF context nothing can be dropped, so the references are left alone.
        if (!ctx)
            return;
        pdf_drop_obj(ctx, wholeWidths);
        pdf_drop_obj(ctx, dict);
        if (whole)
            pdf_drop_font(ctx, whole);
    }
};

}  // namespace detail

namespace {

using detail::FontSubset;

// The objects of a made CID font that a cut changes.
struct SubsetParts {
    pdf_obj* descendant = nullptr;
    pdf_obj* descriptor = nullptr;
    pdf_obj* file = nullptr;  // FontFile2, or FontFile3 of an OpenType program with CFF
    pdf_obj* toUnicode = nullptr;
    bool trueType = true;
};

// The parts of a CID font whose codes are glyph numbers (TrueType, or OpenType with CFF
// outlines); false for another font.
bool subsetParts(fz_context* ctx, pdf_obj* dict, SubsetParts& p)
{
    // These tests establish that a code on the page is a glyph number; without that, cutting by
    // glyph number would remove the wrong outlines. p may be partly filled when the answer is
    // false.
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Type0)) ||
        !pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Encoding)), PDF_NAME(Identity_H)))
        return false;
    p.descendant = pdf_array_get(ctx, pdf_dict_get(ctx, dict, PDF_NAME(DescendantFonts)), 0);
    pdf_obj* subtype = pdf_dict_get(ctx, p.descendant, PDF_NAME(Subtype));
    p.trueType = pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType2));
    if (!p.trueType && !pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType0)))
        return false;
    // An absent map means identity as well; a stream here would put its own table between CID and
    // glyph.
    pdf_obj* map = pdf_dict_get(ctx, p.descendant, PDF_NAME(CIDToGIDMap));
    if (p.trueType && map && !pdf_name_eq(ctx, map, PDF_NAME(Identity)))
        return false;
    p.descriptor = pdf_dict_get(ctx, p.descendant, PDF_NAME(FontDescriptor));
    if (p.trueType) {
        p.file = pdf_dict_get(ctx, p.descriptor, PDF_NAME(FontFile2));
    } else {
        p.file = pdf_dict_get(ctx, p.descriptor, PDF_NAME(FontFile3));
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, p.file, PDF_NAME(Subtype)), PDF_NAME(OpenType)))
            return false;
    }
    p.toUnicode = pdf_dict_get(ctx, dict, PDF_NAME(ToUnicode));
    // The program and the CMap have to be streams with object numbers of their own, because cuts
    // and restores replace their data in place.
    return pdf_is_indirect(ctx, p.file) && pdf_is_stream(ctx, p.file) &&
        pdf_is_indirect(ctx, p.toUnicode) && pdf_is_stream(ctx, p.toUnicode);
}

// Whether the dictionary is still the document's object of its number.
bool stillInDocument(fz_context* ctx, pdf_document* doc, pdf_obj* dict)
{
    // The record's reference keeps the dictionary in memory even after the document has dropped
    // it, so a live pointer proves nothing. The object under its number has to be looked up again.
    const int num = pdf_obj_parent_num(ctx, dict);
    if (num <= 0 || num >= pdf_xref_len(ctx, doc))
        return false;
    pdf_obj* ref = pdf_new_indirect(ctx, doc, num, 0);
    // Compares addresses: an equal copy under the same number isn't the recorded dictionary.
    const bool same = pdf_resolve_indirect(ctx, ref) == dict;
    pdf_drop_obj(ctx, ref);
    return same;
}

bool isTagged(const char* name)
{
    // "ABCDEF+X", eight characters, is the shortest name that passes; the length test also makes
    // reading index 6 valid.
    return std::strlen(name) > 7 && name[6] == '+';
}

// Replaces the data of an existing stream object. Its number stays the same, so references to it
// still hold; the closing 0 says that the data isn't compressed.
void putStreamData(fz_context* ctx, pdf_document* doc, pdf_obj* ref, const QByteArray& data)
{
    fz_buffer* buf = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    fz_try(ctx)
    {
        pdf_update_stream(ctx, doc, ref, buf, 0);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

void putProgram(fz_context* ctx, pdf_document* doc, const SubsetParts& p, const QByteArray& data)
{
    putStreamData(ctx, doc, p.file, data);
    // Length1 follows the new data for a TrueType program and is removed for an OpenType one with
    // CFF outlines, so that no stale length stays behind.
    if (p.trueType)
        pdf_dict_put_int(ctx, p.file, PDF_NAME(Length1), data.size());
    else
        pdf_dict_del(ctx, p.file, PDF_NAME(Length1));
}

// An indirect W array is replaced under its object number, a direct one inside the descendant
// font. The caller keeps its own reference to widths in both cases.
void putWidths(fz_context* ctx, pdf_document* doc, const SubsetParts& p, pdf_obj* widths)
{
    pdf_obj* ref = pdf_dict_get(ctx, p.descendant, PDF_NAME(W));
    if (pdf_is_indirect(ctx, ref))
        pdf_update_object(ctx, doc, pdf_to_num(ctx, ref), widths);
    else
        pdf_dict_put(ctx, p.descendant, PDF_NAME(W), widths);
}

// The /W array of the glyphs, their widths as made: runs of consecutive glyph numbers.
pdf_obj* widthsOf(
    fz_context* ctx, pdf_document* doc, const FontSubset& s, const std::set<int>& glyphs)
{
    pdf_obj* out = pdf_new_array(ctx, doc, 8);
    fz_try(ctx)
    {
        pdf_obj* run = nullptr;
        int next = -1;
        for (int g : glyphs) {
            // Glyphs 3, 4, 5 and 9 give [3 [w3 w4 w5] 9 [w9]]. The ascending order of the set is
            // what makes neighbours meet in one run.
            if (!run || g != next) {
                pdf_array_push_int(ctx, out, g);
                run = pdf_array_push_array(ctx, out, 8);
            }
            // The widths come from the description loaded while the font was whole, so an earlier
            // cut can't lose any of them.
            pdf_array_push_int(ctx, run, pdf_lookup_hmtx(ctx, s.whole, g).w);
            next = g + 1;
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, out);
        fz_rethrow(ctx);
    }
    // The caller owns the array.
    return out;
}

// A ToUnicode CMap of the glyphs: the characters they were drawn for, else as made.
QByteArray toUnicodeOf(const FontSubset& s, const std::set<int>& glyphs)
{
    std::vector<std::pair<int, QByteArray>> entries;
    for (int g : glyphs) {
        int chars[8] = {};
        int n = 0;
        // The character the glyph was first drawn for goes ahead of the made CMap, which names a
        // single character for a glyph that several share. Text typed with the other one can thus
        // be copied out as it was typed.
        if (const auto typed = s.typed.find(g); typed != s.typed.end())
            chars[n++] = int(typed->second);
        else if (s.whole->to_unicode)
            n = pdf_lookup_cmap_full(s.whole->to_unicode, unsigned(g), chars);
        else if (s.whole->cid_to_ucs && std::size_t(g) < s.whole->cid_to_ucs_len)
            chars[n++] = s.whole->cid_to_ucs[g];
        QByteArray hex;
        for (int i = 0; i < n && i < 8; ++i) {
            const char32_t c = char32_t(chars[i]);
            // Null, the replacement character and values beyond Unicode are left out. A glyph with
            // nothing left gets no entry.
            if (c == 0xFFFD || c == 0 || c > 0x10FFFF)
                continue;
            const QString units = QString::fromUcs4(&c, 1);
            // Characters are written as UTF-16 units of four digits each: U+1F600 becomes
            // D83DDE00.
            for (QChar u : units)
                hex += QByteArray::number(u.unicode(), 16).rightJustified(4, '0').toUpper();
        }
        if (!hex.isEmpty())
            entries.emplace_back(g, hex);
    }
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Again blocks of at most 100 entries, here with four digits per code to match the two-byte
    // code range.
    for (std::size_t at = 0; at < entries.size(); at += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - at);
        out += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (std::size_t i = at; i < at + n; ++i)
            out += '<' + QByteArray::number(entries[i].first, 16).rightJustified(4, '0').toUpper() +
                "> <" + entries[i].second + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// Puts the whole program, widths and CMap back, and drops what MuPDF loaded of the font so
// that a later load reads them.
bool restoreWhole(detail::DocCore& core, FontSubset& s)
{
    // For a face of a collection the program to put back is the single face made by recordSubset,
    // not the font's own data.
    const QByteArray data = s.face.isEmpty() ? s.program->fontData() : s.face;
    const bool ok = detail::tryGuarded([&](fz_context* ctx) {
        pdf_document* doc = core.doc;
        SubsetParts p;
        // An object the document has replaced or deleted must not be written to. The throw makes
        // ok false, and the record is left as it was.
        if (!stillInDocument(ctx, doc, s.dict) || !subsetParts(ctx, s.dict, p))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the font is no longer in the document");
        putProgram(ctx, doc, p, data);
        putStreamData(ctx, doc, p.toUnicode, s.wholeToUnicode);
        putWidths(ctx, doc, p, s.wholeWidths);
        pdf_obj* ref = pdf_new_indirect(ctx, doc, pdf_obj_parent_num(ctx, s.dict), 0);
        fz_try(ctx)
        {
            // The store keeps loaded fonts under the reference to their dictionary, with the drop
            // function telling the kind of item. Without this removal a later load would be
            // answered with the font read from the cut program.
            pdf_remove_item(ctx, s.whole->storable.drop, ref);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, ref);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
    // After a failure cut and held stay as they are, so the next new glyph that the cut lacks
    // tries the restore again.
    if (ok) {
        s.cut = false;
        s.held.clear();
    }
    return ok;
}

// Cuts the embedded program, widths and CMap down to the glyphs drawn.
void cutToUsed(detail::DocCore& core, FontSubset& s)
{
    const QByteArray data = subsetFontData(*s.program, {}, s.used);
    const fz_buffer* whole = s.program->raw() ? s.program->raw()->buffer : nullptr;
    // Reads the size from the font's buffer, which avoids the copy that fontData would make.
    const std::size_t wholeSize = s.face.isEmpty() ? (whole ? whole->len : 0) : s.face.size();
    // A cut that fails or isn't smaller changes nothing in the document or in the record.
    if (data.isEmpty() || std::size_t(data.size()) >= wholeSize)
        return;
    const QByteArray cmap = toUnicodeOf(s, s.used);
    if (s.tag.empty())
        s.tag = subsetTag(s.program->family(), data);
    // Whatever part of the cut failed, the next glyph drawn puts the whole font back.
    s.cut = true;
    s.held.clear();
    const bool ok = detail::tryGuarded([&](fz_context* ctx) {
        pdf_document* doc = core.doc;
        SubsetParts p;
        if (!subsetParts(ctx, s.dict, p))
            fz_throw(ctx, FZ_ERROR_GENERIC, "not a CID font");
        putProgram(ctx, doc, p, data);
        putStreamData(ctx, doc, p.toUnicode, cmap);
        pdf_obj* widths = widthsOf(ctx, doc, s, s.used);
        fz_try(ctx)
        {
            putWidths(ctx, doc, p, widths);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, widths);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        // The three names have to carry the same tag. A name tagged by an earlier cut is skipped,
        // so a second cut doesn't put another tag in front of it.
        const std::pair<pdf_obj*, pdf_obj*> names[] = {{s.dict, PDF_NAME(BaseFont)},
            {p.descendant, PDF_NAME(BaseFont)}, {p.descriptor, PDF_NAME(FontName)}};
        for (const auto& [obj, key] : names) {
            const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, obj, key));
            if (!*name || isTagged(name))
                continue;
            char tagged[256];
            fz_snprintf(tagged, sizeof tagged, "%s+%s", s.tag.c_str(), name);
            pdf_dict_put_name(ctx, obj, key, tagged);
        }
    });
    // held names the glyphs only once each write has succeeded. If one failed, the program, widths
    // and CMap may no longer belong together, so the whole font is put back at once.
    if (ok)
        s.held = s.used;
    else
        restoreWhole(core, s);
}

// The subset record of the font dictionary; null when editing fonts did not make it.
std::shared_ptr<FontSubset> subsetOf(detail::DocCore& core, pdf_obj* dict)
{
    // Comparing addresses is enough because each record holds a reference to its dictionary: the
    // address can't be reused while the record is in the list.
    for (const auto& s : core.fontSubsets)
        if (s->dict == dict)
            return s;
    return nullptr;
}

// Records the CID font `made` (a reference) an editing font made of `program`, loaded whole as
// `whole`; null when its program cannot be cut.
std::shared_ptr<FontSubset> recordSubset(detail::DocCore& core, pdf_obj* made,
    const std::shared_ptr<FontProgram>& program, pdf_font_desc* whole)
{
    fz_context* ctx = Context::ctx();
    pdf_obj* dict = nullptr;
    if (!detail::tryGuarded([&](fz_context* c) { dict = pdf_resolve_indirect(c, made); }) ||
        !pdf_is_dict(ctx, dict))
        return nullptr;
    // Two editing fonts that end up with the same dictionary share one record, so the glyphs drawn
    // through either are counted together.
    if (auto known = subsetOf(core, dict))
        return known;
    if (program->fontData().isEmpty())
        return nullptr;
    auto s = std::make_shared<FontSubset>();
    pdf_obj* widths = nullptr;
    fz_buffer* cmap = nullptr;
    const bool ok = detail::tryGuarded([&](fz_context* c) {
        SubsetParts p;
        // A tagged name says that the embedded program is a subset already, so it can't serve as
        // the whole.
        if (!subsetParts(c, dict, p) ||
            isTagged(pdf_to_name(c, pdf_dict_get(c, p.descendant, PDF_NAME(BaseFont)))))
            fz_throw(c, FZ_ERROR_GENERIC, "not a CID font to cut");
        // Keeps the array as made. A cut puts a new array in its place and doesn't alter this one,
        // so a restore can write it back.
        widths =
            pdf_keep_obj(c, pdf_resolve_indirect(c, pdf_dict_get(c, p.descendant, PDF_NAME(W))));
        cmap = pdf_load_stream(c, p.toUnicode);
    });
    // Either value may have been loaded before the other failed; both drop functions accept null,
    // so one path releases whatever there is.
    if (!ok || !pdf_is_array(ctx, widths) || !cmap) {
        pdf_drop_obj(ctx, widths);
        fz_drop_buffer(ctx, cmap);
        return nullptr;
    }
    unsigned char* bytes = nullptr;
    const size_t len = fz_buffer_storage(ctx, cmap, &bytes);
    s->wholeToUnicode = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(len));
    fz_drop_buffer(ctx, cmap);
    s->wholeWidths = widths;
    s->dict = pdf_keep_obj(ctx, dict);
    s->whole = pdf_keep_font(ctx, whole);
    s->program = program;
    // A face of a collection is embedded as that face alone, never as the collection.
    if (program->fontData().startsWith("ttcf")) {
        // restoreWhole does the writing here: with face filled, its "whole program" is the single
        // face, which replaces what was embedded. If that fails there is no record, and the font
        // won't be cut.
        s->face = singleFaceData(*program);
        if (s->face.isEmpty() || !restoreWhole(core, *s))
            return nullptr;
    }
    // From here on the document core shares the record and cutFontSubsets will find it.
    core.fontSubsets.push_back(s);
    return s;
}

// Lets PdfFont compare programs while FontSubset is still an incomplete type for it.
const FontProgram* wholeProgramOf(const FontSubset& s)
{
    return s.program.get();
}

// Notes a glyph as drawn with the font for the character; a glyph a cut left out brings the
// whole program back.
void noteGlyph(const Document& document, FontSubset& s, int glyph, char32_t codePoint)
{
    // A glyph noted before ends here without taking the document lock. Glyph 0 is in used from the
    // start.
    if (glyph <= 0 || s.used.count(glyph))
        return;
    try {
        detail::DocLock lock(detail::coreOf(document));
        // Noted before the restore is tried: even if that fails, used now differs from held, and
        // the next save makes a cut that includes the glyph. emplace keeps the first character a
        // glyph was drawn for.
        s.used.insert(glyph);
        s.typed.emplace(glyph, codePoint);
        if (s.cut && !s.held.count(glyph))
            restoreWhole(lock.core(), s);
    } catch (const PdfError&) {
        // A closed document draws nothing more.
    }
}

}  // namespace

// Runs through the recorded fonts and brings each embedded program into line with the glyphs drawn
// so far. It rewrites font objects, so it has to run before they are written out.
void detail::cutFontSubsets(DocCore& core)
{
    auto& list = core.fontSubsets;
    for (auto it = list.begin(); it != list.end();) {
        FontSubset& s = **it;
        bool present = false;
        detail::tryGuarded([&](fz_context* c) { present = stillInDocument(c, core.doc, s.dict); });
        // A font that has left the document is taken off the list, and so is one whose check threw
        // an error. A PdfFont that still shares the record keeps it alive.
        if (!present) {
            it = list.erase(it);
            continue;
        }
        // A font already cut to exactly the glyphs used is left alone, so a second save without
        // new text doesn't rewrite it. A font nothing was drawn with is cut to .notdef.
        if (!s.cut || s.held != s.used)
            cutToUsed(core, s);
        ++it;
    }
}

// Writes the font into the document on the first successful call and returns that same PdfFont
// afterwards, whatever document and charset are passed then. An EditFont thus belongs to one
// document, which is why FontManager::share keeps documents apart. Null means that the font could
// not be written.
PdfFont* EditFont::pdfFont(const Document& document, int charset)
{
    if (pdf_)
        return pdf_.get();
    if (document.isNull())
        return nullptr;
    auto core = detail::coreOf(document);
    detail::DocLock lock(core);
    pdf_document* doc = lock.doc();
    fz_font* font = program_->raw();
    const bool base14 = program_->isBase14();
    const bool forbidden = program_->embeddingForbidden();
    const bool latin = charset == 0 || (charset == 1 && base14);
    const std::string baseName = program_->family();
    const int vertical = program_->isVertical() ? 1 : 0;
    int ordering = -1;
    switch (charset) {
    case 128:
        ordering = FZ_ADOBE_JAPAN;
        break;
    case 129:
    case 130:
        ordering = FZ_ADOBE_KOREA;
        break;
    case 134:
        ordering = FZ_ADOBE_GB;
        break;
    case 136:
        ordering = FZ_ADOBE_CNS;
        break;
    default:
        break;
    }
    // A font that may not be embedded can only be named. That works for a standard font, or for a
    // CJK charset through its character collection; in other cases there is nothing to write.
    if (forbidden && !base14 && ordering < 0)
        return nullptr;
    pdf_obj* made = nullptr;
    bool cid = false;
    // These two keep their built-in encoding, so their dictionaries have no Encoding entry and
    // count 3 entries instead of 4.
    const bool encoded = baseName != "Symbol" && baseName != "ZapfDingbats";
    const bool ok = detail::tryGuarded([&](fz_context* ctx) {
        if (base14) {
            // The dictionary an earlier font of the face made, while it is still as made.
            const auto known = core->base14Fonts.find(baseName);
            // Only the object number is remembered, and the object behind it may have been changed
            // or replaced since. It is reused only if it still looks exactly as this method writes
            // it.
            if (known != core->base14Fonts.end() && known->second > 0 &&
                known->second < pdf_xref_len(ctx, doc)) {
                pdf_obj* ref = pdf_new_indirect(ctx, doc, known->second, 0);
                pdf_obj* old = pdf_resolve_indirect(ctx, ref);
                if (pdf_is_dict(ctx, old) && pdf_dict_len(ctx, old) == (encoded ? 4 : 3) &&
                    pdf_name_eq(ctx, pdf_dict_get(ctx, old, PDF_NAME(Type)), PDF_NAME(Font)) &&
                    pdf_name_eq(ctx, pdf_dict_get(ctx, old, PDF_NAME(Subtype)), PDF_NAME(Type1)) &&
                    baseName == pdf_to_name(ctx, pdf_dict_get(ctx, old, PDF_NAME(BaseFont))) &&
                    (!encoded ||
                        pdf_name_eq(ctx, pdf_dict_get(ctx, old, PDF_NAME(Encoding)),
                            PDF_NAME(WinAnsiEncoding)))) {
                    // The reference passes to made, so it isn't dropped on this path.
                    made = ref;
                    return;
                }
                pdf_drop_obj(ctx, ref);
            }
            pdf_obj* dict = pdf_new_dict(ctx, doc, 4);
            fz_try(ctx)
            {
                pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Font));
                pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Type1));
                pdf_dict_put_name(ctx, dict, PDF_NAME(BaseFont), baseName.c_str());
                if (encoded)
                    pdf_dict_put(ctx, dict, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
                made = pdf_add_object(ctx, doc, dict);
                core->base14Fonts[baseName] = pdf_to_num(ctx, made);
            }
            fz_always(ctx) pdf_drop_obj(ctx, dict);
            fz_catch(ctx) fz_rethrow(ctx);
        } else if (forbidden) {
            // Writes the font by name with its character collection and without a program, as
            // embedding is forbidden.
            made = pdf_add_cjk_font(ctx, doc, font, ordering, vertical, 0);
        } else if (latin) {
            made = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
            // made is already a usable font at this point. The map and the cut only improve it, so
            // an error in either is swallowed and the font is returned as it stands.
            fz_try(ctx)
            {
                addLatinToUnicode(ctx, doc, made);
                embedLatinSubset(ctx, doc, made, *program_);
            }
            fz_catch(ctx)
            {
                // The whole program stays embedded.
            }
        } else {
            // Other charsets get a font whose codes are glyph numbers, which reaches each glyph of
            // the program and not just 224 Latin codes.
            made = pdf_add_cid_font(ctx, doc, font);
            cid = true;
        }
    });
    if (!ok || !made)
        return nullptr;
    // Loaded back from its dictionary so that its code lookups answer; the program stays ours.
    Object dict = detail::ObjectAccess::adopt(made, core);
    std::shared_ptr<PdfFont> f = PdfFont::load(document, dict);
    if (!f) {
        // A font that can't be read back still gets a PdfFont, so that its dictionary can be used;
        // without a description its code lookups answer -1 or 0.
        f.reset(new PdfFont);
        f->doc_ = document;
        f->dict_ = dict;
    }
    // Replaces the program that load made from the file's copy. codeOfUnicode compares this
    // pointer with the one in the subset record, so both have to be the same object.
    f->program_ = program_;
    // Embedded whole until a save cuts it to the glyphs drawn.
    if (cid && f->loaded_)
        f->subset_ =
            recordSubset(*core, detail::ObjectAccess::raw(dict), program_, f->loaded_->desc);
    pdf_ = std::move(f);
    return pdf_.get();
}

// ---- installed fonts

bool fontFileHasSymbolCmap(const QString& path, int index)
{
    // FreeType reads the tables it needs from the file: a CJK collection of tens of megabytes
    // costs its header and cmap, not the whole file.
    thread_local FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    // The library is created once per thread, because FreeType doesn't allow one library to open
    // faces on several threads at the same time. If that failed, the thread gets false from then
    // on.
    if (!library)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.toLocal8Bit().constData(), index, &face) != 0 || !face)
        return false;
    bool symbol = false;
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
            symbol = true;
    // The face is closed on each call; the library stays open for the next one.
    FT_Done_Face(face);
    return symbol;
}

std::vector<SystemFontRecord> listSystemFonts(const std::string& family)
{
    std::vector<SystemFontRecord> out;
    if (!FcInit())
        return out;
    // FcFontList filters the installed fonts and substitutes nothing, so an unknown family gives
    // an empty list. An empty pattern lists each installed face.
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Names the properties to return; one left out here would read as missing in the loop below.
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_LANG, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        SystemFontRecord r;
        r.family = fcString(p, FC_FAMILY);
        r.path = QString::fromLocal8Bit(fcString(p, FC_FILE).c_str());
        r.index = fcInt(p, FC_INDEX, 0);
        // A weight below FC_WEIGHT_BOLD, semi-bold included, counts as not bold. Oblique faces
        // count as italic.
        r.bold = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_BOLD;
        r.italic = fcInt(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch && langs) {
            // Only an exact language match counts. fontconfig also reports a match in another
            // territory, which would list a face for zh-tw under the charset of zh-cn.
            for (int cs : kKnownCharsets)
                if (FcLangSetHasLang(langs,
                        reinterpret_cast<const FcChar8*>(languageOfCharset(cs))) == FcLangEqual)
                    r.charsets.push_back(cs);
        }
        if (!r.path.isEmpty())
            out.push_back(std::move(r));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return out;
}

// Picks the record with the highest score; the first one wins a tie. Null comes back for an empty
// list only, as even a score of 0 beats the starting -1. The result points into list and is good
// only as long as the list is unchanged.
const SystemFontRecord* matchSystemFont(
    const std::vector<SystemFontRecord>& list, int style, int charset)
{
    const bool bold = style & kFontStyleBold;
    const bool italic = style & kFontStyleItalic;
    const SystemFontRecord* best = nullptr;
    int bestScore = -1;
    for (const SystemFontRecord& r : list) {
        // Weight and slant give 2 each and the charset 4: a face with the charset in the wrong
        // weight and slant scores 4, as much as one in the right style without the charset. A
        // negative charset leaves the style alone to decide.
        int score = (r.bold == bold ? 2 : 0) + (r.italic == italic ? 2 : 0);
        if (charset >= 0 &&
            std::find(r.charsets.begin(), r.charsets.end(), charset) != r.charsets.end())
            score += 4;
        if (score > bestScore) {
            bestScore = score;
            best = &r;
        }
    }
    return best;
}

// ---- the font manager

int FontManager::registerClient(FontClient client)
{
    // Handles count upwards and aren't given out again, so an old handle can't reach a newer
    // client.
    const int handle = next_++;
    clients_[handle] = std::move(client);
    return handle;
}

void FontManager::unregisterClient(int handle)
{
    // The font lists need no clearing: they hold fonts weakly, and a lookup with the old handle
    // finds no client.
    clients_.erase(handle);
}

bool FontManager::ofClient(const Held& held, int handle) const
{
    const auto client = clients_.find(handle);
    const std::shared_ptr<detail::DocCore> core =
        client == clients_.end() ? nullptr : detail::coreOf(client->second.document);
    // True when both pointers have the same owner, that is, when neither sorts before the other.
    // Comparing owners instead of addresses keeps an entry of a closed document from matching a
    // new one at the same address.
    return !held.document.owner_before(core) && !core.owner_before(held.document);
}

// Gives one EditFont per program and document, so that the font is written into a document once
// however often it is asked for.
std::shared_ptr<EditFont> FontManager::share(int handle, const std::shared_ptr<FontProgram>& p)
{
    if (!p)
        return nullptr;
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        auto f = it->font.lock();
        if (!f) {
            // The search also clears out entries whose font is no longer in use.
            it = fonts_.erase(it);
            continue;
        }
        if (f->program() == p.get() && ofClient(*it, handle))
            return f;
        ++it;
    }
    auto f = EditFont::fromProgram(p);
    const auto client = clients_.find(handle);
    fonts_.push_back(
        {f, client == clients_.end() ? nullptr : detail::coreOf(client->second.document)});
    return f;
}

std::shared_ptr<EditFont> FontManager::fontForPdfFont(
    int handle, const std::shared_ptr<PdfFont>& font, int embedding)
{
    (void)embedding;
    if (!clients_.count(handle))
        return nullptr;
    // Nothing is shared here: each call puts a new EditFont round the same PdfFont.
    return EditFont::fromPdfFont(font);
}

std::shared_ptr<EditFont> FontManager::fontForProgram(
    int handle, const std::shared_ptr<FontProgram>& p)
{
    if (!clients_.count(handle))
        return nullptr;
    return share(handle, p);
}

namespace {
FaceFile namedFace(std::string name, bool bold, bool italic, const char* lang);
}  // namespace

// Tries the client's own lookup, then MuPDF's standard fonts, then fontconfig, and stops at the
// first that yields a program. The result is remembered under the handle and the full request,
// with the face name in lower case.
std::shared_ptr<EditFont> FontManager::fontByName(
    int handle, const std::string& face, int style, int charset, int vertical)
{
    const auto client = clients_.find(handle);
    if (client == clients_.end())
        return nullptr;
    const std::string key = std::to_string(handle) + '|' +
        QByteArray::fromStdString(face).toLower().toStdString() + '|' + std::to_string(style) +
        '|' + std::to_string(charset) + '|' + std::to_string(vertical);
    // The entry may be new and empty, or its font may have been released; either way the search
    // runs again and fills it below.
    if (auto cached = byName_[key].lock())
        return cached;
    const bool bold = style & kFontStyleBold;
    const bool italic = style & kFontStyleItalic;
    std::shared_ptr<FontProgram> p;
    if (client->second.findSystemFont) {
        SystemFontResult result;
        result.charset = charset;
        result.family = face;
        // The callback has to return true and also mark the result as resolved; otherwise the
        // search goes on as if there were no callback.
        if (client->second.findSystemFont(SystemFontRequest {face, style, charset}, result) &&
            result.resolved) {
            p = FontProgram::fromFile(result.font.path, result.font.index);
            if (p && !result.font.family.empty())
                p->setFamily(result.font.family);
            if (p && !equalsNoCase(face, p->family()))
                p->setSubstitute(FontSubstitute {p->family(), charset, 0});
        }
    }
    // A standard name is served by MuPDF's own face even when an installed one exists, and pdfFont
    // can then write it by name alone.
    if (!p)
        p = FontProgram::base14(base14Name(face, style));
    if (!p)
        p = FontProgram::fromFontconfig(face, bold, italic, charset);
    if (!p)
        return nullptr;
    // A vertical request counts for the CJK charsets only.
    p->setVertical(vertical && isCjkCharset(charset));
    auto font = share(handle, p);
    byName_[key] = font;
    return font;
}

// Finds a font that has the character. The order is: a font found before, the preferred face
// itself, a face standing in for it, the user's sans-serif and last MuPDF's built-in Noto fonts.
// Each candidate has to show the character and must not be one the client skips.
std::shared_ptr<EditFont> FontManager::fontByChar(
    int handle, char32_t codePoint, int style, int vertical)
{
    const auto client = clients_.find(handle);
    if (client == clients_.end())
        return nullptr;
    auto skipped = [&](const std::string& face) {
        return client->second.isSkippedFace && client->second.isSkippedFace(face);
    };
    const bool bold = style & kFontStyleBold;
    const bool italic = style & kFontStyleItalic;
    // The family that last stood in for the preferred one. A font of that family found earlier is
    // accepted below as if it were the preferred face.
    const auto named = namedInPlace_.find(preferred_);
    const std::string inPlace = named == namedInPlace_.end() ? std::string() : named->second;
    // A font found before that fits the request and shows the character serves again.
    for (auto it = byChar_.begin(); it != byChar_.end();) {
        auto f = it->font.lock();
        if (!f) {
            it = byChar_.erase(it);
            continue;
        }
        const bool ours = ofClient(*it, handle);
        // Moved on before the tests, so that each continue leaves the iterator at the next entry.
        ++it;
        if (!ours)
            continue;
        const FontProgram& q = *f->program();
        // Style and direction have to match the request. With a preferred face set, an unrelated
        // fallback isn't reused, because the preferred face may well have this character; that
        // condition falls away when the client skips the preferred face.
        if (q.isBold() == bold && q.isItalic() == italic && !skipped(q.family()) &&
            q.isVertical() == bool(vertical && codePoint > 0x2E80) &&
            (preferred_.empty() || equalsNoCase(q.family(), preferred_) || skipped(preferred_) ||
                equalsNoCase(q.family(), inPlace)) &&
            q.glyphOfUnicode(codePoint) > 0)
            return f;
    }
    std::shared_ptr<FontProgram> p;
    if (!preferred_.empty() && !skipped(preferred_)) {
        // Charset 1 implies no language, so name, style and character alone steer the match.
        p = FontProgram::fromFontconfig(preferred_, bold, italic, 1, codePoint);
        if (p && p->substitute())
            p.reset();  // only the preferred face itself
        if (!p) {
            // Else the face of the run's family and class that fontconfig has (Nimbus Mono PS
            // for Courier, LM Roman 10 for CMR10, a serif for a serif run), not its default for
            // a name it does not know; a TrueType or OpenType face only, whose cut at each save
            // keeps its glyph numbers.
            bool b = bold;
            // b and i are copies because standInFamily may change them: for "CMBX12" it sets bold.
            // The fallbacks further down need the style as it was asked for.
            bool i = italic;
            const std::string family = standInFamily(preferred_, preferredFlags_, b, i);
            if (!family.empty())
                p = FontProgram::fromFontconfig(family, b, i, 1, codePoint);
            // Tests for the opening bytes of TrueType, OpenType with CFF, and collection files.
            // The first signature contains null bytes, hence the explicit length.
            const auto sfnt = [](const QByteArray& data) {
                return data.startsWith(QByteArrayView("\0\1\0\0", 4)) || data.startsWith("OTTO") ||
                    data.startsWith("true") || data.startsWith("ttcf");
            };
            // The face has to show the character in exactly the style asked for; otherwise the
            // user's sans-serif is tried next.
            if (p &&
                (skipped(p->family()) || p->glyphOfUnicode(codePoint) <= 0 || p->isBold() != b ||
                    p->isItalic() != i || !sfnt(p->fontData())))
                p.reset();
            if (p)
                namedInPlace_[preferred_] = p->family();
        }
    }
    if (!p) {
        // userSansSerif returns the closest face even if it lacks the character, so the glyph is
        // checked before the face is accepted.
        p = FontProgram::userSansSerif(std::u32string(1, codePoint), bold, italic);
        if (p && (skipped(p->family()) || p->glyphOfUnicode(codePoint) <= 0))
            p.reset();
    }
    if (!p)
        p = FontProgram::builtinNoto(codePoint);
    if (!p || p->glyphOfUnicode(codePoint) <= 0)
        return nullptr;
    // Characters up to U+2E80, Latin letters among them, are set horizontally even on a vertical
    // request. The reuse test in the loop above applies the same limit; if the two differed,
    // stored fonts would no longer be found again.
    p->setVertical(vertical && codePoint > 0x2E80);
    auto font = share(handle, p);
    byChar_.push_back({font, detail::coreOf(client->second.document)});
    return font;
}

// ---- Installed faces for fonts a PDF names without their program ----

namespace {

// Family names as fontconfig compares them: case and blanks aside.
bool equalsIgnoringBlanks(const std::string& a, const std::string& b)
{
    // "LM Roman 10" and "lmroman10" compare as equal. Only the space is dropped; a hyphen still
    // counts.
    auto folded = [](const std::string& s) {
        std::string out;
        for (const char c : s)
            if (c != ' ')
                out += char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    return folded(a) == folded(b);
}

// The face fontconfig matches for the pattern (its family, weight, slant and language).
FaceFile matchOf(const std::string& family, bool bold, bool italic, const char* lang)
{
    FaceFile out;
    FcPattern* pattern = stylePattern(family, bold, italic);
    // Limits the request to outline fonts, as bitmap faces can't be scaled to the page.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (lang)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Only the file, index and family are taken from the match, nothing is loaded, and whether the
    // face suits is left to the caller.
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        out.file = fcString(match, FC_FILE);
        out.family = fcString(match, FC_FAMILY);
        out.index = fcInt(match, FC_INDEX, 0);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}

// The installed face whose PostScript name is `name`.
FaceFile faceOfPostScriptName(const std::string& name)
{
    FaceFile out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr);
    // Listing finds exact names only, so the result is a face with this PostScript name or
    // nothing. Of several such faces the first is taken.
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        if (set->nfont > 0) {
            out.file = fcString(set->fonts[0], FC_FILE);
            out.family = fcString(set->fonts[0], FC_FAMILY);
            out.index = fcInt(set->fonts[0], FC_INDEX, 0);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return out;
}

bool hasWord(const std::string& s, const char* word)
{
    // A case-sensitive search for a substring: "Bold" is found in "BoldItalic" but not in
    // "Semibold". classOfName lowers the case of its name first.
    return s.find(word) != std::string::npos;
}

// The installed face for a PDF font name ("Arial", "Arial,Bold", "Arial-BoldItalicMT",
// "TimesNewRomanPSMT", "DejaVuSans-Oblique"): the face of that PostScript name, else
// fontconfig's match for the family and style when the family is installed or fontconfig's
// configuration names one in its place; not when fontconfig would only answer its default for
// a name it does not know.
FaceFile namedFace(std::string name, bool bold, bool italic, const char* lang)
{
    // Removes a subset tag: "ABCDEF+Arial" is looked up as "Arial".
    if (name.size() > 7 && name[6] == '+')
        name.erase(0, 7);
    if (name.empty() || !FcInit())
        return {};
    if (FaceFile exact = faceOfPostScriptName(name); exact.valid())
        return exact;
    std::string family = name;
    std::string style;
    // A comma goes ahead of the last hyphen: "Arial,Bold" and "DejaVuSans-Oblique" both split into
    // family and style. A separator at the very start is ignored, since no family would be left.
    std::size_t cut = name.find(',');
    if (cut == std::string::npos)
        cut = name.rfind('-');
    if (cut != std::string::npos && cut > 0) {
        family = name.substr(0, cut);
        style = name.substr(cut + 1);
    }
    // The longest ending comes first and only one is removed: "TimesNewRomanPSMT" becomes
    // "TimesNewRoman", while trying "MT" first would leave "TimesNewRomanPS". The length test
    // keeps at least three characters of the family.
    for (const char* tail : {"PSMT", "MT", "PS"}) {
        const std::size_t n = std::strlen(tail);
        if (family.size() > n + 2 && family.compare(family.size() - n, n, tail) == 0) {
            family.erase(family.size() - n);
            break;
        }
    }
    if (style.size() > 2 && style.compare(style.size() - 2, 2, "MT") == 0)
        style.erase(style.size() - 2);
    bold = bold || hasWord(style, "Bold") || hasWord(style, "Black") || hasWord(style, "Heavy");
    italic = italic || hasWord(style, "Italic") || hasWord(style, "Oblique");
    const FaceFile named = matchOf(family, bold, italic, lang);
    if (!named.valid())
        return {};
    if (equalsIgnoringBlanks(named.family, family))
        return named;
    // Asking again without a family shows what fontconfig answers when it knows nothing. If that
    // is the same file and index, the name was unknown. Style and language have to be the same in
    // both calls, or the two answers couldn't be compared.
    const FaceFile fallback = matchOf({}, bold, italic, lang);
    if (named.file == fallback.file && named.index == fallback.index)
        return {};
    return named;
}

// The class of a face by the words of its name: 0 sans-serif, 1 serif, 2 monospace, -1 unknown.
int classOfName(const std::string& name)
{
    // The order of the tests matters: "DejaVu Sans Mono" is monospace because those words are
    // tried first, and "MS Sans Serif" is sans-serif because "sans" is tried before "serif".
    const std::string n = QByteArray::fromStdString(name).toLower().toStdString();
    for (const char* w : {"mono", "courier", "typewriter", "consol", "code"})
        if (hasWord(n, w))
            return 2;
    if (hasWord(n, "sans") || hasWord(n, "arial") || hasWord(n, "helvetica") ||
        hasWord(n, "verdana") || hasWord(n, "gothic"))
        return 0;
    for (const char* w : {"serif", "times", "roman", "georgia", "garamond", "palatino", "book",
             "minion", "caslon", "baskerville", "cambria", "century", "charter", "bodoni"})
        if (hasWord(n, w))
            return 1;
    return -1;
}

}  // namespace

// Chooses a family to ask for in place of a PDF font name: a Latin Modern family for a TeX name,
// else fontconfig's face for the name if its class fits, else a generic family. bold and italic
// change only when a Latin Modern family is returned. An empty result means that nothing is known
// about the font.
std::string standInFamily(const std::string& nameIn, int flags, bool& bold, bool& italic)
{
    std::string name = nameIn;
    if (name.size() > 7 && name[6] == '+')
        name.erase(0, 7);
    if (name.empty() || !FcInit())
        return {};
    const std::string upper = QByteArray::fromStdString(name).toUpper().toStdString();
    struct Tex {
        const char* prefix;
        const char* family;
        bool bold;
        bool italic;
    };
    // Longer prefixes first: CMSSBX before CMSS, CMSLTT before CMSL.
    static const Tex kTex[] = {{"CMBXTI", "LM Roman 10", true, true},
        {"CMBXSL", "LM Roman 10", true, true}, {"CMBX", "LM Roman 10", true, false},
        {"CMTI", "LM Roman 10", false, true}, {"CMSLTT", "LM Mono 10", false, true},
        {"CMITT", "LM Mono 10", false, true}, {"CMTT", "LM Mono 10", false, false},
        {"CMSSBX", "LM Sans 10", true, false}, {"CMSSI", "LM Sans 10", false, true},
        {"CMSS", "LM Sans 10", false, false}, {"CMSL", "LM Roman 10", false, true},
        {"CMR", "LM Roman 10", false, false}, {"LMROMAN", "LM Roman 10", false, false},
        {"LMMONO", "LM Mono 10", false, false}, {"LMSANS", "LM Sans 10", false, false},
        {"SFBX", "LM Roman 10", true, false}, {"SFTI", "LM Roman 10", false, true},
        {"SFSL", "LM Roman 10", false, true}, {"SFTT", "LM Mono 10", false, false},
        {"SFSS", "LM Sans 10", false, false}, {"SFRM", "LM Roman 10", false, false}};
    int texClass = -1;  // of a TeX name whose Latin Modern face is not installed
    for (const Tex& t : kTex) {
        const std::size_t n = std::strlen(t.prefix);
        if (upper.compare(0, n, t.prefix) != 0)
            continue;
        // This test applies to the CM prefixes only; LM and SF names may go on with anything, as
        // "LMRoman10-Bold" does, whose style is then read from its words.
        if (t.prefix[0] == 'C' && upper.size() > n && !std::isdigit(uchar(upper[n])))
            break;  // CMR10, CMBX12; not CMRoman or a longer word
        const bool b = bold || t.bold || hasWord(name, "Bold");
        const bool i = italic || t.italic || hasWord(name, "Italic") || hasWord(name, "Oblique");
        if (namedFace(t.family, b, i, nullptr).valid()) {
            bold = b;
            italic = i;
            return t.family;
        }
        // Keeps the class of the missing family: without Latin Modern Mono installed, "CMTT10"
        // still ends up as monospace.
        texClass = classOfName(t.family);
        break;
    }
    // The run's flags outrank the name: the lowest bit gives monospace even when the next bit,
    // serif, is set too. With neither set, the class of the TeX family decides, then the words of
    // the name.
    const int runClass = (flags & 1) ? 2
        : (flags & 2)                ? 1
        : texClass >= 0              ? texClass
                                     : classOfName(name);
    const FaceFile named = namedFace(name, bold, italic, nullptr);
    if (named.valid()) {
        const int namedClass = classOfName(named.family);
        // An unknown class on either side isn't held against the face. A known mismatch, such as a
        // sans-serif face for a serif run, drops it in favour of the generic family.
        if (runClass < 0 || namedClass < 0 || namedClass == runClass)
            return named.family;
    }
    switch (runClass) {
    case 0:
        return "sans-serif";
    case 1:
        return "serif";
    case 2:
        return "monospace";
    default:
        return {};
    }
}

namespace {

// The programs of the installed faces handed to MuPDF, kept for the process: a font made from
// one of them is an installed stand-in.
struct StandIns {
    // Guards the containers below, which MuPDF's font requests may reach from several threads.
    std::mutex mutex;
    // Holds the reference to each file's data, so one copy serves all fonts made from the file.
    std::map<std::string, fz_buffer*> programs;  // by file
    // The same buffers by address, for isInstalledStandIn. Since programs doesn't let them go, an
    // address can't come to mean other data.
    std::set<const fz_buffer*> kept;
    // A null value records that no installed face has the character, so the search isn't repeated.
    std::map<std::tuple<char32_t, bool, bool>, fz_font*> byCharacter;
    // One font per file and face index, shared by the characters it answers for.
    std::map<std::pair<std::string, int>, fz_font*> fallbackFonts;
};

StandIns& standIns()
{
    static StandIns* s = new StandIns;  // lives as long as the process
    return *s;
}

// A font of the face, named `name`; null when it cannot be read.
fz_font* fontOfFace(fz_context* ctx, const FaceFile& face, const char* name)
{
    StandIns& s = standIns();
    fz_buffer* program = nullptr;
    {
        // The lock also covers reading the file, so two threads that want the same file don't both
        // load it.
        std::lock_guard lock(s.mutex);
        const auto it = s.programs.find(face.file);
        if (it != s.programs.end()) {
            program = it->second;
        } else {
            fz_try(ctx)
            {
                program = fz_read_file(ctx, face.file.c_str());
            }
            fz_catch(ctx)
            {
                program = nullptr;
            }
            // Nothing is stored for a file that can't be read, so a later request tries it again.
            if (!program)
                return nullptr;
            s.programs.emplace(face.file, program);
            s.kept.insert(program);
        }
    }
    fz_font* font = nullptr;
    fz_try(ctx)
    {
        // The font takes its own reference to the buffer; the one in programs stays with the map.
        font = fz_new_font_from_buffer(ctx, name, program, face.index, 0);
    }
    fz_catch(ctx)
    {
        font = nullptr;
    }
    return font;
}

bool isSymbolSet(const std::string& name)
{
    // Matches parts of a name, so "ABCDEF+SymbolMT" counts as well.
    return hasWord(name, "Symbol") || hasWord(name, "Dingbats");
}

// MuPDF's request for a font a PDF names without its program. The symbol sets keep MuPDF's own
// (their codes name its glyphs); where the metrics must be the standard font's, only a face
// fontconfig names for it serves.
fz_font* loadInstalledFont(
    fz_context* ctx, const char* name, int bold, int italic, int needsExactMetrics)
{
    FaceFile face;
    // MuPDF is C code and calls this function, so a C++ exception must not leave it. An error
    // becomes null, on which MuPDF goes on with its own fonts.
    try {
        const std::string asked = name ? name : "";
        if (isSymbolSet(asked))
            return nullptr;
        face = namedFace(asked, bold, italic, nullptr);
        // With no text to cover, this takes the first face in the user's order of preference.
        if (!face.valid() && !needsExactMetrics)
            face = sansSerifFace({}, bold, italic);
    } catch (...) {
        return nullptr;
    }
    return face.valid() ? fontOfFace(ctx, face, name) : nullptr;
}

// And for a CJK font of a character collection: the named face for the collection's language,
// else the user's sans-serif that has the collection's characters.
fz_font* loadInstalledCjkFont(fz_context* ctx, const char* name, int ordering, int)
{
    // The rows are indexed by MuPDF's collection number, which runs CNS, GB, Japan, Korea from 0
    // to 3, so their order is fixed.
    static const struct {
        const char* lang;
        char32_t sample;
    } collections[] = {
        {"zh-tw", U'\u7e41'}, {"zh-cn", U'\u4e2d'}, {"ja", U'\u3042'}, {"ko", U'\ud55c'}};
    if (ordering < 0 || ordering > 3)
        return nullptr;
    FaceFile face;
    try {
        face = namedFace(name ? name : "", false, false, collections[ordering].lang);
        // One common character stands for the whole collection when the installed faces are
        // searched.
        if (!face.valid())
            face = sansSerifFace(std::u32string(1, collections[ordering].sample), false, false);
    } catch (...) {
        return nullptr;
    }
    return face.valid() ? fontOfFace(ctx, face, name) : nullptr;
}

}  // namespace

// Installs the two functions above in MuPDF's font context, or takes them out again with nulls.
// The switch acts on fonts that MuPDF loads from then on.
void drawMissingProgramsWithInstalledFaces(bool on)
{
    fz_install_load_system_font_funcs(Context::ctx(), on ? loadInstalledFont : nullptr,
        on ? loadInstalledCjkFont : nullptr, nullptr);
}

namespace detail {

bool isInstalledStandIn(const fz_font* font)
{
    if (!font || !font->buffer)
        return false;
    StandIns& s = standIns();
    std::lock_guard lock(s.mutex);
    return s.kept.count(font->buffer) > 0;
}

// The font returned is borrowed: the cache keeps the reference, so the caller must not drop it.
// Null means that no installed face shows the character in this style.
fz_font* standInForCharacter(fz_context* ctx, char32_t c, bool bold, bool italic)
{
    StandIns& s = standIns();
    const auto key = std::make_tuple(c, bold, italic);
    {
        // The lock is taken in short stretches and never held round the call of fontOfFace, which
        // locks the same mutex; a std::mutex can't be locked twice by one thread.
        std::lock_guard lock(s.mutex);
        const auto it = s.byCharacter.find(key);
        if (it != s.byCharacter.end())
            return it->second;
    }
    FaceFile face;
    try {
        face = sansSerifFace(std::u32string(1, c), bold, italic);
    } catch (...) {
        return nullptr;
    }
    fz_font* font = nullptr;
    if (face.valid()) {
        {
            std::lock_guard lock(s.mutex);
            const auto it = s.fallbackFonts.find({face.file, face.index});
            if (it != s.fallbackFonts.end())
                font = it->second;
        }
        // Here the face's own family serves as the font's name, as no PDF name is asked for.
        if (!font)
            font = fontOfFace(ctx, face, face.family.c_str());
        if (font && fz_encode_character(ctx, font, int(c)) <= 0)
            font = nullptr;  // not even the user's fonts have it
    }
    std::lock_guard lock(s.mutex);
    // emplace keeps an entry that another thread stored in the meantime, and that font is then
    // used in place of the new one.
    if (font)
        font = s.fallbackFonts.emplace(std::make_pair(face.file, face.index), font).first->second;
    // Stored even when font is null, so that the next request for the character skips the search.
    s.byCharacter.emplace(key, font);
    return font;
}

}  // namespace detail

}  // namespace qx::pdfcore
