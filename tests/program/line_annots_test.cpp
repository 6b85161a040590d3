// Lines and arrows in the running program: lines of another producer wrapped, redrawn, saved
// and shown as other renderers show them; the Line and Arrow tools, end-point drags, the flip
// of the context menu and captions typed in place, all with real events on the page window.
#include "comment_thread.h"
#include "line_annots.h"
#include "program_fixture.h"
#include "saved_file_check.h"
#include "undo_steps.h"

#include "interop.h"

#include "annot/annot_module.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_module.h"
#include "annot/drawing/line_annot.h"
#include "annot/drawing/line_handler.h"
#include "annot/drawing/line_tool.h"
#include "annot/markup/markup_popup.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "widgets/edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include <cmath>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

using qx::test::numbers;

// A line, an arrow and a distance line ("Measure" 1 in = 2.54 cm) as another program writes
// them, each with a plain appearance of its own.
QString producerFile(ProgramFixture& program)
{
    // If the base document cannot be opened, the empty path returned here tells the caller to
    // stop.
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytesOf({""}));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annots = Object::newArray(doc);
    // Adds one line annotation. An empty intent leaves "IT" out. The line colour is blue while the
    // stand-alone appearance is a short green diagonal in a 10 by 10 box, so blue pixels found
    // later can only come from an appearance that was drawn anew.
    auto add = [&](const char* intent, std::initializer_list<double> l) {
        Object a = Object::newDictionary(doc);
        a.set("Type", Object::name("Annot"));
        a.set("Subtype", Object::name("Line"));
        if (*intent)
            a.set("IT", Object::name(intent));
        a.set("L", numbers(doc, l));
        a.set("Rect", numbers(doc, {0, 0, 300, 400}));
        a.set("C", numbers(doc, {0, 0, 1}));
        a.set("T", Object::textString(QStringLiteral("Other")));
        a.set("F", Object::integer(4));
        a.set("CA", Object::real(1));
        Object ap = Object::newDictionary(doc);
        Object n = Object::newStream(doc, "0 1 0 RG 1 w 0 0 m 10 10 l S");
        n.set("BBox", numbers(doc, {0, 0, 10, 10}));
        n.set("Subtype", Object::name("Form"));
        ap.set("N", n);
        a.set("AP", ap);
        // The dictionary becomes an indirect object before it joins the array, and the handle
        // returned is the one on which the caller sets the further keys.
        a = Object::addIndirect(doc, a);
        annots.append(a);
        return a;
    };
    add("", {40, 340, 260, 340});
    Object arrow = add("LineArrow", {40, 280, 200, 220});
    // The two names are the start and the end ending, in that order, so the head sits at (200,
    // 220). The yellow "IC" below is what makes it a filled head.
    Object le = Object::newArray(doc);
    le.append(Object::name("None"));
    le.append(Object::name("ClosedArrow"));
    arrow.set("LE", le);
    arrow.set("IC", numbers(doc, {1, 1, 0}));
    // The end points are 144 points apart, which is 2 inches or 5.08 cm at the scale given below,
    // the same value as in "Contents".
    Object distance = add("LineDimension", {50, 100, 194, 100});
    distance.set("LL", Object::real(15));
    distance.set("LLE", Object::real(4));
    distance.set("Cap", Object::boolean(true));
    // The first line is free text and the second the measurement. A later drag has to keep the one
    // and rewrite the other.
    distance.set("Contents", Object::textString(QStringLiteral("Width\n5.08 cm")));
    Object measure = Object::newDictionary(doc);
    measure.set("Type", Object::name("Measure"));
    measure.set("R", Object::textString(QStringLiteral("1 in = 2.54 cm")));
    Object d = Object::newArray(doc);
    Object unit = Object::newDictionary(doc);
    unit.set("U", Object::textString(QStringLiteral("cm")));
    unit.set("C", Object::real(1));
    d.append(unit);
    measure.set("D", d);
    distance.set("Measure", measure);
    // The array goes on the page once all three lines are complete, and their order there is the
    // order in which the test indexes them.
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/lines.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Press, one move and release sent straight to the page window (no steps in between).
void dragDirect(CPE_Preview* window, const QPoint& from, const QPoint& to,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The pointer is first brought over the starting point without a button, so the window has
    // handled the hover before the press arrives.
    QTest::mouseMove(window, from);
    ProgramFixture::ProcessEvents();
    QTest::mousePress(window, Qt::LeftButton, modifiers, from);
    // Built by hand because QTest::mouseMove takes no modifiers, and a held Shift has to be seen
    // during the drag. No button causes the event, but the left one is reported as held.
    QMouseEvent move(
        QEvent::MouseMove, to, window->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(window, &move);
    ProgramFixture::ProcessEvents();
    QTest::mouseRelease(window, Qt::LeftButton, modifiers, to);
    ProgramFixture::ProcessEvents();
}

// Turns a point in page space, where y grows upwards, into whole window pixels, where y grows
// downwards. The rounding is why checks on dragged points allow a tolerance.
QPoint devicePoint(IPDE_PageView* pv, const Point& p)
{
    int x = 0, y = 0;
    pv->PagePointToDevice(p.x, p.y, &x, &y);
    return {x, y};
}

// Fixes the screen resolution at 96 dpi for as long as the object lives. At zoom 1 a pixel is then
// 0.75 points, and the pixel distances in these tests rest on that: 48 pixels are 36 points, 24
// are 18.
class DpiScope {
public:
    DpiScope()
    {
        SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    }
    // An empty function takes the fixed provider away again, so it does not reach into later
    // tests.
    ~DpiScope() { SetDrawingScreenDpiProvider({}); }
};

// Follows a foreign file through its whole life: wrap, redraw, drag an end, save, compare with
// other renderers, then restart and look at the pixels.
TEST(ProgramLines, ProducerLinesAreRedrawnFollowTheirMeasureAndRenderAlikeAfterSaving)
{
    // Declared before the program, so it is destroyed after it and the fixed resolution holds
    // until the program is gone.
    DpiScope dpi;
    ProgramFixture program;
    const QString path = producerFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    std::vector<CPDE_DrawingAnnotLine*> lines = qx::test::LinesOnPage(page);
    ASSERT_EQ(lines.size(), 3u) << "the line handler wraps every \"Line\"";
    // Replaces the green stand-alone appearances with ones made from the dictionaries. The content
    // checks below read these new streams.
    for (CPDE_DrawingAnnotLine* line : lines)
        line->UpdateAppearance();
    CPDE_DrawingAnnotLine* distance = lines[2];
    // The leader starts at the line's own point (50, 100) and runs up by 15 + 4, so it ends at y =
    // 119.
    EXPECT_TRUE(distance->GetAnnotDict().get("AP").get("N").readDecoded().contains(
        "50.000 100.000 m\n50.000 119.000 l\n"))
        << "leader lines to |LL| + LLE";
    EXPECT_TRUE(distance->GetAnnotDict().get("AP").get("N").readDecoded().contains(" Tj"))
        << "the measurement text is the caption";
    // "h" closes the head's path and "B" both fills and strokes it. An unfilled head would not end
    // in "B".
    EXPECT_TRUE(lines[1]->GetAnnotDict().get("AP").get("N").readDecoded().endsWith("h\nB\n"))
        << "the filled closed arrow";

    // Dragging the distance line's end 36 points to the right rewrites its measurement.
    host->SetCurrentToolByName("Annot", 0);
    IPDE_PageView* pv = page->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    const QPoint onLine = program.ClientPoint(0, 120, 115);
    program.Click(onLine);
    ASSERT_EQ(distance->IsSelected(), 1);
    // The handle is taken at the stored end point on y = 100, not at the end of the lifted line.
    const QPoint end = devicePoint(pv, distance->GetEndPoint());
    // 48 pixels are 36 points, which moves the end from x = 194 to 230.
    dragDirect(program.PageWindow(), end, end + QPoint(48, 0));
    EXPECT_NEAR(distance->GetEndPoint().x, 230, 1.0);
    // Width, then the new length 2.54 * L / 72 with two decimals and the unit kept.
    const Point ds = distance->GetStartPoint(), de = distance->GetEndPoint();
    // Computed from the end points as they really landed, so pixel rounding cannot upset the text
    // comparison. The length is now about 180 points: 2.54 * 180 / 72 = 6.35, the value checked
    // separately below.
    const double cm = 2.54 * std::hypot(de.x - ds.x, de.y - ds.y) / 72;
    EXPECT_EQ(distance->GetContentsText(),
        QStringLiteral("Width\n") + QString::asprintf("%.2f", cm) + QStringLiteral(" cm"));
    EXPECT_NEAR(cm, 6.35, 0.03);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Line"));

    doc->SetModified();
    program.MainFrame()->OnCommand(kCmdFileSave);
    // qpdf returns 0 only if it found neither errors nor warnings.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // The result for gs is passed over; a failure of any other renderer in the list fails the
    // test.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    // At 72 dpi one pixel is one point, so page y = 340 on the 400 point high page is found at row
    // 400 - 340 = 60 further down.
    const QImage ours = qx::test::renderOurs(path, 0, 72);

    // A new start draws the saved lines from their appearances as the page window does.
    program.Stop();
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    const QImage shown = program.PageWindow()->grab().toImage();
    // Looks at five pixels in a column, two above and two below the point, so a line that lands a
    // pixel off is still found. The limit on red keeps the white page from counting as blue.
    auto blueAt = [](const QImage& image, const QPoint& p) {
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = image.pixelColor(p + QPoint(0, dy));
            if (c.blue() > 150 && c.red() < 120)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(blueAt(shown, program.ClientPoint(0, 150, 340))) << "the plain line";
    EXPECT_TRUE(blueAt(shown, program.ClientPoint(0, 140, 115))) << "the distance line";
    EXPECT_TRUE(blueAt(ours, QPoint(150, 400 - 340)));
    program.Stop();
}

// Takes the Line tool from its button through making a line, dragging its end, snapping, hit
// testing and moving, to a saved file. Edits to the first line are undone after use, so its end
// points read early on stay valid.
TEST(ProgramLines, TheLineToolSnapsMakesARedLineAndItsEndsDragWithLimits)
{
    DpiScope dpi;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(host);
    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("Comment", "MarkupAnnots", "AnnotLine");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label, QStringLiteral("Draw line"));
    // Runs the callback the button carries, with its own data, so the way from the button to the
    // tool is tested too.
    button->onExecute(button->userData);
    ASSERT_EQ(host->GetCurrentTool(), module->GetLineTool());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);

    // A drag of about 1 point makes nothing, nor one of 1.5 points; 2.25 points make a line of
    // the defaults: 1 point wide, solid.
    const QPoint from = program.ClientPoint(0, 60, 100);
    // The drags are in pixels of 0.75 points: 1 pixel is 0.75 points, 2 are 1.5 and 3 are 2.25.
    // The smallest accepted length therefore lies above 1.5 and not above 2.25 points.
    program.Drag(from, from + QPoint(1, 0));
    EXPECT_TRUE(qx::test::LinesOnPage(page).empty());
    program.Drag(from, from + QPoint(2, 0));
    EXPECT_TRUE(qx::test::LinesOnPage(page).empty());
    program.Drag(from, from + QPoint(3, 0));
    ASSERT_EQ(qx::test::LinesOnPage(page).size(), 1u);
    {
        CPDE_DrawingAnnotLine* shortest = qx::test::LinesOnPage(page)[0];
        EXPECT_NEAR(shortest->GetEndPoint().x - shortest->GetStartPoint().x, 2.25, 0.01);
        int width = 0, style = 0;
        EXPECT_TRUE(shortest->GetBorderWidth(&width));
        EXPECT_EQ(width, 1);
        shortest->GetBorderStyle(&style);
        EXPECT_EQ(style, 1) << "solid";
        // Takes the short line off the page so that the next one is again the only line, at index
        // 0. The tool is then chosen afresh, so the next drag does not depend on what the undo
        // left current.
        GetUndoInterface(host)->Undo(doc);
        ASSERT_TRUE(qx::test::LinesOnPage(page).empty());
        host->SetCurrentTool(module->GetLineTool(), 1, 0);
    }

    // Shift at about 40 degrees: exactly 45 at the dragged length.
    program.Drag(from, from + QPoint(153, -128), Qt::ShiftModifier);
    std::vector<CPDE_DrawingAnnotLine*> lines = qx::test::LinesOnPage(page);
    ASSERT_EQ(lines.size(), 1u);
    CPDE_DrawingAnnotLine* line = lines[0];
    const Point s = line->GetStartPoint(), e = line->GetEndPoint();
    // The drag goes 153 pixels right and 128 up, about 39.9 degrees. Window y grows downwards, so
    // the negative y turns into a positive angle on the page.
    EXPECT_NEAR(std::atan2(e.y - s.y, e.x - s.x) * 180 / M_PI, 45, 0.6);
    // Snapping turns the line but keeps its length: hypot(153, 128) is about 199.5 pixels, or
    // 149.6 points.
    EXPECT_NEAR(std::hypot(e.x - s.x, e.y - s.y), std::hypot(153, 128) * 0.75, 1.5);
    // What a new line carries by default: the print flag 4 and an opacity of 0.96, with neither an
    // intent nor an interior colour.
    const Object dict = line->GetAnnotDict();
    EXPECT_EQ(dict.get("Subj").toText(), QStringLiteral("Line Tool"));
    EXPECT_EQ(dict.get("F").toInt(), 4);
    EXPECT_NEAR(dict.get("CA").toReal(), 0.96, 1e-6);
    EXPECT_FALSE(dict.contains("IT"));
    EXPECT_FALSE(dict.contains("IC"));
    COLORREF color = 0;
    line->GetColor(&color);
    EXPECT_EQ(color, MakeColorRef(255, 0, 0));
    int startStyle = -1, endStyle = -1;
    line->GetLineEndings(&startStyle, &endStyle);
    EXPECT_EQ(startStyle, 0);
    EXPECT_EQ(endStyle, 0);
    EXPECT_EQ(line->IsSelected(), 1);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Line"));

    // The end handle: 23 px from the start is refused, 24 px accepted.
    host->SetCurrentToolByName("Annot", 0);
    IPDE_PageView* pv = page->GetPageView(0);
    // The line rises at 45 degrees, so 30 pixels right and 30 up from its start is a point on the
    // line, clear of the start handle.
    program.Click(devicePoint(pv, line->GetDrawnStartPoint()) + QPoint(30, -30));
    ASSERT_EQ(line->IsSelected(), 1);
    // Both pixel positions come from the points read before any drag. They can be used again below
    // because the end is back at its old place before each new drag.
    const QPoint start = devicePoint(pv, s);
    QPoint endPt = devicePoint(pv, e);
    // 23 pixels are 17.25 points from the start. The end point stays as it was, although a "Change
    // Line" step is still on top of the undo list afterwards.
    dragDirect(program.PageWindow(), endPt, start + QPoint(23, 0));
    EXPECT_NEAR(line->GetEndPoint().x, e.x, 0.01);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Line"));
    // 24 pixels straight to the right of the start are 18 points, the shortest length the handle
    // accepts here, and the line becomes level.
    dragDirect(program.PageWindow(), endPt, start + QPoint(24, 0));
    EXPECT_NEAR(line->GetEndPoint().x, s.x + 18, 0.5);
    EXPECT_NEAR(line->GetEndPoint().y, s.y, 0.5);
    GetUndoInterface(host)->Undo(doc);
    EXPECT_NEAR(line->GetEndPoint().x, e.x, 0.01) << "undone";

    // Shift held on the page window: an end dragged to 30 degrees lands at 45, one at 22
    // degrees at 0, the dragged length kept.
    const struct {
        // The two drags lie on either side of 22.5 degrees, halfway between two multiples of 45:
        // (130, -75) is about 30 degrees and goes to 45, (139, -56) is about 21.9 and goes to 0.
        // The angles are negative because they are measured in window pixels.
        QPoint by;
        double degrees;
    } snaps[] = {{QPoint(130, -75), -45}, {QPoint(139, -56), 0}};
    for (const auto& c : snaps) {
        dragDirect(program.PageWindow(), endPt, start + c.by, Qt::ShiftModifier);
        // Angle and length are measured between the converted end points, in the same pixels as
        // the drag, with 1 degree and 2 pixels allowed for rounding.
        const QPoint moved = devicePoint(pv, line->GetEndPoint());
        const QPoint fixed = devicePoint(pv, line->GetStartPoint());
        EXPECT_NEAR(
            std::atan2(moved.y() - fixed.y(), moved.x() - fixed.x()) * 180 / M_PI, c.degrees, 1)
            << c.by.x() << "," << c.by.y();
        EXPECT_NEAR(std::hypot(moved.x() - fixed.x(), moved.y() - fixed.y()),
            std::hypot(c.by.x(), c.by.y()), 2);
        EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Line"));
        // Puts the end handle back under endPt, where the next round presses.
        GetUndoInterface(host)->Undo(doc);
        ASSERT_NEAR(line->GetEndPoint().x, e.x, 0.01);
    }
    QTest::mouseMove(program.PageWindow(), start + QPoint(0, 40));

    // Hits: 2 points beside the 1-point line, not 3.
    CPDE_DrawingAnnotLineAnnotHandler* handler = module->GetLineHandler();
    // Made through the page instead of the tool, so its position is exact and does not depend on
    // pixels.
    auto* flat =
        dynamic_cast<CPDE_DrawingAnnotLine*>(page->CreateAnnot("Line", Rect {100, 300, 200, 300}));
    ASSERT_NE(flat, nullptr);
    flat->SetStartPoint(100, 300);
    flat->SetEndPoint(200, 300);
    // Written straight into the dictionary. The line is then drawn at y = 320, 20 points above its
    // end points.
    flat->GetAnnotDict().set("LL", Object::real(20));
    flat->UpdateAppearance();
    EXPECT_TRUE(handler->HitTest(pv, flat, devicePoint(pv, Point {150, 302})));
    EXPECT_FALSE(handler->HitTest(pv, flat, devicePoint(pv, Point {150, 303.5f})));
    // The lifted line at y = 320 is hit, and so was the segment between the stored points at y =
    // 300. The point (100, 310) lies on the leader between the two and misses.
    EXPECT_TRUE(handler->HitTest(pv, flat, devicePoint(pv, Point {150, 320})));
    EXPECT_FALSE(handler->HitTest(pv, flat, devicePoint(pv, Point {100, 310})))
        << "a leader line itself misses";

    // The format tools and arrow keys only move a line.
    handler->SetAnnotRect(pv, flat, Rect {0, 0, 500, 500}, kAnnotRectKeyMove);
    // The rectangle asked for is 500 by 500, but the line is still 100 points long and level, so
    // it was not stretched to fit.
    const Point fs = flat->GetStartPoint(), fe = flat->GetEndPoint();
    EXPECT_NEAR(fe.x - fs.x, 100, 1e-3);
    EXPECT_NEAR(fe.y - fs.y, 0, 1e-3);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Move Line"));
    // "InLineText" 1 gives new lines "Cap" true; without "Contents" they draw no caption.
    host->GetRegistryManager()->WriteProfileInt(
        QString::fromUtf16(kLineToolSection), QStringLiteral("InLineText"), 1);
    host->SetCurrentTool(module->GetLineTool(), 1, 0);
    program.Drag(program.ClientPoint(0, 40, 60), program.ClientPoint(0, 140, 60));
    lines = qx::test::LinesOnPage(page);
    ASSERT_EQ(lines.size(), 3u);
    BOOL cap = 0;
    EXPECT_EQ(lines[2]->GetCaption(&cap), 1);
    // "BT" opens a text object in a content stream, so its absence shows that no text is drawn.
    EXPECT_FALSE(lines[2]->GetAnnotDict().get("AP").get("N").readDecoded().contains("BT"));
    // Sets the value back to 0, so lines made afterwards do not get a caption from this test.
    host->GetRegistryManager()->WriteProfileInt(
        QString::fromUtf16(kLineToolSection), QStringLiteral("InLineText"), 0);

    const QString saved = program.Folder() + QStringLiteral("/drawn.pdf");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes the document from memory to a file of its own, so that qpdf can check the drawn
    // lines.
    file.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument()));
    file.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
}

