// The pieces of the text-markup tools and handler that stand alone: joining character
// quadrilaterals into lines, the even-odd polygon test, the undo nouns and item names.
#include "annot/markup/comment_annot_handler.h"
#include "annot/markup/comment_tools.h"
#include "annot/markup/comment_undo.h"
#include "pdfcore/page.h"

#include "../annot_fixture.h"

#include <gtest/gtest.h>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// A character box as the text selection gives it: bottom left, bottom right, top right, top left.
CFX_Quad box(float x0, float y0, float x1, float y1)
{
    // The corners run counterclockwise with y growing upwards. The same box leaves MergeQuads in
    // another corner order, so compare positions and not indexes.
    return {Point {x0, y0}, Point {x1, y0}, Point {x1, y1}, Point {x0, y1}};
}

// One input of MergeQuads and what it must give. The array numbers holds eight values for each
// expected line, as x,y pairs in the order top left, top right, bottom left, bottom right.
struct MergeCase {
    const char* name;
    CFX_QuadArray quads;
    std::vector<float> numbers;
};

TEST(TextMarkupTools, MergeQuadsJoinsTouchingBoxesOfALine)
{
    // The joining limit lies between the first two cases. Boxes ending at 20 and starting at 20.5
    // become one line from 10 to 30, while a start at 20.6 keeps two quads of eight numbers each.
    // The baseline case touches exactly at x 20 and still splits, because the bottoms are 100 and
    // 101.
    const MergeCase cases[] = {
        {"gap 0.5 joins", {box(10, 100, 20, 112), box(20.5f, 100, 30, 112)},
            {10, 112, 30, 112, 10, 100, 30, 100}},
        {"gap 0.6 splits", {box(10, 100, 20, 112), box(20.6f, 100, 30, 112)},
            {10, 112, 20, 112, 10, 100, 20, 100, 20.6f, 112, 30, 112, 20.6f, 100, 30, 100}},
        {"overlap joins", {box(10, 100, 20, 112), box(18, 100, 25, 112)},
            {10, 112, 25, 112, 10, 100, 25, 100}},
        {"other baseline splits", {box(10, 100, 20, 112), box(20, 101, 30, 112)},
            {10, 112, 20, 112, 10, 100, 20, 100, 20, 112, 30, 112, 20, 101, 30, 101}},
        {"three lines",
            {box(10, 200, 20, 212), box(20, 200, 60, 212), box(10, 180, 50, 192),
                box(10, 160, 30, 172)},
            {10, 212, 60, 212, 10, 200, 60, 200, 10, 192, 50, 192, 10, 180, 50, 180, 10, 172, 30,
                172, 10, 160, 30, 160}},
    };
    qx::viewer::test::ensureApp();  // the tool loads its cursor
    auto opened = Document::openMemory(qx::pdfcore::test::MiniPdf::withPages(1).bytes());
    ASSERT_TRUE(opened.ok());
    // No comments service is passed. Merging works on the arguments alone, so one tool serves all
    // the cases.
    CPDE_CommentAnnotToolHandler tool(nullptr, "Highlight");
    for (const MergeCase& c : cases) {
        Object numbers = Object::newArray(opened.document);
        // The bounds start as an empty rectangle on a corner of the first box, a point that
        // belongs to the text. A start at 0,0 would pull a rectangle that only grows down to the
        // origin, and the exact comparison below would fail.
        const Point a = c.quads.front()[0];
        Rect bounds {a.x, a.y, a.x, a.y};
        tool.MergeQuads(bounds, c.quads, &numbers);
        // A wrong count ends the test here, so the loop below does not read past the end of the
        // array.
        ASSERT_EQ(numbers.size(), int(c.numbers.size())) << c.name;
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_NEAR(numbers.at(int(i)).toReal(), c.numbers[i], 1e-4) << c.name << " " << i;
        // The expected bounds are worked out from the expected numbers, x at even and y at odd
        // indexes. The three-line case gives 10,160 to 60,212: the width comes from the top line
        // and the bottom from the last one.
        float x0 = c.numbers[0], x1 = x0, y0 = c.numbers[1], y1 = y0;
        for (size_t i = 0; i < c.numbers.size(); i += 2) {
            x0 = std::min(x0, c.numbers[i]);
            x1 = std::max(x1, c.numbers[i]);
            y0 = std::min(y0, c.numbers[i + 1]);
            y1 = std::max(y1, c.numbers[i + 1]);
        }
        EXPECT_NEAR(bounds.x0, x0, 1e-4) << c.name;
        EXPECT_NEAR(bounds.y0, y0, 1e-4) << c.name;
        EXPECT_NEAR(bounds.x1, x1, 1e-4) << c.name;
        EXPECT_NEAR(bounds.y1, y1, 1e-4) << c.name;
    }
}

