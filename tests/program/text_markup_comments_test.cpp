// The text-markup comments on real program objects: selections over several pages become one
// undo group, replace comments with their caret, the tool defaults and the keep-tool setting,
// the handler's hit test and interactivity, and colour and opacity picks with undo.
#include "program_fixture.h"
#include "undo_steps.h"

#include "annot/annot_handler_mgr.h"
#include "annot/markup/comment_annot.h"
#include "annot/markup/comment_annot_handler.h"
#include "annot/markup/comment_module.h"
#include "annot/markup/comment_notify.h"
#include "annot/markup/comment_tools.h"
#include "annot/markup/markup_popup.h"
#include "annot/note/note_window.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/data_collector.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/object.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <functional>

namespace {

using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Shared state of the tests. The pointers stay null until open() has run, so a test calls open()
// before select(), comments() or undoText(). They are borrowed from the running program, which the
// fixture member holds.
class TextMarkup : public ::testing::Test {
protected:
    // The page count also limits the 0-based page numbers a test may use: open(6) allows 0 to 5.
    // The helper returns void because the ASSERT_ macros leave by a plain return, which ends the
    // helper and not the calling test.
    void open(int pages)
    {
        ASSERT_TRUE(program.OpenPdf(pages));
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
        engine = doc->GetTextSelectTool();
        ASSERT_NE(engine, nullptr);
        module = GetCommentAnnotModule(program.Host());
        ASSERT_NE(module, nullptr);
        undo = GetUndoInterface(program.Host());
        ASSERT_NE(undo, nullptr);
    }
    // From "alpha" on the lower page into "gamma" on the higher one (0-based), anchored at
    // `first`.
    void select(int first, int last)
    {
        // Swapping the x of the two ends gives the direction. select(2, 4) anchors at x 41 on page
        // 2 with the focus at x 150 on page 4; select(4, 2) anchors at x 150 on page 4 and ends at
        // x 41 on page 2. Both cover the same text. Equal pages count as forward.
        CPDE_TextCaret anchor, focus;
        ASSERT_TRUE(engine->GetCaretAtPoint(first, first <= last ? 41 : 150, 306, anchor));
        ASSERT_TRUE(engine->GetCaretAtPoint(last, first <= last ? 150 : 41, 306, focus));
        engine->SelectBetweenCarets(first, anchor, last, focus);
        ASSERT_TRUE(engine->HasSelection());
    }
    // The cast drops annotations of other classes from the page's list. The pointers are not owned
    // here, and undo and redo change that list, so ask again after either.
    std::vector<CPDE_CommentAnnot*> comments(int pageIndex)
    {
        std::vector<CPDE_CommentAnnot*> out;
        IPDE_PEPage* page = doc->GetPage(pageIndex);
        // The annotations are counted on a parsed page; one that has already been parsed is left
        // as it is.
        if (!page->IsParsed())
            page->ParsePage();
        for (int i = 0; i < page->CountAnnots(); ++i)
            if (auto* c = dynamic_cast<CPDE_CommentAnnot*>(page->GetAnnot(i)))
                out.push_back(c);
        return out;
    }
    // Comparing this name before and after an action shows whether the action added a step.
    QString undoText() { return qx::test::nextUndoStepName(program.Host(), doc); }
    IReader_RegistryManager* settings() { return program.Host()->GetRegistryManager(); }

