// Window parameters of the choice field fillers made from their field dictionaries.
#include "forms/choice_field.h"

#include "widgets/combo_box.h"
#include "widgets/list_box.h"

#include "forms_fixture.h"

#include <gtest/gtest.h>

namespace {

class ChoiceFieldParams : public qx::forms::test::FormsTestBase {
protected:
    // Builds a one-page form whose only field, object 4, is also its widget, with entries appended
    // to that dictionary. The combo argument alone picks the filler class, so it has to agree with
    // the /Ff value in entries.
    PWL_CREATEPARAM paramsOf(const std::string& entries, bool combo)
    {
        open({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /FT /Ch /T (a) /Opt [(x) (y)] /Rect [10 10 110 "
            "60] /P 3 0 R " +
                entries + " >>"});
        CBF_Widget* w = widget(0);
        EXPECT_NE(w, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, hence the explicit early
        // return.
        if (!w)
            return {};
        PWL_CREATEPARAM cp;
        if (combo) {
            CFFL_ComboBox filler(app.get(), w);
            cp = filler.GetCreateParam();
            // Compared here because the handler is the filler itself, which is gone once this
            // block ends; callers read only the flags and the font size.
            EXPECT_EQ(cp.pFocusHandler, static_cast<IPWL_FocusHandler*>(&filler));
        } else {
            CFFL_ListBox filler(app.get(), w);
            cp = filler.GetCreateParam();
        }
        // Both fillers are out of scope by now, so none outlives the document its widget belongs
        // to.
        closeDocument();
        return cp;
    }
};

TEST_F(ChoiceFieldParams, FlagsAndFontSizeShapeTheWindow)
{
    struct Case {
        const char* entries;
        bool combo;
        std::uint32_t set;
        std::uint32_t clear;
        float fontSize;
    };
    // Flags named in neither mask go unchecked. In the last row 393216 is 131072 + 262144, and the
    // added bit is what moves PCBS_ALLOWCUSTOMTEXT from clear to set.
    const Case cases[] = {
        // Automatic font size makes a list 12 points; lists always scroll.
        {"/DA (/Helv 0 Tf 0 g)", false, PWL_STYLE_AUTOFONTSIZE | PWL_STYLE_VSCROLL,
            PLBS_MULTIPLESEL, 12},
        {"/DA (/Helv 10 Tf 0 g) /Ff 2097152", false, PLBS_MULTIPLESEL | PWL_STYLE_VSCROLL,
            PWL_STYLE_AUTOFONTSIZE, 10},
        {"/DA (/Helv 10 Tf 0 g) /Ff 1", false, PWL_STYLE_READONLY, PLBS_MULTIPLESEL, 10},
        // Combo boxes: custom text only with the Edit flag; automatic size stays automatic.
        {"/DA (/Helv 0 Tf 0 g) /Ff 131072", true, PWL_STYLE_AUTOFONTSIZE,
            PCBS_ALLOWCUSTOMTEXT | PWL_STYLE_VSCROLL, 0},
        {"/DA (/Helv 11 Tf 0 g) /Ff 393216", true, PCBS_ALLOWCUSTOMTEXT, PWL_STYLE_AUTOFONTSIZE,
            11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const PWL_CREATEPARAM cp = paramsOf(c.entries, c.combo);
        // Comparing with the whole mask demands every bit; a nonzero test would pass with just
        // one.
        EXPECT_EQ(cp.dwFlags & c.set, c.set);
        EXPECT_EQ(cp.dwFlags & c.clear, 0u);
        EXPECT_FLOAT_EQ(cp.fFontSize, c.fontSize);
    }
}

}  // namespace