TEST(TextMarkupTools, NounsSubjectsAndTruncation)
{
    // The subject and the undo noun are separate strings and are compared letter by letter. For
    // StrikeOut they differ, so one cannot stand in for the other. A kind the tool does not know
    // gives an empty text for both.
    const struct {
        const char* kind;
        const char* subject;
        const char* noun;
    } cases[] = {
        {"Highlight", "Hilight", "Hilight"},
        {"Underline", "Underline", "Underline"},
        {"StrikeOut", "Strikethrough", "Strikethrogh"},
        {"Squiggly", "Squiggly", "Squiggly"},
        {"Caret", "Caret", "Caret"},
        {"Replace", "Replace", "Replace"},
        {"Other", "", ""},
    };
    qx::viewer::test::ensureApp();
    for (const auto& c : cases) {
        CPDE_CommentAnnotToolHandler tool(nullptr, c.kind);
        QString subject;
        tool.GetSubjectText(subject);
        EXPECT_EQ(subject, QString::fromLatin1(c.subject)) << c.kind;
        EXPECT_EQ(tool.GetUndoNoun(), QString::fromLatin1(c.noun)) << c.kind;
    }
    CPDE_CommentAnnotToolHandler tool(nullptr, "Caret");
    // Digits are cut off towards zero, not rounded: 0.123456 keeps 0.1234. The negative case shows
    // the direction, as rounding or flooring -0.99999 to four places would give -1.
    EXPECT_FLOAT_EQ(tool.Truncate(0.123456f, 4), 0.1234f);
    EXPECT_FLOAT_EQ(tool.Truncate(-0.99999f, 4), -0.9999f);
    // The tolerance is inclusive. The distance from 1.0 to 1.5 is exactly 0.5 and counts as near,
    // while 0.51 does not. These first three values are exact in binary, so the edge case is not
    // blurred by rounding.
    EXPECT_TRUE(tool.IsNear(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(tool.IsNear(0.99f, 1.5f, 0.5f));
}

TEST(TextMarkupHandler, PolygonTestIsEvenOdd)
{
    const Point square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A square standing on its corner, holding the points with |x-5| + |y-5| up to 5. The points
    // 1,1 and 9,9 give 8 and lie outside although they are within its bounding box, so a plain box
    // test would fail here. The point 7,4 gives 3 and is inside.
    const Point turned[4] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    const struct {
        const Point* polygon;
        float x, y;
        bool inside;
    } cases[] = {
        {square, 5, 5, true},
        {square, 11, 5, false},
        {square, -1, 5, false},
        {square, 5, 11, false},
        {turned, 5, 5, true},
        {turned, 1, 1, false},
        {turned, 9, 9, false},
        {turned, 7, 4, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPDE_CommentAnnotHandler::PointInPolygon(c.polygon, 4, c.x, c.y), c.inside)
            << c.x << "," << c.y;
}

TEST(TextMarkupUndo, ItemNames)
{
    auto opened = Document::openMemory(qx::pdfcore::test::MiniPdf::withPages(1).bytes());
    ASSERT_TRUE(opened.ok());
    Object dict = Object::newDictionary(opened.document);
    dict.set("Subj", Object::textString(QStringLiteral("Hilight")));
    // A dictionary without Subj is a different case from no dictionary at all. The first gives an
    // empty noun and so "Add " with its trailing space, the second gives the fixed fallback word
    // in the opacity name.
    Object bare = Object::newDictionary(opened.document);
    QString name;
    CPDE_CommentAnnotUndoItem added(nullptr, dict);
    // Until one of the Set calls says what the step did, the item has no name.
    EXPECT_EQ(added.GetName(name), QString());
    added.SetAdded();
    EXPECT_EQ(added.GetName(name), QStringLiteral("Add Hilight"));
    CPDE_CommentAnnotUndoItem color(nullptr, dict);
    color.SetColorChange(1, 2);
    EXPECT_EQ(color.GetName(name), QStringLiteral("Change 'Hilight' Color"));
    CPDE_CommentAnnotUndoItem opacity(nullptr, Object());
    opacity.SetOpacityChange(100, 40);
    EXPECT_EQ(opacity.GetName(name), QStringLiteral("Change 'Annotions' Opacity"));
    CPDE_CommentAnnotUndoItem noSubject(nullptr, bare);
    noSubject.SetAdded();
    EXPECT_EQ(noSubject.GetName(name), QStringLiteral("Add "));
    // Steps on a missing page do nothing.
    added.Undo();
    added.Redo();
}

}  // namespace
