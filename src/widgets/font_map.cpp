/*
 * Keeps a list of fonts and answers the edit engine's questions by index into it. A request first
 * looks for an entry with the same name, charset, style, embedding and direction, and only then
 * asks the font manager for a font by name or by character. New entries are appended, so an index
 * handed out stays valid for the life of the map. The maps share one font manager and the symbol
 * and skip lists through globals; Initialize has to run before fonts can be added, and the last
 * map deletes the manager. While searching, the manager can call back into FindSystemFontHook and
 * IsSkippedFaceName.
 */
#include "widgets/font_map.h"

#include "host/app.h"
#include "pdfcore/font_info.h"
#include "platform/strings.h"
#include "richtext/unicode_props.h"
#include "viewer/platform_handler.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>

using qx::pdfcore::EditFont;
using qx::pdfcore::FontManager;
using qx::pdfcore::FontProgram;
using qx::pdfcore::Object;
using qx::pdfcore::PdfFont;

namespace {

// The two style bits that count in comparisons, 0x40 for italic and 0x40000 for bold; entries that
// differ in other bits still match.
constexpr int kStyleMask = 0x40040;
// The charset of an embedded font that names none. It has no meaning outside that font, so
// searches do not swap it for the charset of a character.
constexpr int kOwnEncoding = 0x7FFFFFFF;
// Means that no character is asked for: a lookup then goes by key alone, without testing for a
// glyph.
constexpr int kNoCodePoint = -1;

// Shared by the maps: the first Initialize creates it and the destructor of the last map deletes
// it.
FontManager* g_fontManager = nullptr;
int g_fontMapCount = 0;
// Faces with a symbol cmap, collected once and then used by later maps too.
std::vector<std::string> g_symbolFaces;
// Faces the manager must pass over; filled only for the length of one repeated search in
// GetWordFontIndex.
std::vector<std::string> g_skipList;

bool equalsNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first, so the walk cannot run past the end of b. The casts are needed
    // because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
            std::tolower(static_cast<unsigned char>(y));
    });
}

std::string trimmed(const std::string& s)
{
    const char* ws = "\t\n\v\f\r ";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Rows pair by position with kStandardTableNames, so both tables must change together.
// "Helvetica-Bold" is at index 5 there, and row 5 here is Arial, bold.
const CPWL_FontMap::StandardFontInfo kStandardTable[] = {
    {"Courier New", false, false},
    {"Courier New", true, false},
    {"Courier New", true, true},
    {"Courier New", false, true},
    {"Arial", false, false},
    {"Arial", true, false},
    {"Arial", true, true},
    {"Arial", false, true},
    {"Times New Roman", false, false},
    {"Times New Roman", false, false},
    {"Times New Roman", true, false},
    {"Times New Roman", true, true},
    {"Times New Roman", false, true},
    {"Mervalon Symbol", false, false},
    {"Mervalon Dingbats", false, false},
};
const char* const kStandardTableNames[] = {"Courier", "Courier-Bold", "Courier-BoldOblique",
    "Courier-Oblique", "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times Roman", "Times-Bold", "Times-BoldItalic", "Times-Italic", "Symbol",
    "ZapfDingbats"};

int styleOf(const CPWL_FontMap::StandardFontInfo& info)
{
    return (info.bold ? qx::pdfcore::kFontStyleBold : 0) |
        (info.italic ? qx::pdfcore::kFontStyleItalic : 0);
}

bool inRange(int c, int lo, int hi)
{
    return c >= lo && c <= hi;
}

}  // namespace

// ---- construction

CPWL_FontMap::CPWL_FontMap(IPDE_App* app, qx::pdfcore::Document* document)
    : m_pDocument(document)
    , m_pSystemHandler(GetSystemHandler(app))
    , m_pApp(app)
    , m_pShaper(std::make_unique<qx::pdfcore::Shaper>())
{
    // A map without a document is allowed; GetPDFFontObject then returns null and FindFontByDict
    // goes by the font's base name.
    if (document)
        m_Client.document = *document;
    // The callback holds this object's address, so the client must be unregistered before the map
    // is gone; the destructor does that.
    m_Client.findSystemFont = [this](const auto& request, auto& result) {
        return FindSystemFontHook(request, result);
    };
    m_Client.isSkippedFace = &CPWL_FontMap::IsSkippedFaceName;
    // Counted at construction and not in Initialize, so a map that is not yet initialized also
    // keeps the shared manager alive.
    ++g_fontMapCount;
}

CPWL_FontMap::~CPWL_FontMap()
{
    // The entries hold fonts that came from the manager, so they are dropped before the client is
    // unregistered and the manager is possibly deleted.
    m_Fonts.clear();
    m_DictCache.clear();
    if (g_fontManager && m_nClientHandle)
        g_fontManager->unregisterClient(m_nClientHandle);
    if (--g_fontMapCount <= 0) {
        delete g_fontManager;
        g_fontManager = nullptr;
    }
    m_pShaper.reset();
}

FontManager* CPWL_FontMap::GetFontManager()
{
    return g_fontManager;
}

const std::vector<std::string>& CPWL_FontMap::SymbolFaceNames()
{
    return g_symbolFaces;
}

void CPWL_FontMap::Initialize(int)
{
    if (!g_fontManager)
        g_fontManager = new FontManager;
    // The handle is kept, so calling Initialize again does not register a second client.
    if (!m_nClientHandle)
        m_nClientHandle = g_fontManager->registerClient(m_Client);
    // Opening a file of each installed family is slow, so the scan runs only while the list is
    // empty.
    if (g_symbolFaces.empty()) {
        // Installed fonts with a symbol cmap.
        for (const QString& family : QFontDatabase::families()) {
            const std::string face = family.toStdString();
            if (QFontDatabase::isPrivateFamily(family))
                continue;
            const auto fonts = qx::pdfcore::listSystemFonts(face);
            if (fonts.empty())
                continue;
            // The first file listed stands for the whole family.
            if (qx::pdfcore::fontFileHasSymbolCmap(fonts.front().path, fonts.front().index))
                g_symbolFaces.push_back(face);
        }
        // These two names are added whether installed or not, so the list is not empty afterwards
        // and the scan is not repeated.
        for (const char* name : {"Symbol", "ZapfDingbats"})
            if (std::none_of(g_symbolFaces.begin(), g_symbolFaces.end(),
                    [&](const std::string& s) { return equalsNoCase(s, name); }))
                g_symbolFaces.push_back(name);
    }
    // The name itself is not needed here; the call fills m_sDefaultGUIFont ahead of its first use.
    std::string gui;
    GetDefaultGUIFontName(gui);
}

