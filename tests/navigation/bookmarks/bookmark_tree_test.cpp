// What the bookmarks panel reads of one bookmark, and the zoom-keeping destination.
#include "bookmark_outline.h"

#include "navigation/bookmarks/bookmark_tree.h"
#include "pdfcore/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using qx::pdfcore::Destination;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

// Two pages make page index 1, used by the destinations below, a valid target.
Document twoPages()
{
    Document doc = Document::createBlank();
    for (int i = 0; i < 2; ++i)
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 600, 800});
    return doc;
}

TEST(BookmarkZoomKeeping, LeftAndTopComeFromTheGivenKindTruncated)
{
    const auto none = std::optional<double>();
    struct Case {
        const char* kind;
        std::vector<std::optional<double>> params;
        std::optional<double> left, top;
    };
    // Which parameter is left or top depends on the kind: XYZ has them at 0 and 1, FitH and FitBH
    // hold only a top, FitV and FitBV only a left, and FitR lists left, bottom, right, top, so
    // 20.2 and 650.8 are taken. Fractions are cut toward zero, so -3.6 gives -3 and not -4.
    // Missing parameters and unknown kinds leave both empty.
    const Case cases[] = {
        {"XYZ", {10.7, 700.9, 2.0}, 10, 700},
        {"XYZ", {none, 500.0, none}, none, 500},
        {"Fit", {}, none, none},
        {"FitB", {}, none, none},
        {"FitH", {700.0}, none, 700},
        {"FitBH", {-3.6}, none, -3},
        {"FitH", {}, none, none},
        {"FitV", {55.5}, 55, none},
        {"FitBV", {12.0}, 12, none},
        {"FitR", {20.2, 30.0, 400.0, 650.8}, 20, 650},
        {"Strange", {1.0, 2.0}, none, none},
    };
    for (const Case& c : cases) {
        Destination given;
        given.pageIndex = 1;
        given.kind = c.kind;
        given.params = c.params;
        const Destination out = qx::navigation::zoomKeepingDestination(given, 1.5);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(out.pageIndex, 1);
        EXPECT_EQ(out.kind, "XYZ");
        // Stops before the indexing below could run past a shorter list.
        ASSERT_EQ(out.params.size(), 3u);
        EXPECT_EQ(out.params[0], c.left);
        EXPECT_EQ(out.params[1], c.top);
        // The zoom comes from the argument, even where the given XYZ has its own, such as 2.0 in
        // the first case.
        EXPECT_EQ(out.params[2], std::optional<double>(1.5));
    }
}

TEST(BookmarkEntries, ColourStyleTitleDestinationAndAction)
{
    Document doc = twoPages();
    struct Case {
        const char* name;
        std::function<void(Object&)> make;
        int color;
        int style;
    };
    const auto colour = [&doc](std::initializer_list<double> parts) {
        Object c = Object::newArray(doc);
        for (double p : parts)
            c.append(Object::real(p));
        return c;
    };
    // The colour packs red in the high byte and blue in the low one. In "clamped", 0 gives 00, 0.5
    // * 255 = 127.5 rounds up to 80 hex, and 2 is limited to 1 and gives FF. An array of two parts
    // is no RGB colour and counts as none.
    const Case cases[] = {
        {"plain", [](Object&) {}, qx::navigation::kNoColor, 0},
        {"red bold italic",
            [&](Object& b) {
                b.set("C", colour({1, 0, 0}));
                b.set("F", Object::integer(3));
            },
            0xFF0000, 3},
        {"clamped",
            [&](Object& b) {
                b.set("C", colour({0, 0.5, 2}));
            },
            0x0080FF, 0},
        {"two parts",
            [&](Object& b) {
                b.set("C", colour({1, 0}));
            },
            qx::navigation::kNoColor, 0},
        {"italic", [](Object& b) { b.set("F", Object::integer(1)); }, qx::navigation::kNoColor, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bookmark per case, so /C and /F of one case cannot leak into the next.
        Object b = qx::test::addBookmark(doc, {}, QString::fromUtf8(c.name));
        c.make(b);
        EXPECT_EQ(qx::navigation::bookmarkColor(b), c.color);
        EXPECT_EQ(qx::navigation::bookmarkStyle(b), c.style);
    }

    Object b = qx::test::addBookmark(doc, {}, QStringLiteral("line\none"));
    // A line break in a title becomes a blank, which keeps the label on one line.
    EXPECT_EQ(qx::navigation::bookmarkTitle(b), QStringLiteral("line one"));
    EXPECT_FALSE(qx::navigation::bookmarkDestination(doc, b).isValid());
    qx::test::setBookmarkDest(doc, b, 1, "FitH", {700});
    const Destination dest = qx::navigation::bookmarkDestination(doc, b);
    EXPECT_EQ(dest.pageIndex, 1);
    EXPECT_EQ(dest.kind, "FitH");

    // Only a GoTo action has a destination of this document.
    Object action = Object::newDictionary(doc);
    action.set("S", Object::name("URI"));
    action.set("URI", Object::string("https://example.com/"));
    // The URI action carries a usable /D on purpose: it must still give no destination, so /S
    // decides and not the presence of /D. Once /S is GoTo, the same array leads to page 1.
    action.set("D", b.get("Dest"));
    b.set("A", action);
    EXPECT_EQ(qx::navigation::bookmarkAction(b), action);
    EXPECT_FALSE(qx::navigation::actionDestination(doc, action).isValid());
    action.set("S", Object::name("GoTo"));
    EXPECT_EQ(qx::navigation::actionDestination(doc, action).pageIndex, 1);
}

TEST(BookmarkOutline, FirstChildAndNextSiblingWalkTheOutline)
{
    Document doc = twoPages();
    // The tree is made before there is any outline and still sees every bookmark added later, so
    // it reads the document at each call. An empty Object asks for the top level.
    CPDE_BookmarkTree tree(&doc);
    EXPECT_TRUE(tree.GetFirstChild({}).isNull());  // no /Outlines
    qx::test::outlineRoot(doc);
    EXPECT_TRUE(tree.GetFirstChild({}).isNull());  // an empty outline

    Object a = qx::test::addBookmark(doc, {}, QStringLiteral("A"));
    Object b = qx::test::addBookmark(doc, {}, QStringLiteral("B"));
    Object a1 = qx::test::addBookmark(doc, a, QStringLiteral("A1"));
    EXPECT_EQ(tree.GetFirstChild({}), a);
    EXPECT_EQ(tree.GetNextSibling(a), b);
    EXPECT_TRUE(tree.GetNextSibling(b).isNull());
    EXPECT_EQ(tree.GetFirstChild(a), a1);
    EXPECT_TRUE(tree.GetFirstChild(b).isNull());
    // A link that is not a dictionary ends the level just as a missing one does.
    b.set("Next", Object::integer(4));  // not a dictionary
    EXPECT_TRUE(tree.GetNextSibling(b).isNull());
}

}  // namespace
