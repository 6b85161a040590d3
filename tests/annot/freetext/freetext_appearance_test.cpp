// Free-text appearance streams and undo items: the frame, the opacity state, each kind's
// drawing, and undo and redo of property, move, text and creation steps.
#include "freetext_fixture.h"

#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_undo.h"
#include "pdfcore/number_format.h"

namespace qx::annot::test {
namespace {

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// The appearance tests call UpdateAppearance and then search the decoded normal stream for
// operators, often as exact text, so they depend on both the number format and the order of
// drawing. The undo tests make each change themselves, with a PDE_FreeTextGeometry snapshot read
// before and another after it. The undo item is built from the two snapshots once the change is in
// place, so Undo comes first and Redo second. Later steps start from the state that the last Redo
// left.
std::vector<double> numbers(const Object& array)
{
    std::vector<double> out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array.at(i).toReal());
    return out;
}

class FreeTextAppearanceTest : public FreeTextTest {
protected:
    // The stream is looked up on each call, so a check made after an undo or redo sees the one
    // that is in the dictionary at that moment.
    Object normal(CPDE_FreeTextAnnot* a) { return a->GetAnnotDict().get("AP").get("N"); }
    // Decoding first lets the tests search for plain operators whatever filter the stream uses.
    QByteArray content(CPDE_FreeTextAnnot* a) { return normal(a).readDecoded(); }
};

// The expected streams in this suite rely on this form: whole numbers have no decimal point,
// trailing zeros are dropped, and a third stops after six decimals.
TEST(FreeTextNumbers, TheCoreFloatForm)
{
    EXPECT_EQ(qx::pdfcore::formatFloat(12), "12");
    EXPECT_EQ(qx::pdfcore::formatFloat(0.5f), "0.5");
    EXPECT_EQ(qx::pdfcore::formatFloat(1.0f / 3), "0.333333");
}

TEST_F(FreeTextAppearanceTest, OpacityBelowOneHundredAddsTheGraphicsState)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [100 500 200 540] /BS << /W 1 >> "
               "/DA (/Helv 12 Tf 1 0 0 rg) /RC (<body><p>Hi</p></body>) >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [100 500 200 540] /BS << /W 1 >> "
               "/DA (/Helv 12 Tf 1 0 0 rg) /CA 0.6 >>");
    CPDE_FreeTextAnnot* opaque = freeTextAnnot(0);
    opaque->UpdateAppearance();
    EXPECT_FALSE(content(opaque).contains(" gs\n"));
    EXPECT_FALSE(normal(opaque).get("Resources").get("ExtGState").contains("QelPDFFreetext"));
    EXPECT_TRUE(content(opaque).contains("BT\n"));
    EXPECT_TRUE(normal(opaque).get("Resources").get("Font").size() >= 1) << "the text's font";

    CPDE_FreeTextAnnot* translucent = freeTextAnnot(1);
    translucent->UpdateAppearance();
    // The state has to be the first operator, because it affects only what is drawn after it.
    EXPECT_TRUE(content(translucent).startsWith("/QelPDFFreetext gs\n"));
    const Object gs = normal(translucent).get("Resources").get("ExtGState").get("QelPDFFreetext");
    // "ca" applies to fills and "CA" to strokes, so both are needed for text and border to fade
    // alike.
    EXPECT_NEAR(gs.get("ca").toReal(), 0.6, 1e-4);
    EXPECT_NEAR(gs.get("CA").toReal(), 0.6, 1e-4);
}

