// List and combo boxes in the running program: "Blue" chosen in a combo box's drop-down and two
// items of a multi-select list chosen by mouse are committed, the document's undo takes them
// back (a list's scroll position too), the saved file keeps them for other programs, and each
// kind of choice field decides alike whether it changed and what it commits.
#include "form_session.h"
#include "page_ink.h"
#include "program_fixture.h"

#include "../forms/pdf_objects.h"

#include "document/action_handler.h"
#include "editing/undo.h"
#include "forms/choice_field.h"
#include "forms/form_filler.h"
#include "forms/widget.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "view/page_wnd.h"
#include "widgets/combo_box.h"
#include "widgets/list_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QProcess>

#include <functional>
#include <string>
#include <vector>

namespace {

using qx::forms::test::makePdf;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// 4 combo "tone"; 5 multi-select list "sizes"; 6 single-select list "single" stored with two
// selections; 7 editable combo "city" with export values; 9 multi-select list "pair" with A and
// B selected; 10 list "pick" and 11 combo "mood" that commit on each selection change; 12 combo
// "shade" with export values and a keystroke action.
QByteArray choicesPdf()
{
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 /MK << /BC [0 0 0] >> "
                          "/DA (/Helv 12 Tf 0 g) ";
    return makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 9 0 R 10 0 "
        "R 11 0 R 12 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 9 "
        "0 R 10 0 R 11 0 R 12 0 R] >>",
        "<< " + w +
            "/FT /Ch /Ff 131072 /T (tone) /Opt [(Red) (Green) (Blue)] /V (Red) /Rect [20 340 160 "
            "360] >>",
        "<< " + w +
            "/FT /Ch /Ff 2097152 /T (sizes) /Opt [(S) (M) (L) (XL) (XXL) (3XL) (4XL)] /Rect [20 "
            "200 120 260] >>",
        "<< " + w +
            "/FT /Ch /T (single) /Opt [(One) (Two) (Three)] /V [(One) (Two)] /I [0 1] /Rect [180 "
            "200 280 260] >>",
        "<< " + w +
            "/FT /Ch /Ff 393216 /T (city) /Opt [[(ro) (Rome)] [(os) (Oslo)]] /V (ro) /Rect [180 "
            "340 280 360] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< " + w +
            "/FT /Ch /Ff 2097152 /T (pair) /Opt [(A) (B) (C)] /V [(A) (B)] /I [0 1] /Rect [20 120 "
            "120 180] >>",
        "<< " + w +
            "/FT /Ch /Ff 67108864 /T (pick) /Opt [(P) (Q) (R)] /V (P) /Rect [180 120 280 180] >>",
        "<< " + w +
            "/FT /Ch /Ff 67239936 /T (mood) /Opt [(Calm) (Busy)] /V (Calm) /Rect [20 60 160 80] "
            ">>",
        "<< " + w +
            "/FT /Ch /Ff 131072 /T (shade) /Opt [[(r) (Red)] [(g) (Green)]] /V (r) /Rect [180 60 "
            "280 80] /AA << /K 13 0 R >> >>",
        "<< /S /JavaScript /JS (keystroke) >>",
    });
}

// Keeps the record of every keystroke action as a script would see it.
class KeystrokeScript : public qx::test::FieldActionScript {
public:
    BOOL OnTriggeredAction(
        const Object& action, int trigger, IPDE_PEDocument*, IPDE_DocView*) override
    {
        PDE_FieldActionData* data = CBF_Widget::RunningActionData();
        if (!data || !action.get("S").isName("JavaScript"))
            return 0;
        if (trigger == 12)
            seen.push_back(*data);
        return 1;
    }
    std::vector<PDE_FieldActionData> seen;
};

struct ChoiceSession : qx::test::FormProgram {
    IPDE_Undo* undo = nullptr;
    KeystrokeScript* script = nullptr;

