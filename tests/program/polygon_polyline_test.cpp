// Polygon and polyline comments in the running program: files of another producer wrapped,
// regenerated, saved and reopened; the Polygon and Polyline buttons of the Comment pane and
// their tools driven by real events on the page window; vertex drags, moves and their undo
// steps with the measurement texts that follow them.
#include "interop.h"
#include "program_fixture.h"
#include "saved_file_check.h"
#include "undo_steps.h"

#include "annot/annot_handler_mgr.h"
#include "annot/annot_module.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_module.h"
#include "annot/drawing/line_annot.h"
#include "annot/drawing/polygon_annot.h"
#include "annot/drawing/polygon_handler.h"
#include "annot/drawing/polygon_tool.h"
#include "annot/drawing/polyline_annot.h"
#include "annot/drawing/polyline_handler.h"
#include "annot/drawing/polyline_tool.h"
#include "annot/drawing/vertex_previews.h"
#include "annot/markup/markup_popup.h"
#include "annot/note/note_window.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/save.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/splitter.h"
#include "view/view.h"
#include "view/xor_figures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>

#include <cmath>
#include <functional>
#include <tuple>

namespace {

using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

// A one-page file as another producer writes it: annotations without appearances.
QByteArray foreignPdf(const QList<QByteArray>& annots)
{
    // Objects 1 to 4 are the catalog, the page tree, the page and the information dictionary; the
    // annotations follow from 5. The references in the page, in /Root and in /Info all count on
    // this order, so another fixed object means changing the 5 below as well.
    QList<QByteArray> objects;
    QByteArray refs;
    // Two annotations give "5 0 R 6 0 R ". An empty list gives an empty /Annots array, which is
    // still a valid page.
    for (int i = 0; i < annots.size(); ++i)
        refs += QByteArray::number(5 + i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>"
            << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [" + refs + "] >>"
            << "<< /Producer (Other Producer 9) >>";
    objects += annots;
    QByteArray out = "%PDF-1.6\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object's text is added, so it names the first byte of "N
        // 0 obj". For the first object it is 9, the length of the header line with its line feed.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list. Three annotations make seven objects and a size of 8, here and in the trailer.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A cross-reference entry has to be exactly 20 bytes long, since readers find entries by
    // multiplying. An offset of 9 becomes "0000000009 00000 n " and a line feed; the blank before
    // the line feed belongs to the 20.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
        " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// The scale shared by the two measuring shapes. With 72 points to the inch, a length in points
// times 2.54 / 72 gives centimetres, and an area takes that factor squared.
const QByteArray kMeasure = "/Measure << /Type /Measure /R (1 in = 2.54 cm) /D [<< /U (cm) >>] "
                            "/A [<< /U (sq cm) >>] >>";

QList<QByteArray> measuredShapes()
{
    // The order matters: the tests take the cloud as polygon 0 and the area as polygon 1. None of
    // the three has an /AP entry. The measuring shapes carry a figure of 0.00, so a right figure
    // in a test must have been worked out by the program; the cloud has neither /Measure nor
    // /Contents.
    return {
        "<< /Type /Annot /Subtype /Polygon /Rect [40 280 140 380] /C [0 0 1] /IT /PolygonCloud "
        "/BE << /S /C /I 1 >> /Vertices [50 300 130 300 90 370] /Subj (Cloud) >>",
        "<< /Type /Annot /Subtype /Polygon /Rect [40 150 130 230] /C [0 0.5 0] /IC [0.8 1 0.8] "
        "/IT /PolygonDimension /Vertices [50 150 122 150 122 222 50 222] /Contents (Area\n0.00 "
        "sq cm) " +
            kMeasure + " >>",
        "<< /Type /Annot /Subtype /PolyLine /Rect [140 40 280 130] /C [1 0 0] /IC [1 0 0] "
        "/IT /PolyLineDimension /LE [/OpenArrow /ClosedArrow] /Vertices [150 50 222 50 222 122] "
        "/Subj (PolyLine) "
        "/Contents (Perimeter\n0.00 cm) " +
            kMeasure + " >>",
    };
}

// Collects the page's annotations of one class in page order, so that a shape made later comes
// after an older one. The cast also takes classes derived from Shape and passes over a null
// annotation. The pointers are for the running document: after a restart or an undo the tests
// collect them again.
template <class Shape> std::vector<Shape*> shapesOn(IPDE_PEPage* page)
{
    std::vector<Shape*> out;
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* s = dynamic_cast<Shape*>(page->GetAnnot(i)))
            out.push_back(s);
    return out;
}

// Mouse input straight to the page window, so that each press stays a press and a double
// click comes only when asked for.
void send(CPE_Preview* window, QEvent::Type type, const QPoint& pt, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The position is the window's own, and the global one is worked out from it. `buttons` is the
    // state after the event, as Qt has it: a press includes its button, a release leaves it out,
    // and a move has no `button` of its own. sendEvent returns once the window has handled the
    // event, and ProcessEvents then lets posted work finish before the next step looks at the
    // result.
    QMouseEvent e(type, pt, window->mapToGlobal(pt), button, buttons, modifiers);
    QApplication::sendEvent(window, &e);
    ProgramFixture::ProcessEvents();
}

void click(CPE_Preview* window, const QPoint& pt, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    Qt::MouseButton button = Qt::LeftButton)
{
    // The move without a button comes first so that the window knows the pointer's place before
    // the press, as it does with a real mouse. A tool's moving point is there by then too.
    send(window, QEvent::MouseMove, pt, Qt::NoButton, Qt::NoButton, modifiers);
    send(window, QEvent::MouseButtonPress, pt, button, button, modifiers);
    send(window, QEvent::MouseButtonRelease, pt, button, Qt::NoButton, modifiers);
}

void doubleClick(CPE_Preview* window, const QPoint& pt)
{
    // A whole click comes first, then a second press, the double click and one release, all at the
    // same point. The repeated press must not count as a vertex: in the polygon test three clicks
    // and one call of this make four vertices.
    click(window, pt);
    send(window, QEvent::MouseButtonPress, pt, Qt::LeftButton, Qt::LeftButton);
    send(window, QEvent::MouseButtonDblClick, pt, Qt::LeftButton, Qt::LeftButton);
    send(window, QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton);
}

void drag(CPE_Preview* window, const QPoint& from, std::initializer_list<QPoint> points,
    const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // No hover move comes before the press, so the drag begins exactly at `from`. The points
    // between are moves with the button held, and the last move already reaches `to`, so the
    // release brings no jump of its own.
    send(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    for (const QPoint& pt : points)
        send(window, QEvent::MouseMove, pt, Qt::NoButton, Qt::LeftButton, modifiers);
    send(window, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    send(window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// The fixture ties page points to window pixels: the screen is taken as 96 dpi and the open
// helpers set 100 %, so 3 points are 4 pixels. The small accessors ask the active view each time
// they are called, so after a document is opened, closed or switched they speak for the one now in
// front; a test that needs the earlier one must keep its pointer.
class VertexProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Distances in the tests rest on this value: 72 points are 96 pixels and 6 points are 8,
        // whatever screen the tests run on.
        SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    }
    // The provider is not part of the fixture object, so it has to be emptied here, or the fixed
    // 96 dpi would carry over into tests that run later in the same process.
    void TearDown() override { SetDrawingScreenDpiProvider({}); }

    // Opens the file at 100 %.
    bool open(const QByteArray& bytes, const QString& name)
    {
        const QString path = program.Folder() + u'/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(bytes);
        // Closing writes out what QFile still buffers; the program opens the file by its path and
        // would otherwise find it short or empty.
        file.close();
        // The program is started just when it is not running, so a test may open further files in
        // the same run.
        if (!program.IsRunning() && !program.Start())
            return false;
        if (!program.Open(path))
            return false;
        // The zoom belongs to the view of the document just opened, so it can be set only after
        // Open. Rendering is waited for last, because positions and pictures are wanted at the new
        // zoom.
        program.ActiveView()->SetZoom(1, 1.0);
        return program.WaitForRendering();
    }
    bool openBlank(int pages = 1)
    {
        if (!program.OpenPdf(pages))
            return false;
        program.ActiveView()->SetZoom(1, 1.0);
        return program.WaitForRendering();
    }
    // Zooms out until the window shows every (page, x, y); false when no zoom does.
    bool zoomToShow(std::initializer_list<std::tuple<int, float, float>> points)
    {
        // The zooms go from large to small, so the first that fits is the largest of them and a
        // pixel stands for as few points as possible. The view stays at the zoom found; after a
        // failure it is left at 0.3.
        for (double zoom : {0.6, 0.5, 0.4, 0.3}) {
            program.ActiveView()->SetZoom(1, zoom);
            if (!program.WaitForRendering())
                return false;
            bool all = true;
            // The window position of each point is worked out anew for every zoom, since at()
            // follows the current layout. An empty list is satisfied by the first zoom.
            for (const auto& [index, x, y] : points)
                all = all && window()->rect().contains(at(x, y, index));
            if (all)
                return true;
        }
        return false;
    }
    IPDE_PEDocument* doc() { return program.ActiveView()->GetDocFacade(); }
    IPDE_PEPage* page(int i = 0) { return doc()->GetPage(i); }
    // This is the page's first page view. With the window split a page has more than one, so the
    // split test at the end looks for its view by window instead.
    IPDE_PageView* view(int i = 0) { return page(i)->GetPageView(0); }
    CPE_AppImpl* host() { return program.Host(); }
    CPDE_DrawingAnnotModule* module() { return GetDrawingAnnotModule(host()); }
    CPE_Preview* window() { return program.PageWindow(); }
    // Page coordinates have their origin at the bottom left with y upwards, window pixels at the
    // top left with y downwards. A drag by QPoint(0, -96) at 100 % therefore raises y on the page
    // by 72 points.
    QPoint at(float x, float y, int pageIndex = 0) { return program.ClientPoint(pageIndex, x, y); }
    QString lastStep() { return qx::test::nextUndoStepName(host(), doc()); }
    IPDE_Undo* undo() { return GetUndoInterface(host()); }
    // Settings go through the host's registry manager while the program runs. The tests change
    // them in the middle of a shape and expect the next drawing to follow.
    void writeSetting(const QString& section, const char* key, const QString& value)
    {
        host()->GetRegistryManager()->WriteProfileString(section, QString::fromLatin1(key), &value);
    }

    ProgramFixture program;
};

// A cloud, an area polygon and a perimeter polyline of another producer: wrapped by the
// module's handlers, given appearances and measurement texts, saved, checked and drawn alike by
// every renderer, and opened again with the same geometry and texts.
TEST_F(VertexProgram, ForeignCloudsAreasAndPerimetersAreRegeneratedSavedAndReopened)
{
    ASSERT_TRUE(open(foreignPdf(measuredShapes()), QStringLiteral("foreign.pdf")));
    host()->SetCurrentToolByName("Hand", 0);
    std::vector<CPDE_DrawingAnnotPolygon*> polygons = shapesOn<CPDE_DrawingAnnotPolygon>(page());
    std::vector<CPDE_DrawingAnnotPolyLine*> polylines = shapesOn<CPDE_DrawingAnnotPolyLine>(page());
    // The counts are asserted because the code below indexes into both lists; a shape that was not
    // wrapped as its class must end the test here.
    ASSERT_EQ(polygons.size(), 2u);
    ASSERT_EQ(polylines.size(), 1u);
    // The cloud goes through the same two calls as the area. It has no /Measure, so the first call
    // has to leave it without /Contents, which is checked below.
    for (CPDE_DrawingAnnotPolygon* p : polygons) {
        p->UpdateMeasureContents(host());
        p->UpdateAppearance();
    }
    polylines[0]->UpdateMeasureContents(host());
    polylines[0]->UpdateAppearance();

    CPDE_DrawingAnnotPolygon* cloud = polygons[0];
    CPDE_DrawingAnnotPolygon* area = polygons[1];
    CPDE_DrawingAnnotPolyLine* perimeter = polylines[0];
    // "c" is the PDF operator for a Bézier curve. The cloud's three straight edges alone would
    // need none, so finding it shows that the border effect was drawn as arcs.
    EXPECT_TRUE(cloud->GetAnnotDict().get("AP").get("N").readDecoded().contains(" c\n"));
    EXPECT_FALSE(cloud->GetAnnotDict().contains("Contents")) << "no Measure: no text";
    // 1 in = 2.54 cm: the 72-point square is 6.45 sq cm, the 144-point path 5.08 cm.
    EXPECT_EQ(area->GetContents(), QStringLiteral("Area\n6.45  sq cm"));
    // The path runs 72 points right and 72 up: 144 points are 2 inches, or 5.08 cm. The area text
    // has two blanks before its unit and this one a single blank; both are compared exactly.
    EXPECT_EQ(perimeter->GetContents(), QStringLiteral("Perimeter\n5.08 cm"));
    const QByteArray path = perimeter->GetAnnotDict().get("AP").get("N").readDecoded();
    // "h" closes a path and "B" fills and strokes it. One match is right: the open arrow at the
    // start is not closed, and neither is the polyline itself.
    EXPECT_EQ(path.count("h\nB\n"), 1) << "the closed arrow at the end, filled";
    // The rectangle is kept as a value because the annotation it comes from does not outlive the
    // program's stop below.
    const Rect perimeterRect = perimeter->GetRect();

    const QString saved = qx::test::SaveChecked(program, doc(), QStringLiteral("regenerated.pdf"));
    // A full stop and start makes the checks that follow read what is in the file, not objects
    // still held in memory.
    program.Stop();
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(saved));
    ASSERT_TRUE(program.WaitForRendering());
    polygons = shapesOn<CPDE_DrawingAnnotPolygon>(page());
    polylines = shapesOn<CPDE_DrawingAnnotPolyLine>(page());
    ASSERT_EQ(polygons.size(), 2u);
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polygons[1]->GetContents(), QStringLiteral("Area\n6.45  sq cm"));
    EXPECT_EQ(polylines[0]->GetVertices().size(), 3u);
    EXPECT_NEAR(polylines[0]->GetRect().x1, perimeterRect.x1, 1e-3);
    EXPECT_TRUE(polylines[0]->GetAnnotDict().get("AP").get("N").isStream());

    // The page window draws them from their appearances as mutool does, at the window's 96 dpi.
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    // The page is 300 by 400 points and y runs upwards, so its top left corner is (0, 400). At 96
    // dpi the picture is 400 pixels wide and about 533 high.
    const QPoint topLeft = at(0, 400), bottomRight = at(300, 0);
    const QRect pageArea(
        topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    // The whole page has to lie inside the window, or the part copied from the grab would have
    // blank borders that the other renderer's picture lacks.
    ASSERT_TRUE(window()->rect().contains(pageArea));
    const QImage shown = window()->grab().toImage().copy(pageArea);
    QString error;
    const QImage theirs = qx::test::renderWithOther(QStringLiteral("mutool"), saved, 0, 96, &error);
    ASSERT_FALSE(theirs.isNull()) << error.toStdString();
    // The pictures are held to a limit, not to equality, because two renderers do not smooth edges
    // and curves alike.
    EXPECT_LE(qx::test::pictureDifference(shown, theirs), 0.15);
}

// The Polygon button and clicks on the real page window.
TEST_F(VertexProgram, ThePolygonToolPlacesVerticesAndFinishesWithADoubleClick)
{
    ASSERT_TRUE(openBlank());
    PDE_ToolPaneButtonInfo* button =
        host()->GetUIMgr()->FindTaskPanelButton("Comment", "MarkupAnnots", "AnnotPolygon");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label, QStringLiteral("Polygon"));
    EXPECT_EQ(
        button->tooltip, QStringLiteral("Draw polygon;to complete polygon click the start point"));
    // Runs the button's own action with its own data, as a press of the button would. The tool is
    // asserted right after, since the clicks below would otherwise go to another tool.
    button->onExecute(button->userData);
    CPDE_DrawingAnnotPolygonToolHandler* tool = module()->GetPolygonTool();
    ASSERT_EQ(host()->GetCurrentTool(), tool);
    EXPECT_EQ(tool->GetName(), "Polygon");

    click(window(), at(50, 350));
    EXPECT_TRUE(tool->IsTracking());
    EXPECT_EQ(QWidget::mouseGrabber(), window()) << "the window keeps the mouse between clicks";
    click(window(), at(150, 350));
    click(window(), at(150, 250));
    // Enter means nothing; the first vertex again only adds a vertex.
    program.Key(Qt::Key_Return);
    EXPECT_TRUE(tool->IsTracking());
    doubleClick(window(), at(50, 250));
    EXPECT_FALSE(tool->IsTracking());
    std::vector<CPDE_DrawingAnnotPolygon*> made = shapesOn<CPDE_DrawingAnnotPolygon>(page());
    ASSERT_EQ(made.size(), 1u);
    CPDE_DrawingAnnotPolygon* polygon = made[0];
    // The vertices are compared to within 1 point: a click lands on a whole pixel, and a pixel is
    // 0.75 points at 100 %.
    const std::vector<Point> v = polygon->GetVertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].x, 50, 1);
    EXPECT_NEAR(v[0].y, 350, 1);
    EXPECT_NEAR(v[3].x, 50, 1);
    EXPECT_NEAR(v[3].y, 250, 1);
    const qx::pdfcore::Object dict = polygon->GetAnnotDict();
    EXPECT_EQ(dict.get("Subj").toText(), QStringLiteral("Polygon"));
    EXPECT_NEAR(dict.get("CA").toReal(), 0.96, 1e-6);
    EXPECT_TRUE(dict.get("AP").get("N").readDecoded().startsWith("1.000 0.000 0.000 RG 1 w"));
    EXPECT_EQ(polygon->IsSelected(), 1);
    EXPECT_EQ(doc()->GetFocusAnnot(), polygon);
    EXPECT_TRUE(dict.get("Popup").isDictionary());
    EXPECT_EQ(lastStep(), QStringLiteral("Polygon"));
    // Creating the polygon has to be a single step: one undo removes it and one redo brings it
    // back. `polygon` is not used after this; the shapes are counted afresh from the page.
    undo()->Undo(doc());
    EXPECT_TRUE(shapesOn<CPDE_DrawingAnnotPolygon>(page()).empty());
    undo()->Redo(doc());
    ASSERT_EQ(shapesOn<CPDE_DrawingAnnotPolygon>(page()).size(), 1u);

