// The appearance stream builder on annotation dictionaries of small generated documents.
#include "annot/markup/markup_appearance.h"

#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include "../annot_fixture.h"

#include <gtest/gtest.h>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

// Fixture with a one-page document and one Square annotation that has no appearance yet. The tests
// change the dictionary through the builder and look at the result through the same object
// handles.
class MarkupAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = Document::openMemory(qx::pdfcore::test::MiniPdf::withPages(1).bytes());
        ASSERT_TRUE(opened.ok());
        doc = opened.document;
        // An indirect object, so the page's array refers to it instead of holding a copy, and it
        // has an object number that a test can pass to the builder.
        annot = Object::addIndirect(doc, Object::newDictionary(doc));
        annot.set("Type", Object::name("Annot"));
        annot.set("Subtype", Object::name("Square"));
        Object rect = Object::newArray(doc);
        for (int v : {10, 20, 110, 70})
            rect.append(Object::integer(v));
        annot.set("Rect", rect);
        Object annots = Object::newArray(doc);
        annots.append(annot);
        // Links the annotation to the page, so the file check at the end of the tests covers it
        // and what hangs from it.
        qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    }

    // A stream holding `data` with a form's dictionary, as a new indirect object.
    Object formStream(const QByteArray& data)
    {
        Object s = Object::newStream(doc, data);
        s.set("Subtype", Object::name("Form"));
        return s;
    }

    // Reads integers and reals alike as doubles, so the tests do not depend on which of the two
    // the builder writes.
    static std::vector<double> numbers(const Object& array)
    {
        std::vector<double> out;
        for (int i = 0; i < array.size(); ++i)
            out.push_back(array.at(i).toReal());
        return out;
    }

    void expectValidFile()
    {
        EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(doc)).ok);
    }

    // The box equals the annotation's /Rect. No matrix, fonts or procedure sets are given, so
    // tests using it as it stands see the builder's defaults.
    MarkupAppearanceParams params()
    {
        MarkupAppearanceParams p;
        p.bbox = {10, 20, 110, 70};
        p.gsName = "TransGs";
        p.opacity = 0.5f;
        return p;
    }

    Document doc;
    Object annot;
};

TEST_F(MarkupAppearanceTest, WritesANewFormAndRefreshesItInPlace)
{
    MarkupAppearanceParams p = params();
    {
        // The builder lives only in this block. The second write below uses a new one, so it has
        // to find the stream through the annotation and not through remembered state.
        CPDE_MarkupAnnotAppearance ap(annot, doc);
        const QByteArray content = "0 0 1 RG 10 20 100 50 re S\n";
        // The arguments 0 and an empty state name select the normal appearance without states.
        ASSERT_TRUE(ap.WriteAppearance(content.constData(), int(content.size()), &p, 0, {}));
    }
    const Object n = annot.get("AP").get("N");
    ASSERT_TRUE(n.isIndirect());
    ASSERT_TRUE(n.isStream());
    const int number = n.objectNumber();
    EXPECT_TRUE(n.get("Type").isName("XObject"));
    EXPECT_TRUE(n.get("Subtype").isName("Form"));
    EXPECT_EQ(n.get("FormType").toInt(), 1);
    EXPECT_EQ(numbers(n.get("BBox")), (std::vector<double> {10, 20, 110, 70}));
    // Without a given matrix the form is moved by the negative lower-left corner of its box: 10,
    // 20 becomes -10, -20, which puts that corner at the origin.
    EXPECT_EQ(numbers(n.get("Matrix")), (std::vector<double> {1, 0, 0, 1, -10, -20}));
    const Object res = n.get("Resources");
    ASSERT_EQ(res.get("ProcSet").size(), 1);
    EXPECT_TRUE(res.get("ProcSet").at(0).isName("PDF"));
    const Object gs = res.get("ExtGState").get("TransGs");
    EXPECT_TRUE(gs.get("Type").isName("ExtGState"));
    EXPECT_FLOAT_EQ(float(gs.get("CA").toReal()), 0.5f);
    EXPECT_FLOAT_EQ(float(gs.get("ca").toReal()), 0.5f);
    // The default of true makes a missing /AIS fail; it has to be written as false.
    EXPECT_FALSE(gs.get("AIS").toBool(true));
    EXPECT_EQ(n.readDecoded(), "0 0 1 RG 10 20 100 50 re S\n");
    EXPECT_TRUE(annot.get("AP").get("R").isNull());

    // A second write reuses the stream; the given matrix wins over the box corner.
    p.hasMatrix = 1;
    p.matrix = {2, 0, 0, 2, 0, 0};
    p.procSets = {"PDF", "Text"};
    {
        CPDE_MarkupAnnotAppearance ap(annot, doc);
        ASSERT_TRUE(ap.WriteAppearance("q Q\n", 4, &p, 0, {}));
    }
    const Object again = annot.get("AP").get("N");
    // The same object number shows that the stream was refilled and not replaced, so other
    // references to it still lead to the new content.
    EXPECT_EQ(again.objectNumber(), number);
    EXPECT_EQ(again.readDecoded(), "q Q\n");
    EXPECT_EQ(numbers(again.get("Matrix")), (std::vector<double> {2, 0, 0, 2, 0, 0}));
    EXPECT_EQ(again.get("Resources").get("ProcSet").size(), 2);
    expectValidFile();
}

