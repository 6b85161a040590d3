// The markup utilities: resource names, font style suffixes, appearance fonts, dash presets,
// type display names, date texts and note rectangles on the screen.
#include "markup_fixture.h"

#include "annot/date_time.h"
#include "annot/markup/markup_utils.h"
#include "host/tool.h"
#include "view/page_view.h"

#include <QLocale>

namespace {

using namespace qx::annot::test;

// The style may follow a comma or a hyphen and is matched in any letter case. "Times-Roman" shows
// that a hyphen alone is no sign of a style: "Roman" stays in the face, and plain "Times" gives
// the same "Times Roman".
TEST(MarkupUtilsTest, SplitsFontStyleSuffixes)
{
    struct Case {
        const char* name;
        const char* face;
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        {"Arial,BoldItalic", "Arial", true, true},
        {"Courier-Oblique", "Courier", false, true},
        {"Times-Roman", "Times Roman", false, false},
        {"Times", "Times Roman", false, false},
        {"Helvetica-BOLD", "Helvetica", true, false},
        {"Helvetica-BoldOblique", "Helvetica", true, true},
        {"Arial,Italic", "Arial", false, true},
        {"Verdana", "Verdana", false, false},
    };
    for (const Case& c : cases) {
        QString face;
        // Both flags start as the opposite of the expected value, so the test fails if the
        // function leaves one unwritten.
        bool bold = !c.bold;
        bool italic = !c.italic;
        SplitFontStyle(QString::fromLatin1(c.name), &face, &bold, &italic);
        EXPECT_EQ(face, QString::fromLatin1(c.face)) << c.name;
        EXPECT_EQ(bold, c.bold) << c.name;
        EXPECT_EQ(italic, c.italic) << c.name;
    }
}

TEST(MarkupUtilsTest, DashPresetsAgreeBothWays)
{
    // The arrays of presets 1 to 6 in order, each a flat list of dash and gap in turn.
    const std::vector<std::vector<int>> arrays = {
        {2, 2}, {3, 3}, {4, 4}, {4, 3, 2, 3}, {4, 3, 16, 3}, {8, 4, 4, 4}};
    // The range goes past both ends on purpose. Number 0 gives preset 1, and 7 to 9 give preset 6.
    for (int preset = 0; preset <= 9; ++preset) {
        CPDE_MarkupAnnotDashPattern p;
        MakeDashPreset(p, preset);
        const auto& want = arrays[size_t(std::clamp(preset, 1, 6) - 1)];
        // The pattern counts pairs while the array counts numbers: {4, 3, 2, 3} has four numbers
        // and m_nCount 2.
        ASSERT_EQ(p.m_nCount * 2, int(want.size())) << preset;
        for (int i = 0; i < p.m_nCount; ++i) {
            EXPECT_EQ(p.m_pEntries[i].dash, want[size_t(2 * i)]);
            EXPECT_EQ(p.m_pEntries[i].gap, want[size_t(2 * i + 1)]);
        }
        EXPECT_EQ(GetDashPresetNumber(p), std::clamp(preset, 1, 6));
    }
    CPDE_MarkupAnnotDashPattern other;
    EXPECT_EQ(GetDashPresetNumber(other), 0);
    // The count is set first, since the entries written next must exist. The result {3, 3, 16, 3}
    // differs from preset 5 only in its first dash, so a near match must still give 0.
    other.SetCount(2);
    other.m_pEntries[0] = {3, 3};
    other.m_pEntries[1] = {16, 3};
    EXPECT_EQ(GetDashPresetNumber(other), 0);
}

TEST(MarkupUtilsTest, FormatsDatesWithTheShortFormats)
{
    CPDE_DateTime date;
    // The time is expected as written, 10:07:09, with the offset added as text; it is not
    // converted to the local zone.
    date.FromPDFDateString("D:20240305100709-05'30'");
    // Short formats differ between machines, so the expected texts are built from the same system
    // locale and not written out.
    const QLocale locale = QLocale::system();
    const QString day = locale.toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    const QString time = locale.toString(QTime(10, 7, 9), QLocale::ShortFormat);
    EXPECT_EQ(FormatDateTime(nullptr, date, 1, 0), day + ' ' + time + QStringLiteral(" -05:30"));
    EXPECT_EQ(FormatDateTime(nullptr, date, 0, 0), day + ' ' + time);
    // The last argument asks for the date alone. It overrides the offset flag, which is 1 here
    // too, and a short date that contains a space is cut at the first one.
    EXPECT_EQ(FormatDateTime(nullptr, date, 1, 1),
        day.left(day.indexOf(' ') > 0 ? day.indexOf(' ') : day.size()));
}

// A page view at a given zoom: page (x, y) maps to (x * zoom, (792 - y) * zoom).
class ZoomedPageView : public IPDE_PageView {
public:
    explicit ZoomedPageView(float zoom)
        : zoom(zoom)
    {}
    QByteArray GetDataType() override { return "PageView"; }
    // Page coordinates grow upwards and device coordinates downwards, hence the subtraction from
    // the page height. The casts cut off fractions of a pixel.
    void PagePointToDevice(float x, float y, int* dx, int* dy) override
    {
        *dx = int(x * zoom);
        *dy = int((792 - y) * zoom);
    }
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = x / zoom;
        *py = 792 - y / zoom;
    }
    float zoom;
};

