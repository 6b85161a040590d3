// The creation library's exports: the extension table and its results, the output path handed
// over in the settings store, and images made into PDFs (every kind at its stated resolution or
// 96 pixels an inch, a JPEG embedded unchanged; CMYK ones stay CMYK; unreadable images write
// nothing).
#include "creator_fixture.h"
#include "deep_tiff.h"
#include "interop.h"

#include "pdfcore/document.h"
#include "pdfcore/metadata.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/image_writers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace qx::creator::test {
namespace {

namespace pdf = qx::pdfcore;

using CreatorExports = CreatorFixture;

// The test creates none of these sources, so the answers rest on the names: -1 for an empty name
// or an extension the table lacks ("gz" for archive.tar.gz), -2 for a name with no extension.
TEST_F(CreatorExports, SourcesOutsideTheTableAreRefusedWithoutAFile)
{
    struct Case {
        const char* source;
        int result;
    };
    const Case cases[] = {
        {"", -1},
        {"archive.tar.gz", -1},
        {"README", -2},
        {"page.html", -1},
    };
    for (const Case& c : cases) {
        const QString output = path(QStringLiteral("out.pdf"));
        // Only non-empty names go through path(), so the first case reaches convert() as a truly
        // empty string.
        const QString source = *c.source ? path(QString::fromLatin1(c.source)) : QString();
        EXPECT_EQ(library.convert(source, output), c.result) << c.source;
        // The cases share one output name, so a file left behind by one would also fail those
        // after it.
        EXPECT_FALSE(QFile::exists(output)) << c.source;
    }
    // The bare name gives the same answer as the full path, so -2 does not depend on the directory
    // part.
    EXPECT_EQ(library.convert(QStringLiteral("README"), path(QStringLiteral("o.pdf"))), -2);
}

TEST_F(CreatorExports, NullCreatorsAreIgnoredAndFileInfoHandsTheOutputOver)
{
    // The three calls without a result pass by returning; create() is the one that reports the
    // null creator, with -1.
    library.setFileInfo(nullptr, u"a.jpg", u"b.pdf", 1, 1, 1);
    library.setPrinterName(nullptr, u"QuorixPDF Printer");
    library.destroyCreator(nullptr);
    EXPECT_EQ(library.create(nullptr), -1);

    // The test owns this creator until destroyCreator() on its last line.
    void* creator = library.createCreator();
    ASSERT_NE(creator, nullptr);
    const QString output = path(QStringLiteral("wanted.pdf"));
    // utf16() points into the string's own data, so output has to stay alive and unchanged during
    // the call. The cast bridges two 16-bit types, Qt's ushort and the export's char16_t.
    library.setFileInfo(
        creator, u"a.jpg", reinterpret_cast<const char16_t*>(output.utf16()), 1, 1, 1);
    // Under the key the virtual printer's driver takes its next job's output from.
    auto& store = qx::platform::SettingsStore::instance();
    const QString key = QStringLiteral("Software\\Quorixsoft\\PDFCreator");
    QString stored;
    ASSERT_EQ(
        store.getString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), &stored),
        qx::platform::Status::Ok);
    EXPECT_EQ(stored, output);
    // A conversion that printed nothing leaves no hand-over for a later job.
    EXPECT_EQ(library.create(creator), -3);
    // The same lookup that was Ok before create() has to fail now. Only the status counts here;
    // what stored holds is not read again.
    EXPECT_NE(
        store.getString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), &stored),
        qx::platform::Status::Ok);
    EXPECT_FALSE(QFile::exists(output));
    library.destroyCreator(creator);
}

// The codes go by kind of document: -4 for text, -5 for spreadsheets, -6 for presentations,
// whichever format family the extension belongs to.
TEST_F(CreatorExports, WithoutTheOfficeProgramEachKindHasItsAnswer)
{
    // PATH belongs to the whole process, and other tests here run qpdf, gs and pdftoppm through
    // it. The old value has to be put back, which is why the loop uses EXPECT: an ASSERT would
    // leave the test before the restore.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", path(QStringLiteral("empty-bin")).toUtf8());
    struct Case {
        const char* source;
        int result;
    };
    // "report.DOCX" in capitals has to answer like a lower-case name, so the extension is compared
    // without regard to case.
    const Case cases[] = {
        {"report.DOCX", -4},
        {"old.doc", -4},
        {"letter.rtf", -4},
        {"sheet.xlsx", -5},
        {"sheet.xls", -5},
        {"slides.pptx", -6},
        {"slides.ppt", -6},
        // OpenDocument files go to the same converter.
        {"notes.odt", -4},
        {"table.ods", -5},
        {"show.odp", -6},
    };
    for (const Case& c : cases) {
        const QString source = path(QString::fromLatin1(c.source));
        // Each source exists and has content, so the code cannot be put down to a missing or empty
        // file.
        writeFile(source, "content");
        EXPECT_EQ(library.convert(source, path(QStringLiteral("out.pdf"))), c.result) << c.source;
    }
    qputenv("PATH", oldPath);
    // One check after the loop covers all ten cases, because they were given the same output path.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.pdf"))));
}

