// The driver's fonts: one font resource per distinct GDI font of a job (`CFXC_Font`), either
// referenced by name through single-byte and CJK sub-fonts (`CFXC_UnicodeFont`,
// `CFXC_SymbolFont`) or embedded as CID fonts (`CFXC_CIDEmbedFont`); and the text state that
// writes the PDF text operators of a page.
#pragma once

#include "platform/ddi/ddi_font.h"
#include "printer_drv/fxc_pdf_object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace qx::fxc {

class CFXC_Converter;
class CFXC_TTSubsetter;
class CFXC_T1Subsetter;

inline constexpr int kCustomCharset = 255;

// One range of the copied glyph set: characters from `low` on; no handles means each character
// is its own handle.
struct FXC_GlyphRun {
    char16_t low = 0;
    unsigned count = 0;
    std::vector<ddi::HGLYPH> handles;
};

class CFXC_Font {
public:
    explicit CFXC_Font(CFXC_Converter* job);
    virtual ~CFXC_Font();
    CFXC_Font(const CFXC_Font&) = delete;
    CFXC_Font& operator=(const CFXC_Font&) = delete;

    virtual void InitCharsets(const ddi::IFIMETRICS* ifi) = 0;
    // Code bytes (high byte first) in `code`; a length of 0 means the character is not shown.
    virtual void EncodeChar(char16_t u, ddi::HGLYPH glyph, std::uint8_t code[2], int& length,
        std::uint32_t& fontNumber, int& width, bool vertical) = 0;
    virtual void WriteFont() = 0;
    virtual void WriteFontDescriptor(std::uint32_t number, int missingWidth);
    // The characters a glyph stands for when it stands for several (a ligature); true when the
    // font keeps them for its glyph (shown then without a character of its own).
    virtual bool NoteGlyphText(ddi::HGLYPH, const std::u16string&) { return false; }

    // Glyph set, metrics, font program and face, charsets.
    void LoadFontData(ddi::FONTOBJ* fo);
    void ReadFontMetrics(const ddi::IFIMETRICS* ifi);
    // Copies the bytes and opens the face (in a collection, the one whose full name is the font
    // name); false when there is none.
    bool OpenFontFace(const void* data, std::size_t size);

    // The glyph's unscaled advance in 1000 units; 0 without a face or when it does not load.
    int GlyphWidth(ddi::HGLYPH glyph) const;
    // The glyph set's handle of a character; HGLYPH_INVALID outside every range.
    ddi::HGLYPH GlyphOfChar(char16_t u) const;
    // The first character of the glyph set with that handle; 0 when none.
    char16_t GlyphCodeForHandle(ddi::HGLYPH glyph) const;

    const std::string& FontName() const { return m_fontName; }
    const std::u16string& UniqueName() const { return m_uniqueName; }
    CFXC_Converter* Job() const { return m_job; }
    FT_FaceRec_* Face() const { return m_face; }
    const std::vector<std::uint8_t>& FontFile() const { return m_file; }
    int FaceIndex() const { return m_faceIndex; }
    int Flags() const { return m_flags; }
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int UnitsPerEm() const { return m_unitsPerEm; }
    std::uint16_t EmbeddingRights() const { return m_fsType; }

protected:
    int scaled(int length) const;
    // The descriptor's entries every font writes: type, name, box, flags and metrics.
    void FillFontDescriptor(
        CFXC_Dictionary& dict, const std::string& fontName, int missingWidth) const;

    CFXC_Converter* m_job;
    std::string m_fontName;
    std::string m_faceName;  // the engine's face name, before the face list maps it
    std::u16string m_uniqueName;
    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
    std::vector<std::uint8_t> m_file;
    int m_faceIndex = 0;
    std::vector<FXC_GlyphRun> m_glyphSet;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_italicAngle = 0;
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    int m_stemV = 0;
    int m_flags = 0;
    std::uint16_t m_fsType = 0;
    int m_unitsPerEm = 1000;
};

