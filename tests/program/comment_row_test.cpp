// The comment tools as the tool pane's Comment row and the text-selection menu offer them: the
// text-markup buttons beside the shapes, a highlight dragged over two words, the markup
// commands of a right click on selected text, a colour chosen in the Properties box, and the
// page window repainted at once after an undo, a delete or InvalidateAnnotsBySubtype.
#include "program_fixture.h"
#include "tool_pane_click.h"
#include "undo_steps.h"

#include "annot/annot_handler_mgr.h"
#include "annot/drawing/circle_annot.h"
#include "annot/drawing/square_annot.h"
#include "annot/markup/comment_annot.h"
#include "annot/markup/comment_module.h"
#include "annot/markup/comment_tools.h"
#include "annot/markup/line_style_combo.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/property_pages.h"
#include "editing/cmdlg_color_panel.h"
#include "editing/property_sheet.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/text_select.h"

#include "dialog_script.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Collects the annotations of the page that are of class T, in page order. The list is a snapshot
// of pointers owned elsewhere, so the tests build a new one after each change, such as a delete or
// an undo.
template <class T> std::vector<T*> annotsOn(IPDE_PEPage* page)
{
    std::vector<T*> out;
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* a = dynamic_cast<T*>(page->GetAnnot(i)))
            out.push_back(a);
    return out;
}

// What the page window shows now, read from the window's backing store without painting.
QImage shown(ProgramFixture& program)
{
    // Waiting paint events are handled first, so a repaint that was asked for is in the picture
    // and one that was not asked for is missing from it. Grabbing the widget itself would draw it
    // afresh and hide that difference.
    ProgramFixture::ProcessEvents();
    QWidget* window = program.PageWindow();
    QWidget* top = window->window();
    // The grab is taken from the top-level window, so the page window's corner is needed in that
    // window's coordinates.
    const QPoint at = window->mapTo(top, QPoint(0, 0));
    return window->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), window->width(), window->height())
        .toImage();
}

// Accepts strong red only. White fails on green and blue, pure blue fails on red, and a
// half-blended edge pixel such as 255, 128, 128 is refused too.
bool reddish(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

// Whether any pixel within `radius` of `pt` is reddish.
bool redNear(const QImage& image, const QPoint& pt, int radius = 3)
{
    // The default radius of 3 looks at 7 by 7 pixels, which allows for rounding from page points
    // to pixels and for thin lines.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = pt + QPoint(dx, dy);
            // Positions outside the picture are skipped, since a pixel may be read only inside it.
            if (image.rect().contains(p) && reddish(image.pixel(p)))
                return true;
        }
    return false;
}

// Opens a one-page document for each test and keeps pointers that belong to the running program;
// they are not valid after TearDown stops it.
class ProgramCommentRow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(1));
        // The zoom is fixed before the rendering is awaited, so that the same page points fall on
        // the same pixels in each test.
        program.ActiveView()->SetZoom(1, 1.0);
        ASSERT_TRUE(program.WaitForRendering());
        host = program.Host();
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
        page = doc->GetPage(0);
        module = GetCommentAnnotModule(host);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { program.Stop(); }

    // "alpha beta" of the text line, dragged with the current tool.
    void dragOverTwoWords()
    {
        // The drag starts half a point inside the line's first letter at x 40 and ends at 133,
        // just inside the last letter of "beta", which ends near 133.4. The next word starts at
        // 139 and is not reached.
        program.Drag(program.ClientPoint(0, 40.5f, 306), program.ClientPoint(0, 133, 306));
        ProgramFixture::ProcessEvents();
    }

    ProgramFixture program;
    CPE_AppImpl* host = nullptr;
    IPDE_PEDocument* doc = nullptr;
    IPDE_PEPage* page = nullptr;
    CPDE_CommentAnnotModule* module = nullptr;
};

