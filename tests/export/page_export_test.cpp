// The export page loop on real documents: file names, progress texts, the overwrite question,
// single-file TIFF, and annotations drawn into the page images as the view draws them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

extern "C" {
#include <png.h>
#include <tiffio.h>
}

#include "appearance_annot.h"
#include "export/export_settings.h"
#include "export/page_export.h"
#include "export/page_rasterizer.h"
#include "interop.h"
#include "pdf_objects.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

namespace {

using namespace qx::exporting;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

Document pages(int count)
{
    Document doc = Document::createBlank();
    for (int i = 0; i < count; ++i)
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 72, 72});
    return doc;
}

// Plays the user for runPageExport: it logs what it is told and gives preset answers. Tests set
// the answers before the run and read the logs after it.
struct RecordingUi : ExportUi {
    std::vector<QString> texts;
    std::vector<int> positions;
    std::vector<QString> overwriteAsked;
    bool overwriteAnswer = true;
    // Zero-based index of the progress call that answers true to cancel; -1 matches no call, so by
    // default the run goes through.
    int cancelAtCall = -1;
    bool progress(const QString& text, int position) override
    {
        texts.push_back(text);
        positions.push_back(position);
        // The text is already stored, so size minus one is the index of this call: the first call
        // compares 0 with cancelAtCall.
        return int(texts.size()) - 1 == cancelAtCall;
    }
    bool askOverwrite(const QString& fileName) override
    {
        overwriteAsked.push_back(fileName);
        return overwriteAnswer;
    }
    bool askMemory(int, bool&) override { return true; }
    bool askLargeBitmap(int, bool&) override { return true; }
};

class PageExport : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Pages are numbered from 1 and `last` is included; `count` is the document's length, so it
    // must reach `last` for the range to exist.
    ExportJob job(int format, const QString& chosen, int first, int last, int count = 5)
    {
        ExportJob j;
        j.document = pages(count);
        j.firstPage = first;
        j.lastPage = last;
        j.format = format;
        // The tests expect the dot of the chosen name to go and its extension to stay in the base:
        // report.png becomes reportpng, and page 2 is then reportpng_Page2.png.
        const OutputName name = splitOutputPath(dir.filePath(chosen));
        j.folder = name.folder;
        j.base = name.base;
        j.resolution = 72;
        j.progressTitle = QStringLiteral("Format:") + formatName(format);
        return j;
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(PageExport, NamesEveryPageAndShowsProgress)
{
    RecordingUi ui;
    const ExportReport report =
        runPageExport(job(kFormatPng, QStringLiteral("report.png"), 2, 4), ui);
    EXPECT_EQ(files(),
        QStringList({QStringLiteral("reportpng_Page2.png"), QStringLiteral("reportpng_Page3.png"),
            QStringLiteral("reportpng_Page4.png")}));
    EXPECT_TRUE(report.notWritten.empty());
    // One call for the title and one for each of the three pages. This is an assertion because the
    // lines below index the vector.
    ASSERT_EQ(ui.texts.size(), 4u);
    EXPECT_EQ(ui.texts[0], QStringLiteral("Format:PNG"));
    EXPECT_EQ(ui.texts[2], QStringLiteral("Format:PNG Processing page 3 (page 2 ~ 4)"));
    // After the opening 1 the positions match whole-number percentages of the pages: 100/3 = 33,
    // 200/3 = 66, 300/3 = 100.
    EXPECT_EQ(ui.positions, (std::vector<int> {1, 33, 66, 100}));
    ExportJob ten = job(kFormatPng, QStringLiteral("x.png"), 1, 10, 10);
    EXPECT_EQ(progressText(ten, 3), QStringLiteral("Format:PNG Processing page 3 (page 1 ~ 10)"));
}

TEST_F(PageExport, OnePageShowsTheTitleOnly)
{
    RecordingUi ui;
    // A range of one page makes no page-by-page text, yet its file name still carries the page
    // number.
    runPageExport(job(kFormatJpeg, QStringLiteral("one.jpg"), 3, 3), ui);
    EXPECT_EQ(files(), QStringList({QStringLiteral("onejpg_Page3.jpg")}));
    EXPECT_EQ(ui.texts.size(), 1u);
}

TEST_F(PageExport, OverwriteQuestion)
{
    for (const char* f : {"reportpng_Page2.png", "reportpng_Page3.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    RecordingUi yes;
    runPageExport(job(kFormatPng, QStringLiteral("report.png"), 2, 4), yes);
    // Two files exist but only the first is asked about: one yes covers the rest of the run.
    EXPECT_EQ(yes.overwriteAsked, std::vector<QString> {QStringLiteral("reportpng_Page2.png")});
    // "old" is three bytes, so a larger file proves that page 3 was replaced though no question
    // named it.
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("reportpng_Page3.png"))).size(), 3);

    // The first run created page 4. Left in place, it would make the last check of this test fail
    // however the second run behaves.
    QFile::remove(dir.filePath(QStringLiteral("reportpng_Page4.png")));
    RecordingUi no;
    no.overwriteAnswer = false;
    const ExportReport report =
        runPageExport(job(kFormatPng, QStringLiteral("report.png"), 2, 4), no);
    EXPECT_EQ(no.overwriteAsked.size(), 1u);
    // A no ends the whole run instead of skipping one file: page 4 has no file in the way and
    // still is not written.
    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("reportpng_Page4.png"))));
}

