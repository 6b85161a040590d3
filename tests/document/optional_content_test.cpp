// Layers travel with the pages that use them: merge, insert, extract and replace carry the
// groups, their default states and their order, and the copy reads as the original in Poppler.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

#include "document/merge.h"
#include "document/page_organizer.h"
#include "interop.h"
#include "page_organizer_fixture.h"
#include "pdf_objects.h"

namespace {

using namespace qx::document::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
namespace pc = qx::pdfcore;

// Written byte by byte: a page drawing a red square in the layer "Shown" and a blue one in the
// layer "Hidden" (off by default), a second page without layers, and a third layer "Unused" no
// page uses. The order nests "Hidden" and "Unused" under the label "Set".
QByteArray layeredPdf()
{
    const std::string content = "/OC /L1 BDC 1 0 0 rg 10 10 80 80 re f EMC "
                                "/OC /L2 BDC 0 0 1 rg 110 10 80 80 re f EMC "
                                "0 g 95 95 10 10 re f";
    const std::string plain = "0 1 0 rg 50 50 100 100 re f";
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R 8 0 R] "
        "/D << /Name (Default) /Order [6 0 R [(Set) 7 0 R 8 0 R]] /OFF [7 0 R] "
        "/Locked [6 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 110] "
        "/Resources << /Properties << /L1 6 0 R /L2 7 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Contents 9 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /OCG /Name (Shown) >>",
        "<< /Type /OCG /Name (Hidden) >>",
        "<< /Type /OCG /Name (Unused) >>",
        "<< /Length " + std::to_string(plain.size()) + " >>\nstream\n" + plain + "\nendstream",
    });
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The names of an array of groups.
std::vector<std::string> names(const Object& groups)
{
    std::vector<std::string> out;
    for (int i = 0; i < groups.size(); ++i)
        out.push_back(groups.at(i).get("Name").toText().toStdString());
    return out;
}

TEST(OptionalContentCopy, LayersTravelWithTheirPages)
{
    QTemporaryDir dir;
    const QString layered = writeFile(dir, QStringLiteral("layered.pdf"), layeredPdf());
    const QString plain =
        writeFile(dir, QStringLiteral("plain.pdf"), MiniPdf::withPages(2).bytes());
    const struct {
        const char* operation;
        std::function<Document()> make;
        int page;  // where the layered page lands
    } cases[] = {
        {"merge",
            [&] {
                CPE_DocMerger merger;
                merger.AddFile(plain);
                merger.AddFile(layered);
                CPE_MergeDocInfo info;
                EXPECT_EQ(merger.FinishMerge({}, {plain, layered}, info), 1);
                return merger.GetTarget();
            },
            2},
        {"insert",
            [&] {
                Document target = openPdf(MiniPdf::withPages(2));
                Document source = openPdf(layeredPdf());
                CPE_PageOrganizerMgr mgr(target);
                EXPECT_EQ(mgr.Init(source, 0), 1);
                EXPECT_FALSE(mgr.InsertPage(1, 0).isNull());
                EXPECT_FALSE(mgr.InsertPage(2, 1).isNull());
                return target;
            },
            1},
        {"extract",
            [&] {
                Document source = openPdf(layeredPdf());
                Document part = Document::createBlank();
                CPE_PageOrganizerMgr mgr(source);
                EXPECT_EQ(mgr.Init(part, 1), 1);
                EXPECT_EQ(mgr.ExtractPage(1), 1);
                EXPECT_EQ(mgr.ExtractPage(0), 1);
                return part;
            },
            1},
        {"replace",
            [&] {
                Document target = openPdf(MiniPdf::withPages(2));
                Document source = openPdf(layeredPdf());
                CPE_PageOrganizerMgr mgr(target);
                EXPECT_EQ(mgr.Init(source, 0), 1);
                EXPECT_FALSE(mgr.ReplacePage(0, 0).isNull());
                return target;
            },
            0},
    };
    QString error;
    const QImage original =
        qx::test::renderWithOther(QStringLiteral("pdftoppm"), layered, 0, 72, &error);
    ASSERT_FALSE(original.isNull()) << error.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const Document result = c.make();
        ASSERT_FALSE(result.isNull());
        // The two groups the page uses, once each; the unused one stays behind.
        const Object properties = pc::catalog(result).get("OCProperties");
        EXPECT_EQ(names(properties.get("OCGs")), (std::vector<std::string> {"Shown", "Hidden"}));
        const Object config = properties.get("D");
        EXPECT_EQ(names(config.get("OFF")), (std::vector<std::string> {"Hidden"}));
        EXPECT_EQ(names(config.get("Locked")), (std::vector<std::string> {"Shown"}));
        const Object order = config.get("Order");
        ASSERT_EQ(order.size(), 2);
        EXPECT_EQ(order.at(0).get("Name").toText(), QStringLiteral("Shown"));
        ASSERT_EQ(order.at(1).size(), 2);
        EXPECT_EQ(order.at(1).at(0).toBytes(), QByteArray("Set"));
        EXPECT_EQ(order.at(1).at(1).get("Name").toText(), QStringLiteral("Hidden"));

        // Poppler draws the copy as the original: the hidden layer stays hidden.
        const QByteArray bytes = expectQpdfClean(result);
        const QString saved =
            writeFile(dir, QStringLiteral("%1.pdf").arg(QLatin1String(c.operation)), bytes);
        const QImage copy =
            qx::test::renderWithOther(QStringLiteral("pdftoppm"), saved, c.page, 72, &error);
        ASSERT_FALSE(copy.isNull()) << error.toStdString();
        EXPECT_EQ(copy.size(), original.size());
        EXPECT_LE(qx::test::pictureDifference(copy, original), 0.01);
        EXPECT_EQ(copy.pixelColor(150, 60), QColor(Qt::white));  // where the blue square is
        EXPECT_EQ(copy.pixelColor(50, 60), QColor(Qt::red));
    }
}

// Copying more pages of a layered file adds no group twice; a target of its own layers keeps
// them and their states.
TEST(OptionalContentCopy, LaterCopiesAddOnlyNewGroups)
{
    Document target = openPdf(layeredPdf());
    Document source = openPdf(layeredPdf());
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    EXPECT_FALSE(mgr.InsertPage(2, 0).isNull());
    EXPECT_FALSE(mgr.InsertPage(3, 0).isNull());
    const Object config = pc::catalog(target).get("OCProperties").get("D");
    EXPECT_EQ(names(pc::catalog(target).get("OCProperties").get("OCGs")),
        (std::vector<std::string> {"Shown", "Hidden", "Unused", "Shown", "Hidden"}));
    EXPECT_EQ(names(config.get("OFF")), (std::vector<std::string> {"Hidden", "Hidden"}));
    EXPECT_EQ(config.get("Order").size(), 4);
    EXPECT_EQ(config.get("Name").toText(), QStringLiteral("Default"));
    expectQpdfClean(target);
}

}  // namespace
