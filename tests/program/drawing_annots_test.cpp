// Drawing comments in the running program: the "jkw_drawingannot" module from its row of the
// module table, its settings, its toolbar and button callbacks, and the XOR figures of the real
// page window.
#include "interop.h"
#include "program_fixture.h"
#include "undo_steps.h"

#include "annot/annot_handler_mgr.h"
#include "annot/annot_module.h"
#include "annot/drawing/circle_annot.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_module.h"
#include "annot/drawing/drawing_toolbar.h"
#include "annot/drawing/ellipse_handler.h"
#include "annot/drawing/ellipse_tool.h"
#include "annot/drawing/rectangle_handler.h"
#include "annot/drawing/rectangle_tool.h"
#include "annot/drawing/square_annot.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/save.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "view/xor_figures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>

namespace {

using qx::test::ProgramFixture;

// Exercises the drawing module inside the running program, from its settings and button callbacks
// to rectangles and ovals drawn, dragged and resized on the page window. Tests that measure pin
// the screen to 96 dpi and the zoom to a known value, which fixes how many points a pixel covers,
// and give the provider back at the end. Shapes are looked up through the page or by their
// dictionary after undo, redo or a restart, because the objects behind earlier pointers may be
// gone. Several tests end by saving the document and checking the file with outside tools.
TEST(ProgramDrawingAnnots, TheModuleLoadsFromItsRowAndReadsKeepToolSelectedOnce)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();
    auto* module =
        dynamic_cast<CPDE_DrawingAnnotModule*>(host->GetModuleByName("jkw_drawingannot"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetDrawingAnnotModule(host), module);
    EXPECT_EQ(module->IsKeepToolSelected(), 1) << "missing: 1";
    ASSERT_NE(module->GetToolbarHandler(), nullptr);
    ASSERT_NE(module->GetPreferencePage(), nullptr);

    // No document: the toolbar handler and every button callback refuse.
    qx::view::PDE_CmdUI ui;
    EXPECT_EQ(module->GetToolbarHandler()->UpdateButton(1, &ui), 0);
    // Both fields are checked: enabled could be false merely because nobody set it, and enableSet
    // shows that the handler answered.
    EXPECT_TRUE(ui.enableSet);
    EXPECT_FALSE(ui.enabled);
    // The callbacks get the host and a tool through this struct. A valid tool is passed, so the
    // refusal can only come from the missing document.
    PDE_DrawingToolButtonData data {host, host->GetToolByName("Hand")};
    EXPECT_EQ(DrawingToolButtonEnabled(&data), 0);

    // A change takes effect at the next start.
    host->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 0);
    EXPECT_EQ(module->IsKeepToolSelected(), 1);
    // Stopping ends the host and its modules, so the module pointer from above must not be used
    // after this; the new one is fetched from the new host.
    program.Stop();
    ASSERT_TRUE(program.Start());
    EXPECT_EQ(GetDrawingAnnotModule(program.Host())->IsKeepToolSelected(), 0);
}

TEST(ProgramDrawingAnnots, ButtonsAndPermissionsFollowTheActiveDocument)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(host);
    ASSERT_NE(module, nullptr);
    IPDE_Tool* hand = host->GetToolByName("Hand");
    ASSERT_NE(hand, nullptr);
    qx::view::PDE_CmdUI ui;
    // The same handler call that gave 0 without a document gives 1 now, so the answer follows the
    // active document and is not fixed at start.
    EXPECT_EQ(module->GetToolbarHandler()->UpdateButton(1, &ui), 1);
    EXPECT_TRUE(ui.enabled);
    PDE_DrawingToolButtonData data {host, hand};
    EXPECT_EQ(DrawingToolButtonEnabled(&data), 1);
    // Executing a button makes its tool the current one, and the checked state follows from that.
    DrawingToolButtonExecute(&data);
    EXPECT_EQ(host->GetCurrentTool(), hand);
    EXPECT_EQ(DrawingToolButtonChecked(&data), 1);

    // The hand tool is no drawing tool: a permission change leaves it current.
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    host->FirePermissionsChanged(doc);
    EXPECT_EQ(host->GetCurrentTool(), hand);
    // Leaving the application or pages about to go drop nothing and keep the tool.
    host->FireActivateApp(0);
    EXPECT_EQ(host->GetCurrentTool(), hand);
}

