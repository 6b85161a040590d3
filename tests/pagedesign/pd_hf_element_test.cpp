// The header/footer and Bates numbering elements: placement by the margins in every page
// orientation and crop box, boxes laid out into element forms on a document that is not open
// (as batch runs do), page-content and print-fixed kinds, shared and per-page forms, the
// removal of one kind leaving the other, and numbering carried from file to file.
#include "pd_test_support.h"

#include "interop.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "pagedesign/pd_hf_element.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cmath>
#include <set>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

using HF = CPDE_PDHeaderFooterElement;

// The matrix is read as an array that starts at a, so its members must be consecutive floats in
// the order of the wanted list. Only as many values are compared as the list holds.
void expectMatrix(const Matrix& m, std::initializer_list<float> want, const char* what)
{
    const float* v = &m.a;
    int i = 0;
    for (float w : want) {
        EXPECT_NEAR(v[i], w, 0.01f) << what << " [" << i << "]";
        ++i;
    }
}

// The tolerance of a hundredth of a point absorbs float rounding and is far below a visible shift.
void expectRect(const Rect& r, float x0, float y0, float x1, float y1, const char* what)
{
    EXPECT_NEAR(r.x0, x0, 0.01f) << what;
    EXPECT_NEAR(r.y0, y0, 0.01f) << what;
    EXPECT_NEAR(r.x1, x1, 0.01f) << what;
    EXPECT_NEAR(r.y1, y1, 0.01f) << what;
}

// A page of a 300 x 400 document with the given rotation and crop box.
qx::pdfcore::Object pageWith(Document& doc, int rotate, const Rect* crop = nullptr)
{
    // The new document replaces whatever the caller's variable held, so a page obtained from an
    // earlier call should no longer be used. The page returned belongs to this new document.
    doc = makePdf(1);
    qx::pdfcore::Object page = qx::pdfcore::pageDictionary(doc, 0);
    // A rotation of 0 and a null crop box leave their keys out altogether, so the code under test
    // also meets pages without them.
    if (rotate)
        page.set("Rotate", qx::pdfcore::Object::integer(rotate));
    if (crop) {
        qx::pdfcore::Object box = qx::pdfcore::Object::newArray(doc);
        for (float v : {crop->x0, crop->y0, crop->x1, crop->y1})
            box.append(qx::pdfcore::Object::real(v));
        page.set("CropBox", box);
    }
    return page;
}

TEST(HeaderFooterPlacement, BoxesSitByTheMarginsAsThePageIsShown)
{
    // The default margins are used first: 36 points at top and bottom, 72 at left and right.
    _tagPDE_PD_HAFSETTINGS s(nullptr);
    const Rect text {0, -10, 50, 0};  // 50 wide, 10 high, from the top left corner down
    Document doc;
    // The matrix maps the text's top left corner. Header left has f = 400 - 36 + 10 = 374, so the
    // text's lower edge is at 364, on the margin line. Footer right has e = 300 - 72 - 50 = 178
    // and its upper edge at 36.
    struct Case {
        int rotate, box;
        std::initializer_list<float> matrix;
        const char* what;
    } cases[] = {
        {0, 0, {1, 0, 0, 1, 72, 374}, "header left"},
        {0, 1, {1, 0, 0, 1, 125, 374}, "header centre"},
        {0, 5, {1, 0, 0, 1, 178, 36}, "footer right"},
        {45, 0, {1, 0, 0, 1, 72, 374}, "45 degrees is no turn"},
        {90, 0, {0, 1, -1, 0, 26, 72}, "header left at 90"},
        {-90, 0, {0, -1, 1, 0, 274, 328}, "header left at -90"},
        {270, 0, {0, -1, 1, 0, 274, 328}, "header left at 270"},
        {180, 3, {-1, 0, 0, -1, 228, 364}, "footer left at 180"},
    };
    for (const Case& c : cases) {
        const qx::pdfcore::Object page = pageWith(doc, c.rotate);
        // At 90 degrees the text's x runs up the page. It begins at y = 72, and its lower edge is
        // at x = 26 + 10 = 36, which is the top margin as the page is shown. Rotations of -90 and
        // 270 must give the same matrix.
        expectMatrix(HF::GetBoxMatrix(s, text, page, c.box), c.matrix, c.what);
    }

    // The print-fixed footer spans 50 - h .. 50 with the bottom margin 50, as the page-content
    // footer does; the header's lower edge lies 20 below the top.
    s.topMargin = 20;
    // The two margins now differ from each other and from the defaults, so a mix-up of top and
    // bottom would show.
    s.bottomMargin = 50;
    const qx::pdfcore::Object upright = pageWith(doc, 0);
    expectRect(HF::GetFixedPrintRect(s, text, upright, 4), 125, 40, 175, 50, "fixed footer");
    expectRect(HF::GetFixedPrintRect(s, text, upright, 0), 72, 380, 122, 390, "fixed header");
    const Matrix footer = HF::GetBoxMatrix(s, text, upright, 4);
    // The matrix gives the upper edge of the text, 50. Less the height of 10 this is 40, the lower
    // edge of the print-fixed rectangle above.
    EXPECT_NEAR(footer.f - 10, 40, 0.01f);
    // Filled by GetAppearanceBox as a second result next to the box it returns.
    Matrix ap;
    expectRect(HF::GetAppearanceBox(text, upright, ap), 0, 0, 50, 10, "appearance");
    // The text hangs below its origin, from 0 down to -10. Raising it by 10 makes it fill the
    // appearance box from 0 to 10.
    expectMatrix(HF::GetPlacementMatrix(text, upright), {1, 0, 0, 1, 0, 10}, "placement");
    // Turned a quarter: the header is a column at the unrotated left edge.
    const qx::pdfcore::Object turned = pageWith(doc, 90);
    // The top margin of 20 is now measured from the left edge: the column ends at x = 20 and
    // begins at 20 - 10 = 10. Its length of 50 runs upwards from the left margin, 72.
    expectRect(HF::GetFixedPrintRect(s, text, turned, 0), 10, 72, 20, 122, "fixed header at 90");
    expectRect(HF::GetAppearanceBox(text, turned, ap), 290, 0, 300, 50, "appearance at 90");
    // The box begins at x = 290, and the matrix moves it back by that amount to the origin.
    expectMatrix(ap, {1, 0, 0, 1, -290, 0}, "appearance matrix at 90");
}

