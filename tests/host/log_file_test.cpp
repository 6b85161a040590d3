/*
 * Checks the text log: the format of its time stamp, when a line is written, how the file is
 * protected and when it starts again. Most tests call appendLogLine with a folder and a fixed
 * time, so they can compare whole lines or sizes. The last one goes through CPE_AppImpl and finds
 * the folder by way of XDG_DATA_HOME. In both cases the "log" subfolder acts as the switch: it has
 * to exist already, or nothing is written.
 */
#include "host/app_impl.h"
#include "host/log_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The fallback text keeps a file that cannot be opened apart from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(LogFileTest, TimeIsBlankPaddedAndFollowedBySevenBlanks)
{
    struct Case {
        QDateTime time;
        const char* text;
    };
    // The year is padded to four places and the other fields to two, with blanks instead of zeros:
    // 7:08:09 becomes " 7: 8: 9" and the year 999 becomes " 999".
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), "2024- 3- 5  7: 8: 9       "},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)), "2023-12-31 23:59:58       "},
        {QDateTime(QDate(999, 1, 1), QTime(0, 0, 0)), " 999- 1- 1  0: 0: 0       "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qx::host::formatLogTime(c.time), QByteArray(c.text));
}

class LogFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the paths are built here; each test creates the folders it needs, as their absence
        // is part of what is tested.
        folder = dir.path() + "/QuorixSoft/QuorixPDF";
        logFile = folder + "/log/Kavro_LogFile.log";
    }
    QTemporaryDir dir;
    QString folder;
    QString logFile;
    const QDateTime when {QDate(2024, 1, 2), QTime(3, 4, 5)};
};

TEST_F(LogFolderTest, NothingWrittenWithoutLogFolder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(qx::host::appendLogLine(folder, QStringLiteral("x"), when));
    EXPECT_FALSE(QFileInfo::exists(folder + "/log"));
}

TEST_F(LogFolderTest, AppendsLinesWithCrLf)
{
    ASSERT_TRUE(QDir().mkpath(folder + "/log"));
    EXPECT_TRUE(qx::host::appendLogLine(folder, QStringLiteral("first"), when));
    EXPECT_TRUE(qx::host::appendLogLine(folder, QString::fromUtf8("zweite \u00c4nderung"), when));
    // Text goes out as UTF-8, so the single letter after "zweite " takes the two bytes C3 84.
    EXPECT_EQ(readAll(logFile),
        QByteArray("2024- 1- 2  3: 4: 5       first\r\n"
                   "2024- 1- 2  3: 4: 5       zweite \xc3\x84nderung\r\n"));
}

// A new log is the user's alone; a link put at its name is not written through.
TEST_F(LogFolderTest, NewLogIsPrivateAndALinkAtItsNameIsNotFollowed)
{
    ASSERT_TRUE(QDir().mkpath(folder + "/log"));
    ASSERT_TRUE(qx::host::appendLogLine(folder, QStringLiteral("first"), when));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(logFile).constData(), &st), 0);
    // The mask keeps the set-id and sticky bits as well, so exactly owner read and write passes.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The link can only be created once the name is free.
    ASSERT_TRUE(QFile::remove(logFile));
    const QString victim = dir.filePath("victim.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    ASSERT_TRUE(QFile::link(victim, logFile));
    EXPECT_FALSE(qx::host::appendLogLine(folder, QStringLiteral("leak"), when));
    EXPECT_EQ(readAll(victim), QByteArray("theirs"));
}

TEST_F(LogFolderTest, FileOfFourMegabytesStartsAgain)
{
    ASSERT_TRUE(QDir().mkpath(folder + "/log"));
    // One byte below the limit the line is still appended; at the limit the old content is dropped
    // and only the new line remains.
    for (qint64 size : {qx::host::kLogFileLimit - 1, qx::host::kLogFileLimit}) {
        {
            QFile f(logFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(size));
        }
        ASSERT_TRUE(qx::host::appendLogLine(folder, QStringLiteral("n"), when));
        // The 3 stands for the message "n" plus carriage return and line feed.
        const qint64 line = qx::host::formatLogTime(when).size() + 3;
        EXPECT_EQ(QFileInfo(logFile).size(), size < qx::host::kLogFileLimit ? size + line : line)
            << size;
    }
}

TEST_F(LogFolderTest, FacadeWritesUnderTheDataHome)
{
    // The variable belongs to the whole process, so its old value is saved for later tests.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    CPE_AppImpl app;
    app.WriteLog(QStringLiteral("lost"));
    EXPECT_TRUE(QFileInfo(folder).isDir());  // the program's folder is made, "log" is not
    EXPECT_FALSE(QFileInfo::exists(folder + "/log"));

    ASSERT_TRUE(QDir().mkpath(folder + "/log"));
    app.WriteLog(QStringLiteral("kept"));
    const QByteArray text = readAll(logFile);
    // The facade stamps the current time, so only the end of the line can be compared.
    EXPECT_TRUE(text.endsWith("       kept\r\n")) << text.constData();
    // A single line break shows that the message sent before the folder existed was dropped and
    // not held back.
    EXPECT_EQ(text.count('\n'), 1);
    // A null array means the variable was not set at all, which differs from being set to an empty
    // text.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