TEST_F(FreeTextAppearanceTest, BoxBordersDashesTypewriterFillAndCalloutLine)
{
    openAnnots(
        "<< /Type /Annot /Subtype /FreeText /Rect [100 500 200 503] /BS << /W 2 >> "
        "/DA (1 0 0 rg) >>"
        "<< /Type /Annot /Subtype /FreeText /Rect [100 500 200 540] /BS << /W 1 /S /D /D [3] >> "
        "/DA (0 0 1 rg) >>"
        "<< /Type /Annot /Subtype /FreeText /IT /FreeTextTypewriter /Rect [100 500 200 540] "
        "/C [1 1 0] /DA (0 g) >>"
        "<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [50 450 250 560] "
        "/RD [0 0 0 0] /CL [60 460 90 500 100 500] /BS << /W 1 >> /DA (1 0 0 rg) >>");
    CPDE_FreeTextAnnot* thin = freeTextAnnot(0);
    thin->UpdateAppearance();
    // Edit space starts at the text rectangle's top left: the box is (-2, -1.5) to (98, 1.5).
    EXPECT_EQ(content(thin), QByteArray("q\n1 0 0 rg\n-2 -1.5 100 3 re f\nQ\n"))
        << "too low for a border: one filled rectangle, no text";

    CPDE_FreeTextAnnot* dashed = freeTextAnnot(1);
    dashed->UpdateAppearance();
    // The single dash length 3 is doubled to [3 3]. The origin is (101, 539), one border width
    // inside the corner, so the box runs from (-1, -39) to (99, 1). The stroke is centred on its
    // path, which therefore lies half a width further in: -0.5 -38.5, 99 wide and 39 high.
    EXPECT_TRUE(content(dashed).contains("0 0 1 RG\n1 w\n[3 3] 0 d\n-0.5 -38.5 99 39 re S\n"))
        << content(dashed).constData();

    CPDE_FreeTextAnnot* typewriter = freeTextAnnot(2);
    typewriter->UpdateAppearance();
    EXPECT_TRUE(content(typewriter).startsWith("q\n1 1 0 rg\n"));
    EXPECT_FALSE(content(typewriter).contains(" w\n")) << "no border";
    // The fill's corner is taken from the stream's own BBox, so the check does not depend on where
    // the edit space has its origin; only the size, 100 by 40, is fixed.
    const std::vector<double> bbox = numbers(normal(typewriter).get("BBox"));
    ASSERT_EQ(bbox.size(), 4u);
    EXPECT_TRUE(content(typewriter)
                    .contains(QByteArray::fromStdString(qx::pdfcore::formatFloat(float(bbox[0]))) +
                        ' ' + QByteArray::fromStdString(qx::pdfcore::formatFloat(float(bbox[1]))) +
                        " 100 40 re f\n"))
        << "the fill covers the BBox";

    CPDE_FreeTextAnnot* callout = freeTextAnnot(3);
    // The start ending is cleared before the stream is built, so that no arrow adds path operators
    // to those counted below.
    callout->SetLineEndingStart(0);
    callout->UpdateAppearance();
    const QByteArray c = content(callout);
    const int stroke = c.indexOf("S\n");
    const int line = c.indexOf(" m\n");
    ASSERT_GE(stroke, 0);
    EXPECT_LT(stroke, line) << "the empty ending is still stroked first";
    EXPECT_TRUE(c.contains(" l S\n"));
    // Three points in "CL" give one move and two line segments, first to the knee and then to the
    // end.
    EXPECT_EQ(c.count(" l"), 2) << "start, knee, end";
}

TEST_F(FreeTextAppearanceTest, AQuarterTurnSwapsTheBBoxAndRotatesTheMatrix)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [100 500 140 600] /BS << /W 1 >> "
               "/Rotate 90 /DA (1 0 0 rg) >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot();
    a->UpdateAppearance();
    const std::vector<double> bbox = numbers(normal(a).get("BBox"));
    ASSERT_EQ(bbox.size(), 4u);
    // The rectangle is 40 wide and 100 high, but the content is laid out unturned, so the BBox is
    // 100 wide and 40 high.
    EXPECT_NEAR(bbox[2] - bbox[0], 100, 0.01);
    EXPECT_NEAR(bbox[3] - bbox[1], 40, 0.01);
    const std::vector<double> m = numbers(normal(a).get("Matrix"));
    ASSERT_EQ(m.size(), 6u);
    // The matrix sends (x, y) to (-y, x), a quarter turn counterclockwise. No offset is needed,
    // since a PDF viewer fits the transformed BBox to the annotation's rectangle.
    EXPECT_EQ((std::vector<double> {m[0], m[1], m[2], m[3]}), (std::vector<double> {0, 1, -1, 0}));
    EXPECT_NEAR(m[4], 0, 1e-4);
    EXPECT_NEAR(m[5], 0, 1e-4);
}

