// Watermarks, headers, footers and Bates numbers on the page as the person sees it: pages turned
// by /Rotate 0, 90, 180 and 270, each with and without a crop box away from the media box's
// corner, a /UserUnit 6 page and a 72 x 72 pt page, rendered by pdftoppm; the ink lies inside
// the shown page, upright, where the settings put it and where the dialog's preview shows it.
#include "pd_test_support.h"

#include "interop.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_preview_page.h"
#include "pagedesign/pd_wm_element.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

constexpr int kDpi = 72;

struct ShownPage {
    const char* what;
    int rotate;
    bool crop;            // CropBox 100 150 500 700 on a 612 x 792 media box
    float width, height;  // the media box without a crop box
    float userUnit;
    // As shown, in points.
    float shownWidth() const
    {
        const float w = crop ? 400 : width, h = crop ? 550 : height;
        return (rotate % 180 ? h : w) * userUnit;
    }
    float shownHeight() const
    {
        const float w = crop ? 400 : width, h = crop ? 550 : height;
        return (rotate % 180 ? w : h) * userUnit;
    }
};

const ShownPage kPages[] = {
    {"upright", 0, false, 612, 792, 1},
    {"upright, cropped", 0, true, 612, 792, 1},
    {"turned 90", 90, false, 612, 792, 1},
    {"turned 90, cropped", 90, true, 612, 792, 1},
    {"turned 180", 180, false, 612, 792, 1},
    {"turned 180, cropped", 180, true, 612, 792, 1},
    {"turned 270", 270, false, 612, 792, 1},
    {"turned 270, cropped", 270, true, 612, 792, 1},
    {"user unit 6", 0, false, 100, 100, 6},
    {"72 x 72 pt", 0, false, 72, 72, 1},
};
constexpr int kPageCount = int(std::size(kPages));

Object box(const Document& doc, std::initializer_list<float> values)
{
    Object a = Object::newArray(doc);
    for (float v : values)
        a.append(Object::real(v));
    return a;
}

// Gives the document's pages the boxes, turns and units of kPages.
void shapePages(const Document& doc)
{
    for (int i = 0; i < kPageCount; ++i) {
        const ShownPage& p = kPages[i];
        Object page = qx::pdfcore::pageDictionary(doc, i);
        page.set("MediaBox", box(doc, {0, 0, p.width, p.height}));
        page.remove("CropBox");
        if (p.crop)
            page.set("CropBox", box(doc, {100, 150, 500, 700}));
        if (p.rotate)
            page.set("Rotate", Object::integer(p.rotate));
        else
            page.remove("Rotate");
        if (p.userUnit != 1)
            page.set("UserUnit", Object::real(p.userUnit));
    }
}

// The red pixels of a rendered page.
struct Ink {
    QRect box;
    int count = 0;
    double leftY = 0, rightY = 0;  // the mean height of the left and right halves' ink
};

Ink redInk(const QImage& page, const QRect& within)
{
    Ink ink;
    const QRect area = within.intersected(page.rect());
    double leftSum = 0, rightSum = 0;
    int left = 0, right = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 120 && c.blue() < 120) {
                ink.box |= QRect(x, y, 1, 1);
                ++ink.count;
            }
        }
    const int middle = ink.box.center().x();
    for (int y = ink.box.top(); y <= ink.box.bottom(); ++y)
        for (int x = ink.box.left(); x <= ink.box.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 120 && c.blue() < 120) {
                if (x < middle) {
                    leftSum += y;
                    ++left;
                } else {
                    rightSum += y;
                    ++right;
                }
            }
        }
    ink.leftY = left ? leftSum / left : 0;
    ink.rightY = right ? rightSum / right : 0;
    return ink;
}

