// The keyboard order of a page's annotations: rows (/Tabs /R) with the one-third rule, columns
// (/Tabs /C) judged on the turned corners, the reverse display order without /Tabs, pop-ups
// left out, the subtype filter, and the ends of the list with and without wrapping.
#include "annot_fixture.h"

#include "annot/annot_iterator.h"

namespace {

using namespace qx::annot::test;

// One annotation dictionary as text. /NM carries the name that order() reads back through
// GetUniqueName(). /Rect is left, bottom, right, top with y upwards, so y1 is the top that the row
// rule compares.
std::string square(const char* name, int x0, int y0, int x1, int y1, const char* subtype = "Square")
{
    return "<< /Type /Annot /Subtype /" + std::string(subtype) + " /NM (" + name + ") /Rect [" +
        std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
        std::to_string(y1) + "] >>";
}

class AnnotIteratorTest : public AnnotTestBase {
protected:
    // Joins the names in iteration order, so one letter per annotation keeps the expected value
    // short. The 0 given to GetNext() means no wrapping; with 1 the last annotation would lead
    // back to the first and the loop would not end.
    std::string order(const QByteArray& subtype = {}, const QByteArray& kind = {})
    {
        CPDE_AnnotIterator it(page(0), subtype, kind);
        std::string out;
        for (CPDE_Annot* a = it.GetFirst(); a; a = it.GetNext(a, 0)) {
            QString name;
            a->GetUniqueName(&name);
            out += name.toStdString();
        }
        return out;
    }
};

TEST_F(AnnotIteratorTest, OrdersByTabsRowsColumnsAndPageOrder)
{
    struct Case {
        const char* what;
        std::string extra;
        std::string annots;
        std::string expected;
    };
    // P and Q share the upper row, R and S the lower; Q and R share the left column, P and S the
    // right. The array order P, Q, R, S differs from both column results below, so an unsorted
    // list cannot pass for them.
    const std::string grid = square("P", 300, 600, 340, 620) + square("Q", 100, 600, 140, 620) +
        square("R", 100, 400, 140, 420) + square("S", 300, 400, 340, 420);
    // With height 20 a third is about 6.7. Tops 700 and 698 differ by 2 and share a row, where b
    // at 100 comes before a at 300; tops 700 and 680 differ by 20 and split, so a stays first
    // although b lies further left. On the page turned 90, low y comes to the left and low x to
    // the top, so R at (100, 400) leads, S follows, then Q and P.
    const Case cases[] = {
        {"tops 700 and 698 of height 20 make one row by left edges", "/Tabs /R",
            square("a", 300, 680, 350, 700) + square("b", 100, 678, 150, 698) +
                square("c", 50, 500, 100, 520),
            "bac"},
        {"rows one third apart split", "/Tabs /R",
            square("a", 300, 680, 350, 700) + square("b", 100, 660, 150, 680), "ab"},
        {"rows below the origin all stay listed", "/Tabs /R",
            square("a", 100, -300, 150, -280) + square("b", 100, -100, 150, -80) +
                square("c", 300, -100, 350, -82),
            "bca"},
        {"pop-ups leave row order", "/Tabs /R",
            square("a", 100, 600, 150, 620) + square("p", 300, 600, 400, 650, "Popup"), "a"},
        {"columns on an upright page run down each column", "/Tabs /C", grid, "QRPS"},
        {"columns on a page turned 90 judge the turned corners", "/Tabs /C /Rotate 90", grid,
            "RSQP"},
        {"no tabs: the reverse of the display order (top-most last)", "", grid, "PQRS"},
        {"structure order without a structure tree", "/Tabs /S", grid, "PQRS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The document of the previous case is still open here; on the first pass this does
        // nothing.
        closeDocument();
        open({PageSpec {612, 792, {}, "/Annots [" + c.annots + "] " + c.extra}});
        EXPECT_EQ(order(), c.expected);
    }
}

TEST_F(AnnotIteratorTest, TheStructureTreeOrdersTheWidgetsAmongTheirOwnPlaces)
{
    // Built through the object layer, because the structure tree has to point at the very
    // annotation objects that /Annots lists.
    qx::pdfcore::OpenResult opened =
        qx::pdfcore::Document::openMemory(qx::viewer::test::buildPdf({PageSpec {}}));
    ASSERT_TRUE(opened);
    const qx::pdfcore::Document& pdf = opened.document;
    Object pageDict = qx::pdfcore::pageDictionary(pdf, 0);
    const auto annotOf = [&](const char* name, const char* subtype, int parent) {
        Object d = Object::newDictionary(pdf);
        d.set("Type", Object::name("Annot"));
        d.set("Subtype", Object::name(subtype));
        d.set("NM", Object::textString(QString::fromLatin1(name)));
        Object rect = Object::newArray(pdf);
        for (double v : {100.0, 100.0, 150.0, 120.0})
            rect.append(Object::real(v));
        d.set("Rect", rect);
        // A negative parent leaves /StructParent out, as for the square, which is no part of the
        // tree.
        if (parent >= 0)
            d.set("StructParent", Object::integer(parent));
        // Returns the indirect reference, so /Annots and the /Obj of an OBJR name the same object
        // rather than two copies.
        return Object::addIndirect(pdf, d);
    };
    const Object x = annotOf("x", "Widget", 0);
    const Object s = annotOf("s", "Square", -1);
    const Object y = annotOf("y", "Widget", 1);
    const Object z = annotOf("z", "Widget", 2);
    Object annots = Object::newArray(pdf);
    for (const Object& each : {x, s, y, z})
        annots.append(each);
    pageDict.set("Annots", annots);
    // Breadth first: the form of z, the form of x (on this page), then y's form under a P.
    const auto objr = [&](const Object& obj, bool withPage) {
        Object r = Object::newDictionary(pdf);
        r.set("Type", Object::name("OBJR"));
        r.set("Obj", obj);
        // x names its page and y and z do not, yet all three must be found.
        if (withPage)
            r.set("Pg", pageDict);
        return r;
    };
    const auto form = [&](const Object& kid) {
        Object f = Object::newDictionary(pdf);
        f.set("S", Object::name("Form"));
        Object kids = Object::newArray(pdf);
        kids.append(kid);
        f.set("K", kids);
        return f;
    };
    Object paragraph = Object::newDictionary(pdf);
    paragraph.set("S", Object::name("P"));
    // A single dictionary as /K instead of an array. The paragraph puts the form of y one level
    // deeper than those of z and x.
    paragraph.set("K", form(objr(y, false)));
    Object top = Object::newArray(pdf);
    top.append(form(objr(z, false)));
    top.append(form(objr(x, true)));
    top.append(paragraph);
    Object root = Object::newDictionary(pdf);
    root.set("Type", Object::name("StructTreeRoot"));
    root.set("K", top);
    qx::pdfcore::catalog(pdf).set("StructTreeRoot", Object::addIndirect(pdf, root));
    // Saved and opened again so that the iterator works on a document loaded through the document
    // source.
    openBytes(qx::pdfcore::saveToMemory(pdf));
    // The widgets hold places 0, 2 and 3 of x, s, y, z. The walk by levels meets z and x first and
    // then y below the paragraph, so these places receive z, x, y and s stays at 1. Following the
    // /StructParent numbers 0, 1, 2 would give "xsyz".
    EXPECT_EQ(order(), "zsxy") << "the square keeps its place";
}

TEST_F(AnnotIteratorTest, FiltersAndEndsOfTheList)
{
    open({pageWithAnnots(square("a", 100, 600, 150, 620) + square("b", 100, 400, 150, 420) +
              square("c", 100, 200, 150, 220, "Circle")),
        pageWithAnnots("")});
    EXPECT_EQ(order("Circle", "Other"), "c") << "another kind name keeps only the subtype";
    EXPECT_EQ(order("Circle"), "abc") << "an empty kind filter takes every subtype";

    CPDE_AnnotIterator it(page(0), {}, {});
    CPDE_Annot* first = it.GetFirst();
    CPDE_Annot* last = it.GetLast();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, last);
    // Null as the current annotation means start: GetNext() gives the first and GetPrev() the
    // last, even without wrapping.
    EXPECT_EQ(it.GetNext(nullptr, 0), first);
    EXPECT_EQ(it.GetPrev(nullptr, 0), last);
    EXPECT_EQ(it.GetNext(last, 0), nullptr);
    EXPECT_EQ(it.GetNext(last, 1), first);
    EXPECT_EQ(it.GetPrev(first, 0), nullptr);
    EXPECT_EQ(it.GetPrev(first, 1), last);

    CPDE_AnnotIterator empty(page(1), {}, {});
    EXPECT_EQ(empty.GetFirst(), nullptr);
    // `first` belongs to page 0 and this list is empty, so even with wrapping there is nothing to
    // go to.
    EXPECT_EQ(empty.GetNext(first, 1), nullptr) << "an annotation not in the list";
    IPDE_AnnotIterator* made = module->CreateAnnotIterator(page(0), {}, {});
    ASSERT_NE(made, nullptr);
    // Pointer equality: both iterators hand out the same annotation object, not copies of it.
    EXPECT_EQ(made->GetFirst(), first);
    // Made by the module, so given back through Release() and not with delete.
    made->Release();
}

}  // namespace