TEST_F(PageExport, SingleTiffHoldsTheRangeAndCancellingWritesNothing)
{
    RecordingUi ui;
    runPageExport(job(kFormatTiff, QStringLiteral("scan.tif"), 1, 3), ui);
    ASSERT_EQ(files(), QStringList({QStringLiteral("scantif.tiff")}));
    TIFF* tif =
        TIFFOpen(QFile::encodeName(dir.filePath(QStringLiteral("scantif.tiff"))).constData(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 3);
    TIFFClose(tif);

    // The old file would spoil the empty-folder check below and could raise the overwrite question
    // in the run that is to be cancelled.
    QFile::remove(dir.filePath(QStringLiteral("scantif.tiff")));
    RecordingUi cancel;
    // Call 0 carries the title and calls 1 to 3 the pages, so two pages have been announced before
    // the cancel comes; the folder must still hold no partial file.
    cancel.cancelAtCall = 3;  // at the third page
    const ExportReport report =
        runPageExport(job(kFormatTiff, QStringLiteral("scan.tif"), 1, 3), cancel);
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(files().isEmpty());

    ExportJob perPage = job(kFormatTiff, QStringLiteral("scan.tif"), 1, 2);
    perPage.tiffDestination = 1;
    RecordingUi many;
    runPageExport(perPage, many);
    EXPECT_EQ(files(),
        QStringList({QStringLiteral("scantif_Page1.tiff"), QStringLiteral("scantif_Page2.tiff")}));
}

TEST_F(PageExport, FailedWritesAreReported)
{
    ExportJob j = job(kFormatPng, QStringLiteral("report.png"), 1, 2);
    j.folder = dir.filePath(QStringLiteral("missing/"));
    RecordingUi ui;
    const ExportReport report = runPageExport(j, ui);
    // Both pages are listed by number, so a failure on page 1 does not stop the run before page 2.
    EXPECT_EQ(report.notWritten, (std::vector<int> {1, 2}));
}

// A page with a red square annotation (hidden by its flags when `flags` says so) and a link
// whose appearance fills blue.
Document annotatedPage(int squareFlags)
{
    Document doc = pages(1);
    Object annots = Object::newArray(doc);
    annots.append(test::appearanceAnnot(
        doc, "Square", "1 0 0 rg 0 0 20 20 re f", 10, 10, 30, 30, squareFlags));
    annots.append(test::appearanceAnnot(doc, "Link", "0 0 1 rg 0 0 20 20 re f", 40, 10, 60, 30, 4));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    return doc;
}

TEST(ExportAnnotations, DrawnAsTheViewDrawsThem)
{
    // In PDF annotation flags 4 is Print, 2 is Hidden and 32 is NoView; only the first leaves the
    // square visible.
    struct Case {
        int flags;
        bool squareShown;
    } cases[] = {{4, true}, {2, false}, {32, false}};
    for (const Case& c : cases) {
        const Document doc = annotatedPage(c.flags);
        const PageImage image = renderPageImage(doc, 0, 72, 72, "Export");
        ASSERT_FALSE(image.isNull());
        // Rows hold three bytes per pixel in the order red, green, blue, so x = 20 starts at byte
        // 60.
        auto at = [&](int x, int y) { return image.row(y) + 3 * x; };
        // PDF (20, 20) is pixel (20, 52) at 72 dpi on a 72-point page.
        const std::uint8_t* square = at(20, 52);
        // White paper also has red 255; green 0 is what tells the red square from an empty page.
        EXPECT_EQ(square[0] == 255 && square[1] == 0, c.squareShown) << c.flags;
        const std::uint8_t* link = at(50, 52);
        EXPECT_EQ(link[2], 255) << "link drawn";
        EXPECT_EQ(link[0], 0);
    }
}

// A PDF of one page of `box` holding `content` and the annotation `annot` (object 5, without an
// appearance stream), `pageExtra` in the page dictionary; object 6 is a small embedded file.
QByteArray onePagePdf(const std::string& box, const std::string& pageExtra,
    const std::string& content, const std::string& annot)
{
    // The references inside the objects count on the list order: catalog 1, page tree 2, page 3,
    // content 4, annotation 5, file 6. An empty `annot` therefore becomes a null object, which
    // keeps the embedded file at 6.
    return qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " " + pageExtra +
            (annot.empty() ? "" : " /Annots [5 0 R]") + " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        annot.empty() ? "null" : annot,
        "<< /Type /EmbeddedFile /Length 5 >>\nstream\nhello\nendstream"});
}

