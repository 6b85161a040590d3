/*
 * Runs soffice as a child process, up to two times, and hands back the path of the file it wrote.
 * The output path is worked out beforehand from the input's name and the requested format, and
 * each attempt is judged by whether that file is there. When no attempt succeeds, the caller gets
 * the reason recorded by the last one.
 */
#include "office.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qx::test {

bool officeInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

QString officeConvert(const QString& input, const QString& outDir, const QString& convertTo,
    const QStringList& extra, QString* error)
{
    // For "pdf:writer_pdf_Export" this takes "pdf", so an input a.b.docx is expected as a.b.pdf in
    // outDir.
    const QString extension = convertTo.section(QLatin1Char(':'), 0, 0);
    const QString output =
        QDir(outDir).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') + extension);
    QString why = QStringLiteral("soffice is not installed");
    // Without soffice the body never runs, so the reason set above is the one reported.
    for (int attempt = 0; attempt < 2 && officeInstalled(); ++attempt) {
        const QString home = QDir(outDir).filePath(QStringLiteral(".office-home-%1").arg(attempt));
        QDir().mkpath(home);
        QProcess office;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        office.setProcessEnvironment(env);
        QStringList arguments {
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(home).toString(),
            QStringLiteral("--headless")};
        arguments << extra << QStringLiteral("--convert-to") << convertTo
                  << QStringLiteral("--outdir") << outDir << input;
        office.start(QStringLiteral("soffice"), arguments);
        const bool finished = office.waitForFinished(240000);
        // A zero exit code is not enough: QFileInfo gives size 0 for a missing file, so absent and
        // empty output both count as failure.
        if (finished && office.exitCode() == 0 && QFileInfo(output).size() > 0)
            return output;
        if (!finished)
            office.kill();
        why = QStringLiteral("soffice %1 (exit %2): %3")
                  .arg(finished ? QStringLiteral("failed") : QStringLiteral("timed out"))
                  .arg(office.exitCode())
                  .arg(QString::fromLocal8Bit(
                      office.readAllStandardOutput() + office.readAllStandardError()));
    }
    if (error)
        *error = why;
    return {};
}

}  // namespace qx::test