// Starts with a plain line made through the page, then draws two arrows with the tool, an open one
// and a filled one, and at the end selects all three with one Ctrl-drag.
TEST(ProgramLines, TheArrowToolEndsInAnOpenArrowAndItsCtrlDragSelectsPlainLines)
{
    DpiScope dpi;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(host);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    auto* plain =
        dynamic_cast<CPDE_DrawingAnnotLine*>(page->CreateAnnot("Line", Rect {40, 60, 120, 60}));
    ASSERT_NE(plain, nullptr);
    // The end points are set on their own after creation; the rectangle passed there has no
    // height.
    plain->SetStartPoint(40, 60);
    plain->SetEndPoint(120, 60);
    plain->UpdateAppearance();

    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("Comment", "MarkupAnnots", "AnnotArrow");
    ASSERT_NE(button, nullptr);
    button->onExecute(button->userData);
    ASSERT_EQ(host->GetCurrentTool(), module->GetArrowTool());

    // The preview shows no ending without "LineEnding" ...
    CPE_Preview* window = program.PageWindow();
    const QPoint from = program.ClientPoint(0, 60, 250), to = program.ClientPoint(0, 200, 250);
    QTest::mouseMove(window, from);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, window->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    // The press, this move and the release are sent separately so that the window can be grabbed
    // while the button is still down, when the arrow exists as a preview only.
    QApplication::sendEvent(window, &move);
    ProgramFixture::ProcessEvents();
    const QImage preview = window->grab().toImage();
    // Counts red pixels in a field from 30 pixels left of the pointer up to it, and 4 to 20 pixels
    // above the line. The upper wing of an arrow head would fall in there, while the line itself
    // stays outside.
    int redAbove = 0;
    for (int y = to.y() - 20; y < to.y() - 3; ++y)
        for (int x = to.x() - 30; x <= to.x(); ++x)
            redAbove +=
                preview.pixelColor(x, y).red() > 200 && preview.pixelColor(x, y).green() < 80;
    EXPECT_EQ(redAbove, 0) << "no wings in the rubber band";
    EXPECT_GT(preview.pixelColor(to.x() - 40, to.y()).red(), 200) << "the rubber band itself";
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    ProgramFixture::ProcessEvents();

    // ... the made arrow ends in an open arrow head.
    std::vector<CPDE_DrawingAnnotLine*> lines = qx::test::LinesOnPage(page);
    ASSERT_EQ(lines.size(), 2u);
    CPDE_DrawingAnnotLine* arrow = lines[1];
    // The plain line was made before the Arrow tool became current and stays first in page order,
    // so the new arrow is at index 1.
    EXPECT_NE(dynamic_cast<CPDE_DrawingAnnotArrow*>(arrow), nullptr)
        << "wrapped as an arrow while the Arrow tool is current";
    int startStyle = -1, endStyle = -1;
    arrow->GetLineEndings(&startStyle, &endStyle);
    EXPECT_EQ(startStyle, 0);
    // Style 4 is the open arrow and 0 no ending, so the head is at the end where the mouse was
    // released.
    EXPECT_EQ(endStyle, 4);
    EXPECT_EQ(arrow->GetIntent(), QByteArray("LineArrow"));
    EXPECT_EQ(arrow->GetAnnotDict().get("Subj").toText(), QStringLiteral("Arrow"));
    EXPECT_FALSE(arrow->GetAnnotDict().contains("IC"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Arrow"));

    // "HasSetting" without "FillColor" fills closed heads white.
    IReader_RegistryManager* store = host->GetRegistryManager();
    const QString section = QString::fromUtf16(kArrowToolSection);
    // The settings are written before the drag. "FillColor" is left unset, so the white found
    // below is the fallback for a stored setting without a fill.
    store->WriteProfileInt(section, QStringLiteral("HasSetting"), 1);
    const QString closed = QStringLiteral("ClosedArrow");
    store->WriteProfileString(section, QStringLiteral("LineEnding"), &closed);
    program.Drag(program.ClientPoint(0, 60, 200), program.ClientPoint(0, 200, 180));
    lines = qx::test::LinesOnPage(page);
    ASSERT_EQ(lines.size(), 3u);
    COLORREF fill = 0;
    // Starts as 1, so the check below passes only if the call really clears it.
    BOOL noFill = 1;
    lines[2]->GetInteriorColor(&fill, &noFill);
    EXPECT_FALSE(noFill);
    EXPECT_EQ(fill, 0xFFFFFFu);
    EXPECT_TRUE(lines[2]->GetAnnotDict().get("AP").get("N").readDecoded().endsWith("h\nB\n"));
    store->WriteProfileInt(section, QStringLiteral("HasSetting"), 0);

    // A Ctrl-drag selects the plain line too, and makes nothing.
    program.Drag(
        program.ClientPoint(0, 30, 270), program.ClientPoint(0, 230, 40), Qt::ControlModifier);
    // The frame from (30, 270) to (230, 40) encloses the plain line at y = 60, the arrow at y =
    // 250 and the one between y = 200 and 180. The count of lines stays at 3 and all of them are
    // selected.
    EXPECT_EQ(qx::test::LinesOnPage(page).size(), 3u);
    EXPECT_EQ(plain->IsSelected(), 1);
    EXPECT_EQ(doc->CountSelectedAnnots(), 3);

    // Saved, the open and the filled closed heads pass qpdf and draw alike elsewhere.
    doc->ClearSelectedAnnots();
    const QString saved = qx::test::SaveChecked(program, doc, QStringLiteral("arrows.pdf"));
    // Reads the saved file as a new document, so the count rests on what was written and not on
    // the objects in the program.
    qx::pdfcore::OpenResult reread = Document::open(saved);
    ASSERT_TRUE(reread.ok());
    const Object annots = qx::pdfcore::pageDictionary(reread.document, 0).get("Annots");
    // Counts by intent, so the plain line, which was made without the tool, is not among the two.
    int arrows = 0;
    for (int i = 0; i < annots.size(); ++i)
        arrows += annots.at(i).get("IT").isName("LineArrow") ? 1 : 0;
    EXPECT_EQ(arrows, 2);
}

// The middle x of the closed arrow head in a line's appearance (the path closed with "h"), or -1.
double closedHeadX(CPDE_DrawingAnnotLine* line)
{
    // Works on the text of the content stream. The head is taken to be what lies between the first
    // "h" operator and the last "S" before it, so the shaft stroked earlier does not count.
    const QByteArray ap = line->GetAnnotDict().get("AP").get("N").readDecoded();
    const qsizetype close = ap.indexOf("h\n");
    if (close < 0)
        return -1;
    const qsizetype begin = ap.lastIndexOf("S\n", close);
    const QList<QByteArray> tokens = ap.mid(begin + 2, close - begin - 2).simplified().split(' ');
    // The limits start the wrong way round, so a path without points leaves low above high and
    // gives -1. The x value stands two tokens before its "m" or "l": for "200 205 m 220 200 l 200
    // 195 l" low is 200, high is 220 and the result 210.
    double low = 1e9, high = -1e9;
    for (qsizetype i = 2; i < tokens.size(); ++i)
        if (tokens[i] == "m" || tokens[i] == "l") {
            low = std::min(low, tokens[i - 2].toDouble());
            high = std::max(high, tokens[i - 2].toDouble());
        }
    return low <= high ? (low + high) / 2 : -1;
}

// Flipping exchanges the two end points and leaves the ending styles and "LL" as they are. The
// head therefore moves to the other end, and the lifted line to the other side.
TEST(ProgramLines, FlipFromTheContextMenuSwapsEndsAndUndoesAsOneStep)
{
    DpiScope dpi;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    auto* line =
        dynamic_cast<CPDE_DrawingAnnotLine*>(page->CreateAnnot("Line", Rect {60, 200, 220, 200}));
    ASSERT_NE(line, nullptr);
    line->SetStartPoint(60, 200);
    line->SetEndPoint(220, 200);
    // Lifts the line by 10 points, to y = 210, so the test can see the side it is drawn on as well
    // as its direction.
    line->GetAnnotDict().set("LL", Object::real(10));
    line->SetLineEndings(5, 0);
    line->UpdateAppearance();
    EXPECT_NEAR(line->GetDrawnStartPoint().y, 210, 1e-3);
    // Kept byte for byte, to be compared after two flips.
    const QByteArray unflipped = line->GetAnnotDict().get("AP").get("N").readDecoded();
    // The start is at x = 60 and the head points there, so its middle has to lie just to the right
    // of it, between 60 and 80.
    const double headBefore = closedHeadX(line);
    EXPECT_GT(headBefore, 60);
    EXPECT_LT(headBefore, 80) << "the closed arrow at the start";

    host->SetCurrentToolByName("Annot", 0);
    // On the lifted line at y = 210, halfway along; the stored points at y = 200 are 10 points
    // below.
    const QPoint on = program.ClientPoint(0, 140, 210);
    program.Click(on);
    ASSERT_EQ(line->IsSelected(), 1);
    // Opens the context menu and also chooses "Flip" from it: the checks that follow already see
    // the flipped line.
    const QStringList texts =
        program.CaptureMenu([&] { program.Click(on, Qt::RightButton); }, QStringLiteral("Flip"));
    ASSERT_TRUE(texts.contains(QStringLiteral("Flip"))) << texts.join(',').toStdString();
    EXPECT_NEAR(line->GetDrawnStartPoint().y, 190, 1e-3) << "the other side";
    EXPECT_EQ(line->GetStartPoint(), (Point {220, 200}));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Flip"));
    QString tableName;
    host->LoadString(tableName, nullptr, "QelPDF", 24409);
    EXPECT_EQ(tableName, QStringLiteral("Flip")) << "the name comes from the string table";
    // The line now runs from x = 220 to 60 at y = 190. The lift is taken relative to the line's
    // direction, so turning the direction round puts it below the end points.
    EXPECT_TRUE(line->GetAnnotDict().get("AP").get("N").readDecoded().contains(
        "220.000 190.000 m\n60.000 190.000 l\nS\n"));
    // The endings changed ends: the start ending is now drawn at the old end.
    int startStyle = -1, endStyle = -1;
    // The styles read the same as before, 5 at the start and 0 at the end. It is the start that
    // moved to x = 220, so the head is now found between 200 and 220.
    line->GetLineEndings(&startStyle, &endStyle);
    EXPECT_EQ(startStyle, 5);
    EXPECT_EQ(endStyle, 0);
    const double headAfter = closedHeadX(line);
    EXPECT_GT(headAfter, 200);
    EXPECT_LT(headAfter, 220) << "the closed arrow at the old end";

    // One undo brings back the points and the drawn side together.
    GetUndoInterface(host)->Undo(doc);
    EXPECT_EQ(line->GetStartPoint(), (Point {60, 200}));
    EXPECT_NEAR(line->GetDrawnStartPoint().y, 210, 1e-3);
    // Twice restores it.
    GetDrawingAnnotModule(host)->GetLineHandler()->FlipAnnot(nullptr, kLineFlipCommand);
    // After the first of the two flips the head is at the right end again, so the equality below
    // is not the result of two calls that did nothing.
    EXPECT_GT(closedHeadX(line), 200);
    GetDrawingAnnotModule(host)->GetLineHandler()->FlipAnnot(nullptr, kLineFlipCommand);
    EXPECT_EQ(line->GetStartPoint(), (Point {60, 200}));
    EXPECT_EQ(line->GetEndPoint(), (Point {220, 200}));
    EXPECT_EQ(line->GetAnnotDict().get("AP").get("N").readDecoded(), unflipped)
        << "the endings are back at their ends";
    // Other command numbers do nothing.
    GetDrawingAnnotModule(host)->GetLineHandler()->FlipAnnot(nullptr, 1);
    EXPECT_EQ(line->GetStartPoint(), (Point {60, 200}));
}

// Goes through one caption edit after another on the same line, each starting from the text the
// last one left: unchanged, extended, undone from within and emptied.
TEST(ProgramLines, CaptionsAreTypedInPlaceAndUndoneStepByStep)
{
    DpiScope dpi;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotLineAnnotHandler* handler = GetDrawingAnnotModule(host)->GetLineHandler();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    // The two lines have the same width and the same text "Hi" and differ in height and "Cap".
    // What a double click opens can therefore depend on "Cap" alone.
    auto make = [&](float y, bool caption) {
        auto* l =
            dynamic_cast<CPDE_DrawingAnnotLine*>(page->CreateAnnot("Line", Rect {60, y, 240, y}));
        l->SetColor(MakeColorRef(255, 0, 0), 0);
        l->SetStartPoint(60, y);
        l->SetEndPoint(240, y);
        l->SetCaption(caption ? 1 : 0);
        l->SetContentsText(QStringLiteral("Hi"));
        l->UpdateAppearance();
        return l;
    };
    CPDE_DrawingAnnotLine* captioned = make(250, true);
    CPDE_DrawingAnnotLine* plain = make(120, false);
    host->SetCurrentToolByName("Annot", 0);
    CPE_Preview* window = program.PageWindow();

    // Without "Cap" a double click opens the note, not the editor; the note, left untouched
    // when the caption editor takes over, records no step of its own.
    const QPoint onPlain = program.ClientPoint(0, 100, 120);
    program.DoubleClick(onPlain);
    EXPECT_EQ(handler->GetCaptionEdit(), nullptr);
    ASSERT_NE(plain->GetPopup(0), nullptr);
    EXPECT_TRUE(plain->GetPopup(0)->IsNoteVisible(nullptr));

    // Read after the note was opened, so that the comparison further down shows that neither the
    // note nor the unchanged edit added a step.
    const QString before = qx::test::nextUndoStepName(host, doc);
    const QPoint onLine = program.ClientPoint(0, 100, 250);
    program.DoubleClick(onLine);
    ASSERT_NE(handler->GetCaptionEdit(), nullptr);
    EXPECT_EQ(handler->GetEditedLine(), captioned);
    EXPECT_EQ(handler->GetCaptionEdit()->GetText(), QStringLiteral("Hi"));
    std::int32_t selStart = -1, selEnd = -1;
    handler->GetCaptionEdit()->GetSel(selStart, selEnd);
    // "Hi" has two characters, so position 2 is its end, and typed text will be added there.
    EXPECT_EQ(selEnd, 2) << "the caret after the text";
    EXPECT_FALSE(captioned->GetAnnotDict().get("AP").get("N").readDecoded().contains("BT"))
        << "the caption leaves the line while edited";
    // While the caption editor is open the handler answers 0 here.
    EXPECT_EQ(handler->IsToolSupported({}), 0);

    // Unchanged: no step.
    program.Click(program.ClientPoint(0, 150, 50));
    // The click at (150, 50) lies below both lines, and a click outside the edited line ends the
    // edit.
    EXPECT_EQ(handler->GetCaptionEdit(), nullptr);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), before);
    EXPECT_EQ(captioned->GetContentsText(), QStringLiteral("Hi"));

    // Typed text, a click inside the line's box keeps editing, a click outside commits.
    program.DoubleClick(onLine);
    ASSERT_NE(handler->GetCaptionEdit(), nullptr);
    window->setFocus();
    // Gives "Hi the", which the input method below completes.
    QTest::keyClicks(window, QStringLiteral(" the"));
    ProgramFixture::ProcessEvents();
    // Composed text from the input method goes in once it is committed, as one piece.
    EXPECT_TRUE(window->testAttribute(Qt::WA_InputMethodEnabled));
    {
        // The same two letters come first as a preview and then as a commit. Were the preview
        // inserted too, the text would be "Hi therere" and not "Hi there".
        QInputMethodEvent preedit(QStringLiteral("re"), {});
        QApplication::sendEvent(window, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("re"));
        QApplication::sendEvent(window, &commit);
    }
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(handler->GetCaptionEdit()->GetText(), QStringLiteral("Hi there"));
    // One point above the line and away from the caption, but still inside the line's rectangle.
    program.Click(program.ClientPoint(0, 200, 251));
    EXPECT_NE(handler->GetCaptionEdit(), nullptr) << "inside the line's rectangle";
    program.Click(program.ClientPoint(0, 150, 50));
    EXPECT_EQ(handler->GetCaptionEdit(), nullptr);
    EXPECT_EQ(captioned->GetContentsText(), QStringLiteral("Hi there"));
    EXPECT_TRUE(captioned->GetAnnotDict().get("AP").get("N").readDecoded().contains("BT"));
    // Typing and composed text of one edit form a single document step: one undo goes from "Hi
    // there" straight back to "Hi".
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Edit Line"));
    GetUndoInterface(host)->Undo(doc);
    EXPECT_EQ(captioned->GetContentsText(), QStringLiteral("Hi"));
    GetUndoInterface(host)->Redo(doc);
    EXPECT_EQ(captioned->GetContentsText(), QStringLiteral("Hi there"));

    // Undo inside the editor steps its typing, then ends the edit and goes on with the document.
    program.DoubleClick(onLine);
    ASSERT_NE(handler->GetCaptionEdit(), nullptr);
    window->setFocus();
    QTest::keyClicks(window, QStringLiteral("!"));
    ProgramFixture::ProcessEvents();
    IPDE_Undo* undo = GetUndoInterface(host);
    // The editor holds "Hi there!" and a step of its own, so this call takes back the "!" and
    // leaves the document alone.
    undo->Undo(doc);
    EXPECT_EQ(handler->GetCaptionEdit() ? handler->GetCaptionEdit()->GetText() : QString(),
        QStringLiteral("Hi there"));
    // Nothing is left to take back in the editor, so this one call both closes it and undoes the
    // "Edit Line" step of the edit before.
    undo->Undo(doc);
    EXPECT_EQ(handler->GetCaptionEdit(), nullptr) << "the editor's steps are used up";
    EXPECT_EQ(captioned->GetContentsText(), QStringLiteral("Hi")) << "the document's step";

    // Deleting all text removes "Contents"; "Cap" stays.
    program.DoubleClick(onLine);
    ASSERT_NE(handler->GetCaptionEdit(), nullptr);
    window->setFocus();
    // One key press for each of the two characters of "Hi".
    program.Key(Qt::Key_Backspace);
    program.Key(Qt::Key_Backspace);
    // If the editor were closed, the "?" would make the comparison fail, so a missing editor
    // cannot pass for an empty text.
    EXPECT_EQ(
        handler->GetCaptionEdit() ? handler->GetCaptionEdit()->GetText() : QStringLiteral("?"),
        QString());
    program.Click(program.ClientPoint(0, 150, 50));
    EXPECT_FALSE(captioned->GetAnnotDict().contains("Contents"));
    BOOL cap = 0;
    EXPECT_EQ(captioned->GetCaption(&cap), 1);
    // None of the edits and undo steps touched the second line.
    EXPECT_EQ(plain->GetContentsText(), QStringLiteral("Hi"));
}

