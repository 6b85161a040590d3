// The line comment object: its derived points, appearance text with leader lines, endings and
// caption, XFDF attributes and tool defaults, on documents opened through the real document
// model; the rubber band's ending shapes and the handler's handle and snap arithmetic.
#include "../annot_fixture.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/line_annot.h"
#include "annot/drawing/line_handler.h"
#include "annot/drawing/line_preview.h"
#include "annot/font_alias.h"
#include "host/registry_manager.h"
#include "widgets/font_map_factory.h"

#include "interop.h"
#include "pdfcore/number_format.h"
#include "pdfcore/save.h"

#include <QRegularExpression>

#include <pugixml.hpp>

#include <cmath>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// Runs line comments through the document model: a fixture opens a one-page PDF whose only
// annotation is the line, the registered handler wraps it in a class, and the test changes
// properties and calls UpdateAppearance before it reads the stream and "Rect" back. LineObjects
// picks the class from kind when the annotation is wrapped, so kind has to be set before the
// document is opened. A second fixture registers the real line handler instead. The last two tests
// need no document, as they call the preview and handle functions directly.
class LineObjects : public TestHandler {
public:
    LineObjects()
        : TestHandler("Line")
    {}
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        if (kind == 1)
            return new CPDE_DrawingAnnotArrow(core, page);
        if (kind == 2)
            return new CPDE_DrawingAnnotDistance(core, page);
        return new CPDE_DrawingAnnotLine(core, page);
    }
    int kind = 0;
};

class LineAnnotTest : public AnnotTestBase {
protected:
    // The handler has to be registered before a test opens its document, because that is when the
    // annotation gets wrapped. The fixed resolution keeps sizes that depend on the screen, such as
    // the ending heads, the same on every machine.
    void SetUp() override
    {
        qx::host::SetFontMapFactory(qx::widgets::fontMapFactory());
        AnnotTestBase::SetUp();
        module->RegisterAnnotHandler(&handler);
        SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    }
    void TearDown() override
    {
        SetDrawingScreenDpiProvider({});
        AnnotTestBase::TearDown();
    }

    // Opens a document with one red line, to which entries adds further dictionary keys. "Rect"
    // starts as a 1 x 1 placeholder, so any real box seen later was computed by the code under
    // test. If the wrapped object is not a line, the failure is recorded and null is returned.
    CPDE_DrawingAnnotLine* single(const std::string& entries)
    {
        open({pageWithAnnots(
            "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] /C [1 0 0] " + entries + " >>")});
        auto* a = dynamic_cast<CPDE_DrawingAnnotLine*>(annot(0));
        EXPECT_NE(a, nullptr);
        return a;
    }

    // Returns the decoded text of the normal appearance stream, so tests compare plain operators
    // whatever filter the stream has.
    static QByteArray appearance(CPDE_Annot* a)
    {
        return a->GetAnnotDict().get("AP").get("N").readDecoded();
    }

    // Saves the document as it stands to memory and lets qpdf check the result, which catches
    // broken structure that comparing appearance text would miss.
    void expectValidFile()
    {
        EXPECT_TRUE(
            qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);
    }

    LineObjects handler;
};

TEST_F(LineAnnotTest, RedLineAppearanceAndItsRectangle)
{
    CPDE_DrawingAnnotLine* a = single("/L [100 100 200 100] /BS << /W 1 >>");
    EXPECT_EQ(a->GetAppearancePropertyMask(), 8071);
    EXPECT_EQ(a->GetGeneralPropertyMask(), 99);
    a->UpdateAppearance();
    EXPECT_EQ(appearance(a),
        "1.000 0.000 0.000 RG 1 w\n0 J 0 j\n/QEL gs 100.000 100.000 m\n200.000 100.000 l\nS\n");
    // The box adds 3 points beyond each end and 6 points to either side of the line at width 1.
    EXPECT_EQ(a->GetRect(), (Rect {97, 94, 203, 106}));
    const Object ca = a->GetAnnotDict().get("AP").get("N").get("Resources").get("ExtGState");
    // The annotation sets no opacity, so 0.96 is the default, written into the state that the
    // stream selects with "/QEL gs".
    EXPECT_NEAR(ca.get("QEL").get("CA").toReal(), 0.96, 1e-3);
    Point anchor;
    a->GetCenter(&anchor);
    // Despite the method's name the result is the line's end point; the middle would be (150,
    // 100).
    EXPECT_EQ(anchor, (Point {200, 100}));
    expectValidFile();

    // Opaque: no graphics state.
    a->SetOpacity(100);
    // At 100 percent the appearance has to be rebuilt without the operator that the previous
    // update wrote.
    a->UpdateAppearance();
    EXPECT_FALSE(appearance(a).contains("gs"));

    // A zero-length line writes nothing and keeps "Rect".
    a->SetEndPoint(100, 100);
    // Taken after the end point has moved onto the start but before the update, so the comparison
    // shows that the update itself writes nothing. The odd "Rect" set next proves the same for the
    // box.
    const QByteArray before = appearance(a);
    a->SetRect(Rect {1, 2, 3, 4});
    a->UpdateAppearance();
    EXPECT_EQ(appearance(a), before);
    EXPECT_EQ(a->GetRect(), (Rect {1, 2, 3, 4}));
}

