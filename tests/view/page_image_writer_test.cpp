// Page images at 96 dpi: their size, the file name of each format, and that each file reads
// back as its format.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pdfcore/document.h"
#include "pdfcore/image_page.h"
#include "pdfcore/page.h"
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
        pdf::setPageRotation(m_doc, 1, 90);
    }
    QString base(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    pdf::Document m_doc;
};

TEST_F(PageImageWriter, EveryFormatWritesItsFileAtNinetySixDpi)
{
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
        EXPECT_EQ(read.width(), 793) << c.file;
        EXPECT_EQ(read.height(), 1123) << c.file;
        if (c.format != 1)
            EXPECT_EQ(read.pixel(10, 10) & 0xffffff, 0xffffffu) << c.file;  // white paper
    }
    ASSERT_EQ(writer.SavePageImage(0, base("second"), 2), 1);
    EXPECT_TRUE(QFile::exists(base("second.jpg")));
}

TEST_F(PageImageWriter, RotatedPageAndNamesFromTheBasePath)
{
    CPE_PageImageWriter writer(&m_doc);
    ASSERT_EQ(writer.SavePageImage(1, base("report_Page3"), 5), 1);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"report_Page3.gif"}));
    const pdf::Bitmap read = pdf::loadFirstImage(base("report_Page3.gif"));
    EXPECT_EQ(read.width(), 267);   // the unrotated height, 200 points
    EXPECT_EQ(read.height(), 400);  // 300 points
}

TEST_F(PageImageWriter, RefusalsWriteNothing)
{
    CPE_PageImageWriter writer(&m_doc);
    EXPECT_EQ(writer.SavePageImage(0, base("p"), 6), 0);
    EXPECT_EQ(writer.SavePageImage(0, base("p"), -1), 0);
    EXPECT_EQ(writer.SavePageImage(2, base("p"), 3), 0);
    EXPECT_EQ(writer.SavePageImage(-1, base("p"), 3), 0);
    EXPECT_EQ(CPE_PageImageWriter(nullptr).SavePageImage(0, base("p"), 3), 0);
    EXPECT_EQ(writer.SavePageImage(0, base("missing/p"), 3), 0);
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
