// Backgrounds: the settings XML, equality, placement and presets; the element on the pages of a
// document (shared forms, order, rotation, update re-use, visibility) and what other programs
// make of the saved file; the settings dialog's edits.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "interop.h"

#include "pagedesign/pd_bg_dialog.h"
#include "pagedesign/pd_bg_element.h"
#include "pagedesign/pd_bg_settings.h"
#include "pagedesign/pd_controls.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "pdfcore/render_usage.h"
#include "pdfcore/save.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

// Makes sure the application object exists. It is a type of its own so that the call can run as
// part of constructing the fixture, ahead of the other members.
struct AppFirst {
    AppFirst() { qx::test::ensureApp(); }
};

class Background : public ::testing::Test {
protected:
    // Members are constructed in the order of their declaration, so this one has to stay above
    // app, module and dir.
    AppFirst appFirst;
    void SetUp() override
    {
        // The module is loaded before its UI manager is created; the elements in the tests take
        // that manager from the module. A failed assertion here keeps the test body from running.
        module.Load(nullptr, &app);
        ASSERT_TRUE(module.CreateUIMgr());
    }
    // The tests keep their own Document and read it after an element has worked on the one passed
    // here, so they rely on both copies standing for the same document. The result holds a pointer
    // to app, which outlives it as a member of the fixture.
    std::unique_ptr<FakeDoc> openDoc(Document doc)
    {
        return std::make_unique<FakeDoc>(&app, std::move(doc));
    }
    QByteArray xml(_tagPDE_PD_BGSETTINGS& s)
    {
        QByteArray out;
        s.WriteXML(out, &module);
        return out;
    }
    // The element forms of the page, in list order, with their positions.
    static std::vector<int> formPositions(const Document& doc, int page)
    {
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, page);
        std::vector<int> at;
        for (int i = 0; i < list.count(); ++i)
            if (CPDE_PDArtElement::IsElementFormObject(list.at(i), "Background"))
                at.push_back(i);
        return at;
    }
    // Collects the object numbers of the element's forms over all pages. A form used by ten pages
    // is entered once, so a size of 1 means that the pages share it, and equal sets before and
    // after an update mean that the form was kept.
    static std::set<int> formNumbers(const Document& doc)
    {
        std::set<int> numbers;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, p);
            for (const auto& o : list.objects())
                if (CPDE_PDArtElement::IsElementFormObject(o.get(), "Background"))
                    numbers.insert(
                        static_cast<const qx::pdfcore::FormObject*>(o.get())->form.objectNumber());
        }
        return numbers;
    }

    // Declared before module, because module is given its address in SetUp and members are
    // destroyed in reverse order.
    FakeApp app;
    CPDE_PageDesignModule module;
    QTemporaryDir dir;
};

// ---- settings ----

TEST_F(Background, SettingsXMLAndItsVersions)
{
    _tagPDE_PD_BGSETTINGS s(&module);
    // The text is compared character by character, so the order of the attributes, the number of
    // decimals and the spacing are all part of what is checked. The defaults seen here are a white
    // colour at full opacity with a relative scale of -1.
    EXPECT_EQ(xml(s).toStdString(),
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><BackgroundSettings "
                    "version=\"8.0\"><Scale value=\"-1.00\"/><Rotation value=\"0.00\"/><Opacity "
                    "value=\"1.00\"/><Location ontop=\"0\"/><Color b=\"1.000000\" r=\"1.000000\" "
                    "g=\"1.000000\"/><Alignment unit=\"1\" horizvalue=\"0.000000\" "
                    "vertvalue=\"0.000000\" horizalign=\"1\" vertalign=\"1\"/><Appearance "
                    "onscreen=\"1\" onprint=\"1\"/><PageRange end=\"-1\" start=\"-1\" even=\"-1\" "
                    "odd=\"-1\" /></BackgroundSettings>"));
    // The XML names the marker CurrentImage in place of the file, so no part of the local path may
    // get into it.
    s.source.path = QStringLiteral("/home/someone/secret/logo.png");
    const QByteArray withFile = xml(s);
    EXPECT_TRUE(withFile.contains("<SourceFile name=\"CurrentImage\"/>"));
    EXPECT_FALSE(withFile.contains("secret"));

    struct Case {
        const char* name;
        QByteArray text;
        bool read;
    } cases[] = {
        {"7.8 refused", "<BackgroundSettings version=\"7.8\"><Opacity value=\"0.5\"/>", false},
        {"7.9 read", "<BackgroundSettings version=\"7.9\"><Opacity value=\"0.5\"/>", true},
        {"8.0 read", "<BackgroundSettings version=\"8.0\"><Opacity value=\"0.5\"/>", true},
        {"another root name", "<Other version=\"8.0\"><Opacity value=\"0.5\"/>", true},
        {"no version", "<BackgroundSettings><Opacity value=\"0.5\"/>", false},
        {"not XML", "<<<", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tagPDE_PD_BGSETTINGS r(&module);
        QByteArray text = c.text;
        // Gives the rows that begin like a settings element a common tail and a closing tag named
        // after their root. For "<Other version=..." the first space is at 6, so mid(1, 5) is
        // "Other" and the tail ends in "</Other>". The "<<<" row stays as it is.
        if (text.startsWith("<B") || text.startsWith("<O"))
            text += "<Appearance onscreen=\"1\" onprint=\"no\"/><SourceFile name=\"CurrentImage\"/>"
                    "</" +
                text.mid(1, text.indexOf(' ') - 1) + ">";
        EXPECT_EQ(r.ReadXML(text.constData(), int(text.size()), &module), c.read);
        // A refused text must leave the settings at their defaults, here opacity 1 and an empty
        // path, and not half filled.
        EXPECT_FLOAT_EQ(r.opacity, c.read ? 0.5f : 1.0f);
        EXPECT_EQ(r.source.path, c.read ? QStringLiteral("CurrentImage") : QString());
        // The tail says onprint="no", which does not clear the flag; in the refused rows the 1 is
        // the default.
        EXPECT_EQ(r.onPrint, 1);
    }
    // "0" alone clears a flag; the values pass through two decimals.
    _tagPDE_PD_BGSETTINGS a(&module);
    // Written with two decimals, 0.333 becomes 0.33. The 0.003 lost is enough for Equals to tell
    // the two apart, while the 0.0005 in the next test is not.
    a.opacity = 0.333f;
    a.onPrint = 0;
    const QByteArray written = xml(a);
    _tagPDE_PD_BGSETTINGS b(&module);
    ASSERT_TRUE(b.ReadXML(written.constData(), int(written.size()), &module));
    EXPECT_FLOAT_EQ(b.opacity, 0.33f);
    EXPECT_EQ(b.onPrint, 0);
    EXPECT_FALSE(a.Equals(&b));
}

