// The installed TrueType faces as the font lists of the program show them: one name per family,
// in fontconfig's enumeration order, and the faces of one family with their style and the
// Windows charsets their language coverage gives.
#pragma once

#include "pdfcore/font_face.h"

#include <string>
#include <utility>
#include <vector>

namespace qx::pdfcore {

// The family names of one installed font, each with its language ("en", "ja", ... or empty).
using FamilyNames = std::vector<std::pair<std::string, std::string>>;

// The face-name list from the family names of the installed fonts in enumeration order: one
// entry per family (the name in `language`, else the English name, else the first); a family
// whose entry is not plain ASCII is preceded by " " + its English name. A family seen before is
// left out.
std::vector<std::string> faceNameEntries(
    const std::vector<FamilyNames>& fonts, const std::string& language);

// The face-name list of the installed TrueType fonts (UTF-8), for the language of the process
// locale; enumerated on the first call and kept.
const std::vector<std::string>& installedTrueTypeFaceNames();

// One installed TrueType face of a family.
struct InstalledFace {
    std::string family;  // the name asked for
    int weight = 400;    // 100 to 900
    bool italic = false;
    std::vector<int> charsets;  // Windows charsets whose language the face covers
};

// The installed TrueType faces whose family (in any language) is `family`, in enumeration order.
std::vector<InstalledFace> installedTrueTypeFaces(const std::string& family);

// What FreeType reads of the installed face whose PostScript name is `postscriptName` (any
// format); not valid when no such face is installed. Looked up once a name and kept.
FontFace installedFaceNamed(const std::string& postscriptName);

}  // namespace qx::pdfcore
