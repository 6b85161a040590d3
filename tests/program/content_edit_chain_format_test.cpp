// The paragraph commands of the format tools on a chain of two linked paragraphs in the running
// program: without a selection, spacing, leading and indent reach both paragraphs; the word
// commands without a selection change no word of either.
#include "content_edit_session.h"

#include "contentedit/ce_para_rich_edit.h"
#include "pdfcore/page_objects.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "view/doc_view.h"
#include "view/doc_view_impl.h"

#include <functional>

namespace {

using namespace qx::test;

// Opens two text boxes of a page as one chain, runs format commands with the first box current and
// reads the properties back from the edits. The word side of the comparison walks an edit from the
// start of its whole word range, then puts the edit's iterator back where it was. Words 0xFFFE and
// spaces at most 1 wide are left out of the list. Paragraph commands run first and word commands
// last, on the same open chain.
std::vector<CFVT_WordProps> wordPropsOf(IFX_Edit* edit)
{
    std::vector<CFVT_WordProps> out;
    IFX_Edit_Iterator* it = edit->GetIterator();
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(edit->GetWholeWordRange().BeginPos);
    // NextWord steps before the read, so the walk starts at the place ahead of the first word; a
    // place where GetWord fails adds nothing.
    while (it->NextWord()) {
        CFVT_WordData w;
        if (it->GetWord(w) && w.Word != 0xFFFE && !(w.Word == u' ' && w.fWidth <= 1))
            out.push_back(w.WordProps);
    }
    it->SetAt(saved);
    return out;
}

TEST(ProgramContentEditChainFormat, ParagraphCommandsReachBothLinkedParagraphsWordCommandsNone)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program,
        WriteTextPdf(
            program, {TextLine(40, 300, 12, "First box") + TextLine(40, 250, 12, "Second box")}),
        EditTool);
    ASSERT_NE(module, nullptr);
    CPDE_CE_EditToolHandler* tool = module->m_editTool;
    IPDE_PEDocument* doc = ActiveDocument(program);
    IPDE_PEPage* page = doc->GetPage(0);
    ASSERT_NE(module->m_paraStore->GetPageParagraphs(doc, page), nullptr);
    qx::pdfcore::PageObjectList* objects = module->m_paraStore->PageObjects(doc, page);
    ASSERT_EQ(objects->count(), 2);
    // The two boxes opened as one chain.
    const std::vector<CPDE_CE_ParaHit> hits = ParagraphPerTextObject(page, objects);
    IPDE_PageView* pageView = program.ActiveView()->GetDocView()->GetPageView(0);
    ASSERT_TRUE(tool->BeginContentEdit(hits, pageView, {45, 303}, false));
    // The first box is made current, so a change seen in the second one has come through the
    // chain.
    tool->SetCurrentParagraph(0);
    IFX_EditCombiation* chain = tool->RichEdit()->GetCombination();
    ASSERT_EQ(chain->CountEdits(), 2);
    tool->SetFormatInfoFormTexts(0);
    IFX_Edit* second = chain->GetEdit(1);
    const std::vector<CFVT_WordProps> before = wordPropsOf(second);
    // Without words in the second box the spacing check would pass there with nothing compared.
    ASSERT_FALSE(before.empty());

    // Each row pairs a command with a check that takes the edit as its argument, so the same check
    // can be put to both boxes.
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool(IFX_Edit*)> reached;
    } paragraphCases[] = {
        {"spacing", [&] { tool->ChangCharSpace(0.5f); },
            [](IFX_Edit* e) {
                for (const CFVT_WordProps& p : wordPropsOf(e))
                    if (std::abs(p.fCharSpace - 0.5f) > 1e-4f)
                        return false;
                return true;
            }},
        {"leading", [&] { tool->ChangLineLeading(3.0f); },
            [](IFX_Edit* e) {
                for (const CFVT_SectionProps& s : EditSections(e))
                    if (std::abs(s.fLineLeading - 3.0f) > 1e-4f)
                        return false;
                return true;
            }},
        {"indent", [&] { tool->IncreaseIndent(); },
            [](IFX_Edit* e) {
                for (const CFVT_SectionProps& s : EditSections(e))
                    if (std::abs(s.fLineIndent - 23.76f) > 0.01f)
                        return false;
                return true;
            }},
    };
    // The rows run on one chain with no undo between them, so leading and indent meet text that is
    // already spaced.
    for (const auto& c : paragraphCases) {
        SCOPED_TRACE(c.name);
        chain->GetEdit(0)->SelectNone();
        second->SelectNone();
        c.change();
        EXPECT_TRUE(c.reached(chain->GetEdit(0)));
        EXPECT_TRUE(c.reached(second));
    }

    // Size, colour and font without a selection leave every word of the second box alone.
    const std::vector<CFVT_WordProps> spaced = wordPropsOf(second);
    chain->GetEdit(0)->SelectNone();
    second->SelectNone();
    tool->ChangFontSize(20);
    tool->ChangFontClr(0x00FF00);
    tool->ChangFont(QStringLiteral("Courier"), QString());
    const std::vector<CFVT_WordProps> after = wordPropsOf(second);
    // The loop below indexes both lists with one counter; unequal lengths have to stop the test
    // here, or it would read past the shorter list.
    ASSERT_EQ(after.size(), spaced.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].fFontSize, spaced[i].fFontSize);
        EXPECT_EQ(after[i].dwWordColor, spaced[i].dwWordColor);
        EXPECT_EQ(after[i].nFontIndex, spaced[i].nFontIndex);
    }

    tool->FinishContentEdit(0);
    ExpectCleanFile(SaveCopy(program, QStringLiteral("chain.pdf")));
}

}  // namespace
