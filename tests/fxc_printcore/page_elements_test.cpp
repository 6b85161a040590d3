// Watermark page elements: the settings XML, the optional-content group and its catalog entries,
// the placement on the page box, text and picture elements on finished PDFs.
#include "fxc_fixture.h"
#include "stamp_fixture.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_page_format.h"

#include "pdfcore/page_objects.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

namespace qx::fxc::test {
namespace {

using qx::pdfcore::FormObject;
using qx::pdfcore::Rect;

// Stamps text and picture watermarks on generated PDFs and inspects what they leave behind: the
// settings XML, the catalog's optional content, the placement and the page resources. A test fills
// the settings owned by the watermark object and applies them to the document. It then reads the
// page objects back or saves the file for external tools. A core module is passed in where the
// font description in the XML matters; other tests construct the watermark from the document
// alone. The module is globally reachable, so the teardown releases it before the base class
// restores the environment.
class PageElements : public FxcFixture {
protected:
    void TearDown() override
    {
        if (GetCoreModule())
            GetCoreModule()->Release();
        FxcFixture::TearDown();
    }
    // Narrows the list of faces to DejaVu Sans, so a test does not depend on which other fonts the
    // machine has. The cast is there to reach the test hook of the concrete class.
    IFXC_CoreModule* Core()
    {
        auto* core = static_cast<CFXC_CoreModule*>(GetCoreModuleInstance(m_resources.Instance()));
        core->SetFaceNamesForTesting({QStringLiteral("DejaVu Sans")});
        return core;
    }
    // The alignment values put the element at the left and top edges without an offset. The range
    // of -1 to -1 with both parities on selects every page.
    static void TextSettings(CPF_WatermarkSettings& s, const char* text)
    {
        s.fontName = "DejaVu Sans";
        s.fontSize = 36;
        s.text = text;
        s.alignment = {1, 0, 0, 0, 2};
        s.pageRange = {-1, -1, 1, 1};
        s.scale = 1;
    }
    // The element the stamp added last to a page.
    static const FormObject* LastForm(const qx::pdfcore::PageObjectList& list)
    {
        // Searches from the end because an element on top is drawn after the page's content. With
        // a single form it also finds one placed behind the content. A page without forms gives
        // null.
        for (int i = list.count() - 1; i >= 0; --i)
            if (list.at(i)->type() == qx::pdfcore::PageObjectType::Form)
                return static_cast<const FormObject*>(list.at(i));
        return nullptr;
    }
    CFXC_Resources m_resources;
};

TEST_F(PageElements, EscapingFollowsTheXmlWritersRules)
{
    // Spaces are escaped just at the ends, where a reader might strip them. Carriage returns, line
    // feeds and tabs become character references because XML parsers normalise the raw characters.
    // The UTF-8 literal is split before its "e", which would otherwise be read as one more hex
    // digit.
    const struct {
        QString text;
        QByteArray escaped;
    } cases[] = {
        {QStringLiteral("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&apos;"},
        {QStringLiteral(" lead and trail "), "&#x20;lead and trail&#x20;"},
        {QStringLiteral("one\r\ntwo"), "one&#x0D;&#x0A;two"},
        {QStringLiteral("tab\tend"), "tab&#x09;end"},
        {QStringLiteral("Größe"),
            "Gr\xC3\xB6\xC3\x9F"
            "e"},
        {QString(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeXmlText(c.text), c.escaped) << c.text.toStdString();
}

TEST_F(PageElements, TheSettingsXmlIsWrittenPartByPart)
{
    Document document = MakeStampPdf({1});
    CPF_Watermark watermark(document, Core());
    // A reference into the watermark, so later changes to s count in the next BuildSettingsXml
    // without being handed over again.
    CPF_WatermarkSettings& s = watermark.Settings();
    TextSettings(s, " <DRAFT>\r\nnext");
    // The lowest byte is red, so 0x0000FF gives r 1 with b and g 0.
    s.color = 0x0000FF;  // red
    s.opacity = 0.5f;
    s.rotation = 45;
    const QByteArray xml = watermark.BuildSettingsXml();
    EXPECT_TRUE(xml.startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><WatermarkSettings version = \"8.0\">"));
    // Each part is searched for on its own, so the order is checked within a part but not between
    // them. The first part pins the escaped text between the font and the scale.
    const QByteArray parts[] = {
        "<Font name=\"DejaVu Sans\" type=\"\" size=\"36.000000\"/>"
        "&#x20;&lt;DRAFT&gt;&#x0D;&#x0A;next<Scale value=\"1.000000\"/>",
        "<Rotation value=\"45.000000\"/><Opacity value=\"0.500000\"/><Location ontop=\"1\"/>",
        "<Color b=\"0.000000\" r=\"1.000000\" g=\"0.000000\"/>",
        "<Alignment unit=\"1\" horizvalue=\"0.000000\" vertvalue=\"0.000000\" horizalign=\"0\" "
        "vertalign=\"2\"/>",
        "<Appearance onscreen=\"1\" onprint=\"1\" fixedprint=\"1\"/>",
        "<PageRange end=\"-1\" start=\"-1\" even=\"1\" odd=\"1\" /></WatermarkSettings>",
    };
    for (const QByteArray& part : parts)
        EXPECT_TRUE(xml.contains(part)) << part.toStdString() << "\n" << xml.toStdString();
    // With a picture path the source file follows the opening tag directly, in the place where the
    // font and text stood.
    s.imagePath = QStringLiteral("/tmp/picture.jpg");
    EXPECT_TRUE(watermark.BuildSettingsXml().contains(
        "version = \"8.0\"><SourceFile name=\"CurrentImage\" type=\"\"/>"));

    // Without a core the text follows the opening tag at once, while the rest of the XML is still
    // written.
    CPF_Watermark withoutCore(document);
    TextSettings(withoutCore.Settings(), "<x");
    EXPECT_TRUE(withoutCore.BuildSettingsXml().contains("version = \"8.0\">&lt;x<Scale"))
        << "no Font part without a core";
}

// The group must be added to whatever the catalog already has, without losing earlier entries, and
// must be made from nothing where there is none. A document without pages still gets its group,
// and the run still reports 1.
TEST_F(PageElements, TheGroupExtendsTheCatalogsOptionalContent)
{
    struct Case {
        const char* name;
        int pages;
        bool existing;     // OCProperties with D, ON, AS, Order and a group
        bool withoutOcgs;  // OCProperties without OCGs
    } cases[] = {
        {"a document of its own", 2, false, false},
        {"existing properties", 2, true, false},
        {"properties without groups", 2, false, true},
        {"no pages", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document document = MakeStampPdf({c.pages});
        Object root = qx::pdfcore::catalog(document);
        if (c.existing || c.withoutOcgs) {
            Object properties = Object::newDictionary(document);
            Object config = Object::newDictionary(document);
            if (c.existing) {
                Object group = Object::newDictionary(document);
                group.set("Type", Object::name("OCG"));
                group.set("Name", Object::textString(QStringLiteral("Mine")));
                // Made indirect so that ON, Order and OCGs all refer to the same group object.
                const Object ref = Object::addIndirect(document, group);
                for (const char* key : {"ON", "Order"}) {
                    Object a = Object::newArray(document);
                    a.append(ref);
                    config.set(key, a);
                }
                // One empty entry is enough to see that existing usage entries stay in front: 1 +
                // 3 gives 4.
                Object as = Object::newArray(document);
                as.append(Object::newDictionary(document));
                config.set("AS", as);
                Object ocgs = Object::newArray(document);
                ocgs.append(ref);
                properties.set("OCGs", ocgs);
            }
            properties.set("D", config);
            root.set("OCProperties", properties);
        }
        CPF_Watermark watermark(document);
        TextSettings(watermark.Settings(), "DRAFT");
        ASSERT_EQ(watermark.ApplyToDocument(), 1);
        // The catalog handle was taken before stamping and still shows the new entries, as it
        // refers to the document's own object.
        const Object properties = root.get("OCProperties");
        const Object ocgs = properties.get("OCGs");
        const Object config = properties.get("D");
        // The number of older entries is also the index of the new one, because new entries are
        // appended.
        const int before = c.existing ? 1 : 0;
        ASSERT_EQ(ocgs.size(), before + 1);
        const Object group = ocgs.at(before);
        EXPECT_TRUE(group.get("Type").isName("OCG"));
        EXPECT_EQ(group.get("Name").toText(), QStringLiteral("Watermark"));
        EXPECT_TRUE(group.getPath("Usage/PageElement/Subtype").isName("FG")) << "on top";
        EXPECT_TRUE(group.getPath("Usage/Print/PrintState").isName("ON"));
        EXPECT_EQ(config.get("ON").size(), before + 1);
        EXPECT_EQ(config.get("ON").at(before).objectNumber(), group.objectNumber());
        // The count stays as it was, 1 with existing properties and 0 where the array is missing.
        EXPECT_EQ(config.get("Order").size(), before) << "never in Order";
        const Object as = config.get("AS");
        // Each of the three events has its own usage entry, in this order, and each names the
        // group.
        ASSERT_EQ(as.size(), before + 3);
        const char* events[] = {"View", "Print", "Export"};
        for (int i = 0; i < 3; ++i) {
            const Object entry = as.at(before + i);
            EXPECT_TRUE(entry.get("Event").isName(events[i]));
            EXPECT_TRUE(entry.get("Category").at(0).isName(events[i]));
            EXPECT_EQ(entry.get("OCGs").at(0).objectNumber(), group.objectNumber());
        }
        // The forms do not name the group directly. They refer to this membership dictionary,
        // which in turn names the group, and all pages share it.
        const Object membership =
            qx::pdfcore::objectByNumber(document, watermark.MembershipNumber());
        EXPECT_TRUE(membership.get("Type").isName("OCMD"));
        EXPECT_EQ(membership.get("OCGs").objectNumber(), group.objectNumber());
        for (int i = 0; i < c.pages; ++i) {
            const FormObject* form = LastForm(qx::pdfcore::readPageObjects(document, i));
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->form.get("OC").objectNumber(), watermark.MembershipNumber());
        }
    }
}

// PlaceBox returns a matrix, so the box is mapped through it and the resulting bounds are
// compared. The box of 100 by 20 lands at the top left of the 600 by 800 page, from 780 to 800.
// Turned by 90 degrees either way it is 20 wide and 100 high and reaches from 700 to 800, so the
// corner is kept after the rotation and not before it.
TEST_F(PageElements, TheElementIsRotatedAboutItsBoxAndPutIntoThePageCorner)
{
    Document document = MakeStampPdf({1});
    CPF_Watermark watermark(document);
    TextSettings(watermark.Settings(), "x");
    const Rect page {0, 0, 600, 800};
    const Rect box {0, 0, 100, 20};
    const struct {
        float rotation;
        Rect placed;
    } cases[] = {
        {0, {0, 780, 100, 800}},
        {90, {0, 700, 20, 800}},
        {-90, {0, 700, 20, 800}},
        {180, {0, 780, 100, 800}},
    };
    for (const auto& c : cases) {
        watermark.Settings().rotation = c.rotation;
        const Rect placed = watermark.PlaceBox(box, page).map(box);
        EXPECT_NEAR(placed.x0, c.placed.x0, 0.01) << c.rotation;
        EXPECT_NEAR(placed.y0, c.placed.y0, 0.01) << c.rotation;
        EXPECT_NEAR(placed.x1, c.placed.x1, 0.01) << c.rotation;
        EXPECT_NEAR(placed.y1, c.placed.y1, 0.01) << c.rotation;
    }
    // The rotation is set back to 0 so that the alignment alone decides. A known alignment would
    // move the box up by 780 here, so the identity matrix shows that no placing took place.
    watermark.Settings().alignment.horizAlign = 7;
    watermark.Settings().rotation = 0;
    EXPECT_EQ(watermark.PlaceBox(box, page), qx::pdfcore::Matrix()) << "an unknown alignment";
}

// The crop box starts at 50, 60 and ends at 500, 700, so an element placed by the media box would
// miss the expected corner. The text has two lines, of which the page shows one while the settings
// stream keeps both.
TEST_F(PageElements, ATextElementStampsItsFirstLineAtTheCropBoxCorner)
{
    StampPdf spec {3};
    spec.crop = {50, 60, 500, 700};
    Document document = MakeStampPdf(spec);
    CPF_Watermark watermark(document, Core());
    CPF_WatermarkSettings& s = watermark.Settings();
    TextSettings(s, "DRAFT\r\nSECOND");
    s.x = 28;
    s.y = -28;
    s.opacity = 0.5f;
    ASSERT_EQ(watermark.ApplyToDocument(), 1);
    const QString path = SaveStamped(document, Folder() + QStringLiteral("/text.pdf"));
    EXPECT_EQ(QpdfCheck(path), 0);
    {
        // The written file carries the 50% as a graphics state's /ca 0.5.
        QProcess qpdf;
        // The QDF form without object streams writes the dictionaries as plain text, which lets a
        // regular expression find the entry. The dash sends the result to standard output.
        qpdf.start(QStringLiteral("qpdf"),
            {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path,
                QStringLiteral("-")});
        ASSERT_TRUE(qpdf.waitForFinished(60000));
        const QByteArray written = qpdf.readAllStandardOutput();
        // Accepts the ways of writing one half: .5, 0.5 or 0.50.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("/ca 0?\\.50*\\b"))
                        .match(QString::fromLatin1(written))
                        .hasMatch());
    }
    std::set<int> settingsStreams;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto list = qx::pdfcore::readPageObjects(document, i);
        ASSERT_EQ(list.count(), 2) << "the page's square and the element";
        const FormObject* form = LastForm(list);
        ASSERT_NE(form, nullptr);
        // The box [0 0 W 43.2] at the crop box's top-left, moved by the offsets and 2 mm down.
        EXPECT_NEAR(form->ctm.e, 50 + 28, 0.01);
        // 36 * 1.2 is the box height of 43.2 and 5.669 points are 2 mm, so the origin is at 700 -
        // 43.2 - 28 - 5.669, about 623.13.
        EXPECT_NEAR(form->ctm.f, 700 - 36 * 1.2 - 28 - 5.669, 0.01);
        EXPECT_NEAR(form->general.fillAlpha, 0.5, 0.01);
        const Object compound = form->form.getPath("PieceInfo/ADBE_CompoundType");
        EXPECT_TRUE(compound.get("Private").isName("Watermark"));
        EXPECT_TRUE(compound.get("LastModified").toBytes().startsWith("D:"));
        const Object stream = compound.get("DocSettings");
        // Collects object numbers in a set, so a stream shared by two pages would leave fewer than
        // three.
        settingsStreams.insert(stream.objectNumber());
        const QByteArray data = stream.readDecoded();
        EXPECT_TRUE(data.startsWith("\xEF\xBB\xBF<?xml"));
        EXPECT_TRUE(data.contains("DRAFT&#x0D;&#x0A;SECOND"));
        const QString text = PageText(QStringLiteral("pdftotext"), path, i);
        EXPECT_TRUE(text.contains(QStringLiteral("DRAFT"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("SECOND"))) << "only the first line";
        EXPECT_TRUE(PageText(QStringLiteral("mutool"), path, i).contains(QStringLiteral("DRAFT")));
        ExpectRenderedAlike(path, i);
    }
    EXPECT_EQ(settingsStreams.size(), 3u) << "a settings stream of its own per page";
}

// Unlike headers and footers, which switch from the uncovered text onwards, a watermark uses the
// default font for the whole text on every page, the first included.
TEST_F(PageElements, AnUncoveredCharacterSwitchesEveryPageToTheDefaultFont)
{
    Document document = MakeStampPdf({2});
    CPF_Watermark watermark(document);
    TextSettings(watermark.Settings(), "OK \xE2\x9C\x93");  // a check mark
    watermark.Settings().fontName = "Nimbus Roman";
    // The test makes sense just when the face lacks the check mark but has ordinary letters, so
    // both are confirmed before stamping.
    ASSERT_FALSE(FaceCoversCharacter(QStringLiteral("Nimbus Roman"), u'\u2713'));
    ASSERT_TRUE(FaceCoversCharacter(QStringLiteral("Nimbus Roman"), u'K'));
    ASSERT_EQ(watermark.ApplyToDocument(), 1);
    const QString path = SaveStamped(document, Folder() + QStringLiteral("/default.pdf"));
    EXPECT_EQ(QpdfCheck(path), 0);
    const Document saved = Reopened(path);
    ASSERT_TRUE(saved.isOpen());
    int fontNumber = 0;
    for (int i = 0; i < 2; ++i) {
        const Object fonts = qx::pdfcore::pageResources(saved, i).get("Font");
        // A single font on the page means that the text was not split between two faces.
        ASSERT_EQ(fonts.size(), 1);
        const Object font = fonts.get(fonts.keys().front());
        // The user's sans-serif, whichever it is, draws every character of the text.
        EXPECT_EQ(font.get("BaseFont").toName().find("Nimbus"), std::string::npos);
        for (char32_t c : {U'O', U'K', U'\u2713'})
            EXPECT_TRUE(FontDrawsCharacter(saved, font, c))
                << font.get("BaseFont").toName() << " " << std::uint32_t(c);
        // The first page sets the number that the later ones must repeat.
        if (i == 0)
            fontNumber = font.objectNumber();
        EXPECT_EQ(font.objectNumber(), fontNumber) << "one font for every page";
    }
    EXPECT_TRUE(PageText(QStringLiteral("pdftotext"), path, 1).contains(QStringLiteral("OK")));
    ExpectRenderedAlike(path, 1);
}

// Runs the same steps with a good and an unreadable picture. The unreadable one must leave each
// page with its own single object, yet the run as a whole still reports success.
TEST_F(PageElements, APictureElementSharesOneImageAndABadPictureLeavesThePages)
{
    // The picture is twice as wide as high, as is the requested size of 144 by 72, so fitting it
    // does not distort it.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString file = Folder() + QStringLiteral("/mark.jpg");
    ASSERT_TRUE(picture.save(file));
    const QString bad = Folder() + QStringLiteral("/bad.jpg");
    {
        // The block closes the file before the watermark reads it.
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a picture");
    }
    for (const QString& path : {file, bad}) {
        SCOPED_TRACE(path.toStdString());
        Document document = MakeStampPdf({3});
        CPF_Watermark watermark(document);
        CPF_WatermarkSettings& s = watermark.Settings();
        s.imagePath = path;
        s.width = 144;
        s.height = 72;
        s.alignment = {1, 0, 0, 0, 2};
        s.pageRange = {-1, -1, 1, 1};
        s.onTop = 0;
        ASSERT_EQ(watermark.ApplyToDocument(), 1) << "the run goes on over pages left alone";
        std::set<int> images;
        for (int i = 0; i < 3; ++i) {
            const auto list = qx::pdfcore::readPageObjects(document, i);
            const FormObject* form = LastForm(list);
            if (path == bad) {
                EXPECT_EQ(form, nullptr);
                EXPECT_EQ(list.count(), 1);
                continue;
            }
            ASSERT_NE(form, nullptr);
            // With onTop off the element comes first in the drawing order, so the page's content
            // is painted over it.
            EXPECT_EQ(list.at(0), form) << "behind the page's content";
            const Object xobjects = qx::pdfcore::pageResources(document, i).get("XObject");
            // The pages' images are gathered by object number. Three copies of the picture would
            // give three numbers, one shared image gives one.
            for (const std::string& key : xobjects.keys())
                if (xobjects.get(key).get("Subtype").isName("Image"))
                    images.insert(xobjects.get(key).objectNumber());
            // The element sits at the left edge and at the top of the 842 point high page, within
            // a point.
            EXPECT_NEAR(form->bounds().x0, 0, 1);
            EXPECT_NEAR(form->bounds().y1, 842, 1);
            EXPECT_NEAR(form->bounds().width(), 144, 1);
        }
        if (path == bad)
            continue;
        EXPECT_EQ(images.size(), 1u) << "every page draws the same image";
        const QString out = SaveStamped(document, Folder() + QStringLiteral("/picture.pdf"));
        EXPECT_EQ(QpdfCheck(out), 0);
        ExpectRenderedAlike(out, 2);
    }
}

// Pages are given as indexes from zero, but parity and bounds count from one. Even pages are
// therefore the indexes 1 and 3, and the bounds 2 and 1 select the indexes 0 and 1 with both
// parity switches off.
TEST_F(PageElements, PageRangesSelectByParityOrBounds)
{
    const struct {
        CPF_PageRange range;
        std::vector<bool> selected;  // pages 0 to 3
    } cases[] = {
        {{-1, -1, 1, 1}, {true, true, true, true}},
        {{-1, -1, 1, 0}, {false, true, false, true}},
        {{-1, -1, 0, 1}, {true, false, true, false}},
        {{2, 1, 0, 0}, {true, true, false, false}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.range.Selects(i), c.selected[std::size_t(i)]) << i;
}

// The resources are read from the page dictionary itself, so the test proves that they were
// written to the page and not just found elsewhere.
TEST_F(PageElements, APageWithoutResourcesGetsThem)
{
    StampPdf spec {1};
    spec.withoutResources = true;
    Document document = MakeStampPdf(spec);
    CPF_Watermark watermark(document);
    TextSettings(watermark.Settings(), "DRAFT");
    ASSERT_EQ(watermark.ApplyToDocument(), 1);
    const Object resources = qx::pdfcore::pageDictionary(document, 0).get("Resources");
    EXPECT_TRUE(resources.get("Font").isDictionary());
    EXPECT_TRUE(resources.get("XObject").isDictionary());
    EXPECT_EQ(QpdfCheck(SaveStamped(document, Folder() + QStringLiteral("/bare.pdf"))), 0);
}

}  // namespace
}  // namespace qx::fxc::test
