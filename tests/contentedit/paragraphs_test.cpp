// Paragraphs of a page: the text analysis, paragraph building, the paragraph store and the two
// XML streams, on pages made by the tests.
#include "contentedit/ce_para_store.h"
#include "contentedit/ce_para_streams.h"
#include "contentedit/ce_text_analyzer.h"

#include <gtest/gtest.h>

#include "../pdfcore/pdfcore_fixture.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"

#include <algorithm>
#include <string>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;
namespace ce = qx::contentedit;

// One text object: Helvetica of the size at (x, y); extra operators go before the text.
std::string text(float x, float y, float size, const std::string& s, const std::string& extra = {})
{
    // The numbers go in with six decimals. `s` lands between the parentheses as it is, so a
    // bracket or backslash in it would have to be escaped by the caller. `extra` stands before Tm,
    // in effect when the string is shown; PDF text state such as Ts or Tz outlives ET, so it also
    // reaches the text drawn after it on the same page.
    return "BT /F1 " + std::to_string(size) + " Tf " + extra + " 1 0 0 1 " + std::to_string(x) +
        " " + std::to_string(y) + " Tm (" + s + ") Tj ET\n";
}

// A 612 x 792 page with the content; `form` is the content of a form XObject drawn as /X1.
Document page(const std::string& content, const std::string& form = {})
{
    qx::pdfcore::test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // One font resource string serves both the page and the form, so /F1 names the same font
    // object in either content.
    const std::string fonts = "/Font << /F1 " + std::to_string(font) + " 0 R >>";
    std::string xobjects;
    std::string body = content;
    // The form is drawn after the page's own content, so its text follows the page's in drawing
    // order. Without `form` the page has neither the XObject resource nor the Do operator.
    if (!form.empty()) {
        const int x = pdf.addStream(form,
            "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + fonts + " >>");
        xobjects = "/XObject << /X1 " + std::to_string(x) + " 0 R >>";
        body += "/X1 Do\n";
    }
    const int c = pdf.addStream(body);
    const int p = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " +
        fonts + " " + xobjects + " >> /Contents " + std::to_string(c) + " 0 R >>");
    // The page names object 2 as its parent before that object is filled in. The page tree can
    // only be written here, once the page's own number is known.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
    qx::pdfcore::OpenResult r = Document::openMemory(pdf.bytes());
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // Document, so a failed open is recorded and the test goes on.
    EXPECT_TRUE(r.ok());
    return r.document;
}

// An analysed page together with the object list it was made from. Members are destroyed in
// reverse order, so the analyzer goes before the objects it was given.
struct Analysis {
    PageObjectList objects;
    std::unique_ptr<CPDE_CE_PageTextAnalyzer> analyzer;
    std::vector<Rect> rects;
};

std::unique_ptr<Analysis> analyse(const Document& doc)
{
    // GetPageBlockRects gets the address of `objects`. The struct is therefore made on the heap
    // first and filled in place, and the address stays the same when the unique_ptr is handed to
    // the caller.
    auto a = std::make_unique<Analysis>();
    a->objects = qx::pdfcore::readPageObjects(doc, 0);
    GetPageBlockRects(&a->objects, a->analyzer, a->rects);
    return a;
}

// Gives the paragraph store a document to work on. The facade owns it and hands out the address of
// its member, so what the store writes can be read back through the same facade, and the pointer
// is good only while the facade lives.
class DocFacade : public IPDE_PEDocument {
public:
    explicit DocFacade(Document doc)
        : m_doc(std::move(doc))
    {}
    qx::pdfcore::Document* GetPDFDocument() override { return &m_doc; }

private:
    Document m_doc;
};

// The one page of the test documents. The store is handed its address, and tests compare the page
// pointer of a hit or link entry with it, so a test keeps one facade for all its calls.
class PageFacade : public IPDE_PEPage {
public:
    int GetPageIndex() override { return 0; }
};

Object pageDict(DocFacade& doc)
{
    // Looked up again at every call, so a check made after a write starts from the document's
    // present page dictionary.
    return qx::pdfcore::pageDictionary(*doc.GetPDFDocument(), 0);
}

// Reads the rectangles back from the page's stream rather than from the store's list, so that
// tests can check the two separately.
std::vector<Rect> storedInfo(DocFacade& doc)
{
    std::vector<Rect> rects;
    ce::ReadParaInfoRects(pageDict(doc), rects);
    return rects;
}

CPDE_CE_ParaLinks storedLinks(DocFacade& doc)
{
    CPDE_CE_ParaLinks links;
    ce::ReadParaLinks(pageDict(doc), links);
    return links;
}

void expectSavedFilePasses(DocFacade& doc)
{
    // Writes the whole document to memory and runs the qpdf check over it, which catches damage to
    // the file's structure that reading a single stream back would not show. The tool's own output
    // becomes the failure message.
    const auto r = qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc.GetPDFDocument()));
    EXPECT_TRUE(r.ok) << r.output.toStdString();
}

// A record with a rectangle and an id but no text objects, which is enough for the tests of
// lookup, deletion and update.
CPDE_CE_ParaRecord record(Rect r, int id)
{
    CPDE_CE_ParaRecord rec;
    rec.rect = r;
    rec.id = id;
    return rec;
}

// Link entries as they are before loading: no page pointer and page index -1, with the rectangle
// alone to identify the paragraph. LoadParagraphLinks is what fills in the other two.
CPDE_CE_ParaLinkGroup group(std::initializer_list<Rect> rects)
{
    CPDE_CE_ParaLinkGroup g;
    for (const Rect& r : rects)
        g.push_back({nullptr, -1, r});
    return g;
}

// ---- Streams ----

