// The bookmarks panel in the running program: the page mode opens it, a click goes to the
// bookmark's place (keeping the zoom when asked) or runs its action, and the open state the
// user leaves is saved in /Count.
#include "bookmark_outline.h"
#include "program_fixture.h"

#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "navigation/bookmarks/bmk_panel_handler.h"
#include "navigation/bookmarks/bmk_tree_view.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/web_links.h"
#include "ui/nav_panel.h"
#include "view/doc_view_impl.h"
#include "view/view.h"
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <cmath>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::addBookmark;
using qx::test::ProgramFixture;
using qx::test::setBookmarkDest;

constexpr float kPageHeight = 900;

// Five pages of 600 x 900 points opening with the bookmarks:
//   Chapter (/Count 2): page 1 /FitH 700, with Section A (page 2) and Section B (page 3);
//   Closed (/Count -1): page 4, with Hidden; Web: a URI action; Styled: /F 3 /C [1 0 0].
QString bookmarkedPdf(ProgramFixture& program, const QString& name)
{
    // An unreadable source gives back an empty path instead of stopping the test here; SetUp then
    // fails at its qpdf check, before the program starts.
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(5));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    for (int i = 0; i < 5; ++i)
        qx::pdfcore::setPageBox(doc, i, qx::pdfcore::PageBox::Media, {0, 0, 600, kPageHeight});
    qx::pdfcore::catalog(doc).set("PageMode", Object::name("UseOutlines"));
    // The sign of /Count is the open state and its size the number of descendants shown when open:
    // 2 opens Chapter on its two sections, while -1 below keeps Closed shut over its one child.
    // Adding or removing a section means changing this number too.
    Object chapter = addBookmark(doc, {}, QStringLiteral("Chapter"), 2);
    // Page indexes here start at 0, so 0 is page 1. The top of 700 lies 200 points below the upper
    // edge of the 900-point page, which lets the zoom test tell a scroll to the bookmark's top
    // from a plain jump to the page.
    setBookmarkDest(doc, chapter, 0, "FitH", {700});
    // The last 0 of /XYZ is the zoom, and zero means leaving the current one as it is.
    setBookmarkDest(
        doc, addBookmark(doc, chapter, QStringLiteral("Section A")), 1, "XYZ", {0, 800, 0});
    setBookmarkDest(doc, addBookmark(doc, chapter, QStringLiteral("Section B")), 2, "Fit");
    Object closed = addBookmark(doc, {}, QStringLiteral("Closed"), -1);
    setBookmarkDest(doc, closed, 3, "Fit");
    setBookmarkDest(doc, addBookmark(doc, closed, QStringLiteral("Hidden")), 4, "Fit");
    Object web = addBookmark(doc, {}, QStringLiteral("Web"));
    Object action = Object::newDictionary(doc);
    action.set("S", Object::name("URI"));
    action.set("URI", Object::string("https://example.com/bookmark"));
    web.set("A", action);
    Object styled = addBookmark(doc, {}, QStringLiteral("Styled"));
    // /F is a set of bits, italic 1 and bold 2, so 3 asks for both, as the first test expects of
    // the item's font.
    styled.set("F", Object::integer(3));
    Object red = Object::newArray(doc);
    for (double part : {1.0, 0.0, 0.0})
        red.append(Object::real(part));
    styled.set("C", red);
    const QString path = program.Folder() + u'/' + name;
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

CPDE_BmkTreeCtrl* treeOf(CPE_ChildFrame* frame)
{
    // A missing frame or panel ends in a null tree, which callers must check before use.
    CPE_DockControlBar* pane = frame ? frame->GetNavPanelMgr()->FindPanel("Bookmark") : nullptr;
    return pane ? pane->findChild<CPDE_BmkTreeCtrl*>() : nullptr;
}

