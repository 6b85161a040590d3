// The facade's localisation and unit operations reach the host's routines.
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/preferences.h"

#include "host_settings_fixture.h"

#include <gtest/gtest.h>

using namespace qx::host;

class AppServicesTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ResetLanguageState();
        LanguageServices services;
        services.registry = m_reg.get();
        services.programFolder = [this] { return m_dir.filePath(QStringLiteral("program")); };
        SetLanguageServices(std::move(services));
    }
    void TearDown() override
    {
        ResetLanguageState();
        SetLanguageServices({});
        SettingsFixture::TearDown();
    }
    CPE_AppImpl m_app;
};

TEST_F(AppServicesTest, StringsComeFromTheStringTableWithoutALanguageFile)
{
    QString text;
    EXPECT_EQ(m_app.LoadString(text, nullptr, "QelPDF", 5238), QStringLiteral("QuorixPDF"));
    QString direct;
    EXPECT_EQ(m_app.LoadModuleString(text, nullptr, "QelPDF", 5405),
        LoadLangString(direct, "QelPDF", 5405));
    EXPECT_FALSE(text.isEmpty());
}

TEST_F(AppServicesTest, StringPartsSplitAtTheFirstLineFeed)
{
    // 5040 is "The document could not be saved. \nThe file may be read-only, ..."
    QString first, second, none;
    m_app.LoadStringPart(first, nullptr, "QelPDF", 5040, 1);
    m_app.LoadModuleStringPart(second, nullptr, "QelPDF", 5040, 0);
    EXPECT_EQ(first, QStringLiteral("The document could not be saved. "));
    EXPECT_TRUE(second.startsWith(QStringLiteral("The file may be read-only")));
    EXPECT_TRUE(m_app.LoadStringPart(none, nullptr, "QelPDF", 999999, 1).isEmpty());
}

TEST_F(AppServicesTest, LanguageIdOneIsRightToLeft)
{
    SetUILanguageId(15);
    EXPECT_EQ(m_app.GetLanguageId(), 15);
    EXPECT_EQ(m_app.IsRightToLeftLanguage(), 0);
    SetUILanguageId(1);
    int id = 0;
    EXPECT_EQ(m_app.QueryLanguageId(id), 1);
    EXPECT_EQ(m_app.IsRightToLeftLanguage(), 1);
}

TEST_F(AppServicesTest, UnitsFollowThePreference)
{
    const int saved = thePreferences().unitType;
    thePreferences().unitType = 2;
    EXPECT_EQ(m_app.GetUnitType(), 2);
    thePreferences().unitType = saved;
    EXPECT_NEAR(m_app.ConvertUnits(72.f, 0, 1), 1.f, 1e-5);
    QString name;
    EXPECT_EQ(m_app.GetProductDisplayName(name), QStringLiteral("QuorixPDF"));
}

TEST_F(AppServicesTest, ScriptRuntimeOnlyWhileScriptsAreEnabled)
{
    struct Provider : IReader_JSRuntimeProvider {
        IReader_JSRuntime* CreateRuntime(IPDE_App*, int, int, int) override
        {
            ++created;
            return reinterpret_cast<IReader_JSRuntime*>(this);
        }
        void ReleaseRuntime(IReader_JSRuntime*) override {}
        void Release() override {}
        int created = 0;
    } provider;
    m_app.SetJSRuntimeProvider(&provider);

    const int saved = thePreferences().enableJS;
    thePreferences().enableJS = 0;
    EXPECT_EQ(m_app.GetJSRuntimeIfEnabled(), nullptr);
    EXPECT_EQ(provider.created, 0);
    thePreferences().enableJS = 1;
    EXPECT_EQ(m_app.GetJSRuntimeIfEnabled(), reinterpret_cast<IReader_JSRuntime*>(&provider));
    EXPECT_EQ(m_app.GetJSRuntimeIfEnabled(), m_app.GetJSRuntime());
    EXPECT_EQ(provider.created, 1);
    thePreferences().enableJS = saved;
    m_app.Teardown();
}