TEST(ParagraphStreams, InfoStreamIsWrittenByteForByte)
{
    DocFacade doc(page(""));
    ce::WriteParaInfoRects(*doc.GetPDFDocument(), pageDict(doc), {{72, 700, 300, 720}});
    const Object stream = pageDict(doc).get("xmlParaInfo");
    ASSERT_TRUE(stream.isStream());
    // PDF allows a stream only as an indirect object, so the page dictionary has to hold a
    // reference to it.
    EXPECT_TRUE(pageDict(doc).get("xmlParaInfo").isIndirect());
    // Raw bytes can be compared with the XML because the stream is written without a filter, as
    // checked below. A rectangle is x0, y0, x1, y1 with six decimals, closed by a semicolon, and
    // the line ends are CR LF.
    EXPECT_EQ(stream.readRaw(),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><xmlParaInfo><RectsInfo "
                   "Rect=\"72.000000,700.000000,300.000000,720.000000;\"/>\r\n</xmlParaInfo>\r\n"));
    // PDF names are case-sensitive: the key here is SubType with a capital T, not the Subtype of
    // ordinary PDF dictionaries.
    EXPECT_TRUE(stream.get("SubType").isName("XML"));
    EXPECT_TRUE(stream.get("Type").isName("xmlParaInfo"));
    EXPECT_FALSE(stream.contains("Filter"));
    EXPECT_EQ(storedInfo(doc), (std::vector<Rect> {{72, 700, 300, 720}}));

    // An empty set of links still leaves a stream behind, holding just the closed root element.
    ce::WriteParaLinks(*doc.GetPDFDocument(), pageDict(doc), {});
    EXPECT_EQ(pageDict(doc).get("xmlParaLinks").readRaw(),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><xmlParaLinks/>\r\n"));
    expectSavedFilePasses(doc);
}

