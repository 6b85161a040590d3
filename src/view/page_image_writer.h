// One page of a document saved as an image file at 96 dots per inch.
#pragma once

#include <QString>

#include "host/host_types.h"

namespace qx::pdfcore {
class Document;
}

class CPE_PageImageWriter {
public:
    // Image formats; the value is the format argument of SavePageImage.
    enum Format : int { Bmp = 0, Jpeg = 1, Jpeg2 = 2, Png = 3, Tiff = 4, Gif = 5 };

    // The document is not owned and must outlive the writer.
    explicit CPE_PageImageWriter(const qx::pdfcore::Document* document);

    // The file extension of a format with its dot; empty for an unknown format.
    static QString FormatExtension(int format);

    // Renders the page (no annotations, white paper) at 96 dpi and writes `basePath` plus the
    // format's extension. 0 when there is no such page, the format is unknown, or rendering or
    // writing failed.
    BOOL SavePageImage(int pageIndex, const QString& basePath, int format);

private:
    const qx::pdfcore::Document* m_document;
};
