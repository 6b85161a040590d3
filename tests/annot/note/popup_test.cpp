// The note pop-up's rules that need no window: resting opacity, clamping, rope placement and
// hint layout, and the texts a hint keeps.
#include "annot/note/popup_frame.h"
#include "annot/note/popup_hint.h"
#include "annot/note/popup_mgr.h"
#include "annot/note/popup_rope.h"
#include "host/app.h"
#include "host/registry_manager.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using qx::pdfcore::IntRect;

// Answers "PopupOpacity" of "Annotation" when it holds one, else the caller's default.
class OpacitySetting : public CReader_RegistryManager {
public:
    int GetProfileInt(const QString& section, const QString& name, int def) override
    {
        // The answer hangs on this exact section and name. Code that asks for another key gets its
        // own default back, and the cases below with a percentage other than 70 then fail.
        const bool asked =
            section == QStringLiteral("Annotation") && name == QStringLiteral("PopupOpacity");
        return asked && value ? *value : def;
    }
    std::optional<int> value;
};

TEST(NotePopup, RestingOpacityFollowsThePopupOpacitySetting)
{
    EXPECT_EQ(PopupRestingOpacity(nullptr), 178) << "no settings store";
    OpacitySetting settings;
    EXPECT_EQ(PopupRestingOpacity(&settings), 178) << "no value: 70 percent";
    struct Case {
        int percent;
        int opacity;
    };
    // The percentage is clamped to 0..100 and scaled to 0..255 with the fraction dropped: 70 gives
    // 178.5 and so 178, 50 gives 127.5 and so 127, while 150 counts as 100 and -5 as 0.
    for (const Case c : {Case {150, 255}, Case {-5, 0}, Case {70, 178}, Case {50, 127},
             Case {100, 255}, Case {0, 0}}) {
        SCOPED_TRACE(c.percent);
        settings.value = c.percent;
        EXPECT_EQ(PopupRestingOpacity(&settings), c.opacity);
    }
}

// Keeps the event handlers registered with it.
class HandlerApp : public IPDE_App {
public:
    BOOL RegisterAppEventHandler(IReader_AppEventHandler* h) override
    {
        appHandlers.push_back(h);
        return 1;
    }
    BOOL UnregisterAppEventHandler(IReader_AppEventHandler* h) override
    {
        // std::erase returns how many entries it removed, so a handler that is not in the list
        // answers 0.
        return std::erase(appHandlers, h) ? 1 : 0;
    }
    BOOL RegisterDocEventHandler(IReader_DocEventHandler* h) override
    {
        docHandlers.push_back(h);
        return 1;
    }
    BOOL UnregisterDocEventHandler(IReader_DocEventHandler* h) override
    {
        return std::erase(docHandlers, h) ? 1 : 0;
    }
    std::vector<IReader_AppEventHandler*> appHandlers;
    std::vector<IReader_DocEventHandler*> docHandlers;
};

TEST(NotePopup, TheManagerLeavesNoHandlerBehindWhenReleased)
{
    HandlerApp app;
    IPopup_Mgr* mgr = CreatePopupMgr(&app);
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(app.appHandlers.size(), 1u);
    EXPECT_EQ(app.docHandlers.size(), 1u);
    // The app is a local that outlives the manager, so its lists can still be read here. A handler
    // left in them would be a pointer the app could call after the release.
    mgr->Release();
    EXPECT_TRUE(app.appHandlers.empty());
    EXPECT_TRUE(app.docHandlers.empty());
}