TEST(HeaderFooterPlacement, ACropBoxAwayFromTheOriginIsMeasuredFromItsCorner)
{
    _tagPDE_PD_HAFSETTINGS s(nullptr);
    const Rect text {0, -10, 50, 0};
    Document doc;
    // The crop box is 200 x 300 with its lower left corner at 50, 60. Footer left therefore starts
    // at x = 50 + 72 = 122 and has its upper edge at y = 60 + 36 = 96.
    const Rect crop {50, 60, 250, 360};
    const qx::pdfcore::Object page = pageWith(doc, 0, &crop);
    expectRect(HF::GetFixedPrintRect(s, text, page, 3), 122, 86, 172, 96, "fixed footer left");
    expectMatrix(HF::GetBoxMatrix(s, text, page, 3), {1, 0, 0, 1, 122, 96}, "footer left");
    // The shrunk content stays between the margins of the crop box, centred across it.
    const Matrix m = HF::GetShrinkMatrix(s, page);
    // Both default margins of 36 are taken from the crop box's height of 300, which leaves a scale
    // of 228 / 300 = 0.76.
    const float sc = (300.0f - 72) / 300.0f;
    EXPECT_NEAR(m.a, sc, 0.0001f);
    // The lower edge 60 must map to 96 and the upper edge 360 to 324. A scale taken about the
    // page's origin instead of the crop box would miss both.
    EXPECT_NEAR(m.a * 60 + m.f, 60 + 36, 0.01f);
    EXPECT_NEAR(m.a * 360 + m.f, 360 - 36, 0.01f);
    // The middle of the two mapped side edges has to stay at (50 + 250) / 2 = 150.
    EXPECT_NEAR((m.a * 50 + m.e + m.a * 250 + m.e) / 2, 150, 0.01f);
}

// The program is started without opening a document. The tests here mostly build documents in
// memory and hand them to elements directly; the module is needed for its UI manager, which the
// elements take.
class HeaderFooterElement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start());
        module =
            dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
        ASSERT_NE(module, nullptr);
    }
    // The element forms of a page: object numbers of their form streams.
    static std::vector<int> formsOf(const Document& doc, int page, const QByteArray& name)
    {
        // The numbers come in the order of the page's object list and are not sorted or made
        // unique. A test can therefore compare the same position on two pages to see whether they
        // share a form.
        std::vector<int> out;
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, page);
        for (const auto& o : list.objects())
            if (CPDE_PDArtElement::IsElementFormObject(o.get(), name))
                out.push_back(
                    static_cast<const qx::pdfcore::FormObject*>(o.get())->form.objectNumber());
        return out;
    }
    static QStringList markTexts(const Document& doc, int page)
    {
        // Only artifact marks with a Contents entry in a property dictionary count. The texts are
        // listed object by object, in the order of the page's object list.
        QStringList out;
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, page);
        for (const auto& o : list.objects())
            for (const auto& mark : o->marks)
                if (mark.tag == "Artifact" && mark.properties.isDictionary() &&
                    mark.properties.contains("Contents"))
                    out << QString::fromLocal8Bit(mark.properties.get("Contents").toBytes());
        return out;
    }
    // The annotations of a page with the subtype HeaderFooter: their appearance forms.
    static std::vector<int> fixedFormsOf(const Document& doc, int page)
    {
        std::vector<int> out;
        const qx::pdfcore::Object annots = qx::pdfcore::pageDictionary(doc, page).get("Annots");
        for (int i = 0; i < annots.size(); ++i) {
            const qx::pdfcore::Object a = annots.at(i);
            if (a.get("Subtype").toName() != "HeaderFooter")
                continue;
            // The annotation flags are checked in passing, so every test that uses this helper
            // also proves them for the annotations it meets.
            EXPECT_EQ(a.get("F").toInt(), kFixedPrintFlags);
            // The number taken is that of the form Fm0 inside the normal appearance, not that of
            // the appearance stream around it. That inner form is what pages can share.
            const qx::pdfcore::Object fm =
                a.get("AP").get("N").get("Resources").get("XObject").get("Fm0");
            out.push_back(fm.objectNumber());
        }
        return out;
    }
    // Writes the document into the program's folder and lets qpdf check its structure. A qpdf that
    // cannot be started gives a nonzero result, so this check also fails where the tool is not
    // installed.
    QString save(const Document& doc, const QString& name)
    {
        const QString path = program.Folder() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(doc));
        // Closed before qpdf starts, so that the other process finds the complete file.
        f.close();
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        return path;
    }
    static void expectRenderedAlike(const QString& path)
    {
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 1, 144)) {
            // A renderer that did not run counts as a failure of its own, separate from a picture
            // that differs.
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }

    ProgramFixture program;
    CPDE_PageDesignModule* module = nullptr;
};