class ShownPageStamps : public ::testing::Test {
protected:
    QString save(const Document& doc, const QString& name)
    {
        const QString path = program.Folder() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(doc));
        f.close();
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        return path;
    }
    // pdftoppm's picture of the page; it draws a page of another user unit at its size in
    // units, so that one is drawn at a resolution as many times finer.
    static QImage rendered(const QString& path, int index)
    {
        QString error;
        const QImage page = qx::test::renderWithOther(
            QStringLiteral("pdftoppm"), path, index, int(kDpi * kPages[index].userUnit), &error);
        EXPECT_FALSE(page.isNull()) << error.toStdString();
        return page;
    }
    CPDE_PageDesignModule* pageDesign()
    {
        return dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
    }

    ProgramFixture program;
};

TEST_F(ShownPageStamps, AWatermarkIsCentredAndRisesOnEveryShownPage)
{
    for (int fixed : {0, 1}) {
        SCOPED_TRACE(fixed ? "fixed print" : "page content");
        if (!program.IsRunning())
            ASSERT_TRUE(program.Start());
        ASSERT_TRUE(
            program.Open(program.MakePdf(kPageCount, QStringLiteral("pages%1.pdf").arg(fixed))));
        CPDE_PageDesignModule* module = pageDesign();
        ASSERT_NE(module, nullptr);
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        const Document& pdf = *doc->GetPDFDocument();
        shapePages(pdf);
        std::vector<Ink> previews;
        std::vector<QSize> previewSizes;
        {
            CPDE_PDWatermarkElement element(doc, module->GetUIMgr());
            PDE_WARTEMARK_SETTINS& s = element.Settings();
            s.text = QStringLiteral("CONFIDENTIAL");
            s.fontName = QStringLiteral("Helvetica");
            s.rotation = 45;
            s.opacity = 1;
            s.scale = -0.5f;
            s.color = 0x0000ff;
            s.onTop = 1;
            s.fixedPrint = fixed;
            s.alignment.horizalign = 1;
            s.alignment.vertalign = 1;
            s.alignment.horizvalue = 0;
            s.alignment.vertvalue = 0;
            // The dialog's preview of each page, drawn before the stamp is applied.
            if (!fixed) {
                CPDE_PDWatermarkView view(&s, module);
                auto* preview = new CPDE_PD_DynamicPreview(doc, module, program.MainFrame());
                preview->AddPostDrawHook(&view);
                preview->setGeometry(10, 10, 400, 400);
                preview->show();
                for (int i = 0; i < kPageCount; ++i) {
                    ASSERT_TRUE(preview->SetPage(i));
                    const QRect laidOut = preview->GetPreviewPage()->GetRect();
                    const QImage shot = preview->grab().toImage().copy(laidOut).convertToFormat(
                        QImage::Format_RGB32);
                    previews.push_back(redInk(shot, shot.rect()));
                    previewSizes.push_back(shot.size());
                }
                delete preview;
            }
            ASSERT_EQ(element.Apply(true), kResultDone);
        }
        const QString path = save(pdf, QStringLiteral("watermark%1.pdf").arg(fixed));
        for (int i = 0; i < kPageCount; ++i) {
            const ShownPage& p = kPages[i];
            SCOPED_TRACE(p.what);
            const QImage page = rendered(path, i);
            if (page.isNull())
                continue;
            const Ink ink = redInk(page, page.rect());
            ASSERT_GT(ink.count, 20);
            // Whole: no letter cut at an edge.
            EXPECT_GT(ink.box.left(), 0);
            EXPECT_GT(ink.box.top(), 0);
            EXPECT_LT(ink.box.right(), page.width() - 1);
            EXPECT_LT(ink.box.bottom(), page.height() - 1);
            // Centred, half the page across, rising from the left as asked.
            EXPECT_NEAR(ink.box.center().x(), page.width() / 2.0, page.width() * 0.04);
            EXPECT_NEAR(ink.box.center().y(), page.height() / 2.0, page.height() * 0.04);
            EXPECT_GT(ink.leftY, ink.rightY + ink.box.height() * 0.2);
            // Where the preview showed it, in the same direction.
            if (!fixed) {
                const Ink& shown = previews[size_t(i)];
                const QSize size = previewSizes[size_t(i)];
                ASSERT_GT(shown.count, 10);
                EXPECT_NEAR(shown.box.center().x() / double(size.width()),
                    ink.box.center().x() / double(page.width()), 0.05);
                EXPECT_NEAR(shown.box.center().y() / double(size.height()),
                    ink.box.center().y() / double(page.height()), 0.05);
                EXPECT_NEAR(shown.box.width() / double(size.width()),
                    ink.box.width() / double(page.width()), 0.05);
                EXPECT_GT(shown.leftY, shown.rightY);
            }
        }
    }
}

