// The rectangle comment object: its appearance text, cloud margins in "RD", XFDF attributes and
// tool defaults, on a document opened through the real document model.
#include "../annot_fixture.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/square_annot.h"

#include "interop.h"
#include "pdfcore/save.h"

#include <pugixml.hpp>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

// Builds the real square class whenever the document model meets a "Square" annotation. The cast
// in single() depends on this factory: with another class behind it the cast would give null.
class SquareObjects : public TestHandler {
public:
    SquareObjects()
        : TestHandler("Square")
    {}
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new CPDE_DrawingAnnotSquare(core, page);
    }
};

class SquareAnnotTest : public AnnotTestBase {
protected:
    // The base goes first because the module used on the next line comes from it, and the handler
    // has to be registered before single() opens a document. The fixed 96 dpi makes one pixel 72 /
    // 96 = 0.75 points, so expected boxes do not vary with the screen of the machine.
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        module->RegisterAnnotHandler(&handler);
        SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    }
    void TearDown() override
    {
        // The provider is set through a free function and not on the fixture, so it is cleared
        // here to keep the 96 dpi from reaching later tests.
        SetDrawingScreenDpiProvider({});
        AnnotTestBase::TearDown();
    }

    // The entries are raw PDF dictionary text placed after a fixed "Rect" 100 wide and 50 high.
    // All expected coordinates in the tests below start from that rectangle.
    CPDE_DrawingAnnotSquare* single(const std::string& entries)
    {
        open({pageWithAnnots(
            "<< /Type /Annot /Subtype /Square /Rect [100 100 200 150] " + entries + " >>")});
        auto* a = dynamic_cast<CPDE_DrawingAnnotSquare*>(annot(0));
        EXPECT_NE(a, nullptr);
        return a;
    }

    // Decodes the stream of the normal appearance, so that the tests can compare its drawing
    // operators as plain text.
    static QByteArray appearance(CPDE_DrawingAnnotSquare* a)
    {
        return a->GetAnnotDict().get("AP").get("N").readDecoded();
    }

    // Reads integers and reals alike as double, so an array written as 100 or as 100.0 compares
    // equal.
    static std::vector<double> numbers(const Object& array)
    {
        std::vector<double> out;
        for (int i = 0; i < array.size(); ++i)
            out.push_back(array.at(i).toReal());
        return out;
    }

    // Saves the document in memory and has qpdf check the result. This catches damaged streams or
    // dictionaries that the text comparisons would not notice.
    void expectValidFile()
    {
        EXPECT_TRUE(
            qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);
    }

    // Registered by address in SetUp(), so it is a member and lives as long as the test does.
    SquareObjects handler;
};

TEST_F(SquareAnnotTest, SolidRectangleAppearanceAndOpacity)
{
    CPDE_DrawingAnnotSquare* a = single("/C [1 0 0] /BS << /W 2 /S /S >>");
    EXPECT_EQ(a->GetDrawnRect(), (Rect {100, 100, 200, 150})) << "no RD: the drawn rectangle";
    EXPECT_EQ(a->GetAppearancePropertyMask(), 2503);
    EXPECT_EQ(a->GetGeneralPropertyMask(), 99);
    a->UpdateAppearance();
    // The stroke is centred on its path, so the path is inset by half the width: with W 2 the
    // corner moves from 100 to 101 and the size shrinks from 100 x 50 to 98 x 48.
    EXPECT_EQ(
        appearance(a), "1.000 0.000 0.000 RG 2 w 0 J 0 j\n101.000 101.000 98.000 48.000 re S\n");
    const Object dict = a->GetAnnotDict();
    EXPECT_EQ(numbers(dict.get("Rect")), (std::vector<double> {100, 100, 200, 150}));
    EXPECT_EQ(numbers(dict.get("RD")), (std::vector<double> {0, 0, 0, 0}));
    // The appearance is drawn in page coordinates; the matrix moves the lower left corner of
    // "Rect", here 100, 100, to the origin.
    EXPECT_EQ(numbers(dict.get("AP").get("N").get("Matrix")),
        (std::vector<double> {1, 0, 0, 1, -100, -100}));

    // Opacity is a percentage, so 96 becomes 0.96 in the graphics state that the text selects with
    // "/QEL gs". The fill adds the "rg" colour and turns the final S (stroke) into B (fill and
    // stroke).
    a->SetOpacity(96);
    a->SetInteriorColor(MakeColorRef(0, 0, 255), 0);
    a->UpdateAppearance();
    EXPECT_EQ(appearance(a),
        "1.000 0.000 0.000 RG 0.000 0.000 1.000 rg 2 w 0 J 0 j\n/QEL gs "
        "101.000 101.000 98.000 48.000 re B\n");
    // The dictionary was fetched before the second update and still shows its result, so the
    // object refers to the live dictionary and is no snapshot.
    const Object gs = dict.getPath("AP/N/Resources/ExtGState/QEL");
    EXPECT_NEAR(gs.get("CA").toReal(), 0.96, 1e-6);
    EXPECT_NEAR(gs.get("ca").toReal(), 0.96, 1e-6);
    EXPECT_FALSE(gs.get("AIS").toBool(true));

    // Dashed: the pairs, then the phase.
    a->SetOpacity(100);
    // Style 2 is dashed. The two dash and gap pairs 3, 2 and 1, 1 are written in a row as "[3 2 1
    // 1]0 d". With the opacity back at 100 the "/QEL gs" before the path is gone too.
    a->SetBorderStyle(2);
    CPDE_MarkupAnnotDashPattern pattern;
    pattern.SetCount(2);
    pattern.m_pEntries[0] = {3, 2};
    pattern.m_pEntries[1] = {1, 1};
    a->SetDashPattern(pattern);
    a->UpdateAppearance();
    EXPECT_TRUE(appearance(a).startsWith(
        "1.000 0.000 0.000 RG 0.000 0.000 1.000 rg 2 w 0 J 0 j\n[3 2 1 1]0 d\n101.000 "))
        << appearance(a).constData();
    expectValidFile();
}