TEST_F(HeaderFooterElement, PageIndependentBoxesShareOneFormAndPageNumbersGetOneEach)
{
    // 0 puts the boxes into the page content, 1 into annotations that are fixed in print. The
    // sharing of forms must be the same either way.
    for (int fixed : {0, 1}) {
        const Document doc = makePdf(3);
        {
            // The element lives in its own block and is gone before the pages are read, so the
            // checks see what it left in the document.
            HF element(doc, module->GetUIMgr());
            _tagPDE_PD_HAFSETTINGS& s = element.Settings();
            s.fontName = QStringLiteral("Helvetica");
            s.fontSize = 14;
            // The low byte holds the red part, so this value is pure red, which the search for ink
            // below relies on.
            s.color = 0x0000ff;
            s.underline = 1;
            s.fixedPrint = fixed;
            s.headerLeft = QStringLiteral("<<yyyy-mm-dd>>");
            s.footerCenter = QStringLiteral("Page <<1 of n>>");
            s.footerRight = QStringLiteral("A & B");
            ASSERT_EQ(element.Apply(true), kResultDone) << fixed;
        }
        std::vector<std::vector<int>> forms;
        for (int i = 0; i < 3; ++i)
            forms.push_back(fixed ? fixedFormsOf(doc, i) : formsOf(doc, i, "Header"));
        for (int i = 0; i < 3; ++i) {
            // A fatal check, because the lines below index all three forms: the date first, then
            // the page number, then the plain text.
            ASSERT_EQ(forms[size_t(i)].size(), 3u) << fixed << " page " << i;
            // A print-fixed element leaves no form in the page content, and a page-content element
            // has its forms there.
            EXPECT_EQ(formsOf(doc, i, "Header").empty(), bool(fixed));
            // The date box and the plain box are one form on every page; the page number is not.
            EXPECT_EQ(forms[size_t(i)][0], forms[0][0]);
            EXPECT_EQ(forms[size_t(i)][2], forms[0][2]);
            if (i > 0)
                EXPECT_NE(forms[size_t(i)][1], forms[size_t(i - 1)][1]);
        }
        // Page index 1 is the second page, hence Page 2 of 3. The ampersand is stored as typed.
        if (!fixed)
            EXPECT_EQ(markTexts(doc, 1),
                (QStringList {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                    QStringLiteral("Page 2 of 3"), QStringLiteral("A & B")}));
        // The optional-content group of the element is registered and shown.
        const qx::pdfcore::Object ocgs = qx::pdfcore::catalog(doc).get("OCProperties").get("OCGs");
        // The group just added is the last in the array, and at least one entry is required before
        // that last one is read.
        ASSERT_GE(ocgs.size(), 1);
        EXPECT_EQ(ocgs.at(ocgs.size() - 1).get("Name").toText(), QStringLiteral("Headers/Footers"));
        EXPECT_EQ(
            ocgs.at(ocgs.size() - 1).get("Usage").get("PageElement").get("Subtype").toName(), "HF");

        const QString path =
            save(doc, fixed ? QStringLiteral("fixed.pdf") : QStringLiteral("content.pdf"));
        expectRenderedAlike(path);
        // Red ink in the footer band, where the page number is.
        const QImage shown = qx::test::renderOurs(path, 1, 72);
        int red = 0;
        for (int y = 400 - 36; y < 400 - 20; ++y)
            for (int x = 100; x < 200; ++x) {
                const QColor c = shown.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100 ? 1 : 0;
            }
        // Smoothed edges fall outside the colour limits, so the test asks for a number of clearly
        // red pixels and no exact count.
        EXPECT_GT(red, 10) << fixed;
    }
}

