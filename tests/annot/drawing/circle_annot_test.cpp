// The oval comment object: its ellipse appearance, the default 96 % opacity, clouds in "RD",
// XFDF attributes with the markup ones first and tool defaults into "Annotation\Circle".
#include "../annot_fixture.h"

#include "annot/drawing/circle_annot.h"
#include "annot/drawing/drawing_geometry.h"

#include "interop.h"
#include "pdfcore/save.h"

#include <pugixml.hpp>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

// Makes the document create real circle objects for /Circle annotations, so that the tests can
// reach the methods of the concrete class.
class CircleObjects : public TestHandler {
public:
    CircleObjects()
        : TestHandler("Circle")
    {}
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new CPDE_DrawingAnnotCircle(core, page);
    }
};

// Runs each test with the circle handler registered and a fixed screen resolution. The tests open
// a one-annotation document through single(), change the object, call UpdateAppearance and then
// read the dictionary or the appearance stream.
class CircleAnnotTest : public AnnotTestBase {
protected:
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        module->RegisterAnnotHandler(&handler);
        // A fixed 96 dpi keeps results that depend on the screen resolution the same on every
        // machine.
        SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    }
    void TearDown() override
    {
        // The provider is set outside the fixture object, so it is cleared here to keep it from
        // reaching later tests.
        SetDrawingScreenDpiProvider({});
        AnnotTestBase::TearDown();
    }

    // Opens a one-page document whose only annotation is a circle. The rect argument is four
    // numbers without brackets, and entries is raw PDF syntax added to the dictionary. The result
    // is null if the handler did not make a circle object, and the failed expectation does not
    // stop the calling test.
    CPDE_DrawingAnnotCircle* single(const std::string& rect, const std::string& entries)
    {
        open({pageWithAnnots(
            "<< /Type /Annot /Subtype /Circle /Rect [" + rect + "] " + entries + " >>")});
        auto* a = dynamic_cast<CPDE_DrawingAnnotCircle*>(annot(0));
        EXPECT_NE(a, nullptr);
        return a;
    }

    // The decoded content of the normal appearance. It reflects property changes only after
    // UpdateAppearance has run.
    static QByteArray appearance(CPDE_DrawingAnnotCircle* a)
    {
        return a->GetAnnotDict().get("AP").get("N").readDecoded();
    }

    // Saves the changed document to memory and has qpdf check its structure, which catches broken
    // objects that reading single entries would miss.
    void expectValidFile()
    {
        EXPECT_TRUE(
            qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);
    }

    CircleObjects handler;
};

TEST_F(CircleAnnotTest, EllipseAppearanceOpacityAndMasks)
{
    CPDE_DrawingAnnotCircle* a =
        single("0 0 200 100", "/C [0 0 1] /IC [1 1 0] /CA 1 /BS << /W 3 /S /S >>");
    EXPECT_EQ(a->GetAppearancePropertyMask(), 2503);
    EXPECT_EQ(a->GetGeneralPropertyMask(), 99);
    a->UpdateAppearance();
    const QByteArray text = appearance(a);
    // The path is inset by half the line width so that the stroke stays inside the box: width 3
    // gives 1.5 to 198.5 across and 1.5 to 98.5 up. It starts at the left edge, at half height.
    EXPECT_TRUE(text.startsWith("0.000 0.000 1.000 RG 1.000 1.000 0.000 rg 3 w\n0 J 0 j\n"
                                "1.500 50.000 m\n"))
        << text.constData();
    // The curve returns to its start and is closed. "B" fills and strokes because /IC gives an
    // interior colour; without one the operator is "S".
    EXPECT_TRUE(text.endsWith("1.500 50.000 c\nh\nB\n")) << text.constData();
    EXPECT_EQ(text,
        "0.000 0.000 1.000 RG 1.000 1.000 0.000 rg 3 w\n0 J 0 j\n" +
            a->GetEllipsePath(1.5f, 198.5f, 1.5f, 98.5f, 0) + "h\nB\n");
    EXPECT_FALSE(text.contains("gs")) << "CA 1";
    EXPECT_EQ(a->GetRect(), (Rect {0, 0, 200, 100}));
    EXPECT_EQ(a->GetRectDifferences(), Rect {});
    // Equal left and right edges leave no width, so no path is made.
    EXPECT_TRUE(a->GetEllipsePath(5, 5, 0, 10, 0).isEmpty()) << "an empty box";

    // Without "CA": 96 %.
    a->GetAnnotDict().remove("CA");
    a->UpdateAppearance();
    // The graphics state must be selected before the path begins, since PDF does not allow "gs"
    // between path construction and painting.
    EXPECT_TRUE(appearance(a).contains("0 J 0 j\n/QEL gs 1.500 50.000 m\n"));
    const Object gs = a->GetAnnotDict().getPath("AP/N/Resources/ExtGState/QEL");
    EXPECT_NEAR(gs.get("CA").toReal(), 0.96, 1e-6);

    qx::pdfcore::Point anchor;
    a->GetCenter(&anchor);
    // The point is the middle of the right edge of the box, (200, 50), and not the middle of the
    // oval at (100, 50).
    EXPECT_EQ(anchor, (qx::pdfcore::Point {200, 50}));
    expectValidFile();
}