    // A click and a double click: two vertices, nothing made, placing goes on; Esc drops it.
    click(window(), at(60, 120));
    doubleClick(window(), at(160, 120));
    EXPECT_TRUE(tool->IsTracking());
    // While placing goes on, the tool's list holds the placed vertices and, last, the point that
    // follows the pointer. Three points therefore mean two vertices, one too few for a polygon.
    EXPECT_EQ(tool->GetPoints().size(), 3u);
    program.Key(Qt::Key_Escape);
    EXPECT_FALSE(tool->IsTracking());
    EXPECT_EQ(shapesOn<CPDE_DrawingAnnotPolygon>(page()).size(), 1u);

    // Vertices within 6 px (the last one not counted): nothing, and placing ends.
    const QPoint p = at(100, 100);
    click(window(), p);
    // The offset of 3 and 2 pixels keeps the second vertex within 6 pixels of the first. The third
    // is 40 pixels away, so the number of vertices would do; it is the closeness of the others
    // that stops the shape. Unlike the case of too few vertices, this ends the placing.
    click(window(), p + QPoint(3, 2));
    doubleClick(window(), p + QPoint(40, 40));
    EXPECT_FALSE(tool->IsTracking());
    EXPECT_EQ(shapesOn<CPDE_DrawingAnnotPolygon>(page()).size(), 1u);

