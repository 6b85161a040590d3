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
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

struct AppFirst {
    AppFirst() { qx::test::ensureApp(); }
};

class Background : public ::testing::Test {
protected:
    AppFirst appFirst;
    void SetUp() override
    {
        module.Load(nullptr, &app);
        ASSERT_TRUE(module.CreateUIMgr());
    }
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

    FakeApp app;
    CPDE_PageDesignModule module;
    QTemporaryDir dir;
};

// ---- settings ----

TEST_F(Background, SettingsXMLAndItsVersions)
{
    _tagPDE_PD_BGSETTINGS s(&module);
    EXPECT_EQ(xml(s).toStdString(),
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><BackgroundSettings "
                   "version=\"8.0\"><Scale value=\"-1.00\"/><Rotation value=\"0.00\"/><Opacity "
                   "value=\"1.00\"/><Location ontop=\"0\"/><Color b=\"1.000000\" r=\"1.000000\" "
                   "g=\"1.000000\"/><Alignment unit=\"1\" horizvalue=\"0.000000\" "
                   "vertvalue=\"0.000000\" horizalign=\"1\" vertalign=\"1\"/><Appearance "
                   "onscreen=\"1\" onprint=\"1\"/><PageRange end=\"-1\" start=\"-1\" even=\"-1\" "
                   "odd=\"-1\" /></BackgroundSettings>"));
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
        if (text.startsWith("<B") || text.startsWith("<O"))
            text += "<Appearance onscreen=\"1\" onprint=\"no\"/><SourceFile name=\"CurrentImage\"/>"
                    "</" +
                text.mid(1, text.indexOf(' ') - 1) + ">";
        EXPECT_EQ(r.ReadXML(text.constData(), int(text.size()), &module), c.read);
        EXPECT_FLOAT_EQ(r.opacity, c.read ? 0.5f : 1.0f);
        EXPECT_EQ(r.source.path, c.read ? QStringLiteral("CurrentImage") : QString());
        EXPECT_EQ(r.onPrint, 1);
    }
    // "0" alone clears a flag; the values pass through two decimals.
    _tagPDE_PD_BGSETTINGS a(&module);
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
    b.opacity = 1 - 0.0005f;
    EXPECT_TRUE(a.Equals(&b));
    b.source.password = "x";
    EXPECT_FALSE(a.Equals(&b));
    EXPECT_FALSE(a.IsEmpty());
    a.sourceType = 3;
    EXPECT_TRUE(a.IsEmpty());

    Document doc = Document::createBlank();
    qx::pdfcore::insertBlankPage(doc, 0, {0, 0, 612, 792});
    const Object page = qx::pdfcore::pageDictionary(doc, 0);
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
        EXPECT_NEAR(std::hypot(m.a, m.b), c.factor, 1e-3);
        // Centred by the default alignment.
        const Rect placed = m.map(Rect {0, 0, 100, 50});
        EXPECT_NEAR((placed.x0 + placed.x1) / 2, 306, 0.01);
        EXPECT_NEAR((placed.y0 + placed.y1) / 2, 396, 0.01);
    }
}

TEST_F(Background, PresetsReadBackTheirScaleAndSealTheirPassword)
{
    const QString source = dir.filePath(QStringLiteral("source.pdf"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(makePdf(2)));
    }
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
        s.source = {source, "pass word", 1, 2};
        s.rotation = 45;
        s.opacity = 0.5f;
        PDE_PD_BGPRESETVIEW view;
        view.relative = c.relative;
        (c.relative ? view.relativeScale : view.absoluteScale) = c.percent;
        const QByteArray preset = WriteBackgroundPreset(s, view);
        EXPECT_TRUE(preset.contains("PageFormat_Background"));
        EXPECT_FALSE(preset.contains("pass word"));
        _tagPDE_PD_BGSETTINGS r(&module);
        PDE_PD_BGPRESETVIEW readView;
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
    ASSERT_TRUE(ReadBackgroundPreset(old, r, v));
    EXPECT_EQ(r.source.password, QByteArray("plain"));
    old.replace(source.toUtf8(), dir.filePath(QStringLiteral("gone.pdf")).toUtf8());
    bool missing = false;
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
        auto doc = openDoc(pdf);
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        element.Settings().color = 0x00FFFF;  // yellow
        element.Settings().opacity = 0.5f;
        element.Settings().onTop = c.onTop;
        ASSERT_EQ(element.Apply(false), kResultDone);
        EXPECT_EQ(formNumbers(pdf).size(), 1u);
        for (int p = 0; p < 10; ++p) {
            const std::vector<int> at = formPositions(pdf, p);
            ASSERT_EQ(at.size(), 1u) << p;
            const int last = qx::pdfcore::readPageObjects(pdf, p).count() - 1;
            EXPECT_EQ(at[0], c.onTop ? last : 0) << p;
        }
        const Object ocgs = qx::pdfcore::catalog(pdf).get("OCProperties").get("OCGs");
        ASSERT_EQ(ocgs.size(), 1);
        EXPECT_EQ(ocgs.at(0).get("Name").toText(), QStringLiteral("Background"));
        const QByteArray content =
            qx::pdfcore::pageDictionary(pdf, 3).get("Contents").readDecoded();
        EXPECT_TRUE(content.contains("/Artifact <</Type /Pagination/Subtype /Background>> BDC"))
            << content.constData();
    }
}