TEST_F(CircleAnnotTest, CloudyOvalGrowsAroundItsCloudAndSolidResetsTheMargins)
{
    CPDE_DrawingAnnotCircle* a = single("100 100 300 200", "/C [1 0 0] /BE << /S /C >>");
    a->UpdateAppearance();
    // With no /BS the line width is 1. The cloud uses line join 2 where the plain ellipse uses 0.
    EXPECT_TRUE(appearance(a).startsWith("1.000 0.000 0.000 RG 1 w\n0 J 2 j\n/QEL gs "));
    const Rect grown = a->GetRect();
    // The scallops bulge outwards, so /Rect grows to hold them, while the drawn rectangle keeps
    // the 100 to 300 by 100 to 200 box the annotation was opened with.
    EXPECT_LT(grown.x0, 100);
    EXPECT_GT(grown.y1, 200);
    EXPECT_NEAR(a->GetDrawnRect().x0, 100, 1e-3);
    EXPECT_NEAR(a->GetDrawnRect().y1, 200, 1e-3);
    // A second update must start from the drawn rectangle and not from the grown /Rect, or the
    // annotation would swell with every redraw.
    a->UpdateAppearance();
    EXPECT_NEAR(a->GetRect().x0, grown.x0, 1e-3);
    EXPECT_NEAR(a->GetRect().y1, grown.y1, 1e-3);
    // A scallop is a main arc and a hook; each starts a "c" run after a gap, so count the
    // arcs by the intensity: no "I" and 1 give 16 points, 2 gives 8.
    const auto arcs = [&] { return int(appearance(a).count(" c\n")); };
    // The count for a cloud with no stated intensity, used as the yardstick below.
    const int none = arcs();
    a->SetBorderEffectIntensity(1);
    a->UpdateAppearance();
    EXPECT_EQ(arcs(), none);
    a->SetBorderEffectIntensity(2);
    a->UpdateAppearance();
    // A higher intensity makes larger scallops, so fewer fit around the oval. The count should
    // fall to about half; the lower bound of a third leaves room for rounding.
    EXPECT_LT(arcs(), none);
    EXPECT_GT(arcs(), none / 3);

    // Turning the cloud off must also undo its growth: the margins return to zero and /Rect
    // shrinks to the original box. Stale margins would leave the oval smaller than its rectangle.
    a->SetBorderEffect(0);
    a->UpdateAppearance();
    EXPECT_EQ(a->GetRectDifferences(), Rect {});
    EXPECT_NEAR(a->GetRect().x0, 100, 1e-3);
    EXPECT_NEAR(a->GetRect().y1, 200, 1e-3);
    EXPECT_TRUE(appearance(a).endsWith(" c\nh\nS\n"));
    expectValidFile();
}

