// Hostile input the PDF core bounds: BMP files whose headers or rows do not fit the file are
// refused before MuPDF reads them; a page whose reading would take gigabytes (10^7 "q" in a
// 20 KB stream) stops at the page memory bound, shows what was read and says why.
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/image_file.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "pdfcore/textpage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <cstdlib>

namespace qx::pdfcore {
namespace {

// A BMP of `width` x `height` pixels at `bits` per pixel, with a 40-byte information header,
// `colors` palette entries and `rows` bytes of pixel data.
QByteArray bmp(int width, int height, int bits, int colors, int rows, quint32 compression = 0)
{
    QByteArray info(40, '\0');
    qToLittleEndian<quint32>(40, info.data());
    qToLittleEndian<qint32>(width, info.data() + 4);
    qToLittleEndian<qint32>(height, info.data() + 8);
    qToLittleEndian<quint16>(1, info.data() + 12);
    qToLittleEndian<quint16>(quint16(bits), info.data() + 14);
    qToLittleEndian<quint32>(compression, info.data() + 16);
    qToLittleEndian<quint32>(quint32(colors), info.data() + 32);
    const QByteArray palette(colors * 4, '\x7f');
    const int offset = 14 + 40 + palette.size();
    QByteArray file("BM", 2);
    file.resize(14);
    qToLittleEndian<quint32>(quint32(offset + rows), file.data() + 2);
    qToLittleEndian<quint32>(0, file.data() + 6);
    qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
    return file + info + palette + QByteArray(rows, '\x55');
}

TEST(HostileInput, BmpHeadersAreCheckedAgainstTheFileLength)
{
    // The fuzzers' 62-byte file: 64 x 64 at one bit, two colours, no rows at all.
    QFile regression(
        QStringLiteral(QX_SOURCE_DIR "/fuzz/regressions/image-bmp-62-bytes-no-pixel-rows.bmp"));
    ASSERT_TRUE(regression.open(QIODevice::ReadOnly));
    const QByteArray noRows = regression.readAll();
    ASSERT_EQ(noRows.size(), 62);
    QByteArray shortInfo = bmp(4, 4, 24, 0, 64).left(30);
    QByteArray hugeInfo = bmp(4, 4, 24, 0, 64);
    qToLittleEndian<quint32>(0x7fffffff, hugeInfo.data() + 14);
    QByteArray farRows = bmp(4, 4, 24, 0, 64);
    qToLittleEndian<quint32>(0x7ffffff0, farRows.data() + 10);
    QByteArray manyColors = bmp(4, 4, 8, 0, 16);
    qToLittleEndian<quint32>(100000, manyColors.data() + 14 + 32);  // read as 256: cut short
    const struct {
        const char* name;
        QByteArray bytes;
        const char* problem;  // nullptr: sound
    } cases[] = {
        {"62 bytes without rows", noRows, "without pixel data"},
        {"rows cut short", bmp(64, 64, 24, 0, 100), "pixel rows cut short"},
        {"palette cut short", bmp(4, 4, 8, 256, 0).left(14 + 40 + 100), "palette"},
        {"palette larger than the file", manyColors, "palette"},
        {"information header cut short", shortInfo, "information header"},
        {"information header of 2 GB", hugeInfo, "unknown size"},
        {"rows beyond the end", farRows, "without pixel data"},
        {"zero width", bmp(0, 4, 24, 0, 64), "no pixels"},
        {"odd bit depth", bmp(4, 4, 7, 0, 64), "bits per pixel"},
        {"unknown compression", bmp(4, 4, 24, 0, 64, 9), "compression"},
        {"run lengths of 24 bits", bmp(4, 4, 24, 0, 64, 1), "run-length"},
        {"bitmap array", QByteArray("BA") + bmp(4, 4, 24, 0, 64).mid(2), "arrays"},
        {"sound, 24 bits", bmp(4, 4, 24, 0, 4 * 12), nullptr},
        {"sound, 1 bit, two colours", bmp(64, 64, 1, 2, 64 * 8), nullptr},
        {"sound, top-down", bmp(4, -4, 24, 0, 4 * 12), nullptr},
        {"sound, 8-bit run lengths", bmp(4, 4, 8, 2, 6, 1), nullptr},
    };
    for (const auto& c : cases) {
        const QString problem = bmpProblem(c.bytes);
        Document doc = Document::createBlank();
        if (!c.problem) {
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem)))
            << c.name << ": " << problem.toStdString();
        try {
            addImageFile(doc, c.bytes);
            ADD_FAILURE() << "accepted: " << c.name;
        } catch (const PdfError& e) {
            EXPECT_EQ(e.code(), Status::InvalidArgument) << c.name;
        }
    }
    // A sound one is decoded.
    Document doc = Document::createBlank();
    const ImageFile image = addImageFile(doc, bmp(4, 4, 24, 0, 4 * 12));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 4);
    EXPECT_TRUE(bmpProblem(QByteArray("%PDF-1.7")).isEmpty());
}

TEST(HostileInput, MemoryBoundCountsAndRefuses)
{
    {
        MemoryBound bound(std::size_t(64) << 20);
        Document doc = Document::createBlank();
        insertBlankPage(doc, 0, {0, 0, 100, 100});
        EXPECT_FALSE(bound.exceeded());
        EXPECT_GT(bound.peak(), 0u);
    }
    // A bound too small for any document: the core reports that it ran out of memory.
    MemoryBound tiny(16);
    try {
        Document doc = Document::createBlank();
        insertBlankPage(doc, 0, {0, 0, 100, 100});
        ADD_FAILURE() << "no allocation was refused";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::OutOfMemory) << e.what();
    }
    EXPECT_TRUE(tiny.exceeded());
}

TEST(HostileInput, AQFloodPageStopsAtTheBoundAndShowsWhatItRead)
{
    QFile file(QStringLiteral(QX_SOURCE_DIR "/fuzz/regressions/render-q-flood-10-million.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_LT(bytes.size(), 25000);
    OpenResult opened = Document::openMemory(bytes);
    ASSERT_TRUE(opened.ok());
    Context::clearMessages();
    RenderOptions options;
    options.matrix = pageToDevice(opened.document, 0, 1, 0);
    const Bitmap page = renderPage(opened.document, 0, options);
    EXPECT_EQ(page.width(), 200);
    EXPECT_EQ(page.height(), 200);
    const QStringList messages = Context::takeMessages();
    EXPECT_TRUE(messages.join(u'\n').contains(QStringLiteral("shown in part")))
        << messages.join(u'\n').toStdString();
    // A render job tells why its page was read in part, also when drawn from the kept reading;
    // a page read whole tells nothing.
    PageDrawing drawing;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        RenderJob job(opened.document, 0, options, drawing);
        EXPECT_EQ(job.continueRendering(60000), RenderStatus::Done);
        EXPECT_TRUE(job.readProblem().contains(QStringLiteral("768 MB")))
            << job.readProblem().toStdString();
        EXPECT_TRUE(drawing.isRecorded());
    }
    Document whole = Document::createBlank();
    insertBlankPage(whole, 0, {0, 0, 100, 100});
    RenderJob blank(whole, 0, options);
    EXPECT_EQ(blank.continueRendering(60000), RenderStatus::Done);
    EXPECT_TRUE(blank.readProblem().isEmpty()) << blank.readProblem().toStdString();
    // The text of the page is bounded the same way: refused, not gigabytes.
    try {
        (void)TextPage::load(opened.document, 0);
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::OutOfMemory) << e.what();
    }
}

}  // namespace
}  // namespace qx::pdfcore
