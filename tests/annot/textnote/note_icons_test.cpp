// The note icons by name: exact content text, name and number tables, the fallback shape.
#include "annot/textnote/note_icons.h"

#include "widgets/widget_color.h"

#include <gtest/gtest.h>

namespace {

const CPWL_WidgetColor kYellow(COLORTYPE_RGB, 1, 1, 0);
const CPWL_WidgetColor kBlack(COLORTYPE_GRAY, 0);
const qx::pdfcore::Rect kFrame {0, 0, 30, 30};

TEST(NoteIcons, InsertIsTheExactCaretText)
{
    // The whole text is compared, so number format, line ends and the order of stroke before fill
    // colour all count. In the 30 x 30 frame the base runs from 3 to 27 and the tip sits at half
    // the width, 15. B* fills and strokes.
    EXPECT_EQ(GetIconAppearance("Insert", kFrame, kYellow, kBlack),
        QByteArray("0 G\n1 1 0 rg\n3 3 m\n15 26 l\n27 3 l\n3 3 l\nB*\n"));
}

TEST(NoteIcons, NamesOutsideTheTableDrawTheNoteShape)
{
    const QByteArray note = GetIconAppearance("Note", kFrame, kYellow, kBlack);
    // Names are case-sensitive: "check" is unknown and falls back to the note, while "Checkmark"
    // is a second name for "Check".
    EXPECT_EQ(GetIconAppearance("check", kFrame, kYellow, kBlack), note);
    EXPECT_EQ(GetIconAppearance("Graph", kFrame, kYellow, kBlack), note);
    EXPECT_EQ(GetIconAppearance("Checkmark", kFrame, kYellow, kBlack),
        GetIconAppearance("Check", kFrame, kYellow, kBlack));
}

TEST(NoteIcons, ATransparentStrokeFillsOnly)
{
    // A default-made colour is transparent. No stroke colour is written then, and the path ends in
    // f*, which fills without stroking.
    const QByteArray text = GetIconAppearance("Star", kFrame, kYellow, CPWL_WidgetColor());
    EXPECT_TRUE(text.endsWith("f*\n"));
    EXPECT_FALSE(text.contains(" G\n"));
    EXPECT_TRUE(text.startsWith("1 1 0 rg\n"));
}

TEST(NoteIcons, NamesAndNumbers)
{
    // The last icon is 14; 15 and -1 lie just outside the table on either side.
    const struct {
        int index;
        const char* name;
    } kCases[] = {{0, "Check"}, {2, "Comment"}, {6, "Key"}, {8, "Note"}, {12, "Star"},
        {14, "UpLeftArrow"}, {15, "Unknown"}, {-1, "Unknown"}};
    for (const auto& c : kCases)
        EXPECT_EQ(GetIconNameByIndex(c.index), QByteArray(c.name)) << c.index;
    EXPECT_EQ(GetIconIndex("Checkmark"), 0);
    EXPECT_EQ(GetIconIndex("Check"), 0);
    EXPECT_EQ(GetIconIndex("UpArrow"), 13);
    EXPECT_EQ(GetIconIndex("Graph"), -1);
    EXPECT_EQ(GetIconIndex("check"), -1);
    // Each number must survive the way to its name and back, which also fails when two entries
    // share a name.
    for (int i = 0; i < kNoteIconCount; ++i)
        EXPECT_EQ(GetIconIndex(GetIconNameByIndex(i)), i);
}

TEST(NoteIcons, ClipRectToViewWithoutAViewKeepsTheRectangle)
{
    const qx::pdfcore::IntRect r {-5, -5, 40, 40};
    // Without a view there is nothing to clip against, so even the negative corner comes back
    // unchanged.
    const qx::pdfcore::IntRect out = ClipRectToView(nullptr, r);
    EXPECT_EQ(out.x0, -5);
    EXPECT_EQ(out.y1, 40);
}

}  // namespace