TEST_F(LineAnnotTest, LeaderLinesFollowTheSignOfTheirLength)
{
    // The line is drawn at y = 100 + LL, and the tips lie LLE further out on the same side: LL -20
    // with LLE 5 gives 80 and 75. Lengths below 0.5 still move the points, as 100.4 and 100.8
    // show, but no leader lines are written; 0.5 is the first length that draws them.
    struct Case {
        const char* entries;
        float drawnY;  // y of the stroked line
        float tipY;    // y of the leader tips
        bool leaders;
    } cases[] = {
        {"/LL 20", 120, 120, true},
        {"/LL -20", 80, 80, true},
        {"/LL 20 /LLE 5", 120, 125, true},
        {"/LL -20 /LLE 5", 80, 75, true},
        {"/LL 0 /LLE 0", 100, 100, false},
        {"/LL 0.4 /LLE 0.4", 100.4f, 100.8f, false},
        {"/LL 0.5", 100.5f, 100.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        // Each case opens its own document, so the one from the previous case has to be closed
        // first.
        closeDocument();
        CPDE_DrawingAnnotLine* a = single(std::string("/L [100 100 200 100] ") + c.entries);
        EXPECT_NEAR(a->GetDrawnStartPoint().y, c.drawnY, 1e-4);
        EXPECT_NEAR(a->GetDrawnEndPoint().x, 200, 1e-4);
        EXPECT_NEAR(a->GetLeaderStartTip().y, c.tipY, 1e-4);
        EXPECT_NEAR(a->GetLeaderEndTip().y, c.tipY, 1e-4);
        a->UpdateAppearance();
        const QByteArray content = appearance(a);
        // The first leader runs from the "L" point to its tip, and the move to the other "L" point
        // starts the second. Finding this sequence therefore shows that both are present.
        const QByteArray leader = "100.000 100.000 m\n100.000 " +
            QByteArray(qx::pdfcore::formatReal(c.tipY, 3, false).c_str()) +
            " l\n200.000 100.000 m\n";
        EXPECT_EQ(content.contains(leader), c.leaders) << content.constData();
        const Rect r = a->GetRect();
        // The box has to cover the "L" points as well as the tips, with at least 3 points to
        // spare: for LL 20 it reaches down to 97 and up to 123 or further.
        EXPECT_LE(r.y0, std::min(100.0f, c.tipY) - 3 + 1e-3);
        EXPECT_GE(r.y1, std::max(100.0f, c.tipY) + 3 - 1e-3);
    }
}

TEST_F(LineAnnotTest, EndingsCloseByTheirKindAndTheInteriorColour)
{
    CPDE_DrawingAnnotLine* a = single("/L [100 100 200 100] /LE [/OpenArrow /ClosedArrow]");
    a->UpdateAppearance();
    QByteArray content = appearance(a);
    // Only the closed arrow closes its path before the stroke, so "h" followed by "S" occurs
    // exactly once, at the very end.
    EXPECT_TRUE(content.endsWith("h\nS\n")) << content.constData();
    EXPECT_EQ(content.count("h\nS\n"), 1);
    // The open arrow at the start ends with a plain stroke; the 7.5-point heads at 96 dpi widen
    // the box beyond the line's own margins.
    EXPECT_LT(a->GetRect().y0, 94);
    EXPECT_GT(a->GetRect().y1, 106);
    a->SetInteriorColor(MakeColorRef(0, 0, 255), 0);
    a->UpdateAppearance();
    content = appearance(a);
    // An interior colour adds the fill colour "rg" after the stroke colour, and the closed head is
    // then filled and stroked with "B" instead of only stroked.
    EXPECT_TRUE(content.startsWith("1.000 0.000 0.000 RG 0.000 0.000 1.000 rg 1 w\n"));
    EXPECT_TRUE(content.endsWith("h\nB\n"));
    expectValidFile();
}

TEST_F(LineAnnotTest, CaptionIsDrawnInTheLineColourXoredAndBringsItsFont)
{
    CPDE_DrawingAnnotLine* a = single("/L [100 100 200 100] /Cap true");
    // The start value 7 is neither true nor false, so a 1 afterwards must have been written by the
    // call.
    BOOL out = 7;
    EXPECT_EQ(a->GetCaption(&out), 1);
    EXPECT_EQ(out, 1);

    // "Cap" with empty "Contents": nothing drawn, "Rect" as without a caption.
    a->UpdateAppearance();
    EXPECT_FALSE(appearance(a).contains("BT"));
    EXPECT_EQ(a->GetRect(), (Rect {97, 94, 203, 106}));

    a->SetContentsText(QStringLiteral("Length"));
    a->UpdateAppearance();
    const QByteArray content = appearance(a);
    // The matrix moves the caption to the middle of the line, (150, 100). Either sign of zero is
    // accepted, because the sine of a zero angle can print as "-0.000".
    ASSERT_TRUE(content.contains("1.000 0.000 -0.000 1.000 150.000 100.000 cm ") ||
        content.contains("1.000 0.000 0.000 1.000 150.000 100.000 cm "))
        << content.constData();
    const QRegularExpression rg(QStringLiteral("([\\d.]+) ([\\d.]+) ([\\d.]+) rg"));
    const QRegularExpressionMatch m = rg.match(QString::fromLatin1(content));
    ASSERT_TRUE(m.hasMatch()) << content.constData();
    // The stroke colour is pure red, and the numbers fit an XOR of each channel with 0x5A: 0xFF
    // becomes 0xA5, 165 / 255 = 0.647, and 0 becomes 0x5A, 90 / 255 = 0.353.
    EXPECT_NEAR(m.captured(1).toDouble(), 0.647, 0.002);
    EXPECT_NEAR(m.captured(2).toDouble(), 0.353, 0.002);
    EXPECT_NEAR(m.captured(3).toDouble(), 0.353, 0.002);
    // The text's font is entered under the name the text uses.
    const Object fonts = a->GetAnnotDict().get("AP").get("N").get("Resources").get("Font");
    ASSERT_NE(a->GetCaptionFonts(), nullptr);
    // GetAt reads entry 0 below, so an empty list has to stop the test here.
    ASSERT_GE(a->GetCaptionFonts()->GetSize(), 1);
    FontAliasPair pair;
    a->GetCaptionFonts()->GetAt(pair, 0);
    // The alias has to appear in the text and as a key in the stream's font resources; if the two
    // differed, a viewer could not find the font.
    EXPECT_TRUE(content.contains("/" + pair.alias + " "));
    EXPECT_TRUE(fonts.get(pair.alias.toStdString()).isDictionary());
    EXPECT_GT(a->GetRect().y1, 106) << "the 15-point caption grows the box";
    expectValidFile();

    // Hidden while edited in place.
    a->SetCaptionHidden(1);
    a->UpdateAppearance();
    EXPECT_FALSE(appearance(a).contains("BT"));

    // A vertical line turns the caption by +90 degrees, downwards by -90.
    a->SetCaptionHidden(0);
    a->SetStartPoint(100, 100);
    a->SetEndPoint(100, 200);
    a->UpdateAppearance();
    // The matrix is cos, sin, -sin, cos, which for 90 degrees gives 0 1 -1 0, followed by the
    // middle (100, 150). Swapping the end points below flips the sign of both sines.
    EXPECT_TRUE(appearance(a).contains("0.000 1.000 -1.000 0.000 100.000 150.000 cm "));
    a->SetStartPoint(100, 200);
    a->SetEndPoint(100, 100);
    a->UpdateAppearance();
    EXPECT_TRUE(appearance(a).contains("-0.000 -1.000 1.000 -0.000 100.000 150.000 cm ") ||
        appearance(a).contains("0.000 -1.000 1.000 0.000 100.000 150.000 cm "))
        << appearance(a).constData();
}

TEST_F(LineAnnotTest, EndPointsPadAShortLineArray)
{
    CPDE_DrawingAnnotLine* a = single("");
    EXPECT_TRUE(a->GetLineArray().isNull());
    EXPECT_EQ(a->GetStartPoint(), (Point {0, 0}));
    // Without an "L" array the setter has to create one of four numbers, with zeros for the start
    // point that nobody has set.
    a->SetEndPoint(5, 6);
    EXPECT_EQ(a->GetLineArray().size(), 4);
    EXPECT_EQ(a->GetEndPoint(), (Point {5, 6}));
    EXPECT_EQ(a->GetStartPoint(), (Point {0, 0}));
    a->SetStartPoint(1, 2);
    EXPECT_EQ(a->GetStartPoint(), (Point {1, 2}));
    // Setting the start afterwards must leave the second pair of numbers alone.
    EXPECT_EQ(a->GetEndPoint(), (Point {5, 6}));
    EXPECT_EQ(a->GetLineArray().size(), 4);
}

TEST_F(LineAnnotTest, XfdfCarriesTheLineAttributes)
{
    CPDE_DrawingAnnotLine* a = single(
        "/L [10 20 30 40] /LE [/Square /OpenArrow] /IC [0 1 0] /LL 5 /LLE 2 /LLO 1 /Cap false "
        "/CP /Top /CO [3 4] /BS << /W 2 /S /D /D [3 2] >>");
    pugi::xml_document xml;
    pugi::xml_node e = xml.append_child("line");
    a->ExportToXfdf(e);
    // Style, width and dashes come from the "BS" dictionary. The width prints as a plain "2",
    // while coordinates and leader values carry six decimals.
    EXPECT_STREQ(e.attribute("style").value(), "dash");
    EXPECT_STREQ(e.attribute("width").value(), "2");
    EXPECT_STREQ(e.attribute("dashes").value(), "3,2");
    EXPECT_STREQ(e.attribute("start").value(), "10.000000,20.000000");
    EXPECT_STREQ(e.attribute("end").value(), "30.000000,40.000000");
    EXPECT_STREQ(e.attribute("head").value(), "Square");
    EXPECT_STREQ(e.attribute("tail").value(), "OpenArrow");
    EXPECT_STREQ(e.attribute("interior-color").value(), "#00FF00");
    EXPECT_STREQ(e.attribute("leaderLength").value(), "5.000000");
    EXPECT_STREQ(e.attribute("leaderExtend").value(), "2.000000");
    EXPECT_STREQ(e.attribute("caption").value(), "no");
    EXPECT_STREQ(e.attribute("leader-offset").value(), "1.000000");
    EXPECT_STREQ(e.attribute("caption-style").value(), "Top");
    EXPECT_STREQ(e.attribute("caption-offset-h").value(), "3.000000");
    EXPECT_STREQ(e.attribute("caption-offset-v").value(), "4.000000");

    struct Case {
        // Case does not matter for "yes", and every other word means no, even "true".
        const char* caption;
        bool value;
    } captions[] = {{"YES", true}, {"yes", true}, {"no", false}, {"true", false}};
    for (const Case& c : captions) {
        pugi::xml_document in;
        pugi::xml_node n = in.append_child("line");
        n.append_attribute("caption") = c.caption;
        n.append_attribute("start") = "1,2";
        n.append_attribute("end") = "3,4";
        n.append_attribute("tail") = "Butt";
        n.append_attribute("dashes") = "3,2,1";
        n.append_attribute("leader-offset") = "7";
        n.append_attribute("caption-offset-v") = "9";
        // All four cases import into the same annotation, one after the other, so the checks after
        // the loop see the state left by the last one.
        a->ImportFromXfdf(n);
        BOOL cap = 0;
        a->GetCaption(&cap);
        EXPECT_EQ(cap != 0, c.value) << c.caption;
    }
    EXPECT_EQ(a->GetStartPoint(), (Point {1, 2}));
    EXPECT_EQ(a->GetEndPoint(), (Point {3, 4}));
    int start = 0, end = 0;
    a->GetLineEndings(&start, &end);
    // Square (1) and OpenArrow (4) are the endings the document was opened with; the imported
    // "Butt" is not taken over.
    EXPECT_EQ(start, 1) << "\"tail\" without \"head\" leaves LE";
    EXPECT_EQ(end, 4);
    EXPECT_FALSE(a->GetAnnotDict().contains("IC")) << "no interior-color: IC removed";
    EXPECT_NEAR(a->GetAnnotDict().get("LLO").toReal(), 7, 1e-6);
    // The old [3 4] is gone: the array is built anew from the offsets given, and only the vertical
    // one was.
    EXPECT_EQ(a->GetAnnotDict().get("CO").size(), 1);
    pugi::xml_document again;
    pugi::xml_node out = again.append_child("line");
    a->ExportToXfdf(out);
    EXPECT_STREQ(out.attribute("dashes").value(), "3,2,1,1");
    // "head" alone makes a one-name LE.
    pugi::xml_document headOnly;
    pugi::xml_node h = headOnly.append_child("line");
    h.append_attribute("head") = "Circle";
    a->ImportFromXfdf(h);
    EXPECT_EQ(a->GetAnnotDict().get("LE").size(), 1);
    expectValidFile();
}

TEST_F(LineAnnotTest, DefaultsGoToTheSectionOfClassAndIntent)
{
    IReader_RegistryManager* store = app->GetRegistryManager();
    ASSERT_NE(store, nullptr);
    struct Case {
        int kind;
        const char* intent;
        const char16_t* section;
    } cases[] = {
        {0, "", kLineToolSection},
        {1, "", kArrowToolSection},
        {2, "", kDistanceSection},
        {0, "LineDimension", kDistanceSection},
        {1, "LineArrow", kArrowToolSection},
        {2, "LineArrow", kArrowToolSection},
    };
    int width = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        closeDocument();
        handler.kind = c.kind;
        const std::string intent = *c.intent ? std::string("/IT /") + c.intent : std::string();
        CPDE_DrawingAnnotLine* a = single("/L [0 0 10 10] /Cap true " + intent);
        // Several cases share a section, so each one saves a new width, from 2 to 7. A value left
        // by an earlier case cannot pass for the current one.
        ++width;
        a->SetBorderWidth(width);
        EXPECT_EQ(a->SaveToolDefaults(store, QString()), 1);
        const QString section = QString::fromUtf16(c.section);
        EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("Thickness"), 0), width);
        // Each line is opened with "Cap" true, so the caption default has to arrive in the same
        // section as the width.
        EXPECT_EQ(CPDE_DrawingAnnotLine::LoadCaptionDefault(store, section), 1);
    }
    handler.kind = 0;
}

