/*
 * These tests drive the text selection tool and the copy code with made-up mouse, key and menu
 * events, using a fake document and fake page views in place of a window. An event goes to the
 * tool with a view; the tool asks the document for that page's text, modifiers and clock, then
 * reports back through highlights, repaints and the clipboard, which the tests read. The tool and
 * its document point at each other, so the document has to outlive the tool. The copy tests also
 * call the run collector and the rich text writer directly, in that order, as the writer needs the
 * collected runs and the state they filled.
 */
#include <gtest/gtest.h>

#include <QMimeData>

#include "text_page_fixture.h"
#include "viewer/text_select.h"

using namespace qx::viewer::test;

namespace {

using Pages = std::vector<std::vector<std::u32string>>;

// Window pixels are page points (x right, y up) on every page.
class FakeView : public ITextSelectPageView {
public:
    explicit FakeView(int page)
        : page_(page)
    {}
    int GetPageIndex() override { return page_; }
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = float(x);
        *py = float(y);
    }
    CFX_FloatRect DeviceRectToPage(const QRect& r) override
    {
        // QRect's right() and bottom() name the last pixel inside, while a page rectangle ends at
        // its far edge, hence the added 1: a 300 x 200 QRect at the origin has right() 299 and
        // becomes 0 to 300.
        return {float(r.left()), float(r.top()), float(r.right() + 1), float(r.bottom() + 1)};
    }
    QRect PageRectToDevice(const CFX_FloatRect& r) override
    {
        // The inverse of DeviceRectToPage: a character box of x 10-20 and y 100-112 covers pixels
        // 10-19 and 100-111. The casts drop fractions, so the round trip is exact only for whole
        // numbers, which the hand-made pages use.
        return QRect(QPoint(int(r.x0), int(r.y0)), QPoint(int(r.x1) - 1, int(r.y1) - 1));
    }
    bool IsRendering() override { return true; }
    void HighlightRegion(const QRegion& region, bool add, bool replace) override
    {
        // Counted even if the region changes nothing, so a test can prove that no call came at
        // all. Below, replace wins over add, and with both false the region is taken out of the
        // highlight.
        ++highlightCalls;
        if (replace)
            highlight = region;
        else if (add)
            highlight += region;
        else
            highlight -= region;
    }
    QRect GetClientRect() override { return {0, 0, 300, 200}; }
    QRegion highlight;
    int highlightCalls = 0;

private:
    int page_;
};

// Stands for the application around the tool. Tests set its fields to choose what the tool is told
// (keys held, time, menu choice, copy permission) and read others to see what the tool did.
class FakeDocument : public ITextSelectDocument {
public:
    explicit FakeDocument(std::vector<std::vector<std::u32string>> pages)
    {
        // Text and view of a page go in at the same index, and the view is given that index as its
        // page number. The getters below use the page number unchecked, so it must lie within the
        // pages given here.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            texts.push_back(handMadePage(pages[i]));
            views.push_back(std::make_unique<FakeView>(int(i)));
        }
    }
    int CountPages() override { return int(texts.size()); }
    IReader_TextPage* GetTextPage(int page) override
    {
        // Repeated requests for one page count too, which lets a test bound how much text the tool
        // loads. The pointer returned stays owned by `texts`.
        ++textPageRequests;
        return texts[std::size_t(page)].get();
    }
    ITextSelectPageView* GetPageView(int page) override { return views[std::size_t(page)].get(); }
    void ClearSelection() override
    {
        // The tool hears of it only while text is the current selection and a tool is attached;
        // the flag is dropped in either case.
        if (textSelected && tool)
            tool->ClearSelection();
        textSelected = false;
    }
    bool IsTextSelectionCurrent() override { return textSelected; }
    void SetTextSelection() override { textSelected = true; }
    Qt::KeyboardModifiers KeyboardModifiers() override { return modifiers; }
    // Time stands still unless a test moves `tick`, so whether two clicks belong together depends
    // on the test and not on the speed of the machine.
    qint64 TickCount() override { return tick; }
    int DoubleClickTime() override { return 500; }
    void SetClipboard(std::unique_ptr<QMimeData> data) override { clipboard = std::move(data); }
    // Steps count from 1, and the one equal to cancelAtStep answers false, which means cancel.
    // With 2, the first step goes on and the second stops; the default of -1 is not reached by a
    // count that rises from 0.
    bool ProgressStep(int) override { return ++steps != cancelAtStep; }
    void RepaintPages() override { ++repaints; }
    int TrackContextMenu(ITextSelectPageView*, const QPoint&, bool copyEnabled) override
    {
        // No menu opens: the call notes whether copy was offered and at once returns the choice
        // set beforehand.
        menuCopyEnabled = copyEnabled;
        return menuChoice;
    }
    bool CanCopy() override { return canCopy; }

    std::vector<std::unique_ptr<CPDE_TextPageImpl>> texts;
    std::vector<std::unique_ptr<FakeView>> views;
    // Not owned, and null until an Engine attaches its tool.
    CPDE_TextSelectTool* tool = nullptr;
    bool textSelected = false;
    Qt::KeyboardModifiers modifiers;
    qint64 tick = 1000;
    std::unique_ptr<QMimeData> clipboard;
    int menuChoice = 0;
    bool menuCopyEnabled = true;
    bool canCopy = true;
    int textPageRequests = 0;
    int repaints = 0;
    int steps = 0;
    int cancelAtStep = -1;
};