    // A click beside the page puts the vertex 5 px inside its edge.
    qx::pdfcore::IntRect pageRect;
    view()->GetPageRect(pageRect);
    click(window(), at(200, 100));
    click(window(), QPoint(pageRect.x1 + 30, at(200, 100).y()));
    // Two vertices and the moving point, so index 1 is the click made 30 pixels beyond the right
    // edge. It is turned back into pixels because the inset of 5 is a distance in the window, not
    // on the page.
    ASSERT_EQ(tool->GetPoints().size(), 3u);
    int x = 0, y = 0;
    view()->PagePointToDevice(tool->GetPoints()[1].x, tool->GetPoints()[1].y, &x, &y);
    EXPECT_NEAR(x, pageRect.x1 - 5, 1);
    program.Key(Qt::Key_Escape);
    EXPECT_EQ(lastStep(), QStringLiteral("Polygon")) << "no step for dropped shapes";

    // A Ctrl-drag selects the polygons it touches and makes none.
    doc()->ClearSelectedAnnots();
    // The frame from (20, 390) to (200, 200) takes in the polygon's box from (50, 250) to (150,
    // 350). The selection was emptied just before, so the count of 1 comes from this drag.
    drag(window(), at(20, 390), {at(100, 300)}, at(200, 200), Qt::ControlModifier);
    EXPECT_FALSE(tool->IsTracking());
    EXPECT_EQ(shapesOn<CPDE_DrawingAnnotPolygon>(page()).size(), 1u);
    EXPECT_EQ(doc()->CountSelectedAnnots(), 1);

