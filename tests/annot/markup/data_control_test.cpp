// The comment selection model: common values, applicable sections, writes with undo items,
// tool defaults and history lines.
#include "note_fixture.h"

#include "annot/markup/data_control.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"

#include <QTreeWidget>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;

// Records its tool-default writes.
class DefaultsAnnot : public CPDE_MarkupAnnot {
public:
    using CPDE_MarkupAnnot::CPDE_MarkupAnnot;
    // Stores the flag and reports success without using the registry manager, so each entry in
    // saves stands for one call, in call order. A test can check both how often the defaults were
    // written and with which flag.
    BOOL SaveToolDefaults(IReader_RegistryManager*, const QString& flag) override
    {
        saves.push_back(flag);
        return 1;
    }
    std::vector<QString> saves;
};

// Makes the annotation objects of its subtype DefaultsAnnot, which is what lets a test cast a
// loaded annotation and read its saves.
class DefaultsHandler : public LoadingMarkupHandler {
public:
    using LoadingMarkupHandler::LoadingMarkupHandler;
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new DefaultsAnnot(core, page);
    }
};

class DataControlTest : public NoteTestBase {
protected:
    // The base set-up runs first because module belongs to the base fixture. The handlers are
    // registered by address, so they are members here and stay alive through the whole test body.
    void SetUp() override
    {
        NoteTestBase::SetUp();
        module->RegisterAnnotHandler(&strikeOuts);
        module->RegisterAnnotHandler(&carets);
    }
    DefaultsHandler strikeOuts {"StrikeOut"};
    DefaultsHandler carets {"Caret"};

    // Opens a page of Square comments with these entries and selects all of them.
    void selectSquares(const std::vector<std::string>& entries)
    {
        std::string annots;
        for (const std::string& e : entries)
            annots += squareComment(e);
        // All entries go on one page in the given order, so annot(i) is the comment made from
        // entries[i].
        openActive({pageWithAnnots(annots)});
        for (int i = 0; i < int(entries.size()); ++i)
            doc()->AddSelectedAnnot(annot(i));
    }
    // Counts the undo steps by running them, so afterwards the document is back in the state
    // before the recorded writes. A null undo interface gives 0, and the limit of 100 ends the
    // loop if CanUndo never turns to 0.
    int undoCount()
    {
        int n = 0;
        IPDE_Undo* undo = GetUndoInterface(app.get());
        while (undo && undo->CanUndo(doc()) && n < 100) {
            undo->Undo(doc());
            ++n;
        }
        return n;
    }
};

