/*
 * Exercises pages as a user of the library sees them, by index: boxes and rotation with
 * inheritance, inserting, deleting and moving, and copying pages with their annotations into
 * another document. Each test writes a small PDF by object number, opens it from memory and looks
 * at the page dictionaries afterwards. Where the tree was rebuilt, the saved bytes also go through
 * qpdf and are opened again.
 */
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include "pdfcore/save.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;

namespace {

// `EXPECT` and not `ASSERT`, since a fatal assertion cannot be used in a function that returns a
// value.
Document open(const MiniPdf& pdf)
{
    OpenResult r = Document::openMemory(pdf.bytes());
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.document;
}

QByteArray contentOf(const Document& d, int index)
{
    return pageDictionary(d, index).get("Contents").readDecoded();
}

// Count of objects in a saved (garbage-collected) file that are fonts.
int fontObjects(const Document& d)
{
    // The count searches the saved bytes as text, so compression is off to keep dictionaries
    // readable, and collection is on so that unreachable fonts are not counted.
    SaveOptions o;
    o.garbageCollect = true;
    o.compress = false;
    return int(saveToMemory(d, o).count("/BaseFont"));
}

}  // namespace

TEST(Pages, InheritedAttributesAndBoxes)
{
    // Objects 1 and 2 are the catalog and the root node; the first `add` gives 3. So 3 is the
    // inner node, 4 and 5 the pages and 6 the font.
    MiniPdf pdf;
    // An intermediate node carries MediaBox, Rotate and Resources for both pages.
    pdf.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 2 >>");
    pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 400] "
            "/Rotate -90 "
            "/Resources << /Font << /F1 6 0 R >> >> /CropBox [-10 -10 250 350] >>");
    pdf.add("<< /Type /Page /Parent 3 0 R /TrimBox [20 20 100 100] /BleedBox [0 0 900 900] >>");
    pdf.add("<< /Type /Page /Parent 3 0 R /MediaBox [500 500 0 0] /Rotate 45 /ArtBox [1 2 3] >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    Document d = open(pdf);
    ASSERT_EQ(d.pageCount(), 2);

    EXPECT_EQ(pageBox(d, 0, PageBox::Media), (Rect {0, 0, 300, 400}));
    // The inherited [-10 -10 250 350] is cut to the media box [0 0 300 400], which leaves [0 0 250
    // 350].
    EXPECT_EQ(pageBox(d, 0, PageBox::Crop), (Rect {0, 0, 250, 350}));  // clipped to the media box
    EXPECT_EQ(pageBox(d, 0, PageBox::Trim), (Rect {20, 20, 100, 100}));
    EXPECT_EQ(pageBox(d, 0, PageBox::Bleed), (Rect {0, 0, 300, 400}));  // clipped to the media box
    // No ArtBox is given, so the clipped crop box stands in, not the media box.
    EXPECT_EQ(pageBox(d, 0, PageBox::Art), (Rect {0, 0, 250, 350}));
    // -90 is brought into the range 0 to 270 by adding a full turn.
    EXPECT_EQ(pageRotation(d, 0), 270);
    EXPECT_TRUE(pageResources(d, 0).getPath("Font/F1").isDictionary());

    EXPECT_EQ(pageBox(d, 1, PageBox::Media), (Rect {0, 0, 500, 500}));  // normalised
    // Three numbers make no box, so the art box falls back to this page's crop box: the inherited
    // one cut to [0 0 500 500].
    EXPECT_EQ(pageBox(d, 1, PageBox::Art), (Rect {0, 0, 250, 350}));    // malformed: default
    EXPECT_EQ(pageRotation(d, 1), 0);                                   // not a quarter turn

    // -450 + 720 = 270. An angle such as 45 is read as 0 when a file holds it but is refused when
    // set.
    setPageRotation(d, 1, -450);
    EXPECT_EQ(pageRotation(d, 1), 270);
    EXPECT_THROW(setPageRotation(d, 1, 45), PdfError);
    // The page's new crop box wins over the one inherited from the inner node.
    setPageBox(d, 1, PageBox::Crop, Rect {10, 10, 200, 200});
    EXPECT_EQ(pageBox(d, 1, PageBox::Crop), (Rect {10, 10, 200, 200}));
    EXPECT_EQ(pageIndexOf(d, pageDictionary(d, 1)), 1);
    EXPECT_THROW(pageDictionary(d, 2), PdfError);
    EXPECT_THROW(pageDictionary(d, -1), PdfError);

    // A page with no MediaBox anywhere gets US Letter.
    MiniPdf bare;
    bare.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    bare.add("<< /Type /Page /Parent 2 0 R >>");
    EXPECT_EQ(pageBox(open(bare), 0, PageBox::Media), (Rect {0, 0, 612, 792}));

    // A null value counts as none; boxes and their numbers may be references; a loop of parents
    // ends the search.
    MiniPdf odd;
    // The page's null MediaBox lets the root's [0 0 80 90] through. Its CropBox is object 4, whose
    // first number is object 5, so it resolves to [10 0 70 80].
    odd.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 80 90] >>");
    odd.add("<< /Type /Page /Parent 2 0 R /MediaBox null /CropBox 4 0 R /Rotate null >>");
    odd.add("[5 0 R 0 70 80]");
    odd.add("10");
    MiniPdf loop;
    // The page's parent is 4, whose parent is 5, whose parent is 4 again. Rotate is met at 5
    // before the path repeats; MediaBox is nowhere on it, so that search has to notice the loop
    // and end in the default size.
    loop.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    loop.add("<< /Type /Page /Parent 4 0 R >>");
    loop.add("<< /Type /Pages /Parent 5 0 R >>");
    loop.add("<< /Type /Pages /Parent 4 0 R /Rotate 90 >>");
    loop.add("<< /Type /Pages /Parent 4 0 R >>");
    Document o = open(odd);
    EXPECT_EQ(pageBox(o, 0, PageBox::Media), (Rect {0, 0, 80, 90}));
    EXPECT_EQ(pageBox(o, 0, PageBox::Crop), (Rect {10, 0, 70, 80}));
    EXPECT_EQ(pageRotation(o, 0), 0);
    Document l = open(loop);
    EXPECT_EQ(pageRotation(l, 0), 90);
    EXPECT_EQ(pageBox(l, 0, PageBox::Media), (Rect {0, 0, 612, 792}));
}

