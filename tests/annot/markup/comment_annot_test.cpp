// Text-markup comments on real documents: the appearance content of each subtype, the caret's
// form, the highlight's blend group and the XFDF attributes, kept valid through a save.
#include "markup_fixture.h"

#include "annot/markup/comment_annot.h"

#include "interop.h"
#include "pdfcore/save.h"

#include <pugixml.hpp>

#include <QColor>
#include <QImage>

#include <QRegularExpression>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

// Makes the real comment class for its subtype, so that the annotations of a test page are the
// objects under test. It keeps no pointer to what it creates.
class CommentHandler : public TestHandler {
public:
    using TestHandler::TestHandler;
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new CPDE_CommentAnnot(core, page);
    }
};

class CommentAnnotTest : public AnnotTestBase {
protected:
    void SetUp() override
    {
        // The base must run first, because the handlers are registered with the module it
        // provides. The module gets only their addresses; the handlers themselves are members of
        // this fixture.
        AnnotTestBase::SetUp();
        for (CommentHandler* h : {&highlight, &underline, &strikeOut, &squiggly, &caret})
            module->RegisterAnnotHandler(h);
    }

    // Opens a document whose single page has one annotation of the given subtype, with the entries
    // spliced in as raw PDF syntax. A failed cast is reported without stopping, since a fatal
    // assertion cannot be used in a function that returns a value; the caller then gets null.
    CPDE_CommentAnnot* single(const std::string& subtype, const std::string& entries,
        const std::string& rect = "0 0 120 60")
    {
        open({pageWithAnnots(
            "<< /Type /Annot /Subtype /" + subtype + " /Rect [" + rect + "] " + entries + " >>",
            "BT /Helv 24 Tf 10 20 Td (Text) Tj ET")});
        auto* a = dynamic_cast<CPDE_CommentAnnot*>(annot(0));
        EXPECT_NE(a, nullptr);
        return a;
    }

    // Reads the decoded normal appearance stream. The test documents carry no appearance of their
    // own, so UpdateAppearance has to run first.
    QByteArray appearance(CPDE_CommentAnnot* a)
    {
        return a->GetAnnotDict().get("AP").get("N").readDecoded();
    }

    // Saves the document as it stands now and lets qpdf check the result; call it after the
    // appearance is built so that the new objects are included.
    void expectValidFile()
    {
        EXPECT_TRUE(
            qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);
    }

    // Counts matches that do not overlap. Counting " l " still finds every line operator, because
    // coordinates stand between two of them.
    static int count(const QByteArray& text, const char* pattern)
    {
        return int(QString::fromLatin1(text).count(QRegularExpression(QLatin1String(pattern))));
    }

    CommentHandler highlight {"Highlight"};
    CommentHandler underline {"Underline"};
    CommentHandler strikeOut {"StrikeOut"};
    CommentHandler squiggly {"Squiggly"};
    CommentHandler caret {"Caret"};
};

TEST_F(CommentAnnotTest, AnswersItsCapabilities)
{
    CPDE_CommentAnnot* a = single("Underline", "");
    EXPECT_EQ(a->GetSubtype(), "Underline");
    EXPECT_EQ(a->GetAppearancePropertyMask(), 0x880);
    EXPECT_EQ(a->GetGeneralPropertyMask(), 0x43);
    EXPECT_EQ(a->IsEditableMarkup(), 0);
    EXPECT_EQ(a->CanShowHistory(), 1);
    // Without quadrilaterals the appearance is the colour operator alone.
    a->UpdateAppearance();
    // With no /C entry the colour is black, written with the stroking operator since this subtype
    // draws lines.
    EXPECT_EQ(appearance(a), "/TransGs gs 0.000000 0.000000 0.000000 RG ");
    expectValidFile();
}

TEST_F(CommentAnnotTest, HighlightFillsEveryQuadAsAMultiplyGroup)
{
    CPDE_CommentAnnot* a = single("Highlight",
        "/C [1 1 0] /CA 0.5 /QuadPoints [10 50 60 50 10 30 60 30 10 20 110 20 10 0 110 0]");
    a->UpdateAppearance();
    // /QuadPoints lists the upper pair and then the lower pair, each from left to right. The path
    // swaps the last two corners so that the outline runs round the box instead of crossing
    // itself: (10, 50), (60, 50), (60, 30), (10, 30). Each quad is filled on its own.
    EXPECT_EQ(appearance(a),
        "/TransGs gs 1.000000 1.000000 0.000000 rg  "
        "10.000 50.000 m 60.000 50.000 l 60.000 30.000 l 10.000 30.000 l h f\n"
        "10.000 20.000 m 110.000 20.000 l 110.000 0.000 l 10.000 0.000 l h f\n");
    const Object n = a->GetAnnotDict().get("AP").get("N");
    EXPECT_TRUE(n.get("Group").get("S").isName("Transparency"));
    const Object gs = n.get("Resources").get("ExtGState").get("TransGs");
    // Multiply keeps dark page content readable under the fill, and the annotation's /CA ends up
    // in the same graphics state.
    EXPECT_TRUE(gs.get("BM").isName("Multiply"));
    EXPECT_FLOAT_EQ(float(gs.get("CA").toReal()), 0.5f);
    expectValidFile();
}

