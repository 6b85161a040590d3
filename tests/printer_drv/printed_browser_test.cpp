// Web pages as a browser prints them, made at test time by Chromium (headless, --print-to-pdf:
// Skia's PDF) and printed for real through the tests' private print server: CJK text in a CFF
// font (which Chromium writes as Type 3 fonts), a block at 60 % opacity holding text, a box
// shadow and an SVG gradient whose stops have opacity. The printed file keeps every word
// pdftotext reads in the job (and every word Ghostscript's pdfwrite keeps of it), has no Type 3
// font and no picture of the page, and looks like the job in pdftoppm, mutool and Ghostscript.
#include "interop.h"
#include "printed_job.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

namespace qx::fxc::test {
namespace {

using PrintedBrowserPages = PrintedJob;

QStringList wordsOf(const QString& pdf)
{
    return runTool(QStringLiteral("pdftotext"),
        {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// pdffonts's rows: name, type words, encoding, emb, sub, uni, object, generation.
QStringList fontRows(const QString& pdf)
{
    QStringList rows = runTool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    return rows.mid(2);
}

// The folder of Noto Sans CJK (a collection of faces with CFF outlines): the desktop fonts
// scripts/desktop-fonts.sh unpacks, else a desktop's own; empty when neither is there.
QString notoCjkFolder()
{
    QString cache = qEnvironmentVariable("QX_DESKTOP_FONTS");
    if (cache.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
        cache = (xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : xdg) +
            QStringLiteral("/quorixpdf-test-fonts");
    }
    for (const QString& dir : {cache + QStringLiteral("/root/usr/share/fonts/opentype/noto"),
             QStringLiteral("/usr/share/fonts/opentype/noto")})
        if (QFile::exists(dir + QStringLiteral("/NotoSansCJK-Regular.ttc")))
            return dir;
    return {};
}

// A page of 600 x 600 CSS pixels (450 points), nothing at its edges. At 72 dpi a CSS pixel is
// 0.75 of a picture's pixel.
const char kPage[] = R"html(<!doctype html><html><head><meta charset="utf-8"><style>
@page { size: 600px 600px; margin: 0 }
body { margin: 0; font-family: "DejaVu Sans"; font-size: 18px }
div, p, svg { position: absolute; left: 20px; margin: 0 }
.cjk { top: 20px; font-family: "Noto Sans CJK SC"; font-size: 28px }
.card { top: 90px; width: 400px; height: 60px; opacity: 0.6; background: #3050c0; color: white }
.shadow { top: 190px; width: 400px; height: 50px; background: white;
  box-shadow: 8px 8px 10px rgba(0, 0, 0, 0.6) }
svg { top: 300px }
</style></head><body>
<p class="cjk">你好世界 中文文本</p>
<div class="card">Translucent card keeps every word</div>
<div class="shadow">Shadowed box with plain words</div>
<svg width="400" height="100"><defs><linearGradient id="g">
<stop offset="0" stop-color="#0000ff" stop-opacity="1"/>
<stop offset="1" stop-color="#ff0000" stop-opacity="0.3"/></linearGradient></defs>
<rect width="400" height="100" fill="url(#g)"/></svg>
</body></html>)html";

TEST_F(PrintedBrowserPages, TypeThreeTextTranslucentBlocksShadowsAndGradientsKeepWordsAndLooks)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup.sh)";
    const QString noto = notoCjkFolder();
    if (noto.isEmpty())
        GTEST_SKIP() << "Noto Sans CJK is not there (scripts/desktop-fonts.sh unpacks it)";
    // The machine's fonts and Noto Sans CJK, for the browser alone.
    QTemporaryDir browser;
    ASSERT_TRUE(browser.isValid());
    QFile conf(browser.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("<?xml version=\"1.0\"?>\n<fontconfig><include ignore_missing=\"yes\">"
               "/etc/fonts/fonts.conf</include><dir>" +
        noto.toUtf8() + "</dir><cachedir>" + browser.path().toUtf8() +
        "</cachedir></fontconfig>\n");
    conf.close();
    const QString html = writeFile(QStringLiteral("page.html"), kPage);
    ASSERT_FALSE(html.isEmpty());
    const QString input = m_dir.filePath(QStringLiteral("page.pdf"));
    QStringList arguments {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--no-pdf-header-footer"),
        QStringLiteral("--user-data-dir=") + browser.filePath(QStringLiteral("profile")),
        QStringLiteral("--print-to-pdf=") + input, QUrl::fromLocalFile(html).toString()};
    if (::geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
    env.insert(QStringLiteral("HOME"), browser.path());
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(chromium, arguments);
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_TRUE(QFile::exists(input)) << run.readAll().toStdString();
    // The ideographs are Type 3 glyphs in the job.
    ASSERT_TRUE(fontRows(input).join(u'\n').contains(QStringLiteral("Type 3")));
    const QStringList words = wordsOf(input);
    ASSERT_TRUE(words.contains(QStringLiteral("中文文本"))) << words.join(u' ').toStdString();

    // Ghostscript's pdfwrite of the same job: the peer.
    const QString peer = m_dir.filePath(QStringLiteral("gs.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sOutputFile=") + peer, input},
        &code);
    ASSERT_EQ(code, 0);

    const QString printed = print(input);
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    const QString check =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    // Every word in its order, as many as Ghostscript keeps.
    const QStringList kept = wordsOf(printed);
    EXPECT_EQ(kept.join(u' ').toStdString(), words.join(u' ').toStdString());
    // (Ghostscript keeps the job's Kangxi radicals that stand for ideographs: compared as
    // compatibility forms.)
    const QString keptForms = kept.join(u' ').normalized(QString::NormalizationForm_KC);
    const QStringList keptWords = keptForms.split(u' ');
    for (const QString& word : wordsOf(peer))
        EXPECT_TRUE(keptWords.contains(word.normalized(QString::NormalizationForm_KC)))
            << word.toStdString();
    // Text in embedded fonts, none of them Type 3.
    const QStringList fonts = fontRows(printed);
    EXPECT_FALSE(fonts.isEmpty());
    for (const QString& row : fonts) {
        EXPECT_FALSE(row.contains(QStringLiteral("Type 3"))) << row.toStdString();
        EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
    }
    // No picture of the page: at most the shadow's, within its box and blur.
    const QStringList images =
        runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), printed})
            .split(u'\n', Qt::SkipEmptyParts)
            .mid(2);
    for (const QString& row : images) {
        const QStringList cells =
            row.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(cells.size(), 5);
        // The shadow of 400 x 50 CSS pixels, its blur and offset, at 300 dpi.
        EXPECT_LE(cells[3].toInt(), 450 * 300 / 96) << row.toStdString();
        EXPECT_LE(cells[4].toInt(), 100 * 300 / 96) << row.toStdString();
    }

