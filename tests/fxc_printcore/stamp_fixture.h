// Small PDFs made by the stamping tests, and what the tests read back from a stamped file: the
// text pdftotext and mutool find on a page, qpdf's check and the other renderers' pictures.
#pragma once

#include "interop.h"

#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace qx::fxc::test {

using qx::pdfcore::Document;
using qx::pdfcore::Object;

struct StampPdf {
    int pages = 3;
    qx::pdfcore::Rect media {0, 0, 595, 842};
    bool inheritMedia = false;  // the MediaBox on the page tree's root only
    bool withoutResources = false;
    qx::pdfcore::Rect crop {};  // none when empty
};

// Pages each with a grey square at (100, 100) so that the page's own content can be seen.
inline Document MakeStampPdf(const StampPdf& spec = {})
{
    Document document = Document::createBlank();
    for (int i = 0; i < spec.pages; ++i) {
        qx::pdfcore::insertBlankPage(document, i, spec.media);
        Object page = qx::pdfcore::pageDictionary(document, i);
        page.set("Contents",
            Object::newStream(document, QByteArrayLiteral("0.5 g 100 100 80 80 re f\n")));
        if (spec.withoutResources)
            page.remove("Resources");
        else
            page.set("Resources", Object::newDictionary(document));
        if (!spec.crop.isEmpty())
            qx::pdfcore::setPageBox(document, i, qx::pdfcore::PageBox::Crop, spec.crop);
        if (spec.inheritMedia)
            page.remove("MediaBox");
    }
    if (spec.inheritMedia) {
        Object root = qx::pdfcore::catalog(document).get("Pages");
        Object box = Object::newArray(document);
        for (float v : {spec.media.x0, spec.media.y0, spec.media.x1, spec.media.y1})
            box.append(Object::real(v));
        root.set("MediaBox", box);
    }
    return document;
}

inline QString SaveStamped(const Document& document, const QString& path)
{
    qx::pdfcore::saveToFile(document, path);
    return path;
}

// The saved file opened again.
inline Document Reopened(const QString& path)
{
    return Document::open(path).document;
}

// True when the font draws the character with a glyph of its own (not the .notdef glyph):
// what a stamped text set in the user's default font must do.
inline bool FontDrawsCharacter(const Document& document, const Object& font, char32_t c)
{
    const auto loaded = qx::pdfcore::PdfFont::load(document, font);
    if (!loaded)
        return false;
    const int code = loaded->codeOfUnicode(c);
    return code >= 0 && loaded->glyphOfCode(code) > 0;
}

inline int QpdfCheck(const QString& path)
{
    QProcess qpdf;
    qpdf.setStandardOutputFile(QProcess::nullDevice());
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    if (!qpdf.waitForFinished(60000))
        return -1;
    return qpdf.exitStatus() == QProcess::NormalExit ? qpdf.exitCode() : -1;
}

// The text of a page (0-based) as pdftotext (in content order, so that a turned line stays one
// word) or mutool reads it.
inline QString PageText(const QString& tool, const QString& path, int page)
{
    QProcess process;
    const QString number = QString::number(page + 1);
    if (tool == QLatin1String("pdftotext"))
        process.start(tool,
            {QStringLiteral("-raw"), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                path, QStringLiteral("-")});
    else
        process.start(QStringLiteral("mutool"),
            {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"),
                QStringLiteral("-o"), QStringLiteral("-"), path, number});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftoppm, mutool and Ghostscript draw the page as our renderer does.
inline void ExpectRenderedAlike(const QString& path, int page)
{
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, page, 72)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

}  // namespace qx::fxc::test