TEST(NotePopup, ClampKeepsTheNoteInsideTheCellAndTheClientArea)
{
    // The page cell reaches above and below the client area.
    const IntRect cell {0, -200, 600, 900};
    const IntRect client {0, 0, 500, 400};
    struct Case {
        const char* what;
        IntRect in;
        IntRect out;
    };
    // Rectangles are left, top, right, bottom, with y growing downwards. The 240 x 160 note at
    // (400, 350) ends 140 too far right and 110 too low, so it moves to (260, 240) and keeps its
    // size. A width above the client's 500 is cut, but a height above 400 is kept: the bottom goes
    // to 400, and 400 - 600 = -200 is just the cell's top.
    const Case cases[] = {
        {"inside stays", {50, 50, 290, 210}, {50, 50, 290, 210}},
        {"never below 100 x 100", {50, 50, 80, 70}, {50, 50, 150, 150}},
        {"pushed back from the right and bottom", {400, 350, 640, 510}, {260, 240, 500, 400}},
        {"pushed back from the left and top", {-30, -20, 210, 140}, {0, 0, 240, 160}},
        {"wider than the area", {-50, 10, 700, 170}, {0, 10, 500, 170}},
        {"taller keeps its height and grows up within the cell", {10, 10, 250, 610},
            {10, -200, 250, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClampNoteRect(c.in, cell, client), c.out);
    }
    // Without room above in the cell the tall note grows down instead.
    EXPECT_EQ(
        ClampNoteRect({10, 10, 250, 610}, {0, 0, 600, 900}, client), (IntRect {10, 0, 250, 600}));
}

TEST(NotePopup, RopeAttachesToTheNearestEdge)
{
    const IntRect note {100, 100, 340, 260};
    const IntRect caption {100, 100, 340, 140};
    struct Case {
        const char* what;
        QPoint anchor;
        std::optional<PopupRopePlacement> placed;
    };
    // The base reaches 14 to each side of its middle: 220 gives 206 and 234 on the top edge. On
    // the left edge the middle is y 120, halfway down the caption, and not the note's own middle
    // at 180. The box spans the gap from the anchor to the edge and the note's full extent along
    // that edge.
    const Case cases[] = {
        {"straight above the centre: top edge, 28 wide", {220, 20},
            PopupRopePlacement {{220, 20}, {206, 100}, {234, 100}, {100, 20, 340, 100}}},
        {"far left level with the caption: left edge around its middle", {10, 120},
            PopupRopePlacement {{10, 120}, {100, 106}, {100, 134}, {10, 100, 100, 260}}},
        {"inside the note: no rope", {200, 200}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopupRopePlacement placed;
        const bool ok = PlaceNoteRope(c.anchor, note, caption, &placed);
        // The placement is compared only when a rope is expected and was made; for an anchor
        // inside the note the result alone counts.
        ASSERT_EQ(ok, c.placed.has_value());
        if (!ok)
            continue;
        EXPECT_EQ(placed.anchor, c.placed->anchor);
        EXPECT_EQ(placed.box, c.placed->box);
        EXPECT_EQ(placed.base1, c.placed->base1);
        EXPECT_EQ(placed.base2, c.placed->base2);
    }
    // A base point past the edge's end stops at the end.
    PopupRopePlacement narrow;
    // The note is 20 wide, so a base around 110 would run from 96 to 124; both ends are held at
    // the corners, 100 and 120.
    ASSERT_TRUE(PlaceNoteRope({110, 20}, {100, 100, 120, 260}, {100, 100, 120, 140}, &narrow));
    EXPECT_EQ(narrow.base1, QPoint(100, 100));
    EXPECT_EQ(narrow.base2, QPoint(120, 100));
}

TEST(NotePopup, HintLayoutStaysInsideTheParent)
{
    const QSize client(800, 600);
    struct Case {
        const char* what;
        QSize title, text;
        QPoint at;
        QPoint origin;
        int width, height;
    };
    // The width is the wider of the two texts plus 12, here 200 + 12 = 212. The height adds a gap
    // of 14 only when both texts are there. At (780, 590) the hint would leave the 800 x 600
    // parent, so x becomes 588 and the hint ends 20 above the point, with its top at 488.
    const Case cases[] = {
        {"title and text", {100, 16}, {200, 40}, {50, 60}, {50, 60}, 212, 16 + 14 + 40 + 12},
        {"title only", {100, 16}, {}, {50, 60}, {50, 60}, 112, 28},
        {"near the bottom-right corner: above the point, on the right edge", {100, 16}, {200, 40},
            {780, 590}, {800 - 212, 590 - 20 - 82}, 212, 82},
        {"nothing to show", {}, {}, {10, 10}, {0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PopupHintLayout layout = LayoutPopupHint(c.title, c.text, c.at, client);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        // An empty hint has no size, so its origin carries no meaning and is left unchecked.
        if (c.width) {
            EXPECT_EQ(layout.origin, c.origin);
        }
    }
    const PopupHintLayout both = LayoutPopupHint({100, 16}, {200, 40}, {0, 0}, client);
    EXPECT_EQ(both.titleBox, (IntRect {4, 4, 104, 20}));
    EXPECT_EQ(both.textBox, (IntRect {4, 34, 204, 74})) << "14 below the title";
}

TEST(NotePopup, HintShortensTheTitleAndTrimsTheText)
{
    std::unique_ptr<CPopup_Hint> hint(CreatePopupHint(nullptr, nullptr));
    ASSERT_NE(hint, nullptr);
    const QString title = QString(45, QLatin1Char('t'));
    hint->SetTitle(title);
    // Thirty characters are kept and the dots come on top, 33 in all. A title of exactly 30 stays
    // whole, as the next check shows.
    EXPECT_EQ(hint->GetTitle(), title.left(30) + QStringLiteral("..."));
    hint->SetTitle(QString(30, QLatin1Char('u')));
    EXPECT_EQ(hint->GetTitle(), QString(30, QLatin1Char('u')));
    // Only white space at the end is dropped; the leading space and the line break inside the text
    // stay.
    hint->SetText(QStringLiteral(" two\nlines \t\r\n\v\f "));
    EXPECT_EQ(hint->GetText(), QStringLiteral(" two\nlines"));
    hint->Show(1);  // without a parent window nothing is made
    EXPECT_FALSE(hint->IsVisible());
    // The hint leaves the unique_ptr first, since DestroyPopupHint takes over the deletion and a
    // second one at the end of the test would free it twice.
    DestroyPopupHint(hint.release());
    DestroyPopupHint(nullptr);
}

}  // namespace