// The ANSI font name of the metrics' face name: a leading "@" removed, mapped through the
// settings core's font face pairs, followed by "," and the style of a face that is not regular.
std::string FontNameOfMetrics(const ddi::IFIMETRICS* ifi);
// The font resource of the job for the font object; made and loaded on first use.
CFXC_Font* FontForFontObj(CFXC_Converter* job, ddi::FONTOBJ* fo);
// Warning 3207 with the font's name through the driver's message box; nothing without the
// settings core.
void ShowFontEmbedWarning(const std::string& fontName);
// The FFaces value (a 32-bit size, then NUL-terminated UTF-16 names) lists the family name.
bool IsListedFace(const std::string& ffaces, const std::u16string& family);

// ---- Simple fonts ----
class CFXC_UnicodeFont;

class CFXC_SubFont {
public:
    CFXC_SubFont(CFXC_UnicodeFont* owner, int charset, std::uint32_t number);
    virtual ~CFXC_SubFont() = default;
    virtual void WriteSubFont(std::uint32_t descriptor) = 0;
    virtual int GetWidth(char16_t u, std::uint32_t code) = 0;
    virtual int GetFirstWidth() = 0;
    virtual int AddChar(char16_t) { return 0; }
    virtual std::uint32_t GetFontNumber(bool vertical) = 0;
    virtual std::string GetEncoding() { return {}; }
    int Charset() const { return m_charset; }
    std::uint32_t Number() const { return m_number; }

protected:
    CFXC_UnicodeFont* m_owner;
    int m_charset;
    std::uint32_t m_number;
};

class CFXC_SingleByteSubFont : public CFXC_SubFont {
public:
    using CFXC_SubFont::CFXC_SubFont;
    void WriteSubFont(std::uint32_t descriptor) override;
    int GetWidth(char16_t u, std::uint32_t code) override;
    int GetFirstWidth() override;
    std::uint32_t GetFontNumber(bool) override { return m_number; }

protected:
    std::uint16_t m_widths[256] = {};
};

class CFXC_PredefinedSubFont : public CFXC_SingleByteSubFont {
public:
    CFXC_PredefinedSubFont(CFXC_UnicodeFont* owner, int charset, std::uint32_t number);
    std::string GetEncoding() override;
};

class CFXC_CustomSubFont : public CFXC_SingleByteSubFont {
public:
    CFXC_CustomSubFont(CFXC_UnicodeFont* owner, std::uint32_t number);
    int AddChar(char16_t u) override;
    std::string GetEncoding() override;
    int Count() const { return m_count; }

private:
    char16_t m_chars[256] = {};
    int m_count = 1;
};

class CFXC_CIDSubFont : public CFXC_SubFont {
public:
    CFXC_CIDSubFont(CFXC_UnicodeFont* owner, int charset);
    void WriteSubFont(std::uint32_t descriptor) override;
    int GetWidth(char16_t, std::uint32_t) override { return 1000; }
    int GetFirstWidth() override { return 1000; }
    std::uint32_t GetFontNumber(bool vertical) override;

private:
    std::uint32_t m_vertical;
    bool m_usedH = false;
    bool m_usedV = false;
};

// The charset search shared by the Unicode and the embedded fonts: current, own, the metrics'
// list, then (without a glyph-name route) the fallback list. Returns the charset or -1.
struct FXC_CharsetChoice {
    int own = 0;
    int current = 0;
    std::uint8_t list[16] = {1};
    void Init(const ddi::IFIMETRICS* ifi);
    int FirstOf(char16_t u) const;
    static int Fallback(char16_t u);
};

class CFXC_UnicodeFont : public CFXC_Font {
public:
    using CFXC_Font::CFXC_Font;
    void InitCharsets(const ddi::IFIMETRICS* ifi) override;
    void EncodeChar(char16_t u, ddi::HGLYPH glyph, std::uint8_t code[2], int& length,
        std::uint32_t& fontNumber, int& width, bool vertical) override;
    void WriteFont() override;
    CFXC_SubFont* GetSubFont(int charset);
    int CurrentCharset() const { return m_charsets.current; }
    const std::vector<std::unique_ptr<CFXC_SubFont>>& SubFonts() const { return m_subFonts; }

private:
    FXC_CharsetChoice m_charsets;
    std::vector<std::unique_ptr<CFXC_SubFont>> m_subFonts;
};

