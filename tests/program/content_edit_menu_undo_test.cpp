// What the edit-text context menu and the Edit menu do to the edited text: a spelling suggestion
// and pasted text are each one undo step that gives the text back exactly, and text emptied by
// Cut or Delete keeps its font for the next typing.
#include "content_edit_session.h"
#include "edit_menu.h"

#include "contentedit/ce_para_rich_edit.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"
#include "view/view_commands.h"
#include "widgets/spell_check.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

namespace {

using namespace qx::test;

// Drives the running program with clicks, keys and menu commands, and compares the text of the
// focused edit after each step. Start opens a one-page file, begins editing with a click and fills
// in the module, tool, edit and starting text, so a fixture test calls it before anything else.
// Undo and Redo go through the main frame's commands, not straight to the edit, while Text reads
// the edit back without section markers. Where plain text is not enough, charsOf adds font and
// size. The cut-or-delete test builds its own Times file and does without the fixture.
const std::string kParagraph = TextLine(40, 300, 12, "Body line one of the text") +
    TextLine(40, 286, 12, "Body line two of the text");

// The characters of an edit with their font indexes and sizes, markers and separators left out.
struct Char {
    char16_t ch;
    // An index in the edit's own numbering, so it is compared just with indexes read from the same
    // edit.
    int font;
    float size;
};
// Walks the iterator the edit itself hands out, so its place is saved first and put back before
// the return. The edit must not be null.
std::vector<Char> charsOf(IFX_Edit* edit)
{
    std::vector<Char> out;
    IFX_Edit_Iterator* it = edit->GetIterator();
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(edit->GetWholeWordRange().BeginPos);
    while (it->NextWord()) {
        CFVT_WordData w;
        // 0xFFFE is the section marker that PlainText strips too. A space no wider than 1 is a
        // separator; a wider one counts as a character.
        if (!it->GetWord(w) || w.Word == 0xFFFE || (w.Word == u' ' && w.fWidth <= 1))
            continue;
        out.push_back({w.Word, w.WordProps.nFontIndex, w.WordProps.fFontSize});
    }
    it->SetAt(saved);
    return out;
}

struct MenuProgram : ::testing::Test {
    // Returns void because the ASSERT macros need it: they leave the function they stand in with a
    // plain return.
    void Start()
    {
        module = StartWithTool(program, WriteTextPdf(program, {kParagraph}), EditTool);
        ASSERT_NE(module, nullptr);
        tool = module->m_editTool;
        // The first line starts at x 40 on baseline 300, so (41, 304) falls on its first letter,
        // "B".
        program.Click(program.ClientPoint(0, 41, 304));
        ASSERT_TRUE(tool->m_bStartEditing);
        edit = tool->RichEdit()->GetFocusedEdit();
        ASSERT_NE(edit, nullptr);
        original = PlainText(edit->GetText()).toStdString();
        ASSERT_EQ(original.rfind("Body line one", 0), 0u);
    }
    void Undo() { program.MainFrame()->OnCommand(kCmdEditUndo); }
    void Redo() { program.MainFrame()->OnCommand(kCmdEditRedo); }
    std::string Text() const { return PlainText(edit->GetText()).toStdString(); }