// The page image of `bytes` at 72 dpi against MuPDF's own drawing of the file: the sizes and the
// normalised difference of the pictures.
struct AgainstMutool {
    QSize ours;
    QSize theirs;
    // Starts far above the 0.05 limit of the tests, so an early return or a missing picture from
    // the other program fails instead of passing as a match.
    double difference = 1;
    int ink = 0;  // our pixels that are not white
};
AgainstMutool againstMutool(const QByteArray& bytes, const char* usage = "Export")
{
    AgainstMutool out;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return out;
    file.write(bytes);
    // Closing flushes the bytes to disk; the other program reads this path later, while our side
    // opens the same bytes from memory.
    file.close();
    qx::pdfcore::OpenResult opened = Document::openMemory(bytes);
    if (!opened)
        return out;
    RasterRequest request;
    request.resolution = 72;
    request.usage = usage;
    const RasterResult result = rasterizePage(opened.document, 0, request);
    if (result.outcome != RasterOutcome::Image)
        return out;
    // The inner QImage only borrows the pixel buffer, and it needs rowBytes because it would
    // otherwise assume rows padded to four bytes. The conversion makes a copy that owns its
    // pixels.
    const QImage ours = QImage(result.image.pixels.data(), result.image.width, result.image.height,
        int(result.image.rowBytes()), QImage::Format_RGB888)
                            .convertToFormat(QImage::Format_RGB32);
    out.ours = ours.size();
    // Gray levels of 240 and up count as paper, so faint edges add nothing; pure blue has gray 39
    // and counts.
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            out.ink += qGray(ours.pixel(x, y)) < 240;
    const QImage theirs = qx::test::renderWithOther(QStringLiteral("mutool"), path, 0, 72);
    out.theirs = theirs.size();
    if (!theirs.isNull())
        out.difference = qx::test::pictureDifference(ours, theirs);
    return out;
}

// Notes, free text, file attachments, shapes and form fields without appearance streams come
// out as MuPDF draws them, for the view's usage and for the export's.
TEST(ExportAnnotations, WithoutAppearancesAsMutoolDrawsThem)
{
    // No case has an /AP entry, so the picture must be derived from entries such as /C, /DA and
    // /MK. The attachment's `6 0 R` points to the embedded file that onePagePdf adds.
    const struct {
        const char* subtype;
        const char* annot;
    } cases[] = {
        {"Text",
            "<< /Type /Annot /Subtype /Text /Rect [40 140 64 164] /Contents (A note) "
            "/C [1 0.8 0] /Name /Comment /F 4 >>"},
        {"FreeText",
            "<< /Type /Annot /Subtype /FreeText /Rect [20 100 180 160] "
            "/Contents (Free text) /DA (/Helv 20 Tf 0 0 1 rg) /F 4 >>"},
        {"FileAttachment",
            "<< /Type /Annot /Subtype /FileAttachment /Rect [40 140 64 164] "
            "/FS << /Type /Filespec /F (a.txt) /EF << /F 6 0 R >> >> "
            "/C [0 0 1] /Name /PushPin /F 4 >>"},
        {"Square",
            "<< /Type /Annot /Subtype /Square /Rect [40 40 160 160] /C [1 0 0] "
            "/IC [0 0.6 1] /BS << /W 6 >> /F 4 >>"},
        {"Widget",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Hello field) "
            "/DA (/Helv 14 Tf 1 0 0 rg) /Rect [20 80 180 110] /F 4 /MK << /BC [0 0 1] >> >>"},
    };
    for (const auto& c : cases) {
        for (const char* usage : {"Export", "View"}) {
            SCOPED_TRACE(std::string(c.subtype) + " " + usage);
            const AgainstMutool r =
                againstMutool(onePagePdf("[0 0 200 200]", "", "", c.annot), usage);
            EXPECT_EQ(r.ours, QSize(200, 200));
            EXPECT_EQ(r.theirs, r.ours);
            // Two blank pictures would match perfectly; this makes sure something was drawn.
            EXPECT_GT(r.ink, 40);
            EXPECT_LE(r.difference, 0.05);
        }
    }
}

// A page's /UserUnit counts once: the image is the page's size in units times the unit, and its
// content fills it as MuPDF draws it (a blue square from (10, 10) to (50, 50) in user space on a
// page of 100 x 80 units).
TEST(ExportUserUnit, SizeAndContentAsMutoolDrawsThem)
{
    // At 72 dpi one unit is one pixel times /UserUnit: 100 x 80 with unit 2 gives 200 x 160, and
    // /Rotate 90 swaps that to 160 x 200. Applying the unit twice would give 400 x 320.
    const struct {
        const char* extra;
        QSize size;
    } cases[] = {
        {"", {100, 80}},
        {"/UserUnit 2", {200, 160}},
        {"/UserUnit 2 /Rotate 90", {160, 200}},
        {"/UserUnit 0.5", {50, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        const AgainstMutool r =
            againstMutool(onePagePdf("[0 0 100 80]", c.extra, "0 0 1 rg 10 10 40 40 re f", ""));
        EXPECT_EQ(r.ours, c.size);
        EXPECT_EQ(r.theirs, c.size);
        EXPECT_GT(r.ink, 0);
        EXPECT_LE(r.difference, 0.05);
    }
}

}  // namespace
