// Fonts of the PDF core: font programs (installed fonts found through fontconfig, the built-in
// standard and Noto fonts, fonts of PDF files), editing fonts that turn Unicode into character
// codes, glyphs and widths and make their PDF font on demand, and the process-wide font
// manager that hands editing fonts out by name, by character or from a PDF font.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

struct fz_font;
struct fz_context;

namespace qx::pdfcore {

// Substitution flags of a font program that stands in for another font.
inline constexpr int kFontSubstBuiltin = 0x80;      // a built-in standard font
inline constexpr int kFontSubstEmbeddable = 0x100;  // may be embedded all the same

// What a font program stands in for: the family it was asked for under a different name.
struct FontSubstitute {
    std::string family;  // the family of the font that serves
    int charset = 1;     // Windows charset number
    int flags = 0;
};

// Style flags of requests (PDF font-descriptor bits).
inline constexpr int kFontStyleItalic = 0x40;
inline constexpr int kFontStyleBold = 0x40000;

// The fontconfig language of a Windows charset; null for the default and symbol sets.
const char* languageOfCharset(int charset);
// The charsets that have a language.
inline constexpr int kKnownCharsets[] = {
    0, 128, 129, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238};
// True for the charsets of the East Asian scripts (128, 129, 130, 134, 136).
bool isCjkCharset(int charset);

// A font program (one face of a font file).
class FontProgram : public std::enable_shared_from_this<FontProgram> {
public:
    ~FontProgram();
    FontProgram(const FontProgram&) = delete;
    FontProgram& operator=(const FontProgram&) = delete;

    // The installed font fontconfig matches best for the family, style and charset (and that
    // covers codePoint when it is not 0); null when fontconfig has none. The program records a
    // substitute when the family that serves differs from the one asked for.
    static std::shared_ptr<FontProgram> fromFontconfig(
        const std::string& family, bool bold, bool italic, int charset, char32_t codePoint = 0);
    // The user's sans-serif: the face fontconfig answers for "sans-serif" (the desktop's
    // choice) that has a glyph for every character of `text`, else the sans-serif face that
    // covers most of them. Null when fontconfig has none.
    static std::shared_ptr<FontProgram> userSansSerif(
        const std::u32string& text = {}, bool bold = false, bool italic = false);
    // A font file (face index within it).
    static std::shared_ptr<FontProgram> fromFile(const QString& path, int index = 0);
    // One of the 14 standard fonts (MuPDF's built-in URW fonts); null for another name.
    static std::shared_ptr<FontProgram> base14(const std::string& name);
    // MuPDF's built-in Noto font for the script of the character; null when there is none.
    static std::shared_ptr<FontProgram> builtinNoto(char32_t codePoint);

    const std::string& family() const { return family_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }
    bool isEmbedded() const { return embedded_; }  // the program comes from a PDF file
    bool isBase14() const { return base14_; }
    bool isVertical() const { return vertical_; }
    const std::optional<FontSubstitute>& substitute() const { return substitute_; }
    // Thousandths of the em; the descent is negative below the baseline.
    int ascent() const;
    int descent() const;
    Rect bbox() const;  // in thousandths of the em
    // The OpenType fsType forbids embedding (restricted licence or bitmap embedding only).
    bool embeddingForbidden() const { return forbidden_; }
    bool hasSymbolCmap() const { return symbolCmap_; }

    // Glyph of a Unicode character; 0 when the font has none.
    int glyphOfUnicode(char32_t codePoint) const;
    // Advance width of a glyph in thousandths of the em.
    int advance(int glyph, bool vertical = false) const;
    // The Unicode character the font's cmap maps onto a glyph; 0 when none.
    char32_t unicodeOfGlyph(int glyph) const;
    // The raw font file and its face index (for the shaper).
    QByteArray fontData() const;
    int faceIndex() const { return faceIndex_; }

    // For src/pdfcore only.
    fz_font* raw() const { return font_; }
    // Unique for the process's lifetime: no other program ever has it.
    std::uint64_t serial() const { return serial_; }
    static std::shared_ptr<FontProgram> adopt(fz_font* font);  // takes the caller's reference
    void setSubstitute(const FontSubstitute& s) { substitute_ = s; }
    void setFamily(const std::string& f) { family_ = f; }
    void setEmbedded(bool e) { embedded_ = e; }
    void setVertical(bool v) { vertical_ = v; }

private:
    FontProgram() = default;
    static std::uint64_t nextSerial();

