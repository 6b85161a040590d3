// The Select Text tool and its selection handler over a recording engine.
#include "editing/text_sel_module.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rect = qx::pdfcore::Rect;
using IntRect = qx::pdfcore::IntRect;

// Page view and document view refer to each other, so one name has to be known before its class is
// defined.
class FakeDocView;

// A page view at a fixed device offset: device = page point + offset, y not flipped.
class FakePageView : public IPDE_PageView, public ITextSelectPageView {
public:
    FakePageView(FakeDocView* view, int index, QPoint offset)
        : m_view(view)
        , m_index(index)
        , m_offset(offset)
    {}
    IPDE_DocView* GetDocView() override;
    Rect& GetVisiblePageRect(Rect& out) override
    {
        // Tests set this rectangle to play a scrolled view. It is in page coordinates, like the
        // selection's rectangle.
        out = visible;
        return out;
    }
    // Shifts by the page's offset and cuts fractions off. On page 1, offset by 1000 downwards, a
    // top edge of 100 becomes 1100.
    BOOL PageRectToDevice(Rect rect, IntRect* out) override
    {
        *out = {int(rect.x0) + m_offset.x(), int(rect.y0) + m_offset.y(),
            int(rect.x1) + m_offset.x(), int(rect.y1) + m_offset.y()};
        return 1;
    }
    int GetPageIndex() override { return m_index; }
    void DevicePointToPage(int, int, float*, float*) override {}
    CFX_FloatRect DeviceRectToPage(const QRect&) override { return {}; }
    QRect PageRectToDevice(const CFX_FloatRect&) override { return {}; }
    bool IsRendering() override { return false; }
    void HighlightRegion(const QRegion&, bool, bool) override {}
    QRect GetClientRect() override { return {}; }

    Rect visible {0, 0, 600, 800};

private:
    FakeDocView* m_view;
    int m_index;
    QPoint m_offset;
};

class FakeDocView : public IPDE_DocView {
public:
    explicit FakeDocView(IPDE_PEDocument* doc)
        : m_doc(doc)
    {}
    IPDE_PEDocument* GetDocument() override { return m_doc; }
    IPDE_PageView* GetPageView(int index) override
    {
        // Null for an index outside the list, so a tool that asks for a missing page gets no view.
        return index >= 0 && index < int(pages.size()) ? pages[size_t(index)] : nullptr;
    }
    IPDE_PageView* GetCurrentPageView() override { return GetPageView(current); }
    // Scrolling is only recorded, so a test can check both whether it happened and where to.
    void CenterOnPagePoint(int page, float x, float y) override { centred.push_back({page, x, y}); }

    struct Centre {
        int page;
        float x;
        float y;
    };
    std::vector<IPDE_PageView*> pages;
    int current = 0;
    std::vector<Centre> centred;

private:
    IPDE_PEDocument* m_doc;
};

// Defined only here because turning a FakeDocView pointer into its base needs the complete class.
IPDE_DocView* FakePageView::GetDocView()
{
    return m_view;
}

// A document without pages, there only because the engine's base class asks for one when it is
// constructed.
class EmptyDocument : public ITextSelectDocument {
public:
    int CountPages() override { return 0; }
    IReader_TextPage* GetTextPage(int) override { return nullptr; }
    ITextSelectPageView* GetPageView(int) override { return nullptr; }
    void ClearSelection() override {}
    bool IsTextSelectionCurrent() override { return false; }
    void SetTextSelection() override {}
};

// The engine's calls the tool makes, written as "name page x y".
class RecordingEngine : public CPDE_TextSelectTool {
public:
    // The base is constructed before m_empty, so at this point its address may be stored but the
    // object not yet used.
    RecordingEngine()
        : CPDE_TextSelectTool(&m_empty)
    {}
    void OnLButtonUp(ITextSelectPageView* v, int x, int y) override { log("up", v, x, y); }
    void OnLButtonDown(ITextSelectPageView* v, int x, int y, bool) override
    {
        log("down", v, x, y);
    }
    void OnMouseMove(ITextSelectPageView* v, int x, int y) override { log("move", v, x, y); }
    int IsRectSelecting() override { return rectSelecting; }
    int HasSelection() override { return selected; }
    void CopySelection(int) override { calls.push_back("copy"); }
    void ClearSelection() override { calls.push_back("clear"); }
    void SelectAll() override { calls.push_back("all"); }
    // Reports a rectangle whatever the value of selected. Its default centre is (150, 120), which
    // the scrolling test expects.
    int GetFirstSelectionRect(int& page, CFX_FloatRect& rect) override
    {
        page = firstPage;
        rect = first;
        return 1;
    }

