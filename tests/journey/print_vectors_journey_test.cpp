// Printing from the Print dialog pages that only look transparent: a page cairo made (a
// transparency group on every page) and a page with a Highlight comment go to the printer as
// vector content, their text still text.
#include "journey.h"

#include "cups_server.h"
#include "pdf_objects.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <string>

namespace {

using qx::test::CupsServer;
using qx::test::Journey;
using qx::test::ProgramFixture;

// A page with "Page 1" and a Highlight comment over it whose appearance multiplies.
QByteArray highlightedPage()
{
    // The baseline at (72, 72) puts the words inside the comment's rectangle, x 60 to 300 and y 60
    // to 120, so the mark really lies over them.
    const std::string body = "BT /F1 36 Tf 72 72 Td (Page 1) Tj ET\n";
    // The fill covers the whole 240 by 60 /BBox, the same size as /Rect (300 - 60 by 120 - 60), so
    // the appearance is placed without scaling. "/M gs" has to precede the fill for the Multiply
    // blend to apply to it.
    const std::string mark = "/M gs 1 1 0 rg 0 0 240 60 re f\n";
    // The references are written by hand and count from 1 in list order: font 3, page 4, content
    // 5, comment 6, appearance 7. An object put in between shifts those behind it. "/F 4" is the
    // annotation's Print flag; without it the highlight would stay off the paper.
    return qx::test::pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
            ">> >> /Contents 5 0 R /Annots [6 0 R] >>",
            "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "endstream",
            "<< /Type /Annot /Subtype /Highlight /Rect [60 60 300 120] /F 4 /AP << /N 7 0 R >> >>",
            "<< /Type /XObject /Subtype /Form /BBox [0 0 240 60] /Resources << /ExtGState << /M << "
            "/BM /Multiply >> >> >> /Length " +
                std::to_string(mark.size()) + " >>\nstream\n" + mark + "endstream"});
}

// Whether the page of a printed job draws a picture.
bool drawsImage(const QByteArray& pdf, int page)
{
    auto opened = qx::pdfcore::Document::openMemory(pdf);
    // Pages count from 0, and only the page's own /XObject resources are looked at. An image
    // listed there counts even if the content never draws it; a form is passed over without a look
    // at its own resources.
    const qx::pdfcore::Object xobjects =
        qx::pdfcore::pageResources(opened.document, page).get("XObject");
    for (const std::string& key : xobjects.keys())
        if (xobjects.get(key).get("Subtype").isName("Image"))
            return true;
    return false;
}

TEST(PrintVectorsJourney, CairoAndHighlightedPagesPrintTheirTextFromThePrintDialog)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    CupsServer& server = CupsServer::shared();
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    ASSERT_TRUE(server.removeAllQueues());
    ASSERT_TRUE(server.addQueue(QStringLiteral("Office_Laser"), QStringLiteral("QX"), true, 300));
    ProgramFixture program;
    Journey person(program);
    const QString svg = person.WriteFile(QStringLiteral("card.svg"),
        "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='200'>"
        "<rect x='10' y='10' width='380' height='180' fill='#ddeeff'/>"
        "<text x='30' y='100' font-family='DejaVu Sans' font-size='28'>Cairo keeps "
        "vectors</text></svg>");
    // Written empty just to get a path in place; rsvg-convert then puts the real PDF there through
    // -o.
    const QString cairo = person.WriteFile(QStringLiteral("card.pdf"), QByteArray());
    QProcess convert;
    convert.start(QStringLiteral("rsvg-convert"),
        {QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("-o"), cairo, svg});
    ASSERT_TRUE(convert.waitForFinished(30000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAll().toStdString();
    const QString marked = person.WriteFile(QStringLiteral("marked.pdf"), highlightedPage());
    ASSERT_TRUE(person.Start({cairo, marked}));
    const struct {
        QString tab;
        QString words;
    } files[] = {
        {QStringLiteral("card.pdf"), QStringLiteral("Cairo keeps vectors")},
        {QStringLiteral("marked.pdf"), QStringLiteral("Page 1")},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.tab.toStdString());
        // The document's tab brought to the front.
        ASSERT_TRUE(person.Click(f.tab));
        // Taken anew each round because jobs pile up: from an empty list, the card.pdf round waits
        // for one job and the marked.pdf round for two.
        const QList<int> before = server.printedJobs();
        bool shown = false;
        // Set up before Ctrl+P so that it is waiting when the dialog opens. A failed ASSERT in
        // here leaves only the lambda, so `shown` carries the title check out to the test body.
        person.WhenWindowShown([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            shown = dialog->windowTitle() == QLatin1String("Print");
            ASSERT_TRUE(shown) << dialog->windowTitle().toStdString();
            EXPECT_TRUE(person.FindIn(dialog, QStringLiteral("Office_Laser")));
            ASSERT_TRUE(person.Click(QStringLiteral("Print")));
        });
        person.Key(Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(ProgramFixture::WaitFor(
            [&] { return server.printedJobs().size() == before.size() + 1; }));
        EXPECT_TRUE(shown);
        const qx::test::PrintedJob job = server.waitForJob(server.printedJobs().last());
        ASSERT_TRUE(job.found);
        EXPECT_FALSE(drawsImage(job.document, 0)) << "printed as a picture";
        const QString printed = person.WriteFile(QStringLiteral("printed-") + f.tab, job.document);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        // simplified() folds the line ends and the form feed pdftotext puts after a page, so "Page
        // 1\n\f" compares equal to "Page 1". Equality also rules out extra text on the page.
        EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).simplified(), f.words);
    }
}

}  // namespace