TEST(ProgramDrawingAnnots, AFigureDrawnTwiceOnThePageWindowLeavesItsPixels)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    CPE_Preview* window = program.PageWindow();
    ProgramFixture::ProcessEvents();
    // Taken after pending paints have been processed; a late repaint would otherwise show up as a
    // difference in the comparisons below.
    const QImage before = window->grab().toImage();

    // Page coordinates grow upwards and window coordinates downwards, so the point with the larger
    // y is the top-left corner and the rectangle comes out with x0 < x1 and y0 < y1.
    const QPoint a = program.ClientPoint(0, 60, 385);
    const QPoint b = program.ClientPoint(0, 250, 330);
    const qx::pdfcore::IntRect rect {a.x(), a.y(), b.x(), b.y()};
    DrawXorRectangle(pv, &rect, 0x0000FF);
    // The drawing call records a figure for the window, and the next paint shows it; nothing is on
    // the screen before events are processed.
    ASSERT_EQ(qx::view::XorFiguresOf(window).size(), 1u);
    ProgramFixture::ProcessEvents();
    const QImage drawn = window->grab().toImage();
    // The outline is the page's white turned into NOT(white XOR feedback colour).
    const QRgb white = before.pixel(a.x(), a.y());
    EXPECT_EQ(white & 0xFFFFFF, 0xFFFFFFu);
    // Over white the formula gives the feedback colour itself: for red, FF XOR 55 is AA and its
    // complement is 55. The mask drops the alpha byte from both sides.
    EXPECT_EQ(drawn.pixel(a.x(), a.y()) & 0xFFFFFF, qRgb(0x55, 0xAA, 0xAA) & 0xFFFFFF);
    // The right edge is exclusive, so the outline's last column is b.x() - 1. The sample is taken
    // halfway down, clear of the corners.
    EXPECT_EQ(
        drawn.pixel(b.x() - 1, (a.y() + b.y()) / 2) & 0xFFFFFF, qRgb(0x55, 0xAA, 0xAA) & 0xFFFFFF);
    EXPECT_EQ(drawn.pixel((a.x() + b.x()) / 2, (a.y() + b.y()) / 2),
        before.pixel((a.x() + b.x()) / 2, (a.y() + b.y()) / 2))
        << "the inside stays";

    // The same figure drawn again cancels the first. Rectangle and colour must be the same as
    // before, or a second figure would be added instead.
    DrawXorRectangle(pv, &rect, 0x0000FF);
    EXPECT_TRUE(qx::view::XorFiguresOf(window).empty());
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(window->grab().toImage(), before);

    // An ellipse and a segment the same way; an empty rectangle draws nothing.
    DrawXorEllipse(pv, &rect, 0x00FF00);
    DrawXorSegment(pv, qx::pdfcore::Point {50, 50}, qx::pdfcore::Point {250, 300}, 0xFF0000);
    // Both x values are the same, so the width is 0 and no figure is recorded: the count stays at
    // 2.
    const qx::pdfcore::IntRect empty {a.x(), a.y(), a.x(), b.y()};
    DrawXorRectangle(pv, &empty, 0);
    EXPECT_EQ(qx::view::XorFiguresOf(window).size(), 2u);
    ProgramFixture::ProcessEvents();
    EXPECT_NE(window->grab().toImage(), before);
    // The segment drawn last is removed first. Each figure is found by its own values, so the
    // ellipse is left for the next call.
    DrawXorSegment(pv, qx::pdfcore::Point {50, 50}, qx::pdfcore::Point {250, 300}, 0xFF0000);
    DrawXorEllipse(pv, &rect, 0x00FF00);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(window->grab().toImage(), before);
}