    ProgramFixture program;
    CPDE_CE_Module* module = nullptr;
    CPDE_CE_EditToolHandler* tool = nullptr;
    // Read while editing lasts; the tests that click away make no further use of it or of Text().
    IFX_Edit* edit = nullptr;
    std::string original;
};

TEST_F(MenuProgram, ASuggestionIsUndoneAndRedoneAsOneStepOfTheWholeWord)
{
    Start();
    edit->SetCaret(0);
    // The trailing space keeps "Helo" a word of its own; without it the text would begin
    // "HeloBody".
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Helo "));
    ProgramFixture::ProcessEvents();
    const std::string typed = Text();
    ASSERT_EQ(typed, "Helo " + original);
    tool->RichEdit()->GetSpellCheck()->CheckWord("loads");  // the first question loads them
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        GTEST_SKIP() << "no dictionary";

    // Four points right of the line start, so the click falls on the "H" of "Helo".
    const QPoint onWord = program.ClientPoint(0, 44, 304);
    // This first menu is opened just to read its entries; the same click below opens it again and
    // picks the suggestion by its text.
    const QStringList items = program.CaptureMenu([&] { program.Click(onWord, Qt::RightButton); });
    ASSERT_FALSE(items.isEmpty());
    const QString suggestion = items.front();
    // Suggestions are expected ahead of the usual entries. "Undo" in front would mean that none
    // was offered.
    ASSERT_NE(suggestion, QStringLiteral("Undo"));
    program.CaptureMenu([&] { program.Click(onWord, Qt::RightButton); }, suggestion);
    // The suggestion replaces the four letters alone, so the typed space still stands before the
    // original text.
    const std::string replaced = suggestion.toStdString() + " " + original;
    ASSERT_EQ(Text(), replaced);
    EXPECT_TRUE(tool->m_bStartEditing);

    // One undo gives the misspelt word back with its space; redo the suggestion again.
    Undo();
    EXPECT_EQ(Text(), typed);
    Redo();
    EXPECT_EQ(Text(), replaced);
    Undo();
    EXPECT_EQ(Text(), typed);
    // Further undo steps take the typing away: the word, then its space.
    Undo();
    EXPECT_EQ(Text(), "Helo" + original);
    Undo();
    EXPECT_EQ(Text(), original);

    // The replacement written back reaches the page.
    Redo();
    // Three steps wait to be redone here: the word, its space and the suggestion. Two redos
    // rebuild the typed text and the third puts the replacement back.
    Redo();
    ASSERT_EQ(Text(), typed);
    Redo();
    ASSERT_EQ(Text(), replaced);
    // A click far below both text lines ends the editing, which has to happen before the copy is
    // saved and read.
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    const QString saved = SaveCopy(program, QStringLiteral("suggested.pdf"));
    EXPECT_TRUE(PdfText(saved).startsWith(suggestion + QStringLiteral(" Body line one")))
        << PdfText(saved).toStdString();
    ExpectCleanFile(saved);
}

TEST_F(MenuProgram, TypingIsUndoneAndRedoneAWordAtATime)
{
    Start();
    edit->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("ab cd"));
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(Text(), "ab cd" + original);
    // Five keys make three steps, "ab", the space and "cd", undone last to first.
    const std::string steps[] = {"ab " + original, "ab" + original, original};
    for (const std::string& step : steps) {
        Undo();
        EXPECT_EQ(Text(), step);
    }
    Redo();
    EXPECT_EQ(Text(), "ab" + original);
    Redo();
    Redo();
    EXPECT_EQ(Text(), "ab cd" + original);
    // A letter typed after the caret moved starts a word of its own.
    program.Key(Qt::Key_Left);
    // The caret now stands between "c" and "d", hence "ab cxd". If the letter joined the step of
    // "cd", the undo below would take more than the "x".
    QTest::keyClicks(program.PageWindow(), QStringLiteral("x"));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(Text(), "ab cxd" + original);
    Undo();
    EXPECT_EQ(Text(), "ab cd" + original);
}

TEST_F(MenuProgram, PasteFromTheEditMenuBreaksTheSectionOnceDropsTabsAndUndoesAsOneStep)
{
    Start();
    CMainFrame* frame = program.MainFrame();
    // Taken before anything is typed or pasted, as the font the pasted letters must match.
    const int font = charsOf(edit).front().font;
    // A typed letter first: undoing the paste leaves it.
    edit->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Q"));
    const std::string typed = Text();
    ASSERT_EQ(typed, "Q" + original);
    const struct {
        const char* clip;
        const char* inserted;  // as the edit's text reads it, line breaks left out
        // Sections the paste adds: a two-character line end in either order counts once, and a tab
        // adds none.
        int breaks;
    } cases[] = {
        {"a\r\nb", "ab", 1},
        {"a\tb", "ab", 0},
        {"a\n\rb", "ab", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        // The paste goes in front of the "Q", so "ab" must be followed by "QBody".
        edit->SetCaret(0);
        // The section index of the text's end grows by one for each section added, so the
        // difference after the paste is the number of breaks.
        const int sections = edit->GetWholeWordRange().EndPos.nSecIndex;
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clip));
        frame->OnCommand(qx::view::kCmdPaste);
        // Twelve characters hold "abQBody", seven long, with room for the line-break characters
        // removed next.
        QString start = PlainText(edit->GetText()).left(12);
        start.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        EXPECT_TRUE(start.startsWith(QLatin1String(c.inserted) + QStringLiteral("QBody")))
            << Text();
        EXPECT_EQ(edit->GetWholeWordRange().EndPos.nSecIndex - sections, c.breaks);
        // The pasted letters take the caret's font.
        const std::vector<Char> chars = charsOf(edit);
        ASSERT_GE(chars.size(), 2u);
        EXPECT_EQ(chars[0].font, font);
        EXPECT_EQ(chars[1].font, font);
        EXPECT_FLOAT_EQ(chars[0].size, 12);
        Undo();
        // Back at the typed text, the edit is also ready for the next case.
        EXPECT_EQ(Text(), typed);
    }
}