// A plain TEST is enough: it works on documents in memory and needs neither the library nor the
// fixture's directory.
TEST(NewDocumentInfo, NeedsAnInfoDictionaryAndGivesThePageTree)
{
    pdf::Document bare = pdf::Document::createBlank();
    // A blank document starts without an information dictionary. The call then answers 0 and must
    // not add one, which the next line checks by looking without asking for creation.
    EXPECT_EQ(pdf::InitNewDocumentInfo(bare), 0);
    EXPECT_FALSE(pdf::infoDictionary(bare).isDictionary());

    pdf::Document doc = pdf::Document::createBlank();
    // Passing true creates the dictionary, the precondition for the call below to answer 1.
    pdf::infoDictionary(doc, true);
    // With the page tree taken out, the Pages entry found further down can only be one that
    // InitNewDocumentInfo() made.
    pdf::catalog(doc).remove("Pages");
    ASSERT_EQ(pdf::InitNewDocumentInfo(doc), 1);
    EXPECT_EQ(pdf::infoText(doc, "Producer"), QStringLiteral("QuorixPDF"));
    EXPECT_EQ(pdf::infoText(doc, "Author"), pdf::loginUserName());
    const QString created = pdf::infoText(doc, "CreationDate");
    // "D:" and exactly 14 digits: four for the year and two each for month, day, hour, minute and
    // second, with no time zone after them.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^D:\\d{14}$")).match(created).hasMatch())
        << created.toStdString();
    // Comparing with the string read above, not with the clock, keeps the check independent of a
    // second passing in between.
    EXPECT_EQ(pdf::infoText(doc, "ModDate"), created);
    EXPECT_TRUE(pdf::catalog(doc).get("Type").isName("Catalog"));
    const pdf::Object pages = pdf::catalog(doc).get("Pages");
    // The PDF standard requires the catalog's Pages entry to be an indirect reference.
    EXPECT_TRUE(pages.isIndirect());
    EXPECT_TRUE(pages.get("Type").isName("Pages"));
    EXPECT_EQ(pages.get("Kids").size(), 0);
    // The fallback of -1 tells a missing Count from a real 0.
    EXPECT_EQ(pages.get("Count").toInt(-1), 0);
}

// Red fills the top left quarter, blue the bottom right, and the other two stay white. The
// quarters are placed unevenly, so a mirrored or turned picture differs from the original.
QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 30));
    painter.fillRect(width / 2, height / 2, width / 2, height / 2, QColor(20, 40, 180));
    return image;
}

// The first page's image XObject.
pdf::Object pageImage(const pdf::Document& doc)
{
    // Im0 is the name the page's content draws with Do, as ImagesBecomeOnePagePdfs checks.
    return pdf::pageDictionary(doc, 0).getPath("Resources/XObject/Im0");
}

