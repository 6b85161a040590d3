// The preview page and the live preview control: the layout of a page in a rectangle (fit and
// full width, a quarter turn swapping the ratio), the page bitmap without the objects a filter
// refuses, annotations drawn as for printing with refused ones left out and their /F kept, the
// page matrices, the split mode's regions and the control's background.
#include "pd_test_support.h"

#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_preview_page.h"
#include "pdfcore/bitmap_qimage.h"
#include "ui/visual_manager.h"
#include "ui/window_theme.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace qx::pagedesign::test;
using qx::pdfcore::Matrix;

// A square annotation over (100, 250)-(200, 350) whose appearance fills it red; `flags` its /F
// (none for -1).
Object addRedSquare(const Document& doc, int pageIndex, int flags)
{
    Object page = qx::pdfcore::pageDictionary(doc, pageIndex);
    Object ap = Object::newStream(doc, "1 0 0 rg 0 0 100 100 re f");
    ap.set("Type", Object::name("XObject"));
    ap.set("Subtype", Object::name("Form"));
    Object bbox = Object::newArray(doc);
    for (int v : {0, 0, 100, 100})
        bbox.append(Object::integer(v));
    ap.set("BBox", bbox);
    Object apDict = Object::newDictionary(doc);
    apDict.set("N", ap);
    Object annot = Object::newDictionary(doc);
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("Square"));
    Object rect = Object::newArray(doc);
    for (int v : {100, 250, 200, 350})
        rect.append(Object::integer(v));
    annot.set("Rect", rect);
    annot.set("AP", apDict);
    if (flags >= 0)
        annot.set("F", Object::integer(flags));
    Object ref = Object::addIndirect(doc, annot);
    Object annots = page.get("Annots");
    if (!annots.isArray()) {
        annots = Object::newArray(doc);
        page.set("Annots", annots);
    }
    annots.append(ref);
    return ref;
}