    std::vector<std::string> calls;
    int rectSelecting = 0;
    int selected = 1;
    int firstPage = 0;
    CFX_FloatRect first {100, 100, 200, 140};

private:
    void log(const char* what, ITextSelectPageView* v, int x, int y)
    {
        // A call without a page view is written as page -1, so it would show in the list instead
        // of crashing.
        calls.push_back(std::string(what) + " " + std::to_string(v ? v->GetPageIndex() : -1) + " " +
            std::to_string(x) + " " + std::to_string(y));
    }
    EmptyDocument m_empty;
};

// Ties the recording engine to one document view. The public fields let a test change the form
// type and the permissions between calls.
class FakeDocument : public IPDE_PEDocument {
public:
    IReader_TextSelectTool* GetTextSelectTool() override { return &engine; }
    int GetXFAType() override { return xfa; }
    // Returns the part of the asked bits that is granted, so a single bit gives either itself or
    // 0. The default grants bit 16, the one copying needs.
    std::uint32_t CheckPermission(std::uint32_t mask) override { return mask & permissions; }
    IPDE_DocView* GetCurrentDocView() override { return &view; }

    RecordingEngine engine;
    int xfa = 0;
    std::uint32_t permissions = 0xFFFFFFFC;
    FakeDocView view {this};
};

class FakeApp : public IPDE_App {
public:
    IPDE_PEDocument* GetActiveDocument() override { return active; }
    IPDE_PEDocument* active = nullptr;
};

// The pages are declared after the document because they take the address of its view. The tool
// comes last and is therefore destroyed first, while the app and the document still exist.
struct ToolFixture : ::testing::Test {
    ToolFixture()
    {
        doc.view.pages = {&page0, &page1};
        // Page 1 is current while the tests press on page 0, so the recorded page number tells
        // whether an event went to the given view or to the current one.
        doc.view.current = 1;
        app.active = &doc;
        // The tool finds the active document through this app, so registration has to come before
        // any input.
        tool.OnRegister(&app);
    }
    FakeApp app;
    FakeDocument doc;
    FakePageView page0 {&doc.view, 0, {0, 0}};
    FakePageView page1 {&doc.view, 1, {0, 1000}};
    CPDE_TextSelToolHandler tool {nullptr};
};

// During a drag the pointer may leave the pages, and the view is then null. Moves and releases go
// on to the current page view, page 1 here, so the drag can end properly.
TEST_F(ToolFixture, InputOutsideEveryPageGoesToTheCurrentPageView)
{
    EXPECT_EQ(tool.OnLButtonDown(&page0, 0, {5, 6}), 1);
    EXPECT_TRUE(tool.IsTracking());
    EXPECT_EQ(tool.OnMouseMove(nullptr, 0, {7, 8}), 1);
    EXPECT_EQ(tool.OnLButtonUp(nullptr, 0, {9, 10}), 1);
    EXPECT_FALSE(tool.IsTracking());
    // A press outside the pages reaches nothing, but is still taken.
    EXPECT_EQ(tool.OnLButtonDown(nullptr, 0, {1, 1}), 1);
    // Three calls for four events: the last press left no entry, though its return value was 1.
    EXPECT_EQ(
        doc.engine.calls, (std::vector<std::string> {"down 0 5 6", "move 1 7 8", "up 1 9 10"}));
}

// Taking the wheel event means returning 1. The answer follows the engine's state alone and is the
// same with no page view under the pointer.
TEST_F(ToolFixture, TheWheelIsTakenOnlyDuringARectangleDrag)
{
    for (int selecting : {0, 1}) {
        doc.engine.rectSelecting = selecting;
        EXPECT_EQ(tool.OnMouseWheel(&page0, 0, 120, {}), selecting);
        EXPECT_EQ(tool.OnMouseWheel(nullptr, 0, 120, {}), selecting);
    }
}

TEST_F(ToolFixture, DeactivatingClearsTheActiveDocumentsSelection)
{
    tool.OnDeactivate();
    EXPECT_EQ(doc.engine.calls, std::vector<std::string> {"clear"});
    // With no active document there is nothing to clear, and the count of calls stays at one.
    app.active = nullptr;
    tool.OnDeactivate();
    EXPECT_EQ(doc.engine.calls.size(), 1u);
}

