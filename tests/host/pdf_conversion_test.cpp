// Conversion to PDF: which files take the TIFF route, the page a TIFF becomes, and the calls the
// creation library gets, with the hand-over value it leaves behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "deep_tiff.h"
#include "host/pdf_conversion.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/metadata.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "platform/image_writers.h"
#include "platform/settings_store.h"

namespace {

using namespace qx::host;
using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

// Gives each test its own folder, settings store and call log, handed to the code under test
// through environment variables.
class PdfConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("QX_SETTINGS_DIR", m_dir.filePath(QStringLiteral("settings")).toLocal8Bit());
        qputenv("QX_CREATOR_LOG", path("creator.log").toLocal8Bit());
        qunsetenv("QX_CREATOR_NULL");
        // Comes after the variables are set, so that a store created from here on can pick up this
        // test's folder.
        SettingsStore::resetInstance();
    }
    void TearDown() override
    {
        qunsetenv("QX_SETTINGS_DIR");
        qunsetenv("QX_CREATOR_LOG");
        qunsetenv("QX_CREATOR_NULL");
        // Drops the store once the variables are gone, so a later test does not keep using one
        // tied to this folder, which is deleted with the fixture.
        SettingsStore::resetInstance();
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Writes an RGB image with every byte set to 90. The empty resolution entry means the file
    // states none, so conversion falls back to 96 pixels an inch. The check is an EXPECT because
    // ASSERT macros cannot be used in a function that returns a value.
    QString makeTiff(const char* name, int width, int height)
    {
        qx::platform::PageImage image;
        image.width = width;
        image.height = height;
        // Widening the first factor makes the whole product std::size_t, so it is not computed in
        // int.
        image.pixels.assign(std::size_t(width) * height * 3, 90);
        const QString file = path(name);
        EXPECT_TRUE(qx::platform::writeTiff({&image}, {{}}, file));
        return file;
    }
    // Answers one entry per logged line. A log that cannot be opened gives an empty list, the same
    // as no calls at all.
    QStringList creatorCalls() const
    {
        QFile log(path("creator.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString handOver()
    {
        return SettingsStore::instance().readString(HKEY_CURRENT_USER,
            QString::fromUtf16(kPdfCreatorKey), QString::fromUtf16(kPdfCreatorFileName));
    }

    QTemporaryDir m_dir;
};

TEST(PdfConversionRoute, OnlyTheFourLetterExtensionIsTiff)
{
    const struct {
        const char* source;
        bool tiff;
    } cases[] = {
        {"/scans/scan.TIFF", true},
        {"/scans/scan.tiff", true},
        {"/scans/scan.TiFf", true},
        {"/scans/scan.tif", false},
        {"/scans/scan", false},
        {".tiff", false},
        {"/scans/scan.tiff.doc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTiffSource(QString::fromLatin1(c.source)), c.tiff) << c.source;
}

TEST_F(PdfConversion, TiffBecomesOnePageFilledByTheImage)
{
    // At the fallback of 96 pixels an inch, 960 by 480 pixels are 10 by 5 inches, which gives the
    // 720 by 360 points expected below.
    const QString source = makeTiff("scan.TIFF", 960, 480);
    const QString output = path("scan.pdf");
    ASSERT_EQ(convertTiffToPdf(source, output), kConversionDone);
    // Needs qpdf on the search path: QProcess::execute answers a negative code when the program
    // cannot be started, which fails this check too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}), 0);

    namespace pdf = qx::pdfcore;
    const pdf::Document doc = pdf::Document::open(output).document;
    ASSERT_TRUE(doc.isOpen());
    ASSERT_EQ(doc.pageCount(), 1);
    for (pdf::PageBox box : {pdf::PageBox::Media, pdf::PageBox::Crop}) {
        const pdf::Rect r = pdf::pageBox(doc, 0, box);
        EXPECT_FLOAT_EQ(r.x0, 0);
        EXPECT_FLOAT_EQ(r.y0, 0);
        EXPECT_FLOAT_EQ(r.x1, 720);
        EXPECT_FLOAT_EQ(r.y1, 360);
    }
    const pdf::Object page = pdf::pageDictionary(doc, 0);
    // In PDF a missing CropBox defaults to the MediaBox, so the equal boxes above would not prove
    // that the entry was written.
    EXPECT_TRUE(page.contains("CropBox"));
    const pdf::Object image = page.get("Resources").get("XObject").get("Im0");
    EXPECT_TRUE(image.get("Subtype").isName("Image"));
    EXPECT_EQ(image.get("Width").toInt(), 960);
    EXPECT_EQ(image.get("Height").toInt(), 480);
    // An image is drawn into a unit square, so the matrix stretches it to 720 by 360 points with
    // its corner at the origin. The content must match byte for byte.
    EXPECT_EQ(page.get("Contents").readDecoded(), QByteArray("q 720 0 0 360 0 0 cm /Im0 Do Q"));
    EXPECT_EQ(pdf::infoText(doc, "Producer"), QStringLiteral("QuorixPDF"));
    EXPECT_EQ(pdf::infoText(doc, "Author"), currentUserName());
    const QString created = pdf::infoText(doc, "CreationDate");
    // Exactly fourteen digits, from year to second, with no time zone after them.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^D:\\d{14}$")).match(created).hasMatch())
        << created.toStdString();
    EXPECT_EQ(pdf::infoText(doc, "ModDate"), created);
}

TEST_F(PdfConversion, SixteenBitTiffKeepsItsColours)
{
    // In each kind the first member selects big-endian byte order and the second is the number of
    // samples per pixel.
    const struct {
        const char* what;
        qx::test::DeepTiff kind;
    } cases[] = {
        {"RGB, little-endian", {false, 3}},
        {"RGB, big-endian", {true, 3}},
        {"RGB and alpha", {false, 4}},
        {"gray", {true, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = path("deep.tiff");
        QFile file(source);
        // The same file name serves all cases, so the previous image has to be truncated away.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(qx::test::sixteenBitTiff(64, 48, c.kind));
        file.close();
        const QString output = path("deep.pdf");
        ASSERT_EQ(convertTiffToPdf(source, output), kConversionDone);
        const qx::pdfcore::Document doc = qx::pdfcore::Document::open(output).document;
        ASSERT_TRUE(doc.isOpen());
        qx::pdfcore::RenderOptions options;
        options.matrix = qx::pdfcore::pageToDevice(doc, 0, 1.0f);
        const QImage ours = qx::pdfcore::toQImage(qx::pdfcore::renderPage(doc, 0, options));
        ASSERT_FALSE(ours.isNull());
        // Samples the middle of the left and right halves, away from the edges and from the line
        // where the two colours meet.
        const QRgb left = ours.pixel(ours.width() / 4, ours.height() / 2);
        const QRgb right = ours.pixel(ours.width() * 3 / 4, ours.height() / 2);
        // Gray has one level per half to compare. A tolerance of 12 accepts 36 to 60 for 0x30, so
        // small rendering differences pass while a wrong sample order or depth is likely to fall
        // outside.
        if (c.kind.samples == 1) {
            EXPECT_NEAR(qGreen(left), 0x30, 12);
            EXPECT_NEAR(qGreen(right), 0xc0, 12);
        } else {
            // The left half is mainly red and the right half mainly blue. Checking red on the
            // right as well catches swapped channels, since it would then read 0xb0 instead of
            // 0x10.
            EXPECT_NEAR(qRed(left), 0xb0, 12);
            EXPECT_NEAR(qGreen(left), 0x10, 12);
            EXPECT_NEAR(qBlue(right), 0xb0, 12);
            EXPECT_NEAR(qRed(right), 0x10, 12);
        }
    }
}

TEST_F(PdfConversion, UnreadableOrUnwritableTiffWritesNothing)
{
    QFile bad(path("bad.tiff"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The length is passed because the text holds a zero byte: 4 signature bytes plus 17
    // characters make 21. The signature is that of a little-endian TIFF, so the failure has to
    // come from reading what follows it.
    bad.write("II*\0not really a tiff", 21);
    bad.close();
    EXPECT_EQ(convertTiffToPdf(path("bad.tiff"), path("bad.pdf")), kConversionFailed);
    EXPECT_EQ(convertTiffToPdf(path("missing.tiff"), path("missing.pdf")), kConversionFailed);
    const QString good = makeTiff("good.tiff", 8, 8);
    // Here the source is readable and only the output folder is missing, so the failure comes from
    // writing.
    EXPECT_EQ(convertTiffToPdf(good, path("no/such/folder/good.pdf")), kConversionFailed);
    EXPECT_FALSE(QFile::exists(path("bad.pdf")));
    EXPECT_FALSE(QFile::exists(path("missing.pdf")));
    EXPECT_FALSE(QFile::exists(path("no/such/folder/good.pdf")));
}

TEST_F(PdfConversion, CreatorLibraryGetsTheCallsInOrder)
{
    const QString source = path("letter.odt"), output = path("letter.pdf");
    // Put in place before the conversion, so that the empty value at the end shows a removal and
    // not merely a value that was never there.
    SettingsStore::instance().setString(HKEY_CURRENT_USER, QString::fromUtf16(kPdfCreatorKey),
        QString::fromUtf16(kPdfCreatorFileName), output);
    ASSERT_EQ(convertWithCreator(QStringLiteral(QX_TEST_CREATOR_LIBRARY), source, output),
        kConversionDone);
    // The whole list is compared, so an extra, missing or reordered call fails. DestroyCreator has
    // to close the sequence after Create.
    EXPECT_EQ(creatorCalls(),
        QStringList({QStringLiteral("CreateCreator"),
            QStringLiteral("SetFileInfo creator %1 %2 111").arg(source, output),
            QStringLiteral("SetPrinterName QuorixPDF Printer"), QStringLiteral("Create"),
            QStringLiteral("DestroyCreator")}));
    // The printer driver took it during the conversion's job; what is left goes, so that it
    // never steers a later job.
    EXPECT_EQ(handOver(), QString());
}

// A TIFF of several images gives a page for each, in order, each at its own size and resolution
// (96 pixels an inch where it states none), as img2pdf pages them.
TEST_F(PdfConversion, EachImageOfATiffBecomesAPageAtItsOwnResolution)
{
    namespace platform = qx::platform;
    std::vector<platform::PageImage> images(3);
    const int sizes[3][2] = {{400, 300}, {300, 500}, {192, 96}};
    for (int i = 0; i < 3; ++i) {
        images[std::size_t(i)].width = sizes[i][0];
        images[std::size_t(i)].height = sizes[i][1];
        // The images get the gray levels 40, 120 and 200.
        images[std::size_t(i)].pixels.assign(
            std::size_t(sizes[i][0]) * sizes[i][1] * 3, static_cast<unsigned char>(40 + 80 * i));
    }
    const QString source = path("pages.tiff");
    // Resolutions pair with images by position. The second has different values across and down,
    // and the third states none.
    ASSERT_TRUE(platform::writeTiff({&images[0], &images[1], &images[2]},
        {{200, 200, platform::kUnitInch}, {150, 75, platform::kUnitInch}, {}}, source));
    const QString output = path("pages.pdf");
    ASSERT_EQ(convertTiffToPdf(source, output), kConversionDone);
    const QString peer = path("pages.img2pdf.pdf");
    // Converts the same file with img2pdf to get an independent set of page sizes. The program
    // must be installed, or the assertion fails.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("img2pdf"), {QStringLiteral("-o"), peer, source}), 0);
    namespace pdf = qx::pdfcore;
    const pdf::Document ours = pdf::Document::open(output).document;
    const pdf::Document theirs = pdf::Document::open(peer).document;
    ASSERT_EQ(ours.pageCount(), 3);
    ASSERT_EQ(theirs.pageCount(), 3);
    // Points are pixels / resolution * 72. The first page is 400 / 200 * 72 = 144 by 300 / 200 *
    // 72 = 108. The second is 300 / 150 * 72 = 144 by 500 / 75 * 72 = 480; using 150 both ways
    // would give a height of 240. The third falls back to 96, giving 144 by 72.
    const double expected[3][2] = {{144, 108}, {144, 480}, {144, 72}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const pdf::Rect box = pdf::pageBox(ours, i, pdf::PageBox::Media);
        const pdf::Rect peerBox = pdf::pageBox(theirs, i, pdf::PageBox::Media);
        EXPECT_NEAR(box.width(), expected[i][0], 0.05);
        EXPECT_NEAR(box.height(), expected[i][1], 0.05);
        // The other program's sizes get a wider margin of half a point, while the computed ones
        // above must match within 0.05.
        EXPECT_NEAR(box.width(), peerBox.width(), 0.5);
        EXPECT_NEAR(box.height(), peerBox.height(), 0.5);
        // The three widths differ, so this also proves that the pages keep the order of the
        // images.
        EXPECT_EQ(pdf::pageDictionary(ours, i).getPath("Resources/XObject/Im0/Width").toInt(),
            sizes[i][0]);
    }
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}), 0);
}

// Each answer of the library's Create is told apart: a missing office program from a file that
// failed to convert, and from a missing printer.
TEST_F(PdfConversion, TheLibrarysAnswersAreToldApart)
{
    // Several answers share a result: -1 and -3 are plain failures, while -4 to -6 all mean that
    // no converter was found. 0 and 1 both count as done, but 1 keeps the missing printer visible
    // to the caller.
    const struct {
        const char* answer;
        int result;
    } cases[] = {
        {"0", kConversionDone},
        {"1", kConversionDoneWithoutPrinter},
        {"-1", kConversionFailed},
        {"-3", kConversionFailed},
        {"-4", kConversionNoConverter},
        {"-5", kConversionNoConverter},
        {"-6", kConversionNoConverter},
        {"-7", kConversionNoPrinter},
    };
    for (const auto& c : cases) {
        qputenv("QX_CREATOR_RESULT", c.answer);
        EXPECT_EQ(convertWithCreator(
                      QStringLiteral(QX_TEST_CREATOR_LIBRARY), path("a.docx"), path("a.pdf")),
            c.result)
            << c.answer;
    }
    // TearDown does not clear this variable, so it is removed here. Left at -7, it would change
    // the answer in later tests of the same process. The loop uses EXPECT, so a failed case still
    // reaches this line.
    qunsetenv("QX_CREATOR_RESULT");
}

TEST_F(PdfConversion, FailuresAnswerAndDropTheHandOverValue)
{
    const QString output = path("out.pdf");
    // Writes the value afresh before each failing conversion, because the one before it should
    // have removed it.
    auto handOverWritten = [&] {
        SettingsStore::instance().setString(HKEY_CURRENT_USER, QString::fromUtf16(kPdfCreatorKey),
            QString::fromUtf16(kPdfCreatorFileName), output);
    };
    handOverWritten();
    // No such file exists in the test folder, so loading the library fails before any creator call
    // can be logged.
    EXPECT_EQ(
        convertWithCreator(path("libCorbelle.so"), path("a.doc"), output), kConversionNoLibrary);
    EXPECT_EQ(handOver(), QString());

    handOverWritten();
    qputenv("QX_CREATOR_NULL", "1");
    EXPECT_EQ(convertWithCreator(QStringLiteral(QX_TEST_CREATOR_LIBRARY), path("a.doc"), output),
        kConversionNoCreator);
    // A null creator ends the sequence at once: nothing is called on it, not even DestroyCreator.
    // The single entry also shows that the earlier conversion logged nothing.
    EXPECT_EQ(creatorCalls(), QStringList({QStringLiteral("CreateCreator")}));
    EXPECT_EQ(handOver(), QString());
}

}  // namespace
