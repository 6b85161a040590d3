// The printer core tests' surroundings: a private data folder (XDG_DATA_HOME) and settings store
// (QX_SETTINGS_DIR) for each test, the user's settings key made, and the paper of the locale
// fixed to A4 unless a test says otherwise.
#pragma once

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_printer.h"
#include "platform/settings_store.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

namespace qx::fxc::test {

class FxcFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        ASSERT_TRUE(m_dir.isValid());
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldSettings = qgetenv("QX_SETTINGS_DIR");
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("QX_SETTINGS_DIR", (m_dir.path() + QStringLiteral("/settings")).toUtf8());
        qx::platform::SettingsStore::resetInstance();
        SetA4CountryForTesting(true);
        ASSERT_TRUE(CreateUserSettingsKey());
    }
    void TearDown() override
    {
        SetA4CountryForTesting(std::nullopt);
        CFXC_Printer::SetFormsForTesting(std::nullopt);
        qputenv("XDG_DATA_HOME", m_oldData);
        qputenv("QX_SETTINGS_DIR", m_oldSettings);
        qx::platform::SettingsStore::resetInstance();
    }
    QString Folder() const { return m_dir.path(); }

    QTemporaryDir m_dir;
    QByteArray m_oldData;
    QByteArray m_oldSettings;
};

}  // namespace qx::fxc::test