TEST_F(CreatorExports, ImagesBecomeOnePagePdfs)
{
    // Page sizes are in points, pixels x 72 / 96: 160 x 120 pixels give 120 x 90, and 90 x 200
    // give 67.5 x 150.
    struct Case {
        const char* name;
        const char* format;
        int pictureWidth, pictureHeight;
        float width, height;  // the page
        bool embedsFileBytes;
    };
    // Qt states 96 pixels an inch (3780 a metre) in what it saves.
    const Case cases[] = {
        {"photo.jpg", "JPEG", 160, 120, 120, 90, true},
        {"PHOTO2.JPG", "JPEG", 160, 120, 120, 90, true},
        {"tall.jpg", "JPEG", 90, 200, 67.5, 150, true},
        {"photo.jpeg", "JPEG", 160, 120, 120, 90, true},
        {"photo.png", "PNG", 160, 120, 120, 90, false},
        {"scan.bmp", "BMP", 160, 120, 120, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QString::fromLatin1(c.name));
        // The format is named outright, so the file's content does not hang on how Qt reads the
        // suffix.
        ASSERT_TRUE(testPicture(c.pictureWidth, c.pictureHeight).save(source, c.format));
        // ".pdf" is added to the full name; replacing the suffix would give photo.jpg, photo.jpeg
        // and photo.png the same output.
        const QString output = path(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        ASSERT_EQ(library.convert(source, output), 0);
        pdf::OpenResult opened = pdf::Document::open(output);
        ASSERT_TRUE(opened.ok());
        ASSERT_EQ(opened.document.pageCount(), 1);
        const pdf::Rect media = pdf::pageBox(opened.document, 0, pdf::PageBox::Media);
        // The tolerance takes in the rounding of metric resolutions: 3780 pixels a metre are
        // 96.012 an inch, which makes 160 pixels 119.985 points instead of 120.
        EXPECT_NEAR(media.width(), c.width, 0.05);
        EXPECT_NEAR(media.height(), c.height, 0.05);
        const pdf::Rect crop = pdf::pageBox(opened.document, 0, pdf::PageBox::Crop);
        EXPECT_NEAR(crop.width(), c.width, 0.05);
        const pdf::Object image = pageImage(opened.document);
        ASSERT_TRUE(image.isStream());
        // The image keeps its own pixel count; only the matrix scales it to the page.
        EXPECT_EQ(image.get("Width").toInt(), c.pictureWidth);
        EXPECT_EQ(image.get("Height").toInt(), c.pictureHeight);
        // The image's matrix is (page width, 0, 0, page height, 0, 0): it fills the page in its
        // own width:height.
        const QList<QByteArray> content = pdf::pageDictionary(opened.document, 0)
                                              .get("Contents")
                                              .readDecoded()
                                              .simplified()
                                              .split(' ');
        // After simplified() and split() each operand and operator is one list entry, so the six
        // numbers before "cm" are its matrix.
        const qsizetype cm = content.indexOf("cm");
        // This also catches a missing "cm", where indexOf() gives -1. Without it the loop below
        // would index before the start of the list.
        ASSERT_GE(cm, 6) << content.join(' ').toStdString();
        std::vector<double> matrix;
        for (qsizetype k = cm - 6; k < cm; ++k)
            matrix.push_back(content[k].toDouble());
        ASSERT_EQ(matrix.size(), 6u);
        EXPECT_NEAR(matrix[0], c.width, 0.05);
        EXPECT_EQ(matrix[1], 0);
        EXPECT_EQ(matrix[2], 0);
        EXPECT_NEAR(matrix[3], c.height, 0.05);
        EXPECT_EQ(matrix[4], 0);
        EXPECT_EQ(matrix[5], 0);
        // After the matrix come only the drawing of the one image and the Q that restores the
        // graphics state.
        EXPECT_EQ(content.mid(cm + 1), (QList<QByteArray> {"/Im0", "Do", "Q"}));
        EXPECT_NEAR(matrix[0] / matrix[3], double(c.pictureWidth) / c.pictureHeight, 1e-3);
        if (c.embedsFileBytes) {
            EXPECT_TRUE(image.get("Filter").isName("DCTDecode"));
            // readRaw() gives the stream undecoded, so equality with the source file shows the
            // JPEG was not compressed a second time.
            EXPECT_EQ(image.readRaw(), readFile(source));
        }
        EXPECT_EQ(pdf::infoText(opened.document, "Producer"), QStringLiteral("QuorixPDF"));
        EXPECT_EQ(pdf::infoText(opened.document, "Author"), pdf::loginUserName());
        EXPECT_TRUE(
            pdf::infoText(opened.document, "CreationDate").startsWith(QStringLiteral("D:")));
        int code = 0;
        // qpdf exits with 0 only if it finds neither errors nor warnings.
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
        EXPECT_EQ(code, 0);
    }
}

// A black disc on white, as wide as the picture's shorter side.
QImage discPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    const int side = std::min(width, height);
    // The disc is centred: for 600 x 900 the side is 600 and its box starts at (0, 150), touching
    // the left and right edges.
    painter.drawEllipse(QRectF((width - side) / 2.0, (height - side) / 2.0, side, side));
    return image;
}