TEST(ParagraphStreams, RectListsReadAndWrite)
{
    // A rectangle counts once its semicolon is read, so 5,6,7,8 without one is dropped. Numbers
    // missing before the semicolon take the last one given: "1,2;" becomes 1, 2, 2, 2. A value
    // that is not a number reads as 0, and its rectangle is kept.
    const struct {
        const char* value;
        std::vector<Rect> rects;
    } cases[] = {
        {"", {}},
        {"1,2,3,4;5,6,7,8", {{1, 2, 3, 4}}},
        {"1,2;", {{1, 2, 2, 2}}},
        {"-10.5,0,3.25,4;x,1,2,3;", {{-10.5f, 0, 3.25f, 4}, {0, 1, 2, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ce::ParseRectList(c.value), c.rects) << c.value;
    // Formatting closes the last rectangle with a semicolon too, which the parser needs to accept
    // it. An empty list gives an empty value.
    EXPECT_EQ(ce::FormatRectList({{-10.5f, 0, 3.25f, 4}}),
        QByteArray("-10.500000,0.000000,3.250000,4.000000;"));
    EXPECT_EQ(ce::FormatRectList({}), QByteArray());
}

TEST(ParagraphStreams, OnlyTheFirstChildOfTheInfoIsRead)
{
    DocFacade doc(page(""));
    Object stream =
        ce::GetOrCreateXmlStream(*doc.GetPDFDocument(), pageDict(doc), "xmlParaInfo", true);
    // The first child has another name than RectsInfo and is read all the same: position decides,
    // not the element's name. The content is compressed here, so this also covers reading through
    // a filter.
    stream.writeStream("<?xml version=\"1.0\"?><xmlParaInfo><A Rect=\"1,2,3,4;\"/>"
                       "<RectsInfo Rect=\"5,6,7,8;\"/></xmlParaInfo>",
        qx::pdfcore::StreamEncoding::Flate);
    EXPECT_EQ(storedInfo(doc), (std::vector<Rect> {{1, 2, 3, 4}}));
    // Content that does not parse as XML reads as no rectangles at all, and nothing of the earlier
    // content shows through.
    stream.writeStream("not xml", qx::pdfcore::StreamEncoding::None);
    EXPECT_TRUE(storedInfo(doc).empty());
}

TEST(ParagraphStreams, MergeRemovesOneOldEntryPerNewOne)
{
    DocFacade doc(page(""));
    const Rect a {1, 1, 2, 2}, b {3, 3, 4, 4}, c {5, 5, 6, 6};
    // The new a takes a out of the first group alone, which leaves {b}. The new c takes c out of
    // the second group, whose own a stays. The new group {a, c} is then added last, giving groups
    // of 1, 1 and 2 entries.
    ce::WriteParaLinks(*doc.GetPDFDocument(), pageDict(doc), {group({a, b}), group({a, c})});
    ce::MergeParaLinks(*doc.GetPDFDocument(), pageDict(doc), {group({a, c})});
    const CPDE_CE_ParaLinks links = storedLinks(doc);
    ASSERT_EQ(links.size(), 3u);  // the emptied second group is written and reads as none
    EXPECT_EQ(links[0].size(), 1u);
    EXPECT_EQ(links[0][0].rect, b);
    EXPECT_EQ(links[1].size(), 1u);
    EXPECT_EQ(links[1][0].rect, a);
    EXPECT_EQ(links[2].size(), 2u);
    expectSavedFilePasses(doc);
}

// ---- Analysis ----

TEST(PageTextAnalysis, NoTextGivesNoRectangles)
{
    // The page has a stroked line and no text object, so there is nothing to build a block from.
    auto a = analyse(page("0 0 m 100 100 l S\n"));
    EXPECT_TRUE(a->rects.empty());
}

TEST(PageTextAnalysis, LineGrouping)
{
    // Same origin y, the second raised by its rise so the boxes do not overlap vertically.
    auto baseline = analyse(page(text(72, 700, 10, "one") + text(150, 700, 10, "two", "40 Ts")));
    ASSERT_EQ(baseline->analyzer->Items().size(), 2u);
    // The rise of 40 lifts the second box clear of the first, yet both origins stay at y 700. One
    // line in the result shows that an equal baseline is enough where the boxes do not overlap.
    EXPECT_EQ(baseline->analyzer->Items()[0]->origin.y, baseline->analyzer->Items()[1]->origin.y);
    EXPECT_GT(baseline->analyzer->Items()[1]->box.y0, baseline->analyzer->Items()[0]->box.y1);
    EXPECT_EQ(baseline->analyzer->Lines().size(), 1u);

    // A rotated object starts a line of its own though it lies in the band.
    auto rotated =
        analyse(page(text(72, 700, 10, "one") + "BT /F1 10 Tf 0 1 -1 0 150 700 Tm (two) Tj ET\n"));
    // The matrix 0 1 -1 0 turns the text by 90 degrees while its origin stays at y 700, so by
    // baseline alone it would have joined "one".
    EXPECT_EQ(rotated->analyzer->Lines().size(), 2u);

    // Text of a form joins the sequence of ids after the page's own.
    auto form = analyse(page(text(72, 700, 10, "page"), text(72, 400, 10, "form")));
    ASSERT_EQ(form->analyzer->Items().size(), 2u);
    // Ids start at 0 and run on from the page into the form, so the form's single text gets 1. The
    // two texts are 300 pt apart and give a block each.
    EXPECT_EQ(form->analyzer->Items()[1]->id, 1);
    EXPECT_GT(form->analyzer->Items()[0]->box.y0, form->analyzer->Items()[1]->box.y1);
    EXPECT_EQ(form->rects.size(), 2u);
}

TEST(PageTextAnalysis, BlockGrouping)
{
    // Centres 24 apart with heights of at most 12 never share a block.
    auto apart = analyse(page(text(72, 700, 10, "Hello") + text(72, 676, 10, "Hello")));
    EXPECT_EQ(apart->rects.size(), 2u);

    // The five lines are 12 pt apart throughout, so distance cannot explain the break. It comes
    // after "Hi", which is shorter than the "Hello" lines above it: four lines make up the closed
    // first block, and the last "Hello" starts another.
    auto blocks = analyse(page(text(72, 700, 10, "Hello world wide") + text(72, 688, 10, "Hello") +
        text(72, 676, 10, "Hello") + text(72, 664, 10, "Hi") + text(72, 652, 10, "Hello")));
    const auto& list = blocks->analyzer->Blocks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->lines.size(), 4u);
    EXPECT_EQ(list[0]->alignment, 4);
    EXPECT_EQ(list[0]->closed, 1);
    EXPECT_EQ(list[1]->lines.size(), 1u);

    // The alignment value depends on the lines a block has gathered: these first two alone give 1,
    // where the block of four above gave 4.
    auto left = analyse(page(text(72, 700, 10, "Hello world wide") + text(72, 688, 10, "Hello")));
    ASSERT_EQ(left->analyzer->Blocks().size(), 1u);
    EXPECT_EQ(left->analyzer->Blocks()[0]->alignment, 1);
}

TEST(PageTextAnalysis, AShortLastLineStaysWithItsParagraph)
{
    // An indented first line, a second ending where it does, a short last one at the second's
    // left edge in its font and leading: one paragraph. A line a blank line lower is another.
    auto a = analyse(page(text(90, 700, 10, "AAAAAAAAAA") + text(72, 688, 10, "AAAAAAAAAAAAA") +
        text(72, 676, 10, "AAAA") + text(72, 652, 10, "AAAAAAAAAAAAA")));
    // A Helvetica A is 0.667 em wide, so at 10 pt the first line runs from 90 to 156.7 and the
    // second from 72 to 158.7: their ends are 2 pt apart. The third ends at 98.7 and still
    // belongs, while the fourth lies 24 pt lower instead of 12.
    const auto& blocks = a->analyzer->Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->lines.size(), 3u);
    // In another size, or at another leading, it is not taken as the paragraph's.
    for (const std::string& last : {text(72, 676, 12, "AAAA"), text(72, 670, 10, "AAAA")}) {
        // The first variant keeps the leading of 12 and changes the size from 10 to 12. The second
        // keeps the size and widens the leading from 12 to 18. Either difference alone must split
        // off the last line.
        auto b = analyse(
            page(text(90, 700, 10, "AAAAAAAAAA") + text(72, 688, 10, "AAAAAAAAAAAAA") + last));
        EXPECT_EQ(b->analyzer->Blocks().size(), 2u) << last;
    }
}

TEST(PageTextAnalysis, TableCellsAreParagraphsOfTheirOwn)
{
    // Rows of three cells, the numbers right-aligned in their columns, and a paragraph below
    // whose words are objects a space apart.
    const auto number = [](float right, float y, const std::string& s) {
        // A Helvetica digit is 0.556 em wide, 5.56 pt at size 10, so "1200" starts at 260 - 22.24
        // = 237.76 and ends at 260. The column headings pass through here too; their letters
        // differ in width, so "Sales" ends near 257 instead.
        return text(right - 5.56f * float(s.size()), y, 10, s);
    };
    std::string content;
    const char* rows[][3] = {
        {"Month", "Sales", "Costs"}, {"January", "1200", "830"}, {"February", "99", "75"}};
    // The rows lie at y 700, 686 and 672. The paragraph below starts at 640, more than a row's
    // distance further down.
    for (int r = 0; r < 3; ++r) {
        const float y = 700 - 14 * float(r);
        content +=
            text(72, y, 10, rows[r][0]) + number(260, y, rows[r][1]) + number(360, y, rows[r][2]);
    }
    content += text(72, 640, 10, "Words") + text(102, 640, 10, "a") + text(110, 640, 10, "space") +
        text(138, 640, 10, "apart") + text(72, 628, 10, "and") + text(92, 628, 10, "more");
    auto a = analyse(page(content));
    const auto& blocks = a->analyzer->Blocks();
    // Nine cells and one paragraph. The cells come first and the paragraph last, which the indexes
    // below rely on.
    ASSERT_EQ(blocks.size(), 10u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(blocks[i]->lines.size(), 1u) << i;
        EXPECT_EQ(blocks[i]->lines[0]->items.size(), 1u) << i;
    }
    EXPECT_EQ(blocks[9]->lines.size(), 2u);
    // The words of this line are 1 to 2.5 pt apart, against gaps of over 100 pt between the first
    // two columns of the table, so they stay one line of four items.
    EXPECT_EQ(blocks[9]->lines[0]->items.size(), 4u);
    // A single row with wide gaps that no other line shares is one line.
    auto single = analyse(page(text(72, 700, 10, "Name") + text(200, 700, 10, "Value")));
    EXPECT_EQ(single->analyzer->Blocks().size(), 1u);
}

TEST(PageTextAnalysis, FormDrawingItselfIsVisitedOncePerPath)
{
    // Built by hand because page() gives a form only the font resource, and here the form needs
    // itself among its XObjects.
    qx::pdfcore::test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Object 4 is the form; it names itself as /X1.
    const int form = pdf.addStream(text(72, 400, 10, "form") + "/X1 Do\n",
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 " +
            std::to_string(font) + " 0 R >> /XObject << /X1 4 0 R >> >>");
    // The form's number has to stand in its own resources before addStream returns it, so it is
    // written as 4 there and in the page. If objects were added in another order, /X1 would name
    // something else, and this check stops the test first.
    ASSERT_EQ(form, 4);
    const int c = pdf.addStream("/X1 Do\n");
    const int p = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                          "/XObject << /X1 4 0 R >> >> /Contents " +
        std::to_string(c) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
    auto r = Document::openMemory(pdf.bytes());
    ASSERT_TRUE(r.ok());
    auto a = analyse(r.document);
    // The form's text must be found at least once, and at most one further round through the form
    // is accepted. An unguarded walk would never end.
    EXPECT_GE(a->analyzer->Items().size(), 1u);
    EXPECT_LE(a->analyzer->Items().size(), 2u);
}

// A font whose ToUnicode maps its space to a tab (Qt's writer, in wkhtmltopdf's pages) gives a
// word space: a text object of such spaces alone is blank, one with a letter is not.
TEST(PageTextAnalysis, ASpaceMappedToATabIsAWordSpace)
{
    qx::pdfcore::test::MiniPdf pdf;
    // The map has a single entry, code 20 hex to U+0009. The letters are not in it, so their
    // Unicode values have to come from the font's encoding, which the check of 'a' below confirms.
    const int map =
        pdf.addStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <00> <FF> endcodespacerange\n"
                      "1 beginbfchar <20> <0009> endbfchar\n"
                      "endcmap CMapName currentdict /CMap defineresource pop end end\n");
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
        std::to_string(map) + " 0 R >>");
    const int c = pdf.addStream(text(72, 700, 12, "  ") + text(72, 680, 12, "a b"));
    const int p = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                          "/Font << /F1 " +
        std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(c) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
    auto r = Document::openMemory(pdf.bytes());
    ASSERT_TRUE(r.ok());
    const PageObjectList objects = qx::pdfcore::readPageObjects(r.document, 0);
    std::vector<const TextObject*> texts;
    // The cast is static, so the object's type has to be tested first.
    for (const auto& object : objects.objects())
        if (object->type() == qx::pdfcore::PageObjectType::Text)
            texts.push_back(static_cast<const TextObject*>(object.get()));
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_TRUE(texts[0]->text.font);
    // The tab of the map is given out as a space, which lets the blank test below treat the first
    // object's two codes as word spaces.
    EXPECT_EQ(texts[0]->text.font->unicodeOfCode(' '), U' ');
    EXPECT_EQ(texts[0]->text.font->unicodeOfCode('a'), U'a');
    EXPECT_TRUE(IsBlankText(texts[0]));
    EXPECT_FALSE(IsBlankText(texts[1]));
}