// Rectangles of a document go to the module's "Square" handler: its objects, its hit band, its
// handles and its visibility rule, on the real page window at 100 %.
TEST(ProgramDrawingAnnots, RectanglesAreHitInTheirBandAndHiddenOnesShowOnlyWhenHovered)
{
    // Hit distances are converted from pixels to points by the screen's dpi. A fixed 96 makes the
    // limits below the same on any machine: 5 px are 5 * 72 / 96 = 3.75 points.
    SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotRectangleAnnotHandler* handler =
        GetDrawingAnnotModule(host)->GetRectangleHandler();
    ASSERT_NE(handler, nullptr);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(
        page->CreateAnnot("Square", qx::pdfcore::Rect {50, 200, 150, 300}));
    ASSERT_NE(square, nullptr);
    square->SetColor(MakeColorRef(255, 0, 0), 0);
    square->SetBorderWidth(1);
    // Colour and width change only the dictionary's values; the appearance has to be rebuilt
    // before the page shows them.
    square->UpdateAppearance();
    IPDE_PageView* pv = page->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    // The hit points below hold only at 100 %, so the zoom that was really reached is checked
    // first.
    ASSERT_NEAR(pv->GetZoom(), 1.0, 1e-3);

    // The handler reacts under the select and hand tools but not while text is being selected,
    // where the mouse belongs to the text.
    host->SetCurrentToolByName("Annot", 0);
    EXPECT_EQ(handler->IsInteractive(square), 1);
    host->SetCurrentToolByName("Hand", 0);
    EXPECT_EQ(handler->IsInteractive(square), 1);
    host->SetCurrentToolByName("Select Text", 0);
    EXPECT_EQ(handler->IsInteractive(square), 0);
    QString title;
    EXPECT_EQ(*handler->GetPropertiesTitle(&title, {}), "Rectange Properties");

    // The band: 3.75 points outside (5 px) to 0.375 points inside the drawn edge.
    auto device = [&](float x, float y) {
        int dx = 0, dy = 0;
        // Page points become whole device pixels here, so each probe can be off by a fraction of a
        // pixel. The points are chosen well away from the limits of the band.
        pv->PagePointToDevice(x, y, &dx, &dy);
        return QPoint(dx, dy);
    };
    EXPECT_TRUE(handler->HitTest(pv, square, device(50, 250)));
    // The left edge is at x = 50. 47 is 3 points outside and within 3.75; 45 is 5 points outside
    // and misses; 52 is 2 points inside and beyond 0.375.
    EXPECT_TRUE(handler->HitTest(pv, square, device(47, 250)));
    EXPECT_FALSE(handler->HitTest(pv, square, device(45, 250)));
    EXPECT_FALSE(handler->HitTest(pv, square, device(52, 250))) << "2 points inside misses";
    EXPECT_FALSE(handler->HitTest(pv, square, device(100, 250)));
    square->SetInteriorColor(MakeColorRef(0, 0, 255), 0);
    EXPECT_TRUE(handler->HitTest(pv, square, device(100, 250))) << "filled: anywhere";
    EXPECT_TRUE(handler->HitTest(pv, square, device(47, 250)));
    // The second argument 1 takes the fill away again, so the visibility checks that follow deal
    // with an outline only.
    square->SetInteriorColor(0, 1);

    // NoView with ToggleNoView: drawn only while hovered; NoView alone never (the select tool
    // edits rectangles, so hidden ones keep their handler).
    host->SetCurrentToolByName("Annot", 0);
    // In a PDF annotation's flags 0x20 is NoView and 0x100 is ToggleNoView.
    square->SetFlags(0x20 | 0x100);
    square->SetHover(0);
    CPE_Preview* window = program.PageWindow();
    const QPoint edge = device(50, 250);
    // Repaints the window and looks for the red border. Three neighbouring pixels are tried
    // because the edge may round to either side, and the colour limits leave room for smoothed
    // edges.
    auto redAtEdge = [&] {
        window->update();
        ProgramFixture::ProcessEvents();
        const QImage shot = window->grab().toImage();
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = shot.pixelColor(edge + QPoint(dx, 0));
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(redAtEdge());
    handler->OnMouseEnter(pv, square);
    EXPECT_EQ(square->GetHover(), 1);
    EXPECT_TRUE(redAtEdge());
    handler->OnMouseLeave(pv, square);
    EXPECT_FALSE(redAtEdge());
    square->SetFlags(0x20);
    // Hover is set directly this time, to show that without ToggleNoView it does not bring the
    // rectangle back.
    square->SetHover(1);
    EXPECT_FALSE(redAtEdge());
    // Flag 4 is Print alone. With NoView gone the rectangle shows again.
    square->SetFlags(4);
    EXPECT_TRUE(redAtEdge());
    // The provider is set by a free function and so outlasts the fixture; it is taken out here so
    // that later tests do not inherit it.
    SetDrawingScreenDpiProvider({});
}

// Moves keep the rectangle's size and resizes change its drawn rectangle, each one undo step
// that finds the rectangle again by its dictionary.
TEST(ProgramDrawingAnnots, RectangleMovesAndResizesAreUndoneAndRedone)
{
    SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    // At 1.3 a pixel is no simple fraction of a point. A move that rebuilt the rectangle from its
    // pixel corners would change the size slightly, and the checks on width and height would
    // notice.
    program.ActiveView()->SetZoom(1, 1.3);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    host->SetCurrentToolByName("Annot", 0);
    CPDE_DrawingAnnotRectangleAnnotHandler* handler =
        GetDrawingAnnotModule(host)->GetRectangleHandler();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    const qx::pdfcore::Rect original {50.3f, 200.2f, 150.1f, 280.7f};
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(page->CreateAnnot("Square", original));
    ASSERT_NE(square, nullptr);
    square->SetColor(MakeColorRef(255, 0, 0), 0);
    square->SetSubject(QStringLiteral("Rect"));
    square->UpdateAppearance();
    // The dictionary identifies the annotation across undo and redo, while the object pointer may
    // change.
    const qx::pdfcore::Object dict = square->GetAnnotDict();
    IPDE_PageView* pv = page->GetPageView(0);
    ASSERT_NE(pv, nullptr);

    qx::pdfcore::IntRect device;
    square->GetDeviceRect(pv, square->GetRect(), &device);
    // Both corners get the same offset, 31 px right and 17 px down, which makes this a move and
    // not a resize.
    const qx::pdfcore::IntRect moved {
        device.x0 + 31, device.y0 + 17, device.x1 + 31, device.y1 + 17};
    handler->OnDragEnd(pv, square, device, moved);
    qx::pdfcore::Rect now = square->GetRect();
    EXPECT_FLOAT_EQ(now.x1 - now.x0, original.x1 - original.x0) << "the width is kept";
    EXPECT_FLOAT_EQ(now.y1 - now.y0, original.y1 - original.y0) << "the height is kept";
    // 31 * 72 / 124.8 is about 17.9 points. The tolerance of one point covers the rounding of the
    // start rectangle to pixels.
    EXPECT_NEAR(now.x0 - original.x0, 31 * 72 / (96 * 1.3), 1.0);  // 1.3 zoom at 96 dpi
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("MoveRect"));
    IPDE_Undo* undo = GetUndoInterface(host);
    ASSERT_NE(undo, nullptr);
    undo->Undo(doc);
    // Looked up anew after the undo; from here on the test uses this pointer and no longer the one
    // from creation.
    auto* found = dynamic_cast<CPDE_DrawingAnnotSquare*>(page->FindAnnotByDict(dict));
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->GetRect().x0, original.x0, 1e-3);
    EXPECT_NEAR(found->GetRect().y1, original.y1, 1e-3);
    undo->Redo(doc);
    EXPECT_NEAR(found->GetRect().x0, now.x0, 1e-3);
    EXPECT_NEAR(found->GetRect().y1, now.y1, 1e-3);

    // The bottom-right handle 40 px further: the drawn rectangle follows.
    found->GetDeviceRect(pv, found->GetDrawnRect(), &device);
    // The press comes before the drag calls, in the order in which the mouse would deliver them.
    handler->OnLButtonDown(pv, found, 0, QPoint(device.x1, device.y1));
    handler->OnDragging(pv, found, 5 + 2, QPoint(device.x1, device.y1),
        QPoint(device.x1, device.y1), QPoint(device.x1 + 40, device.y1 + 40), 1);
    // Only the dragged corner follows the pointer; the top-left corner stays where it was.
    EXPECT_EQ(handler->GetFeedbackRect(),
        (qx::pdfcore::IntRect {device.x0, device.y0, device.x1 + 40, device.y1 + 40}));
    // Dragging so far changed only the feedback rectangle. This call ends the drag, writes the new
    // size and records the undo step.
    handler->OnDragVertex(
        pv, found, 5 + 2, QPoint(device.x1, device.y1), QPoint(device.x1 + 40, device.y1 + 40));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Rectangle"));
    const qx::pdfcore::Rect resized = found->GetRect();
    // 40 px are 40 * 72 / 124.8, about 23.1 points. Downwards on the screen is a smaller y on the
    // page, so y0 falls while x1 grows.
    EXPECT_NEAR(resized.x1 - now.x1, 40 * 72 / (96 * 1.3), 1.5);
    EXPECT_NEAR(now.y0 - resized.y0, 40 * 72 / (96 * 1.3), 1.5);
    undo->Undo(doc);
    EXPECT_NEAR(found->GetRect().x1, now.x1, 0.01);
    EXPECT_NEAR(found->GetRect().y0, now.y0, 0.01);
    undo->Redo(doc);
    EXPECT_NEAR(found->GetRect().x1, resized.x1, 0.01);
    SetDrawingScreenDpiProvider({});
}

