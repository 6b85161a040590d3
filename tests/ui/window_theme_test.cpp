/*
 * Exercises the objects that attach themselves to a widget to theme it or to scroll it. Applying a
 * theme or attaching a scroll bar hooks an object onto the widget; CFX_SubClassWndMap holds the
 * newest one per widget, and Next() leads to the older ones. The tests look at that chain to see
 * which kind of object was chosen and how it shrinks when objects or widgets go. The window
 * background is answered from the first object of the chain. The last test checks the scroll
 * arithmetic without a window.
 */
#include "ui/visual_manager.h"
#include "ui/window_theme.h"

#include "ui_test_env.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

#include <functional>
#include <memory>

using namespace qx::ui::test;

namespace {

class WindowThemeTest : public UiFixture {
protected:
    IReader_Theme* theme() { return mgr->GetTheme(); }
    static CFX_SubClassWnd* first(QWidget* w) { return CFX_SubClassWndMap::Instance().Lookup(w); }
};

// Walks from the newest hooked object to the oldest; a widget without an entry in the map gives 0.
int chainLength(QWidget* w)
{
    int n = 0;
    for (CFX_SubClassWnd* it = CFX_SubClassWndMap::Instance().Lookup(w); it; it = it->Next())
        ++n;
    return n;
}

}  // namespace

TEST_F(WindowThemeTest, ThemeObjectsAreMadeOnce)
{
    EXPECT_EQ(mgr->GetTheme(), mgr->GetTheme());
    EXPECT_EQ(mgr->GetDialogScrollBar(), mgr->GetDialogScrollBar());
    EXPECT_EQ(theme()->ApplyTheme(nullptr), 0);
}

// Each row names the one theme class expected, and the three casts check that the other two do not
// match. Parentage counts for tab widgets, which get the tab theme only as children, but not for
// dialogs: Qt::Widget embeds the dialog page in its host and it is still themed as a dialog.
TEST_F(WindowThemeTest, TheKindOfWindowChoosesTheTheme)
{
    enum Kind { Window, Dialog, Tab };
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget* host)> make;
        Kind kind;
    };
    const Case cases[] = {
        {"top-level dialog", [](QWidget*) { return new QDialog; }, Dialog},
        {"dialog page", [](QWidget* host) { return new QDialog(host, Qt::Widget); }, Dialog},
        {"child tab widget", [](QWidget* host) { return new QTabWidget(host); }, Tab},
        {"top-level tab widget", [](QWidget*) { return new QTabWidget; }, Window},
        {"plain window", [](QWidget*) { return new QWidget; }, Window},
    };
    for (const Case& c : cases) {
        QWidget host;
        QWidget* w = c.make(&host);
        ASSERT_EQ(theme()->ApplyTheme(w), 1) << c.what;
        CFX_SubClassWnd* object = first(w);
        EXPECT_EQ(dynamic_cast<CReader_DialogTheme*>(object) != nullptr, c.kind == Dialog)
            << c.what;
        EXPECT_EQ(dynamic_cast<CReader_TabCtrlTheme*>(object) != nullptr, c.kind == Tab) << c.what;
        EXPECT_EQ(dynamic_cast<CReader_WndTheme*>(object) != nullptr, c.kind == Window) << c.what;
        // Children of `host` are deleted with it at the end of the round; the top-level widgets
        // have no owner and are deleted here.
        if (w->parentWidget() != &host)
            delete w;
    }
}

TEST_F(WindowThemeTest, ADestroyedWidgetLeavesNoMapEntry)
{
    // The map is shared by the whole process, so the test compares against the count it found and
    // not against zero.
    const int before = CFX_SubClassWndMap::Instance().Count();
    auto* w = new QWidget;
    theme()->ApplyTheme(w);
    // A second application adds another object to the chain, making its length 2, but the map
    // counts widgets, so it grows by one entry. Deleting the widget must clear the entry despite
    // both objects.
    theme()->ApplyTheme(w);
    EXPECT_EQ(chainLength(w), 2);
    EXPECT_EQ(CFX_SubClassWndMap::Instance().Count(), before + 1);
    delete w;
    EXPECT_EQ(CFX_SubClassWndMap::Instance().Count(), before);
}

// Hooking puts each object in front, giving c, b, a. Deleting an object unhooks it: without b the
// chain is c, a; without c it is a; without a the map entry itself goes.
TEST_F(WindowThemeTest, UnhookingRelinksTheChain)
{
    QWidget w;
    auto* a = new CReader_WndTheme(false);
    auto* b = new CReader_DialogTheme;
    auto* c = new CReader_WndTheme(true);
    a->HookWindow(&w);
    b->HookWindow(&w);
    c->HookWindow(&w);
    EXPECT_EQ(first(&w), c);
    delete b;  // the middle one
    EXPECT_EQ(first(&w), c);
    EXPECT_EQ(c->Next(), a);
    delete c;  // the first one
    EXPECT_EQ(first(&w), a);
    delete a;  // the last one: the entry goes
    EXPECT_EQ(first(&w), nullptr);
    EXPECT_EQ(chainLength(&w), 0);
}