// A document and a tool wired to each other. `doc` must stay declared before `tool`: members are
// built in that order and destroyed in reverse, so the document the tool points to exists for the
// tool's whole life.
struct Engine {
    explicit Engine(std::vector<std::vector<std::u32string>> pages)
        : doc(std::move(pages))
        , tool(&doc)
    {
        // The back link lets the document's ClearSelection reach the tool. It is set here because
        // the tool does not exist yet when `doc` is built.
        doc.tool = &tool;
    }
    FakeView* view(int page) { return doc.views[std::size_t(page)].get(); }
    // Reads the selection back as character ranges. This works only for text on one line, or for
    // counting rectangles, since the heights are ignored.
    std::vector<std::pair<int, int>> ranges(int page)
    {
        CFX_RectArray rects;
        tool.GetPageSelectionRects(page, rects);
        return rectsToRanges(rects);
    }
    static std::vector<std::pair<int, int>> rectsToRanges(const CFX_RectArray& rects)
    {
        // Characters are 10 wide from x 10 on the first line.
        std::vector<std::pair<int, int>> out;
        // Both ends are inclusive. A rectangle from x 50 to 90 starts at (50 - 10) / 10 = 4 and
        // ends at (90 - 10) / 10 - 1 = 7, so it gives {4, 7}.
        for (const auto& r : rects)
            out.emplace_back(int(r.x0 - 10) / 10, int(r.x1 - 10) / 10 - 1);
        return out;
    }
    FakeDocument doc;
    CPDE_TextSelectTool tool;
};

// A point inside character i of the first line (left half).
int xOf(int i)
{
    // Character 4 has its box at x 50-60 and xOf(4) is 52. In the left half the caret falls before
    // the character, so a drag that starts at xOf(i) takes character i in and one that ends there
    // leaves it out.
    return 10 + 10 * i + 2;
}
// The middle of the first line, whose boxes span y 100-112.
constexpr int kLineY = 106;