TEST_F(DataControlTest, CommonColourAndOpacity)
{
    // Answer and value are separate: a getter can answer 0 and still write a value. One comment
    // without CA gives answer 0 with opacity 100, while 0.4 against 0.6 gives answer 0 with
    // opacity 0. For colour, red beside a comment without C gives answer 0 and value 0.
    const struct {
        std::vector<std::string> entries;
        BOOL colorAnswer;
        COLORREF color;
        BOOL opacityAnswer;
        int opacity;
    } cases[] = {
        {{"/C [1 0 0]", ""}, 0, 0, 0, 100},
        {{"/C [1 0 0]", "/C [1 0 0]"}, 1, MakeColorRef(255, 0, 0), 0, 100},
        {{""}, 1, 0, 0, 100},  // one comment: its own answer does not count; no CA
        {{"/CA 1.0"}, 1, 0, 1, 100},
        {{"", "/CA 0.4"}, 0, 0, 1, 40},
        {{"/CA 0.4", ""}, 0, 0, 0, 0},
        {{"/CA 0.4", "/CA 0.6"}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        selectSquares(c.entries);
        CPDE_MarkupAnnotDataControl control(doc());
        // The start values 77 and -1 match no expected result, so a getter that leaves its output
        // alone fails the comparisons below.
        COLORREF color = 77;
        int opacity = -1;
        EXPECT_EQ(control.GetCommonColor(&color), c.colorAnswer) << c.entries[0];
        // The colour is not compared when the answer is 1 and the table has 0, which is the case
        // for the single comments without C; there only the answer counts.
        if (c.colorAnswer == 0 || c.color != 0)
            EXPECT_EQ(color, c.color) << c.entries[0];
        EXPECT_EQ(control.GetCommonOpacity(&opacity), c.opacityAnswer) << c.entries[0];
        EXPECT_EQ(opacity, c.opacity) << c.entries[0];
        closeDocument();
    }
}

// The earlier date is on the second comment, so reading month 1 shows that the dates are compared
// and that the first one is not simply taken.
TEST_F(DataControlTest, EarliestDateAndMasks)
{
    selectSquares({"/M (D:20240301000000Z)", "/M (D:20240101000000Z)"});
    CPDE_MarkupAnnotDataControl control(doc());
    CPDE_DateTime date;
    // The answer 0 says that the two dates differ, although date is still filled in with the
    // earlier one.
    EXPECT_EQ(control.GetCommonModifiedDate(&date), 0);
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(control.CountAnnots(), 2u);
    EXPECT_EQ(control.CountPages(), 1);
    EXPECT_EQ(control.GetMissingAppearanceBits(), 0);
    EXPECT_EQ(control.GetMissingGeneralBits(), 0);
    EXPECT_EQ(control.CanAllSaveDefaults(), 1);
    EXPECT_EQ(control.IsOneGroup(), 0);
    closeDocument();

    // A link in the selection is left out.
    openActive(
        {pageWithAnnots(squareComment() + "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>")});
    doc()->AddSelectedAnnot(annot(0));
    doc()->AddSelectedAnnot(annot(1));
    CPDE_MarkupAnnotDataControl mixed(doc());
    // Both annotations are selected, but the link takes up no index: the count is 1 and index 1 is
    // already past the end, which gives null.
    EXPECT_EQ(mixed.CountAnnots(), 1u);
    EXPECT_EQ(mixed.GetAnnot(0), annot(0));
    EXPECT_EQ(mixed.GetAnnot(1), nullptr);
}

TEST_F(DataControlTest, OpacityWithTheValuesBeforeAPreview)
{
    // CA is a fraction in the file and a percentage in the control, so 0.5 is read as 50.
    selectSquares({"/CA 0.5"});
    PDE_MarkupOriginals originals;
    {
        CPDE_MarkupAnnotDataControl control(doc());
        // This has to run before the preview write, because afterwards the comment holds 80 and
        // the 50 to return to would be lost. The originals live outside this block so that later
        // controls can use them.
        control.CollectOriginals(originals);
        ASSERT_EQ(originals.size(), 1u);
        EXPECT_EQ(originals.begin()->second.opacity, 50);
        control.SetOpacity(80, 0, nullptr);  // a drag step: no undo item
    }
    int percent = 0;
    comment(0)->GetOpacity(&percent);
    EXPECT_EQ(percent, 80);
    IPDE_Undo* undo = GetUndoInterface(app.get());
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->CanUndo(doc()), 0);
    {
        // Released where the drag started: nothing to record.
        CPDE_MarkupAnnotDataControl control(doc());
        // The new value is compared with the collected 50 and not with the 80 that the comment
        // holds now. They are equal, so the call neither writes nor records, and the comment keeps
        // 80.
        control.SetOpacity(50, 1, &originals);
        EXPECT_EQ(undo->CanUndo(doc()), 0);
        comment(0)->GetOpacity(&percent);
        EXPECT_EQ(percent, 80) << "no write either";
    }
    {
        CPDE_MarkupAnnotDataControl control(doc());
        // 70 differs from the collected 50, so the comment is written and one undo item is made.
        // Its old value comes from the originals, which is why the undo below gives 50 and not the
        // preview's 80.
        control.SetOpacity(70, 1, &originals);
    }
    comment(0)->GetOpacity(&percent);
    EXPECT_EQ(percent, 70);
    ASSERT_EQ(undo->CanUndo(doc()), 1);
    undo->Undo(doc());
    comment(0)->GetOpacity(&percent);
    EXPECT_EQ(percent, 50) << "one step from 50 to 70";
    EXPECT_EQ(undo->CanUndo(doc()), 0);
    checkSaved();
}

// Two writes on two comments make four undo steps. The comments start out different, one with a
// colour and one without, to show that undo restores each one separately.
TEST_F(DataControlTest, WritesMakeOneStepPerChangedComment)
{
    selectSquares({"/C [1 0 0] /Border [0 0 1]", "/Border [0 0 1]"});
    CPDE_MarkupAnnotDataControl control(doc());
    EXPECT_EQ(control.SetColor(MakeColorRef(0, 0, 255), 1), 1);
    EXPECT_EQ(control.SetBorderWidth(3), 1);
    COLORREF color = 0;
    EXPECT_EQ(control.GetCommonColor(&color), 1);
    EXPECT_EQ(color, MakeColorRef(0, 0, 255));
    int width = 0;
    EXPECT_EQ(control.GetCommonBorderWidth(&width), 1);
    EXPECT_EQ(width, 3);
    // The entries given above have no M, so a date that can be read here comes from the writes.
    CPDE_DateTime date;
    EXPECT_EQ(comment(0)->GetModificationDate(date), 1) << "stamped";
    // This undoes everything, so the checks below see the starting colours. Checks on the written
    // values have to stay above it.
    EXPECT_EQ(undoCount(), 4);
    EXPECT_EQ(comment(0)->GetColor(&color), 1);
    EXPECT_EQ(color, MakeColorRef(255, 0, 0));
    // The second comment began without C, so undo must take the key away again; an answer of 1
    // with some default colour would mean that the key was left behind.
    EXPECT_EQ(comment(1)->GetColor(&color), 0) << "the colour it did not have is removed again";
    checkSaved();
}

