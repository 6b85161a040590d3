// Outside programs a test runs: whether one is installed, and what it prints.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace qx::test {

inline bool toolInstalled(const char* tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// The standard output of `tool` run with `arguments`, empty when it fails or takes over 2 min.
inline QByteArray toolOutput(const QString& tool, const QStringList& arguments)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

}  // namespace qx::test
