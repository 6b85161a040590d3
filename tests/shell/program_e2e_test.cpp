// The real program on a generated PDF: started offscreen, it writes its window's picture once the
// first page is drawn and ends; the picture shows the page's black square.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// One page of 200 x 200 points with a black 100-point square; MuPDF rebuilds the missing table.
const QByteArray kPdf =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> endobj\n"
    "4 0 obj << /Length 26 >> stream\n0 0 0 rg 50 50 100 100 re f\nendstream endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

TEST(Program, OpensAPdfAndDrawsItsFirstPage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("square page.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kPdf);
    }
    const QString snapshot = dir.filePath(QStringLiteral("window.png"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QX_SETTINGS_DIR"), dir.filePath(QStringLiteral("settings")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("QX_TEST_SNAPSHOT"), snapshot);

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF"), {pdf});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not finish";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();

    QImage picture(snapshot);
    ASSERT_FALSE(picture.isNull());
    int black = 0;
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16)
                ++black;
            else if (qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240)
                ++white;
        }
    // The square is 100 points at 96 dpi: about 133 x 133 pixels, with white page around it.
    EXPECT_GT(black, 120 * 120);
    EXPECT_GT(white, 10000);
}

}  // namespace
