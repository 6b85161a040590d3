// The start-up message about damaged settings files: one box naming the file and its copy.
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "shell/app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

TEST(SettingsDamage, TheUserIsToldOnceWhichFileAndWhereTheCopyIs)
{
    qx::platform::SettingsStore& store = qx::platform::SettingsStore::instance();
    const QString file = store.filePath(qx::platform::Root::CurrentUser);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    // Drops reports left from earlier reads, so that the single box counted below belongs to this
    // file.
    store.takeDamageReports();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("QXREG 1\n[Software]\nnot a line\n");
    }
    // Makes the store read the file again; without this it could answer from what it had already
    // loaded.
    store.invalidate();
    // This access triggers the read that finds the damage. The key before the bad line is still
    // kept.
    EXPECT_TRUE(store.keyExists(qx::platform::Root::CurrentUser, QStringLiteral("Software")));

    qx::platform::ScriptedPrompter prompts;
    // Declared after `prompts`, so it is destroyed first and never outlives the prompter it points
    // to.
    qx::platform::ScopedPrompter scoped(&prompts);
    CPE_App::TellDamagedSettings(nullptr);
    ASSERT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 1);
    const QString text = prompts.last().text;
    EXPECT_TRUE(text.contains(QLatin1Char('"') + file + QLatin1Char('"'))) << text.toStdString();
    EXPECT_TRUE(text.contains(file + QStringLiteral(".damaged-"))) << text.toStdString();
    // Once: nothing more to tell.
    CPE_App::TellDamagedSettings(nullptr);
    // The first call used up the report, so the count stays at 1.
    EXPECT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 1);
}

}  // namespace
