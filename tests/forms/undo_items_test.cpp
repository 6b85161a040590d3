// The form filler's field-value undo items on real widgets: each finds its widget again through
// the page and the dictionary, writes the old or new value back and names the field.
#include "forms/undo_items.h"

#include "forms_fixture.h"

#include <gtest/gtest.h>

namespace {

using qx::forms::test::formObjects;
using qx::forms::test::FormsTestBase;

class FormUndoItems : public FormsTestBase {
protected:
    // 4 list "pick" (multi-select, B and C selected, top index 1); 5 check box field "yes" with
    // one control; 6 text "addressOfTheCustomer"; 7 combo "tone".
    void SetUp() override
    {
        FormsTestBase::SetUp();
        const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R ";
        std::vector<std::string> objects =
            formObjects("4 0 R 5 0 R 6 0 R 7 0 R", "4 0 R 5 0 R 6 0 R 7 0 R");
        objects.push_back("<< " + w +
            "/FT /Ch /Ff 2097152 /T (pick) /Opt [(A) (B) (C) (D)] /V [(B) (C)] /I [1 2] /TI 1 "
            "/Rect [10 300 110 380] /DA (/Helv 10 Tf 0 g) >>");
        objects.push_back("<< " + w +
            "/FT /Btn /T (yes) /V /Off /AS /Off /Rect [10 250 30 270] /AP << /N << /On 8 0 R "
            "/Off 8 0 R >> >> >>");
        objects.push_back("<< " + w +
            "/FT /Tx /T (addressOfTheCustomer) /V (old) /Rect [10 200 200 220] /DA (/Helv 10 Tf 0 "
            "g) >>");
        objects.push_back("<< " + w +
            "/FT /Ch /Ff 131072 /T (tone) /Opt [(Red) (Blue)] /V (Red) /Rect [10 150 110 170] /DA "
            "(/Helv 10 Tf 0 g) >>");
        objects.push_back(
            "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>stream\n\nendstream");
        open(objects);
    }

    std::vector<int> selection(CBF_Widget* w)
    {
        std::vector<int> out;
        for (int i = 0; i < w->CountOptions(); ++i)
            if (w->IsOptionSelected(i))
                out.push_back(i);
        return out;
    }
};

TEST_F(FormUndoItems, ListUndoRestoresSelectionAndTopIndex)
{
    CBF_Widget* list = widget(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(selection(list), (std::vector<int> {1, 2}));
    // What a commit did: only D selected, scrolled to the top.
    list->ClearSelection(false);
    list->SetOptionSelection(3, true, false);
    list->SetTopVisibleIndex(0);
    CFFL_UndoItem_ListBox item(app.get(), page(), list->GetAnnotDict(), {1, 2}, 1, {3}, 0);
    item.Undo();
    EXPECT_EQ(selection(list), (std::vector<int> {1, 2}));
    EXPECT_EQ(list->GetTopVisibleIndex(), 1);
    EXPECT_TRUE(doc()->IsModified());
    item.Redo();
    EXPECT_EQ(selection(list), (std::vector<int> {3}));
    EXPECT_EQ(list->GetTopVisibleIndex(), 0);
    // An empty old selection clears the list.
    CFFL_UndoItem_ListBox none(app.get(), page(), list->GetAnnotDict(), {}, 0, {3}, 0);
    none.Undo();
    EXPECT_TRUE(selection(list).empty());
}

TEST_F(FormUndoItems, FirstCheckUndoneLeavesEveryControlOff)
{
    CBF_Widget* box = widget(1);
    ASSERT_NE(box, nullptr);
    box->CheckControl(true, false);
    ASSERT_TRUE(box->IsChecked());
    CFFL_UndoItem_CheckRadio item(app.get(), page(), box->GetAnnotDict(), false, {}, true);
    item.Undo();
    EXPECT_FALSE(box->IsChecked());
    item.Redo();
    EXPECT_TRUE(box->IsChecked());
}

TEST_F(FormUndoItems, TextAndComboValuesComeBackAndItemsNameTheirField)
{
    CBF_Widget* text = widget(2);
    CBF_Widget* combo = widget(3);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(combo, nullptr);
    text->SetFieldValue(QStringLiteral("new"), false);
    CFFL_UndoItem_TextField item(app.get(), page(), text->GetAnnotDict(), QStringLiteral("old"),
        QStringLiteral("new"), {}, {});
    item.Undo();
    EXPECT_EQ(text->GetValue(), QStringLiteral("old"));
    item.Redo();
    EXPECT_EQ(text->GetValue(), QStringLiteral("new"));
    QString name;
    EXPECT_EQ(item.GetName(name), QStringLiteral("Change value of a...eCustomer"));

    // A selection and a custom text of a combo box.
    combo->SetOptionSelection(1, true, false);
    CFFL_UndoItem_ComboBox pick(app.get(), page(), combo->GetAnnotDict(), false, {}, {}, 0, 1);
    pick.Undo();
    EXPECT_EQ(combo->GetValue(), QStringLiteral("Red"));
    pick.Redo();
    EXPECT_EQ(combo->GetValue(), QStringLiteral("Blue"));
    CFFL_UndoItem_ComboBox typed(app.get(), page(), combo->GetAnnotDict(), true,
        QStringLiteral("Blue"), QStringLiteral("Teal"), -1, -1);
    typed.Redo();
    EXPECT_EQ(combo->GetValue(), QStringLiteral("Teal"));
    typed.Undo();
    EXPECT_EQ(combo->GetValue(), QStringLiteral("Blue"));
    EXPECT_EQ(typed.GetName(name), QStringLiteral("Change value of tone"));

    // A widget that is gone: nothing happens and the name is empty.
    CFFL_UndoItem_TextField gone(
        app.get(), page(), object(1), QStringLiteral("x"), QStringLiteral("y"), {}, {});
    gone.Undo();
    EXPECT_EQ(gone.GetName(name), QString());
    EXPECT_EQ(text->GetValue(), QStringLiteral("new"));
}

}  // namespace