    bool start()
    {
        if (!open(choicesPdf(), QStringLiteral("choices.pdf")))
            return false;
        script = new KeystrokeScript;  // owned by the action handler
        program.Host()->GetActionHandler()->AddPluginHandler(script);
        undo = GetUndoInterface(program.Host());
        return undo != nullptr;
    }
    void click(float x, float y) { program.Click(program.ClientPoint(0, x, y)); }
    void clickBeside() { click(250, 20); }
    // The centre of item `index` of a window laid at `origin` (the widget's bottom-left corner).
    QPoint itemPoint(CPWL_ListBox* list, int index, float originX, float originY)
    {
        const PWL_FloatRect r = list->GetList()->GetItemRect(index);
        return program.ClientPoint(0, originX + (r.x0 + r.x1) / 2, originY + (r.y0 + r.y1) / 2);
    }
    template <class Filler> Filler* fillerOf(CBF_Widget* w)
    {
        return dynamic_cast<Filler*>(filler->GetFormFiller(w, true));
    }
};

std::vector<int> selectionOf(CBF_Widget* w)
{
    std::vector<int> out;
    for (int i = 0; i < w->CountOptions(); ++i)
        if (w->IsOptionSelected(i))
            out.push_back(i);
    return out;
}

TEST(ProgramFormChoices, ClickedChoicesCommitUndoAndSave)
{
    ChoiceSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* tone = s.widget(4);
    CBF_Widget* sizes = s.widget(5);
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(sizes, nullptr);

    // The drop button opens the list under the box; a click on "Blue" copies it and closes it.
    s.click(153, 350);
    auto* combo = s.fillerOf<CFFL_ComboBox>(tone);
    ASSERT_NE(combo, nullptr);
    CPWL_ComboBox* comboWnd = combo->GetComboBox(s.pageView);
    ASSERT_NE(comboWnd, nullptr);
    ASSERT_TRUE(comboWnd->IsPopup());
    EXPECT_EQ(comboWnd->GetPopupPos(), 0);
    s.program.Click(s.itemPoint(comboWnd->GetList(), 2, 20, 340));
    EXPECT_FALSE(comboWnd->IsPopup());
    EXPECT_EQ(comboWnd->GetText(), QStringLiteral("Blue"));
    EXPECT_EQ(tone->GetValue(), QStringLiteral("Red"));
    // Leaving the field commits the choice.
    s.clickBeside();
    EXPECT_EQ(tone->GetValue(), QStringLiteral("Blue"));
    EXPECT_EQ(tone->GetSelectedIndex(0), 2);
    EXPECT_TRUE(s.doc->IsModified());
    s.undo->Undo(s.doc);
    EXPECT_EQ(tone->GetValue(), QStringLiteral("Red"));
    s.undo->Redo(s.doc);
    EXPECT_EQ(tone->GetValue(), QStringLiteral("Blue"));

    // Two items of the multi-select list: a press on M dragged to L.
    s.click(70, 258);
    auto* list = s.fillerOf<CFFL_ListBox>(sizes);
    ASSERT_NE(list, nullptr);
    CPWL_ListBox* listWnd = list->GetListBox(s.pageView);
    ASSERT_NE(listWnd, nullptr);
    std::vector<PWL_FloatRect> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(listWnd->GetList()->GetItemRect(i));
    s.program.Drag(s.itemPoint(listWnd, 1, 20, 200), s.itemPoint(listWnd, 2, 20, 200));
    EXPECT_FALSE(listWnd->IsItemSelected(0));
    EXPECT_TRUE(listWnd->IsItemSelected(1));
    EXPECT_TRUE(listWnd->IsItemSelected(2));
    s.clickBeside();
    EXPECT_EQ(list->GetListBox(s.pageView), nullptr);  // a list's window goes with the focus
    ASSERT_EQ(selectionOf(sizes), (std::vector<int> {1, 2}));
    EXPECT_EQ(sizes->GetTopVisibleIndex(), 0);

    // End selects the last item and scrolls to it; the undo brings back both the selection and
    // the scroll position.
    auto rowPoint = [&](int i) {
        return s.program.ClientPoint(0, 70, 200 + (rows[i].y0 + rows[i].y1) / 2);
    };
    s.program.Click(rowPoint(1));
    listWnd = list->GetListBox(s.pageView);
    ASSERT_NE(listWnd, nullptr);
    s.program.Key(Qt::Key_End);
    const int scrolled = listWnd->GetTopVisibleIndex();
    EXPECT_GT(scrolled, 0);
    s.clickBeside();
    EXPECT_EQ(selectionOf(sizes), (std::vector<int> {6}));
    EXPECT_EQ(sizes->GetTopVisibleIndex(), scrolled);
    s.undo->Undo(s.doc);
    EXPECT_EQ(selectionOf(sizes), (std::vector<int> {1, 2}));
    EXPECT_EQ(sizes->GetTopVisibleIndex(), 0);

    const QString copy = s.saveCopy(QStringLiteral("saved.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    // The share of dark pixels in the rows of S, M and L (inset from the borders) and in the
    // combo box, in our page window and in the other programs' drawings at 72 dpi.
    const QImage ours = s.program.PageWindow()->grab().toImage();
    std::vector<PWL_FloatRect> boxes;
    for (int i = 0; i < 3; ++i)
        boxes.push_back({24, 200 + rows[i].y0 + 2, 110, 200 + rows[i].y1 - 2});
    boxes.push_back({24, 343, 140, 357});
    auto darkShare = [](const QImage& image, QRect area) {
        area = area.intersected(image.rect());
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++dark;
        return area.isEmpty() ? 0.0 : double(dark) / (area.width() * area.height());
    };
    auto shares = [&](const QImage& image, const std::function<QRect(const PWL_FloatRect&)>& map) {
        std::vector<double> out;
        for (const PWL_FloatRect& box : boxes)
            out.push_back(darkShare(image, map(box)));
        return out;
    };
    const std::vector<double> ourShares = shares(ours, [&](const PWL_FloatRect& r) {
        return QRect(s.program.ClientPoint(0, r.x0, r.y1), s.program.ClientPoint(0, r.x1, r.y0));
    });
    s.program.Stop();
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved.ok());
    const Object annots = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots");
    EXPECT_EQ(annots.at(0).get("V").toText(), QStringLiteral("Blue"));
    const Object sizesValue = annots.at(1).get("V");
    ASSERT_TRUE(sizesValue.isArray());
    ASSERT_EQ(sizesValue.size(), 2);
    EXPECT_EQ(sizesValue.at(0).toText(), QStringLiteral("M"));
    EXPECT_EQ(sizesValue.at(1).toText(), QStringLiteral("L"));

    // Selected rows are filled dark, the others and the combo box show dark text on light.
    auto expectLook = [](const std::vector<double>& look) {
        EXPECT_LT(look[0], 0.3);
        EXPECT_GT(look[1], 0.6);
        EXPECT_GT(look[2], 0.6);
        EXPECT_GT(look[3], 0.02);
        EXPECT_LT(look[3], 0.3);
    };
    expectLook(ourShares);
    const std::vector<QImage> renderings = qx::test::OtherRenderings(copy, s.program.Folder());
    ASSERT_EQ(renderings.size(), 2u);
    for (const QImage& image : renderings) {
        ASSERT_FALSE(image.isNull());
        const std::vector<double> look = shares(image, [](const PWL_FloatRect& r) {
            return QRect(QPoint(int(r.x0), int(400 - r.y1)), QPoint(int(r.x1), int(400 - r.y0)));
        });
        expectLook(look);
        for (size_t i = 0; i < look.size(); ++i)
            EXPECT_NEAR(look[i], ourShares[i], 0.25) << i;
    }
}

// What a window shows after a user's edit decides whether the field changed and what is
// committed: a selection (the option's export value) or a custom text.
TEST(ProgramFormChoices, ChangeTestsAndCommitsOfEachKind)
{
    ChoiceSession s;
    ASSERT_TRUE(s.start());
    struct Case {
        const char* name;
        int object;
        std::function<void(CPWL_Wnd*)> edit;
        bool changed;
        std::function<void(CBF_Widget*)> check;
    };
    auto listOf = [](CPWL_Wnd* w) { return dynamic_cast<CPWL_ListBox*>(w); };
    auto comboOf = [](CPWL_Wnd* w) { return dynamic_cast<CPWL_ComboBox*>(w); };
    // Toggles item `i` of a multi-select list as a Ctrl+click does.
    auto toggle = [&](CPWL_Wnd* w, int i) {
        CPWL_ListBox* l = listOf(w);
        const PWL_FloatRect r = l->GetList()->GetItemRect(i);
        l->GetList()->OnMouseDown({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}, false, true);
    };
    const Case cases[] = {
        {"single list stored with two selections", 6, [](CPWL_Wnd*) {}, true,
            [](CBF_Widget* w) {
                EXPECT_EQ(selectionOf(w), (std::vector<int> {0}));
                EXPECT_FALSE(w->GetAnnotDict().get("V").isArray());
                EXPECT_EQ(w->GetValue(), QStringLiteral("One"));
            }},
        {"multi list untouched", 9, [](CPWL_Wnd*) {}, false, nullptr},
        {"multi list: one deselected, another selected", 9,
            [&](CPWL_Wnd* w) {
                toggle(w, 1);
                toggle(w, 2);
            },
            true,
            [](CBF_Widget* w) {
                EXPECT_EQ(selectionOf(w), (std::vector<int> {0, 2}));
            }},
        {"editable combo: an item chosen", 7, [&](CPWL_Wnd* w) { comboOf(w)->SetSelect(1); }, true,
            [](CBF_Widget* w) {
                EXPECT_EQ(w->GetValue(), QStringLiteral("os"));
                EXPECT_EQ(w->GetSelectedIndex(0), 1);
            }},
        {"editable combo: the chosen item's text edited", 7,
            [&](CPWL_Wnd* w) {
                ASSERT_EQ(comboOf(w)->GetSelect(), 1);
                comboOf(w)->SetEditText(QStringLiteral("Osaka"));
            },
            true,
            [](CBF_Widget* w) {
                EXPECT_EQ(w->GetValue(), QStringLiteral("Osaka"));
                EXPECT_EQ(w->GetSelectedIndex(0), -1);
            }},
        {"editable combo: custom text untouched", 7, [](CPWL_Wnd*) {}, false, nullptr},
        {"editable combo: a label typed with no item chosen", 7,
            [&](CPWL_Wnd* w) { comboOf(w)->SetEditText(QStringLiteral("Oslo")); }, true,
            [](CBF_Widget* w) { EXPECT_EQ(w->GetValue(), QStringLiteral("Oslo")); }},
        {"editable combo: the label of the chosen item kept", 7,
            [&](CPWL_Wnd* w) {
                comboOf(w)->SetSelect(0);
                comboOf(w)->SetEditText(QStringLiteral("Rome"));
            },
            true, [](CBF_Widget* w) { EXPECT_EQ(w->GetValue(), QStringLiteral("ro")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBF_Widget* w = s.widget(c.object);
        ASSERT_NE(w, nullptr);
        CFFL_FormFiller* f = s.filler->GetFormFiller(w, true);
        ASSERT_NE(f, nullptr);
        CPWL_Wnd* wnd = f->GetPDFWindow(s.pageView, true);
        ASSERT_NE(wnd, nullptr);
        c.edit(wnd);
        EXPECT_EQ(f->IsDataChanged(s.pageView) != 0, c.changed);
        const bool wasModified = s.doc->IsModified();
        const bool couldUndo = s.undo->CanUndo(s.doc);
        f->CommitData(s.pageView);
        if (c.check) {
            c.check(w);
            EXPECT_TRUE(s.doc->IsModified());
            EXPECT_TRUE(s.undo->CanUndo(s.doc));
        } else {
            EXPECT_EQ(s.doc->IsModified(), wasModified);
            EXPECT_EQ(s.undo->CanUndo(s.doc), couldUndo);
        }
        f->DestroyWindows();
    }
}

TEST(ProgramFormChoices, CommitOnSelectionChange)
{
    ChoiceSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* pick = s.widget(10);
    CBF_Widget* mood = s.widget(11);
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(mood, nullptr);

    // Each arrow key in the list commits at once; the list keeps the focus.
    s.click(230, 175);
    s.program.Key(Qt::Key_Down);
    EXPECT_EQ(pick->GetValue(), QStringLiteral("Q"));
    s.program.Key(Qt::Key_Down);
    EXPECT_EQ(pick->GetValue(), QStringLiteral("R"));
    EXPECT_EQ(s.doc->GetFocusAnnot(), pick);

    // A choice in the combo's drop-down commits and closes its window.
    s.click(153, 70);
    auto* combo = s.fillerOf<CFFL_ComboBox>(mood);
    ASSERT_NE(combo, nullptr);
    CPWL_ComboBox* wnd = combo->GetComboBox(s.pageView);
    ASSERT_NE(wnd, nullptr);
    ASSERT_TRUE(wnd->IsPopup());
    s.program.Click(s.itemPoint(wnd->GetList(), 1, 20, 60));
    EXPECT_EQ(mood->GetValue(), QStringLiteral("Busy"));
    EXPECT_EQ(combo->GetComboBox(s.pageView), nullptr);
    s.undo->Undo(s.doc);
    EXPECT_EQ(mood->GetValue(), QStringLiteral("Calm"));
}

// A keystroke in a combo's list tells the action the chosen label as the change, the item's
// export value as the extended change and the label chosen before as the value; the commit's
// keystroke follows with the same export value.
TEST(ProgramFormChoices, KeystrokeActionsSeeLabelsAndExportValues)
{
    ChoiceSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* shade = s.widget(12);
    ASSERT_NE(shade, nullptr);
    s.click(200, 70);
    ASSERT_EQ(s.doc->GetFocusAnnot(), shade);
    s.program.Key(Qt::Key_Down);
    ASSERT_EQ(s.script->seen.size(), 1u);
    const PDE_FieldActionData& key = s.script->seen[0];
    EXPECT_EQ(key.change, QStringLiteral("Green"));
    EXPECT_EQ(key.changeEx, QStringLiteral("g"));
    EXPECT_EQ(key.value, QStringLiteral("Red"));
    EXPECT_EQ(key.willCommit, 0);
    s.clickBeside();
    ASSERT_EQ(s.script->seen.size(), 2u);
    EXPECT_EQ(s.script->seen[1].willCommit, 1);
    EXPECT_EQ(s.script->seen[1].changeEx, QStringLiteral("g"));
    EXPECT_EQ(shade->GetValue(), QStringLiteral("g"));
}

TEST(ProgramFormChoices, TypingInAnEditableComboHasItsOwnUndo)
{
    ChoiceSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* city = s.widget(7);
    ASSERT_NE(city, nullptr);
    s.click(200, 350);
    auto* combo = s.fillerOf<CFFL_ComboBox>(city);
    ASSERT_NE(combo, nullptr);
    CPWL_ComboBox* wnd = combo->GetComboBox(s.pageView);
    ASSERT_NE(wnd, nullptr);
    ASSERT_TRUE(combo->HasUndoContext());
    s.program.Key(Qt::Key_End);
    s.type(QStringLiteral("x"));
    EXPECT_EQ(wnd->GetText(), QStringLiteral("Romex"));
    ASSERT_TRUE(s.undo->CanUndo(s.doc));
    s.undo->Undo(s.doc);
    EXPECT_EQ(wnd->GetText(), QStringLiteral("Rome"));
    EXPECT_EQ(s.doc->GetFocusAnnot(), city);
    // Text composed through the input method goes in as typed.
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("s"));
    QApplication::sendEvent(s.program.PageWindow(), &event);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(wnd->GetText(), QStringLiteral("Romes"));
    s.clickBeside();
    EXPECT_FALSE(combo->HasUndoContext());
    EXPECT_EQ(city->GetValue(), QStringLiteral("Romes"));
    s.undo->Undo(s.doc);
    EXPECT_EQ(city->GetValue(), QStringLiteral("ro"));
}

}  // namespace

TEST(ProgramFormChoices, EnterCommitsAComboAndEscapeDropsWhatWasTyped)
{
    ChoiceSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* city = s.widget(7);
    ASSERT_NE(city, nullptr);
    s.click(200, 350);
    auto* combo = s.fillerOf<CFFL_ComboBox>(city);
    ASSERT_NE(combo, nullptr);
    s.program.Key(Qt::Key_End);
    s.type(QStringLiteral("x"));
    s.program.Key(Qt::Key_Escape);
    EXPECT_EQ(combo->GetComboBox(s.pageView), nullptr);
    EXPECT_EQ(city->GetValue(), QStringLiteral("ro"));
    EXPECT_FALSE(s.doc->IsModified());

    // Enter commits and closes the field; a second Enter opens it again with the new text.
    s.program.Key(Qt::Key_Return);
    ASSERT_NE(combo->GetComboBox(s.pageView), nullptr);
    s.program.Key(Qt::Key_End);
    s.type(QStringLiteral("y"));
    s.program.Key(Qt::Key_Return);
    EXPECT_EQ(combo->GetComboBox(s.pageView), nullptr);
    EXPECT_EQ(city->GetValue(), QStringLiteral("Romey"));
    EXPECT_EQ(s.doc->GetFocusAnnot(), city);
    s.program.Key(Qt::Key_Return);
    CPWL_ComboBox* wnd = combo->GetComboBox(s.pageView);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetText(), QStringLiteral("Romey"));
}