QTreeWidgetItem* itemOf(CPDE_BmkTreeCtrl* tree, const char* title)
{
    // The search covers the items that exist in the tree, at any depth. Children of a bookmark
    // that was never opened have no items yet, so a null result also serves the tests as proof
    // that a branch is not loaded.
    const QList<QTreeWidgetItem*> found =
        tree->findItems(QString::fromUtf8(title), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickLabel(CPDE_BmkTreeCtrl* tree, QTreeWidgetItem* item)
{
    // The point comes from the label's own rectangle, not the row's, so the press lands on the
    // text and cannot hit the expand button beside it.
    const QPoint at = tree->LabelRect(item).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ProgramFixture::ProcessEvents();
}

// A press on the item's expand button.
void clickButton(CPDE_BmkTreeCtrl* tree, QTreeWidgetItem* item)
{
    const QRect cell = tree->visualItemRect(item);
    // The button is drawn in the indentation to the left of the item's cell, so the aim is half a
    // step left of it: with an indentation of 20 and a cell starting at x 20, the press is at x
    // 10.
    const QPoint at(cell.left() - tree->indentation() / 2, cell.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ProgramFixture::ProcessEvents();
}

float zoomOf(ProgramFixture& program)
{
    return program.ActiveView()->GetDocView()->GetZoom();
}

class ProgramBookmarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = bookmarkedPdf(program, QStringLiteral("book.pdf"));
        // Checking the file first separates a badly built sample from a failure of the program.
        // QProcess::execute returns a negative code when qpdf cannot be started, so the tests need
        // it on the search path.
        ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        ASSERT_TRUE(program.Start({path}));
        ProgramFixture::ProcessEvents();
        tree = treeOf(program.ActiveFrame());
        ASSERT_NE(tree, nullptr);
        // The panel may appear some events after the document opens, and clicks need a laid-out,
        // visible tree, so every test starts only once it is shown.
        ASSERT_TRUE(ProgramFixture::WaitFor([this] { return tree->isVisible(); }));
    }
    // The preferences are shared by the whole process. Resetting here instead of at the end of the
    // zoom test also covers a run that an ASSERT cuts short.
    void TearDown() override { thePreferences().useHilightType = 0; }

    ProgramFixture program;
    QString path;
    // Borrowed from the first frame's panel and not owned; it must not be used once that frame is
    // closed.
    CPDE_BmkTreeCtrl* tree = nullptr;
};

TEST_F(ProgramBookmarks, ThePageModeOpensTheTreeAndAClickGoesToTheBookmarksPage)
{
    EXPECT_NE(program.Host()->GetModuleByName("NavPanel_Bookmark"), nullptr);
    EXPECT_EQ(program.ActiveFrame()->IsNavPanelHidden("Bookmark"), 0);
    CPE_DockControlBar* pane = program.ActiveFrame()->GetNavPanelMgr()->FindPanel("Bookmark");
    EXPECT_EQ(pane->Info().title, QStringLiteral("Bookmark"));
    // Top-level items are Chapter, Closed, Web and Styled; the nested sections do not count.
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_TRUE(itemOf(tree, "Chapter")->isExpanded());
    EXPECT_EQ(itemOf(tree, "Hidden"), nullptr);  // closed: not loaded yet
    const QFont styled = tree->ItemFont(itemOf(tree, "Styled"));
    EXPECT_TRUE(styled.bold() && styled.italic());
    EXPECT_EQ(tree->LabelText(itemOf(tree, "Styled"), false), QColor(Qt::red));

    // The text selection gives way to the bookmark's, which has nothing to copy or select.
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    auto* impl = dynamic_cast<CPE_DocumentImpl*>(doc);
    ASSERT_NE(impl, nullptr);
    // Starting from a real text selection makes the later handler name meaningful: it has to
    // change from "Text" to "Bookmark" through the click.
    ASSERT_TRUE(doc->SetSelection("Text", doc->GetTextSelectTool()));

    clickLabel(tree, itemOf(tree, "Section B"));
    // Index 2 is page 3, the target of Section B. The move may take several events, hence the wait
    // instead of a direct comparison.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 2; }))
        << "shown: page " << program.PageIndex();
    EXPECT_EQ(doc->GetSelectionHandlerName(), QByteArray("Bookmark"));
    EXPECT_EQ(impl->CanCopy(), 0);
    EXPECT_EQ(impl->CanCut(), 0);
    EXPECT_EQ(impl->CanDelete(), 0);
    EXPECT_EQ(impl->CanSelectAll(), 0);

    // Enter activates the selected item at once.
    tree->setCurrentItem(itemOf(tree, "Section A"));
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 1; }));

    // An action runs through the view.
    QList<QUrl> opened;
    // The opener's function holds a reference to the list, so the list is declared first and
    // outlives it. Returning true reports the address as opened.
    qx::shell::ScopedUrlOpener opener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    clickLabel(tree, itemOf(tree, "Web"));
    // This must stop the test on failure, since first() on an empty list is not allowed. A size of
    // 1 also shows that one click runs the action once.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(), QStringLiteral("https://example.com/bookmark"));
}