TEST(MarkupUtilsTest, NoteRectanglesKeepTheirSizeAtAnyZoom)
{
    for (const float zoom : {0.5f, 1.0f, 3.0f}) {
        ZoomedPageView view(zoom);
        qx::pdfcore::IntRect r;
        // The rectangle is 144 by 72 points. At 1/72 inch per point and 96 pixels per inch that
        // gives 144 / 72 * 96 = 192 by 96 pixels, with the zoom left out. Only the position
        // follows the zoom.
        PageRectToScreenRect(&view, 100, 244, 600, 672, &r, 1.0f / 72, 96, 96);
        EXPECT_EQ(r.x0, int(100 * zoom));
        EXPECT_EQ(r.x1 - r.x0, 192) << zoom;
        EXPECT_EQ(r.y1 - r.y0, 96) << zoom;
        qx::pdfcore::Rect back;
        // The way back uses the same scale, so 192 pixels give 144 points again at each zoom.
        ScreenRectToPageRect(&view, r.x0, r.y0, r.x1, r.y1, &back, 1.0f / 72, 96, 96);
        EXPECT_NEAR(back.x1 - back.x0, 144, 0.01);
        EXPECT_NEAR(back.y1 - back.y0, 72, 0.01);
        EXPECT_NEAR(back.y1, 672, 1);
    }
}

// For the utilities that need a document to hold their objects, or the host's application object.
class MarkupUtilsDocTest : public AnnotTestBase {};

TEST_F(MarkupUtilsDocTest, FontsAndResourceNamesOnARealForm)
{
    open({pageWithAnnots("")});
    const qx::pdfcore::Document& d = *doc()->GetPDFDocument();
    Object form = Object::newDictionary(d);
    Object resources = Object::newDictionary(d);
    Object fonts = Object::newDictionary(d);
    fonts.set("ZiTi", CreateStandardFont(d, "Helvetica"));
    fonts.set("ZiTi4", CreateStandardFont(d, "Courier"));
    resources.set("Font", fonts);
    form.set("Resources", resources);
    // The expected names fit one rule: add the current length as a digit until the name is long
    // enough and unused. "ZiTi" is taken, "ZiTi4" is taken too, so "ZiTi45" results. "GS" is
    // unused but shorter than 4, so it grows to "GS2" and then "GS23".
    EXPECT_EQ(MakeResourceName(resources, "Font", 4, {}), "ZiTi45");
    EXPECT_EQ(MakeResourceName(resources, "ExtGState", 4, {}), "GS23");
    EXPECT_EQ(MakeResourceName({}, "Pattern", 0, {}), "Res");

    const Object zapf = CreateStandardFont(d, "ZapfDingbats");
    EXPECT_TRUE(zapf.isIndirect());
    EXPECT_TRUE(zapf.get("Subtype").isName("Type1"));
    // ZapfDingbats has its own built-in symbol encoding, so none is written, while Helvetica gets
    // WinAnsiEncoding.
    EXPECT_FALSE(zapf.contains("Encoding"));
    EXPECT_TRUE(IsFxTaggedFont(zapf));
    EXPECT_TRUE(fonts.get("ZiTi").get("Encoding").isName("WinAnsiEncoding"));

    QByteArray name;
    AddFontResource(form, zapf, &name);
    EXPECT_EQ(name, "ZiTi45");
    // The font is already among the resources, so the name passed in is replaced by its existing
    // key and no second entry is added. The size stays 3: ZiTi, ZiTi4 and ZiTi45.
    QByteArray again = "Other";
    AddFontResource(form, zapf, &again);
    EXPECT_EQ(again, "ZiTi45");
    EXPECT_EQ(fonts.size(), 3);

    // A form without resources gets them.
    Object bare = Object::newDictionary(d);
    QByteArray bareName;
    AddFontResource(bare, zapf, &bareName);
    EXPECT_EQ(bareName, "ZiTi");
    EXPECT_TRUE(bare.get("Resources").get("Font").get("ZiTi").isDictionary());

    Object found;
    QByteArray key;
    // The name is given with a hyphen that the font's own name lacks, and must match all the same.
    EXPECT_TRUE(FindTaggedFontResource(form, QStringLiteral("Zapf-Dingbats"), &found, &key));
    EXPECT_EQ(key, "ZiTi45");
    // The base font's name matches exactly here, but without the tag the font must not be found.
    Object untagged = Object::newDictionary(d);
    untagged.set("Type", Object::name("Font"));
    untagged.set("BaseFont", Object::name("Arial"));
    fonts.set("F9", Object::addIndirect(d, untagged));
    EXPECT_FALSE(FindTaggedFontResource(form, QStringLiteral("Arial"), &found, &key));

    // The form becomes the appearance of an annotation on the first page. This makes the fonts
    // reachable from the catalog, so they are part of the saved file that qpdf checks.
    Object shown = Object::newDictionary(d);
    shown.set("Type", Object::name("Annot"));
    shown.set("Subtype", Object::name("Square"));
    shown.set("Rect", Object::newArray(d));
    shown.set("AP", Object::newDictionary(d));
    shown.get("AP").set(
        "N", Object::newStream(d, "BT ET", qx::pdfcore::StreamEncoding::None, form));
    Object annots = Object::newArray(d);
    annots.append(Object::addIndirect(d, shown));
    qx::pdfcore::catalog(d).get("Pages").get("Kids").at(0).set("Annots", annots);
    const QByteArray bytes = qx::pdfcore::saveToMemory(d);
    EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(bytes).ok);
}

