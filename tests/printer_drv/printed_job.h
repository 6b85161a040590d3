// Jobs printed for real: `lp -d QuorixPDF_Printer file.pdf` on the tests' private print server,
// the written PDF in a folder of the test's own.
#pragma once

#include "cups_server.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qx::fxc::test {

// The program's output (standard output and error), waited for at most two minutes.
inline QString runTool(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

class PrintedJob : public ::testing::Test {
protected:
    static constexpr const char* kQueue = "QuorixPDF_Printer";
    static qx::test::CupsServer& server() { return qx::test::CupsServer::shared(); }
    void SetUp() override
    {
        ASSERT_TRUE(server().running()) << server().error().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        out = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        m_oldSettings = qgetenv("QX_SETTINGS_DIR");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("QX_SETTINGS_DIR", server().settingsFolder().toUtf8());
        qputenv("XDG_DATA_HOME", server().dataFolder().toUtf8());
        qx::platform::SettingsStore::resetInstance();
        ASSERT_TRUE(CreateUserSettingsKey());
        ASSERT_TRUE(WriteUserMultiStringSetting(u"Folder", out.toStdU16String().c_str()));
        int code = 0;
        const QString ppd = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &code);
        ASSERT_EQ(code, 0);
        const QString filter = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"),
                QStringLiteral("--filter")},
            &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(
            server().addPdfPrinterQueue(QString::fromLatin1(kQueue), QStringLiteral(QX_BACKEND),
                QStringLiteral(QX_DRIVER_LIBRARY), ppd.toUtf8(), filter.toUtf8()))
            << server().error().toStdString();
    }
    void TearDown() override
    {
        server().removeQueue(QString::fromLatin1(kQueue));
        qputenv("QX_SETTINGS_DIR", m_oldSettings);
        qputenv("XDG_DATA_HOME", m_oldData);
        qx::platform::SettingsStore::resetInstance();
    }
    // Prints the file with lp; the written PDF, empty when the job failed.
    QString print(const QString& file)
    {
        QFile::remove(out + QStringLiteral("/Untitled1.pdf"));
        QString answer;
        server().runClient(QStringLiteral("lp"),
            {QStringLiteral("-d"), QString::fromLatin1(kQueue), file}, &answer);
        const int job = qx::test::CupsServer::jobIdOf(answer);
        EXPECT_GT(job, 0) << answer.toStdString();
        if (job <= 0 || server().waitForJobEnd(job, 120000).isEmpty())
            return {};
        const QString written = out + QStringLiteral("/Untitled1.pdf");
        return QFile::exists(written) ? written : QString();
    }
    // Writes the bytes as the file `name` of the test's folder; its path, empty when it could
    // not be written.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    QTemporaryDir m_dir;
    QString out;
    QByteArray m_oldSettings;
    QByteArray m_oldData;
};

}  // namespace qx::fxc::test