// ---- Building ----

const std::string kHeading = text(72, 720, 18, "Heading");
// With the heading this makes four text objects, indexes 0 to 3 in drawing order: the heading at
// 18 pt, then three lines of 10 pt set 12 apart.
const std::string kBody = text(72, 680, 10, "Body line one of the text") +
    text(72, 668, 10, "Body line two of the text") + text(72, 656, 10, "Body line three");

TEST(ParagraphBuilding, StoredRectangleTakesTheObjectsOfSeveralBlocks)
{
    DocFacade doc(page(kHeading + kBody));
    PageFacade pg;
    // Reaches from y 640 to 760 and so holds the baselines of all four texts, 656 to 720.
    const Rect stored {60, 640, 400, 760};
    ce::WriteParaInfoRects(*doc.GetPDFDocument(), pageDict(doc), {stored});
    CPDE_CE_ParaStructStore store;
    CPDE_CE_ParaList* list = store.GetPageParagraphs(&doc, &pg);
    ASSERT_NE(list, nullptr);
    // The stored rectangle takes in every object, so the blocks found by the analysis add no
    // records of their own.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].objects.size(), 4u);
    EXPECT_EQ((*list)[0].indices, (std::vector<int> {0, 1, 2, 3}));
    EXPECT_EQ(store.GetPageParagraphs(&doc, &pg), list);  // built once
    expectSavedFilePasses(doc);
}