TEST_F(MarkupUtilsDocTest, SystemFontsOfInstalledProportionalFaces)
{
    open({pageWithAnnots("")});
    const qx::pdfcore::Document& d = *doc()->GetPDFDocument();
    // The test depends on the DejaVu faces being installed. This line fails first if they are not.
    EXPECT_TRUE(FaceSupportsCharset(QStringLiteral("DejaVu Sans"), 0));
    struct Case {
        const char* name;
        int charset;
        bool made;
    };
    // Style suffixes and both charset values are accepted for proportional faces. A fixed-width
    // face or an empty name must give an object that is not a dictionary.
    const Case cases[] = {{"DejaVu Sans", 255, true}, {"DejaVu Sans,BoldItalic", 0, true},
        {"DejaVu Serif-Bold", 255, true}, {"DejaVu Sans Mono", 255, false},
        {"DejaVu Sans Mono,Bold", 0, false}, {"", 255, false}};
    Object fonts = Object::newDictionary(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Object font = CreateSystemFont(d, QString::fromLatin1(c.name), c.charset);
        EXPECT_EQ(font.isDictionary(), c.made);
        if (!font.isDictionary())
            continue;
        EXPECT_TRUE(IsFxTaggedFont(font));
        EXPECT_TRUE(font.get("Type").isName("Font"));
        EXPECT_TRUE(font.isIndirect());
        fonts.set("F" + std::to_string(fonts.size()), font);
    }
    // Hung on the catalog so that the new fonts are reachable and get written to the file being
    // checked.
    qx::pdfcore::catalog(d).set("QxFonts", fonts);
    EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(d)).ok);
}

TEST_F(MarkupUtilsDocTest, TypeDisplayNames)
{
    open({pageWithAnnots("")});
    const qx::pdfcore::Document& d = *doc()->GetPDFDocument();
    // The intent decides the name where there is one: a Line is shown as "Arrow" or "Dimension" by
    // its IT entry. A null intent leaves IT out, and the name then follows from the subtype.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Line", "LineArrow", "Arrow"},
        {"Line", "LineDimension", "Dimension"},
        {"Line", nullptr, "Line"},
        {"Polygon", "PolygonCloud", "Cloudy"},
        {"PolyLine", "PolyLineDimension", "Primeter"},
        {"FreeText", nullptr, "Free Text"},
        {"Highlight", nullptr, "Hilight"},
        {"StrikeOut", nullptr, "Strikethrough"},
        {"Redact", nullptr, "Redact"},
    };
    for (const auto& [subtype, intent, want] : cases) {
        Object dict = Object::newDictionary(d);
        dict.set("Subtype", Object::name(subtype));
        if (intent)
            dict.set("IT", Object::name(intent));
        EXPECT_EQ(GetAnnotTypeDisplayName(dict), QString::fromLatin1(want)) << subtype;
    }
}

}  // namespace

namespace {

TEST_F(MarkupUtilsDocTest, MagnifierToolsAreTold)
{
    // With no current tool set by the test the answer is 1, the same as for an ordinary tool.
    EXPECT_EQ(IsNotMagnifierTool(app.get()), 1);
    // The tools are registered with `app` and not taken out again. Being static, they outlive it,
    // so it is never left with a pointer to a destroyed tool.
    static NamedTool loupe("Loupe Tool");
    static NamedTool hand("Hand Tool");
    for (auto& [tool, want] : {std::pair {&loupe, 0}, {&hand, 1}}) {
        app->RegisterTool(tool);
        app->SetCurrentTool(tool, 0, 0);
        EXPECT_EQ(IsNotMagnifierTool(app.get()), want) << tool->name.constData();
        app->SetCurrentTool(nullptr, 0, 0);
    }
}

}  // namespace