TEST(Pages, InsertDeleteMove)
{
    Document d = open(MiniPdf::withPages(4));
    // Index 0 puts a page in front, and an index equal to the page count puts one at the end.
    insertBlankPage(d, 0, Rect {0, 0, 50, 60});
    insertBlankPage(d, d.pageCount(), Rect {0, 0, 70, 80});
    ASSERT_EQ(d.pageCount(), 6);
    EXPECT_EQ(pageBox(d, 0, PageBox::Media), (Rect {0, 0, 50, 60}));
    EXPECT_EQ(pageBox(d, 5, PageBox::Media), (Rect {0, 0, 70, 80}));
    deletePage(d, 0);
    // The arguments are first index and count. One page is already gone, so the blank page at the
    // end has moved from 5 to 4.
    deletePages(d, 4, 1);
    ASSERT_EQ(d.pageCount(), 4);
    EXPECT_TRUE(contentOf(d, 0).contains("Page 1"));

    // The second index is where the page ends up, so 3 is the last place among four pages.
    movePage(d, 0, 3);  // 2 3 4 1
    movePage(d, 2, 0);  // 4 2 3 1
    const char* expected[] = {"Page 4", "Page 2", "Page 3", "Page 1"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(contentOf(d, i).contains(expected[i])) << i;
    // Four pages: 4 is no place to move to, two pages from index 3 run past the end, and 5 lies
    // beyond the append position 4.
    EXPECT_THROW(movePage(d, 0, 4), PdfError);
    EXPECT_THROW(deletePages(d, 3, 2), PdfError);
    EXPECT_THROW(insertBlankPage(d, 5, Rect {0, 0, 1, 1}), PdfError);

    const QByteArray saved = saveToMemory(d);
    const auto check = qpdfCheck(saved);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    EXPECT_EQ(Document::openMemory(saved).document.pageCount(), 4);
}

TEST(Pages, MoveKeepsInheritedAttributes)
{
    MiniPdf pdf;
    pdf.setObject(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
    pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /MediaBox [0 0 123 456] /Rotate "
            "90 >>");
    pdf.add("<< /Type /Page /Parent 3 0 R >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    Document d = open(pdf);
    // The page has no box or rotation of its own; both come from node 3. It goes behind a page
    // that hangs directly under the root, which has neither, so the move must keep the values with
    // the page.
    movePage(d, 0, 1);
    EXPECT_EQ(pageBox(d, 1, PageBox::Media), (Rect {0, 0, 123, 456}));
    EXPECT_EQ(pageRotation(d, 1), 90);
}

TEST(Pages, CopyBetweenDocuments)
{
    // The three pages are objects 5, 7 and 9, each after its content stream, with the shared font
    // at 3. Objects added from here on start at 10.
    MiniPdf src = MiniPdf::withPages(3);
    // Page 1 gets a link to page 3, a link to page 2 (not copied), a text note with a popup,
    // and a form field whose parent holds the field type and name.
    src.add(
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /P 5 0 R /Dest [9 0 R /Fit] >>");  // 10
    src.add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /P 5 0 R /A << /S /GoTo /D [7 0 R "
            "/Fit] >> >>");
    src.add("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /P 5 0 R /Popup 13 0 R /Contents "
            "(note) >>");
    src.add("<< /Type /Annot /Subtype /Popup /Rect [0 0 50 50] /P 5 0 R /Parent 12 0 R >>");
    src.add("<< /FT /Tx /T (name) /Kids [15 0 R] /V (x) >>");  // 14
    src.add(
        "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P 5 0 R /Parent 14 0 R /T (first) >>");
    // Replaces the catalog to add a form that lists the parent field 14; the widget 15 is reached
    // through its Kids.
    src.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [14 0 R] /DA (/Helv 0 Tf 0 g) >> >>");
    src.setObject(5,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 3 0 R >> "
        ">> "
        "/Contents 4 0 R /Annots [10 0 R 11 0 R 12 0 R 13 0 R 15 0 R] >>");
    Document source = open(src);
    ASSERT_EQ(source.pageCount(), 3);
    Document target = open(MiniPdf::withPages(1));

    // Source pages 1 and 3 go in before the target's own page, which ends up at index 2 and also
    // shows "Page 1".
    copyPages(target, 0, source, {0, 2});
    ASSERT_EQ(target.pageCount(), 3);
    EXPECT_TRUE(contentOf(target, 0).contains("Page 1"));
    EXPECT_TRUE(contentOf(target, 1).contains("Page 3"));
    EXPECT_TRUE(contentOf(target, 2).contains("Page 1"));
    // The font both copied pages share came over once (plus the target's own).
    EXPECT_EQ(fontObjects(target), 2);

    const Object annots = pageDictionary(target, 0).get("Annots");
    ASSERT_EQ(annots.size(), 5);
    const Object page0 = pageDictionary(target, 0);
    for (int i = 0; i < annots.size(); ++i)
        EXPECT_EQ(annots.at(i).get("P"), page0) << i;
    // The link to page 3 points at its copy; the one to page 2 lost its action.
    EXPECT_EQ(annots.at(0).get("Dest").at(0), pageDictionary(target, 1));
    // The action's target page 2 was not copied, so there is nothing for it to lead to; the
    // annotation itself stays.
    EXPECT_FALSE(annots.at(1).contains("A"));
    // Popup and its parent point at each other's copies.
    EXPECT_EQ(annots.at(2).get("Popup"), annots.at(3));
    EXPECT_EQ(annots.at(3).get("Parent"), annots.at(2));
    // The widget is a complete field of the target form.
    const Object widget = annots.at(4);
    // The type came from the parent field, and the name joins both parts: "name" and "first" give
    // "name.first". With all that on the widget, Parent can go and the form lists the widget
    // directly.
    EXPECT_EQ(widget.get("FT").toName(), "Tx");
    EXPECT_EQ(widget.get("T").toText(), QStringLiteral("name.first"));
    EXPECT_FALSE(widget.contains("Parent"));
    const Object fields = catalog(target).getPath("AcroForm/Fields");
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields.at(0), widget);
    // Nothing of the source page tree came along.
    int pageNodes = 0, pages = 0;
    // Looks at each object by number instead of walking the tree, so a source node left behind
    // unreachable would be counted too. Object 0 is the head of the free list in a PDF and is
    // skipped.
    for (int n = 1; n < objectCount(target); ++n) {
        const Object o = objectByNumber(target, n);
        pageNodes += o.get("Type").isName("Pages");
        pages += o.get("Type").isName("Page");
    }
    EXPECT_EQ(pageNodes, 1);
    EXPECT_EQ(pages, 3);
    SaveOptions gc;
    gc.garbageCollect = true;
    const QByteArray saved = saveToMemory(target, gc);
    const auto check = qpdfCheck(saved);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    Document back = Document::openMemory(saved).document;
    EXPECT_EQ(back.pageCount(), 3);
    // A second collecting save finds nothing more to drop, so the first one left no garbage.
    EXPECT_EQ(
        objectCount(back), objectCount(Document::openMemory(saveToMemory(back, gc)).document));

    // The source ends at index 2 and the target has three pages, so source index 3 and position 9
    // are both refused.
    EXPECT_THROW(copyPages(target, 0, source, {3}), PdfError);
    EXPECT_THROW(copyPages(target, 9, source, {0}), PdfError);
}