// The bounding box of the dark pixels.
QRect inkBox(const QImage& page)
{
    // The box starts out null, and uniting a null rectangle with another gives the other. A page
    // with no pixel darker than 128 therefore returns an empty box, which the caller has to check.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The source is a circle, so a page or matrix of the wrong proportions shows up as an ink box that
// is not square.
TEST_F(CreatorExports, EveryPictureKindGetsAPageOfItsOwnProportions)
{
    namespace platform = qx::platform;
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"tall.png", 600, 900},
        {"wide.jpeg", 800, 600},
        {"scan.JPE.jpg", 300, 500},
        {"scan.tiff", 500, 300},
        {"scan.tif", 240, 360},
        {"paint.bmp", 420, 280},
        {"anim.gif", 360, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QString::fromLatin1(c.name));
        const QImage picture = discPicture(c.width, c.height);
        // The row length is passed along because it is the image's own stride, which need not
        // follow from the width alone.
        const platform::PageImage rows =
            platform::rgbFromBgra(picture.constBits(), c.width, c.height, picture.bytesPerLine());
        // At 72 pixels an inch one pixel is one point, so a file that states this gets a page as
        // many points wide as it has pixels.
        const platform::FrameAttributes at72 {72, 72, platform::kUnitInch};
        // suffix() is what follows the last dot, so "scan.JPE.jpg" counts as "jpg". Below, "jp"
        // takes in jpg and jpeg, "tif" takes in tif and tiff, and what remains is the GIF.
        const QString suffix = QFileInfo(source).suffix().toLower();
        bool written = false;
        if (suffix == QLatin1String("png"))
            written = platform::writePng(rows, source, at72, false);
        else if (suffix.startsWith(QLatin1String("jp")))
            written = platform::writeJpeg(rows, source, at72, 90);
        else if (suffix.startsWith(QLatin1String("tif")))
            written = platform::writeTiff({&rows}, {at72}, source);
        else if (suffix == QLatin1String("bmp"))
            written = platform::writeBmp(rows, source, at72);
        else
            written = platform::writeGif(rows, source);
        ASSERT_TRUE(written);
        const QString output = source + QStringLiteral(".pdf");
        ASSERT_EQ(library.convert(source, output), 0);
        // img2pdf sizes the page alike: 72 pixels an inch where the file says so, else 96.
        const QString peer = source + QStringLiteral(".img2pdf.pdf");
        int code = 0;
        const QString said =
            runTool(QStringLiteral("img2pdf"), {QStringLiteral("-o"), peer, source}, &code);
        ASSERT_EQ(code, 0) << said.toStdString();
        pdf::OpenResult ours = pdf::Document::open(output);
        pdf::OpenResult theirs = pdf::Document::open(peer);
        ASSERT_TRUE(ours.ok());
        ASSERT_TRUE(theirs.ok());
        const pdf::Rect media = pdf::pageBox(ours.document, 0, pdf::PageBox::Media);
        const pdf::Rect peerMedia = pdf::pageBox(theirs.document, 0, pdf::PageBox::Media);
        // The comparison with the other program allows half a point; the exact size is held to
        // 0.05 further down.
        EXPECT_NEAR(media.width(), peerMedia.width(), 0.5);
        EXPECT_NEAR(media.height(), peerMedia.height(), 0.5);
        // The PNG and BMP writers state a resolution given per inch not at all, nor does a GIF.
        const bool at96 = suffix == QLatin1String("png") || suffix == QLatin1String("bmp") ||
            suffix == QLatin1String("gif");
        // 72 / 96 is 0.75: tall.png, 600 x 900 pixels, gets a page of 450 x 675 points, while
        // wide.jpeg keeps 800 x 600.
        const double scale = at96 ? 0.75 : 1.0;
        EXPECT_NEAR(media.width(), c.width * scale, 0.05);
        EXPECT_NEAR(media.height(), c.height * scale, 0.05);
        // The disc stays round and in the middle of the page.
        const QImage page = qx::test::renderWithOther(QStringLiteral("pdftoppm"), output, 0, 36);
        ASSERT_FALSE(page.isNull());
        // At 36 pixels an inch a point is half a pixel, hence the division by 2: 450 points come
        // out 225 pixels wide.
        EXPECT_NEAR(page.width(), c.width * scale / 2, 1);
        EXPECT_NEAR(page.height(), c.height * scale / 2, 1);
        const QRect ink = inkBox(page);
        ASSERT_FALSE(ink.isEmpty());
        // Three pixels leave room for smoothed edges and rounding at this low resolution.
        EXPECT_NEAR(ink.width(), ink.height(), 3);
        EXPECT_NEAR(ink.center().x(), page.width() / 2.0, 3);
        EXPECT_NEAR(ink.center().y(), page.height() / 2.0, 3);
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
        EXPECT_EQ(code, 0);
    }
}

