// The free-text edit host and widget: edit space and anchors, plates and growth, formatted
// insertion, typing keys, and the font list of the laid-out text.
#include "freetext_fixture.h"

#include "annot/font_alias.h"
#include "annot/freetext/freetext_edit.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map.h"

namespace qx::annot::test {
namespace {

using qx::pdfcore::Matrix;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// Key state and clipboard of a test.
class KeyStateHandler : public IPDE_PlatformHandler {
public:
    // Each key query reads a public field, so a test can change the key state between two OnChar
    // calls on the same widget.
    BOOL IsCtrlKeyDown() override { return ctrl; }
    BOOL IsShiftKeyDown() override { return shift; }
    // Both insert queries share one field, so the widget gets the same answer whichever of them it
    // asks.
    BOOL IsInsertKeyToggled() override { return insert; }
    BOOL IsInsertKeyOn() override { return insert; }
    QString GetClipboardText(PDE_HWND) override { return clipboard; }
    BOOL ctrl = 0;
    BOOL shift = 0;
    BOOL insert = 0;
    QString clipboard;
};

class FreeTextEditTest : public FreeTextTest {
protected:
    // One FreeText annotation of the kind at Rect [100 500 200 540], border 1.
    CPDE_FreeTextAnnot* openOne(const std::string& extra)
    {
        // The extra text lands inside the dictionary, so a test can add keys such as /IT, /Rotate
        // or /RC. An empty string leaves an annotation without an intent.
        openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [100 500 200 540] /BS << /W 1 >> "
                   "/DA (/Helv 12 Tf 1 0 0 rg) " +
            extra + " >>");
        return freeTextAnnot();
    }
};

// At 90 degrees a line of text runs up the page. The matrix (0, 1, -1, 0) takes edit point (10,
// -12) to 12 right of and 10 above the anchor, so left alignment anchors at the bottom edge y0 and
// right alignment at the top edge y1.
TEST_F(FreeTextEditTest, EditMatrixAndAnchorsFollowRotationAndAlignment)
{
    CPDE_FreeTextAnnot* a = openOne("/IT /FreeTextTypewriter /Rotate 90");
    Rect t;
    a->GetTextRect(&t);
    FreeTextFormat* f = freeText()->GetCurrentFormat();
    struct Case {
        int alignment;
        Point anchor;
    };
    for (const Case& c :
        {Case {0, {t.x0, t.y0}}, Case {1, {t.x0, (t.y0 + t.y1) / 2}}, Case {2, {t.x0, t.y1}}}) {
        CPDE_FreeTextAnnotEdit host(a, false);
        // The format is the module's shared object and changes after the host is built, so
        // GetAnchor has to use the alignment that holds at the time of the call.
        f->alignment = c.alignment;
        EXPECT_EQ(host.GetAnchor(), c.anchor) << c.alignment;
        const Matrix m = host.GetEditMatrix();
        EXPECT_EQ((std::vector<float> {m.a, m.b, m.c, m.d}), (std::vector<float> {0, 1, -1, 0}));
        EXPECT_EQ(m.e, c.anchor.x);
        EXPECT_EQ(m.f, c.anchor.y);
    }
    a->SetIntent("FreeTextCallout");
    a->SetRotate(180);
    a->SetRD({0, 0, 0, 0});
    f->alignment = 2;
    CPDE_FreeTextAnnotEdit box(a, false);
    // The text rectangle is read again because the intent, the rotation and the differences have
    // changed since the first reading. Turned by 180 degrees, the start of the first line is at
    // the page's lower right, (x1, y0).
    a->GetTextRect(&t);
    EXPECT_EQ(box.GetAnchor(), (Point {t.x1, t.y0})) << "boxes anchor left whatever the format";
}

TEST_F(FreeTextEditTest, OnlyTypewritersTurnTheWholeTextByTheReadingOrderCommands)
{
    struct Case {
        const char* intent;
        bool whole;
    };
    for (const Case& c : {Case {"", false}, Case {"/IT /FreeTextCallout", false},
             Case {"/IT /FreeTextTypewriter", true}}) {
        CPDE_FreeTextAnnot* a = openOne(c.intent);
        // The host goes out of scope with each pass, before the next openOne opens another
        // document.
        CPDE_FreeTextAnnotEdit host(a, false);
        EXPECT_EQ(host.GetWidget()->IsDirectionWhole(), c.whole) << c.intent;
    }
}

TEST_F(FreeTextEditTest, ATextBoxGrowsDownwardOnlyAndNeverBelowItsStartHeight)
{
    CPDE_FreeTextAnnot* a = openOne("");
    Rect t;
    a->GetTextRect(&t);
    CPDE_FreeTextAnnotEdit host(a, true);
    // With no text the content would need far less than the box, yet all four edges still match
    // the text rectangle: the starting height is the lower limit.
    const Rect empty = host.GetContentPageRect();
    EXPECT_NEAR(empty.x0, t.x0, 0.01);
    EXPECT_NEAR(empty.x1, t.x1, 0.01);
    EXPECT_NEAR(empty.y1, t.y1, 0.01);
    EXPECT_NEAR(empty.y0, t.y0, 0.01) << "not shorter than at the start";
    host.GetWidget()->InsertFormattedText(
        QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\nfive"), *freeText()->GetCurrentFormat());
    // Sides and top stay fixed, so growth shows only in y0. It has to fall by more than 10 points,
    // which a small inset or rounding could not explain.
    const Rect grown = host.GetContentPageRect();
    EXPECT_NEAR(grown.x0, t.x0, 0.01);
    EXPECT_NEAR(grown.x1, t.x1, 0.01);
    EXPECT_NEAR(grown.y1, t.y1, 0.01);
    EXPECT_LT(grown.y0, t.y0 - 10) << "five lines of 12 points reach below the box";
}

TEST_F(FreeTextEditTest, ATypewriterGrowsByItsAlignment)
{
    CPDE_FreeTextAnnot* a = openOne("/IT /FreeTextTypewriter");
    Rect t;
    a->GetTextRect(&t);
    FreeTextFormat* f = freeText()->GetCurrentFormat();
    {
        // An empty typewriter still keeps at least 1 by 10 points. The 1e-4 allows for float
        // rounding. The block ends this host before the loop changes the shared format.
        CPDE_FreeTextAnnotEdit host(a, true);
        const Rect r = host.GetContentPageRect();
        EXPECT_GE(r.x1 - r.x0, 1.0f - 1e-4f);
        EXPECT_GE(r.y1 - r.y0, 10.0f - 1e-4f);
    }
    struct Case {
        int alignment;
        const char* what;
    };
    for (const Case& c : {Case {0, "left: grows right"}, Case {2, "right: grows left"},
             Case {1, "centre: both ways"}}) {
        // The alignment is set in two places: the format decides the anchor, and the edit engine
        // decides how its lines are placed. If only one were set, the text and its anchor could
        // disagree.
        f->alignment = c.alignment;
        CPDE_FreeTextAnnotEdit host(a, true);
        host.GetWidget()->GetEdit()->SetRichTextAlignment(c.alignment);
        // The plate is applied after the new alignment and before the text, so the insertion grows
        // from a plate that matches the alignment.
        host.ApplyPlate();
        host.GetWidget()->InsertFormattedText(QStringLiteral("a long line of text"), *f);
        const Rect r = host.GetContentPageRect();
        const Point anchor = host.GetAnchor();
        // A width above 60 shows real growth from the narrow empty plate; otherwise the edge
        // checks below could pass on a rectangle that had hardly moved.
        EXPECT_GT(r.x1 - r.x0, 60) << c.what;
        if (c.alignment == 0)
            EXPECT_NEAR(r.x0, anchor.x, 1) << c.what;
        else if (c.alignment == 2)
            EXPECT_NEAR(r.x1, anchor.x, 1) << c.what;
        else
            EXPECT_NEAR((r.x0 + r.x1) / 2, anchor.x, 1) << c.what;
        // Alignment only affects the horizontal direction; the top edge stays at the anchor in all
        // three cases.
        EXPECT_NEAR(r.y1, anchor.y, 0.5) << c.what;
    }
}

TEST_F(FreeTextEditTest, FormattedInsertionMakesParagraphsOnlyOfLinePairs)
{
    CPDE_FreeTextAnnot* a = openOne("");
    struct Case {
        const char16_t* text;
        const char16_t* plain;
    };
    // CR and LF count as one paragraph break in either order, and the plain text gives it back as
    // CR LF. A lone CR, a lone LF, a tab and control characters are dropped. The last literal is
    // split because a hex escape takes every hex digit after it, so "\x7fb" would be one
    // character.
    const Case cases[] = {
        {u"a\r\nb", u"a\r\nb"},
        {u"a\n\rb", u"a\r\nb"},
        {u"a\nb", u"ab"},
        {u"a\rb", u"ab"},
        {u"a\tb", u"ab"},
        {u"a\x01\x7f"
         u"b",
            u"ab"},
    };
    for (const Case& c : cases) {
        CPDE_FreeTextAnnotEdit host(a, true);
        host.GetWidget()->InsertFormattedText(
            QString::fromUtf16(c.text), *freeText()->GetCurrentFormat());
        EXPECT_EQ(host.GetPlainText(), QString::fromUtf16(c.plain))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST_F(FreeTextEditTest, TypingKeysOverwriteUndoRedoAndPaste)
{
    CPDE_FreeTextAnnot* a = openOne("");
    // Declared before the widget, so it outlives the widget that keeps using it through the
    // creation parameters.
    KeyStateHandler keys;
    CPDE_FreeTextAnnotEditEx widget(freeText(), a);
    PWL_CREATEPARAM cp;
    // Edit space has its top at 0 and runs downward into negative y, here 200 wide and 100 high.
    cp.rcRectWnd = {0, -100, 200, 0};
    cp.pSystemHandler = &keys;
    cp.pFontMap = app->GetFontMap(doc()->GetPDFDocument());
    // The address only serves as a non-null window handle; the clipboard override ignores the
    // handle it is given.
    cp.hAttachedWnd = reinterpret_cast<PDE_HWND>(&keys);
    cp.dwFlags = 0x4000421 | 0x1000 | 0x0800;
    widget.Create(cp);
    // Iterating over the literal also yields its terminating null, which must not reach OnChar.
    for (char16_t ch : u"abc")
        if (ch)
            widget.OnChar(ch);
    EXPECT_EQ(widget.GetText(), QStringLiteral("abc"));
    // Caret 1 lies between "a" and "b", so the overwriting "X" replaces "b".
    widget.SetCaret(1);
    keys.insert = 1;
    widget.OnChar(u'X');
    EXPECT_EQ(widget.GetText(), QStringLiteral("aXc")) << "Insert mode overwrites";
    keys.insert = 0;
    keys.ctrl = 1;
    // Code 26 is the control character of Ctrl+Z. Overwriting made two engine steps, deleting "b"
    // and inserting "X"; one undo takes back only the insertion, which leaves "ac" and not "abc".
    EXPECT_TRUE(widget.OnChar(26));
    EXPECT_EQ(widget.GetText(), QStringLiteral("ac")) << "Ctrl+Z undoes the engine's last step";
    keys.shift = 1;
    EXPECT_TRUE(widget.OnChar(26));
    EXPECT_EQ(widget.GetText(), QStringLiteral("aXc")) << "Ctrl+Shift+Z redoes";
    // Shift is released so that Ctrl alone is held for code 22, Ctrl+V. After the redo the caret
    // follows "X", so the paste lands before "c", keeping the line pair and losing the tab.
    keys.shift = 0;
    keys.clipboard = QStringLiteral("1\r\n2\t3");
    EXPECT_TRUE(widget.OnChar(22));
    EXPECT_EQ(widget.GetText(), QStringLiteral("aX1\r\n23c")) << "Ctrl+V pastes formatted";
    keys.ctrl = 0;
    EXPECT_FALSE(widget.OnChar(10)) << "line feed is left to the in-place edit";
    EXPECT_FALSE(widget.OnChar(27));
    // The widget is destroyed while the key handler and the font map it was given still exist.
    widget.Destroy();
}

TEST_F(FreeTextEditTest, LaidOutTextNamesItsFontsInOrder)
{
    CPDE_FreeTextAnnot* a = openOne("/RC (<body><p>Hello</p></body>)");
    CPDE_FreeTextAnnotEdit host(a, false);
    EXPECT_EQ(host.GetPlainText(), QStringLiteral("Hello"));
    FontAliasArray fonts;
    // The result selects fonts with Tf but holds no BT, so the text object has to be opened by
    // whoever embeds it.
    const QByteArray text = host.BuildAppearanceText({}, &fonts);
    EXPECT_TRUE(text.contains(" Tf")) << text.constData();
    EXPECT_FALSE(text.contains("BT"));
    ASSERT_GE(fonts.GetSize(), 1);
    FontAliasPair first;
    fonts.GetAt(first, 0);
    ASSERT_NE(first.font, nullptr);
    // The slash and the trailing space delimit the name, so a longer alias that merely begins the
    // same way does not match.
    EXPECT_TRUE(text.contains("/" + first.alias + " ")) << "the text refers to the alias";

    // "B" goes in before "A" to show that the list keeps insertion order and does not sort. It
    // also accepts an entry with a null font.
    FontAliasArray list;
    list.Add(nullptr, "B");
    list.Add(first.font, "A");
    FontAliasPair pair;
    list.GetAt(pair, 0);
    EXPECT_EQ(pair.alias, QByteArray("B"));
    list.GetAt(pair, 1);
    EXPECT_EQ(pair.alias, QByteArray("A"));
    EXPECT_EQ(pair.font, first.font);
}

}  // namespace
}  // namespace qx::annot::test
