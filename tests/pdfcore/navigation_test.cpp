/*
 * Builds small PDFs from raw objects, reads their page labels, outlines, named destinations and
 * metadata, then changes these through the library and reads them again. Most edits pass through a
 * helper that saves the document, has qpdf check the bytes and opens them anew, so the later
 * expectations test what was written and not what was held in memory. The last test instead stays
 * on one open document, to show that a look-up made before a change does not leave old answers
 * behind. Page indexes count from 0, while the raw objects name pages by object number: 5, 7 and 9
 * are the first three pages.
 */
#include "pdfcore/navigation.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::MiniPdf;
using qx::pdfcore::test::qpdfCheck;

namespace {

// Returns a second document read from the saved bytes and leaves `d` as the caller's own. The qpdf
// check uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed
// check is reported and the test goes on.
Document reopen(const Document& d)
{
    const QByteArray bytes = saveToMemory(d);
    const auto check = qpdfCheck(bytes);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    return Document::openMemory(bytes).document;
}

}  // namespace

TEST(PageLabels, ReadFormatAndWrite)
{
    // Eight pages give the three ranges 2, 3 and 3 pages, enough for each to count past its first
    // label.
    MiniPdf pdf = MiniPdf::withPages(8);
    // A two-level number tree: roman front matter, then "A-" numbering from 7, then letters.
    const int kid = pdf.add("<< /Nums [2 << /S /D /P (A-) /St 7 >> 5 << /S /a /St 26 >> ] >>");
    // The first kid is a direct dictionary and the second an indirect reference, so the reader
    // must follow both forms. The roman range has no /St and therefore starts at 1.
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Kids [<< /Nums [0 << /S /r >>] >> " +
            std::to_string(kid) + " 0 R] >> >>");
    Document d = Document::openMemory(pdf.bytes()).document;
    // A label's number is the range's start plus the page's distance from the range's first page:
    // index 4 gives 7 + (4 - 2) = 9, so "A-9". Letters repeat after z: index 6 gives 27, "aa", and
    // index 7 gives 28, "bb".
    const QString expected[] = {"i", "ii", "A-7", "A-8", "A-9", "z", "aa", "bb"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pageLabel(d, i), expected[i]) << i;
        EXPECT_EQ(pageOfLabel(d, expected[i]), i) << i;
    }
    // Labels are found as written, then ignoring case; a label no page has names none.
    const struct {
        // Spaces around the typed text are ignored. "7" finds nothing because the prefix is part
        // of the label, and "ccc" is a valid letter label, number 55, that the last range does not
        // reach.
        const char* label;
        int page;
    } typed[] = {{" A-8 ", 3}, {"II", 1}, {"Z", 5}, {"a-9", 4}, {"7", -1}, {"", -1}, {"ccc", -1}};
    for (const auto& t : typed)
        EXPECT_EQ(pageOfLabel(d, QString::fromLatin1(t.label)), t.page) << t.label;

    EXPECT_EQ(formatPageLabel(PageLabelStyle::UpperRoman, {}, 1994), QStringLiteral("MCMXCIV"));
    // 53 is two full alphabets plus one, so the letter A is written three times after the prefix.
    EXPECT_EQ(formatPageLabel(PageLabelStyle::UpperLetters, QStringLiteral("p"), 53),
        QStringLiteral("pAAA"));
    // With no style the number is left out and the prefix is the whole label.
    EXPECT_EQ(
        formatPageLabel(PageLabelStyle::None, QStringLiteral("cover"), 1), QStringLiteral("cover"));

    const std::vector<PageLabelRange> ranges = {
        {0, PageLabelStyle::None, QStringLiteral("Cover"), 1},
        {1, PageLabelStyle::Decimal, QString(), 3}};
    setPageLabelRanges(d, ranges);
    // Page index 7 is the seventh page of the decimal range, so its label is 3 + (7 - 1) = 9.
    Document back = reopen(d);
    EXPECT_EQ(pageLabelRanges(back), ranges);
    EXPECT_EQ(pageLabel(back, 0), QStringLiteral("Cover"));
    EXPECT_EQ(pageLabel(back, 7), QStringLiteral("9"));
    EXPECT_EQ(pageOfLabel(back, QStringLiteral("3")), 1);  // the labelled page, not page 3
    // The first range must start at page 0; a list that starts later is refused.
    EXPECT_THROW(setPageLabelRanges(d, {{1, PageLabelStyle::Decimal, {}, 1}}), PdfError);
    // An empty list removes the labels. Page numbers are then still given as labels, but a look-up
    // by label finds no page.
    setPageLabelRanges(d, {});
    EXPECT_EQ(pageLabel(d, 4), QStringLiteral("5"));  // no labels: page numbers
    EXPECT_EQ(pageOfLabel(d, QStringLiteral("5")), -1);
}

