/*
 * Checks the page organizer on documents built in memory: moving, exchanging, inserting,
 * extracting, replacing and deleting pages, setting rotation and boxes, and appending a source
 * outline. Small builders write PDFs with known object numbers, a manager is made on one document,
 * and where pages are copied Init first gives it the other one. Results are read back from the
 * page tree, as object numbers for identity and as text for content, and many tests also save the
 * result and run qpdf on it. ReleaseMap, where it is called, comes after the last copy and after
 * AddSourceOutline.
 */
#include "document/page_organizer.h"

#include <gtest/gtest.h>

#include "page_organizer_fixture.h"
#include "pdfcore/metadata.h"
#include "pdfcore/navigation.h"

namespace {

using namespace qx::document::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
namespace pc = qx::pdfcore;

std::string join(const std::vector<int>& v)
{
    std::string s;
    for (int x : v)
        s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
}

// Pages 0..n-1 ("Page 1".."Page n") under two intermediate nodes; media box, resources and
// rotation sit on the root only.
MiniPdf twoLevelTree(int first, int second)
{
    MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    auto node = [&](int count, int base) {
        const int self = pdf.add("");
        std::string kids;
        for (int i = 0; i < count; ++i) {
            const int content = pdf.addStream(
                "BT /F1 12 Tf 10 10 Td (Page " + std::to_string(base + i + 1) + ") Tj ET");
            kids += std::to_string(pdf.add("<< /Type /Page /Parent " + std::to_string(self) +
                        " 0 R /Contents " + std::to_string(content) + " 0 R >>")) +
                " 0 R ";
        }
        pdf.setObject(self,
            "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(count) +
                " >>");
        return self;
    };
    const int a = node(first, 0);
    const int b = node(second, first);
    // /Count gives the pages below, not the two nodes. Pages hold neither a media box nor
    // resources themselves, so an operation that takes one out of this tree must write the
    // inherited values into it.
    pdf.setObject(2,
        "<< /Type /Pages /Kids [" + std::to_string(a) + " 0 R " + std::to_string(b) +
            " 0 R] /Count " + std::to_string(first + second) +
            " /MediaBox [0 0 300 400] /Rotate 90" + " /Resources << /Font << /F1 " +
            std::to_string(font) + " 0 R >> >> >>");
    return pdf;
}

// `destination` is an index in the old order: the block goes before the page that stood there.
struct MoveCase {
    std::vector<int> pages;
    int destination;
    std::vector<int> order;  // old indices in the new order; empty: refused
};

class MovePagesTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovePagesTest, MovesBlockBeforeDestination)
{
    const MoveCase& c = GetParam();
    for (bool twoLevels : {false, true}) {
        SCOPED_TRACE(twoLevels ? "two-level tree" : "flat tree");
        Document doc = openPdf(twoLevels ? twoLevelTree(4, 6) : MiniPdf::withPages(10));
        // Object numbers identify the pages, so the test demands that a move reorders the page
        // objects themselves and does not make copies.
        const std::vector<int> before = pageNumbers(doc);
        CPE_PageOrganizerMgr mgr(doc);
        const int ok = mgr.MovePages(c.destination, c.pages);
        std::vector<int> expected;
        for (int i : c.order.empty() ? std::vector<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9} : c.order)
            expected.push_back(before[size_t(i)]);
        EXPECT_EQ(ok, c.order.empty() ? 0 : 1);
        EXPECT_EQ(join(pageNumbers(doc)), join(expected));
        if (twoLevels) {
            // Every page carries what it inherited from the old tree.
            for (int i = 0; i < doc.pageCount(); ++i)
                EXPECT_EQ(pc::pageBox(doc, i, pc::PageBox::Media).x1, 300) << i;
        }
        expectQpdfClean(doc);
    }
}