int countPixels(const QImage& image, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool isRed(QRgb p)
{
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

bool isGrey(QRgb p)
{
    return qAlpha(p) > 200 && std::abs(qRed(p) - 128) < 20 && std::abs(qGreen(p) - 128) < 20;
}

// What a preview page paints of itself (page then annotations) on white.
QImage painted(CPDE_PDPreviewPage& page, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.DrawPage(&painter);
    page.DrawAnnots(&painter);
    return image;
}

struct HideFilter : IPDE_PDShowElementFilter {
    bool hideAnnots = false;
    bool hideBar = false;
    int annotsAsked = 0;
    bool ShowAnnot(CPE_CoreAnnot*) override
    {
        ++annotsAsked;
        return !hideAnnots;
    }
    bool ShowPageObject(const qx::pdfcore::PageObject* object) override
    {
        // The grey bar is the page's only path.
        return !(hideBar && object->type() == qx::pdfcore::PageObjectType::Path);
    }
};

TEST(PreviewPage, LaysThePageOutInTheRectangle)
{
    qx::test::ensureApp();
    struct Case {
        const char* name;
        int rotate;
        QRect rect;
        bool fit;
        QRect expected;
    } cases[] = {
        // 300 x 400: ratio 4/3, narrower than the rectangle.
        {"upright fit", 0, QRect(0, 0, 200, 400), true, QRect(0, 67, 200, 266)},
        // A quarter turn swaps the ratio to 3/4.
        {"turned fit in a tall rectangle", 90, QRect(0, 0, 200, 400), true,
            QRect(0, 125, 200, 150)},
        {"turned three quarters", 270, QRect(0, 0, 200, 400), true, QRect(0, 125, 200, 150)},
        // 200 / (4/3) in single precision lies just below 150 and is truncated.
        {"upright fit in a wide rectangle", 0, QRect(10, 10, 400, 200), true,
            QRect(135, 10, 149, 200)},
        // Without fit the width is kept and the height follows, whatever the rectangle's.
        {"full width", 0, QRect(5, 5, 200, 50), false, QRect(5, 5, 200, 266)},
        {"full width turned", 90, QRect(0, 0, 200, 1000), false, QRect(0, 0, 200, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = makePdf(1);
        if (c.rotate)
            qx::pdfcore::setPageRotation(doc, 0, c.rotate);
        CPDE_PDPreviewPage page(0, doc);
        QRect rect = c.rect;
        ASSERT_TRUE(page.Layout(rect, qx::pdfcore::RenderOptions(), nullptr, c.fit));
        EXPECT_EQ(rect, c.expected);
        EXPECT_EQ(page.GetRect(), c.expected);
        EXPECT_EQ(page.GetBitmap().width(), c.expected.width());
        EXPECT_EQ(page.GetBitmap().height(), c.expected.height());
    }
}

TEST(PreviewPage, MissingPageLeavesItBlank)
{
    qx::test::ensureApp();
    Document doc = makePdf(1);
    QRect rect(0, 0, 200, 200);
    FakeApp app;
    FakeDoc open(&app, makePdf(2));
    open.missing.insert(1);
    CPDE_PDPreviewPage missingCore(5, doc);
    CPDE_PDPreviewPage missingOpen(1, static_cast<IPDE_PEDocument*>(&open));
    for (CPDE_PDPreviewPage* page : {&missingCore, &missingOpen}) {
        EXPECT_FALSE(page->HasPage());
        EXPECT_FALSE(page->Layout(rect, qx::pdfcore::RenderOptions(), nullptr, true));
        EXPECT_TRUE(page->GetBitmap().isNull());
        // Painting a blank page does nothing.
        const QImage image = painted(*page, QSize(50, 50));
        EXPECT_EQ(countPixels(image, [](QRgb p) { return p != qRgb(255, 255, 255); }), 0);
    }
}

TEST(PreviewPage, DrawsPrintableAnnotationsAndHidesRefusedOnesKeepingTheirFlags)
{
    qx::test::ensureApp();
    struct Case {
        const char* name;
        int flags;  // -1 none
        bool refuse;
        bool drawn;
    } cases[] = {
        {"printable", 4, false, true},
        {"printable but refused", 4, true, false},
        {"printable, no view", 4 | 32, false, true},
        {"not printable", -1, false, false},
        {"refused without a flag", -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = makePdf(1);
        Object annot = addRedSquare(doc, 0, c.flags);
        HideFilter filter;
        filter.hideAnnots = c.refuse;
        CPDE_PDPreviewPage page(0, doc);
        QRect rect(0, 0, 300, 400);
        ASSERT_TRUE(page.Layout(rect, qx::pdfcore::RenderOptions(), &filter, true));
        EXPECT_EQ(filter.annotsAsked, 1);
        const QImage image = painted(page, QSize(300, 400));
        // The square covers 100 x 100 pixels at this size.
        const int red = countPixels(image, isRed);
        if (c.drawn)
            EXPECT_GT(red, 9000);
        else
            EXPECT_EQ(red, 0);
        if (c.flags < 0)
            EXPECT_TRUE(annot.get("F").isNull());
        else
            EXPECT_EQ(annot.get("F").toInt(), c.flags);
    }
}

TEST(PreviewPage, LeavesOutThePageObjectsTheFilterRefuses)
{
    qx::test::ensureApp();
    Document doc = makePdf(1);
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        HideFilter filter;
        filter.hideBar = hide;
        CPDE_PDPreviewPage page(0, doc);
        QRect rect(0, 0, 300, 400);
        ASSERT_TRUE(page.Layout(rect, qx::pdfcore::RenderOptions(), &filter, true));
        const QImage image = painted(page, QSize(300, 400));
        // The bar is 220 x 20; the text below it stays either way.
        if (hide)
            EXPECT_LT(countPixels(image, isGrey), 50);
        else
            EXPECT_GT(countPixels(image, isGrey), 4000);
        EXPECT_GT(countPixels(image.copy(0, 300, 300, 100),
                      [](QRgb p) { return p != qRgb(255, 255, 255); }),
            20);
    }
    // The document keeps its content.
    EXPECT_EQ(qx::pdfcore::readPageObjects(doc, 0).count(), 2);
}

TEST(PreviewPage, PageMatricesLaidOutAndUnturned)
{
    qx::test::ensureApp();
    Document doc = makePdf(1);
    CPDE_PDPreviewPage upright(0, doc);
    QRect rect(10, 20, 150, 200);
    ASSERT_TRUE(upright.Layout(rect, qx::pdfcore::RenderOptions(), nullptr, true));
    // Without a turn both matrices agree; the page's top-left lands on the laid-out corner.
    EXPECT_EQ(upright.GetPageMatrix(true), upright.GetPageMatrix(false));
    const qx::pdfcore::Point topLeft = upright.GetPageMatrix(true).map(qx::pdfcore::Point {0, 400});
    EXPECT_FLOAT_EQ(topLeft.x, 10);
    EXPECT_FLOAT_EQ(topLeft.y, 20);

    qx::pdfcore::setPageRotation(doc, 0, 90);
    CPDE_PDPreviewPage turned(0, doc);
    rect = QRect(0, 0, 200, 150);
    ASSERT_TRUE(turned.Layout(rect, qx::pdfcore::RenderOptions(), nullptr, true));
    // Laid out: the page's bottom-left corner is the preview's top-left.
    const Matrix laid = turned.GetPageMatrix(true);
    EXPECT_NEAR(laid.map(qx::pdfcore::Point {0, 0}).x, 0, 0.01);
    EXPECT_NEAR(laid.map(qx::pdfcore::Point {0, 0}).y, 0, 0.01);
    EXPECT_NEAR(laid.map(qx::pdfcore::Point {300, 400}).x, 200, 0.01);
    EXPECT_NEAR(laid.map(qx::pdfcore::Point {300, 400}).y, 150, 0.01);
    // Unturned: a 400 x 300 box upright, its top-left corner (0, 300) on the preview's.
    const Matrix unturned = turned.GetPageMatrix(false);
    EXPECT_NEAR(unturned.map(qx::pdfcore::Point {0, 300}).x, 0, 0.01);
    EXPECT_NEAR(unturned.map(qx::pdfcore::Point {0, 300}).y, 0, 0.01);
    EXPECT_NEAR(unturned.map(qx::pdfcore::Point {400, 0}).x, 200, 0.01);
    EXPECT_NEAR(unturned.map(qx::pdfcore::Point {400, 0}).y, 150, 0.01);
}

TEST(PreviewPage, ExtraMatrixStretchesTheBitmap)
{
    qx::test::ensureApp();
    Document doc = makePdf(1);
    CPDE_PDPreviewPage page(0, doc);
    QRect rect(0, 0, 300, 400);
    ASSERT_TRUE(page.Layout(rect, qx::pdfcore::RenderOptions(), nullptr, true));
    const Matrix half = Matrix::scale(0.5f, 0.5f);
    page.SetExtraMatrix(&half);
    QImage image(300, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        page.DrawPage(&painter);
    }
    // The bar (40..260, 180..200 from the top) now lies at half the size, in the lower left.
    int greyRight = 0;
    for (int x = 0; x < 300; ++x)
        if (isGrey(image.pixel(x, 200 + 95)))
            greyRight = x;
    EXPECT_NEAR(greyRight, 130, 3);
    page.SetExtraMatrix(nullptr);
}

// ---- the live preview ----

class DynamicPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        module.Load(nullptr, &app);
        ASSERT_TRUE(module.CreateUIMgr());
    }
    FakeApp app;
    CPDE_PageDesignModule module;
};

TEST_F(DynamicPreview, SplitRegionsAtThreeHundredPixels)
{
    Document doc = makePdf(1);
    CPDE_PD_DynamicPreview preview(&doc, &module, nullptr);
    preview.SetSplitMode(true);
    preview.resize(200, 300);
    preview.show();
    EXPECT_EQ(CPDE_PD_DynamicPreview::SplitDepth(300), 146);
    const QRegion& upper = preview.GetUpperRegion();
    const QRegion& lower = preview.GetLowerRegion();
    // 146 rows, then 5-pixel teeth pointing down.
    // The last tooth reaches past the right edge.
    EXPECT_EQ(upper.boundingRect(), QRect(0, 0, 210, 151));
    EXPECT_TRUE(upper.contains(QPoint(3, 145)));
    EXPECT_TRUE(upper.contains(QPoint(5, 148)));
    EXPECT_FALSE(upper.contains(QPoint(1, 149)));
    // From 146 above the bottom, with scallops of diameter 10 bitten out of its top edge.
    EXPECT_EQ(lower.boundingRect().bottom(), 299);
    EXPECT_FALSE(lower.contains(QPoint(5, 156)));
    EXPECT_TRUE(lower.contains(QPoint(10, 157)));
    EXPECT_TRUE(lower.contains(QPoint(5, 160)));
    EXPECT_FALSE(lower.contains(QPoint(5, 153)));
}

TEST_F(DynamicPreview, PagesCountedAndSetOnce)
{
    Document core = makePdf(3);
    CPDE_PD_DynamicPreview forCore(&core, &module, nullptr);
    EXPECT_EQ(forCore.GetPageCount(), 3);
    FakeDoc open(&app, makePdf(2));
    CPDE_PD_DynamicPreview forOpen(static_cast<IPDE_PEDocument*>(&open), &module, nullptr);
    EXPECT_EQ(forOpen.GetPageCount(), 2);
    CPDE_PD_DynamicPreview none(static_cast<const Document*>(nullptr), &module, nullptr);
    EXPECT_EQ(none.GetPageCount(), 0);

    forCore.resize(150, 200);
    ASSERT_TRUE(forCore.SetPage(1));
    CPDE_PDPreviewPage* shown = forCore.GetPreviewPage();
    ASSERT_NE(shown, nullptr);
    // The page shown already: nothing is rendered again.
    EXPECT_TRUE(forCore.SetPage(1));
    EXPECT_EQ(forCore.GetPreviewPage(), shown);
    // A page that is not there leaves the preview blank.
    EXPECT_FALSE(forCore.SetPage(7));
    EXPECT_FALSE(forCore.Refresh(false));
}

TEST_F(DynamicPreview, BackgroundIsTheThemeColourOfTheDialogElseTheShadow)
{
    Document doc = makePdf(1);
    struct ThemeUIMgr : FakeUIMgr {
        IReader_Theme* GetTheme() override { return theme; }
        IReader_Theme* theme = nullptr;
    };
    struct FixedTheme : IReader_Theme {
        std::uint32_t GetWindowBackground(QWidget*) override { return 0x00336699; }
    } theme;
    for (bool themed : {false, true}) {
        SCOPED_TRACE(themed);
        struct ThemedApp : FakeApp {
            IReader_UIMgr* GetUIMgr() override { return &themedUi; }
            ThemeUIMgr themedUi;
        } themedApp;
        themedApp.themedUi.theme = themed ? &theme : nullptr;
        CPDE_PageDesignModule themedModule;
        themedModule.Load(nullptr, &themedApp);
        QWidget dialog;
        dialog.resize(220, 320);
        auto* preview = new CPDE_PD_DynamicPreview(&doc, &themedModule, &dialog);
        preview->setGeometry(0, 0, 200, 300);
        const QImage shot = preview->grab().toImage();
        const QColor expected =
            themed ? qx::ui::fromColorRef(0x00336699) : preview->palette().color(QPalette::Dark);
        EXPECT_EQ(QColor(shot.pixel(1, 1)).rgb(), expected.rgb());
        // The page sits in the middle on white with its frame.
        const QRect page = preview->GetPreviewPage()->GetRect();
        EXPECT_EQ(QColor(shot.pixel(page.left() + 2, page.top() + 2)), QColor(Qt::white));
    }
}

TEST_F(DynamicPreview, HooksPaintAroundThePageInOrder)
{
    Document doc = makePdf(1);
    std::vector<std::string> calls;
    struct Pre : IPDE_PDPreDraw {
        std::vector<std::string>* calls;
        void PreDraw(QWidget*, QPainter*) override { calls->push_back("pre"); }
    } pre;
    pre.calls = &calls;
    struct Post : IPDE_PD_PostDraw {
        std::vector<std::string>* calls;
        std::string name;
        void PostDraw(QWidget*, QPainter* device) override
        {
            calls->push_back(name);
            device->fillRect(QRect(0, 0, 1000, 1000), Qt::green);
        }
    } post1, post2;
    post1.calls = post2.calls = &calls;
    post1.name = "post1";
    post2.name = "post2";
    CPDE_PD_DynamicPreview preview(&doc, &module, nullptr);
    preview.AddPreDrawHook(&pre);
    preview.AddPostDrawHook(&post1);
    preview.AddPostDrawHook(&post2);
    preview.resize(200, 300);
    const QImage shot = preview.grab().toImage();
    EXPECT_EQ(calls, (std::vector<std::string> {"pre", "post1", "post2"}));
    // The hooks draw clipped to the page.
    const QRect page = preview.GetPreviewPage()->GetRect();
    EXPECT_EQ(QColor(shot.pixel(page.center())), QColor(Qt::green));
    EXPECT_NE(QColor(shot.pixel(0, 0)), QColor(Qt::green));
}

TEST_F(DynamicPreview, SplitModeShowsHeadAndFoot)
{
    struct Case {
        const char* name;
        QRect box;
        bool clipped;
    } cases[] = {
        // A tall page is taller than the control: head and foot, torn apart.
        {"tall", {0, 0, 300, 800}, true},
        // A landscape page shorter than the control is copied twice, without clipping.
        {"landscape", {0, 0, 400, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = Document::createBlank();
        qx::pdfcore::insertBlankPage(doc, 0,
            {float(c.box.left()), float(c.box.top()), float(c.box.width()), float(c.box.height())});
        // A red band at the top of the page and a blue one at its foot.
        qx::pdfcore::pageDictionary(doc, 0).set("Contents",
            Object::newStream(doc,
                "1 0 0 rg 0 " + QByteArray::number(c.box.height() - 10) + " " +
                    QByteArray::number(c.box.width()) + " 10 re f 0 0 1 rg 0 0 " +
                    QByteArray::number(c.box.width()) + " 10 re f"));
        CPDE_PD_DynamicPreview preview(&doc, &module, nullptr);
        preview.SetSplitMode(true);
        preview.resize(200, 300);
        preview.show();
        const QImage shot = preview.grab().toImage();
        auto red = [&](int y) { return isRed(shot.pixel(100, y)); };
        auto blue = [&](int y) {
            const QRgb p = shot.pixel(100, y);
            return qBlue(p) > 200 && qRed(p) < 60;
        };
        const QRect page = preview.GetPreviewPage()->GetRect();
        EXPECT_EQ(page.width(), 198);  // the full width, less the frame
        EXPECT_TRUE(red(page.top() + 1));
        EXPECT_TRUE(blue(298));
        if (c.clipped) {
            // Between the two halves lies the background, the page's middle is not shown.
            EXPECT_FALSE(red(150) || blue(150));
            EXPECT_NE(QColor(shot.pixel(100, 150)), QColor(Qt::white));
        }
    }
}

}  // namespace