// Pages before the first labelled range have their numbers, and are found by them; the
// range's own labels find its pages.
TEST(PageLabels, PagesBeforeTheFirstRangeGoByTheirNumbers)
{
    MiniPdf pdf = MiniPdf::withPages(5);
    pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [2 << /S /r >>] >> >>");
    const Document d = Document::openMemory(pdf.bytes()).document;
    // "3" finds nothing although a third page exists: the roman range starts there, so that page
    // is labelled "i".
    const struct {
        const char* label;
        int page;
    } cases[] = {{"1", 0}, {"2", 1}, {"i", 2}, {"ii", 3}, {"iii", 4}, {"3", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pageOfLabel(d, QString::fromLatin1(c.label)), c.page);
        if (c.page >= 0)
            EXPECT_EQ(pageLabel(d, c.page), QString::fromLatin1(c.label));
    }
}

TEST(Outlines, ReadWriteAndCutLoops)
{
    MiniPdf pdf = MiniPdf::withPages(3);
    // 11 and 12 are siblings; 12 points back to 11 (a loop in a damaged file).
    pdf.add("<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>");  // 10
    pdf.add("<< /Title (One) /Parent 10 0 R /Next 12 0 R /Dest [5 0 R /XYZ 0 100 null] >>");
    // The title is UTF-16 with a byte order mark, and the negative /Count marks the item as
    // closed.
    pdf.add("<< /Title <FEFF00DF> /Parent 10 0 R /Next 11 0 R /A << /S /URI /URI (http://x.org/) "
            ">> /First 13 0 R /Count -1 >>");
    // This destination is a name, not an array, so its page is found only by looking up "chap" in
    // the name tree.
    pdf.add("<< /Title (Deep) /Parent 12 0 R /Dest /chap >>");
    pdf.add("<< /Names [(chap) [9 0 R /Fit]] >>");  // 14
    pdf.setObject(
        1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /Names << /Dests 14 0 R >> >>");
    Document d = Document::openMemory(pdf.bytes()).document;
    // Following /Next goes from 11 to 12 and back to 11. The reader must stop at an item it has
    // already seen, which leaves two items.
    const auto items = outlines(d);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, QStringLiteral("One"));
    EXPECT_EQ(items[0].destination.pageIndex, 0);
    EXPECT_EQ(items[0].destination.kind, "XYZ");
    ASSERT_EQ(items[0].destination.params.size(), 3u);
    EXPECT_EQ(items[0].destination.params[1], 100.0);
    // A null parameter is kept as an empty value, distinct from 0, so the three positions of /XYZ
    // stay in place.
    EXPECT_FALSE(items[0].destination.params[2].has_value());
    EXPECT_EQ(items[1].title, QStringLiteral("\u00df"));
    EXPECT_EQ(items[1].uri, QStringLiteral("http://x.org/"));
    EXPECT_FALSE(items[1].open);
    ASSERT_EQ(items[1].children.size(), 1u);
    EXPECT_EQ(items[1].children[0].destination.pageIndex, 2);  // through the named destination

    std::vector<OutlineItem> tree(2);
    tree[0].title = QStringLiteral("Start");
    tree[0].destination.pageIndex = 1;
    tree[0].destination.kind = "Fit";
    tree[0].open = true;
    tree[0].children.resize(2);
    tree[0].children[0].title = QStringLiteral("a");
    tree[0].children[1].title = QStringLiteral("b");
    tree[0].children[1].uri = QStringLiteral("https://example.com/");
    tree[1].title = QStringLiteral("\u65e5\u672c");
    setOutlines(d, tree);
    Document back = reopen(d);
    const auto read = outlines(back);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].destination.pageIndex, 1);
    EXPECT_EQ(read[0].destination.kind, "Fit");
    EXPECT_TRUE(read[0].open);
    ASSERT_EQ(read[0].children.size(), 2u);
    EXPECT_EQ(read[0].children[1].uri, QStringLiteral("https://example.com/"));
    EXPECT_EQ(read[1].title, QStringLiteral("\u65e5\u672c"));
    // The root's count covers the visible items: two at the top and the two children of the open
    // "Start".
    EXPECT_EQ(catalog(back).getPath("Outlines/Count").toInt(), 4);
}

TEST(NamedDestinations, LookupAndEdit)
{
    // The two names live in different places: "old" in the catalog's /Dests dictionary as a plain
    // array, "b" in the name tree as a dictionary holding the array under /D. Look-up, listing and
    // removal must handle both.
    MiniPdf pdf = MiniPdf::withPages(2);
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /Dests << /old [7 0 R /FitH 50] >> "
        "/Names << /Dests << /Kids [<< /Names [(b) << /D [5 0 R /Fit] >>] >>] >> >> >>");
    Document d = Document::openMemory(pdf.bytes()).document;
    EXPECT_EQ(namedDestination(d, "old")->pageIndex, 1);
    EXPECT_EQ(namedDestination(d, "b")->pageIndex, 0);
    EXPECT_FALSE(namedDestination(d, "none").has_value());

    setNamedDestination(d, "a", Destination {1, "Fit", {}});
    Document back = reopen(d);
    const auto all = namedDestinations(back);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].first, QByteArray("a"));
    EXPECT_EQ(all[0].second.pageIndex, 1);
    EXPECT_EQ(all[1].first, QByteArray("b"));
    removeNamedDestination(back, "b");
    removeNamedDestination(back, "old");
    EXPECT_EQ(namedDestinations(back).size(), 1u);
}