// A document opened before any tool is current still gets its lines wrapped.
class LineHandlerWithoutTool : public AnnotTestBase {
protected:
    // Registers the real handler in place of LineObjects, so the class of the wrapped object is
    // the handler's own choice.
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        handler = std::make_unique<CPDE_DrawingAnnotLineAnnotHandler>(app.get());
        module->RegisterAnnotHandler(handler.get());
    }
    std::unique_ptr<CPDE_DrawingAnnotLineAnnotHandler> handler;
};

TEST_F(LineHandlerWithoutTool, WrapsLinesAsPlainLines)
{
    // Has to come before the document is opened, because the line is wrapped during opening and
    // must find no current tool.
    app->SetCurrentTool(nullptr, 0, 0);
    ASSERT_EQ(app->GetCurrentTool(), nullptr);
    open({pageWithAnnots("<< /Type /Annot /Subtype /Line /IT /LineArrow /Rect [0 0 10 10] "
                         "/L [0 0 10 10] >>")});
    CPDE_Annot* a = annot(0);
    ASSERT_NE(dynamic_cast<CPDE_DrawingAnnotLine*>(a), nullptr);
    // The dictionary says LineArrow, yet the object is a plain line. The cast to the base class
    // above would succeed for an arrow too, so this second cast is the one that tells them apart.
    EXPECT_EQ(dynamic_cast<CPDE_DrawingAnnotArrow*>(a), nullptr) << "the intent plays no part";
    QString title;
    EXPECT_EQ(*handler->GetPropertiesTitle(&title, {}), QStringLiteral("Line Properties"));
    EXPECT_EQ(handler->GetName(), QByteArray("LineAnnotHandler"));
    EXPECT_EQ(handler->GetSelectionInterface()->GetName(), QByteArray("Line"));
    EXPECT_EQ(handler->GetCaptureInterface()->GetName(), QByteArray("Line"));
}

