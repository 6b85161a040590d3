// The polygon and polyline comment objects: vertices, appearance texts and boxes, XFDF
// attributes, tool defaults by class and intent, and the cloud rubber band, on documents opened
// through the real document model.
#include "../annot_fixture.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/polygon_annot.h"
#include "annot/drawing/polygon_handler.h"
#include "annot/drawing/polyline_annot.h"
#include "annot/drawing/polyline_handler.h"
#include "annot/drawing/vertex_previews.h"
#include "view/page_view.h"

#include "interop.h"
#include "pdfcore/save.h"

#include <QPaintEngine>
#include <QPainter>

#include <pugixml.hpp>

#include <functional>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// Leaves the choice of the annotation class to a function given at construction, so one handler
// type serves both subtypes and the fixture can switch classes between documents.
class ShapeObjects : public TestHandler {
public:
    ShapeObjects(const char* subtype, std::function<CPDE_Annot*(CPE_CoreAnnot*, IPDE_PEPage*)> make)
        : TestHandler(subtype)
        , m_make(std::move(make))
    {}
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return m_make(core, page);
    }

private:
    std::function<CPDE_Annot*(CPE_CoreAnnot*, IPDE_PEPage*)> m_make;
};

class VertexAnnotTest : public AnnotTestBase {
protected:
    // The two product handlers need the application, so they can only be made after the base has
    // set it up. What gets registered with the module are the wrappers below, which forward to
    // them.
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        // The module's own handlers choose the classes; no tool is current here.
        polygonHandler = std::make_unique<CPDE_DrawingAnnotHandler>(app.get());
        polyLineHandler = std::make_unique<CPDE_DrawingAnnotPolyLineAnnotHandler>(app.get());
        module->RegisterAnnotHandler(&polygons);
        module->RegisterAnnotHandler(&polylines);
        SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    }
    // The product handlers go last: the registered wrappers call into them, so they have to
    // outlast the base's teardown.
    void TearDown() override
    {
        SetDrawingScreenDpiProvider({});
        AnnotTestBase::TearDown();
        polygonHandler.reset();
        polyLineHandler.reset();
    }

    // The cast also accepts classes derived from T, which lets the tests ask for a polygon and get
    // a cloud or an area. The 10 x 10 "Rect" is only a start value; UpdateAppearance() works out
    // the box from the vertices.
    template <class T> T* single(const char* subtype, const std::string& entries)
    {
        open({pageWithAnnots(std::string("<< /Type /Annot /Subtype /") + subtype +
            " /Rect [0 0 10 10] " + entries + " >>")});
        auto* a = dynamic_cast<T*>(annot(0));
        EXPECT_NE(a, nullptr);
        return a;
    }
    static QByteArray appearance(CPDE_Annot* a)
    {
        return a->GetAnnotDict().get("AP").get("N").readDecoded();
    }
    void expectValidFile()
    {
        EXPECT_TRUE(
            qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);
    }

    // Read at the moment an annotation object is created, so a test has to set it before it calls
    // single(); changing it later does not affect an object that already exists.
    bool cloudyWrapper = false;
    std::unique_ptr<CPDE_DrawingAnnotHandler> polygonHandler;
    std::unique_ptr<CPDE_DrawingAnnotPolyLineAnnotHandler> polyLineHandler;
    // The function captures the fixture and looks up the flag and the handler at each call. That
    // is why it can be set up here, while polygonHandler is still empty until SetUp() has run.
    ShapeObjects polygons {
        "Polygon", [this](CPE_CoreAnnot* core, IPDE_PEPage* page) -> CPDE_Annot* {
            if (cloudyWrapper)
                return new CPDE_DrawingAnnotCloudy(core, page);
            return polygonHandler->CreateAnnotObject(core, page);
        }};
    ShapeObjects polylines {"PolyLine", [this](CPE_CoreAnnot* core, IPDE_PEPage* page) {
                                return polyLineHandler->CreateAnnotObject(core, page);
                            }};
};