TEST(Metadata, InfoAndXmp)
{
    Document d = Document::openMemory(MiniPdf::withPages(1).bytes()).document;
    EXPECT_TRUE(infoText(d, "Title").isEmpty());
    EXPECT_FALSE(infoDate(d, "CreationDate").has_value());
    // A leap day, late evening and an offset of one hour from UTC test the date's parts and its
    // zone together.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58), QTimeZone(3600));
    // The last character is outside PDFDocEncoding, so this title has to be stored as Unicode.
    setInfoText(d, "Title", QStringLiteral("Caf\u00e9 \u2013 \u65e5"));
    setInfoText(d, "Author", QStringLiteral("Ann"));
    setInfoDate(d, "CreationDate", when);
    const QByteArray xmp =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"w\"?>";
    setXmpMetadata(d, xmp);
    Document back = reopen(d);
    EXPECT_EQ(infoText(back, "Title"), QStringLiteral("Caf\u00e9 \u2013 \u65e5"));
    EXPECT_EQ(infoText(back, "Author"), QStringLiteral("Ann"));
    EXPECT_EQ(infoDate(back, "CreationDate"), when);
    EXPECT_EQ(xmpMetadata(back), xmp);
    EXPECT_EQ(catalog(back).getPath("Metadata/Subtype").toName(), "XML");
    removeInfo(back, "Author");
    // Empty bytes remove the metadata.
    setXmpMetadata(back, {});
    EXPECT_TRUE(infoText(back, "Author").isEmpty());
    EXPECT_TRUE(xmpMetadata(back).isEmpty());
}

// A document's named destinations are read once and again after each change: every kind of
// change, made after a first look-up, shows in the next, by name and through DestinationLookup.
TEST(NamedDestinations, LookupsFollowEveryChange)
{
    struct Case {
        const char* name;
        std::function<void(Document&)> change;
        std::vector<std::pair<QByteArray, int>> expected;  // page index, -2: no such name
    };
    // Returns the tree's own leaf, so a change made to it alters the document without passing
    // through the named-destination functions.
    auto leaf = [](Document& d) { return catalog(d).getPath("Names/Dests").get("Kids").at(0); };
    auto fit = [](Document& d, int page) {
        Object a = Object::newArray(d, 2);
        a.append(pageDictionary(d, page));
        a.append(Object::name("Fit"));
        return a;
    };
    QTemporaryDir dir;
    // The lambdas hold `leaf`, `fit` and `dir` by reference, so these are declared first and must
    // outlive the table.
    const std::vector<Case> cases {
        {"nothing", [](Document&) {}, {{"old", 1}, {"b", 0}, {"none", -2}}},
        {"a name added",
            [](Document& d) {
                setNamedDestination(d, "a", Destination {1, "Fit", {}});
            },
            {{"a", 1}, {"b", 0}}},
        {"a name removed", [](Document& d) { removeNamedDestination(d, "b"); },
            {{"b", -2}, {"old", 1}}},
        {"a leaf's value changed through its objects",
            [&](Document& d) { leaf(d).get("Names").set(1, fit(d, 1)); }, {{"b", 1}}},
        {"a name put into /Dests",
            [&](Document& d) { catalog(d).get("Dests").set("new", fit(d, 0)); },
            {{"new", 0}, {"old", 1}}},
        {"saved in place, renumbered",
            [&](Document& d) {
                SaveOptions options;
                options.garbageCollect = true;
                saveToFile(d, dir.filePath(QStringLiteral("saved.pdf")), options);
            },
            {{"old", 1}, {"b", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniPdf pdf = MiniPdf::withPages(2);
        pdf.add("<< /Filler true >>");  // an object before the tree's, for the renumbering
        pdf.setObject(1,
            "<< /Type /Catalog /Pages 2 0 R /Dests << /old [7 0 R /FitH 50] >> "
            "/Names << /Dests << /Kids [<< /Names [(b) << /D [5 0 R /Fit] >>] >>] >> >> >>");
        Document d = Document::openMemory(pdf.bytes()).document;
        // Without this first look-up the map would be read only after the change, and an outdated
        // map could not be noticed.
        ASSERT_EQ(namedDestination(d, "b")->pageIndex, 0);  // the map read
        c.change(d);
        DestinationLookup lookup(d);
        for (const auto& [name, page] : c.expected) {
            SCOPED_TRACE(name.toStdString());
            const auto found = namedDestination(d, name);
            // Both routes are asked for the same name, and must agree on whether it exists and on
            // its page.
            const Object array = lookup.explicitArray(Object::string(name));
            if (page == -2) {
                EXPECT_FALSE(found.has_value());
                EXPECT_TRUE(array.isNull());
                continue;
            }
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->pageIndex, page);
            // The array's first element must still be a page of this document, also after the save
            // has renumbered its objects.
            EXPECT_EQ(pageIndexOf(d, array.at(0)), page);
        }
    }
}