TEST_F(SquareAnnotTest, CloudyRectangleGrowsAroundItsCloudAndSolidResetsTheMargins)
{
    CPDE_DrawingAnnotSquare* a = single("/C [0 0 1] /BS << /W 1 >> /BE << /S /C /I 1 >>");
    a->UpdateAppearance();
    const Rect grown = a->GetRect();
    const Rect rd = a->GetRectDifferences();
    EXPECT_LT(grown.x0, 100);
    EXPECT_GT(grown.y1, 150);
    EXPECT_GT(rd.x0, 0);
    EXPECT_GT(rd.y1, 0);
    // "Rect" has grown by the room the scallops need and "RD" holds that growth, so taking the
    // margins off again must give the rectangle the user drew.
    EXPECT_NEAR(a->GetDrawnRect().x0, 100, 1e-3);
    EXPECT_NEAR(a->GetDrawnRect().y1, 150, 1e-3);
    EXPECT_TRUE(appearance(a).startsWith("0.000 0.000 1.000 RG 1 w 0 J 2 j\n"));
    EXPECT_TRUE(appearance(a).endsWith(" c\nS\n"));
    // Regenerated from the same drawn rectangle: the same "Rect".
    a->UpdateAppearance();
    // Had the second update started from the grown "Rect", the box would get larger with each
    // call.
    EXPECT_NEAR(a->GetRect().x0, grown.x0, 1e-3);
    EXPECT_NEAR(a->GetRect().y1, grown.y1, 1e-3);
    // Intensity 2 has half the scallops.
    const int arcs16 = int(appearance(a).count(" c\n"));
    a->SetBorderEffectIntensity(2);
    a->UpdateAppearance();
    EXPECT_LT(int(appearance(a).count(" c\n")), arcs16);

    // Without the effect the margins must go and "Rect" must shrink back to the drawn rectangle;
    // clearing "RD" alone would leave the frame at the size of the cloud.
    a->SetBorderEffect(0);
    a->UpdateAppearance();
    EXPECT_EQ(a->GetRectDifferences(), Rect {});
    EXPECT_NEAR(a->GetRect().x0, 100, 1e-3);
    EXPECT_NEAR(a->GetRect().y1, 150, 1e-3);
    expectValidFile();
}