TEST_F(CreatorExports, CmykJpegsAndTiffsStayCmyk)
{
    // A brown C0 M.5 Y.75 K.467 page drawn by Ghostscript as a CMYK JPEG (Adobe's inverted
    // values) and as a CMYK TIFF named in capitals.
    const QString ps = path(QStringLiteral("brown.ps"));
    // The rectangle covers the whole 200 x 100 point page, so the pixel sampled at the centre is
    // sure to be the fill colour.
    writeFile(ps,
        "%!PS\n<< /PageSize [200 100] >> setpagedevice\n"
        "0 0.5 0.75 0.467 setcmykcolor 0 0 200 100 rectfill showpage\n");
    const struct {
        const char* name;
        const char* device;
    } cases[] = {{"brown.jpg", "jpegcmyk"}, {"brown.TIFF", "tiff32nc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QString::fromLatin1(c.name));
        int code = 0;
        // The device decides the format Ghostscript writes; the output name only gives convert()
        // its extension.
        runTool(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-sDEVICE=") + QString::fromLatin1(c.device),
                QStringLiteral("-r50"), QStringLiteral("-o"), source, ps},
            &code);
        ASSERT_EQ(code, 0);
        const QString output = source + QStringLiteral(".pdf");
        ASSERT_EQ(library.convert(source, output), 0);
        const QString images =
            runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), output});
        // The spaces around "cmyk" make it match a whole column of the listing.
        EXPECT_TRUE(images.contains(QStringLiteral(" cmyk "))) << images.toStdString();
        // Poppler's brown, never the naive formula's (136, 8, 0).
        const QImage page = qx::test::renderWithOther(QStringLiteral("pdftoppm"), output, 0, 36);
        ASSERT_FALSE(page.isNull());
        const QRgb at = page.pixel(page.width() / 2, page.height() / 2);
        // The naive formula is 255 x (1 - min(1, ink + K)): for magenta 0.5 + 0.467 leaves 0.033,
        // about 8. Red would pass with its 136, since 126 to 166 is allowed; green (57 to 97) and
        // blue (15 to 55) tell the two apart.
        EXPECT_NEAR(qRed(at), 146, 20);
        EXPECT_NEAR(qGreen(at), 77, 20);
        EXPECT_NEAR(qBlue(at), 35, 20);
    }
}

TEST_F(CreatorExports, ImagePagesRenderAlikeInOtherReaders)
{
    for (const char* name : {"photo.jpg", "photo.png"}) {
        SCOPED_TRACE(name);
        const QString source = path(QString::fromLatin1(name));
        // With no format given, Qt chooses the writer by the suffix, so the two names yield a JPEG
        // and a PNG.
        ASSERT_TRUE(testPicture(160, 120).save(source));
        const QString output = source + QStringLiteral(".pdf");
        ASSERT_EQ(library.convert(source, output), 0);
        // The picture over the whole page: red top left, blue bottom right.
        const QImage ours = qx::test::renderOurs(output, 0, 36);
        ASSERT_FALSE(ours.isNull());
        // The samples lie in the middle of the coloured quarters, away from their edges. The
        // limits sit below the painted 200 and 180 to allow for JPEG loss.
        EXPECT_GT(qRed(ours.pixel(ours.width() / 4, ours.height() / 4)), 150);
        EXPECT_GT(qBlue(ours.pixel(ours.width() * 3 / 4, ours.height() * 3 / 4)), 120);
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(output, 0, 36)) {
            // ran and passed are checked apart, so a tool that could not be run is reported as
            // such and not only as a differing picture.
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }
}