TEST_F(ProgramBookmarks, WithTheZoomKeptAFitHBookmarkShowsItsTopAtTheCurrentZoom)
{
    // Both halves start from the same place, page 3 at zoom 2, so that going to Chapter on page 1
    // is a visible move and any change of zoom comes from the click.
    const auto atPage2WithZoom2 = [&] {
        program.ActiveView()->GoToPage(2, nullptr);
        program.ActiveView()->SetZoom(1, 2.0);
        return ProgramFixture::WaitFor(
            [&] { return program.PageIndex() == 2 && std::abs(zoomOf(program) - 2.0f) < 1e-3; });
    };
    // The preference off: /FitH fits the width.
    ASSERT_TRUE(atPage2WithZoom2());
    clickLabel(tree, itemOf(tree, "Chapter"));
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 0; }));
    // The margin of 0.05 is far wider than the 0.001 accepted as "still 2", so rounding cannot
    // pass for a fit to the width.
    EXPECT_GT(std::abs(zoomOf(program) - 2.0f), 0.05f);

    ASSERT_TRUE(atPage2WithZoom2());
    // Set after the view is in place, so the click on Chapter is the step that differs from the
    // first half.
    thePreferences().useHilightType = 1;
    clickLabel(tree, itemOf(tree, "Chapter"));
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 0; }));
    // The position is measured in window coordinates below, so the scroll has to be finished
    // first.
    program.WaitForRendering();
    EXPECT_NEAR(zoomOf(program), 2.0f, 1e-3);
    // Page height 700 must sit at the window's upper edge, y 0, give or take 3 pixels.
    EXPECT_NEAR(program.ClientPoint(0, 0, 700).y(), 0, 3);
}

TEST_F(ProgramBookmarks, TheOpenStateTheUserLeavesIsSavedAndShownAtTheNextOpening)
{
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    clickButton(tree, itemOf(tree, "Chapter"));
    ASSERT_FALSE(itemOf(tree, "Chapter")->isExpanded());
    clickButton(tree, itemOf(tree, "Closed"));
    ASSERT_TRUE(itemOf(tree, "Closed")->isExpanded());
    EXPECT_NE(itemOf(tree, "Hidden"), nullptr);
    // Opening and closing branches is viewing, not editing: it must not mark the document as
    // changed, although the states are written at the next save.
    EXPECT_FALSE(doc->IsModified());

    const QString copy = program.Folder() + QStringLiteral("/copy.pdf");
    // The answer has to be ready before the command runs, because the command asks for the file
    // name while it is being handled.
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);  // "Save As..." of the File menu
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    {
        qx::pdfcore::OpenResult saved = Document::open(copy);
        ASSERT_TRUE(saved);
        // The first outline entry is Chapter and its /Next is Closed. Chapter was collapsed, so
        // its 2 became -2; Closed was expanded over Hidden, so its -1 became 1. The block's end
        // releases the copy before the program opens it later.
        const Object first = qx::pdfcore::catalog(saved.document).getPath("Outlines/First");
        EXPECT_EQ(first.get("Count").toInt(), -2);
        EXPECT_EQ(first.get("Next").get("Count").toInt(), 1);
    }

    // The original opens in a frame of its own, with its own panel window and tree.
    CPE_ChildFrame* first = program.ActiveFrame();
    auto* handler =
        dynamic_cast<CBmkPanelHandler*>(program.Host()->GetPanelHandlerByName("Bookmark"));
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(program.Open(path));
    CPE_ChildFrame* second = program.ActiveFrame();
    ASSERT_NE(second, first);
    CPDE_BmkTreeCtrl* other = treeOf(second);
    ASSERT_TRUE(other && other != tree);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return other->topLevelItemCount() == 4; }));
    // Expanded again, because the save went to the copy and left the original's /Count at 2.
    EXPECT_TRUE(itemOf(other, "Chapter")->isExpanded());
    // The handler keeps one panel window per open frame, and the count has to fall from 2 to 1 to
    // 0 as the frames close.
    EXPECT_EQ(handler->CountPanelWnds(), 2);
    ASSERT_TRUE(second->CloseFrame());
    EXPECT_EQ(handler->CountPanelWnds(), 1);

    // The saved copy shows the states it was saved with.
    ASSERT_TRUE(first->CloseFrame());
    EXPECT_EQ(handler->CountPanelWnds(), 0);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(program.Open(copy));
    CPDE_BmkTreeCtrl* again = treeOf(program.ActiveFrame());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return again->topLevelItemCount() == 4; }));
    EXPECT_FALSE(itemOf(again, "Chapter")->isExpanded());
    // In a fresh tree a closed Chapter has not loaded its sections, so there is no item to find,
    // unlike a branch that is merely collapsed after loading.
    EXPECT_EQ(itemOf(again, "Section A"), nullptr);
    EXPECT_TRUE(itemOf(again, "Closed")->isExpanded());
}

}  // namespace
