// The font map of a PDF document: the numbered table of fonts that the edits, widgets and
// appearance builders of the document share. Fonts come from the PDF core's font manager, by
// face name, by character, from a font program or from a font dictionary of the document.
#pragma once

#include "editing/format_tools.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/object.h"
#include "pdfcore/shaper.h"
#include "richtext/edit_fontmap.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class IPDE_App;
class IPDE_PlatformHandler;

class IPWL_FontMap : public IFX_Edit_FontMap {
public:
    virtual int AddFontProgram(
        CFX_Font* program, const std::string& name, int charset, int embedding) = 0;
    virtual int AddPDFFont(
        CPDF_Font* font, const std::string& name, int charset, int embedding) = 0;
    virtual qx::pdfcore::Document* GetDocument() = 0;
    // The font index of an annotation's text (DA, DS, DR and the appearance resources).
    virtual int GetAnnotFontIndex(void* reserved, const qx::pdfcore::Object& annot,
        const QByteArray& appearanceKey, int* matched) = 0;
    virtual void GetDefaultGUIFontName(std::string& out) = 0;
    virtual int GetStandardFontName(const std::string& name, std::string& out) = 0;
    ~IPWL_FontMap() override = default;
    virtual IPDE_PlatformHandler* GetPlatformHandler() = 0;
    virtual void Initialize(int reserved) = 0;
};

class CPWL_FontMap final : public IPWL_FontMap {
public:
    CPWL_FontMap(IPDE_App* app, qx::pdfcore::Document* document);
    ~CPWL_FontMap() override;

    // IFX_Edit_FontMap
    void GetFontResourceName(std::string& name, int fontIndex) override;
    void GetFontFaceName(std::string& faceName, int fontIndex) override;
    int GetFontCharset(int fontIndex) override;
    CFX_Font* GetFontProgram(int fontIndex) override;
    CPDF_Font* GetPDFFontObject(int fontIndex, const QString& chars, int reserved) override;
    int GetCharWidth(int fontIndex, int charCode, int level) override;
    int CharCodeFromUnicode(int fontIndex, int codePoint) override;
    int ShapeText(const QString& chars, std::vector<std::uint32_t>& glyphs,
        std::vector<int>& glyphCounts) override;
    int GlyphFromCharCode(int fontIndex, int charCode) override;
    int CharsetFromUnicode(int codePoint, int reserved) override;
    int GetWordFontIndex(int codePoint, const std::string& faceName, int style, int charset,
        int embedding, int vertical) override;
    int GetFontIndex(const std::string& faceName, int charset, int style, int add, int embedding,
        int vertical) override;
    int FontNeedsEmbedding(int fontIndex) override;
    int GetFontWritingMode(int fontIndex) override;
    int SelectShapingFont(int fontIndex) override;
    int GetCachedGlyph(int fontIndex, int glyph) override;
    char16_t UnicodeFromCharCode(int fontIndex, int charCode) override;
    int CanShowChar(int fontIndex, int codePoint) override;
    int IsFontEmbedded(int fontIndex) override;

    // IPWL_FontMap
    int AddFontProgram(
        CFX_Font* program, const std::string& name, int charset, int embedding) override;
    int AddPDFFont(CPDF_Font* font, const std::string& name, int charset, int embedding) override;
    qx::pdfcore::Document* GetDocument() override { return m_pDocument; }
    int GetAnnotFontIndex(void* reserved, const qx::pdfcore::Object& annot,
        const QByteArray& appearanceKey, int* matched) override;
    void GetDefaultGUIFontName(std::string& out) override;
    int GetStandardFontName(const std::string& name, std::string& out) override;
    IPDE_PlatformHandler* GetPlatformHandler() override { return m_pSystemHandler; }
    void Initialize(int reserved) override;

    // The charset rule under an ANSI code page.
    static int CharsetFromUnicodeForCodePage(int codePoint, unsigned codePage);
    std::string NormalizeFaceName(const std::string& name);
    static bool IsStandardFontName(const std::string& name);
    // (TrueType family, bold, italic) of a standard name; an empty family for another name.
    struct StandardFontInfo {
        std::string family;
        bool bold = false;
        bool italic = false;
    };
    static StandardFontInfo GetStandardFontInfo(const std::string& name);
    static bool ParseDSFontName(const QByteArray& ds, std::string& out);
    bool IsSymbolFaceName(const std::string& name) const;
    int GetFontCount() const { return int(m_Fonts.size()); }
    // The process's font manager (null before the first Initialize).
    static qx::pdfcore::FontManager* GetFontManager();
    // Faces of symbol fonts, filled by the first Initialize.
    static const std::vector<std::string>& SymbolFaceNames();

private:
    struct FontEntry {
        int charset = 1;
        std::string faceName;
        int style = 0;
        std::shared_ptr<qx::pdfcore::EditFont> font;
        bool embeddable = false;
        int embedding = 0;
        int vertical = 0;
        int embedded = 0;
    };

    FontEntry* Entry(int index) const;
    bool CanShow(const qx::pdfcore::EditFont* font, int codePoint) const;
    bool KeyMatches(const FontEntry& e, const std::string& name, int charset, int style,
        int embedding, int vertical) const;
    // The entry of `face` in the Latin encoding that shows the character; -1 when none.
    int FindLatinEntry(
        const std::string& face, int style, int codePoint, int embedding, int vertical) const;
    int FindFontEntry(const std::string& name, int charset, int style, int codePoint, bool add,
        int embedding, int vertical, bool scanAll);
    int AddFontByName(const std::string& name, int charset, int style, int embedding, int vertical,
        int codePoint);
    int AddFontEntry(qx::pdfcore::FontProgram* program, const std::string& name, int charset,
        int style, int embedding, std::shared_ptr<qx::pdfcore::EditFont> font);
    int FindOrAddFont(const std::string& name, int charset, int style, int codePoint, bool add,
        int embedding, int vertical);
    int AddFontFromSource(qx::pdfcore::FontProgram* program, qx::pdfcore::PdfFont* pdfFont,
        const std::string& name, int charset, int embedding);
    int FindFontByDict(const qx::pdfcore::Object& fontDict);
    std::string RecordedFaceName(
        const std::string& requested, const qx::pdfcore::FontProgram* program) const;
    std::string DefaultFace(int charset, const std::string& fallback) const;
    int IndexOfFont(const qx::pdfcore::EditFont* font) const;
    bool FindSystemFontHook(
        const qx::pdfcore::SystemFontRequest& request, qx::pdfcore::SystemFontResult& result);
    static bool IsSkippedFaceName(const std::string& face);
    bool HasInstalledFace(const std::string& face);

    std::vector<std::unique_ptr<FontEntry>> m_Fonts;
    std::vector<std::pair<int, qx::pdfcore::Object>> m_DictCache;
    qx::pdfcore::Document* m_pDocument;
    IPDE_PlatformHandler* m_pSystemHandler;
    IPDE_App* m_pApp;
    std::string m_sDefaultGUIFont;
    std::string m_sLastFace;
    int m_nClientHandle = 0;
    qx::pdfcore::FontClient m_Client;
    int m_nLastVertical = 0;
    int m_nLastCharset = 1;
    std::unique_ptr<qx::pdfcore::Shaper> m_pShaper;
};

// The font written for text in the font at `index`: a standard font the edit would write
// without its program becomes the installed face fontconfig gives for its name and style (else
// the user's sans-serif), embedded as a subset. Other fonts, and a standard font without an
// installed face, keep their index.
int EmbeddedFontIndex(IPWL_FontMap* fontMap, int index, char16_t ch = 0);
