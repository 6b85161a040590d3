#include "shell/command_line.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The test program started again with QX_WIPE_PROBE naming a file: before any test runs it wipes
// the passwords from its own arguments and writes what /proc/self/cmdline then shows into that
// file. glibc hands the program's own argc and argv to this constructor.
[[gnu::constructor]] void wipeProbe(int argc, char** argv, char**)
{
    const char* out = std::getenv("QX_WIPE_PROBE");
    if (!out)
        return;
    WipePasswordArguments(argc, argv);
    int status = 1;
    if (std::FILE* in = std::fopen("/proc/self/cmdline", "rb")) {
        if (std::FILE* file = std::fopen(out, "wb")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                std::fwrite(buffer, 1, n, file);
            status = std::fclose(file) == 0 ? 0 : 1;
        }
        std::fclose(in);
    }
    std::_Exit(status);
}

QStringList args(std::initializer_list<const char*> list)
{
    QStringList out {QStringLiteral("QuorixPDF")};
    for (const char* a : list)
        out.append(QString::fromUtf8(a));
    return out;
}

QStringList values(const CPE_CommandLine& line, const char* name)
{
    QStringList out;
    const int n = line.CountSwitchValues(QString::fromUtf8(name));
    for (int i = 0; i < n; ++i) {
        QString v;
        out.append(line.GetSwitchValueAt(v, QString::fromUtf8(name), i));
    }
    return out;
}

struct ParseCase {
    const char* name;
    QStringList arguments;
    int answer;
    // switch -> values; a null list entry means "absent"
    std::vector<std::pair<const char*, QStringList>> expected;
    std::vector<const char*> absent;
};

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, SwitchesAndValues)
{
    const ParseCase& c = GetParam();
    CPE_CommandLine line;
    EXPECT_EQ(line.Parse(c.arguments), c.answer);
    for (const auto& [name, expected] : c.expected) {
        EXPECT_TRUE(line.HasSwitch(QString::fromUtf8(name))) << name;
        EXPECT_EQ(values(line, name), expected) << name;
    }
    for (const char* name : c.absent)
        EXPECT_EQ(line.CountSwitchValues(QString::fromUtf8(name)), -1) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineParse,
    ::testing::Values(
        ParseCase {"FirstCharRemovedEverywhere", args({"-a-b"}), 1, {{"ab", {}}}, {"a-b", "a"}},
        // The password takes one value; the documents after it are opened.
        ParseCase {"SlashAndDashSame", args({"/pwd", "secret", "doc.pdf"}), 2,
            {{"pwd", {"secret"}}, {"file", {"doc.pdf"}}}, {}},
        ParseCase {"PwdWithoutValueKeepsCollecting", args({"-pwd", "-restart", "doc.pdf"}), 2,
            {{"pwd", {}}, {"restart", {"doc.pdf"}}}, {"file"}},
        ParseCase {"PathBeforePwdOpens", args({"doc.pdf", "-pwd", "secret"}), 2,
            {{"file", {"doc.pdf"}}, {"pwd", {"secret"}}}, {}},
        ParseCase {"DigitAfterDashIsValue", args({"-5", "doc.pdf"}), 1,
            {{"file", {"-5", "doc.pdf"}}}, {"5"}},
        ParseCase {"DoubleDashStopsKeepingParsed", args({"a.pdf", "-restart", "--", "b.pdf"}), -1,
            {{"file", {"a.pdf", "b.pdf"}}, {"restart", {}}}, {}},
        // After "--" every argument is a document, a leading dash included.
        ParseCase {"DocumentsAfterDoubleDash", args({"--", "-dash.pdf", "--", "/p"}), -1,
            {{"file", {"-dash.pdf", "--", "/p"}}}, {"dash.pdf", "p"}},
        ParseCase {"RawArgumentKeptWhole", args({"arg=", "x.pdf", "UmlimitedArgs=1 2"}), 1,
            {{"file", {"x.pdf"}}}, {"arg", "UmlimitedArgs"}},
        ParseCase {"RepeatedSwitchLosesItsValue",
            args({"-A", "page=3", "-A", "zoom=50", "doc.pdf"}), 2,
            {{"A", {"page=3"}}, {"file", {"doc.pdf"}}}, {}},
        ParseCase {"AGathersPairs", args({"-A", "page=3", "zoom=50", "doc.pdf"}), 2,
            {{"A", {"page=3", "zoom=50"}}, {"file", {"doc.pdf"}}}, {}},
        ParseCase {"PrintToTakesFourValues", args({"/t", "d.pdf", "Printer", "Driver", "Port"}), 1,
            {{"t", {"d.pdf", "Printer", "Driver", "Port"}}}, {"file"}},
        ParseCase {"PrintVerbForm", args({"/p", "/h", "d.pdf"}), 2, {{"p", {}}, {"h", {"d.pdf"}}},
            {"file"}},
        ParseCase {"PathAfterRestartIsItsValue", args({"-restart", "doc.pdf"}), 1,
            {{"restart", {"doc.pdf"}}}, {"file"}},
        ParseCase {
            "CaseSensitiveNames", args({"-embedding"}), 1, {{"embedding", {}}}, {"Embedding"}},
        ParseCase {"AbsolutePathIsNoSwitch", args({"/home/a b.pdf", "/restart"}), 2,
            {{"file", {"/home/a b.pdf"}}, {"restart", {}}}, {"home/a b.pdf"}},
        ParseCase {"EmptyPlainArgument", args({""}), 1, {{"file", {}}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, RawArgumentIsTheLastOneAndNotCopied)
{
    CPE_CommandLine line;
    line.Parse(args({"arg=one", "arg=two"}));
    EXPECT_EQ(line.GetRawArgument(), QStringLiteral("arg=two"));
    line.SetUnregisterFlag(1);
    CPE_CommandLine copy;
    copy.CopyFrom(line);
    EXPECT_TRUE(copy.GetRawArgument().isEmpty());
    EXPECT_EQ(copy.GetUnregisterFlag(), 1);
}

TEST(CommandLine, ValueAccess)
{
    CPE_CommandLine line;
    line.Parse(args({"-pwd", "x"}));
    QString out;
    EXPECT_EQ(line.GetSwitchValue(out, QStringLiteral("pwd"), 1, QStringLiteral("def")),
        QStringLiteral("def"));
    EXPECT_EQ(line.GetSwitchValue(out, QStringLiteral("nope"), 0, QStringLiteral("d2")),
        QStringLiteral("d2"));
    EXPECT_THROW(line.GetSwitchValueAt(out, QStringLiteral("nope"), 0), int);
    EXPECT_THROW(line.GetSwitchValueAt(out, QStringLiteral("pwd"), -1), int);
    // Parsing again replaces the switches.
    line.Parse(args({"a.pdf"}));
    EXPECT_FALSE(line.HasSwitch(QStringLiteral("pwd")));
}

TEST(CommandLine, EmbeddingTestOnlyMatchesTheExactSlashForm)
{
    EXPECT_TRUE(IsEmbeddingCommandLine(QStringLiteral("QuorixPDF /Embedding  ")));
    EXPECT_FALSE(IsEmbeddingCommandLine(QStringLiteral("QuorixPDF -Embedding")));
    EXPECT_FALSE(IsEmbeddingCommandLine(QStringLiteral("QuorixPDF /Embedding x.pdf")));
    EXPECT_FALSE(IsEmbeddingCommandLine(QStringLiteral("QuorixPDF /embedding")));
}

TEST(CommandLine, FileExistsMatchesWildcards)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a b.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(dir.filePath(QStringLiteral("a b.pdf"))));
    EXPECT_TRUE(FileExists(dir.filePath(QStringLiteral("*.pdf"))));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("*.txt"))));
    EXPECT_FALSE(FileExists(dir.path()));
}