TEST_F(ShownPageStamps, HeadersAndBatesNumbersStayOnTheShownPageAtTheirSize)
{
    ASSERT_TRUE(program.Start());
    CPDE_PageDesignModule* module = pageDesign();
    ASSERT_NE(module, nullptr);
    for (int fixed : {0, 1}) {
        SCOPED_TRACE(fixed ? "fixed print" : "page content");
        const Document doc = makePdf(kPageCount);
        shapePages(doc);
        {
            CPDE_PDHeaderFooterElement header(doc, module->GetUIMgr());
            _tagPDE_PD_HAFSETTINGS& s = header.Settings();
            s.fontName = QStringLiteral("Helvetica");
            s.fontSize = 12;
            s.color = 0x0000ff;
            s.headerCenter = QStringLiteral("Draft of 1.1.2027");
            s.fixedPrint = fixed;
            ASSERT_EQ(header.Apply(true), kResultDone);
            CPDE_PDBatesNumberingElement bates(doc, module->GetUIMgr());
            bates.Settings().fontName = QStringLiteral("Helvetica");
            bates.Settings().fontSize = 12;
            bates.Settings().color = 0x0000ff;
            bates.Settings().footerRight = QStringLiteral("<<Bates Number#6#1>>");
            bates.Settings().fixedPrint = fixed;
            ASSERT_EQ(bates.Apply(true), kResultDone);
        }
        const QString path = save(doc, QStringLiteral("headers%1.pdf").arg(fixed));
        double uprightHeaderWidth = 0;  // in points
        for (int i = 0; i < kPageCount; ++i) {
            const ShownPage& p = kPages[i];
            SCOPED_TRACE(p.what);
            const QImage page = rendered(path, i);
            if (page.isNull())
                continue;
            // Points of the shown page in pixels; a renderer without user units draws it smaller.
            const double scale = page.width() / double(p.shownWidth());
            const int half = page.height() / 2;
            const Ink header = redInk(page, QRect(0, 0, page.width(), half));
            const Ink footer = redInk(page, QRect(0, half, page.width(), page.height() - half));
            ASSERT_GT(header.count, 5);
            ASSERT_GT(footer.count, 5);
            for (const Ink* ink : {&header, &footer}) {
                EXPECT_GT(ink->box.left(), 0);
                EXPECT_GT(ink->box.top(), 0);
                EXPECT_LT(ink->box.right(), page.width() - 1);
                EXPECT_LT(ink->box.bottom(), page.height() - 1);
                // It reads across the shown page.
                EXPECT_GT(ink->box.width(), 2 * ink->box.height());
            }
            // The header across the middle, 12 pt type whatever the page's unit.
            EXPECT_NEAR(header.box.center().x(), page.width() / 2.0, page.width() * 0.04);
            const double headerWidth = header.box.width() / scale;
            if (i == 0)
                uprightHeaderWidth = headerWidth;
            else if (p.shownWidth() > headerWidth + 10)
                EXPECT_NEAR(headerWidth, uprightHeaderWidth, uprightHeaderWidth * 0.1);
            // The number right of the middle where the page is wide enough for its margins.
            if (p.shownWidth() >= 300 && p.userUnit == 1)
                EXPECT_NEAR(footer.box.right() / scale, p.shownWidth() - 72, 4);
        }
    }
}

}  // namespace