    // The looks, each renderer's against its own of the job; the colours of the card, the
    // shadow and the gradient's ends where the job has them. The shadow (a luminosity mask
    // whose drawing is a translucent group) is drawn as the PDF core draws it, lighter than
    // Poppler and Ghostscript draw it: it is judged against mutool's picture of the job.
    const struct {
        const char* what;
        int x, y;  // CSS pixels
        bool coreLook;
    } points[] = {
        {"the card", 400, 140, false},
        {"the shadow", 424, 244, true},
        {"the gradient's start", 30, 350, false},
        {"its middle", 220, 350, false},
        {"its translucent end", 410, 350, false},
    };
    QString error;
    const QImage core = qx::test::renderWithOther(QStringLiteral("mutool"), input, 0, 72, &error);
    ASSERT_FALSE(core.isNull()) << error.toStdString();
    for (const QString& tool :
        {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
        SCOPED_TRACE(tool.toStdString());
        const QImage theirs = qx::test::renderWithOther(tool, input, 0, 72, &error);
        ASSERT_FALSE(theirs.isNull()) << error.toStdString();
        const QImage ours = qx::test::renderWithOther(tool, printed, 0, 72, &error);
        ASSERT_FALSE(ours.isNull()) << error.toStdString();
        EXPECT_LT(qx::test::pictureDifference(theirs, ours), 0.08);
        for (const auto& p : points) {
            SCOPED_TRACE(p.what);
            const QColor want = (p.coreLook ? core : theirs).pixelColor(p.x * 3 / 4, p.y * 3 / 4);
            const QColor got = ours.pixelColor(p.x * 3 / 4, p.y * 3 / 4);
            EXPECT_LT(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) +
                    std::abs(want.blue() - got.blue()),
                30)
                << want.name().toStdString() << " " << got.name().toStdString();
        }
        // The translucent end is the job's light red, not the opaque stop's.
        const QColor end = ours.pixelColor(410 * 3 / 4, 350 * 3 / 4);
        EXPECT_GT(end.green(), 120) << end.name().toStdString();
    }
}

}  // namespace
}  // namespace qx::fxc::test
