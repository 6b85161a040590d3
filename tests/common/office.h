// LibreOffice conversions for tests that need files another office program wrote.
#pragma once

#include <QString>
#include <QStringList>

namespace qx::test {

// Whether soffice is on the PATH.
bool officeInstalled();

// `input` converted by soffice into `outDir` with `convertTo` (the --convert-to argument, e.g.
// "pdf:writer_pdf_Export") and `extra` arguments (e.g. "--infilter=..."). Each run has its own
// user profile below `outDir`; a run that ends without output is tried once more, since a first
// start under load sometimes does. The output's path, or empty with `error` saying why.
QString officeConvert(const QString& input, const QString& outDir, const QString& convertTo,
    const QStringList& extra = {}, QString* error = nullptr);

}  // namespace qx::test