// In the second case page 1 stands before destination 4 and page 7 behind it; both end up between
// old pages 3 and 4, giving 0 2 3, 1 7, 4 5 6 8 9. A destination of 10, the page count, puts the
// block at the end, while 11 is refused.
INSTANTIATE_TEST_SUITE_P(Orders, MovePagesTest,
    ::testing::Values(MoveCase {{1, 3}, 6, {0, 2, 4, 5, 1, 3, 6, 7, 8, 9}},
        MoveCase {{1, 7}, 4, {0, 2, 3, 1, 7, 4, 5, 6, 8, 9}},
        MoveCase {{5, 7}, 2, {0, 1, 5, 7, 2, 3, 4, 6, 8, 9}},
        MoveCase {{3, 4}, 0, {3, 4, 0, 1, 2, 5, 6, 7, 8, 9}},
        MoveCase {{0, 9}, 10, {1, 2, 3, 4, 5, 6, 7, 8, 0, 9}},
        MoveCase {{3, 1}, 5, {}},   // not ascending
        MoveCase {{2, 2}, 5, {}},   // repeated
        MoveCase {{4, 10}, 0, {}},  // no page 10
        MoveCase {{1}, 11, {}},     // destination past the end
        MoveCase {{}, 3, {}}));

TEST(PageOrganizerExchange, DifferentParentsTakeInheritedAttributesAlong)
{
    Document doc = openPdf(twoLevelTree(2, 2));
    const std::vector<int> before = pageNumbers(doc);
    CPE_PageOrganizerMgr mgr(doc);
    ASSERT_EQ(mgr.ExchangePages(0, 3), 1);
    EXPECT_EQ(join(pageNumbers(doc)), join({before[3], before[1], before[2], before[0]}));
    // Both pages changed their node, so each must now hold the entries it used to inherit from the
    // root.
    for (int i : {0, 3}) {
        const Object page = pc::pageDictionary(doc, i);
        EXPECT_TRUE(page.contains("MediaBox"));
        EXPECT_TRUE(page.contains("Resources"));
        EXPECT_EQ(page.get("Rotate").toInt(), 90);
    }
    EXPECT_EQ(mgr.ExchangePages(0, 4), 0);
    EXPECT_EQ(mgr.ExchangePages(-1, 0), 0);
    expectQpdfClean(doc);
}

TEST(PageOrganizerInsert, SharedFontIsCopiedOnceAcrossTheRun)
{
    Document target = openPdf(MiniPdf::withPages(1));
    Document source = openPdf(MiniPdf::withPages(3));
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    // The three source pages share one font. Copying two of them may add only one font object,
    // which holds only if the second InsertPage finds what the first has copied.
    const int fontsBefore = countObjectsOfType(target, "Font");
    EXPECT_FALSE(mgr.InsertPage(1, 0).isNull());
    EXPECT_FALSE(mgr.InsertPage(2, 2).isNull());
    mgr.ReleaseMap();
    EXPECT_EQ(countObjectsOfType(target, "Font"), fontsBefore + 1);
    EXPECT_EQ(pageTexts(target), (std::vector<std::string> {"Page 1", "Page 1", "Page 3"}));
    expectQpdfClean(target);
}

TEST(PageOrganizerInsert, InheritedAttributesAreWrittenIntoTheCopy)
{
    Document target = openPdf(MiniPdf::withPages(1));
    Document source = openPdf(twoLevelTree(1, 1));
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    const Object page = mgr.InsertPage(0, 1);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.get("MediaBox").at(3).toInt(), 400);
    // The source has no crop box at all; the copy gets one equal to the media box, whose right
    // edge is 300.
    EXPECT_EQ(page.get("CropBox").at(2).toInt(), 300);
    EXPECT_EQ(page.get("Rotate").toInt(), 90);
    EXPECT_TRUE(page.get("Resources").get("Font").get("F1").get("BaseFont").isName("Helvetica"));
    EXPECT_EQ(pageText(target, 0), "Page 2");
    expectQpdfClean(target);
}