TEST_F(FreeTextAppearanceTest, TheTextTakesTheSizeOfDaUnlessDsOrItsSpansNameOne)
{
    // The rows show an order of precedence: a size in a span of "RC" wins over "DA", and so does
    // one in "DS". A "DS" that names only a colour leaves the size of "DA", 24, in force.
    const struct {
        const char* extra;  // entries besides /Rect and /Contents (HH)
        double size;        // of every Tf in the appearance
    } cases[] = {
        {"/DA (/Helv 8 Tf 0 g)", 8},
        {"/DA (/Helv 12 Tf 0 g)", 12},
        {"/DA (/Helv 24 Tf 0 g)", 24},
        {"/DA (/Helv 10.5 Tf 1 0 0 rg)", 10.5},
        {"/DA (/Helv 0 Tf 0 g)", 12},  // no automatic size: the editor's
        {"/IT /FreeTextTypewriter /DA (/Helv 24 Tf 0 g)", 24},
        {"/DA (/Helv 24 Tf 0 g) /DS (color:#FF0000)", 24},
        {"/DA (/Helv 24 Tf 0 g) /DS (font: Helvetica ,sans-serif 10.00pt;color:#000000)", 10},
        {"/DA (/Helv 24 Tf 0 g) /RC (<body><p><span style=\"font-size:16pt\">HH</span></p>"
         "</body>)",
            16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        // Each row needs a document of its own, so the previous one is closed before the next is
        // opened.
        closeDocument();
        openAnnots(std::string("<< /Type /Annot /Subtype /FreeText /Rect [100 500 300 560] "
                               "/Contents (HH) ") +
            c.extra + " >>");
        CPDE_FreeTextAnnot* a = freeTextAnnot();
        ASSERT_NE(a, nullptr);
        a->UpdateAppearance();
        // Line breaks and repeated spaces become single spaces, so that each operand and operator
        // is one token. The font size is then the token just before "Tf".
        const QList<QByteArray> tokens = content(a).simplified().split(' ');
        int fonts = 0;
        for (qsizetype i = 1; i < tokens.size(); ++i) {
            if (tokens[i] != "Tf")
                continue;
            ++fonts;
            EXPECT_NEAR(tokens[i - 1].toDouble(), c.size, 0.01) << content(a).constData();
        }
        // Without this check a stream that sets no font would pass, because the loop would have
        // compared nothing.
        EXPECT_GE(fonts, 1) << content(a).constData();
    }
}

TEST_F(FreeTextAppearanceTest, UndoItemsRestoreColoursGeometryAndText)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [100 450 250 560] "
               "/RD [0 0 0 0] /CL [60 460 100 500] /BS << /W 1 >> /DA (1 0 0 rg) "
               "/Contents (old) /RC (<body><p>old</p></body>) >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot();
    IPDE_PEPage* p = page();
    const Object dict = a->GetAnnotDict();

    // Border colour on an annotation without "M".
    PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(a);
    a->SetBorderColor(MakeColorRef(0, 255, 0));
    // This writes "M", which the first snapshot does not have, so the two snapshots differ in that
    // entry as well as in colour.
    a->SetModificationDate(CPDE_DateTime());
    PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(a);
    CPDE_FreeTextAnnotUndo_BorderColor color(
        p, dict, before, after, MakeColorRef(255, 0, 0), MakeColorRef(0, 255, 0));
    QString name;
    EXPECT_EQ(color.GetName(name), QStringLiteral("Change Border Color"));
    color.Undo();
    a = freeTextAnnot();
    EXPECT_EQ(a->GetBorderColor(), MakeColorRef(255, 0, 0));
    EXPECT_FALSE(a->GetAnnotDict().contains("M")) << "an M that did not exist goes again";
    color.Redo();
    EXPECT_TRUE(a->GetAnnotDict().contains("M"));
    EXPECT_EQ(a->GetBorderColor(), MakeColorRef(0, 255, 0));

    // A move that gives the callout a knee; undo brings back the four-number line.
    before = PDE_FreeTextGeometry::Read(a);
    a->SetRect({60, 440, 260, 550});
    // Three points make "CL" six numbers long, so undo has to put back an array of a different
    // length, not just other values.
    a->SetCalloutLine({70, 450}, {90, 480}, {110, 490});
    after = PDE_FreeTextGeometry::Read(a);
    // The last argument selects the wording: 1 gives "Move" and 0, as in the item further down,
    // gives "Change". The rest of the name follows the annotation's kind.
    CPDE_FreeTextAnnotUndo_Move move(p, dict, before, after, p, 1);
    EXPECT_EQ(move.GetName(name), QStringLiteral("Move text callout"));
    move.Undo();
    EXPECT_EQ(numbers(a->GetAnnotDict().get("CL")), (std::vector<double> {60, 460, 100, 500}));
    EXPECT_EQ(a->GetRect().x1, 250) << "the old rectangle, laid out again";
    move.Redo();
    EXPECT_EQ(
        numbers(a->GetAnnotDict().get("CL")), (std::vector<double> {70, 450, 90, 480, 110, 490}));
    // Only the name of this item is checked; it is never undone, so the moved geometry stays in
    // place for the typing step.
    CPDE_FreeTextAnnotUndo_Move resize(p, dict, before, after, p, 0);
    EXPECT_EQ(resize.GetName(name), QStringLiteral("Change text callout"));

    // Typing: both "RC" and "Contents" follow.
    before = PDE_FreeTextGeometry::Read(a);
    a->SetRichContents(QStringLiteral("<body><p>new</p></body>"));
    a->SetContentsText(QStringLiteral("new"));
    after = PDE_FreeTextGeometry::Read(a);
    // The item receives the old and new text in both forms, as the geometry snapshots are passed
    // separately. It is built only after both setters have run.
    CPDE_FreeTextAnnotUndo_Contents typing(p, dict, before, after,
        QStringLiteral("<body><p>old</p></body>"), QStringLiteral("<body><p>new</p></body>"),
        QStringLiteral("old"), QStringLiteral("new"));
    EXPECT_EQ(typing.GetName(name), QStringLiteral("Typing"));
    typing.Undo();
    EXPECT_EQ(a->GetAnnotDict().get("Contents").toText(), QStringLiteral("old"));
    // Only the word is looked for, so the markup around it may differ from the string that was
    // passed in.
    EXPECT_TRUE(a->GetAnnotDict().get("RC").toText().contains(QStringLiteral("old")));
    EXPECT_TRUE(content(a).contains("Tj")) << "the appearance is rebuilt from the old text";
    typing.Redo();
    EXPECT_EQ(a->GetAnnotDict().get("Contents").toText(), QStringLiteral("new"));
}

