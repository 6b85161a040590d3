// The system font list: from a face-name list of the core's form, and from the installed fonts
// the set-up script provides (the DejaVu faces).
#include "editing/format_tool_sysfont.h"

#include <gtest/gtest.h>

namespace {

// GetAt writes through its references and leaves them alone for an index outside the list, so a
// bad i gives an empty string here rather than a failure.
QString faceAt(IPDE_SysFont& list, int i)
{
    QString face, english;
    list.GetAt(i, face, english);
    return face;
}

TEST(SysFontList, RecordsFromTheCoreListSortedByUtf16Units)
{
    CPDE_FormatToolSysFontImpl list;
    // A localised face comes after " " + its English name.
    list.Build({"Arial Black", "MicrosoftYaHei", " MS Mincho", "\xEF\xBC\xAD\xEF\xBC\xB3 明朝",
        "Arial", "arial narrow", "Times New Roman", "\xF0\x9F\x98\x80 Emoji", "Micro Sans"});
    // Nine names give eight records, since " MS Mincho" only supplies the English name of the face
    // after it. Capitals sort before small letters, so "arial narrow" follows "Times New Roman".
    // The emoji's first UTF-16 unit is 0xD83D, below the full-width M at 0xFF2D, so it comes
    // before Mincho; sorting by code point would swap them.
    const QStringList expected = {QStringLiteral("Arial"), QStringLiteral("Arial Black"),
        QStringLiteral("Micro Sans"), QStringLiteral("Microsoft YaHei"),
        QStringLiteral("Times New Roman"), QStringLiteral("arial narrow"),
        QString::fromUtf8("\xF0\x9F\x98\x80 Emoji"), QString::fromUtf8("ＭＳ 明朝")};
    // Must stop the test on a mismatch, because the loop indexes expected by the list's own count.
    ASSERT_EQ(list.GetCount(), expected.size());
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(faceAt(list, i), expected[i]) << i;
    EXPECT_EQ(list.FaceNames(), expected);

    // Built once.
    list.Build({"Other"});
    EXPECT_EQ(list.GetCount(), expected.size());

    // Filled beforehand so that a write shows. Neither -1 nor the count itself, one past the last
    // record, may touch either string.
    QString face = QStringLiteral("kept"), english = QStringLiteral("kept");
    list.GetAt(-1, face, english);
    list.GetAt(list.GetCount(), face, english);
    EXPECT_EQ(face, u"kept");
    EXPECT_EQ(english, u"kept");

    QString out;
    const QString mincho = QString::fromUtf8("ＭＳ 明朝");
    // The lookup goes from face to English name. A face without a separate English name answers
    // with itself, and the match is exact: "arial" finds nothing although "Arial" is listed.
    EXPECT_EQ(list.GetEnglishName(out, mincho), u"MS Mincho");
    EXPECT_EQ(list.GetEnglishName(out, QStringLiteral("Arial")), u"Arial");
    EXPECT_TRUE(list.GetEnglishName(out, QStringLiteral("arial")).isEmpty());
    EXPECT_EQ(list.Contains(QStringLiteral("Arial Black")), 1);
    EXPECT_EQ(list.Contains(QStringLiteral("Arial black")), 0);

    // Hyphens and missing spaces do not prevent a match, and an English name leads to the
    // localised face: "MS-Mincho" gives the full-width Mincho. Case still counts, so "times new
    // roman" matches nothing and comes back as given, like any unknown name.
    const struct {
        const char* name;
        QString face;
    } names[] = {{"Times-New Roman", QStringLiteral("Times New Roman")},
        {"TimesNewRoman", QStringLiteral("Times New Roman")}, {"MS-Mincho", mincho},
        {"ＭＳ 明朝", mincho}, {"Microsoft YaHei", QStringLiteral("Microsoft YaHei")},
        {"times new roman", QStringLiteral("times new roman")},
        {"Nothing", QStringLiteral("Nothing")}};
    for (const auto& c : names)
        EXPECT_EQ(list.NormalizeFontName(out, QString::fromUtf8(c.name)), c.face) << c.name;

    // A tag is four letters, and the first face in sorted order that begins with them wins: "Micr"
    // gives "Micro Sans", not "Microsoft YaHei". Five letters find nothing, even "Arial" with that
    // face in the list. "aria" skips the capitalised faces.
    const struct {
        const char* tag;
        const char* face;
    } tags[] = {{"Micr", "Micro Sans"}, {"Aria", "Arial"}, {"Arial", ""}, {"aria", "arial narrow"},
        {"Zzzz", ""}};
    for (const auto& c : tags)
        EXPECT_EQ(list.FindByTag(out, QString::fromUtf8(c.tag)), QString::fromUtf8(c.face))
            << c.tag;
}

TEST(SysFontList, EmptyListAnswersEmpty)
{
    CPDE_FormatToolSysFontImpl list;
    // The typed empty vector selects the overload that takes names; Build() without an argument
    // reads the installed fonts instead.
    list.Build(std::vector<std::string> {});
    QString out = QStringLiteral("x");
    EXPECT_EQ(list.GetCount(), 0);
    // With no face to match, the hyphen is kept: the name is returned whole, not half normalised.
    EXPECT_EQ(list.NormalizeFontName(out, QStringLiteral("Arial-Bold")), u"Arial-Bold");
    EXPECT_TRUE(list.FindByTag(out, QStringLiteral("Aria")).isEmpty());
    EXPECT_TRUE(list.GetEnglishName(out, QStringLiteral("Arial")).isEmpty());
}

TEST(SysFontList, InstalledDejaVuFaces)
{
    CPDE_FormatToolSysFontImpl list;
    list.Build();
    ASSERT_GT(list.GetCount(), 0);
    // Tests "not less" rather than "greater", so equal neighbours would pass.
    for (int i = 1; i < list.GetCount(); ++i)
        EXPECT_FALSE(qx::editing::utf16Less(faceAt(list, i), faceAt(list, i - 1))) << i;

    QString out;
    EXPECT_EQ(list.NormalizeFontName(out, QStringLiteral("DejaVu-Sans")), u"DejaVu Sans");
    EXPECT_EQ(list.NormalizeFontName(out, QStringLiteral("DejaVuSerif")), u"DejaVu Serif");
    EXPECT_EQ(list.Contains(QStringLiteral("DejaVu Sans Mono")), 1);
    // The first face of that tag in sorted order.
    int first = -1;
    // Stops at the first hit. Without a DejaVu face, first stays -1 and faceAt gives an empty
    // string.
    for (int i = 0; i < list.GetCount() && first < 0; ++i)
        if (faceAt(list, i).startsWith(u"DejaV"))
            first = i;
    // left(4) cuts the text to "Deja", the tag length that FindByTag matches.
    EXPECT_EQ(list.FindByTag(out, QStringLiteral("DejaV").left(4)), faceAt(list, first));

    CPDE_FormatToolLogFontsImpl plain, bold;
    list.EnumFaceStyles(QStringLiteral("DejaVu Sans"), &plain);
    // The style after the comma does not filter: both calls must yield the same fonts with the
    // same weights in the same order.
    list.EnumFaceStyles(QStringLiteral("DejaVu Sans,Bold"), &bold);
    ASSERT_FALSE(plain.fonts.isEmpty());
    // Guards the loop below, which reads both lists with one index.
    ASSERT_EQ(plain.fonts.size(), bold.fonts.size());
    bool hasBold = false, hasItalic = false, hasAnsi = false;
    for (int i = 0; i < plain.fonts.size(); ++i) {
        EXPECT_EQ(plain.fonts[i].lfFaceName, u"DejaVu Sans");
        EXPECT_EQ(plain.fonts[i].lfWeight, bold.fonts[i].lfWeight);
        // 700 is the LOGFONT weight for bold; character set 0, checked below, is ANSI.
        hasBold |= plain.fonts[i].lfWeight >= 700;
        hasItalic |= plain.fonts[i].lfItalic != 0;
        hasAnsi |= plain.fonts[i].lfCharSet == 0;
    }
    EXPECT_TRUE(hasBold);
    EXPECT_TRUE(hasItalic);
    EXPECT_TRUE(hasAnsi);

    // A family with ANSI faces answers ANSI (or the screen's set when a face has it); an
    // unknown family the screen's set.
    int charset = -1;
    list.GetCharset(&charset, QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(charset == 0 || charset == qx::editing::screenTextCharset());
    list.GetCharset(&charset, QStringLiteral("No Such Family"));
    EXPECT_EQ(charset, qx::editing::screenTextCharset());
    CPDE_FormatToolLogFontsImpl none;
    list.EnumFaceStyles(QStringLiteral("No Such Family"), &none);
    EXPECT_TRUE(none.fonts.isEmpty());

    LOGFONTW font;
    // The answer is 1 for an installed family and 0 otherwise, and the requested face name stays
    // as it was in both cases.
    font.lfFaceName = QStringLiteral("DejaVu Serif");
    EXPECT_EQ(FindFontFamily(&font), 1);
    EXPECT_EQ(font.lfFaceName, u"DejaVu Serif");
    LOGFONTW missing;
    missing.lfFaceName = QStringLiteral("No Such Family");
    EXPECT_EQ(FindFontFamily(&missing), 0);
    EXPECT_EQ(missing.lfFaceName, u"No Such Family");
}

}  // namespace