// ---- entries

CPWL_FontMap::FontEntry* CPWL_FontMap::Entry(int index) const
{
    // The gate for queries by index: an index out of range or an entry without a font gives null,
    // which callers turn into a neutral answer such as 0, -1 or an empty name.
    if (index < 0 || index >= int(m_Fonts.size()))
        return nullptr;
    FontEntry* e = m_Fonts[std::size_t(index)].get();
    return e && e->font ? e : nullptr;
}

void CPWL_FontMap::GetFontResourceName(std::string& name, int fontIndex)
{
    // Index 3 gives "FXF3"; an unknown index gives the fixed name "FXFX".
    name = Entry(fontIndex) ? "FXF" + std::to_string(fontIndex) : "FXFX";
}

void CPWL_FontMap::GetFontFaceName(std::string& faceName, int fontIndex)
{
    const FontEntry* e = Entry(fontIndex);
    faceName = e ? e->faceName : std::string();
}

int CPWL_FontMap::GetFontCharset(int fontIndex)
{
    const FontEntry* e = Entry(fontIndex);
    return e ? e->charset : -1;
}

CFX_Font* CPWL_FontMap::GetFontProgram(int fontIndex)
{
    const FontEntry* e = Entry(fontIndex);
    return e ? e->font->program() : nullptr;
}

CPDF_Font* CPWL_FontMap::GetPDFFontObject(int fontIndex, const QString&, int)
{
    FontEntry* e = Entry(fontIndex);
    if (!e || !m_pDocument)
        return nullptr;
    // The PDF font is made for this map's document and in the charset of the entry, so neither can
    // be left out.
    return e->font->pdfFont(*m_pDocument, e->charset);
}

int CPWL_FontMap::GetCharWidth(int fontIndex, int charCode, int level)
{
    const FontEntry* e = Entry(fontIndex);
    return e ? e->font->width(charCode, level) : 0;
}

int CPWL_FontMap::CharCodeFromUnicode(int fontIndex, int codePoint)
{
    const FontEntry* e = Entry(fontIndex);
    return e ? e->font->charCode(char32_t(codePoint)) : -1;
}

int CPWL_FontMap::ShapeText(
    const QString& chars, std::vector<std::uint32_t>& glyphs, std::vector<int>& glyphCounts)
{
    return m_pShaper && m_pShaper->shape(chars, glyphs, glyphCounts) ? 1 : 0;
}

int CPWL_FontMap::GlyphFromCharCode(int fontIndex, int charCode)
{
    const FontEntry* e = Entry(fontIndex);
    return e ? e->font->glyph(charCode) : -1;
}

int CPWL_FontMap::FontNeedsEmbedding(int fontIndex)
{
    const FontEntry* e = Entry(fontIndex);
    return e ? e->font->mustEmbed() : 0;
}

int CPWL_FontMap::GetFontWritingMode(int fontIndex)
{
    const FontEntry* e = Entry(fontIndex);
    return e ? e->font->isVertical() : 0;
}

int CPWL_FontMap::SelectShapingFont(int fontIndex)
{
    const FontEntry* e = Entry(fontIndex);
    return e && m_pShaper && m_pShaper->select(e->font.get()) ? 1 : 0;
}

int CPWL_FontMap::GetCachedGlyph(int fontIndex, int glyph)
{
    const FontEntry* e = Entry(fontIndex);
    if (!e)
        return 0;
    const int code = e->font->cachedCodeOfGlyph(glyph);
    // A glyph without a cached code is reported as 0, the same as an unknown font.
    return code == -1 ? 0 : code;
}

char16_t CPWL_FontMap::UnicodeFromCharCode(int fontIndex, int charCode)
{
    const FontEntry* e = Entry(fontIndex);
    if (!e)
        return 0;
    const QString text = e->font->unicodeText(charCode);
    // Only the first UTF-16 unit is returned: a ligature whose text is "fi" gives "f".
    return text.isEmpty() ? 0 : char16_t(text.at(0).unicode());
}

int CPWL_FontMap::CanShowChar(int fontIndex, int codePoint)
{
    const FontEntry* e = Entry(fontIndex);
    return e && CanShow(e->font.get(), codePoint);
}

int CPWL_FontMap::IsFontEmbedded(int fontIndex)
{
    const FontEntry* e = Entry(fontIndex);
    return e ? e->embedded : 0;
}

bool CPWL_FontMap::CanShow(const EditFont* font, int codePoint) const
{
    if (!font)
        return false;
    // A character counts as shown if the font has a code for it, a glyph for that code and a width
    // above 0. The width test keeps out blank placeholders, and characters of a zero-width class
    // are exempt from it because their width is rightly 0.
    const int code = font->charCode(char32_t(codePoint));
    if (code == 0 || code == -1 || font->glyph(code) <= 0)
        return false;
    return HasZeroWidthClass(char16_t(codePoint)) || font->width(code, 0) > 0;
}

int CPWL_FontMap::IndexOfFont(const EditFont* font) const
{
    // Compares pointers, because the manager can return one font object for several names.
    for (std::size_t i = 0; i < m_Fonts.size(); ++i)
        if (m_Fonts[i]->font.get() == font)
            return int(i);
    return -1;
}

// ---- charsets and names

int CPWL_FontMap::CharsetFromUnicode(int codePoint, int)
{
    // The system's code page settles ideographs that Chinese, Japanese and Korean fonts share.
    return CharsetFromUnicodeForCodePage(codePoint, qx::platform::systemCodePage());
}