    ProgramFixture program;
    IPDE_PEDocument* doc = nullptr;
    IReader_TextSelectTool* engine = nullptr;
    CPDE_CommentAnnotModule* module = nullptr;
    IPDE_Undo* undo = nullptr;
};

TEST_F(TextMarkup, ASelectionBecomesOneCommentPerPageInOneGroup)
{
    open(6);
    // The first two rows are one selection made forward and backward and must give the same
    // result. Step, subject and usage are separate texts compared letter for letter, so one row
    // may word them differently.
    const struct {
        const char* kind;
        int first, last;
        const char* step;
        const char* subtype;
        const char* subject;
        const char* usage;
    } cases[] = {
        {"Highlight", 2, 4, "Add Hilight", "Highlight", "Hilight", "Highlight"},
        {"Highlight", 4, 2, "Add Hilight", "Highlight", "Hilight", "Highlight"},
        {"StrikeOut", 1, 2, "Add Strikethrogh", "StrikeOut", "Strikethrough", "Strikeout"},
        {"Underline", 5, 5, "Add Underline", "Underline", "Underline", "Underline"},
    };
    // Each creation reports its usage event with the selected text.
    struct Sink : IReader_DataSink {
        // Joins the three parts into one string, so a highlight over the sample text gives an
        // entry starting "Edit/Highlight/alpha".
        void OnEvent(const QString& category, const QString& action, const QString& text) override
        {
            events.append(category + QLatin1Char('/') + action + QLatin1Char('/') + text);
        }
        void OnEvent2(const QString&, const QString&, const QString&) override {}
        QStringList events;
    };
    // A local object would not do: nothing here takes the sink off the collector again, so it has
    // to outlast this function.
    auto* sink = new Sink;
    ASSERT_NE(GetDataCollector(), nullptr);
    GetDataCollector()->AddSink(sink);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        select(c.first, c.last);
        CPDE_CommentAnnotToolHandler* tool = module->GetTool(c.kind);
        ASSERT_TRUE(tool->CreateFromSelection(doc));
        engine->ClearSelection();
        // A backward selection names the higher page first. For the row (4, 2) this gives low 2
        // and high 4, so three pages are expected, as for (2, 4).
        const int low = std::min(c.first, c.last), high = std::max(c.first, c.last);
        EXPECT_EQ(tool->LastPageCount(), high - low + 1);
        for (int page = low; page <= high; ++page) {
            // Exactly one also shows that the case before was undone completely: rows one and two
            // share pages 2 to 4, where a leftover would make two.
            const std::vector<CPDE_CommentAnnot*> made = comments(page);
            ASSERT_EQ(made.size(), 1u) << page;
            const Object dict = made[0]->GetAnnotDict();
            EXPECT_EQ(made[0]->GetSubtype(), QByteArray(c.subtype));
            EXPECT_EQ(dict.get("Subj").toText(), QString::fromLatin1(c.subject));
            // In PDF annotation flags, 4 is the Print bit alone: the comment prints and is neither
            // hidden nor locked.
            EXPECT_EQ(dict.get("F").toInt(), 4);
            EXPECT_EQ(dict.get("Border").size(), 3);
            // The third number of a PDF Border array is the line width; the two before it are
            // corner radii.
            EXPECT_EQ(dict.get("Border").at(2).toInt(), 1);
            EXPECT_TRUE(dict.get("Popup").isDictionary());
        }
        EXPECT_EQ(undoText(), QString::fromLatin1(c.step));
        ASSERT_FALSE(sink->events.isEmpty());
        // The event carries the selected text, which goes on after its first word, so the start is
        // compared. It begins with "alpha" for the backward row too: the text is reported in page
        // order, not from the anchor.
        EXPECT_TRUE(sink->events.last().startsWith(QStringLiteral("Edit/") + c.usage + "/alpha"))
            << sink->events.last().toStdString();
        // The whole selection goes with one undo; a one-page selection is the item itself.
        undo->Undo(doc);
        for (int page = low; page <= high; ++page)
            EXPECT_TRUE(comments(page).empty()) << page;
    }

    // Every comment of a selection has the author and dates of a new comment: the current
    // tool's author where the tool has one of its own, else the identity's.
    const QString ada = QStringLiteral("Ada"), grace = QStringLiteral("Grace");
    // The value is passed by address, which is why the two names are variables and not literals in
    // the call.
    settings()->WriteProfileString(
        QStringLiteral("Settins\\Identity"), QStringLiteral("IdentityName"), &ada);
    CPDE_CommentAnnotToolHandler* highlight = module->GetTool("Highlight");
    // Collects the author from pages 1 to 3, the range selected below. A page without exactly one
    // comment makes the whole result empty, so the comparison with three names fails and made[0]
    // is never read from an empty list.
    const auto authors = [&] {
        QStringList out;
        for (int page = 1; page <= 3; ++page) {
            const std::vector<CPDE_CommentAnnot*> made = comments(page);
            if (made.size() != 1)
                return QStringList {};
            const Object dict = made[0]->GetAnnotDict();
            EXPECT_TRUE(dict.get("CreationDate").toBytes().startsWith("D:")) << page;
            // A new comment has not been changed since it was made, so both dates must be the same
            // string, down to the second.
            EXPECT_EQ(dict.get("CreationDate").toBytes(), dict.get("M").toBytes()) << page;
            out.append(dict.get("T").toText());
        }
        return out;
    };
    select(1, 3);
    ASSERT_TRUE(highlight->CreateFromSelection(doc));
    engine->ClearSelection();
    EXPECT_EQ(authors(), QStringList({"Ada", "Ada", "Ada"}));
    // Without this undo the second run would leave two comments on each page, and authors() would
    // return an empty list.
    undo->Undo(doc);
    // The identity still says "Ada" in this run. Getting "Grace" on all three pages therefore
    // shows that the current tool's own author goes before the identity.
    program.Host()->SetCurrentTool(highlight, 1, 0);
    settings()->WriteProfileString(
        QStringLiteral("Comments"), QStringLiteral("Highlight_Author"), &grace);
    select(1, 3);
    ASSERT_TRUE(highlight->CreateFromSelection(doc));
    engine->ClearSelection();
    EXPECT_EQ(authors(), QStringList({"Grace", "Grace", "Grace"}));
}

