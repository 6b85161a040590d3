// The annotation selection in the running program under the hand tool: Delete on a clicked
// highlight and Undo, Tab through the comments in the order of /Tabs and on to the next page,
// Select All on the current page, copy and paste with the cascade, the arrow-key nudge and the
// arrange commands; every saved file passes qpdf.
#include "program_fixture.h"

#include "comment_thread.h"
#include "undo_steps.h"

#include "../annot/markup/comment_handler_fixture.h"

#include "annot/annot_module.h"
#include "annot/grids.h"
#include "annot/markup/comment_annot.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <climits>
#include <memory>
#include <vector>

namespace {

using qx::annot::test::HighlightCommentHandler;
using qx::annot::test::SquareCommentHandler;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using qx::test::numbers;
using qx::test::ProgramFixture;

// Squares that the hand tool edits.
class EditedSquares : public SquareCommentHandler {
public:
    using SquareCommentHandler::SquareCommentHandler;
    // Every tool name is accepted, so the squares can be edited under the hand tool that start()
    // makes current.
    BOOL IsToolSupported(const QByteArray&) override { return 1; }
    // Reads the field at each call, so a test can switch snapping on after the handler has been
    // registered.
    BOOL SnapsToGrid(const QByteArray&) override { return snaps; }
    // The answer is the same for every point, so a press anywhere on a square meets a handle, and
    // no test has to aim at one.
    int GetDragHandleAt(IPDE_PageView*, CPDE_Annot*, const QPoint&) override { return 1; }
    // Off by default, so nudges move by plain steps; the grid test sets it, and has to enable the
    // module's grids as well.
    BOOL snaps = 0;
};

// Registers its two members by address, so this object has to stay alive, and at the same place,
// for as long as the host may call them. It needs a running host, hence its creation inside
// start().
struct Handlers {
    explicit Handlers(IPDE_App* host)
        : highlights(host)
        , squares(host)
    {
        // Set before registration, so the handler already accepts tools when the host first sees
        // it.
        highlights.toolSupported = 1;
        if (IPDE_Annot* annots = GetBaseAnnotInterface(host)) {
            annots->RegisterAnnotHandler(&highlights);
            annots->RegisterAnnotHandler(&squares);
        }
    }
    HighlightCommentHandler highlights;
    EditedSquares squares;
};

// Makes an indirect square annotation from left, bottom, right and top in page units. The name
// goes into /NM, the key by which named() and focusName() recognise the square later.
Object square(const Document& doc, std::initializer_list<double> rect, const QString& name)
{
    Object d = Object::newDictionary(doc);
    d.set("Type", Object::name("Annot"));
    d.set("Subtype", Object::name("Square"));
    d.set("Rect", numbers(doc, rect));
    d.set("C", numbers(doc, {1, 0, 0}));
    d.set("T", Object::textString(QStringLiteral("Ann")));
    d.set("NM", Object::textString(name));
    return Object::addIndirect(doc, d);
}

// Pages of squares: each page's list of rectangles, its /Tabs and /Rotate (0 for none).
struct PageOf {
    // Each inner list needs at least four numbers, since squaresFile() reads entries 0 to 3
    // without looking at the length.
    std::vector<std::vector<double>> rects;
    const char* tabs = nullptr;
    int rotate = 0;
};

// Writes the pages to squares.pdf in the program's folder and returns its path. An empty path
// means that the blank document could not be opened, which start() reports as a failure.
QString squaresFile(ProgramFixture& program, const std::vector<PageOf>& pages)
{
    qx::pdfcore::OpenResult opened =
        Document::openMemory(ProgramFixture::PdfBytes(int(pages.size())));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    // Counts on across pages, so names are unique in the file: three squares on page 1 and two on
    // page 2 are "0" to "2" and "3" to "4".
    int n = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        Object annots = Object::newArray(doc);
        for (const auto& r : pages[p].rects)
            annots.append(square(doc, {r[0], r[1], r[2], r[3]}, QString::number(n++)));
        Object page = qx::pdfcore::pageDictionary(doc, int(p));
        page.set("Annots", annots);
        // A null value leaves the key out altogether, so a test can have a page without a stated
        // tab order.
        if (pages[p].tabs)
            page.set("Tabs", Object::name(pages[p].tabs));
        if (pages[p].rotate)
            page.set("Rotate", Object::integer(pages[p].rotate));
    }
    const QString path = program.Folder() + QStringLiteral("/squares.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Gives the page with its annotations loaded, parsing it on first use, because pages that have not
// been shown may not be parsed yet. A null document or page gives null, which the callers' loops
// take as a page without annotations.
IPDE_PEPage* parsed(IPDE_PEDocument* doc, int index)
{
    IPDE_PEPage* page = doc ? doc->GetPage(index) : nullptr;
    if (page && !page->IsParsed())
        page->ParsePage();
    return page;
}

// Finds an annotation by its /NM, page by page, and returns the first match or null. It parses
// every page it passes. Tests call it again after a delete, drop or undo instead of keeping a
// pointer across the change.
CPDE_Annot* named(IPDE_PEDocument* doc, const QString& name)
{
    for (int p = 0; p < doc->GetPageCount(); ++p) {
        IPDE_PEPage* page = parsed(doc, p);
        for (int i = 0; page && i < page->CountAnnots(); ++i) {
            auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
            QString nm;
            if (annot)
                annot->GetUniqueName(&nm);
            if (nm == name)
                return annot;
        }
    }
    return nullptr;
}

// Looks at page 1 only and goes by /Subtype, so pop-ups and other annotations on the page do not
// change the count.
int squareCount(IPDE_PEDocument* doc)
{
    IPDE_PEPage* page = parsed(doc, 0);
    int n = 0;
    for (int i = 0; page && i < page->CountAnnots(); ++i)
        if (auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
            annot && annot->GetAnnotDict().get("Subtype").isName("Square"))
            ++n;
    return n;
}

// Gives an empty string when nothing has the focus, so a failed comparison shows the name that was
// found instead of reading through a null pointer.
QString focusName(IPDE_PEDocument* doc)
{
    auto* focus = dynamic_cast<CPDE_Annot*>(doc->GetFocusAnnot());
    QString nm;
    if (focus)
        focus->GetUniqueName(&nm);
    return nm;
}

// Turns the middle of the rectangle into window coordinates: {100, 250, 200, 300} gives page point
// (150, 275). The result fits the present view only, so it is worked out right before each click.
QPoint centreOf(ProgramFixture& program, CPDE_Annot* annot)
{
    const Rect r = annot->GetRect();
    return program.ClientPoint(
        annot->GetPage()->GetPageIndex(), (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
}

// Saves a copy under `name` and has qpdf check it. Each caller uses a fresh name, because the wait
// below is satisfied by any file that exists at that path.
void expectSavedFilePasses(ProgramFixture& program, const QString& name)
{
    const QString copy = program.Folder() + u'/' + name;
    // The answer has to be queued before the command runs, since the command asks for the file
    // name while it is being carried out.
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    // Zero means that qpdf ran and found neither errors nor warnings. A qpdf that cannot be
    // started gives a negative value, so a machine without it fails here too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
}

class ProgramAnnotSelection : public ::testing::Test {
protected:
    // The order matters: the handlers need the host of a started program, and they are registered
    // before the file is opened so that they are there when its annotations are loaded. Clicks
    // come only after rendering, when the page is laid out.
    void start(const QString& path)
    {
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(program.Start());
        handlers = std::make_unique<Handlers>(program.Host());
        ASSERT_TRUE(program.Open(path));
        ASSERT_TRUE(program.WaitForRendering());
        program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override { program.Stop(); }

    // The handlers outlive the program, which releases the objects they made.
    std::unique_ptr<Handlers> handlers;
    // Declared after the handlers and therefore destroyed before them, as members go in reverse
    // order.
    ProgramFixture program;
    IPDE_PEDocument* doc = nullptr;
};

TEST_F(ProgramAnnotSelection, DeleteRemovesAClickedHighlightAndUndoBringsItBack)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(opened);
    Object highlight = Object::newDictionary(opened.document);
    highlight.set("Type", Object::name("Annot"));
    highlight.set("Subtype", Object::name("Highlight"));
    highlight.set("Rect", numbers(opened.document, {50, 300, 150, 320}));
    // The corners run top left, top right, bottom left, bottom right and cover exactly the /Rect
    // above.
    highlight.set("QuadPoints", numbers(opened.document, {50, 320, 150, 320, 50, 300, 150, 300}));
    highlight.set("C", numbers(opened.document, {1, 1, 0}));
    highlight.set("NM", Object::textString(QStringLiteral("mark")));
    // Done before saving, so the file holds the highlight's pop-up and reply and all of them count
    // in `before`.
    qx::test::attachPopupAndReply(opened.document, highlight, 0, QStringLiteral("Bob"));
    const QString path = program.Folder() + QStringLiteral("/highlight.pdf");
    qx::pdfcore::saveToFile(opened.document, path, {});
    start(path);

    CPDE_Annot* mark = named(doc, QStringLiteral("mark"));
    ASSERT_NE(mark, nullptr);
    const int before = parsed(doc, 0)->CountAnnots();
    program.Click(centreOf(program, mark));
    ASSERT_EQ(mark->IsSelected(), 1);
    EXPECT_EQ(doc->GetSelectionHandlerName(), QByteArray("Annotation"));

    program.Key(Qt::Key_Delete);
    EXPECT_EQ(named(doc, QStringLiteral("mark")), nullptr);
    // More than one annotation must be gone: with `before` at 3, at most 1 may be left. Removing
    // the highlight alone would leave 2 and fail.
    EXPECT_LT(parsed(doc, 0)->CountAnnots(), before - 1) << "its pop-up goes with it";
    IPDE_Undo* undo = GetUndoInterface(program.Host());
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->CanUndo(doc));
    undo->Undo(doc);
    ProgramFixture::ProcessEvents();
    // Looked up anew by name, because `mark` was obtained before the deletion and is not used
    // after it.
    EXPECT_NE(named(doc, QStringLiteral("mark")), nullptr);
    // The full count shows that the single undo step restored the attached annotations along with
    // the highlight.
    EXPECT_EQ(parsed(doc, 0)->CountAnnots(), before);
    expectSavedFilePasses(program, QStringLiteral("undone.pdf"));
}

TEST_F(ProgramAnnotSelection, ControlDragPastesACopyWhereTheBoxIsDropped)
{
    start(squaresFile(program, {{{{100, 250, 200, 300}}}}));
    CPDE_Annot* original = named(doc, QStringLiteral("0"));
    ASSERT_NE(original, nullptr);
    // A plain click first selects the square at its centre, so the Control drag that follows
    // starts on a selected annotation.
    program.Click(program.ClientPoint(0, 150, 275));
    ASSERT_EQ(original->IsSelected(), 1);
    program.Drag(
        program.ClientPoint(0, 150, 275), program.ClientPoint(0, 190, 215), Qt::ControlModifier);
    ASSERT_EQ(squareCount(doc), 2);
    original = named(doc, QStringLiteral("0"));
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->GetRect().x0, 100) << "the original stays";
    EXPECT_EQ(original->GetRect().y1, 300);
    CPDE_Annot* copy = nullptr;
    IPDE_PEPage* page = parsed(doc, 0);
    // Takes whichever square is not the original; the count of 2 checked above means there is just
    // one such square.
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* each = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
            each && each != original && each->GetAnnotDict().get("Subtype").isName("Square"))
            copy = each;
    ASSERT_NE(copy, nullptr);
    // The drag goes 40 right and 60 down, so the left edge moves from 100 to 140 and the top from
    // 300 to 240. Mouse points are whole pixels, hence the tolerance of 2; the width does not
    // depend on the drop point and is held tighter.
    EXPECT_NEAR(copy->GetRect().x0, 140, 2);
    EXPECT_NEAR(copy->GetRect().y1, 240, 2);
    EXPECT_NEAR(copy->GetRect().width(), 100, 0.5);

    IPDE_Undo* undo = GetUndoInterface(program.Host());
    ASSERT_TRUE(undo && undo->CanUndo(doc));
    undo->Undo(doc);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(squareCount(doc), 1) << "one step takes the copy away";
    expectSavedFilePasses(program, QStringLiteral("copied.pdf"));
}

TEST_F(ProgramAnnotSelection, TabFollowsTabsRowsAndColumnsAcrossPages)
{
    // Page 1 in rows: "1" (left) and "0" (right) share a row above "2"; page 2 in columns:
    // "4" (left, lower) comes before "3" (right, higher).
    start(squaresFile(program,
        {{{{300, 600, 360, 640}, {60, 598, 120, 638}, {200, 300, 260, 340}}, "R"},
            {{{400, 600, 460, 640}, {60, 300, 120, 340}}, "C"}}));
    // Six Tabs for five squares: the last one goes round from the end of page 2 to "1" on page 1.
    // The tops of "1" and "0" differ by 2 units, so the row order must tolerate a small offset.
    const QStringList forward {"1", "0", "2", "4", "3", "1"};
    for (const QString& expected : forward) {
        program.Key(Qt::Key_Tab);
        EXPECT_EQ(focusName(doc), expected);
        // Tab replaces the selection rather than adding to it.
        EXPECT_EQ(doc->CountSelectedAnnots(), 1);
    }
    // Shift+Tab from the first of page 1 continues on the last page.
    program.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    // The forward run ended on "1", so going back passes to the end of page 2, and the next step
    // follows its column order in reverse.
    EXPECT_EQ(focusName(doc), QStringLiteral("3"));
    program.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(doc), QStringLiteral("4"));
}