// CanCopy needs both conditions, while DoCopy checks the permission only. In the third case
// CanCopy is therefore 0 and the engine is still called once.
TEST_F(ToolFixture, CopyNeedsASelectionAndTheCopyPermission)
{
    IPDE_SelectionHandler* handler = tool.GetSelectionHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetName(), QByteArray("Text"));
    struct Case {
        int selected;
        std::uint32_t permissions;
        BOOL canCopy;
    };
    // The second case grants all bits except 16, which shows that no other permission stands in
    // for it.
    for (const Case& c : {Case {1, 16, 1}, Case {1, 0xFFFFFFFF & ~16u, 0}, Case {0, 16, 0}}) {
        doc.engine.selected = c.selected;
        doc.permissions = c.permissions;
        doc.engine.calls.clear();
        EXPECT_EQ(handler->CanCopy(&doc, &doc.engine), c.canCopy);
        handler->DoCopy(&doc, &doc.engine);
        // Copying asks the engine, which finds out itself whether anything is selected.
        EXPECT_EQ(doc.engine.calls.size(), (c.permissions & 16) ? 1u : 0u);
        EXPECT_EQ(handler->CanDelete(&doc, &doc.engine), 0);
        EXPECT_EQ(handler->CanCut(&doc, &doc.engine), 0);
    }
    // Without a selection tool there is nothing to copy, even if the permission is there.
    EXPECT_EQ(handler->CanCopy(&doc, nullptr), 0);
}

// Only type 1 is refused. The values around it, -1, 0 and 2, keep the tool and allow both
// commands, so a test for "not zero" would be wrong.
TEST_F(ToolFixture, DynamicXfaDocumentsDropTheToolAndRefuseSelectAll)
{
    IPDE_SelectionHandler* handler = tool.GetSelectionHandler();
    for (int xfa : {-1, 0, 1, 2}) {
        doc.xfa = xfa;
        const BOOL allowed = xfa == 1 ? 0 : 1;
        EXPECT_EQ(tool.KeepOnDocumentSwitch(), allowed) << xfa;
        EXPECT_EQ(handler->CanSelectAll(&doc, nullptr), allowed) << xfa;
        EXPECT_EQ(handler->CanDeselectAll(&doc, nullptr), allowed) << xfa;
    }
    doc.engine.calls.clear();
    // The tool argument is null, yet the engine is reached, so the handler gets it from the
    // document. The type is 2 after the loop, which allows both commands.
    handler->DoSelectAll(&doc, nullptr);
    handler->DoDeselectAll(&doc, nullptr);
    EXPECT_EQ(doc.engine.calls, (std::vector<std::string> {"all", "clear"}));
}

// The selection's first rectangle is compared with what the current view, page 0, shows. Any
// overlap is enough to leave the view alone.
TEST_F(ToolFixture, RefreshingScrollsOnlyWhenTheFirstRectangleIsOutOfSight)
{
    IPDE_SelectionHandler* handler = tool.GetSelectionHandler();
    doc.view.current = 0;
    struct Case {
        int page;
        Rect visible;
        bool scrolls;
    };
    // The rectangle spans 100 to 200 across and 100 to 140 down. A view from (150, 120) still
    // shows a corner, and one from x = 300 shows nothing. On page 1 the rectangle lies at 1100 to
    // 1140 in device units, below the 800 that page 0 shows, so pages can only be compared in
    // device units.
    const Case cases[] = {
        {0, {0, 0, 600, 800}, false},      // wholly visible
        {0, {150, 120, 600, 800}, false},  // partly visible
        {0, {300, 0, 600, 800}, true},     // beside it
        {1, {0, 0, 600, 800}, true},       // on another page, further down
    };
    for (const Case& c : cases) {
        doc.engine.firstPage = c.page;
        page0.visible = c.visible;
        doc.view.centred.clear();
        handler->OnRefreshSelection(&doc, &doc.engine);
        // This has to stop the test on a mismatch, because the first element is read next.
        ASSERT_EQ(doc.view.centred.size(), c.scrolls ? 1u : 0u) << c.visible.x0;
        if (c.scrolls) {
            EXPECT_EQ(doc.view.centred[0].page, c.page);
            // The view is centred on the middle of the rectangle, in page coordinates: (100 + 200)
            // / 2 and (100 + 140) / 2, without the page's offset.
            EXPECT_FLOAT_EQ(doc.view.centred[0].x, 150);
            EXPECT_FLOAT_EQ(doc.view.centred[0].y, 120);
        }
    }
    doc.view.centred.clear();
    // A null tool means no selection to bring into view, so nothing scrolls.
    handler->OnRefreshSelection(&doc, nullptr);
    EXPECT_TRUE(doc.view.centred.empty());
}

}  // namespace