TEST(ParagraphBuilding, EmptyStoredRectangleGoesUnlessLinked)
{
    // Lies far below the heading at y 720, so no text object can belong to it.
    const Rect empty {300, 100, 400, 150};
    for (bool linked : {false, true}) {
        DocFacade doc(page(kHeading));
        PageFacade pg;
        ce::WriteParaInfoRects(*doc.GetPDFDocument(), pageDict(doc), {empty});
        if (linked)
            ce::WriteParaLinks(
                *doc.GetPDFDocument(), pageDict(doc), {group({empty, {300, 200, 400, 250}})});
        CPDE_CE_ParaStructStore store;
        CPDE_CE_ParaList* list = store.GetPageParagraphs(&doc, &pg);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), linked ? 2u : 1u) << linked;
        // Building the list also rewrites the stored rectangles: the empty one goes from the
        // stream unless a link names it. The heading's record comes from the analysis and is not
        // stored, so the linked case has two records but one stored rectangle.
        EXPECT_EQ(storedInfo(doc).size(), linked ? 1u : 0u);
        if (linked) {
            EXPECT_EQ((*list)[0].rect, empty);
            EXPECT_TRUE((*list)[0].objects.empty());
        }
        expectSavedFilePasses(doc);
    }
}

TEST(ParagraphBuilding, ManyEmptyStoredRectanglesGoTogether)
{
    // 10,000 empty rectangles, one of them linked, beside the heading's own.
    DocFacade doc(page(kHeading));
    PageFacade pg;
    std::vector<Rect> stored;
    // A grid of 100 by 100 squares, each 2 pt wide and 5 pt from the next. It ends at y 497, well
    // below the heading at 720, so every square is empty. Number 7 is {35, 0, 37, 2}.
    for (int i = 0; i < 10000; ++i)
        stored.push_back({float(i % 100) * 5, float(i / 100) * 5, float(i % 100) * 5 + 2,
            float(i / 100) * 5 + 2});
    ce::WriteParaInfoRects(*doc.GetPDFDocument(), pageDict(doc), stored);
    // The link names one of the squares and a partner that is not among the stored rectangles.
    // That single mention is what keeps square 7.
    ce::WriteParaLinks(
        *doc.GetPDFDocument(), pageDict(doc), {group({stored[7], {300, 600, 400, 650}})});
    CPDE_CE_ParaStructStore store;
    CPDE_CE_ParaList* list = store.GetPageParagraphs(&doc, &pg);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(storedInfo(doc).size(), 1u);
    EXPECT_EQ(storedInfo(doc)[0], stored[7]);
    ASSERT_EQ(list->size(), 2u);  // the heading's own record and the linked one
    // Counted rather than looked up at an index, so the test does not depend on where the linked
    // record stands in the list.
    EXPECT_EQ(std::count_if(list->begin(), list->end(),
                  [&](const CPDE_CE_ParaRecord& r) { return r.rect == stored[7]; }),
        1);
    expectSavedFilePasses(doc);
}

