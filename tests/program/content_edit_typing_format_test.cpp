// The format typed text gets in the running program: the caret at the head of a wrapped line reads
// that line's words, and the new text of "Add Text" takes the size and colour chosen in the format
// window before and while it is typed.
#include "content_edit_session.h"
#include "content_format_window.h"

#include "contentedit/ce_add_text_tool.h"
#include "contentedit/ce_format_dlg.h"
#include "contentedit/ce_para_rich_edit.h"
#include "editing/dialog_controls.h"
#include "editing/format_tool_color_panel.h"
#include "editing/format_tools.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "shell/main_frame.h"
#include "shell/tool_pane_page.h"
#include "view/page_wnd.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

namespace {

using namespace qx::test;

using Word = EditWord;

void chooseSize(CFormatDlg* window, const QString& text)
{
    QComboBox* list = window->List(kFormatDlgFontSize);
    const int i = list->findText(text, Qt::MatchExactly);
    ASSERT_GE(i, 0) << text.toStdString();
    list->setCurrentIndex(i);
    emit list->activated(i);
    ProgramFixture::ProcessEvents();
}

// The colour button of the window, answered with `color` in its panel.
void chooseColor(CFormatDlg* window, std::uint32_t color)
{
    QTimer::singleShot(0, [color] {
        auto* panel = qobject_cast<CPDE_FormatToolColorPanel*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        panel->SetColor(color);
        panel->done(qx::platform::IDOK);
    });
    QTest::mouseClick(window->ColorButton(), Qt::LeftButton);
    ProgramFixture::ProcessEvents();
}

void type(ProgramFixture& program, const QString& text)
{
    QTest::keyClicks(program.PageWindow(), text);
    ProgramFixture::ProcessEvents();
}

TEST(ProgramContentEditTypingFormat, TheCaretAtTheHeadOfAWrappedLineReadsThatLine)
{
    // Two lines of one paragraph: one section that the layout wraps, joined by a separator.
    const std::string content = TextLine(40, 300, 12, "Body line one of the text") +
        TextLine(40, 286, 12, "Body line two of the text");
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, {content}), EditTool);
    ASSERT_NE(module, nullptr);
    CPDE_CE_EditToolHandler* tool = module->m_editTool;
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    ASSERT_EQ(tool->RichEdit()->GetCombination()->CountEdits(), 1);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    std::vector<Word> words = EditWords(edit);
    ASSERT_FALSE(words.empty());
    ASSERT_EQ(words.back().place.nSecIndex, words.front().place.nSecIndex);
    ASSERT_EQ(words.back().place.nLineIndex, words.front().place.nLineIndex + 1);

    // The second line in blue: its words from the line's head to the end.
    const int lineHead = edit->WordPlaceToWordIndex(CFVT_WordPlace(0, 1, -1));
    edit->SetSel(lineHead, -1);
    tool->ChangFontClr(0xFF0000);
    words = EditWords(edit);
    ASSERT_EQ(words.front().props.dwWordColor, 0);
    ASSERT_EQ(words.back().props.dwWordColor, 0xFF0000);

    // A click before the first letter of the second line: the caret at that line's head reads
    // the line's own words, the format tools show them and typed text takes them.
    IPDE_FormatTools* tools = GetFormatTools(program.Host());
    ASSERT_NE(tools, nullptr);
    program.Click(program.ClientPoint(0, 41, 290));
    ASSERT_EQ(edit->GetCaretWordPlace().nLineIndex, 1);
    CFVT_WordProps word;
    CFVT_SectionProps section;
    CFVT_WordData data;
    ASSERT_TRUE(tool->RichEdit()->GetCaretWordProps(0, word, section, data, true));
    EXPECT_EQ(data.Word, u'B');
    EXPECT_EQ(word.dwWordColor, 0xFF0000);
    COLORREF shown = 0;
    tools->GetTextColor(&shown);
    EXPECT_EQ(shown, 0xFF0000u);
    EXPECT_EQ(tool->Format().color, 0xFF0000u);

    // Typed at the head of the line, the letter starts it (the separator stays behind line one).
    type(program, QStringLiteral("X"));
    int typed = 0;
    for (const Word& w : EditWords(edit)) {
        if (w.ch == u'X') {
            ++typed;
            EXPECT_EQ(w.props.dwWordColor, 0xFF0000);
            EXPECT_EQ(w.place.nLineIndex, 1);
        }
    }
    EXPECT_EQ(typed, 1);
    EXPECT_TRUE(edit->GetText().contains(QStringLiteral(" XBody line two")))
        << edit->GetText().toStdString();
}

TEST(ProgramContentEditTypingFormat, NewTextTakesTheSizeAndColourChosenBeforeAndWhileTyping)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start({WriteTextPdf(program, {TextLine(40, 300, 12, "Body text")})}));
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    ASSERT_NE(module, nullptr);
    IPDE_Tool* former = program.Host()->GetCurrentTool();
    // "Add Text" as its button starts it: the former tool comes back after the new text.
    CPDE_CE_ButtonData button {program.Host(), module->m_addTextTool};
    qx::contentedit::ExecuteSwitchTool(&button);
    CPDE_CE_AddTextToolHandler* tool = module->m_addTextTool;
    ASSERT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(tool));
    CFormatDlg* window = qx::test::ContentFormatWindow(program);
    ASSERT_NE(window, nullptr);

    // A new text box; before the first letter, 20 points and red in the format window.
    program.Click(program.ClientPoint(0, 60, 150));
    ASSERT_TRUE(tool->m_bStartEditing);
    chooseSize(window, QStringLiteral("20"));
    chooseColor(window, 0x0000FF);
    type(program, QStringLiteral("Ab"));
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    ASSERT_NE(edit, nullptr);
    std::vector<Word> words = EditWords(edit);
    ASSERT_EQ(words.size(), 2u);
    for (const Word& w : words) {
        EXPECT_FLOAT_EQ(w.props.fFontSize, 20) << char(w.ch);
        EXPECT_EQ(w.props.dwWordColor, 0x0000FF) << char(w.ch);
    }

    // While typing: 14 points and green reach the letters typed next, the first ones keep theirs.
    chooseSize(window, QStringLiteral("14"));
    chooseColor(window, 0x00FF00);
    type(program, QStringLiteral("cd"));
    words = EditWords(edit);
    ASSERT_EQ(words.size(), 4u);
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(char(words[i].ch));
        EXPECT_FLOAT_EQ(words[i].props.fFontSize, i < 2 ? 20 : 14);
        EXPECT_EQ(words[i].props.dwWordColor, i < 2 ? 0x0000FF : 0x00FF00);
    }

    // A click outside writes the text with both formats into the page.
    program.Click(program.ClientPoint(0, 300, 30));
    ASSERT_FALSE(tool->m_bStartEditing);
    EXPECT_EQ(program.Host()->GetCurrentTool(), former);
    IPDE_PEDocument* doc = ActiveDocument(program);
    const QByteArray written =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Contents").readDecoded();
    EXPECT_TRUE(written.contains("1 0 0 rg")) << written.toStdString();
    EXPECT_TRUE(written.contains("0 1 0 rg")) << written.toStdString();
    const QString saved = SaveCopy(program, QStringLiteral("new-text.pdf"));
    EXPECT_TRUE(PdfText(saved).contains(QStringLiteral("Abcd"))) << PdfText(saved).toStdString();
    ExpectCleanFile(saved);
}

}  // namespace
