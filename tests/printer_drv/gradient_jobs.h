// Pages of gradients with alpha as programs draw them, made at run time: cairo's (through
// librsvg, as GTK programs draw): linear gradients padded, reflected and repeated, radial ones
// padded and repeated, their stops translucent, text, and a group at half opacity; and a
// LibreOffice Impress slide: a gradient background, a radial gradient under a transparency
// gradient, a translucent rectangle.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qx::fxc::test {

// The text is a literal with static storage, so callers share it and free nothing. The gradients
// under defs have no effect until a shape names them: each id must match the url(#...) in a fill
// further down, and a gradient renamed in one place drops out of the test page.
inline const char* cairoGradientSvg()
{
    // Gradient coordinates are fractions of the filled shape's box. For "refl" the box starts at x
    // 30 and is 540 wide, so 0.3 to 0.5 runs from 192 to 300, and the rest of the bar is filled by
    // reflection. For "rep" the vector is 62.5 by 62.5 in a 250 square, which gives four cycles
    // along the diagonal. For "radrep" the radius 0.2 becomes 108 by 34, so the rings are
    // ellipses. The half-opaque frame comes last because it must cross the gradients already
    // painted.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"800\" viewBox=\"0 0 "
           "600 800\">\n"
           "<defs>\n"
           "<linearGradient id=\"pad\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"><stop offset=\"0\" "
           "stop-color=\"#0000ff\" stop-opacity=\"1\"/><stop offset=\"1\" stop-color=\"#ff0000\" "
           "stop-opacity=\"0.2\"/></linearGradient>\n"
           "<linearGradient id=\"refl\" x1=\"0.3\" y1=\"0\" x2=\"0.5\" y2=\"0\" "
           "spreadMethod=\"reflect\"><stop offset=\"0\" stop-color=\"#00aa00\" "
           "stop-opacity=\"0.9\"/><stop offset=\"1\" stop-color=\"#ffff00\" "
           "stop-opacity=\"0.1\"/></linearGradient>\n"
           "<linearGradient id=\"rep\" x1=\"0\" y1=\"0\" x2=\"0.25\" y2=\"0.25\" "
           "spreadMethod=\"repeat\"><stop offset=\"0\" stop-color=\"#ff00ff\" "
           "stop-opacity=\"0.8\"/><stop offset=\"1\" stop-color=\"#00ffff\" "
           "stop-opacity=\"0.3\"/></linearGradient>\n"
           "<radialGradient id=\"rad\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"0.3\" fy=\"0.3\"><stop "
           "offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"1\"/><stop offset=\"0.6\" "
           "stop-color=\"#ff8800\" stop-opacity=\"0.7\"/><stop offset=\"1\" stop-color=\"#880000\" "
           "stop-opacity=\"0\"/></radialGradient>\n"
           "<radialGradient id=\"radrep\" cx=\"0.5\" cy=\"0.5\" r=\"0.2\" "
           "spreadMethod=\"repeat\"><stop offset=\"0\" stop-color=\"#000088\" "
           "stop-opacity=\"0.9\"/><stop offset=\"1\" stop-color=\"#88ff88\" "
           "stop-opacity=\"0.2\"/></radialGradient>\n"
           "</defs>\n"
           "<rect width=\"600\" height=\"800\" fill=\"#ffffe0\"/>\n"
           "<text x=\"30\" y=\"40\" font-family=\"DejaVu Sans\" font-size=\"24\">Gradients with "
           "alpha</text>\n"
           "<rect x=\"30\" y=\"60\" width=\"540\" height=\"120\" fill=\"url(#pad)\"/>\n"
           "<rect x=\"30\" y=\"200\" width=\"540\" height=\"120\" fill=\"url(#refl)\"/>\n"
           "<rect x=\"30\" y=\"340\" width=\"250\" height=\"250\" fill=\"url(#rep)\"/>\n"
           "<circle cx=\"440\" cy=\"465\" r=\"125\" fill=\"url(#rad)\"/>\n"
           "<rect x=\"30\" y=\"610\" width=\"540\" height=\"170\" fill=\"url(#radrep)\"/>\n"
           "<g opacity=\"0.5\"><rect x=\"100\" y=\"100\" width=\"400\" height=\"600\" "
           "fill=\"none\" stroke=\"#333\" stroke-width=\"8\"/></g>\n"
           "</svg>\n";
}