TEST(ParagraphBuilding, ObjectBelongsToRect)
{
    auto a = analyse(page(text(100, 500, 30, "HHHH")));
    ASSERT_EQ(a->objects.count(), 1);
    const auto* object = static_cast<const TextObject*>(a->objects.at(0));
    const Rect b = object->bounds();
    const float h = b.height();
    // What counts is how much of the object's height the rectangle covers. Were the box 30 high,
    // the second case would cover 15 and belong, while the third would cover 9.99, just under a
    // third, and not. The hundredth keeps float rounding from deciding that case. The last
    // rectangle covers the full height but starts 1 pt to the right.
    const struct {
        Rect rect;
        bool belongs;
    } cases[] = {
        {b, true},
        {{b.x0 - 5, b.y0 - 5, b.x1 + 5, b.y0 + h / 2}, true},
        {{b.x0 - 5, b.y0 - 5, b.x1 + 5, b.y0 + h / 3 - 0.01f}, false},  // a third at most
        {{b.x1 + 1, b.y0, b.x1 + 50, b.y1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObjectBelongsToRect(object, c.rect), c.belongs)
            << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << "," << c.rect.y1;
}

TEST(ParagraphBuilding, ZeroWidthObjectBelongsWhereItsCentreIs)
{
    // Horizontal scaling 0 leaves a box without width.
    auto a = analyse(page(text(100, 500, 20, "HH", "0 Tz")));
    ASSERT_EQ(a->objects.count(), 1);
    const auto* object = static_cast<const TextObject*>(a->objects.at(0));
    const Rect b = object->bounds();
    // The checks below mean something only if the box really has no width. Such a box shares no
    // area with any rectangle, so its centre decides instead.
    ASSERT_LT(b.width(), 0.01f);
    const float cy = (b.y0 + b.y1) / 2;
    EXPECT_TRUE(ObjectBelongsToRect(object, {b.x0 - 10, cy - 1, b.x0 + 10, b.y1 + 10}));
    EXPECT_TRUE(ObjectBelongsToRect(object, {b.x0, cy, b.x0 + 10, cy + 1}));  // edges count
    // This rectangle overlaps the upper part of the box but starts 1 pt above the centre, so the
    // object does not belong. The next one covers the full height and misses the centre sideways.
    EXPECT_FALSE(ObjectBelongsToRect(object, {b.x0 - 10, cy + 1, b.x0 + 10, b.y1 + 10}));
    EXPECT_FALSE(ObjectBelongsToRect(object, {b.x0 + 1, b.y0, b.x0 + 10, b.y1}));
}

TEST(ParagraphBuilding, GroupObjectsIntoLines)
{
    // A tall word with two small ones stacked beside it, a blank object, and a line below.
    auto a = analyse(page(text(72, 700, 30, "Big") + text(200, 712, 8, "x") +
        text(260, 700, 8, "x") + text(320, 704, 8, " ") + text(72, 500, 10, "Low")));
    ASSERT_EQ(a->objects.count(), 5);
    std::vector<TextObject*> objects;
    for (int i = 0; i < a->objects.count(); ++i)
        objects.push_back(static_cast<TextObject*>(a->objects.at(i)));

    // Both small words lie within the tall word's height but not within each other's. Without the
    // split the tall word holds all three in one line; with it the second small word gets a line
    // of its own. The blank object 3 appears only when blanks are not skipped.
    const struct {
        bool split;
        bool skipBlank;
        std::vector<std::vector<int>> groups;
    } cases[] = {
        {false, true, {{0, 1, 2}, {4}}},
        {true, true, {{0, 1}, {2}, {4}}},
        {false, false, {{0, 1, 2, 3}, {4}}},
    };
    for (const auto& c : cases) {
        std::vector<int> order;
        std::vector<std::vector<int>> groups;
        // The range includes its last index, hence size - 1. The groups hold indexes into
        // `objects`, and `order` is made anew for each case so that its length can be checked.
        GroupObjectsIntoLines(
            objects, 0, int(objects.size()) - 1, order, c.split, c.skipBlank, &groups);
        EXPECT_EQ(groups, c.groups) << c.split << c.skipBlank;
        // A skipped blank is missing from the order as well as from the groups.
        EXPECT_EQ(order.size(), c.skipBlank ? 4u : 5u);
    }
}

TEST(ParagraphBuilding, RecordsFollowTheObjectsOfARereadPage)
{
    const Document doc =
        page(text(72, 700, 10, "one") + "0 0 m 10 10 l S\n" + text(72, 600, 10, "two"));
    // Two reads of one page give separate objects in the same order, so a pointer shows which read
    // it came from. `before` has to stay alive while records still point into it.
    const PageObjectList before = qx::pdfcore::readPageObjects(doc, 0);
    const PageObjectList after = qx::pdfcore::readPageObjects(doc, 0);
    ASSERT_EQ(after.count(), 3);
    // The path drawn between the two words is object 1, so the texts are objects 0 and 2 of the
    // page.
    auto* one = static_cast<TextObject*>(before.at(0));
    auto* two = static_cast<TextObject*>(before.at(2));

    // By indexes, for the record of the id only; an index holding a path leaves no object.
    CPDE_CE_ParaList list(2);
    // Objects, indices and positions run in parallel, one entry per object. The third entry has
    // index 1, where the page holds the path.
    list[0].id = 7;
    list[0].objects = {one, two, one};
    list[0].indices = {0, 2, 1};
    list[0].positions = {0, 2, 0};
    list[1].id = 8;
    list[1].objects = {two};
    list[1].indices = {2};
    list[1].positions = {2};
    RefreshObjectsFromIndices(after, 7, list);
    EXPECT_EQ(list[0].objects,
        (std::vector<TextObject*> {static_cast<TextObject*>(after.at(0)),
            static_cast<TextObject*>(after.at(2)), nullptr}));
    // The positions are renewed along with the objects. The entry that found a path becomes a null
    // pointer with position -1, so the three lists keep their equal length.
    EXPECT_EQ(list[0].positions, (std::vector<int> {0, 2, -1}));
    // Record 8 was not asked for and still points into the first read.
    EXPECT_EQ(list[1].objects[0], two);

    // By positions, for every record; a position holding a path keeps the entry.
    list[0].objects = {one, one};
    // The page has three objects, so index 5 fits none of them. A 0 here afterwards can have come
    // only from the position.
    list[0].indices = {5, 5};
    list[0].positions = {0, 1};
    RefreshObjectsFromPositions(after, list);
    EXPECT_EQ(list[0].objects[0], after.at(0));
    EXPECT_EQ(list[0].indices, (std::vector<int> {0, 5}));
    // Position 1 holds the path, so this entry keeps its old object and its index 5, unlike the
    // refresh by indexes, which sets the pointer to null.
    EXPECT_EQ(list[0].objects[1], one);
    EXPECT_EQ(list[1].objects[0], after.at(2));
}

TEST(ParagraphBuilding, ObjectAcrossTwoRecordsBecomesItsOwn)
{
    DocFacade doc(page(text(100, 500, 30, "HHHH")));
    // The box is needed before the stored rectangles can be written, so it is measured on a second
    // document with the same content.
    auto probe = analyse(page(text(100, 500, 30, "HHHH")));
    const Rect b = probe->objects.at(0)->bounds();
    const float third = b.height() / 3;
    // Two stored rectangles, each holding less than a third of the object's height.
    const Rect upper {b.x0 - 5, b.y1 - third + 0.5f, b.x1 + 5, b.y1 + 50};
    // Each rectangle reaches half a point less than a third into the box, from above and from
    // below, so neither is allowed to take the object.
    const Rect lower {b.x0 - 5, b.y0 - 50, b.x1 + 5, b.y0 + third - 0.5f};
    ce::WriteParaInfoRects(*doc.GetPDFDocument(), pageDict(doc), {upper, lower});
    PageFacade pg;
    CPDE_CE_ParaStructStore store;
    CPDE_CE_ParaList* list = store.GetPageParagraphs(&doc, &pg);
    ASSERT_NE(list, nullptr);
    // The analysis block overlaps both stored ones and is never added; the object stands alone.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].objects.size(), 1u);
    EXPECT_EQ((*list)[0].rect, b);
    // Both stored rectangles ended up without objects and without links, so they are removed from
    // the stream.
    EXPECT_TRUE(storedInfo(doc).empty());
}

TEST(ParagraphBuilding, SideBySideObjectsAreSplitIntoRecordsWithNewIds)
{
    // The same layout as in the line grouping test: the two small words overlap the tall one in
    // height but not each other, so the second leaves the first record.
    DocFacade doc(page(text(72, 700, 30, "Big") + text(200, 712, 8, "x") + text(260, 700, 8, "x")));
    PageFacade pg;
    CPDE_CE_ParaStructStore store;
    CPDE_CE_ParaList* list = store.GetPageParagraphs(&doc, &pg);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].indices, (std::vector<int> {0, 1}));
    EXPECT_EQ((*list)[1].indices, (std::vector<int> {2}));
    // The split record (the one analysis block) had id 1.
    EXPECT_GT((*list)[0].id, 1);
    // Both parts get new ids, one after the other, so neither can be mistaken for the record they
    // were split from.
    EXPECT_EQ((*list)[1].id, (*list)[0].id + 1);
}