TEST_F(HeaderFooterElement, EmptyBoxesAddNothingAndAnUnknownFontBecomesHelvetica)
{
    const Document doc = makePdf(2);
    {
        HF element(doc, module->GetUIMgr());
        // The result is not checked here. What matters is that no form appears on the page when
        // all six boxes are empty.
        element.Apply(true);
    }
    EXPECT_TRUE(formsOf(doc, 0, "Header").empty());
    {
        HF element(doc, module->GetUIMgr());
        // A made-up face name that no installed font should match, which forces the fallback.
        element.Settings().fontName = QStringLiteral("No Such Face 9q");
        element.Settings().headerCenter = QStringLiteral("x");
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, 0);
    QByteArray base;
    for (const auto& o : list.objects())
        if (auto* form = dynamic_cast<const qx::pdfcore::FormObject*>(o.get())) {
            const qx::pdfcore::Object fonts = form->form.get("Resources").get("Font");
            for (const std::string& key : fonts.keys())
                base = QByteArray::fromStdString(fonts.get(key).get("BaseFont").toName());
        }
    // Contains rather than equals, so a base font name with additions around Helvetica also
    // passes.
    EXPECT_TRUE(base.contains("Helvetica")) << base.constData();
}

TEST_F(HeaderFooterElement, EachKindsRemovalLeavesTheOtherKindsForms)
{
    // Each call builds a fresh document and applies two elements to it, leaving three forms on a
    // page: the header's number, the Bates number and the page number that the Bates element adds.
    auto stamped = [&] {
        const Document doc = makePdf(2);
        HF header(doc, module->GetUIMgr());
        header.Settings().headerLeft = QStringLiteral("<<1>>");
        EXPECT_EQ(header.Apply(true), kResultDone);
        CPDE_PDBatesNumberingElement bates(doc, module->GetUIMgr());
        bates.Settings().footerLeft = QStringLiteral("<<Bates Number#6#1>>");
        bates.Settings().footerRight = QStringLiteral("<<1/n>>");
        EXPECT_EQ(bates.Apply(true), kResultDone);
        // Two pages numbered from 1 with six digits give this range, joined by the separator
        // passed in.
        EXPECT_EQ(bates.GetBatesRangeText(QStringLiteral("-")), QStringLiteral("000001-000002"));
        return doc;
    };
    const Document one = stamped();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(formsOf(one, i, "BatesN").size(), 1u);
        // The Bates element's page-number box is marked as a header/footer.
        EXPECT_EQ(formsOf(one, i, "Header").size(), 2u);
    }
    {
        HF header(one, module->GetUIMgr());
        // Removal goes by the kind marked on a form and not by the element that made it. The
        // header's removal therefore also takes the page-number box that came from the Bates
        // element.
        EXPECT_EQ(header.Remove(true), kResultDone);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(formsOf(one, i, "BatesN").size(), 1u);
        EXPECT_TRUE(formsOf(one, i, "Header").empty());
    }
    // A second document is needed because the first has already lost its header forms.
    const Document two = stamped();
    {
        CPDE_PDBatesNumberingElement bates(two, module->GetUIMgr());
        // An element built without any texts is enough to remove what an earlier one applied.
        EXPECT_EQ(bates.Remove(true), kResultDone);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(formsOf(two, i, "BatesN").empty());
        // Both header forms stay, including the one that the removed Bates element had created.
        EXPECT_EQ(formsOf(two, i, "Header").size(), 2u);
    }
    expectRenderedAlike(save(two, QStringLiteral("after-bates-removal.pdf")));
}