    // Beveled: no rubber band, the style is stored.
    writeSetting(QStringLiteral("Annotation\\Polygon"), "BorderType", QStringLiteral("Beveled"));
    click(window(), at(50, 150));
    click(window(), at(150, 150));
    // The move puts the moving point away from the last vertex, so that a tool with a rubber band
    // would have a line to draw.
    send(window(), QEvent::MouseMove, at(150, 60), Qt::NoButton, Qt::NoButton);
    QImage band(window()->size(), QImage::Format_RGB32);
    band.fill(Qt::white);
    {
        QPainter painter(&band);
        // The painter lives in its own block so that it has finished with the image before the
        // comparison. Equality with an untouched white image means that not one pixel was drawn.
        tool->Draw(view(), nullptr, &painter, 0);
    }
    QImage white(window()->size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(band, white);
    doubleClick(window(), at(60, 60));
    made = shapesOn<CPDE_DrawingAnnotPolygon>(page());
    // The new polygon comes second in page order, so index 1 is the beveled one.
    ASSERT_EQ(made.size(), 2u);
    int style = 0;
    made[1]->GetBorderStyle(&style);
    EXPECT_EQ(style, 3);
    qx::test::SaveChecked(program, doc(), QStringLiteral("polygons.pdf"));
}

// Vertex drags, moves and the format tools' rectangle on a polygon through the select tool, each
// one undo step.
TEST_F(VertexProgram, PolygonVerticesStopAtThePageEdgeAndMovesKeepTheShape)
{
    ASSERT_TRUE(openBlank(2));
    CPDE_DrawingAnnotHandler* handler = module()->GetPolygonHandler();
    ASSERT_NE(handler, nullptr);
    QString title;
    EXPECT_EQ(*handler->GetPropertiesTitle(&title, {}), "Polygon Properties");
    // The shape is made directly on the page, not by the tool, so its corners are exact numbers
    // rather than clicked pixels. The rectangle serves the creation; the outline comes from
    // SetVertices, and UpdateAppearance has to follow the changes for the page to show them.
    auto* polygon = dynamic_cast<CPDE_DrawingAnnotPolygon*>(
        page()->CreateAnnot("Polygon", Rect {50, 250, 150, 350}));
    ASSERT_NE(polygon, nullptr);
    polygon->SetColor(MakeColorRef(255, 0, 0), 0);
    polygon->SetSubject(QStringLiteral("Polygon"));
    polygon->SetVertices({{50, 250}, {150, 250}, {150, 350}, {50, 350}});
    polygon->UpdateAppearance();
    host()->SetCurrentToolByName("Annot", 0);

    // Unfilled: only near the outline; filled: inside too. (w + 10) * 18 / 96 = 2.06 points.
    EXPECT_TRUE(handler->HitTest(view(), polygon, at(51.5f, 300)));
    // The left edge is at x = 50. A point at 51.5 is 1.5 points off and one at 53.5 is 3.5 off;
    // the limit of 2.06 lies far enough from both that rounding to a pixel cannot turn the answer.
    EXPECT_FALSE(handler->HitTest(view(), polygon, at(53.5f, 300)));
    EXPECT_FALSE(handler->HitTest(view(), polygon, at(100, 300)));
    polygon->SetInteriorColor(MakeColorRef(0, 0, 255), 0);
    EXPECT_TRUE(handler->HitTest(view(), polygon, at(100, 300)));
    polygon->SetInteriorColor(0, 1);

    // Two vertices 1 point apart at 400 %: the later one is tracked.
    program.ActiveView()->SetZoom(1, 4.0);
    // At 400 % a point is about 5.3 pixels, so the place midway between the two vertices is some
    // 2.7 pixels from each and both are within reach.
    ASSERT_TRUE(program.WaitForRendering());
    polygon->SetVertices({{50, 250}, {150, 250}, {151, 250}, {50, 350}});
    doc()->AddSelectedAnnot(polygon);
    int x = 0, y = 0;
    view()->PagePointToDevice(150.5f, 250, &x, &y);
    // Vertices are numbered from 1 here, so 3 is the one at x = 151.
    EXPECT_EQ(handler->TrackVertexUnderPointer(polygon, view(), QPoint(x, y), 1), 3);
    // The drag handle of a vertex is its number plus 2, so vertex 3 has handle 5. The measuring
    // test further down passes handles to OnDragging by the same rule.
    EXPECT_EQ(handler->GetDragHandleAt(view(), polygon, QPoint(x, y)), 5);
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    polygon->SetVertices({{50, 250}, {150, 250}, {150, 350}, {50, 350}});
    polygon->UpdateAppearance();

    // The select tool: select, then drag the top-right vertex past the page's right edge and
    // release beyond it.
    click(window(), at(50, 300));
    ASSERT_EQ(polygon->IsSelected(), 1);
    qx::pdfcore::IntRect pageRect;
    view()->GetPageRect(pageRect);
    const QPoint corner = at(150, 350);
    // The target is 40 pixels beyond the page and 10 pixels above the corner, which keeps the two
    // directions apart: x has to stop at the edge while y still follows the pointer.
    const QPoint outside(pageRect.x1 + 40, corner.y() - 10);
    drag(window(), corner, {corner + QPoint(10, 0), outside}, outside + QPoint(20, 0));
    // The step name is made from the shape's subject, here "Polygon". A shape without one gets a
    // plain "Change", as the tests below show.
    EXPECT_EQ(lastStep(), QStringLiteral("Change Polygon"));
    std::vector<Point> v = polygon->GetVertices();
    view()->PagePointToDevice(v[2].x, v[2].y, &x, &y);
    EXPECT_NEAR(x, pageRect.x1, 1) << "the vertex stops at the page edge";
    EXPECT_NEAR(y, corner.y() - 10, 1);
    EXPECT_NEAR(v[0].x, 50, 1e-3) << "the others stay";
    // Undo and redo both run over the vertex drag; the body drag that follows first undoes it
    // again, so it starts from the square.
    undo()->Undo(doc());
    EXPECT_NEAR(polygon->GetVertices()[2].x, 150, 1e-3);
    undo()->Redo(doc());

    // The body, away from the vertices: every vertex moves by the same offset.
    undo()->Undo(doc());
    // The middle of the bottom edge is 50 points from the nearest corner, so the press takes hold
    // of the outline and not of a vertex.
    const QPoint edge = at(100, 250);
    drag(window(), edge, {edge + QPoint(5, 5), edge + QPoint(20, 10)}, edge + QPoint(40, 20));
    EXPECT_EQ(lastStep(), QStringLiteral("Move Polygon"));
    v = polygon->GetVertices();
    // The drag ends 40 pixels right and 20 down: 40 * 0.75 = 30 points and 20 * 0.75 = 15 points.
    // Down lowers y on the page, hence 250 minus the new value.
    EXPECT_NEAR(v[0].x - 50, 30, 1);
    EXPECT_NEAR(250 - v[0].y, 15, 1);
    // The place may be off by a pixel, but the width is held to a thousandth of a point: one
    // offset is used for all vertices, so rounding cannot change the shape.
    EXPECT_NEAR(v[2].x - v[0].x, 100, 1e-3) << "the shape is kept";
    EXPECT_TRUE(qx::view::XorFiguresOf(window()).empty()) << "no outline is left behind";

    // The format tools' rectangle moves, never resizes.
    handler->SetAnnotRect(view(), polygon, Rect {10, 10, 400, 300}, kAnnotRectAlignLeft);
    EXPECT_EQ(lastStep(), QStringLiteral("Move Polygon"));
    // The rectangle asked for is 390 points wide; the polygon must still be 100 wide, since just
    // its position may be taken from it.
    v = polygon->GetVertices();
    EXPECT_NEAR(v[2].x - v[0].x, 100, 1e-3);
    undo()->Undo(doc());
    // The undo takes back the rectangle's move alone, so the polygon stands where the body drag
    // left it, 30 points to the right, and not at its first place.
    EXPECT_NEAR(polygon->GetVertices()[0].x - 50, 30, 1);
    qx::test::SaveChecked(program, doc(), QStringLiteral("moved.pdf"));
}

// Through the page window: of two vertices 8 px apart, a drag from the point between them moves
// the later one and leaves the earlier; while a polyline vertex is dragged, its rubber lines from
// the pointer to its neighbours are the drag marks, two for a middle vertex and one for an end.
TEST_F(VertexProgram, DragsTakeTheLaterOfCloseVerticesAndShowTheirRubberLines)
{
    ASSERT_TRUE(openBlank());
    auto* polygon = dynamic_cast<CPDE_DrawingAnnotPolygon*>(
        page()->CreateAnnot("Polygon", Rect {50, 250, 156, 350}));
    auto* polyline = dynamic_cast<CPDE_DrawingAnnotPolyLine*>(
        page()->CreateAnnot("PolyLine", Rect {50, 50, 250, 150}));
    ASSERT_TRUE(polygon && polyline);
    // 6 points are 8 px at 100 %.
    const std::vector<Point> corners {{50, 250}, {150, 250}, {156, 250}, {100, 350}};
    polygon->SetVertices(corners);
    polygon->UpdateAppearance();
    const std::vector<Point> path {{50, 60}, {150, 140}, {250, 60}};
    polyline->SetVertices(path);
    polyline->UpdateAppearance();
    host()->SetCurrentToolByName("Annot", 0);

    // (75, 300) is the middle of the closing edge from (100, 350) to (50, 250). The polygon has no
    // fill, so a click has to meet its outline to select it.
    click(window(), at(75, 300));
    ASSERT_EQ(polygon->IsSelected(), 1);
    // The point at x = 153 is 3 points, or 4 pixels, from both vertices, so the distance alone
    // does not decide between them.
    const QPoint shared = at(153, 250);
    drag(window(), shared, {shared + QPoint(0, -10)}, shared + QPoint(0, -40));
    EXPECT_EQ(lastStep(), QStringLiteral("Change"));
    std::vector<Point> v = polygon->GetVertices();
    ASSERT_EQ(v.size(), 4u);
    // The vertex takes the pointer's place and does not keep the 3 points it was off at the press:
    // x goes from 156 to 153. The 40 pixels upwards are 30 points, so y goes from 250 to 280.
    EXPECT_NEAR(v[2].x, 153, 1) << "the later vertex follows the pointer";
    EXPECT_NEAR(v[2].y, 280, 1);
    // The other three are compared without tolerance, because a vertex that is not dragged must
    // not be written back through rounded pixels.
    for (size_t i : {0u, 1u, 3u}) {
        EXPECT_EQ(v[i].x, corners[i].x) << i;
        EXPECT_EQ(v[i].y, corners[i].y) << i;
    }
    undo()->Undo(doc());
    EXPECT_EQ(polygon->GetVertices()[2].y, 250);

    // The rubber lines while the button is still down: from the pointer to each neighbour.
    click(window(), at(100, 100));
    ASSERT_EQ(polyline->IsSelected(), 1);
    auto* annots = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host()));
    ASSERT_NE(annots, nullptr);
    // Indices count from 0 here. The path is open, so its first and last vertices have one
    // neighbour each; a closed shape would join them.
    const struct {
        size_t vertex;
        std::vector<size_t> neighbours;
    } cases[] = {{1, {0, 2}}, {0, {1}}, {2, {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertex);
        const QPoint from = at(path[c.vertex].x, path[c.vertex].y);
        const QPoint pointer = from + QPoint(12, 16);
        // The events are sent one by one instead of through drag(), because the marks exist just
        // while the button is held and have to be read before the release.
        send(window(), QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        send(window(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(window(), QEvent::MouseMove, from + QPoint(6, 8), Qt::NoButton, Qt::LeftButton);
        send(window(), QEvent::MouseMove, pointer, Qt::NoButton, Qt::LeftButton);
        const QPainterPath marks = annots->GetHandlerMgr()->DragMark().Outline();
        // Each rubber line adds a move-to and a line-to, so a middle vertex gives four elements
        // and an end vertex two. In every pair the start is the pointer and the end is a neighbour
        // that stays where it was.
        ASSERT_EQ(marks.elementCount(), int(2 * c.neighbours.size()));
        for (size_t i = 0; i < c.neighbours.size(); ++i) {
            const QPainterPath::Element start = marks.elementAt(int(2 * i));
            const QPainterPath::Element end = marks.elementAt(int(2 * i + 1));
            EXPECT_TRUE(start.isMoveTo());
            EXPECT_EQ(QPointF(start).toPoint(), pointer);
            const Point& n = path[c.neighbours[i]];
            EXPECT_EQ(QPointF(end).toPoint(), at(n.x, n.y));
        }
        send(window(), QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(annots->GetHandlerMgr()->DragMark().Outline().elementCount(), 0)
            << "the marks go with the release";
        EXPECT_EQ(lastStep(), QStringLiteral("Change"));
        // The pointer moved 12 pixels to the right, which is 9 points.
        EXPECT_NEAR(polyline->GetVertices()[c.vertex].x, path[c.vertex].x + 9, 1);
        undo()->Undo(doc());
        // The next case works out its positions from `path`, so the undo has to restore the vertex
        // exactly before the loop goes on.
        ASSERT_EQ(polyline->GetVertices()[c.vertex].x, path[c.vertex].x);
    }
}

// A line, a polygon and a polyline dragged from page 1 onto page 2 of the continuous layout: each
// lands under the pointer with its shape and size, in one undo step that puts it back. Copied
// and pasted twice, each comes with its box's top-left corner at the middle of the visible page,
// then 10 points right and down of that.
TEST_F(VertexProgram, ShapesMovedOntoAnotherPageOrPastedKeepTheirShape)
{
    ASSERT_TRUE(openBlank(2));
    // An empty subject means that none is set. The line's step is called "Move Line" all the same,
    // the polygon's name carries its subject, and the polyline without one gets a plain "Move".
    const struct {
        const char* subtype;
        std::vector<Point> points;
        const char* subject;
        QString move;
    } cases[] = {
        {"Line", {{20, 300}, {80, 350}}, "", QStringLiteral("Move Line")},
        {"Polygon", {{120, 300}, {180, 300}, {150, 355}}, "Polygon",
            QStringLiteral("Move Polygon")},
        {"PolyLine", {{220, 300}, {280, 310}, {250, 355}}, "", QStringLiteral("Move")},
    };
    // Gives lines and vertex shapes one form to compare. Another kind of annotation gives an empty
    // list, which then fails the size check in expectMoved.
    auto pointsOf = [](CPDE_Annot* annot) {
        if (auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot))
            return std::vector<Point> {line->GetStartPoint(), line->GetEndPoint()};
        if (auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot))
            return shape->GetVertices();
        return std::vector<Point> {};
    };
    // Points of `annot` against `expected` moved by (dx, dy), each within `tolerance`, and the
    // shape within a hundredth of a point.
    auto expectMoved = [&](CPDE_Annot* annot, const std::vector<Point>& expected, float dx,
                           float dy, float tolerance) {
        // Two things are checked for each point: its place with the caller's tolerance, which
        // allows for pixels, and its offset from the first point, which must hold closely. The
        // ASSERT leaves just this lambda; the test itself goes on.
        const std::vector<Point> got = pointsOf(annot);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, expected[i].x + dx, tolerance) << i;
            EXPECT_NEAR(got[i].y, expected[i].y + dy, tolerance) << i;
            EXPECT_NEAR(got[i].x - got[0].x, expected[i].x - expected[0].x, 0.01) << i;
            EXPECT_NEAR(got[i].y - got[0].y, expected[i].y - expected[0].y, 0.01) << i;
        }
    };
    std::vector<CPDE_MarkupAnnot*> made;
    for (const auto& c : cases) {
        // The box starts at the first point, not at zero, since a zero start would stretch it to
        // the page's corner. The polygon's comes out as 120, 300, 180, 355.
        Rect bounds {c.points[0].x, c.points[0].y, c.points[0].x, c.points[0].y};
        for (const Point& p : c.points)
            bounds = {std::min(bounds.x0, p.x), std::min(bounds.y0, p.y), std::max(bounds.x1, p.x),
                std::max(bounds.y1, p.y)};
        auto* annot = dynamic_cast<CPDE_MarkupAnnot*>(page()->CreateAnnot(c.subtype, bounds));
        ASSERT_NE(annot, nullptr) << c.subtype;
        if (auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot)) {
            line->SetStartPoint(c.points[0].x, c.points[0].y);
            line->SetEndPoint(c.points[1].x, c.points[1].y);
        } else if (auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot)) {
            shape->SetVertices(c.points);
        }
        if (*c.subject)
            annot->SetSubject(QString::fromLatin1(c.subject));
        annot->UpdateAppearance();
        // `made` runs parallel to `cases`; the loops below use one index for both.
        made.push_back(annot);
    }
    // The drags run from about y = 325 on page 1 to y = 100 on page 2. Seeing y = 360 of the first
    // and y = 90 of the second keeps both ends of each drag inside the window.
    ASSERT_TRUE(zoomToShow({{0, 50, 360}, {1, 50, 90}}));
    host()->SetCurrentToolByName("Annot", 0);

    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.subtype);
        CPDE_MarkupAnnot* annot = made[k];
        // The middle of the first segment lies on the outline of each of the three shapes, and
        // away from the end points that would start a reshape. For the polygon it is (150, 300).
        const Point grip {(c.points[0].x + c.points[1].x) / 2, (c.points[0].y + c.points[1].y) / 2};
        const QPoint from = at(grip.x, grip.y);
        click(window(), from);
        ASSERT_EQ(annot->IsSelected(), 1);
        // The pointer goes to the same place of page 2, 200 points lower.
        const QPoint to = at(grip.x, grip.y - 200, 1);
        drag(window(), from, {from + QPoint(0, 10), from + (to - from) / 2}, to);
        // The same annotation object changes its page, so `annot` stays usable through the move,
        // its undo and its redo.
        ASSERT_EQ(annot->GetPage(), page(1));
        EXPECT_EQ(lastStep(), c.move);
        // The tolerance grows as the view shrinks, because a pixel then covers more of the page: a
        // zoom of 0.5 allows 4 points.
        expectMoved(annot, c.points, 0, -200, 2 / view()->GetZoom());
        undo()->Undo(doc());
        ASSERT_EQ(annot->GetPage(), page(0));
        expectMoved(annot, c.points, 0, 0, 1e-3);
        undo()->Redo(doc());
        ASSERT_EQ(annot->GetPage(), page(1));
        expectMoved(annot, c.points, 0, -200, 2 / view()->GetZoom());
        // The last undo leaves the shape on page 1, where the paste section expects to find all
        // three.
        undo()->Undo(doc());
    }

    // The paste of the edit commands, twice, on page 1 at 100 %.
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPDE_AnnotHandlerMgr* mgr =
        dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host()))->GetHandlerMgr();
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.subtype);
        // A paste leaves the pasted shape selected, so the selection is emptied first; otherwise
        // the copy would take the previous case's shape along.
        doc()->ClearSelectedAnnots();
        doc()->AddSelectedAnnot(made[k]);
        mgr->CopySelection(doc());
        const Rect box = made[k]->GetRect();
        IPDE_PageView* pv = page()->GetPageViewOfDocView(doc()->GetCurrentDocView());
        ASSERT_NE(pv, nullptr);
        // Rectangles on the page have y upwards, so y1 is the top. The middle of the visible part
        // is where the first paste must put the top left corner of the box.
        Rect visible;
        pv->GetVisiblePageRect(visible);
        const float x = (visible.x0 + visible.x1) / 2, y = (visible.y0 + visible.y1) / 2;
        for (int n = 0; n < 2; ++n) {
            const int before = page()->CountAnnots();
            mgr->DoPaste(doc());
            // The page just has to have grown; which annotation was pasted is then told by the
            // selection, which must hold that one and nothing else.
            ASSERT_GT(page()->CountAnnots(), before);
            ASSERT_EQ(doc()->CountSelectedAnnots(), 1);
            auto* pasted = dynamic_cast<CPDE_Annot*>(doc()->GetSelectedAnnot(0));
            ASSERT_NE(pasted, nullptr);
            ASSERT_NE(pasted, made[k]);
            EXPECT_EQ(pasted->GetPage(), page());
            EXPECT_EQ(pasted->GetKindName(), made[k]->GetKindName());
            // The shift is measured from the corner of the annotation's box, not from its first
            // vertex. The second round, with n = 1, adds 10 points to x and takes 10 from y, which
            // is right and down.
            const float dx = x + 10 * n - box.x0, dy = y - 10 * n - box.y1;
            expectMoved(pasted, c.points, dx, dy, 1);
        }
    }
    qx::test::SaveChecked(program, doc(), QStringLiteral("moved-and-pasted.pdf"));
}

