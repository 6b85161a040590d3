// Page images at 96 dpi: their size, the file name of each format, and that each file reads
// back as its format.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pdfcore/document.h"
#include "pdfcore/image_page.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "view/page_image_writer.h"

namespace {

namespace pdf = qx::pdfcore;

class PageImageWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_doc = pdf::Document::createBlank();
        pdf::insertBlankPage(m_doc, 0, {0, 0, 595, 842});  // A4 portrait
        pdf::insertBlankPage(m_doc, 1, {0, 0, 300, 200});
        // With a quarter turn the 300 by 200 page is shown 200 wide and 300 high.
        pdf::setPageRotation(m_doc, 1, 90);
    }
    // Gives a path inside the temporary folder. The tests leave the extension off when saving,
    // since the writer adds it.
    QString base(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    pdf::Document m_doc;
};

TEST_F(PageImageWriter, EveryFormatWritesItsFileAtNinetySixDpi)
{
    // The magic is a QByteArray because the TIFF signature contains a zero byte: with its length
    // given as 4 the whole signature is compared, where a plain string would end after three
    // bytes.
    const struct {
        int format;
        const char* file;
        QByteArray magic;
    } cases[] = {
        {0, "report_Page1.bmp", "BM"},
        {1, "report_Page1.jpg", "\xff\xd8\xff"},
        {3, "report_Page1.png", "\x89PNG"},
        {4, "report_Page1.tiff", QByteArray("II*\0", 4)},
        {5, "report_Page1.gif", "GIF8"},
    };
    CPE_PageImageWriter writer(&m_doc);
    for (const auto& c : cases) {
        ASSERT_EQ(writer.SavePageImage(0, base("report_Page1"), c.format), 1) << c.file;
        QFile file(base(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_TRUE(file.readAll().startsWith(c.magic)) << c.file;
        const pdf::Bitmap read = pdf::loadFirstImage(base(c.file));
        // 595 points times 96/72 are 793.33, giving 793; 842 points are 1122.67, giving 1123.
        // Sizes go to the nearest pixel.
        EXPECT_EQ(read.width(), 793) << c.file;
        EXPECT_EQ(read.height(), 1123) << c.file;
        // JPEG is lossy, so its pixels are not held to an exact value. The mask leaves out the top
        // byte and compares colour alone.
        if (c.format != 1)
            EXPECT_EQ(read.pixel(10, 10) & 0xffffff, 0xffffffu) << c.file;  // white paper
    }
    // Formats 1 and 2 both end in .jpg.
    ASSERT_EQ(writer.SavePageImage(0, base("second"), 2), 1);
    EXPECT_TRUE(QFile::exists(base("second.jpg")));
}

// The PNG holds the pixels of the view's renderer over white: fills, a blend in the page's
// transparency group, and their anti-aliased edges.
TEST_F(PageImageWriter, PngHoldsThePixelsOfTheRenderer)
{
    // The entries set on this dictionary are changes to the document's page, so the writer and the
    // reference rendering both see them.
    pdf::Object page = pdf::pageDictionary(m_doc, 0);
    pdf::Object gs = pdf::Object::newDictionary(m_doc);
    gs.set("ca", pdf::Object::real(0.5));
    gs.set("BM", pdf::Object::name("Multiply"));
    pdf::Object states = pdf::Object::newDictionary(m_doc);
    states.set("GS1", gs);
    pdf::Object resources = pdf::Object::newDictionary(m_doc);
    resources.set("ExtGState", states);
    page.set("Resources", resources);
    pdf::Object group = pdf::Object::newDictionary(m_doc);
    group.set("S", pdf::Object::name("Transparency"));
    group.set("CS", pdf::Object::name("DeviceRGB"));
    page.set("Group", group);
    // The fractional coordinates put edges between pixels, which calls for anti-aliasing. The
    // rectangles overlap from x 150.2 to 372.3 and y 500.7 to 650.4, where half-transparent red is
    // multiplied onto blue.
    page.set("Contents",
        pdf::Object::addIndirect(m_doc,
            pdf::Object::newStream(m_doc,
                "q 0.2 0.4 0.8 rg 72.3 500.7 300 200 re f Q q /GS1 gs 1 0 0 rg 150.2 400.4 300 250 "
                "re f Q 0 0.6 0 RG 3.3 w 100 100 m 500 300 l S")));
    CPE_PageImageWriter writer(&m_doc);
    ASSERT_EQ(writer.SavePageImage(0, base("drawn"), 3), 1);
    const pdf::Bitmap read = pdf::loadFirstImage(base("drawn.png"));
    pdf::RenderOptions options;
    // The reference has to use the writer's scale, 96/72 pixels per point, and a clip of the same
    // rounded size, or the size checks below stop the test.
    options.matrix = pdf::pageToDevice(m_doc, 0, 96.0f / 72.0f);
    options.clip = pdf::IntRect {0, 0, 793, 1123};
    const pdf::Bitmap reference = pdf::renderPage(m_doc, 0, options);
    // The loop takes its bounds from one bitmap and reads both, so equal sizes must be settled
    // first.
    ASSERT_EQ(read.width(), reference.width());
    ASSERT_EQ(read.height(), reference.height());
    int differing = 0, coloured = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            const std::uint32_t got = read.pixel(x, y) & 0xffffff;
            differing += got != (reference.pixel(x, y) & 0xffffff);
            coloured += got != 0xffffff;
        }
    EXPECT_EQ(differing, 0);
    // Two blank pictures would also show no difference. The rectangles together cover about
    // 101,750 square points, roughly 180,900 pixels at this scale, so the limit is passed only if
    // they were really drawn.
    EXPECT_GT(coloured, 100000);
}

TEST_F(PageImageWriter, RotatedPageAndNamesFromTheBasePath)
{
    CPE_PageImageWriter writer(&m_doc);
    // Page index 1 is saved under a name ending in Page3: the name is taken as given and is not
    // made from the index.
    ASSERT_EQ(writer.SavePageImage(1, base("report_Page3"), 5), 1);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"report_Page3.gif"}));
    const pdf::Bitmap read = pdf::loadFirstImage(base("report_Page3.gif"));
    EXPECT_EQ(read.width(), 267);   // the unrotated height, 200 points
    EXPECT_EQ(read.height(), 400);  // 300 points
}