// Page numbers and Bates numbers get a form per page, but every one of those forms refers to
// the same resource dictionary, font, settings stream and date, and to one box for texts of one
// size; a header added later in the same font draws with the same font object; the elements
// are still removed.
TEST_F(HeaderFooterElement, PerPageFormsShareOneResourceDictionaryFontAndSettings)
{
    const Document doc = makePdf(4);
    {
        CPDE_PDBatesNumberingElement bates(doc, module->GetUIMgr());
        bates.Settings().headerRight = QStringLiteral("<<1/n>>");
        bates.Settings().footerLeft = QStringLiteral("<<Bates Number#6#1>>");
        ASSERT_EQ(bates.Apply(true), kResultDone);
    }
    std::set<int> laterFonts;
    {
        const Document later = makePdf(2);
        // The first round adds a text that is the same on all pages, the second a page number on
        // top of it. Both ways of making forms have to find the font that is already in the
        // document.
        for (const QString& text : {QStringLiteral("Copy"), QStringLiteral("<<1>>")}) {
            CPDE_PDBatesNumberingElement bates(later, module->GetUIMgr());
            bates.Settings().footerLeft = QStringLiteral("<<Bates Number#6#1>>");
            ASSERT_EQ(bates.Apply(true), kResultDone);
            HF header(later, module->GetUIMgr());
            header.Settings().headerCenter = text;
            ASSERT_EQ(header.Apply(true), kResultDone);
        }
        for (int i = 0; i < 2; ++i) {
            const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(later, i);
            for (const auto& o : list.objects())
                if (const auto* f = dynamic_cast<const qx::pdfcore::FormObject*>(o.get())) {
                    const qx::pdfcore::Object font = f->form.get("Resources").get("Font");
                    for (const std::string& key : font.keys())
                        laterFonts.insert(font.get(key).objectNumber());
                }
        }
    }
    // The set collects over both rounds, both pages and both kinds of element, so a single further
    // font object would make it larger.
    EXPECT_EQ(laterFonts.size(), 1u);
    // A set keeps one entry per object number, so its size tells how many different objects are in
    // use. A value written directly into its parent has no number of its own and is seen as 0,
    // which is why 0 is excluded below.
    std::set<int> forms, resources, fonts, settings, pieceInfos, dates, boxes;
    for (int i = 0; i < 4; ++i) {
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, i);
        for (const auto& o : list.objects()) {
            if (!CPDE_PDArtElement::IsElementFormObject(o.get(), "Header") &&
                !CPDE_PDArtElement::IsElementFormObject(o.get(), "BatesN"))
                continue;
            const qx::pdfcore::Object form =
                static_cast<const qx::pdfcore::FormObject*>(o.get())->form;
            forms.insert(form.objectNumber());
            resources.insert(form.get("Resources").objectNumber());
            const qx::pdfcore::Object font = form.get("Resources").get("Font");
            for (const std::string& key : font.keys())
                fonts.insert(font.get(key).objectNumber());
            // The settings stream is reached through the form's PieceInfo. Sharing PieceInfo
            // implies sharing the settings, but the two PieceInfo dictionaries must also point to
            // one common stream.
            settings.insert(
                form.get("PieceInfo").get("ADBE_CompoundType").get("DocSettings").objectNumber());
            pieceInfos.insert(form.get("PieceInfo").objectNumber());
            dates.insert(form.get("LastModified").objectNumber());
            boxes.insert(form.get("BBox").objectNumber());
        }
    }
    // One date; one box for each of the two numbers, whose digits are all as wide.
    EXPECT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates.count(0), 0u);
    // The texts 1/4 to 4/4 are equally wide, and so are 000001 to 000004. Two sizes, and therefore
    // two box objects, serve all eight forms.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes.count(0), 0u);
    // One PieceInfo for the page numbers, one for the Bates numbers.
    EXPECT_EQ(pieceInfos.size(), 2u);
    EXPECT_EQ(pieceInfos.count(0), 0u);
    // Four pages with two boxes on each. The forms themselves are not shared, because their texts
    // differ from page to page.
    EXPECT_EQ(forms.size(), 8u);
    EXPECT_EQ(resources.size(), 1u);
    EXPECT_GT(*resources.begin(), 0);
    EXPECT_EQ(fonts.size(), 1u);
    EXPECT_GT(*fonts.begin(), 0);
    EXPECT_EQ(settings.size(), 1u);
    expectRenderedAlike(save(doc, QStringLiteral("shared.pdf")));
    {
        // This removes only the four Bates forms. The four page-number forms are marked as headers
        // and need the header element's own removal afterwards.
        CPDE_PDBatesNumberingElement found(doc, module->GetUIMgr());
        EXPECT_EQ(found.Remove(true), kResultDone);
    }
    {
        // The Bates element's page-number box is a header/footer of its own.
        HF header(doc, module->GetUIMgr());
        EXPECT_EQ(header.Remove(true), kResultDone);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(formsOf(doc, i, "Header").empty()) << i;
        EXPECT_TRUE(formsOf(doc, i, "BatesN").empty()) << i;
    }
}

TEST(StampContent, SaveLevelsLeftOpenAreCountedOutsideStringsNamesAndImageData)
{
    struct Case {
        const char* content;
        int open;
        int unmatched;
    };
    // Only a q or Q that stands alone as an operator counts. In the fourth case the escaped
    // parenthesis does not end the string, and the q after it is still text. In the case with qq,
    // the token is a different word, so the Q after it has nothing to close.
    const Case cases[] = {
        {"q 1 0 0 1 5 5 cm q 0 g Q", 1, 0},
        {"q Q", 0, 0},
        {"Q q 0 g", 1, 1},
        {"BT (q \\) q) Tj <71> Tj ET", 0, 0},
        {"/Artifact <</q 1/Q (Q)>> BDC EMC % q q\nq", 1, 0},
        {"BI /W 1 /H 1 /BPC 8 /CS /G ID q Q q\nEI q", 1, 0},
        {"qq Q", 0, 1},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value the function cannot mean, so it has to write the result even when that
        // is 0.
        int unmatched = -1;
        EXPECT_EQ(OpenSaveLevels(c.content, &unmatched), c.open) << c.content;
        EXPECT_EQ(unmatched, c.unmatched) << c.content;
    }
}