TEST_F(ProgramAnnotSelection, ControlHomeAndTabOnTheLastOfAOnePageDocumentReachTheFirst)
{
    start(squaresFile(program, {{{{60, 600, 120, 640}, {60, 300, 120, 340}}, "R"}}));
    program.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(focusName(doc), QStringLiteral("0")) << "Control+Home focuses the first";
    program.Key(Qt::Key_Tab);
    ASSERT_EQ(focusName(doc), QStringLiteral("1"));
    // There is no next page to go to, so Tab on the last square has to come back to the first one
    // of the same page.
    program.Key(Qt::Key_Tab);
    EXPECT_EQ(focusName(doc), QStringLiteral("0"));
}

TEST_F(ProgramAnnotSelection, SelectAllTakesTheCurrentPageOnlyAndFocusesItsLast)
{
    start(squaresFile(program,
        {{{{60, 300, 120, 340}, {200, 300, 260, 340}, {60, 200, 120, 240}}},
            {{{60, 300, 120, 340}}}}));
    // The click puts the selection on page 1 before Select All is given; square "3" on page 2 must
    // stay out of it.
    program.Click(centreOf(program, named(doc, QStringLiteral("0"))));
    ASSERT_EQ(doc->CountSelectedAnnots(), 1);
    program.MainFrame()->OnCommand(qx::view::kCmdSelectAll);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(doc->CountSelectedAnnots(), 3);
    EXPECT_EQ(named(doc, QStringLiteral("3"))->IsSelected(), 0);
    // "2" is the last entry in the page's /Annots, although "1" lies further right.
    EXPECT_EQ(focusName(doc), QStringLiteral("2"));

    // Deleting the three makes one "Delete" step.
    program.Key(Qt::Key_Delete);
    EXPECT_EQ(parsed(doc, 0)->CountAnnots(), 0);
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Delete"));
    // One undo is enough for all three, which shows that they were deleted as a group.
    GetUndoInterface(program.Host())->Undo(doc);
    EXPECT_EQ(parsed(doc, 0)->CountAnnots(), 3);
}

