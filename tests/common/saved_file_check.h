// Saving a document of the running program and checking the file with other PDF tools.
#pragma once

#include "interop.h"
#include "program_fixture.h"

#include "host/pe_document.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>

namespace qx::test {

// Writes the document to `name` in the fixture's folder, checks it with qpdf and compares its
// first page at `dpi` with pdftoppm's and mutool's renders; the path.
inline QString SaveChecked(
    ProgramFixture& program, IPDE_PEDocument* doc, const QString& name, int dpi = 144)
{
    const QString saved = program.Folder() + u'/' + name;
    QFile file(saved);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument()));
    file.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    for (const InteropResult& r : compareWithOtherRenderers(saved, 0, dpi))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    return saved;
}

}  // namespace qx::test
