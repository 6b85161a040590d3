// The window at the desktop's scale: under QT_SCALE_FACTOR 1.25, 1.5 and 2 the main tool pane shows
// the page box and every button it shows at 1, with icons of the same logical size. The scale is
// fixed when the application starts, so each scale runs in a program of its own (this one again).
#include "journey.h"

#include "shell/main_frame.h"
#include "ui/tool_pane.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// Carries the report path from the table test to the program it starts. In a run where it is unset
// or empty, Probe skips itself.
constexpr char kProbeVariable[] = "QX_SCALE_PROBE";

// What one program showed: a line a thing, "name: state".
using Shown = QMap<QString, QString>;

// Splits each line at its first ": ", so "button a: found 24x24" becomes key "button a" with value
// "found 24x24". Lines without that mark, or with nothing before it, are dropped, which also
// discards the empty piece after the last newline. A repeated name keeps its last value.
Shown parse(const QByteArray& report)
{
    Shown shown;
    for (const QByteArray& line : report.split('\n')) {
        const int colon = line.indexOf(": ");
        if (colon > 0)
            shown.insert(
                QString::fromUtf8(line.left(colon)), QString::fromUtf8(line.mid(colon + 2)));
    }
    return shown;
}

// Run in the program started by the table below: writes what the window shows to the file the
// variable names.
TEST(ScaleJourney, Probe)
{
    const QString out = qEnvironmentVariable(kProbeVariable);
    if (out.isEmpty())
        GTEST_SKIP() << "started by ScaleJourney.WindowShowsAtEveryScaleWhatItShowsAtOne";
    ProgramFixture program;
    Journey person {program};
    ASSERT_TRUE(
        person.Start({person.WriteFile(QStringLiteral("two.pdf"), ProgramFixture::PdfBytes(2))}));
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    ASSERT_NE(pane, nullptr);
    QByteArray report = "page box: " + person.PageBox().toUtf8() + '\n';
    report += QByteArray("overflow: ") +
        (pane->OverflowButton() && pane->OverflowButton()->isVisible() ? "shown" : "hidden") + '\n';
    // A std::function rather than a plain lambda, because the body calls itself by name to descend
    // into subgroups.
    std::function<void(const CPE_ToolGroup*)> group = [&](const CPE_ToolGroup* g) {
        for (const CPE_ToolBtn* b : g->buttons) {
            if (b->separator)
                continue;
            // Takes the tooltip's last line: "A\nB" gives "B", and a tooltip of one line is used
            // whole.
            const QString tip = b->tooltip.section(QLatin1Char('\n'), -1).trimmed();
            // An empty tip counts as not found without a search, as there is no text to look for.
            const bool found = !tip.isEmpty() && person.IsShown(tip);
            const QSize slot = b->ImageSlot();
            report += "button " + b->name + ": " + (found ? "found" : "not found") + ' ' +
                QByteArray::number(slot.width()) + 'x' + QByteArray::number(slot.height()) + '\n';
            if (b->subGroup)
                group(b->subGroup);
        }
    };
    for (const CPE_ToolGroup* g : pane->Groups())
        group(g);
    QFile file(out);
    // NewOnly makes the open fail if the file already exists, so a report is never written over
    // another.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    ASSERT_EQ(file.write(report), report.size());
}

TEST(ScaleJourney, WindowShowsAtEveryScaleWhatItShowsAtOne)
{
    const QStringList scales {
        QStringLiteral("1"), QStringLiteral("1.25"), QStringLiteral("1.5"), QStringLiteral("2")};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // On Linux this link resolves to the running executable, so the programs started are this same
    // test binary.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // All programs are started before any is waited for, so they run side by side. Entry i belongs
    // to scales[i], which the second loop relies on.
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QString& scale : scales) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // One file for each scale, such as "x1.25", keeps the parallel programs from sharing a
        // report.
        env.insert(QString::fromLatin1(kProbeVariable), dir.filePath(QStringLiteral("x") + scale));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        // The filter admits Probe alone. Without it each program would run this test too and start
        // more programs without end.
        process->start(self, {QStringLiteral("--gtest_filter=ScaleJourney.Probe")});
        programs.push_back(std::move(process));
    }
    QMap<QString, Shown> shown;
    for (qsizetype i = 0; i < scales.size(); ++i) {
        QProcess& process = *programs[i];
        ASSERT_TRUE(process.waitForFinished(180000)) << "scale " << scales[i].toStdString();
        const QByteArray output = process.readAll();
        // Checked before the exit code, which means something only after a normal exit.
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << "scale " << scales[i].toStdString() << "\n"
                                         << output.toStdString();
        QFile report(dir.filePath(QStringLiteral("x") + scales[i]));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << output.toStdString();
        shown.insert(scales[i], parse(report.readAll()));
    }
    const Shown& atOne = shown.value(QStringLiteral("1"));
    ASSERT_EQ(atOne.value(QStringLiteral("page box")), QStringLiteral("1 / 2"));
    ASSERT_EQ(atOne.value(QStringLiteral("overflow")), QStringLiteral("hidden"));
    // "not found 24x24" does not start with "found", so only buttons really shown are counted.
    int found = 0;
    for (auto it = atOne.begin(); it != atOne.end(); ++it)
        found += it.value().startsWith(QStringLiteral("found")) ? 1 : 0;
    // Without a minimum, a pane showing no buttons at any scale would compare equal and pass.
    EXPECT_GE(found, 10) << "the pane shows few buttons at scale 1";
    for (const QString& scale : scales) {
        // A name missing here reads as an empty string and fails against the value at 1. Names
        // present only here escape that loop, so the sizes are compared after it.
        const Shown& row = shown.value(scale);
        // Every button found at 1, and its icon's logical size; none found only here.
        for (auto it = atOne.begin(); it != atOne.end(); ++it)
            EXPECT_EQ(row.value(it.key()), it.value())
                << "scale " << scale.toStdString() << ", " << it.key().toStdString();
        EXPECT_EQ(row.size(), atOne.size()) << "scale " << scale.toStdString();
    }
}

}  // namespace
