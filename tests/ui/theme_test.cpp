// The visual theme: palette and kit colours, fonts, images (mirrored right to left, missing ones
// drawing nothing), frame choices and gripper dots, and drawing through the style.
#include "ui_test_env.h"

#include "ui/theme_renderer.h"
#include "ui/visual_manager.h"

#include <QPainter>
#include <QTabBar>

#include <functional>
#include <memory>

using namespace qx::ui::test;

namespace {

class ThemeTest : public UiFixture {
protected:
    // The loader answers a null QImage for the ids in missing and reads the real image for the
    // rest, so a test can withhold single images. The lambda keeps its own copy of the list, which
    // lets the options outlive this call.
    static VIDI_ZovuDuzir::Options options(bool rtl = false, QList<int> missing = {})
    {
        VIDI_ZovuDuzir::Options o;
        o.rightToLeft = rtl;
        o.loadImage = [missing](int id) {
            return missing.contains(id) ? QImage() : qx::ui::loadThemeImage(id);
        };
        return o;
    }
};

// Size and format are fixed here, so two canvases of one size compare equal until something is
// drawn on one of them.
QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace

TEST_F(ThemeTest, PaletteAndKitColours)
{
    VIDI_ZovuDuzir theme(options());
    EXPECT_TRUE(theme.IsReady());
    EXPECT_EQ(theme.GetPageWorkspaceColor(), QColor("#565656"));
    EXPECT_EQ(theme.GetMDIClientColor(), QColor("#FAFAFA"));
    EXPECT_EQ(theme.GetThemedWindowColor(), QColor("#FBFBFB"));
    EXPECT_EQ(theme.GetThemedDialogColor(), QColor("#FEFEFE"));
    EXPECT_EQ(theme.GetColorWithFlag(true), QColor("#FFFFFF"));
    EXPECT_EQ(theme.GetColorWithFlag(false), QColor("#FEFEFE"));
    EXPECT_EQ(theme.GetSecondColorWithFlag(true), QColor("#000000"));
    EXPECT_EQ(theme.GetTabWindowColor(), QColor("#3F3D3D"));
    EXPECT_EQ(theme.GetProgressStartColor(), QColor("#CD6C00"));
    EXPECT_EQ(theme.GetProgressEndColor(), QColor("#CD6C00"));
    EXPECT_EQ(theme.GetProgressBackgroundColor(), QColor("#363636"));
    EXPECT_EQ(theme.GetProgressTextColor(), QColor("#0C1B0A"));
    EXPECT_EQ(theme.GetCaptionButtonsSize(), QSize(30, 26));

    const qx::ui::KitColors& kit = qx::ui::kitColors();
    EXPECT_EQ(kit.barFace, QColor("#EDEDED"));
    EXPECT_EQ(kit.barHilite, QColor("#EDEDED"));
    EXPECT_EQ(kit.barShadow, QColor("#A6A7AA"));
    EXPECT_EQ(kit.barDkShadow, QColor("#8C8785"));
    EXPECT_EQ(kit.barLight, QColor("#E4DFDC"));
    EXPECT_EQ(kit.grayedText, QColor("#AAA6A7"));
    EXPECT_EQ(kit.windowFrame, QColor("#646464"));
    EXPECT_EQ(kit.highlight, QColor("#9DB9CB"));
    EXPECT_EQ(kit.highlightText, QColor("#FFFFFF"));
    EXPECT_EQ(kit.activeCaption, QColor("#D2D0D1"));
    EXPECT_EQ(kit.inactiveCaption, QColor("#A0A0A0"));

    // The application palette has to carry the kit's values: Button repeats barFace and Highlight
    // repeats highlight.
    const QPalette pal = theme.ApplicationPalette();
    EXPECT_EQ(pal.color(QPalette::Button), QColor("#EDEDED"));
    EXPECT_EQ(pal.color(QPalette::Highlight), QColor("#9DB9CB"));

    // The UI manager reports them as colour references (0x00BBGGRR).
    EXPECT_EQ(mgr->GetThemeTextColor(), 0x000000u);
    // #9DB9CB with its bytes in reverse order: red 9D ends up lowest and blue CB highest, giving
    // 0xCBB99D.
    EXPECT_EQ(mgr->GetThemeStateTextColor(1, 0), 0xCBB99Du);
    EXPECT_EQ(mgr->GetThemeStateTextColor(0, 0), 0x000000u);
}

// guiFont is the same in both halves, so the language id alone decides: 0 overrides it with Arial,
// 9 lets DejaVu Sans through.
TEST_F(ThemeTest, ThemeFontIsArialOnlyWithoutALanguage)
{
    VIDI_ZovuDuzir::Options o = options();
    o.guiFont = QFont("DejaVu Sans", 9);
    o.languageId = 0;
    EXPECT_EQ(VIDI_ZovuDuzir(o).ThemeFont().family(), "Arial");
    o.languageId = 9;
    VIDI_ZovuDuzir theme(o);
    EXPECT_EQ(theme.ThemeFont().family(), "DejaVu Sans");
    EXPECT_EQ(theme.BoldFont().weight(), QFont::Bold);
}

TEST_F(ThemeTest, ImagesAreMirroredInARightToLeftLanguage)
{
    const QImage original = qx::ui::loadThemeImage(550);
    ASSERT_FALSE(original.isNull());
    // Image 550 is a strip of four frames, each 37 pixels wide. The mirroring checks below depend
    // on that width, so artwork of another size stops the test here.
    ASSERT_EQ(original.width(), 4 * 37);
    VIDI_ZovuDuzir ltr(options(false));
    VIDI_ZovuDuzir rtl(options(true));

    const QImage plainLtr = ltr.TabRenderer(PDE_TabKind::Plain, false).Image();
    const QImage plainRtl = rtl.TabRenderer(PDE_TabKind::Plain, false).Image();
    ASSERT_FALSE(plainLtr.isNull());
    EXPECT_NE(plainLtr, plainRtl);
    // mirrorFrames turns each 37 pixel frame around on its own. Column 1 of frame 0 trades places
    // with column 37 - 1 - 1 = 35; mirroring the 148 pixel strip as a whole would send it to
    // column 146 and reverse the frame order too.
    EXPECT_EQ(plainRtl, qx::ui::mirrorFrames(plainLtr, 37));
    // Each frame is mirrored in place: frame 0 stays at the left.
    EXPECT_EQ(plainRtl.pixel(1, 10), plainLtr.pixel(35, 10));
    // Magenta is transparent.
    EXPECT_EQ(qAlpha(plainLtr.pixel(0, 0)), 0);
    // The flipped copy for bottom tabs and the other magenta tab images are not mirrored.
    EXPECT_EQ(rtl.TabRenderer(PDE_TabKind::Plain, true).Image(),
        ltr.TabRenderer(PDE_TabKind::Plain, true).Image());
    EXPECT_EQ(rtl.TabRenderer(PDE_TabKind::DockedPane, false).Image(),
        ltr.TabRenderer(PDE_TabKind::DockedPane, false).Image());
    // mirrored(false, true) swaps top and bottom and leaves left and right alone, so the copy for
    // bottom tabs is a purely vertical flip.
    EXPECT_EQ(ltr.TabRenderer(PDE_TabKind::Plain, true).Image(), plainLtr.mirrored(false, true));
    // Images drawn with their alpha are mirrored too.
    EXPECT_EQ(rtl.Renderer(577).Image(), qx::ui::mirrorFrames(ltr.Renderer(577).Image(), 22));
    EXPECT_NE(rtl.Renderer(577).Image(), ltr.Renderer(577).Image());
}

TEST_F(ThemeTest, MissingImagesDrawNothing)
{
    VIDI_ZovuDuzir theme(options(false, {577, 550, 579}));
    // 575 and 581 do not ship.
    for (int id : {575, 581, 577})
        EXPECT_FALSE(theme.Renderer(id).IsValid()) << id;
    // One withheld image does not affect the other renderers: 574 still loads although 577 failed.
    // Strips behave differently, as checked further down.
    EXPECT_TRUE(theme.Renderer(574).IsValid());

    QImage canvas = blank({60, 30});
    // QImage copies share their pixels until one is written to, so before keeps the white state
    // once a painter opens on canvas.
    const QImage before = canvas;
    {
        // The painter ends with this block, so painting is finished before the canvas is compared.
        QPainter p(&canvas);
        theme.DrawToolbarButton(&p, QRect(0, 0, 22, 22), true, false, false, 0);
        theme.DrawTab(&p, QRect(0, 0, 60, 30), PDE_TabKind::Plain, true, true, false);
        theme.DrawMenuItemHighlight(&p, QRect(0, 0, 60, 22), false, true);
        theme.DrawMenuCheck(&p, QRect(0, 0, 10, 14), false, false);
    }
    EXPECT_EQ(canvas, before);

    // A strip that fails to load stops the strips after it.
    EXPECT_TRUE(theme.LoadFailed());
    // 578 and 559 are not in the missing list. They fail because the strips are read in the order
    // 579, 578, 559, 567, 568 and the first of them is withheld.
    EXPECT_FALSE(theme.Strip(578).IsValid());
    EXPECT_FALSE(theme.Strip(559).IsValid());

    // The control run: with nothing withheld the five strips load and the same toolbar call does
    // change the canvas. Without it, the untouched canvas above could also come from a call that
    // draws nothing for these arguments.
    VIDI_ZovuDuzir complete(options());
    EXPECT_FALSE(complete.LoadFailed());
    for (int id : {579, 578, 559, 567, 568})
        EXPECT_TRUE(complete.Strip(id).IsValid()) << id;
    QImage drawn = blank({22, 22});
    {
        QPainter p(&drawn);
        complete.DrawToolbarButton(&p, QRect(0, 0, 22, 22), true, false, false, 0);
    }
    EXPECT_NE(drawn, blank({22, 22}));
}

// Pins which input wins. In its three rows pressedStyle gives frame 2 whatever checked and
// highlight are. In the disabled rows a checked button gets 0 and an unchecked one -1. Otherwise
// highlight 0, 1, 2 gives -1, -1, 1 unchecked and -1, 3, 4 checked.
TEST_F(ThemeTest, ToolbarButtonFrames)
{
    struct Case {
        bool pressedStyle, checked, disabled;
        int highlight;
        int frame;
    };
    const Case cases[] = {
        {true, false, false, 0, 2},
        {true, true, false, 1, 2},
        {true, false, false, 2, 2},
        {false, false, false, 0, -1},
        {false, true, false, 0, -1},
        {false, false, false, 2, 1},
        {false, true, false, 2, 4},
        {false, true, false, 1, 3},
        {false, false, false, 1, -1},
        {false, true, true, 1, 0},
        {false, false, true, 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            VIDI_ZovuDuzir::ToolbarButtonFrame(c.pressedStyle, c.checked, c.disabled, c.highlight),
            c.frame)
            << c.pressedStyle << c.checked << c.disabled << c.highlight;
}

// Frame numbers are not shared between tab kinds: the active tab under the mouse is frame 1 for
// Plain but 4 for DockedPane. TabFrame takes active first and hot second; swapped arguments would
// turn Plain's frame 3 into 0.
TEST_F(ThemeTest, TabFramesDifferForTheActiveTabUnderTheMouse)
{
    struct Case {
        PDE_TabKind kind;
        int activeHot, active, otherHot, other;
    };
    const Case cases[] = {{PDE_TabKind::Plain, 1, 3, 0, 2},
        {PDE_TabKind::TabbedToolbar, 4, 1, 3, 0}, {PDE_TabKind::DockedPane, 4, 1, 3, 0},
        {PDE_TabKind::WindowsTabControl, 3, 2, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(VIDI_ZovuDuzir::TabFrame(c.kind, true, true), c.activeHot);
        EXPECT_EQ(VIDI_ZovuDuzir::TabFrame(c.kind, true, false), c.active);
        EXPECT_EQ(VIDI_ZovuDuzir::TabFrame(c.kind, false, true), c.otherHot);
        EXPECT_EQ(VIDI_ZovuDuzir::TabFrame(c.kind, false, false), c.other);
    }
    // With both flags false the close button uses frame 0 and the message bar button frame 3, so
    // one mapping cannot serve both.
    EXPECT_EQ(VIDI_ZovuDuzir::TabCloseButtonFrame(true, true), 1);
    EXPECT_EQ(VIDI_ZovuDuzir::TabCloseButtonFrame(false, true), 2);
    EXPECT_EQ(VIDI_ZovuDuzir::TabCloseButtonFrame(false, false), 0);
    EXPECT_EQ(VIDI_ZovuDuzir::MessageBarButtonFrame(true, true), 1);
    EXPECT_EQ(VIDI_ZovuDuzir::MessageBarButtonFrame(true, false), 0);
    EXPECT_EQ(VIDI_ZovuDuzir::MessageBarButtonFrame(false, true), 2);
    EXPECT_EQ(VIDI_ZovuDuzir::MessageBarButtonFrame(false, false), 3);
}

TEST_F(ThemeTest, GripperDots)
{
    EXPECT_TRUE(VIDI_ZovuDuzir::GripperDots(QRect(0, 0, 6, 5), true).empty());
    EXPECT_TRUE(VIDI_ZovuDuzir::GripperDots(QRect(0, 0, 2, 40), true).empty());
    EXPECT_TRUE(VIDI_ZovuDuzir::GripperDots(QRect(0, 0, 5, 6), false).empty());

    // A tall gripper: inset 8 at both ends, two columns beside the centre, a dot every 2 pixels.
    const auto dots = VIDI_ZovuDuzir::GripperDots(QRect(0, 0, 6, 40), true);
    // Rows run from y 8 up to but not including 40 - 8 = 32 in steps of 2. That makes 12 rows, the
    // last at 30, and with two columns 24 dots. They are listed row by row, left column first.
    ASSERT_EQ(dots.size(), 24u);
    EXPECT_EQ(dots.front(), QPoint(2, 8));
    EXPECT_EQ(dots[1], QPoint(4, 8));
    EXPECT_EQ(dots.back(), QPoint(4, 30));
    // A short one: inset half the length minus 6.
    const auto shortDots = VIDI_ZovuDuzir::GripperDots(QRect(0, 0, 20, 6), false);
    ASSERT_FALSE(shortDots.empty());
    // For a length of 20 the inset is 20 / 2 - 6 = 4, applied to x in the horizontal form. The y
    // of 2 matches the x of the tall case, as both rectangles are 6 pixels across.
    EXPECT_EQ(shortDots.front(), QPoint(4, 2));
}

TEST_F(ThemeTest, StyleDrawsTabsWithTheThemeImages)
{
    auto* theme = new VIDI_ZovuDuzir(options());
    QTabBar bar;
    bar.setStyle(theme);
    // The first tab added becomes the current one, so tab 0 is sampled as the active tab and tab 1
    // as the inactive one.
    bar.addTab("One");
    bar.addTab("Two");
    bar.resize(200, 30);
    QImage shot = blank(bar.size());
    bar.render(&shot);
    // The active tab uses frame 3 of image 550, whose face is #FBFBFB.
    const QRect tab = bar.tabRect(0);
    EXPECT_EQ(QColor(shot.pixel(tab.center().x(), tab.top() + 8)), QColor("#FBFBFB"));
    const QRect other = bar.tabRect(1);
    EXPECT_EQ(QColor(shot.pixel(other.center().x(), other.top() + 8)), QColor("#EDEDED"));
    // The bar is destroyed after the explicit delete below, so it has to drop the style first.
    // QWidget::setStyle takes no ownership, hence the delete.
    bar.setStyle(nullptr);
    delete theme;
}

TEST_F(ThemeTest, ProgressColoursFollowTheInstalledTheme)
{
    // Read before Install, so that it shows the colours used without this theme. The background
    // already equals the theme's own #363636.
    const qx::ui::ThemeProgressColors fallback = qx::ui::themeProgressColors();
    EXPECT_EQ(fallback.background, QColor("#363636"));
    VIDI_ZovuDuzir theme(options());
    VIDI_ZovuDuzir::Install(&theme, false);
    EXPECT_EQ(VIDI_ZovuDuzir::Current(), &theme);
    EXPECT_EQ(qx::ui::themeProgressColors().start, QColor("#CD6C00"));
    EXPECT_EQ(qx::ui::themeProgressColors().text, QColor("#0C1B0A"));
}

TEST_F(ThemeTest, ImagesAreReadOnFirstUseOnce)
{
    // Shared ownership keeps the list alive for every copy of the loader and lets the test empty
    // it between steps.
    auto read = std::make_shared<QList<int>>();
    VIDI_ZovuDuzir::Options o = options();
    o.loadImage = [read](int id) {
        read->append(id);
        return qx::ui::loadThemeImage(id);
    };
    VIDI_ZovuDuzir theme(o);
    EXPECT_TRUE(read->isEmpty()) << "nothing read at construction";

    // The cases share one theme, so each must touch images that no earlier case has used. The tab
    // case lists 550 twice because its first use builds both flips with a read for each; asking
    // for strip 559 reads the whole run in order.
    const struct {
        const char* what;
        std::function<bool()> use;
        QList<int> reads;
    } cases[] = {
        {"renderer", [&] { return theme.Renderer(577).IsValid(); }, {577}},
        {"renderer of a frame colour", [&] { return theme.Renderer(549).IsValid(); }, {549}},
        {"both flips of a tab",
            [&] { return theme.TabRenderer(PDE_TabKind::Plain, true).IsValid(); }, {550, 550}},
        {"the strips together", [&] { return theme.Strip(559).IsValid(); },
            {579, 578, 559, 567, 568}},
    };
    for (const auto& c : cases) {
        read->clear();
        EXPECT_TRUE(c.use()) << c.what;
        EXPECT_EQ(*read, c.reads) << c.what;
        // The list is emptied before the second use, so even one repeated read would show.
        read->clear();
        EXPECT_TRUE(c.use()) << c.what;
        EXPECT_TRUE(read->isEmpty()) << c.what << ": read again";
    }
    // An unknown number is turned down without calling the loader, so the list stays empty.
    EXPECT_FALSE(theme.Renderer(9999).IsValid()) << "an unknown number";
    EXPECT_TRUE(read->isEmpty());
    // Params() has the same address in two separate calls, so the second call hands out the kept
    // renderer and not a new one.
    EXPECT_EQ(&theme.TabRenderer(PDE_TabKind::Plain, false).Params(),
        &theme.TabRenderer(PDE_TabKind::Plain, false).Params());
    EXPECT_TRUE(read->isEmpty()) << "the other flip came with the first";
}