TEST_F(WindowThemeTest, WindowBackgroundFollowsTheFirstThemeObject)
{
    QWidget plain, window;
    QDialog dialog;
    EXPECT_EQ(theme()->GetWindowBackground(&plain), 0u);
    EXPECT_EQ(theme()->GetWindowBackground(nullptr), 0u);
    theme()->ApplyTheme(&window);
    theme()->ApplyTheme(&dialog);
    const qx::ui::ThemePalette palette;
    // The expected colours come from the installed visual manager if there is one and from the
    // default palette otherwise, so the test holds in both situations.
    VIDI_ZovuDuzir* installed = VIDI_ZovuDuzir::Current();
    const QColor windowColour =
        installed ? installed->GetThemedWindowColor() : palette.themedWindowBackground;
    const QColor dialogColour =
        installed ? installed->GetThemedDialogColor() : palette.themedDialog;
    EXPECT_EQ(theme()->GetWindowBackground(&window), qx::ui::colorRef(windowColour));
    EXPECT_EQ(theme()->GetWindowBackground(&dialog), qx::ui::colorRef(dialogColour));
    // 0 is the answer for a window without a theme, so the themed colour must differ from it for
    // the checks above to mean anything.
    EXPECT_NE(qx::ui::colorRef(windowColour), 0u);
}

TEST_F(WindowThemeTest, OnlyDialogsTallerThanTheScreenGetAScrollRange)
{
    IReader_DialogScrollBar* scroll = mgr->GetDialogScrollBar();
    QWidget notDialog;
    EXPECT_EQ(scroll->AttachToDialog(&notDialog), 0);
    EXPECT_EQ(scroll->AttachToDialog(nullptr), 0);

    // Sizes are derived from the actual screen, so the tall dialog exceeds the work area by 300
    // pixels on whatever display the tests run.
    const int work = QGuiApplication::primaryScreen()->availableGeometry().height();
    QDialog small, tall;
    small.resize(200, 100);
    tall.resize(200, work + 300);
    // Attaching succeeds for the small dialog too; it merely ends up without a scroll range.
    ASSERT_EQ(scroll->AttachToDialog(&small), 1);
    ASSERT_EQ(scroll->AttachToDialog(&tall), 1);
    auto* smallScroll = dynamic_cast<CReader_SubDialogScrollBarEx*>(first(&small));
    auto* tallScroll = dynamic_cast<CReader_SubDialogScrollBarEx*>(first(&tall));
    ASSERT_NE(smallScroll, nullptr);
    ASSERT_NE(tallScroll, nullptr);
    EXPECT_FALSE(smallScroll->HasScrollRange());
    ASSERT_TRUE(tallScroll->HasScrollRange());
    EXPECT_EQ(tallScroll->Page(), work + 1);
    // Scrolling to the bottom moves the content up by the limit.
    auto* child = new QWidget(&tall);
    // Added after the scroll bar was attached, so scrolling has to move the children present at
    // that moment. From y 10 the child goes to 10 minus the limit and returns to exactly 10 at the
    // top.
    child->move(0, 10);
    tallScroll->Scroll(qx::ui::kSbBottom, 0);
    EXPECT_EQ(tallScroll->Position(), tallScroll->Limit());
    EXPECT_EQ(child->y(), 10 - tallScroll->Limit());
    tallScroll->Scroll(qx::ui::kSbTop, 0);
    EXPECT_EQ(child->y(), 10);
}

// Results are held between 0 and the limit. With page 50 and limit 100, page up from 30 gives -20
// and so 0, page down from 80 gives 130 and so 100, and a thumb dragged to 170 stops at 100. The
// track value matters only for the two thumb codes; the end-scroll code and code 9 leave the
// position alone.
TEST(DialogScrollPosition, RequestsMoveAndClampThePosition)
{
    struct Case {
        int code, pos, track, expected;
    };
    // Page 50, limit 100.
    const Case cases[] = {
        {qx::ui::kSbLineUp, 10, 0, 9},
        {qx::ui::kSbLineUp, 0, 0, 0},
        {qx::ui::kSbLineDown, 10, 0, 11},
        {qx::ui::kSbLineDown, 100, 0, 100},
        {qx::ui::kSbPageUp, 30, 0, 0},
        {qx::ui::kSbPageDown, 30, 0, 80},
        {qx::ui::kSbPageDown, 80, 0, 100},
        {qx::ui::kSbThumbPosition, 30, 70, 70},
        {qx::ui::kSbThumbTrack, 30, 170, 100},
        {qx::ui::kSbTop, 30, 0, 0},
        {qx::ui::kSbBottom, 30, 0, 100},
        {qx::ui::kSbEndScroll, 30, 0, 30},
        {9, 30, 0, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CReader_SubDialogScrollBarEx::NextPosition(c.code, c.pos, 50, 100, c.track), c.expected)
            << c.code << " from " << c.pos;
}