// The page's /UserUnit counts once: the picture is the page's size in units times the unit, and
// a blue square from (10, 10) to (50, 50) in user space lands where that size puts it.
TEST_F(PageImageWriter, UserUnitScalesSizeAndContentOnce)
{
    // A width of 100 units at unit 2 is 200 points, or 266.67 pixels, giving 267. Applying the
    // unit twice would give 533.
    const struct {
        double unit;
        int width;
        int height;
    } cases[] = {{1, 133, 107}, {2, 267, 213}, {0.5, 67, 53}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        pdf::Document doc = pdf::Document::createBlank();
        pdf::insertBlankPage(doc, 0, {0, 0, 100, 80});
        pdf::Object page = pdf::pageDictionary(doc, 0);
        page.set("UserUnit", pdf::Object::real(c.unit));
        page.set("Contents",
            pdf::Object::addIndirect(
                doc, pdf::Object::newStream(doc, "0 0 1 rg 10 10 40 40 re f")));
        CPE_PageImageWriter writer(&doc);
        ASSERT_EQ(writer.SavePageImage(0, base("unit"), 3), 1);
        const pdf::Bitmap read = pdf::loadFirstImage(base("unit.png"));
        EXPECT_EQ(read.width(), c.width);
        EXPECT_EQ(read.height(), c.height);
        const double scale = c.unit * 96 / 72;
        // User space has its origin at the bottom left and the picture at the top left, so y is
        // subtracted from the height. At unit 1, (30, 30) is pixel (40, 67).
        auto at = [&](double x, double y) {
            return read.pixel(int(x * scale), int(c.height - y * scale)) & 0xffffff;
        };
        EXPECT_EQ(at(30, 30), 0x0000ffu);  // the square's middle
        EXPECT_EQ(at(48, 48), 0x0000ffu);  // near its far corner
        // At unit 2, content scaled twice would stretch the square to 100 units and turn this
        // point blue.
        EXPECT_EQ(at(55, 55), 0xffffffu);  // beyond it
        EXPECT_EQ(at(95, 75), 0xffffffu);  // the page's far corner, still on the picture
    }
}

TEST_F(PageImageWriter, RefusalsWriteNothing)
{
    CPE_PageImageWriter writer(&m_doc);
    // Formats run from 0 to 5 and this document has pages 0 and 1, so these four calls lie just
    // outside. A null document and a missing folder are refused with 0 as well.
    EXPECT_EQ(writer.SavePageImage(0, base("p"), 6), 0);
    EXPECT_EQ(writer.SavePageImage(0, base("p"), -1), 0);
    EXPECT_EQ(writer.SavePageImage(2, base("p"), 3), 0);
    EXPECT_EQ(writer.SavePageImage(-1, base("p"), 3), 0);
    EXPECT_EQ(CPE_PageImageWriter(nullptr).SavePageImage(0, base("p"), 3), 0);
    EXPECT_EQ(writer.SavePageImage(0, base("missing/p"), 3), 0);
    // Hidden files are listed too, so a leftover whose name starts with a dot would also fail the
    // test.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