TEST_F(VertexAnnotTest, VerticesStopAtTheFirstNonNumberAndAreWrittenBack)
{
    // The name in the sixth place ends the reading. The 30 before it has no partner and is
    // dropped, which leaves the two full pairs.
    auto* a = single<CPDE_DrawingAnnotPolygon>("Polygon", "/Vertices [10 10 20 20 30 /x]");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dynamic_cast<CPDE_DrawingAnnotCloudy*>(a), nullptr) << "no current tool: a polygon";
    EXPECT_EQ(dynamic_cast<CPDE_DrawingAnnotArea*>(a), nullptr);
    ASSERT_EQ(a->GetVertices().size(), 2u);
    EXPECT_EQ(a->GetVertices()[1], (Point {20, 20}));
    a->SetVertices({{1.5f, 2}, {3, 4}, {5, 6}});
    // Each vertex takes two numbers in the array, so three vertices give six entries, and the
    // fraction in 1.5 has to survive.
    const Object v = a->GetAnnotDict().get("Vertices");
    ASSERT_EQ(v.size(), 6);
    EXPECT_FLOAT_EQ(float(v.at(0).toReal()), 1.5f);
    EXPECT_EQ(a->GetVertices().size(), 3u);

    // The pop-up anchor: the rightmost vertex, the later of equals.
    a->SetVertices({{0, 0}, {50, 10}, {50, 40}});
    Point anchor;
    a->GetCenter(&anchor);
    EXPECT_EQ(anchor, (Point {50, 40}));
}

TEST_F(VertexAnnotTest, PolygonOutlinesCloudsAndTheirBoxes)
{
    auto* a =
        single<CPDE_DrawingAnnotPolygon>("Polygon", "/C [1 0 0] /Vertices [10 10 100 10 50 80]");
    EXPECT_EQ(a->GetAppearancePropertyMask(), 2503);
    EXPECT_EQ(a->GetGeneralPropertyMask(), 99);
    a->UpdateAppearance();
    // The path is closed with "h" and only stroked, as there is no "IC". The "/QEL gs" stands
    // there although the dictionary has no "CA", because the default opacity is below 100 %.
    EXPECT_EQ(appearance(a),
        "1.000 0.000 0.000 RG 1 w 0 J 0 j\n/QEL gs 10.000 10.000 m\n100.000 10.000 l\n"
        "50.000 80.000 l\nh\nS\n")
        << "no CA: 96 %";
    // The vertices span 10 to 100 and 10 to 80; one pixel of 72 / 96 = 0.75 points is added on
    // each side.
    EXPECT_EQ(a->GetRect(), (Rect {9.25f, 9.25f, 100.75f, 80.75f})) << "0.75 points at 96 dpi";

    // Three close vertices: the box is widened to 16 px (12 points) about its centre.
    a->SetVertices({{100, 100}, {102, 100}, {101, 103}});
    a->UpdateAppearance();
    const Rect small = a->GetRect();
    // The vertices span only 2 x 3 points. The minimum of 16 pixels is 16 * 0.75 = 12 points, laid
    // around the centre x = (100 + 102) / 2 = 101 and y = (100 + 103) / 2 = 101.5.
    EXPECT_NEAR(small.x1 - small.x0, 12, 1e-4);
    EXPECT_NEAR(small.y1 - small.y0, 12, 1e-4);
    EXPECT_NEAR((small.x0 + small.x1) / 2, 101, 1e-4);
    EXPECT_NEAR((small.y0 + small.y1) / 2, 101.5, 1e-4);

    // A filled dashed cloud: no dash, round joins, filled; and no widening.
    auto* c = single<CPDE_DrawingAnnotPolygon>("Polygon",
        "/C [0 0 1] /IC [1 1 0] /CA 1 /BS << /W 2 /S /D /D [3 2] >> /BE << /S /C /I 2 >> "
        "/Vertices [100 100 102 100 101 103]");
    // The same three close vertices as above, now as a cloud. The dash array in "BS" must not
    // reach the text, and with "CA" 1 no graphics state is selected.
    c->UpdateAppearance();
    const QByteArray text = appearance(c);
    EXPECT_TRUE(text.startsWith("0.000 0.000 1.000 RG 1.000 1.000 0.000 rg 2 w 0 J 2 j\n"))
        << text.left(80).constData();
    EXPECT_FALSE(text.contains(" d\n"));
    EXPECT_FALSE(text.contains("/QEL"));
    EXPECT_TRUE(text.contains(" c\n"));
    EXPECT_TRUE(text.endsWith("B\n"));
    EXPECT_LT(c->GetRect().x1 - c->GetRect().x0, 12) << "a cloud keeps its own box";
    expectValidFile();
}