// Collects the rectangles in the order of the page's annotation list and skips pop-ups and other
// kinds. Callers rely on that order when they take the last one as the newest. The pointers still
// belong to the page.
std::vector<CPDE_DrawingAnnotSquare*> squaresOn(IPDE_PEPage* page)
{
    std::vector<CPDE_DrawingAnnotSquare*> out;
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* s = dynamic_cast<CPDE_DrawingAnnotSquare*>(page->GetAnnot(i)))
            out.push_back(s);
    return out;
}

// The Rectangle button of the Comment pane and drags on the real page window.
TEST(ProgramDrawingAnnots, TheRectangleToolMakesSelectsAndUndoesRectangles)
{
    SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(host);
    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("Comment", "MarkupAnnots", "AnnotRectangle");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label, QStringLiteral("Rectangle"));
    EXPECT_EQ(button->tooltip, QStringLiteral("Draw rectangle;draw square by holding Shift key"));
    EXPECT_EQ(button->enabledFlag, 0);
    // The callbacks are called with the button's own userData, exactly as the pane would call
    // them; this is how they reach the host and the tool.
    ASSERT_TRUE(button->isEnabled(button->userData));
    button->onExecute(button->userData);
    ASSERT_EQ(host->GetCurrentTool(), module->GetRectangleTool());
    EXPECT_TRUE(button->isChecked(button->userData));

    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    program.Drag(program.ClientPoint(0, 50, 380), program.ClientPoint(0, 150, 330));
    std::vector<CPDE_DrawingAnnotSquare*> made = squaresOn(page);
    ASSERT_EQ(made.size(), 1u);
    CPDE_DrawingAnnotSquare* square = made[0];
    const qx::pdfcore::Rect r = square->GetRect();
    // A pixel is 0.75 points here, so 1.5 points allow for two pixels of rounding.
    EXPECT_NEAR(r.x0, 50, 1.5);
    EXPECT_NEAR(r.x1, 150, 1.5);
    EXPECT_NEAR(r.y0, 330, 1.5);
    EXPECT_NEAR(r.y1, 380, 1.5);
    const qx::pdfcore::Object dict = square->GetAnnotDict();
    // 4 is the Print flag of a PDF annotation.
    EXPECT_EQ(dict.get("F").toInt(), 4);
    EXPECT_EQ(dict.get("Subj").toText(), QStringLiteral("Rect"));
    EXPECT_NEAR(dict.get("CA").toReal(), 0.96, 1e-6);
    EXPECT_FALSE(dict.contains("IC")) << "no HasSetting: no fill";
    // The stream starts with a red stroke colour, a line width of 1 and plain caps and joins,
    // followed by the graphics state that the appearance uses.
    EXPECT_TRUE(dict.get("AP").get("N").readDecoded().startsWith(
        "1.000 0.000 0.000 RG 1 w 0 J 0 j\n/QEL gs "));
    EXPECT_EQ(square->IsSelected(), 1);
    EXPECT_EQ(doc->GetFocusAnnot(), square);
    EXPECT_TRUE(dict.get("Popup").isDictionary());
    EXPECT_EQ(page->CountAnnots(), 2) << "the rectangle and its pop-up";
    // The rectangle and its pop-up form one step, which is why a single undo below empties the
    // page.
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Rect"));

    IPDE_Undo* undo = GetUndoInterface(host);
    undo->Undo(doc);
    EXPECT_EQ(page->CountAnnots(), 0) << "the pop-up went with its rectangle";
    undo->Redo(doc);
    // Asked from the page again, as redo may put a new object in place of the old one.
    ASSERT_EQ(squaresOn(page).size(), 1u);
    EXPECT_EQ(page->CountAnnots(), 2);

    // Shift: 100 px right and 40 px up make a square of 40 px (30 points at 100 %).
    const QPoint from = program.ClientPoint(0, 60, 200);
    // The shorter side decides: of 100 and 40 px, 40 is kept, and 40 * 0.75 gives 30 points. The
    // offset goes up on the screen, so the start point is the lower left corner and y0 stays at
    // 200.
    program.Drag(from, from + QPoint(100, -40), Qt::ShiftModifier);
    made = squaresOn(page);
    ASSERT_EQ(made.size(), 2u);
    const qx::pdfcore::Rect s = made[1]->GetRect();
    EXPECT_NEAR(s.x1 - s.x0, 30, 1.0);
    EXPECT_NEAR(s.y1 - s.y0, 30, 1.0);
    EXPECT_NEAR(s.x0, 60, 1.0);
    EXPECT_NEAR(s.y0, 200, 1.0);

    // A click makes nothing; a Ctrl-drag over both selects them and records no step.
    program.Click(program.ClientPoint(0, 250, 100));
    EXPECT_EQ(squaresOn(page).size(), 2u);
    // Remembered before the drag, so the check after it shows that selecting added nothing to the
    // undo list.
    const QString last = qx::test::nextUndoStepName(host, doc);
    program.Drag(
        program.ClientPoint(0, 40, 390), program.ClientPoint(0, 200, 150), Qt::ControlModifier);
    EXPECT_EQ(squaresOn(page).size(), 2u);
    EXPECT_EQ(doc->CountSelectedAnnots(), 2);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), last);

    const QString saved = program.Folder() + QStringLiteral("/rectangles.pdf");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument()));
    // Closed before qpdf runs, so that the data still buffered reaches the file.
    file.close();
    // execute() returns the exit code, or a negative value if the program cannot be started, so
    // qpdf has to be on the path for this check to hold.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    SetDrawingScreenDpiProvider({});
}