// Goes the user's way: opens the Comment row, checks the order and look of its buttons, picks the
// highlight tool and drags it over two words, then measures the quad that was written.
TEST_F(ProgramCommentRow, TheHighlightButtonIsOnTheRowAndMarksExactlyTheDraggedWords)
{
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_ToolBtn* comment = pane->FindButton("Comment");
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(comment->subGroup, nullptr);
    QList<QByteArray> names;
    for (CPE_ToolBtn* b : comment->subGroup->buttons)
        names.append(b->name);
    // Only the first eight names are compared, ending with the separator at index 7; the first
    // shape is therefore expected at index 8.
    EXPECT_EQ(names.mid(0, 8),
        (QList<QByteArray> {"AnnotNote", "AnnotHighlight", "AnnotUnderline", "AnnotStrikeout",
            "AnnotSquiggly", "AnnotReplace", "AnnotInsert", "SepAnnots"}));
    EXPECT_EQ(names.indexOf("AnnotLine"), 8) << "the shapes follow the separator";

    qx::test::clickToolPaneButton(program, "Comment", false);
    ASSERT_TRUE(comment->subGroup->visible);
    for (const char* name : {"AnnotNote", "AnnotHighlight", "AnnotUnderline", "AnnotStrikeout",
             "AnnotSquiggly", "AnnotReplace", "AnnotInsert", "AnnotLine", "AnnotPolyline"}) {
        // The loop below reads the button's rectangle again on each pass, because scrolling the
        // row moves it. It gives up after four clicks on the arrow.
        CPE_ToolBtn* b = pane->FindButton(name);
        ASSERT_NE(b, nullptr) << name;
        // A row wider than the pane is scrolled to the button with its arrow.
        for (int i = 0; i < 4 && !pane->rect().contains(b->rect); ++i)
            if (QToolButton* on = pane->RowScrollButton(true); on && on->isEnabled())
                on->click();
        EXPECT_TRUE(pane->rect().contains(b->rect)) << name << " is on screen";
        // A button may show a label or an image; one of the two is enough.
        EXPECT_FALSE(b->label.isEmpty() && b->image.isNull()) << name << " shows something";
        EXPECT_FALSE(b->tooltip.isEmpty()) << name;
    }
    qx::test::clickToolPaneButton(program, "AnnotHighlight", false);
    // The button has to select the very tool object the comment module hands out under
    // "Highlight".
    ASSERT_EQ(host->GetCurrentTool(), module->GetTool("Highlight"));

    dragOverTwoWords();
    const std::vector<CPDE_CommentAnnot*> made = annotsOn<CPDE_CommentAnnot>(page);
    ASSERT_EQ(made.size(), 1u);
    const Object dict = made[0]->GetAnnotDict();
    EXPECT_TRUE(dict.get("Subtype").isName("Highlight"));
    const Object quads = dict.get("QuadPoints");
    ASSERT_EQ(quads.size(), 8) << "one line";
    // A quad is four points of two numbers, so eight numbers mean one quad for one line of text.
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    // Even places hold x and odd places y. Taking the smallest and largest of each makes the test
    // independent of the order of the corners.
    for (int i = 0; i < 8; i += 2) {
        left = std::min(left, float(quads.at(i).toReal()));
        right = std::max(right, float(quads.at(i).toReal()));
        bottom = std::min(bottom, float(quads.at(i + 1).toReal()));
        top = std::max(top, float(quads.at(i + 1).toReal()));
    }
    // Helvetica 20 at x 40: "alpha" 48.92 wide, a space of 5.56, "beta" 38.92; "gamma" starts
    // at 139.
    EXPECT_NEAR(left, 40, 0.5);
    // The widths above add up to 40 + 48.92 + 5.56 + 38.92 = 133.40. Half a point of tolerance is
    // far less than the space before the next word, so a mark that ran on would fail.
    EXPECT_NEAR(right, 133.4, 0.5);
    EXPECT_LT(bottom, 300);
    EXPECT_GT(top, 310);
    // The highlight must have its own normal appearance stream, which viewers draw from.
    EXPECT_TRUE(dict.get("AP").get("N").isStream());
}