    fz_font* font_ = nullptr;
    std::uint64_t serial_ = nextSerial();
    std::string family_;
    bool bold_ = false;
    bool italic_ = false;
    bool embedded_ = false;
    bool base14_ = false;
    bool vertical_ = false;
    bool forbidden_ = false;
    bool symbolCmap_ = false;
    int faceIndex_ = 0;
    std::optional<FontSubstitute> substitute_;
    mutable std::unordered_map<int, char32_t> glyphToUnicode_;
    mutable bool reverseBuilt_ = false;
};

// For the virtual printer, whose output embeds what it draws: while on, MuPDF draws a font a
// PDF names without its program (in this process) with an installed face: fontconfig's match
// for the named family, weight and slant when the family is installed or fontconfig names one
// in its place (Liberation Sans for Arial), else the user's sans-serif (for a CJK collection,
// one with its characters). MuPDF's built-in fonts serve the symbol sets, a standard font whose
// metrics the PDF leaves to it, and when fontconfig has nothing. Off by default.
void drawMissingProgramsWithInstalledFaces(bool on);

struct LoadedFont;
namespace detail {
struct FontSubset;
// Whether MuPDF's font is one of those installed faces.
bool isInstalledStandIn(const fz_font* font);
// MuPDF's font of the user's sans-serif face that has the character (the first in the user's
// order), kept for the process; null when no installed face has it.
fz_font* standInForCharacter(fz_context* ctx, char32_t c, bool bold, bool italic);
}  // namespace detail

// A font of a PDF document: its dictionary and, for a font read from the file, what MuPDF
// loaded of it.
class PdfFont : public std::enable_shared_from_this<PdfFont> {
public:
    ~PdfFont();
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;

    // Loads a font dictionary of the document; null when MuPDF cannot load it.
    static std::shared_ptr<PdfFont> load(const Document& document, const Object& fontDict);

    const Object& dictionary() const { return dict_; }
    const Document& document() const { return doc_; }
    std::string baseFont() const;
    bool isType3() const;
    bool hasEmbeddedProgram() const;
    const std::shared_ptr<FontProgram>& program() const { return program_; }
    int writingMode() const;

    // Character codes of a loaded font. The code of a character is taken to be drawn: a CID
    // font an editing font made keeps its glyph in the embedded program.
    int codeOfUnicode(char32_t codePoint) const;  // -1 when none
    char32_t unicodeOfCode(int code) const;       // 0 when none
    int glyphOfCode(int code) const;              // 0 when none
    int widthOfCode(int code) const;              // thousandths of the em
    int codeOfGlyph(int glyph) const;             // -1 when none

private:
    friend class EditFont;
    PdfFont() = default;
    void buildReverse() const;
    int cidOfCode(int code) const;  // -1 when none

    Document doc_;
    Object dict_;
    std::shared_ptr<FontProgram> program_;
    std::unique_ptr<LoadedFont> loaded_;
    // A CID font an editing font made: the glyphs its codes reach are noted as drawn.
    std::shared_ptr<detail::FontSubset> subset_;
    mutable std::unordered_map<char32_t, int> unicodeToCode_;
    mutable std::unordered_map<int, int> glyphToCode_;
    mutable bool reverseBuilt_ = false;
};

// Flags word of an editing font.
inline constexpr int kEditFontNoEmbedding = 2;

// An editing font: a font program, or a PDF font of a document, as text editing uses it.
// Character codes of a font program are its Unicode characters; those of a PDF font are its
// own codes.
class EditFont {
public:
    static std::shared_ptr<EditFont> fromProgram(std::shared_ptr<FontProgram> program);
    static std::shared_ptr<EditFont> fromPdfFont(std::shared_ptr<PdfFont> font);

    FontProgram* program() const { return program_.get(); }
    const std::shared_ptr<FontProgram>& sharedProgram() const { return program_; }
    int charCode(char32_t codePoint) const;  // -1 when none
    int glyph(int charCode) const;           // -1 when none
    int width(int charCode, int level = 0) const;
    QString unicodeText(int charCode) const;
    // The code of a glyph in the font's own encoding, remembered; -1 when the font has none.
    int cachedCodeOfGlyph(int glyph) const;
    int flags() const;  // kEditFontNoEmbedding
    bool mustEmbed() const;
    bool isVertical() const;
    // The PDF font, made in the document on first request (or the loaded one): WinAnsi simple
    // fonts for the Latin charsets, CID fonts otherwise, non-embedded CJK fonts when embedding
    // is forbidden. Null when it cannot be made.
    PdfFont* pdfFont(const Document& document, int charset);
    PdfFont* existingPdfFont() const { return pdf_.get(); }
    // Made from a PDF font of a file: its character codes are that font's own.
    bool isFromDocument() const { return loaded_; }

private:
    EditFont() = default;