// Mouse input sent straight to the page window (QTest would turn a quick second press into a
// double click), the left button held from the press to the release.
void pressAndMove(CPE_Preview* window, const QPoint& from, std::initializer_list<QPoint> points)
{
    // The press lists the left button both as the cause and among the buttons held.
    QMouseEvent press(QEvent::MouseButtonPress, from, window->mapToGlobal(from), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
    for (const QPoint& pt : points) {
        // A move has no causing button but must still report the left one as held; without that it
        // would count as hovering and not as dragging.
        QMouseEvent move(QEvent::MouseMove, pt, window->mapToGlobal(pt), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &move);
        // Events are processed after each move, so feedback has been painted when the caller looks
        // at it.
        ProgramFixture::ProcessEvents();
    }
}

// Ends what pressAndMove began. The left button is the cause and no longer among those held. It is
// a separate call so that a test can examine the state in the middle of a drag.
void release(CPE_Preview* window, const QPoint& pt)
{
    QMouseEvent up(QEvent::MouseButtonRelease, pt, window->mapToGlobal(pt), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &up);
    ProgramFixture::ProcessEvents();
}

// The general form of squaresOn: the dynamic_cast picks the annotations of one class and keeps the
// page's order. The page remains the owner.
template <class Shape> std::vector<Shape*> shapesOn(IPDE_PEPage* page)
{
    std::vector<Shape*> out;
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* s = dynamic_cast<Shape*>(page->GetAnnot(i)))
            out.push_back(s);
    return out;
}

// Goes by the Subtype in the dictionary and not by a class of its own, so each annotation derived
// from CPDE_Annot can be counted.
int popupsOn(IPDE_PEPage* page)
{
    int n = 0;
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i)))
            n += annot->GetAnnotDict().get("Subtype").isName("Popup") ? 1 : 0;
    return n;
}

// Saves the document, checks the file with qpdf and compares its first page with the other
// renderers; the path.
QString saveChecked(ProgramFixture& program, IPDE_PEDocument* doc, const QString& name)
{
    const QString saved = program.Folder() + u'/' + name;
    QFile file(saved);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes the document's current state straight from memory, without the program's save
    // command.
    file.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument()));
    file.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    // Index 0 is the first page. Results of the tool named gs are passed over; each other renderer
    // has to agree, and its message is printed if it does not.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(saved, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    return saved;
}