TEST(TextSelectTest, DragFromPage2To5SelectsThePagesBetweenWhole)
{
    // Six equal pages, so that pages 0 and 1 can show that nothing before the start of the drag is
    // taken.
    Engine e(std::vector<std::vector<std::u32string>>(6, {U"abcdefgh"}));
    e.tool.OnLButtonDown(e.view(2), xOf(4), kLineY, false);
    e.tool.OnMouseMove(e.view(5), xOf(3), kLineY);
    EXPECT_EQ(e.tool.selectedPages(), (std::vector<int> {2, 3, 4, 5}));
    EXPECT_FALSE(e.view(4)->highlight.isEmpty());
    // Dragging back onto page 3 takes the highlight off pages 4 and 5.
    e.tool.OnMouseMove(e.view(3), xOf(1), kLineY);
    // The selection is what lies between the press and the pointer now, so pages passed earlier
    // have to drop out again and give up their highlight.
    EXPECT_EQ(e.tool.selectedPages(), (std::vector<int> {2, 3}));
    EXPECT_TRUE(e.view(4)->highlight.isEmpty());
    EXPECT_TRUE(e.view(5)->highlight.isEmpty());

    e.tool.OnMouseMove(e.view(5), xOf(3), kLineY);
    e.tool.OnLButtonUp(e.view(5), xOf(3), kLineY);
    EXPECT_EQ(e.tool.selectedPages(), (std::vector<int> {2, 3, 4, 5}));
    // The press before "e" (index 4) takes page 2 to its end, and the release before "d" (index 3)
    // takes 0 to 2 on page 5. The pages between are whole.
    EXPECT_EQ(e.ranges(2), (std::vector<std::pair<int, int>> {{4, 7}}));
    EXPECT_EQ(e.ranges(3), (std::vector<std::pair<int, int>> {{0, 7}}));
    EXPECT_EQ(e.ranges(4), (std::vector<std::pair<int, int>> {{0, 7}}));
    EXPECT_EQ(e.ranges(5), (std::vector<std::pair<int, int>> {{0, 2}}));
    EXPECT_TRUE(e.doc.textSelected);
    // GetSelectedText puts nothing between pages: "efgh", twice "abcdefgh", then "abc". The line
    // breaks between pages appear only in what is copied to the clipboard.
    EXPECT_EQ(e.tool.GetSelectedText(), QStringLiteral("efghabcdefghabcdefghabc"));
}

TEST(TextSelectTest, ADragEndsAtTheCharacterNearestThePointerWhateverItsPath)
{
    // Line 0 "Hello world" spans x 10-120 at y 100-112; line 1 "ab" x 10-30 at y 80-92.
    const QString both = QStringLiteral("Hello world\r\nab");
    const QString first = QStringLiteral("Hello world");
    struct Case {
        const char* where;
        QPoint end;
        QString copied;
    };
    // The point between the lines is 4 units from each (y 92 and y 100), but the first line's end
    // at x 120 is much nearer to x 200 than the second's at x 30. Left of the last line the caret
    // stands before "a", so the line break is already inside the selection.
    const Case cases[] = {
        {"right of the short last line", {200, 86}, both},
        {"right of the first line", {200, 106}, first},
        {"below the last line", {100, 40}, both},
        {"between the lines", {200, 96}, first},
        {"left of the last line", {2, 86}, first + QStringLiteral("\r\n")},
    };
    // Three ways there: straight, over the page's top, and along the second line.
    const std::vector<std::vector<QPoint>> paths = {
        {}, {{150, 190}, {290, 150}}, {{xOf(1), 86}, {xOf(0), 86}, {250, 60}}};
    // Each end point is reached by every path and has to give the same text, so intermediate moves
    // may leave no trace. A fresh Engine for each pass keeps one drag from affecting the next.
    for (const Case& c : cases) {
        for (std::size_t p = 0; p < paths.size(); ++p) {
            SCOPED_TRACE(std::string(c.where) + ", path " + std::to_string(p));
            Engine e(Pages {{U"Hello world", U"ab"}});
            e.tool.OnLButtonDown(e.view(0), xOf(0), kLineY, false);
            for (const QPoint& via : paths[p])
                e.tool.OnMouseMove(e.view(0), via.x(), via.y());
            e.tool.OnMouseMove(e.view(0), c.end.x(), c.end.y());
            e.tool.OnLButtonUp(e.view(0), c.end.x(), c.end.y());
            EXPECT_EQ(e.tool.GetSelectedText(), c.copied) << e.tool.GetSelectedText().toStdString();
        }
    }
}