    std::shared_ptr<FontProgram> program_;
    std::shared_ptr<PdfFont> pdf_;
    bool loaded_ = false;  // made from a PDF font of a file
    mutable std::unordered_map<int, int> glyphCodes_;
};

// A request for a face, as the font manager hands it to its clients' system-font hook.
struct SystemFontRequest {
    std::string face;
    int style = 0;
    int charset = 1;
};

// One installed font of a face.
struct SystemFontRecord {
    std::string family;
    QString path;
    int index = 0;
    bool bold = false;
    bool italic = false;
    std::vector<int> charsets;  // Windows charsets whose language the font covers
};

// The result a system-font hook fills in.
struct SystemFontResult {
    bool resolved = false;
    int charset = 1;
    std::string family;  // the family the manager would take
    SystemFontRecord font;
};

// True when the face of the font file has a symbol cmap; the file is opened, not read whole.
bool fontFileHasSymbolCmap(const QString& path, int index = 0);

// Installed fonts of a family (every installed font when family is empty).
std::vector<SystemFontRecord> listSystemFonts(const std::string& family);
// The record that fits the style (and charset, -1 for any) best; null when the list is empty.
const SystemFontRecord* matchSystemFont(
    const std::vector<SystemFontRecord>& list, int style, int charset);

// The installed family that stands in for the letters a font named `name` lacks, of its
// family and class: the Latin Modern face of a TeX font (CMR10, CMBX12, CMTT10, LMRoman10-Bold,
// SFRM1000), else fontconfig's answer for the name when it is of the run's class (descriptor
// /Flags Serif 2 and FixedPitch 1, or words of the name such as "Times", "Serif", "Mono"),
// else the generic family of that class ("serif", "monospace"); empty for none. `bold` and
// `italic` may gain the style the name says.
std::string standInFamily(const std::string& name, int descriptorFlags, bool& bold, bool& italic);

// A client of the font manager.
struct FontClient {
    Document document;
    // May resolve a face to an installed font; false for no answer.
    std::function<bool(const SystemFontRequest&, SystemFontResult&)> findSystemFont;
    // True for a face the manager must pass over while it looks for a font by character.
    std::function<bool(const std::string& face)> isSkippedFace;
};

// The process-wide font manager: editing fonts by name, by character, from a font program or
// from a PDF font, shared while anyone holds them among the clients of one document (an
// editing font makes its PDF font in one document).
class FontManager {
public:
    FontManager() = default;
    int registerClient(FontClient client);  // a handle above 0
    void unregisterClient(int handle);
    // The face of the run typed into, with its font descriptor's /Flags (Serif, FixedPitch).
    void setPreferredFace(const std::string& face, int descriptorFlags = 0)
    {
        preferred_ = face;
        preferredFlags_ = descriptorFlags;
    }

    std::shared_ptr<EditFont> fontForPdfFont(
        int handle, const std::shared_ptr<PdfFont>& font, int embedding);
    std::shared_ptr<EditFont> fontForProgram(int handle, const std::shared_ptr<FontProgram>& p);
    std::shared_ptr<EditFont> fontByName(
        int handle, const std::string& face, int style, int charset, int vertical);
    std::shared_ptr<EditFont> fontByChar(int handle, char32_t codePoint, int style, int vertical);

private:
    // A font held for the clients of one document.
    struct Held {
        std::weak_ptr<EditFont> font;
        std::weak_ptr<detail::DocCore> document;
    };
    std::shared_ptr<EditFont> share(int handle, const std::shared_ptr<FontProgram>& p);
    bool ofClient(const Held& held, int handle) const;

    std::unordered_map<int, FontClient> clients_;
    int next_ = 1;
    std::string preferred_;
    int preferredFlags_ = 0;
    // The installed family that serves a preferred face fontconfig names another in place of.
    std::unordered_map<std::string, std::string> namedInPlace_;
    std::vector<Held> fonts_;
    // Answers by name, and the fonts last found by character, while anyone holds them.
    std::unordered_map<std::string, std::weak_ptr<EditFont>> byName_;
    std::vector<Held> byChar_;
};

}  // namespace qx::pdfcore