TEST(ProgramContentEditMenu, CutOrDeleteOfAllTheTextKeepsItsFontForTheNextTyping)
{
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "delete");
        ProgramFixture program;
        // A paragraph in Times: the font the emptied paragraph keeps is not the default one.
        qx::pdfcore::test::MiniPdf pdf;
        const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
        const int stream = pdf.addStream(TextLine(40, 300, 12, "Body line one of the text"));
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] "
                                 "/Resources << /Font << /F1 " +
            std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
        // The page already names object 2 as its parent; the page tree is written last because it
        // needs the page's number.
        pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
        const QString path = program.Folder() + QStringLiteral("/times.pdf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf.bytes());
        f.close();
        CPDE_CE_Module* module = StartWithTool(program, path, EditTool);
        ASSERT_NE(module, nullptr);
        CPDE_CE_EditToolHandler* tool = module->m_editTool;
        program.Click(program.ClientPoint(0, 41, 304));
        ASSERT_TRUE(tool->m_bStartEditing);
        IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
        const QString original = PlainText(edit->GetText());
        // Read while the paragraph still has text, since an emptied one has no character to ask.
        const int times = charsOf(edit).front().font;

        // Selects the whole text, so that either way of removing it leaves nothing behind.
        edit->SetSel(0, -1);
        if (cut) {
            program.MainFrame()->OnCommand(qx::view::kCmdCut);
        } else {
            // "Delete" of the context menu.
            program.CaptureMenu(
                [&] { program.Click(program.ClientPoint(0, 60, 304), Qt::RightButton); },
                QStringLiteral("&Delete"));
        }
        ASSERT_TRUE(PlainText(edit->GetText()).trimmed().isEmpty())
            << PlainText(edit->GetText()).toStdString();
        // The character goes straight to the tool, without a key event.
        tool->OnChar('Z', 0);
        const std::vector<Char> chars = charsOf(edit);
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars.front().font, times);
        EXPECT_FLOAT_EQ(chars.front().size, 12);
        // The first undo takes the "Z" away, the second brings the removed text back.
        program.MainFrame()->OnCommand(kCmdEditUndo);
        program.MainFrame()->OnCommand(kCmdEditUndo);
        EXPECT_EQ(PlainText(edit->GetText()), original);
    }
}

// A letter typed in overtype mode replaces the next one as one step: Undo gives back the
// replaced letter and keeps the letter typed before.
TEST_F(MenuProgram, OvertypeTypingIsUndoneAsOneStep)
{
    Start();
    edit->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Q"));
    const std::string typed = Text();
    // Insert switches overtype on for the one letter "X", and the second press switches it off.
    // The "X" takes the place of "B", giving "QXody".
    program.Key(Qt::Key_Insert);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("X"));
    program.Key(Qt::Key_Insert);
    ASSERT_EQ(Text(), "QXody line one of the text Body line two of the text");
    Undo();
    EXPECT_EQ(Text(), typed);
}

TEST_F(MenuProgram, TheEditMenuNamesTheStepsUndoAndRedoWouldTake)
{
    Start();
    // With nothing changed yet, the entry carries no step name.
    EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditUndo), QStringLiteral("&Undo"));
    edit->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Q"));
    // Editing is ended first, so the entries are read with no edit open and the typing must still
    // be there to undo.
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditUndo), QStringLiteral("&Undo Typing"));
    EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditRedo), QStringLiteral("&Redo"));
    // Undoing moves the name to the other entry: Undo is plain again and Redo names the typing.
    Undo();
    EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditUndo), QStringLiteral("&Undo"));
    EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditRedo), QStringLiteral("&Redo Typing"));
}

}  // namespace