// A page opened for appending and read later: the read objects take the stand-in's place,
// between those put before and after, and the page's own stream is still kept.
TEST(StampContent, APageReadAfterAppendingKeepsTheAddedObjectsAroundItsOwn)
{
    const Document doc = makePdf(1);
    // The page's own stream is remembered by its object number, to find the very same object again
    // after the page has been written.
    const int own = qx::pdfcore::pageDictionary(doc, 0).get("Contents").objectNumber();
    const int count = qx::pdfcore::readPageObjects(doc, 0).count();
    CPDE_PDPageContent page(doc, 0);
    page.OpenForAppend();
    ASSERT_TRUE(page.Prepare());
    EXPECT_EQ(page.UnreadIndex(), 0);
    // Builds a filled rectangle. Only the red part of the colour differs between the two that are
    // added.
    auto box = [](float red) {
        auto path = std::make_unique<qx::pdfcore::PathObject>();
        qx::pdfcore::PathSegment segment;
        segment.kind = qx::pdfcore::PathSegment::Rectangle;
        segment.p[0] = {10, 10};
        segment.p[1] = {40, 40};
        path->path.segments.push_back(segment);
        path->fill = qx::pdfcore::PathObject::NonZero;
        path->color.fill.components = {red, 0, 0};
        return path;
    };
    auto& objects = page.Objects().objects();
    objects.insert(objects.begin(), box(0));
    objects.push_back(box(1));
    // The list holds its objects by owning pointers, so these addresses stay good while the list
    // itself grows or is rearranged. They allow a check for identity, not just for equal content.
    const qx::pdfcore::PageObject* before = objects.front().get();
    const qx::pdfcore::PageObject* after = objects.back().get();
    ASSERT_TRUE(page.Parse());
    EXPECT_EQ(page.UnreadIndex(), -1);
    ASSERT_EQ(page.Objects().count(), count + 2);
    EXPECT_EQ(page.Objects().at(0), before);
    EXPECT_EQ(page.Objects().at(count + 1), after);
    CPDE_PDStampStreams streams;
    // The page receives only the address, so streams has to exist until Regenerate has run.
    page.stamp = &streams;
    ASSERT_TRUE(page.Regenerate());
    const qx::pdfcore::Object contents = qx::pdfcore::pageDictionary(doc, 0).get("Contents");
    // One stream for the object in front, the page's own, and one for the object behind. The
    // middle one keeps its object number, so it was not written anew.
    ASSERT_EQ(contents.size(), 3);
    EXPECT_EQ(contents.at(1).objectNumber(), own);
    const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, 0);
    ASSERT_EQ(list.count(), count + 2);
    EXPECT_EQ(list.at(0)->type(), qx::pdfcore::PageObjectType::Path);
    EXPECT_EQ(list.at(count + 1)->type(), qx::pdfcore::PageObjectType::Path);
}