TEST(ParagraphBuilding, StackedObjectsGiveTheParagraphsOfTheirSpots)
{
    // Overprinted text: copies of one object drawn at one spot, at two spots far apart, and
    // two words of one line drawn in turn.
    const std::string copy = "BT /F1 10 Tf 100 100 Td (Ab1 ) Tj ET\n";
    const std::string far = "BT /F1 10 Tf 400 600 Td (Ab1 ) Tj ET\n";
    const std::string beside = "BT /F1 10 Tf 130 100 Td (Cd2 ) Tj ET\n";
    std::string oneSpot, twoSpots, twoWords;
    // Each case has 300 objects. In twoSpots the first 150 are at the lower spot and the rest at
    // the upper one; in twoWords the even objects are the first word and the odd ones the second.
    for (int i = 0; i < 300; ++i) {
        oneSpot += copy;
        twoSpots += i < 150 ? copy : far;
        twoWords += i % 2 ? beside : copy;
    }
    std::vector<int> all(300), low(150), high(150);
    for (int i = 0; i < 300; ++i) {
        all[size_t(i)] = i;
        (i < 150 ? low[size_t(i)] : high[size_t(i - 150)]) = i;
    }
    const struct {
        const std::string& content;
        std::vector<std::vector<int>> records;
    } cases[] = {
        {oneSpot, {all}},
        {twoSpots, {low, high}},
        {twoWords, {all}},
    };
    for (const auto& c : cases) {
        DocFacade doc(page(c.content));
        PageFacade pg;
        CPDE_CE_ParaStructStore store;
        CPDE_CE_ParaList* list = store.GetPageParagraphs(&doc, &pg);
        ASSERT_NE(list, nullptr);
        // `c` refers to an element of the array, so its address less the array's start is the
        // number of the case.
        ASSERT_EQ(list->size(), c.records.size()) << &c - cases;
        for (size_t k = 0; k < list->size(); ++k) {
            const CPDE_CE_ParaRecord& r = (*list)[k];
            std::vector<int> indices = r.indices;
            // The order of objects inside a record is left open; the check is that each object is
            // in the right record, with none lost or doubled.
            std::sort(indices.begin(), indices.end());
            EXPECT_EQ(indices, c.records[k]) << &c - cases << " record " << k;
            // Starts from the first object's box, since joining with a default Rect could stretch
            // the result. The record's rectangle must be the union of its objects' boxes and no
            // larger.
            Rect united = r.objects.empty() ? Rect {} : r.objects[0]->bounds();
            for (const TextObject* object : r.objects)
                united = ce::UnionRect(united, object->bounds());
            EXPECT_EQ(r.rect, united);
        }
    }
}

// ---- Store ----

TEST(ParagraphStore, IdsAndPointLookup)
{
    CPDE_CE_ParaStructStore store;
    // Ids start at 1, and the lookup cases below use -1 to stand for no paragraph.
    EXPECT_EQ(store.NewId(), 1);
    EXPECT_EQ(store.NewId(), 2);

    DocFacade doc(page(""));
    PageFacade pg;
    const CPDE_CE_ParaList records {record({0, 0, 200, 200}, 1), record({50, 50, 100, 100}, 2),
        record({300, 0, 340, 40}, 3), record({300, 0, 340.4f, 40.4f}, 4)};
    store.SetPageParagraphs(&doc, &pg, true, &records);
    // Where records overlap, the smaller one is found: (60, 60) lies in 1 and 2 and gives 2, and
    // (320, 20) gives 3 although record 4 is just 0.4 pt larger each way. (100, 100) is the corner
    // of record 2 and still counts as inside.
    const struct {
        float x, y;
        int id;
    } cases[] = {{60, 60, 2}, {10, 10, 1}, {100, 100, 2}, {320, 20, 3}, {500, 500, -1}};
    for (const auto& c : cases) {
        // Set to null for each case, so that a failed lookup is seen to leave it alone.
        CPDE_CE_ParaRecord* found = nullptr;
        EXPECT_EQ(store.FindParagraphAtPoint(&doc, &pg, true, {c.x, c.y}, &found), c.id != -1);
        EXPECT_EQ(found ? found->id : -1, c.id) << c.x << "," << c.y;
    }
}