// Page 0 of the source: a link to page 1, a markup annotation with its pop-up, a text field's
// widget and a signature dictionary reached from the page; page 1: only a widget.
MiniPdf annotatedSource(int sigFlags)
{
    MiniPdf pdf;
    // The link names page 1 and the widget page 0 before either page has a body, so both numbers
    // are reserved at the start.
    const int p0 = pdf.add(""), p1 = pdf.add("");
    const int link = pdf.add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [" +
        std::to_string(p1) + " 0 R /Fit] >>");
    // The note and its pop-up name each other, so one of them needs a number before its body.
    const int text = pdf.add("");
    const int popup = pdf.add("<< /Type /Annot /Subtype /Popup /Rect [0 0 50 50] /Parent " +
        std::to_string(text) + " 0 R >>");
    pdf.setObject(text,
        "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (hi) /Popup " +
            std::to_string(popup) + " 0 R >>");
    const int field =
        pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Rect [0 0 90 20] /P " +
            std::to_string(p0) + " 0 R >>");
    // Has no /Type, so it can be recognised as a widget only by its /Subtype.
    const int field2 = pdf.add("<< /Subtype /Widget /FT /Tx /T (Other) /Rect [0 0 90 20] >>");
    // The form does not list this dictionary; the page reaches it by its own /QxSig entry, so a
    // copier that follows the page's entries meets it.
    const int sig = pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> >>");
    pdf.setObject(p0,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> /Annots [" +
            std::to_string(link) + " 0 R " + std::to_string(text) + " 0 R " +
            std::to_string(popup) + " 0 R " + std::to_string(field) + " 0 R] /QxSig " +
            std::to_string(sig) + " 0 R >>");
    pdf.setObject(p1,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> /Annots [" +
            std::to_string(field2) + " 0 R] >>");
    pdf.setObject(2,
        "<< /Type /Pages /Kids [" + std::to_string(p0) + " 0 R " + std::to_string(p1) +
            " 0 R] /Count 2 >>");
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + std::to_string(field) + " 0 R " +
            std::to_string(field2) + " 0 R] /SigFlags " + std::to_string(sigFlags) + " >> >>");
    return pdf;
}

TEST(PageOrganizerInsert, AnnotationsAreCopiedWidgetsDropped)
{
    Document target = openPdf(MiniPdf::withPages(1));
    Document source = openPdf(annotatedSource(0));
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    const Object first = mgr.InsertPage(1, 0);
    const Object second = mgr.InsertPage(2, 1);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    const Object annots = first.get("Annots");
    ASSERT_EQ(annots.size(), 3);  // link, text, pop-up; the widget is gone
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(annots.at(i).get("P").objectNumber(), first.objectNumber()) << i;
    EXPECT_TRUE(annots.at(0).get("Subtype").isName("Link"));
    // The link's page was copied after it: the destination still leads to the copy.
    EXPECT_EQ(annots.at(0).get("Dest").at(0).objectNumber(), second.objectNumber());
    // Within the copies the two must name each other; a second copy of the pop-up would show as a
    // different number here.
    EXPECT_EQ(annots.at(1).get("Popup").objectNumber(), annots.at(2).objectNumber());
    EXPECT_EQ(annots.at(2).get("Parent").objectNumber(), annots.at(1).objectNumber());
    EXPECT_FALSE(second.contains("Annots"));  // only a widget (without /Type) was there
    // The first page's widget has /Type /Annot, so it would raise the count if it had been copied
    // and merely left out of /Annots.
    EXPECT_EQ(countObjectsOfType(target, "Annot"), 3);
    expectQpdfClean(target);
}

TEST(PageOrganizerInsert, LinkToPageLeftOutLosesItsPage)
{
    Document target = openPdf(MiniPdf::withPages(1));
    Document source = openPdf(annotatedSource(0));
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    // Page 1 is not copied. The destination array is kept, but its page slot is null, because
    // following the link's reference would bring the other page into the target outside the page
    // tree.
    const Object page = mgr.InsertPage(0, 0);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(page.get("Annots").at(0).get("Dest").at(0).isNull());
    expectQpdfClean(target);
}