TEST_F(TextMarkup, AReplaceMakesAGroupedStrikeOutAndCaretThenPlainStrikeOuts)
{
    open(3);
    select(0, 1);
    CPDE_CommentAnnotToolHandler* tool = module->GetTool("Replace");
    ASSERT_TRUE(tool->CreateFromSelection(doc));
    std::vector<CPDE_CommentAnnot*> first = comments(0);
    ASSERT_EQ(first.size(), 2u);
    // The order of the two parts in the page's list is not assumed: whichever is the strike-out is
    // found first, and the caret is the other one.
    CPDE_CommentAnnot* strike = first[0]->GetSubtype() == "StrikeOut" ? first[0] : first[1];
    CPDE_CommentAnnot* caret = strike == first[0] ? first[1] : first[0];
    EXPECT_EQ(caret->GetSubtype(), QByteArray("Caret"));
    EXPECT_TRUE(caret->GetAnnotDict().get("IT").isName("Replace"));
    EXPECT_EQ(caret->GetAnnotDict().get("Subj").toText(), QStringLiteral("Replace"));
    EXPECT_TRUE(strike->GetAnnotDict().get("IT").isName("StrikeOutTextEdit"));
    EXPECT_EQ(strike->GetAnnotDict().get("Subj").toText(), QStringLiteral("Replace"));
    // IRT points from the strike-out to the caret, and RT "Group" makes that link a grouping
    // instead of a reply. In PDF the annotation referred to leads the group, so the caret is the
    // one that carries the open pop-up.
    EXPECT_EQ(strike->GetAnnotDict().get("IRT"), caret->GetAnnotDict());
    EXPECT_TRUE(strike->GetAnnotDict().get("RT").isName("Group"));
    ASSERT_TRUE(caret->GetAnnotDict().get("Popup").isDictionary());
    EXPECT_TRUE(caret->GetAnnotDict().get("Popup").get("Open").toBool()) << "ready for typing";
    const std::vector<CPDE_CommentAnnot*> second = comments(1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->GetSubtype(), QByteArray("StrikeOut"));
    // The group exists on the first page of the selection. The strike-out on the next page keeps
    // its own subject, not "Replace".
    EXPECT_EQ(second[0]->GetAnnotDict().get("Subj").toText(), QStringLiteral("Strikethrough"));
    EXPECT_EQ(undoText(), QStringLiteral("Add Replace"));

    // With the replace tool current, the group's parts take input; a plain highlight does not.
    program.Host()->SetCurrentTool(tool, 1, 0);
    // Handlers are taken by position, so the subtype check on the next line guards against a
    // change in their order.
    auto* handler = module->Handlers()[4].get();
    ASSERT_EQ(handler->GetSubtype(), QByteArray("Replace"));
    EXPECT_TRUE(handler->IsInteractive(strike));
    EXPECT_TRUE(handler->IsInteractive(caret));
    EXPECT_FALSE(handler->IsInteractive(second[0])) << "not in a group: only its own tool";

    undo->Undo(doc);
    EXPECT_TRUE(comments(0).empty());
    EXPECT_TRUE(comments(1).empty());
    undo->Redo(doc);
    // The pointers from before the undo may no longer be valid, so the comments are fetched and
    // sorted into strike-out and caret again. The IRT check then compares two objects made by the
    // redo.
    first = comments(0);
    ASSERT_EQ(first.size(), 2u);
    strike = first[0]->GetSubtype() == "StrikeOut" ? first[0] : first[1];
    caret = strike == first[0] ? first[1] : first[0];
    EXPECT_EQ(strike->GetAnnotDict().get("IRT"), caret->GetAnnotDict()) << "joined again";
}

