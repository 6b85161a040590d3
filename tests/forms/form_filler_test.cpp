// The form filler's own rules: where a drop-down list opens, how the last input names the way a
// value was committed, the window geometry of turned widgets and the text area of multi-line
// fields.
#include "forms/field_filler.h"
#include "forms/form_filler.h"
#include "forms/text_field.h"

#include "forms_fixture.h"

#include <gtest/gtest.h>

#include <QEvent>

namespace {

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

TEST(FormFiller, DropDownOpensWhereItFits)
{
    struct Case {
        float below, above, minHeight, maxHeight;
        int side;
        float height;
    };
    const Case cases[] = {
        {100, 300, 20, 250, 1, 140},   // capped at 140, which only fits above
        {100, 120, 20, 250, 1, 120},   // fits nowhere: the larger side with its space
        {200, 300, 20, 250, 0, 140},   // fits below
        {100, 100, 20, 250, 0, 100},   // a tie stays below
        {300, 300, 160, 250, 0, 160},  // a minimum above the cap wins
        {50, 10, 20, 40, 0, 40},       // small lists keep their height
    };
    for (const Case& c : cases) {
        const PopupPlacement p = PlacePopup(c.below, c.above, c.minHeight, c.maxHeight);
        EXPECT_EQ(p.side, c.side) << c.below << " " << c.above;
        EXPECT_FLOAT_EQ(p.height, c.height) << c.below << " " << c.above;
    }
}

TEST(FormFiller, LastInputNamesTheCommitKey)
{
    struct Case {
        int type;
        int key;
        int commitKey;
        bool keyDown;
    };
    const Case cases[] = {
        {QEvent::KeyPress, Qt::Key_Tab, 3, true},
        {QEvent::KeyPress, Qt::Key_Return, 2, true},
        {QEvent::KeyPress, Qt::Key_Enter, 2, true},
        {QEvent::KeyPress, Qt::Key_A, 0, true},
        {QEvent::KeyRelease, Qt::Key_Tab, 0, true},
        {QEvent::MouseButtonPress, 0, 1, false},
        {QEvent::MouseButtonRelease, 0, 1, false},
        {QEvent::MouseMove, 0, 0, false},
    };
    for (const Case& c : cases) {
        CFFL_InputTracker::Record(c.type, c.key, Qt::NoModifier);
        EXPECT_EQ(CFFL_InputTracker::CommitKey(), c.commitKey) << c.type << " " << c.key;
        EXPECT_EQ(CFFL_InputTracker::KeyDown(), c.keyDown) << c.type << " " << c.key;
    }
    // Other events leave the last input as it was.
    CFFL_InputTracker::Record(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    CFFL_InputTracker::Record(QEvent::Paint, 0, Qt::NoModifier);
    EXPECT_EQ(CFFL_InputTracker::CommitKey(), 3);
    EXPECT_EQ(CFFL_InputTracker::Modifiers(), Qt::ControlModifier);
}

TEST(FormFiller, TurnedWidgetsGetTurnedWindows)
{
    const Rect widget {100, 200, 160, 220};  // 60 wide, 20 high
    for (int rotation : {0, 90, 180, 270}) {
        const Rect window = CFFL_FormFiller::GetPDFWindowRect(widget, rotation);
        const bool turned = rotation == 90 || rotation == 270;
        EXPECT_FLOAT_EQ(window.width(), turned ? 20 : 60) << rotation;
        EXPECT_FLOAT_EQ(window.height(), turned ? 60 : 20) << rotation;
        // The window fills the widget exactly.
        const Rect back = CFFL_FormFiller::GetCurMatrix(widget, rotation).map(window);
        EXPECT_NEAR(back.x0, widget.x0, 1e-4) << rotation;
        EXPECT_NEAR(back.y0, widget.y0, 1e-4) << rotation;
        EXPECT_NEAR(back.x1, widget.x1, 1e-4) << rotation;
        EXPECT_NEAR(back.y1, widget.y1, 1e-4) << rotation;
    }
    // Turned by 90, the widget's bottom-left page corner is the window's top-left.
    const Rect window = CFFL_FormFiller::GetPDFWindowRect(widget, 90);
    const Point corner =
        CFFL_FormFiller::GetCurMatrix(widget, 90).inverted().map(Point {widget.x0, widget.y0});
    EXPECT_NEAR(corner.x, window.x0, 1e-4);
    EXPECT_NEAR(corner.y, window.y1, 1e-4);
}

TEST(FormFiller, MultiLineTextAreaLeavesRoomForTheFont)
{
    Rect plate;
    // 12-point text in a box 10 points high: the edit keeps its own area.
    EXPECT_FALSE(TextFieldPlateRect(100, 10, 1, 12, &plate));
    // Room enough: a further border inset on the left and the top lowered by f/4 + b.
    ASSERT_TRUE(TextFieldPlateRect(100, 60, 1, 12, &plate));
    EXPECT_EQ(plate, (Rect {2, 1, 99, 55}));
    // Size 0 counts as 8; the top comes back up by b when the lowered box got too low.
    ASSERT_TRUE(TextFieldPlateRect(100, 14, 1, 0, &plate));
    EXPECT_EQ(plate, (Rect {2, 1, 99, 11}));
    // Still too low after that: the inner box unchanged.
    ASSERT_TRUE(TextFieldPlateRect(100, 13.5f, 1, 0, &plate));
    EXPECT_EQ(plate, (Rect {1, 1, 99, 12.5f}));
}

// Window parameters of text fields made from their dictionaries.
class TextFieldParams : public qx::forms::test::FormsTestBase {
protected:
    PWL_CREATEPARAM paramsOf(const std::string& entries)
    {
        open({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [10 10 110 40] /P 3 0 R " +
                entries + " >>"});
        CBF_Widget* w = widget(0);
        EXPECT_NE(w, nullptr);
        if (!w)
            return {};
        CFFL_TextField filler(app.get(), w);
        PWL_CREATEPARAM cp = filler.GetCreateParam();
        closeDocument();
        return cp;
    }
};

TEST_F(TextFieldParams, FlagsBorderAndFontSizeShapeTheWindow)
{
    struct Case {
        const char* entries;
        std::uint32_t set;
        std::uint32_t clear;
        int borderWidth;
    };
    const Case cases[] = {
        {"/DA (/Helv 12 Tf 0 g) /BS << /S /B /W 1 >>", PES_CENTER | PES_AUTOSCROLL | PES_UNDO,
            PWL_STYLE_AUTOFONTSIZE | PES_MULTILINE, 2},
        {"/DA (/Helv 0 Tf 0 g) /BS << /S /I /W 2 >>", PWL_STYLE_AUTOFONTSIZE, 0, 4},
        {"/DA (/Helv 12 Tf 0 g) /BS << /S /S /W 3 >>", 0, 0, 3},
        {"/DA (/Helv 12 Tf 0 g) /Ff 4096",
            PES_MULTILINE | PES_AUTORETURN | PES_TOP | PES_AUTOSCROLL | PWL_STYLE_VSCROLL,
            PES_CENTER, 1},
        {"/DA (/Helv 12 Tf 0 g) /Ff 8392704", PES_MULTILINE | PES_TOP,
            PES_AUTOSCROLL | PWL_STYLE_VSCROLL, 1},  // multi-line, do not scroll
        {"/DA (/Helv 12 Tf 0 g) /Ff 16785409 /MaxLen 4",
            PES_CHARARRAY | PES_PASSWORD | PWL_STYLE_READONLY, 0, 1},  // comb, password, read-only
        {"/DA (/Helv 12 Tf 0 g) /Q 1", PES_MIDDLE, PES_LEFT | PES_RIGHT, 1},
        {"/DA (/Helv 12 Tf 0 g) /Q 2", PES_RIGHT, PES_LEFT | PES_MIDDLE, 1},
        {"/DA (/Helv 12 Tf 0 g)", PES_LEFT | PWL_STYLE_BORDER | PWL_STYLE_VISIBLE,
            PES_RIGHT | PWL_STYLE_READONLY, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const PWL_CREATEPARAM cp = paramsOf(c.entries);
        EXPECT_EQ(cp.dwFlags & c.set, c.set);
        EXPECT_EQ(cp.dwFlags & c.clear, 0u);
        EXPECT_EQ(cp.dwBorderWidth, c.borderWidth);
    }
}

TEST_F(TextFieldParams, OverflowIsTextBelowTheAppearanceBox)
{
    struct Case {
        const char* flags;
        const char* value;
        bool overflows;
    };
    const std::string lines = "one\\rtwo\\rthree\\rfour\\rfive\\rsix\\rseven";
    const Case cases[] = {
        {"/Ff 4096", lines.c_str(), true},      // multi-line, scrolling
        {"/Ff 4096", "one", false},             // fits
        {"/Ff 8392704", lines.c_str(), false},  // multi-line, does not scroll
        {"", lines.c_str(), false},             // single line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " " + c.value);
        open({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
            std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [10 10 110 40] /P 3 "
                        "0 R /DA (/Helv 12 Tf 0 g) ") +
                c.flags + " /V (" + c.value + ") >>"});
        CBF_Widget* w = widget(0);
        ASSERT_NE(w, nullptr);
        w->ResetAppearanceWithValue();
        ASSERT_TRUE(w->GetAppearanceStream("N").isDictionary());
        EXPECT_EQ(TextFieldOverflows(w), c.overflows);
        closeDocument();
    }
}

}  // namespace