int CPWL_FontMap::CharsetFromUnicodeForCodePage(int c, unsigned codePage)
{
    c &= 0xFFFF;
    if (c < 0x7F)
        return 0;
    // On an East Asian system, shared ideographs and full-width forms take the system's own
    // charset: U+4E2D gives 128 under code page 932, 129 under 949 and 134 under 936. On other
    // systems the ranges below decide, and the same character gives 134.
    if (codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950) {
        if (inRange(c, 0x2E80, 0x2EFF) || inRange(c, 0x3000, 0x303F) ||
            inRange(c, 0x3200, 0x32FF) || inRange(c, 0x3300, 0x33FF) ||
            inRange(c, 0x3400, 0x4DB5) || inRange(c, 0x4E00, 0x9FFF) ||
            inRange(c, 0xF900, 0xFAFF) || inRange(c, 0xFE30, 0xFE4F) || inRange(c, 0xFF00, 0xFF5E))
            return codePage == 932 ? 128 : codePage == 949 ? 129 : 134;
    }
    if (c == 0x20A9)
        return 129;
    // Stands before the kana test, so punctuation shared with Japanese, such as U+3001, gives 134,
    // while the kana U+3042 goes on and gives 128.
    if (inRange(c, 0x4E00, 0x9FA5) || inRange(c, 0xE7C7, 0xE7F3) || inRange(c, 0x3000, 0x303F) ||
        inRange(c, 0x2000, 0x206F))
        return 134;
    if (inRange(c, 0x3040, 0x309F) || inRange(c, 0x30A0, 0x30FF) || inRange(c, 0x31F0, 0x31FF) ||
        inRange(c, 0xFF5F, 0xFFEF))
        return 128;
    if (inRange(c, 0xAC00, 0xD7AF) || inRange(c, 0x1100, 0x11FF) || inRange(c, 0x3130, 0x318F))
        return 129;
    if (inRange(c, 0x0E00, 0x0E7F))
        return 222;
    if (inRange(c, 0x0370, 0x03FF) || inRange(c, 0x1F00, 0x1FFF))
        return 161;
    if (inRange(c, 0x0600, 0x06FF) || inRange(c, 0xFB50, 0xFEFC))
        return 178;
    if (inRange(c, 0x0590, 0x05FF))
        return 177;
    if (inRange(c, 0x0400, 0x04FF))
        return 204;
    // These six Turkish letters lie inside the range tested next and must come first: U+011F gives
    // 162, whereas U+0151 goes on and gives 238.
    if (c == 0x011E || c == 0x011F || c == 0x0130 || c == 0x0131 || c == 0x015E || c == 0x015F)
        return 162;
    if (inRange(c, 0x0100, 0x024F))
        return 238;
    if (inRange(c, 0x1E00, 0x1EFF))
        return 163;
    // Everything else stays undecided. That includes accented Latin-1 letters such as U+00E9,
    // which is why FindLatinEntry exists.
    return 1;
}

bool CPWL_FontMap::IsStandardFontName(const std::string& name)
{
    return std::any_of(std::begin(kStandardTableNames), std::end(kStandardTableNames),
        [&](const char* s) { return equalsNoCase(name, s); });
}

CPWL_FontMap::StandardFontInfo CPWL_FontMap::GetStandardFontInfo(const std::string& name)
{
    // The index found in the name table selects the row of the other one; an unknown name gives an
    // empty family without styles.
    for (std::size_t i = 0; i < std::size(kStandardTableNames); ++i)
        if (equalsNoCase(name, kStandardTableNames[i]))
            return kStandardTable[i];
    return {};
}

// Looks for a standard family anywhere in the name, so "Helvetica-Bold" gives "Helvetica". The New
// variants of Courier and Times are turned away before the shorter names they contain are tested.
// The result is 1 on success; with 0 the output is left as it was.
int CPWL_FontMap::GetStandardFontName(const std::string& name, std::string& out)
{
    auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
    if (has("CourierNew") || has("Courier New"))
        return 0;
    if (has("Courier")) {
        out = "Courier";
        return 1;
    }
    if (has("Helvetica")) {
        out = "Helvetica";
        return 1;
    }
    if (has("Symbol")) {
        out = "Symbol";
        return 1;
    }
    if (has("TimesNewRoman") || has("Times New Roman"))
        return 0;
    if (has("Times")) {
        out = "Times Roman";
        return 1;
    }
    if (has("ZapfDingbats")) {
        out = "ZapfDingbats";
        return 1;
    }
    return 0;
}

bool CPWL_FontMap::IsSymbolFaceName(const std::string& name) const
{
    return std::any_of(g_symbolFaces.begin(), g_symbolFaces.end(),
        [&](const std::string& s) { return equalsNoCase(s, name); });
}

bool CPWL_FontMap::IsSkippedFaceName(const std::string& face)
{
    return std::any_of(g_skipList.begin(), g_skipList.end(),
        [&](const std::string& s) { return equalsNoCase(s, face); });
}

bool CPWL_FontMap::HasInstalledFace(const std::string& face)
{
    // The module's list is asked each time: it goes with the module.
    if (IPDE_Toolbar* toolbar = GetToolbarInterface(m_pApp)) {
        // If the toolbar supplies a font list, its answer is final and the installed families are
        // not consulted.
        if (IPDE_SysFont* list = toolbar->GetSysFont())
            return list->Contains(QString::fromStdString(face)) != 0;
    }
    // Without the format tools, fontconfig's installed families (compared exactly).
    const auto fonts = qx::pdfcore::listSystemFonts(face);
    return std::any_of(fonts.begin(), fonts.end(),
        [&](const qx::pdfcore::SystemFontRecord& r) { return r.family == face; });
}

// Reduces a font name from a document to a standard name or an installed face, or to nothing if
// neither fits. "ABCDEF+Garamond-Bold" loses its subset prefix, then its style after the hyphen,
// and "Garamond" is returned if it is installed.
std::string CPWL_FontMap::NormalizeFaceName(const std::string& name)
{
    // Standard names leave first, since the cut at the hyphen would turn "Helvetica-Bold" into
    // "Helvetica" and lose the style.
    if (name.empty() || IsStandardFontName(name))
        return name;
    std::string n = name;
    if (const auto plus = n.find('+'); plus != std::string::npos && plus > 0)
        n = n.substr(plus + 1);
    // A separator at the very start is not a cut, because nothing would be left of the name.
    for (char c : {',', '-', '+'})
        if (const auto at = n.find(c); at != std::string::npos && at > 0)
            n = n.substr(0, at);
    if (n.empty())
        return {};
    n = trimmed(n);
    if (IsStandardFontName(n) || (!n.empty() && HasInstalledFace(n)))
        return n;
    // Tried only after the whole name has failed, for styles written without a separator:
    // "GaramondBold" becomes "Garamond".
    for (const char* word : {"Bold", "Italic"})
        if (const auto at = n.find(word); at != std::string::npos && at > 0)
            n = n.substr(0, at);
    if (n.empty())
        return {};
    n = trimmed(n);
    if (!n.empty() && (IsStandardFontName(n) || HasInstalledFace(n)))
        return n;
    return {};
}