TEST_F(TextMarkup, ToolDefaultsAndTheKeepToolSetting)
{
    open(2);
    // A stored 0 means "no choice" and yields the tool's built-in colour; any other value, such as
    // 255, comes back as stored. An unknown tool name gives 0. A COLORREF keeps red in the low
    // byte: 60927 is 0x00EDFF, so red 255, green 237, blue 0, a yellow.
    const struct {
        const char* tool;
        int stored;
        COLORREF expected;
    } cases[] = {
        {"Underline", 0, 40499},
        {"Highlight", 0, 60927},
        {"AreaHighlight", 0, 60927},
        {"StrikeOut", 0, 4473593},
        {"Squiggly", 0, 16750923},
        {"Caret", 0, 15248295},
        {"Replace", 0, 10066503},
        {"Highlight", 255, 255},
        {"Nothing", 0, 0},
    };
    for (const auto& c : cases) {
        settings()->WriteProfileInt(QStringLiteral("Comments"),
            QString::fromLatin1(c.tool) + QStringLiteral("CommentsAPColor"), c.stored);
        EXPECT_EQ(module->GetToolDefaultColor(c.tool), c.expected) << c.tool;
    }
    // Takes back the 255 stored by the last Highlight row, so the rest of the test runs on the
    // default colour.
    settings()->WriteProfileInt(
        QStringLiteral("Comments"), QStringLiteral("HighlightCommentsAPColor"), 0);
    EXPECT_EQ(module->GetToolDefaultOpacity("Highlight"), 100);

    // Keep Tool Selected 0: the annotation select tool after a release.
    CPDE_CommentAnnotToolHandler* tool = module->GetTool("Highlight");
    program.Host()->SetCurrentTool(tool, 1, 0);
    // The zoom is set and rendered before ClientPoint is called, because the window points it
    // returns hold for the layout of that moment.
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    program.Drag(program.ClientPoint(0, 41, 306), program.ClientPoint(0, 100, 306));
    EXPECT_EQ(program.Host()->GetCurrentTool(), tool) << "kept by default";
    ASSERT_EQ(comments(0).size(), 1u);
    // Written while the Highlight tool is still current, so the release of the next drag is the
    // first one to meet the new value.
    settings()->WriteProfileInt(
        QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 0);
    program.Drag(program.ClientPoint(0, 41, 44), program.ClientPoint(0, 70, 44));
    IPDE_Tool* current = program.Host()->GetCurrentTool();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetName(), QByteArray("Annot"));
    settings()->WriteProfileInt(
        QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 1);

    // An area drag under 2 x 2 units creates nothing.
    const size_t before = comments(0).size();
    CPDE_CommentAnnotToolHandler* area = module->GetTool("AreaHighlight");
    program.Host()->SetCurrentTool(area, 1, 0);
    // One unit wide and one high, below the limit in both directions. The drag further down is 50
    // x 50 and passes.
    program.Drag(program.ClientPoint(0, 150, 100), program.ClientPoint(0, 151, 101));
    EXPECT_EQ(comments(0).size(), before);
    // The tool is set again before the second drag so that the result does not depend on what the
    // first drag left as the current tool.
    program.Host()->SetCurrentTool(area, 1, 0);
    program.Drag(program.ClientPoint(0, 150, 100), program.ClientPoint(0, 200, 150));
    ASSERT_EQ(comments(0).size(), before + 1);
    // A new comment is last in the page's list. The AreaHi entry marks a highlight drawn as an
    // area.
    EXPECT_EQ(comments(0).back()->GetAnnotDict().get("AreaHi").toText(), QStringLiteral("AreaHi"));
}