// A right-to-left line that starts with a number stands with the number at its right end: a drag
// from the outer half of the number's last digit (or from beyond it) to beyond the left end takes
// the line whole.
TEST(TextSelectTest, ADragFromTheRightEndOfARightToLeftLineTakesItFromItsStart)
{
    // Reading order "12 \u05D0\u05D1", shown left to right as "\u05D1\u05D0 12" (x 10-60).
    const std::u32string read = U"12 \u05D0\u05D1";
    // Left edges in reading order: "1" at 40, "2" at 50, the space at 30, then the two letters at
    // 20 and 10. The number runs left to right inside the line, so the rightmost glyph is "2",
    // although reading starts at "1".
    const float xs[] = {40, 50, 30, 20, 10};
    const auto font = std::make_shared<qx::pdfcore::TextFont>();
    std::vector<qx::pdfcore::TextChar> chars;
    for (std::size_t i = 0; i < read.size(); ++i) {
        qx::pdfcore::TextChar c;
        c.unicode = read[i];
        c.box = {xs[i], 100, xs[i] + 10, 112};
        c.origin = {xs[i], 102};
        c.font = font;
        c.fontSize = 12;
        chars.push_back(c);
    }
    // 58 is in the right half of "2" (x 50-60) and 70 is beyond the line. Going by that glyph
    // alone, the caret would stand after "2" and the drag would lose "12".
    for (const int from : {58, 70}) {
        SCOPED_TRACE(from);
        Engine e(Pages {{U"x"}});
        // Puts the placed characters in before the first mouse event. `chars` is copied and not
        // moved, because the second pass needs it again.
        e.doc.texts[0] =
            std::make_unique<CPDE_TextPageImpl>(qx::pdfcore::TextPage::fromChars(chars), 200.0f, 0);
        e.tool.OnLButtonDown(e.view(0), from, kLineY, false);
        // A stop on the way, at the border of the space and the first letter, so that the drag
        // also passes through the point where the direction changes.
        e.tool.OnMouseMove(e.view(0), 30, kLineY);
        e.tool.OnMouseMove(e.view(0), 2, kLineY);
        e.tool.OnLButtonUp(e.view(0), 2, kLineY);
        EXPECT_EQ(e.tool.GetSelectedText(), QString::fromStdU32String(read))
            << e.tool.GetSelectedText().toStdString();
    }
}

TEST(TextSelectTest, ADragThatStartsInsideTheSelectionSelectsAfresh)
{
    Engine e(Pages {{U"Hello world"}});
    e.tool.OnLButtonDown(e.view(0), xOf(0), kLineY, false);
    e.tool.OnMouseMove(e.view(0), xOf(5), kLineY);
    e.tool.OnLButtonUp(e.view(0), xOf(5), kLineY);
    ASSERT_EQ(e.tool.GetSelectedText(), QStringLiteral("Hello"));
    // Well past the double-click time of 500, so the next press counts as a new click.
    e.doc.tick += 5000;
    // Pressed on "l" inside "Hello", a small wobble keeps it; the drag then selects from there.
    e.tool.OnLButtonDown(e.view(0), xOf(2), kLineY, false);
    // One pixel is too little to count as a drag, so the old selection must survive until the
    // pointer really moves.
    e.tool.OnMouseMove(e.view(0), xOf(2) + 1, kLineY);
    EXPECT_EQ(e.tool.GetSelectedText(), QStringLiteral("Hello"));
    e.tool.OnMouseMove(e.view(0), xOf(8), kLineY);
    e.tool.OnLButtonUp(e.view(0), xOf(8), kLineY);
    // From the press before index 2 up to index 8, without it: characters 2 to 7. Nothing of the
    // old range 0 to 4 is kept for its own sake.
    EXPECT_EQ(e.tool.GetSelectedText(), QStringLiteral("llo wo"));
    EXPECT_TRUE(e.doc.textSelected);
}

TEST(TextSelectTest, ClickDoubleClickAndTripleClick)
{
    // The second line is there so that the first one ends in a line break, which the triple click
    // has to include.
    Engine e(Pages {{U"Hello world", U"second"}});
    // A click places the caret and selects nothing.
    e.tool.OnLButtonDown(e.view(0), xOf(7), kLineY, false);
    e.tool.OnLButtonUp(e.view(0), xOf(7), kLineY);
    EXPECT_FALSE(e.tool.HasSelection());

    // The tool gets the double click as an event of its own, after the press and release of the
    // first click.
    e.tool.OnLButtonDblClk(e.view(0), xOf(7), kLineY);
    e.tool.OnLButtonUp(e.view(0), xOf(7), kLineY);
    EXPECT_EQ(e.tool.GetSelectedText(), QStringLiteral("world"));

    e.doc.tick += 100;  // within the double-click time
    // There is no triple-click event: a plain press soon enough after a double click is taken as
    // the third click and selects the line.
    e.tool.OnLButtonDown(e.view(0), xOf(7), kLineY, false);
    e.tool.OnLButtonUp(e.view(0), xOf(7), kLineY);
    EXPECT_EQ(e.tool.GetSelectedText(), QStringLiteral("Hello world\r\n"));

    // Later, a click on the selection without moving deselects.
    e.doc.tick += 5000;
    e.tool.OnLButtonDown(e.view(0), xOf(2), kLineY, false);
    e.tool.OnLButtonUp(e.view(0), xOf(2), kLineY);
    EXPECT_FALSE(e.tool.HasSelection());
}