TEST(ParagraphStore, PointInAChainCollectsTheChain)
{
    DocFacade doc(page(""));
    PageFacade pg;
    const Rect a {0, 0, 100, 100}, b {200, 0, 300, 100}, c {400, 0, 500, 100};
    const CPDE_CE_ParaList records {record(a, 1), record(b, 2), record(c, 3)};
    CPDE_CE_ParaStructStore store;
    store.SetPageParagraphs(&doc, &pg, false, &records);
    // The link lists c before a, the reverse of the records' order, and leaves b out.
    ce::WriteParaLinks(*doc.GetPDFDocument(), pageDict(doc), {group({c, a})});
    std::vector<CPDE_CE_ParaHit> hits;
    // The point lies in a, yet both linked paragraphs are returned, in the order of the link: c
    // with id 3, then a with id 1.
    EXPECT_EQ(store.CollectParagraphsAtPoint(&doc, &pg, true, {50, 50}, hits), 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].paragraph.id, 3);
    EXPECT_EQ(hits[1].paragraph.id, 1);
    EXPECT_EQ(hits[0].page, &pg);
    hits.clear();
    // b is in no link, so it comes back alone.
    EXPECT_EQ(store.CollectParagraphsAtPoint(&doc, &pg, true, {250, 50}, hits), 1);
    EXPECT_EQ(hits[0].currentRect, b);
}

TEST(ParagraphStore, DeleteRemovesTheRectangleFromBothStreams)
{
    DocFacade doc(page(""));
    PageFacade pg;
    const Rect r {10, 10, 20, 20}, s {30, 30, 40, 40}, t {50, 50, 60, 60};
    ce::WriteParaInfoRects(*doc.GetPDFDocument(), pageDict(doc), {r, s, r});
    // Deleting r takes one entry out of each group, its first. {r, s} would be left with s alone
    // and goes altogether, while {r, t, r, s} becomes {t, r, s}.
    ce::WriteParaLinks(*doc.GetPDFDocument(), pageDict(doc), {group({r, s}), group({r, t, r, s})});
    CPDE_CE_ParaStructStore store;
    const CPDE_CE_ParaList records {record(r, 7), record(s, 8)};
    store.SetPageParagraphs(&doc, &pg, false, &records);
    // An unknown id reports false. The counts below show that it removed nothing.
    EXPECT_FALSE(store.DeleteParagraph(&doc, &pg, 99));
    EXPECT_TRUE(store.DeleteParagraph(&doc, &pg, 7));
    EXPECT_EQ(store.FindPageParagraphs(&doc, &pg)->size(), 1u);
    // Both copies of r leave the stored rectangles, whereas a link group loses just one of its
    // own.
    EXPECT_EQ(storedInfo(doc), (std::vector<Rect> {s}));
    const CPDE_CE_ParaLinks links = storedLinks(doc);
    ASSERT_EQ(links.size(), 1u);
    ASSERT_EQ(links[0].size(), 3u);
    EXPECT_EQ(links[0][0].rect, t);
    EXPECT_EQ(links[0][1].rect, r);
    expectSavedFilePasses(doc);
}

TEST(ParagraphStore, ValidationDropsLinkEntriesOffThePage)
{
    DocFacade doc(page(""));
    PageFacade pg;
    // The page is 612 wide. `outside` starts beyond that and is dropped; `edge` lies exactly on
    // the right border without any width and still counts as on the page.
    const Rect inside {10, 10, 20, 20}, outside {700, 10, 720, 20}, edge {612, 10, 612, 20};
    ce::WriteParaLinks(*doc.GetPDFDocument(), pageDict(doc), {group({inside, outside, edge})});
    CPDE_CE_ParaStructStore store;
    CPDE_CE_ParaLinks links;
    store.LoadParagraphLinks(&doc, &pg, links, true);
    ASSERT_EQ(links.size(), 1u);
    ASSERT_EQ(links[0].size(), 2u);
    EXPECT_EQ(links[0][0].rect, inside);
    EXPECT_EQ(links[0][1].rect, edge);
    // Loading fills in the page and its index, which the stream does not carry: the entries were
    // written with a null page and -1.
    EXPECT_EQ(links[0][0].page, &pg);
    EXPECT_EQ(links[0][0].pageIndex, 0);
    EXPECT_EQ(storedLinks(doc)[0].size(), 2u);  // rewritten
    expectSavedFilePasses(doc);
}

TEST(ParagraphStore, UpdateAndAddKeepTheStreamsInStep)
{
    DocFacade doc(page(""));
    PageFacade pg;
    const Rect r {10, 10, 20, 20}, moved {10, 10, 30, 30};
    CPDE_CE_ParaStructStore store;
    const CPDE_CE_ParaList none;
    // The page starts from an empty list of paragraphs, so what is in the list and the stream
    // later comes from the calls below.
    store.SetPageParagraphs(&doc, &pg, true, &none);
    CPDE_CE_ParaRecord rec = record(r, -1);
    store.AddParagraph(&doc, &pg, rec, true, true);
    store.AddParagraph(&doc, &pg, rec, true, true);  // a matching rectangle is stored once
    EXPECT_EQ(storedInfo(doc), (std::vector<Rect> {r}));
    // Copied after the adds, so the copy carries whatever id the record has by then; the rectangle
    // is the one thing changed.
    CPDE_CE_ParaRecord changed = rec;
    changed.rect = moved;
    store.UpdateParagraph(&doc, &pg, changed);
    // The new rectangle replaces the old one in the stream instead of joining it, and the record
    // in the store's list changes with it.
    EXPECT_EQ(storedInfo(doc), (std::vector<Rect> {moved}));
    EXPECT_EQ(store.FindPageParagraphs(&doc, &pg)->back().rect, moved);
    expectSavedFilePasses(doc);
}

}  // namespace