TEST_F(CreatorExports, SixteenBitTiffsKeepTheirColours)
{
    for (const char* name : {"deep.tif", "deep.tiff"}) {
        SCOPED_TRACE(name);
        const QString source = path(QString::fromLatin1(name));
        writeFile(source, qx::test::sixteenBitTiff(64, 48));
        const QString output = source + QStringLiteral(".pdf");
        ASSERT_EQ(library.convert(source, output), 0);
        const QImage ours = qx::test::renderOurs(output, 0, 36);
        ASSERT_FALSE(ours.isNull());
        // Both samples are taken at half height, a quarter of the width in from either side, well
        // clear of the middle where the colours change.
        const QRgb left = ours.pixel(ours.width() / 4, ours.height() / 2);
        const QRgb right = ours.pixel(ours.width() * 3 / 4, ours.height() / 2);
        // 0xb0 is 176, so 164 to 188 passes; 0x10 is 16, so 4 to 28 does. Strong and weak channels
        // are both checked, which shows up swapped channels as well as lost depth.
        EXPECT_NEAR(qRed(left), 0xb0, 12);
        EXPECT_NEAR(qGreen(left), 0x10, 12);
        EXPECT_NEAR(qBlue(right), 0xb0, 12);
        EXPECT_NEAR(qRed(right), 0x10, 12);
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(output, 0, 36)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }
}

TEST_F(CreatorExports, AFaxScanStaysBlackAndWhite)
{
    // A G4 fax page of 200 dpi drawn by Ghostscript: text and a black bar on white.
    const QString source = path(QStringLiteral("fax.tif"));
    int code = 0;
    // 1700 x 600 pixels at 200 an inch make a page of 612 x 216 points. AdjustWidth=0 stops
    // Ghostscript's fax device from changing the width to a standard fax width, which would break
    // the 1700 looked for below.
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-sDEVICE=tiffg4"), QStringLiteral("-r200"),
            QStringLiteral("-g1700x600"), QStringLiteral("-dAdjustWidth=0"), QStringLiteral("-o"),
            source, QStringLiteral("-c"),
            QStringLiteral("/Helvetica findfont 40 scalefont setfont 20 150 moveto (Fax 42) show "
                           "0 0 300 60 rectfill showpage")},
        &code);
    ASSERT_EQ(code, 0);
    const QString output = source + QStringLiteral(".pdf");
    ASSERT_EQ(library.convert(source, output), 0);
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
    EXPECT_EQ(code, 0);
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), output});
    // The columns matched are width, height, colour, components and bits per component. The space
    // after the last 1 keeps a value such as 16 from matching.
    EXPECT_TRUE(
        images.contains(QRegularExpression(QStringLiteral("1700\\s+600\\s+gray\\s+1\\s+1 "))))
        << images.toStdString();
    // Smaller than its picture at 1 bit a pixel (1700 x 600 / 8 bytes).
    EXPECT_LT(QFileInfo(output).size(), 1700 * 600 / 8);
    const QImage ours = qx::test::renderOurs(output, 0, 36);
    ASSERT_FALSE(ours.isNull());
    // The bar is 300 x 60 points from the bottom left corner, 150 x 30 pixels at this resolution,
    // so this pixel lies inside it. The one checked next, at the top right, is bare paper.
    EXPECT_LT(qGray(ours.pixel(2, ours.height() - 2)), 60);
    EXPECT_GT(qGray(ours.pixel(ours.width() - 2, 2)), 200);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(output, 0, 36)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST_F(CreatorExports, UnreadableImagesAnswerFailureAndWriteNothing)
{
    writeFile(path(QStringLiteral("broken.png")), "not a picture at all");
    // The file opens with a JPEG's real first two bytes, so looking at the signature alone is not
    // enough to refuse it. The space after \xd8 also ends the hex escape.
    writeFile(path(QStringLiteral("broken.jpg")), "\xff\xd8 not a JPEG");
    writeFile(path(QStringLiteral("empty.jpg")), "");
    writeFile(path(QStringLiteral("broken.tif")), "II*\0 cut short");
    // "tif" takes the image route too: a broken one answers as a broken image, not as unknown.
    for (const char* name :
        {"broken.png", "broken.jpg", "empty.jpg", "missing.jpg", "missing.gif", "broken.tif"}) {
        const QString output = path(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        // The two "missing" names are not written above: a source that is not there gives the same
        // -3 as one that cannot be decoded.
        EXPECT_EQ(library.convert(path(QString::fromLatin1(name)), output), -3) << name;
        // Each name has its own output path, so a file found here belongs to this very case.
        EXPECT_FALSE(QFile::exists(output)) << name;
    }
}

}  // namespace
}  // namespace qx::creator::test