// A rectangle dragged by its edge shows its outline as drag marks, lands on page 2 with its
// pop-up and keeps its size; undo and redo carry both between the pages. The format tools'
// rectangle is one "Change" step. The saved file opens again with the same rectangles.
TEST(ProgramDrawingAnnots, RectanglesMoveToAnotherPageAndComeBackWithUndo)
{
    SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CPE_Preview* window = program.PageWindow();
    // Small enough for both pages to show.
    for (double zoom : {0.6, 0.5, 0.4, 0.3, 0.25}) {
        program.ActiveView()->SetZoom(1, zoom);
        ASSERT_TRUE(program.WaitForRendering());
        if (window->rect().contains(program.ClientPoint(1, 250, 50)))
            break;
    }
    // The loop can also end without success, so its condition is checked once more.
    ASSERT_TRUE(window->rect().contains(program.ClientPoint(1, 250, 50)))
        << "both pages in the window";
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(host);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page1 = doc->GetPage(0);

    // Filled, so that it is hit inside at this small zoom.
    host->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Annotation\\Square"), QStringLiteral("HasSetting"), 1);
    host->SetCurrentTool(module->GetRectangleTool(), 0, 0);
    program.Drag(program.ClientPoint(0, 50, 300), program.ClientPoint(0, 150, 200));
    ASSERT_EQ(shapesOn<CPDE_DrawingAnnotSquare>(page1).size(), 1u);
    CPDE_DrawingAnnotSquare* square = shapesOn<CPDE_DrawingAnnotSquare>(page1)[0];
    const qx::pdfcore::Object dict = square->GetAnnotDict();
    const qx::pdfcore::Object popupDict = dict.get("Popup");
    ASSERT_TRUE(popupDict.isDictionary());
    const qx::pdfcore::Rect made = square->GetRect();
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Rect"));

    // The select tool drags it by a point away from the handles: the marks follow the moved
    // rectangle.
    host->SetCurrentToolByName("Annot", 0);
    // A quarter of the width in and a quarter of the height down is clear of the corners and of
    // the middles of the sides.
    const QPoint grab = program.ClientPoint(
        0, made.x0 + (made.x1 - made.x0) / 4, made.y1 - (made.y1 - made.y0) / 4);
    const QPoint mid = grab + QPoint(30, 20);
    // The first steps are short, as in a real drag, and the last leaves the pointer exactly 30 px
    // right and 20 px down from the grab point.
    pressAndMove(window, grab, {grab + QPoint(3, 3), grab + QPoint(10, 8), mid});
    auto* annots = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host));
    ASSERT_NE(annots, nullptr);
    const QRectF marks = annots->GetHandlerMgr()->DragMark().Outline().boundingRect();
    {
        qx::pdfcore::IntRect device;
        square->GetDeviceRect(page1->GetPageView(0), square->GetDrawnRect(), &device);
        // The outline must be the drawn rectangle shifted by the pointer's offset, with its size
        // unchanged.
        EXPECT_NEAR(marks.left(), device.x0 + 30, 2);
        EXPECT_NEAR(marks.top(), device.y0 + 20, 2);
        EXPECT_NEAR(marks.width(), device.x1 - device.x0, 2);
    }
    // On to page 2.
    const QPoint drop = program.ClientPoint(1, made.x0 + 20, (made.y0 + made.y1) / 2 - 100);
    QMouseEvent move(QEvent::MouseMove, drop, window->mapToGlobal(drop), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    ProgramFixture::ProcessEvents();
    release(window, drop);
    IPDE_PEPage* page2 = doc->GetPage(1);
    // From here the moved rectangle is reached through page 2, because square pointed at the
    // object on page 1.
    ASSERT_EQ(shapesOn<CPDE_DrawingAnnotSquare>(page2).size(), 1u) << "moved to page 2";
    EXPECT_TRUE(shapesOn<CPDE_DrawingAnnotSquare>(page1).empty());
    EXPECT_EQ(popupsOn(page2), 1);
    EXPECT_EQ(popupsOn(page1), 0);
    const qx::pdfcore::Rect onTwo = shapesOn<CPDE_DrawingAnnotSquare>(page2)[0]->GetRect();
    EXPECT_FLOAT_EQ(onTwo.x1 - onTwo.x0, made.x1 - made.x0) << "the size is kept";
    EXPECT_FLOAT_EQ(onTwo.y1 - onTwo.y0, made.y1 - made.y0);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("MoveRect"));

    IPDE_Undo* undo = GetUndoInterface(host);
    undo->Undo(doc);
    ASSERT_EQ(shapesOn<CPDE_DrawingAnnotSquare>(page1).size(), 1u) << "back on page 1";
    EXPECT_TRUE(shapesOn<CPDE_DrawingAnnotSquare>(page2).empty());
    EXPECT_EQ(popupsOn(page1), 1);
    EXPECT_EQ(popupsOn(page2), 0);
    // The undo put the rectangle back on page 1, so the pointer is fetched again before it is
    // used.
    square = shapesOn<CPDE_DrawingAnnotSquare>(page1)[0];
    EXPECT_NEAR(square->GetRect().x0, made.x0, 1e-3);
    EXPECT_NEAR(square->GetRect().y1, made.y1, 1e-3);
    EXPECT_TRUE(square->GetAnnotDict().get("Popup").isDictionary());
    undo->Redo(doc);
    ASSERT_EQ(shapesOn<CPDE_DrawingAnnotSquare>(page2).size(), 1u);
    EXPECT_EQ(popupsOn(page2), 1);
    EXPECT_NEAR(shapesOn<CPDE_DrawingAnnotSquare>(page2)[0]->GetRect().x0, onTwo.x0, 1e-3);
    // Back to page 1 once more, as the format tools' part below works there.
    undo->Undo(doc);

    // The format tools' rectangle; the key resize outlines its new box.
    square = shapesOn<CPDE_DrawingAnnotSquare>(page1)[0];
    IPDE_PageView* pv = page1->GetPageView(0);
    // Clears the marks of the mouse drag, so that the outline read next comes from
    // OnDrawDragFeedback alone.
    annots->ClearDragMarks();
    const qx::pdfcore::IntRect from {40, 50, 90, 80}, to {40, 50, 110, 95};
    EXPECT_EQ(module->GetRectangleHandler()->OnDrawDragFeedback(pv, square, from, to, 0), 1);
    // The outline is the target box: 110 - 40 is 70 wide and 95 - 50 is 45 high.
    EXPECT_EQ(annots->GetHandlerMgr()->DragMark().Outline().boundingRect(), QRectF(40, 50, 70, 45));
    annots->ClearDragMarks();
    module->GetRectangleHandler()->SetAnnotRect(
        pv, square, qx::pdfcore::Rect {20, 20, 80, 60}, kAnnotRectAlignLeft);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("ChangeRect"));
    EXPECT_EQ(square->GetRect(), (qx::pdfcore::Rect {20, 20, 80, 60}));
    // The operator "re" appends a rectangle to a path, so the appearance was rebuilt as a plain
    // rectangle.
    EXPECT_TRUE(square->GetAnnotDict().get("AP").get("N").readDecoded().contains(" re "));
    undo->Undo(doc);
    EXPECT_NEAR(square->GetRect().x0, made.x0, 1e-3);
    // Redone so that the file saved next holds the rectangle 20, 20, 80, 60, which the reopened
    // document is compared with.
    undo->Redo(doc);

    // Saved and opened again: the same rectangle, drawn alike by every renderer.
    const QString saved = saveChecked(program, doc, QStringLiteral("moved.pdf"));
    // Ends the host and the document with it. Pointers taken so far are dead after this, and the
    // test goes on with fresh ones.
    program.Stop();
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(saved));
    IPDE_PEDocument* reopened = program.ActiveView()->GetDocFacade();
    const std::vector<CPDE_DrawingAnnotSquare*> again =
        shapesOn<CPDE_DrawingAnnotSquare>(reopened->GetPage(0));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->GetRect(), (qx::pdfcore::Rect {20, 20, 80, 60}));
    EXPECT_TRUE(again[0]->GetAnnotDict().get("Popup").isDictionary());
    SetDrawingScreenDpiProvider({});
}