TEST_F(MarkupAppearanceTest, ReplacingCompressedDataDropsTheFilter)
{
    Object old = formStream("0 g\n");  // written with /FlateDecode
    ASSERT_TRUE(old.get("Filter").isName("FlateDecode"));
    CPDE_MarkupAnnotAppearance ap(annot, doc);
    // Makes the compressed stream the current appearance, so that the write below has to reuse it.
    ASSERT_TRUE(ap.SetAppearanceStreamObject(old, 0, {}));
    MarkupAppearanceParams p = params();
    ASSERT_TRUE(ap.WriteAppearance("1 g\n", 4, &p, 0, {}));
    const Object n = annot.get("AP").get("N");
    EXPECT_EQ(n.objectNumber(), old.objectNumber());
    EXPECT_FALSE(n.contains("Filter"));
    EXPECT_FALSE(n.contains("DecodeParms"));
    // The raw bytes must be the plain text. A filter entry left behind would make a reader try to
    // inflate them.
    EXPECT_EQ(n.readRaw(), "1 g\n");
    expectValidFile();
}

TEST_F(MarkupAppearanceTest, RenamesTheOldGraphicsStateAndNamesFonts)
{
    // A form that already has a graphics state under another name. The write must move it to the
    // name in the parameters, keep its blend mode and replace its opacity of 1 with 0.5.
    Object old = formStream("0 g\n");
    Object res = Object::newDictionary(doc);
    Object ext = Object::newDictionary(doc);
    Object zvk = Object::newDictionary(doc);
    zvk.set("CA", Object::real(1));
    zvk.set("BM", Object::name("Multiply"));
    ext.set("ZVK", zvk);
    res.set("ExtGState", ext);
    old.set("Resources", res);
    CPDE_MarkupAnnotAppearance ap(annot, doc);
    ASSERT_TRUE(ap.SetAppearanceStreamObject(old, 0, {}));

    MarkupAppearanceParams p = params();
    p.hasFonts = 1;
    p.font = Object::addIndirect(doc, Object::newDictionary(doc));
    p.font.set("Type", Object::name("Font"));
    p.font.set("Subtype", Object::name("Type1"));
    p.font.set("BaseFont", Object::name("Helvetica"));
    p.fontName2 = "FXF2";  // a name given stays; no font, no entry
    ASSERT_TRUE(ap.WriteAppearance("0 g\n", 4, &p, 0, {}));

    const Object gs = old.get("Resources").get("ExtGState");
    EXPECT_FALSE(gs.contains("ZVK"));
    EXPECT_TRUE(gs.get("TransGs").get("BM").isName("Multiply"));
    EXPECT_FLOAT_EQ(float(gs.get("TransGs").get("CA").toReal()), 0.5f);
    // The parameters are also an output: a font without a name gets one of four characters, and
    // the caller reads it from here after the call.
    ASSERT_FALSE(p.fontName.isEmpty());
    EXPECT_EQ(p.fontName.size(), 4);
    const Object fonts = old.get("Resources").get("Font");
    // The resource entry must refer to the font object that was passed in, not to a copy of it.
    EXPECT_EQ(fonts.get(p.fontName.toStdString()).objectNumber(), p.font.objectNumber());
    EXPECT_EQ(p.fontName2, "FXF2");
    EXPECT_FALSE(fonts.contains("FXF2"));
    expectValidFile();
}

