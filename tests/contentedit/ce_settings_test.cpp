// The section "ContentEditor\Editing" read from the settings store at every use.
#include "contentedit/ce_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "host/app.h"
#include "host/registry_manager.h"
#include "host/shell_routines.h"
#include "platform/settings_store.h"

namespace {

using namespace qx::contentedit;

// The facade parts the readers use: the real settings store and the host's unit conversion.
class SettingsApp : public IPDE_App {
public:
    explicit SettingsApp(IReader_RegistryManager* reg)
        : m_reg(reg)
    {}
    IReader_RegistryManager* GetRegistryManager() override { return m_reg; }
    BOOL IsRightToLeftLanguage() override { return m_rtl; }
    float ConvertUnits(float value, int from, int to) override
    {
        return ::ConvertUnit(value, from, to);
    }
    // Public, so a test can turn the interface direction around between two reads.
    BOOL m_rtl = 0;

private:
    IReader_RegistryManager* m_reg;
};

// Gives each test a real registry manager over an empty store in temporary user and machine
// folders, so nothing stored by one test is seen by the next.
class ContentEditSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::platform::SettingsStore::Locations where;
        where.userFolder = m_dir.filePath(QStringLiteral("user"));
        where.machineFolder = m_dir.filePath(QStringLiteral("machine"));
        where.machineWritable = true;
        QDir().mkpath(where.userFolder);
        QDir().mkpath(where.machineFolder);
        m_store = std::make_unique<qx::platform::SettingsStore>(where);
        qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
        m_reg = std::make_unique<CReader_RegistryManager>(m_store.get());
        m_app = std::make_unique<SettingsApp>(m_reg.get());
    }
    void TearDown() override
    {
        // The app holds a raw pointer to the registry manager, which was given one to the store,
        // so they go in that order. The store and then the folder follow as members, in reverse of
        // their declaration.
        m_app.reset();
        m_reg.reset();
        qx::host::SetAppRegistryNames({}, {});
    }
    void write(const char* name, const char* value)
    {
        const QString text = QString::fromLatin1(value);
        m_reg->WriteProfileString(
            QString::fromLatin1(kEditingSection), QString::fromLatin1(name), &text);
    }
    void writeInt(const char* name, int value)
    {
        m_reg->WriteProfileInt(
            QString::fromLatin1(kEditingSection), QString::fromLatin1(name), value);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<qx::platform::SettingsStore> m_store;
    std::unique_ptr<CReader_RegistryManager> m_reg;
    std::unique_ptr<SettingsApp> m_app;
};

TEST_F(ContentEditSettings, IndentStep)
{
    // Nothing is stored yet, so the default applies: 0.33 * 72 = 23.76 points.
    EXPECT_NEAR(IndentStepPoints(m_app.get()), 23.76f, 1e-4) << "no section: 0.33 inch";
    // 5 mm are 5 / 25.4 * 72 = 14.1732 points and 2 picas are 24. Names that are no known unit,
    // "Inch" and "px", leave the number as points. Text that is not a number gives 0, not the
    // default step.
    const struct {
        const char* unit;  // null: not stored
        const char* value;
        float points;
    } cases[] = {{"Inch", "0.33", 0.33f}, {"mm", "5", 14.1732f}, {"pt", "12.5", 12.5f},
        {"px", "7", 7}, {"cm", "1", 28.3465f}, {"pica", "2", 24}, {nullptr, "abc", 0},
        {nullptr, "1,5", 0}, {nullptr, "0.5", 36}};
    for (const auto& c : cases) {
        // The store is shared by all cases, so without the delete the unit "pica" of the sixth
        // case would still apply to those after it.
        if (c.unit)
            write("EditContentIUnit", c.unit);
        else
            m_reg->DeleteValue(
                QString::fromLatin1(kEditingSection), QStringLiteral("EditContentIUnit"));
        write("EditContentINV", c.value);
        EXPECT_NEAR(IndentStepPoints(m_app.get()), c.points, 1e-3)
            << (c.unit ? c.unit : "inch") << " " << c.value;
    }
}

TEST_F(ContentEditSettings, DirectionFollowsTheInterfaceUntilStored)
{
    EXPECT_FALSE(IsRightToLeftTextInForce(m_app.get()));
    m_app->m_rtl = 1;
    EXPECT_EQ(ReadMPDirection(m_app.get()), 1);
    EXPECT_EQ(ReadMPDirectionEnabled(m_app.get()), 1);
    EXPECT_TRUE(IsRightToLeftTextInForce(m_app.get()));
    writeInt("MPDirectionEnabled", 0);
    // The direction is still unstored and follows the interface; the stored 0 for the enabling
    // value alone turns the result off.
    EXPECT_EQ(ReadMPDirection(m_app.get()), 1);
    EXPECT_FALSE(IsRightToLeftTextInForce(m_app.get())) << "read again at once";
    m_app->m_rtl = 0;
    // With a left-to-right interface the result can come from nothing but the two stored values.
    writeInt("MPDirection", 1);
    writeInt("MPDirectionEnabled", 1);
    EXPECT_TRUE(IsRightToLeftTextInForce(m_app.get()));
}

}  // namespace