TEST(LineEndingPreview, ShapesFollowTheSegmentsDirection)
{
    // A vertical segment: the butt bars are horizontal through the end points.
    const auto vertical =
        LineEndingPreviewPaths(1, 6, 6, 1, QPoint(100, 50), QPoint(100, 150), 1.0f);
    // Element 0 belongs to the start of the segment and element 1 to its end.
    ASSERT_EQ(vertical.size(), 2u);
    for (const QPainterPath& bar : vertical) {
        const QRectF box = bar.boundingRect();
        EXPECT_NEAR(box.height(), 0, 1e-3);
        EXPECT_NEAR(box.width(), 24, 1e-3) << "2 S at zoom 1, thickness 1";
    }
    // Style 0 and 10 draw nothing at their end; the other end still is.
    for (int none : {0, 10}) {
        const auto paths =
            LineEndingPreviewPaths(1, none, 4, 1, QPoint(0, 0), QPoint(100, 0), 1.0f);
        EXPECT_TRUE(paths[0].isEmpty()) << none;
        EXPECT_EQ(paths[1].elementCount(), 3) << "open arrow: wing, tip, wing";
    }
    // A horizontal segment from left to right: the wings lie outside both ends.
    const auto arrows = LineEndingPreviewPaths(1, 4, 4, 1, QPoint(0, 0), QPoint(100, 0), 1.0f);
    // The segment covers x from 0 to 100, so an extent below 0 and one above 100 can only come
    // from the wings.
    EXPECT_LT(arrows[0].boundingRect().left(), 0);
    EXPECT_GT(arrows[1].boundingRect().right(), 100);
    // The solid style closes the square and the closed arrows once more.
    EXPECT_EQ(
        LineEndingPreviewPaths(1, 1, 5, 1, QPoint(0, 0), QPoint(50, 50), 2)[0].elementCount(), 6);
    // Without the solid style the closed arrow has four elements: a move to one wing, lines to the
    // tip and the other wing, and the line back.
    EXPECT_EQ(
        LineEndingPreviewPaths(2, 1, 5, 1, QPoint(0, 0), QPoint(50, 50), 2)[1].elementCount(), 4);
}