TEST(TextSelectTest, ShiftKeysExtendAcrossPagesAndCtrlEndGoesToTheLastText)
{
    // The middle page has no text, so keys that cross pages have to pass over it.
    Engine e(Pages {{U"ab"}, {}, {U"cd"}});
    // A click before "b" sets the caret from which the shifted keys extend.
    e.tool.OnLButtonDown(e.view(0), xOf(1), kLineY, false);
    e.tool.OnLButtonUp(e.view(0), xOf(1), kLineY);
    e.doc.modifiers = Qt::ShiftModifier;
    EXPECT_EQ(e.tool.OnKeyDown(Qt::Key_Right, 0, true), 1);
    EXPECT_EQ(e.tool.GetSelectedText(), QStringLiteral("b"));
    EXPECT_EQ(e.tool.OnKeyDown(Qt::Key_Right, 0, true), 1);  // on to page 2, page 1 has no text
    int page = -1;
    CPDE_TextCaret caret;
    e.tool.GetFocusCaret(page, caret);
    EXPECT_EQ(page, 2);
    // The result tells whether the key was used: 1 if so, 0 if not. Only Shift is held here.
    EXPECT_EQ(e.tool.OnKeyDown(Qt::Key_PageUp, 0, true), 0);  // not without Ctrl

    e.doc.modifiers = Qt::ControlModifier;
    // Without Shift the caret moves to the start of the document and the selection goes. That
    // caret is then the fixed end for Ctrl+Shift+End.
    EXPECT_EQ(e.tool.OnKeyDown(Qt::Key_Home, 0, true), 1);
    EXPECT_FALSE(e.tool.HasSelection());
    e.doc.modifiers = Qt::ControlModifier | Qt::ShiftModifier;
    EXPECT_EQ(e.tool.OnKeyDown(Qt::Key_End, 0, true), 1);
    EXPECT_EQ(e.tool.GetSelectedText(), QStringLiteral("abcd"));
}

TEST(TextSelectTest, RectangleDragSelectsTheTextItTouches)
{
    Engine e(Pages {{U"abcd", U"efgh"}});
    // Alt held at the press makes the drag a rectangle. It stays held for the second drag below as
    // well.
    e.doc.modifiers = Qt::AltModifier;
    e.tool.OnLButtonDown(e.view(0), 5, 60, false);
    EXPECT_TRUE(e.tool.IsRectSelecting());
    // The rectangle spans x 5-25, which covers "a" (10-20) and half of "b" (20-30) but stops short
    // of "c" at 30. Dragged from the bottom up, it still gives the lines from the top down, joined
    // by a line break.
    e.tool.OnMouseMove(e.view(0), 25, 110);  // over "ab" and "ef"
    e.tool.OnLButtonUp(e.view(0), 25, 110);
    EXPECT_EQ(e.tool.GetSelectedText(), QStringLiteral("ab\r\nef"));

    // A rectangle over no text selects nothing.
    e.tool.OnLButtonDown(e.view(0), 200, 10, false);
    e.tool.OnMouseMove(e.view(0), 220, 30);
    e.tool.OnLButtonUp(e.view(0), 220, 30);
    EXPECT_FALSE(e.tool.HasSelection());
}

TEST(TextSelectTest, ContextMenuOffersCopyOnlyWhenAllowedAndPageChangesDropTheSelection)
{
    Engine e(Pages {{U"abcd"}});
    // Both indexes are inclusive, so 0 to 3 is all of "abcd".
    e.tool.SelectCharRange(e.view(0), 0, 3);
    e.doc.canCopy = false;
    e.doc.menuChoice = 3112;
    // The menu returns a choice even though copy was not offered, and still nothing may reach the
    // clipboard. The result is 1 because the click was on the selection.
    EXPECT_EQ(e.tool.OnRButtonUp(e.view(0), xOf(1), kLineY), 1);
    EXPECT_FALSE(e.doc.menuCopyEnabled);
    EXPECT_FALSE(e.doc.clipboard);
    EXPECT_EQ(e.tool.OnRButtonUp(e.view(0), 250, 10), 0);  // away from the selection: cleared
    EXPECT_FALSE(e.tool.HasSelection());

    e.tool.SelectAll();
    EXPECT_TRUE(e.tool.IsSelectingAll());
    EXPECT_TRUE(e.tool.HasSelection());
    // Indexes and rectangles refer to the pages as they were, so a change of pages has to drop
    // both the selection and the select-all state.
    e.tool.OnPagesChanged();
    EXPECT_FALSE(e.tool.HasSelection());
    EXPECT_FALSE(e.tool.IsSelectingAll());
}