std::string CPWL_FontMap::RecordedFaceName(
    const std::string& requested, const FontProgram* program) const
{
    if (!program)
        return requested;
    // An entry is filed under the face that really serves it. A standard name is kept if its usual
    // counterpart serves, so "Helvetica" drawn with Arial stays "Helvetica", while another family
    // is recorded under its own name. Later searches can then find the entry by either route.
    const auto& subst = program->substitute();
    const std::string candidate =
        subst && !subst->family.empty() ? subst->family : program->family();
    if (IsStandardFontName(requested)) {
        if (!candidate.empty() && !equalsNoCase(candidate, GetStandardFontInfo(requested).family))
            return candidate;
        return requested;
    }
    return candidate;
}

std::string CPWL_FontMap::DefaultFace(int charset, const std::string& fallback) const
{
    QByteArray face = QByteArray::fromStdString(fallback);
    // The handler works on a copy of the fallback, so the fallback is the answer if there is no
    // handler or it changes nothing.
    if (m_pSystemHandler)
        m_pSystemHandler->GetDefaultFaceForCharset(face, charset);
    return face.toStdString();
}

void CPWL_FontMap::GetDefaultGUIFontName(std::string& out)
{
    // Qt's font database needs a running QGuiApplication. Without one the name stays empty and is
    // looked up again on the next call.
    if (m_sDefaultGUIFont.empty() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_sDefaultGUIFont =
            QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family().toStdString();
    out = m_sDefaultGUIFont;
}

// ---- finding and adding fonts

bool CPWL_FontMap::KeyMatches(const FontEntry& e, const std::string& name, int charset, int style,
    int embedding, int vertical) const
{
    // An entry that cannot be embedded does not match a request for embedding, since 0 is less
    // than 1.
    return e.font && e.charset == charset && equalsNoCase(e.faceName, name) &&
        (e.style & kStyleMask) == (style & kStyleMask) && e.embedding == embedding &&
        int(e.embeddable) >= embedding && e.vertical == vertical;
}

// Finds an entry by key and, if a character is given, by its ability to show it. Several entries
// can share a key, so with scanAll the later ones are tried when the first lacks the character.
// With add, a failed search goes on to AddFontByName; otherwise it gives -1.
int CPWL_FontMap::FindFontEntry(const std::string& name, int charset, int style, int codePoint,
    bool add, int embedding, int vertical, bool scanAll)
{
    for (std::size_t i = 0; i < m_Fonts.size(); ++i) {
        const FontEntry& e = *m_Fonts[i];
        if (!KeyMatches(e, name, charset, style, embedding, vertical))
            continue;
        if (codePoint == kNoCodePoint || CanShow(e.font.get(), codePoint))
            return int(i);
        if (!scanAll)
            break;
        for (std::size_t j = i + 1; j < m_Fonts.size(); ++j) {
            const FontEntry& f = *m_Fonts[j];
            if (KeyMatches(f, e.faceName, e.charset, e.style, e.embedding, e.vertical) &&
                CanShow(f.font.get(), codePoint))
                return int(j);
        }
        // The inner loop has already covered the rest of the list, so the outer one ends here.
        break;
    }
    if (!add)
        return -1;
    return AddFontByName(name, charset, style, embedding, vertical, codePoint);
}

int CPWL_FontMap::AddFontByName(
    const std::string& name, int charset, int style, int embedding, int vertical, int codePoint)
{
    // Both exist only after Initialize; before it, no font can be added.
    if (!g_fontManager || !m_nClientHandle)
        return -1;
    auto font = g_fontManager->fontByName(m_nClientHandle, name, style, charset, vertical);
    if (!font)
        return -1;
    // A font that has to go into the file but forbids embedding is of no use, so the caller must
    // look for another face.
    if ((embedding || font->mustEmbed()) && (font->flags() & qx::pdfcore::kEditFontNoEmbedding))
        return -1;
    // The manager may give a font this map already holds under a different key; its index is
    // reused, not doubled.
    if (const int held = IndexOfFont(font.get()); held >= 0)
        return held;
    if (codePoint != kNoCodePoint && !CanShow(font.get(), codePoint))
        return -1;
    if (int(font->isVertical()) != vertical)
        return -1;
    FontProgram* program = font->program();
    // Italic follows the program that was found, while bold follows the request.
    const int recordedStyle =
        (program->isItalic() ? 0x40 : 0) | (style & qx::pdfcore::kFontStyleBold);
    const int recordedCharset = program->substitute() ? program->substitute()->charset : charset;
    const std::string recordedName = RecordedFaceName(name, program);
    // If a different face, charset or style came back, an entry under that key may already exist.
    // The search runs without adding, which also keeps the two methods from calling each other
    // endlessly.
    if (!equalsNoCase(recordedName, name) || recordedCharset != charset ||
        (recordedStyle & kStyleMask) != (style & kStyleMask)) {
        const int hit = FindFontEntry(recordedName, recordedCharset, recordedStyle, codePoint,
            false, embedding, vertical, true);
        if (hit >= 0)
            return hit;
    }
    return AddFontEntry(program, recordedName, recordedCharset, recordedStyle, embedding, font);
}

int CPWL_FontMap::AddFontEntry(FontProgram* program, const std::string& name, int charset,
    int style, int embedding, std::shared_ptr<EditFont> font)
{
    // Callers that have only a program may pass a null font; the manager then supplies the font
    // for it.
    if (!font && program && g_fontManager && m_nClientHandle)
        font = g_fontManager->fontForProgram(m_nClientHandle, program->weak_from_this().lock());
    if (!font)
        return -1;
    auto entry = std::make_unique<FontEntry>();
    entry->charset = charset;
    entry->faceName = name;
    entry->style = style;
    const FontProgram* p = font->program();
    const auto& subst = p->substitute();
    // A built-in substitute goes into a file only if it is flagged for that. Otherwise the entry
    // is marked as not embeddable, and KeyMatches keeps it from requests for embedding.
    const bool builtin = subst && (subst->flags & qx::pdfcore::kFontSubstBuiltin) &&
        !(subst->flags & qx::pdfcore::kFontSubstEmbeddable);
    entry->embeddable = !builtin && !(font->flags() & qx::pdfcore::kEditFontNoEmbedding);
    entry->embedding = embedding;
    entry->vertical = font->isVertical();
    entry->font = std::move(font);
    m_Fonts.push_back(std::move(entry));
    // The entry's position is its index, which is why entries are appended and not inserted.
    return int(m_Fonts.size()) - 1;
}

// Widens the search step by step: the key as given, the same face in the character's charset, a
// new font by name, the default face of the charset and finally the default face of the
// character's charset. Existing entries come first, so the list grows only if none of them fits.
int CPWL_FontMap::FindOrAddFont(const std::string& name, int charset, int style, int codePoint,
    bool add, int embedding, int vertical)
{
    int b = charset;
    int hit = FindFontEntry(name, b, style, codePoint, false, embedding, vertical, true);
    if (hit >= 0)
        return hit;
    // The symbol charset and a font's own encoding say nothing about Unicode ranges, so for them
    // the character's charset is not tried.
    if (codePoint != kNoCodePoint && b != 2 && b != kOwnEncoding) {
        const int c = CharsetFromUnicode(codePoint, 0);
        if (c != b) {
            hit = FindFontEntry(name, c, style, codePoint, false, embedding, vertical, true);
            if (hit >= 0)
                return hit;
        }
    }
    if (!add)
        return -1;
    // A font with its own encoding cannot be replaced by name for a given character. Without a
    // character, the name alone is looked up in charset 0.
    if (b == kOwnEncoding) {
        if (codePoint != kNoCodePoint)
            return -1;
        b = 0;
    }
    hit = AddFontByName(name, b, style, embedding, vertical, codePoint);
    if (hit >= 0)
        return hit;
    const std::string face = DefaultFace(b, name);
    // The same name has just failed, so the default face is worth a try only if it differs.
    if (face != name) {
        hit = FindFontEntry(face, b, style, codePoint, true, embedding, vertical, true);
        if (hit >= 0)
            return hit;
    }
    if (codePoint == kNoCodePoint || b == 2)
        return hit;
    const int c = CharsetFromUnicode(codePoint, 0);
    if (c == b)
        return hit;
    return FindFontEntry(
        DefaultFace(c, name), c, style, codePoint, true, embedding, vertical, true);
}

int CPWL_FontMap::GetFontIndex(
    const std::string& faceName, int charset, int style, int add, int embedding, int vertical)
{
    // The name is tried unreduced first, so a document font entered as "ABCDEF+Garamond" is found
    // before the prefix is cut off.
    const int hit =
        FindFontEntry(faceName, charset, style, kNoCodePoint, false, embedding, vertical, true);
    if (hit >= 0)
        return hit;
    std::string n = NormalizeFaceName(faceName);
    // Brings the two spellings of the standard name to one, so they do not lead to two entries.
    if (IsStandardFontName(n) && equalsNoCase(n, "Times-Roman"))
        n = "Times Roman";
    // With this bit in the charset, the caller gets -1 for a name that cannot be resolved, not a
    // default face. The bit is then removed, because entries are compared by the plain charset.
    if (n.empty() && !faceName.empty() && (charset & 0x20000000))
        return -1;
    charset &= ~0x20000000;
    // Charset 1 leaves the choice open, and it is settled from the name: no name gives Helvetica
    // in charset 0, a symbol face gives 2, and for the others the system is asked. A standard name
    // also brings its style, so "Courier-Bold" adds the bold bit.
    if (charset == 1) {
        if (n.empty()) {
            n = "Helvetica";
            charset = 0;
        } else if (IsSymbolFaceName(n)) {
            charset = 2;
        } else if (IsStandardFontName(n)) {
            const StandardFontInfo info = GetStandardFontInfo(n);
            style |= styleOf(info);
            if (m_pSystemHandler)
                m_pSystemHandler->GetFaceCharset(QString::fromStdString(info.family), charset);
        } else if (m_pSystemHandler) {
            m_pSystemHandler->GetFaceCharset(QString::fromStdString(n), charset);
        }
    } else if (n.empty()) {
        n = DefaultFace(charset, n);
    }
    return FindOrAddFont(n, charset, style, kNoCodePoint, add != 0, embedding, vertical);
}

// The range 0x80 to 0x9F is kept out of latin1 because WinAnsi holds other characters there, such
// as the euro sign at 0x80.
int CPWL_FontMap::FindLatinEntry(
    const std::string& face, int style, int codePoint, int embedding, int vertical) const
{
    // A font of the face in the Latin encoding serves a character that encoding holds ("ü" of a
    // WinAnsi font) before any other font is looked for: no second font for an accent.
    const bool latin1 = codePoint < 0x100 && !(codePoint >= 0x80 && codePoint < 0xA0);
    for (std::size_t i = 0; i < m_Fonts.size(); ++i) {
        const FontEntry& e = *m_Fonts[i];
        if (!e.font || e.charset != 0 || !equalsNoCase(e.faceName, face) ||
            (e.style & kStyleMask) != (style & kStyleMask) || e.embedding != embedding ||
            e.vertical != vertical)
            continue;
        // A document's font encodes through its own codes; one made here is WinAnsi, whose
        // codes are Latin-1's.
        if ((e.font->isFromDocument() || latin1) && CanShow(e.font.get(), codePoint))
            return int(i);
    }
    return -1;
}

// Picks the font for one typed character. Entries of the wanted face come first, in the given
// charset, then in the character's own, then in the Latin encoding. Only if these fail does the
// manager search by character, and its result passes the same tests as a font added by name before
// it is entered. The result is -1 if no font shows the character.
int CPWL_FontMap::GetWordFontIndex(
    int codePoint, const std::string& faceName, int style, int charset, int embedding, int vertical)
{
    const int w = codePoint;
    // Characters up to 255 are set horizontally even in vertical text.
    const int v = w > 255 ? vertical : 0;
    std::string face = faceName;
    if (charset == 1)
        charset = !face.empty() && IsSymbolFaceName(face) ? 2 : CharsetFromUnicode(w, 0);
    if (face.empty())
        face = DefaultFace(charset, face);
    int hit = FindFontEntry(face, charset, style, w, false, embedding, v, true);
    if (hit < 0 && charset != kOwnEncoding && charset != 2) {
        const int c = CharsetFromUnicode(w, 0);
        if (c != charset)
            hit = FindFontEntry(face, c, style, w, false, embedding, v, true);
    }
    if (hit >= 0)
        return hit;
    if (charset != 2 && charset != kOwnEncoding) {
        // For U+00E9 the charset comes out as 1, which a Helvetica entry in charset 0 does not
        // match; this step finds that entry all the same.
        hit = FindLatinEntry(face, style, w, embedding, v);
        if (hit >= 0)
            return hit;
    }
    if (charset == 2) {
        hit = AddFontByName(face, 2, style, embedding, v, w);
        if (hit >= 0)
            return hit;
        // No symbol font shows the character, so it is treated as ordinary text from here on.
        charset = CharsetFromUnicode(w, 0);
    }
    if (!g_fontManager || !m_nClientHandle)
        return -1;
    int descriptorFlags = 0;
    // The descriptor flags of a document font with this face tell the manager what kind of font to
    // look for if the face itself cannot serve.
    for (const auto& e : m_Fonts) {
        if (e && e->font && equalsNoCase(e->faceName, face))
            if (const qx::pdfcore::PdfFont* pdf = e->font->existingPdfFont()) {
                descriptorFlags = qx::pdfcore::pdfFontInfo(*pdf).descriptorFlags;
                break;
            }
    }
    // Has to come before fontByChar, which takes no face name of its own.
    g_fontManager->setPreferredFace(face, descriptorFlags);
    m_sLastFace = face;
    m_nLastCharset = charset;
    m_nLastVertical = v;
    auto font = g_fontManager->fontByChar(m_nClientHandle, char32_t(w), style, v);
    if (!font)
        return -1;
    // The font found may not be embedded although it would have to be. Its family goes on the skip
    // list, which the manager reads through IsSkippedFaceName, and the search runs once more. The
    // name is removed right away, so later searches can use that family again.
    if ((embedding || font->mustEmbed()) && (font->flags() & qx::pdfcore::kEditFontNoEmbedding)) {
        g_skipList.push_back(font->program()->family());
        font = g_fontManager->fontByChar(m_nClientHandle, char32_t(w), style, v);
        g_skipList.erase(g_skipList.begin());
        if (!font || (font->flags() & qx::pdfcore::kEditFontNoEmbedding))
            return -1;
    }
    // Being returned for a character is not enough; the font must pass the same glyph and width
    // tests as the entries.
    if (!CanShow(font.get(), w))
        return -1;
    if (const int held = IndexOfFont(font.get()); held >= 0)
        return held;
    FontProgram* program = font->program();
    if (!program || int(font->isVertical()) != v)
        return -1;
    const int recordedStyle =
        (program->isItalic() ? 0x40 : 0) | (style & qx::pdfcore::kFontStyleBold);
    const std::string recordedName = RecordedFaceName(face, program);
    const int recordedCharset = program->substitute() ? program->substitute()->charset : charset;
    if (!equalsNoCase(recordedName, face) || recordedCharset != charset ||
        (recordedStyle & kStyleMask) != (style & kStyleMask)) {
        // Same second look as in AddFontByName: the font found may already be listed under its
        // real name.
        hit = FindFontEntry(
            recordedName, recordedCharset, recordedStyle, w, false, embedding, v, true);
        if (hit >= 0)
            return hit;
    }
    return AddFontEntry(program, recordedName, recordedCharset, recordedStyle, embedding, font);
}

// Enters a font that already exists, either a bare program or a font of the document, and returns
// the index of an equal entry if there is one. One of the two sources must be given, and a
// document font without a program is refused.
int CPWL_FontMap::AddFontFromSource(
    FontProgram* program, PdfFont* pdfFont, const std::string& name, int charset, int embedding)
{
    if (!program && !pdfFont)
        return -1;
    if (!program)
        program = pdfFont->program().get();
    if (!program)
        return -1;
    const int style = (program->isItalic() ? 0x40 : 0) | (program->isBold() ? 0x40000 : 0);
    // A Type 3 font counts as embedded, since its glyphs are drawn by the document itself.
    const int d =
        pdfFont ? (pdfFont->isType3() || pdfFont->hasEmbeddedProgram()) : program->isEmbedded();
    int c = charset;
    // An open charset is taken from the substitute if there is one. An embedded font without a
    // substitute that came with charset 1 ends up with kOwnEncoding.
    if ((c == 1 || c == kOwnEncoding) && program->substitute())
        c = program->substitute()->charset;
    if (c == 1 && d)
        c = kOwnEncoding;
    std::string n;
    // A document font keeps the name it was given, so later lookups by that name find it; a bare
    // program goes by the family that really draws it.
    if (pdfFont || IsStandardFontName(name))
        n = name;
    else if (program->substitute() && !program->substitute()->family.empty())
        n = program->substitute()->family;
    else
        n = program->family();
    // One font dictionary is one font, however many times its text is read.
    if (pdfFont) {
        // The dictionaries are compared as well as the pointers, because loading one dictionary
        // twice gives two font objects.
        for (std::size_t i = 0; i < m_Fonts.size(); ++i) {
            const PdfFont* known = m_Fonts[i]->font ? m_Fonts[i]->font->existingPdfFont() : nullptr;
            if (known && m_Fonts[i]->charset == c &&
                (known == pdfFont || known->dictionary() == pdfFont->dictionary()))
                return int(i);
        }
    }
    // First match only.
    for (std::size_t i = 0; i < m_Fonts.size(); ++i) {
        const FontEntry& e = *m_Fonts[i];
        if (!KeyMatches(e, n, c, style, d, program->isVertical()))
            continue;
        // An embedded document font is not merged with another entry of the same key: two subsets
        // of one face can hold different glyphs.
        if (!pdfFont || (!d && e.font->existingPdfFont() == pdfFont))
            return int(i);
        break;
    }
    if (!g_fontManager || !m_nClientHandle)
        return -1;
    int index = -1;
    if (pdfFont) {
        auto font = g_fontManager->fontForPdfFont(
            m_nClientHandle, pdfFont->weak_from_this().lock(), d | embedding);
        if (!font)
            return -1;
        auto entry = std::make_unique<FontEntry>();
        entry->charset = c;
        entry->faceName = n;
        entry->style = style;
        entry->embeddable = !(font->flags() & qx::pdfcore::kEditFontNoEmbedding);
        entry->embedding = d | embedding;
        entry->vertical = font->isVertical();
        entry->font = std::move(font);
        m_Fonts.push_back(std::move(entry));
        index = int(m_Fonts.size()) - 1;
    } else {
        index = AddFontEntry(program, n, c, style, d | embedding,
            g_fontManager->fontForProgram(m_nClientHandle, program->weak_from_this().lock()));
    }
    // Set here for both branches, because AddFontEntry does not know whether the program came
    // embedded. IsFontEmbedded reports this value.
    if (index >= 0)
        m_Fonts[std::size_t(index)]->embedded = d;
    return index;
}

int CPWL_FontMap::AddFontProgram(
    CFX_Font* program, const std::string& name, int charset, int embedding)
{
    return AddFontFromSource(
        program, nullptr, name, charset, embedding | (program && program->isEmbedded()));
}

int CPWL_FontMap::AddPDFFont(CPDF_Font* font, const std::string& name, int charset, int embedding)
{
    const int e = embedding | (font && (font->isType3() || font->hasEmbeddedProgram()));
    return AddFontFromSource(nullptr, font, name, charset, e);
}

int CPWL_FontMap::FindFontByDict(const Object& fontDict)
{
    // A dictionary seen before gives its index without being loaded again. Failures are not
    // stored, so they are tried afresh.
    for (const auto& [index, dict] : m_DictCache)
        if (dict == fontDict)
            return index;
    int index = -1;
    std::shared_ptr<PdfFont> loaded;
    if (m_pDocument)
        loaded = PdfFont::load(*m_pDocument, fontDict);
    if (loaded) {
        const auto& subst = loaded->program() ? loaded->program()->substitute() : std::nullopt;
        index = AddPDFFont(loaded.get(), loaded->baseFont(), subst ? subst->charset : 1, 0);
    } else {
        const std::string base = fontDict.get("BaseFont").toName();
        if (base.empty())
            return -1;
        // A dictionary that cannot be loaded still names a face, and a font of that name is used
        // in its place.
        index = GetFontIndex(base, 1, 0, 1, 0, 0);
    }
    if (index >= 0)
        m_DictCache.emplace_back(index, fontDict);
    return index;
}

// Takes the font family out of a default style string. "font: Arial,sans-serif 12pt" ends at the
// comma and gives " Arial", whose blank the caller trims. "font: Arial 12pt;" has no comma, so the
// last word is dropped, the blank before the name is removed and "Arial" remains. The result is
// false if there is no font entry or no blank to cut at.
bool CPWL_FontMap::ParseDSFontName(const QByteArray& ds, std::string& out)
{
    const qsizetype at = ds.indexOf("font:");
    if (at < 0)
        return false;
    QByteArray rest = ds.mid(at + 5);
    if (const qsizetype comma = rest.indexOf(','); comma >= 0) {
        out = rest.left(comma).toStdString();
        return true;
    }
    if (rest.contains(';') && rest.contains("pt")) {
        qsizetype blank = rest.lastIndexOf(' ');
        if (blank < 0)
            return false;
        rest.truncate(blank);
        blank = rest.lastIndexOf(' ');
        if (blank < 0)
            return false;
        rest.remove(blank, 1);
    }
    out = rest.toStdString();
    return true;
}

namespace {

// The font name of a DA string: the name operand two places before "Tf", without its '/'.
std::string fontNameOfDA(const QByteArray& da)
{
    // "0 g /Helv 12 Tf" splits into five tokens; "Tf" is the last, and two places before it stands
    // "/Helv", which gives "Helv". If the string sets a font more than once, the last setting
    // counts.
    std::vector<QByteArray> tokens;
    QByteArray token;
    auto flush = [&] {
        if (!token.isEmpty())
            tokens.push_back(token);
        token.clear();
    };
    for (char c : da) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0') {
            flush();
        } else if (c == '/') {
            // A slash starts a new token even without a blank before it.
            flush();
            token += c;
        } else {
            token += c;
        }
    }
    flush();
    std::string name;
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        if (tokens[i] != "Tf")
            continue;
        const QByteArray& operand = tokens[i - 2];
        if (operand.size() > 1 && operand.startsWith('/')) {
            // Decode #xx escapes of the name.
            std::string decoded;
            for (qsizetype k = 1; k < operand.size(); ++k) {
                if (operand[k] == '#' && k + 2 < operand.size() + 0 &&
                    std::isxdigit(static_cast<unsigned char>(operand[k + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(operand[k + 2]))) {
                    // "/Times#20Roman" becomes "Times Roman", the form in which resource names are
                    // compared.
                    decoded += char(operand.mid(k + 1, 2).toInt(nullptr, 16));
                    k += 2;
                } else {
                    decoded += operand[k];
                }
            }
            name = decoded;
        } else {
            name.clear();
        }
    }
    return name;
}

// The word must not be empty: an empty one is found at 0 each time and the loop would not end.
void removeAll(std::string& s, const std::string& word)
{
    for (auto at = s.find(word); at != std::string::npos; at = s.find(word))
        s.erase(at, word.size());
}

}  // namespace