TEST(PageOrganizerInsert, SignatureDictionariesFollowSigFlags)
{
    struct Case {
        int sigFlags;
        bool copied;
    };
    // In these cases the dictionary is dropped for 3, where the bit worth 2 is set, and copied for
    // 1 and 0, where it is not.
    for (const Case& c : {Case {3, false}, Case {1, true}, Case {0, true}}) {
        SCOPED_TRACE(c.sigFlags);
        Document target = openPdf(MiniPdf::withPages(1));
        Document source = openPdf(annotatedSource(c.sigFlags));
        CPE_PageOrganizerMgr mgr(target);
        ASSERT_EQ(mgr.Init(source, 0), 1);
        const Object page = mgr.InsertPage(0, 0);
        ASSERT_FALSE(page.isNull());
        // Both are checked: the page must lose the entry, and no copy may remain as a loose
        // object.
        EXPECT_EQ(page.contains("QxSig"), c.copied);
        EXPECT_EQ(countObjectsOfType(target, "Sig"), c.copied ? 1 : 0);
    }
}

TEST(PageOrganizerInsert, FailedCopyLeavesNoPage)
{
    MiniPdf broken;
    broken.add("<< /Type /Page /Parent 2 0 R /Resources << >> >>");  // no media box anywhere
    broken.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    Document target = openPdf(MiniPdf::withPages(2));
    Document source = openPdf(broken);
    const std::vector<int> before = pageNumbers(target);
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    EXPECT_TRUE(mgr.InsertPage(1, 0).isNull());
    EXPECT_TRUE(mgr.ReplacePage(1, 0).isNull());
    EXPECT_EQ(pageNumbers(target), before);
    EXPECT_EQ(pageText(target, 1), "Page 2");  // the replaced page was not emptied
    expectQpdfClean(target);
}

TEST(PageOrganizer, InvalidIndicesAreRefused)
{
    Document target = openPdf(MiniPdf::withPages(3));
    Document source = openPdf(MiniPdf::withPages(2));
    const std::vector<int> before = pageNumbers(target);
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    // The target has pages 0 to 2 and the source 0 and 1. An insert position may equal the page
    // count, so 3 would be allowed and 4 is the first one refused.
    EXPECT_EQ(mgr.DeletePage(-1), 0);
    EXPECT_EQ(mgr.DeletePage(3), 0);
    EXPECT_TRUE(mgr.InsertPage(4, 0).isNull());
    EXPECT_TRUE(mgr.InsertPage(-1, 0).isNull());
    EXPECT_TRUE(mgr.InsertPage(0, 2).isNull());
    EXPECT_TRUE(mgr.ReplacePage(3, 0).isNull());
    EXPECT_TRUE(mgr.ReplacePage(0, -1).isNull());
    // Extraction reads its index in the manager's own document, which has three pages.
    EXPECT_EQ(mgr.ExtractPage(3), 0);
    EXPECT_TRUE(mgr.InsertNewPage(4, Object::newDictionary(target)).isNull());
    EXPECT_TRUE(mgr.InsertNewPage(0, Object()).isNull());  // no page is left behind
    EXPECT_TRUE(mgr.SetRotate(3, 1).isNull());
    EXPECT_TRUE(mgr.SetMediaBox(-1, 0, 0, 1, 1).isNull());
    EXPECT_EQ(pageNumbers(target), before);
    EXPECT_EQ(source.pageCount(), 2);
}

TEST(PageOrganizer, InsertNewPageTakesTheEntries)
{
    Document doc = openPdf(MiniPdf::withPages(2));
    Object dict = Object::newDictionary(doc);
    dict.set("Type", Object::name("Page"));
    // An integer is no page-tree node, so the given /Parent cannot be taken over as it is; the
    // page still has to be found at index 1 and pass qpdf.
    dict.set("Parent", Object::integer(7));
    Object box = Object::newArray(doc);
    for (int v : {0, 0, 50, 60})
        box.append(Object::integer(v));
    dict.set("MediaBox", box);
    dict.set("Resources", Object::newDictionary(doc));
    CPE_PageOrganizerMgr mgr(doc);
    EXPECT_EQ(mgr.Init(doc, 0), 1);
    const Object page = mgr.InsertNewPage(1, dict);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(pc::pageIndexOf(doc, page), 1);
    EXPECT_EQ(pc::pageBox(doc, 1, pc::PageBox::Media).y1, 60);
    expectQpdfClean(doc);
}