// A flat OpenDocument text, so one file holds styles and content and no zip is needed. The parts
// are tied together by name: page style dp1 takes gradient g1, shape style gr1 takes gradient g2
// and opacity t1, and gr2 is a plain colour at 40%. A name changed at one end loses that effect
// from the slide.
inline const char* impressGradientSlide()
{
    // The ellipse covers x 2 to 14 cm and y 2 to 12 cm, the rectangle x 10 to 24 cm and y 4 to 12
    // cm. They overlap from x 10 to 14 cm, where the translucent rectangle, being later in the
    // page, lies over the faded ellipse and the background gradient. Moving either shape can
    // remove that stacking.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
           "office:version=\"1.3\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.presentation\">\n"
           "<office:styles>\n"
           "<draw:gradient draw:name=\"g1\" draw:style=\"linear\" draw:start-color=\"#1e5aa8\" "
           "draw:end-color=\"#f0c020\" draw:angle=\"300\" draw:border=\"0%\"/>\n"
           "<draw:gradient draw:name=\"g2\" draw:style=\"radial\" draw:cx=\"50%\" draw:cy=\"50%\" "
           "draw:start-color=\"#ffffff\" draw:end-color=\"#c00000\" draw:border=\"10%\"/>\n"
           "<draw:opacity draw:name=\"t1\" draw:style=\"linear\" draw:start=\"100%\" "
           "draw:end=\"10%\" draw:angle=\"900\" draw:border=\"0%\"/>\n"
           "</office:styles>\n"
           "<office:automatic-styles>\n"
           "<style:page-layout style:name=\"PM1\"><style:page-layout-properties "
           "fo:page-width=\"28cm\" fo:page-height=\"15.75cm\" "
           "style:print-orientation=\"landscape\"/></style:page-layout>\n"
           "<style:style style:name=\"dp1\" "
           "style:family=\"drawing-page\"><style:drawing-page-properties draw:fill=\"gradient\" "
           "draw:fill-gradient-name=\"g1\"/></style:style>\n"
           "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties "
           "draw:fill=\"gradient\" draw:fill-gradient-name=\"g2\" draw:opacity-name=\"t1\" "
           "draw:stroke=\"none\"/></style:style>\n"
           "<style:style style:name=\"gr2\" style:family=\"graphic\"><style:graphic-properties "
           "draw:fill=\"solid\" draw:fill-color=\"#00a000\" draw:opacity=\"40%\" "
           "draw:stroke=\"none\"/></style:style>\n"
           "</office:automatic-styles>\n"
           "<office:master-styles>\n"
           "<style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\" "
           "draw:style-name=\"dp1\"/>\n"
           "</office:master-styles>\n"
           "<office:body><office:presentation>\n"
           "<draw:page draw:name=\"p1\" draw:master-page-name=\"Default\" "
           "draw:style-name=\"dp1\">\n"
           "<draw:custom-shape draw:style-name=\"gr1\" svg:x=\"2cm\" svg:y=\"2cm\" "
           "svg:width=\"12cm\" svg:height=\"10cm\"><text:p>Gradient with "
           "transparency</text:p><draw:enhanced-geometry "
           "draw:type=\"ellipse\"/></draw:custom-shape>\n"
           "<draw:custom-shape draw:style-name=\"gr2\" svg:x=\"10cm\" svg:y=\"4cm\" "
           "svg:width=\"14cm\" svg:height=\"8cm\"><draw:enhanced-geometry "
           "draw:type=\"rectangle\"/></draw:custom-shape>\n"
           "</draw:page>\n"
           "</office:presentation></office:body></office:document>\n";
}

// Runs `program` with `arguments`; true when it ended well within two minutes.
inline bool runMaker(const QString& program, const QStringList& arguments)
{
    // On a timeout the function returns while the program still runs; the destructor of this local
    // object then kills it and waits for its end, so no converter outlives the call.
    QProcess process;
    // The program's error messages go straight to the test's own error stream, which is where the
    // reason for an empty job path can be found.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // A program that could not be started makes waitForFinished return false as well, so a missing
    // tool and a failed one look alike to the callers. The exit code is tested last because it
    // means something only after a normal exit.
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0;
}

// The cairo page in `folder` (rsvg-convert); empty when it cannot be made.
inline QString makeCairoGradientJob(const QString& folder)
{
    // The folder must exist already, since opening a file does not create directories. The names
    // are fixed, so a second call with the same folder replaces the first page.
    const QString svg = folder + QStringLiteral("/gradients.svg");
    const QString pdf = folder + QStringLiteral("/gradients.pdf");
    QFile file(svg);
    // This write overload takes the text up to its terminating zero and returns -1 on failure,
    // hence the test for a negative count.
    if (!file.open(QIODevice::WriteOnly) || file.write(cairoGradientSvg()) < 0)
        return {};
    // QFile buffers what is written. Closing hands the whole text to the system before another
    // process reads it; without this the converter could find an empty or cut file.
    file.close();
    if (!runMaker(QStringLiteral("rsvg-convert"),
            {QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("-o"), pdf, svg}))
        return {};
    // A good exit status is not taken as proof of output: the path is returned only if the PDF is
    // there.
    return QFile::exists(pdf) ? pdf : QString();
}

// The Impress slide in `folder` (soffice, its profile there too); empty when it cannot be made.
inline QString makeImpressGradientJob(const QString& folder)
{
    // The base name matters beyond this line, because soffice names its output after the source:
    // slide.fodp becomes slide.pdf.
    const QString source = folder + QStringLiteral("/slide.fodp");
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(impressGradientSlide()) < 0)
        return {};
    file.close();
    if (!runMaker(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + folder +
                    QStringLiteral("/office-profile"),
                QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                QStringLiteral("--outdir"), folder, source}))
        return {};
    // soffice is given an output directory and no file name, so the result's path is rebuilt here
    // from the source's base name.
    const QString pdf = folder + QStringLiteral("/slide.pdf");
    return QFile::exists(pdf) ? pdf : QString();
}

}  // namespace qx::fxc::test