// Chooses the font for an annotation's text. The name comes from DS, or from DA if there is no DS,
// and is looked up in the annotation's DR fonts, then among the fonts of the given appearance. If
// no name matches there, the first usable appearance font serves, and after that a font found by
// name.
int CPWL_FontMap::GetAnnotFontIndex(
    void*, const Object& annot, const QByteArray& appearanceKey, int* matched)
{
    // Becomes 1 only for a name found in the appearance's fonts; a font found through DR returns
    // with 0.
    if (matched)
        *matched = 0;
    if (!annot.isDictionary())
        return -1;
    const QByteArray da = annot.get("DA").toBytes();
    const QByteArray ds = annot.get("DS").toBytes();
    std::string name;
    std::string firstRead;
    bool resourceName = false;
    // A DA name is a resource key, while a DS name is a face name; the flag decides which of the
    // two is compared further down. With neither string the face is Helvetica.
    if (ds.isEmpty() && !da.isEmpty()) {
        name = fontNameOfDA(da);
        resourceName = true;
        firstRead = name;
    } else {
        if (!ParseDSFontName(ds, name) || trimmed(name).empty())
            name = "Helvetica";
        // The name before its style words are taken out is kept for the fallback lookup by name.
        firstRead = name;
        bool bold = false, italic = false;
        // The style words are cut from the name and then put back as the system handler spells
        // them, so the result can be compared with BaseFont.
        if (name.find("bold") != std::string::npos) {
            bold = true;
            removeAll(name, "bold");
        }
        if (name.find("italic") != std::string::npos) {
            italic = true;
            removeAll(name, "italic");
        }
        QByteArray styled = QByteArray::fromStdString(trimmed(name));
        if (m_pSystemHandler)
            m_pSystemHandler->AppendStyleSuffix(styled, bold, italic);
        name = styled.toStdString();
    }
    int chosen = -1;
    std::vector<int> candidates;
    if (!name.empty()) {
        const Object drFont = annot.get("DR").get("Font");
        const Object named = drFont.isDictionary() ? drFont.get(name) : Object();
        if (named.isDictionary()) {
            // By reference where it is one: a font entered in resources from here stays a
            // reference to the file's own object, never an inline copy of it.
            const int index = FindFontByDict(named.isIndirect() ? named : named.resolved());
            if (index >= 0)
                return index;
        }
        const Object ap = annot.get("AP");
        const Object entry = ap.isDictionary() ? ap.get(appearanceKey.toStdString()) : Object();
        const Object fonts = entry.isDictionary() ? entry.get("Resources").get("Font") : Object();
        // Without appearance fonts there is nothing to compare, so the name as read decides.
        if (!fonts.isDictionary())
            return GetFontIndex(firstRead, 1, 0, 1, 0, 0);
        for (const std::string& key : fonts.keys()) {
            // Fonts written inline are passed over; an entry must be a reference to a font
            // dictionary.
            const Object ref = fonts.get(key);
            if (!ref.isIndirect() || !ref.isDictionary() || !ref.get("Type").isName("Font"))
                continue;
            const Object dict = ref.resolved();
            // Runs for the remaining fonts even after a match, so the appearance's fonts are all
            // entered in the map where possible.
            const int index = FindFontByDict(ref);
            if (index < 0)
                continue;
            if (chosen < 0) {
                const bool hit = resourceName ? key == name : dict.get("BaseFont").toName() == name;
                if (hit) {
                    chosen = index;
                    if (matched)
                        *matched = 1;
                } else {
                    // Remembered in the order of the dictionary; the first one is used if no name
                    // matches.
                    candidates.push_back(index);
                }
            }
        }
    }
    if (chosen >= 0)
        return chosen;
    if (!candidates.empty())
        return candidates.front();
    return firstRead.empty() ? -1 : GetFontIndex(firstRead, 1, 0, 1, 0, 0);
}