TEST_F(Background, UpdatesReuseFormsAndSetTheGroupUsage)
{
    Document pdf = makePdf(10);
    auto doc = openDoc(pdf);
    {
        CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
        element.Settings().color = 0x0000FF;
        ASSERT_EQ(element.Apply(false), kResultDone);
    }
    const std::set<int> before = formNumbers(pdf);
    ASSERT_EQ(before.size(), 1u);
    const int settingsBefore = Object::reference(pdf, *before.begin())
                                   .get("PieceInfo")
                                   .get("ADBE_CompoundType")
                                   .get("DocSettings")
                                   .objectNumber();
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
        element.Settings().color = c.color;
        element.Settings().opacity = c.opacity;
        element.Settings().onPrint = c.onPrint;
        ASSERT_EQ(element.Update(), kResultDone);
        const std::set<int> now = formNumbers(pdf);
        EXPECT_EQ(now.size(), 1u);
        EXPECT_EQ(now == was, c.sameForm);
        for (int p = 0; p < 10; ++p)
            EXPECT_EQ(formPositions(pdf, p), std::vector<int> {0}) << p;
        const Object group = element.GetGroup();
        EXPECT_TRUE(
            group.get("Usage").get("Print").get("PrintState").isName(c.onPrint ? "ON" : "OFF"));
    }
    const int settingsAfter = Object::reference(pdf, *formNumbers(pdf).begin())
                                  .get("PieceInfo")
                                  .get("ADBE_CompoundType")
                                  .get("DocSettings")
                                  .objectNumber();
    EXPECT_NE(settingsAfter, settingsBefore);
}

TEST_F(Background, AnImageBackgroundOnTurnedPagesRendersAlikeElsewhere)
{
    QImage logo(100, 50, QImage::Format_ARGB32);
    logo.fill(QColor(0, 0, 200));
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(png));
    Document pdf = makePdf(3);
    qx::pdfcore::setPageRotation(pdf, 1, 90);
    // Page 3 inherits its turn from the page tree.
    qx::pdfcore::catalog(pdf).get("Pages").set("Rotate", Object::integer(270));
    qx::pdfcore::pageDictionary(pdf, 0).set("Rotate", Object::integer(0));
    auto doc = openDoc(pdf);
    CPDE_PD_BackgroundElement element(doc.get(), module.GetUIMgr());
    element.Settings().sourceType = 3;
    element.Settings().source = {png, {}, 0, 1};
    element.Settings().scale = -0.5f;
    element.Settings().opacity = 0.6f;
    ASSERT_EQ(element.Apply(false), kResultDone);
    EXPECT_EQ(formNumbers(pdf).size(), 1u);
    for (int p = 0; p < 3; ++p) {
        // Upright and centred on the page as shown: the long side along the shown width.
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf, p);
        const Rect b = list.at(0)->bounds();
        const int turn = qx::pdfcore::pageRotation(pdf, p);
        const bool quarter = turn == 90 || turn == 270;
        EXPECT_NEAR((b.x0 + b.x1) / 2, 150, 0.5) << p;
        EXPECT_NEAR((b.y0 + b.y1) / 2, 200, 0.5) << p;
        EXPECT_NEAR(quarter ? b.height() : b.width(), quarter ? 200 : 150, 0.5) << p;
    }
    const QString path = dir.filePath(QStringLiteral("turned.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qx::pdfcore::saveToMemory(pdf));
    f.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (int p = 0; p < 3; ++p)
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, p, 72)) {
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
    view.settings = &found.Settings();
    ASSERT_EQ(found.FindInDocument(static_cast<IPDE_PDFoundNotify*>(&view), false), kFindFound);
    EXPECT_EQ(found.Settings().sourceType, 3);
    EXPECT_EQ(found.Settings().source.kind, 1);
    EXPECT_EQ(found.Settings().source.path, QStringLiteral("CurrentImage"));
    EXPECT_FLOAT_EQ(found.Settings().opacity, 0.6f);
    ASSERT_NE(view.GetSource(), nullptr);
    EXPECT_EQ(view.GetSource()->GetWidth(), 100);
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
    const qx::pdfcore::Bitmap view = qx::pdfcore::renderPageWithUsage(pdf, 0, options, "View");
    const qx::pdfcore::Bitmap print = qx::pdfcore::renderPageWithUsage(pdf, 0, options, "Print");
    ASSERT_FALSE(view.isNull());
    ASSERT_FALSE(print.isNull());
    // A corner away from the text: red on screen, white (or clear) in print.
    EXPECT_EQ(view.pixel(5, 5) & 0xffffff, 0xff0000u);
    const std::uint32_t printed = print.pixel(5, 5);
    EXPECT_EQ((printed >> 16) & 0xff, (printed >> 8) & 0xff) << "no red in print";
}

// ---- dialog ----

TEST_F(Background, RelativeScaleIsLimitedToItsRange)
{
    Document pdf = makePdf(2);
    auto doc = openDoc(pdf);
    CPDE_PDBackgroundSettingsDlg dialog(doc.get(), 0, &module, nullptr);
    dialog.show();
    QApplication::processEvents();
    auto* edit = qx::test::DialogScript::findById<CPDE_PDNumberEdit>(&dialog, 2542);
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char* typed;
        double shown;
        float scale;
    } cases[] = {{"150", 100, -1.0f}, {"0", 1, -0.01f}, {"50", 50, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        edit->OnKillFocus();
        dialog.OnRelativeChanged(true);
        EXPECT_NEAR(edit->GetDecimalValue(), c.shown, 1e-6);
        EXPECT_NEAR(dialog.Settings().scale, c.scale, 1e-6);
    }
    dialog.done(0);
}

}  // namespace