// The move outline painted on the page window: drawn twice it is gone.
TEST_F(VertexProgram, ShiftedOutlinesAreXorFigures)
{
    ASSERT_TRUE(openBlank());
    auto* polygon = dynamic_cast<CPDE_DrawingAnnotPolygon*>(
        page()->CreateAnnot("Polygon", Rect {50, 250, 150, 350}));
    auto* polyline = dynamic_cast<CPDE_DrawingAnnotPolyLine*>(
        page()->CreateAnnot("PolyLine", Rect {50, 50, 150, 150}));
    ASSERT_TRUE(polygon && polyline);
    polygon->SetVertices({{50, 250}, {150, 250}, {100, 350}});
    polyline->SetVertices({{50, 50}, {150, 50}, {100, 150}});
    DrawXorPolygonOffset(polygon, view(), 10, 5);
    EXPECT_EQ(qx::view::XorFiguresOf(window()).size(), 3u) << "closed: three edges";
    DrawXorPolylineOffset(polyline, view(), 10, 5);
    EXPECT_EQ(qx::view::XorFiguresOf(window()).size(), 5u) << "open: two more";
    // The offset of 10 and 5 is in window pixels, added after the vertex has been converted. Index
    // 3 is the polyline's first edge, since the polygon's three edges were drawn before it.
    const QPoint first = at(50, 50) + QPoint(10, 5);
    EXPECT_EQ(qx::view::XorFiguresOf(window())[3].line.p1(), first);
    // Drawing the same figure with the same offset takes it off again. A caller therefore has to
    // remember the offset it last drew with, or the old outline would stay. The order in which the
    // shapes are taken off does not matter to the result.
    DrawXorPolylineOffset(polyline, view(), 10, 5);
    DrawXorPolygonOffset(polygon, view(), 10, 5);
    EXPECT_TRUE(qx::view::XorFiguresOf(window()).empty());
}