// Called by the font manager to find an installed file for a face. True means that the result was
// filled in, false lets the manager go on with its own means.
bool CPWL_FontMap::FindSystemFontHook(
    const qx::pdfcore::SystemFontRequest& request, qx::pdfcore::SystemFontResult& result)
{
    if (result.resolved)
        return false;
    // Charset 1 in the result is undecided, so the requested one is used.
    int charset = result.charset == 1 ? request.charset : result.charset;
    std::string face = request.face;
    int style = request.style;
    if (IsStandardFontName(face)) {
        if (charset == 0)
            return false;  // the core's standard fonts serve
        // In other charsets a standard name is searched as its installed counterpart:
        // "Helvetica-Bold" becomes Arial with the bold bit added to the style.
        const StandardFontInfo info = GetStandardFontInfo(face);
        face = info.family;
        style |= styleOf(info);
    }
    std::vector<std::string> names;
    const std::string normal = NormalizeFaceName(face);
    if (!normal.empty())
        names.push_back(normal);
    // The family the manager proposes is a second choice, unless it repeats the first.
    if (!result.family.empty() && (names.empty() || !equalsNoCase(result.family, names[0])))
        names.push_back(result.family);
    for (const std::string& candidate : names) {
        const auto fonts = qx::pdfcore::listSystemFonts(candidate);
        if (fonts.empty())
            continue;
        // The charset is demanded only if at least one file of the family covers it; otherwise -1
        // leaves style alone to decide, so the face is still used.
        int want = -1;
        if (charset != 1)
            for (const auto& f : fonts)
                if (std::find(f.charsets.begin(), f.charsets.end(), charset) != f.charsets.end())
                    want = charset;
        if (const auto* match = qx::pdfcore::matchSystemFont(fonts, style, want)) {
            result.font = *match;
            result.resolved = true;
            return true;
        }
    }
    return false;
}