// Runs each of the four commands on a new selection of the same words. The comments of earlier
// rounds stay on the page, so the page holds one more after each round.
TEST_F(ProgramCommentRow, ARightClickOnSelectedTextOffersTheMarkupCommands)
{
    const struct {
        const char* command;
        const char* subtype;
    } cases[] = {
        {"&Highlight", "Highlight"},
        {"&Underline", "Underline"},
        {"&Strikeout", "StrikeOut"},
        {"S&quiggly", "Squiggly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        // The tool and the selection are set up again in each round, because the command of the
        // round before has cleared the selection.
        host->SetCurrentToolByName("Select Text", 0);
        dragOverTwoWords();
        ASSERT_TRUE(doc->GetTextSelectTool()->HasSelection());
        const QStringList menu = program.CaptureMenu(
            [&] { program.Click(program.ClientPoint(0, 60, 306), Qt::RightButton); },
            QString::fromLatin1(c.command));
        // The full list is compared each time, so the menu must stay the same even when the words
        // under the pointer have been marked already.
        EXPECT_EQ(menu,
            (QStringList {QStringLiteral("Cop&y\tCtrl+C"), QStringLiteral("Se&lect All\tCtrl+A"),
                QStringLiteral("&Highlight"), QStringLiteral("&Underline"),
                QStringLiteral("&Strikeout"), QStringLiteral("S&quiggly"),
                QStringLiteral("&Replace")}));
        std::vector<CPDE_CommentAnnot*> made;
        // Comments made in earlier rounds are still on the page; the subtype picks out the one
        // made now, and there must be exactly one.
        for (CPDE_CommentAnnot* a : annotsOn<CPDE_CommentAnnot>(page))
            if (a->GetSubtype() == c.subtype)
                made.push_back(a);
        ASSERT_EQ(made.size(), 1u);
        const Object dict = made[0]->GetAnnotDict();
        EXPECT_EQ(dict.get("QuadPoints").size(), 8);
        const qx::pdfcore::Rect r = made[0]->GetRect();
        // The two words are about 93.4 points wide, from 40 to 133.4.
        EXPECT_GT(r.x1 - r.x0, 90) << "the two words, not an empty rectangle";
        EXPECT_TRUE(dict.get("AP").get("N").isStream());
        EXPECT_FALSE(doc->GetTextSelectTool()->HasSelection());
    }
}

// Changes a square from blue to red through the colour dialog, then checks each place where the
// change must arrive: the dictionary, the appearance stream, the button, the screen and the undo
// list.
TEST_F(ProgramCommentRow, ARedChosenInPropertiesIsWrittenRepaintedAndUndoneInOneStep)
{
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(
        page->CreateAnnot("Square", qx::pdfcore::Rect {60, 120, 160, 200}));
    ASSERT_NE(square, nullptr);
    // Colour values have red in the lowest byte and blue in the highest, so 0xFF0000 is blue and
    // 0x0000FF is red.
    square->SetColor(0xFF0000, 0);  // blue
    square->SetBorderWidth(3);
    square->UpdateAppearance();
    // The setters and UpdateAppearance do not repaint the window by themselves, so the views are
    // invalidated to bring the new square on screen.
    doc->InvalidateOtherViews(nullptr);
    host->SetCurrentToolByName("Annot", 0);
    // The middle of the left edge, halfway between 120 and 200. The square has no fill, so the
    // clicks go to its frame.
    const QPoint edge = program.ClientPoint(0, 60, 160);
    // The middle of the bottom edge, away from the handles and the selection frame.
    const QPoint bottom = program.ClientPoint(0, 90, 121.5f);
    // Gives the later check for red its meaning: the same spot is not red while the square is
    // blue.
    ASSERT_FALSE(redNear(shown(program), bottom));

    program.Click(edge);
    ASSERT_EQ(doc->CountSelectedAnnots(), 1);
    const QStringList menu = program.CaptureMenu(
        [&] { program.Click(edge, Qt::RightButton); }, QStringLiteral("&Properties"));
    ASSERT_TRUE(menu.contains(QStringLiteral("&Properties")));
    CPDE_MarkupAnnotPropertyAppearance* appearance = GetMarkupModule(host)->GetAppearancePage();
    ASSERT_NE(appearance, nullptr);
    ASSERT_TRUE(appearance->ColorButton()->isVisible());

    // The cell is found by its colour and not by a fixed number, so the test does not depend on
    // the layout of the panel. If no cell is pure red the value stays -1 and the test stops.
    int red = -1;
    for (int i = 1; i <= 91 && red < 0; ++i)
        if (CPDE_CMDlg_ColorPanel::GetCellColor(i, 0) == 0x0000FF)
            red = i;
    ASSERT_GT(red, 0);
    // The script has to exist before the button is clicked, because it answers the dialog that the
    // click opens.
    qx::test::DialogScript script;
    script.steps.push_back([red](QDialog* dialog) {
        auto* panel = qobject_cast<CPDE_CMDlg_ColorPanel*>(dialog);
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->GetCellRect(red).center());
    });
    QTest::mouseClick(appearance->ColorButton(), Qt::LeftButton);
    ProgramFixture::ProcessEvents();
    // Exactly one dialog was opened, so the script's single step was enough.
    ASSERT_EQ(script.shown.size(), 1);
    // Three numbers mean an RGB colour, each part from 0 to 1.
    const Object c = square->GetAnnotDict().get("C");
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c.at(0).toReal(), 1.0);
    EXPECT_EQ(c.at(1).toReal(), 0.0);
    EXPECT_EQ(c.at(2).toReal(), 0.0);
    // RG sets the stroke colour in a content stream. It must come first, which shows that the
    // stream was written again and not only /C changed.
    EXPECT_TRUE(square->GetAnnotDict().get("AP").get("N").readDecoded().startsWith("1.000 0.000 "
                                                                                   "0.000 RG"));
    EXPECT_EQ(appearance->ColorButton()->GetColor(), 0x0000FFu);
    EXPECT_TRUE(redNear(shown(program), bottom)) << "repainted red at once";
    EXPECT_EQ(
        qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Annotations Properties"));

    // Back to the page window.
    program.MainFrame()->activateWindow();
    // Choosing the colour happened in the Properties box, so the test waits until the main window
    // is active before it sends keys meant for the page.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.MainFrame()->isActiveWindow(); }));
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    COLORREF back = 0;
    ASSERT_TRUE(square->GetColor(&back));
    // A single Ctrl+Z gives the blue back, so the colour change was one step.
    EXPECT_EQ(back, 0xFF0000u);
    EXPECT_FALSE(redNear(shown(program), bottom)) << "blue again at once";
    program.Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(square->GetColor(&back));
    EXPECT_EQ(back, 0x0000FFu) << "Ctrl+Y redoes";
}

