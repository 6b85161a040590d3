// Headers and footers: the macros, the settings read from the document store, the line layout,
// the "Headers/Footers" group, and the stamped forms painted on finished PDFs.
#include "fxc_fixture.h"
#include "stamp_fixture.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_headfoot.h"

#include "pdfcore/page_objects.h"

namespace qx::fxc::test {
namespace {

// Runs the header and footer code from single macros up to whole stamped PDFs. A test takes its
// settings either from the document store, through a core module, or ready made from a helper, and
// passes them to the stamper with a generated document. The results are read back from the page
// resources of the document in memory, or from a saved copy that external PDF tools check and
// extract text from. The core module is reached through a global accessor, so a test that creates
// one relies on the teardown to release it before the next test starts.
class HeadFoot : public FxcFixture {
protected:
    // The module goes first, while the test's environment variables and settings store are still
    // in place; the base class then restores both. Tests that work on a document alone may have no
    // module, hence the check.
    void TearDown() override
    {
        if (GetCoreModule())
            GetCoreModule()->Release();
        FxcFixture::TearDown();
    }
    // Creates the settings file before anything is read from the store. GetPrinterInfo is called
    // for its effect, as its result is dropped. The check is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value.
    IFXC_CoreModule* CoreWithStore()
    {
        IFXC_CoreModule* core = GetCoreModuleInstance(m_resources.Instance());
        EXPECT_EQ(core->GetDataExchange(0)->CreateSettingsFile(), 1);
        core->GetPrinterInfo();
        return core;
    }
    // The margins are in millimetres and the font size in points. The texts stay empty, so a test
    // stamps just the slots it fills.
    static CPF_HeadFootSettings Settings()
    {
        CPF_HeadFootSettings s;
        s.fontName = QStringLiteral("DejaVu Sans");
        s.fontSize = 12;
        s.left = s.right = s.top = s.bottom = 10;
        return s;
    }
    // The XObject forms the page's resources name, in name order.
    static std::vector<Object> Forms(const Document& document, int page)
    {
        std::vector<Object> out;
        const Object xobjects = qx::pdfcore::pageResources(document, page).get("XObject");
        // The subtype is not looked at, so an image would be counted as well. The counts in the
        // tests hold because the generated pages bring no XObjects of their own.
        for (const std::string& key : xobjects.keys())
            out.push_back(xobjects.get(key));
        return out;
    }
    // Destroyed after TearDown has run, so the instance given to the core module outlives it.
    CFXC_Resources m_resources;
};

// The "1" in the page macro is part of its name and not a number to add to: page 12 gives "page
// 12". Month and day are padded to two digits, and 11/25 proves that they are not swapped. A macro
// that stands twice is replaced twice, while an unknown one keeps its brackets.
TEST_F(HeadFoot, MacrosAreExpandedEverywhereTheyStand)
{
    const QDate march5(2024, 3, 5);
    const struct {
        QString text;
        int page;
        QDate date;
        QString expanded;
    } cases[] = {
        {QStringLiteral("<<page 1>>"), 12, march5, QStringLiteral("page 12")},
        {QStringLiteral("<<mm/dd/yyyy>>"), 1, march5, QStringLiteral("03/05/2024")},
        {QStringLiteral("<<mm/dd/yyyy>>"), 1, QDate(2024, 11, 25), QStringLiteral("11/25/2024")},
        {QStringLiteral("<<page 1>> of <<page 1>>"), 3, march5, QStringLiteral("page 3 of page 3")},
        {QStringLiteral("<<CompanyName>> <<other>>"), 1, march5,
            QStringLiteral("QelPDF <<other>>")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandHeaderFooterMacros(c.text, c.page, c.date), c.expanded);
}

TEST_F(HeadFoot, TheStoreGivesTheSettingsOfAJob)
{
    IFXC_CoreModule* core = CoreWithStore();
    IFXC_DataExchange* store = core->GetDataExchange(0);
    CPF_HeadFootSettings defaults;
    ASSERT_TRUE(ReadHeadFootSettings(core, defaults));
    EXPECT_TRUE(defaults.enabled) << "a store without AddHeadfoot counts as on";
    EXPECT_EQ(defaults.color, 16777215u) << "white";
    EXPECT_EQ(defaults.left, 1.0f);
    EXPECT_EQ(defaults.fontSize, 10);

    // The store holds tenths of a millimetre, and the fraction is cut off rather than rounded: 15
    // becomes 1 and 129 becomes 12.
    store->WriteInt(u"HeadAndFoot", u"HeadfootLeft", 15);
    store->WriteInt(u"HeadAndFoot", u"HeadfootTop", 129);
    store->WriteString(u"HeadAndFoot", u"FootCenter", u"<<page 1>>");
    store->WriteString(u"HeadAndFoot", u"HeadfootFontname", u"DejaVu Sans");
    CPF_HeadFootSettings s;
    ASSERT_TRUE(ReadHeadFootSettings(core, s));
    EXPECT_EQ(s.left, 1.0f) << "15 tenths of a millimetre are 1 mm";
    EXPECT_EQ(s.top, 12.0f);
    EXPECT_EQ(s.texts[4], QStringLiteral("<<page 1>>"));
    EXPECT_EQ(s.fontName, QStringLiteral("DejaVu Sans"));

    // 0x100 is not zero and still counts as off, so a plain test for a non-zero value would fail
    // here. The PDFA1B switch wins over AddHeadfoot: 1 with 1 is off.
    const struct {
        int add;
        int pdfa;
        bool enabled;
    } switches[] = {{1, 0, true}, {0x100, 0, false}, {1, 1, false}, {0, 0, false}};
    // Both keys are written in each round because the store keeps the values of the round before.
    for (const auto& c : switches) {
        store->WriteInt(u"HeadAndFoot", u"AddHeadfoot", c.add);
        store->WriteInt(u"General", u"PDFA1B", c.pdfa);
        CPF_HeadFootSettings read;
        ASSERT_TRUE(ReadHeadFootSettings(core, read));
        EXPECT_EQ(read.enabled, c.enabled) << c.add << " " << c.pdfa;
    }
    CPF_HeadFootSettings none;
    EXPECT_FALSE(ReadHeadFootSettings(nullptr, none));
}

// Calls the steps of a stamping run by hand to see the coordinates. The position number picks the
// place: 2 is centred at the top, 5 centred at the bottom, 4 starts at the left margin and 3 ends
// at the right one. LastLineX and LastLineY describe the latest BuildForm call, with one entry per
// line.
TEST_F(HeadFoot, LinesAreLaidOutFromTheMarginsDownwards)
{
    Document document = MakeStampPdf({1});
    CPF_HeadFootSettings s = Settings();
    CPF_HeadFootStamper stamper(document, s, nullptr);
    stamper.RegisterOptionalContent();
    const qx::pdfcore::Rect page {0, 0, 595, 842};
    const float mm = 72 / 25.4f;
    int form = 0;
    stamper.BuildForm(QStringLiteral("Centre"), page, 2, form);
    ASSERT_NE(form, 0);
    ASSERT_EQ(stamper.LastLineX().size(), 1u);
    auto font = CreateFontForFace(document, s.fontName, QStringLiteral("Centre"));
    // The width comes in thousandths of the font size and is cut to whole points. Halving it below
    // is an integer division too, so a width of 37 moves the start left by 18 and not by 18.5.
    const int d = font->Width(font->Codes(QStringLiteral("Centre"))) * 12 / 1000;
    EXPECT_FLOAT_EQ(stamper.LastLineX()[0], 595 * 0.5f - float(d / 2));
    // The first 12 is in millimetres, two more than the margin of 10, and the second is the font
    // size: 842 - 34.02 - 12 is about 795.98.
    EXPECT_FLOAT_EQ(stamper.LastLineY()[0], 842 - 12 * mm - 12);

    // A carriage return with its line feed makes one break, so there are two lines. The first
    // stands at 28.35 + 14.4 - 12, about 30.75, and the second at about 18.75.
    stamper.BuildForm(QStringLiteral("first\r\nsecond"), page, 5, form);
    ASSERT_EQ(stamper.LastLineY().size(), 2u);
    EXPECT_FLOAT_EQ(stamper.LastLineY()[0], 10 * mm + 12 * 1.2f - 12);
    EXPECT_FLOAT_EQ(stamper.LastLineY()[1], stamper.LastLineY()[0] - 12)
        << "the second line one size lower";

    stamper.BuildForm(QStringLiteral("left"), page, 4, form);
    EXPECT_FLOAT_EQ(stamper.LastLineX()[0], 10 * mm);
    stamper.BuildForm(QStringLiteral("right"), page, 3, form);
    const int dr = font->Width(font->Codes(QStringLiteral("right"))) * 12 / 1000;
    // A right-hand line is placed by its end: start plus width reaches 595 - 28.35, about 566.65.
    EXPECT_FLOAT_EQ(stamper.LastLineX()[0], 595 - 10 * mm - float(dr));
}

// Two texts on three pages make six forms, each with its own settings stream, all under a single
// optional-content group.
TEST_F(HeadFoot, AFooterOnEveryPageReadsItsPageNumber)
{
    Document document = MakeStampPdf({3});
    CPF_HeadFootSettings s = Settings();
    s.texts[1] = QStringLiteral("Report");
    s.texts[4] = QStringLiteral("<<page 1>>");
    s.color = 0x0000C0;
    StampHeadersAndFooters(document, s);
    const QString path = SaveStamped(document, Folder() + QStringLiteral("/footer.pdf"));
    EXPECT_EQ(QpdfCheck(path), 0);
    const Object groups = qx::pdfcore::catalog(document).getPath("OCProperties/OCGs");
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups.at(0).getPath("Usage/PageElement/Subtype").isName("HF"));
    EXPECT_EQ(groups.at(0).get("Name").toText(), QStringLiteral("Headers/Footers"));
    std::set<int> formats;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<Object> forms = Forms(document, i);
        ASSERT_EQ(forms.size(), 2u) << "one form per text";
        for (const Object& form : forms) {
            EXPECT_TRUE(form.get("OC").get("Type").isName("OCMD"));
            EXPECT_TRUE(form.getPath("PieceInfo/ADBE_CompoundType/Private").isName("Header"));
            EXPECT_TRUE(form.getPath("Resources/Font/F.HeadFoot").isDictionary());
            const QByteArray xml =
                form.getPath("PieceInfo/ADBE_CompoundType/DocSettings").readDecoded();
            EXPECT_TRUE(xml.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                       "?><HeaderFooterSettings version=\"8.0\">"));
            // The stream keeps the macro as it was typed, escaped for XML, while the page itself
            // shows the expanded number.
            EXPECT_TRUE(xml.contains("<Footer><Left></Left><Center>&lt;&lt;page 1&gt;&gt;"
                                     "</Center><Right></Right></Footer>"));
            // 19 is the length of the searched text, so the number starts there and runs up to the
            // next quotation mark.
            const int at = int(xml.indexOf("<PageIndex format=\"")) + 19;
            formats.insert(xml.mid(at, xml.indexOf('"', at) - at).toInt());
        }
        EXPECT_EQ(qx::pdfcore::pageResources(document, i).get("ExtGState").size(), 2);
        // Page indexes count from zero and the printed numbers from one. Two separate extractors
        // must both find the text.
        const QString expected = QStringLiteral("page %1").arg(i + 1);
        EXPECT_TRUE(PageText(QStringLiteral("pdftotext"), path, i).contains(expected));
        EXPECT_TRUE(PageText(QStringLiteral("mutool"), path, i).contains(expected));
        EXPECT_TRUE(
            PageText(QStringLiteral("pdftotext"), path, i).contains(QStringLiteral("Report")));
        ExpectRenderedAlike(path, i);
    }
    // A set drops duplicates, so a number given twice would leave fewer than six entries.
    EXPECT_EQ(formats, (std::set<int> {1, 2, 3, 4, 5, 6})) << "numbered in the order built";
}