// In the caption editor a click inside the line's rectangle puts the caret before the character
// clicked, and Ctrl+Z pressed on the page window takes the typing back, the edit still open.
TEST(ProgramLines, CaptionClicksPlaceTheCaretAndCtrlZTakesTypingBack)
{
    DpiScope dpi;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    CPDE_DrawingAnnotLineAnnotHandler* handler = GetDrawingAnnotModule(host)->GetLineHandler();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    auto* line =
        dynamic_cast<CPDE_DrawingAnnotLine*>(page->CreateAnnot("Line", Rect {40, 250, 260, 250}));
    ASSERT_NE(line, nullptr);
    line->SetColor(MakeColorRef(255, 0, 0), 0);
    line->SetStartPoint(40, 250);
    line->SetEndPoint(260, 250);
    line->SetCaption(1);
    // The digits of Helvetica are equally wide.
    line->SetContentsText(QStringLiteral("01234567"));
    line->UpdateAppearance();
    host->SetCurrentToolByName("Annot", 0);
    // The step on top before the edit, compared again at the end to show that typing and taking it
    // back leaves no trace in the document.
    const QString before = qx::test::nextUndoStepName(host, doc);
    program.DoubleClick(program.ClientPoint(0, 60, 250));
    // The pointer is kept to tell, after each click and key, that the same editor is still open
    // and was not closed and replaced.
    CPWL_Edit* edit = handler->GetCaptionEdit();
    ASSERT_NE(edit, nullptr);

    const Rect text = edit->GetContentRect();
    const Rect box = line->GetRect();
    // Eight digits of equal width share the text's width. A Helvetica digit is 0.556 of the font
    // size wide, at 14 points about 7.8 points.
    const float advance = (text.x1 - text.x0) / 8;
    ASSERT_NEAR(advance, 14 * 0.556f, 0.2f);
    const float y = (box.y0 + box.y1) / 2;
    // The order goes forwards and then back to the start, so the caret has to move in both
    // directions.
    for (int index : {1, 3, 6, 0}) {
        SCOPED_TRACE(index);
        // A tenth of a digit past its left edge, so the nearest gap is the one before it. For
        // index 3 that is 3.1 * 7.8, about 24 points into the text.
        const float x = text.x0 + (float(index) + 0.1f) * advance;
        // The click must fall inside the line's rectangle, as one outside would end the edit
        // instead of moving the caret.
        ASSERT_TRUE(x > box.x0 && x < box.x1 && y >= box.y0 && y <= box.y1);
        program.Click(program.ClientPoint(0, x, y));
        ASSERT_EQ(handler->GetCaptionEdit(), edit) << "the edit goes on";
        std::int32_t start = -1, end = -1;
        // Start and end are equal, so the click leaves a caret and no selection.
        edit->GetSel(start, end);
        EXPECT_EQ(start, index);
        EXPECT_EQ(end, index);
    }

    // Typed at the caret, taken back by the key.
    program.Click(program.ClientPoint(0, text.x0 + 6.1f * advance, y));
    program.PageWindow()->setFocus();
    // The caret stands before the digit 6, so the letters go between 5 and 6.
    QTest::keyClicks(program.PageWindow(), QStringLiteral("ab"));
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(edit->GetText(), QStringLiteral("012345ab67"));
    // Each press takes back one typed character, first the "b" and then the "a".
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(handler->GetCaptionEdit(), edit) << "the edit goes on";
    EXPECT_EQ(edit->GetText(), QStringLiteral("012345a67"));
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(handler->GetCaptionEdit(), edit);
    EXPECT_EQ(edit->GetText(), QStringLiteral("01234567"));
    // Back to the start: the edit commits nothing.
    program.Click(program.ClientPoint(0, 150, 50));
    EXPECT_EQ(handler->GetCaptionEdit(), nullptr);
    // The text equals the one the edit began with, so ending it changes neither the line nor the
    // undo list.
    EXPECT_EQ(line->GetContentsText(), QStringLiteral("01234567"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), before);
}

// Makes the lines in bulk without mouse or zoom, so the fixed resolution of the other tests is not
// needed.
TEST(ProgramLines, TwoHundredCaptionedLinesAreRegeneratedOnOnePage)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    const std::vector<CPDE_DrawingAnnotLine*> lines = qx::test::MakeCaptionedLines(doc->GetPage(0));
    // The helper skips a line that could not be made, so the full count shows that none was left
    // out.
    ASSERT_EQ(lines.size(), 200u);
    qx::test::RegenerateLineAppearances(lines);
    // Looks at the first and the last line as samples; " Tj" shows that the caption text was
    // drawn.
    for (CPDE_DrawingAnnotLine* line : {lines.front(), lines.back()})
        EXPECT_TRUE(line->GetAnnotDict().get("AP").get("N").readDecoded().contains(" Tj"));
    const QString saved = program.Folder() + QStringLiteral("/lines200.pdf");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The whole page with its 200 new appearances has to pass qpdf as well.
    file.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument()));
    file.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
}

}  // namespace