TEST_F(TextMarkup, TheHandlerHitsTheLinesNotTheGapBetweenThem)
{
    open(1);
    CPDE_CommentAnnotToolHandler* tool = module->GetTool("Highlight");
    IPDE_PageView* view = doc->GetCurrentDocView()->GetPageView(0);
    ASSERT_NE(view, nullptr);
    // Two lines at y 250 to 270 and y 290 to 310, both from x 40 to 200. The point (100, 280) used
    // below lies inside the rectangle around both and yet in neither quad, so a hit test by
    // rectangle alone would fail here.
    const CFX_QuadArray twoLines {
        {qx::pdfcore::Point {40, 290}, {200, 290}, {200, 310}, {40, 310}},
        {qx::pdfcore::Point {40, 250}, {200, 250}, {200, 270}, {40, 270}},
    };
    CPDE_Annot* made = nullptr;
    ASSERT_TRUE(tool->CreateOnPage(view, &made, twoLines));
    CPDE_CommentAnnotHandler* handler = module->Handlers()[1].get();
    ASSERT_EQ(handler->GetSubtype(), QByteArray("Highlight"));
    // Converts with the view's zoom at the time of the call, so points needed after SetZoom have
    // to be computed again.
    auto device = [&](float x, float y) {
        int dx = 0, dy = 0;
        view->PagePointToDevice(x, y, &dx, &dy);
        return QPoint(dx, dy);
    };
    EXPECT_TRUE(handler->HitTest(view, made, device(100, 300)));
    EXPECT_TRUE(handler->HitTest(view, made, device(100, 260)));
    EXPECT_FALSE(handler->HitTest(view, made, device(100, 280))) << "between the lines";

    // Selected with the focus: the lines show inverted, each with a red outline.
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    // The update is queued and painted while events are processed; the picture is grabbed after
    // that, so it shows the current selection and focus.
    auto shot = [&] {
        program.PageWindow()->update();
        ProgramFixture::ProcessEvents();
        return program.PageWindow()->grab().toImage();
    };
    const QPoint inside = device(120, 260);
    const QRgb before = shot().pixel(inside);
    EXPECT_GT(qGreen(before), 200) << "green (the first colour) before";
    EXPECT_LT(qRed(before), 80);
    doc->AddSelectedAnnot(made);
    doc->SetFocusAnnot(made, 0);
    const QImage selected = shot();
    // Inverting swaps high and low in each channel: the pixel that was above 200 in green and
    // below 80 in red must now be the other way round.
    EXPECT_LT(qGreen(selected.pixel(inside)), 80) << "inverted";
    EXPECT_GT(qRed(selected.pixel(inside)), 200);
    bool outlined = false;
    const QPoint edge = device(120, 270);
    // y 270 is the upper edge of the lower line. Rounding to pixels may move the outline a little,
    // so two pixels either way are searched and the first red one ends the loop.
    for (int dy = -2; dy <= 2 && !outlined; ++dy) {
        const QRgb p = selected.pixel(edge.x(), edge.y() + dy);
        outlined = qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
    }
    EXPECT_TRUE(outlined) << "red outline of the focus";
    doc->KillFocusAnnot();
    doc->ClearSelectedAnnots();
    // GetAnnotDict returns a handle on the comment's own dictionary, so removing the key here
    // changes the comment. Without quads the hit test falls back on the rectangle, and the gap now
    // counts as a hit.
    made->GetAnnotDict().remove("QuadPoints");
    EXPECT_TRUE(handler->HitTest(view, made, device(100, 280))) << "the whole rectangle";

    QString title;
    EXPECT_EQ(*handler->GetPropertiesTitle(&title, "x"), QStringLiteral("Hilight Properties"));
    EXPECT_FALSE(handler->CanMove("Highlight"));
    EXPECT_FALSE(handler->CanCopyAnnot("Highlight"));
    qx::pdfcore::IntRect box;
    handler->GetViewBBox(&box, view, made);
    qx::pdfcore::IntRect plain;
    view->PageRectToDevice(made->GetRect(), &plain);
    // The view box is the comment's device rectangle grown by three pixels. Device y runs
    // downwards, so y1 is the bottom edge and grows by adding.
    EXPECT_EQ(box.x0, plain.x0 - 3);
    EXPECT_EQ(box.y1, plain.y1 + 3);
}

