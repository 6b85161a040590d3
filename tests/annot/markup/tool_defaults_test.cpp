// The comment tools' default readers on the real settings store, and the standard font-name
// tests.
#include "../annot_fixture.h"

#include "annot/markup/tool_defaults.h"
#include "host/pe_document.h"

namespace {

using namespace qx::annot::test;

// Tests that write to the real store, all under one section of their own. The section is removed
// after each test, so none sees values left by another.
class ToolDefaultsTest : public AnnotTestBase {
protected:
    IReader_RegistryManager* store() { return app->GetRegistryManager(); }
    void write(const char* name, const QString& value)
    {
        store()->WriteProfileString(kSection, QString::fromLatin1(name), &value);
    }
    void writeInt(const char* name, int value)
    {
        store()->WriteProfileInt(kSection, QString::fromLatin1(name), value);
    }
    // The section goes first, while app is still there to hand out the store. Without the deletion
    // the next test could read old values, and the dash pattern test relies on finding nothing
    // stored at its start.
    void TearDown() override
    {
        store()->DeleteSection(kSection);
        AnnotTestBase::TearDown();
    }
    const QString kSection = QStringLiteral("Annotation\\ToolDefaultsTest");
};

TEST_F(ToolDefaultsTest, BorderTypesAreReadByTheirExactNames)
{
    // The default differs from the stored name's own number in each of the known names, so an
    // answer of the default cannot pass for a match. Solid has default 4 and must give 1. An empty
    // or unknown name gives the default back.
    const struct {
        const char* stored;
        int def;
        int expected;
    } cases[] = {
        {"Solid", 4, 1},
        {"Dashed", 1, 2},
        {"Beveled", 1, 3},
        {"Inset", 1, 4},
        {"Underline", 1, 5},
        {"Cloudy", 1, 6},
        {"solid", 4, 4},  // case matters
        {"", 3, 3},
        {"Dotted", 2, 2},
    };
    for (const auto& c : cases) {
        write("BorderType", QString::fromLatin1(c.stored));
        EXPECT_EQ(LoadAnnotDefaultBorderType(store(), kSection, c.def), c.expected) << c.stored;
    }
    // A value that does not exist is a separate case from the empty string tested in the loop, and
    // it also ends in the default.
    store()->DeleteValue(kSection, QStringLiteral("BorderType"));
    EXPECT_EQ(LoadAnnotDefaultBorderType(store(), kSection, 5), 5) << "missing value";
}

TEST_F(ToolDefaultsTest, LineEndingNamesGiveTheirStyles)
{
    // "None" is a real style with number 0, whereas an empty text means no choice and gives the
    // default: with default 4 the two answers are 0 and 4. Case matters here too, so "openarrow"
    // falls back to 3.
    const struct {
        const char* stored;
        int def;
        int expected;
    } cases[] = {
        {"None", 4, 0},
        {"", 4, 4},
        {"Square", 0, 1},
        {"OpenArrow", 0, 4},
        {"Slash", 0, 9},
        {"openarrow", 3, 3},
        {"Bogus", 2, 2},
    };
    for (const auto& c : cases) {
        // The same text is stored for both ends of the line, because the two readers are expected
        // to translate names alike.
        write("LineEnding", QString::fromLatin1(c.stored));
        write("LineStarting", QString::fromLatin1(c.stored));
        EXPECT_EQ(ReadLineEndingSetting(store(), kSection, c.def), c.expected) << c.stored;
        EXPECT_EQ(LoadAnnotDefaultLineStarting(store(), kSection, c.def), c.expected) << c.stored;
    }
}

TEST_F(ToolDefaultsTest, DashPatternTextIsSplitAndNormalised)
{
    CPDE_MarkupAnnotDashPattern def;
    def.SetCount(1);
    def.m_pEntries[0] = {4, 4};
    // Nothing stored: the default comes back through its own text.
    CPDE_MarkupAnnotDashPattern p = LoadAnnotDefaultDashPattern(store(), kSection, def);
    EXPECT_TRUE(p == def);

    // The first number is the phase and the rest are pairs of dash and gap. "2 3 2 1 1" gives
    // phase 2 with the pairs 3,2 and 1,1. A stored empty text gives the empty pattern and not the
    // default, unlike the name readers above.
    const struct {
        const char* stored;
        int phase;
        std::vector<std::pair<int, int>> pairs;
    } cases[] = {
        {"0 3 2", 0, {{3, 2}}},
        {"5", 0, {}},  // a phase without pairs normalises to the empty pattern
        {"2 3 2 1 1", 2, {{3, 2}, {1, 1}}},
        {"1 6 3 9", 1, {{6, 3}}},  // the odd word is left over
        {"  0   3  2 ", 0, {{3, 2}}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        write("DashPattern", QString::fromLatin1(c.stored));
        // The default passed in has one pair. If a reader fell back to it for "5" or the empty
        // text, the count would be 1 where 0 is expected.
        p = LoadAnnotDefaultDashPattern(store(), kSection, def);
        EXPECT_EQ(p.m_nPhase, c.phase) << c.stored;
        // The loop indexes the expected pairs by the count that was read, so a wrong count has to
        // stop the test first.
        ASSERT_EQ(p.m_nCount, int(c.pairs.size())) << c.stored;
        for (int i = 0; i < p.m_nCount; ++i) {
            EXPECT_EQ(p.m_pEntries[i].dash, c.pairs[size_t(i)].first) << c.stored;
            EXPECT_EQ(p.m_pEntries[i].gap, c.pairs[size_t(i)].second) << c.stored;
        }
    }
}

TEST_F(ToolDefaultsTest, NumbersAndTextsPassTheDefaultThrough)
{
    // Nothing is stored yet, so each reader must hand back the default it was given.
    EXPECT_EQ(LoadAnnotDefaultColor(store(), kSection, 255), 255);
    EXPECT_EQ(LoadAnnotDefaultOpacity(store(), kSection, 100), 100);
    EXPECT_EQ(LoadAnnotDefaultHasSetting(store(), kSection, 0), 0);
    QString subject;
    LoadAnnotDefaultSubject(&subject, store(), kSection, QStringLiteral("Rectangle"));
    EXPECT_EQ(subject, QStringLiteral("Rectangle"));

    writeInt("Color", 0x0000FF);
    writeInt("FillColor", 0x00FF00);
    writeInt("Opacity", 40);
    writeInt("Thickness", 3);
    writeInt("CloudyPattern", 2);
    // Any value other than 0 would do here: the reader reduces it to a flag, so the stored 7 is
    // expected back as 1.
    writeInt("HasSetting", 7);
    write("Subject", QStringLiteral("Cloud"));
    EXPECT_EQ(LoadAnnotDefaultColor(store(), kSection, 255), 0x0000FF);
    EXPECT_EQ(LoadAnnotDefaultFillColor(store(), kSection, 0), 0x00FF00);
    EXPECT_EQ(LoadAnnotDefaultOpacity(store(), kSection, 100), 40);
    EXPECT_EQ(LoadAnnotDefaultThickness(store(), kSection, 1), 3);
    EXPECT_EQ(LoadAnnotDefaultCloudyPattern(store(), kSection, 0), 2);
    EXPECT_EQ(LoadAnnotDefaultHasSetting(store(), kSection, 0), 1);
    LoadAnnotDefaultSubject(&subject, store(), kSection, QStringLiteral("Rectangle"));
    EXPECT_EQ(subject, QStringLiteral("Cloud"));
}

TEST_F(ToolDefaultsTest, AuthorComesFromTheSettingsUnlessTheDocumentHasAnAuthorMode)
{
    write("Author", QStringLiteral("Stored Author"));
    QString author;
    // The reader accepts a null document and then goes by the stored value alone.
    LoadAnnotDefaultAuthor(&author, nullptr, store(), kSection, QStringLiteral("Default"));
    EXPECT_EQ(author, QStringLiteral("Stored Author")) << "without a document";

    open({pageWithAnnots("")});
    LoadAnnotDefaultAuthor(&author, doc(), store(), kSection, QStringLiteral("Default"));
    EXPECT_EQ(author, QStringLiteral("Stored Author")) << "author mode 0";
    // The stored author stays in the section, so the mode alone makes the difference: the stored
    // text is now passed over and the default is used.
    doc()->SetAuthorMode(1);
    ASSERT_NE(doc()->GetApp(), nullptr);
    LoadAnnotDefaultAuthor(&author, doc(), store(), kSection, QStringLiteral("Default"));
    EXPECT_EQ(author, QStringLiteral("Default")) << "author mode 1";
}

TEST(FontNames, BoldItalicAndStandardFamilies)
{
    // The four answers are independent of each other. Symbol has a family but does not count as a
    // standard name, the reverse of TimesNewRoman, and "CourierNew,Bold" is bold without being
    // standard. A caller cannot derive one answer from another.
    const struct {
        const char* name;
        BOOL bold, italic, standard, hasFamily;
        const char* family;
    } cases[] = {
        {"Helvetica", 0, 0, 1, 1, "Helvetica"}, {"Helvetica-Oblique", 0, 1, 1, 1, "Helvetica"},
        {"Helvetica-BoldOblique", 1, 1, 1, 1, "Helvetica"},
        {"Times-Bold", 1, 0, 1, 1, "Times Roman"}, {"Times-Roman", 0, 0, 1, 1, "Times Roman"},
        {"TimesNewRoman", 0, 0, 1, 0, ""},  // standard name, but no standard family
        {"Times New Roman", 0, 0, 0, 0, ""}, {"CourierNew,Bold", 1, 0, 0, 0, ""},
        {"Courier-BoldOblique", 1, 1, 1, 1, "Courier"}, {"Symbol", 0, 0, 0, 1, "Symbol"},
        {"ZapfDingbats", 0, 0, 0, 1, "ZapfDingbats"}, {"Arial", 0, 0, 0, 0, ""},
        {"ItalicSans", 0, 0, 0, 0, ""},      // Italic only at the start
        {"helvetica-bold", 0, 0, 0, 0, ""},  // exact case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsBoldFontName(c.name), c.bold) << c.name;
        EXPECT_EQ(IsItalicFontName(c.name), c.italic) << c.name;
        EXPECT_EQ(IsStandardFontName(c.name), c.standard) << c.name;
        // A marker text shows whether the output was touched. When no family is found, the
        // caller's value must stay as it was and not be cleared.
        QByteArray family("unchanged");
        EXPECT_EQ(GetStandardFontFamily(c.name, &family), c.hasFamily) << c.name;
        EXPECT_EQ(family, c.hasFamily ? QByteArray(c.family) : QByteArray("unchanged")) << c.name;
    }
}

}  // namespace