// The Polyline button, clicks, Shift, the right button and the rubber band.
TEST_F(VertexProgram, ThePolylineToolMakesOpenPaths)
{
    ASSERT_TRUE(openBlank());
    PDE_ToolPaneButtonInfo* button =
        host()->GetUIMgr()->FindTaskPanelButton("Comment", "MarkupAnnots", "AnnotPolyline");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label, QStringLiteral("Polyline"));
    button->onExecute(button->userData);
    CPDE_DrawingAnnotPolyLineToolHandler* tool = module()->GetPolyLineTool();
    ASSERT_EQ(host()->GetCurrentTool(), tool);
    EXPECT_EQ(tool->GetName(), "PolyLine");

    writeSetting(QStringLiteral("Annotation\\Polyline"), "BorderType", QStringLiteral("Cloudy"));
    click(window(), at(50, 350));
    // No rubber band while the first segment is 2 points or shorter.
    auto band = [&] {
        // Counts the red pixels that the tool draws on a white image. White has a green value of
        // 255 and fails the second condition, so an empty picture counts 0. The painter is ended
        // before the pixels are read.
        QImage image(window()->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        tool->Draw(view(), nullptr, &painter, 0);
        painter.end();
        int ink = 0;
        for (int yy = 0; yy < image.height(); ++yy)
            for (int xx = 0; xx < image.width(); ++xx)
                ink += qRed(image.pixel(xx, yy)) > 200 && qGreen(image.pixel(xx, yy)) < 100;
        return ink;
    };
    writeSetting(QStringLiteral("Annotation\\Polyline"), "BorderType", QStringLiteral("Solid"));
    // The style was switched to Solid first; with Cloudy the band would be missing for that
    // reason, and a count of 0 would say nothing about the length. This move is 1.5 points long,
    // under the limit of 2.
    send(window(), QEvent::MouseMove, at(51.5f, 350), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(band(), 0);
    send(window(), QEvent::MouseMove, at(100, 350), Qt::NoButton, Qt::NoButton);
    // 50 points are about 67 pixels, so a line one pixel thick already passes 40.
    EXPECT_GT(band(), 40);
    writeSetting(QStringLiteral("Annotation\\Polyline"), "BorderType", QStringLiteral("Cloudy"));
    EXPECT_EQ(band(), 0) << "a cloud has no polyline rubber band";

    click(window(), at(150, 350));
    program.Key(Qt::Key_Return);
    EXPECT_TRUE(tool->IsTracking()) << "Enter means nothing";
    // Two vertices and the moving point. The double click that follows adds the third vertex and
    // finishes; the moving point is not stored in the comment.
    EXPECT_EQ(tool->GetPoints().size(), 3u);
    doubleClick(window(), at(150, 250));
    std::vector<CPDE_DrawingAnnotPolyLine*> made = shapesOn<CPDE_DrawingAnnotPolyLine>(page());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetVertices().size(), 3u);
    int style = 0;
    made[0]->GetBorderStyle(&style);
    EXPECT_EQ(style, 1) << "cloudy is stored as solid";
    EXPECT_EQ(lastStep(), QStringLiteral("PolyLine"));

    // A double click on the last vertex adds none; Shift at 50 degrees lands at 45; a right
    // click adds a vertex without finishing.
    const QPoint start = at(50, 200);
    const QPoint second = start + QPoint(60, 0);
    click(window(), start);
    click(window(), second);
    doubleClick(window(), second);
    EXPECT_TRUE(tool->IsTracking());
    EXPECT_EQ(tool->GetPoints().size(), 3u) << "two vertices and the moving point";
    const QPoint steep = second +
        QPoint(int(std::lround(60 * std::cos(0.8727))), int(std::lround(60 * std::sin(0.8727))));
    // 0.8727 radians are 50 degrees, so the click is 39 pixels right and 46 down from the last
    // vertex. Shift turns the segment to the nearer 45 degrees and keeps its length of 60, which
    // gives 60 * 0.7071 = 42.4 pixels both ways.
    click(window(), steep, Qt::ShiftModifier);
    // Three vertices and the moving point, so the vertex that Shift has turned is at index 2.
    ASSERT_EQ(tool->GetPoints().size(), 4u);
    int x = 0, y = 0;
    view()->PagePointToDevice(tool->GetPoints()[2].x, tool->GetPoints()[2].y, &x, &y);
    EXPECT_NEAR(x - second.x(), 60 * std::cos(0.7854), 1.5);
    EXPECT_NEAR(y - second.y(), 60 * std::sin(0.7854), 1.5);
    click(window(), second + QPoint(90, -30), Qt::NoModifier, Qt::RightButton);
    EXPECT_TRUE(tool->IsTracking());
    EXPECT_EQ(tool->GetPoints().size(), 5u);
    doubleClick(window(), start + QPoint(20, 80));
    made = shapesOn<CPDE_DrawingAnnotPolyLine>(page());
    ASSERT_EQ(made.size(), 2u);
    // Start, second, the Shift vertex, the right click and the double click make five.
    EXPECT_EQ(made[1]->GetVertices().size(), 5u);
    qx::test::SaveChecked(program, doc(), QStringLiteral("polylines.pdf"));
}