class CFXC_SymbolFont : public CFXC_Font {
public:
    explicit CFXC_SymbolFont(CFXC_Converter* job);
    void InitCharsets(const ddi::IFIMETRICS* ifi) override;
    void EncodeChar(char16_t u, ddi::HGLYPH glyph, std::uint8_t code[2], int& length,
        std::uint32_t& fontNumber, int& width, bool vertical) override;
    void WriteFont() override;

private:
    std::uint32_t m_number;
    std::uint16_t m_widths[256] = {};
};

// "/FirstChar", "/LastChar" and "/Widths" of a 256-entry table.
void SetSimpleWidths(CFXC_Dictionary& dict, const std::uint16_t widths[256]);

// The letters a Latin ligature character (U+FB00 to U+FB06) stands for; empty for any other.
std::u16string LigatureText(char16_t u);
// The letters a ligature's glyph name stands for ("f_f_i", "fi", "ffl.alt"); empty for a name
// that names no ligature of letters.
std::u16string LigatureOfGlyphName(const std::string& name);

// ---- Embedded fonts ----
class CFXC_CIDEmbedFont;

struct FXC_CIDEntry {
    int glyph = 0;
    int cid = 0;
    char16_t unicode = 0;
    int width = 0;
};

class CFXC_CIDEmbedSubFont {
public:
    CFXC_CIDEmbedSubFont(CFXC_CIDEmbedFont* owner, const char* subtype);
    virtual ~CFXC_CIDEmbedSubFont() = default;
    // The code, or -1 when nothing can be shown.
    virtual int EncodeGlyph(char16_t u, int glyph, int& length, int& width);
    virtual std::uint32_t GetFontNumber(bool vertical);
    virtual void WriteSubFont();
    virtual std::uint32_t GetFontFileNumber() { return m_fileNumber; }
    // 2 "/FontFile2", 1 "/FontFile", 3 "/FontFile3" (bare CFF), 0 none.
    virtual int GetFontFileKind() = 0;
    virtual int MapGlyph(int glyph) = 0;
    // False when no font program could be written.
    virtual bool WriteFontFile() = 0;
    virtual void WriteToUnicode(std::uint32_t number);

    // The "/W" literal of the entries.
    std::string WidthsLiteral() const;
    // The ToUnicode CMap text before compression.
    std::string ToUnicodeText() const;
    const std::vector<FXC_CIDEntry>& Entries() const { return m_entries; }
    bool Cjk() const { return m_cjk; }

protected:
    // The font-file stream to write and the kind the descriptor names.
    void keepFile(std::unique_ptr<CFXC_Stream> stream, int kind);

    CFXC_CIDEmbedFont* m_owner;
    CFXC_Converter* m_job;
    std::uint32_t m_horizontal;
    std::uint32_t m_vertical;
    std::uint32_t m_fileNumber;
    bool m_usedH = false;
    bool m_usedV = false;
    std::string m_subtype;
    bool m_cjk = false;
    std::vector<FXC_CIDEntry> m_entries;
    std::map<char16_t, std::size_t> m_map;
    std::map<int, std::size_t> m_bareGlyphs;  // glyph shown without a character: its entry
    // The kind the descriptor names, fixed when the file is built.
    int m_fileKind = 0;
    std::unique_ptr<CFXC_Stream> m_fileStream;
    // CID to glyph, two bytes each, when the whole font stands in for its subset.
    std::vector<std::uint8_t> m_cidToGid;
};

class CFXC_CIDEmbedTTFont : public CFXC_CIDEmbedSubFont {
public:
    CFXC_CIDEmbedTTFont(CFXC_CIDEmbedFont* owner, CFXC_TTSubsetter* subsetter);
    int GetFontFileKind() override { return m_fileKind; }
    int MapGlyph(int glyph) override;
    bool WriteFontFile() override;

private:
    CFXC_TTSubsetter* m_subsetter;
};