TEST_F(ProgramAnnotSelection, PastesCascadeAndCutMakesOneStep)
{
    start(squaresFile(program, {{{{60, 300, 120, 340}}}}));
    CPDE_Annot* source = named(doc, QStringLiteral("0"));
    program.Click(centreOf(program, source));
    program.MainFrame()->OnCommand(qx::view::kCmdCopy);
    IPDE_PageView* pv = parsed(doc, 0)->GetPageViewOfDocView(doc->GetCurrentDocView());
    ASSERT_NE(pv, nullptr);
    // The visible part of the page is read before pasting, as its middle is where the first copy
    // is expected.
    Rect visible;
    pv->GetVisiblePageRect(visible);

    std::vector<Rect> pasted;
    for (int i = 0; i < 3; ++i) {
        program.MainFrame()->OnCommand(qx::view::kCmdPaste);
        ProgramFixture::ProcessEvents();
        auto* focus = dynamic_cast<CPDE_Annot*>(doc->GetFocusAnnot());
        ASSERT_NE(focus, nullptr);
        // The focus has to leave the source for the new copy; otherwise the rectangles below would
        // be those of the source.
        ASSERT_NE(focus, source);
        pasted.push_back(focus->GetRect());
    }
    // The copy's top left corner, not its centre, lands on the middle of the view. With the middle
    // at (300, 400) the three corners are (300, 400), (310, 390) and (320, 380).
    EXPECT_NEAR(pasted[0].x0, (visible.x0 + visible.x1) / 2, 1);
    EXPECT_NEAR(pasted[0].y1, (visible.y0 + visible.y1) / 2, 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(pasted[i].x0 - pasted[i - 1].x0, 10, 0.5);
        EXPECT_NEAR(pasted[i].y1 - pasted[i - 1].y1, -10, 0.5);
    }
    EXPECT_EQ(squareCount(doc), 4);

    // A cut is one "Cut" step, also for one comment.
    program.MainFrame()->OnCommand(qx::view::kCmdCut);
    // The cut takes only the last copy, which is the focused one, so 4 squares become 3.
    EXPECT_EQ(squareCount(doc), 3);
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Cut"));
    expectSavedFilePasses(program, QStringLiteral("pasted.pdf"));
}