// The Oval button and drags on the real page window: a Shift circle with its pop-up, a handle
// and a body drag, both undone by name; the saved file opens with the same ovals.
TEST(ProgramDrawingAnnots, TheEllipseToolMakesCirclesThatResizeMoveAndUndo)
{
    SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(host);
    CPDE_DrawingAnnotEllipseAnnotHandler* handler = module->GetEllipseHandler();
    ASSERT_NE(handler, nullptr);
    QString title;
    EXPECT_EQ(*handler->GetPropertiesTitle(&title, {}), "Oval Properties");
    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("Comment", "MarkupAnnots", "AnnotOval");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label, QStringLiteral("Oval"));
    button->onExecute(button->userData);
    ASSERT_EQ(host->GetCurrentTool(), module->GetEllipseTool());
    EXPECT_EQ(host->GetCurrentTool()->GetName(), "Ellipse");

    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    const QPoint from = program.ClientPoint(0, 60, 300);
    // Shift: 100 px right and 60 px down make a circle of 60 px (45 points at 100 %).
    program.Drag(from, from + QPoint(100, 60), Qt::ShiftModifier);
    ASSERT_EQ(shapesOn<CPDE_DrawingAnnotCircle>(page).size(), 1u);
    CPDE_DrawingAnnotCircle* oval = shapesOn<CPDE_DrawingAnnotCircle>(page)[0];
    // The shorter offset decides again: of 100 and 60 px, 60 is kept, and 60 * 0.75 gives 45
    // points for both sides.
    const qx::pdfcore::Rect r = oval->GetRect();
    EXPECT_NEAR(r.x1 - r.x0, 45, 1.0);
    EXPECT_NEAR(r.y1 - r.y0, 45, 1.0);
    const qx::pdfcore::Object dict = oval->GetAnnotDict();
    EXPECT_EQ(dict.get("Subj").toText(), QStringLiteral("Oval"));
    EXPECT_NEAR(dict.get("CA").toReal(), 0.96, 1e-6);
    EXPECT_FALSE(dict.contains("IC"));
    EXPECT_TRUE(dict.get("AP").get("N").readDecoded().startsWith(
        "1.000 0.000 0.000 RG 1 w\n0 J 0 j\n/QEL gs "));
    EXPECT_EQ(oval->IsSelected(), 1);
    EXPECT_EQ(popupsOn(page), 1);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Oval"));

    // The select tool: the right handle 30 px further, then the body 20 px down.
    host->SetCurrentToolByName("Annot", 0);
    CPE_Preview* window = program.PageWindow();
    // The oval has no fill, so it is clicked on its line, at the leftmost point. It must be
    // selected before its handles can be dragged.
    program.Click(program.ClientPoint(0, r.x0, (r.y0 + r.y1) / 2));
    ASSERT_EQ(oval->IsSelected(), 1);
    const QPoint right = program.ClientPoint(0, r.x1, (r.y0 + r.y1) / 2);
    pressAndMove(window, right, {right + QPoint(10, 0), right + QPoint(30, 0)});
    // Read while the button is still held, since the outline belongs to the running drag.
    EXPECT_FALSE(dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host))
                     ->GetHandlerMgr()
                     ->DragMark()
                     .Outline()
                     .isEmpty())
        << "the elliptical outline";
    release(window, right + QPoint(30, 0));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Circle"));
    const qx::pdfcore::Rect wider = oval->GetRect();
    // 30 px are 30 * 0.75 = 22.5 points. The left side is opposite the dragged handle and keeps
    // its place.
    EXPECT_NEAR(wider.x1 - r.x1, 22.5, 1.0);
    EXPECT_NEAR(wider.x0, r.x0, 0.5);

    // The ring at 45 degrees, away from the handles.
    const QPoint ring =
        program.ClientPoint(0, (wider.x0 + wider.x1) / 2 + (wider.x1 - wider.x0) / 2 * 0.7071f,
            (wider.y0 + wider.y1) / 2 + (wider.y1 - wider.y0) / 2 * 0.7071f);
    pressAndMove(window, ring, {ring + QPoint(0, 5), ring + QPoint(0, 12), ring + QPoint(0, 20)});
    release(window, ring + QPoint(0, 20));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Move Circle"));
    const qx::pdfcore::Rect moved = oval->GetRect();
    EXPECT_FLOAT_EQ(moved.x1 - moved.x0, wider.x1 - wider.x0) << "the size is kept";
    // 20 px down are 15 points, and y0 becomes smaller because page coordinates grow upwards.
    EXPECT_NEAR(wider.y0 - moved.y0, 15, 1.0);

    // Ctrl+Z twice: the move, then the resize.
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NEAR(oval->GetRect().y0, wider.y0, 1e-3);
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NEAR(oval->GetRect().x1, r.x1, 0.01);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Oval"));

    // A Ctrl-drag of the tool selects ovals only and makes nothing.
    CPDE_DrawingAnnotSquare* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(
        page->CreateAnnot("Square", qx::pdfcore::Rect {40, 100, 140, 150}));
    ASSERT_NE(square, nullptr);
    square->UpdateAppearance();
    host->SetCurrentTool(module->GetEllipseTool(), 0, 0);
    program.Drag(
        program.ClientPoint(0, 20, 390), program.ClientPoint(0, 250, 80), Qt::ControlModifier);
    EXPECT_EQ(shapesOn<CPDE_DrawingAnnotCircle>(page).size(), 1u);
    EXPECT_EQ(oval->IsSelected(), 1);
    EXPECT_EQ(square->IsSelected(), 0);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Oval"));

    const QString saved = saveChecked(program, doc, QStringLiteral("ovals.pdf"));
    // Copied before Stop(), because the oval goes away with its document.
    const qx::pdfcore::Rect kept = oval->GetRect();
    program.Stop();
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(saved));
    const std::vector<CPDE_DrawingAnnotCircle*> again =
        shapesOn<CPDE_DrawingAnnotCircle>(program.ActiveView()->GetDocFacade()->GetPage(0));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NEAR(again[0]->GetRect().x0, kept.x0, 1e-3);
    EXPECT_NEAR(again[0]->GetRect().y1, kept.y1, 1e-3);
    SetDrawingScreenDpiProvider({});
}
// The store takes the value by pointer. Going through a reference lets callers pass a temporary
// string, which lives until the call is over.
void writeString(IReader_RegistryManager* store, const QString& section, const QString& key,
    const QString& value)
{
    store->WriteProfileString(section, key, &value);
}