TEST_F(MarkupAppearanceTest, StatesBoxesMatricesAndLinking)
{
    // The normal appearance is a dictionary of states and the down appearance a single stream, so
    // the lookups below cover both forms.
    Object on = formStream("1 g\n");
    Object off = formStream("0 g\n");
    Object down = formStream("0.5 g\n");
    Object states = Object::newDictionary(doc);
    states.set("On", on);
    Object ap = Object::newDictionary(doc);
    ap.set("N", states);
    ap.set("D", down);
    annot.set("AP", ap);

    CPDE_MarkupAnnotAppearance builder(annot, doc);
    // The first argument selects the entry: 0 is /N, 1 is /R and 2 is /D. An unknown state, a
    // missing entry and a number out of range each give a null object.
    EXPECT_EQ(builder.GetAppearanceStream(0, "On").objectNumber(), on.objectNumber());
    EXPECT_TRUE(builder.GetAppearanceStream(0, "Off").isNull());
    // /D is a stream and has no states, so the state name is ignored.
    EXPECT_EQ(builder.GetAppearanceStream(2, "Any").objectNumber(), down.objectNumber());
    EXPECT_TRUE(builder.GetAppearanceStream(1, {}).isNull());
    EXPECT_TRUE(builder.GetAppearanceStream(3, {}).isNull());

    // A dictionary of states wants a state name; unknown numbers and non-streams are refused.
    EXPECT_FALSE(builder.SetAppearanceStream(off.objectNumber(), 0, {}));
    EXPECT_FALSE(builder.SetAppearanceStream(annot.objectNumber(), 0, "Off"));
    EXPECT_FALSE(builder.SetAppearanceStream(99999, 0, "Off"));
    EXPECT_FALSE(builder.SetAppearanceStream(off.objectNumber(), 5, "Off"));
    // Adds the state next to On. It has to come before the box and matrix calls, which are
    // expected to reach this stream as well.
    ASSERT_TRUE(builder.SetAppearanceStream(off.objectNumber(), 0, "Off"));
    EXPECT_EQ(annot.get("AP").get("N").get("Off").objectNumber(), off.objectNumber());

    // Both setters act on each linked stream, here the two states of /N and the one in /D, and not
    // just on the normal appearance.
    EXPECT_EQ(builder.SetBBox({0, 0, 30, 40}), 1);
    EXPECT_EQ(builder.SetMatrix({1, 0, 0, 1, 5, 6}), 1);
    for (const Object& s : {on, off, down}) {
        EXPECT_EQ(numbers(s.get("BBox")), (std::vector<double> {0, 0, 30, 40}));
        EXPECT_EQ(numbers(s.get("Matrix")), (std::vector<double> {1, 0, 0, 1, 5, 6}));
    }

    // A rollover linked by state name gets its own dictionary of states.
    ASSERT_TRUE(builder.SetAppearanceStream(on.objectNumber(), 1, "On"));
    // The rollover entry refers to the same stream as the normal one, so a change to its content
    // shows in both.
    EXPECT_EQ(annot.get("AP").get("R").get("On").objectNumber(), on.objectNumber());
    expectValidFile();
}

}  // namespace
