/*
 * Checks the services the viewer takes from its platform: font names and charsets, cursors,
 * timers, clipboard, coordinates, menus, local time and fonts in annotation appearances. Most
 * tests call a handler that has no host application; the menu and module tests pass in a fake one
 * that answers lookups and records the menu. Many methods report success by their return value and
 * write results through reference arguments. Tests therefore fill those arguments beforehand, to
 * show that a call has written them or, on failure, has left them alone.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

#include "host/app.h"
#include "pdfcore/page.h"
#include "viewer/platform_handler.h"
#include "viewer_fixture.h"

using namespace qx::viewer::test;
using qx::pdfcore::Object;

namespace {

class PlatformHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
    // Built anew for each test with a null application. Members are constructed before SetUp runs,
    // so the constructor must not count on ensureApp having been called.
    CPDE_SystemHandler handler {nullptr};
};

// Answers the module by name and records the menu it was asked to show.
struct FakeApp : IPDE_App {
    // Not owned: the test sets it and releases the module itself. While it is null, a lookup by
    // the right name finds nothing either.
    IPDE_Module* module = nullptr;
    QMenu* shown = nullptr;
    IPDE_Module* GetModuleByName(QByteArray name) override
    {
        return name == "SystemHandle" ? module : nullptr;
    }
    // Gives 42 only if the caller asks for the chosen command back, so a 42 seen by a test also
    // proves that the flag was passed.
    int ShowContextMenu(QMenu* menu, int, int, BOOL returnCommand, PDE_HWND, void*, BOOL) override
    {
        shown = menu;
        return returnCommand ? 42 : 0;
    }
};

// Global because the timer callback is a plain function that gets no pointer to the test.
std::vector<qx::platform::TimerId> g_fired;
void onTimer(qx::platform::TimerId id, std::uint32_t)
{
    g_fired.push_back(id);
}

}  // namespace

// Standard names take a dash and "Oblique", other names a comma and "Italic". The suffix is only
// added at the end, so "Times-Roman" becomes "Times-Roman-Bold" with "Roman" kept. An empty name
// stays empty whatever the style.
TEST_F(PlatformHandlerTest, StyleSuffixes)
{
    struct Case {
        const char* name;
        bool bold, italic;
        const char* result;
    };
    const Case cases[] = {
        {"Helvetica", true, true, "Helvetica-BoldOblique"},
        {"Times-Roman", true, false, "Times-Roman-Bold"},
        {"Courier", false, true, "Courier-Oblique"},
        {"Arial", true, true, "Arial,BoldItalic"},
        {"Arial", false, true, "Arial,Italic"},
        {"Arial", true, false, "Arial,Bold"},
        {"", true, true, ""},
    };
    for (const Case& c : cases) {
        QByteArray name = c.name;
        handler.AppendFontStyle(name, c.bold, c.italic);
        EXPECT_EQ(name, QByteArray(c.result)) << c.name << " " << c.bold << c.italic;
    }
}

// The style suffix is added first and the result looked up among the standard names. "Helvetica"
// in bold gives "Helvetica-Bold", which matches and is returned as it is. "Arial" gives
// "Arial,Bold", which does not match, so the comma form is added after it: "Arial,Bold,Bold".
TEST_F(PlatformHandlerTest, SubstituteNames)
{
    struct Case {
        const char* name;
        bool bold, italic;
        const char* result;
        bool matched;
    };
    const Case cases[] = {
        {"Helvetica", true, false, "Helvetica-Bold", true},
        {"Arial", true, false, "Arial,Bold,Bold", false},
        {"Times Roman", false, true, "Times Roman-Oblique,Italic",
            false},  // standard: the suffix first
        {"Courier", false, false, "Courier", true},
        {"Symbol", true, false, "Symbol-Bold,Bold", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the check fails if the function does not
        // write the flag.
        bool matched = !c.matched;
        EXPECT_EQ(qx::viewer::substituteFontName(c.name, c.bold, c.italic, &matched),
            QByteArray(c.result))
            << c.name;
        EXPECT_EQ(matched, c.matched) << c.name;
    }
}

// GetBaseFontName cuts a style off and answers true, but keeps "Courier-Bold" whole. A name
// without a style gives false and leaves the output alone. The name tests are case-sensitive:
// neither "helvetica" nor ",italic" is recognised.
TEST_F(PlatformHandlerTest, FontNameTests)
{
    QByteArray out = "untouched";
    EXPECT_TRUE(handler.GetBaseFontName("Arial,BoldItalic", out));
    EXPECT_EQ(out, "Arial");
    EXPECT_TRUE(handler.GetBaseFontName("Tahoma-Bold", out));
    EXPECT_EQ(out, "Tahoma");
    EXPECT_TRUE(handler.GetBaseFontName("Courier-Bold", out));
    EXPECT_EQ(out, "Courier-Bold");
    out = "untouched";
    EXPECT_FALSE(handler.GetBaseFontName("Arial", out));
    EXPECT_EQ(out, "untouched");

    EXPECT_TRUE(handler.IsStandardFontName("Times Roman"));
    EXPECT_FALSE(handler.IsStandardFontName("helvetica"));
    EXPECT_TRUE(handler.IsBoldFontName("Arial,BoldItalic"));
    EXPECT_TRUE(handler.IsItalicFontName("Arial,BoldItalic"));
    EXPECT_TRUE(handler.IsItalicFontName("Helvetica-Oblique"));
    EXPECT_FALSE(handler.IsItalicFontName("Arial,italic"));
}

TEST_F(PlatformHandlerTest, CharsetTables)
{
    QByteArray face = "keep";
    // Charset 222 has no default font: the call fails and the caller's face name survives.
    EXPECT_FALSE(handler.GetDefaultFontForCharset(face, 222));
    EXPECT_EQ(face, "keep");
    for (auto [charset, name] : {std::pair {238, "Tahoma"}, {0, "Arial"}, {204, "Arial"},
             {1, "Helvetica"}, {128, "MS Gothic"}, {136, "MingLiU"}}) {
        EXPECT_TRUE(handler.GetDefaultFontForCharset(face, charset));
        EXPECT_EQ(face, QByteArray(name)) << charset;
    }
    for (auto [cp, charset] : {std::pair {950u, 134}, {936u, 134}, {874u, 222}, {1250u, 238},
             {1361u, 130}, {65001u, 0}}) {
        EXPECT_EQ(qx::viewer::charsetFromCodePage(cp), charset) << cp;
    }
    // Starts below the valid range, so the check that follows also shows that a value was written.
    int cs = -1;
    EXPECT_TRUE(handler.GetDefaultCharset(cs));
    EXPECT_GE(cs, 0);
}

// Depends on the fonts of the machine, so it asks for an installed face first and skips if there
// is none. The names that must not exist are made up.
TEST_F(PlatformHandlerTest, InstalledFacesComeFromFontconfig)
{
    QByteArray face;
    handler.GetFontFaceForCharset(face, 0);
    if (face.isEmpty())
        GTEST_SKIP() << "no TrueType font installed";
    EXPECT_FALSE(face.startsWith('@'));
    EXPECT_TRUE(handler.FontFaceExists(0, face));
    EXPECT_FALSE(handler.FontFaceExists(0, "No Such Face QX"));
    int cs = -1;
    // An unknown face is no failure here: the call succeeds and answers charset 1.
    EXPECT_TRUE(handler.GetFontCharset("No Such Face QX,Bold", cs));
    EXPECT_EQ(cs, 1);
}

// The handler remembers the window it last set and the cursor that window had before. The old
// cursor comes back when another window is set, on RestoreCursor and when the handler is
// destroyed.
TEST_F(PlatformHandlerTest, CursorIsSetOnTheWindowAskedForAndRestored)
{
    QWidget first;
    QWidget second;
    second.setCursor(Qt::WaitCursor);  // a cursor of its own, to be given back
    struct Case {
        int kind;
        Qt::CursorShape shape;
    };
    const Case cases[] = {{0, Qt::ArrowCursor}, {1, Qt::SizeBDiagCursor}, {2, Qt::SizeFDiagCursor},
        {3, Qt::IBeamCursor}, {4, Qt::CrossCursor}, {5, Qt::PointingHandCursor}};
    for (const Case& c : cases) {
        // Six settings in a row on one window must not replace the remembered cursor. If each one
        // did, `first` would later go back to the cross of kind 4 and not to its default arrow.
        handler.SetCursorFor(&first, c.kind);
        EXPECT_EQ(first.cursor().shape(), c.shape) << c.kind;
        EXPECT_NE(first.cursor().shape(), Qt::BlankCursor);
    }
    handler.SetCursorFor(&first, 6);  // unknown kinds change nothing
    EXPECT_EQ(first.cursor().shape(), Qt::PointingHandCursor);
    // An override cursor would change every window of the application, so the handler must set the
    // cursor on the widget itself.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // never application-wide

    handler.SetCursorFor(&second, 3);
    EXPECT_EQ(second.cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(first.cursor().shape(), Qt::ArrowCursor);  // its default again
    handler.RestoreCursor();
    EXPECT_EQ(second.cursor().shape(), Qt::WaitCursor);
    {
        // A second handler in its own scope, so that its destructor gives `first` its arrow back
        // before the next check.
        CPDE_SystemHandler scoped(nullptr);
        scoped.SetCursorFor(&first, 5);
        EXPECT_EQ(first.cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(first.cursor().shape(), Qt::ArrowCursor);
    handler.SetCursor(3);  // no window has the mouse offscreen: nothing to set
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PlatformHandlerTest, ThreadTimersLiveInTheProcessWideTable)
{
    // The list outlives a single test, so ids left from an earlier run would end the wait too
    // soon.
    g_fired.clear();
    const qx::platform::TimerId id = handler.SetTimer(0, &onTimer);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(qx::platform::hasThreadTimer(id));
    QElapsedTimer bound;
    bound.start();
    // The timer only fires while events are processed. The wait is limited to 10 seconds so that a
    // lost timer fails the test and does not hang it.
    while (g_fired.empty() && bound.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(g_fired.empty());
    // Only the first entry is compared, since a timer of interval 0 may have fired more than once
    // by now.
    EXPECT_EQ(g_fired.front(), id);
    EXPECT_TRUE(handler.KillTimer(id));
    EXPECT_FALSE(qx::platform::hasThreadTimer(id));
    // The first KillTimer took the id out of the table, so a second one finds nothing and answers
    // false.
    EXPECT_FALSE(handler.KillTimer(id));
    // Without a callback no timer is made, and the answer is the id 0, which is never a valid one.
    EXPECT_EQ(handler.SetTimer(10, nullptr), 0u);
}

// Without a window, writing fails and reading gives an empty string, even though text was stored
// just before. The letters outside ASCII show that the text is not narrowed on the way.
TEST_F(PlatformHandlerTest, ClipboardNeedsAWindow)
{
    QWidget window;
    EXPECT_FALSE(handler.SetClipboardText(nullptr, QStringLiteral("x")));
    EXPECT_TRUE(handler.SetClipboardText(&window, QStringLiteral("Grüße")));
    EXPECT_EQ(handler.GetClipboardText(&window), QStringLiteral("Grüße"));
    EXPECT_EQ(handler.GetClipboardText(nullptr), QString());
}

TEST_F(PlatformHandlerTest, ClientToScreenFollowsTheWindow)
{
    QWidget window;
    window.move(100, 50);
    window.resize(200, 100);
    window.show();
    int x = 5, y = 7;
    ASSERT_TRUE(handler.ClientToScreen(&window, x, y));
    // Computed from the widget, not from the 100, 50 asked for, because the window system may
    // place the window elsewhere or add a frame.
    const QPoint expected = window.mapToGlobal(QPoint(5, 7));
    EXPECT_EQ(QPoint(x, y), expected);
    // Fresh values, because ClientToScreen has overwritten `x` and `y` with screen coordinates.
    int mx = 5, my = 7;
    EXPECT_TRUE(handler.MapClientToScreen(&window, mx, my));
    EXPECT_EQ(QPoint(mx, my), expected);
    EXPECT_FALSE(handler.ClientToScreen(nullptr, x, y));
}

// Items are found by command id, not by position. Id 0 with no text adds a separator, id 8 is the
// third action, and enabling the unknown id 9 answers false. The host shows the menu, and its
// answer of 42 comes back as the result.
TEST_F(PlatformHandlerTest, MenusGoThroughTheHost)
{
    FakeApp app;
    CPDE_SystemHandler withHost(&app);
    QMenu* menu = withHost.CreatePopupMenu();
    withHost.AppendMenuItem(menu, 7, QStringLiteral("Seven"));
    withHost.AppendMenuItem(menu, 0, QString());
    withHost.AppendMenuItem(menu, 8, QStringLiteral("Eight"));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_TRUE(withHost.EnableMenuItem(menu, 8, 0));
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    EXPECT_FALSE(withHost.EnableMenuItem(menu, 9, 1));
    EXPECT_EQ(withHost.TrackPopupMenu(menu, 10, 20, nullptr), 42);
    EXPECT_EQ(app.shown, menu);
    // Last, because the menu must not be used once it has been destroyed.
    EXPECT_TRUE(withHost.DestroyMenu(menu));
}

TEST_F(PlatformHandlerTest, ModuleIsFoundByName)
{
    FakeApp app;
    IPDE_Module* module = CreateSysHandleModule(nullptr, &app);
    // The application has to know the module before GetSystemHandler is called, since the lookup
    // goes through it by name.
    app.module = module;
    EXPECT_EQ(module->GetName(), "SystemHandle");
    EXPECT_TRUE(module->LoadFrameUI());
    EXPECT_TRUE(module->LoadToolbarUI());
    IPDE_PlatformHandler* h = GetSystemHandler(&app);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsStandardFontName("ZapfDingbats"));
    // Comes after the last use of `h`, which was obtained through this module.
    module->Release();
    EXPECT_EQ(GetSystemHandler(nullptr), nullptr);
}

TEST_F(PlatformHandlerTest, LocalTimeIsToday)
{
    PDE_SystemTime t;
    handler.GetLocalTime(t);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(t.wYear, today.year());
    // Qt counts Monday as 1 to Sunday as 7, while wDayOfWeek has Sunday as 0. The remainder turns
    // 7 into 0 and leaves the other days as they are.
    EXPECT_EQ(t.wDayOfWeek, today.dayOfWeek() % 7);
    EXPECT_LT(t.wMilliseconds, 1000);
}

// Starts from an annotation with no appearance at all. A null font is refused; a real one makes
// the call create the AP entry, the N stream and its resources on the way.
TEST_F(PlatformHandlerTest, FontGoesIntoTheAppearanceResources)
{
    qx::pdfcore::Document doc = openPdf(letterPages(1));
    // Indirect, so that the font has an object number by which the resource entry can be
    // recognised.
    Object font = Object::addIndirect(doc, Object::newDictionary(doc));
    font.set("Type", Object::name("Font"));
    Object annot = Object::newDictionary(doc);
    EXPECT_FALSE(handler.AddFontToAppearance(annot, doc, Object(), "F1", "N"));
    ASSERT_TRUE(handler.AddFontToAppearance(annot, doc, font, "F1", "N"));
    const Object entry = annot.getPath("AP/N/Resources/Font/F1");
    ASSERT_TRUE(entry.isIndirect());
    // The same number means that the entry refers to the font itself and not to a copy of it.
    EXPECT_EQ(entry.objectNumber(), font.objectNumber());
    EXPECT_TRUE(annot.getPath("AP/N").isStream());
    EXPECT_TRUE(annot.getPath("AP/N/Resources").get("Font").isIndirect());
    // Appearance states are left alone.
    Object states = Object::newDictionary(doc);
    // D now holds a dictionary where a single appearance would be a stream, so there is no one
    // place for the font and the call answers false.
    annot.getPath("AP").set("D", states);
    EXPECT_FALSE(handler.AddFontToAppearance(annot, doc, font, "F1", "D"));
}

namespace {

// Calls the services through the interface the widgets see, not through the concrete class. "Times
// Roman" with a space takes the dash form, while "ZapfDingbats" in bold gets the comma form.
TEST_F(PlatformHandlerTest, FaceServicesOfTheWidgets)
{
    struct Case {
        const char* name;
        bool bold;
        bool italic;
        const char* out;
    };
    for (const Case& c : {Case {"Helvetica", true, true, "Helvetica-BoldOblique"},
             Case {"Times Roman", false, true, "Times Roman-Oblique"},
             Case {"Arial", true, false, "Arial,Bold"},
             Case {"Arial", true, true, "Arial,BoldItalic"},
             Case {"Arial", false, true, "Arial,Italic"},
             Case {"ZapfDingbats", true, false, "ZapfDingbats,Bold"}, Case {"", true, true, ""}}) {
        QByteArray name = c.name;
        IPDE_PlatformHandler& h = handler;
        h.AppendStyleSuffix(name, c.bold, c.italic);
        EXPECT_EQ(name, c.out) << c.name;
    }
    IPDE_PlatformHandler& h = handler;
    for (const auto& [charset, face] : std::vector<std::pair<int, const char*>> {{0, "Arial"},
             {204, "Arial"}, {1, "Helvetica"}, {2, "Symbol"}, {128, "MS Gothic"}, {129, "Batang"},
             {134, "SimSun"}, {136, "MingLiU"}, {238, "Tahoma"}}) {
        QByteArray out;
        EXPECT_TRUE(h.GetDefaultFaceForCharset(out, charset));
        EXPECT_EQ(out, face);
    }
    QByteArray untouched = "x";
    EXPECT_FALSE(h.GetDefaultFaceForCharset(untouched, 222));
    EXPECT_EQ(untouched, "x");
    int charset = -5;
    // An unknown face gives 1 both as the return value and in `charset`; the -5 set before shows
    // that it was written.
    EXPECT_EQ(h.GetFaceCharset(QStringLiteral("No Such Face"), charset), 1);
    EXPECT_EQ(charset, 1);
}

}  // namespace
