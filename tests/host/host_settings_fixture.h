// A settings store of its own in a temporary folder, with the application's registry names set.
#pragma once

#include "host/registry_manager.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Derived fixtures that override SetUp or TearDown call these versions first and last
// respectively, since m_reg exists only in between.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On failure this leaves SetUp at once, with m_store and m_reg still null.
        ASSERT_TRUE(m_dir.isValid());
        qx::platform::SettingsStore::Locations where;
        where.userFolder = m_dir.filePath(QStringLiteral("user"));
        where.machineFolder = m_dir.filePath(QStringLiteral("machine"));
        where.machineWritable = true;
        QDir().mkpath(where.userFolder);
        QDir().mkpath(where.machineFolder);
        m_store = std::make_unique<qx::platform::SettingsStore>(where);
        qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
        m_reg = std::make_unique<CReader_RegistryManager>(m_store.get());
    }
    void TearDown() override
    {
        // Goes before the store, whose raw pointer it was given.
        m_reg.reset();
        // The names are set outside the fixture object, so they are emptied for the next test.
        qx::host::SetAppRegistryNames({}, {});
    }

    // The application key's path in the platform store.
    static QString appPath(const QString& section = {})
    {
        QString p = QStringLiteral("Software\\QuorixSoft\\QuorixPDF");
        // For example, section "CmnSettings" gives Software\QuorixSoft\QuorixPDF\CmnSettings.
        return section.isEmpty() ? p : p + u'\\' + section;
    }
    bool sectionExists(const QString& section)
    {
        return m_store->keyExists(qx::platform::HKEY_CURRENT_USER, appPath(section));
    }

    // Declared first and so destroyed last, after the store that keeps its files there.
    QTemporaryDir m_dir;
    std::unique_ptr<qx::platform::SettingsStore> m_store;
    std::unique_ptr<CReader_RegistryManager> m_reg;
};