TEST(PageOrganizer, RotationAndBoxes)
{
    struct Case {
        int turns;
        int rotate;
    };
    Document doc = openPdf(twoLevelTree(1, 1));
    CPE_PageOrganizerMgr mgr(doc);
    // The expected values match the C++ remainder by 4, times 90: 7 leaves 3, which gives 270. The
    // remainder keeps the sign, so -1 gives -90 and not 270.
    for (const Case& c :
        {Case {5, 90}, Case {4, 0}, Case {2, 180}, Case {7, 270}, Case {-1, -90}}) {
        ASSERT_FALSE(mgr.SetRotate(1, c.turns).isNull());
        EXPECT_EQ(pc::pageDictionary(doc, 1).get("Rotate").toInt(), c.rotate) << c.turns;
    }
    // The crop box was inherited: the page gets its own; an own media box is updated in place.
    const Object page = mgr.SetCropBox(0, 10, 20, 110, 220);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.get("CropBox").at(1).toInt(), 20);
    EXPECT_FALSE(pc::catalog(doc).get("Pages").contains("CropBox"));
    ASSERT_FALSE(mgr.SetMediaBox(0, 0, 0, 500, 600).isNull());
    // This handle is taken before the second call and not fetched again, so it shows 4 only if the
    // same array was changed and not replaced by a new one.
    const Object media = pc::pageDictionary(doc, 0).get("MediaBox");
    ASSERT_FALSE(mgr.SetMediaBox(0, 1, 2, 3, 4).isNull());
    EXPECT_EQ(media.at(3).toInt(), 4);
    expectQpdfClean(doc);
}

TEST(PageOrganizerExtract, NewTargetIsEmptiedAndStamped)
{
    Document source = openPdf(MiniPdf::withPages(4));
    Document dest = openPdf(MiniPdf::withPages(3));
    CPE_PageOrganizerMgr mgr(source);
    // With 1 the pages of the target are removed; the insert tests pass 0 and keep theirs. In this
    // direction the manager sits on the source.
    ASSERT_EQ(mgr.Init(dest, 1), 1);
    EXPECT_EQ(dest.pageCount(), 0);
    // Pages arrive in the order of the calls, not in source order: index 3 comes first, then 1.
    EXPECT_EQ(mgr.ExtractPage(3), 1);
    EXPECT_EQ(mgr.ExtractPage(1), 1);
    mgr.ReleaseMap();
    EXPECT_EQ(pageTexts(dest), (std::vector<std::string> {"Page 4", "Page 2"}));
    EXPECT_EQ(pc::infoDictionary(dest).get("Producer").toBytes(),
        QByteArray("QuorixPDF 1.0.0 - QuorixSoft"));
    // The date changes with each run, so only its prefix can be compared.
    EXPECT_TRUE(pc::infoDictionary(dest).get("CreationDate").toBytes().startsWith("D:"));
    EXPECT_EQ(source.pageCount(), 4);
    EXPECT_EQ(
        countObjectsOfType(dest, "Font"), 1 + 1);  // the old one (unreachable now) and the copy
    expectQpdfClean(dest);

    Document blank = Document::createBlank();
    CPE_PageOrganizerMgr mgr2(source);
    ASSERT_EQ(mgr2.Init(blank, 1), 1);
    EXPECT_EQ(mgr2.ExtractPage(0), 1);
    expectQpdfClean(blank);
}