TEST_F(SquareAnnotTest, XfdfAttributesBothWays)
{
    CPDE_DrawingAnnotSquare* a = single("/C [1 0 0] /IC [0 1 0]");
    pugi::xml_document xml;
    pugi::xml_node in = xml.append_child("square");
    in.append_attribute("width") = "3";
    // Three numbers for values that are stored in pairs: 3, 2 is the first pair and the lone 1 is
    // completed to 1, 1. The export further down therefore writes four numbers.
    in.append_attribute("dashes") = "3,2,1";
    in.append_attribute("style") = "Dash";
    in.append_attribute("interior-color") = "#FF0000";
    in.append_attribute("fringe") = "1,2,3,4";
    a->ImportFromXfdf(in);
    int width = 0;
    a->GetBorderWidth(&width);
    EXPECT_EQ(width, 3);
    int style = 0;
    a->GetBorderStyle(&style);
    EXPECT_EQ(style, 2);
    CPDE_MarkupAnnotDashPattern pattern;
    a->GetDashPattern(&pattern);
    ASSERT_EQ(pattern.m_nCount, 2);
    EXPECT_EQ(pattern.m_pEntries[0].dash, 3);
    EXPECT_EQ(pattern.m_pEntries[0].gap, 2);
    EXPECT_EQ(pattern.m_pEntries[1].dash, 1);
    EXPECT_EQ(pattern.m_pEntries[1].gap, 1) << "an odd count repeats the last value";
    COLORREF fill = 0;
    a->GetInteriorColor(&fill, nullptr);
    EXPECT_EQ(fill, MakeColorRef(255, 0, 0));
    // The four fringe numbers become the "RD" margins in the order left, bottom, right, top, and
    // are exported in that order with six decimals.
    EXPECT_EQ(a->GetRectDifferences(), (Rect {1, 2, 3, 4}));

    pugi::xml_node out = xml.append_child("square");
    a->ExportToXfdf(out);
    EXPECT_STREQ(out.attribute("style").value(), "dash");
    EXPECT_STREQ(out.attribute("width").value(), "3");
    EXPECT_STREQ(out.attribute("dashes").value(), "3,2,1,1");
    EXPECT_STREQ(out.attribute("interior-color").value(), "#FF0000");
    EXPECT_STREQ(out.attribute("fringe").value(), "1.000000,2.000000,3.000000,4.000000");

    // Three digits are ignored; a missing attribute removes the fill.
    pugi::xml_node shortColor = xml.append_child("square");
    shortColor.append_attribute("interior-color") = "#F00";
    a->ImportFromXfdf(shortColor);
    a->GetInteriorColor(&fill, nullptr);
    EXPECT_EQ(fill, MakeColorRef(255, 0, 0));
    a->ImportFromXfdf(xml.append_child("square"));
    EXPECT_FALSE(a->GetAnnotDict().contains("IC"));

    pugi::xml_node cloudy = xml.append_child("square");
    cloudy.append_attribute("style") = "cloudy";
    cloudy.append_attribute("intensity") = "2";
    a->ImportFromXfdf(cloudy);
    pugi::xml_node cloudyOut = xml.append_child("square");
    a->ExportToXfdf(cloudyOut);
    EXPECT_STREQ(cloudyOut.attribute("style").value(), "cloudy");
    EXPECT_STREQ(cloudyOut.attribute("intensity").value(), "2");
    // The import before this export had no colour attribute either, so there is no fill to write.
    EXPECT_FALSE(cloudyOut.attribute("interior-color"));
}

TEST_F(SquareAnnotTest, ToolDefaultsGoToTheRectangleSection)
{
    IReader_RegistryManager* store = app->GetRegistryManager();
    CPDE_DrawingAnnotSquare* a =
        single("/C [0 0 1] /IC [1 1 0] /CA 0.5 /T (Ann) /BS << /W 4 /S /D /D [5 1] >>");
    // The section follows from the annotation's class; the name passed as second argument has no
    // effect. The reads below use -1 as default, which differs from each expected number, so a
    // missing key fails the check.
    EXPECT_EQ(a->SaveToolDefaults(store, QStringLiteral("ignored")), 1);
    const QString section = QStringLiteral("Annotation\\Square");
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("Thickness"), -1), 4);
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("BorderType"), {}), "Dashed");
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("DashPattern"), {}), "0 5 1");
    EXPECT_EQ(
        store->GetProfileInt(section, QStringLiteral("Color"), -1), int(MakeColorRef(0, 0, 255)));
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("HasSetting"), -1), 1);
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("FillColor"), -1),
        int(MakeColorRef(255, 255, 0)));
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("Opacity"), -1), 50);
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("Author"), {}), "Ann");
}

TEST_F(SquareAnnotTest, PopupAnchorAndHiddenRectangles)
{
    CPDE_DrawingAnnotSquare* a = single("/RD [10 5 20 5] /F 32");
    // The margins come off the 100, 100, 200, 150 frame side by side: 100 + 10, 100 + 5, 200 - 20
    // and 150 - 5.
    EXPECT_EQ(a->GetDrawnRect(), (Rect {110, 105, 180, 145}));
    qx::pdfcore::Point anchor;
    a->GetCenter(&anchor);
    // Despite the method's name the anchor is the middle of the right edge of the drawn rectangle:
    // x = 180, y = (105 + 145) / 2 = 125.
    EXPECT_EQ(anchor, (qx::pdfcore::Point {180, 125}));
    EXPECT_EQ(a->GetHover(), 0) << "NoView: not hovered at creation";
    a->SetDrawnRect(Rect {0, 0, 50, 50});
    // Setting the drawn rectangle keeps the margins and adds them outside it: 0 - 10, 0 - 5, 50 +
    // 20 and 50 + 5.
    EXPECT_EQ(a->GetRect(), (Rect {-10, -5, 70, 55}));
}

}  // namespace