// Dragging a vertex of a measuring shape rewrites its text and its note; undo writes the old
// figure back. Polylines name their steps without a blank.
TEST_F(VertexProgram, VertexDragsOfMeasuringShapesRewriteTheirTexts)
{
    ASSERT_TRUE(open(foreignPdf(measuredShapes()), QStringLiteral("measured.pdf")));
    host()->SetCurrentToolByName("Annot", 0);
    CPDE_DrawingAnnotPolyLineAnnotHandler* lines = module()->GetPolyLineHandler();
    CPDE_DrawingAnnotPolyLine* perimeter = shapesOn<CPDE_DrawingAnnotPolyLine>(page())[0];
    CPDE_DrawingAnnotPolygon* area = shapesOn<CPDE_DrawingAnnotPolygon>(page())[1];
    perimeter->UpdateAppearance();
    area->UpdateAppearance();
    // The note has to be open before the drag, because the test also checks that its text changes
    // with the shape.
    CPDE_MarkupAnnotPopup* popup = perimeter->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    popup->ShowNote(1, nullptr);
    auto noteText = [&] {
        // The window is looked up on each call, so the text is always the present one. No note, or
        // one without a root item, gives an empty string, which fails the comparisons.
        IPopup_Note* note = popup->FindNoteWindow(view());
        if (!note || !note->GetRootItem())
            return QString();
        // The note breaks its lines with CR LF.
        return note->GetRootItem()->GetPlainText().replace(
            QStringLiteral("\r\n"), QStringLiteral("\n"));
    };

    // Open path: nothing near the line from the last vertex to the first.
    EXPECT_TRUE(lines->HitTest(view(), perimeter, at(186, 51)));
    // (186, 86) is the middle of the straight line from the last vertex (222, 122) to the first
    // (150, 50). A closed shape would be hit there; an open path must not be.
    EXPECT_FALSE(lines->HitTest(view(), perimeter, at(186, 86)));
    // One vertex: within (w + 10) * 18 / 96 = 2.06 points of it.
    auto* dot = dynamic_cast<CPDE_DrawingAnnotPolyLine*>(
        page()->CreateAnnot("PolyLine", Rect {245, 295, 255, 305}));
    ASSERT_NE(dot, nullptr);
    dot->SetVertices({{250, 300}});
    dot->UpdateAppearance();
    EXPECT_TRUE(lines->HitTest(view(), dot, at(250, 300)));
    EXPECT_TRUE(lines->HitTest(view(), dot, at(251.5f, 300)));
    EXPECT_TRUE(lines->HitTest(view(), dot, at(250, 298.5f)));
    EXPECT_FALSE(lines->HitTest(view(), dot, at(253, 300)));
    // This point is 2 points off in each direction, less than the limit of 2.06, but 2.83 away in
    // a straight line. The miss shows that the reach is round and not square.
    EXPECT_FALSE(lines->HitTest(view(), dot, at(252, 302)));

    // A middle vertex has two rubber lines, an end vertex one.
    doc()->AddSelectedAnnot(perimeter);
    auto* annots = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host()));
    // Counts the rubber lines by calling the handler directly, without mouse events. Vertices are
    // numbered from 1, so the list index is one lower and the drag handle two higher. The marks
    // are cleared first so that each call counts its own lines, and two path elements make one
    // line.
    auto rubberLines = [&](int vertex) {
        annots->ClearDragMarks();
        const QPoint p = at(perimeter->GetVertices()[size_t(vertex - 1)].x,
            perimeter->GetVertices()[size_t(vertex - 1)].y);
        lines->OnDragging(view(), perimeter, vertex + 2, p, p, p + QPoint(5, 5), 1);
        return annots->GetHandlerMgr()->DragMark().Outline().elementCount() / 2;
    };
    EXPECT_EQ(rubberLines(2), 2);
    EXPECT_EQ(rubberLines(1), 1);
    EXPECT_EQ(rubberLines(3), 1);
    annots->ClearDragMarks();

    // Drag the last vertex 72 points up (96 px at 100 %): 144 + 72 points is 7.62 cm.
    click(window(), at(186, 50));
    ASSERT_EQ(perimeter->IsSelected(), 1);
    const QPoint end = at(222, 122);
    drag(window(), end, {end + QPoint(0, -20)}, end + QPoint(0, -96));
    EXPECT_EQ(lastStep(), QStringLiteral("ChangePolyLine"));
    // The expected text is built from where the vertex really landed, because one pixel is 0.75
    // points or about 0.03 cm and would change the second decimal. Exactly 72 points would give
    // 216 * 2.54 / 72 = 7.62.
    const float top = perimeter->GetVertices()[2].y;
    EXPECT_NEAR(top, 194, 1);
    const QString longer = QString::asprintf("Perimeter\n%.2f cm", (144 + (top - 122)) * 2.54 / 72);
    EXPECT_EQ(perimeter->GetContents(), longer);
    EXPECT_EQ(noteText(), longer) << "the open note follows";
    undo()->Undo(doc());
    // The file says 0.00 cm and the test does not ask for new texts itself, so the 5.08 has to be
    // the program's own figure for the restored 144 points.
    EXPECT_EQ(perimeter->GetContents(), QStringLiteral("Perimeter\n5.08 cm"));
    EXPECT_EQ(noteText(), QStringLiteral("Perimeter\n5.08 cm"));
    undo()->Redo(doc());
    EXPECT_EQ(perimeter->GetContents(), longer);

    // The area square stretched 72 points to the right: 2 sq in.
    click(window(), at(50, 186));
    ASSERT_EQ(area->IsSelected(), 1);
    // The bottom right corner goes from (122, 150) to (194, 150). That adds a triangle of 72 * 72
    // / 2 = 2592 square points to the square's 5184; 7776 square points are 1.5 square inches, or
    // 9.68 sq cm.
    const QPoint corner = at(122, 150);
    drag(window(), corner, {corner + QPoint(20, 0)}, corner + QPoint(96, 0));
    EXPECT_EQ(lastStep(), QStringLiteral("Change"));
    EXPECT_EQ(area->GetContents(), QStringLiteral("Area\n9.68  sq cm")) << "a triangle added";
    undo()->Undo(doc());
    EXPECT_EQ(area->GetContents(), QStringLiteral("Area\n6.45  sq cm"));

    // Without a subject the steps are plain "Change" and "Move".
    perimeter->GetAnnotDict().remove("Subj");
    // The area is still selected from the drag above, so the polyline has to be selected again
    // before its vertex can be dragged.
    click(window(), at(186, 50));
    ASSERT_EQ(perimeter->IsSelected(), 1);
    const QPoint first = at(150, 50);
    drag(window(), first, {first + QPoint(0, -10)}, first + QPoint(0, -20));
    EXPECT_EQ(lastStep(), QStringLiteral("Change"));
    // 20 pixels upwards are 15 points, from y = 50 to 65.
    EXPECT_NEAR(perimeter->GetVertices()[0].y, 65, 1);
    lines->SetAnnotRect(view(), perimeter, Rect {140, 20, 280, 110}, kAnnotRectAlignLeft);
    EXPECT_EQ(lastStep(), QStringLiteral("Move"));
    qx::test::SaveChecked(program, doc(), QStringLiteral("measured-out.pdf"));
}