// The stamp goes around the page's content, which is kept as it was: a shared opening stream,
// the page's own streams, and the stamp, after as many restores as the page left open. From
// the second page on, what every page draws alike is a stream the pages share and only the
// page number is the page's own.
TEST_F(HeaderFooterElement, StampsKeepThePageContentAndStandWhereTheyWouldOnABalancedPage)
{
    const Document doc = makePdf(4);
    // Page 2 leaves a scaled state open; page 3 has two content streams.
    qx::pdfcore::Object second = qx::pdfcore::pageDictionary(doc, 1);
    // The q at the start has no matching Q, and the scale by 2 stays in force to the end of the
    // stream. A stamp simply appended would come out at twice its size.
    second.set("Contents",
        qx::pdfcore::Object::newStream(
            doc, "q 2 0 0 2 0 0 cm 0.5 g 20 100 110 10 re f BT /F1 12 Tf 20 20 Td (Page 2) Tj ET"));
    qx::pdfcore::Object third = qx::pdfcore::pageDictionary(doc, 2);
    qx::pdfcore::Object parts = qx::pdfcore::Object::newArray(doc);
    parts.append(third.get("Contents"));
    parts.append(qx::pdfcore::Object::newStream(doc, "0 0 1 rg 40 300 50 50 re f"));
    // The original stream becomes the first part of an array. The stamp must keep both parts and
    // their order.
    third.set("Contents", parts);
    // Object numbers from before the stamping, whether Contents is a single stream or an array.
    std::vector<std::vector<int>> own(4);
    for (int i = 0; i < 4; ++i) {
        const qx::pdfcore::Object c = qx::pdfcore::pageDictionary(doc, i).get("Contents");
        if (c.isArray())
            for (int k = 0; k < c.size(); ++k)
                own[size_t(i)].push_back(c.at(k).objectNumber());
        else
            own[size_t(i)].push_back(c.objectNumber());
    }
    {
        HF element(doc, module->GetUIMgr());
        element.Settings().headerCenter = QStringLiteral("Draft");
        element.Settings().footerRight = QStringLiteral("No. <<1>>");
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    std::set<int> openings;
    std::vector<std::vector<Matrix>> placed(4);
    std::vector<std::vector<int>> stamps(4);
    for (int i = 0; i < 4; ++i) {
        const qx::pdfcore::Object c = qx::pdfcore::pageDictionary(doc, i).get("Contents");
        // Index of the first stamp stream: the shared opening stream is at 0 and the page's own
        // follow it. Page 3 has two of its own, so its stamp starts at 3 and the array has 5
        // entries.
        const int after = int(own[size_t(i)].size()) + 1;
        // One stamp stream on the first page; the shared "Draft" and the number on the others.
        ASSERT_EQ(c.size(), after + (i == 0 ? 1 : 2)) << i;
        openings.insert(c.at(0).objectNumber());
        for (size_t k = 0; k < own[size_t(i)].size(); ++k)
            EXPECT_EQ(c.at(int(k) + 1).objectNumber(), own[size_t(i)][k]) << i;
        QByteArray stamp;
        for (int k = after; k < c.size(); ++k) {
            stamp += c.at(k).readDecoded();
            stamps[size_t(i)].push_back(c.at(k).objectNumber());
        }
        // One Q closes the state saved by the opening stream. Page 2 needs a second one for the q
        // that it left open itself.
        EXPECT_TRUE(stamp.startsWith(i == 1 ? "Q\nQ\n" : "Q\n/")) << i << stamp.constData();
        EXPECT_EQ(stamp.count("(Draft)"), 1) << i;
        // From page 2 on, the last stream holds the page number, counted from 1 while i counts
        // from 0.
        if (i > 0)
            EXPECT_TRUE(c.at(c.size() - 1)
                            .readDecoded()
                            .contains("(No. " + QByteArray::number(i + 1) + ")"))
                << i;
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, i);
        for (const auto& o : list.objects())
            if (CPDE_PDArtElement::IsElementFormObject(o.get(), "Header"))
                placed[size_t(i)].push_back(o->ctm);
    }
    EXPECT_EQ(openings.size(), 1u);
    // Balanced pages 3 and 4 draw "Draft" from one stream; page 2 restores more first.
    EXPECT_EQ(stamps[2][0], stamps[3][0]);
    // The stream that draws Draft on page 2 begins with two restores, so the balanced pages cannot
    // use it.
    EXPECT_NE(stamps[1][0], stamps[2][0]);
    EXPECT_NE(stamps[2][1], stamps[3][1]);
    for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(placed[size_t(i)].size(), 2u) << i;
        for (size_t k = 0; k < 2; ++k) {
            // A scale of 1 on page 2 shows that its leftover factor of 2 no longer acts on the
            // stamp. The height is compared with the first page.
            EXPECT_NEAR(placed[size_t(i)][k].a, 1, 0.001f) << i;
            EXPECT_NEAR(placed[size_t(i)][k].f, placed[0][k].f, 0.01f) << i;
        }
    }
    const QString path = save(doc, QStringLiteral("around.pdf"));
    expectRenderedAlike(path);
    for (int i = 0; i < 4; ++i) {
        QProcess text;
        const QString page = QString::number(i + 1);
        // The tool counts pages from 1. The same number as first and last limits it to one page,
        // and the final dash sends the text to standard output, where it is read below.
        text.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), page, QStringLiteral("-l"), page, path, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished());
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(read.contains(QStringLiteral("Draft"))) << i << read.toStdString();
        EXPECT_TRUE(read.contains(QStringLiteral("No. ") + page)) << i << read.toStdString();
    }
    {
        // Removal must also work on stamps that are spread over shared and separate streams.
        HF element(doc, module->GetUIMgr());
        EXPECT_EQ(element.Remove(true), kResultDone);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(formsOf(doc, i, "Header").empty()) << i;
}