TEST_F(CommentAnnotTest, LinesFollowTheQuadHeight)
{
    struct Case {
        const char* subtype;
        int height;
        const char* line;
    };
    // The line width is an eighth of the quad height: 8 gives 1 and 24 gives 3. The underline sits
    // one line width above the bottom edge, the strikeout at half the height, 12.
    const Case cases[] = {
        {"Underline", 8, "1.000 w 0.000 1.000 m 100.000 1.000 l S\n"},
        {"Underline", 24, "3.000 w 0.000 3.000 m 100.000 3.000 l S\n"},
        {"StrikeOut", 24, "3.000 w 0.000 12.000 m 100.000 12.000 l S\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        const std::string h = std::to_string(c.height);
        // The four trailing sevens are half a quad; an incomplete group must draw nothing.
        CPDE_CommentAnnot* a = single(
            c.subtype, "/C [0 0 1] /QuadPoints [0 " + h + " 100 " + h + " 0 0 100 0 7 7 7 7]");
        a->UpdateAppearance();
        EXPECT_EQ(appearance(a), QByteArray("/TransGs gs 0.000000 0.000000 1.000000 RG ") + c.line);
        expectValidFile();
        closeDocument();
    }
}

// For height 16 the line width is 16 / 8 = 2 and the wave moves in steps of 16 / 4 = 4, swinging
// between y 4 and y 0. It takes 26 steps to reach x 104, one beyond the end at 100; after an even
// number of steps it is back at y 4.
TEST_F(CommentAnnotTest, SquigglyWaveRunsOneStepPastTheEnd)
{
    CPDE_CommentAnnot* a = single("Squiggly", "/QuadPoints [0 16 100 16 0 0 100 0]");
    a->UpdateAppearance();
    const QByteArray ap = appearance(a);
    EXPECT_TRUE(ap.contains("RG 2.000 w 0.000 4.000 m 4.000 0.000 l 8.000 4.000 l "))
        << ap.constData();
    EXPECT_EQ(count(ap, " l "), 26);
    EXPECT_TRUE(ap.endsWith(" 104.000 4.000 l S\n")) << ap.constData();

    // Too short for a wave: nothing at all.
    QByteArray content;
    // Corners in /QuadPoints order, so the quad is 16 high but only 0.001 wide. Not even the line
    // width may be written for it.
    const float xs[4] = {0, 0.001f, 0, 0.001f};
    const float ys[4] = {16, 16, 0, 0};
    a->AppendSquigglyPath(xs, ys, content);
    EXPECT_TRUE(content.isEmpty());
    expectValidFile();
}

TEST_F(CommentAnnotTest, CaretDrawsAWedgeInItsOwnForm)
{
    CPDE_CommentAnnot* a = single("Caret", "/C [1 0 0] /CA 0.8 /RD [1 1 1 1]", "20 30 30 40");
    // Only the signs of the two scales survive: 2 becomes 1 and -3 becomes -1. The offset 9, 9 is
    // not kept either and reads back as 1, 1.
    a->SetCaretMatrix(2, 0, 0, -3, 9, 9);
    EXPECT_EQ(a->GetCaretMatrix(), (Matrix {1, 0, 0, -1, 1, 1}));
    a->UpdateAppearance();
    // The 10 unit /Rect less the /RD margin of 1 on each side leaves a wedge 8 wide with its tip
    // at x 4. The form's box adds the margins again, from -1 to 9.
    EXPECT_EQ(appearance(a),
        "/XTTrans gs   1.000 0.000 0.000 RG 0.9999 w 0 0 m\n4.0000 4.9995 l\n8.0000 0 l\n S ");
    const Object n = a->GetAnnotDict().get("AP").get("N");
    const Object bbox = n.get("BBox");
    ASSERT_EQ(bbox.size(), 4);
    EXPECT_EQ(bbox.at(0).toReal(), -1);
    EXPECT_EQ(bbox.at(2).toReal(), 9);
    EXPECT_EQ(n.get("Matrix").at(3).toReal(), -1);
    // Unlike the highlight, the caret blends normally, and its opacity is read here from the fill
    // entry "ca".
    const Object xt = n.get("Resources").get("ExtGState").get("XTTrans");
    EXPECT_TRUE(xt.get("BM").isName("Normal"));
    EXPECT_FLOAT_EQ(float(xt.get("ca").toReal()), 0.8f);
    expectValidFile();
}

TEST_F(CommentAnnotTest, XfdfCoordsFringeAndSymbol)
{
    CPDE_CommentAnnot* a = single("Caret", "/RD [1 1 1 1]");
    pugi::xml_document xml;
    pugi::xml_node in = xml.append_child("caret");
    in.append_attribute("coords") = "1,2,3,4,5,6,7,8";
    in.append_attribute("fringe") = "2,3,4,5";
    in.append_attribute("symbol") = "Paragraph";
    a->ImportFromXfdf(in);
    EXPECT_EQ(a->GetAnnotDict().get("QuadPoints").size(), 8);
    // The symbol's word is stored as a short name and turned back into a word on export, in lower
    // case whatever the case of the input.
    EXPECT_TRUE(a->GetAnnotDict().get("Sy").isName("p"));
    Rect fringe;
    a->GetFringe(&fringe);
    EXPECT_EQ(fringe, (Rect {2, 3, 4, 5}));
    // A caret with a symbol gets no wedge.
    a->UpdateAppearance();
    EXPECT_FALSE(appearance(a).contains(" m\n"));

    // Exports into a fresh element, so that the attributes found there can only come from the
    // annotation and not from the imported node.
    pugi::xml_node out = xml.append_child("caret");
    a->ExportToXfdf(out);
    EXPECT_STREQ(out.attribute("coords").value(),
        "1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,8.000000");
    EXPECT_STREQ(out.attribute("fringe").value(), "2.000000,3.000000,4.000000,5.000000");
    EXPECT_STREQ(out.attribute("symbol").value(), "paragraph");

    // Pieces that are not finite numbers leave the entries as they were.
    for (const char* bad : {"1,2,nan,4,5,6,7,8", "1,2,inf,4,5,6,7,8", "1,,3", "x"}) {
        pugi::xml_node e = xml.append_child("caret");
        e.append_attribute("coords") = bad;
        e.append_attribute("fringe") = bad;
        a->ImportFromXfdf(e);
        EXPECT_EQ(a->GetAnnotDict().get("QuadPoints").at(2).toReal(), 3) << bad;
        a->GetFringe(&fringe);
        EXPECT_EQ(fringe, (Rect {2, 3, 4, 5})) << bad;
    }
    expectValidFile();
}

TEST_F(CommentAnnotTest, EverySubtypeRendersAlikeElsewhere)
{
    // A black bar under a yellow highlight, and the other subtypes side by side below it.
    const std::string annots =
        "<< /Type /Annot /Subtype /Highlight /Rect [50 690 250 740] /C [1 1 0] "
        "/QuadPoints [50 740 250 740 50 690 250 690] >>"
        "<< /Type /Annot /Subtype /Underline /Rect [50 600 250 624] /C [0 0 1] "
        "/QuadPoints [50 624 250 624 50 600 250 600] >>"
        "<< /Type /Annot /Subtype /StrikeOut /Rect [50 540 250 564] /C [1 0 0] "
        "/QuadPoints [50 564 250 564 50 540 250 540] >>"
        "<< /Type /Annot /Subtype /Squiggly /Rect [50 480 250 504] /C [0 0.5 0] "
        "/QuadPoints [50 504 250 504 50 480 250 480] >>"
        "<< /Type /Annot /Subtype /Caret /Rect [300 480 340 520] /C [1 0 1] /RD [1 1 1 1] >>";
    open({pageWithAnnots(annots, "0 g 100 700 100 30 re f")});
    for (int i = 0; i < 5; ++i) {
        auto* a = dynamic_cast<CPDE_CommentAnnot*>(annot(i));
        ASSERT_NE(a, nullptr) << i;
        // The caret's matrix has to be set before its appearance is built, as the form takes its
        // /Matrix from it.
        if (a->GetSubtype() == "Caret")
            a->SetCaretMatrix(1, 0, 0, 1, 0, 0);
        a->UpdateAppearance();
    }
    // The renderers work on a file, so the document is written to disk; the check that follows
    // stops the test before a broken file is rendered.
    const QString file = dir.filePath(QStringLiteral("comments.pdf"));
    qx::pdfcore::saveToFile(*doc()->GetPDFDocument(), file);
    ASSERT_TRUE(
        qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);

    // Multiplied over the page: the bar stays black, the paper beside it turns yellow.
    const QImage ours = qx::test::renderOurs(file, 0, 72);
    ASSERT_FALSE(ours.isNull());
    // At 72 dpi one pixel is one point, and image rows count from the top, hence 792 - y. At y 715
    // both samples lie in the highlight (690 to 740): x 150 is inside the bar (100 to 200), x 70
    // is left of it.
    const QColor bar = ours.pixelColor(150, 792 - 715);
    const QColor paper = ours.pixelColor(70, 792 - 715);
    EXPECT_LT(bar.red() + bar.green() + bar.blue(), 60);
    EXPECT_GT(paper.red(), 200);
    EXPECT_GT(paper.green(), 200);
    EXPECT_LT(paper.blue(), 60);
    // The underline in blue, three units above its bottom edge.
    const QColor underline = ours.pixelColor(150, 792 - 603);
    EXPECT_GT(underline.blue(), 150);
    EXPECT_LT(underline.red(), 100);

    // The result of "gs" is passed over; every other renderer that reports must agree with ours.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
}

}  // namespace