// Tries the thickness arrow, the line style list and the fill button one after another, and counts
// the undo steps against the number at the start.
TEST_F(ProgramCommentRow, PropertiesWriteThicknessLineStylesAndFill)
{
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(
        page->CreateAnnot("Square", qx::pdfcore::Rect {60, 120, 160, 200}));
    ASSERT_NE(square, nullptr);
    square->SetBorderWidth(1);
    square->UpdateAppearance();
    host->SetCurrentToolByName("Annot", 0);
    const QPoint edge = program.ClientPoint(0, 60, 160);
    program.Click(edge);
    ASSERT_EQ(doc->CountSelectedAnnots(), 1);
    program.CaptureMenu(
        [&] { program.Click(edge, Qt::RightButton); }, QStringLiteral("&Properties"));
    CPDE_MarkupAnnotPropertyAppearance* appearance = GetMarkupModule(host)->GetAppearancePage();
    ASSERT_TRUE(appearance->ThicknessSpin()->isVisible());
    // The dictionary is fetched once and read again after each change; it is the comment's live
    // dictionary and not a copy.
    const Object dict = square->GetAnnotDict();
    // The starting width is read back from the square, so the check on the arrow is about a change
    // of one and not a fixed value.
    int width = 0;
    ASSERT_TRUE(square->GetBorderWidth(&width));
    // Later checks are relative to this count, so steps recorded while the test was set up do not
    // matter.
    const int before = qx::test::undoStepCount(host, doc);

    // The up arrow of the spin: one more.
    QScrollBar* spin = appearance->ThicknessSpin();
    // Two pixels from the top of a vertical scroll bar is its up arrow.
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
    int now = 0;
    ASSERT_TRUE(square->GetBorderWidth(&now));
    EXPECT_EQ(now, width + 1);
    EXPECT_EQ(appearance->ThicknessField()->text(), QString::number(width + 1));
    EXPECT_EQ(qx::test::undoStepCount(host, doc), before + 1);

    // Line styles: a dash preset writes /D, a cloud /BE; each one step.
    CPDE_MarkupAnnotComboBox* styles = appearance->LineStyleList();
    ASSERT_EQ(styles->count(), 9);
    // Setting the index in code does not emit activated, which Qt keeps for choices made by the
    // user. The signal is therefore sent by hand to run the page's handler.
    auto choose = [&](int entry) {
        styles->setCurrentIndex(entry);
        emit styles->activated(entry);
        ProgramFixture::ProcessEvents();
    };
    choose(3);
    EXPECT_TRUE(dict.get("BS").get("S").isName("D"));
    const Object dash = dict.get("BS").get("D");
    ASSERT_EQ(dash.size(), 2);
    EXPECT_EQ(dash.at(0).toInt(), 4);
    // The dash array must also reach the appearance stream, as the d operator with phase 0; /BS
    // alone would not change what is drawn.
    EXPECT_TRUE(dict.get("AP").get("N").readDecoded().contains("[4 4]0 d"))
        << dict.get("AP").get("N").readDecoded().replace('\n', ' ').constData();
    // Entry 8 is the last of the nine. It writes a border effect, /BE with style C and intensity
    // 2.
    choose(8);
    EXPECT_TRUE(dict.get("BE").get("S").isName("C"));
    EXPECT_EQ(dict.get("BE").get("I").toInt(), 2);
    EXPECT_EQ(styles->currentIndex(), 8);
    // One step each for the arrow, the dash and the cloud makes three.
    EXPECT_EQ(qx::test::undoStepCount(host, doc), before + 3);
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(dict.get("BE").get("S").isName("C")) << "the cloud undone in one step";
    // The dash was chosen before the cloud, so undoing the cloud must leave it in place.
    EXPECT_TRUE(dict.get("BS").get("S").isName("D"));

    // The fill: no colour at first, then the panel's first colour cell.
    qx::test::DialogScript script;
    script.steps.push_back([](QDialog* dialog) {
        auto* panel = qobject_cast<CPDE_CMDlg_ColorPanel*>(dialog);
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->GetCellRect(1).center());
    });
    ASSERT_TRUE(appearance->FillButton()->isVisible());
    QTest::mouseClick(appearance->FillButton(), Qt::LeftButton);
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(script.shown.size(), 1);
    // Three numbers in /IC are an RGB fill colour.
    EXPECT_EQ(dict.get("IC").size(), 3);
}