TEST_F(VertexAnnotTest, PolygonXfdfCarriesBorderFillCloudAndVertices)
{
    auto* a = single<CPDE_DrawingAnnotPolygon>("Polygon",
        "/C [1 0 0] /IC [0 1 0] /BS << /W 2 /S /D /D [4 2 1 2] >> /Vertices [1 2 3.5 4 5 6]");
    pugi::xml_document xml;
    pugi::xml_node out = xml.append_child("polygon");
    a->ExportToXfdf(out);
    EXPECT_STREQ(out.attribute("style").value(), "dash");
    EXPECT_STREQ(out.attribute("width").value(), "2");
    EXPECT_STREQ(out.attribute("dashes").value(), "4,2,1,2");
    EXPECT_STREQ(out.attribute("interior-color").value(), "#00FF00");
    EXPECT_FALSE(out.attribute("intensity"));
    // A comma parts x from y and a semicolon parts the vertices. Each number has six decimals, so
    // 3.5 becomes 3.500000.
    EXPECT_STREQ(out.child("vertices").text().get(),
        "1.000000,2.000000;3.500000,4.000000;5.000000,6.000000");

    pugi::xml_node in = xml.append_child("polygon");
    in.append_attribute("dashes") = "4,2,1,2";
    // The style is accepted with a capital letter, while the export below writes it in lower case.
    // The old dashed style gives way to the border effect.
    in.append_attribute("style") = "Cloudy";
    in.append_attribute("intensity") = "1";
    // Without the leading "#" the value has six characters instead of seven and is ignored, so the
    // green fill from the dictionary stays. That differs from a missing attribute, which removes
    // the fill at the end of the test.
    in.append_attribute("interior-color") = "FF0000";
    // The semicolon after the last vertex must not add an empty fourth one.
    in.append_child("vertices").text().set("0,0;10,0;5,8;");
    a->ImportFromXfdf(in);
    CPDE_MarkupAnnotDashPattern pattern;
    a->GetDashPattern(&pattern);
    ASSERT_EQ(pattern.m_nCount, 2);
    EXPECT_EQ(pattern.m_pEntries[1].dash, 1);
    EXPECT_EQ(pattern.m_pEntries[1].gap, 2);
    int effect = 0, intensity = 0;
    a->GetBorderEffect(&effect);
    a->GetBorderEffectIntensity(&intensity);
    EXPECT_EQ(effect, 1);
    EXPECT_EQ(intensity, 1);
    COLORREF fill = 0;
    a->GetInteriorColor(&fill, nullptr);
    EXPECT_EQ(fill, MakeColorRef(0, 255, 0)) << "six characters leave the fill";
    ASSERT_EQ(a->GetVertices().size(), 3u);
    EXPECT_EQ(a->GetVertices()[2], (Point {5, 8}));
    pugi::xml_node cloudOut = xml.append_child("polygon");
    a->ExportToXfdf(cloudOut);
    EXPECT_STREQ(cloudOut.attribute("style").value(), "cloudy");
    EXPECT_STREQ(cloudOut.attribute("intensity").value(), "1");
    a->ImportFromXfdf(xml.append_child("polygon"));
    EXPECT_FALSE(a->GetAnnotDict().contains("IC")) << "no attribute: no fill";
}