// Gives the index of a font that can be embedded in place of a base-14 font, which would otherwise
// stay outside the file. The installed font of the same face is tried first, then a sans-serif
// one; if neither may be embedded or entered, the original index comes back.
int EmbeddedFontIndex(IPWL_FontMap* fontMap, int index, char16_t ch)
{
    const qx::pdfcore::FontProgram* program =
        fontMap && index >= 0 ? fontMap->GetFontProgram(index) : nullptr;
    if (!program || !program->isBase14())
        return index;
    std::string face;
    fontMap->GetFontFaceName(face, index);
    // Symbol fonts are left alone, because a text font has other glyphs at their codes.
    if (program->hasSymbolCmap() || face.find("Symbol") != std::string::npos ||
        face.find("Dingbats") != std::string::npos)
        return index;
    const bool bold = program->isBold();
    const bool italic = program->isItalic();
    // Without a given character, the letter A stands in to test whether a font can serve.
    const char32_t codePoint = ch ? char32_t(ch) : U'A';
    auto installed = qx::pdfcore::FontProgram::fromFontconfig(face, bold, italic, 0, codePoint);
    if (!installed || installed->embeddingForbidden())
        installed =
            qx::pdfcore::FontProgram::userSansSerif(std::u32string(1, codePoint), bold, italic);
    if (!installed || installed->embeddingForbidden())
        return index;
    // The replacement is entered under its own family name in charset 0, so asking again finds the
    // same entry.
    const int embedded = fontMap->AddFontProgram(installed.get(), installed->family(), 0, 0);
    return embedded >= 0 ? embedded : index;
}