// Select All holds the whole document: a page gets its rectangles when it is shown, the paint
// asks for no further paint, and a copy reads every page.
TEST(TextSelectTest, SelectAllHoldsTheDocumentAndPaintsOnlyWhatIsShown)
{
    // Pages 0 and 3 are empty: one lies before the first text and one between pages with text.
    Engine e(Pages {{}, {U"abcd"}, {U"ef", U"gh"}, {}, {U"ij"}});
    e.tool.SelectAll();
    EXPECT_EQ(e.doc.repaints, 1);
    EXPECT_TRUE(e.tool.HasSelection());
    EXPECT_TRUE(e.doc.textSelected);
    EXPECT_LE(e.doc.textPageRequests, 2);  // pages 0 and 1: the first with text is found
    int first = 0, last = 0;
    // The count runs from the first page with text to the last, 1 to 4, and so includes the empty
    // page 3.
    EXPECT_EQ(e.tool.GetSelectedPageRange(first, last), 4);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    // The window's paint reads a page's rectangles; drawing asks for no repaint, touches no
    // page's highlight and leaves the selection as it was.
    EXPECT_EQ(e.ranges(2).size(), 2u);
    // Taken after ranges(2), since reading the rectangles of a page may load its text. From here
    // on, drawing must add nothing to either count.
    const int repaintsBefore = e.doc.repaints;
    const int requestsBefore = e.doc.textPageRequests;
    for (int round = 0; round < 3; ++round)
        e.tool.OnDraw();
    EXPECT_EQ(e.doc.repaints, repaintsBefore);
    EXPECT_EQ(e.doc.textPageRequests, requestsBefore);
    EXPECT_EQ(e.ranges(2).size(), 2u);
    EXPECT_TRUE(e.tool.IsSelectingAll());
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(e.view(p)->highlightCalls, 0) << p;
    EXPECT_TRUE(e.tool.IsPointInSelection(float(xOf(0)), float(kLineY), 1));
    EXPECT_EQ(e.tool.GetSelectedText(),
        QStringLiteral("abcd") + e.doc.texts[2]->GetText(0, e.doc.texts[2]->CountChars()) +
            QStringLiteral("ij"));

    // Unlike GetSelectedText, the copy separates pages by a line break, adds none for the empty
    // page 3, and turns "\r\n" into a line feed in the plain text.
    e.tool.CopySelection(0);
    ASSERT_TRUE(e.doc.clipboard);
    EXPECT_EQ(e.doc.clipboard->text(), QStringLiteral("abcd\nef\ngh\nij"));

    // A cancelled copy leaves the clipboard as it was.
    e.doc.clipboard.reset();
    // The copy above has already advanced the counter, so it has to start at 0 again for the
    // second step to be the cancelled one.
    e.doc.steps = 0;
    e.doc.cancelAtStep = 2;
    e.tool.CopySelection(0);
    EXPECT_FALSE(e.doc.clipboard);

    // Clearing takes the highlight off the pages that were shown.
    e.tool.ClearSelection();
    EXPECT_FALSE(e.tool.HasSelection());
    EXPECT_FALSE(e.tool.IsSelectingAll());
    // Page 2 had its rectangles read above, which counts as shown, so clearing has to reach its
    // view.
    EXPECT_GT(e.view(2)->highlightCalls, 0);
    EXPECT_TRUE(e.ranges(4).empty());

    // A document without text has nothing to select.
    Engine blank(Pages {{}, {}});
    blank.tool.SelectAll();
    EXPECT_FALSE(blank.tool.HasSelection());
    // Copying with nothing selected still sets the clipboard, to an empty text, which differs from
    // a cancelled copy.
    blank.tool.CopySelection(0);
    ASSERT_TRUE(blank.doc.clipboard);
    EXPECT_TRUE(blank.doc.clipboard->text().isEmpty());
}