// Esc, a click on another page and the document's or application's deactivation drop the
// shape being placed: no comment, no undo step.
TEST_F(VertexProgram, UnfinishedShapesAreDroppedWithoutAStep)
{
    ASSERT_TRUE(openBlank(2));
    CPE_Preview* w = window();
    // The zoom has to show page 2 as well, for the click there at the end of the test.
    ASSERT_TRUE(zoomToShow({{1, 150, 300}}));
    CPDE_DrawingAnnotPolyLineToolHandler* tool = module()->GetPolyLineTool();
    host()->SetCurrentTool(tool, 0, 0);
    // The name of the next undo step is kept so that the end of the test can tell that none of the
    // dropped shapes left one.
    const QString before = lastStep();
    // The two deactivations are fired at the host directly, so the result does not depend on which
    // window the desktop has in front.
    const std::function<void()> drops[] = {
        [&] { program.Key(Qt::Key_Escape); },
        [&] { host()->FireDocumentDeactivated(doc()); },
        [&] { host()->FireActivateApp(0); },
    };
    for (const auto& drop : drops) {
        click(w, at(50, 300));
        click(w, at(150, 300));
        ASSERT_TRUE(tool->IsTracking());
        drop();
        EXPECT_FALSE(tool->IsTracking());
        // The points have to go with the tracking, or the next round's shape would begin with old
        // vertices.
        EXPECT_TRUE(tool->GetPoints().empty());
    }
    // A click on page 2 starts over there.
    click(w, at(50, 300));
    click(w, at(150, 300));
    click(w, at(150, 300, 1));
    EXPECT_EQ(tool->GetPageView(), view(1));
    // One vertex on page 2 and the moving point: the two placed on page 1 are gone and are not
    // carried over to the other page's coordinates.
    EXPECT_EQ(tool->GetPoints().size(), 2u);
    program.Key(Qt::Key_Escape);
    EXPECT_TRUE(shapesOn<CPDE_DrawingAnnotPolyLine>(page()).empty());
    EXPECT_TRUE(shapesOn<CPDE_DrawingAnnotPolyLine>(page(1)).empty());
    EXPECT_EQ(lastStep(), before);
}

// The page under a shape being placed deleted, or its document closed: the held page view is
// gone, and the clicks that follow neither finish the old shape nor make anything.
TEST_F(VertexProgram, ShapesWhosePageOrDocumentGoesAwayMakeNothing)
{
    ASSERT_TRUE(openBlank(2));
    CPDE_DrawingAnnotPolyLineToolHandler* polylines = module()->GetPolyLineTool();
    host()->SetCurrentTool(polylines, 0, 0);
    click(window(), at(50, 300));
    click(window(), at(150, 300));
    ASSERT_TRUE(polylines->IsTracking());
    // The first of the two pages goes, so the document still has one to click on; page() then
    // means what was page 2.
    ASSERT_TRUE(doc()->DeletePages(0, 1));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_FALSE(polylines->IsTracking());
    // The step name is taken after the deletion, since deleting pages may be a step of its own and
    // must not be mistaken for one made by the tool.
    const QString before = lastStep();
    doubleClick(window(), at(150, 200));
    EXPECT_TRUE(shapesOn<CPDE_DrawingAnnotPolyLine>(page()).empty());
    EXPECT_EQ(lastStep(), before);
    // The double click above may have begun a new shape on the remaining page; Esc drops it before
    // the next part.
    program.Key(Qt::Key_Escape);

    // A second document: three polygon vertices placed in it, then it is closed.
    IPDE_PEDocument* first = doc();
    ASSERT_TRUE(openBlank(1));
    // From here doc() and page() speak for the second document. `first` is kept to recognise the
    // other one when it comes back to the front.
    ASSERT_NE(doc(), first);
    CPDE_DrawingAnnotPolygonToolHandler* polygons = module()->GetPolygonTool();
    host()->SetCurrentTool(polygons, 0, 0);
    click(window(), at(50, 300));
    click(window(), at(150, 300));
    click(window(), at(150, 200));
    ASSERT_TRUE(polygons->IsTracking());
    program.MainFrame()->OnCommand(kCmdFileClose);
    // The test waits for the document count instead of reading it at once, so the close may finish
    // in the event loop. With the first document in front again, `before` is once more the right
    // step to compare with.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return host()->CountDocuments() == 1; }));
    ASSERT_EQ(doc(), first);
    ASSERT_TRUE(program.WaitForRendering());
    doubleClick(window(), at(50, 200));
    // Two double clicks add up to two vertices, too few for a polygon. Had the three from the
    // closed document been kept, the first double click would already have finished a shape.
    doubleClick(window(), at(60, 100));
    EXPECT_TRUE(shapesOn<CPDE_DrawingAnnotPolygon>(page()).empty());
    EXPECT_EQ(lastStep(), before);
    program.Key(Qt::Key_Escape);
    EXPECT_FALSE(polygons->IsTracking());

    // A split pane closed under the shape: no document event tells the tool.
    CPE_ChildFrame* frame = program.ActiveFrame();
    // The same command opens the split and, on its second call below, closes it. The new pane is
    // the one at (1, 0), and the active view must still be the other one.
    frame->OnSplitView();
    ProgramFixture::ProcessEvents();
    CPE_View* pane = frame->GetSplitter()->GetPane(1, 0);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane, program.ActiveView());
    CPE_Preview* paneWindow = pane->GetPreview();
    IPDE_PageView* paneView = nullptr;
    // With the split open each pane has its own view of the page, so the right one is found by the
    // window it draws in.
    for (int i = 0; i < page()->CountPageViews(); ++i)
        if (page()->GetPageView(i)->GetWindow() == paneWindow)
            paneView = page()->GetPageView(i);
    ASSERT_NE(paneView, nullptr);
    // at() answers for the program's active page window, so the pane needs a conversion of its
    // own. It uses `paneView` and may be called just while the pane is open.
    auto paneAt = [&](float x, float y) {
        int dx = 0, dy = 0;
        paneView->PagePointToDevice(x, y, &dx, &dy);
        return QPoint(dx, dy);
    };
    click(paneWindow, paneAt(50, 300));
    click(paneWindow, paneAt(150, 300));
    click(paneWindow, paneAt(150, 200));
    ASSERT_TRUE(polygons->IsTracking());
    // The tool has to hold the pane's own page view; otherwise closing the pane would test
    // nothing.
    ASSERT_EQ(polygons->GetPageView(), paneView);
    // After this call `pane`, `paneWindow` and `paneView` must not be used any more. The document
    // and its page stay open, so the tool has to notice by itself that its view is gone.
    frame->OnSplitView();
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(frame->Views().size(), 1);
    ASSERT_TRUE(program.WaitForRendering());
    // Three vertices were waiting, so this double click would finish a polygon if they had
    // survived. It has to begin a new shape instead, with no comment and no undo step, and Esc
    // then drops that.
    doubleClick(window(), at(50, 200));
    EXPECT_TRUE(shapesOn<CPDE_DrawingAnnotPolygon>(page()).empty());
    EXPECT_EQ(lastStep(), before);
    program.Key(Qt::Key_Escape);
}

}  // namespace