TEST_F(HeaderFooterElement, BatesNumbersContinueAcrossTheFilesOfARun)
{
    // In the second case, indexes 3 to 5 mean pages 4 to 6. The first file has only three pages
    // and uses no number, so the second file still starts at 100 and numbers its pages 4 and 5.
    struct Case {
        int start, end;  // page range, -1 -1 for all pages
        std::vector<int> pages;
        std::vector<QString> ranges;
    } cases[] = {
        {-1, -1, {3, 2}, {QStringLiteral("000100-000102"), QStringLiteral("000103-000104")}},
        {3, 5, {3, 5}, {QString(), QStringLiteral("000100-000101")}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CPDE_PDBatesNumberingElement> previous;
        for (size_t f = 0; f < c.pages.size(); ++f) {
            const Document doc = makePdf(c.pages[f]);
            auto element = std::make_unique<CPDE_PDBatesNumberingElement>(doc, module->GetUIMgr());
            element->Settings().footerRight = QStringLiteral("<<Bates Number#6#100>>");
            element->Settings().start = c.start;
            element->Settings().end = c.end;
            // The numbers have to be handed on before Apply, which draws them. The first file has
            // no predecessor and starts from the 100 in its token.
            if (previous)
                EXPECT_EQ(element->ContinueNumbering(previous.get()), 1);
            // The result is not checked because the first file of the second case has no page in
            // its range; the range text below covers both outcomes.
            element->Apply(true);
            EXPECT_EQ(element->GetBatesRangeText(QStringLiteral("-")), c.ranges[f])
                << c.start << " file " << f;
            // The element is kept for one more round, since the next file's element reads from it
            // where to go on.
            previous = std::move(element);
        }
    }
    // Only a Bates element hands on its numbers.
    const Document doc = makePdf(1);
    HF header(doc, module->GetUIMgr());
    CPDE_PDBatesNumberingElement bates(doc, module->GetUIMgr());
    // 0 tells that a header/footer element was refused as predecessor; a Bates element gives 1
    // above.
    EXPECT_EQ(bates.ContinueNumbering(&header), 0);
}

TEST_F(HeaderFooterElement, ShrinkScalesTheContentBetweenTheMargins)
{
    const Document doc = makePdf(1);
    {
        HF element(doc, module->GetUIMgr());
        element.Settings().shrink = 1;
        element.Settings().footerCenter = QStringLiteral("<<1>>");
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    // The grey bar 40..260 x 200..220 of the 300 x 400 page, scaled by 328 / 400 about the
    // page's middle and lifted by the bottom margin.
    const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, 0);
    const qx::pdfcore::PageObject* bar = nullptr;
    for (const auto& o : list.objects())
        if (o->type() == qx::pdfcore::PageObjectType::Path && !bar)
            bar = o.get();
    ASSERT_NE(bar, nullptr);
    const float s = 328.0f / 400.0f;
    // With s = 0.82 the left edge moves to 40 * 0.82 + 150 * 0.18 = 59.8 and the lower edge to 200
    // * 0.82 + 36 = 200.
    expectRect(bar->bounds(), 40 * s + 150 * (1 - s), 200 * s + 36, 260 * s + 150 * (1 - s),
        220 * s + 36, "shrunk bar");
    // The stamp is still one separate form after the page's content has been scaled.
    EXPECT_EQ(formsOf(doc, 0, "Header").size(), 1u);
}

TEST_F(HeaderFooterElement, OnATurnedPageBothKindsReadAcrossTheShownTopAndRenderAlike)
{
    for (int fixed : {0, 1}) {
        const Document doc = makePdf(2);
        // Only the second page is turned. The first stays upright, so both orientations occur in
        // one document.
        qx::pdfcore::pageDictionary(doc, 1).set("Rotate", qx::pdfcore::Object::integer(90));
        {
            HF element(doc, module->GetUIMgr());
            element.Settings().fixedPrint = fixed;
            element.Settings().fontName = QStringLiteral("Helvetica");
            element.Settings().fontSize = 14;
            element.Settings().color = 0x0000ff;
            element.Settings().headerLeft = QStringLiteral("HEADER");
            ASSERT_EQ(element.Apply(true), kResultDone);
        }
        const QString path = save(doc, QStringLiteral("turned%1.pdf").arg(fixed));
        expectRenderedAlike(path);
        // Shown 400 wide and 300 high: the red text starts 72 from the left, its lower edge 36
        // below the top, and it is wider than high (it reads across).
        const QImage shown = qx::test::renderOurs(path, 1, 72);
        // A width of 400 for a page 300 wide confirms that the rotation was applied, on which the
        // positions below depend.
        ASSERT_EQ(shown.width(), 400);
        // Starts as a null rectangle. Uniting it with a one-pixel rectangle for each red pixel
        // grows it to the bounds of the ink, and it stays empty if none is found.
        QRect ink;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100)
                    ink |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(ink.isEmpty()) << fixed;
        EXPECT_NEAR(ink.left(), 72, 3) << fixed;
        // Five pixels of tolerance, because the ink of the letters does not reach down to the
        // lower edge of the text box.
        EXPECT_NEAR(ink.bottom(), 36, 5) << fixed;
        EXPECT_GT(ink.width(), 2 * ink.height()) << fixed;
    }
}

}  // namespace

TEST_F(HeaderFooterElement, OnAFileOpenedAgainEveryPageIsSearchedAndCleared)
{
    constexpr int kLong = 8;
    // The lambda limits the life of the stamped document and its element. After it only the saved
    // file is left, and the program reads that afresh.
    const QString path = [&] {
        const Document stamped = makePdf(kLong);
        HF element(stamped, module->GetUIMgr());
        element.Settings().fixedPrint = 1;
        element.Settings().footerCenter = QStringLiteral("<<1>>");
        EXPECT_EQ(element.Apply(true), kResultDone);
        return save(stamped, QStringLiteral("fixed-footers.pdf"));
    }();
    ASSERT_TRUE(program.Open(path));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // A reference to the open document's own data, so the removal below is visible through it
    // without saving.
    const Document& pdf = *doc->GetPDFDocument();
    // The last page must not be parsed yet. Otherwise the test could pass although Remove covers
    // only the pages that the view has loaded.
    ASSERT_FALSE(doc->GetPage(kLong - 1)->IsParsed());
    {
        // Here the element is built on the program's open document, unlike the other tests of this
        // fixture, which pass a document in memory.
        HF element(doc, module->GetUIMgr());
        ASSERT_EQ(element.Remove(true), kResultDone);
    }
    // Pages the view has not loaded lose their boxes too.
    for (int page = 0; page < kLong; ++page)
        EXPECT_TRUE(fixedFormsOf(pdf, page).empty()) << page;
}