TEST_F(CircleAnnotTest, XfdfWithTheMarkupAttributesFirst)
{
    CPDE_DrawingAnnotCircle* a = single("0 0 50 50", "/C [1 0 0] /IC [0 1 0]");
    pugi::xml_document xml;
    pugi::xml_node in = xml.append_child("circle");
    // The fraction is dropped and not rounded, so 2.7 reads back as 2.
    in.append_attribute("width") = "2.7";
    in.append_attribute("dashes") = "3,2,1";
    // Style names are matched without regard to case and exported in lower case.
    in.append_attribute("style") = "DASH";
    in.append_attribute("interior-color") = "#0000FF";
    in.append_attribute("fringe") = "1,2,3,4";
    a->ImportFromXfdf(in);
    int width = 0;
    a->GetBorderWidth(&width);
    EXPECT_EQ(width, 2);
    COLORREF fill = 0;
    a->GetInteriorColor(&fill, nullptr);
    EXPECT_EQ(fill, MakeColorRef(0, 0, 255));
    // The four fringe numbers become the rectangle differences in the order given.
    EXPECT_EQ(a->GetRectDifferences(), (Rect {1, 2, 3, 4}));

    pugi::xml_node out = xml.append_child("circle");
    a->ExportToXfdf(out);
    // Three dash numbers go in and four come out, with a 1 at the end.
    EXPECT_STREQ(out.attribute("dashes").value(), "3,2,1,1");
    EXPECT_STREQ(out.attribute("style").value(), "dash");
    EXPECT_STREQ(out.attribute("interior-color").value(), "#0000FF");
    // The markup attributes, then width, dashes, style.
    std::vector<std::string> names;
    // pugixml lists attributes in the order they were added, so positions in this list show the
    // order in which the export wrote them.
    for (pugi::xml_attribute attr : out.attributes())
        names.push_back(attr.name());
    const auto at = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    // A name that is not found gives names.size(), so this makes sure that width exists before its
    // position is compared.
    ASSERT_LT(at("width"), std::ptrdiff_t(names.size()));
    EXPECT_GT(at("width"), 0) << "something of the markup base first";
    EXPECT_LT(at("width"), at("dashes"));
    EXPECT_LT(at("dashes"), at("style"));
    EXPECT_LT(at("style"), at("fringe"));

    pugi::xml_node shortColor = xml.append_child("circle");
    shortColor.append_attribute("interior-color") = "#00F";
    a->ImportFromXfdf(shortColor);
    a->GetInteriorColor(&fill, nullptr);
    EXPECT_EQ(fill, MakeColorRef(0, 0, 255)) << "three digits are ignored";
    // An element without an interior-color attribute clears the fill: importing describes the
    // whole state and does not merge with the old one.
    a->ImportFromXfdf(xml.append_child("circle"));
    EXPECT_FALSE(a->GetAnnotDict().contains("IC"));
}

TEST_F(CircleAnnotTest, ToolDefaultsGoToTheCircleSection)
{
    IReader_RegistryManager* store = app->GetRegistryManager();
    CPDE_DrawingAnnotCircle* a =
        single("0 0 50 50", "/C [0 1 0] /T (Ann) /BS << /W 2 >> /BE << /S /C /I 2 >>");
    // The Square section is passed in on purpose: the circle must write to its own section
    // whatever the caller names.
    EXPECT_EQ(a->SaveToolDefaults(store, QStringLiteral("Annotation\\Square")), 1);
    const QString section = QStringLiteral("Annotation\\Circle");
    // The fallback of -1 tells a missing entry from a stored one, which matters for HasSetting,
    // where 0 is the expected stored value.
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("Thickness"), -1), 2);
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("BorderType"), {}), "Cloudy");
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("CloudyPattern"), -1), 2);
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("HasSetting"), -1), 0);
    // Without /CA the saved opacity is 100, although the appearance is drawn at 96 %.
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("Opacity"), -1), 100);
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("Author"), {}), "Ann");
    // Getting the fallback back proves that nothing was written to the section that was passed in.
    EXPECT_EQ(
        store->GetProfileInt(QStringLiteral("Annotation\\Square"), QStringLiteral("Thickness"), -1),
        -1);
}

}  // namespace
