/*
 * Checks how preferences travel between memory and the settings store: defaults on a first start,
 * text conversion, rewriting of sections, and the list of the last session. Tests seed or inspect
 * raw text through the store, while Load and Save go through the registry object of the fixture. A
 * small fake app records which tool Load asks for and supplies the tool whose name Save stores.
 * Several tests load into a second object, so that the values checked come from storage and not
 * from memory.
 */
#include "host_settings_fixture.h"

#include "host/app.h"
#include "host/preferences.h"
#include "host/tool.h"

#include <cstring>

using qx::platform::HKEY_CURRENT_USER;

namespace {

// Only the name matters here, since that is what Save stores as LastTool.
class NamedTool : public IPDE_Tool {
public:
    explicit NamedTool(QByteArray name)
        : m_name(std::move(name))
    {}
    QByteArray GetName() override { return m_name; }

private:
    QByteArray m_name;
};

// Records the tool asked for at load and answers a current tool at save.
class ToolApp : public IPDE_App {
public:
    void SetCurrentToolByName(const QByteArray& name, int parameter) override
    {
        requested = name;
        requestedParameter = parameter;
    }
    IPDE_Tool* GetCurrentTool() override { return current; }
    QByteArray requested;
    // Starts at -1 so that the 1 passed by Load cannot be mistaken for an untouched field.
    int requestedParameter = -1;
    IPDE_Tool* current = nullptr;
};

// Adds raw access to stored text, so that a test can see exactly what was written without going
// through the preferences' own conversions.
class PreferencesTest : public SettingsFixture {
protected:
    // The marker text tells a missing value from one stored as empty, a difference that several
    // checks rely on.
    QString stored(const QString& section, const QString& name)
    {
        return m_store->readString(
            HKEY_CURRENT_USER, appPath(section), name, QStringLiteral("<missing>"));
    }
    void put(const QString& section, const QString& name, const QString& text)
    {
        m_store->setString(HKEY_CURRENT_USER, appPath(section), name, text);
    }
    ToolApp m_app;
};

TEST_F(PreferencesTest, FirstStartKeepsDefaultsAndFirstSaveWritesEverything)
{
    CPE_Preferences p;
    // Nothing is stored yet, so each field checked below shows its default.
    p.Load(m_reg.get(), &m_app, 0);
    EXPECT_EQ(p.snapshotDpiCommon, 72);
    EXPECT_EQ(p.tabWidth, 150);
    EXPECT_EQ(p.zoomMode, 4);
    EXPECT_EQ(p.pageBackColor, 16777215);
    EXPECT_EQ(p.unitType, 1);
    EXPECT_EQ(p.firstRun, 1);
    EXPECT_DOUBLE_EQ(p.defaultZoom, 1.0);
    // With no LastTool stored, Load still asks for a tool and falls back to Hand.
    EXPECT_EQ(m_app.requested, QByteArray("Hand"));
    EXPECT_EQ(m_app.requestedParameter, 1);
    // Load alone leaves these sections behind, before anything is saved. ReadState is not among
    // them and appears only with Save.
    for (const char* s :
        {"Settings\\Commn", "Settings\\Print", "Settings\\ShowState", "Settings\\History\\Options",
            "Settings\\LevState", "Settings\\ShowFullScreen", "Settings\\Others"})
        EXPECT_TRUE(sectionExists(QString::fromLatin1(s))) << s;
    EXPECT_FALSE(sectionExists(QStringLiteral("Settings\\ReadState")));

    p.Save(m_reg.get(), &m_app);
    // Save writes 0 although the field still holds 1, so only the next start sees that the first
    // run is over.
    EXPECT_EQ(
        stored(QStringLiteral("Settings\\Commn"), QStringLiteral("FirstRun")), QStringLiteral("0"));
    // The fake app has no current tool at this point, so the value is left out instead of being
    // stored empty.
    EXPECT_EQ(stored(QStringLiteral("Settings\\Commn"), QStringLiteral("LastTool")),
        QStringLiteral("<missing>"));
    // Reals are stored as text with six decimals.
    EXPECT_EQ(stored(QStringLiteral("Settings\\ShowState"), QStringLiteral("DefaultZoom")),
        QStringLiteral("1.000000"));
    EXPECT_EQ(stored(QStringLiteral("Settings\\LevState"), QStringLiteral("PageBackClr")),
        QStringLiteral("16777215"));
    EXPECT_EQ(stored(QStringLiteral("Settings\\ReadState"), QStringLiteral("PageCount")),
        QStringLiteral("50"));
    EXPECT_EQ(stored(QStringLiteral("Settings\\EmbedDocAssoc"), QStringLiteral("EmbDoc")),
        QStringLiteral("0"));
    // An empty string, not the missing marker: the value is written even though it has no text.
    EXPECT_EQ(
        stored(QStringLiteral("Settings\\ShowFullScreen"), QStringLiteral("FullScreen_TransType")),
        QString());
    // Exact counts make a value that is added to or dropped from a section fail here, even if no
    // check names it.
    EXPECT_EQ(m_reg->GetValueCount(QStringLiteral("Settings\\Commn")),
        10);  // no PrintAsImages, no LastTool
    EXPECT_EQ(m_reg->GetValueCount(QStringLiteral("Settings\\LevState")), 11);
    EXPECT_EQ(m_reg->GetValueCount(QStringLiteral("Settings\\ShowFullScreen")), 12);

    CPE_Preferences again;
    again.Load(m_reg.get(), &m_app, 0);
    EXPECT_EQ(again.firstRun, 0);
}

TEST_F(PreferencesTest, UnitTypeEmptyIsPointsMissingIsTheLanguageDefault)
{
    struct Case {
        int language;
        int expected;
    } cases[] = {{0, 1}, {49011, 1}, {49111, 1}, {15, 2}, {49116, 2}};
    // No case finds a stored UnitType, so the language decides. Load must not store the default it
    // picks, or language 15 would read back the 1 of the cases before it.
    for (const Case& c : cases) {
        CPE_Preferences p;
        p.Load(m_reg.get(), nullptr, c.language);
        EXPECT_EQ(p.unitType, c.expected) << c.language;
    }
    // Empty is not missing: it converts to 0, where language 15 alone would have given 2.
    put(QStringLiteral("Settings\\LevState"), QStringLiteral("UnitType"), QString());
    CPE_Preferences p;
    p.Load(m_reg.get(), nullptr, 15);
    EXPECT_EQ(p.unitType, 0);
}

TEST_F(PreferencesTest, TextConversions)
{
    // Text without a leading number becomes 0, not the default of 150.
    put(QStringLiteral("Settings\\Commn"), QStringLiteral("TabWidth"), QStringLiteral("abc"));
    // Leading blanks are skipped and reading stops at the first character that is no digit, which
    // gives -12.
    put(QStringLiteral("Settings\\Commn"), QStringLiteral("MenuRow"), QStringLiteral("  -12xyz"));
    put(QStringLiteral("Settings\\Commn"), QStringLiteral("ExtractURL"),
        QString());  // empty keeps the default
    put(QStringLiteral("Settings\\ShowState"), QStringLiteral("DefaultZoom"),
        QStringLiteral(" 1.25"));
    put(QStringLiteral("Settings\\LevState"), QStringLiteral("PageForeClr"), QStringLiteral("255"));
    put(QStringLiteral("Settings\\Others"), QStringLiteral("OpenFolder"),
        QStringLiteral("/home/u/docs"));
    CPE_Preferences p;
    p.Load(m_reg.get(), nullptr, 0);
    EXPECT_EQ(p.tabWidth, 0);
    EXPECT_EQ(p.menuRow, -12);
    EXPECT_EQ(p.extractUrl, 1);
    EXPECT_DOUBLE_EQ(p.defaultZoom, 1.25);
    EXPECT_EQ(p.pageForeColor, 255);
    EXPECT_EQ(p.openFolder, QStringLiteral("/home/u/docs"));
    EXPECT_EQ(qx::host::FormatPreferenceReal(1.25), QStringLiteral("1.250000"));
}

TEST_F(PreferencesTest, SaveRecreatesSectionsSoUnknownValuesVanish)
{
    // An older place for this setting: Load reads it into printTextAsGraphics, and Save writes it
    // under Settings\Print instead and drops this value.
    put(QStringLiteral("Settings\\Commn"), QStringLiteral("PrintAsImages"), QStringLiteral("1"));
    put(QStringLiteral("Settings\\Commn"), QStringLiteral("Stranger"), QStringLiteral("x"));
    put(QStringLiteral("Settings\\ReadState"), QStringLiteral("Stranger"), QStringLiteral("x"));
    put(QStringLiteral("Settings\\IE"), QStringLiteral("Anything"), QStringLiteral("x"));
    // A nested section makes sure that Save removes Settings\IE with everything below it, not just
    // its own values.
    put(QStringLiteral("Settings\\IE\\Deeper"), QStringLiteral("Anything"), QStringLiteral("x"));
    CPE_Preferences p;
    p.Load(m_reg.get(), nullptr, 0);
    EXPECT_EQ(p.printTextAsGraphics, 1);

    p.Save(m_reg.get(), nullptr);
    EXPECT_EQ(stored(QStringLiteral("Settings\\Commn"), QStringLiteral("Stranger")),
        QStringLiteral("<missing>"));
    EXPECT_EQ(stored(QStringLiteral("Settings\\Commn"), QStringLiteral("PrintAsImages")),
        QStringLiteral("<missing>"));
    EXPECT_EQ(stored(QStringLiteral("Settings\\Print"), QStringLiteral("UseGraphicsPrintAsImages")),
        QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("Settings\\ReadState"), QStringLiteral("Stranger")),
        QStringLiteral("<missing>"));
    EXPECT_FALSE(sectionExists(QStringLiteral("Settings\\IE")));
}