TEST_F(ProgramAnnotSelection, ArrowKeysNudgeAndResizeWithOneUndoStep)
{
    start(squaresFile(program, {{{{100, 250, 160, 290}}}}));
    CPDE_Annot* box = named(doc, QStringLiteral("0"));
    program.Click(centreOf(program, box));
    ASSERT_EQ(box->IsSelected(), 1);
    CPE_Preview* window = program.PageWindow();
    const Rect before = box->GetRect();
    // Presses are sent without a release, like a key held down. Each one adds 10 units, and the
    // total of 30 is applied when the key comes up.
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(window, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(box->GetRect().x0, before.x0) << "the move waits for the release";
    QTest::keyRelease(window, Qt::Key_Right, Qt::ShiftModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(box->GetRect().x0, before.x0 + 30, 0.01);
    EXPECT_NEAR(box->GetRect().y0, before.y0, 0.01);
    IPDE_Undo* undo = GetUndoInterface(program.Host());
    undo->Undo(doc);
    EXPECT_NEAR(box->GetRect().x0, before.x0, 0.01) << "one step for the whole nudge";
    // The square is clicked again after the undo, so that the resize below starts with it
    // selected.
    program.Click(centreOf(program, box));

    // Control+Left never narrows below the minimum width.
    for (int i = 0; i < 7; ++i)
        QTest::keyPress(window, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    // The resize, like the move, is read only after the release.
    QTest::keyRelease(window, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(box->GetRect().width(), box->GetMinWidth(), 0.01);
    // Only the right edge gives way while narrowing, so the left edge is still where it was before
    // the nudge.
    EXPECT_NEAR(box->GetRect().x0, before.x0, 0.01) << "the top-left corner stays";
    expectSavedFilePasses(program, QStringLiteral("nudged.pdf"));
}

TEST_F(ProgramAnnotSelection, WithGridSnappingAnArrowMovesTheEdgeToTheNextLine)
{
    start(squaresFile(program, {{{{100, 250, 160, 290}}}}));
    auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(program.Host()));
    // Both switches are needed: this one lets the squares take part, the next one turns the grid
    // itself on.
    handlers->squares.snaps = 1;
    module->GetGrids()->SetSnapEnabled(1);
    CPDE_Annot* box = named(doc, QStringLiteral("0"));
    program.Click(centreOf(program, box));
    IPDE_PageView* pv = box->GetPage()->GetPageViewOfDocView(doc->GetCurrentDocView());
    ASSERT_NE(pv, nullptr);
    std::vector<int> xs;
    std::vector<int> ys;
    ASSERT_TRUE(module->GetGridLines(pv, &xs, &ys));
    qx::pdfcore::IntRect device;
    box->GetDeviceRect(pv, box->GetRect(), &device);
    // Finds the nearest grid line strictly right of the square's right edge, in device pixels:
    // with the edge at 150 and lines at 90, 162 and 234 it is 162. INT_MAX left over means that no
    // line lies there.
    int next = INT_MAX;
    for (int x : xs)
        if (x > device.x1)
            next = std::min(next, x);
    ASSERT_NE(next, INT_MAX);
    const float width = box->GetRect().width();
    program.Key(Qt::Key_Right);
    box->GetDeviceRect(pv, box->GetRect(), &device);
    // One pixel is allowed for rounding between page and device units. The unchanged width below
    // shows that the square was moved, not stretched to the line.
    EXPECT_NEAR(device.x1, next, 1);
    EXPECT_NEAR(box->GetRect().width(), width, 0.01);
    module->GetGrids()->SetSnapEnabled(0);
}

// Selects the named squares with Shift-clicks, the first one focused.
void selectSquares(ProgramFixture& program, IPDE_PEDocument* doc, const QStringList& names)
{
    // The first click has no modifier and so drops any earlier selection; the later ones add to
    // it. `names` must not be empty, as its first entry is used below.
    for (int i = 0; i < names.size(); ++i)
        program.Click(centreOf(program, named(doc, names[i])), Qt::LeftButton,
            i ? Qt::ShiftModifier : Qt::NoModifier);
    // The focus is set explicitly because it decides the reference: aligning leaves the focused
    // square in place and moves the others to it.
    doc->SetFocusAnnot(named(doc, names[0]), 0);
}

TEST_F(ProgramAnnotSelection, ArrangeCommandsFollowTheScreen)
{
    // Turned 90 degrees the page's bottom edge shows on the left of the screen.
    start(squaresFile(program,
        {{{{100, 100, 140, 140}, {250, 230, 290, 270}, {180, 260, 220, 300}}, nullptr, 90}}));
    auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(program.Host()));
    CPDE_AnnotHandlerMgr* mgr = module->GetHandlerMgr();
    selectSquares(program, doc, {QStringLiteral("0")});
    // Starts at 1, so the 0 checked below must have been written by the query.
    int enabled = 1;
    mgr->QueryObjectCommand(0, &enabled);
    EXPECT_EQ(enabled, 0) << "align needs two units";
    // With the page turned, left and right on the screen run along page y, so y0 is the edge that
    // an Align Left would change.
    const Rect lone = named(doc, QStringLiteral("0"))->GetRect();
    mgr->AlignObjects(0);
    EXPECT_EQ(named(doc, QStringLiteral("0"))->GetRect().y0, lone.y0);

    selectSquares(program, doc, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    ASSERT_EQ(doc->CountSelectedAnnots(), 3);
    mgr->QueryObjectCommand(2, &enabled);
    EXPECT_EQ(enabled, 1);
    mgr->AlignObjects(0);
    // Both take the y0 of 100 of the focused square "0", from 230 and 260. Their x0 stays, since
    // that is the vertical position on the screen.
    for (const char* name : {"1", "2"})
        EXPECT_NEAR(named(doc, QString::fromLatin1(name))->GetRect().y0, 100, 0.01) << name;
    EXPECT_NEAR(named(doc, QStringLiteral("1"))->GetRect().x0, 250, 0.01);
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Align Left"));
    GetUndoInterface(program.Host())->Undo(doc);
    EXPECT_NEAR(named(doc, QStringLiteral("2"))->GetRect().y0, 260, 0.01);
    // Selected afresh after the undo, so distributing starts from the original places with all
    // three selected.
    selectSquares(program, doc, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});

    // Distributing across the screen (page y here) keeps the ends and spaces the centres.
    mgr->DistributeObjects(1);
    // The outer squares have their centres at y 120 and 280, so the middle one goes to 200. At a
    // height of 40 its y0 becomes 180, down from 230.
    EXPECT_NEAR(named(doc, QStringLiteral("0"))->GetRect().y0, 100, 0.01);
    EXPECT_NEAR(named(doc, QStringLiteral("2"))->GetRect().y0, 260, 0.01);
    EXPECT_NEAR(named(doc, QStringLiteral("1"))->GetRect().y0, 180, 0.01);
    EXPECT_NEAR(named(doc, QStringLiteral("1"))->GetRect().x0, 250, 0.01);
    expectSavedFilePasses(program, QStringLiteral("arranged.pdf"));
}

}  // namespace