TEST(TextSelectTest, QuadsFollowTheTextOrientation)
{
    // Upside-down text: the run runs right to left and each glyph's origin lies at the top
    // right of its box.
    const auto helvetica = std::make_shared<qx::pdfcore::TextFont>();
    helvetica->name = "Helvetica";
    std::vector<qx::pdfcore::TextChar> chars(2);
    for (int i = 0; i < 2; ++i) {
        // Glyph 0 has its box at x 100-110 and glyph 1 at 90-100, further left, as the direction
        // {-1, 0} says.
        chars[std::size_t(i)].unicode = U'x';
        chars[std::size_t(i)].box = {float(100 - 10 * i), 50, float(110 - 10 * i), 62};
        chars[std::size_t(i)].origin = {float(110 - 10 * i), 60};
        chars[std::size_t(i)].font = helvetica;
        chars[std::size_t(i)].direction = {-1, 0};
        chars[std::size_t(i)].fontSize = 12;
    }
    CPDE_TextPageImpl page(qx::pdfcore::TextPage::fromChars(chars), 200, 0);
    CPDE_TextPageSelector sel(&page);
    sel.SelectRange(0, 1);
    CFX_QuadArray quads;
    sel.GetQuads(quads);
    // Both glyphs share one quad, x 90-110 and y 50-62. Turned by half a circle, the text has its
    // own lower left corner at the page's upper right, so corner 0 is (110, 62) and corner 2,
    // opposite it, is (90, 50).
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0][0], (qx::pdfcore::Point {110, 62}));  // top right first
    EXPECT_EQ(quads[0][2], (qx::pdfcore::Point {90, 50}));
}

// Pages and ranges are joined by "\r\n" runs; the desktop's plain text gets a line feed.
TEST(TextCopyTest, RangesAndPagesAreJoinedByLineBreaksInAllFormats)
{
    Engine e(Pages {{U"one two\u00a0three"}, {U"next"}});
    e.tool.SelectAll();
    e.tool.CopySelection(0);
    ASSERT_TRUE(e.doc.clipboard);
    EXPECT_EQ(e.doc.clipboard->text(),
        QStringLiteral("one two three\nnext"));  // no-break space as space
    const QString html = QString::fromUtf8(e.doc.clipboard->data(QStringLiteral("text/html")));
    EXPECT_TRUE(html.startsWith(QLatin1String("<html>")));
    EXPECT_TRUE(html.contains(QLatin1String(">one two three</span><br><span")));
    const QString rtf = QString::fromUtf8(e.doc.clipboard->data(QStringLiteral("text/rtf")));
    // The line break is followed by the font again, so the second page's run states its own style
    // and does not rely on the first.
    EXPECT_TRUE(rtf.contains(QLatin1String(" one two three\\par\\f7")));
    EXPECT_TRUE(rtf.endsWith(QLatin1String("next\\par}")));
    // This is Qt's name for a native Windows clipboard format, the one in which Windows programs
    // look for HTML.
    EXPECT_TRUE(e.doc.clipboard->hasFormat(
        QStringLiteral("application/x-qt-windows-mime;value=\"HTML Format\"")));

    // Two ranges of one page that do not touch.
    PDE_TEXTCOPY_DATA data;
    PDE_RICHTEXT_EXPORT state;
    // Inclusive ranges: 0-2 is "one" and 8-12 is "three", with "two" and its blanks left out
    // between them.
    CollectPageRuns(e.doc.texts[0].get(), {{0, 2}, {8, 12}}, state, data);
    EXPECT_EQ(data.text, QStringLiteral("one\r\nthree"));
    // The break is a run of its own between the two ranges, so that the writers can treat it apart
    // from styled text.
    ASSERT_EQ(data.runs.size(), 3u);
    EXPECT_EQ(data.runs[1]->text, QStringLiteral("\r\n"));
}