TEST_F(VertexAnnotTest, ToolDefaultsGoToTheSectionOfTheClassOrIntent)
{
    IReader_RegistryManager* store = app->GetRegistryManager();
    // The intent outranks the class: a plain polygon with the PolygonCloud intent goes to the
    // cloud section, and a cloud object with the PolygonDimension intent goes to the area section.
    // Without an intent the class decides. The cloud pattern is expected only in the row that has
    // a "BE" entry.
    const struct {
        const char* intent;
        bool cloudy;
        const char* section;
        bool cloudPattern;
    } cases[] = {
        {"", false, "Annotation\\Polygon", false},
        {"", true, "Annotation\\Cloudy", false},
        {"/IT /PolygonCloud /BE << /S /C /I 2 >>", false, "Annotation\\Cloudy", true},
        {"/IT /PolygonDimension", true, "Annotation\\Area", false},
    };
    // Grows by one with each case. Two cases write to the cloud section, first 3 and then 4, so a
    // value left by the earlier one cannot pass for the later one.
    int thickness = 2;
    for (const auto& c : cases) {
        cloudyWrapper = c.cloudy;
        auto* a = single<CPDE_DrawingAnnotPolygon>("Polygon",
            std::string("/C [0 0 1] /BS << /W ") + std::to_string(thickness) +
                " /S /D /D [5 1] >> /Vertices [0 0 10 0 5 5] " + c.intent);
        EXPECT_EQ(a->SaveToolDefaults(store, QString()), 1);
        const QString section = QString::fromLatin1(c.section);
        EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("Thickness"), -1), thickness)
            << c.section;
        EXPECT_EQ(store->GetProfileString(section, QStringLiteral("CloudyPattern"), {}).isEmpty(),
            !c.cloudPattern)
            << c.section;
        ++thickness;
        // The defaults live in the application's store and not in the document, so they can still
        // be read after this, as the check behind the loop does for the first case.
        closeDocument();
    }
    cloudyWrapper = false;
    EXPECT_EQ(store->GetProfileString(
                  QStringLiteral("Annotation\\Polygon"), QStringLiteral("DashPattern"), {}),
        "0 5 1");

    auto* line = single<CPDE_DrawingAnnotPolyLine>(
        "PolyLine", "/C [1 0 0] /BS << /W 3 >> /LE [/Circle /OpenArrow] /Vertices [0 0 10 10]");
    line->SaveToolDefaults(store, QString());
    const QString polyline = QStringLiteral("Annotation\\Polyline");
    EXPECT_EQ(store->GetProfileInt(polyline, QStringLiteral("Thickness"), -1), 3);
    EXPECT_TRUE(store->GetProfileString(polyline, QStringLiteral("DashPattern"), {}).isEmpty())
        << "solid: no dash pattern";
    EXPECT_FALSE(store->GetProfileString(polyline, QStringLiteral("LineStarting"), {}).isEmpty());
    // Only the intent changes on the same object. The next save looks at it again and goes to the
    // perimeter section, with the same width of 3.
    line->GetAnnotDict().set("IT", Object::name("PolyLineDimension"));
    line->SaveToolDefaults(store, QString());
    EXPECT_EQ(store->GetProfileInt(
                  QStringLiteral("Annotation\\Perimeter"), QStringLiteral("Thickness"), -1),
        3);
}

TEST_F(VertexAnnotTest, PolylinePathsEndingsAndTheirSize)
{
    // The size is 1.875 * t points, where t = w + 3 and at least 4. Width 1 gives t = 4 and 7.5,
    // width 2 gives t = 5 and 9.375, and width 0 is held at t = 4.
    EXPECT_FLOAT_EQ(CPDE_DrawingAnnotPolyLine::EndingSize(0), 7.5f) << "t = 4 below 1";
    EXPECT_FLOAT_EQ(CPDE_DrawingAnnotPolyLine::EndingSize(1), 7.5f);
    EXPECT_FLOAT_EQ(CPDE_DrawingAnnotPolyLine::EndingSize(2), 9.375f) << "t = w + 3";

    auto* a = single<CPDE_DrawingAnnotPolyLine>("PolyLine",
        "/C [1 0 0] /IC [0 0 1] /CA 1 /LE [/ClosedArrow /None] /Vertices [100 100 200 100]");
    EXPECT_EQ(a->GetAppearancePropertyMask(), 3975);
    a->UpdateAppearance();
    const QByteArray text = appearance(a);
    // The line itself is open and ends in S even though a fill colour is set; only the arrow may
    // be filled.
    EXPECT_TRUE(
        text.startsWith("1.000 0.000 0.000 RG 0.000 0.000 1.000 rg 1 w 0 J 0 j\n100.000 100.000 m\n"
                        "200.000 100.000 l\nS\n"))
        << text.constData();
    // Exactly one closed and filled shape: the start has the arrow, and the end is "None" and adds
    // nothing.
    EXPECT_EQ(text.count("h\nB\n"), 1) << "the start arrow is closed and filled";
    EXPECT_FALSE(text.contains("h\nS\n"));
    const Rect r = a->GetRect();
    EXPECT_LT(r.x0, 100 - 0.75f) << "the box takes the arrow";
    EXPECT_GT(r.y1, 100 + 3) << "the arrow's wings";
    // 4 pixels are 4 * 0.75 = 3 points, so the box ends at 200 + 3. The check above it shows that
    // the wings reach further than this plain margin.
    EXPECT_FLOAT_EQ(r.x1, 203) << "the bare end: a margin of t = 4 px";

    // One vertex: endings fall back to the x axis, the box is the minimum one.
    a->SetVertices({{50, 50}});
    a->GetAnnotDict().remove("LE");
    a->UpdateAppearance();
    EXPECT_NEAR(a->GetRect().x1 - a->GetRect().x0, 12, 1e-4);
    expectValidFile();
}

