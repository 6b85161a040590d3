// pyHanko's virtual environment (scripts/setup.sh makes it), for tests that make signed files
// with it and compare its verdicts with ours.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <map>

namespace qx::security::test {

// The environment's interpreter: $QX_PYHANKO/bin/python, else the cache folder setup.sh fills;
// empty when it is absent.
inline QString pyhankoPython()
{
    QString dir = qEnvironmentVariable("QX_PYHANKO");
    if (dir.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
        dir = (xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : xdg) +
            QStringLiteral("/quorixpdf-pyhanko");
    }
    const QString python = dir + QStringLiteral("/bin/python");
    return QFile::exists(python) ? python : QString();
}

// Runs a script of tests/security under pyHanko's interpreter with `args`; its output lines
// "<name> <rest>" by name, empty when it failed.
inline std::map<QString, QString> runPyhankoScript(
    const QString& python, const QString& script, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList {script, python} + args);
    std::map<QString, QString> lines;
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        qWarning("%s", process.readAllStandardError().constData());
        return lines;
    }
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        const qsizetype space = line.indexOf(u' ');
        if (space > 0)
            lines[line.left(space)] = line.mid(space + 1).trimmed();
    }
    return lines;
}

}  // namespace qx::security::test
