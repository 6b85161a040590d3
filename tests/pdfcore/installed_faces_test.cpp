// The installed TrueType faces: the face-name list's rules and what fontconfig gives for the
// DejaVu fonts the set-up script installs.
#include "pdfcore/installed_faces.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qx::pdfcore::FamilyNames;

// Covers the naming rule: where a family has a different name in the asked language, that name
// follows the English one, which then starts with a space; otherwise the plain name stands alone.
TEST(InstalledFaces, OneEntryPerFamilyLocalisedAfterItsEnglishName)
{
    // The edge cases are a repeated family, a Japanese name equal to the English one, a name with
    // no language and a font with no names, which yields no entry.
    const std::vector<FamilyNames> fonts = {
        {{"DejaVu Sans", "en"}},
        {{"MS Mincho", "en"}, {"ＭＳ 明朝", "ja"}},
        {{"DejaVu Sans", "en"}},  // another style of a family seen before
        {{"Noto Sans CJK JP", "en"}, {"Noto Sans CJK JP", "ja"}},
        {{"Kozuka", ""}},
        {},
    };
    // Both "ja-jp" and "ja" pick names tagged "ja". Entries keep the order in which families first
    // appear, so Kozuka stays last.
    const struct {
        const char* language;
        std::vector<std::string> entries;
    } cases[] = {
        {"ja-jp", {"DejaVu Sans", " MS Mincho", "ＭＳ 明朝", "Noto Sans CJK JP", "Kozuka"}},
        {"ja", {"DejaVu Sans", " MS Mincho", "ＭＳ 明朝", "Noto Sans CJK JP", "Kozuka"}},
        {"en-us", {"DejaVu Sans", "MS Mincho", "Noto Sans CJK JP", "Kozuka"}},
        {"", {"DejaVu Sans", "MS Mincho", "Noto Sans CJK JP", "Kozuka"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qx::pdfcore::faceNameEntries(fonts, c.language), c.entries) << c.language;
}

TEST(InstalledFaces, DejaVuFamiliesAndTheirStyles)
{
    const std::vector<std::string>& names = qx::pdfcore::installedTrueTypeFaceNames();
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"})
        EXPECT_EQ(std::count(names.begin(), names.end(), family), 1) << family;
    EXPECT_EQ(&names, &qx::pdfcore::installedTrueTypeFaceNames());  // filled once

    const std::vector<qx::pdfcore::InstalledFace> faces =
        qx::pdfcore::installedTrueTypeFaces("DejaVu Sans Mono");
    // A lower bound, so further installed styles do not fail the test.
    ASSERT_GE(faces.size(), 4u);
    bool boldItalic = false, regular = false;
    for (const auto& f : faces) {
        EXPECT_EQ(f.family, "DejaVu Sans Mono");
        boldItalic |= f.weight == 700 && f.italic;
        regular |= f.weight == 400 && !f.italic;
        EXPECT_NE(std::find(f.charsets.begin(), f.charsets.end(), 0), f.charsets.end());
    }
    EXPECT_TRUE(boldItalic);
    EXPECT_TRUE(regular);
    // fontconfig matching normally substitutes a near font, but an unknown or empty family must
    // give no faces.
    EXPECT_TRUE(qx::pdfcore::installedTrueTypeFaces("No Such Family").empty());
    EXPECT_TRUE(qx::pdfcore::installedTrueTypeFaces("").empty());
}

}  // namespace