// Moves a red ring 100 points down, undoes and redoes the move, and looks each time at both
// places, since a missing repaint can leave the old ring standing as well as hide the new one.
TEST_F(ProgramCommentRow, CtrlZAfterMovingAnEllipseRestoresTheOldPixelsAtOnce)
{
    auto* oval = dynamic_cast<CPDE_DrawingAnnotCircle*>(
        page->CreateAnnot("Circle", qx::pdfcore::Rect {60, 200, 120, 260}));
    ASSERT_NE(oval, nullptr);
    oval->SetColor(0x0000FF, 0);
    oval->SetBorderWidth(3);
    oval->UpdateAppearance();
    doc->InvalidateOtherViews(nullptr);
    host->SetCurrentToolByName("Annot", 0);
    // The ring at 45 degrees down left, away from the handles, and 100 points lower.
    const QPoint oldLeft = program.ClientPoint(0, 69.85f, 209.85f);
    // The circle's centre is 90, 230. The middle of the 3 point line lies 28.5 from it, and 28.5
    // times 0.7071 is 20.15, which gives 69.85 and 209.85; the moved ring is at 109.85.
    const QPoint newLeft = program.ClientPoint(0, 69.85f, 109.85f);
    QImage image = shown(program);
    // Both spots are tested before the move, so the later checks show a real change.
    ASSERT_TRUE(redNear(image, oldLeft));
    ASSERT_FALSE(redNear(image, newLeft));

    // The click selects the ring first; the drag then moves the selected comment.
    program.Click(oldLeft);
    ASSERT_EQ(oval->IsSelected(), 1);
    program.Drag(oldLeft, newLeft);
    // The lower edge goes from 200 to about 100. Two points are allowed because the drag is made
    // in whole pixels.
    ASSERT_NEAR(oval->GetRect().y0, 100, 2);
    image = shown(program);
    EXPECT_FALSE(redNear(image, oldLeft));
    EXPECT_TRUE(redNear(image, newLeft));

    program.Key(Qt::Key_Z, Qt::ControlModifier);
    // The undo is held to a tighter limit than the drag, as it must bring back the old rectangle
    // and not a move in the other direction.
    ASSERT_NEAR(oval->GetRect().y0, 200, 0.5);
    image = shown(program);
    EXPECT_TRUE(redNear(image, oldLeft)) << "drawn back at once";
    EXPECT_FALSE(redNear(image, newLeft)) << "gone from where it was moved to";

    program.Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_NEAR(oval->GetRect().y0, 100, 2);
    image = shown(program);
    EXPECT_FALSE(redNear(image, oldLeft));
    EXPECT_TRUE(redNear(image, newLeft));
}

