// The registry key and value functions on the settings store.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "view/registry_functions.h"

namespace {

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::HKEY_LOCAL_MACHINE;
using qx::platform::SettingsStore;

// Checks the registry functions against a settings store that lives in a temporary directory, new
// for each test. The tests cross the two interfaces: what the functions write or delete is looked
// up through the store, and what the store writes is read through the functions. The environment
// variable is changed before each resetInstance(), so that an instance created afterwards finds
// the new value.
class RegistryFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("QX_SETTINGS_DIR", m_dir.path().toLocal8Bit());
        SettingsStore::resetInstance();
    }
    void TearDown() override
    {
        qunsetenv("QX_SETTINGS_DIR");
        SettingsStore::resetInstance();
    }
    SettingsStore& store() { return SettingsStore::instance(); }

    QTemporaryDir m_dir;
};

TEST_F(RegistryFunctions, TreeDeletesWhole)
{
    ASSERT_EQ(WriteRegString(HKEY_CURRENT_USER, "A\\B\\C", "leaf", "1"), 1);
    ASSERT_EQ(WriteRegString(HKEY_CURRENT_USER, "A\\B", "mid", "2"), 1);
    ASSERT_EQ(WriteRegString(HKEY_CURRENT_USER, "A\\D", "", "3"), 1);
    ASSERT_EQ(WriteRegString(HKEY_CURRENT_USER, "Other", "keep", "4"), 1);
    // One call takes the key with its subkeys at both depths. The sibling key Other must survive,
    // and a second call returns 0 because nothing is left to delete.
    EXPECT_EQ(DeleteRegKeyTree(HKEY_CURRENT_USER, "A"), 1);
    EXPECT_FALSE(store().keyExists(HKEY_CURRENT_USER, "A"));
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, "Other", "keep"), "4");
    EXPECT_EQ(DeleteRegKeyTree(HKEY_CURRENT_USER, "A"), 0);
    EXPECT_EQ(DeleteRegKeyTree(HKEY_CURRENT_USER, "Never\\There"), 0);
}

TEST_F(RegistryFunctions, StringsUpToTheBuffer)
{
    // 129 characters is the longest text that is read back; from 130 on the result is empty, not
    // cut short. Qt compares an empty string equal to a null one, so length 0 passes with either.
    const struct {
        int length;
        bool read;
    } cases[] = {{0, true}, {129, true}, {130, false}, {200, false}};
    for (const auto& c : cases) {
        const QString text(c.length, u'x');
        // Each pass overwrites the same value, so the read of 130 characters would also show up
        // the 129 left by the pass before. The first write has to create the whole key path.
        ASSERT_EQ(WriteRegString(HKEY_CURRENT_USER, "New\\Keys\\On\\The\\Way", "v", text), 1);
        EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, "New\\Keys\\On\\The\\Way", "v"),
            c.read ? text : QString())
            << c.length;
    }
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, "New\\Keys\\On\\The\\Way", "missing"), QString());
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, "Missing", "v"), QString());
}

TEST_F(RegistryFunctions, DwordsAndValueDeletion)
{
    store().setDword(HKEY_CURRENT_USER, "K", "n", 0x12345678);
    store().setString(HKEY_CURRENT_USER, "K", "s", "text");
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, "K", "n"), 0x12345678u);
    // A value of another type reads as 0, just like a missing key, so a caller cannot tell these
    // from a stored 0.
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, "K", "s"), 0u);
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, "Missing", "n"), 0u);
    EXPECT_EQ(DeleteRegValue(HKEY_CURRENT_USER, "K", "n"), 1);
    EXPECT_EQ(DeleteRegValue(HKEY_CURRENT_USER, "K", "n"), 0);
    EXPECT_EQ(DeleteRegValue(HKEY_CURRENT_USER, "Missing", "n"), 0);
    // Deleting n must leave its key and the other value in place.
    EXPECT_TRUE(store().valueExists(HKEY_CURRENT_USER, "K", "s"));
}

}  // namespace