// A Type 1 program is name-keyed: its glyphs are shown through simple Type 1 fonts of up to 255
// codes each, encoded by glyph name, which every reader takes (a Type 1 program is no CIDFont).
class CFXC_CIDEmbedT1Font : public CFXC_CIDEmbedSubFont {
public:
    CFXC_CIDEmbedT1Font(CFXC_CIDEmbedFont* owner, CFXC_T1Subsetter* subsetter);
    // One-byte codes in the simple font that GetFontNumber names afterwards.
    int EncodeGlyph(char16_t u, int glyph, int& length, int& width) override;
    std::uint32_t GetFontNumber(bool) override { return m_current; }
    void WriteSubFont() override;
    int GetFontFileKind() override { return m_fileKind; }
    int MapGlyph(int glyph) override;
    bool WriteFontFile() override;

    struct Simple {
        std::uint32_t number = 0;
        std::vector<std::string> names;  // code 1 first
        std::vector<char16_t> chars;
        std::vector<std::u16string> texts;  // a ligature's characters, else empty
        std::vector<int> widths;
    };
    const std::vector<Simple>& SimpleFonts() const { return m_simple; }
    // The ToUnicode CMap text of one simple font.
    static std::string SimpleToUnicodeText(const Simple& font);

private:
    CFXC_T1Subsetter* m_subsetter;
    std::vector<Simple> m_simple;
    std::map<int, std::pair<std::size_t, int>> m_codes;  // glyph: simple font, code
    std::uint32_t m_current = 0;
};

class CFXC_CIDEmbedOTFont : public CFXC_CIDEmbedSubFont {
public:
    CFXC_CIDEmbedOTFont(CFXC_CIDEmbedFont* owner, std::vector<std::uint8_t> cff);
    int EncodeGlyph(char16_t u, int glyph, int& length, int& width) override;
    void WriteSubFont() override;
    int GetFontFileKind() override { return m_fileKind; }
    int MapGlyph(int glyph) override { return glyph; }
    bool WriteFontFile() override;

private:
    std::vector<std::uint8_t> m_cff;
    std::map<int, char16_t> m_shown;  // the character each shown glyph (a CID) stood for
    std::map<int, std::pair<int, int>> m_glyphs;  // each shown glyph's CID and advance
};

class CFXC_CIDEmbedStandardFont : public CFXC_CIDEmbedSubFont {
public:
    CFXC_CIDEmbedStandardFont(CFXC_CIDEmbedFont* owner, CFXC_TTSubsetter* subsetter);
    int EncodeGlyph(char16_t u, int glyph, int& length, int& width) override;
    std::uint32_t GetFontNumber(bool vertical) override;
    void WriteSubFont() override;
    std::uint32_t GetFontFileNumber() override;
    int GetFontFileKind() override;
    int MapGlyph(int) override { return 0; }
    bool WriteFontFile() override { return true; }
    CFXC_CIDEmbedTTFont* Fallback() const { return m_fallback.get(); }

private:
    struct Coded {
        int code;
        int width;
        std::uint32_t font;
    };
    CFXC_TTSubsetter* m_subsetter;
    std::uint32_t m_type1;
    bool m_type1Used = false;
    std::map<char16_t, Coded> m_coded;
    std::uint32_t m_last = 0;
    std::unique_ptr<CFXC_CIDEmbedTTFont> m_fallback;
};

class CFXC_CIDEmbedFont : public CFXC_Font {
public:
    CFXC_CIDEmbedFont(CFXC_Converter* job, int mode);
    ~CFXC_CIDEmbedFont() override;
    void InitCharsets(const ddi::IFIMETRICS* ifi) override;
    void EncodeChar(char16_t u, ddi::HGLYPH glyph, std::uint8_t code[2], int& length,
        std::uint32_t& fontNumber, int& width, bool vertical) override;
    void WriteFont() override;
    void WriteFontDescriptor(std::uint32_t number, int missingWidth) override;
    // Picks TrueType, Type 1, bare CFF or the standard-font route; false when the font cannot
    // be embedded.
    bool ChooseEmbedding();