TEST_F(HeadFoot, AnExistingGroupIsReusedAndItsFormsCarryNoMembership)
{
    Document document = MakeStampPdf({2});
    CPF_HeadFootSettings s = Settings();
    s.texts[0] = QStringLiteral("first run");
    StampHeadersAndFooters(document, s);
    // Without clearing the first slot the second run would stamp that text again and leave three
    // forms on the page.
    s.texts[0].clear();
    s.texts[2] = QStringLiteral("second run");
    StampHeadersAndFooters(document, s);
    EXPECT_EQ(qx::pdfcore::catalog(document).getPath("OCProperties/OCGs").size(), 1);
    int withMembership = 0;
    for (const Object& form : Forms(document, 0))
        withMembership += form.contains("OC") ? 1 : 0;
    EXPECT_EQ(Forms(document, 0).size(), 2u);
    EXPECT_EQ(withMembership, 1) << "only the first run made a membership dictionary";
    const QString path = SaveStamped(document, Folder() + QStringLiteral("/twice.pdf"));
    EXPECT_EQ(QpdfCheck(path), 0);
    const QString text = PageText(QStringLiteral("pdftotext"), path, 1);
    EXPECT_TRUE(
        text.contains(QStringLiteral("first run")) && text.contains(QStringLiteral("second run")));
}