TEST_F(FreeTextAppearanceTest, CreationUndoRemovesAndRedoAddsBack)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /IT /FreeTextTypewriter /Rect [50 450 250 560] "
               "/DA (0 g) >>");
    IPDE_PEPage* p = page();
    const Object dict = freeTextAnnot()->GetAnnotDict();
    // The annotation is already on the page when the item is built, which is the state after a
    // creation, so the first step is again Undo.
    CPDE_FreeTextAnnotUndo_Create create(p, dict, Object());
    QString name;
    EXPECT_EQ(create.GetName(name), QStringLiteral("Add text"));
    create.Undo();
    EXPECT_EQ(p->CountAnnots(), 0);
    create.Redo();
    ASSERT_EQ(p->CountAnnots(), 1);
    // The cast shows that redo brings back a free-text object, not merely some annotation made
    // from the same dictionary.
    EXPECT_NE(dynamic_cast<CPDE_FreeTextAnnot*>(p->GetAnnot(0)), nullptr);
    struct Kind {
        const char* it;
        const char* name;
    };
    // These dictionaries are never put on a page, so the name has to come from "IT" in the
    // dictionary itself. The empty string stands for a dictionary without that key, which counts
    // as a text box.
    for (const Kind& k :
        {Kind {"", "Add text box"}, Kind {"FreeTextCallout", "Add text callout"}}) {
        Object d = Object::newDictionary(*doc()->GetPDFDocument());
        if (*k.it)
            d.set("IT", Object::name(k.it));
        CPDE_FreeTextAnnotUndo_Create item(p, d, Object());
        EXPECT_EQ(item.GetName(name), QString::fromLatin1(k.name));
    }
}

}  // namespace
}  // namespace qx::annot::test
