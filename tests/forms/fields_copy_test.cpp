// Pages inserted from another document through the document facade bring their fields: a
// further widget for a field the target has, shared appearance streams copied once, signed
// signatures left out, list options merged, actions leading to the copied page only; a
// replacing page brings its fields the same way.
#include "forms_fixture.h"

#include "forms/fields_copy.h"
#include "pdfcore/page.h"

namespace {

using qx::forms::test::formObjects;
using qx::forms::test::makePdf;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

const std::string kWidget = "/Type /Annot /Subtype /Widget ";

// Page 3 carries 4 status (text, shares stream 9 with 5; its action goes to page 12, not
// copied), 5 other (text, action to its own page), 6 sig (signed), 7 pick (list a, c with c
// selected), 8 blank (unsigned signature).
QByteArray sourcePdf()
{
    return makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /DR "
        "<< /Font << /Helv 10 0 R >> >> /SigFlags 1 >> >>",
        "<< /Type /Pages /Kids [3 0 R 12 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << >> /Annots [4 0 R 5 0 "
        "R "
        "6 0 R 7 0 R 8 0 R] >>",
        "<< " + kWidget +
            "/P 3 0 R /FT /Tx /T (status) /V (s) /Rect [20 340 110 370] /DA (/Helv 12 Tf 0 g) /AP "
            "<< /N 9 0 R >> /A << /S /GoTo /D [12 0 R /Fit] >> >>",
        "<< " + kWidget +
            "/P 3 0 R /FT /Tx /T (other) /V (o) /Rect [20 290 110 320] /DA (/Helv 12 Tf 0 g) /AP "
            "<< /N 9 0 R >> /A << /S /GoTo /D [3 0 R /Fit] >> >>",
        "<< " + kWidget + "/P 3 0 R /FT /Sig /T (sig) /V 11 0 R /Rect [0 0 0 0] >>",
        "<< " + kWidget +
            "/P 3 0 R /FT /Ch /T (pick) /Opt [(a) (c)] /V (c) /I [1] /Rect [20 200 110 260] >>",
        "<< " + kWidget + "/P 3 0 R /FT /Sig /T (blank) /Rect [20 150 110 180] >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 90 30] /Length 18 >>stream\n0 g 0 0 90 30 re "
        "f\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << >> >>",
    });
}

class FieldsCopyTest : public qx::forms::test::FormsTestBase {
protected:
    void SetUp() override
    {
        FormsTestBase::SetUp();
        // 4 status (text), 5 pick (single-select list a, b with a selected).
        std::vector<std::string> objects = formObjects("4 0 R 5 0 R", "4 0 R 5 0 R", "");
        objects.push_back("<< " + kWidget +
            "/P 3 0 R /FT /Tx /T (status) /V (t) /Rect [20 20 110 50] /DA (/Helv 12 Tf 0 g) >>");
        objects.push_back("<< " + kWidget +
            "/P 3 0 R /FT /Ch /T (pick) /Opt [(a) (b)] /V (a) /I [0] /Rect [20 "
            "60 110 120] >>");
        open(objects);
        page();
        ASSERT_NE(form(), nullptr);
        qx::pdfcore::OpenResult opened = Document::openMemory(sourcePdf());
        ASSERT_TRUE(opened.ok());
        sourceDoc = opened.document;
    }
    CPDF_FormField* field(const char* name)
    {
        return core()->fieldByFullName(QString::fromUtf8(name));
    }
    Document sourceDoc;
};

TEST_F(FieldsCopyTest, InsertedPageBringsItsFieldsIntoTheForm)
{
    ASSERT_TRUE(doc()->InsertPagesFromDocument(1, &sourceDoc, {0}, 0, 0, QString()));
    ASSERT_EQ(pdf().pageCount(), 2);
    const Object copiedPage = qx::pdfcore::pageDictionary(pdf(), 1);

    // A field the target has gets a further widget, and the form asks for appearances.
    ASSERT_NE(field("status"), nullptr);
    ASSERT_EQ(field("status")->countControls(), 2);
    EXPECT_TRUE(core()->needAppearances());
    EXPECT_EQ(field("status")->value(), "s");
    // Signed signatures stay behind; unsigned ones come.
    EXPECT_EQ(field("sig"), nullptr);
    ASSERT_NE(field("blank"), nullptr);
    ASSERT_NE(field("other"), nullptr);
    EXPECT_EQ(field("other")->value(), "o");

    // Two sharers of one appearance stream share one copy.
    const Object statusWidget = field("status")->control(1)->widget();
    const Object otherWidget = field("other")->control(0)->widget();
    EXPECT_NE(statusWidget.get("AP").get("N").objectNumber(), 0);
    EXPECT_EQ(statusWidget.get("AP").get("N").objectNumber(),
        otherWidget.get("AP").get("N").objectNumber());
    EXPECT_TRUE(statusWidget.get("DA").toBytes().startsWith("/Helv 12 Tf"));
    EXPECT_TRUE(core()->defaultResources().get("Font").get("Helv").isDictionary());

    // The widgets sit on the copied page; an action leads to the copy of its page, one to a
    // page that was not copied loses its target.
    const Object annots = copiedPage.get("Annots");
    int widgets = 0;
    for (int i = 0; i < annots.size(); ++i)
        widgets += annots.at(i).get("Subtype").isName("Widget") ? 1 : 0;
    EXPECT_EQ(widgets, 4);
    EXPECT_EQ(otherWidget.get("P").objectNumber(), copiedPage.objectNumber());
    EXPECT_EQ(otherWidget.get("A").get("D").at(0).objectNumber(), copiedPage.objectNumber());
    EXPECT_FALSE(statusWidget.get("A").get("D").at(0).isDictionary());

    // A single-select list loses its selection, then takes the source's; "a" is not doubled.
    CPDF_FormField* pick = field("pick");
    ASSERT_NE(pick, nullptr);
    ASSERT_EQ(pick->countOptions(), 3);
    EXPECT_EQ(pick->optionValue(0), "a");
    EXPECT_EQ(pick->optionValue(1), "b");
    EXPECT_EQ(pick->optionValue(2), "c");
    EXPECT_FALSE(pick->isOptionSelected(0));
    EXPECT_TRUE(pick->isOptionSelected(2));

    const QString saved = save(QStringLiteral("copied.pdf"));
    EXPECT_EQ(qpdfCheck(saved), 0);
    qx::pdfcore::OpenResult reopened = Document::open(saved);
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ(reopened.document.pageCount(), 2);
    CPDF_InterForm again(reopened.document);
    ASSERT_NE(again.fieldByFullName(QStringLiteral("status")), nullptr);
    EXPECT_EQ(again.fieldByFullName(QStringLiteral("status"))->countControls(), 2);
    EXPECT_NE(again.fieldByFullName(QStringLiteral("other")), nullptr);
}