TEST_F(PreferencesTest, LastToolSavedOnlyWithACurrentTool)
{
    // The name contains a space and has to come back unchanged after being saved and loaded.
    NamedTool tool("Select Text");
    m_app.current = &tool;
    CPE_Preferences p;
    p.Save(m_reg.get(), &m_app);
    EXPECT_EQ(stored(QStringLiteral("Settings\\Commn"), QStringLiteral("LastTool")),
        QStringLiteral("Select Text"));
    p.Load(m_reg.get(), &m_app, 0);
    EXPECT_EQ(m_app.requested, QByteArray("Select Text"));
}

TEST_F(PreferencesTest, LastSessionRoundTripWithNumberedSubSections)
{
    CPE_Preferences p;
    p.lastSession = 1;
    p.lastSessionActive = QStringLiteral("/b.pdf");
    CPE_LastSessionEntry a;
    a.number = 1;
    a.page = 3;
    a.top = 12.5f;
    a.left = -4.0f;
    // Deliberately neither 0 nor 1: it is stored as 1, so the field survives only as a flag.
    a.facing = 7;
    a.displayMode = 2;
    a.zoomFactor = 1.5f;
    a.zoomMode = 1;
    a.useCoverPage = 1;
    a.fileName = QStringLiteral("/a.pdf");
    CPE_LastSessionEntry b;
    // The number names the sub-section, padded to four digits: 1 becomes 0001 and 12 becomes 0012.
    b.number = 12;
    b.page = 9;  // not written: no file name
    p.lastSessionEntries = {a, b};
    // A leftover from an earlier list, which Save has to remove before it writes the new one.
    put(QStringLiteral("Settings\\History\\LastSession\\Old"), QStringLiteral("FileName"),
        QStringLiteral("/old.pdf"));
    p.Save(m_reg.get(), nullptr);
    // Save empties the list in memory, so the entries have to be filled again before another save
    // can store them.
    EXPECT_TRUE(p.lastSessionEntries.empty());

    const QString ls = QStringLiteral("Settings\\History\\LastSession");
    // Two, not three: Old is gone, while 0012 exists although it holds no values.
    ASSERT_EQ(m_reg->GetSubSectionCount(ls), 2);
    EXPECT_EQ(m_reg->GetSubSectionName(ls, 0), QStringLiteral("0001"));
    EXPECT_EQ(m_reg->GetSubSectionName(ls, 1), QStringLiteral("0012"));
    EXPECT_EQ(m_reg->GetValueCount(ls + QStringLiteral("\\0012")), 0);
    EXPECT_EQ(m_reg->GetProfileInt(ls + QStringLiteral("\\0001"), QStringLiteral("Facing"), -1), 1);

    CPE_Preferences q;
    q.Load(m_reg.get(), nullptr, 0);
    // The section without values still counts as an entry, so positions in the list follow the
    // sub-sections.
    ASSERT_EQ(q.lastSessionCount, 2);
    ASSERT_EQ(q.lastSessionEntries.size(), 2u);
    const CPE_LastSessionEntry& r = q.lastSessionEntries[0];
    // The number is not restored: entry 0001 comes back with 0, and only its place in the list
    // remains.
    EXPECT_EQ(r.number, 0);
    EXPECT_EQ(r.fileName, QStringLiteral("/a.pdf"));
    EXPECT_EQ(r.page, 3);
    EXPECT_FLOAT_EQ(r.top, 12.5f);
    EXPECT_FLOAT_EQ(r.left, -4.0f);
    EXPECT_EQ(r.facing, 1);
    EXPECT_EQ(r.displayMode, 2);
    EXPECT_FLOAT_EQ(r.zoomFactor, 1.5f);
    EXPECT_EQ(r.zoomMode, 1);
    EXPECT_EQ(r.useCoverPage, 1);
    // Nothing was stored for this entry, so page 9 is lost and the field reads 0.
    const CPE_LastSessionEntry& e = q.lastSessionEntries[1];
    EXPECT_TRUE(e.fileName.isEmpty());
    EXPECT_EQ(e.page, 0);
    EXPECT_EQ(q.lastSessionActive, QStringLiteral("/b.pdf"));

    // Without LastSession (and no restart) the list is neither read nor kept.
    q.lastSession = 0;
    // Saving with the flag off deletes the whole section that the first save wrote.
    q.Save(m_reg.get(), nullptr);
    EXPECT_FALSE(sectionExists(ls));
}

TEST_F(PreferencesTest, RestartReadsTheListEvenWithoutLastSession)
{
    put(QStringLiteral("Settings\\History\\LastSession\\0001"), QStringLiteral("FileName"),
        QStringLiteral("/x.pdf"));
    CPE_Preferences p;
    // The list is in the store, but neither flag is set, so Load passes over it.
    p.Load(m_reg.get(), nullptr, 0);
    EXPECT_TRUE(p.lastSessionEntries.empty());
    p.restartSession = 1;
    // Only the history is read again, now with restartSession set, and that flag alone is enough
    // to fill the list.
    p.LoadHistory(m_reg.get());
    ASSERT_EQ(p.lastSessionEntries.size(), 1u);
    EXPECT_EQ(p.lastSessionEntries[0].fileName, QStringLiteral("/x.pdf"));
}

}  // namespace