TEST(TextCopyTest, SubsetTagsAreStrippedFromFontNames)
{
    ensureTextApp();
    const auto doc = pdfWithLines({"Tagged"}, "ABCDEF+Helvetica");
    std::unique_ptr<IReader_TextPage> page(CreateTextPage(doc, 0));
    ASSERT_TRUE(page);
    PDE_TEXTCOPY_DATA data;
    PDE_RICHTEXT_EXPORT state;
    CollectPageRuns(page.get(), {{0, page->CountChars() - 1}}, state, data);
    ASSERT_EQ(data.runs.size(), 1u);
    EXPECT_EQ(data.runs[0]->fontName, QByteArray("Helvetica"));
    // Run sizes are in half points, the unit RTF uses for font sizes, so 12 points give 24.
    EXPECT_EQ(data.runs[0]->size, 24);
    EXPECT_EQ(StripSubsetTag("ABCDEF+Name"), QByteArray("Name"));
    // A subset tag is exactly six capital letters and a plus sign. With five letters the prefix
    // belongs to the name and stays.
    EXPECT_EQ(StripSubsetTag("ABCDE+Name"), QByteArray("ABCDE+Name"));
}

TEST(TextCopyTest, StylesAndColoursComeFromThePage)
{
    ensureTextApp();
    // A bold red run, then an italic run in black: two runs with the page's styles.
    qx::pdfcore::test::MiniPdf pdf;
    // The order of these calls matters: new objects are numbered from 3, and the page below refers
    // to the fonts as 3 and 4, the content as 5 and, in the page list, itself as 6.
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >>");
    // Colour and font change together before " plain", so the text splits there into two runs and
    // not more.
    pdf.addStream("BT /F1 12 Tf 1 0 0 rg 10 150 Td (Red) Tj 0 g /F2 12 Tf ( plain) Tj ET");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 "
            "0 R /F2 4 0 R >> >> /Contents 5 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [6 0 R] /Count 1 >>");
    const auto doc = qx::pdfcore::Document::openMemory(pdf.bytes()).document;
    std::unique_ptr<IReader_TextPage> page(CreateTextPage(doc, 0));
    ASSERT_TRUE(page);
    PDE_TEXTCOPY_DATA data;
    PDE_RICHTEXT_EXPORT state;
    CollectPageRuns(page.get(), {{0, page->CountChars() - 1}}, state, data);
    ASSERT_EQ(data.runs.size(), 2u);
    EXPECT_TRUE(data.runs[0]->bold);
    EXPECT_FALSE(data.runs[0]->italic);
    // Red is the lowest byte and blue the highest, the reverse of the usual web notation, so the
    // writers have to take the bytes apart in that order.
    EXPECT_EQ(data.runs[0]->rgb, 0x0000FFu);  // red in the low byte
    EXPECT_FALSE(data.runs[1]->bold);
    EXPECT_TRUE(data.runs[1]->italic);
    EXPECT_EQ(data.runs[1]->rgb, 0u);
    // Needs the same `state` that CollectPageRuns filled, since the fonts met while collecting go
    // into the RTF font table.
    const PDE_RichText rich = WriteRichText(data, state, {});
    EXPECT_TRUE(rich.html.contains(QLatin1String("color:rgb(255,0,0)")));
    EXPECT_TRUE(rich.html.contains(QLatin1String("<b>Red</b>")));
    EXPECT_TRUE(rich.rtf.contains(QLatin1String("\\red255\\green0\\blue0")));
    // Registered fonts from \f7: the sans-serif bold face, then Times, a serif face.
    EXPECT_TRUE(rich.rtf.contains(QLatin1String("{\\f7\\fswiss")));
    EXPECT_TRUE(rich.rtf.contains(QLatin1String("{\\f8\\froman")));
}

TEST(TextCopyTest, CopyTextToClipboardPlacesPlainTextOnly)
{
    ensureTextApp();
    // No pages and no Engine: this call takes its text from the argument, so neither a page nor
    // the link back to the tool is needed.
    FakeDocument doc(Pages {});
    CPDE_TextSelectTool tool(&doc);
    tool.CopyTextToClipboard(QStringLiteral("a\u00a0b"));
    ASSERT_TRUE(doc.clipboard);
    EXPECT_EQ(doc.clipboard->text(), QStringLiteral("a b"));
    // Plain text carries no style, so no HTML is offered, though no-break spaces still become
    // ordinary ones.
    EXPECT_FALSE(doc.clipboard->hasHtml());
}

}  // namespace