TEST_F(Background, EqualityEmptinessAndPlacement)
{
    _tagPDE_PD_BGSETTINGS a(&module);
    _tagPDE_PD_BGSETTINGS b(&module);
    // Opacities are compared with a tolerance, so a difference of 0.0005 still counts as equal.
    b.opacity = 1 - 0.0005f;
    EXPECT_TRUE(a.Equals(&b));
    // The password takes part in the comparison although these settings draw a colour and use no
    // file.
    b.source.password = "x";
    EXPECT_FALSE(a.Equals(&b));
    // A colour always has something to draw. Type 3 takes its content from a file, so it is empty
    // as long as no path is set.
    EXPECT_FALSE(a.IsEmpty());
    a.sourceType = 3;
    EXPECT_TRUE(a.IsEmpty());

    Document doc = Document::createBlank();
    qx::pdfcore::insertBlankPage(doc, 0, {0, 0, 612, 792});
    const Object page = qx::pdfcore::pageDictionary(doc, 0);
    // The content is 100 by 50 on a page of 612 by 792. Upright, the width limits the fit: 612 /
    // 100 = 6.12 against 792 / 50 = 15.84. Turned by 90 degrees it is 50 wide and 100 high, so the
    // height limits it: 792 / 100 = 7.92 against 612 / 50 = 12.24. A negative scale is a share of
    // that fit, a positive one the factor itself.
    struct Case {
        const char* name;
        int sourceType;
        float scale;
        float rotation;
        float factor;
    } cases[] = {
        {"fit by the width", 3, -1, 0, 6.12f},
        {"turned, fit by the height", 3, -1, 90, 7.92f},
        {"half the fit", 3, -0.5f, 0, 3.06f},
        {"absolute", 3, 0.5f, 0, 0.5f},
        {"colour: its magnitude alone", 0, -0.5f, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tagPDE_PD_BGSETTINGS s(&module);
        s.sourceType = c.sourceType;
        s.scale = c.scale;
        s.rotation = c.rotation;
        Matrix m;
        s.GetPlacementMatrix(m, {0, 0, 100, 50}, page);
        // The length of the mapped x axis gives the factor at any rotation; a alone would be about
        // 0 for the row turned by 90 degrees.
        EXPECT_NEAR(std::hypot(m.a, m.b), c.factor, 1e-3);
        // Centred by the default alignment.
        const Rect placed = m.map(Rect {0, 0, 100, 50});
        // The centre of the page: half of 612 and half of 792.
        EXPECT_NEAR((placed.x0 + placed.x1) / 2, 306, 0.01);
        EXPECT_NEAR((placed.y0 + placed.y1) / 2, 396, 0.01);
    }
    // Content without a size (it did not import) is placed at zero size, with finite numbers.
    _tagPDE_PD_BGSETTINGS file(&module);
    file.sourceType = 3;
    Matrix empty;
    // A fit is page size over content size, which for an empty rectangle would divide by zero. The
    // infinities or NaNs from that would end up in the page content, so the matrix has to collapse
    // to zero instead.
    file.GetPlacementMatrix(empty, {}, page);
    for (float v : {empty.a, empty.b, empty.c, empty.d, empty.e, empty.f})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(empty.a, 0);
}

TEST_F(Background, PresetsReadBackTheirScaleAndSealTheirPassword)
{
    // The source has to be a real file, since reading a preset checks that it exists. Two pages
    // make page index 1 valid.
    const QString source = dir.filePath(QStringLiteral("source.pdf"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(makePdf(2)));
    }
    // Percent and scale differ in sign as well as size: 80 percent relative is stored as -0.8, 50
    // percent absolute as 0.5.
    struct Case {
        const char* name;
        bool relative;
        float percent;
        float scale;
    } cases[] = {{"relative 80", true, 80, -0.8f}, {"absolute 50", false, 50, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tagPDE_PD_BGSETTINGS s(&module);
        s.sourceType = 3;
        // Path, password, page index and kind, in that order; kind 2 is a page of a PDF and kind 1
        // an image.
        s.source = {source, "pass word", 1, 2};
        s.rotation = 45;
        s.opacity = 0.5f;
        PDE_PD_BGPRESETVIEW view;
        // The conditional yields the field itself, so the percentage goes into the one that
        // belongs to the mode and the other keeps its default.
        view.relative = c.relative;
        (c.relative ? view.relativeScale : view.absoluteScale) = c.percent;
        const QByteArray preset = WriteBackgroundPreset(s, view);
        EXPECT_TRUE(preset.contains("PageFormat_Background"));
        // The password must not be readable in the preset, yet reading the preset has to give it
        // back unchanged, as checked below.
        EXPECT_FALSE(preset.contains("pass word"));
        _tagPDE_PD_BGSETTINGS r(&module);
        PDE_PD_BGPRESETVIEW readView;
        // Starts as the opposite of what is expected, so the check fails if the reader does not
        // write it.
        bool missing = true;
        ASSERT_TRUE(ReadBackgroundPreset(preset, r, readView, &missing));
        EXPECT_FALSE(missing);
        EXPECT_FLOAT_EQ(r.scale, c.scale);
        EXPECT_FLOAT_EQ(r.rotation, 45);
        EXPECT_FLOAT_EQ(r.opacity, 0.5f);
        EXPECT_EQ(r.source.password, QByteArray("pass word"));
        EXPECT_EQ(r.source.pageIndex, 1);
        EXPECT_EQ(r.source.kind, 2);
    }
    // An older preset holds the password itself; a missing file empties the path.
    QByteArray old = "<PageFormat_Background><Type nType=\"3\" strFileName=\"" + source.toUtf8() +
        "\" SourcenType=\"2\" nPage=\"0\" strPassword=\"plain\" AbsoluteScale=\"100\"/>"
        "<Appearance Rotation=\"0\" Opacity=\"100\" RelativeScale=\"100\" bRelativeSacle=\"1\" "
        "bOnScreen=\"1\" bOnPrint=\"1\"/></PageFormat_Background>";
    _tagPDE_PD_BGSETTINGS r(&module);
    PDE_PD_BGPRESETVIEW v;
    // The last argument may be left out by a caller who does not need to know whether the file is
    // missing.
    ASSERT_TRUE(ReadBackgroundPreset(old, r, v));
    EXPECT_EQ(r.source.password, QByteArray("plain"));
    old.replace(source.toUtf8(), dir.filePath(QStringLiteral("gone.pdf")).toUtf8());
    bool missing = false;
    // A missing source file is no reading error: the call still succeeds, sets the flag and
    // empties the path. Callers therefore cannot take success to mean that the source can be used.
    ASSERT_TRUE(ReadBackgroundPreset(old, r, v, &missing));
    EXPECT_TRUE(missing);
    EXPECT_TRUE(r.source.path.isEmpty());
    EXPECT_FALSE(ReadBackgroundPreset("not xml <<", r, v));
}

// ---- element ----

TEST_F(Background, AColourBackgroundSharesOneFormAndLiesUnderEveryPage)
{
    struct Case {
        const char* name;
        int onTop;
    } cases[] = {{"beneath", 0}, {"on top", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document pdf = makePdf(10);
        // The element gets a plain pointer to the document, so doc is declared first and is
        // destroyed after it.
        auto doc = openDoc(pdf);
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        // The colour holds red in its lowest byte and blue in its highest: 0x00FFFF is red and
        // green, 0x0000FF is red. Rendered pixels have it the other way round, with red highest.
        element.Settings().color = 0x00FFFF;  // yellow
        element.Settings().opacity = 0.5f;
        element.Settings().onTop = c.onTop;
        ASSERT_EQ(element.Apply(false), kResultDone);
        // Ten pages, one form: the pages refer to the same object instead of each carrying a copy.
        EXPECT_EQ(formNumbers(pdf).size(), 1u);
        for (int p = 0; p < 10; ++p) {
            const std::vector<int> at = formPositions(pdf, p);
            ASSERT_EQ(at.size(), 1u) << p;
            // Counted after Apply, so the background itself is included and its index on top is
            // the last one.
            const int last = qx::pdfcore::readPageObjects(pdf, p).count() - 1;
            EXPECT_EQ(at[0], c.onTop ? last : 0) << p;
        }
        const Object ocgs = qx::pdfcore::catalog(pdf).get("OCProperties").get("OCGs");
        // The one form goes with one optional content group, not one for each page. Its name is
        // what viewers list as the layer.
        ASSERT_EQ(ocgs.size(), 1);
        EXPECT_EQ(ocgs.at(0).get("Name").toText(), QStringLiteral("Background"));
        const QByteArray content = pageContent(pdf, 3);
        // The mark tells other programs that this is page decoration and not part of the text. The
        // match is on exact bytes, including the missing space after Pagination.
        EXPECT_TRUE(content.contains("/Artifact <</Type /Pagination/Subtype /Background>> BDC"))
            << content.constData();
    }
}

TEST_F(Background, UpdatesReuseFormsAndSetTheGroupUsage)
{
    Document pdf = makePdf(10);
    auto doc = openDoc(pdf);
    {
        // The first element ends with this block, so the updates below have to work from what it
        // left in the document.
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        element.Settings().color = 0x0000FF;
        ASSERT_EQ(element.Apply(false), kResultDone);
    }
    // Both values are taken before any update. The assertion on the size also makes begin() valid
    // for the lookup that follows.
    const std::set<int> before = formNumbers(pdf);
    ASSERT_EQ(before.size(), 1u);
    const int settingsBefore = Object::reference(pdf, *before.begin())
                                   .get("PieceInfo")
                                   .get("ADBE_CompoundType")
                                   .get("DocSettings")
                                   .objectNumber();
    // The rows build on each other, as the document is not reset between them. The second differs
    // from the first just in printing and the third from the second just in colour, so each result
    // can be put down to one change.
    struct Case {
        const char* name;
        std::uint32_t color;
        float opacity;
        int onPrint;
        bool sameForm;
    } cases[] = {
        {"opacity only keeps the form", 0x0000FF, 0.4f, 1, true},
        {"not printed", 0x0000FF, 0.4f, 0, true},
        {"another colour makes a new form", 0x00FF00, 0.4f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<int> was = formNumbers(pdf);
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        ASSERT_EQ(element.FindInDocument(nullptr, false), kFindFound);
        // The search fills Settings() from the document, so the new values have to be set after it
        // and before Update.
        element.Settings().color = c.color;
        element.Settings().opacity = c.opacity;
        element.Settings().onPrint = c.onPrint;
        ASSERT_EQ(element.Update(), kResultDone);
        const std::set<int> now = formNumbers(pdf);
        EXPECT_EQ(now.size(), 1u);
        // The sets hold object numbers, so equality means the very same form and not one that
        // merely looks alike.
        EXPECT_EQ(now == was, c.sameForm);
        for (int p = 0; p < 10; ++p)
            EXPECT_EQ(formPositions(pdf, p), std::vector<int> {0}) << p;
        // Printing is controlled by the group's usage entry and not by the form, which is why the
        // second row can turn it off and keep the form.
        const Object group = element.GetGroup();
        EXPECT_TRUE(
            group.get("Usage").get("Print").get("PrintState").isName(c.onPrint ? "ON" : "OFF"));
    }
    const int settingsAfter = Object::reference(pdf, *formNumbers(pdf).begin())
                                  .get("PieceInfo")
                                  .get("ADBE_CompoundType")
                                  .get("DocSettings")
                                  .objectNumber();
    // The settings are stored apart from the drawing: after the updates the form refers to another
    // settings object than at the start.
    EXPECT_NE(settingsAfter, settingsBefore);
}

TEST_F(Background, AnImageBackgroundOnTurnedPagesRendersAlikeElsewhere)
{
    // Twice as wide as high, so that the bounds on the page show which way the picture lies.
    QImage logo(100, 50, QImage::Format_ARGB32);
    logo.fill(QColor(0, 0, 200));
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(png));
    Document pdf = makePdf(3);
    qx::pdfcore::setPageRotation(pdf, 1, 90);
    // Page 3 inherits its turn from the page tree.
    qx::pdfcore::catalog(pdf).get("Pages").set("Rotate", Object::integer(270));
    // Page 0 needs an entry of its own, or it would inherit the 270 as well. Page 1 has its own
    // 90, which overrides the inherited value.
    qx::pdfcore::pageDictionary(pdf, 0).set("Rotate", Object::integer(0));
    auto doc = openDoc(pdf);
    CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
    element.Settings().sourceType = 3;
    element.Settings().source = {png, {}, 0, 1};
    element.Settings().scale = -0.5f;
    element.Settings().opacity = 0.6f;
    ASSERT_EQ(element.Apply(false), kResultDone);
    // One form serves three different turns, so the turn has to be in each page's placement and
    // cannot be part of the form.
    EXPECT_EQ(formNumbers(pdf).size(), 1u);
    for (int p = 0; p < 3; ++p) {
        // Upright and centred on the page as shown: the long side along the shown width.
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf, p);
        const Rect b = list.at(0)->bounds();
        const int turn = qx::pdfcore::pageRotation(pdf, p);
        const bool quarter = turn == 90 || turn == 270;
        // The centre of a page of 300 by 400 stays at (150, 200) however the page is turned.
        EXPECT_NEAR((b.x0 + b.x1) / 2, 150, 0.5) << p;
        EXPECT_NEAR((b.y0 + b.y1) / 2, 200, 0.5) << p;
        // Bounds are in the unturned page space. Upright, the fit is 300 / 100 = 3, and half of it
        // makes the picture 150 wide. A quarter turn shows the page as 400 by 300, so the fit is
        // 4, half of it gives 200, and that length runs along the page's own height.
        EXPECT_NEAR(quarter ? b.height() : b.width(), quarter ? 200 : 150, 0.5) << p;
    }
    const QString path = dir.filePath(QStringLiteral("turned.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qx::pdfcore::saveToMemory(pdf));
    // Closing writes out what is still buffered; the other programs read the file from disk right
    // after.
    f.close();
    // The exit code is 0 when qpdf finds neither errors nor warnings. If qpdf cannot be started
    // the result is negative, so a machine without it fails here.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (int p = 0; p < 3; ++p)
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, p, 72)) {
            // Checked apart from the comparison, so that a renderer that did not run is reported
            // as such.
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << p << " " << r.tool.toStdString() << ": "
                                  << r.message.toStdString();
        }
    // Found again: the image comes back with kind 1 and the marker path.
    qx::pdfcore::OpenResult reopened = Document::open(path);
    ASSERT_TRUE(reopened.ok());
    auto again = openDoc(reopened.document);
    CPDE_PD_BackgroundElement found(again.get(), module.GetUIMgr());
    CPDE_PDBackgroundView view;
    // The view works on the element's own settings and is passed to the search as the object to
    // notify, so it is connected first. Afterwards it holds the picture for the preview.
    view.settings = &found.Settings();
    ASSERT_EQ(found.FindInDocument(static_cast<IPDE_PDFoundNotify*>(&view), false), kFindFound);
    EXPECT_EQ(found.Settings().sourceType, 3);
    EXPECT_EQ(found.Settings().source.kind, 1);
    EXPECT_EQ(found.Settings().source.path, QStringLiteral("CurrentImage"));
    EXPECT_FLOAT_EQ(found.Settings().opacity, 0.6f);
    ASSERT_NE(view.GetSource(), nullptr);
    // The width of the image itself, not the 150 it takes up on the page.
    EXPECT_EQ(view.GetSource()->GetWidth(), 100);
}

// An absolute scale is in points of the page as shown, so a page of a larger user unit gets the
// picture at the same printed size; a relative scale fills the same share of every page.
TEST_F(Background, AnAbsoluteScaleKeepsThePrintedSizeOnPagesOfAnotherUserUnit)
{
    QImage logo(100, 50, QImage::Format_ARGB32);
    logo.fill(QColor(0, 0, 200));
    const QString png = dir.filePath(QStringLiteral("unit.png"));
    ASSERT_TRUE(logo.save(png));
    // At unit 6 one page unit is 6 points, so 100 points take 100 / 6 = 16.67 units. The relative
    // rows ignore the unit: the fit is 300 / 100 = 3, half of it is 1.5, and the picture is 150
    // units wide on either page.
    const struct {
        float unit;
        float scale;
        float width;  // expected, in the page's own units
    } cases[] = {
        {1, 1, 100},
        {6, 1, 100.0f / 6},
        {6, 0.5f, 50.0f / 6},
        {6, -0.5f, 150},
        {1, -0.5f, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + " " + std::to_string(c.scale));
        Document pdf = makePdf(1);
        // Unit 1 is the PDF default, so that page is left without the entry.
        if (c.unit != 1)
            qx::pdfcore::pageDictionary(pdf, 0).set("UserUnit", Object::real(c.unit));
        auto doc = openDoc(pdf);
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        element.Settings().sourceType = 3;
        element.Settings().source = {png, {}, 0, 1};
        element.Settings().scale = c.scale;
        ASSERT_EQ(element.Apply(false), kResultDone);
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf, 0);
        const Rect b = list.at(0)->bounds();
        EXPECT_NEAR(b.width(), c.width, 0.05);
        // The picture is twice as wide as high, so half the width is expected whatever the scale.
        EXPECT_NEAR(b.height(), c.width / 2, 0.05);
        EXPECT_NEAR((b.x0 + b.x1) / 2, 150, 0.05);
        EXPECT_NEAR((b.y0 + b.y1) / 2, 200, 0.05);
    }
}

TEST_F(Background, APageOfAPdfLiesUnderEveryPageAndRendersAlikeElsewhere)
{
    // The source's second page: a green square over the usual text.
    Document source = makePdf(2);
    Object second = qx::pdfcore::pageDictionary(source, 1);
    // The streams of a Contents array are read one after the other, so the square must come second
    // to be painted over the text.
    Object parts = Object::newArray(source);
    parts.append(second.get("Contents"));
    // The square covers x 100 to 200 and y 150 to 250. Its centre is that of the page, which is
    // where the rendered pixel is taken below.
    parts.append(Object::newStream(source, "0 0.8 0 rg 100 150 100 100 re f"));
    second.set("Contents", parts);
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    qx::pdfcore::SaveOptions encryption;
    encryption.encryption = qx::pdfcore::Encryption::Aes128;
    encryption.userPassword = QStringLiteral("user");
    encryption.ownerPassword = QStringLiteral("owner");
    // Writes the same source twice, plain and encrypted, so the two cases below can expect the
    // same result. Each file is closed at the end of its round, before an element reads it.
    for (const auto& [path, options] :
        {std::pair {plain, qx::pdfcore::SaveOptions()}, std::pair {locked, encryption}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(source, options));
    }
    struct Case {
        const char* name;
        QString path;
        QByteArray password;
    } cases[] = {
        {"a plain PDF", plain, {}}, {"an encrypted PDF with its password", locked, "user"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document pdf = makePdf(3);
        auto doc = openDoc(pdf);
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        element.Settings().sourceType = 3;
        // Page index 1 is the page with the square. The encrypted file is opened with its user
        // password, not the owner's.
        element.Settings().source = {c.path, c.password, 1, 2};
        element.Settings().opacity = 0.7f;
        ASSERT_EQ(element.Apply(false), kResultDone);
        const std::set<int> forms = formNumbers(pdf);
        ASSERT_EQ(forms.size(), 1u);
        const Object form = Object::reference(pdf, *forms.begin());
        // In a knockout group each object is composed against the group's initial backdrop, so a
        // later object replaces an earlier one instead of mixing with it, as the square does with
        // the source's text.
        EXPECT_TRUE(form.get("Group").get("K").toBool());
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(formPositions(pdf, p), std::vector<int> {0}) << p;
        // Our view: the square shows through at seven tenths under the page's own text.
        qx::pdfcore::RenderOptions options;
        // A scale of 1 makes one pixel of one point, so the clip of 300 by 400 is the whole page.
        options.matrix = qx::pdfcore::pageToDevice(pdf, 2, 1);
        options.clip = qx::pdfcore::IntRect {0, 0, 300, 400};
        const qx::pdfcore::Bitmap shown = qx::pdfcore::renderPageWithUsage(pdf, 2, options, "View");
        ASSERT_FALSE(shown.isNull());
        const std::uint32_t square = shown.pixel(150, 200);  // device y from the top
        // Green 0.8 is 204. At 0.7 over white that gives green 0.7 * 204 + 0.3 * 255 = 219 and red
        // 0.3 * 255 = 77, about 142 apart. Plain white would give a difference of 0.
        EXPECT_GT(int((square >> 8) & 0xff), int((square >> 16) & 0xff) + 80) << std::hex << square;
        // The corner lies outside the square, and the source page paints no ground of its own, so
        // it stays white.
        EXPECT_EQ(shown.pixel(5, 5) & 0xffffff, 0xffffffu);

        const QString path = dir.filePath(QStringLiteral("paged.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(pdf));
        f.close();
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 2, 72)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
        // Found again: other content than one image, shown in the preview from its form.
        qx::pdfcore::OpenResult reopened = Document::open(path);
        ASSERT_TRUE(reopened.ok());
        auto again = openDoc(reopened.document);
        CPDE_PD_BackgroundElement found(again.get(), module.GetUIMgr());
        CPDE_PDBackgroundView view;
        view.settings = &found.Settings();
        ASSERT_EQ(found.FindInDocument(static_cast<IPDE_PDFoundNotify*>(&view), false), kFindFound);
        EXPECT_EQ(found.Settings().sourceType, 3);
        EXPECT_EQ(found.Settings().source.kind, 2);
        EXPECT_EQ(found.Settings().source.path, QStringLiteral("CurrentImage"));
        ASSERT_NE(view.GetSource(), nullptr);
        // The preview has the size of the whole source page, not of the square on it.
        EXPECT_EQ(view.GetSource()->GetWidth(), 300);
        EXPECT_EQ(view.GetSource()->GetHeight(), 400);
    }
}

TEST_F(Background, ASourceThatDoesNotImportDrawsNothingAndKeepsTheFileValid)
{
    const QString gone = dir.filePath(QStringLiteral("gone.pdf"));
    const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
    {
        // The file has a PDF header and nothing after it. Two rows use it, once as a PDF and once
        // as an image, so that both ways of importing fail on content that exists.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.7 nothing more");
    }
    struct Case {
        const char* name;
        QString path;
        int kind;
    } cases[] = {{"a file gone since it was chosen", gone, 2}, {"a damaged PDF", broken, 2},
        {"an image that does not decode", broken, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document pdf = makePdf(2);
        auto doc = openDoc(pdf);
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        element.Settings().sourceType = 3;
        element.Settings().source = {c.path, {}, 0, c.kind};
        // The result is not checked here; what counts is the state in which the document is left.
        element.Apply(false);
        const QString path = dir.filePath(QStringLiteral("empty.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(pdf));
        f.close();
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        const QByteArray content = pageContent(pdf, 0);
        // Content that did not import has no size, and a scale computed from it could be written
        // as "nan" or "inf". Neither is a number in PDF, and such an operator would damage the
        // page for other programs.
        EXPECT_FALSE(content.contains("nan")) << content.constData();
        EXPECT_FALSE(content.contains("inf")) << content.constData();
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 72)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
        qx::pdfcore::RenderOptions options;
        options.matrix = qx::pdfcore::pageToDevice(pdf, 0, 1);
        options.clip = qx::pdfcore::IntRect {0, 0, 300, 400};
        const qx::pdfcore::Bitmap shown = qx::pdfcore::renderPageWithUsage(pdf, 0, options, "View");
        ASSERT_FALSE(shown.isNull());
        // The default colour is white too, but the source type is a file here, so the white corner
        // is the bare page.
        EXPECT_EQ(shown.pixel(5, 5) & 0xffffff, 0xffffffu);
    }
}

TEST_F(Background, NotPrintedShowsOnScreenOnly)
{
    Document pdf = makePdf(1);
    auto doc = openDoc(pdf);
    CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
    element.Settings().color = 0x0000FF;
    element.Settings().onPrint = 0;
    ASSERT_EQ(element.Apply(false), kResultDone);
    qx::pdfcore::RenderOptions options;
    options.matrix = qx::pdfcore::pageToDevice(pdf, 0, 1);
    options.clip = qx::pdfcore::IntRect {0, 0, 300, 400};
    // Both pictures come from the same document with the same options; the usage name alone
    // decides whether the group is drawn.
    const qx::pdfcore::Bitmap view = qx::pdfcore::renderPageWithUsage(pdf, 0, options, "View");
    const qx::pdfcore::Bitmap print = qx::pdfcore::renderPageWithUsage(pdf, 0, options, "Print");
    ASSERT_FALSE(view.isNull());
    ASSERT_FALSE(print.isNull());
    // A corner away from the text: red on screen, white (or clear) in print.
    EXPECT_EQ(view.pixel(5, 5) & 0xffffff, 0xff0000u);
    const std::uint32_t printed = print.pixel(5, 5);
    // Red against green tells the cases apart without fixing the ground: white gives 255 and 255,
    // clear gives 0 and 0, but the background would give 255 and 0.
    EXPECT_EQ((printed >> 16) & 0xff, (printed >> 8) & 0xff) << "no red in print";
}

// ---- dialog ----

TEST_F(Background, RelativeScaleIsLimitedToItsRange)
{
    Document pdf = makePdf(2);
    auto doc = openDoc(pdf);
    // The second argument is the mode: 0 adds a background, 1 updates the one in the document.
    CPDE_PDBackgroundSettingsDlg dialog(doc.get(), 0, &module, nullptr);
    dialog.show();
    QApplication::processEvents();
    auto* edit = qx::test::DialogScript::findById<CPDE_PDNumberEdit>(&dialog, 2542);
    ASSERT_NE(edit, nullptr);
    // The percentage is held between 1 and 100 and stored as its negative hundredth: 150 becomes
    // 100 and gives -1, 0 becomes 1 and gives -0.01. A scale of exactly 0 therefore cannot be
    // entered.
    struct Case {
        const char* typed;
        double shown;
        float scale;
    } cases[] = {{"150", 100, -1.0f}, {"0", 1, -0.01f}, {"50", 50, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setFocus();
        // Selecting the old text makes the typed keys replace it instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        // The handlers are called directly, so the result does not depend on the focus really
        // moving between windows. Both have run before the edit and the settings are compared.
        edit->OnKillFocus();
        dialog.OnRelativeChanged(true);
        EXPECT_NEAR(edit->GetDecimalValue(), c.shown, 1e-6);
        EXPECT_NEAR(dialog.Settings().scale, c.scale, 1e-6);
    }
    dialog.done(0);
}

TEST_F(Background, TheDialogSearchesFirstAndChecksItsSourceOnOK)
{
    qx::test::DialogScript script;
    script.modalOnly = true;  // the position panel is a child dialog
    // Update asked for on a document without a background: No shows nothing.
    {
        auto doc = openDoc(makePdf(2));
        app.ui.messages.clear();
        // Message boxes are answered from this list by the fake application, while real dialogs go
        // to the script.
        app.ui.answers = {qx::platform::IDNO};
        CPDE_PDBackgroundSettingsDlg dialog(doc.get(), 1, &module, nullptr);
        EXPECT_EQ(dialog.DoModal(), qx::platform::IDCANCEL);
        EXPECT_EQ(app.ui.messages,
            QStringList {QStringLiteral("There is no background  in this file. Would you like to "
                                        "repace it with a new one? ")});
        // The question comes before the settings dialog, and after No that dialog is not opened at
        // all.
        EXPECT_TRUE(script.shown.isEmpty());
    }
    // Add on a document with one: Add New starts from the defaults.
    auto doc = openDoc(makePdf(2));
    {
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        element.Settings().color = 0x00FF00;
        element.Settings().opacity = 0.3f;
        ASSERT_EQ(element.Apply(false), kResultDone);
    }
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    {
        QImage picture(30, 20, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(logo));
    }
    const QString bad = dir.filePath(QStringLiteral("bad.png"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture");
    }
    // Steps are used up in the order in which dialogs open. The first dialog asks about the
    // background already there, and rejecting it stands for Add New.
    script.steps.push_back([](QDialog* exists) { exists->reject(); });
    script.steps.push_back([&](QDialog* d) {
        auto* dialog = dynamic_cast<CPDE_PDBackgroundSettingsDlg*>(d);
        // A failed assertion leaves just this lambda, not the test; it keeps the lines below from
        // using a null pointer.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->UpdateMode(), 0);
        _tagPDE_PD_BGSETTINGS& s = dialog->Settings();
        // White at full opacity and not the green at 0.3 from the document shows that the found
        // settings were not taken over.
        EXPECT_EQ(s.color, 0xFFFFFFu);
        EXPECT_FLOAT_EQ(s.opacity, 1.0f);
        EXPECT_FLOAT_EQ(s.scale, -1.0f);
        // The file source in absolute mode; the colour source goes back to relative.
        dialog->OnSourceFile();
        auto* relative = qx::test::DialogScript::findById<QCheckBox>(d, 2549);
        // Setting the state from code does not emit clicked(), so the handler is called by hand.
        // The sign of the scale carries the mode: 100 percent absolute is 1, relative is -1.
        relative->setChecked(false);
        dialog->OnRelativeToggled();
        EXPECT_FLOAT_EQ(s.scale, 1.0f);
        dialog->OnSourceColor();
        EXPECT_TRUE(relative->isChecked());
        EXPECT_FLOAT_EQ(s.scale, -1.0f);
        // A file that does not load keeps the one before.
        dialog->OnSourceFile();
        dialog->ChooseFile(logo);
        EXPECT_EQ(s.source.path, logo);
        // The kind is not passed in; ChooseFile works it out, here as an image.
        EXPECT_EQ(s.source.kind, 1);
        app.ui.messages.clear();
        // The name ends in .png but the content is no picture, so the file has to be refused for
        // what it holds, with one message.
        dialog->ChooseFile(bad);
        EXPECT_EQ(s.source.path, logo);
        EXPECT_EQ(app.ui.messages.size(), 1);
        // OK once the file is gone asks; Yes stays in the dialog, No closes it as Cancel.
        ASSERT_TRUE(QFile::remove(logo));
        app.ui.messages.clear();
        app.ui.answers = {qx::platform::IDYES, qx::platform::IDNO};
        dialog->OnOK();
        EXPECT_TRUE(d->isVisible());
        // The answer is now No, which must close the dialog; otherwise DoModal below would not
        // return.
        dialog->OnOK();
        EXPECT_EQ(app.ui.messages.size(), 2);
        EXPECT_EQ(app.ui.messages.value(0),
            QStringLiteral("The source file you specified is no exist. Please try again."));
    });
    CPDE_PDBackgroundSettingsDlg dialog(doc.get(), 0, &module, nullptr);
    // Blocks until the last step has closed the dialog, so the steps had to be queued before this
    // call.
    EXPECT_EQ(dialog.DoModal(), qx::platform::IDCANCEL);
    // The question about the existing background and the settings dialog; the message boxes are
    // not counted here.
    EXPECT_EQ(script.shown.size(), 2);
    EXPECT_TRUE(app.log.contains(QStringLiteral("PageDesigner:BackgroundDlg:OnOK [IDNO]")));
    // Nothing changed in the document.
    EXPECT_EQ(formNumbers(*doc->GetPDFDocument()).size(), 1u);
}

TEST_F(Background, PresetsAreSavedReplacedOnlyWhenAskedChosenAndDeleted)
{
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    // Presets are stored below this folder. It is redirected before the dialog is built, so the
    // list starts without the user's own presets and the test leaves none behind.
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    qx::test::DialogScript script;
    script.modalOnly = true;
    auto doc = openDoc(makePdf(2));
    CPDE_PDBackgroundSettingsDlg dialog(doc.get(), 0, &module, nullptr);
    dialog.show();
    QApplication::processEvents();
    auto* presets = qx::test::DialogScript::findById<QComboBox>(&dialog, 2553);
    auto* remove = qx::test::DialogScript::findById<QPushButton>(&dialog, 2554);
    auto* opacity = qx::test::DialogScript::findById<CPDE_PDNumberEdit>(&dialog, 2540);
    ASSERT_TRUE(presets && remove && opacity);
    EXPECT_EQ(presets->itemText(0), QStringLiteral("[None specified]"));
    // The first entry stands for no preset and has no file, so there is nothing to delete.
    EXPECT_FALSE(remove->isEnabled());
    // Types and does nothing more; saving has to take up the new value by itself.
    auto typeOpacity = [&](const char* value) {
        opacity->setFocus();
        opacity->selectAll();
        QTest::keyClicks(opacity, QString::fromLatin1(value));
    };
    auto saveAs = [&](const QString& name) {
        // The step is queued before OnSaveSettings, which opens the name dialog and waits for it.
        // The name is captured by value, because the step is stored and runs later.
        script.steps.push_back([name](QDialog* d) {
            QTest::keyClicks(qx::test::DialogScript::findById<QLineEdit>(d, 2724), name);
            qx::test::DialogScript::findById<QPushButton>(d, 1)->click();
        });
        dialog.OnSaveSettings();
    };
    auto fileText = [&]() {
        // The list keeps each preset's file path as item data. The file is read afresh on every
        // call, and an unknown entry or an unreadable file gives an empty text, which fails the
        // checks on its content.
        QFile f(presets->itemData(presets->findText(QStringLiteral("Green"))).toString());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    dialog.Settings().color = 0x00FF00;
    typeOpacity("40");
    saveAs(QStringLiteral("Green"));
    ASSERT_EQ(presets->currentText(), QStringLiteral("Green"));
    EXPECT_TRUE(remove->isEnabled());
    // The closing quote is left out of the match, so 40 may be written with decimals.
    EXPECT_TRUE(fileText().contains("Opacity=\"40"));

    // The same name again: No keeps the file, Yes rewrites it.
    typeOpacity("80");
    // The 80 is typed once and offered in both rounds. The No row has to come first, while the
    // file still holds 40.
    struct Case {
        const char* name;
        int answer;
        const char* opacity;
    } cases[] = {{"kept", qx::platform::IDNO, "Opacity=\"40"},
        {"replaced", qx::platform::IDYES, "Opacity=\"80"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.ui.messages.clear();
        app.ui.answers = {c.answer};
        saveAs(QStringLiteral("Green"));
        EXPECT_EQ(app.ui.messages,
            QStringList {QStringLiteral("This settings name already exists. Do you want to "
                                        "replace the exist setting?")});
        EXPECT_TRUE(fileText().contains(c.opacity)) << fileText().constData();
        // The entry for no preset and Green: replacing must not add a second Green.
        EXPECT_EQ(presets->count(), 2);
    }

    // "[None specified]" brings the defaults back; the preset its values.
    presets->setCurrentIndex(0);
    // Choosing an index from code does not emit activated(), so the handler is called by hand.
    dialog.OnPresetChosen();
    EXPECT_EQ(dialog.Settings().color, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(dialog.Settings().opacity, 1.0f);
    // The edit shows percent while the settings hold a fraction, so 1.0 reads as 100 here and 0.8
    // as 80 below. Both have to follow the chosen entry.
    EXPECT_EQ(opacity->GetDecimalValue(), 100);
    EXPECT_FALSE(remove->isEnabled());
    presets->setCurrentIndex(1);
    dialog.OnPresetChosen();
    EXPECT_EQ(dialog.Settings().color, 0x00FF00u);
    EXPECT_FLOAT_EQ(dialog.Settings().opacity, 0.8f);
    EXPECT_EQ(opacity->GetDecimalValue(), 80);
    EXPECT_TRUE(remove->isEnabled());

    // Delete asks with the name; Yes takes the file and the entry.
    const QString file = presets->itemData(1).toString();
    app.ui.messages.clear();
    app.ui.answers = {qx::platform::IDYES};
    dialog.OnDeletePreset();
    EXPECT_EQ(app.ui.messages,
        QStringList {QStringLiteral("Are you sure you want to delete the setting Green?")});
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(presets->count(), 1);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(dialog.Settings().color, 0x00FF00u);  // the settings stay
    dialog.done(0);
    // qgetenv gives an empty result for a variable that is not set, so in that case it is removed
    // again instead of being set to an empty value.
    if (oldHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldHome);
}

}  // namespace