TEST_F(FieldsCopyTest, ReplacingPageBringsItsFieldsAsAnInsertedOneDoes)
{
    ASSERT_TRUE(doc()->ReplacePages(0, &sourceDoc, {0}));
    ASSERT_EQ(pdf().pageCount(), 1);
    const Object page = qx::pdfcore::pageDictionary(pdf(), 0);
    // The replaced page's widgets are gone, the replacing page's four are there with values.
    const Object annots = page.get("Annots");
    int widgets = 0;
    for (int i = 0; i < annots.size(); ++i)
        widgets += annots.at(i).get("Subtype").isName("Widget") ? 1 : 0;
    EXPECT_EQ(widgets, 4);
    ASSERT_NE(field("other"), nullptr);
    EXPECT_EQ(field("other")->value(), "o");
    ASSERT_NE(field("status"), nullptr);
    EXPECT_EQ(field("status")->countControls(), 1);
    EXPECT_EQ(field("status")->value(), "s");
    EXPECT_EQ(field("sig"), nullptr);
    ASSERT_NE(field("blank"), nullptr);
    const Object otherWidget = field("other")->control(0)->widget();
    EXPECT_EQ(otherWidget.get("P").objectNumber(), page.objectNumber());
    EXPECT_EQ(otherWidget.get("A").get("D").at(0).objectNumber(), page.objectNumber());

    const QString saved = save(QStringLiteral("replaced.pdf"));
    EXPECT_EQ(qpdfCheck(saved), 0);
    qx::pdfcore::OpenResult reopened = Document::open(saved);
    ASSERT_TRUE(reopened.ok());
    CPDF_InterForm again(reopened.document);
    ASSERT_NE(again.fieldByFullName(QStringLiteral("other")), nullptr);
    EXPECT_EQ(again.fieldByFullName(QStringLiteral("other"))->value(), "o");
    EXPECT_NE(again.fieldByFullName(QStringLiteral("status")), nullptr);
}

// A Replace of two pages of which the second cannot be made (past the target's end): the page
// replaced still brings its fields.
TEST_F(FieldsCopyTest, APartlyFailedReplaceKeepsTheFieldsOfThePageReplaced)
{
    doc()->ReplacePages(0, &sourceDoc, {0, 1});
    ASSERT_EQ(pdf().pageCount(), 1);
    ASSERT_NE(field("other"), nullptr);
    EXPECT_EQ(field("other")->value(), "o");
    ASSERT_NE(field("status"), nullptr);
    EXPECT_EQ(field("status")->value(), "s");
    EXPECT_EQ(field("other")->control(0)->widget().get("P").objectNumber(),
        qx::pdfcore::pageDictionary(pdf(), 0).objectNumber());
}

TEST_F(FieldsCopyTest, ModuleCopiesIntoANewFieldTreeWithDottedNames)
{
    // A source whose field sits under a parent: the target builds the same parent node.
    qx::pdfcore::OpenResult opened = Document::openMemory(makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R] >>",
        "<< /T (addr) /Kids [5 0 R] >>",
        "<< " + kWidget + "/P 3 0 R /Parent 4 0 R /FT /Tx /T (city) /V (Rome) /Rect [0 0 50 20] >>",
    }));
    ASSERT_TRUE(opened.ok());
    Object blank = Object::newDictionary(pdf());
    blank.set("Type", Object::name("Page"));
    blank.set("MediaBox", qx::pdfcore::pageDictionary(pdf(), 0).get("MediaBox"));
    qx::pdfcore::insertPage(pdf(), 1, Object::addIndirect(pdf(), blank));
    ASSERT_EQ(pdf().pageCount(), 2);
    ASSERT_TRUE(module->CopyPageWidgets(core(), 1, &opened.document, 0, 1));
    ASSERT_NE(field("addr.city"), nullptr);
    EXPECT_EQ(field("addr.city")->value(), "Rome");
    const Object fields = core()->acroForm().get("Fields");
    bool parentFound = false;
    for (int i = 0; i < fields.size(); ++i)
        parentFound |= fields.at(i).get("T").toText() == u"addr";
    EXPECT_TRUE(parentFound);
    EXPECT_EQ(qx::pdfcore::pageDictionary(pdf(), 1).get("Annots").size(), 1);
}

}  // namespace