TEST_F(TextMarkup, ColourAndOpacityPicksAreOneUndoStep)
{
    open(1);
    IPDE_PageView* view = doc->GetCurrentDocView()->GetPageView(0);
    CPDE_CommentAnnotToolHandler* tool = module->GetTool("Highlight");
    const CFX_QuadArray line {{qx::pdfcore::Point {40, 290}, {200, 290}, {200, 310}, {40, 310}}};
    CPDE_Annot* a = nullptr;
    CPDE_Annot* b = nullptr;
    ASSERT_TRUE(tool->CreateOnPage(view, &a, line));
    ASSERT_TRUE(tool->CreateOnPage(view, &b, line));
    auto* first = dynamic_cast<CPDE_CommentAnnot*>(a);
    auto* second = dynamic_cast<CPDE_CommentAnnot*>(b);
    // The two start with different colours, so an undo that gave both the same old colour would be
    // noticed.
    first->SetColor(0x0000FF, 0);
    second->SetColor(0x00FF00, 0);
    // One comment has no modification date and the other an old one. The undo must therefore
    // remove the date the change added to the first kind and put back the old value on the second.
    second->RemoveModificationDate();
    first->SetModificationDate(CPDE_DateTime(QByteArray("D:20200101120000Z")));
    doc->AddSelectedAnnot(first);
    doc->AddSelectedAnnot(second);
    CPDE_CommentAnnotPropertyTools_Notify* notify = module->GetNotify();
    ASSERT_NE(notify, nullptr);
    notify->OnColorChanged(0xFF0000);
    COLORREF color = 0;
    first->GetColor(&color);
    EXPECT_EQ(color, 0xFF0000u);
    // With two comments selected the step gets a general name; the opacity step below has one
    // comment and is named after its subject.
    EXPECT_EQ(undoText(), QStringLiteral("Change 'Annotions' Color"));
    undo->Undo(doc);
    first->GetColor(&color);
    EXPECT_EQ(color, 0x0000FFu);
    second->GetColor(&color);
    EXPECT_EQ(color, 0x00FF00u);
    CPDE_DateTime date;
    ASSERT_TRUE(first->GetModificationDate(date));
    // The first 16 characters are "D:" and the 14 digits down to the seconds. The time zone after
    // them may be written in more than one way and is left out.
    EXPECT_EQ(date.ToPDFDateString().left(16), QByteArray("D:20200101120000"));
    EXPECT_FALSE(second->GetAnnotDict().contains("M")) << "no date before: none after undo";

    // Opacity 100 -> 40 while tracking: one step; a deleted comment is skipped.
    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(first);
    // The name of the step below the one to come. Seeing it again after one undo proves that the
    // three opacity changes did not leave steps of their own.
    const QString before = undoText();
    notify->OnTrackingBegin();
    for (int percent : {90, 70, 40})
        notify->OnOpacityChanged(percent);
    notify->OnTrackingEnd();
    EXPECT_EQ(undoText(), QStringLiteral("Change 'Hilight' Opacity"));
    int opacity = 0;
    first->GetOpacity(&opacity);
    EXPECT_EQ(opacity, 40);
    undo->Undo(doc);
    first->GetOpacity(&opacity);
    // Back to the value before tracking began, not to 70, the change before the last.
    EXPECT_EQ(opacity, 100);
    EXPECT_EQ(undoText(), before);

    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(second);
    notify->OnTrackingBegin();
    notify->OnOpacityChanged(50);
    // The comment is deselected and deleted between the begin and the end of tracking. From here
    // on `second` must not be used, and the end of tracking must add no step for it.
    doc->ClearSelectedAnnots();
    doc->GetPage(0)->DeleteAnnot(second);
    notify->OnTrackingEnd();  // reads nothing of the deleted comment
    EXPECT_EQ(undoText(), before);

    // Nothing selected: the pick becomes the current tool's colour.
    program.Host()->SetCurrentTool(module->GetTool("Underline"), 1, 0);
    doc->ClearSelectedAnnots();
    notify->OnColorChanged(0x123456);
    EXPECT_EQ(module->GetCurrentColor(), 0x123456u);
}

}  // namespace