// The tool's defaults from "Annotation\Square": a fill in the stroke colour, the dashed and the
// cloudy preview on the render device, and the page edge.
TEST(ProgramDrawingAnnots, TheRectangleToolTakesItsDefaultsAndPreviewsThem)
{
    SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 2.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(host);
    IReader_RegistryManager* store = host->GetRegistryManager();
    const QString section = QStringLiteral("Annotation\\Square");
    // The colour is stored as an integer and the border settings as strings, the forms in which
    // the tool reads them back.
    store->WriteProfileInt(section, QStringLiteral("Color"), int(MakeColorRef(0, 0, 255)));
    store->WriteProfileInt(section, QStringLiteral("HasSetting"), 1);
    writeString(store, section, QStringLiteral("BorderType"), QStringLiteral("Dashed"));
    writeString(store, section, QStringLiteral("DashPattern"), QStringLiteral("0 3 3"));
    CPDE_DrawingAnnotRectangleToolHandler* tool = module->GetRectangleTool();
    host->SetCurrentTool(tool, 0, 0);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    IPDE_PageView* pv = page->GetPageView(0);
    CPE_Preview* window = program.PageWindow();

    // The preview while the button is held: 3 3 at 200 % is 8 px of dash and 7 px of gap.
    const QPoint from = program.ClientPoint(0, 50, 360);
    const QPoint to = from + QPoint(160, 100);
    pressAndMove(window, from, {from + QPoint(20, 20), to});
    ASSERT_TRUE(tool->IsTracking());
    // Draws the tool's preview onto a fresh white image of the window's size, so window
    // coordinates can be used as they are and nothing of the page is in the way.
    auto preview = [&] {
        QImage image(window->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        tool->Draw(pv, nullptr, &painter, 0);
        painter.end();
        return image;
    };
    // Measures one row of pixels as run lengths. A row that starts with a gap gives 0 as its first
    // entry, so even indexes are ink throughout: 8 ink, 7 gap and 8 ink pixels give 8, 7, 8.
    auto runs = [](const QImage& image, int y, int x0, int x1) {
        std::vector<int> out;  // alternating ink and gap lengths, starting with ink
        bool ink = true;
        int length = 0;
        for (int x = x0; x < x1; ++x) {
            const bool here = qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 100;
            if (here == ink) {
                ++length;
                continue;
            }
            out.push_back(length);
            ink = here;
            length = 1;
        }
        // The run that reaches x1 has no change after it and is added here.
        out.push_back(length);
        return out;
    };
    QImage shot = preview();
    // The drag goes down and to the right, so the row at from.y() is the top edge.
    std::vector<int> dashes = runs(shot, from.y(), from.x(), to.x());
    ASSERT_GE(dashes.size(), 4u);
    EXPECT_NEAR(dashes[0], 8, 1);
    EXPECT_NEAR(dashes[1], 7, 1);
    EXPECT_NEAR(dashes[2], 8, 1);
    // Without a pattern the preview is solid.
    writeString(store, section, QStringLiteral("DashPattern"), QString());
    // Drawn in the middle of the same drag: the preview picks up the changed setting without a new
    // press.
    shot = preview();
    // Two pixels are left out at each end, to stay clear of the corners.
    dashes = runs(shot, from.y(), from.x() + 2, to.x() - 2);
    EXPECT_EQ(dashes.size(), 1u) << "one run of ink";
    // A cloud of 8 scallops stays around the frame and leaves its middle empty.
    writeString(store, section, QStringLiteral("BorderType"), QStringLiteral("Cloudy"));
    shot = preview();
    int inkNearTop = 0;
    // Counts blue pixels in a band from 40 px above the frame's top edge to 4 px below it. A cloud
    // bulges outwards and has to leave more than 50 there.
    for (int x = from.x(); x < to.x(); ++x)
        for (int y = from.y() - 40; y < from.y() + 5; ++y)
            inkNearTop += qBlue(shot.pixel(x, y)) > 200 && qRed(shot.pixel(x, y)) < 100;
    EXPECT_GT(inkNearTop, 50);
    EXPECT_EQ(shot.pixel((from.x() + to.x()) / 2, (from.y() + to.y()) / 2), qRgb(255, 255, 255));
    // Put back before the button is released, so that the rectangle is made with a solid border.
    writeString(store, section, QStringLiteral("BorderType"), QStringLiteral("Solid"));
    release(window, to);

    std::vector<CPDE_DrawingAnnotSquare*> made = shapesOn<CPDE_DrawingAnnotSquare>(page);
    ASSERT_EQ(made.size(), 1u);
    COLORREF fill = 0;
    // Starts as 1, the opposite of what is expected, so the check holds only if the call has
    // written the value.
    BOOL noFill = 1;
    made[0]->GetInteriorColor(&fill, &noFill);
    EXPECT_FALSE(noFill);
    EXPECT_EQ(fill, MakeColorRef(0, 0, 255)) << "no FillColor: the stroke colour";

    // Past the page's right edge the rectangle ends 5 x zoom px inside it.
    qx::pdfcore::IntRect pageRect;
    pv->GetPageRect(pageRect);
    const QPoint start = program.ClientPoint(0, 200, 370);
    // The drag ends 60 px past the page's right edge, which forces the tool to limit the
    // rectangle.
    program.Drag(start, QPoint(pageRect.x1 + 60, start.y() + 40));
    made = shapesOn<CPDE_DrawingAnnotSquare>(page);
    ASSERT_EQ(made.size(), 2u);
    int right = 0, y = 0;
    pv->PagePointToDevice(made[1]->GetRect().x1, made[1]->GetRect().y1, &right, &y);
    // At a zoom of 2 the margin is 5 * 2 = 10 px, with 2 px left for rounding between points and
    // pixels.
    EXPECT_NEAR(right, pageRect.x1 - 10, 2);
    SetDrawingScreenDpiProvider({});
}

}  // namespace