TEST(CommandLine, ReceivedTextsSplitAtEveryEndingBar)
{
    struct Case {
        const char* text;
        QStringList arguments;
    };
    const Case cases[] = {
        {"QuorixPDF|a.pdf|", {"QuorixPDF", "a.pdf"}},
        {"QuorixPDF|a.pdf|b.pdf", {"QuorixPDF", "a.pdf"}},
        {"|QuorixPDF|a.pdf|", {}},
        {"", {}},
        {"QuorixPDF||-p|", {"QuorixPDF", "", "-p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qx::shell::SplitCommandLineText(QString::fromUtf8(c.text)), c.arguments);
    }
    const QStringList round = {"QuorixPDF", "/p", "with space.pdf"};
    EXPECT_EQ(qx::shell::SplitCommandLineText(qx::shell::JoinCommandLineText(round)), round);
}

// Every spelling Parse reads as the password switch has its value wiped from the process's own
// command line, in place (the other arguments stay where they were); "-pwd=..." loses the text
// after "="; switches that only look alike, and a password switch without a value, keep all.
TEST(CommandLine, PasswordsLeaveTheProcessCommandLineInEverySpelling)
{
    struct Case {
        std::vector<const char*> arguments;
        std::vector<int> wiped;  // indexes into `arguments`
    };
    const Case cases[] = {
        {{"-pwd", "Hush1", "a.pdf"}, {1}},
        {{"--pwd", "Hush1", "a.pdf"}, {1}},
        {{"---pwd", "Hush1"}, {1}},
        {{"/pwd", "Hush1", "a.pdf"}, {1}},
        {{"a.pdf", "-PWD", "Hush1"}, {2}},
        {{"/Pwd", "Hush1"}, {1}},
        {{"-p-wd", "Hush1"}, {1}},
        {{"-pwd", "-5Hush"}, {1}},
        {{"-pwd", "Hush1", "-restart", "--pwd", "Hush2"}, {1, 4}},
        {{"--pwd=Hush1", "a.pdf"}, {}},
        {{"-pwd", "-restart", "a.pdf"}, {}},
        {{"a.pdf", "-pwd"}, {}},
        {{"-pwdx", "a.pdf"}, {}},
        {{"/home/pwd", "a.pdf"}, {}},
    };
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("cmdline"));
    for (const Case& c : cases) {
        QStringList arguments;
        QByteArray expected;
        for (std::size_t i = 0; i < c.arguments.size(); ++i) {
            QByteArray argument(c.arguments[i]);
            arguments << QString::fromUtf8(argument);
            if (std::find(c.wiped.begin(), c.wiped.end(), int(i)) != c.wiped.end())
                argument.fill('\0');
            else if (argument.startsWith("--pwd="))
                argument = argument.left(6) + QByteArray(argument.size() - 6, '\0');
            expected += argument + '\0';
        }
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        QFile::remove(out);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QX_WIPE_PROBE"), out);
        probe.setProcessEnvironment(env);
        probe.start(QString::fromLocal8Bit(exe), arguments);
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_EQ(probe.exitCode(), 0);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray shown = file.readAll();
        const qsizetype program = shown.indexOf('\0');
        ASSERT_GT(program, 0);
        EXPECT_EQ(shown.mid(program + 1), expected)
            << shown.mid(program + 1).replace('\0', '|').constData();
    }
}

}  // namespace