namespace {

// The insert tool puts a caret at the focus caret, turned with its text run.
TEST(ProgramTextMarkupCaret, TheCaretFollowsTheDirectionOfItsText)
{
    ProgramFixture program;
    const QString path = program.Folder() + QStringLiteral("/turned.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second page's matrix 0 1 -1 0 150 60 turns the text a quarter turn anticlockwise, its
    // baseline running up from (150, 60). The point (144, 90) below is 30 units along that
    // baseline and 6 above it in the text's own direction, much as (60, 306) lies on the upright
    // page.
    file.write(ProgramFixture::PdfBytesOf({"BT /F1 20 Tf 40 300 Td (upright text) Tj ET",
        "BT /F1 20 Tf 0 1 -1 0 150 60 Tm (turned text) Tj ET"}));
    file.close();
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IReader_TextSelectTool* engine = doc->GetTextSelectTool();
    CPDE_CommentAnnotModule* module = GetCommentAnnotModule(program.Host());
    ASSERT_TRUE(engine && module);
    CPDE_CommentAnnotToolHandler* tool = module->GetTool("Caret");
    // b and c are the turning parts of the caret's matrix: 0 and 0 for upright text, 1 and -1 for
    // the turned run, the same as in its Tm operator.
    const struct {
        int page;
        float x, y;
        float b, c;
    } cases[] = {{0, 60, 306, 0, 0}, {1, 144, 90, 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        CPDE_TextCaret caret;
        ASSERT_TRUE(engine->GetCaretAtPoint(c.page, c.x, c.y, caret));
        // The same caret at both ends makes an empty selection, which gives the tool a position
        // without any text.
        engine->SelectBetweenCarets(c.page, caret, c.page, caret);
        IPDE_PageView* view = doc->GetCurrentDocView()->GetPageView(c.page);
        ASSERT_TRUE(tool->CreateCaretAtSelection(view, 0, {}));
        IPDE_PEPage* page = doc->GetPage(c.page);
        CPDE_CommentAnnot* made = nullptr;
        // Keeps the last comment found; each case works on a page of its own, so that is the one
        // just made.
        for (int i = 0; i < page->CountAnnots(); ++i)
            if (auto* a = dynamic_cast<CPDE_CommentAnnot*>(page->GetAnnot(i)))
                made = a;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetSubtype(), QByteArray("Caret"));
        EXPECT_TRUE(made->GetAnnotDict().get("IT").isName("Caret"));
        EXPECT_EQ(made->GetAnnotDict().get("Subj").toText(), QStringLiteral("Caret"));
        EXPECT_NEAR(made->GetCaretMatrix().b, c.b, 1e-3);
        EXPECT_NEAR(made->GetCaretMatrix().c, c.c, 1e-3);
        ASSERT_TRUE(made->GetAnnotDict().get("Popup").isDictionary());
        EXPECT_TRUE(made->GetAnnotDict().get("Popup").get("Open").toBool()) << "open for typing";
        engine->ClearSelection();
    }
    program.Stop();
}

}  // namespace

TEST_F(TextMarkup, AClosedNoteGetsItsWindowWhenFirstShown)
{
    open(3);
    select(0, 1);
    CPDE_CommentAnnotToolHandler* tool = module->GetTool("Highlight");
    ASSERT_TRUE(tool->CreateFromSelection(doc));
    engine->ClearSelection();
    const std::vector<CPDE_CommentAnnot*> made = comments(1);
    ASSERT_EQ(made.size(), 1u);
    CPDE_CommentAnnot* highlight = made[0];
    CPDE_MarkupAnnotPopup* popup = highlight->GetPopup(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsOpen());
    // Note windows are looked up by page view, so the view has to be the one for page 1, where
    // this highlight lies.
    IPDE_PageView* view = doc->GetPage(1)->GetPageView(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(popup->FindNoteWindow(view), nullptr) << "a closed note builds no window";

    // Opened, the window is made and filled from the comment.
    highlight->ShowPopup(1, nullptr, 0);
    EXPECT_TRUE(popup->IsOpen());
    IPopup_Note* note = popup->FindNoteWindow(view);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsVisible());
    QString author;
    highlight->GetAuthor(&author);
    ASSERT_NE(note->GetRootItem(), nullptr);
    // The window's root item stands for the comment itself, so a matching author shows that the
    // window was filled and not just created.
    EXPECT_EQ(note->GetRootItem()->GetAuthor(), author);

    // Closed again, the window stays and hides.
    highlight->ShowPopup(0, nullptr, 0);
    EXPECT_FALSE(popup->IsOpen());
    ASSERT_EQ(popup->FindNoteWindow(view), note);
    EXPECT_FALSE(note->IsVisible());
}