TEST_F(VertexAnnotTest, PolylineXfdfLineEndingsAndStyles)
{
    auto* a = single<CPDE_DrawingAnnotPolyLine>(
        "PolyLine", "/C [1 0 0] /LE [/Square /Butt] /Vertices [0 0 10 10 20 0]");
    pugi::xml_document xml;
    pugi::xml_node out = xml.append_child("polyline");
    a->ExportToXfdf(out);
    // The first "LE" name is the head and the second the tail.
    EXPECT_STREQ(out.attribute("head").value(), "Square");
    EXPECT_STREQ(out.attribute("tail").value(), "Butt");
    EXPECT_STREQ(out.attribute("style").value(), "solid");
    EXPECT_FALSE(out.attribute("intensity"));
    EXPECT_STREQ(out.child("vertices").text().get(),
        "0.000000,0.000000;10.000000,10.000000;20.000000,0.000000");

    // The rows run in order on the same annotation, and each starts with the "LE" the previous one
    // left: the second row finds the OpenArrow of the first. A null means the attribute is absent,
    // which is not the same as empty: an empty head is read but adds no entry, so "Slash" becomes
    // the only name.
    const struct {
        const char* head;
        const char* tail;
        std::vector<std::string> le;
    } cases[] = {
        {"OpenArrow", nullptr, {"OpenArrow"}},
        {nullptr, "Circle", {"OpenArrow"}},  // without "head" LE stays
        {"Diamond", "Slash", {"Diamond", "Slash"}},
        {"", "Slash", {"Slash"}},
    };
    for (const auto& c : cases) {
        pugi::xml_node in = xml.append_child("polyline");
        if (c.head)
            in.append_attribute("head") = c.head;
        if (c.tail)
            in.append_attribute("tail") = c.tail;
        in.append_attribute("style") = "cloudy";
        a->ImportFromXfdf(in);
        const Object le = a->GetAnnotDict().get("LE");
        ASSERT_EQ(le.size(), int(c.le.size())) << (c.head ? c.head : "-");
        for (size_t i = 0; i < c.le.size(); ++i)
            EXPECT_EQ(le.at(int(i)).toName(), c.le[i]);
        int style = 0;
        a->GetBorderStyle(&style);
        EXPECT_EQ(style, 1) << "cloudy means solid for polylines";
        EXPECT_FALSE(a->GetAnnotDict().contains("BE"));
    }
}

// A paint device that counts the paths stroked on it.
class PathCounter : public QPaintDevice {
public:
    // Does no drawing and only counts. Qt may deliver a shape as a path or as a polygon, so both
    // calls add to the same counter; begin() has to return true or the painter would not start.
    class Engine : public QPaintEngine {
    public:
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPath(const QPainterPath&) override { ++paths; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++paths; }
        Type type() const override { return User; }
        int paths = 0;
    };
    QPaintEngine* paintEngine() const override { return &m_engine; }
    // Gives the painter a plausible size and resolution to work with. The height of 500 matches
    // the flip in IdentityView, so the test's shapes fall inside the device.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 500;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        default:
            return QPaintDevice::metric(m);
        }
    }
    int Paths() const { return m_engine.paths; }

private:
    // Mutable because Qt declares paintEngine() const but expects a pointer through which it can
    // change the engine.
    mutable Engine m_engine;
};

// One point is one pixel, and only y is turned over, since page coordinates grow upwards and
// device ones downwards: the point 100, 100 becomes 100, 400.
class IdentityView : public IPDE_PageView {
public:
    void PagePointToDevice(float x, float y, int* dx, int* dy) override
    {
        *dx = int(x);
        *dy = int(500 - y);
    }
};

TEST_F(VertexAnnotTest, TheCloudRubberBandDrawsOneArcPerSample)
{
    IdentityView view;
    const std::vector<Point> square {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    // Each call uses a new device, so the count starts at 0. The painter is ended before the count
    // is read, so that all drawing has reached the engine.
    auto arcs = [&](const std::vector<Point>& vertices, int intensity) {
        PathCounter device;
        QPainter painter(&device);
        DrawCloudPreview(&painter, vertices, &view, 0xFF, 1, intensity);
        painter.end();
        return device.Paths();
    };
    // The outline is 4 * 200 = 800 pixels long, so 64 arcs are one per 12.5 pixels on average.
    // With intensity 2 there are 32, one per 25 pixels.
    EXPECT_EQ(arcs(square, 0), 64);
    EXPECT_EQ(arcs(square, 1), 64);
    EXPECT_EQ(arcs(square, 2), 32) << "half the arcs";
    EXPECT_EQ(arcs({{100, 100}}, 0), 0) << "one vertex: nothing";
}

}  // namespace