TEST_F(DataControlTest, HistoryLinesAndDefaults)
{
    openActive({pageWithAnnots(squareComment("/NM (P)"))});
    CPDE_MarkupAnnot* parent = comment(0);
    CPDE_MarkupAnnot* accepted = parent->SetReviewState("Review", "Accepted");
    ASSERT_NE(accepted, nullptr);
    accepted->SetAuthor(QStringLiteral("Rita"));
    // Author and date are set by hand so that the line is predictable. The offset in PDF form,
    // +05'30', has to come out as +05:30 at the end of the line.
    accepted->GetAnnotDict().set("M", Object::string("D:20240102030405+05'30'"));
    // This state is not one of the standard review states, yet it gets its own line with the name
    // unchanged.
    CPDE_MarkupAnnot* odd = parent->SetReviewState("Review", "Pondering");
    ASSERT_NE(odd, nullptr);
    doc()->AddSelectedAnnot(parent);
    CPDE_MarkupAnnotDataControl control(doc());
    QTreeWidget tree;
    EXPECT_EQ(control.FillHistory("Review", &tree, nullptr), 1);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    // A line reads author, colon, state, comma, date and offset. The checks fix its start and end
    // and leave the format of the date between them open.
    const QString first = tree.topLevelItem(0)->text(0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("Rita: Accepted, "))) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral(" +05:30"))) << first.toStdString();
    EXPECT_TRUE(tree.topLevelItem(1)->text(0).contains(QStringLiteral(": Pondering, ")));
    // The parent has only Review states, so asking for the Marked model finds no lines and answers
    // 0.
    EXPECT_EQ(control.FillHistory("Marked", &tree, nullptr), 0);
}

// Compares two ways of saving. The control saves each selected comment, while the handler treats a
// linked strike-out and caret as one unit and saves just the strike-out.
TEST_F(DataControlTest, ReplacementPairSavesDefaultsOnceWithFlagOne)
{
    openActive({pageWithAnnots("<< /Type /Annot /Subtype /StrikeOut /Rect [10 10 50 20] /NM (S) >>"
                               "<< /Type /Annot /Subtype /Caret /Rect [50 10 60 20] /NM (C) >>")});
    // The casts succeed only if the handlers registered in SetUp made these objects, so a null
    // here points to the registration and not to the saving.
    auto* strike = dynamic_cast<DefaultsAnnot*>(annot(0));
    auto* caret = dynamic_cast<DefaultsAnnot*>(annot(1));
    ASSERT_NE(strike, nullptr);
    ASSERT_NE(caret, nullptr);
    doc()->AddSelectedAnnot(strike);
    doc()->AddSelectedAnnot(caret);
    CPDE_MarkupAnnotMarkupHandler* handler = markup->GetMarkupHandler();
    EXPECT_EQ(handler->CanSaveAsDefaults(doc()), 0) << "not partners";
    {
        CPDE_MarkupAnnotDataControl control(doc());
        // The control does not need the two comments to be linked: each gets one call with an
        // empty flag, even though the handler has just refused the same selection.
        EXPECT_EQ(control.SaveAsDefaults(), 1);
    }
    EXPECT_EQ(strike->saves, (std::vector<QString> {QString()}));
    EXPECT_EQ(caret->saves, (std::vector<QString> {QString()}));
    // Emptied so that the last two checks see only the calls made through the handler.
    strike->saves.clear();
    caret->saves.clear();
    // The IRT entry makes the strike-out a partner of the caret. The selection stays as it is, so
    // the handler's answer changes from 0 to 1 through this link alone.
    strike->GetAnnotDict().set("IRT", caret->GetAnnotDict());
    EXPECT_EQ(handler->CanSaveAsDefaults(doc()), 1);
    handler->SaveAsDefaults(1, 1);
    EXPECT_EQ(strike->saves, (std::vector<QString> {QStringLiteral("1")}));
    EXPECT_TRUE(caret->saves.empty());
}

}  // namespace
