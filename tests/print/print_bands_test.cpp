#include "print/print_bands.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/print_device.h"
#include "pdfcore/render.h"

#include "pdf_objects.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

namespace pc = qx::pdfcore;

// Three pages, each three bands high at 300 dpi: gray text and fills; gray over its top and a
// red block low down; an RGB image.
QByteArray threePages(const std::string& secondBox = "[0 0 200 600]")
{
    const std::string gray = "BT /F1 30 Tf 0.3 g 20 540 Td (Gray text gy) Tj ET 0.6 g 20 20 120 60 "
                             "re f 0 G 2 w 10 10 m 190 590 l S";
    const std::string mixed = gray + " 1 0 0 rg 40 30 80 20 re f";
    const std::string image = "q 160 0 0 500 20 50 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID "
                              "ff000000ff000000ff808080> EI Q";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (const std::string& content : {gray, mixed, image}) {
        const int page = int(objects.size()) + 1;
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " +
            (page == 6 ? secondBox : std::string("[0 0 200 600]")) + " /Contents " +
            std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
            content + "\nendstream");
    }
    return qx::test::pdfFromObjects(objects);
}

struct Printed {
    QByteArray job;
    int drawnCalls = 0;
};

// The pages of `doc` in `order` (all, first to last, when empty).
Printed print(const pc::Document& doc, int atOnce, bool grayBands, std::vector<int> order = {})
{
    Printed out;
    pc::PrintDevice device;
    std::vector<qx::print::BandSlot> kept;
    qx::print::BandHooks hooks;
    hooks.bandsAtOnce = atOnce;
    hooks.grayBands = grayBands;
    hooks.drawn = [&](pc::Bitmap&, int, const pc::Matrix&) { ++out.drawnCalls; };
    if (order.empty())
        for (int page = 0; page < doc.pageCount(); ++page)
            order.push_back(page);
    for (const int page : order) {
        const pc::Matrix toDevice = pc::pageToDevice(doc, page, 300.0f / 72.0f);
        const pc::IntRect area = pc::renderArea(doc, page, pc::RenderOptions {toDevice});
        device.beginSheet(area.width(), area.height(), 300, 300, 0, 0);
        EXPECT_FALSE(qx::print::printBands(
            device, doc, page, pc::PageDrawing(), toDevice, area, true, kept, hooks));
        device.endSheet();
    }
    out.job = device.finish();
    return out;
}

}  // namespace

// Bands drawn three at once, from readings of the document of their own, and gray bands kept
// as gray bytes make the very job that one band at a time in colour makes.
TEST(PrintBands, BandsDrawnAtOnceAndGrayBandsMakeTheJobOfOneBandAtATime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("three.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(threePages());
    }
    pc::OpenResult opened = pc::Document::open(path);
    ASSERT_TRUE(opened.ok());
    const pc::Document& doc = opened.document;
    const Printed one = print(doc, 1, false);
    ASSERT_FALSE(one.job.isEmpty());
    EXPECT_EQ(one.drawnCalls, 9);  // every band of the three pages
    struct Case {
        const char* name;
        int atOnce;
        bool gray;
        int drawnCalls;  // the bands not all gray: the last of page 2 and those of page 3
    };
    const Case cases[] = {
        {"three at once", 3, false, 9},
        {"gray bands, one at a time", 1, true, 4},
        {"gray bands, three at once", 3, true, 4},
        {"gray bands, two at once", 2, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed p = print(doc, c.atOnce, c.gray);
        EXPECT_EQ(p.job, one.job);
        EXPECT_EQ(p.drawnCalls, c.drawnCalls);
    }
    const QString out = dir.filePath(QStringLiteral("job.pdf"));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(one.job);
    }
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), out}), 0);

    // Pages in another order, and a page placed otherwise than the one before it: what a slot
    // drew ahead for the page it took to come next is dropped.
    EXPECT_EQ(print(doc, 3, true, {2, 1, 0, 2}).job, print(doc, 1, false, {2, 1, 0, 2}).job);
    const pc::Document sizes = pc::Document::openMemory(threePages("[0 0 300 500]")).document;
    EXPECT_EQ(print(sizes, 3, true).job, print(sizes, 1, false).job);

    // A document changed since it was read is drawn from itself, as it is now.
    pc::Document changed = pc::Document::openMemory(threePages()).document;
    pc::pageDictionary(changed, 1)
        .get("Contents")
        .writeStream(QByteArray("0 0 1 rg 0 0 200 600 re f"));
    const Printed now = print(changed, 1, false);
    EXPECT_NE(now.job, one.job);
    EXPECT_EQ(print(changed, 3, true).job, now.job);
}