// The box of 400 by 500 differs from the 842 point high pages of the other tests, so a form built
// from a default size would be noticed. The first case keeps the box off the page itself, and the
// last has optional-content properties with a configuration but no list of groups.
TEST_F(HeadFoot, UnusualPagesAreStampedAsTheirNeighbours)
{
    struct Case {
        const char* name;
        StampPdf spec;
        bool withoutOcgs;
    } cases[] = {
        {"inherited media box", {2, {0, 0, 400, 500}, true, false, {}}, false},
        {"no resources", {2, {0, 0, 400, 500}, false, true, {}}, false},
        {"optional content without groups", {2, {0, 0, 400, 500}, false, false, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document document = MakeStampPdf(c.spec);
        if (c.withoutOcgs) {
            Object properties = Object::newDictionary(document);
            properties.set("D", Object::newDictionary(document));
            qx::pdfcore::catalog(document).set("OCProperties", properties);
        }
        CPF_HeadFootSettings s = Settings();
        s.texts[0] = QStringLiteral("Top line");
        StampHeadersAndFooters(document, s);
        for (int i = 0; i < 2; ++i) {
            const std::vector<Object> forms = Forms(document, i);
            ASSERT_EQ(forms.size(), 1u);
            const Object box = forms[0].get("BBox");
            EXPECT_EQ(box.at(2).toReal(), 400);
            EXPECT_EQ(box.at(3).toReal(), 500) << "the page's media box";
        }
        const QString path = SaveStamped(document, Folder() + QStringLiteral("/unusual.pdf"));
        EXPECT_EQ(QpdfCheck(path), 0);
        EXPECT_TRUE(
            PageText(QStringLiteral("pdftotext"), path, 1).contains(QStringLiteral("Top line")));
        ExpectRenderedAlike(path, 1);
    }
}

TEST_F(HeadFoot, EmptyTextsGiveOnlyTheGraphicsStates)
{
    Document document = MakeStampPdf({2});
    // Taken before stamping, since the document is changed in place. The decoded bytes must come
    // out identical.
    const QByteArray before =
        qx::pdfcore::pageDictionary(document, 0).get("Contents").readDecoded();
    CPF_HeadFootSettings s = Settings();
    StampHeadersAndFooters(document, s);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Forms(document, i).empty());
    EXPECT_EQ(qx::pdfcore::pageDictionary(document, 0).get("Contents").readDecoded(), before);
}

TEST_F(HeadFoot, AnUncoveredCharacterSwitchesThisAndLaterTextsToTheDefaultFont)
{
    Document document = MakeStampPdf({2});
    CPF_HeadFootSettings s = Settings();
    s.fontName = QStringLiteral("Nimbus Roman");
    s.texts[0] = QStringLiteral("plain");
    s.texts[1] = QStringLiteral("check \u2713");
    s.texts[2] = QStringLiteral("after");
    StampHeadersAndFooters(document, s);
    // Fonts are compared by object number, and both sides of each comparison come from this
    // reopened copy, since saving may number objects anew.
    const Document saved =
        Reopened(SaveStamped(document, Folder() + QStringLiteral("/default.pdf")));
    ASSERT_TRUE(saved.isOpen());
    // The index counts forms in name order, so the checks rely on the names sorting in the order
    // of the texts.
    auto font = [&](int page, int index) {
        return Forms(saved, page)[std::size_t(index)].getPath("Resources/Font/F.HeadFoot");
    };
    const std::string asked = font(0, 0).get("BaseFont").toName();
    EXPECT_NE(asked.find("Nimbus"), std::string::npos) << asked;
    // The default font, whatever the user's sans-serif is, draws the check mark and serves
    // the texts after it, on this page and the later ones.
    const Object fallback = font(0, 1);
    EXPECT_EQ(fallback.get("BaseFont").toName().find("Nimbus"), std::string::npos);
    EXPECT_TRUE(FontDrawsCharacter(saved, fallback, U'\u2713'))
        << fallback.get("BaseFont").toName();
    EXPECT_TRUE(FontDrawsCharacter(saved, fallback, U'k'));
    // Nimbus Roman could draw "after", and it did draw "plain" on the first page. Both use the
    // fallback from here on, which shows that the switch lasts for the rest of the run.
    EXPECT_EQ(font(0, 2).objectNumber(), fallback.objectNumber());
    EXPECT_EQ(font(1, 0).objectNumber(), fallback.objectNumber()) << "and on later pages";
}

}  // namespace
}  // namespace qx::fxc::test
