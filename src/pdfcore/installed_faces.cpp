/*
 * Answers questions about installed fonts through fontconfig. The list of family names and the
 * faces of one family both run over forEachTrueTypeFont, which owns the query and hands each
 * font's pattern to a callback; the lookup by PostScript name makes its own query, of any font
 * format, and reads the font file found. The name list and the looked-up faces are kept in
 * function statics for the life of the process, so later changes to the installed fonts do not
 * alter them, while the faces of a family are asked for anew on each call.
 */
#include "pdfcore/installed_faces.h"

#include "pdfcore/font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

namespace qx::pdfcore {

namespace {

bool isPlainAscii(const std::string& s)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xE3 would be negative there and
    // pass as below 0x80.
    return std::all_of(
        s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// "ja_JP.UTF-8" -> "ja-jp".
std::string normalisedLanguage(std::string lang)
{
    // With neither mark present find_first_of gives npos, and substr keeps the whole string.
    lang = lang.substr(0, lang.find_first_of(".@"));
    for (char& c : lang)
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lang;
}

// `wanted` must already be normalised, as only the font's language is normalised here. The match
// runs one way: a font's "ja" serves "ja-jp", but a font's "zh-tw" serves neither "zh-cn" nor
// "zh". The added "-" keeps a shorter code from matching the start of a longer one.
bool languageMatches(const std::string& fontLang, const std::string& wanted)
{
    if (wanted.empty() || fontLang.empty())
        return false;
    const std::string a = normalisedLanguage(fontLang);
    if (a == wanted)
        return true;
    // A font language without region matches the primary subtag ("ja" for "ja-jp").
    return a.find('-') == std::string::npos && wanted.compare(0, a.size() + 1, a + "-") == 0;
}

std::string processLanguage()
{
    // The order is the one POSIX gives these variables, and one set to an empty string counts as
    // unset. With none set the empty result matches no font language, so English names are chosen.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v)
            return normalisedLanguage(v);
    return {};
}

FamilyNames familyNamesOf(FcPattern* p)
{
    FamilyNames names;
    FcChar8* family = nullptr;
    // Names and languages are parallel lists in the pattern: entry i of one belongs to entry i of
    // the other. The strings belong to the pattern and are copied here.
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        FcChar8* lang = nullptr;
        std::string language;
        if (FcPatternGetString(p, FC_FAMILYLANG, i, &lang) == FcResultMatch && lang)
            language = reinterpret_cast<const char*>(lang);
        names.emplace_back(reinterpret_cast<const char*>(family), language);
    }
    return names;
}

// The installed TrueType fonts (FcFontList of that format), handed to `visit` in order.
template <class Visit> void forEachTrueTypeFont(const std::string& family, Visit visit)
{
    if (!FcInit())
        return;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The listed patterns carry only these properties, so a callback that needs another one must
    // have it added here.
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_WEIGHT, FC_SLANT, FC_LANG, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        // The patterns belong to the set and die with it below; `visit` must copy whatever it
        // wants to keep.
        for (int i = 0; i < set->nfont; ++i)
            visit(set->fonts[i]);
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
}

}  // namespace

std::vector<std::string> faceNameEntries(
    const std::vector<FamilyNames>& fonts, const std::string& language)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const FamilyNames& names : fonts) {
        if (names.empty())
            continue;
        // The first name stands in when none is marked "en".
        std::string english = names.front().first;
        for (const auto& [name, lang] : names)
            if (lang == "en") {
                english = name;
                break;
            }
        std::string face = english;
        for (const auto& [name, lang] : names)
            if (languageMatches(lang, language)) {
                face = name;
                break;
            }
        // Fonts are compared by the name shown, so the regular and bold fonts of one family give a
        // single entry, at the place of the first.
        if (!seen.insert(face).second)
            continue;
        // For "ja-jp", a font named "Foo" (en) and "フー" (ja) gives " Foo" and then "フー"; for
        // "en-us" it gives "Foo" alone.
        if (!isPlainAscii(face))
            out.push_back(" " + english);
        out.push_back(face);
    }
    return out;
}

const std::vector<std::string>& installedTrueTypeFaceNames()
{
    // A function static is initialised once even when threads race to the first call, and the
    // reference returned stays valid. The locale is read at that moment too.
    static const std::vector<std::string> names = [] {
        std::vector<FamilyNames> fonts;
        forEachTrueTypeFont({}, [&](FcPattern* p) { fonts.push_back(familyNamesOf(p)); });
        return faceNameEntries(fonts, processLanguage());
    }();
    return names;
}

std::vector<InstalledFace> installedTrueTypeFaces(const std::string& family)
{
    std::vector<InstalledFace> out;
    // Without this an empty name would drop the family filter and list every TrueType font.
    if (family.empty())
        return out;
    forEachTrueTypeFont(family, [&](FcPattern* p) {
        InstalledFace face;
        face.family = family;
        // The getter leaves the variable alone when the pattern holds no such integer, so a face
        // without a weight counts as regular. fontconfig has its own scale: its bold, 200, becomes
        // 700.
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
        face.weight = std::clamp(FcWeightToOpenType(weight), 100, 900);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        // Oblique faces count as italic too.
        face.italic = slant != FC_SLANT_ROMAN;
        FcLangSet* langs = nullptr;
        // Only an exact language match counts; fontconfig's answer for the same language in
        // another territory is not enough. The language set belongs to the pattern and is not
        // freed here.
        if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch && langs)
            for (int cs : kKnownCharsets)
                if (const char* lang = languageOfCharset(cs))
                    if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) ==
                        FcLangEqual)
                        face.charsets.push_back(cs);
        out.push_back(std::move(face));
    });
    return out;
}

FontFace installedFaceNamed(const std::string& postscriptName)
{
    static std::mutex mutex;
    static std::map<std::string, FontFace> known;
    // Held through the file reading as well, so two threads asking for the same name do not both
    // load the font.
    std::lock_guard lock(mutex);
    if (const auto it = known.find(postscriptName); it != known.end())
        return it->second;
    FontFace face;
    if (!postscriptName.empty() && FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(
            pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postscriptName.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            FcChar8* file = nullptr;
            int index = 0;
            // The first match is taken. `file` points into the set, so the font has to be read
            // before the set is destroyed.
            if (set->nfont > 0 &&
                FcPatternGetString(set->fonts[0], FC_FILE, 0, &file) == FcResultMatch && file) {
                FcPatternGetInteger(set->fonts[0], FC_INDEX, 0, &index);
                std::ifstream in(reinterpret_cast<const char*>(file), std::ios::binary);
                const std::string program(
                    (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // fontconfig keeps a variable font's instance number in the upper 16 bits of the
                // index; the mask leaves the face's place in the file, 0x20001 giving 1.
                if (!program.empty())
                    face = readFontFace(program, index & 0xffff);
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    // The character map is the program's own; only the face's description is used.
    face.cmap.clear();
    face.advances.clear();
    // A failed lookup is stored too, so an unknown name is not searched for again.
    known.emplace(postscriptName, face);
    return face;
}

}  // namespace qx::pdfcore
