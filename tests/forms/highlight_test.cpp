// Field highlighting: its settings live under "GlobalData\Widget" and reach the store only at
// the end.
#include "forms/highlight.h"

#include "forms_fixture.h"

namespace {

using qx::forms::test::FormsTestBase;

// Checks when CBF_HighLight touches the settings store. One object starts from a section without
// the four names, keeps its changes to itself while it lives and writes them when it is destroyed;
// a second object then reads them back. The inner block matters, because its closing brace is what
// ends the first object.
const QString kSection = QStringLiteral("GlobalData\\Widget");

class HighlightTest : public FormsTestBase {};

TEST_F(HighlightTest, SettingsAreReadAtStartAndWrittenOnlyAtTheEnd)
{
    IReader_RegistryManager* registry = app->GetRegistryManager();
    // With these names gone, the getters below must answer the built-in defaults.
    for (const char* name : {"HighLightBar", "HighLight", "HighLightColor", "ReqiredColor"})
        registry->DeleteValue(kSection, QString::fromLatin1(name));
    {
        CBF_HighLight high(app.get());
        EXPECT_EQ(high.GetBarFlag(), 1);
        EXPECT_EQ(high.GetHighlightFlag(), 1);
        EXPECT_EQ(high.GetHighlightColor(), 0xFFE4DDu);
        EXPECT_EQ(high.GetRequiredColor(), 0xFFB0B0u);
        high.SetHighlightColor(0x123456);
        high.SetHighlightFlag(0);
        // -1 is the default passed in, so getting it back means the name is not stored yet.
        EXPECT_EQ(registry->GetProfileInt(kSection, QStringLiteral("HighLightColor"), -1), -1);
        EXPECT_EQ(registry->GetProfileInt(kSection, QStringLiteral("HighLight"), -1), -1);
    }
    EXPECT_EQ(registry->GetProfileInt(kSection, QStringLiteral("HighLightColor"), -1), 0x123456);
    EXPECT_EQ(registry->GetProfileInt(kSection, QStringLiteral("HighLight"), -1), 0);
    // This colour was never set, yet its default is stored too.
    EXPECT_EQ(registry->GetProfileInt(kSection, QStringLiteral("ReqiredColor"), -1), 0xFFB0B0);
    CBF_HighLight again(app.get());
    EXPECT_EQ(again.GetHighlightColor(), 0x123456u);
    EXPECT_EQ(again.GetHighlightFlag(), 0);
    for (const char* name : {"HighLightBar", "HighLight", "HighLightColor", "ReqiredColor"})
        registry->DeleteValue(kSection, QString::fromLatin1(name));
}

}  // namespace