TEST(PageOrganizerDelete, FormControlsOfThePageLeaveTheForm)
{
    MiniPdf pdf = MiniPdf::withPages(2);  // objects 3..7: font, content, page, content, page
    // The additions from here on get the numbers 8 to 11, and the literal references to them rely
    // on that order.
    const int field = pdf.add("<< /FT /Tx /T (Shared) /Kids [9 0 R 10 0 R] >>");
    pdf.add("<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [0 0 10 10] /P 5 0 R >>");
    pdf.add("<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [0 0 10 10] /P 7 0 R >>");
    const int single = pdf.add(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Alone) /Rect [0 0 10 10] /P 5 0 R >>");
    pdf.setObject(5,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> /Contents 4 0 R "
        "/Annots [9 0 R 11 0 R] >>");
    pdf.setObject(7,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> /Contents 6 0 R "
        "/Annots [10 0 R] >>");
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + std::to_string(field) + " 0 R " +
            std::to_string(single) + " 0 R] >> >>");
    Document doc = openPdf(pdf);
    CPE_PageOrganizerMgr mgr(doc);
    ASSERT_EQ(mgr.DeletePage(0), 1);
    const Object fields = pc::catalog(doc).getPath("AcroForm/Fields");
    // Alone goes with its page, while Shared stays with the one widget that is left.
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields.at(0).get("Kids").size(), 1);
    ASSERT_EQ(mgr.DeletePage(0), 1);
    // The second delete takes the last widget of Shared, so the field itself leaves /Fields.
    // Deleting the last page is allowed and leaves zero pages.
    EXPECT_EQ(pc::catalog(doc).getPath("AcroForm/Fields").size(), 0);
    EXPECT_EQ(doc.pageCount(), 0);
}

TEST(PageOrganizerReplace, PageKeepsItsNumberAndPlace)
{
    Document target = openPdf(MiniPdf::withPages(3));
    Document source = openPdf(twoLevelTree(1, 1));
    const std::vector<int> before = pageNumbers(target);
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    const Object page = mgr.ReplacePage(1, 1);
    ASSERT_FALSE(page.isNull());
    // The page object keeps its number, so whatever refers to it in the target still leads to this
    // place.
    EXPECT_EQ(pageNumbers(target), before);
    EXPECT_EQ(pageText(target, 1), "Page 2");
    // Rotation and media box stand on the root of the source tree, which the target does not have,
    // so the replaced page must hold them itself.
    EXPECT_EQ(page.get("Rotate").toInt(), 90);
    EXPECT_EQ(pc::pageBox(target, 1, pc::PageBox::Media).y1, 400);
    expectQpdfClean(target);
}

TEST(PageOrganizerOutline, SourceOutlineIsAppendedWithCopiedDestinations)
{
    MiniPdf src = MiniPdf::withPages(3);                                           // pages 5, 7, 9
    src.add("<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>");          // 10
    src.add("<< /Title (One) /Parent 10 0 R /Next 12 0 R /Dest [5 0 R /Fit] >>");  // 11
    src.add(
        "<< /Title (Three) /Parent 10 0 R /Prev 11 0 R /A << /S /GoTo /D [9 0 R /Fit] >> >>");  // 12
    src.setObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>");
    Document source = openPdf(src);
    Document target = openPdf(MiniPdf::withPages(2));
    CPE_PageOrganizerMgr mgr(target);
    ASSERT_EQ(mgr.Init(source, 0), 1);
    // These are the source indices in the order of insertion, starting at target index 2: source
    // page 0 lands at 2 and source page 2 at 3, the indices the bookmarks must show.
    const std::vector<int> pages {0, 2};
    ASSERT_FALSE(mgr.InsertPage(2, 0).isNull());
    ASSERT_FALSE(mgr.InsertPage(3, 2).isNull());
    // Comes after the inserts and before ReleaseMap, since the bookmarks are led to the copies
    // made with this manager.
    mgr.AddSourceOutline(target, 2, source, pages, QStringLiteral("Source.pdf"));
    mgr.ReleaseMap();
    const std::vector<pc::OutlineItem> items = pc::outlines(target);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, QStringLiteral("Source.pdf"));
    ASSERT_EQ(items[0].children.size(), 2u);
    EXPECT_EQ(items[0].children[0].destination.pageIndex, 2);
    EXPECT_EQ(items[0].children[1].destination.pageIndex, 3);
    expectQpdfClean(target);
}

}  // namespace