TEST(LineHandles, HandleBoxesAndTheFortyFiveDegreeSnap)
{
    const QPoint s(100, 100), e(200, 100);
    // The handle reaches 8 px from the end point and no further. It is a box and not a circle:
    // (192, 108) is about 11.3 px away from the end but still counts.
    EXPECT_EQ(CPDE_DrawingAnnotLineAnnotHandler::HandleAt(s, e, QPoint(108, 100)), 1);
    EXPECT_EQ(CPDE_DrawingAnnotLineAnnotHandler::HandleAt(s, e, QPoint(109, 100)), 0);
    EXPECT_EQ(CPDE_DrawingAnnotLineAnnotHandler::HandleAt(s, e, QPoint(192, 108)), 2);

    // The nearest multiple of 45 degrees wins and the switch lies at 22.5, so 22 falls to 0 while
    // 30 rises to 45. Negative angles and those beyond 90 follow the same rule.
    struct Case {
        double degrees;
        double snapped;
    } cases[] = {{30, 45}, {22, 0}, {40, 45}, {-30, -45}, {100, 90}, {170, 180}};
    for (const Case& c : cases) {
        const double r = 200, a = c.degrees * M_PI / 180;
        // Cutting to whole pixels moves the point by up to 1 px per axis, about 0.3 degrees at a
        // radius of 200. The tolerances below leave room for that and for the rounding of the
        // snapped point.
        const QPoint p(int(r * std::cos(a)), int(r * std::sin(a)));
        const QPoint q = CPDE_DrawingAnnotLineAnnotHandler::SnapTo45(QPoint(0, 0), p);
        EXPECT_NEAR(std::atan2(q.y(), q.x()) * 180 / M_PI, c.snapped, 0.6) << c.degrees;
        EXPECT_NEAR(std::hypot(q.x(), q.y()), std::hypot(p.x(), p.y()), 1.5) << c.degrees;
    }
    // The angle is measured from the first point, not from the origin: the offset is (1, 0),
    // already at 0 degrees, so even a step of one pixel survives.
    EXPECT_EQ(
        CPDE_DrawingAnnotLineAnnotHandler::SnapTo45(QPoint(5, 5), QPoint(6, 5)), QPoint(6, 5));
}

}  // namespace
