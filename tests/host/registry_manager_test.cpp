#include "host_settings_fixture.h"

#include "platform/strings.h"

#include <cstring>

using qx::platform::HKEY_CURRENT_USER;

namespace {

class RegistryManagerTest : public SettingsFixture {};

TEST_F(RegistryManagerTest, NothingBeforeTheApplicationNamesAreSetThenWorks)
{
    qx::host::SetAppRegistryNames({}, {});
    CReader_RegistryManager early(m_store.get());
    EXPECT_EQ(early.GetProfileInt(QStringLiteral("A"), QStringLiteral("v"), 7), 7);
    const QString text = QStringLiteral("x");
    EXPECT_FALSE(early.WriteProfileString(QStringLiteral("A"), QStringLiteral("v"), &text));
    EXPECT_TRUE(early.GetRootPath().isEmpty());
    EXPECT_FALSE(early.HasAppKey());

    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    EXPECT_TRUE(early.WriteProfileInt(QStringLiteral("A"), QStringLiteral("v"), 3));
    EXPECT_EQ(early.GetProfileInt(QStringLiteral("A"), QStringLiteral("v"), 7), 3);
    EXPECT_EQ(
        early.GetRootPath(), QStringLiteral("HKEY_CURRENT_USER\\Software\\QuorixSoft\\QuorixPDF"));
    EXPECT_EQ(
        m_store->readDword(HKEY_CURRENT_USER, appPath(QStringLiteral("A")), QStringLiteral("v")),
        3u);
}

TEST_F(RegistryManagerTest, IntReadTakesTheRawBytesOfAnyValue)
{
    const QString sec = QStringLiteral("S");
    const QString one = QStringLiteral("7");          // 37 00 00 00
    const QString two = QStringLiteral("12");         // six bytes
    const QString none = QString(QLatin1String(""));  // 00 00
    m_reg->WriteProfileString(sec, QStringLiteral("one"), &one);
    m_reg->WriteProfileString(sec, QStringLiteral("two"), &two);
    m_reg->WriteProfileString(sec, QStringLiteral("none"), &none);
    const unsigned char three[] = {1, 2, 3};
    m_reg->WriteProfileBinary(sec, QStringLiteral("bin3"), three, 3);
    m_reg->WriteProfileInt(sec, QStringLiteral("neg"), -5);

    EXPECT_EQ(m_reg->GetProfileInt(sec, QStringLiteral("one"), -1), 0x37);
    EXPECT_EQ(m_reg->GetProfileInt(sec, QStringLiteral("two"), -1), -1);
    EXPECT_EQ(m_reg->GetProfileInt(sec, QStringLiteral("none"), -1), 0);
    EXPECT_EQ(m_reg->GetProfileInt(sec, QStringLiteral("bin3"), -1), 0x030201);
    EXPECT_EQ(m_reg->GetProfileInt(sec, QStringLiteral("neg"), 0), -5);
    EXPECT_EQ(m_reg->GetProfileInt(sec, QStringLiteral("missing"), 9), 9);
    // A string read of an integer takes its bytes as UTF-16 text up to the first NUL.
    m_reg->WriteProfileInt(sec, QStringLiteral("int"), 0x00420041);
    EXPECT_EQ(m_reg->GetProfileString(sec, QStringLiteral("int"), QStringLiteral("d")),
        QStringLiteral("AB"));
}

TEST_F(RegistryManagerTest, NullStringDeletesEmptyStringStoresTwoBytes)
{
    const QString sec = QStringLiteral("S");
    const QString empty = QString(QLatin1String(""));
    ASSERT_TRUE(m_reg->WriteProfileString(sec, QStringLiteral("v"), &empty));
    unsigned char* bytes = nullptr;
    unsigned count = 99;
    ASSERT_TRUE(m_reg->GetProfileBinary(sec, QStringLiteral("v"), &bytes, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    delete[] bytes;
    EXPECT_EQ(m_reg->GetProfileString(sec, QStringLiteral("v"), QStringLiteral("def")), QString());

    EXPECT_TRUE(m_reg->WriteProfileString(sec, QStringLiteral("v"), nullptr));
    EXPECT_EQ(m_reg->GetProfileString(sec, QStringLiteral("v"), QStringLiteral("def")),
        QStringLiteral("def"));
    EXPECT_FALSE(
        m_reg->WriteProfileString(sec, QStringLiteral("v"), nullptr));  // nothing left to delete
    EXPECT_FALSE(m_reg->GetProfileBinary(sec, QStringLiteral("v"), &bytes, &count));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(RegistryManagerTest, StringsAreStoredWithTheirTerminator)
{
    const QString text = QStringLiteral("Hand");
    m_reg->WriteProfileString(QStringLiteral("S"), QStringLiteral("v"), &text);
    unsigned char* bytes = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(m_reg->GetProfileBinary(QStringLiteral("S"), QStringLiteral("v"), &bytes, &count));
    EXPECT_EQ(count, 10u);
    delete[] bytes;
    EXPECT_EQ(m_reg->GetProfileString(QStringLiteral("S"), QStringLiteral("v"), {}), text);
}

TEST_F(RegistryManagerTest, ReadsNeverCreateSectionsOpenSectionDoes)
{
    const QString sec = QStringLiteral("Settings\\Nowhere");
    EXPECT_EQ(m_reg->GetProfileString(sec, QStringLiteral("v"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_EQ(m_reg->GetProfileInt(sec, QStringLiteral("v"), 4), 4);
    EXPECT_EQ(m_reg->GetValueCount(sec), 0);
    EXPECT_EQ(m_reg->GetSubSectionCount(sec), 0);
    EXPECT_TRUE(m_reg->GetSubSectionName(sec, 0).isEmpty());
    EXPECT_EQ(m_reg->DeleteSection(sec), kRegFileNotFound);
    EXPECT_FALSE(sectionExists(sec));

    PDE_HKEY key = m_reg->OpenSection(sec);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(sectionExists(sec));
    EXPECT_TRUE(m_reg->WriteKeyInt(key, QStringLiteral("v"), 1));
    EXPECT_EQ(m_reg->GetKeyInt(key, QStringLiteral("v"), 0), 1);
    EXPECT_EQ(m_reg->CloseKey(key), kRegSuccess);

    EXPECT_FALSE(m_reg->WriteKeyInt(nullptr, QStringLiteral("v"), 1));
    EXPECT_EQ(m_reg->GetKeyString(nullptr, QStringLiteral("v"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_TRUE(m_reg->GetKeyValueName(nullptr, 0).isEmpty());
}

TEST_F(RegistryManagerTest, EnumeratesValuesAndSubSections)
{
    const QString sec = QStringLiteral("E");
    m_reg->WriteProfileInt(sec, QStringLiteral("second"), 2);
    m_reg->WriteProfileInt(sec, QStringLiteral("first"), 1);
    m_reg->WriteProfileInt(sec + QStringLiteral("\\b"), QStringLiteral("x"), 1);
    m_reg->WriteProfileInt(sec + QStringLiteral("\\a"), QStringLiteral("x"), 1);
    EXPECT_EQ(m_reg->GetValueCount(sec), 2);
    EXPECT_EQ(m_reg->GetValueName(sec, 0), QStringLiteral("second"));
    EXPECT_EQ(m_reg->GetValueName(sec, 1), QStringLiteral("first"));
    EXPECT_EQ(m_reg->GetSubSectionCount(sec), 2);
    EXPECT_EQ(m_reg->GetSubSectionName(sec, 0), QStringLiteral("a"));
    EXPECT_EQ(m_reg->GetSubSectionName(sec, 1), QStringLiteral("b"));
}

TEST_F(RegistryManagerTest, DeleteSectionRemovesNestedSectionsOfAnyDepth)
{
    m_reg->WriteProfileInt(QStringLiteral("D\\a\\b\\c\\d"), QStringLiteral("v"), 1);
    m_reg->WriteProfileInt(QStringLiteral("D\\a\\x"), QStringLiteral("v"), 1);
    m_reg->WriteProfileInt(QStringLiteral("D"), QStringLiteral("v"), 1);
    m_reg->WriteProfileInt(QStringLiteral("Keep"), QStringLiteral("v"), 1);
    EXPECT_EQ(m_reg->DeleteSection(QStringLiteral("D")), kRegSuccess);
    EXPECT_FALSE(sectionExists(QStringLiteral("D")));
    EXPECT_TRUE(sectionExists(QStringLiteral("Keep")));
    EXPECT_EQ(m_reg->DeleteValue(QStringLiteral("Keep"), QStringLiteral("v")), kRegSuccess);
    EXPECT_EQ(m_reg->GetValueCount(QStringLiteral("Keep")), 0);
}

TEST_F(RegistryManagerTest, BinaryRoundTrip)
{
    const unsigned char data[] = {0, 255, 7, 0, 9};
    ASSERT_TRUE(
        m_reg->WriteProfileBinary(QStringLiteral("B"), QStringLiteral("v"), data, sizeof data));
    unsigned char* bytes = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(m_reg->GetProfileBinary(QStringLiteral("B"), QStringLiteral("v"), &bytes, &count));
    ASSERT_EQ(count, sizeof data);
    EXPECT_EQ(std::memcmp(bytes, data, sizeof data), 0);
    delete[] bytes;
}

}  // namespace