    bool NoteGlyphText(ddi::HGLYPH glyph, const std::u16string& text) override;
    // The characters the glyph stands for when they are several; null otherwise.
    const std::u16string* GlyphText(int glyph) const;

    int CurrentCharset() const { return m_charsets.current; }
    CFXC_CIDEmbedSubFont* SubFont() const { return m_subFont.get(); }
    std::string BaseFontName() const;

private:
    int m_mode;
    FXC_CharsetChoice m_charsets;
    std::unique_ptr<CFXC_TTSubsetter> m_tt;
    std::unique_ptr<CFXC_T1Subsetter> m_t1;
    std::unique_ptr<CFXC_CIDEmbedSubFont> m_subFont;
    std::map<int, std::u16string> m_glyphTexts;
};

// ---- Colours ----
// A colour of the page's content: 0x00BBGGRR, or with kCmykColor set the C, M, Y and K bytes of a
// CMYK brush (C the highest).
using FXC_Color = std::uint64_t;
inline constexpr FXC_Color kCmykColor = FXC_Color(1) << 32;
// The brush's colour: its CMYK when it is a CMYK brush, else its RGB.
FXC_Color BrushColor(ddi::BRUSHOBJ* brush);
// Whether the fill and the stroke colour space may be other than the page's RGB one: a CMYK
// colour was set since the page began.
struct FXC_ColorSpaces {
    bool fill = false;
    bool stroke = false;
    bool rgbOnly = false;  // CMYK colours written as RGB (PDF/A-1b with its RGB output intent)
};
// The operators that set the fill (or stroke) colour: "r g b sc" in the page's RGB space (named
// again once a CMYK colour was set), "c m y k k" in DeviceCMYK.
std::string ColorOperators(FXC_Color color, bool stroke, FXC_ColorSpaces& spaces);

// ---- Text state ----
class CFXC_TextState {
public:
    void SetPageScale(double scale, double pageHeight);
    // The page's colour spaces the text's colours share with the rest of the content.
    void SetColorSpaces(FXC_ColorSpaces* spaces) { m_spaces = spaces; }
    // The font number used; 0 when the character cannot be encoded.
    // Invisible glyphs are written with rendering mode 3.
    std::uint32_t ShowGlyph(char16_t u, ddi::HGLYPH glyph, FXC_Color color, double a, double b,
        double c, double d, CFXC_Font* font, double size, double x, double y, double boldWidth,
        bool vertical, bool invisible = false);
    // Writes the pending text object into `content` and resets.
    void EndText(std::string& content);
    void CloseString();
    void SetColor(FXC_Color color) { m_color = color; }
    bool Pending() const { return m_state != 0; }
    // The spans with replacement text (/ActualText) the next glyphs lie in, outermost first;
    // null for none. Each is written as marked content around its glyphs, inside the text
    // object; a span that goes on in a later text object is written there again with an empty
    // text, its text standing once.
    void SetActualText(const std::vector<ddi::EngActualText>* spans);
    // A new page: no span is open or written.
    void ResetActualText();

private:
    void reset();
    // Ends and begins marked content so that the pending text object is in the wanted spans.
    void writeSpans();

    double m_a = 1, m_b = 0, m_c = 0, m_d = 1;
    double m_scale = 72.0 / 300;
    double m_pageHeight = 0;
    double m_x = 0, m_y = 0, m_lineX = 0, m_lineY = 0;
    std::uint32_t m_font = 0;
    FXC_Color m_color = 0;
    FXC_ColorSpaces* m_spaces = nullptr;
    double m_bold = 0;
    bool m_invisible = false;
    std::string m_text;
    std::size_t m_lineMark = 0;
    int m_state = 0;
    std::vector<ddi::EngActualText> m_wantSpans;
    std::vector<std::uint64_t> m_openSpans;  // open in the pending text object, outermost first
    std::set<std::uint64_t> m_writtenSpans;  // whose text stands in the page already
};

// The code bytes as they stand in a PDF string: raw, but "(", ")", "\", CR and LF escaped.
std::string EscapeCodeBytes(const std::uint8_t* code, int length);

}  // namespace qx::fxc
