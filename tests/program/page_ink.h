// Page 1 of a saved PDF as other programs draw it, and the dark pixels in a part of it.
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>

#include <vector>

namespace qx::test {

// Page 1 of `pdf` drawn at 72 dpi by mutool and by pdftoppm into `folder`; empty when either
// program fails.
inline std::vector<QImage> OtherRenderings(const QString& pdf, const QString& folder)
{
    const QString mutoolPng = folder + QStringLiteral("/mutool.png");
    const QString popplerBase = folder + QStringLiteral("/poppler");
    if (QProcess::execute(QStringLiteral("mutool"),
            {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                QStringLiteral("72"), QStringLiteral("-o"), mutoolPng, pdf, QStringLiteral("1")}) !=
            0 ||
        QProcess::execute(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                QStringLiteral("-singlefile"), pdf, popplerBase}) != 0)
        return {};
    return {QImage(mutoolPng), QImage(popplerBase + QStringLiteral(".png"))};
}

// Dark pixels of a page drawn at 72 dpi inside a page rectangle (page space, `pageHeight`
// points high).
inline int InkIn(const QImage& image, int x0, int y0, int x1, int y1, int pageHeight = 400)
{
    int ink = 0;
    for (int y = pageHeight - y1; y < pageHeight - y0; ++y)
        for (int x = x0; x < x1; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

}  // namespace qx::test
