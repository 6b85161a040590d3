// Default-appearance strings and dash pattern values.
#include "annot/markup/dash_pattern.h"
#include "annot/markup/def_appearance.h"

#include <gtest/gtest.h>

namespace {

TEST(DefAppearanceTest, ReadsFontLeadingAndColours)
{
    // The string has a font and a fill colour but no stroke colour, so one object serves both the
    // found and the not-found checks.
    const CPDE_MarkupAnnotDefAppearance da("/Helv 12 Tf 0 g");
    QByteArray name;
    float size = -1;
    da.GetFont(&name, &size);
    EXPECT_EQ(name, "Helv");
    EXPECT_EQ(size, 12.0f);
    COLORREF c = 0x123456;
    int type = 0;
    da.GetColor(&c, &type, 0);
    EXPECT_EQ(type, kDAColorGray);
    EXPECT_EQ(c, MakeColorRef(0, 0, 0));
    EXPECT_FALSE(da.HasColor(1));
    // Asking for a stroke colour when only the fill operator g is present must leave both outputs
    // as they were; hence the fresh start values.
    c = 0x123456;
    type = 0;
    da.GetColor(&c, &type, 1);
    EXPECT_EQ(c, 0x123456u);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(da.GetOperatorString("Tf", 2), "/Helv 12 Tf");
    // The result runs from the start of the string through the operator, so it includes the 0 g
    // before the font and not just the two operands of Tf.
    EXPECT_EQ(CPDE_MarkupAnnotDefAppearance("0 g /Helv 12 Tf").GetOperatorString("Tf", 2),
        "0 g /Helv 12 Tf");

    struct Case {
        const char* da;
        BOOL stroke;
        int type;  // 0: no colour
        COLORREF color;
    };
    // Components are cut to whole numbers: 0.5 * 255 = 127.5 gives 127. In CMYK, 1 0 0 0 takes
    // away all red and leaves 0, 255, 255. Two operands are too few for rg, but in the /Helv row
    // the name fills the third place and counts as 0, which gives black.
    const Case cases[] = {
        {"0.5 g", 0, kDAColorGray, MakeColorRef(127, 127, 127)},
        {"0 0 0 1 k", 0, kDAColorCMYK, MakeColorRef(0, 0, 0)},
        {"1 0 0 0 k", 0, kDAColorCMYK, MakeColorRef(0, 255, 255)},
        {"0 0 1 RG", 1, kDAColorRGB, MakeColorRef(0, 0, 255)},
        {"0 0 rg", 0, 0, 0},
        {"/Helv 0 0 rg", 0, kDAColorRGB, MakeColorRef(0, 0, 0)},
        {"0 0 1 RG", 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.da);
        const CPDE_MarkupAnnotDefAppearance d(k.da);
        COLORREF color = 0xABCDEF;
        int t = 0;
        d.GetColor(&color, &t, k.stroke);
        EXPECT_EQ(t, k.type);
        EXPECT_EQ(d.HasColor(k.stroke), k.type != 0);
        EXPECT_EQ(color, k.type ? k.color : 0xABCDEFu);
    }

    // An empty string: empty font, size 0, leading untouched.
    const CPDE_MarkupAnnotDefAppearance empty;
    // Values other than the expected ones, so the checks show that GetFont writes its outputs even
    // for an empty string.
    size = 5;
    name = "x";
    empty.GetFont(&name, &size);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(size, 0.0f);
    float leading = 7;
    empty.GetTextLeading(&leading);
    EXPECT_EQ(leading, 7.0f);
    // With a font but no leading operator the leading is set to 0, unlike the empty string, which
    // left the 7 in place.
    CPDE_MarkupAnnotDefAppearance("/Helv 9 Tf").GetTextLeading(&leading);
    EXPECT_EQ(leading, 0.0f);
    CPDE_MarkupAnnotDefAppearance("/Helv 9 Tf 11.5 TL 11.5 Tl").GetTextLeading(&leading);
    EXPECT_EQ(leading, 11.5f);
    EXPECT_FALSE(empty.HasOperator("Tf", 0));
}

TEST(DefAppearanceTest, WritesColoursAndFonts)
{
    struct Case {
        const char* before;
        COLORREF color;
        int type;
        BOOL stroke;
        const char* after;
    };
    // An old colour of the same kind is cut out and the new one goes in its place with a space
    // before it, which explains the double spaces. Fill and stroke are independent, so writing RG
    // keeps 0 g. The unknown type 7 only removes. When a colour occurs twice, both places are
    // rewritten.
    const Case cases[] = {
        {"/Helv 12 Tf 0 g", MakeColorRef(255, 0, 0), kDAColorRGB, 0, "/Helv 12 Tf  1 0 0 rg"},
        {"/Helv 12 Tf 0 g", MakeColorRef(0, 0, 255), kDAColorRGB, 1, "/Helv 12 Tf 0 g 0 0 1 RG"},
        {"0 g", MakeColorRef(255, 255, 255), kDAColorGray, 0, " 1 g"},
        {"", MakeColorRef(255, 0, 0), kDAColorCMYK, 0, " 0 1 1 0 k"},
        {"/Helv 12 Tf 1 0 0 rg", MakeColorRef(255, 0, 0), 7, 0, "/Helv 12 Tf "},
        {"1 0 0 rg /F 1 Tf 1 0 0 rg", MakeColorRef(0, 0, 0), kDAColorGray, 0, " 0 g /F 1 Tf  0 g"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.before);
        CPDE_MarkupAnnotDefAppearance da(k.before);
        da.SetColor(k.color, k.type, k.stroke);
        EXPECT_EQ(da.GetString(), k.after);
    }

    struct FontCase {
        const char* before;
        QByteArray font;
        float size;
        const char* after;
    };
    // An existing Tf is replaced where it stands; otherwise the font is appended. A name given
    // with its slash is appended without a space, which still parses because a slash starts a new
    // token. Space and # are written as #20 and #23, and an empty name changes nothing.
    const FontCase fonts[] = {
        {"/Cour 9 Tf 0 g", "Helv", 10, " /Helv 10 Tf 0 g"},
        {"0 g", "/Helv", 8.5f, "0 g/Helv 8.5 Tf"},
        {"0 g /Cour 9 Tf", "Helv", 10, "0 g  /Helv 10 Tf"},
        {"0 g", "Arial Bold#", 12, "0 g /Arial#20Bold#23 12 Tf"},
        {"0 g", "", 12, "0 g"},
    };
    for (const FontCase& k : fonts) {
        SCOPED_TRACE(k.before);
        CPDE_MarkupAnnotDefAppearance da(k.before);
        SetDefaultAppearanceFont(&da, k.font, k.size);
        EXPECT_EQ(da.GetString(), k.after);
    }
    // A written font reads back.
    CPDE_MarkupAnnotDefAppearance da("0 g");
    SetDefaultAppearanceFont(&da, "Zi Ti", 11);
    QByteArray name;
    float size = 0;
    da.GetFont(&name, &size);
    // Reading does not undo the escaping: the name comes back as it stands in the string, with #20
    // for the space.
    EXPECT_EQ(name, "Zi#20Ti");
    EXPECT_EQ(size, 11.0f);
}

// Builds a pattern for the tests. The phase is set last because SetCount resets it to 0, and an
// empty list skips SetCount so that the pattern stays in its default state.
CPDE_MarkupAnnotDashPattern pattern(std::initializer_list<PDE_DashPair> pairs, int phase = 0)
{
    CPDE_MarkupAnnotDashPattern p;
    if (pairs.size()) {
        p.SetCount(int(pairs.size()));
        int i = 0;
        for (const PDE_DashPair& pair : pairs)
            p.m_pEntries[i++] = pair;
    }
    p.m_nPhase = phase;
    return p;
}

TEST(DashPatternTest, ComparesCopiesAndNormalizes)
{
    EXPECT_TRUE(pattern({}) == pattern({}));
    EXPECT_TRUE(pattern({}, 1) != pattern({}, 2));
    EXPECT_TRUE(pattern({{3, 2}}) == pattern({{3, 2}}));
    EXPECT_TRUE(pattern({{3, 2}}) != pattern({{3, 1}}));
    EXPECT_TRUE(pattern({{3, 2}}) != pattern({{3, 2}, {1, 1}}));

    CPDE_MarkupAnnotDashPattern source = pattern({{1, 2}, {3, 4}, {5, 6}}, 2);
    CPDE_MarkupAnnotDashPattern copy = pattern({{9, 9}});
    // The target already holds one pair, so the assignment has to replace its storage. Changing
    // the source afterwards shows that the copy has pairs of its own.
    copy = source;
    source.m_pEntries[0].dash = 100;
    ASSERT_EQ(copy.m_nCount, 3);
    EXPECT_EQ(copy.m_pEntries[0].dash, 1);
    EXPECT_EQ(copy.m_pEntries[2].gap, 6);
    EXPECT_EQ(copy.m_nPhase, 2);
    const CPDE_MarkupAnnotDashPattern constructed(copy);
    EXPECT_TRUE(constructed == copy);

    // SetCount starts afresh even when it shrinks: the second pair was 3, 4 and is now 0, 0, and
    // the phase goes from 2 to 0.
    copy.SetCount(2);
    EXPECT_EQ(copy.m_nPhase, 0);
    ASSERT_EQ(copy.m_nCount, 2);
    EXPECT_EQ(copy.m_pEntries[1].dash, 0);
    EXPECT_EQ(copy.m_pEntries[1].gap, 0);

    // A count no allocation can serve: the pairs are missing until normalized.
    CPDE_MarkupAnnotDashPattern failed;
    failed.SetCount(1 << 29);
    EXPECT_EQ(failed.m_pEntries, nullptr);
    // With a count but no pairs there is nothing to compare, so such a pattern is unequal even to
    // itself. Normalize sets the count to 0, after which it equals a default pattern.
    EXPECT_TRUE(failed != failed);
    failed.Normalize();
    EXPECT_EQ(failed.m_nCount, 0);
    EXPECT_TRUE(failed == CPDE_MarkupAnnotDashPattern());
    copy.Clear();
    EXPECT_EQ(copy.m_nCount, 0);
    EXPECT_EQ(copy.m_pEntries, nullptr);
}

}  // namespace