// Checks first that a delete and its undo reach the screen without further help, and then that a
// silent change reaches it only through a repaint of the matching subtype.
TEST_F(ProgramCommentRow, ADeletedRectangleGoesAtOnceAndSubtypeRepaintsReachTheWindow)
{
    auto* kept = dynamic_cast<CPDE_DrawingAnnotSquare*>(
        page->CreateAnnot("Square", qx::pdfcore::Rect {160, 120, 260, 200}));
    // The two squares are 20 points apart, from x 140 to 160, so the spot tested on one shows
    // nothing of the other.
    auto* doomed = dynamic_cast<CPDE_DrawingAnnotSquare*>(
        page->CreateAnnot("Square", qx::pdfcore::Rect {40, 120, 140, 200}));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(doomed, nullptr);
    for (CPDE_DrawingAnnotSquare* s : {kept, doomed}) {
        s->SetColor(0x0000FF, 0);
        s->SetBorderWidth(3);
        s->UpdateAppearance();
    }
    doc->InvalidateOtherViews(nullptr);
    host->SetCurrentToolByName("Annot", 0);
    const QPoint doomedEdge = program.ClientPoint(0, 40, 160);
    const QPoint keptEdge = program.ClientPoint(0, 160, 160);
    // The square must be on screen first, or its absence after the delete would prove nothing.
    ASSERT_TRUE(redNear(shown(program), doomedEdge));

    program.Click(doomedEdge);
    ASSERT_EQ(doomed->IsSelected(), 1);
    program.Key(Qt::Key_Delete);
    // The page is asked again after the delete, and the pointer to the deleted square is not used
    // from here on.
    EXPECT_EQ(annotsOn<CPDE_DrawingAnnotSquare>(page).size(), 1u);
    EXPECT_FALSE(redNear(shown(program), doomedEdge)) << "no part of it stays drawn";
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    // The undo is checked by the number of squares on the page, not through the old pointer.
    ASSERT_EQ(annotsOn<CPDE_DrawingAnnotSquare>(page).size(), 2u);
    EXPECT_TRUE(redNear(shown(program), doomedEdge)) << "back at once";

    // A change that repaints nothing shows once its subtype is repainted, and only then.
    kept->SetColor(0xFF0000, 0);
    // The appearance is blue from here on, while the window still shows the red pixels it drew
    // before.
    kept->UpdateAppearance();
    EXPECT_TRUE(redNear(shown(program), keptEdge)) << "not repainted yet";
    const QByteArray circle("Circle");
    // A subtype that does not match must leave the window as it is. The old red still showing
    // proves that the call does not simply repaint everything.
    doc->InvalidateAnnotsBySubtype(&circle);
    EXPECT_TRUE(redNear(shown(program), keptEdge)) << "not a circle";
    const QByteArray squareName("Square");
    doc->InvalidateAnnotsBySubtype(&squareName);
    // With the matching subtype the same spot is drawn from the new appearance, with no other
    // change in between.
    EXPECT_FALSE(redNear(shown(program), keptEdge)) << "repainted blue";
}

}  // namespace
